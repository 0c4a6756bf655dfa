// ge_minigameporte: the door, the level-5 lock puzzle.
//
// Numbered pieces lie around a door; the player drags each one, which
// follows the pointer only over the free pixels of a mask (red above 127; an
// absent mask is free everywhere), into the target area, where it stays.
// Once every piece is in, the puzzle is won when they went in by
// non-decreasing number and lost otherwise. A leave button ends it unsolved;
// the module is "porte".
//
// Calls: ge_minigame_helper, ge_minigameleave, ge_mouse, ge_audio, the
// module manager.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_minigame_helper.hpp"
#include "ge_vec2d.hpp"
#include "ge_minigameleave.hpp"

enum : int32_t { GE_PORTE_MAX = 20 };

class ge_minigameporte : public ge_gameenginemodule,
                         public qx_singleton<ge_minigameporte>,
                         public ge_minigame_helper {
 public:
  ge_minigameporte();
  ~ge_minigameporte() override;
  ge_minigameporte(const ge_minigameporte&) = delete;
  ge_minigameporte& operator=(const ge_minigameporte&) = delete;
  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 31); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 31); }

  // Positions and sizes in design units; the 21st piece is ignored.
  void addpiece(int32_t px, int32_t py, int32_t number, const char* rest, const char* held, const char* target);
  // Resized to the screen, held at 8 bits per pixel.
  void setmask(const char* file);
  void settargetarea(int32_t px, int32_t py, int32_t width, int32_t height);
  // The button pictures keep their own size.
  void setbutton(int32_t px, int32_t py, const char* normal, const char* over, const char* pressed, const char* name);
  void reset();
  void close();
  void update() override;
  void display() override;

  int32_t getpiececount() const { return piececount; }
  ge_vec2d getpiececentre(int32_t i) const;
  int32_t getpiecestate(int32_t i) const;
  int32_t getplacedcount() const { return placedcount; }

 private:
  static constexpr const char* kFile = "sources/ge_minigameporte.hpp";
  bool isfree(int32_t px, int32_t py) const;
  void drag(int32_t i, ge_vec2d p);
  void letgo();

  int32_t piececount = 0;
  qx_bitmap* restpictures[GE_PORTE_MAX] = {};
  qx_bitmap* heldpictures[GE_PORTE_MAX] = {};
  qx_bitmap* targetpictures[GE_PORTE_MAX] = {};
  int32_t piecex[GE_PORTE_MAX] = {};
  int32_t piecey[GE_PORTE_MAX] = {};
  int32_t piecenumbers[GE_PORTE_MAX] = {};
  int32_t piecestates[GE_PORTE_MAX] = {};
  int32_t dragged = -1;
  int32_t placedcount = 0;
  // As many as there can be pieces: every placement is kept and judged.
  int32_t placedorder[GE_PORTE_MAX] = {};
  ge_minigameleave button;
  qx_bitmap* mask = nullptr;
  int32_t areax = 0, areay = 0, areawidth = 0, areaheight = 0;
  int32_t dragsoundplayed = 0;
};

// The level-5 door: background, four pieces, the leave button, the mask and
// the target area, in the launcher's order.
void ge_minigameporte_level5(ge_minigameporte* game);
