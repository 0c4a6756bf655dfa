// Entries, grouped by the part that will own them. Each says what the real
// part will do and what the entry does meanwhile.
#include "ge_pending.hpp"

#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "qx_str.h"

namespace {

ge_pendinghooks hooks;

// A place the player would enter: says so, and leaves as a player's quit
// would.
void notbuilt(const char* name) {
  char line[512];
  qx_str_copy(line, name);
  qx_str_append(line, ": not built yet");
  ge_gameengine::print(line);
  ge_gameengine::getinstance()->quit();
}

}  // namespace

void ge_pending_sethooks(const ge_pendinghooks* h) { hooks = h ? *h : ge_pendinghooks{}; }

// ---- Levels: each level's object plays the whole level in its constructor.
void ge_game::playlevel(int32_t level) {
  static constexpr const char* kLevels[12] = {
      "ge_zerlan01usa",     "ge_zerlan02egypte", "ge_zerlan03france",   "ge_zerlan04russie",
      "ge_zerlan05allemagne", "ge_zerlan06inde", "ge_zerlan07espagne",  "ge_zerlan08tanzanie",
      "ge_zerlan09italie",  "ge_zerlan10japon",  "ge_zerlan11perou",    "ge_zerlan12usa",
  };
  if (level < 1 || level > 12) return;
  if (hooks.playlevel) hooks.playlevel(level);
  else notbuilt(kLevels[level - 1]);
}

void ge_zerlan05allemagne_prologue() {
  if (hooks.prologue) hooks.prologue();
  else notbuilt("ge_zerlan05allemagne_prologue");
}

// ---- Doubles of the built screens, for the flow's tests.
bool ge_pending_openingdouble() {
  if (!hooks.openingsequence) return false;
  hooks.openingsequence();
  return true;
}
bool ge_pending_scoredouble() {
  if (!hooks.scorescreen) return false;
  hooks.scorescreen();
  return true;
}

// ---- Travel: the world map.
int32_t ge_game::showworldmap(int32_t mode) {
  if (hooks.showworldmap) return hooks.showworldmap(mode);
  notbuilt("ge_game::showworldmap");
  return 0;
}

// ---- Game screens: resuming a saved game restores the score, the done
// flags and the held items and names the level; without the levels there
// is nothing to restore, and no level is pending.
int32_t ge_game::resumegame() {
  if (hooks.resumegame) return hooks.resumegame();
  return 0;
}

// ---- The screens of the pocket device: leaving them closes the device.
int32_t ge_game::showtreasures() {
  notbuilt("ge_tresor");
  return 1;
}

// ---- The treasures, the interface data: none of them can exist yet, so
// there is nothing to delete or update.
void ge_pending_updatetreasures() {}
void ge_pending_deletegamescreens() {}

// ---- Minigame launchers: the flow's launchers of the minigames not built
// yet.
int32_t ge_game::playn07mg01() {
  notbuilt("ge_minigame_n07_mg01");
  return 1;
}
