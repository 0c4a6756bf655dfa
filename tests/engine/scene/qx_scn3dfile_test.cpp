// Scene files: SCEN trees of every version and both pack levels written by
// the Python generator (tests/support/qx_chunks3d.py) and read here against
// its own reader, the conversions of older versions, the byte-exact rewrite
// of a current file, the console lines of missing chunks, and malformed
// files refused (or repaired) with the chunk state left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_python.h"
#include "qx_types.h"

namespace {

// Runs a Python snippet with the chunk tools imported as q3, in the
// current folder; fails the test when Python fails.
std::string scnfpython(const std::string& script) {
  bool ok = false;
  const std::string prelude = "import sys\nsys.path.insert(0, sys.stdin.read().strip())\nimport qx_chunks3d as q3\n";
  std::string out = qx_test_python(prelude + script, qx_test_sourcepath("support"), &ok);
  EXPECT_TRUE(ok) << out;
  return out;
}

// The generator's command line.
std::string scnfchunks(const std::string& arguments) {
  return scnfpython("q3.main(['qx_chunks3d.py'] + " + arguments + ")");
}

std::string scnfhex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

std::string scnfhexes(const float* values, int32_t n) {
  std::string out;
  for (int32_t i = 0; i < n; ++i) out += (i ? " " : "") + scnfhex(qx_fbits(values[i]));
  return out;
}

template <class T>
std::string scnfjoin(const T* values, int32_t n) {
  std::string out;
  for (int32_t i = 0; i < n; ++i) out += (i ? " " : "") + std::to_string(static_cast<int64_t>(values[i]));
  return out;
}

std::string scnfkey(const qx_tquatern& q) {
  const float f[8] = {q.px, q.py, q.pz, q.spare, q.qx, q.qy, q.qz, q.qw};
  return scnfhexes(f, 8);
}

// The scene in the lines of the Python reader (scen_lines).
std::string scnflines(const qx_tscn3d* s) {
  if (!s) return "null\n";
  std::string out = std::string("scene ") + s->name + " | " + std::to_string(s->maxanim) + " " +
                    std::to_string(s->cameraspeed) + " " + std::to_string(s->quaternspeed) + " " +
                    std::to_string(s->morphspeed) + "\n";
  for (int32_t k = 0; k < s->materialcount; ++k) {
    const qx_tmaterial3d& m = s->materials[k];
    const qx_tbitmap* b = m.bitmap;
    const int32_t pmat[5] = {m.animation, m.flags, m.animationspeed, m.blocksizex, m.blocksizey};
    out += "material " + std::to_string(k) + " " + (b ? b->name : "?") + " " + std::to_string(b ? b->sizex : 0) + "x" +
           std::to_string(b ? b->sizey : 0) + " " + std::to_string(b ? b->bitpixel : 0) + " pack " +
           std::to_string(b ? b->crunch : 0) + " | " + scnfjoin(pmat, 5) + "\n";
  }
  for (int32_t k = 0; k < s->objectcount; ++k) {
    const qx_tobj3d* o = s->objects[k];
    out += "object " + std::to_string(k) + " " + o->name + " | " + scnfhex(o->flags) + " " + std::to_string(o->parent) +
           " | " + scnfjoin(o->children, o->childcount) + " | " + std::to_string(o->collisionid) + " " +
           std::to_string(o->lod) + " " + std::to_string(o->zlimit) + "\n";
    const float pos[3] = {o->x, o->y, o->z};
    out += "  place " + scnfhexes(pos, 3) + " | " + scnfhexes(o->centre, 3) + " | " + scnfhex(qx_fbits(o->radius)) + "\n";
    for (int32_t i = 0; i < o->pointcount; ++i) out += "  point " + scnfhexes(o->points + 3 * i, 3) + "\n";
    for (int32_t i = 0; i < o->normalcount; ++i) out += "  normal " + scnfhexes(o->normals + 3 * i, 3) + "\n";
    for (int32_t i = 0; i < o->facecount; ++i) {
      const qx_tobj3dface& f = o->faces[i];
      out += "  face " + scnfhex(f.flags) + " " + std::to_string(f.channelcount) + " " + std::to_string(f.cornercount) +
             " | " + scnfjoin(f.shader, 4) + " | " + scnfjoin(&f.colour[0][0], 16) + " | " + std::to_string(f.first) +
             " | " + scnfjoin(f.material, 4) + "\n";
    }
    for (int32_t i = 0; i < o->cornercount; ++i) {
      const qx_tobj3dcorner& c = o->corners[i];
      const uint8_t src[4] = {c.sa, c.sr, c.sg, c.sb}, lit[4] = {c.a, c.r, c.g, c.b};
      out += "  corner " + std::to_string(c.point) + " | " + scnfjoin(src, 4) + " | " + scnfjoin(lit, 4) + " | " +
             scnfhexes(c.u, 4) + " | " + scnfhexes(c.v, 4) + "\n";
    }
    for (int32_t i = 0; i < o->keycount; ++i) out += "  key " + scnfkey(o->keys[i]) + "\n";
    out += "  morph " + std::to_string(o->morphcount) + " " + std::to_string(o->morphpointcount) + " " +
           std::to_string(o->morphnormalcount) + "\n";
    for (int32_t i = 0; i < o->morphpointcount; ++i) out += "  mpoint " + scnfhexes(o->morphpoints + 3 * i, 3) + "\n";
    for (int32_t i = 0; i < o->morphnormalcount; ++i)
      out += "  mnormal " + scnfhexes(o->morphnormals + 3 * i, 3) + "\n";
    out += "  octree " + std::to_string(o->octree.nblevel) + " " + std::to_string(o->octree.nbnode) + " " +
           std::to_string(o->octree.nbexclude) + "\n";
  }
  out += "roots " + scnfjoin(s->roots, s->rootcount) + "\n";
  for (int32_t i = 0; i < s->camerakeycount; ++i) out += "camera " + scnfkey(s->camerakeys[i]) + "\n";
  return out;
}

// What the Python reader made of a file: the scene's lines and the console
// lines it expects.
struct scnfexpected {
  std::string lines;
  std::vector<std::string> console;
};

scnfexpected scnfread(const std::string& file) {
  scnfexpected e;
  const std::string out = scnfchunks("['scen-read', '" + file + "']");
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    if (line.rfind("message ", 0) == 0) e.console.push_back(line.substr(8));
    else e.lines += line + "\n";
    at = end + 1;
  }
  return e;
}

// The scene of a file and the console lines its reading printed.
qx_tscn3d* scnfload(const std::string& file, std::vector<std::string>* said) {
  qx_tscn3d* s = nullptr;
  *said = qx_test_console([&] { s = qx_scn3d_load(file.c_str()); });
  return s;
}

const qx_tobj3d* scnfnamed(const qx_tscn3d* s, const std::string& name) {
  for (int32_t k = 0; s && k < s->objectcount; ++k)
    if (name == s->objects[k]->name) return s->objects[k];
  return nullptr;
}

const int32_t kscnfversions[] = {4096, 4500, 4948, 5300, 5976, 5977};

// The third object of the generator's scenes: its long name as an object
// holds it, cut at 127 characters.
std::string scnflongname() {
  std::string name;
  for (int32_t i = 0; i < 8; ++i) name += "a very long object name ";
  return name.substr(0, 127);
}

}  // namespace

class qx_scn3dfile : public ::testing::Test {
 protected:
  qx_test_folder dir;
  qx_test_kesfresh fresh;
  qx_tfield* settings = nullptr;
  // Settings that hold the pack level the writer takes.
  void SetUp() override {
    settings = qx_field_new();
    qx_field_insertkey(settings, "morvatin_pack", "0", "");
    qx_sys_setfield(settings);
  }
  void TearDown() override {
    qx_sys_setfield(nullptr);
    qx_field_free(settings);
  }
};

// ---- Versions ----

TEST_F(qx_scn3dfile, every_version_and_pack_level_reads_to_one_scene) {
  std::string writes;
  for (int32_t v : kscnfversions)
    for (int32_t p : {0, 5})
      writes += "q3.main(['', 'scen-write', 'common', '" + std::to_string(v) + "', '" + std::to_string(p) + "', 'c" +
                std::to_string(v) + "_" + std::to_string(p) + ".scn'])\n";
  scnfpython(writes);
  const scnfexpected current = scnfread("c5977_0.scn");
  ASSERT_NE(current.lines, "null\n");
  // Files up to 5887 are repaired by the scene check after reading: they
  // read as a current file checked.
  std::vector<std::string> said;
  qx_tscn3d* checked = scnfload("c5977_0.scn", &said);
  ASSERT_NE(checked, nullptr);
  qx_scn3d_check(checked);
  const std::string repaired = scnflines(checked);
  qx_scn3d_free(checked);
  EXPECT_NE(repaired, current.lines) << "the check changes this scene";
  for (int32_t v : kscnfversions)
    for (int32_t p : {0, 5}) {
      const std::string file = "c" + std::to_string(v) + "_" + std::to_string(p) + ".scn";
      SCOPED_TRACE(file);
      qx_test_fuzzseed("scn3d", file, [&] {
        std::vector<uint8_t> seed{0};
        const std::vector<uint8_t> bytes = qx_test_readfile(file);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        return seed;
      }());
      const scnfexpected python = scnfread(file);
      EXPECT_EQ(python.lines, current.lines) << "the generator holds the scene in every version";
      qx_tscn3d* s = scnfload(file, &said);
      EXPECT_EQ(said, python.console);
      EXPECT_EQ(scnflines(s), v <= 5887 ? repaired : python.lines);
      qx_scn3d_free(s);
    }
}

TEST_F(qx_scn3dfile, current_file_rewrites_byte_for_byte) {
  for (int32_t p : {0, 5}) {
    SCOPED_TRACE(p);
    const std::string file = "full" + std::to_string(p) + ".scn";
    scnfchunks("['scen-write', 'full', '5977', '" + std::to_string(p) + "', '" + file + "']");
    std::vector<std::string> said;
    qx_tscn3d* s = scnfload(file, &said);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(scnflines(s), scnfread(file).lines);
    qx_sys_setpack(p);
    qx_scn3d_save(s, "again.scn");
    EXPECT_EQ(qx_test_readfile("again.scn"), qx_test_readfile(file));
    EXPECT_EQ(qx_sys_getpack(), p);
    qx_scn3d_free(s);
  }
}

// What the last frame's display set on an object (clip, in view, displayed,
// dynamically lit) stays out of the file: the scene saved after a display is
// the file saved before it, and the object's own flags read back.
TEST_F(qx_scn3dfile, the_last_frames_flags_stay_out_of_the_file) {
  qx_tscn3d* s = qx_scn3d_new();
  qx_scn3d_insertobj3d(s, "box", 0.0f, 0.0f, 0.0f);
  ASSERT_EQ(s->objectcount, 1);
  const uint32_t own = QX_OBJ3D_HIDDEN | QX_OBJ3D_ENVMAP | QX_OBJ3D_SMOOTHLIGHT;
  s->objects[0]->flags = own;
  qx_scn3d_save(s, "before.scn");
  s->objects[0]->flags = own | QX_OBJ3D_CLIPX | QX_OBJ3D_CLIPY | QX_OBJ3D_CLIPZ | QX_OBJ3D_INVIEW |
                         QX_OBJ3D_DISPLAYED | QX_OBJ3D_DYNAMICLIT;
  qx_scn3d_save(s, "displayed.scn");
  EXPECT_EQ(qx_test_readfile("displayed.scn"), qx_test_readfile("before.scn"));
  qx_tscn3d* back = qx_scn3d_load("displayed.scn");
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->objectcount, 1);
  EXPECT_EQ(back->objects[0]->flags, own);
  qx_scn3d_free(back);
  qx_scn3d_free(s);
}

// Stored values of older versions turned into current ones: object flags,
// slot settings, face colours, 16-byte points, shader numbers. Each file is
// the common scene with its stored values set; what the reader makes of them
// is compared with the Python reader's and with the rules themselves.
TEST_F(qx_scn3dfile, older_versions_convert_their_stored_values) {
  scnfpython(R"(
import copy
base = q3.scen_fixture("common")
def write(name, version, change):
    s = q3.scen_stored(base, version)
    change(s)
    open(name, "wb").write(q3.scen_write(s, version, 0))
def flags(s):
    for o, f in zip(s["objects"], (0x20 | 0x100, 0x40 | 0x2, 0x80 | 0x8)):
        o["flags"] = f
def pmat(version):
    def change(s):
        s["materials"][1]["pmat"] = ([9] if version <= 4869 else []) + [3, 1, 2, 3, 4]
    return change
def colours(s):
    for o in s["objects"]:
        for f in o["faces"]:
            f["colour"] = [(7 * k + 1) % 256 for k in range(16)]
def shaders(s):
    n = 0
    for o in s["objects"]:
        for f in o["faces"]:
            f["shader"] = [(n + c) % 37 for c in range(4)]
            n += 4
for v in (4175, 4176, 5200, 5201, 5300, 5634, 5635):
    write("flags%d.scn" % v, v, flags)
for v in (4869, 4870, 5637, 5638):
    write("pmat%d.scn" % v, v, pmat(v))
for v in (4687, 4688):
    write("colours%d.scn" % v, v, colours)
for v in (4944, 4945):
    write("points%d.scn" % v, v, lambda s: None)
for v in (4614, 4615, 5455, 5456, 5975, 5976):
    write("shaders%d.scn" % v, v, shaders)
def bare(s):
    s["materials"] = []
    extra = copy.deepcopy(s["objects"][1])
    extra.update(name="bare", faces=[], corners=[], hier=(-1, []), octree=None)
    s["objects"].append(extra)
    s["roots"].append(3)
for v in (5887, 5888):
    write("check%d.scn" % v, v, bare)
for v in (4176, 4177):
    write("children%d.scn" % v, v, lambda s: s["objects"][0].__setitem__("hier", (-1, [])))
)");
  // Flags of the three objects stored as 0x20, 0x40, 0x80 (with one other bit each).
  struct flagrow {
    int32_t version;
    uint32_t crate, lid, other;
  };
  const flagrow flagrows[] = {{4175, 0x120, 0x82, 0x08},  {4176, 0x120, 0x82, 0x88}, {5200, 0x120, 0x82, 0x88},
                              {5201, 0x140, 0x22, 0x88},  {5300, 0x140, 0x22, 0x88}, {5634, 0x140, 0x22, 0x88},
                              {5635, 0x120, 0x42, 0x88}};
  for (const flagrow& r : flagrows) {
    SCOPED_TRACE(r.version);
    std::vector<std::string> said;
    qx_tscn3d* s = scnfload("flags" + std::to_string(r.version) + ".scn", &said);
    ASSERT_NE(s, nullptr);
    const qx_tobj3d* crate = scnfnamed(s, "crate");
    const qx_tobj3d* lid = scnfnamed(s, "lid");
    const qx_tobj3d* other = scnfnamed(s, scnflongname());
    ASSERT_TRUE(crate && lid && other);
    EXPECT_EQ(crate->flags, r.crate);
    EXPECT_EQ(lid->flags, r.lid);
    EXPECT_EQ(other->flags, r.other);
    qx_scn3d_free(s);
  }
  // Slot 1 stored as type 3, flags 1, speed 2, block sizes 3 and 4.
  for (int32_t v : {4869, 4870, 5637, 5638}) {
    SCOPED_TRACE(v);
    std::vector<std::string> said;
    qx_tscn3d* s = scnfload("pmat" + std::to_string(v) + ".scn", &said);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->materialcount, 2);
    const qx_tmaterial3d& m = s->materials[1];
    const int32_t got[5] = {m.animation, m.flags, m.animationspeed, m.blocksizex, m.blocksizey};
    const std::vector<int32_t> want = v <= 5637 ? std::vector<int32_t>{3, 0, 0, 0, 0} : std::vector<int32_t>{3, 1, 2, 3, 4};
    EXPECT_EQ(std::vector<int32_t>(got, got + 5), want);
    qx_scn3d_free(s);
  }
  for (int32_t v : {4687, 4688}) {
    SCOPED_TRACE(v);
    std::vector<std::string> said;
    qx_tscn3d* s = scnfload("colours" + std::to_string(v) + ".scn", &said);
    ASSERT_NE(s, nullptr);
    const qx_tobj3dface& f = scnfnamed(s, "crate")->faces[0];
    for (int32_t c = 0; c < 4; ++c) {
      EXPECT_EQ(f.colour[c][0], (7 * (4 * c) + 1) % 256) << "alpha stays";
      for (int32_t b = 1; b < 4; ++b) EXPECT_EQ(f.colour[c][b], v <= 4687 ? 255 : (7 * (4 * c + b) + 1) % 256);
    }
    qx_scn3d_free(s);
  }
  {
    std::vector<std::string> said;
    qx_tscn3d* wide = scnfload("points4944.scn", &said);
    qx_tscn3d* narrow = scnfload("points4945.scn", &said);
    ASSERT_TRUE(wide && narrow);
    const qx_tobj3d* a = scnfnamed(wide, "crate");
    const qx_tobj3d* b = scnfnamed(narrow, "crate");
    ASSERT_EQ(a->pointcount, 8);
    ASSERT_EQ(b->pointcount, 8);
    EXPECT_TRUE(std::equal(a->points, a->points + 24, b->points));
    EXPECT_EQ(a->points[3 * 6], 1.0f);
    const qx_tobj3d* ma = scnfnamed(wide, scnflongname());
    ASSERT_NE(ma, nullptr);
    EXPECT_EQ(ma->morphpointcount, 16) << "16-byte morph points too";
    qx_scn3d_free(wide);
    qx_scn3d_free(narrow);
  }
  // Shader numbers: stored (n + c) % 37 over the faces in file order. One
  // row per range of the renumbering table, and numbers past its end.
  struct shaderrow {
    int32_t version;
    std::map<int32_t, int32_t> spots;  // stored -> current
  };
  const shaderrow shaderrows[] = {
      {4614, {{0, 2}, {3, 7}, {10, 18}, {16, 23}, {17, 19}, {18, 12}, {36, 12}}},
      {4615, {{0, 2}, {3, 4}, {17, 20}, {22, 19}, {27, 27}, {28, 12}}},
      {5455, {{0, 2}, {3, 4}, {17, 20}, {22, 19}, {27, 27}, {28, 12}}},
      {5456, {{0, 0}, {1, 2}, {16, 18}, {28, 27}, {34, 32}, {35, 12}, {36, 12}}},
      {5975, {{0, 0}, {1, 2}, {16, 18}, {28, 27}, {34, 32}, {35, 12}, {36, 12}}},
      {5976, {{0, 0}, {1, 1}, {28, 28}, {35, 35}, {36, 36}}},
  };
  const std::string order[] = {"crate", "lid", scnflongname()};
  for (const shaderrow& r : shaderrows) {
    SCOPED_TRACE(r.version);
    std::vector<std::string> said;
    qx_tscn3d* s = scnfload("shaders" + std::to_string(r.version) + ".scn", &said);
    ASSERT_NE(s, nullptr);
    std::map<int32_t, int32_t> seen;
    int32_t n = 0;
    for (const std::string& name : order) {
      const qx_tobj3d* o = scnfnamed(s, name);
      ASSERT_NE(o, nullptr);
      // The check sorts each object's faces; their corner runs keep the
      // file's order.
      std::vector<const qx_tobj3dface*> faces;
      for (int32_t f = 0; f < o->facecount; ++f) faces.push_back(&o->faces[f]);
      std::sort(faces.begin(), faces.end(), [](const qx_tobj3dface* a, const qx_tobj3dface* b) { return a->first < b->first; });
      for (const qx_tobj3dface* f : faces) {
        for (int32_t c = 0; c < 4; ++c) seen[(n + c) % 37] = f->shader[c];
        n += 4;
      }
    }
    for (const auto& [stored, current] : r.spots) EXPECT_EQ(seen[stored], current) << "stored " << stored;
    qx_scn3d_free(s);
  }
  // Up to 4176 child lists were not stored complete: the children the
  // objects' parents name are appended. Later, such a file has disagreeing
  // lists and every object becomes a root.
  for (int32_t v : {4176, 4177}) {
    SCOPED_TRACE(v);
    std::vector<std::string> said;
    qx_tscn3d* s = scnfload("children" + std::to_string(v) + ".scn", &said);
    ASSERT_NE(s, nullptr);
    const qx_tobj3d* crate = scnfnamed(s, "crate");
    const qx_tobj3d* lid = scnfnamed(s, "lid");
    ASSERT_TRUE(crate && lid);
    if (v <= 4176) {
      EXPECT_TRUE(said.empty());
      ASSERT_EQ(crate->childcount, 2);
      EXPECT_EQ(s->objects[crate->children[0]], lid) << "appended in index order";
      EXPECT_EQ(s->objects[crate->children[1]], scnfnamed(s, scnflongname()));
      EXPECT_EQ(s->objects[lid->parent], crate);
      EXPECT_EQ(s->rootcount, 1);
    } else {
      EXPECT_EQ(said, std::vector<std::string>{"qx_scn3d_loadchunck() warning: [HIER] not found!"});
      EXPECT_EQ(crate->childcount, 0);
      EXPECT_EQ(lid->parent, -1);
      EXPECT_EQ(s->rootcount, 3);
    }
    qx_scn3d_free(s);
  }
  // Up to 5887 the scene check repairs the file: the object without faces
  // goes, the scene without slots gets the null material.
  for (int32_t v : {5887, 5888}) {
    SCOPED_TRACE(v);
    std::vector<std::string> said;
    qx_tscn3d* s = scnfload("check" + std::to_string(v) + ".scn", &said);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(s->objectcount, v <= 5887 ? 3 : 4);
    EXPECT_EQ(scnfnamed(s, "bare") != nullptr, v > 5887);
    ASSERT_EQ(s->materialcount, v <= 5887 ? 1 : 0);
    if (v <= 5887) EXPECT_STREQ(s->materials[0].bitmap->name, "Nullpicture");
    else EXPECT_EQ(scnflines(s), scnfread("check5888.scn").lines);
    qx_scn3d_free(s);
  }
  // Above the check's version the whole scene equals the Python reader's.
  for (const char* file : {"shaders5976.scn"}) {
    std::vector<std::string> said;
    qx_tscn3d* s = scnfload(file, &said);
    EXPECT_EQ(scnflines(s), scnfread(file).lines);
    qx_scn3d_free(s);
  }
}

// ---- Messages ----

TEST_F(qx_scn3dfile, missing_chunks_print_their_lines) {
  const std::string count = scnfchunks("['scen-cases', '.']");
  const std::string e = "qx_scn3d_loadchunck() error: ", w = "qx_scn3d_loadchunck() warning: ";
  struct row {
    const char* name;
    bool null;
    std::vector<std::string> lines;
  };
  const row rows[] = {
      {"no_scen", true, {e + "[SCEN] not found!"}},
      {"no_scen_name", true, {}},
      {"no_scen_vers", true, {e + "obsolete version found!"}},
      // Pack level 2 assumed: the stored blocks do not unpack with it.
      {"no_scen_pack", true, {w + "[PACK] not found!", e + "[VERT] corrupt!"}},
      {"no_scen_nani", false, {w + "[NANI] not found!"}},
      {"no_scen_cams", false, {w + "[CAMS] not found!"}},
      {"no_scen_quts", false, {w + "[QUTS] not found!"}},
      {"no_scen_mphs", false, {w + "[MPHS] not found!"}},
      {"no_scen_mate", false, {}},
      // No objects: the stored root 0 names none, so every object (none) is a root.
      {"no_scen_obje", false, {w + "[OBJE] not found!", w + "[HIER] not found!"}},
      {"no_scen_hier", false, {w + "[HIER] not found!"}},
      {"no_scen_cani", false, {}},
      {"no_modl_name", true, {e + "[NAME] not found!"}},
      {"no_modl_flag", true, {e + "[FLAG] not found!"}},
      // The object's own entry, then its parent's child list that no longer agrees.
      {"no_modl_hier", false, {w + "[HIER] not found!", w + "[HIER] not found!"}},
      {"no_modl_coll", false, {w + "[COLL] not found!"}},
      {"no_modl_lvod", false, {}},
      {"no_modl_zlim", false, {}},
      {"no_modl_bari", true, {e + "[BARI] not found!"}},
      {"no_modl_cent", true, {e + "[CENT] not found!"}},
      {"no_modl_sphe", true, {e + "[SPHE] not found!"}},
      // No points: the corners name points that are not there.
      {"no_modl_vert", true, {e + "[PFCS] corrupt!"}},
      {"no_modl_face", true, {e + "[FACE] not found!"}},
      {"no_modl_pfcs", true, {e + "[PFCS] not found!"}},
      {"no_modl_otre", false, {"qx_octree_loadchunck() error: [OTRE] not found!"}},
      {"no_mate_lmnd", true, {e + "[LMND] not found in [MATE]!"}},
      {"no_mate_pmat", false, {w + "[PMAT] not found in [MATE]!"}},
  };
  int32_t nocases = 0;
  for (const row& r : rows) nocases += std::string(r.name).rfind("no_", 0) == 0;
  EXPECT_GT(std::stoi(count), nocases);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string file = std::string(r.name) + ".scn";
    std::vector<uint8_t> seed{0};
    const std::vector<uint8_t> bytes = qx_test_readfile(file);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    qx_test_fuzzseed("scn3d", r.name, seed);
    const scnfexpected python = scnfread(file);
    EXPECT_EQ(python.console, r.lines) << "the generator's reader agrees";
    std::vector<std::string> said;
    qx_tscn3d* s = scnfload(file, &said);
    EXPECT_EQ(said, r.lines);
    EXPECT_EQ(s == nullptr, r.null);
    EXPECT_EQ(scnflines(s), python.lines);
    qx_scn3d_free(s);
  }
}

// ---- Malformed files ----

// Each case read from inside an enclosing chunk, as a world's sector is: a
// refused file leaves that chunk open and nothing else, and the search for
// the next chunk behind it still works.
TEST_F(qx_scn3dfile, malformed_files_are_refused_or_repaired) {
  scnfchunks("['scen-cases', '.']");
  const std::string e = "qx_scn3d_loadchunck() error: ", w = "qx_scn3d_loadchunck() warning: ";
  enum outcome { refused, flattened, kept };
  struct row {
    const char* name;
    outcome result;
    std::string line;
  };
  const row rows[] = {
      {"vers_4095", refused, e + "obsolete version found!"},
      {"run_past_corners", refused, e + "[FACE] corrupt!"},
      {"run_negative", refused, e + "[FACE] corrupt!"},
      {"point_past_count", refused, e + "[PFCS] corrupt!"},
      {"point_negative", refused, e + "[PFCS] corrupt!"},
      {"vert_count_past_chunk", refused, e + "[VERT] corrupt!"},
      {"vert_count_negative", refused, e + "[VERT] corrupt!"},
      {"face_count_huge", refused, e + "[FACE] corrupt!"},
      {"quat_count_past_chunk", refused, e + "[QUAT] corrupt!"},
      {"packed_over_expansion", refused, e + "[PFCS] corrupt!"},
      {"packed_count_past_block", refused, e + "[VERT] corrupt!"},
      {"packed_damaged", refused, e + "[FACE] corrupt!"},
      {"mrph_overflow", refused, e + "[MRPH] corrupt!"},
      {"mrph_negative", refused, e + "[MRPH] corrupt!"},
      {"mrph_targets_3", refused, e + "[MRPH] corrupt!"},
      {"obje_count_past_modl", refused, e + "[MODL] not found in [OBJE]!"},
      {"obje_count_negative", refused, e + "[OBJE] corrupt!"},
      {"hier_count_past_chunk", refused, e + "[HIER] corrupt!"},
      {"cani_count_negative", refused, e + "[CANI] corrupt!"},
      {"parent_7_of_3", flattened, w + "[HIER] not found!"},
      {"child_past_count", flattened, w + "[HIER] not found!"},
      {"root_past_count", flattened, w + "[HIER] not found!"},
      {"lists_disagree", flattened, w + "[HIER] not found!"},
      {"child_twice", flattened, w + "[HIER] not found!"},
      {"cycle", flattened, w + "[HIER] not found!"},
      {"channels_9", kept, ""},
      {"material_99", kept, ""},
      {"normals_short", kept, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string file = std::string("bad_") + r.name + ".scn";
    std::vector<uint8_t> inner = qx_test_readfile(file);
    ASSERT_FALSE(inner.empty());
    qx_test_fuzzseed("scn3d", r.name, [&] {
      std::vector<uint8_t> seed{0};
      seed.insert(seed.end(), inner.begin(), inner.end());
      return seed;
    }());
    // WRLD { SCEN, NEXT }: the scene, then a chunk the caller reads after it.
    std::vector<uint8_t> wrapped = {'W', 'R', 'L', 'D', 0, 0, 0, 0};
    wrapped.insert(wrapped.end(), inner.begin(), inner.end());
    const uint8_t next[] = {'N', 'E', 'X', 'T', 12, 0, 0, 0, 42, 0, 0, 0};
    wrapped.insert(wrapped.end(), next, next + sizeof next);
    qx_wr32(wrapped.data() + 4, static_cast<uint32_t>(wrapped.size()));
    qx_test_writefile("wrapped.scn", wrapped);
    int32_t h = -1;
    qx_file_open("wrapped.scn", &h, QX_FILE_READ);
    ASSERT_GE(h, 0);
    const int32_t end = static_cast<int32_t>(wrapped.size());
    ASSERT_EQ(qx_filechunck_openread(h, end, "WRLD", 0), 0);
    qx_tscn3d* s = nullptr;
    const std::vector<std::string> said = qx_test_console([&] { s = qx_scn3d_loadchunck(h, end, 0); });
    EXPECT_EQ(qx_filechunck_getcurrentstart(h), 0) << "only the enclosing chunk is open";
    EXPECT_EQ(qx_filechunck_getcurrentend(h), end);
    EXPECT_GE(qx_filechunck_openread(h, end, "NEXT", 0), 0);
    int32_t value = 0;
    EXPECT_EQ(qx_filechunck_readint(h, &value), 4);
    EXPECT_EQ(value, 42);
    qx_filechunck_close(h);
    qx_filechunck_close(h);
    qx_file_close(h);
    EXPECT_EQ(said, r.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{r.line});
    const scnfexpected python = scnfread(file);
    EXPECT_EQ(python.console, said) << "the generator's reader agrees";
    if (r.result == refused) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(scnflines(s), python.lines);
    if (r.result == flattened) {
      ASSERT_EQ(s->rootcount, 3);
      for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(s->roots[k], k);
        EXPECT_EQ(s->objects[k]->parent, -1);
        EXPECT_EQ(s->objects[k]->childcount, 0);
      }
    }
    qx_scn3d_free(s);
  }
  // What the kept cases keep: channel counts clamped, materials as stored,
  // short normals dropped with their morph normals.
  std::vector<std::string> said;
  qx_tscn3d* s = scnfload("bad_channels_9.scn", &said);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->objects[0]->faces[1].channelcount, 4);
  qx_scn3d_free(s);
  s = scnfload("bad_material_99.scn", &said);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->objects[0]->faces[1].material[0], 99);
  qx_scn3d_free(s);
  s = scnfload("bad_normals_short.scn", &said);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->objects[2]->normalcount, 0);
  EXPECT_EQ(s->objects[2]->morphnormalcount, 0);
  EXPECT_EQ(s->objects[2]->morphpointcount, 16);
  qx_scn3d_free(s);
}

// ---- Edge cases ----

TEST_F(qx_scn3dfile, empty_scene_writes_no_slots_objects_or_keys) {
  qx_tscn3d* s = qx_scn3d_new();
  qx_scn3d_setname(s, "");
  qx_scn3d_save(s, "bare.scn");
  qx_scn3d_free(s);
  const std::string tags = scnfpython(
      "d = open('bare.scn', 'rb').read()\n"
      "print(' '.join(c[0].decode() for c in q3.children(d, q3.tree(d)[0])))\n");
  EXPECT_EQ(tags, "NAME VERS PACK NANI CAMS QUTS MPHS HIER\n");
  std::vector<std::string> said;
  s = scnfload("bare.scn", &said);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(said, std::vector<std::string>{"qx_scn3d_loadchunck() warning: [OBJE] not found!"});
  EXPECT_EQ(s->objectcount, 0);
  EXPECT_EQ(s->rootcount, 0);
  EXPECT_STREQ(s->name, "bare") << "a scene without a name takes the file's";
  qx_scn3d_free(s);
  // A null scene is not saved; an empty SCEN reads as nothing without a line.
  EXPECT_EQ(qx_scn3d_save(nullptr, "null.scn"), -1);
  EXPECT_EQ(qx_file_getsize("null.scn"), 0);
  qx_test_writefile("null.scn", {'S', 'C', 'E', 'N', 8, 0, 0, 0});
  said = qx_test_console([] { EXPECT_EQ(qx_scn3d_load("null.scn"), nullptr); });
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(qx_scn3d_load("missing.scn"), nullptr);
}

// A save that cannot be written (a folder that is no folder; a disk that
// fills up half way, here a file-size limit in a child) keeps the old file,
// answers -1 and says so on the console, as the other writers do.
TEST_F(qx_scn3dfile, a_save_that_fails_keeps_the_old_file_and_says_so) {
  qx_tscn3d* s = qx_scn3d_new();
  qx_scn3d_setname(s, "kept");
  EXPECT_EQ(qx_scn3d_save(s, "kept.scn"), 0);
  const std::vector<uint8_t> old = qx_test_readfile("kept.scn");
  qx_test_writefile("plain.txt", qx_test_bytes("a file"));
  std::vector<std::string> said = qx_test_printed([&] { EXPECT_EQ(qx_scn3d_save(s, "plain.txt/kept.scn"), -1); });
  EXPECT_EQ(said, (std::vector<std::string>{"qx_scn3d_save() error: file not written:",
                                            "plain.txt/kept.scn: Not a directory"}));
  qx_scn3d_free(s);
  // A scene far larger than the room left on the disk.
  const size_t limit = old.size() + 1000;
  const int status = qx_test_withfilelimit(static_cast<long>(limit), [] {
    qx_tscn3d* big = qx_scn3d_new();
    qx_scn3d_createsphere(big, "ball", 0, 0, 0, 1.0f, 40, 0, 2, 255, 1, 2, 3);
    int32_t result = 0;
    const std::vector<std::string> printed = qx_test_printed([&] { result = qx_scn3d_save(big, "kept.scn"); });
    qx_scn3d_free(big);
    return result == -1 && printed == std::vector<std::string>{"qx_scn3d_save() error: file not written:",
                                                               "kept.scn: File too large"}
               ? 0
               : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(qx_test_readfile("kept.scn"), old);
}

TEST_F(qx_scn3dfile, stored_layout_edge_cases) {
  // An object without HIER of its own where SCEN has one: parent -1, no
  // children, and the stored root list as it is (no repair).
  scnfpython(R"(
s = q3.scen_fixture("common")
s["objects"][0]["hier"] = (-1, [1])
s["objects"][2]["hier"] = None
open("nohier.scn", "wb").write(q3.scen_write(s))
s = q3.scen_fixture("common")
s["materials"].append({"bitmap": q3._bitmap("glass", 3), "pmat": [3, 0, 7, 0, 0]})
s["materials"][1]["pmat"] = None
open("slots.scn", "wb").write(q3.scen_write(s))
)");
  std::vector<std::string> said;
  qx_tscn3d* s = scnfload("nohier.scn", &said);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(said, std::vector<std::string>{"qx_scn3d_loadchunck() warning: [HIER] not found!"});
  EXPECT_EQ(s->objects[2]->parent, -1);
  EXPECT_EQ(s->objects[2]->childcount, 0);
  EXPECT_EQ(s->objects[1]->parent, 0);
  ASSERT_EQ(s->rootcount, 1);
  EXPECT_EQ(s->roots[0], 0);
  qx_scn3d_free(s);

  // The second slot lacks PMAT; the third is found behind the second's LMND
  // and keeps its own settings.
  s = scnfload("slots.scn", &said);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(said, std::vector<std::string>{"qx_scn3d_loadchunck() warning: [PMAT] not found in [MATE]!"});
  ASSERT_EQ(s->materialcount, 3);
  EXPECT_EQ(s->materials[1].animation, 0);
  EXPECT_STREQ(s->materials[2].bitmap->name, "glass");
  EXPECT_EQ(s->materials[2].animation, 3);
  EXPECT_EQ(s->materials[2].animationspeed, 7);
  qx_scn3d_free(s);

  // A face of 3 corners and 2 channels (the stored face holds the channel
  // count first); a camera track of 31 keys.
  scnfchunks("['scen-write', 'common', '5977', '0', 'common.scn']");
  s = scnfload("common.scn", &said);
  ASSERT_NE(s, nullptr);
  const qx_tobj3dface& lid = s->objects[1]->faces[0];
  EXPECT_EQ(lid.cornercount, 3);
  EXPECT_EQ(lid.channelcount, 2);
  ASSERT_EQ(s->camerakeycount, 31);
  qx_sys_setpack(0);
  qx_scn3d_save(s, "again.scn");
  qx_scn3d_free(s);
  const std::string cani = scnfpython(
      "d = open('again.scn', 'rb').read()\n"
      "c = q3.first(q3.children(d, q3.tree(d)[0]), b'CANI')\n"
      "print(c[2] - 12)\n");
  EXPECT_EQ(cani, "992\n");
}

// An object showing another's key track (an installed skin's lower level
// does) is written without it, the stored animation length counting only
// what the file holds: the file is that of the scene without the track.
// Nothing of the mark is stored, and copies own their tracks.
TEST_F(qx_scn3dfile, borrowed_tracks_stay_out_of_files_and_copies) {
  qx_tscn3d* far = qx_scn3d_new();
  qx_scn3d_insertobj3d(far, "far", 0, 0, 0);
  qx_tscn3d* s = qx_scn3d_new();
  qx_scn3d_setname(s, "lent");
  qx_scn3d_insertobj3d(s, "own", 0, 0, 0);
  qx_scn3d_insertobj3d(s, "lent", 1, 0, 0);
  qx_tobj3d* own = s->objects[0];
  qx_tobj3d* lent = s->objects[1];
  for (qx_tobj3d* o : {own, lent}) qx_obj3d_insertpoint(o, 1, 2, 3);
  for (int32_t k = 0; k < 6; ++k) {
    qx_tquatern q{1.0f * k, 2, 3, 0, 0, 0, 0, 1};
    if (k < 4) qx_obj3d_insertquaternanim(own, k, &q);
    qx_obj3d_insertquaternanim(far->objects[0], k, &q);
  }
  lent->keys = far->objects[0]->keys, lent->keycount = 6, lent->borrowed = 1;
  qx_scn3d_updatenbmaxanim(s);
  ASSERT_EQ(s->maxanim, 6);
  qx_scn3d_save(s, "lent.scn");

  // Copies of the scene, of the object and merged: each holds a track of its own.
  qx_tscn3d* copy = qx_scn3d_copy(s);
  ASSERT_NE(copy, nullptr);
  qx_scn3d_copyobj3d(s, 1);
  qx_scn3d_mergescn3d(copy, s);
  ASSERT_EQ(s->objectcount, 3);
  ASSERT_EQ(copy->objectcount, 5);
  std::vector<qx_tobj3d*> copies;
  for (qx_tscn3d* in : {copy, s})
    for (int32_t k = 0; k < in->objectcount; ++k)
      if (in->objects[k] != lent && std::string(in->objects[k]->name) == "lent") copies.push_back(in->objects[k]);
  ASSERT_EQ(copies.size(), 4u);
  for (qx_tobj3d* c : copies) {
    EXPECT_EQ(c->borrowed, 0);
    ASSERT_EQ(c->keycount, 6);
    EXPECT_NE(c->keys, lent->keys);
    EXPECT_EQ(std::memcmp(c->keys, lent->keys, 6 * sizeof(qx_tquatern)), 0);
  }
  qx_scn3d_free(copy);
  qx_scn3d_deleteobj3d(s, 2);
  EXPECT_EQ(lent->keys, far->objects[0]->keys);

  lent->keys = nullptr, lent->keycount = 0, lent->borrowed = 0;
  qx_scn3d_updatenbmaxanim(s);
  qx_scn3d_save(s, "plain.scn");
  EXPECT_EQ(qx_test_readfile("lent.scn"), qx_test_readfile("plain.scn"));
  qx_scn3d_free(s);

  std::vector<std::string> said;
  s = scnfload("lent.scn", &said);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->maxanim, 4);
  for (int32_t k = 0; k < s->objectcount; ++k) EXPECT_EQ(s->objects[k]->borrowed, 0);
  EXPECT_EQ(scnfnamed(s, "own")->keycount, 4);
  EXPECT_EQ(scnfnamed(s, "lent")->keycount, 0);
  qx_scn3d_free(s);
  qx_scn3d_free(far);
}
