// The automat probe: the demo level (tools/qx_basedemo.h) with the red
// walker driven as the player by the arrow keys and the blue walker and two
// more as aggressive automats that take the player for their enemy, on whichever back
// end QX_DRIVER names, at 20 ms frames from a fixed seed.
//
// It plays three segments of twelve frames: Up held, Up and Left held, no
// key. Before each it waits, presenting its last frame again and the level
// left as it is, until the keyboard holds exactly the segment's keys: an input recording gives them headless, xdotool in a
// window. After each it writes the last frame the level drew (640 x 480
// RGB565 words) to FILE.<segment>, prints "checkpoint <segment>" with the
// player's place and the automats' states and targets, and in a window
// waits so until the file FILE.<segment>.go exists (or a minute). Then
// it prints "done".
//
//   qx_automat_probe FILE
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "../../tools/qx_basedemo.h"
#include "qx_actor.h"
#include "qx_automat.h"
#include "qx_driver.h"
#include "qx_kes.h"
#include "qx_keyboard.h"
#include "qx_morvatin.h"
#include "qx_player.h"
#include "qx_screen.h"
#include "qx_winbox.h"

namespace {

// Scan codes of the arrows in the keyboard table.
constexpr int32_t kUp = 0x48, kLeft = 0x4B, kRight = 0x4D, kDown = 0x50;
constexpr int32_t kTicks = 12;

struct segment {
  bool up, left;
};
constexpr segment kSegments[] = {{true, false}, {true, true}, {false, false}};

bool held(int32_t code) { return qx_keyboard_gettablevalue(code) != 0; }

void frame(qx_tbase* level) {
  const qx_worlddemo_pose c = qx_basedemo_camera();
  qx_base_setcamerapos(level, c.x, c.y, c.z);
  qx_base_setcameraang(level, c.ax, c.ay, c.az);
  qx_base_manage(level);
}

// Until the condition holds or a minute has passed, the last frame the
// level drew is presented again (the input read each time), the level
// left as it is: however long a wait lasts, the run goes on alike.
template <class F>
bool hold(F done) {
  auto* back = static_cast<uint16_t*>(qx_screen_getbuffer());
  const std::vector<uint16_t>& shown = qx_basedemo_shown();
  if (back && shown.size() == 640u * 480u) std::copy(shown.begin(), shown.end(), back);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done() && std::chrono::steady_clock::now() < end) qx_screen_flush();
  return done();
}

qx_tbase* open() {
  qx_tbase* b = qx_basedemo_build(qx_worlddemo_build());
  // Two more blue walkers.
  qx_base_insertactor(b, "blue2", 1, 0.0f, qx_basedemo_floor, -130.0f, 0, 0, 0);
  qx_base_insertactor(b, "blue3", 1, -40.0f, qx_basedemo_floor, -170.0f, 0, 1024, 0);
  qx_worlddemo_lock(b->world);
  qx_base_install(b);
  for (int32_t i = 0; i < b->actorcount; ++i) b->actors[i].flags |= QX_ACTOR_SHADOW;
  qx_plugin_callbackinsert("qx_base_display2dcb", reinterpret_cast<void (*)()>(&qx_basedemo_take));
  qx_automat_insertfamily();
  qx_automat_insertfamily();
  qx_automat_setfamilyflag(0, 1, QX_FAMILY_ENEMY | QX_FAMILY_RETALIATE);
  qx_tplayer* p = qx_actor_createplayer(&b->actors[0]);
  qx_tautomat* hero = qx_automat_getptrplayer(b->actors[0].automat) == p ? b->actors[0].automat : nullptr;
  if (!hero) return b;
  qx_automat_setfamily(hero, 1);
  qx_automat_enable(hero);
  hero->speed[QX_AUTOMAT_WALK] = 0.08f;
  for (int32_t i = 1; i < b->actorcount; ++i) {
    qx_tautomat* a = qx_actor_createautomat(&b->actors[i]);
    qx_automat_enable(a);
    qx_automat_unsleep(a);
    qx_automat_setflagagressive(a);
    a->speed[QX_AUTOMAT_WALK] = 0.04f;
    a->speed[QX_AUTOMAT_RUN] = 0.08f;
    a->runlimit = 150.0f;
    a->speedrot = 1.0f;
    a->fightdistance = 30.0f;
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  qx_morvatin_register();  // what the engine's install registers first
  if (argc != 2) {
    std::fprintf(stderr, "usage: qx_automat_probe FILE\n");
    return 2;
  }
  qx_worlddemo_startengine("qx_automat_probe");
  qx_winbox_consolinstall();
  qx_kes_install();
  qx_tfield* settings = qx_basedemo_settings();
  qx_sys_setfield(settings);
  qx_sys_initrandom(1);
  qx_sys_forcetimer(20.0f);
  qx_tbase* level = open();
  const bool window = std::strcmp(qx_driver_getbackendname(), "headless") != 0;
  int result = level->actors[0].automat ? 0 : 1;
  qx_tplayer* p = result == 0 ? qx_automat_getptrplayer(level->actors[0].automat) : nullptr;
  for (int32_t s = 0; p && s < static_cast<int32_t>(std::size(kSegments)) && result == 0; ++s) {
    const segment& g = kSegments[s];
    std::printf("waiting %d\n", s);
    std::fflush(stdout);
    if (!hold([&] { return held(kUp) == g.up && held(kLeft) == g.left && !held(kRight) && !held(kDown); })) {
      std::printf("segment %d: the keys never came\n", s);
      result = 1;
      break;
    }
    for (int32_t k = 0; k < kTicks; ++k) {
      p->keyup = held(kUp) ? 1 : 0;
      p->keyturny = held(kLeft) ? -60 : held(kRight) ? 60 : 0;
      frame(level);
    }
    const std::string path = std::string(argv[1]) + "." + std::to_string(s);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      if (std::fwrite(qx_basedemo_shown().data(), 2, 640 * 480, f) != 640 * 480) result = 1;
      std::fclose(f);
    } else {
      result = 1;
    }
    const qx_tactor& hero = level->actors[0];
    std::printf("checkpoint %d crc %08x player %.1f %.1f heading %d", s, qx_basedemo_crc(), hero.x, hero.z, hero.ay);
    for (int32_t i = 1; i < level->actorcount; ++i) {
      const qx_tautomat* a = level->actors[i].automat;
      std::printf(" automat %d state %d target %d at %.1f %.1f", i, a->state, a->target == hero.automat ? 0 : -1,
                  level->actors[i].x, level->actors[i].z);
    }
    std::printf("\n");
    std::fflush(stdout);
    if (window) {
      const std::string go = path + ".go";
      hold([&] { return access(go.c_str(), F_OK) == 0; });
    }
  }
  std::printf("done\n");
  std::fflush(stdout);
  qx_basedemo_close(level);
  qx_automat_freefamily();
  qx_sys_setfield(nullptr);
  qx_field_free(settings);
  qx_worlddemo_stopengine();
  return result;
}
