// The 3D frame: opaque faces drawn as they are queued, the others from the
// depth buckets far to near, nested frames, the pass lists of a plug-in
// with a depth buffer and their drain every 4096 faces, the pools' checks
// and growth, flush and clear, and the depth-sorted lists' callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_eng3d.h"
#include "qx_kesarg.h"
#include "qx_render.h"
#include "qx_test_dialog.h"
#include "qx_test_eng3d.h"

namespace {

using framedraws = std::vector<qx_test_eng3ddraw>;

int32_t framecapabilities = 0;
int32_t framehardware() { return framecapabilities; }

// What the depth-sorted lists' callback saw: the tag of the head's user
// pointer (0 for an empty index), interleaved with the faces drawn.
void framecallback(qx_tlistnode* head) {
  qx_test_eng3dseen.events.push_back("list " + std::to_string(head ? reinterpret_cast<uintptr_t>(head->pointer) : 0));
}

}  // namespace

class qx_eng3dframe : public qx_test_eng3d {};

TEST_F(qx_eng3dframe, opaque_faces_are_drawn_as_queued_the_others_far_to_near) {
  installrecording(0);
  qx_eng3d_begin3d();
  qx_eng3d_insertfacezbucket(makeface(1, 3, 2), 100);   // flattrans: sorted
  qx_eng3d_insertfacezbucket(makeface(2, 8), 100);      // same bucket, queued last: drawn first
  qx_eng3d_insertfacezbucket(makeface(3, 4), 5000);     // farther
  qx_eng3d_insertfacezbucket(makeface(4, 2, 2), 50);    // flat: drawn now, every channel
  EXPECT_EQ(qx_test_eng3dseen.draws, (framedraws{{4, 0}, {4, 1}}));
  EXPECT_EQ(usedfaces(), 3);
  EXPECT_EQ(usedpoints(), 9);
  EXPECT_EQ(qx_eng3d_state.bucketmin, 100);
  EXPECT_EQ(qx_eng3d_state.bucketmax, 5000);
  qx_eng3d_end3d();
  EXPECT_EQ(qx_test_eng3dseen.draws, (framedraws{{4, 0}, {4, 1}, {3, 0}, {2, 0}, {1, 0}, {1, 1}}));
  EXPECT_EQ(qx_test_eng3dseen.events.front(), "start");
  EXPECT_EQ(qx_test_eng3dseen.events.back(), "stop");
  EXPECT_EQ(usedfaces(), 0);
  EXPECT_EQ(usedpoints(), 0);
}

TEST_F(qx_eng3dframe, nested_and_unbalanced_frames) {
  installrecording(0);
  qx_eng3d_end3d();  // without begin: absorbed
  EXPECT_EQ(qx_eng3d_state.framedepth, 0);
  qx_eng3d_begin3d();
  qx_eng3d_begin3d();
  qx_eng3d_insertfacezbucket(makeface(1, 3), 10);
  qx_eng3d_end3d();
  EXPECT_TRUE(qx_test_eng3dseen.draws.empty());
  EXPECT_EQ(qx_test_eng3dseen.events, (std::vector<std::string>{"start"}));
  qx_eng3d_end3d();
  EXPECT_EQ(qx_test_eng3dseen.draws, (framedraws{{1, 0}}));
  EXPECT_EQ(qx_test_eng3dseen.events, (std::vector<std::string>{"start", "draw", "stop"}));
  // The next frame starts with empty buckets.
  qx_test_eng3dseen = {};
  qx_eng3d_begin3d();
  qx_eng3d_end3d();
  EXPECT_TRUE(qx_test_eng3dseen.draws.empty());
}

TEST_F(qx_eng3dframe, bucket_index_bounds) {
  struct row {
    int32_t farz;  // chooses the shift
    int32_t key;
    int32_t index;
  };
  const row rows[] = {
      {32767, 0, 1},          {32767, -40, 1},        {32767, 1, 1},          {32767, 32766, 32766},
      {32767, 32767, 32766},  {32767, 0x7FFFFFFF, 32766}, {65534, 0, 0},      {65534, 3, 1},
      {65534, 65533, 32766},  {600000, 599999, 18749}, {600000, 0x7FFFFFFF, 32766}, {32767, INT32_MIN, 1},
  };
  installrecording(0);
  for (const row& r : rows) {
    qx_eng3d_setclipping(0, 639, 0, 479, r.farz);
    qx_eng3d_begin3d();
    qx_eng3d_insertfacezbucket(makeface(1, 3), r.key);
    const std::string what = std::to_string(r.farz) + " " + std::to_string(r.key);
    EXPECT_EQ(qx_eng3d_state.bucketmin, r.index) << what;
    EXPECT_EQ(qx_eng3d_state.bucketmax, r.index) << what;
    ASSERT_GE(r.index, 0);
    EXPECT_NE(qx_eng3d_state.buckets[r.index], nullptr) << what;
    qx_eng3d_end3d();
  }
  EXPECT_EQ(qx_test_eng3dseen.draws.size(), std::size(rows));
}

// A plug-in with a depth buffer: opaque faces of several channels go
// through the pass lists, one channel per pass, each pass reversing the
// order of the one before.
TEST_F(qx_eng3dframe, pass_lists_and_the_drain_every_4096_faces) {
  qx_test_hook hook("qx_driver_get3dhardwarecb", &framehardware);
  framecapabilities = 0x4;
  installrecording(0x40);
  ASSERT_EQ(qx_eng3d_getflag() & 0x140, 0x140);
  qx_eng3d_begin3d();
  qx_eng3d_insertfacezbucket(makeface(1, 2, 4), 10);
  qx_eng3d_insertfacezbucket(makeface(2, 2, 4), 10);
  qx_eng3d_insertfacezbucket(makeface(3, 2, 1), 10);  // one channel: drawn now
  qx_eng3d_insertfacezbucket(makeface(4, 2, 2), 10);
  EXPECT_EQ(qx_test_eng3dseen.draws, (framedraws{{3, 0}}));
  qx_eng3d_end3d();
  EXPECT_EQ(qx_test_eng3dseen.draws, (framedraws{{3, 0},
                                                 {4, 0}, {2, 0}, {1, 0},
                                                 {1, 1}, {2, 1}, {4, 1},
                                                 {2, 2}, {1, 2},
                                                 {1, 3}, {2, 3}}));
  EXPECT_EQ(usedfaces(), 0);
  EXPECT_EQ(usedpoints(), 0);

  // The 4096th queued face drains the pass lists inside the insert.
  qx_test_eng3dseen = {};
  qx_eng3d_begin3d();
  for (uint32_t i = 1; i < 4096; ++i) qx_eng3d_insertfacezbucket(makeface(i, 2, 2), 10);
  EXPECT_TRUE(qx_test_eng3dseen.draws.empty());
  qx_eng3d_insertfacezbucket(makeface(4096, 2, 2), 10);
  ASSERT_EQ(qx_test_eng3dseen.draws.size(), 8192u);
  EXPECT_EQ(qx_test_eng3dseen.draws.front(), (qx_test_eng3ddraw{4096, 0}));
  EXPECT_EQ(qx_test_eng3dseen.draws[4095], (qx_test_eng3ddraw{1, 0}));
  EXPECT_EQ(qx_test_eng3dseen.draws[4096], (qx_test_eng3ddraw{1, 1}));
  EXPECT_EQ(qx_test_eng3dseen.draws.back(), (qx_test_eng3ddraw{4096, 1}));
  EXPECT_EQ(usedfaces(), 0);
  EXPECT_EQ(qx_eng3d_state.queued, 0);
  qx_eng3d_end3d();
  EXPECT_EQ(qx_test_eng3dseen.draws.size(), 8192u);
}

TEST_F(qx_eng3dframe, the_drain_counts_bucketed_faces_too) {
  installrecording(0, 6000);
  qx_eng3d_begin3d();
  for (uint32_t i = 0; i < 5000; ++i) qx_eng3d_insertfacezbucket(makeface(i, 3), 10 + static_cast<int32_t>(i % 7));
  EXPECT_EQ(qx_eng3d_state.queued, 5000 - 4096);
  EXPECT_TRUE(qx_test_eng3dseen.draws.empty());
  qx_eng3d_end3d();
  EXPECT_EQ(qx_test_eng3dseen.draws.size(), 5000u);
}

TEST_F(qx_eng3dframe, pools_checked_and_grown_at_begin) {
  installrecording(0);
  // Cells held at the start of a frame are freed and reported.
  makeface(1, 2);
  std::vector<std::string> lines = redlines([] { qx_eng3d_begin3d(); });
  EXPECT_EQ(lines, (std::vector<std::string>{"Error detected, eng3d pointglobal not empty!",
                                             "Error detected, eng3d faceglobal not empty!"}));
  EXPECT_EQ(usedfaces(), 0);
  EXPECT_EQ(usedpoints(), 0);
  qx_eng3d_end3d();
  EXPECT_TRUE(redlines([] {
                qx_eng3d_begin3d();
                qx_eng3d_end3d();
              }).empty());
  // A pool that ran out grows by a quarter at the next frame.
  qx_eng3d_state.faceoverflow = 1;
  qx_eng3d_begin3d();
  qx_eng3d_end3d();
  EXPECT_EQ(qx_memarray_getnbtotalcell(qx_eng3d_state.facepool), 4358 + 1089);
  EXPECT_EQ(qx_memarray_getnbtotalcell(qx_eng3d_state.pointpool), 13074);
  EXPECT_EQ(qx_eng3d_state.faceoverflow, 0);
  qx_eng3d_state.pointoverflow = 1;
  qx_eng3d_begin3d();
  qx_eng3d_end3d();
  EXPECT_EQ(qx_memarray_getnbtotalcell(qx_eng3d_state.pointpool), 13074 + 3268);
  EXPECT_EQ(qx_memarray_getnbtotalcell(qx_eng3d_state.facepool), 4358 + 1089);
  EXPECT_EQ(qx_eng3d_state.pointoverflow, 0);
}

TEST_F(qx_eng3dframe, flush_clear_and_background) {
  installrecording(0);
  uint32_t* depth = qx_render_getzbuffer();
  ASSERT_NE(depth, nullptr);
  depth[0] = 5, depth[640 * 480 - 1] = 7;
  qx_eng3d_clearscreen();
  EXPECT_EQ(depth[0], 0xFFFFFFFFu);
  EXPECT_EQ(depth[640 * 480 - 1], 0xFFFFFFFFu);
  qx_eng3d_flush();
  qx_eng3d_draw3d(makeface(9, 3, 2), 1);
  EXPECT_EQ(qx_test_eng3dseen.events, (std::vector<std::string>{"clear", "flush", "draw"}));
  EXPECT_EQ(qx_test_eng3dseen.draws, (framedraws{{9, 1}}));
  EXPECT_EQ(usedfaces(), 1);  // draw3d leaves the face to its owner

  struct row {
    int32_t in[3], out[3];
  };
  const row rows[] = {
      {{-5, 300, 128}, {0, 255, 128}},
      {{0, 255, 1}, {0, 255, 1}},
      {{INT32_MIN, INT32_MAX, 256}, {0, 255, 255}},
  };
  for (const row& r : rows) {
    qx_eng3d_setbackgroundcolor(r.in[0], r.in[1], r.in[2]);
    int32_t got[3] = {-1, -1, -1};
    qx_eng3d_getbackgroundcolor(&got[0], &got[1], &got[2]);
    EXPECT_EQ(got[0], r.out[0]);
    EXPECT_EQ(got[1], r.out[1]);
    EXPECT_EQ(got[2], r.out[2]);
  }
}

TEST_F(qx_eng3dframe, depth_sorted_lists_interleave_with_the_faces) {
  installrecording(0);
  qx_tzlist* withcallback = qx_eng3d_newzlist();
  qx_tzlist* without = qx_eng3d_newzlist();
  qx_tzlist* newest = qx_eng3d_newzlist();
  qx_eng3d_setzlistcallback(withcallback, qx_kes_getfunctionid(reinterpret_cast<qx_tkesbinding>(&framecallback),
                                                                QX_ENG3D_ZLISTKIND));
  // A function id of another kind is never called.
  qx_eng3d_setzlistcallback(newest, qx_kes_getfunctionid(reinterpret_cast<qx_tkesbinding>(&framecallback), 0));
  qx_tlistnode nodes[3] = {};
  nodes[0].pointer = reinterpret_cast<void*>(uintptr_t{11});
  nodes[1].pointer = reinterpret_cast<void*>(uintptr_t{12});
  nodes[2].pointer = reinterpret_cast<void*>(uintptr_t{13});
  qx_eng3d_begin3d();
  qx_eng3d_addzlistobject(withcallback, 12, &nodes[0]);
  qx_eng3d_addzlistobject(withcallback, 9, &nodes[1]);
  qx_eng3d_addzlistobject(without, 30, &nodes[2]);
  qx_eng3d_insertfacezbucket(makeface(1, 3), 10);
  qx_eng3d_insertfacezbucket(makeface(2, 3), 12);
  qx_eng3d_end3d();
  EXPECT_EQ(qx_test_eng3dseen.events,
            (std::vector<std::string>{"start", "list 11", "draw", "list 0", "list 0", "draw", "list 12", "stop"}));
  // Every frame starts with the lists cleared.
  qx_test_eng3dseen = {};
  qx_eng3d_begin3d();
  EXPECT_EQ(qx_eng3d_getzlistobject(withcallback, 12), nullptr);
  EXPECT_EQ(qx_eng3d_getzlistmax(without), -0x40000000);
  qx_eng3d_end3d();
  EXPECT_EQ(qx_test_eng3dseen.events, (std::vector<std::string>{"start", "stop"}));
  qx_eng3d_freezlist(withcallback);
  qx_eng3d_freezlist(without);
  qx_eng3d_freezlist(newest);
}
