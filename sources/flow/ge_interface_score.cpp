// ge_interface_score: the score screen and the ranks (see
// ge_interface_score.hpp).
#include "ge_interface_score.hpp"

#include <initializer_list>

#include "ge_audio.hpp"
#include "ge_button.hpp"
#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_font.h"
#include "ge_frontend.hpp"
#include "ge_game.hpp"
#include "ge_gamedoubles.hpp"
#include "ge_mouse.hpp"
#include "ge_profil.hpp"
#include "ge_subtitle.h"
#include "ge_zerlan.hpp"
#include "qx_screen.h"

namespace {

constexpr char kInventory[] = "inventory";
constexpr char kSlidesound[] = "sounds/n00_sf05.snd";

// One row a rank, the lowest first: the emblem's and the title's way in
// (design units) and the emblem's three pictures. The emblems start at x
// -96 and end at 43; the titles rise 768 to x 160.
struct scorerow {
  int32_t y;       // the emblem's row
  int32_t titley;  // the title's end row
  const char* emblem;
  const char* lit;
  const char* zoom;
  const char* titlekey;
  uint8_t colour[3];
};
// Indexed by rank, so the order is that of getrank. The rows climb the screen by about 115 design
// units a rank, from y 640 for rank 0 to y 179 for rank 4.
constexpr scorerow kRows[ge_interface_score::NBRANK] = {
    {640, 670, "bitmaps/n00_fg_fe45a.lmd", "bitmaps/n00_fg_fe45b.lmd", "bitmaps/n00_fg_fe46a.lmd", "50k3dzt8",
     {255, 255, 255}},
    {525, 555, "bitmaps/n00_fg_fe44a.lmd", "bitmaps/n00_fg_fe44b.lmd", "bitmaps/n00_fg_fe46b.lmd", "jm64w6kk",
     {229, 229, 65}},
    {409, 440, "bitmaps/n00_fg_fe43a.lmd", "bitmaps/n00_fg_fe43b.lmd", "bitmaps/n00_fg_fe46c.lmd", "1fjhu3ei",
     {239, 199, 84}},
    {294, 325, "bitmaps/n00_fg_fe42a.lmd", "bitmaps/n00_fg_fe42b.lmd", "bitmaps/n00_fg_fe46d.lmd", "ixjuffad",
     {255, 139, 0}},
    {179, 210, "bitmaps/n00_fg_fe41a.lmd", "bitmaps/n00_fg_fe41b.lmd", "bitmaps/n00_fg_fe46e.lmd", "xpzw0eak",
     {193, 45, 0}},
};
constexpr int32_t kEmblemstartx = -96, kEmblemx = 43, kTitlex = 160, kTitlerise = 768;
// The arrow's resting place in design units. The button gets it scaled, while the slide effect is
// handed the plain values, as for the emblems and titles.
constexpr int32_t kArrowx = 750, kArrowy = 650;

// 1 while the first display plays the animation: the presents it makes
// display nothing of this screen.
int32_t animating = 0;

// A null picture is skipped, so a picture that failed to load is left out and the rest of the
// screen still draws.
void drawpicture(qx_bitmap* b, int32_t x, int32_t y, int32_t mode) {
  if (b) qx_screen_drawbitmap(x, y, b->getbitmap(), mode, 255, 255, 255, 255);
}

// The panel's own pixels put back over a rectangle of the screen.
void restorepanel(qx_bitmap* panel, int32_t x, int32_t y, int32_t w, int32_t h) {
  // Source and destination share the same x and y. That works because the panel itself is drawn at
  // 0, 0.
  if (panel) qx_screen_drawbitmapblock(x, y, x, y, w, h, panel->getbitmap(), 0, 255, 255, 255, 255);
}

void playeffect(const char* file) { ge_audio::getinstance()->play(file, 1, 0, 255, 256, 0); }

}  // namespace

// ---- Ranks ----

// The rank bands are the rank pictures' bands.
int32_t ge_interface_score::getrank(int32_t score) { return ge_profilhelper::getrank(score); }

const char16_t* ge_interface_score::gettitle(int32_t rank) {
  // Callers print the result without a check, so a bad rank or a missing text gives an empty
  // string and not null.
  if (rank < 0 || rank >= NBRANK) return u"";
  const char16_t* text = ge_subtitle_gettext(ge_subtitle_find(kRows[rank].titlekey));
  return text ? text : u"";
}

const char* ge_interface_score::getcomment(int32_t gain) {
  // The tests run from the highest band down: 500 takes the first key, 499 and 300 the second, and
  // 299, zero or a negative gain the third.
  return gain >= 500 ? "h2744688" : gain >= 300 ? "7i5rx35a" : "5ze49b55";
}

int32_t ge_interface_score::getdelay(int32_t step) {
  int32_t delay = 500;
  // Whole-number division rounds down at each step: 500, 333, 222, 148, 98, 65. Steps past NBRANK
  // stay at 65, and step 5 is really asked for, as the last wait of rank 4.
  for (int32_t i = 0; i < step && i < NBRANK; ++i) delay = delay * 2 / 3;
  return delay;
}

int32_t ge_interface_score::isanimating() { return animating; }

void ge_interface_score::setcolour(int32_t rank) {
  if (rank < 0 || rank >= NBRANK) return;
  for (int32_t i = 0; i < 3; ++i) colour[i] = kRows[rank].colour[i];
}

void ge_interface_score::setcommentkey(const char* key) {
  size_t i = 0;
  // Copies at most 11 characters, leaving room for the ending zero in the 12-byte buffer. A null
  // key gives an empty string.
  for (; key && key[i] && i < sizeof commentkey - 1; ++i) commentkey[i] = key[i];
  commentkey[i] = 0;
}

// ---- The screen ----

void ge_interface_score_show() {
  if (ge_gamedoubles_score()) return;
  ge_gameengine* engine = ge_gameengine::getinstance();
  // Remembered because init, display and the destructor all switch the drawing screen.
  const int32_t screen = engine->getscreen();
  // The inventory is neither drawn nor updated while the score screen is up; both flags are set
  // again after the loop.
  engine->exec_resetmoduleflagdisplay(kInventory);
  engine->exec_resetmoduleflagenabled(kInventory);
  ge_cursor::getinstance()->show();
  ge_interface_score* shown = ge_interface_score::getinstance();
  engine->pushlevel();
  engine->addmodule(shown);
  ge_zerlan* game = ge_zerlan::getinstance();
  const int32_t score = game->getscore(game->getcurrentprofileindex());
  shown->setscore(score);
  // The comment judges only what this level brought: a total of 2600 after starting at 2200 is a
  // gain of 400, which takes the middle key.
  shown->setcommentkey(ge_interface_score::getcomment(score - game->getlevelstartscore()));
  // Called here and not left to the first update, so that both screens are saved before the loop
  // can draw over them.
  shown->init();
  engine->run();
  engine->removemodule("ge_interface_score");
  engine->poplevel();
  // The destructor draws the saved pictures back through free, which leaves screen 1 selected. The
  // caller's screen is therefore set only after this.
  ge_interface_score::deleteinstance();
  engine->exec_setmoduleflagdisplay(kInventory);
  engine->exec_setmoduleflagenabled(kInventory);
  engine->setscreen(screen);
}

ge_interface_score::ge_interface_score() {
  setname("ge_interface_score");
  setpriority(20);
}

ge_interface_score::~ge_interface_score() {
  // free draws the saved screens back, so it must not run for an object that never saved them or
  // has already been freed.
  if (built) free();
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule(this);
}

void ge_interface_score::init() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  // Screen 0 is saved as the overlay and screen 1 as the scene; free must put them back in the
  // same pairs. Screen 1 stays selected afterwards.
  engine->setscreen(0);
  savedoverlay = ge_frontend_savescreen("ptr_topbackground_save");
  engine->setscreen(1);
  savedscene = ge_frontend_savescreen("ptr_background_save");
  panel = ge_frontend_loadscaled("bitmaps/n00_fg_fe40b.lmd");
  overlay = ge_frontend_loadscaled("bitmaps/n00_fg_fe40a.lmd");
  arrow[0] = ge_frontend_loadscaled("bitmaps/n00_fg_fe32a.lmd");
  arrow[1] = ge_frontend_loadscaled("bitmaps/n00_fg_fe32b.lmd");
  arrow[2] = ge_frontend_loadscaled("bitmaps/n00_fg_fe32c.lmd");
  button = new ge_button();
  if (button) {
    // The clickable area comes from the normal picture. Without that picture the button keeps its
    // default size.
    if (arrow[0]) button->setsize(arrow[0]->getsizex(), arrow[0]->getsizey());
    button->setposition(ge_zerlan_scalex(kArrowx), ge_zerlan_scaley(kArrowy));
    button->setnormalbitmap(arrow[0]);
    button->setpressedbitmap(arrow[2]);
    button->sethoverbitmap(arrow[1]);
  }
  maketitles();
  built = 1;
}

// Each title drawn once into a picture of whole glyph cells of font 0.
void ge_interface_score::maketitles() {
  const int32_t cellw = ge_font_getwidth(0), cellh = ge_font_getheight(0);
  // The font's current target is kept and put back after each title, otherwise later text would be
  // printed into a title picture.
  qx_tbitmap* const target = ge_font_gettarget();
  for (int32_t i = 0; i < NBRANK; ++i) {
    const char16_t* title = gettitle(i);
    // An empty title has no cells. Its entry stays null, and animate then skips both its slide and
    // the panel restore under it.
    const int32_t cells = ge_font_gettextcells(0, title);
    if (cells <= 0 || cellw <= 0 || cellh <= 0) continue;
    titles[i] = qx_bitmap::create("text", cells * cellw, cellh, 32);
    if (!titles[i]) continue;
    ge_font_settarget(titles[i]->getbitmap());
    ge_font_printunicode(0, title, 0, 0, 50, 115, 155);
    ge_font_settarget(target);
  }
}

void ge_interface_score::free() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->setscreen(0);
  // The old pictures go back on screen before the loop below frees them.
  drawpicture(savedoverlay, 0, 0, 0);
  engine->setscreen(1);
  drawpicture(savedscene, 0, 0, 0);
  for (qx_bitmap** b : {&panel, &overlay, &savedoverlay, &savedscene, &arrow[0], &arrow[1], &arrow[2]})
    ge_frontend_free(b);
  delete button;
  button = nullptr;
  for (qx_bitmap*& title : titles) ge_frontend_free(&title);
  // Lets a later update build everything again and keeps the destructor from freeing twice.
  built = 0;
}

void ge_interface_score::update() {
  // Does nothing after ge_interface_score_show, which has already called init; it serves a screen
  // added to the engine without that call.
  if (!built) init();
  if (!button) return;
  button->input(ge_mouse::getinstance());
  if (button->getstate() == GE_BUTTON_CLICKED) ge_gameengine::getinstance()->exitloop();
}

void ge_interface_score::display() {
  // The shown flag is set before the animation starts, so a nested display would otherwise skip
  // that block and draw the arrow button too early.
  if (animating) return;
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->setscreen(1);
  if (!shown) {
    shown = 1;
    animating = 1;
    // The panel goes to screen 1 and the overlay to screen 0. Screen 1 is selected again before
    // animate, whose drawing and panel restores belong there.
    drawpicture(panel, 0, 0, 8);
    engine->setscreen(0);
    drawpicture(overlay, 0, 0, 8);
    engine->setscreen(1);
    animate();
    // Saved once per screen, after the animation and before the arrow comes in, so the player
    // cannot click the screen closed before the save.
    ge_zerlan::getinstance()->saveprofiles();
    // The arrow slides in level from x 1024 to its resting place at x 750, where the button then
    // takes over its drawing.
    if (arrow[0])
      ge_effect::getinstance()->slidebitmap(arrow[0]->getbitmap(), 1024, kArrowy, kArrowx, kArrowy, 200, 8,
                                            kSlidesound, ge_game::getsoundvolume(), 0);
    animating = 0;
  }
  if (button) {
    const ge_vec2d p = button->getposition(), s = button->getsize();
    // The button is redrawn at each display, so the panel is put back under it first; otherwise
    // the normal, hover and pressed pictures would pile up.
    restorepanel(panel, p.x, p.y, s.x, s.y);
    button->display();
  }
}

void ge_interface_score::animate() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_effect* effect = ge_effect::getinstance();
  const int32_t volume = ge_game::getsoundvolume();
  playeffect("sounds/n00_sf10.snd");
  for (const scorerow& row : kRows)
    effect->slidemode(row.emblem, kEmblemstartx, row.y, kEmblemx, row.y, 60, kSlidesound, volume, 8);
  // The titles come in from the top rank down. Rank 4 starts at y 210 + 768 = 978, below the
  // 768-unit screen, and rises to 210.
  for (int32_t i = NBRANK - 1; i >= 0; --i)
    if (titles[i])
      effect->slidebitmap(titles[i]->getbitmap(), kTitlex, kRows[i].titley + kTitlerise, kTitlex, kRows[i].titley,
                          100, 8, kSlidesound, volume, 0);
  const int32_t rank = getrank(score);
  // Lights the rows from the lowest up to the player's rank, that one included, so rank 0 still
  // lights one row.
  for (int32_t i = 0; i <= rank; ++i) {
    engine->wait(getdelay(i), 1);
    const int32_t x = ge_zerlan_scalex(kTitlex), y = ge_zerlan_scaley(kRows[i].titley);
    // The title that slid in is still on the screen in its first colour. It is wiped with panel
    // pixels before the same text is printed in the rank's colour.
    if (titles[i]) restorepanel(panel, x, y, titles[i]->getsizex(), titles[i]->getsizey());
    // The member keeps the last colour set, so after the loop getcolour gives the colour of the
    // player's own rank.
    setcolour(i);
    ge_font_printunicode(0, gettitle(i), static_cast<float>(x), static_cast<float>(y), colour[0], colour[1],
                         colour[2]);
    effect->drawalphasprite(kRows[i].lit, kEmblemx, kRows[i].y);
    // Shows this row before the next wait; without it the rows would not appear one by one.
    engine->present();
    playeffect("sounds/n00_sf12.snd");
  }
  // Carries on the shortening series: 333 ms after rank 0, down to 65 ms after rank 4.
  engine->wait(getdelay(rank + 1), 1);
  // The zoom ends at the picture's own size.
  effect->zoomin(kRows[rank].zoom, -512, -384, 518, 216, 2048, 1536, 150, "sounds/n00_sf08a.snd", volume, 8);
  playeffect("sounds/n00_sf11.snd");
  const char16_t* comment = ge_subtitle_gettext(ge_subtitle_find(commentkey));
  if (comment)
    ge_font_drawtext(0, comment, static_cast<float>(ge_zerlan_scalex(512)), static_cast<float>(ge_zerlan_scaley(40)),
                     255, 255, 255, 18, 1);
}
