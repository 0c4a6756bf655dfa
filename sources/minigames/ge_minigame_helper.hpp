// ge_minigame_helper: what every minigame shares.
//
// A minigame is a module of the module manager that runs modally over the
// current screen until it asks to leave the frame loop, then hands back a
// result. Most minigames compose their class from three bases:
//
//   layout A: ge_gameenginemodule, qx_singleton<T>, ge_minigame_helper
//   layout B: ge_minigame_helper, qx_singleton<T>, ge_gameenginemodule
//   layout C: qx_singleton<T>, ge_gameenginemodule (a result of its own)
//
// ge_minigame_helper is the plain record of the shared state: the position
// of what the player moves, the main picture (sprite) and a second,
// full-screen picture, the winning / losing / leaving flags, the end delay
// and the result. Positions handed to a minigame are design units of the
// 1024 x 768 screen, converted once when they are set; pictures are scaled
// the same way when they are loaded.
//
// An absent picture (a file that cannot be loaded) leaves its slot empty:
// it has size 0, is never scaled or drawn, and its box holds no point.
//
// The play pattern around a minigame (the cursor locked on its plain shape,
// a modal level pushed, the item bar "inventory" hidden and disabled, an
// optional intro card, the frame loop; then the item bar and the cursor
// restored and the level popped) is offered as small steps below, which
// the play functions and the game flow's launchers call in their own order.
//
// Calls: ge_gameengine (modules, frames, screens, modal levels), ge_cursor,
// ge_effect (the intro card), qx_bitmap, qx_mouse (the idle counter),
// qx_driver (the frame time).
#pragma once

#include <cstdint>

#include "qx_bitmap.hpp"

class ge_gameengine;
class ge_gameenginemodule;

// The minigame result.
enum : int32_t {
  GE_MINIGAME_RUNNING = 0,
  GE_MINIGAME_LEFT = 1,  // left by the player
  GE_MINIGAME_LOST = 2,
  GE_MINIGAME_WON = 3,
};

class ge_minigame_helper {
 public:
  // The main picture / the full-screen picture: the previous one freed, the
  // file loaded and scaled from design units (the sprite also converted to
  // 16 bits per pixel). A file that cannot be loaded leaves the slot empty.
  void setsprite(const char* file);
  void setpicture(const char* file);
  // Draws the picture once per instance on screen 0 and presents it;
  // nothing without a picture or once shown.
  void showpicture();
  // Frees sprite and picture (each slot emptied).
  void freepictures();

  // The end-of-game steps of an update, in this order; each returns 1 when
  // the update stops there. While winning: the idle counter cleared, the
  // frame time taken from the end delay, and below 0 the result "won" and
  // the loop left.
  int32_t runenddelay();
  // runenddelay, then losing (result "lost") and leaving (result "left"),
  // each leaving the loop.
  int32_t runendofgame();

  int32_t initialised = 0;  // 1 once reset has run; 0 after close
  int32_t x = 0;            // what the player moves, screen pixels
  int32_t y = 0;
  qx_bitmap* sprite = nullptr;   // owned; 16 bits, scaled
  qx_bitmap* picture = nullptr;  // owned; scaled
  int32_t pictureshown = 0;      // only construction clears it
  int32_t winning = 0;
  int32_t enddelay = 2000;  // ms from the winning move to the end; 1500 after close
  int32_t losing = 0;
  int32_t leaving = 0;
  int32_t result = GE_MINIGAME_RUNNING;
};

// ---- Pictures of minigames ----

// Loads a picture file and scales it from design units to the screen; with
// bitpixel 16 it is converted first. Null, silently, when the file cannot
// be loaded.
qx_bitmap* ge_minigame_loadbitmap(const char* file, int32_t bitpixel = 0);
// Frees an owned picture and empties its slot.
void ge_minigame_freebitmap(qx_bitmap*& bitmap);
// The size of a picture; 0 for an absent one.
int32_t ge_minigame_sizex(const qx_bitmap* bitmap);
int32_t ge_minigame_sizey(const qx_bitmap* bitmap);
// 1 when (px, py) lies in the box of the picture placed at (x, y); never
// for an absent picture.
int32_t ge_minigame_contains(const qx_bitmap* bitmap, int32_t x, int32_t y, int32_t px, int32_t py);
// Draws the picture at (x, y) in that drawing mode with the alpha factor
// and one factor for red, green and blue; nothing for an absent picture.
void ge_minigame_draw(const qx_bitmap* bitmap, int32_t x, int32_t y, int32_t mode, int32_t factora,
                      int32_t factorrgb);

// ---- The play pattern ----

// Locks the cursor on its plain shape, pushes a modal level, hides and
// disables the item bar "inventory".
void ge_minigame_begin();
// The cursor locked on its plain shape and a modal level pushed, the item
// bar left as it is (for the minigames that hide it after their intro).
void ge_minigame_lockandpush();
// Hides and disables the item bar "inventory".
void ge_minigame_hidebar();
// Shows and enables the item bar "inventory".
void ge_minigame_showbar();
// Screen n both shown and drawn into.
void ge_minigame_usescreen(int32_t n);
// The phone call before a minigame: the ring, 300 ms, then the scene.
void ge_minigame_call(int32_t scene);
// The phone scene of that number played over screen 0; then screen 1
// shown and drawn into.
void ge_minigame_phonescene(int32_t scene);
// The module's own run: added to the module manager, set up, the frame
// loop until it asks to leave, closed, and removed by its name.
void ge_minigame_addmodule(ge_gameenginemodule* module);
void ge_minigame_runloop();
void ge_minigame_removemodule(const char* name);
template <class Game>
void ge_minigame_runmodule(Game* game, const char* name) {
  ge_minigame_addmodule(game);
  game->setup();
  ge_minigame_runloop();
  game->close();
  ge_minigame_removemodule(name);
}
// The intro card: screen 0 shown and drawn into, the card (a full-screen
// picture) drawn flat and presented, the locale text drawn on it in font 1
// in the grey level, centred on the screen's middle from y 200, wrapped to
// GE_MINIGAME_INTROCELLS glyph cells (the data set's place "introcard"),
// then a click waited for without time limit, the screen saying so; screen
// 1 shown and drawn into again.
enum : int32_t { GE_MINIGAME_INTROCELLS = 13 };
void ge_minigame_intro(const char* card, const char* key, int32_t colour);
// The intro card with a portrait: screen 0 shown and drawn into, the card
// drawn flat and the portrait with its alpha, both at (0, 0), presented,
// the boxed locale text drawn at (25, 200) on 12 glyph cells, then a click
// waited for without time limit, the screen saying so. The screens stay as
// they are.
void ge_minigame_portraitintro(const char* card, const char* portrait, const char* key);
// The same card drawn and presented, without the wait.
void ge_minigame_portraitcard(const char* card, const char* portrait, const char* key);
// Frames until a frame reports the leave request or the player quits; the
// leave request cleared before and after. hook (when given) runs before
// every frame.
void ge_minigame_runframes(void (*hook)(void* context) = nullptr, void* context = nullptr);
// Shows and enables the item bar, unlocks the cursor.
void ge_minigame_restore();
// Pops the modal level.
void ge_minigame_pop();
// Plays a sound effect (type 1, flags 0, volume 255, rate 256, pan 0).
void ge_minigame_sound(const char* file);
