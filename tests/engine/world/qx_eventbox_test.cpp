// Event boxes: the EVTB chunk both ways with the Python writer and reader
// (byte-identical rewrites, old versions without angles, no VERS, the null
// box, malformed chunks), the size and radius setters, the trigger test's
// samples, the push-out of spheres and moving bodies from solid spheres and
// boxes (turned ones too), and the script bindings with their handle check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_kesbind.h"
#include "qx_test_chunks3d.h"
#include "qx_test_files.h"
#include "qx_test_handles.h"
#include "qx_test_kes.h"

namespace {

// The box in the lines of the Python reader.
std::vector<std::string> evtbtestlines(const qx_teventbox* b) {
  if (!b) return {"null"};
  auto h = qx_test_chunks3dhex;
  return {std::string("box ") + b->name + " | " + std::to_string(b->flags) + " " + std::to_string(b->type) + " " +
          std::to_string(b->collisionid) + " | " + h(b->firstx) + " " + h(b->firsty) + " " + h(b->firstz) + " | " +
          h(b->sizex) + " " + h(b->sizey) + " " + h(b->sizez) + " | " + h(b->radius) + " | " + std::to_string(b->ax) +
          " " + std::to_string(b->ay) + " " + std::to_string(b->az)};
}

std::vector<std::string> evtbtestread(const std::string& file) {
  qx_teventbox* b = nullptr;
  std::vector<std::string> said = qx_test_console([&] { b = qx_eventbox_load(file.c_str()); });
  std::vector<std::string> out = qx_test_chunks3dsaid(said, evtbtestlines(b));
  if (b) {
    EXPECT_EQ(b->x, 0.0f) << "the current position is never read";
    EXPECT_EQ(b->sector, -1);
  }
  qx_eventbox_free(b);
  return out;
}

// A solid (or trigger) box at the origin of the given type and half extent.
qx_teventbox* evtbtestbox(int32_t type, float half, int32_t clid) {
  qx_teventbox* b = qx_eventbox_new();
  qx_eventbox_settype(b, type);
  if (type == QX_EVENTBOX_BOX) qx_eventbox_setsize(b, half, half, half);
  else qx_eventbox_setradius(b, half);
  qx_eventbox_setcollisionid(b, clid);
  qx_eventbox_setfirstpos(b, 0.0f, 0.0f, 0.0f);
  qx_eventbox_enable(b);
  return b;
}

}  // namespace

TEST(qx_eventbox, evtb_both_ways_with_the_python_writer_and_reader) {
  qx_test_folder dir;
  qx_test_kesfresh fresh;
  struct row {
    const char* fixture;
    const char* version;
    bool angles;  // read with its angles
  };
  const row rows[] = {{"box", "5977", true},   {"sphere", "5977", true}, {"box", "5713", false},
                      {"box", "5714", true},   {"box", "none", true}};
  auto named = [](const row& r) { return std::string(r.fixture) + "_" + r.version + ".evt"; };
  // The Python side first: every file written and read, the current form
  // of each fixture, and the null box.
  std::vector<std::vector<std::string>> calls;
  for (const row& r : rows) {
    calls.push_back({"evtb-write", r.fixture, r.version, "0", named(r)});
    calls.push_back({"evtb-read", named(r)});
  }
  for (const char* fixture : {"box", "sphere"})
    calls.push_back({"evtb-write", fixture, "5977", "0", std::string(fixture) + "_current.evt"});
  calls.push_back({"evtb-write", "null", "none", "0", "null.evt"});
  calls.push_back({"evtb-read", "null.evt"});
  const std::vector<std::string> python = qx_test_chunks3dall(calls);
  std::vector<std::vector<std::string>> again;
  for (size_t k = 0; k < std::size(rows); ++k) {
    const row& r = rows[k];
    const std::string file = named(r);
    SCOPED_TRACE(file);
    qx_test_fuzzseed("level_entities", "evtb_" + file, qx_test_readfile(file));
    EXPECT_EQ(evtbtestread(file), qx_test_chunks3dlines(python[2 * k + 1]));
    qx_teventbox* b = qx_eventbox_load(file.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ay != 0, r.angles && std::string(r.fixture) == "box");
    // The engine's rewrite is the current form, angles and all: the same
    // bytes, or (an old file without angles) what Python reads the same.
    qx_eventbox_save(b, ("again_" + file).c_str());
    if (r.angles) EXPECT_EQ(qx_test_readfile("again_" + file), qx_test_readfile(std::string(r.fixture) + "_current.evt"));
    else again.push_back({"evtb-read", "again_" + file});
    qx_eventbox_free(b);
  }
  const std::vector<std::string> reread = qx_test_chunks3dall(again);
  ASSERT_EQ(reread.size(), 1u);
  EXPECT_EQ(reread[0], python[5]) << "the 5713 file rewritten reads as it did";
  // The null box: an empty chunk, read back as a new box.
  qx_teventbox* fresh_box = qx_eventbox_new();
  EXPECT_EQ(evtbtestread("null.evt"), evtbtestlines(fresh_box));
  EXPECT_EQ(evtbtestread("null.evt"), qx_test_chunks3dlines(python.back()));
  qx_eventbox_free(fresh_box);
  EXPECT_EQ(qx_eventbox_load("missing.evt"), nullptr);
}

TEST(qx_eventbox, malformed_chunks_read_as_the_reference_says) {
  qx_test_folder dir;
  qx_test_kesfresh fresh;
  EXPECT_EQ(qx_test_chunks3dcases("evtb_", evtbtestread), 4);
}

TEST(qx_eventbox, sizes_radius_positions_sheet_and_sector) {
  qx_test_folder dir;
  qx_teventbox* b = qx_eventbox_new();
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(qx_eventbox_getname(b), "No_name");
  EXPECT_EQ(qx_eventbox_getradius(b), std::sqrt(30000.0f));
  EXPECT_EQ(qx_eventbox_isenabled(b), 0);
  EXPECT_EQ(qx_eventbox_getcurrentsector(b), -1);
  b->sector = 4;
  EXPECT_EQ(qx_eventbox_getcurrentsector(b), 4) << "the field the level keeps";
  EXPECT_EQ(qx_eventbox_getcurrentsector(nullptr), -1);

  float x = 0, y = 0, z = 0;
  qx_eventbox_setradius(b, 30.0f);
  qx_eventbox_getsize(b, &x, &y, &z);
  EXPECT_NEAR(x, 17.3205f, 1e-4f);
  EXPECT_EQ(x, y);
  EXPECT_EQ(y, z);
  qx_eventbox_setsize(b, -5.0f, 3.0f, 4.0f);
  qx_eventbox_getsize(b, &x, &y, &z);
  EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{0.0f, 3.0f, 4.0f}));
  EXPECT_EQ(qx_eventbox_getradius(b), 5.0f);
  qx_eventbox_setradius(b, -2.0f);
  qx_eventbox_getsize(b, &x, &y, &z);
  EXPECT_EQ((std::vector<float>{qx_eventbox_getradius(b), x, y, z}), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));

  qx_eventbox_setfirstpos(b, 1.0f, 2.0f, 3.0f);
  qx_eventbox_setpos(b, 7.0f, 8.0f, 9.0f);
  qx_eventbox_getfirstpos(b, &x, &y, &z);
  EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  qx_eventbox_getpos(b, &x, &y, &z);
  EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{7.0f, 8.0f, 9.0f}));
  int32_t ax = 0, ay = 0, az = 0;
  qx_eventbox_setang(b, -1, 9000, 5);
  qx_eventbox_getang(b, &ax, &ay, &az);
  EXPECT_EQ((std::vector<int32_t>{ax, ay, az}), (std::vector<int32_t>{-1, 9000, 5})) << "stored unchanged";

  // The sheet is saved, loaded and deep-copied; the owner is told once.
  qx_tfield* sheet = qx_field_new();
  qx_field_insertkey(sheet, "event", "open_door", "");
  qx_eventbox_setfield(b, sheet);
  qx_eventbox_save(b, "sheet.evt");
  qx_teventbox* loaded = qx_eventbox_load("sheet.evt");
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(qx_eventbox_getfield(loaded), nullptr);
  EXPECT_EQ(qx_field_getnbkey(qx_eventbox_getfield(loaded)), 1);
  qx_teventbox* copy = qx_eventbox_copy(loaded);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(qx_eventbox_getfield(copy), qx_eventbox_getfield(loaded));
  EXPECT_EQ(evtbtestlines(copy), evtbtestlines(loaded));
  static int32_t told = 0;
  qx_eventbox_setparentclass(loaded, &told, [](void* owner) { ++*static_cast<int32_t*>(owner); });
  qx_eventbox_free(copy);
  qx_eventbox_free(loaded);
  EXPECT_EQ(told, 1);
  qx_eventbox_free(b);
}

TEST(qx_eventbox, trigger_samples_along_the_move) {
  qx_teventbox* cube = evtbtestbox(QX_EVENTBOX_BOX, 10.0f, 0);
  qx_teventbox* ball = evtbtestbox(QX_EVENTBOX_SPHERE, 10.0f, 0);
  // Half extents 10 at the origin: samples at k/(steps + 1) of the move,
  // bounds included; -1 takes the end point alone.
  struct row {
    qx_teventbox* box;
    float x1, x2;
    int32_t steps;
    int32_t hit;
  };
  const row rows[] = {
      {cube, -20, 20, 0, 0},  {cube, -20, 20, 1, 1},   {cube, -20, 20, 3, 1},  {cube, -20, 20, 4, 0},
      {cube, 0, 5, -1, 1},    {cube, 0, 5, 0, 1},      {cube, 0, 5, 1, 1},     {cube, 0, 5, 7, 1},
      {cube, 0, 50, 0, 1},    {cube, 0, 50, -1, 0},    {cube, 50, 5, -1, 1},   {cube, -40, -30, 0, 0},
      {ball, -20, 20, 0, 1},  {ball, -40, -30, 0, 0},  {ball, 15, 40, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.x1) + " -> " + std::to_string(r.x2) + " steps " + std::to_string(r.steps));
    EXPECT_EQ(qx_eventbox_test(r.box, r.x1, 0, 0, r.x2, 0, 0, 0.0f, r.steps), r.hit);
  }
  // Turned a quarter about y, a long box lies along z.
  qx_eventbox_setsize(cube, 30.0f, 5.0f, 5.0f);
  qx_eventbox_setang(cube, 0, 2048, 0);
  EXPECT_EQ(qx_eventbox_test(cube, 0, 0, 20, 0, 0, 25, 0.0f, 0), 1);
  EXPECT_EQ(qx_eventbox_test(cube, 20, 0, 0, 25, 0, 0, 0.0f, 0), 0);
  // Only an enabled trigger of a known type is met.
  qx_eventbox_setang(cube, 0, 0, 0);
  qx_eventbox_disable(cube);
  EXPECT_EQ(qx_eventbox_test(cube, 0, 0, 0, 1, 0, 0, 0.0f, 0), 0);
  qx_eventbox_enable(cube);
  qx_eventbox_setcollisionid(cube, 2);
  EXPECT_EQ(qx_eventbox_test(cube, 0, 0, 0, 1, 0, 0, 0.0f, 0), 0);
  qx_eventbox_setcollisionid(cube, 0);
  qx_eventbox_settype(cube, 2);
  EXPECT_EQ(qx_eventbox_test(cube, 0, 0, 0, 1, 0, 0, 0.0f, 0), 0);
  EXPECT_EQ(qx_eventbox_test(nullptr, 0, 0, 0, 1, 0, 0, 0.0f, 0), 0);
  qx_eventbox_free(cube);
  qx_eventbox_free(ball);
}

namespace {

struct evtbtestmove {
  int32_t hit;
  float out[3];
  float normal[3];
};

evtbtestmove evtbtestsphere(qx_teventbox* b, int32_t mask, float x, float y, float z, float r) {
  evtbtestmove m{};
  m.hit = qx_eventbox_testcol3dsphere(b, mask, x, y, z, r, &m.out[0], &m.out[1], &m.out[2], &m.normal[0],
                                      &m.normal[1], &m.normal[2]);
  return m;
}

evtbtestmove evtbtestcylinder(qx_teventbox* b, int32_t mask, const float from[3], const float to[3], float r) {
  evtbtestmove m{};
  std::copy(to, to + 3, m.out);
  m.hit = qx_eventbox_testcol3dcylinder(b, mask, from[0], from[1], from[2], r, &m.out[0], &m.out[1], &m.out[2],
                                        &m.normal[0], &m.normal[1], &m.normal[2]);
  return m;
}

void evtbtestnear(const float got[3], const float want[3], float tolerance) {
  for (int32_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << "axis " << k;
}

}  // namespace

TEST(qx_eventbox, solid_boxes_push_spheres_out) {
  qx_teventbox* ball = evtbtestbox(QX_EVENTBOX_SPHERE, 10.0f, 6);
  qx_teventbox* cube = evtbtestbox(QX_EVENTBOX_BOX, 10.0f, 6);
  // A contact puts the sphere at base + reach along dir, normalised by the
  // approximate square root; without one, the outputs keep the position
  // and (0, -1, 0).
  struct row {
    qx_teventbox* box;
    float p[3], r;
    int32_t hit;
    float base[3], dir[3], reach;
  };
  const row rows[] = {
      {ball, {12, 0, 0}, 5, 1, {0, 0, 0}, {12, 0, 0}, 15},
      {ball, {0, 0, 0}, 5, 1, {0, 0, 0}, {1, 0, 0}, 15},  // at the centre: pushed along x
      {ball, {0, -9, 0}, 5, 1, {0, 0, 0}, {0, -9, 0}, 15},
      {ball, {16, 0, 0}, 5, 0, {}, {}, 0},
      {cube, {12, 0, 0}, 5, 1, {10, 0, 0}, {1, 0, 0}, 5},    // a face: its normal exactly
      {cube, {0, 0, -13}, 5, 1, {0, 0, -10}, {0, 0, -1}, 5},
      {cube, {12, 12, 0}, 5, 1, {10, 10, 0}, {2, 2, 0}, 5},  // the edge along z
      {cube, {16, 0, 0}, 5, 0, {}, {}, 0},                   // clear of the faces
      {cube, {14, 14, 14}, 5, 0, {}, {}, 0},                 // near the corner, clear of it
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.p[0]) + " " + std::to_string(r.p[1]) + " " + std::to_string(r.p[2]));
    const evtbtestmove m = evtbtestsphere(r.box, 2, r.p[0], r.p[1], r.p[2], r.r);
    EXPECT_EQ(m.hit, r.hit);
    float out[3], normal[3] = {0.0f, -1.0f, 0.0f};
    std::copy(r.p, r.p + 3, out);
    if (r.hit) {
      const float square = r.dir[0] * r.dir[0] + r.dir[1] * r.dir[1] + r.dir[2] * r.dir[2];
      const bool axis = square == 1.0f;
      for (int32_t k = 0; k < 3; ++k) {
        normal[k] = axis ? r.dir[k] : r.dir[k] / qx_driver_fastsqrt(square);
        out[k] = r.base[k] + r.reach * normal[k];
      }
    }
    evtbtestnear(m.out, out, 1e-4f);
    evtbtestnear(m.normal, normal, 1e-6f);
  }
  // No shared bit, disabled, null: no contact, the outputs at their first values.
  const evtbtestmove other = evtbtestsphere(cube, 1, 12, 0, 0, 5);
  EXPECT_EQ(other.hit, 0);
  evtbtestnear(other.out, rows[4].p, 0.0f);
  qx_eventbox_disable(cube);
  EXPECT_EQ(evtbtestsphere(cube, 6, 12, 0, 0, 5).hit, 0);
  EXPECT_EQ(evtbtestsphere(nullptr, 6, 12, 0, 0, 5).hit, 0);
  qx_eventbox_enable(cube);

  // A box turned about one axis pushes as the unturned one, turned: the
  // same case with the sphere's position and the expected answer turned
  // alike.
  qx_eventbox_setsize(cube, 20.0f, 10.0f, 10.0f);
  qx_eventbox_setfirstpos(cube, 100.0f, 0.0f, 50.0f);
  const float local[3] = {22, 3, 0}, want[3] = {25, 3, 0};
  const int32_t turns[][3] = {{0, 0, 0}, {0, 2048, 0}, {0, 1000, 0}, {700, 0, 0}, {0, 0, 5000}};
  for (const auto& t : turns) {
    SCOPED_TRACE(std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]));
    qx_eventbox_setang(cube, t[0], t[1], t[2]);
    float p[3], o[3], n[3];
    qx_eng3d_rotatepoint3d(local[0], local[1], local[2], t[0], t[1], t[2], &p[0], &p[1], &p[2]);
    qx_eng3d_rotatepoint3d(want[0], want[1], want[2], t[0], t[1], t[2], &o[0], &o[1], &o[2]);
    qx_eng3d_rotatepoint3d(1, 0, 0, t[0], t[1], t[2], &n[0], &n[1], &n[2]);
    const float at[3] = {p[0] + 100.0f, p[1], p[2] + 50.0f}, out[3] = {o[0] + 100.0f, o[1], o[2] + 50.0f};
    const evtbtestmove m = evtbtestsphere(cube, 2, at[0], at[1], at[2], 5.0f);
    EXPECT_EQ(m.hit, 1);
    evtbtestnear(m.out, out, 1e-3f);
    evtbtestnear(m.normal, n, 1e-3f);
  }
  qx_eventbox_free(ball);
  qx_eventbox_free(cube);
}

// The screen a level's sphere test puts before each box: wherever it says
// apart, the test finds no contact and leaves the outputs as given; at the
// edge of reach, where the test's fast square root decides, it leaves the
// test to decide, and far away it does say apart.
TEST(qx_eventbox, a_box_screened_as_apart_is_never_touched) {
  qx_teventbox* ball = evtbtestbox(QX_EVENTBOX_SPHERE, 10.0f, 6);
  qx_teventbox* cube = evtbtestbox(QX_EVENTBOX_BOX, 10.0f, 6);
  qx_eventbox_setsize(cube, 10.0f, 4.0f, 7.0f);
  qx_eventbox_setang(cube, 300, 1200, 0);
  std::mt19937 rng(91);
  std::uniform_real_distribution<double> unit(-1.0, 1.0), step(-3e-5, 3e-5), radius(0.5, 12.0);
  int32_t screened = 0;
  for (qx_teventbox* b : {ball, cube})
    for (int32_t i = 0; i < 20000; ++i) {
      double d[3] = {unit(rng), unit(rng), unit(rng)};
      const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      if (l < 1e-3) continue;
      const float r = static_cast<float>(radius(rng));
      const double at = (r + b->radius) * (1.0 + step(rng)) / l;
      const float x = static_cast<float>(d[0] * at), y = static_cast<float>(d[1] * at), z = static_cast<float>(d[2] * at);
      if (!qx_eventbox_surelyapart(b, x, y, z, r)) continue;
      ++screened;
      const evtbtestmove m = evtbtestsphere(b, 2, x, y, z, r);
      ASSERT_EQ(m.hit, 0) << x << " " << y << " " << z << " " << r;
      const float same[3] = {x, y, z}, down[3] = {0.0f, -1.0f, 0.0f};
      evtbtestnear(m.out, same, 0.0f);
      evtbtestnear(m.normal, down, 0.0f);
    }
  EXPECT_GT(screened, 10000) << "the edge cases are screened on the far side";
  EXPECT_TRUE(qx_eventbox_surelyapart(ball, 100.0f, 0.0f, 0.0f, 5.0f));
  EXPECT_FALSE(qx_eventbox_surelyapart(ball, 14.0f, 0.0f, 0.0f, 5.0f));
  EXPECT_FALSE(qx_eventbox_surelyapart(nullptr, 100.0f, 0.0f, 0.0f, 5.0f));
  EXPECT_FALSE(qx_eventbox_surelyapart(ball, 1e30f, 0.0f, 0.0f, 5.0f)) << "squares a float cannot hold";
  qx_eventbox_free(ball);
  qx_eventbox_free(cube);
}

TEST(qx_eventbox, moving_bodies_stop_at_solid_boxes) {
  qx_teventbox* ball = evtbtestbox(QX_EVENTBOX_SPHERE, 10.0f, 1);
  qx_teventbox* cube = evtbtestbox(QX_EVENTBOX_BOX, 10.0f, 1);
  const float tol = 1e-4f;
  struct row {
    qx_teventbox* box;
    float from[3], to[3], r;
    int32_t hit;
    float out[3], normal[3];
  };
  const row rows[] = {
      // Through the sphere's centre: pushed along x, never NaN.
      {ball, {-30, 0, 0}, {30, 0, 0}, 2, 1, {12, 0, 0}, {1, 0, 0}},
      {ball, {-30, 5, 0}, {30, 5, 0}, 2, 1, {0, 12 * 5 / qx_driver_fastsqrt(25), 0}, {0, 5 / qx_driver_fastsqrt(25), 0}},
      {ball, {-30, 20, 0}, {30, 20, 0}, 2, 0, {30, 20, 0}, {0, -1, 0}},
      // Stopped at the -x face, then kept a radius clear of it.
      {cube, {-30, 0, 0}, {30, 0, 0}, 2, 1, {-12, 0, 0}, {-1, 0, 0}},
      {cube, {0, 40, 1}, {0, -40, 1}, 2, 1, {0, 12, 1}, {0, 1, 0}},
      // Ending against the face without crossing it: no stop, but pushed clear.
      {cube, {-30, 0, 0}, {-11, 0, 0}, 2, 0, {-12, 0, 0}, {0, -1, 0}},
      {cube, {-30, 30, 0}, {-20, 30, 0}, 2, 0, {-20, 30, 0}, {0, -1, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.from[0]) + "," + std::to_string(r.from[1]) + " -> " + std::to_string(r.to[0]) +
                 "," + std::to_string(r.to[1]));
    const evtbtestmove m = evtbtestcylinder(r.box, 1, r.from, r.to, r.r);
    EXPECT_EQ(m.hit, r.hit);
    evtbtestnear(m.out, r.out, tol);
    evtbtestnear(m.normal, r.normal, 1e-3f);
  }
  const float from[3] = {-30, 0, 0}, to[3] = {30, 0, 0};
  const evtbtestmove masked = evtbtestcylinder(cube, 2, from, to, 2);
  EXPECT_EQ(masked.hit, 0);
  evtbtestnear(masked.out, to, 0.0f);
  qx_eventbox_free(ball);
  qx_eventbox_free(cube);
}

namespace {

#define QX_TEST_NAME(fn) #fn,
const char* const kEventboxListed[] = {QX_EVENTBOX_GFUNCS(QX_TEST_NAME)};
#undef QX_TEST_NAME
#define QX_TEST_KIND(fn) qx_kes_bindkind<fn>,
const int32_t kEventboxKinds[] = {QX_EVENTBOX_GFUNCS(QX_TEST_KIND)};
#undef QX_TEST_KIND

}  // namespace

// Seven pointer results and one float; int for the rest. Every operation
// that takes a box reports a freed one, an address inside a live one and
// null, but saving a chunk, which writes the null box.
TEST(qx_eventbox_script, thirty_five_operations_registered_and_only_live_boxes_taken) {
  ASSERT_EQ(std::size(kEventboxListed), 35u);
  const std::vector<std::string> pointers = {"qx_eventbox_getparentclass", "qx_eventbox_new",  "qx_eventbox_load",
                                             "qx_eventbox_loadchunck",     "qx_eventbox_copy", "qx_eventbox_getname",
                                             "qx_eventbox_getfield"};
  for (size_t i = 0; i < std::size(kEventboxListed); ++i) {
    const std::string name = kEventboxListed[i];
    const bool pointer = std::find(pointers.begin(), pointers.end(), name) != pointers.end();
    EXPECT_EQ(kEventboxKinds[i], pointer ? QX_KES_VOID : name == "qx_eventbox_getradius" ? QX_KES_FLOAT : QX_KES_INT)
        << name;
  }

  qx_test_kesfresh fresh;
  // The collision bindings write the destination and the normal back.
  qx_tkesclass* c = fresh.assemble("Boxes",
                                   "callcfunction qx_eventbox_new\n"
                                   "mov $a4, $a0\n"
                                   "callcfunction qx_eventbox_setradius, $a4, 10.0\n"
                                   "callcfunction qx_eventbox_settype, $a4, 1\n"
                                   "callcfunction qx_eventbox_setcollisionid, $a4, 3\n"
                                   "callcfunction qx_eventbox_enable, $a4\n"
                                   "mov $f10, 30.0\n"
                                   "mov $f11, 0.0\n"
                                   "mov $f12, 0.0\n"
                                   "callcfunction qx_eventbox_testcol3dcylinder, $a4, 1, -30.0, 0.0, 0.0, 2.0, $f10, "
                                   "$f11, $f12, $f13, $f14, $f15\n"
                                   "mov $d5, $d0\n"
                                   "callcfunction qx_eventbox_test, $a4, -20.0, 0.0, 0.0, 20.0, 0.0, 0.0, 0.0, 0\n"
                                   "mov $d6, $d0\n"
                                   "callcfunction qx_eventbox_free, $a4\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_eventbox_ginstall(c);
  EXPECT_TRUE(qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); }).empty());
  EXPECT_EQ(qx_kes_getvariableint(3 * 5), 1);
  EXPECT_NEAR(qx_kes_getvariablefloat(3 * 10 + 1), 12.0f, 0.05f);
  EXPECT_EQ(qx_kes_getvariablefloat(3 * 13 + 1), 1.0f);
  EXPECT_EQ(qx_kes_getvariableint(3 * 6), 0) << "a solid box is no trigger";

  qx_teventbox* kept = qx_eventbox_new();
  qx_teventbox* freed = qx_eventbox_new();
  qx_eventbox_free(freed);
  const std::vector<std::string> makers = {
      "qx_eventbox_ginstall", "qx_eventbox_new", "qx_eventbox_load", "qx_eventbox_loadchunck",
      "qx_eventbox_savechunck"};
  qx_test_handlesrefused(qx_eventbox_ginstall, kEventboxListed, makers,
                         {qx_to32(freed), qx_to32(kept) + 4, 0}, "qx_eventbox", 0, {"qx_eventbox_save"});
  EXPECT_STREQ(qx_eventbox_getname(kept), "No_name") << "the live record untouched";
  qx_eventbox_free(kept);
}
