// Entries, grouped by the module that will own them. Each says what the real
// module will do and what the entry does meanwhile.
#include "qx_pending.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx_driver.h"
#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_plugin.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_mem.h"
#include "qx_sys.h"
#include "qx_winbox.h"
#include "qx_xarray.h"

// ---- qx_mem (heap manager and free lists): blocks come straight from the
// driver's system memory, as they do while the heap manager is not installed.
void qx_mem_install() {}
void qx_mem_uninstall() {}
void qx_mem_usefreelist() {}
void qx_mem_nofreelist() {}
int32_t qx_mem_isfreelistused() { return 0; }
void* qx_mem_alloc(uint32_t size, const char*, int32_t) { return qx_driver_memalloc(size); }
void* qx_mem_clearalloc(uint32_t size, const char*, int32_t) {
  void* p = qx_driver_memalloc(size);
  if (p) std::memset(p, 0, size);
  return p;
}
void* qx_mem_copyalloc(const void* source, uint32_t size, const char*, int32_t) {
  if (!source || !size) return nullptr;
  void* p = qx_driver_memalloc(size);
  if (p) std::memcpy(p, source, size);
  return p;
}
void* qx_mem_realloc(void* block, uint32_t size, const char*, int32_t) { return qx_driver_memrealloc(block, size); }
void qx_mem_dealloc(void* block, const char*, int32_t) { qx_driver_memdealloc(block); }

// ---- qx_winbox console ring: lines go to standard error, unlogged.
void qx_winbox_printconsol(const char* text) { std::fprintf(stderr, "%s\n", text ? text : ""); }
void qx_winbox_printcolorconsol(const char* text, int32_t) { qx_winbox_printconsol(text); }
void qx_winbox_printdirectconsol(const char* text, int32_t) { qx_winbox_printconsol(text); }
// Full-screen console view: returns at once (no click to wait for).
void qx_winbox_directconsol() {}

// ---- qx_driver process, console and memory kernels.
// Not a text console: the reports show their click prompt.
int32_t qx_driver_isconsolemode() { return 0; }
// Message box: printed to standard error, answered as if OK was pressed.
int32_t qx_driver_messagebox(const char* text) {
  std::fprintf(stderr, "%s\n", text ? text : "");
  return 1;
}
int32_t qx_driver_exit() { std::exit(0); }
// No plug-in kernels: the caller always does the work itself.
int32_t qx_driver_dspfill(void*, int32_t, int32_t) { return 0; }
int32_t qx_driver_dspmove(const void*, void*, int32_t) { return 0; }

// ---- qx_sys (system services): the debug mode alone, held here with the
// zero it has before qx_sys_install.
static int32_t pending_debugmode = 0;
int32_t qx_sys_getdebugmode() { return pending_debugmode; }
void qx_sys_setdebugmode(int32_t mode) { pending_debugmode = mode; }

// ---- qx_driver maths: the bit-pattern square root, without a plug-in hook.
float qx_driver_fastsqrt(float x) { return qx_bitsf((qx_fbits(x) >> 1) + 0x1FC00000u); }

// ---- qx_xarray (cell container): a pooled container as a plain list of
// separately allocated cells, enough for the script machine's string stack.
struct qx_txarray {
  int32_t size;      // bytes per cell
  int32_t count;     // cells in use
  int32_t capacity;  // room in cell
  int32_t refcount;
  void** cell;       // cell[i]: address of cell i
};
qx_txarray* qx_xarray_newfreelist(int32_t size, const char* file, int32_t line) {
  if (size <= 0) return nullptr;
  auto* x = static_cast<qx_txarray*>(qx_mem_clearalloc(sizeof(qx_txarray), file, line));
  if (x) {
    x->size = (size + 3) & ~3;
    x->refcount = 1;
  }
  return x;
}
int32_t qx_xarray_getnbcell(qx_txarray* x) { return x ? x->count : 0; }
void* qx_xarray_insertcell(qx_txarray* x, int32_t index, const char* file, int32_t line) {
  if (!x || index < 0 || index > x->count) return nullptr;
  if (x->count == x->capacity) {
    int32_t capacity = x->capacity + 16;
    void* grown = qx_mem_realloc(x->cell, static_cast<uint32_t>(capacity) * sizeof(void*), file, line);
    if (!grown) return nullptr;
    x->cell = static_cast<void**>(grown);
    x->capacity = capacity;
  }
  void* c = qx_mem_clearalloc(static_cast<uint32_t>(x->size), file, line);
  if (!c) return nullptr;
  std::memmove(x->cell + index + 1, x->cell + index, (x->count - index) * sizeof(void*));
  x->cell[index] = c;
  ++x->count;
  return c;
}
void qx_xarray_deletecell(qx_txarray* x, int32_t index, const char* file, int32_t line) {
  if (!x || index < 0 || index >= x->count) return;
  qx_mem_dealloc(x->cell[index], file, line);
  std::memmove(x->cell + index, x->cell + index + 1, (x->count - index - 1) * sizeof(void*));
  --x->count;
}
void qx_xarray_free(qx_txarray* x, const char* file, int32_t line) {
  if (!x || --x->refcount > 0) return;
  for (int32_t i = 0; i < x->count; ++i) qx_mem_dealloc(x->cell[i], file, line);
  qx_mem_dealloc(x->cell, file, line);
  qx_mem_dealloc(x, file, line);
}

// ---- qx_winbox console window: there is no window to run yet.
void qx_winbox_consol(int32_t, int32_t) {}

// ---- qx_stringarray: a plain list with linear lookup ignoring case, each
// entry holding its own arena copy of its text; enough for the script
// machine's name tables (no hashing, no SARR chunk).
struct qx_tstringarray {
  int32_t count;
  struct entry {
    char* text;
    int32_t uservalue, userid;
  }* e;
};
static char* pending_textcopy(const char* text) {
  uint32_t n = static_cast<uint32_t>(qx_str_getsize(text)) + 1;
  auto* t = static_cast<char*>(qx_mem_alloc(n, "sources/qx_stringarray", __LINE__));
  if (t) {
    std::memcpy(t, text, n - 1);
    t[n - 1] = 0;
  }
  return t;
}
qx_tstringarray* qx_stringarray_new() {
  return static_cast<qx_tstringarray*>(qx_mem_clearalloc(sizeof(qx_tstringarray), "sources/qx_stringarray", __LINE__));
}
void qx_stringarray_free(qx_tstringarray* a) {
  if (!a) return;
  for (int32_t i = 0; i < a->count; ++i) qx_mem_dealloc(a->e[i].text, "sources/qx_stringarray", __LINE__);
  if (a->e) qx_mem_dealloc(a->e, "sources/qx_stringarray", __LINE__);
  qx_mem_dealloc(a, "sources/qx_stringarray", __LINE__);
}
int32_t qx_stringarray_insertstring(qx_tstringarray* a, const char* text) {
  if (!a || !text || !text[0]) return -1;
  auto* e = static_cast<qx_tstringarray::entry*>(
      qx_mem_realloc(a->e, static_cast<uint32_t>(a->count + 1) * sizeof(qx_tstringarray::entry), "sources/qx_stringarray", __LINE__));
  if (!e) return -1;
  a->e = e;
  e[a->count] = {pending_textcopy(text), 0, 0};
  return a->count++;
}
static bool pending_valid(qx_tstringarray* a, int32_t i) { return a && i >= 0 && i < a->count; }
void qx_stringarray_replacestring(qx_tstringarray* a, int32_t i, const char* text) {
  if (!pending_valid(a, i) || !text || !text[0]) return;
  qx_mem_dealloc(a->e[i].text, "sources/qx_stringarray", __LINE__);
  a->e[i] = {pending_textcopy(text), 0, 0};
}
void qx_stringarray_deletestring(qx_tstringarray* a, int32_t i) {
  if (!pending_valid(a, i)) return;
  qx_mem_dealloc(a->e[i].text, "sources/qx_stringarray", __LINE__);
  std::memmove(a->e + i, a->e + i + 1, static_cast<size_t>(a->count - i - 1) * sizeof(qx_tstringarray::entry));
  --a->count;
}
int32_t qx_stringarray_getnbstring(qx_tstringarray* a) { return a ? a->count : 0; }
int32_t qx_stringarray_getstringindex(qx_tstringarray* a, const char* text) {
  if (!a || !text) return -1;
  for (int32_t i = 0; i < a->count; ++i)
    if (qx_str_cmpcase(a->e[i].text, text) == 0) return i;
  return -1;
}
int32_t qx_stringarray_getnextstringindex(qx_tstringarray* a, int32_t i) {
  if (!pending_valid(a, i)) return -1;
  for (int32_t j = i + 1; j < a->count; ++j)
    if (qx_str_cmpcase(a->e[j].text, a->e[i].text) == 0) return j;
  return -1;
}
char* qx_stringarray_getstring(qx_tstringarray* a, int32_t i) { return pending_valid(a, i) ? a->e[i].text : nullptr; }
int32_t qx_stringarray_getuservalue(qx_tstringarray* a, int32_t i) { return pending_valid(a, i) ? a->e[i].uservalue : 0; }
int32_t qx_stringarray_setuservalue(qx_tstringarray* a, int32_t i, int32_t v) {
  if (pending_valid(a, i)) a->e[i].uservalue = v;
  return v;
}
int32_t qx_stringarray_getuserid(qx_tstringarray* a, int32_t i) { return pending_valid(a, i) ? a->e[i].userid : 0; }
int32_t qx_stringarray_setuserid(qx_tstringarray* a, int32_t i, int32_t v) {
  if (pending_valid(a, i)) a->e[i].userid = v;
  return v;
}

// ---- qx_plugin (registry and parameter block): a fixed list of named
// callbacks and the 16 native words; no hooks, no libraries.
static qx_tcallback pending_callback[512];
static int32_t pending_nbcallback = 0;
static uint64_t pending_parameter[16];
qx_tcallback* qx_plugin_callbackinsert(const char* name, void (*function)()) {
  if (!function || !name) return nullptr;
  for (int32_t i = 0; i < pending_nbcallback; ++i)
    if (pending_callback[i].name && qx_str_cmpcase(pending_callback[i].name, name) == 0) {
      pending_callback[i].function = function;
      return &pending_callback[i];
    }
  if (pending_nbcallback == 512) return nullptr;
  pending_callback[pending_nbcallback] = {pending_textcopy(name), function};
  return &pending_callback[pending_nbcallback++];
}
void qx_plugin_callbackfree() {
  for (int32_t i = 0; i < pending_nbcallback; ++i) qx_mem_dealloc(pending_callback[i].name, "sources/qx_plugin", __LINE__);
  pending_nbcallback = 0;
}
qx_tcallback* qx_plugin_callbackgetnamedfunction(const char* name) {
  for (int32_t i = 0; name && i < pending_nbcallback; ++i)
    if (qx_str_cmpcase(pending_callback[i].name, name) == 0) return &pending_callback[i];
  return nullptr;
}
int32_t qx_plugin_callbackrunintfunction(qx_tcallback* entry) {
  return entry && entry->function ? reinterpret_cast<int32_t (*)()>(entry->function)() : 0;
}
int32_t qx_plugin_callbackgetintparameter(int32_t i) { return i >= 0 && i < 16 ? static_cast<int32_t>(pending_parameter[i]) : 0; }
void qx_plugin_callbacksetintparameter(int32_t i, int32_t v) {
  if (i >= 0 && i < 16) pending_parameter[i] = static_cast<uint32_t>(v);
}
float qx_plugin_callbackgetfloatparameter(int32_t i) {
  return i >= 0 && i < 16 ? qx_bitsf(static_cast<uint32_t>(pending_parameter[i])) : 0.0f;
}
void qx_plugin_callbacksetfloatparameter(int32_t i, float v) {
  if (i >= 0 && i < 16) pending_parameter[i] = qx_fbits(v);
}
void* qx_plugin_callbackgetvoidparameter(int32_t i) {
  return i >= 0 && i < 16 ? reinterpret_cast<void*>(static_cast<uintptr_t>(pending_parameter[i])) : nullptr;
}
void qx_plugin_callbacksetvoidparameter(int32_t i, void* v) {
  if (i >= 0 && i < 16) pending_parameter[i] = reinterpret_cast<uintptr_t>(v);
}

// ---- qx_kestools debugger: no debugger window yet. A plug-in that
// registered "qx_kestools_debuggercb" answers with the class and index in
// parameters 0 and 1; without one the script runs on (-2).
int32_t qx_kestools_debugger(qx_tkesclass* c, int32_t index) {
  qx_tcallback* hook = qx_plugin_callbackgetnamedfunction("qx_kestools_debuggercb");
  if (!hook) return -2;
  qx_plugin_callbacksetvoidparameter(0, c);
  qx_plugin_callbacksetintparameter(1, index);
  return qx_plugin_callbackrunintfunction(hook);
}
