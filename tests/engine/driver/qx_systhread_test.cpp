// The worker pool: slots, hand-over, inline fallback, close and reset, on
// real driver threads (run under the thread sanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "qx_driver.h"
#include "qx_plugin.h"
#include "qx_systhread.h"

namespace {

// Jobs that stay busy until the gate opens.
std::atomic<int32_t> Gate{0};
std::atomic<int32_t> Started{0};
std::atomic<int32_t> threadsran[40];
std::atomic<std::thread::id> RanOn[40];

void gated(int32_t slot) {
  threadsran[slot] += 1;
  RanOn[slot] = std::this_thread::get_id();
  Started += 1;
  while (!Gate.load()) qx_driver_threadswitch();
}

void doubler(int32_t slot) {
  threadsran[slot] += 1;
  RanOn[slot] = std::this_thread::get_id();
  qx_sys_threadsetintreturn(slot, 2 * qx_sys_threadgetintparameter(slot, 0));
}

void reset() {
  Gate = 0;
  Started = 0;
  for (auto& r : threadsran) r = 0;
  for (auto& r : RanOn) r = std::thread::id();
}

// Workers are busy until their first pause.
void waitallidle() {
  for (int32_t i = 1; i < qx_sys_threadgetnbhandle(); ++i)
    while (qx_sys_threadgetstate(i)) qx_driver_threadswitch();
}

// A driver thread that holds one of the 32 places until closed.
std::atomic<qx_tdriverthread*> Holders[40];
void holder(int32_t n) {
  qx_tdriverthread* h;
  while (!(h = Holders[n].load())) qx_driver_threadswitch();
  while (qx_driver_threadpause(h) == 0) {
  }
}

}  // namespace

TEST(qx_systhread_threads, sizes_and_a_second_init) {
  EXPECT_EQ(qx_sys_threadgetnbhandle(), 0);
  EXPECT_EQ(qx_sys_threadautocreate(doubler, 0), -1);
  qx_sys_threadinit(0);
  EXPECT_EQ(qx_sys_threadgetnbhandle(), 1);
  EXPECT_EQ(qx_sys_threadgethandle(0), nullptr);
  qx_sys_threadreset();
  EXPECT_EQ(qx_sys_threadgetnbhandle(), 0);

  qx_sys_threadinit(100);
  EXPECT_EQ(qx_sys_threadgetnbhandle(), 32);
  for (int32_t i = 1; i < 32; ++i) EXPECT_NE(qx_sys_threadgethandle(i), nullptr) << i;
  qx_sys_threadinit(5);
  EXPECT_EQ(qx_sys_threadgetnbhandle(), 32);
  qx_sys_threadreset();
  // The reset ended and joined every worker: a new full pool finds all 31
  // places free again.
  qx_sys_threadinit(32);
  for (int32_t i = 1; i < 32; ++i) EXPECT_NE(qx_sys_threadgethandle(i), nullptr) << i;
  qx_sys_threadreset();
}

TEST(qx_systhread_threads, slot_zero_runs_inline) {
  reset();
  qx_sys_threadinit(4);
  qx_sys_threadsetintparameter(0, 0, 8);
  qx_sys_threadcreate(0, doubler, 0);
  EXPECT_EQ(threadsran[0], 1);
  EXPECT_EQ(RanOn[0].load(), std::this_thread::get_id());
  EXPECT_EQ(qx_sys_threadgetintreturn(0), 16);
  EXPECT_EQ(qx_sys_threadgetstate(0), 0);
  qx_sys_threadreset();
}

// The highest idle slot takes the job; with every worker busy the job runs
// inline as slot 0. Parameters go in before, the result comes out after.
TEST(qx_systhread_threads, autocreate_order_and_inline_fallback) {
  reset();
  qx_sys_threadinit(4);
  waitallidle();
  EXPECT_EQ(qx_sys_threadgetwaiting(), 3);
  EXPECT_EQ(qx_sys_threadautocreate(gated, 0), 3);
  EXPECT_EQ(qx_sys_threadautocreate(gated, 0), 2);
  EXPECT_EQ(qx_sys_threadgetwaiting(), 1);
  EXPECT_EQ(qx_sys_threadautocreate(gated, 0), 1);
  while (Started < 3) qx_driver_threadswitch();
  for (int32_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(qx_sys_threadgetstate(i), 1) << i;
    EXPECT_NE(RanOn[i].load(), std::this_thread::get_id()) << i;
  }
  EXPECT_EQ(qx_sys_threadgetwaiting(), 0);
  EXPECT_EQ(qx_sys_threadautocreate(doubler, 0), 0);
  EXPECT_EQ(threadsran[0], 1);
  EXPECT_EQ(RanOn[0].load(), std::this_thread::get_id());
  Gate = 1;
  waitallidle();

  int32_t slot = qx_sys_threadgetwaiting();
  ASSERT_GT(slot, 0);
  qx_sys_threadsetintparameter(slot, 0, 21);
  qx_sys_threadcreate(slot, doubler, 0);
  while (qx_sys_threadgetstate(slot)) qx_driver_threadswitch();
  EXPECT_EQ(qx_sys_threadgetintreturn(slot), 42);
  EXPECT_NE(RanOn[slot].load(), std::this_thread::get_id());
  qx_sys_threadreset();
}

TEST(qx_systhread_threads, words_handles_and_indexes) {
  EXPECT_EQ(qx_sys_threadgetintparameter(1, 0), 0);  // no pool
  qx_sys_threadinit(4);
  struct { int32_t slot, index; bool inside; } cases[] = {
      {0, 0, true}, {3, 31, true}, {1, 32, false}, {1, -1, false}, {4, 0, false}, {-1, 0, false}};
  for (auto c : cases) {
    qx_sys_threadsetintparameter(c.slot, c.index, 77);
    EXPECT_EQ(qx_sys_threadgetintparameter(c.slot, c.index), c.inside ? 77 : 0) << c.slot << "," << c.index;
    qx_sys_threadsetfloatparameter(c.slot, c.index, -1.5f);
    EXPECT_EQ(qx_sys_threadgetfloatparameter(c.slot, c.index), c.inside ? -1.5f : 0.0f);
    int local;
    qx_sys_threadsetvoidparameter(c.slot, c.index, &local);
    EXPECT_EQ(qx_sys_threadgetvoidparameter(c.slot, c.index), c.inside ? &local : nullptr);
  }
  qx_sys_threadsetfloatreturn(2, 1.0f);
  EXPECT_EQ(qx_sys_threadgetintreturn(2), 0x3F800000);
  EXPECT_EQ(qx_sys_threadgetintreturn(9), 0);

  qx_tdriverthread* two = qx_sys_threadgethandle(2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(qx_sys_threadgetindex(two), 2);
  EXPECT_EQ(qx_sys_threadgetindex(nullptr), 0);
  int other;
  EXPECT_EQ(qx_sys_threadgetindex(reinterpret_cast<qx_tdriverthread*>(&other)), 0);
  EXPECT_EQ(qx_sys_threadgethandle(0), nullptr);
  EXPECT_EQ(qx_sys_threadgethandle(4), nullptr);
  qx_sys_threadreset();
}

// Close-all leaves a busy slot whose user value has bit 0 set running.
TEST(qx_systhread_threads, closeall_spares_detached_jobs) {
  reset();
  qx_sys_threadinit(3);
  waitallidle();
  EXPECT_EQ(qx_sys_threadautocreate(gated, 1), 2);
  while (Started < 1) qx_driver_threadswitch();
  qx_sys_threadcloseall();
  EXPECT_EQ(qx_sys_threadgetstate(2), 1);
  EXPECT_EQ(Gate, 0);
  Gate = 1;
  waitallidle();
  qx_sys_threadcloseall();
  qx_sys_threadreset();
}

// When the driver refuses a worker, the slot is skipped by autocreate and
// a job handed to it directly runs inline.
TEST(qx_systhread_threads, slot_without_worker_runs_inline) {
  reset();
  std::vector<qx_tdriverthread*> held;
  for (int32_t n = 1; n <= 30; ++n) {
    Holders[n] = nullptr;
    qx_tdriverthread* t = qx_driver_threadcreate(holder, n);
    ASSERT_NE(t, nullptr);
    Holders[n] = t;
    held.push_back(t);
  }
  qx_sys_threadinit(4);
  EXPECT_NE(qx_sys_threadgethandle(1), nullptr);
  EXPECT_NE(qx_sys_threadgethandle(2), nullptr);
  EXPECT_EQ(qx_sys_threadgethandle(3), nullptr);
  waitallidle();
  EXPECT_EQ(qx_sys_threadgetstate(3), 0);
  EXPECT_EQ(qx_sys_threadgetwaiting(), 2);
  qx_sys_threadsetintparameter(3, 0, 5);
  qx_sys_threadcreate(3, doubler, 0);
  EXPECT_EQ(threadsran[3], 1);
  EXPECT_EQ(RanOn[3].load(), std::this_thread::get_id());
  EXPECT_EQ(qx_sys_threadgetintreturn(3), 10);
  qx_sys_threadreset();
  for (qx_tdriverthread* t : held) qx_driver_threadclose(t);
}

// The workers read the plug-in hooks of the driver's lock and thread
// operations at every step while the program's thread registers hooks,
// removes them and frees the whole registry: a hook slot is never read
// half written (the thread sanitizer watches this suite).
namespace {
std::atomic<int32_t> Reading{0};
void readhooks(int32_t) {
  while (Reading.load()) {
    qx_driver_threadlock();
    qx_driver_threadunlock();
    qx_driver_threadswitch();
  }
}
int32_t sometimer() { return 1; }
}  // namespace
TEST(qx_systhread_threads, hooks_change_while_workers_read_them) {
  qx_sys_threadinit(4);
  waitallidle();
  Reading = 1;
  for (int32_t i = 0; i < 3; ++i) EXPECT_GT(qx_sys_threadautocreate(readhooks, 0), 0);
  for (int32_t round = 0; round < 200; ++round) {
    qx_tcallback* e = qx_plugin_callbackinsert("qx_driver_gettimercb", reinterpret_cast<void (*)()>(sometimer));
    EXPECT_EQ(qx_driver_gettimer(), 1);
    qx_plugin_callbackdelete(e);
    qx_plugin_callbackinsert("qx_driver_getftimercb", reinterpret_cast<void (*)()>(sometimer));
    qx_plugin_callbackfree();
  }
  Reading = 0;
  qx_sys_threadreset();
}
