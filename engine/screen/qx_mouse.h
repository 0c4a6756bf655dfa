// qx_mouse: the one mouse state of the program: position,
// movement of the last poll, three buttons, a clipping box, an idle-time
// counter, and the cursor (a caller's bitmap or the built-in 8 x 12 arrow)
// with the pixels it covers.
//
// The driver's frame poll (qx_mouse_poll, through the screen floor's link)
// writes position, deltas and buttons once per frame from the frame's
// events: the relative motion halved (the odd pixel carried to the next
// poll), the wheel
// counted, buttons 1 when pressed (until read) and 2 while held, joystick 0
// moving and clicking while the keyboard hook is off, and the left+right
// chord read as the middle button.
//
// Calls: qx_screen (size, pixels, capture, drawing, present), qx_bitmap (the
// save-under picture), qx_keyboard (typed keys), qx_joystick (joystick 0),
// qx_driver (events, input poll, frame time).
#pragma once

#include <cstdint>

struct qx_tbitmap;

// Zero the whole state; uninstall also frees the save-under bitmap.
void qx_mouse_install();
void qx_mouse_uninstall();

// Each pair is ordered, negatives become 0, x and y are cut to the screen
// and z to 32,767.
void qx_mouse_setclipping(int32_t x1, int32_t x2, int32_t y1, int32_t y2, int32_t z1, int32_t z2);
// Position and deltas 0, the box the whole screen (z 0..32,767), buttons 0.
void qx_mouse_resetclipping();
int32_t qx_mouse_getclippingxmin();
int32_t qx_mouse_getclippingymin();
int32_t qx_mouse_getclippingxmax();
int32_t qx_mouse_getclippingymax();
int32_t qx_mouse_getclippingzmin();
int32_t qx_mouse_getclippingzmax();

int32_t qx_mouse_getposx();
int32_t qx_mouse_getposy();
int32_t qx_mouse_getposz();
// Stored clamped to the box (minimum first, then maximum).
void qx_mouse_setposx(int32_t x);
void qx_mouse_setposy(int32_t y);
void qx_mouse_setposz(int32_t z);
// The deltas of the last poll; a non-zero delta y or z sets the idle time
// to 0 (delta x only through its script binding).
int32_t qx_mouse_getdeltax();
int32_t qx_mouse_getdeltay();
int32_t qx_mouse_getdeltaz();
void qx_mouse_setdeltax(int32_t delta);
void qx_mouse_setdeltay(int32_t delta);
void qx_mouse_setdeltaz(int32_t delta);
// 0 up, 1 pressed, 2 held; a non-zero state sets the idle time to 0. A
// press reads 1 until one of these reads has seen it, however many polls
// pass (a press and release within one poll, or a loop that presents
// twice between two looks, still gives 1 then 0), and every press and
// release shows, one change a poll. The setters store what they are given
// (0 consumes a click, 2 takes it).
int32_t qx_mouse_getleftbutton();
int32_t qx_mouse_getmiddlebutton();
int32_t qx_mouse_getrightbutton();
void qx_mouse_setleftbutton(int32_t state);
void qx_mouse_setmiddlebutton(int32_t state);
void qx_mouse_setrightbutton(int32_t state);
// Hands a left press that was read back as unread (nothing when the left
// button is not 1): it stays 1 through the next polls for the next reader.
// A line editor ended by a click leaves the click to what it points at.
void qx_mouse_keepleftbutton();
// Drops what the buttons did before now: the presses and releases not shown
// yet are forgotten and a press shown counts as taken, so that each button
// reads what the device holds (left and right 2 while held, the middle 1,
// 0 up). A screen that starts takes so the click that ended the one before.
void qx_mouse_takebuttons();
// 1 while the device holds the left button down as the events read so far
// say (ahead of what the state shows, untouched by the setters), else 0.
int32_t qx_mouse_isleftdown();
// Channels 0 up, 1 down, 2 left, 3 right, 4 and 5 the wheel (non-negative
// movements), 6 to 8 the left, middle and right buttons as 255 or 0.
int32_t qx_mouse_getbutton(int32_t channel);
// Channels 0 to 5 set the matching delta, 6 to 8 press their button.
void qx_mouse_setbutton(int32_t channel, int32_t value);
// Idle time 0.
void qx_mouse_resetpower();
// The next dynamic display's idle wait ends once ms have passed on the
// frame clock (qx_driver_getframeclock), input or not: a picture is due
// then (an animated pointer's next frame). Kept for that display only.
void qx_mouse_wakein(int32_t ms);
// Milliseconds without input, as the dynamic display counts them.
int32_t qx_mouse_getidletime();

// The cursor: a bitmap drawn with a draw type (null: the arrow), and its
// hot spot; the save-under is a 16-bit "Capture" bitmap of its size.
void qx_mouse_setcursorbitmap(qx_tbitmap* bitmap, int32_t drawtype);
qx_tbitmap* qx_mouse_getcursorbitmap();
int32_t qx_mouse_getcursordrawtype();
void qx_mouse_getcursoroffset(int32_t* x, int32_t* y);
void qx_mouse_setcursoroffset(int32_t x, int32_t y);

// Draws the cursor, presents the frame and takes the cursor off again; an
// idle program (500 ms without input) waits for input, up to 70 polls.
void qx_mouse_displaydynamic();
// Modal: presents frames with the cursor until a button is pressed (state
// 1, left for the caller to read), or until no input can come any more
// (qx_driver_isinputpossible), which leaves no button pressed.
void qx_mouse_display();
// The same, and with closes set, until a close of the window kept for the
// program (qx_driver_keepclose) is pending too: 1 for the close, else 0.
int32_t qx_mouse_displayorclose(int32_t closes);

// The frame's mouse poll from the frame's events.
void qx_mouse_poll();

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_mouse_ginstall(qx_tkesclass* c);
// The script form of getdeltax: a non-zero delta also sets the idle time to 0.
int32_t qx_mouse_scriptgetdeltax();
template <> inline constexpr auto qx_kes_bindscript<qx_mouse_getdeltax> = &qx_mouse_scriptgetdeltax;
// A null cursor bitmap goes back to the arrow.
template <> inline constexpr bool qx_kes_bindnullok<qx_mouse_setcursorbitmap> = true;

// Registered by qx_mouse_ginstall in this order; getcursorbitmap as a void
// function, all others as int functions.
#define QX_MOUSE_GFUNCS(X)                                                                                       \
  X(qx_mouse_ginstall) X(qx_mouse_install) X(qx_mouse_uninstall) X(qx_mouse_setclipping)                         \
  X(qx_mouse_resetclipping) X(qx_mouse_getclippingxmin) X(qx_mouse_getclippingymin) X(qx_mouse_getclippingxmax)  \
  X(qx_mouse_getclippingymax) X(qx_mouse_getclippingzmin) X(qx_mouse_getclippingzmax) X(qx_mouse_getposx)        \
  X(qx_mouse_getposy) X(qx_mouse_getposz) X(qx_mouse_setposx) X(qx_mouse_setposy) X(qx_mouse_setposz)            \
  X(qx_mouse_getdeltax) X(qx_mouse_getdeltay) X(qx_mouse_getdeltaz) X(qx_mouse_setdeltax) X(qx_mouse_setdeltay)  \
  X(qx_mouse_setdeltaz) X(qx_mouse_getleftbutton) X(qx_mouse_getmiddlebutton) X(qx_mouse_getrightbutton)         \
  X(qx_mouse_setleftbutton) X(qx_mouse_setmiddlebutton) X(qx_mouse_setrightbutton) X(qx_mouse_getbutton)         \
  X(qx_mouse_setbutton) X(qx_mouse_display) X(qx_mouse_displaydynamic) X(qx_mouse_resetpower)                    \
  X(qx_mouse_setcursorbitmap) X(qx_mouse_getcursorbitmap) X(qx_mouse_getcursordrawtype)                          \
  X(qx_mouse_getcursoroffset) X(qx_mouse_setcursoroffset)
