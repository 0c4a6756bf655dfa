#include "gamedata/qx_gamedata_sites0910.h"

#include "gamedata/qx_gamedata_people.h"
#include "gamedata/qx_gamedata_where.h"

namespace pal = qx_gamedata_palette;

namespace {

constexpr qx_gamedata_rgb kMarble{226, 214, 190};
constexpr qx_gamedata_rgb kDome{92, 130, 118};
constexpr qx_gamedata_rgb kArch{96, 70, 56};
constexpr qx_gamedata_rgb kVelvet{128, 28, 54};
constexpr qx_gamedata_rgb kFeather{40, 130, 110};
constexpr qx_gamedata_rgb kLacquer{170, 40, 36};
constexpr qx_gamedata_rgb kPine{40, 84, 52};
constexpr qx_gamedata_rgb kSteel{190, 196, 206};
constexpr qx_gamedata_rgb kTimber{92, 60, 40};

using area = qx_gamedata_area;
constexpr auto& block = qx_gamedata_block;

// A half-face mask with its eye holes, tilted feathers at one side.
void mask(qx_gamedata_canvas& c, const area& a, qx_gamedata_rgb colour) {
  qx_gamedata_line(c, a.x(0.8), a.y(0.45), a.x(0.95), a.y(0.05), a.w() * 0.05, kFeather);
  qx_gamedata_line(c, a.x(0.75), a.y(0.45), a.x(0.8), a.y(0.02), a.w() * 0.05, pal::gold);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.5), a.w() * 0.45, a.h() * 0.3, colour);
  qx_gamedata_disc(c, a.x(0.32), a.y(0.47), a.w() * 0.11, a.h() * 0.08, pal::ink);
  qx_gamedata_disc(c, a.x(0.68), a.y(0.47), a.w() * 0.11, a.h() * 0.08, pal::ink);
  qx_gamedata_line(c, a.x(0.1), a.y(0.6), a.x(0.9), a.y(0.6), 2, pal::gold);
}

}  // namespace

void qx_gamedata_carnival_ballroom(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  // The walls, a dado of panels along their foot.
  for (double y = y1; y < a.y(0.6); ++y) {
    const int32_t percent = static_cast<int32_t>(100 * (y - y1) / (a.h() * 0.6));
    qx_gamedata_roundrect(c, x1, y, x2, y + 1, 0, qx_gamedata_mix(kMarble, kVelvet, 10 + percent / 5));
  }
  for (double f = 0.02; f < 1; f += 0.12) block(c, a, f, 0.42, f + 0.1, 0.58, 2, qx_gamedata_mix(kMarble, kArch, 25));
  // The chandeliers, lit.
  for (double f : {0.2, 0.5, 0.8}) {
    qx_gamedata_line(c, a.x(f), a.y(0), a.x(f), a.y(0.08), 2, pal::gold);
    block(c, a, f - 0.05, 0.08, f + 0.05, 0.11, 3, pal::gold);
    for (double d : {-0.04, 0.0, 0.04}) qx_gamedata_disc(c, a.x(f + d), a.y(0.07), a.w() * 0.006, a.h() * 0.012, pal::cream);
  }
  // The floor, its boards running away from the eye.
  block(c, a, 0, 0.6, 1, 1, 0, qx_gamedata_mix(kTimber, pal::gold, 30));
  for (double f = 0.04; f < 1; f += 0.08)
    qx_gamedata_line(c, a.x(0.5 + (f - 0.5) * 0.6), a.y(0.6), a.x(f), a.y(1), 2, kTimber);
  qx_gamedata_line(c, x1, a.y(0.6), x2, a.y(0.6), 3, kArch);
  qx_gamedata_whereground(c, x1, a.y(0.6), x2, y2, {}, true);
}

void qx_gamedata_carnival_basilica(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  for (double f : {0.18, 0.5, 0.82}) qx_gamedata_disc(c, a.x(f), a.y(0.22), a.w() * 0.13, a.h() * 0.16, kDome);
  block(c, a, 0, 0.25, 1, 1, 4, kMarble);
  for (double f : {0.05, 0.24, 0.43, 0.62, 0.81}) {
    block(c, a, f, 0.5, f + 0.14, 1, 10, kArch);
    qx_gamedata_disc(c, a.x(f + 0.07), a.y(0.5), a.w() * 0.07, a.h() * 0.06, kArch);
  }
  qx_gamedata_line(c, a.x(0), a.y(0.42), a.x(1), a.y(0.42), 3, pal::gold);
}

void qx_gamedata_carnival_mask(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  mask(c, area{x1, y1, x2, y2}, pal::gold);
}

void qx_gamedata_garden_bridge(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_disc(c, a.x(0.5), a.y(0.75), a.w() * 0.5, a.h() * 0.45, kLacquer);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.95), a.w() * 0.4, a.h() * 0.4, qx_gamedata_mix(pal::dusk, pal::mist, 50));
  for (double f : {0.15, 0.35, 0.65, 0.85}) block(c, a, f - 0.02, 0.2, f + 0.02, 0.45, 1, kLacquer);
}

void qx_gamedata_garden_pagoda(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  for (int32_t i = 0; i < 4; ++i) {
    const double top = 0.1 + i * 0.22, inset = 0.3 - i * 0.07;
    block(c, a, inset + 0.08, top + 0.06, 1 - inset - 0.08, top + 0.22, 2, kTimber);
    qx_gamedata_polygon(c, {a.x(inset - 0.05), a.y(top + 0.08), a.x(0.5), a.y(top), a.x(1.05 - inset), a.y(top + 0.08)},
                        pal::ink);
  }
  qx_gamedata_line(c, a.x(0.5), a.y(0), a.x(0.5), a.y(0.1), 3, pal::gold);
}

void qx_gamedata_garden_armour(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.2, 0.9, 0.8, 1, 3, kTimber);
  block(c, a, 0.25, 0.3, 0.75, 0.75, 6, kLacquer);
  for (double y : {0.4, 0.5, 0.6}) qx_gamedata_line(c, a.x(0.27), a.y(y), a.x(0.73), a.y(y), 2, pal::gold);
  block(c, a, 0.1, 0.3, 0.25, 0.5, 4, kLacquer);
  block(c, a, 0.75, 0.3, 0.9, 0.5, 4, kLacquer);
  block(c, a, 0.3, 0.75, 0.45, 0.9, 2, pal::ink);
  block(c, a, 0.55, 0.75, 0.7, 0.9, 2, pal::ink);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.18), a.w() * 0.2, a.h() * 0.12, pal::ink);
  qx_gamedata_polygon(c, {a.x(0.3), a.y(0.1), a.x(0.5), a.y(0.0), a.x(0.7), a.y(0.1)}, pal::gold);
}

void qx_gamedata_garden_rug(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0.3, 1, 1, 4, qx_gamedata_mix(kPine, pal::cream, 40));
  for (double f : {0.25, 0.5, 0.75}) qx_gamedata_line(c, a.x(f), a.y(0.3), a.x(f), a.y(1), 2, kPine);
  block(c, a, 0, 0.3, 1, 0.36, 0, pal::ink);
}

void qx_gamedata_garden_katana(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.05, 0.7, 0.95, 0.8, 2, kTimber);
  block(c, a, 0.1, 0.8, 0.2, 1, 2, kTimber);
  block(c, a, 0.8, 0.8, 0.9, 1, 2, kTimber);
  qx_gamedata_line(c, a.x(0.05), a.y(0.5), a.x(0.95), a.y(0.35), a.h() * 0.05, kSteel);
  qx_gamedata_line(c, a.x(0.05), a.y(0.5), a.x(0.3), a.y(0.46), a.h() * 0.07, pal::ink);
}

// The old painting at the ball: in its gilt frame, a ball of long ago
// under a lit chandelier, masked pairs turning as the guests do tonight,
// the colours darkened by the years.
void qx_gamedata_carnival_ballpainting(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 3, qx_gamedata_mix(pal::gold, kTimber, 35));
  block(c, a, 0.07, 0.07, 0.93, 0.93, 0, qx_gamedata_mix(kVelvet, kTimber, 50));
  block(c, a, 0.07, 0.72, 0.93, 0.93, 0, qx_gamedata_mix(kTimber, pal::ink, 30));
  for (double x : {0.24, 0.76}) block(c, a, x - 0.05, 0.07, x + 0.05, 0.72, 0, qx_gamedata_mix(kMarble, kTimber, 45));
  // The chandelier: its chain, its ring of lights.
  qx_gamedata_line(c, a.x(0.5), a.y(0.07), a.x(0.5), a.y(0.17), a.w() * 0.012, pal::gold);
  block(c, a, 0.38, 0.17, 0.62, 0.2, 2, pal::gold);
  for (double x = 0.4; x < 0.61; x += 0.05)
    qx_gamedata_disc(c, a.x(x), a.y(0.15), a.w() * 0.014, a.h() * 0.02, qx_gamedata_mix(pal::gold, pal::cream, 60));
  // The dancers, a pair either side and one in the middle, further back,
  // under the varnish the years have browned.
  qx_gamedata_drawperson(c, "waltzer2:waveright+partner2:waveleft", qx_gamedata_framing::figure, a.x(0.4), a.y(0.3),
                         a.x(0.6), a.y(0.7));
  qx_gamedata_drawperson(c, "waltzer1:waveright+partner1:waveleft", qx_gamedata_framing::figure, a.x(0.1), a.y(0.36),
                         a.x(0.38), a.y(0.9));
  qx_gamedata_drawperson(c, "waltzer3:waveright+partner3:waveleft", qx_gamedata_framing::figure, a.x(0.62), a.y(0.36),
                         a.x(0.9), a.y(0.9));
  const qx_gamedata_rgb varnish = qx_gamedata_mix(kTimber, kVelvet, 30);
  for (int32_t y = static_cast<int32_t>(a.y(0.07)); y < static_cast<int32_t>(a.y(0.93)); ++y)
    for (int32_t x = static_cast<int32_t>(a.x(0.07)); x < static_cast<int32_t>(a.x(0.93)); ++x)
      qx_gamedata_blend(c, x, y, varnish, 90);
}

// The hall's chest standing open: the lid thrown back shows the three
// hollows cut for what a print needs (a brush, an ink stone with its well,
// a sheet of paper with a turned corner); at the bottom the carving to be
// printed, the mountain with the shrine at its top.
void qx_gamedata_garden_markedchest(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb wood{116, 80, 46}, dark{60, 44, 30}, lid = qx_gamedata_mix(wood, dark, 40);
  const qx_gamedata_rgb hollow = qx_gamedata_mix(dark, pal::ink, 40), rim = qx_gamedata_mix(wood, pal::cream, 30);
  qx_gamedata_polygon(c, {a.x(0.04), a.y(0.38), a.x(0.96), a.y(0.38), a.x(0.9), a.y(0.02), a.x(0.1), a.y(0.02)}, lid);
  // The brush: its long handle, the band, the pointed tuft.
  qx_gamedata_line(c, a.x(0.2), a.y(0.09), a.x(0.34), a.y(0.25), a.w() * 0.022, rim);
  qx_gamedata_line(c, a.x(0.2), a.y(0.08), a.x(0.33), a.y(0.23), a.w() * 0.016, hollow);
  qx_gamedata_polygon(c, {a.x(0.32), a.y(0.2), a.x(0.355), a.y(0.25), a.x(0.38), a.y(0.33)}, hollow);
  // The ink stone: a rounded slab, its well of ink at the top.
  block(c, a, 0.435, 0.075, 0.575, 0.335, 6, rim);
  block(c, a, 0.44, 0.08, 0.57, 0.33, 6, hollow);
  qx_gamedata_disc(c, a.x(0.505), a.y(0.14), a.w() * 0.04, a.h() * 0.035, pal::ink);
  // The sheet: an upright leaf, its top corner turned down.
  qx_gamedata_polygon(c, {a.x(0.64), a.y(0.08), a.x(0.76), a.y(0.08), a.x(0.8), a.y(0.13), a.x(0.8), a.y(0.33),
                          a.x(0.64), a.y(0.33)},
                      hollow);
  qx_gamedata_polygon(c, {a.x(0.76), a.y(0.08), a.x(0.8), a.y(0.13), a.x(0.76), a.y(0.13)}, rim);
  // The body, its dark inside and the carved plate at the bottom.
  block(c, a, 0, 0.38, 1, 1, 8, wood);
  block(c, a, 0.06, 0.4, 0.94, 0.62, 4, dark);
  block(c, a, 0.3, 0.44, 0.7, 0.6, 3, qx_gamedata_mix(pal::gold, dark, 30));
  qx_gamedata_line(c, a.x(0.33), a.y(0.58), a.x(0.5), a.y(0.49), 2, dark);
  qx_gamedata_line(c, a.x(0.5), a.y(0.49), a.x(0.67), a.y(0.58), 2, dark);
  qx_gamedata_polygon(c, {a.x(0.47), a.y(0.485), a.x(0.5), a.y(0.46), a.x(0.53), a.y(0.485)}, dark);
  block(c, a, 0.485, 0.485, 0.515, 0.5, 0, dark);
  block(c, a, 0, 0.66, 1, 0.72, 0, pal::gold);
  for (double f : {0.25, 0.5, 0.75}) qx_gamedata_disc(c, a.x(f), a.y(0.84), a.w() * 0.04, a.h() * 0.05, pal::ink);
}
