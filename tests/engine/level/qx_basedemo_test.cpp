// The demo level, headless: the level goes through its file whole, a frame
// is pinned, and by properties: each walker is drawn inside the screen box
// of its pose, and its shadow darkens the floor around its feet.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../../tools/qx_basedemo.h"
#include "qx_test_eng3d.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"

namespace {

class qx_basedemo : public qx_test_eng3d {
 protected:
  qx_test_folder dir;
  // The script machine of the level, started on the driver's heap.
  std::optional<qx_test_kesfresh> fresh;
  qx_tfield* settings = nullptr;
  qx_tbase* level = nullptr;
  void SetUp() override {
    qx_test_eng3d::SetUp();
    qx_eng3d_install(0x10, 0);
    qx_eng3d_setclipping(0, 639, 0, 479, 32767);
    qx_eng3d_setbackgroundcolor(0, 0, 0);
    fresh.emplace();
    settings = qx_basedemo_settings();
    qx_sys_setfield(settings);
    qx_sys_forcetimer(1000.0f / 30);
    level = qx_basedemo_open("demo.wrld");
    ASSERT_NE(level, nullptr);
  }
  void TearDown() override {
    if (level) qx_basedemo_close(level);
    fresh.reset();
    qx_sys_forcetimer(0);
    qx_sys_setfield(nullptr);
    qx_field_free(settings);
    qx_test_eng3d::TearDown();
  }
  // The frame of tick k (the world's marks of the tick before answer the
  // actors' visibility, so each tick runs after the one before).
  std::vector<uint16_t> frame(int32_t k) {
    qx_basedemo_frame(level, k);
    return qx_basedemo_shown();
  }
};

struct demobox {
  int32_t x0 = 640, x1 = -1, y0 = 480, y1 = -1;
  bool inside(int32_t x, int32_t y, int32_t margin = 0) const {
    return x >= x0 - margin && x <= x1 + margin && y >= y0 - margin && y <= y1 + margin;
  }
};

// The screen box of a walker's cylinder (radius 10 around its place, 50
// above its feet, a margin for its lean) seen by the level's camera.
demobox demoscreenbox(qx_tbase* b, const qx_tactor* a) {
  demobox box;
  qx_world3d_setcamera(b->world, b->camerax, b->cameray, b->cameraz, b->cameraax, b->cameraay, b->cameraaz);
  qx_tmatrix* m = qx_world3d_getmatrix(b->world);
  for (int32_t corner = 0; corner < 8; ++corner) {
    const float x = a->x + (corner & 1 ? 14.0f : -14.0f), y = a->y - (corner & 2 ? 56.0f : 0.0f),
                z = a->z + (corner & 4 ? 14.0f : -14.0f);
    // Into the camera's space, then the pipeline's perspective.
    const float r[3] = {x - b->camerax, y - b->cameray, z - b->cameraz};
    float d[3];
    for (int32_t k = 0; k < 3; ++k) d[k] = m->m[3 * k] * r[0] + m->m[3 * k + 1] * r[1] + m->m[3 * k + 2] * r[2];
    const float w = 1.0f / (qx_eng3d_state.factor * d[2]);
    const float sx = d[0] * w + qx_eng3d_state.centrex, sy = d[1] * w + qx_eng3d_state.centrey;
    box.x0 = std::min(box.x0, static_cast<int32_t>(sx)), box.x1 = std::max(box.x1, static_cast<int32_t>(sx) + 1);
    box.y0 = std::min(box.y0, static_cast<int32_t>(sy)), box.y1 = std::max(box.y1, static_cast<int32_t>(sy) + 1);
  }
  return box;
}

int32_t demolight(uint16_t w) { return ((w >> 11) & 31) * 2 + ((w >> 5) & 63) + (w & 31) * 2; }

}  // namespace

TEST_F(qx_basedemo, the_level_goes_through_its_file_and_the_frame_is_pinned) {
  ASSERT_EQ(level->actorcount, 2);
  EXPECT_STREQ(level->models[1].name, "blue");
  EXPECT_EQ(qx_skin_getnbanim(level->models[0].skin), 1);
  EXPECT_EQ(level->lightcount, 1);
  EXPECT_EQ(level->flags & QX_BASE_SHADOW, QX_BASE_SHADOW);
  std::vector<uint32_t> crcs;
  for (int32_t k = 0; k < qx_basedemo_frames; ++k) {
    frame(k);
    crcs.push_back(qx_basedemo_crc());
  }
  EXPECT_EQ(crcs.back(), 499777732u) << std::hex << crcs.back();
}

TEST_F(qx_basedemo, each_walker_is_drawn_in_its_box_and_shadows_the_floor_below) {
  frame(0);
  for (int32_t w = 0; w < 2; ++w) {
    SCOPED_TRACE(w);
    // The same tick with the walker shown and hidden.
    const std::vector<uint16_t> shown = frame(1);
    level->actors[w].flags &= ~QX_ACTOR_DISPLAYED;
    const std::vector<uint16_t> hidden = frame(1);
    level->actors[w].flags |= QX_ACTOR_DISPLAYED;
    const demobox box = demoscreenbox(level, &level->actors[w]);
    if (std::getenv("QX_DEMODUMP")) {
      for (int32_t v = 0; v < 2; ++v) {
        FILE* f = std::fopen(("/tmp/demo" + std::to_string(w) + std::to_string(v) + ".ppm").c_str(), "wb");
        std::fprintf(f, "P6 640 480 255\n");
        for (uint16_t px : v ? hidden : shown) {
          const unsigned char rgb[3] = {static_cast<unsigned char>((px >> 11) << 3), static_cast<unsigned char>(((px >> 5) & 63) << 2), static_cast<unsigned char>((px & 31) << 3)};
          std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
      }
    }
    ASSERT_LT(box.x0, box.x1);
    int32_t inbox = 0, outside = 0, darker = 0, strays = 0;
    for (int32_t y = 0; y < 480; ++y)
      for (int32_t x = 0; x < 640; ++x) {
        const size_t i = static_cast<size_t>(y * 640 + x);
        if (shown[i] == hidden[i]) continue;
        if (box.inside(x, y)) {
          ++inbox;
          continue;
        }
        ++outside;
        if (demolight(shown[i]) < demolight(hidden[i])) ++darker;
        if (y < box.y0) ++strays;
      }
    EXPECT_GT(inbox, 200) << "the walker's body in its box " << box.x0 << "," << box.y0 << " " << box.x1 << ","
                          << box.y1;
    EXPECT_GT(outside, 20) << "its shadow on the floor";
    EXPECT_GT(darker, 20) << "a shadow darkens the floor";
    EXPECT_LT(10 * strays, outside) << "the shadow lies on the floor, not above the walker";
  }
}
