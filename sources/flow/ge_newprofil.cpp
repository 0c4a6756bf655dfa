/*
 * Runs the screen on which a player signs a new profile with the mouse, and stores the result in a
 * profile slot. The first update builds the buttons and two pictures of the signature, a small one
 * that is drawn into and stored and one the size of the page's zone for showing it. Later updates
 * turn held mouse movement into line segments, while blank and erasearmed decide which buttons
 * work and whether the pen draws. Erasing takes two steps: toggleerase arms it, then clickdrawing
 * wipes the signature. createprofile fills the slot and destroys the screen.
 */
#include <initializer_list>

#include "ge_button.hpp"
#include "ge_frontend.hpp"
#include "ge_mouse.hpp"
#include "ge_page.hpp"
#include "ge_profil.hpp"
#include "ge_question.hpp"
#include "ge_zerlan.hpp"
#include "qx_types.h"

namespace {

// One button of the screen: its zone, its files and whether it starts
// disabled.
struct buttonfiles {
  const char* zone;
  const char* normal;
  const char* pressed;
  const char* hover;
  const char* disabled;  // null: none
  const char* sound;
};
constexpr buttonfiles kErase = {"erase", "bitmaps/n00_fm03_fe05a.lmd", "bitmaps/n00_fm03_fe05c.lmd",
                                "bitmaps/n00_fm03_fe05b.lmd", "bitmaps/n00_fm03_fe05d.lmd", "sounds/n00_sf03.snd"};
constexpr buttonfiles kOk = {"ok", "bitmaps/n00_fm02_fe03a.lmd", "bitmaps/n00_fm02_fe03c.lmd",
                             "bitmaps/n00_fm02_fe03b.lmd", "bitmaps/n00_fm02_fe03d.lmd", "sounds/n00_sf01.snd"};
constexpr buttonfiles kBack = {"back", "bitmaps/n00_fm03_fe08a.lmd", "bitmaps/n00_fm03_fe08c.lmd",
                               "bitmaps/n00_fm03_fe08b.lmd", nullptr, "sounds/n00_sf04.snd"};

// A button starts disabled exactly when it has a disabled picture, so erase and ok wait for a
// signature while back works at once. The result may be null, and the callers' loops test for
// that.
ge_button* makebutton(ge_page* page, const buttonfiles& files, qx_bitmap* normal, qx_bitmap* pressed) {
  ge_button* button = ge_frontend_zonebutton(page, files.zone, normal, pressed, 1);
  if (!button) return nullptr;
  button->loadhoverbitmap(files.hover);
  if (files.disabled) {
    button->loaddisabledbitmap(files.disabled);
    button->disable();
  }
  button->setsound(files.sound);
  button->slidein();
  return button;
}

// The page of the slot, as the flow loads it: the second for any slot but 0.
const char* pagename(int32_t slot) { return slot == 0 ? "pages/newprofile.pge" : "pages/newprofile2.pge"; }

}  // namespace

ge_newprofil::ge_newprofil() {
  setname("newprofil");
  setpriority(5);
}

ge_newprofil::~ge_newprofil() {
  for (qx_bitmap** picture : {&drawing, &enlarged, &oknormal, &erasenormal, &okpressed, &erasepressed, &backnormal,
                              &backpressed})
    ge_frontend_free(picture);
  delete okbutton;
  delete erasebutton;
  delete backbutton;
  okbutton = erasebutton = backbutton = nullptr;
  // peekinstance may give null, in which case there is no module list to leave.
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule("newprofil");
}

void ge_newprofil::init() {
  // The slot picks the page here, so it must be set before the first update. The normal and
  // pressed pictures loaded below belong to this screen and are freed by its destructor.
  ge_page* page = ge_frontend_findpage(pagename(profileslot));
  erasenormal = ge_frontend_load(kErase.normal);
  erasepressed = ge_frontend_load(kErase.pressed);
  oknormal = ge_frontend_load(kOk.normal);
  okpressed = ge_frontend_load(kOk.pressed);
  backnormal = ge_frontend_load(kBack.normal);
  backpressed = ge_frontend_load(kBack.pressed);
  erasebutton = makebutton(page, kErase, erasenormal, erasepressed);
  okbutton = makebutton(page, kOk, oknormal, okpressed);
  backbutton = makebutton(page, kBack, backnormal, backpressed);
  const ge_frontendzone zone = ge_frontend_getzone(page, "namedraw");
  zoneorigin = zone.origin();
  zonesize = zone.size();
  drawing = ge_frontend_newsignature("player");
  enlarged = ge_frontend_newzonepicture("player1", zonesize);
  blank = 1;
}

void ge_newprofil::update() {
  if (!initialised) {
    init();
    initialised = 1;
  }
  ge_mouse* mouse = ge_mouse::getinstance();
  const int32_t left = mouse->getleftstate();
  held = left == GE_MOUSE_HELD ? 1 : 0;
  // A press puts both pen points at the same place, relative to the zone, so a new stroke is not
  // joined to the end of the last one.
  if (left == GE_MOUSE_PRESSED) {
    pen = mouse->getposition();
    pen -= zoneorigin;
    previouspen = pen;
  }
  if (left == GE_MOUSE_HELD) {
    // Strictly inside, against the halves of the size rounded toward zero.
    const ge_vec2d p = mouse->getposition();
    // An odd size loses its last pixel: with an origin of 50 and a width of 101 the upper bound is
    // 50 + 2 * 50 = 150, so x counts from 51 to 149.
    if (zoneorigin.x < p.x && p.x < zoneorigin.x + 2 * (zonesize.x / 2) && zoneorigin.y < p.y &&
        p.y < zoneorigin.y + 2 * (zonesize.y / 2)) {
      blank = 0;
      if (okbutton) okbutton->enable();
      if (erasebutton) erasebutton->enable();
    }
  }
  if (held && mouse->hasactivity() && !ge_mouse::isinputblocked()) input(mouse);
  for (ge_button* button : {okbutton, erasebutton, backbutton})
    if (button) button->input(mouse);
  // Set after the buttons have had their input, so the erase button's down state follows
  // erasearmed at the end of each update.
  if (erasebutton) {
    if (erasearmed) erasebutton->setdown();
    else erasebutton->resetdown();
  }
}

int32_t ge_newprofil::input(ge_mouse* mouse) {
  // While erasing is armed the pen leaves no line.
  if (erasearmed || !mouse) return 0;
  pen = mouse->getposition();
  pen -= zoneorigin;
  // A zone narrower or lower than a pixel has no scale: nothing is drawn.
  if (drawing && zonesize.x >= 1 && zonesize.y >= 1) {
    // Zone coordinates are scaled down to the stored signature: in a zone twice as wide as
    // GE_PROFILE_SIGNATUREX the scale is 0.5, and a pen at x 40 draws at 20.
    const float scalex = static_cast<float>(GE_PROFILE_SIGNATUREX) / static_cast<float>(zonesize.x);
    const float scaley = static_cast<float>(GE_PROFILE_SIGNATUREY) / static_cast<float>(zonesize.y);
    auto scaled = [](int32_t v, float scale) { return static_cast<float>(qx_ftoi(static_cast<float>(v) * scale)); };
    drawing->drawline(scaled(previouspen.x, scalex), scaled(previouspen.y, scaley), scaled(pen.x, scalex),
                      scaled(pen.y, scaley), 255, 0, 0, 0, 8, 255, 255, 255, 255);
  }
  // The end of this segment becomes the start of the next, which makes the stroke continuous.
  previouspen = pen;
  return 0;
}

void ge_newprofil::display() {
  ge_frontend_drawsignature(drawing, enlarged, zoneorigin);
  for (ge_button* button : {okbutton, erasebutton, backbutton})
    if (button) button->display();
}

void ge_newprofil::toggleerase() {
  // Arming needs something to erase, so a blank signature leaves the flag as it is.
  if (blank == 0) erasearmed = erasearmed == 1 ? 0 : 1;
}

void ge_newprofil::clickdrawing() {
  // Wiping also disarms the eraser and disables ok and erase again, returning to the state init
  // left.
  if (erasearmed == 1) {
    erasearmed = 0;
    ge_frontend_whiten(drawing);
    blank = 1;
    if (okbutton) okbutton->disable();
    if (erasebutton) erasebutton->disable();
  } else {
    blank = 0;
  }
}

void ge_newprofil::createprofile() {
  // Any other slot number writes no record, yet the history is still cleared and the screen
  // released.
  if (profileslot == 0 || profileslot == 1) {
    ge_profiles* profiles = ge_zerlan::getinstance()->getprofiles();
    ge_profileslot& slot = profiles->slot[profileslot];
    // Resetting the whole record first keeps nothing of an earlier profile in fields that are not
    // assigned below.
    slot = ge_profileslot{};
    slot.used = 1;
    ge_zerlan::packsignature(drawing ? drawing->getbitmap() : nullptr, slot.signature);
    slot.musicvolume = 128;
    slot.soundvolume = 128;
    slot.option3 = 255;
    for (uint8_t& item : slot.items) item = GE_PROFILE_NOITEM;
    slot.language = profiles->language;
  }
  ge_question::clearhistory();
  // This destroys the object itself, so it must stay the last statement and no member may be used
  // after it.
  release();
}

void ge_newprofil::release() {
  // The instance is this screen (made on first use when there is none).
  getinstance();
  deleteinstance();
}
