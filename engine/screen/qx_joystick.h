// qx_joystick: the state of four joysticks, each with four
// sticks of three axes and 64 buttons, read through 88 uniform channels.
//
// The driver's frame poll (qx_joystick_poll, through the screen floor's link)
// maps the game pads the back end reports (slots 0..3, in the engine's pad layout)
// onto the joysticks: each connected slot
// in order becomes the next joystick; its buttons become 1 when pressed in
// this poll, 2 while held, 0 when up; the left stick gives stick 0's x and y.
// A joystick left without a pad (its pad removed) is cleared: every axis and
// button 0.
// Reads that see activity set the mouse idle time to 0.
//
// Calls: qx_driver (the frame's events), qx_mouse (idle time).
#pragma once

#include <cstdint>

enum : int32_t {
  QX_JOYSTICK_NBJOYSTICK = 4,
  QX_JOYSTICK_NBSTICK = 4,
  QX_JOYSTICK_NBBUTTON = 64,
  QX_JOYSTICK_NBCHANNEL = 88,  // 64 buttons, then six per stick: y-, y+, x-, x+, z-, z+
};

// Stick axes of joystick j; out-of-range numbers read 0. A non-zero value
// sets the mouse idle time to 0.
int32_t qx_joystick_getdeltax(int32_t joystick, int32_t stick);
int32_t qx_joystick_getdeltay(int32_t joystick, int32_t stick);
int32_t qx_joystick_getdeltaz(int32_t joystick, int32_t stick);
// Stored clamped to -255..255; out-of-range numbers write nothing.
void qx_joystick_setdeltax(int32_t joystick, int32_t stick, int32_t value);
void qx_joystick_setdeltay(int32_t joystick, int32_t stick, int32_t value);
void qx_joystick_setdeltaz(int32_t joystick, int32_t stick, int32_t value);
// Channels 0..63 the buttons (non-zero sets the idle time to 0), 64..87 the
// axes as non-negative directions; anything else reads 0.
int32_t qx_joystick_getbutton(int32_t joystick, int32_t channel);
// Buttons: negative values store 0, 0..3 themselves, above 3 store 1; axis
// channels set their axis (clamped) to minus the value for a negative
// direction, the value for a positive one. Anything else does nothing.
void qx_joystick_setbutton(int32_t joystick, int32_t channel, int32_t value);

// ---- For the driver's poll ----

// Axis (0 x, 1 y, 2 z) of a stick and a button state, read without touching
// the idle time (the mouse poll reads joystick 0 this way); 0 outside.
int32_t qx_joystick_readaxis(int32_t joystick, int32_t stick, int32_t axis);
int32_t qx_joystick_readbutton(int32_t joystick, int32_t button);
// The frame's poll: the pad events of the frame, then the mapping above.
void qx_joystick_poll();

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_joystick_ginstall(qx_tkesclass* c);

// Registered by qx_joystick_ginstall in this order; all int functions.
#define QX_JOYSTICK_GFUNCS(X)                                                                                  \
  X(qx_joystick_ginstall) X(qx_joystick_getdeltax) X(qx_joystick_getdeltay) X(qx_joystick_getdeltaz)           \
  X(qx_joystick_setdeltax) X(qx_joystick_setdeltay) X(qx_joystick_setdeltaz) X(qx_joystick_getbutton)          \
  X(qx_joystick_setbutton)
