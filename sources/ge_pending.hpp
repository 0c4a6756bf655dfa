// ge_pending: the game's calls into its parts that are not built yet.
//
// The one place where the flow reaches the levels, the game screens (item
// bar, questions, treasures, inbox, score, options, credits), the story
// sequences and the travel flows before they exist. In the program, reaching
// a place the player would enter says on the console which part is not built
// yet and returns as a player's quit would (quit requested: the flow goes
// back to the main menu); state-only calls into objects that cannot exist
// yet (deleting them, clearing their histories) do nothing. A part that is
// built takes its entries out of here; when every part exists this pair is
// gone.
//
// Tests put small doubles in place of the places (ge_pending_sethooks): a
// level that runs a few frames and writes a story byte, a world map that
// picks a level, an item bar that reports a drop.
#pragma once

#include <cstdint>

struct ge_pendinghooks {
  // Plays level 1..12 as constructing its level object would, the object
  // then deleted.
  void (*playlevel)(int32_t level) = nullptr;
  // The level-5 prologue.
  void (*prologue)() = nullptr;
  void (*openingsequence)() = nullptr;
  // The level to resume (2..12), or another value when none is pending.
  int32_t (*resumegame)() = nullptr;
  // The world map's chosen level.
  int32_t (*showworldmap)(int32_t mode) = nullptr;
  // The score screen after a level.
  void (*scorescreen)() = nullptr;
  // The item bar's drop state (0 nothing, 1 an item released this frame,
  // other values an item in use) and the released item's id.
  int32_t (*getdropstate)() = nullptr;
  int32_t (*getdroppeditem)() = nullptr;
  // The video-phone call (its number in ge_game_callscene).
  void (*phonescene)() = nullptr;
};

// Hooks in place of the program's answers; null (or a null member) puts the
// program's answer back.
void ge_pending_sethooks(const ge_pendinghooks* hooks);

// ---- The item bar, the game screens' singletons ----

// Gets or makes the item bar, initialises it and lets it run at every modal
// level.
void ge_pending_inventoryprepare();
// Deletes the item bar when it exists.
void ge_pending_inventorydelete();
int32_t ge_pending_inventorygetdropstate();
int32_t ge_pending_inventorygetdroppeditem();
// The held items into the current profile slot (255 for an empty place).
void ge_pending_inventorysavetoprofile();
// The pocket-device button's idle look.
void ge_pending_inventorysetipocketiconidle();
// Deletes the e-mail inbox when it exists.
void ge_pending_deletemessage();
// The treasure screen updated from the country table.
void ge_pending_updatetreasures();
// Deletes the question screen, the item list, the item bar and the
// interface data when they exist.
void ge_pending_deletegamescreens();

// ---- Levels and screens by their own names ----

void ge_zerlan05allemagne_prologue();
void ge_interface_score_show();
