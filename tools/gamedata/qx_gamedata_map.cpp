// The world map's pictures (see qx_gamedata_map.h).
#include "qx_gamedata_map.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace {

namespace pal = qx_gamedata_palette;

// The continents as outlines in units of the 1080 x 656 strip; the
// countries' points of the game's country table fall on them.
const std::vector<std::vector<double>> kContinents = {
    // North America
    {140, 70, 260, 50, 400, 60, 430, 110, 380, 150, 360, 210, 330, 250, 300, 280, 270, 240, 230, 200, 170, 150,
     130, 110},
    // South America
    {300, 290, 360, 300, 420, 340, 410, 400, 370, 460, 340, 540, 320, 560, 310, 480, 290, 400, 280, 340},
    // Europe
    {430, 180, 440, 140, 480, 110, 540, 90, 620, 90, 640, 130, 620, 170, 600, 200, 560, 205, 520, 210, 470, 215},
    // Africa
    {480, 220, 560, 215, 640, 220, 690, 270, 700, 330, 670, 400, 630, 460, 590, 470, 570, 400, 540, 320, 490, 290,
     470, 250},
    // Asia
    {620, 60, 760, 40, 900, 50, 1000, 90, 990, 150, 940, 200, 900, 260, 820, 300, 770, 290, 740, 250, 690, 230,
     650, 200, 640, 140},
    // Japan
    {950, 160, 975, 170, 985, 200, 965, 225, 945, 205},
    // Australia
    {880, 400, 960, 390, 1010, 420, 1000, 480, 940, 500, 890, 470},
};

}  // namespace

void qx_gamedata_drawworldmap(qx_gamedata_canvas& c) {
  const double sx = c.w / 1080.0, sy = c.h / 656.0;
  qx_gamedata_gradient(c, qx_gamedata_mix(pal::dusk, pal::mist, 30), pal::dusk);
  const qx_gamedata_rgb grid = qx_gamedata_mix(pal::dusk, pal::mist, 70);
  for (int32_t x = 0; x <= 1080; x += 90) qx_gamedata_line(c, x * sx, 0, x * sx, c.h, 1, grid);
  for (int32_t y = 0; y <= 656; y += 82) qx_gamedata_line(c, 0, y * sy, c.w, y * sy, 1, grid);
  const qx_gamedata_rgb shore = qx_gamedata_mix(pal::gold, pal::go, 40);
  const qx_gamedata_rgb land = qx_gamedata_mix(pal::go, pal::gold, 25);
  for (const std::vector<double>& outline : kContinents) {
    std::vector<double> xy(outline.size());
    for (size_t i = 0; i < outline.size(); ++i) xy[i] = outline[i] * (i % 2 ? sy : sx);
    qx_gamedata_polygon(c, xy, shore);
    // The land a little inside its shore.
    double mx = 0, my = 0;
    for (size_t i = 0; i < xy.size(); i += 2) mx += xy[i], my += xy[i + 1];
    mx /= xy.size() / 2, my /= xy.size() / 2;
    for (size_t i = 0; i < xy.size(); i += 2) xy[i] = mx + (xy[i] - mx) * 0.96, xy[i + 1] = my + (xy[i + 1] - my) * 0.96;
    qx_gamedata_polygon(c, xy, land);
  }
}

void qx_gamedata_drawparchmentmap(qx_gamedata_canvas& c, double scale, double dx, double dy) {
  // Units of 1024 x 768 scaled and shifted onto the canvas.
  auto px = [&](double x) { return x * scale - dx; };
  auto py = [&](double y) { return y * scale - dy; };
  const qx_gamedata_rgb sheet{226, 204, 158}, worn{176, 142, 96}, brown{92, 60, 34};
  qx_gamedata_fill(c, 0, 0, c.w, c.h, sheet, [](double, double) { return true; });
  // Darker, worn edges and a few stains.
  qx_gamedata_fill(c, 0, 0, c.w, c.h, worn, [&](double x, double y) {
    const double ux = (x + dx) / scale, uy = (y + dy) / scale;
    return ux < 26 || ux > 998 || uy < 26 || uy > 742;
  });
  for (const double* st : {std::array<double, 3>{180, 620, 60}.data(), std::array<double, 3>{860, 150, 45}.data()})
    qx_gamedata_disc(c, px(st[0]), py(st[1]), st[2] * scale, st[2] * scale * 0.7, qx_gamedata_mix(sheet, worn, 50));
  // The world in brown ink: meridians and parallels, then the continents.
  const qx_gamedata_rgb faint = qx_gamedata_mix(sheet, brown, 25);
  for (int32_t i = 1; i < 8; ++i) qx_gamedata_line(c, px(62 + i * 900 / 8.0), py(110), px(62 + i * 900 / 8.0), py(658), 1.5, faint);
  for (int32_t i = 1; i < 6; ++i) qx_gamedata_line(c, px(62), py(110 + i * 548 / 6.0), px(962), py(110 + i * 548 / 6.0), 1.5, faint);
  for (const std::vector<double>& outline : kContinents) {
    std::vector<double> xy(outline.size());
    for (size_t i = 0; i < outline.size(); ++i)
      xy[i] = i % 2 ? py(110 + outline[i] * 548 / 656) : px(62 + outline[i] * 900 / 1080);
    qx_gamedata_polygon(c, xy, qx_gamedata_mix(sheet, brown, 45));
    for (size_t i = 0; i < xy.size(); i += 2) {
      const size_t j = (i + 2) % xy.size();
      qx_gamedata_line(c, xy[i], xy[i + 1], xy[j], xy[j + 1], std::max(1.5, 3 * scale), brown);
    }
  }
  // A compass rose in the ocean at the bottom right.
  const double rx = px(900), ry = py(620), r = 60 * scale;
  qx_gamedata_polygon(c, {rx, ry - r, rx + r * 0.18, ry, rx, ry + r, rx - r * 0.18, ry}, brown);
  qx_gamedata_polygon(c, {rx - r, ry, rx, ry - r * 0.18, rx + r, ry, rx, ry + r * 0.18}, brown);
}

void qx_gamedata_drawmapframe(qx_gamedata_canvas& c) {
  const double sx = c.w / 1024.0, sy = c.h / 768.0;
  qx_gamedata_gradient(c, pal::night, pal::panel);
  // A round porthole in the window, as a globe seen through it: rims, then
  // the inside made see-through.
  const double cx = 510 * sx, cy = 380 * sy, rx = 328 * sx, ry = 328 * sy;
  qx_gamedata_disc(c, cx, cy, rx + 10, ry + 10, pal::gold);
  qx_gamedata_disc(c, cx, cy, rx + 4, ry + 4, pal::ink);
  for (int32_t y = 0; y < c.h; ++y)
    for (int32_t x = 0; x < c.w; ++x) {
      const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
      if (u * u + v * v <= 1.0) c.alpha[static_cast<size_t>(y) * c.w + x] = 0;
    }
}

void qx_gamedata_drawmaplabel(qx_gamedata_canvas& c) {
  qx_gamedata_roundrect(c, 0, 0, c.w, c.h, c.h / 3.0, pal::gold);
  qx_gamedata_roundrect(c, 3, 3, c.w - 3, c.h - 3, c.h / 3.0 - 3, pal::paper);
}
