// The header class: one wrapper per record, freed once with its record,
// none made for a load that finds nothing.
#include "qx_bitmap.hpp"

#include <gtest/gtest.h>

#include "qx_test_bitmap.h"
#include "qx_test_files.h"

namespace {

int32_t wrappers() { return qx_test_heap::blocks("qx_bitmap_hpp"); }

}  // namespace

TEST(qx_bitmap_hpp, one_wrapper_per_record_freed_with_it) {
  qx_test_heap heap;
  qx_test_folder dir;
  EXPECT_EQ(qx_bitmap::load("missing.lmd"), nullptr);
  EXPECT_EQ(qx_bitmap::loadlmr("missing.lmr"), nullptr);
  EXPECT_EQ(qx_bitmap::getparentclass(nullptr), nullptr);
  EXPECT_EQ(wrappers(), 0) << "no wrapper for nothing";

  qx_bitmap* a = qx_bitmap::create("pics/a.lmd", 4, 4, 16);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(wrappers(), 1);
  EXPECT_EQ(qx_bitmap::getparentclass(a->getbitmap()), a) << "the record names its wrapper";
  EXPECT_EQ(qx_bitmap::getparentclass(a->getbitmap()), a);
  EXPECT_EQ(wrappers(), 1);

  // A copy is a new record with its own new wrapper; the first is unchanged.
  qx_bitmap* c = a->copy();
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, a);
  EXPECT_EQ(qx_bitmap_getparentclass(c->getbitmap()), c);
  EXPECT_EQ(qx_bitmap_getparentclass(a->getbitmap()), a);
  EXPECT_EQ(wrappers(), 2);

  // A record made by the engine gets its wrapper on first use, once.
  qx_tbitmap* raw = qx_bitmap_create("raw", 1, 1, 8);
  qx_bitmap* w = qx_bitmap::getparentclass(raw);
  EXPECT_EQ(qx_bitmap::getparentclass(raw), w);
  EXPECT_EQ(wrappers(), 3);

  // Loaders wrap what they load.
  ASSERT_EQ(a->save("a.lmd"), 0);
  qx_bitmap* l = qx_bitmap::load("a.lmd");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(qx_bitmap::getparentclass(l->getbitmap()), l);
  EXPECT_EQ(wrappers(), 4);

  // Freeing through the wrapper or through the engine frees the wrapper
  // once, with its record.
  a->free();
  EXPECT_EQ(wrappers(), 3);
  qx_bitmap_free(raw);
  EXPECT_EQ(wrappers(), 2);
  c->free();
  l->free();
  EXPECT_EQ(wrappers(), 0);
}

TEST(qx_bitmap_hpp, merge_hands_over_the_source_wrapper) {
  qx_test_heap heap;
  qx_bitmap* t = qx_bitmap::create("t", 2, 2, 8);
  qx_bitmap* s = qx_bitmap::create("s", 3, 3, 8);
  qx_tbitmap* target = t->getbitmap();
  qx_tbitmap* source = s->getbitmap();
  // The target's wrapper is the caller's to drop: the record now names s.
  qx_bitmap_setparentclass(target, nullptr, nullptr);
  qx_mem_dealloc(t, "qx_bitmap_hpp", __LINE__);
  s->merge(s);
  EXPECT_EQ(qx_bitmap_getsizex(source), 3) << "merging into itself changes nothing";
  qx_bitmap_merge(target, source);
  qx_mem_dealloc(source, QX_SOURCE(qx_test), __LINE__);
  EXPECT_EQ(qx_bitmap::getparentclass(target), s);
  EXPECT_EQ(qx_bitmap_getsizex(target), 3);
  qx_bitmap_free(target);
  EXPECT_EQ(wrappers(), 0);
}
