#include "qx_kesinstr.h"

#include "qx_kesexec.h"

// One row per instruction, in opcode order, from the single list.
struct qx_tkesinstrrow {
  const char* name;          // mnemonic as scripts and listings write it
  int32_t minoperands;       // fewest operands the instruction runs with
  int32_t maxoperands;       // most operands, -1 for any number
  qx_tkesexecutor executor;  // null for rows that never run
};

namespace {

const qx_tkesinstrrow rows[qx_kesop_count] = {
#define QX_KES_ROW(name, lo, hi, ex) {#name, lo, hi, ex ? qx_kes_exec##name : nullptr},
    QX_KES_INSTRUCTIONS(QX_KES_ROW)
#undef QX_KES_ROW
};

int32_t lower(int32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

}  // namespace

const char* qx_kesinstr_getname(int32_t opcode) {
  return static_cast<uint32_t>(opcode) < qx_kesop_count ? rows[opcode].name : nullptr;
}

int32_t qx_kesinstr_getopcode(const char* name) {
  if (!name) return -1;
  for (int32_t op = 0; op < qx_kesop_count; ++op) {
    const char* a = rows[op].name;
    const char* b = name;
    while (*a && lower(static_cast<unsigned char>(*b)) == *a) ++a, ++b;
    if (!*a && !*b) return op;
  }
  return -1;
}

int32_t qx_kesinstr_isvalidcount(int32_t opcode, int32_t count) {
  if (static_cast<uint32_t>(opcode) >= qx_kesop_count || count < 0) return 0;
  const qx_tkesinstrrow& r = rows[opcode];
  return count >= r.minoperands && (r.maxoperands < 0 || count <= r.maxoperands) ? 1 : 0;
}

qx_tkesexecutor qx_kesinstr_getexecutor(int32_t opcode) {
  return static_cast<uint32_t>(opcode) < qx_kesop_count ? rows[opcode].executor : nullptr;
}
