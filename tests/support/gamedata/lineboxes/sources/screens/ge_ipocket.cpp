// The fixture's pocket device, written as the game's is, with one drawing
// more in its display that no reading of the screen knows (fault).
#include "ge_ipocket.hpp"

namespace {

struct ipocketbutton {
  int32_t x, y;
  const char* normal;
  const char* pressed;
  const char* hover;
  int32_t choice;
  int32_t narrow;
};
constexpr ipocketbutton kButtontable[ge_ipocket::kButtons] = {
    {20, 600, "bitmaps/n00_fp_fe04a.lmd", "bitmaps/n00_fp_fe04c.lmd", "bitmaps/n00_fp_fe04b.lmd", GE_IPOCKET_TREASURES, 0},
    {272, 445, "bitmaps/n00_fp_fe07a.lmd", "bitmaps/n00_fp_fe07b.lmd", "bitmaps/n00_fp_fe07c.lmd", GE_IPOCKET_MESSAGES, 1},
};
// Index into kButtontable, so it must follow the table's order: record 1 is the one whose choice
// is GE_IPOCKET_MESSAGES.
constexpr int32_t kMail = 1;

// A null picture is skipped, so callers can pass a member without testing it first.
void drawpicture(qx_bitmap* picture, int32_t x, int32_t y, int32_t mode) {
  if (picture) qx_screen_drawbitmap(x, y, picture->getbitmap(), mode, 255, 255, 255, 255);
}

}  // namespace

void ge_ipocket::init() {
  frame = ge_frontend_loadscaled("bitmaps/n00_fp_ms01_fe02.lmd");
  decoration = ge_frontend_loadscaled("bitmaps/n00_fp_fe08.lmd");
  for (int32_t i = 0; i < kButtons; ++i) {
    const ipocketbutton& t = kButtontable[i];
    // The mail flag is read only while the buttons are built: with it set, button 1 gets the fe07d
    // picture and the others keep their table's. A later change to the flag does not reach a
    // button already made here.
    const char* normal = i == kMail && mail ? "bitmaps/n00_fp_fe07d.lmd" : t.normal;
    ge_button* b = new ge_button(normal, ge_zerlan_scalex(t.x), ge_zerlan_scaley(t.y), 0, 0, -1, "sounds/n00_sf01.snd");
    buttons[i] = b;
  }
  backdrop = ge_frontend_loadscaled("bitmaps/n00_fg_fe40a.lmd");
  // Drawn once here and not again in display(), whose own drawing starts with the frame.
  drawpicture(backdrop, 0, 0, 0);
}

void ge_ipocket::display() {
  drawpicture(frame, 0, 0, 0);
  drawpicture(decoration, ge_zerlan_scalex(272), ge_zerlan_scaley(30), 8);
  drawpicture(decoration, ge_zerlan_scalex(600), ge_zerlan_scaley(30), 8);
  for (ge_button* b : buttons)
    if (b) b->display();
}
