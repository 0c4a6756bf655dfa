/*
 * Turns the difference between two RGB565 pictures into the smallest redraw of a scaled window.
 * Control runs from qx_dirty_take, which updates the caller's picture and bounds the change, to
 * qx_dirty_towindow, which maps those bounds to window pixels, and then to qx_dirty_scale, which
 * draws them from the updated picture. Nothing is remembered here between calls: the picture, the
 * table and the window memory all belong to the caller. A separate test recognises software OpenGL
 * renderers by name.
 */
#include "qx_lowdriver_dirty.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Copied bytewise because the frame arrives as untyped bytes with a pitch in bytes, so a row need
// not be aligned for uint16_t.
uint16_t pixelat(const uint8_t* row, int32_t x) {
  uint16_t v;
  std::memcpy(&v, row + static_cast<size_t>(x) * 2, 2);
  return v;
}

int64_t clampto(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The least integer not below a / b, for b > 0.
int64_t ceildiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// The window offsets inside the box (0 .. boxsize) from which the picture
// pixels from .. to - 1 are taken: offset d takes pixel
// ((2d + 1) * picture) / (2 * boxsize), the one under its centre.
void covering(int64_t from, int64_t to, int64_t picture, int64_t boxsize, int64_t* first, int64_t* end) {
  *first = clampto(ceildiv(2 * from * boxsize - picture, 2 * picture), 0, boxsize);
  *end = clampto(ceildiv(2 * to * boxsize - picture, 2 * picture), 0, boxsize);
}

// covering is the inverse of this formula: change the rounding in one and the other must follow,
// or changed pixels are left undrawn.
int32_t source(int64_t d, int64_t picture, int64_t boxsize) {
  return static_cast<int32_t>(clampto((2 * d + 1) * picture / (2 * boxsize), 0, picture - 1));
}

}  // namespace

qx_tdirtyrect qx_dirty_take(uint16_t* kept, const void* frame, int32_t pitch, int32_t sizex, int32_t sizey) {
  if (!kept || !frame || sizex <= 0 || sizey <= 0) return {0, 0, 0, 0};
  const size_t row = static_cast<size_t>(sizex) * 2;
  int32_t left = sizex, right = -1, top = -1, bottom = -1;
  for (int32_t y = 0; y < sizey; ++y) {
    const uint8_t* from = static_cast<const uint8_t*>(frame) + static_cast<std::ptrdiff_t>(pitch) * y;
    uint16_t* to = kept + static_cast<size_t>(sizex) * y;
    if (std::memcmp(to, from, row) == 0) continue;
    // The rows are known to differ, so both scans stop inside the row without a bounds test, with
    // a <= b. Equal pixels between the two ends are copied too.
    int32_t a = 0, b = sizex - 1;
    while (to[a] == pixelat(from, a)) ++a;
    while (to[b] == pixelat(from, b)) --b;
    std::memcpy(to + a, from + static_cast<size_t>(a) * 2, static_cast<size_t>(b - a + 1) * 2);
    if (top < 0) top = y;
    bottom = y;
    if (a < left) left = a;
    if (b > right) right = b;
  }
  if (top < 0) return {0, 0, 0, 0};
  return {left, top, right - left + 1, bottom - top + 1};
}

qx_tdirtyrect qx_dirty_towindow(const qx_tletterbox* box, int32_t picturew, int32_t pictureh, qx_tdirtyrect rect) {
  if (!box || box->w <= 0 || box->h <= 0 || picturew <= 0 || pictureh <= 0 || rect.w <= 0 || rect.h <= 0)
    return {0, 0, 0, 0};
  // Widened before adding, so x + w cannot overflow 32 bits.
  const int64_t x0 = clampto(rect.x, 0, picturew), x1 = clampto(static_cast<int64_t>(rect.x) + rect.w, 0, picturew);
  const int64_t y0 = clampto(rect.y, 0, pictureh), y1 = clampto(static_cast<int64_t>(rect.y) + rect.h, 0, pictureh);
  int64_t left, right, top, bottom;
  covering(x0, x1, picturew, box->w, &left, &right);
  covering(y0, y1, pictureh, box->h, &top, &bottom);
  // Shrinking can leave a change with no window pixel: with a picture 4 wide in a box 2 wide,
  // offsets 0 and 1 take pixels 1 and 3, so a change to pixel 0 alone gives left = right = 0.
  if (left >= right || top >= bottom) return {0, 0, 0, 0};
  return {box->x + static_cast<int32_t>(left), box->y + static_cast<int32_t>(top), static_cast<int32_t>(right - left),
          static_cast<int32_t>(bottom - top)};
}

void qx_dirty_scale(const uint16_t* picture, int32_t picturew, int32_t pictureh, const qx_tletterbox* box,
                    qx_tdirtyrect area, const uint32_t* table, int32_t bytes, uint8_t* pixels, int32_t pitch) {
  if (!picture || !box || !table || !pixels || picturew <= 0 || pictureh <= 0 || box->w <= 0 || box->h <= 0) return;
  if (bytes < 2 || bytes > 4) return;
  const int64_t x0 = clampto(area.x, box->x, static_cast<int64_t>(box->x) + box->w);
  // With x0 as the lower bound, an area outside the box or of negative width ends up empty, not
  // reversed.
  const int64_t x1 = clampto(static_cast<int64_t>(area.x) + area.w, x0, static_cast<int64_t>(box->x) + box->w);
  const int64_t y0 = clampto(area.y, box->y, static_cast<int64_t>(box->y) + box->h);
  const int64_t y1 = clampto(static_cast<int64_t>(area.y) + area.h, y0, static_cast<int64_t>(box->y) + box->h);
  if (x0 >= x1 || y0 >= y1) return;
  // The source column of each x is the same on every row, so the divisions are done once here.
  std::vector<int32_t> columns(static_cast<size_t>(x1 - x0));
  for (int64_t x = x0; x < x1; ++x) columns[static_cast<size_t>(x - x0)] = source(x - box->x, picturew, box->w);
  for (int64_t y = y0; y < y1; ++y) {
    const uint16_t* from = picture + static_cast<size_t>(picturew) * source(y - box->y, pictureh, box->h);
    uint8_t* to = pixels + static_cast<std::ptrdiff_t>(pitch) * y + x0 * bytes;
    if (bytes == 4) {
      for (int32_t c : columns) {
        std::memcpy(to, &table[from[c]], 4);
        to += 4;
      }
    } else if (bytes == 2) {
      for (int32_t c : columns) {
        const uint16_t v = static_cast<uint16_t>(table[from[c]]);
        std::memcpy(to, &v, 2);
        to += 2;
      }
    } else {
      for (int32_t c : columns) {
        const uint32_t v = table[from[c]];
        to[0] = static_cast<uint8_t>(v), to[1] = static_cast<uint8_t>(v >> 8), to[2] = static_cast<uint8_t>(v >> 16);
        to += 3;
      }
    }
  }
}

bool qx_dirty_softwaregl(const char* renderer) {
  if (!renderer) return false;
  static const char* const kSoftware[] = {"llvmpipe", "softpipe", "swrast", "software", "swiftshader"};
  std::string name(renderer);
  // The cast matters: tolower is undefined for negative char values. Lowercasing lets
  // "SwiftShader" match its entry.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* word : kSoftware)
    if (name.find(word) != std::string::npos) return true;
  return false;
}
