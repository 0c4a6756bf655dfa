/*
 * Runs a maze in the dark: the player drags a patch of light over a hidden picture while a clock
 * runs, and a mask picture says where the light may go. The setters fill in the maze, then each
 * update handles the win delay, the clock, the leave button and the drag in that order, and
 * finally looks for the nearest hotspot. The frame hook picks up that hotspot through
 * getreachedhotspot and shows its picture on screen 0. Positions x and y are the centre of the
 * light in screen pixels. Closing empties the maze but keeps the result for the play function.
 */
#include "ge_minigame_labyrinthe.hpp"

#include "ge_cursor.hpp"
#include "ge_minigameboard.hpp"
#include "ge_minigamehint.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_str.h"

namespace {

constexpr char kName[] = "labyrinthe";
// Limits the speed per frame, not per second: on open ground a mouse 25 pixels away is reached in
// three frames, by 10, 10 and 5.
constexpr int32_t kRounds = 10;  // drag steps on each axis per frame, at most

// A step of one pixel from c toward p.
int32_t toward(int32_t c, int32_t p) { return p > c ? c + 1 : p < c ? c - 1 : c; }

}  // namespace

ge_minigamelabyrinthe::ge_minigamelabyrinthe() { setname(kName); }

ge_minigamelabyrinthe::~ge_minigamelabyrinthe() { close(); }

// ---- Set-up ----

void ge_minigamelabyrinthe::addhotspot(int32_t px, int32_t py, const char* name) {
  // Hotspots beyond the table's size are dropped without notice.
  if (hotspotcount >= kHotspots) return;
  hotspots[hotspotcount] = ge_vec2d(ge_zerlan_scalex(px), ge_zerlan_scaley(py));
  // The name fits 9 characters; a longer one is cut there.
  char* out = hotspotnames[hotspotcount];
  int32_t n = 0;
  // "vignette1" just fits with its 9 characters; a null name gives an empty one.
  for (; name && name[n] && n < 9; ++n) out[n] = name[n];
  out[n] = 0;
  ++hotspotcount;
}

void ge_minigamelabyrinthe::setwallmask(const char* file) {
  ge_minigame_freebitmap(wallmask);
  // Loading scales the mask to the screen like the sprite, so walkable can be asked directly in
  // screen pixels.
  wallmask = ge_minigame_loadbitmap(file);
  if (!wallmask) return;
  wallmask->convert(8);
  wallmask->crunch(0);
}

void ge_minigamelabyrinthe::setlightbitmap(const char* file) {
  ge_minigame_freebitmap(light);
  light = ge_minigame_loadbitmap(file);
}

void ge_minigamelabyrinthe::freeclock() {
  for (qx_bitmap*& b : timerframes) ge_minigame_freebitmap(b);
}

void ge_minigamelabyrinthe::settimer(int32_t seconds, int32_t px, int32_t py, const char* file1, const char* file2,
                                     const char* file3, const char* file4, const char* file5, const char* file6) {
  // Kept in milliseconds, the unit of the frame time: 20 seconds become 20000.
  timetotal = timeleft = seconds * 1000;
  timeron = 1;
  timerx = ge_zerlan_scalex(px);
  timery = ge_zerlan_scaley(py);
  freeclock();
  const char* files[kClockFrames] = {file1, file2, file3, file4, file5, file6};
  for (int32_t i = 0; i < kClockFrames; ++i) timerframes[i] = ge_minigame_loadbitmap(files[i]);
}

void ge_minigamelabyrinthe::setstart(int32_t px, int32_t py) {
  x = ge_zerlan_scalex(px);
  y = ge_zerlan_scaley(py);
}

void ge_minigamelabyrinthe::setexitbitmap(const char* file) {
  ge_minigame_freebitmap(exitpicture);
  exitpicture = ge_minigame_loadbitmap(file);
}

// Copies the key, cutting it to the buffer. The position is stored as given, not scaled here as
// the other setters do. A non-empty key also holds the clock until the first drag.
void ge_minigamelabyrinthe::sethint(const char* key, int32_t px, int32_t py, int32_t cells) {
  size_t n = 0;
  for (; key && key[n] && n < sizeof(hintkey) - 1; ++n) hintkey[n] = key[n];
  hintkey[n] = 0;
  hintx = px;
  hinty = py;
  hintcells = cells;
}

void ge_minigamelabyrinthe::setleavebutton(int32_t px, int32_t py, const char* normal, const char* pressed) {
  ge_minigameleave_set(&leavebutton, px, py, normal, normal, pressed, "back", 1);
}

ge_vec2d ge_minigamelabyrinthe::getexit() const {
  for (int32_t i = 0; i < hotspotcount; ++i)
    if (qx_str_cmpcase(hotspotnames[i], "sortie") == 0) return hotspots[i];
  // Negative x is the sign for "no exit", which display tests before drawing the exit picture.
  return ge_vec2d(-1, -1);
}

// Touches nothing that the hotspot, picture, timer and start setters store, so it may run before
// or after them.
void ge_minigamelabyrinthe::reset() {
  result = GE_MINIGAME_RUNNING;
  leaving = dragging = started = 0;
  leavebutton.state = 0;
  initialised = 1;
}

// Reports a hotspot once when it becomes the nearest. Moving out of range and back to the same one
// gives null again; going to another one first makes it count anew.
const char* ge_minigamelabyrinthe::getreachedhotspot() {
  if (nearesthotspot == -1 || nearesthotspot == lasthotspot) return nullptr;
  lasthotspot = nearesthotspot;
  return hotspotnames[lasthotspot];
}

// The destructor calls this too, so it can run twice on one maze; the emptied picture slots make
// the second freeing harmless.
void ge_minigamelabyrinthe::close() {
  ge_minigame_freebitmap(light);
  ge_minigame_freebitmap(wallmask);
  freeclock();
  ge_minigame_freebitmap(exitpicture);
  ge_minigameleave_free(&leavebutton);
  hintkey[0] = 0;
  timeron = 0;
  initialised = 0;
  winning = 0;
  enddelay = 1500;
  freepictures();
  hotspotcount = 0;
  lasthotspot = -1;
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule(kName);
}

// ---- Frames ----

bool ge_minigamelabyrinthe::walkable(int32_t px, int32_t py) {
  // Without a mask the whole area is open.
  if (!wallmask) return true;
  int32_t a = 0, r = 0, g = 0, b = 0;
  wallmask->getpixel(px, py, &a, &r, &g, &b);
  // Any red in the mask pixel means open ground, none means wall. The values start at 0, so a
  // pixel that is not filled in counts as wall.
  return r > 0;
}

void ge_minigamelabyrinthe::update() {
  // A maze used again after close gets its flags cleared on its first frame.
  if (initialised == 0) reset();
  qx_mouse_resetpower();
  const int32_t t = qx_driver_gettimer();
  // Comes before the clock, so a player who has reached the exit can no longer run out of time
  // during the delay.
  if (runenddelay()) return;
  ge_gameengine* engine = ge_gameengine::getinstance();
  // With a hint on screen the clock waits for the first drag; without one it runs at once.
  if (timeron == 1 && (started || !hintkey[0])) {
    timeleft -= t;
    if (timeleft < 0) {
      ge_minigame_sound("sounds/n00_sf06b.snd");
      result = GE_MINIGAME_LOST;
      engine->exitloop();
      return;
    }
  }
  ge_mouse* mouse = ge_mouse::getinstance();
  const ge_vec2d p = mouse->getposition();
  const int32_t state = mouse->getleftstate();
  const bool down = state == GE_MOUSE_PRESSED || state == GE_MOUSE_HELD;
  if (!down) dragging = 0;
  // Over the way back the pointer drags nothing and a click on it leaves;
  // a drag begun elsewhere passes over it.
  if (leavebutton.pictures[0] && !winning && !dragging &&
      ge_minigameleave_update(&leavebutton, p, state, &leaving)) {
    if (leaving) {
      result = GE_MINIGAME_LEFT;
      engine->exitloop();
    }
    return;
  }
  if (!down) return;
  // The press need not be on the light: holding the button anywhere draws the light toward the
  // pointer.
  dragging = started = 1;

  // The drag: a step a round on each axis toward the mouse; a wall one
  // pixel thick is passed by trying the pixel beyond the step before the
  // one behind it.
  int32_t cx = x, cy = y;
  // Set only when the pixel aimed at on an axis is open, not when one of the fallbacks is taken.
  bool moved = false;
  for (int32_t round = 0; round < kRounds; ++round) {
    // When the aimed pixel is wall, the one to its left is tried, then the one to its right. Going
    // left from 100 that means 99, 98, 100; going right it means 101, 100, 102. If all three are
    // wall the step is taken anyway.
    const int32_t sx = toward(cx, p.x);
    if (walkable(sx, cy)) cx = sx, moved = true;
    else if (walkable(sx - 1, cy)) cx = sx - 1;
    else if (walkable(sx + 1, cy)) cx = sx + 1;
    else cx = sx;
    // Tested at the new cx, so the vertical step is judged in the column the light has just moved
    // to.
    const int32_t sy = toward(cy, p.y);
    if (walkable(cx, sy)) cy = sy, moved = true;
    else if (walkable(cx, sy - 1)) cy = sy - 1;
    else if (walkable(cx, sy + 1)) cy = sy + 1;
    else cy = sy;
    if (cx == p.x && cy == p.y) break;
  }
  // A frame in which no aimed pixel was open is discarded whole: position and nearest hotspot stay
  // as they were.
  if (!moved) return;
  x = cx;
  y = cy;

  nearesthotspot = -1;
  // Distances are compared squared, which saves the root. At 1024 x 768 the limit is 10000, a
  // radius of 100 pixels with the edge itself outside. The start (403, 25) is 129 and 101 pixels
  // from (274, 126), giving 26842, so nothing is reached there.
  int32_t best = ge_zerlan_scalex(100) * ge_zerlan_scaley(100);
  for (int32_t i = 0; i < hotspotcount; ++i) {
    const int32_t dx = x - hotspots[i].x, dy = y - hotspots[i].y;
    const int32_t d = dx * dx + dy * dy;
    if (d < best) best = d, nearesthotspot = i;
  }
  if (nearesthotspot != -1 && nearesthotspot != lasthotspot &&
      qx_str_cmpcase(hotspotnames[nearesthotspot], "sortie") == 0) {
    winning = 1;
    // Marks the exit as already reported, so getreachedhotspot does not hand it to the frame hook.
    lasthotspot = nearesthotspot;
    ge_minigame_sound("sounds/n00_sf06a.snd");
  }
}

int32_t ge_minigamelabyrinthe::getclockframe() const {
  if (timeron != 1) return -1;
  // A clock of no time shows its last picture.
  if (timetotal <= 0) return kClockFrames - 1;
  // Of 20000 ms with 13000 left, 7000 * 6 / 20000 gives picture 2. The product is made in 64 bits
  // so that long times cannot overflow.
  const int32_t frame = static_cast<int32_t>(static_cast<int64_t>(timetotal - timeleft) * kClockFrames / timetotal);
  // At 0 ms left the division gives 6, one past the last picture, so it is held at 5.
  return frame < 0 ? 0 : frame > kClockFrames - 1 ? kClockFrames - 1 : frame;
}

void ge_minigamelabyrinthe::display() {
  // The box covers the whole screen first, so of the maze picture only the block under the light
  // is seen.
  qx_screen_drawbox(0, 0, ge_zerlan_scalex(1024), ge_zerlan_scaley(768), 255, 0, 0, 0, 0, 255, 0, 0, 0);
  const int32_t w = ge_minigame_sizex(light), h = ge_minigame_sizey(light);
  const int32_t left = x - w / 2, top = y - h / 2;
  // Source and target positions are the same, so the light uncovers the picture in place rather
  // than carrying a piece of it along. Without a light picture the size is 0 and nothing is
  // uncovered.
  if (sprite && w > 0 && h > 0)
    qx_screen_drawbitmapblock(left, top, left, top, w, h, sprite->getbitmap(), 0, 255, 255, 255, 255);
  ge_minigame_draw(light, left, top, 8, 255, 0);
  const int32_t frame = getclockframe();
  if (frame >= 0) ge_minigame_draw(timerframes[frame], timerx, timery, 8, 255, 255);
  const ge_vec2d exit = getexit();
  if (exitpicture && exit.x >= 0) ge_minigame_drawcentred(exitpicture, exit.x, exit.y);
  if (hintkey[0]) ge_minigamehint_draw(hintkey, hintx, hinty, hintcells, timeron == 1 ? timeleft : -1);
  if (leavebutton.pictures[0]) ge_minigameleave_draw(&leavebutton);
}

// ---- The level-2 maze ----

namespace {

// The vignette of a hotspot reached, on screen 0.
void showvignette(void* context) {
  // Runs before each frame, so a hotspot reached in one frame is shown at the start of the next.
  auto* maze = static_cast<ge_minigamelabyrinthe*>(context);
  const char* name = maze->getreachedhotspot();
  if (!name) return;
  static constexpr const char* kVignettes[3][2] = {
      {"vignette1", "bitmaps/n02_vg005.lmd"},
      {"vignette2", "bitmaps/n02_vg006.lmd"},
      {"vignette3", "bitmaps/n02_vg007.lmd"},
  };
  for (const auto& v : kVignettes) {
    if (qx_str_cmpcase(name, v[0]) != 0) continue;
    ge_gameengine* engine = ge_gameengine::getinstance();
    engine->setscreen(0);
    engine->viewpicture(v[1]);
    // Back to screen 1, where the game draws; otherwise its next frame would paint over the
    // picture on screen 0.
    engine->setscreen(1);
  }
}

}  // namespace

bool ge_minigame_labyrinthe_play() {
  ge_minigamelabyrinthe* maze = ge_minigamelabyrinthe::getinstance();
  ge_gameengine* engine = ge_gameengine::getinstance();
  // Left before anything is locked or pushed, so there is nothing to restore.
  if (!maze) return false;
  ge_minigame_begin();
  ge_cursor::getinstance()->show();
  engine->setscreen(1);
  engine->addmodule(maze);
  maze->reset();
  // These names are the link to the rest: the vignettes are matched in showvignette, and "sortie"
  // wins the game in update.
  maze->addhotspot(274, 126, "vignette1");
  maze->addhotspot(337, 459, "vignette2");
  maze->addhotspot(679, 291, "vignette3");
  maze->addhotspot(1018, 579, "sortie");
  maze->setwallmask("bitmaps/n02_mg01_fe02.lmd");
  maze->setsprite("bitmaps/n02_mg01_fe01.lmd");
  maze->setlightbitmap("bitmaps/n02_mg01_fe03.lmd");
  maze->setstart(403, 25);
  maze->settimer(20, 0, 640, "bitmaps/n02_mg01_fe05a.lmd", "bitmaps/n02_mg01_fe05b.lmd", "bitmaps/n02_mg01_fe05c.lmd",
                 "bitmaps/n02_mg01_fe05d.lmd", "bitmaps/n02_mg01_fe05e.lmd", "bitmaps/n02_mg01_fe05f.lmd");
  ge_minigame_runframes(showvignette, maze);
  maze->close();
  ge_minigame_restore();
  // Has to be read before deleteinstance, which ends the object holding it.
  const int32_t result = maze->result;
  ge_minigamelabyrinthe::deleteinstance();
  ge_minigame_pop();
  // Running out of time and quitting both give false.
  return result == GE_MINIGAME_WON;
}
