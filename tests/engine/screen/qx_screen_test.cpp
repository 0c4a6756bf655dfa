// The screen module and its header class: mode
// choice, the mode list, pixels and captures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_screen.hpp"
#include "qx_test_screen.h"

// Runs the screen module against mode lists chosen by the tests, then checks which mode is set,
// what the list records and what lands in the 16-bit back buffer. list() empties the display's
// modes before inserting its own, so an index in a test is a position in that test's list. The
// pixel tests set a mode first, because they write to buffer() directly and read back through the
// module. The last test draws one picture through the header class and again through the C
// functions, and compares the buffers.
class qx_screen_modes : public qx_test_screen {
 protected:
  struct mode {
    int32_t x, y, bits;
  };
  // Replaces the display's list by these modes, all "ddraw5".
  static void list(std::vector<mode> modes) {
    qx_screen_freemode();
    for (mode m : modes) qx_screen_insertmode(m.x, m.y, m.bits, 0, nullptr, nullptr, "ddraw5");
  }
};

TEST_F(qx_screen_modes, choice_by_size_depth_and_name) {
  // The rows go from size and depth to driver name to explicit index. With 24 bits wanted, 16 wins
  // over 32, and over 15 in either order; a wanted 1000 x 700 gets 1024 x 768.
  struct {
    std::vector<mode> modes;
    mode want;
    // A valid position overrides size and depth: 3 picks 640 x 480 x 32 although 800 x 600 x 16 is
    // wanted. Outside the list (4, 9 or -7 with four modes) the choice goes by size, as with -1.
    int32_t index;
    // Compared without regard to case, so "DDRAW5" finds "ddraw5". If no mode has the driver, as
    // with "opengl", the first mode is set even though mode 1 has the exact size.
    const char* name;
    int32_t chosen;
  } cases[] = {
      {{{640, 480, 16}, {1024, 768, 32}, {1024, 768, 16}, {1024, 768, 15}}, {1024, 768, 32}, -1, "", 1},
      {{{640, 480, 16}, {1024, 768, 32}, {1024, 768, 16}, {1024, 768, 15}}, {1024, 768, 24}, -1, "", 2},
      {{{800, 600, 24}, {800, 600, 32}, {800, 600, 15}}, {800, 600, 16}, -1, "", 2},
      {{{800, 600, 15}, {800, 600, 16}}, {800, 600, 24}, -1, "", 1},
      {{{800, 600, 16}, {800, 600, 15}}, {800, 600, 24}, -1, "", 0},
      {{{800, 600, 8}, {800, 600, 16}}, {800, 600, 24}, -1, "", 0},
      {{{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}}, {1000, 700, 16}, -1, "", 2},
      {{{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}}, {800, 600, 16}, -1, "DDRAW5", 1},
      {{{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}}, {800, 600, 16}, -1, "opengl", 0},
      {{{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}, {640, 480, 32}}, {800, 600, 16}, 3, "", 3},
      {{{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}, {640, 480, 32}}, {800, 600, 16}, 4, "", 1},
      {{{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}, {640, 480, 32}}, {800, 600, 16}, 9, "", 1},
      {{{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}, {640, 480, 32}}, {800, 600, 16}, -7, "", 1},
  };
  for (const auto& c : cases) {
    list(c.modes);
    qx_screen_setmode(c.want.x, c.want.y, c.want.bits, c.index, c.name);
    EXPECT_EQ(qx_screen_getcurrentmode(), c.chosen) << c.want.x << " " << c.want.bits << " " << c.index;
    EXPECT_EQ(qx_screen_getsizex(), c.modes[c.chosen].x);
  }
}

TEST_F(qx_screen_modes, insert_keeps_one_record_per_mode) {
  list({});
  qx_screen_insertmode(640, 480, 16, 0, nullptr, nullptr, "ddraw5");
  qx_screen_insertmode(640, 480, 16, 0, nullptr, nullptr, "ddraw5");
  qx_screen_insertmode(640, 480, 16, 0, nullptr, nullptr, "DDraw5");
  EXPECT_EQ(qx_screen_getnbmode(), 1);
  // The driver id is part of what makes a mode distinct, while the letter case of the driver name
  // above is not.
  qx_screen_insertmode(640, 480, 16, 3, nullptr, nullptr, "ddraw5");
  EXPECT_EQ(qx_screen_getnbmode(), 2);
  EXPECT_EQ(qx_screen_getmodedriverid(1), 3);
  qx_screen_insertmode(640, 480, 32, 0, nullptr, nullptr, std::string(600, 'n').c_str());
  EXPECT_EQ(std::string(qx_screen_getmodedrivername(2)).size(), 511u);
  EXPECT_EQ(qx_screen_getmodesize(2), 614400);
  EXPECT_EQ(qx_screen_getmodebitpixel(2), 32);
  // Empty list: setmode does nothing; getters outside answer 0.
  qx_screen_setmode(640, 480, 16, 0, "");
  // Remembered because emptying the list must not disturb the mode in force: its index and width
  // stay as they were.
  int32_t current = qx_screen_getcurrentmode();
  int32_t width = qx_screen_getsizex();
  qx_screen_freemode();
  EXPECT_EQ(qx_screen_getnbmode(), 0);
  EXPECT_EQ(qx_screen_getmodesizex(0), 0);
  EXPECT_EQ(qx_screen_getmodedrivername(0), nullptr);
  EXPECT_EQ(qx_screen_getmodebuffer1(-1), nullptr);
  EXPECT_EQ(qx_screen_getsizex(), width);
  EXPECT_EQ(qx_screen_getcurrentmode(), current);
  qx_screen_setmode(1024, 768, 16, -1, "");
  EXPECT_EQ(qx_screen_getsizex(), width);
}

TEST_F(qx_screen_modes, pixels_clear_and_capture) {
  setmode(1024, 768, 16);
  buffer()[0] = 0xFFFF;
  buffer()[1023] = 0xF800;
  int32_t r, g, b;
  // The RGB565 channels are widened by shifting alone: 31 << 3 is 248 and 63 << 2 is 252, so white
  // does not read back as 255.
  qx_screen_getpixel(0, 0, &r, &g, &b);
  EXPECT_EQ(std::vector<int32_t>({r, g, b}), std::vector<int32_t>({248, 252, 248}));
  for (int32_t x : {-1, 1024}) {
    // On the first pass the outputs still hold 248, 252 and 248, so a zero sum shows that a
    // position outside the screen writes them.
    qx_screen_getpixel(x, 0, &r, &g, &b);
    EXPECT_EQ(r + g + b, 0);
  }
  EXPECT_EQ(qx_screen_getsize(), 1024 * 768 * 2);
  // A 4 x 2 capture at (sizex - 2, 0): the two right columns black.
  qx_tbitmap* bm = qx_bitmap_create("shot", 4, 2, 16);
  // Bitmap column 1 takes screen column 1023, which holds 0xF800; columns 2 and 3 would be 1024
  // and 1025, past the right edge.
  qx_screen_capturebitmap(1022, 0, bm, 0, 0, 0, 0, 0);
  auto* p = reinterpret_cast<uint16_t*>(qx_bitmap_getpicture(bm));
  EXPECT_EQ(p[1], 0xF800);
  EXPECT_EQ(p[2], 0);
  EXPECT_EQ(p[3], 0);
  qx_screen_capturebitmap(0, 0, nullptr, 0, 0, 0, 0, 0);
  qx_bitmap_free(bm);
  qx_screen_clear();
  EXPECT_EQ(buffer()[0], 0);
}

// The header class forwards, unwrapping bitmap wrappers.
TEST_F(qx_screen_modes, header_class_forwards) {
  setmode(640, 480, 16);
  EXPECT_EQ(qx_screen::getbuffer2(), qx_screen_getbuffer2());
  EXPECT_EQ(qx_screen::getdriverid(), qx_screen_getdriverid());
  EXPECT_STREQ(qx_screen::getdrivername(), "ddraw5");
  EXPECT_EQ(qx_screen::getsizex(), 640);
  qx_bitmap* w = qx_bitmap::create("dot", 2, 1, 16);
  // Sets the second of the two pixels. Drawn at (10, 10) it lands at x = 11, which is word 11 +
  // 640 * 10 = 6411 of the buffer.
  reinterpret_cast<uint16_t*>(qx_bitmap_getpicture(w->getbitmap()))[1] = 0x07E0;
  qx_screen::drawbitmap(10, 10, w, 0, 255, 255, 255, 255);
  // Copied before the clear, since the second drawing goes into the same buffer.
  std::vector<uint16_t> viawrapper(buffer(), buffer() + 640 * 480);
  qx_screen_clear();
  qx_screen_drawbitmap(10, 10, w->getbitmap(), 0, 255, 255, 255, 255);
  EXPECT_EQ(std::vector<uint16_t>(buffer(), buffer() + 640 * 480), viawrapper);
  // Two blank buffers would also compare equal, so this pixel shows that something was drawn.
  EXPECT_EQ(buffer()[11 + 640 * 10], 0x07E0);
  w->free();
}
