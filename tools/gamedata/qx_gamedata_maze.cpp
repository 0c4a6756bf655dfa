// Mazes, light window and clock of the data set (see qx_gamedata_maze.h).
#include "qx_gamedata_maze.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pal = qx_gamedata_palette;

namespace {

// The square box of a leg from a to b, widened by half the width on every
// side (so corners join).
bool inleg(qx_gamedata_point a, qx_gamedata_point b, int32_t width, double x, double y) {
  // Half-open bounds let a leg cover exactly its width in pixels: width 5 along y = 50 takes the
  // centres 47.5 to 51.5, five rows.
  const double half = width / 2.0;
  return x >= std::min(a.x, b.x) - half && x < std::max(a.x, b.x) + half && y >= std::min(a.y, b.y) - half &&
         y < std::max(a.y, b.y) + half;
}

void setpixel(qx_gamedata_canvas& c, int32_t x, int32_t y, qx_gamedata_rgb colour) {
  // Three bytes a pixel, row after row. x and y must lie inside the canvas; the callers loop over
  // the very w and h they made it with.
  uint8_t* p = &c.rgb[(static_cast<size_t>(y) * c.w + x) * 3];
  p[0] = static_cast<uint8_t>(colour.r), p[1] = static_cast<uint8_t>(colour.g), p[2] = static_cast<uint8_t>(colour.b);
}

}  // namespace

// Appends to out without clearing it, and words read before a bad one stay in it.
std::string qx_gamedata_points(const std::vector<std::string>& words, size_t first,
                               std::vector<qx_gamedata_point>* out) {
  for (size_t i = first; i < words.size(); ++i) {
    const std::string& w = words[i];
    const size_t comma = w.find(',');
    char* end = nullptr;
    if (comma == std::string::npos) return "a point is X,Y: " + w;
    const long x = std::strtol(w.c_str(), &end, 10);
    // The first number must end right at the comma, so 12a,5 is refused.
    if (end != w.c_str() + comma) return "a point is X,Y: " + w;
    const long y = std::strtol(w.c_str() + comma + 1, &end, 10);
    // The range is tested while the values are still long, before the narrowing to int32_t. A
    // leftover character fails too: 3,4,5 stops at its second comma.
    if (*end || x < 0 || y < 0 || x > 4096 || y > 4096) return "a point is X,Y within 0..4096: " + w;
    out->push_back({static_cast<int32_t>(x), static_cast<int32_t>(y)});
  }
  return out->size() < 2 ? "a corridor or route needs two points at least" : "";
}

// Corridors may overlap or cross, since the first leg that holds the centre decides. One with
// fewer than two points has no leg and covers nothing.
bool qx_gamedata_inmaze(const qx_gamedata_maze& maze, int32_t x, int32_t y) {
  for (const qx_gamedata_leg& c : maze.corridors)
    for (size_t i = 1; i < c.points.size(); ++i)
      if (inleg(c.points[i - 1], c.points[i], c.width, x + 0.5, y + 0.5)) return true;
  return false;
}

qx_gamedata_canvas qx_gamedata_drawmask(const qx_gamedata_maze& maze, int32_t w, int32_t h) {
  qx_gamedata_canvas c = qx_gamedata_newcanvas(w, h, {0, 0, 0}, true);
  // Only pure black and white are written, as qx_gamedata_routefaults compares red with 255
  // exactly.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (qx_gamedata_inmaze(maze, x, y)) setpixel(c, x, y, {255, 255, 255});
  return c;
}

qx_gamedata_canvas qx_gamedata_drawmaze(const qx_gamedata_maze& maze, int32_t w, int32_t h) {
  // Stone blocks with dark joints for the walls, a sand floor with a faint
  // lighter middle for the corridors.
  qx_gamedata_canvas c = qx_gamedata_newcanvas(w, h, pal::night, true);
  const qx_gamedata_rgb stone = qx_gamedata_mix(pal::dusk, pal::mist, 40);
  const qx_gamedata_rgb joint = qx_gamedata_mix(pal::night, pal::ink, 50);
  const qx_gamedata_rgb floor = qx_gamedata_mix(pal::skin, pal::gold, 30);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (qx_gamedata_inmaze(maze, x, y)) {
        // Cells of 3 x 3 pixels, every seventh lighter, which lines them up in diagonals: along y
        // = 0 the pixels 0 to 2, then 21 to 23.
        setpixel(c, x, y, (x / 3 + y / 3) % 7 == 0 ? qx_gamedata_mix(floor, pal::paper, 25) : floor);
        continue;
      }
      // Odd rows shift by half a block: joints stand at x = 0 and 48 in row 0, at 24 and 72 in row
      // 1.
      const int32_t row = y / 24, shift = row % 2 ? 24 : 0;
      const bool isjoint = y % 24 == 0 || (x + shift) % 48 == 0;
      setpixel(c, x, y, isjoint ? joint : stone);
    }
  return c;
}

qx_gamedata_canvas qx_gamedata_drawlight(int32_t w, int32_t h) {
  qx_gamedata_canvas c = qx_gamedata_newcanvas(w, h, pal::gold, false);
  const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) / 2.0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // The distance as a share of the radius. Up to 0.55 alpha is 0, at 0.82 it is 153, and the
      // corners, beyond 1, are clamped to 255.
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r;
      // Clear in the middle (the maze shows), black toward the rim.
      const double dark = std::clamp((d - 0.55) / 0.45, 0.0, 1.0);
      const size_t i = static_cast<size_t>(y) * w + x;
      c.alpha[i] = static_cast<uint8_t>(std::lround(255 * dark));
      c.rgb[i * 3] = c.rgb[i * 3 + 1] = c.rgb[i * 3 + 2] = 0;
    }
  return c;
}

qx_gamedata_canvas qx_gamedata_drawclock(int32_t w, int32_t h, int32_t step) {
  qx_gamedata_canvas c = qx_gamedata_newcanvas(w, h, pal::night, true);
  const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) * 0.42;
  qx_gamedata_ring(c, cx, cy, r + 4, 6, pal::gold);
  // The time left: a gold sector from twelve o'clock, clockwise, shrinking
  // by a sixth a step.
  const double left = (6 - step) / 6.0;
  qx_gamedata_fill(c, cx - r, cy - r, cx + r, cy + r, pal::gold, [=](double x, double y) {
    const double dx = x - cx, dy = y - cy;
    if (std::hypot(dx, dy) > r) return false;
    // Swapped arguments measure the turn clockwise from the top, as y grows downward: right is
    // 0.25, left is -0.25, raised to 0.75. At step 2 the sector ends at 0.667, so the left is
    // already dark.
    double turn = std::atan2(dx, -dy) / (2 * M_PI);
    if (turn < 0) turn += 1;
    return turn < left;
  });
  qx_gamedata_line(c, cx, cy, cx, cy - r * 0.8, 4, pal::cream);
  return c;
}

// The first bad pixel ends its leg, so a leg yields one line at most. A bad corner shared by two
// legs can appear twice.
std::vector<std::string> qx_gamedata_routefaults(const qx_gamedata_maze& maze, const qx_gamedata_canvas& mask) {
  std::vector<std::string> faults;
  for (const qx_gamedata_leg& r : maze.routes)
    for (size_t i = 1; i < r.points.size(); ++i) {
      qx_gamedata_point a = r.points[i - 1];
      const qx_gamedata_point b = r.points[i];
      for (;;) {
        // Tested before the lookup, which would otherwise read past the rows. Only the upper
        // bounds are tested; qx_gamedata_points refuses negative numbers.
        const bool outside = a.x >= mask.w || a.y >= mask.h;
        if (outside || mask.rgb[(static_cast<size_t>(a.y) * mask.w + a.x) * 3] != 255) {
          faults.push_back(maze.name + " " + r.name + ": " + std::to_string(a.x) + "," + std::to_string(a.y) +
                           " is not walkable");
          break;
        }
        if (a.x == b.x && a.y == b.y) break;
        // Each axis moves by -1, 0 or 1 and stops on its target, so the walk ends exactly on b.
        // From 0,0 to 5,2 it goes 1,1 then 2,2 then 3,2.
        a.x += (b.x > a.x) - (b.x < a.x);
        a.y += (b.y > a.y) - (b.y < a.y);
      }
    }
  return faults;
}
