// Registers and stacks: pushreg, popreg, setreg, getstackpointer, push, pop,
// pushstring, popstring, get and put.
//
// Register set n is the variables 3n ($dn), 3n + 1 ($fn) and 3n + 2 ($an).
// Depth k on the data stack counts from the top: depth 0 is the top cell.
#include "qx_kesexec.h"

#include "qx_kes.h"
#include "qx_sys.h"
#include "qx_xarray.h"

namespace {

// Register set number of operand 0, or -1 after reporting a bad one. In
// debug mode, with a debugger that can hold the machine, the run stays on
// the instruction for it; otherwise the run stops, since nothing would ever
// move it on.
int32_t registerset(const char* fault, int32_t* stop) {
  int32_t n = qx_kesexec_readint(qx_kesexec_operand(0));
  if (n >= 0 && n <= 127) return n;
  bool wait = qx_sys_getdebugmode() != 0 && qx_kes_candebuggerstop();
  *stop = qx_kesexec_fault(fault, wait ? 0 : 1);
  return -1;
}

}  // namespace

int32_t qx_kes_execpushreg(void) {
  if (qx_kes_machine.datatop + 3 > qx_kes_machine.datacapacity) qx_kesexec_growdata("Warning: 'pushreg' stackdata overflow", 3);
  int32_t stop;
  int32_t n = registerset("Error: 'pushreg' register index not valid", &stop);
  if (n < 0) return stop;
  const qx_tkesvariable* r = qx_kes_machine.variable + 3 * n;
  qx_tkesvariable* cell = qx_kes_machine.datastack + qx_kes_machine.datatop;
  for (int32_t i = 0; i < 3; ++i) {
    cell[i].type = i;
    cell[i].value = r[i].value;
  }
  qx_kes_machine.datatop += 3;
  qx_kesexec_next();
  return 0;
}

namespace {

// Raw value of a cell as an int register holds it.
uint32_t cellasint(const qx_tkesvariable* c) {
  return c->type == qx_kesclass_float ? static_cast<uint32_t>(qx_ftoi(qx_bitsf(c->value))) : c->value;
}

}  // namespace

int32_t qx_kes_execpopreg(void) {
  if (qx_kes_machine.datatop < 3) return qx_kesexec_fault("Error: 'popreg' stackdata empty", 1);
  int32_t stop;
  int32_t n = registerset("Error: 'popreg' register index not valid", &stop);
  if (n < 0) return stop;
  qx_tkesvariable* r = qx_kes_machine.variable + 3 * n;
  const qx_tkesvariable* cell = qx_kes_machine.datastack + qx_kes_machine.datatop - 3;
  r[2].value = cellasint(cell + 2);
  r[1].value = cell[1].type == qx_kesclass_float ? cell[1].value
                                                   : qx_fbits(static_cast<float>(static_cast<int32_t>(cell[1].value)));
  r[0].value = cellasint(cell);
  qx_kes_machine.datatop -= 3;
  qx_kesexec_next();
  return 0;
}

int32_t qx_kes_execsetreg(void) {
  int32_t stop;
  int32_t n = registerset("Error: 'setreg' register index not valid", &stop);
  if (n < 0) return stop;
  const qx_tkesoperand* v = qx_kesexec_operand(1);
  qx_tkesvariable* r = qx_kes_machine.variable + 3 * n;
  r[0].value = static_cast<uint32_t>(qx_kesexec_readint(v));
  r[1].value = qx_fbits(qx_kesexec_readfloat(v));
  r[2].value = qx_kesexec_readaddress(v);
  qx_kesexec_next();
  return 0;
}

int32_t qx_kes_execgetstackpointer(void) {
  qx_kesexec_storeint(qx_kesexec_operand(0), qx_kes_machine.datatop);
  qx_kesexec_next();
  return 0;
}

int32_t qx_kes_execpush(void) {
  if (qx_kes_machine.datatop >= qx_kes_machine.datacapacity) qx_kesexec_growdata("Warning: 'push' stackdata overflow", 0);
  qx_kesexec_fillcell(qx_kes_machine.datastack + qx_kes_machine.datatop, qx_kesexec_operand(0));
  ++qx_kes_machine.datatop;
  qx_kesexec_next();
  return 0;
}

int32_t qx_kes_execpop(void) {
  if (qx_kes_machine.datatop <= 0) return qx_kesexec_fault("Error: 'pop' stackdata empty", 1);
  const qx_tkesoperand* d = qx_kesexec_operand(0);
  --qx_kes_machine.datatop;
  if (d->variable != -1) qx_kesexec_storecell(d, qx_kes_machine.datastack + qx_kes_machine.datatop);
  qx_kesexec_next();
  return 0;
}

namespace {

// Cell at the depth given by operand 1, or null after reporting a bad depth.
qx_tkesvariable* cellatdepth(const char* fault) {
  int32_t k = qx_kesexec_readint(qx_kesexec_operand(1));
  if (k < 0 || k >= qx_kes_machine.datatop) {
    qx_kesexec_fault(fault, 1);
    return nullptr;
  }
  return qx_kes_machine.datastack + qx_kes_machine.datatop - 1 - k;
}

}  // namespace

int32_t qx_kes_execget(void) {
  const qx_tkesvariable* cell = cellatdepth("Error: 'get' index out of range");
  if (!cell) return -1;
  const qx_tkesoperand* d = qx_kesexec_operand(0);
  if (d->variable != -1) qx_kesexec_storecell(d, cell);
  qx_kesexec_next();
  return 0;
}

int32_t qx_kes_execput(void) {
  qx_tkesvariable* cell = cellatdepth("Error: 'put' index out of range");
  if (!cell) return -1;
  qx_kesexec_fillcell(cell, qx_kesexec_operand(0));
  qx_kesexec_next();
  return 0;
}

int32_t qx_kes_execpushstring(void) {
  if (!qx_kes_position.stringstack) qx_kes_position.stringstack = qx_xarray_newfreelist(512, "sources/qx_kes", __LINE__);
  void* text = qx_kes_position.stringstack ? qx_xarray_insertcell(qx_kes_position.stringstack, 0, "sources/qx_kes", __LINE__) : nullptr;
  qx_kesexec_storeint(qx_kesexec_operand(0), static_cast<int32_t>(qx_to32(text)));
  qx_kesexec_next();
  return 0;
}

int32_t qx_kes_execpopstring(void) {
  if (qx_kes_position.stringstack) qx_xarray_deletecell(qx_kes_position.stringstack, 0, "sources/qx_kes", __LINE__);
  qx_kesexec_next();
  return 0;
}
