// ge_subtitle: the locale text table (see ge_subtitle.h).
#include "ge_subtitle.h"

#include <cstring>

#include "qx_file.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_types.h"
#include "qx_unicode.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(ge_subtitle);
constexpr int32_t kLineUnits = 511;  // units of one line, as the line reader cuts them
constexpr int32_t kKeyFirst = 1, kKeyUnits = 8, kTextFirst = 12;

qx_txarray* table = nullptr;

// One line of UTF-16 text from the bytes at *position, after the script
// compiler's rules for UTF-16 files: at most 511 units consumed, a line feed
// ends the line, a carriage return drops the rest of it, a tab becomes a
// blank, zero units are dropped, and outside double or single quotes ';',
// "//" and "/*" start a dropped part that "*/" ends. The quote characters
// stay. Returns the number of units stored, or -1 when no whole unit is
// left at the position.
int32_t readline(const uint8_t* bytes, int32_t size, int32_t* position, char16_t* line) {
  line[0] = 0;
  if (*position < 0 || size - *position < 2) return -1;
  int32_t length = 0, quote = 0, consumed = 0;
  bool comment = false;
  int32_t previous = 0;
  while (consumed < kLineUnits && size - *position >= 2) {
    int32_t c = bytes[*position] | bytes[*position + 1] << 8;
    *position += 2;
    ++consumed;
    if (c == 10) break;
    if (c == 13) comment = true;
    if (c == 9) c = 32;
    if (quote == 0 && (c == '"' || c == '\'')) {
      quote = c == '"' ? 1 : 2;
    } else if ((quote == 1 && c == '"') || (quote == 2 && c == '\'')) {
      quote = 0;
    } else if (quote == 0 && !comment) {
      if (c == ';') {
        comment = true;
      } else if (previous == '/' && (c == '/' || c == '*')) {
        comment = true;
        if (length > 0) line[--length] = 0;
      }
    } else if (quote == 0 && comment && previous == '*' && c == '/') {
      comment = false;
      previous = 0;
      continue;
    }
    previous = c;
    if (!comment && c != 0) {
      line[length++] = static_cast<char16_t>(c);
      line[length] = 0;
    }
  }
  return length;
}

}  // namespace

void ge_subtitle_install() {
  if (!table) table = qx_xarray_newreservearray(sizeof(ge_tsubtitle), kSource, __LINE__);
}

void ge_subtitle_uninstall() {
  qx_xarray_free(table, kSource, __LINE__);
  table = nullptr;
}

void ge_subtitle_load(const char* filename) {
  if (!table) return;
  const int32_t size = qx_file_getsize(filename);
  if (size <= 2) return;
  int32_t handle = -1;
  qx_file_open(filename, &handle, QX_FILE_READ);
  if (handle < 0) return;
  auto* bytes = static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(size), kSource, __LINE__));
  const int32_t got = bytes ? qx_file_read(handle, bytes, size) : 0;
  qx_file_close(handle);
  char16_t line[kLineUnits + 1];
  int32_t position = 2;
  for (int32_t length; (length = readline(bytes, got, &position, line)) >= 0;) {
    // The key, three separator units, then at least one unit of text before
    // the closing unit.
    if (length <= kTextFirst) continue;
    auto* entry = static_cast<ge_tsubtitle*>(qx_xarray_insertcellend(table, kSource, __LINE__));
    if (!entry) break;
    std::memset(entry, 0, sizeof *entry);
    for (int32_t i = 0; i < kKeyUnits; ++i) entry->key[i] = static_cast<char>(line[kKeyFirst + i] & 0xFF);
    const int32_t units = length - kTextFirst;  // the text and the closing unit
    entry->text = static_cast<char16_t*>(qx_mem_alloc(static_cast<uint32_t>(units) * 2, kSource, __LINE__));
    if (entry->text) {
      std::memcpy(entry->text, line + kTextFirst, static_cast<size_t>(units - 1) * 2);
      entry->text[units - 1] = 0;
    }
  }
  qx_mem_dealloc(bytes, kSource, __LINE__);
  qx_xarray_purge(table, kSource, __LINE__);
}

void ge_subtitle_freeall() {
  for (int32_t i = 0, n = ge_subtitle_getnbentry(); i < n; ++i) {
    ge_tsubtitle* entry = ge_subtitle_getentry(i);
    qx_mem_dealloc(entry->text, kSource, __LINE__);
    entry->text = nullptr;
  }
  qx_xarray_deleteall(table, kSource, __LINE__);
}

int32_t ge_subtitle_getnbentry() { return qx_xarray_getnbcell(table); }

ge_tsubtitle* ge_subtitle_getentry(int32_t index) {
  if (index < 0 || index >= ge_subtitle_getnbentry()) return nullptr;
  return static_cast<ge_tsubtitle*>(qx_xarray_getcell(table, index, 0));
}

void ge_subtitle_setkey(int32_t index, const char* key) {
  ge_tsubtitle* entry = ge_subtitle_getentry(index);
  if (!entry) return;
  std::memset(entry->key, 0, sizeof entry->key);
  if (key) std::strncpy(entry->key, key, sizeof entry->key - 1);
}

int32_t ge_subtitle_find(const char* key) {
  if (!key) return -1;
  for (int32_t i = 0, n = ge_subtitle_getnbentry(); i < n; ++i)
    if (qx_str_cmpcase(ge_subtitle_getentry(i)->key, key) == 0) return i;
  return -1;
}

char16_t* ge_subtitle_gettext(int32_t index) {
  ge_tsubtitle* entry = ge_subtitle_getentry(index);
  return entry ? entry->text : nullptr;
}

void ge_subtitle_settext(int32_t index, const char16_t* text) {
  ge_tsubtitle* entry = ge_subtitle_getentry(index);
  if (!entry) return;
  qx_mem_dealloc(entry->text, kSource, __LINE__);
  const int32_t length = text ? qx_unicode_getsize(text) : 0;
  entry->text = static_cast<char16_t*>(qx_mem_alloc(static_cast<uint32_t>(length + 1) * 2, kSource, __LINE__));
  if (!entry->text) return;
  if (length) std::memcpy(entry->text, text, static_cast<size_t>(length) * 2);
  entry->text[length] = 0;
}
