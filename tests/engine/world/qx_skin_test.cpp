// Skins: SKIN files both ways against the Python reader and writer
// (tests/support/qx_skin_reference.py on qx_chunks3d.py), adversarial files,
// building from a prefixed scene, welds made and applied (against a Python
// model), levels removed, borrowed tracks while installed, the clip table's
// edits and counters (against a Python model), and the poses of every mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_kes.h"
#include "qx_mem.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_skin.h"
#include "qx_sys.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_python.h"
#include "qx_test_scn3d.h"
#include "qx_types.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

std::string skpython(const std::string& script) {
  bool ok = false;
  const std::string prelude =
      "import sys\nsys.path.insert(0, sys.stdin.read().strip())\nimport qx_skin_reference as sr\n"
      "import qx_chunks3d as q3\nimport numpy as np\n";
  std::string out = qx_test_python(prelude + script, qx_test_sourcepath("support"), &ok);
  EXPECT_TRUE(ok) << out;
  return out;
}

std::string skhex(float v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", qx_fbits(v));
  return text;
}

// The skin in the lines of the Python reference (skin_lines).
std::string sklines(qx_tskin* skin) {
  if (!skin) return "null\n";
  std::string out;
  for (int32_t l = 0; l < 3 && skin->scene[l]; ++l) {
    out += "level " + std::to_string(l) + " ";
    for (int32_t k = 0; k < skin->scene[l]->objectcount; ++k) {
      const qx_tobj3d* o = skin->scene[l]->objects[k];
      out += std::string(k ? " " : "") + o->name + ":" + std::to_string(o->pointcount) + ":" +
             std::to_string(o->keycount);
    }
    out += "\n";
  }
  for (int32_t l = 0; l < 3 && skin->scene[l]; ++l)
    for (int32_t w = 0; w < qx_skin_getnbweld(skin, l); ++w) {
      out += "weld " + std::to_string(l) + " " + std::to_string(qx_skin_weldgetsrcobj3d(skin, l, w)) + " " +
             std::to_string(qx_skin_weldgetdstobj3d(skin, l, w)) + " |";
      for (int32_t i = 0; i < qx_skin_weldgetnbvertexlink(skin, l, w); ++i)
        out += " " + std::to_string(qx_skin_weldgetsrcvertexlink(skin, l, w, i)) + ":" +
               std::to_string(qx_skin_weldgetdstvertexlink(skin, l, w, i));
      out += "\n";
    }
  for (int32_t c = 0; c < qx_skin_getnbanim(skin); ++c)
    out += std::string("clip ") + qx_skin_getanimname(skin, c) + " " + std::to_string(qx_skin_getanimblend(skin, c)) +
           " " + std::to_string(qx_skin_getanimblendanim(skin, c)) + " " +
           std::to_string(qx_skin_getanimstart(skin, c)) + " " + std::to_string(qx_skin_getanimsize(skin, c)) + " " +
           std::to_string(qx_skin_getanimevent(skin, c)) + "\n";
  return out;
}

// The Python reader's lines of a file, split from its chunk tags.
struct skread {
  std::string lines;
  std::string tags;
};

// The reference's reading of each file, in one run of Python.
std::map<std::string, skread> skreferences(const std::vector<std::string>& files) {
  std::string list;
  for (const std::string& f : files) list += "'" + f + "', ";
  // A file the reference refuses reads as null too.
  const std::string out = skpython("for f in [" + list +
                                   "]:\n"
                                   "    try:\n        sk = sr.skin_read(open(f, 'rb').read())\n"
                                   "    except q3.CheckError:\n        sk = None\n"
                                   "    print('== ' + f)\n    print('\\n'.join(sr.skin_lines(sk)))\n"
                                   "    print('tags ' + ' '.join(sk['tags']) if sk else 'tags')\n");
  std::map<std::string, skread> read;
  skread* at = nullptr;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("== ", 0) == 0)
      at = &read[line.substr(3)];
    else if (!at)
      continue;
    else if (line.rfind("tags", 0) == 0)
      at->tags = line;
    else
      at->lines += line + "\n";
  }
  return read;
}

skread skreference(const std::string& file) { return skreferences({file})[file]; }

// A key of the track: position and a rotation about z by angle units.
qx_tquatern skkey(float x, float y, float z, int32_t angle) {
  const double half = angle * 3.14159265358979323846 / 8192.0;
  qx_tquatern q{};
  q.px = x, q.py = y, q.pz = z;
  q.qz = static_cast<float>(std::sin(half)), q.qw = static_cast<float>(std::cos(half));
  return q;
}

// An object of one triangle and one more point at those offsets.
int32_t skobject(qx_tscn3d* scene, const char* name, float x, float y, float z, std::vector<qx_test_scn3dvertex> pts) {
  const int32_t o = qx_test_scn3dobject(scene, name, x, y, z);
  qx_test_scn3dface(scene, o, pts);
  return o;
}

// A quadrilateral's four corners of edge s at (dx, dy, dz), the last one raised.
std::vector<qx_test_scn3dvertex> sktriangle(float dx = 0, float dy = 0, float dz = 0, float s = 1) {
  return {{dx, dy, dz}, {dx + s, dy, dz}, {dx, dy + s, dz}, {dx + s, dy + s, dz + s}};
}

void skkeys(qx_tobj3d* o, int32_t n, float base) {
  for (int32_t k = 0; k < n; ++k) {
    qx_tquatern q = skkey(base + k, base - k, 0.5f * k, 100 * k);
    qx_obj3d_insertquaternanim(o, k, &q);
  }
}

}  // namespace

class qx_skin : public ::testing::Test {
 protected:
  qx_test_folder dir;
  qx_test_kesfresh fresh;
  qx_tfield* settings = nullptr;
  qx_tworld3d* world = nullptr;
  void SetUp() override {
    settings = qx_field_new();
    qx_field_insertkey(settings, "morvatin_pack", "0", "");
    qx_sys_setfield(settings);
    qx_eng3d_getweldingsize();
    world = qx_world3d_new("skins");
    // A camera behind the origin looking along z.
    world->cameraz = -50.0f;
    qx_eng3d_matrixsetidentity(&world->matrix);
  }
  void TearDown() override {
    qx_world3d_free(world);
    qx_sys_setfield(nullptr);
    qx_field_free(settings);
    qx_eng3d_getweldingsize();
  }
  // A skin of one object, built from a scene of it.
  qx_tskin* single(const char* name) {
    qx_tscn3d* scene = qx_scn3d_new();
    skobject(scene, name, 0, 0, 0, sktriangle());
    qx_tskin* skin = qx_skin_new();
    qx_skin_setscn3d(world, skin, scene);
    return skin;
  }
  // A skin of the Python fixture (two levels, welds, three clips).
  qx_tskin* fixture() {
    skpython("open('fixture.skn', 'wb').write(sr.fixture_bytes())\n");
    qx_tskin* skin = qx_skin_load(world, "fixture.skn");
    EXPECT_NE(skin, nullptr);
    return skin;
  }
};

// ---- Files ----

TEST_F(qx_skin, files_read_as_the_reference_reads_them_and_write_back_whole) {
  skpython("sr.main(['', 'skin-cases', '.'])\n");
  // Name, console lines of the read (the reference refuses the same files).
  const std::map<std::string, std::vector<std::string>> cases = {
      {"v0", {"qx_skin_loadchunck() warning: [VERS] not found!"}},
      {"v2051", {}},
      {"v5639", {}},
      {"v5640", {}},
      {"v5641", {}},
      {"v5977", {}},
      {"wmdl", {}},
      {"empty", {}},
      {"only_level0", {}},
      {"counts_disagree", {}},
      {"indices_out_of_range", {}},
      {"four_scen", {}},
      {"no_scen", {"qx_skin_loadchunck() warning: [SCEN] not found!"}},
      {"welds_without_scene", {}},
      {"four_weld", {}},
      {"blendanim_out_of_range", {}},
      {"scene_without_objects",
       {"qx_scn3d_loadchunck() warning: [OBJE] not found!", "qx_scn3d_loadchunck() warning: [HIER] not found!"}},
      {"bad_weld_count_huge", {"qx_skin_loadchunck() error: [WELD] corrupt!"}},
      {"bad_weld_count_negative", {"qx_skin_loadchunck() error: [WELD] corrupt!"}},
      {"bad_link_count_huge", {"qx_skin_loadchunck() error: [WELD] corrupt!"}},
      {"bad_link_count_negative", {"qx_skin_loadchunck() error: [WELD] corrupt!"}},
      {"bad_anim_count_huge", {"qx_skin_loadchunck() error: [ANIM] corrupt!"}},
      {"bad_anim_count_negative", {"qx_skin_loadchunck() error: [ANIM] corrupt!"}},
      {"bad_scene", {"qx_scn3d_loadchunck() error: obsolete version found!"}},
      {"bad_no_skin", {"qx_skin_loadchunck() error: [SKIN] not found!"}},
  };
  std::vector<std::string> files, backs;
  for (const auto& c : cases) files.push_back(c.first + ".skn");
  const std::map<std::string, skread> reference = skreferences(files);
  std::map<std::string, std::string> written;
  for (const auto& [name, console] : cases) {
    SCOPED_TRACE(name);
    const std::string file = name + ".skn";
    qx_test_fuzzseed("skin", name, qx_test_readfile(file));
    const skread want = reference.at(file);
    qx_tskin* skin = nullptr;
    const std::vector<std::string> said = qx_test_console([&] { skin = qx_skin_load(world, file.c_str()); });
    EXPECT_EQ(said, console);
    if (name.rfind("bad_", 0) == 0 || name == "empty") {
      EXPECT_EQ(skin, nullptr);
      EXPECT_EQ(want.lines, "null\n");
      continue;
    }
    EXPECT_EQ(sklines(skin), want.lines);
    // Written back: the same skin, VERS and PACK, its scenes, always three
    // WELD chunks and the clips in the current layout.
    ASSERT_EQ(qx_skin_save(skin, ("back_" + file).c_str()), 1);
    backs.push_back("back_" + file);
    std::string tags = "tags VERS PACK";
    for (int32_t l = 0; l < 3 && skin->scene[l]; ++l) tags += " SCEN";
    written["back_" + file] = sklines(skin) + tags + " WELD WELD WELD ANIM";
    qx_skin_free(world, skin);
  }
  for (const auto& [file, back] : skreferences(backs)) EXPECT_EQ(back.lines + back.tags, written[file]) << file;
}

TEST_F(qx_skin, null_skin_writes_an_empty_chunk_and_the_reader_finds_it_inside_another) {
  ASSERT_EQ(qx_skin_save(nullptr, "null.skn"), 1);
  EXPECT_EQ(qx_test_readfile("null.skn"), std::vector<uint8_t>({'S', 'K', 'I', 'N', 8, 0, 0, 0}));
  // A model record holds its skin among other chunks.
  skpython("sk = sr.fixture_bytes()\n"
           "open('model.bin', 'wb').write(q3.chunk(b'MDEL', q3.chunk(b'NAME', b'x' * 20) + sk))\n");
  int32_t h = -1;
  qx_file_open("model.bin", &h, QX_FILE_READ);
  ASSERT_GE(h, 0);
  const int32_t size = qx_file_getsize("model.bin");
  ASSERT_GE(qx_filechunck_openread(h, size, "MDEL", 0), 0);
  qx_tskin* skin = qx_skin_loadchunck(world, h, size, 0);
  EXPECT_EQ(qx_filechunck_getcurrentstart(h), 0) << "only the enclosing chunk stays open";
  qx_filechunck_close(h);
  qx_file_close(h);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(qx_skin_getnbanim(skin), 3);
  qx_skin_free(world, skin);
}

// ---- Building ----

TEST_F(qx_skin, building_sorts_objects_into_levels_by_prefix) {
  struct row {
    std::vector<const char*> names;
    const char* expected;  // object names per level, levels split by '/'
  };
  const row rows[] = {
      {{"body", "arm"}, "body arm"},
      // Level 1 and 2 prefixes without a level-0 one: not a skin source.
      {{"lvod1_body", "mrph2_face"}, "lvod1_body mrph2_face"},
      // No level 1: level 2 is dropped.
      {{"lvod0_body", "lvod2_body"}, "body"},
      {{"LVOD0_Body", "Weld0_neck", "mrph0_face", "lvod1_body", "lvod1_arm", "WELD2_x", "stray"},
       "Body neck face/body arm/x"},
  };
  for (const row& r : rows) {
    qx_tscn3d* scene = qx_scn3d_new();
    float at = 0;
    for (const char* n : r.names) skobject(scene, n, at += 10, 0, 0, sktriangle());
    qx_tskin* skin = qx_skin_new();
    qx_skin_setscn3d(world, skin, scene);
    std::string got;
    for (int32_t l = 0; l < 3 && skin->scene[l]; ++l) {
      if (l) got += "/";
      for (int32_t k = 0; k < skin->scene[l]->objectcount; ++k)
        got += std::string(k ? " " : "") + skin->scene[l]->objects[k]->name;
    }
    EXPECT_EQ(got, r.expected);
    qx_skin_free(world, skin);
  }
}

TEST_F(qx_skin, weld_objects_link_nearby_points_once_per_pair) {
  struct row {
    float size;       // welding size
    float neck[3];    // corner of the first weld object; the second lies at the neck's x, on the body's plane
    const char* expected;
  };
  const row rows[] = {
      // The body's point 1 (4, 0, 0) lies 1.7 from the neck's point 0
      // (within sqrt(3) of size 1); the hat's points lie near the neck's.
      // Each pair's weld goes first in the array; the hat skipped the neck,
      // welded to it already.
      {1.0f, {5.7f, 0.0f, 0.0f}, "weld 0 0 2 | 1:0\nweld 0 2 1 | 0:0 1:1 2:2 3:3\nweld 0 0 1 | 1:0\n"},
      // Size 0: only the points that coincide, the hat's corner on the body's.
      {0.0f, {4.0f, 0.0f, 0.001f}, "weld 0 0 2 | 1:0\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.size);
    qx_test_scn3dsettings weldsize(0, r.size);
    qx_tscn3d* scene = qx_scn3d_new();
    skobject(scene, "lvod0_body", 0, 0, 0, sktriangle(0, 0, 0, 4));
    skobject(scene, "weld0_neck", 0, 0, 0, sktriangle(r.neck[0], r.neck[1], r.neck[2], 4));
    skobject(scene, "weld0_hat", 0, 0, 0, sktriangle(r.neck[0], 0, 0, 4));
    qx_tskin* skin = qx_skin_new();
    qx_skin_setscn3d(world, skin, scene);
    const std::string objects = "level 0 body:4:0 neck:4:0 hat:4:0\n";
    EXPECT_EQ(sklines(skin), objects + r.expected);
    // Welding the hat again adds nothing; deleting its welds leaves the others.
    qx_skin_makeweld(skin, 0, 2, 0);
    EXPECT_EQ(sklines(skin), objects + r.expected);
    qx_skin_deleteweld(skin, 0, 2);
    std::string rest = r.expected;
    rest = rest.substr(rest.find('\n') + 1);
    EXPECT_EQ(sklines(skin), objects + rest);
    qx_skin_free(world, skin);
  }
}

// ---- Levels, copies, checks and borrowed tracks ----

TEST_F(qx_skin, freelod_moves_higher_levels_down_and_level0_tracks_over) {
  skpython("s0, s1, welds, clips = sr.skin_fixture()\n"
           "open('three.skn', 'wb').write(sr.skin_write([s0, s1, sr.level_scene(['body'], seed=5)], welds, clips))\n");
  for (int32_t level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    qx_tskin* skin = qx_skin_load(world, "three.skn");
    ASSERT_NE(skin, nullptr);
    qx_tscn3d* kept[3] = {skin->scene[0], skin->scene[1], skin->scene[2]};
    qx_tquatern* body = skin->scene[0]->objects[0]->keys;
    qx_skin_freelod(world, skin, level);
    EXPECT_EQ(skin->scene[2], nullptr);
    EXPECT_EQ(skin->scene[0], level == 0 ? kept[1] : kept[0]);
    EXPECT_EQ(skin->scene[1], level == 2 ? kept[1] : kept[2]);
    if (level == 0) {
      // The tracks went with the objects of the same name; the weld of the
      // former level 1 is level 0's now.
      EXPECT_EQ(skin->scene[0]->objects[0]->keys, body);
      EXPECT_EQ(skin->scene[0]->objects[0]->keycount, 6);
      EXPECT_EQ(skin->scene[0]->maxanim, 6);
      EXPECT_EQ(sklines(skin).substr(sklines(skin).find("weld")), "weld 0 0 1 | 1:1\n"
                                                                    "clip walk 1 2 0 3 1\nclip Idle 3 -1 3 2 0\n"
                                                                    "clip run 0 0 5 1 0\n");
    }
    qx_skin_free(world, skin);
  }
  // The only level: everything goes, the record stays.
  qx_tskin* skin = qx_skin_load(world, "three.skn");
  qx_skin_freelod(world, skin, 1);
  qx_skin_freelod(world, skin, 1);
  qx_skin_freelod(world, skin, 2);  // absent: nothing
  qx_skin_freelod(world, skin, 0);
  EXPECT_EQ(sklines(skin), "");
  qx_skin_freelod(world, skin, 0);  // nothing left: nothing
  qx_skin_free(world, skin);
}

TEST_F(qx_skin, borrowed_tracks_follow_clip_edits_and_are_never_freed_below) {
  qx_tskin* skin = fixture();
  ASSERT_NE(skin, nullptr);
  qx_skin_install(world, skin);
  // Both levels joined the world's skin scene list, level 1 in front.
  ASSERT_EQ(qx_xarray_getnbcell(world->skinscenes), 2);
  EXPECT_EQ(*static_cast<qx_tscn3d**>(qx_xarray_getcell(world->skinscenes, 0, 0)), skin->scene[1]);
  qx_tobj3d* top = skin->scene[0]->objects[0];
  qx_tobj3d* low = skin->scene[1]->objects[0];
  EXPECT_EQ(low->keys, top->keys);
  EXPECT_EQ(low->keycount, 6);
  EXPECT_EQ(skin->scene[1]->maxanim, 6);
  // The check removes a lower-level object left without points; the track
  // it borrowed stays level 0's.
  qx_tobj3d* arm = skin->scene[1]->objects[1];
  while (arm->facecount > 0) qx_obj3d_deleteface(arm, 0);
  while (arm->pointcount > 0) qx_obj3d_deletepoint(arm, 0);
  qx_skin_check(skin);
  EXPECT_EQ(skin->scene[1]->objectcount, 1);
  EXPECT_EQ(skin->scene[0]->objects[1]->keycount, 6);
  EXPECT_EQ(low->keys, top->keys);
  // A clip appended moves level 0's arrays: the lower level follows.
  qx_tscn3d* clip = qx_scn3d_new();
  skobject(clip, "lvod0_body", 0, 0, 0, sktriangle());
  skkeys(clip->objects[0], 40, 3.0f);
  qx_skin_insertanim(skin, clip, "jump");
  qx_scn3d_free(clip);
  EXPECT_EQ(low->keys, top->keys);
  EXPECT_EQ(low->keycount, 46);
  // Written while installed: the lower level without the borrowed track.
  qx_skin_save(skin, "installed.skn");
  const std::string saved = skreference("installed.skn").lines;
  EXPECT_EQ(saved.substr(0, saved.find('\n')), sklines(skin).substr(0, sklines(skin).find('\n')));
  EXPECT_NE(saved.find("\nlevel 1 body:8:0\n"), std::string::npos) << saved;
  // A copy holds no borrowed track and its own level 0.
  qx_tskin* copy = qx_skin_copy(skin);
  EXPECT_EQ(copy->scene[1]->objects[0]->keycount, 0);
  EXPECT_NE(copy->scene[0]->objects[0]->keys, top->keys);
  qx_skin_free(world, copy);
  // Removing level 0 hands its tracks to level 1, which level 2 (none here)
  // would borrow; removing level 1 of an installed skin frees no borrowed array.
  qx_skin_freelod(world, skin, 0);
  EXPECT_EQ(skin->scene[0]->objects[0]->keycount, 46);
  // The freed level left the list; the other stays listed.
  ASSERT_EQ(qx_xarray_getnbcell(world->skinscenes), 1);
  EXPECT_EQ(*static_cast<qx_tscn3d**>(qx_xarray_getcell(world->skinscenes, 0, 0)), skin->scene[0]);
  qx_skin_uninstall(world, skin);
  // Freed while installed: uninstalled first, every array freed once.
  qx_tskin* second = fixture();
  qx_skin_install(world, second);
  qx_skin_install(world, second);  // twice: still one owner
  qx_skin_free(world, second);
  qx_skin_free(world, skin);
}

// Edits of a lower level's tracks, from a script or from C++, while the
// skin is installed: level 0's track stays as it was, and freeing the lower
// level's scene outright frees nothing of level 0.
TEST_F(qx_skin, edits_and_frees_through_a_lower_level_leave_level0s_track_alone) {
  qx_tskin* skin = fixture();
  ASSERT_NE(skin, nullptr);
  qx_skin_install(world, skin);
  qx_tobj3d* top = skin->scene[0]->objects[0];
  qx_tobj3d* low = skin->scene[1]->objects[0];
  ASSERT_EQ(low->keys, top->keys);
  EXPECT_EQ(low->borrowed, 1);
  EXPECT_EQ(top->borrowed, 0);
  qx_tquatern* keys = top->keys;
  const std::vector<qx_tquatern> track(top->keys, top->keys + top->keycount);
  const auto intact = [&] {
    EXPECT_EQ(top->keys, keys);
    ASSERT_EQ(top->keycount, 6);
    EXPECT_EQ(std::memcmp(top->keys, track.data(), track.size() * sizeof(qx_tquatern)), 0);
  };
  qx_tkesclass* c = fresh.assemble("Lower",
                                   "callcfunction qx_obj3d_insertquaternanim, $a5, 0, $a7\n"
                                   "callcfunction qx_obj3d_setindexedquaternanim, $a5, 1, $a7\n"
                                   "callcfunction qx_obj3d_deletequaternanim, $a5, 0\n"
                                   "callcfunction qx_obj3d_deleteanim, $a5, 0, 2\n"
                                   "callcfunction qx_obj3d_freequaternanim, $a5\n"
                                   "callcfunction qx_obj3d_freeanim, $a5\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_obj3d_ginstall(c);
  // The script's key lies in its address space, as engine memory does.
  auto* key = static_cast<qx_tquatern*>(qx_mem_alloc(sizeof(qx_tquatern), "test", __LINE__));
  *key = skkey(9, 9, 9, 700);
  qx_kes_setvariablevoid(3 * 5 + 2, qx_to32(low));
  qx_kes_setvariablevoid(3 * 7 + 2, qx_to32(key));
  const std::vector<std::string> said = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_TRUE(said.empty()) << said.front();
  intact();
  EXPECT_EQ(low->keys, keys);
  EXPECT_EQ(low->keycount, 6);
  EXPECT_EQ(skin->scene[1]->maxanim, 6);
  qx_obj3d_insertquaternanim(low, 6, key);
  qx_obj3d_setindexedquaternanim(low, 2, key);
  qx_mem_dealloc(key, "test", __LINE__);
  qx_obj3d_scale(low, 3.0f);
  qx_scn3d_insertanim(skin->scene[1], 0, skin->scene[0]);
  qx_scn3d_deleteanim(skin->scene[1], 0, 2);
  qx_scn3d_freeanim(skin->scene[1]);
  intact();
  // The lower level's scene freed outright, as a world frees its scenes.
  qx_tscn3d* lower = skin->scene[1];
  skin->scene[1] = nullptr;
  qx_world3d_freescn3d(world, lower);
  intact();
  qx_skin_free(world, skin);
}

TEST_F(qx_skin, copy_is_deep_and_check_drops_welds_of_removed_objects) {
  qx_tskin* skin = fixture();
  ASSERT_NE(skin, nullptr);
  qx_tskin* copy = qx_skin_copy(skin);
  EXPECT_EQ(sklines(copy), sklines(skin));
  EXPECT_NE(copy->welds[0][0].links, skin->welds[0][0].links);
  EXPECT_EQ(copy->owner, nullptr);
  // The arm (object 1) loses its points: the check removes it; the weld
  // (arm, joint) goes, the weld (body, joint) follows the joint down.
  qx_tobj3d* arm = copy->scene[0]->objects[1];
  while (arm->facecount > 0) qx_obj3d_deleteface(arm, 0);
  while (arm->pointcount > 0) qx_obj3d_deletepoint(arm, 0);
  qx_skin_check(copy);
  const std::string lines = sklines(copy);
  EXPECT_NE(lines.find("level 0 body:8:6 joint:8:6\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("weld 0 0 1 | 0:0 3:1\nweld 1"), std::string::npos) << lines;
  qx_skin_free(world, copy);
  qx_skin_free(world, skin);
}

// ---- Poses ----

TEST_F(qx_skin, placement_rotation_matches_the_formula) {
  std::string input;
  for (int32_t a : {0, 1, 777, 2048, 4095, 8191, 9000, -300})
    for (int32_t b : {0, 1500, 6000})
      for (int32_t c : {0, 333, 5000}) {
        qx_tmatrix r;
        qx_skin_placementmatrix(a, b, c, &r);
        for (int32_t angle : {a, b, c})
          input += skhex(qx_eng3d_getfcos(angle & 0x1FFF)) + " " + skhex(qx_eng3d_getfsin(angle & 0x1FFF)) + " ";
        for (float v : r.m) input += skhex(v) + " ";
        input += "\n";
      }
  qx_test_writefile("rows.txt", qx_test_bytes(input));
  const std::string out = skpython(
      "bad = 0\n"
      "for line in open('rows.txt'):\n"
      "    w = [int(x, 16) for x in line.split()]\n"
      "    ca, sa, cb, sb, cc, sc = [sr.bits_to_f32(x) for x in w[:6]]\n"
      "    want = [sr.f32_to_bits(v) for v in sr.placement(ca, sa, cb, sb, cc, sc)]\n"
      "    bad += want != w[6:]\n"
      "print(bad)\n");
  EXPECT_EQ(out, "0\n");
}

TEST_F(qx_skin, welds_average_twice_then_copy_as_the_model_does) {
  qx_tscn3d* scene = qx_scn3d_new();
  for (int32_t k = 0; k < 4; ++k)
    skobject(scene, ("o" + std::to_string(k)).c_str(), 0.25f * k, 0, 0,
             sktriangle(0.37f * k, -1.1f * k, 0.5f + 0.13f * k));
  qx_tskin* skin = qx_skin_new();
  qx_skin_setscn3d(world, skin, scene);
  // A chain (0.0 -> 1.1, 1.1 -> 2.2), one point linked to several, a weld
  // pair both ways, a link out of range.
  struct weldrow {
    int32_t src, dst;
    std::vector<qx_tskinlink> links;
  };
  const std::vector<weldrow> welds = {
      {0, 1, {{0, 1}, {2, 3}}}, {1, 2, {{1, 2}, {3, 0}}}, {3, 0, {{0, 1}, {0, 2}, {1, 3}}}, {0, 3, {{3, 3}, {9, 0}}}};
  std::string py = "welds = [";
  for (const weldrow& w : welds) {
    qx_tskinweld* cell = static_cast<qx_tskinweld*>(qx_array_insertcellend(
        &skin->weldcount[0], reinterpret_cast<void**>(&skin->welds[0]), sizeof(qx_tskinweld), "test", __LINE__));
    cell->srcobj = w.src, cell->dstobj = w.dst;
    cell->links = qx_xarray_newarray(sizeof(qx_tskinlink), "test", __LINE__);
    py += "(" + std::to_string(w.src) + ", " + std::to_string(w.dst) + ", [";
    for (const qx_tskinlink& l : w.links) {
      *static_cast<qx_tskinlink*>(qx_xarray_insertcellend(cell->links, "test", __LINE__)) = l;
      if (l.src < 4) py += "(" + std::to_string(l.src) + ", " + std::to_string(l.dst) + "), ";
    }
    py += "]), ";
  }
  py += "]\n";
  // The pose without welds, then with them.
  auto points = [&] {
    std::string out;
    for (int32_t k = 0; k < 4; ++k) {
      const qx_tobj3d* o = skin->scene[0]->objects[k];
      out += "[";
      for (int32_t i = 0; i < 3 * o->pointcount; i += 3)
        out += "[sr.bits_to_f32(0x" + skhex(o->transformed[i]) + "), sr.bits_to_f32(0x" + skhex(o->transformed[i + 1]) +
               "), sr.bits_to_f32(0x" + skhex(o->transformed[i + 2]) + ")], ";
      out += "], ";
    }
    return "[" + out + "]";
  };
  const int32_t count = skin->weldcount[0];
  skin->weldcount[0] = 0;
  qx_skin_process(skin, world, 0, 1.5f, -2.0f, 3.0f, 0, 0, 0, nullptr, 0, nullptr, 0, 0, 1.0f, 0);
  const std::string before = points();
  skin->weldcount[0] = count;
  qx_skin_process(skin, world, 0, 1.5f, -2.0f, 3.0f, 0, 0, 0, nullptr, 0, nullptr, 0, 0, 1.0f, 0);
  const std::string after = points();
  const std::string out = skpython(py + "p = sr.welded(" + before + ", welds)\nq = " + after +
                                   "\nprint([[[sr.f32_to_bits(c) for c in v] for v in o] for o in p] == "
                                   "[[[sr.f32_to_bits(c) for c in v] for v in o] for o in q])\n");
  EXPECT_EQ(out, "True\n");
  // The chain converged: its three points are one.
  const float* a = skin->scene[0]->objects[0]->transformed;
  const float* b = skin->scene[0]->objects[1]->transformed + 3;
  const float* c = skin->scene[0]->objects[2]->transformed + 6;
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(a[i] == b[i] && b[i] == c[i]);
  qx_skin_free(world, skin);
}

TEST_F(qx_skin, mode3_gives_world_positions_on_the_parent_object_or_mode0s_alone) {
  // The parent: one object whose track puts it at (1, 2, 3) turned 2048
  // units (a quarter turn) about z.
  qx_tscn3d* ps = qx_scn3d_new();
  skobject(ps, "hand", 0, 0, 0, sktriangle());
  for (int32_t k = 0; k < 2; ++k) {
    qx_tquatern q = skkey(1, 2, 3, 2048);
    qx_obj3d_insertquaternanim(ps->objects[0], k, &q);
  }
  qx_tskin* parent = qx_skin_new();
  qx_skin_setscn3d(world, parent, ps);
  // setscn3d drops the tracks of a plain scene; give the hand its pose again.
  for (int32_t k = 0; k < 2; ++k) {
    qx_tquatern q = skkey(1, 2, 3, 2048);
    qx_obj3d_insertquaternanim(parent->scene[0]->objects[0], k, &q);
  }
  qx_scn3d_updatenbmaxanim(parent->scene[0]);
  qx_tscn3d* cs = qx_scn3d_new();
  skobject(cs, "sword", 0.5f, 0, 0, sktriangle());
  qx_tskin* child = qx_skin_new();
  qx_skin_setscn3d(world, child, cs);
  // Both placed through their scene matrix, as installed levels are.
  parent->scene[0]->flags |= QX_SCN3D_MATRIX2;
  child->scene[0]->flags |= QX_SCN3D_MATRIX2;
  qx_tobj3d* hand = parent->scene[0]->objects[0];
  qx_tobj3d* sword = child->scene[0]->objects[0];
  const float x = 10, y = -4, z = 7;
  const int32_t a = 300, b = 1200, c = 64;
  qx_skin_process(child, world, 0, x, y, z, a, b, c, parent, 0, hand, 0, 0, 1.0f, 3);
  // Independently: world = P + R (O + L (s + p)), L the hand's rotation.
  qx_tmatrix r, l;
  qx_skin_placementmatrix(a, b, c, &r);
  qx_tquatern q = skkey(1, 2, 3, 2048);
  qx_eng3d_quaterntomatrix(&q, &l);
  for (int32_t i = 0; i < 9; ++i) EXPECT_NEAR(hand->localmatrix.m[i], l.m[i], 1e-6);
  auto mul = [](const qx_tmatrix& m, const double* v, double* out) {
    for (int32_t row = 0; row < 3; ++row)
      out[row] = m.m[3 * row] * v[0] + m.m[3 * row + 1] * v[1] + m.m[3 * row + 2] * v[2];
  };
  for (int32_t i = 0; i < sword->pointcount; ++i) {
    const double local[3] = {0.5 + sword->points[3 * i], sword->points[3 * i + 1], sword->points[3 * i + 2]};
    double turned[3], placed[3], world3[3];
    mul(l, local, turned);
    for (int32_t k = 0; k < 3; ++k) turned[k] += (k == 0 ? 1.0 : k == 1 ? 2.0 : 3.0);
    mul(r, turned, placed);
    world3[0] = placed[0] + x, world3[1] = placed[1] + y, world3[2] = placed[2] + z;
    for (int32_t k = 0; k < 3; ++k) EXPECT_NEAR(sword->transformed[3 * i + k], world3[k], 1e-4) << i << " " << k;
  }
  // Without a parent, mode 3 is mode 0's pose, bit for bit; projected
  // points stay as the last projecting mode left them.
  qx_skin_process(child, world, 0, x, y, z, a, b, c, nullptr, 0, nullptr, 0, 0, 1.0f, 1);
  std::vector<float> projected(sword->projected, sword->projected + 3 * sword->pointcount);
  qx_skin_process(child, world, 0, x, y, z, a, b, c, nullptr, 0, nullptr, 0, 0, 1.0f, 0);
  std::vector<float> mode0(sword->transformed, sword->transformed + 3 * sword->pointcount);
  qx_skin_process(child, world, 0, x, y, z, a, b, c, nullptr, 0, nullptr, 0, 0, 1.0f, 3);
  EXPECT_EQ(std::vector<float>(sword->transformed, sword->transformed + 3 * sword->pointcount), mode0);
  EXPECT_EQ(std::vector<float>(sword->projected, sword->projected + 3 * sword->pointcount), projected);
  // Modes 4 and 5 need the parent; a parent skin without that level does nothing.
  qx_skin_process(child, world, 0, 99, 99, 99, 0, 0, 0, nullptr, 0, hand, 0, 0, 1.0f, 4);
  qx_skin_process(child, world, 0, 99, 99, 99, 0, 0, 0, parent, 2, hand, 0, 0, 1.0f, 3);
  EXPECT_EQ(std::vector<float>(sword->transformed, sword->transformed + 3 * sword->pointcount), mode0);
  // A blend of factor 0 is the blend-from pose (the same here: no track).
  qx_skin_process(child, world, 0, x, y, z, a, b, c, nullptr, 0, nullptr, 5, 0, 0.0f, 3);
  for (int32_t i = 0; i < 3 * sword->pointcount; ++i) EXPECT_FLOAT_EQ(sword->transformed[i], mode0[i]);
  qx_skin_free(world, child);
  qx_skin_free(world, parent);
}

TEST_F(qx_skin, blend_factor_one_shows_the_counters_pose_and_below_moves_from_the_other) {
  qx_tskin* skin = single("body");
  // Key 0 at the origin, key 1 ten units along x: at speed 65536 counter 1
  // is key 1.
  qx_tobj3d* o = skin->scene[0]->objects[0];
  for (int32_t k = 0; k < 2; ++k) {
    qx_tquatern q = skkey(10.0f * k, 0, 0, 0);
    qx_obj3d_insertquaternanim(o, k, &q);
  }
  skin->scene[0]->quaternspeed = 65536;
  qx_scn3d_updatenbmaxanim(skin->scene[0]);
  struct row {
    float blend;
    float x;  // of point 0
  };
  for (const row& r : {row{1.0f, 10.0f}, row{7.0f, 10.0f}, row{0.0f, 0.0f}, row{0.25f, 2.5f}, row{0.999f, 9.99f}}) {
    qx_skin_process(skin, world, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 1, 0, r.blend, 0);
    EXPECT_NEAR(o->transformed[0], r.x, 1e-4) << r.blend;
  }
  // Projecting modes weld the screen points too: after mode 1 a weld
  // object's linked point shows where its source point shows.
  qx_test_scn3dsettings weldsize(0, 1.0f);
  qx_tscn3d* two = qx_scn3d_new();
  skobject(two, "lvod0_body", 0, 0, 0, sktriangle(0, 0, 0, 4));
  skobject(two, "weld0_neck", 0, 0, 0, sktriangle(4.5f, 0, 0, 4));
  qx_tskin* welded = qx_skin_new();
  qx_skin_setscn3d(world, welded, two);
  ASSERT_EQ(qx_skin_getnbweld(welded, 0), 1);
  qx_skin_process(welded, world, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0, 0, 1.0f, 1);
  const qx_tobj3d* a = welded->scene[0]->objects[qx_skin_weldgetsrcobj3d(welded, 0, 0)];
  const qx_tobj3d* b = welded->scene[0]->objects[qx_skin_weldgetdstobj3d(welded, 0, 0)];
  const int32_t j = qx_skin_weldgetsrcvertexlink(welded, 0, 0, 0), k = qx_skin_weldgetdstvertexlink(welded, 0, 0, 0);
  for (int32_t c = 0; c < 3; ++c) {
    EXPECT_EQ(a->projected[3 * j + c], b->projected[3 * k + c]);
    EXPECT_EQ(a->transformed[3 * j + c], b->transformed[3 * k + c]);
  }
  qx_skin_free(world, welded);
  qx_skin_free(world, skin);
}

// ---- Clips ----

TEST_F(qx_skin, clip_table_edits) {
  qx_tskin* skin = single("lvod0_body");
  qx_tscn3d* top = skin->scene[0];
  top->quaternspeed = 1000, top->morphspeed = 500;
  // Clips of 3, 5 and 4 keys; key k of clip c has x = 10 c + k.
  auto clipscene = [](int32_t c, int32_t n, const char* name) {
    qx_tscn3d* s = qx_scn3d_new();
    skobject(s, name, 0, 0, 0, sktriangle());
    for (int32_t k = 0; k < n; ++k) {
      qx_tquatern q = skkey(10.0f * c + k, 0, 0, 0);
      qx_obj3d_insertquaternanim(s->objects[0], k, &q);
    }
    qx_scn3d_updatenbmaxanim(s);
    return s;
  };
  const int32_t sizes[] = {3, 5, 4, 2};
  for (int32_t c = 0; c < 4; ++c) {
    qx_tscn3d* s = clipscene(c, sizes[c], c == 1 ? "MRPH0_body" : "lvod0_body");
    qx_skin_insertanim(skin, s, ("clip" + std::to_string(c)).c_str());
    EXPECT_STREQ(s->objects[0]->name, "body") << "the prefix is dropped";
    qx_scn3d_free(s);
  }
  // A key-track clip silences the morph speed, a morph clip the key speed.
  EXPECT_EQ(top->morphspeed, 0);
  EXPECT_EQ(top->quaternspeed, 0);
  top->quaternspeed = 1000;
  EXPECT_EQ(sklines(skin).substr(sklines(skin).find("clip")),
            "clip clip0 0 -1 0 3 1\nclip clip1 0 -1 3 5 2\nclip clip2 0 -1 8 4 2\nclip clip3 0 -1 12 2 1\n");
  EXPECT_EQ(top->objects[0]->keycount, 14);
  EXPECT_EQ(qx_skin_getnamedanim(skin, "CLIP2"), 2);
  EXPECT_EQ(qx_skin_getnamedanim(skin, "none"), -1);
  // Halving: 5 keys leave key 0, the mean of keys 2 and 3, and key 4; 4
  // keys leave keys 0 and 3; 2 keys stay.
  qx_skin_optimizeanim(skin, 1);
  qx_skin_optimizeanim(skin, 2);
  qx_skin_optimizeanim(skin, 3);
  std::vector<float> xs;
  for (int32_t k = 0; k < top->objects[0]->keycount; ++k) xs.push_back(top->objects[0]->keys[k].px);
  EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 10, 12.5f, 14, 20, 23, 30, 31}));
  EXPECT_EQ(sklines(skin).substr(sklines(skin).find("clip")),
            "clip clip0 0 -1 0 3 1\nclip clip1 0 -1 3 3 1\nclip clip2 0 -1 6 2 1\nclip clip3 0 -1 8 2 1\n");
  // A clip claiming keys level 0 does not hold (as a file may) is left alone.
  skin->anims[3].size = 1000000;
  qx_skin_optimizeanim(skin, 3);
  EXPECT_EQ(skin->anims[3].size, 1000000);
  EXPECT_EQ(top->objects[0]->keycount, 10);
  skin->anims[3].size = 2;
  // Replacing clip 1 by 6 keys keeps its blend fields.
  qx_skin_setanimblend(skin, 1, 2);
  qx_skin_setanimblendanim(skin, 1, 3);
  qx_tscn3d* s = clipscene(7, 6, "weld0_body");
  qx_skin_replaceanim(skin, 1, s, "swap");
  qx_scn3d_free(s);
  xs.clear();
  for (int32_t k = 0; k < top->objects[0]->keycount; ++k) xs.push_back(top->objects[0]->keys[k].px);
  EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 70, 71, 72, 73, 74, 75, 20, 23, 30, 31}));
  // Deleting clip 2 of four: a blend clip 3 becomes 2, a blend clip 2 none.
  qx_skin_setanimblendanim(skin, 0, 2);
  qx_skin_deleteanim(skin, 2);
  EXPECT_EQ(sklines(skin).substr(sklines(skin).find("clip")),
            "clip clip0 0 -1 0 3 1\nclip swap 2 2 3 6 3\nclip clip3 0 -1 9 2 1\n");
  EXPECT_EQ(top->objects[0]->keycount, 11);
  // Field setters keep their ranges.
  qx_skin_setanimblendanim(skin, 0, 3);  // the clip count: none
  EXPECT_EQ(qx_skin_getanimblendanim(skin, 0), -1);
  qx_skin_setanimblendanim(skin, 9, 1);  // no such clip: nothing
  qx_skin_setanimevent(skin, 1, 6);
  qx_skin_setanimevent(skin, 1, -1);
  EXPECT_EQ(qx_skin_getanimevent(skin, 1), 3);
  qx_skin_setanimevent(skin, 1, 5);
  EXPECT_EQ(qx_skin_getanimevent(skin, 1), 5);
  qx_skin_setanimname(skin, 2, std::string(600, 'n').c_str());
  EXPECT_EQ(std::strlen(qx_skin_getanimname(skin, 2)), 511u);
  EXPECT_EQ(qx_skin_getanimname(skin, 3), nullptr);
  EXPECT_EQ(qx_skin_getanimblendanim(nullptr, 0), -1);
  // Start counters: start x 65536 / speed.
  EXPECT_EQ(qx_skin_initanim(skin, 2), static_cast<int32_t>(9u * 65536u / 1000u));
  top->quaternspeed = 0, top->morphspeed = 0;
  EXPECT_EQ(qx_skin_initanim(skin, 2), 0);
  qx_skin_free(world, skin);
}

TEST_F(qx_skin, updateanim_states_match_the_model) {
  qx_tskin* skin = single("body");
  struct clip {
    int32_t start, size, event;
  };
  const clip clips[] = {{0, 1, 0}, {1, 5, 2}, {6, 4, 3}, {10, 2, 0}};
  for (const clip& c : clips) {
    auto* a = static_cast<qx_tskinanim*>(qx_array_insertcellend(
        &skin->animcount, reinterpret_cast<void**>(&skin->anims), sizeof(qx_tskinanim), "test", __LINE__));
    a->start = c.start, a->size = c.size, a->event = c.event, a->blendanim = -1;
  }
  std::string rows;
  int32_t cases = 0;
  for (int32_t speed : {65536, 32768, 1000, 0}) {
    skin->scene[0]->quaternspeed = speed;
    skin->scene[0]->morphspeed = speed == 0 ? 0 : 7;
    for (int32_t i = -1; i < 5; ++i) {
      const clip& c = clips[i < 0 || i > 3 ? 0 : i];
      const int64_t s0 = c.start * 256, l = (c.size - 1) * 256, e = s0 + c.event * 256;
      // Counters around the clip's start, its event key and its end, in
      // key positions turned back into counters.
      for (int64_t pos : {s0 - 256, s0 - 1, s0, s0 + 1, e - 1, e, e + 1, s0 + l - 1, s0 + l, s0 + l + 1, s0 + 3 * l + 5})
        for (int64_t back : {0, 1, 300}) {
          const uint32_t sp = speed ? static_cast<uint32_t>(speed) : 1;
          const int32_t counter = static_cast<int32_t>(static_cast<uint64_t>(pos < 0 ? 0 : pos) * 256u / sp);
          const int32_t previous = counter - static_cast<int32_t>(back * 256 / sp) - 1;
          int32_t got = counter;
          const int32_t state = qx_skin_updateanim(skin, i, previous, &got);
          rows += "(" + std::to_string(c.start) + ", " + std::to_string(c.size) + ", " + std::to_string(c.event) + ", " +
                  std::to_string(speed) + ", " + std::to_string(previous) + ", " + std::to_string(counter) + ", " +
                  std::to_string(state) + ", " + std::to_string(got) + "),\n";
          ++cases;
        }
    }
  }
  qx_test_writefile("rows.py", qx_test_bytes("rows = [\n" + rows + "]\n"));
  const std::string out = skpython(
      "exec(open('rows.py').read())\n"
      "bad = [r for r in rows if sr.updateanim(*r[:6]) != (r[6], r[7])]\n"
      "states = sorted(set(r[6] for r in rows))\n"
      "print(len(bad), states, bad[:3])\n");
  EXPECT_EQ(out, "0 [0, 2, 4, 6] []\n") << cases << " cases";
  // A clip of one key stays at its start and loops every call.
  int32_t counter = 5000;
  skin->scene[0]->quaternspeed = 65536;
  EXPECT_EQ(qx_skin_updateanim(skin, 0, 0, &counter), 6);
  EXPECT_EQ(counter, 0);
  // Without clips: state 0, counter untouched.
  qx_tskin* empty = qx_skin_new();
  counter = 77;
  EXPECT_EQ(qx_skin_updateanim(empty, 0, 0, &counter), 0);
  EXPECT_EQ(counter, 77);
  qx_skin_free(world, empty);
  qx_skin_free(world, skin);
}

TEST_F(qx_skin, blend_factors_and_blend_clips) {
  qx_tskin* skin = qx_skin_new();
  for (int32_t blend : {0, 1, 2, 3}) {
    auto* a = static_cast<qx_tskinanim*>(qx_array_insertcellend(
        &skin->animcount, reinterpret_cast<void**>(&skin->anims), sizeof(qx_tskinanim), "test", __LINE__));
    a->blend = blend, a->blendanim = blend == 2 ? 0 : -1;
  }
  struct row {
    int32_t i, j;
    float factor;
    int32_t next;
  };
  const row rows[] = {{0, 0, 0.0f, 0}, {0, 1, 0.5f, 0}, {1, 0, 0.5f, 1}, {1, 2, 0.75f, 0}, {3, 0, 1.0f, 3},
                      {2, 3, 1.0f, 2}, {0, 4, 0.0f, 0}, {-1, 2, 0.0f, -1}, {3, 2, 1.0f, 0}};
  for (const row& r : rows) {
    EXPECT_EQ(qx_skin_initanimblend(skin, r.i, r.j), r.factor) << r.i << " " << r.j;
    EXPECT_EQ(qx_skin_initanimblendanim(skin, r.i, r.j), r.next) << r.i << " " << r.j;
  }
  qx_skin_free(world, skin);
}

TEST_F(qx_skin, null_and_out_of_range_arguments_do_nothing) {
  qx_tskin* skin = fixture();
  ASSERT_NE(skin, nullptr);
  const std::string before = sklines(skin);
  EXPECT_EQ(qx_skin_getscn3d(skin, 3), nullptr);
  EXPECT_EQ(qx_skin_getscn3d(nullptr, 0), nullptr);
  EXPECT_EQ(qx_skin_getnbweld(skin, -1), 0);
  EXPECT_EQ(qx_skin_weldgetsrcobj3d(skin, 0, 9), 0);
  EXPECT_EQ(qx_skin_weldgetnbvertexlink(skin, 1, 1), 0);
  EXPECT_EQ(qx_skin_weldgetdstvertexlink(skin, 0, 0, 2), 0);
  qx_skin_makeweld(skin, 0, 99, 0);
  qx_skin_makeweld(skin, 2, 0, 0);
  qx_skin_deleteweld(skin, 5, 0);
  qx_skin_deleteanim(skin, 3);
  qx_skin_optimizeanim(skin, -1);
  qx_skin_replaceanim(skin, 0, nullptr, "x");
  qx_skin_insertanim(skin, nullptr, "x");
  qx_skin_setscn3d(world, skin, nullptr);
  qx_skin_freelod(world, skin, 3);
  qx_skin_process(skin, world, 2, 0, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0, 0, 1.0f, 0);
  qx_skin_process(skin, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, nullptr, 0, 0, 1.0f, 0);
  EXPECT_EQ(sklines(skin), before);
  EXPECT_EQ(qx_skin_getnbanim(nullptr), 0);
  EXPECT_EQ(qx_skin_getnamedanim(nullptr, "walk"), -1);
  EXPECT_EQ(qx_skin_copy(nullptr), nullptr);
  EXPECT_EQ(qx_skin_load(world, "missing.skn"), nullptr);
  qx_skin_free(world, nullptr);
  // A script's skin: the owner's callback runs once when it is freed.
  static int32_t destroyed = 0;
  qx_skin_setparentclass(skin, &destroyed, [](void* owner) { ++*static_cast<int32_t*>(owner); });
  EXPECT_EQ(qx_skin_getparentclass(skin), &destroyed);
  qx_skin_free(world, skin);
  EXPECT_EQ(destroyed, 1);
}

// ---- Script operations ----

TEST_F(qx_skin, script_operations_take_only_live_skins) {
  qx_tskin* kept = fixture();
  qx_tskin* freed = qx_skin_new();
  ASSERT_NE(kept, nullptr);
  qx_skin_free(world, freed);
  qx_tkesclass* c = fresh.assemble("Skins",
                                   "callcfunction qx_skin_load, $a4, string::fixture.skn\n"
                                   "mov $a5, $a0\n"
                                   "callcfunction qx_skin_getnbanim, $a5\n"
                                   "mov $d6, $d0\n"
                                   "callcfunction qx_skin_getanimname, $a5, 1\n"
                                   "mov $a7, $a0\n"
                                   "callcfunction qx_skin_initanimblend, $a5, 0, 2\n"
                                   "mov $f8, $f0\n"
                                   "mov $d9, 70000\n"
                                   "callcfunction qx_skin_updateanim, $a5, 1, 0, $d9\n"
                                   "mov $d10, $d0\n"
                                   "callcfunction qx_skin_copy, $a5\n"
                                   "mov $a11, $a0\n"
                                   "callcfunction qx_skin_free, $a4, $a11\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_skin_ginstall(c);
  qx_kes_setvariablevoid(3 * 4 + 2, qx_to32(world));
  std::vector<std::string> said = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_TRUE(said.empty());
  qx_tskin* loaded = qx_skin_find(qx_from32(qx_kes_getvariablevoid(3 * 5 + 2)));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(qx_kes_getvariableint(3 * 6), 3);
  EXPECT_STREQ(static_cast<const char*>(qx_from32(qx_kes_getvariablevoid(3 * 7 + 2))), "Idle");
  EXPECT_EQ(qx_kes_getvariablefloat(3 * 8 + 1), 0.5f);
  // The counter came back through the reference: kept inside clip 1.
  int32_t counter = 70000;
  const int32_t state = qx_skin_updateanim(loaded, 1, 0, &counter);
  EXPECT_EQ(qx_kes_getvariableint(3 * 9), counter);
  EXPECT_EQ(qx_kes_getvariableint(3 * 10), state);
  EXPECT_EQ(qx_skin_find(qx_from32(qx_kes_getvariablevoid(3 * 11 + 2))), nullptr) << "the copy was freed";
  qx_skin_free(world, loaded);

  // A freed skin, an address inside a live one and a null one are reported;
  // a change of clip without a skin does not blend.
  const qx_addr32 handles[] = {qx_to32(freed), qx_to32(kept) + 4, 0};
  for (const char* op : {"qx_skin_getnbanim", "qx_skin_initanimblend", "qx_skin_process", "qx_skin_deleteanim"})
    for (qx_addr32 h : handles) {
      SCOPED_TRACE(std::string(op) + " " + std::to_string(h));
      qx_test_kesfresh again;
      const std::string source = std::string("callcfunction ") + op +
                                 ", $a5, $a4, 0, 0.0, 0.0, 0.0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0, 0\nmov $f6, $f0\nend 0\n";
      qx_tkesclass* k = again.assemble("Handles", source.c_str());
      ASSERT_NE(k, nullptr);
      qx_skin_ginstall(k);
      qx_kes_setvariablevoid(3 * 4 + 2, qx_to32(world));
      qx_kes_setvariablevoid(3 * 5 + 2, h);
      std::vector<std::string> lines = qx_test_afterrefusal(
          qx_test_console([&] { EXPECT_EQ(qx_kes_execute(k, 0, 0, 0, 0), 0); }), "qx_skin");
      ASSERT_EQ(lines.size(), 5u);
      EXPECT_EQ(lines[0], "Kes execution error detected:");
      EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_skin.cpp\"");
      if (std::string(op) == "qx_skin_initanimblend") {
        EXPECT_EQ(qx_kes_getvariablefloat(3 * 6 + 1), 1.0f);
      }
    }
  EXPECT_EQ(qx_skin_getnbanim(kept), 3) << "the live record untouched";
  qx_skin_free(world, kept);
  // Seeds of the skin-script fuzz target: every operation in turn with small
  // arguments, and a run of random calls.
  std::vector<uint8_t> every;
  for (int32_t k = 0; k < 64; ++k) {
    every.push_back(static_cast<uint8_t>(k));
    for (int32_t b = 0; b < 12; ++b) every.push_back(static_cast<uint8_t>(b % 3 == 0 ? 1 : 200 + b));
  }
  qx_test_fuzzseed("skin_script", "every", every);
  std::vector<uint8_t> random(4000);
  uint32_t x = 46;
  for (uint8_t& b : random) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  qx_test_fuzzseed("skin_script", "random", random);
}
