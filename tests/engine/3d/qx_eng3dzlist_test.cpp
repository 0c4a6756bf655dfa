// Depth-sorted lists: empty ranges, nodes pushed per index, clearing, the
// indices outside the buckets, the registry, and the addresses the script
// bindings accept as a list or a face.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_eng3d.h"
#include "qx_kes.h"
#include "qx_mem.h"
#include "qx_test_eng3d.h"
#include "qx_test_kes.h"

// Exercises the depth-sorted lists from C++ and through the script bindings. A list keeps a chain
// of nodes per index together with the lowest and highest index in use, and a registry links the
// lists themselves, newest first. The bindings receive plain 32-bit addresses, so the lookups
// qx_eng3d_findzlist and qx_eng3d_findface must tell a real list or pool cell from any other
// number before it is used. The face tests need qx_eng3d_install or the recording driver first, as
// there is no face pool until then. Lists made here are freed by hand before a test ends.
class qx_eng3dzlist : public qx_test_eng3d {};

TEST_F(qx_eng3dzlist, nodes_by_index_and_clearing) {
  qx_tzlist* list = qx_eng3d_newzlist();
  ASSERT_NE(list, nullptr);
  // An empty list has its minimum above its maximum, so a walk from one to the other does nothing,
  // and the first node added can set both by plain comparison.
  EXPECT_EQ(qx_eng3d_getzlistmin(list), 0x3FFFFFFF);
  EXPECT_EQ(qx_eng3d_getzlistmax(list), -0x40000000);
  qx_tlistnode nodes[5] = {};
  qx_eng3d_addzlistobject(list, 7, &nodes[0]);
  qx_eng3d_addzlistobject(list, 3, &nodes[1]);
  qx_eng3d_addzlistobject(list, 7, &nodes[2]);
  EXPECT_EQ(qx_eng3d_getzlistmin(list), 3);
  EXPECT_EQ(qx_eng3d_getzlistmax(list), 7);
  // A node is pushed at the front of its index: nodes[2] came after nodes[0], so it is the head,
  // its next leads to the older node, and that node's last leads back to it.
  EXPECT_EQ(qx_eng3d_getzlistobject(list, 7), &nodes[2]);
  EXPECT_EQ(nodes[2].next, &nodes[0]);
  EXPECT_EQ(nodes[0].last, &nodes[2]);
  EXPECT_EQ(qx_eng3d_getzlistobject(list, 3), &nodes[1]);
  EXPECT_EQ(qx_eng3d_getzlistobject(list, 5), nullptr);
  // Indices outside the buckets: ignored, silently.
  for (int32_t index : {-1, 32767, INT32_MIN, INT32_MAX}) {
    // The same node is offered four times and linked nowhere, which is why it can still be used
    // for index 0 further down.
    qx_eng3d_addzlistobject(list, index, &nodes[3]);
    EXPECT_EQ(qx_eng3d_getzlistobject(list, index), nullptr) << index;
  }
  // A refused index must leave the range alone too; otherwise a walk from minimum to maximum would
  // run outside the buckets.
  EXPECT_EQ(qx_eng3d_getzlistmin(list), 3);
  EXPECT_EQ(qx_eng3d_getzlistmax(list), 7);
  // 32766 and 0 are the outermost indices that are accepted.
  qx_eng3d_addzlistobject(list, 32766, &nodes[4]);
  qx_eng3d_addzlistobject(list, 0, &nodes[3]);
  EXPECT_EQ(qx_eng3d_getzlistobject(list, 32766), &nodes[4]);
  EXPECT_EQ(qx_eng3d_getzlistmin(list), 0);
  qx_eng3d_clearzlist(list);
  for (int32_t index : {0, 3, 7, 32766}) EXPECT_EQ(qx_eng3d_getzlistobject(list, index), nullptr) << index;
  EXPECT_EQ(qx_eng3d_getzlistmin(list), 0x3FFFFFFF);
  EXPECT_EQ(qx_eng3d_getzlistmax(list), -0x40000000);
  // Null lists.
  qx_eng3d_addzlistobject(nullptr, 1, &nodes[0]);
  EXPECT_EQ(qx_eng3d_getzlistobject(nullptr, 1), nullptr);
  // A null list answers 0 here, not the 0x3FFFFFFF of an empty one.
  EXPECT_EQ(qx_eng3d_getzlistmin(nullptr), 0);
  qx_eng3d_clearzlist(nullptr);
  qx_eng3d_freezlist(nullptr);
  qx_eng3d_freezlist(list);
}

TEST_F(qx_eng3dzlist, registry_newest_first) {
  qx_tzlist* first = qx_eng3d_newzlist();
  qx_tzlist* second = qx_eng3d_newzlist();
  qx_tzlist* third = qx_eng3d_newzlist();
  EXPECT_EQ(qx_eng3d_firstzlist(), third);
  EXPECT_EQ(third->next, second);
  EXPECT_EQ(second->next, first);
  EXPECT_EQ(qx_eng3d_findzlist(second), second);
  // Removing the middle list tests the relinking: the newest must now point straight to the
  // oldest.
  qx_eng3d_freezlist(second);
  EXPECT_EQ(qx_eng3d_findzlist(second), nullptr);
  EXPECT_EQ(third->next, first);
  // Only a registered list's own address is one.
  EXPECT_EQ(qx_eng3d_findzlist(reinterpret_cast<const char*>(first) + 4), nullptr);
  EXPECT_EQ(qx_eng3d_findzlist(nullptr), nullptr);
  qx_eng3d_freezlist(first);
  qx_eng3d_freezlist(third);
  // The address is dead by now, so the lookup may compare it with the registered lists but must
  // not read through it.
  EXPECT_EQ(qx_eng3d_findzlist(third), nullptr);
}

TEST_F(qx_eng3dzlist, face_addresses_the_bindings_accept) {
  EXPECT_EQ(qx_eng3d_findface(&qx_eng3d_state), nullptr);  // before install: no pool
  qx_eng3d_install(0, 0);
  const qx_tmemarray* pool = qx_eng3d_state.facepool;
  // The pool is one block of equal cells, so an address is a face when it lies in the block at a
  // multiple of the face size. The rows try the first and last cell, then the nearest misses on
  // both sides.
  const uint8_t* cells = pool->cells;
  const size_t size = sizeof(qx_teng3dface);
  struct row {
    const void* address;
    bool accepted;
  };
  const row rows[] = {
      {cells, true},
      {cells + size, true},
      {cells + size * (pool->total - 1), true},
      {cells + size * pool->total, false},  // one past the block
      {cells + size + 8, false},            // inside a cell
      {reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(cells) - size), false},
      {&qx_eng3d_state, false},
      {nullptr, false},
  };
  for (const row& r : rows) {
    EXPECT_EQ(qx_eng3d_findface(r.address) != nullptr, r.accepted) << (static_cast<const uint8_t*>(r.address) - cells);
  }
}

// The script forms: a face must be a cell of the face pool and its channel
// one it has, a list one the registry holds; the shader table comes as ids.
TEST_F(qx_eng3dzlist, script_forms_check_faces_and_lists) {
  qx_test_kesfresh fresh;  // gone before the driver stops
  installrecording(0);
  // The face has two channels, 0 and 1, so of the channels 1, 2 and -1 asked for in the script
  // just the first reaches the driver.
  qx_teng3dface* face = makeface(5, 3, 2);
  ASSERT_NE(face, nullptr);
  // One foreign block plays three parts: a wrong face, a wrong list, and a valid node, since the
  // object given to a list may be any address.
  void* stray = qx_mem_clearalloc(256, "test", 1);
  ASSERT_NE(stray, nullptr);
  const std::string f = std::to_string(qx_to32(face)), inside = std::to_string(qx_to32(face) + 8),
                    other = std::to_string(qx_to32(stray));
  // Results arrive in $a0 or $d0 and the next call may replace them, so the script moves those it
  // needs into $a11 to $a14 at once.
  qx_tkesclass* c = fresh.assemble("Pipe", ("callcfunction qx_eng3d_draw3d, " + f + ", 1\n" +
                                            "callcfunction qx_eng3d_draw3d, " + f + ", 2\n" +
                                            "callcfunction qx_eng3d_draw3d, " + f + ", -1\n" +
                                            "callcfunction qx_eng3d_draw3d, " + inside + ", 0\n" +
                                            "callcfunction qx_eng3d_draw3d, " + other + ", 0\n" +
                                            "callcfunction qx_eng3d_newzlist\n" +
                                            "mov $a11, $a0\n" +
                                            "callcfunction qx_eng3d_addzlistobject, $a11, 4, " + other + "\n" +
                                            "callcfunction qx_eng3d_addzlistobject, $a11, 40000, " + other + "\n" +
                                            "callcfunction qx_eng3d_getzlistobject, $a11, 40000\n" +
                                            "mov $a12, $a0\n" +
                                            "callcfunction qx_eng3d_getzlistmax, $a11\n" +
                                            "mov $d13, $d0\n" +
                                            "callcfunction qx_eng3d_addzlistobject, " + other + ", 4, " + other + "\n" +
                                            "callcfunction qx_eng3d_getzlistmax, " + other + "\n" +
                                            "callcfunction qx_eng3d_getrenderfunction\n" +
                                            "mov $a14, $a0\n" +
                                            "end 0\n")
                                               .c_str());
  ASSERT_NE(c, nullptr);
  qx_eng3d_ginstall(c);
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_EQ(qx_test_eng3dseen.draws, (std::vector<qx_test_eng3ddraw>{{5, 1}}));
  // The numbers are variable slots, three to a register number: $d13 is 3 * 13 = 39, and an
  // address register lies two further on, so $a11 is 3 * 11 + 2 = 35.
  qx_tzlist* list = qx_eng3d_findzlist(qx_from32(qx_kes_getvariablevoid(35)));
  ASSERT_NE(list, nullptr) << "$a11: the new list";
  EXPECT_EQ(qx_eng3d_getzlistobject(list, 4), stray);
  EXPECT_EQ(qx_kes_getvariablevoid(38), 0u) << "$a12: nothing past the last index";
  EXPECT_EQ(qx_kes_getvariableint(39), 4) << "$d13";
  EXPECT_EQ(qx_kes_getvariablevoid(44), qx_eng3d_scriptgetrenderfunction()) << "$a14";
  size_t reports = 0;
  for (const std::string& l : lines) reports += l == "  Error C file:\"../../sources/qx_eng3d.cpp\"";
  // Index 40000 adds nothing to this count: an index outside the buckets is ignored in silence,
  // whereas a wrong handle is reported and the script goes on.
  EXPECT_EQ(reports, 6u) << "channels 2 and -1, a face's inside, a block of no pool, a block that is no list (twice)";
  qx_eng3d_freezlist(list);
  qx_mem_dealloc(stray, "test", 1);
}
