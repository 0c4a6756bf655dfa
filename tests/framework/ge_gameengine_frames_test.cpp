// Three modules run for 100 frames under the virtual clock: a background, a
// box that moves in its update, and a badge over it whose colour follows the
// frame time it reads. Every presented frame is checked against a picture
// drawn by plain loops.
#include <gtest/gtest.h>

#include <vector>

#include "ge_gameengine.hpp"
#include "qx_driver.h"
#include "qx_screen.h"
#include "qx_test_game.h"

namespace {

constexpr int32_t kW = 1024, kH = 768;

uint16_t rgb565(int32_t r, int32_t g, int32_t b) { return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); }

struct scene {
  int32_t boxx = 0;       // moved by the box's update
  int32_t elapsed = 0;    // frame time summed by the badge's update
  int32_t updates[3] = {};
};
scene S;

// Solid boxes, clipped, as the reference draws them.
void fillrect(std::vector<uint16_t>& p, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t c) {
  for (int32_t j = y; j < y + h; ++j)
    for (int32_t i = x; i < x + w; ++i)
      if (i >= 0 && i < kW && j >= 0 && j < kH) p[static_cast<size_t>(j) * kW + i] = c;
}

void box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) {
  qx_screen_drawbox(x, y, w, h, 255, r, g, b, 0, 255, 255, 255, 255);
}

class background : public ge_gameenginemodule {
  void update() override { ++S.updates[0]; }
  void display() override { box(0, 0, kW, kH, 16, 32, 96); }
};

class mover : public ge_gameenginemodule {
  void update() override {
    ++S.updates[1];
    S.boxx = (S.boxx + 12) % (kW - 100);
  }
  void display() override { box(S.boxx, 300, 100, 80, 240, 200, 40); }
};

class badge : public ge_gameenginemodule {
  void update() override {
    ++S.updates[2];
    S.elapsed += qx_driver_gettimer();
  }
  void display() override { box(S.boxx + 30, 320, 40, 40, S.elapsed * 3 % 256, 255, 255); }
};

// What the three display passes draw, by plain loops.
std::vector<uint16_t> expected() {
  std::vector<uint16_t> p(static_cast<size_t>(kW) * kH);
  fillrect(p, 0, 0, kW, kH, rgb565(16, 32, 96));
  fillrect(p, S.boxx, 300, 100, 80, rgb565(240, 200, 40));
  fillrect(p, S.boxx + 30, 320, 40, 40, rgb565(S.elapsed * 3 % 256, 255, 255));
  return p;
}

class ge_gameengine_frames : public qx_test_game {};

}  // namespace

TEST_F(ge_gameengine_frames, three_modules_for_100_frames) {
  S = scene();
  background bg;
  mover mv;
  badge bd;
  bg.setname("background");
  mv.setpriority(1);
  bd.setpriority(2);
  // Added out of order: the list puts them by priority.
  engine()->addmodule(&bd);
  engine()->addmodule(&bg);
  engine()->addmodule(&mv);
  engine()->setdisplayscreen(0);
  int32_t first = presented();
  for (int32_t frame = 1; frame <= 100; ++frame) {
    ASSERT_EQ(runframes(1), 0);
    ASSERT_EQ(presented(), first + frame);
    std::vector<uint16_t> want = expected();
    uint32_t crc = crc565(want.data(), kW, kH);
    if (framecrc() != crc) {
      expectframe(crc, "frame" + std::to_string(frame));
      break;
    }
  }
  EXPECT_EQ(S.updates[0], 100);
  EXPECT_EQ(S.updates[1], 100);
  EXPECT_EQ(S.updates[2], 100);
  EXPECT_EQ(S.elapsed, 100 * getframetime()) << "every frame took the harness's frame time";
  engine()->removemodule(&bg);
  engine()->removemodule(&mv);
  engine()->removemodule(&bd);
}
