// Header class of bitmaps: a handle wrapping one qx_tbitmap record.
//
// A wrapper registers itself as its record's owner, so freeing the record
// (free, or qx_bitmap_free by any engine code) deletes the wrapper through
// the destroy callback: a record has at most one wrapper, and a wrapper is
// never deleted by its user. Wrappers live in qx_mem blocks tagged with this
// header. Methods are named after their operations without the qx_bitmap_
// prefix; a loader that finds nothing gives null and makes no wrapper.
#pragma once

#include <new>

#include "qx_bitmap.h"
#include "qx_kes.hpp"
#include "qx_mem.h"

// Gives engine bitmaps an object interface: the object holds one pointer and the qx_bitmap
// functions do the work. Records come in through the loaders, create, copy or getparentclass, go
// through wrap when they need a new object, and are then passed as the first argument by the
// instance methods. Teardown runs the other way: free hands the record to the engine, and destroy
// is the callback that takes the object down. Arguments that are wrappers themselves are turned
// back into records by unwrap. The static conversions and DCT block calls need no object.
class qx_bitmap {
 public:
  // Leaves bitmap null and registers nothing, so no record's destroy callback will ever reach an
  // object made this way.
  qx_bitmap() {}
  // Does not free the record: destroy runs this from the record's own callback, so freeing it here
  // would free it a second time.
  ~qx_bitmap() {}
  // Stores the record first, then registers this object with destroy. The object must sit in a
  // block from qx_mem, since destroy ends by giving its address to qx_mem_dealloc. Null is not
  // tested here; wrap does that before constructing.
  explicit qx_bitmap(qx_tbitmap* b) : bitmap(b) { qx_bitmap_setparentclass(b, this, destroy); }

  // Lends the record for direct qx_bitmap calls. Freeing it through that pointer also ends this
  // wrapper, so neither may be used afterwards.
  qx_tbitmap* getbitmap() const { return bitmap; }

  // The record's wrapper: its owner when it has one, else a new one.
  static qx_bitmap* getparentclass(qx_tbitmap* b) {
    // Tested before the owner lookup, so null in gives null out without calling the module.
    if (!b) return nullptr;
    // The owner comes back as a bare void pointer and the cast checks nothing, so a record passed
    // here must have either no owner or a qx_bitmap as its owner. Two calls on one record give the
    // same object: the first registers it through wrap, the second finds it here.
    if (void* owner = qx_bitmap_getparentclass(b)) return static_cast<qx_bitmap*>(owner);
    return wrap(b);
  }
  // Frees the record and so this wrapper: the object is gone afterwards.
  void free() { qx_bitmap_free(bitmap); }

  // Loaders and the creator: a new wrapper around a new record.
  static qx_bitmap* load(const char* name) { return wrap(qx_bitmap_load(name)); }
  // The three numbers go on in the order handle, limit, start; all are int32_t, so the compiler
  // will not notice two of them swapped.
  static qx_bitmap* loadchunck(int32_t handle, int32_t limit, int32_t start) {
    return wrap(qx_bitmap_loadchunck(handle, limit, start));
  }
  static qx_bitmap* loadall(const char* name) { return wrap(qx_bitmap_loadall(name)); }
  static qx_bitmap* loadlmr(const char* name) { return wrap(qx_bitmap_loadlmr(name)); }
  static qx_bitmap* loadiff(const char* name) { return wrap(qx_bitmap_loadiff(name)); }
  static qx_bitmap* loadpcx(const char* name) { return wrap(qx_bitmap_loadpcx(name)); }
  static qx_bitmap* loadgif(const char* name) { return wrap(qx_bitmap_loadgif(name)); }
  static qx_bitmap* loadtga(const char* name) { return wrap(qx_bitmap_loadtga(name)); }
  static qx_bitmap* loadbmp(const char* name) { return wrap(qx_bitmap_loadbmp(name)); }
  static qx_bitmap* loaddds(const char* name) { return wrap(qx_bitmap_loaddds(name)); }
  // The wrapper is built only if the module returns a record, so test the result for null before
  // calling methods on it.
  static qx_bitmap* create(const char* name, int32_t sizex, int32_t sizey, int32_t bitpixel) {
    return wrap(qx_bitmap_create(name, sizex, sizey, bitpixel));
  }
  // A new wrapper around a copy of the record.
  qx_bitmap* copy() const { return wrap(qx_bitmap_copy(bitmap)); }

  // On the wrapped record.
  int32_t save(const char* name) { return qx_bitmap_save(bitmap, name); }
  int32_t savechunck(int32_t handle) { return qx_bitmap_savechunck(bitmap, handle); }
  int32_t saveall(const char* name) { return qx_bitmap_saveall(bitmap, name); }
  int32_t savelmr(const char* name) { return qx_bitmap_savelmr(bitmap, name); }
  int32_t savegif(const char* name) { return qx_bitmap_savegif(bitmap, name); }
  int32_t savetga(const char* name) { return qx_bitmap_savetga(bitmap, name); }
  // Uses the same registration as the constructor. The wrapper's deletion hangs on destroy being
  // the registered callback, so code that puts another owner or callback here takes over
  // responsibility for this object.
  void setparentclass(void* owner, qx_tdestroycallback callback) { qx_bitmap_setparentclass(bitmap, owner, callback); }
  void crunch(int32_t mode) { qx_bitmap_crunch(bitmap, mode); }
  int32_t getcrunch() const { return qx_bitmap_getcrunch(bitmap); }
  char* getname() const { return qx_bitmap_getname(bitmap); }
  void setname(const char* name) { qx_bitmap_setname(bitmap, name); }
  int32_t getsizex() const { return qx_bitmap_getsizex(bitmap); }
  int32_t getsizey() const { return qx_bitmap_getsizey(bitmap); }
  int32_t getsize() const { return qx_bitmap_getsize(bitmap); }
  void setsize(int32_t sizex, int32_t sizey) { qx_bitmap_setsize(bitmap, sizex, sizey); }
  void changesize(int32_t sizex, int32_t sizey) { qx_bitmap_changesize(bitmap, sizex, sizey); }
  int32_t getrawpixel(int32_t x, int32_t y) { return qx_bitmap_getrawpixel(bitmap, x, y); }
  void setrawpixel(int32_t x, int32_t y, int32_t value) { qx_bitmap_setrawpixel(bitmap, x, y, value); }
  // Results come back through the four pointers in the order a, r, g, b, alpha slot first; the
  // drawing calls take their colours in that order too.
  void getpixel(int32_t x, int32_t y, int32_t* a, int32_t* r, int32_t* g, int32_t* b) {
    qx_bitmap_getpixel(bitmap, x, y, a, r, g, b);
  }
  // The first a, r, g, b group is the colour and the group after mode is a second set, fa to fb.
  // All are plain int32_t, so only their position tells them apart.
  void drawpixel(int32_t x, int32_t y, int32_t a, int32_t r, int32_t g, int32_t b, int32_t mode, int32_t fa,
                 int32_t fr, int32_t fg, int32_t fb) {
    qx_bitmap_drawpixel(bitmap, x, y, a, r, g, b, mode, fa, fr, fg, fb);
  }
  // Unlike the pixel and box calls, the end points are floats; they are passed on without rounding
  // here.
  void drawline(float x1, float y1, float x2, float y2, int32_t a, int32_t r, int32_t g, int32_t b, int32_t mode,
                int32_t fa, int32_t fr, int32_t fg, int32_t fb) {
    qx_bitmap_drawline(bitmap, x1, y1, x2, y2, a, r, g, b, mode, fa, fr, fg, fb);
  }
  void drawbox(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, int32_t r, int32_t g, int32_t b, int32_t mode,
               int32_t fa, int32_t fr, int32_t fg, int32_t fb) {
    qx_bitmap_drawbox(bitmap, x, y, w, h, a, r, g, b, mode, fa, fr, fg, fb);
  }
  void drawtext(int32_t x, int32_t y, const char* text, int32_t font, int32_t mode, int32_t fa, int32_t fr,
                int32_t fg, int32_t fb) {
    qx_bitmap_drawtext(bitmap, x, y, text, font, mode, fa, fr, fg, fb);
  }
  void smooth() { qx_bitmap_smooth(bitmap); }
  void smoothmore() { qx_bitmap_smoothmore(bitmap); }
  void heighttonormalmap() { qx_bitmap_heighttonormalmap(bitmap); }
  void normaltoheightmap() { qx_bitmap_normaltoheightmap(bitmap); }
  void shift(int32_t dx, int32_t dy) { qx_bitmap_shift(bitmap, dx, dy); }
  void hflip() { qx_bitmap_hflip(bitmap); }
  void vflip() { qx_bitmap_vflip(bitmap); }
  void rotateleft() { qx_bitmap_rotateleft(bitmap); }
  void rotateright() { qx_bitmap_rotateright(bitmap); }
  uint8_t* getpicture() const { return qx_bitmap_getpicture(bitmap); }
  uint8_t* getptrpalette() const { return qx_bitmap_getptrpalette(bitmap); }
  void getpalette(int32_t index, int32_t* a, int32_t* r, int32_t* g, int32_t* b) const {
    qx_bitmap_getpalette(bitmap, index, a, r, g, b);
  }
  void updatepalette() { qx_bitmap_updatepalette(bitmap); }
  void setpalette(int32_t index, int32_t a, int32_t r, int32_t g, int32_t b) {
    qx_bitmap_setpalette(bitmap, index, a, r, g, b);
  }
  // No entry count is passed, so the array must hold as many entries as the module reads for a
  // whole palette. The same holds for changeallpalette.
  void setallpalette(const uint8_t* entries) { qx_bitmap_setallpalette(bitmap, entries); }
  void changepalette(int32_t index, int32_t a, int32_t r, int32_t g, int32_t b) {
    qx_bitmap_changepalette(bitmap, index, a, r, g, b);
  }
  void changeallpalette(const uint8_t* entries) { qx_bitmap_changeallpalette(bitmap, entries); }
  int32_t isalphapresent() { return qx_bitmap_isalphapresent(bitmap); }
  int32_t isalphapresentfast() const { return qx_bitmap_isalphapresentfast(bitmap); }
  int32_t getbitpixel() const { return qx_bitmap_getbitpixel(bitmap); }
  void convert(int32_t bitpixel) { qx_bitmap_convert(bitmap, bitpixel); }
  void limitcolor(int32_t count) { qx_bitmap_limitcolor(bitmap, count); }
  int32_t getnbcolor() { return qx_bitmap_getnbcolor(bitmap); }
  // Returns nothing and takes no target: the result lands in the wrapped record, and the wrapper
  // stays valid because its pointer does not change.
  void converttoargb16() { qx_bitmap_converttoargb16(bitmap); }
  void convertfromargb16() { qx_bitmap_convertfromargb16(bitmap); }
  int32_t getqxtcsize(int32_t type) { return qx_bitmap_getqxtcsize(bitmap, type); }
  // The stream comes without a capacity, so the caller must have made it large enough beforehand.
  // getqxtcsize is the matching size query and must be asked with the same type.
  int32_t converttoqxtc(uint8_t* stream, int32_t type) { return qx_bitmap_converttoqxtc(bitmap, stream, type); }
  // No stream length is passed either; the stream must be complete for this bitmap and the type
  // the one it was written with.
  void convertfromqxtc(const uint8_t* stream, int32_t type) { qx_bitmap_convertfromqxtc(bitmap, stream, type); }
  int32_t getdctsize() { return qx_bitmap_getdctsize(bitmap); }
  // Same contract as converttoqxtc, with getdctsize as the size query; there is no type to keep in
  // step.
  int32_t converttodct(uint8_t* stream) { return qx_bitmap_converttodct(bitmap, stream); }
  void convertfromdct(const uint8_t* stream, int32_t alpha) { qx_bitmap_convertfromdct(bitmap, stream, alpha); }

  // On the wrapped record, with a second bitmap given as its wrapper.
  void merge(qx_bitmap* source) { qx_bitmap_merge(bitmap, unwrap(source)); }
  // A null source wrapper reaches the module as a null record instead of being dereferenced here;
  // the other calls taking a second bitmap do the same through unwrap.
  void drawbitmap(int32_t x, int32_t y, qx_bitmap* source, int32_t mode, int32_t fa, int32_t fr, int32_t fg,
                  int32_t fb) {
    qx_bitmap_drawbitmap(bitmap, x, y, unwrap(source), mode, fa, fr, fg, fb);
  }
  // Argument order differs from the zoom call: here sx, sy come before the single w, h pair, while
  // drawbitmapzoom takes w, h first and then sx, sy, sw, sh. Moving a call from one to the other
  // means reordering, which the compiler cannot check.
  void drawbitmapblock(int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h, qx_bitmap* source,
                       int32_t mode, int32_t fa, int32_t fr, int32_t fg, int32_t fb) {
    qx_bitmap_drawbitmapblock(bitmap, x, y, sx, sy, w, h, unwrap(source), mode, fa, fr, fg, fb);
  }
  void drawbitmapzoom(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                      qx_bitmap* source, int32_t mode, int32_t fa, int32_t fr, int32_t fg, int32_t fb) {
    qx_bitmap_drawbitmapzoom(bitmap, x, y, w, h, sx, sy, sw, sh, unwrap(source), mode, fa, fr, fg, fb);
  }
  // The brush is a wrapper like any source bitmap and is only borrowed for the call.
  void drawbitmapline(float x1, float y1, float x2, float y2, qx_bitmap* brush, int32_t mode, int32_t fa,
                      int32_t fr, int32_t fg, int32_t fb) {
    qx_bitmap_drawbitmapline(bitmap, x1, y1, x2, y2, unwrap(brush), mode, fa, fr, fg, fb);
  }
  void dither(qx_bitmap* reference) { qx_bitmap_dither(bitmap, unwrap(reference)); }

  // The module's own operations.
  static void install() { qx_bitmap_install(); }
  static int32_t getglobalflag() { return qx_bitmap_getglobalflag(); }
  // Static, so the flag belongs to the module and not to one bitmap: setting it through this class
  // changes what every later getglobalflag caller reads.
  static void setglobalflag(int32_t flag) { qx_bitmap_setglobalflag(flag); }
  static void insertloadextension(qx_tbitmaploadextension f) { qx_bitmap_insertloadextension(f); }
  static void insertsaveextension(qx_tbitmapsaveextension f) { qx_bitmap_insertsaveextension(f); }
  // Takes a function pointer of the same type as insertloadextension, so keep the pointer that was
  // inserted in order to remove it.
  static void deleteloadextension(qx_tbitmaploadextension f) { qx_bitmap_deleteloadextension(f); }
  static void deletesaveextension(qx_tbitmapsaveextension f) { qx_bitmap_deletesaveextension(f); }
  // The conversions work on values alone and touch no record. Packing returns the pixel as an
  // int32_t, while the reverse writes each component through a pointer, as one return value cannot
  // carry three or four.
  static int32_t pixelconvert24to8(int32_t r, int32_t g, int32_t b) { return qx_bitmap_pixelconvert24to8(r, g, b); }
  static void pixelconvert8to24(int32_t v, int32_t* r, int32_t* g, int32_t* b) {
    qx_bitmap_pixelconvert8to24(v, r, g, b);
  }
  static int32_t pixelconvert24to16(int32_t r, int32_t g, int32_t b) { return qx_bitmap_pixelconvert24to16(r, g, b); }
  static void pixelconvert16to24(int32_t w, int32_t* r, int32_t* g, int32_t* b) {
    qx_bitmap_pixelconvert16to24(w, r, g, b);
  }
  static int32_t pixelconvert16to15(int32_t w) { return qx_bitmap_pixelconvert16to15(w); }
  static int32_t pixelconvert15to16(int32_t w) { return qx_bitmap_pixelconvert15to16(w); }
  // The 32-bit forms put a first, ahead of r, g, b, so they are not a 24-bit call with an argument
  // added at the end.
  static int32_t pixelconvert32to16(int32_t a, int32_t r, int32_t g, int32_t b) {
    return qx_bitmap_pixelconvert32to16(a, r, g, b);
  }
  static void pixelconvert16to32(int32_t w, int32_t* a, int32_t* r, int32_t* g, int32_t* b) {
    qx_bitmap_pixelconvert16to32(w, a, r, g, b);
  }
  static void pixelconvertrgbtoyuv(int32_t r, int32_t g, int32_t b, int32_t* y, int32_t* u, int32_t* v) {
    qx_bitmap_pixelconvertrgbtoyuv(r, g, b, y, u, v);
  }
  static void pixelconvertyuvtorgb(int32_t y, int32_t u, int32_t v, int32_t* r, int32_t* g, int32_t* b) {
    qx_bitmap_pixelconvertyuvtorgb(y, u, v, r, g, b);
  }
  static int32_t pixelconvertyuv24to8(int32_t y, int32_t u, int32_t v) {
    return qx_bitmap_pixelconvertyuv24to8(y, u, v);
  }
  static void pixelconvertyuv8to24(int32_t p, int32_t* y, int32_t* u, int32_t* v) {
    qx_bitmap_pixelconvertyuv8to24(p, y, u, v);
  }
  static int32_t pixelconvertyuv24to16(int32_t y, int32_t u, int32_t v) {
    return qx_bitmap_pixelconvertyuv24to16(y, u, v);
  }
  static void pixelconvertyuv16to24(int32_t w, int32_t* y, int32_t* u, int32_t* v) {
    qx_bitmap_pixelconvertyuv16to24(w, y, u, v);
  }
  static int32_t pixelconvert24to16cpu(int32_t r, int32_t g, int32_t b) {
    return qx_bitmap_pixelconvert24to16cpu(r, g, b);
  }
  static void pixelconvert16to24cpu(int32_t w, int32_t* r, int32_t* g, int32_t* b) {
    qx_bitmap_pixelconvert16to24cpu(w, r, g, b);
  }
  static int32_t pixelconvert32to16cpu(int32_t a, int32_t r, int32_t g, int32_t b) {
    return qx_bitmap_pixelconvert32to16cpu(a, r, g, b);
  }
  static void pixelconvert16to32cpu(int32_t w, int32_t* a, int32_t* r, int32_t* g, int32_t* b) {
    qx_bitmap_pixelconvert16to32cpu(w, a, r, g, b);
  }
  static int32_t pixelconvertyuv24to16cpu(int32_t y, int32_t u, int32_t v) {
    return qx_bitmap_pixelconvertyuv24to16cpu(y, u, v);
  }
  static void pixelconvertyuv16to24cpu(int32_t w, int32_t* y, int32_t* u, int32_t* v) {
    qx_bitmap_pixelconvertyuv16to24cpu(w, y, u, v);
  }
  // The block calls take neither a bitmap nor a buffer, so they share state held by the module.
  // Two users must not interleave their work on a block.
  static int32_t readdctblock(int32_t x, int32_t y) { return qx_bitmap_readdctblock(x, y); }
  static void writedctblock(int32_t x, int32_t y, int32_t v) { qx_bitmap_writedctblock(x, y, v); }
  static int32_t* getdctbuffer() { return qx_bitmap_getdctbuffer(); }
  // Only the table number is passed, so the block has to be filled beforehand, through
  // writedctblock or the getdctbuffer pointer.
  static void blockconverttodct(int32_t table) { qx_bitmap_blockconverttodct(table); }
  static void blockconvertfromdct(int32_t table) { qx_bitmap_blockconvertfromdct(table); }
  // Registers the module's script operations into the wrapped script class.
  static int32_t ginstall(qx_kes* k) { return qx_bitmap_ginstall(k ? k->gethandle() : nullptr); }

 private:
  // Tags both the allocation in wrap and the release in destroy, so the two carry the same file
  // name.
  static constexpr const char* kFile = "qx_bitmap_hpp";

  // Static so that it can be called for a null wrapper. A const wrapper still yields a writable
  // record, because constness covers the pointer member and not what it points to.
  static qx_tbitmap* unwrap(const qx_bitmap* w) { return w ? w->bitmap : nullptr; }
  // A new zeroed wrapper on the record, registered as its owner; null for a
  // null record (nothing is allocated then).
  static qx_bitmap* wrap(qx_tbitmap* b) {
    if (!b) return nullptr;
    // Room for one pointer, as the class has no other data and no virtual functions: 8 bytes where
    // pointers take 8.
    void* block = qx_mem_clearalloc(sizeof(qx_bitmap), kFile, __LINE__);
    // Placement new runs the constructor, which registers the object. The block is tested first
    // because constructing at a null address is not allowed.
    return block ? new (block) qx_bitmap(b) : nullptr;
  }
  // Undoes wrap in reverse: destructor first, then the block. A plain delete would not match,
  // since the memory came from qx_mem_clearalloc. The void pointer parameter is what lets it serve
  // as the engine's callback.
  static void destroy(void* wrapper) {
    if (!wrapper) return;
    static_cast<qx_bitmap*>(wrapper)->~qx_bitmap();
    qx_mem_dealloc(wrapper, kFile, __LINE__);
  }

  // Set by the constructor and not reassigned by any method, so a wrapper stays with one record
  // for life.
  qx_tbitmap* bitmap = nullptr;
};
