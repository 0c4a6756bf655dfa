// The world's display: the portal walk against a ray oracle on a grid of
// rooms (every sector a ray from the camera first meets is drawn, nothing
// beyond the unlocked reach is), random portal graphs with cycles, the
// frame's nesting and edge cases, bad indices, the occluders and the
// visibility queries of moving things.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "qx_eng3d.h"
#include "qx_scn3d.h"
#include "qx_test_eng3d.h"
#include "qx_test_world3d.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

class qx_world3ddisplay : public qx_test_eng3d {
 protected:
  void SetUp() override {
    qx_test_eng3d::SetUp();
    installrecording(0);
  }
  void TearDown() override {
    qx_world3d_free(world);
    qx_test_eng3d::TearDown();
  }
  // One drawing frame of the world.
  void frame(int32_t time = 1) {
    qx_world3d_startdisplay(world, time);
    qx_world3d_enddisplay(world, 1);
  }
  std::vector<int32_t> flags() const {
    std::vector<int32_t> f;
    for (int32_t s = 0; s < world->sectorcount; ++s) f.push_back(world->sectors[s].flags);
    return f;
  }
  int32_t portalstate(int32_t s, int32_t j) const { return world->sectors[s].portals[j].state; }
  qx_tworld3d* world = nullptr;
};

// ---- The grid of rooms and its ray oracle ----

constexpr int32_t kside = 3;       // rooms per side
constexpr double kroom = 100.0;    // half a room
constexpr double kdoor = 25.0;     // half a doorway, and of its portal box

struct wdoor {
  int32_t from, to;
  int32_t axis;    // 0: the wall at x = cx, 2: at z = cz
  double cx, cy, cz;
  bool locked;
};

struct wgrid {
  std::vector<std::array<double, 3>> rooms;
  std::vector<wdoor> doors;
};

std::array<double, 3> wroomcentre(int32_t i, int32_t j) { return {2 * kroom * i, 0.0, 2 * kroom * j}; }

// Rooms on a kside x kside grid, neighbours joined both ways by a visible
// portal box on the middle of their shared wall; one way locked.
wgrid wgridrooms(qx_tworld3d* w) {
  wgrid g;
  for (int32_t i = 0; i < kside; ++i)
    for (int32_t j = 0; j < kside; ++j) g.rooms.push_back(wroomcentre(i, j));
  for (int32_t i = 0; i < kside; ++i)
    for (int32_t j = 0; j < kside; ++j) {
      const int32_t a = i * kside + j;
      if (i + 1 < kside) {
        const int32_t b = a + kside;
        const double x = g.rooms[a][0] + kroom, z = g.rooms[a][2];
        g.doors.push_back({a, b, 0, x, 0, z, false}), g.doors.push_back({b, a, 0, x, 0, z, false});
      }
      if (j + 1 < kside) {
        const int32_t b = a + 1;
        const double x = g.rooms[a][0], z = g.rooms[a][2] + kroom;
        g.doors.push_back({a, b, 2, x, 0, z, false}), g.doors.push_back({b, a, 2, x, 0, z, false});
      }
    }
  g.doors[0].locked = true;  // room 0 to room kside; the way back stays open
  for (int32_t s = 0; s < kside * kside; ++s) {
    std::vector<qx_test_world3dbox> boxes{{"room", float(g.rooms[s][0]), 0, float(g.rooms[s][2]), float(kroom)}};
    std::vector<std::string> names;
    for (size_t d = 0; d < g.doors.size(); ++d)
      if (g.doors[d].from == s) names.push_back("door" + std::to_string(d));
    size_t k = 0;
    for (size_t d = 0; d < g.doors.size(); ++d)
      if (g.doors[d].from == s)
        boxes.push_back({names[k++].c_str(), float(g.doors[d].cx), 0, float(g.doors[d].cz), float(kdoor)});
    qx_world3d_insertsector(w, qx_test_world3dscene(("room" + std::to_string(s)).c_str(), boxes));
  }
  for (size_t d = 0; d < g.doors.size(); ++d) {
    qx_tworld3dsector* s = qx_world3d_getindexedsector(w, g.doors[d].from);
    qx_world3d_linksector(s, g.doors[d].to, qx_test_world3dobject(s->scene, ("door" + std::to_string(d)).c_str()));
  }
  qx_world3d_insertoctree(w);
  for (size_t d = 0; d < g.doors.size(); ++d)
    if (g.doors[d].locked) {
      const int32_t s = g.doors[d].from;
      for (int32_t j = 0; j < qx_world3d_getnbportal(w, s); ++j)
        if (qx_world3d_getportallink(w, s, j) == g.doors[d].to) qx_world3d_lockportal(w, s, j);
    }
  return g;
}

// The sector in which a ray from c along v first meets a wall, portal
// doorways passing it on unless locked; -2 when it passes too near a
// doorway's edge to tell in float.
int32_t wraysector(const wgrid& g, int32_t room, const double c[3], const double v[3]) {
  double t = 0;
  for (int32_t step = 0; step < 64; ++step) {
    const auto& r = g.rooms[room];
    double exit = 1e300;
    int32_t axis = -1;
    for (int32_t a = 0; a < 3; ++a) {
      if (v[a] == 0) continue;
      const double wall = r[a] + (v[a] > 0 ? kroom : -kroom);
      const double ta = (wall - c[a]) / v[a];
      if (ta > t && ta < exit) exit = ta, axis = a;
    }
    if (axis < 0) return room;
    t = exit;
    const double p[3] = {c[0] + v[0] * t, c[1] + v[1] * t, c[2] + v[2] * t};
    int32_t next = -1;
    for (const wdoor& d : g.doors) {
      if (d.from != room || d.axis != axis) continue;
      const double centre[3] = {d.cx, d.cy, d.cz};
      if (std::fabs(p[axis] - centre[axis]) > 1e-6) continue;
      bool in = true;
      for (int32_t a = 0; a < 3; ++a) {
        if (a == axis) continue;
        const double off = std::fabs(p[a] - centre[a]);
        if (std::fabs(off - kdoor) < 0.5) return -2;
        in = in && off < kdoor;
      }
      if (in) next = d.locked ? -1 : d.to;
    }
    if (next < 0) return room;
    room = next;
  }
  return room;
}

// A world of n sectors whose portal objects all stand on one box at the
// origin, in front of the camera: every portal passes the circle tests, so
// the walk is decided by the locks and the sectors already drawn.
qx_tworld3d* wstacked(int32_t n, const std::vector<std::array<int32_t, 2>>& links, float half = 10.0f) {
  qx_tworld3d* w = qx_world3d_new("stacked");
  std::vector<std::vector<int32_t>> targets(n);
  for (const auto& l : links) targets[l[0]].push_back(l[1]);
  for (int32_t s = 0; s < n; ++s) {
    std::vector<std::string> names;
    for (int32_t t : targets[s]) names.push_back("to" + std::to_string(t));
    std::vector<qx_test_world3dbox> boxes;
    for (const std::string& name : names) boxes.push_back({name.c_str(), 0, 0, 0, half});
    qx_world3d_insertsector(w, qx_test_world3dscene(("s" + std::to_string(s)).c_str(), boxes));
  }
  for (const auto& l : links) {
    qx_tworld3dsector* s = qx_world3d_getindexedsector(w, l[0]);
    qx_world3d_linksector(s, l[1], qx_test_world3dobject(s->scene, ("to" + std::to_string(l[1])).c_str()));
  }
  // Looking down -z at the origin from 100 away.
  qx_world3d_setcamera(w, 0, 0, 100, 0, 0, 0);
  w->current = 0;
  return w;
}

qx_tobj3d* wobject(qx_tworld3d* w, int32_t s, const char* name) {
  return qx_scn3d_getnamedobj3d(w->sectors[s].scene, name);
}

void woccluder(qx_tworld3d* w, int32_t s, float x, float y, float z, float r) {
  qx_tworld3dsector& sector = w->sectors[s];
  if (!sector.occluders) sector.occluders = qx_xarray_newarray(sizeof(qx_tworld3doccluder), "test", __LINE__);
  auto* o = static_cast<qx_tworld3doccluder*>(qx_xarray_insertcellend(sector.occluders, "test", __LINE__));
  *o = {x, y, z, r, 0, 0, 0, 0, 0};
}

qx_tworld3doccluder* wgetoccluder(qx_tworld3d* w, int32_t s, int32_t k) {
  return static_cast<qx_tworld3doccluder*>(qx_xarray_getcell(w->sectors[s].occluders, k, 0));
}

}  // namespace

TEST_F(qx_world3ddisplay, the_walk_draws_every_sector_a_ray_first_meets_and_nothing_out_of_reach) {
  world = qx_world3d_new("grid");
  const wgrid g = wgridrooms(world);
  std::mt19937 rng(18);
  std::uniform_real_distribution<double> spot(-70, 70), height(-50, 50);
  std::uniform_int_distribution<int32_t> room(0, kside * kside - 1), yaw(0, 8191), pitch(-600, 600);
  int32_t cameras = 0, rays = 0, crossings = 0;
  while (cameras < 24) {
    const int32_t r = room(rng);
    const double c[3] = {g.rooms[r][0] + spot(rng), height(rng), g.rooms[r][2] + spot(rng)};
    // The circle tests assume the camera outside every portal sphere; the
    // edge case inside one has its own test.
    bool near = false;
    for (const wdoor& d : g.doors)
      near = near || std::hypot(c[0] - d.cx, c[1] - d.cy, c[2] - d.cz) < kdoor * std::sqrt(3.0) + 5;
    if (near) continue;
    ++cameras;
    qx_world3d_setcamera(world, float(c[0]), float(c[1]), float(c[2]), pitch(rng) & 0x1FFF, yaw(rng), 0);
    ASSERT_EQ(qx_world3d_getcurrentsector(world), r);
    frame(cameras);
    const std::vector<bool> reach = qx_test_world3dreach(world, r);
    for (int32_t s = 0; s < world->sectorcount; ++s) {
      if (world->sectors[s].flags & QX_WORLD3DSECTOR_DRAWN) {
        EXPECT_TRUE(reach[s]) << "camera " << cameras << " drew sector " << s << " out of the unlocked reach";
      }
      for (int32_t j = 0; j < world->sectors[s].portalcount; ++j)
        crossings += (portalstate(s, j) & QX_WORLD3DPORTAL_CROSSED) != 0;
    }
    for (int32_t i = 0; i < 64; ++i)
      for (int32_t k = 0; k < 48; ++k) {
        double v[3];
        qx_test_world3dgridray(world, i, k, v);
        const int32_t hit = wraysector(g, r, c, v);
        if (hit < 0) continue;
        ++rays;
        ASSERT_TRUE(world->sectors[hit].flags & QX_WORLD3DSECTOR_DRAWN)
            << "camera " << cameras << " in " << r << ": the ray of cell (" << i << ", " << k << ") meets sector "
            << hit << ", not drawn";
      }
  }
  EXPECT_GT(rays, 24 * 3000);
  EXPECT_GT(crossings, 24) << "the cameras should see through doorways";
}

TEST_F(qx_world3ddisplay, random_portal_graphs_with_cycles_cross_each_portal_at_most_once) {
  std::mt19937 rng(3);
  for (int32_t round = 0; round < 12; ++round) {
    // Small dense graphs, and one long chain with ways back to earlier
    // sectors, deeper than any recursion of the walk should go.
    const int32_t n = round == 11 ? 2000 : 2 + round * 3;
    std::vector<std::array<int32_t, 2>> links;
    std::uniform_int_distribution<int32_t> any(0, n - 1);
    if (round == 11) {
      for (int32_t s = 0; s + 1 < n; ++s) links.push_back({s, s + 1});
      for (int32_t k = 0; k < n / 4; ++k) {
        const int32_t a = any(rng), b = any(rng);
        if (a > b + 1) links.push_back({a, b});
      }
    } else {
      for (int32_t k = 0; k < 3 * n; ++k) {
        const int32_t a = any(rng), b = any(rng);
        if (a != b) links.push_back({a, b});
      }
    }
    world = wstacked(n, links);
    for (int32_t s = 0; s < n; ++s)
      for (int32_t j = 0; j < qx_world3d_getnbportal(world, s); ++j)
        if (round < 11 && rng() % 5 == 0) qx_world3d_lockportal(world, s, j);
    frame(round);
    const std::vector<bool> reach = qx_test_world3dreach(world, 0);
    int32_t drawn = 0, crossed = 0;
    for (int32_t s = 0; s < n; ++s) {
      const bool d = (world->sectors[s].flags & QX_WORLD3DSECTOR_DRAWN) != 0;
      EXPECT_EQ(d, reach[s]) << "round " << round << " sector " << s;
      drawn += d;
      for (int32_t j = 0; j < world->sectors[s].portalcount; ++j) {
        const int32_t state = portalstate(s, j);
        if (!(state & QX_WORLD3DPORTAL_CROSSED)) continue;
        ++crossed;
        EXPECT_FALSE(state & QX_WORLD3DPORTAL_LOCKED) << "round " << round << ": a locked portal crossed";
      }
    }
    // Each sector but the first is entered once, through one portal: the
    // crossed bit and the drawn flag keep every other way shut.
    EXPECT_EQ(crossed, drawn - 1) << "round " << round;
    qx_world3d_free(world);
    world = nullptr;
  }
}

TEST_F(qx_world3ddisplay, the_frame_nests_and_draws_only_at_the_outermost_end) {
  world = wstacked(2, {{0, 1}});
  const int32_t depth = qx_eng3d_state.framedepth;
  world->sectors[1].flags = 0x10;

  // An end without a start: nothing drawn, the count stays 0.
  qx_world3d_enddisplay(world, 1);
  EXPECT_EQ(world->displaycount, 0);
  EXPECT_EQ(world->sectors[1].flags, 0x10);
  EXPECT_EQ(qx_eng3d_state.framedepth, depth);

  // Draw 0 at the outermost end closes the frame without drawing.
  qx_world3d_startdisplay(world, 7);
  EXPECT_EQ(qx_eng3d_state.framedepth, depth + 1);
  EXPECT_EQ(world->time, 7);
  qx_world3d_enddisplay(world, 0);
  EXPECT_EQ(qx_eng3d_state.framedepth, depth);
  EXPECT_EQ(world->sectors[1].flags, 0x10);

  // Nested pairs: only the outer end draws, with the latest time.
  qx_world3d_startdisplay(world, 8);
  qx_world3d_startdisplay(world, 9);
  EXPECT_EQ(qx_eng3d_state.framedepth, depth + 1) << "only the outermost start opens the frame";
  qx_world3d_enddisplay(world, 1);
  EXPECT_EQ(world->sectors[1].flags, 0x10);
  qx_world3d_enddisplay(world, 1);
  EXPECT_EQ(qx_eng3d_state.framedepth, depth);
  EXPECT_EQ(flags(), (std::vector<int32_t>{3, 0x13})) << "the frame clears only its own bits";
  EXPECT_EQ(world->sectors[1].scene->count, 9);
  EXPECT_EQ(world->sectors[1].scene->cameraz, 100.0f);

  // A null world is ignored by every entry.
  qx_world3d_startdisplay(nullptr, 1);
  qx_world3d_enddisplay(nullptr, 1);
  EXPECT_EQ(qx_eng3d_state.framedepth, depth);
}

TEST_F(qx_world3ddisplay, walk_edge_cases) {
  struct row {
    const char* name;
    std::vector<std::array<int32_t, 2>> links;
    void (*setup)(qx_tworld3d* w);
    std::vector<int32_t> flags;     // of every sector after the frame
    std::vector<int32_t> crossed;   // per sector, the crossed bits of its portals in order
    std::vector<int32_t> restricted;  // per sector, 1 when its last portal sphere has a radius
  };
  const row rows[] = {
      {"a camera in no sector draws every sector",
       {{0, 1}, {1, 2}},
       [](qx_tworld3d* w) {
         w->current = -1;
         qx_world3d_lockportal(w, 0, 0);
       },
       {3, 3, 3},
       {0, 0, 0},
       {0, 0, 0}},
      {"a current sector out of range counts as none", {{0, 1}}, [](qx_tworld3d* w) { w->current = 7; }, {3, 3}, {0, 0}, {0, 0}},
      {"a locked portal only marks its sector reached",
       {{0, 1}, {0, 2}},
       [](qx_tworld3d* w) { qx_world3d_lockportal(w, 0, 0); },
       {3, 1, 3},
       {2, 0, 0},
       {0, 0, 1}},
      {"two sectors both ways: the way back is refused", {{0, 1}, {1, 0}}, nullptr, {3, 3}, {1, 0}, {0, 1}},
      {"a hidden portal object is walked untested, the walk stops behind it",
       {{0, 1}, {1, 2}},
       [](qx_tworld3d* w) {
         wobject(w, 0, "to1")->flags |= QX_OBJ3D_HIDDEN;
         w->sectors[1].portalradius = 5;
       },
       {3, 3, 0},
       {1, 0, 0},
       {0, 0, 0}},
      {"a hidden portal enters a sector already drawn",
       {{0, 1}, {1, 0}},
       [](qx_tworld3d* w) { wobject(w, 1, "to0")->flags |= QX_OBJ3D_HIDDEN; },
       {3, 3},
       {1, 1},
       {0, 1}},
      {"portals naming no sector, no object or a sector without scene are skipped",
       {{0, 1}, {0, 2}, {0, 3}, {0, 4}},
       [](qx_tworld3d* w) {
         w->sectors[0].portals[0].target = 9;
         w->sectors[0].portals[1].object = 5;
         w->sectors[0].portals[2].object = -1;
         qx_world3d_freescn3d(w, w->sectors[4].scene);
         w->sectors[4].scene = nullptr;
       },
       {3, 0, 0, 0, 0},
       {0, 0, 0, 0, 0},
       {0, 0, 0, 0, 0}},
      {"a camera in no sector passes a sector without scene",
       {{0, 1}},
       [](qx_tworld3d* w) {
         w->current = -1;
         qx_world3d_freescn3d(w, w->sectors[0].scene);
         w->sectors[0].scene = nullptr;
       },
       {3, 3},
       {0, 0},
       {0, 0}},
  };
  for (const row& r : rows) {
    int32_t n = 0;
    for (const auto& l : r.links) n = std::max({n, l[0] + 1, l[1] + 1});
    n = std::max<int32_t>(n, static_cast<int32_t>(r.flags.size()));
    world = wstacked(n, r.links);
    if (r.setup) r.setup(world);
    frame();
    EXPECT_EQ(flags(), r.flags) << r.name;
    std::vector<int32_t> crossed;
    for (int32_t s = 0; s < n; ++s) {
      int32_t bits = 0;
      for (int32_t j = 0; j < world->sectors[s].portalcount; ++j)
        bits |= ((portalstate(s, j) & QX_WORLD3DPORTAL_CROSSED) ? 1 : 0) << j;
      crossed.push_back(bits);
    }
    EXPECT_EQ(crossed, r.crossed) << r.name;
    std::vector<int32_t> restricted;
    for (int32_t s = 0; s < n; ++s) restricted.push_back(world->sectors[s].portalradius != 0.0f);
    EXPECT_EQ(restricted, r.restricted) << r.name;
    qx_world3d_free(world);
    world = nullptr;
  }
}

TEST_F(qx_world3ddisplay, the_portal_sphere_restricts_the_sector_behind_unless_the_camera_stands_in_it) {
  world = wstacked(3, {{0, 1}, {1, 2}});
  // Sector 1 also holds a box seen through the portal and one aside, on
  // screen but outside the portal's circle.
  qx_tscn3d* behind = world->sectors[1].scene;
  qx_scn3d_createbox(behind, "through", 0, 0, -50, 2, 2, 2, 0, 2, 0, 0, 0, 0);
  qx_scn3d_createbox(behind, "aside", 60, 0, -50, 2, 2, 2, 0, 2, 0, 0, 0, 0);
  qx_world3d_updatescn3d(world, behind);
  frame();
  EXPECT_EQ(flags(), (std::vector<int32_t>{3, 3, 3}));
  EXPECT_TRUE(qx_scn3d_getnamedobj3d(behind, "through")->flags & QX_OBJ3D_INVIEW);
  EXPECT_FALSE(qx_scn3d_getnamedobj3d(behind, "aside")->flags & QX_OBJ3D_INVIEW) << "the portal restricts the sector";
  float x, y, z, r;
  qx_world3d_getsectorlastportalparam(world, 1, &x, &y, &z, &r);
  const float radius = wobject(world, 0, "to1")->radius;
  EXPECT_EQ(std::vector<float>({x, y, z, r}), std::vector<float>({0, 0, 0, radius}));

  // The visibility of a moving thing behind the portal: near its axis it
  // may be seen, well aside (still on screen) not; in the camera's own
  // sector, or asked for any sector, only the view box counts.
  EXPECT_EQ(qx_world3d_isspheresectorvisible(world, 1, 0, 0, -50, 5), 1);
  EXPECT_EQ(qx_world3d_isspheresectorvisible(world, 1, 60, 0, -50, 5), 0);
  EXPECT_EQ(qx_world3d_isspheresectorvisible(world, 0, 60, 0, -50, 5), 1);
  EXPECT_EQ(qx_world3d_isspheresectorvisible(world, -1, 60, 0, -50, 5), 1);
  EXPECT_EQ(qx_world3d_isspheresectorvisible(world, -1, 0, 0, 150, 5), 0) << "behind the camera";
  EXPECT_EQ(qx_world3d_isspheresectorvisible(world, -1, 2000, 0, -50, 5), 0) << "right of the view";
  EXPECT_EQ(qx_world3d_isspheresectorvisible(world, -1, 0, 0, -50000, 5), 0) << "past the far plane";
  for (int32_t s : {-2, 3}) EXPECT_EQ(qx_world3d_isspheresectorvisible(world, s, 0, 0, -50, 5), 0);
  EXPECT_EQ(qx_world3d_isspheresectorvisible(nullptr, -1, 0, 0, -50, 5), 0);
  EXPECT_EQ(qx_world3d_issectorrendered(world, 2), QX_WORLD3DSECTOR_DRAWN);
  EXPECT_NE(qx_world3d_issectorrendered(world, -1), 0);
  for (int32_t s : {-2, 3}) EXPECT_EQ(qx_world3d_issectorrendered(world, s), 0);
  EXPECT_EQ(qx_world3d_issectorrendered(nullptr, 0), 0);
  qx_world3d_getsectorlastportalparam(nullptr, 1, &x, &y, &z, &r);
  EXPECT_EQ(std::vector<float>({x, y, z, r}), std::vector<float>({0, 0, 0, 0}));

  // A camera inside the portal sphere but outside its box sees the box's
  // faces: the sector behind is drawn without restriction, the sphere kept.
  qx_world3d_setcamera(world, 0, 0, 0.95f * radius, 0, 0, 0);
  world->current = 0;
  frame();
  EXPECT_EQ(flags()[1], 3);
  qx_world3d_getsectorlastportalparam(world, 1, &x, &y, &z, &r);
  EXPECT_EQ(std::vector<float>({x, y, z, r}), std::vector<float>({0, 0, 0, 0}));
  EXPECT_EQ(qx_world3d_isspheresectorvisible(world, 1, 30, 0, -50, 5), 1) << "no portal to look through";

  // Sectors not drawn in the frame answer 0; a world without sectors draws
  // nothing and still closes its frame.
  qx_world3d_lockportal(world, 0, 0);
  frame();
  EXPECT_EQ(flags(), (std::vector<int32_t>{3, 1, 0}));
  EXPECT_EQ(qx_world3d_isspheresectorvisible(world, 2, 0, 0, -50, 5), 0);
  EXPECT_EQ(qx_world3d_issphereoccludervisible(world, 2, 0, 0, -50, 5), 0);
  qx_tworld3d* empty = qx_world3d_new("empty");
  const int32_t depth = qx_eng3d_state.framedepth;
  qx_world3d_startdisplay(empty, 1);
  qx_world3d_enddisplay(empty, 1);
  EXPECT_EQ(qx_eng3d_state.framedepth, depth);
  qx_world3d_free(empty);
}

TEST_F(qx_world3ddisplay, occluders_hide_what_lies_wholly_behind_them) {
  world = wstacked(1, {});
  // Camera at z 100 looking down -z: a large occluder at depth 50, a small
  // one behind it and inside its circle, one aside, one behind the camera.
  woccluder(world, 0, 0, 0, 50, 10);
  woccluder(world, 0, 2, 0, 0, 3);
  woccluder(world, 0, 80, 0, 0, 10);
  woccluder(world, 0, 0, 0, 150, 10);
  woccluder(world, 0, -40, 0, 50, 2);
  frame();
  std::vector<int32_t> active;
  for (int32_t k = 0; k < 5; ++k) active.push_back(wgetoccluder(world, 0, k)->flag);
  EXPECT_EQ(active, (std::vector<int32_t>{1, 0, 1, 0, 1}));
  const qx_tworld3doccluder* big = wgetoccluder(world, 0, 0);
  const qx_teng3d& e = qx_eng3d_state;
  EXPECT_FLOAT_EQ(big->depth, 50.0f);
  EXPECT_FLOAT_EQ(big->screenradius, 10.0f / (e.factor * 50.0f));
  EXPECT_FLOAT_EQ(big->screenx, e.centrex);

  // The nearer of two overlapping circles drops the farther one it
  // contains, whichever comes first in the list.
  woccluder(world, 0, -300, 0, -200, 3);
  woccluder(world, 0, -50, 0, 50, 10);
  frame();
  EXPECT_EQ(wgetoccluder(world, 0, 5)->flag, 0);
  EXPECT_EQ(wgetoccluder(world, 0, 6)->flag, 1);

  struct ask {
    float x, y, z, r;
    int32_t visible;
  };
  const ask asks[] = {
      {0, 0, 0, 2, 0},     // small and wholly behind the big one
      {0, 0, 0, 20, 1},    // larger than its circle
      {0, 0, 45, 2, 1},    // reaching in front of it
      {30, 0, 0, 2, 1},    // beside it
      {160, 0, -100, 2, 0}, // behind the one aside
  };
  for (const ask& a : asks)
    EXPECT_EQ(qx_world3d_issphereoccludervisible(world, 0, a.x, a.y, a.z, a.r), a.visible)
        << a.x << " " << a.y << " " << a.z << " " << a.r;
  EXPECT_EQ(qx_world3d_issphereoccludervisible(world, -1, 0, 0, 0, 2), 1);
  EXPECT_EQ(qx_world3d_issphereoccludervisible(world, 1, 0, 0, 0, 2), 0);
  EXPECT_EQ(qx_world3d_issphereoccludervisible(nullptr, -1, 0, 0, 0, 2), 0);

  // A sector with occluders but no octree still shows its objects.
  qx_scn3d_createbox(world->sectors[0].scene, "thing", 100, 0, -100, 5, 5, 5, 0, 2, 0, 0, 0, 0);
  qx_world3d_updatescn3d(world, world->sectors[0].scene);
  frame();
  EXPECT_TRUE(qx_scn3d_getnamedobj3d(world->sectors[0].scene, "thing")->flags & QX_OBJ3D_INVIEW);
}
