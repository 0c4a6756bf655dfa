// ge_game: the flow's minigame launchers (their order of steps: cursor
// locked, level pushed, item bar hidden; afterwards item bar shown, cursor
// unlocked, level popped).
#include "ge_audio.hpp"
#include "ge_cursor.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_minigame_helper.hpp"
#include "ge_minigame_labyrinthe.hpp"
#include "qx_sound.h"

// The level-8 maze after its phone call. The maze object is kept for a
// later call (the flow's tear-down deletes it); its module goes with close.
int32_t ge_game::playlabyrinthe() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_cursor::getinstance()->setlock(1);
  qx_sound_play2d("sounds/n01_sf01.snd", getsoundvolume(), 256, 0, 0);
  qx_sound_uncache("sounds/n01_sf01.snd");
  engine->wait(300, 0);
  ge_game_callscene = 11;
  engine->setdisplayscreen(0);
  playphonescene();
  engine->setdisplayscreen(1);
  engine->setscreen(1);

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
    ge_minigame_runframes();
    maze->close();
  }
  ge_minigame_restore();
  ge_minigame_pop();
  return maze && maze->result == GE_MINIGAME_WON ? 1 : 0;
}
