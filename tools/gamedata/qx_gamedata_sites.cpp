#include "gamedata/qx_gamedata_sites.h"
#include "gamedata/qx_gamedata_people.h"
#include "gamedata/qx_gamedata_tilegames.h"

#include <algorithm>
#include <cmath>

namespace pal = qx_gamedata_palette;

namespace {

constexpr qx_gamedata_rgb kSand{222, 190, 130};
constexpr qx_gamedata_rgb kStone{196, 164, 116};
constexpr qx_gamedata_rgb kShade{132, 104, 70};
constexpr qx_gamedata_rgb kWater{52, 120, 170};
constexpr qx_gamedata_rgb kLeaf{58, 128, 64};
constexpr qx_gamedata_rgb kTrunk{116, 80, 46};
constexpr qx_gamedata_rgb kCloth{180, 60, 52};
constexpr qx_gamedata_rgb kBronze{168, 112, 56};
constexpr qx_gamedata_rgb kGlass{150, 190, 220};
constexpr qx_gamedata_rgb kFrame{150, 110, 40};
constexpr qx_gamedata_rgb kDark{60, 44, 30};

using area = qx_gamedata_area;
constexpr auto& block = qx_gamedata_block;

}  // namespace

void qx_gamedata_site_palm(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_line(c, a.x(0.5), a.y(1), a.x(0.46), a.y(0.22), a.w() * 0.12, kTrunk);
  for (double dx : {-0.5, -0.3, 0.3, 0.5})
    qx_gamedata_line(c, a.x(0.46), a.y(0.2), a.x(0.46 + dx), a.y(0.3 + (dx < -0.4 || dx > 0.4 ? 0.1 : -0.12)),
                     a.w() * 0.08, kLeaf);
  for (double dx : {-0.06, 0.04}) qx_gamedata_disc(c, a.x(0.46 + dx), a.y(0.26), a.w() * 0.05, a.w() * 0.05, kDark);
}

void qx_gamedata_site_temple(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_polygon(c, {a.x(0), a.y(1), a.x(0.1), a.y(0), a.x(0.9), a.y(0), a.x(1), a.y(1)}, kStone);
  block(c, a, 0.4, 0.55, 0.6, 1, 6, kDark);
  for (double f : {0.14, 0.7}) {
    block(c, a, f, 0.3, f + 0.16, 1, 4, kShade);
    qx_gamedata_disc(c, a.x(f + 0.08), a.y(0.32), a.w() * 0.07, a.h() * 0.07, kSand);
  }
}

void qx_gamedata_site_lake(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_disc(c, a.x(0.5), a.y(0.5), a.w() * 0.5, a.h() * 0.5, kWater);
  for (double f : {0.3, 0.5, 0.7})
    qx_gamedata_line(c, a.x(f - 0.1), a.y(f), a.x(f + 0.1), a.y(f), 3, qx_gamedata_mix(kWater, pal::cream, 50));
}

void qx_gamedata_site_plants(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  for (double f : {0.2, 0.4, 0.6, 0.8}) {
    qx_gamedata_line(c, a.x(f), a.y(1), a.x(f + 0.04), a.y(0.15), 4, kLeaf);
    qx_gamedata_disc(c, a.x(f + 0.04), a.y(0.12), a.w() * 0.09, a.h() * 0.06, qx_gamedata_mix(kLeaf, kSand, 30));
  }
}

// The vendor's stall: a striped awning on two posts over the counter, a
// board under the awning on its left where the vendor pins his photos
// (drawn by the scene), the souvenirs on the counter at its right.
void qx_gamedata_site_stall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.0, 0.0, 0.03, 0.6, 0, kDark);
  block(c, a, 0.97, 0.0, 1.0, 0.6, 0, kDark);
  block(c, a, 0.03, 0.07, 0.76, 0.55, 1, qx_gamedata_mix(kTrunk, pal::cream, 45));
  for (int32_t i = 0; i < 4; ++i) block(c, a, i * 0.25, 0, i * 0.25 + 0.25, 0.07, 1, i % 2 ? pal::cream : kCloth);
  block(c, a, 0.02, 0.55, 0.98, 0.68, 2, kTrunk);
  block(c, a, 0.06, 0.68, 0.12, 1, 1, kDark);
  block(c, a, 0.88, 0.68, 0.94, 1, 1, kDark);
  // The souvenirs on the counter: little bronze statuettes.
  for (double f : {0.78, 0.87}) qx_gamedata_site_statuette(c, a.x(f), a.y(0.3), a.x(f + 0.09), a.y(0.56));
}

// The old photos of the site: a paper print, sky over sand, and its own
// subject. The one the vendor looks for shows his grandfather standing in
// front of the small temple (two statues by a narrow door); the others
// show the great temple's four seated giants with nobody, a boat on the
// lake, and a man under a palm.
namespace {

area photoprint(qx_gamedata_canvas& c, const area& a) {
  block(c, a, 0, 0, 1, 1, 3, pal::paper);
  const area p{a.x(0.08), a.y(0.08), a.x(0.92), a.y(0.82)};
  block(c, p, 0, 0, 1, 1, 0, qx_gamedata_mix(kSand, pal::ink, 20));
  block(c, p, 0, 0, 1, 0.45, 0, qx_gamedata_mix(kGlass, pal::paper, 30));
  return p;
}

// A person of the table standing in the photo, faded with it.
void photoman(qx_gamedata_canvas& c, const area& p, double fx, const char* who) {
  qx_gamedata_drawperson(c, who, qx_gamedata_framing::figure, p.x(fx - 0.1), p.y(0.34), p.x(fx + 0.1), p.y(0.97));
}

}  // namespace

void qx_gamedata_site_photo(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area p = photoprint(c, {x1, y1, x2, y2});
  block(c, p, 0.1, 0.2, 0.6, 1, 2, kStone);
  block(c, p, 0.3, 0.6, 0.4, 1, 2, kDark);
  for (double f : {0.16, 0.46}) block(c, p, f, 0.35, f + 0.08, 1, 2, kShade);
  photoman(c, p, 0.78, "grandfather");
}

void qx_gamedata_site_photogreattemple(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area p = photoprint(c, {x1, y1, x2, y2});
  block(c, p, 0.04, 0.15, 0.96, 1, 2, kStone);
  block(c, p, 0.45, 0.62, 0.55, 1, 2, kDark);
  for (double f : {0.07, 0.25, 0.58, 0.76}) {
    block(c, p, f, 0.45, f + 0.16, 1, 3, kShade);
    qx_gamedata_disc(c, p.x(f + 0.08), p.y(0.4), p.w() * 0.06, p.h() * 0.08, kShade);
  }
}

void qx_gamedata_site_photoboat(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area p = photoprint(c, {x1, y1, x2, y2});
  block(c, p, 0, 0.5, 1, 1, 0, kWater);
  qx_gamedata_site_boat(c, p.x(0.25), p.y(0.3), p.x(0.75), p.y(0.85));
}

void qx_gamedata_site_photopalm(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area p = photoprint(c, {x1, y1, x2, y2});
  qx_gamedata_site_palm(c, p.x(0.15), p.y(0.05), p.x(0.6), p.y(1));
  photoman(c, p, 0.72, "stranger");
}

void qx_gamedata_site_chest(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0.25, 1, 1, 8, kTrunk);
  block(c, a, 0, 0.1, 1, 0.35, 12, qx_gamedata_mix(kTrunk, kDark, 40));
  block(c, a, 0, 0.5, 1, 0.58, 0, pal::gold);
  for (double f : {0.25, 0.5, 0.75}) qx_gamedata_disc(c, a.x(f), a.y(0.72), a.w() * 0.04, a.h() * 0.06, pal::ink);
}

// The same chest open: its lid thrown back, the dark inside showing an
// engraved plate at the bottom.
void qx_gamedata_site_openchest(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_polygon(c, {a.x(0.04), a.y(0.38), a.x(0.96), a.y(0.38), a.x(0.9), a.y(0.02), a.x(0.1), a.y(0.02)},
                      qx_gamedata_mix(kTrunk, kDark, 40));
  block(c, a, 0, 0.38, 1, 1, 8, kTrunk);
  block(c, a, 0.06, 0.4, 0.94, 0.62, 4, kDark);
  block(c, a, 0.3, 0.46, 0.7, 0.6, 3, qx_gamedata_mix(pal::gold, kDark, 30));
  for (double f : {0.38, 0.5, 0.62}) qx_gamedata_line(c, a.x(f), a.y(0.49), a.x(f + 0.05), a.y(0.57), 2, kDark);
  block(c, a, 0, 0.66, 1, 0.72, 0, pal::gold);
  for (double f : {0.25, 0.5, 0.75}) qx_gamedata_disc(c, a.x(f), a.y(0.84), a.w() * 0.04, a.h() * 0.05, pal::ink);
}

void qx_gamedata_site_statue(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.1, 0.85, 0.9, 1, 3, kShade);
  block(c, a, 0.28, 0.3, 0.72, 0.85, 10, kStone);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.18), a.w() * 0.18, a.h() * 0.1, kStone);
  qx_gamedata_polygon(c, {a.x(0.3), a.y(0.12), a.x(0.7), a.y(0.12), a.x(0.78), a.y(0.34), a.x(0.22), a.y(0.34)},
                      pal::gold);
}

void qx_gamedata_site_glyphs(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 4, kStone);
  for (int32_t row = 0; row < 3; ++row) {
    const double y = 0.12 + row * 0.3;
    qx_gamedata_disc(c, a.x(0.25), a.y(y + 0.08), a.w() * 0.1, a.h() * 0.06, kDark);
    qx_gamedata_line(c, a.x(0.55), a.y(y), a.x(0.55), a.y(y + 0.18), 3, kDark);
    qx_gamedata_line(c, a.x(0.7), a.y(y + 0.18), a.x(0.85), a.y(y), 3, kDark);
  }
}

void qx_gamedata_site_rubble(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_disc(c, a.x(0.25), a.y(0.7), a.w() * 0.22, a.h() * 0.28, kShade);
  qx_gamedata_disc(c, a.x(0.6), a.y(0.75), a.w() * 0.25, a.h() * 0.25, kStone);
  qx_gamedata_disc(c, a.x(0.45), a.y(0.45), a.w() * 0.15, a.h() * 0.2, qx_gamedata_mix(kStone, kDark, 30));
}

void qx_gamedata_site_niche(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 6, kStone);
  block(c, a, 0.15, 0.15, 0.85, 0.9, 14, kDark);
}

void qx_gamedata_site_sensor(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.2, 0, 0.8, 0.3, 4, pal::grey);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.15), a.w() * 0.1, a.w() * 0.1, pal::stop);
  qx_gamedata_line(c, a.x(0.5), a.y(0.3), a.x(0.5), a.y(1), 3, qx_gamedata_mix(pal::stop, pal::cream, 30));
}

// A scarab of gold seen from above, inlaid with jade: six legs, the wing
// case split down its middle, the head.
void qx_gamedata_site_scarab(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const qx_gamedata_rgb deepgold{176, 128, 40}, jade{60, 168, 120};
  for (double f : {0.42, 0.58, 0.74})
    for (int32_t side : {-1, 1})
      qx_gamedata_line(c, a.x(0.5), a.y(f), a.x(0.5 + side * 0.42), a.y(f + 0.08), std::max(2.0, a.w() * 0.03), deepgold);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.58), a.w() * 0.3, a.h() * 0.34, pal::gold);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.2), a.w() * 0.16, a.h() * 0.12, deepgold);
  qx_gamedata_line(c, a.x(0.5), a.y(0.3), a.x(0.5), a.y(0.9), 2, deepgold);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.44), a.w() * 0.08, a.h() * 0.07, jade);
}

void qx_gamedata_site_scroll(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.15, 0.15, 0.85, 0.85, 2, kSand);
  block(c, a, 0.05, 0.1, 0.2, 0.9, 8, qx_gamedata_mix(kSand, kShade, 40));
  block(c, a, 0.8, 0.1, 0.95, 0.9, 8, qx_gamedata_mix(kSand, kShade, 40));
  for (double f : {0.3, 0.45, 0.6}) qx_gamedata_line(c, a.x(0.3), a.y(f), a.x(0.7), a.y(f), 2, kDark);
}

void qx_gamedata_site_ankh(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  const double t = std::max(3.0, a.w() * 0.1);
  qx_gamedata_ring(c, a.x(0.5), a.y(0.22), std::min(a.w(), a.h()) * 0.16, t, pal::gold);
  qx_gamedata_line(c, a.x(0.5), a.y(0.38), a.x(0.5), a.y(0.95), t, pal::gold);
  qx_gamedata_line(c, a.x(0.2), a.y(0.45), a.x(0.8), a.y(0.45), t, pal::gold);
}

void qx_gamedata_site_bookcase(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 3, kTrunk);
  for (int32_t row = 0; row < 4; ++row) {
    const double y = 0.05 + row * 0.24;
    block(c, a, 0.06, y, 0.94, y + 0.2, 0, kDark);
    for (int32_t b = 0; b < 6; ++b) {
      const qx_gamedata_rgb colours[] = {kCloth, kLeaf, pal::gold, kWater};
      block(c, a, 0.1 + b * 0.135, y + 0.04, 0.2 + b * 0.135, y + 0.2, 1, colours[(b + row) % 4]);
    }
  }
}

void qx_gamedata_site_painting(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 2, kFrame);
  block(c, a, 0.08, 0.08, 0.92, 0.92, 0, qx_gamedata_mix(kWater, pal::cream, 40));
  qx_gamedata_disc(c, a.x(0.7), a.y(0.3), a.w() * 0.08, a.w() * 0.08, pal::gold);
  qx_gamedata_polygon(c, {a.x(0.08), a.y(0.92), a.x(0.4), a.y(0.45), a.x(0.7), a.y(0.92)}, kLeaf);
}

void qx_gamedata_site_vase(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.05, 0.75, 0.95, 1, 2, kDark);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.5), a.w() * 0.32, a.h() * 0.24, kWater);
  block(c, a, 0.38, 0.12, 0.62, 0.35, 2, kWater);
  qx_gamedata_line(c, a.x(0.25), a.y(0.5), a.x(0.75), a.y(0.5), 3, pal::gold);
}

void qx_gamedata_site_showcase(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0.6, 1, 1, 3, kDark);
  block(c, a, 0.04, 0, 0.96, 0.6, 2, qx_gamedata_mix(kGlass, pal::cream, 30));
  qx_gamedata_line(c, a.x(0.15), a.y(0.1), a.x(0.35), a.y(0.4), 3, pal::cream);
}

void qx_gamedata_site_statuette(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.2, 0.85, 0.8, 1, 2, kDark);
  qx_gamedata_polygon(c, {a.x(0.3), a.y(0.85), a.x(0.4), a.y(0.3), a.x(0.6), a.y(0.3), a.x(0.7), a.y(0.85)}, kBronze);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.2), a.w() * 0.14, a.h() * 0.1, kBronze);
  qx_gamedata_line(c, a.x(0.4), a.y(0.4), a.x(0.2), a.y(0.2), 4, kBronze);
}

void qx_gamedata_site_medal(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_polygon(c, {a.x(0.3), a.y(0), a.x(0.45), a.y(0), a.x(0.5), a.y(0.45), a.x(0.2), a.y(0.45)}, kWater);
  qx_gamedata_polygon(c, {a.x(0.55), a.y(0), a.x(0.7), a.y(0), a.x(0.8), a.y(0.45), a.x(0.5), a.y(0.45)}, kCloth);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.68), a.w() * 0.3, a.h() * 0.3, pal::gold);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.68), a.w() * 0.18, a.h() * 0.18, kBronze);
  qx_gamedata_crest(c, a.x(0.5), a.y(0.68), std::min(a.w(), a.h()) * 0.14, pal::gold);
}

void qx_gamedata_site_paper(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 4, pal::paper);
  for (int32_t i = 0; i < 6; ++i) {
    const double y = 0.15 + i * 0.12;
    qx_gamedata_line(c, a.x(0.1), a.y(y), a.x(i % 2 ? 0.7 : 0.9), a.y(y), 3, pal::mist);
  }
  qx_gamedata_disc(c, a.x(0.8), a.y(0.82), a.w() * 0.08, a.w() * 0.08, pal::stop);
}

// The note of the Inca door: on the sheet the safe stones in their order,
// one, two, three then four studs, and the way from the fourth back to the
// first, so that the order is what the note asks to remember.
void qx_gamedata_site_incanote(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 4, pal::paper);
  const double side = std::min(a.w() * 0.16, a.h() * 0.3), gap = (a.w() * 0.84 - 4 * side) / 3;
  const double top = a.y(0.28);
  for (int32_t k = 0; k < 4; ++k) {
    const double x = a.x(0.08) + k * (side + gap);
    qx_gamedata_incatile(c, x, top, side, k + 1, true);
    if (k == 3) break;
    const double ax = x + side + gap * 0.15, bx = x + side + gap * 0.85, ay = top + side / 2;
    qx_gamedata_line(c, ax, ay, bx - gap * 0.2, ay, 4, kDark);
    qx_gamedata_polygon(c, {bx, ay, bx - gap * 0.3, ay - gap * 0.2, bx - gap * 0.3, ay + gap * 0.2}, kDark);
  }
  // Under the row, from the fourth tile back to the first.
  const double first = a.x(0.08) + side / 2, last = a.x(0.08) + 3 * (side + gap) + side / 2;
  const double below = top + side + a.h() * 0.12, w = 4;
  qx_gamedata_line(c, last, top + side + 4, last, below, w, kDark);
  qx_gamedata_line(c, last, below, first, below, w, kDark);
  qx_gamedata_line(c, first, below, first, top + side + a.h() * 0.05, w, kDark);
  const double h = a.h() * 0.04;
  qx_gamedata_polygon(c, {first, top + side + 4, first - h, top + side + 4 + h * 1.4, first + h, top + side + 4 + h * 1.4},
                      kDark);
}

void qx_gamedata_site_boat(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  qx_gamedata_polygon(c, {a.x(0), a.y(0.6), a.x(1), a.y(0.6), a.x(0.85), a.y(0.9), a.x(0.15), a.y(0.9)}, kTrunk);
  qx_gamedata_line(c, a.x(0.5), a.y(0.6), a.x(0.5), a.y(0.05), 4, kDark);
  qx_gamedata_polygon(c, {a.x(0.52), a.y(0.08), a.x(0.9), a.y(0.5), a.x(0.52), a.y(0.5)}, pal::cream);
}

// The way back out of a close-up: an arrow turning back on a plate.
void qx_gamedata_site_returnarrow(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 14, pal::panel);
  qx_gamedata_polygon(c,
                      {a.x(0.15), a.y(0.5), a.x(0.45), a.y(0.2), a.x(0.45), a.y(0.38), a.x(0.85), a.y(0.38), a.x(0.85),
                       a.y(0.62), a.x(0.45), a.y(0.62), a.x(0.45), a.y(0.8)},
                      pal::cream);
}

// The showcase's glass seen close: a pane in its wooden frame, the light
// on it, the empty velvet stand faint behind.
void qx_gamedata_site_glasspane(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0, 0, 1, 1, 6, kTrunk);
  block(c, a, 0.04, 0.05, 0.96, 0.95, 2, qx_gamedata_mix(kGlass, pal::cream, 35));
  block(c, a, 0.35, 0.72, 0.65, 0.95, 4, qx_gamedata_mix(kCloth, kGlass, 45));
  for (double f : {0.1, 0.2}) qx_gamedata_line(c, a.x(f), a.y(0.1), a.x(f + 0.12), a.y(0.3), 6, pal::paper);
  qx_gamedata_line(c, a.x(0.8), a.y(0.7), a.x(0.9), a.y(0.88), 5, pal::paper);
}

// The collector's four composers in stone, each a standing figure in a
// long coat on a moulded pedestal, with what the hall's lines say he holds
// and his sign (one to four notches) on the pedestal's face: the wigged
// one with the organ pipe, the wild hair and tuning fork, the small golden
// harp, the long beard and the violin bow. The figure keeps its build in
// any box: as tall as the box, at most 0.42 of its height wide, centred.
namespace {

constexpr qx_gamedata_rgb kMarbleLight{222, 218, 208};
constexpr qx_gamedata_rgb kMarbleShade{176, 170, 160};
constexpr qx_gamedata_rgb kMarbleDeep{118, 112, 104};

area statuebox(const area& a) {
  const double w = std::min(a.w(), a.h() * 0.42), x = a.x(0.5) - w / 2;
  return {x, a.y1, x + w, a.y2};
}

// A composer's sign: SIGN upright gold notches side by side, STEP apart,
// centred on CX, from Y1 down to Y2.
void notches(qx_gamedata_canvas& c, double cx, double y1, double y2, double step, double thickness, int32_t sign) {
  for (int32_t i = 0; i < sign; ++i) {
    const double x = cx + (i - (sign - 1) / 2.0) * step;
    qx_gamedata_line(c, x, y1, x, y2, thickness, pal::gold);
  }
}

// The figure and its pedestal; the hand that holds the attribute is at
// (0.68, 0.47) of the figure's box.
void composer(qx_gamedata_canvas& c, const area& f, int32_t sign) {
  // The pedestal: a cap, the die with the sign, a base.
  block(c, f, 0.08, 0.955, 0.92, 1, 2, kMarbleShade);
  block(c, f, 0.16, 0.83, 0.84, 0.96, 0, kMarbleLight);
  block(c, f, 0.74, 0.83, 0.84, 0.96, 0, kMarbleShade);
  block(c, f, 0.1, 0.8, 0.9, 0.835, 2, kMarbleShade);
  notches(c, f.x(0.5), f.y(0.86), f.y(0.93), f.w() * 0.12, f.w() * 0.035, sign);
  // Legs and shoes under the coat.
  for (double x : {0.38, 0.54}) {
    block(c, f, x, 0.64, x + 0.09, 0.79, 3, kMarbleShade);
    block(c, f, x - 0.02, 0.77, x + 0.11, 0.8, 3, kMarbleDeep);
  }
  // The long coat, lit from the left, buttoned down its front.
  qx_gamedata_polygon(c, {f.x(0.3), f.y(0.19), f.x(0.7), f.y(0.19), f.x(0.76), f.y(0.69), f.x(0.24), f.y(0.69)},
                      kMarbleLight);
  qx_gamedata_polygon(c, {f.x(0.5), f.y(0.19), f.x(0.7), f.y(0.19), f.x(0.76), f.y(0.69), f.x(0.5), f.y(0.69)},
                      kMarbleShade);
  for (double y = 0.26; y < 0.6; y += 0.07) qx_gamedata_disc(c, f.x(0.5), f.y(y), f.w() * 0.018, f.w() * 0.018, kMarbleDeep);
  // The neck, a cravat, the head with its eyes.
  block(c, f, 0.44, 0.14, 0.56, 0.2, 2, kMarbleShade);
  qx_gamedata_polygon(c, {f.x(0.42), f.y(0.19), f.x(0.58), f.y(0.19), f.x(0.5), f.y(0.25)}, kMarbleLight);
  qx_gamedata_disc(c, f.x(0.5), f.y(0.105), f.w() * 0.11, f.h() * 0.052, kMarbleLight);
  for (double e : {0.46, 0.54}) qx_gamedata_disc(c, f.x(e), f.y(0.1), f.w() * 0.014, f.w() * 0.014, kMarbleDeep);
  // The left arm hangs; the right one is bent to hold what he carries.
  qx_gamedata_line(c, f.x(0.29), f.y(0.22), f.x(0.22), f.y(0.5), f.w() * 0.1, kMarbleLight);
  qx_gamedata_disc(c, f.x(0.22), f.y(0.52), f.w() * 0.05, f.w() * 0.05, kMarbleLight);
  qx_gamedata_line(c, f.x(0.71), f.y(0.22), f.x(0.78), f.y(0.38), f.w() * 0.1, kMarbleShade);
  qx_gamedata_line(c, f.x(0.78), f.y(0.38), f.x(0.68), f.y(0.46), f.w() * 0.09, kMarbleShade);
  qx_gamedata_disc(c, f.x(0.68), f.y(0.47), f.w() * 0.05, f.w() * 0.05, kMarbleLight);
}

// Hair over the head: a short crop.
void crop(qx_gamedata_canvas& c, const area& f) {
  qx_gamedata_fill(c, f.x(0.37), f.y(0.04), f.x(0.63), f.y(0.1), kMarbleShade, [=](double x, double y) {
    return std::hypot((x - f.x(0.5)) / (f.w() * 0.12), (y - f.y(0.1)) / (f.h() * 0.055)) <= 1.0 && y < f.y(0.085);
  });
}

}  // namespace

void qx_gamedata_site_composerpipe(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area f = statuebox({x1, y1, x2, y2});
  composer(c, f, 1);
  // A wig curled over the ears.
  crop(c, f);
  for (double s : {0.38, 0.62})
    for (double y : {0.09, 0.12, 0.15}) qx_gamedata_disc(c, f.x(s), f.y(y), f.w() * 0.045, f.h() * 0.016, kMarbleShade);
  // The organ pipe, upright in his hand, its mouth cut in.
  block(c, f, 0.74, 0.24, 0.86, 0.66, 3, kBronze);
  qx_gamedata_polygon(c, {f.x(0.74), f.y(0.66), f.x(0.86), f.y(0.66), f.x(0.8), f.y(0.72)}, kBronze);
  block(c, f, 0.76, 0.33, 0.84, 0.36, 1, kDark);
  qx_gamedata_disc(c, f.x(0.72), f.y(0.47), f.w() * 0.05, f.w() * 0.05, kMarbleLight);
}

void qx_gamedata_site_composerfork(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area f = statuebox({x1, y1, x2, y2});
  composer(c, f, 2);
  // Wild hair standing out all round the head.
  for (double t = -1.2; t <= 1.21; t += 0.3)
    qx_gamedata_line(c, f.x(0.5), f.y(0.1), f.x(0.5 + 0.2 * std::sin(t)), f.y(0.1 - 0.075 * std::cos(t)),
                     f.w() * 0.05, kMarbleShade);
  qx_gamedata_disc(c, f.x(0.5), f.y(0.115), f.w() * 0.1, f.h() * 0.04, kMarbleLight);
  for (double e : {0.46, 0.54}) qx_gamedata_disc(c, f.x(e), f.y(0.11), f.w() * 0.014, f.w() * 0.014, kMarbleDeep);
  // A tuning fork raised in his hand: the stem, two prongs.
  qx_gamedata_line(c, f.x(0.7), f.y(0.46), f.x(0.7), f.y(0.36), f.w() * 0.035, kBronze);
  qx_gamedata_line(c, f.x(0.64), f.y(0.36), f.x(0.76), f.y(0.36), f.w() * 0.035, kBronze);
  for (double x : {0.64, 0.76}) qx_gamedata_line(c, f.x(x), f.y(0.36), f.x(x), f.y(0.27), f.w() * 0.035, kBronze);
}

void qx_gamedata_site_composerharp(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area f = statuebox({x1, y1, x2, y2});
  composer(c, f, 3);
  crop(c, f);
  // A small golden harp against his side: the curved neck, the pillar,
  // the sound box and its strings.
  const qx_gamedata_rgb harp = pal::gold;
  qx_gamedata_line(c, f.x(0.62), f.y(0.36), f.x(0.9), f.y(0.4), f.w() * 0.04, harp);
  qx_gamedata_line(c, f.x(0.9), f.y(0.4), f.x(0.9), f.y(0.62), f.w() * 0.04, harp);
  qx_gamedata_line(c, f.x(0.62), f.y(0.36), f.x(0.7), f.y(0.62), f.w() * 0.06, harp);
  qx_gamedata_line(c, f.x(0.7), f.y(0.62), f.x(0.9), f.y(0.62), f.w() * 0.04, harp);
  for (double t : {0.3, 0.5, 0.7})
    qx_gamedata_line(c, f.x(0.64 + 0.06 * t + 0.2 * t), f.y(0.37 + 0.04 * t), f.x(0.64 + 0.06 * t + 0.2 * t),
                     f.y(0.6), 1.5, kDark);
}

void qx_gamedata_site_composerbow(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area f = statuebox({x1, y1, x2, y2});
  composer(c, f, 4);
  crop(c, f);
  // A long beard down over the cravat.
  qx_gamedata_polygon(c, {f.x(0.4), f.y(0.12), f.x(0.6), f.y(0.12), f.x(0.57), f.y(0.27), f.x(0.5), f.y(0.31),
                          f.x(0.43), f.y(0.27)},
                      kMarbleShade);
  // The violin bow held out, its hair beside the stick.
  qx_gamedata_line(c, f.x(0.66), f.y(0.48), f.x(0.94), f.y(0.2), f.w() * 0.025, kDark);
  qx_gamedata_line(c, f.x(0.7), f.y(0.49), f.x(0.95), f.y(0.24), f.w() * 0.012, pal::cream);
}

// The collector's puzzle box, shut: its lid seen from a little above,
// engraved with the four composers' signs in their order (one to four
// notches, as on their pedestals), the brass lock on its front.
void qx_gamedata_site_puzzlebox(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.01, 0.45, 0.99, 1, 6, kTrunk);
  qx_gamedata_polygon(c, {a.x(0.08), a.y(0.06), a.x(0.92), a.y(0.06), a.x(1), a.y(0.46), a.x(0), a.y(0.46)},
                      qx_gamedata_mix(kTrunk, pal::cream, 20));
  block(c, a, 0, 0.44, 1, 0.5, 2, qx_gamedata_mix(kTrunk, kDark, 40));
  for (int32_t sign = 1; sign <= 4; ++sign) {
    const double cx = 0.2 * sign;
    block(c, a, cx - 0.08, 0.15, cx + 0.08, 0.38, 3, qx_gamedata_mix(kTrunk, kDark, 55));
    notches(c, a.x(cx), a.y(0.2), a.y(0.33), a.w() * 0.03, std::max(1.5, a.w() * 0.012), sign);
  }
  for (double x : {0.06, 0.94}) block(c, a, x - 0.03, 0.5, x + 0.03, 1, 1, pal::gold);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.72), a.w() * 0.07, a.h() * 0.1, pal::gold);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.7), a.w() * 0.015, a.h() * 0.025, pal::ink);
  block(c, a, 0.493, 0.7, 0.507, 0.78, 0, pal::ink);
}

// The puzzle box opened: the same box, its lid raised upright behind it
// with the four signs on its face, the dark inside seen over the front.
void qx_gamedata_site_openpuzzlebox(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area a{x1, y1, x2, y2};
  block(c, a, 0.08, 0, 0.92, 0.46, 6, qx_gamedata_mix(kTrunk, pal::cream, 20));
  for (int32_t sign = 1; sign <= 4; ++sign) {
    const double cx = 0.2 * sign;
    block(c, a, cx - 0.08, 0.1, cx + 0.08, 0.34, 3, qx_gamedata_mix(kTrunk, kDark, 55));
    notches(c, a.x(cx), a.y(0.15), a.y(0.29), a.w() * 0.03, std::max(1.5, a.w() * 0.012), sign);
  }
  block(c, a, 0.01, 0.45, 0.99, 1, 6, kTrunk);
  qx_gamedata_polygon(c, {a.x(0.04), a.y(0.46), a.x(0.96), a.y(0.46), a.x(0.92), a.y(0.62), a.x(0.08), a.y(0.62)},
                      kDark);
  for (double x : {0.06, 0.94}) block(c, a, x - 0.03, 0.62, x + 0.03, 1, 1, pal::gold);
  qx_gamedata_disc(c, a.x(0.5), a.y(0.8), a.w() * 0.07, a.h() * 0.08, pal::gold);
}

// A plain stone plinth, moulded top and foot, for a statue to stand on.
void qx_gamedata_site_plinth(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2) {
  const area p{x1 + (x2 - x1) * 0.08, y1, x2 - (x2 - x1) * 0.08, y2};
  block(c, p, 0.04, 0, 0.96, 0.08, 2, kMarbleShade);
  block(c, p, 0.12, 0.08, 0.88, 0.92, 0, kMarbleLight);
  block(c, p, 0.6, 0.08, 0.88, 0.92, 0, kMarbleShade);
  block(c, p, 0.02, 0.92, 0.98, 1, 2, kMarbleShade);
}
