// ge_minigame_estampes: the stamps, one of the two minigames of level 10.
//
// A picture with nine spots; three stamps along the top, three markers and
// a reset button along the bottom. Picking a stamp puts its print (a
// picture blended over the scene) under the pointer, a gold frame showing
// where it snaps; dropped near the centre point it snaps there and shows
// the spot that belongs to that stamp. The player drags the markers onto spots; a marker dropped on the
// print must land on the print's own spot, else it goes back. When the
// third marker is placed the game is won if the three markers sit on the
// stamps' spots; otherwise everything is reset. No way to lose, no leave
// button; the object is made once and kept (result 3 when won).
//
// Calls: ge_minigame_helper, ge_gameengine, ge_mouse, ge_audio, ge_effect
// (the intro), ge_cursor, qx_screen.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_minigame_helper.hpp"
#include "qx_singleton.hpp"

enum : int32_t { GE_ESTAMPES_SPOTS = 9, GE_ESTAMPES_PIECES = 7 };

// The spot that belongs to each stamp.
extern const int32_t ge_minigame_estampes_answers[3];
// The spots' centres, design units.
extern const int32_t ge_minigame_estampes_spotplaces[GE_ESTAMPES_SPOTS][2];

struct ge_estampes_spot {
  int32_t x = 0, y = 0;  // centre, screen pixels
  int32_t filled = 0;
};

struct ge_estampes_piece {
  int32_t x = 0, y = 0, width = 0, height = 0;  // top-left, screen pixels
  int32_t kind = 0;                             // 0 stamp, 1 marker, 2 reset button
  int32_t visible = 0;
  int32_t pressed = 0;
  qx_bitmap* picture = nullptr;  // borrowed from the game's pictures
};

class ge_minigame_estampes : public ge_minigame_helper,
                             public qx_singleton<ge_minigame_estampes>,
                             public ge_gameenginemodule {
 public:
  ge_minigame_estampes();
  ~ge_minigame_estampes() override;
  ge_minigame_estampes(const ge_minigame_estampes&) = delete;
  ge_minigame_estampes& operator=(const ge_minigame_estampes&) = delete;
  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 53); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 53); }

  void setup();
  // Every piece visible, no print out, no marker placed, every spot empty.
  void reset();
  void close();
  void update() override;
  void display() override;

  // For the tests' gestures.
  const ge_estampes_piece& getpiece(int32_t i) const { return pieces[i >= 0 && i < GE_ESTAMPES_PIECES ? i : 0]; }
  const ge_estampes_spot& getspot(int32_t i) const { return spots[i >= 0 && i < GE_ESTAMPES_SPOTS ? i : 0]; }
  int32_t getplaced() const { return placed; }
  int32_t getselected() const { return selected; }
  bool isidle() const { return slide < 1 && mode == 0; }

 private:
  static constexpr const char* kFile = "sources/ge_minigame_estampes.hpp";
  void pick(int32_t px, int32_t py, int32_t state);
  void dropprint(int32_t px, int32_t py);
  void dropmarker(int32_t px, int32_t py);
  bool onprint(int32_t px, int32_t py) const;

  qx_bitmap* top = nullptr;
  qx_bitmap* centre = nullptr;
  qx_bitmap* bottom = nullptr;
  qx_bitmap* stamps[3] = {};
  qx_bitmap* prints[3] = {};
  qx_bitmap* dot = nullptr;
  qx_bitmap* button = nullptr;
  int32_t slide = 0;
  int32_t mode = 0;  // 0 idle, 1 dragging a marker, 2 dragging a print
  ge_estampes_spot spots[GE_ESTAMPES_SPOTS];
  ge_estampes_piece pieces[GE_ESTAMPES_PIECES];
  int32_t placed = 0;
  int32_t dragx[2] = {}, dragy[2] = {};  // the print, the dragged marker
  int32_t dragged = 0;
  int32_t selected = -1;
};

// Runs the level-10 stamps after the intro card; always 1.
int32_t ge_minigame_n10_mg01_estampes_play();
