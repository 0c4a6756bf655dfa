#include "gamedata/qx_gamedata_sites1112.h"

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
