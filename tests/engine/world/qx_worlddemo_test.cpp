// The world demo's route, headless: the world goes through its file
// unchanged, frame 40 is the pinned picture, every sector a ray from the
// camera first meets is drawn and nothing out of the unlocked reach is, no
// pixel of the room behind the locked doorway reaches the screen, and the
// route run by scripts through the world's operations draws the same frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../../../tools/qx_worlddemo.h"
#include "qx_kes.h"
#include "qx_test_eng3d.h"
#include "qx_test_files.h"
#include "qx_test_game.h"
#include "qx_test_kes.h"
#include "qx_test_world3d.h"

namespace {

class qx_worlddemo : public qx_test_eng3d {
 protected:
  // The world file of each test in a folder of its own.
  qx_test_folder dir;
  void SetUp() override {
    qx_test_eng3d::SetUp();
    // As the demo program sets the pipeline up, so that its frames are these.
    qx_eng3d_install(0x10, 0);
    qx_eng3d_setclipping(0, 639, 0, 479, 32767);
    qx_eng3d_setbackgroundcolor(0, 0, 0);
  }
  void TearDown() override {
    release();
    qx_test_eng3d::TearDown();
  }
  void release() {
    if (world) qx_worlddemo_close(world);
    world = nullptr;
  }
  // A new world ready to draw, in the place of the last one (the renderer
  // holds one world's materials): read back from its file unless built is
  // asked.
  qx_tworld3d* ready(bool built = false) {
    release();
    if (built) {
      world = qx_worlddemo_build();
      qx_worlddemo_ready(world);
    } else {
      world = qx_worlddemo_open("demo.wrld");
      EXPECT_NE(world, nullptr);
    }
    return world;
  }
  // The frames' CRCs of ticks 0..last.
  static std::vector<uint32_t> fly(qx_tworld3d* w, int32_t last) {
    std::vector<uint32_t> crcs;
    for (int32_t k = 0; k <= last; ++k) {
      qx_worlddemo_frame(w, k);
      crcs.push_back(qx_worlddemo_crc());
    }
    return crcs;
  }
  qx_tworld3d* world = nullptr;
};

// The room in which the ray from c along v first meets a wall, the floor,
// the ceiling or the pillar, doorways passing it on unless locked; -2 when
// it passes too near a doorway's edge to tell.
int32_t wdemoray(int32_t room, const double c[3], const double v[3]) {
  const double in = qx_worlddemo_half - 2 * qx_worlddemo_wall;
  const double hy = qx_worlddemo_height - 2 * qx_worlddemo_wall;
  double t = 0;
  for (int32_t step = 0; step < 16; ++step) {
    float fx, fz;
    qx_worlddemo_centre(room, &fx, &fz);
    const double centre[3] = {fx, 0, fz}, half[3] = {in, hy, in};
    if (room == 1) {
      // The pillar: a slab test against its box.
      const double lo[3] = {fx - 62.0, -hy, fz - 12.0}, hi[3] = {fx - 38.0, hy, fz + 12.0};
      double t0 = 0, t1 = 1e300;
      for (int32_t a = 0; a < 3; ++a) {
        if (v[a] == 0) {
          if (c[a] < lo[a] || c[a] > hi[a]) t1 = -1;
          continue;
        }
        double ta = (lo[a] - c[a]) / v[a], tb = (hi[a] - c[a]) / v[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta), t1 = std::min(t1, tb);
      }
      if (t0 <= t1 && t1 > t) {
        // Before the room's exit it is the pillar: the same room either way.
        return room;
      }
    }
    double exit = 1e300;
    int32_t axis = -1;
    for (int32_t a = 0; a < 3; ++a) {
      if (v[a] == 0) continue;
      const double wall = centre[a] + (v[a] > 0 ? half[a] : -half[a]);
      const double ta = (wall - c[a]) / v[a];
      if (ta > t && ta < exit) exit = ta, axis = a;
    }
    if (axis != 0 && axis != 2) return room;
    const int32_t sign = v[axis] > 0 ? 1 : -1;
    int32_t next = -1;
    bool locked = false;
    for (const qx_worlddemo_door& d : qx_worlddemo_doors) {
      const int32_t towards = d.axis == 0 ? 1 : -1;
      if (d.axis != axis) continue;
      if (d.a == room && sign == towards) next = d.b, locked = room == qx_worlddemo_lockedfrom;
      if (d.b == room && sign == -towards) next = d.a;
    }
    if (next < 0) return room;
    // The doorway, checked on both faces of the wall.
    const int32_t along = axis == 0 ? 2 : 0;
    bool through = true;
    for (double depth : {0.0, 4.0 * qx_worlddemo_wall}) {
      const double te = exit + depth / std::fabs(v[axis]);
      const double a = c[along] + v[along] * te - centre[along], y = c[1] + v[1] * te;
      const double top = qx_worlddemo_doortop;
      if (std::fabs(std::fabs(a) - qx_worlddemo_doorhalf) < 1.5 || std::fabs(y - top) < 1.5) return -2;
      through = through && std::fabs(a) < qx_worlddemo_doorhalf && y > top;
    }
    if (!through || locked) return room;
    room = next;
    t = exit;
  }
  return room;
}

bool wdemodrawn(qx_tworld3d* w, int32_t s) { return (w->sectors[s].flags & QX_WORLD3DSECTOR_DRAWN) != 0; }

}  // namespace

TEST_F(qx_worlddemo, frame_40_of_the_route_is_the_pinned_picture_and_the_file_changes_nothing) {
  qx_tworld3d* w = ready();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(qx_world3d_getnbsector(w), qx_worlddemo_rooms);
  for (const char* name : {"water", "water0", "water1", "water2"})
    EXPECT_NE(qx_world3d_getnamedmaterial3d(w, name), nullptr) << name;
  const std::vector<uint32_t> read = fly(w, 40);
  qx_eng3d_flush();
  const std::string png = qx_test_game::framepath("40");
  EXPECT_TRUE(qx_test_game::saveframe(png)) << png;
  EXPECT_EQ(read[40], 0x213c681au) << "frame 40 written to " << png;
  // The world as built, without the file between, draws the same frames.
  EXPECT_EQ(fly(ready(true), 40), read);
  // The frames move: every tick a new picture along the row of rooms.
  for (int32_t k = 1; k <= 40; ++k) EXPECT_NE(read[k], read[k - 1]) << k;
}

TEST_F(qx_worlddemo, drawn_rooms_hold_every_room_a_ray_meets_and_stay_within_the_unlocked_reach) {
  qx_tworld3d* w = ready();
  ASSERT_NE(w, nullptr);
  int32_t rays = 0, beyond = 0;
  for (int32_t k = 0; k < qx_worlddemo_frames; k += 3) {
    qx_worlddemo_frame(w, k);
    const int32_t room = qx_world3d_getcurrentsector(w);
    const qx_worlddemo_pose p = qx_worlddemo_route(k);
    const std::vector<bool> reach = qx_test_world3dreach(w, room);
    for (int32_t s = 0; s < w->sectorcount; ++s)
      if (wdemodrawn(w, s)) {
        EXPECT_TRUE(reach[s]) << "tick " << k << " drew room " << s;
      }
    EXPECT_FALSE(wdemodrawn(w, qx_worlddemo_lockedto)) << "tick " << k;
    const double c[3] = {p.x, p.y, p.z};
    for (int32_t i = 0; i < 64; ++i)
      for (int32_t j = 0; j < 48; ++j) {
        double v[3];
        qx_test_world3dgridray(w, i, j, v);
        const int32_t hit = wdemoray(room, c, v);
        if (hit < 0) continue;
        ++rays, beyond += hit != room;
        ASSERT_TRUE(wdemodrawn(w, hit)) << "tick " << k << " in room " << room << ": the ray of cell (" << i << ", "
                                         << j << ") meets room " << hit << ", not drawn";
      }
  }
  EXPECT_GT(rays, 20 * 3000);
  EXPECT_GT(beyond, 2000) << "the route should look through doorways";
}

TEST_F(qx_worlddemo, no_pixel_of_the_room_behind_the_locked_doorway_reaches_the_screen) {
  // Each flight on a world of its own: the water's ring goes on from where
  // the last flight left it.
  const int32_t last = qx_worlddemo_frames - 1;
  qx_tworld3d* w = ready();
  ASSERT_NE(w, nullptr);
  const std::vector<uint32_t> shown = fly(w, last);
  // The same route with room 7's every object hidden: not a pixel changes.
  qx_tworld3d* hidden = ready();
  qx_tscn3d* locked = hidden->sectors[qx_worlddemo_lockedto].scene;
  for (int32_t o = 0; o < locked->objectcount; ++o) locked->objects[o]->flags |= QX_OBJ3D_HIDDEN;
  EXPECT_EQ(fly(hidden, last), shown);
  // Unlocked, the route's end looks through the doorway into room 7.
  qx_tworld3d* open = ready();
  for (int32_t j = 0; j < qx_world3d_getnbportal(open, qx_worlddemo_lockedfrom); ++j)
    qx_world3d_unlockportal(open, qx_worlddemo_lockedfrom, j);
  const std::vector<uint32_t> opened = fly(open, last);
  qx_eng3d_flush();
  const std::string png = qx_test_game::framepath("unlocked");
  EXPECT_TRUE(qx_test_game::saveframe(png)) << png;
  EXPECT_TRUE(wdemodrawn(open, qx_worlddemo_lockedto));
  EXPECT_NE(opened[last], shown[last]);
}

TEST_F(qx_worlddemo, the_route_run_by_scripts_draws_the_same_frames) {
  constexpr int32_t last = 40;
  qx_tworld3d* w = ready();
  ASSERT_NE(w, nullptr);
  const std::vector<uint32_t> want = fly(w, last);
  int32_t locked = -1;
  for (int32_t j = 0; j < qx_world3d_getnbportal(w, qx_worlddemo_lockedfrom); ++j)
    if (qx_world3d_getportallink(w, qx_worlddemo_lockedfrom, j) == qx_worlddemo_lockedto) locked = j;
  ASSERT_GE(locked, 0);
  // The renderer holds one world's materials: the script's from now on.
  release();

  qx_test_kesfresh fresh;
  auto run = [&](const std::string& name, const std::string& source) {
    qx_tkesclass* c = fresh.assemble(name.c_str(), source.c_str());
    if (!c) return false;
    qx_world3d_ginstall(c);
    qx_eng3d_ginstall(c);
    return qx_kes_execute(c, 0, 0, 0, 0) == 0;
  };
  // The world read from the demo's file, its doorway locked, made ready; the
  // world stays in $a4 for the ticks.
  ASSERT_TRUE(run("DemoStart", "callcfunction qx_world3d_load, string::demo.wrld, 0\n"
                               "mov $a4, $a0\n"
                               "callcfunction qx_world3d_lockportal, $a4, " +
                                   std::to_string(qx_worlddemo_lockedfrom) + ", " + std::to_string(locked) +
                                   "\n"
                                   "callcfunction qx_world3d_install, $a4\n"
                                   "callcfunction qx_world3d_installmaterial3d, $a4\n"
                                   "end 0\n"));
  qx_tworld3d* scripted = qx_world3d_find(qx_from32(qx_kes_getvariablevoid(3 * 4 + 2)));
  ASSERT_NE(scripted, nullptr);
  EXPECT_EQ(qx_world3d_isportallocked(scripted, qx_worlddemo_lockedfrom, locked), 1);
  std::vector<uint32_t> got;
  for (int32_t k = 0; k <= last; ++k) {
    const qx_worlddemo_pose p = qx_worlddemo_route(k);
    char camera[160];
    std::snprintf(camera, sizeof camera, "callcfunction qx_world3d_setcamera, $a4, %.1f, %.1f, %.1f, %d, %d, %d\n",
                  p.x, p.y, p.z, p.ax, p.ay, p.az);
    ASSERT_TRUE(run("DemoTick" + std::to_string(k), std::string("callcfunction qx_eng3d_clearscreen\n") + camera +
                                                        "callcfunction qx_world3d_startdisplay, $a4, " +
                                                        std::to_string(k) +
                                                        "\n"
                                                        "callcfunction qx_world3d_enddisplay, $a4, 1\n"
                                                        "end 0\n"))
        << k;
    got.push_back(qx_worlddemo_crc());
  }
  EXPECT_EQ(got, want);
  ASSERT_TRUE(run("DemoEnd", "callcfunction qx_world3d_uninstallmaterial3d, $a4\n"
                             "callcfunction qx_world3d_uninstall, $a4\n"
                             "callcfunction qx_world3d_free, $a4\n"
                             "end 0\n"));
  EXPECT_EQ(qx_world3d_find(scripted), nullptr);
}
