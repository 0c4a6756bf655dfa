#include "gamedata/qx_gamedata_sites0708.h"

#include "gamedata/qx_gamedata_search.h"

#include <algorithm>

namespace pal = qx_gamedata_palette;

namespace {

constexpr qx_gamedata_rgb kStone{214, 196, 164};
constexpr qx_gamedata_rgb kShadow{98, 80, 64};
constexpr qx_gamedata_rgb kWater{70, 140, 196};
constexpr qx_gamedata_rgb kBlue{40, 84, 160};
constexpr qx_gamedata_rgb kThatch{196, 160, 84};
constexpr qx_gamedata_rgb kMud{150, 96, 60};
constexpr qx_gamedata_rgb kFlame{236, 120, 40};
constexpr qx_gamedata_rgb kRock{120, 110, 104};
constexpr qx_gamedata_rgb kSnow{244, 246, 250};
constexpr qx_gamedata_rgb kLeaf{84, 120, 52};
constexpr qx_gamedata_rgb kBark{96, 66, 40};
constexpr qx_gamedata_rgb kHide{120, 84, 56};

using area = qx_gamedata_area;
constexpr auto& block = qx_gamedata_block;

}  // namespace

// A round arch on two columns, the passage dark.
void qx_gamedata_sites0708_arch(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 4, kStone);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.42), a.w() * 0.32, a.h() * 0.22, kShadow);
  block(c, a, 0.18, 0.42, 0.82, 1, 0, kShadow);
  for (double f : {0.04, 0.84}) block(c, a, f, 0.3, f + 0.12, 1, 3, qx_gamedata_mix(kStone, pal::cream, 40));
}

// A basin on a foot, water in a jet.
void qx_gamedata_sites0708_fountain(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.4, 0.5, 0.6, 1, 3, kStone);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.55), a.w() * 0.48, a.h() * 0.1, kStone);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.53), a.w() * 0.4, a.h() * 0.06, kWater);
  qx_gamedata_line(c, a.x(0.5), a.y(0.52), a.x(0.5), a.y(0.12), a.w() * 0.04, kWater);
  for (double dx : {-0.18, 0.18}) qx_gamedata_line(c, a.x(0.5), a.y(0.12), a.x(0.5 + dx), a.y(0.45), 3, kWater);
}

// A panel of blue and white tiles, the middle row painted with the three
// relics the monks kept: a map, a medal and an icon.
void qx_gamedata_sites0708_tiles(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 2, pal::cream);
  for (int32_t row = 0; row < 4; ++row)
    for (int32_t col = 0; col < 4; ++col) {
      const double fx = col / 4.0, fy = row / 4.0;
      if (row != 1 && row != 2) qx_gamedata_disc(c, a.x(fx + 0.125), a.y(fy + 0.125), a.w() * 0.08, a.h() * 0.08, kBlue);
      qx_gamedata_line(c, a.x(fx), a.y(fy), a.x(fx + 0.25), a.y(fy), 1, kShadow);
      qx_gamedata_line(c, a.x(fx), a.y(fy), a.x(fx), a.y(fy + 0.25), 1, kShadow);
    }
  // The relics across the two middle rows, in blue: the map folded in
  // three with its cross, the medal on its ribbon, the icon's arched panel
  // with a haloed figure.
  const area map{a.x(0.04), a.y(0.3), a.x(0.34), a.y(0.7)};
  qx_gamedata_polygon(c, {map.x(0), map.y(0.15), map.x(0.33), map.y(0.05), map.x(0.66), map.y(0.15), map.x(1), map.y(0.05),
                          map.x(1), map.y(0.85), map.x(0.66), map.y(0.95), map.x(0.33), map.y(0.85), map.x(0), map.y(0.95)},
                      kBlue);
  qx_gamedata_line(c, map.x(0.6), map.y(0.35), map.x(0.85), map.y(0.6), 2, pal::cream);
  qx_gamedata_line(c, map.x(0.85), map.y(0.35), map.x(0.6), map.y(0.6), 2, pal::cream);
  const area medal{a.x(0.36), a.y(0.28), a.x(0.64), a.y(0.72)};
  qx_gamedata_polygon(c, {medal.x(0.15), medal.y(0), medal.x(0.85), medal.y(0), medal.x(0.62), medal.y(0.42),
                          medal.x(0.38), medal.y(0.42)},
                      kBlue);
  qx_gamedata_disc(c, medal.x(0.5), medal.y(0.7), medal.w() * 0.44, medal.h() * 0.27, kBlue);
  qx_gamedata_disc(c, medal.x(0.5), medal.y(0.7), medal.w() * 0.24, medal.h() * 0.15, pal::cream);
  const area icon{a.x(0.68), a.y(0.28), a.x(0.94), a.y(0.72)};
  block(c, icon, 0.1, 0, 0.9, 1, icon.w() * 0.3, kBlue);
  qx_gamedata_disc(c, icon.x(0.5), icon.y(0.3), icon.w() * 0.16, icon.w() * 0.16, pal::cream);
  qx_gamedata_polygon(c, {icon.x(0.3), icon.y(0.9), icon.x(0.4), icon.y(0.5), icon.x(0.6), icon.y(0.5), icon.x(0.7), icon.y(0.9)},
                      pal::cream);
}

// A round hut of mud under a thatched cone, its doorway dark.
void qx_gamedata_sites0708_hut(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.08, 0.4, 0.92, 1, 8, kMud);
  qx_gamedata_polygon(c, {a.x(0), a.y(0.46), a.x(0.5), a.y(0), a.x(1), a.y(0.46)}, kThatch);
  block(c, a, 0.38, 0.6, 0.62, 1, 10, pal::ink);
}

// Logs crossed under flames.
void qx_gamedata_sites0708_fire(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_line(c, a.x(0.1), a.y(0.95), a.x(0.9), a.y(0.75), a.h() * 0.08, kBark);
  qx_gamedata_line(c, a.x(0.1), a.y(0.75), a.x(0.9), a.y(0.95), a.h() * 0.08, kBark);
  qx_gamedata_polygon(c, {a.x(0.2), a.y(0.8), a.x(0.5), a.y(0.05), a.x(0.8), a.y(0.8)}, kFlame);
  qx_gamedata_polygon(c, {a.x(0.35), a.y(0.8), a.x(0.5), a.y(0.35), a.x(0.65), a.y(0.8)}, pal::gold);
}

// A mountain with a snowy top.
void qx_gamedata_sites0708_mountain(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_polygon(c, {a.x(0), a.y(1), a.x(0.5), a.y(0), a.x(1), a.y(1)}, kRock);
  qx_gamedata_polygon(c, {a.x(0.36), a.y(0.28), a.x(0.5), a.y(0), a.x(0.64), a.y(0.28)}, kSnow);
}

// A flat-topped tree of the savannah.
void qx_gamedata_sites0708_acacia(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_line(c, a.x(0.5), a.y(1), a.x(0.5), a.y(0.3), a.w() * 0.08, kBark);
  qx_gamedata_line(c, a.x(0.5), a.y(0.5), a.x(0.25), a.y(0.25), a.w() * 0.05, kBark);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.2), a.w() * 0.48, a.h() * 0.12, kLeaf);
}

// A rock face with a cave's mouth.
void qx_gamedata_sites0708_cave(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 24, kRock);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.62), a.w() * 0.3, a.h() * 0.3, pal::ink);
  block(c, a, 0.2, 0.62, 0.8, 1, 0, pal::ink);
}

// Three grazing animals, one behind the other.
void qx_gamedata_sites0708_herd(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  for (double f : {0.0, 0.33, 0.66}) {
    const area b{a.x(f), a.y(0.3), a.x(f + 0.3), a.y(1)};
    block(c, b, 0.1, 0.2, 0.8, 0.6, 10, kHide);
    for (double leg : {0.15, 0.65}) block(c, b, leg, 0.55, leg + 0.08, 1, 2, kHide);
    qx_gamedata_disc(c, b.x(0.85), b.y(0.2), b.w() * 0.12, b.h() * 0.12, kHide);
  }
}

// An iron grille swung half open in a stone frame, the dark beyond it.
void qx_gamedata_sites0708_grille(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb iron{52, 50, 56};
  block(c, a, 0, 0, 1, 1, 3, kStone);
  block(c, a, 0.08, 0.08, 0.92, 1, 0, kShadow);
  // The wing standing open toward the viewer: its bars closer together.
  block(c, a, 0.08, 0.08, 0.4, 0.12, 0, iron);
  block(c, a, 0.08, 0.55, 0.4, 0.59, 0, iron);
  for (double x = 0.1; x < 0.4; x += 0.06) block(c, a, x, 0.08, x + 0.025, 1, 0, iron);
  // The closed wing: straight bars, a cross bar and a lock.
  block(c, a, 0.5, 0.08, 0.92, 0.12, 0, iron);
  block(c, a, 0.5, 0.55, 0.92, 0.59, 0, iron);
  for (double x = 0.52; x < 0.92; x += 0.09) block(c, a, x, 0.08, x + 0.03, 1, 0, iron);
  qx_gamedata_disc(c, a.x(0.54), a.y(0.62), a.w() * 0.03, a.w() * 0.03, pal::gold);
}

// A narrow stone stair going down into the dark between two walls.
void qx_gamedata_sites0708_stairs(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 0, qx_gamedata_mix(kShadow, pal::ink, 60));
  // Step i's top edge at the square of its share of the way down, so that
  // the far steps crowd together; nearer steps wider and lighter.
  constexpr int kSteps = 7;
  auto edge = [](int i) { return 0.2 + 0.8 * (static_cast<double>(i) / kSteps) * (static_cast<double>(i) / kSteps); };
  for (int i = 0; i < kSteps; ++i) {
    const double t = static_cast<double>(i) / (kSteps - 1), half = 0.12 + 0.38 * t;
    const double top = edge(i), bottom = std::min(edge(i + 1), 1.0);
    block(c, a, 0.5 - half, top, 0.5 + half, bottom, 0, qx_gamedata_mix(kStone, pal::ink, static_cast<int32_t>(70 - 60 * t)));
    block(c, a, 0.5 - half, top, 0.5 + half, top + 0.012, 0, qx_gamedata_mix(kStone, pal::cream, 30));
  }
  for (double s : {0.0, 0.88}) block(c, a, s, 0, s + 0.12, 1, 0, kRock);
}

// The crypt's old painting, in its gold frame: as the player finds it,
// blackened by soot, and as the restoring left it.
void qx_gamedata_sites0708_sootpainting(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  qx_gamedata_cloisterpainting(c, x1, y1, x2, y2, true);
}

void qx_gamedata_sites0708_cloisterpainting(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  qx_gamedata_cloisterpainting(c, x1, y1, x2, y2, false);
}

// A plain stone altar: a slab on a block, a cloth over it, two candles.
void qx_gamedata_sites0708_altar(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.1, 0.5, 0.9, 1, 2, kStone);
  block(c, a, 0.55, 0.5, 0.9, 1, 0, qx_gamedata_mix(kStone, kShadow, 35));
  block(c, a, 0.02, 0.44, 0.98, 0.52, 2, qx_gamedata_mix(kStone, pal::cream, 30));
  block(c, a, 0.3, 0.45, 0.7, 0.72, 0, pal::paper);
  qx_gamedata_line(c, a.x(0.5), a.y(0.5), a.x(0.5), a.y(0.66), a.w() * 0.03, pal::gold);
  qx_gamedata_line(c, a.x(0.44), a.y(0.56), a.x(0.56), a.y(0.56), a.w() * 0.03, pal::gold);
  for (double x : {0.16, 0.84}) {
    block(c, a, x - 0.04, 0.3, x + 0.04, 0.44, 1, pal::cream);
    qx_gamedata_disc(c, a.x(x), a.y(0.27), a.w() * 0.025, a.h() * 0.025, kFlame);
  }
}
