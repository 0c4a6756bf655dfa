#include "qx_screen.h"

#include <cstdio>
#include <cstring>

#include "qx_array.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_owner.h"
#include "qx_dsp.h"
#include "qx_joystick.h"
#include "qx_kesbind.h"
#include "qx_keyboard.h"
#include "qx_mouse.h"
#include "qx_winbox.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_screen);
constexpr int32_t kNameSize = 512;

// The module state: zero at start.
struct screenstate {
  int32_t nbmode;         // the mode list: count and cells (qx_array)
  qx_tscreenmode* modes;
  qx_tscreenmode current; // a copy of the chosen record: it outlives the list
  int32_t currentindex;   // the list index the copy came from
  void* buffer;           // the back buffer drawn into and presented
  void* own;              // the one set natively (the driver allocates and frees it)
  void* lent;             // a script's block drawn into instead of own, or null
};

screenstate S;
qx_tscreenmodechange modechange = nullptr;  // the engine's listener of mode changes

// Driver names compare as bytes, folding only A-Z.
bool samename(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
    if (!x) return true;
  }
}

void copyname(char* out, const char* name) {
  size_t n = name ? strnlen(name, kNameSize - 1) : 0;
  std::memset(out, 0, kNameSize);
  if (n) std::memcpy(out, name, n);
}

const qx_tscreenmode* mode(int32_t i) { return i >= 0 && i < S.nbmode ? &S.modes[i] : nullptr; }

// Replaced at equal distance by a record of this depth (step 6's table).
bool replaces(int32_t best, int32_t depth) {
  switch (best) {
    case 15: return depth == 16;
    case 32: return depth == 15 || depth == 16;
    case 24: return depth == 15 || depth == 16 || depth == 32;
    default: return false;
  }
}

// ---- The link the driver front works through ----

void linkinsertmode(int32_t sizex, int32_t sizey, int32_t bitpixel, int32_t driverid, void* buffer1, void* buffer2,
                    const char* name) {
  qx_screen_insertmode(sizex, sizey, bitpixel, driverid, buffer1, buffer2, name);
}

void linkpoll() {
  qx_keyboard_poll();
  qx_mouse_poll();
  qx_joystick_poll();
}

void* linkgetownbuffer() { return S.own; }

// The screen keeps the script's block it draws into, marked kept
// (qx_owner.h): a free of it is refused until the screen lets it go, and
// the screen draws into its own buffer again if the block went all the
// same (freed with the record holding it).
void letgo() {
  qx_owner_unmark(S.lent, QX_OWNER_KEPT, &S);
  S.lent = nullptr;
}

const qx_tdriverscreen kLink = {
    QX_DRIVERSCREEN_VERSION, sizeof(qx_tdriverscreen), linkinsertmode, qx_screen_freemode,
    qx_screen_getcurrentmode, qx_screen_getsizex, qx_screen_getsizey, qx_screen_getbitpixel,
    qx_screen_setbitpixel, qx_screen_getbuffer, linkgetownbuffer, qx_screen_setbuffer, qx_screen_setbuffer1,
    qx_screen_setbuffer2, qx_screen_setmode, qx_keyboard_cleartable, linkpoll,
};

}  // namespace

// ---- Attaching ----

void qx_screen_install() {
  qx_driver_setscreen(&kLink);
}

void qx_screen_uninstall() { qx_driver_setscreen(nullptr); }

// ---- Modes ----

void qx_screen_setmode(int32_t sizex, int32_t sizey, int32_t bitpixel, int32_t index, const char* name) {
  if (S.nbmode == 0) return;
  if (index < -1 || index >= S.nbmode) index = -1;
  char want[kNameSize];
  copyname(want, name && name[0] ? name : S.modes[0].drivername);
  int32_t chosen = index;
  if (chosen == -1) {
    for (int32_t i = 0; i < S.nbmode; ++i) {
      const qx_tscreenmode& m = S.modes[i];
      if (m.sizex == sizex && m.sizey == sizey && m.bitpixel == bitpixel && samename(m.drivername, want)) {
        chosen = i;
        break;
      }
    }
  }
  if (chosen == -1) {
    int32_t best = 0, bestdepth = 0, bestdistance = 0x7FFFFFFF;
    for (int32_t i = 0; i < S.nbmode; ++i) {
      const qx_tscreenmode& m = S.modes[i];
      if (!samename(m.drivername, want)) continue;
      // Signed 32-bit arithmetic, wrapping as the engine's does.
      int32_t dx = static_cast<int32_t>(static_cast<uint32_t>(sizex) - static_cast<uint32_t>(m.sizex));
      int32_t dy = static_cast<int32_t>(static_cast<uint32_t>(sizey) - static_cast<uint32_t>(m.sizey));
      auto d = static_cast<int32_t>(static_cast<uint32_t>(dx) * static_cast<uint32_t>(dx) +
                                    static_cast<uint32_t>(dy) * static_cast<uint32_t>(dy));
      if (d < bestdistance) {
        best = i, bestdepth = m.bitpixel, bestdistance = d;
      } else if (d == bestdistance && replaces(bestdepth, m.bitpixel)) {
        best = i, bestdepth = m.bitpixel;
      }
    }
    chosen = best;
  }
  if (modechange) modechange(0);
  const qx_tscreenmode before = S.current;
  const int32_t beforeindex = S.currentindex;
  const bool hadbuffer = S.buffer != nullptr;
  S.current = S.modes[chosen];
  qx_driver_screensetmode(chosen);
  if (hadbuffer && !S.buffer) {
    // No back buffer for that size (too large, or no memory for it): the
    // mode before comes back, so that drawing always has its buffer.
    char text[160];
    std::snprintf(text, sizeof text, "qx_screen_setmode() error: no back buffer for %d x %d, the mode stays %d x %d",
                  S.current.sizex, S.current.sizey, before.sizex, before.sizey);
    qx_winbox_printerrorconsol(text);
    S.current = before;
    chosen = beforeindex;
    qx_driver_screensetmode(chosen);
  }
  S.currentindex = chosen;
  qx_mouse_resetclipping();
  if (modechange) modechange(1);
}

void qx_screen_setmodechange(qx_tscreenmodechange listener) { modechange = listener; }

void qx_screen_setdefaultmode() { qx_driver_screensetdefaultmode(); }

int32_t qx_screen_getcurrentmode() { return S.currentindex; }

void qx_screen_insertmode(int32_t sizex, int32_t sizey, int32_t bitpixel, int32_t driverid, void* buffer1,
                          void* buffer2, const char* name) {
  char text[kNameSize];
  copyname(text, name);
  for (int32_t i = 0; i < S.nbmode; ++i) {
    const qx_tscreenmode& m = S.modes[i];
    if (m.sizex == sizex && m.sizey == sizey && m.bitpixel == bitpixel && m.driverid == driverid &&
        m.buffer1 == buffer1 && m.buffer2 == buffer2 && samename(m.drivername, text))
      return;
  }
  void* cells = S.modes;
  auto* m = static_cast<qx_tscreenmode*>(
      qx_array_insertcell(&S.nbmode, &cells, sizeof(qx_tscreenmode), S.nbmode, kSource, __LINE__));
  S.modes = static_cast<qx_tscreenmode*>(cells);
  if (!m) return;
  std::memcpy(m->drivername, text, sizeof text);
  m->sizex = sizex;
  m->sizey = sizey;
  m->bitpixel = bitpixel;
  m->buffer1 = buffer1;
  m->buffer2 = buffer2;
  m->driverid = driverid;
}

void qx_screen_freemode() {
  void* cells = S.modes;
  qx_array_free(&S.nbmode, &cells, kSource, __LINE__);
  S.modes = nullptr;
}

int32_t qx_screen_getnbmode() { return S.nbmode; }

int32_t qx_screen_getmodesizex(int32_t i) { return mode(i) ? mode(i)->sizex : 0; }
int32_t qx_screen_getmodesizey(int32_t i) { return mode(i) ? mode(i)->sizey : 0; }
int32_t qx_screen_getmodesize(int32_t i) { return mode(i) ? mode(i)->sizex * mode(i)->sizey * 2 : 0; }
int32_t qx_screen_getmodebitpixel(int32_t i) { return mode(i) ? mode(i)->bitpixel : 0; }
int32_t qx_screen_getmodedriverid(int32_t i) { return mode(i) ? mode(i)->driverid : 0; }
void* qx_screen_getmodebuffer1(int32_t i) { return mode(i) ? mode(i)->buffer1 : nullptr; }
void* qx_screen_getmodebuffer2(int32_t i) { return mode(i) ? mode(i)->buffer2 : nullptr; }
char* qx_screen_getmodedrivername(int32_t i) { return mode(i) ? S.modes[i].drivername : nullptr; }

// ---- The current mode and the back buffer ----

void* qx_screen_getbuffer1() { return S.current.buffer1; }
void qx_screen_setbuffer1(void* buffer) { S.current.buffer1 = buffer; }
void* qx_screen_getbuffer2() { return S.current.buffer2; }
void qx_screen_setbuffer2(void* buffer) { S.current.buffer2 = buffer; }
void* qx_screen_getbuffer() {
  if (S.lent && !qx_owner_has(S.lent, QX_OWNER_KEPT, &S)) {
    letgo();
    S.buffer = S.own;
  }
  return S.buffer;
}
void qx_screen_setbuffer(void* buffer) {
  letgo();
  S.own = buffer;
  S.buffer = buffer;
}
void qx_screen_scriptsetbuffer(void* buffer) {
  if (buffer == S.buffer) return;
  letgo();
  S.buffer = buffer;
  if (!buffer || buffer == S.own) return;
  if (!qx_owner_mark(buffer, qx_towner{QX_OWNER_KEPT, "qx_screen", &S})) {
    S.buffer = S.own;  // no memory for the mark: the screen keeps its own
    return;
  }
  S.lent = buffer;
}
int32_t qx_screen_getsizex() { return S.current.sizex; }
int32_t qx_screen_getsizey() { return S.current.sizey; }
int32_t qx_screen_getsize() { return S.current.sizex * S.current.sizey * 2; }
uint32_t qx_screen_touchbuffer(const qx_tkesvalues&) {
  const int32_t size = qx_screen_getsize();
  return size > 0 ? static_cast<uint32_t>(size) : 0;
}
int32_t qx_screen_getbitpixel() { return S.current.bitpixel; }
void qx_screen_setbitpixel(int32_t bitpixel) { S.current.bitpixel = bitpixel; }
int32_t qx_screen_getdriverid() { return S.current.driverid; }
char* qx_screen_getdrivername() { return S.current.drivername; }

// ---- Frames and pixels ----

void qx_screen_flush() { qx_driver_screenflush2d(); }

void qx_screen_clear() { qx_dsp_fill(qx_screen_getbuffer(), 0, qx_screen_getsize()); }

void qx_screen_getpixel(int32_t x, int32_t y, int32_t* red, int32_t* green, int32_t* blue) {
  int32_t r = 0, g = 0, b = 0;
  const void* buffer = qx_screen_getbuffer();
  if (buffer && static_cast<uint32_t>(x) < static_cast<uint32_t>(S.current.sizex) &&
      static_cast<uint32_t>(y) < static_cast<uint32_t>(S.current.sizey)) {
    uint32_t p = static_cast<const uint16_t*>(buffer)[x + y * S.current.sizex];
    r = static_cast<int32_t>((p >> 8) & 0xF8);
    g = static_cast<int32_t>((p >> 3) & 0xFC);
    b = static_cast<int32_t>((p << 3) & 0xF8);
  }
  if (red) *red = r;
  if (green) *green = g;
  if (blue) *blue = b;
}

void qx_screen_capturebitmap(int32_t x, int32_t y, qx_tbitmap* bitmap, int32_t, int32_t, int32_t, int32_t, int32_t) {
  if (!bitmap) return;
  for (int32_t j = 0; j < qx_bitmap_getsizey(bitmap); ++j) {
    for (int32_t i = 0; i < qx_bitmap_getsizex(bitmap); ++i) {
      int32_t r, g, b;
      qx_screen_getpixel(x + i, y + j, &r, &g, &b);
      qx_bitmap_drawpixel(bitmap, i, j, 255, r, g, b, 0, 255, 255, 255, 255);
    }
  }
}

// ---- Script operations ----

int32_t qx_screen_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_SCREEN_GFUNCS);
  return 0;
}
