// qx_kesform: forms of the hottest instructions specialised by operand shape.
//
// Most instructions a compiled script runs are moves, arithmetic and
// compare-and-branch on plain variables and constants. For those the linker
// picks, per instruction, a form that knows the shape of each operand (an
// int, float or void variable, a constant, a constant jump target), and the
// fast run loop (qx_kesexec.cpp) does the work inline instead of calling the
// executor, which would test every operand's kind, type and element type
// again at each run. A form computes exactly what the executor computes: it
// is written with the same reads and stores, restricted to the shapes it
// accepts. The executor stays the reference; it runs every instruction
// without a form, and every instruction under the debugger.
//
// A form depends on an operand's variable index, type copy and element type,
// on a jump target's value and on the instruction's place in its class. So
// whatever changes operands chooses the forms of the class again: every link,
// the registration of a binding and the modification of a named constant.
// Variable cells and other constants are read when the form runs; a jump
// target is checked again then.
// Calls: the instruction list; used by the linker, the operations that change
// operands and the run loop (qx_kesexec.cpp).
#pragma once

#include <cstdint>

#include "qx_kes.h"
#include "qx_kesinstr.h"

// ---- Operand shapes ----

// What a form row accepts for an operand. i, v and f are plain variables of
// type int, void and float, w either of the word types (int or void), k a
// plain constant, t a plain constant whose int value is an instruction index
// of the class (a jump target), x an operand the form does not look at.
enum : int32_t {
  qx_kesshape_i,
  qx_kesshape_v,
  qx_kesshape_w,
  qx_kesshape_f,
  qx_kesshape_k,
  qx_kesshape_t,
  qx_kesshape_x,
};

// ---- The forms, declared once ----
//
// Rows: X(opcode, family, shape of operand 0, shape of operand 1); the form
// is named opcode_ab. Families: arith (d := d op s in the class of d), move
// (d := s in the class of d), compare (jump to operand 2, a target, when a op
// b holds in the class of a), jump (go to operand 0, a target).

// Integer arithmetic for word destinations, float arithmetic for float ones.
#define QX_KES_ARITHFORMS(X, op) \
  X(op, arith, w, w)             \
  X(op, arith, w, f)             \
  X(op, arith, w, k)             \
  X(op, arith, f, w)             \
  X(op, arith, f, f)             \
  X(op, arith, f, k)

// A constant source gives its int value to an int variable and its address
// form to a void one, so those two are separate rows.
#define QX_KES_MOVEFORMS(X) \
  X(mov, move, w, w)        \
  X(mov, move, w, f)        \
  X(mov, move, i, k)        \
  X(mov, move, v, k)        \
  X(mov, move, f, w)        \
  X(mov, move, f, f)        \
  X(mov, move, f, k)

// Signed for int, unsigned for void, IEEE for float comparisons.
#define QX_KES_COMPAREFORMS(X, op) \
  X(op, compare, i, w)             \
  X(op, compare, i, f)             \
  X(op, compare, i, k)             \
  X(op, compare, v, w)             \
  X(op, compare, v, f)             \
  X(op, compare, v, k)             \
  X(op, compare, f, w)             \
  X(op, compare, f, f)             \
  X(op, compare, f, k)

#define QX_KES_FORMS(X)               \
  QX_KES_ARITHFORMS(X, add)           \
  QX_KES_ARITHFORMS(X, sub)           \
  QX_KES_ARITHFORMS(X, mul)           \
  QX_KES_MOVEFORMS(X)                 \
  QX_KES_COMPAREFORMS(X, ifequ)       \
  QX_KES_COMPAREFORMS(X, ifnotequ)    \
  QX_KES_COMPAREFORMS(X, ifgreat)     \
  QX_KES_COMPAREFORMS(X, ifgreatequ)  \
  QX_KES_COMPAREFORMS(X, iflow)       \
  QX_KES_COMPAREFORMS(X, iflowequ)    \
  X(goto, jump, t, x)

// Form ids: 0 calls the instruction's executor.
enum qx_tkesformid : int32_t {
  qx_kesform_executor,
#define QX_KES_FORMENUM(opcode, family, a, b) qx_kesform_##opcode##_##a##b,
  QX_KES_FORMS(QX_KES_FORMENUM)
#undef QX_KES_FORMENUM
  qx_kesform_count
};

// ---- Choice ----

// The form for instruction index of a linked class: 0 unless the opcode, the
// operand count and every operand's shape match a row, the executor is the
// opcode's own, and the instruction is not the class's last (so a form that
// moves on never leaves the class). Takes untrusted classes.
int32_t qx_kesform_choose(const qx_tkesclass* c, int32_t index);
// Chooses the form of every instruction of a class whose operands and
// executors are set, and gives the forms that jump their target's offset:
// the run loop then reaches the next instruction with one load and one add,
// not through the operands, which would lengthen the chain of dependent
// loads every jump of a loop waits on.
void qx_kesform_link(qx_tkesclass* c);
// Name of a form ("add_wk"), "executor" for 0, null outside the list.
const char* qx_kesform_getname(int32_t form);

// ---- Bodies ----
//
// The reads and stores of the operand accesses (qx_kesexec.h) for one known
// shape each. The run loop instantiates the family templates per row.

// Value field of a plain variable operand.
inline uint32_t* qx_kesform_cell(const qx_tkesoperand* o) { return static_cast<uint32_t*>(qx_from32(o->voidvalue)); }

template <int32_t shape>
inline int32_t qx_kesform_readint(const qx_tkesoperand* o) {
  if constexpr (shape == qx_kesshape_k) return o->intvalue;
  else if constexpr (shape == qx_kesshape_f) return qx_ftoi(qx_bitsf(*qx_kesform_cell(o)));
  else return static_cast<int32_t>(*qx_kesform_cell(o));
}

template <int32_t shape>
inline float qx_kesform_readfloat(const qx_tkesoperand* o) {
  if constexpr (shape == qx_kesshape_k) return o->floatvalue;
  else if constexpr (shape == qx_kesshape_f) return qx_bitsf(*qx_kesform_cell(o));
  else return static_cast<float>(static_cast<int32_t>(*qx_kesform_cell(o)));
}

template <int32_t shape>
inline uint32_t qx_kesform_readaddress(const qx_tkesoperand* o) {
  if constexpr (shape == qx_kesshape_k) return o->voidvalue;
  else return static_cast<uint32_t>(qx_kesform_readint<shape>(o));
}

template <int32_t shape>
inline void qx_kesform_storeint(const qx_tkesoperand* o, int32_t v) {
  static_assert(shape != qx_kesshape_k, "constants take no store");
  if constexpr (shape == qx_kesshape_f) *qx_kesform_cell(o) = qx_fbits(static_cast<float>(v));
  else *qx_kesform_cell(o) = static_cast<uint32_t>(v);
}

template <int32_t shape>
inline void qx_kesform_storefloat(const qx_tkesoperand* o, float f) {
  static_assert(shape != qx_kesshape_k, "constants take no store");
  if constexpr (shape == qx_kesshape_f) *qx_kesform_cell(o) = qx_fbits(f);
  else *qx_kesform_cell(o) = static_cast<uint32_t>(qx_ftoi(f));
}

// add, sub and mul: 32-bit wrapping on words, single precision on floats.
template <int32_t op, typename T>
inline T qx_kesform_compute(T a, T b) {
  if constexpr (op == qx_kesop_add) return a + b;
  else if constexpr (op == qx_kesop_sub) return a - b;
  else return a * b;
}

template <int32_t op, typename T>
inline bool qx_kesform_holds(T a, T b) {
  if constexpr (op == qx_kesop_ifequ) return a == b;
  else if constexpr (op == qx_kesop_ifnotequ) return a != b;
  else if constexpr (op == qx_kesop_ifgreat) return a > b;
  else if constexpr (op == qx_kesop_ifgreatequ) return a >= b;
  else if constexpr (op == qx_kesop_iflow) return a < b;
  else return a <= b;
}

template <int32_t op, int32_t a, int32_t b>
inline void qx_kesform_arith(const qx_tkesoperand* o) {
  if constexpr (a == qx_kesshape_f) {
    qx_kesform_storefloat<a>(o, qx_kesform_compute<op>(qx_kesform_readfloat<a>(o), qx_kesform_readfloat<b>(o + 1)));
  } else {
    uint32_t x = static_cast<uint32_t>(qx_kesform_readint<a>(o));
    uint32_t y = static_cast<uint32_t>(qx_kesform_readint<b>(o + 1));
    qx_kesform_storeint<a>(o, static_cast<int32_t>(qx_kesform_compute<op>(x, y)));
  }
}

template <int32_t op, int32_t a, int32_t b>
inline void qx_kesform_move(const qx_tkesoperand* o) {
  // A word destination may be int or void only while the source reads the
  // same in both classes, which a constant does not.
  static_assert(a != qx_kesshape_w || b != qx_kesshape_k, "int and void destinations read constants differently");
  if constexpr (a == qx_kesshape_f) qx_kesform_storefloat<a>(o, qx_kesform_readfloat<b>(o + 1));
  else if constexpr (a == qx_kesshape_v) qx_kesform_storeint<a>(o, static_cast<int32_t>(qx_kesform_readaddress<b>(o + 1)));
  else qx_kesform_storeint<a>(o, qx_kesform_readint<b>(o + 1));
}

template <int32_t op, int32_t a, int32_t b>
inline bool qx_kesform_compare(const qx_tkesoperand* o) {
  if constexpr (a == qx_kesshape_f)
    return qx_kesform_holds<op>(qx_kesform_readfloat<a>(o), qx_kesform_readfloat<b>(o + 1));
  else if constexpr (a == qx_kesshape_v)
    return qx_kesform_holds<op>(qx_kesform_readaddress<a>(o), qx_kesform_readaddress<b>(o + 1));
  else
    return qx_kesform_holds<op>(qx_kesform_readint<a>(o), qx_kesform_readint<b>(o + 1));
}
