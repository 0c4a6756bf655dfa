// The text document's stored forms: the pack level, the ETXT chunk and its
// files, plain text files and buffers, and the password cipher.
#include <cstring>

#include "qx_crunch.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_filereplace.h"
#include "qx_filememory.h"
#include "qx_kesread.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_unwind.h"
#include "qx_winboxgui.h"
#include "qx_winboxstate.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_winbox);
constexpr int32_t kVersion = 5977;
constexpr int32_t kInfoSize = static_cast<int32_t>(sizeof(qx_ttexteditorinfo));
constexpr char kCorrupt[] = "qx_winbox_texteditorloadchunck() error: [ETXT] corrupt!";

// ---- Pack level ----

// Packs size bytes with the method into a block of exactly the packed size;
// null on failure.
uint8_t* pack(const void* source, int32_t size, int32_t method, int32_t* packed) {
  int32_t room = qx_crunch_getsize(size);
  auto* buffer = static_cast<uint8_t*>(qx_mem_tryalloc(static_cast<uint32_t>(room), kSource, __LINE__));
  if (!buffer) return nullptr;
  int32_t n = size;
  if (qx_crunch_pack(source, nullptr, buffer, 0, &n, method) != 0 || n <= 0) {
    qx_mem_dealloc(buffer, kSource, __LINE__);
    return nullptr;
  }
  auto* exact = static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(n), kSource, __LINE__));
  if (exact) std::memcpy(exact, buffer, static_cast<size_t>(n));
  qx_mem_dealloc(buffer, kSource, __LINE__);
  *packed = n;
  return exact;
}

// Unpacks exactly size bytes of a stream of the method into destination.
bool unpack(const void* source, int32_t sourcesize, void* destination, int32_t size, int32_t method) {
  if (size == 0) return true;
  const auto* src = static_cast<const uint8_t*>(source);
  auto* dst = static_cast<uint8_t*>(destination);
  return qx_crunch_unpack(&src, sourcesize, &dst, size, size, method) == 0 &&
         dst == static_cast<uint8_t*>(destination) + size;
}

// The bytes after every line's terminator become 0, so that the packed and
// written bytes depend on the texts only.
void cleartails(qx_ttexteditor* d) {
  for (int32_t i = 0; i < d->linecount; ++i) {
    char* c = d->lines + static_cast<size_t>(i) * QX_TEXTEDITOR_LINESIZE;
    size_t n = strnlen(c, QX_TEXTEDITOR_LINESIZE);
    std::memset(c + n, 0, QX_TEXTEDITOR_LINESIZE - n);
  }
}

// Back to level 0 from a packed level, into blocks of its own first. Short
// of memory the document stays packed as it was (false): its lines are
// nowhere else. Packed bytes that do not give back the lines leave it
// without lines (false, said).
bool unpackdocument(qx_ttexteditor* d) {
  const int32_t n = d->linecount, method = d->packlevel;
  qx_ttexteditor plain{};
  auto drop = [&] {
    qx_mem_dealloc(plain.lines, kSource, __LINE__);
    qx_mem_dealloc(plain.info, kSource, __LINE__);
  };
  qx_tonunwind unwinding(drop);
  const qx_tshortagewatch shortage;
  // The unpacking writes every byte of the lines and their info.
  bool ok = qx_winbox_texteditorallocate(&plain, n, false) &&
            unpack(d->lines, d->packedlines, plain.lines, n * QX_TEXTEDITOR_LINESIZE, method) &&
            unpack(d->info, d->packedinfo, plain.info, n * kInfoSize, method);
  if (!ok && shortage.ranshort()) {
    drop();
    return false;
  }
  qx_mem_dealloc(d->lines, kSource, __LINE__);
  qx_mem_dealloc(d->info, kSource, __LINE__);
  d->lines = plain.lines;
  d->info = plain.info;
  d->linecount = plain.linecount;
  d->infocount = plain.infocount;
  d->linecapacity = plain.linecapacity;
  d->packedlines = plain.packedlines;
  d->packedinfo = plain.packedinfo;
  d->packlevel = 0;
  if (!ok) {
    qx_winbox_texteditorallocate(d, 0);
    qx_winbox_printcolorconsol("qx_winbox_texteditorcrunch() error: [ETXT] packed data corrupt!", 0x8000);
    return false;
  }
  qx_winbox_texteditorsanitize(d);
  return true;
}

// ---- ETXT reader ----

// Bytes that can still be read from the file at its position: the file
// stops a chunk that claims more than it holds.
int64_t fileleft(int32_t h) {
  int32_t at = qx_file_getpos(h);
  return static_cast<int64_t>(qx_file_getendpos(h)) - at;
}

// Bytes left in the innermost open chunk from the file's position.
int64_t chunkleft(int32_t h) {
  int64_t left = static_cast<int64_t>(qx_filechunck_getcurrentend(h)) - qx_file_getpos(h);
  int64_t file = fileleft(h);
  return left < file ? left : file;
}

bool readint(int32_t h, int32_t* value) { return qx_filechunck_readint32(h, value) == 4; }

// Opens a child of the ETXT payload, searched from its start.
bool child(int32_t h, int32_t limit, const char* tag) { return qx_filechunck_openread(h, limit, tag, 0) >= 0; }

enum result { kok, kmissing, kcorrupt };

// The TEXT child: the line count and the line data.
result readtext(int32_t h, int32_t version, qx_ttexteditor* d) {
  int32_t n = 0;
  int64_t data = static_cast<int64_t>(qx_filechunck_getcurrentend(h)) - qx_filechunck_getcurrentstart(h) - 12;
  if (!readint(h, &n) || data < 0 || n < 0 || n > QX_TEXTEDITOR_MAXLINES || data > chunkleft(h)) return kcorrupt;
  auto d32 = static_cast<int32_t>(data);
  int64_t bytes = static_cast<int64_t>(n) * QX_TEXTEDITOR_LINESIZE;
  if (d->packlevel == 0) {
    if (data != bytes || !qx_winbox_texteditorallocate(d, n)) return kcorrupt;
    return qx_filechunck_read(h, d->lines, d32) == d32 ? kok : kcorrupt;
  }
  if (bytes > qx_crunch_maxexpansion * data) return kcorrupt;
  if (version > 5456) {
    // Held packed as read.
    d->lines = static_cast<char*>(qx_mem_tryalloc(static_cast<uint32_t>(d32), kSource, __LINE__));
    if (d32 && !d->lines) return kcorrupt;
    d->linecount = n;
    d->packedlines = d32;
    return qx_filechunck_read(h, d->lines, d32) == d32 ? kok : kcorrupt;
  }
  // Older chunks hold packed lines beside plain line info: the lines are
  // unpacked here, so that the document has one pack state.
  if (!qx_winbox_texteditorallocate(d, n)) return kcorrupt;
  if (qx_filechunck_readdata(h, d32, n * QX_TEXTEDITOR_LINESIZE, d->lines, d->packlevel) != 0) return kcorrupt;
  d->packlevel = 0;
  return kok;
}

// The XLIN child: the line info, one entry per line.
result readinfo(int32_t h, int32_t version, qx_ttexteditor* d) {
  int32_t size = 0, m = 0;
  if (version > 5456 && !readint(h, &size)) return kcorrupt;
  if (!readint(h, &m) || m != d->linecount) return kcorrupt;
  int64_t left = chunkleft(h);
  int64_t bytes = static_cast<int64_t>(m) * kInfoSize;
  if (d->packlevel == 0) {
    if (bytes > left) return kcorrupt;
    // Level 0: the cells were made with the lines.
    for (int32_t i = 0; i < m; ++i)
      if (!readint(h, &d->info[i].info) || !readint(h, &d->info[i].bitmap)) return kcorrupt;
    d->packedinfo = m * kInfoSize;
    return kok;
  }
  if (size < 0 || size > left || bytes > qx_crunch_maxexpansion * size) return kcorrupt;
  d->info = static_cast<qx_ttexteditorinfo*>(qx_mem_tryalloc(static_cast<uint32_t>(size), kSource, __LINE__));
  if (size && !d->info) return kcorrupt;
  d->infocount = m;
  d->packedinfo = size;
  return qx_filechunck_read(h, d->info, size) == size ? kok : kcorrupt;
}

// The BITM child: k bitmap chunks; one that is missing leaves its entry null,
// so the list may count more pictures than it holds. The count is still
// bounded by what the whole file could hold, every picture taking at least
// a chunk header, so that the entries made stay within the input's size.
result readbitmaps(int32_t h, int32_t limit, qx_ttexteditor* d) {
  int32_t k = 0;
  if (!readint(h, &k) || k < 0 || k > limit / 8) return kcorrupt;
  if (!k) return kok;
  d->bitmaps = static_cast<qx_tbitmap**>(
      qx_mem_tryclearalloc(static_cast<uint32_t>(k) * sizeof(qx_tbitmap*), kSource, __LINE__));
  if (!d->bitmaps) return kcorrupt;
  d->bitmapcount = k;
  int32_t offset = 4;
  for (int32_t i = 0; i < k; ++i) {
    if (qx_filechunck_openread(h, limit, "LMND", offset) < 0) break;
    int32_t after = qx_filechunck_close(h);
    // A picture the file holds but memory could not take fails the whole
    // read: a document without it would be half the file's.
    const qx_tshortagewatch shortage;
    d->bitmaps[i] = qx_bitmap_loadchunck(h, limit, offset);
    if (!d->bitmaps[i] && shortage.ranshort()) return kcorrupt;
    offset = after;
  }
  return kok;
}

// The children after PACK; null for a missing child (silently) or a
// damaged one (with the console line).
qx_ttexteditor* readchildren(int32_t h, int32_t limit, int32_t version, qx_ttexteditor* d) {
  using step = result (*)(int32_t, int32_t, int32_t, qx_ttexteditor*);
  static const struct {
    const char* tag;
    step read;
  } kSteps[] = {
      {"TEXT", [](int32_t h, int32_t, int32_t v, qx_ttexteditor* d) { return readtext(h, v, d); }},
      {"XLIN", [](int32_t h, int32_t, int32_t v, qx_ttexteditor* d) { return readinfo(h, v, d); }},
      {"BITM", [](int32_t h, int32_t limit, int32_t, qx_ttexteditor* d) { return readbitmaps(h, limit, d); }},
  };
  if (d->packlevel < 0 || d->packlevel > 5) {
    qx_winbox_printcolorconsol(kCorrupt, 0x8000);
    return nullptr;
  }
  // A part the heap could not take is no damage of the chunk: the heap has
  // said so already.
  const qx_tshortagewatch shortage;
  for (const auto& s : kSteps) {
    if (!child(h, limit, s.tag)) return nullptr;
    result r = s.read(h, limit, version, d);
    qx_filechunck_close(h);
    if (r != kok) {
      if (!shortage.ranshort()) qx_winbox_printcolorconsol(kCorrupt, 0x8000);
      return nullptr;
    }
  }
  if (d->packlevel && !d->linecount) {
    // Nothing to keep packed.
    qx_mem_dealloc(d->lines, kSource, __LINE__);
    qx_mem_dealloc(d->info, kSource, __LINE__);
    d->lines = nullptr;
    d->info = nullptr;
    d->infocount = d->packedlines = d->packedinfo = d->packlevel = 0;
  }
  if (!d->packlevel) qx_winbox_texteditorsanitize(d);
  return d;
}

// ---- Plain text ----

// A document from size bytes of text: a line feed starts a new line, a
// carriage return is dropped, bytes past the 511th of a line are dropped;
// stopzero ends the text at its first zero byte.
qx_ttexteditor* fromtext(const char* text, int64_t size, bool stopzero) {
  qx_ttexteditor* d = qx_winbox_texteditornew();
  if (!d || !text || size <= 0) return d;
  if (stopzero) size = static_cast<int64_t>(strnlen(text, static_cast<size_t>(size)));
  int64_t lines = 1;
  for (int64_t i = 0; i < size && lines < QX_TEXTEDITOR_MAXLINES; ++i) lines += text[i] == '\n';
  if (!qx_winbox_texteditorallocate(d, static_cast<int32_t>(lines))) {
    qx_winbox_texteditorfree(d);
    return nullptr;
  }
  int64_t line = 0;
  int32_t column = 0;
  for (int64_t i = 0; i < size; ++i) {
    char c = text[i];
    if (c == '\n') {
      if (++line >= lines) break;
      column = 0;
    } else if (c != '\r' && column < QX_TEXTEDITOR_LINESIZE - 1) {
      d->lines[line * QX_TEXTEDITOR_LINESIZE + column++] = c;
    }
  }
  return d;
}

// Writes the lines joined by line feeds, with one after the last when
// trailing is set; returns the bytes (or, with a null out, counts them).
int64_t totext(qx_ttexteditor* d, char* out, bool trailing) {
  int64_t size = 0;
  for (int32_t i = 0; i < d->linecount; ++i) {
    const char* c = d->lines + static_cast<size_t>(i) * QX_TEXTEDITOR_LINESIZE;
    size_t n = strnlen(c, QX_TEXTEDITOR_LINESIZE);
    if (out) std::memcpy(out + size, c, n);
    size += static_cast<int64_t>(n);
    if (trailing || i + 1 < d->linecount) {
      if (out) out[size] = '\n';
      ++size;
    }
  }
  return size;
}

// ---- Cipher ----

void cipher(qx_ttexteditor* d, const char* password, int32_t direction) {
  if (!d || !password || !qx_winbox_texteditorunpack(d)) return;
  size_t length = std::strlen(password);
  if (!length) return;
  // The running sum and key position cross lines; only printable characters
  // move them.
  int32_t sum = 0;
  size_t k = 0;
  for (int32_t i = 0; i < d->linecount; ++i) {
    auto* c = reinterpret_cast<uint8_t*>(d->lines + static_cast<size_t>(i) * QX_TEXTEDITOR_LINESIZE);
    for (; *c; ++c) {
      if (*c < 32 || *c > 126) continue;
      sum = (sum + static_cast<uint8_t>(password[k])) % 95;
      k = (k + 1) % length;
      *c = static_cast<uint8_t>((*c - 32 + direction * sum + 95) % 95 + 32);
    }
  }
}

}  // namespace

// ---- Pack level ----

void qx_winbox_texteditorcrunch(qx_ttexteditor* d, int32_t level) {
  if (!d || level < 0 || level > 5) return;
  // A document without lines, or too long for the packer's bound, stays
  // unpacked.
  if (d->linecount == 0 || d->linecount > QX_TEXTEDITOR_MAXPACKEDLINES) level = 0;
  if (level == d->packlevel) return;
  // A document that could not be unpacked stays as it is.
  if (d->packlevel && !unpackdocument(d)) return;
  cleartails(d);
  if (!level) return;
  for (int32_t i = 0; i < d->bitmapcount; ++i) qx_bitmap_crunch(d->bitmaps[i], 6);
  int32_t textsize = 0, infosize = 0;
  uint8_t* text = pack(d->lines, d->linecount * QX_TEXTEDITOR_LINESIZE, level, &textsize);
  uint8_t* info = text ? pack(d->info, d->linecount * kInfoSize, level, &infosize) : nullptr;
  if (!info) {
    // Not enough memory to pack: the document stays as it is.
    qx_mem_dealloc(text, kSource, __LINE__);
    return;
  }
  qx_mem_dealloc(d->lines, kSource, __LINE__);
  qx_mem_dealloc(d->info, kSource, __LINE__);
  d->lines = reinterpret_cast<char*>(text);
  d->info = reinterpret_cast<qx_ttexteditorinfo*>(info);
  d->linecapacity = 0;
  d->packedlines = textsize;
  d->packedinfo = infosize;
  d->packlevel = level;
}

bool qx_winbox_texteditorunpack(qx_ttexteditor* d) {
  if (!d) return false;
  qx_winbox_texteditorcrunch(d, 0);
  return d->packlevel == 0;
}

// ---- ETXT chunk ----

int32_t qx_winbox_texteditorsavechunck(qx_ttexteditor* d, int32_t h) {
  qx_filechunck_openwrite(h, "ETXT");
  if (!d) return qx_filechunck_close(h);
  qx_filechunck_openwrite(h, "VERS");
  qx_filechunck_writeint32(h, kVersion);
  qx_filechunck_close(h);
  qx_filechunck_openwrite(h, "PACK");
  qx_filechunck_writeint32(h, d->packlevel);
  qx_filechunck_close(h);
  qx_filechunck_openwrite(h, "NAME");
  qx_filechunck_write(h, d->name, sizeof d->name);
  qx_filechunck_close(h);
  bool packed = d->packlevel != 0;
  int32_t textsize = packed ? d->packedlines : d->linecount * QX_TEXTEDITOR_LINESIZE;
  int32_t infosize = packed ? d->packedinfo : d->infocount * kInfoSize;
  qx_filechunck_openwrite(h, "TEXT");
  qx_filechunck_writeint32(h, d->linecount);
  qx_filechunck_write(h, d->lines, textsize);
  qx_filechunck_close(h);
  qx_filechunck_openwrite(h, "XLIN");
  qx_filechunck_writeint32(h, infosize);
  qx_filechunck_writeint32(h, d->infocount);
  if (packed) {
    qx_filechunck_write(h, d->info, infosize);
  } else {
    for (int32_t i = 0; i < d->infocount; ++i) {
      qx_filechunck_writeint32(h, d->info[i].info);
      qx_filechunck_writeint32(h, d->info[i].bitmap);
    }
  }
  qx_filechunck_close(h);
  qx_filechunck_openwrite(h, "BITM");
  qx_filechunck_writeint32(h, d->bitmapcount);
  for (int32_t i = 0; i < d->bitmapcount; ++i) {
    qx_bitmap_crunch(d->bitmaps[i], 6);
    qx_bitmap_savechunck(d->bitmaps[i], h);
  }
  qx_filechunck_close(h);
  return qx_filechunck_close(h);
}

namespace {

// The name of the memory copy of a chunk being read.
constexpr char kCopy[] = "qx_winbox_texteditorloadchunck.etxt";

// The chunk read from the file where it starts.
qx_ttexteditor* readdocument(int32_t h, int32_t limit, int32_t start) {
  // A shortage part-way frees the document and leaves the handle's chunks
  // as they were.
  const int32_t depth = qx_filechunck_getdepth(h);
  qx_ttexteditor* d = nullptr;
  qx_tonunwind drop([&] {
    qx_winbox_texteditorfree(d);
    qx_filechunck_closeto(h, depth);
  });
  if (qx_filechunck_openread(h, limit, "ETXT", start) < 0) {
    qx_winbox_printcolorconsol("qx_winbox_texteditorloadchunck() error: [ETXT] not found!", 0x8000);
    return nullptr;
  }
  int32_t version = 0;
  bool read = child(h, limit, "VERS");
  if (read) {
    read = readint(h, &version);
    qx_filechunck_close(h);
  }
  if (read) d = qx_winbox_texteditornew();
  if (d) {
    read = child(h, limit, "PACK");
    if (read) {
      read = readint(h, &d->packlevel);
      qx_filechunck_close(h);
    }
    if (read && version > 257) {
      read = child(h, limit, "NAME");
      if (read) {
        read = qx_filechunck_read(h, d->name, sizeof d->name) == sizeof d->name;
        d->name[sizeof d->name - 1] = 0;
        qx_filechunck_close(h);
      }
    }
    // Chunks of 2051 and before are of a form no longer read.
    if (!read || version <= 2051 || !readchildren(h, limit, version, d)) {
      qx_winbox_texteditorfree(d);
      d = nullptr;
    }
  }
  qx_filechunck_close(h);
  return d;
}

// The chunk at start copied into a memory file, when the file holds it
// whole; -1 otherwise (nothing changed but the file position).
int32_t copychunk(int32_t h, int32_t limit, int32_t start) {
  const int32_t at = qx_filechunck_openread(h, limit, "ETXT", start);
  if (at < 0) return -1;
  const int64_t size = static_cast<int64_t>(qx_filechunck_getcurrentend(h)) - at;
  qx_filechunck_close(h);
  if (size < 8 || size > static_cast<int64_t>(qx_file_getendpos(h)) - at) return -1;
  qx_townedblock<uint8_t> bytes(static_cast<uint8_t*>(qx_mem_tryalloc(static_cast<uint32_t>(size), kSource, __LINE__)));
  if (!bytes) return -1;
  qx_file_seek(h, at, 0);
  qx_tfilememory* copy = qx_file_read(h, bytes.get(), static_cast<int32_t>(size)) == size
                             ? qx_filememory_directcreate(kCopy) : nullptr;
  if (!copy) return -1;
  copy->buffer = bytes.release();
  copy->size = static_cast<int32_t>(size);
  qx_tonunwind drop([] { qx_filememory_uninstall(kCopy); });
  int32_t m = -1;
  qx_file_open(kCopy, &m, QX_FILE_READ);
  if (m < 0) qx_filememory_uninstall(kCopy);
  return m;
}

}  // namespace

// The children are searched from the chunk's start, each search walking
// again over the children before it: on disk every walk back empties the
// file's read window and reads it again, so a chunk the file holds whole is
// read once into memory and its children found there.
qx_ttexteditor* qx_winbox_texteditorloadchunck(int32_t h, int32_t limit, int32_t start) {
  const int32_t m = copychunk(h, limit, start);
  if (m < 0) return readdocument(h, limit, start);
  // On a shortage the copy's handle goes first, then the copy.
  qx_tonunwind drop([] { qx_filememory_uninstall(kCopy); });
  qx_tfileowner owned(m);
  qx_ttexteditor* d = readdocument(m, qx_file_getendpos(m), 0);
  qx_file_close(m);
  qx_filememory_uninstall(kCopy);
  return d;
}

// ---- Files ----

// A load that memory refused on its way gives no document: an empty one
// would stand for the file (a missing or empty file gives one).
qx_ttexteditor* qx_winbox_texteditorload(const char* filename) {
  const qx_tshortagewatch shortage;
  if (qx_file_getsize(filename) <= 0) return shortage.ranshort() ? nullptr : qx_winbox_texteditornew();
  return qx_filechunck_loadfile(filename, qx_winbox_texteditorloadchunck);
}

int32_t qx_winbox_texteditorsave(qx_ttexteditor* d, const char* filename) {
  if (!d) return -1;
  return qx_filereplace_write("qx_winbox_texteditorsave", filename,
                              [d](int32_t h) { return qx_winbox_texteditorsavechunck(d, h) >= 8; });
}

qx_ttexteditor* qx_winbox_texteditorloadtxt(const char* filename) {
  const qx_tshortagewatch shortage;
  int32_t size = qx_file_getsize(filename);
  if (size <= 0) return shortage.ranshort() ? nullptr : qx_winbox_texteditornew();
  int32_t h = -1;
  qx_file_open(filename, &h, QX_FILE_READ);
  qx_tfileowner owned(h);
  if (h < 0) return shortage.ranshort() ? nullptr : qx_winbox_texteditornew();
  qx_townedblock<char> text(static_cast<char*>(qx_mem_tryalloc(static_cast<uint32_t>(size), kSource, __LINE__)));
  int32_t got = text ? qx_file_read(h, text.get(), size) : 0;
  qx_file_close(h);
  // Not the lines memory could not hold, nor those read so far.
  if (shortage.ranshort()) return nullptr;
  return fromtext(text.get(), got, false);
}

int32_t qx_winbox_texteditorsavetxt(qx_ttexteditor* d, const char* filename) {
  if (!d) return -1;
  constexpr char kOperation[] = "qx_winbox_texteditorsavetxt";
  if (!qx_winbox_texteditorunpack(d))
    return qx_filereplace_refuse(kOperation, filename, "not enough memory to unpack the lines");
  int64_t size = totext(d, nullptr, false);
  if (size > INT32_MAX) return qx_filereplace_refuse(kOperation, filename, "the text is larger than a file can hold");
  auto* text = static_cast<char*>(size ? qx_mem_tryalloc(static_cast<uint32_t>(size), kSource, __LINE__) : nullptr);
  if (size && !text) return qx_filereplace_refuse(kOperation, filename, "not enough memory");
  const int32_t result = qx_filereplace_write(kOperation, filename, [&](int32_t h) {
    totext(d, text, false);
    return qx_file_write(h, text, static_cast<int32_t>(size)) == size;
  });
  qx_mem_dealloc(text, kSource, __LINE__);
  return result;
}

qx_ttexteditor* qx_winbox_texteditorreadsaid(const char* filename, int32_t etx) {
  const int32_t said = qx_file_getnotread()->count;
  qx_ttexteditor* read = etx ? QX_KES_READSAID(qx_winbox_texteditorload, filename)
                             : QX_KES_READSAID(qx_winbox_texteditorloadtxt, filename);
  // Both readers give an empty document for a file that does not open:
  // what was said tells it from an empty file.
  if (read && qx_file_getnotread()->count != said) {
    qx_winbox_texteditorfree(read);
    return nullptr;
  }
  return read;
}

// ---- Buffers ----

qx_ttexteditor* qx_winbox_texteditorcreatefrombuffer(const char* buffer, int32_t size) {
  return fromtext(buffer, size, true);
}

void qx_winbox_texteditorconverttobuffer(qx_ttexteditor* d, char** buffer, int32_t* size) {
  if (buffer) *buffer = nullptr;
  if (size) *size = 0;
  if (!d || !qx_winbox_texteditorunpack(d)) return;
  int64_t n = totext(d, nullptr, true);
  // 4,194,303 lines of 512 bytes at most: the text fits 32 bits.
  if (!n || n > INT32_MAX) return;
  auto* text = static_cast<char*>(qx_mem_tryalloc(static_cast<uint32_t>(n), kSource, __LINE__));
  if (!text) return;
  totext(d, text, true);
  if (buffer) *buffer = text;
  else qx_mem_dealloc(text, kSource, __LINE__);
  if (size && buffer) *size = static_cast<int32_t>(n);
}

// ---- Cipher ----

void qx_winbox_texteditorencrypt(qx_ttexteditor* d, const char* password) { cipher(d, password, 1); }
void qx_winbox_texteditordecrypt(qx_ttexteditor* d, const char* password) { cipher(d, password, -1); }

// ---- Script form ----


