/*
 * Drives a five-symbol keypad as one modal engine run: play builds the single instance, lets setup
 * load it, adds it to the engine and reads its result before deleting it. Each update passes the
 * mouse to the buttons and turns clicks into entries, a refusal countdown or a result, and display
 * draws the row from that state. Entries and refusal exclude each other: refusing empties the row,
 * and a new symbol ends the refusal. The failure count is global and so outlasts a run.
 */
#include "ge_minigame_n01_mg01.hpp"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_font.h"
#include "ge_minigame_helper.hpp"
#include "ge_minigame_places.hpp"
#include "ge_mouse.hpp"
#include "ge_subtitle.h"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_mouse.h"
#include "qx_screen.h"

// The numbers are button indices 0 to 9. Symbol 5 comes twice, which works because a click uses no
// button up, and 0 is a real symbol, so an empty place needs another mark (-1).
const int32_t ge_minigame_n01_mg01_code[5] = {5, 5, 7, 8, 0};
int32_t ge_minigame_n01_mg01_failures = 0;

namespace {

constexpr char kName[] = "ge_minigame_n01_mg01";
// How long a refused code is shown in the row, and its words (drawn in font
// 0 under the row, wrapped to this many glyph cells).
constexpr int32_t kRefusalms = 1500;
constexpr char kRefusalkey[] = "kpwrong1";
constexpr int32_t kRefusalcells = 18;

// Symbol k's picture of that letter: symbol 0 is number 11, symbols 1 to 9
// numbers 02 to 10.
void symbolfile(char* out, size_t size, int32_t symbol, char letter) {
  std::snprintf(out, size, "bitmaps/n01_mg01_fe%02d%c.lmd", symbol == 0 ? 11 : symbol + 1, letter);
}

// A default button (no click sound, rectangle hit test) at a design-unit
// place, the size of its normal picture (0 without one: never hit).
ge_button* makebutton(int32_t x, int32_t y, qx_bitmap* normal, qx_bitmap* pressed, qx_bitmap* hover) {
  ge_button* b = new ge_button();
  if (!b) return nullptr;
  b->setsize(ge_minigame_sizex(normal), ge_minigame_sizey(normal));
  b->setposition(ge_zerlan_scalex(x), ge_zerlan_scaley(y));
  b->setnormalbitmap(normal);
  b->setpressedbitmap(pressed);
  b->sethoverbitmap(hover);
  return b;
}

// Passes the mouse to the button before reading its state, so it changes the button as well as
// asking it: update calls it once per button and pass. A missing button counts as not clicked.
bool clicked(ge_button* b, ge_mouse* mouse) {
  if (!b) return false;
  b->input(mouse);
  return b->getstate() == GE_BUTTON_CLICKED;
}

}  // namespace

ge_minigame_n01_mg01::ge_minigame_n01_mg01() {
  setname(kName);
  entryx = ge_zerlan_scalex(GE_KEYPAD_ROW.x);
}

ge_minigame_n01_mg01::~ge_minigame_n01_mg01() {
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule(kName);
  ge_minigame_freebitmap(background);
  for (int32_t k = 0; k < kSymbols; ++k) {
    ge_minigame_freebitmap(symbolnormal[k]);
    ge_minigame_freebitmap(symbolpressed[k]);
    ge_minigame_freebitmap(symbolhover[k]);
    ge_minigame_freebitmap(symbolentry[k]);
    delete symbolbuttons[k];
  }
  for (qx_bitmap** b :
       {&leavenormal, &leavepressed, &leavehover, &validatenormal, &validatepressed, &validatehover, &refusal})
    ge_minigame_freebitmap(*b);
  delete leavebutton;
  delete validatebutton;
}

void ge_minigame_n01_mg01::setup() {
  background = ge_minigame_loadbitmap(GE_KEYPAD_PANEL);
  refusal = ge_minigame_loadbitmap("bitmaps/n01_mg01_fe14.lmd");
  leavenormal = ge_minigame_loadbitmap("bitmaps/n01_mg01_fe13a.lmd");
  leavepressed = ge_minigame_loadbitmap("bitmaps/n01_mg01_fe13c.lmd");
  leavehover = ge_minigame_loadbitmap("bitmaps/n01_mg01_fe13b.lmd");
  validatenormal = ge_minigame_loadbitmap("bitmaps/n01_mg01_fe12a.lmd");
  validatepressed = ge_minigame_loadbitmap("bitmaps/n01_mg01_fe12c.lmd");
  validatehover = ge_minigame_loadbitmap("bitmaps/n01_mg01_fe12b.lmd");
  leavebutton = makebutton(70, 620, leavenormal, leavepressed, leavehover);
  validatebutton = makebutton(670, 620, validatenormal, validatepressed, validatehover);
  char file[64];
  // letters[s] belongs to sets[s]: a is normal, c pressed, b hover, d the entry row. The two
  // arrays must stay in step.
  qx_bitmap** sets[4] = {symbolnormal, symbolpressed, symbolhover, symbolentry};
  const char letters[4] = {'a', 'c', 'b', 'd'};
  for (int32_t s = 0; s < 4; ++s)
    for (int32_t k = 0; k < kSymbols; ++k) {
      symbolfile(file, sizeof file, k, letters[s]);
      sets[s][k] = ge_minigame_loadbitmap(file);
    }
  for (int32_t row = 0; row < 2; ++row)
    for (int32_t column = 0; column < 5; ++column) {
      // Symbols run left to right, then down: row 1, column 2 is symbol 7, placed at design units
      // (420, 430).
      const int32_t k = row * 5 + column;
      symbolbuttons[k] = makebutton(60 + 180 * column, 270 + 160 * row, symbolnormal[k], symbolpressed[k], symbolhover[k]);
    }
  clearentries();
  result = refusaltime = 0;
}

void ge_minigame_n01_mg01::clearentries() {
  for (int32_t& e : entries) e = -1;
  entrycount = 0;
}

bool ge_minigame_n01_mg01::checkcode() const {
  // The entry count isn't needed: an unfilled place holds -1, which equals no symbol of the code,
  // so a short row fails at its first empty place at the latest.
  for (int32_t i = 0; i < kEntries; ++i)
    if (entries[i] != ge_minigame_n01_mg01_code[i]) return false;
  return true;
}

void ge_minigame_n01_mg01::update() {
  ge_mouse* mouse = ge_mouse::getinstance();
  ge_gameengine* engine = ge_gameengine::getinstance();
  if (clicked(validatebutton, mouse)) {
    ge_minigame_sound("sounds/n00_sf02.snd");
    if (checkcode()) {
      ge_minigame_sound("sounds/n00_sf06a.snd");
      result = 1;
      engine->exitloop();
    } else {
      ge_minigame_sound("sounds/n00_sf06b.snd");
      // Validating an empty or half-filled row comes here too and counts as a failure.
      ++ge_minigame_n01_mg01_failures;
      clearentries();
      // The countdown begins on the next pass, since the branch that lowers it is skipped on this
      // one. With frames of 40 ms, 1500 goes to 1460, then 1420, and stops at 0.
      refusaltime = kRefusalms;
    }
  } else if (refusaltime > 0) {
    // The refusal shown runs its time on every frame (none waits for input
    // meanwhile), so that it goes when it should.
    refusaltime = std::max(0, refusaltime - std::max(0, qx_driver_gettimer()));
    qx_mouse_resetpower();
  }
  if (clicked(leavebutton, mouse)) {
    ge_minigame_sound("sounds/n00_sf04.snd");
    result = 0;
    engine->exitloop();
  }
  for (int32_t k = 0; k < kSymbols; ++k) {
    if (!clicked(symbolbuttons[k], mouse)) continue;
    ge_minigame_sound("sounds/n00_sf01.snd");
    // A sixth symbol is dropped, though its click still sounds; without the test it would be
    // written past the array.
    if (entrycount < kEntries) entries[entrycount++] = k;
    refusaltime = 0;
  }
}

void ge_minigame_n01_mg01::display() {
  ge_gameengine::getinstance()->setscreen(1);
  ge_minigame_draw(background, 0, 0, 0, 255, 255);
  if (validatebutton) validatebutton->display();
  if (leavebutton) leavebutton->display();
  for (ge_button* b : symbolbuttons)
    if (b) b->display();
  const ge_keypad_row& row = GE_KEYPAD_ROW;
  if (refusaltime > 0) {
    // Every place of the row refuses, the words under them.
    for (int32_t i = 0; i < row.count; ++i)
      ge_minigame_draw(refusal, ge_zerlan_scalex(row.x + i * row.step), ge_zerlan_scaley(row.y), 8, 255, 255);
    if (const char16_t* text = ge_subtitle_gettext(ge_subtitle_find(kRefusalkey)))
      ge_font_drawtext(0, text, static_cast<float>(ge_zerlan_scalex(512)),
                       static_cast<float>(ge_zerlan_scaley(row.y + row.side + 18)), 255, 255, 255, kRefusalcells, 1);
  }
  for (int32_t e : entries) {
    if (e == -1) continue;
    ge_minigame_draw(symbolentry[e], entryx, ge_zerlan_scaley(row.y), 8, 255, 255);
    entryx += ge_zerlan_scalex(row.step);
  }
  // Back to the left end for the next pass; left alone, the row would start further right after
  // each pass that draws an entry.
  entryx = ge_zerlan_scalex(row.x);
}

int32_t ge_minigame_n01_mg01_play() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_cursor::getinstance()->setlock(1);
  ge_minigame_hidebar();
  ge_minigame_intro("bitmaps/n01_mg01_fe20.lmd", "dz7a9y0l", 255);
  engine->pushlevel();
  ge_minigame_usescreen(1);
  int32_t result = 0;
  if (ge_minigame_n01_mg01* keypad = ge_minigame_n01_mg01::getinstance()) {
    keypad->setup();
    engine->addmodule(keypad);
    engine->run();
    // Must be read here, as the instance is gone after deleteinstance. It stays 0 if the loop ends
    // without an accepted code.
    result = keypad->getresult();
  }
  ge_minigame_n01_mg01::deleteinstance();
  ge_minigame_pop();
  ge_minigame_restore();
  return result;
}
