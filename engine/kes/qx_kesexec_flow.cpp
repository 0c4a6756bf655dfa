// Control flow and calls: nop, goto, gosub, callfunction, callkesfunction,
// return, ret, end, breakpoint and callcfunction.
//
// The call stack holds return indexes above the marker -1 that every run of
// the execute loop puts under itself. Jumps and returns check their target
// like callfunction does, so the position never leaves the running class.
#include "qx_kesexec.h"

#include "qx_sys.h"

int32_t qx_kes_execnop(void) {
  qx_kesexec_next();
  return 0;
}

int32_t qx_kes_execgoto(void) {
  int32_t target = qx_kesexec_readint(qx_kesexec_operand(0));
  if (!qx_kesexec_isvalidtarget(target)) return qx_kesexec_fault("Error: 'goto' pointer to an invalid address", 1);
  qx_kesexec_jump(target);
  return 0;
}

int32_t qx_kes_execgosub(void) {
  qx_kesexec_reservecall("Warning: 'gosub' stack overflow");
  int32_t target = qx_kesexec_readint(qx_kesexec_operand(0));
  if (!qx_kesexec_isvalidtarget(target)) return qx_kesexec_fault("Error: 'gosub' pointer to an invalid address", 1);
  qx_kes_machine.callstack[qx_kes_machine.calltop++] = qx_kes_position.index + 1;
  qx_kesexec_jump(target);
  return 0;
}

namespace {

// Copies operands first..count-1 onto the data stack, the first deepest,
// after growing it by a quarter plus count when it lacks room.
void pusharguments(int32_t first, const char* warning) {
  const qx_tkesinstruction* in = qx_kesexec_instruction();
  int32_t n = in->nboperand;
  if (qx_kes_machine.datatop + n >= qx_kes_machine.datacapacity) qx_kesexec_growdata(warning, n);
  qx_tkesvariable* cell = qx_kes_machine.datastack + qx_kes_machine.datatop;
  for (int32_t i = first; i < n; ++i) qx_kesexec_fillcell(cell++, in->operand + i);
  qx_kes_machine.datatop += n - first;
}

}  // namespace

int32_t qx_kes_execcallfunction(void) {
  qx_kesexec_reservecall("Warning: 'callfunction' stack overflow");
  pusharguments(1, "Warning: callfunction() stackdata overflow");
  int32_t target = qx_kesexec_readint(qx_kesexec_operand(0));
  if (!qx_kesexec_isvalidtarget(target))
    return qx_kesexec_fault("Error: 'callfunction' pointer to an invalid address", 1);
  qx_kes_machine.callstack[qx_kes_machine.calltop++] = qx_kes_position.index + 1;
  qx_kesexec_jump(target);
  return 0;
}

namespace {

// Pops the entry a call pushed for itself and continues after it. Should a
// nested run have left the stack without that entry, the run stops there
// rather than jump outside the class.
int32_t resume(const char* fault) {
  int32_t back = qx_kes_machine.calltop > 0 ? qx_kes_machine.callstack[qx_kes_machine.calltop - 1] : -1;
  if (!qx_kesexec_isvalidtarget(back)) return qx_kesexec_fault(fault, 1);
  --qx_kes_machine.calltop;
  qx_kesexec_jump(back);
  qx_kesexec_next();
  return 0;
}

}  // namespace

int32_t qx_kes_execcallkesfunction(void) {
  // A class operand may come from a variable: only a class of the class
  // table counts.
  qx_tkesclass* callee = qx_kes_findclass(qx_kesexec_readaddress(qx_kesexec_operand(0)));
  if (!callee) {
    qx_kesexec_next();
    return 0;
  }
  qx_tkesclass* caller = qx_kes_position.klass;
  qx_kesexec_reservecall("Warning: 'callkesfunction' stack overflow");
  pusharguments(2, "Warning: callkesfunction() stackdata overflow");
  qx_kes_machine.callstack[qx_kes_machine.calltop++] = qx_kes_position.index;
  int32_t entry = qx_kesexec_readint(qx_kesexec_operand(1));
  qx_kes_execute(callee, entry, 0, 0.0f, 0);
  // The nested run restored the position it found; the entry pushed above
  // names this instruction whatever happened meanwhile.
  qx_kes_position.klass = caller;
  // A nested run refused for its depth stops this run at the call too (the
  // execute loop drops the entry pushed above), and every run around it.
  if (qx_kes_position.unwinding) return -1;
  return resume("Error: 'callkesfunction' stack corrupted");
}

namespace {

// Result registers from operand 0 by its value class.
void setresultfrom(const qx_tkesoperand* o) {
  int32_t c = qx_kesexec_valueclass(o);
  if (c == qx_kesclass_float)
    qx_kesexec_setresultfloat(qx_kesexec_readfloat(o));
  else if (c == qx_kesclass_void)
    qx_kesexec_setresultint(static_cast<int32_t>(qx_kesexec_readaddress(o)));
  else
    qx_kesexec_setresultint(qx_kesexec_readint(o));
}

// Pops a return index and goes there; at the run's marker (or on an empty
// stack) stops the run and leaves the marker for the execute loop.
int32_t returnto(const char* fault) {
  if (qx_kes_machine.calltop <= 0 || qx_kes_machine.callstack[qx_kes_machine.calltop - 1] == -1) return -1;
  int32_t back = qx_kes_machine.callstack[--qx_kes_machine.calltop];
  if (!qx_kesexec_isvalidtarget(back)) return qx_kesexec_fault(fault, 1);
  qx_kesexec_jump(back);
  return 0;
}

}  // namespace

int32_t qx_kes_execreturn(void) {
  setresultfrom(qx_kesexec_operand(0));
  return returnto("Error: 'return' pointer to an invalid address");
}

int32_t qx_kes_execret(void) { return returnto("Error: 'ret' pointer to an invalid address"); }

int32_t qx_kes_execend(void) {
  setresultfrom(qx_kesexec_operand(0));
  // Every return index of this run goes, so that its marker is on top when
  // the execute loop looks.
  while (qx_kes_machine.calltop > 0 && qx_kes_machine.callstack[qx_kes_machine.calltop - 1] != -1) --qx_kes_machine.calltop;
  return -1;
}

int32_t qx_kes_execbreakpoint(void) {
  qx_kesexec_next();
  qx_kes_machine.debugstate = 1;
  return 0;
}

int32_t qx_kes_execcallcfunction(void) {
  const qx_tkesoperand* f = qx_kesexec_operand(0);
  const qx_tkesfunction* fn = qx_kes_getfunction(f->voidvalue);
  if (!fn || !fn->function) {
    qx_kesexec_next();
    return 0;
  }
  qx_kesexec_reservecall("Warning: 'callcfunction' stack overflow");
  qx_tkesclass* caller = qx_kes_position.klass;
  qx_kes_machine.callstack[qx_kes_machine.calltop++] = qx_kes_position.index;
  // The operand's result type says whether to call; the function is called
  // through the signature it was registered with, so a changed operand can
  // never call it through the wrong one.
  if (static_cast<uint32_t>(f->intvalue) <= 2) {
    if (fn->type == 1)
      qx_kesexec_setresultfloat(reinterpret_cast<float (*)()>(fn->function)());
    else if (fn->type == 2)
      qx_kesexec_setresultint(static_cast<int32_t>(reinterpret_cast<qx_addr32 (*)()>(fn->function)()));
    else
      qx_kesexec_setresultint(reinterpret_cast<int32_t (*)()>(fn->function)());
  }
  // A binding may run scripts of its own; the entry pushed above brings the
  // position back to this instruction whatever they left current.
  qx_kes_position.klass = caller;
  if (qx_kes_position.unwinding) return -1;  // as for callkesfunction
  return resume("Error: 'callcfunction' stack corrupted");
}
