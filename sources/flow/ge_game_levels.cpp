// The game flow's way into the levels: one row per level, the function that
// plays it (its object made, its constructor playing the level, then
// deleted).
//
// Each level adds its header and fills its own row; the blank lines between
// the rows keep them apart.
#include "ge_game.hpp"
#include "ge_gamedoubles.hpp"
#include "ge_levelkit.hpp"

#include "ge_zerlan01usa.hpp"
#include "ge_zerlan02egypte.hpp"
#include "ge_zerlan03france.hpp"
#include "ge_zerlan04russie.hpp"
#include "ge_zerlan05allemagne.hpp"
#include "ge_zerlan06inde.hpp"
#include "ge_zerlan07espagne.hpp"
#include "ge_zerlan08tanzanie.hpp"
#include "ge_zerlan09italie.hpp"
#include "ge_zerlan10japon.hpp"
#include "ge_zerlan11perou.hpp"
#include "ge_zerlan12usa.hpp"

namespace {

using levelplay = void (*)();

constexpr levelplay kLevelplays[12] = {
    &ge_levelkit_play<ge_zerlan01usa>,

    &ge_levelkit_play<ge_zerlan02egypte>,

    &ge_levelkit_play<ge_zerlan03france>,

    &ge_levelkit_play<ge_zerlan04russie>,

    &ge_levelkit_play<ge_zerlan05allemagne>,

    &ge_levelkit_play<ge_zerlan06inde>,

    &ge_levelkit_play<ge_zerlan07espagne>,

    &ge_levelkit_play<ge_zerlan08tanzanie>,

    &ge_levelkit_play<ge_zerlan09italie>,

    &ge_levelkit_play<ge_zerlan10japon>,

    &ge_levelkit_play<ge_zerlan11perou>,

    &ge_levelkit_play<ge_zerlan12usa>,
};

}  // namespace

void ge_game::playlevel(int32_t level) { ge_game_runlevel(level); }

void ge_game_runlevel(int32_t level) {
  if (level < 1 || level > 12) return;
  if (ge_gamedoubles_level(level)) return;
  kLevelplays[level - 1]();
}
