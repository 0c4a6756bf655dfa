// ge_menu: the front-end screens of the language choice, the title picture
// and the main menu.
//
// Each is a module the game flow adds over a page it loads itself; the flow
// reads the page's zones to learn what was chosen. A screen adds what a
// page file cannot: three-state buttons laid over the zones (normal, hover
// and pressed pictures, files ending in a, b and c), sliding in from the
// nearest screen corner, with each zone resized to exactly cover its
// button's normal picture, so that the page's click test and the pointer
// shape follow the button. The main menu also has a quit button of its own
// and shows the player's signature, rank picture and rank title.
//
// The pictures belong to the screen; its buttons only refer to them.
// Deleting a screen frees everything it holds and removes its module from
// the module manager by its name. A page or picture that cannot be found
// leaves the button with nothing to draw (a zone of size 0); nothing is
// printed.
//
// Calls: the module manager (pages, leave, module list), ge_page (zones),
// ge_frontend (pictures, zone buttons, signatures), ge_button, ge_mouse,
// ge_profilhelper (rank pictures), ge_interface_score (rank and title),
// ge_zerlan (profile record, signature, design scaling), ge_font, qx_bitmap,
// qx_mouse.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_profil.hpp"
#include "qx_bitmap.hpp"
#include "qx_singleton.hpp"

class ge_button;
class ge_mouse;

// ---- The language choice ("pages/langue.pge") ----

class ge_choselanguage : public ge_gameenginemodule, public qx_singleton<ge_choselanguage> {
 public:
  // Module "ge_choselanguage", priority 2.
  ge_choselanguage();
  ~ge_choselanguage() override;
  ge_choselanguage(const ge_choselanguage&) = delete;
  ge_choselanguage& operator=(const ge_choselanguage&) = delete;

  // The buttons' input; always 0.
  int32_t input(ge_mouse* mouse) override;
  // Builds the screen on the first call (the page is loaded after the
  // module is added), then hands the mouse to the buttons while it is
  // active and not blocked.
  void update() override;
  void display() override;
  // Finds the page, loads the pictures and lays the buttons over the zones
  // "francais" and "anglais".
  void init();

  ge_button* getfrenchbutton() const { return frenchbutton; }
  ge_button* getenglishbutton() const { return englishbutton; }

 private:
  qx_bitmap* normalfr = nullptr;
  qx_bitmap* normaluk = nullptr;
  qx_bitmap* pressedfr = nullptr;
  qx_bitmap* presseduk = nullptr;
  qx_bitmap* hoverfr = nullptr;
  qx_bitmap* hoveruk = nullptr;
  ge_button* frenchbutton = nullptr;
  ge_button* englishbutton = nullptr;
  int32_t initialised = 0;
};

// ---- The title picture ("pages/mainmenupicture_" + language + ".pge") ----

class ge_titlescreen : public ge_gameenginemodule, public qx_singleton<ge_titlescreen> {
 public:
  // Module "ge_titlescreen", priority 0.
  ge_titlescreen();
  ~ge_titlescreen() override;
  ge_titlescreen(const ge_titlescreen&) = delete;
  ge_titlescreen& operator=(const ge_titlescreen&) = delete;

  // After the title page of the engine's language is loaded: stretches its
  // zone "suite" over the screen and lays an invisible button over it.
  void init();
  // Hands the mouse to the button every frame; its click ends the loop.
  void update() override;
  // The page is the picture: nothing is drawn here.
  void display() override {}

  ge_button* getbutton() const { return button; }

 private:
  qx_bitmap* normal = nullptr;
  qx_bitmap* pressed = nullptr;
  qx_bitmap* hover = nullptr;
  ge_button* button = nullptr;
};

// ---- The main menu of one profile ("pages/mainmenu.pge" / "pages/mainmenu2.pge") ----

class ge_mainmenu : public ge_gameenginemodule, public qx_singleton<ge_mainmenu>, public ge_profilhelper {
 public:
  // Module "ge_mainmenu", priority 2; the rank pictures are loaded.
  ge_mainmenu();
  ~ge_mainmenu() override;
  ge_mainmenu(const ge_mainmenu&) = delete;
  ge_mainmenu& operator=(const ge_mainmenu&) = delete;

  // The profile slot shown, 0 or 1; set before the first update.
  void setprofileslot(int32_t slot) { profileslot = slot; }
  int32_t getprofileslot() const { return profileslot; }
  // 1 once the quit button was clicked (it also ends the frame loop).
  int32_t isquitrequested() const { return quitrequested; }

  // The buttons' input, then the quit button's click; always 0.
  int32_t input(ge_mouse* mouse) override;
  // Builds the menu on the first call, then routes the mouse as the
  // language choice does.
  void update() override;
  // Buttons, signature, rank picture and rank title of the slot's score.
  void display() override;
  // Signature of the slot, pictures, buttons over "startgame", "return"
  // and "option", the quit button, the enlarged signature for "picture".
  void init(int32_t slot);

  ge_button* getstartbutton() const { return startbutton; }
  ge_button* getreturnbutton() const { return returnbutton; }
  ge_button* getoptionbutton() const { return optionbutton; }
  ge_button* getquitbutton() const { return quitbutton; }

 private:
  // Normal, hover, pressed pictures, each of start, return, option, quit.
  enum : int32_t { kStart, kReturn, kOption, kQuit, kButtons };
  qx_bitmap* normals[kButtons] = {};
  qx_bitmap* hovers[kButtons] = {};
  qx_bitmap* presseds[kButtons] = {};
  ge_button* startbutton = nullptr;
  ge_button* returnbutton = nullptr;
  ge_button* optionbutton = nullptr;
  ge_button* quitbutton = nullptr;
  int32_t initialised = 0;
  int32_t quitrequested = 0;
  int32_t profileslot = 0;
  qx_bitmap* signature = nullptr;  // "pic01", 48 x 24
  qx_bitmap* picture = nullptr;    // "picture", the signature at the size of the zone
};
