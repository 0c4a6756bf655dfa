// The owners that put back what an operation took: an owned record or block
// is freed when the operation leaves without handing it on, by a return or
// an unwind, and kept once released; an unwind action runs on an unwind
// only, inside a soft scope of the heap that ends with it; the shortage
// watch sees the heap's refusals.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "qx_field.h"
#include "qx_mem.h"
#include "qx_test_shortheap.h"
#include "qx_unwind.h"

namespace {

// How the operation holding an owner leaves.
enum class leave { handon, fail, unwind };

// What the operation made: a field (a module's record) and a block of the
// heap, each held by an owner until it leaves.
struct made {
  qx_tfield* field = nullptr;
  void* block = nullptr;
};

// The operation: true when it handed both on.
bool makeandleave(leave how, made* out) {
  qx_towned<qx_tfield, qx_field_free> field(qx_field_new());
  qx_townedblock<char> bytes(static_cast<char*>(qx_mem_alloc(1000, "qx_unwind_test", __LINE__)));
  out->field = field.get();
  out->block = bytes.get();
  if (!field || !bytes) return false;
  if (how == leave::unwind) throw std::runtime_error("unwound");
  if (how == leave::fail) return false;
  field.release();
  bytes.release();
  return true;
}

TEST(qx_unwind, an_owner_frees_what_it_holds_unless_it_was_handed_on) {
  const struct {
    const char* what;
    leave how;
  } cases[] = {{"handed on", leave::handon}, {"a failure return", leave::fail}, {"an unwind", leave::unwind}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qx_test_shortheap heap;
    const int32_t before = qx_test_shortheap::blocks();
    made m;
    bool handed = false, unwound = false;
    try {
      handed = makeandleave(c.how, &m);
    } catch (const std::runtime_error&) {
      unwound = true;
    }
    ASSERT_NE(m.field, nullptr);
    ASSERT_NE(m.block, nullptr);
    EXPECT_EQ(unwound, c.how == leave::unwind);
    EXPECT_EQ(handed, c.how == leave::handon);
    // The field's own free forgets it as a field; the block's gives it back.
    EXPECT_EQ(qx_field_find(m.field) != nullptr, handed);
    EXPECT_EQ(qx_mem_isblock(m.block), handed ? 1 : 0);
    EXPECT_EQ(qx_test_shortheap::blocks() - before, handed ? 2 : 0);
    if (handed) {
      qx_field_free(m.field);
      qx_mem_dealloc(m.block, "qx_unwind_test", __LINE__);
      EXPECT_EQ(qx_test_shortheap::blocks(), before);
    }
  }
}

// A guard made while another exception is already unwinding (in a
// destructor) answers to its own scope only.
struct runsoncleanup {
  int* actions;
  bool throwinside;
  ~runsoncleanup() {
    try {
      qx_tonunwind guard([this] { ++*actions; });
      if (throwinside) throw std::runtime_error("inner");
    } catch (const std::runtime_error&) {
    }
  }
};

TEST(qx_unwind, an_unwind_action_runs_on_its_own_scope_s_unwind_only) {
  int actions = 0;
  {
    qx_tonunwind guard([&] { ++actions; });
  }
  EXPECT_EQ(actions, 0) << "a normal end";

  try {
    qx_tonunwind guard([&] { ++actions; });
    throw std::runtime_error("outer");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(actions, 1) << "an unwind";

  for (bool inner : {false, true}) {
    SCOPED_TRACE(inner ? "the inner scope unwound" : "the inner scope ended");
    actions = 0;
    try {
      runsoncleanup cleanup{&actions, inner};
      throw std::runtime_error("outer");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(actions, inner ? 1 : 0);
  }
}

TEST(qx_unwind, an_unwind_action_runs_in_a_soft_scope_that_ends_with_it) {
  qx_test_shortheap heap;
  const int32_t before = qx_test_shortheap::blocks();
  void* during = &heap;
  bool sawshort = false, thrownafter = false;
  // With nothing left, the action's request answers null where the
  // operation's own request threw; the next request, the action done,
  // throws again.
  const bool thrown = qx_test_shortheap::runshort(0, [&] {
    try {
      qx_tonunwind guard([&] {
        const qx_tshortagewatch watch;
        during = qx_mem_alloc(4096, "qx_unwind_test", __LINE__);
        sawshort = watch.ranshort();
      });
      qx_mem_alloc(4096, "qx_unwind_test", __LINE__);
    } catch (const std::bad_alloc&) {
      try {
        qx_mem_alloc(4096, "qx_unwind_test", __LINE__);
      } catch (const std::bad_alloc&) {
        thrownafter = true;
      }
    }
  });
  EXPECT_FALSE(thrown);
  EXPECT_EQ(during, nullptr);
  EXPECT_TRUE(sawshort);
  EXPECT_TRUE(thrownafter);
  EXPECT_EQ(qx_test_shortheap::blocks(), before);
}

TEST(qx_unwind, the_shortage_watch_sees_refusals_made_while_it_lives_only) {
  qx_test_shortheap heap;
  qx_test_shortheap::runshort(0, [] {
    qx_tmemsoftscope soft;
    EXPECT_EQ(qx_mem_alloc(4096, "qx_unwind_test", __LINE__), nullptr);
    const qx_tshortagewatch watch;
    EXPECT_FALSE(watch.ranshort());
    EXPECT_EQ(qx_mem_alloc(4096, "qx_unwind_test", __LINE__), nullptr);
    EXPECT_TRUE(watch.ranshort());
  });
}

}  // namespace
