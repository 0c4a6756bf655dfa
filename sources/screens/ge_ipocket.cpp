/*
 * Runs one showing of the pocket device menu: init loads the pictures, builds the buttons from a
 * constant table and adds the hub to the module manager, after which update and display work on
 * those same buttons. The table rows, the button array, the mail index and the click order share
 * one numbering, so they must change together. The clicked row's value goes into a static member,
 * so it can still be read once the hub has deleted itself.
 */
#include "ge_ipocket.hpp"

#include "ge_button.hpp"
#include "ge_frontend.hpp"
#include "ge_inventory.hpp"
#include "ge_mouse.hpp"
#include "ge_zerlan.hpp"
#include "qx_screen.h"

namespace {

struct ipocketbutton {
  int32_t x, y;            // design units
  const char* normal;      // the mail button's when no new mail is shown
  const char* pressed;
  const char* hover;
  int32_t choice;
  int32_t narrow;          // 1: left 8/10 of the width, alpha above 0
};

// In the order the buttons take the mouse.
constexpr ipocketbutton kButtontable[ge_ipocket::kButtons] = {
    {20, 600, "bitmaps/n00_fp_fe04a.lmd", "bitmaps/n00_fp_fe04c.lmd", "bitmaps/n00_fp_fe04b.lmd", GE_IPOCKET_TREASURES, 0},
    {896, 600, "bitmaps/n00_fp_fe03a.lmd", "bitmaps/n00_fp_fe03c.lmd", "bitmaps/n00_fp_fe03b.lmd", GE_IPOCKET_CLOSE, 0},
    {100, 30, "bitmaps/n00_fp_fe05a.lmd", "bitmaps/n00_fp_fe05b.lmd", "bitmaps/n00_fp_fe05c.lmd", GE_IPOCKET_PHONE, 1},
    {513, 30, "bitmaps/n00_fp_fe06a.lmd", "bitmaps/n00_fp_fe06b.lmd", "bitmaps/n00_fp_fe06c.lmd", GE_IPOCKET_WORLDMAP, 1},
    {272, 445, "bitmaps/n00_fp_fe07a.lmd", "bitmaps/n00_fp_fe07b.lmd", "bitmaps/n00_fp_fe07c.lmd", GE_IPOCKET_MESSAGES, 1},
};
// Row of kButtontable whose normal picture init may replace; it must follow that row if the table
// is reordered.
constexpr int32_t kMail = 4;
// The order in which clicks are taken: treasures, close, world map, phone,
// mail.
constexpr int32_t kClickorder[ge_ipocket::kButtons] = {0, 1, 3, 2, 4};

void drawpicture(qx_bitmap* picture, int32_t x, int32_t y, int32_t mode) {
  if (picture) qx_screen_drawbitmap(x, y, picture->getbitmap(), mode, 255, 255, 255, 255);
}

}  // namespace

ge_ipocket::ge_ipocket() {
  setname("ge_ipocket");
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->closenow();
}

ge_ipocket::~ge_ipocket() {
  ge_frontend_free(&frame);
  ge_frontend_free(&decoration);
  ge_frontend_free(&backdrop);
  for (ge_button*& b : buttons) {
    delete b;
    b = nullptr;
  }
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule("ge_ipocket");
}

void ge_ipocket::init() {
  frame = ge_frontend_loadscaled("bitmaps/n00_fp_ms01_fe02.lmd");
  decoration = ge_frontend_loadscaled("bitmaps/n00_fp_fe08.lmd");
  const ge_inventory* bar = ge_inventory::peekinstance();
  const bool mail = bar && bar->getipocketicon() == GE_IPOCKET_MAIL;
  for (int32_t i = 0; i < kButtons; ++i) {
    const ipocketbutton& t = kButtontable[i];
    // The bar's look is read once, before the loop, so mail arriving while the hub is up does not
    // change this picture. Without a bar the table's picture is used.
    const char* normal = i == kMail && mail ? "bitmaps/n00_fp_fe07d.lmd" : t.normal;
    ge_button* b = new ge_button(normal, ge_zerlan_scalex(t.x), ge_zerlan_scaley(t.y), 0, 0, -1,
                                 "sounds/n00_sf01.snd");
    if (!b) continue;
    b->loadpressedbitmap(t.pressed);
    b->loadhoverbitmap(t.hover);
    if (t.narrow) {
      // Whole-number arithmetic: a button 300 pixels wide becomes 240.
      b->setsize(b->getsize().x * 8 / 10, b->getsize().y);
      b->setalpha(0);
    }
    buttons[i] = b;
  }
  ge_gameengine* engine = ge_gameengine::getinstance();
  backdrop = ge_frontend_loadscaled("bitmaps/n00_fg_fe40a.lmd");
  // The backdrop is painted once, on screen 0; display draws on screen 1 and does not repeat it.
  engine->setscreen(0);
  drawpicture(backdrop, 0, 0, 0);
  engine->addmodule(this);
}

void ge_ipocket::update() {
  ge_mouse* mouse = ge_mouse::peekinstance();
  for (ge_button* b : buttons)
    if (b && mouse) b->input(mouse);
  // Every button has had its input by now, and the first clicked one in this order wins. If phone
  // (row 2) and world map (row 3) were both clicked, row 3 is met first and choice becomes 1.
  for (int32_t i : kClickorder) {
    if (!buttons[i] || buttons[i]->getstate() != GE_BUTTON_CLICKED) continue;
    choice = kButtontable[i].choice;
    ge_gameengine::getinstance()->exitloop();
    // Nothing of the hub is touched after this.
    deleteinstance();
    // Leaves at once, since another turn of the loop would read buttons, a member of the deleted
    // hub.
    return;
  }
}

void ge_ipocket::display() {
  ge_gameengine::getinstance()->setscreen(1);
  drawpicture(frame, 0, 0, 0);
  drawpicture(decoration, ge_zerlan_scalex(272), ge_zerlan_scaley(30), 8);
  for (ge_button* b : buttons)
    if (b) b->display();
}
