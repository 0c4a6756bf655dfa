// ge_minigameprendredeplacer: take and move, the level-2 drag-and-drop
// puzzle.
//
// Numbered objects lie on numbered places; the player carries one at a time
// with the left button and drops it on a free place, where it takes the
// picture the place's kind asks for (0 rest, 2 target). The puzzle is solved
// when every object lies on each place bearing its number. There is no way
// to lose or leave from inside; the module is "prendredeplacer".
//
// Calls: ge_minigame_helper (pictures, end delay), ge_mouse (pointer and
// button), ge_audio (sound effects), the module manager.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_minigame_helper.hpp"
#include "ge_vec2d.hpp"

enum : int32_t { GE_PRENDREDEPLACER_MAX = 10 };

class ge_minigameprendredeplacer : public ge_gameenginemodule,
                                   public qx_singleton<ge_minigameprendredeplacer>,
                                   public ge_minigame_helper {
 public:
  ge_minigameprendredeplacer();
  ~ge_minigameprendredeplacer() override;
  ge_minigameprendredeplacer(const ge_minigameprendredeplacer&) = delete;
  ge_minigameprendredeplacer& operator=(const ge_minigameprendredeplacer&) = delete;
  // Zero-filled, tagged with this header.
  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 33); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 33); }

  // Positions in design units. The eleventh object or place is ignored.
  void addobject(int32_t number, const char* rest, const char* held, const char* target, int32_t x, int32_t y);
  void setplace(int32_t number, int32_t x, int32_t y, int32_t kind);
  void reset();
  void close();
  void update() override;
  void display() override;

  int32_t getobjectcount() const { return objectcount; }
  ge_vec2d getobjectposition(int32_t i) const { return objectpositions[clamp(i)]; }
  int32_t getobjectstate(int32_t i) const { return objectstates[clamp(i)]; }
  int32_t getdragged() const { return dragged; }

 private:
  static constexpr const char* kFile = "sources/ge_minigameprendredeplacer.hpp";
  static int32_t clamp(int32_t i) { return i < 0 ? 0 : i >= GE_PRENDREDEPLACER_MAX ? GE_PRENDREDEPLACER_MAX - 1 : i; }
  void drop(ge_vec2d p);
  bool occupied(ge_vec2d place) const;
  bool solved() const;

  int32_t objectcount = 0;
  int32_t objectnumbers[GE_PRENDREDEPLACER_MAX] = {};
  ge_vec2d objectpositions[GE_PRENDREDEPLACER_MAX];
  int32_t objectstates[GE_PRENDREDEPLACER_MAX] = {};
  qx_bitmap* restpictures[GE_PRENDREDEPLACER_MAX] = {};
  qx_bitmap* heldpictures[GE_PRENDREDEPLACER_MAX] = {};
  qx_bitmap* targetpictures[GE_PRENDREDEPLACER_MAX] = {};
  int32_t dragged = -1;
  int32_t placecount = 0;
  int32_t placenumbers[GE_PRENDREDEPLACER_MAX] = {};
  ge_vec2d placepositions[GE_PRENDREDEPLACER_MAX];
  int32_t placekinds[GE_PRENDREDEPLACER_MAX] = {};
};

// The level-2 run: intro, the three objects and six places, frames until
// solved; true when won.
bool ge_minigame_prendredeplacer_play();
