// ge_minigamecachecache: hide and seek, the reflex game of level 6.
//
// A scene in three depths (near, middle, far), each with scenery drawn in
// front of it. A figure of a matching kind pops up at one of the hiding
// places for a short random time; a press on it (anywhere in its full-size
// box, whatever its depth) is a hit, a figure that times out is a miss.
// Ten hits in a row win, three misses in a row lose; the run ends on the
// frame after. Every miss is also counted in ge_minigamecachecache_misses,
// which the level reads for its score. A place whose kind has no figure
// (or no place, or no figure at all) shows nothing: the scene stays empty
// and waits again. The module is "cachecache"; the play function drives
// the frames itself and shows the miss picture between frames.
//
// Calls: ge_minigame_helper, ge_mouse, ge_audio (through the base), qx_sys
// (random numbers, seeded at reset), qx_driver (frame time, fast timer),
// qx_mouse (the idle counter), qx_screen (drawing).
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_minigame_helper.hpp"
#include "ge_vec2d.hpp"

// Figures missed since the program started.
extern int32_t ge_minigamecachecache_misses;

class ge_minigamecachecache : public ge_gameenginemodule,
                              public qx_singleton<ge_minigamecachecache>,
                              public ge_minigame_helper {
 public:
  static constexpr int32_t kPlaces = 15;
  static constexpr int32_t kFigures = 10;

  struct place {
    ge_vec2d position;  // screen pixels: the figure's left edge, its bottom edge
    int32_t kind = 0;   // 0 to 2
    int32_t layer = 0;  // 0 near, 1 middle, 2 far
  };
  struct figure {
    qx_bitmap* bitmap = nullptr;  // owned
    int32_t kind = 0;
  };

  ge_minigamecachecache();
  ~ge_minigamecachecache() override;
  ge_minigamecachecache(const ge_minigamecachecache&) = delete;
  ge_minigamecachecache& operator=(const ge_minigamecachecache&) = delete;
  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 40); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 40); }

  // Design units; beyond 15 places or 10 figures ignored; a kind outside
  // 0 to 2 becomes 0.
  void addplace(int32_t px, int32_t py, int32_t kind, int32_t layer);
  void addfigure(const char* file, int32_t kind);
  void setnearlayer(const char* file);
  void setmiddlelayer(const char* file);
  void setfarlayer(const char* file);
  void sethitpicture(const char* file);
  int32_t getmissedthisframe() const { return missedthisframe; }
  void reset();
  void close();
  void update() override;
  void display() override;

  // What the tests' scripts read: the state (0 none shown, 1 a figure
  // shown, 2 a hit shown), the place and figure in use.
  int32_t getstate() const { return state; }
  const place& getplace(int32_t i) const { return places[i < 0 || i >= kPlaces ? 0 : i]; }
  int32_t getcurrentplace() const { return currentplace; }
  const qx_bitmap* getcurrentbitmap() const {
    return currentfigure >= 0 && currentfigure < figurecount ? figures[currentfigure].bitmap : nullptr;
  }
  int32_t gethitsinrow() const { return hitsinrow; }
  int32_t getmissesinrow() const { return missesinrow; }

 private:
  static constexpr const char* kFile = "sources/ge_minigamecachecache.hpp";

  void setlayer(qx_bitmap** slot, const char* file);
  void showfigure();
  bool ishit(int32_t mx, int32_t my) const;
  void drawfigure(int32_t layer, float scale) const;

  int32_t placecount = 0;
  int32_t currentplace = 0;
  place places[kPlaces];
  int32_t figurecount = 0;
  int32_t currentfigure = 0;
  figure figures[kFigures];
  qx_bitmap* nearlayer = nullptr;
  qx_bitmap* middlelayer = nullptr;
  qx_bitmap* farlayer = nullptr;
  qx_bitmap* hitpicture = nullptr;
  int32_t state = 0;
  int32_t redraw = 0;
  int32_t timer = 0;
  int32_t hitduration = 250;
  int32_t missesinrow = 0;
  int32_t hitsinrow = 0;
  int32_t missedthisframe = 0;
  int32_t hitshown = 0;
};

// Runs hide and seek modally: true when it was won.
bool ge_minigame_cachecache_play();
