/*
 * Runs a puzzle of dragging prints and markers over a picture with nine spots. setup cuts the
 * background into three bands and fills the tables of spots and pieces; the bands then slide
 * together before input is taken. After that mode steers update: pick starts a drag from idle, and
 * releasing the button hands over to dropprint or dropmarker, which return to idle. selected is at
 * once the index of a stamp piece, its print and its answer, so those tables must keep the same
 * order. The third marker placed leads to a win or to reset.
 */
#include "ge_minigame_estampes.hpp"

#include <array>
#include <cstdlib>
#include <initializer_list>

#include "ge_cursor.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_mouse.h"
#include "qx_screen.h"

// Stamp 0 owns spot 7 at (772, 395), stamp 1 spot 4 at (463, 430) and stamp 2 spot 1 at (183,
// 435).
const int32_t ge_minigame_estampes_answers[3] = {7, 4, 1};
const int32_t ge_minigame_estampes_spotplaces[GE_ESTAMPES_SPOTS][2] = {
    {56, 470}, {183, 435}, {167, 578}, {304, 424}, {463, 430}, {436, 559}, {686, 478}, {772, 395}, {911, 487},
};

namespace {

constexpr char kName[] = "ge_minigame_estampes";

struct estampesplace {
  int32_t x, y, kind;
};
// The order matters: setup uses the index of the first three entries to find their stamp pictures,
// and pick releases the reset button as piece 6.
constexpr estampesplace kEstampesPieces[GE_ESTAMPES_PIECES] = {
    {16, 24, 0}, {352, 24, 0}, {688, 24, 0}, {110, 692, 1}, {244, 692, 1}, {378, 692, 1}, {580, 654, 2},
};

// Strictly within 32 design units of (x, y) both ways.
bool estampesnear(int32_t px, int32_t py, int32_t x, int32_t y) {
  return std::abs(px - x) < ge_zerlan_scalex(32) && std::abs(py - y) < ge_zerlan_scaley(32);
}

// A part of the background, rows y to y + height, as a 16-bit picture.
qx_bitmap* estampesband(qx_bitmap* background, const char* name, int32_t y, int32_t height) {
  if (!background) return nullptr;
  qx_bitmap* band = qx_bitmap::create(name, background->getsizex(), height, 16);
  if (band) band->drawbitmapblock(0, 0, 0, y, background->getsizex(), height, background, 0, 255, 255, 255, 255);
  return band;
}

}  // namespace

ge_minigame_estampes::ge_minigame_estampes() { setname(kName); }

ge_minigame_estampes::~ge_minigame_estampes() { freepictures(); }

void ge_minigame_estampes::setup() {
  qx_bitmap* background = ge_minigame_loadbitmap("bitmaps/n10_mg01_fe00.lmd");
  // The bands meet without a gap: 0 to 204, 204 to 610 and 610 to 768 in design units.
  top = estampesband(background, "haut", 0, ge_zerlan_scaley(204));
  centre = estampesband(background, "centre", ge_zerlan_scaley(204), ge_zerlan_scaley(406));
  bottom = estampesband(background, "bas", ge_zerlan_scaley(610), ge_zerlan_scaley(158));
  ge_minigame_freebitmap(background);
  static constexpr const char* kStamps[3] = {"bitmaps/n10_mg01_fe02a.lmd", "bitmaps/n10_mg01_fe03a.lmd",
                                             "bitmaps/n10_mg01_fe04a.lmd"};
  static constexpr const char* kPrints[3] = {"bitmaps/n10_mg01_fe02b.lmd", "bitmaps/n10_mg01_fe03b.lmd",
                                             "bitmaps/n10_mg01_fe04b.lmd"};
  for (int32_t k = 0; k < 3; ++k) {
    stamps[k] = ge_minigame_loadbitmap(kStamps[k]);
    prints[k] = ge_minigame_loadbitmap(kPrints[k]);
  }
  dot = ge_minigame_loadbitmap("bitmaps/n10_mg01_fe05.lmd");
  button = ge_minigame_loadbitmap("bitmaps/n10_mg01_fe07a.lmd");
  for (int32_t i = 0; i < GE_ESTAMPES_SPOTS; ++i)
    spots[i] = {ge_zerlan_scalex(ge_minigame_estampes_spotplaces[i][0]),
                ge_zerlan_scaley(ge_minigame_estampes_spotplaces[i][1]), 0};
  for (int32_t i = 0; i < GE_ESTAMPES_PIECES; ++i) {
    const estampesplace& p = kEstampesPieces[i];
    ge_estampes_piece& piece = pieces[i];
    piece.picture = p.kind == 0 ? stamps[i] : p.kind == 1 ? dot : button;
    piece.x = ge_zerlan_scalex(p.x);
    piece.y = ge_zerlan_scaley(p.y);
    // Markers get a fixed size of 24 design units, whatever the size of the dot picture; the
    // others take the size of their picture.
    piece.width = p.kind == 1 ? ge_zerlan_scalex(24) : ge_minigame_sizex(piece.picture);
    piece.height = p.kind == 1 ? ge_zerlan_scaley(24) : ge_minigame_sizey(piece.picture);
    piece.kind = p.kind;
    piece.visible = 1;
    piece.pressed = 0;
  }
  slide = qx_screen_getsizex();
  mode = 0;
  placed = 0;
  selected = -1;
}

// Leaves mode alone, so it is called only when no drag is running: pick runs in mode 0, and
// dropmarker sets mode to 0 first.
void ge_minigame_estampes::reset() {
  for (ge_estampes_piece& piece : pieces) piece.visible = 1;
  selected = -1;
  placed = 0;
  for (ge_estampes_spot& spot : spots) spot.filled = 0;
  ge_minigame_sound("sounds/n10_sf23.snd");
}

void ge_minigame_estampes::close() {
  for (qx_bitmap** b : {&top, &centre, &bottom, &dot, &button}) ge_minigame_freebitmap(*b);
  for (int32_t k = 0; k < 3; ++k) {
    ge_minigame_freebitmap(stamps[k]);
    ge_minigame_freebitmap(prints[k]);
  }
  // The pieces only borrow their pictures, so their pointers are cleared along with the pictures.
  for (ge_estampes_piece& piece : pieces) piece.picture = nullptr;
}

// The print is centred on dragx[0], dragy[0], and its edges do not count. With no print out the
// answer is false, which also keeps dropmarker from using selected as an index when it is -1.
bool ge_minigame_estampes::onprint(int32_t px, int32_t py) const {
  if (selected < 0) return false;
  const int32_t w = ge_minigame_sizex(prints[selected]), h = ge_minigame_sizey(prints[selected]);
  const int32_t x = dragx[0] - w / 2, y = dragy[0] - h / 2;
  return px > x && px < x + w && py > y && py < y + h;
}

// Starts a drag or presses the button. Visible pieces are tried in table order and before the
// print, so a piece lying under the print is the one taken.
void ge_minigame_estampes::pick(int32_t px, int32_t py, int32_t state) {
  if (state == GE_MOUSE_PRESSED) {
    for (int32_t i = 0; i < GE_ESTAMPES_PIECES; ++i) {
      ge_estampes_piece& piece = pieces[i];
      if (!piece.visible) continue;
      // Markers are small, so their target grows by 32 design units on each side: 24 becomes 88
      // across. Other pieces use their size rounded down to an even number.
      const int32_t mx = piece.kind == 1 ? ge_zerlan_scalex(32) : 0, my = piece.kind == 1 ? ge_zerlan_scaley(32) : 0;
      const int32_t w = piece.kind == 1 ? piece.width : piece.width & ~1;
      const int32_t h = piece.kind == 1 ? piece.height : piece.height & ~1;
      if (!(px > piece.x - mx && px < piece.x + w + mx && py > piece.y - my && py < piece.y + h + my)) continue;
      if (piece.kind == 0) {
        mode = 2;
        piece.visible = 0;
        dragx[0] = px, dragy[0] = py;
        // Only one print is out at a time, so the stamp of the previous one comes back. It cannot
        // be the stamp just picked, since a selected stamp is hidden and was skipped above.
        if (selected >= 0) pieces[selected].visible = 1;
        selected = i;
        ge_minigame_sound("sounds/n10_sf22.snd");
      } else if (piece.kind == 1) {
        mode = 1;
        piece.visible = 0;
        dragx[1] = px, dragy[1] = py;
        dragged = i;
        ge_minigame_sound("sounds/n10_sf24.snd");
      } else {
        reset();
        piece.pressed = 1;
      }
      return;
    }
    if (onprint(px, py)) {
      dragx[0] = px, dragy[0] = py;
      mode = 2;
      ge_minigame_sound("sounds/n10_sf23.snd");
      ge_minigame_sound("sounds/n10_sf22.snd");
    }
  }
  // Reached on frames without a press, because the reset button leaves mode at 0.
  if (state == GE_MOUSE_UP) pieces[6].pressed = 0;
}

void ge_minigame_estampes::dropprint(int32_t px, int32_t py) {
  // 407 is the middle of the centre band: 204 + 406 / 2. A print released 31 design units away
  // snaps there, at 32 it stays where it was dragged.
  const int32_t cx = qx_screen_getsizex() / 2, cy = ge_zerlan_scaley(407);
  if (estampesnear(px, py, cx, cy)) {
    dragx[0] = cx, dragy[0] = cy;
    ge_minigame_sound("sounds/n10_sf23.snd");
  }
  mode = 0;
}

// A marker needs an empty spot near the pointer, or it returns to its place. Off the print such a
// spot is accepted whether right or wrong; on the print it must also match the print's own spot.
void ge_minigame_estampes::dropmarker(int32_t px, int32_t py) {
  mode = 0;
  ge_estampes_piece& marker = pieces[dragged];
  ge_estampes_spot* spot = nullptr;
  // The first match is the only one: no two spots lie within 64 design units of each other both
  // ways.
  for (ge_estampes_spot& s : spots)
    if (!s.filled && estampesnear(px, py, s.x, s.y)) {
      spot = &s;
      break;
    }
  if (!spot) {
    marker.visible = 1;
    return;
  }
  if (onprint(px, py)) {
    const ge_estampes_spot& own = spots[ge_minigame_estampes_answers[selected]];
    // The print's own spot moves with the print. For stamp 0, x is 772 when the print is snapped;
    // with the print 100 further left the marker is expected near 672.
    const int32_t ex = dragx[0] + own.x - qx_screen_getsizex() / 2, ey = dragy[0] + own.y - ge_zerlan_scaley(407);
    if (!estampesnear(px, py, ex, ey)) {
      marker.visible = 1;
      return;
    }
  }
  ++placed;
  spot->filled = 1;
  ge_minigame_sound("sounds/n10_sf25.snd");
  // A placed marker stays hidden until reset, so placed cannot pass 3. Three markers on three
  // different answers means that the order of placing does not matter.
  if (placed < 3) return;
  bool right = true;
  for (int32_t answer : ge_minigame_estampes_answers) right = right && spots[answer].filled;
  if (!right) {
    reset();
    return;
  }
  ge_minigame_sound("sounds/n00_sf06a.snd");
  result = GE_MINIGAME_WON;
  ge_gameengine::getinstance()->exitloop();
}

void ge_minigame_estampes::update() {
  const int32_t t = qx_driver_gettimer();
  qx_mouse_resetpower();
  if (slide >= 1) {
    // Stops at exactly 0, and input is ignored until then.
    slide = slide - ge_zerlan_scaley(t) > 0 ? slide - ge_zerlan_scaley(t) : 0;
    return;
  }
  ge_mouse* mouse = ge_mouse::getinstance();
  const ge_vec2d p = mouse->getposition();
  const int32_t state = mouse->getleftstate();
  const bool down = state == GE_MOUSE_PRESSED || state == GE_MOUSE_HELD;
  if (mode == 0) {
    pick(p.x, p.y, state);
  } else if (mode == 2) {
    // The drag point follows the pointer only while the button is down; the frame of the release
    // goes to the drop method instead.
    if (down) dragx[0] = p.x, dragy[0] = p.y;
    else dropprint(p.x, p.y);
  } else if (mode == 1) {
    if (down) dragx[1] = p.x, dragy[1] = p.y;
    else dropmarker(p.x, p.y);
  }
}

void ge_minigame_estampes::display() {
  const int32_t w = qx_screen_getsizex();
  // Turns the slide, which starts at the screen width, into a share of each band's height: a top
  // band 204 high with half the slide left is 102 above its place.
  const int32_t a = w > 0 ? ge_minigame_sizey(top) * slide / w : 0;
  const int32_t b = w > 0 ? ge_minigame_sizey(bottom) * slide / w : 0;
  const int32_t dotx = ge_zerlan_scalex(12), doty = ge_zerlan_scaley(12);
  ge_minigame_draw(centre, slide, ge_zerlan_scaley(204), 0, 255, 255);
  // Spots need no slide offset, since none is filled before the bands have met.
  for (const ge_estampes_spot& spot : spots)
    if (spot.filled) ge_minigame_draw(dot, spot.x - dotx, spot.y - doty, 8, 255, 255);
  // While a print is carried, a gold frame of its size where it snaps.
  if (mode == 2 && selected >= 0 && prints[selected]) {
    const int32_t pw = ge_minigame_sizex(prints[selected]), ph = ge_minigame_sizey(prints[selected]);
    const int32_t fx = w / 2 - pw / 2 + slide, fy = ge_zerlan_scaley(407) - ph / 2, t = ge_zerlan_scalex(4);
    for (const auto& [x, y, bw, bh] : {std::array<int32_t, 4>{fx, fy, pw, t}, {fx, fy + ph - t, pw, t},
                                       {fx, fy, t, ph}, {fx + pw - t, fy, t, ph}})
      qx_screen_drawbox(x, y, bw, bh, 255, 236, 190, 84, 0, 255, 255, 255, 255);
  }
  if (selected >= 0) {
    qx_bitmap* print = prints[selected];
    ge_minigame_draw(print, dragx[0] - ge_minigame_sizex(print) / 2 + slide, dragy[0] - ge_minigame_sizey(print) / 2,
                     8, 255, 255);
  }
  // Drawn after the print, so a print dragged up or down passes beneath these bands, while the
  // pieces stay on top.
  ge_minigame_draw(top, 0, -a, 0, 255, 255);
  ge_minigame_draw(bottom, 0, ge_zerlan_scaley(610) + b, 0, 255, 255);
  // Pieces travel with their band. On a screen 1024 wide the limit is 512: stamps at 24 move with
  // the top, markers at 692 and the button at 654 with the bottom.
  for (const ge_estampes_piece& piece : pieces)
    if (piece.visible)
      ge_minigame_draw(piece.picture, piece.x, piece.y + (piece.y <= w / 2 ? -a : b), 8, piece.pressed ? 100 : 255,
                       255);
  if (mode == 1) ge_minigame_draw(dot, dragx[1] - dotx, dragy[1] - doty, 8, 255, 255);
}

// The closing calls run even when there is no game object, so what was begun is also ended.
int32_t ge_minigame_n10_mg01_estampes_play() {
  ge_minigame_begin();
  ge_minigame_intro("bitmaps/n10_mg01_fe06.lmd", "f3v32njr", 0);
  if (ge_minigame_estampes* game = ge_minigame_estampes::getinstance()) ge_minigame_runmodule(game, kName);
  ge_minigame_restore();
  ge_minigame_pop();
  return 1;
}
