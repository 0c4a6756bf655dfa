// Entries, grouped by the module that will own them. Each says what the real
// module will do and what the entry does meanwhile.
#include "qx_pending.h"

#include <cstdio>
#include <cstring>

#include "qx_driver.h"
#include "qx_dsp.h"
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

// ---- qx_dsp: plain loops until the module exists.
void qx_dsp_fill(void* destination, int32_t value, uint32_t count) { std::memset(destination, value & 0xFF, count); }
void qx_dsp_move(const void* source, void* destination, uint32_t length) {
  auto* d = static_cast<uint8_t*>(destination);
  auto* s = static_cast<const uint8_t*>(source);
  for (uint32_t i = 0; i < length; ++i) d[i] = s[i];
}
uint32_t qx_dsp_getcrc(const void* buffer, uint32_t length) {
  uint32_t crc = 0;
  auto* b = static_cast<const uint8_t*>(buffer);
  for (uint32_t i = 0; i < length; ++i) {
    crc ^= b[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc;
}

// ---- qx_winbox console ring: lines go to standard error, unlogged.
void qx_winbox_printconsol(const char* text) { std::fprintf(stderr, "%s\n", text ? text : ""); }
void qx_winbox_printcolorconsol(const char* text, int32_t) { qx_winbox_printconsol(text); }
void qx_winbox_printdirectconsol(const char* text, int32_t) { qx_winbox_printconsol(text); }

// ---- qx_sys (system services): the debug mode alone, held here with the
// zero it has before qx_sys_install.
static int32_t pending_debugmode = 0;
int32_t qx_sys_getdebugmode() { return pending_debugmode; }
void qx_sys_setdebugmode(int32_t mode) { pending_debugmode = mode; }
