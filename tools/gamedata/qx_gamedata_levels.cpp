#include "gamedata/qx_gamedata_levels.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <sstream>

#include "gamedata/qx_gamedata_draw.h"
#include "gamedata/qx_gamedata_objects.h"
#include "gamedata/qx_gamedata_people.h"
#include "gamedata/qx_gamedata_sites1112.h"
#include "gamedata/qx_gamedata_sites.h"
#include "gamedata/qx_gamedata_sites0103.h"
#include "gamedata/qx_gamedata_sites0406.h"
#include "gamedata/qx_gamedata_sites0910.h"
#include "gamedata/qx_gamedata_states.h"
#include "gamedata/qx_gamedata_story.h"
#include "gamedata/qx_gamedata_where.h"
// Levels 7 and 8
#include "gamedata/qx_gamedata_sites0708.h"

namespace pal = qx_gamedata_palette;

namespace {

constexpr qx_gamedata_rgb kWood{120, 78, 44};
constexpr qx_gamedata_rgb kDarkwood{78, 50, 30};
constexpr qx_gamedata_rgb kGlass{120, 170, 210};
constexpr qx_gamedata_rgb kSky{150, 196, 232};
constexpr qx_gamedata_rgb kMetal{150, 156, 168};
constexpr qx_gamedata_rgb kWall{200, 186, 160};
constexpr qx_gamedata_rgb kFloor{132, 104, 80};

struct box {
  double x1, y1, x2, y2;
  double w() const { return x2 - x1; }
  double h() const { return y2 - y1; }
  double x(double f) const { return x1 + w() * f; }
  double y(double f) const { return y1 + h() * f; }
};

void rect(qx_gamedata_canvas& c, const box& b, double fx1, double fy1, double fx2, double fy2, double radius,
          qx_gamedata_rgb colour) {
  qx_gamedata_roundrect(c, b.x(fx1), b.y(fy1), b.x(fx2), b.y(fy2), radius, colour);
}

// An object of another file's group, drawn into the box.
template <void (*F)(qx_gamedata_canvas&, double, double, double, double)>
void site(qx_gamedata_canvas& c, const box& b) {
  F(c, b.x1, b.y1, b.x2, b.y2);
}

// ---- The objects, each filling its box ----

void window(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0, 1, 1, 4, kDarkwood);
  rect(c, b, 0.06, 0.06, 0.94, 0.94, 2, kSky);
  qx_gamedata_disc(c, b.x(0.72), b.y(0.3), b.w() * 0.1, b.w() * 0.1, pal::cream);
  rect(c, b, 0.47, 0.04, 0.53, 0.96, 0, kDarkwood);
  rect(c, b, 0.04, 0.47, 0.96, 0.53, 0, kDarkwood);
}

void television(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0.3, 0.85, 0.7, 1, 3, pal::ink);
  rect(c, b, 0, 0, 1, 0.86, 8, pal::ink);
  rect(c, b, 0.06, 0.07, 0.94, 0.78, 6, kGlass);
  qx_gamedata_line(c, b.x(0.2), b.y(0.25), b.x(0.45), b.y(0.5), 4, pal::cream);
}

void door(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0, 1, 1, 4, kDarkwood);
  rect(c, b, 0.08, 0.05, 0.92, 1, 3, kWood);
  rect(c, b, 0.18, 0.12, 0.82, 0.42, 3, kDarkwood);
  rect(c, b, 0.18, 0.52, 0.82, 0.9, 3, kDarkwood);
  qx_gamedata_disc(c, b.x(0.8), b.y(0.5), b.w() * 0.05, b.w() * 0.05, pal::gold);
}

// The door stood open: its frame, the dark way beyond, the leaf swung in
// against the left jamb, seen edge on.
void opendoor(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0, 1, 1, 4, kDarkwood);
  rect(c, b, 0.08, 0.05, 0.92, 1, 2, qx_gamedata_mix(pal::ink, pal::night, 40));
  rect(c, b, 0.08, 0.85, 0.92, 1, 0, qx_gamedata_mix(kFloor, pal::ink, 50));
  qx_gamedata_polygon(c, {b.x(0.08), b.y(0.05), b.x(0.3), b.y(0.12), b.x(0.3), b.y(0.93), b.x(0.08), b.y(1)}, kWood);
  qx_gamedata_disc(c, b.x(0.26), b.y(0.52), b.w() * 0.03, b.w() * 0.03, pal::gold);
}

// Nested wooden dolls in a row, largest first, each a painted body and a
// face under its scarf.
void dolls(qx_gamedata_canvas& c, const box& b) {
  double x = b.x(0.02);
  for (double k : {1.0, 0.78, 0.6, 0.45}) {
    const double w = b.w() * 0.3 * k, h = b.h() * 0.9 * k, cx = x + w / 2, bottom = b.y(0.97);
    qx_gamedata_disc(c, cx, bottom - h * 0.33, w / 2, h * 0.33, pal::stop);
    qx_gamedata_disc(c, cx, bottom - h * 0.72, w * 0.38, h * 0.28, pal::stop);
    qx_gamedata_disc(c, cx, bottom - h * 0.72, w * 0.24, h * 0.17, pal::skin);
    qx_gamedata_disc(c, cx, bottom - h * 0.3, w * 0.22, h * 0.14, pal::gold);
    x += w + b.w() * 0.02;
  }
}

void desk(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0.2, 1, 0.36, 3, kWood);
  rect(c, b, 0.04, 0.36, 0.4, 1, 3, kDarkwood);
  rect(c, b, 0.9, 0.36, 0.96, 1, 2, kDarkwood);
  for (double y : {0.45, 0.65, 0.85}) rect(c, b, 0.08, y, 0.36, y + 0.12, 2, kWood);
  rect(c, b, 0.55, 0, 0.85, 0.2, 2, pal::paper);
}

void table(qx_gamedata_canvas& c, const box& b) {
  qx_gamedata_disc(c, b.x(0.5), b.y(0.25), b.w() * 0.5, b.h() * 0.2, kWood);
  rect(c, b, 0.46, 0.3, 0.54, 0.9, 2, kDarkwood);
  rect(c, b, 0.25, 0.88, 0.75, 1, 3, kDarkwood);
}

void cabinet(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0, 1, 1, 4, kDarkwood);
  rect(c, b, 0.06, 0.04, 0.94, 0.96, 3, kMetal);
  for (double y : {0.08, 0.4, 0.72}) {
    rect(c, b, 0.1, y, 0.9, y + 0.26, 2, qx_gamedata_mix(kMetal, pal::cream, 30));
    rect(c, b, 0.4, y + 0.1, 0.6, y + 0.15, 2, pal::ink);
  }
}

// A square slab set flush into the wall: only its joints show it.
void wallpanel(qx_gamedata_canvas& c, const box& b) {
  const qx_gamedata_rgb joint = qx_gamedata_mix(kWall, pal::ink, 35);
  for (const auto& [x1, y1, x2, y2] : {std::array<double, 4>{0, 0, 1, 0.03}, {0, 0.97, 1, 1}, {0, 0, 0.05, 1},
                                      {0.95, 0, 1, 1}})
    rect(c, b, x1, y1, x2, y2, 0, joint);
}

// The same slab among the crypt's dark squared stones: smoother and a
// shade lighter than the blocks around it.
void cryptslab(qx_gamedata_canvas& c, const box& b) {
  const qx_gamedata_rgb stone{112, 100, 92};
  rect(c, b, 0, 0, 1, 1, 0, qx_gamedata_mix(stone, pal::ink, 45));
  rect(c, b, 0.05, 0.03, 0.95, 0.97, 2, qx_gamedata_mix(stone, pal::cream, 12));
}

// A digit painted large in dark strokes, filling its box: the strokes of
// a seven-segment figure (top, upper left, upper right, middle, lower
// left, lower right, bottom), so it reads the same at any size.
void digit(qx_gamedata_canvas& c, const box& b, char d) {
  static constexpr uint8_t kSegments[10] = {0x77, 0x24, 0x5D, 0x6D, 0x2E, 0x6B, 0x7B, 0x25, 0x7F, 0x6F};
  static constexpr double kStroke[7][4] = {{0.2, 0.1, 0.8, 0.1},   {0.2, 0.1, 0.2, 0.5}, {0.8, 0.1, 0.8, 0.5},
                                           {0.2, 0.5, 0.8, 0.5},   {0.2, 0.5, 0.2, 0.9}, {0.8, 0.5, 0.8, 0.9},
                                           {0.2, 0.9, 0.8, 0.9}};
  const qx_gamedata_rgb paint = qx_gamedata_mix(pal::ink, pal::stop, 30);
  const uint8_t on = kSegments[d - '0'];
  const double thickness = std::min(b.w(), b.h()) * 0.12;
  for (int32_t i = 0; i < 7; ++i)
    if (on & (1 << i))
      qx_gamedata_line(c, b.x(kStroke[i][0]), b.y(kStroke[i][1]), b.x(kStroke[i][2]), b.y(kStroke[i][3]), thickness,
                       paint);
}
// A code panel: its display above twelve keys, each printed with its sign:
// the digits one to nine, then clear, nought and enter.
void keypad(qx_gamedata_canvas& c, const box& b) {
  static constexpr char kSigns[] = "123456789C0E";
  rect(c, b, 0, 0, 1, 1, 8, pal::ink);
  rect(c, b, 0.1, 0.06, 0.9, 0.22, 4, kGlass);
  for (int32_t row = 0; row < 4; ++row)
    for (int32_t col = 0; col < 3; ++col) {
      const double x = 0.14 + col * 0.26, y = 0.3 + row * 0.17;
      const char sign = kSigns[row * 3 + col];
      const bool digitkey = sign >= '0' && sign <= '9';
      rect(c, b, x, y, x + 0.2, y + 0.12, 3, digitkey ? kMetal : sign == 'C' ? pal::stop : pal::go);
      if (digitkey) digit(c, box{b.x(x + 0.05), b.y(y + 0.015), b.x(x + 0.15), b.y(y + 0.105)}, sign);
    }
}

template <char D>
void digitobject(qx_gamedata_canvas& c, const box& b) {
  digit(c, b, D);
}

void device(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0.1, 0, 0.9, 1, 12, pal::ink);
  rect(c, b, 0.17, 0.08, 0.83, 0.78, 6, kGlass);
  qx_gamedata_disc(c, b.x(0.5), b.y(0.88), b.w() * 0.09, b.w() * 0.09, kMetal);
  qx_gamedata_disc(c, b.x(0.5), b.y(0.43), b.w() * 0.18, b.w() * 0.18, pal::gold);
}

void lamp(qx_gamedata_canvas& c, const box& b) {
  qx_gamedata_polygon(c, {b.x(0.15), b.y(0.35), b.x(0.85), b.y(0.35), b.x(0.7), b.y(0.05), b.x(0.3), b.y(0.05)},
                      pal::gold);
  rect(c, b, 0.45, 0.35, 0.55, 0.9, 2, kMetal);
  rect(c, b, 0.2, 0.88, 0.8, 1, 3, kMetal);
}

// The way back out of a close-up: an arrow turning back.
void back(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0, 1, 1, 16, pal::panel);
  qx_gamedata_polygon(c, {b.x(0.15), b.y(0.5), b.x(0.45), b.y(0.2), b.x(0.45), b.y(0.38), b.x(0.85), b.y(0.38),
                          b.x(0.85), b.y(0.62), b.x(0.45), b.y(0.62), b.x(0.45), b.y(0.8)},
                      pal::cream);
}

// The device ringing: its lit screen and the waves around it.
void ringing(qx_gamedata_canvas& c, const box& b) {
  const double cx = b.x(0.5), cy = b.y(0.5), r = std::min(b.w(), b.h());
  for (int32_t i = 3; i >= 1; --i) qx_gamedata_ring(c, cx, cy, r * (0.2 + 0.09 * i), 6, pal::gold);
  device(c, {cx - r * 0.16, cy - r * 0.25, cx + r * 0.16, cy + r * 0.25});
}

constexpr qx_gamedata_rgb kMarble{238, 234, 226};
constexpr qx_gamedata_rgb kSari{196, 40, 96};
constexpr qx_gamedata_rgb kStone{176, 150, 120};

// A white palace: its great dome between two minarets.
void palace(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0.15, 0.5, 0.85, 1, 2, kMarble);
  qx_gamedata_disc(c, b.x(0.5), b.y(0.45), b.w() * 0.2, b.h() * 0.25, kMarble);
  rect(c, b, 0.48, 0.08, 0.52, 0.25, 1, pal::gold);
  rect(c, b, 0.42, 0.7, 0.58, 1, 10, kDarkwood);
  for (double x : {0.03, 0.9}) {
    rect(c, b, x, 0.25, x + 0.07, 1, 2, kMarble);
    qx_gamedata_disc(c, b.x(x + 0.035), b.y(0.25), b.w() * 0.04, b.h() * 0.04, kMarble);
  }
}

// A pointed gateway in a wall, its two wooden leaves closed.
void gate(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0.1, 1, 1, 2, kStone);
  qx_gamedata_polygon(c, {b.x(0.2), b.y(1), b.x(0.2), b.y(0.45), b.x(0.5), b.y(0.18), b.x(0.8), b.y(0.45), b.x(0.8),
                          b.y(1)},
                      kDarkwood);
  rect(c, b, 0.49, 0.3, 0.51, 1, 0, pal::ink);
  for (double x : {0.42, 0.58}) qx_gamedata_disc(c, b.x(x), b.y(0.7), b.w() * 0.025, b.w() * 0.025, pal::gold);
}

// A tall wardrobe with two doors.
void wardrobe(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0, 1, 1, 4, kDarkwood);
  rect(c, b, 0.06, 0.05, 0.48, 0.95, 3, kWood);
  rect(c, b, 0.52, 0.05, 0.94, 0.95, 3, kWood);
  for (double x : {0.42, 0.58}) qx_gamedata_disc(c, b.x(x), b.y(0.5), b.w() * 0.03, b.w() * 0.03, pal::gold);
}

// A low bed with its cushions.
void bed(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0.45, 1, 0.85, 6, kDarkwood);
  rect(c, b, 0.03, 0.35, 0.97, 0.6, 8, kSari);
  for (double x : {0.08, 0.28}) rect(c, b, x, 0.2, x + 0.18, 0.4, 10, pal::gold);
  for (double x : {0.02, 0.94}) rect(c, b, x, 0.8, x + 0.04, 1, 1, kDarkwood);
}

// ---- Objects of level 4 ----

// An open book: two pages on a dark cover, lines of writing.
void book(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0.1, 1, 0.95, 6, kDarkwood);
  rect(c, b, 0.05, 0.14, 0.49, 0.88, 3, pal::cream);
  rect(c, b, 0.51, 0.14, 0.95, 0.88, 3, pal::cream);
  for (int32_t i = 0; i < 5; ++i) {
    const double y = 0.26 + 0.12 * i;
    qx_gamedata_line(c, b.x(0.1), b.y(y), b.x(0.44), b.y(y), 2, kMetal);
    qx_gamedata_line(c, b.x(0.56), b.y(y), b.x(0.9), b.y(y), 2, kMetal);
  }
}

// A train carriage seen from the side: windows, wheels, the rail.
void train(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0.15, 1, 0.8, 10, kDarkwood);
  for (int32_t i = 0; i < 4; ++i) rect(c, b, 0.06 + 0.23 * i, 0.25, 0.23 + 0.23 * i, 0.5, 3, kSky);
  for (double f : {0.18, 0.38, 0.62, 0.82})
    qx_gamedata_disc(c, b.x(f), b.y(0.84), b.h() * 0.09, b.h() * 0.09, pal::ink);
  rect(c, b, 0, 0.93, 1, 0.97, 0, kMetal);
}

// A drawer of the scholar's library, shut: its wooden front, the handle,
// the keyhole of its lock.
void drawer(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0.1, 1, 1, 4, kDarkwood);
  rect(c, b, 0.05, 0.18, 0.95, 0.92, 3, kWood);
  rect(c, b, 0.36, 0.36, 0.64, 0.46, 4, pal::gold);
  qx_gamedata_disc(c, b.x(0.5), b.y(0.64), b.h() * 0.06, b.h() * 0.06, pal::ink);
  qx_gamedata_polygon(c, {b.x(0.49), b.y(0.66), b.x(0.51), b.y(0.66), b.x(0.52), b.y(0.8), b.x(0.48), b.y(0.8)},
                      pal::ink);
}

// The same drawer pulled open, seen from above: its sides, its dark
// inside and the scholar's old key lying in it, the key the player then
// carries, his seal on it.
void opendrawer(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0, 1, 1, 4, kDarkwood);
  qx_gamedata_polygon(c, {b.x(0.08), b.y(0.06), b.x(0.92), b.y(0.06), b.x(0.98), b.y(0.74), b.x(0.02), b.y(0.74)},
                      kWood);
  qx_gamedata_polygon(c, {b.x(0.14), b.y(0.12), b.x(0.86), b.y(0.12), b.x(0.9), b.y(0.7), b.x(0.1), b.y(0.7)},
                      qx_gamedata_mix(kDarkwood, pal::ink, 45));
  rect(c, b, 0, 0.74, 1, 1, 3, kWood);
  rect(c, b, 0.36, 0.8, 0.64, 0.9, 4, pal::gold);
  const double side = std::min(b.w() * 0.7, b.h() * 0.55 / 0.44);
  qx_gamedata_drawkey(c, b.x(0.5) - side / 2, b.y(0.41) - side / 2, side, 4);
  // The scholar's seal in red wax on the key's bow.
  qx_gamedata_disc(c, b.x(0.5) - side * 0.3, b.y(0.41), side * 0.1, side * 0.1, pal::stop);
  qx_gamedata_ring(c, b.x(0.5) - side * 0.3, b.y(0.41), side * 0.06, 1.5, qx_gamedata_mix(pal::stop, pal::ink, 40));
}

// A shop's window on the snowy street at evening: its glass lit warm from
// inside, nested dolls set out on the shelf, snow on the sill.
void shopwindow(qx_gamedata_canvas& c, const box& b) {
  rect(c, b, 0, 0, 1, 1, 4, kDarkwood);
  rect(c, b, 0.06, 0.06, 0.94, 0.9, 2, qx_gamedata_mix(pal::gold, pal::cream, 45));
  rect(c, b, 0.06, 0.72, 0.94, 0.76, 0, kWood);
  dolls(c, {b.x(0.12), b.y(0.36), b.x(0.9), b.y(0.72)});
  rect(c, b, -0.03, 0.9, 1.03, 0.97, 3, pal::paper);
}

// The collector's puzzle box on its small round table, as his hall shows
// it.
void boxontable(qx_gamedata_canvas& c, const box& b) {
  table(c, {b.x(0), b.y(0.42), b.x(1), b.y(1)});
  qx_gamedata_site_puzzlebox(c, b.x(0.1), b.y(0.08), b.x(0.9), b.y(0.6));
}

// The same, the box opened: its lid stands up behind it.
void openboxontable(qx_gamedata_canvas& c, const box& b) {
  table(c, {b.x(0), b.y(0.42), b.x(1), b.y(1)});
  qx_gamedata_site_openpuzzlebox(c, b.x(0.1), b.y(0), b.x(0.9), b.y(0.6));
}

// How a kind stands (qx_gamedata_where.h); a scene is a place's own
// ground: it fills the picture in place of the room.
constexpr qx_gamedata_footing kBears = qx_gamedata_footing::bears, kShelf = qx_gamedata_footing::shelf,
                              kFixed = qx_gamedata_footing::fixed, kPlace = qx_gamedata_footing::place,
                              kScene = qx_gamedata_footing::scene;

struct object {
  const char* kind;
  void (*draw)(qx_gamedata_canvas&, const box&);
  qx_gamedata_footing footing = qx_gamedata_footing::stands;
  bool ground() const { return footing == kScene; }
};

// Every object a level's pages and pictures can show, grouped by the level
// that brought it.
const object kObjects[] = {
    // A temple site by a lake, a buried chamber, a museum (qx_gamedata_sites.cpp).
    {"palm", site<qx_gamedata_site_palm>},
    {"temple", site<qx_gamedata_site_temple>},
    {"lake", site<qx_gamedata_site_lake>, kPlace},
    {"plants", site<qx_gamedata_site_plants>},
    {"stall", site<qx_gamedata_site_stall>, kBears},
    {"photo", site<qx_gamedata_site_photo>, kFixed},
    {"photogreattemple", site<qx_gamedata_site_photogreattemple>, kFixed},
    {"photoboat", site<qx_gamedata_site_photoboat>, kFixed},
    {"photopalm", site<qx_gamedata_site_photopalm>, kFixed},
    {"glasspane", site<qx_gamedata_site_glasspane>, kFixed},
    {"composerpipe", site<qx_gamedata_site_composerpipe>},
    {"composerfork", site<qx_gamedata_site_composerfork>},
    {"composerharp", site<qx_gamedata_site_composerharp>},
    {"composerbow", site<qx_gamedata_site_composerbow>},
    {"plinth", site<qx_gamedata_site_plinth>, kBears},
    {"puzzlebox", site<qx_gamedata_site_puzzlebox>},
    {"boxontable", boxontable},
    {"openboxontable", openboxontable},
    {"chest", site<qx_gamedata_site_chest>, kBears},
    {"openchest", site<qx_gamedata_site_openchest>},
    {"statue", site<qx_gamedata_site_statue>},
    {"glyphs", site<qx_gamedata_site_glyphs>, kFixed},
    {"rubble", site<qx_gamedata_site_rubble>},
    {"niche", site<qx_gamedata_site_niche>, kShelf},
    {"sensor", site<qx_gamedata_site_sensor>},
    {"scarab", site<qx_gamedata_site_scarab>},
    {"scroll", site<qx_gamedata_site_scroll>, kFixed},
    {"ankh", site<qx_gamedata_site_ankh>},
    {"bookcase", site<qx_gamedata_site_bookcase>, kBears},
    {"painting", site<qx_gamedata_site_painting>, kFixed},
    {"vase", site<qx_gamedata_site_vase>},
    {"showcase", site<qx_gamedata_site_showcase>, kBears},
    {"statuette", site<qx_gamedata_site_statuette>},
    {"medal", site<qx_gamedata_site_medal>, kFixed},
    {"paper", site<qx_gamedata_site_paper>, kFixed},
    {"incanote", site<qx_gamedata_site_incanote>, kFixed},
    {"boat", site<qx_gamedata_site_boat>, kFixed},
    {"returnarrow", site<qx_gamedata_site_returnarrow>, kFixed},

    // The places of the first levels as their lines name them, and what
    // fills them (qx_gamedata_sites0103.cpp).
    {"hotelroom", site<qx_gamedata_sites0103_hotelroom>, kScene},
    {"citywindow", site<qx_gamedata_sites0103_citywindow>, kFixed},
    {"newstv", site<qx_gamedata_sites0103_newstv>},
    {"laboratory", site<qx_gamedata_sites0103_laboratory>, kScene},
    {"darklaboratory", site<qx_gamedata_sites0103_darklaboratory>, kScene},
    {"fileshelves", site<qx_gamedata_sites0103_fileshelves>, kBears},
    {"machines", site<qx_gamedata_sites0103_machines>},
    {"workbench", site<qx_gamedata_sites0103_workbench>, kBears},
    {"noteshelf", site<qx_gamedata_sites0103_noteshelf>, kShelf},
    {"notes", site<qx_gamedata_sites0103_notes>},
    {"lakeshore", site<qx_gamedata_sites0103_lakeshore>, kScene},
    {"daylake", site<qx_gamedata_sites0103_daylake>, kScene},
    {"cliffface", site<qx_gamedata_sites0103_cliffface>, kFixed},
    {"greattemplefront", site<qx_gamedata_sites0103_greattemplefront>, kFixed},
    {"colossi", site<qx_gamedata_sites0103_colossi>, kFixed},
    {"colossileft", site<qx_gamedata_sites0103_colossileft>, kFixed},
    {"greattemple", site<qx_gamedata_sites0103_greattemple>, kFixed},
    {"smalltemple", site<qx_gamedata_sites0103_smalltemple>, kFixed},
    {"shorewater", site<qx_gamedata_sites0103_shorewater>, kPlace},
    {"papyrus", site<qx_gamedata_sites0103_papyrus>, kFixed},
    {"crossing", site<qx_gamedata_sites0103_crossing>, kScene},
    {"dais", site<qx_gamedata_sites0103_dais>, kBears},
    {"stonechamber", site<qx_gamedata_sites0103_stonechamber>, kScene},
    {"chamberglyphs", site<qx_gamedata_sites0103_chamberglyphs>, kFixed},
    {"museumoffice", site<qx_gamedata_sites0103_museumoffice>, kScene},
    {"museumhall", site<qx_gamedata_sites0103_museumhall>, kScene},
    {"filescreen", site<qx_gamedata_sites0103_filescreen>, kFixed},
    {"thieffile", site<qx_gamedata_sites0103_thieffile>, kFixed},
    {"hollowbase", site<qx_gamedata_sites0103_hollowbase>, kBears},
    {"oldkey", site<qx_gamedata_sites0103_oldkey>},
    {"squarewindow", site<qx_gamedata_sites0406_squarewindow>, kFixed},
    {"snowsquare", site<qx_gamedata_sites0406_snowsquare>, kScene},
    {"librarybuilding", site<qx_gamedata_sites0406_librarybuilding>},
    {"librarywall", site<qx_gamedata_sites0406_librarywall>, kScene},
    {"gears", site<qx_gamedata_sites0406_gears>, kFixed},
    {"icon", site<qx_gamedata_sites0406_icon>},
    {"egg", site<qx_gamedata_sites0406_egg>},
    {"manorhall", site<qx_gamedata_sites0406_manorhall>, kScene},
    {"wallpassage", site<qx_gamedata_sites0406_wallpassage>, kFixed},
    {"collectorstudy", site<qx_gamedata_sites0406_collectorstudy>, kScene},
    {"musicchest", site<qx_gamedata_sites0406_musicchest>},
    {"score", site<qx_gamedata_sites0406_score>},
    {"numberedscarab", site<qx_gamedata_sites0406_numberedscarab>},
    {"manor", site<qx_gamedata_sites0406_manor>},
    {"palacegarden", site<qx_gamedata_sites0406_palacegarden>, kScene},
    {"nightgarden", site<qx_gamedata_sites0406_nightgarden>, kScene},
    {"kingstatue", site<qx_gamedata_sites0406_kingstatue>},
    {"princessroom", site<qx_gamedata_sites0406_princessroom>, kScene},
    {"diamond", site<qx_gamedata_sites0406_diamond>},

    // A hotel room and a laboratory.
    {"window", window, kFixed},
    {"television", television},
    {"door", door, kFixed},
    {"opendoor", opendoor, kFixed},
    {"dolls", dolls},
    {"desk", desk, kBears},
    {"table", table, kBears},
    {"cabinet", cabinet, kBears},
    // The agency's robot, standing (qx_gamedata_story.cpp).
    {"robot", site<qx_gamedata_story_robot>},
    {"keypad", keypad, kFixed},
    {"wallpanel", wallpanel, kFixed},
    // A digit written where the player looks for a code.
    {"digit0", digitobject<'0'>, kFixed}, {"digit1", digitobject<'1'>, kFixed}, {"digit2", digitobject<'2'>, kFixed},
    {"digit3", digitobject<'3'>, kFixed}, {"digit4", digitobject<'4'>, kFixed}, {"digit5", digitobject<'5'>, kFixed},
    {"digit6", digitobject<'6'>, kFixed}, {"digit7", digitobject<'7'>, kFixed}, {"digit8", digitobject<'8'>, kFixed},
    {"digit9", digitobject<'9'>, kFixed},
    {"device", device},
    {"lamp", lamp},
    {"back", back, kFixed},
    {"ringing", ringing, kFixed},

    // A palace garden and a princess's room.
    {"palace", palace},
    {"gate", gate},
    {"wardrobe", wardrobe},
    {"bed", bed, kBears},
    // level 4
    {"book", book},
    {"train", train},
    // The scholar's drawer, shut, then open on his key.
    {"drawer", drawer},
    {"opendrawer", opendrawer},
    // The street where the contact waits, and its shop window.
    {"snowystreet", site<qx_gamedata_story_snowystreet>, kScene},
    {"shopwindow", shopwindow, kFixed},

    // Inca ruins and the agency's headquarters (qx_gamedata_sites1112.cpp).
    {"incawall", site<qx_gamedata_ruins_incawall>, kFixed},
    {"stonekey", site<qx_gamedata_ruins_stonekey>},
    {"idol", site<qx_gamedata_ruins_idol>},
    {"scanner", site<qx_gamedata_ruins_scanner>},
    {"worldmap", site<qx_gamedata_ruins_worldmap>, kFixed},
    {"incaruins", site<qx_gamedata_ruins_ground>, kScene},
    {"incahall", site<qx_gamedata_ruins_hall>, kScene},
    {"torch", site<qx_gamedata_ruins_torch>, kFixed},
    {"sundisc", site<qx_gamedata_ruins_sundisc>, kFixed},
    {"darkhall", site<qx_gamedata_ruins_darkhall>, kFixed},
    {"incadoor", site<qx_gamedata_ruins_incadoor>, kFixed},
    {"incadooropen", site<qx_gamedata_ruins_incadooropen>, kFixed},
    {"hqhall", site<qx_gamedata_hq_hall>, kScene},
    {"treasures", site<qx_gamedata_hq_treasures>},
    {"showcases", site<qx_gamedata_hq_showcases>},
    {"bars", site<qx_gamedata_hq_bars>, kFixed},
    {"flash", site<qx_gamedata_hq_flash>, kFixed},
    {"files", site<qx_gamedata_hq_files>},

    // A carnival town and its ball (qx_gamedata_sites0910.cpp).
    {"basilica", site<qx_gamedata_carnival_basilica>, kFixed},
    {"mask", site<qx_gamedata_carnival_mask>, kFixed},
    {"ballpainting", site<qx_gamedata_carnival_ballpainting>, kFixed},
    {"square", site<qx_gamedata_carnival_square>, kScene},
    {"canal", site<qx_gamedata_carnival_canal>, kScene},
    {"gondola", site<qx_gamedata_carnival_gondola>, kFixed},
    {"sweetstall", site<qx_gamedata_carnival_sweetstall>, kBears},
    {"maskstall", site<qx_gamedata_carnival_maskstall>, kBears},
    {"buffet", site<qx_gamedata_carnival_buffet>, kBears},
    {"ballroom", site<qx_gamedata_carnival_ballroom>, kScene},
    {"ballfloor", site<qx_gamedata_carnival_ballfloor>, kScene},
    {"musicians", site<qx_gamedata_carnival_musicians>, kFixed},
    {"curtain", site<qx_gamedata_carnival_curtain>, kFixed},
    {"steps", site<qx_gamedata_carnival_steps>},
    {"locketnote", site<qx_gamedata_carnival_locketnote>, kFixed},
    {"locketempty", site<qx_gamedata_carnival_locketempty>},
    {"locket", site<qx_gamedata_carnival_locket>},

    // A garden and its hall (qx_gamedata_sites0910.cpp).
    {"bridge", site<qx_gamedata_garden_bridge>},
    {"pagoda", site<qx_gamedata_garden_pagoda>},
    {"armour", site<qx_gamedata_garden_armour>},
    {"rug", site<qx_gamedata_garden_rug>, kBears},
    {"katana", site<qx_gamedata_garden_katana>, kFixed},
    {"swordstand", site<qx_gamedata_garden_swordstand>, kBears},
    {"markedchest", site<qx_gamedata_garden_markedchest>},
    {"jgarden", site<qx_gamedata_garden_ground>, kScene},
    {"dojo", site<qx_gamedata_garden_dojo>},
    {"dojodoor", site<qx_gamedata_garden_dojodoor>, kFixed},
    {"pond", site<qx_gamedata_garden_pond>, kPlace},
    {"dojohall", site<qx_gamedata_garden_hall>, kScene},
    {"shrine", site<qx_gamedata_garden_shrine>},
    {"shrineinside", site<qx_gamedata_garden_shrineinside>, kScene},
    {"print", site<qx_gamedata_garden_print>, kFixed},

    // Levels 7 and 8: a cloister and its crypt, a village at the foot of a
    // mountain (qx_gamedata_sites0708.cpp).
    {"arch", site<qx_gamedata_sites0708_arch>},
    {"fountain", site<qx_gamedata_sites0708_fountain>},
    {"tiles", site<qx_gamedata_sites0708_tiles>, kPlace},
    {"hut", site<qx_gamedata_sites0708_hut>},
    {"fire", site<qx_gamedata_sites0708_fire>},
    {"mountain", site<qx_gamedata_sites0708_mountain>, kPlace},
    {"acacia", site<qx_gamedata_sites0708_acacia>},
    {"cave", site<qx_gamedata_sites0708_cave>},
    {"herd", site<qx_gamedata_sites0708_herd>},
    {"grille", site<qx_gamedata_sites0708_grille>, kFixed},
    {"stairs", site<qx_gamedata_sites0708_stairs>},
    {"sootpainting", site<qx_gamedata_sites0708_sootpainting>, kFixed},
    {"cloisterpainting", site<qx_gamedata_sites0708_cloisterpainting>, kFixed},
    {"altar", site<qx_gamedata_sites0708_altar>, kBears},
    {"cloister", site<qx_gamedata_sites0708_cloister>, kScene},
    {"monastery", site<qx_gamedata_sites0708_monastery>},
    {"crypt", site<qx_gamedata_sites0708_crypt>, kScene},
    {"cryptslab", cryptslab, kFixed},
    {"relicchest", site<qx_gamedata_sites0708_relicchest>, kBears},
    {"relics", site<qx_gamedata_sites0708_relics>},
    {"openpanel", site<qx_gamedata_sites0708_openpanel>, kFixed},
    {"crestrecess", site<qx_gamedata_sites0708_crestrecess>, kShelf},
    {"crestchest", site<qx_gamedata_sites0708_crestchest>},
    {"savannah", site<qx_gamedata_sites0708_savannah>, kScene},
    {"huts", site<qx_gamedata_sites0708_huts>},
    {"caveinside", site<qx_gamedata_sites0708_caveinside>, kScene},
    {"lightray", site<qx_gamedata_sites0708_lightray>, kFixed},
    {"feather", site<qx_gamedata_sites0708_feather>},
    {"corridors", site<qx_gamedata_sites0708_corridors>, kFixed},
    {"carvedstaff", site<qx_gamedata_sites0708_carvedstaff>},

    // Things as a player leaves them, or carrying what the lines say is on
    // them (qx_gamedata_states.cpp).
    {"openvault", site<qx_gamedata_states_openvault>, kFixed},
    {"carveddoor", site<qx_gamedata_states_carveddoor>, kFixed},
    {"wholescroll", site<qx_gamedata_states_wholescroll>, kFixed},
    {"markedscroll", site<qx_gamedata_states_markedscroll>, kFixed},
    {"plinthdrawer", site<qx_gamedata_states_plinthdrawer>, kBears},
    {"shutgrille", site<qx_gamedata_states_shutgrille>, kFixed},
    {"gatedarch", site<qx_gamedata_states_gatedarch>, kFixed},
    {"openarch", site<qx_gamedata_states_openarch>, kFixed},
    {"opengate", site<qx_gamedata_states_opengate>, kFixed},
    {"longscroll", site<qx_gamedata_states_longscroll>, kFixed},
};

const object* findobject(const std::string& kind) {
  for (const object& o : kObjects)
    if (kind == o.kind) return &o;
  return nullptr;
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A word of a shape: KIND, filling the picture, or KIND@X1,Y1,X2,Y2, placed
// into that rectangle of the picture's pixels as a story picture places it.
struct shapeword {
  std::string kind;
  bool placed = false;
  qx_gamedata_area where{0, 0, 0, 0};
};

// Empty when the word reads, else what is wrong with it.
std::string readword(const std::string& word, shapeword* out) {
  out->placed = word.find('@') != std::string::npos;
  if (!out->placed) {
    out->kind = word;
    return "";
  }
  return qx_gamedata_readplaced(word, &out->kind, &out->where);
}

}  // namespace

const std::vector<std::string>& qx_gamedata_levelobjects() {
  static const std::vector<std::string> kinds = [] {
    std::vector<std::string> k;
    for (const object& o : kObjects) k.push_back(o.kind);
    return k;
  }();
  return kinds;
}

std::string qx_gamedata_levelobjectcheck(const std::string& kind) {
  if (qx_gamedata_isperson(kind)) return qx_gamedata_personcheck(kind);
  return findobject(kind) ? "" : "unknown object " + kind;
}

std::string qx_gamedata_levelpointer(const std::string& kind) {
  // Whom one talks to (the people of the table, the robot); what one
  // picks up and carries away; anything else a level reacts to.
  static const std::set<std::string> kFinds = {"scarab", "scroll", "ankh", "idol", "stonekey", "katana"};
  if (qx_gamedata_isperson(kind) || kind == "robot") return "talk";
  if (kFinds.count(kind)) return "take";
  return "interaction";
}

void qx_gamedata_drawlevelobject(qx_gamedata_canvas& c, const std::string& kind, double x1, double y1, double x2,
                                 double y2) {
  const object* o = findobject(kind);
  // A place filling the picture is where the picture is, not a thing in
  // it: no box over a part of it hides it.
  std::optional<qx_gamedata_wherething> thing;
  // People keep their own record of where they stand (qx_gamedata_whereperson).
  if (!o || !o->ground()) thing.emplace(c, kind, o ? o->footing : kFixed);
  if (qx_gamedata_isperson(kind)) qx_gamedata_drawperson(c, kind, qx_gamedata_framing::figure, x1, y1, x2, y2);
  else if (o) o->draw(c, {x1, y1, x2, y2});
}

void qx_gamedata_drawroom(qx_gamedata_canvas& c) {
  qx_gamedata_drawroomin(c, {0, 0, static_cast<double>(c.w), static_cast<double>(c.h)});
}

void qx_gamedata_drawroomin(qx_gamedata_canvas& c, const qx_gamedata_area& a) {
  // The wall darkening downwards row by row, the floor under it.
  const int32_t top = std::max(0, static_cast<int32_t>(a.y1)), bottom = std::min(c.h, static_cast<int32_t>(a.y2));
  const int32_t left = std::max(0, static_cast<int32_t>(a.x1)), right = std::min(c.w, static_cast<int32_t>(a.x2));
  const double span = a.h() > 1 ? a.h() - 1 : 1;
  for (int32_t y = top; y < bottom; ++y) {
    const qx_gamedata_rgb row =
        qx_gamedata_mix(kWall, qx_gamedata_mix(kWall, pal::dusk, 40), static_cast<int32_t>((y - a.y1) * 100 / span));
    for (int32_t x = left; x < right; ++x) qx_gamedata_blend(c, x, y, row, 255);
  }
  const double floor = a.y(0.72);
  qx_gamedata_roundrect(c, a.x1, floor, a.x2, a.y2, 0, kFloor);
  qx_gamedata_line(c, a.x1, floor, a.x2, floor, 3, kDarkwood);
  qx_gamedata_whereground(c, a.x1, floor, a.x2, a.y2, kFloor);
}

bool qx_gamedata_levelisground(const std::string& kind) {
  const object* o = findobject(kind);
  return o && o->ground();
}

void qx_gamedata_drawlevelground(qx_gamedata_canvas& c, const std::string& kind, const qx_gamedata_area& a) {
  const object* o = findobject(kind);
  if (o && o->ground()) o->draw(c, {a.x1, a.y1, a.x2, a.y2});
  else qx_gamedata_drawroomin(c, a);
}

bool qx_gamedata_islevelrole(const std::string& role) { return role == "levelobject"; }

std::string qx_gamedata_levelcheck(const qx_gamedata_art& art) {
  const std::vector<std::string> kinds = words(art.shape);
  if (kinds.empty()) return "levelobject needs shape=\"KIND ...\"";
  for (size_t i = 0; i < kinds.size(); ++i) {
    shapeword w;
    if (const std::string fault = readword(kinds[i], &w); !fault.empty()) return fault;
    if (w.placed) {
      if (!qx_gamedata_storyplaceable(w.kind)) return "unknown thing " + w.kind;
      if (w.where.x2 <= 0 || w.where.y2 <= 0 || w.where.x1 >= art.w || w.where.y1 >= art.h)
        return "the thing " + w.kind + " lies outside the picture";
      continue;
    }
    if (qx_gamedata_isperson(kinds[i])) {
      if (!qx_gamedata_personcheck(kinds[i]).empty()) return qx_gamedata_personcheck(kinds[i]);
      continue;
    }
    const object* o = findobject(kinds[i]);
    if (!o) return "unknown object " + kinds[i];
    if (o->ground() && (i > 0 || art.alpha)) return "the ground " + kinds[i] + " comes first, in an opaque picture";
  }
  return "";
}

void qx_gamedata_drawlevel(qx_gamedata_canvas& c, const qx_gamedata_art& art) {
  const std::vector<std::string> kinds = words(art.shape);
  const object* first = kinds.empty() ? nullptr : findobject(kinds.front());
  const bool ground = first && first->ground();
  if (ground) first->draw(c, {0, 0, static_cast<double>(c.w), static_cast<double>(c.h)});
  else if (!art.alpha) qx_gamedata_drawroom(c);
  const double margin = std::min(c.w, c.h) * 0.08;
  for (size_t i = ground ? 1 : 0; i < kinds.size(); ++i) {
    shapeword w;
    if (!readword(kinds[i], &w).empty()) continue;
    if (w.placed) qx_gamedata_drawstoryplaced(c, w.kind, w.where.x1, w.where.y1, w.where.x2, w.where.y2);
    else qx_gamedata_drawlevelobject(c, w.kind, margin, margin, c.w - margin, c.h - margin);
  }
}

std::string qx_gamedata_levelshapekind(const std::string& word) { return word.substr(0, word.find('@')); }

bool qx_gamedata_levelroomdrawn(const qx_gamedata_art& art) {
  const std::vector<std::string> kinds = words(art.shape);
  const object* first = kinds.empty() ? nullptr : findobject(kinds.front());
  return !art.alpha && !(first && first->ground());
}
