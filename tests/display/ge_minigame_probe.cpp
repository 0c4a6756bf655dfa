// The minigame probe: a minigame played on the engine and the game's
// framework as the program runs them (1024 x 768, the game archive, fonts,
// pointers and English texts), in the window "Zerlan" or headless from an
// input recording: the keypad, the symbol codes of level 5, the dusty
// amulet of level 8, the dark cellar of level 9 or the stamps of level 10.
// Prints "result N" when the minigame ends.
//
//   ge_minigame_probe ARCHIVE [keypad|symbols|dust|cellar|stamps]
#include <cstdio>
#include <cstring>

#include "ge_minigame_amulette.hpp"
#include "ge_minigame_n01_mg01.hpp"
#include "ge_minigame_estampes.hpp"
#include "ge_minigame_n05_mg03.hpp"
#include "ge_minigame_n09_mg01.hpp"
#include "ge_probe_game.h"

namespace {

int32_t playdust() { return ge_minigame_n08_mg01_amulette_play(0); }

// The stamps' launcher goes on whatever happened: 1 only when the puzzle
// was won.
int32_t stampswon() {
  ge_minigame_n10_mg01_estampes_play();
  const ge_minigame_estampes* game = ge_minigame_estampes::peekinstance();
  const int32_t won = game && game->result == GE_MINIGAME_WON ? 1 : 0;
  ge_minigame_estampes::deleteinstance();
  return won;
}

}  // namespace

int main(int argc, char** argv) {
  const char* name = argc == 3 ? argv[2] : "keypad";
  int32_t (*play)() = std::strcmp(name, "keypad") == 0    ? ge_minigame_n01_mg01_play
                      : std::strcmp(name, "symbols") == 0 ? ge_minigame_n05_mg03_play
                      : std::strcmp(name, "dust") == 0    ? playdust
                      : std::strcmp(name, "cellar") == 0  ? ge_minigame_n09_mg01_play
                      : std::strcmp(name, "stamps") == 0  ? stampswon
                                                          : nullptr;
  if (argc < 2 || argc > 3 || !play) {
    std::fprintf(stderr, "usage: ge_minigame_probe ARCHIVE [keypad|symbols|dust|cellar|stamps]\n");
    return 2;
  }
  const ge_probe_game probe = ge_probe_game_start(argv[1]);
  int32_t result = -1;
  if (probe.installed) {
    result = play();
    std::printf("result %d\n", result);
    std::fflush(stdout);
  }
  ge_probe_game_stop(probe);
  return result >= 0 ? 0 : 1;
}
