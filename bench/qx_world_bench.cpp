// The world's collision and display, as a level uses them, on a world of
// 16 box rooms (a 4 x 4 grid, 200 units a room) joined both ways by portal
// boxes on their shared walls, each room filled with four spheres: some
// 20,000 faces.
//
// Moves: qx_world3d_testcol3dcylinder with radius 0 (a segment test that
// stops at the nearest face of the start's sector and its neighbours)
// against Bullet's btCollisionWorld::rayTest with the closest-hit callback
// over the whole level held as one btBvhTriangleMeshShape of the same
// triangles (every face of every sector scene, fanned from its first corner
// as our test fans it, in world coordinates), on 1,000,000 random segments
// that start inside a room. Before timing, every answer is compared: a move
// agrees when both hit or both miss and the contacts lie within 0.01 of each
// other. Both sides compute in float at coordinates up to 700, where a unit
// in the last place is 6e-5 and a contact moves by a few of them; 0.01 is
// far above that and far below any feature of the level (sphere facets are
// some 8 units across), so a disagreement is a different face, never
// rounding.
//
// Frames: one 640 x 480 frame (screen cleared, startdisplay, enddisplay)
// with the camera in a corner room looking into the grid, once through the
// portal walk from the camera's sector and once with the current sector
// -1, every sector drawn. The room walls are two-sided and closed, so both
// frames must show the same picture: everything beyond the camera's room
// lies behind its walls and portal boxes. Before timing, both pictures are
// compared (equal, or a level apart where the fillers' dither differs, or
// under the debugging circles the sector display draws in the portal frame
// only) and the sectors each frame drew are printed.
//
// The summary prints the queries a second of each side, the frame times
// and their ratio (medians of interleaved repetitions, the machine load
// beside them) against the goals, losses included.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qx_bench_bulletlevel.h"
#include "qx_bench_median.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_screen.h"
#include "qx_world3d.h"

namespace {

constexpr int32_t kqueries = 1000000;
constexpr int32_t kside = 4;        // rooms per side of the grid
constexpr float kroom = 100.0f;     // half a room
constexpr float kdoor = 25.0f;      // half a portal box
constexpr int32_t kspherebands = 18;  // each sphere of 18 x 17 faces
constexpr int32_t kW = 640, kH = 480;

float roomx(int32_t s) { return 2.0f * kroom * static_cast<float>(s / kside); }
float roomz(int32_t s) { return 2.0f * kroom * static_cast<float>(s % kside); }

struct door {
  int32_t from, to;
  float x, z;
};

// The grid of rooms: each room a box whose faces are made two-sided (seen
// from inside, as a level's walls are), its portal boxes, and four spheres.
qx_tworld3d* makeworld() {
  std::vector<door> doors;
  for (int32_t a = 0; a < kside * kside; ++a) {
    if (a / kside + 1 < kside) {
      const int32_t b = a + kside;
      const float x = roomx(a) + kroom, z = roomz(a);
      doors.push_back({a, b, x, z}), doors.push_back({b, a, x, z});
    }
    if (a % kside + 1 < kside) {
      const int32_t b = a + 1;
      const float x = roomx(a), z = roomz(a) + kroom;
      doors.push_back({a, b, x, z}), doors.push_back({b, a, x, z});
    }
  }
  qx_tworld3d* w = qx_world3d_new("bench");
  for (int32_t s = 0; s < kside * kside; ++s) {
    qx_tscn3d* scene = qx_scn3d_new();
    qx_scn3d_setname(scene, ("room" + std::to_string(s)).c_str());
    const float x = roomx(s), z = roomz(s);
    qx_scn3d_createbox(scene, "room", x, 0.0f, z, kroom, kroom, kroom, 0, 2, 0, 120, 110, 90);
    qx_tobj3d* room = qx_scn3d_getnamedobj3d(scene, "room");
    for (int32_t f = 0; f < room->facecount; ++f) room->faces[f].flags |= 0x1;
    for (size_t d = 0; d < doors.size(); ++d)
      if (doors[d].from == s)
        qx_scn3d_createbox(scene, ("door" + std::to_string(d)).c_str(), doors[d].x, 0.0f, doors[d].z, kdoor, kdoor,
                           kdoor, 0, 2, 0, 200, 60, 40);
    const float at[4][2] = {{-50, -50}, {50, -50}, {-50, 50}, {50, 50}};
    for (int32_t k = 0; k < 4; ++k)
      qx_scn3d_createsphere(scene, ("ball" + std::to_string(k)).c_str(), x + at[k][0], -40.0f + 20.0f * k,
                            z + at[k][1], 22.0f, kspherebands, 0, 2, 0, 60 + 40 * k, 160, 200 - 40 * k);
    qx_world3d_insertsector(w, scene);
  }
  for (size_t d = 0; d < doors.size(); ++d) {
    qx_tworld3dsector* s = qx_world3d_getindexedsector(w, doors[d].from);
    qx_tscn3d* scene = qx_world3d_getsectorscn3d(s);
    qx_world3d_linksector(
        s, doors[d].to,
        qx_scn3d_getobj3dindex(scene, qx_scn3d_getnamedobj3d(scene, ("door" + std::to_string(d)).c_str())));
  }
  qx_world3d_insertoctree(w);
  return w;
}

struct level {
  qx_tworld3d* world = nullptr;
  int32_t faces = 0;
  std::vector<float> points;  // x, y, z, three per triangle
  std::vector<int32_t> triangles;
  qx_bench::bulletlevel* bullet = nullptr;

  level() {
    world = makeworld();
    // The faces our test looks at under mask 0: those of visible objects,
    // depth-sorted faces left out.
    for (int32_t s = 0; s < qx_world3d_getnbsector(world); ++s) {
      qx_tscn3d* scene = qx_world3d_getsectorscn3d(qx_world3d_getindexedsector(world, s));
      for (int32_t i = 0; i < scene->objectcount; ++i) {
        const qx_tobj3d* o = scene->objects[i];
        if (o->flags & QX_OBJ3D_HIDDEN) continue;
        for (int32_t f = 0; f < o->facecount; ++f) {
          const qx_tobj3dface& face = o->faces[f];
          if (face.flags & 0x2) continue;
          ++faces;
          auto corner = [&](int32_t k) {
            const float* p = o->points + 3 * o->corners[face.first + k].point;
            triangles.push_back(static_cast<int32_t>(points.size() / 3));
            points.insert(points.end(), {p[0] + o->x, p[1] + o->y, p[2] + o->z});
          };
          for (int32_t k = 0; k + 2 < face.cornercount; ++k) corner(0), corner(k + 1), corner(k + 2);
        }
      }
    }
    bullet = new qx_bench::bulletlevel(points, triangles);
  }

  ~level() {
    delete bullet;
    qx_world3d_free(world);
  }
};

level* L = nullptr;

using qx_bench::movehit;
using qx_bench::segment;
std::vector<segment> segments;

// Segments start anywhere inside a room, 5 units off its walls, and go up
// to 80 units in any direction.
void makeinput() {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> room(0, kside * kside - 1);
  std::uniform_real_distribution<float> in(-kroom + 5.0f, kroom - 5.0f), dir(-1.0f, 1.0f), len(1.0f, 80.0f);
  for (int32_t k = 0; k < kqueries; ++k) {
    const int32_t r = room(rng);
    float s[3];
    s[0] = roomx(r) + in(rng), s[1] = in(rng), s[2] = roomz(r) + in(rng);
    const float dx = dir(rng), dy = dir(rng), dz = dir(rng);
    segments.push_back(qx_bench::segmentalong(s, dx, dy, dz, len(rng)));
  }
}

movehit ourmove(const segment& sg) {
  movehit h;
  h.at[0] = sg.e[0], h.at[1] = sg.e[1], h.at[2] = sg.e[2];
  float n[3];
  h.hit = qx_world3d_testcol3dcylinder(L->world, 0, sg.s[0], sg.s[1], sg.s[2], 0.0f, &h.at[0], &h.at[1], &h.at[2],
                                       &n[0], &n[1], &n[2]);
  return h;
}

movehit bulletmove(const segment& sg) { return L->bullet->move(sg); }

// ---- Frames ----

// In the corner room, near its outer corner, at eye level, looking down its
// row of rooms: the portal to the next room is in view, the one to the
// room beside it at the edge of the view.
constexpr float kcamera[3] = {-70.0f, 10.0f, -70.0f};
constexpr int32_t kcameraay = 2048;

// One frame: the screen cleared and the world drawn, through the portal
// walk from the camera's sector or (every = true) with every sector.
void frame(bool every) {
  qx_world3d_setcamera(L->world, kcamera[0], kcamera[1], kcamera[2], 0, kcameraay, 0);
  if (every) L->world->current = -1;
  qx_eng3d_clearscreen();
  qx_world3d_startdisplay(L->world, 1);
  qx_world3d_enddisplay(L->world, 1);
}

std::string drawnsectors() {
  std::string out;
  for (int32_t s = 0; s < qx_world3d_getnbsector(L->world); ++s)
    if (qx_world3d_getindexedsector(L->world, s)->flags & QX_WORLD3DSECTOR_DRAWN)
      out += (out.empty() ? "" : " ") + std::to_string(s);
  return out;
}

// The sector display draws, straight onto the screen, the circles of the
// octree nodes (red) and objects (white) it tests: only the portal frame
// walks sector octrees, so only its picture has them.
constexpr uint16_t kcircles[2] = {0xf800, 0xffff};

// Two RGB565 colours at most a level apart in each channel: the fillers
// dither by screen position, and a wall entered from another sector may
// start its spans elsewhere.
bool within1(uint16_t a, uint16_t b) {
  const int32_t shifts[3] = {11, 5, 0}, masks[3] = {31, 63, 31};
  for (int32_t c = 0; c < 3; ++c)
    if (std::abs(((a >> shifts[c]) & masks[c]) - ((b >> shifts[c]) & masks[c])) > 1) return false;
  return true;
}

std::vector<uint16_t> picture() {
  const auto* p = static_cast<const uint16_t*>(qx_screen_getbuffer());
  return std::vector<uint16_t>(p, p + kW * kH);
}

void BM_ourmove(benchmark::State& state) {
  int32_t hits = 0;
  for (auto _ : state)
    for (const segment& sg : segments) hits += ourmove(sg).hit;
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * kqueries);
}

void BM_bulletmove(benchmark::State& state) {
  int32_t hits = 0;
  for (auto _ : state)
    for (const segment& sg : segments) hits += bulletmove(sg).hit;
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * kqueries);
}

void BM_portalframe(benchmark::State& state) {
  for (auto _ : state) frame(false);
}

void BM_everyframe(benchmark::State& state) {
  for (auto _ : state) frame(true);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QX_DRIVER", "headless", 1);
  void* host = qx_driver_start(-1, "", 256 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_screen_install();
  qx_screen_setmode(kW, kH, 16, -1, "");
  qx_eng3d_install(0x10, 40000);
  qx_eng3d_setbackgroundcolor(40, 80, 120);
  L = new level();
  qx_world3d_install(L->world);
  qx_world3d_installmaterial3d(L->world);
  makeinput();
  std::printf("%d sectors, %d faces, %zu triangles\n", qx_world3d_getnbsector(L->world), L->faces,
              L->triangles.size() / 3);

  int32_t agree = 0, hits = 0;
  for (const segment& sg : segments) {
    const movehit a = ourmove(sg), b = bulletmove(sg);
    hits += b.hit;
    agree += qx_bench::sameanswer(a, b);
  }
  const double n = kqueries;
  std::printf("moves: %d of %d hit (Bullet); answers agree on %.3f %% (hit or miss alike, contacts within 0.01)\n",
              hits, kqueries, 100.0 * agree / n);

  frame(false);
  const std::string portaldrawn = drawnsectors();
  const std::vector<uint16_t> portalpicture = picture();
  frame(true);
  const std::string everydrawn = drawnsectors();
  const std::vector<uint16_t> everypicture = picture();
  int32_t same = 0, alike = 0, circles = 0;
  for (size_t i = 0; i < portalpicture.size(); ++i) {
    const uint16_t a = portalpicture[i], b = everypicture[i];
    if (a == b)
      ++same;
    else if (a == kcircles[0] || a == kcircles[1])
      ++circles;
    else if (within1(a, b))
      ++alike;
  }
  const int32_t pixels = kW * kH, differ = pixels - same - alike - circles;
  std::printf("portal frame drew sectors %s; current sector -1 drew %s\n", portaldrawn.c_str(), everydrawn.c_str());
  std::printf("pictures: %d pixels equal, %d within a level (dither), %d under the portal frame's circles, %d "
              "differ\n",
              same, alike, circles, differ);

  struct named {
    const char* name;
    void (*run)(benchmark::State&);
  };
  for (const named& c : {named{"qx_move", BM_ourmove}, named{"bullet_move", BM_bulletmove}})
    benchmark::RegisterBenchmark(c.name, c.run)->Iterations(1)->Unit(benchmark::kMillisecond);
  for (const named& c : {named{"qx_portalframe", BM_portalframe}, named{"qx_everyframe", BM_everyframe}})
    benchmark::RegisterBenchmark(c.name, c.run)->Unit(benchmark::kMillisecond);
  qx_bench::medians rep;
  qx_bench::printload("before");
  qx_bench::run(argc, argv, rep);
  qx_bench::printload("after");
  const double ours = rep.time["qx_move/iterations:1"], theirs = rep.time["bullet_move/iterations:1"];
  if (ours > 0 && theirs > 0)
    std::printf("moves: %.0f queries/s against Bullet's %.0f: %.4f of Bullet's rate (goal at least 0.5), medians\n",
                n / (ours / 1000.0), n / (theirs / 1000.0), theirs / ours);
  const double portal = rep.time["qx_portalframe"], every = rep.time["qx_everyframe"];
  if (portal > 0 && every > 0)
    std::printf("frame: %.3f ms through the portals (goal at most 16 ms), %.3f ms with every sector: %.2f times as "
                "fast (goal at least 2), medians\n",
                portal, every, every / portal);
  qx_world3d_uninstall(L->world);
  delete L;
  qx_eng3d_uninstall();
  qx_driver_stop(host, 0);
  return agree < kqueries * 0.999 || differ > 0 ? 1 : 0;
}
