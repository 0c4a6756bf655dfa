// The point-array transforms on arrays of the script arena, their checks of
// the block's arrays, the script bindings' refusal of records that do not
// lie whole in the arena, and the sphere classification on worked cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qx_arena.h"
#include "qx_eng3d.h"
#include "qx_mem.h"
#include "qx_test_kes.h"
#include "qx_test_screen.h"

namespace {

// Three arrays of n points and a matrix, in the arena.
struct arrays {
  float* source;
  float* destination;
  float* screen;
  qx_tmatrix* matrix;
  // The transforms' parameter record. It names the other four by 32-bit arena address, which is
  // why they are allocated in the arena and not on the stack.
  qx_tvertextransform* block;
  explicit arrays(int32_t n) {
    // A point is three packed floats, so 12 bytes each.
    source = static_cast<float*>(qx_mem_clearalloc(12 * n, "test", __LINE__));
    destination = static_cast<float*>(qx_mem_clearalloc(12 * n, "test", __LINE__));
    screen = static_cast<float*>(qx_mem_clearalloc(12 * n, "test", __LINE__));
    matrix = qx_eng3d_newmatrix();
    block = static_cast<qx_tvertextransform*>(qx_mem_clearalloc(sizeof(qx_tvertextransform), "test", __LINE__));
    *block = {qx_to32(source), qx_to32(destination), qx_to32(screen), qx_to32(matrix), n, 0, 0, 0, 0, 0, 0, 0, 0};
  }
  // Owns all five allocations and returns them when the test's local goes out of scope, also when
  // an ASSERT leaves the test early.
  ~arrays() {
    qx_mem_dealloc(source, "test", __LINE__);
    qx_mem_dealloc(destination, "test", __LINE__);
    qx_mem_dealloc(screen, "test", __LINE__);
    qx_eng3d_freematrix(matrix);
    qx_mem_dealloc(block, "test", __LINE__);
  }
};

}  // namespace

class qx_eng3dpoints : public qx_test_screen {
 protected:
  void SetUp() override {
    qx_test_screen::SetUp();
    qx_screen_insertmode(640, 480, 16, 0, nullptr, nullptr, "ddraw5");
    setmode(640, 480, 16);
    // With 480 rows and the field of view set below, the projection factor is 2 / 480, so at depth
    // 1 one unit covers 240 pixels. The worked numbers in the tests rest on this box.
    qx_eng3d_setclipping(0, 639, 0, 479, 32767);
    // The field of view outlives the pipeline (the editor's views set
    // their own): these tests project with the default one.
    qx_eng3d_setfov(2048);
  }
};

TEST_F(qx_eng3dpoints, transforms_rotate_translate_blend_and_project) {
  arrays a(2);
  qx_eng3d_angletomatrixyzx(a.matrix, 0, 0, 2048);  // z quarter turn: (x, y) -> (y, -x)
  const float src[6] = {1, 2, 0.25f, 4, -5, 6};
  std::memcpy(a.source, src, sizeof src);
  a.block->tx = 10, a.block->ty = 20, a.block->tz = 0;
  a.block->centrex = 320, a.block->centrey = 240;
  const float f = qx_eng3d_getgenericfov();
  // The first point (1, 2) turns to (2, -1) and moves to (12, 19). The second, (4, -5, 6), ends at
  // (5, 16), and its screen x is 5 * 240 / 6 + 320 = 520.
  qx_eng3d_rotatepts2d(a.block);
  EXPECT_FLOAT_EQ(a.destination[0], 12); EXPECT_FLOAT_EQ(a.destination[1], 19);
  EXPECT_FLOAT_EQ(a.destination[2], 0.25f);
  // Closer than z = 1: projected as at 1, its own z kept.
  EXPECT_FLOAT_EQ(a.screen[0], 12 / f + 320); EXPECT_FLOAT_EQ(a.screen[1], 19 / f + 240);
  EXPECT_EQ(a.screen[2], 0.25f);
  EXPECT_FLOAT_EQ(a.screen[3], (-5 + 10) / (6 * f) + 320);
  // Blends: 0 leaves the destination, 1 is the plain transform.
  const float kept[6] = {7, 7, 7, 8, 8, 8};
  std::memcpy(a.destination, kept, sizeof kept);
  // With weight 0 the old destination must survive bit for bit, hence memcmp and not a tolerance.
  a.block->blend = 0;
  qx_eng3d_rotateblendpts3d(a.block);
  EXPECT_EQ(0, std::memcmp(a.destination, kept, sizeof kept));
  a.block->blend = 1;
  qx_eng3d_rotateblendpts3d(a.block);
  EXPECT_FLOAT_EQ(a.destination[3], -5 + 10); EXPECT_FLOAT_EQ(a.destination[4], -4 + 20);
  a.block->blend = 0.5f;
  // This variant translates without rotating: the target x is 4 + 10 = 14, blended half and half
  // with the 5 left by the call before, giving 9.5. The order of these calls therefore matters.
  qx_eng3d_rotateblendpts3dfix(a.block);
  EXPECT_FLOAT_EQ(a.destination[3], (5 + 14) / 2.0f);
  // Normals are rotated but not translated: (1, 2) becomes (2, -1) although tx and ty are still
  // set.
  qx_eng3d_rotatenorm3d(a.block);
  EXPECT_FLOAT_EQ(a.destination[0], 2); EXPECT_FLOAT_EQ(a.destination[1], -1);
  qx_eng3d_rotatepts3dfix(a.block);
  EXPECT_FLOAT_EQ(a.destination[4], 15);
  // morph3d: source = destination + (screen - destination) morph.
  const float b[6] = {1, 1, 1, 3, 3, 3};
  // The screen array serves as the second shape here, and the result goes to source: 7 + (1 - 7) *
  // 0.25 = 5.5. This overwrites the input points, so it has to be the last step.
  std::memcpy(a.screen, b, sizeof b);
  std::memcpy(a.destination, kept, sizeof kept);
  a.block->morph = 0.25f;
  qx_eng3d_morph3d(a.block);
  EXPECT_FLOAT_EQ(a.source[0], 7 - 6 * 0.25f); EXPECT_FLOAT_EQ(a.source[5], 8 - 5 * 0.25f);
}

TEST_F(qx_eng3dpoints, arrays_outside_the_arena_or_too_short_are_refused) {
  arrays a(4);
  // Identity and zero translation make the first destination x equal the source's 1, so a 0 after
  // a call means that nothing was transformed.
  qx_eng3d_matrixsetidentity(a.matrix);
  const float src[3] = {1, 2, 3};
  std::memcpy(a.source, src, sizeof src);
  // Each row spoils one field of an otherwise valid block, so a refusal can be traced to that
  // field alone.
  struct row {
    const char* what;
    void (*set)(qx_tvertextransform*);
  };
  // The count 0x7FFFFFFF times 12 bytes does not fit in 32 bits, so a size check that wraps would
  // let it through. In the last row the start is inside, but four points need 48 bytes and only 24
  // remain.
  const row rows[] = {
      {"destination outside", [](qx_tvertextransform* t) { t->destination = 64; }},
      {"screen outside", [](qx_tvertextransform* t) { t->screen = 64; }},
      {"matrix null", [](qx_tvertextransform* t) { t->matrix = 0; }},
      {"count negative", [](qx_tvertextransform* t) { t->count = -1; }},
      {"count past the arena", [](qx_tvertextransform* t) { t->count = 0x7FFFFFFF; }},
      {"array ending past the arena",
       [](qx_tvertextransform* t) { t->screen = static_cast<qx_addr32>(qx_arena_end() - 24); }},
  };
  for (const row& r : rows) {
    qx_tvertextransform saved = *a.block;
    r.set(a.block);
    // Clears all four points, so a result from an earlier row cannot pass for a write by this one.
    std::memset(a.destination, 0, 48);
    qx_eng3d_rotatepts2d(a.block);
    EXPECT_EQ(a.destination[0], 0) << r.what;
    *a.block = saved;
  }
  // The control case: without it, a transform that refused everything would pass the rows above.
  qx_eng3d_rotatepts2d(a.block);
  EXPECT_EQ(a.destination[0], 1) << "the block as it was works";
  qx_eng3d_rotatepts3d(nullptr);
}

TEST_F(qx_eng3dpoints, sphere_classification) {
  struct row {
    const char* what;
    float x, y, z, r;
    int32_t flags;
  };
  // The near plane is at 1: 0.5 + 0.6 crosses it, while 0.5 + 0.5 only touches it and counts as
  // hidden. At depth 200 the left edge lies at 200 * 320 / 240 = 266.7 and the bottom edge at 200,
  // so those two spheres sit on their edges.
  const row rows[] = {
      {"in front, inside", 0, 0, 10, 1, 0x2000},
      {"reaching past the near plane", 0, 0, 0.5f, 0.6f, 0x2000 | 0x1000},
      {"behind", 0, 0, -3, 1, 0},
      {"wholly before the near plane", 0, 0, 0.5f, 0.5f, 0},
      {"beyond far z", 0, 0, 40000, 10, 0},
      {"reaching far z", 0, 0, 32760, 10, 0x2000 | 0x1000},
      {"straddling the left edge", -2.67f * 100, 0, 200, 10, 0x2000 | 0x400},
      {"straddling the bottom edge", 0, 2.0f * 100, 200, 10, 0x2000 | 0x800},
      {"off to the right", 3000, 0, 200, 10, 0},
  };
  for (const row& r : rows) EXPECT_EQ(qx_eng3d_checkspherevisibility(0, 0, 0, nullptr, r.x, r.y, r.z, r.r), r.flags) << r.what;
  // Through a matrix: a half turn about y puts a point behind into view.
  qx_tmatrix m;
  // The half turn negates x and z, so (0, 0, -10) lands at depth 10.
  qx_eng3d_angletomatrixyzx(&m, 0, 4096, 0);
  EXPECT_EQ(qx_eng3d_checkspherevisibility(0, 0, 0, &m, 0, 0, -10, 1), 0x2000);
  // The camera position is subtracted before the turn: 15 - 5 = 10 becomes -10, which is behind
  // the camera.
  EXPECT_EQ(qx_eng3d_checkspherevisibility(5, 5, 5, &m, 5, 5, 15, 1), 0);
}

class qx_eng3dbind : public qx_eng3dpoints {};

TEST_F(qx_eng3dbind, records_must_lie_whole_in_the_arena) {
  qx_test_kesfresh fresh;  // gone before the driver stops
  arrays a(1);
  qx_eng3d_matrixsetidentity(a.matrix);
  const float src[3] = {1, 2, 3};
  std::memcpy(a.source, src, sizeof src);
  const std::string block = std::to_string(qx_to32(a.block));
  const std::string matrix = std::to_string(qx_to32(a.matrix));
  // 8 bytes before the arena's end: a first byte inside, the record not.
  const std::string edge = std::to_string(static_cast<qx_addr32>(qx_arena_end() - 8));
  // Results arrive in $f0 or $d0, so the script copies each one away before another call can
  // replace it.
  qx_tkesclass* c = fresh.assemble("Points",
                                   ("callcfunction qx_eng3d_rotatepts3d, " + block + "\n" +
                                    "callcfunction qx_eng3d_rotatepts3d, 64\n" +
                                    "callcfunction qx_eng3d_matrixsetidentity, " + edge + "\n" +
                                    "callcfunction qx_eng3d_matrixgetcell, " + edge + ", 0\n" +
                                    "mov $f9, $f0\n" +
                                    "callcfunction qx_eng3d_matrixgetcell, " + matrix + ", 4\n" +
                                    "mov $f10, $f0\n" +
                                    "callcfunction qx_eng3d_mulmatrix, " + matrix + ", " + edge + ", " + matrix + "\n" +
                                    "callcfunction qx_eng3d_getspline, 1, 64, 64, 4, 64\n" +
                                    "mov $d11, 100\n" +
                                    "mov $d12, 8000\n" +
                                    "callcfunction qx_eng3d_prepinterpolang, $d11, $d12\n" +
                                    "callcfunction qx_eng3d_getargument, 1.0, -0.5\n" +
                                    "mov $d13, $d0\n" +
                                    "end 0\n")
                                       .c_str());
  ASSERT_NE(c, nullptr);
  qx_eng3d_ginstall(c);
  // A refused call does not stop the script: it still runs to its end and returns 0, which lets
  // one run cover all the cases.
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_EQ(a.destination[0], 1) << "the block in the arena transforms";
  // Variables are read by slot, three to a number: $d11 is slot 33 and $f9 is slot 3 * 9 + 1 = 28.
  EXPECT_EQ(qx_kes_getvariablefloat(28), 0.0f) << "$f9";
  EXPECT_EQ(qx_kes_getvariablefloat(31), 1.0f) << "$f10: the identity's centre";
  EXPECT_EQ(a.matrix->m[0], 1.0f) << "the product with a refused matrix did nothing";
  // The first angle gains a full turn, 100 + 8192 = 8292, so that going to 8000 takes 292 units
  // instead of 7900.
  EXPECT_EQ(qx_kes_getvariableint(33), 8292) << "$d11 written back";
  EXPECT_EQ(qx_kes_getvariableint(36), 8000) << "$d12";
  // The arctangent of -0.5 / 1.0 is about -26.57 degrees, or -604.5 units of 8192 to the turn.
  EXPECT_EQ(qx_kes_getvariableint(39), -605) << "$d13: two floats in, an int out";
  size_t reports = 0;
  // Whole lines are counted, one per refused call; the spline has several bad arrays but reports
  // once.
  for (const std::string& l : lines) reports += l == "  Error C file:\"../../sources/qx_eng3d.cpp\"";
  EXPECT_EQ(reports, 5u) << "the block outside, the matrix at the edge (set, get, product), the spline's arrays";
}
