// Header classes of the input state: qx_mouse,
// qx_keyboard and qx_joystick hold no data; each member forwards to the
// operation of its name, and ginstall takes the script-class wrapper.
#pragma once

#include "qx_bitmap.hpp"
#include "qx_joystick.h"
#include "qx_kes.hpp"
#include "qx_keyboard.h"
#include "qx_mouse.h"

// Gives static access to mouse, keyboard and joystick state held behind the C functions, so calls
// need no object and callers anywhere see the same state. Values pass straight through in both
// directions; the exceptions are the script wrapper in the ginstall methods and the cursor bitmap,
// which are converted between object and raw pointer. Mouse and keyboard have install and
// uninstall calls to bracket their use, while the joystick class offers only ginstall and
// accessors.
class qx_mouse {
 public:
  // A null script wrapper becomes a null handle, and the C function is called either way.
  static int32_t ginstall(qx_kes* k) { return qx_mouse_ginstall(k ? k->gethandle() : nullptr); }
  static void install() { qx_mouse_install(); }
  static void uninstall() { qx_mouse_uninstall(); }
  // The limits are grouped by axis and not by corner. An area from (0, 0) to (639, 479) starts
  // with 0, 639, 0, 479 and then the two z limits; passing 0, 0, 639, 479 would compile and set
  // different ranges.
  static void setclipping(int32_t x1, int32_t x2, int32_t y1, int32_t y2, int32_t z1, int32_t z2) {
    qx_mouse_setclipping(x1, x2, y1, y2, z1, z2);
  }
  static void resetclipping() { qx_mouse_resetclipping(); }
  static int32_t getclippingxmin() { return qx_mouse_getclippingxmin(); }
  static int32_t getclippingymin() { return qx_mouse_getclippingymin(); }
  static int32_t getclippingxmax() { return qx_mouse_getclippingxmax(); }
  static int32_t getclippingymax() { return qx_mouse_getclippingymax(); }
  static int32_t getclippingzmin() { return qx_mouse_getclippingzmin(); }
  static int32_t getclippingzmax() { return qx_mouse_getclippingzmax(); }
  static int32_t getposx() { return qx_mouse_getposx(); }
  static int32_t getposy() { return qx_mouse_getposy(); }
  static int32_t getposz() { return qx_mouse_getposz(); }
  static void setposx(int32_t v) { qx_mouse_setposx(v); }
  static void setposy(int32_t v) { qx_mouse_setposy(v); }
  static void setposz(int32_t v) { qx_mouse_setposz(v); }
  static int32_t getdeltax() { return qx_mouse_getdeltax(); }
  static int32_t getdeltay() { return qx_mouse_getdeltay(); }
  static int32_t getdeltaz() { return qx_mouse_getdeltaz(); }
  static void setdeltax(int32_t v) { qx_mouse_setdeltax(v); }
  static void setdeltay(int32_t v) { qx_mouse_setdeltay(v); }
  static void setdeltaz(int32_t v) { qx_mouse_setdeltaz(v); }
  static int32_t getleftbutton() { return qx_mouse_getleftbutton(); }
  static int32_t getmiddlebutton() { return qx_mouse_getmiddlebutton(); }
  static int32_t getrightbutton() { return qx_mouse_getrightbutton(); }
  static void setleftbutton(int32_t v) { qx_mouse_setleftbutton(v); }
  static void setmiddlebutton(int32_t v) { qx_mouse_setmiddlebutton(v); }
  static void setrightbutton(int32_t v) { qx_mouse_setrightbutton(v); }
  // Takes the button as a number, while the left, middle and right accessors have it fixed in
  // their names.
  static int32_t getbutton(int32_t channel) { return qx_mouse_getbutton(channel); }
  static void setbutton(int32_t channel, int32_t value) { qx_mouse_setbutton(channel, value); }
  static void resetpower() { qx_mouse_resetpower(); }
  // A null object is passed on as a null bitmap, together with the draw type, so the call is not
  // skipped.
  static void setcursorbitmap(qx_bitmap* bitmap, int32_t drawtype) {
    qx_mouse_setcursorbitmap(bitmap ? bitmap->getbitmap() : nullptr, drawtype);
  }
  // Converts back in the opposite direction to setcursorbitmap, so callers never handle the raw
  // bitmap.
  static qx_bitmap* getcursorbitmap() { return qx_bitmap::getparentclass(qx_mouse_getcursorbitmap()); }
  static int32_t getcursordrawtype() { return qx_mouse_getcursordrawtype(); }
  // Both coordinates come back through the pointers, as the method returns nothing.
  static void getcursoroffset(int32_t* x, int32_t* y) { qx_mouse_getcursoroffset(x, y); }
  static void setcursoroffset(int32_t x, int32_t y) { qx_mouse_setcursoroffset(x, y); }
  static void displaydynamic() { qx_mouse_displaydynamic(); }
  static void display() { qx_mouse_display(); }
};

// Two kinds of number are in use and both are int32_t: the table accessors take a code, while
// getkey and setkey take a key. The translation calls link them, taking a key and giving or
// setting its code, so mixing the two up compiles without complaint.
class qx_keyboard {
 public:
  qx_keyboard() {}
  ~qx_keyboard() {}
  static int32_t ginstall(qx_kes* k) { return qx_keyboard_ginstall(k ? k->gethandle() : nullptr); }
  static void install() { qx_keyboard_install(); }
  static void uninstall() { qx_keyboard_uninstall(); }
  static int32_t isinstalled() { return qx_keyboard_isinstalled(); }
  // Hands out the table itself as a bare pointer with no length. Writing through it bypasses
  // settablevalue, and the caller must keep its index within the table.
  static int8_t* gettable() { return qx_keyboard_gettable(); }
  static void cleartable() { qx_keyboard_cleartable(); }
  static int32_t gettablevalue(int32_t code) { return qx_keyboard_gettablevalue(code); }
  static void settablevalue(int32_t code, int32_t state) { qx_keyboard_settablevalue(code, state); }
  static int32_t gettranslation(int32_t key) { return qx_keyboard_gettranslation(key); }
  // The key comes first and the code second; swapped arguments would change the entry of a
  // different key.
  static void settranslation(int32_t key, int32_t code) { qx_keyboard_settranslation(key, code); }
  static int32_t getkey(int32_t key) { return qx_keyboard_getkey(key); }
  static void setkey(int32_t key, int32_t state) { qx_keyboard_setkey(key, state); }
  static int32_t inkey() { return qx_keyboard_inkey(); }
  static void outkey(int32_t c) { qx_keyboard_outkey(c); }
  static int32_t getlastkey() { return qx_keyboard_getlastkey(); }
  static void setlastkey(int32_t c) { qx_keyboard_setlastkey(c); }
};

// Nearly all parameters are int32_t, so the compiler cannot catch a wrong order: j always comes
// first, and in the setters the new value comes last.
class qx_joystick {
 public:
  static int32_t ginstall(qx_kes* k) { return qx_joystick_ginstall(k ? k->gethandle() : nullptr); }
  static int32_t getdeltax(int32_t j, int32_t s) { return qx_joystick_getdeltax(j, s); }
  static int32_t getdeltay(int32_t j, int32_t s) { return qx_joystick_getdeltay(j, s); }
  static int32_t getdeltaz(int32_t j, int32_t s) { return qx_joystick_getdeltaz(j, s); }
  static void setdeltax(int32_t j, int32_t s, int32_t v) { qx_joystick_setdeltax(j, s, v); }
  static void setdeltay(int32_t j, int32_t s, int32_t v) { qx_joystick_setdeltay(j, s, v); }
  static void setdeltaz(int32_t j, int32_t s, int32_t v) { qx_joystick_setdeltaz(j, s, v); }
  // Takes j before the channel, unlike the mouse version, which has the channel as its only
  // argument.
  static int32_t getbutton(int32_t j, int32_t channel) { return qx_joystick_getbutton(j, channel); }
  static void setbutton(int32_t j, int32_t channel, int32_t v) { qx_joystick_setbutton(j, channel, v); }
};
