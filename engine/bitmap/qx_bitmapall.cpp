// Pictures loaded and saved by the extension of their file name, the formats
// a plug-in adds through the callback registry, and the load fallback to
// files of the same name with other extensions.
#include "qx_bitmap.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "qx_bitmapinternal.h"
#include "qx_file.h"
#include "qx_plugin.h"
#include "qx_str.h"

namespace {

constexpr const char* kLoadName = "qx_bitmap_extensionload";
constexpr const char* kSaveName = "qx_bitmap_extensionsave";

typedef qx_tbitmap* (*reader)(const char*);
typedef int32_t (*writer)(qx_tbitmap*, const char*);

// The engine's own formats, in the order the load fallback tries them
// (.lmd first, and only when such a file exists).
struct format {
  const char* extension;
  reader load;
  writer save;  // null: the engine does not write the format
};
constexpr format kFormats[] = {
    {"lmd", qx_bitmap_load, qx_bitmap_save},      {"lmr", qx_bitmap_loadlmr, qx_bitmap_savelmr},
    {"iff", qx_bitmap_loadiff, nullptr},           {"lbm", qx_bitmap_loadiff, nullptr},
    {"pcx", qx_bitmap_loadpcx, nullptr},           {"tga", qx_bitmap_loadtga, qx_bitmap_savetga},
    {"gif", qx_bitmap_loadgif, qx_bitmap_savegif}, {"bmp", qx_bitmap_loadbmp, qx_bitmap_savebmp},
    {"dds", qx_bitmap_loaddds, nullptr},
};

// Why the last read gave nothing.
char refusal[512];

const format* formatof(const char* extension) {
  for (const format& f : kFormats)
    if (qx_str_cmpcase(extension, f.extension) == 0) return &f;
  return nullptr;
}

// The name with its extension replaced: folder, file name part, extension.
void withextension(char* out, const char* name, const char* extension) {
  char part[512];
  qx_str_getfiledirectory(out, name);
  qx_str_getfilename(part, name);
  qx_str_append(out, part);
  qx_str_append(out, ".");
  qx_str_append(out, extension);
}

}  // namespace

std::nullptr_t qx_bitmap_refuse(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(refusal, sizeof refusal, format, args);
  va_end(args);
  return nullptr;
}

void qx_bitmap_clearrefusal() { refusal[0] = 0; }

const char* qx_bitmap_getloaderror() { return refusal; }

qx_tbitmap* qx_bitmap_loadall(const char* name) {
  char extension[512];
  qx_str_getfileextension(extension, name);
  if (const format* f = formatof(extension)) {
    if (qx_tbitmap* b = f->load(name)) return b;
  } else if (qx_tcallback* e = qx_plugin_callbackfindextension(kLoadName, extension, 0)) {
    qx_plugin_callbacksetvoidparameter(0, const_cast<char*>(name));
    qx_plugin_callbacksetvoidparameter(1, nullptr);
    if (auto* b = static_cast<qx_tbitmap*>(qx_plugin_callbackrunvoidfunction(e))) return qx_bitmap_clearrefusal(), b;
    qx_bitmap_refuse("the plug-in that reads .%s pictures gave none", extension);
  } else if (qx_file_getsize(name) <= 0) {
    qx_bitmap_refuse("the file is missing or empty");
  } else {
    qx_bitmap_refuse("no reader takes pictures named .%s", extension);
  }

  // The same name with the engine's extensions in turn. A picture found so
  // is named after the name asked for; an LMND file keeps its own name. When
  // none is found, the first refusal is the one told.
  char first[sizeof refusal];
  std::memcpy(first, refusal, sizeof refusal);
  char other[1536];
  for (const format& f : kFormats) {
    withextension(other, name, f.extension);
    if (f.load == qx_bitmap_load && qx_file_getsize(other) == 0) continue;
    qx_tbitmap* b = f.load(other);
    if (!b) continue;
    if (f.load != qx_bitmap_load) qx_str_getfilename(b->name, name);
    return b;
  }
  std::memcpy(refusal, first, sizeof refusal);
  return nullptr;
}

int32_t qx_bitmap_saveall(qx_tbitmap* bitmap, const char* name) {
  if (!bitmap) return -1;
  char extension[512];
  qx_str_getfileextension(extension, name);
  const format* f = formatof(extension);
  if (f && f->save) return f->save(bitmap, name);
  qx_tcallback* e = qx_plugin_callbackfindextension(kSaveName, extension, 1);
  if (!e) return qx_bitmap_save(bitmap, name);
  qx_plugin_callbacksetvoidparameter(0, bitmap);
  qx_plugin_callbacksetvoidparameter(1, const_cast<char*>(name));
  qx_plugin_callbacksetvoidparameter(2, nullptr);
  qx_plugin_callbackrunintfunction(e);
  return 0;
}

void qx_bitmap_insertloadextension(qx_tbitmaploadextension handler) {
  qx_plugin_callbackinsert(kLoadName, reinterpret_cast<void (*)()>(handler));
}

void qx_bitmap_insertsaveextension(qx_tbitmapsaveextension handler) {
  qx_plugin_callbackinsert(kSaveName, reinterpret_cast<void (*)()>(handler));
}

void qx_bitmap_deleteloadextension(qx_tbitmaploadextension handler) {
  qx_plugin_callbackdelete(qx_plugin_callbackfindfunction(kLoadName, reinterpret_cast<void (*)()>(handler)));
}

void qx_bitmap_deletesaveextension(qx_tbitmapsaveextension handler) {
  qx_plugin_callbackdelete(qx_plugin_callbackfindfunction(kSaveName, reinterpret_cast<void (*)()>(handler)));
}
