// ge_minigameempreintes: fingerprints, the level-3 dusting puzzle.
//
// The left button sprays powder around the pointer (onto the screen and into
// the work picture "layer"); its release develops the hidden print wherever
// powder fell on it (into "resultempreintes"). The right button shows the
// clean background with the developed print and, at its release, measures
// how much of the print is developed; nearly all of it wins. All drawing
// happens in the update, straight into the back buffer, which keeps it from
// frame to frame. There is no way to lose or leave; the module is
// "empreintes".
//
// Calls: ge_minigame_helper, ge_mouse, ge_audio (the looping spray sound),
// qx_sys (random numbers), qx_screen and qx_bitmap (drawing).
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_minigame_helper.hpp"
#include "ge_vec2d.hpp"

// Coverage above this wins: at 1024 x 768 fewer than 3,432 print pixels
// left undeveloped.
constexpr float GE_EMPREINTES_WIN = 783000.0f;

class ge_minigameempreintes : public ge_gameenginemodule,
                              public qx_singleton<ge_minigameempreintes>,
                              public ge_minigame_helper {
 public:
  ge_minigameempreintes();
  ~ge_minigameempreintes() override;
  ge_minigameempreintes(const ge_minigameempreintes&) = delete;
  ge_minigameempreintes& operator=(const ge_minigameempreintes&) = delete;
  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 34); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 34); }

  // 32 bits per pixel, resized to the screen.
  void setprint(const char* file);
  void setpowder(const char* file);
  void reset();
  void close();
  void update() override;
  // Nothing: the update draws.
  void display() override {}

  float getcoverage() const { return coverage; }
  // The pictures the rules read (tests build a print of their own).
  qx_bitmap* getprint() const { return printpicture; }
  qx_bitmap* getresult() const { return resultpicture; }
  qx_bitmap* getlayer() const { return layer; }

 private:
  static constexpr const char* kFile = "sources/ge_minigameempreintes.hpp";
  void setpicture32(qx_bitmap** slot, const char* file);
  void spray(int32_t px, int32_t py);
  void develop();
  void measure();

  qx_bitmap* printpicture = nullptr;
  qx_bitmap* powderpicture = nullptr;
  qx_bitmap* layer = nullptr;
  qx_bitmap* resultpicture = nullptr;
  float coverage = 0;
  int32_t brushed = 0;
  int32_t checkrequested = 0;
  int32_t firstframe = 1;
  int32_t brushchannel = -1;
};
