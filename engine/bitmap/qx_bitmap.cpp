/*
 * Makes, copies, merges and frees bitmap records, and changes their palettes with or without
 * moving the pixels to matching colours. A record enters the live set when it is made or copied
 * and leaves it when it is freed or merged away; lookups of script addresses rest on that set.
 * Palette changes write the four-byte entries first and then the RGB565 words derived from them.
 * The operations that preserve an 8-bit picture's look unpack it, remap its indices against the
 * old colours, and only then store the new ones.
 */
#include "qx_bitmap.h"
#include "qx_kesbind.h"

#include <cstring>

#include "qx_bitmapinternal.h"
#include "qx_liveset.h"
#include "qx_mem.h"
#include "qx_str.h"

namespace {

int32_t writemask = 15;  // the channel write mask of qx_bitmap_setglobalflag

// The records made and not yet freed: the only ones a script may hand to an
// owner.
QX_LIVESET(live, "qx_bitmap")

// One colour of the 3-2-3 cube: a 3-bit field at the top of v scaled to
// 0..255 (0, 36, 72, 109, 145, 182, 218, 255).
int32_t cubelevel(int32_t v) { return v + (31 * v) / 224; }

// Index bits 7-5 give red, 4-3 green and 2-0 blue. Index 181 (binary 10110101) has red 5, green 2
// and blue 5, which become 182, 170 and 182. The alpha byte is not written and keeps the zero of
// the new block.
void colourcube(uint8_t* palette) {
  for (int32_t i = 0; i < 256; ++i) {
    uint8_t* e = palette + 4 * i;
    e[1] = static_cast<uint8_t>(cubelevel(i & 0xE0));
    e[2] = static_cast<uint8_t>(((i >> 3) & 3) * 85);
    e[3] = static_cast<uint8_t>(cubelevel((i << 5) & 0xE0));
  }
}

// Squared distance of two palette entries over alpha, red, green and blue.
int32_t distance(const uint8_t* a, const uint8_t* b) {
  // The largest sum is 4 x 255 x 255 = 260,100, so a search that starts from INT32_MAX accepts its
  // first candidate.
  int32_t d = 0;
  for (int32_t c = 0; c < 4; ++c) d += (a[c] - b[c]) * (a[c] - b[c]);
  return d;
}

// An 8-bit bitmap whose pixels a palette change must follow: raw indices
// (unpacked first), or null when there is none to follow.
uint8_t* indices(qx_tbitmap* b) {
  // The depth is tested first, so a packed picture of another depth is not unpacked for nothing.
  // The picture pointer is read only after the unpack.
  if (b->bitpixel != 8 || qx_bitmap_unpack(b) != 0) return nullptr;
  return b->picture;
}

}  // namespace

void* qx_bitmap_zeroblock(int64_t n, int32_t line) {
  // A plain cast would turn an oversized request into a small one: 4,294,967,312 bytes would
  // become 16. Anything negative or above INT32_MAX asks for the largest 32-bit size instead.
  uint32_t ask = n < 0 || n > INT32_MAX ? 0xFFFFFFFFu : static_cast<uint32_t>(n);
  return qx_mem_clearalloc(ask, qx_bitmap_source, line);
}

void* qx_bitmap_tryblock(int64_t n, int32_t line) {
  // The soft mode lasts as long as this local object, so it covers this one request.
  qx_tmemsoftscope soft;
  return qx_bitmap_zeroblock(n, line);
}

qx_tbitmap* qx_bitmap_newrecord(int32_t line) {
  auto* b = static_cast<qx_tbitmap*>(qx_mem_clearalloc(sizeof(qx_tbitmap), qx_bitmap_source, line));
  // A record that cannot be entered in the live set is given back as a bare block; it has no
  // picture or palette yet.
  if (b && !live().add(b)) {
    qx_mem_dealloc(b, qx_bitmap_source, line);
    return nullptr;
  }
  return b;
}

// The word of entry i lies at byte 1024 + 2i: entry 3 is read from byte 12 and its word written at
// 1030.
void qx_bitmap_palettewords(uint8_t* palette) {
  for (int32_t i = 0; i < 256; ++i) {
    const uint8_t* e = palette + 4 * i;
    qx_wr16(palette + QX_BITMAP_PALETTE565 + 2 * i, qx_bitmap_rgb565(e[1], e[2], e[3]));
  }
}

// ---- Module ----

void qx_bitmap_install() { writemask = 15; }
int32_t qx_bitmap_getglobalflag() { return writemask; }
void qx_bitmap_setglobalflag(int32_t flag) { writemask = flag; }

// ---- Record ----

qx_tbitmap* qx_bitmap_create(const char* name, int32_t sizex, int32_t sizey, int32_t bitpixel) {
  qx_tbitmapowned b(qx_bitmap_newrecord(__LINE__));
  if (!b) return nullptr;
  qx_str_getfilename(b->name, name);
  b->sizex = sizex < 1 ? 1 : sizex;
  b->sizey = sizey < 1 ? 1 : sizey;
  b->bitpixel = bitpixel <= 8 ? 8 : bitpixel <= 16 ? 16 : bitpixel <= 24 ? 24 : 32;
  // Reads the size and depth set just above, so it must follow them: 100 x 50 at 16 bits gives
  // 10,000. It stays 64-bit until the allocation has succeeded, and only then is narrowed into the
  // size field.
  int64_t raw = qx_bitmap_rawsize(b.get());
  b->palette = static_cast<uint8_t*>(qx_bitmap_zeroblock(QX_BITMAP_PALETTESIZE, __LINE__));
  if (!b->palette) return nullptr;
  b->picture = static_cast<uint8_t*>(qx_bitmap_zeroblock(raw, __LINE__));
  if (!b->picture) return nullptr;
  b->size = static_cast<int32_t>(raw);
  // The cube comes before the words, which are computed from its entries.
  colourcube(b->palette);
  qx_bitmap_palettewords(b->palette);
  return b.release();
}

qx_tbitmap* qx_bitmap_trycreate(const char* name, int32_t sizex, int32_t sizey, int32_t bitpixel) {
  // Covers the record, palette and picture requests made inside create.
  qx_tmemsoftscope soft;
  return qx_bitmap_create(name, sizex, sizey, bitpixel);
}

qx_tbitmap* qx_bitmap_copy(qx_tbitmap* bitmap) {
  if (!bitmap) return nullptr;
  // The whole record is copied first, which brings the name, sizes, depth and pack mode over in
  // one step.
  auto* record = static_cast<qx_tbitmap*>(qx_mem_copyalloc(bitmap, sizeof(qx_tbitmap), qx_bitmap_source, __LINE__));
  if (!record) return nullptr;
  // Nothing of the original's is the copy's until it has its own blocks.
  record->owner = nullptr;
  record->destroy = nullptr;
  record->palette = nullptr;
  record->picture = nullptr;
  if (!live().add(record)) {
    qx_mem_dealloc(record, qx_bitmap_source, __LINE__);
    return nullptr;
  }
  qx_tbitmapowned c(record);
  c->palette = static_cast<uint8_t*>(
      qx_mem_copyalloc(bitmap->palette, QX_BITMAP_PALETTESIZE, qx_bitmap_source, __LINE__));
  // A null block counts as a failure only when the original has one to copy.
  if (bitmap->palette && !c->palette) return nullptr;
  // The size is the length as held, so a packed picture is copied packed and fits the copied mode.
  // A size of 0 leaves a null picture and still gives a copy.
  c->picture = bitmap->size > 0 ? static_cast<uint8_t*>(qx_mem_copyalloc(
                                      bitmap->picture, static_cast<uint32_t>(bitmap->size), qx_bitmap_source,
                                      __LINE__))
                                : nullptr;
  if (bitmap->size > 0 && bitmap->picture && !c->picture) return nullptr;
  return c.release();
}

void qx_bitmap_merge(qx_tbitmap* target, qx_tbitmap* source) {
  // The same record would free the blocks it goes on using.
  if (!target || !source || target == source) return;
  // The target's blocks go before the copy overwrites the only pointers to them. The target's
  // record keeps its address and so stays in the live set.
  qx_mem_dealloc(target->picture, qx_bitmap_source, __LINE__);
  qx_mem_dealloc(target->palette, qx_bitmap_source, __LINE__);
  std::memcpy(target, source, sizeof(qx_tbitmap));
  // What is left of the source is a block for its caller to free: handed on
  // again it would free the target's picture.
  live().remove(source);
}

void qx_bitmap_free(qx_tbitmap* bitmap) {
  if (!bitmap) return;
  // The callback runs while the record is still whole; both the owner and the callback must be
  // set.
  if (bitmap->owner && bitmap->destroy) bitmap->destroy(bitmap->owner);
  qx_mem_dealloc(bitmap->picture, qx_bitmap_source, __LINE__);
  qx_mem_dealloc(bitmap->palette, qx_bitmap_source, __LINE__);
  // Taken out of the live set before its block is freed, so the set does not hold a freed address.
  live().remove(bitmap);
  qx_mem_dealloc(bitmap, qx_bitmap_source, __LINE__);
}

// The live set alone decides; no field of the record is consulted.
qx_tbitmap* qx_bitmap_find(const void* address) {
  const auto* b = static_cast<const qx_tbitmap*>(address);
  return live().has(b) ? const_cast<qx_tbitmap*>(b) : nullptr;
}

void* qx_bitmap_getparentclass(qx_tbitmap* bitmap) { return bitmap ? bitmap->owner : nullptr; }

void qx_bitmap_setparentclass(qx_tbitmap* bitmap, void* owner, qx_tdestroycallback destroy) {
  if (!bitmap) return;
  bitmap->owner = owner;
  bitmap->destroy = destroy;
}

char* qx_bitmap_getname(qx_tbitmap* bitmap) { return bitmap ? bitmap->name : nullptr; }

void qx_bitmap_setname(qx_tbitmap* bitmap, const char* name) {
  if (!bitmap) return;
  // Through a copy: the text may be the name itself. The field is written
  // whole into files, so nothing of an older name stays behind the zero.
  char text[512];
  qx_str_copy(text, name);
  std::memset(bitmap->name, 0, sizeof bitmap->name);
  qx_str_copy(bitmap->name, text);
}

int32_t qx_bitmap_getsizex(qx_tbitmap* bitmap) { return bitmap ? bitmap->sizex : 0; }
int32_t qx_bitmap_getsizey(qx_tbitmap* bitmap) { return bitmap ? bitmap->sizey : 0; }
int32_t qx_bitmap_getbitpixel(qx_tbitmap* bitmap) { return bitmap ? bitmap->bitpixel : 0; }
int32_t qx_bitmap_getcrunch(qx_tbitmap* bitmap) { return bitmap ? bitmap->crunch : 0; }
int32_t qx_bitmap_getsize(qx_tbitmap* bitmap) { return bitmap ? bitmap->size : 0; }
uint8_t* qx_bitmap_getpicture(qx_tbitmap* bitmap) { return bitmap ? bitmap->picture : nullptr; }
uint8_t* qx_bitmap_getptrpalette(qx_tbitmap* bitmap) { return bitmap ? bitmap->palette : nullptr; }

// ---- Palette ----

void qx_bitmap_getpalette(qx_tbitmap* bitmap, int32_t index, int32_t* alpha, int32_t* red, int32_t* green,
                          int32_t* blue) {
  // An index out of range leaves the outputs untouched, so callers must not count on them being
  // set. Each output pointer may be null.
  if (!bitmap || index < 0 || index > 255) return;
  const uint8_t* e = bitmap->palette + 4 * index;
  if (alpha) *alpha = e[0];
  if (red) *red = e[1];
  if (green) *green = e[2];
  if (blue) *blue = e[3];
}

void qx_bitmap_setpalette(qx_tbitmap* bitmap, int32_t index, int32_t alpha, int32_t red, int32_t green,
                          int32_t blue) {
  if (!bitmap || index < 0 || index > 255) return;
  uint8_t* e = bitmap->palette + 4 * index;
  e[0] = static_cast<uint8_t>(alpha);
  e[1] = static_cast<uint8_t>(red);
  e[2] = static_cast<uint8_t>(green);
  e[3] = static_cast<uint8_t>(blue);
  // Computed from the stored bytes, not the arguments, so the word agrees with the entry even when
  // a value was cut: 256 is stored as 0.
  qx_wr16(bitmap->palette + QX_BITMAP_PALETTE565 + 2 * index, qx_bitmap_rgb565(e[1], e[2], e[3]));
}

void qx_bitmap_updatepalette(qx_tbitmap* bitmap) {
  if (bitmap) qx_bitmap_palettewords(bitmap->palette);
}

void qx_bitmap_setallpalette(qx_tbitmap* bitmap, const uint8_t* entries) {
  if (!bitmap || !entries) return;
  // The entries may point into this same palette block, so the copy has to allow overlap. The
  // source needs only the 1,024 bytes of entries, since the words are rebuilt.
  std::memmove(bitmap->palette, entries, 1024);
  qx_bitmap_palettewords(bitmap->palette);
}

void qx_bitmap_changepalette(qx_tbitmap* bitmap, int32_t index, int32_t alpha, int32_t red, int32_t green,
                             int32_t blue) {
  if (!bitmap || index < 0 || index > 255) return;
  if (uint8_t* p = indices(bitmap)) {
    // Every pixel of the entry has the same old colour, so they all move to
    // the same entry: the first nearest one, the changed entry competing
    // with its new colour.
    uint8_t old[4], now[4] = {static_cast<uint8_t>(alpha), static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                              static_cast<uint8_t>(blue)};
    std::memcpy(old, bitmap->palette + 4 * index, 4);
    int32_t best = 0, bestdistance = INT32_MAX;
    for (int32_t j = 0; j < 256; ++j) {
      int32_t d = distance(old, j == index ? now : bitmap->palette + 4 * j);
      // The strict comparison keeps the lowest index on ties. If the entry's red goes from 100 to
      // 120, its own distance is 400; another entry that differs only by red 110 scores 100 and
      // takes the pixels.
      if (d < bestdistance) best = j, bestdistance = d;
    }
    // When the changed entry is still the nearest, its pixels already hold the right index.
    if (best != index) {
      int64_t n = qx_bitmap_rawsize(bitmap);
      for (int64_t i = 0; i < n; ++i)
        if (p[i] == index) p[i] = static_cast<uint8_t>(best);
    }
  }
  // Stored last, because the search above needs the old colours. It is also reached at other
  // depths, where no pixel refers to the palette.
  qx_bitmap_setpalette(bitmap, index, alpha, red, green, blue);
}

void qx_bitmap_changeallpalette(qx_tbitmap* bitmap, const uint8_t* entries) {
  if (!bitmap || !entries) return;
  // Equal entries skip the unpack and the remap. Without the test, pixels of duplicate colours
  // would move to the lowest of the equal indices.
  if (std::memcmp(bitmap->palette, entries, 1024) != 0) {
    if (uint8_t* p = indices(bitmap)) {
      // The nearest new entry is found once for each old index, 65,536 comparisons in all,
      // whatever the picture's size.
      uint8_t map[256];
      for (int32_t j = 0; j < 256; ++j) {
        int32_t best = 0, bestdistance = INT32_MAX;
        for (int32_t k = 0; k < 256; ++k) {
          int32_t d = distance(bitmap->palette + 4 * j, entries + 4 * k);
          if (d < bestdistance) best = k, bestdistance = d;
        }
        map[j] = static_cast<uint8_t>(best);
      }
      int64_t n = qx_bitmap_rawsize(bitmap);
      // One pass through the finished table moves each pixel once: where 3 maps to 7 and 7 to 9, a
      // pixel of 3 ends as 7.
      for (int64_t i = 0; i < n; ++i) p[i] = map[p[i]];
    }
  }
  // Must follow the remap, which compares the old entries still in the bitmap with the new ones.
  qx_bitmap_setallpalette(bitmap, entries);
}

int32_t qx_bitmap_isalphapresentfast(qx_tbitmap* bitmap) {
  if (!bitmap) return 0;
  if (bitmap->crunch == 6 || bitmap->crunch == 7) return bitmap->bitpixel == 32 ? 1 : 0;
  // The depth alone answers here: a 32-bit bitmap gives 1 even if its pixels are all opaque.
  if (bitmap->bitpixel == 32) return 1;
  if (bitmap->bitpixel != 8) return 0;
  bool zero = false, full = false;
  for (int32_t i = 0; i < 256; ++i) {
    uint8_t a = bitmap->palette[4 * i];
    // One partial alpha settles it at once. Otherwise both extremes must occur: a palette of only
    // 0, as create leaves it, or only 255 gives 0. Entries are counted whether or not a pixel uses
    // them.
    if (a != 0 && a != 255) return 1;
    zero = zero || a == 0;
    full = full || a == 255;
    if (zero && full) return 1;
  }
  return 0;
}

// ---- Script operations ----

int32_t qx_bitmap_ginstall(qx_tkesclass* c) { return QX_KES_BIND(c, QX_BITMAP_GFUNCS); }
