// qx_kesstate: the script machine's own state, private to its folder.
//
// The machine record, where the machine stands, and the table of functions
// that travel as script values. Only the machine's files (and its own
// white-box tests) include this header; the layer check refuses it anywhere
// else in the engine.
#pragma once

#include <cstdint>

#include "qx_kes.h"

// The one machine of the process; all zero after qx_kes_install.
struct qx_tkesmachine {
  qx_tkesclass* compiling;        // class under compilation (the compiler's)
  int32_t debugstate;             // 0 run, 1 single step, 2 step over, 3 run to a position
  qx_tkesclass* breakclass;       // state 3
  int32_t breakindex;             // state 3: index to stop at; state 2: call depth
  int32_t nbexecuted;             // executed-instruction counter, wraps
  int32_t nbclass;                // class table, in order of insertion
  qx_tkesclass** klass;
  int32_t nblinkgroup;
  qx_tkeslinkgroup* linkgroup;
  int32_t nbvariable;             // global variable table, registers first
  qx_tkesvariable* variable;
  qx_tstringarray* variablename;  // entry i names variable i
  int32_t pluginargument;         // 1 while arguments come from the plug-in parameter block
  int32_t callcapacity;           // call stack
  int32_t* callstack;
  int32_t calltop;
  int32_t datacapacity;           // data stack
  qx_tkesvariable* datastack;
  int32_t datatop;
  int32_t compileerror;           // errors of the compilation in progress (the compiler's)
};

// One run of qx_kes_execute while it is under way, kept on the native stack
// of that call: the runs form a chain from the innermost out, so that a class
// whose run waits for a nested one is known to be running too.
struct qx_tkesrun {
  const qx_tkesclass* klass;
  const qx_tkesrun* outer;
};

// Where the machine stands. instruction is always &klass->instruction[index]
// while a script runs; executors move index and instruction together.
struct qx_tkesposition {
  qx_tkesclass* klass;            // null outside any run
  int32_t index;
  qx_tkesinstruction* instruction;
  qx_txarray* stringstack;        // 512-byte texts; null until the first pushstring
  int32_t depth;                  // runs of qx_kes_execute under way on this machine
  int32_t unwinding;              // set when a run was refused for its depth: every
                                  // enclosing call stops its run too, up to the outermost
  int32_t faulted;                // an executor's fault stopped a run since the outermost
                                  // one began: that run, and every run it is inside, fail
  const qx_tkesrun* run;          // the innermost run under way; null outside any run
};

// Runs of qx_kes_execute may nest this deep (callkesfunction, or engine
// functions that run scripts); one more is refused, so that a script that
// calls itself without end stops with a message instead of exhausting the
// native stack.
constexpr int32_t QX_KES_MAXDEPTH = 1000;

// The machine's process-wide state, shared by the machine's own files (the
// executors among them) and nobody else: every other module goes through the
// operations of qx_kes.h.
extern qx_tkesmachine qx_kes_machine;
extern qx_tkesposition qx_kes_position;

