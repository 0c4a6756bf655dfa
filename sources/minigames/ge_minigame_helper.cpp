/*
 * Loads, scales, draws and frees the pictures of minigames, decides when a game ends, and sets up
 * and takes down the screens, cursor and item bar around it. A picture slot holds a loaded picture
 * or null, and the picture functions accept null, so a failed load needs no handling by callers.
 * An ending stores its result first and then asks the engine to leave the frame loop. The caller
 * must balance the steps: a pushed level needs ge_minigame_pop, a locked cursor and hidden bar
 * need ge_minigame_restore.
 */
#include "ge_minigame_helper.hpp"

#include "ge_audio.hpp"
#include "ge_clickhint.hpp"
#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_filememory.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sound.h"

namespace {

constexpr char kInventory[] = "inventory";

}  // namespace

// ---- Pictures of minigames ----

qx_bitmap* ge_minigame_loadbitmap(const char* file, int32_t bitpixel) {
  // The file is read whole into a memory file first: a missing file then
  // makes no entry and is skipped without a console line.
  if (!file || qx_filememory_install(file) != 0) return nullptr;
  qx_bitmap* bitmap = qx_bitmap::load(file);
  // The memory file goes whether or not the load worked, so a failed load leaves no entry behind.
  qx_filememory_uninstall(file);
  if (!bitmap) return nullptr;
  // Converted before scaling, so changesize already works in the final pixel format; bitpixel 0
  // keeps the file's own.
  if (bitpixel) bitmap->convert(bitpixel);
  bitmap->changesize(ge_zerlan_scalex(bitmap->getsizex()), ge_zerlan_scaley(bitmap->getsizey()));
  return bitmap;
}

// The slot is passed by reference so that it is null afterwards, which makes a second call on it
// harmless.
void ge_minigame_freebitmap(qx_bitmap*& bitmap) {
  if (bitmap) bitmap->free();
  bitmap = nullptr;
}

int32_t ge_minigame_sizex(const qx_bitmap* bitmap) { return bitmap ? bitmap->getsizex() : 0; }
int32_t ge_minigame_sizey(const qx_bitmap* bitmap) { return bitmap ? bitmap->getsizey() : 0; }

int32_t ge_minigame_contains(const qx_bitmap* bitmap, int32_t x, int32_t y, int32_t px, int32_t py) {
  if (!bitmap) return 0;
  // The left and top edges belong to the box, the right and bottom ones do not: a picture 10 wide
  // at x 5 holds px 5 to 14.
  return px >= x && py >= y && px < x + bitmap->getsizex() && py < y + bitmap->getsizey() ? 1 : 0;
}

void ge_minigame_draw(const qx_bitmap* bitmap, int32_t x, int32_t y, int32_t mode, int32_t factora,
                      int32_t factorrgb) {
  if (!bitmap) return;
  qx_screen_drawbitmap(x, y, bitmap->getbitmap(), mode, factora, factorrgb, factorrgb, factorrgb);
}

// ---- The shared record ----

void ge_minigame_helper::setsprite(const char* file) {
  // The old sprite goes before the new file is tried, so a failed load leaves no sprite rather
  // than the former one.
  ge_minigame_freebitmap(sprite);
  sprite = ge_minigame_loadbitmap(file, 16);
}

void ge_minigame_helper::setpicture(const char* file) {
  ge_minigame_freebitmap(picture);
  picture = ge_minigame_loadbitmap(file);
}

void ge_minigame_helper::showpicture() {
  // The flag is set only after a real draw, so a call made before setpicture does not use up the
  // single showing.
  if (pictureshown == 1 || !picture) return;
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->setscreen(0);
  ge_minigame_draw(picture, 0, 0, 0, 0, 0);
  engine->present();
  engine->setscreen(1);
  pictureshown = 1;
}

void ge_minigame_helper::freepictures() {
  ge_minigame_freebitmap(sprite);
  ge_minigame_freebitmap(picture);
}

int32_t ge_minigame_helper::runenddelay() {
  if (winning != 1) return 0;
  qx_mouse_resetpower();
  // With 2000 ms and frames of 16 ms the delay stands at 0 after 125 frames, which is not yet the
  // end; frame 126 takes it to -16 and leaves the loop.
  enddelay -= qx_driver_gettimer();
  if (enddelay < 0) {
    result = GE_MINIGAME_WON;
    ge_gameengine::getinstance()->exitloop();
  }
  return 1;
}

int32_t ge_minigame_helper::runendofgame() {
  // A win outranks the rest: while winning is 1, losing and leaving are not looked at. If both of
  // those are set, losing decides the result.
  if (runenddelay()) return 1;
  if (losing == 1 || leaving == 1) {
    result = losing == 1 ? GE_MINIGAME_LOST : GE_MINIGAME_LEFT;
    ge_gameengine::getinstance()->exitloop();
    return 1;
  }
  return 0;
}

// ---- The play pattern ----

void ge_minigame_begin() {
  ge_minigame_lockandpush();
  ge_minigame_hidebar();
}

void ge_minigame_lockandpush() {
  ge_cursor::getinstance()->setlock(1);
  ge_gameengine::getinstance()->pushlevel();
}

void ge_minigame_hidebar() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->exec_resetmoduleflagdisplay(kInventory);
  engine->exec_resetmoduleflagenabled(kInventory);
}

void ge_minigame_showbar() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->exec_setmoduleflagdisplay(kInventory);
  engine->exec_setmoduleflagenabled(kInventory);
}

void ge_minigame_usescreen(int32_t n) {
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->setdisplayscreen(n);
  engine->setscreen(n);
}

void ge_minigame_call(int32_t scene) {
  ge_gameengine* engine = ge_gameengine::getinstance();
  qx_sound_play2d("sounds/n01_sf01.snd", ge_game::getsoundvolume(), 256, 0, 0);
  qx_sound_uncache("sounds/n01_sf01.snd");
  engine->wait(300, 0);
  ge_minigame_phonescene(scene);
}

void ge_minigame_phonescene(int32_t scene) {
  // playphonescene takes no argument, so the scene number travels through this global and has to
  // be set before the call.
  ge_game_callscene = scene;
  ge_gameengine::getinstance()->setdisplayscreen(0);
  // Without a game flow no scene plays, but screen 1 is still selected below, so the caller finds
  // the same screens either way.
  if (ge_game* flow = ge_game::getinstance()) flow->playphonescene();
  ge_minigame_usescreen(1);
}

void ge_minigame_addmodule(ge_gameenginemodule* module) { ge_gameengine::getinstance()->addmodule(module); }

void ge_minigame_runloop() { ge_gameengine::getinstance()->run(); }

void ge_minigame_removemodule(const char* name) { ge_gameengine::getinstance()->removemodule(name); }

void ge_minigame_intro(const char* card, const char* key, int32_t colour) {
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_effect* effect = ge_effect::getinstance();
  ge_minigame_usescreen(0);
  effect->drawflatsprite(card, 0, 0);
  engine->present();
  effect->drawtext(key, 512, 200, GE_MINIGAME_INTROCELLS, 1, 1, colour);
  // A click (pressed and released) ends the card; quitting too.
  ge_clickhint_wait();
  ge_minigame_usescreen(1);
}

// Leaves screen 0 shown and drawn into, so a caller going on to a game on screen 1 switches back
// itself, unlike after ge_minigame_intro.
void ge_minigame_portraitintro(const char* card, const char* portrait, const char* key) {
  ge_minigame_portraitcard(card, portrait, key);
  ge_clickhint_wait();
}

void ge_minigame_portraitcard(const char* card, const char* portrait, const char* key) {
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_effect* effect = ge_effect::getinstance();
  ge_minigame_usescreen(0);
  effect->drawflatsprite(card, 0, 0);
  effect->drawalphasprite(portrait, 0, 0);
  engine->present();
  effect->drawtext(key, 25, 200, 12);
}

void ge_minigame_runframes(void (*hook)(void* context), void* context) {
  ge_gameengine* engine = ge_gameengine::getinstance();
  // A leave request left over from an earlier loop would end this one after its first frame.
  engine->resetexit();
  for (;;) {
    if (hook) hook(context);
    // The hook does not run again after the last frame, so whatever that frame changed is left for
    // the caller to read.
    if (engine->frame() || engine->isquit()) break;
  }
  engine->resetexit();
}

// Undoes the bar and cursor parts of ge_minigame_begin but not the level, so a caller can still
// read the result and delete the game before ge_minigame_pop.
void ge_minigame_restore() {
  ge_minigame_showbar();
  ge_cursor::getinstance()->setlock(0);
}

void ge_minigame_pop() { ge_gameengine::getinstance()->poplevel(); }

void ge_minigame_sound(const char* file) { ge_audio::getinstance()->play(file, 1, 0, 255, 256, 0); }
