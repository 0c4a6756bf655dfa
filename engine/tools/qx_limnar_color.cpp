// The image editor's palette operations (on the picture's 256 entries,
// chosen through the last three colour indices) and its filters (on the
// pixels of picked regions).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "qx_bitmap.h"
#include "qx_field.h"
#include "qx_keyboard.h"
#include "qx_limnar.h"
#include "qx_limnarstate.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

// Edits the palette of the current picture and runs filters over its pixels. Palette operations
// compute new entries, often from a snapshot, and store them one by one through
// qx_limnar_writeentry or as a whole through installpalette; both follow the "Change palette"
// flag. Filters share one modal loop that hands each picked region to a per-pixel function until a
// right click. Operations that alter the picture record undo first, so a single undo covers a
// whole filter session. The picture, brush colour and palette indices come from the module state
// S.
qx_tlimnarstate& S = qx_limnar_state;

// The 256 entries, alpha, red, green, blue each.
struct palette {
  uint8_t entry[256][4];
};

// Takes a snapshot, so that an operation can go on reading the old entries while it overwrites
// them in the picture.
palette readpalette() {
  palette p{};
  for (int32_t i = 0; i < 256; ++i) {
    int32_t a = 0, r = 0, g = 0, b = 0;
    qx_bitmap_getpalette(S.bitmap, i, &a, &r, &g, &b);
    p.entry[i][0] = static_cast<uint8_t>(a);
    p.entry[i][1] = static_cast<uint8_t>(r);
    p.entry[i][2] = static_cast<uint8_t>(g);
    p.entry[i][3] = static_cast<uint8_t>(b);
  }
  return p;
}

// The whole palette installed, re-pointing an 8-bit picture's pixels with
// "Change palette".
void installpalette(const palette& p) {
  // The flag decides whether pixels follow: "change" re-points them to suit the new entries, "set"
  // leaves their indices alone, so the picture takes on the new colours.
  if (S.flags & QX_LIMNAR_CHANGEPALETTE) qx_bitmap_changeallpalette(S.bitmap, &p.entry[0][0]);
  else qx_bitmap_setallpalette(S.bitmap, &p.entry[0][0]);
}

int32_t clamp255(int32_t v) { return std::clamp(v, 0, 255); }

// Any value but 0 counts as on, -1 included.
bool dithering() { return qx_field_getnamedkeyint(qx_sys_getfield(), "morvatin_dithering", -1) != 0; }

// ---- Filters ----

typedef void (*pixelfunction)(int32_t x, int32_t y, int32_t* c);

// The picture the smooth filter reads, taken when its region is picked, as
// 32-bit pixels (alpha, red, green, blue bytes: what getpixel reads at any
// depth), so that the nine reads of a pixel are plain loads.
qx_tbitmap* source;

// Weighs the pixel 8 and its eight neighbours 1 each, 16 in all, hence the shift by 4. A pixel of
// 160 among zeros gives 1280 >> 4 = 80, and a flat area keeps its value. Reading from source
// rather than the picture keeps pixels already smoothed in this pass out of the sums.
void smoothpixel(int32_t x, int32_t y, int32_t* c) {
  const int32_t w = qx_bitmap_getsizex(source), h = qx_bitmap_getsizey(source);
  const uint8_t* p = qx_bitmap_getpicture(source);
  int32_t sum[4] = {};
  for (int32_t dy = -1; dy <= 1; ++dy) {
    // Neighbours beyond the picture read the nearest edge pixel.
    const int64_t row = std::clamp(y + dy, 0, h - 1);
    for (int32_t dx = -1; dx <= 1; ++dx) {
      // The 64-bit row makes the whole offset 64-bit, so a large picture does not overflow it. The
      // arithmetic relies on four bytes a pixel and rows without padding.
      const uint8_t* q = p + 4 * (row * w + std::clamp(x + dx, 0, w - 1));
      const int32_t weight = dx == 0 && dy == 0 ? 8 : 1;
      for (int32_t k = 0; k < 4; ++k) sum[k] += weight * q[k];
    }
  }
  for (int32_t k = 0; k < 4; ++k) c[k] = sum[k] >> 4;
}

// Grey is the length of the colour vector, scaled by that of white, since 195075 = 3 * 255 * 255.
// Pure red therefore becomes 147, not a third of 255. Alpha stays as it was.
void monochromepixel(int32_t, int32_t, int32_t* c) {
  const double length = std::sqrt(static_cast<double>(c[1] * c[1] + c[2] * c[2] + c[3] * c[3]));
  c[1] = c[2] = c[3] = static_cast<int32_t>(length * 255.0 / std::sqrt(195075.0));
}

// Adds the brush's red, green and blue, stopping at 255: 200 + 100 gives 255. Alpha is untouched.
void addcolorpixel(int32_t, int32_t, int32_t* c) {
  for (int32_t k = 1; k < 4; ++k) c[k] = std::min(c[k] + S.brushcolor[k], 255);
}

void rgbtoalphapixel(int32_t, int32_t, int32_t* c) { c[0] = (c[1] + c[2] + c[3]) / 3; }
void alphatorgbpixel(int32_t, int32_t, int32_t* c) { c[1] = c[2] = c[3] = c[0]; }

// Both corners are inclusive, as qx_limnar_region returns them. The result is drawn with the brush
// mode, so what ends up in the pixel depends on that mode as well as on the filter.
void rewrite(int32_t x1, int32_t y1, int32_t x2, int32_t y2, pixelfunction change) {
  for (int32_t y = y1; y <= y2; ++y)
    for (int32_t x = x1; x <= x2; ++x) {
      int32_t c[4];
      qx_bitmap_getpixel(S.bitmap, x, y, &c[0], &c[1], &c[2], &c[3]);
      change(x, y, c);
      qx_bitmap_drawpixel(S.bitmap, x, y, c[0], c[1], c[2], c[3], S.brushmode, 255, 255, 255, 255);
    }
}

void filter(pixelfunction change) {
  qx_limnar_recordundo();
  qx_limnarmask mask;
  qx_limnar_waitup();
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  while (qx_limnar_region(true, &x1, &y1, &x2, &y2)) {
    // The copy is renewed for each region, so smoothing the same place twice softens it further.
    // The conversion to 32 bits and the unpacking must both precede rewrite, because smoothpixel
    // reads raw bytes.
    if (change == smoothpixel) {
      source = qx_bitmap_copy(S.bitmap);
      qx_bitmap_convert(source, 32);
      qx_bitmap_unpack(source);
    }
    rewrite(x1, y1, x2, y2, change);
    qx_bitmap_free(source);
    // Reset because the other filters reach the free above without setting source; a stale pointer
    // would be freed a second time.
    source = nullptr;
  }
}

}  // namespace

// ---- Palette entries ----

void qx_limnar_writeentry(int32_t index, int32_t alpha, int32_t red, int32_t green, int32_t blue) {
  // Indices outside the palette are dropped silently, and callers lean on this: a block of 10
  // copied to entry 250 fills 250 to 255 and loses its last four.
  if (index < 0 || index > 255) return;
  if (S.flags & QX_LIMNAR_CHANGEPALETTE) qx_bitmap_changepalette(S.bitmap, index, alpha, red, green, blue);
  else qx_bitmap_setpalette(S.bitmap, index, alpha, red, green, blue);
}

void qx_limnar_colorsimport() {
  qx_limnar_recordundo();
  // Read from another file: the picture keeps its own file name.
  qx_tbitmap* loaded = qx_limnar_loadfile(false);
  if (!loaded) return;
  qx_bitmap_unpack(loaded);
  palette p{};
  // Copies 1024 bytes, so the loaded palette must have the entry layout used here: alpha, red,
  // green, blue.
  std::memcpy(&p.entry[0][0], qx_bitmap_getptrpalette(loaded), sizeof p.entry);
  installpalette(p);
  qx_bitmap_free(loaded);
}

// 16 luma levels by 4 by 4 colour differences, by the integer YCbCr to RGB
// formulas.
void qx_limnar_colorsdefault() {
  qx_limnar_recordundo();
  for (int32_t i = 0; i < 256; ++i) {
    // The index splits into luma (0 to 240 by 16), u (0, 4, 8 or 12) and v (0 to 3); the factors
    // below already contain the scaling of u and v. Many combinations leave the range, hence the
    // clamp: entry 0 becomes 0, 135, 0 and entry 255 becomes 255, 184, 255.
    const int32_t y = i & 0xF0, u = i & 0x0C, v = i & 3;
    const int32_t r = clamp255((298 * y + 26176 * v - 56992) >> 8);
    const int32_t g = clamp255((298 * y - 1600 * u - 13312 * v + 34784) >> 8);
    const int32_t b = clamp255((298 * y + 8256 * u - 70688) >> 8);
    qx_limnar_writeentry(i, 255, r, g, b);
  }
}

void qx_limnar_colorscopy() {
  qx_limnar_recordundo();
  // Guards the index that is read; the one written is checked in qx_limnar_writeentry.
  if (S.lastpalette < 0 || S.lastpalette > 255) return;
  int32_t a = 0, r = 0, g = 0, b = 0;
  qx_bitmap_getpalette(S.bitmap, S.lastpalette, &a, &r, &g, &b);
  qx_limnar_writeentry(S.currentpalette, a, r, g, b);
}

void qx_limnar_colorsgradient() {
  qx_limnar_recordundo();
  const int32_t from = S.lastpalette, to = S.currentpalette, n = std::abs(to - from);
  // Equal indices would divide by zero below, and neighbours have nothing between them to fill.
  if (n <= 1 || from < 0 || from > 255 || to < 0 || to > 255) return;
  int32_t start[4], end[4];
  qx_bitmap_getpalette(S.bitmap, from, &start[0], &start[1], &start[2], &start[3]);
  qx_bitmap_getpalette(S.bitmap, to, &end[0], &end[1], &end[2], &end[3]);
  float step[4];
  for (int32_t c = 0; c < 4; ++c) step[c] = static_cast<float>(end[c] - start[c]) / static_cast<float>(n);
  // Stops short of the target entry, which keeps its colour. From entry 10 to 14 with red 0 to 100
  // the step is 25, so 10 to 13 get 0, 25, 50 and 75.
  for (int32_t k = 0; k < n; ++k) {
    int32_t v[4];
    for (int32_t c = 0; c < 4; ++c) v[c] = static_cast<int32_t>(static_cast<float>(start[c]) + static_cast<float>(k) * step[c]);
    qx_limnar_writeentry(from < to ? from + k : from - k, v[0], v[1], v[2], v[3]);
  }
}

void qx_limnar_colorsscan() {
  char line[64];
  std::snprintf(line, sizeof line, "Number of colors in picture:%d", qx_bitmap_getnbcolor(S.bitmap));
  qx_winbox_printconsol(line);
  qx_winbox_consol(-1, -1);
}

void qx_limnar_colorsmonochrome() {
  qx_limnar_recordundo();
  for (int32_t i = 0; i < 256; ++i) {
    int32_t a = 0, r = 0, g = 0, b = 0;
    qx_bitmap_getpalette(S.bitmap, i, &a, &r, &g, &b);
    const double length = std::sqrt(static_cast<double>(r * r + g * g + b * b));
    // The divisor is smaller than the length of white (about 441.7), so greys come out brighter
    // than with the monochrome filter and the clamp is needed: 100, 100, 100 gives 115, and white
    // is cut to 255.
    const int32_t v = clamp255(static_cast<int32_t>(length * 255.0 / 382.00390625));
    qx_limnar_writeentry(i, a, v, v, v);
  }
}

// Brightens or darkens the entries between the last two indices by horizontal mouse movement,
// previewing live. A right click accepts, Escape restores. Each pass starts from the snapshot, so
// clamping loses nothing: 250 at +20 shows 255 and is 250 again at 0.
void qx_limnar_colorsadjust() {
  qx_limnar_recordundo();
  const int32_t lo = std::clamp(std::min(S.lastpalette, S.currentpalette), 0, 255);
  const int32_t hi = std::clamp(std::max(S.lastpalette, S.currentpalette), 0, 255);
  const palette p = readpalette();
  int32_t offset = 0;
  auto apply = [&](bool final) {
    for (int32_t i = lo; i <= hi; ++i) {
      const uint8_t* e = p.entry[i];
      const int32_t r = clamp255(e[1] + offset), g = clamp255(e[2] + offset), b = clamp255(e[3] + offset);
      // Previews set the entries directly, so the pixels are not re-pointed at every mouse step;
      // the "Change palette" flag takes effect in the final pass.
      if (final) qx_limnar_writeentry(i, e[0], r, g, b);
      else qx_bitmap_setpalette(S.bitmap, i, e[0], r, g, b);
    }
  };
  int32_t last = 0;
  for (;;) {
    const int32_t key = qx_keyboard_inkey();
    if (key) last = key;
    offset = std::clamp(offset + qx_mouse_getdeltax(), -255, 255);
    apply(false);
    qx_limnar_displaywindow();
    qx_screen_flush();
    if (last == 27 || qx_mouse_getrightbutton() == 1) break;
    // With every key taken and none to come, the adjustment ends as Escape
    // ends it: the palette as it was.
    if (!qx_keyboard_iskeywaiting() && qx_winbox_unanswerable("Colors adjust")) {
      last = 27;
      break;
    }
  }
  // Tested before accepting, so Escape wins when it arrives in the same pass as a right click.
  if (last == 27) {
    for (int32_t i = lo; i <= hi; ++i)
      qx_bitmap_setpalette(S.bitmap, i, p.entry[i][0], p.entry[i][1], p.entry[i][2], p.entry[i][3]);
    return;
  }
  apply(true);
}

void qx_limnar_colorscopyblock() {
  qx_limnar_recordundo();
  // The old and last indices bound the source, the current one starts the target, and the two may
  // overlap. Copying 10 to 19 onto 15 would overwrite entry 15 before it is read, were it not for
  // the snapshot.
  const palette p = readpalette();
  const int32_t lo = std::clamp(std::min(S.oldpalette, S.lastpalette), 0, 255);
  const int32_t hi = std::clamp(std::max(S.oldpalette, S.lastpalette), 0, 255);
  for (int32_t k = 0; k <= hi - lo; ++k) {
    const uint8_t* e = p.entry[lo + k];
    qx_limnar_writeentry(S.currentpalette + k, e[0], e[1], e[2], e[3]);
  }
}

void qx_limnar_colorsreduce() {
  qx_limnar_recordundo();
  int32_t count = 256;
  qx_winbox_modify("Number of colors", &count, 2, 256, -1, -1);
  // Copied before the colours are limited, because dithering needs the original colours to compare
  // with.
  qx_tbitmap* reference = dithering() ? qx_bitmap_copy(S.bitmap) : nullptr;
  qx_bitmap_limitcolor(S.bitmap, count);
  if (reference) qx_bitmap_dither(S.bitmap, reference);
  qx_bitmap_free(reference);
}

// Ascending by the sum of the squared channels: each entry is compared with
// those before it and swapped with the first whose sum is greater, then
// examined again.
void qx_limnar_colorsorganize() {
  qx_limnar_recordundo();
  palette p = readpalette();
  auto sum = [&p](int32_t i) {
    const uint8_t* e = p.entry[i];
    return e[0] * e[0] + e[1] * e[1] + e[2] * e[2] + e[3] * e[3];
  };
  // After a swap j stays put, since the larger entry now there needs a place too. Sums 1, 5, 9, 3
  // become 1, 3, 9, 5, then 1, 3, 5, 9, and j moves on. Entries before j remain ascending
  // throughout, and equal sums are not swapped.
  for (int32_t j = 0; j < 256;) {
    int32_t i = 0;
    while (i < j && sum(i) <= sum(j)) ++i;
    if (i < j) {
      std::swap(p.entry[i], p.entry[j]);
      continue;
    }
    ++j;
  }
  installpalette(p);
}

// ---- Filters ----

void qx_limnar_filtersmooth() { filter(smoothpixel); }
void qx_limnar_filtermonochrome() { filter(monochromepixel); }
void qx_limnar_filteraddcolor() { filter(addcolorpixel); }
void qx_limnar_filterrgbtoalpha() { filter(rgbtoalphapixel); }
void qx_limnar_filteralphatorgb() { filter(alphatorgbpixel); }

// Each round takes three clicks: one on the colour to replace, then two for the region. A right
// click at any of them ends the tool.
void qx_limnar_filterreplacecolor() {
  qx_limnar_recordundo();
  qx_limnarmask mask;
  qx_limnar_waitup();
  for (;;) {
    qx_limnarpick chosen{};
    if (!qx_limnar_pick(nullptr, nullptr, &chosen)) return;
    int32_t match[4];
    qx_bitmap_getpixel(S.bitmap, chosen.px, chosen.py, &match[0], &match[1], &match[2], &match[3]);
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!qx_limnar_region(true, &x1, &y1, &x2, &y2)) return;
    const int32_t* c = S.brushcolor;
    for (int32_t y = y1; y <= y2; ++y)
      for (int32_t x = x1; x <= x2; ++x) {
        int32_t p[4];
        qx_bitmap_getpixel(S.bitmap, x, y, &p[0], &p[1], &p[2], &p[3]);
        // Needs an exact match in red, green and blue but ignores alpha, so pixels of one colour
        // are replaced whatever their opacity.
        if (p[1] == match[1] && p[2] == match[2] && p[3] == match[3])
          qx_bitmap_drawpixel(S.bitmap, x, y, c[0], c[1], c[2], c[3], S.brushmode, 255, 255, 255, 255);
      }
  }
}
