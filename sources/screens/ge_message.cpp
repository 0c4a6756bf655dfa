// ge_message: the e-mail inbox (see ge_message.hpp).
#include "ge_message.hpp"

#include <initializer_list>

#include "ge_button.hpp"
#include "ge_inventory.hpp"
#include "ge_font.h"
#include "ge_mouse.hpp"
#include "ge_gamedoubles.hpp"
#include "ge_subtitle.h"
#include "ge_zerlan.hpp"
#include "qx_screen.h"
#include "qx_str.h"

namespace {

// A picture resized from the design screen to the screen; null when it does
// not load.
qx_bitmap* inboxpicture(const char* name) {
  qx_bitmap* b = qx_bitmap::load(name);
  // Each axis has its own factor, so the picture's proportions may change with the screen's.
  if (b) b->changesize(ge_zerlan_scalex(b->getsizex()), ge_zerlan_scaley(b->getsizey()));
  return b;
}

void inboxdraw(qx_bitmap* b, int32_t x, int32_t y, int32_t mode) {
  if (b) qx_screen_drawbitmap(x, y, b->getbitmap(), mode, 255, 255, 255, 255);
}

// Takes the pointer by reference and clears it, so a second call on the same member does nothing.
void inboxfree(qx_bitmap*& b) {
  if (b) b->free();
  b = nullptr;
}

// A button over its normal, pressed and hover pictures (the button owns
// them), at a design position, sized to its normal picture scaled by the
// horizontal factor.
ge_button* inboxbutton(const char* stem, int32_t x, int32_t y) {
  // One stem names three files: a stem ending in fe03 gives fe03a.lmd for normal, fe03c.lmd for
  // pressed and fe03b.lmd for hover.
  char normal[256], pressed[256], hover[256];
  qx_str_copy(normal, stem);
  qx_str_append(normal, "a.lmd");
  qx_str_copy(pressed, stem);
  qx_str_append(pressed, "c.lmd");
  qx_str_copy(hover, stem);
  qx_str_append(hover, "b.lmd");
  auto* b = new ge_button(normal, ge_zerlan_scalex(x), ge_zerlan_scaley(y), 0, 0, -1, nullptr);
  if (!b) return nullptr;
  b->loadpressedbitmap(pressed);
  b->loadhoverbitmap(hover);
  return b;
}

// A locale text in font 0, wrapped to 18 glyph widths, left-aligned; a
// missing text draws nothing.
void inboxtext(int32_t index, int32_t x, int32_t y, int32_t grey) {
  if (const char16_t* text = ge_subtitle_gettext(index))
    ge_font_drawtext(0, text, static_cast<float>(x), static_cast<float>(y), grey, grey, grey, 18, 0);
}

constexpr char kName[] = "ge_message";

}  // namespace

ge_message::ge_message() { setname(kName); }

ge_message::~ge_message() {
  // Leaves the module list before anything is freed, so the manager no longer holds a pointer to
  // this screen. release covers only the screen's own pictures and buttons, hence the separate
  // loop over the mails.
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule(this);
  release();
  for (mail& m : mails) inboxfree(m.picture);
}

void ge_message::addemail(const char* picture, const char* subject, const char* caption1, const char* caption2,
                          const char* caption3, const char* message) {
  // Checked before any slot is written: with count at 6, mails[count] would lie past the end of
  // the array.
  if (count >= kMails) {
    ge_gameengine::print("Error, email overflow!");
    return;
  }
  mail& m = mails[count];
  m.picture = inboxpicture(picture);
  // Texts are resolved to locale indexes now, so the mail keeps no pointer to the caller's
  // strings.
  m.subject = ge_subtitle_find(subject);
  m.captions[0] = ge_subtitle_find(caption1);
  m.captions[1] = ge_subtitle_find(caption2);
  m.captions[2] = ge_subtitle_find(caption3);
  m.message = ge_subtitle_find(message);
  m.read = 0;
  ++count;
  if (ge_inventory* bar = ge_inventory::peekinstance()) bar->setipocketiconmail();
}

void ge_message::init() {
  // Frees what an earlier showing loaded, as the assignments below would otherwise lose those
  // pointers. The mails and count are left alone, so the inbox can be shown repeatedly.
  release();
  mailbackground = inboxpicture("bitmaps/n00_fp_ms01_fe03.lmd");
  listbackground = inboxpicture("bitmaps/n00_fp_ms01_fe02.lmd");
  emptyrow = inboxpicture("bitmaps/n00_fp_ms01_fe07.lmd");
  unreadicon = inboxpicture("bitmaps/n00_fp_ms01_fe08a.lmd");
  readicon = inboxpicture("bitmaps/n00_fp_ms01_fe06a.lmd");
  backbutton = inboxbutton("bitmaps/n00_fp_ms01_fe04", 20, 670);
  listbutton = inboxbutton("bitmaps/n00_fp_bd01_fe05", 20, 670);
  closebutton = inboxbutton("bitmaps/n00_fp_fe03", 896, 670);
  openmail = -1;
  result = -1;
}

void ge_message::release() {
  // The list holds the addresses of the members, not copies, so inboxfree can reset the members
  // themselves.
  for (qx_bitmap** b : {&mailbackground, &listbackground, &emptyrow, &unreadicon, &readicon}) inboxfree(*b);
  delete backbutton;
  delete closebutton;
  delete listbutton;
  backbutton = closebutton = listbutton = nullptr;
}

// ---- Frames ----

void ge_message::update() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_mouse* mouse = ge_mouse::getinstance();
  // The back and list buttons sit at the same place (20, 670), so only the one belonging to the
  // current view gets the mouse; otherwise one click would reach both.
  ge_button* viewbutton = openmail == -1 ? backbutton : listbutton;
  if (viewbutton) viewbutton->input(mouse);
  if (closebutton) closebutton->input(mouse);
  if (openmail == -1 && backbutton && backbutton->getstate() == GE_BUTTON_CLICKED) {
    result = 0;
    engine->exitloop();
  }
  // Tested after the back button, so if both count as clicked in one update the result ends as 1.
  if (closebutton && closebutton->getstate() == GE_BUTTON_CLICKED) {
    result = 1;
    engine->exitloop();
  }
  // Comes last, so the click that returns to the list cannot also be taken as a back click in the
  // same update; the back button gets input again from the next update.
  if (openmail != -1 && listbutton && listbutton->getstate() == GE_BUTTON_CLICKED) openmail = -1;
}

void ge_message::display() {
  ge_gameengine::getinstance()->setscreen(1);
  // An index outside the held mails falls back to the list, so drawmail can use openmail
  // unchecked.
  if (openmail >= 0 && openmail < count) drawmail();
  else drawlist();
}

void ge_message::drawmail() {
  const mail& m = mails[openmail];
  inboxdraw(mailbackground, 0, 0, 0);
  inboxdraw(m.picture, ge_zerlan_scalex(785), ge_zerlan_scaley(81), 0);
  inboxtext(m.subject, ge_zerlan_scalex(50), ge_zerlan_scaley(35), 0);
  // The captions stand at design heights 150, 200 and 250, above the message at 380.
  for (int32_t c = 0; c < 3; ++c) inboxtext(m.captions[c], ge_zerlan_scalex(100), ge_zerlan_scaley(150 + 50 * c), 0);
  inboxtext(m.message, ge_zerlan_scalex(100), ge_zerlan_scaley(380), 0);
  if (closebutton) closebutton->display();
  if (listbutton) listbutton->display();
}

void ge_message::drawlist() {
  inboxdraw(listbackground, 0, 0, 0);
  ge_mouse* mouse = ge_mouse::getinstance();
  const ge_vec2d pointer = mouse->getposition();
  // The unread icon's size serves as the hit area for read rows too. If that icon did not load,
  // both sizes are 0 and no row can be pressed.
  const int32_t w = unreadicon ? unreadicon->getsizex() : 0, h = unreadicon ? unreadicon->getsizey() : 0;
  for (int32_t i = 0; i < kMails; ++i) {
    // Rows are 100 design units apart, from 20 for the first to 520 for the sixth.
    const int32_t x = ge_zerlan_scalex(112), y = ge_zerlan_scaley(20 + 100 * i);
    if (i >= count) {
      inboxdraw(emptyrow, x, y, 8);
      // Skips the press test as well, so a row without a mail cannot be opened.
      continue;
    }
    inboxdraw(mails[i].read ? readicon : unreadicon, x, y, 8);
    // The subject's y follows the horizontal factor.
    inboxtext(mails[i].subject, ge_zerlan_scalex(150), ge_zerlan_scalex(40 + 100 * i), 255);
    if (mouse->getleftstate() == GE_MOUSE_PRESSED && pointer.x >= x && pointer.x < x + w && pointer.y > y &&
        pointer.y < y + h) {
      // The list is still drawn to its end in this call; display picks the reader view the next
      // time it runs. This means that input is handled while drawing, and a row can only be opened
      // when the list is displayed.
      openmail = i;
      mails[i].read = 1;
    }
  }
  if (backbutton) backbutton->display();
  if (closebutton) closebutton->display();
}
