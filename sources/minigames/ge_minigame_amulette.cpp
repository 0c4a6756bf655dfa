/*
 * Runs a game of rubbing a cover off a picture: strokes blend pieces of the uncovered picture into
 * the shown one until enough of a target rectangle matches. The play function shows an intro, sets
 * the variant on the singleton, runs it as a module and turns the result into 1 or 0. On each pass
 * update() reads the mouse, paints in memory and judges the win, while display() copies the
 * changed piece to the screen. The variant must be set before setup(), which picks the pictures
 * and the target by it.
 */
#include "ge_minigame_amulette.hpp"

#include <initializer_list>

#include "ge_audio.hpp"
#include "ge_clickhint.hpp"
#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_mouse.h"
#include "qx_screen.h"

namespace {

// Used both for setname() and for running the module, so that the two names agree.
constexpr char kName[] = "ge_minigame_amulette";

// The fixed content of each variant: its uncovered, covered and inset
// pictures and the target rectangle (design units).
struct amulettecontent {
  const char* reveal;
  const char* cover;
  const char* inset;
  int32_t x, y, w, h;
};
constexpr amulettecontent kAmuletteContent[2] = {
    {"bitmaps/n08_mg01_fe01.lmd", "bitmaps/n08_mg01_fe02.lmd", "bitmaps/n08_mg01_fe03.lmd", 760, 284, 135, 338},
    {"bitmaps/n11_mg01_fe01.lmd", "bitmaps/n11_mg01_fe02.lmd", "bitmaps/n11_mg01_fe03.lmd", 195, 450, 172, 181},
};

// The intro of each variant: card, portrait and boxed text.
struct amuletteintro {
  const char* card;
  const char* portrait;
  const char* key;
};
constexpr amuletteintro kAmuletteIntro[2] = {
    {"bitmaps/n08_de01c.lmd", "bitmaps/n08_pe10_dg_xp05.lmd", "q8q10s8c"},
    {"bitmaps/n11_de01c.lmd", "bitmaps/n00_pe02_dg_xp16.lmd", "1s01q8g4"},
};

// The way back at the bottom left (centre, design units), clear of both
// variants' target rectangles.
constexpr int32_t kLeavex = 120, kLeavey = 720;

int32_t amulettediff(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

}  // namespace

ge_minigame_amulette::ge_minigame_amulette() { setname(kName); }

ge_minigame_amulette::~ge_minigame_amulette() {
  freepictures();
  ge_minigameleave_free(&leavebutton);
}

void ge_minigame_amulette::setup() {
  // An unknown variant loads nothing; stroke() and count() return at once when their pictures are
  // null.
  if (variant != 0 && variant != 1) return;
  const amulettecontent& c = kAmuletteContent[variant];
  revealpicture = ge_minigame_loadbitmap(c.reveal, 16);
  insetpicture = ge_minigame_loadbitmap(c.inset);
  shownpicture = ge_minigame_loadbitmap(c.cover, 32);
  brush = ge_minigame_loadbitmap("bitmaps/alphabrush.lmd", 32);
  targetx = ge_zerlan_scalex(c.x);
  targety = ge_zerlan_scaley(c.y);
  targetwidth = ge_zerlan_scalex(c.w);
  targetheight = ge_zerlan_scaley(c.h);
  // The copy is a work picture of the brush's size, overwritten by each stroke, while the brush
  // keeps its shape. The brush is unpacked once here because stroke() reads its bytes directly.
  if (brush) {
    brushstamp = brush->copy();
    qx_bitmap_unpack(brush->getbitmap());
  }
  // The inset is drawn into the uncovered picture before play, so strokes bring it out and count()
  // compares against it.
  if (revealpicture && insetpicture)
    revealpicture->drawbitmapblock(targetx, targety, targetx, targety, targetwidth, targetheight, insetpicture, 8,
                                   255, 255, 255, 255);
  // The win needs 80 percent of the grid cells. For variant 0 at design size, 135 / 4 = 33 and 338
  // / 4 = 84 give 2772 cells, so 2217 matches. count() also samples the partial last steps, 34 by
  // 85 points, so the real share is slightly lower.
  targetcount = ((targetwidth / 4) * (targetheight / 4) * 800) / 1000;
  ge_minigameleave_set(&leavebutton, kLeavex, kLeavey, "bitmaps/n08_mg01_fe07a.lmd", "bitmaps/n08_mg01_fe07a.lmd",
                       "bitmaps/n08_mg01_fe07b.lmd", "back", 1);
}

void ge_minigame_amulette::close() {
  for (qx_bitmap** b : {&revealpicture, &insetpicture, &shownpicture, &brush, &brushstamp}) ge_minigame_freebitmap(*b);
  ge_minigameleave_free(&leavebutton);
  // After a win the module can end with the button still held, when update() has not stopped the
  // looping sound.
  if (brushsoundon == 1) {
    ge_audio::getinstance()->stop(brushchannel);
    brushsoundon = 0;
  }
}

// One stroke: the brush-shaped piece of the uncovered picture under the
// pointer blended into the shown picture.
void ge_minigame_amulette::stroke() {
  if (!brush || !brushstamp || !revealpicture || !shownpicture) return;
  const int32_t bw = brush->getsizex(), bh = brush->getsizey();
  const int32_t sx = brushx - bw / 2, sy = brushy - bh / 2;
  brushstamp->drawbitmapblock(0, 0, sx, sy, bw, bh, revealpicture, 0, 255, 255, 255, 255);
  qx_tbitmap* stamp = brushstamp->getbitmap();
  qx_tbitmap* shape = brush->getbitmap();
  // The loop below walks both pictures as four-byte pixels by the brush's size, so depth and size
  // must agree or it would leave the buffers.
  if (qx_bitmap_unpack(stamp) != 0 || stamp->bitpixel != 32 || shape->bitpixel != 32 || stamp->sizex != bw ||
      stamp->sizey != bh)
    return;
  const size_t pixels = static_cast<size_t>(bw) * static_cast<size_t>(bh);
  // Only the first byte of each pixel comes from the brush; the other three keep the uncovered
  // picture's piece.
  for (size_t i = 0; i < pixels; ++i) stamp->picture[i * 4] = shape->picture[i * 4];
  shownpicture->drawbitmapblock(sx, sy, 0, 0, bw, bh, brushstamp, 8, 255, 255, 255, 255);
}

// The target rectangle sampled on a 4-pixel grid.
void ge_minigame_amulette::count() {
  if (!revealpicture || !shownpicture) return;
  // Counted afresh each time, so rubbing one place twice adds nothing. Points where cover and
  // uncovered picture already agree count from the start.
  matchcount = 0;
  for (int32_t py = targety; py < targety + targetheight; py += 4)
    for (int32_t px = targetx; px < targetx + targetwidth; px += 4) {
      int32_t a1 = 0, r1 = 0, g1 = 0, b1 = 0, a2 = 0, r2 = 0, g2 = 0, b2 = 0;
      revealpicture->getpixel(px, py, &a1, &r1, &g1, &b1);
      shownpicture->getpixel(px, py, &a2, &r2, &g2, &b2);
      // The three colour differences are summed: 3 + 3 + 3 matches, 4 + 3 + 3 does not. The first
      // value, a, is ignored.
      if (amulettediff(r1, r2) + amulettediff(g1, g2) + amulettediff(b1, b2) < 10) ++matchcount;
    }
}

void ge_minigame_amulette::update() {
  ge_mouse* mouse = ge_mouse::getinstance();
  const ge_vec2d p = mouse->getposition();
  brushx = p.x;
  brushy = p.y;
  brushing = 0;
  // A win does not end the game at once: timer values are added up until they pass 999, and
  // strokes still paint meanwhile.
  if (result == GE_MINIGAME_WON) {
    qx_mouse_resetpower();
    wontime += qx_driver_gettimer();
    if (wontime > 999) ge_gameengine::getinstance()->exitloop();
  }
  const int32_t left = mouse->getleftstate();
  ge_audio* audio = ge_audio::getinstance();
  const bool down = left == GE_MOUSE_PRESSED || left == GE_MOUSE_HELD;
  if (!down) stroking = 0;
  // The way back, while the amulet is not uncovered yet: a press on it
  // brushes nothing, its release over it leaves; a stroke begun elsewhere
  // passes over it.
  if (result != GE_MINIGAME_WON && !stroking && ge_minigameleave_update(&leavebutton, p, left, &leaving)) {
    if (leaving) {
      result = GE_MINIGAME_LEFT;
      ge_gameengine::getinstance()->exitloop();
    }
    // This early return skips the stop at the end of the method, so the sound is stopped here too.
    if (brushsoundon == 1) {
      audio->stop(brushchannel);
      brushsoundon = 0;
    }
    return;
  }
  if (down) {
    stroking = 1;
    if (left == GE_MOUSE_PRESSED && brushsoundon == 0) {
      brushchannel = audio->play("sounds/n03_sf07.snd", 1, 4, 255, 256, 0);
      brushsoundon = 1;
    }
    brushing = 1;
    stroke();
    // Halving and doubling drops an odd unit: a width of 135 counts as 134, so from 760 the
    // pointer must lie between 761 and 893. Strokes outside still paint, but the grid is sampled
    // only for those inside.
    const bool inside = targetx < brushx && brushx < targetx + 2 * (targetwidth / 2) && targety < brushy &&
                        brushy < targety + 2 * (targetheight / 2);
    if (inside && result != GE_MINIGAME_WON) count();
    if (matchcount >= targetcount && result != GE_MINIGAME_WON) {
      result = GE_MINIGAME_WON;
      wontime = 0;
      ge_minigame_sound("sounds/n08_sf19.snd");
      ge_minigame_sound("sounds/n00_sf06a.snd");
    }
  } else if (brushsoundon == 1) {
    audio->stop(brushchannel);
    brushsoundon = 0;
  }
}

void ge_minigame_amulette::display() {
  // The whole picture is drawn once; later passes copy only the brush's rectangle, placed as in
  // stroke().
  if (pictureshown == 0) {
    ge_minigame_draw(shownpicture, 0, 0, 0, 255, 255);
    pictureshown = 1;
  }
  if (brushing == 1 && brush && shownpicture) {
    const int32_t bw = brush->getsizex(), bh = brush->getsizey();
    const int32_t sx = brushx - bw / 2, sy = brushy - bh / 2;
    qx_screen_drawbitmapblock(sx, sy, sx, sy, bw, bh, shownpicture->getbitmap(), 0, 255, 255, 255, 255);
  }
  if (result != GE_MINIGAME_WON) {
    ge_minigameleave_draw(&leavebutton);
    return;
  }
  // Uncovered: the picture again where the way back stood.
  const qx_bitmap* normal = leavebutton.pictures[0];
  const int32_t w = ge_minigame_sizex(normal), h = ge_minigame_sizey(normal);
  const int32_t x = leavebutton.x - w / 2, y = leavebutton.y - h / 2;
  if (shownpicture && w > 0 && h > 0)
    qx_screen_drawbitmapblock(x, y, x, y, w, h, shownpicture->getbitmap(), 0, 255, 255, 255, 255);
}

int32_t ge_minigame_n08_mg01_amulette_play(int32_t variant) {
  int32_t result = GE_MINIGAME_RUNNING;
  ge_minigame_lockandpush();
  if (variant == 0 || variant == 1) {
    const amuletteintro& intro = kAmuletteIntro[variant];
    ge_minigame_portraitcard(intro.card, intro.portrait, intro.key);
    if (variant == 0) {
      if (ge_game* flow = ge_game::getinstance()) flow->waitforclick(0);
    } else {
      ge_clickhint_wait();
    }
    ge_minigame_usescreen(1);
    // The click that ended the intro starts no stroke.
    if (variant == 1) qx_mouse_setleftbutton(0);
  }
  ge_minigame_hidebar();
  if (ge_minigame_amulette* game = ge_minigame_amulette::getinstance()) {
    game->variant = variant;
    ge_minigame_runmodule(game, kName);
    // Read before the instance is deleted. Without an instance the result stays
    // GE_MINIGAME_RUNNING, which returns 0, as leaving does.
    result = game->result;
  }
  ge_minigame_amulette::deleteinstance();
  ge_minigame_pop();
  ge_minigame_restore();
  return result == GE_MINIGAME_WON ? 1 : 0;
}
