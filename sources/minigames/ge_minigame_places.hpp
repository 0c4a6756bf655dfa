// ge_minigame_places: where things stand in four minigames, kept once.
//
// The game sets the minigames up from these tables, and the data-set
// generator draws the same places on their backdrops (the targets of take
// and move, the gathering area of combining objects, the order of the code
// labyrinth's marks, the keypad's row of entered symbols), so that what a
// player sees is where the game looks.
// Positions are design units of the 1024 x 768 screen. Plain data only: the
// generator includes this header too.
#pragma once

#include <cstdint>

// ---- Take and move ----

// An object: its pictures at rest, carried and on its target place, and
// where it rests first (its centre). Objects are numbered from 1 in this
// order.
struct ge_takemove_object {
  const char *rest, *held, *target;
  int32_t x, y;
};
inline constexpr ge_takemove_object GE_TAKEMOVE_OBJECTS[] = {
    {"bitmaps/n02_mg02_fe02a.lmd", "bitmaps/n02_mg02_fe02b.lmd", "bitmaps/n02_mg02_fe02c.lmd", 520, 680},
    {"bitmaps/n02_mg02_fe03a.lmd", "bitmaps/n02_mg02_fe03b.lmd", "bitmaps/n02_mg02_fe03c.lmd", 230, 680},
    {"bitmaps/n02_mg02_fe04a.lmd", "bitmaps/n02_mg02_fe04b.lmd", "bitmaps/n02_mg02_fe04c.lmd", 790, 680},
};
// A place (its centre) and the look an object takes there: 0 at rest, 2 on
// its target. Places are numbered from 1 in this order; place n is where
// object n belongs.
struct ge_takemove_place {
  int32_t x, y, kind;
};
inline constexpr ge_takemove_place GE_TAKEMOVE_PLACES[] = {{648, 145, 2}, {648, 312, 2}, {648, 474, 2},
                                                           {230, 680, 0}, {520, 680, 0}, {790, 680, 0}};
// The shelf the objects are carried over.
inline constexpr const char* GE_TAKEMOVE_SHELF = "bitmaps/n02_mg02_fe01.lmd";

// ---- Combining objects ----

// The area where the pieces of one object are gathered: its centre and
// size.
struct ge_minigame_area {
  int32_t x, y, width, height;
};
inline constexpr ge_minigame_area GE_COMBINE_AREA = {833, 606, 400, 200};
inline constexpr const char* GE_COMBINE_TABLE = "bitmaps/n05_mg01_fe01.lmd";

// ---- Code labyrinth ----

// The mark types in the order the path must pass them.
inline constexpr int32_t GE_LABYCODE_ORDER[] = {3, 1, 1, 1, 3, 1};
inline constexpr const char* GE_LABYCODE_BOARD = "bitmaps/n04_mg01_fe01.lmd";
// The scholar's note that gives the order, one picture per language: this
// stem, the language code and ".lmd".
inline constexpr const char* GE_LABYCODE_NOTE = "bitmaps/n04_de02_vg002b_";

// ---- Keypad ----

// The row the entered symbols are shown in: the first place's top-left
// corner, the step from one place to the next, the number of places and
// their side (the entered symbols' pictures are that size).
struct ge_keypad_row {
  int32_t x, y, step, count, side;
};
inline constexpr ge_keypad_row GE_KEYPAD_ROW = {260, 52, 87, 5, 80};
inline constexpr const char* GE_KEYPAD_PANEL = "bitmaps/n01_mg01_fe01.lmd";
