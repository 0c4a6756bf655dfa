// A frame shown at the cost of what changed in it: the changed rectangle
// found against the picture kept (none for a frame that draws what is
// shown), the window pixels it covers once scaled into a letterbox, and a
// window updated over that rectangle alone equal to one drawn whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qx_lowdriver_dirty.h"

namespace {

// A frame of w x h RGB565 pixels in rows of pitch pixels (wider than the
// picture, as a screen's rows may be), filled with noise.
struct frame {
  int32_t w, h, pitch;
  std::vector<uint16_t> pixels;
  frame(int32_t w_, int32_t h_, uint32_t seed) : w(w_), h(h_), pitch(w_ + 3), pixels(static_cast<size_t>(pitch) * h_) {
    std::mt19937 random(seed);
    for (uint16_t& p : pixels) p = static_cast<uint16_t>(random());
  }
  uint16_t& at(int32_t x, int32_t y) { return pixels[static_cast<size_t>(pitch) * y + x]; }
  qx_tdirtyrect take(std::vector<uint16_t>& kept) const {
    return qx_dirty_take(kept.data(), pixels.data(), pitch * 2, w, h);
  }
  std::vector<uint16_t> tight() const {
    std::vector<uint16_t> t;
    for (int32_t y = 0; y < h; ++y) t.insert(t.end(), &pixels[static_cast<size_t>(pitch) * y], &pixels[static_cast<size_t>(pitch) * y + w]);
    return t;
  }
};

bool same(qx_tdirtyrect a, qx_tdirtyrect b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

std::string show(qx_tdirtyrect r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
}

// The picture pixel under the centre of a window pixel, worked out in
// floating point.
int32_t under(int32_t d, int32_t boxsize, int32_t picture) {
  return static_cast<int32_t>(std::floor((d + 0.5) * picture / boxsize));
}

}  // namespace

TEST(qx_dirty, take_answers_the_changed_rectangle_and_keeps_the_frame) {
  struct row {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> changed;  // pixels changed from the frame shown
    qx_tdirtyrect rect;
  } rows[] = {
      {"nothing changed: nothing to present", {}, {0, 0, 0, 0}},
      {"one pixel", {{3, 2}}, {3, 2, 1, 1}},
      {"the first pixel", {{0, 0}}, {0, 0, 1, 1}},
      {"the last pixel", {{12, 8}}, {12, 8, 1, 1}},
      {"two corners: their bounds", {{1, 7}, {10, 1}}, {1, 1, 10, 7}},
      {"one row end to end", {{0, 4}, {12, 4}}, {0, 4, 13, 1}},
      {"the whole frame", {{0, 0}, {12, 8}}, {0, 0, 13, 9}},
  };
  for (const row& r : rows) {
    const frame before(13, 9, 1);
    std::vector<uint16_t> kept = before.tight();
    frame after = before;
    for (auto [x, y] : r.changed) after.at(x, y) ^= 0x0821;
    EXPECT_TRUE(same(after.take(kept), r.rect)) << r.what;
    EXPECT_EQ(kept, after.tight()) << r.what;
    // Taken again, the same frame shows nothing new.
    EXPECT_TRUE(same(after.take(kept), {0, 0, 0, 0})) << r.what;
  }
}

TEST(qx_dirty, changed_rectangle_covers_exactly_the_window_pixels_drawn_from_it) {
  struct row {
    int32_t areaw, areah, picturew, pictureh;
  } rows[] = {
      {64, 48, 64, 48},    // one to one
      {128, 96, 64, 48},   // doubled
      {100, 75, 64, 48},   // enlarged by a fraction
      {40, 30, 64, 48},    // reduced: some picture pixels are in no window pixel
      {90, 48, 64, 48},    // bars left and right
      {64, 71, 64, 48},    // bars above and below
      {23, 17, 64, 48},
  };
  const qx_tdirtyrect rects[] = {{0, 0, 1, 1}, {5, 7, 1, 1},  {63, 47, 1, 1}, {10, 3, 17, 9},
                                 {0, 0, 64, 48}, {31, 0, 2, 48}, {1, 1, 1, 1}};
  for (const row& r : rows) {
    const qx_tletterbox box = qx_letterbox_fit(r.areaw, r.areah, r.picturew, r.pictureh);
    for (const qx_tdirtyrect& rect : rects) {
      // Every window pixel of the box whose picture pixel is in rect.
      int32_t left = r.areaw, right = -1, top = r.areah, bottom = -1;
      for (int32_t y = 0; y < box.h; ++y)
        for (int32_t x = 0; x < box.w; ++x) {
          const int32_t px = under(x, box.w, r.picturew), py = under(y, box.h, r.pictureh);
          if (px < rect.x || px >= rect.x + rect.w || py < rect.y || py >= rect.y + rect.h) continue;
          left = std::min(left, box.x + x), right = std::max(right, box.x + x);
          top = std::min(top, box.y + y), bottom = std::max(bottom, box.y + y);
        }
      const qx_tdirtyrect want = right < 0 ? qx_tdirtyrect{0, 0, 0, 0}
                                           : qx_tdirtyrect{left, top, right - left + 1, bottom - top + 1};
      const qx_tdirtyrect got = qx_dirty_towindow(&box, r.picturew, r.pictureh, rect);
      EXPECT_TRUE(same(got, want)) << r.areaw << "x" << r.areah << " rect " << show(rect) << ": " << show(got)
                                   << " instead of " << show(want);
    }
  }
}

TEST(qx_dirty, window_updated_over_the_changes_equals_one_drawn_whole) {
  struct row {
    int32_t areaw, areah, bytes;
  } rows[] = {{64, 48, 4}, {128, 96, 4}, {100, 75, 2}, {40, 30, 3}, {90, 48, 4}, {64, 71, 3}};
  // A table that is not the identity, as a window's format is not RGB565.
  std::vector<uint32_t> table(65536);
  for (uint32_t v = 0; v < 65536; ++v) table[v] = (v * 2654435761u) >> 8;
  for (const row& r : rows) {
    const qx_tletterbox box = qx_letterbox_fit(r.areaw, r.areah, 64, 48);
    const int32_t pitch = r.areaw * r.bytes + 5;
    auto whole = [&](const std::vector<uint16_t>& picture) {
      std::vector<uint8_t> window(static_cast<size_t>(pitch) * r.areah, 0xAB);
      qx_dirty_scale(picture.data(), 64, 48, &box, {0, 0, r.areaw, r.areah}, table.data(), r.bytes, window.data(), pitch);
      return window;
    };
    frame shown(64, 48, 7);
    std::vector<uint16_t> kept = shown.tight();
    std::vector<uint8_t> window = whole(kept);
    // The whole drawing against the pixel under each window pixel's centre;
    // the bars are left as they were.
    for (int32_t y = 0; y < r.areah; ++y)
      for (int32_t x = 0; x < r.areaw; ++x) {
        const bool inside = x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
        uint32_t want = inside ? table[kept[static_cast<size_t>(under(y - box.y, box.h, 48)) * 64 +
                                            static_cast<size_t>(under(x - box.x, box.w, 64))]]
                               : 0xABABABABu;
        uint32_t got = 0;
        std::memcpy(&got, &window[static_cast<size_t>(pitch) * y + static_cast<size_t>(x) * r.bytes], r.bytes);
        if (r.bytes < 4) want &= (1u << (8 * r.bytes)) - 1;
        ASSERT_EQ(got, want) << r.areaw << "x" << r.areah << " at " << x << "," << y;
      }
    // Frames that change a block, a lone pixel, an edge: each drawn over
    // its changed window pixels only.
    const qx_tdirtyrect changes[] = {{20, 10, 9, 6}, {0, 0, 1, 1}, {63, 0, 1, 48}, {5, 40, 30, 8}};
    uint32_t seed = 100;
    for (const qx_tdirtyrect& c : changes) {
      frame next = shown;
      std::mt19937 random(seed++);
      for (int32_t y = c.y; y < c.y + c.h; ++y)
        for (int32_t x = c.x; x < c.x + c.w; ++x) next.at(x, y) = static_cast<uint16_t>(random() | 1) ^ next.at(x, y);
      const qx_tdirtyrect changed = next.take(kept);
      EXPECT_TRUE(same(changed, c)) << show(changed);
      const qx_tdirtyrect area = qx_dirty_towindow(&box, 64, 48, changed);
      qx_dirty_scale(kept.data(), 64, 48, &box, area, table.data(), r.bytes, window.data(), pitch);
      EXPECT_EQ(window, whole(kept)) << r.areaw << "x" << r.areah << " after " << show(c);
      shown = next;
    }
  }
}

TEST(qx_dirty, software_opengl_is_told_from_the_hardware_by_its_name) {
  struct row {
    const char* name;
    bool software;
  } rows[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa DRI swrast", true},
      {"Google SwiftShader", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
      {"", false},
  };
  for (const row& r : rows) EXPECT_EQ(qx_dirty_softwaregl(r.name), r.software) << r.name;
  EXPECT_FALSE(qx_dirty_softwaregl(nullptr));
}
