// ge_credits: the credits screen (see ge_credits.hpp).
#include "ge_credits.hpp"

#include "ge_button.hpp"
#include "ge_font.h"
#include "ge_frontend.hpp"
#include "ge_mouse.hpp"
#include "ge_screenbutton.hpp"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_file.h"
#include "qx_kescompiler.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_str.h"

namespace {

constexpr char kInventory[] = "inventory";
// Speeds in screen heights per second: on a screen 768 pixels high, 0.09 is about 69 pixels per
// second.
constexpr float kSlowest = 0.09f, kFastest = 1.0f;
constexpr int32_t kLineUnits = 512;  // the line reader's buffer
constexpr int32_t kButtony = 620;    // the back button's row, design units

}  // namespace

ge_credits::ge_credits() {
  setname("ge_credits");
  ge_gameengine* engine = ge_gameengine::getinstance();
  // The inventory module is switched off for the life of this screen; the destructor switches it
  // back on.
  engine->exec_resetmoduleflagdisplay(kInventory);
  engine->exec_resetmoduleflagenabled(kInventory);
  // The count before loading is the index the new font will get. If the count has not grown
  // afterwards, the load failed and -1 keeps the destructor from deleting another font.
  font2 = ge_font_getnbfont();
  engine->loadfont("bitmaps/font2.lmd", 32, 224, 96, 96, 21, 1);
  if (ge_font_getnbfont() <= font2) font2 = -1;
}

ge_credits::~ge_credits() {
  ge_frontend_free(&background);
  delete button;
  button = nullptr;
  lines.clear();
  // The engine may be gone by now, so both uses of it below test the pointer.
  ge_gameengine* engine = ge_gameengine::peekinstance();
  if (engine) engine->removemodule("ge_credits");
  if (font2 >= 0 && font2 < ge_font_getnbfont()) ge_font_delete(font2);
  if (engine) {
    engine->exec_setmoduleflagdisplay(kInventory);
    engine->exec_setmoduleflagenabled(kInventory);
  }
}

void ge_credits::init() {
  background = ge_frontend_loadscaled("bitmaps/n00_fp_ms01_fe02.lmd");
  button = ge_screenbutton_make("bitmaps/n00_fm08_fe02", 40, kButtony, "sounds/n00_sf04.snd");
  // Two button heights above where the button comes to rest (not where its
  // slide-in starts, below the screen).
  starty = button ? ge_zerlan_scaley(kButtony) - 2 * button->getsize().y : 0;
  char path[512];
  qx_str_copy(path, "locales/credits_");
  qx_str_append(path, ge_gameengine::getinstance()->getlanguage());
  qx_str_append(path, ".txt");
  readlines(path);
  // Needs starty and the lines, so it comes after both are set.
  layout();
}

// Every read takes at least one unit of the file, so a file gives at most
// one line per unit.
void ge_credits::readlines(const char* path) {
  const int32_t size = qx_file_getsize(path);
  // Reading starts after the first 16-bit unit, so a file of two bytes or fewer holds no text.
  if (size <= 2) return;
  int32_t handle = -1;
  qx_file_open(path, &handle, QX_FILE_READ);
  if (handle < 0) return;
  char16_t text[kLineUnits] = {};
  int32_t position = 2;
  for (int32_t count = 0; count <= size / 2; ++count) {
    if (qx_kes_unicodereadline(handle, size, text, &position) == -1) break;
    ge_creditsline line;
    const char16_t first = text[0];
    // A leading 0, 1 or 2 selects the font and is not shown: "1Music" becomes "Music" in font 1.
    // Text that itself begins with one of these digits needs a font digit in front.
    if (first >= u'0' && first <= u'2') {
      line.font = first - u'0';
      line.text = text + 1;
    } else {
      line.text = text;
    }
    lines.push_back(std::move(line));
  }
  qx_file_close(handle);
}

// Stacks the lines downwards from starty, each placed below the previous one by that line's font
// height. update calls it again to restart the scroll.
void ge_credits::layout() {
  int32_t y = starty;
  const int32_t x = qx_screen_getsizex() / 2;
  for (ge_creditsline& line : lines) {
    line.x = static_cast<float>(x);
    line.y = static_cast<float>(y);
    y += ge_font_getheight(enginefont(line.font));
  }
}

void ge_credits::update() {
  const float ms = qx_driver_getftimer();
  const float dt = ms * 0.001f;
  qx_mouse_resetpower();
  if (button) button->input(ge_mouse::getinstance());
  // Holding the left button takes the speed from slowest to fastest in about 3.6 s (0.91 / 0.25);
  // letting go brings it back in half that time.
  if (qx_mouse_getleftbutton()) {
    speed += dt * 0.25f;
    if (speed > kFastest) speed = kFastest;
  } else {
    speed -= dt * 0.5f;
    if (speed < kSlowest) speed = kSlowest;
  }
  if (button && button->getstate() == GE_BUTTON_CLICKED) ge_gameengine::getinstance()->exitloop();
  // A 16 ms frame at the slowest speed on 768 rows moves the text by about 1.1 pixels; float
  // positions keep the fraction from frame to frame.
  const float dy = ms * speed * static_cast<float>(qx_screen_getsizey()) * 0.001f;
  for (ge_creditsline& line : lines) line.y -= dy;
  // Once the last line has passed the top, the whole text starts over at the current speed. The
  // empty test must come first, as back() needs an element.
  if (!lines.empty() && lines.back().y < 0) layout();
}

void ge_credits::display() {
  if (background) qx_screen_drawbitmap(0, 0, background->getbitmap(), 0, 255, 255, 255, 255);
  // Lines wait unseen at or below starty and vanish at the top edge, which keeps the text clear of
  // the button.
  for (const ge_creditsline& line : lines)
    if (line.y > 0 && line.y < static_cast<float>(starty))
      ge_font_drawtext(enginefont(line.font), line.text.c_str(), line.x, line.y, 255, 255, 255, 0, 1);
  if (button) button->display();
}
