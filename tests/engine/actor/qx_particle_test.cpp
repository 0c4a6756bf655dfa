// Particles: launch and frame step frame by frame against the plain Python
// reference (qx_particle_reference.py) under forced frame times and fixed
// seeds, the edge cases of the emission block, the getters' odd forms, the
// model check at launch, and the script bindings with their particle check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_kesbind.h"
#include "qx_particle.h"
#include "qx_sys.h"
#include "qx_test_files.h"
#include "qx_test_handles.h"
#include "qx_test_kes.h"
#include "qx_test_python.h"
#include "qx_winbox.h"
#include "qx_xarray.h"

namespace {

// An installed-looking level: what the particle code needs of an install
// (the particle container, the camera), without a world.
struct particlelevel {
  // The member initialiser runs before the constructor body, so base already exists when the body
  // gives it a container.
  qx_tbase* base = qx_base_new();
  particlelevel() {
    // One cell holds one qx_tparticle. The container and the current level are both in place
    // before qx_particle_install runs.
    base->particles = qx_xarray_newfreelist(sizeof(qx_tparticle), "test", __LINE__);
    qx_base_setcurrent(base);
    qx_particle_install();
    // The setters take no level, so their settings outlive any one level. Resetting them here
    // starts each test from the defaults, which also means a test has to call its setters after it
    // constructs the level.
    qx_particle_setdefaultparam();
  }
  // Teardown runs in reverse: the particle code is uninstalled while the level is still current,
  // and the container is freed only once no level is. The forced frame time belongs to no level
  // either, so it is put back to 0 here.
  ~particlelevel() {
    qx_particle_uninstall();
    qx_sys_forcetimer(0);
    qx_base_setcurrent(nullptr);
    qx_xarray_free(base->particles, "test", __LINE__);
    // Cleared so that qx_base_free does not find a pointer to the container just freed.
    base->particles = nullptr;
    qx_base_free(base);
  }
  int32_t alive() const { return qx_xarray_getnbcell(base->particles); }
  qx_tparticle* first() const { return static_cast<qx_tparticle*>(qx_xarray_getptrcell(base->particles)); }
};

uint32_t particlebits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The fields the reference prints, in its order.
std::string particlestate(const particlelevel& level, const qx_tparticle* first) {
  // The result is compared as text, so separators and spaces matter as much as numbers. A state is
  // the live count followed by 18 floats as bit patterns and the age, or by null once the followed
  // particle is gone, as in "[7, null]".
  std::ostringstream s;
  s << "[" << level.alive() << ", ";
  if (!first) {
    s << "null]";
    return s.str();
  }
  const float fields[] = {first->x,        first->y,        first->z,         first->ax,    first->ay,
                          first->az,       first->color[0], first->color[1],  first->color[2], first->color[3],
                          first->scale,    first->fadea,    first->fadeb,     first->launchspeed, first->vx,
                          first->vy,       first->vz,       first->starty};
  s << "[";
  for (float f : fields) s << particlebits(f) << ", ";
  s << first->age << "]]";
  return s.str();
}

// The reference's answer to one run, split into its states.
std::vector<std::string> particlereference(const std::string& run) {
  // A file that does not open leaves the script text empty. The run then yields no states, and the
  // caller's check on their number stops the test.
  std::ifstream f(qx_test_sourcepath("support/qx_particle_reference.py"));
  std::stringstream script;
  script << f.rdbuf();
  // The reference imports the generator's reference beside it.
  const std::string prelude =
      "import sys\nsys.path.insert(0, " + std::string("'") + qx_test_sourcepath("support") + "')\n";
  bool ok = false;
  // The script text goes in with the run description as its input. A failed run is reported with
  // its output but does not return early, since gtest's ASSERT macros cannot be used in a function
  // that returns a value.
  const std::string out = qx_test_python(prelude + script.str(), run + "\n", &ok);
  EXPECT_TRUE(ok) << out;
  // One JSON list of states: split at the top level.
  std::vector<std::string> states;
  // Depth 1 is the outer list and depth 2 a state; deeper brackets are copied as part of it. The
  // closing bracket is added before the depth drops, so "[[8, [1, 2]], [7, null]]" splits into
  // "[8, [1, 2]]" and "[7, null]".
  int depth = 0;
  std::string cur;
  for (char c : out) {
    if (c == '[') {
      if (++depth == 2) cur.clear();
    }
    if (depth >= 2) cur += c;
    if (c == ']') {
      if (depth-- == 2) states.push_back(cur);
    }
  }
  return states;
}

// A scenario is written twice, as JSON for the reference and as setter calls for the engine. The
// two have to be changed together, or the run fails from its first state.
struct particlerun {
  const char* name;
  int32_t seed;
  int32_t camera[3];
  std::string params;  // the reference's params object
  void (*set)();       // the same through the setters
  int32_t count;
  int32_t frames;
  // Milliseconds forced on each frame of the run, on both sides.
  int32_t t;
};

// Empty because the particlelevel constructor has already set the defaults; it pairs with the "{}"
// params.
void particledefaults() {}
void particlebouncing() {
  // Flags 3 in the run's params. Those params leave the speed out, so the 0.01 here has to equal
  // the reference's default. A life of 0 keeps the particle for the whole run.
  qx_particle_setflag(QX_PARTICLE_BOUNCE | QX_PARTICLE_GRAVITY, 0, 0.01f);
  qx_particle_setpos(0.0f, -100.0f, 0.0f, -1);
  qx_particle_setemitersize(0.0f, 0.0f, 0.0f);
  // Launch speed, gravity and ground height. Up is negative y, so a start at -100 lies above the
  // ground at 0.
  qx_particle_setgravity(0.5f, 0.001f, 0.0f);
}
// Every other random part and step at once: jitter (draws every frame, in
// container order), random rotation and scale, fades, a gravity flight
// with a random direction, rotation sums that wrap, colour clamps.
void particlemixed() {
  // The run's params give the same six flags as 630, which is 2 + 4 + 16 + 32 + 64 + 512.
  qx_particle_setflag(QX_PARTICLE_GRAVITY | QX_PARTICLE_RANDOMDIR | QX_PARTICLE_RANDOMSCALE | QX_PARTICLE_JITTER |
                          QX_PARTICLE_RANDOMROT | QX_PARTICLE_CAMERAZ,
                      700, 0.3f);
  qx_particle_setpos(10.0f, -5.0f, 3.0f, -1);
  qx_particle_setemitersize(20.0f, 5.0f, 80.0f);
  qx_particle_setstartcolor(100, 230);
  // Four start values, then four end values. The 300, 400 and -20 lie outside 0..255 on purpose,
  // to reach the clamps from both sides.
  qx_particle_setcolor(10.0f, 200.0f, 300.0f, 0.0f, 400.0f, -20.0f, 100.0f, 50.0f);
  qx_particle_setscale(128.0f, 300.0f);
  qx_particle_setgravity(2.0f, 0.003f, 40.0f);
}

}  // namespace

TEST(qx_particle, launch_and_step_match_the_reference_frame_by_frame) {
  // Frame counts are chosen to pass the end of life where there is one: 105 frames of 20 ms make
  // 2100 ms against a default life of 2000, and 50 of 17 ms make 850 against 700. In the last run
  // 17 divides neither the fades nor the life, so these end between frames.
  const particlerun runs[] = {
      {"8 particles with the defaults", 1, {100, 200, 300}, "{}", particledefaults, 8, 105, 20},
      {"a bouncing particle", 2, {0, 0, 0},
       R"({"flags": 3, "life": 0, "pos": [0, -100, 0], "emitter": [0, 0, 0], "gravity": [0.5, 0.001, 0]})",
       particlebouncing, 1, 200, 20},
      {"jitter, random rotation and scale, fades", 7, {5, 6, 7},
       R"({"flags": 630, "life": 700, "maxspeed": 0.3, "pos": [10, -5, 3], "emitter": [20, 5, 80],)"
       R"( "fade": [100, 230], "color": [10, 200, 300, 0, 400, -20, 100, 50], "scale": [128, 300],)"
       R"( "gravity": [2, 0.003, 40]})",
       particlemixed, 5, 50, 17},
  };
  for (const particlerun& r : runs) {
    SCOPED_TRACE(r.name);
    // A new level per run brings back the default settings, so nothing set by the previous run
    // leaks into this one.
    particlelevel level;
    level.base->cameraax = r.camera[0];
    level.base->cameraay = r.camera[1];
    level.base->cameraaz = r.camera[2];
    r.set();
    std::string frames;
    // Builds the JSON list of frame times, such as "20, 20, 20", with no comma before the first.
    for (int32_t f = 0; f < r.frames; ++f) frames += (f ? ", " : "") + std::to_string(r.t);
    const std::vector<std::string> want = particlereference(
        "{\"seed\": " + std::to_string(r.seed) + ", \"camera\": [" + std::to_string(r.camera[0]) + ", " +
        std::to_string(r.camera[1]) + ", " + std::to_string(r.camera[2]) + "], \"params\": " + r.params +
        ", \"count\": " + std::to_string(r.count) + ", \"frames\": [" + frames + "]}");
    // One state more than frames, because the first is taken after the launch and before any step.
    // Stopping here on a mismatch also keeps the indexing of want below within range.
    ASSERT_EQ(want.size(), static_cast<size_t>(r.frames + 1));
    // Seeded right before the launch: an extra random draw in between would shift the values that
    // follow and break the match with the reference.
    qx_sys_initrandom(r.seed);
    qx_sys_forcetimer(static_cast<float>(r.t));
    EXPECT_EQ(qx_particle_launch(level.base, r.count), 0);
    // The first particle launched is the container's first cell.
    qx_tparticle* first = level.first();
    int32_t bad = 0;
    for (int32_t f = 0; f <= r.frames; ++f) {
      if (f) qx_particle_display(level.base);
      // The pointer is tested before it is read, as an expired particle's cell goes back to the
      // container. Once dropped it stays null for the rest of the run, even if other particles are
      // still alive.
      if (first && !qx_xarray_ispoolcell(level.base->particles, first)) first = nullptr;
      const std::string got = particlestate(level, first);
      // Mismatches are all counted but only the first three printed, since one early difference
      // usually spoils the later frames too.
      if (got != want[static_cast<size_t>(f)] && ++bad <= 3)
        ADD_FAILURE() << "frame " << f << "\n  want " << want[static_cast<size_t>(f)] << "\n  got  " << got;
    }
    EXPECT_EQ(bad, 0);
  }
}

TEST(qx_particle, defaults_live_2000_ms_facing_the_camera_and_fading_out) {
  particlelevel level;
  level.base->cameraax = 111;
  level.base->cameraay = 222;
  level.base->cameraaz = 333;
  qx_sys_initrandom(1);
  qx_sys_forcetimer(20.0f);
  qx_particle_launch(level.base, 8);
  ASSERT_EQ(level.alive(), 8);
  std::vector<float> az;
  for (void* c = qx_xarray_getptrcell(level.base->particles); c; c = qx_xarray_getnextcell(level.base->particles, c)) {
    const auto* p = static_cast<const qx_tparticle*>(c);
    // The default top speed of 0.01 is spread around zero, so a component lies within about half
    // of it either way.
    for (float v : {p->vx, p->vy, p->vz}) {
      EXPECT_GE(v, -0.00502f);
      EXPECT_LE(v, 0.005f);
    }
    EXPECT_EQ(p->color[0], 255.0f);
    // Kept in container order. The second walk below pairs its cells with these values by
    // position, which holds as long as no particle has gone or been added.
    az.push_back(p->az);
  }
  for (int32_t f = 1; f <= 100; ++f) qx_particle_display(level.base);
  ASSERT_EQ(level.alive(), 8) << "alive at exactly 2000 ms";
  size_t k = 0;
  for (void* c = qx_xarray_getptrcell(level.base->particles); c; c = qx_xarray_getnextcell(level.base->particles, c)) {
    const auto* p = static_cast<const qx_tparticle*>(c);
    EXPECT_EQ(p->ax, 111.0f);
    EXPECT_EQ(p->ay, 222.0f);
    EXPECT_EQ(p->az, az[k++]) << "angle z keeps its random start";
    // The first colour value falls from 255 to 0 over 2000 ms, 2.55 a frame. A hundred float
    // additions leave a small rounding error, hence the tolerance.
    EXPECT_NEAR(p->color[0], 0.0f, 1e-3f);
  }
  // Frame 101 brings the age to 2020 ms. A particle goes when its age exceeds its life, not when
  // it equals it.
  qx_particle_display(level.base);
  EXPECT_EQ(level.alive(), 0) << "gone past 2000 ms";
}

// The bouncing run: never below the ground, and each bounce leaves the
// launch speed divided by 1.2 (a sixth of it lost).
TEST(qx_particle, a_bouncing_particle_stays_above_the_ground_and_slows_by_1_2) {
  particlelevel level;
  particlebouncing();
  qx_sys_initrandom(2);
  qx_sys_forcetimer(20.0f);
  qx_particle_launch(level.base, 1);
  qx_tparticle* p = level.first();
  ASSERT_NE(p, nullptr);
  int32_t bounces = 0;
  for (int32_t f = 1; f <= 200; ++f) {
    // Read before the step, because a bounce overwrites it.
    const float before = p->launchspeed;
    qx_particle_display(level.base);
    ASSERT_LE(p->y, 0.0f) << "frame " << f;
    // The flight time is back at 0 after a step only when that step hit the ground, so it serves
    // as the sign of a bounce. The next flight then starts from the ground, with starty 0.
    if (p->gravitytime == 0) {
      ++bounces;
      // Starting from 0.5, the speeds run about 0.417, 0.347, 0.289. Exact equality works because
      // the test does the same single float division.
      EXPECT_EQ(p->launchspeed, before / 1.2f) << "frame " << f;
      EXPECT_EQ(p->y, 0.0f);
      EXPECT_EQ(p->starty, 0.0f);
    } else {
      EXPECT_EQ(p->launchspeed, before);
    }
  }
  // Without a minimum the test would pass even if the particle never came down.
  EXPECT_GE(bounces, 3);
}

// The emission block's edge cases, each on one launched particle.
TEST(qx_particle, emission_edge_cases) {
  // A case sets the parameters, runs its frames of 20 ms and checks the one particle, which has to
  // be still alive at the end.
  struct edge {
    const char* name;
    void (*set)();
    int32_t frames;
    void (*check)(const qx_tparticle& p);
  };
  const edge edges[] = {
      {"a negative life count is endless, and colours set after it do not move",
       [] {
         // The life is set before colours and scale because their steps are worked out from it.
         // With an endless life there is no time to spread the change over, so the steps are 0 and
         // the end values have no effect.
         qx_particle_setflag(0, -5, 0.01f);
         qx_particle_setcolor(10.0f, 20.0f, 30.0f, 40.0f, 250.0f, 0.0f, 0.0f, 0.0f);
         qx_particle_setscale(50.0f, 200.0f);
       },
       300,
       [](const qx_tparticle& p) {
         // The negative life is stored as 0. 300 frames of 20 ms give the age of 6000.
         EXPECT_EQ(p.lifecount, 0);
         EXPECT_EQ(p.age, 6000);
         for (int k = 0; k < 4; ++k) EXPECT_EQ(p.colorstep[k], 0.0f);
         EXPECT_EQ(p.color[0], 10.0f);
         EXPECT_EQ(p.color[3], 40.0f);
         EXPECT_EQ(p.scale, 50.0f);
       }},
      {"a fade-in of 100 ms reaches 1.0 and holds it",
       [] {
         qx_particle_setflag(0, 0, 0.0f);
         qx_particle_setstartcolor(100, 0);
       },
       12,
       [](const qx_tparticle& p) {
         EXPECT_EQ(p.fadea, 1.0f);
         EXPECT_EQ(p.fadeastep, 0.0f);
         EXPECT_EQ(p.fadeb, 1.0f);
       }},
      {"colours and scale stop at 0 and 255",
       [] {
         // Over 100 ms the steps are -5 and 6.45 a millisecond for the first two colours and 8 for
         // the scale, so a single 20 ms frame already passes the limits: the scale would go from
         // 200 to 360. Four frames are 80 ms, within the life.
         qx_particle_setflag(0, 100, 0.0f);
         qx_particle_setcolor(0.0f, 255.0f, 100.0f, 0.0f, -500.0f, 900.0f, 100.0f, 0.0f);
         qx_particle_setscale(200.0f, 1000.0f);
       },
       4,
       [](const qx_tparticle& p) {
         EXPECT_EQ(p.color[0], 0.0f);
         EXPECT_EQ(p.color[1], 255.0f);
         EXPECT_EQ(p.color[2], 100.0f);
         EXPECT_EQ(p.scale, 255.0f);
       }},
      {"an angle sum of exactly 2^21 is kept; others wrap to 0..8191",
       [] {
         qx_particle_setflag(0, 0, 0.0f);
         // Rotation is per millisecond, so a frame adds 20, 20 and -20. The first sum is 2097152,
         // a multiple of 8192 that would become 0 if it were wrapped; 8210 wraps to 18, and -20 to
         // 8172.
         qx_particle_setang(2097152.0f - 20.0f, 8190.0f, 0.0f);
         qx_particle_setrotation(1.0f, 1.0f, -1.0f);
       },
       1,
       [](const qx_tparticle& p) {
         EXPECT_EQ(p.ax, 2097152.0f);
         EXPECT_EQ(p.ay, 18.0f);
         EXPECT_EQ(p.az, 8172.0f);
       }},
  };
  for (const edge& e : edges) {
    SCOPED_TRACE(e.name);
    // Constructed before e.set(), since the constructor resets the parameters.
    particlelevel level;
    e.set();
    qx_sys_forcetimer(20.0f);
    qx_particle_launch(level.base, 1);
    for (int32_t f = 0; f < e.frames; ++f) qx_particle_display(level.base);
    ASSERT_EQ(level.alive(), 1);
    e.check(*level.first());
  }
}

// A launch of more particles than the engine's memory could hold is
// refused at once with a console line, the level's particles untouched; a
// large one that fits is made in one go, in order.
TEST(qx_particle, counts_past_memory_are_refused_and_large_launches_append_in_order) {
  particlelevel level;
  qx_particle_setflag(0, 0, 0.0f);
  qx_winbox_consolinstall();
  qx_particle_launch(level.base, 3);
  // A refused launch returns 0 just like a good one, so the refusal shows only in the console line
  // and the unchanged count. The second number is far below INT32_MAX, which shows that the limit
  // is not merely that of the integer type.
  for (int32_t count : {INT32_MAX, 200000000}) {
    const std::vector<std::string> said =
        qx_test_console([&] { EXPECT_EQ(qx_particle_launch(level.base, count), 0); });
    EXPECT_EQ(said, std::vector<std::string>{"qx_particle_launch() error: more particles than memory can hold!"});
    EXPECT_EQ(level.alive(), 3) << count;
  }
  qx_winbox_consoluninstall();
  // A negative count launches nothing and also returns 0.
  EXPECT_EQ(qx_particle_launch(level.base, -4), 0);
  EXPECT_EQ(level.alive(), 3);
  // The user pointer marks the last of the three old particles, so that it can be recognised after
  // the large launch.
  qx_particle_setuserpointer(static_cast<qx_tparticle*>(qx_xarray_getcellend(level.base->particles, 0)), 7);
  qx_particle_launch(level.base, 100000);
  ASSERT_EQ(level.alive(), 100003);
  // The new ones follow the old last one, the newest last of all.
  auto* old = static_cast<qx_tparticle*>(qx_xarray_getcell(level.base->particles, 2, 0));
  EXPECT_EQ(qx_particle_getuserpointer(old), 7);
  // Written through the end of the container and read back through index 100002, the last of
  // 100003. The value matches only if both reach the same cell.
  qx_particle_setuserpointer(static_cast<qx_tparticle*>(qx_xarray_getcellend(level.base->particles, 0)), 9);
  EXPECT_EQ(qx_particle_getuserpointer(static_cast<qx_tparticle*>(qx_xarray_getcell(level.base->particles, 100002, 0))),
            9);
}

// The fade-in frame by frame: 0.2 a frame of 20 ms until it reaches 1.0
// (the sum is kept as it comes, past 1.0 too), then exactly 1.0 from the
// next frame on, its step cleared.
TEST(qx_particle, fade_in_rises_over_its_time_then_holds) {
  particlelevel level;
  qx_particle_setflag(0, 0, 0.0f);
  qx_particle_setstartcolor(100, 0);
  qx_sys_forcetimer(20.0f);
  qx_particle_launch(level.base, 1);
  qx_tparticle* p = level.first();
  // A fade-in starts at 0 and rises by 1/100 a millisecond.
  EXPECT_EQ(p->fadea, 0.0f);
  EXPECT_EQ(p->fadeastep, 0.01f);
  int32_t reached = 0;
  for (int32_t f = 1; f <= 12; ++f) {
    const float before = p->fadea;
    qx_particle_display(level.base);
    if (!reached) {
      // The same float expression as the step, so equality is exact. The frame that reaches 1.0
      // still keeps its raw sum; the hold begins one frame later.
      EXPECT_EQ(p->fadea, before + 20.0f * 0.01f) << "frame " << f;
      if (p->fadea >= 1.0f) reached = f;
    } else {
      EXPECT_EQ(p->fadea, 1.0f) << "frame " << f;
      EXPECT_EQ(p->fadeastep, 0.0f);
    }
  }
  // Five steps of 0.2 sum to 1.0 on paper, but float rounding may leave the fifth just short, and
  // then the sixth gets there.
  EXPECT_GE(reached, 5);
  EXPECT_LE(reached, 6);
}

// A model particle needs a model of the level it is launched into; any
// other model (another level's) gives a square. A model particle whose
// sector is not drawn still moves and ages.
TEST(qx_particle, the_model_is_checked_at_launch) {
  particlelevel level;
  qx_base_insertmodel(level.base, "spark");
  // A second level that is never made current, there to supply a model that does not belong to the
  // launching level.
  qx_tbase* other = qx_base_new();
  qx_base_insertmodel(other, "elsewhere");
  qx_particle_setflag(0, 0, 0.0f);
  qx_particle_setvector(1.0f, 0.0f, 0.0f);
  // Direction along x at a speed of 0.5, so the 10 ms frame below moves the particle by exactly 5.
  qx_particle_setflag(0, 0, 0.5f);
  qx_particle_setpos(0.0f, 0.0f, 0.0f, 7);
  qx_particle_setinstance(qx_base_getindexedmodel(level.base, 0), 3, 4, 0.0f, 0.0f, 1.0f, 1.0f);
  qx_particle_launch(level.base, 1);
  qx_particle_setinstance(qx_base_getindexedmodel(other, 0), 3, 4, 0.0f, 0.0f, 1.0f, 1.0f);
  qx_particle_launch(level.base, 1);
  // New particles are appended, so the first cell is the one launched with the level's own model
  // and the next the one launched with the other's.
  qx_tparticle* a = level.first();
  auto* b = static_cast<qx_tparticle*>(qx_xarray_getnextcell(level.base->particles, a));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->model, qx_base_getindexedmodel(level.base, 0));
  EXPECT_EQ(b->model, nullptr);
  qx_sys_forcetimer(10.0f);
  const float x = a->x;
  qx_particle_display(level.base);
  EXPECT_EQ(a->x, x + 5.0f);
  EXPECT_EQ(a->age, 10);
  qx_base_free(other);
}

// The getters that do not simply return a field.
TEST(qx_particle, getters_of_colour_scale_rotation_and_gravity) {
  particlelevel level;
  qx_particle_setflag(QX_PARTICLE_GRAVITY, 1000, 0.0f);
  qx_particle_setstartcolor(0, 400);
  qx_particle_setcolor(100.0f, 200.0f, 40.0f, 80.0f, 0.0f, 0.0f, 240.0f, 80.0f);
  qx_particle_setscale(10.0f, 20.0f);
  qx_particle_setrotation(1.5f, -2.0f, 3.0f);
  qx_particle_setgravity(0.0f, 0.25f, 9.0f);
  qx_particle_launch(level.base, 1);
  qx_tparticle* p = level.first();
  // Set by hand to a value that shows in the result, so the getter's use of the fade can be told
  // from the stored colour.
  p->fadeb = 0.5f;
  float v[8];
  qx_particle_getcolor(p, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
  // The first colour value comes back as stored, while the other three are multiplied by the 0.5
  // fade: 200 gives 100, 40 gives 20, 80 gives 40. The steps are the change over the 1000 ms life,
  // as in (240 - 40) / 1000 = 0.2, and are not faded.
  const float want[8] = {100.0f, 100.0f, 20.0f, 40.0f, -0.1f, -0.2f, 0.2f, 0.0f};
  for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(v[k], want[k]) << k;
  // Filled with -1, so that a 0 in the result proves the getter wrote it. The last value is the
  // scale's step, (20 - 10) / 1000.
  float s[3] = {-1, -1, -1};
  qx_particle_getscale(p, &s[0], &s[1], &s[2]);
  EXPECT_EQ(s[0], 10.0f);
  EXPECT_EQ(s[1], 0.0f);
  EXPECT_FLOAT_EQ(s[2], 0.01f);
  float r[6] = {-1, -1, -1, -1, -1, -1};
  qx_particle_getrotation(p, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5]);
  EXPECT_EQ(std::vector<float>(r, r + 6), (std::vector<float>{1.5f, -2.0f, 3.0f, 0.0f, 0.0f, 0.0f}));
  float launch = -1, gravity = -1;
  int32_t time = -1;
  qx_particle_getgravity(p, &launch, &gravity, &time);
  EXPECT_EQ(launch, 0.0f);
  // The gravity passed to the setter is a lower bound: the launched particle gets a value between
  // it and its double.
  EXPECT_GE(gravity, 0.25f);
  EXPECT_LE(gravity, 0.5f);
  EXPECT_EQ(time, 0);
  EXPECT_EQ(qx_particle_getground(p), 9.0f);
  EXPECT_EQ(qx_particle_getlifecount(p), 1000);
}

namespace {
// The module's list macro applies another macro to each operation. Expanding it once for names and
// once for result kinds gives two arrays in the same order, so one index serves both.
#define QX_TEST_NAME(fn) #fn,
const char* const kParticleListed[] = {QX_PARTICLE_GFUNCS(QX_TEST_NAME)};
#undef QX_TEST_NAME
#define QX_TEST_KIND(fn) qx_kes_bindkind<fn>,
const int32_t kParticleKinds[] = {QX_PARTICLE_GFUNCS(QX_TEST_KIND)};
#undef QX_TEST_KIND
}  // namespace

// 43 operations in the order the module lists them; two pointer results,
// the user pointer read as one, three float getters. From a script, a
// particle counts only while it is a cell in use of the installed level.
TEST(qx_particle_script, forty_three_operations_and_only_live_particles_taken) {
  const std::vector<std::string> order = {
      "qx_particle_ginstall",      "qx_particle_setflag",       "qx_particle_setinstance",
      "qx_particle_setpos",        "qx_particle_setang",        "qx_particle_setemitersize",
      "qx_particle_setvector",     "qx_particle_setrotation",   "qx_particle_setglobalcolor",
      "qx_particle_setstartcolor", "qx_particle_setcolor",      "qx_particle_setscale",
      "qx_particle_setgravity",    "qx_particle_setdefaultparam", "qx_particle_install",
      "qx_particle_uninstall",     "qx_particle_launch",        "qx_particle_delete",
      "qx_particle_display",       "qx_particle_getxarray",     "qx_particle_getflag",
      "qx_particle_getmodel",      "qx_particle_getmaterial",   "qx_particle_getrender",
      "qx_particle_getcoordmap",   "qx_particle_getpos",        "qx_particle_getang",
      "qx_particle_getglobalcolor", "qx_particle_getscale",     "qx_particle_getvector",
      "qx_particle_getrotation",   "qx_particle_getground",     "qx_particle_getlifecount",
      "qx_particle_getmaxspeed",   "qx_particle_getstarty",     "qx_particle_getgravity",
      "qx_particle_getcount",      "qx_particle_getuserpointer", "qx_particle_getcolor",
      "qx_particle_changepos",     "qx_particle_changeang",     "qx_particle_changescale",
      "qx_particle_setuserpointer"};
  ASSERT_EQ(order.size(), 43u);
  // Both sizes are asserted first, as the loop below indexes the arrays by the length of the
  // expected list.
  ASSERT_EQ(std::size(kParticleListed), order.size());
  const std::vector<std::string> pointers = {"qx_particle_getmodel", "qx_particle_getxarray",
                                             "qx_particle_getuserpointer"};
  const std::vector<std::string> floats = {"qx_particle_getground", "qx_particle_getmaxspeed",
                                           "qx_particle_getstarty"};
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(kParticleListed[i], order[i]);
    const bool pointer = std::find(pointers.begin(), pointers.end(), order[i]) != pointers.end();
    const bool real = std::find(floats.begin(), floats.end(), order[i]) != floats.end();
    // Three names give a pointer and three a float; the rest are expected to be of the integer
    // kind.
    EXPECT_EQ(kParticleKinds[i], pointer ? QX_KES_VOID : real ? QX_KES_FLOAT : QX_KES_INT) << order[i];
  }

  particlelevel level;
  qx_test_kesfresh fresh;
  qx_tkesclass* c = fresh.assemble("Particles",
                                   "callcfunction qx_particle_setflag, 0, 0, 0.0\n"
                                   "callcfunction qx_particle_launch, $a4, 2\n"
                                   "callcfunction qx_particle_getxarray, $a4\n"
                                   "mov $a5, $a0\n"
                                   "callcfunction qx_particle_changepos, $a6, 1.5, 2.5, 3.5\n"
                                   "callcfunction qx_particle_getpos, $a6, $f7, $f8, $f9\n"
                                   "callcfunction qx_particle_setuserpointer, $a6, 4660\n"
                                   "callcfunction qx_particle_getuserpointer, $a6\n"
                                   "mov $a10, $a0\n"
                                   "callcfunction qx_particle_delete, $a4, $a6\n"
                                   "callcfunction qx_particle_getflag, $a6\n"  // 11: the freed cell
                                   "mov $d11, $d0\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_particle_ginstall(c);
  // A script variable takes three slots: integer at 3n, float at 3n + 1, pointer at 3n + 2. So $a4
  // is slot 14, $f8 slot 25 and $d11 slot 33. Pointers travel as 32-bit values.
  qx_kes_setvariablevoid(3 * 4 + 2, qx_to32(level.base));
  // The script works on the particle it is handed: launch one first.
  qx_particle_setflag(0, 0, 0.0f);
  // This particle is the one the script moves, marks and deletes; the script's own launch adds two
  // more.
  qx_particle_launch(level.base, 1);
  qx_tparticle* p = level.first();
  qx_kes_setvariablevoid(3 * 6 + 2, qx_to32(p));
  const std::vector<std::string> said =
      qx_test_afterrefusal(qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); }), "qx_particle");
  EXPECT_EQ(qx_kes_getvariablevoid(3 * 5 + 2), qx_to32(level.base->particles));
  EXPECT_EQ(qx_kes_getvariablefloat(3 * 8 + 1), 2.5f);
  EXPECT_EQ(qx_kes_getvariablevoid(3 * 10 + 2), 4660u);
  EXPECT_EQ(level.alive(), 2) << "three launched, one deleted";
  ASSERT_EQ(said.size(), 5u) << "the freed particle reported once";
  EXPECT_EQ(said[2], "  Error KES line:11");
  EXPECT_EQ(said[3], "  Error C file:\"../../sources/qx_particle.cpp\"");
  // The refused call gives 0 and the script carries on to its end, which is why the execution
  // above still returns 0.
  EXPECT_EQ(qx_kes_getvariableint(3 * 11), 0);

  // Null, a freed cell, an address inside a live one, a particle of no
  // installed level: every particle operation refuses them.
  qx_tparticle* live = level.first();
  // Left out are the operations that do not take a particle as their first argument: the settings,
  // the installers and those that start with the level, such as qx_particle_delete. Of the 43
  // operations, 23 remain to be tested.
  const std::vector<std::string> skip = {
      "qx_particle_ginstall",   "qx_particle_setflag",       "qx_particle_setinstance", "qx_particle_setpos",
      "qx_particle_setang",     "qx_particle_setemitersize", "qx_particle_setvector",   "qx_particle_setrotation",
      "qx_particle_setglobalcolor", "qx_particle_setstartcolor", "qx_particle_setcolor", "qx_particle_setscale",
      "qx_particle_setgravity", "qx_particle_setdefaultparam", "qx_particle_install",   "qx_particle_uninstall",
      "qx_particle_launch",     "qx_particle_delete",        "qx_particle_display",     "qx_particle_getxarray"};
  // Here p is used only as an address, since its cell was freed by the script. Adding 4 to a live
  // particle's address gives one that points into a cell but not at its start.
  qx_test_handlesrefused(qx_particle_ginstall, kParticleListed, skip,
                         {0, qx_to32(p), qx_to32(live) + 4}, "qx_particle");
  EXPECT_EQ(level.alive(), 2) << "the live particles untouched";
}
