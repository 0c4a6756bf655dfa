// qx_kesexec: the executors of the Kes instructions and the operand accesses
// they share with the argument access of script bindings.
//
// An executor runs the current instruction of the machine (qx_kes.h): it
// reads its operands through the five accesses below, does its work, moves
// the current position (next instruction or a jump) and returns 0, or returns
// -1 to stop the run. The executors live in qx_kesexec_*.cpp by family; this
// pair holds the typed elements, the services the executors share and the
// fast run loop, which dispatches on each instruction's form (switch or
// computed goto, chosen when the engine is built).
//
// Operand values are 32-bit script cells. An operand is a plain variable
// (variable index >= 0, its void value the script address of the variable's
// value field, its int value the variable's type), a constant (variable
// index < 0: the constant kind, with int, float and void forms of its value)
// or a typed element (element type 1 to 15) at base + byte offset, the base
// being the constant's void value or the variable's raw 32 bits. Elements are
// read and written only when [address, address + width) lies in the script
// address space; anything else, a null base included, reads 0 and takes no
// write.
#pragma once

#include <cstdint>

#include "qx_kesstate.h"
#include "qx_kesinstr.h"
#include "qx_types.h"

// ---- The executors ----

#define QX_KES_EXECDECL(name, lo, hi, ex) int32_t qx_kes_exec##name(void);
QX_KES_INSTRUCTIONS(QX_KES_EXECDECL)
#undef QX_KES_EXECDECL
// Runs in place of a missing executor (an instruction without one, or an
// opcode or operand count that no instruction has): prints "Internal error"
// and stops the run.
int32_t qx_kes_execinternalerror(void);

// ---- Value classes ----

enum : int32_t {
  qx_kesclass_int = 0,    // 32-bit signed arithmetic
  qx_kesclass_float = 1,  // single precision
  qx_kesclass_void = 2,   // 32-bit address, compared unsigned
};

// Element type of an operand, or 0 when it stands for itself (types outside
// 1..15, as a damaged class may hold, count as 0).
inline int32_t qx_kesexec_element(const qx_tkesoperand* o) {
  return static_cast<uint32_t>(o->elementtype) - 1u < 15u ? o->elementtype : 0;
}

// Class of an element type 1..15: int, float, int, void, then int for the
// integer widths and float for the float widths.
inline int32_t qx_kesexec_elementclass(int32_t e) {
  // bit e set: float element; e == 4: void element.
  if ((0xE004u >> e) & 1u) return qx_kesclass_float;
  return e == 4 ? qx_kesclass_void : qx_kesclass_int;
}

// Class of a constant kind: float for -2, void for the address kinds -3 and
// -5..-10, -12..-16, int for the rest (-1, -4, -11, -17 and unknown kinds).
inline int32_t qx_kesexec_constclass(int32_t kind) {
  if (kind == -2) return qx_kesclass_float;
  if ((kind <= -5 && kind >= -10) || (kind <= -12 && kind >= -16) || kind == -3) return qx_kesclass_void;
  return qx_kesclass_int;
}

// The value class: element type first, then a variable's type, then the
// constant kind. Moves, arithmetic, returns and comparisons choose by it.
inline int32_t qx_kesexec_valueclass(const qx_tkesoperand* o) {
  int32_t e = qx_kesexec_element(o);
  if (e) return qx_kesexec_elementclass(e);
  if (o->variable >= 0) {
    if (o->intvalue == 0) return qx_kesclass_int;
    return o->intvalue == 1 ? qx_kesclass_float : qx_kesclass_void;
  }
  return qx_kesexec_constclass(o->variable);
}

// The class in which the comparison branches read their operands: the value
// class, except that a bound function (kind -15) compares as an int (its
// result type), not as the function's id.
inline int32_t qx_kesexec_compareclass(const qx_tkesoperand* o) {
  if (o->variable == QX_KES_FUNCTION && !qx_kesexec_element(o)) return qx_kesclass_int;
  return qx_kesexec_valueclass(o);
}

// Type of the data-stack cell that receives the operand's value: the
// element type is not looked at; a variable gives its type, a constant the
// class of its kind.
inline int32_t qx_kesexec_celltype(const qx_tkesoperand* o) {
  if (o->variable >= 0) return o->intvalue;
  return qx_kesexec_constclass(o->variable);
}

// ---- Typed elements ----

// Address of an element operand's element: base + offset, 32-bit wrap.
qx_addr32 qx_kesexec_elementaddress(const qx_tkesoperand* o);
// Element read as int (integer types extended, float types truncated).
int32_t qx_kesexec_elementreadint(const qx_tkesoperand* o);
// Element read as float (integer types from their signed 32-bit value).
float qx_kesexec_elementreadfloat(const qx_tkesoperand* o);
// Element written from an int (float types receive it converted).
void qx_kesexec_elementstoreint(const qx_tkesoperand* o, int32_t v);
// Element written from a float (integer types receive it truncated).
void qx_kesexec_elementstorefloat(const qx_tkesoperand* o, float f);

// Raw typed access for the peek and poke instructions (e: element type
// 1..15). A peek gives 1 and a float in *fv for the float types, else 0 and
// the 32-bit int in *iv; a poke stores iv or fv (isfloat says which) with the
// element's conversion.
int32_t qx_kesexec_peek(qx_addr32 base, int32_t offset, int32_t e, int32_t* iv, float* fv);
void qx_kesexec_poke(qx_addr32 base, int32_t offset, int32_t e, int32_t iv, float fv, int32_t isfloat);

// ---- The five operand accesses ----

// Value field of a plain variable operand.
inline uint32_t* qx_kesexec_cell(const qx_tkesoperand* o) {
  return static_cast<uint32_t*>(qx_from32(o->voidvalue));
}

inline int32_t qx_kesexec_readint(const qx_tkesoperand* o) {
  if (qx_kesexec_element(o)) return qx_kesexec_elementreadint(o);
  if (o->variable < 0) return o->intvalue;
  uint32_t v = *qx_kesexec_cell(o);
  if (o->intvalue == 1) return qx_ftoi(qx_bitsf(v));
  return o->intvalue == 0 || o->intvalue == 2 ? static_cast<int32_t>(v) : 0;
}

inline float qx_kesexec_readfloat(const qx_tkesoperand* o) {
  if (qx_kesexec_element(o)) return qx_kesexec_elementreadfloat(o);
  if (o->variable < 0) return o->floatvalue;
  uint32_t v = *qx_kesexec_cell(o);
  if (o->intvalue == 1) return qx_bitsf(v);
  return o->intvalue == 0 || o->intvalue == 2 ? static_cast<float>(static_cast<int32_t>(v)) : 0.0f;
}

// As readint, except that a constant gives its void value (the address form
// of labels, data labels, texts, classes and bound functions).
inline uint32_t qx_kesexec_readaddress(const qx_tkesoperand* o) {
  if (o->variable < 0 && !qx_kesexec_element(o)) return o->voidvalue;
  return static_cast<uint32_t>(qx_kesexec_readint(o));
}

// Stores into a plain constant do nothing.
inline void qx_kesexec_storeint(const qx_tkesoperand* o, int32_t v) {
  if (qx_kesexec_element(o)) return qx_kesexec_elementstoreint(o, v);
  if (o->variable < 0) return;
  if (o->intvalue == 1)
    *qx_kesexec_cell(o) = qx_fbits(static_cast<float>(v));
  else if (o->intvalue == 0 || o->intvalue == 2)
    *qx_kesexec_cell(o) = static_cast<uint32_t>(v);
}

inline void qx_kesexec_storefloat(const qx_tkesoperand* o, float f) {
  if (qx_kesexec_element(o)) return qx_kesexec_elementstorefloat(o, f);
  if (o->variable < 0) return;
  if (o->intvalue == 1)
    *qx_kesexec_cell(o) = qx_fbits(f);
  else if (o->intvalue == 0 || o->intvalue == 2)
    *qx_kesexec_cell(o) = static_cast<uint32_t>(qx_ftoi(f));
}

// ---- Table and run loop ----

// One step of the debug-mode loop: the current instruction's executor, or
// the internal error when the position has moved past the class's last
// instruction or the instruction has no executor.
int32_t qx_kesexec_step(void);
// The fast run loop: from the current instruction, counts and runs
// instructions until one stops the run; returns the stopping value. It is
// the execute loop's path when debug mode is off, and takes the forms the
// linker chose (qx_kesform.h) in place of their executors. Both dispatch
// forms are built; qx_kesexec_run is the one chosen for this build.
int32_t qx_kesexec_runswitch(void);
int32_t qx_kesexec_rungoto(void);
int32_t qx_kesexec_run(void);

// ---- Machine access shared by the executor families ----

// The running instruction (never null while an executor runs).
inline qx_tkesinstruction* qx_kesexec_instruction() { return qx_kes_position.instruction; }
// Operand i of the running instruction.
inline const qx_tkesoperand* qx_kesexec_operand(int32_t i) { return qx_kes_position.instruction->operand + i; }
// Moves to the next instruction of the running class.
inline void qx_kesexec_next() {
  ++qx_kes_position.index;
  ++qx_kes_position.instruction;
}
// Moves to instruction t of the running class (t already checked).
inline void qx_kesexec_jump(int32_t t) {
  qx_kes_position.index = t;
  qx_kes_position.instruction = qx_kes_position.klass->instruction + t;
}
// 1 when t is an instruction index of the running class.
inline int32_t qx_kesexec_isvalidtarget(int32_t t) {
  return t >= 0 && t < qx_kes_position.klass->nbinstruction;
}
// The result registers $d0, $f0, $a0 (value fields only).
inline void qx_kesexec_setresult(int32_t d, float f, uint32_t a) {
  qx_tkesvariable* r = qx_kes_machine.variable;
  r[0].value = static_cast<uint32_t>(d);
  r[1].value = qx_fbits(f);
  r[2].value = a;
}
// Result registers from an int or address value / from a float value.
inline void qx_kesexec_setresultint(int32_t v) { qx_kesexec_setresult(v, static_cast<float>(v), static_cast<uint32_t>(v)); }
inline void qx_kesexec_setresultfloat(float f) {
  int32_t i = qx_ftoi(f);
  qx_kesexec_setresult(i, f, static_cast<uint32_t>(i));
}

// Prints a fault of the running instruction (message, the class's name, the
// instruction's line) and puts the debugger into single step; returns -1
// when the fault stops the run, else 0 (the position stays on the
// instruction either way).
int32_t qx_kesexec_fault(const char* message, int32_t stop);
// Makes room for one more call-stack entry: a full stack grows by a quarter
// of its capacity and at least one entry, after the warning in debug mode.
void qx_kesexec_reservecall(const char* warning);
// Grows the data stack by a quarter of its capacity plus extra entries (at
// least one), after the warning in debug mode. The caller decides when.
void qx_kesexec_growdata(const char* warning, int32_t extra);
// Fills a data-stack cell with an operand's cell type and value.
void qx_kesexec_fillcell(qx_tkesvariable* cell, const qx_tkesoperand* o);
// Stores a data-stack cell into an operand (int or void cell as int, float
// cell as float; cells of other types store nothing).
void qx_kesexec_storecell(const qx_tkesoperand* o, const qx_tkesvariable* cell);
