// Entries, grouped by the module that will own them. Each says what the real
// module will do and what the entry does meanwhile.
#include "qx_pending.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx_driver.h"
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
