#include "gamedata/qx_gamedata_sites0406.h"

#include <algorithm>
#include <cmath>

#include "gamedata/qx_gamedata_objects.h"
#include "gamedata/qx_gamedata_sites.h"
#include "gamedata/qx_gamedata_treasures.h"
#include "gamedata/qx_gamedata_where.h"

namespace pal = qx_gamedata_palette;

namespace {

constexpr qx_gamedata_rgb kWood{120, 78, 44};
constexpr qx_gamedata_rgb kDarkwood{78, 50, 30};
constexpr qx_gamedata_rgb kMetal{150, 156, 168};
constexpr qx_gamedata_rgb kBrass{190, 150, 70};
constexpr qx_gamedata_rgb kRed{176, 44, 52};
constexpr qx_gamedata_rgb kGreen{60, 120, 70};
constexpr qx_gamedata_rgb kBlue{52, 90, 170};
constexpr qx_gamedata_rgb kOchre{204, 150, 60};
constexpr qx_gamedata_rgb kSnow{244, 246, 250};
constexpr qx_gamedata_rgb kDusktop{48, 40, 96};
constexpr qx_gamedata_rgb kDusklow{226, 118, 86};
constexpr qx_gamedata_rgb kBrick{150, 88, 66};
constexpr qx_gamedata_rgb kLit{250, 214, 120};

using area = qx_gamedata_area;
constexpr auto& block = qx_gamedata_block;

using scatter = qx_gamedata_scatter;

void snowflakes(qx_gamedata_canvas& c, const area& a, int32_t count, uint32_t seed) {
  scatter s{seed};
  for (int32_t i = 0; i < count; ++i) {
    const double r = std::max(1.5, a.w() * (0.002 + 0.003 * s.next()));
    qx_gamedata_disc(c, a.x(s.next()), a.y(s.next()), r, r, kSnow);
  }
}

// An evening sky, from the deep blue overhead to the last light at the
// horizon.
void evening(qx_gamedata_canvas& c, const area& a, double horizon) {
  for (double y = 0; y < horizon; y += 0.01)
    block(c, a, 0, y, 1, y + 0.011, 0, qx_gamedata_mix(kDusktop, kDusklow, static_cast<int32_t>(70 * y / horizon)));
}

// The old railway station: a long brick front, its arched glass hall in the
// middle under the clock.
void stationfront(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0, 0.3, 1, 1, 0, kBrick);
  block(c, a, 0, 0.26, 1, 0.32, 0, qx_gamedata_mix(kBrick, kSnow, 70));
  for (double x = 0.04; x < 0.3; x += 0.08) block(c, a, x, 0.45, x + 0.05, 0.8, 3, qx_gamedata_mix(kLit, kBrick, 30));
  for (double x = 0.72; x < 0.98; x += 0.08) block(c, a, x, 0.45, x + 0.05, 0.8, 3, qx_gamedata_mix(kLit, kBrick, 30));
  qx_gamedata_disc(c, a.x(0.5), a.y(0.6), a.w() * 0.16, a.h() * 0.36, qx_gamedata_mix(kMetal, kBlue, 30));
  block(c, a, 0.34, 0.6, 0.66, 1, 0, qx_gamedata_mix(kMetal, kBlue, 30));
  for (double x = 0.38; x < 0.64; x += 0.06) qx_gamedata_line(c, a.x(x), a.y(0.3), a.x(x), a.y(1), 2, kMetal);
  block(c, a, 0.44, 0.02, 0.56, 0.3, 0, kBrick);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.13), a.w() * 0.035, a.w() * 0.035, pal::paper);
  qx_gamedata_line(c, a.x(0.5), a.y(0.13), a.x(0.5), a.y(0.08), 2, pal::ink);
  qx_gamedata_line(c, a.x(0.5), a.y(0.13), a.x(0.52), a.y(0.14), 2, pal::ink);
}

// Shelves of books from floor to ceiling.
void bookrows(qx_gamedata_canvas& c, const area& a, uint32_t seed) {
  const qx_gamedata_rgb spines[] = {kRed, kGreen, kBlue, kOchre, qx_gamedata_mix(kDarkwood, pal::cream, 40)};
  scatter s{seed};
  block(c, a, 0, 0, 1, 1, 0, kDarkwood);
  const double rows = std::max(2.0, std::round(a.h() / 90));
  for (double r = 0; r < rows; ++r) {
    const double top = r / rows, bottom = (r + 1) / rows - 0.02;
    block(c, a, 0.01, top + 0.01, 0.99, bottom, 0, qx_gamedata_mix(kDarkwood, pal::ink, 40));
    double x = 0.015;
    while (x < 0.97) {
      const double w = std::max(0.008, 10 / a.w() + 0.012 * s.next()), h = 0.7 + 0.25 * s.next();
      block(c, a, x, bottom - (bottom - top - 0.01) * h, std::min(0.985, x + w), bottom, 0,
            spines[static_cast<size_t>(s.next() * 5) % 5]);
      x += w + 0.002;
    }
    block(c, a, 0, bottom, 1, bottom + 0.02, 0, kWood);
  }
}

}  // namespace

// ---- Level 4 ----

// A window of the reading room on the square at evening: the snow on its
// paving, the old station across it, the snow falling.
void qx_gamedata_sites0406_squarewindow(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 4, kDarkwood);
  const area p{a.x(0.06), a.y(0.06), a.x(0.94), a.y(0.94)};
  evening(c, p, 0.55);
  stationfront(c, {p.x(0.06), p.y(0.2), p.x(0.94), p.y(0.58)});
  block(c, p, 0, 0.56, 1, 1, 0, kSnow);
  for (double y = 0.66; y < 1; y += 0.1) qx_gamedata_line(c, p.x(0), p.y(y), p.x(1), p.y(y), 1, qx_gamedata_mix(kSnow, kMetal, 30));
  snowflakes(c, p, 24, 5);
  block(c, a, 0.47, 0.04, 0.53, 0.96, 0, kDarkwood);
  block(c, a, 0.04, 0.47, 0.96, 0.53, 0, kDarkwood);
  block(c, a, -0.02, 0.92, 1.02, 1, 2, kSnow);
}

// A wide square under snow at evening, its far side low along the horizon,
// its paving running toward us, lamps along it.
void qx_gamedata_sites0406_snowsquare(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  evening(c, a, 0.4);
  block(c, a, 0, 0.4, 1, 1, 0, kSnow);
  qx_gamedata_whereground(c, a.x1, a.y(0.4), a.x2, a.y2, kSnow);
  const qx_gamedata_rgb joint = qx_gamedata_mix(kSnow, kMetal, 35);
  for (double y = 0.44; y < 1; y += 0.06 + (y - 0.4) * 0.15) qx_gamedata_line(c, a.x(0), a.y(y), a.x(1), a.y(y), 1, joint);
  for (double x = -1; x <= 2; x += 0.25) qx_gamedata_line(c, a.x(0.5 + (x - 0.5) * 0.3), a.y(0.4), a.x(x), a.y(1), 1, joint);
  for (double x : {0.08, 0.42, 0.58}) {
    qx_gamedata_line(c, a.x(x), a.y(0.62), a.x(x), a.y(0.42), 3, pal::ink);
    qx_gamedata_disc(c, a.x(x), a.y(0.41), a.w() * 0.008, a.w() * 0.008, kLit);
  }
  snowflakes(c, a, 120, 9);
}

// The library's front: steps up to its columns and door, tall lit windows
// on two floors, its name band and roof under snow.
void qx_gamedata_sites0406_librarybuilding(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb stone{206, 186, 150};
  qx_gamedata_polygon(c, {a.x(0.02), a.y(0.14), a.x(0.5), a.y(0.02), a.x(0.98), a.y(0.14)}, qx_gamedata_mix(stone, kDarkwood, 30));
  qx_gamedata_polygon(c, {a.x(0.05), a.y(0.13), a.x(0.5), a.y(0.03), a.x(0.95), a.y(0.13)}, kSnow);
  block(c, a, 0.04, 0.13, 0.96, 0.9, 0, stone);
  block(c, a, 0.04, 0.13, 0.96, 0.19, 0, qx_gamedata_mix(stone, kDarkwood, 20));
  for (double y : {0.24, 0.5})
    for (double x = 0.1; x < 0.9; x += 0.2) {
      block(c, a, x, y, x + 0.1, y + 0.18, 3, kLit);
      block(c, a, x, y + 0.18, x + 0.1, y + 0.2, 0, kSnow);
    }
  block(c, a, 0.38, 0.62, 0.62, 0.9, 4, kDarkwood);
  for (double x : {0.32, 0.64}) block(c, a, x, 0.45, x + 0.04, 0.9, 0, qx_gamedata_mix(stone, pal::cream, 40));
  for (int32_t i = 0; i < 3; ++i) block(c, a, 0.26 - i * 0.03, 0.9 + i * 0.033, 0.74 + i * 0.03, 0.935 + i * 0.033, 0, kSnow);
}

// The scholar's library: walls of books from floor to ceiling, a rail of
// carved wood along their top, a worn floor.
void qx_gamedata_sites0406_librarywall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 0.72, 0, kDarkwood);
  bookrows(c, {a.x(0), a.y(0.06), a.x(1), a.y(0.7)}, 23);
  block(c, a, 0, 0, 1, 0.06, 0, qx_gamedata_mix(kDarkwood, pal::gold, 20));
  const qx_gamedata_rgb floor{110, 76, 50};
  block(c, a, 0, 0.72, 1, 1, 0, floor);
  qx_gamedata_whereground(c, a.x1, a.y(0.72), a.x2, a.y2, floor);
  block(c, a, 0, 0.7, 1, 0.72, 0, kWood);
}

// The scholar's mechanism: toothed wheels of brass turning together.
void qx_gamedata_sites0406_gears(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  struct wheel {
    double x, y, r;
  };
  const wheel wheels[] = {{0.3, 0.4, 0.26}, {0.72, 0.3, 0.18}, {0.68, 0.74, 0.2}};
  const double side = std::min(a.w(), a.h());
  for (const wheel& w : wheels) {
    const double cx = a.x(w.x), cy = a.y(w.y), r = side * w.r;
    for (int32_t t = 0; t < 12; ++t) {
      const double ang = t * M_PI / 6;
      qx_gamedata_line(c, cx + r * 0.8 * std::cos(ang), cy + r * 0.8 * std::sin(ang), cx + r * 1.12 * std::cos(ang),
                       cy + r * 1.12 * std::sin(ang), r * 0.2, kBrass);
    }
    qx_gamedata_disc(c, cx, cy, r, r, kBrass);
    qx_gamedata_disc(c, cx, cy, r * 0.7, r * 0.7, qx_gamedata_mix(kBrass, kDarkwood, 35));
    for (int32_t t = 0; t < 4; ++t) {
      const double ang = t * M_PI / 4;
      qx_gamedata_line(c, cx - r * 0.66 * std::cos(ang), cy - r * 0.66 * std::sin(ang), cx + r * 0.66 * std::cos(ang),
                       cy + r * 0.66 * std::sin(ang), r * 0.1, kBrass);
    }
    qx_gamedata_disc(c, cx, cy, r * 0.16, r * 0.16, pal::ink);
  }
}

namespace {

// A treasure, as its own pictures draw it, in the largest square the
// rectangle holds, centred.
void treasure(qx_gamedata_canvas& c, const char* kind, double x1, double y1, double x2, double y2) {
  const double side = std::min(x2 - x1, y2 - y1);
  qx_gamedata_drawtreasureshape(c, kind, (x1 + x2 - side) / 2, (y1 + y2 - side) / 2, side);
}

}  // namespace

// The scholar's icon, as the item bar draws it: centred in the box, as
// large as the box allows.
void qx_gamedata_sites0406_icon(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const double side = std::min(x2 - x1, y2 - y1);
  qx_gamedata_drawitemicon(c, (x1 + x2 - side) / 2, (y1 + y2 - side) / 2, side);
}

// The egg of the tsars, as the treasure's own pictures draw it.
void qx_gamedata_sites0406_egg(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  treasure(c, "egg", x1, y1, x2, y2);
}

// ---- Level 5 ----

namespace {

// A chequered floor of marble from y down.
void marblefloor(qx_gamedata_canvas& c, const area& a, double y) {
  const qx_gamedata_rgb light{226, 220, 206}, dark{120, 108, 100};
  block(c, a, 0, y, 1, 1, 0, light);
  qx_gamedata_whereground(c, a.x1, a.y(y), a.x2, a.y2, {}, true);
  const double rows = 4, cols = 12;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t k = 0; k < cols; ++k)
      if ((r + k) % 2) block(c, a, k / cols, y + (1 - y) * r / rows, (k + 1) / cols, y + (1 - y) * (r + 1) / rows, 0, dark);
}

}  // namespace

// The collector's hall in his manor: red cloth on the walls above the
// oak panelling, a chandelier hanging in the middle, a floor of marble.
void qx_gamedata_sites0406_manorhall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb cloth{128, 40, 48}, oak{140, 96, 56};
  block(c, a, 0, 0, 1, 0.72, 0, cloth);
  for (double x = 0.02; x < 1; x += 0.06)
    for (double y = 0.08; y < 0.46; y += 0.09)
      qx_gamedata_disc(c, a.x(x + (static_cast<int32_t>(y * 11) % 2) * 0.03), a.y(y), a.w() * 0.006, a.h() * 0.012,
                       qx_gamedata_mix(cloth, pal::gold, 35));
  block(c, a, 0, 0, 1, 0.04, 0, qx_gamedata_mix(oak, pal::gold, 30));
  block(c, a, 0, 0.5, 1, 0.72, 0, oak);
  for (double x = 0.01; x < 1; x += 0.1) block(c, a, x, 0.53, x + 0.085, 0.69, 3, qx_gamedata_mix(oak, kDarkwood, 35));
  block(c, a, 0, 0.49, 1, 0.51, 0, pal::gold);
  // The chandelier: its chain, its gilt ring, its candles lit.
  qx_gamedata_line(c, a.x(0.5), a.y(0), a.x(0.5), a.y(0.08), 3, pal::gold);
  qx_gamedata_polygon(c, {a.x(0.44), a.y(0.12), a.x(0.56), a.y(0.12), a.x(0.52), a.y(0.08), a.x(0.48), a.y(0.08)}, pal::gold);
  for (double x = 0.44; x <= 0.561; x += 0.03) {
    block(c, a, x - 0.004, 0.095, x + 0.004, 0.12, 0, pal::cream);
    qx_gamedata_disc(c, a.x(x), a.y(0.088), a.w() * 0.004, a.h() * 0.01, kLit);
  }
  marblefloor(c, a, 0.72);
}

// The way the puzzle box opened in the hall's wall: the panelling swung
// back on a passage going away into the dark.
void qx_gamedata_sites0406_wallpassage(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 4, kDarkwood);
  block(c, a, 0.08, 0.05, 0.92, 1, 2, qx_gamedata_mix(pal::ink, pal::night, 40));
  // The passage's walls and floor running away to its far end.
  qx_gamedata_polygon(c, {a.x(0.08), a.y(1), a.x(0.38), a.y(0.62), a.x(0.62), a.y(0.62), a.x(0.92), a.y(1)},
                      qx_gamedata_mix(kDarkwood, pal::ink, 45));
  block(c, a, 0.38, 0.36, 0.62, 0.62, 0, qx_gamedata_mix(kLit, pal::ink, 55));
  qx_gamedata_polygon(c, {a.x(0.08), a.y(0.05), a.x(0.26), a.y(0.1), a.x(0.26), a.y(0.95), a.x(0.08), a.y(1)}, kWood);
}

// The collector's study: pale green paper on the walls above a dado of
// light oak, a tall window hung with curtains, a wooden floor; light, so
// that what is painted or hung on its walls stands out.
void qx_gamedata_sites0406_collectorstudy(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb paper{206, 216, 192}, oak{184, 148, 104};
  block(c, a, 0, 0, 1, 0.72, 0, paper);
  for (double x = 0.02; x < 1; x += 0.05) block(c, a, x, 0.03, x + 0.004, 0.55, 0, qx_gamedata_mix(paper, pal::ink, 12));
  block(c, a, 0, 0.56, 1, 0.72, 0, oak);
  block(c, a, 0, 0.55, 1, 0.57, 0, pal::gold);
  // The window and its curtains, right of the code panel.
  block(c, a, 0.83, 0.08, 0.97, 0.5, 3, kDarkwood);
  block(c, a, 0.84, 0.1, 0.96, 0.48, 0, qx_gamedata_mix(kDusktop, kDusklow, 40));
  block(c, a, 0.895, 0.1, 0.905, 0.48, 0, kDarkwood);
  for (double x : {0.8, 0.96}) block(c, a, x, 0.06, x + 0.035, 0.54, 6, kRed);
  block(c, a, 0.79, 0.05, 1, 0.07, 2, pal::gold);
  const qx_gamedata_rgb floor{176, 132, 90};
  block(c, a, 0, 0.72, 1, 1, 0, floor);
  for (double y = 0.76; y < 1; y += 0.05) block(c, a, 0, y, 1, y + 0.003, 0, qx_gamedata_mix(floor, pal::ink, 25));
  qx_gamedata_whereground(c, a.x1, a.y(0.72), a.x2, a.y2, floor);
}

// The chest of the study opened: its lid thrown back, a music box of gilt
// and wood inside and the rolled score beside it.
void qx_gamedata_sites0406_musicchest(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb trunk{116, 80, 46}, dark{60, 44, 30};
  qx_gamedata_polygon(c, {a.x(0.04), a.y(0.4), a.x(0.96), a.y(0.4), a.x(0.9), a.y(0.02), a.x(0.1), a.y(0.02)},
                      qx_gamedata_mix(trunk, dark, 40));
  block(c, a, 0, 0.4, 1, 1, 8, trunk);
  block(c, a, 0.06, 0.42, 0.94, 0.62, 4, dark);
  // The music box: its polished case, its gilt lid ajar, its crank.
  block(c, a, 0.14, 0.34, 0.56, 0.58, 3, qx_gamedata_mix(kRed, dark, 30));
  qx_gamedata_polygon(c, {a.x(0.14), a.y(0.34), a.x(0.56), a.y(0.34), a.x(0.52), a.y(0.22), a.x(0.18), a.y(0.22)}, pal::gold);
  block(c, a, 0.2, 0.4, 0.5, 0.44, 1, pal::gold);
  qx_gamedata_line(c, a.x(0.56), a.y(0.46), a.x(0.62), a.y(0.46), 3, pal::gold);
  qx_gamedata_line(c, a.x(0.62), a.y(0.46), a.x(0.62), a.y(0.38), 3, pal::gold);
  // The score, rolled and tied.
  block(c, a, 0.62, 0.44, 0.9, 0.56, 6, pal::paper);
  block(c, a, 0.74, 0.43, 0.77, 0.57, 0, kRed);
  block(c, a, 0, 0.66, 1, 0.72, 0, pal::gold);
  for (double f : {0.25, 0.5, 0.75}) qx_gamedata_disc(c, a.x(f), a.y(0.84), a.w() * 0.04, a.h() * 0.05, pal::ink);
}

// An old score: staves of five lines, notes on them, the composers'
// signatures at its foot.
void qx_gamedata_sites0406_score(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 4, qx_gamedata_mix(pal::paper, kOchre, 15));
  scatter s{31};
  for (double top : {0.1, 0.34, 0.58}) {
    for (int32_t l = 0; l < 5; ++l)
      qx_gamedata_line(c, a.x(0.05), a.y(top + l * 0.035), a.x(0.95), a.y(top + l * 0.035), 1.5, pal::ink);
    for (double x = 0.12; x < 0.92; x += 0.07) {
      const double y = top + 0.0175 * static_cast<int32_t>(s.next() * 8);
      qx_gamedata_disc(c, a.x(x), a.y(y), a.w() * 0.012, a.h() * 0.014, pal::ink);
      qx_gamedata_line(c, a.x(x) + a.w() * 0.011, a.y(y), a.x(x) + a.w() * 0.011, a.y(y - 0.09), 1.5, pal::ink);
    }
  }
  for (double x : {0.08, 0.3, 0.52, 0.74})
    for (int32_t i = 0; i < 4; ++i)
      qx_gamedata_line(c, a.x(x + i * 0.04), a.y(0.88 - (i % 2) * 0.03), a.x(x + i * 0.04 + 0.04),
                       a.y(0.88 - ((i + 1) % 2) * 0.03), 2, kBlue);
}

// The collector's golden scarab, the number engraved under its wing.
void qx_gamedata_sites0406_numberedscarab(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_site_scarab(c, x1, y1, x2, y2);
  // The wing lifted at its edge on the engraved number.
  qx_gamedata_polygon(c, {a.x(0.66), a.y(0.5), a.x(0.9), a.y(0.6), a.x(0.86), a.y(0.82), a.x(0.64), a.y(0.76)},
                      qx_gamedata_mix(pal::gold, kDarkwood, 30));
  for (double f : {0.58, 0.66, 0.74})
    qx_gamedata_line(c, a.x(0.7), a.y(f), a.x(0.82), a.y(f + 0.03), 1.5, qx_gamedata_mix(pal::gold, pal::ink, 60));
}

// The collector's manor: its long front of two floors, the wings at each
// end under steep roofs, the tall door up its steps.
void qx_gamedata_sites0406_manor(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb wall{214, 196, 160}, roof{70, 76, 96};
  for (double x : {0.0, 0.76}) {
    qx_gamedata_polygon(c, {a.x(x), a.y(0.3), a.x(x + 0.12), a.y(0.04), a.x(x + 0.24), a.y(0.3)}, roof);
    block(c, a, x, 0.3, x + 0.24, 1, 0, qx_gamedata_mix(wall, kOchre, 15));
  }
  qx_gamedata_polygon(c, {a.x(0.22), a.y(0.4), a.x(0.3), a.y(0.2), a.x(0.7), a.y(0.2), a.x(0.78), a.y(0.4)}, roof);
  block(c, a, 0.24, 0.4, 0.76, 1, 0, wall);
  for (double y : {0.46, 0.7})
    for (double x = 0.04; x < 0.98; x += 0.1) {
      if (x > 0.42 && x < 0.56 && y > 0.6) continue;
      block(c, a, x, y, x + 0.05, y + 0.14, 1, (static_cast<int32_t>(x * 10) % 3) ? kLit : qx_gamedata_mix(kBlue, pal::ink, 40));
    }
  block(c, a, 0.45, 0.66, 0.55, 1, 3, kDarkwood);
  for (int32_t i = 0; i < 3; ++i) block(c, a, 0.4 - i * 0.03, 0.94 + i * 0.02, 0.6 + i * 0.03, 0.96 + i * 0.02, 0, kMetal);
}

// ---- Level 6 ----

namespace {

constexpr qx_gamedata_rgb kLawn{120, 164, 80};
constexpr qx_gamedata_rgb kMarble{238, 234, 226};
constexpr qx_gamedata_rgb kSari{196, 40, 96};

// The palace garden: the sky, a long walk running away between lawns, low
// hedges, beds of flowers; by night the same under the dark.
void palacegarden(qx_gamedata_canvas& c, const area& a, bool night) {
  const auto tone = [night](qx_gamedata_rgb colour) { return night ? qx_gamedata_mix(colour, pal::night, 65) : colour; };
  const qx_gamedata_rgb skytop = night ? qx_gamedata_rgb{10, 14, 34} : qx_gamedata_rgb{132, 188, 236};
  const qx_gamedata_rgb skylow = night ? pal::night : qx_gamedata_rgb{226, 236, 244};
  for (double y = 0; y < 0.5; y += 0.01)
    block(c, a, 0, y, 1, y + 0.011, 0, qx_gamedata_mix(skytop, skylow, static_cast<int32_t>(200 * y)));
  block(c, a, 0, 0.5, 1, 1, 0, tone(kLawn));
  qx_gamedata_whereground(c, a.x1, a.y(0.5), a.x2, a.y2, tone(kLawn));
  // The gravel walk between its marble edges, narrowing toward the palace.
  qx_gamedata_polygon(c, {a.x(0.47), a.y(0.5), a.x(0.53), a.y(0.5), a.x(0.62), a.y(1), a.x(0.38), a.y(1)}, tone(kMarble));
  qx_gamedata_polygon(c, {a.x(0.48), a.y(0.5), a.x(0.52), a.y(0.5), a.x(0.59), a.y(1), a.x(0.41), a.y(1)},
                      tone(qx_gamedata_rgb{214, 198, 168}));
  // The hedges along the far edge and the beds of flowers.
  block(c, a, 0, 0.5, 1, 0.53, 2, tone(qx_gamedata_mix(kLawn, pal::ink, 35)));
  const qx_gamedata_rgb flowers[] = {kSari, kOchre, pal::cream, kRed};
  scatter s{41};
  for (double y = 0.56; y < 0.98; y += 0.07)
    for (double x : {0.04, 0.2, 0.72, 0.86}) {
      block(c, a, x, y, x + 0.1, y + 0.025, 4, tone(qx_gamedata_mix(kLawn, pal::ink, 25)));
      for (double f = x + 0.01; f < x + 0.1; f += 0.02)
        qx_gamedata_disc(c, a.x(f), a.y(y + 0.006), a.w() * 0.005, a.w() * 0.005,
                         tone(flowers[static_cast<size_t>(s.next() * 4) % 4]));
    }
}

}  // namespace

void qx_gamedata_sites0406_palacegarden(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  palacegarden(c, {x1, y1, x2, y2}, false);
}

void qx_gamedata_sites0406_nightgarden(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  palacegarden(c, {x1, y1, x2, y2}, true);
}

// An old king in stone on his plinth: his crown, his robe, a staff in his
// left hand, his right arm stretched out to the left, pointing.
void qx_gamedata_sites0406_kingstatue(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb stone{206, 186, 150}, shade{150, 130, 104};
  block(c, a, 0.1, 0.82, 0.9, 1, 3, shade);
  block(c, a, 0.16, 0.78, 0.84, 0.84, 2, stone);
  qx_gamedata_polygon(c, {a.x(0.3), a.y(0.78), a.x(0.36), a.y(0.3), a.x(0.64), a.y(0.3), a.x(0.7), a.y(0.78)}, stone);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.22), a.w() * 0.12, a.h() * 0.07, stone);
  qx_gamedata_polygon(c, {a.x(0.38), a.y(0.16), a.x(0.38), a.y(0.08), a.x(0.44), a.y(0.12), a.x(0.5), a.y(0.05),
                          a.x(0.56), a.y(0.12), a.x(0.62), a.y(0.08), a.x(0.62), a.y(0.16)},
                      pal::gold);
  qx_gamedata_line(c, a.x(0.74), a.y(0.78), a.x(0.74), a.y(0.26), a.w() * 0.03, shade);
  qx_gamedata_line(c, a.x(0.62), a.y(0.42), a.x(0.74), a.y(0.4), a.w() * 0.05, stone);
  qx_gamedata_disc(c, a.x(0.74), a.y(0.25), a.w() * 0.04, a.w() * 0.04, pal::gold);
  qx_gamedata_line(c, a.x(0.4), a.y(0.36), a.x(0.08), a.y(0.4), a.w() * 0.07, stone);
  qx_gamedata_disc(c, a.x(0.08), a.y(0.4), a.w() * 0.045, a.w() * 0.045, stone);
  qx_gamedata_line(c, a.x(0.08), a.y(0.395), a.x(0.01), a.y(0.395), a.w() * 0.025, stone);
}

// The princess's room: walls of rose plaster under painted arches, silk
// hanging in them, a floor of patterned tiles.
void qx_gamedata_sites0406_princessroom(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb plaster{232, 196, 182};
  block(c, a, 0, 0, 1, 0.72, 0, plaster);
  for (double x = 0.02; x < 1; x += 0.245) {
    qx_gamedata_disc(c, a.x(x + 0.11), a.y(0.2), a.w() * 0.1, a.h() * 0.12, qx_gamedata_mix(plaster, pal::gold, 30));
    block(c, a, x + 0.01, 0.2, x + 0.21, 0.7, 0, qx_gamedata_mix(plaster, pal::gold, 30));
    qx_gamedata_disc(c, a.x(x + 0.11), a.y(0.22), a.w() * 0.088, a.h() * 0.1, qx_gamedata_mix(kSari, plaster, 55));
    block(c, a, x + 0.022, 0.22, x + 0.198, 0.7, 0, qx_gamedata_mix(kSari, plaster, 55));
  }
  block(c, a, 0, 0, 1, 0.05, 0, qx_gamedata_mix(plaster, pal::gold, 55));
  const qx_gamedata_rgb tile{206, 170, 120};
  block(c, a, 0, 0.72, 1, 1, 0, tile);
  qx_gamedata_whereground(c, a.x1, a.y(0.72), a.x2, a.y2, tile);
  for (double y = 0.76; y < 1; y += 0.07)
    for (double x = 0.02; x < 1; x += 0.06)
      qx_gamedata_polygon(c, {a.x(x), a.y(y), a.x(x + 0.02), a.y(y - 0.02), a.x(x + 0.04), a.y(y), a.x(x + 0.02), a.y(y + 0.02)},
                          qx_gamedata_mix(tile, kBlue, 40));
  block(c, a, 0, 0.7, 1, 0.72, 0, qx_gamedata_mix(plaster, kDarkwood, 45));
}

// The jewel of the queen found: the diamond, as the treasure's own
// pictures draw it.
void qx_gamedata_sites0406_diamond(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  treasure(c, "diamond", x1, y1, x2, y2);
}
