#include "qx_memsecure.h"

#include <cstring>

#include "qx_kesbind.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_owner.h"

namespace {

const char knotallocated[] = "Memsecure: Block not allocated!";

}  // namespace

// The tracking table: count entries, each a block or null once released.
// While count is 0 the table pointer means nothing.
struct tracked {
  void** table;
  int32_t count;
};
namespace {

tracked state;

// Appends an entry for block; false when the table cannot grow (the heap
// manager has reported it).
bool record(void* block, const char* file, int32_t line) {
  int32_t count = state.count + 1;
  uint32_t bytes = static_cast<uint32_t>(count) * static_cast<uint32_t>(sizeof(void*));
  void** table = count == 1 ? static_cast<void**>(qx_mem_alloc(bytes, file, line))
                            : static_cast<void**>(qx_mem_realloc(state.table, bytes, file, line));
  if (!table) return false;
  table[count - 1] = block;
  state.table = table;
  state.count = count;
  return true;
}

// Index of the first entry equal to block, or -1.
int32_t find(const void* block) {
  for (int32_t i = 0; i < state.count; ++i) {
    if (state.table[i] == block) return i;
  }
  return -1;
}

// Every allocation takes an entry, a null result (size 0) included. A block
// that could not be recorded is not handed out: it could never be released
// through the table. A recorded block is held by the table, which releases
// it: a script's heap free of it would leave the table naming a freed block.
void* recorded(void* block, const char* file, int32_t line) {
  if (block && !qx_owner_markblock(block, qx_towner{QX_OWNER_HELD, "qx_memsecure", &state})) {
    qx_mem_dealloc(block, file, line);
    return nullptr;
  }
  if (record(block, file, line)) return block;
  if (block) qx_mem_dealloc(block, file, line);
  return nullptr;
}

}  // namespace

void qx_memsecure_init() {
  state.table = nullptr;
  state.count = 0;
}

void qx_memsecure_reset(const char* file, int32_t line) {
  // The blocks still recorded stay, no longer the table's.
  for (int32_t i = 0; i < state.count; ++i) qx_owner_unmarkblock(state.table[i], QX_OWNER_HELD, &state);
  if (state.count) qx_mem_dealloc(state.table, file, line);
  qx_memsecure_init();
}

void* qx_memsecure_alloc(uint32_t size, const char* file, int32_t line) {
  return recorded(qx_mem_alloc(size, file, line), file, line);
}

void* qx_memsecure_clearalloc(uint32_t size, const char* file, int32_t line) {
  return recorded(qx_mem_clearalloc(size, file, line), file, line);
}

void* qx_memsecure_copyalloc(const void* source, uint32_t size, const char* file, int32_t line) {
  void* block = qx_memsecure_alloc(size, file, line);
  if (block && source) std::memcpy(block, source, size);
  return block;
}

void* qx_memsecure_realloc(void* block, uint32_t size, const char* file, int32_t line) {
  if (!block) return qx_memsecure_alloc(size, file, line);
  int32_t i = find(block);
  if (i < 0) {
    qx_lowmem_error(knotallocated, nullptr);
    return nullptr;
  }
  void* moved = qx_mem_realloc(block, size, file, line);
  // A failed reallocation leaves the block, and so its entry, in place; size
  // 0 has freed it.
  if (!moved && size) return nullptr;
  state.table[i] = nullptr;
  return recorded(moved, file, line);
}

void qx_memsecure_dealloc(void* block, const char* file, int32_t line) {
  // A null pointer is never a recorded block; whether the table happens to
  // hold a released (null) entry must not decide between a no-op and a
  // fatal report.
  if (!block) return;
  int32_t i = find(block);
  if (i < 0) {
    qx_lowmem_error(knotallocated, nullptr);
    return;
  }
  qx_mem_dealloc(block, file, line);
  state.table[i] = nullptr;
}

void qx_memsecure_deallocall(const char* file, int32_t line) {
  if (state.count == 0) {
    qx_lowmem_error(knotallocated, nullptr);
    return;
  }
  for (int32_t i = 0; i < state.count; ++i) {
    if (state.table[i]) qx_mem_dealloc(state.table[i], file, line);
    state.table[i] = nullptr;
  }
  qx_mem_dealloc(state.table, file, line);
  qx_memsecure_init();
}

// ---- Script operations ----

namespace {

// The tag of every block a script tracks.
constexpr char kSource[] = QX_SOURCE(qx_memsecure);
constexpr int32_t kScriptLine = 1;

}  // namespace

// A block the table does not record, or nothing recorded for deallocall,
// is the script's error with the message a native caller's fatal report
// gives; the table and the blocks stay as they were.
namespace {

bool scriptrecorded(const void* block) {
  if (!block || find(block) >= 0) return true;
  qx_lowmem_scriptrefuse(knotallocated, kSource, __LINE__);
  return false;
}

}  // namespace

void qx_memsecure_scriptreset() { qx_memsecure_reset(kSource, kScriptLine); }
void* qx_memsecure_scriptalloc(uint32_t size) { return qx_memsecure_alloc(size, kSource, kScriptLine); }
void qx_memsecure_scriptdealloc(void* block) {
  if (scriptrecorded(block)) qx_memsecure_dealloc(block, kSource, kScriptLine);
}
void* qx_memsecure_scriptclearalloc(uint32_t size) { return qx_memsecure_clearalloc(size, kSource, kScriptLine); }
void* qx_memsecure_scriptrealloc(void* block, uint32_t size) {
  if (!scriptrecorded(block)) return nullptr;
  return qx_memsecure_realloc(block, size, kSource, kScriptLine);
}
void* qx_memsecure_scriptcopyalloc(const void* source, uint32_t size) {
  return qx_memsecure_copyalloc(source, size, kSource, kScriptLine);
}
void qx_memsecure_scriptdeallocall() {
  if (state.count == 0) {
    qx_lowmem_scriptrefuse(knotallocated, kSource, __LINE__);
    return;
  }
  qx_memsecure_deallocall(kSource, kScriptLine);
}

int32_t qx_memsecure_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_MEMSECURE_GFUNCS);
  return 0;
}
