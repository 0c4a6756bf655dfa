// The engine's own picture files: LMND chunks (.lmd files, and pictures
// embedded in other chunk formats) and the older .lmr files.
//
// Both readers take nothing in a file on trust. A header is checked before
// anything is allocated from it: known depth, a pack mode that depth can
// have, positive sizes whose picture fits 32 bits, and picture bytes that
// the file really holds (a raw picture must hold exactly its raw size; a
// packed one must decode, within its own bytes, to exactly that size). So
// every allocation is backed by bytes of the file, and a damaged file gives
// null, never a bitmap that fails later. Nothing is printed, but for a
// picture larger than the heap can give: the readers allocate inside a soft
// scope, so that gives null with the heap's console line, not the end of the
// program.
//
// Writers build the whole file through the file layer's replacement, so a
// failed save leaves the old file as it was.
#include "qx_bitmap.h"

#include <cstring>

#include "qx_bitmapinternal.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_filereplace.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_unwind.h"

namespace {

// ---- Checks shared by the readers ----

// A header the rest of the engine can live with.
bool validheader(const qx_tbitmap* b) {
  if (!qx_bitmap_knowndepth(b->bitpixel)) return false;
  if (b->crunch < 0 || b->crunch > 9) return false;
  if ((b->crunch == 6 || b->crunch == 7) && b->bitpixel != 24 && b->bitpixel != 32) return false;
  if ((b->crunch == 8 || b->crunch == 9) && b->bitpixel != 16) return false;
  if (b->sizex < 1 || b->sizey < 1 || qx_bitmap_rawsize(b) > INT32_MAX) return false;
  if (b->size < 1 || (b->crunch == 0 && b->size != qx_bitmap_rawsize(b))) return false;
  return true;
}

// A packed picture must unpack: tried on a copy, so that the bitmap is
// handed over packed, as stored.
bool decodes(qx_tbitmap* b) {
  if (b->crunch == 0) return true;
  qx_tbitmap* trial = qx_bitmap_copy(b);
  bool ok = trial && qx_bitmap_unpack(trial) == 0;
  qx_bitmap_free(trial);
  return ok;
}

// Reads the picture of the header from the file's position: size bytes
// that must all be there (available: what the file still holds).
bool readpicture(qx_tbitmap* b, int32_t handle, int64_t available) {
  if (available < b->size) return false;
  b->picture = static_cast<uint8_t*>(qx_bitmap_zeroblock(b->size, __LINE__));
  return b->picture && qx_file_read(handle, b->picture, b->size) == b->size && decodes(b);
}

// ---- LMND ----

// The oldest version whose header is NAME..SIZE (older ones have HEAD),
// and the oldest whose PALE holds the whole palette block (older ones hold
// 256 triplets red, green, blue).
constexpr int32_t kNamedHeader = 1282;
constexpr int32_t kWholePalette = 1286;
constexpr int32_t kNoVersion = 1280;  // a chunk without VERS
constexpr int32_t kHeadSize = 40;

// Payload bytes of the child chunk just opened.
int64_t payload(int32_t handle, int32_t at) {
  return static_cast<int64_t>(qx_filechunck_getcurrentend(handle)) - at - 8;
}

// Reads n bytes of the child of the tag inside the open LMND chunk: 1, 0
// when there is no such child, -1 when it holds fewer bytes.
int32_t child(int32_t handle, int32_t limit, const char* tag, void* out, int32_t n) {
  int32_t at = qx_filechunck_openread(handle, limit, tag, 0);
  if (at < 0) return 0;
  bool ok = payload(handle, at) >= n && qx_filechunck_read(handle, out, n) == n;
  qx_filechunck_close(handle);
  return ok ? 1 : -1;
}

bool readchild(int32_t handle, int32_t limit, const char* tag, void* out, int32_t n) {
  return child(handle, limit, tag, out, n) == 1;
}

bool readint(int32_t handle, int32_t limit, const char* tag, int32_t* value) {
  uint8_t v[4];
  if (!readchild(handle, limit, tag, v, 4)) return false;
  *value = static_cast<int32_t>(qx_rd32(v));
  return true;
}

// The VERS child when there is one (it must then hold its value).
bool readversion(int32_t handle, int32_t limit, int32_t* version) {
  uint8_t v[4];
  int32_t found = child(handle, limit, "VERS", v, 4);
  if (found == 1) *version = static_cast<int32_t>(qx_rd32(v));
  return found >= 0;
}

bool readheader(qx_tbitmap* b, int32_t handle, int32_t limit, int32_t version) {
  if (version >= kNamedHeader) {
    return readchild(handle, limit, "NAME", b->name, 512) && readint(handle, limit, "SIZX", &b->sizex) &&
           readint(handle, limit, "SIZY", &b->sizey) && readint(handle, limit, "BITP", &b->bitpixel) &&
           readint(handle, limit, "PACK", &b->crunch) && readint(handle, limit, "SIZE", &b->size);
  }
  uint8_t head[kHeadSize];
  if (!readchild(handle, limit, "HEAD", head, kHeadSize)) return false;
  std::memcpy(b->name, head, 15);  // byte 15 is the terminator, whatever is stored
  b->sizex = static_cast<int32_t>(qx_rd32(head + 20));
  b->sizey = static_cast<int32_t>(qx_rd32(head + 24));
  b->bitpixel = static_cast<int32_t>(qx_rd32(head + 28));
  b->crunch = static_cast<int32_t>(qx_rd32(head + 32));
  b->size = static_cast<int32_t>(qx_rd32(head + 36));
  return true;
}

bool readpalette(qx_tbitmap* b, int32_t handle, int32_t limit, int32_t version) {
  b->palette = static_cast<uint8_t*>(qx_bitmap_zeroblock(QX_BITMAP_PALETTESIZE, __LINE__));
  if (!b->palette) return false;
  if (version >= kWholePalette) return readchild(handle, limit, "PALE", b->palette, QX_BITMAP_PALETTESIZE);
  uint8_t triplets[768];
  if (!readchild(handle, limit, "PALE", triplets, 768)) return false;
  for (int32_t i = 0; i < 256; ++i) std::memcpy(b->palette + 4 * i + 1, triplets + 3 * i, 3);
  qx_bitmap_palettewords(b->palette);
  return true;
}

void writeint(int32_t handle, const char* tag, int32_t value) {
  qx_filechunck_openwrite(handle, tag);
  qx_filechunck_writeint(handle, value);
  qx_filechunck_close(handle);
}

void writeblock(int32_t handle, const char* tag, const void* data, int32_t n) {
  qx_filechunck_openwrite(handle, tag);
  if (n > 0) qx_filechunck_write(handle, data, n);
  qx_filechunck_close(handle);
}

// ---- .lmr ----

constexpr int32_t kLmrHeader = 50;
constexpr int32_t kLmrPixels = 818;   // header and 768-byte palette
constexpr int32_t kLmrTrailer = 14;   // written as zeros
constexpr int32_t kLmrLargest = 65536;  // four hexadecimal digits of size - 1

// Reads n header bytes as a text (n < 8).
bool readtext(int32_t handle, char* text, int32_t n) {
  std::memset(text, 0, 8);
  return qx_file_read(handle, text, n) == n;
}

// A four-digit hexadecimal size field as the engine reads it: the digits
// after "0x", plus one.
int32_t readsize(int32_t handle) {
  char text[8] = "0x";
  if (qx_file_read(handle, text + 2, 4) != 4) return 0;
  return qx_str_dectoint(text) + 1;
}

bool skip(int32_t handle) {
  uint8_t byte;
  return qx_file_read(handle, &byte, 1) == 1;
}

bool readlmr(qx_tbitmap* b, int32_t handle, int64_t filesize) {
  char text[8];
  if (!readtext(handle, text, 6) || qx_str_cmpcase(text, "LIMNAR") != 0) return false;
  b->sizex = readsize(handle);
  if (!skip(handle)) return false;
  b->sizey = readsize(handle);
  if (!skip(handle) || !readtext(handle, text, 4) || qx_str_cmpcase(text, "00FF") != 0) return false;
  b->bitpixel = 8;
  if (!skip(handle) || !readtext(handle, text, 2)) return false;
  b->crunch = qx_str_cmpcase(text, "FC") == 0 ? 1 : 0;  // NC, and anything unknown, is raw

  // Raw: the pixels alone. Packed: everything up to the trailer.
  int64_t count = b->crunch == 0 ? qx_bitmap_rawsize(b) : filesize - kLmrPixels - kLmrTrailer;
  b->size = count < 0 || count > INT32_MAX ? 0 : static_cast<int32_t>(count);
  if (filesize < kLmrPixels || !validheader(b)) return false;

  qx_file_seek(handle, kLmrHeader, 0);
  uint8_t triplets[768];
  b->palette = static_cast<uint8_t*>(qx_bitmap_zeroblock(QX_BITMAP_PALETTESIZE, __LINE__));
  if (!b->palette || qx_file_read(handle, triplets, 768) != 768) return false;
  for (int32_t i = 0; i < 256; ++i) {
    b->palette[4 * i] = 255;
    std::memcpy(b->palette + 4 * i + 1, triplets + 3 * i, 3);
  }
  qx_bitmap_palettewords(b->palette);
  return readpicture(b, handle, filesize - kLmrPixels);
}

// The last four digits of the size - 1 in lower-case hexadecimal.
void appendsize(char* header, int32_t size) {
  char hex[512];
  qx_str_inttohex(hex, static_cast<uint32_t>(size - 1));
  qx_str_append(header, hex + 6);
}

}  // namespace

// ---- LMND ----

qx_tbitmap* qx_bitmap_loadchunck(int32_t handle, int32_t limit, int32_t start) {
  if (qx_filechunck_openread(handle, limit, "LMND", start) < 0) return nullptr;
  qx_tmemsoftscope soft;
  qx_tbitmap* b = qx_bitmap_newrecord(__LINE__);
  int32_t version = kNoVersion;
  int32_t at = -1;
  bool ok = b && readversion(handle, limit, &version) && readheader(b, handle, limit, version) &&
            validheader(b) && readpalette(b, handle, limit, version) &&
            (at = qx_filechunck_openread(handle, limit, "PICT", 0)) >= 0;
  if (ok) {
    ok = readpicture(b, handle, payload(handle, at));
    qx_filechunck_close(handle);
  }
  qx_filechunck_close(handle);
  if (!ok) {
    qx_bitmap_free(b);
    return nullptr;
  }
  if (!b->name[0]) qx_str_copy(b->name, "Null_picture");
  return b;
}

qx_tbitmap* qx_bitmap_load(const char* name) {
  return qx_bitmap_readwithreason([&]() -> qx_tbitmap* {
    if (qx_file_getsize(name) <= 0) return qx_bitmap_refuse("the file is missing or empty");
    int32_t handle = -1;
    qx_file_open(name, &handle, QX_FILE_READ);
    qx_tfileowner owned(handle);
    if (handle < 0) return qx_bitmap_refuse("the file cannot be opened");
    qx_tbitmap* b = qx_bitmap_loadchunck(handle, qx_file_getsize(name), 0);
    qx_file_close(handle);
    if (!b) qx_bitmap_refuse("not a picture of the engine's own format (no whole LMND chunk)");
    return b;
  });
}

int32_t qx_bitmap_savechunck(qx_tbitmap* bitmap, int32_t handle) {
  qx_filechunck_openwrite(handle, "LMND");
  if (bitmap) {
    writeint(handle, "VERS", QX_ENGINE_VERSION);
    writeblock(handle, "NAME", bitmap->name, sizeof bitmap->name);
    writeint(handle, "SIZX", bitmap->sizex);
    writeint(handle, "SIZY", bitmap->sizey);
    writeint(handle, "BITP", bitmap->bitpixel);
    writeint(handle, "PACK", bitmap->crunch);
    writeint(handle, "SIZE", bitmap->size);
    writeblock(handle, "PALE", bitmap->palette, QX_BITMAP_PALETTESIZE);
    writeblock(handle, "PICT", bitmap->picture, bitmap->size);
  }
  return qx_filechunck_close(handle);
}

int32_t qx_bitmap_save(qx_tbitmap* bitmap, const char* name) {
  if (!bitmap) return -1;
  return qx_filereplace_write("qx_bitmap_save", name, [bitmap](int32_t handle) {
    qx_bitmap_savechunck(bitmap, handle);
    return true;
  });
}

// ---- .lmr ----

qx_tbitmap* qx_bitmap_loadlmr(const char* name) {
  return qx_bitmap_readwithreason([&]() -> qx_tbitmap* {
    if (qx_file_getsize(name) <= 0) return qx_bitmap_refuse("the file is missing or empty");
    int32_t handle = -1;
    qx_file_open(name, &handle, QX_FILE_READ);
    qx_tfileowner owned(handle);
    if (handle < 0) return qx_bitmap_refuse("the file cannot be opened");
    qx_tmemsoftscope soft;
    qx_tbitmap* b = qx_bitmap_newrecord(__LINE__);
    bool ok = b && readlmr(b, handle, qx_file_getsize(name));
    qx_file_close(handle);
    if (!ok) {
      qx_bitmap_free(b);
      return qx_bitmap_refuse("not a whole .lmr picture (its header, palette or pixels)");
    }
    qx_str_getfilename(b->name, name);
    return b;
  });
}

int32_t qx_bitmap_savelmr(qx_tbitmap* bitmap, const char* name) {
  if (!bitmap) return -1;
  constexpr char kOperation[] = "qx_bitmap_savelmr";
  // The file holds an 8-bit raw picture whose sizes fit four digits; the
  // caller's bitmap stays as it is.
  if (bitmap->sizex > kLmrLargest || bitmap->sizey > kLmrLargest)
    return qx_filereplace_refuse(kOperation, name, "larger than the 65536 x 65536 pixels a .lmr file holds");
  return qx_bitmap_savecopy(kOperation, bitmap, name, 8, [](qx_tbitmap* c, std::vector<uint8_t>* out) -> const char* {
    char header[512] = "LIMNAR";
    appendsize(header, c->sizex);
    qx_str_append(header, "*");
    appendsize(header, c->sizey);
    qx_str_append(header, " 00FF NC 00000000                 ");
    header[kLmrHeader - 1] = 26;
    out->assign(header, header + kLmrHeader);
    for (int32_t i = 0; i < 256; ++i) out->insert(out->end(), c->palette + 4 * i + 1, c->palette + 4 * i + 4);
    out->insert(out->end(), c->picture, c->picture + c->size);
    out->insert(out->end(), kLmrTrailer, 0);
    return nullptr;
  });
}
