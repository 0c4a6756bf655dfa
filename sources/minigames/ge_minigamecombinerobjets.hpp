// ge_minigamecombinerobjets: combining objects, the level-5 prologue's
// puzzle.
//
// Pieces of several torn objects (groups) lie over a background. The player
// drags pieces (by an opaque pixel) into a gathering area; when every piece
// of one group is there, the object flashes for a second, is shown full
// screen until a click, and leaves the board. Pieces of two groups in the
// area at once are thrown back to random places and count an error. Every
// group complete wins; there is no way to lose or leave. The module is
// "combinerobjets".
//
// Calls: ge_minigame_helper, ge_mouse, ge_audio, qx_sys (random places), the
// module manager (screens, wait for a click).
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_minigame_helper.hpp"
#include "ge_vec2d.hpp"

enum : int32_t {
  GE_COMBINER_PIECES = 20,
  GE_COMBINER_GROUPS = 10,
};

// Mixed gatherings, over the whole program.
extern int32_t ge_minigamecombinerobjets_errors;

class ge_minigamecombinerobjets : public ge_gameenginemodule,
                                  public qx_singleton<ge_minigamecombinerobjets>,
                                  public ge_minigame_helper {
 public:
  ge_minigamecombinerobjets();
  ~ge_minigamecombinerobjets() override;
  ge_minigamecombinerobjets(const ge_minigamecombinerobjets&) = delete;
  ge_minigamecombinerobjets& operator=(const ge_minigamecombinerobjets&) = delete;
  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 36); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 36); }

  // Positions and sizes in design units; pictures resized to the screen.
  void addpiece(int32_t px, int32_t py, int32_t group, const char* file);
  void setgroupbitmap(int32_t group, const char* file);
  void setgroupdonebitmap(int32_t group, const char* file);
  void setdroparea(int32_t px, int32_t py, int32_t width, int32_t height);
  void reset();
  // Pieces in the area (and with all 1 those on the board) to random places
  // on the board.
  void scatter(int32_t all);
  void close();
  void update() override;
  void display() override;

  int32_t getpiececount() const { return piececount; }
  ge_vec2d getpiececentre(int32_t i) const;
  int32_t getpiecestate(int32_t i) const;
  int32_t getpiecegroup(int32_t i) const;
  int32_t getblinktime() const { return blinktime; }

 private:
  static constexpr const char* kFile = "sources/ge_minigamecombinerobjets.hpp";
  bool inpiece(int32_t i, ge_vec2d p) const;
  void gather(bool dropped);
  void drawgroup(int32_t group);

  int32_t piececount = 0;
  qx_bitmap* piecepictures[GE_COMBINER_PIECES] = {};
  int32_t piecex[GE_COMBINER_PIECES] = {};
  int32_t piecey[GE_COMBINER_PIECES] = {};
  int32_t piecegroups[GE_COMBINER_PIECES] = {};
  int32_t piecestates[GE_COMBINER_PIECES] = {};
  int32_t dragged = -1;
  int32_t dragoffsetx = 0, dragoffsety = 0;
  int32_t groupcount = 0;
  qx_bitmap* grouppictures[GE_COMBINER_GROUPS] = {};
  qx_bitmap* groupdonepictures[GE_COMBINER_GROUPS] = {};
  int32_t groupnumbers[GE_COMBINER_GROUPS] = {};
  int32_t areax = 0, areay = 0, areawidth = 0, areaheight = 0;
  int32_t blinktime = 0;
  int32_t blinkgroup = 0;
  int32_t finishedgroup = -1;
};

// The level-5 prologue's table: background, the picture, twelve pieces of
// four groups, each group's assembled and done pictures, the gathering area.
void ge_minigamecombinerobjets_level5(ge_minigamecombinerobjets* game);
