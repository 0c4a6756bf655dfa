// ge_pending: the game's calls into its parts that are not built yet.
//
// The one place where the flow reaches the levels, the game screens
// (treasures) and the dossier, briefing and treasure pages before they exist. In the program, reaching
// a place the player would enter says on the console which part is not built
// yet and returns as a player's quit would (quit requested: the flow goes
// back to the main menu); state-only calls into objects that cannot exist
// yet (deleting them, clearing their histories) do nothing. A part that is
// built takes its entries out of here; when every part exists this pair is
// gone.
//
// Tests put small doubles in place of the places (ge_pending_sethooks): a
// level that runs a few frames and writes a story byte, a dossier or a
// briefing that answers at once.
#pragma once

#include <cstdint>

struct ge_pendinghooks {
  // Plays level 1..12 as constructing its level object would, the object
  // then deleted.
  void (*playlevel)(int32_t level) = nullptr;
  // Doubles of the opening sequence and (below) the score screen.
  void (*openingsequence)() = nullptr;
  void (*scorescreen)() = nullptr;
  // World map: the dossier of level 2..12, the briefing of index 0..10, a
  // treasure page 0..7.
  int32_t (*dossier)(int32_t level, uint8_t travelling) = nullptr;
  int32_t (*briefing)(int32_t index) = nullptr;
  int32_t (*treasure)(uint8_t travelling, int32_t index) = nullptr;
};

// Hooks in place of the program's answers; null (or a null member) puts the
// program's answer back.
void ge_pending_sethooks(const ge_pendinghooks* hooks);

// ---- The game screens' singletons ----

// The treasure screen updated from the country table.
void ge_pending_updatetreasures();
// Deletes the interface data when it exists.
void ge_pending_deletegamescreens();

// ---- Levels ----

// The test's double of level 1..12 run: true when one is set (and has run),
// false when the real level is to run.
bool ge_pending_leveldouble(int32_t level);
// A level whose class is not built yet: said on the console, left as a
// player's quit would.
void ge_pending_levelnotbuilt(int32_t level);

// ---- Doubles of built screens ----

// The hook run in place of the opening sequence / score screen: true when
// one is set (and has run), false when the real screen runs.
bool ge_pending_openingdouble();
bool ge_pending_scoredouble();
