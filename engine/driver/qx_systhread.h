// qx_systhread: the worker pool of system services.
//
// A pool of n slots has n - 1 worker threads (driver threads, qx_driver.h);
// slot 0 stands for the calling thread and runs its jobs inline. A job is a
// function receiving its slot index, handed to one slot at a time; the
// worker runs it and waits for the next. Each slot carries a user value, a
// return word and 32 parameter words that the job and its caller share.
// The slot container hangs off the system state (qx_sys_getworkerpool).
//
// Locking: the driver lock guards the pool reference and the handle, job and
// user fields; jobs run outside it. Return and parameter words are not
// locked: the caller writes parameters before the hand-over and reads the
// result once the slot is idle again (or takes qx_sys_threadlock itself).
//
// Calls: qx_driver (threads, lock, code names), qx_xarray (slot container),
// qx_sys, qx_winbox (the jobs the program's end leaves, said).
#pragma once

#include <cstdint>

struct qx_tdriverthread;

// A job run by a slot; it receives the slot index.
typedef void (*qx_tsysthreadjob)(int32_t slot);

// One slot. Words are native width: ints and floats in the low 32 bits,
// pointers whole.
struct qx_tsysthreadslot {
  int32_t uservalue;           // given with the job; bit 0: close-all does not wait for it
  qx_tdriverthread* handle;    // the slot's worker; null for slot 0 or a worker not created
  qx_tsysthreadjob job;        // handed over and not yet taken, or null
  uint64_t returnword;         // one result as int, float bits or pointer
  uint64_t parameter[32];      // shared words, indexes 0 to 31
  qx_tsysthreadjob running;    // the job the worker runs now, null while it waits
};

// ---- The pool ----

// Creates a pool of n slots (1 to 32) and its n - 1 workers; nothing when a pool exists.
void qx_sys_threadinit(int32_t n);
// Closes every worker (each ends without being waited for), then frees the
// pool.
void qx_sys_threadreset();
// The program's end of the pool: every worker is given up to milliseconds
// to finish its job, then the pool is reset as above. A worker still in its
// job by then (a job that never returns) is left to it: its slot and job
// are said on the console under the operation's name, and the pool is kept
// (the job may still read it). The number of jobs left running.
int32_t qx_sys_threadend(const char* operation, int32_t milliseconds);
// Number of slots, 0 without pool.
int32_t qx_sys_threadgetnbhandle();

// ---- Jobs ----

// Hands the job to slot i once it is idle (slot 0, or a slot without a
// worker, runs it now on the calling thread).
void qx_sys_threadcreate(int32_t i, qx_tsysthreadjob job, int32_t uservalue);
// Hands the job to the highest idle slot with a worker and returns its index;
// when every worker is busy it runs inline as slot 0. -1 without pool.
int32_t qx_sys_threadautocreate(qx_tsysthreadjob job, int32_t uservalue);
// Waits until slot i is idle, clears its job and user value and wakes it once.
void qx_sys_threadclose(int32_t i);
// Closes every worker slot, sparing busy slots whose user value has bit 0 set.
void qx_sys_threadcloseall();
// 1 busy, 0 idle (0 for slot 0, a slot without worker, outside, or without pool).
int32_t qx_sys_threadgetstate(int32_t i);
// The highest idle slot with a worker; 0 when every worker is busy or without pool.
int32_t qx_sys_threadgetwaiting();

// ---- Lock and time slice (each does nothing without pool) ----

void qx_sys_threadswitch();
void qx_sys_threadlock();
void qx_sys_threadunlock();

// ---- Handles ----

// The worker of slot 1 .. n - 1, else null.
qx_tdriverthread* qx_sys_threadgethandle(int32_t i);
void qx_sys_threadsethandle(int32_t i, qx_tdriverthread* handle);
// The lowest slot from 1 holding the handle; 0 when none, for null or without pool.
int32_t qx_sys_threadgetindex(qx_tdriverthread* handle);

// ---- Return and parameter words (slots 0 .. n - 1, parameters 0 .. 31;
// outside, getters give 0 and setters do nothing) ----

int32_t qx_sys_threadgetintreturn(int32_t i);
void qx_sys_threadsetintreturn(int32_t i, int32_t value);
float qx_sys_threadgetfloatreturn(int32_t i);
void qx_sys_threadsetfloatreturn(int32_t i, float value);
void* qx_sys_threadgetvoidreturn(int32_t i);
void qx_sys_threadsetvoidreturn(int32_t i, void* value);
int32_t qx_sys_threadgetintparameter(int32_t i, int32_t index);
void qx_sys_threadsetintparameter(int32_t i, int32_t index, int32_t value);
float qx_sys_threadgetfloatparameter(int32_t i, int32_t index);
void qx_sys_threadsetfloatparameter(int32_t i, int32_t index, float value);
void* qx_sys_threadgetvoidparameter(int32_t i, int32_t index);
void qx_sys_threadsetvoidparameter(int32_t i, int32_t index, void* value);
