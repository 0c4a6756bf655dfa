// qx_makefileimage: makes the engine's file image, the container the program
// carries inside itself and mounts while the engine installs.
//
//   qx_makefileimage <image> <notice> <standard header> [<font folder>]
//
// Every picture is drawn here: the toolkit's skins procedurally, in the five
// interface colours, at the sizes the toolkit's geometry expects of them;
// the four toolkit fonts from the X11 misc bitmap fonts (read with FreeType,
// which only this build tool links). Pictures are written with the engine's
// own LMND writer and the container with its own builder, members in their
// fixed order, so the same sources always give the same bytes. The notice
// file receives the copyright and licence notices of the fonts used.
//
// The standard script header (the packed precompiled header made by
// qx_makekespch) is the last member, "qx_morvatin.khz", taken as it is.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_charset.h"
#include "qx_driver.h"
#include "qx_filevirtual.h"

namespace {

// ---- Drawing surface ----

// The five interface colours of the toolkit, as grey levels.
constexpr uint8_t kgrey[5] = {0, 64, 128, 192, 255};

struct argb {
  uint8_t a, r, g, b;
};
argb grey(int32_t index, uint8_t alpha = 255) { return {alpha, kgrey[index], kgrey[index], kgrey[index]}; }
constexpr argb kclear = {0, 0, 0, 0};

// A picture being drawn: 32-bit pixels, transparent until painted.
struct canvas {
  int32_t w = 0, h = 0;
  std::vector<argb> p;
  canvas(int32_t width, int32_t height, argb fill = kclear) : w(width), h(height), p(size_t(width) * height, fill) {}
  void set(int32_t x, int32_t y, argb c) {
    if (x >= 0 && y >= 0 && x < w && y < h) p[size_t(y) * w + x] = c;
  }
  argb get(int32_t x, int32_t y) const { return p[size_t(y) * w + x]; }
  void box(int32_t x, int32_t y, int32_t bw, int32_t bh, argb c) {
    for (int32_t j = y; j < y + bh; ++j)
      for (int32_t i = x; i < x + bw; ++i) set(i, j, c);
  }
  // A bevel of one pixel: top and left in one colour, bottom and right in
  // the other (raised: light over dark; sunken: the reverse).
  void bevel(int32_t x, int32_t y, int32_t bw, int32_t bh, argb topleft, argb bottomright) {
    box(x, y, bw, 1, topleft);
    box(x, y, 1, bh, topleft);
    box(x, y + bh - 1, bw, 1, bottomright);
    box(x + bw - 1, y, 1, bh, bottomright);
  }
  // A raised panel: light and mid bevels around a fill.
  void raised(int32_t x, int32_t y, int32_t bw, int32_t bh, int32_t fill) {
    box(x, y, bw, bh, grey(fill));
    bevel(x, y, bw, bh, grey(4), grey(0));
    bevel(x + 1, y + 1, bw - 2, bh - 2, grey(3), grey(1));
  }
  void sunken(int32_t x, int32_t y, int32_t bw, int32_t bh, int32_t fill) {
    box(x, y, bw, bh, grey(fill));
    bevel(x, y, bw, bh, grey(1), grey(4));
    bevel(x + 1, y + 1, bw - 2, bh - 2, grey(0), grey(3));
  }
  // The same picture with rows and columns exchanged.
  canvas transposed() const {
    canvas t(h, w);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) t.set(y, x, get(x, y));
    return t;
  }
};

// A filled triangle pointing left (dir -1) or right (dir 1), centred at
// (cx, cy), of the given half height.
void arrow(canvas& c, int32_t cx, int32_t cy, int32_t half, int32_t dir, argb colour) {
  for (int32_t i = 0; i <= half; ++i) {
    int32_t x = cx + dir * (i - half / 2);
    for (int32_t j = -(half - i); j <= half - i; ++j) c.set(x, cy + j, colour);
  }
}

// ---- Writing pictures ----

struct writer {
  std::string folder;  // where the member files are written before the container takes them
  std::vector<std::pair<std::string, std::string>> members;  // file, member name
  bool ok = true;

  // Saves a bitmap as the member, packed in memory with LZ77 (mode 3).
  void add(qx_tbitmap* b, const char* member) {
    if (!b) {
      std::fprintf(stderr, "qx_makefileimage: no picture for %s\n", member);
      ok = false;
      return;
    }
    qx_bitmap_crunch(b, 3);
    std::string file = folder + "/" + std::to_string(members.size()) + ".lmd";
    if (qx_bitmap_save(b, file.c_str()) != 0) {
      std::fprintf(stderr, "qx_makefileimage: cannot write %s\n", file.c_str());
      ok = false;
    }
    qx_bitmap_free(b);
    members.emplace_back(file, member);
  }

  // A canvas as a 32-bit picture (with alpha) or a 16-bit one.
  void add(const canvas& c, const char* name, const char* member, int32_t bitpixel) {
    qx_tbitmap* b = qx_bitmap_create(name, c.w, c.h, bitpixel);
    if (b) {
      uint8_t* q = qx_bitmap_getpicture(b);
      for (const argb& px : c.p) {
        if (bitpixel == 32) {
          *q++ = px.a, *q++ = px.r, *q++ = px.g, *q++ = px.b;
        } else {
          uint16_t v = static_cast<uint16_t>((px.r >> 3) << 11 | (px.g >> 2) << 5 | px.b >> 3);
          *q++ = static_cast<uint8_t>(v), *q++ = static_cast<uint8_t>(v >> 8);
        }
      }
    }
    add(b, member);
  }
};

// ---- Skins ----

// The engine's mark: a ring with a tail, white on a dark disc. The toolkit
// counts itself installed while it holds this picture.
canvas logo() {
  canvas c(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      double dx = x - 31.5, dy = y - 31.5, r = std::sqrt(dx * dx + dy * dy);
      if (r < 31) c.set(x, y, grey(r < 29 ? 1 : 0));
      if (r >= 14 && r < 21) c.set(x, y, grey(4));
      if (std::fabs(dx - dy) < 3.5 && dx > 8 && dx < 22) c.set(x, y, grey(4));
    }
  return c;
}

// A plain window fill; content bitmaps are resampled or cut from it.
canvas winbackground() { return canvas(32, 32, grey(2)); }

// The menu strip: its first column is repeated along every menu bar.
canvas mainmenu() {
  canvas c(4, 16, grey(1));
  c.box(0, 0, 4, 1, grey(2));
  c.box(0, 15, 4, 1, grey(0));
  return c;
}

canvas submenuselect() {
  canvas c(4, 12, grey(2));
  c.box(0, 0, 4, 1, grey(3));
  c.box(0, 11, 4, 1, grey(1));
  return c;
}

// ---- Icons ----

// A pen over one 24 x 24 tile of a canvas: shapes in tile coordinates.
struct pen {
  canvas& c;
  int32_t x0, y0;
  void dot(int32_t x, int32_t y, argb k) const {
    if (x >= 0 && y >= 0 && x < 24 && y < 24) c.set(x0 + x, y0 + y, k);
  }
  void fill(int32_t x, int32_t y, int32_t w, int32_t h, argb k) const {
    for (int32_t j = y; j < y + h; ++j)
      for (int32_t i = x; i < x + w; ++i) dot(i, j, k);
  }
  void frame(int32_t x, int32_t y, int32_t w, int32_t h, argb k) const {
    fill(x, y, w, 1, k), fill(x, y + h - 1, w, 1, k), fill(x, y, 1, h, k), fill(x + w - 1, y, 1, h, k);
  }
  void line(int32_t xa, int32_t ya, int32_t xb, int32_t yb, argb k, int32_t width = 1) const {
    const int32_t n = std::max(std::abs(xb - xa), std::abs(yb - ya));
    for (int32_t i = 0; i <= n; ++i) {
      const int32_t x = n ? xa + (xb - xa) * i / n : xa, y = n ? ya + (yb - ya) * i / n : ya;
      fill(x - (width - 1) / 2, y - (width - 1) / 2, width, width, k);
    }
  }
  // An ellipse's outline (ring true) or its inside, centred at (cx, cy).
  void ellipse(double cx, double cy, double rx, double ry, argb k, bool ring = true) const {
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 24; ++x) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry, d = std::sqrt(dx * dx + dy * dy);
        if (ring ? std::fabs(d - 1.0) * std::min(rx, ry) < 0.7 : d <= 1.0) dot(x, y, k);
      }
  }
  void triangle(double ax, double ay, double bx, double by, double cx, double cy, argb k) const {
    auto side = [](double px, double py, double qx, double qy, double x, double y) {
      return (qx - px) * (y - py) - (qy - py) * (x - px);
    };
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 24; ++x) {
        const double u = side(ax, ay, bx, by, x, y), v = side(bx, by, cx, cy, x, y), w = side(cx, cy, ax, ay, x, y);
        if ((u >= 0 && v >= 0 && w >= 0) || (u <= 0 && v <= 0 && w <= 0)) dot(x, y, k);
      }
  }
  // An arrow from (xa, ya) to (xb, yb), its head at the end.
  void arrow(int32_t xa, int32_t ya, int32_t xb, int32_t yb, argb k) const {
    line(xa, ya, xb, yb, k, 2);
    const double dx = xb - xa, dy = yb - ya, l = std::sqrt(dx * dx + dy * dy), ux = dx / l, uy = dy / l;
    triangle(xb + 2 * ux, yb + 2 * uy, xb - 3 * ux + 3 * uy, yb - 3 * uy - 3 * ux, xb - 3 * ux - 3 * uy,
             yb - 3 * uy + 3 * ux, k);
  }
};

constexpr argb kink = {255, 0, 0, 0}, kwhite = {255, 255, 255, 255}, kred = {255, 200, 32, 32},
               kgreen = {255, 32, 150, 32}, kblue = {255, 32, 64, 200}, kyellow = {255, 230, 200, 40},
               kdark = {255, 64, 64, 64};

// A film strip: a dark band with holes along both edges.
void filmstrip(const pen& p, int32_t y, int32_t h) {
  p.fill(3, y, 18, h, kdark);
  for (int32_t x = 4; x < 20; x += 3) p.fill(x, y + 1, 2, 2, kwhite), p.fill(x, y + h - 3, 2, 2, kwhite);
}

// The image editor's buttons show what they do: icon n of the sheet.
void drawicon(const pen& p, int32_t n) {
  switch (n) {
    case 0:  // get point: a pipette taking a pixel
      p.line(7, 16, 15, 8, kink, 2), p.ellipse(16.5, 6.5, 2.5, 2.5, kblue, false), p.fill(4, 18, 3, 3, kred);
      break;
    case 1: p.fill(10, 10, 4, 4, kink); break;  // point
    case 2: p.line(5, 18, 18, 5, kink, 2); break;  // line
    case 3: p.frame(5, 6, 14, 12, kink), p.frame(6, 7, 12, 10, kink); break;  // square
    case 4: p.fill(5, 6, 14, 12, kblue), p.frame(5, 6, 14, 12, kink); break;  // box
    case 5:  // curve
      for (int32_t i = 0; i <= 40; ++i) {
        const double t = i / 40.0, x = (1 - t) * (1 - t) * 4 + 2 * (1 - t) * t * 12 + t * t * 19,
                     y = (1 - t) * (1 - t) * 18 + 2 * (1 - t) * t * -2 + t * t * 18;
        p.fill(static_cast<int32_t>(x), static_cast<int32_t>(y), 2, 2, kink);
      }
      break;
    case 6: p.ellipse(11.5, 11.5, 7, 7, kink); break;  // circle
    case 7: p.ellipse(11.5, 11.5, 8.5, 5, kink); break;  // ellipse
    case 8:  // fill: a shape flooded with colour
      p.ellipse(11.5, 12.5, 7, 6, kblue, false), p.ellipse(11.5, 12.5, 7, 6, kink), p.fill(10, 3, 3, 4, kblue);
      break;
    case 9:  // fill along horizontal lines
      for (int32_t y = 3; y < 15; y += 4) p.fill(4, y, 16, 2, kblue);
      p.arrow(12, 18, 18, 18, kink), p.arrow(11, 18, 5, 18, kink);
      break;
    case 10:  // fill along vertical lines
      for (int32_t x = 3; x < 15; x += 4) p.fill(x, 4, 2, 16, kblue);
      p.arrow(18, 12, 18, 18, kink), p.arrow(18, 11, 18, 5, kink);
      break;
    case 11: p.line(5, 19, 12, 4, kink, 2), p.line(12, 4, 19, 19, kink, 2), p.line(8, 14, 16, 14, kink, 2); break;  // text
    case 12: filmstrip(p, 5, 14), p.ellipse(11.5, 11.5, 3, 3, kred, false); break;  // make a video
    case 15:  // video information
      filmstrip(p, 3, 8), p.fill(11, 13, 3, 2, kblue), p.fill(11, 16, 3, 6, kblue);
      break;
    case 16:  // load: an open folder
      p.fill(3, 7, 8, 3, kyellow), p.fill(3, 9, 18, 11, kyellow), p.frame(3, 9, 18, 11, kink);
      p.arrow(12, 17, 12, 4, kink);
      break;
    case 17:  // save: a disk
      p.fill(4, 4, 16, 16, kblue), p.fill(7, 4, 10, 6, kwhite), p.fill(7, 14, 10, 6, kdark), p.frame(4, 4, 16, 16, kink);
      break;
    case 18:  // new: a blank page
      p.fill(6, 3, 12, 18, kwhite), p.frame(6, 3, 12, 18, kink), p.triangle(13, 3, 18, 3, 18, 8, kdark);
      break;
    case 19:  // change size: the picture stretched
      p.fill(4, 11, 9, 9, kblue), p.frame(4, 11, 9, 9, kink), p.arrow(10, 13, 19, 4, kink);
      break;
    case 20:  // set size: crop marks round the canvas
      p.frame(6, 6, 12, 12, kdark);
      p.fill(3, 6, 3, 1, kink), p.fill(6, 3, 1, 3, kink), p.fill(18, 18, 3, 1, kink), p.fill(18, 18, 1, 3, kink);
      p.fill(18, 6, 3, 1, kink), p.fill(18, 3, 1, 3, kink), p.fill(3, 18, 3, 1, kink), p.fill(6, 18, 1, 3, kink);
      break;
    case 21:  // default colours
      p.fill(4, 4, 8, 8, kred), p.fill(12, 4, 8, 8, kgreen), p.fill(4, 12, 8, 8, kblue), p.fill(12, 12, 8, 8, kyellow);
      p.frame(4, 4, 16, 16, kink);
      break;
    case 22:  // copy: one page over another
      p.fill(3, 3, 11, 13, kwhite), p.frame(3, 3, 11, 13, kink), p.fill(9, 8, 11, 13, kwhite), p.frame(9, 8, 11, 13, kink);
      break;
    case 23:  // move: arrows to the four sides
      p.arrow(12, 12, 12, 3, kink), p.arrow(12, 12, 12, 20, kink), p.arrow(12, 12, 3, 12, kink), p.arrow(12, 12, 20, 12, kink);
      break;
    case 24:  // mirror across the vertical axis
      p.triangle(10, 5, 10, 18, 3, 18, kblue);
      p.line(14, 5, 14, 18, kink), p.line(14, 18, 21, 18, kink), p.line(14, 5, 21, 18, kink);
      for (int32_t y = 2; y < 22; y += 3) p.fill(12, y, 1, 2, kink);
      break;
    case 25:  // mirror across the horizontal axis
      p.triangle(5, 10, 18, 10, 18, 3, kblue);
      p.line(5, 14, 18, 14, kink), p.line(18, 14, 18, 21, kink), p.line(5, 14, 18, 21, kink);
      for (int32_t x = 2; x < 22; x += 3) p.fill(x, 12, 2, 1, kink);
      break;
    case 26:  // rotate: three quarters of a turn
      for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 24; ++x) {
          const double dx = x - 11.5, dy = y - 11.5, d = std::sqrt(dx * dx + dy * dy);
          if (std::fabs(d - 7) < 1.2 && !(dx > 0 && dy < 0)) p.dot(x, y, kink);
        }
      p.triangle(12, 1, 12, 9, 17, 5, kink);
      break;
    case 27:  // options: a gear
      for (int32_t k = 0; k < 8; ++k) {
        const double a = k * 3.14159265358979 / 4;
        p.fill(static_cast<int32_t>(11 + 8 * std::cos(a)), static_cast<int32_t>(11 + 8 * std::sin(a)), 3, 3, kdark);
      }
      p.ellipse(11.5, 11.5, 6.5, 6.5, kdark, false), p.ellipse(11.5, 11.5, 2.5, 2.5, kwhite, false);
      break;
    case 28:  // view: an eye
      p.ellipse(11.5, 11.5, 9, 5, kink), p.ellipse(11.5, 11.5, 3.5, 3.5, kblue, false), p.fill(11, 11, 2, 2, kink);
      break;
    case 29:  // one colour into another
      p.fill(3, 4, 7, 7, kred), p.frame(3, 4, 7, 7, kink), p.fill(14, 13, 7, 7, kblue), p.frame(14, 13, 7, 7, kink);
      p.arrow(8, 14, 12, 16, kink);
      break;
    case 30:  // gradient
      for (int32_t x = 4; x < 20; ++x) {
        const auto v = static_cast<uint8_t>((x - 4) * 255 / 15);
        p.fill(x, 6, 1, 12, argb{255, v, v, v});
      }
      p.frame(3, 5, 18, 14, kink);
      break;
    case 31:  // scan the picture's colours: a magnifier over them
      p.fill(3, 3, 5, 5, kred), p.fill(8, 3, 5, 5, kgreen), p.fill(3, 8, 5, 5, kblue);
      p.ellipse(10.5, 10.5, 5, 5, kink), p.line(14, 14, 20, 20, kink, 3);
      break;
    case 32:  // monochrome: the greys of a colour
      for (int32_t k = 0; k < 4; ++k) {
        const auto v = static_cast<uint8_t>(k * 85);
        p.fill(4 + 4 * k, 4, 4, 16, argb{255, v, v, v});
      }
      p.frame(4, 4, 16, 16, kink);
      break;
    case 33:  // add to a colour, adjust it
      p.fill(3, 7, 10, 10, kgreen), p.frame(3, 7, 10, 10, kink), p.fill(14, 11, 8, 2, kink), p.fill(17, 8, 2, 8, kink);
      break;
    case 34:  // copy a block of the palette
      for (int32_t k = 0; k < 3; ++k) p.fill(3 + 6 * k, 3, 5, 5, k == 0 ? kred : k == 1 ? kgreen : kblue);
      for (int32_t k = 0; k < 3; ++k) p.frame(3 + 6 * k, 16, 5, 5, kink);
      p.arrow(12, 9, 12, 14, kink);
      break;
    case 35:  // reduce the colours: many made few
      for (int32_t j = 0; j < 4; ++j)
        for (int32_t i = 0; i < 4; ++i) p.fill(2 + 2 * i, 6 + 3 * j, 2, 3, (i + j) % 3 == 0 ? kred : (i + j) % 3 == 1 ? kgreen : kblue);
      p.arrow(11, 12, 14, 12, kink), p.fill(17, 7, 5, 5, kred), p.fill(17, 13, 5, 5, kblue);
      break;
    case 36:  // organise: the colours in order
      for (int32_t k = 0; k < 5; ++k) p.fill(3 + 4 * k, 19 - 3 * k, 3, 3 + 3 * k, kdark);
      break;
    case 37:  // smooth: a blurred spot
      for (int32_t r = 8; r > 0; --r) {
        const auto v = static_cast<uint8_t>(32 + r * 20);
        p.ellipse(11.5, 11.5, r, r, argb{255, v, v, v}, false);
      }
      break;
    case 39:  // undo: an arrow turning back
      for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 24; ++x) {
          const double dx = x - 12.5, dy = y - 13.5, d = std::sqrt(dx * dx + dy * dy);
          if (std::fabs(d - 6) < 1.2 && (dy < 0 || dx > 0)) p.dot(x, y, kink);
        }
      p.triangle(2, 14, 10, 14, 6, 19, kink);
      break;
    case 48:  // shift the view or the picture
      p.fill(4, 4, 10, 10, kblue), p.frame(4, 4, 10, 10, kink), p.arrow(4, 18, 16, 18, kink), p.arrow(18, 4, 18, 16, kink);
      break;
    case 56: p.line(5, 5, 18, 18, kred, 3), p.line(18, 5, 5, 18, kred, 3); break;  // quit
    case 58:  // an empty place
      for (int32_t k = 4; k < 20; k += 3) p.fill(k, 4, 2, 1, kdark), p.fill(k, 19, 2, 1, kdark), p.fill(4, k, 1, 2, kdark), p.fill(19, k, 1, 2, kdark);
      break;
    default: {
      // Numbers no button shows: simple shapes, each tile its own.
      const argb ink = grey(n / 20 == 1 ? 4 : 0);
      for (int32_t y = 4; y < 20; ++y)
        for (int32_t x = 4; x < 20; ++x) {
          double dx = x - 11.5, dy = y - 11.5;
          bool on = false;
          switch (n % 8) {
            case 0: on = std::fabs(std::sqrt(dx * dx + dy * dy) - 6) < 1.2; break;
            case 1: on = std::max(std::fabs(dx), std::fabs(dy)) < 6; break;
            case 2: on = dy > -6 && std::fabs(dx) * 2 < dy + 6; break;
            case 3: on = std::fabs(dx - dy) < 1.5 || std::fabs(dx + dy) < 1.5; break;
            case 4: on = std::fabs(dx) < 1.5 || std::fabs(dy) < 1.5; break;
            case 5: on = std::fabs(dx) + std::fabs(dy) < 7; break;
            case 6: on = dx * dx + dy * dy < 40; break;
            case 7: on = static_cast<int32_t>(y) % 4 < 2 && std::fabs(dx) < 6; break;
          }
          if (on) p.dot(x, y, ink);
        }
      for (int32_t d = 0; d < (n % 20) / 8 + 1; ++d) p.dot(3 + 2 * d, 21, grey(n / 20 == 2 ? 1 : 3));
    }
  }
}

// 24 x 24 icons, 20 to a row, three rows (the image editor's buttons use
// icons up to 58), each on a raised tile: the ones the image editor shows
// picture what their buttons do; the others are simple shapes, each tile
// its own.
canvas icons() {
  constexpr int32_t kcount = 60;
  // The numbers the image editor's buttons show, on light tiles.
  constexpr int32_t kpictured[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 15, 16, 17, 18, 19, 20, 21,
                                   22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 39, 48, 56, 58};
  constexpr int32_t kfill[3] = {2, 2, 3};
  canvas c(20 * 24, (kcount + 19) / 20 * 24);
  for (int32_t n = 0; n < kcount; ++n) {
    const int32_t x0 = n % 20 * 24, y0 = n / 20 * 24;
    const bool pictured = std::find(std::begin(kpictured), std::end(kpictured), n) != std::end(kpictured);
    c.raised(x0, y0, 24, 24, pictured ? 3 : kfill[n / 20]);
    drawicon(pen{c, x0, y0}, n);
  }
  return c;
}

// The title bar: the left half is the system button, the right half the
// close box, the middle column fills the bar.
canvas winbutton() {
  constexpr int32_t kw = 41, kh = 20, khalf = kw / 2;
  canvas c(kw, kh);
  for (int32_t y = 0; y < kh; ++y) c.box(0, y, kw, 1, grey(y < kh / 2 ? 3 : 2));
  c.box(0, 0, kw, 1, grey(4));
  c.box(0, kh - 1, kw, 1, grey(1));
  c.box(0, 0, 1, kh, grey(4));
  c.box(kw - 1, 0, 1, kh, grey(1));
  c.set(0, 0, kclear);
  c.set(kw - 1, 0, kclear);
  // System button: a raised square with the three lines of a menu.
  c.raised(3, 3, 14, 14, 2);
  for (int32_t k = 0; k < 3; ++k) c.box(6, 6 + 3 * k, 8, 1, grey(0));
  // Close box: a raised square with a cross.
  c.raised(kw - 17, 3, 14, 14, 2);
  for (int32_t i = 0; i < 8; ++i) {
    c.set(kw - 14 + i, 6 + i, grey(0));
    c.set(kw - 14 + i, 13 - i, grey(0));
  }
  (void)khalf;
  return c;
}

canvas winborder(bool left) {
  static const int32_t kleft[4] = {4, 3, 2, 2}, kright[4] = {2, 2, 1, 0};
  canvas c(4, 1);
  for (int32_t x = 0; x < 4; ++x) c.set(x, 0, grey(left ? kleft[x] : kright[x]));
  return c;
}

canvas winborderbottom() {
  static const int32_t krows[4] = {2, 2, 1, 0};
  canvas c(9, 4);
  for (int32_t y = 0; y < 4; ++y) c.box(0, y, 9, 1, grey(krows[y]));
  c.box(0, 0, 1, 3, grey(4));
  c.box(8, 0, 1, 4, grey(0));
  c.set(0, 3, kclear);
  c.set(8, 3, kclear);
  return c;
}

// The push button: columns 0 to 3 its left end, column 4 repeated along
// it, columns 5 to 8 its right end; as high as the 12-pixel font plus 8.
canvas button() {
  canvas c(9, 20);
  c.raised(0, 0, 9, 20, 1);
  for (int32_t y = 2; y < 10; ++y) c.box(2, y, 5, 1, grey(2));
  c.set(0, 0, kclear);
  c.set(8, 0, kclear);
  c.set(0, 19, kclear);
  c.set(8, 19, kclear);
  return c;
}

// The horizontal scroller's track with its zones: step by 1 and by the
// step on each side, the knob's lane in the middle.
canvas hscroller() {
  canvas c(168, 22);
  c.sunken(0, 0, 168, 22, 2);
  const int32_t zones[4][2] = {{2, 21}, {26, 21}, {120, 21}, {144, 21}};
  for (int32_t z = 0; z < 4; ++z) {
    int32_t x = zones[z][0];
    c.raised(x, 2, zones[z][1], 18, 2);
    int32_t dir = z < 2 ? -1 : 1;
    arrow(c, x + 10, 10, 4, dir, grey(0));
    if (z == 1 || z == 2) arrow(c, x + 10 + 4 * dir, 10, 4, dir, grey(0));
  }
  c.sunken(50, 2, 68, 18, 1);
  return c;
}

canvas hcursor() {
  canvas c(12, 18);
  c.raised(0, 0, 12, 18, 3);
  for (int32_t k = 0; k < 3; ++k) c.box(3 + 2 * k, 5, 1, 8, grey(1));
  return c;
}

// The colour picker: a palette of hues over brightness on the left (the
// dialog picks colours from it), a panel for the sliders on the right.
canvas colorpck() {
  constexpr int32_t kw = 352, kh = 216, kpalette = 196;
  canvas c(kw, kh, grey(2));
  c.bevel(0, 0, kw, kh, grey(3), grey(1));
  for (int32_t y = 2; y < kh - 2; ++y)
    for (int32_t x = 2; x < kpalette; ++x) {
      double h = 6.0 * (x - 2) / (kpalette - 2), v = 1.0 - double(y - 2) / (kh - 4);
      int32_t sector = static_cast<int32_t>(h) % 6;
      double f = h - std::floor(h);
      double rgb[6][3] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f}, {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
      // Brightness rises to full colour at mid height and to white above.
      auto level = [&](double k) {
        double t = v < 0.5 ? k * v * 2 : k + (1 - k) * (v - 0.5) * 2;
        return static_cast<uint8_t>(std::lround(t * 255));
      };
      c.set(x, y, {255, level(rgb[sector][0]), level(rgb[sector][1]), level(rgb[sector][2])});
    }
  c.sunken(kpalette + 2, 2, kw - kpalette - 4, kh - 4, 2);
  return c;
}

canvas progressbar() {
  canvas c(3, 16);
  for (int32_t y = 0; y < 16; ++y) {
    c.set(0, y, grey(4));
    c.set(1, y, grey(y < 8 ? 3 : 2));
    c.set(2, y, grey(1));
  }
  return c;
}

// A white well; the window draws the check mark inside it.
canvas checkbox() {
  canvas c(14, 14);
  c.sunken(0, 0, 14, 14, 4);
  return c;
}

// An arrow with a black outline and a soft shadow; its tip at (0, 0).
canvas cursor() {
  canvas c(16, 24);
  auto inside = [](int32_t x, int32_t y) {
    if (y < 16) return x <= y * 2 / 3 + 0 && x >= 0;
    return x >= y - 13 && x <= y - 10 && y < 22;  // the tail
  };
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 16; ++x)
      if (inside(x - 2, y - 2) && !inside(x, y)) c.set(x, y, grey(0, 64));
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      if (!inside(x, y)) continue;
      bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      c.set(x, y, grey(edge ? 0 : 4));
    }
  return c;
}

// The splash: rings of light around the mark on a dark field.
canvas splash() {
  canvas c(320, 240);
  canvas mark = logo();
  for (int32_t y = 0; y < 240; ++y)
    for (int32_t x = 0; x < 320; ++x) {
      double dx = x - 160, dy = y - 128, r = std::sqrt(dx * dx + dy * dy);
      double wave = 0.5 + 0.5 * std::cos(r / 6.0);
      auto v = static_cast<uint8_t>(16 + 40 * wave * std::max(0.0, 1 - r / 200));
      c.set(x, y, {255, static_cast<uint8_t>(v / 2), v, static_cast<uint8_t>(v + 24)});
    }
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x)
      if (mark.get(x, y).a) c.set(128 + x, 96 + y, mark.get(x, y));
  return c;
}

// ---- Fonts ----

// The toolkit's fonts hold the engine's character set (qx_charset.h):
// codes 32 to 127 and 160 to 255, sixteen cells to a row, the cells of 128
// to 159 left empty. A font that holds the letters past ASCII gives its own
// glyphs; the clean 8 x 12 fonts hold ASCII alone, so theirs are made: an
// accented letter is the font's own letter under the mark the companion
// font (clean 6 x 12, of the same height and baseline) sets on it, and
// any other sign is the companion's glyph in the middle of the cell.
struct fontsource {
  const char* file;       // under the font folder
  const char* member;
  const char* name;       // the sheet's name
  int32_t cellx, celly;
  bool leftalign;         // glyphs moved to their cell's left edge
  const char* companion;  // the font the letters past ASCII are made with; null: the font's own
};

constexpr int32_t kcolumns = 16, kfirst = 32, klast = 255;

// A glyph's ink in a cell, row by row.
struct glyph {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> ink;
  glyph(int32_t width = 0, int32_t height = 0) : w(width), h(height), ink(size_t(width) * height, 0) {}
  uint8_t& at(int32_t x, int32_t y) { return ink[size_t(y) * w + x]; }
  uint8_t at(int32_t x, int32_t y) const { return ink[size_t(y) * w + x]; }
  bool row(int32_t y) const {
    for (int32_t x = 0; x < w; ++x)
      if (at(x, y)) return true;
    return false;
  }
  // The first and last columns with ink (last < first when there is none).
  void columns(int32_t& first, int32_t& last) const {
    first = w, last = -1;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (at(x, y)) first = std::min(first, x), last = std::max(last, x);
  }
  // Ink drawn at (x + dx, y + dy), clipped to the cell.
  void add(const glyph& g, int32_t dx, int32_t dy) {
    for (int32_t y = 0; y < g.h; ++y)
      for (int32_t x = 0; x < g.w; ++x)
        if (g.at(x, y) && x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h) at(x + dx, y + dy) = 1;
  }
};

// Reads a BDF property of the font as text (empty when absent).
std::string property(FT_Face face, const char* name) {
  BDF_PropertyRec p;
  if (FT_Get_BDF_Property(face, name, &p) != 0) return "";
  if (p.type == BDF_PROPERTY_TYPE_ATOM && p.u.atom) return p.u.atom;
  return "";
}

// A bitmap font of the folder at its one size, and the rows above its
// baseline; null when it cannot be read.
FT_Face openfont(FT_Library ft, const std::string& folder, const char* file, int32_t& ascent) {
  FT_Face face = nullptr;
  std::string path = folder + "/" + file;
  if (FT_New_Face(ft, path.c_str(), 0, &face) != 0) {
    std::fprintf(stderr, "qx_makefileimage: cannot read the font %s\n", path.c_str());
    return nullptr;
  }
  if (face->num_fixed_sizes <= 0 || FT_Select_Size(face, 0) != 0) {
    std::fprintf(stderr, "qx_makefileimage: the font %s has no size\n", path.c_str());
    FT_Done_Face(face);
    return nullptr;
  }
  ascent = static_cast<int32_t>(face->size->metrics.ascender >> 6);
  return face;
}

// The font's glyph of the character in a cell of w x h, its baseline ascent
// rows below the top; false when the font lacks it.
bool glyphof(FT_Face face, uint32_t c, int32_t ascent, glyph& out) {
  FT_UInt index = FT_Get_Char_Index(face, c);
  if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
  const FT_Bitmap& g = face->glyph->bitmap;
  if (g.pixel_mode != FT_PIXEL_MODE_MONO) return false;
  const int32_t top = ascent - face->glyph->bitmap_top;
  for (uint32_t r = 0; r < g.rows; ++r)
    for (uint32_t k = 0; k < g.width; ++k) {
      if (!(g.buffer[r * g.pitch + k / 8] >> (7 - k % 8) & 1)) continue;
      int32_t x = face->glyph->bitmap_left + static_cast<int32_t>(k), y = top + static_cast<int32_t>(r);
      if (x >= 0 && y >= 0 && x < out.w && y < out.h) out.at(x, y) = 1;
    }
  return true;
}

// The letter each accented letter of 192 to 255 is made on ('-': none, the
// sign taken whole).
constexpr char kbase[] =
    "AAAAAA-CEEEEIIII"
    "-NOOOOO--UUUUY--"
    "aaaaaa-ceeeeiiii"
    "-nooooo--uuuuy-y";

// Drops one row of the glyph's body (rows top to bottom), the rows above it
// moved down: a row the same as the one below it nearest the middle, else
// the one least unlike it; the top and bottom rows stay.
void squash(glyph& g, int32_t top, int32_t bottom) {
  int32_t drop = -1, best = INT32_MAX;
  const int32_t middle = (top + bottom) / 2;
  for (int32_t y = top + 1; y < bottom - 1; ++y) {
    int32_t unlike = 0;
    for (int32_t x = 0; x < g.w; ++x) unlike += g.at(x, y) != g.at(x, y + 1);
    const int32_t score = unlike * g.h * 2 + std::abs(y - middle);
    if (score < best) best = score, drop = y;
  }
  if (drop < 0) return;
  for (int32_t y = drop; y > 0; --y)
    for (int32_t x = 0; x < g.w; ++x) g.at(x, y) = g.at(x, y - 1);
  for (int32_t x = 0; x < g.w; ++x) g.at(x, 0) = 0;
}

// The first row with ink at or after y (h when none).
int32_t inkfrom(const glyph& g, int32_t y) {
  while (y < g.h && !g.row(y)) ++y;
  return y;
}

// The letter past ASCII c of a font that lacks it: its base letter of the
// font under the companion's mark, or the companion's glyph centred.
glyph madeglyph(FT_Face face, int32_t ascent, FT_Face companion, int32_t cascent, int32_t c, int32_t cellx,
                int32_t celly) {
  glyph whole(cellx, celly), theirs(cellx, celly);
  if (!glyphof(companion, static_cast<uint32_t>(c), cascent, theirs)) return whole;
  int32_t first = 0, last = 0;
  theirs.columns(first, last);
  const char base = c >= 192 ? kbase[c - 192] : '-';
  glyph mine(cellx, celly), plain(cellx, celly);
  if (base != '-' && glyphof(face, static_cast<uint8_t>(base), ascent, mine) &&
      glyphof(companion, static_cast<uint8_t>(base), cascent, plain)) {
    glyph mark(cellx, celly);
    int32_t shift = 0;
    bool made = true;
    if (base == 'c' || base == 'C') {
      // The cedilla: the companion's ink below the baseline its letter lacks.
      for (int32_t y = cascent; y < celly; ++y)
        for (int32_t x = 0; x < cellx; ++x) mark.at(x, y) = theirs.at(x, y) && !plain.at(x, y);
      shift = ascent - cascent;
    } else {
      // A mark above: the companion's first band of rows with ink, apart
      // from the body under it; the base's own dot (i) goes.
      const int32_t m0 = inkfrom(theirs, 0);
      int32_t m1 = m0;
      while (m1 < celly && theirs.row(m1)) ++m1;
      const int32_t body = inkfrom(theirs, m1);
      int32_t top = inkfrom(mine, 0);
      if (base == 'i') {
        int32_t end = top;
        while (end < celly && mine.row(end)) ++end;
        for (int32_t y = top; y < end; ++y)
          for (int32_t x = 0; x < cellx; ++x) mine.at(x, y) = 0;
        top = inkfrom(mine, end);
      }
      made = m1 < body && body < celly;
      for (int32_t y = m0; made && y < m1; ++y)
        for (int32_t x = 0; x < cellx; ++x) mark.at(x, y) = theirs.at(x, y);
      // The gap between mark and body kept: a letter too tall for the mark
      // above it loses a row of its body.
      shift = top - body;
      for (int32_t need = -(m0 + shift); made && need > 0; --need, ++shift) squash(mine, top++, ascent);
    }
    if (made) {
      int32_t b0 = 0, b1 = 0, k0 = 0, k1 = 0;
      mine.columns(b0, b1);
      mark.columns(k0, k1);
      whole.add(mine, 0, 0);
      whole.add(mark, ((b0 + b1) - (k0 + k1)) / 2, shift);
      return whole;
    }
  }
  if (last >= first) whole.add(theirs, (cellx - (last - first + 1)) / 2 - first, 0);
  return whole;
}

// Renders the font's character set into a 16-cell-wide 8-bit sheet:
// palette entry 0 transparent, entry 1 opaque white, so the palette alpha
// carries the ink.
qx_tbitmap* rasterfont(FT_Library ft, const std::string& folder, const fontsource& s, std::string& notice) {
  int32_t ascent = 0, cascent = 0;
  FT_Face face = openfont(ft, folder, s.file, ascent);
  FT_Face companion = face && s.companion ? openfont(ft, folder, s.companion, cascent) : nullptr;
  qx_tbitmap* sheet = nullptr;
  if (face && (companion || !s.companion)) {
    constexpr int32_t krows = (klast - kfirst + 1 + kcolumns - 1) / kcolumns;
    sheet = qx_bitmap_create(s.name, kcolumns * s.cellx, krows * s.celly, 8);
  }
  if (sheet) {
    qx_bitmap_setpalette(sheet, 0, 0, 255, 255, 255);
    qx_bitmap_setpalette(sheet, 1, 255, 255, 255, 255);
    uint8_t* pic = qx_bitmap_getpicture(sheet);
    int32_t pitch = qx_bitmap_getsizex(sheet);
    for (int32_t code = kfirst; code <= klast; ++code) {
      if (!qx_charset_isprintable(code)) continue;
      glyph cell(s.cellx, s.celly);
      if (!glyphof(face, static_cast<uint32_t>(code), ascent, cell) && code > 127 && companion)
        cell = madeglyph(face, ascent, companion, cascent, code, s.cellx, s.celly);
      int32_t shift = 0, last = 0;
      if (s.leftalign) {
        cell.columns(shift, last);
        if (last < shift) shift = 0;
      }
      int32_t cx = (code - kfirst) % kcolumns * s.cellx, cy = (code - kfirst) / kcolumns * s.celly;
      for (int32_t y = 0; y < s.celly; ++y)
        for (int32_t x = shift; x < s.cellx; ++x) pic[size_t(cy + y) * pitch + cx + x - shift] = cell.at(x, y);
    }
    for (FT_Face f : {face, companion}) {
      if (!f) continue;
      std::string line = std::string(f == face ? s.file : s.companion) + " (" + property(f, "FONT") + ")\n";
      for (const char* key : {"COPYRIGHT", "NOTICE"}) {
        std::string v = property(f, key);
        if (!v.empty()) line += "  " + v + "\n";
      }
      if (notice.find(line) == std::string::npos) notice += line;
    }
  }
  if (companion) FT_Done_Face(companion);
  if (face) FT_Done_Face(face);
  return sheet;
}

// The licence texts of the font families used, as their package gives them.
constexpr char klicences[] =
    "\nLicences, as the X11 misc font families state them:\n\n"
    "4x6 (misc-misc): \"Public domain font.  Share and enjoy.\"\n\n"
    "clR8x12, clB8x12 and clR6x12 (schumacher-misc):\n"
    "    Copyright 1989 Dale Schumacher, dal@syntel.mn.org\n"
    "                   399 Beacon Ave.\n"
    "                   St. Paul, MN  55104-3527\n\n"
    "    Permission to use, copy, modify, and distribute this software and its\n"
    "    documentation for any purpose and without fee is hereby granted, provided\n"
    "    that the above copyright notice appear in all copies and that both that\n"
    "    copyright notice and this permission notice appear in supporting\n"
    "    documentation, and that the name of Dale Schumacher not be used in\n"
    "    advertising or publicity pertaining to distribution of the software without\n"
    "    specific, written prior permission.  Dale Schumacher makes no\n"
    "    representations about the suitability of this software for any purpose.  It\n"
    "    is provided \"as is\" without express or implied warranty.\n";

std::string absolute(const char* path) {
  if (path[0] == '/') return path;
  char cwd[4096];
  return std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 6) {
    std::fprintf(stderr,
                 "usage: qx_makefileimage <image> <notice> <standard header> <header source> [<font folder>]\n");
    return 2;
  }
  // The driver makes the program's folder current: every path is made
  // absolute first.
  std::string image = absolute(argv[1]), noticefile = absolute(argv[2]);
  std::string header = absolute(argv[3]), headersource = absolute(argv[4]);
  std::string fonts = argc > 5 ? absolute(argv[5]) : "/usr/share/fonts/X11/misc";
  setenv("QX_DRIVER", "headless", 1);
  void* host = qx_driver_start(-1, "", 32 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_bitmap_install();
  qx_filevirtual_install();

  writer w;
  w.folder = image + ".parts";
  std::string command = "rm -rf '" + w.folder + "' && mkdir -p '" + w.folder + "'";
  if (std::system(command.c_str()) != 0) return 1;

  FT_Library ft = nullptr;
  if (FT_Init_FreeType(&ft) != 0) return 1;
  const fontsource kfonts[4] = {
      {"4x6.pcf.gz", "winbox/font_morvatinlow.lmd", "font_morvatinlow", 4, 6, false, nullptr},
      {"clB8x12.pcf.gz", "winbox/font_morvatinbold.lmd", "font_morvatinbold", 8, 12, false, "clR6x12.pcf.gz"},
      {"clR8x12.pcf.gz", "winbox/font_morvatinmonospaced.lmd", "font_morvatinmonospaced", 8, 12, false,
       "clR6x12.pcf.gz"},
      {"clR8x12.pcf.gz", "winbox/font_morvatinproportional.lmd", "font_morvatinproportional", 8, 12, true,
       "clR6x12.pcf.gz"},
  };
  std::string notice =
      "The toolkit fonts of the engine's file image are drawn from these X11 misc\n"
      "bitmap fonts (package xfonts-base):\n\n";

  // Members in the image's fixed order.
  w.add(logo(), "logomorvatin", "winbox/logomorvatin.lmd", 32);
  for (const fontsource& f : kfonts) w.add(rasterfont(ft, fonts, f, notice), f.member);
  w.add(icons(), "icons", "winbox/icons.lmd", 16);
  w.add(mainmenu(), "mainmenu", "winbox/mainmenu.lmd", 16);
  w.add(submenuselect(), "submenuselect", "winbox/submenuselect.lmd", 16);
  w.add(winbackground(), "winbackground", "winbox/winbackground.lmd", 16);
  w.add(winbutton(), "winbutton", "winbox/winbutton.lmd", 32);
  w.add(winborder(true), "winborderleft", "winbox/winborderleft.lmd", 32);
  w.add(winborder(false), "winborderright", "winbox/winborderright.lmd", 32);
  w.add(winborderbottom(), "winborderbottom", "winbox/winborderbottom.lmd", 32);
  w.add(button(), "button", "winbox/button.lmd", 32);
  w.add(hscroller(), "hscroller", "winbox/hscroller.lmd", 32);
  w.add(hcursor(), "hcursor", "winbox/hcursor.lmd", 32);
  w.add(hscroller().transposed(), "vscroller", "winbox/vscroller.lmd", 32);
  w.add(hcursor().transposed(), "vcursor", "winbox/vcursor.lmd", 32);
  w.add(colorpck(), "colorpck", "winbox/colorpck.lmd", 16);
  w.add(checkbox(), "checkbox", "winbox/checkbox.lmd", 32);
  w.add(cursor(), "cursor", "winbox/cursor.lmd", 32);
  w.add(progressbar(), "progressbar", "winbox/progressbar.lmd", 16);
  w.add(splash(), "splashscreen", "splashscreen.lmd", 16);
  w.members.emplace_back(header, "qx_morvatin.khz");
  w.members.emplace_back(headersource, "qx_morvatin.khs");
  FT_Done_FreeType(ft);

  if (w.ok) {
    qx_filevirtual_createopen(image.c_str());
    for (const auto& [file, member] : w.members)
      if (qx_filevirtual_createaddfile(file.c_str(), member.c_str()) != 0) {
        std::fprintf(stderr, "qx_makefileimage: cannot add %s\n", member.c_str());
        w.ok = false;
      }
    qx_filevirtual_createclose();
  }
  command = "rm -rf '" + w.folder + "'";
  if (std::system(command.c_str()) != 0) w.ok = false;
  qx_filevirtual_uninstall();
  qx_driver_stop(host, 0);

  FILE* out = w.ok ? std::fopen(noticefile.c_str(), "w") : nullptr;
  if (out) {
    std::fputs(notice.c_str(), out);
    std::fputs(klicences, out);
    w.ok = std::fclose(out) == 0;
  }
  if (!w.ok) {
    std::fprintf(stderr, "qx_makefileimage: the file image was not made\n");
    std::remove(image.c_str());
    return 1;
  }
  return 0;
}
