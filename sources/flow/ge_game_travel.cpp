// ge_game: the world-map flow and resuming a saved game (see ge_game.hpp).
#include "ge_cursor.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_interfaceearth.hpp"
#include "ge_inventory.hpp"
#include "ge_level.hpp"
#include "ge_zerlan.hpp"

namespace {

constexpr char kInventory[] = "inventory";

// The dossier of levels 2..12, in level order.
using dossierop = int32_t (ge_game::*)(uint8_t);
constexpr dossierop kDossiers[11] = {
    &ge_game::showdossieregypte,   &ge_game::showdossierfrance, &ge_game::showdossierrussie,
    &ge_game::showdossierallemagne, &ge_game::showdossierinde,  &ge_game::showdossierespagne,
    &ge_game::showdossiertanzanie, &ge_game::showdossieritalie, &ge_game::showdossierjapon,
    &ge_game::showdossierperou,    &ge_game::showdossierusa,
};

// The treasure of levels 2..12; -1 where the country holds none.
constexpr int8_t kTreasures[11] = {0, 1, 2, -1, 3, -1, 4, 5, 6, 7, -1};

int32_t treasureoflevel(int32_t level) { return level >= 2 && level <= 12 ? kTreasures[level - 2] : -1; }

// The level a travelling story byte resumes, 25 for the finished game, 0
// for any other byte.
int32_t resumedlevel(int32_t story) {
  static constexpr uint8_t kTravelling[11] = {3, 5, 7, 9, 12, 14, 16, 18, 20, 22, 24};
  for (int32_t i = 0; i < 11; ++i)
    if (kTravelling[i] == story) return i + 2;
  return story == 25 ? 25 : 0;
}

}  // namespace

int32_t ge_game::showworldmap(int32_t frompocket) {
  ge_cursor* cursor = ge_cursor::getinstance();
  const int32_t lock = cursor ? cursor->getlock() : 0;
  if (cursor) {
    cursor->setdefault();
    cursor->setlock(1);
    cursor->show();
  }
  engine->pushlevel();
  // Leaving by any way: the modal level and the cursor's lock as they were.
  auto leave = [&](int32_t result) {
    engine->poplevel();
    if (cursor) cursor->setlock(lock);
    return result;
  };

  ge_interfaceearth::getinstance();
  ge_interfaceearth::resetselection();
  const uint8_t travelling = frompocket ? 0 : 1;
  int32_t action = GE_EARTH_NONE;
  for (;;) {
    engine->setscreen(1);
    ge_interfaceearth* earth = ge_interfaceearth::getinstance();
    if (!earth) return leave(action);
    earth->init(frompocket, 182, 52, 6000, 8000);
    engine->addmodule(earth);
    engine->resetexit();
    engine->run();
    engine->resetexit();
    engine->removemodule("earth");
    ge_interfaceearth::deleteinstance();
    if (engine->isquit()) return leave(action);

    action = ge_interfaceearth::getaction();
    const int32_t level = ge_interfaceearth::getselectedlevel();
    switch (action) {
      case GE_EARTH_CLOSE: return leave(0);
      case GE_EARTH_BACK:
        engine->exec_resetmoduleflagdisplay(kInventory);
        engine->exec_resetmoduleflagenabled(kInventory);
        return leave(-2);
      case GE_EARTH_DOSSIER: {
        const int32_t shown = level >= 2 && level <= 12 ? (this->*kDossiers[level - 2])(travelling) : 0;
        if (shown != 0) return leave(0);
        break;
      }
      case GE_EARTH_TREASURE: {
        const int32_t index = treasureoflevel(level);
        const int32_t shown = index >= 0 ? showtreasure(travelling, index) : 0;
        if (shown != 0) return leave(0);
        break;
      }
      case GE_EARTH_DEPART:
        // Only a country can be travelled to; the departure stays saved
        // when its briefing is left.
        if (level >= 2 && level <= 12) {
          departfor(level);
          if (showbriefing(level - 2) != 0) return leave(level);
        }
        break;
      default: return leave(action);
    }
  }
}

int32_t ge_game::travel() { return showworldmap(0); }

int32_t ge_game::resumegame() {
  ge_zerlan* game = ge_zerlan::getinstance();
  game->rememberscore();
  ge_level::getinstance()->loadprogress();
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->restorefromprofile();
  const int32_t level = resumedlevel(game->getstory());
  if (level == 25) {
    // The finished game: the last level, which plays only its ending for
    // this story byte.
    playlevel(12);
    return 0;
  }
  if (level == 0) return 0;
  return showbriefing(level - 2) != 0 ? level : 0;
}
