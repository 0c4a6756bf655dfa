// WRLD files both ways through the independent chunk tools
// (tests/support/qx_chunks3d.py): what the writer stores, what the reader
// makes of files of every version, and the malformed files a reader meets:
// portals outside the world or their scene, counts larger than their
// chunks, missing chunks. None of them may crash; the refused ones give
// null and a console line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qx_field.h"
#include "qx_mem.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_test_scn3d.h"
#include "qx_test_world3d.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

// Runs Python with the chunk tools imported as q3, in the current folder.
std::string wfpython(const std::string& script) {
  // The prelude reads the support folder's path from standard input, so it needs no quoting inside
  // the script text. It reads the input to its end, which leaves nothing there for the script
  // itself.
  bool ok = false;
  const std::string prelude = "import sys\nsys.path.insert(0, sys.stdin.read().strip())\nimport qx_chunks3d as q3\n";
  std::string out = qx_test_python(prelude + script, qx_test_sourcepath("support"), &ok);
  EXPECT_TRUE(ok) << out;
  return out;
}

// A room scene with its wall and two portal objects (three objects).
qx_tscn3d* wfroom(const char* name, float x, const char* picture) {
  // The portal boxes stand 100 to either side of the room's centre, so rooms placed 200 apart
  // share a spot: portal_a of the room at 0 and portal_b of the room at 200 both stand at x = 100.
  // The objects go in as wall 0, portal_a 1, portal_b 2.
  return qx_test_world3dscene(
      name, {{"wall", x, 0, 0, 100}, {"portal_a", x + 100, 0, 0, 5}, {"portal_b", x - 100, 0, 0, 5}}, picture, 7);
}

// Appends an occluder to sector s, creating the sector's array on first use. The five fields after
// the radius get nonzero values on purpose: if the writer stored them, they would show up in the
// file's bytes.
void wfoccluder(qx_tworld3d* w, int32_t s, float x, float y, float z, float r) {
  qx_tworld3dsector* sector = &w->sectors[s];
  if (!sector->occluders) sector->occluders = qx_xarray_newarray(sizeof(qx_tworld3doccluder), "test", __LINE__);
  auto* o = static_cast<qx_tworld3doccluder*>(qx_xarray_insertcellend(sector->occluders, "test", __LINE__));
  *o = {x, y, z, r, 1, 5, 6, 7, 8};
}

// Lists the occluders as sector:x,y,z,radius, separated by spaces, in sector order and then list
// order. std::to_string prints six decimals, so 1.5 reads 1.500000; a sector without occluders
// adds nothing.
std::string wfoccluders(qx_tworld3d* w) {
  std::string out;
  for (int32_t s = 0; s < qx_world3d_getnbsector(w); ++s)
    for (int32_t k = 0; k < qx_world3d_getnboccluder(w, s); ++k) {
      float x, y, z;
      qx_world3d_getoccluderpos(w, s, k, &x, &y, &z);
      out += (out.empty() ? "" : " ") + std::to_string(s) + ":" + std::to_string(x) + "," + std::to_string(y) + "," +
             std::to_string(z) + "," + std::to_string(qx_world3d_getoccluderradius(w, s, k));
    }
  return out;
}

// The world of a file and what reading it printed.
qx_tworld3d* wfload(const std::string& path, std::vector<std::string>* said) {
  // Stays null when the load is refused, so a caller tells refusal from success by the pointer and
  // the reason by the lines in said, which replace whatever it held before. The caller frees the
  // world.
  qx_tworld3d* w = nullptr;
  *said = qx_test_world3dconsole([&] { w = qx_world3d_load(path.c_str(), nullptr); });
  return w;
}

class qx_world3dfile : public ::testing::Test {
 protected:
  qx_test_folder dir;
  qx_tfield* settings = nullptr;
  // Data blocks stored unpacked, so the files are quick to write.
  void SetUp() override {
    settings = qx_field_new();
    qx_field_insertkey(settings, "morvatin_pack", "0", "");
    qx_sys_setfield(settings);
  }
  void TearDown() override {
    // The field is taken out of use before it is freed, so the settings in force are not the ones
    // being destroyed.
    qx_sys_setfield(nullptr);
    qx_field_free(settings);
  }
};

}  // namespace

// Builds a row of three rooms, saves it, checks the stored chunks with the Python tools, then
// loads the file and compares it with what was noted before the save. Saving the loaded world
// again must give the same bytes, which also covers stored values that no single check here names.
TEST_F(qx_world3dfile, a_world_saved_and_reloaded_keeps_everything_stored) {
  qx_tworld3d* w = qx_world3d_new("row");
  qx_world3d_insertsector(w, wfroom("room0", 0, "stone"));
  qx_world3d_insertsector(w, wfroom("room1", 200, "Stone"));
  qx_world3d_insertsector(w, wfroom("room2", 400, "wood"));
  auto link = [&](int32_t s, int32_t t, const char* portal) {
    qx_world3d_linksector(&w->sectors[s], t, qx_test_world3dobject(w->sectors[s].scene, portal));
  };
  // The order of the links sets the portal indices: in sector 1, portal 0 leads back to room 0 and
  // portal 1 on to room 2. The lock below is therefore on the way from room 1 to room 2.
  link(0, 1, "portal_a");
  link(1, 0, "portal_b");
  link(1, 2, "portal_a");
  link(2, 1, "portal_b");
  qx_world3d_lockportal(w, 1, 1);
  // These values are exact in binary floating point, so the file can be checked by bit pattern:
  // 1.5 is 3fc00000, -2 is c0000000, 3.25 is 40500000 and 40 is 42200000.
  wfoccluder(w, 1, 1.5f, -2.0f, 3.25f, 40.0f);
  wfoccluder(w, 1, 0.0f, 0.0f, 0.0f, 0.5f);
  qx_world3d_insertoctree(w);
  // Noted after the octrees are built, because the build can reorder a scene's objects and the
  // portals follow them. The text and the node count are copies, so they outlast the world freed
  // below.
  const std::string portals = qx_test_world3dportals(w);
  const int32_t nodes = w->sectors[2].octree.nbnode;
  EXPECT_GT(nodes, 0);
  // The zero at the front and the 0xff at the end would expose a writer or reader that handled the
  // block as text.
  const uint8_t user[] = {0, 1, 'a', 'b', 0xff};
  void* block = qx_mem_alloc(sizeof user, "test", __LINE__);
  std::memcpy(block, user, sizeof user);
  qx_world3d_setuserdata(w, sizeof user, block);
  ASSERT_EQ(qx_world3d_save(w, "row.wrl", nullptr), 0);
  qx_world3d_free(w);

  const std::string stored = wfpython("q3.main(['q3', 'wrld-read', 'row.wrl'])");
  EXPECT_NE(stored.find("wrld row 5977 NAME,VERS,SECT,USER\n"), std::string::npos) << stored;
  EXPECT_NE(stored.find("sector room1 otre port "), std::string::npos) << stored;
  // Two occluders of four floats give eight words, and the line break straight after the last one
  // shows that nothing else follows.
  EXPECT_NE(stored.find("ocdr 3fc00000 c0000000 40500000 42200000 00000000 00000000 00000000 3f000000\n"),
            std::string::npos)
      << "the four floats of each occluder, nothing of the frame's fields\n"
      << stored;
  EXPECT_NE(stored.find("user 00016162ff\n"), std::string::npos) << stored;

  std::vector<std::string> said;
  qx_tworld3d* back = wfload("row.wrl", &said);
  ASSERT_NE(back, nullptr);
  // Silence also tells that the octrees came from the file, since building them on load prints a
  // line.
  EXPECT_TRUE(said.empty());
  EXPECT_STREQ(back->name, "row");
  EXPECT_EQ(qx_test_world3dportals(back), portals);
  EXPECT_EQ(qx_world3d_isportallocked(back, 1, 1), 0) << "portal states are not stored";
  EXPECT_EQ(wfoccluders(back), "1:1.500000,-2.000000,3.250000,40.000000 1:0.000000,0.000000,0.000000,0.500000");
  EXPECT_EQ(back->sectors[2].octree.nbnode, nodes);
  EXPECT_EQ(qx_world3d_getnbmaterial3d(back), 2) << "stone and Stone are one material";
  int32_t size = 0;
  void* data = nullptr;
  qx_world3d_getuserdata(back, &size, &data);
  // The size is asserted first, so the comparison below cannot run past a shorter block.
  ASSERT_EQ(size, 5);
  EXPECT_EQ(std::memcmp(data, user, sizeof user), 0);
  ASSERT_EQ(qx_world3d_save(back, "again.wrl", nullptr), 0);
  EXPECT_EQ(qx_test_readfile("again.wrl"), qx_test_readfile("row.wrl")) << "a loaded world saves byte for byte";
  qx_world3d_free(back);

  // Without sectors: NAME, VERS and USER only; reading it warns.
  qx_tworld3d* empty = qx_world3d_new("");
  ASSERT_EQ(qx_world3d_save(empty, "abcdefghijklmnopqrst", nullptr), 0);
  qx_world3d_free(empty);
  EXPECT_NE(wfpython("q3.main(['q3', 'wrld-read', 'abcdefghijklmnopqrst'])").find("wrld  5977 NAME,VERS,USER\n"),
            std::string::npos);
  empty = wfload("abcdefghijklmnopqrst", &said);
  ASSERT_NE(empty, nullptr);
  // A world without sectors is still accepted: the missing chunk brings a warning, not a refusal.
  EXPECT_EQ(said, std::vector<std::string>{"32768 qx_world3d_loadchunck() warning: [sector] not found!"});
  EXPECT_EQ(qx_world3d_getnbsector(empty), 0);
  EXPECT_STREQ(empty->name, "abcdefghijklmno") << "a nameless world takes 15 characters of the file's name";
  qx_world3d_free(empty);
  EXPECT_EQ(qx_world3d_load("missing.wrl", nullptr), nullptr);
  EXPECT_EQ(qx_world3d_save(nullptr, "none.wrl", nullptr), -1);
}

// Files written by the chunk tools around scenes the engine saved: older
// versions, and every malformed part a reader must survive.
TEST_F(qx_world3dfile, every_version_and_malformed_file_reads_safely) {
  // A scene whose objects the object octrees reorder (the higher material
  // first): the portal object comes first with the lower one.
  qx_tscn3d* a = qx_scn3d_new();
  // Material zero gets index 0 and one gets index 1. The portal object is made first and uses the
  // lower material, the wall second and uses the higher, so building the octree has to swap them.
  // The old.wrl check at the end of the loop relies on this.
  qx_scn3d_setname(a, "a");
  qx_scn3d_insertmaterial3d(a, qx_test_world3dpicture("zero", 1));
  qx_scn3d_insertmaterial3d(a, qx_test_world3dpicture("one", 2));
  const int32_t portal = qx_test_scn3dobject(a, "portal_a", 100, 0, 0);
  qx_test_scn3dface(a, portal, {{0, 0, 0}, {0, 5, 0}, {0, 5, 5}}, {0, 2});
  const int32_t wall = qx_test_scn3dobject(a, "wall");
  qx_test_scn3dface(a, wall, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, {1, 2});
  qx_scn3d_save(a, "a.scn");
  qx_scn3d_free(a);
  qx_tscn3d* b = wfroom("b", 200, "zero");
  qx_scn3d_save(b, "b.scn");
  qx_scn3d_free(b);
  // A port entry is a pair of target sector and object index, and an ocdr entry holds four floats
  // as raw bits. None leaves a chunk out, while count and ocount state a number that differs from
  // what is stored. In hugek.wrl, 0x40000000 occluders of 16 bytes make 2 to the power 34, which
  // is 0 in 32 bits, so a size check done in 32 bits would let it through.
  wfpython(R"(
import struct
a = open('a.scn', 'rb').read()
b = open('b.scn', 'rb').read()
def world(path, sectors, **more):
    w = {'name': 'w', 'version': 5977, 'sectors': sectors, 'user': b'kept'}
    w.update(more)
    open(path, 'wb').write(q3.wrld_write(w))
def sector(scen, port, **more):
    s = {'scen': scen, 'port': port, 'ocdr': []}
    s.update(more)
    return s
two = lambda p0, p1: [sector(a, p0), sector(b, p1)]
world('old.wrl', two([(1, 0)], [(0, 1)]), version=5967)
world('novers.wrl', two([(1, 0)], [(0, 1)]), version=None)
world('targets.wrl', two([(5, 0), (-1, 0), (1, 0)], [(0, 1)]), version=5967)
world('objects.wrl', two([(1, 2), (1, -7)], [(0, 3)]), version=5967)
world('hugem.wrl', two([(1, 0)], [(0, 1)]) [:1] + [sector(b, [(0, 1)], count=0x7fffffff)], version=5967)
world('negativem.wrl', [sector(a, [(1, 0)], count=-1), sector(b, [])], version=5967)
world('hugek.wrl', [sector(a, [], ocdr=[(0, 0, 0, 0)], ocount=0x40000000), sector(b, [])], version=5967)
world('hugen.wrl', two([], []), count=0x7fffffff, version=5967)
world('negativen.wrl', two([], []), count=-3, version=5967)
world('moren.wrl', two([], []), count=3, version=5967)
world('noscen.wrl', [sector(a, []), sector(None, [])], version=5967)
world('noport.wrl', [sector(a, None, ocdr=None), sector(b, [(0, 1)], ocdr=[(0, 0, 0, 0x3f800000)])])
world('noportocdr.wrl', [sector(a, None, ocdr=[(0, 0, 0, 0x3f800000), (0x40000000, 0, 0, 0x40400000)]),
                         sector(b, [(0, 1)], ocdr=[(0, 0, 0, 0x40800000)])])
world('nosect.wrl', None)
world('noname.wrl', two([], []), name=None, version=5967)
world('badscen.wrl', [sector(q3.chunk(b'SCEN', b'\x01\x02'), [])], version=5967)
open('nowrld.wrl', 'wb').write(b)
whole = q3.wrld_write({'name': 'w', 'version': 5967, 'sectors': [sector(a, [])], 'user': b''})
open('cut.wrl', 'wb').write(whole[:300])
)");
  // What one file should give: whether it loads, its remaining portals as sector:target/object
  // name, and the exact console lines in order. The portals are not compared for a refused file.
  struct row {
    const char* file;
    bool loads;
    const char* portals;
    std::vector<std::string> said;
  };
  // The same text comes with two different numbers in front. In targets.wrl the targets 5 and -1
  // lie outside a world of two sectors and give 0. In objects.wrl the objects 2 and -7 of a
  // two-object scene, and 3 of a three-object one, give 32768.
  const std::string dropped0 = "qx_world3d_check(): Invalid portal removed in sector: 0";
  const std::string dropped1 = "qx_world3d_check(): Invalid portal removed in sector: 1";
  const std::string error = "32768 qx_world3d_loadchunck() error: ";
  const row rows[] = {
      {"old.wrl", true, "0:1/portal_a 1:0/portal_a", {}},
      {"novers.wrl", true, "0:1/portal_a 1:0/portal_a", {}},
      {"targets.wrl", true, "0:1/portal_a 1:0/portal_a", {"0 " + dropped0, "0 " + dropped0}},
      {"objects.wrl", true, "", {"32768 " + dropped0, "32768 " + dropped0, "32768 " + dropped1}},
      {"hugem.wrl", false, "", {error + "[PORT] corrupt!"}},
      {"negativem.wrl", false, "", {error + "[PORT] corrupt!"}},
      {"hugek.wrl", false, "", {error + "[OCDR] corrupt!"}},
      {"hugen.wrl", false, "", {error + "[SECT] corrupt!"}},
      {"negativen.wrl", false, "", {error + "[SECT] corrupt!"}},
      {"moren.wrl", false, "", {error + "[SCEN] not found in [SECT]!"}},
      {"noscen.wrl", false, "", {error + "[SCEN] not found in [SECT]!"}},
      {"noport.wrl", true, "1:0/portal_a", {"32768 qx_world3d_loadchunck() warning: [PORT] not found in [SECT]!"}},
      {"noportocdr.wrl", true, "1:0/portal_a",
       {"32768 qx_world3d_loadchunck() warning: [PORT] not found in [SECT]!"}},
      {"nosect.wrl", true, "", {"32768 qx_world3d_loadchunck() warning: [sector] not found!"}},
      {"noname.wrl", false, "", {error + "[NAME] not found in [WRLD]!"}},
      {"nowrld.wrl", false, "", {error + "[WRLD] not found!"}},
  };
  for (const row& r : rows) {
    // Each file seeds the reader's fuzz target (a first byte of 0: read from
    // the file's start).
    std::vector<uint8_t> seed = qx_test_readfile(r.file);
    seed.insert(seed.begin(), 0);
    qx_test_fuzzseed("world3d", r.file, seed);
    std::vector<std::string> said;
    qx_tworld3d* w = wfload(r.file, &said);
    // Older files build their octrees, which the console tells.
    std::erase(said, std::string("0 Creating octree..."));
    EXPECT_EQ(w != nullptr, r.loads) << r.file;
    EXPECT_EQ(said, r.said) << r.file;
    // A refused file leaves no world to look into or free.
    if (!w) continue;
    EXPECT_EQ(qx_test_world3dportals(w), r.portals) << r.file;
    int32_t size = 0;
    void* data = nullptr;
    qx_world3d_getuserdata(w, &size, &data);
    // The user data is stored after the sectors, so finding it whole shows that the reader got
    // past dropped portals and missing chunks to the right place. The string is built with its
    // size because the block has no closing zero.
    EXPECT_EQ(std::string(static_cast<char*>(data), static_cast<size_t>(size)), "kept") << r.file;
    // Sector 0 of this file has neither portals nor occluders, while sector 1 has one of each. A
    // reader that searched on past the end of sector 0 would give it the occluder of sector 1.
    if (std::string(r.file) == "noport.wrl") {
      EXPECT_EQ(qx_world3d_getnboccluder(w, 0), 0) << "the next sector's chunks stay its own";
      EXPECT_EQ(qx_world3d_getnboccluder(w, 1), 1);
    }
    if (std::string(r.file) == "noportocdr.wrl") {
      // A sector without portals keeps the occluders stored after its scene.
      ASSERT_EQ(qx_world3d_getnboccluder(w, 0), 2);
      // The second occluder was written as the bits 40000000, 0, 0, 40400000, which are x = 2 and
      // radius 3. In sector 1 the bits 40800000 are radius 4.
      EXPECT_EQ(qx_world3d_getoccluderradius(w, 0, 1), 3.0f);
      float x = 0, y = 0, z = 0;
      qx_world3d_getoccluderpos(w, 0, 1, &x, &y, &z);
      EXPECT_EQ(x, 2.0f);
      ASSERT_EQ(qx_world3d_getnboccluder(w, 1), 1);
      EXPECT_EQ(qx_world3d_getoccluderradius(w, 1, 0), 4.0f);
    }
    if (std::string(r.file) == "old.wrl") {
      // Older files get their octrees built, the portal objects following
      // the objects the build sorted.
      EXPECT_GT(w->sectors[0].octree.nbnode + w->sectors[1].octree.nbnode, 0);
      // The file stores object 0 for this portal. The build puts the wall first for its higher
      // material, so the index has to become 1 for the portal to keep naming portal_a.
      EXPECT_EQ(w->sectors[0].portals[0].object, 1) << "the portal object moved behind the wall";
    }
    qx_world3d_free(w);
  }
  // A cut file and a scene the scene reader refuses: null and a line.
  for (const char* file : {"badscen.wrl", "cut.wrl"}) {
    // badscen.wrl holds a scene chunk of two bytes and cut.wrl the first 300 bytes of a valid
    // file. Some console line is required here, but its wording is left open.
    std::vector<std::string> said;
    EXPECT_EQ(wfload(file, &said), nullptr) << file;
    EXPECT_FALSE(said.empty()) << file;
  }
}
