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

// ---- Levels not built yet (the built ones are listed in ge_game_levels.cpp).
bool ge_pending_leveldouble(int32_t level) {
  if (!hooks.playlevel) return false;
  hooks.playlevel(level);
  return true;
}

void ge_pending_levelnotbuilt(int32_t level) {
  static constexpr const char* kLevels[12] = {
      "ge_zerlan01usa",     "ge_zerlan02egypte", "ge_zerlan03france",   "ge_zerlan04russie",
      "ge_zerlan05allemagne", "ge_zerlan06inde", "ge_zerlan07espagne",  "ge_zerlan08tanzanie",
      "ge_zerlan09italie",  "ge_zerlan10japon",  "ge_zerlan11perou",    "ge_zerlan12usa",
  };
  if (level >= 1 && level <= 12) notbuilt(kLevels[level - 1]);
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

// ---- World map: the dossier, briefing and treasure pages. Without them
// the player goes on as from a page's onward button.
namespace {
int32_t dossierpage(int32_t level, uint8_t travelling) {
  if (hooks.dossier) return hooks.dossier(level, travelling);
  notbuilt("ge_game::showdossier");
  return 1;
}
}  // namespace
int32_t ge_game::showdossieregypte(uint8_t t) { return dossierpage(2, t); }
int32_t ge_game::showdossierfrance(uint8_t t) { return dossierpage(3, t); }
int32_t ge_game::showdossierrussie(uint8_t t) { return dossierpage(4, t); }
int32_t ge_game::showdossierallemagne(uint8_t t) { return dossierpage(5, t); }
int32_t ge_game::showdossierinde(uint8_t t) { return dossierpage(6, t); }
int32_t ge_game::showdossierespagne(uint8_t t) { return dossierpage(7, t); }
int32_t ge_game::showdossiertanzanie(uint8_t t) { return dossierpage(8, t); }
int32_t ge_game::showdossieritalie(uint8_t t) { return dossierpage(9, t); }
int32_t ge_game::showdossierjapon(uint8_t t) { return dossierpage(10, t); }
int32_t ge_game::showdossierperou(uint8_t t) { return dossierpage(11, t); }
int32_t ge_game::showdossierusa(uint8_t t) { return dossierpage(12, t); }
int32_t ge_game::showbriefing(int32_t index) {
  if (hooks.briefing) return hooks.briefing(index);
  notbuilt("ge_game::showbriefing");
  return 1;
}
int32_t ge_game::showtreasure(uint8_t travelling, int32_t index) {
  if (hooks.treasure) return hooks.treasure(travelling, index);
  notbuilt("ge_game::showtreasure");
  return 1;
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

