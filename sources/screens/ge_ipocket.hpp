// ge_ipocket: the pocket device hub, the module "ge_ipocket".
//
// The pocket device's menu: five buttons lead to the treasures (0), the
// world map (1), the video phone (3) and the inbox (4), or close the device
// (2). The hub lives for one showing: a click records the button's value in
// the class-wide choice, asks the frame loop to end and deletes the hub
// inside its own update; the game flow (ge_game::openipocket) reads the
// choice afterwards and runs the chosen screen. The phone, world-map and
// mail buttons react only on the left eight tenths of their width and only
// where their picture is not transparent.
//
// Calls: the module manager (screens, module list), ge_button, ge_mouse,
// ge_inventory (closed at once; its pocket-device look picks the mail
// picture), ge_frontend (pictures), ge_zerlan (scaling), qx_screen.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "qx_bitmap.hpp"
#include "qx_singleton.hpp"

class ge_button;

enum : int32_t {
  GE_IPOCKET_TREASURES = 0,
  GE_IPOCKET_WORLDMAP = 1,
  GE_IPOCKET_CLOSE = 2,
  GE_IPOCKET_PHONE = 3,
  GE_IPOCKET_MESSAGES = 4,
};

class ge_ipocket : public qx_singleton<ge_ipocket>, public ge_gameenginemodule {
 public:
  // Names the module and closes the item bar at once.
  ge_ipocket();
  // Frees the pictures and buttons and takes the module out of the list.
  ~ge_ipocket() override;
  ge_ipocket(const ge_ipocket&) = delete;
  ge_ipocket& operator=(const ge_ipocket&) = delete;

  // Pictures and buttons; the backdrop drawn on screen 0; the module added.
  void init();
  void update() override;
  void display() override;

  // The button of the last showing that ended with a click.
  static inline int32_t choice = 0;

  // Treasures, close, phone, world map, mail; null before init.
  ge_button* getbutton(int32_t index) const { return index >= 0 && index < kButtons ? buttons[index] : nullptr; }
  static constexpr int32_t kButtons = 5;

 private:
  qx_bitmap* frame = nullptr;
  qx_bitmap* decoration = nullptr;
  qx_bitmap* backdrop = nullptr;
  ge_button* buttons[kButtons] = {};
};
