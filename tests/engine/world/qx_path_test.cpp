// Paths: the PT3D chunk both ways with the Python writer and reader (key
// blocks unpacked and packed, byte-identical rewrites, the null path, a
// chunk without PACK, malformed chunks), playing by counter and speed, the
// editing tools, and the script bindings with their handle check.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qx_array.h"
#include "qx_driver.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_kesbind.h"
#include "qx_path.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_test_chunks3d.h"
#include "qx_test_files.h"
#include "qx_test_handles.h"
#include "qx_test_kes.h"
#include "qx_test_world3d.h"
#include "qx_world3d.h"

namespace {

// The path in the lines of the Python reader.
std::vector<std::string> pathtestlines(const qx_tpath* p) {
  if (!p) return {"null"};
  std::vector<std::string> out = {std::string("path ") + p->name + " | " + std::to_string(p->speed) + " | " +
                                  std::to_string(p->keycount)};
  for (int32_t k = 0; k < p->keycount; ++k) {
    const qx_tquatern& q = p->keys[k];
    std::string line = "key";
    for (float f : {q.px, q.py, q.pz, q.spare, q.qx, q.qy, q.qz, q.qw}) line += " " + qx_test_chunks3dhex(f);
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> pathtestread(const std::string& file) {
  qx_tpath* p = nullptr;
  std::vector<std::string> said = qx_test_console([&] { p = qx_path_load(file.c_str()); });
  std::vector<std::string> out = qx_test_chunks3dsaid(said, pathtestlines(p));
  if (p) {
    EXPECT_EQ(p->counter, 0) << "the counter is never stored";
  }
  qx_path_free(p);
  return out;
}

// A path of keys at the given x positions (y, z 0) with angles (ax, 0, 0).
qx_tpath* pathtestmake(const std::vector<float>& xs, const std::vector<int32_t>& angles = {}) {
  qx_tpath* p = qx_path_new();
  for (size_t k = 0; k < xs.size(); ++k) {
    qx_path_insertkey(p, static_cast<int32_t>(k));
    qx_path_setkey(p, static_cast<int32_t>(k), xs[k], 0.0f, 0.0f, k < angles.size() ? angles[k] : 0, 0, 0);
  }
  return p;
}

struct pathtestkey {
  float x, y, z;
  int32_t ax, ay, az;
  bool operator==(const pathtestkey&) const = default;
};

pathtestkey pathtestcurrent(qx_tpath* p) {
  pathtestkey k{1, 1, 1, 1, 1, 1};
  qx_path_getcurrentkey(p, &k.x, &k.y, &k.z, &k.ax, &k.ay, &k.az);
  return k;
}

// Settings that hold the pack level the writer takes.
struct pathtestpack {
  qx_tfield* settings = qx_field_new();
  pathtestpack() {
    qx_field_insertkey(settings, "morvatin_pack", "0", "");
    qx_sys_setfield(settings);
  }
  ~pathtestpack() {
    qx_sys_setfield(nullptr);
    qx_field_free(settings);
  }
};

}  // namespace

TEST(qx_path, pt3d_both_ways_with_the_python_writer_and_reader) {
  qx_test_folder dir;
  qx_test_kesfresh fresh;
  pathtestpack pack;
  // The Python side first: each fixture unpacked and packed, written and
  // read, and the null path.
  std::vector<std::vector<std::string>> calls;
  std::vector<std::string> files;
  for (const char* fixture : {"keys", "empty"})
    for (const char* p : {"0", "5"}) {
      files.push_back(std::string(fixture) + p + ".pt3");
      calls.push_back({"pt3d-write", fixture, "5977", p, files.back()});
      calls.push_back({"pt3d-read", files.back()});
    }
  calls.push_back({"pt3d-write", "null", "5977", "0", "null.pt3"});
  const std::vector<std::string> python = qx_test_chunks3dall(calls);
  for (size_t k = 0; k < files.size(); ++k) {
    const std::string& file = files[k];
    SCOPED_TRACE(file);
    qx_test_fuzzseed("level_entities", "pt3d_" + file, qx_test_readfile(file));
    EXPECT_EQ(pathtestread(file), qx_test_chunks3dlines(python[2 * k + 1]));
    qx_tpath* path = qx_path_load(file.c_str());
    ASSERT_NE(path, nullptr);
    qx_sys_setpack(k % 2 ? 5 : 0);
    qx_path_setcount(path, 77);
    qx_path_save(path, "again.pt3");
    EXPECT_EQ(qx_test_readfile("again.pt3"), qx_test_readfile(file));
    qx_path_free(path);
  }
  // What the engine writes, packed or not, the Python reader reads.
  qx_tpath* made = pathtestmake({1.5f, -2.0f, 3e5f}, {1, 8191, 4000});
  qx_path_setname(made, "rails");
  qx_path_setanimationspeed(made, -7);
  for (int32_t p : {0, 5}) {
    qx_sys_setpack(p);
    qx_path_save(made, ("engine" + std::to_string(p) + ".pt3").c_str());
  }
  for (const std::string& read : qx_test_chunks3dall({{"pt3d-read", "engine0.pt3"}, {"pt3d-read", "engine5.pt3"}}))
    EXPECT_EQ(qx_test_chunks3dlines(read), pathtestlines(made));
  EXPECT_NE(qx_test_readfile("engine0.pt3"), qx_test_readfile("engine5.pt3"));
  qx_path_free(made);

  // The null path: an empty chunk, read back as null without a word; a
  // missing chunk is said.
  int32_t handle = -1;
  qx_file_openreplace("nullc.pt3", &handle);
  ASSERT_GE(handle, 0);
  qx_path_savechunck(nullptr, handle);
  qx_file_closereplace(handle, 1);
  EXPECT_EQ(qx_test_readfile("nullc.pt3"), (std::vector<uint8_t>{'P', 'T', '3', 'D', 8, 0, 0, 0}));
  EXPECT_EQ(qx_test_readfile("nullc.pt3"), qx_test_readfile("null.pt3"));
  EXPECT_EQ(pathtestread("null.pt3"), std::vector<std::string>{"null"});
  qx_test_writefile("other.pt3", {'N', 'O', 'N', 'E', 8, 0, 0, 0});
  EXPECT_EQ(pathtestread("other.pt3"),
            (std::vector<std::string>{"message qx_path_loadchunck() error: [PT3D] not found!", "null"}));
  EXPECT_EQ(qx_path_load("missing.pt3"), nullptr);
}

TEST(qx_path, malformed_chunks_read_as_the_reference_says) {
  qx_test_folder dir;
  qx_test_kesfresh fresh;
  EXPECT_EQ(qx_test_chunks3dcases("pt3d_", pathtestread), 16);
}

TEST(qx_path, playing_by_counter_and_speed) {
  qx_tpath* five = pathtestmake({0, 10, 20, 30, 40}, {0, 100, 200, 300, 8000});
  struct row {
    int32_t speed, counter;
    pathtestkey key;
  };
  const row rows[] = {
      {65536, 3, {30, 0, 0, 300, 0, 0}},      // key 3 exactly
      {65536, 7, {20, 0, 0, 200, 0, 0}},      // 7 modulo 5
      {32768, 1, {5, 0, 0, 50, 0, 0}},        // halfway from key 0 to key 1
      {16384, 1, {2.5f, 0, 0, 25, 0, 0}},     // a quarter
      {32768, 9, {20, 0, 0, 8096, 0, 0}},     // from the last key back to the first: 8000 to 8192
      {65536, 0, {0, 0, 0, 0, 0, 0}},
      {0, 1234, {0, 0, 0, 0, 0, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.speed) + " x " + std::to_string(r.counter));
    qx_path_setanimationspeed(five, r.speed);
    qx_path_setcount(five, r.counter);
    EXPECT_EQ(pathtestcurrent(five), r.key);
  }
  int32_t ax = 0;
  qx_path_getkey(five, 4, nullptr, nullptr, nullptr, &ax, nullptr, nullptr);
  EXPECT_EQ(ax, 8000) << "reading the current key leaves the keys as they were";

  qx_path_setanimationspeed(five, 65536);
  EXPECT_EQ(qx_path_getmaxcount(five, 1), 5);
  EXPECT_EQ(qx_path_getmaxcount(five, 0), 4);
  qx_path_setanimationspeed(five, 3);
  EXPECT_EQ(qx_path_getmaxcount(five, 1), 5 * 65536 / 3);
  qx_path_setanimationspeed(five, 0);
  EXPECT_EQ(qx_path_getmaxcount(five, 1), 0);

  // Without keys there is nothing to be at: zeros.
  qx_tpath* none = qx_path_new();
  qx_path_setanimationspeed(none, 65536);
  qx_path_setcount(none, 3);
  EXPECT_EQ(pathtestcurrent(none), (pathtestkey{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(pathtestcurrent(nullptr), (pathtestkey{0, 0, 0, 0, 0, 0}));
  qx_path_free(none);
  qx_path_free(five);
}

TEST(qx_path, keys_and_editing_tools) {
  qx_tpath* p = pathtestmake({0, 100});
  // Angles wrap to 0..8191; an index out of range reads zeros and sets nothing.
  qx_path_setkey(p, 1, 100, 0, 0, -1, 8192 + 5, 3);
  pathtestkey k{};
  qx_path_getkey(p, 1, &k.x, &k.y, &k.z, &k.ax, &k.ay, &k.az);
  EXPECT_EQ(k, (pathtestkey{100, 0, 0, 8191, 5, 3}));
  qx_path_setkey(p, 2, 9, 9, 9, 9, 9, 9);
  qx_path_getkey(p, 2, &k.x, &k.y, &k.z, &k.ax, &k.ay, &k.az);
  EXPECT_EQ(k, (pathtestkey{0, 0, 0, 0, 0, 0}));
  qx_path_getkey(p, -1, &k.x, &k.y, &k.z, &k.ax, &k.ay, &k.az);
  EXPECT_EQ(k, (pathtestkey{0, 0, 0, 0, 0, 0}));
  qx_path_insertkey(p, 5);
  qx_path_deletekey(p, 2);
  EXPECT_EQ(qx_path_getnbkey(p), 2);

  // Tessellating: a segment of 100 splits at 50 only when half of it
  // reaches the distance; the angles are averaged plainly.
  qx_tpath* copy = qx_path_copy(p);
  qx_path_tessellate(copy, 51.0f);
  EXPECT_EQ(qx_path_getnbkey(copy), 2);
  qx_path_setkey(p, 0, 0, 0, 0, 8000, 0, 0);
  qx_path_setkey(p, 1, 100, 20, 0, 100, 0, 0);
  qx_path_tessellate(p, 50.0f);
  ASSERT_EQ(qx_path_getnbkey(p), 3);
  qx_path_getkey(p, 1, &k.x, &k.y, &k.z, &k.ax, &k.ay, &k.az);
  EXPECT_EQ(k, (pathtestkey{50, 10, 0, 4050, 0, 0}));
  // One pass splits every long segment once, never a new half again.
  qx_path_tessellate(p, 1.0f);
  EXPECT_EQ(qx_path_getnbkey(p), 5);
  qx_path_free(copy);

  // Moving every key, and the nearest point of the path.
  qx_path_deleteall(p);
  EXPECT_EQ(qx_path_getnbkey(p), 0);
  for (int32_t i = 0; i < 3; ++i) qx_path_insertkey(p, i);
  qx_path_setkey(p, 1, 100, 0, 0, 0, 0, 0);
  qx_path_setkey(p, 2, 100, 0, 100, 0, 0, 0);
  qx_path_move(p, 0, -5, 0);
  struct row {
    float at[3];
    float nearest[3];
    int32_t segment;
  };
  const row rows[] = {{{50, 5, 0}, {50, -5, 0}, 0}, {{110, -5, 60}, {100, -5, 60}, 1}, {{-30, -5, 0}, {0, -5, 0}, 0}};
  for (const row& r : rows) {
    float x = r.at[0], y = r.at[1], z = r.at[2];
    int32_t segment = -1;
    const float d = qx_path_getdistancefrompoint(p, &x, &y, &z, &segment);
    EXPECT_NEAR(x, r.nearest[0], 1e-4f);
    EXPECT_NEAR(y, r.nearest[1], 1e-4f);
    EXPECT_NEAR(z, r.nearest[2], 1e-4f);
    EXPECT_EQ(segment, r.segment);
    const float dx = r.at[0] - x, dy = r.at[1] - y, dz = r.at[2] - z;
    EXPECT_EQ(d, qx_driver_fastsqrt(dx * dx + dy * dy + dz * dz));
  }
  // Fewer than two keys: distance 0, segment 0, the point left alone.
  qx_tpath* one = pathtestmake({7});
  float x = 1, y = 2, z = 3;
  int32_t segment = 9;
  EXPECT_EQ(qx_path_getdistancefrompoint(one, &x, &y, &z, &segment), 0.0f);
  EXPECT_EQ((std::vector<float>{x, y, z, static_cast<float>(segment)}), (std::vector<float>{1, 2, 3, 0}));
  EXPECT_EQ(qx_path_getdistancefrompoint(nullptr, &x, &y, &z, &segment), 0.0f);
  qx_path_free(one);

  // The camera track of a scene, its angles made whole numbers of a turn.
  qx_tscn3d* s = qx_scn3d_new();
  qx_tquatern track[2] = {};
  track[0].px = 4, track[0].qx = 8193.7f, track[0].qy = -1.0f, track[0].qz = 12.9f;
  track[1].pz = -6, track[1].qx = 16384.0f;
  qx_array_copy(&s->camerakeycount, reinterpret_cast<void**>(&s->camerakeys), sizeof(qx_tquatern), 2, track, "test",
                __LINE__);
  qx_path_importscn3d(p, s);
  ASSERT_EQ(qx_path_getnbkey(p), 2);
  qx_path_getkey(p, 0, &k.x, &k.y, &k.z, &k.ax, &k.ay, &k.az);
  EXPECT_EQ(k, (pathtestkey{4, 0, 0, 1, 8191, 12}));
  qx_path_getkey(p, 1, &k.x, &k.y, &k.z, &k.ax, &k.ay, &k.az);
  EXPECT_EQ(k, (pathtestkey{0, 0, -6, 0, 0, 0}));
  EXPECT_EQ(s->camerakeys[0].qx, 8193.7f) << "the scene keeps its track";
  qx_scn3d_free(s);

  // The owner is told once, when the path is freed; a copy has none.
  static int32_t told = 0;
  qx_path_setparentclass(p, &told, [](void* owner) { ++*static_cast<int32_t*>(owner); });
  qx_tpath* again = qx_path_copy(p);
  EXPECT_EQ(qx_path_getparentclass(again), nullptr);
  EXPECT_EQ(pathtestlines(again), pathtestlines(p));
  qx_path_free(again);
  EXPECT_EQ(told, 0);
  qx_path_free(p);
  EXPECT_EQ(told, 1);
}

// A room of half edge 100 around the origin (y grows downwards, so its
// floor is at y = 100): keys inside drop onto it (where the world stops a
// cylinder of radius 1 at the floor), a key outside every
// sector finds nothing below it and stays.
TEST(qx_path, keys_put_on_the_floor_of_a_world) {
  qx_tworld3d* w = qx_world3d_new("floor");
  qx_world3d_insertsector(w, qx_test_world3dscene("room", {{"room", 0, 0, 0, 100}}));
  qx_world3d_insertoctree(w);
  qx_tpath* p = pathtestmake({0, 30, 5000});
  qx_path_setkey(p, 1, 30, -40, -20, 0, 0, 0);
  qx_path_setkey(p, 2, 5000, 7, 0, 0, 0, 0);
  qx_path_recaletofloor(p, w, 123.0f, 0);
  float y[3];
  for (int32_t k = 0; k < 3; ++k) qx_path_getkey(p, k, nullptr, &y[k], nullptr, nullptr, nullptr, nullptr);
  for (int32_t k = 0; k < 2; ++k) {
    EXPECT_GE(y[k], 97.0f) << k;
    EXPECT_LE(y[k], 102.0f) << k;
  }
  EXPECT_EQ(y[2], 7.0f);
  // No world, nothing to stand on: the keys stay.
  qx_path_setkey(p, 0, 0, -3, 0, 0, 0, 0);
  qx_path_recaletofloor(p, nullptr, 0.0f, 0);
  qx_path_getkey(p, 0, nullptr, &y[0], nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(y[0], -3.0f);
  qx_path_free(p);
  qx_world3d_free(w);
}

namespace {

#define QX_TEST_NAME(fn) #fn,
const char* const kPathListed[] = {QX_PATH_GFUNCS(QX_TEST_NAME)};
#undef QX_TEST_NAME
#define QX_TEST_KIND(fn) qx_kes_bindkind<fn>,
const int32_t kPathKinds[] = {QX_PATH_GFUNCS(QX_TEST_KIND)};
#undef QX_TEST_KIND

}  // namespace

// Six pointer results and one float; int for the rest. Every operation
// that takes a path reports a freed one, an address inside a live one and
// null, but saving a chunk, which writes the null path.
TEST(qx_path_script, twenty_nine_operations_registered_and_only_live_paths_taken) {
  ASSERT_EQ(std::size(kPathListed), 29u);
  const std::vector<std::string> pointers = {"qx_path_getparentclass", "qx_path_new",  "qx_path_load",
                                             "qx_path_loadchunck",     "qx_path_copy", "qx_path_getname"};
  for (size_t i = 0; i < std::size(kPathListed); ++i) {
    const std::string name = kPathListed[i];
    const bool pointer = std::find(pointers.begin(), pointers.end(), name) != pointers.end();
    EXPECT_EQ(kPathKinds[i], pointer ? QX_KES_VOID : name == "qx_path_getdistancefrompoint" ? QX_KES_FLOAT : QX_KES_INT)
        << name;
  }

  qx_test_kesfresh fresh;
  // Keys written back: floats for the position, ints for the angles.
  qx_tkesclass* c = fresh.assemble("Paths",
                                   "callcfunction qx_path_new\n"
                                   "mov $a4, $a0\n"
                                   "callcfunction qx_path_insertkey, $a4, 0\n"
                                   "callcfunction qx_path_insertkey, $a4, 1\n"
                                   "callcfunction qx_path_setkey, $a4, 1, 10.0, 20.0, 30.0, -1, 2, 3\n"
                                   "callcfunction qx_path_setanimationspeed, $a4, 32768\n"
                                   "callcfunction qx_path_setcount, $a4, 1\n"
                                   "callcfunction qx_path_getcurrentkey, $a4, $f5, $f6, $f7, $d8, $d9, $d10\n"
                                   "callcfunction qx_path_getkey, $a4, 1, $f11, $f12, $f13, $d14, $d15, $d16\n"
                                   "callcfunction qx_path_free, $a4\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_path_ginstall(c);
  EXPECT_TRUE(qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); }).empty());
  EXPECT_EQ(qx_kes_getvariablefloat(3 * 6 + 1), 10.0f);
  EXPECT_EQ(qx_kes_getvariableint(3 * 8), 8191) << "halfway from 0 (8192) to 8191 the short way round";
  EXPECT_EQ(qx_kes_getvariablefloat(3 * 13 + 1), 30.0f);
  EXPECT_EQ(qx_kes_getvariableint(3 * 14), 8191);

  qx_tpath* kept = qx_path_new();
  qx_tpath* freed = qx_path_new();
  qx_path_free(freed);
  qx_tscn3d* scene = qx_scn3d_new();
  const std::vector<std::string> makers = {
      "qx_path_ginstall", "qx_path_new", "qx_path_load", "qx_path_loadchunck", "qx_path_savechunck"};
  qx_test_handlesrefused(qx_path_ginstall, kPathListed, makers,
                         {qx_to32(freed), qx_to32(kept) + 4, 0}, "qx_path", qx_to32(scene), {"qx_path_save"});
  // The scene of an import is required as well.
  {
    qx_test_kesfresh again;
    qx_tkesclass* k = again.assemble("Import", "callcfunction qx_path_importscn3d, $a5, 0\nend 0\n");
    ASSERT_NE(k, nullptr);
    qx_path_ginstall(k);
    qx_kes_setvariablevoid(17, qx_to32(kept));
    EXPECT_EQ(qx_test_console([&] { qx_kes_execute(k, 0, 0, 0, 0); }).size(), 5u);
  }
  qx_scn3d_free(scene);
  EXPECT_EQ(qx_path_getnbkey(kept), 0) << "the live record untouched";
  qx_path_free(kept);
}
