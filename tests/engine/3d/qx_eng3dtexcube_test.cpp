// A Gouraud-textured cube spun headless through the whole pipeline: its
// textures built by the texture loader from source bitmaps, its corners
// turned through the vertex-array transform frame after frame, its faces made
// of pool cells and queued (the opaque ones drawn as they come, a
// translucent one from its bucket at the end). The frame at a fixed angle
// equals the plain Python reference (tests/support/qx_render_reference.py),
// with palettised textures and with 16-bit ones (RGB565 and ARGB4444 side by
// side).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_mem.h"
#include "qx_render.h"
#include "qx_test_eng3d.h"
#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_test_rendershapes.h"
#include "qx_test_texcube.h"

namespace {

constexpr int32_t ktexcubex0 = 192, ktexcubex1 = 335, ktexcubey0 = 144, ktexcubey1 = 279;

}  // namespace

class qx_eng3dtexcube : public qx_test_eng3d {};

TEST_F(qx_eng3dtexcube, gouraud_textured_cube_spins_and_matches_the_reference) {
  for (int32_t flags : {0x0, 0x10}) {
    qx_eng3d_install(flags, 0);
    qx_eng3d_setclipping(ktexcubex0, ktexcubex1, ktexcubey0, ktexcubey1, 32767);
    qx_eng3d_setbackgroundcolor(16, 40, 72);
    auto* screen = static_cast<uint16_t*>(qx_screen_getbuffer());
    ASSERT_NE(screen, nullptr);
    std::fill(screen, screen + 640 * 480, uint16_t{0x1234});
    // Two materials: the crate, and the crate with a see-through centre.
    std::vector<qx_tmaterial3d> slots(2);
    slots[0].bitmap = qx_test_texcube_picture(false);
    slots[1].bitmap = qx_test_texcube_picture(true);
    qx_render_loadmaterials(2, slots.data());
    for (const qx_tmaterial3d& m : slots) ASSERT_NE(m.handle3d, nullptr);
    if (flags) {
      EXPECT_EQ(static_cast<qx_trendertexture*>(slots[0].handle3d)->format, 3);
      EXPECT_EQ(static_cast<qx_trendertexture*>(slots[1].handle3d)->format, 4);
    }

    auto* b = static_cast<qx_test_texcubeblock*>(qx_mem_clearalloc(sizeof(qx_test_texcubeblock), "test", 1));
    ASSERT_NE(b, nullptr);
    std::string faces, calls;
    // Spin: frames at growing angles, each presented and cleared; the last
    // one, at the fixed angle, is compared.
    for (int32_t frame = 0; frame < 6; ++frame) {
      qx_eng3d_clearscreen();
      const std::string before = qx_test_eng3dbox(ktexcubex0, ktexcubex1, ktexcubey0, ktexcubey1);
      qx_eng3d_begin3d();
      faces.clear();
      std::vector<int32_t> order, last;
      const int32_t queued = qx_test_texcube_queue(b, frame, slots, [&](int32_t f, const qx_teng3dface* face) {
        const qx_test_texcubeside& s = qx_test_texcubesides[f];
        faces += std::string(f ? "," : "") + "{\"shader\":[" + std::to_string(s.shader) + ",0,0,0],\"colour\":[[" +
                 std::to_string(s.colour[0]) + "," + std::to_string(s.colour[1]) + "," + std::to_string(s.colour[2]) +
                 "," + std::to_string(s.colour[3]) + "],[0,0,0,0],[0,0,0,0],[0,0,0,0]],\"channels\":1,\"material\":[" +
                 std::to_string(s.material) + ",-1,-1,-1],\"points\":[";
        int32_t k = 0;
        for (const qx_teng3dpoint* p = face->first; p; p = p->next, ++k) {
          EXPECT_TRUE(p->x >= ktexcubex0 && p->x < ktexcubex1 + 1 && p->y >= ktexcubey0 && p->y < ktexcubey1 + 1)
              << "a corner outside the clip box";
          faces += std::string(k ? "," : "") + "[";
          for (float v : {p->x, p->y, p->w, p->r, p->g, p->b, p->u[0], p->u[1], p->u[2], p->u[3], p->v[0], p->v[1],
                          p->v[2], p->v[3]})
            faces += std::to_string(qx_test_eng3dbits(v)) + ",";
          faces.back() = ']';
        }
        faces += "]}";
        (s.shader == 20 ? last : order).push_back(f);
      });
      ASSERT_EQ(queued, 6);
      qx_eng3d_end3d();
      EXPECT_EQ(usedfaces(), 0);
      order.insert(order.end(), last.begin(), last.end());
      if (frame < 5) {
        EXPECT_NE(qx_test_eng3dbox(ktexcubex0, ktexcubex1, ktexcubey0, ktexcubey1), before) << "frame " << frame << " drew the cube";
        continue;
      }
      // The reference draws the entries the shader table holds.
      const char* const names[] = {"gourmap", "gourmaptrans", "", "", "", "gourmapbinary"};
      calls.clear();
      for (size_t i = 0; i < order.size(); ++i)
        calls += std::string(i ? "," : "") + "[" + std::to_string(order[i]) + ",\"" +
                 names[qx_test_texcubesides[order[i]].shader - 19] + (flags ? "16" : "") + "\",0]";
      std::string textures = "{\"textures\":[";
      for (size_t i = 0; i < slots.size(); ++i) {
        const auto* t = static_cast<qx_trendertexture*>(slots[i].handle3d);
        textures += std::string(i ? "," : "") + "{\"format\":" + std::to_string(t->format) + ",\"picture\":\"" +
                    qx_test_eng3dhex(t->bitmap->picture, t->format ? 512 * 512 * 2 : 65536) + "\"" +
                    (t->format == 0 ? ",\"palette\":\"" + qx_test_eng3dhex(t->bitmap->palette, 1024) + "\"" : "") + "}";
      }
      textures += "]}\n";
      const size_t cut = before.find(' ');
      const std::string input = textures + "{\"clip\":[" + std::to_string(ktexcubex0) + "," + std::to_string(ktexcubey0) +
                                "," + std::to_string(ktexcubex1) + "," + std::to_string(ktexcubey1) + "],\"colour\":\"" +
                                before.substr(0, cut) + "\",\"depth\":\"" + before.substr(cut + 1) + "\",\"faces\":[" +
                                faces + "],\"calls\":[" + calls + "]}\n";
      const std::string got = qx_test_eng3dbox(ktexcubex0, ktexcubex1, ktexcubey0, ktexcubey1);
      EXPECT_NE(got, before) << "the cube was drawn";
      for (int32_t i = 0; i < 640 * 480; ++i) {
        const int32_t x = i % 640, y = i / 640;
        if (x < ktexcubex0 || x > ktexcubex1 || y < ktexcubey0 || y > ktexcubey1) {
          ASSERT_EQ(screen[i], 0x1234) << x << "," << y;
        }
      }
      bool ok = false;
      std::string want = qx_test_renderreference(input, &ok);
      ASSERT_TRUE(ok) << want.substr(0, 2000);
      while (!want.empty() && (want.back() == '\n' || want.back() == '\r')) want.pop_back();
      EXPECT_TRUE(want == got) << "the frame differs from the reference, flags " << flags;
    }
    qx_render_unloadmaterials(2, slots.data());
    for (qx_tmaterial3d& m : slots) qx_bitmap_free(m.bitmap);
    qx_mem_dealloc(b, "test", 1);
    qx_eng3d_uninstall();
  }
}
