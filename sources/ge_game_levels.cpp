// The game flow's way into the levels: one row per level, the function that
// plays it (its object made, its constructor playing the level, then
// deleted) or null while its class is not built.
//
// Each level adds its header and fills its own row; the blank lines between
// the rows keep them apart.
#include "ge_zerlan02egypte.hpp"
#include "ge_zerlan03france.hpp"

#include "ge_game.hpp"
#include "ge_zerlan04russie.hpp"
#include "ge_zerlan05allemagne.hpp"
#include "ge_levelkit.hpp"
#include "ge_pending.hpp"

#include "ge_zerlan01usa.hpp"

#include "ge_zerlan06inde.hpp"

namespace {

using levelplay = void (*)();

constexpr levelplay kLevelplays[12] = {
    &ge_levelkit_play<ge_zerlan01usa>,

    &ge_levelkit_play<ge_zerlan02egypte>,

    &ge_levelkit_play<ge_zerlan03france>,

    &ge_levelkit_play<ge_zerlan04russie>,

    &ge_levelkit_play<ge_zerlan05allemagne>,

    &ge_levelkit_play<ge_zerlan06inde>,

    nullptr,  // level 7

    nullptr,  // level 8

    nullptr,  // level 9

    nullptr,  // level 10

    nullptr,  // level 11

    nullptr,  // level 12
};

}  // namespace

void ge_game::playlevel(int32_t level) { ge_game_runlevel(level); }

void ge_game_runlevel(int32_t level) {
  if (level < 1 || level > 12) return;
  if (ge_pending_leveldouble(level)) return;
  if (levelplay play = kLevelplays[level - 1]) play();
  else ge_pending_levelnotbuilt(level);
}
