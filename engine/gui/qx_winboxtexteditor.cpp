// The text document: its record, lines and blocks, inline bitmaps, name,
// copy and comparison, the set of live documents scripts may name, and the
// script editor's start-up cursor. The ETXT form, plain text, buffers, the
// pack level and the cipher are in qx_winboxetxt.cpp.
#include <cstring>
#include "qx_liveset.h"

#include "qx_mem.h"
#include "qx_str.h"
#include "qx_unwind.h"
#include "qx_winboxgui.h"
#include "qx_winboxstate.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_winbox);

// Every document made and not yet freed. Scripts hand documents around as
// 32-bit values; a binding takes only one of these, so a freed or made-up
// value never reaches the operations.
QX_LIVESET(live, "qx_winbox")

char* cell(qx_ttexteditor* d, int32_t i) { return d->lines + static_cast<size_t>(i) * QX_TEXTEDITOR_LINESIZE; }

// Room for n lines and their info entries in the unpacked blocks, growing by
// half again so that a document read line by line is copied a bounded
// number of times.
bool reserve(qx_ttexteditor* d, int32_t n) {
  if (n <= d->linecapacity) return true;
  if (n > QX_TEXTEDITOR_MAXLINES) return false;
  int64_t capacity = static_cast<int64_t>(d->linecapacity) + d->linecapacity / 2;
  if (capacity < n) capacity = n < 32 ? 32 : n;
  if (capacity > QX_TEXTEDITOR_MAXLINES) capacity = QX_TEXTEDITOR_MAXLINES;
  auto* lines = static_cast<char*>(
      qx_mem_tryalloc(static_cast<uint32_t>(capacity * QX_TEXTEDITOR_LINESIZE), kSource, __LINE__));
  auto* info = static_cast<qx_ttexteditorinfo*>(
      qx_mem_tryalloc(static_cast<uint32_t>(capacity * sizeof(qx_ttexteditorinfo)), kSource, __LINE__));
  if (!lines || !info) {
    qx_mem_dealloc(lines, kSource, __LINE__);
    qx_mem_dealloc(info, kSource, __LINE__);
    return false;
  }
  if (d->linecount) {
    std::memcpy(lines, d->lines, static_cast<size_t>(d->linecount) * QX_TEXTEDITOR_LINESIZE);
    std::memcpy(info, d->info, static_cast<size_t>(d->linecount) * sizeof(qx_ttexteditorinfo));
  }
  qx_mem_dealloc(d->lines, kSource, __LINE__);
  qx_mem_dealloc(d->info, kSource, __LINE__);
  d->lines = lines;
  d->info = info;
  d->linecapacity = static_cast<int32_t>(capacity);
  return true;
}

// The sizes an unpacked document holds.
void settle(qx_ttexteditor* d) {
  d->infocount = d->linecount;
  d->packedlines = d->linecount * QX_TEXTEDITOR_LINESIZE;
  d->packedinfo = d->linecount * static_cast<int32_t>(sizeof(qx_ttexteditorinfo));
}

int32_t bitmapindex(const qx_ttexteditor* d, int32_t bitmap) {
  return bitmap >= 0 && bitmap < d->bitmapcount ? bitmap : -1;
}

// Opens a gap of count lines at index (lines zeroed); false when the
// document cannot hold them.
bool opengap(qx_ttexteditor* d, int32_t index, int32_t count) {
  if (count > QX_TEXTEDITOR_MAXLINES - d->linecount || !reserve(d, d->linecount + count)) return false;
  size_t after = static_cast<size_t>(d->linecount - index);
  std::memmove(cell(d, index + count), cell(d, index), after * QX_TEXTEDITOR_LINESIZE);
  std::memmove(d->info + index + count, d->info + index, after * sizeof(qx_ttexteditorinfo));
  std::memset(cell(d, index), 0, static_cast<size_t>(count) * QX_TEXTEDITOR_LINESIZE);
  d->linecount += count;
  settle(d);
  return true;
}

void closegap(qx_ttexteditor* d, int32_t index, int32_t count) {
  size_t after = static_cast<size_t>(d->linecount - index - count);
  std::memmove(cell(d, index), cell(d, index + count), after * QX_TEXTEDITOR_LINESIZE);
  std::memmove(d->info + index, d->info + index + count, after * sizeof(qx_ttexteditorinfo));
  d->linecount -= count;
  settle(d);
}

int32_t compare(qx_ttexteditor* a, qx_ttexteditor* b, int32_t (*same)(const char*, const char*)) {
  if (!a || !b) return -1;
  if (same(a->name, b->name) != 0 || a->linecount != b->linecount || a->bitmapcount != b->bitmapcount) return -1;
  // A packed stream that did not unpack leaves a document without lines,
  // or packed when memory ran short.
  if (!qx_winbox_texteditorunpack(a) || !qx_winbox_texteditorunpack(b) || a->linecount != b->linecount) return -1;
  for (int32_t i = 0; i < a->linecount; ++i) {
    if (same(cell(a, i), cell(b, i)) != 0 || a->info[i].info != b->info[i].info ||
        a->info[i].bitmap != b->info[i].bitmap)
      return -1;
  }
  return 0;
}

}  // namespace

// ---- Internal to the module ----

void qx_winbox_texteditorsetcell(char* cell, const char* text) {
  std::memset(cell, 0, QX_TEXTEDITOR_LINESIZE);
  if (text) std::memcpy(cell, text, strnlen(text, QX_TEXTEDITOR_LINESIZE - 1));
}

bool qx_winbox_texteditorallocate(qx_ttexteditor* d, int32_t n, bool empty) {
  qx_mem_dealloc(d->lines, kSource, __LINE__);
  qx_mem_dealloc(d->info, kSource, __LINE__);
  d->lines = nullptr;
  d->info = nullptr;
  d->linecount = d->infocount = d->linecapacity = 0;
  if (n <= 0) {
    settle(d);
    return n == 0;
  }
  if (!reserve(d, n)) return false;
  if (empty) {
    std::memset(d->lines, 0, static_cast<size_t>(n) * QX_TEXTEDITOR_LINESIZE);
    for (int32_t i = 0; i < n; ++i) d->info[i] = {-1, -1};
  }
  d->linecount = n;
  settle(d);
  return true;
}

void qx_winbox_texteditorsanitize(qx_ttexteditor* d) {
  for (int32_t i = 0; i < d->linecount; ++i) {
    cell(d, i)[QX_TEXTEDITOR_LINESIZE - 1] = 0;
    d->info[i].bitmap = bitmapindex(d, d->info[i].bitmap);
  }
}

// ---- Record ----

qx_ttexteditor* qx_winbox_texteditornew() {
  auto* d = static_cast<qx_ttexteditor*>(qx_mem_clearalloc(sizeof(qx_ttexteditor), kSource, __LINE__));
  if (d && !live().add(d)) {
    qx_mem_dealloc(d, kSource, __LINE__);
    return nullptr;
  }
  return d;
}

void qx_winbox_texteditorfree(qx_ttexteditor* d) {
  if (!d) return;
  live().remove(d);
  // Packed or not, the lines are one block and the line info another.
  qx_mem_dealloc(d->lines, kSource, __LINE__);
  qx_mem_dealloc(d->info, kSource, __LINE__);
  for (int32_t i = 0; i < d->bitmapcount; ++i) qx_bitmap_free(d->bitmaps[i]);
  qx_mem_dealloc(d->bitmaps, kSource, __LINE__);
  qx_mem_dealloc(d, kSource, __LINE__);
}

bool qx_winbox_texteditorislive(const qx_ttexteditor* d) { return d && live().has(d); }
bool qx_winbox_isdocument(const void* document) {
  return qx_winbox_texteditorislive(static_cast<const qx_ttexteditor*>(document));
}

char* qx_winbox_texteditorgetname(qx_ttexteditor* d) { return d ? d->name : nullptr; }

void qx_winbox_texteditorsetname(qx_ttexteditor* d, const char* text) {
  if (d) qx_winbox_texteditorsetcell(d->name, text);
}

int32_t qx_winbox_texteditorgetnbline(qx_ttexteditor* d) { return d ? d->linecount : 0; }
int32_t qx_winbox_texteditorgetnbbitmap(qx_ttexteditor* d) { return d ? d->bitmapcount : 0; }

// ---- Lines and blocks ----

void qx_winbox_texteditorgetline(qx_ttexteditor* d, char** text, int32_t* colour, int32_t* bitmap, int32_t index) {
  bool ok = qx_winbox_texteditorunpack(d) && index >= 0 && index < d->linecount;
  if (text) *text = ok ? cell(d, index) : nullptr;
  if (colour) *colour = ok ? d->info[index].info : 0;
  if (bitmap) *bitmap = ok ? d->info[index].bitmap : 0;
}

void qx_winbox_texteditorsetline(qx_ttexteditor* d, const char* text, int32_t colour, int32_t bitmap, int32_t index) {
  if (!d || index < 0 || index >= d->linecount || !qx_winbox_texteditorunpack(d)) return;
  if (index >= d->linecount) return;
  qx_winbox_texteditorsetcell(cell(d, index), text);
  d->info[index] = {colour, bitmapindex(d, bitmap)};
}

void qx_winbox_texteditorinsertline(qx_ttexteditor* d, const char* text, int32_t colour, int32_t bitmap,
                                    int32_t index) {
  if (!d || index < 0 || index > d->linecount || !qx_winbox_texteditorunpack(d)) return;
  if (index > d->linecount || !opengap(d, index, 1)) return;
  qx_winbox_texteditorsetcell(cell(d, index), text);
  d->info[index] = {colour, bitmapindex(d, bitmap)};
}

void qx_winbox_texteditordeleteline(qx_ttexteditor* d, int32_t index) {
  if (!qx_winbox_texteditorunpack(d)) return;
  if (index >= 0 && index < d->linecount) closegap(d, index, 1);
}

void qx_winbox_texteditorinsertblock(qx_ttexteditor* d, int32_t index, int32_t count) {
  if (!qx_winbox_texteditorunpack(d)) return;
  if (index < 0 || index > d->linecount || count < 1 || !opengap(d, index, count)) return;
  // Block lines take colour 0, not "none" as single lines do.
  for (int32_t i = index; i < index + count; ++i) d->info[i] = {0, -1};
}

void qx_winbox_texteditordeleteblock(qx_ttexteditor* d, int32_t index, int32_t count) {
  if (!qx_winbox_texteditorunpack(d)) return;
  if (index < 0 || count < 1 || count > d->linecount - index) return;
  closegap(d, index, count);
}

void qx_winbox_texteditordeleteallline(qx_ttexteditor* d) {
  if (!d) return;
  // Packed or not, the lines and their info are a block each: both go.
  qx_winbox_texteditorallocate(d, 0);
  d->packlevel = 0;
}

// ---- Bitmaps ----

qx_tbitmap* qx_winbox_texteditorgetptrbitmap(qx_ttexteditor* d, int32_t index) {
  return d && index >= 0 && index < d->bitmapcount ? d->bitmaps[index] : nullptr;
}

int32_t qx_winbox_texteditorinsertbitmap(qx_ttexteditor* d, qx_tbitmap* bitmap) {
  if (!d || !bitmap) return -1;
  // A bitmap the document already holds stays where it is: replacing it by
  // name would free the very bitmap being stored.
  for (int32_t i = 0; i < d->bitmapcount; ++i)
    if (d->bitmaps[i] == bitmap) return i;
  for (int32_t i = 0; i < d->bitmapcount; ++i) {
    if (d->bitmaps[i] && qx_str_cmpcase(qx_bitmap_getname(d->bitmaps[i]), qx_bitmap_getname(bitmap)) == 0) {
      qx_bitmap_free(d->bitmaps[i]);
      d->bitmaps[i] = bitmap;
      return i;
    }
  }
  auto* bitmaps = static_cast<qx_tbitmap**>(
      qx_mem_alloc(static_cast<uint32_t>(d->bitmapcount + 1) * sizeof(qx_tbitmap*), kSource, __LINE__));
  if (!bitmaps) return -1;
  if (d->bitmapcount) std::memcpy(bitmaps, d->bitmaps, static_cast<size_t>(d->bitmapcount) * sizeof(qx_tbitmap*));
  bitmaps[d->bitmapcount] = bitmap;
  qx_mem_dealloc(d->bitmaps, kSource, __LINE__);
  d->bitmaps = bitmaps;
  return d->bitmapcount++;
}

void qx_winbox_texteditordeletebitmap(qx_ttexteditor* d, int32_t index) {
  if (!d || index < 0 || index >= d->bitmapcount || !qx_winbox_texteditorunpack(d)) return;
  qx_bitmap_free(d->bitmaps[index]);
  std::memmove(d->bitmaps + index, d->bitmaps + index + 1,
               static_cast<size_t>(d->bitmapcount - index - 1) * sizeof(qx_tbitmap*));
  --d->bitmapcount;
  if (!d->bitmapcount) {
    qx_mem_dealloc(d->bitmaps, kSource, __LINE__);
    d->bitmaps = nullptr;
  }
  for (int32_t i = 0; i < d->linecount; ++i) {
    int32_t& b = d->info[i].bitmap;
    if (b == index) b = -1;
    else if (b > index) --b;
  }
}

// ---- Copy and compare ----

qx_ttexteditor* qx_winbox_texteditorcopy(qx_ttexteditor* d) {
  if (!qx_winbox_texteditorunpack(d)) return nullptr;
  // Whatever stops the copy part-way (a failed request, or one thrown inside
  // a script's call) frees what was made of it.
  qx_towned<qx_ttexteditor, qx_winbox_texteditorfree> c(qx_winbox_texteditornew());
  if (!c) return nullptr;
  std::memcpy(c->name, d->name, sizeof c->name);
  if (!qx_winbox_texteditorallocate(c.get(), d->linecount)) return nullptr;
  if (d->linecount) {
    std::memcpy(c->lines, d->lines, static_cast<size_t>(d->linecount) * QX_TEXTEDITOR_LINESIZE);
    std::memcpy(c->info, d->info, static_cast<size_t>(d->linecount) * sizeof(qx_ttexteditorinfo));
  }
  if (d->bitmapcount) {
    c->bitmaps = static_cast<qx_tbitmap**>(
        qx_mem_clearalloc(static_cast<uint32_t>(d->bitmapcount) * sizeof(qx_tbitmap*), kSource, __LINE__));
    if (!c->bitmaps) return nullptr;
    c->bitmapcount = d->bitmapcount;
    for (int32_t i = 0; i < d->bitmapcount; ++i) {
      c->bitmaps[i] = qx_bitmap_copy(d->bitmaps[i]);
      // A picture memory could not copy: no copy rather than one without it.
      if (d->bitmaps[i] && !c->bitmaps[i]) return nullptr;
    }
  }
  return c.release();
}

int32_t qx_winbox_texteditorcmp(qx_ttexteditor* a, qx_ttexteditor* b) { return compare(a, b, qx_str_cmp); }
int32_t qx_winbox_texteditorcmpcase(qx_ttexteditor* a, qx_ttexteditor* b) { return compare(a, b, qx_str_cmpcase); }

// ---- Start-up cursor ----

void qx_winbox_texteditorsetstartupcursor(int32_t a, int32_t b) {
  qx_winbox_state().cursor.column = a;
  qx_winbox_state().cursor.line = b;
}

void qx_winbox_texteditorgetstartupcursor(int32_t* a, int32_t* b) {
  if (a) *a = qx_winbox_state().cursor.column;
  if (b) *b = qx_winbox_state().cursor.line;
}

qx_twinboxclipboard& qx_winbox_clipboard() { return qx_winbox_state().clipboard; }
qx_twinboxcursor& qx_winbox_editorcursor() { return qx_winbox_state().cursor; }
