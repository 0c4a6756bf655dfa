#include "qx_kesexec.h"

#include <cstring>

#include "qx_sys.h"

// ---- Typed elements ----

// Bytes an element of each type occupies (index: element type 0..15). The
// 64-bit integer types move their low word only.
static const uint8_t elementwidth[16] = {0, 4, 4, 4, 4, 1, 1, 2, 2, 4, 4, 4, 4, 2, 4, 8};

// Host pointer to width bytes at base + offset, or null when the base is
// null or the bytes do not all lie in the script address space.
static uint8_t* elementhost(qx_addr32 base, int32_t offset, int32_t e) {
  if (!base) return nullptr;
  qx_addr32 a = base + static_cast<uint32_t>(offset);
  if (!qx_is32range(a, elementwidth[e])) return nullptr;
  return static_cast<uint8_t*>(qx_from32(a));
}

// Reads an element: integer types leave their 32-bit value in *iv and give
// 0, float types leave their float in *fv and give 1. Unreadable elements
// read as 0 of their kind.
static int32_t elementread(qx_addr32 base, int32_t offset, int32_t e, int32_t* iv, float* fv) {
  const uint8_t* p = elementhost(base, offset, e);
  *iv = 0;
  *fv = 0.0f;
  int32_t isfloat = qx_kesexec_elementclass(e) == qx_kesclass_float;
  if (!p) return isfloat;
  switch (e) {
    case 5: *iv = static_cast<int8_t>(p[0]); break;
    case 6: *iv = p[0]; break;
    case 7: *iv = static_cast<int16_t>(qx_rd16(p)); break;
    case 8: *iv = qx_rd16(p); break;
    case 13: *fv = qx_sys_float16tofloat32(qx_rd16(p)); break;
    case 2:
    case 14: *fv = qx_rdf32(p); break;
    case 15: {
      uint64_t bits = qx_rd32(p) | (static_cast<uint64_t>(qx_rd32(p + 4)) << 32);
      double d;
      std::memcpy(&d, &bits, 8);
      *fv = static_cast<float>(d);
      break;
    }
    default: *iv = static_cast<int32_t>(qx_rd32(p)); break;  // 1, 3, 4, 9 to 12
  }
  return isfloat;
}

// Writes an element from an int (isfloat 0) or a float (isfloat 1), converting
// to the element's kind; unwritable elements take nothing.
static void elementwrite(qx_addr32 base, int32_t offset, int32_t e, int32_t iv, float fv, int32_t isfloat) {
  uint8_t* p = elementhost(base, offset, e);
  if (!p) return;
  if (qx_kesexec_elementclass(e) == qx_kesclass_float) {
    float f = isfloat ? fv : static_cast<float>(iv);
    if (e == 13) {
      qx_wr16(p, static_cast<uint32_t>(qx_sys_float32tofloat16(f)));
    } else if (e == 15) {
      double d = f;
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      qx_wr32(p, static_cast<uint32_t>(bits));
      qx_wr32(p + 4, static_cast<uint32_t>(bits >> 32));
    } else {
      qx_wrf32(p, f);
    }
    return;
  }
  uint32_t v = static_cast<uint32_t>(isfloat ? qx_ftoi(fv) : iv);
  switch (elementwidth[e]) {
    case 1: p[0] = static_cast<uint8_t>(v); break;
    case 2: qx_wr16(p, v); break;
    default: qx_wr32(p, v); break;
  }
}

// The element's base: a constant's void value, a variable's raw 32 bits.
static qx_addr32 elementbase(const qx_tkesoperand* o) {
  return o->variable < 0 ? o->voidvalue : *qx_kesexec_cell(o);
}

qx_addr32 qx_kesexec_elementaddress(const qx_tkesoperand* o) {
  return elementbase(o) + static_cast<uint32_t>(o->byteoffset);
}

int32_t qx_kesexec_elementreadint(const qx_tkesoperand* o) {
  int32_t iv;
  float fv;
  return elementread(elementbase(o), o->byteoffset, o->elementtype, &iv, &fv) ? qx_ftoi(fv) : iv;
}

float qx_kesexec_elementreadfloat(const qx_tkesoperand* o) {
  int32_t iv;
  float fv;
  return elementread(elementbase(o), o->byteoffset, o->elementtype, &iv, &fv) ? fv : static_cast<float>(iv);
}

void qx_kesexec_elementstoreint(const qx_tkesoperand* o, int32_t v) {
  elementwrite(elementbase(o), o->byteoffset, o->elementtype, v, 0.0f, 0);
}

void qx_kesexec_elementstorefloat(const qx_tkesoperand* o, float f) {
  elementwrite(elementbase(o), o->byteoffset, o->elementtype, 0, f, 1);
}

int32_t qx_kesexec_peek(qx_addr32 base, int32_t offset, int32_t e, int32_t* iv, float* fv) {
  return elementread(base, offset, e, iv, fv);
}

void qx_kesexec_poke(qx_addr32 base, int32_t offset, int32_t e, int32_t iv, float fv, int32_t isfloat) {
  elementwrite(base, offset, e, iv, fv, isfloat);
}

// ---- Shared executor services ----

// Messages about the running instruction carry its class's name and line.
static void printhere(const char* message) {
  const qx_tkesposition& p = qx_kes_position;
  qx_kes_printerror(message, p.klass ? p.klass->name : nullptr, p.klass && p.instruction ? p.instruction->line : 0);
}

int32_t qx_kesexec_fault(const char* message, int32_t stop) {
  printhere(message);
  qx_kes_machine.debugstate = 1;
  return stop ? -1 : 0;
}

void qx_kesexec_reservecall(const char* warning) {
  int32_t capacity = qx_kes_machine.callcapacity;
  if (qx_kes_machine.calltop < capacity) return;
  if (qx_sys_getdebugmode()) printhere(warning);
  int32_t grow = capacity / 4;
  qx_kes_reservecallstack(capacity + (grow > 0 ? grow : 1));
}

void qx_kesexec_growdata(const char* warning, int32_t extra) {
  int32_t capacity = qx_kes_machine.datacapacity;
  if (qx_sys_getdebugmode()) qx_kes_printerror(warning, nullptr, 0);
  int32_t grow = capacity / 4 + extra;
  qx_kes_reservedatastack(capacity + (grow > 0 ? grow : 1));
}

void qx_kesexec_fillcell(qx_tkesvariable* cell, const qx_tkesoperand* o) {
  int32_t type = qx_kesexec_celltype(o);
  cell->type = type;
  if (type == qx_kesclass_float)
    cell->value = qx_fbits(qx_kesexec_readfloat(o));
  else if (type == qx_kesclass_void)
    cell->value = qx_kesexec_readaddress(o);
  else
    cell->value = static_cast<uint32_t>(qx_kesexec_readint(o));
}

void qx_kesexec_storecell(const qx_tkesoperand* o, const qx_tkesvariable* cell) {
  if (cell->type == qx_kesclass_float)
    qx_kesexec_storefloat(o, qx_bitsf(cell->value));
  else if (cell->type == qx_kesclass_int || cell->type == qx_kesclass_void)
    qx_kesexec_storeint(o, static_cast<int32_t>(cell->value));
}

int32_t qx_kes_execinternalerror(void) { return qx_kesexec_fault("Internal error", 1); }

// ---- Run loop ----

// Executor of each opcode. rem has none: should a class hold one, it runs as
// the internal error.
static qx_tkesexecutor const executors[qx_kesop_count] = {
#define QX_KES_EXECROW(name, lo, hi, ex, fast) qx_kes_exec##name,
    QX_KES_INSTRUCTIONS(QX_KES_EXECROW)
#undef QX_KES_EXECROW
};

int32_t qx_kes_execrem(void) { return qx_kes_execinternalerror(); }

// The dispatch body, written once and built twice: as a loop around a switch
// over the opcode, and as threaded code where every case ends with its own
// fetch and jump through a table of label addresses. An instruction whose
// executor is not the one of its opcode (the internal error put in place of
// a missing one, or one a tool installed) runs through its own pointer.
//
// The position and the instruction counter stay in registers while fast
// forms run (they read neither); the machine's copies are written before
// every executor call, which reads and moves them, and read back after it.
// Only an executor stops the run, so they are current when it ends.
template <bool threaded>
static int32_t run() {
#define QX_KES_LABEL(name, lo, hi, ex, fast) &&op_##name,
  static void* const labels[qx_kesop_count + 2] = {QX_KES_INSTRUCTIONS(QX_KES_LABEL) && op_other, &&pastend};
#undef QX_KES_LABEL
  qx_tkesposition& p = qx_kes_position;
  const qx_tkesinstruction* in = p.instruction;
  int32_t index = p.index;
  const qx_tkesinstruction* first = p.klass->instruction;
  uint32_t limit = static_cast<uint32_t>(p.klass->nbinstruction);
  uint32_t counted = static_cast<uint32_t>(qx_kes_machine.nbexecuted);
  uint32_t op;
  int32_t r, step, target = 0;
#define QX_KES_FETCH()                                                    \
  ++counted;                                                              \
  if (static_cast<uint32_t>(index) >= limit) {                            \
    op = qx_kesop_count + 1;                                              \
  } else {                                                                \
    op = static_cast<uint32_t>(in->opcode);                               \
    if (op >= qx_kesop_count || in->executor != executors[op]) op = qx_kesop_count; \
  }
#define QX_KES_DISPATCH()     \
  if constexpr (threaded) {   \
    QX_KES_FETCH();           \
    goto* labels[op];         \
  } else {                    \
    continue;                 \
  }
// Runs the executor with the machine's position and counter up to date.
#define QX_KES_CALL(call)                                         \
  p.index = index;                                                \
  p.instruction = const_cast<qx_tkesinstruction*>(in);            \
  qx_kes_machine.nbexecuted = static_cast<int32_t>(counted);      \
  r = call;                                                       \
  counted = static_cast<uint32_t>(qx_kes_machine.nbexecuted);     \
  if (r) return r;                                                \
  in = p.instruction;                                             \
  index = p.index;                                                \
  first = p.klass->instruction;                                   \
  limit = static_cast<uint32_t>(p.klass->nbinstruction);         \
  QX_KES_DISPATCH();
// Takes a fast form's step, or falls back to the executor.
#define QX_KES_STEP(name)                                         \
  if (step == qx_kesfast_next) {                                  \
    ++in;                                                         \
    ++index;                                                      \
  } else if (step == qx_kesfast_jump) {                           \
    index = target;                                               \
    in = first + target;                                          \
  } else {                                                        \
    QX_KES_CALL(qx_kes_exec##name());                             \
  }                                                               \
  QX_KES_DISPATCH();
  for (;;) {
    QX_KES_FETCH();
    if constexpr (threaded) goto* labels[op];
    switch (op) {
#define QX_KES_FAST_none(name) \
  case qx_kesop_##name:        \
  op_##name : {                \
    QX_KES_CALL(qx_kes_exec##name()); \
  }
#define QX_KES_FAST_arith(name)                          \
  case qx_kesop_##name:                                  \
  op_##name:                                             \
    step = qx_kesexec_fastarith(qx_kesop_##name, in);    \
    QX_KES_STEP(name)
#define QX_KES_FAST_move(name)                           \
  case qx_kesop_##name:                                  \
  op_##name:                                             \
    step = qx_kesexec_fastmov(qx_kesop_##name, in);      \
    QX_KES_STEP(name)
#define QX_KES_FAST_compare(name)                                \
  case qx_kesop_##name:                                          \
  op_##name:                                                     \
    step = qx_kesexec_fastcompare(qx_kesop_##name, in, static_cast<int32_t>(limit), &target); \
    QX_KES_STEP(name)
#define QX_KES_FAST_jump(name)                                   \
  case qx_kesop_##name:                                          \
  op_##name:                                                     \
    step = qx_kesexec_fastgoto(qx_kesop_##name, in, static_cast<int32_t>(limit), &target); \
    QX_KES_STEP(name)
#define QX_KES_DISPATCHCASE(name, lo, hi, ex, fast) QX_KES_FAST_##fast(name)
      QX_KES_INSTRUCTIONS(QX_KES_DISPATCHCASE)
#undef QX_KES_DISPATCHCASE
#undef QX_KES_FAST_none
#undef QX_KES_FAST_arith
#undef QX_KES_FAST_compare
#undef QX_KES_FAST_move
#undef QX_KES_FAST_jump
      case qx_kesop_count + 1:
      pastend : {
        // The last instruction moved on past the end of its class: report it
        // there, as an instruction without executor.
        index = static_cast<int32_t>(limit) - 1;
        in = first + index;
        QX_KES_CALL(qx_kes_execinternalerror());
      }
      default:
      op_other : {
        QX_KES_CALL(in->executor ? in->executor() : qx_kes_execinternalerror());
      }
    }
  }
#undef QX_KES_FETCH
#undef QX_KES_DISPATCH
#undef QX_KES_CALL
#undef QX_KES_STEP
}

int32_t qx_kesexec_step(void) {
  qx_tkesposition& p = qx_kes_position;
  if (static_cast<uint32_t>(p.index) >= static_cast<uint32_t>(p.klass->nbinstruction)) {
    // Report it at the last instruction, as the run loop does.
    p.index = p.klass->nbinstruction - 1;
    p.instruction = p.klass->instruction + p.index;
    return qx_kes_execinternalerror();
  }
  return p.instruction->executor ? p.instruction->executor() : qx_kes_execinternalerror();
}

int32_t qx_kesexec_runswitch(void) { return run<false>(); }
int32_t qx_kesexec_rungoto(void) { return run<true>(); }

int32_t qx_kesexec_run(void) {
#ifdef QX_KES_SWITCH_DISPATCH
  return run<false>();
#else
  return run<true>();
#endif
}
