/*
 * Keeps a registry of named callbacks, the hook slots that driver operations consult, a block of
 * shared parameter words and the list of loaded plug-in libraries. Registering a callback under a
 * hook's name also fills that hook's slot, and removing it empties the slot. A caller passes
 * arguments by writing the parameter words, running the entry, and letting the callback read or
 * fill them. A library is opened, given a table of host functions through its install export, and
 * later unloaded through its uninstall export. Installation must come first, since it resets all
 * of this state without freeing what it held.
 */
#include "qx_plugin.h"
#include "qx_kesbind.h"

#include <atomic>
#include <cstring>

#include "qx_driver.h"
#include "qx_dsp.h"
#include "qx_kesarg.h"
#include "qx_kestools.h"
#include "qx_liveset.h"
#include "qx_mem.h"
#include "qx_str.h"

// The source name passed with __LINE__ to each allocation and release made here.
constexpr char kSource[] = QX_SOURCE(qx_plugin);

namespace {

// Valid parameter indices run from 0 to 15. One set of words serves all callbacks, so a value
// lasts only until the next write to its index, including a write made by a nested callback.
constexpr int32_t kWords = 16;
constexpr int32_t kTextSize = 512;

// The registry's entries: the records a script may name.
QX_LIVESET(callbacks, "qx_plugin")

// Registry entries live in their own blocks so that their addresses never
// move; the order of registration is kept in a growable array of pointers.
struct registry {
  qx_tcallback** entries;  // null until the first insert
  int32_t count;
  int32_t capacity;
};

// Loaded libraries in install order.
struct librarylist {
  void** handles;  // null until the first install
  int32_t count;
  int32_t capacity;
};

// The hook slots are read by every thread that runs a driver operation (the
// worker pool's threads take the driver lock through them) while the
// program's thread may register or remove a hook: each slot is atomic, and
// an entry is complete before a slot points at it.
struct pluginstate {
  registry reg;
  librarylist libs;
  std::atomic<qx_tcallback*> hooks[QX_HOOK_COUNT];
  uint64_t words[kWords];  // native width, so pointers pass whole
};

// Constant initialization puts null slots and empty lists in place before any dynamic initializer
// runs, so a hook lookup made ahead of the install finds no hook.
constinit pluginstate P{};

// The position in this table is the index into P.hooks, so the two must keep the same order: the
// other hooks first, then the driver operations. An operation called dspfill yields
// "qx_driver_dspfillcb".
const char* const kHookNames[QX_HOOK_COUNT] = {
#define QX_PLUGIN_OTHERNAME(n) #n "cb",
    QX_PLUGIN_OTHERHOOKS(QX_PLUGIN_OTHERNAME)
#undef QX_PLUGIN_OTHERNAME
#define QX_PLUGIN_DRIVERNAME(ret, name, params, args, form, ...) "qx_driver_" #name "cb",
        QX_DRIVER_OPS(QX_PLUGIN_DRIVERNAME)
#undef QX_PLUGIN_DRIVERNAME
};

// Folds ASCII letters only, whatever the locale: 'A' (65) becomes 'a' (97), and other values pass
// unchanged.
int lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The end is tested after the characters compare equal, so reaching it means both strings end
// there; a string that is a prefix of the other has already differed. Neither pointer may be null.
bool samecase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b))) return false;
    if (!*a) return true;
  }
}

// Fill and move run on every allocation and copy: they ask the driver only
// while a hook of theirs is registered, so every change of the hooks tells them.
void telldsp() {
  bool hooked = false;
  for (int32_t h = QX_HOOK_DRIVER; h < QX_HOOK_COUNT; ++h)
    if (P.hooks[h].load(std::memory_order_relaxed) &&
        (samecase(kHookNames[h], "qx_driver_dspfillcb") || samecase(kHookNames[h], "qx_driver_dspmovecb")))
      hooked = true;
  qx_dsp_sethooked(hooked ? 1 : 0);
}

// Registry names match when the first characters are identical and the whole
// names are equal ignoring case; a removed name never matches.
bool namematch(const char* stored, const char* name) {
  // "abc" matches "aBC" but not "Abc". Two empty names match, as both first characters are the
  // terminator.
  return stored && name && stored[0] == name[0] && samecase(stored, name);
}

// Compares addresses without reading through the pointer, so a stale or foreign one simply gives
// -1. The callers rely on this to reject unknown entries.
int32_t indexof(const qx_tcallback* entry) {
  if (!entry || !P.reg.entries) return -1;
  for (int32_t i = 0; i < P.reg.count; ++i)
    if (P.reg.entries[i] == entry) return i;
  return -1;
}

// The buffer must hold all 512 characters however short the name is, because strncpy pads the
// remainder up to its limit with zeros. A null name gives an empty text.
void copyname(char* out, const char* name) {
  if (!out) return;
  out[0] = 0;
  if (!name) return;
  std::strncpy(out, name, kTextSize - 1);
  out[kTextSize - 1] = 0;
}

// An index out of range gives an empty name, a null function and a null result, which is what ends
// a walk over the entries. Either output may be null.
qx_tcallback* describe(int32_t index, char* name, void (**function)()) {
  qx_tcallback* e = (P.reg.entries && index >= 0 && index < P.reg.count) ? P.reg.entries[index] : nullptr;
  copyname(name, e ? e->name : nullptr);
  if (function) *function = e ? e->function : nullptr;
  return e;
}

template <class T>
bool grow(T*& items, int32_t& capacity, int32_t need) {
  if (need <= capacity) return true;
  // Capacity starts at 16 and doubles: a need of 17 with 16 slots gives 32. On failure the pointer
  // and capacity keep their former values, so the list stays usable.
  int32_t cap = capacity ? capacity * 2 : 16;
  while (cap < need) cap *= 2;
  void* p = qx_mem_realloc(items, static_cast<uint32_t>(cap * sizeof(T)), kSource, __LINE__);
  if (!p) return false;
  items = static_cast<T*>(p);
  capacity = cap;
  return true;
}

void freelibrarylist() {
  if (P.libs.handles) qx_mem_dealloc(P.libs.handles, kSource, __LINE__);
  P.libs = {};
}

// Calls the library's uninstall export and frees the host table it hands back.
void unloadlibrary(void* library) {
  // The export runs before the library is closed, since its code goes away with the library. The
  // table it returns is the one allocated when the library was installed.
  auto un = reinterpret_cast<qx_texternpluginuninstall>(qx_driver_getlibrary(library, "qx_externplugin_uninstall"));
  if (un) {
    void* table = un();
    if (table) qx_mem_dealloc(table, kSource, __LINE__);
  }
  qx_driver_closelibrary(library);
}

// Runs a callback in plug-in argument mode, restoring the mode after an
// outermost run so that a run nested in another leaves it on.
template <class R, class F>
R runin(qx_tcallback* entry) {
  // With no function to run the result is zero of the return type: 0, 0.0f or null. The caller
  // must pick the run whose type agrees with the callback, as the pointer is cast without a check.
  if (!P.reg.entries || !entry || !entry->function) return R{};
  int32_t was = qx_kes_ispluginargument();
  qx_kes_pluginargumentbegin();
  R r = reinterpret_cast<F>(entry->function)();
  // An outer run finds the mode off and ends it; a run inside it finds the mode on and leaves it,
  // so the outer callback can still read its arguments afterwards.
  if (!was) qx_kes_pluginargumentend();
  return r;
}

}  // namespace

// Drops the lists without releasing their memory, so a caller with live entries must free them
// beforehand, as qx_plugin_callbackfree does.
void qx_plugin_install() {
  P.reg = {};
  P.libs = {};
  for (auto& hook : P.hooks) hook.store(nullptr, std::memory_order_release);
  std::memset(P.words, 0, sizeof P.words);
  telldsp();
}

void qx_plugin_uninstall() {
  // Libraries go first, while the registry still stands, because their uninstall exports may call
  // back into it through the host table.
  for (int32_t i = 0; i < P.libs.count; ++i) unloadlibrary(P.libs.handles[i]);
  // Leaves the handle array null, so that the free of the same array in qx_plugin_callbackfree is
  // skipped.
  freelibrarylist();
  qx_plugin_callbackfree();
}

int32_t qx_plugin_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_PLUGIN_GFUNCS);
  // Callbacks registered as "qx_externplugin_ginstallcb" bind first, in order.
  for (int32_t i = 0; P.reg.entries && i < P.reg.count; ++i) {
    // The array is read afresh on every pass because a callback may register more entries and so
    // move it; the entry's own block stays where it is.
    qx_tcallback* e = P.reg.entries[i];
    if (e->name && samecase(e->name, "qx_externplugin_ginstallcb")) {
      qx_plugin_callbacksetvoidparameter(0, c);
      qx_plugin_callbackrunintfunction(e);
    }
  }
  // Libraries bind after the callbacks, the most recently installed first.
  for (int32_t i = P.libs.count - 1; i >= 0; --i) {
    auto gi = reinterpret_cast<qx_texternpluginginstall>(
        qx_driver_getlibrary(P.libs.handles[i], "qx_externplugin_ginstall"));
    if (gi) gi(c);
  }
  return 0;
}

// Registering a name again only replaces the function, so the entry keeps its address and its
// place in the order. A null name counts as the empty one. Returns null without a function or when
// memory runs out.
qx_tcallback* qx_plugin_callbackinsert(const char* name, void (*function)()) {
  if (!function) return nullptr;
  if (!name) name = "";
  qx_tcallback* entry = nullptr;
  for (int32_t i = 0; i < P.reg.count; ++i)
    if (namematch(P.reg.entries[i]->name, name)) {
      entry = P.reg.entries[i];
      entry->function = function;
      break;
    }
  if (!entry) {
    // Room is made before the entry is allocated, so the append below cannot fail once the entry
    // exists.
    if (!grow(P.reg.entries, P.reg.capacity, P.reg.count + 1)) return nullptr;
    entry = static_cast<qx_tcallback*>(qx_mem_alloc(sizeof(qx_tcallback), kSource, __LINE__));
    if (!entry) return nullptr;
    if (!callbacks().add(entry)) {
      qx_mem_dealloc(entry, kSource, __LINE__);
      return nullptr;
    }
    uint32_t len = static_cast<uint32_t>(std::strlen(name)) + 1;
    entry->name = static_cast<char*>(qx_mem_copyalloc(name, len, kSource, __LINE__));
    entry->function = function;
    P.reg.entries[P.reg.count++] = entry;
  }
  // Here the first character's case is ignored too, unlike in the registry match:
  // "Qx_driver_dspfillcb" gets an entry apart from "qx_driver_dspfillcb", yet takes the same slot.
  // The release store publishes the name and function written above.
  for (int32_t h = 0; h < QX_HOOK_COUNT; ++h)
    if (samecase(kHookNames[h], name)) P.hooks[h].store(entry, std::memory_order_release);
  telldsp();
  return entry;
}

void qx_plugin_callbackdelete(qx_tcallback* entry) {
  int32_t i = indexof(entry);
  if (i < 0) return;
  // Slots let go of the entry before its memory is released. The slot becomes null and does not
  // fall back to another entry.
  for (int32_t h = 0; h < QX_HOOK_COUNT; ++h)
    if (P.hooks[h].load(std::memory_order_relaxed) == entry) P.hooks[h].store(nullptr, std::memory_order_release);
  telldsp();
  callbacks().remove(entry);
  if (entry->name) qx_mem_dealloc(entry->name, kSource, __LINE__);
  qx_mem_dealloc(entry, kSource, __LINE__);
  // Closes the gap while keeping the order: with 5 entries and index 2, the last 2 pointers move
  // down by one.
  std::memmove(P.reg.entries + i, P.reg.entries + i + 1, (P.reg.count - i - 1) * sizeof(qx_tcallback*));
  --P.reg.count;
}

// The entry stays registered, with its index, function and hook slot; only lookups by name stop
// finding it. A later registration under the old name makes a new entry.
void qx_plugin_callbackremovename(qx_tcallback* entry) {
  if (indexof(entry) < 0) return;
  if (entry->name) qx_mem_dealloc(entry->name, kSource, __LINE__);
  entry->name = nullptr;
}

void qx_plugin_callbackfree() {
  for (int32_t i = 0; i < P.reg.count; ++i) {
    if (P.reg.entries[i]->name) qx_mem_dealloc(P.reg.entries[i]->name, kSource, __LINE__);
    callbacks().remove(P.reg.entries[i]);
    qx_mem_dealloc(P.reg.entries[i], kSource, __LINE__);
  }
  if (P.reg.entries) qx_mem_dealloc(P.reg.entries, kSource, __LINE__);
  // The library list is forgotten, not unloaded, as install does.
  if (P.libs.handles) qx_mem_dealloc(P.libs.handles, kSource, __LINE__);
  // Also empties the hook slots, zeroes the parameter words and tells the fill and move code that
  // no hook is left.
  qx_plugin_install();
}

// Turns an arbitrary address into an entry only if the live set holds it, without reading what it
// points at.
qx_tcallback* qx_plugin_findcallback(const void* address) {
  return callbacks().has(address) ? static_cast<qx_tcallback*>(const_cast<void*>(address)) : nullptr;
}

int32_t qx_plugin_callbackgetnbfunction() { return P.reg.entries ? P.reg.count : 0; }

qx_tcallback* qx_plugin_callbackgetindexedfunction(int32_t index, char* name, void (**function)()) {
  return describe(index, name, function);
}

// Gives the entry registered just before this one; the first entry and an unknown one both give
// null.
qx_tcallback* qx_plugin_callbackgetlastfunction(qx_tcallback* entry, char* name, void (**function)()) {
  int32_t i = indexof(entry);
  return describe(i < 0 ? -1 : i - 1, name, function);
}

qx_tcallback* qx_plugin_callbackgetnextfunction(qx_tcallback* entry, char* name, void (**function)()) {
  int32_t i = indexof(entry);
  // An unknown entry must be kept at -1 here: adding 1 to it would give 0 and restart the walk at
  // the first entry.
  return describe(i < 0 ? -1 : i + 1, name, function);
}

qx_tcallback* qx_plugin_callbackgetnamedfunction(const char* name) {
  for (int32_t i = 0; i < P.reg.count; ++i)
    if (namematch(P.reg.entries[i]->name, name)) return P.reg.entries[i];
  return nullptr;
}

// Hands out the entry's own text, not a copy; it is gone once the name is removed or the entry
// deleted.
const char* qx_plugin_callbackgetname(qx_tcallback* entry) { return entry ? entry->name : nullptr; }

int32_t qx_plugin_callbackgetindex(qx_tcallback* entry) { return indexof(entry); }

int32_t qx_plugin_callbackrunintfunction(qx_tcallback* entry) { return runin<int32_t, qx_tcallbackint>(entry); }

float qx_plugin_callbackrunfloatfunction(qx_tcallback* entry) { return runin<float, qx_tcallbackfloat>(entry); }

void* qx_plugin_callbackrunvoidfunction(qx_tcallback* entry) { return runin<void*, qx_tcallbackvoid>(entry); }

// ---- Format handlers ----

qx_tcallback* qx_plugin_callbackfindextension(const char* name, const char* extension, int32_t save) {
  char entryname[512];
  void (*function)() = nullptr;
  for (qx_tcallback* e = qx_plugin_callbackgetindexedfunction(0, entryname, &function); e;
       e = qx_plugin_callbackgetnextfunction(e, entryname, &function)) {
    if (qx_str_cmpcase(entryname, name) != 0) continue;
    char text[512] = {};
    qx_plugin_callbacksetvoidparameter(0, nullptr);
    qx_plugin_callbacksetvoidparameter(1, save ? nullptr : text);
    qx_plugin_callbacksetvoidparameter(2, save ? text : nullptr);
    if (save) qx_plugin_callbackrunintfunction(e);
    else qx_plugin_callbackrunvoidfunction(e);
    // Bounds the comparison even when a handler fills all 512 characters.
    text[511] = 0;
    if (qx_str_cmpcase(text, extension) == 0) return e;
  }
  return nullptr;
}

qx_tcallback* qx_plugin_callbackfindfunction(const char* name, void (*function)()) {
  char entryname[512];
  void (*f)() = nullptr;
  // Both name and function must agree; a null function ends the search before the first entry is
  // compared.
  for (qx_tcallback* e = qx_plugin_callbackgetindexedfunction(0, entryname, &f); e && function;
       e = qx_plugin_callbackgetnextfunction(e, entryname, &f))
    if (f == function && qx_str_cmpcase(entryname, name) == 0) return e;
  return nullptr;
}

// Int and float words hold their 32 bits zero-extended; a pointer holds all 64.
int32_t qx_plugin_callbackgetintparameter(int32_t index) {
  return index >= 0 && index < kWords ? static_cast<int32_t>(static_cast<uint32_t>(P.words[index])) : 0;
}

void qx_plugin_callbacksetintparameter(int32_t index, int32_t value) {
  // Going through uint32_t avoids sign extension: -1 is stored as 0x00000000FFFFFFFF and reads
  // back as -1. An index out of range is ignored here and reads as 0.
  if (index >= 0 && index < kWords) P.words[index] = static_cast<uint32_t>(value);
}

float qx_plugin_callbackgetfloatparameter(int32_t index) {
  return index >= 0 && index < kWords ? qx_bitsf(static_cast<uint32_t>(P.words[index])) : 0.0f;
}

void qx_plugin_callbacksetfloatparameter(int32_t index, float value) {
  // Stores the bit pattern, not a converted number: 1.0f becomes 0x3F800000, so the word must be
  // read back as a float.
  if (index >= 0 && index < kWords) P.words[index] = qx_fbits(value);
}

void* qx_plugin_callbackgetvoidparameter(int32_t index) {
  return index >= 0 && index < kWords ? reinterpret_cast<void*>(static_cast<uintptr_t>(P.words[index])) : nullptr;
}

void qx_plugin_callbacksetvoidparameter(int32_t index, void* value) {
  if (index >= 0 && index < kWords) P.words[index] = reinterpret_cast<uintptr_t>(value);
}

qx_tcallback* qx_plugin_gethook(int32_t index) {
  // The acquire load pairs with the release store made at registration, so a thread that sees the
  // entry also sees its name and function.
  return index >= 0 && index < QX_HOOK_COUNT ? P.hooks[index].load(std::memory_order_acquire) : nullptr;
}

const char* qx_plugin_gethookname(int32_t index) {
  return index >= 0 && index < QX_HOOK_COUNT ? kHookNames[index] : nullptr;
}

void* qx_plugin_installlibrary(const char* filename) {
  void* library = qx_driver_openlibrary(filename);
  if (!library) return nullptr;
  auto in = reinterpret_cast<qx_texternplugininstall>(qx_driver_getlibrary(library, "qx_externplugin_install"));
  void* un = qx_driver_getlibrary(library, "qx_externplugin_uninstall");
  void* gi = qx_driver_getlibrary(library, "qx_externplugin_ginstall");
  // All three exports are required; a library lacking one is closed before any of its code is
  // called through them.
  if (!in || !un || !gi) {
    qx_driver_closelibrary(library);
    return nullptr;
  }
  qx_kestools_registerplugincallback();
  auto* table = static_cast<qx_tpluginhosttable*>(
      qx_mem_clearalloc(sizeof(qx_tpluginhosttable), kSource, __LINE__));
  // Everything that can fail comes before the install export runs, so giving up needs only the
  // table freed and the library closed.
  if (!table || !grow(P.libs.handles, P.libs.capacity, P.libs.count + 1)) {
    if (table) qx_mem_dealloc(table, kSource, __LINE__);
    qx_driver_closelibrary(library);
    return nullptr;
  }
  table->library = library;
  qx_plugin_fillhosttable(table);
  // Listed before its install export is called, so the handle already counts as a library during
  // that call.
  P.libs.handles[P.libs.count++] = library;
  in(table);
  return library;
}

bool qx_plugin_islibrary(const void* library) {
  for (int32_t i = 0; i < P.libs.count; ++i)
    if (P.libs.handles[i] == library) return true;
  return false;
}

void qx_plugin_uninstalllibrary(void* library) {
  if (!library) return;
  for (int32_t i = 0; i < P.libs.count; ++i)
    if (P.libs.handles[i] == library) {
      std::memmove(P.libs.handles + i, P.libs.handles + i + 1, (P.libs.count - i - 1) * sizeof(void*));
      // An emptied list gives its array back, and the next install starts again from capacity 16.
      if (--P.libs.count == 0) freelibrarylist();
      break;
    }
  // The handle has left the list by now, so qx_plugin_islibrary answers false while the uninstall
  // export runs.
  unloadlibrary(library);
}

// Fills only the function pointers; the library field is set by the installer. Through these
// pointers a library reads script arguments, exchanges parameter words and registers its
// callbacks.
void qx_plugin_fillhosttable(qx_tpluginhosttable* t) {
  if (!t) return;
  t->getargumentstringonly = qx_kes_getargumentstringonly;
  t->getargumentstring = qx_kes_getargumentstring;
  t->getargumentint = qx_kes_getargumentint;
  t->getargumentfloat = qx_kes_getargumentfloat;
  t->getargumentvoid = qx_kes_getargumentvoid;
  t->setargumentint = qx_kes_setargumentint;
  t->setargumentfloat = qx_kes_setargumentfloat;
  t->setargumentvoid = qx_kes_setargumentvoid;
  t->callbackgetintparameter = qx_plugin_callbackgetintparameter;
  t->callbacksetintparameter = qx_plugin_callbacksetintparameter;
  t->callbackgetfloatparameter = qx_plugin_callbackgetfloatparameter;
  t->callbacksetfloatparameter = qx_plugin_callbacksetfloatparameter;
  t->callbackgetvoidparameter = qx_plugin_callbackgetvoidparameter;
  t->callbacksetvoidparameter = qx_plugin_callbacksetvoidparameter;
  t->callbackinsert = qx_plugin_callbackinsert;
  t->callbackdelete = qx_plugin_callbackdelete;
  t->callbackfree = qx_plugin_callbackfree;
  t->callbackgetindexedfunction = qx_plugin_callbackgetindexedfunction;
  t->callbackgetlastfunction = qx_plugin_callbackgetlastfunction;
  t->callbackgetnextfunction = qx_plugin_callbackgetnextfunction;
  t->callbackgetnamedfunction = qx_plugin_callbackgetnamedfunction;
  t->callbackrunintfunction = qx_plugin_callbackrunintfunction;
  t->callbackrunfloatfunction = qx_plugin_callbackrunfloatfunction;
  t->callbackrunvoidfunction = qx_plugin_callbackrunvoidfunction;
}
