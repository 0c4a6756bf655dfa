// The viewport: clip box, centre, far z and bucket shift, field of view and
// projection factor, and the conversions between screen and render
// coordinates, on a 640 x 480 screen.
#include <gtest/gtest.h>

#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_sys.h"
#include "qx_test_screen.h"

// Sets the clip box, field of view and welding size of the 3D engine and reads them back, through
// the getters and directly from qx_eng3d_state. SetUp fixes a 640 x 480 mode before any of this,
// because the clamped limits and the render conversions are computed from the screen size. The
// clip box also decides the centre, the bucket shift and the projection factor, so one call to
// qx_eng3d_setclipping is checked against many fields. That state is global: the tests that depend
// on a clip box set their own, and the welding test puts the former size back.
class qx_eng3dview : public qx_test_screen {
 protected:
  void SetUp() override {
    qx_test_screen::SetUp();
    qx_screen_insertmode(640, 480, 16, 0, nullptr, nullptr, "ddraw5");
    setmode(640, 480, 16);
  }
};

TEST_F(qx_eng3dview, clipping_cases) {
  struct row {
    int32_t x0, x1, y0, y1, far;
    int32_t xmin, xmax, ymin, ymax, storedfar, shift;
    bool drawn;
    float cx, cy;
  };
  // The stored centre is the halved integer sum, so 30 and 41 give 35, not 35.5. The shift is the
  // smallest one that brings far z less 1 down to 32766 or below: 32768 leaves 32767 at shift 0
  // and needs 1, and 262137 leaves 262136 >> 3 = 32767 and needs 4. Far z itself stays between 1
  // and 8388352, which is 32767 * 256. Where the clamped x edges meet or cross, as in 639, 639 or
  // 100, 50, the drawn flag is cleared.
  const row rows[] = {
      {-10, 5000, -10, 5000, 0, 0, 639, 0, 479, 1, 0, true, 319, 239},
      {100, 50, 0, 479, 32767, 100, 50, 0, 479, 32767, 0, false, 75, 239},
      {0, 639, 0, 479, 32768, 0, 639, 0, 479, 32768, 1, true, 319, 239},
      {0, 639, 0, 479, 262137, 0, 639, 0, 479, 262137, 4, true, 319, 239},
      {0, 639, 0, 479, 600000, 0, 639, 0, 479, 600000, 5, true, 319, 239},
      {0, 639, 0, 479, 9000000, 0, 639, 0, 479, 8388352, 8, true, 319, 239},
      {10, 20, 30, 41, 65534, 10, 20, 30, 41, 65534, 1, true, 15, 35},
      {700, 800, 500, 600, 100, 639, 639, 479, 479, 100, 0, false, 639, 479},
      {-50, -20, 0, 10, 100, 0, 0, 0, 10, 100, 0, false, 0, 5},
  };
  for (const row& r : rows) {
    qx_eng3d_setclipping(r.x0, r.x1, r.y0, r.y1, r.far);
    const std::string what = std::to_string(r.x0) + "," + std::to_string(r.x1) + "," + std::to_string(r.far);
    EXPECT_EQ(qx_eng3d_getclippingxmin(), r.xmin) << what;
    EXPECT_EQ(qx_eng3d_getclippingxmax(), r.xmax) << what;
    EXPECT_EQ(qx_eng3d_getclippingymin(), r.ymin) << what;
    EXPECT_EQ(qx_eng3d_getclippingymax(), r.ymax) << what;
    EXPECT_EQ(qx_eng3d_getclippingzmax(), r.storedfar) << what;
    EXPECT_EQ(qx_eng3d_state.ffarz, static_cast<float>(r.storedfar)) << what;
    EXPECT_EQ(qx_eng3d_state.bucketshift, r.shift) << what;
    EXPECT_EQ((qx_eng3d_state.flags & 1) != 0, r.drawn) << what;
    EXPECT_EQ(qx_eng3d_state.centrex, r.cx) << what;
    EXPECT_EQ(qx_eng3d_state.centrey, r.cy) << what;
    // The right edge is kept as one past the last column, 640 for an xmax of 639, while the top
    // edge is kept as it is.
    EXPECT_EQ(qx_eng3d_state.fclipxmax1, static_cast<float>(r.xmax + 1)) << what;
    EXPECT_EQ(qx_eng3d_state.fclipymin, static_cast<float>(r.ymin)) << what;
    // Every depth key below far z lands in the 32767 buckets.
    EXPECT_LE((r.storedfar - 1) >> qx_eng3d_state.bucketshift, 32766) << what;
  }
}

TEST_F(qx_eng3dview, field_of_view_and_projection_factor) {
  qx_eng3d_setclipping(0, 639, 40, 439, 32767);
  struct row {
    int32_t set, stored;
  };
  // Angles are held between 256 and 3000. The factor uses the tangent of half the stored angle,
  // not of the one asked for, and the box from 40 to 439 is 400 rows high, hence the divisor.
  const row rows[] = {{100, 256}, {5000, 3000}, {2048, 2048}, {1000, 1000}};
  for (const row& r : rows) {
    qx_eng3d_setfov(r.set);
    EXPECT_EQ(qx_eng3d_getfov(), r.stored);
    EXPECT_FLOAT_EQ(qx_eng3d_getgenericfov(), 2 * qx_eng3d_getftan(r.stored >> 1) / 400.0f) << r.set;
  }
  // With 8192 units to a turn, 2048 is a right angle; half of it has the tangent 1, which leaves 2
  // / 400.
  qx_eng3d_setfov(2048);
  EXPECT_FLOAT_EQ(qx_eng3d_getgenericfov(), 2.0f / 400.0f);
  // The factor follows the clip box's height.
  qx_eng3d_setclipping(0, 639, 0, 99, 32767);
  // No qx_eng3d_setfov comes between, so setting the clip box must itself work out the factor
  // again.
  EXPECT_FLOAT_EQ(qx_eng3d_getgenericfov(), 2.0f / 100.0f);
}

TEST_F(qx_eng3dview, render_and_screen_coordinates_use_the_screen_size) {
  // The small clip box is there to be ignored: 256 render units span the whole screen, so 128 maps
  // to 128 * 640 / 256 = 320.
  qx_eng3d_setclipping(100, 199, 100, 199, 32767);
  EXPECT_EQ(qx_eng3d_convertrendertoscreenx(128), 320);
  EXPECT_EQ(qx_eng3d_convertrendertoscreeny(128), 240);
  EXPECT_EQ(qx_eng3d_convertscreentorenderx(320), 128);
  EXPECT_EQ(qx_eng3d_convertscreentorendery(480), 256);
}

TEST_F(qx_eng3dview, welding_size_is_kept_in_the_settings) {
  const float before = qx_eng3d_state.weldingsize;  // the builds that weld after this test see it again
  qx_tfield* f = qx_field_new();
  ASSERT_NE(f, nullptr);
  qx_field_insertkey(f, "importer_weldingsize", "256", "");
  qx_sys_setfield(f);
  struct row {
    float set, stored;
    const char* text;
  };
  // The setting holds the size times 256 as a whole number: 1.5 gives 384. The size is clamped to
  // 0 ... 256, and 0.001 shows that the state keeps a fraction which the text loses.
  const row rows[] = {{1.5f, 1.5f, "384"}, {-1, 0, "0"}, {300, 256, "65536"}, {0.001f, 0.001f, "0"}};
  for (const row& r : rows) {
    qx_eng3d_setweldingsize(r.set);
    EXPECT_EQ(qx_eng3d_state.weldingsize, r.stored) << r.set;
    EXPECT_STREQ(qx_field_getnamedkeyvalue(f, "importer_weldingsize"), r.text) << r.set;
  }
  // Read back through the setting, which the getter writes again.
  qx_field_setnamedkeyvalue(f, "importer_weldingsize", "640");
  EXPECT_EQ(qx_eng3d_getweldingsize(), 2.5f);
  EXPECT_STREQ(qx_field_getnamedkeyvalue(f, "importer_weldingsize"), "640");
  // Detached before it is freed, so that the system module holds no pointer to a dead field.
  qx_sys_setfield(nullptr);
  qx_field_free(f);
  qx_eng3d_state.weldingsize = before;
}
