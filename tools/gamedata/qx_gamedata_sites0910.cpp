#include "gamedata/qx_gamedata_sites0910.h"

#include <cmath>
#include <tuple>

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

// An arched bridge of red lacquer seen from the side: its curved deck,
// the posts and the handrail following the curve, its feet in the water.
void qx_gamedata_garden_bridge(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  auto arch = [&](double u) { return 0.3 + 0.45 * (2 * u - 1) * (2 * u - 1); };
  qx_gamedata_fill(c, a.x1, a.y1, a.x2, a.y2, kLacquer, [&](double x, double y) {
    const double u = (x - a.x1) / a.w(), v = (y - a.y1) / a.h();
    return u >= 0.02 && u <= 0.98 && v >= arch(u) && v <= arch(u) + 0.14;
  });
  qx_gamedata_fill(c, a.x1, a.y1, a.x2, a.y2, qx_gamedata_mix(kLacquer, pal::ink, 30), [&](double x, double y) {
    const double u = (x - a.x1) / a.w(), v = (y - a.y1) / a.h();
    return u >= 0.02 && u <= 0.98 && v >= arch(u) + 0.1 && v <= arch(u) + 0.14;
  });
  for (double u = 0.06; u < 0.97; u += 0.11) {
    qx_gamedata_line(c, a.x(u), a.y(arch(u)), a.x(u), a.y(arch(u) - 0.2), a.w() * 0.012, kLacquer);
    qx_gamedata_line(c, a.x(u), a.y(arch(u) - 0.2), a.x(u + 0.11), a.y(arch(u + 0.11) - 0.2), a.w() * 0.01, kLacquer);
  }
  for (const double u : {0.1, 0.9}) block(c, a, u - 0.02, arch(u) + 0.1, u + 0.02, 1, 1, qx_gamedata_mix(kLacquer, pal::ink, 40));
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

// Tatami mats laid side by side: woven straw, each edged with black
// cloth, the weave's fine lines along them.
void qx_gamedata_garden_rug(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb straw{196, 188, 120}, edge{34, 34, 30};
  for (int32_t i = 0; i < 3; ++i) {
    const area m{a.x(i / 3.0), a.y(0.3), a.x((i + 1) / 3.0), a.y(1)};
    block(c, m, 0.01, 0, 0.99, 1, 2, edge);
    block(c, m, 0.06, 0.06, 0.94, 0.94, 1, straw);
    for (double f = 0.1; f < 0.92; f += 0.06)
      qx_gamedata_line(c, m.x(0.08), m.y(f), m.x(0.92), m.y(f), 1, qx_gamedata_mix(straw, pal::ink, 18));
  }
}

// A sword stand of dark wood: its shelf on two legs, two arms rising from
// the shelf with a notch at the top of each for the sword to lie in.
void qx_gamedata_garden_swordstand(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.05, 0.7, 0.95, 0.8, 2, kTimber);
  block(c, a, 0.1, 0.8, 0.2, 1, 2, kTimber);
  block(c, a, 0.8, 0.8, 0.9, 1, 2, kTimber);
  for (const double f : {0.2, 0.78}) {
    block(c, a, f - 0.025, 0.5, f + 0.025, 0.7, 1, kTimber);
    block(c, a, f - 0.035, 0.44, f - 0.015, 0.5, 0, kTimber);
    block(c, a, f + 0.015, 0.44, f + 0.035, 0.5, 0, kTimber);
  }
}

// The sword lying on its stand, held in the notches of both arms.
void qx_gamedata_garden_katana(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_garden_swordstand(c, x1, y1, x2, y2);
  qx_gamedata_line(c, a.x(0.05), a.y(0.47), a.x(0.95), a.y(0.47), a.h() * 0.05, kSteel);
  qx_gamedata_line(c, a.x(0.05), a.y(0.47), a.x(0.3), a.y(0.47), a.h() * 0.07, pal::ink);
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

namespace {

constexpr qx_gamedata_rgb kLagoon{40, 70, 96};
constexpr qx_gamedata_rgb kPaving{186, 172, 150};
constexpr qx_gamedata_rgb kIstrian{232, 226, 210};
constexpr qx_gamedata_rgb kOchre{196, 140, 90};
constexpr qx_gamedata_rgb kRose{188, 110, 100};
constexpr qx_gamedata_rgb kDamask{120, 30, 44};

// The evening sky over the town, deep blue above, warm low down.
void eveningsky(qx_gamedata_canvas& c, const area& a, double bottom) {
  qx_gamedata_sky(c, a, bottom, {30, 36, 86}, {210, 120, 96});
}

// A row of the town's houses: tall narrow fronts of ochre and rose, their
// arched windows lit, between the given heights.
void housefronts(qx_gamedata_canvas& c, const area& a, double top, double bottom) {
  const qx_gamedata_rgb fronts[] = {kOchre, kRose, {210, 180, 120}, {170, 96, 70}};
  int32_t i = 0;
  for (double x = 0; x < 1; x += 0.11, ++i) {
    const double t = top + (i % 3) * 0.04;
    block(c, a, x, t, x + 0.11, bottom, 0, fronts[i % 4]);
    block(c, a, x, t, x + 0.11, t + 0.015, 0, qx_gamedata_mix(fronts[i % 4], pal::ink, 35));
    for (double wy = t + 0.05; wy < bottom - 0.06; wy += 0.09)
      for (double wx : {x + 0.02, x + 0.065}) {
        const area w{a.x(wx), a.y(wy), a.x(wx + 0.025), a.y(wy + 0.05)};
        qx_gamedata_disc(c, w.x(0.5), w.y(0.25), w.w() * 0.5, w.h() * 0.25, (i + static_cast<int32_t>(wy * 20)) % 3 ? pal::gold : pal::ink);
        block(c, w, 0, 0.25, 1, 1, 0, (i + static_cast<int32_t>(wy * 20)) % 3 ? pal::gold : pal::ink);
      }
  }
}

// A heavy velvet curtain hanging in folds, gathered by a gold tie.
void drape(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0, 0, 1, 1, 0, kVelvet);
  for (double f = 0.1; f < 1; f += 0.2) block(c, a, f, 0, f + 0.07, 1, 0, qx_gamedata_mix(kVelvet, pal::ink, 30));
  for (double f = 0.02; f < 1; f += 0.2) block(c, a, f, 0, f + 0.03, 1, 0, qx_gamedata_mix(kVelvet, pal::cream, 15));
  block(c, a, -0.02, 0.55, 1.02, 0.6, 3, pal::gold);
  block(c, a, 0, 0.97, 1, 1, 0, pal::gold);
}

// An open locket: its two gold halves side by side on their hinge, the
// chain trailing.
void openlocket(qx_gamedata_canvas& c, const area& a, bool note) {
  for (double f = 0.0; f < 0.9; f += 0.05)
    qx_gamedata_disc(c, a.x(0.5 + 0.45 * std::cos(f * 3.5 + 1.2)), a.y(0.12 + 0.1 * std::sin(f * 5)), a.w() * 0.008,
                     a.w() * 0.008, pal::gold);
  for (const double f : {0.3, 0.7}) {
    qx_gamedata_disc(c, a.x(f), a.y(0.55), a.w() * 0.19, a.h() * 0.32, qx_gamedata_mix(pal::gold, kTimber, 25));
    qx_gamedata_disc(c, a.x(f), a.y(0.55), a.w() * 0.16, a.h() * 0.28, pal::gold);
    qx_gamedata_disc(c, a.x(f), a.y(0.55), a.w() * 0.12, a.h() * 0.22, qx_gamedata_mix(pal::gold, kTimber, 45));
  }
  block(c, a, 0.47, 0.5, 0.53, 0.6, 2, qx_gamedata_mix(pal::gold, kTimber, 30));
  if (note) {
    // The note folded small inside the right half, a line of ink on it.
    qx_gamedata_polygon(c, {a.x(0.62), a.y(0.42), a.x(0.78), a.y(0.4), a.x(0.8), a.y(0.68), a.x(0.64), a.y(0.7)}, pal::paper);
    qx_gamedata_line(c, a.x(0.63), a.y(0.55), a.x(0.79), a.y(0.54), 2, qx_gamedata_mix(pal::paper, pal::ink, 25));
    for (const double y : {0.47, 0.61}) qx_gamedata_line(c, a.x(0.66), a.y(y), a.x(0.76), a.y(y - 0.01), 2, pal::ink);
  }
}

}  // namespace

// The town's great square at nightfall: the evening sky, the long arcaded
// fronts closing it at the back, the pale paving drawn in a pattern of
// white bands, and the dark water of the canal along its front left
// corner, by its quay.
void qx_gamedata_carnival_square(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  eveningsky(c, a, 0.42);
  // The arcaded fronts: two storeys of arches over a portico.
  block(c, a, 0, 0.3, 1, 0.58, 0, kIstrian);
  block(c, a, 0, 0.3, 1, 0.32, 0, qx_gamedata_mix(kIstrian, pal::ink, 30));
  for (double x = 0.005; x < 1; x += 0.04) {
    for (const double y : {0.35, 0.43}) {
      qx_gamedata_disc(c, a.x(x + 0.015), a.y(y), a.w() * 0.011, a.h() * 0.012, qx_gamedata_mix(kArch, pal::gold, 25));
      block(c, a, x + 0.004, y, x + 0.026, y + 0.045, 0, qx_gamedata_mix(kArch, pal::gold, 25));
    }
    qx_gamedata_disc(c, a.x(x + 0.015), a.y(0.51), a.w() * 0.014, a.h() * 0.014, qx_gamedata_mix(kArch, pal::ink, 20));
    block(c, a, x + 0.001, 0.51, x + 0.029, 0.58, 0, qx_gamedata_mix(kArch, pal::ink, 20));
  }
  // The paving, its white bands running toward the basilica.
  block(c, a, 0, 0.58, 1, 1, 0, kPaving);
  qx_gamedata_whereground(c, a.x1, a.y(0.58), a.x2, a.y2, {}, true);
  for (double y = 0.62; y < 1; y += 0.08) block(c, a, 0, y, 1, y + 0.008, 0, kIstrian);
  for (double f = -0.6; f < 1.6; f += 0.2)
    qx_gamedata_line(c, a.x(0.5 + (f - 0.5) * 0.35), a.y(0.58), a.x(f), a.y(1), 3, kIstrian);
  // The canal's water along the front left, the quay's stone edge.
  qx_gamedata_polygon(c, {a.x(0), a.y(0.7), a.x(0.27), a.y(0.7), a.x(0.27), a.y(1), a.x(0), a.y(1)}, kLagoon);
  for (double y = 0.74; y < 1; y += 0.06)
    qx_gamedata_line(c, a.x(0.02), a.y(y), a.x(0.22), a.y(y), 2, qx_gamedata_mix(kLagoon, pal::cream, 25));
  block(c, a, 0.27, 0.7, 0.285, 1, 0, kIstrian);
  block(c, a, 0, 0.685, 0.285, 0.7, 0, kIstrian);
}

// A canal at night between the town's houses: their fronts rising from
// the dark water, the far bank's lit windows, the quay of stone along the
// near side where one comes out.
void qx_gamedata_carnival_canal(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  eveningsky(c, a, 0.3);
  housefronts(c, a, 0.08, 0.56);
  block(c, a, 0, 0.56, 1, 0.84, 0, kLagoon);
  for (double y = 0.6; y < 0.84; y += 0.05)
    for (double x = 0.03 + y * 0.2; x < 1; x += 0.17)
      qx_gamedata_line(c, a.x(x), a.y(y), a.x(x + 0.06), a.y(y), 2, qx_gamedata_mix(kLagoon, pal::gold, 30));
  block(c, a, 0, 0.84, 1, 1, 0, kPaving);
  block(c, a, 0, 0.84, 1, 0.86, 0, kIstrian);
  qx_gamedata_whereground(c, a.x1, a.y(0.84), a.x2, a.y2, {}, true);
  for (double x = 0.08; x < 1; x += 0.14) block(c, a, x, 0.86, x + 0.004, 1, 0, qx_gamedata_mix(kPaving, pal::ink, 25));
}

// A gondola afloat: the long black hull rising at both ends, the steel
// comb of its prow, the gondolier's oar at the stern, a red seat.
void qx_gamedata_carnival_gondola(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb hull{24, 24, 30};
  qx_gamedata_polygon(c, {a.x(0.02), a.y(0.35), a.x(0.12), a.y(0.7), a.x(0.5), a.y(0.8), a.x(0.88), a.y(0.68), a.x(0.97),
                          a.y(0.3), a.x(0.9), a.y(0.58), a.x(0.5), a.y(0.66), a.x(0.1), a.y(0.6)},
                      hull);
  qx_gamedata_polygon(c, {a.x(0.12), a.y(0.6), a.x(0.5), a.y(0.66), a.x(0.88), a.y(0.58), a.x(0.86), a.y(0.66),
                          a.x(0.5), a.y(0.76), a.x(0.14), a.y(0.68)},
                      qx_gamedata_mix(hull, pal::cream, 12));
  // The prow's comb of steel, its six teeth.
  qx_gamedata_polygon(c, {a.x(0.94), a.y(0.2), a.x(0.99), a.y(0.2), a.x(0.99), a.y(0.4), a.x(0.94), a.y(0.42)}, kSteel);
  for (double y = 0.26; y < 0.4; y += 0.03) qx_gamedata_line(c, a.x(0.92), a.y(y), a.x(0.94), a.y(y), 2, kSteel);
  block(c, a, 0.42, 0.5, 0.58, 0.62, 4, kVelvet);
  block(c, a, 0.44, 0.46, 0.56, 0.52, 3, pal::gold);
  // The oar on its fork at the stern.
  qx_gamedata_line(c, a.x(0.16), a.y(0.58), a.x(0.17), a.y(0.38), a.w() * 0.008, kTimber);
  qx_gamedata_line(c, a.x(0.02), a.y(0.1), a.x(0.34), a.y(0.95), a.w() * 0.007, qx_gamedata_mix(kTimber, pal::cream, 20));
  // The water line under it.
  for (double f = 0.05; f < 0.95; f += 0.12) qx_gamedata_line(c, a.x(f), a.y(0.84), a.x(f + 0.07), a.y(0.84), 2, pal::mist);
}

// The sweets stall: under its striped awning, ribbons of every colour
// hanging in a fringe; on the counter, jars of sweets.
void qx_gamedata_carnival_sweetstall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.04, 0.18, 0.08, 1, 1, kTimber);
  block(c, a, 0.92, 0.18, 0.96, 1, 1, kTimber);
  for (int32_t i = 0; i < 6; ++i) block(c, a, i / 6.0, 0, (i + 1) / 6.0, 0.16, 2, i % 2 ? pal::cream : kLacquer);
  const qx_gamedata_rgb ribbons[] = {kLacquer, {230, 190, 40}, {60, 130, 200}, {90, 170, 90}, {200, 90, 170}};
  int32_t n = 0;
  for (double f = 0.1; f < 0.9; f += 0.045, ++n)
    qx_gamedata_line(c, a.x(f), a.y(0.16), a.x(f + 0.01 * (n % 3 - 1)), a.y(0.32 + 0.05 * (n % 4)), a.w() * 0.012,
                     ribbons[n % 5]);
  block(c, a, 0.02, 0.6, 0.98, 0.7, 2, kTimber);
  block(c, a, 0.06, 0.7, 0.94, 1, 2, qx_gamedata_mix(kTimber, pal::ink, 30));
  for (int32_t i = 0; i < 4; ++i) {
    const area jar{a.x(0.1 + i * 0.21), a.y(0.4), a.x(0.26 + i * 0.21), a.y(0.6)};
    block(c, jar, 0, 0.12, 1, 1, 6, qx_gamedata_mix(kSteel, pal::cream, 40));
    for (int32_t k = 0; k < 6; ++k)
      qx_gamedata_disc(c, jar.x(0.2 + 0.3 * (k % 3)), jar.y(0.45 + 0.25 * (k / 3)), jar.w() * 0.11, jar.w() * 0.11,
                       ribbons[(i + k) % 5]);
    block(c, jar, 0.15, 0, 0.85, 0.14, 3, kTimber);
  }
}

// The mask seller's stand: a board on its easel with two rows of five
// masks of every colour, the lovers' pair among them on the top row.
void qx_gamedata_carnival_maskstall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.1, 0.85, 0.16, 1, 1, kTimber);
  block(c, a, 0.84, 0.85, 0.9, 1, 1, kTimber);
  block(c, a, 0, 0, 1, 0.88, 4, kTimber);
  block(c, a, 0.03, 0.03, 0.97, 0.85, 2, kVelvet);
  const qx_gamedata_rgb colours[] = {pal::gold, {60, 150, 170}, kLacquer, pal::cream, {90, 140, 220},
                                     {200, 200, 210}, {70, 140, 80}, {150, 90, 200}, pal::paper, {240, 160, 60}};
  for (int32_t i = 0; i < 10; ++i) {
    const double fx = 0.05 + (i % 5) * 0.185, fy = 0.06 + (i / 5) * 0.4;
    mask(c, {a.x(fx), a.y(fy), a.x(fx + 0.17), a.y(fy + 0.36)}, colours[i]);
  }
}

// A ballroom of the palace: walls hung with red damask between gilt
// pilasters, candles lit on the walls, a polished floor of wood whose
// boards run from the back wall towards the onlooker.
namespace {

constexpr double kBallhorizon = 0.42;
// The screen rows the dance's band of floor covers in the ballroom.
constexpr double kBandtop = 480.0 / 768.0, kBandbottom = 752.0 / 768.0;

// The floor's boards, as the room's rows fy1 to fy2 show them, drawn into
// the rectangle a: one line from the back wall to the front edge for each.
void boards(qx_gamedata_canvas& c, const area& a, double fy1, double fy2) {
  for (double x = 0.0; x < 1; x += 0.06) {
    const double back = 0.5 + (x - 0.5) * 0.6;
    const auto at = [&](double fy) { return back + (x - back) * (fy - kBallhorizon) / (1 - kBallhorizon); };
    qx_gamedata_line(c, a.x(at(fy1)), a.y(0), a.x(at(fy2)), a.y(1), 2, qx_gamedata_mix(kTimber, pal::ink, 15));
  }
}

}  // namespace

void qx_gamedata_carnival_ballroom(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const double h = kBallhorizon;
  block(c, a, 0, 0, 1, h, 0, kDamask);
  for (double y = 0.04; y < h - 0.02; y += 0.08)
    for (double x = 0.02 + (static_cast<int32_t>(y * 12.5) % 2) * 0.04; x < 1; x += 0.08)
      qx_gamedata_disc(c, a.x(x), a.y(y), a.w() * 0.01, a.h() * 0.018, qx_gamedata_mix(kDamask, pal::gold, 25));
  block(c, a, 0, 0, 1, 0.05, 0, qx_gamedata_mix(pal::gold, kTimber, 30));
  for (double x = 0.0; x <= 1.0; x += 0.25) {
    block(c, a, x - 0.015, 0.05, x + 0.015, h, 0, qx_gamedata_mix(pal::gold, kTimber, 20));
    qx_gamedata_disc(c, a.x(x), a.y(0.2), a.w() * 0.012, a.h() * 0.02, pal::cream);
  }
  block(c, a, 0, h, 1, 1, 0, qx_gamedata_mix(kTimber, kOchre, 35));
  qx_gamedata_whereground(c, a.x1, a.y(h), a.x2, a.y2, {}, true);
  boards(c, area{a.x1, a.y(h), a.x2, a.y2}, h, 1);
  block(c, a, 0, h - 0.005, 1, h + 0.005, 0, qx_gamedata_mix(pal::gold, kTimber, 30));
}

// The ballroom's floor alone, filling the rectangle: the band of it the
// dance's rows stand on, its boards running on as the room's do there.
void qx_gamedata_carnival_ballfloor(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 0, qx_gamedata_mix(kTimber, kOchre, 35));
  qx_gamedata_whereground(c, a.x1, a.y1, a.x2, a.y2, {}, true);
  boards(c, a, kBandtop, kBandbottom);
}

// The ball's buffet: a long table under a white cloth falling to the
// floor, laid with a tiered cake, bowls of fruit, a silver jug and glasses
// between two lit candlesticks.
void qx_gamedata_carnival_buffet(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.02, 0.45, 0.98, 1, 2, pal::paper);
  block(c, a, 0, 0.42, 1, 0.5, 2, pal::cream);
  for (double x = 0.1; x < 0.95; x += 0.1) qx_gamedata_line(c, a.x(x), a.y(0.52), a.x(x), a.y(0.98), 1, qx_gamedata_mix(pal::paper, pal::ink, 15));
  for (double x : {0.06, 0.9}) {
    block(c, a, x, 0.14, x + 0.04, 0.42, 1, pal::gold);
    qx_gamedata_disc(c, a.x(x + 0.02), a.y(0.1), a.w() * 0.012, a.h() * 0.04, {250, 200, 80});
  }
  block(c, a, 0.36, 0.3, 0.6, 0.42, 2, pal::cream);
  block(c, a, 0.4, 0.18, 0.56, 0.3, 2, pal::cream);
  block(c, a, 0.44, 0.08, 0.52, 0.18, 2, kLacquer);
  const qx_gamedata_rgb fruit[] = {kLacquer, {240, 160, 60}, {90, 170, 90}, {150, 90, 200}};
  for (double x : {0.14, 0.66}) {
    block(c, a, x, 0.34, x + 0.16, 0.42, 3, kSteel);
    for (int32_t k = 0; k < 5; ++k)
      qx_gamedata_disc(c, a.x(x + 0.03 + 0.025 * k), a.y(0.3 - 0.03 * (k % 2)), a.w() * 0.022, a.w() * 0.022, fruit[k % 4]);
  }
  block(c, a, 0.84, 0.22, 0.88, 0.42, 2, kSteel);
  for (double x : {0.3, 0.62}) block(c, a, x, 0.32, x + 0.025, 0.42, 1, qx_gamedata_mix(kSteel, pal::paper, 50));
}

// The ball's musicians on their dais, behind its gilt rail: a violinist,
// a cellist and a flautist, each playing.
void qx_gamedata_carnival_musicians(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const char* const players[] = {"musician1", "musician2", "musician3"};
  for (int32_t i = 0; i < 3; ++i) {
    const area p{a.x(i / 3.0), a.y(0), a.x((i + 1) / 3.0), a.y(0.86)};
    qx_gamedata_drawperson(c, players[i], qx_gamedata_framing::bust, p.x1, p.y1, p.x2, p.y2);
    const qx_gamedata_rgb wood{160, 84, 40};
    if (i == 0) {
      qx_gamedata_disc(c, p.x(0.62), p.y(0.66), p.w() * 0.1, p.h() * 0.07, wood);
      qx_gamedata_line(c, p.x(0.62), p.y(0.62), p.x(0.38), p.y(0.5), p.w() * 0.025, pal::ink);
      qx_gamedata_line(c, p.x(0.2), p.y(0.75), p.x(0.85), p.y(0.5), 2, kSteel);
    } else if (i == 1) {
      qx_gamedata_disc(c, p.x(0.5), p.y(0.78), p.w() * 0.2, p.h() * 0.16, wood);
      qx_gamedata_line(c, p.x(0.5), p.y(0.66), p.x(0.5), p.y(0.28), p.w() * 0.03, pal::ink);
      qx_gamedata_line(c, p.x(0.2), p.y(0.74), p.x(0.82), p.y(0.8), 2, kSteel);
    } else {
      qx_gamedata_line(c, p.x(0.44), p.y(0.4), p.x(0.95), p.y(0.58), p.w() * 0.03, kSteel);
    }
  }
  block(c, a, 0, 0.8, 1, 1, 2, qx_gamedata_mix(pal::gold, kTimber, 30));
  for (double f = 0.04; f < 1; f += 0.06) block(c, a, f, 0.84, f + 0.02, 0.98, 2, qx_gamedata_mix(pal::gold, kTimber, 10));
}

// A velvet curtain drawn back beside a tall window, where one can slip
// behind it.
void qx_gamedata_carnival_curtain(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  drape(c, area{x1, y1, x2, y2});
}

// Broad stone steps going down to the water's edge.
void qx_gamedata_carnival_steps(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  for (int32_t i = 0; i < 5; ++i) {
    const double top = i * 0.2;
    block(c, a, 0, top, 1, top + 0.2, 0, qx_gamedata_mix(kIstrian, pal::ink, 10 + i * 6));
    block(c, a, 0, top, 1, top + 0.04, 0, kIstrian);
  }
  qx_gamedata_whereground(c, a.x1, a.y1, a.x2, a.y2, {}, true);
}

// The dancer's locket seen close, open: a folded note in it, or empty.
void qx_gamedata_carnival_locketnote(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  openlocket(c, area{x1, y1, x2, y2}, true);
}

void qx_gamedata_carnival_locketempty(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  openlocket(c, area{x1, y1, x2, y2}, false);
}

// The locket lying dropped, shut, its chain spilt beside it.
void qx_gamedata_carnival_locket(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  for (double f = 0.0; f < 1; f += 0.06)
    qx_gamedata_disc(c, a.x(0.1 + 0.5 * f), a.y(0.6 + 0.25 * std::sin(f * 6)), a.w() * 0.015, a.w() * 0.015, pal::gold);
  qx_gamedata_disc(c, a.x(0.72), a.y(0.55), a.w() * 0.2, a.h() * 0.32, qx_gamedata_mix(pal::gold, kTimber, 25));
  qx_gamedata_disc(c, a.x(0.72), a.y(0.55), a.w() * 0.17, a.h() * 0.28, pal::gold);
  qx_gamedata_disc(c, a.x(0.72), a.y(0.55), a.w() * 0.08, a.h() * 0.13, qx_gamedata_mix(pal::gold, kTimber, 40));
}

namespace {

constexpr qx_gamedata_rgb kGravel{206, 204, 196};
constexpr qx_gamedata_rgb kPlaster{236, 232, 220};
constexpr qx_gamedata_rgb kRoof{54, 58, 66};
constexpr qx_gamedata_rgb kMoss{86, 126, 70};
constexpr qx_gamedata_rgb kCarp{236, 118, 40};

// A roof of dark tiles whose eaves turn up at both ends.
void curvedroof(qx_gamedata_canvas& c, const area& a) {
  qx_gamedata_polygon(c, {a.x(-0.04), a.y(0.7), a.x(0.08), a.y(0.82), a.x(0.92), a.y(0.82), a.x(1.04), a.y(0.7),
                          a.x(0.86), a.y(0.62), a.x(0.72), a.y(0), a.x(0.28), a.y(0), a.x(0.14), a.y(0.62)},
                      kRoof);
  for (double f = 0.2; f < 0.82; f += 0.07) qx_gamedata_line(c, a.x(f), a.y(0.05), a.x(f), a.y(0.78), 2, qx_gamedata_mix(kRoof, pal::cream, 15));
}

// Paper screens in a wooden lattice: a sliding door's panes.
void shoji(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0, 0, 1, 1, 0, kTimber);
  block(c, a, 0.05, 0.03, 0.95, 0.97, 0, kPlaster);
  for (double f = 0.05; f < 0.96; f += 0.15) block(c, a, f, 0.03, f + 0.02, 0.97, 0, kTimber);
  for (double f = 0.03; f < 0.96; f += 0.12) block(c, a, 0.05, f, 0.95, f + 0.012, 0, kTimber);
  block(c, a, 0.49, 0, 0.51, 1, 0, kTimber);
}

}  // namespace

// The dojo's garden under the day's sky: the mountain far off, the garden
// wall with its tiled cap, pines and shrubs, the raked gravel; on the
// right, where the wall ends, a grassy hill rises from the gravel, its
// crest the ground the pagoda stands on.
void qx_gamedata_garden_ground(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_sky(c, a, 0.5, {120, 174, 226}, {226, 234, 238});
  qx_gamedata_polygon(c, {a.x(0.3), a.y(0.48), a.x(0.55), a.y(0.1), a.x(0.8), a.y(0.48)}, qx_gamedata_mix({120, 130, 160}, pal::cream, 30));
  qx_gamedata_polygon(c, {a.x(0.5), a.y(0.16), a.x(0.55), a.y(0.1), a.x(0.6), a.y(0.16)}, pal::paper);
  qx_gamedata_disc(c, a.x(0.15), a.y(0.5), a.w() * 0.3, a.h() * 0.14, qx_gamedata_mix(kPine, kMoss, 40));
  // The wall round the garden: white plaster under a cap of dark tiles,
  // ended by a post before the hill.
  block(c, a, 0, 0.44, 0.74, 0.6, 0, kPlaster);
  block(c, a, -0.01, 0.42, 0.75, 0.46, 2, kRoof);
  for (double f = 0.0; f < 0.74; f += 0.125) block(c, a, f, 0.46, f + 0.006, 0.6, 0, qx_gamedata_mix(kPlaster, kTimber, 25));
  block(c, a, 0.735, 0.42, 0.75, 0.6, 0, kTimber);
  qx_gamedata_polygon(c, {a.x(0.75), a.y(0.6), a.x(0.75), a.y(0.47), a.x(0.86), a.y(0.44), a.x(1.01), a.y(0.46),
                          a.x(1.01), a.y(0.6)},
                      qx_gamedata_mix(kPine, {120, 174, 226}, 45));
  const qx_gamedata_rgb hill = qx_gamedata_mix(kMoss, kPine, 30);
  qx_gamedata_polygon(c, {a.x(0.75), a.y(0.6), a.x(0.75), a.y(0.5), a.x(0.8), a.y(0.56), a.x(0.96), a.y(0.56),
                          a.x(1.01), a.y(0.52), a.x(1.01), a.y(0.6)},
                      hill);
  qx_gamedata_whereground(c, a.x(0.78), a.y(0.56), a.x(0.97), a.y(0.6), hill);
  for (const double f : {0.06, 0.47, 0.92}) {
    qx_gamedata_line(c, a.x(f), a.y(0.6), a.x(f + 0.01), a.y(0.3), a.w() * 0.012, kTimber);
    for (const double d : {-0.05, 0.0, 0.05})
      qx_gamedata_disc(c, a.x(f + d), a.y(0.33 + std::abs(d)), a.w() * 0.05, a.h() * 0.035, kPine);
  }
  // The gravel, raked in long lines; moss and round shrubs along its edge.
  block(c, a, 0, 0.6, 1, 1, 0, kGravel);
  qx_gamedata_whereground(c, a.x1, a.y(0.6), a.x2, a.y2, {}, true);
  for (double y = 0.63; y < 1; y += 0.03) qx_gamedata_line(c, a.x(0), a.y(y), a.x(1), a.y(y), 1, qx_gamedata_mix(kGravel, pal::ink, 12));
  for (const double f : {0.02, 0.12, 0.5, 0.62})
    qx_gamedata_disc(c, a.x(f + 0.04), a.y(0.61), a.w() * 0.05, a.h() * 0.04, kMoss);
}

// The hall of the dojo seen from the garden: its roof of dark tiles turned
// up at the eaves, white walls between wooden posts, the sliding door of
// paper screens shut, two steps up to it.
void qx_gamedata_garden_dojo(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.06, 0.26, 0.94, 0.92, 0, kPlaster);
  for (const double f : {0.06, 0.28, 0.7, 0.9}) block(c, a, f, 0.26, f + 0.04, 0.92, 0, kTimber);
  block(c, a, 0.06, 0.26, 0.94, 0.3, 0, kTimber);
  curvedroof(c, {a.x(0), a.y(0), a.x(1), a.y(0.32)});
  shoji(c, {a.x(0.32), a.y(0.36), a.x(0.7), a.y(0.88)});
  block(c, a, 0.04, 0.88, 0.96, 0.94, 0, qx_gamedata_mix(kTimber, pal::ink, 25));
  block(c, a, 0.24, 0.94, 0.78, 1, 0, qx_gamedata_mix(kGravel, pal::ink, 25));
}

// The same hall's sliding door alone, shut: paper screens in wood.
void qx_gamedata_garden_dojodoor(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  shoji(c, area{x1, y1, x2, y2});
}

// A pond among stones, the carp turning in it.
void qx_gamedata_garden_pond(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  for (const double f : {0.08, 0.3, 0.7, 0.92})
    qx_gamedata_disc(c, a.x(f), a.y(f < 0.5 ? 0.2 : 0.8), a.w() * 0.08, a.h() * 0.1, qx_gamedata_mix(kGravel, pal::ink, 35));
  qx_gamedata_disc(c, a.x(0.5), a.y(0.5), a.w() * 0.48, a.h() * 0.44, qx_gamedata_mix(kGravel, pal::ink, 30));
  qx_gamedata_disc(c, a.x(0.5), a.y(0.52), a.w() * 0.44, a.h() * 0.38, {54, 110, 130});
  for (const auto& [fx, fy, d] : {std::tuple{0.35, 0.45, 1.0}, std::tuple{0.6, 0.62, -1.0}, std::tuple{0.55, 0.4, 1.0}}) {
    qx_gamedata_disc(c, a.x(fx), a.y(fy), a.w() * 0.06, a.h() * 0.035, fx > 0.5 ? pal::cream : kCarp);
    qx_gamedata_polygon(c, {a.x(fx - d * 0.05), a.y(fy), a.x(fx - d * 0.1), a.y(fy - 0.04), a.x(fx - d * 0.1), a.y(fy + 0.04)},
                        kCarp);
  }
  for (const double f : {0.25, 0.72}) qx_gamedata_line(c, a.x(f), a.y(0.7), a.x(f + 0.1), a.y(0.7), 2, qx_gamedata_mix({54, 110, 130}, pal::cream, 35));
}

// Inside the dojo's hall: walls of white plaster between dark posts under
// a great beam, a floor of polished boards.
void qx_gamedata_garden_hall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 0.6, 0, kPlaster);
  block(c, a, 0, 0, 1, 0.08, 0, qx_gamedata_mix(kTimber, pal::ink, 20));
  block(c, a, 0, 0.14, 1, 0.18, 0, kTimber);
  for (double f = 0.0; f <= 1.0; f += 0.2) block(c, a, f - 0.015, 0.08, f + 0.015, 0.6, 0, kTimber);
  block(c, a, 0, 0.6, 1, 1, 0, qx_gamedata_mix(kTimber, pal::gold, 25));
  qx_gamedata_whereground(c, a.x1, a.y(0.6), a.x2, a.y2, {}, true);
  for (double y = 0.64; y < 1; y += 0.05) block(c, a, 0, y, 1, y + 0.004, 0, kTimber);
  block(c, a, 0, 0.595, 1, 0.61, 0, qx_gamedata_mix(kTimber, pal::ink, 30));
}

// A small shrine high in the mountains: its vermilion gate before the
// hall under a curved roof.
void qx_gamedata_garden_shrine(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.3, 0.4, 0.9, 0.95, 0, qx_gamedata_mix(kTimber, kLacquer, 30));
  curvedroof(c, {a.x(0.24), a.y(0.18), a.x(0.96), a.y(0.46)});
  block(c, a, 0.52, 0.55, 0.68, 0.95, 0, qx_gamedata_mix(kTimber, pal::ink, 50));
  block(c, a, 0.26, 0.95, 0.94, 1, 0, qx_gamedata_mix(kGravel, pal::ink, 20));
  // The gate: two posts, the two beams, the upper one curving up.
  for (const double f : {0.06, 0.34}) block(c, a, f, 0.34, f + 0.04, 1, 0, kLacquer);
  block(c, a, 0.02, 0.42, 0.42, 0.46, 0, kLacquer);
  qx_gamedata_polygon(c, {a.x(-0.02), a.y(0.28), a.x(0.22), a.y(0.33), a.x(0.46), a.y(0.28), a.x(0.46), a.y(0.34),
                          a.x(0.22), a.y(0.38), a.x(-0.02), a.y(0.34)},
                      pal::ink);
}

// Inside the shrine: dark wooden walls, the straw rope hung with its paper
// strips over the altar's shelf, two lanterns lit.
void qx_gamedata_garden_shrineinside(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 0.7, 0, qx_gamedata_mix(kTimber, pal::ink, 30));
  for (double f = 0.0; f <= 1.0; f += 0.25) block(c, a, f - 0.02, 0, f + 0.02, 0.7, 0, qx_gamedata_mix(kTimber, pal::ink, 55));
  qx_gamedata_polygon(c, {a.x(0.05), a.y(0.08), a.x(0.5), a.y(0.16), a.x(0.95), a.y(0.08), a.x(0.95), a.y(0.12),
                          a.x(0.5), a.y(0.2), a.x(0.05), a.y(0.12)},
                      {200, 180, 110});
  for (const double f : {0.2, 0.4, 0.6, 0.8}) {
    const double y = 0.1 + 0.08 * (1 - std::abs(f - 0.5) * 2);
    qx_gamedata_polygon(c, {a.x(f - 0.015), a.y(y + 0.02), a.x(f + 0.015), a.y(y + 0.04), a.x(f - 0.015), a.y(y + 0.07),
                            a.x(f + 0.015), a.y(y + 0.1)},
                        pal::paper);
  }
  for (const double f : {0.08, 0.92}) {
    qx_gamedata_line(c, a.x(f), a.y(0.2), a.x(f), a.y(0.3), 2, pal::ink);
    block(c, a, f - 0.035, 0.3, f + 0.035, 0.42, 6, qx_gamedata_mix(pal::gold, pal::cream, 40));
  }
  block(c, a, 0, 0.7, 1, 1, 0, qx_gamedata_mix(kTimber, pal::gold, 15));
  qx_gamedata_whereground(c, a.x1, a.y(0.7), a.x2, a.y2, {}, true);
  block(c, a, 0, 0.695, 1, 0.71, 0, pal::ink);
}

// The print the chest's carving gave, on its sheet of rice paper: in ink
// the mountain with the shrine at its top, the dojo's roofs at its foot,
// the samurai's red seal in the corner.
void qx_gamedata_garden_print(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb ink{40, 40, 44}, rice{246, 240, 222};
  block(c, a, 0, 0, 1, 1, 2, qx_gamedata_mix(rice, kTimber, 20));
  block(c, a, 0.02, 0.02, 0.98, 0.98, 1, rice);
  qx_gamedata_polygon(c, {a.x(0.1), a.y(0.82), a.x(0.38), a.y(0.3), a.x(0.5), a.y(0.22), a.x(0.62), a.y(0.32),
                          a.x(0.9), a.y(0.82)},
                      qx_gamedata_mix(ink, rice, 70));
  qx_gamedata_line(c, a.x(0.38), a.y(0.3), a.x(0.5), a.y(0.22), 3, ink);
  qx_gamedata_line(c, a.x(0.5), a.y(0.22), a.x(0.62), a.y(0.32), 3, ink);
  qx_gamedata_line(c, a.x(0.1), a.y(0.82), a.x(0.38), a.y(0.3), 3, ink);
  qx_gamedata_line(c, a.x(0.62), a.y(0.32), a.x(0.9), a.y(0.82), 3, ink);
  // The shrine at the top: its gate and its little roof.
  for (const double f : {0.46, 0.5}) qx_gamedata_line(c, a.x(f), a.y(0.21), a.x(f), a.y(0.14), 2, pal::stop);
  qx_gamedata_line(c, a.x(0.445), a.y(0.14), a.x(0.515), a.y(0.14), 3, pal::stop);
  qx_gamedata_polygon(c, {a.x(0.52), a.y(0.19), a.x(0.55), a.y(0.13), a.x(0.58), a.y(0.19)}, ink);
  // The dojo at the foot: two roofs.
  for (const double f : {0.22, 0.34}) {
    qx_gamedata_polygon(c, {a.x(f - 0.06), a.y(0.86), a.x(f), a.y(0.8), a.x(f + 0.06), a.y(0.86)}, ink);
    block(c, a, f - 0.04, 0.86, f + 0.04, 0.92, 0, qx_gamedata_mix(ink, rice, 50));
  }
  // The seal.
  block(c, a, 0.78, 0.8, 0.9, 0.94, 2, pal::stop);
  qx_gamedata_line(c, a.x(0.81), a.y(0.84), a.x(0.87), a.y(0.9), 2, rice);
  qx_gamedata_line(c, a.x(0.87), a.y(0.84), a.x(0.81), a.y(0.9), 2, rice);
}
