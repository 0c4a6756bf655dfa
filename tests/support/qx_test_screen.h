// qx_test_screen: a started headless driver with the screen floor attached,
// for the display and input tests. The virtual clock and scripted input of
// the headless back end are at hand through qx_lowdriver_headless.h.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>

#include "qx_driver.h"
#include "qx_lowdriver_headless.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_keyboard.h"

class qx_test_screen : public ::testing::Test {
 protected:
  void* host = nullptr;
  void SetUp() override {
    // Debug mode on: the stop at the end reports every block a test left
    // allocated, whatever mode earlier tests left behind.
    qx_sys_setdebugmode(1);
    while (qx_lowdriver_headless_getnbpending() > 0) qx_driver_readinput();
    qx_lowdriver_headless_setsurfacedepth(0);
    qx_screen_freemode();
    qx_screen_setbuffer(nullptr);
    qx_screen_install();
    // Starting makes the program's folder current; the tests' own files stay
    // in the folder that was current (a test's own, where it made one), so
    // test processes running side by side never share a file.
    char cwd[4096];
    const bool kept = getcwd(cwd, sizeof cwd) != nullptr;
    host = qx_driver_start(-1, "", 16 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (kept) {
      ASSERT_EQ(chdir(cwd), 0);
    }
    qx_mouse_install();
    qx_keyboard_cleartable();
    while (qx_keyboard_inkey() != 0) {
    }
  }
  void TearDown() override {
    qx_driver_replayinput(nullptr);
    qx_driver_recordinput(nullptr);
    // Pads a test connected go away with it, their joysticks cleared.
    while (qx_lowdriver_headless_getnbpending() > 0) qx_driver_readinput();
    for (int32_t slot = 0; slot < 4; ++slot) push(QX_INPUT_PADREMOVE, slot);
    frame();
    qx_mouse_uninstall();
    qx_keyboard_uninstall();
    EXPECT_EQ(qx_driver_stop(host, 0), 0);
    qx_sys_setdebugmode(0);
    qx_screen_uninstall();
    qx_lowdriver_headless_setsurfacedepth(0);
  }
  // The nearest headless mode, as the game asks for one.
  static void setmode(int32_t sizex, int32_t sizey, int32_t bitpixel) {
    qx_screen_setmode(sizex, sizey, bitpixel, -1, "");
  }
  static void push(int32_t kind, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    qx_lowdriver_headless_push(kind, a, b, c);
  }
  static void frame() { qx_driver_readinput(); }
  static uint16_t* buffer() { return static_cast<uint16_t*>(qx_screen_getbuffer()); }
};
