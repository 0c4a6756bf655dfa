// Header class of the screen: no data, no instances; every
// member forwards in one step to the operation of the same name. ginstall
// takes the script-class wrapper and the bitmap members take bitmap
// wrappers (which must exist), passing the records they hold.
#pragma once

#include "qx_bitmap.hpp"
#include "qx_kes.hpp"
#include "qx_screen.h"

// Offers display modes, screen buffers and drawing as plain calls on one shared screen, which is
// why no method takes a screen argument. Modes are described by index through the getmode methods,
// while the getters without an index ask about the screen in use. Drawing calls take the position
// first, then the colour or bitmap, then the mode and four further values.
class qx_screen {
 public:
  // Null is accepted here and passed on as a null class, unlike in the bitmap methods.
  static int32_t ginstall(qx_kes* k) { return qx_screen_ginstall(k ? k->gethandle() : nullptr); }
  static void setmode(int32_t sizex, int32_t sizey, int32_t bitpixel, int32_t index, const char* name) {
    qx_screen_setmode(sizex, sizey, bitpixel, index, name);
  }
  static void setdefaultmode() { qx_screen_setdefaultmode(); }
  static int32_t getcurrentmode() { return qx_screen_getcurrentmode(); }
  static void flush() { qx_screen_flush(); }
  static void clear() { qx_screen_clear(); }
  static void insertmode(int32_t sizex, int32_t sizey, int32_t bitpixel, int32_t driverid, void* buffer1,
                         void* buffer2, const char* name) {
    qx_screen_insertmode(sizex, sizey, bitpixel, driverid, buffer1, buffer2, name);
  }
  static void freemode() { qx_screen_freemode(); }
  static int32_t getnbmode() { return qx_screen_getnbmode(); }
  static int32_t getmodesizex(int32_t i) { return qx_screen_getmodesizex(i); }
  static int32_t getmodesizey(int32_t i) { return qx_screen_getmodesizey(i); }
  static int32_t getmodesize(int32_t i) { return qx_screen_getmodesize(i); }
  static int32_t getmodebitpixel(int32_t i) { return qx_screen_getmodebitpixel(i); }
  static int32_t getmodedriverid(int32_t i) { return qx_screen_getmodedriverid(i); }
  static void* getmodebuffer1(int32_t i) { return qx_screen_getmodebuffer1(i); }
  static void* getmodebuffer2(int32_t i) { return qx_screen_getmodebuffer2(i); }
  // The pointer is passed on as received; no copy is made for the caller.
  static char* getmodedrivername(int32_t i) { return qx_screen_getmodedrivername(i); }
  static void* getbuffer1() { return qx_screen_getbuffer1(); }
  static void setbuffer1(void* buffer) { qx_screen_setbuffer1(buffer); }
  static void* getbuffer2() { return qx_screen_getbuffer2(); }
  static void setbuffer2(void* buffer) { qx_screen_setbuffer2(buffer); }
  static void* getbuffer() { return qx_screen_getbuffer(); }
  static void setbuffer(void* buffer) { qx_screen_setbuffer(buffer); }
  static int32_t getsizex() { return qx_screen_getsizex(); }
  static int32_t getsizey() { return qx_screen_getsizey(); }
  static int32_t getsize() { return qx_screen_getsize(); }
  static int32_t getbitpixel() { return qx_screen_getbitpixel(); }
  static void setbitpixel(int32_t bitpixel) { qx_screen_setbitpixel(bitpixel); }
  static int32_t getdriverid() { return qx_screen_getdriverid(); }
  static char* getdrivername() { return qx_screen_getdrivername(); }
  // Gives three components through the pointers and no alpha, although drawpixel takes one.
  static void getpixel(int32_t x, int32_t y, int32_t* red, int32_t* green, int32_t* blue) {
    qx_screen_getpixel(x, y, red, green, blue);
  }
  static void capturebitmap(int32_t x, int32_t y, qx_bitmap* bitmap, int32_t a, int32_t b, int32_t c, int32_t d,
                            int32_t e) {
    // The wrapper is dereferenced before the screen is reached, so a null bitmap fails here and
    // not in qx_screen.
    qx_screen_capturebitmap(x, y, bitmap->getbitmap(), a, b, c, d, e);
  }
  static void drawpixel(int32_t x, int32_t y, int32_t alpha, int32_t red, int32_t green, int32_t blue, int32_t mode,
                        int32_t fa, int32_t fr, int32_t fg, int32_t fb) {
    qx_screen_drawpixel(x, y, alpha, red, green, blue, mode, fa, fr, fg, fb);
  }
  // Coordinates are floats here but integers in the other drawing calls: 1.5 reaches the screen
  // intact from this method, while drawbox would receive 1.
  static void drawline(float x1, float y1, float x2, float y2, int32_t alpha, int32_t red, int32_t green,
                       int32_t blue, int32_t mode, int32_t fa, int32_t fr, int32_t fg, int32_t fb) {
    qx_screen_drawline(x1, y1, x2, y2, alpha, red, green, blue, mode, fa, fr, fg, fb);
  }
  static void drawbox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t alpha, int32_t red, int32_t green,
                      int32_t blue, int32_t mode, int32_t fa, int32_t fr, int32_t fg, int32_t fb) {
    qx_screen_drawbox(x, y, width, height, alpha, red, green, blue, mode, fa, fr, fg, fb);
  }
  static void drawbitmap(int32_t x, int32_t y, qx_bitmap* bitmap, int32_t mode, int32_t fa, int32_t fr, int32_t fg,
                         int32_t fb) {
    qx_screen_drawbitmap(x, y, bitmap->getbitmap(), mode, fa, fr, fg, fb);
  }
  // The source corner comes before the size. A 64 by 32 block taken at (16, 8) and drawn at (100,
  // 50) starts with 100, 50, 16, 8, 64, 32. The arguments are all int32_t, so a swapped pair still
  // compiles.
  static void drawbitmapblock(int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width, int32_t height,
                              qx_bitmap* bitmap, int32_t mode, int32_t fa, int32_t fr, int32_t fg, int32_t fb) {
    qx_screen_drawbitmapblock(x, y, sx, sy, width, height, bitmap->getbitmap(), mode, fa, fr, fg, fb);
  }
  // The order differs from drawbitmapblock: the whole destination box comes first, then the whole
  // source box. Drawing the 64 by 32 block at (16, 8) twice as large at (100, 50) starts with 100,
  // 50, 128, 64, 16, 8, 64, 32.
  static void drawbitmapzoom(int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx, int32_t sy,
                             int32_t swidth, int32_t sheight, qx_bitmap* bitmap, int32_t mode, int32_t fa, int32_t fr,
                             int32_t fg, int32_t fb) {
    qx_screen_drawbitmapzoom(x, y, width, height, sx, sy, swidth, sheight, bitmap->getbitmap(), mode, fa, fr, fg, fb);
  }
};
