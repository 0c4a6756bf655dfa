// ge_messagebox: the game's modal question (see ge_messagebox.hpp).
#include "ge_messagebox.hpp"

#include <initializer_list>

#include "ge_button.hpp"
#include "ge_cursor.hpp"
#include "ge_font.h"
#include "ge_frontend.hpp"
#include "ge_game.hpp"
#include "ge_mouse.hpp"
#include "ge_subtitle.h"
#include "ge_zerlan.hpp"
#include "qx_bitmap.h"
#include "qx_joystick.h"
#include "qx_keyboard.h"
#include "qx_screen.h"
#include "qx_str.h"

namespace {

int32_t boxopen = 0;  // 1 while a question runs

constexpr int32_t kEscape = 27;
constexpr char kInventory[] = "inventory";

// A picture resized to the screen from the design screen; null when it does
// not load.
qx_bitmap* loadscaled(const char* name) {
  // The picture is resized by its own design size, so it keeps its share of the screen at any
  // resolution. A null result may be passed on: drawat, release and makebutton all test for it.
  qx_bitmap* b = qx_bitmap::load(name);
  if (b) b->changesize(ge_zerlan_scalex(b->getsizex()), ge_zerlan_scaley(b->getsizey()));
  return b;
}

void drawat(qx_bitmap* b, int32_t x, int32_t y) {
  if (b) qx_screen_drawbitmap(x, y, b->getbitmap(), 0, 255, 255, 255, 255);
}

// Takes the pointer by reference so that the owner's copy is cleared too, and a second release of
// the same member does nothing.
void release(qx_bitmap*& b) {
  if (b) b->free();
  b = nullptr;
}

// A button over its three pictures (normal, hover, pressed), sliding in to
// the design position.
ge_button* makebutton(qx_bitmap* const pictures[3], int32_t x, int32_t y, const char* sound) {
  // The size comes from a picture loadscaled has already resized, so it is not scaled again; x and
  // y are still design units and are. The array runs normal, hover, pressed, which is why index 2
  // goes to the pressed picture and index 1 to the hover one.
  auto* button = new ge_button();
  if (!button) return nullptr;
  if (pictures[0]) button->setsize(pictures[0]->getsizex(), pictures[0]->getsizey());
  button->setposition(ge_zerlan_scalex(x), ge_zerlan_scaley(y));
  button->setnormalbitmap(pictures[0]);
  button->setpressedbitmap(pictures[2]);
  button->sethoverbitmap(pictures[1]);
  button->setsound(sound);
  button->slidein();
  return button;
}

// The stem "bitmaps/n00_fm02_fe03" gives "bitmaps/n00_fm02_fe03a.lmd" for index 0, then the b and
// c files, in the order makebutton expects.
void loadbutton(qx_bitmap* pictures[3], const char* stem) {
  static constexpr const char* kEnds[3] = {"a.lmd", "b.lmd", "c.lmd"};
  for (int32_t i = 0; i < 3; ++i) {
    char name[512];
    qx_str_copy(name, stem);
    qx_str_append(name, kEnds[i]);
    pictures[i] = loadscaled(name);
  }
}

}  // namespace

ge_messagebox::ge_messagebox() {
  setname("ge_messagebox");
  setpriority(20);
}

ge_messagebox::~ge_messagebox() {
  if (built) free();
}

void ge_messagebox::setkey(const char* text) {
  // With 12 bytes in key, i stops at 11 at the latest, which leaves key[11] for the terminator. A
  // null text gives an empty key.
  size_t i = 0;
  for (; text && text[i] && i < sizeof key - 1; ++i) key[i] = text[i];
  key[i] = 0;
}

// ---- Build and free ----

void ge_messagebox::build() {
  // Both screens are saved before display draws anything of the box, so the copies hold what lay
  // beneath it. The form must be set by now, because it decides the pictures and buttons made
  // here.
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->setscreen(0);
  savedoverlay = ge_frontend_savescreen("ptr_topbackground_save");
  engine->setscreen(1);
  savedscene = ge_frontend_savescreen("ptr_background_save");

  if (form == GE_MESSAGEBOX_QUIT) {
    box = loadscaled("bitmaps/n00_fg_fe19.lmd");
    overlaypicture = loadscaled("bitmaps/n00_fg_fe20.lmd");
  } else {
    box = loadscaled("bitmaps/n00_fm03_fe02.lmd");
    char name[512];
    qx_str_copy(name, "bitmaps/n00_fm03_fe01c_");
    qx_str_append(name, engine->getlanguage());
    qx_str_append(name, ".lmd");
    overlaypicture = loadscaled(name);
  }

  if (form == GE_MESSAGEBOX_NOTICE) {
    loadbutton(first, "bitmaps/n00_fm02_fe03");
    firstbutton = makebutton(first, 416, 540, "sounds/n00_sf01.snd");
  } else if (form == GE_MESSAGEBOX_YESNO || form == GE_MESSAGEBOX_QUIT) {
    loadbutton(first, "bitmaps/n00_fm02_fe03");
    loadbutton(second, "bitmaps/n00_fm02_fe04");
    firstbutton = makebutton(first, 606, 540, "sounds/n00_sf01.snd");
    secondbutton = makebutton(second, 225, 540, "sounds/n00_sf03.snd");
  }
  // The key that opened the quit box must not answer it.
  if (form == GE_MESSAGEBOX_QUIT) qx_keyboard_inkey();
  built = 1;
}

void ge_messagebox::free() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  // The saved pictures have to be drawn before the loop below releases them. Screen 1 is left
  // selected for drawing, so a caller that needs another one must select it again.
  engine->setscreen(0);
  drawat(savedoverlay, 0, 0);
  engine->setscreen(1);
  drawat(savedscene, 0, 0);
  for (qx_bitmap** b : {&box, &overlaypicture, &savedscene, &savedoverlay}) release(*b);
  for (int32_t i = 0; i < 3; ++i) {
    release(first[i]);
    release(second[i]);
  }
  delete firstbutton;
  delete secondbutton;
  firstbutton = secondbutton = nullptr;
  // Clearing the flag keeps the destructor from drawing and freeing a second time after an
  // explicit call.
  built = 0;
}

// ---- Frames ----

void ge_messagebox::update() {
  // Building waits for the first update because ge_messagebox_ask sets the form and key after
  // adding the module but before running the loop.
  if (!built) build();
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_mouse* mouse = ge_mouse::getinstance();
  // Stores the number and asks the loop to end; ge_messagebox_ask picks it up with getresult once
  // run returns.
  auto answer = [&](int32_t value) {
    result = value;
    engine->exitloop();
  };
  switch (form) {
    case GE_MESSAGEBOX_NOTICE:
      if (firstbutton) {
        firstbutton->input(mouse);
        if (firstbutton->getstate() == GE_BUTTON_CLICKED) answer(1);
      }
      break;
    case GE_MESSAGEBOX_YESNO:
      // The left button goes first, and its click leaves the switch before the right button gets
      // any input, so one frame cannot give both answers.
      if (secondbutton) {
        secondbutton->input(mouse);
        if (secondbutton->getstate() == GE_BUTTON_CLICKED) {
          answer(0);
          break;
        }
      }
      if (firstbutton) {
        firstbutton->input(mouse);
        if (firstbutton->getstate() == GE_BUTTON_CLICKED) answer(1);
      }
      break;
    case GE_MESSAGEBOX_QUIT: {
      int32_t j = qx_joystick_getbutton(0, 9);
      int32_t k = qx_keyboard_inkey();
      qx_keyboard_outkey(k);
      // The joystick answers on release, not on press: readings of 0, 1, 2, 0 over four updates
      // answer at the fourth. As previousjoystick starts at 0, a button that is up when the box
      // opens answers nothing.
      if (k == kEscape || (j == 0 && (previousjoystick == 1 || previousjoystick == 2))) {
        answer(2);
        qx_keyboard_inkey();
      } else if (secondbutton && (secondbutton->input(mouse), secondbutton->getstate() == GE_BUTTON_CLICKED)) {
        answer(2);
      } else if (firstbutton && (firstbutton->input(mouse), firstbutton->getstate() == GE_BUTTON_CLICKED)) {
        answer(3);
      }
      previousjoystick = j;
      break;
    }
    case GE_MESSAGEBOX_TEXT:
      // The flag is set by display, so the first update finds 0 and the words are drawn once
      // before a later update ends the loop.
      if (textdrawn) answer(4);
      break;
    default:
      break;
  }
}

void ge_messagebox::display() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->setscreen(1);
  // The box and its words are drawn on the first call only; later calls just repair the area
  // around the buttons. A key with no text leaves the box without words but still sets textdrawn,
  // so the text form can end.
  if (!textdrawn) {
    drawat(box, 0, 0);
    if (overlay) {
      engine->setscreen(0);
      drawat(overlaypicture, 0, 0);
      engine->setscreen(1);
    }
    if (const char16_t* text = ge_subtitle_gettext(ge_subtitle_find(key))) {
      int32_t y = ge_zerlan_scaley(form == GE_MESSAGEBOX_TEXT ? 284 : 80);
      ge_font_drawtext(1, text, static_cast<float>(ge_zerlan_scalex(512)), static_cast<float>(y), 255, 255, 255, 13, 1);
    }
    textdrawn = 1;
  }
  // The box's pixels put back under the buttons, which may have moved.
  auto restore = [this](int32_t x, int32_t y, int32_t w, int32_t h) {
    // Source and destination use the same coordinates because the box was drawn at 0, 0.
    if (box) qx_screen_drawbitmapblock(x, y, x, y, w, h, box->getbitmap(), 0, 255, 255, 255, 255);
  };
  if (form == GE_MESSAGEBOX_NOTICE && firstbutton) {
    ge_vec2d p = firstbutton->getposition(), s = firstbutton->getsize();
    restore(p.x, p.y, s.x, s.y);
    firstbutton->display();
  } else if ((form == GE_MESSAGEBOX_YESNO || form == GE_MESSAGEBOX_QUIT) && firstbutton && secondbutton) {
    ge_vec2d a = firstbutton->getposition(), s = firstbutton->getsize(), b = secondbutton->getposition();
    // One block covers both buttons and the gap between them, from the left button's top left
    // corner to the right one's bottom right. At rest, in design units, its width is 606 - 225 =
    // 381 plus the width of a button, so the first button must stay to the right of the second.
    restore(b.x, b.y, a.x - b.x + s.x, a.y - b.y + s.y);
    if (form == GE_MESSAGEBOX_YESNO) {
      firstbutton->display();
      secondbutton->display();
    } else {
      secondbutton->display();
      firstbutton->display();
    }
  }
}

// ---- The question ----

int32_t ge_messagebox_isopen() { return boxopen; }

int32_t ge_messagebox_ask(const char* key, int32_t form, int32_t overlay) {
  // A nested question is refused before any state is touched, so the running box and its saved
  // values are undisturbed.
  if (boxopen) return -1;
  boxopen = 1;
  ge_gameengine* engine = ge_gameengine::getinstance();
  // Pending leave and quit requests are set aside so that they do not count against the box's own
  // loop; they are raised again at the end.
  int32_t wasleaving = engine->isexit(), wasquitting = engine->isquit();
  engine->resetexit();
  engine->resetquit();
  engine->pushlevel();

  ge_messagebox* box = ge_messagebox::getinstance();
  ge_cursor* cursor = ge_cursor::getinstance();
  int32_t shown = cursor->isshown(), locked = cursor->getlock();
  cursor->show();
  cursor->setlock(1);
  int32_t displayed = engine->getdisplayscreen();
  engine->setdisplayscreen(1);
  int32_t drawing = engine->getscreen();
  int32_t bardisplayed = engine->getmoduleflagdisplay(kInventory);
  int32_t barenabled = engine->getmoduleflagenabled(kInventory);
  engine->exec_resetmoduleflagdisplay(kInventory);
  engine->exec_resetmoduleflagenabled(kInventory);

  // Before any locale is loaded (the first language choice, a notice at
  // start-up) the table is empty and the box would have no words: it reads
  // them from the locale of the language the game speaks, or the host's
  // when none is chosen yet (the language the player is about to choose or
  // meets in the language page), and leaves the table empty again for the
  // flow's own load.
  const bool borrowed = ge_subtitle_getnbentry() == 0;
  if (borrowed) {
    const char* code = engine->getlanguage();
    ge_game::loadlocale(*code ? code : ge_game::languagecode(ge_game::hostlanguage()));
  }
  int32_t answer = -1;
  if (box) {
    box->setoverlay(overlay);
    // This is a second level on top of the one pushed above, and each has its own poplevel below.
    engine->pushlevel();
    engine->addmodule(box);
    box->setform(form);
    box->setkey(key);
    engine->run();
    // The result has to be read before deleteinstance destroys the box. It starts at -1, which is
    // what remains when the loop ends without an answer.
    answer = box->getresult();
    engine->removemodule("ge_messagebox");
    engine->poplevel();
    // Destroying the box draws the saved screens back through free, so this comes before the
    // drawing screen is restored below.
    ge_messagebox::deleteinstance();
  }
  if (borrowed) ge_subtitle_freeall();

  // The flags were cleared above whatever their value, so only those that had been set are raised
  // again.
  if (bardisplayed) engine->exec_setmoduleflagdisplay(kInventory);
  if (barenabled) engine->exec_setmoduleflagenabled(kInventory);
  engine->setscreen(drawing);
  engine->setdisplayscreen(displayed);
  cursor->setlock(locked);
  if (!shown) cursor->hide();
  engine->poplevel();
  // The old requests are renewed only after the box's levels are gone, so that they reach the loop
  // that was running before the question.
  if (wasleaving) engine->exitloop();
  if (wasquitting) engine->quit();
  boxopen = 0;
  return answer;
}
