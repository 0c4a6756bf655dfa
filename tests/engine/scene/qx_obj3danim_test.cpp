// Object animation tracks: key insertion limits and the sign continuity of
// rotations, morph targets inserted, copied, deleted and read, the two
// tracks freed apart, and a borrowed track that no edit or free reaches.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "qx_lowmem.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_test_memory.h"
#include "qx_test_scene.h"

namespace {

// Target t of the object as its points' x coordinates.
std::vector<float> animtarget(qx_tobj3d* o, int32_t t) {
  std::vector<float> xs;
  for (int32_t p = 0; p < o->pointcount; ++p) {
    // The coordinates are not initialised, so the helper relies on the getter writing them for
    // every t. The row that reads targets 1 and -1 of a one-target object depends on this.
    float x, y, z;
    qx_obj3d_getindexedmorphanim(o, t, p, &x, &y, &z);
    xs.push_back(x);
  }
  return xs;
}

// Five points; targets are made with every x equal to the target's mark.
qx_tobj3d* animobject(qx_tscn3d* s, const std::vector<float>& marks) {
  qx_tobj3d* o = qx_test_addobject(s, "o", {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0}, {{0, 1, 2}});
  // Target t is inserted when exactly t targets exist, so each one is appended. Its points are
  // then set one by one, which lets a test recognise a target by its mark after others have moved.
  for (size_t t = 0; t < marks.size(); ++t) {
    qx_obj3d_insertmorphanim(o, static_cast<int32_t>(t));
    for (int32_t p = 0; p < 5; ++p) qx_obj3d_setindexedmorphanim(o, static_cast<int32_t>(t), p, marks[t], 0, 0);
  }
  return o;
}

}  // namespace

TEST(qx_obj3danim, edge_cases) {
  struct row {
    const char* what;
    std::function<void(qx_tscn3d*)> check;
  };
  // Each row starts from an empty scene of its own and adds the objects it needs.
  const row rows[] = {
      {"a key set next to its negation turns it back",
       [](qx_tscn3d* s) {
         qx_tobj3d* o = qx_test_addobject(s, "o", {}, {});
         qx_tquatern q{0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f};
         qx_tquatern minus{0, 0, 0, 0, -0.5f, -0.5f, -0.5f, -0.5f};
         qx_obj3d_insertquaternanim(o, 0, &q);
         o->keys[0] = minus;  // a track with q then -q
         // q and -q are the same rotation, but blending between them goes the long way round, so
         // neighbouring keys must keep a dot product that is not negative. Key 0 is now -q and its
         // product with q is -1, so the new key is stored as -q.
         qx_obj3d_insertquaternanim(o, 1, &q);
         EXPECT_EQ(o->keys[1].qw, -0.5f) << "the insertion's walk follows the first key";
         // Setting a key must repair its neighbours too. With key 0 back at q, the -q stored at
         // key 1 is turned to q and its parts go from -0.5 to 0.5.
         qx_obj3d_setindexedquaternanim(o, 0, &q);
         EXPECT_EQ(o->keys[1].qx, 0.5f);
         EXPECT_EQ(o->keys[1].qw, 0.5f);
       }},
      {"keys insert at most at the end",
       [](qx_tscn3d* s) {
         qx_tobj3d* o = qx_test_addobject(s, "o", {}, {});
         qx_tquatern k{1, 0, 0, 0, 0, 0, 0, 1};
         qx_obj3d_insertquaternanim(o, 0, &k);
         k.px = 2;
         qx_obj3d_insertquaternanim(o, 1, &k);
         k.px = 3;
         // With two keys the valid places are 0 to 2. Place 3 would leave a gap and a null key has
         // nothing to copy, so both calls are ignored and the count stays 2.
         qx_obj3d_insertquaternanim(o, 3, &k);
         qx_obj3d_insertquaternanim(o, 1, nullptr);
         ASSERT_EQ(qx_obj3d_getnbquaternanim(o), 2);
         // The nines show that the getter clears the record for an index equal to the count,
         // instead of leaving the caller's old values.
         qx_tquatern got{9, 9, 9, 9, 9, 9, 9, 9};
         qx_obj3d_getindexedquaternanim(o, 1, &got);
         EXPECT_EQ(got.px, 2.0f);
         qx_obj3d_getindexedquaternanim(o, 2, &got);
         EXPECT_EQ(std::vector<float>({got.px, got.qw, got.spare}), std::vector<float>(3, 0.0f));
       }},
      {"a copy of another object's points needs the same point count",
       [](qx_tscn3d* s) {
         qx_tobj3d* ten = qx_test_addobject(s, "ten", std::vector<float>(30, 1.0f), {});
         qx_tobj3d* eleven = qx_test_addobject(s, "eleven", std::vector<float>(33, 1.0f), {});
         qx_tobj3d* empty = qx_test_addobject(s, "empty", {}, {});
         // The sources hold 30 and 33 floats, that is 10 and 11 points. An object without points
         // is refused even against itself, where the counts do agree.
         EXPECT_EQ(qx_obj3d_insertmorphanimobj3d(ten, 0, eleven), -1);
         EXPECT_EQ(qx_obj3d_insertmorphanimobj3d(empty, 0, empty), -1);
         EXPECT_EQ(qx_obj3d_insertmorphanimobj3d(ten, 0, nullptr), -1);
         // The refusals must come before any change to the object, so no morph track has been
         // started.
         EXPECT_EQ(ten->morphpointcount, 0);
         EXPECT_EQ(qx_obj3d_insertmorphanimobj3d(ten, 0, ten), 0);
         EXPECT_EQ(qx_obj3d_getnbmorphanim(ten), 1);
       }},
      {"a zero target inserted in front",
       [](qx_tscn3d* s) {
         qx_tobj3d* o = animobject(s, {7, 8});
         // Inserting in front moves the old targets up by one: the marks 7, 8 become 0, 7, 8.
         qx_obj3d_insertmorphanim(o, 0);
         EXPECT_EQ(qx_obj3d_getnbmorphanim(o), 3);
         EXPECT_EQ(animtarget(o, 0), std::vector<float>(5, 0.0f));
         EXPECT_EQ(animtarget(o, 1), std::vector<float>(5, 7.0f));
         EXPECT_EQ(animtarget(o, 2), std::vector<float>(5, 8.0f));
       }},
      {"the middle target deleted",
       [](qx_tscn3d* s) {
         qx_tobj3d* o = animobject(s, {7, 8, 9});
         qx_obj3d_deletemorphanim(o, 1, 1);
         EXPECT_EQ(qx_obj3d_getnbmorphanim(o), 2);
         EXPECT_EQ(animtarget(o, 1), std::vector<float>(5, 9.0f));
         // Two targets are left and the block of five from index 1 does not fit. It is refused
         // whole, not cut down to the one target that could go.
         qx_obj3d_deletemorphanim(o, 1, 5);
         EXPECT_EQ(qx_obj3d_getnbmorphanim(o), 2) << "a block past the end is refused";
       }},
      {"a target equal to the count reads zeros",
       [](qx_tscn3d* s) {
         qx_tobj3d* o = animobject(s, {7});
         EXPECT_EQ(animtarget(o, 1), std::vector<float>(5, 0.0f));
         EXPECT_EQ(animtarget(o, -1), std::vector<float>(5, 0.0f));
       }},
      {"the tracks are freed apart",
       [](qx_tscn3d* s) {
         qx_tobj3d* o = animobject(s, {7});
         qx_tquatern k{};
         qx_obj3d_insertquaternanim(o, 0, &k);
         // Each free is followed by a look at both counts, since the two tracks hang on one object
         // and freeing one must not touch the other.
         qx_obj3d_freequaternanim(o);
         EXPECT_EQ(qx_obj3d_getnbquaternanim(o), 0);
         EXPECT_EQ(qx_obj3d_getnbmorphanim(o), 1);
         qx_obj3d_insertquaternanim(o, 0, &k);
         qx_obj3d_freemorphanim(o);
         EXPECT_EQ(qx_obj3d_getnbmorphanim(o), 0);
         EXPECT_EQ(qx_obj3d_getnbquaternanim(o), 1);
       }},
      {"both tracks of an object inserted into itself",
       [](qx_tscn3d* s) {
         qx_tobj3d* o = animobject(s, {7, 8});
         qx_tquatern k{1, 0, 0, 0, 0, 0, 0, 1};
         qx_obj3d_insertquaternanim(o, 0, &k);
         // The source is also the destination, so its tracks must be taken as they were before
         // they grow. Inserting 7, 8 at index 1 of 7, 8 gives 7, 7, 8, 8, and the single key
         // becomes two.
         qx_obj3d_insertanim(o, 1, o);
         EXPECT_EQ(qx_obj3d_getnbquaternanim(o), 2);
         EXPECT_EQ(qx_obj3d_getnbmorphanim(o), 4);
         EXPECT_EQ(animtarget(o, 1), std::vector<float>(5, 7.0f));
         EXPECT_EQ(animtarget(o, 2), std::vector<float>(5, 8.0f));
         EXPECT_EQ(animtarget(o, 3), std::vector<float>(5, 8.0f));
         // One call cuts the same block out of both tracks: no keys are left, and of 7, 7, 8, 8
         // the two eights remain.
         qx_obj3d_deleteanim(o, 0, 2);
         EXPECT_EQ(qx_obj3d_getnbquaternanim(o), 0);
         EXPECT_EQ(animtarget(o, 0), std::vector<float>(5, 8.0f));
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    qx_test_scn3d s;
    r.check(s.scene);
  }
}

// An object borrowing another's key track (as an installed skin's lower
// levels borrow level 0's) keeps it through every key-track edit, and no
// free reaches the owner's array: the heap still holds it as a block.
TEST(qx_obj3danim, a_borrowed_track_is_never_edited_or_freed_through_the_borrower) {
  // Declared before the scenes, so it is destroyed after them and is still there when they release
  // their memory.
  qx_test_failingheap heap;
  // The heap's block begins 4 bytes before the array that the object points to. Only the address
  // is asked about, so the question also works for an array that has been freed.
  const auto held = [](const void* cells) { return qx_lowmem_isblock(static_cast<const uint8_t*>(cells) - 4) == 1; };
  qx_test_scn3d owner;
  qx_tobj3d* o = animobject(owner.scene, {7});
  for (int32_t k = 0; k < 3; ++k) {
    qx_tquatern q{1.0f + k, 0, 0, 0, 0, 0, 0, 1};
    qx_obj3d_insertquaternanim(o, k, &q);
  }
  // A copy by value, so that the bytes can be compared even after an edit has written into the
  // owner's array through the shared pointer.
  const std::vector<qx_tquatern> track(o->keys, o->keys + o->keycount);
  const auto intact = [&](qx_tobj3d* b) {
    EXPECT_EQ(b->keys, o->keys);
    EXPECT_EQ(b->keycount, 3);
    // This one is an ASSERT because memcmp reads three keys; with fewer it would run past the
    // array. It leaves only the lambda, and the test goes on with the next row.
    ASSERT_EQ(o->keycount, 3);
    EXPECT_EQ(std::memcmp(o->keys, track.data(), sizeof(qx_tquatern) * track.size()), 0);
    EXPECT_TRUE(held(o->keys));
  };
  struct row {
    const char* what;
    std::function<void(qx_tscn3d*, qx_tobj3d*)> edit;
  };
  // The nines match no key of the track, whose px values are 1, 2 and 3, so a write that slips
  // through shows in the comparison.
  qx_tquatern key{9, 9, 9, 0, 0, 0, 0, 1};
  const row rows[] = {
      {"a key inserted in front", [&](qx_tscn3d*, qx_tobj3d* b) { qx_obj3d_insertquaternanim(b, 0, &key); }},
      {"a key appended", [&](qx_tscn3d*, qx_tobj3d* b) { qx_obj3d_insertquaternanim(b, 3, &key); }},
      {"a key deleted", [](qx_tscn3d*, qx_tobj3d* b) { qx_obj3d_deletequaternanim(b, 0); }},
      {"a key set", [&](qx_tscn3d*, qx_tobj3d* b) { qx_obj3d_setindexedquaternanim(b, 1, &key); }},
      {"the key track freed", [](qx_tscn3d*, qx_tobj3d* b) { qx_obj3d_freequaternanim(b); }},
      {"both tracks deleted", [](qx_tscn3d*, qx_tobj3d* b) { qx_obj3d_deleteanim(b, 0, 2); }},
      {"both tracks freed", [](qx_tscn3d*, qx_tobj3d* b) { qx_obj3d_freeanim(b); }},
      {"the object scaled", [](qx_tscn3d*, qx_tobj3d* b) { qx_obj3d_scale(b, 2.0f); }},
      {"the scene's tracks deleted", [](qx_tscn3d* s, qx_tobj3d*) { qx_scn3d_deleteanim(s, 0, 2); }},
      {"the scene's tracks freed", [](qx_tscn3d* s, qx_tobj3d*) { qx_scn3d_freeanim(s); }},
      {"the owner's hierarchy undone into it",
       [](qx_tscn3d* s, qx_tobj3d*) {
         qx_test_addobject(s, "parent", {}, {});
         // The borrower is object 0, so the parent just added is object 1. Its key carries a
         // translation of 5, and folding that into the child's keys would change the owner's
         // array.
         qx_tobj3d* p = s->objects[1];
         qx_tquatern q{5, 0, 0, 0, 0, 0, 0, 1};
         qx_obj3d_insertquaternanim(p, 0, &q);
         qx_scn3d_linkobj3d(s, 0, 1);
         qx_scn3d_unhierarchyquatern(s);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    qx_test_scn3d lower;
    qx_tobj3d* b = animobject(lower.scene, {});
    // The loan takes all three fields: the shared pointer, its count and the mark. The mark is
    // what makes edits and frees pass the array by. The scene is destroyed after each row with the
    // loan still in place, so the next row also tests that.
    b->keys = o->keys, b->keycount = o->keycount, b->borrowed = 1;
    r.edit(lower.scene, b);
    intact(b);
    EXPECT_EQ(b->borrowed, 1);
  }
  // The edits of both tracks still change the borrower's own morph targets.
  {
    qx_test_scn3d lower;
    qx_tobj3d* b = animobject(lower.scene, {});
    b->keys = o->keys, b->keycount = o->keycount, b->borrowed = 1;
    // The owner has both tracks, and only its morph target is copied: the key half is skipped
    // because the borrower's keys are not its own. The copy works since both objects have five
    // points.
    qx_obj3d_insertanim(b, 0, o);
    EXPECT_EQ(animtarget(b, 0), std::vector<float>(5, 7.0f));
    qx_scn3d_insertanim(lower.scene, 1, owner.scene);
    EXPECT_EQ(qx_obj3d_getnbmorphanim(b), 2);
    intact(b);
    qx_obj3d_freeanim(b);
    EXPECT_EQ(qx_obj3d_getnbmorphanim(b), 0);
    intact(b);
  }
  // Deleting the borrower, or freeing its whole scene, leaves the array to its owner.
  {
    qx_test_scn3d lower;
    qx_tobj3d* b = animobject(lower.scene, {});
    b->keys = o->keys, b->keycount = o->keycount, b->borrowed = 1;
    qx_tobj3d* c = animobject(lower.scene, {});
    qx_scn3d_deleteobj3d(lower.scene, 0);
    EXPECT_TRUE(held(o->keys));
    // The loan is set up after the first deletion, so the closing brace frees a scene that still
    // holds a borrower. The check after the block looks at that second way of losing one.
    c->keys = o->keys, c->keycount = o->keycount, c->borrowed = 1;
  }
  EXPECT_TRUE(held(o->keys));
  // Unmarked, the same free releases the array: the heap's answer above tells.
  qx_tquatern* own = o->keys;
  qx_obj3d_freequaternanim(o);
  EXPECT_FALSE(held(own));
}
