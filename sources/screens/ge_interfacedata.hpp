// ge_interfacedata: the dossier screen, the module "ge_interfacedata".
//
// The game's page viewer: pages of one photo and up to ten locale texts
// under one title, a previous and a next button to turn them, and one or
// two leave buttons (back and, by its style, onward). The country dossiers,
// the briefings and the treasure pages fill it (ge_game_dossiers.cpp,
// ge_tresor.cpp). The texts are drawn in black on the frame picture of
// screen 1, the page's photo small under them where the card has room; the
// photo and the title go on screen 0, which a photo-first screen shows
// alone, saying that a click goes on, until a click before each text page.
//
// A run ends with a click on a leave button: the class-wide result is 0 for
// back and 1 for onward, and it outlives the screen (a run left by a quit
// keeps the previous value). While the screen is built the item bar
// "inventory" is hidden and disabled; closing shows it as it was and
// enables it.
//
// Back styles: 0 the treasure screen's back arrow, 1 the pocket device's
// back arrow, 2 the treasure button's picture; other values: none. Onward
// styles: 0 the close button's picture, 2 the travel arrow; other values:
// none.
//
// Calls: the module manager (screens, module flags, waits, console),
// ge_button, ge_mouse, ge_font, ge_subtitle, ge_frontend (pictures),
// ge_zerlan (scaling), qx_driver (input), qx_screen, qx_xarray.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "qx_bitmap.hpp"
#include "qx_singleton.hpp"
#include "qx_xarraytemplate.hpp"

class ge_button;

// One page: its photo file and the locale indices of its texts (-1 for a
// key missing from the table).
struct ge_interfacedatapage {
  static constexpr int32_t kTexts = 10;
  int32_t count;
  int32_t texts[kTexts];
  char photofile[512];
  qx_bitmap* photo;  // loaded only while the page is the current one
};

class ge_interfacedata : public qx_singleton<ge_interfacedata>, public ge_gameenginemodule {
 public:
  ge_interfacedata();
  // Both run close first.
  ~ge_interfacedata() override;
  ge_interfacedata(const ge_interfacedata&) = delete;
  ge_interfacedata& operator=(const ge_interfacedata&) = delete;

  // The pages emptied, the item bar hidden, the buttons and the frame
  // built. A missing previous, next or frame picture is said on the console
  // and the building stops there.
  void init(const char* titlekey, int32_t backstyle, int32_t onwardstyle, int32_t photofirst);
  // A page of that photo, no text yet (the name cut at 511 characters).
  void addpage(const char* photofile);
  // A text on the last page; nothing without a page; an eleventh text of
  // a page is refused with a console line.
  void addtext(const char* key);
  // The page's photo (re)loaded and scaled to the screen; a missing file is
  // said on the console and the page keeps no photo.
  void loadbitmap(int32_t page);
  void freebitmap(int32_t page);
  void update() override;
  void display() override;
  // Undoes init: the item bar as it was (and enabled), the module out of
  // the list, every picture, page and button freed.
  void close();

  static int32_t getresult() { return result; }
  // 0 back, 1 onward; -1 before any run ended with a click.
  static inline int32_t result = -1;

  int32_t getnbpage() const { return pages ? pages->getnbcell() : 0; }
  const ge_interfacedatapage* getpage(int32_t index) const {
    return pages && index >= 0 && index < pages->getnbcell() ? pages->get(index) : nullptr;
  }
  int32_t getcurrentpage() const { return current; }
  int32_t gettitle() const { return title; }
  int32_t isphotofirst() const { return photofirst; }
  ge_button* getbackbutton() const { return back; }
  ge_button* getpreviousbutton() const { return previous; }
  ge_button* getnextbutton() const { return next; }
  ge_button* getonwardbutton() const { return onward; }

 private:
  void drawtitle();
  // The page's texts; the bottom of the last one (screen pixels).
  int32_t drawtexts();
  // The page's photo, small, in the card below that height when it fits.
  void drawphoto(int32_t below);
  void drawpage();

  qx_xarraytemplate<ge_interfacedatapage>* pages = nullptr;
  int32_t current = 0;
  int32_t started = 0;
  int32_t drawn = 0;
  int32_t title = -1;
  int32_t ending = 0;
  int32_t atfirst = 0, atlast = 0;
  int32_t redraw = 0;
  int32_t photofirst = 0;
  ge_button* back = nullptr;
  ge_button* previous = nullptr;
  ge_button* next = nullptr;
  ge_button* onward = nullptr;
  qx_bitmap* pictures[4] = {};  // the normal pictures of back, previous, next, onward
  qx_bitmap* frame = nullptr;
  int32_t itembarshown = 0;
};
