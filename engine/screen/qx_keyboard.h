// qx_keyboard: the keyboard state between the driver and the engine: a key table indexed by set-1 scan code, the translation from the
// engine's 82 key numbers to scan codes, a one-character push-back for typed
// keys and the last typed key, and the switch of the driver's keyboard hook.
//
// The driver's frame poll (qx_keyboard_poll, through the screen floor's link)
// writes the table from the frame's key events: 255 for a key down, 0 for a
// key up, one change of a key per poll (a key pressed and released within
// one frame reads down for one poll, then up at the next). Reads that see a key or a typed character set the mouse idle time
// to 0. The state lives in the script arena (its table's address is a
// script value) and is filled when the program loads, the translation table
// as the driver's start fills it.
//
// Calls: qx_driver (keyboard hook, typed characters, the frame's events),
// qx_mouse (idle time).
#pragma once

#include <cstdint>

enum : int32_t {
  QX_KEYBOARD_NBKEY = 82,     // engine key numbers 0..81
  QX_KEYBOARD_TABLESIZE = 256,
};

// Installs the driver's keyboard hook once (flag bit 0); uninstall removes it.
void qx_keyboard_install();
void qx_keyboard_uninstall();
int32_t qx_keyboard_isinstalled();

// The 256 signed key states, indexed by scan code.
int8_t* qx_keyboard_gettable();
void qx_keyboard_cleartable();
// Raw table access (read sign-extended); codes outside 0..255 read 0 and
// write nothing.
int32_t qx_keyboard_gettablevalue(int32_t code);
void qx_keyboard_settablevalue(int32_t code, int32_t state);
// Raw translation access; key numbers outside 0..81 read 0 and write nothing.
int32_t qx_keyboard_gettranslation(int32_t key);
void qx_keyboard_settranslation(int32_t key, int32_t code);

// The state of an engine key's scan code; 0 above 81 (or below 0). A
// non-zero state sets the mouse idle time to 0.
int32_t qx_keyboard_getkey(int32_t key);
// Stores the state under the key's scan code; nothing outside 0..81.
void qx_keyboard_setkey(int32_t key, int32_t state);

// The next typed character: the driver's, else the pushed-back one (which
// is cleared either way); it becomes the last key. Non-zero sets the mouse
// idle time to 0.
int32_t qx_keyboard_inkey();
// Pushes a character back, replacing one pushed before.
void qx_keyboard_outkey(int32_t character);
// 1 when a typed character waits (pushed back, or the driver's), without
// taking it.
int32_t qx_keyboard_iskeywaiting();
int32_t qx_keyboard_getlastkey();
void qx_keyboard_setlastkey(int32_t character);

// The frame's poll: the key events of the frame into the table, in order.
void qx_keyboard_poll();

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_keyboard_ginstall(qx_tkesclass* c);

// Registered by qx_keyboard_ginstall in this order; gettable as a void
// function, all others as int functions.
#define QX_KEYBOARD_GFUNCS(X)                                                                                     \
  X(qx_keyboard_ginstall) X(qx_keyboard_install) X(qx_keyboard_uninstall) X(qx_keyboard_isinstalled)              \
  X(qx_keyboard_gettable) X(qx_keyboard_cleartable) X(qx_keyboard_gettablevalue) X(qx_keyboard_settablevalue)     \
  X(qx_keyboard_gettranslation) X(qx_keyboard_settranslation) X(qx_keyboard_getkey) X(qx_keyboard_setkey)         \
  X(qx_keyboard_inkey) X(qx_keyboard_outkey) X(qx_keyboard_getlastkey) X(qx_keyboard_setlastkey)

