// Light baking: the shadowed omni light, radiosity and lightmaps against a
// Python reference of the documented steps (tests/support/
// qx_bake_reference.py: exact ray casts, one unit of tolerance for the
// light values), a closed form of one lit quad, and the documented edges:
// other optimisation levels, the welding size at a corner's own face, the
// radius edge, clamped colours, faces turned away, block sizes and
// placement, channel order, and a second bake replacing the first.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_test_scene.h"
#include "qx_test_scn3d.h"
#include "qx_test_scn3dframe.h"
#include "qx_test_video.h"

namespace {

std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

// The scene as the reference reads it, after the mode line.
std::string scenetext(qx_tscn3d* s, const std::string& mode) {
  std::string t = "mode " + mode + "\nweld " + number(qx_eng3d_state.weldingsize) + "\n";
  for (int32_t i = 0; i < s->materialcount; ++i)
    t += std::string("slot ") + (s->materials[i].bitmap ? qx_bitmap_getname(s->materials[i].bitmap) : "-") + "\n";
  for (int32_t k = 0; k < s->objectcount; ++k) {
    const qx_tobj3d* o = s->objects[k];
    t += std::string("object ") + o->name + " " + std::to_string(o->flags) + " " + std::to_string(o->lod);
    for (float v : {o->x, o->y, o->z, o->centre[0], o->centre[1], o->centre[2], o->radius}) t += " " + number(v);
    t += "\n";
    for (int32_t p = 0; p < o->pointcount; ++p)
      t += "point " + number(o->points[3 * p]) + " " + number(o->points[3 * p + 1]) + " " +
           number(o->points[3 * p + 2]) + "\n";
    for (int32_t f = 0; f < o->facecount; ++f) {
      const qx_tobj3dface& face = o->faces[f];
      t += "face " + std::to_string(face.flags) + " " + std::to_string(face.channelcount);
      for (int32_t a = 1; a < 4; ++a) t += " " + std::to_string(face.colour[0][a]);
      for (int32_t c = 0; c < 4; ++c)
        t += " " + std::to_string(face.shader[c]) + " " + std::to_string(face.material[c]);
      t += "\n";
      for (int32_t e = 0; e < face.cornercount; ++e) {
        const qx_tobj3dcorner& c = o->corners[face.first + e];
        t += "corner " + std::to_string(c.point) + " " + std::to_string(c.sr) + " " + std::to_string(c.sg) + " " +
             std::to_string(c.sb);
        for (int32_t ch = 0; ch < 4; ++ch) t += " " + number(c.u[ch]) + " " + number(c.v[ch]);
        t += "\n";
      }
    }
  }
  return t;
}

std::vector<std::string> reference(const std::string& input) {
  bool ok = false;
  const std::string script = "import sys\nsys.path.insert(0, '" + qx_test_sourcepath("support") +
                             "')\nimport qx_bake_reference\nqx_bake_reference.main()\n";
  const std::string out = qx_test_python(script, input, &ok);
  EXPECT_TRUE(ok) << out;
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Compares the corners' source colours with the reference's lines: one
// unit apart at most, corners the reference finds uncertain skipped (few).
void expectcorners(qx_tscn3d* s, const std::vector<std::string>& lines) {
  ASSERT_EQ(lines.size(), static_cast<size_t>(s->objectcount));
  int32_t unsure = 0, total = 0;
  for (int32_t k = 0; k < s->objectcount; ++k) {
    std::istringstream in(lines[static_cast<size_t>(k)]);
    std::string word;
    in >> word;
    const qx_tobj3d* o = s->objects[k];
    for (int32_t c = 0; c < o->cornercount; ++c, ++total) {
      ASSERT_TRUE(in >> word) << "object " << k;
      if (word.back() == '?') {
        ++unsure;
        continue;
      }
      int32_t r, g, b;
      ASSERT_EQ(std::sscanf(word.c_str(), "%d,%d,%d", &r, &g, &b), 3);
      const qx_tobj3dcorner& q = o->corners[c];
      EXPECT_LE(std::abs(q.sr - r), 1) << "object " << k << " corner " << c << ": " << word << " against " << int(q.sr);
      EXPECT_LE(std::abs(q.sg - g), 1) << "object " << k << " corner " << c << ": " << word << " against " << int(q.sg);
      EXPECT_LE(std::abs(q.sb - b), 1) << "object " << k << " corner " << c << ": " << word << " against " << int(q.sb);
    }
  }
  EXPECT_LE(unsure * 10, total) << "too few corners decided";
}

// The engine's box winding: every face turns (Q1 - Q0) x (Q2 - Q1) outwards.
qx_tobj3d* addbox(qx_tscn3d* s, const char* name, float x, float y, float z, float size) {
  std::vector<float> p;
  for (int32_t i = 0; i < 8; ++i)
    for (int32_t a = 0; a < 3; ++a) p.push_back((i >> a) & 1 ? size : 0.0f);
  qx_tobj3d* o = qx_test_addobject(
      s, name, p, {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}}, x, y, z);
  qx_obj3d_calculatesphere(o);
  return o;
}

// A grid of n x n quads of the given size in the plane z = 0 facing +z.
qx_tobj3d* addfloor(qx_tscn3d* s, const char* name, int32_t n, float size, float x = 0, float y = 0, float z = 0) {
  std::vector<float> p;
  for (int32_t j = 0; j <= n; ++j)
    for (int32_t i = 0; i <= n; ++i) p.insert(p.end(), {i * size, j * size, 0.0f});
  std::vector<std::vector<int32_t>> faces;
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i) {
      const int32_t a = j * (n + 1) + i;
      faces.push_back({a, a + 1, a + n + 2, a + n + 1});
    }
  qx_tobj3d* o = qx_test_addobject(s, name, p, faces, x, y, z);
  qx_obj3d_calculatesphere(o);
  return o;
}

// A hidden light object: a small triangle of the colour, its sphere the
// light's centre and reach.
qx_tobj3d* addlight(qx_tscn3d* s, const char* name, float x, float y, float z, float reach, int32_t r, int32_t g,
                    int32_t b, uint32_t flags = QX_OBJ3D_HIDDEN) {
  qx_tobj3d* o = qx_test_addobject(s, name, {0, 0, 0, 0.1f, 0, 0, 0, 0.1f, 0}, {{0, 1, 2}}, x, y, z);
  o->faces[0].colour[0][1] = static_cast<uint8_t>(r);
  o->faces[0].colour[0][2] = static_cast<uint8_t>(g);
  o->faces[0].colour[0][3] = static_cast<uint8_t>(b);
  o->centre[0] = o->centre[1] = o->centre[2] = 0;
  o->radius = reach;
  o->flags = flags;
  return o;
}

class qx_scn3dbake : public qx_test_scn3dframe {
 public:
  // Camera space = scene space, as radiosity leaves it.
  void transform() {
    qx_scn3d_setcamera(scene, 0, 0, 0, 0, 0, 0);
    qx_scn3d_transform3d(scene);
  }
  static std::string sources(const qx_tobj3d* o) {
    std::string t;
    for (int32_t c = 0; c < o->cornercount; ++c)
      t += std::to_string(o->corners[c].sr) + "," + std::to_string(o->corners[c].sg) + "," +
           std::to_string(o->corners[c].sb) + " ";
    return t;
  }
  static bool lit(const qx_tobj3d* o) {
    for (int32_t c = 0; c < o->cornercount; ++c)
      if (o->corners[c].sr || o->corners[c].sg || o->corners[c].sb) return true;
    return false;
  }
  // A room: a floor of 4 x 4 quads, a plate hovering over it, a box and a
  // hidden object (lit, casting no shadow).
  void room() {
    addfloor(scene, "floor", 4, 5.0f);
    qx_tobj3d* plate = addfloor(scene, "plate", 1, 5.0f, 6.5f, 6.5f, 5.0f);
    plate->faces[0].flags = 0x1;
    addbox(scene, "box", 14.5f, 2.5f, 0.5f, 3.0f);
    addbox(scene, "ghost", 2.2f, 13.1f, 0.2f, 1.5f)->flags = QX_OBJ3D_HIDDEN;
  }
};

}  // namespace

TEST_F(qx_scn3dbake, raytraced_omni_matches_the_reference) {
  qx_test_scn3dsettings settings(2);
  room();
  transform();
  const std::string input = scenetext(scene, "omni 220 150 -30 9 9.2 12 40");
  qx_scn3d_addomniraytrace(scene, 220, 150, -30, 9, 9.2f, 12, 40);
  expectcorners(scene, reference(input));
  // The floor corners at (5, 5) and (10, 10) lie in the plate's shadow; the
  // corner at the origin is lit.
  const qx_tobj3d* floor = scene->objects[0];
  auto at = [&](int32_t point) {
    for (int32_t c = 0; c < floor->cornercount; ++c)
      if (floor->corners[c].point == point) return static_cast<int32_t>(floor->corners[c].sr);
    return -1;
  };
  EXPECT_EQ(at(6), 0);
  EXPECT_EQ(at(12), 0);
  EXPECT_GT(at(0), 0);
}

TEST_F(qx_scn3dbake, radiosity_matches_the_reference) {
  qx_test_scn3dsettings settings(2);
  // A glowing square over a floor, a plate between them; two passes, the
  // second at half the intensity.
  addfloor(scene, "floor", 3, 4.0f);
  qx_tobj3d* glow = addfloor(scene, "glow", 1, 3.0f, 1.0f, 1.0f, 5.0f);
  for (int32_t c = 0; c < glow->cornercount; ++c) glow->corners[c].sr = 250, glow->corners[c].sg = 120;
  // Turned to face the floor.
  std::swap(glow->corners[1].point, glow->corners[3].point);
  qx_tobj3d* plate = addfloor(scene, "plate", 1, 2.0f, 1.7f, 1.25f, 2.5f);
  plate->faces[0].flags = 0x1;
  plate->faces[0].colour[0][1] = 0;  // a black texture colour re-emits no red
  for (int32_t c = 0; c < plate->cornercount; ++c) plate->corners[c].sr = 90, plate->corners[c].sb = 60;
  transform();
  const std::string input = scenetext(scene, "radiosity 2 4 0.3 1");
  qx_test_consolering ring;
  qx_scn3d_addradiosity(scene, 2, 4.0f, 0.3f, 1);
  // Each lit triangle a shadowed omni light, then the smoothing.
  EXPECT_EQ(qx_test_consolelines(2), (std::vector<std::string>{"Adding raytraced omni...", "Smoothing light..."}));
  expectcorners(scene, reference(input));
  EXPECT_TRUE(lit(scene->objects[0])) << "the floor took light";
}

TEST_F(qx_scn3dbake, radiosity_without_rays_and_its_edges) {
  qx_test_scn3dsettings settings(2);
  addfloor(scene, "floor", 2, 4.0f);
  qx_tobj3d* glow = addfloor(scene, "glow", 1, 3.0f, 2.0f, 2.0f, 4.0f);
  std::swap(glow->corners[1].point, glow->corners[3].point);
  for (int32_t c = 0; c < glow->cornercount; ++c) glow->corners[c].sg = 200;
  qx_tobj3d* dark = addfloor(scene, "dark", 1, 3.0f, 2.0f, 2.0f, -4.0f);
  dark->faces[0].colour[0][2] = 0;  // green corners, black texture colour
  for (int32_t c = 0; c < dark->cornercount; ++c) dark->corners[c].sg = 200;
  qx_scn3d_setcameracount(scene, 0);
  scene->count = 77;
  transform();
  const std::string input = scenetext(scene, "radiosity 3 2 0.8 0");
  qx_scn3d_setcamera(scene, 5, 6, 7, 100, 0, 9);  // the bake puts it back at the origin
  qx_scn3d_addradiosity(scene, 3, 2.0f, 0.8f, 0);
  expectcorners(scene, reference(input));
  float x, y, z;
  qx_scn3d_getcamera(scene, &x, &y, &z);
  EXPECT_EQ(number(x) + number(y) + number(z) + " " + std::to_string(scene->count), "000 0");

  // Empty scenes, null, and no passes: nothing happens, nothing breaks.
  qx_scn3d_addradiosity(nullptr, 2, 1, 1, 1);
  qx_test_scn3d empty;
  qx_scn3d_addradiosity(empty.scene, 2, 1, 1, 1);
  qx_scn3d_addomniraytrace(empty.scene, 9, 9, 9, 0, 0, 0, 5);
  qx_scn3d_addomniraytrace(nullptr, 9, 9, 9, 0, 0, 0, 5);
  const std::string before = sources(scene->objects[0]);
  qx_test_consolering ring;
  qx_scn3d_addradiosity(scene, 0, 2.0f, 0.8f, 0);
  EXPECT_EQ(qx_test_consolelines(2), (std::vector<std::string>{"Rendering radiosity...", "Smoothing light..."}));
  qx_scn3d_addradiosity(scene, 1000000000, 2.0f, 0.0f, 1);
  qx_scn3d_addradiosity(scene, 5, 2.0f, std::nanf(""), 1);
  EXPECT_EQ(sources(scene->objects[0]), before);
}

TEST_F(qx_scn3dbake, raytraced_omni_edges) {
  struct row {
    const char* name;
    int32_t level;
    int32_t r, g, b;
    float x, y, z, radius;
    uint32_t flags;        // of the lit triangle
    bool wall;             // a wall between the light and the triangle
    const char* expected;  // the triangle's corners
  };
  // The triangle (0,0,0) (4,0,0) (0,4,0) faces +z; the wall is a quad at
  // z = 3 over all of it.
  const row rows[] = {
      {"a corner behind a wall keeps its colour", 2, 200, 200, 200, 1, 1, 8, 20, 0, true, "9,9,9 9,9,9 9,9,9 "},
      {"the ray ends on the corner's own face: lit", 2, 200, 200, 200, 0, 0, 4, 8, 0, false,
       // 200 x (1 - 4/8) x 1; 200 x (1 - sqrt 32 / 8) x 4 / sqrt 32
       "109,109,109 50,50,50 50,50,50 "},
      {"a corner at the radius or farther is untouched", 2, 200, 200, 200, 0, 0, 4, 4, 0, false, "9,9,9 9,9,9 9,9,9 "},
      {"colour 300, -5, 128 is used as 255, 0, 128", 2, 300, -5, 128, 0, 0, 4, 8, 0, false,
       "136,9,73 61,9,35 61,9,35 "},
      {"a face turned away gets nothing", 2, 200, 200, 200, 0, 0, -4, 8, 0, false, "9,9,9 9,9,9 9,9,9 "},
      {"a simple-light object turned away gets half the fall-off", 2, 200, 200, 200, 0, 0, -4, 8, QX_OBJ3D_SIMPLELIGHT,
       false, "59,59,59 38,38,38 38,38,38 "},
      {"radius below 0.1 does nothing", 2, 200, 200, 200, 0, 0, 0.01f, 0.09f, 0, false, "9,9,9 9,9,9 9,9,9 "},
  };
  for (const row& r : rows) {
    qx_test_scn3dsettings settings(r.level);
    qx_scn3d_free(scene);
    scene = qx_scn3d_new();
    qx_tobj3d* t = qx_test_addobject(scene, "t", {0, 0, 0, 4, 0, 0, 0, 4, 0}, {{0, 1, 2}});
    qx_obj3d_calculatesphere(t);
    t->flags = r.flags;
    for (int32_t c = 0; c < 3; ++c) t->corners[c].sr = t->corners[c].sg = t->corners[c].sb = 9;
    if (r.wall) addfloor(scene, "wall", 1, 6.0f, -1, -1, 3);
    transform();
    qx_scn3d_addomniraytrace(scene, r.r, r.g, r.b, r.x, r.y, r.z, r.radius);
    EXPECT_EQ(sources(t), r.expected) << r.name;
  }
}

TEST_F(qx_scn3dbake, raytraced_omni_at_other_levels_is_the_plain_omni) {
  for (int32_t level : {0, 1}) {
    qx_test_scn3dsettings settings(level);
    qx_scn3d_free(scene);
    scene = qx_scn3d_new();
    room();
    transform();
    qx_tscn3d* plain = qx_scn3d_copy(scene);
    qx_scn3d_setcamera(plain, 0, 0, 0, 0, 0, 0);
    qx_scn3d_transform3d(plain);
    qx_scn3d_addomniraytrace(scene, 220, 150, 30, 9, 9.2f, 12, 40);
    qx_scn3d_addomni(plain, 220, 150, 30, 9, 9.2f, 12, 40);
    for (int32_t k = 0; k < scene->objectcount; ++k)
      EXPECT_EQ(sources(scene->objects[k]), sources(plain->objects[k])) << "level " << level << " object " << k;
    EXPECT_TRUE(lit(scene->objects[0])) << "the light reached the floor";
    qx_scn3d_free(plain);
  }
}

// ---- Lightmaps ----

namespace {

std::string slotnames(qx_tscn3d* s) {
  std::string t = "slots";
  for (int32_t i = 0; i < s->materialcount; ++i) t += std::string(" ") + qx_bitmap_getname(s->materials[i].bitmap);
  return t;
}

std::string faceline(qx_tscn3d* s, int32_t k, int32_t f) {
  const qx_tobj3d* o = s->objects[k];
  const qx_tobj3dface& face = o->faces[f];
  std::string t = "face " + std::to_string(k) + " " + std::to_string(f) + " " + std::to_string(face.channelcount);
  for (int32_t c = 0; c < face.channelcount; ++c)
    t += " " + std::to_string(face.shader[c]) + "," + std::to_string(face.material[c]);
  t += " |";
  char text[64];
  for (int32_t c = 0; c < face.channelcount; ++c)
    for (int32_t e = 0; e < face.cornercount; ++e) {
      const qx_tobj3dcorner& q = o->corners[face.first + e];
      std::snprintf(text, sizeof text, " %g,%g", static_cast<double>(q.u[c]), static_cast<double>(q.v[c]));
      t += text;
    }
  return t;
}

void pixel(qx_tscn3d* s, int32_t slot, int32_t x, int32_t y, int32_t* argb) {
  qx_bitmap_getpixel(s->materials[slot].bitmap, x, y, &argb[0], &argb[1], &argb[2], &argb[3]);
}

// The scene after a bake against the reference's answer for the scene
// before it: slots and face channels exactly, texels one unit apart at
// most (the uncertain ones, few, skipped).
void expectlightmaps(qx_tscn3d* s, const std::vector<std::string>& lines) {
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(slotnames(s), lines[0]);
  size_t at = 1;
  for (int32_t k = 0; k < s->objectcount; ++k)
    for (int32_t f = 0; f < s->objects[k]->facecount; ++f, ++at) {
      ASSERT_LT(at, lines.size());
      EXPECT_EQ(faceline(s, k, f), lines[at]);
    }
  int32_t maps = 0;
  for (; at + 2 < lines.size() + 0 && lines[at].rfind("map ", 0) == 0; at += 3, ++maps) {
    const int32_t slot = std::stoi(lines[at].substr(4));
    ASSERT_LT(slot, s->materialcount);
    ASSERT_EQ(lines[at + 1].size(), 65536u * 8);
    std::vector<char> unsure(65536, 0);
    std::istringstream in(lines[at + 2].substr(9));
    int32_t taken = 0, doubtful = 0;
    for (int32_t i; in >> i;) unsure[static_cast<size_t>(i)] = 1, ++doubtful;
    int32_t wrong = 0;
    for (int32_t i = 0; i < 65536; ++i) {
      int32_t want[4], got[4];
      for (int32_t c = 0; c < 4; ++c)
        want[c] = std::stoi(lines[at + 1].substr(static_cast<size_t>(i) * 8 + 2 * c, 2), nullptr, 16);
      pixel(s, slot, i % 256, i / 256, got);
      taken += want[1] + want[2] + want[3] > 0;
      if (unsure[static_cast<size_t>(i)]) continue;
      bool same = got[0] == want[0];
      for (int32_t c = 1; c < 4; ++c) same = same && std::abs(got[c] - want[c]) <= 1;
      if (!same && ++wrong <= 5)
        ADD_FAILURE() << "slot " << slot << " pixel " << i % 256 << "," << i / 256 << ": " << got[0] << " " << got[1]
                      << " " << got[2] << " " << got[3] << " against " << want[0] << " " << want[1] << " " << want[2]
                      << " " << want[3];
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(doubtful * 20, taken) << "too few texels decided";
  }
  EXPECT_EQ(at, lines.size());
  int32_t made = 0;
  for (int32_t i = 0; i < s->materialcount; ++i)
    made += std::string(qx_bitmap_getname(s->materials[i].bitmap)).rfind("lightmap_", 0) == 0;
  EXPECT_EQ(maps, made);
}

}  // namespace

TEST_F(qx_scn3dbake, lightmaps_match_the_reference) {
  qx_test_scn3dsettings settings(2);
  qx_test_addslot(scene, 0, qx_bitmap_create("stone", 4, 4, 24));
  qx_test_addslot(scene, 0, qx_bitmap_create("moss", 4, 4, 24));
  room();
  // A face of two channels gets the lightmap between them; an effect
  // object (half the light, never shadowed by itself) and a light out of
  // reach of the rest.
  qx_obj3d_setfacenbchannel(scene->objects[0], 5, 2);
  scene->objects[0]->faces[5].material[1] = 1;
  scene->objects[2]->flags = QX_OBJ3D_ENVLIGHT;
  addlight(scene, "Light_main", 9, 9.2f, 12, 40, 230, 180, 90);
  addlight(scene, "light_far", 300, 0, 0, 2, 255, 0, 0);
  const std::string input = scenetext(scene, "lightmap 24000 200");
  qx_scn3d_addlightmap(scene, 24000, 200);
  expectlightmaps(scene, reference(input));
  EXPECT_EQ(scene->objects[0]->faces[5].channelcount, 3);
  EXPECT_EQ(scene->objects[0]->faces[5].material[2], 1) << "the old channel 1 moved to 2";
}

TEST_F(qx_scn3dbake, lightmap_of_one_quad_is_the_closed_form) {
  qx_test_scn3dsettings settings(2);
  // A 10 x 10 quad facing +z under a light at (5, 5, 10) of reach 30; at
  // density 32768 it spans 11 x 11 texels, a block of 13 x 13 at (0, 0).
  qx_tobj3d* quad = qx_test_addobject(scene, "quad", {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0}, {{0, 1, 2, 3}});
  qx_obj3d_calculatesphere(quad);
  addlight(scene, "LIGHT_1", 5, 5, 10, 30, 200, 100, 50);
  qx_test_consolering ring;
  qx_scn3d_addlightmap(scene, 32768, 256);
  EXPECT_EQ(qx_test_consolelines(2),
            (std::vector<std::string>{"Rendering lightmap...", "Creating lightmap:\"lightmap_0\"..."}));
  ASSERT_EQ(slotnames(scene), "slots lightmap_0");
  EXPECT_EQ(faceline(scene, 0, 0), "face 0 0 2 2,0 14,0 | 0,0 0,0 0,0 0,0 1,1 11,1 11,11 1,11");
  int32_t worst = 0;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      int32_t got[4];
      pixel(scene, 0, x, y, got);
      int32_t want[3] = {0, 0, 0};
      if (x < 13 && y < 13) {
        const double px = 5.0 + (x - 6), py = 5.0 + (y - 6);
        const double d = std::sqrt((px - 5) * (px - 5) + (py - 5) * (py - 5) + 100.0);
        const int32_t colour[3] = {200, 100, 50};
        for (int32_t c = 0; c < 3; ++c) want[c] = static_cast<int32_t>(colour[c] * (1.0 - d / 30.0) * 10.0 / d);
      }
      EXPECT_EQ(got[0], 255);
      for (int32_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(got[c + 1] - want[c]));
    }
  EXPECT_LE(worst, 1);
}

TEST_F(qx_scn3dbake, lightmap_edges) {
  struct row {
    const char* name;
    std::function<void(qx_tscn3d*)> build;  // objects besides the light at (5, 5, 10)
    float density;
    int32_t intensity, level;
    bool light;            // the light object is hidden
    const char* expected;  // slots, then each face of object 0
  };
  auto quad = [](qx_tscn3d* s, float size, std::vector<int32_t> axes, float at = 0) {
    // A square of the size in the plane of the first two axes (a third
    // index the normal's), counter-clockwise seen from +normal.
    std::vector<float> p;
    const float corners[4][2] = {{0, 0}, {size, 0}, {size, size}, {0, size}};
    for (const auto& c : corners) {
      float q[3] = {at, at, at};
      q[axes[0]] = c[0], q[axes[1]] = c[1];
      p.insert(p.end(), q, q + 3);
    }
    qx_tobj3d* o = qx_test_addobject(s, "q", p, {{0, 1, 2, 3}});
    qx_obj3d_calculatesphere(o);
    return o;
  };
  auto twoquads = [&](qx_tscn3d* s) { qx_test_addface(quad(s, 10, {0, 1}), {0, 1, 2, 3}); };
  const row rows[] = {
      {"two 10-unit faces: 13 x 13 blocks side by side", twoquads, 32768, 256, 2, true,
       "slots lightmap_0|face 0 0 2 2,0 14,0 | 0,0 0,0 0,0 0,0 1,1 11,1 11,11 1,11"
       "|face 0 1 2 2,0 14,0 | 0,0 0,0 0,0 0,0 14,1 24,1 24,11 14,11"},
      {"blocks that do not fit together: the second goes to lightmap_1 at (0, 0)", twoquads, 1.0e9f, 256, 2, true,
       "slots lightmap_0 lightmap_1|face 0 0 2 2,0 14,0 | 0,0 0,0 0,0 0,0 12,12 242,12 242,242 12,242"
       "|face 0 1 2 2,0 14,1 | 0,0 0,0 0,0 0,0 12,12 242,12 242,242 12,242"},
      {"a light object that is not hidden is no light: every block dropped, the lightmap deleted",
       [&](qx_tscn3d* s) {
         quad(s, 10, {0, 1});
       },
       32768, 256, 2, false, "slots|face 0 0 1 2,0 | 0,0 0,0 0,0 0,0"},
      {"intensity 0 changes nothing",
       [&](qx_tscn3d* s) {
         quad(s, 10, {0, 1});
       },
       32768, 0, 2, true, "slots|face 0 0 1 2,0 | 0,0 0,0 0,0 0,0"},
      {"level 1 changes nothing",
       [&](qx_tscn3d* s) {
         quad(s, 10, {0, 1});
       },
       32768, 256, 1, true, "slots|face 0 0 1 2,0 | 0,0 0,0 0,0 0,0"},
      {"a face turned away from the light is dropped; a sprite, a mapped one-channel face, a depth-sorted face "
       "and a level of detail are passed over",
       [&](qx_tscn3d* s) {
         quad(s, 10, {1, 0});
         quad(s, 10, {0, 1})->flags = QX_OBJ3D_SPRITE;
         quad(s, 10, {0, 1})->flags = QX_OBJ3D_ENVMAP;
         quad(s, 10, {0, 1})->faces[0].flags = 0x2;
         quad(s, 10, {0, 1})->lod = 1;
       },
       32768, 256, 2, true, "slots|face 0 0 1 2,0 | 0,0 0,0 0,0 0,0"},
  };
  for (const row& r : rows) {
    qx_test_scn3dsettings settings(r.level);
    qx_scn3d_free(scene);
    scene = qx_scn3d_new();
    r.build(scene);
    addlight(scene, "light_a", 5, 5, 10, 30, 200, 100, 50, r.light ? static_cast<uint32_t>(QX_OBJ3D_HIDDEN) : 0u);
    qx_scn3d_addlightmap(scene, r.density, r.intensity);
    std::string got = slotnames(scene);
    for (int32_t f = 0; f < scene->objects[0]->facecount; ++f) got += "|" + faceline(scene, 0, f);
    EXPECT_EQ(got, r.expected) << r.name;
    for (int32_t k = 1; k + 1 < scene->objectcount; ++k)
      EXPECT_EQ(scene->objects[k]->faces[0].channelcount, 1) << r.name << ": object " << k;
  }
}

TEST_F(qx_scn3dbake, lightmap_blocks_of_tiny_faces) {
  qx_test_scn3dsettings settings(2);
  // A half-unit square facing +z takes the least of 2 x 2 texels, a block
  // of 4 x 4; the same square facing +x may be 1 texel high in z: a block
  // of 4 x 3 beside the first. Lit pixels '#', free ones '.'.
  qx_tobj3d* o = qx_test_addobject(scene, "tiny", {0, 0,    0,    0.5f, 0, 0,    0.5f, 0.5f, 0, 0, 0.5f, 0,  //
                                                   1, 4.5f, 4.5f, 1,    5, 4.5f, 1,    5,    5, 1, 4.5f, 5},
                                   {{0, 1, 2, 3}, {4, 5, 6, 7}});
  qx_obj3d_calculatesphere(o);
  addlight(scene, "light_a", 5, 5, 10, 30, 200, 100, 50);
  qx_scn3d_addlightmap(scene, 1000, 256);
  std::string seen;
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 9; ++x) {
      int32_t argb[4];
      pixel(scene, 0, x, y, argb);
      seen += argb[1] + argb[2] + argb[3] > 0 ? '#' : '.';
    }
    seen += '/';
  }
  EXPECT_EQ(seen, "########./########./########./####...../");
  // Offsets of a third of a texel truncate to the middle texel.
  EXPECT_EQ(faceline(scene, 0, 0) + "|" + faceline(scene, 0, 1),
            "face 0 0 2 2,0 14,0 | 0,0 0,0 0,0 0,0 1,1 1,1 1,1 1,1|"
            "face 0 1 2 2,0 14,0 | 0,0 0,0 0,0 0,0 5,1 5,1 5,1 5,1");
}

TEST_F(qx_scn3dbake, second_lightmap_bake_replaces_the_first) {
  qx_test_scn3dsettings settings(2);
  qx_test_addslot(scene, 0, qx_bitmap_create("stone", 4, 4, 24));
  qx_test_addslot(scene, 0, qx_bitmap_create("moss", 4, 4, 24));
  qx_tobj3d* floor = addfloor(scene, "floor", 2, 5.0f);
  for (int32_t f = 0; f < floor->facecount; ++f) {
    qx_obj3d_setfacenbchannel(floor, f, 2);
    floor->faces[f].material[1] = 1;
  }
  addlight(scene, "light_a", 5, 5, 8, 30, 200, 100, 50);
  qx_scn3d_addlightmap(scene, 20000, 256);
  const std::string first = slotnames(scene) + faceline(scene, 0, 0) + faceline(scene, 0, 3);
  EXPECT_EQ(slotnames(scene), "slots stone moss lightmap_0");
  // The same bake again: the old lightmap's channels and slot go first, so
  // every face ends as after the first bake, with no stale channel.
  const std::string input = scenetext(scene, "lightmap 20000 256");
  qx_scn3d_addlightmap(scene, 20000, 256);
  EXPECT_EQ(slotnames(scene) + faceline(scene, 0, 0) + faceline(scene, 0, 3), first);
  expectlightmaps(scene, reference(input));
}
