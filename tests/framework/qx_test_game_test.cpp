// The harness itself: its input reaches the engine's state when it says,
// and its frame readings match the back buffer that was presented.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qx_driver.h"
#include "qx_keyboard.h"
#include "qx_lowdriver_headless.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_test_game.h"
#include "qx_test_python.h"

class qx_test_game_f : public qx_test_game {};

TEST_F(qx_test_game_f, input_helpers_reach_the_engine) {
  struct {
    int32_t x, y;
  } points[] = {{500, 400}, {3, 767}, {1023, 0}, {0, 0}, {1023, 767}};
  for (auto& p : points) {
    moveto(p.x, p.y);
    EXPECT_EQ(qx_mouse_getposx(), p.x);
    EXPECT_EQ(qx_mouse_getposy(), p.y);
  }
  press(10, 20);
  EXPECT_EQ(qx_mouse_getleftbutton(), 1);
  EXPECT_EQ(qx_mouse_getposx(), 10);
  runframes(1);
  EXPECT_EQ(qx_mouse_getleftbutton(), 2);
  release(11, 20);
  EXPECT_EQ(qx_mouse_getleftbutton(), 0);
  press(5, 5, 1);
  EXPECT_EQ(qx_mouse_getrightbutton(), 1);
  release(5, 5, 1);
  drag(100, 100, 140, 80, 4);
  EXPECT_EQ(qx_mouse_getposx(), 140);
  EXPECT_EQ(qx_mouse_getposy(), 80);
  EXPECT_EQ(qx_mouse_getleftbutton(), 2);
  release(140, 80);
  // A key is down for the next frame and up after it; its character is typed.
  presskey(0x1E, 'a');
  EXPECT_EQ(qx_keyboard_gettablevalue(0x1E), -1);
  EXPECT_EQ(qx_keyboard_inkey(), 'a');
  runframes(1);
  EXPECT_EQ(qx_keyboard_gettablevalue(0x1E), 0);
  // Every poll and frame advances the clock by the frame time.
  setframetime(40);
  int64_t clock = qx_lowdriver_headless_getclock();
  runframes(3);
  EXPECT_EQ(qx_lowdriver_headless_getclock() - clock, 120);
  EXPECT_EQ(qx_driver_gettimer(), 40);
}

TEST_F(qx_test_game_f, frame_readings_match_the_presented_buffer) {
  engine()->setdisplayscreen(0);
  auto* b = static_cast<uint16_t*>(qx_screen_getbuffer());
  std::vector<uint16_t> copy(1024 * 768);
  for (size_t i = 0; i < copy.size(); ++i) copy[i] = b[i] = static_cast<uint16_t>(i * 40503u >> 3);
  int32_t before = presented();
  runframes(1);
  EXPECT_EQ(presented(), before + 1);
  EXPECT_EQ(framecrc(), crc565(copy.data(), 1024, 768));
  // The PNG of the frame, read back by Python's zlib: every pixel widened
  // from RGB565 as the display shows it.
  std::string path = framepath("pattern");
  ASSERT_TRUE(saveframe(path));
  std::string script =
      "import sys, zlib, struct\n"
      "d = open(sys.stdin.read().strip(), 'rb').read()\n"
      "assert d[:8] == b'\\x89PNG\\r\\n\\x1a\\n'\n"
      "w, h = struct.unpack('>II', d[16:24])\n"
      "i, z = 8, b''\n"
      "while i < len(d):\n"
      "    n, = struct.unpack('>I', d[i:i+4]); t = d[i+4:i+8]\n"
      "    assert zlib.crc32(d[i+4:i+8+n]) == struct.unpack('>I', d[i+8+n:i+12+n])[0]\n"
      "    if t == b'IDAT': z += d[i+8:i+8+n]\n"
      "    i += 12 + n\n"
      "raw = zlib.decompress(z)\n"
      "bad = 0\n"
      "for y in range(h):\n"
      "    row = raw[y*(1+3*w)+1:(y+1)*(1+3*w)]\n"
      "    for x in range(0, w, 97):\n"
      "        v = ((y*w+x)*40503 >> 3) & 0xFFFF\n"
      "        r, g, b = v >> 11, v >> 5 & 63, v & 31\n"
      "        want = (r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2)\n"
      "        bad += tuple(row[3*x:3*x+3]) != want\n"
      "print(w, h, bad)\n";
  bool ok = false;
  std::string out = qx_test_python(script, path, &ok);
  ASSERT_TRUE(ok) << out;
  EXPECT_EQ(out, "1024 768 0\n");
  std::remove(path.c_str());
}
