// A heap shortage thrown through the making and reading of scenes and what
// they are built from, as a script call meets it: every allocation fails in
// turn inside a throwing scope. The operation then keeps no block and leaves
// what it was given as it was; once memory is there it runs through.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "qx_importer3d.h"
#include "qx_lowmem.h"
#include "qx_unwind.h"
#include "qx_octree.h"
#include "qx_scn3d.h"
#include "qx_test_files.h"
#include "qx_test_memory.h"

namespace {

class qx_scn3dshortage : public ::testing::Test {
 protected:
  qx_test_failingheap heap;
  qx_test_folder dir;
};

using scn3dshortage_scene = qx_towned<qx_tscn3d, qx_scn3d_free>;

// The operation (true when it ran through) walked with each allocation
// failing in turn: after each failure as many blocks as before and the
// state check holds.
void scn3dshortage_walk(const std::function<bool()>& op, const std::function<void()>& unchanged) {
  const int32_t blocks = qx_lowmem_getnumblock();
  int32_t failures = 0;
  qx_test_eachshortage(op, [&](int32_t n) {
    ++failures;
    EXPECT_EQ(qx_lowmem_getnumblock(), blocks) << "blocks kept after failure " << n;
    unchanged();
  });
  EXPECT_GT(failures, 0);
}

}  // namespace

TEST_F(qx_scn3dshortage, making_a_scene_or_an_object_keeps_nothing_it_took) {
  scn3dshortage_walk(
      [] {
        scn3dshortage_scene scene(qx_scn3d_new());
        if (!scene) return false;
        qx_scn3d_insertobj3d(scene.get(), "object", 1, 2, 3);
        return qx_scn3d_getnbobj3d(scene.get()) == 1;
      },
      [] {});
}

TEST_F(qx_scn3dshortage, a_sphere_that_cannot_be_made_leaves_the_scene_as_it_was) {
  // The sphere's check adds the scene's stand-in picture, packed when the
  // scene has no slot: that packing runs short too.
  scn3dshortage_scene scene(qx_scn3d_new());
  ASSERT_TRUE(scene);
  scn3dshortage_walk(
      [&] {
        qx_scn3d_createsphere(scene.get(), "ball", 0, 0, 0, 10.0f, 6, 0, 0, 255, 200, 100, 50);
        return qx_scn3d_getnbobj3d(scene.get()) == 1;
      },
      [&] {
        EXPECT_EQ(qx_scn3d_getnbobj3d(scene.get()), 0);
        EXPECT_EQ(qx_scn3d_getnbmaterial3d(scene.get()), 0);
      });
}

TEST_F(qx_scn3dshortage, an_octree_read_keeps_nothing_and_reads_whole_again) {
  qx_towned<qx_toctree, qx_octree_free> tree(qx_octree_new(0, 0, 0, 1024, 256, nullptr, nullptr));
  ASSERT_TRUE(tree);
  qx_octree_save(tree.get(), "tree.otr");
  const int32_t nodes = qx_octree_getnbnode(tree.get());
  tree.reset();
  scn3dshortage_walk(
      [] {
        qx_towned<qx_toctree, qx_octree_free> read(qx_octree_load("tree.otr"));
        return read != nullptr;
      },
      [] {});
  qx_towned<qx_toctree, qx_octree_free> again(qx_octree_load("tree.otr"));
  ASSERT_TRUE(again);
  EXPECT_EQ(qx_octree_getnbnode(again.get()), nodes);
}

TEST_F(qx_scn3dshortage, an_importer_description_is_made_whole_or_not_at_all) {
  // Failing by result as well: a description without its lists is none.
  for (auto each : {qx_test_eachfailure, qx_test_eachshortage}) {
    const int32_t blocks = qx_lowmem_getnumblock();
    each(
        [] {
          qx_towned<qx_timporter3d, qx_importer3d_free> d(qx_importer3d_new());
          if (!d) return false;
          for (const qx_txarray* list : {d->scenes, d->materials, d->objects, d->skins, d->segments, d->lights,
                                         d->camerakeys, d->attributes})
            EXPECT_NE(list, nullptr) << "a description handed on without one of its lists";
          return true;
        },
        [&](int32_t n) { EXPECT_EQ(qx_lowmem_getnumblock(), blocks) << "blocks kept after failure " << n; });
  }
}
