// qx_eng3d: immediate drawing into the back buffer (points, lines, circles,
// boxes and text, in 2D or seen through a camera) and the edge walker of
// the software fillers. Colours are RGB565 in this platform's byte order,
// as the back buffer holds them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_screen.h"
#include "qx_winboxgui.h"

namespace {

// The back buffer and the part of it a mark may touch: the clip box, cut to
// the screen.
struct target {
  uint16_t* pixels;
  int32_t width;
  int32_t xmin, xmax, ymin, ymax;
};
// Reads the clip box and screen afresh on each call. False means there is no buffer or the cut box
// is empty, and the callers then draw nothing. Both ends of the ranges are inclusive.
bool open(target* t) {
  const qx_teng3d& s = qx_eng3d_state;
  t->pixels = static_cast<uint16_t*>(qx_screen_getbuffer());
  t->width = qx_screen_getsizex();
  const int32_t height = qx_screen_getsizey();
  t->xmin = s.clipxmin < 0 ? 0 : s.clipxmin;
  t->ymin = s.clipymin < 0 ? 0 : s.clipymin;
  t->xmax = s.clipxmax < t->width ? s.clipxmax : t->width - 1;
  t->ymax = s.clipymax < height ? s.clipymax : height - 1;
  return t->pixels && t->xmin <= t->xmax && t->ymin <= t->ymax;
}
// The bounds test must come before the casts to size_t, where a negative coordinate would turn
// into a huge index.
void plot(const target& t, int32_t x, int32_t y, uint16_t colour) {
  if (x < t.xmin || x > t.xmax || y < t.ymin || y > t.ymax) return;
  t.pixels[static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)] = colour;
}

// A camera-space point and its position relative to the clip box.
struct view {
  float X, Y, Z;
  float x, y;  // clip-box relative, projected at max(Z, 1)
};
// The camera position comes off before m is applied. The offset from the centre is then divided by
// depth * factor: X = 50 at Z = 20 with factor 0.5 lands 5 pixels from centrex. Taking off
// fclipxmin and fclipymin matches the 2D functions, which add them back. Z is returned unclamped
// so that callers can judge it.
view see(float cx, float cy, float cz, qx_tmatrix* m, float x, float y, float z) {
  const qx_teng3d& s = qx_eng3d_state;
  view v{};
  qx_eng3d_transform3d(m, x - cx, y - cy, z - cz, &v.X, &v.Y, &v.Z);
  float k = 1.0f / ((v.Z < 1.0f ? 1.0f : v.Z) * s.factor);
  v.x = s.centrex + v.X * k - s.fclipxmin;
  v.y = s.centrey + v.Y * k - s.fclipymin;
  return v;
}

// Moves (x, y) along the line to (x2, y2) until its coordinate c reaches the
// edge e; `along` picks which coordinate is c.
void slide(float& x, float& y, float x2, float y2, float e, bool alongy) {
  // From (0, -10) towards (20, 10) with e = 0, x becomes 0 + 20 * 10 / 20 = 10. The other
  // coordinate is computed first because it needs the old c, and c must differ between the two
  // ends or the division breaks down.
  if (alongy) {
    x += (x2 - x) * (e - y) / (y2 - y);
    y = e;
  } else {
    y += (y2 - y) * (e - x) / (x2 - x);
    x = e;
  }
}

}  // namespace

void qx_eng3d_drawpoint2d(float x, float y, int32_t colour) {
  target t;
  if (!open(&t)) return;
  const qx_teng3d& s = qx_eng3d_state;
  int32_t sx = qx_ftoi(x + s.fclipxmin), sy = qx_ftoi(y + s.fclipymin);
  if (sx < s.clipxmin || sx > s.clipxmax || sy < s.clipymin || sy > s.clipymax) return;
  plot(t, sx, sy, static_cast<uint16_t>(colour));
}

void qx_eng3d_drawline2d(float x1, float y1, float x2, float y2, int32_t colour) {
  target t;
  if (!open(&t)) return;
  const qx_teng3d& s = qx_eng3d_state;
  float xa = x1 + s.fclipxmin, ya = y1 + s.fclipymin, xb = x2 + s.fclipxmin, yb = y2 + s.fclipymin;
  // With the ends sorted by y, only the first can need moving down to ymin and only the second up
  // to ymax.
  if (ya > yb) std::swap(xa, xb), std::swap(ya, yb);
  const float xmin = static_cast<float>(s.clipxmin), xmax = static_cast<float>(s.clipxmax);
  const float ymin = static_cast<float>(s.clipymin), ymax = static_cast<float>(s.clipymax);
  // Written as a negated test so that a y that is no number also leaves here. Past it, an end
  // outside the vertical range has the other end across that edge, so slide never divides by zero.
  if (!(yb >= ymin && ya <= ymax)) return;
  if (ya < ymin) slide(xa, ya, xb, yb, ymin, true);
  if (yb > ymax) slide(xb, yb, xa, ya, ymax, true);
  // Tested after the vertical clip, because a line passing a corner of the box may have both ends
  // on one side only once it has been shortened. What is left has at most one end beyond either
  // vertical edge.
  if ((xa < xmin && xb < xmin) || (xa > xmax && xb > xmax)) return;
  if (xa < xmin) slide(xa, ya, xb, yb, xmin, false);
  else if (xa > xmax) slide(xa, ya, xb, yb, xmax, false);
  if (xb < xmin) slide(xb, yb, xa, ya, xmin, false);
  else if (xb > xmax) slide(xb, yb, xa, ya, xmax, false);
  float dx = xb - xa, dy = yb - ya;
  float adx = dx < 0.0f ? -dx : dx, ady = dy < 0.0f ? -dy : dy;
  float longest = adx > ady ? adx : ady;
  // Clipped ends lie in the box: anything longer is no number.
  if (!(longest <= 65536.0f)) return;
  // One step more than the longer extent keeps each step under a pixel, so the line has no gaps:
  // 10 pixels give 11 steps of about 0.91. A line of zero length gives n = 1, which plots one
  // point and avoids a division by zero.
  int32_t n = qx_ftoi(longest) + 1;
  float stepx = dx / static_cast<float>(n), stepy = dy / static_cast<float>(n);
  float x = xa, y = ya;
  for (int32_t k = 0; k < n; ++k) {
    plot(t, qx_ftoi(x), qx_ftoi(y), static_cast<uint16_t>(colour));
    x += stepx;
    y += stepy;
  }
}

// Approximates the circle by 32 chords of 256 angle units, each starting where the one before
// ended.
void qx_eng3d_drawsphere2d(float x, float y, float r, int32_t colour) {
  float px = x + r * qx_eng3d_getfcos(0), py = y + r * qx_eng3d_getfsin(0);
  for (int32_t a = 256; a <= 8192; a += 256) {
    float qx = x + r * qx_eng3d_getfcos(a), qy = y + r * qx_eng3d_getfsin(a);
    qx_eng3d_drawline2d(px, py, qx, qy, colour);
    px = qx, py = qy;
  }
}

void qx_eng3d_drawbox2d(float x, float y, float hw, float hh, int32_t colour) {
  qx_eng3d_drawline2d(x - hw, y - hh, x + hw, y - hh, colour);
  qx_eng3d_drawline2d(x + hw, y - hh, x + hw, y + hh, colour);
  qx_eng3d_drawline2d(x + hw, y + hh, x - hw, y + hh, colour);
  qx_eng3d_drawline2d(x - hw, y + hh, x - hw, y - hh, colour);
}

void qx_eng3d_drawpoint3d(float cx, float cy, float cz, qx_tmatrix* m, float x, float y, float z, int32_t colour) {
  if (!m) return;
  view v = see(cx, cy, cz, m, x, y, z);
  if (v.Z >= 1.0f) qx_eng3d_drawpoint2d(v.x, v.y, colour);
}

void qx_eng3d_drawline3d(float cx, float cy, float cz, qx_tmatrix* m, float x1, float y1, float z1, float x2,
                         float y2, float z2, int32_t colour) {
  if (!m) return;
  view a = see(cx, cy, cz, m, x1, y1, z1), b = see(cx, cy, cz, m, x2, y2, z2);
  // A line with one end nearer than depth 1 is still drawn, that end being projected as if at
  // depth 1.
  if (a.Z < 1.0f && b.Z < 1.0f) return;
  qx_eng3d_drawline2d(a.x, a.y, b.x, b.y, colour);
}

void qx_eng3d_drawsphere3d(float cx, float cy, float cz, qx_tmatrix* m, float x, float y, float z, float r,
                           int32_t colour) {
  if (!m) return;
  view v = see(cx, cy, cz, m, x, y, z);
  if (v.Z < 1.0f || v.Z > qx_eng3d_state.ffarz) return;
  // The radius shrinks with the depth of the centre, by the same divisor as in see.
  qx_eng3d_drawsphere2d(v.x, v.y, r / (v.Z * qx_eng3d_state.factor), colour);
}

void qx_eng3d_drawbox3d(float cx, float cy, float cz, qx_tmatrix* m, float x, float y, float z, float hx, float hy,
                        float hz, int32_t colour) {
  if (!m) return;
  struct p3 {
    float x, y, z;
  };
  auto face = [&](p3 a, p3 b, p3 c, p3 d) {
    const p3 q[5] = {a, b, c, d, a};
    for (int i = 0; i < 4; ++i)
      qx_eng3d_drawline3d(cx, cy, cz, m, q[i].x, q[i].y, q[i].z, q[i + 1].x, q[i + 1].y, q[i + 1].z, colour);
  };
  const float x0 = x - hx, x1 = x + hx, y0 = y - hy, y1 = y + hy, z0 = z - hz, z1 = z + hz;
  // Four sides are enough: their outlines also contain the edges of the two remaining faces, at y0
  // and y1.
  face({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1});
  face({x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1});
  face({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0});
  face({x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0});
}

void qx_eng3d_printfont2d(float x, float y, const char* text, int32_t colour) {
  const qx_twbfont* f = qx_winbox_getfont(2);
  // A sheet narrower than one cell would make perrow zero, and the cell arithmetic below divides
  // by it.
  if (!text || !f || !f->bitmap || f->cellx <= 0 || f->celly <= 0 || f->bitmap->sizex < f->cellx) return;
  // Widens the 5, 6 and 5 bit channels to bytes with the low bits clear: 0xFFFF gives 248, 252,
  // 248.
  const int32_t cr = (colour >> 8) & 0xF8, cg = (colour >> 3) & 0xFC, cb = (colour << 3) & 0xF8;
  const int32_t length = static_cast<int32_t>(strnlen(text, 512));
  const int32_t perrow = f->bitmap->sizex / f->cellx;
  // Centres the text on x, counting 8 pixels a character, although the pen below advances by the
  // font's own widths.
  int32_t penx = qx_ftoi(x) - 4 * length, peny = qx_ftoi(y) - 6;
  for (int32_t n = 0; n < length; ++n) {
    const int32_t c = qx_bitmap_fontcode(*f, static_cast<uint8_t>(text[n]));
    // Cell 0 holds code 32. With 16 cells a row, code 65 is cell 33: column 1, row 2.
    const int32_t cell = c - 32, left = (cell % perrow) * f->cellx, top = (cell / perrow) * f->celly;
    if (top + f->celly <= f->bitmap->sizey) {
      for (int32_t j = 0; j < f->celly; ++j)
        for (int32_t i = 0; i < f->cellx; ++i) {
          int32_t a = 0, r = 0, g = 0, b = 0;
          qx_bitmap_getpixel(f->bitmap, left + i, top + j, &a, &r, &g, &b);
          // The sheet's alpha carries the ink: a clear pixel is no ink,
          // whatever its colour.
          if (a < 255) r = r * a / 255, g = g * a / 255, b = b * a / 255;
          r = (cr * r) >> 8, g = (cg * g) >> 8, b = (cb * b) >> 8;
          // Dim results are skipped, leaving the background in place instead of a dark box around
          // the glyph.
          if (r + g + b > 96)
            qx_eng3d_drawpoint2d(static_cast<float>(penx + i), static_cast<float>(peny + j),
                                 ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
        }
    }
    penx += f->width[c];
  }
}

void qx_eng3d_printfont3d(float cx, float cy, float cz, qx_tmatrix* m, float x, float y, float z, const char* text,
                          int32_t colour) {
  if (!m) return;
  view v = see(cx, cy, cz, m, x, y, z);
  if (v.Z >= 1.0f) qx_eng3d_printfont2d(v.x, v.y, text, colour);
}

void qx_eng3d_print(const char* text, int32_t colour) {
  if (!text) return;
  const int32_t length = static_cast<int32_t>(strnlen(text, 512));
  // The 4 * length cancels the centring in printfont2d, so the text starts at column 2. This holds
  // because both functions cap the length at 512.
  qx_eng3d_printfont2d(static_cast<float>(4 * length + 2), static_cast<float>(qx_eng3d_state.printline + 8), text,
                       colour);
  qx_eng3d_state.printline += 12;
}
