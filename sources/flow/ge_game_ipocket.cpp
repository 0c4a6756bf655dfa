// ge_game: the pocket-device flow (see ge_game.hpp).
#include "ge_cursor.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_ipocket.hpp"
#include "qx_bitmap.hpp"
#include "qx_dsp.h"
#include "qx_screen.h"

namespace {

// Runs the pocket device as a loop: the hub is built, run and deleted, then showagain opens the
// screen chosen in it and says whether to build the hub again. The picture on screen 0 is saved
// before the loop and drawn back after it.
constexpr char kInventory[] = "inventory";

void lockdefault() {
  if (ge_cursor* cursor = ge_cursor::getinstance()) {
    cursor->setdefault();
    cursor->setlock(1);
  }
}

// The screen the next chosen screen returns to: true to show the hub again.
bool showagain(ge_game* flow, int32_t choice) {
  // Each screen has its own return value for going back to the hub: -1, -2 or 0.
  switch (choice) {
    case GE_IPOCKET_TREASURES: return flow->showtreasures() == -1;
    case GE_IPOCKET_WORLDMAP: return flow->showworldmap(1) == -2;
    case GE_IPOCKET_PHONE: return flow->playphonescene() == 0;
    case GE_IPOCKET_MESSAGES: return flow->showmessages() == 0;
    default: return false;
  }
}

}  // namespace

void ge_game::openipocket() {
  lockdefault();
  engine->pushlevel();
  const int32_t screen = engine->getscreen();
  engine->setscreen(0);

  // The screen under the device, put back when it closes.
  const int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
  qx_bitmap* saved = qx_bitmap::create("topbackground_save", w, h, 16);
  const void* pixels = qx_screen_getbuffer();
  // Two bytes a pixel: 1024 by 768 would give 1572864. The product is taken in 64 bits and
  // compared with the picture's size before it is narrowed.
  const int64_t bytes = int64_t{w} * h * 2;
  if (saved && pixels && saved->getpicture() && bytes <= saved->getsize())
    qx_dsp_move(pixels, saved->getpicture(), static_cast<int32_t>(bytes));

  engine->exec_resetmoduleflagdisplay(kInventory);
  engine->exec_resetmoduleflagenabled(kInventory);
  for (;;) {
    engine->setscreen(1);
    ge_ipocket* hub = ge_ipocket::getinstance();
    if (!hub) break;
    hub->init();
    engine->run();
    ge_ipocket::deleteinstance();
    lockdefault();
    // The choice is static and outlives the deleted hub; on quit the test stops before another
    // screen opens.
    if (engine->isquit() || !showagain(this, ge_ipocket::choice)) break;
  }
  engine->exec_setmoduleflagdisplay(kInventory);
  engine->exec_setmoduleflagenabled(kInventory);

  engine->setscreen(0);
  if (saved) {
    qx_screen_drawbitmap(0, 0, saved->getbitmap(), 0, 255, 255, 255, 255);
    saved->free();
  }
  engine->setscreen(screen);
  if (ge_cursor* cursor = ge_cursor::getinstance()) cursor->setlock(0);
  engine->poplevel();
}
