// The harness of the profile screens: the generated data set mounted (with
// the game's fonts and French texts), the mouse module added as the main
// game object adds it, a fresh profile record in the main game object, and
// save records in the test's own folder. Screens, pages and singletons the
// test leaves are deleted at the end, so the leak check sees only real
// leaks.
#pragma once

#include "ge_audio.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include "ge_cursor.hpp"
#include "ge_mouse.hpp"
#include "ge_page.hpp"
#include "ge_profil.hpp"
#include "ge_question.hpp"
#include "ge_zerlan.hpp"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_mem.h"
#include "qx_screen.h"
#include "qx_test_files.h"
#include "qx_test_pages.h"

class ge_test_profilfixture : public qx_test_pages {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", folder.folder.c_str(), 1);
    qx_test_pages::SetUp();
    mouse = ge_mouse::getinstance();
    engine()->addmodule(mouse);
    mouse->setgroup(0x7FFFFFFF);
    game = ge_zerlan::getinstance();
    ge_profiles_reset(game->getprofiles());
    game->setcurrentprofile(0);
    ge_question::clearhistory();
    // Frames start from a black drawing screen.
    qx_screen_clear();
  }
  void TearDown() override {
    // Button clicks play through the sound manager, made on first use.
    ge_audio::deleteinstance();
    ge_newprofil::deleteinstance();
    ge_loadprofil::deleteinstance();
    ge_profilchosed::deleteinstance();
    for (const std::string& name : pages) engine()->unloadpage(name.c_str());
    ge_mouse::deleteinstance();
    // Made by the pages for their zones' pointer shapes.
    ge_cursor::deleteinstance();
    ge_zerlan::deleteinstance();
    ge_question::clearhistory();
    qx_test_pages::TearDown();
    unsetenv("XDG_DATA_HOME");
  }

  // A page of the data set, loaded and added as the flows load them.
  ge_page* loadpage(const std::string& name) {
    pages.push_back(name);
    return engine()->loadpage(name.c_str());
  }
  ge_page* page(const std::string& name) { return dynamic_cast<ge_page*>(engine()->findmodule(name.c_str())); }
  // 1 when the named zone of the page was clicked in the last frame.
  int32_t clicked(ge_page* p, const char* zone) { return p ? p->iseventclicked(p->findevent(zone)) : 0; }
  // A left click at (x, y): pressed in one frame, released in the next.
  void click(int32_t x, int32_t y) {
    press(x, y);
    runframes(1);
    release(x, y);
  }
  // Frames enough for every slide-in to arrive.
  void settle() { runframes(40); }

  // The saved record, empty when there is none.
  static std::vector<uint8_t> savedrecord() {
    void* block = nullptr;
    int32_t size = 0;
    std::vector<uint8_t> bytes;
    if (qx_driver_memorycardload(GE_ZERLAN_SAVENAME, &block, &size) == 1 && block)
      bytes.assign(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
    if (block) qx_mem_dealloc(block, "test", __LINE__);
    return bytes;
  }
  // The drawing screen's pixel.
  static uint16_t pixelat(int32_t x, int32_t y) {
    return static_cast<uint16_t*>(qx_screen_getbuffer())[y * qx_screen_getsizex() + x];
  }
  // Whether the picture file is what the screen shows at (x, y): every
  // opaque pixel of the file against the screen's pixel there.
  static bool shows(int32_t x, int32_t y, const char* file) {
    qx_tbitmap* picture = qx_bitmap_load(file);
    EXPECT_NE(picture, nullptr) << file;
    if (!picture) return false;
    bool same = true;
    const int32_t w = qx_bitmap_getsizex(picture), h = qx_bitmap_getsizey(picture);
    for (int32_t py = 0; py < h && same; ++py)
      for (int32_t px = 0; px < w && same; ++px) {
        int32_t a = 0, r = 0, g = 0, b = 0;
        qx_bitmap_getpixel(picture, px, py, &a, &r, &g, &b);
        if (a == 255 && x + px < qx_screen_getsizex() && y + py < qx_screen_getsizey())
          same = pixelat(x + px, y + py) == ((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
      }
    qx_bitmap_free(picture);
    return same;
  }

  qx_test_folder folder;
  ge_mouse* mouse = nullptr;
  ge_zerlan* game = nullptr;
  std::vector<std::string> pages;
};
