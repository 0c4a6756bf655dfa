#include "qx_kesexec.h"

#include <cstring>

#include "qx_kesform.h"
#include "qx_sys.h"

// ---- Typed elements ----

namespace {

// Bytes an element of each type occupies (index: element type 0..15). The
// 64-bit integer types move their low word only.
const uint8_t elementwidth[16] = {0, 4, 4, 4, 4, 1, 1, 2, 2, 4, 4, 4, 4, 2, 4, 8};

// Host pointer to width bytes at base + offset, or null when the base is
// null or the bytes do not all lie in the script address space.
uint8_t* elementhost(qx_addr32 base, int32_t offset, int32_t e) {
  if (!base) return nullptr;
  qx_addr32 a = base + static_cast<uint32_t>(offset);
  if (!qx_is32range(a, elementwidth[e])) return nullptr;
  return static_cast<uint8_t*>(qx_from32(a));
}

// Reads an element: integer types leave their 32-bit value in *iv and give
// 0, float types leave their float in *fv and give 1. Unreadable elements
// read as 0 of their kind.
int32_t elementread(qx_addr32 base, int32_t offset, int32_t e, int32_t* iv, float* fv) {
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
void elementwrite(qx_addr32 base, int32_t offset, int32_t e, int32_t iv, float fv, int32_t isfloat) {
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
qx_addr32 elementbase(const qx_tkesoperand* o) {
  return o->variable < 0 ? o->voidvalue : *qx_kesexec_cell(o);
}

}  // namespace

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

namespace {

// Messages about the running instruction carry its class's name and line.
void printhere(const char* message) {
  const qx_tkesposition& p = qx_kes_position;
  qx_kes_printerror(message, p.klass ? p.klass->name : nullptr, p.klass && p.instruction ? p.instruction->line : 0);
}

}  // namespace

int32_t qx_kesexec_fault(const char* message, int32_t stop) {
  printhere(message);
  qx_kes_machine.debugstate = 1;
  if (!stop) return 0;
  qx_kes_position.faulted = 1;
  return -1;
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

int32_t qx_kes_execrem(void) { return qx_kes_execinternalerror(); }

namespace {

// The dispatch body, written once and built twice: as a loop around a switch
// over the instruction's form, and as threaded code where every case ends
// with its own fetch and jump through a table of label addresses. Form 0
// calls the executor (the internal error when there is none); the others do
// their instruction inline (qx_kesform.h).
//
// The current instruction and the counter stay in registers while forms run:
// a form never stops the run and reads neither. Before an executor runs, the
// machine's position and counter are brought up to date, and after it they
// are read back with the class it left current. A form that moves on never
// leaves its class (the linker gives none to a class's last instruction) and
// a form's jump target is checked here; only an executor can move past the
// end, which the check after it catches.
template <bool threaded>
int32_t run() {
#define QX_KES_LABEL(opcode, family, a, b) &&form_##opcode##_##a##b,
  static void* const labels[qx_kesform_count] = {&&executor, QX_KES_FORMS(QX_KES_LABEL)};
#undef QX_KES_LABEL
  qx_tkesposition& p = qx_kes_position;
  const qx_tkesinstruction* first = p.klass->instruction;
  const qx_tkesinstruction* in = p.instruction;
  uint32_t limit = static_cast<uint32_t>(p.klass->nbinstruction);
  uint32_t span = limit * static_cast<uint32_t>(sizeof(qx_tkesinstruction));  // bytes of the class's instructions
  uint32_t counted = static_cast<uint32_t>(qx_kes_machine.nbexecuted);
  int32_t r;
  if (static_cast<uint32_t>(p.index) >= limit) goto pastend;
#define QX_KES_DISPATCH()              \
  ++counted;                           \
  if constexpr (threaded) {            \
    goto* labels[in->form];            \
  } else {                             \
    continue;                          \
  }
#define QX_KES_NEXT() \
  ++in;               \
  QX_KES_DISPATCH();
#define QX_KES_JUMP()                                                              \
  if (static_cast<uint32_t>(in->jumpoffset) >= span) goto executor;                \
  in = reinterpret_cast<const qx_tkesinstruction*>(                                \
      reinterpret_cast<const char*>(first) + static_cast<uint32_t>(in->jumpoffset)); \
  QX_KES_DISPATCH();
#define QX_KES_FAMILY_arith(op, a, b) \
  qx_kesform_arith<op, a, b>(in->operand); \
  QX_KES_NEXT();
#define QX_KES_FAMILY_move(op, a, b) \
  qx_kesform_move<op, a, b>(in->operand); \
  QX_KES_NEXT();
#define QX_KES_FAMILY_compare(op, a, b)             \
  if (!qx_kesform_compare<op, a, b>(in->operand)) { \
    QX_KES_NEXT();                                  \
  }                                                 \
  QX_KES_JUMP();
#define QX_KES_FAMILY_jump(op, a, b) QX_KES_JUMP();
  ++counted;
  if constexpr (threaded) goto* labels[in->form];
  for (;;) {
    switch (in->form) {
#define QX_KES_CASE(opcode, family, a, b)    \
  case qx_kesform_##opcode##_##a##b:          \
  form_##opcode##_##a##b : {                  \
    QX_KES_FAMILY_##family(qx_kesop_##opcode, qx_kesshape_##a, qx_kesshape_##b) \
  }
      QX_KES_FORMS(QX_KES_CASE)
#undef QX_KES_CASE
      default:
      executor : {
        p.index = static_cast<int32_t>(in - first);
        p.instruction = const_cast<qx_tkesinstruction*>(in);
        qx_kes_machine.nbexecuted = static_cast<int32_t>(counted);
        r = in->executor ? in->executor() : qx_kes_execinternalerror();
        if (r) return r;
        counted = static_cast<uint32_t>(qx_kes_machine.nbexecuted);
        in = p.instruction;
        first = p.klass->instruction;
        limit = static_cast<uint32_t>(p.klass->nbinstruction);
        span = limit * static_cast<uint32_t>(sizeof(qx_tkesinstruction));
        if (static_cast<uint32_t>(p.index) >= limit) goto pastend;
        QX_KES_DISPATCH();
      }
    }
  }
pastend:
  // The last instruction moved on past the end of its class: report it
  // there, as an instruction without executor. Counted as one more step.
  p.index = static_cast<int32_t>(limit) - 1;
  p.instruction = p.klass->instruction + p.index;
  qx_kes_machine.nbexecuted = static_cast<int32_t>(counted + 1);
  return qx_kes_execinternalerror();
#undef QX_KES_DISPATCH
#undef QX_KES_NEXT
#undef QX_KES_JUMP
#undef QX_KES_FAMILY_arith
#undef QX_KES_FAMILY_move
#undef QX_KES_FAMILY_compare
#undef QX_KES_FAMILY_jump
}

}  // namespace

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
