#include "qx_keyboard.h"

#include <cstring>
#include <new>

#include "qx_arena.h"
#include "qx_driver.h"
#include "qx_kesbind.h"
#include "qx_mouse.h"

namespace {

// The engine's key numbers as set-1 scan codes (the driver start's table):
// Escape; Enter, keypad Enter; Tab, Space, Backspace; Insert,
// Delete; Up, Right, Down, Left; Page Up, Page Down, Home, End; left and
// right Shift, Alt, Control; two unused; F1 to F12; 0 to 9; keypad 0 to 9;
// Q to P, A to L, Z to M.
constexpr uint8_t kTranslation[QX_KEYBOARD_NBKEY] = {
    0x01, 0x1C, 0x1C, 0x0F, 0x39, 0x0E, 0x52, 0x53, 0x48, 0x4D, 0x50, 0x4B, 0x49, 0x51, 0x47, 0x4F, 0x2A,
    0x36, 0x38, 0x38, 0x1D, 0x1D, 0x00, 0x00, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44,
    0x57, 0x58, 0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x52, 0x4F, 0x50, 0x51, 0x4B,
    0x4C, 0x4D, 0x47, 0x48, 0x49, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32,
};

// The module state.
struct keyboardstate {
  uint32_t flags;                         // bit 0: the driver's hook installed through this module
  int32_t pushed;                         // the pushed-back character, 0 for none
  int32_t last;                           // the last character inkey gave
  int8_t table[QX_KEYBOARD_TABLESIZE];    // key states by scan code
  uint8_t translation[QX_KEYBOARD_NBKEY]; // engine key number to scan code
};

// Key events a poll held back for the next one: a key shows one change per
// poll, so that a key pressed and released within one frame reads down for
// a poll before it reads up (nothing else would see it).
struct keyboarddeferred {
  static constexpr int32_t kSize = 256;
  qx_tinputevent events[kSize];
  int32_t count;
};
keyboarddeferred Deferred;

// In the script arena, since scripts take the table's address; made when
// first used and kept for the life of the process.
keyboardstate& K() {
  static keyboardstate* k = [] {
    void* block = qx_arena_alloc(sizeof(keyboardstate));
    auto* s = block ? new (block) keyboardstate{} : new keyboardstate{};
    std::memcpy(s->translation, kTranslation, sizeof kTranslation);
    return s;
  }();
  return *k;
}

}  // namespace

void qx_keyboard_install() {
  if (K().flags & 1) return;
  qx_driver_installkeyboard();
  K().flags |= 1;
}

void qx_keyboard_uninstall() {
  if (!(K().flags & 1)) return;
  qx_driver_uninstallkeyboard();
  K().flags &= ~1u;
}

int32_t qx_keyboard_isinstalled() { return static_cast<int32_t>(K().flags & 1); }

int8_t* qx_keyboard_gettable() { return K().table; }

void qx_keyboard_cleartable() {
  std::memset(K().table, 0, sizeof K().table);
  Deferred.count = 0;
}

int32_t qx_keyboard_gettablevalue(int32_t code) {
  return code >= 0 && code < QX_KEYBOARD_TABLESIZE ? K().table[code] : 0;
}

void qx_keyboard_settablevalue(int32_t code, int32_t state) {
  if (code >= 0 && code < QX_KEYBOARD_TABLESIZE) K().table[code] = static_cast<int8_t>(state);
}

int32_t qx_keyboard_gettranslation(int32_t key) {
  return key >= 0 && key < QX_KEYBOARD_NBKEY ? K().translation[key] : 0;
}

void qx_keyboard_settranslation(int32_t key, int32_t code) {
  if (key >= 0 && key < QX_KEYBOARD_NBKEY) K().translation[key] = static_cast<uint8_t>(code);
}

int32_t qx_keyboard_getkey(int32_t key) {
  if (key < 0 || key >= QX_KEYBOARD_NBKEY) return 0;
  int32_t state = K().table[K().translation[key]];
  if (state) qx_mouse_resetpower();
  return state;
}

void qx_keyboard_setkey(int32_t key, int32_t state) {
  if (key >= 0 && key < QX_KEYBOARD_NBKEY) K().table[K().translation[key]] = static_cast<int8_t>(state);
}

int32_t qx_keyboard_inkey() {
  int32_t c = qx_driver_inkey();
  if (c == 0) c = K().pushed;
  K().pushed = 0;
  K().last = c;
  if (c) qx_mouse_resetpower();
  return c;
}

void qx_keyboard_outkey(int32_t character) { K().pushed = character; }

int32_t qx_keyboard_iskeywaiting() {
  if (K().pushed) return 1;
  const int32_t waiting = qx_driver_getnbtyped();
  if (waiting >= 0) return waiting > 0 ? 1 : 0;
  // A plug-in supplies the characters: only taking one tells.
  const int32_t c = qx_keyboard_inkey();
  qx_keyboard_outkey(c);
  return c != 0 ? 1 : 0;
}

int32_t qx_keyboard_getlastkey() { return K().last; }

void qx_keyboard_setlastkey(int32_t character) { K().last = character; }

void qx_keyboard_poll() {
  // The events held back by the last poll come first, then this frame's,
  // each in order; an event of a key that already changed in this poll
  // waits for the next one, and so does every later event of that key.
  qx_tinputevent events[keyboarddeferred::kSize];
  const int32_t held = Deferred.count;
  std::memcpy(events, Deferred.events, sizeof(qx_tinputevent) * static_cast<size_t>(held));
  Deferred.count = 0;
  bool changed[QX_KEYBOARD_TABLESIZE / 2] = {};
  auto apply = [&changed](const qx_tinputevent& e) {
    if (e.kind != QX_INPUT_KEYDOWN && e.kind != QX_INPUT_KEYUP) return;
    const int32_t code = e.a & 0x7F;
    const auto state = static_cast<int8_t>(e.kind == QX_INPUT_KEYDOWN ? 255 : 0);
    if (changed[code]) {
      if (Deferred.count == keyboarddeferred::kSize) {
        // A flood: what was held back goes in now, in order, so that every
        // key ends as its last event leaves it, never stuck.
        for (int32_t i = 0; i < Deferred.count; ++i)
          K().table[Deferred.events[i].a & 0x7F] = Deferred.events[i].kind == QX_INPUT_KEYDOWN ? -1 : 0;
        Deferred.count = 0;
      }
      Deferred.events[Deferred.count++] = e;
      return;
    }
    if (K().table[code] == state) return;
    K().table[code] = state;
    changed[code] = true;
  };
  for (int32_t i = 0; i < held; ++i) apply(events[i]);
  for (int32_t i = 0; i < qx_driver_getnbevent(); ++i) apply(*qx_driver_getevent(i));
}

// ---- Script operations ----

int32_t qx_keyboard_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_KEYBOARD_GFUNCS);
  return 0;
}
