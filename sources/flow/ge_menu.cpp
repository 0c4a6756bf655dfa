// ge_menu: the language choice, the title picture and the main menu (see
// ge_menu.hpp).
#include "ge_menu.hpp"

#include <string>

#include "ge_button.hpp"
#include "ge_font.h"
#include "ge_frontend.hpp"
#include "ge_interface_score.hpp"
#include "ge_mouse.hpp"
#include "ge_page.hpp"
#include "ge_zerlan.hpp"
#include "qx_mouse.h"

namespace {

constexpr const char* kClick = "sounds/n00_sf01.snd";
constexpr const char* kBack = "sounds/n00_sf04.snd";

// The hover picture and the click of a front-end button, which slides in
// from the nearest screen corner.
ge_button* finishbutton(ge_button* button, qx_bitmap* hover, const char* sound) {
  // Passes a null button through, so callers can hand over a maker's result unchecked.
  if (!button) return nullptr;
  button->sethoverbitmap(hover);
  button->setsound(sound);
  button->slidein();
  return button;
}

// A button over the page's zone, the zone cut to the normal picture.
ge_button* zonebutton(ge_page* page, const char* zone, qx_bitmap* normal, qx_bitmap* hover, qx_bitmap* pressed,
                      const char* sound) {
  return finishbutton(ge_frontend_zonebutton(page, zone, normal, pressed, 1), hover, sound);
}

// A deleted screen leaves the module list (when the manager still exists).
void removemodule(const char* name) {
  // Only peeks at the engine, as a screen may be deleted after it.
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule(name);
}

// Takes the pointer by reference and clears it, so the display and input loops, which test for
// null, skip a deleted button.
void deletebutton(ge_button*& button) {
  delete button;
  button = nullptr;
}

// The mouse goes to the screen's input only when it moved or a button
// changed, and no screen has taken that input already.
void routeinput(ge_gameenginemodule* screen) {
  ge_mouse* mouse = ge_mouse::getinstance();
  if (mouse->hasactivity() && !ge_mouse::isinputblocked()) screen->input(mouse);
}

}  // namespace

// ---- The language choice ----

ge_choselanguage::ge_choselanguage() {
  setname("ge_choselanguage");
  setpriority(2);
}

ge_choselanguage::~ge_choselanguage() {
  // Buttons first, then the pictures they were given; the other destructors here keep the same
  // order.
  deletebutton(frenchbutton);
  deletebutton(englishbutton);
  for (qx_bitmap** p : {&normalfr, &normaluk, &pressedfr, &presseduk, &hoverfr, &hoveruk}) ge_frontend_free(p);
  removemodule("ge_choselanguage");
}

void ge_choselanguage::init() {
  ge_page* page = ge_frontend_findpage("pages/langue.pge");
  normalfr = ge_frontend_load("bitmaps/n00_fm01_fe02a_fr.lmd");
  normaluk = ge_frontend_load("bitmaps/n00_fm01_fe02a_uk.lmd");
  pressedfr = ge_frontend_load("bitmaps/n00_fm01_fe02c_fr.lmd");
  presseduk = ge_frontend_load("bitmaps/n00_fm01_fe02c_uk.lmd");
  hoverfr = ge_frontend_load("bitmaps/n00_fm01_fe02b_fr.lmd");
  hoveruk = ge_frontend_load("bitmaps/n00_fm01_fe02b_uk.lmd");
  // The zone names come from the page file and must match it exactly.
  frenchbutton = zonebutton(page, "francais", normalfr, hoverfr, pressedfr, kClick);
  englishbutton = zonebutton(page, "anglais", normaluk, hoveruk, presseduk, kClick);
}

int32_t ge_choselanguage::input(ge_mouse* mouse) {
  for (ge_button* b : {frenchbutton, englishbutton})
    if (b) b->input(mouse);
  // The clicks are not acted on here; they stay readable in the states of the two buttons.
  return 0;
}

void ge_choselanguage::update() {
  // Loading waits for the first update, so constructing the screen costs nothing and the page need
  // only be loaded by then.
  if (!initialised) {
    init();
    initialised = 1;
  }
  routeinput(this);
}

void ge_choselanguage::display() {
  for (ge_button* b : {frenchbutton, englishbutton})
    if (b) b->display();
}

// ---- The title picture ----

ge_titlescreen::ge_titlescreen() { setname("ge_titlescreen"); }

ge_titlescreen::~ge_titlescreen() {
  deletebutton(button);
  for (qx_bitmap** p : {&normal, &pressed, &hover}) ge_frontend_free(p);
  removemodule("ge_titlescreen");
}

void ge_titlescreen::init() {
  // There is one title page per language: the code "fr" would give pages/mainmenupicture_fr.pge.
  const std::string name = std::string("pages/mainmenupicture_") + ge_gameengine::getinstance()->getlanguage() + ".pge";
  ge_page* page = ge_frontend_findpage(name.c_str());
  normal = ge_frontend_load("bitmaps/n00_fg_fe30a.lmd");
  pressed = ge_frontend_load("bitmaps/n00_fg_fe30b.lmd");
  hover = ge_frontend_load("bitmaps/n00_fg_fe30c.lmd");
  const int32_t width = ge_zerlan_scalex(1024), height = ge_zerlan_scaley(768);
  if (page) {
    // Stretches the page's "suite" event over the whole scaled screen, the same area as the button
    // made below.
    const int32_t i = page->findevent("suite");
    page->seteventx1(i, 0);
    page->seteventy1(i, 0);
    page->seteventx2(i, width);
    page->seteventy2(i, height);
  }
  // The button covers the full screen, so a click anywhere ends the title picture.
  button = new ge_button(normal, ge_vec2d(0, 0), ge_vec2d(width, height), -1);
  if (!button) return;
  button->setpressedbitmap(pressed);
  button->sethoverbitmap(hover);
  button->enable();
}

void ge_titlescreen::update() {
  qx_mouse_resetpower();
  // Nothing here calls init, unlike the other two screens: whoever shows the title picture must do
  // so first, and until then update ends here.
  if (!button) return;
  button->input(ge_mouse::getinstance());
  // Leaves the engine's loop; the code that started the loop decides what comes next.
  if (button->getstate() == GE_BUTTON_CLICKED) ge_gameengine::getinstance()->exitloop();
}

// ---- The main menu ----

namespace {

// The page and score of profile slot 0 or 1; no page for another slot.
struct menuslot {
  // Null marks a slot that is neither 0 nor 1; init and display test it before they use the slot.
  const char* page = nullptr;
  int32_t score = 0;
};

menuslot slotof(int32_t slot) {
  // The score is asked for only after this test, so a bad slot never reaches ge_zerlan.
  if (slot != 0 && slot != 1) return {};
  return {slot == 0 ? "pages/mainmenu.pge" : "pages/mainmenu2.pge", ge_zerlan::getinstance()->getscore(slot)};
}

}  // namespace

ge_mainmenu::ge_mainmenu() {
  setname("ge_mainmenu");
  setpriority(2);
}

ge_mainmenu::~ge_mainmenu() {
  for (ge_button** b : {&startbutton, &returnbutton, &optionbutton, &quitbutton}) deletebutton(*b);
  for (int32_t i = 0; i < kButtons; ++i) {
    ge_frontend_free(&normals[i]);
    ge_frontend_free(&hovers[i]);
    ge_frontend_free(&presseds[i]);
  }
  ge_frontend_free(&signature);
  ge_frontend_free(&picture);
  removemodule("ge_mainmenu");
}

void ge_mainmenu::init(int32_t slot) {
  signature = ge_frontend_newsignature("pic01");
  const menuslot s = slotof(slot);
  // The page test also guards the array index: s.page is set only for slots 0 and 1.
  if (s.page && signature)
    ge_zerlan::unpacksignature(ge_zerlan::getinstance()->getprofiles()->slot[slot].signature, signature->getbitmap());
  ge_page* page = s.page ? ge_frontend_findpage(s.page) : nullptr;

  // Indexed by kStart, kReturn, kOption and kQuit, so the order must agree with those constants.
  static constexpr const char* kStems[kButtons] = {"bitmaps/n00_fm08_fe01", "bitmaps/n00_fm08_fe02",
                                                   "bitmaps/n00_fm08_fe03", "bitmaps/n00_fm08_fe04"};
  for (int32_t i = 0; i < kButtons; ++i) {
    const std::string stem = kStems[i];
    // The last letter of the file name picks the state: a for normal, b for hover, c for pressed.
    normals[i] = ge_frontend_load((stem + "a.lmd").c_str());
    hovers[i] = ge_frontend_load((stem + "b.lmd").c_str());
    presseds[i] = ge_frontend_load((stem + "c.lmd").c_str());
  }
  startbutton = zonebutton(page, "startgame", normals[kStart], hovers[kStart], presseds[kStart], kClick);
  returnbutton = zonebutton(page, "return", normals[kReturn], hovers[kReturn], presseds[kReturn], kBack);
  optionbutton = zonebutton(page, "option", normals[kOption], hovers[kOption], presseds[kOption], kClick);
  quitbutton = finishbutton(ge_frontend_button(ge_vec2d(922, 33), normals[kQuit], presseds[kQuit]), hovers[kQuit], kBack);

  // The signature is shown enlarged to the zone "picture" (none for a zone
  // without area).
  const ge_frontendzone z = ge_frontend_getzone(page, "picture");
  // Only the size of the zone matters here; display looks up its position when it draws.
  picture = ge_frontend_newzonepicture("picture", ge_vec2d(z.right - z.left, z.bottom - z.top));
}

int32_t ge_mainmenu::input(ge_mouse* mouse) {
  // All four buttons take the mouse before the quit test, which needs the state from this very
  // call.
  for (ge_button* b : {startbutton, returnbutton, optionbutton, quitbutton})
    if (b) b->input(mouse);
  if (quitbutton && quitbutton->getstate() == GE_BUTTON_CLICKED) {
    ge_gameengine::getinstance()->exitloop();
    // Tells a quit apart from other ways out of the loop, since exitloop alone carries no reason.
    quitrequested = 1;
  }
  return 0;
}

void ge_mainmenu::update() {
  if (!initialised) {
    // Uses profileslot as it stands at the first update, so the slot must be chosen before then. A
    // later change would alter the score and zone on display but not the signature.
    init(profileslot);
    initialised = 1;
  }
  routeinput(this);
}

void ge_mainmenu::display() {
  // Read again at each display, so a score that changes while the menu is open shows at once. A
  // slot other than 0 or 1 counts as score 0.
  const menuslot s = slotof(profileslot);
  for (ge_button* b : {startbutton, returnbutton, optionbutton, quitbutton})
    if (b) b->display();
  if (s.page) {
    const ge_frontendzone z = ge_frontend_getzone(ge_frontend_findpage(s.page), "picture");
    ge_frontend_drawsignature(signature, picture, ge_vec2d(z.left, z.top));
  }
  qx_bitmap* rank = getrankpicture(s.score);
  // Without a rank picture the width is 0 and the title starts right at the centre line.
  const int32_t w = rank ? rank->getsizex() : 0;
  // Centres the picture on x 512 and starts the title at its right edge. At a scale of one, a
  // picture 100 wide covers 462 to 562 and the title begins at 562.
  ge_frontend_draw(rank, ge_zerlan_scalex(512) - w / 2, ge_zerlan_scaley(414));
  const char16_t* title = ge_interface_score::gettitle(ge_interface_score::getrank(s.score));
  ge_font_drawtext(1, title, static_cast<float>(ge_zerlan_scalex(512) + w / 2),
                   static_cast<float>(ge_zerlan_scaley(489)), 255, 255, 255, 0, 0);
}
