// ge_tresor: the treasure screen, the module "ge_tresor".
//
// The eight treasures of the game in two rows of four slots: a treasure
// shows in its slot once the level that holds it is done (levels 2, 3, 4,
// 6, 8, 9, 10 and 11). Pressing a shown treasure chooses it (on the press,
// wherever the release happens); the back button gives -1, the close
// button -2. The class-wide choice outlives the screen: the game flow
// (ge_game::showtreasures, here too) deletes the screen, then opens the
// chosen treasure's photo page on the dossier screen.
//
// Calls: the module manager, ge_button, ge_mouse, ge_level (done levels),
// ge_font, ge_subtitle, ge_frontend (pictures), ge_zerlan (scaling),
// qx_screen.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "qx_bitmap.hpp"
#include "qx_singleton.hpp"

class ge_button;

class ge_tresor : public qx_singleton<ge_tresor>, public ge_gameenginemodule {
 public:
  static constexpr int32_t kTreasures = 8;
  enum : int32_t { kNone = -3, kClose = -2, kBack = -1 };

  ge_tresor();
  // Frees the pictures and buttons and takes the module out of the list.
  ~ge_tresor() override;
  ge_tresor(const ge_tresor&) = delete;
  ge_tresor& operator=(const ge_tresor&) = delete;

  void clearfound();
  // The cell showing that treasure marked found; another value does
  // nothing.
  void setfound(int32_t treasure);
  // The found flags from the done levels of the country table.
  void updatefromlevels();
  int32_t isfound(int32_t cell) const { return cell >= 0 && cell < kTreasures ? found[cell] : 0; }

  // The pictures and buttons, the start picture on screen 0, the choice
  // reset, the module added, the found flags updated.
  void init();
  void update() override;
  void display() override;

  // -3 nothing chosen, 0..7 the treasure pressed, -1 back, -2 close.
  static inline int32_t choice = kNone;

  // The level that holds a treasure, its photo, title and text keys.
  static int32_t getlevel(int32_t treasure);
  static const char* getphoto(int32_t treasure);
  static const char* gettitlekey(int32_t treasure);
  static const char* gettextkey(int32_t treasure);
  // A cell's rectangle in screen pixels (the slot picture's size).
  void getcell(int32_t cell, int32_t* x, int32_t* y, int32_t* width, int32_t* height) const;
  ge_button* getbackbutton() const { return back; }
  ge_button* getclosebutton() const { return closebutton; }

 private:
  int32_t found[kTreasures] = {};
  qx_bitmap* background = nullptr;
  qx_bitmap* slot = nullptr;
  qx_bitmap* start = nullptr;
  qx_bitmap* heading = nullptr;
  ge_button* back = nullptr;
  ge_button* closebutton = nullptr;
  qx_bitmap* treasures[kTreasures] = {};
};
