// ge_cellular: the video phone.
//
// The modal screen on which the player takes a call: a frame picture, the
// speaker's badge drawn on the other drawing screen, the speaker's portrait,
// the title, three captions and one conversation line at a time. The player
// steps through the lines with the next-line button; on the last line the
// close button ends the call. In call mode 0 the back button leaves at any
// time.
//
// One phone at a time, behind a class-wide instance pointer, living for one
// call: its caller creates it, fills it (init and addline, in either order),
// adds its module "ge_cellular", runs frames until it asks to leave, and
// deletes it. The result outlives the phone: -1 from creation, 0 after the
// back button, 1 after the close button. While the flow's close-only flag
// (ge_game_callmessage) is 1, only the close button is drawn and handled and
// ending leaves the result at -1.
//
// At most kMaxlines lines: a further line is refused with a console line. A
// badge outside 0..11 draws no badge, a picture that does not load draws
// nothing, a key missing from the locale table draws no text.
//
// Calls: the module manager (screens, module flags), ge_button, ge_mouse,
// ge_font, ge_subtitle, ge_zerlan (design-screen scaling), qx_bitmap,
// qx_screen.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "qx_bitmap.hpp"

class ge_button;

class ge_cellular : public ge_gameenginemodule {
 public:
  static constexpr int32_t kMaxlines = 10;
  static constexpr int32_t kBadges = 12;

  struct line {
    int32_t text = -1;  // locale index, -1 for a missing key
    qx_bitmap* portrait = nullptr;
    int32_t caption[3] = {-1, -1, -1};
    qx_bitmap* badge = nullptr;
  };

  // Named "ge_cellular"; the result is set back to -1.
  ge_cellular();
  // Frees its pictures and buttons, removes its module and shows and
  // enables the item bar "inventory" again.
  ~ge_cellular() override;
  ge_cellular(const ge_cellular&) = delete;
  ge_cellular& operator=(const ge_cellular&) = delete;

  // The one phone, made when there is none; null when the heap refuses.
  static ge_cellular* getinstance();
  static ge_cellular* peekinstance() { return instance; }
  // Deletes the phone when there is one and clears the pointer.
  static void deleteinstance();

  // Call mode 1 (heard to the end, no back button) or 0; builds the frame
  // and the buttons and hides and disables "inventory".
  void init(int32_t mode);
  // Appends a line: its text key, the portrait file ("" for none), the
  // three caption keys and the badge 0..11.
  void addline(const char* text, const char* portrait, const char* caption1, const char* caption2,
               const char* caption3, int32_t badge);

  void update() override;
  void display() override;

  int32_t getmode() const { return mode; }
  int32_t getcount() const { return count; }
  int32_t getcurrent() const { return current; }
  const line& getline(int32_t index) const { return lines[index]; }
  ge_button* getbackbutton() const { return back; }
  ge_button* getclosebutton() const { return close; }
  ge_button* getpreviousbutton() const { return previous; }
  ge_button* getnextbutton() const { return next; }

  // -1, 0 (back) or 1 (closed); read by the caller after the phone ends.
  static inline int32_t result = -1;

  // The places of the layout, design units.
  static constexpr int32_t kPortraitx = 80, kPortraity = 85;
  static constexpr int32_t kTitlex = 530, kTitley = 30;
  static constexpr int32_t kTextx = 105, kTexty = 370;
  static constexpr int32_t kCaptionx = 300, kCaptiony[3] = {150, 200, 250};
  static constexpr int32_t kButtony = 670;
  static constexpr int32_t kBackx = 20, kPreviousx = 300, kNextx = 600, kClosex = 896;
  static constexpr int32_t kTextcells = 17;

  // The badge's picture file, null outside 0..11.
  static const char* badgefile(int32_t badge);

 private:
  static inline ge_cellular* instance = nullptr;

  int32_t mode = 0;
  int32_t linechanged = 0;
  qx_bitmap* frame = nullptr;
  ge_button* back = nullptr;
  ge_button* close = nullptr;
  ge_button* previous = nullptr;
  ge_button* next = nullptr;
  int32_t count = 0;
  line lines[kMaxlines];
  int32_t current = 0;
  int32_t firstdisplay = 0;
};
