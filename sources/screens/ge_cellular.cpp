// ge_cellular: the video phone (see ge_cellular.hpp).
#include "ge_cellular.hpp"

#include <initializer_list>

#include "ge_button.hpp"
#include "ge_font.h"
#include "ge_frontend.hpp"
#include "ge_game.hpp"
#include "ge_mouse.hpp"
#include "ge_subtitle.h"
#include "ge_zerlan.hpp"
#include "qx_screen.h"
#include "qx_str.h"

namespace {

// init hides and disables this module and the destructor brings it back, so both must use the same
// name.
constexpr char kInventory[] = "inventory";
constexpr char kFrame[] = "bitmaps/n00_fp_vc01_fe02.lmd";
constexpr int32_t kCopy = 0;
constexpr int32_t kAlpha = 8;

// The badge pictures by badge number.
constexpr const char* kBadgefiles[ge_cellular::kBadges] = {
    "bitmaps/n00_fp_vc01_fe05.lmd", "bitmaps/n00_fp_vc01_fe10.lmd", "bitmaps/n00_fp_vc01_fe11.lmd",
    "bitmaps/n00_fp_vc01_fe07.lmd", "bitmaps/n00_fp_vc01_fe12.lmd", "bitmaps/n00_fp_vc01_fe14.lmd",
    "bitmaps/n00_fp_vc01_fe06.lmd", "bitmaps/n00_fp_vc01_fe15.lmd", "bitmaps/n00_fp_vc01_fe04.lmd",
    "bitmaps/n00_fp_vc01_fe09.lmd", "bitmaps/n00_fp_vc01_fe08.lmd", "bitmaps/n00_fp_vc01_fe01.lmd",
};

// A button's pictures: the stem's normal, pressed, hover and disabled
// files (a null end for a look it lacks).
struct buttonfiles {
  const char* stem;
  // Indexed by look in the order makebutton's switch expects: normal, pressed, hover, disabled.
  // That is why the letters run a, c, b, d.
  const char* ends[4];
};
constexpr buttonfiles kBackfiles{"bitmaps/n00_fp_ms01_fe04", {"a", "c", "b", "d"}};
constexpr buttonfiles kPreviousfiles{"bitmaps/n00_fp_bd01_fe05", {"a", "c", "b", "d"}};
constexpr buttonfiles kNextfiles{"bitmaps/n00_fp_bd01_fe06", {"a", "c", "b", "d"}};
constexpr buttonfiles kClosefiles{"bitmaps/n00_fp_fe03", {"a", "c", "b", nullptr}};

// Joins stem, end and extension: kNextfiles with look 1 gives "bitmaps/n00_fp_bd01_fe06c.lmd". The
// end must not be null, and out must have room for the whole name.
void filename(char* out, const buttonfiles& files, int32_t look) {
  qx_str_copy(out, files.stem);
  qx_str_append(out, files.ends[look]);
  qx_str_append(out, ".lmd");
}

// A button at a design position, sized to its normal picture scaled by the
// horizontal factor in both directions, its pictures stretched to that
// size. A missing normal picture leaves it 0 x 0: it is never hit.
ge_button* makebutton(const buttonfiles& files, int32_t x) {
  auto* button = new ge_button();
  if (!button) return nullptr;
  char name[512];
  filename(name, files, 0);
  // Loaded only to read its dimensions and released at once; the button gets the file by name
  // below.
  if (qx_bitmap* normal = ge_frontend_load(name)) {
    button->setsize(ge_zerlan_scalex(normal->getsizex()), ge_zerlan_scalex(normal->getsizey()));
    normal->free();
  }
  button->setposition(ge_zerlan_scalex(x), ge_zerlan_scaley(ge_cellular::kButtony));
  for (int32_t look = 0; look < 4; ++look) {
    if (!files.ends[look]) continue;
    filename(name, files, look);
    switch (look) {
      case 0: button->loadnormalbitmap(name); break;
      case 1: button->loadpressedbitmap(name); break;
      case 2: button->loadhoverbitmap(name); break;
      default: button->loaddisabledbitmap(name); break;
    }
  }
  return button;
}

void drawtext(int32_t index, int32_t x, int32_t y) {
  if (const char16_t* text = ge_subtitle_gettext(index))
    ge_font_drawtext(0, text, static_cast<float>(ge_zerlan_scalex(x)), static_cast<float>(ge_zerlan_scaley(y)), 0, 0,
                     0, ge_cellular::kTextcells, 0);
}

// Only the position is scaled here, so pictures must come in already resized, as
// ge_frontend_loadscaled is used for.
void drawpicture(qx_bitmap* picture, int32_t x, int32_t y, int32_t mode) {
  if (picture && picture->getbitmap())
    qx_screen_drawbitmap(ge_zerlan_scalex(x), ge_zerlan_scaley(y), picture->getbitmap(), mode, 255, 255, 255, 255);
}

// A button that could not be made counts as not clicked, which spares update the null tests.
bool clicked(const ge_button* button) { return button && button->getstate() == GE_BUTTON_CLICKED; }

}  // namespace

const char* ge_cellular::badgefile(int32_t badge) {
  return badge >= 0 && badge < kBadges ? kBadgefiles[badge] : nullptr;
}

// Making a phone resets result through the constructor, so the outcome of the previous call must
// be read before this creates a new one.
ge_cellular* ge_cellular::getinstance() {
  if (!instance) instance = new ge_cellular();
  return instance;
}

void ge_cellular::deleteinstance() {
  ge_cellular* phone = instance;
  // Cleared before the delete, so peekinstance no longer hands out the phone while its destructor
  // runs.
  instance = nullptr;
  delete phone;
}

ge_cellular::ge_cellular() {
  setname("ge_cellular");
  // -1 means the call is still open; update leaves the loop on any other value, so a leftover
  // result would end a new call at once.
  result = -1;
}

ge_cellular::~ge_cellular() {
  ge_frontend_free(&frame);
  for (ge_button** b : {&back, &close, &previous, &next}) {
    delete *b;
    *b = nullptr;
  }
  // Only the first count lines were ever filled.
  for (int32_t i = 0; i < count; ++i) {
    ge_frontend_free(&lines[i].portrait);
    ge_frontend_free(&lines[i].badge);
  }
  // Covers a phone deleted directly instead of through deleteinstance, which has already cleared
  // the pointer.
  if (instance == this) instance = nullptr;
  ge_gameengine* engine = ge_gameengine::peekinstance();
  if (!engine) return;
  engine->removemodule("ge_cellular");
  engine->exec_setmoduleflagdisplay(kInventory);
  engine->exec_setmoduleflagenabled(kInventory);
}

void ge_cellular::init(int32_t callmode) {
  mode = callmode;
  ge_frontend_free(&frame);
  frame = ge_frontend_loadscaled(kFrame);
  back = makebutton(kBackfiles, kBackx);
  close = makebutton(kClosefiles, kClosex);
  previous = makebutton(kPreviousfiles, kPreviousx);
  next = makebutton(kNextfiles, kNextx);
  // Nothing ever enables the previous-line button: the phone only steps
  // forward.
  for (ge_button* b : {close, previous, next})
    if (b) b->disable();
  // In mode 1 the button is still drawn, but update gives it no input and ignores it.
  if (mode == 1 && back) back->disable();
  firstdisplay = 1;
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->exec_resetmoduleflagdisplay(kInventory);
  engine->exec_resetmoduleflagenabled(kInventory);
}

void ge_cellular::addline(const char* text, const char* portrait, const char* caption1, const char* caption2,
                          const char* caption3, int32_t badge) {
  // Refused before anything is loaded, so a surplus line leaves no pictures behind.
  if (count >= kMaxlines) {
    ge_gameengine::print("Error, phone line overflow!");
    return;
  }
  line& l = lines[count];
  if (const char* file = badgefile(badge)) l.badge = ge_frontend_loadscaled(file);
  if (portrait && portrait[0]) l.portrait = ge_frontend_loadscaled(portrait);
  // Only the locale index is kept; the text itself is fetched at each display.
  l.text = ge_subtitle_find(text);
  const char* captions[3] = {caption1, caption2, caption3};
  for (int32_t i = 0; i < 3; ++i) l.caption[i] = ge_subtitle_find(captions[i]);
  ++count;
}

void ge_cellular::update() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_mouse* mouse = ge_mouse::getinstance();
  // Input comes first so that the clicks tested below belong to this frame.
  if (mode == 0 && back) back->input(mouse);
  for (ge_button* b : {close, previous, next})
    if (b) b->input(mouse);
  if (ge_game_callmessage == 1) {
    if (clicked(close)) engine->exitloop();
  } else {
    // The chain allows one action per frame, and back is tested before close.
    if (clicked(back) && mode == 0) {
      result = 0;
    } else if (clicked(close)) {
      result = 1;
    } else if (clicked(previous) && current > 0) {
      --current;
      linechanged = 1;
    } else if (clicked(next) && current + 1 < count) {
      ++current;
      linechanged = 1;
    }
    if (result != -1) engine->exitloop();
  }
  if (next && close) {
    // Done after the step so the buttons match the line now current. With three lines, next is
    // enabled at 0 and 1; at 2, since 2 + 1 equals the count, it is disabled and close enabled.
    // With no lines neither branch runs and close stays disabled, so a call needs at least one
    // line.
    if (current + 1 == count) {
      next->disable();
      close->enable();
    } else if (current + 1 < count) {
      next->enable();
    }
  }
}

void ge_cellular::display() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  if (firstdisplay) {
    firstdisplay = 0;
    // The first frame counts as a line change, or the first badge would not be drawn.
    linechanged = 1;
  }
  // Null when no line was added; the frame, title and buttons are still drawn.
  const line* l = current < count ? &lines[current] : nullptr;
  // The badge goes to screen 0 once per line change, while the rest is redrawn every frame.
  if (linechanged) {
    linechanged = 0;
    engine->setscreen(0);
    if (l) drawpicture(l->badge, 0, 0, kCopy);
  }
  engine->setscreen(ge_game_callmessage == 1 ? 0 : 1);
  // Drawn first, since the portrait, texts and buttons lie on top of it.
  drawpicture(frame, 0, 0, kCopy);
  if (l) drawpicture(l->portrait, kPortraitx, kPortraity, kAlpha);
  drawtext(ge_subtitle_find("0an39zsx"), kTitlex, kTitley);
  if (l) {
    drawtext(l->text, kTextx, kTexty);
    for (int32_t i = 0; i < 3; ++i) drawtext(l->caption[i], kCaptionx, kCaptiony[i]);
  }
  if (ge_game_callmessage == 1) {
    if (close) close->display();
  } else {
    for (ge_button* b : {back, previous, next, close})
      if (b) b->display();
  }
}
