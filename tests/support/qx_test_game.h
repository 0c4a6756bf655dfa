// qx_test_game: the harness of the game module tests.
//
// A fixture with the headless driver started, the screen floor attached,
// the game's 1024 x 768 x 16 mode set and the debug mode on, so that the
// driver's stop at the end of every test reports any block left allocated
// (the test fails then). The module manager is made at the start, as the
// game makes it first; the fixture deletes it when it is left (game fixtures
// delete the game's singletons first).
//
// Random numbers: the engine's generator is seeded at the start of every
// test, so a test draws the same numbers in any order of tests.
//
// Time: every input poll (a frame's present, or the poll an input helper
// runs) first advances the virtual clock by the frame time (16 ms unless
// set), so every frame time the modules read is that value.
//
// Input: each helper queues its events and runs one input poll at once, so
// the engine's mouse and keyboard state holds them before the next frame;
// the mouse module sees them in that frame's update (the module reads the
// poll of the previous present, as in the game). A press gives the engine's
// left value 1, the next frame's poll turns it into 2 (held).
//
// Frames: the CRC-32 of the last presented frame (rows of the surface, as
// zlib computes it), and a PNG of it written into the build tree when a
// check fails, so the failing picture can be looked at.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ge_gameengine.hpp"
#include "qx_test_screen.h"

class qx_test_game : public qx_test_screen {
 public:
  // The random generator's seed at the start of every test (the state of a
  // fresh process).
  static constexpr int32_t kRandomSeed = 0;

 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  // The module manager (created on first use).
  static ge_gameengine* engine() { return ge_gameengine::getinstance(); }

  // ---- Time ----

  static void setframetime(int32_t ms);
  static int32_t getframetime();
  // Moves the virtual clock on by ms.
  static void advance(int32_t ms);
  // n frames of the module manager; the number of them that returned 1.
  static int32_t runframes(int32_t n);

  // ---- Input ----

  // Moves the pointer to (x, y), screen pixels, by the motion events a
  // real mouse sends.
  static void moveto(int32_t x, int32_t y);
  // Left button (button 0; 1 is the right one) pressed / released at (x, y).
  static void press(int32_t x, int32_t y, int32_t button = 0);
  static void release(int32_t x, int32_t y, int32_t button = 0);
  // press at (x0, y0), then steps frames each moving a step toward (x1, y1);
  // the button stays held.
  static void drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t steps);
  // The key of that set-1 scan code goes down (with the typed character
  // when not 0); it goes up at the next frame's poll.
  static void presskey(int32_t scancode, int32_t character = 0);
  // One input poll (the clock advanced by the frame time first).
  static void poll();

  // ---- Presented frames ----

  // Frames presented since the driver started.
  static int32_t presented();
  // CRC-32 of the last presented frame's pixel rows.
  static uint32_t framecrc();
  // CRC-32 of 16-bit pixels as the surface of the 16-bit mode holds them.
  static uint32_t crc565(const uint16_t* pixels, int32_t sizex, int32_t sizey);
  // The last presented frame as an 8-bit RGB PNG; false when it could not be
  // written.
  static bool saveframe(const std::string& path);
  // The path a frame of this test is written to: <build>/frames/<suite>.<test>-<tag>.png.
  static std::string framepath(const std::string& tag);
  // Checks the last presented frame's CRC; on a mismatch the frame is
  // written to framepath(tag) and the failure names it.
  static void expectframe(uint32_t expected, const std::string& tag);

};
