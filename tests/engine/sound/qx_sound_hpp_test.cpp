// The header class: one wrapper per record, released once with its record
// by whoever frees the record, none for a failed load. Engine memory in use
// (the arena) tells whether a wrapper was made or released.
#include "qx_sound.hpp"

#include <gtest/gtest.h>

#include "qx_arena.h"
#include "qx_test_files.h"

TEST(qx_sound_hpp, one_wrapper_per_record_released_with_it) {
  qx_test_folder dir;
  size_t before = qx_arena_inuse();
  qx_sound* w = qx_sound::create("w", 8000, 0, 100);
  ASSERT_NE(w, nullptr);
  qx_tsound* s = w->getsound();
  EXPECT_EQ(qx_sound::getparentclass(s), w);
  EXPECT_EQ(qx_sound::getparentclass(s), w) << "asked twice, the same wrapper";
  EXPECT_EQ(qx_sound::getparentclass(nullptr), nullptr);
  w->setsample(5, 100, 100);
  // A copy is a second record with its own wrapper.
  qx_sound* c = w->copy();
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->getsound(), s);
  EXPECT_EQ(qx_sound::getparentclass(c->getsound()), c);
  // Converting keeps the record and its link: freeing it still releases
  // the one wrapper.
  w->convert(16000, 1);
  EXPECT_EQ(w->getnbsample(), 200);
  EXPECT_EQ(qx_sound::getparentclass(s), w);
  EXPECT_EQ(w->free(), 0);
  qx_sound_free(c->getsound());  // the module's free releases the wrapper too
  EXPECT_EQ(qx_arena_inuse(), before) << "records and wrappers all released";

  // A record wrapped only when asked for, then freed by the module.
  qx_tsound* r = qx_sound_create("r", 8000, 0, 10);
  qx_sound* v = qx_sound::getparentclass(r);
  ASSERT_NE(v, nullptr);
  qx_sound_free(r);
  EXPECT_EQ(qx_arena_inuse(), before);

  // Failed loads give no wrapper and allocate nothing.
  EXPECT_EQ(qx_sound::loadall("missing.wav"), nullptr);
  EXPECT_EQ(qx_sound::load("missing.snd"), nullptr);
  EXPECT_EQ(qx_sound::loadwav("missing.wav"), nullptr);
  EXPECT_EQ(qx_arena_inuse(), before);

  // A saved and loaded sound comes in a new wrapper; the editor takes a
  // record over and frees it, wrapper included.
  qx_sound* x = qx_sound::create("x", 8000, 1, 50);
  ASSERT_EQ(x->save("x.snd"), 0);
  qx_sound* y = qx_sound::loadall("x.snd");
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->getnbsample(), 50);
  EXPECT_EQ(qx_sound::editor(x), nullptr);
  EXPECT_EQ(y->free(), 0);
  EXPECT_EQ(qx_arena_inuse(), before);
}
