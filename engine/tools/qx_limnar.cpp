// The image editor's state, its picture view, undo, the picture dialogs,
// loading and saving, and the script bindings.
#include "qx_limnar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_file.h"
#include "qx_hold.h"
#include "qx_kesbind.h"
#include "qx_limnarstate.h"
#include "qx_mem.h"
#include "qx_morvatinentry.h"
#include "qx_mouse.h"
#include "qx_plugin.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

qx_tlimnarstate qx_limnar_state;

namespace {

qx_tlimnarstate& S = qx_limnar_state;

// The editor holds its picture, its brush, the undo picture and its
// window's content.
qx_tholder holds(const void* record) {
  const bool held =
      record == S.bitmap || record == S.brush || record == S.undobitmap || record == S.windowbitmap;
  return {held ? "image editor" : nullptr, held ? &S : nullptr};
}

constexpr const char* kModes[] = {"flat",       "gour",       "flatadd",   "gouradd",  "flatsub",
                                  "goursub",    "flatbinary", "gourbinary", "flatalpha", "gouralpha"};

}  // namespace

qx_limnarmask::qx_limnarmask() : found(qx_bitmap_getglobalflag()) {
  qx_bitmap_setglobalflag((S.flags >> 3) & 15);
}
qx_limnarmask::~qx_limnarmask() { qx_bitmap_setglobalflag(found); }

void qx_limnar_register() {
  qx_hold_addquery(holds);
  qx_tmorvatinentries e{};
  e.imageedit = qx_limnar_main;
  e.imageload = qx_limnar_load;
  qx_morvatinentry_register(e);
}

const char* qx_limnar_modename(int32_t mode) { return mode >= 0 && mode <= 9 ? kModes[mode] : nullptr; }

qx_tbitmap* qx_limnar_screenpicture() {
  return qx_bitmap_create("Limnar", qx_screen_getsizex(), qx_screen_getsizey(), 24);
}

// ---- State ----

void qx_limnar_recordundo() {
  qx_bitmap_free(S.undobitmap);
  S.undobitmap = qx_bitmap_copy(S.bitmap);
  std::memcpy(S.undofilename, S.filename, sizeof S.filename);
}

void qx_limnar_undo() {
  if (!S.undobitmap) return;
  std::swap(S.bitmap, S.undobitmap);
  char name[512];
  std::memcpy(name, S.filename, sizeof name);
  std::memcpy(S.filename, S.undofilename, sizeof name);
  std::memcpy(S.undofilename, name, sizeof name);
}

int32_t qx_limnar_getmousex() { return (qx_mouse_getposx() + S.viewx) >> S.zoom; }
int32_t qx_limnar_getmousey() { return (qx_mouse_getposy() + S.viewy) >> S.zoom; }
qx_tbitmap* qx_limnar_getbitmap() { return S.bitmap; }
qx_tbitmap* qx_limnar_getbrush() { return S.brush; }

// Freeing the current one and keeping it would leave a freed picture in use.
void qx_limnar_setbitmap(qx_tbitmap* bitmap) {
  if (bitmap == S.bitmap) return;
  qx_bitmap_free(S.bitmap);
  S.bitmap = bitmap;
}
void qx_limnar_setbrush(qx_tbitmap* bitmap) {
  if (bitmap == S.brush) return;
  qx_bitmap_free(S.brush);
  S.brush = bitmap;
}

void qx_limnar_getbrushcolor(int32_t* alpha, int32_t* red, int32_t* green, int32_t* blue) {
  if (alpha) *alpha = S.brushcolor[0];
  if (red) *red = S.brushcolor[1];
  if (green) *green = S.brushcolor[2];
  if (blue) *blue = S.brushcolor[3];
}
void qx_limnar_setbrushcolor(int32_t alpha, int32_t red, int32_t green, int32_t blue) {
  S.brushcolor[0] = alpha;
  S.brushcolor[1] = red;
  S.brushcolor[2] = green;
  S.brushcolor[3] = blue;
}
int32_t qx_limnar_getprecision() { return S.precision; }
int32_t qx_limnar_getoldpalette() { return S.oldpalette; }
int32_t qx_limnar_getlastpalette() { return S.lastpalette; }
int32_t qx_limnar_getcurrentpalette() { return S.currentpalette; }

// ---- The view ----

namespace {

// The picture as the channel check boxes show it: red, green and blue of a
// clear box become 0, or, with alpha alone, all three show the alpha.
uint32_t channelfilter(uint32_t argb, int32_t flags) {
  // A 32-bit pixel's bytes are alpha, red, green, blue in memory order.
  auto* c = reinterpret_cast<uint8_t*>(&argb);
  if ((flags & QX_LIMNAR_CHANNELS) == QX_LIMNAR_CHANNELS) return argb;
  if ((flags & QX_LIMNAR_ALPHA) && !(flags & (QX_LIMNAR_RED | QX_LIMNAR_GREEN | QX_LIMNAR_BLUE))) {
    c[1] = c[2] = c[3] = c[0];
    return argb;
  }
  if (!(flags & QX_LIMNAR_RED)) c[1] = 0;
  if (!(flags & QX_LIMNAR_GREEN)) c[2] = 0;
  if (!(flags & QX_LIMNAR_BLUE)) c[3] = 0;
  return argb;
}

// The w x h part of the source enlarged by 2^zoom whose top-left is the
// enlarged pixel (ox, oy), as a new 32-bit bitmap, channel-filtered with
// filter. Only that part is ever made: the enlarged picture of a large
// source would not fit in memory. Its pixels are those of the whole
// enlargement (nearest pixel: enlarged pixel x shows source pixel x >> zoom).
qx_tbitmap* enlargedpart(qx_tbitmap* source, int32_t zoom, int64_t ox, int64_t oy, int32_t w, int32_t h,
                         bool filter) {
  if (w < 1 || h < 1) return nullptr;
  const int32_t x0 = static_cast<int32_t>(ox >> zoom), y0 = static_cast<int32_t>(oy >> zoom);
  const int32_t x1 = static_cast<int32_t>((ox + w - 1) >> zoom), y1 = static_cast<int32_t>((oy + h - 1) >> zoom);
  const int32_t rw = x1 - x0 + 1, rh = y1 - y0 + 1;
  qx_tbitmap* region = qx_bitmap_trycreate("Limnar", rw, rh, 32);
  if (!region) return nullptr;
  qx_bitmap_drawbitmapblock(region, 0, 0, x0, y0, rw, rh, source, 0, 255, 255, 255, 255);
  auto* in = reinterpret_cast<uint32_t*>(qx_bitmap_getpicture(region));
  if (filter)
    for (int64_t i = 0, n = static_cast<int64_t>(rw) * rh; i < n; ++i) in[i] = channelfilter(in[i], S.flags);
  qx_tbitmap* out = qx_bitmap_trycreate("Limnar", w, h, 32);
  if (!out) {
    qx_bitmap_free(region);
    return nullptr;
  }
  auto* o = reinterpret_cast<uint32_t*>(qx_bitmap_getpicture(out));
  for (int32_t r = 0; r < h; ++r) {
    const uint32_t* row = in + static_cast<int64_t>(((oy + r) >> zoom) - y0) * rw;
    uint32_t* dst = o + static_cast<int64_t>(r) * w;
    for (int32_t c = 0; c < w; ++c) dst[c] = row[((ox + c) >> zoom) - x0];
  }
  qx_bitmap_free(region);
  return out;
}

void drawbrushpreview(int32_t mx, int32_t my) {
  const int32_t sw = qx_screen_getsizex(), sh = qx_screen_getsizey();
  const int64_t bw = static_cast<int64_t>(qx_bitmap_getsizex(S.brush)) << S.zoom;
  const int64_t bh = static_cast<int64_t>(qx_bitmap_getsizey(S.brush)) << S.zoom;
  const int64_t left = mx - (bw >> 1), top = my - (bh >> 1);
  if (S.zoom == 0) {
    qx_screen_drawbitmap(static_cast<int32_t>(left), static_cast<int32_t>(top), S.brush, 0, 255, 255, 255, 255);
    return;
  }
  const int64_t x0 = std::max<int64_t>(left, 0), y0 = std::max<int64_t>(top, 0);
  const int64_t x1 = std::min<int64_t>(left + bw, sw), y1 = std::min<int64_t>(top + bh, sh);
  if (x1 <= x0 || y1 <= y0) return;
  qx_tbitmap* part = enlargedpart(S.brush, S.zoom, x0 - left, y0 - top, static_cast<int32_t>(x1 - x0),
                                  static_cast<int32_t>(y1 - y0), false);
  qx_screen_drawbitmap(static_cast<int32_t>(x0), static_cast<int32_t>(y0), part, 0, 255, 255, 255, 255);
  qx_bitmap_free(part);
}

}  // namespace

void qx_limnar_display() {
  const int32_t found = qx_bitmap_getglobalflag();
  qx_bitmap_setglobalflag(15);
  const int32_t sw = qx_screen_getsizex(), sh = qx_screen_getsizey();
  const int32_t zoom = std::clamp(S.zoom, 0, 3);
  S.zoom = zoom;
  const int64_t shownw = static_cast<int64_t>(qx_bitmap_getsizex(S.bitmap)) << zoom;
  const int64_t shownh = static_cast<int64_t>(qx_bitmap_getsizey(S.bitmap)) << zoom;
  if (S.viewx > shownw - sw) S.viewx = static_cast<int32_t>(std::max<int64_t>(shownw - sw, INT32_MIN));
  if (S.viewx < 0) S.viewx = 0;
  if (S.viewy > shownh - sh) S.viewy = static_cast<int32_t>(std::max<int64_t>(shownh - sh, INT32_MIN));
  if (S.viewy < 0) S.viewy = 0;
  qx_screen_clear();
  if (S.bitmap) {
    if (zoom == 0 && (S.flags & QX_LIMNAR_CHANNELS) == QX_LIMNAR_CHANNELS) {
      qx_screen_drawbitmap(-S.viewx, -S.viewy, S.bitmap, 0, 255, 255, 255, 255);
    } else {
      const auto w = static_cast<int32_t>(std::min<int64_t>(sw, shownw - S.viewx));
      const auto h = static_cast<int32_t>(std::min<int64_t>(sh, shownh - S.viewy));
      qx_tbitmap* part = enlargedpart(S.bitmap, zoom, S.viewx, S.viewy, w, h, true);
      qx_screen_drawbitmap(0, 0, part, 0, 255, 255, 255, 255);
      qx_bitmap_free(part);
    }
  }
  const int32_t mx = qx_mouse_getposx(), my = qx_mouse_getposy();
  if (S.flags & QX_LIMNAR_DRAWBAR) {
    const int32_t* c = S.brushcolor;
    qx_screen_drawline(0.0f, static_cast<float>(my), static_cast<float>(sw), static_cast<float>(my), 255, c[1], c[2],
                       c[3], 0, 255, 255, 255, 255);
    qx_screen_drawline(static_cast<float>(mx), 0.0f, static_cast<float>(mx), static_cast<float>(sh), 255, c[1], c[2],
                       c[3], 0, 255, 255, 255, 255);
  }
  if (S.brush) drawbrushpreview(mx, my);
  if (S.flags & QX_LIMNAR_COORDINATE) {
    char text[64];
    std::snprintf(text, sizeof text, "X=%d Y=%d", qx_limnar_getmousex(), qx_limnar_getmousey());
    const int32_t cw = qx_winbox_getfontsizex(2), ch = qx_winbox_getfontsizey(2);
    const int32_t y = my > sh / 2 ? 0 : sh - ch;
    qx_screen_drawbox(0, y, static_cast<int32_t>(std::strlen(text)) * cw, ch, 255, 0, 0, 0, 0, 255, 255, 255, 255);
    qx_winbox_printfont(text, 0, y, 2, 0xFFFF);
  }
  qx_bitmap_setglobalflag(found);
}

void qx_limnar_displaywindow() {
  if (S.bitmap) {
    qx_str_copy(S.namebuffer, qx_bitmap_getname(S.bitmap));
    S.sizex = qx_bitmap_getsizex(S.bitmap);
    S.sizey = qx_bitmap_getsizey(S.bitmap);
    S.bitpixel = qx_bitmap_getbitpixel(S.bitmap);
  }
  if (const char* name = qx_limnar_modename(S.brushmode)) qx_str_copy(S.modename, name);
  qx_limnar_display();
  if (!S.window) return;
  qx_winbox_windowdisplay(S.window);
  auto at = [](const char* gadget, int32_t* x, int32_t* y) {
    *x = qx_winbox_windowgetrealposxressource(S.window, gadget) + 2;
    *y = qx_winbox_windowgetrealposyressource(S.window, gadget) + 2;
  };
  int32_t x = 0, y = 0;
  at("Picture", &x, &y);
  qx_screen_drawbitmapzoom(x, y, 256, 256, 0, 0, qx_bitmap_getsizex(S.bitmap), qx_bitmap_getsizey(S.bitmap),
                           S.bitmap, 0, 255, 255, 255, 255);
  if (S.brush) {
    at("Brush", &x, &y);
    qx_screen_drawbitmapzoom(x, y, 128, 128, 0, 0, qx_bitmap_getsizex(S.brush), qx_bitmap_getsizey(S.brush), S.brush,
                             0, 255, 255, 255, 255);
  }
  for (int32_t n = 0; n < 256; ++n) {
    char gadget[16];
    std::snprintf(gadget, sizeof gadget, "Color%d", n);
    x = qx_winbox_windowgetrealposxressource(S.window, gadget);
    y = qx_winbox_windowgetrealposyressource(S.window, gadget);
    int32_t a = 0, r = 0, g = 0, b = 0;
    qx_bitmap_getpalette(S.bitmap, n, &a, &r, &g, &b);
    if (n == S.currentpalette) {
      qx_screen_drawbox(x, y, 8, 8, 255, 255, 255, 255, 0, 255, 255, 255, 255);
      qx_screen_drawbox(x + 2, y + 2, 4, 4, 255, r, g, b, 0, 255, 255, 255, 255);
    } else {
      qx_screen_drawbox(x, y, 8, 8, 255, r, g, b, 0, 255, 255, 255, 255);
    }
  }
}

// ---- Picture dialogs ----

namespace {

// The three dialogs on a size and depth; Cancel keeps each value.
void asksize(const char* prefix, int32_t* w, int32_t* h, int32_t* bpp) {
  char title[64];
  std::snprintf(title, sizeof title, "%s size x", prefix);
  qx_winbox_modify(title, w, 1, 8192, -1, -1);
  std::snprintf(title, sizeof title, "%s size y", prefix);
  qx_winbox_modify(title, h, 1, 8192, -1, -1);
  std::snprintf(title, sizeof title, "%s bit per pixel", prefix);
  qx_winbox_modify(title, bpp, 8, 32, -1, -1);
}

void resize(bool resample) {
  qx_limnar_recordundo();
  int32_t w = qx_bitmap_getsizex(S.bitmap), h = qx_bitmap_getsizey(S.bitmap), bpp = qx_bitmap_getbitpixel(S.bitmap);
  asksize("Bitmap", &w, &h, &bpp);
  if (resample) qx_bitmap_changesize(S.bitmap, w, h);
  else qx_bitmap_setsize(S.bitmap, w, h);
  qx_bitmap_convert(S.bitmap, bpp);
}

}  // namespace

void qx_limnar_newpicture() {
  qx_limnar_recordundo();
  S.filename[0] = 0;
  qx_bitmap_free(S.bitmap);
  S.bitmap = qx_limnar_screenpicture();
  int32_t w = qx_bitmap_getsizex(S.bitmap), h = qx_bitmap_getsizey(S.bitmap), bpp = 24;
  asksize("Bitmap", &w, &h, &bpp);
  qx_bitmap_setsize(S.bitmap, w, h);
  qx_bitmap_convert(S.bitmap, bpp);
}

void qx_limnar_setsize() { resize(false); }
void qx_limnar_changesize() { resize(true); }

// ---- Files ----

namespace {

// The dialog's type list: the engine's own formats, then one extension of
// each plug-in handler registered for the direction. A handler asked for
// its extension finds parameter 0 null and the text in parameter 1 (load)
// or 2 (save), as every asker of the registry hands it.
void typelist(bool save, char* list, size_t size) {
  std::snprintf(list, size, "%s", save ? "lmd,lmr,tga,gif,bmp" : "lmd,lmr,tga,bmp,dds,gif,iff,lbm,pcx");
  const char* wanted = save ? "qx_bitmap_extensionsave" : "qx_bitmap_extensionload";
  char name[512];
  void (*function)() = nullptr;
  for (qx_tcallback* e = qx_plugin_callbackgetindexedfunction(0, name, &function); e;
       e = qx_plugin_callbackgetnextfunction(e, name, &function)) {
    if (qx_str_cmpcase(name, wanted) != 0) continue;
    char extension[512] = {};
    qx_plugin_callbacksetvoidparameter(0, nullptr);
    qx_plugin_callbacksetvoidparameter(1, save ? nullptr : extension);
    qx_plugin_callbacksetvoidparameter(2, save ? extension : nullptr);
    if (save) qx_plugin_callbackrunintfunction(e);
    else qx_plugin_callbackrunvoidfunction(e);
    extension[511] = 0;
    const size_t used = std::strlen(list);
    if (extension[0] && used + 1 + std::strlen(extension) < size)
      std::snprintf(list + used, size - used, ",%s", extension);
  }
}

// Picks the pack level of an lmd file: Cancel takes the engine's setting.
int32_t asklevel() {
  static const char* const kLevels[] = {"Crunch level 0", "Crunch level 1",           "Crunch level 2",
                                        "Crunch level 3", "Crunch level 4",           "Crunch level 5 (default)",
                                        "Crunch level 6", "Crunch level 7",           "Crunch level 8",
                                        "Crunch level 9"};
  qx_winbox_freeselect();
  for (const char* level : kLevels) qx_winbox_addselect(0, level, 0);
  int32_t value = 0;
  char buffer[512] = {};
  int32_t chosen = qx_winbox_listselect(&value, buffer, -1, -1, 0);
  return chosen >= 0 && chosen < 10 ? chosen : qx_sys_getpack();
}

// A picture's name from the file selector: as it was typed or chosen, its
// folders kept; a name without an extension takes the type the selector's
// type row showed ("*" gives none); one no file can be made of is refused
// in the selector's box, which stays open with the name as typed. False
// when nothing was chosen.
bool picturename(const char* title, const char* list, char* path) {
  char type[512];
  // A hook's answer, which leaves the type empty, is taken as it is.
  qx_winbox_fileselectname(title, list, path, type, -1, -1,
                           [](const char*, const char*, const char* row, char* name) {
                             return qx_winbox_filenamewithtype(name, row);
                           });
  return path[0] != 0;
}

// Writes the picture in the format its name says. A name whose extension
// no writer takes is refused, and a write that fails is told: neither
// leaves a file that would not read back as it was. True when written.
bool writefile(qx_tbitmap* bitmap, const char* name) {
  char extension[512], list[2048];
  qx_winbox_lastextension(extension, name);
  typelist(true, list, sizeof list);
  if (!extension[0] || !qx_winbox_listedtype(list, extension)) {
    const std::string text = std::string("The picture is not saved:\n") + name + "\nPictures are saved as " + list + ".";
    qx_winbox_request(text.c_str(), -1, -1);
    return false;
  }
  const int32_t mark = qx_file_getnotwritten()->count;
  int32_t result = 0;
  if (qx_str_cmpcase(extension, "lmd") != 0) {
    result = qx_bitmap_saveall(bitmap, name);
  } else {
    const int32_t level = asklevel();
    qx_tbitmap* copy = qx_bitmap_copy(bitmap);
    qx_bitmap_crunch(copy, level);
    result = qx_bitmap_saveall(copy, name);
    qx_bitmap_free(copy);
  }
  // The writer said which file and why: shown in the box every save's
  // failure is shown in (a writer that said nothing still gets the name).
  if (result < 0 && !qx_winbox_notwritten(mark))
    qx_winbox_request((std::string("The file could not be written:\n") + name).c_str(), -1, -1);
  return result >= 0;
}

}  // namespace

qx_tbitmap* qx_limnar_loadfile(bool setname) {
  char list[2048];
  typelist(false, list, sizeof list);
  char path[512] = {};
  if (!picturename("Load picture", list, path)) return nullptr;
  qx_tbitmap* b = qx_bitmap_loadall(path);
  // The name of a file that could not be read is not taken: a later Save
  // would write the picture over it.
  if (!b) qx_winbox_pictureerror(path);
  else if (setname) qx_str_copy(S.filename, path);
  return b;
}

qx_tbitmap* qx_limnar_load() { return qx_limnar_loadfile(true); }

void qx_limnar_saveas(qx_tbitmap* bitmap) {
  if (!bitmap) return;
  char list[2048];
  typelist(true, list, sizeof list);
  char path[512] = {};
  if (!picturename("Save picture", list, path)) return;
  // The picture takes the name it was written under; a refused name is
  // not kept for the next Save.
  if (writefile(bitmap, path)) qx_str_copy(S.filename, path);
}

void qx_limnar_save(qx_tbitmap* bitmap) {
  if (!bitmap) return;
  if (!S.filename[0] || qx_file_getsize(S.filename) <= 0) {
    qx_limnar_saveas(bitmap);
    return;
  }
  const std::string backup = std::string(S.filename) + ".bak";
  qx_file_copy(S.filename, backup.c_str());
  writefile(bitmap, S.filename);
}

// ---- Script operations ----

int32_t qx_limnar_ginstall(qx_tkesclass* c) { return QX_KES_BIND(c, QX_LIMNAR_GFUNCS); }
