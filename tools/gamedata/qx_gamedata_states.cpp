/*
 * Paints scenery props out of flat shapes, each into a rectangle the caller gives in canvas units.
 * The public functions turn that rectangle into an area and place their shapes by fractions of it,
 * working from back to front, since a later shape covers an earlier one. Parts that several
 * drawings need are local helpers: bars for the grilles, and wholescroll for the plain and the
 * marked parchment. The three carvings of the crypt door are helpers too, each given its own
 * smaller area inside the door.
 */
#include "gamedata/qx_gamedata_states.h"

#include <algorithm>
#include <cmath>

#include "gamedata/qx_gamedata_map.h"
#include "gamedata/qx_gamedata_sites0708.h"

namespace pal = qx_gamedata_palette;

namespace {

constexpr qx_gamedata_rgb kMetal{150, 156, 168};
constexpr qx_gamedata_rgb kSteel{96, 100, 112};
constexpr qx_gamedata_rgb kWood{120, 78, 44};
constexpr qx_gamedata_rgb kDarkwood{78, 50, 30};
constexpr qx_gamedata_rgb kStone{214, 196, 164};
constexpr qx_gamedata_rgb kShadow{98, 80, 64};
constexpr qx_gamedata_rgb kIron{52, 50, 56};
constexpr qx_gamedata_rgb kSilk{176, 40, 52};
constexpr qx_gamedata_rgb kFolder{200, 170, 110};
constexpr qx_gamedata_rgb kBlue{52, 90, 170};
constexpr qx_gamedata_rgb kGatestone{176, 150, 120};
constexpr qx_gamedata_rgb kSky{150, 196, 232};
constexpr qx_gamedata_rgb kLawn{150, 168, 84};
constexpr qx_gamedata_rgb kParchment{222, 196, 146};

using area = qx_gamedata_area;
// A short name for the shared function, not a copy of it. The four numbers after the area are
// left, top, right and bottom as fractions of it; the next is the corner radius in canvas units,
// which is why large radii are written as a share of a.w().
constexpr auto& block = qx_gamedata_block;

// The bars of a grille across the area: both wings shut on a lock, or the
// left wing swung open toward the viewer (its bars crowded together) and
// the passage dark behind.
void bars(qx_gamedata_canvas& c, const area& a, bool open) {
  // Open, two rails and seven bars fill just the left 0.36 of the area, the bars stepping by 0.05
  // from 0.02 to 0.32. The rest is not painted, so what the caller drew there before shows as the
  // passage.
  if (open) {
    block(c, a, 0, 0, 0.36, 0.05, 0, kIron);
    block(c, a, 0, 0.5, 0.36, 0.55, 0, kIron);
    for (double x = 0.02; x < 0.36; x += 0.05) block(c, a, x, 0, x + 0.025, 1, 0, kIron);
    return;
  }
  for (double y : {0.0, 0.5}) block(c, a, 0, y, 1, y + 0.05, 0, kIron);
  // Shut, eleven bars step by 0.09 from 0.02 to 0.92. The lock comes after them so that it lies
  // over the bar at 0.47, and the keyhole after the lock.
  for (double x = 0.02; x < 0.98; x += 0.09) block(c, a, x, 0, x + 0.03, 1, 0, kIron);
  block(c, a, 0.47, 0.44, 0.53, 0.62, 2, pal::gold);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.5), a.w() * 0.012, a.w() * 0.012, pal::ink);
}

// A carving cut into the wood: the shape lighter than the wood, its edge
// darker.
qx_gamedata_rgb carved() { return qx_gamedata_mix(kWood, pal::cream, 45); }

void carvedmap(qx_gamedata_canvas& c, const area& a) {
  const qx_gamedata_rgb face = carved(), edge = qx_gamedata_mix(kDarkwood, pal::ink, 30);
  // Corners as x, y pairs in one flat list, going round the sheet. The top and bottom edges change
  // direction at 0.36 and 0.64, where the two fold lines are drawn below.
  const std::vector<double> sheet = {a.x(0.05), a.y(0.2),  a.x(0.36), a.y(0.1),  a.x(0.64), a.y(0.2),
                                     a.x(0.95), a.y(0.1),  a.x(0.95), a.y(0.8),  a.x(0.64), a.y(0.9),
                                     a.x(0.36), a.y(0.8),  a.x(0.05), a.y(0.9)};
  qx_gamedata_polygon(c, sheet, face);
  // Steps over the list one pair at a time. The remainder closes the outline: of the 16 numbers
  // the last pair starts at i = 14, which gives j = 0 and joins it to the first corner.
  for (size_t i = 0; i < sheet.size(); i += 2) {
    const size_t j = (i + 2) % sheet.size();
    qx_gamedata_line(c, sheet[i], sheet[i + 1], sheet[j], sheet[j + 1], 2, edge);
  }
  for (double f : {0.36, 0.64}) qx_gamedata_line(c, a.x(f), a.y(0.15), a.x(f), a.y(0.85), 2, edge);
  qx_gamedata_line(c, a.x(0.7), a.y(0.35), a.x(0.84), a.y(0.55), 3, edge);
  qx_gamedata_line(c, a.x(0.84), a.y(0.35), a.x(0.7), a.y(0.55), 3, edge);
}

void carvedmedal(qx_gamedata_canvas& c, const area& a) {
  const qx_gamedata_rgb face = carved(), edge = qx_gamedata_mix(kDarkwood, pal::ink, 30);
  qx_gamedata_polygon(c, {a.x(0.3), a.y(0.02), a.x(0.46), a.y(0.02), a.x(0.56), a.y(0.42), a.x(0.44), a.y(0.42)}, face);
  qx_gamedata_polygon(c, {a.x(0.54), a.y(0.02), a.x(0.7), a.y(0.02), a.x(0.56), a.y(0.42), a.x(0.44), a.y(0.42)}, face);
  // The dark disc reaches up to 0.66 - 0.3 = 0.36 and so hides the foot at 0.42 that the two
  // ribbons share. The smaller face disc leaves 0.04 of it showing as a rim.
  qx_gamedata_disc(c, a.x(0.5), a.y(0.66), a.w() * 0.3, a.h() * 0.3, edge);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.66), a.w() * 0.26, a.h() * 0.26, face);
  qx_gamedata_ring(c, a.x(0.5), a.y(0.66), a.w() * 0.14, 2, edge);
}

void carvedicon(qx_gamedata_canvas& c, const area& a) {
  const qx_gamedata_rgb face = carved(), edge = qx_gamedata_mix(kDarkwood, pal::ink, 30);
  block(c, a, 0.18, 0.04, 0.82, 0.96, a.w() * 0.2, edge);
  // Set in by 0.06 on each side, so the dark block underneath remains as the frame. Halo and head
  // take both radii from the width and stay round in an area that is not square.
  block(c, a, 0.24, 0.1, 0.76, 0.9, a.w() * 0.16, face);
  qx_gamedata_ring(c, a.x(0.5), a.y(0.34), a.w() * 0.13, 2, edge);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.34), a.w() * 0.07, a.w() * 0.07, edge);
  qx_gamedata_polygon(c, {a.x(0.38), a.y(0.84), a.x(0.44), a.y(0.48), a.x(0.56), a.y(0.48), a.x(0.62), a.y(0.84)},
                      edge);
}

// Declared ahead because the two public scroll functions call it before its body. The unnamed
// namespace reopened further down is the same one, so the declaration and the body match.
void wholescroll(qx_gamedata_canvas& c, const area& a, bool marked);

}  // namespace

void qx_gamedata_states_openvault(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  // The vault's body, its opening, the shelves and the files on them.
  block(c, a, 0, 0, 0.78, 1, 6, qx_gamedata_mix(kMetal, pal::ink, 40));
  // The opening ends at 0.72, exactly where the door's outer disc begins (0.86 - 0.14), so the
  // door hides none of the files.
  block(c, a, 0.06, 0.06, 0.72, 0.94, 4, qx_gamedata_mix(kSteel, pal::ink, 55));
  for (double y : {0.3, 0.62, 0.92}) block(c, a, 0.06, y, 0.72, y + 0.025, 0, kMetal);
  // Counts on across the shelves instead of starting again on each, so the rows do not repeat one
  // pattern. It varies the height, with n = 0, 1, 2 giving files 0.2, 0.18 and 0.16 tall, and
  // makes one file in four white.
  int32_t n = 0;
  for (double y : {0.3, 0.62, 0.92})
    for (double x = 0.1; x < 0.66; x += 0.08, ++n)
      block(c, a, x, y - 0.2 + (n % 3) * 0.02, x + 0.06, y, 1, n % 4 == 1 ? pal::paper : kFolder);
  // The round door swung open against the right, seen from its edge: its
  // thickness, its face with the wheel turned toward us.
  qx_gamedata_disc(c, a.x(0.86), a.y(0.5), a.w() * 0.14, a.h() * 0.46, qx_gamedata_mix(kMetal, pal::ink, 50));
  // Both discs end at the right edge (0.86 + 0.14 and 0.88 + 0.12), so the darker one shows on the
  // left as a crescent 0.04 wide at the middle, the door's thickness.
  qx_gamedata_disc(c, a.x(0.88), a.y(0.5), a.w() * 0.12, a.h() * 0.42, kMetal);
  qx_gamedata_ring(c, a.x(0.88), a.y(0.5), a.w() * 0.05, 4, pal::ink);
  // Angles in radians, a third of a turn apart, for the wheel's three spokes.
  for (double t : {0.0, 2.09, 4.19})
    qx_gamedata_line(c, a.x(0.88), a.y(0.5), a.x(0.88) + std::cos(t) * a.w() * 0.05,
                     a.y(0.5) + std::sin(t) * a.h() * 0.12, 4, pal::ink);
}

void qx_gamedata_states_carveddoor(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  // The stone round the door, the door's planks and iron bands.
  block(c, a, 0, 0, 1, 1, 4, qx_gamedata_mix(kStone, pal::ink, 35));
  // Each arch is a disc on top of a block of the same width: 0.5 - 0.42 = 0.08 is the block's left
  // edge, so the curve runs into the straight side without a step. The lighter pair is set in by
  // 0.04 and leaves the dark border.
  qx_gamedata_disc(c, a.x(0.5), a.y(0.3), a.w() * 0.42, a.h() * 0.24, kDarkwood);
  block(c, a, 0.08, 0.3, 0.92, 1, 0, kDarkwood);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.31), a.w() * 0.38, a.h() * 0.21, kWood);
  block(c, a, 0.12, 0.31, 0.88, 1, 0, kWood);
  for (double x = 0.24; x < 0.88; x += 0.16) block(c, a, x, 0.12, x + 0.01, 1, 0, kDarkwood);
  // The bands lie at 0.5 and 0.9, clear of the carvings, which take 0.14 to 0.42 and 0.54 to 0.86.
  // Moving either means checking the other.
  for (double y : {0.5, 0.9}) block(c, a, 0.12, y, 0.88, y + 0.025, 0, kIron);
  qx_gamedata_ring(c, a.x(0.76), a.y(0.72), a.w() * 0.04, 4, kIron);
  // The three carvings: the map above, the medal and the icon below it.
  carvedmap(c, {a.x(0.28), a.y(0.14), a.x(0.72), a.y(0.42)});
  carvedmedal(c, {a.x(0.16), a.y(0.54), a.x(0.44), a.y(0.86)});
  carvedicon(c, {a.x(0.56), a.y(0.54), a.x(0.84), a.y(0.86)});
}

void qx_gamedata_states_wholescroll(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  wholescroll(c, {x1, y1, x2, y2}, false);
}

void qx_gamedata_states_markedscroll(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  wholescroll(c, {x1, y1, x2, y2}, true);
}

namespace {

void wholescroll(qx_gamedata_canvas& c, const area& a, bool marked) {
  // The sheet between the rods: the sliding puzzle's picture, drawn at the
  // sheet's size and laid in.
  const area sheet{a.x(0.05), a.y(0.04), a.x(0.95), a.y(0.96)};
  // Whole pixels for the separate canvas; the lower limit of 1 keeps a very small scroll from
  // asking for an empty one.
  const int32_t w = std::max(1, static_cast<int32_t>(sheet.w())), h = std::max(1, static_cast<int32_t>(sheet.h()));
  qx_gamedata_canvas map = qx_gamedata_newcanvas(w, h, pal::night, true);
  // The smaller ratio keeps the picture's proportions and fits it both ways: a sheet of 512 by 600
  // gives min(0.5, 0.78) = 0.5.
  qx_gamedata_drawparchmentmap(map, std::min(w / 1024.0, h / 768.0), 0, 0);
  const int32_t left = static_cast<int32_t>(sheet.x1), top = static_cast<int32_t>(sheet.y1);
  // Copies the picture pixel by pixel. The test skips positions off the target canvas, so a scroll
  // placed partly outside is cut at the edge.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (left + x >= 0 && top + y >= 0 && left + x < c.w && top + y < c.h)
        qx_gamedata_blend(c, left + x, top + y, qx_gamedata_pixel(map, x, y), 255);
  // The points the eight treasures were found at, in red.
  if (marked) {
    // Fractions of the sheet, not of the whole scroll, so the points keep their place on the map
    // when the rods' width changes.
    constexpr double kPoints[][2] = {{0.24, 0.36}, {0.3, 0.64}, {0.47, 0.3}, {0.52, 0.42},
                                     {0.53, 0.6},  {0.66, 0.4}, {0.78, 0.34}, {0.33, 0.52}};
    for (const auto& p : kPoints)
      qx_gamedata_disc(c, sheet.x(p[0]), sheet.y(p[1]), sheet.w() * 0.012, sheet.w() * 0.012, kSilk);
  }
  // The two rods the parchment is rolled on.
  const qx_gamedata_rgb rod = qx_gamedata_mix(kWood, pal::ink, 20);
  // Painted last, since the rods (0 to 0.07 and 0.93 to 1) overlap the sheet's edges at 0.05 and
  // 0.95. The narrower dark core is longer than the rod and sticks out 0.02 at each end.
  for (double f : {0.0, 0.93}) {
    block(c, a, f, 0.02, f + 0.07, 0.98, a.w() * 0.03, rod);
    block(c, a, f + 0.015, 0, f + 0.055, 1, a.w() * 0.02, kDarkwood);
  }
}

}  // namespace

void qx_gamedata_states_plinthdrawer(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  // The plinth: its moulded top and foot, the stone between.
  block(c, a, 0.1, 0, 0.9, 0.08, 2, qx_gamedata_mix(kStone, pal::cream, 30));
  block(c, a, 0.14, 0.08, 0.86, 0.92, 0, kStone);
  block(c, a, 0.08, 0.92, 0.92, 1, 2, qx_gamedata_mix(kStone, kShadow, 30));
  // The drawer pulled out toward the viewer: its dark slot, its sides, the
  // red silk and the medal lying on it.
  block(c, a, 0.24, 0.3, 0.76, 0.4, 0, qx_gamedata_mix(kShadow, pal::ink, 50));
  // Widens from 0.52 of the area at the back to 0.8 at the front, which makes the drawer seem to
  // come toward the viewer. The silk, painted over it, leaves its sides showing.
  qx_gamedata_polygon(c, {a.x(0.24), a.y(0.36), a.x(0.76), a.y(0.36), a.x(0.9), a.y(0.68), a.x(0.1), a.y(0.68)},
                      kDarkwood);
  qx_gamedata_polygon(c, {a.x(0.28), a.y(0.38), a.x(0.72), a.y(0.38), a.x(0.84), a.y(0.64), a.x(0.16), a.y(0.64)},
                      kSilk);
  block(c, a, 0.1, 0.68, 0.9, 0.78, 2, kWood);
  block(c, a, 0.44, 0.71, 0.56, 0.74, 2, pal::gold);
  const area medal{a.x(0.38), a.y(0.34), a.x(0.62), a.y(0.66)};
  qx_gamedata_polygon(c, {medal.x(0.3), medal.y(0), medal.x(0.46), medal.y(0), medal.x(0.56), medal.y(0.44),
                          medal.x(0.44), medal.y(0.44)},
                      kBlue);
  qx_gamedata_polygon(c, {medal.x(0.54), medal.y(0), medal.x(0.7), medal.y(0), medal.x(0.56), medal.y(0.44),
                          medal.x(0.44), medal.y(0.44)},
                      pal::cream);
  qx_gamedata_disc(c, medal.x(0.5), medal.y(0.68), medal.w() * 0.3, medal.h() * 0.3, pal::gold);
  qx_gamedata_disc(c, medal.x(0.5), medal.y(0.68), medal.w() * 0.18, medal.h() * 0.18,
                   qx_gamedata_mix(pal::gold, kWood, 50));
}

void qx_gamedata_states_shutgrille(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 3, kStone);
  block(c, a, 0.08, 0.08, 0.92, 1, 0, kShadow);
  // The opening becomes an area of its own, so the lock sits in the middle of the opening and not
  // of the stone frame.
  bars(c, {a.x(0.08), a.y(0.08), a.x(0.92), a.y(1)}, false);
}

void qx_gamedata_states_gatedarch(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  qx_gamedata_sites0708_arch(c, x1, y1, x2, y2);
  const area a{x1, y1, x2, y2};
  // Painted over the finished arch. The open state below uses the same rectangle, so the grille
  // stays in place when one picture replaces the other.
  bars(c, {a.x(0.2), a.y(0.42), a.x(0.8), a.y(1)}, false);
}

void qx_gamedata_states_openarch(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  qx_gamedata_sites0708_arch(c, x1, y1, x2, y2);
  const area a{x1, y1, x2, y2};
  bars(c, {a.x(0.2), a.y(0.42), a.x(0.8), a.y(1)}, true);
}

void qx_gamedata_states_opengate(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0.1, 1, 1, 2, kGatestone);
  // The way through: the sky and the palace's lawn beyond, seen under
  // the arch.
  qx_gamedata_polygon(c, {a.x(0.2), a.y(1), a.x(0.2), a.y(0.45), a.x(0.5), a.y(0.18), a.x(0.8), a.y(0.45), a.x(0.8),
                          a.y(1)},
                      kSky);
  block(c, a, 0.2, 0.74, 0.8, 1, 0, kLawn);
  // The two leaves folded back against the jambs, seen edge on.
  qx_gamedata_polygon(c, {a.x(0.2), a.y(0.45), a.x(0.3), a.y(0.5), a.x(0.3), a.y(0.96), a.x(0.2), a.y(1)}, kDarkwood);
  // The inner edge is shorter than the one at the jamb, 0.46 against 0.55, which gives the leaf
  // its slant in depth.
  qx_gamedata_polygon(c, {a.x(0.8), a.y(0.45), a.x(0.7), a.y(0.5), a.x(0.7), a.y(0.96), a.x(0.8), a.y(1)}, kDarkwood);
  for (double x : {0.27, 0.73}) qx_gamedata_disc(c, a.x(x), a.y(0.72), a.w() * 0.02, a.w() * 0.02, pal::gold);
}

void qx_gamedata_states_longscroll(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.02, 0, 0.98, 1, 6, kParchment);
  // The edges curled over, darker, and a faint rule inside each.
  const qx_gamedata_rgb curl = qx_gamedata_mix(kParchment, kDarkwood, 35);
  for (double f : {0.0, 0.95}) block(c, a, f, 0, f + 0.05, 1, a.w() * 0.02, curl);
  for (double f : {0.08, 0.91}) block(c, a, f, 0, f + 0.004, 1, 0, qx_gamedata_mix(kParchment, kDarkwood, 20));
}
