// Object records: the accessors' edge cases, the work arrays, and the
// script operations: all registered with their kinds, objects taken only
// when a live scene holds them, second records and keys checked.
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <string>
#include <vector>

#include "qx_arena.h"
#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_scene.h"
#include "qx_types.h"

TEST(qx_obj3d, record_edge_cases) {
  // One named case. The check gets an object that the loop below builds anew for each row, so a
  // row may leave its flags, limits or hooks in any state.
  struct row {
    const char* what;
    std::function<void(qx_tobj3d*)> check;
  };
  const row rows[] = {
      {"z limit below 17 is none",
       [](qx_tobj3d* o) {
         qx_obj3d_setzlimit(o, 16);
         EXPECT_EQ(qx_obj3d_getzlimit(o), 0);
         qx_obj3d_setzlimit(o, 17);
         EXPECT_EQ(qx_obj3d_getzlimit(o), 17);
         qx_obj3d_setzlimit(o, -40);
         EXPECT_EQ(qx_obj3d_getzlimit(o), 0);
       }},
      {"level of detail clamps to 0..4",
       [](qx_tobj3d* o) {
         qx_obj3d_setlod(o, -3);
         EXPECT_EQ(qx_obj3d_getlod(o), 0);
         qx_obj3d_setlod(o, 9);
         EXPECT_EQ(qx_obj3d_getlod(o), 4);
       }},
      {"dynamic light and marker are separate bits",
       [](qx_tobj3d* o) {
         // The whole word is assigned, not or-ed, so the other bit is known to be clear when both
         // getters are asked.
         o->flags = QX_OBJ3D_MARKER;
         EXPECT_EQ(qx_obj3d_isdynamiclightset(o), 0);
         EXPECT_EQ(qx_obj3d_ismarker(o), 1);
         o->flags = QX_OBJ3D_DYNAMICLIT;
         EXPECT_EQ(qx_obj3d_isdynamiclightset(o), 1);
         EXPECT_EQ(qx_obj3d_ismarker(o), 0);
       }},
      {"unsetting a light clears only its bit",
       [](qx_tobj3d* o) {
         // Starting from all ones shows any bit cleared by mistake. The first call may clear only
         // 0x100 and the second only 0x80, so after both just 0x180 is missing and the environment
         // map getter still answers 1.
         o->flags = 0xFFFFFFFFu;
         qx_obj3d_unsetsimplelight(o);
         EXPECT_EQ(o->flags, 0xFFFFFFFFu & ~0x100u);
         qx_obj3d_unsetsmoothlight(o);
         EXPECT_EQ(o->flags, 0xFFFFFFFFu & ~0x180u);
         EXPECT_EQ(qx_obj3d_getsmoothlight(o), 0);
         EXPECT_EQ(qx_obj3d_getenvmap(o), 1);
       }},
      {"a 200-character name keeps 127",
       [](qx_tobj3d* o) {
         const std::string name(200, 'q');
         qx_obj3d_setname(o, name.c_str());
         EXPECT_EQ(std::string(qx_obj3d_getname(o)), name.substr(0, 127));
       }},
      {"no normals, no transformed normals",
       [](qx_tobj3d* o) {
         // The work arrays follow what the object has at the time of the call. Without normals
         // only the transformed and projected arrays are made, so tnormals stays null until
         // normals exist and makepointer runs again.
         qx_obj3d_makepointer(o, o->scene);
         EXPECT_EQ(o->tnormals, nullptr);
         ASSERT_NE(o->transformed, nullptr);
         ASSERT_NE(o->projected, nullptr);
         qx_obj3d_rebuildnormal(o);
         qx_obj3d_makepointer(o, o->scene);
         EXPECT_NE(o->tnormals, nullptr);
       }},
      {"setting the position empties the octree and drops its wrapper",
       [](qx_tobj3d* o) {
         o->octree.owner = o;
         // The object stands in as its own wrapper, and the hook leaves a 9 in collisionid as its
         // trace. The checks after the move thus show that destroy ran with the right owner and
         // that the owner was then cleared.
         o->octree.destroy = [](void* owner) { static_cast<qx_tobj3d*>(owner)->collisionid = 9; };
         qx_obj3d_setpos(o, 1, 2, 3);
         EXPECT_EQ(o->octree.owner, nullptr);
         EXPECT_EQ(o->collisionid, 9);
         float p[3];
         qx_obj3d_getpos(o, &p[0], &p[1], &p[2]);
         EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{1, 2, 3}));
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The scene lives for one pass of the loop and holds the object, so a check must not keep the
    // pointer beyond its own call.
    qx_test_scn3d s;
    r.check(qx_test_addobject(s.scene, "o", qx_test_quadpoints, {{0, 1, 2}}));
  }
  // Called directly with null, the checked members answer zeros.
  float x = 5, y = 5, z = 5;
  // The coordinates start at 5 so that the zeros can only come from the call: on a null object the
  // getter must still write its outputs.
  qx_obj3d_getpos(nullptr, &x, &y, &z);
  EXPECT_EQ(x + y + z, 0.0f);
  qx_obj3d_hide(nullptr);
  EXPECT_EQ(qx_obj3d_ishided(nullptr), 0);
  EXPECT_EQ(qx_obj3d_getzlimit(nullptr), 0);
}

namespace {

// QX_OBJ3D_GFUNCS applies the macro it is given to each operation in turn. Here that yields the
// names as strings and below the kinds bound for the same functions, so index i means the same
// operation in both arrays.
#define QX_TEST_NAME(fn) #fn,
const char* const kObj3dListed[] = {QX_OBJ3D_GFUNCS(QX_TEST_NAME)};
#undef QX_TEST_NAME
#define QX_TEST_KIND(fn) qx_kes_bindkind<fn>,
const int32_t kObj3dKinds[] = {QX_OBJ3D_GFUNCS(QX_TEST_KIND)};
#undef QX_TEST_KIND

// The registration order and the kinds: five pointer results, one float,
// int for the rest.
std::vector<std::string> obj3dnames() {
  // The expected order is written out by hand so that a change in the macro list is noticed. The
  // literals are joined into one string, so each but the last must end in a space, or the names on
  // either side would fuse into one.
  const char* const order =
      "ginstall getparentclass setparentclass makepointer getname setname getfield setfield getpos setpos getsphere "
      "getspherepos getposdst getsphereposdst getmatrix getabspos getabsmatrix isdisplay hide unhide ishided "
      "setsprite resetsprite issprite setstaticgeom unsetstaticgeom isstaticgeom setdynamicgeom unsetdynamicgeom "
      "isdynamicgeom setfastgeom unsetfastgeom isfastgeom isdynamiclightset getenvlight setenvlight unsetenvlight "
      "getenvmap setenvmap unsetenvmap getrefmap setrefmap unsetrefmap getmirrormap setmirrormap unsetmirrormap "
      "getsmoothlight setsmoothlight unsetsmoothlight getsimplelight setsimplelight unsetsimplelight setmarker "
      "resetmarker ismarker getcollisionid setcollisionid getlod setlod getzlimit setzlimit "
      "weld snapobj3d scale changepivot centerpivot centerpivoty calculatebox smoothlight "
      "insertanim deleteanim freeanim insertquaternanim deletequaternanim freequaternanim getnbquaternanim "
      "getindexedquaternanim setindexedquaternanim insertmorphanim insertmorphanimobj3d deletemorphanim "
      "freemorphanim getnbmorphanim getindexedmorphanim setindexedmorphanim "
      "facemap cubemap spheremap sortface settexturecolor getfacetexturecolor "
      "insertpoint deletepoint getnbpoint getpointsrc3d getpointdst3d getpointdst2d setpointsrc3d setpointdst3d "
      "setpointdst2d getnbtriangle insertface deleteface getnbface getfacerender setfacerender getfacenbchannel "
      "setfacenbchannel getfacecolor setfacecolor getfacematerial setfacematerial getfaceflag setfaceflag "
      "getfacecenter deletefacepoint getnbpointface getpointface getnormalfacepoint getnormalface getpointfaceindex "
      "getpointfacecoordmap setpointfacecoordmap getpointfacecolor setpointfacecolor testcol3dinsidesrc "
      "testcol3dinsidedst";
  std::vector<std::string> names;
  std::string word;
  // The loop has no end condition because the closing zero must first flush the last word, as a
  // space does. "getpos setpos" gives qx_obj3d_getpos at the space and qx_obj3d_setpos at the
  // zero. An empty word is skipped, so doubled spaces do no harm.
  for (const char* p = order;; ++p) {
    if (*p == ' ' || *p == 0) {
      if (!word.empty()) names.push_back("qx_obj3d_" + word);
      word.clear();
      if (!*p) break;
    } else {
      word += *p;
    }
  }
  return names;
}

// Int is the fallback, so a new operation that returns a pointer or a float has to be added here
// as well as to the order above.
int32_t obj3dkind(const std::string& name) {
  for (const char* p : {"getparentclass", "getname", "getfield", "getmatrix", "getabsmatrix"})
    if (name == std::string("qx_obj3d_") + p) return QX_KES_VOID;
  return name == "qx_obj3d_getsphere" ? QX_KES_FLOAT : QX_KES_INT;
}

// Runs one call with $a5 (and $a6) as the handles; the console lines.
std::vector<std::string> obj3dcall(const std::string& call, qx_addr32 a5, qx_addr32 a6 = 0) {
  qx_test_kesfresh fresh;
  const std::string source = "callcfunction " + call + "\nmov $d7, $d0\nend 0\n";
  qx_tkesclass* c = fresh.assemble("Objects", source.c_str());
  // The text stands in for console output, so a caller that expects silence fails when the script
  // could not be built.
  if (!c) return {"not assembled"};
  qx_obj3d_ginstall(c);
  // Variables 17 and 20 are the script's $a5 and $a6. They are set before the run because the call
  // line reads its handles from them.
  qx_kes_setvariablevoid(17, a5);
  qx_kes_setvariablevoid(20, a6);
  // Only what is printed during execution is returned, so an empty result means that the call was
  // accepted without a report.
  return qx_test_console([&] { qx_kes_execute(c, 0, 0, 0, 0); });
}

}  // namespace

TEST(qx_obj3d_script, operations_registered_in_order_with_their_kinds) {
  const std::vector<std::string> names = obj3dnames();
  // Both sizes are asserted before the loop, as it indexes the lists with one counter. Adding an
  // operation means changing this count and the order string together.
  ASSERT_EQ(names.size(), 127u);
  ASSERT_EQ(std::size(kObj3dListed), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(kObj3dListed[i], names[i]) << "row " << i;
    EXPECT_EQ(kObj3dKinds[i], obj3dkind(names[i])) << names[i];
  }
}

TEST(qx_obj3d_script, only_objects_of_live_scenes_are_taken) {
  qx_test_scn3d s;
  qx_tobj3d* o = qx_test_addobject(s.scene, "o", qx_test_quadpoints, {{0, 1, 2}});
  // A scene handed as an object, an address inside the object, an object
  // of a freed scene and null: each reported, the live object untouched.
  qx_test_scn3d gone;
  qx_tobj3d* dead = qx_test_addobject(gone.scene, "dead", {}, {});
  // The handle is taken while the object still exists. After the free below it is a stale address,
  // which the script call must recognise without relying on what lies there.
  const qx_addr32 deadhandle = qx_to32(dead);
  qx_scn3d_free(gone.release());
  const qx_addr32 handles[] = {qx_to32(s.scene), qx_to32(o) + 4, deadhandle, 0};
  for (qx_addr32 h : handles) {
    SCOPED_TRACE(h);
    // The words of the refusal itself are cut off first, which leaves the five lines of the
    // execution report; the fourth names the source file.
    std::vector<std::string> lines =
        qx_test_afterrefusal(obj3dcall("qx_obj3d_setcollisionid, $a5, 5", h), "qx_obj3d");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_obj3d.cpp\"");
  }
  EXPECT_EQ(o->collisionid, 0);
  // The same call with the live handle is silent and writes the 5, so it was the handles that
  // caused the reports above, not the call or its number.
  EXPECT_TRUE(obj3dcall("qx_obj3d_setcollisionid, $a5, 5", qx_to32(o)).empty());
  EXPECT_EQ(o->collisionid, 5);

  // Seeds of the scene-script fuzz target: every operation called once
  // with live handles and small arguments (the object's and the scene's,
  // less their ginstalls and the scene's save and load by path), and a run
  // of random calls.
#define QX_TEST_ONE(fn) +1
  // Each operation expands to +1, so the sum is a count made at compile time. The object's 127
  // give 126 without ginstall; three are taken off the scene's.
  constexpr int32_t operations = (0 QX_OBJ3D_GFUNCS(QX_TEST_ONE)) - 1 + (0 QX_SCN3D_GFUNCS(QX_TEST_ONE)) - 3;
#undef QX_TEST_ONE
  std::vector<uint8_t> every = {8, 'n', 'a', 'm', 'e', 'x', 'y', 'z', 'w', 3, 0, 0, 4, 0, 1, 2, 0, 2, 3};
  // Every operation takes 13 bytes: its index, then twelve argument bytes that run 7, 201, 202, 7,
  // 204, 205 and so on. The index is stored in one byte, so it would wrap once there were more
  // than 256 operations.
  for (int32_t k = 0; k < operations; ++k) {
    every.push_back(static_cast<uint8_t>(k));
    for (int32_t b = 0; b < 12; ++b) every.push_back(static_cast<uint8_t>(b % 3 == 0 ? 7 : 200 + b));
  }
  qx_test_fuzzseed("scene_script", "every", every);
  std::vector<uint8_t> random(4000);
  uint32_t x = 64;
  // The unsigned product wraps at 32 bits, and the top byte is used because the low bits of such a
  // generator repeat after short periods. Starting from 64, the first byte is 113, and each run
  // writes the same seed.
  for (uint8_t& b : random) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  qx_test_fuzzseed("scene_script", "random", random);
}

TEST(qx_obj3d_script, second_records_and_keys_are_checked) {
  qx_test_scn3d s, other;
  qx_tobj3d* o = qx_test_addobject(s.scene, "o", qx_test_quadpoints, {{0, 1, 2}});
  qx_tquatern key{1, 2, 3, 0, 0, 0, 0, 1};
  // The key's px of 1 serves as a mark: the checks after the loop show that no row has added,
  // removed or overwritten a key.
  qx_obj3d_insertquaternanim(o, 0, &key);
  struct row {
    const char* call;
    qx_addr32 a6;
    size_t lines;  // 0 accepted, 5 reported (after the refusal's own words)
  };
  const qx_addr32 live = qx_to32(s.scene);
  const row rows[] = {
      {"qx_obj3d_makepointer, $a5, $a6", 0, 5},
      {"qx_obj3d_makepointer, $a5, $a6", live, 0},
      // A scene that does not hold the object is refused without a report.
      {"qx_obj3d_makepointer, $a5, $a6", qx_to32(other.scene), 0},
      {"qx_obj3d_smoothlight, $a6, $a5", 0, 5},
      {"qx_obj3d_settexturecolor, $a6, $a5", 0, 5},
      {"qx_obj3d_getfacetexturecolor, $a6, $a5, 0, $d8, $d9, $d10", 0, 5},
      // Keys must lie whole in the arena: the arena's last bytes are no key.
      {"qx_obj3d_getindexedquaternanim, $a5, 0, $a6", static_cast<qx_addr32>(qx_arena_end() - 8), 5},
      {"qx_obj3d_setindexedquaternanim, $a5, 0, $a6", 0, 5},
      // Other second objects are left to the operation: null is ignored.
      {"qx_obj3d_insertanim, $a5, 0, $a6", 0, 0},
      {"qx_obj3d_snapobj3d, $a5, $a6", 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.call);
    const std::vector<std::string> said = obj3dcall(r.call, qx_to32(o), r.a6);
    // Counting starts at the report's heading, so words printed before it do not matter. Without a
    // heading find returns the end and the count is 0, which is how the refusal by a scene that
    // does not hold the object passes as 0 lines.
    const auto report = std::find(said.begin(), said.end(), "Kes execution error detected:");
    EXPECT_EQ(static_cast<size_t>(said.end() - report), r.lines) << qx_test_joined(said);
  }
  // All rows share one object, so these checks cover them together: the refused makepointer calls
  // left it in its own scene, and the null key and null source object left its track alone.
  EXPECT_EQ(o->scene, s.scene);
  EXPECT_EQ(o->keycount, 1);
  EXPECT_EQ(o->keys[0].px, 1.0f);
}
