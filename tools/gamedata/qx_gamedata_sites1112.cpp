#include "gamedata/qx_gamedata_sites1112.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include <string>
#include <vector>

#include "gamedata/qx_gamedata_levels.h"
#include "gamedata/qx_gamedata_treasures.h"
#include "gamedata/qx_gamedata_where.h"

namespace pal = qx_gamedata_palette;

namespace {

constexpr qx_gamedata_rgb kGranite{150, 140, 122};
constexpr qx_gamedata_rgb kJoint{78, 70, 58};
constexpr qx_gamedata_rgb kMoss{92, 120, 70};
constexpr qx_gamedata_rgb kBronze{170, 118, 60};
constexpr qx_gamedata_rgb kMetal{150, 156, 168};
constexpr qx_gamedata_rgb kLight{170, 230, 255};
constexpr qx_gamedata_rgb kParchment{226, 204, 150};
constexpr qx_gamedata_rgb kSea{120, 150, 150};

using area = qx_gamedata_area;
constexpr auto& block = qx_gamedata_block;

}  // namespace

void qx_gamedata_ruins_incawall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 4, kJoint);
  // Rows of stones of unequal widths, each row offset from the last.
  constexpr double kWidths[] = {0.34, 0.22, 0.28, 0.16, 0.3, 0.26};
  int32_t k = 0;
  for (int32_t row = 0; row < 4; ++row) {
    double left = row % 2 ? -0.12 : 0;
    while (left < 1) {
      const double right = left + kWidths[k++ % 6];
      const double top = row * 0.25, bottom = top + 0.25;
      const double l = left < 0 ? 0 : left, r = right > 1 ? 1 : right;
      const double inset = 0.012;
      qx_gamedata_polygon(c, {a.x(l + inset + 0.02), a.y(top + inset), a.x(r - inset - 0.01), a.y(top + inset),
                              a.x(r - inset), a.y(bottom - inset - 0.04), a.x(r - inset - 0.03), a.y(bottom - inset),
                              a.x(l + inset), a.y(bottom - inset), a.x(l + inset), a.y(top + inset + 0.05)},
                          qx_gamedata_mix(kGranite, pal::cream, (k * 7) % 20));
      left = right;
    }
  }
  qx_gamedata_disc(c, a.x(0.8), a.y(0.95), a.w() * 0.12, a.h() * 0.05, kMoss);
}

void qx_gamedata_ruins_stonekey(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.42, 0.4, 0.58, 0.95, 3, kGranite);
  block(c, a, 0.58, 0.72, 0.76, 0.8, 2, kGranite);
  block(c, a, 0.58, 0.85, 0.7, 0.93, 2, kGranite);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.26), a.w() * 0.24, a.h() * 0.24, kGranite);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.26), a.w() * 0.12, a.h() * 0.12, pal::gold);
  for (int32_t i = 0; i < 8; ++i) {
    const double dx[] = {1, 0.7, 0, -0.7, -1, -0.7, 0, 0.7};
    const double dy[] = {0, 0.7, 1, 0.7, 0, -0.7, -1, -0.7};
    qx_gamedata_line(c, a.x(0.5 + dx[i] * 0.13), a.y(0.26 + dy[i] * 0.13), a.x(0.5 + dx[i] * 0.2),
                     a.y(0.26 + dy[i] * 0.2), a.w() * 0.03, pal::gold);
  }
}

void qx_gamedata_ruins_idol(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.15, 0.82, 0.85, 1, 3, kGranite);
  block(c, a, 0.3, 0.42, 0.7, 0.82, 8, pal::gold);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.28), a.w() * 0.2, a.h() * 0.15, pal::gold);
  qx_gamedata_polygon(c, {a.x(0.26), a.y(0.14), a.x(0.5), a.y(0.02), a.x(0.74), a.y(0.14), a.x(0.5), a.y(0.2)}, kBronze);
  for (double f : {0.43, 0.57}) qx_gamedata_disc(c, a.x(f), a.y(0.27), a.w() * 0.03, a.h() * 0.025, pal::ink);
  qx_gamedata_line(c, a.x(0.44), a.y(0.35), a.x(0.56), a.y(0.35), a.w() * 0.02, pal::ink);
  for (double f : {0.4, 0.6}) qx_gamedata_disc(c, a.x(f), a.y(0.6), a.w() * 0.05, a.h() * 0.04, kBronze);
}

void qx_gamedata_ruins_scanner(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  // The lid raised behind, the glass bed, the light bar across it.
  qx_gamedata_polygon(c, {a.x(0.06), a.y(0.5), a.x(0.16), a.y(0.05), a.x(0.84), a.y(0.05), a.x(0.94), a.y(0.5)}, pal::grey);
  block(c, a, 0.02, 0.5, 0.98, 0.95, 8, kMetal);
  block(c, a, 0.08, 0.56, 0.92, 0.84, 3, pal::panel);
  block(c, a, 0.42, 0.56, 0.48, 0.84, 1, kLight);
  qx_gamedata_disc(c, a.x(0.88), a.y(0.9), a.w() * 0.02, a.w() * 0.02, pal::go);
}

void qx_gamedata_ruins_worldmap(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.02, 0.06, 0.98, 0.94, 4, kParchment);
  qx_gamedata_disc(c, a.x(0.02), a.y(0.5), a.w() * 0.03, a.h() * 0.45, qx_gamedata_mix(kParchment, pal::ink, 30));
  qx_gamedata_disc(c, a.x(0.98), a.y(0.5), a.w() * 0.03, a.h() * 0.45, qx_gamedata_mix(kParchment, pal::ink, 30));
  // The continents, then the points where the treasures were found.
  qx_gamedata_disc(c, a.x(0.25), a.y(0.35), a.w() * 0.12, a.h() * 0.15, kSea);
  qx_gamedata_disc(c, a.x(0.3), a.y(0.68), a.w() * 0.06, a.h() * 0.16, kSea);
  qx_gamedata_disc(c, a.x(0.52), a.y(0.32), a.w() * 0.07, a.h() * 0.1, kSea);
  qx_gamedata_disc(c, a.x(0.54), a.y(0.6), a.w() * 0.07, a.h() * 0.16, kSea);
  qx_gamedata_disc(c, a.x(0.74), a.y(0.38), a.w() * 0.15, a.h() * 0.14, kSea);
  constexpr double kPoints[][2] = {{0.2, 0.38}, {0.3, 0.72}, {0.5, 0.3}, {0.55, 0.5}, {0.56, 0.62}, {0.7, 0.42},
                                   {0.82, 0.36}, {0.53, 0.34}};
  for (const auto& p : kPoints) qx_gamedata_disc(c, a.x(p[0]), a.y(p[1]), a.w() * 0.012, a.w() * 0.012, pal::stop);
}

namespace {

constexpr qx_gamedata_rgb kAndes{120, 112, 128};
constexpr qx_gamedata_rgb kTerrace{128, 150, 84};
constexpr qx_gamedata_rgb kThatch{186, 150, 86};
constexpr qx_gamedata_rgb kHalldark{40, 34, 30};

// A stone hut of the Andes under its steep thatch, its doorway dark.
void stonehut(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0.1, 0.42, 0.9, 1, 2, kGranite);
  for (double y = 0.55; y < 1; y += 0.15) qx_gamedata_line(c, a.x(0.1), a.y(y), a.x(0.9), a.y(y), 2, kJoint);
  qx_gamedata_polygon(c, {a.x(0), a.y(0.46), a.x(0.5), a.y(0), a.x(1), a.y(0.46)}, kThatch);
  block(c, a, 0.4, 0.62, 0.6, 1, 0, pal::ink);
}

// A torch in its bracket on the wall, its flame lit.
void torchflame(qx_gamedata_canvas& c, const area& a) {
  qx_gamedata_disc(c, a.x(0.5), a.y(0.22), a.w() * 0.5, a.h() * 0.2, qx_gamedata_mix(pal::gold, kHalldark, 60));
  qx_gamedata_polygon(c, {a.x(0.44), a.y(1), a.x(0.56), a.y(1), a.x(0.62), a.y(0.42), a.x(0.38), a.y(0.42)}, kBronze);
  block(c, a, 0.3, 0.38, 0.7, 0.46, 2, qx_gamedata_mix(kBronze, pal::ink, 30));
  qx_gamedata_polygon(c, {a.x(0.3), a.y(0.4), a.x(0.5), a.y(0.02), a.x(0.7), a.y(0.4)}, {236, 120, 40});
  qx_gamedata_polygon(c, {a.x(0.4), a.y(0.4), a.x(0.5), a.y(0.16), a.x(0.6), a.y(0.4)}, pal::gold);
}

}  // namespace

// The ruins high in the Andes: the peaks under the sky, terraces of grass
// stepping down, the broken walls of the old town, the stone huts of the
// people who live by them.
void qx_gamedata_ruins_ground(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_sky(c, a, 0.5, {96, 150, 214}, {220, 232, 240});
  qx_gamedata_polygon(c, {a.x(-0.05), a.y(0.5), a.x(0.2), a.y(0.12), a.x(0.38), a.y(0.36), a.x(0.55), a.y(0.08),
                          a.x(0.8), a.y(0.4), a.x(0.95), a.y(0.18), a.x(1.1), a.y(0.5)},
                      kAndes);
  for (const auto& [fx, fy] : {std::pair{0.2, 0.12}, std::pair{0.55, 0.08}, std::pair{0.95, 0.18}})
    qx_gamedata_polygon(c, {a.x(fx - 0.05), a.y(fy + 0.07), a.x(fx), a.y(fy), a.x(fx + 0.05), a.y(fy + 0.07)}, pal::paper);
  for (int32_t i = 0; i < 3; ++i)
    block(c, a, -0.02, 0.4 + i * 0.06, 1.02, 0.46 + i * 0.06, 3, qx_gamedata_mix(kTerrace, kJoint, i * 12));
  // The old town's broken walls along the terraces.
  for (const auto& [fx, w, h] : {std::tuple{0.04, 0.14, 0.07}, std::tuple{0.3, 0.1, 0.05}, std::tuple{0.48, 0.16, 0.08}}) {
    block(c, a, fx, 0.46 - h, fx + w, 0.47, 0, kGranite);
    for (double x = fx + 0.02; x < fx + w; x += 0.04) block(c, a, x, 0.46 - h, x + 0.005, 0.47, 0, kJoint);
  }
  // The huts, by the ruins' edge on the right.
  stonehut(c, {a.x(0.74), a.y(0.3), a.x(0.86), a.y(0.5)});
  stonehut(c, {a.x(0.88), a.y(0.33), a.x(0.98), a.y(0.5)});
  block(c, a, 0, 0.5, 1, 1, 0, qx_gamedata_mix(kTerrace, kGranite, 40));
  qx_gamedata_whereground(c, a.x1, a.y(0.5), a.x2, a.y2, {}, true);
  for (double y = 0.56; y < 1; y += 0.08)
    for (double x = (static_cast<int32_t>(y * 12.5) % 2) * 0.05; x < 1; x += 0.1)
      block(c, a, x + 0.005, y, x + 0.095, y + 0.07, 3, qx_gamedata_mix(kGranite, kTerrace, 30));
}

// Inside the hall behind the door: dark walls of fitted stone lit low, a
// floor of slabs.
void qx_gamedata_ruins_hall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 0, kHalldark);
  qx_gamedata_ruins_incawall(c, a.x(0), a.y(0.05), a.x(1), a.y(0.74));
  for (int32_t y = static_cast<int32_t>(a.y1); y < static_cast<int32_t>(a.y(0.74)); ++y)
    for (int32_t x = static_cast<int32_t>(a.x1); x < static_cast<int32_t>(a.x2); ++x) qx_gamedata_blend(c, x, y, kHalldark, 110);
  block(c, a, 0, 0.74, 1, 1, 0, qx_gamedata_mix(kGranite, kHalldark, 55));
  qx_gamedata_whereground(c, a.x1, a.y(0.74), a.x2, a.y2, {}, true);
  for (double x = 0.05; x < 1; x += 0.15) qx_gamedata_line(c, a.x(0.5 + (x - 0.5) * 0.5), a.y(0.74), a.x(x), a.y(1), 2, kHalldark);
}

// A torch burning in its bracket.
void qx_gamedata_ruins_torch(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  torchflame(c, area{x1, y1, x2, y2});
}

// The Incas' sun of gold: a disc with a calm face, its rays all round.
void qx_gamedata_ruins_sundisc(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const double cx = a.x(0.5), cy = a.y(0.5), r = std::min(a.w(), a.h()) * 0.5;
  for (int32_t i = 0; i < 16; ++i) {
    const double t = i * 3.14159 / 8;
    qx_gamedata_polygon(c, {cx + std::cos(t - 0.12) * r * 0.6, cy + std::sin(t - 0.12) * r * 0.6, cx + std::cos(t) * r,
                            cy + std::sin(t) * r, cx + std::cos(t + 0.12) * r * 0.6, cy + std::sin(t + 0.12) * r * 0.6},
                        pal::gold);
  }
  qx_gamedata_disc(c, cx, cy, r * 0.62, r * 0.62, qx_gamedata_mix(pal::gold, kBronze, 30));
  qx_gamedata_disc(c, cx, cy, r * 0.54, r * 0.54, pal::gold);
  for (const double s : {-1.0, 1.0}) qx_gamedata_disc(c, cx + s * r * 0.2, cy - r * 0.1, r * 0.07, r * 0.05, kBronze);
  qx_gamedata_line(c, cx - r * 0.18, cy + r * 0.22, cx + r * 0.18, cy + r * 0.22, r * 0.05, kBronze);
  qx_gamedata_line(c, cx, cy - r * 0.05, cx, cy + r * 0.1, r * 0.04, kBronze);
}

// The door of the ruins standing open on the dark hall: its frame, the
// leaf swung in, and beyond, the hall's floor and walls fading into the
// dark.
void qx_gamedata_ruins_darkhall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_drawlevelobject(c, "opendoor", x1, y1, x2, y2);
  const area in{a.x(0.3), a.y(0.05), a.x(0.92), a.y(1)};
  block(c, in, 0, 0, 1, 1, 0, kHalldark);
  qx_gamedata_polygon(c, {in.x(0), in.y(1), in.x(0.3), in.y(0.55), in.x(0.7), in.y(0.55), in.x(1), in.y(1)},
                      qx_gamedata_mix(kGranite, kHalldark, 65));
  for (const double f : {0.0, 0.82})
    qx_gamedata_polygon(c, {in.x(f), in.y(0), in.x(f + 0.18), in.y(0), in.x(f + 0.18), in.y(1), in.x(f), in.y(1)},
                        qx_gamedata_mix(kGranite, kHalldark, 75));
  qx_gamedata_disc(c, in.x(0.5), in.y(0.45), in.w() * 0.04, in.h() * 0.03, qx_gamedata_mix(pal::gold, kHalldark, 40));
}

namespace {

// The doorway of the ruins: a stretch of fitted wall around a trapezoid
// opening, narrower at its lintel, and what fills it.
void trapezoid(qx_gamedata_canvas& c, const area& a, qx_gamedata_rgb fill) {
  qx_gamedata_polygon(c, {a.x(0.28), a.y(0.12), a.x(0.72), a.y(0.12), a.x(0.8), a.y(1), a.x(0.2), a.y(1)}, fill);
}

void doorway(qx_gamedata_canvas& c, const area& a) {
  qx_gamedata_ruins_incawall(c, a.x1, a.y1, a.x2, a.y2);
  trapezoid(c, a, kJoint);
  block(c, a, 0.22, 0.06, 0.78, 0.13, 2, qx_gamedata_mix(kGranite, pal::cream, 20));
}

}  // namespace

// The sealed door of the ruins, shut: heavy planks in its stone doorway.
void qx_gamedata_ruins_incadoor(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  doorway(c, a);
  const area d{a.x(0.24), a.y(0.15), a.x(0.76), a.y(1)};
  const qx_gamedata_rgb wood{112, 74, 44};
  qx_gamedata_polygon(c, {d.x(0.08), d.y(0), d.x(0.92), d.y(0), d.x(1), d.y(1), d.x(0), d.y(1)}, wood);
  for (const double f : {0.33, 0.5, 0.67}) qx_gamedata_line(c, d.x(f), d.y(0.02), d.x(f + (f - 0.5) * 0.12), d.y(1), 2, qx_gamedata_mix(wood, pal::ink, 40));
  for (const double y : {0.25, 0.75}) block(c, d, 0.06, y, 0.94, y + 0.05, 0, qx_gamedata_mix(kBronze, pal::ink, 20));
}

// The same doorway open: the leaf swung in, the dark beyond, and in it the
// floor of stones laid over the pit, rows of slabs with gaps between them.
void qx_gamedata_ruins_incadooropen(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  doorway(c, a);
  trapezoid(c, a, qx_gamedata_mix(pal::ink, pal::night, 40));
  const qx_gamedata_rgb slab = qx_gamedata_mix(kGranite, pal::night, 35);
  for (int32_t row = 0; row < 3; ++row) {
    // The opening widens from 0.28-0.72 at its top to 0.2-0.8 at its foot.
    const double top = 0.66 + row * 0.11, widen = 0.08 * (top - 0.12) / 0.88;
    const double left = 0.28 - widen + 0.02, width = (0.44 + 2 * widen - 0.04) / 4;
    for (int32_t i = 0; i < 4; ++i)
      if ((i + row) % 3 != 1)
        block(c, a, left + i * width + 0.008, top, left + (i + 1) * width - 0.008, top + 0.08, 1, slab);
  }
  const qx_gamedata_rgb wood{112, 74, 44};
  qx_gamedata_polygon(c, {a.x(0.28), a.y(0.12), a.x(0.38), a.y(0.2), a.x(0.38), a.y(0.94), a.x(0.2), a.y(1)}, wood);
}

namespace {

constexpr qx_gamedata_rgb kPanelwood{120, 84, 56};
constexpr qx_gamedata_rgb kGlasscase{196, 222, 236};

// One showcase: a glass case on a dark plinth, the treasure inside lit.
void showcase(qx_gamedata_canvas& c, const area& a, const std::string& treasure) {
  block(c, a, 0.05, 0.62, 0.95, 1, 2, qx_gamedata_mix(pal::ink, kPanelwood, 30));
  block(c, a, 0.1, 0.6, 0.9, 0.66, 0, pal::cream);
  block(c, a, 0.08, 0.08, 0.92, 0.62, 2, qx_gamedata_mix(kGlasscase, pal::cream, 30));
  const double s = std::min(a.w() * 0.7, a.h() * 0.5);
  qx_gamedata_standtreasure(c, treasure, a.x(0.5), a.y(0.6), s);
  qx_gamedata_line(c, a.x(0.18), a.y(0.14), a.x(0.3), a.y(0.32), 2, pal::cream);
  block(c, a, 0.08, 0.08, 0.92, 0.1, 0, kGlasscase);
}

}  // namespace

// The agency's hall at headquarters: panelled walls under a high window,
// the agency's compass star on the wall, a polished floor.
void qx_gamedata_hq_hall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_gradient(c, {214, 200, 172}, {176, 156, 128});
  block(c, a, 0, 0.42, 1, 0.72, 0, kPanelwood);
  for (double f = 0.0; f < 1; f += 0.1) block(c, a, f + 0.01, 0.45, f + 0.09, 0.69, 2, qx_gamedata_mix(kPanelwood, pal::cream, 12));
  const double cx = a.x(0.8), cy = a.y(0.16), r = a.h() * 0.07;
  qx_gamedata_ring(c, cx, cy, r * 1.2, 3, pal::gold);
  qx_gamedata_polygon(c, {cx, cy - r, cx + r * 0.25, cy - r * 0.25, cx + r, cy, cx + r * 0.25, cy + r * 0.25, cx, cy + r,
                          cx - r * 0.25, cy + r * 0.25, cx - r, cy, cx - r * 0.25, cy - r * 0.25},
                      pal::gold);
  block(c, a, 0, 0.72, 1, 1, 0, qx_gamedata_mix(kPanelwood, pal::ink, 25));
  qx_gamedata_whereground(c, a.x1, a.y(0.72), a.x2, a.y2, {}, true);
  for (double y = 0.76; y < 1; y += 0.06) block(c, a, 0, y, 1, y + 0.004, 0, qx_gamedata_mix(kPanelwood, pal::ink, 45));
}

// The eight treasures the journey found, standing side by side.
void qx_gamedata_hq_treasures(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const std::vector<std::string> kinds = qx_gamedata_treasurekinds();
  const double step = a.w() / kinds.size(), s = std::min(step * 0.95, a.h());
  for (size_t i = 0; i < kinds.size(); ++i)
    qx_gamedata_standtreasure(c, kinds[i], a.x1 + step * (i + 0.5), a.y2, s);
}

// The exhibition of the eight treasures: a showcase for each, in a row.
void qx_gamedata_hq_showcases(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const std::vector<std::string> kinds = qx_gamedata_treasurekinds();
  const double step = 1.0 / kinds.size();
  for (size_t i = 0; i < kinds.size(); ++i) showcase(c, {a.x(step * i + step * 0.04), a.y1, a.x(step * (i + 1) - step * 0.04), a.y2}, kinds[i]);
}

// Iron bars, upright, joined by two cross bars.
void qx_gamedata_hq_bars(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb iron{58, 60, 68};
  for (double f = 0.04; f < 1; f += 0.16) {
    block(c, a, f, 0, f + 0.05, 1, 2, iron);
    block(c, a, f + 0.01, 0, f + 0.02, 1, 0, qx_gamedata_mix(iron, pal::cream, 30));
  }
  for (const double y : {0.1, 0.88}) block(c, a, 0, y, 1, y + 0.04, 1, iron);
}

// A camera's flash going off: a white burst with its glow and rays.
void qx_gamedata_hq_flash(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const double cx = a.x(0.5), cy = a.y(0.5), r = std::min(a.w(), a.h()) * 0.5;
  for (int32_t y = static_cast<int32_t>(a.y1); y < static_cast<int32_t>(a.y2); ++y)
    for (int32_t x = static_cast<int32_t>(a.x1); x < static_cast<int32_t>(a.x2); ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r;
      if (d < 1) qx_gamedata_blend(c, x, y, {255, 250, 220}, static_cast<int32_t>(200 * (1 - d)));
    }
  for (int32_t i = 0; i < 8; ++i) {
    const double t = i * 3.14159 / 4, len = i % 2 ? 0.55 : 0.95;
    qx_gamedata_line(c, cx, cy, cx + std::cos(t) * r * len, cy + std::sin(t) * r * len, 3, pal::paper);
  }
  qx_gamedata_disc(c, cx, cy, r * 0.18, r * 0.18, pal::paper);
}

// New files in the making: a stack of cardboard folders, a label on each,
// the papers showing at their edges.
void qx_gamedata_hq_files(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb folders[] = {{200, 170, 110}, {120, 150, 190}, {190, 110, 90}, {210, 190, 120}};
  for (int32_t i = 0; i < 4; ++i) {
    const double y = 0.72 - i * 0.2, dx = (i % 2) * 0.04;
    block(c, a, 0.06 + dx, y + 0.02, 0.9 + dx, y + 0.22, 2, pal::paper);
    block(c, a, 0.02 + dx, y, 0.94 + dx, y + 0.2, 3, folders[i]);
    block(c, a, 0.38 + dx, y + 0.06, 0.62 + dx, y + 0.14, 1, pal::paper);
  }
}
