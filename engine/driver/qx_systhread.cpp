/*
 * Runs jobs on a fixed set of driver threads that sleep between jobs. A caller waits until a slot
 * is idle, stores the job under the driver lock and resumes the thread; the worker moves the job
 * to its running field, calls it with the slot index and pauses again. Slots are looked up afresh
 * through the pool reference in the system state, so a thread that finds the pool gone can stop.
 * Starting the pool must come before handing out jobs, and resetting it wakes, idles and closes
 * the workers before the slots are freed.
 */
#include "qx_systhread.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "qx_driver.h"
#include "qx_sys.h"
#include "qx_types.h"
#include "qx_winbox.h"
#include "qx_xarray.h"

constexpr char kSource[] = QX_SOURCE(qx_systhread);

namespace {

// Must equal the length of the parameter array in the slot record, since it is the bound that
// word() checks.
constexpr int32_t kParameters = 32;

// Slot i of the pool, or null; callers hold the driver lock where the
// fields they touch require it.
qx_tsysthreadslot* slotof(qx_txarray* pool, int32_t i) {
  if (!pool || i < 0 || i >= qx_xarray_getnbcell(pool)) return nullptr;
  return static_cast<qx_tsysthreadslot*>(qx_xarray_getcell(pool, i, 0));
}

// The pool, read under the driver lock: jobs on the workers ask for their
// slot's words while the program's thread may replace the record that holds
// the pool (qx_sys_install does that under the lock).
qx_txarray* currentpool() {
  // Several callers already hold the driver lock when they get here through slot(), so the lock
  // has to be one that the same thread can take again.
  qx_driver_threadlock();
  qx_txarray* pool = qx_sys_getworkerpool();
  qx_driver_threadunlock();
  return pool;
}

qx_tsysthreadslot* slot(int32_t i) { return slotof(currentpool(), i); }

// Slot 0 is accepted here, unlike in handleof(), so jobs run inline have parameter words too. The
// pointer is valid only as long as the pool lives.
uint64_t* word(int32_t i, int32_t index) {
  qx_tsysthreadslot* s = slot(i);
  if (!s || index < 0 || index >= kParameters) return nullptr;
  return &s->parameter[index];
}

uint64_t* returnword(int32_t i) {
  qx_tsysthreadslot* s = slot(i);
  return s ? &s->returnword : nullptr;
}

qx_tdriverthread* handleof(int32_t i) {
  qx_driver_threadlock();
  // Slot 0 is refused whatever its record holds, which is what makes jobs for it run on the
  // calling thread.
  qx_tsysthreadslot* s = i > 0 ? slot(i) : nullptr;
  qx_tdriverthread* h = s ? s->handle : nullptr;
  qx_driver_threadunlock();
  return h;
}

// Gives up its time slice until the slot is idle, with no time limit. Call it without the driver
// lock, because a worker needs that lock to finish its job; a job must not wait on its own slot.
void waitidle(int32_t i) {
  while (qx_sys_threadgetstate(i)) qx_driver_threadswitch();
}

// Runs on worker i: waits until its handle is stored, then alternates
// between pausing (idle) and running the job it was handed. It returns
// when the pool is gone or when its driver thread is being closed.
void worker(int32_t i) {
  qx_tdriverthread* h = nullptr;
  for (;;) {
    qx_driver_threadlock();
    qx_txarray* pool = qx_sys_getworkerpool();
    qx_tsysthreadslot* s = slotof(pool, i);
    h = s ? s->handle : nullptr;
    qx_driver_threadunlock();
    // A missing pool ends the worker, while a missing handle only means that qx_sys_threadinit has
    // not stored it yet, so the loop tries again.
    if (!pool) return;
    if (h) break;
    qx_driver_threadswitch();
  }
  for (;;) {
    if (qx_driver_threadpause(h) != 0) return;
    qx_driver_threadlock();
    qx_tsysthreadslot* s = slot(i);
    if (!s) {
      qx_driver_threadunlock();
      return;
    }
    // Taking the job and clearing the field under one lock means that a later wake without a job
    // finds null and goes straight back to the pause.
    qx_tsysthreadjob job = s->job;
    s->job = nullptr;
    s->running = job;
    qx_driver_threadunlock();
    if (!job) continue;
    // Runs outside the lock, so other threads can hand over jobs and read slots meanwhile.
    job(i);
    qx_driver_threadlock();
    // The slot is looked up again because the job may have run for long and the earlier pointer is
    // not relied on.
    if (qx_tsysthreadslot* done = slot(i)) done->running = nullptr;
    qx_driver_threadunlock();
  }
}

}  // namespace

void qx_sys_threadinit(int32_t n) {
  if (currentpool()) return;
  int32_t most = qx_driver_threadgetnbhandle();
  // With n = 0 or 1 the pool has slot 0 alone and every job runs inline.
  if (n < 1) n = 1;
  if (n > most) n = most;
  qx_driver_threadlock();
  qx_txarray* pool = qx_xarray_newarray(sizeof(qx_tsysthreadslot), kSource, __LINE__);
  if (pool && !qx_xarray_insertblock(pool, 0, n, kSource, __LINE__)) {
    qx_xarray_free(pool, kSource, __LINE__);
    pool = nullptr;
  }
  // Zeroed handles are what new workers wait on, and zeroed jobs make an early wake harmless.
  if (pool) std::memset(qx_xarray_getcell(pool, 0, 0), 0, sizeof(qx_tsysthreadslot) * static_cast<size_t>(n));
  qx_sys_setworkerpool(pool);
  qx_driver_threadunlock();
  if (!pool) return;
  // The pool is published before the first thread starts, since a worker that found none would
  // return at once.
  for (int32_t i = 1; i < n; ++i) {
    // A worker the driver refuses (its thread limit reached) leaves the slot
    // without handle; jobs handed to that slot then run inline.
    qx_tdriverthread* h = qx_driver_threadcreate(worker, i);
    qx_driver_threadlock();
    slot(i)->handle = h;
    qx_driver_threadunlock();
  }
}

// Every worker is woken without a job and, once paused again, its driver
// thread closed: the close ends the paused thread and joins it, so no
// worker is left running (reading the pool, the lock or the plug-in hooks)
// when the reset returns. The slots go last.
void qx_sys_threadreset() {
  int32_t n = qx_sys_threadgetnbhandle();
  if (!n) return;
  for (int32_t i = 1; i < n; ++i) {
    qx_tdriverthread* h = handleof(i);
    if (!h) continue;
    // Returns after waking the worker, hence the second wait before its handle is withdrawn.
    qx_sys_threadclose(i);
    waitidle(i);
    qx_driver_threadlock();
    slot(i)->handle = nullptr;
    qx_driver_threadunlock();
    qx_driver_threadclose(h);
  }
  qx_driver_threadlock();
  qx_txarray* pool = qx_sys_getworkerpool();
  // The reference is cleared before the container is freed, both under the lock, so a lookup under
  // the lock cannot reach freed slots.
  qx_sys_setworkerpool(nullptr);
  qx_xarray_free(pool, kSource, __LINE__);
  qx_driver_threadunlock();
}

// Waits with a deadline first, because qx_sys_threadreset itself waits without limit and would
// hang on a job that does not return. A negative time counts as 0.
int32_t qx_sys_threadend(const char* operation, int32_t milliseconds) {
  const int32_t n = qx_sys_threadgetnbhandle();
  auto anybusy = [n] {
    for (int32_t i = 1; i < n; ++i)
      if (qx_sys_threadgetstate(i)) return true;
    return false;
  };
  // The wait is the system's time: a back end's clock may be virtual.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0);
  while (anybusy() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  int32_t left = 0;
  for (int32_t i = 1; i < n; ++i) {
    // The state is read again, so a job that ended just after the deadline is not counted; if none
    // is left, the reset still takes place.
    if (!qx_sys_threadgetstate(i)) continue;
    ++left;
    qx_driver_threadlock();
    const qx_tsysthreadslot* s = slot(i);
    const qx_tsysthreadjob job = s ? s->running : nullptr;
    qx_driver_threadunlock();
    char name[600], text[800];
    // The worker can be busy without a running job, for example when it was woken but has not
    // taken its job yet.
    if (!job) std::snprintf(name, sizeof name, "no job yet");
    else if (qx_driver_describecode(reinterpret_cast<const void*>(job), name, sizeof name) != 0)
      std::snprintf(name, sizeof name, "code at %p", reinterpret_cast<const void*>(job));
    std::snprintf(text, sizeof text, "%s() error: a pool job did not end within %d ms and is left running: slot %d, %s",
                  operation ? operation : "", milliseconds, i, name);
    qx_winbox_printerrorconsol(text);
  }
  if (left == 0) qx_sys_threadreset();
  return left;
}

int32_t qx_sys_threadgetnbhandle() {
  qx_txarray* pool = currentpool();
  return pool ? qx_xarray_getnbcell(pool) : 0;
}

void qx_sys_threadcreate(int32_t i, qx_tsysthreadjob job, int32_t uservalue) {
  if (i < 0 || i >= qx_sys_threadgetnbhandle()) return;
  qx_tdriverthread* h = handleof(i);
  // Inline case: the job has finished when this returns, the user value is not stored, and a null
  // job does nothing.
  if (!h) {
    if (job) job(i);
    return;
  }
  // Waiting first keeps a job that was handed over earlier from being overwritten before the
  // worker takes it.
  waitidle(i);
  qx_driver_threadlock();
  qx_tsysthreadslot* s = slot(i);
  s->job = job;
  s->uservalue = uservalue;
  qx_driver_threadunlock();
  qx_driver_threadresume(h);
}

int32_t qx_sys_threadautocreate(qx_tsysthreadjob job, int32_t uservalue) {
  int32_t n = qx_sys_threadgetnbhandle();
  if (!n) return -1;
  // A result of 0 means no idle worker, and passing it on makes the job run inline. In a pool of 4
  // slots the search tries 3, 2, 1 and then falls back to 0.
  int32_t i = qx_sys_threadgetwaiting();
  qx_sys_threadcreate(i, job, uservalue);
  return i;
}

void qx_sys_threadclose(int32_t i) {
  if (i <= 0 || i >= qx_sys_threadgetnbhandle()) return;
  qx_tdriverthread* h = handleof(i);
  if (!h) return;
  waitidle(i);
  qx_driver_threadlock();
  qx_tsysthreadslot* s = slot(i);
  s->job = nullptr;
  s->uservalue = 0;
  qx_driver_threadunlock();
  qx_driver_threadresume(h);
}

void qx_sys_threadcloseall() {
  int32_t n = qx_sys_threadgetnbhandle();
  for (int32_t i = 1; i < n; ++i) {
    qx_tdriverthread* h = handleof(i);
    if (!h) continue;
    qx_driver_threadlock();
    // Only bit 0 counts: a user value of 3 lets a busy job run on, while 2 makes the call wait for
    // it.
    bool detached = slot(i)->uservalue & 1;
    qx_driver_threadunlock();
    if (detached) {
      if (qx_sys_threadgetstate(i)) continue;  // its job runs on
      qx_sys_threadclose(i);
      continue;
    }
    // Unlike qx_sys_threadclose, this path clears the job but leaves the user value in the slot.
    waitidle(i);
    qx_driver_threadlock();
    slot(i)->job = nullptr;
    qx_driver_threadunlock();
    qx_driver_threadresume(h);
  }
}

int32_t qx_sys_threadgetstate(int32_t i) {
  qx_tdriverthread* h = handleof(i);
  return h ? qx_driver_threadgetstate(h) : 0;
}

int32_t qx_sys_threadgetwaiting() {
  for (int32_t i = qx_sys_threadgetnbhandle() - 1; i > 0; --i)
    if (handleof(i) && !qx_sys_threadgetstate(i)) return i;
  return 0;
}

void qx_sys_threadswitch() {
  if (currentpool()) qx_driver_threadswitch();
}

void qx_sys_threadlock() {
  // The lock is taken before the pool is tested, so the pool cannot vanish in between. On return
  // it is held only if a pool exists, and qx_sys_threadunlock makes the same test to stay paired.
  qx_driver_threadlock();
  if (!qx_sys_getworkerpool()) qx_driver_threadunlock();
}

void qx_sys_threadunlock() {
  if (currentpool()) qx_driver_threadunlock();
}

qx_tdriverthread* qx_sys_threadgethandle(int32_t i) { return handleof(i); }

void qx_sys_threadsethandle(int32_t i, qx_tdriverthread* handle) {
  qx_driver_threadlock();
  // Only the stored pointer changes: the previous thread is neither woken nor closed, and a
  // running worker keeps pausing on the handle it copied at its start.
  if (qx_tsysthreadslot* s = i > 0 ? slot(i) : nullptr) s->handle = handle;
  qx_driver_threadunlock();
}

bool qx_sys_isthreadhandle(const void* handle) {
  if (qx_driver_isscriptthread(handle)) return true;
  for (int32_t i = 1; i < qx_sys_threadgetnbhandle(); ++i)
    if (handleof(i) == handle) return true;
  return false;
}

int32_t qx_sys_threadgetindex(qx_tdriverthread* handle) {
  // Slots without a worker hold null, so a null handle would otherwise match one of them.
  if (!handle) return 0;
  for (int32_t i = 1; i < qx_sys_threadgetnbhandle(); ++i)
    if (handleof(i) == handle) return i;
  return 0;
}

int32_t qx_sys_threadgetintreturn(int32_t i) {
  uint64_t* w = returnword(i);
  return w ? static_cast<int32_t>(static_cast<uint32_t>(*w)) : 0;
}

void qx_sys_threadsetintreturn(int32_t i, int32_t value) {
  // The cast to unsigned clears the high half: -1 is stored as 0x00000000FFFFFFFF, and the
  // getter's low 32 bits give -1 again.
  if (uint64_t* w = returnword(i)) *w = static_cast<uint32_t>(value);
}

float qx_sys_threadgetfloatreturn(int32_t i) {
  uint64_t* w = returnword(i);
  return w ? qx_bitsf(static_cast<uint32_t>(*w)) : 0.0f;
}

void qx_sys_threadsetfloatreturn(int32_t i, float value) {
  // Stores the bit pattern, not a converted number: 1.0f becomes 0x3F800000, so the int getter
  // would read 1065353216. The word keeps no type, and caller and job must agree on it.
  if (uint64_t* w = returnword(i)) *w = qx_fbits(value);
}

void* qx_sys_threadgetvoidreturn(int32_t i) {
  uint64_t* w = returnword(i);
  return w ? reinterpret_cast<void*>(static_cast<uintptr_t>(*w)) : nullptr;
}

void qx_sys_threadsetvoidreturn(int32_t i, void* value) {
  if (uint64_t* w = returnword(i)) *w = reinterpret_cast<uintptr_t>(value);
}

int32_t qx_sys_threadgetintparameter(int32_t i, int32_t index) {
  uint64_t* w = word(i, index);
  return w ? static_cast<int32_t>(static_cast<uint32_t>(*w)) : 0;
}

void qx_sys_threadsetintparameter(int32_t i, int32_t index, int32_t value) {
  if (uint64_t* w = word(i, index)) *w = static_cast<uint32_t>(value);
}

float qx_sys_threadgetfloatparameter(int32_t i, int32_t index) {
  uint64_t* w = word(i, index);
  return w ? qx_bitsf(static_cast<uint32_t>(*w)) : 0.0f;
}

void qx_sys_threadsetfloatparameter(int32_t i, int32_t index, float value) {
  if (uint64_t* w = word(i, index)) *w = qx_fbits(value);
}

void* qx_sys_threadgetvoidparameter(int32_t i, int32_t index) {
  uint64_t* w = word(i, index);
  return w ? reinterpret_cast<void*>(static_cast<uintptr_t>(*w)) : nullptr;
}

void qx_sys_threadsetvoidparameter(int32_t i, int32_t index, void* value) {
  // Stores the address alone; what it points to must outlive the job's use of it.
  if (uint64_t* w = word(i, index)) *w = reinterpret_cast<uintptr_t>(value);
}
