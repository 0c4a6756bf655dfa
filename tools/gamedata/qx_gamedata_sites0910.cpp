#include "gamedata/qx_gamedata_sites0910.h"

#include <utility>

namespace pal = qx_gamedata_palette;

namespace {

constexpr qx_gamedata_rgb kMarble{226, 214, 190};
constexpr qx_gamedata_rgb kDome{92, 130, 118};
constexpr qx_gamedata_rgb kArch{96, 70, 56};
constexpr qx_gamedata_rgb kVelvet{128, 28, 54};
constexpr qx_gamedata_rgb kSilk{52, 70, 150};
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

// A figure in a long costume, its mask on the face.
void figure(qx_gamedata_canvas& c, const area& a, qx_gamedata_rgb dress) {
  qx_gamedata_polygon(c, {a.x(0.5), a.y(0.22), a.x(0.9), a.y(1), a.x(0.1), a.y(1)}, dress);
  qx_gamedata_line(c, a.x(0.3), a.y(0.35), a.x(0.05), a.y(0.15), a.w() * 0.07, dress);
  qx_gamedata_line(c, a.x(0.7), a.y(0.35), a.x(0.95), a.y(0.15), a.w() * 0.07, dress);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.13), a.w() * 0.16, a.h() * 0.09, pal::skin);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.12), a.w() * 0.17, a.h() * 0.035, pal::cream);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.04), a.w() * 0.2, a.h() * 0.035, pal::ink);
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

void qx_gamedata_carnival_dancer(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  figure(c, area{x1, y1, x2, y2}, kSilk);
}

// The four dancers of the ball, each in a costume of its own so that a
// dancer can be followed from one figure to the next; the fourth, the
// agency's contact, wears the golden locket the briefing speaks of.
void qx_gamedata_carnival_dancer1(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  figure(c, area{x1, y1, x2, y2}, kVelvet);
}

void qx_gamedata_carnival_dancer2(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  figure(c, area{x1, y1, x2, y2}, kFeather);
}

void qx_gamedata_carnival_dancer3(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  figure(c, area{x1, y1, x2, y2}, kTimber);
}

void qx_gamedata_carnival_dancer4(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  figure(c, a, kSilk);
  qx_gamedata_line(c, a.x(0.4), a.y(0.22), a.x(0.5), a.y(0.34), 2, pal::gold);
  qx_gamedata_line(c, a.x(0.6), a.y(0.22), a.x(0.5), a.y(0.34), 2, pal::gold);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.36), a.w() * 0.09, a.w() * 0.09, pal::gold);
}

void qx_gamedata_carnival_couple(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  figure(c, area{a.x(0), a.y(0), a.x(0.55), a.y(1)}, kVelvet);
  figure(c, area{a.x(0.45), a.y(0.05), a.x(1), a.y(1)}, kSilk);
}

void qx_gamedata_garden_samurai(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_polygon(c, {a.x(0.5), a.y(0.2), a.x(0.95), a.y(1), a.x(0.05), a.y(1)}, pal::ink);
  qx_gamedata_polygon(c, {a.x(0.1), a.y(0.3), a.x(0.9), a.y(0.3), a.x(0.75), a.y(0.5), a.x(0.25), a.y(0.5)}, kLacquer);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.14), a.w() * 0.16, a.h() * 0.08, pal::skin);
  qx_gamedata_polygon(c, {a.x(0.25), a.y(0.1), a.x(0.5), a.y(0.0), a.x(0.75), a.y(0.1)}, kLacquer);
  qx_gamedata_line(c, a.x(0.15), a.y(0.95), a.x(0.85), a.y(0.45), a.w() * 0.04, kSteel);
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

// A masked pair turning in the dance: he in a black tailcoat and a white
// mask, she in a gown of the given colour and a gold mask, their hands
// joined high between them, his other arm at her waist.
namespace {

void waltzers(qx_gamedata_canvas& c, const area& a, qx_gamedata_rgb gown) {
  const qx_gamedata_rgb coat{30, 30, 40};
  for (const auto& [top, foot] : {std::pair{0.25, 0.2}, std::pair{0.36, 0.4}})
    qx_gamedata_line(c, a.x(top), a.y(0.6), a.x(foot), a.y(0.98), a.w() * 0.08, coat);
  qx_gamedata_polygon(c, {a.x(0.7), a.y(0.38), a.x(0.98), a.y(1), a.x(0.42), a.y(1)}, gown);
  block(c, a, 0.6, 0.24, 0.8, 0.44, 6, gown);
  block(c, a, 0.14, 0.24, 0.44, 0.64, 6, coat);
  qx_gamedata_polygon(c, {a.x(0.24), a.y(0.25), a.x(0.34), a.y(0.25), a.x(0.29), a.y(0.4)}, pal::paper);
  qx_gamedata_line(c, a.x(0.4), a.y(0.28), a.x(0.52), a.y(0.1), a.w() * 0.07, coat);
  qx_gamedata_line(c, a.x(0.64), a.y(0.28), a.x(0.52), a.y(0.1), a.w() * 0.06, qx_gamedata_mix(gown, pal::ink, 20));
  qx_gamedata_line(c, a.x(0.2), a.y(0.32), a.x(0.64), a.y(0.42), a.w() * 0.07, coat);
  // Heads: his short dark hair, her hair up; the masks over the eyes.
  for (const auto& [x, mask] : {std::pair{0.29, pal::paper}, std::pair{0.7, pal::gold}}) {
    qx_gamedata_disc(c, a.x(x), a.y(0.14), a.w() * 0.1, a.h() * 0.06, pal::skin);
    qx_gamedata_disc(c, a.x(x), a.y(0.085), a.w() * 0.1, a.h() * 0.028, pal::ink);
    qx_gamedata_disc(c, a.x(x), a.y(0.135), a.w() * 0.11, a.h() * 0.02, mask);
  }
  qx_gamedata_disc(c, a.x(0.7), a.y(0.06), a.w() * 0.05, a.h() * 0.025, pal::ink);
}

}  // namespace

void qx_gamedata_carnival_waltzers1(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  waltzers(c, area{x1, y1, x2, y2}, {220, 120, 150});
}

void qx_gamedata_carnival_waltzers2(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  waltzers(c, area{x1, y1, x2, y2}, {236, 226, 200});
}

void qx_gamedata_carnival_waltzers3(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  waltzers(c, area{x1, y1, x2, y2}, {200, 160, 60});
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
  // The dancers, a pair either side and one in the middle, further back.
  const qx_gamedata_rgb gowns[] = {{170, 96, 120}, {190, 180, 156}, {160, 128, 52}};
  waltzers(c, {a.x(0.4), a.y(0.3), a.x(0.6), a.y(0.7)}, gowns[1]);
  waltzers(c, {a.x(0.1), a.y(0.36), a.x(0.38), a.y(0.9)}, gowns[0]);
  waltzers(c, {a.x(0.62), a.y(0.36), a.x(0.9), a.y(0.9)}, gowns[2]);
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
