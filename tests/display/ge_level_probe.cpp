// The level probe: level 1 played on the engine and the game's framework as
// the program runs them (1024 x 768, the game archive, fonts, pointers and
// English texts), from a new game's first profile as the flow starts the
// level, in the window "Zerlan" or headless from an input recording. Prints
// "story N" with the profile's story byte when the level ends; a closed
// window ends the program at once.
//
//   ge_level_probe ARCHIVE
#include <cstdio>

#include "ge_game.hpp"
#include "ge_level.hpp"
#include "ge_levelkit.hpp"
#include "ge_probe_game.h"
#include "ge_zerlan.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ge_level_probe ARCHIVE\n");
    return 2;
  }
  const ge_probe_game probe = ge_probe_game_start(argv[1]);
  int32_t story = -1;
  if (probe.installed) {
    // A new game in the first slot, as the flow leaves it before level 1.
    ge_zerlan* game = ge_zerlan::getinstance();
    game->setcurrentprofile(0);
    game->getcurrentprofile()->used = 1;
    game->setstory(0);
    ge_level::getinstance()->buildtable();
    ge_game_quitallowed = 1;
    ge_game::prepareitembar();
    ge_game_runlevel(1);
    story = game->getcurrentprofile()->story;
    std::printf("story %d\n", story);
    std::fflush(stdout);
    ge_game::deleteitembar();
  }
  ge_probe_game_stop(probe);
  return story >= 0 ? 0 : 1;
}
