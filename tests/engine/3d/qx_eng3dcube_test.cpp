// A cube drawn headless through the whole pipeline at a fixed angle: its
// corners through the vertex-array transform, its faces made of pool cells
// and queued into the frame (flat and Gouraud faces drawn as they come, a
// translucent one from its bucket at the end), the frame equal to the plain
// Python reference of the fillers (tests/support/qx_render_reference.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qx_eng3d.h"
#include "qx_mem.h"
#include "qx_render.h"
#include "qx_test_eng3d.h"
#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_test_rendershapes.h"

namespace {

// Both ends of each range belong to the box, so it is 128 x 128 pixels: 327 - 200 + 1 = 128.
constexpr int32_t kcubex0 = 200, kcubex1 = 327, kcubey0 = 150, kcubey1 = 277;

}  // namespace

class qx_eng3dcube : public qx_test_eng3d {};

TEST_F(qx_eng3dcube, flat_and_gouraud_cube_matches_the_reference) {
  qx_eng3d_install(0, 0);
  qx_eng3d_setclipping(kcubex0, kcubex1, kcubey0, kcubey1, 32767);
  qx_eng3d_setbackgroundcolor(16, 40, 72);
  auto* screen = static_cast<uint16_t*>(qx_screen_getbuffer());
  ASSERT_NE(screen, nullptr);
  // The marker goes over the whole screen before the clear, so a clear or a filler that writes
  // outside the clip box shows up in the last pixel check. The box itself is saved after the
  // clear, as the background the reference starts from.
  std::fill(screen, screen + 640 * 480, uint16_t{0x1234});
  qx_eng3d_clearscreen();
  const std::string before = qx_test_eng3dbox(kcubex0, kcubex1, kcubey0, kcubey1);

  // The corners, turned and pushed 4 units in front of the camera.
  struct block {
    // The transform refers to its arrays and matrix through qx_to32 values, so they all sit
    // together in one block from the engine's allocator and must stay there until the transform
    // has run.
    float source[8][3], destination[8][3], screen[8][3];
    qx_tmatrix matrix;
    qx_tvertextransform transform;
  };
  auto* b = static_cast<block*>(qx_mem_clearalloc(sizeof(block), "test", 1));
  ASSERT_NE(b, nullptr);
  for (int32_t i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of the index pick the sign of x, y and z: corner 5 is (1, -1, 1). The corner
    // lists of the sides rely on this numbering.
    b->source[i][0] = i & 1 ? 1.0f : -1.0f;
    b->source[i][1] = i & 2 ? 1.0f : -1.0f;
    b->source[i][2] = i & 4 ? 1.0f : -1.0f;
  }
  // A corner lies about 1.73 from the cube's centre, so after the push of 4 the depths stay
  // between about 2.27 and 5.73 whatever the turn, and the divisions by z below are well defined.
  qx_eng3d_angletomatrixyzx(&b->matrix, 300, 700, 100);
  b->transform = {qx_to32(b->source), qx_to32(b->destination), qx_to32(b->screen), qx_to32(&b->matrix), 8,
                  0.0f, 0.0f, 4.0f, qx_eng3d_state.centrex, qx_eng3d_state.centrey, 0, 0.0f, 0.0f};
  qx_eng3d_rotatepts2d(&b->transform);

  // Faces: corners, shader, colour; the corners' lit colours by index.
  struct side {
    int32_t corners[4];
    uint8_t shader;
    uint8_t colour[4];
  };
  // Neighbouring corners in each list differ in one bit of the index, so the list runs round the
  // edge of the side and does not cross it. The first colour byte is the alpha: 128 on the
  // translucent side, 255 on the others.
  const side sides[6] = {
      {{0, 1, 3, 2}, 2, {255, 220, 40, 40}},  {{4, 6, 7, 5}, 7, {255, 255, 255, 255}},
      {{0, 4, 5, 1}, 2, {255, 40, 200, 60}},  {{2, 3, 7, 6}, 7, {255, 200, 180, 90}},
      {{0, 2, 6, 4}, 8, {128, 30, 90, 250}},  {{1, 5, 7, 3}, 2, {255, 250, 250, 20}},
  };
  const float lit[8][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0},
                           {0, 255, 255}, {255, 0, 255}, {128, 128, 128}, {255, 255, 255}};
  std::string faces;
  std::vector<int32_t> order, last;  // opaque faces drawn as queued, the translucent one at the end
  qx_eng3d_begin3d();
  for (int32_t f = 0; f < 6; ++f) {
    const side& s = sides[f];
    qx_teng3dface* face = makeface(0, s.shader, 1, 4);
    ASSERT_NE(face, nullptr);
    std::memcpy(face->colour[0], s.colour, 4);
    qx_teng3dpoint* p = face->first;
    float far = 0;
    faces += std::string(f ? "," : "") + "{\"shader\": [" + std::to_string(s.shader) + ", 0, 0, 0], \"colour\": [[" +
             std::to_string(s.colour[0]) + ", " + std::to_string(s.colour[1]) + ", " + std::to_string(s.colour[2]) +
             ", " + std::to_string(s.colour[3]) + "], [0, 0, 0, 0], [0, 0, 0, 0], [0, 0, 0, 0]], \"points\": [";
    for (int32_t k = 0; k < 4; ++k, p = p->next) {
      const float* at = b->screen[s.corners[k]];
      const float z = at[2];
      // The fillers take 1 / z and colours already divided by depth, scaled by 65536: at z = 4 a
      // red of 255 becomes 255 x 65536 / 4 = 4177920.
      p->x = at[0], p->y = at[1], p->w = 1.0f / z;
      p->r = lit[s.corners[k]][0] * 65536.0f / z;
      p->g = lit[s.corners[k]][1] * 65536.0f / z;
      p->b = lit[s.corners[k]][2] * 65536.0f / z;
      far = std::max(far, z);
      // The faces are queued without clipping here, so each corner has to land inside the box
      // already.
      ASSERT_GE(p->x, kcubex0);
      ASSERT_LT(p->x, kcubex1 + 1);
      ASSERT_GE(p->y, kcubey0);
      ASSERT_LT(p->y, kcubey1 + 1);
      // The values go out through qx_test_eng3dbits, as std::to_string on the floats would round
      // them to six decimals and the reference would start from other numbers.
      faces += std::string(k ? "," : "") + "[" + std::to_string(qx_test_eng3dbits(p->x)) + "," + std::to_string(qx_test_eng3dbits(p->y)) +
               "," + std::to_string(qx_test_eng3dbits(p->w)) + "," + std::to_string(qx_test_eng3dbits(p->r)) + "," +
               std::to_string(qx_test_eng3dbits(p->g)) + "," + std::to_string(qx_test_eng3dbits(p->b)) + "]";
    }
    faces += "]}";
    (s.shader == 8 ? last : order).push_back(f);
    // The face is filed under the depth of its farthest corner, cut to an integer.
    qx_eng3d_insertfacezbucket(face, qx_ftoi(far));
  }
  qx_eng3d_end3d();
  EXPECT_EQ(usedfaces(), 0);
  EXPECT_EQ(usedpoints(), 0);
  // The expected order is 0, 1, 2, 3, 5 and then 4: the translucent side blends with what is
  // behind it, so the opaque ones must be there first.
  order.insert(order.end(), last.begin(), last.end());
  // Indexed by shader number; the empty names are shaders no side uses.
  const char* names[9] = {"null", "wire", "flat", "", "", "", "", "gour", "gourtrans"};
  std::string calls;
  for (size_t i = 0; i < order.size(); ++i)
    calls += std::string(i ? "," : "") + "[" + std::to_string(order[i]) + ", \"" + names[sides[order[i]].shader] +
             "\", 0]";
  // The saved box is one string, the colours and the depths with a space between them, and the
  // reference takes the two apart.
  const size_t cut = before.find(' ');
  const std::string input = "{\"clip\": [" + std::to_string(kcubex0) + ", " + std::to_string(kcubey0) + ", " +
                            std::to_string(kcubex1) + ", " + std::to_string(kcubey1) + "], \"colour\": \"" +
                            before.substr(0, cut) + "\", \"depth\": \"" + before.substr(cut + 1) + "\", \"faces\": [" +
                            faces + "], \"calls\": [" + calls + "]}\n";
  const std::string got = qx_test_eng3dbox(kcubex0, kcubex1, kcubey0, kcubey1);
  EXPECT_NE(got, before) << "the cube was drawn";
  // Outside the clip box nothing changed.
  for (int32_t i = 0; i < 640 * 480; ++i) {
    const int32_t x = i % 640, y = i / 640;
    if (x < kcubex0 || x > kcubex1 || y < kcubey0 || y > kcubey1) {
      ASSERT_EQ(screen[i], 0x1234) << x << "," << y;
    }
  }
  bool ok = false;
  std::string want = qx_test_renderreference(input, &ok);
  ASSERT_TRUE(ok) << want;
  while (!want.empty() && (want.back() == '\n' || want.back() == '\r')) want.pop_back();
  // Comparing inside EXPECT_TRUE keeps the two dumps of the box out of a failure's output.
  EXPECT_TRUE(want == got) << "the frame differs from the reference";
  qx_mem_dealloc(b, "test", 1);
}
