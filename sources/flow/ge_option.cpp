// ge_option: the options screen (see ge_option.hpp).
#include "ge_option.hpp"

#include "ge_audio.hpp"
#include "ge_button.hpp"
#include "ge_frontend.hpp"
#include "ge_game.hpp"
#include "ge_mouse.hpp"
#include "ge_screenbutton.hpp"
#include "ge_zerlan.hpp"
#include "qx_mouse.h"
#include "qx_screen.h"

namespace {

// Shared by every opening of the screen: neither init nor the destructor touches them. 607 is
// where value 128 lands, 360 + 128 * 495 / 256 = 360 + 247.
int32_t knobs[GE_OPTION_KNOBS] = {607, 607, 607};

// The knob's top edge of slider i, design units.
int32_t knobtop(int32_t i) { return 58 + 180 * i; }

}  // namespace

// The division drops the fraction, so value 255 gives 360 + 493 = 853; positions 854 and 855 are
// reached only by dragging.
int32_t ge_option_knobposition(int32_t value) {
  value = value < 0 ? 0 : value > 255 ? 255 : value;
  return GE_OPTION_KNOBMIN + value * 495 / 256;
}

// Rounds up so that every position a value gives reads back as that value.
int32_t ge_option_knobvalue(int32_t position) {
  position = position < GE_OPTION_KNOBMIN ? GE_OPTION_KNOBMIN : position > GE_OPTION_KNOBMAX ? GE_OPTION_KNOBMAX : position;
  // Adding 494, one less than the divisor, rounds the quotient up. Position 607 gives (247 * 256 +
  // 494) / 495 = 128, where plain division would give 127 and the value would drift down at each
  // reading.
  const int32_t value = ((position - GE_OPTION_KNOBMIN) * 256 + 494) / 495;
  // Positions 854 and 855 work out to 256, which would become 0 in the profile's byte.
  return value > 255 ? 255 : value;
}

int32_t ge_option_getknob(int32_t index) { return index >= 0 && index < GE_OPTION_KNOBS ? knobs[index] : 0; }

ge_option::ge_option() { setname("ge_option"); }

ge_option::~ge_option() {
  ge_frontend_free(&background);
  delete backbutton;
  delete creditsbutton;
  backbutton = creditsbutton = nullptr;
  ge_frontend_free(&knob);
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule("ge_option");
}

void ge_option::init() {
  background = ge_frontend_loadscaled("bitmaps/n00_fm09_fe01.lmd");
  backbutton = ge_screenbutton_make("bitmaps/n00_fm08_fe02", 40, 620, "sounds/n00_sf04.snd");
  creditsbutton = ge_screenbutton_make("bitmaps/n00_fm09_fe05", 820, 620, "sounds/n00_sf01.snd");
  knob = ge_frontend_loadscaled("bitmaps/n00_fm09_fe02.lmd");
  dragged = -1;
}

// Moves the knob only: the profile and the audio volumes are left as they are. An index outside
// 0..2 is ignored.
void ge_option::setknob(int32_t index, int32_t value) {
  if (index >= 0 && index < GE_OPTION_KNOBS) knobs[index] = ge_option_knobposition(value);
}

void ge_option::update() {
  ge_mouse* mouse = ge_mouse::getinstance();
  if (backbutton) backbutton->input(mouse);
  if (creditsbutton) creditsbutton->input(mouse);

  const int32_t left = qx_mouse_getleftbutton();
  if (left == 1 && knob) {
    const int32_t x = qx_mouse_getposx(), y = qx_mouse_getposy();
    for (int32_t i = 0; i < GE_OPTION_KNOBS; ++i) {
      // Knobs are kept in design units and the pointer in screen pixels, so the knob's corner is
      // scaled before the test. The tops are 58, 238 and 418.
      const int32_t kx = ge_zerlan_scalex(knobs[i]), ky = ge_zerlan_scaley(knobtop(i));
      if (x >= kx && x < kx + knob->getsizex() && y >= ky && y < ky + knob->getsizey()) dragged = i;
    }
  }
  // The drag lasts until the button is up, so the pointer may leave the knob or the track without
  // losing it.
  if (left == 0) dragged = -1;
  if (dragged != -1) {
    const int32_t width = qx_screen_getsizex();
    // From pixels to design units: pixel 640 on a screen 1280 wide gives 512. The knob's left edge
    // jumps to the pointer, wherever the knob was grabbed.
    int32_t p = width > 0 ? qx_mouse_getposx() * 1024 / width : GE_OPTION_KNOBMIN;
    knobs[dragged] = p < GE_OPTION_KNOBMIN ? GE_OPTION_KNOBMIN : p > GE_OPTION_KNOBMAX ? GE_OPTION_KNOBMAX : p;
    // Without a current profile the knobs still move but nothing is stored. The third knob is not
    // written here; its position is read through ge_option_getknob.
    if (ge_profileslot* slot = ge_zerlan::getinstance()->getcurrentprofile()) {
      slot->musicvolume = static_cast<uint8_t>(ge_option_knobvalue(knobs[0]));
      slot->soundvolume = static_cast<uint8_t>(ge_option_knobvalue(knobs[1]));
    }
    ge_audio::getinstance()->applyvolumes();
  }

  if (backbutton && backbutton->getstate() == GE_BUTTON_CLICKED) ge_gameengine::getinstance()->exitloop();
  if (creditsbutton && creditsbutton->getstate() == GE_BUTTON_CLICKED) ge_game::getinstance()->showcredits();
}

void ge_option::display() {
  if (background) qx_screen_drawbitmap(0, 0, background->getbitmap(), 0, 255, 255, 255, 255);
  if (backbutton) backbutton->display();
  if (creditsbutton) creditsbutton->display();
  for (int32_t i = 0; knob && i < 2; ++i)
    qx_screen_drawbitmap(ge_zerlan_scalex(knobs[i]), ge_zerlan_scaley(knobtop(i)), knob->getbitmap(), 0, 255, 255,
                         255, 255);
}
