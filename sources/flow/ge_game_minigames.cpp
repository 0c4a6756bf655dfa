// ge_game: the flow's minigame launchers (their order of steps: cursor
// locked, level pushed, item bar hidden; afterwards item bar shown, cursor
// unlocked, level popped).
#include "ge_audio.hpp"
#include "ge_cursor.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_minigame_helper.hpp"
#include "ge_minigame_labyrinthe.hpp"
#include "ge_minigame_n07_mg01.hpp"
#include "ge_minigamecombinerobjets.hpp"
#include "ge_minigameempreintes.hpp"
#include "ge_minigamelabycode.hpp"
#include "ge_minigameporte.hpp"

// The level-8 maze after its phone call. The maze object is kept for a
// later call (the flow's tear-down deletes it); its module goes with close.
// Its exit is drawn where it is reached; what to do and the time left stand
// in the dark between the corridors, the way back at the top right.
int32_t ge_game::playlabyrinthe() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_cursor::getinstance()->setlock(1);
  ge_minigame_call(11);
  ge_minigame_begin();
  engine->setscreen(1);
  ge_minigamelabyrinthe* maze = ge_minigamelabyrinthe::getinstance();
  if (maze) {
    engine->addmodule(maze);
    maze->reset();
    maze->addhotspot(274, 126, "vignette1");
    maze->addhotspot(337, 459, "vignette2");
    maze->addhotspot(679, 291, "vignette3");
    maze->addhotspot(900, 700, "sortie");
    maze->setwallmask("bitmaps/n08_mg02_fe02.lmd");
    maze->setsprite("bitmaps/n08_mg02_fe01b.lmd");
    maze->setlightbitmap("bitmaps/n02_mg01_fe03.lmd");
    maze->setstart(25, 130);
    maze->settimer(20, 0, 640, "bitmaps/n08_mg02_4a.lmd", "bitmaps/n08_mg02_4b.lmd", "bitmaps/n08_mg02_4c.lmd",
                   "bitmaps/n08_mg02_4d.lmd", "bitmaps/n08_mg02_4e.lmd", "bitmaps/n08_mg02_4f.lmd");
    maze->setexitbitmap("bitmaps/n08_mg02_fe06.lmd");
    maze->sethint("n08cave1", 240, 80, 11);
    maze->setleavebutton(900, 60, "bitmaps/n08_mg02_fe07a.lmd", "bitmaps/n08_mg02_fe07b.lmd");
    ge_minigame_runframes();
    maze->close();
  }
  ge_minigame_restore();
  ge_minigame_pop();
  if (!maze) return 0;
  return maze->result == GE_MINIGAME_WON ? 1 : maze->result == GE_MINIGAME_LEFT ? 2 : 0;
}

// ---- Take and move's neighbours: the launchers of fingerprints, the door,
// the code labyrinth and combining objects ----

namespace {

// Adds the module, resets it, configures it, runs frames until it asks to
// leave, closes it.
template <typename T>
void launcherrun(T* game, void (*configure)(T*)) {
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->addmodule(game);
  game->reset();
  configure(game);
  engine->run();
  game->close();
}

void empreintesconfigure(ge_minigameempreintes* game) {
  game->setsprite("bitmaps/n03_mg01_fe01b.lmd");
  game->setpowder("bitmaps/n03_mg01_fe02.lmd");
  game->setprint("bitmaps/n03_mg01_fe03.lmd");
}

}  // namespace

int32_t ge_game::playempreintes() {
  ge_minigame_begin();
  ge_minigame_intro("bitmaps/n03_mg01_fe01a.lmd", "vp645ljh", 255);
  ge_minigameempreintes* game = ge_minigameempreintes::getinstance();
  if (game) launcherrun(game, empreintesconfigure);
  ge_minigame_restore();
  const int32_t result = game ? game->result : GE_MINIGAME_RUNNING;
  ge_minigameempreintes::deleteinstance();
  ge_minigame_pop();
  return result == GE_MINIGAME_WON ? 1 : 0;
}

// The door: after the close and the item bar, the level popped, the result
// mapped (won 1, left 2, else 0), the object deleted, the cursor unlocked
// last.
int32_t ge_game::playporte() {
  ge_minigame_begin();
  ge_minigame_intro("bitmaps/n05_mg02_fe01a.lmd", "i0ix30l8", 255);
  ge_minigameporte* game = ge_minigameporte::getinstance();
  if (game) launcherrun(game, ge_minigameporte_level5);
  ge_minigame_showbar();
  ge_minigame_pop();
  const int32_t result = game ? game->result : GE_MINIGAME_RUNNING;
  ge_minigameporte::deleteinstance();
  ge_cursor::getinstance()->setlock(0);
  return result == GE_MINIGAME_WON ? 1 : result == GE_MINIGAME_LEFT ? 2 : 0;
}

int32_t ge_game::playlabycode() {
  ge_minigame_begin();
  ge_minigame_intro("bitmaps/n04_bg011b.lmd", "j2u24hx6", 255);
  ge_minigamelabycode* game = ge_minigamelabycode::getinstance();
  if (game) launcherrun(game, ge_minigamelabycode_level4);
  ge_minigame_restore();
  const int32_t result = game ? game->result : GE_MINIGAME_RUNNING;
  ge_minigamelabycode::deleteinstance();
  ge_minigame_pop();
  return result == GE_MINIGAME_WON ? 1 : 0;
}

// The level-5 prologue: the video-phone call first, then the item bar
// hidden; no intro card.
int32_t ge_game::playcombinerobjets() {
  ge_minigame_lockandpush();
  ge_minigame_phonescene(10);
  ge_minigame_hidebar();
  ge_minigamecombinerobjets* game = ge_minigamecombinerobjets::getinstance();
  if (game) launcherrun(game, ge_minigamecombinerobjets_level5);
  ge_minigame_restore();
  const int32_t result = game ? game->result : GE_MINIGAME_RUNNING;
  ge_minigamecombinerobjets::deleteinstance();
  ge_minigame_pop();
  return result == GE_MINIGAME_WON ? 1 : 0;
}

// Picture restoring: the item bar hidden before the cursor is locked; no
// close (the object's deletion removes its module); 1 unless the player
// took the way back.
int32_t ge_game::playn07mg01() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_minigame_hidebar();
  ge_minigame_lockandpush();
  ge_minigame_portraitintro("bitmaps/n07_de02c.lmd", "bitmaps/n00_pe04_dg_xp06.lmd", "k1oq0j5r");
  engine->setscreen(1);
  engine->setdisplayscreen(1);
  int32_t result = 1;
  if (ge_minigame_n07_mg01* game = ge_minigame_n07_mg01::getinstance()) {
    engine->addmodule(game);
    game->setup();
    engine->run();
    if (game->isleft()) result = 0;
  }
  ge_minigame_n07_mg01::deleteinstance();
  ge_minigame_restore();
  ge_minigame_pop();
  return result;
}
