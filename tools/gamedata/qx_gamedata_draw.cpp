// Canvas, palette and shapes of the data-set generator (see qx_gamedata_draw.h).
#include "qx_gamedata_draw.h"

#include <algorithm>
#include <cmath>

#include "qx_gamedata_glyphs.h"

namespace {

// Coverage comes in steps of one sixteenth; raising this softens edges further but multiplies the
// inside tests by its square.
constexpr int32_t kSamples = 4;  // per axis: 16 samples a pixel

// The extents open, innermost last.
std::vector<qx_gamedata_extent*> extents;

// Only extents whose canvas has this address grow, so a canvas must stay where it is while an
// extent of it is open.
void widen(const qx_gamedata_canvas& c, int32_t x, int32_t y) {
  for (qx_gamedata_extent* e : extents) {
    if (e->canvas != &c) continue;
    // The first pixel replaces the empty box; taking the minimum with its zeros would stretch the
    // box to the canvas corner. Pixel (40, 7) gives 40..41 by 7..8, and (38, 9) then widens it to
    // 38..41 by 7..10.
    if (e->x2 <= e->x1) {
      *e = {e->canvas, x, y, x + 1, y + 1};
      continue;
    }
    e->x1 = std::min(e->x1, x), e->y1 = std::min(e->y1, y);
    e->x2 = std::max(e->x2, x + 1), e->y2 = std::max(e->y2, y + 1);
  }
}

// Undoes the sRGB curve, giving linear light from 0 to 1. Channels up to 10 fall on the straight
// part near black (10 / 255 is about 0.039), the rest on the power curve.
double linear(int32_t channel) {
  const double v = channel / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(qx_gamedata_rgb c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }

}  // namespace

// Clears the box but leaves the canvas pointer, which the caller sets. The list keeps the pointer
// itself, so the extent must outlive its matching close.
void qx_gamedata_extentopen(qx_gamedata_extent* extent) {
  extent->x1 = extent->y1 = extent->x2 = extent->y2 = 0;
  extents.push_back(extent);
}

// Removes the extent by address wherever it stands in the list, so extents may close in any order;
// the box it gathered stays readable.
void qx_gamedata_extentclose(qx_gamedata_extent* extent) {
  extents.erase(std::remove(extents.begin(), extents.end(), extent), extents.end());
}

qx_gamedata_canvas qx_gamedata_newcanvas(int32_t w, int32_t h, qx_gamedata_rgb colour, bool opaque) {
  qx_gamedata_canvas c;
  c.w = std::max(0, w);
  c.h = std::max(0, h);
  // Widened before multiplying, so the product is not computed in 32-bit integers. Negative sizes
  // have already become 0 and give an empty canvas.
  const size_t count = static_cast<size_t>(c.w) * c.h;
  c.rgb.resize(count * 3);
  c.alpha.assign(count, opaque ? 255 : 0);
  for (size_t i = 0; i < count; ++i)
    c.rgb[i * 3] = static_cast<uint8_t>(colour.r), c.rgb[i * 3 + 1] = static_cast<uint8_t>(colour.g),
              c.rgb[i * 3 + 2] = static_cast<uint8_t>(colour.b);
  return c;
}

// Outside the canvas this answers black rather than failing, so a caller cannot tell that from a
// black pixel.
qx_gamedata_rgb qx_gamedata_pixel(const qx_gamedata_canvas& c, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= c.w || y >= c.h) return {};
  const uint8_t* p = &c.rgb[(static_cast<size_t>(y) * c.w + x) * 3];
  return {p[0], p[1], p[2]};
}

void qx_gamedata_blend(qx_gamedata_canvas& c, int32_t x, int32_t y, qx_gamedata_rgb colour, int32_t cover) {
  if (x < 0 || y < 0 || x >= c.w || y >= c.h || cover <= 0) return;
  // Comes after the bounds and cover test, so an extent records only pixels that exist and are
  // really touched.
  if (!extents.empty()) widen(c, x, y);
  cover = std::min(cover, 255);
  const size_t i = static_cast<size_t>(y) * c.w + x;
  uint8_t* p = &c.rgb[i * 3];
  // A fully transparent pixel takes the colour unmixed: the soft edge goes into alpha, and the
  // hidden surround colour does not bleed into the shape's rim.
  if (c.alpha[i] == 0) {
    p[0] = static_cast<uint8_t>(colour.r), p[1] = static_cast<uint8_t>(colour.g), p[2] = static_cast<uint8_t>(colour.b);
    c.alpha[i] = static_cast<uint8_t>(cover);
    return;
  }
  // Integer mix, rounded down: 246 at cover 128 over 18 gives (31488 + 2286) / 255 = 132.
  p[0] = static_cast<uint8_t>((colour.r * cover + p[0] * (255 - cover)) / 255);
  p[1] = static_cast<uint8_t>((colour.g * cover + p[1] * (255 - cover)) / 255);
  p[2] = static_cast<uint8_t>((colour.b * cover + p[2] * (255 - cover)) / 255);
  // Alpha keeps the larger value and does not add up: two layers of cover 128 leave 128, and an
  // opaque pixel stays opaque.
  c.alpha[i] = static_cast<uint8_t>(std::max<int32_t>(c.alpha[i], cover));
}

// Expects percentb from 0 to 100 and does not clamp it; the ends return a and b exactly. Mixing 18
// and 36 at 50 gives 27.
qx_gamedata_rgb qx_gamedata_mix(qx_gamedata_rgb a, qx_gamedata_rgb b, int32_t percentb) {
  return {(a.r * (100 - percentb) + b.r * percentb) / 100, (a.g * (100 - percentb) + b.g * percentb) / 100,
          (a.b * (100 - percentb) + b.b * percentb) / 100};
}

// The lighter colour goes on top, so the argument order does not matter. The 0.05 also keeps black
// from dividing by zero: white on black is 1.05 / 0.05 = 21.
double qx_gamedata_contrast(qx_gamedata_rgb a, qx_gamedata_rgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void qx_gamedata_gradient(qx_gamedata_canvas& c, qx_gamedata_rgb top, qx_gamedata_rgb bottom) {
  for (int32_t y = 0; y < c.h; ++y) {
    // Dividing by h - 1 lets the last row reach the bottom colour exactly: five rows mix at 0, 25,
    // 50, 75 and 100 percent. A canvas one row high takes the top colour, avoiding a division by
    // zero.
    const qx_gamedata_rgb row = qx_gamedata_mix(top, bottom, c.h > 1 ? y * 100 / (c.h - 1) : 0);
    for (int32_t x = 0; x < c.w; ++x) qx_gamedata_blend(c, x, y, row, 255);
  }
}

namespace {

// The fill of every shape: each pixel of the box sampled kSamples times a
// side by the inside test, and covered by the share of samples inside. A
// pixel whose samples all lie where whole says the shape holds everything
// (given the box of its first and last samples) is covered whole without
// asking the test.
template <class Inside, class Whole>
void fillwith(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2, qx_gamedata_rgb colour,
              const Inside& inside, const Whole& whole) {
  // The box is clipped to the canvas before the loops, so a shape lying mostly outside costs
  // nothing for its unseen part.
  const int32_t left = std::max(0, static_cast<int32_t>(std::floor(x1)));
  const int32_t top = std::max(0, static_cast<int32_t>(std::floor(y1)));
  const int32_t right = std::min(c.w - 1, static_cast<int32_t>(std::ceil(x2)));
  const int32_t bottom = std::min(c.h - 1, static_cast<int32_t>(std::ceil(y2)));
  // Offsets of the outermost samples within a pixel, 0.125 and 0.875 with four samples a side.
  constexpr double first = 0.5 / kSamples, last = (kSamples - 0.5) / kSamples;
  for (int32_t y = top; y <= bottom; ++y)
    for (int32_t x = left; x <= right; ++x) {
      // The shortcut must hold only where inside would accept all the samples; a looser one would
      // harden or swell the edges.
      if (whole(x + first, y + first, x + last, y + last)) {
        qx_gamedata_blend(c, x, y, colour, 255);
        continue;
      }
      int32_t hits = 0;
      for (int32_t sy = 0; sy < kSamples; ++sy)
        for (int32_t sx = 0; sx < kSamples; ++sx)
          hits += inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples) ? 1 : 0;
      // Eight hits of 16 give cover 127, and all 16 give exactly 255. Pixels with no hit are
      // skipped, so they do not widen an extent.
      if (hits) qx_gamedata_blend(c, x, y, colour, hits * 255 / (kSamples * kSamples));
    }
}

template <class Inside>
void fillwith(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2, qx_gamedata_rgb colour,
              const Inside& inside) {
  // For shapes without a cheap test for their interior: the shortcut is refused everywhere and
  // each pixel is sampled.
  fillwith(c, x1, y1, x2, y2, colour, inside, [](double, double, double, double) { return false; });
}

}  // namespace

void qx_gamedata_fill(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2, qx_gamedata_rgb colour,
                      const qx_gamedata_inside& inside) {
  // The test arrives as a std::function, called for every sample; the shapes below hand their
  // lambdas straight to fillwith instead.
  fillwith(c, x1, y1, x2, y2, colour, inside);
}

void qx_gamedata_roundrect(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2, double radius,
                           qx_gamedata_rgb colour) {
  // Limits the radius to half the shorter side, so opposite corners cannot cross: a 40 x 10 box
  // asked for 16 gets 5 and has fully round ends.
  radius = std::min({radius, (x2 - x1) / 2, (y2 - y1) / 2});
  // Inside the rectangle less its rounded corners' band every sample is in.
  const double inx1 = x1 + radius, inx2 = x2 - radius, iny1 = y1 + radius, iny2 = y2 - radius;
  fillwith(
      c, x1, y1, x2, y2, colour,
      [=](double x, double y) {
        if (x < x1 || x > x2 || y < y1 || y > y2) return false;
        // How far the point lies beyond the corner's centre, 0 along the straight part. With
        // radius 5 in a box from 0 to 20, point (1, 1) gives 4 and 4, and 32 > 25 leaves it out;
        // (1, 3) gives 4 and 2, and 20 is inside.
        const double dx = std::max({x1 + radius - x, 0.0, x - (x2 - radius)});
        const double dy = std::max({y1 + radius - y, 0.0, y - (y2 - radius)});
        return dx * dx + dy * dy <= radius * radius;
      },
      [=](double xa, double ya, double xb, double yb) {
        // A negative radius would push this inner box beyond the rectangle, so the shortcut is
        // refused for it.
        return radius >= 0 && xa >= inx1 && xb <= inx2 && ya >= iny1 && yb <= iny2;
      });
}

void qx_gamedata_block(qx_gamedata_canvas& c, const qx_gamedata_area& a, double fx1, double fy1, double fx2, double fy2,
                       double radius, qx_gamedata_rgb colour) {
  qx_gamedata_roundrect(c, a.x(fx1), a.y(fy1), a.x(fx2), a.y(fy2), radius, colour);
}

void qx_gamedata_disc(qx_gamedata_canvas& c, double cx, double cy, double rx, double ry, qx_gamedata_rgb colour) {
  // The test divides by both radii, so an empty ellipse stops here.
  if (rx <= 0 || ry <= 0) return;
  fillwith(c, cx - rx, cy - ry, cx + rx, cy + ry, colour, [=](double x, double y) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
  });
}

// The thickness grows inwards from r, so the outer size stays fixed; a thickness of r or more
// fills the whole disc.
void qx_gamedata_ring(qx_gamedata_canvas& c, double cx, double cy, double r, double thickness, qx_gamedata_rgb colour) {
  fillwith(c, cx - r, cy - r, cx + r, cy + r, colour, [=](double x, double y) {
    const double d = std::hypot(x - cx, y - cy);
    return d <= r && d >= r - thickness;
  });
}

void qx_gamedata_line(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2, double thickness,
                      qx_gamedata_rgb colour) {
  // Here length is the squared length, which the projection below divides by without needing a
  // root.
  const double half = thickness / 2, dx = x2 - x1, dy = y2 - y1, length = dx * dx + dy * dy;
  fillwith(c, std::min(x1, x2) - half, std::min(y1, y2) - half, std::max(x1, x2) + half,
                   std::max(y1, y2) + half, colour, [=](double x, double y) {
                     // The nearest point of the stroke, as a fraction from 0 to 1. Clamping it
                     // rounds the ends, and a stroke of no length becomes a dot.
                     const double t = length > 0 ? std::clamp(((x - x1) * dx + (y - y1) * dy) / length, 0.0, 1.0) : 0;
                     return std::hypot(x - (x1 + t * dx), y - (y1 + t * dy)) <= half;
                   });
}

void qx_gamedata_polygon(qx_gamedata_canvas& c, const std::vector<double>& xy, qx_gamedata_rgb colour) {
  const size_t n = xy.size() / 2;
  // Fewer than three points enclose nothing; an odd value at the end of the list is ignored.
  if (n < 3) return;
  double x1 = xy[0], y1 = xy[1], x2 = xy[0], y2 = xy[1];
  for (size_t i = 1; i < n; ++i) {
    x1 = std::min(x1, xy[2 * i]), x2 = std::max(x2, xy[2 * i]);
    y1 = std::min(y1, xy[2 * i + 1]), y2 = std::max(y2, xy[2 * i + 1]);
  }
  fillwith(c, x1, y1, x2, y2, colour, [&xy, n](double x, double y) {
    bool in = false;  // even-odd crossings of a ray to the right
    // Starting j at the last point closes the outline, so callers need not repeat the first one.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
      // The first comparison is true only when the edge's ends differ in height, so the division
      // never meets a horizontal edge.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  });
}

void qx_gamedata_crest(qx_gamedata_canvas& c, double cx, double cy, double r, qx_gamedata_rgb colour) {
  // The inner corners lie 0.3 r from the centre on both axes and alternate with the points: r = 10
  // puts them at 3 and 3.
  const double n = r * 0.3;
  qx_gamedata_polygon(c, {cx, cy - r, cx + n, cy - n, cx + r, cy, cx + n, cy + n, cx, cy + r, cx - n, cy + n, cx - r, cy,
                          cx - n, cy - n},
                      colour);
}

// Shrinks the text a pixel at a time until it fits, but not below 8; text still too wide then is
// cut by qx_gamedata_printtext.
int32_t qx_gamedata_centredtext(qx_gamedata_canvas& c, const std::string& text, int32_t cx, int32_t y, int32_t size,
                                int32_t maxwidth, qx_gamedata_rgb colour) {
  while (size > 8 && qx_gamedata_textwidth(text, size) > maxwidth) --size;
  const int32_t width = qx_gamedata_textwidth(text, size);
  qx_gamedata_printtext(text, cx - width / 2, y, size, maxwidth,
                        [&](int32_t x, int32_t py, int32_t cover) { qx_gamedata_blend(c, x, py, colour, cover); });
  return size;
}

void qx_gamedata_sky(qx_gamedata_canvas& c, const qx_gamedata_area& a, double to, qx_gamedata_rgb top,
                     qx_gamedata_rgb low) {
  constexpr int32_t kBands = 32;
  // Each band runs 0.002 of the height into the next, so soft edges on fractional rows leave no
  // seam. Dividing by kBands - 1 brings the last band to the low colour.
  for (int32_t i = 0; i < kBands; ++i)
    qx_gamedata_block(c, a, 0, to * i / kBands, 1, to * (i + 1) / kBands + 0.002, 0,
                      qx_gamedata_mix(top, low, i * 100 / (kBands - 1)));
}
