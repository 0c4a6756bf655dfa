/*
 * Runs a timed walk through four linked screens as a modal game inside the engine's loop.
 * ge_minigame_n09_mg01_play registers the singleton as a module, calls setup, then stays in run
 * until a display pass calls exitloop; result is read before the instance is deleted. A display
 * pass either advances a running slide or handles the pointer, draws the frame and checks time and
 * goal. walk, drawframe and drawslide share the screen index, the walker's position and the scroll
 * fields, so a screen change made in walk shows in the same pass. loadbitmaps turns the
 * design-unit tables into screen pixels and must run before any of them.
 */
#include "ge_minigame_n09_mg01.hpp"

#include <algorithm>
#include <initializer_list>

#include "ge_audio.hpp"
#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_minigame_helper.hpp"
#include "ge_minigamehint.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"
#include "qx_bitmap.hpp"
#include "qx_driver.h"
#include "qx_mouse.h"
#include "qx_screen.h"

const int32_t ge_minigame_n09_mg01_stagetimes[3] = {40000, 30000, 20000};

namespace {

// The name the module is registered under; the constructor, the destructor and
// ge_minigame_n09_mg01_play must use the same one for removal to find it.
constexpr char kName[] = "ge_minigame_n09_mg01";
// What to do, in the dark between the streets of every screen (design
// units, glyph cells), and the way back's centre at the top right.
constexpr char kHintkey[] = "n09dark2";
constexpr int32_t kHintx = 170, kHinty = 20, kHintcells = 9;
constexpr int32_t kLeavex = 925, kLeavey = 45;

// The exits in design units, two per screen in screen order.
constexpr ge_minigame_n09_mg01_exit kDarkExits[8] = {
    {635, 725, 0, 20, 1, 685, 685, 1},    {1004, 1024, 640, 725, 3, 50, 685, 2},
    {635, 725, 730, 768, 0, 680, 45, 0},  {1004, 1024, 465, 550, 2, 50, 500, 2},
    {0, 20, 465, 550, 1, 980, 510, 3},    {725, 820, 760, 780, 3, 770, 40, 0},
    {725, 820, 0, 20, 2, 770, 720, 1},    {0, 20, 640, 725, 0, 980, 685, 3},
};

// The bridges of each screen in design units.
struct darkbridges {
  // Entries of bridges past count are zero padding and are not to be drawn; the loops stop at
  // count.
  int32_t count;
  ge_minigame_n09_mg01_bridge bridges[4];
};
constexpr darkbridges kDarkBridges[4] = {
    {3, {{403, 285, 1, 1}, {635, 230, 0, 1}, {292, 585, 0, 2}, {}}},
    {3, {{588, 23, 1, 1}, {26, 327, 0, 1}, {815, 581, 0, 2}, {}}},
    {4, {{585, 20, 1, 1}, {763, 457, 1, 2}, {24, 145, 0, 1}, {201, 417, 0, 2}}},
    {3, {{800, 548, 1, 1}, {901, 221, 0, 1}, {22, 317, 0, 2}, {}}},
};

// Indexed by screen: the file ending in d belongs to screen 2 and the one in c to screen 3.
// kDarkPictures follows the same order, so that the mask fits the picture shown.
constexpr const char* kDarkMasks[4] = {"bitmaps/n09_mg01_fe01a.lmd", "bitmaps/n09_mg01_fe01b.lmd",
                                       "bitmaps/n09_mg01_fe01d.lmd", "bitmaps/n09_mg01_fe01c.lmd"};
constexpr const char* kDarkPictures[4] = {"bitmaps/n09_mg01_fe02a.lmd", "bitmaps/n09_mg01_fe02b.lmd",
                                          "bitmaps/n09_mg01_fe02d.lmd", "bitmaps/n09_mg01_fe02c.lmd"};
// Indexed by darkmarker's marker, not by screen, hence the plain a to d order.
constexpr const char* kDarkMarkers[4] = {"bitmaps/n09_mg01_fe09a.lmd", "bitmaps/n09_mg01_fe09b.lmd",
                                         "bitmaps/n09_mg01_fe09c.lmd", "bitmaps/n09_mg01_fe09d.lmd"};

// The goal of each stage and the way markers of each stage and screen
// (marker index, design position).
struct darkmarker {
  // marker names the edge it stands at: 0 top, 1 bottom, 2 left, 3 right. This is not the
  // numbering of an exit's direction. x and y are the top-left corner, unlike the goal's, which
  // are its centre.
  int32_t marker, x, y;
};
struct darkstage {
  int32_t goalscreen, goalx, goaly;
  int32_t count[4];
  darkmarker markers[4][2];
};
// The markers lead along the exits to the goal's screen, which has none itself. In the first stage
// the goal is on screen 1: screen 0 has a marker at its top edge, where exit 0 leads to screen 1,
// and screen 2 one at its left edge, where exit 4 does. A changed exit or goal needs its markers
// changed too.
constexpr darkstage kDarkStages[3] = {
    {1, 120, 170, {1, 0, 1, 2}, {{{0, 640, 0}}, {}, {{2, 0, 463}}, {{2, 0, 640}, {0, 730, 0}}}},
    {3, 120, 160, {1, 2, 1, 0}, {{{3, 980, 640}}, {{1, 640, 725}, {3, 980, 466}}, {{1, 730, 730}}, {}}},
    {2, 910, 140, {1, 2, 0, 1}, {{{3, 980, 640}}, {{1, 640, 725}, {3, 980, 466}}, {}, {{0, 730, 0}}}},
};

qx_bitmap* darkscreenpicture(const char* name) {
  return qx_bitmap::create(name, qx_screen_getsizex(), qx_screen_getsizey(), 16);
}

// Gives a save picture the size of the bridge it serves, so a capture covers just the bridge's
// rectangle. The bridge must be loaded first; without it there is no save picture either.
qx_bitmap* darksizedpicture(const char* name, const qx_bitmap* like) {
  if (!like) return nullptr;
  return qx_bitmap::create(name, like->getsizex(), like->getsizey(), 16);
}

// Empty blocks are skipped, which drawslide relies on: at the start and end of a slide one of its
// two parts has no width or height.
void darkdrawblock(const qx_bitmap* b, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h,
                   int32_t mode) {
  if (b && w > 0 && h > 0) qx_screen_drawbitmapblock(x, y, sx, sy, w, h, b->getbitmap(), mode, 255, 255, 255, 255);
}

void darkcapture(qx_bitmap* b, int32_t x, int32_t y) {
  if (b) qx_screen_capturebitmap(x, y, b->getbitmap(), 0, 0, 0, 0, 0);
}

void darksound(const char* file) { ge_audio::getinstance()->play(file, 1, 0, 255, 256, 0); }

}  // namespace

ge_minigame_n09_mg01::ge_minigame_n09_mg01() { setname(kName); }

ge_minigame_n09_mg01::~ge_minigame_n09_mg01() {
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule(kName);
  freebitmaps();
  ge_minigameleave_free(&leavebutton);
}

// -1 once the third goal is reached, as stage is then 3 and past the table.
int32_t ge_minigame_n09_mg01::getgoalscreen() const { return stage < 3 ? kDarkStages[stage].goalscreen : -1; }

ge_vec2d ge_minigame_n09_mg01::getgoal() const {
  if (stage > 2) return ge_vec2d(-1, -1);
  return ge_vec2d(ge_zerlan_scalex(kDarkStages[stage].goalx), ge_zerlan_scaley(kDarkStages[stage].goaly));
}

qx_bitmap* ge_minigame_n09_mg01::bridgepicture(const ge_minigame_n09_mg01_bridge& b) const {
  return b.vertical ? vbridge : hbridge;
}

// Two bridges of the same orientation on one screen need different save numbers, or the second
// capture in drawframe would overwrite the first.
qx_bitmap* ge_minigame_n09_mg01::bridgesave(const ge_minigame_n09_mg01_bridge& b) const {
  if (b.vertical) return b.save == 1 ? vbridgesave1 : vbridgesave2;
  return b.save == 1 ? hbridgesave1 : hbridgesave2;
}

// Overwrites the bitmap pointers without freeing them, so a repeated call must follow freebitmaps,
// as in goalcheck.
void ge_minigame_n09_mg01::loadbitmaps() {
  // The screens' pictures are not loaded here; drawframe loads one when its screen is first shown.
  for (qx_bitmap*& p : pictures) p = nullptr;
  for (int32_t i = 0; i < 4; ++i) {
    masks[i] = ge_minigame_loadbitmap(kDarkMasks[i]);
    markers[i] = ge_minigame_loadbitmap(kDarkMarkers[i]);
  }
  timerframe = ge_minigame_loadbitmap("bitmaps/n09_mg01_fe07.lmd");
  timerbar = ge_minigame_loadbitmap("bitmaps/n09_mg01_fe08.lmd");
  light = ge_minigame_loadbitmap("bitmaps/n09_mg01_fe11.lmd");
  walker = ge_minigame_loadbitmap("bitmaps/n09_mg01_fe04.lmd");
  goal = ge_minigame_loadbitmap("bitmaps/n09_mg01_fe06.lmd");
  scrollfrom = darkscreenpicture("src_scroll");
  scrollto = darkscreenpicture("src_scroll");
  vbridge = ge_minigame_loadbitmap("bitmaps/n09_mg01_fe10a.lmd");
  vbridgesave1 = darksizedpicture("vpont_bak1", vbridge);
  vbridgesave2 = darksizedpicture("vpont_bak2", vbridge);
  hbridge = ge_minigame_loadbitmap("bitmaps/n09_mg01_fe10b.lmd");
  hbridgesave1 = darksizedpicture("hpont_bak1", hbridge);
  hbridgesave2 = darksizedpicture("hpont_bak2", hbridge);
  // Scaled from the constant table each time, so loading again between stages does not scale
  // twice. Exits 2n and 2n + 1 belong to screen n, which walk counts on.
  for (int32_t i = 0; i < 8; ++i) {
    const ge_minigame_n09_mg01_exit& e = kDarkExits[i];
    exits[i] = {ge_zerlan_scalex(e.x1), ge_zerlan_scalex(e.x2), ge_zerlan_scaley(e.y1), ge_zerlan_scaley(e.y2),
                e.target,           ge_zerlan_scalex(e.arrivalx), ge_zerlan_scaley(e.arrivaly), e.direction};
  }
  for (int32_t s = 0; s < 4; ++s) {
    bridgecount[s] = kDarkBridges[s].count;
    for (int32_t k = 0; k < kDarkBridges[s].count; ++k) {
      const ge_minigame_n09_mg01_bridge& b = kDarkBridges[s].bridges[k];
      bridges[s][k] = {ge_zerlan_scalex(b.x), ge_zerlan_scaley(b.y), b.vertical, b.save};
    }
  }
}

void ge_minigame_n09_mg01::freebitmaps() {
  for (int32_t i = 0; i < 4; ++i) {
    ge_minigame_freebitmap(masks[i]);
    ge_minigame_freebitmap(pictures[i]);
    ge_minigame_freebitmap(markers[i]);
  }
  for (qx_bitmap** b : {&timerframe, &timerbar, &light, &walker, &goal, &scrollfrom, &scrollto, &vbridge, &hbridge,
                        &vbridgesave1, &vbridgesave2, &hbridgesave1, &hbridgesave2})
    ge_minigame_freebitmap(*b);
}

void ge_minigame_n09_mg01::setup() {
  loadbitmaps();
  ge_gameengine* engine = ge_gameengine::getinstance();
  if (qx_bitmap* backdrop = qx_bitmap::load("bitmaps/n09_mg01_fe05.lmd")) {
    engine->setscreen(0);
    qx_screen_drawbitmap(0, 0, backdrop->getbitmap(), 0, 255, 255, 255, 255);
    backdrop->free();
    engine->setscreen(1);
  }
  // result starts at 0, so a run that ends without a win or the way back counts as lost.
  screen = stage = elapsed = scrolling = result = leaving = walking = 0;
  ge_minigameleave_set(&leavebutton, kLeavex, kLeavey, "bitmaps/n09_mg01_fe12a.lmd", "bitmaps/n09_mg01_fe12a.lmd",
                       "bitmaps/n09_mg01_fe12b.lmd", "back", 1);
  // The start has to be an open pixel of screen 0's mask: walk samples the walker's own position
  // first, and a closed one would block every jump.
  walkerx = ge_zerlan_scalex(110);
  walkery = ge_zerlan_scaley(670);
  ge_audio* audio = ge_audio::getinstance();
  musicchannel = audio->play("sounds/n09_sf22.snd", 2, 4, 255, 256, 0);
  static const char* const kAmbience[3] = {"sounds/n09_sf23.snd", "sounds/n09_sf24.snd", "sounds/n09_sf25.snd"};
  audio->setplaylist(kAmbience, 3, 2000, 3000);
}

// Reads the current screen's mask at screen pixels without scaling, so the mask must be as large
// as the screen. A high red value means open ground.
int32_t ge_minigame_n09_mg01::maskred(int32_t x, int32_t y) const {
  const qx_bitmap* mask = masks[screen];
  // An absent mask is open everywhere; outside the mask is closed.
  if (!mask) return 255;
  if (x < 0 || y < 0 || x >= mask->getsizex() || y >= mask->getsizey()) return 0;
  int32_t a = 0, r = 0, g = 0, b = 0;
  const_cast<qx_bitmap*>(mask)->getpixel(x, y, &a, &r, &g, &b);
  return r;
}

void ge_minigame_n09_mg01::stopsounds() {
  ge_audio* audio = ge_audio::getinstance();
  audio->clearplaylist();
  if (musicchannel != -1) audio->stop(musicchannel);
  // Forgetting the channel keeps a second call from stopping it again.
  musicchannel = -1;
}

// Moves the walker in one jump, not step by step, then tests the exits at his new position. The
// exits are tested even when the jump was refused.
void ge_minigame_n09_mg01::walk() {
  ge_mouse* mouse = ge_mouse::getinstance();
  const int32_t left = mouse->getleftstate();
  if (left != GE_MOUSE_PRESSED && left != GE_MOUSE_HELD) return;
  const ge_vec2d p = mouse->getposition();
  const int32_t dx = p.x - walkerx, dy = p.y - walkery;
  // The longer axis gives the number of samples, so the line advances at most one pixel per sample
  // and skips no thin wall. With n at 0 the divisions below are avoided.
  const int32_t n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
  bool blocked = false;
  if (n > 0) {
    // Positions in 1/256 pixel. For dx 100 and dy 50, n is 100, stepx 256 and stepy 128: x moves a
    // pixel per sample, y one every second sample. The loop ends a step short of the pointer,
    // which is tested on its own below.
    int32_t fx = walkerx * 256, fy = walkery * 256;
    const int32_t stepx = dx * 256 / n, stepy = dy * 256 / n;
    for (int32_t i = 0; i < n && !blocked; ++i) {
      blocked = maskred(fx >> 8, fy >> 8) < 200;
      fx += stepx;
      fy += stepy;
    }
  }
  // The reach of a jump, 300 design units scaled by width; a distance of exactly that is refused.
  // The landing pixel needs red above 200, while the way there passes at 200 too.
  const int32_t s = ge_zerlan_scalex(300);
  if (!blocked && maskred(p.x, p.y) > 200 && dx * dx + dy * dy < s * s) {
    walkerx = p.x;
    walkery = p.y;
  }
  for (int32_t i = screen * 2; i < screen * 2 + 2; ++i) {
    const ge_minigame_n09_mg01_exit& e = exits[i];
    // The zone is widened by 4 pixels on each side, bounds excluded. Unscaled, exit 0 ends at y
    // 20, so y 23 leaves and y 24 does not. An arrival point must lie outside the widened zones of
    // its new screen, or a held button would send the walker straight back.
    if (!(e.x1 - 4 < walkerx && walkerx < e.x2 + 4 && e.y1 - 4 < walkery && walkery < e.y2 + 4)) continue;
    // drawframe loads a picture only into a null slot, so the slot must be null after this for a
    // later return to the screen.
    ge_minigame_freebitmap(pictures[screen]);
    // Must come before drawframe paints the new screen, while the old view can still be captured.
    darkcapture(scrollfrom, 0, 0);
    scrolling = 1;
    scrolltime = 0;
    scrolldirection = e.direction;
    screen = e.target;
    walkerx = e.arrivalx;
    walkery = e.arrivaly;
    // screen has changed and the loop's bound depends on it, so the search must stop here.
    break;
  }
}

// Paints from the bottom up: the lit piece of the picture, the bridges, the darkness around the
// window, the light's edge, the markers, the walker. The markers come after the darkness and so
// show outside the light.
void ge_minigame_n09_mg01::drawframe(int32_t slidebegan) {
  if (!pictures[screen]) pictures[screen] = ge_minigame_loadbitmap(kDarkPictures[screen]);
  const int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
  const int32_t lw = light ? light->getsizex() : 0, lh = light ? light->getsizey() : 0;
  const int32_t lx = walkerx - lw / 2, ly = walkery - lh / 2;
  darkdrawblock(pictures[screen], lx, ly, lx, ly, lw, lh, 0);
  for (int32_t k = 0; k < bridgecount[screen]; ++k)
    ge_minigame_draw(bridgepicture(bridges[screen][k]), bridges[screen][k].x, bridges[screen][k].y, 8, 255, 255);
  // Four boxes around the light's window: left and right at full height, above and below only as
  // wide as the window. They also cover the parts of bridges that reach out of it.
  qx_screen_drawbox(0, 0, lx, h, 255, 0, 0, 0, 0, 255, 255, 255, 255);
  qx_screen_drawbox(lx + lw, 0, w - lx - lw, h, 255, 0, 0, 0, 0, 255, 255, 255, 255);
  qx_screen_drawbox(lx, 0, lw, ly, 255, 0, 0, 0, 0, 255, 255, 255, 255);
  qx_screen_drawbox(lx, ly + lh, lw, h - ly - lh, 255, 0, 0, 0, 0, 255, 255, 255, 255);
  ge_minigame_draw(light, lx, ly, 8, 255, 255);
  if (stage < 3) {
    const darkstage& st = kDarkStages[stage];
    for (int32_t k = 0; k < st.count[screen]; ++k) {
      const darkmarker& m = st.markers[screen][k];
      ge_minigame_draw(markers[m.marker], ge_zerlan_scalex(m.x), ge_zerlan_scaley(m.y), 8, 255, 255);
    }
  }
  // Captured after everything but the walker and drawn back after him, so he passes beneath the
  // bridges. Capturing later would put him into the saved patches.
  for (int32_t k = 0; k < bridgecount[screen]; ++k) darkcapture(bridgesave(bridges[screen][k]), bridges[screen][k].x, bridges[screen][k].y);
  ge_minigame_draw(walker, walkerx - ge_minigame_sizex(walker) / 2, walkery - ge_minigame_sizey(walker) / 2, 8, 255,
                   255);
  for (int32_t k = 0; k < bridgecount[screen]; ++k)
    ge_minigame_draw(bridgesave(bridges[screen][k]), bridges[screen][k].x, bridges[screen][k].y, 0, 255, 255);
  // The new screen has just been painted; it is kept for the slide and the old view laid over it,
  // so that it does not flash up before the slide's first step.
  if (slidebegan) {
    darkcapture(scrollto, 0, 0);
    ge_minigame_draw(scrollfrom, 0, 0, 8, 255, 255);
  }
}

void ge_minigame_n09_mg01::drawslide() {
  const int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
  // The way covered of a slide of 800 ms. At 400 ms on 1024 x 768, sx is 512 and sy 384. The slide
  // ends once either passes its full size, whichever axis is moving; the clamps keep the blocks
  // within the pictures.
  int32_t sx = w * scrolltime / 800, sy = h * scrolltime / 800;
  if (sx > w) {
    sx = w;
    scrolling = 0;
  }
  if (sy > h) {
    sy = h;
    scrolling = 0;
  }
  switch (scrolldirection) {
    // The new view rises from the bottom edge. With h 768 and sy 192, its top 192 rows go to y
    // 576, and the old view's rows from 192 on go to y 0.
    case 0:
      darkdrawblock(scrollto, 0, h - sy, 0, 0, w, sy, 8);
      darkdrawblock(scrollfrom, 0, 0, 0, sy, w, h - sy, 8);
      break;
    case 1:
      darkdrawblock(scrollto, 0, 0, 0, h - sy, w, sy, 8);
      darkdrawblock(scrollfrom, 0, sy, 0, 0, w, h - sy, 8);
      break;
    case 2:
      darkdrawblock(scrollto, w - sx, 0, 0, 0, sx, h, 8);
      darkdrawblock(scrollfrom, 0, 0, sx, 0, w - sx, h, 8);
      break;
    default:
      darkdrawblock(scrollto, 0, 0, w - sx, 0, sx, h, 8);
      darkdrawblock(scrollfrom, sx, 0, 0, 0, w - sx, h, 8);
      break;
  }
  // Advanced after drawing, so the first pass of a slide shows the old view unmoved.
  scrolltime += static_cast<int32_t>(qx_driver_gettimer());
}

// What to do, the time left and the way back, over the town (and still
// while the view slides to the next screen).
void ge_minigame_n09_mg01::drawhint() {
  // stage is 3 after the last goal; the clamp keeps the index inside the three limits.
  const int32_t limit = ge_minigame_n09_mg01_stagetimes[stage < 3 ? stage : 2];
  ge_minigamehint_draw(kHintkey, kHintx, kHinty, kHintcells, limit - elapsed);
  ge_minigameleave_draw(&leavebutton);
}

void ge_minigame_n09_mg01::timecheck() {
  const int32_t limit = ge_minigame_n09_mg01_stagetimes[stage < 3 ? stage : 2];
  if (elapsed > limit) {
    result = 0;
    darksound("sounds/n00_sf06b.snd");
    stopsounds();
    ge_gameengine::getinstance()->exitloop();
    return;
  }
  ge_minigame_draw(timerframe, 0, ge_zerlan_scaley(730), 8, 255, 255);
  // The bar grows with the time used: 10000 of 40000 ms shows a quarter of its width. elapsed is
  // at most limit here, so the block does not exceed the picture.
  if (timerbar && limit > 0)
    darkdrawblock(timerbar, ge_zerlan_scalex(10), ge_zerlan_scaley(736), 0, 0,
                  static_cast<int32_t>(static_cast<int64_t>(timerbar->getsizex()) * elapsed / limit),
                  timerbar->getsizey(), 8);
}

void ge_minigame_n09_mg01::goalcheck() {
  // The goal is drawn and can be reached only on its own screen.
  if (stage > 2 || kDarkStages[stage].goalscreen != screen) return;
  const int32_t tx = ge_zerlan_scalex(kDarkStages[stage].goalx), ty = ge_zerlan_scaley(kDarkStages[stage].goaly);
  // Centred on the point it is reached around.
  ge_minigame_draw(goal, tx - ge_minigame_sizex(goal) / 2, ty - ge_minigame_sizey(goal) / 2, 8, 255, 255);
  const int32_t r = ge_zerlan_scalex(100);
  if ((walkerx - tx) * (walkerx - tx) + (walkery - ty) * (walkery - ty) >= r * r) return;
  elapsed = 0;
  ++stage;
  // Screen and walker stay as they are, so the next stage begins where this goal was reached. The
  // bitmaps are released while the story picture runs and loaded again after it.
  if (stage == 1 || stage == 2) {
    freebitmaps();
    vignette(stage == 1 ? "bitmaps/n09_mg01_vg001.lmd" : "bitmaps/n09_mg01_vg002.lmd", 1500);
    loadbitmaps();
    return;
  }
  darksound("sounds/n00_sf06a.snd");
  stopsounds();
  ge_gameengine::getinstance()->exitloop();
  result = 1;
}

void ge_minigame_n09_mg01::display() {
  // Time also runs during a slide, but the limit is not checked until the slide is over.
  elapsed += static_cast<int32_t>(qx_driver_gettimer());
  qx_mouse_resetpower();
  if (scrolling == 1) {
    drawslide();
    drawhint();
    return;
  }
  // Over the way back the walker does not walk and a click on it leaves; a
  // walk begun elsewhere passes over it.
  ge_mouse* mouse = ge_mouse::getinstance();
  const int32_t state = mouse->getleftstate();
  const bool down = state == GE_MOUSE_PRESSED || state == GE_MOUSE_HELD;
  // Cleared on release before the test below, so the next press can reach the way back again.
  if (!down) walking = 0;
  if (walking || ge_minigameleave_update(&leavebutton, mouse->getposition(), state, &leaving) == 0) {
    walk();
    if (down) walking = 1;
  }
  if (leaving) {
    result = 2;
    stopsounds();
    ge_gameengine::getinstance()->exitloop();
    return;
  }
  drawframe(scrolling);
  drawhint();
  // The goal is still checked in the frame in which the time ran out.
  timecheck();
  goalcheck();
}

// Slides a story picture across the screen from left to right, then draws the view captured
// beforehand back.
void ge_minigame_n09_mg01::vignette(const char* name, int32_t duration) {
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->setscreen(0);
  qx_bitmap* saved = darkscreenpicture("bmp_screen");
  darkcapture(saved, 0, 0);
  engine->setdisplayscreen(0);
  qx_bitmap* picture = qx_bitmap::load(name);
  if (!picture) {
    ge_gameengine::print("ge_minigame_n09_mg01::vignette() error: file not found:");
    ge_gameengine::print(name);
    if (saved) saved->free();
    return;
  }
  // Story pictures are made for 1024 x 768: one 512 wide becomes 640 on a screen 1280 wide. The
  // slide starts at minus the new width, just out of view, so the size must be changed first.
  const int32_t w = picture->getsizex() * qx_screen_getsizex() / 1024;
  picture->changesize(w, picture->getsizey() * qx_screen_getsizey() / 768);
  ge_effect::getinstance()->slidebitmap(picture->getbitmap(), -picture->getsizex(), 176, 1024, 176, duration, 0,
                                        "sounds/n00_sf05.snd", ge_game::getsoundvolume(), 1);
  picture->free();
  engine->setscreen(1);
  engine->setdisplayscreen(1);
  ge_minigame_draw(saved, 0, 0, 0, 255, 255);
  if (saved) saved->free();
}

int32_t ge_minigame_n09_mg01_play() {
  ge_minigame_begin();
  // What the dark asks of the player, before the light goes.
  ge_minigame_intro("bitmaps/n09_mg01_fe00.lmd", "n09dark1", 255);
  ge_minigame_n09_mg01* game = ge_minigame_n09_mg01::getinstance();
  ge_minigame_usescreen(1);
  int32_t result = 0;
  if (game) {
    ge_gameengine* engine = ge_gameengine::getinstance();
    engine->addmodule(game);
    game->setup();
    engine->run();
    // Copied now, because the instance is deleted below. Without an instance the result stays 0.
    result = game->getresult();
  }
  ge_minigame_removemodule(kName);
  ge_minigame_n09_mg01::deleteinstance();
  ge_minigame_showbar();
  ge_minigame_pop();
  ge_cursor::getinstance()->setlock(0);
  return result;
}
