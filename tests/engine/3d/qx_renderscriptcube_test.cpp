// A compiled script draws the textured crate twice in one frame, head-on:
// once as a box primitive of the script immediate mode, once corner by corner
// as render faces. The two front faces lie at the same depth, 144 pixels (a
// whole number of dither cells) apart, so they are the same picture; each
// shows the crate's texture, and nothing is drawn outside the two cubes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_mem.h"
#include "qx_render.h"
#include "qx_test_eng3d.h"
#include "qx_test_kes.h"
#include "qx_test_kescompile.h"
#include "qx_test_texcube.h"

namespace {

// The box primitive's corners (signs of the half extents) and texture
// coordinates per side, which the render faces repeat.
constexpr int32_t kscriptcubesides[6][4][3] = {
    {{+1, +1, +1}, {-1, +1, +1}, {-1, -1, +1}, {+1, -1, +1}}, {{+1, +1, -1}, {+1, -1, -1}, {-1, -1, -1}, {-1, +1, -1}},
    {{+1, +1, +1}, {+1, +1, -1}, {-1, +1, -1}, {-1, +1, +1}}, {{+1, -1, +1}, {-1, -1, +1}, {-1, -1, -1}, {+1, -1, -1}},
    {{+1, +1, +1}, {+1, -1, +1}, {+1, -1, -1}, {+1, +1, -1}}, {{-1, +1, +1}, {-1, +1, -1}, {-1, -1, -1}, {-1, -1, +1}},
};
constexpr float kscriptcubemap[4][2] = {{0, 255}, {255, 255}, {255, 0}, {0, 0}};

}  // namespace

class qx_renderscriptcube : public qx_test_eng3d {};

TEST_F(qx_renderscriptcube, a_compiled_script_draws_the_textured_cube_as_a_box_and_as_render_faces) {
  qx_test_kesfresh fresh;  // gone before the driver stops
  qx_eng3d_uninstall();
  qx_eng3d_install(0, 0);
  std::vector<qx_tmaterial3d> slots(1);
  slots[0].bitmap = qx_test_texcube_picture(false);
  qx_render_loadmaterials(1, slots.data());
  ASSERT_NE(slots[0].handle3d, nullptr);

  // What the script hands over by address: the camera's matrix, the
  // channel arrays of the render faces and each corner's coordinates.
  struct block {
    qx_tmatrix matrix;
    int32_t material[4], alpha[4], red[4], green[4], blue[4], shader[4];
    float u[4][4], v[4][4];
  };
  auto* b = static_cast<block*>(qx_mem_clearalloc(sizeof(block), "test", 1));
  ASSERT_NE(b, nullptr);
  qx_eng3d_matrixsetidentity(&b->matrix);
  b->material[0] = 0, b->alpha[0] = 255, b->red[0] = b->green[0] = b->blue[0] = 255, b->shader[0] = 19;
  for (int32_t k = 0; k < 4; ++k) b->u[k][0] = kscriptcubemap[k][0], b->v[k][0] = kscriptcubemap[k][1];
  auto address = [&](const void* p) { return std::to_string(qx_to32(const_cast<void*>(p))); };

  std::string source =
      "declareexternfunction int,qx_render_camera,float,x,float,y,float,z,void,m\n"
      "declareexternfunction int,qx_render_shader,int,c,int,i,int,a,int,r,int,g,int,b,int,s\n"
      "declareexternfunction int,qx_render_box,float,x,float,y,float,z,float,w,float,h,float,d\n"
      "declareexternfunction int,qx_eng3d_resetrenderface\n"
      "declareexternfunction int,qx_eng3d_insertrenderface3d,float,x,float,y,float,z,float,r,float,g,float,b,void,u,"
      "void,v\n"
      "declareexternfunction int,qx_eng3d_renderface3d,int,n,float,x,float,y,float,z,void,m,void,i,void,a,void,r,"
      "void,g,void,b,void,s,int,f\n"
      "declareexternfunction int,qx_eng3d_begin3d\n"
      "declareexternfunction int,qx_eng3d_end3d\n"
      "qx_eng3d_begin3d()\n"
      "qx_render_camera(0.0,0.0,-6.0," +
      address(&b->matrix) +
      ")\n"
      "qx_render_shader(0,0,255,255,255,255,19)\n"
      "qx_render_box(-1.5,0.0,0.0,1.0,1.0,1.0)\n";
  for (const auto& side : kscriptcubesides) {
    source += "qx_eng3d_resetrenderface()\n";
    for (int32_t k = 0; k < 4; ++k)
      source += "qx_eng3d_insertrenderface3d(" + std::to_string(1.5f + static_cast<float>(side[k][0])) + "," +
                std::to_string(static_cast<float>(side[k][1])) + "," +
                std::to_string(static_cast<float>(side[k][2])) + ",255.0,255.0,255.0," + address(b->u[k]) + "," +
                address(b->v[k]) + ")\n";
    source += "qx_eng3d_renderface3d(1,0.0,0.0,-6.0," + address(&b->matrix) + "," + address(b->material) + "," +
              address(b->alpha) + "," + address(b->red) + "," + address(b->green) + "," + address(b->blue) + "," +
              address(b->shader) + ",0)\n";
  }
  source += "qx_eng3d_end3d()\nend 7\n";
  qx_tkesclass* c = qx_test_kescompile(source);
  ASSERT_NE(c, nullptr);
  qx_render_ginstall(c);
  qx_eng3d_ginstall(c);
  std::memset(qx_screen_getbuffer(), 0, 640 * 480 * 2);
  EXPECT_EQ(qx_test_kesrun(c), 7);

  // Front faces at depth 5, half a side 1: 48 pixels each way from their
  // centres (319 -+ 72, 239) with the projection factor 1 / 240.
  const auto* px = static_cast<const uint16_t*>(qx_screen_getbuffer());
  int32_t differ = 0, inside = 0, strays = 0;
  std::set<uint16_t> colours;
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x) {
      const uint16_t p = px[y * 640 + x];
      if (x >= 203 && x <= 291 && y >= 195 && y <= 283) {
        ++inside;
        colours.insert(p);
        differ += p != px[y * 640 + x + 144];
        if (p == 0) ++strays;  // a hole in the front face
      }
      // Beyond both cubes, with their sides seen obliquely: untouched.
      const bool near = y >= 180 && y <= 298 && ((x >= 185 && x <= 310) || (x >= 329 && x <= 454));
      if (!near && p != 0) ++strays;
    }
  EXPECT_EQ(strays, 0);
  EXPECT_EQ(inside, 89 * 89);
  EXPECT_EQ(differ, 0) << "the box and the render faces show the same front face";
  EXPECT_GE(colours.size(), 8u) << "the crate's planks, seams and cross";
  // The crate's picture: wood under the white light, brown (red over blue).
  const uint16_t centre = px[239 * 640 + 247];
  EXPECT_GT(centre >> 11, centre & 31);

  qx_render_unloadmaterials(1, slots.data());
  qx_bitmap_free(slots[0].bitmap);
  qx_mem_dealloc(b, "test", 1);
}
