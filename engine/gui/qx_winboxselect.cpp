// The lists the toolkit's choosers show: the global select list, tree
// selects, and the name lists the file selector enumerates.
//
// The choosers take no rows as arguments: a caller fills the global list
// with qx_winbox_addselect and then opens a chooser over it, which empties
// the list when it closes. Each entry keeps the position at which it was
// added, so a chooser that sorts the rows can still report that position.
// A tree select is a record of its own, read by the tree chooser as a
// depth-first listing (an entry's parent is the nearest earlier entry of
// smaller depth).
#include "qx_liveset.h"

#include "qx_array.h"
#include "qx_file.h"
#include "qx_mem.h"
#include "qx_plugin.h"
#include "qx_str.h"
#include "qx_winboxgui.h"
#include "qx_winboxstate.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_winbox);

// The global select list. It is not tied to the toolkit's install: engine
// code may fill it at any time. capacity grows by doubling so that a long
// file listing is not copied once per row.
struct selectlist {
  int32_t count;
  int32_t capacity;
  qx_twinboxselect* entries;
};
selectlist L;

qx_tcallback* hook(const char* name) { return qx_plugin_callbackgetnamedfunction(name); }

// Every tree select made and not yet closed: scripts name only these.
QX_LIVESET(livetrees, "qx_winbox")

// Room for one more entry of the given size; false when the heap refuses.
template <class T>
bool reserve(T*& entries, int32_t count, int32_t& capacity) {
  if (count < capacity) return true;
  if (count >= (1 << 20)) return false;  // a million rows: a runaway caller, not a list
  int32_t grown = capacity ? capacity * 2 : 16;
  void* block = qx_mem_realloc(entries, static_cast<uint32_t>(grown) * sizeof(T), kSource, __LINE__);
  if (!block) return false;
  entries = static_cast<T*>(block);
  capacity = grown;
  return true;
}

// Entry a does not come before entry b when its text is greater than or
// equal to b's, ignoring the case of A to Z.
int32_t bytext(const void* a, const void* b, void*) {
  return qx_str_cmpcase(static_cast<const qx_twinboxselect*>(a)->text,
                        static_cast<const qx_twinboxselect*>(b)->text) >= 0;
}

// One name list: the names one after another, each with its terminator.
struct namelist {
  char* block;
  uint32_t size;
  int32_t count;
};

bool appendname(namelist& l, const char* name) {
  uint32_t n = static_cast<uint32_t>(qx_str_getsize(name)) + 1;
  void* grown = qx_mem_realloc(l.block, l.size + n, kSource, __LINE__);
  if (!grown) return false;
  l.block = static_cast<char*>(grown);
  for (uint32_t i = 0; i < n; ++i) l.block[l.size + i] = name[i];
  l.size += n;
  ++l.count;
  return true;
}

// Runs an enumeration (first, next, close) of the file module into a new
// block, keeping the names accept lets through; -1 when not installed.
template <class Accept>
int32_t enumerate(char** out, int32_t (*first)(char*), int32_t (*next)(char*), int32_t (*close)(), Accept accept) {
  if (out) *out = nullptr;
  if (!qx_winbox_installed() || !out) return -1;
  namelist l{static_cast<char*>(qx_mem_clearalloc(1, kSource, __LINE__)), 0, 0};
  if (!l.block) return -1;
  char name[512] = {};
  for (int32_t more = first(name); more && name[0]; more = next(name))
    if (accept(name) && !appendname(l, name)) break;
  close();
  *out = l.block;
  return l.count;
}

}  // namespace

// ---- Global select list ----

int32_t qx_winbox_addselect(int32_t value, const char* text, int32_t colour) {
  if (qx_tcallback* h = hook("qx_winbox_addselectcb")) {
    qx_plugin_callbacksetintparameter(0, value);
    qx_plugin_callbacksetvoidparameter(1, const_cast<char*>(text));
    return qx_plugin_callbackrunintfunction(h);
  }
  if (!reserve(L.entries, L.count, L.capacity)) return -1;
  qx_twinboxselect& e = L.entries[L.count];
  e = qx_twinboxselect{};
  e.index = L.count;
  e.value = value;
  e.colour = colour;
  qx_str_copy(e.text, text);
  return L.count++;
}

int32_t qx_winbox_getnbselect() { return L.count; }

void qx_winbox_getselect(int32_t index, int32_t* value, char* text, int32_t* colour) {
  const qx_twinboxselect* e = index >= 0 && index < L.count ? &L.entries[index] : nullptr;
  if (value) *value = e ? e->value : 0;
  if (text) qx_str_copy(text, e ? e->text : "");
  if (colour) *colour = e ? e->colour : 0;
}

void qx_winbox_freeselect() {
  if (L.entries) qx_mem_dealloc(L.entries, kSource, __LINE__);
  L = selectlist{};
}

void qx_winbox_sortselect() {
  qx_twinboxselect scratch;
  qx_array_sort(L.count, L.entries, sizeof(qx_twinboxselect), bytext, &scratch, nullptr);
}

qx_twinboxselect* qx_winbox_getselectentry(int32_t index) {
  return index >= 0 && index < L.count ? &L.entries[index] : nullptr;
}

// ---- Tree selects ----

qx_ttreeselect* qx_winbox_createtreeselect() {
  if (!qx_winbox_installed()) return nullptr;
  qx_ttreeselect* tree = nullptr;
  if (qx_tcallback* h = hook("qx_winbox_createtreeselectcb"))
    tree = static_cast<qx_ttreeselect*>(qx_plugin_callbackrunvoidfunction(h));
  else
    tree = static_cast<qx_ttreeselect*>(qx_mem_clearalloc(sizeof(qx_ttreeselect), kSource, __LINE__));
  if (tree && !livetrees().add(tree)) {
    // Not noted: closed as it was made, the hook's own or ours.
    qx_winbox_closetreeselect(tree);
    return nullptr;
  }
  return tree;
}

bool qx_winbox_treeselectislive(const qx_ttreeselect* tree) { return tree && livetrees().has(tree); }

// Appends one entry; false when the heap refuses.
static bool appendtree(qx_ttreeselect* tree, int32_t id, const char* text, int32_t depth) {
  if (!reserve(tree->entries, tree->count, tree->capacity)) return false;
  qx_ttreeselectentry& e = tree->entries[tree->count];
  e = qx_ttreeselectentry{};
  e.index = tree->count;
  e.id = id;
  e.depth = depth;
  qx_str_copy(e.text, text);
  ++tree->count;
  return true;
}

int32_t qx_winbox_addtreeselect(qx_ttreeselect* tree, int32_t id, const char* text, int32_t parent) {
  if (!qx_winbox_installed() || !tree) return -1;
  if (qx_tcallback* h = hook("qx_winbox_addtreeselectcb")) {
    qx_plugin_callbacksetvoidparameter(0, tree);
    qx_plugin_callbacksetintparameter(1, id);
    qx_plugin_callbacksetvoidparameter(2, const_cast<char*>(text));
    qx_plugin_callbacksetintparameter(3, parent);
    return qx_plugin_callbackrunintfunction(h);
  }
  if (parent == -1) {
    appendtree(tree, id, text, 0);
    return id;
  }
  // Every entry bearing the parent's id gets one child at the end. Only the
  // entries present now are visited: a child whose id equals its parent's
  // would otherwise be found again by the walk, and again, without end.
  int32_t present = tree->count;
  for (int32_t i = 0; i < present; ++i)
    if (tree->entries[i].id == parent && !appendtree(tree, id, text, tree->entries[i].depth + 1)) break;
  return id;
}

int32_t qx_winbox_getnbtreeselect(qx_ttreeselect* tree) { return tree ? tree->count : 0; }

void qx_winbox_gettreeselect(qx_ttreeselect* tree, int32_t index, int32_t* id, char* text, int32_t* depth) {
  const qx_ttreeselectentry* e = tree && index >= 0 && index < tree->count ? &tree->entries[index] : nullptr;
  if (id) *id = e ? e->id : 0;
  if (text) qx_str_copy(text, e ? e->text : "");
  if (depth) *depth = e ? e->depth : 0;
}

void qx_winbox_closetreeselect(qx_ttreeselect* tree) {
  if (!qx_winbox_installed() || !tree) return;
  livetrees().remove(tree);
  if (qx_tcallback* h = hook("qx_winbox_closetreeselectcb")) {
    qx_plugin_callbacksetvoidparameter(0, tree);
    qx_plugin_callbackrunvoidfunction(h);
    return;
  }
  if (tree->entries) qx_mem_dealloc(tree->entries, kSource, __LINE__);
  qx_mem_dealloc(tree, kSource, __LINE__);
}

// ---- Name lists ----

int32_t qx_winbox_getfilelist(const char* filter, char** out) {
  return enumerate(out, qx_file_getfirstfile, qx_file_getnextfile, qx_file_closegetfile, [&](const char* name) {
    if (qx_str_cmp(filter, "*") == 0) return true;
    char extension[512];
    qx_str_getfileextension(extension, name);
    return qx_str_cmpcase(extension, filter) == 0;
  });
}

int32_t qx_winbox_getdirectorylist(char** out) {
  return enumerate(out, qx_file_getfirstdirectory, qx_file_getnextdirectory, qx_file_closegetdirectory,
                   [](const char*) { return true; });
}

int32_t qx_winbox_getvolumelist(char** out) {
  return enumerate(out, qx_file_getfirstvolume, qx_file_getnextvolume, qx_file_closegetvolume,
                   [](const char*) { return true; });
}
