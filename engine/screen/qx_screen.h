// qx_screen: the display modes, the current mode and the one back buffer
// into which every 2D drawing of the engine goes.
//
// The back buffer is always RGB565, sizex x sizey words, top row first,
// without gaps; the display back end converts it to its surface when the
// frame is presented. The module keeps the mode list the display offers (the
// driver inserts the modes), chooses a mode from a requested size, depth and
// driver name, and hands the choice to the driver, which allocates the back
// buffer and reports the surface's depth. The driver front cannot call up
// into this floor: qx_screen_install attaches the screen, keyboard, mouse and
// joystick modules to it through its link table (qx_driver_setscreen).
//
// Calls: qx_driver (mode set, default mode, present; the link), qx_array and
// qx_mem (the mode list), qx_dsp (clear), qx_bitmap (capture), qx_mouse (the
// clipping box after every mode change). The drawing operations are
// qx_screendraw.cpp's, over the bitmap module's drawing loops.
#pragma once

#include <cstdint>

#include "qx_types.h"

struct qx_tbitmap;

// One display mode.
struct qx_tscreenmode {
  char drivername[512];  // the driver offering the mode: every enumerated mode is "ddraw5"
  int32_t sizex;         // pixels
  int32_t sizey;
  int32_t bitpixel;      // depth of the display surface (8, 16, 24, 32 ...); in the current mode 15 may replace 16
  void* buffer1;         // kept for the display driver, never read here
  void* buffer2;
  int32_t driverid;      // the driver's identifier of the mode (0 for enumerated modes)
};

// ---- Attaching the screen floor to the driver ----

// Attaches the screen, key table, mouse and joystick to the driver front
// (its link table): the open display's modes are listed into the mode list
// at once, and every qx_driver_readinput then polls the keyboard, mouse and
// joystick state. The engine install runs it after the driver start.
void qx_screen_install();
// Detaches them; the mode list, the current mode and the back buffer stay.
// The driver's stop frees the back buffer and the list through the link, so
// the screen is detached after it.
void qx_screen_uninstall();

// ---- Modes ----

// Chooses a mode of the list (by index, else exactly by size, depth and
// driver name, else the nearest size of that driver preferring 16, 15, 32,
// 24 bits), makes it current, has the driver set it and resets the mouse
// clipping to the new screen. Nothing while the list is empty.
void qx_screen_setmode(int32_t sizex, int32_t sizey, int32_t bitpixel, int32_t index, const char* name);
// The engine's own listener of mode changes (no script form, no plug-in
// hook): called with 0 just before qx_screen_setmode has the driver set the
// mode (the driver then frees the installed back buffer) and with 1 once the
// new mode and its back buffer are in place. One listener; null removes it.
typedef void (*qx_tscreenmodechange)(int32_t after);
void qx_screen_setmodechange(qx_tscreenmodechange listener);
// The driver's default mode: 640 x 480, 16 bits preferred, the first mode's driver.
void qx_screen_setdefaultmode();
// The list index the current mode was taken from (0 at start).
int32_t qx_screen_getcurrentmode();
// Appends a mode unless one with the same six numbers and the same name
// (case of A-Z ignored) is there.
void qx_screen_insertmode(int32_t sizex, int32_t sizey, int32_t bitpixel, int32_t driverid, void* buffer1,
                          void* buffer2, const char* name);
// Empties the list; the current mode and its index stay.
void qx_screen_freemode();
int32_t qx_screen_getnbmode();
// Mode i of the list; 0 or null outside 0..count-1. getmodesize is the
// bytes of a 16-bit buffer of that size.
int32_t qx_screen_getmodesizex(int32_t i);
int32_t qx_screen_getmodesizey(int32_t i);
int32_t qx_screen_getmodesize(int32_t i);
int32_t qx_screen_getmodebitpixel(int32_t i);
int32_t qx_screen_getmodedriverid(int32_t i);
void* qx_screen_getmodebuffer1(int32_t i);
void* qx_screen_getmodebuffer2(int32_t i);
char* qx_screen_getmodedrivername(int32_t i);

// ---- The current mode and the back buffer ----
// The setters store what they are given, unchecked.

void* qx_screen_getbuffer1();
void qx_screen_setbuffer1(void* buffer);
void* qx_screen_getbuffer2();
void qx_screen_setbuffer2(void* buffer);
void* qx_screen_getbuffer();
// The native form hands the buffer over: the driver frees the one set at
// its next mode set or stop.
void qx_screen_setbuffer(void* buffer);
int32_t qx_screen_getsizex();
int32_t qx_screen_getsizey();
// sizex x sizey x 2: the bytes of the back buffer.
int32_t qx_screen_getsize();
int32_t qx_screen_getbitpixel();
void qx_screen_setbitpixel(int32_t bitpixel);
int32_t qx_screen_getdriverid();
char* qx_screen_getdrivername();

// ---- Frames and pixels ----

// Presents the back buffer (qx_driver_screenflush2d, which also reads the
// frame's input); the buffer keeps its content.
void qx_screen_flush();
// Fills the back buffer with black.
void qx_screen_clear();
// The pixel's channels by shifting (red and blue 0-248, green 0-252); all 0
// outside the screen (x and y compared unsigned).
void qx_screen_getpixel(int32_t x, int32_t y, int32_t* red, int32_t* green, int32_t* blue);
// Copies the screen rectangle at (x, y) of the bitmap's size into the
// bitmap, pixel by pixel with alpha 255 (black outside the screen); the
// five last values are not read.
void qx_screen_capturebitmap(int32_t x, int32_t y, qx_tbitmap* bitmap, int32_t unused1, int32_t unused2,
                             int32_t unused3, int32_t unused4, int32_t unused5);

// ---- Drawing: primitives and blitters ----

void qx_screen_drawpixel(int32_t x, int32_t y, int32_t alpha, int32_t red, int32_t green, int32_t blue, int32_t mode,
                         int32_t factora, int32_t factorr, int32_t factorg, int32_t factorb);
void qx_screen_drawline(float x1, float y1, float x2, float y2, int32_t alpha, int32_t red, int32_t green,
                        int32_t blue, int32_t mode, int32_t factora, int32_t factorr, int32_t factorg,
                        int32_t factorb);
void qx_screen_drawbox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t alpha, int32_t red,
                       int32_t green, int32_t blue, int32_t mode, int32_t factora, int32_t factorr, int32_t factorg,
                       int32_t factorb);
void qx_screen_drawbitmap(int32_t x, int32_t y, qx_tbitmap* bitmap, int32_t mode, int32_t factora, int32_t factorr,
                          int32_t factorg, int32_t factorb);
void qx_screen_drawbitmapblock(int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width, int32_t height,
                               qx_tbitmap* bitmap, int32_t mode, int32_t factora, int32_t factorr, int32_t factorg,
                               int32_t factorb);
void qx_screen_drawbitmapzoom(int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx, int32_t sy,
                              int32_t swidth, int32_t sheight, qx_tbitmap* bitmap, int32_t mode, int32_t factora,
                              int32_t factorr, int32_t factorg, int32_t factorb);

// ---- Script operations ----

#include "qx_kestraits.h"

// Registers the 38 operations below into c (into the plug-in registry for
// null when called from the engine; a script's null class is reported).
int32_t qx_screen_ginstall(qx_tkesclass* c);

// Registered by qx_screen_ginstall in this order (the script class's table); the
// pointer results as void functions, all others as int functions.
#define QX_SCREEN_GFUNCS(X)                                                                                         \
  X(qx_screen_ginstall) X(qx_screen_setmode) X(qx_screen_setdefaultmode) X(qx_screen_getcurrentmode)                 \
  X(qx_screen_flush) X(qx_screen_clear) X(qx_screen_insertmode) X(qx_screen_freemode) X(qx_screen_getnbmode)         \
  X(qx_screen_getmodesizex) X(qx_screen_getmodesizey) X(qx_screen_getmodesize) X(qx_screen_getmodebitpixel)         \
  X(qx_screen_getmodedriverid) X(qx_screen_getmodebuffer1) X(qx_screen_getmodebuffer2)                              \
  X(qx_screen_getmodedrivername) X(qx_screen_getbuffer1) X(qx_screen_setbuffer1) X(qx_screen_getbuffer2)            \
  X(qx_screen_setbuffer2) X(qx_screen_getbuffer) X(qx_screen_setbuffer) X(qx_screen_getsizex)                       \
  X(qx_screen_getsizey) X(qx_screen_getsize) X(qx_screen_getbitpixel) X(qx_screen_setbitpixel)                      \
  X(qx_screen_getdriverid) X(qx_screen_getdrivername) X(qx_screen_getpixel) X(qx_screen_capturebitmap)              \
  X(qx_screen_drawpixel) X(qx_screen_drawline) X(qx_screen_drawbox) X(qx_screen_drawbitmap)                         \
  X(qx_screen_drawbitmapblock) X(qx_screen_drawbitmapzoom)

// What each operation touches through the addresses a script hands it
// (qx_kestraits.h): a buffer the screen draws into holds the frame, 16
// bits a pixel: a mode's for its size (a mode may come without buffers),
// the current ones for the current mode's.
uint32_t qx_screen_touchbuffer(const qx_tkesvalues& v);
// A script's buffer stays the script's: the screen draws into it and
// presents it, the driver keeps its own aside and frees only that, and a
// free of the script's block is refused (kept by the screen, qx_owner.h)
// until another buffer is set or the driver sets a mode or stops. The
// driver's own buffer handed back makes it the one drawn into again.
void qx_screen_scriptsetbuffer(void* buffer);
template <> inline constexpr auto qx_kes_bindscript<qx_screen_setbuffer> = &qx_screen_scriptsetbuffer;
#define QX_SCREEN_TOUCHES(X)                                                                                      \
  X(qx_screen_insertmode, 4, qx_kes_area(0, 1).times(2).writes().orNull())                                        \
  X(qx_screen_insertmode, 5, qx_kes_area(0, 1).times(2).writes().orNull())                                        \
  X(qx_screen_setbuffer1, 0, qx_kes_extent(qx_screen_touchbuffer).writes())                                       \
  X(qx_screen_setbuffer2, 0, qx_kes_extent(qx_screen_touchbuffer).writes())                                       \
  X(qx_screen_scriptsetbuffer, 0, qx_kes_extent(qx_screen_touchbuffer).writes())
QX_SCREEN_TOUCHES(QX_KES_TOUCH)
