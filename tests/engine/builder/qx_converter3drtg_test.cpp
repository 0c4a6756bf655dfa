// RTG files: materials, the node hierarchy and each object's vertices,
// texture coordinates and triangles, with the reader's edges: sections left
// open, the counters switch, repeated "v" words, "P" lines, nodes of one
// name, and indices outside their lists.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "qx_converter3d.h"
#include "qx_field.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_test_files.h"
#include "qx_test_importer.h"

namespace {

// Objects with their faces' channel-0 colour (the face channel's white wins
// over the material's) and corners.
std::string rtgtestdump(qx_tscn3d* s) {
  // A null scene reads as "none" and a scene without objects as an empty string, so a row can tell
  // a refused file from one that loads but holds nothing.
  if (!s) return "none";
  std::ostringstream out;
  for (int32_t i = 0; i < qx_scn3d_getnbobj3d(s); i++) {
    qx_tobj3d* o = qx_scn3d_getindexedobj3d(s, i);
    out << (i ? " | " : "") << qx_obj3d_getname(o) << ":";
    for (int32_t f = 0; f < qx_obj3d_getnbface(o); f++) {
      int32_t a, r, g, b;
      qx_obj3d_getfacecolor(o, f, 0, &a, &r, &g, &b);
      out << " [" << a << "," << r << "," << g << "," << b;
      for (int32_t c = 0; c < 3; c++) {
        float x, y, z, u, v;
        qx_obj3d_getpointface(o, f, c, &x, &y, &z);
        // Texture coordinates come back in 256ths with v turned over: the file's 0.5 0.25 reads as
        // 128,192, since (1 - 0.25) * 256 = 192.
        qx_obj3d_getpointfacecoordmap(o, f, c, 0, &u, &v);
        out << " " << x << "," << y << "," << z << "/" << u << "," << v;
      }
      out << "]";
    }
  }
  return out.str();
}

const char kHead[] =
    "HEADER_TITLE test\nHEADER_VERSION 1\nMATERIAL_LIST\nMATERIAL\nNAME red\nDIFFUSE 1.0 0.5 0.0\n"
    "TRANSPARENCY 0.25\nTEXTURE_NAME ignored\nEND_MATERIAL_LIST\n";

}  // namespace

TEST(qx_converter3d_rtg, the_reader_at_its_edges) {
  qx_test_folder folder;
  qx_test_importersettings settings(qx_test_importerplain());
  struct row {
    const char* name;
    std::string file;
    const char* expected;
  };
  // The file's second number becomes z and its third, negated, becomes y: the vertex 0 1 0 is
  // dumped as 0,0,1, and a third number of 7 as y -7. Blank lines close the sections here.
  const std::string tri =
      "OBJECT_START box\nVERTEX\n0 0 0\n1 0 0\n0 1 0\n\nTEXCOORD\n0 1\n1 1\n0 0\n\nPOLYGON\nv 0 1 2 t 0 1 2 T 0\n\n"
      "OBJECT_END\n";
  // In the open sections row "0 0.5 0.25 7" feeds both lists: a vertex 0.5 0.25 7 and a coordinate
  // 0.5 0.25. The second "v" replaces the points of the first but leaves "t" alone, so the first
  // corner pairs vertex 2 with coordinate 0. In the row of outside indices, vertex 3 of a list of
  // three and coordinate -1 each drop their triangle, which leaves the third one.
  const row rows[] = {
      {"a material, a node and its triangle",
       std::string(kHead) + "HIERARCHY_LIST\n0 P box\nEND_HIERARCHY_LIST\n" + tri,
       "box: [255,255,255,255 0,0,0/0,0 1,0,0/256,0 0,0,1/0,256]"},
      {"no hierarchy list: no objects", std::string(kHead) + tri, ""},
      {"sections left open take the same lines; counters off skip the first number",
       std::string(kHead) + "SHOW_INDEX_COUNTERS OFF\nHIERARCHY_LIST\n0 P box\nEND_HIERARCHY_LIST\n"
                            "OBJECT_START box\nVERTEX\nTEXCOORD\n0 0.5 0.25 7\n1 1 1 7\n2 0 1 7\nPOLYGON\n"
                            "v 0 1 2 t 0 1 2 v 2 1 0\nOBJECT_END\n",
       "box: [255,255,255,255 0,-7,1/128,192 1,-7,1/256,0 0.5,-7,0.25/0,0]"},
      {"two nodes of one name: the first is filled; a P line starts no object",
       std::string(kHead) + "HIERARCHY_LIST\n0 P box\n1 P box\n2 P P\nEND_HIERARCHY_LIST\nOBJECT_START P\n" +
           tri.substr(std::string("OBJECT_START box\n").size()) + tri,
       "box: [255,255,255,255 0,0,0/0,0 1,0,0/256,0 0,0,1/0,256]"},
      {"indices outside the node skip the triangle; a material outside the list names none",
       std::string(kHead) +
           "HIERARCHY_LIST\n0 P box\nEND_HIERARCHY_LIST\nOBJECT_START box\nVERTEX\n0 0 0\n1 0 0\n0 1 0\n\n"
           "TEXCOORD\n0 0\n\nPOLYGON\nv 0 1 3 t 0 0 0 T 0\nv 0 1 2 t 0 0 -1\nv 0 1 2 t 0 0 0 T 5\n\nOBJECT_END\n",
       "box: [255,255,255,255 0,0,0/0,256 1,0,0/0,256 0,0,1/0,256]"},
      {"the animation list reaches nothing",
       std::string(kHead) + "HIERARCHY_LIST\n0 P box\nEND_HIERARCHY_LIST\n" + tri +
           "ANIMATION_LIST\nFRAME 1\nOBJECT box\ntran: 1 2 3\n5 5 5\nEND_ANIMATION_LIST\n",
       "box: [255,255,255,255 0,0,0/0,0 1,0,0/256,0 0,0,1/0,256]"},
  };
  for (const row& r : rows) {
    qx_test_writefile("case.rtg", qx_test_bytes(r.file));
    // The pointer difference is the row's index, so each seed gets a name of its own: case0, case1
    // and so on.
    qx_test_fuzzseed("rtg", "case" + std::to_string(&r - rows), qx_test_bytes(r.file));
    qx_tscn3d* s = qx_converter3d_importrtg("case.rtg");
    EXPECT_EQ(rtgtestdump(s), r.expected) << r.name;
    qx_scn3d_free(s);
  }
  EXPECT_EQ(qx_converter3d_importrtg("missing.rtg"), nullptr);
  qx_test_writefile("empty.rtg", {});
  // An empty file gives no scene at all, unlike the row without a hierarchy list, whose scene
  // exists and has no objects.
  EXPECT_EQ(qx_converter3d_importrtg("empty.rtg"), nullptr);
}
