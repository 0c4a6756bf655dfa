// qx_winboxmemoryedit: the modal "Memory editor" window. It shows 448 bytes
// of engine memory from an address, as hexadecimal digits and as
// characters, and lets the user type another address. It only reads.
//
// Addresses are script addresses (32 bits): every heap of the engine lies in
// the script arena below 4 GiB, so the typed text is read as 32 bits and
// turned into a pointer by the one conversion. Only bytes inside the heap
// that holds the address are read (the memory manager clamps the range to
// that heap's end); the rest shows as "??", so no address a user types can
// make the editor read outside the engine's heaps.
//
// Part of the toolkit (declared in qx_winboxgui.h); it sits on the tools
// floor beside the other tool windows.
// Calls: qx_lowmem (the readable range), qx_sys (byte reads), qx_winbox
// (window, gadgets, printing), qx_keyboard, qx_str.
#include "qx_keyboard.h"
#include "qx_lowmem.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winboxgui.h"

namespace {

constexpr int32_t kshownrows = 14;
constexpr int32_t krowbytes = 32;

char hexdigit(int32_t v) { return "0123456789abcdef"[v & 15]; }

// The two lines of one row: hexadecimal digits, and the characters with a
// blank after each (a zero byte gives only the blank).
void rowlines(const uint8_t* base, int32_t row, int32_t offset, int32_t length, char* hex, char* chars) {
  int32_t h = 0, c = 0;
  for (int32_t column = 0; column < krowbytes; ++column) {
    int32_t i = krowbytes * row + column;
    if (base && i >= offset && i < offset + length) {
      int32_t v = qx_sys_getuint8(base, i);
      hex[h++] = hexdigit(v >> 4);
      hex[h++] = hexdigit(v);
      if (v != 0) chars[c++] = static_cast<char>(v);
      chars[c++] = ' ';
    } else {
      hex[h++] = '?';
      hex[h++] = '?';
      chars[c++] = '?';
      chars[c++] = ' ';
    }
  }
  hex[h] = 0;
  chars[c] = 0;
}

}  // namespace

void qx_winbox_memoryedit(const void* address) {
  if (!qx_winbox_isinstalled()) return;
  qx_addr32 current = qx_to32(address);
  // The box holds its 28 text lines inside its frame: 3 pixels down, 12
  // each, clear of the frame's two bottom rows.
  qx_tbitmap* content = qx_winbox_windowcreatebitmap("Memory editor", 298, 189, 0, qx_winbox_getcolor1(),
                                                     qx_winbox_getcolor2(), qx_winbox_getcolor3());
  qx_twbwindow* w = qx_winbox_windowcreate("Memory editor", content, nullptr, 0, -1, -1);
  if (!w) {
    qx_bitmap_free(content);
    return;
  }
  char text[512] = {};
  int32_t minimum = 0, maximum = 0, shown = 0, value = 0;
  qx_winbox_windowcreatecharinputressource(w, "Address", "", 1, 2, 32, text, 0);
  qx_winbox_windowcreatevscrollerressource(w, "Scroller", "", 287, 14, &minimum, &maximum, 8, &shown, &value, 0);
  qx_winbox_windowcreatewhiteboxressource(w, "Memory", "", 1, 15, 280, 170, 0);
  const int32_t cw = qx_winbox_getfontsizex(1), ch = qx_winbox_getfontsizey(1);
  {
    // Bands behind every second byte column, in the content under the text.
    int32_t bx = qx_winbox_windowgetposxressource(w, "Memory"), by = qx_winbox_windowgetposyressource(w, "Memory");
    int32_t bh = qx_winbox_windowgetsizeyressource(w, "Memory") - 6;
    for (int32_t i = 1; i < 32; i += 2)
      qx_bitmap_drawbox(w->content, bx + 2 + 2 * cw * i, by + 3, 2 * cw, bh, 255, 240, 240, 240, 0, 255, 255, 255, 255);
  }
  for (;;) {
    qx_keyboard_inkey();
    if (qx_twbressource* box = qx_winbox_windowgetressource(w, "Memory")) box->activated = 0;
    if (qx_winbox_windowtestressource(w, "Address")) current = static_cast<qx_addr32>(qx_str_dectoint(text));
    qx_str_inttohex(text, current);
    qx_winbox_windowdisplay(w);
    int32_t offset = 0, length = 490;
    const auto* base = static_cast<const uint8_t*>(qx_from32(current));
    qx_lowmem_getvalidaddress(base, &offset, &length);
    int32_t bx = qx_winbox_windowgetrealposxressource(w, "Memory");
    int32_t by = qx_winbox_windowgetrealposyressource(w, "Memory");
    for (int32_t row = 0; row < kshownrows; ++row) {
      char hex[2 * krowbytes + 1], chars[2 * krowbytes + 1];
      rowlines(base, row, offset, length, hex, chars);
      qx_winbox_printfont(hex, bx + 3, by + 3 + 2 * row * ch, 1, 0);
      qx_winbox_printfont(chars, bx + 3, by + 3 + (2 * row + 1) * ch, 1, 0);
    }
    int32_t x = 0, y = 0;
    if (qx_winbox_windowtest(w, &x, &y) == -1) break;
  }
  qx_winbox_windowkill(w);
}

int32_t qx_winbox_scriptmemoryedit(qx_addr32 address) {
  qx_winbox_memoryedit(qx_from32(address));
  return 0;
}
