// qx_kesexecute: the execute loop, with the debugger's stepping states.
//
// A run pushes the caller's index (when nested) and a -1 marker on the call
// stack, then calls the current instruction's executor until one returns
// non-zero. Executors move the position themselves. Outside debug mode the
// loop is a counter increment and one indirect call per instruction; debug
// mode is read once per run.
#include "qx_kes.h"

#include "qx_kesexec.h"
#include "qx_stringarray.h"
#include "qx_sys.h"
#include "qx_xarray.h"
#include "qx_kesstate.h"

namespace {

constinit qx_tkesdebugger debugger = nullptr;
constinit qx_tkesdebuggercanstop debuggercanstop = nullptr;

// Calls the debugger at the current position with the result registers
// saved around it, and returns its code.
int32_t askdebugger() {
  qx_tkesvariable* r = qx_kes_machine.variable;
  uint32_t d0 = r[0].value, f0 = r[1].value, a0 = r[2].value;
  if (!debugger) return -2;
  int32_t code = debugger(qx_kes_position.klass, qx_kes_position.index);
  r = qx_kes_machine.variable;
  if (r && qx_kes_machine.nbvariable >= 3) {
    r[0].value = d0;
    r[1].value = f0;
    r[2].value = a0;
  }
  return code;
}

// Sets the debugger state from a code (0 step, -1 over, -2 run, n run to n);
// -3 (terminate) leaves the state at 0 and is answered by the caller.
void applycode(int32_t code) {
  qx_tkesmachine& m = qx_kes_machine;
  switch (code) {
    case 0: m.debugstate = 1; break;
    case -1: m.debugstate = 2; m.breakindex = m.calltop; break;
    case -2: case -3: m.debugstate = 0; break;
    default:
      m.debugstate = 3;
      m.breakclass = qx_kes_position.klass;
      m.breakindex = code;
      break;
  }
}

bool pushcall(int32_t entry, const char* warning, const char* text, int32_t line) {
  qx_tkesmachine& m = qx_kes_machine;
  if (m.calltop >= m.callcapacity) {
    if (warning && qx_sys_getdebugmode()) qx_kes_printerror(warning, text, line);
    qx_kes_growcallstack();
    if (m.calltop >= m.callcapacity) return false;
  }
  m.callstack[m.calltop++] = entry;
  return true;
}

bool atbreakpoint() {
  const qx_tkesmachine& m = qx_kes_machine;
  return m.breakclass == qx_kes_position.klass && m.breakindex == qx_kes_position.index;
}

// The debug-mode loop; returns when an executor stopped the run or the
// debugger terminated it.
void debugloop() {
  qx_tkesmachine& m = qx_kes_machine;
  for (;;) {
    bool step = true;
    if (m.debugstate == 3 && atbreakpoint()) m.debugstate = 1;
    if (m.debugstate == 2 && m.calltop <= m.breakindex) m.debugstate = 1;
    if (m.debugstate == 1) {
      int32_t code = askdebugger();
      applycode(code);
      if (code == -3) return;
    }
    while (step) {
      ++m.nbexecuted;
      if (qx_kesexec_step() == 0) break;
      // The run stops here; the debugger may look once more.
      step = false;
      if ((m.debugstate == 2 && m.calltop <= m.breakindex) || m.debugstate == 1) {
        m.debugstate = 1;
        applycode(askdebugger());
        return;
      }
      if (m.debugstate == 3 && atbreakpoint()) {
        // The stopping instruction is the breakpoint: stop there and run it again.
        m.debugstate = 1;
        int32_t code = askdebugger();
        applycode(code);
        if (code == -3) return;
        step = true;
        continue;
      }
      return;
    }
  }
}

}  // namespace

void qx_kes_setdebugger(qx_tkesdebugger hook, qx_tkesdebuggercanstop canstop) {
  debugger = hook;
  debuggercanstop = canstop;
}

int32_t qx_kes_candebuggerstop() { return debugger && debuggercanstop && debuggercanstop() ? 1 : 0; }

int32_t qx_kes_execute(qx_tkesclass* c, int32_t index, int32_t intvalue, float floatvalue, uint32_t voidvalue) {
  qx_tkesmachine& m = qx_kes_machine;
  qx_tkesposition& p = qx_kes_position;
  if (!c || index < 0 || index >= c->nbinstruction || m.nbvariable < 3) return -1;
  if (p.depth >= QX_KES_MAXDEPTH) {
    qx_kes_printerror("Error: qx_kes_execute() too many nested runs", c->name, p.instruction ? p.instruction->line : 0);
    m.debugstate = 1;
    p.unwinding = 1;
    return -1;
  }
  bool debug = qx_sys_getdebugmode() != 0;
  if (m.datatop >= m.datacapacity) {
    if (debug) qx_kes_printerror("Warning: qx_kes_pushexecute() stackdata overflow", nullptr, 0);
    qx_kes_growdatastack();
  }
  if (p.klass && !pushcall(p.index, "Warning: qx_kes_execute() stack overflow", c->name,
                           p.instruction ? p.instruction->line : 0))
    return -1;
  int32_t plugin = qx_kes_ispluginargument();
  qx_kes_pluginargumentend();
  qx_tkesclass* caller = p.klass;
  p.klass = c;
  if (!pushcall(-1, nullptr, nullptr, 0)) {
    p.klass = caller;
    if (plugin) qx_kes_pluginargumentbegin();
    return -1;
  }
  int32_t base = m.calltop;  // entries up to here are the caller's and the marker
  if (p.depth == 0) p.faulted = 0;
  int32_t faultedbefore = p.faulted;
  const qx_tkesrun run = {c, p.run};
  p.run = &run;
  ++p.depth;
  m.variable[0].value = static_cast<uint32_t>(intvalue);
  m.variable[1].value = qx_fbits(floatvalue);
  m.variable[2].value = voidvalue;
  p.index = index;
  p.instruction = &c->instruction[index];

  if (!debug) {
    qx_kesexec_run();
  } else {
    debugloop();
  }

  p.run = run.outer;
  // The outermost run ends any unwinding that a refused nested run began.
  if (--p.depth == 0) p.unwinding = 0;
  // A run that stops inside its own gosubs or calls (end, a fault) leaves
  // their entries above the marker; they are dropped so that the marker and
  // the caller's index are what the run ends on.
  if (m.calltop > base) m.calltop = base;
  int32_t result = 0;
  int32_t line = p.instruction ? p.instruction->line : 0;
  if (m.calltop <= 0) {
    qx_kes_printerror("Error: qx_kes_execute() stackdata empty", c->name, line);
    p.klass = caller;
    if (caller) qx_kes_printerror("Error: qx_kes_execute() stackdata empty", c->name, line);
    result = -1;
  } else if (!caller) {
    p.klass = nullptr;
    --m.calltop;
    if (p.stringstack) {
      bool left = qx_xarray_getnbcell(p.stringstack) > 0;
      qx_xarray_free(p.stringstack, "sources/qx_kes", __LINE__);
      p.stringstack = nullptr;
      if (left) {
        qx_kes_printerror("Error: qx_kes_execute() stringstack not empty", c->name, line);
        result = -1;
      }
    }
  } else if (m.calltop == 1) {
    p.klass = caller;
    m.calltop = 0;
    qx_kes_printerror("Error: qx_kes_execute() stackdata empty", c->name, line);
    result = -1;
  } else {
    p.klass = caller;
    m.calltop -= 2;
    int32_t back = m.callstack[m.calltop];
    // The caller's index is its own; a bad one would leave no valid position.
    if (back >= 0 && back < caller->nbinstruction) {
      p.index = back;
      p.instruction = &caller->instruction[back];
    }
  }
  // A fault that stopped this run, or a run inside it, fails it: the
  // caller learns that the script did not end as written.
  if (p.faulted && !faultedbefore) result = -1;
  if (plugin) qx_kes_pluginargumentbegin();
  return result;
}
