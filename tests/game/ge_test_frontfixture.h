// The harness of the front-end screens and flows: the generated game data
// set mounted with fonts 0 and 1 and the French locale texts (the pages
// fixture), the game's mouse module added as the main game object adds it,
// the main game object with a reset profile record, and save records kept
// in the test's own folder.
#pragma once

#include "ge_audio.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include "ge_cursor.hpp"
#include "ge_game.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"
#include "qx_bitmap.h"
#include "qx_lowdriver_headless.h"
#include "qx_test_files.h"
#include "qx_test_pages.h"

class ge_test_frontfixture : public qx_test_pages {
 protected:
  qx_test_folder folder;
  void SetUp() override {
    setenv("XDG_DATA_HOME", folder.folder.c_str(), 1);
    qx_test_pages::SetUp();
    mouse = ge_mouse::getinstance();
    engine()->addmodule(mouse);
    mouse->setgroup(0x7FFFFFFF);
    ge_profiles_reset(ge_zerlan::getinstance()->getprofiles());
    // The phone-scene globals as a new game finds them: a scene number that
    // a launcher left pending (scenes 10, 11, 13 and 14 keep theirs) must
    // not reach the next test.
    ge_game_callscene = 0;
    ge_game_callscene2done = ge_game_callscene3done = ge_game_callscene4done = ge_game_callscene5done = 0;
    ge_game_callcloseonly = 0;
  }
  void TearDown() override {
    // Button clicks play through the sound manager, made on first use.
    ge_audio::deleteinstance();
    ge_zerlan::deleteinstance();
    // Pages make the cursor manager when they name pointer shapes.
    ge_cursor::deleteinstance();
    ge_mouse::deleteinstance();
    qx_test_pages::TearDown();
    unsetenv("XDG_DATA_HOME");
  }

  // A click at (x, y): pressed in one frame, released in the next; the
  // frames that returned 1.
  static int32_t click(int32_t x, int32_t y) {
    press(x, y);
    int32_t left = runframes(1);
    release(x, y);
    return left + runframes(1);
  }
  // The presented frame's pixel (RGB565).
  static uint16_t shown(int32_t x, int32_t y) {
    const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
    const uint8_t* p = s->pixels + static_cast<size_t>(y) * s->pitch + 2 * static_cast<size_t>(x);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
  }
  // A picture of the data set as RGB565 rows (its width in *width): read
  // once by a test that compares many pixels.
  static std::vector<uint16_t> picturerows(const char* file, int32_t* width) {
    std::vector<uint16_t> rows;
    *width = 0;
    qx_tbitmap* b = qx_bitmap_load(file);
    EXPECT_NE(b, nullptr) << file;
    if (!b) return rows;
    *width = qx_bitmap_getsizex(b);
    const int32_t height = qx_bitmap_getsizey(b);
    rows.reserve(static_cast<size_t>(*width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < *width; ++x) {
        int32_t a = 0, r = 0, g = 0, bl = 0;
        qx_bitmap_getpixel(b, x, y, &a, &r, &g, &bl);
        rows.push_back(static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | bl >> 3));
      }
    qx_bitmap_free(b);
    return rows;
  }
  // A pixel of a picture of the data set, as RGB565.
  static uint16_t picturepixel(const char* file, int32_t x, int32_t y) {
    qx_tbitmap* b = qx_bitmap_load(file);
    EXPECT_NE(b, nullptr) << file;
    if (!b) return 0;
    int32_t a = 0, r = 0, g = 0, bl = 0;
    qx_bitmap_getpixel(b, x, y, &a, &r, &g, &bl);
    qx_bitmap_free(b);
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | bl >> 3);
  }

  ge_mouse* mouse = nullptr;
};
