#include "gamedata/qx_gamedata_sites0708.h"

#include "gamedata/qx_gamedata_levels.h"
#include "gamedata/qx_gamedata_search.h"
#include "gamedata/qx_gamedata_sites.h"
#include "gamedata/qx_gamedata_where.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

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
  qx_gamedata_whereground(c, a.x(0.12), a.y(0.2), a.x(0.88), a.y2, {}, true);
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

namespace {

constexpr qx_gamedata_rgb kTerracotta{176, 92, 60};
constexpr qx_gamedata_rgb kCryptstone{112, 100, 92};
constexpr qx_gamedata_rgb kCryptdark{58, 50, 48};
constexpr qx_gamedata_rgb kParchment{222, 196, 146};

// A round-headed opening cut into a wall: its dark inside.
void roundarch(qx_gamedata_canvas& c, const area& a, qx_gamedata_rgb dark) {
  qx_gamedata_disc(c, a.x(0.5), a.y(0) + a.w() * 0.5, a.w() * 0.5, a.w() * 0.5, dark);
  qx_gamedata_roundrect(c, a.x1, a.y(0) + a.w() * 0.5, a.x2, a.y2, 0, dark);
}

// Walls of squared blocks laid in courses, each block a little lighter or
// darker than the next.
void blockwall(qx_gamedata_canvas& c, const area& a, qx_gamedata_rgb stone, double course) {
  const qx_gamedata_rgb joint = qx_gamedata_mix(stone, pal::ink, 45);
  qx_gamedata_roundrect(c, a.x1, a.y1, a.x2, a.y2, 0, joint);
  uint32_t seed = 29;
  int32_t row = 0;
  for (double y = a.y1; y < a.y2; y += course, ++row) {
    const double width = course * 2.1;
    for (double x = a.x1 - (row % 2 ? width / 2 : 0); x < a.x2; x += width) {
      seed = seed * 1664525u + 1013904223u;
      const int32_t shade = static_cast<int32_t>((seed >> 24) % 18);
      qx_gamedata_roundrect(c, std::max(a.x1, x + 2), y + 2, std::min(a.x2, x + width - 2), std::min(a.y2, y + course - 2),
                            2, qx_gamedata_mix(stone, shade % 2 ? pal::cream : pal::ink, shade));
    }
  }
}

// The three relics the monks kept, set side by side in their places: the
// map folded in three with its red cross, the gold medal on its ribbon,
// the icon's arched panel with a haloed figure.
void relicmap(qx_gamedata_canvas& c, const area& a) {
  qx_gamedata_polygon(c, {a.x(0), a.y(0.12), a.x(0.33), a.y(0), a.x(0.66), a.y(0.12), a.x(1), a.y(0), a.x(1), a.y(0.88),
                          a.x(0.66), a.y(1), a.x(0.33), a.y(0.88), a.x(0), a.y(1)},
                      kParchment);
  for (double f : {0.33, 0.66}) qx_gamedata_line(c, a.x(f), a.y(0.05), a.x(f), a.y(0.95), 1, kShadow);
  qx_gamedata_line(c, a.x(0.1), a.y(0.6), a.x(0.55), a.y(0.35), 2, qx_gamedata_mix(kBlue, kParchment, 30));
  qx_gamedata_line(c, a.x(0.68), a.y(0.35), a.x(0.88), a.y(0.6), 3, pal::stop);
  qx_gamedata_line(c, a.x(0.88), a.y(0.35), a.x(0.68), a.y(0.6), 3, pal::stop);
}

void relicmedal(qx_gamedata_canvas& c, const area& a) {
  qx_gamedata_polygon(c, {a.x(0.2), a.y(0), a.x(0.5), a.y(0), a.x(0.55), a.y(0.45), a.x(0.3), a.y(0.45)}, kBlue);
  qx_gamedata_polygon(c, {a.x(0.5), a.y(0), a.x(0.8), a.y(0), a.x(0.7), a.y(0.45), a.x(0.45), a.y(0.45)}, pal::stop);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.7), a.w() * 0.34, a.h() * 0.3, pal::gold);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.7), a.w() * 0.2, a.h() * 0.18, qx_gamedata_mix(pal::gold, kShadow, 35));
}

void relicicon(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0.05, 0, 0.95, 1, a.w() * 0.3, pal::gold);
  block(c, a, 0.15, 0.08, 0.85, 0.92, a.w() * 0.22, kBlue);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.32), a.w() * 0.2, a.w() * 0.2, pal::gold);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.33), a.w() * 0.11, a.w() * 0.11, pal::skin);
  qx_gamedata_polygon(c, {a.x(0.28), a.y(0.9), a.x(0.38), a.y(0.5), a.x(0.62), a.y(0.5), a.x(0.72), a.y(0.9)},
                      pal::stop);
}

// The small chest the monks hid behind the keypad, the Zerlan crest on its
// front: a gold shield bearing the compass star.
void crest(qx_gamedata_canvas& c, const area& a) {
  qx_gamedata_polygon(c, {a.x(0), a.y(0), a.x(1), a.y(0), a.x(1), a.y(0.55), a.x(0.5), a.y(1), a.x(0), a.y(0.55)},
                      pal::gold);
  const double cx = a.x(0.5), cy = a.y(0.42), s = a.w() * 0.32;
  qx_gamedata_polygon(c, {cx, cy - s, cx + s * 0.25, cy - s * 0.25, cx + s, cy, cx + s * 0.25, cy + s * 0.25, cx, cy + s,
                          cx - s * 0.25, cy + s * 0.25, cx - s, cy, cx - s * 0.25, cy - s * 0.25},
                      pal::stop);
}

void smallchest(qx_gamedata_canvas& c, const area& a, bool open) {
  const qx_gamedata_rgb wood{104, 64, 40}, dark = qx_gamedata_mix(wood, pal::ink, 45);
  if (open) {
    qx_gamedata_polygon(c, {a.x(0.06), a.y(0.42), a.x(0.94), a.y(0.42), a.x(0.88), a.y(0.05), a.x(0.12), a.y(0.05)}, dark);
    block(c, a, 0, 0.42, 1, 1, 6, wood);
    block(c, a, 0.06, 0.44, 0.94, 0.6, 3, qx_gamedata_mix(dark, pal::ink, 40));
  } else {
    block(c, a, 0, 0.3, 1, 1, 6, wood);
    block(c, a, 0, 0.18, 1, 0.42, 10, dark);
  }
  block(c, a, 0, open ? 0.62 : 0.46, 1, open ? 0.67 : 0.51, 0, pal::gold);
  crest(c, {a.x(0.38), a.y(open ? 0.7 : 0.56), a.x(0.62), a.y(0.96)});
}

}  // namespace

// A monastery's cloister seen across its courtyard: the sky over the
// tiled roof, the bell gable of its church with two bells, the gallery's
// wall with its blue and white tiles along the left and its round arches
// on slender columns to the right, the flagstones of the walk.
void qx_gamedata_sites0708_cloister(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_sky(c, a, 0.3, {104, 150, 206}, {240, 214, 170});
  // The church's bell gable: a stepped wall with two bell openings.
  const area gable{a.x(0.1), a.y(0.03), a.x(0.32), a.y(0.3)};
  qx_gamedata_polygon(c, {gable.x(0), gable.y(1), gable.x(0), gable.y(0.45), gable.x(0.2), gable.y(0.45), gable.x(0.2),
                          gable.y(0.15), gable.x(0.5), gable.y(0), gable.x(0.8), gable.y(0.15), gable.x(0.8), gable.y(0.45),
                          gable.x(1), gable.y(0.45), gable.x(1), gable.y(1)},
                      kStone);
  for (double f : {0.28, 0.55}) {
    roundarch(c, {gable.x(f), gable.y(0.22), gable.x(f + 0.17), gable.y(0.5)}, kShadow);
    qx_gamedata_polygon(c, {gable.x(f + 0.02), gable.y(0.47), gable.x(f + 0.085), gable.y(0.3), gable.x(f + 0.15), gable.y(0.47)},
                        qx_gamedata_mix(pal::gold, kShadow, 30));
  }
  qx_gamedata_line(c, gable.x(0.5), gable.y(-0.1), gable.x(0.5), gable.y(0.05), 4, pal::ink);
  qx_gamedata_line(c, gable.x(0.45), gable.y(-0.05), gable.x(0.55), gable.y(-0.05), 4, pal::ink);
  // The gallery's wall under its roof of curved tiles.
  block(c, a, 0, 0.28, 1, 0.72, 0, kStone);
  block(c, a, -0.01, 0.245, 1.01, 0.3, 3, kTerracotta);
  for (double x = 0; x < 1; x += 0.025)
    block(c, a, x, 0.25, x + 0.02, 0.295, 4, qx_gamedata_mix(kTerracotta, pal::cream, 20));
  block(c, a, 0, 0.3, 1, 0.315, 0, qx_gamedata_mix(kStone, kShadow, 50));
  // A tiled dado along the solid wall on the left.
  block(c, a, 0, 0.6, 0.42, 0.72, 0, pal::cream);
  for (double x = 0.005; x < 0.42; x += 0.035) {
    qx_gamedata_disc(c, a.x(x + 0.0175), a.y(0.63), a.w() * 0.008, a.w() * 0.008, kBlue);
    qx_gamedata_disc(c, a.x(x + 0.0175), a.y(0.69), a.w() * 0.008, a.w() * 0.008, kBlue);
    block(c, a, x, 0.6, x + 0.002, 0.72, 0, kShadow);
  }
  // The arcade: round arches on columns, the shaded walk behind them.
  for (double x = 0.44; x < 0.8; x += 0.12) {
    roundarch(c, {a.x(x + 0.015), a.y(0.38), a.x(x + 0.105), a.y(0.72)}, qx_gamedata_mix(kShadow, pal::ink, 15));
    block(c, a, x + 0.015, 0.64, x + 0.105, 0.72, 0, qx_gamedata_mix(kShadow, kStone, 30));
  }
  for (double x = 0.44; x < 0.85; x += 0.12) {
    block(c, a, x - 0.006, 0.4, x + 0.021, 0.72, 2, qx_gamedata_mix(kStone, pal::cream, 35));
    block(c, a, x - 0.012, 0.395, x + 0.027, 0.41, 2, qx_gamedata_mix(kStone, kShadow, 25));
  }
  // The flagstones of the courtyard.
  block(c, a, 0, 0.72, 1, 1, 0, qx_gamedata_mix(kStone, kShadow, 30));
  qx_gamedata_whereground(c, a.x1, a.y(0.72), a.x2, a.y2, {}, true);
  for (double y = 0.78; y < 1; y += 0.07) block(c, a, 0, y, 1, y + 0.004, 0, qx_gamedata_mix(kStone, kShadow, 55));
  for (double x = 0.06; x < 1; x += 0.13) block(c, a, x, 0.72, x + 0.003, 1, 0, qx_gamedata_mix(kStone, kShadow, 55));
  block(c, a, 0, 0.72, 1, 0.728, 0, kShadow);
}

// The same monastery from outside, as the dossier's photo has it: its
// high walls under the tiled roofs, the church's bell gable, the arched
// gateway shut, the dusty road before it.
void qx_gamedata_sites0708_monastery(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const area gable{a.x(0.58), a.y(0.02), a.x(0.82), a.y(0.4)};
  qx_gamedata_polygon(c, {gable.x(0), gable.y(1), gable.x(0), gable.y(0.4), gable.x(0.5), gable.y(0), gable.x(1), gable.y(0.4),
                          gable.x(1), gable.y(1)},
                      kStone);
  for (double f : {0.2, 0.58}) roundarch(c, {gable.x(f), gable.y(0.3), gable.x(f + 0.22), gable.y(0.62)}, kShadow);
  block(c, a, 0.04, 0.34, 0.96, 0.38, 3, kTerracotta);
  block(c, a, 0.05, 0.37, 0.95, 0.86, 0, kStone);
  for (double x = 0.12; x < 0.9; x += 0.16)
    if (x < 0.36 || x > 0.64) roundarch(c, {a.x(x), a.y(0.45), a.x(x + 0.04), a.y(0.56)}, kShadow);
  roundarch(c, {a.x(0.4), a.y(0.52), a.x(0.6), a.y(0.86)}, qx_gamedata_mix(kBark, pal::ink, 20));
  block(c, a, 0.497, 0.6, 0.503, 0.86, 0, pal::ink);
  for (double f : {0.47, 0.53}) qx_gamedata_disc(c, a.x(f), a.y(0.74), a.w() * 0.008, a.w() * 0.008, pal::gold);
  block(c, a, 0, 0.86, 1, 1, 0, qx_gamedata_mix(kStone, kShadow, 25));
  qx_gamedata_whereground(c, a.x1, a.y(0.86), a.x2, a.y2, {}, true);
}

// The crypt under the cloister: walls of dark squared stone, two vaults
// springing overhead, worn flagstones underfoot.
void qx_gamedata_sites0708_crypt(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  blockwall(c, {a.x1, a.y1, a.x2, a.y(0.72)}, kCryptstone, a.h() * 0.06);
  // The vaults: two great arches, the shadowed vault curving overhead
  // beyond them, their ribs of lighter stone coming down onto pillars.
  const qx_gamedata_rgb rib = qx_gamedata_mix(kCryptstone, pal::cream, 22);
  for (double f : {0.0, 0.5}) {
    const area v{a.x(f), a.y(-0.32), a.x(f + 0.5), a.y(0.3)};
    auto reach = [=](double x, double y) {
      const double dx = (x - v.x(0.5)) / (v.w() * 0.5), dy = (y - v.y(0.3)) / (v.h() * 0.7);
      return std::sqrt(dx * dx + dy * dy);
    };
    qx_gamedata_fill(c, v.x1, a.y1, v.x2, v.y2, kCryptdark,
                     [=](double x, double y) { return reach(x, y) > 1.045 && y < v.y2; });
    qx_gamedata_fill(c, v.x1, a.y1, v.x2, v.y2, rib, [=](double x, double y) {
      const double r = reach(x, y);
      return r >= 1.0 && r <= 1.045 && y < v.y2;
    });
  }
  for (double x : {0.0, 0.5, 1.0}) {
    block(c, a, x - 0.025, 0.28, x + 0.025, 0.72, 0, rib);
    block(c, a, x - 0.032, 0.28, x + 0.032, 0.3, 0, qx_gamedata_mix(rib, pal::cream, 20));
    block(c, a, x - 0.025, 0.3, x - 0.018, 0.72, 0, qx_gamedata_mix(rib, pal::ink, 25));
  }
  block(c, a, 0, 0.72, 1, 1, 0, qx_gamedata_mix(kCryptstone, kCryptdark, 55));
  qx_gamedata_whereground(c, a.x1, a.y(0.72), a.x2, a.y2, {}, true);
  for (double y = 0.8; y < 1; y += 0.08) block(c, a, 0, y, 1, y + 0.004, 0, kCryptdark);
  for (double x = 0.09; x < 1; x += 0.15) block(c, a, x, 0.72, x + 0.003, 1, 0, kCryptdark);
  block(c, a, 0, 0.72, 1, 0.73, 0, pal::ink);
}

// The reliquary, shut, the three relics set in the three places cut in
// its front: the map, the medal, the icon.
void qx_gamedata_sites0708_relicchest(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_site_chest(c, x1, y1, x2, y2);
  const double h = a.h() * 0.26, w = std::min(a.w() * 0.2, h * 0.8);
  relicmap(c, {a.x(0.25) - w / 2, a.y(0.72) - h / 2, a.x(0.25) + w / 2, a.y(0.72) + h / 2});
  relicmedal(c, {a.x(0.5) - w / 2, a.y(0.72) - h / 2, a.x(0.5) + w / 2, a.y(0.72) + h / 2});
  relicicon(c, {a.x(0.75) - w * 0.4, a.y(0.72) - h / 2, a.x(0.75) + w * 0.4, a.y(0.72) + h / 2});
}

// The three relics laid out together before they go into the reliquary.
void qx_gamedata_sites0708_relics(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  relicmap(c, {a.x(0), a.y(0.2), a.x(0.36), a.y(0.9)});
  relicmedal(c, {a.x(0.4), a.y(0.05), a.x(0.64), a.y(0.95)});
  relicicon(c, {a.x(0.7), a.y(0.05), a.x(0.98), a.y(0.95)});
}

// The panel slid aside in the wall: the recess it hid, the old keypad in
// it, the stone slab pushed to the right.
void qx_gamedata_sites0708_openpanel(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 0.72, 1, 3, kCryptdark);
  qx_gamedata_drawlevelobject(c, "keypad", a.x(0.06), a.y(0.08), a.x(0.66), a.y(0.92));
  block(c, a, 0.64, 0, 1, 1, 2, qx_gamedata_mix(kCryptstone, pal::cream, 25));
  block(c, a, 0.64, 0, 0.67, 1, 0, qx_gamedata_mix(kCryptstone, pal::ink, 40));
}

// Once the code is entered: the recess opened deeper, the small chest
// with the Zerlan crest standing behind the keypad.
void qx_gamedata_sites0708_crestrecess(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_sites0708_openpanel(c, x1, y1, x2, y2);
  block(c, a, 0, 0.62, 0.72, 1, 3, qx_gamedata_mix(kCryptdark, pal::ink, 40));
  smallchest(c, {a.x(0.04), a.y(0.7), a.x(0.7), a.y(0.98)}, false);
}

// The small chest with the crest, open on the parchment it kept.
void qx_gamedata_sites0708_crestchest(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  smallchest(c, a, true);
  qx_gamedata_site_scroll(c, a.x(0.25), a.y(0.0), a.x(0.75), a.y(0.5));
  crest(c, {a.x(0.44), a.y(0.16), a.x(0.56), a.y(0.32)});
}

namespace {

constexpr qx_gamedata_rgb kSavannah{196, 176, 96};
constexpr qx_gamedata_rgb kCaverock{84, 66, 54};
constexpr qx_gamedata_rgb kCavedark{34, 26, 24};

// A rough rock face: its colour, lighter and darker patches scattered on
// it.
void roughrock(qx_gamedata_canvas& c, const area& a, qx_gamedata_rgb rock, uint32_t seed) {
  block(c, a, 0, 0, 1, 1, 0, rock);
  for (int32_t i = 0; i < 60; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double x = (seed >> 8) % 1000 / 1000.0;
    seed = seed * 1664525u + 1013904223u;
    const double y = (seed >> 8) % 1000 / 1000.0, r = 0.02 + (seed >> 20) % 40 / 1000.0;
    qx_gamedata_disc(c, a.x(x), a.y(y), a.w() * r * 1.6, a.h() * r * 0.5,
                     qx_gamedata_mix(rock, i % 2 ? pal::ink : pal::cream, 5 + i % 3 * 3));
  }
}

}  // namespace

// The village on the savannah under the day's sky: the far plain, the
// thatched huts of the village on its edge, the trodden yard before them.
void qx_gamedata_sites0708_savannah(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_sky(c, a, 0.6, {110, 168, 222}, {236, 226, 196});
  block(c, a, 0, 0.56, 1, 0.62, 0, qx_gamedata_mix(kSavannah, kLeaf, 35));
  // The village's huts along the plain's edge, small with the distance.
  for (const double f : {0.06, 0.16, 0.53, 0.6, 0.7}) {
    const double w = f > 0.5 ? 0.06 : 0.07;
    qx_gamedata_sites0708_hut(c, a.x(f), a.y(0.5), a.x(f + w), a.y(0.6));
  }
  block(c, a, 0, 0.6, 1, 1, 0, kSavannah);
  qx_gamedata_whereground(c, a.x1, a.y(0.6), a.x2, a.y2, {}, true);
  for (double y = 0.64; y < 1; y += 0.05)
    for (double x = 0.02 + y * 0.3; x < 1; x += 0.11)
      qx_gamedata_line(c, a.x(x), a.y(y), a.x(x + 0.008), a.y(y - 0.02), 2, qx_gamedata_mix(kSavannah, kLeaf, 40));
}

// Three huts of a village side by side, the middle one larger.
void qx_gamedata_sites0708_huts(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_sites0708_hut(c, a.x(0), a.y(0.3), a.x(0.32), a.y(0.9));
  qx_gamedata_sites0708_hut(c, a.x(0.68), a.y(0.34), a.x(1), a.y(0.92));
  qx_gamedata_sites0708_hut(c, a.x(0.24), a.y(0), a.x(0.76), a.y(1));
}

// Deep inside the cave: rough walls of dark rock closing in, a floor of
// stone, shadows in every corner.
void qx_gamedata_sites0708_caveinside(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  roughrock(c, a, kCaverock, 41);
  qx_gamedata_polygon(c, {a.x(0), a.y(0), a.x(1), a.y(0), a.x(1), a.y(0.12), a.x(0.7), a.y(0.2), a.x(0.3), a.y(0.18),
                          a.x(0), a.y(0.1)},
                      qx_gamedata_mix(kCaverock, kCavedark, 60));
  block(c, a, 0, 0.74, 1, 1, 0, qx_gamedata_mix(kCaverock, pal::cream, 12));
  qx_gamedata_whereground(c, a.x1, a.y(0.74), a.x2, a.y2, {}, true);
  qx_gamedata_polygon(c, {a.x(0), a.y(0.7), a.x(0.25), a.y(0.76), a.x(0.75), a.y(0.75), a.x(1), a.y(0.7), a.x(1), a.y(0.78),
                          a.x(0), a.y(0.78)},
                      qx_gamedata_mix(kCaverock, kCavedark, 40));
  for (const double f : {0.0, 0.92})
    qx_gamedata_polygon(c, {a.x(f), a.y(0), a.x(f + 0.08), a.y(0), a.x(f + 0.04), a.y(1)}, kCavedark);
}

// A ray of light falling from a crack in the roof: a pale shaft, brighter
// in its middle, the motes glinting in it.
void qx_gamedata_sites0708_lightray(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb light{255, 240, 190};
  qx_gamedata_fill(c, a.x1, a.y1, a.x2, a.y2, light, [=](double x, double y) {
    const double t = (y - a.y1) / a.h(), mid = a.x(0.75 - 0.5 * t), half = a.w() * (0.06 + 0.16 * t);
    return std::abs(x - mid) < half && (static_cast<int32_t>(x) + static_cast<int32_t>(y)) % 3 != 0;
  });
  qx_gamedata_disc(c, a.x(0.75), a.y(0.01), a.w() * 0.1, a.h() * 0.02, pal::cream);
  for (const auto& [fx, fy] : {std::pair{0.62, 0.3}, std::pair{0.45, 0.55}, std::pair{0.55, 0.72}, std::pair{0.4, 0.85}})
    qx_gamedata_disc(c, a.x(fx), a.y(fy), 2.5, 2.5, pal::cream);
}

// The feather of the cave lying on a ledge of rock: long and white, its
// quill gold, glittering.
void qx_gamedata_sites0708_feather(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0.72, 1, 1, 6, qx_gamedata_mix(kCaverock, pal::cream, 25));
  const qx_gamedata_rgb vane{250, 248, 240};
  qx_gamedata_fill(c, a.x1, a.y1, a.x2, a.y2, vane, [=](double x, double y) {
    const double u = (x - a.x(0.1)) / (a.w() * 0.8), v = (y - a.y(0.62)) / (a.h() * 0.3);
    const double along = u, across = v + 0.9 * u;
    return along > 0 && along < 1 && std::abs(across) < 0.55 * std::sin(along * 3.14159);
  });
  qx_gamedata_line(c, a.x(0.06), a.y(0.66), a.x(0.92), a.y(0.38), 3, pal::gold);
  for (const auto& [fx, fy, s] : {std::tuple{0.3, 0.3, 0.09}, std::tuple{0.78, 0.2, 0.12}, std::tuple{0.6, 0.62, 0.07}}) {
    qx_gamedata_line(c, a.x(fx - s), a.y(fy), a.x(fx + s), a.y(fy), 2, pal::gold);
    qx_gamedata_line(c, a.x(fx), a.y(fy) - a.w() * s, a.x(fx), a.y(fy) + a.w() * s, 2, pal::gold);
  }
}

// The maze's corridors: three dark passages opening side by side in the
// rock, each the same as the next.
void qx_gamedata_sites0708_corridors(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  for (const double f : {0.02, 0.36, 0.7}) {
    const area d{a.x(f), a.y(0.05), a.x(f + 0.28), a.y(1)};
    qx_gamedata_disc(c, d.x(0.5), d.y(0.3), d.w() * 0.5, d.h() * 0.3, qx_gamedata_mix(kCaverock, pal::ink, 30));
    block(c, d, 0, 0.3, 1, 1, 0, qx_gamedata_mix(kCaverock, pal::ink, 30));
    qx_gamedata_disc(c, d.x(0.5), d.y(0.34), d.w() * 0.42, d.h() * 0.26, kCavedark);
    block(c, d, 0.08, 0.34, 0.92, 1, 0, kCavedark);
  }
}

// The elder's staff laid down, seen close: along its wood the carved way
// of the caravans, from the mountain down past the camels to the sea.
void qx_gamedata_sites0708_carvedstaff(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb wood{150, 102, 60}, cut = qx_gamedata_mix(wood, pal::ink, 50);
  block(c, a, 0, 0.3, 1, 0.7, a.h() * 0.2, wood);
  block(c, a, 0, 0.3, 1, 0.4, a.h() * 0.1, qx_gamedata_mix(wood, pal::cream, 25));
  qx_gamedata_disc(c, a.x(0.015), a.y(0.5), a.h() * 0.26, a.h() * 0.26, qx_gamedata_mix(wood, pal::ink, 25));
  // The mountain, the winding way, three camels, the waves of the sea.
  qx_gamedata_polygon(c, {a.x(0.06), a.y(0.62), a.x(0.11), a.y(0.38), a.x(0.16), a.y(0.62)}, cut);
  for (double f = 0.18; f < 0.8; f += 0.04)
    qx_gamedata_line(c, a.x(f), a.y(0.5 + 0.08 * std::sin(f * 20)), a.x(f + 0.02), a.y(0.5 + 0.08 * std::sin((f + 0.02) * 20)),
                     3, cut);
  for (const double f : {0.3, 0.46, 0.62}) {
    qx_gamedata_disc(c, a.x(f), a.y(0.44), a.w() * 0.016, a.h() * 0.06, cut);
    qx_gamedata_line(c, a.x(f + 0.012), a.y(0.42), a.x(f + 0.03), a.y(0.36), 3, cut);
    for (const double l : {-0.01, 0.01}) qx_gamedata_line(c, a.x(f + l), a.y(0.46), a.x(f + l), a.y(0.56), 2, cut);
  }
  for (const double f : {0.84, 0.9}) {
    qx_gamedata_line(c, a.x(f), a.y(0.46), a.x(f + 0.025), a.y(0.4), 3, cut);
    qx_gamedata_line(c, a.x(f + 0.025), a.y(0.4), a.x(f + 0.05), a.y(0.46), 3, cut);
  }
}
