// Pictures loaded and saved by the extension of their file name, the formats
// a plug-in adds through the callback registry, and the load fallback to
// files of the same name with other extensions.
#include "qx_bitmap.h"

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
    {"gif", qx_bitmap_loadgif, qx_bitmap_savegif}, {"bmp", qx_bitmap_loadbmp, nullptr},
    {"dds", qx_bitmap_loaddds, nullptr},
};

const format* formatof(const char* extension) {
  for (const format& f : kFormats)
    if (qx_str_cmpcase(extension, f.extension) == 0) return &f;
  return nullptr;
}

// Walks the registry entries of the handler name in order; f(entry,
// function) true stops the walk and gives that entry.
template <class F>
qx_tcallback* eachhandler(const char* name, F f) {
  char entryname[512];
  void (*function)() = nullptr;
  for (qx_tcallback* e = qx_plugin_callbackgetindexedfunction(0, entryname, &function); e;
       e = qx_plugin_callbackgetnextfunction(e, entryname, &function))
    if (qx_str_cmpcase(entryname, name) == 0 && f(e, function)) return e;
  return nullptr;
}

// Asks a handler for the extension it serves: a load handler finds the text
// in parameter 1 and runs as a pointer function, a save handler finds it in
// parameter 2 and runs as an int function.
bool serves(qx_tcallback* e, bool save, const char* extension) {
  char text[512] = {};
  qx_plugin_callbacksetvoidparameter(0, nullptr);
  qx_plugin_callbacksetvoidparameter(1, save ? nullptr : text);
  qx_plugin_callbacksetvoidparameter(2, save ? text : nullptr);
  if (save) qx_plugin_callbackrunintfunction(e);
  else qx_plugin_callbackrunvoidfunction(e);
  text[511] = 0;
  return qx_str_cmpcase(text, extension) == 0;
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

// The registration of the function under the name, when there is one.
qx_tcallback* registered(const char* name, void (*function)()) {
  return eachhandler(name, [&](qx_tcallback*, void (*g)()) { return function && g == function; });
}

}  // namespace

qx_tbitmap* qx_bitmap_loadall(const char* name) {
  char extension[512];
  qx_str_getfileextension(extension, name);
  if (const format* f = formatof(extension)) {
    if (qx_tbitmap* b = f->load(name)) return b;
  } else {
    qx_tbitmap* found = nullptr;
    eachhandler(kLoadName, [&](qx_tcallback* e, void (*)()) {
      if (!serves(e, false, extension)) return false;
      qx_plugin_callbacksetvoidparameter(0, const_cast<char*>(name));
      qx_plugin_callbacksetvoidparameter(1, nullptr);
      found = static_cast<qx_tbitmap*>(qx_plugin_callbackrunvoidfunction(e));
      return found != nullptr;
    });
    if (found) return found;
  }

  // The same name with the engine's extensions in turn. A picture found so
  // is named after the name asked for; an LMND file keeps its own name.
  char other[1536];
  for (const format& f : kFormats) {
    withextension(other, name, f.extension);
    if (f.load == qx_bitmap_load && qx_file_getsize(other) == 0) continue;
    qx_tbitmap* b = f.load(other);
    if (!b) continue;
    if (f.load != qx_bitmap_load) qx_str_getfilename(b->name, name);
    return b;
  }
  return nullptr;
}

int32_t qx_bitmap_saveall(qx_tbitmap* bitmap, const char* name) {
  if (!bitmap) return -1;
  char extension[512];
  qx_str_getfileextension(extension, name);
  const format* f = formatof(extension);
  if (f && f->save) return f->save(bitmap, name);
  qx_tcallback* e = eachhandler(kSaveName, [&](qx_tcallback* h, void (*)()) { return serves(h, true, extension); });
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
  if (qx_tcallback* e = registered(kLoadName, reinterpret_cast<void (*)()>(handler))) qx_plugin_callbackdelete(e);
}

void qx_bitmap_deletesaveextension(qx_tbitmapsaveextension handler) {
  if (qx_tcallback* e = registered(kSaveName, reinterpret_cast<void (*)()>(handler))) qx_plugin_callbackdelete(e);
}
