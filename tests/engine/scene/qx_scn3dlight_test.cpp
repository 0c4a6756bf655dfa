// Scene lighting: the environment colour, ambient light, the three omni
// lights at their edges (reach, facing, simple light), lights darker than
// black or brighter than white, and the lightmap conversions.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "qx_bitmap.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_test_scn3dframe.h"
#include "qx_test_scene.h"

namespace {

// The tests below run on one small triangle whose corners hold two colours: a source colour (sr,
// sg, sb) and a lit colour (r, g, b). Each test calls the scene lighting functions on it and
// compares the corners, printed as text by lit() and source(), with an expected string. Starting
// the two colours at different values shows which one a call writes.
class qx_scn3dlight : public qx_test_scn3dframe {
 public:  // the table rows of the omni cases use the fixture
  // Used both as the object's matrix and as the one handed to the static light, so coordinates in
  // the cases can be read directly, without any turning.
  qx_tmatrix identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  // A triangle at depth 10 whose face normal points away from the camera
  // (+z), seen through the identity, lit colours all 50, sources 0.
  qx_tobj3d* triangle(uint32_t flags = 0) {
    qx_tobj3d* o = qx_test_addobject(scene, "t", {0, 0, 10, 1, 0, 10, 0, 1, 10}, {{0, 1, 2}});
    o->flags = flags;
    o->matrix = identity;
    // Centre and radius are set by hand; the sphere holds all three corners, the farthest being
    // about 0.76 from the centre.
    o->centre[0] = o->centre[1] = 0.3f, o->centre[2] = 10;
    o->radius = 2;
    // Runs after the matrix is set, since the transformed points depend on it.
    qx_obj3d_transform2d(o);
    for (int32_t c = 0; c < 3; ++c) {
      qx_tobj3dcorner& k = o->corners[c];
      k.sr = k.sg = k.sb = 0, k.r = k.g = k.b = 50;
    }
    return o;
  }
  // Red and blue of each corner, with a space after each pair. Green is not printed, so a wrong
  // green value would pass unnoticed.
  static std::string lit(const qx_tobj3d* o) {
    std::string s;
    for (int32_t c = 0; c < o->cornercount; ++c)
      s += std::to_string(o->corners[c].r) + "/" + std::to_string(o->corners[c].b) + " ";
    return s;
  }
  static std::string source(const qx_tobj3d* o) {
    std::string s;
    for (int32_t c = 0; c < o->cornercount; ++c)
      s += std::to_string(o->corners[c].sr) + "/" + std::to_string(o->corners[c].sb) + " ";
    return s;
  }
};

}  // namespace

TEST_F(qx_scn3dlight, environment_colour_and_ambient) {
  qx_tobj3d* o = triangle();
  qx_scn3d_setenvlightcolor(scene, 300, -5, 10);
  float r, g, b;
  qx_scn3d_getenvlightcolor(scene, &r, &g, &b);
  EXPECT_EQ(std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b), "255.000000 0.000000 10.000000");
  EXPECT_TRUE(o->flags & QX_OBJ3D_DYNAMICLIT);
  // Cleared so that the next call would show if it marked the object again.
  o->flags = 0;
  qx_scn3d_setenvlightcolor(scene, 255, 0, 10);
  EXPECT_EQ(o->flags, 0u) << "the same colour changes nothing";

  qx_scn3d_addambient(scene, 30, 0, 250);
  // Red goes 30 - 20 = 10; blue would be 250 + 10 = 260 and stops at 255.
  qx_scn3d_addambient(scene, -20, 0, 10);
  EXPECT_EQ(source(o), "10/255 10/255 10/255 ");
  qx_scn3d_addambient(scene, -50, 0, 0);
  EXPECT_EQ(source(o), "0/255 0/255 0/255 ") << "a negative amount stops at 0";
  // Blue is 255 x 0.5 = 127.5, cut to 127.
  qx_scn3d_mulambient(scene, 2.0f, 1.0f, 0.5f);
  EXPECT_EQ(source(o), "0/127 0/127 0/127 ");

  qx_scn3d_addambient(scene, 100, 0, 0);
  // Created after the ambient calls, so its sources are 0: were it not skipped, its lit 50 would
  // turn to 0.
  qx_tobj3d* hidden = triangle(QX_OBJ3D_HIDDEN);
  // Factors are in 256ths and apply to the source, with the result stored as the lit colour: red
  // 100 x 384 / 256 = 150, blue 127 x 4 = 508, held at 255.
  qx_scn3d_mulambientdst(scene, 384, 0, 1024);
  EXPECT_EQ(lit(o), "150/255 150/255 150/255 ");
  // Starts from the source 100 again, not from the lit 150, giving -100 and so 0.
  qx_scn3d_mulambientdst(scene, -256, 0, 1024);
  EXPECT_EQ(lit(o), "0/255 0/255 0/255 ") << "a negative factor darkens to 0, never wraps the byte";
  EXPECT_EQ(lit(hidden), "50/50 50/50 50/50 ") << "hidden objects are left alone";
  EXPECT_EQ(hidden->flags, QX_OBJ3D_HIDDEN);
  qx_scn3d_clearlight(scene);
  EXPECT_EQ(lit(o) + source(o), "0/0 0/0 0/0 0/0 0/0 0/0 ");
}

TEST_F(qx_scn3dlight, omni_lights_at_their_edges) {
  struct row {
    const char* name;
    // Takes the fixture as a parameter because the table's lambdas capture nothing.
    std::function<std::string(qx_scn3dlight*)> run;
    const char* expected;
  };
  const row rows[] = {
      {"static: a corner at exactly the radius gets nothing, one nearer gets the fall-off",
       [](qx_scn3dlight* t) {
         qx_tobj3d* o = t->triangle();
         // The return value and the flag tell that the object was reached, even though no corner's
         // colour changes.
         const int32_t hit = qx_scn3d_addomnistatic(t->scene, 0, 0, 0, &t->identity, 100, 0, 200, 0, 0, 14, 4);
         return std::to_string(hit) + " " + lit(o) + std::to_string(o->flags & QX_OBJ3D_DYNAMICLIT);
       },
       // corners at distances 4, sqrt 17 and sqrt 17
       "1 50/50 50/50 50/50 32768"},
      {"static: colours -100 and 400 darken to 0 and saturate",
       [](qx_scn3dlight* t) {
         qx_tobj3d* o = t->triangle();
         // All corners lie within about 1.12 of the light, far inside its reach of 40, so 50 plus
         // nearly the full colour passes both ends of the byte.
         qx_scn3d_addomnistatic(t->scene, 0, 0, 0, &t->identity, -100, 0, 400, 0, 0, 10.5f, 40);
         return lit(o);
       },
       "0/255 0/255 0/255 "},
      {"static: a light out of reach returns 0",
       [](qx_scn3dlight* t) {
         qx_tobj3d* o = t->triangle();
         // The light is 20 away in depth with a reach of 4; the object must not be marked as lit
         // either.
         const int32_t hit = qx_scn3d_addomnistatic(t->scene, 0, 0, 0, &t->identity, 100, 0, 0, 0, 0, 30, 4);
         return std::to_string(hit) + " " + std::to_string(o->flags);
       },
       "0 0"},
      {"dst: a face turned away from the light gets nothing",
       [](qx_scn3dlight* t) {
         qx_tobj3d* o = t->triangle();
         // The light at depth 8 is on the camera's side of the face, whose normal points to +z.
         // The object still counts as reached.
         const int32_t hit = qx_scn3d_addomnidst(t->scene, 100, 100, 100, 0.2f, 0.2f, 8, 10);
         return std::to_string(hit) + " " + lit(o);
       },
       "1 50/50 50/50 50/50 "},
      {"dst: colours -100 and 400 on a face turned to the light",
       [](qx_scn3dlight* t) {
         qx_tobj3d* o = t->triangle();
         // Depth 11 puts the light on the side the normal points to.
         qx_scn3d_addomnidst(t->scene, -100, 0, 400, 0.2f, 0.2f, 11, 40);
         return lit(o);
       },
       "0/255 0/255 0/255 "},
      {"dst: point normals of an effect object shade the corners",
       [](qx_scn3dlight* t) {
         qx_tobj3d* o = t->triangle(QX_OBJ3D_ENVLIGHT);
         for (int32_t k = 0; k < 3; ++k) {
           // Only corner 0 has a normal towards the light at depth 8, so only its blue rises.
           const float n[3] = {0, 0, k == 0 ? -1.0f : 1.0f};
           qx_array_insertarray(&o->normalcount, qx_obj3d_cells(&o->normals), 12, k, 1, n, "test", __LINE__);
         }
         qx_obj3d_makepointer(o, t->scene);  // new work arrays: transform again
         qx_obj3d_transform2d(o);
         qx_obj3d_transformnormal(o);
         qx_scn3d_addomnidst(t->scene, 0, 0, 400, 0.2f, 0.2f, 8, 40);
         return lit(o);
       },
       "50/255 50/50 50/50 "},
      {"omni: radius 0.05 adds the ambient light only",
       [](qx_scn3dlight* t) {
         qx_tobj3d* o = t->triangle();
         // The light sits right on corner 0, yet that corner gains no more than the others. The
         // colour goes to the sources, not to the lit values.
         const int32_t hit = qx_scn3d_addomni(t->scene, 20, 0, 30, 0, 0, 10, 0.05f);
         return std::to_string(hit) + " " + source(o);
       },
       "0 20/30 20/30 20/30 "},
      {"omni: a simple-light object gets half the unshaded intensity; the radius edge nothing",
       [](qx_scn3dlight* t) {
         qx_tobj3d* o = t->triangle(QX_OBJ3D_SIMPLELIGHT);
         // Corner 0 at distance 2 of 4: 200 x (1 - 1/2) x 1/2 = 50 after the
         // ambient 200; corner 1 at sqrt 5: trunc(200 x (1 - sqrt 5 / 4) / 2) = 44.
         const int32_t hit = qx_scn3d_addomni(t->scene, 200, 0, 0, 0, 0, 12, 4);
         return std::to_string(hit) + " " + std::to_string(t->scene->objects[0]->corners[0].sr) + " " +
                std::to_string(o->corners[1].sr);
       },
       "1 250 244"},
      {"omni: a corner at exactly the radius keeps the ambient light only",
       [](qx_scn3dlight* t) {
         qx_tobj3d* o = t->triangle(QX_OBJ3D_SIMPLELIGHT);
         // At distance 4 of 4 the fall-off 1 - 4/4 is 0, leaving the 200 of the ambient part.
         qx_scn3d_addomni(t->scene, 200, 0, 0, 0, 0, 14, 4);
         return std::to_string(o->corners[0].sr);
       },
       "200"},
  };
  for (const row& r : rows) {
    // A light acts on the whole scene, and one row reads objects[0], so each row needs a scene
    // holding only its own triangle.
    qx_scn3d_free(scene);
    scene = qx_scn3d_new();
    EXPECT_EQ(r.run(this), r.expected) << r.name;
  }
}

TEST_F(qx_scn3dlight, lightmaps_convert_both_ways) {
  qx_tobj3d* o = triangle();
  qx_tbitmap* map = qx_bitmap_create("LightMap_0", 2, 1, 24);
  qx_bitmap_drawpixel(map, 0, 0, 255, 200, 128, 255, 0, 255, 255, 255, 255);
  qx_bitmap_drawpixel(map, 1, 0, 255, 130, 129, 140, 0, 255, 255, 255, 255);
  // Slots are numbered in order of insertion: the wall becomes 0 and the map 1, as the face's
  // channels below expect.
  qx_test_addslot(scene, 0, qx_bitmap_create("wall", 1, 1, 24));
  qx_test_addslot(scene, 0, map);
  o->faces[0].channelcount = 2;
  o->faces[0].material[0] = 0, o->faces[0].shader[0] = 16;
  o->faces[0].material[1] = 1, o->faces[0].shader[1] = 16;
  // Reads through the original map pointer, so it sees the conversions only because they change
  // the bitmap in place.
  auto texels = [&] {
    std::string s;
    for (int32_t x = 0; x < 2; ++x) {
      int32_t a, r, g, b;
      qx_bitmap_getpixel(map, x, 0, &a, &r, &g, &b);
      s += std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + " ";
    }
    return s + std::to_string(o->faces[0].shader[0]) + "," + std::to_string(o->faces[0].shader[1]);
  };
  // Each value v becomes (v - 128) x 2: 200 gives 144, 128 gives 0, 255 gives 254. Only the
  // lightmap channel's shader changes, from 16 to 14, though both channels began with 16.
  qx_scn3d_convertaddlightmap(scene);
  EXPECT_EQ(texels(), "144,0,254 4,2,24 16,14");
  // The way back is v / 2 + 128, so 144 gives 200 again. The round trip is exact here because
  // every starting value is at least 128.
  qx_scn3d_convertmullightmap(scene);
  EXPECT_EQ(texels(), "200,128,255 130,129,140 16,16");
}
