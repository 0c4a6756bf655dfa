// The full-screen effects' direct drawing against the screen primitives it
// stands in for: the iris against the row spans drawn as one-row boxes, the
// darkening against the modulated blit of the same picture, pixel for pixel
// on a table of screen sizes, radii and levels.
#include "ge_effectdraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "qx_bitmap.h"
#include "qx_screen.h"
#include "qx_test_screen.h"

namespace {

class ge_effectdraw_f : public qx_test_screen {
 protected:
  int32_t w = 0, h = 0;
  uint16_t* buffer() { return static_cast<uint16_t*>(qx_screen_getbuffer()); }
  std::vector<uint16_t> grab() { return std::vector<uint16_t>(buffer(), buffer() + w * h); }
  void put(const std::vector<uint16_t>& v) { std::memcpy(buffer(), v.data(), v.size() * 2); }
  void mode(int32_t sx, int32_t sy) {
    setmode(sx, sy, 16);
    w = qx_screen_getsizex();
    h = qx_screen_getsizey();
  }
  // Every 16-bit value over the screen, in a scattered order.
  void pattern() {
    for (int32_t i = 0; i < w * h; ++i) buffer()[i] = static_cast<uint16_t>(i * 40503u + 17);
  }
};

// The iris as the screen's boxes draw it: per row, the spans outside the
// circle's chord.
void boxiris(int32_t r) {
  const int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey(), cx = w / 2, cy = h / 2;
  const int64_t r2 = static_cast<int64_t>(r) * r;
  for (int32_t y = 0; y < h; ++y) {
    const int64_t dy2 = static_cast<int64_t>(y - cy) * (y - cy);
    if (dy2 >= r2) {
      qx_screen_drawbox(0, y, w, 1, 255, 0, 0, 0, 0, 255, 255, 255, 255);
      continue;
    }
    const int64_t k = r2 - dy2;
    int64_t s = static_cast<int64_t>(std::sqrt(static_cast<double>(k - 1)));
    while (s * s >= k) --s;
    while ((s + 1) * (s + 1) < k) ++s;
    const int32_t left = cx - static_cast<int32_t>(s), right = cx + static_cast<int32_t>(s);
    if (left > 0) qx_screen_drawbox(0, y, left, 1, 255, 0, 0, 0, 0, 255, 255, 255, 255);
    if (right + 1 < w) qx_screen_drawbox(right + 1, y, w - right - 1, 1, 255, 0, 0, 0, 0, 255, 255, 255, 255);
  }
}

}  // namespace

TEST_F(ge_effectdraw_f, the_iris_draws_what_the_row_boxes_draw) {
  struct {
    int32_t w, h;
  } sizes[] = {{1024, 768}, {800, 600}, {641, 479}, {7, 5}, {1, 1}};
  for (const auto& size : sizes) {
    mode(size.w, size.h);
    const int32_t half = w / 2, diagonal = static_cast<int32_t>(std::hypot(w, h));
    // No circle, a dot, a few pixels, radii whose squares meet the rows'
    // squared distances exactly, and circles wider than the screen.
    const int32_t radii[] = {0, 1, 2, 3, 5, 25, half / 3, h / 2, half, half + 1, diagonal / 2, diagonal, 1 << 20};
    for (int32_t r : radii) {
      SCOPED_TRACE(testing::Message() << w << " x " << h << " radius " << r);
      pattern();
      boxiris(r);
      const std::vector<uint16_t> expected = grab();
      pattern();
      ge_effectdraw_iris(r);
      EXPECT_EQ(grab(), expected);
    }
  }
}

TEST_F(ge_effectdraw_f, the_darkening_draws_what_the_modulated_blit_draws) {
  // 256 x 256: every RGB565 word once, at every level and at levels outside
  // 0..255.
  mode(256, 256);
  qx_tbitmap* picture = qx_bitmap_create("picture", w, h, 16);
  ASSERT_NE(picture, nullptr);
  auto* words = reinterpret_cast<uint16_t*>(picture->picture);
  for (int32_t i = 0; i < w * h; ++i) words[i] = static_cast<uint16_t>(i);
  int32_t wrong = 0;
  for (int32_t level = -2; level <= 258; ++level) {
    pattern();
    qx_screen_drawbitmap(0, 0, picture, 1, 255, level, level, level);
    const std::vector<uint16_t> expected = grab();
    pattern();
    ge_effectdraw_darken(picture, level);
    if (grab() != expected) {
      ADD_FAILURE() << "level " << level;
      if (++wrong == 5) break;
    }
  }
  qx_bitmap_free(picture);
}

TEST_F(ge_effectdraw_f, the_darkening_of_a_picture_not_of_the_screen_size_is_the_blit) {
  // A row count that leaves a tail beyond the eight-word steps, and pictures
  // that do not cover the screen (they go through the blit: the rest stays).
  mode(13, 3);
  struct {
    int32_t w, h;
  } pictures[] = {{13, 3}, {12, 3}, {13, 4}, {5, 2}};
  for (const auto& p : pictures) {
    SCOPED_TRACE(testing::Message() << p.w << " x " << p.h);
    qx_tbitmap* picture = qx_bitmap_create("picture", p.w, p.h, 16);
    ASSERT_NE(picture, nullptr);
    auto* words = reinterpret_cast<uint16_t*>(picture->picture);
    for (int32_t i = 0; i < p.w * p.h; ++i) words[i] = static_cast<uint16_t>(0xFFFF - i * 977);
    for (int32_t level : {0, 128, 200, 255}) {
      pattern();
      qx_screen_drawbitmap(0, 0, picture, 1, 255, level, level, level);
      const std::vector<uint16_t> expected = grab();
      pattern();
      ge_effectdraw_darken(picture, level);
      EXPECT_EQ(grab(), expected) << "level " << level;
    }
    qx_bitmap_free(picture);
  }
}
