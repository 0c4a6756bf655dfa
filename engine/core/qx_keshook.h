// qx_keshook: what the floors below the script machine ask of it, which
// the machine registers at install (qx_kestools_register): the running script's
// error, an error an operation said itself (a file not written) counted
// among the command's errors, and a script label run with addresses pushed
// for it (the script form of a sort's compare, the progress bar's label).
//
// Until the machine registered (a program without scripts): no error is
// reported, nothing is pushed, no label runs (execute answers -1) and the
// result is 0.
#pragma once

#include <cstdint>

struct qx_tkesclass;

struct qx_tkeshook {
  void (*reporterror)(const char* file, int32_t line);
  int32_t (*pushvoid)(uint32_t value);
  int32_t (*execute)(qx_tkesclass* c, int32_t index, int32_t intvalue, float floatvalue, uint32_t voidvalue);
  int32_t (*getvariabledresult)();
  void (*adderror)();
  int32_t (*getnberror)();
};

void qx_keshook_set(const qx_tkeshook* hook);

// Each through the registered machine (qx_kestools_reporterror,
// qx_kes_pushvoid, qx_kes_execute, qx_kes_getvariabledresult,
// qx_kestools_addcommanderror, qx_kestools_getnbcommanderror).
void qx_keshook_reporterror(const char* file, int32_t line);
int32_t qx_keshook_pushvoid(uint32_t value);
int32_t qx_keshook_execute(qx_tkesclass* c, int32_t index, int32_t intvalue, float floatvalue, uint32_t voidvalue);
int32_t qx_keshook_getvariabledresult();
// An operation that said its own error (its message already printed) counts
// it among the errors of the command that runs: a text console then ends
// with status 1.
void qx_keshook_adderror();
// The errors counted since the program started (qx_kestools_getnbcommanderror):
// what the run's exit status says.
int32_t qx_keshook_getnberror();
