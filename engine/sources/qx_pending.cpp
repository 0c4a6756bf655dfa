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
