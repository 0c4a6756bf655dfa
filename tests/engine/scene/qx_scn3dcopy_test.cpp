// Whole-scene operations: the check's repairs, material insertion by name,
// merging with the materials remapped, scaling, and the copy and self-merge
// that must not share what the source frees.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qx_array.h"
#include "qx_bitmap.h"
#include "qx_field.h"
#include "qx_material3d.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_test_files.h"
#include "qx_test_scn3d.h"

namespace {

// The 64 bytes of an 8 x 8 picture at 8 bits all hold fill, so reading one byte later tells which
// bitmap a slot ended up with. The tests never free these bitmaps themselves once they are
// inserted.
qx_tbitmap* copypicture(const char* name, uint8_t fill) {
  qx_tbitmap* b = qx_bitmap_create(name, 8, 8, 8);
  std::memset(b->picture, fill, 64);
  return b;
}

// Lists the slots in index order, so a string such as "stone WOOD grass" checks names, their case
// and the positions at once. A slot without a bitmap shows as "-" instead of being read through a
// null pointer.
std::string copyslots(qx_tscn3d* s) {
  std::string r;
  for (int32_t k = 0; k < s->materialcount; ++k)
    r += std::string(k ? " " : "") + (s->materials[k].bitmap ? s->materials[k].bitmap->name : "-");
  return r;
}

// Prints all four channels of a face whatever its channelcount says, so changes to unused channels
// show up too. Two faces read like "0,1,0,0;0,0,0,0;".
std::string copymaterials(qx_tobj3d* o) {
  std::string r;
  for (int32_t f = 0; f < o->facecount; ++f)
    for (int32_t c = 0; c < 4; ++c) r += std::to_string(o->faces[f].material[c]) + (c == 3 ? ";" : ",");
  return r;
}

TEST(qx_scn3dcopy, edges_of_check_insertion_merge_and_scale) {
  // Each case builds its own scene and returns its findings as text. The text has to be complete
  // before qx_scn3d_free, because it is read out of the scene's own memory.
  const qx_test_scn3dcase cases[] = {
      {"check gives a scene without slots the null material and clamps to it",
       [] {
         qx_tscn3d* s = qx_scn3d_new();
         const int32_t o = qx_test_scn3dobject(s, "o");
         // Material 5 has no slot behind it. Once the check has added its single material, 0 is
         // the highest valid index, so the four channels come out as 0,0,0,0.
         qx_test_scn3dface(s, o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {5, 0, 255, 2});
         qx_scn3d_check(s);
         // The sample at row 255, column 100 must be (255 + 100) >> 1 = 177. Palette entries are
         // four bytes wide, so byte 4 * 77 + 1 is the second one of entry 77 and must be 77.
         const qx_tbitmap* b = s->materials[0].bitmap;
         // The ramp: row y, column x holds (x + y) >> 1; palette j is j everywhere.
         const std::string r = copyslots(s) + " " + copymaterials(s->objects[0]) + " " +
                               std::to_string(b->bitpixel) + " " + std::to_string(b->picture[255 * 256 + 100]) + " " +
                               std::to_string(b->palette[4 * 77 + 1]);
         qx_scn3d_free(s);
         return r;
       },
       "Nullpicture 0,0,0,0; 8 177 77"},
      {"check clamps channel counts and material indices",
       [] {
         qx_tscn3d* s = qx_scn3d_new();
         qx_scn3d_insertmaterial3d(s, copypicture("a", 1));
         qx_scn3d_insertmaterial3d(s, copypicture("b", 2));
         const int32_t o = qx_test_scn3dobject(s, "o");
         qx_test_scn3dface(s, o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
         // The reference is used only until the next face is added, since that insertion may move
         // the face array. Face 1 is therefore reached through the object again.
         qx_tobj3dface& f = s->objects[o]->faces[0];
         f.channelcount = 6;
         // One index lies below the range and one above it. With two slots, -3 is raised to 0 and
         // 7 is lowered to 1, the last slot, while the channel count 6 drops to 4.
         f.material[0] = -3, f.material[1] = 7;
         qx_test_scn3dface(s, o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
         // The lower bound of the count: a face always keeps at least one channel, so 0 becomes 1.
         s->objects[o]->faces[1].channelcount = 0;
         qx_scn3d_check(s);
         const std::string r = std::to_string(s->objects[0]->faces[0].channelcount) + " " +
                               std::to_string(s->objects[0]->faces[1].channelcount) + " " +
                               copymaterials(s->objects[0]);
         qx_scn3d_free(s);
         return r;
       },
       "4 1 0,1,0,0;0,0,0,0;"},
      {"check removes the only object when it has no faces",
       [] {
         qx_tscn3d* s = qx_scn3d_new();
         // With its only object removed, the scene must lose the root entry as well, or the root
         // list would name an object that is gone. The null material is still added, although no
         // face is left to use it.
         qx_test_scn3dobject(s, "empty");
         qx_scn3d_check(s);
         const std::string r = std::to_string(qx_scn3d_getnbobj3d(s)) + " " + std::to_string(s->rootcount) + " " +
                               copyslots(s);
         qx_scn3d_free(s);
         return r;
       },
       "0 0 Nullpicture"},
      {"check leaves no normals on an object without effects, builds them on one with",
       [] {
         qx_tscn3d* s = qx_scn3d_new();
         const int32_t plain = qx_test_scn3dobject(s, "plain");
         const int32_t lit = qx_test_scn3dobject(s, "lit");
         // Both objects get the same triangle, so the environment map is the only thing that can
         // explain different normal counts.
         for (int32_t o : {plain, lit}) qx_test_scn3dface(s, o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
         qx_obj3d_setenvmap(s->objects[lit]);
         std::string r;
         // The second round shows that the check can be repeated: the lit object still has 3
         // normals for its triangle, not 6, and the plain one still has 0. Each round adds "03" to
         // the result.
         for (int32_t round = 0; round < 2; ++round) {
           qx_scn3d_check(s);
           // Looked up by name, so the result does not depend on the order the check leaves the
           // objects in.
           r += std::to_string(qx_scn3d_getnamedobj3d(s, "plain")->normalcount) +
                std::to_string(qx_scn3d_getnamedobj3d(s, "lit")->normalcount);
         }
         qx_scn3d_free(s);
         return r;
       },
       "0303"},
      {"a bitmap named like a slot's (case ignored) replaces that slot's bitmap",
       [] {
         qx_tscn3d* s = qx_scn3d_new();
         std::string first = std::to_string(qx_scn3d_insertmaterial3d(s, copypicture("Wall", 1)));
         first += std::to_string(qx_scn3d_insertmaterial3d(s, copypicture("floor", 2)));
         // The pointer is kept to prove that the slot takes this very bitmap, not a copy of it.
         // "WALL" matches "Wall" in slot 0, so 0 is returned and the count stays at 2.
         qx_tbitmap* fresh = copypicture("WALL", 3);
         const int32_t at = qx_scn3d_insertmaterial3d(s, fresh);
         // A null bitmap and a null scene both give 0, which is also the index of the first slot,
         // so the return value alone does not tell a caller that nothing was inserted.
         const std::string r = first + " " + std::to_string(at) + " " + std::to_string(s->materialcount) + " " +
                               (s->materials[0].bitmap == fresh ? "new" : "old") + " " +
                               std::to_string(qx_scn3d_insertmaterial3d(s, nullptr)) + " " +
                               std::to_string(qx_scn3d_insertmaterial3d(nullptr, copypicture("x", 0)));
         qx_scn3d_free(s);
         return r;
       },
       "01 0 2 new 0 0"},
      {"merging keeps one slot per bitmap name, holding the second scene's copy",
       [] {
         qx_tscn3d* s = qx_scn3d_new();
         qx_tscn3d* t = qx_scn3d_new();
         qx_scn3d_insertmaterial3d(s, copypicture("stone", 1));
         qx_scn3d_insertmaterial3d(s, copypicture("wood", 2));
         qx_scn3d_insertmaterial3d(t, copypicture("grass", 3));
         // WOOD matches the first scene's wood, whereas grass is new and goes to the end. The
         // second scene's indices therefore map 0 to 2 and 1 to 1.
         qx_scn3d_insertmaterial3d(t, copypicture("WOOD", 4));
         qx_test_scn3dface(s, qx_test_scn3dobject(s, "s0"), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {1, 0, 255, 1});
         const int32_t a = qx_test_scn3dobject(t, "t0");
         qx_test_scn3dface(t, a, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {1, 0, 255, 2});
         qx_test_scn3dface(t, a, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 255, 1});
         qx_test_scn3dface(t, a, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {9, 0, 255, 1});  // no slot: kept as is
         const int32_t b = qx_test_scn3dobject(t, "t1");
         // The first scene already holds one object, so t0 becomes object 1 and t1 object 2. The
         // copied child must name parent 1, not 0, and the roots are then s0 and the copy of t0.
         qx_scn3d_linkobj3d(t, b, a);
         // The second scene keeps its objects' wrappers: the merge neither
         // destroys them nor hands them to the copies.
         static int32_t destroyed, wrapper;
         // The counter is static because the callback captures nothing and could not reach a local
         // one. Being static, it also keeps its value between runs, hence the reset.
         destroyed = 0;
         qx_obj3d_setparentclass(t->objects[a], &wrapper, [](void*) { ++destroyed; });
         qx_scn3d_mergescn3d(s, t);
         EXPECT_EQ(destroyed, 0);
         EXPECT_EQ(qx_obj3d_getparentclass(t->objects[a]), &wrapper);
         EXPECT_EQ(qx_obj3d_getparentclass(s->objects[1]), nullptr);
         qx_obj3d_setparentclass(t->objects[a], nullptr, nullptr);
         // Merging a null scene must change nothing: the slots, faces and roots read below are
         // still those of the merge before.
         qx_scn3d_mergescn3d(s, nullptr);
         // Slot 1 keeps its index, but its bitmap now has the second scene's name and fill, 4
         // instead of 2. It must be a different pointer from t's, as both scenes are freed below.
         qx_tbitmap* wood = s->materials[1].bitmap;
         const std::string r = copyslots(s) + " | " + copymaterials(s->objects[1]) + " | " +
                               std::to_string(wood->picture[0]) + (wood != t->materials[1].bitmap ? " copy" : " same") +
                               " | " + std::to_string(s->objects[2]->parent) + " " + std::to_string(s->rootcount) +
                               " | " + copyslots(t);
         EXPECT_EQ(qx_test_scn3dhierarchy(s), "");
         // The second scene goes first, so anything the merged scene still shared with it would be
         // touched again by the next free.
         qx_scn3d_free(t);
         qx_scn3d_free(s);
         return r;
       },
       "stone WOOD grass | 1,1,1,1;2,0,0,0;9,9,9,9; | 4 copy | 1 2 | grass WOOD"},
      {"the longest animation counts keys, morph targets and camera keys",
       [] {
         qx_tscn3d* s = qx_scn3d_new();
         qx_tscn3d* t = qx_scn3d_new();
         const int32_t o = qx_test_scn3dobject(s, "o");
         qx_test_scn3dface(s, o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
         qx_tquatern key{};
         for (int32_t k = 0; k < 3; ++k) qx_obj3d_insertquaternanim(s->objects[o], k, &key);
         // Four morph targets outnumber the three keys, so the longest animation is 4.
         for (int32_t k = 0; k < 4; ++k) qx_obj3d_insertmorphanim(s->objects[o], k);
         std::string r;
         qx_scn3d_updatenbmaxanim(s);
         r += std::to_string(qx_scn3d_getnbmaxanim(s));
         // The keys go straight into t's array and t's own maximum is never updated. The merge has
         // to find the 6 by itself, and no update call follows it before the value is read again.
         for (int32_t k = 0; k < 6; ++k)
           *static_cast<qx_tquatern*>(qx_array_insertcellend(&t->camerakeycount,
                                                            reinterpret_cast<void**>(&t->camerakeys),
                                                            sizeof(qx_tquatern), "test", __LINE__)) = key;
         qx_scn3d_mergescn3d(s, t);
         r += " " + std::to_string(qx_scn3d_getnbmaxanim(s)) + " " + std::to_string(s->camerakeycount);
         qx_scn3d_free(t);
         qx_scn3d_free(s);
         return r;
       },
       "4 6 6"},
      {"scaling doubles the camera and its keys, not the angles",
       [] {
         qx_tscn3d* s = qx_scn3d_new();
         qx_scn3d_setcamera(s, 1, 2, 3, 100, 200, 300);
         // The position 4, 5, 6 must double, while 100, 200, 300 are the angles and must stay as
         // they are.
         qx_tquatern key{};
         key.px = 4, key.py = 5, key.pz = 6, key.qx = 100, key.qy = 200, key.qz = 300;
         auto* cell = static_cast<qx_tquatern*>(qx_array_insertcellend(
             &s->camerakeycount, reinterpret_cast<void**>(&s->camerakeys), sizeof(qx_tquatern), "test", __LINE__));
         *cell = key;
         // Taken by value, since a pointer would show the matrix after scaling and compare it with
         // itself. The final 1 in the text means that not a byte of it changed.
         qx_tmatrix before = *qx_scn3d_getmatrix1(s);
         qx_scn3d_scale(s, 2.0f);
         float x, y, z;
         qx_scn3d_getcamera(s, &x, &y, &z);
         const qx_tquatern& k = s->camerakeys[0];
         char text[128];
         std::snprintf(text, sizeof text, "%g %g %g | %g %g %g | %g %g %g | %d", x, y, z, k.px, k.py, k.pz, k.qx,
                       k.qy, k.qz, std::memcmp(&before, qx_scn3d_getmatrix1(s), sizeof before) == 0);
         qx_scn3d_free(s);
         return std::string(text);
       },
       "2 4 6 | 8 10 12 | 100 200 300 | 1"},
  };
  for (const qx_test_scn3dcase& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name;
  // A null scene is accepted by all three calls: the copy returns null and the other two simply
  // have to return.
  EXPECT_EQ(qx_scn3d_copy(nullptr), nullptr);
  qx_scn3d_check(nullptr);
  qx_scn3d_scale(nullptr, 2.0f);
}

// The copy frees its own property field and owns copies of everything; a
// scene merged into itself merges what it held before. Without that, the
// sanitizer sees a double free or a read of freed memory here.
TEST(qx_scn3dcopy, copies_and_self_merges_share_nothing_they_free) {
  qx_tscn3d* s = qx_scn3d_new();
  qx_tfield* field = qx_field_new();
  qx_field_insertkey(field, "level", "3", "");
  qx_scn3d_setfield(s, field);
  qx_scn3d_insertmaterial3d(s, copypicture("stone", 7));
  const int32_t parent = qx_test_scn3dobject(s, "parent");
  const int32_t child = qx_test_scn3dobject(s, "child", 4, 0, 0);
  // Faces large enough for an octree of two levels.
  for (int32_t o : {parent, child}) qx_test_scn3dface(s, o, {{0, 0, 0}, {200, 0, 0}, {200, 200, 0}, {0, 200, 50}});
  // The child gets a field of its own, because the scene already holds the first one and two
  // holders would free it twice.
  qx_obj3d_setfield(s->objects[child], qx_field_copy(field));
  qx_scn3d_linkobj3d(s, child, parent);
  // Built before the copy is made, so that the copy has octree nodes to duplicate as well.
  qx_scn3d_insertoctree(s);

  qx_tscn3d* copy = qx_scn3d_copy(s);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(qx_scn3d_getfield(copy), qx_scn3d_getfield(s));
  EXPECT_EQ(qx_field_getnamedkeyint(qx_scn3d_getfield(copy), "level", 0), 3);
  EXPECT_EQ(copy->staticgeom, nullptr);
  EXPECT_NE(copy->materials[0].bitmap, s->materials[0].bitmap);
  EXPECT_NE(copy->objects[1]->field, s->objects[1]->field);
  EXPECT_NE(copy->objects[1]->points, s->objects[1]->points);
  EXPECT_EQ(copy->objects[1]->octree.nbnode, s->objects[1]->octree.nbnode);
  EXPECT_EQ(qx_test_scn3dobj(copy), qx_test_scn3dobj(s));
  // Freeing the source first turns any pointer the copy still shares into a read of freed memory
  // in the checks that follow.
  qx_scn3d_free(s);
  // The copy outlives its source whole.
  EXPECT_EQ(qx_field_getnamedkeyint(qx_scn3d_getfield(copy), "level", 0), 3);
  EXPECT_EQ(copy->materials[0].bitmap->picture[5], 7);

  // Source and target are the same arrays, which grow during the merge. Two objects must become
  // four and no more, and stone, matched by its own name, must stay a single slot.
  qx_scn3d_mergescn3d(copy, copy);
  EXPECT_EQ(qx_scn3d_getnbobj3d(copy), 4);
  EXPECT_EQ(copy->materialcount, 1);
  // Object k + 2 is the merged duplicate of object k.
  for (int32_t k = 0; k < 2; ++k) {
    const qx_tobj3d *a = copy->objects[k], *b = copy->objects[k + 2];
    EXPECT_STREQ(a->name, b->name);
    // Fatal on purpose: the memcmp below takes its length from a and would run past b's points if
    // b had fewer.
    ASSERT_EQ(a->pointcount, b->pointcount);
    EXPECT_NE(a->points, b->points);
    EXPECT_EQ(std::memcmp(a->points, b->points, 12 * static_cast<size_t>(a->pointcount)), 0);
    EXPECT_EQ(a->facecount, b->facecount);
    EXPECT_EQ(a->x, b->x);
    EXPECT_EQ(b->faces[0].material[0], 0);
  }
  EXPECT_EQ(qx_test_scn3dhierarchy(copy), "");
  // The child was object 1 under parent 0. Its duplicate is object 3, and its parent index must
  // move by the same two places, to 2.
  EXPECT_EQ(copy->objects[3]->parent, 2);
  EXPECT_NE(copy->objects[3]->field, copy->objects[1]->field);
  EXPECT_EQ(qx_field_getnamedkeyint(copy->objects[3]->field, "level", 0), 3);
  qx_scn3d_free(copy);
}

}  // namespace

// A sector's copy made alone is the whole copy with every other object
// deleted one by one: the same file, on random forests (objects with faces
// and a material, linked under earlier or later objects), for every root;
// the hierarchies a file may hold otherwise are told apart.
TEST(qx_scn3dcopy, tree_copies_are_whole_copies_cut_down) {
  qx_test_folder folder;
  // The fixed seed gives the same forests on every run, so a failure named by forest and root can
  // be repeated.
  std::mt19937 rng(11);
  int32_t compared = 0;
  for (int32_t t = 0; t < 12; ++t) {
    const int32_t n = 2 + static_cast<int32_t>(rng() % 30);
    qx_tscn3d* s = qx_scn3d_new();
    qx_scn3d_insertmaterial3d(s, copypicture("wall", 3));
    for (int32_t k = 0; k < n; ++k) {
      const int32_t o = qx_test_scn3dobject(s, ("o" + std::to_string(k)).c_str(), k, 2.0f * k, 0);
      // Objects 0, 3, 6 and so on stay without faces, so the copies must handle empty objects too.
      // The slope changes with k, which makes the faces of different objects differ in the file.
      if (k % 3) qx_test_scn3dface(s, o, {{0, 0, 0}, {1, 0, k * 1.0f}, {0, 1, 0}});
    }
    // Links in both directions of the array; refused ones (loops) stay roots.
    for (int32_t k = 0; k < n; ++k)
      if (rng() % 4) qx_scn3d_linkobj3d(s, k, static_cast<int32_t>(rng() % n));
    ASSERT_TRUE(qx_scn3d_ishierarchysound(s));
    for (int32_t r = 0; r < s->rootcount; ++r) {
      const int32_t root = s->roots[r];
      qx_tscn3d* cut = qx_scn3d_copy(s);
      // Deleting object i moves the later ones down, so i stays put to look at its successor, and
      // at follows the root when it lay behind i. With the root at 3, deleting object 0 leaves it
      // at 2. This counts on a delete removing exactly one object.
      for (int32_t i = 0, at = root; i < cut->objectcount;) {
        if (i == at || qx_scn3d_isparentobj3d(cut, i, at)) {
          ++i;
          continue;
        }
        qx_scn3d_deleteobj3d(cut, i);
        if (i < at) --at;
      }
      qx_tscn3d* tree = qx_scn3d_copytree(s, root);
      ASSERT_NE(tree, nullptr);
      qx_scn3d_save(cut, "cut.scn");
      qx_scn3d_save(tree, "tree.scn");
      EXPECT_EQ(qx_test_readfile("cut.scn"), qx_test_readfile("tree.scn")) << "forest " << t << ", root " << root;
      ++compared;
      qx_scn3d_free(cut);
      qx_scn3d_free(tree);
    }
    qx_scn3d_free(s);
  }
  // Guards against a test that passes because it compared next to nothing, for instance if the
  // links left very few roots.
  EXPECT_GT(compared, 40);
  // Damaged hierarchies: a child listed twice, a child naming another
  // parent, a root out of range, a loop of parents.
  const std::vector<std::function<void(qx_tscn3d*)>> damage = {
      [](qx_tscn3d* s) { s->objects[0]->children[1] = s->objects[0]->children[0]; },
      [](qx_tscn3d* s) { s->objects[1]->parent = 2; },
      [](qx_tscn3d* s) { s->roots[0] = 9; },
      [](qx_tscn3d* s) { s->objects[0]->parent = 1; },
  };
  for (size_t d = 0; d < damage.size(); ++d) {
    qx_tscn3d* s = qx_scn3d_new();
    for (int32_t k = 0; k < 3; ++k) qx_test_scn3dobject(s, ("o" + std::to_string(k)).c_str());
    // Object 0 is now the only root, with 1 and 2 as its children. The damages rely on this: the
    // first needs two entries in the child list, and the last closes a loop between 0 and 1.
    qx_scn3d_linkobj3d(s, 1, 0);
    qx_scn3d_linkobj3d(s, 2, 0);
    EXPECT_TRUE(qx_scn3d_ishierarchysound(s));
    damage[d](s);
    // The test must also come to an end on the loop of parents, where simply climbing from child
    // to parent would never reach a root.
    EXPECT_FALSE(qx_scn3d_ishierarchysound(s)) << "damage " << d;
    // Left as they were for the free.
    s->objects[0]->parent = -1;
    s->objects[1]->parent = 0;
    qx_scn3d_free(s);
  }
}
