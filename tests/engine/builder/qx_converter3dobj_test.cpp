// Wavefront OBJ: files our writer makes read by two independent readers
// (tinyobjloader, linked in, and the assimp command-line tool), files those
// tools and meshio write read by ours, and the reader's edges: polygons as
// fans, corners with normals but no texture coordinate, missing lists,
// exponents, indented lines, face numbers from the end and past it, groups,
// material names, and a companion AXA script.
#include <gtest/gtest.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_converter3d.h"
#include "qx_dsp.h"
#include "qx_field.h"
#include "qx_morvatin.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
#include "qx_test_importer.h"
#include "qx_test_python.h"
#include "qx_test_scn3d.h"

namespace {

std::string objtestrun(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

// The number after "key:" in assimp's report, -1 when missing.
long objtestvalue(const std::string& report, const std::string& key) {
  const size_t at = report.find("\n" + key);
  if (at == std::string::npos) return -1;
  return std::strtol(report.c_str() + report.find(':', at) + 1, nullptr, 10);
}

// A scene of a quad and a pentagon under two objects away from the origin,
// texture coordinates inside 0..256.
qx_tscn3d* objtestscene() {
  qx_tscn3d* s = qx_scn3d_new();
  qx_scn3d_insertmaterial3d(s, qx_bitmap_create("brick", 8, 8, 16));
  int32_t o = qx_test_scn3dobject(s, "wall", 10, 20, 30);
  qx_test_scn3dface(s, o, {{0, 0, 0, 0, 0}, {4, 0, 0, 256, 0}, {4, 0, 4, 256, 256}, {0, 0, 4, 0, 256}});
  o = qx_test_scn3dobject(s, "roof", -5, 0, 2.5f);
  qx_test_scn3dface(s, o,
                    {{0, 0, 0, 0, 0}, {2, 0, 0, 64, 0}, {3, 1, 0, 96, 32}, {1, 2, 0, 32, 64}, {-1, 1, 0, 0, 32}});
  return s;
}

// Every corner of every face of the scene: the world point.
std::vector<std::array<float, 3>> objtestpoints(qx_tscn3d* s) {
  std::vector<std::array<float, 3>> out;
  for (int32_t i = 0; i < qx_scn3d_getnbobj3d(s); i++) {
    qx_tobj3d* o = qx_scn3d_getindexedobj3d(s, i);
    float ox, oy, oz;
    qx_obj3d_getpos(o, &ox, &oy, &oz);
    for (int32_t p = 0; p < qx_obj3d_getnbpoint(o); p++) {
      float x, y, z;
      qx_obj3d_getpointsrc3d(o, p, &x, &y, &z);
      out.push_back({ox + x, oy + y, oz + z});
    }
  }
  return out;
}

// Terrain of columns x rows quads written as an OBJ file: stepped heights,
// texture coordinates over the whole, the left and right halves in groups
// and materials of their own.
std::string objtestterrain(int32_t columns, int32_t rows, float step) {
  std::ostringstream out;
  char line[128];
  for (int32_t y = 0; y <= rows; y++)
    for (int32_t x = 0; x <= columns; x++) {
      std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", x * step, (x * 7 + y * 3) % 11 * 0.125, y * step);
      out << line;
    }
  for (int32_t y = 0; y <= rows; y++)
    for (int32_t x = 0; x <= columns; x++) {
      std::snprintf(line, sizeof line, "vt %.6f %.6f\n", x / double(columns), y / double(rows));
      out << line;
    }
  for (int32_t half = 0; half < 2; half++) {
    out << (half ? "g right\nusemtl moss\n" : "g left\nusemtl stone\n");
    for (int32_t y = 0; y < rows; y++)
      for (int32_t x = half * columns / 2; x < (half + 1) * columns / 2; x++) {
        const int32_t a = y * (columns + 1) + x + 1, b = a + 1, c = a + columns + 2, d = a + columns + 1;
        std::snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d %d/%d\n", a, a, b, b, c, c, d, d);
        out << line;
      }
  }
  return out.str();
}

// The box of the scene's world points.
void objtestbox(qx_tscn3d* s, float* minx, float* maxx, float* miny, float* maxy, float* minz, float* maxz) {
  *minx = *miny = *minz = 1e30f;
  *maxx = *maxy = *maxz = -1e30f;
  for (const auto& p : objtestpoints(s)) {
    *minx = std::min(*minx, p[0]), *maxx = std::max(*maxx, p[0]);
    *miny = std::min(*miny, p[1]), *maxy = std::max(*maxy, p[1]);
    *minz = std::min(*minz, p[2]), *maxz = std::max(*maxz, p[2]);
  }
}

}  // namespace

TEST(qx_converter3d_obj, written_files_read_by_independent_readers) {
  qx_test_folder folder;
  qx_tscn3d* s = objtestscene();
  qx_converter3d_exportobj(s, "scene.obj");
  qx_test_fuzzseed("obj", "written", qx_test_readfile("scene.obj"));
  const auto points = objtestpoints(s);

  tinyobj::attrib_t attrib;
  std::vector<tinyobj::shape_t> shapes;
  std::vector<tinyobj::material_t> materials;
  std::string warn, err;
  ASSERT_TRUE(tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, "scene.obj", nullptr, true)) << err;
  ASSERT_EQ(attrib.vertices.size(), points.size() * 3);
  for (size_t i = 0; i < points.size(); i++) {
    EXPECT_NEAR(attrib.vertices[i * 3], points[i][0], 1e-4) << i;
    EXPECT_NEAR(attrib.vertices[i * 3 + 1], points[i][2], 1e-4) << "engine z is OBJ y";
    EXPECT_NEAR(attrib.vertices[i * 3 + 2], -points[i][1], 1e-4) << "engine y is OBJ -z";
  }
  for (float t : attrib.texcoords) {
    EXPECT_GE(t, 0.0f);
    EXPECT_LE(t, 1.0f);
  }
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].name, "wall");
  size_t triangles = 0;
  for (const auto& shape : shapes) {
    triangles += shape.mesh.num_face_vertices.size();
    for (const auto& index : shape.mesh.indices) {
      EXPECT_GE(index.vertex_index, 0);
      EXPECT_LT(static_cast<size_t>(index.vertex_index), points.size());
      EXPECT_GE(index.texcoord_index, 0);
      EXPECT_LT(static_cast<size_t>(index.texcoord_index), attrib.texcoords.size() / 2);
    }
  }
  EXPECT_EQ(triangles, (4u - 2u) + (5u - 2u));
  // The quad's far corner: (256, 256) in the engine is (1, 0) in OBJ.
  const auto& far = shapes[0].mesh.indices[2];
  EXPECT_NEAR(attrib.texcoords[far.texcoord_index * 2], 1.0f, 1e-6);
  EXPECT_NEAR(attrib.texcoords[far.texcoord_index * 2 + 1], 0.0f, 1e-6);

  const std::string report = objtestrun("assimp info scene.obj");
  EXPECT_EQ(objtestvalue(report, "Faces:"), 5) << report;
  EXPECT_NE(report.find("Minimum point      (-6.000000 2.500000 -20.000000)"), std::string::npos) << report;
  EXPECT_NE(report.find("Maximum point      (14.000000 34.000000 0.000000)"), std::string::npos) << report;

  // Read back without a companion: the same world corners, objects at 0.
  qx_test_importersettings settings(qx_test_importerplain());
  qx_tscn3d* back = qx_converter3d_importobj("scene.obj");
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(qx_scn3d_getnbobj3d(back), 2);
  EXPECT_STREQ(qx_obj3d_getname(qx_scn3d_getindexedobj3d(back, 1)), "roof");
  qx_tobj3d* roof = qx_scn3d_getindexedobj3d(back, 1);
  EXPECT_EQ(qx_obj3d_getnbface(roof), 3);
  float x, y, z;
  qx_obj3d_getpointface(roof, 1, 2, &x, &y, &z);
  EXPECT_NEAR(x, -4.0f, 1e-4);
  EXPECT_NEAR(y, 2.0f, 1e-4);
  EXPECT_NEAR(z, 2.5f, 1e-4);
  qx_scn3d_free(back);
  qx_scn3d_free(s);
}

namespace {

struct objtestcase {
  const char* name;
  const char* file;
  const char* expected;  // objects: name, faces, then each face's three points
};

// The scene read back: every object's name and its faces' world corners.
std::string objtestdump(qx_tscn3d* s) {
  if (!s) return "none";
  std::ostringstream out;
  for (int32_t i = 0; i < qx_scn3d_getnbobj3d(s); i++) {
    qx_tobj3d* o = qx_scn3d_getindexedobj3d(s, i);
    float ox, oy, oz;
    qx_obj3d_getpos(o, &ox, &oy, &oz);
    out << (i ? " | " : "") << qx_obj3d_getname(o) << ":";
    for (int32_t f = 0; f < qx_obj3d_getnbface(o); f++) {
      out << " [";
      for (int32_t c = 0; c < qx_obj3d_getnbpointface(o, f); c++) {
        float x, y, z, u, v;
        qx_obj3d_getpointface(o, f, c, &x, &y, &z);
        qx_obj3d_getpointfacecoordmap(o, f, c, 0, &u, &v);
        out << (c ? " " : "") << ox + x << "," << oy + y << "," << oz + z << "/" << u << "," << v;
      }
      out << "]";
    }
  }
  return out.str();
}

}  // namespace

TEST(qx_converter3d_obj, the_reader_at_its_edges) {
  qx_test_folder folder;
  qx_test_importersettings settings(qx_test_importerplain());
  const objtestcase cases[] = {
      {"faces without a g line make one object named generic",
       "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 1\nvt 1 1\nvt 0 0\nf 1/1 2/2 3/3\n",
       "generic: [0,0,0/0,0 1,0,0/256,0 0,0,1/0,256]"},
      {"numbers from the end, past the end and without texture numbers",
       "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 1\nf -3 -2 9\n", "generic: [0,0,0/0,0 1,0,0/0,0 0,0,1/0,0]"},
      {"a quad becomes two triangles of its fan",
       "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\ng quad\nf 1 2 3 4\n",
       "quad: [0,0,0/0,256 1,0,0/0,256 1,0,1/0,256] [0,0,0/0,256 1,0,1/0,256 0,0,1/0,256]"},
      {"corners with normals and no texture numbers keep every vertex",
       "v 0 0 0\nv 2 0 0\nv 0 2 0\nvn 0 0 1\nvt 0.5 0.5\nf 1//1 2//1 3//1\n",
       "generic: [0,0,0/128,128 2,0,0/128,128 0,0,2/128,128]"},
      {"exponents, signs and indented lines",
       "  v 5.000000e-01 -0 +2E0\n\tv 1e0 0 0\n v 0 1.5e+00 0\n   f 1 2 3 # a comment\n",
       "generic: [0.5,-2,0/0,256 1,0,0/0,256 0,0,1.5/0,256]"},
      {"no vertices at all: corners at the origin",
       "vt 0.25 0.75\nf 1/1 2/1 3/1\n", "generic: [0,0,0/64,64 0,0,0/64,64 0,0,0/64,64]"},
      {"groups without faces make nothing; materials by name",
       "v 0 0 0\nv 1 0 0\nv 0 1 0\ng empty\ng a\nusemtl red\nf 1 2 3\ng b\nusemtl red\nf 3 2 1\n",
       "a: [0,0,0/0,256 1,0,0/0,256 0,0,1/0,256] | b: [0,0,1/0,256 1,0,0/0,256 0,0,0/0,256]"},
      {"unknown lines and bad numbers", "o thing\ns off\nmtllib x.mtl\nv a b c\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf\n",
       "generic: [0,0,0/0,256 1,0,0/0,256 0,0,1/0,256]"},
      {"no faces: no object", "v 0 0 0\n", ""},
  };
  for (const objtestcase& c : cases) {
    qx_test_writefile("case.obj", qx_test_bytes(c.file));
    qx_test_fuzzseed("obj", "case" + std::to_string(&c - cases), qx_test_bytes(c.file));
    qx_tscn3d* s = qx_converter3d_importobj("case.obj");
    EXPECT_EQ(objtestdump(s), c.expected) << c.name;
    qx_scn3d_free(s);
  }
  EXPECT_EQ(qx_converter3d_importobj("missing.obj"), nullptr);
  qx_test_writefile("empty.obj", {});
  EXPECT_EQ(qx_converter3d_importobj("empty.obj"), nullptr);
}

TEST(qx_converter3d_obj, files_of_other_writers_and_a_companion_script) {
  qx_test_folder folder;
  qx_test_importersettings settings(qx_test_importerplain());
  // meshio writes quads (and texture coordinates) from numpy arrays.
  bool ok = false;
  const std::string said = qx_test_python(
      "import numpy as np, meshio\n"
      "points = np.array([[0, 0, 0], [2, 0, 0], [2, 2, 0], [0, 2, 0], [0, 0, 2], [2, 0, 2]], dtype=float)\n"
      "cells = [('quad', np.array([[0, 1, 2, 3], [0, 1, 5, 4]]))]\n"
      "meshio.write_points_cells('meshio.obj', points, cells)\n",
      "", &ok);
  ASSERT_TRUE(ok) << said;
  qx_tscn3d* s = qx_converter3d_importobj("meshio.obj");
  ASSERT_NE(s, nullptr);
  int32_t faces = 0;
  for (int32_t i = 0; i < qx_scn3d_getnbobj3d(s); i++) faces += qx_obj3d_getnbface(qx_scn3d_getindexedobj3d(s, i));
  EXPECT_EQ(faces, 4) << "two quads, two triangles each";
  float minx, maxx, miny, maxy, minz, maxz;
  objtestbox(s, &minx, &maxx, &miny, &maxy, &minz, &maxz);
  EXPECT_NEAR(miny, -2.0f, 1e-4) << "OBJ z is engine -y";
  EXPECT_NEAR(maxz, 2.0f, 1e-4);
  qx_scn3d_free(s);

  // assimp writes corners with normals (a/b/c), vt with three values and
  // its own material library line.
  qx_tscn3d* ours = objtestscene();
  qx_converter3d_exportobj(ours, "ours.obj");
  const std::string report = objtestrun("assimp export ours.obj assimp.obj");
  ASSERT_NE(qx_test_readfile("assimp.obj").size(), 0u) << report;
  s = qx_converter3d_importobj("assimp.obj");
  ASSERT_NE(s, nullptr);
  faces = 0;
  for (int32_t i = 0; i < qx_scn3d_getnbobj3d(s); i++) faces += qx_obj3d_getnbface(qx_scn3d_getindexedobj3d(s, i));
  EXPECT_EQ(faces, 5);
  objtestbox(s, &minx, &maxx, &miny, &maxy, &minz, &maxz);
  EXPECT_NEAR(minx, -6.0f, 1e-4);
  EXPECT_NEAR(maxx, 14.0f, 1e-4);
  qx_scn3d_free(s);
  qx_scn3d_free(ours);

  // A companion script gives the settings and the first materials.
  qx_test_writefile("tri.obj", qx_test_bytes("v 0 0 0\nv 1 0 0\nv 0 1 0\ng t\nusemtl stone\nf 1 2 3\n"));
  qx_test_writefile("tri.obj.axa", qx_test_bytes("axa_start()\nscene(\"fromscript\")\nscene_scale(512)\n"
                                                  "material(\"STONE\")\nmaterial_collisionid(0x40)\n"));
  s = qx_converter3d_importobj("tri.obj");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(qx_scn3d_getname(s), "fromscript");
  qx_tobj3d* t = qx_scn3d_getindexedobj3d(s, 0);
  EXPECT_EQ(qx_obj3d_getcollisionid(t), 0x40) << "the script's material, found by name";
  float x, y, z;
  qx_obj3d_getpointface(t, 0, 1, &x, &y, &z);
  float ox, oy, oz;
  qx_obj3d_getpos(t, &ox, &oy, &oz);
  EXPECT_NEAR(ox + x, 2.0f, 1e-4) << "scaled by the script";
  qx_scn3d_free(s);
}

// A terrain imported with the engine's own settings (welding, polygon
// merging, octrees of two levels, which the release of the first frame
// drops again) gives, byte for byte, the scene
// file it gave before the conversion's steps were made to take time in
// proportion to the faces.
TEST(qx_converter3d_obj, a_terrain_converts_to_the_same_scene_file) {
  qx_test_folder folder;
  std::vector<std::pair<std::string, std::string>> defaults;
  for (int32_t i = 0; i < qx_morvatin_getnboption(); ++i) {
    const char *name, *value;
    qx_morvatin_getoption(i, &name, &value, nullptr);
    defaults.emplace_back(name, value);
  }
  qx_test_importersettings settings(defaults);
  qx_test_writefile("terrain.obj", qx_test_bytes(objtestterrain(64, 40, 4.0f)));
  qx_tscn3d* s = qx_converter3d_importobj("terrain.obj");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(qx_scn3d_getnbobj3d(s), 2);
  for (int32_t i = 0; i < 2; i++)
    EXPECT_LT(qx_obj3d_getnbface(qx_scn3d_getindexedobj3d(s, i)), 32 * 40) << "triangles merged into polygons";
  qx_scn3d_save(s, "terrain.scn");
  qx_scn3d_free(s);
  const std::vector<uint8_t> bytes = qx_test_readfile("terrain.scn");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.size(), 50928u);
  EXPECT_EQ(qx_dsp_getcrc(bytes.data(), static_cast<int32_t>(bytes.size())), 0x342685F8u);
}
