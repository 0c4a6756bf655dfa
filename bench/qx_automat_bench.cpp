// The automats' pass of a level frame against a 2D physics step a game
// programmer would run for the same crowd.
//
// Ours: N = 50, 200 and 500 actors of one model on a flat floor (a level
// without world geometry: the ground lies at y 0), each with an enabled,
// waiting automat that walks, turns and collides: qx_base_forcemanageautomat
// at 16 ms frames (contacts between the automats, perception, the state
// handler, inertia, the move and its collision test).
//
// Box2D 2.4: N circle bodies of radius 0.5 resting on a static ground box,
// kept awake as a walking crowd is,
// one b2World::Step of 16 ms with 8 velocity and 3 position iterations.
//
// Before timing, both sides are checked to keep their crowd whole and on
// its floor over 30 frames: every actor stands at y 0 with its automat
// alive, every body rests on the ground box within 0.05.
//
// The summary prints, per N, the medians of interleaved repetitions of one
// frame of each side and their ratio (goal at N = 200: at most 2), losses
// included. With --instructions the program also runs itself once under
// callgrind, collecting only inside one frame of each side, and prints the
// instructions of each and their ratio.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "qx_actor.h"
#include "qx_automat.h"
#include "qx_base.h"
#include "qx_bench_median.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_world3d.h"

namespace {

constexpr int32_t kSizes[] = {50, 200, 500};
constexpr float kSpacing = 40.0f;  // between actors: they meet as they stroll

// ---- Ours ----

struct crowd {
  qx_tbase* level = nullptr;
  explicit crowd(int32_t n) {
    level = qx_base_new();
    level->world = qx_world3d_createemptyworld3d();
    qx_world3d_setuserptr(level->world, level);
    qx_base_insertmodel(level, "Walker");
    level->models[0].colheight = 40.0f;
    level->models[0].colradius = 10.0f;
    const int32_t side = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(n))));
    for (int32_t i = 0; i < n; ++i)
      qx_base_insertactor(level, "walker", 0, kSpacing * static_cast<float>(i % side), 0.0f,
                          kSpacing * static_cast<float>(i / side), 0, (i * 1031) & 8191, 0);
  }
  void install() {
    qx_base_install(level);
    for (int32_t i = 0; i < level->actorcount; ++i) {
      qx_tautomat* a = qx_actor_createautomat(&level->actors[i]);
      qx_automat_enable(a);
      qx_automat_unsleep(a);
      a->speed[QX_AUTOMAT_WALK] = 0.05f;
      a->speedrot = 1.0f;
    }
  }
  void frame() {
    level->flags &= ~QX_BASE_AUTOMATDONE;
    qx_base_forcemanageautomat(level);
  }
  bool whole() const {
    for (int32_t i = 0; i < level->actorcount; ++i) {
      const qx_tactor& a = level->actors[i];
      if (!a.automat || a.automat->life <= 0.0f || a.y != 0.0f || !std::isfinite(a.x) || !std::isfinite(a.z))
        return false;
    }
    return true;
  }
  ~crowd() {
    qx_base_uninstall(level);
    qx_base_free(level);
  }
};

// ---- Box2D ----

struct bodies {
  b2World world{b2Vec2(0.0f, -10.0f)};
  std::vector<b2Body*> circles;
  explicit bodies(int32_t n) {
    b2BodyDef ground;
    b2Body* g = world.CreateBody(&ground);
    b2PolygonShape box;
    box.SetAsBox(2.0f * static_cast<float>(n), 1.0f, b2Vec2(0.0f, -1.0f), 0.0f);
    g->CreateFixture(&box, 0.0f);
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    for (int32_t i = 0; i < n; ++i) {
      b2BodyDef def;
      def.type = b2_dynamicBody;
      // Awake like the walking crowd it stands for: a sleeping body costs
      // the step next to nothing.
      def.allowSleep = false;
      // Side by side along x, each resting on the ground.
      def.position.Set(1.5f * static_cast<float>(i) - static_cast<float>(n), 0.5f);
      b2Body* b = world.CreateBody(&def);
      b->CreateFixture(&circle, 1.0f);
      circles.push_back(b);
    }
  }
  void frame() { world.Step(0.016f, 8, 3); }
  bool whole() const {
    for (const b2Body* b : circles)
      if (std::fabs(b->GetPosition().y - 0.5f) > 0.05f) return false;
    return true;
  }
};

struct sides {
  crowd ours;
  bodies theirs;
  explicit sides(int32_t n) : ours(n), theirs(n) { ours.install(); }
};

std::map<int32_t, sides*>& all() {
  static std::map<int32_t, sides*> m;
  return m;
}

void BM_automats(benchmark::State& state, int32_t n) {
  crowd& c = all()[n]->ours;
  for (auto _ : state) c.frame();
}

void BM_box2d(benchmark::State& state, int32_t n) {
  bodies& b = all()[n]->theirs;
  for (auto _ : state) b.frame();
}

void start() {
  setenv("QX_DRIVER", "headless", 1);
  qx_driver_start(-1, "", 256 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_screen_install();
  qx_screen_setmode(320, 240, 16, -1, "");
  qx_tfield* settings = qx_field_new();
  qx_field_insertkey(settings, "morvatin_pack", "0", "");
  qx_field_insertkey(settings, "render_shadow", "0", "");
  qx_sys_setfield(settings);
  qx_eng3d_getweldingsize();
  qx_sys_forcetimer(16.0f);
  qx_sys_initrandom(1);
}

// Under callgrind: one frame of each side with collection on, each dumped
// under its own name.
void instructionchild() {
  for (int32_t n : kSizes) {
    sides* s = all()[n];
    const std::string ours = "automats/" + std::to_string(n), theirs = "box2d/" + std::to_string(n);
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
    s->ours.frame();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(ours.c_str());
    CALLGRIND_TOGGLE_COLLECT;
    s->theirs.frame();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(theirs.c_str());
  }
}

// Runs this program under callgrind and reads each dump's instructions.
void instructions(const char* self) {
  char folder[] = "/tmp/qx_automat_benchXXXXXX";
  if (!mkdtemp(folder)) return;
  const std::string out = std::string(folder) + "/cg.out";
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string file = "--callgrind-out-file=" + out;
    execlp("valgrind", "valgrind", "--tool=callgrind", "--collect-atstart=no", "-q", file.c_str(), self,
           "--instructions-child", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::printf("callgrind run failed (is valgrind installed?)\n");
    return;
  }
  std::map<std::string, double> counts;
  for (int32_t part = 1; part <= 2 * static_cast<int32_t>(std::size(kSizes)); ++part) {
    std::ifstream f(out + "." + std::to_string(part));
    std::string line, trigger;
    double total = 0;
    while (std::getline(f, line)) {
      if (line.rfind("desc: Trigger: Client Request: ", 0) == 0) trigger = line.substr(31);
      if (line.rfind("totals: ", 0) == 0 || line.rfind("summary: ", 0) == 0)
        total = std::atof(line.substr(line.find(' ') + 1).c_str());
    }
    if (!trigger.empty()) counts[trigger] = total;
    std::remove((out + "." + std::to_string(part)).c_str());
  }
  std::remove(out.c_str());
  rmdir(folder);
  for (int32_t n : kSizes) {
    const double a = counts["automats/" + std::to_string(n)], b = counts["box2d/" + std::to_string(n)];
    std::printf("N = %3d: instructions of one frame (callgrind): automats %.0f, Box2D %.0f, ratio %.2f\n", n, a, b,
                b > 0 ? a / b : 0.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool child = false, counted = false;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--instructions-child") == 0)
      child = true;
    else if (std::strcmp(argv[i], "--instructions") == 0)
      counted = true;
    else
      rest.push_back(argv[i]);
  }
  start();
  for (int32_t n : kSizes) {
    sides* s = new sides(n);
    all()[n] = s;
    // Both crowds settle and keep whole over 30 frames before timing.
    for (int32_t f = 0; f < 30; ++f) {
      s->ours.frame();
      s->theirs.frame();
    }
    if (!child && (!s->ours.whole() || !s->theirs.whole())) {
      std::printf("N = %d: a crowd fell apart (automats %s, Box2D %s)\n", n, s->ours.whole() ? "whole" : "not whole",
                  s->theirs.whole() ? "whole" : "not whole");
      return 1;
    }
  }
  if (child) {
    instructionchild();
    return 0;
  }
  for (int32_t n : kSizes) {
    benchmark::RegisterBenchmark(("automats/" + std::to_string(n)).c_str(), BM_automats, n)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("box2d/" + std::to_string(n)).c_str(), BM_box2d, n)->Unit(benchmark::kMicrosecond);
  }
  qx_bench::printload("before");
  qx_bench::medians rep;
  int count = static_cast<int>(rest.size());
  qx_bench::run(count, rest.data(), rep);
  qx_bench::printload("after");
  for (int32_t n : kSizes) {
    const double a = rep.time["automats/" + std::to_string(n)], b = rep.time["box2d/" + std::to_string(n)];
    std::printf("N = %3d: one frame, medians: automats %.1f us, Box2D %.1f us, ratio %.2f%s\n", n, a, b,
                b > 0 ? a / b : 0.0, n == 200 ? " (goal at most 2)" : "");
  }
  if (counted) instructions(argv[0]);
  for (auto& [n, s] : all()) delete s;
  return 0;
}
