/*
 * Runs a reflex game as a small state machine: state 0 waits, 1 shows a figure, 2 shows a hit, and
 * one timer ends each of them. The play function fills in places, figures and scenery, then runs
 * the frames. Each update clears the redraw and miss flags and sets them again on a change;
 * display() and the callback between frames read them, so the scene is repainted only when
 * something changed. Hits and misses reset each other's count, and reaching either limit sets a
 * flag that the next update turns into the result.
 */
#include "ge_minigamecachecache.hpp"

#include <initializer_list>

#include "ge_cursor.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sys.h"

int32_t ge_minigamecachecache_misses = 0;

namespace {

constexpr char kName[] = "cachecache";

int32_t hidekind(int32_t kind) { return kind < 0 || kind > 2 ? 0 : kind; }

// Between frames: a missed figure shows the miss picture on screen 0.
void hidemissed(void* context) {
  auto* game = static_cast<ge_minigamecachecache*>(context);
  if (!game->getmissedthisframe()) return;
  ge_gameengine* engine = ge_gameengine::getinstance();
  // Screen 0 is selected only for the miss picture; going back to screen 1 lets the game's next
  // drawing land where it did before.
  engine->setscreen(0);
  engine->viewpicture("bitmaps/n02_vg005a.lmd");
  engine->setscreen(1);
}

struct hideplace {
  int32_t x, y, kind, layer;
};
constexpr hideplace kHidePlaces[] = {
    {124, 676, 0, 0}, {868, 676, 0, 0}, {420, 852, 1, 0}, {44, 424, 0, 1},  {492, 424, 0, 1},
    {900, 432, 0, 1}, {744, 596, 2, 1}, {576, 144, 0, 2}, {320, 248, 2, 2}, {772, 336, 1, 2},
};
struct hidefigure {
  const char* file;
  int32_t kind;
};
constexpr hidefigure kHideFigures[] = {
    {"bitmaps/n06_mg01_fe03a.lmd", 0}, {"bitmaps/n06_mg01_fe03b.lmd", 0}, {"bitmaps/n06_mg01_fe03c.lmd", 0},
    {"bitmaps/n06_mg01_fe03d.lmd", 1}, {"bitmaps/n06_mg01_fe03e.lmd", 2},
};

}  // namespace

ge_minigamecachecache::ge_minigamecachecache() { setname(kName); }

ge_minigamecachecache::~ge_minigamecachecache() {
  close();
  freepictures();
}

void ge_minigamecachecache::addplace(int32_t px, int32_t py, int32_t kind, int32_t layer) {
  if (placecount >= kPlaces) return;
  place& p = places[placecount++];
  // Scaled once here, so the hit test and the drawing can both work directly in screen pixels.
  p.position = ge_vec2d(ge_zerlan_scalex(px), ge_zerlan_scaley(py));
  p.kind = hidekind(kind);
  p.layer = layer;
}

void ge_minigamecachecache::addfigure(const char* file, int32_t kind) {
  if (figurecount >= kFigures) return;
  figure& f = figures[figurecount++];
  f.bitmap = ge_minigame_loadbitmap(file);
  f.kind = hidekind(kind);
}

void ge_minigamecachecache::setlayer(qx_bitmap** slot, const char* file) {
  // Releases the former picture first, so a layer can be set again without leaking it.
  ge_minigame_freebitmap(*slot);
  *slot = ge_minigame_loadbitmap(file);
}

void ge_minigamecachecache::setnearlayer(const char* file) { setlayer(&nearlayer, file); }
void ge_minigamecachecache::setmiddlelayer(const char* file) { setlayer(&middlelayer, file); }
void ge_minigamecachecache::setfarlayer(const char* file) { setlayer(&farlayer, file); }
void ge_minigamecachecache::sethitpicture(const char* file) { setlayer(&hitpicture, file); }

void ge_minigamecachecache::reset() {
  result = GE_MINIGAME_RUNNING;
  initialised = 1;
  state = 0;
  missesinrow = 0;
  hitsinrow = 0;
  qx_sys_initrandom(qx_driver_readfasttimer());
}

void ge_minigamecachecache::close() {
  for (qx_bitmap** b : {&nearlayer, &middlelayer, &farlayer, &hitpicture}) ge_minigame_freebitmap(*b);
  for (figure& f : figures) ge_minigame_freebitmap(f.bitmap);
  initialised = 0;
  winning = 0;
  enddelay = 1500;
  freepictures();
  placecount = 0;
  // Close also runs from the destructor, so it must cope with there being no engine.
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule(kName);
}

// A figure of the place's kind at a random place. Without a place, or
// without a figure of that kind, none is shown and the wait starts again.
void ge_minigamecachecache::showfigure() {
  bool kindfound = false;
  if (placecount > 0) {
    currentplace = qx_sys_getsegmentrandom(0, placecount - 1);
    // Looks for a match before drawing lots, because the loop further down would never end if no
    // figure had the kind of the chosen place.
    for (int32_t i = 0; i < figurecount; ++i) kindfound = kindfound || figures[i].kind == places[currentplace].kind;
  }
  if (!kindfound) {
    timer = qx_sys_getsegmentrandom(1000, 1600);
    return;
  }
  // Draws again until the kind fits, which gives every figure of that kind the same chance. In the
  // level's table a place of kind 0 can show three different figures, one of kind 1 or 2 just a
  // single one.
  do {
    currentfigure = qx_sys_getsegmentrandom(0, figurecount - 1);
  } while (figures[currentfigure].kind != places[currentplace].kind);
  ge_minigame_sound(places[currentplace].layer == 2 ? "sounds/n06_sf13.snd" : "sounds/n06_sf12.snd");
  state = 1;
  redraw = 1;
  timer = qx_sys_getsegmentrandom(1000, 2000);
}

// The figure's full-size box, all bounds excluded.
bool ge_minigamecachecache::ishit(int32_t mx, int32_t my) const {
  const qx_bitmap* b = getcurrentbitmap();
  if (!b) return false;
  const ge_vec2d& p = places[currentplace].position;
  const int32_t w = b->getsizex(), h = b->getsizey();
  // The position is the bottom left corner, so the box extends to the right and upwards. Halving
  // and doubling rounds an odd size down: a width of 101 counts as 100 and accepts x from p.x + 1
  // to p.x + 99.
  return p.x < mx && mx < p.x + 2 * (w / 2) && p.y - 2 * (h / 2) < my && my < p.y;
}

void ge_minigamecachecache::update() {
  if (!initialised) reset();
  missedthisframe = 0;
  redraw = 0;
  const int32_t dt = qx_driver_gettimer();
  ge_gameengine* engine = ge_gameengine::getinstance();
  // The flags were set at the end of the previous update, which leaves one display in between for
  // the last hit or miss to be seen. Returning here also keeps the closing sound from playing
  // twice.
  if (winning == 1) {
    result = GE_MINIGAME_WON;
    engine->exitloop();
    return;
  }
  if (losing == 1) {
    result = GE_MINIGAME_LOST;
    engine->exitloop();
    return;
  }
  qx_mouse_resetpower();
  timer -= dt;
  // An expired timer means something different in each state: a waiting scene brings up a figure,
  // while a shown figure or hit is taken away and a new wait of 1000 to 1600 ms begins.
  if (timer < 0 && state == 0) {
    showfigure();
  } else if (timer < 0) {
    // A figure not clicked in time is a miss; a hit shown long enough ends.
    if (state == 1) {
      ++missesinrow;
      ++ge_minigamecachecache_misses;
      hitsinrow = 0;
      missedthisframe = 1;
    } else {
      hitshown = 0;
    }
    state = 0;
    redraw = 1;
    timer = qx_sys_getsegmentrandom(1000, 1600);
  }
  ge_mouse* mouse = ge_mouse::getinstance();
  const int32_t left = mouse->getleftstate();
  const ge_vec2d m = mouse->getposition();
  // This comes after the timeout, so a figure that has just expired is back in state 0 and can't
  // be hit any more. Holding the button is enough, but the change to state 2 makes each figure
  // count once.
  if ((left == GE_MOUSE_PRESSED || left == GE_MOUSE_HELD) && state == 1 && ishit(m.x, m.y)) {
    ++hitsinrow;
    missesinrow = 0;
    hitshown = 1;
    state = 2;
    redraw = 1;
    timer = hitduration;
    ge_minigame_sound(qx_sys_getsegmentrandom(0, 1) == 0 ? "sounds/n06_sf14.snd" : "sounds/n06_sf15.snd");
    ge_minigame_sound("sounds/n06_sf16.snd");
  }
  // Both limits can't be met together, since a hit clears the misses and a miss clears the hits.
  if (hitsinrow > 9) {
    winning = 1;
    ge_minigame_sound("sounds/n00_sf06a.snd");
  } else if (missesinrow > 2) {
    losing = 1;
    ge_minigame_sound("sounds/n00_sf06b.snd");
  }
}

void ge_minigamecachecache::drawfigure(int32_t layer, float scale) const {
  if (state == 0 || places[currentplace].layer != layer) return;
  const qx_bitmap* b = getcurrentbitmap();
  if (!b) return;
  const int32_t w = b->getsizex(), h = b->getsizey();
  const int32_t dw = static_cast<int32_t>(static_cast<float>(w) * scale);
  const int32_t dh = static_cast<int32_t>(static_cast<float>(h) * scale);
  const ge_vec2d& p = places[currentplace].position;
  // The figure shrinks towards its bottom left corner and so keeps standing on the same spot: 200
  // pixels high at scale 0.6 with p.y = 400, it is drawn from 280 down to 400.
  qx_screen_drawbitmapzoom(p.x, p.y - dh, dw, dh, 0, 0, w, h, b->getbitmap(), 8, 255, 255, 255, 255);
}

void ge_minigamecachecache::display() {
  // Draws the plain scene once, as no redraw is requested before the first figure appears.
  if (pictureshown == 0) {
    ge_minigame_draw(sprite, 0, 0, 0, 255, 255);
    pictureshown = 1;
  }
  if (!redraw) return;
  // Paints from back to front. The scene picture erases the previous figure, and each figure goes
  // in before the scenery of its own depth, which then hides part of it. The hit picture comes
  // last and covers everything.
  ge_minigame_draw(sprite, 0, 0, 0, 255, 255);
  drawfigure(2, 0.6f);
  ge_minigame_draw(farlayer, 0, 0, 8, 255, 255);
  drawfigure(1, 0.8f);
  ge_minigame_draw(middlelayer, 0, 0, 8, 255, 255);
  drawfigure(0, 1.0f);
  ge_minigame_draw(nearlayer, 0, 0, 8, 255, 255);
  if (hitshown == 1) ge_minigame_draw(hitpicture, 0, 0, 8, 255, 255);
}

bool ge_minigame_cachecache_play() {
  ge_minigame_lockandpush();
  // The princess asks for the game in the garden as it stands then: the
  // gate opened, she waiting on the lawn.
  ge_minigame_portraitintro("bitmaps/n06_de01f.lmd", "bitmaps/n06_pe11_dg_xp05.lmd", "lk2bt5z0");
  ge_minigame_usescreen(1);
  ge_minigame_hidebar();
  int32_t result = GE_MINIGAME_RUNNING;
  if (ge_minigamecachecache* game = ge_minigamecachecache::getinstance()) {
    ge_gameengine::getinstance()->addmodule(game);
    // Marks the game as initialised, so the first update doesn't reset it and seed the random
    // numbers again.
    game->reset();
    for (const hideplace& p : kHidePlaces) game->addplace(p.x, p.y, p.kind, p.layer);
    for (const hidefigure& f : kHideFigures) game->addfigure(f.file, f.kind);
    game->sethitpicture("bitmaps/n06_mg01_fe04.lmd");
    game->setnearlayer("bitmaps/n06_mg01_fe02a.lmd");
    game->setmiddlelayer("bitmaps/n06_mg01_fe02b.lmd");
    game->setfarlayer("bitmaps/n06_mg01_fe02c.lmd");
    game->setsprite("bitmaps/n06_mg01_fe01.lmd");
    ge_minigame_runframes(hidemissed, game);
    game->close();
    // close() leaves the result alone, but deleting the instance would take it away, so it is
    // copied between the two.
    result = game->result;
  }
  ge_minigamecachecache::deleteinstance();
  ge_minigame_restore();
  ge_minigame_pop();
  return result == GE_MINIGAME_WON;
}
