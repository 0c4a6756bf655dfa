#include "gamedata/qx_gamedata_sites0103.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "gamedata/qx_gamedata_people.h"
#include "gamedata/qx_gamedata_where.h"

namespace pal = qx_gamedata_palette;

namespace {

constexpr qx_gamedata_rgb kWood{120, 78, 44};
constexpr qx_gamedata_rgb kDarkwood{78, 50, 30};
constexpr qx_gamedata_rgb kMetal{150, 156, 168};
constexpr qx_gamedata_rgb kSteel{112, 120, 134};
constexpr qx_gamedata_rgb kSky{150, 196, 232};
constexpr qx_gamedata_rgb kGlass{120, 170, 210};
constexpr qx_gamedata_rgb kCard{196, 156, 100};
constexpr qx_gamedata_rgb kRed{176, 44, 52};
constexpr qx_gamedata_rgb kGreen{60, 150, 90};
constexpr qx_gamedata_rgb kBlue{52, 90, 170};
constexpr qx_gamedata_rgb kOchre{204, 150, 60};
constexpr qx_gamedata_rgb kScreen{40, 120, 70};

using area = qx_gamedata_area;
constexpr auto& block = qx_gamedata_block;

using scatter = qx_gamedata_scatter;

// The floor of a room from y down, of one colour, where people stand.
void floorband(qx_gamedata_canvas& c, const area& a, double y, qx_gamedata_rgb colour) {
  block(c, a, 0, y, 1, 1, 0, colour);
  qx_gamedata_whereground(c, a.x1, a.y(y), a.x2, a.y2, colour);
}

// Lines of writing on a sheet, as scribbles of ink.
void writing(qx_gamedata_canvas& c, const area& a, int32_t lines, qx_gamedata_rgb ink) {
  for (int32_t i = 0; i < lines; ++i) {
    const double y = 0.2 + 0.65 * i / std::max(1, lines - 1);
    qx_gamedata_line(c, a.x(0.14), a.y(y), a.x(i % 3 == 2 ? 0.6 : 0.86), a.y(y), std::max(1.0, a.h() * 0.025), ink);
  }
}

}  // namespace

// ---- Level 1: the hotel room ----

// The hotel room's wall under its striped paper and moulding, the carpet
// with its small pattern, the skirting board; a framed print and a wall
// light between the television and the door.
void qx_gamedata_sites0103_hotelroom(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb paper1{218, 200, 168}, paper2{204, 184, 152}, carpet{128, 46, 50};
  block(c, a, 0, 0, 1, 0.72, 0, paper1);
  for (double x = 0.015; x < 1; x += 0.05) block(c, a, x, 0.03, x + 0.022, 0.7, 0, paper2);
  block(c, a, 0, 0, 1, 0.035, 0, qx_gamedata_mix(paper1, pal::cream, 40));
  block(c, a, 0, 0.035, 1, 0.045, 0, qx_gamedata_mix(paper2, kDarkwood, 40));
  floorband(c, a, 0.72, carpet);
  for (double y = 0.76; y < 1; y += 0.06)
    for (double x = 0.02 + (static_cast<int32_t>(y * 50) % 2) * 0.03; x < 1; x += 0.06)
      qx_gamedata_disc(c, a.x(x), a.y(y), a.w() * 0.005, a.h() * 0.006, qx_gamedata_mix(carpet, pal::gold, 35));
  block(c, a, 0, 0.69, 1, 0.72, 0, kDarkwood);
  // A framed print of the city's bridge over the water.
  block(c, a, 0.66, 0.12, 0.765, 0.26, 2, kDarkwood);
  block(c, a, 0.668, 0.132, 0.757, 0.248, 0, kSky);
  block(c, a, 0.668, 0.215, 0.757, 0.248, 0, kBlue);
  qx_gamedata_line(c, a.x(0.672), a.y(0.2), a.x(0.753), a.y(0.2), 3, kDarkwood);
  for (double x : {0.69, 0.735}) qx_gamedata_line(c, a.x(x), a.y(0.16), a.x(x), a.y(0.215), 3, kDarkwood);
  // A wall light below it.
  block(c, a, 0.705, 0.33, 0.72, 0.38, 2, pal::gold);
  qx_gamedata_polygon(c, {a.x(0.69), a.y(0.36), a.x(0.735), a.y(0.36), a.x(0.728), a.y(0.31), a.x(0.697), a.y(0.31)},
                      qx_gamedata_mix(pal::cream, pal::gold, 30));
}

// A window high above the city: towers of every height, their windows,
// and far down an avenue with its yellow taxis; the frame's cross over it.
void qx_gamedata_sites0103_citywindow(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 4, kDarkwood);
  const area p{a.x(0.06), a.y(0.06), a.x(0.94), a.y(0.94)};
  block(c, p, 0, 0, 1, 1, 2, kSky);
  block(c, p, 0, 0.45, 1, 1, 0, qx_gamedata_mix(kSky, pal::cream, 30));
  scatter s{static_cast<uint32_t>(a.w() * 7 + a.h())};
  for (double x = -0.05; x < 1; x += 0.17) {
    const double w = 0.13 + 0.05 * s.next(), top = 0.12 + 0.42 * s.next();
    const qx_gamedata_rgb tower = qx_gamedata_mix(kSteel, pal::dusk, static_cast<int32_t>(20 + 40 * s.next()));
    block(c, p, std::max(0.0, x), top, std::min(1.0, x + w), 0.8, 0, tower);
    for (double wy = top + 0.03; wy < 0.76; wy += 0.06)
      for (double wx = std::max(0.0, x) + 0.02; wx + 0.03 < std::min(1.0, x + w); wx += 0.045)
        block(c, p, wx, wy, wx + 0.022, wy + 0.025, 0, qx_gamedata_mix(tower, pal::cream, 45));
  }
  // The avenue far below, its lanes and taxis.
  block(c, p, 0, 0.8, 1, 1, 0, qx_gamedata_mix(pal::ink, kMetal, 45));
  block(c, p, 0, 0.8, 1, 0.83, 0, qx_gamedata_mix(kMetal, pal::cream, 30));
  for (double x = 0.05; x < 1; x += 0.2) block(c, p, x, 0.895, x + 0.09, 0.905, 0, pal::cream);
  for (double x : {0.12, 0.44, 0.78}) block(c, p, x, 0.84, x + 0.08, 0.875, 1, pal::gold);
  for (double x : {0.3, 0.62}) block(c, p, x, 0.925, x + 0.08, 0.96, 1, pal::gold);
  block(c, a, 0.47, 0.04, 0.53, 0.96, 0, kDarkwood);
  block(c, a, 0.04, 0.47, 0.96, 0.53, 0, kDarkwood);
}

// The television on, showing the news: a museum's front of columns on the
// screen, the news band across its foot.
void qx_gamedata_sites0103_newstv(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.3, 0.85, 0.7, 1, 3, pal::ink);
  block(c, a, 0, 0, 1, 0.86, 8, pal::ink);
  const area s{a.x(0.06), a.y(0.07), a.x(0.94), a.y(0.78)};
  block(c, s, 0, 0, 1, 1, 6, qx_gamedata_mix(kSky, pal::dusk, 30));
  // The museum: steps, columns, the pediment.
  const qx_gamedata_rgb stone{236, 230, 216};
  qx_gamedata_polygon(c, {s.x(0.16), s.y(0.3), s.x(0.84), s.y(0.3), s.x(0.5), s.y(0.1)}, stone);
  block(c, s, 0.18, 0.3, 0.82, 0.35, 0, stone);
  for (double x = 0.22; x < 0.8; x += 0.12) block(c, s, x, 0.35, x + 0.06, 0.62, 0, stone);
  block(c, s, 0.14, 0.62, 0.86, 0.68, 0, stone);
  // The news band, its lines of words as bars, the red mark of the news.
  block(c, s, 0, 0.72, 1, 1, 4, kRed);
  block(c, s, 0.06, 0.78, 0.2, 0.92, 2, pal::cream);
  block(c, s, 0.26, 0.79, 0.9, 0.84, 0, pal::cream);
  block(c, s, 0.26, 0.88, 0.7, 0.92, 0, qx_gamedata_mix(pal::cream, kRed, 30));
}

// ---- Level 1: the laboratory ----

namespace {

// The laboratory's room: a cool wall with its white tiles to shoulder
// height, two long lights under the ceiling, a grey tiled floor; at night
// the same, its lights out under the dark.
void laboratory(qx_gamedata_canvas& c, const area& a, bool dark) {
  const auto tone = [dark](qx_gamedata_rgb colour) { return dark ? qx_gamedata_mix(colour, pal::night, 70) : colour; };
  const qx_gamedata_rgb wall{186, 204, 200}, tile{226, 232, 230}, floor{146, 152, 158};
  block(c, a, 0, 0, 1, 0.72, 0, tone(wall));
  block(c, a, 0, 0.36, 1, 0.7, 0, tone(tile));
  for (double y = 0.36; y < 0.7; y += 0.05) block(c, a, 0, y, 1, y + 0.003, 0, tone(qx_gamedata_mix(tile, kMetal, 50)));
  for (double x = 0; x < 1; x += 0.04) block(c, a, x, 0.36, x + 0.002, 0.7, 0, tone(qx_gamedata_mix(tile, kMetal, 50)));
  block(c, a, 0, 0.35, 1, 0.365, 0, tone(kSteel));
  for (double x : {0.12, 0.58}) {
    block(c, a, x, 0.02, x + 0.3, 0.05, 3, tone(kMetal));
    block(c, a, x + 0.01, 0.05, x + 0.29, 0.065, 3, dark ? tone(kMetal) : qx_gamedata_mix(pal::cream, pal::gold, 15));
  }
  floorband(c, a, 0.72, tone(floor));
  for (double y = 0.78; y < 1; y += 0.07) block(c, a, 0, y, 1, y + 0.004, 0, tone(qx_gamedata_mix(floor, pal::ink, 30)));
  block(c, a, 0, 0.7, 1, 0.72, 0, tone(kSteel));
}

// A cardboard box of notes, its flaps open, the sheets standing in it.
void notebox(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0.04, 0.2, 0.96, 1, 2, kCard);
  for (double x : {0.12, 0.3, 0.48, 0.66}) {
    block(c, a, x, 0.02 + x * 0.1, x + 0.22, 0.45, 1, pal::paper);
    writing(c, {a.x(x), a.y(0.02 + x * 0.1), a.x(x + 0.22), a.y(0.4)}, 3, kBlue);
  }
  qx_gamedata_polygon(c, {a.x(0.04), a.y(0.2), a.x(-0.06), a.y(0.05), a.x(0.02), a.y(0.02), a.x(0.12), a.y(0.2)},
                      qx_gamedata_mix(kCard, pal::cream, 25));
  qx_gamedata_polygon(c, {a.x(0.96), a.y(0.2), a.x(1.04), a.y(0.04), a.x(0.96), a.y(0.02), a.x(0.88), a.y(0.2)},
                      qx_gamedata_mix(kCard, pal::cream, 25));
  block(c, a, 0.04, 0.2, 0.96, 0.3, 0, qx_gamedata_mix(kCard, pal::ink, 25));
  block(c, a, 0.3, 0.52, 0.7, 0.72, 2, pal::paper);
}

}  // namespace

void qx_gamedata_sites0103_laboratory(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  laboratory(c, {x1, y1, x2, y2}, false);
}

void qx_gamedata_sites0103_darklaboratory(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  laboratory(c, {x1, y1, x2, y2}, true);
}

// Open shelves of files: binders of every colour standing in rows, a box
// of notes on the lowest shelf.
void qx_gamedata_sites0103_fileshelves(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 3, kDarkwood);
  block(c, a, 0.05, 0.02, 0.95, 0.98, 0, qx_gamedata_mix(kDarkwood, pal::ink, 35));
  const qx_gamedata_rgb binders[] = {kRed, kBlue, kGreen, kOchre, qx_gamedata_mix(kBlue, pal::cream, 40)};
  scatter s{17};
  for (int32_t shelf = 0; shelf < 3; ++shelf) {
    const double top = 0.04 + shelf * 0.24, bottom = top + 0.22;
    for (double x = 0.08; x < 0.9; x += 0.085) {
      const double height = 0.14 + 0.06 * s.next();
      const qx_gamedata_rgb binder = binders[static_cast<size_t>(s.next() * 5) % 5];
      block(c, a, x, bottom - height, x + 0.07, bottom, 1, binder);
      block(c, a, x + 0.015, bottom - height + 0.03, x + 0.055, bottom - height + 0.06, 0, pal::paper);
    }
    block(c, a, 0.03, bottom, 0.97, bottom + 0.02, 0, kWood);
  }
  notebox(c, {a.x(0.1), a.y(0.78), a.x(0.62), a.y(0.96)});
  block(c, a, 0.03, 0.96, 0.97, 1, 0, kWood);
}

// A bank of machines: a round green screen tracing its wave, dials,
// two tape reels, rows of small lights and the vents below.
void qx_gamedata_sites0103_machines(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 6, kSteel);
  block(c, a, 0.04, 0.02, 0.96, 0.98, 4, kMetal);
  qx_gamedata_disc(c, a.x(0.3), a.y(0.13), a.w() * 0.2, a.w() * 0.2, pal::ink);
  qx_gamedata_disc(c, a.x(0.3), a.y(0.13), a.w() * 0.17, a.w() * 0.17, kScreen);
  for (int32_t i = 0; i < 12; ++i) {
    const double t0 = i / 12.0, t1 = (i + 1) / 12.0;
    qx_gamedata_line(c, a.x(0.16 + 0.28 * t0), a.y(0.13 + 0.04 * std::sin(t0 * 12.6)), a.x(0.16 + 0.28 * t1),
                     a.y(0.13 + 0.04 * std::sin(t1 * 12.6)), 2, qx_gamedata_mix(kGreen, pal::cream, 60));
  }
  for (double y : {0.06, 0.16}) {
    qx_gamedata_disc(c, a.x(0.75), a.y(y + 0.02), a.w() * 0.09, a.w() * 0.09, pal::cream);
    qx_gamedata_line(c, a.x(0.75), a.y(y + 0.02), a.x(0.8), a.y(y), 2, kRed);
  }
  for (double x : {0.28, 0.72}) {
    qx_gamedata_disc(c, a.x(x), a.y(0.4), a.w() * 0.17, a.w() * 0.17, pal::ink);
    qx_gamedata_disc(c, a.x(x), a.y(0.4), a.w() * 0.06, a.w() * 0.06, kMetal);
  }
  qx_gamedata_line(c, a.x(0.28), a.y(0.47), a.x(0.72), a.y(0.47), 2, pal::ink);
  const qx_gamedata_rgb lights[] = {kRed, pal::gold, kGreen};
  for (int32_t row = 0; row < 2; ++row)
    for (int32_t i = 0; i < 6; ++i)
      qx_gamedata_disc(c, a.x(0.14 + 0.145 * i), a.y(0.6 + 0.06 * row), a.w() * 0.035, a.w() * 0.035,
                       lights[static_cast<size_t>(i + row) % 3]);
  for (double y = 0.76; y < 0.95; y += 0.04) block(c, a, 0.12, y, 0.88, y + 0.015, 1, kSteel);
}

// A workbench: its tools (a wrench, a screwdriver, pliers), cables coiled
// and hanging over its edge, and a broken desk lamp, its arm bent and its
// shade fallen beside the cracked bulb.
void qx_gamedata_sites0103_workbench(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0.42, 1, 0.5, 2, kWood);
  for (double x : {0.04, 0.9}) block(c, a, x, 0.5, x + 0.06, 1, 1, kDarkwood);
  block(c, a, 0.04, 0.86, 0.96, 0.89, 0, kDarkwood);
  // The broken lamp: its base, the bent arm, the shade on its side.
  block(c, a, 0.04, 0.37, 0.26, 0.42, 2, kSteel);
  qx_gamedata_line(c, a.x(0.15), a.y(0.38), a.x(0.22), a.y(0.1), 5, kSteel);
  qx_gamedata_line(c, a.x(0.22), a.y(0.1), a.x(0.38), a.y(0.3), 5, kSteel);
  qx_gamedata_polygon(c, {a.x(0.3), a.y(0.42), a.x(0.5), a.y(0.3), a.x(0.54), a.y(0.42)}, kGreen);
  qx_gamedata_disc(c, a.x(0.4), a.y(0.31), a.w() * 0.05, a.w() * 0.05, pal::cream);
  qx_gamedata_line(c, a.x(0.38), a.y(0.28), a.x(0.42), a.y(0.34), 2, pal::ink);
  qx_gamedata_line(c, a.x(0.4), a.y(0.31), a.x(0.44), a.y(0.29), 2, pal::ink);
  // The tools.
  qx_gamedata_line(c, a.x(0.56), a.y(0.39), a.x(0.76), a.y(0.35), 5, kMetal);
  qx_gamedata_ring(c, a.x(0.79), a.y(0.345), a.w() * 0.04, 5, kMetal);
  block(c, a, 0.5, 0.395, 0.64, 0.415, 2, kRed);
  qx_gamedata_line(c, a.x(0.64), a.y(0.405), a.x(0.8), a.y(0.405), 3, kMetal);
  qx_gamedata_line(c, a.x(0.82), a.y(0.41), a.x(0.96), a.y(0.32), 4, kSteel);
  qx_gamedata_line(c, a.x(0.82), a.y(0.32), a.x(0.96), a.y(0.41), 4, kSteel);
  // The cables: a coil on the bench, two leads hanging over its edge.
  for (double r : {0.07, 0.05}) qx_gamedata_ring(c, a.x(0.66), a.y(0.28), a.w() * r, 3, pal::ink);
  qx_gamedata_line(c, a.x(0.6), a.y(0.42), a.x(0.63), a.y(0.72), 3, pal::ink);
  qx_gamedata_line(c, a.x(0.7), a.y(0.42), a.x(0.76), a.y(0.64), 3, kRed);
}

// A shelf high on the wall on its two brackets, boxes of notes in a row
// on it.
void qx_gamedata_sites0103_noteshelf(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  for (double x : {0.08, 0.88}) {
    block(c, a, x, 0.86, x + 0.03, 1, 1, kDarkwood);
    qx_gamedata_line(c, a.x(x + 0.015), a.y(0.99), a.x(x + 0.08), a.y(0.88), 4, kDarkwood);
  }
  block(c, a, 0, 0.8, 1, 0.88, 2, kWood);
  for (double x : {0.04, 0.36, 0.68}) notebox(c, {a.x(x), a.y(0.04), a.x(x + 0.28), a.y(0.8)});
}

// Loose handwritten notes fanned out, a sketched map on the topmost.
void qx_gamedata_sites0103_notes(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const double tilt[] = {-0.08, 0.05, -0.02};
  for (int32_t i = 0; i < 3; ++i) {
    const double x = 0.04 + 0.3 * i, t = tilt[i];
    qx_gamedata_polygon(c, {a.x(x), a.y(0.08 + t), a.x(x + 0.34), a.y(0.08 - t), a.x(x + 0.34), a.y(0.92 - t), a.x(x),
                            a.y(0.92 + t)},
                        qx_gamedata_mix(pal::paper, kCard, 15));
    writing(c, {a.x(x + 0.02), a.y(0.12), a.x(x + 0.32), a.y(0.9)}, 7, qx_gamedata_mix(kBlue, pal::ink, 40));
  }
  qx_gamedata_line(c, a.x(0.7), a.y(0.3), a.x(0.86), a.y(0.5), 2, kRed);
  qx_gamedata_line(c, a.x(0.7), a.y(0.5), a.x(0.86), a.y(0.3), 2, kRed);
}

// ---- Level 2: the lake of the temples ----

namespace {

constexpr qx_gamedata_rgb kSand{222, 190, 130};
constexpr qx_gamedata_rgb kStone{196, 164, 116};
constexpr qx_gamedata_rgb kShade{132, 104, 70};
constexpr qx_gamedata_rgb kWater{52, 120, 170};
constexpr qx_gamedata_rgb kLeaf{58, 128, 64};
constexpr qx_gamedata_rgb kDoorway{60, 44, 30};
// The lake's water near the shore, between its dawn and its daylight
// blues.
constexpr qx_gamedata_rgb kShallows{62, 106, 152};

// The horizon of the lake's grounds, as a share of the height.
constexpr double kHorizon = 0.56;

void cliff(qx_gamedata_canvas& c, const area& a);

// The lake, by its shore: the sky down to the horizon and the sun over it,
// the far bank low and hazy (or, across the water, the far shore's cliff
// and the stone door shut at its foot, half under the water), the water
// with the sun's path on it, and the sand of the near shore (higher on the
// left, where the cliff's foot is).
void lake(qx_gamedata_canvas& c, const area& a, bool dawn, bool farshore) {
  const qx_gamedata_rgb top = dawn ? qx_gamedata_rgb{70, 62, 120} : qx_gamedata_rgb{132, 188, 236};
  const qx_gamedata_rgb low = dawn ? qx_gamedata_rgb{246, 168, 112} : qx_gamedata_rgb{226, 236, 244};
  for (double y = 0; y < kHorizon; y += 0.01)
    block(c, a, 0, y, 1, y + 0.011, 0, qx_gamedata_mix(top, low, static_cast<int32_t>(100 * y / kHorizon)));
  const double sx = dawn ? 0.82 : 0.86, sy = dawn ? kHorizon - 0.02 : 0.12;
  const qx_gamedata_rgb sun = dawn ? qx_gamedata_rgb{252, 214, 140} : qx_gamedata_mix(pal::gold, pal::cream, 40);
  qx_gamedata_disc(c, a.x(sx), a.y(sy), a.w() * 0.05, a.w() * 0.05, sun);
  const qx_gamedata_rgb bank = qx_gamedata_mix(kSand, low, 45);
  qx_gamedata_polygon(c, {a.x(0), a.y(kHorizon), a.x(0.2), a.y(kHorizon - 0.025), a.x(0.45), a.y(kHorizon - 0.012),
                          a.x(0.7), a.y(kHorizon - 0.03), a.x(1), a.y(kHorizon - 0.015), a.x(1), a.y(kHorizon)},
                      bank);
  // The far shore's cliff, and the stone door at its foot half under the
  // lake: its upper half above the water, the rest seen faint through it.
  constexpr double kSunk = 0.14;
  if (farshore) cliff(c, {a.x(0.5), a.y(0.2), a.x(1), a.y(kHorizon + 0.02)});
  const qx_gamedata_rgb deep = dawn ? qx_gamedata_rgb{86, 92, 146} : kWater;
  const qx_gamedata_rgb near = dawn ? qx_gamedata_rgb{64, 104, 150} : qx_gamedata_mix(kWater, pal::ink, 15);
  {
    // The lake, a thing of its own where the far shore's door stands in it.
    std::optional<qx_gamedata_wherething> water;
    if (farshore) water.emplace(c, "shorewater", qx_gamedata_footing::place);
    for (double y = kHorizon; y < 0.74; y += 0.01)
      block(c, a, 0, y, 1, y + 0.011, 0, qx_gamedata_mix(deep, near, static_cast<int32_t>(100 * (y - kHorizon) / 0.18)));
  }
  if (farshore) {
    const qx_gamedata_wherething door(c, "door", qx_gamedata_footing::fixed);
    block(c, a, 0.68, 0.38, 0.8, kHorizon + 0.01, 2, qx_gamedata_mix(kStone, pal::cream, 25));
    block(c, a, 0.7, 0.42, 0.78, kHorizon + 0.01, 1, qx_gamedata_mix(kShade, kDoorway, 40));
    qx_gamedata_line(c, a.x(0.74), a.y(0.42), a.x(0.74), a.y(kHorizon), 2, kDoorway);
    block(c, a, 0.68, kHorizon, 0.8, kHorizon + kSunk, 2, qx_gamedata_mix(deep, kStone, 30));
    block(c, a, 0.7, kHorizon, 0.78, kHorizon + kSunk - 0.02, 1, qx_gamedata_mix(deep, kDoorway, 35));
    for (double y = kHorizon + 0.01; y < kHorizon + kSunk; y += 0.035)
      qx_gamedata_line(c, a.x(0.66), a.y(y), a.x(0.82), a.y(y), 2, qx_gamedata_mix(deep, pal::cream, 30));
  }
  for (double y = kHorizon + 0.012; y < 0.68; y += 0.03)
    block(c, a, sx - 0.035 + (y - kHorizon) * 0.2, y, sx + 0.035 - (y - kHorizon) * 0.2, y + 0.004, 0,
          qx_gamedata_mix(sun, deep, 45));
  for (double y : {0.6, 0.64, 0.68})
    for (double x = 0.3 + y * 0.2; x < 0.7; x += 0.18)
      qx_gamedata_line(c, a.x(x), a.y(y), a.x(x + 0.06), a.y(y), 2, qx_gamedata_mix(deep, pal::cream, 35));
  const qx_gamedata_rgb sand = dawn ? qx_gamedata_mix(kSand, qx_gamedata_rgb{246, 168, 112}, 30) : kSand;
  qx_gamedata_polygon(c, {a.x(0), a.y(0.6), a.x(0.16), a.y(0.62), a.x(0.24), a.y(0.71), a.x(1), a.y(0.7), a.x(1),
                          a.y(1), a.x(0), a.y(1)},
                      sand);
  qx_gamedata_line(c, a.x(0.16), a.y(0.62), a.x(0.24), a.y(0.71), 3, qx_gamedata_mix(sand, near, 40));
  qx_gamedata_line(c, a.x(0.24), a.y(0.71), a.x(1), a.y(0.7), 3, qx_gamedata_mix(sand, near, 40));
  qx_gamedata_whereground(c, a.x1, a.y(0.71), a.x2, a.y2, sand);
  qx_gamedata_whereground(c, a.x1, a.y(0.61), a.x(0.16), a.y2, sand);
}

// The door of the great temple's front, its jambs and lintel of cut stone
// and its dark way in.
void templedoor(qx_gamedata_canvas& c, const area& a, double fx1, double fx2, double fy) {
  block(c, a, fx1 - 0.03, fy - 0.06, fx2 + 0.03, 1, 2, qx_gamedata_mix(kStone, pal::cream, 25));
  block(c, a, fx1, fy, fx2, 1, 2, kDoorway);
}

// A seated giant on its throne, hands on its knees, the royal headcloth.
void colossus(qx_gamedata_canvas& c, const area& a) {
  const qx_gamedata_rgb body = qx_gamedata_mix(kStone, kShade, 35);
  block(c, a, 0.06, 0.42, 0.94, 1, 3, kShade);
  block(c, a, 0.22, 0.3, 0.78, 0.66, 6, body);
  block(c, a, 0.24, 0.62, 0.46, 1, 3, body);
  block(c, a, 0.54, 0.62, 0.76, 1, 3, body);
  qx_gamedata_polygon(c, {a.x(0.22), a.y(0.34), a.x(0.3), a.y(0.08), a.x(0.7), a.y(0.08), a.x(0.78), a.y(0.34)},
                      qx_gamedata_mix(kStone, pal::gold, 20));
  qx_gamedata_disc(c, a.x(0.5), a.y(0.2), a.w() * 0.14, a.h() * 0.09, body);
  block(c, a, 0.42, 0.02, 0.58, 0.1, 3, qx_gamedata_mix(kStone, pal::gold, 30));
  block(c, a, 0.47, 0.27, 0.53, 0.33, 1, kShade);
}

// A cliff of sandstone: its ragged top, the layers of the rock, darker
// toward its foot.
void cliff(qx_gamedata_canvas& c, const area& a) {
  qx_gamedata_polygon(c, {a.x(0), a.y(1), a.x(0), a.y(0.12), a.x(0.12), a.y(0.04), a.x(0.28), a.y(0.1), a.x(0.44),
                          a.y(0), a.x(0.62), a.y(0.08), a.x(0.8), a.y(0.02), a.x(0.94), a.y(0.1), a.x(1), a.y(0.16),
                          a.x(1), a.y(1)},
                      qx_gamedata_mix(kStone, kSand, 30));
  for (double y = 0.22; y < 1; y += 0.13)
    qx_gamedata_line(c, a.x(0), a.y(y), a.x(1), a.y(y + 0.03), 2, qx_gamedata_mix(kStone, kShade, 45));
  block(c, a, 0, 0.85, 1, 1, 0, qx_gamedata_mix(kStone, kShade, 40));
}

}  // namespace

void qx_gamedata_sites0103_lakeshore(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  lake(c, {x1, y1, x2, y2}, true, false);
}

void qx_gamedata_sites0103_daylake(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  lake(c, {x1, y1, x2, y2}, false, false);
}

void qx_gamedata_sites0103_crossing(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  lake(c, {x1, y1, x2, y2}, true, true);
}

void qx_gamedata_sites0103_cliffface(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  cliff(c, {x1, y1, x2, y2});
}

// The great temple's front cut into the rock: its tall sloping face, the
// cornice along its top and the door in its middle.
void qx_gamedata_sites0103_greattemplefront(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_polygon(c, {a.x(0), a.y(1), a.x(0.04), a.y(0.02), a.x(0.96), a.y(0.02), a.x(1), a.y(1)},
                      qx_gamedata_mix(kStone, pal::cream, 12));
  block(c, a, 0.04, 0.02, 0.96, 0.09, 0, qx_gamedata_mix(kStone, kShade, 30));
  for (double x = 0.07; x < 0.94; x += 0.05) qx_gamedata_disc(c, a.x(x), a.y(0.055), a.w() * 0.012, a.h() * 0.022, kShade);
  templedoor(c, a, 0.44, 0.56, 0.58);
}

// Two seated giants side by side, as they guard the great temple's door.
void qx_gamedata_sites0103_colossi(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  colossus(c, {a.x(0), a.y(0.14), a.x(0.5), a.y(1)});
  colossus(c, {a.x(0.5), a.y(0.14), a.x(1), a.y(1)});
}

// The same two giants in the left of the rectangle, the great temple's
// door showing to their right.
void qx_gamedata_sites0103_colossileft(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  qx_gamedata_sites0103_colossi(c, x1, y1, x1 + (x2 - x1) * 0.78, y2);
}

// The great temple whole: its front and its four seated giants.
void qx_gamedata_sites0103_greattemple(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_sites0103_greattemplefront(c, x1, y1, x2, y2);
  qx_gamedata_sites0103_colossi(c, a.x(0.03), a.y(0.12), a.x(0.43), a.y(1));
  qx_gamedata_sites0103_colossi(c, a.x(0.57), a.y(0.12), a.x(0.97), a.y(1));
}

// The small temple, lower than the great one: its front, six standing
// statues, three each side of its narrow door.
void qx_gamedata_sites0103_smalltemple(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1 + (y2 - y1) * 0.24, x2, y2};
  qx_gamedata_polygon(c, {a.x(0), a.y(1), a.x(0.05), a.y(0.04), a.x(0.95), a.y(0.04), a.x(1), a.y(1)},
                      qx_gamedata_mix(kStone, pal::cream, 20));
  block(c, a, 0.05, 0.04, 0.95, 0.12, 0, qx_gamedata_mix(kStone, kShade, 25));
  templedoor(c, a, 0.44, 0.56, 0.5);
  for (double x : {0.07, 0.2, 0.32, 0.6, 0.72, 0.85}) {
    const qx_gamedata_rgb body = qx_gamedata_mix(kStone, kShade, 40);
    block(c, a, x, 0.34, x + 0.08, 1, 3, body);
    qx_gamedata_disc(c, a.x(x + 0.04), a.y(0.28), a.w() * 0.035, a.h() * 0.06, body);
    block(c, a, x + 0.01, 0.16, x + 0.07, 0.24, 2, qx_gamedata_mix(kStone, pal::gold, 25));
  }
}

// The lake's water reaching into the sand of the near shore.
void qx_gamedata_sites0103_shorewater(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_polygon(c, {a.x(-0.06), a.y(0), a.x(1.06), a.y(0), a.x(0.92), a.y(0.5), a.x(0.7), a.y(0.9), a.x(0.4),
                          a.y(0.98), a.x(0.16), a.y(0.8), a.x(0.06), a.y(0.4)},
                      kShallows);
  for (double f : {0.25, 0.45, 0.65})
    qx_gamedata_line(c, a.x(0.28 + f * 0.1), a.y(f), a.x(0.5 + f * 0.2), a.y(f), 3,
                     qx_gamedata_mix(kShallows, pal::cream, 40));
}

// Papyrus reeds at the water's edge: tall stems, each topped by its fan
// of fine leaves.
void qx_gamedata_sites0103_papyrus(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  for (double f : {0.15, 0.38, 0.6, 0.82}) {
    const double top = 0.14 + 0.08 * std::fabs(f - 0.5);
    qx_gamedata_line(c, a.x(f), a.y(1), a.x(f + 0.03), a.y(top), 4, kLeaf);
    for (double d = -0.12; d <= 0.121; d += 0.04)
      qx_gamedata_line(c, a.x(f + 0.03), a.y(top), a.x(f + 0.03 + d), a.y(top - 0.1 + std::fabs(d) * 0.5), 2,
                       qx_gamedata_mix(kLeaf, kSand, 35));
  }
}

// A dais of cut stone, two steps up, where the chamber's chest stands.
void qx_gamedata_sites0103_dais(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0.5, 1, 1, 2, qx_gamedata_mix(kStone, kShade, 45));
  block(c, a, 0.05, 0, 0.95, 0.55, 2, qx_gamedata_mix(kStone, kShade, 20));
  block(c, a, 0.05, 0, 0.95, 0.08, 2, qx_gamedata_mix(kStone, pal::cream, 20));
  block(c, a, 0, 0.5, 1, 0.57, 0, qx_gamedata_mix(kStone, pal::cream, 10));
}

// The hidden chamber under the temple: walls of cut sandstone blocks under
// a painted frieze, the low ceiling cracked with age, a floor of worn
// slabs, the corners lost in the dark.
void qx_gamedata_sites0103_stonechamber(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb wall = qx_gamedata_mix(kStone, kShade, 25), joint = qx_gamedata_mix(kShade, pal::ink, 30);
  block(c, a, 0, 0, 1, 0.72, 0, wall);
  for (int32_t row = 0; row < 9; ++row) {
    const double y = 0.12 + row * 0.068;
    block(c, a, 0, y, 1, y + 0.004, 0, joint);
    for (double x = (row % 2) * 0.06; x < 1; x += 0.12) block(c, a, x, y, x + 0.003, y + 0.068, 0, joint);
  }
  block(c, a, 0, 0, 1, 0.07, 0, qx_gamedata_mix(kShade, pal::ink, 35));
  qx_gamedata_line(c, a.x(0.3), a.y(0.0), a.x(0.36), a.y(0.06), 2, pal::ink);
  qx_gamedata_line(c, a.x(0.36), a.y(0.06), a.x(0.41), a.y(0.03), 2, pal::ink);
  qx_gamedata_line(c, a.x(0.72), a.y(0.0), a.x(0.69), a.y(0.065), 2, pal::ink);
  // The frieze: a band of red, blue and ochre under the ceiling.
  const qx_gamedata_rgb frieze[] = {kRed, kBlue, kOchre};
  block(c, a, 0, 0.07, 1, 0.115, 0, qx_gamedata_mix(kSand, pal::cream, 30));
  for (int32_t i = 0; i < 25; ++i)
    block(c, a, 0.01 + i * 0.04, 0.078, 0.035 + i * 0.04, 0.107, 1, frieze[static_cast<size_t>(i) % 3]);
  const qx_gamedata_rgb slab = qx_gamedata_mix(kStone, pal::ink, 30);
  floorband(c, a, 0.72, slab);
  for (double y = 0.78; y < 1; y += 0.08) block(c, a, 0, y, 1, y + 0.004, 0, qx_gamedata_mix(slab, pal::ink, 30));
  for (double x = 0.1; x < 1; x += 0.16) block(c, a, x, 0.72, x + 0.003, 1, 0, qx_gamedata_mix(slab, pal::ink, 30));
  block(c, a, 0, 0.7, 1, 0.72, 0, joint);
}

// A hieroglyph panel of the chamber: a block of sandstone with three signs
// cut into it one above the other, the three gifts its lines name: a scarab
// (head, shell and legs), a papyrus (a sheet between its two rolls) and an
// ankh (the loop over its cross).
void qx_gamedata_sites0103_chamberglyphs(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb cut = qx_gamedata_mix(kShade, pal::ink, 40);
  const double t = std::max(2.0, a.w() * 0.035);
  block(c, a, 0, 0, 1, 1, 4, qx_gamedata_mix(kSand, pal::cream, 15));
  // The scarab.
  for (double y : {0.14, 0.2, 0.26})
    for (int32_t side : {-1, 1}) qx_gamedata_line(c, a.x(0.5), a.y(y), a.x(0.5 + side * 0.24), a.y(y + 0.04), t, cut);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.21), a.w() * 0.16, a.h() * 0.1, cut);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.08), a.w() * 0.08, a.h() * 0.04, cut);
  // The papyrus.
  block(c, a, 0.3, 0.39, 0.7, 0.55, 0, cut);
  for (double x : {0.24, 0.76}) block(c, a, x - 0.06, 0.36, x + 0.06, 0.58, 2, cut);
  for (double y : {0.43, 0.47, 0.51})
    qx_gamedata_line(c, a.x(0.36), a.y(y), a.x(0.64), a.y(y), 1, qx_gamedata_mix(kSand, pal::cream, 15));
  // The ankh.
  qx_gamedata_ring(c, a.x(0.5), a.y(0.71), std::min(a.w(), a.h()) * 0.1, t * 1.2, cut);
  qx_gamedata_line(c, a.x(0.26), a.y(0.81), a.x(0.74), a.y(0.81), t * 1.4, cut);
  qx_gamedata_line(c, a.x(0.5), a.y(0.78), a.x(0.5), a.y(0.96), t * 1.4, cut);
}

// ---- Level 3: the museum and the agency's screens ----

namespace {

constexpr qx_gamedata_rgb kParquet{150, 100, 60};

// A floor of parquet from y down, its boards in a herringbone.
void parquet(qx_gamedata_canvas& c, const area& a, double y) {
  floorband(c, a, y, kParquet);
  const qx_gamedata_rgb board = qx_gamedata_mix(kParquet, kDarkwood, 35);
  for (double row = y + 0.035; row < 1; row += 0.07)
    for (double x = 0; x < 1; x += 0.06) {
      qx_gamedata_line(c, a.x(x), a.y(row), a.x(x + 0.03), a.y(row - 0.03), 2, board);
      qx_gamedata_line(c, a.x(x + 0.03), a.y(row - 0.03), a.x(x + 0.06), a.y(row), 2, board);
    }
}

// A person's picture in a file: a small print of them from the waist up.
void mugshot(qx_gamedata_canvas& c, const area& a, const char* who) {
  block(c, a, 0, 0, 1, 1, 2, pal::paper);
  block(c, a, 0.06, 0.06, 0.94, 0.94, 0, qx_gamedata_mix(kSky, pal::paper, 40));
  qx_gamedata_drawperson(c, who, qx_gamedata_framing::bust, a.x(0.1), a.y(0.1), a.x(0.9), a.y(0.94));
}

// A fingerprint's loops.
void whorl(qx_gamedata_canvas& c, double cx, double cy, double r, qx_gamedata_rgb ink) {
  for (double k = 0.25; k <= 1.0; k += 0.25) qx_gamedata_ring(c, cx, cy, r * k, std::max(1.0, r * 0.06), ink);
}

}  // namespace

// The curator's office in the museum: dark panelling to the waist, green
// cloth above it under a gilded rail and the cornice, a parquet floor.
void qx_gamedata_sites0103_museumoffice(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb cloth{70, 104, 84}, panel{104, 64, 40};
  block(c, a, 0, 0, 1, 0.72, 0, cloth);
  block(c, a, 0, 0, 1, 0.04, 0, qx_gamedata_mix(pal::cream, cloth, 20));
  block(c, a, 0, 0.04, 1, 0.055, 0, pal::gold);
  block(c, a, 0, 0.46, 1, 0.72, 0, panel);
  for (double x = 0.02; x < 1; x += 0.12) block(c, a, x, 0.5, x + 0.1, 0.68, 3, qx_gamedata_mix(panel, pal::ink, 20));
  block(c, a, 0, 0.45, 1, 0.47, 0, pal::gold);
  parquet(c, a, 0.72);
}

// A hall of the museum: tall pale walls between pilasters, the daylight of
// a long skylight along the top, a parquet floor.
void qx_gamedata_sites0103_museumhall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb wall{214, 210, 200};
  block(c, a, 0, 0, 1, 0.72, 0, wall);
  block(c, a, 0, 0, 1, 0.06, 0, qx_gamedata_mix(kSky, pal::cream, 45));
  for (double x = 0; x < 1; x += 0.1) block(c, a, x, 0, x + 0.004, 0.06, 0, kMetal);
  block(c, a, 0, 0.06, 1, 0.08, 0, qx_gamedata_mix(wall, kDarkwood, 30));
  for (double x = 0.11; x < 1; x += 0.22) block(c, a, x, 0.08, x + 0.035, 0.72, 0, qx_gamedata_mix(wall, pal::cream, 50));
  block(c, a, 0, 0.68, 1, 0.72, 0, qx_gamedata_mix(wall, kDarkwood, 45));
  parquet(c, a, 0.72);
}

// The agency's screen on its foot, showing the file the prints matched:
// the art thief's picture, the lines of his file, the matching print and
// the green band of the match.
void qx_gamedata_sites0103_filescreen(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.38, 0.88, 0.62, 1, 3, pal::ink);
  block(c, a, 0, 0, 1, 0.9, 10, pal::ink);
  const area s{a.x(0.04), a.y(0.05), a.x(0.96), a.y(0.84)};
  block(c, s, 0, 0, 1, 1, 6, qx_gamedata_mix(kSky, pal::paper, 55));
  mugshot(c, {s.x(0.05), s.y(0.08), s.x(0.38), s.y(0.74)}, "thief");
  for (int32_t i = 0; i < 5; ++i)
    block(c, s, 0.45, 0.12 + i * 0.1, i % 2 ? 0.78 : 0.92, 0.16 + i * 0.1, 1, qx_gamedata_mix(pal::ink, kSky, 30));
  whorl(c, s.x(0.84), s.y(0.66), s.h() * 0.12, qx_gamedata_mix(pal::ink, kSky, 20));
  block(c, s, 0.05, 0.8, 0.95, 0.94, 3, kGreen);
  qx_gamedata_line(c, s.x(0.1), s.y(0.87), s.x(0.13), s.y(0.91), 4, pal::cream);
  qx_gamedata_line(c, s.x(0.13), s.y(0.91), s.x(0.19), s.y(0.83), 4, pal::cream);
  block(c, s, 0.26, 0.855, 0.8, 0.885, 0, pal::cream);
}

// The art thief's file, open on the table: his picture clipped inside the
// cover, the typed pages, the print that matched.
void qx_gamedata_sites0103_thieffile(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb folder{214, 180, 112};
  block(c, a, 0, 0.02, 1, 1, 6, qx_gamedata_mix(folder, kDarkwood, 25));
  block(c, a, 0.02, 0, 0.49, 0.97, 4, folder);
  block(c, a, 0.51, 0, 0.98, 0.97, 4, pal::paper);
  mugshot(c, {a.x(0.08), a.y(0.08), a.x(0.42), a.y(0.6)}, "thief");
  block(c, a, 0.22, 0.05, 0.28, 0.12, 1, kMetal);
  for (int32_t i = 0; i < 3; ++i) block(c, a, 0.08, 0.68 + i * 0.08, 0.42, 0.71 + i * 0.08, 0, kDarkwood);
  writing(c, {a.x(0.53), a.y(0.04), a.x(0.96), a.y(0.66)}, 9, qx_gamedata_mix(pal::ink, kBlue, 30));
  whorl(c, a.x(0.74), a.y(0.8), a.h() * 0.1, qx_gamedata_mix(pal::ink, kBlue, 20));
}

// The statuette laid on its side along the table, its head to the left:
// the figure in its robe, the raised arm, the square base at its foot.
// The base's underside is turned a little toward us: the little hatch that
// closed it lies open beside it, and in the hollow, lines of words are cut
// in the bronze.
void qx_gamedata_sites0103_hollowbase(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb bronze{168, 112, 56}, dark{60, 44, 30};
  const qx_gamedata_rgb rim = qx_gamedata_mix(bronze, dark, 45), lit = qx_gamedata_mix(bronze, pal::gold, 30);
  // The figure as it stands in its showcase, turned onto its side: the
  // head, the shoulders, the robe widening to the base and its folds, the
  // raised arm.
  qx_gamedata_disc(c, a.x(0.09), a.y(0.5), a.w() * 0.05, a.h() * 0.09, bronze);
  qx_gamedata_polygon(c, {a.x(0.13), a.y(0.45), a.x(0.2), a.y(0.37), a.x(0.6), a.y(0.28), a.x(0.6), a.y(0.72),
                          a.x(0.2), a.y(0.63), a.x(0.13), a.y(0.55)},
                      bronze);
  for (double f : {0.44, 0.56})
    qx_gamedata_line(c, a.x(0.26), a.y(0.5 + (f - 0.5) * 0.6), a.x(0.58), a.y(0.5 + (f - 0.5) * 1.6), 3, rim);
  qx_gamedata_line(c, a.x(0.21), a.y(0.39), a.x(0.12), a.y(0.2), a.w() * 0.014, bronze);
  qx_gamedata_disc(c, a.x(0.115), a.y(0.19), a.w() * 0.012, a.h() * 0.022, bronze);
  // The base: its side, then its underside seen aslant, hollowed.
  block(c, a, 0.58, 0.16, 0.68, 0.84, 3, rim);
  qx_gamedata_polygon(c, {a.x(0.68), a.y(0.16), a.x(0.84), a.y(0.06), a.x(0.84), a.y(0.74), a.x(0.68), a.y(0.84)}, lit);
  qx_gamedata_polygon(c, {a.x(0.7), a.y(0.24), a.x(0.82), a.y(0.165), a.x(0.82), a.y(0.665), a.x(0.7), a.y(0.76)}, dark);
  for (int32_t i = 0; i < 4; ++i) {
    const double y = 0.33 + i * 0.1;
    qx_gamedata_line(c, a.x(0.72), a.y(y), a.x(i % 2 ? 0.77 : 0.8), a.y(y - (i % 2 ? 0.03 : 0.05)), 3,
                     qx_gamedata_mix(bronze, pal::gold, 55));
  }
  // The hatch lying open on the table by the base, its catch up.
  qx_gamedata_polygon(c, {a.x(0.85), a.y(0.86), a.x(0.95), a.y(0.78), a.x(1.0), a.y(0.84), a.x(0.9), a.y(0.93)}, rim);
  qx_gamedata_polygon(c, {a.x(0.865), a.y(0.86), a.x(0.95), a.y(0.8), a.x(0.985), a.y(0.84), a.x(0.9), a.y(0.91)}, lit);
  qx_gamedata_disc(c, a.x(0.925), a.y(0.855), a.w() * 0.01, a.h() * 0.018, pal::gold);
}

// An old brass key lying on its own.
void qx_gamedata_sites0103_oldkey(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb brass = qx_gamedata_mix(pal::gold, kDarkwood, 25);
  qx_gamedata_ring(c, a.x(0.2), a.y(0.5), std::min(a.w(), a.h()) * 0.16, std::max(3.0, a.h() * 0.1), brass);
  qx_gamedata_line(c, a.x(0.34), a.y(0.5), a.x(0.95), a.y(0.5), std::max(3.0, a.h() * 0.1), brass);
  for (double x : {0.78, 0.9}) block(c, a, x, 0.5, x + 0.06, 0.8, 1, brass);
}
