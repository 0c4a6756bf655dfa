// Header class of the image editor: static methods forwarding to qx_limnar
// under their names without the prefix. Pictures and brushes travel as
// bitmap header objects: those handed in pass the bitmap they wrap, those
// handed back are the bitmap's own wrapper (made when it has none), null
// for none. The class holds nothing.
#pragma once

#include "qx_bitmap.hpp"
#include "qx_kes.hpp"
#include "qx_limnar.h"

// The operations without arguments or result, forwarded as they are.
#define QX_LIMNAR_PLAINMETHODS(X)                                                                                    \
  X(displaywindow) X(display) X(recordundo) X(undo) X(newpicture) X(setsize) X(changesize) X(shiftview)           \
  X(shiftpicture) X(viewpict) X(drawpoint) X(drawline) X(drawsquare) X(drawbox) X(drawcurve) X(drawcircle)         \
  X(drawelipse) X(drawfill) X(drawfillh) X(drawfillv) X(brushsetsmalltext) X(brushsettext) X(brushgetpoint)        \
  X(brushgetcolor) X(brushcreate) X(brushcreatesmooth) X(brushmove) X(brushcopy) X(brushmirrorh) X(brushmirrorv)   \
  X(brushrotate) X(brushsetsize) X(brushchangesize) X(colorsimport) X(colorsdefault) X(colorscopy)                 \
  X(colorsgradient) X(colorsscan) X(colorsmonochrome) X(colorsadjust) X(colorscopyblock) X(colorsreduce)           \
  X(colorsorganize) X(filtersmooth) X(filtermonochrome) X(filteraddcolor) X(filterreplacecolor)                    \
  X(filterrgbtoalpha) X(filteralphatorgb) X(createvideo) X(printvideoinfo)

class qx_limnar {
 public:
  qx_limnar() {}
  ~qx_limnar() {}

  static int32_t ginstall(qx_kes* k) { return qx_limnar_ginstall(k ? k->gethandle() : nullptr); }
  // The editor on the picture; the picture it ends with (the one given may
  // have been freed, and its wrapper with it).
  static qx_bitmap* main(qx_bitmap* bitmap) { return qx_bitmap::getparentclass(qx_limnar_main(bitmap->getbitmap())); }

#define QX_LIMNAR_METHOD(name) \
  static void name() { qx_limnar_##name(); }
  QX_LIMNAR_PLAINMETHODS(QX_LIMNAR_METHOD)
#undef QX_LIMNAR_METHOD

  static int32_t getmousex() { return qx_limnar_getmousex(); }
  static int32_t getmousey() { return qx_limnar_getmousey(); }
  static qx_bitmap* getbitmap() { return qx_bitmap::getparentclass(qx_limnar_getbitmap()); }
  static qx_bitmap* getbrush() { return qx_bitmap::getparentclass(qx_limnar_getbrush()); }
  static void setbitmap(qx_bitmap* bitmap) { qx_limnar_setbitmap(bitmap ? bitmap->getbitmap() : nullptr); }
  static void setbrush(qx_bitmap* bitmap) { qx_limnar_setbrush(bitmap ? bitmap->getbitmap() : nullptr); }
  static void getbrushcolor(int32_t* alpha, int32_t* red, int32_t* green, int32_t* blue) {
    qx_limnar_getbrushcolor(alpha, red, green, blue);
  }
  static void setbrushcolor(int32_t alpha, int32_t red, int32_t green, int32_t blue) {
    qx_limnar_setbrushcolor(alpha, red, green, blue);
  }
  static int32_t getprecision() { return qx_limnar_getprecision(); }
  static int32_t getoldpalette() { return qx_limnar_getoldpalette(); }
  static int32_t getlastpalette() { return qx_limnar_getlastpalette(); }
  static int32_t getcurrentpalette() { return qx_limnar_getcurrentpalette(); }
  static qx_bitmap* load() { return qx_bitmap::getparentclass(qx_limnar_load()); }
  static void save(qx_bitmap* bitmap) { qx_limnar_save(bitmap ? bitmap->getbitmap() : nullptr); }
  static void saveas(qx_bitmap* bitmap) { qx_limnar_saveas(bitmap ? bitmap->getbitmap() : nullptr); }
  // The game shows its videos through this one.
  static void viewvideo(const char* file, const char* soundfile, int32_t x, int32_t y, int32_t flags) {
    qx_limnar_viewvideo(file, soundfile, x, y, flags);
  }
};
