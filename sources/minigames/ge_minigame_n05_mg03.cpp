/*
 * Lets the player type a two-digit code on a board with two views, one per drawing screen. setup
 * paints both backgrounds once; after that update only swaps the views, while display reads the
 * raw mouse state on screen 1, draws the buttons, digits and tiles and calls validate. Two latches
 * carry a press from one frame to the next: pressedbutton for leave and validate, heldsymbol for
 * the tiles. The accepted-part flags are global, so they outlast the board.
 */
#include "ge_minigame_n05_mg03.hpp"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "ge_cursor.hpp"
#include "ge_effect.hpp"
#include "ge_font.h"
#include "ge_minigame_helper.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_mouse.h"
#include "qx_screen.h"

// The index is the part number in partsdone. Each character is a tile index, so "48" is tile 4,
// then tile 8.
const char* const ge_minigame_n05_mg03_codes[4] = {"48", "65", "92", "37"};
uint8_t ge_minigame_n05_mg03_partsdone[4] = {};

namespace {

constexpr char kName[] = "ge_minigame_n05_mg03";

// Tile k's picture of that letter: tile 0 is number 011, tiles 1 to 8
// numbers 02 to 09, tile 9 number 010.
void symbolcodefile(char* out, size_t size, int32_t tile, char letter) {
  // Tiles 0 and 9 have three-digit numbers that %02d wouldn't give: tile 9 would become fe10
  // instead of fe010.
  if (tile == 0) std::snprintf(out, size, "bitmaps/n05_mg03_fe011%c.lmd", letter);
  else if (tile == 9) std::snprintf(out, size, "bitmaps/n05_mg03_fe010%c.lmd", letter);
  else std::snprintf(out, size, "bitmaps/n05_mg03_fe%02d%c.lmd", tile + 1, letter);
}

// A default button at a design-unit place, the size of its normal picture;
// none unless both pictures are present.
ge_button* symbolcodebutton(int32_t x, int32_t y, qx_bitmap* normal, qx_bitmap* pressed) {
  // Without a button, update and display skip the switch on that view, so the player can't change
  // views from there.
  if (!normal || !pressed) return nullptr;
  ge_button* b = new ge_button();
  if (!b) return nullptr;
  b->setsize(normal->getsizex(), normal->getsizey());
  b->setposition(ge_zerlan_scalex(x), ge_zerlan_scaley(y));
  b->setnormalbitmap(normal);
  b->setpressedbitmap(pressed);
  return b;
}

// The leave and validate buttons' hit test: the bottom edge included.
bool symbolcodeonbutton(const qx_bitmap* b, int32_t x, int32_t y, int32_t mx, int32_t my) {
  // With height 50 at y 600, y 600 to 650 counts, 51 rows; with width 100 at x 20, only x 20 to
  // 119 does.
  return b && mx >= x && mx < x + b->getsizex() && my >= y && my <= y + b->getsizey();
}

}  // namespace

void ge_minigame_n05_mg03_resetparts() {
  for (uint8_t& done : ge_minigame_n05_mg03_partsdone) done = 0;
}

bool ge_minigame_n05_mg03_allpartsdone() {
  for (uint8_t done : ge_minigame_n05_mg03_partsdone)
    if (!done) return false;
  return true;
}

ge_minigame_n05_mg03::ge_minigame_n05_mg03() { setname(kName); }

ge_minigame_n05_mg03::~ge_minigame_n05_mg03() {
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule(kName);
  for (qx_bitmap** b : {&background, &secondpicture, &leavenormal, &leavepressed, &validatenormal, &validatepressed,
                        &returnnormal, &returnpressed, &viewnormal, &viewpressed})
    ge_minigame_freebitmap(*b);
  for (int32_t k = 0; k < kTiles; ++k) {
    ge_minigame_freebitmap(symbolnormal[k]);
    ge_minigame_freebitmap(symbolpressed[k]);
  }
  delete returnbutton;
  delete viewbutton;
  returnbutton = viewbutton = nullptr;
  // The press that ended the board is let go before anything else sees it
  // (unless no input can come any more: a replay that ended holding it).
  while (qx_mouse_getleftbutton() != 0 && qx_driver_isinputpossible()) qx_screen_flush();
  if (ge_mouse* mouse = ge_mouse::peekinstance()) {
    mouse->update();
    mouse->update();
  }
}

void ge_minigame_n05_mg03::setup() {
  background = ge_minigame_loadbitmap("bitmaps/n05_mg03_fe01.lmd");
  secondpicture = ge_minigame_loadbitmap("bitmaps/n05_mg03_fe14.lmd");
  leavenormal = ge_minigame_loadbitmap("bitmaps/n05_mg03_fe12a.lmd");
  leavepressed = ge_minigame_loadbitmap("bitmaps/n05_mg03_fe12b.lmd");
  validatenormal = ge_minigame_loadbitmap("bitmaps/n05_mg03_fe13a.lmd");
  validatepressed = ge_minigame_loadbitmap("bitmaps/n05_mg03_fe13b.lmd");
  char file[64];
  for (char letter : {'a', 'b'})
    for (int32_t k = 0; k < kTiles; ++k) {
      symbolcodefile(file, sizeof file, k, letter);
      (letter == 'a' ? symbolnormal : symbolpressed)[k] = ge_minigame_loadbitmap(file);
    }
  returnnormal = ge_minigame_loadbitmap("bitmaps/n05_mg03_fe16a.lmd");
  returnpressed = ge_minigame_loadbitmap("bitmaps/n05_mg03_fe16b.lmd");
  returnbutton = symbolcodebutton(10, 694, returnnormal, returnpressed);
  viewnormal = ge_minigame_loadbitmap("bitmaps/n05_mg03_fe15a.lmd");
  viewpressed = ge_minigame_loadbitmap("bitmaps/n05_mg03_fe15b.lmd");
  viewbutton = symbolcodebutton(10, 10, viewnormal, viewpressed);
  codetext[0] = 0;
  codelength = 0;
  result = 0;
  // Neither background is drawn again, so display works over what is already on the screen; that
  // suits the code, which only ever grows. Screen 1 comes last because update and display ask the
  // engine which screen is current.
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->setscreen(0);
  ge_minigame_draw(secondpicture, 0, 0, 0, 255, 255);
  engine->setscreen(1);
  ge_minigame_draw(background, 0, 0, 0, 255, 255);
}

void ge_minigame_n05_mg03::update() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  const int32_t screen = engine->getscreen();
  ge_button* b = screenbutton(screen);
  if (!b) return;
  b->input(ge_mouse::getinstance());
  if (b->getstate() != GE_BUTTON_CLICKED) return;
  const int32_t other = screen == 0 ? 1 : 0;
  // Drawing and shown screen change together: display picks its branch by the drawing screen and
  // would otherwise draw the view not on show.
  engine->setscreen(other);
  engine->setdisplayscreen(other);
}

void ge_minigame_n05_mg03::validate() {
  ge_minigame_sound("sounds/n00_sf02.snd");
  ge_gameengine* engine = ge_gameengine::getinstance();
  for (int32_t part = 0; part < 4; ++part) {
    // A code already accepted is passed over and ends in the refusal below: "65" sets part 1 and
    // result 1 the first time, and gives result 0 on a later run. An empty or one-digit code
    // matches nothing.
    if (std::strcmp(codetext, ge_minigame_n05_mg03_codes[part]) != 0 || ge_minigame_n05_mg03_partsdone[part]) continue;
    ge_minigame_n05_mg03_partsdone[part] = 1;
    result = 1;
    ge_minigame_sound("sounds/n00_sf06a.snd");
    engine->exitloop();
    return;
  }
  result = 0;
  ge_minigame_sound("sounds/n00_sf06b.snd");
  engine->exitloop();
}

void ge_minigame_n05_mg03::display() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  const int32_t screen = engine->getscreen();
  if (screen == 1) {
    // Every press is seen (1, then 2 while held), so that a click pressed
    // and let go between two frames counts: a tile takes its digit at the
    // press, leave and validate act when let go over the button the press
    // started on.
    const int32_t mx = qx_mouse_getposx(), my = qx_mouse_getposy();
    const bool down = qx_mouse_getleftbutton() != 0;
    const int32_t lx = ge_zerlan_scalex(20), vx = ge_zerlan_scalex(750), by = ge_zerlan_scaley(670);
    const bool onleave = symbolcodeonbutton(leavenormal, lx, by, mx, my);
    const bool onvalidate = symbolcodeonbutton(validatenormal, vx, by, mx, my);
    // Set once per press and kept until release, so a press begun elsewhere that slides onto leave
    // or validate does nothing when let go there.
    if (down && pressedbutton == kNobutton) pressedbutton = onleave ? kLeave : onvalidate ? kValidate : kElsewhere;
    const bool leaving = !down && pressedbutton == kLeave && onleave;
    const bool validating = !down && pressedbutton == kValidate && onvalidate;
    // Cleared only after the two tests above have read it; cleared first, no release would count
    // as a click.
    if (!down) pressedbutton = kNobutton;
    ge_minigame_draw(down && pressedbutton == kLeave && onleave ? leavepressed : leavenormal, lx, by, 0, 255, 255);
    ge_minigame_draw(down && pressedbutton == kValidate && onvalidate ? validatepressed : validatenormal, vx, by, 0,
                     255, 255);
    if (leaving) {
      ge_minigame_sound("sounds/n00_sf04.snd");
      engine->exitloop();
    } else if (validating) {
      validate();
    }
    // Printed before the tiles are tested, so a digit entered in this pass appears in the next.
    ge_font_print(1, codetext, static_cast<float>(ge_zerlan_scalex(450)), static_cast<float>(ge_zerlan_scaley(100)),
                  255, 255, 255);
    // heldsymbol starts at 0, which stands for neither a tile nor -1, so a mouse button already
    // down when the board opens enters nothing until it has been let go once.
    if (!down) heldsymbol = -1;
    for (int32_t row = 0; row < 2; ++row)
      for (int32_t column = 0; column < 5; ++column) {
        const int32_t k = row * 5 + column;
        const int32_t x = ge_zerlan_scalex(24 + 200 * column), y = ge_zerlan_scaley(250 + 200 * row);
        const bool inside = ge_minigame_contains(symbolnormal[k], x, y, mx, my) != 0;
        if (down && inside && heldsymbol == -1) {
          // Kept until release, so dragging across several tiles enters one digit: pressing tile 7
          // stores 8, and tile 8 then fails the -1 test.
          heldsymbol = k + 1;
          ge_minigame_sound("sounds/n00_sf01.snd");
          // A third press still sounds and shows the tile pressed but adds nothing; two digits and
          // the ending zero fit the four characters.
          if (codelength < 2) {
            codetext[codelength++] = static_cast<char>('0' + k);
            codetext[codelength] = 0;
          }
        }
        ge_minigame_draw(inside && heldsymbol == k + 1 ? symbolpressed[k] : symbolnormal[k], x, y, 8, 255, 255);
      }
  }
  if (ge_button* b = screenbutton(screen)) b->display();
}

int32_t ge_minigame_n05_mg03_play() {
  ge_minigame_begin();
  ge_minigame_intro("bitmaps/n05_mg03_fe01a.lmd", "b5y2o2m3", 255);
  int32_t result = 0;
  if (ge_minigame_n05_mg03* board = ge_minigame_n05_mg03::getinstance()) {
    ge_gameengine* engine = ge_gameengine::getinstance();
    board->setup();
    engine->addmodule(board);
    engine->run();
    result = board->getresult();
  }
  // The destructor may flush the screen many times until the mouse button is up, so this call can
  // last as long as the player holds it.
  ge_minigame_n05_mg03::deleteinstance();
  ge_minigame_restore();
  ge_minigame_pop();
  return result;
}
