// One frame of a running level on the headless pipeline: the forced frame
// time driving the clock, the animation counters and the blend, the level of
// detail by camera distance, which lights reach an actor, the display lock,
// lights launched for one frame, and an actor's 3D sound starting, following,
// stopping and starting again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "qx_base.h"
#include "qx_driver.h"
#include "qx_plugin.h"
#include "qx_sound.h"
#include "qx_test_base.h"
#include "qx_test_eng3d.h"
#include "qx_test_files.h"
#include "qx_test_sound.h"
#include "qx_test_world3d.h"
#include "qx_xarray.h"

namespace {

class qx_baseframe : public qx_test_eng3d {};

// Every level scene's object 0 marked, to see which one the frame posed.
void frameunmark(qx_tskin* skin) {
  for (int32_t l = 0; l < 3; ++l)
    if (qx_tscn3d* s = qx_skin_getscn3d(skin, l)) s->objects[0]->tcentre[0] = 12345.0f;
}

int32_t frameposed(qx_tskin* skin) {
  int32_t posed = -1;
  for (int32_t l = 0; l < 3; ++l)
    if (qx_tscn3d* s = qx_skin_getscn3d(skin, l); s && s->objects[0]->tcentre[0] != 12345.0f) posed = l;
  return posed;
}

// Immediate lights seen by the end-of-3D hook.
int32_t frameimmediate = -1;
int32_t framecountimmediate() {
  auto* base = static_cast<qx_tbase*>(qx_plugin_callbackgetvoidparameter(0));
  frameimmediate = qx_xarray_getnbcell(qx_base_getimmediatelightxarray(base));
  return 0;
}

}  // namespace

TEST_F(qx_baseframe, forced_time_drives_clock_counters_and_blend) {
  qx_test_level level;
  const int32_t m = level.model("walker", {10, 20});
  qx_skin_setanimblend(level.base->models[m].skin, 1, 1);
  qx_base_insertactor(level.base, "w", m, 0, 0, 200, 0, 0, 0);
  level.install();
  qx_sys_forcetimer(20.0f);
  qx_tactor* a = level.actor(0);
  const int32_t start = qx_skin_initanim(level.base->models[m].skin, 0);
  EXPECT_EQ(a->animcount, start);
  qx_base_manage(level.base);
  EXPECT_EQ(level.base->clock, 20);
  EXPECT_EQ(a->lastcount, start);
  EXPECT_EQ(a->animevent & 1, 0);

  a->currentanim = 1;
  qx_base_manage(level.base);
  EXPECT_EQ(a->runninganim, 1);
  EXPECT_EQ(a->animevent & 1, 1) << "the clip changed";
  EXPECT_EQ(a->lastcount, qx_skin_initanim(level.base->models[m].skin, 1));
  const float first = a->blendfactor;
  EXPECT_EQ(first, qx_skin_initanimblend(level.base->models[m].skin, 0, 1));
  qx_base_manage(level.base);
  EXPECT_FLOAT_EQ(a->blendfactor, first < 1.0f ? std::min(1.0f, first + 20.0f * 0.003f) : 1.0f);
  EXPECT_EQ(level.base->clock, 60);

  // Without blending the factor is 1 at once.
  a->flags &= ~QX_ACTOR_BLEND;
  a->currentanim = 0;
  qx_base_manage(level.base);
  EXPECT_EQ(a->blendfactor, 1.0f);
}

// LOD distances 1000 and 2000: the skin level posed for each distance.
TEST_F(qx_baseframe, level_of_detail_by_camera_distance) {
  struct row {
    int32_t levels;
    float distance;
    int32_t posed;
  };
  const row rows[] = {{3, 1500, 1}, {3, 500, 0}, {3, 2500, 2}, {2, 2500, 1}, {2, 1200, 1}, {1, 2500, 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.distance);
    qx_test_level level;
    const int32_t m = level.model("m", {}, 10.0f, 40.0f, 10.0f, r.levels);
    qx_base_insertactor(level.base, "a", m, 0, 0, -r.distance, 0, 0, 0);  // the camera looks along -z
    level.install();
    qx_tskin* skin = level.base->models[m].skin;
    ASSERT_NE(qx_skin_getscn3d(skin, r.levels - 1), nullptr);
    // The world's drawn sectors answer from the frame before.
    qx_base_manage(level.base);
    frameunmark(skin);
    qx_base_manage(level.base);
    EXPECT_EQ(frameposed(skin), r.posed);
    EXPECT_EQ(level.actor(0)->cameradistance, qx_driver_fastsqrt(r.distance * r.distance)) << "the fast root";
  }
}

// An actor of an environment-lit model takes the lights that reach it: a
// light of radius 0, a disabled one, one not lighting actors or one in a
// sector not linked to the actor's gives nothing.
TEST_F(qx_baseframe, lights_that_reach_an_actor) {
  struct row {
    const char* what;
    float radius;
    int32_t flags;
    float x;  // the light's position along x (the far room starts at 500)
    bool lit;
  };
  const row rows[] = {
      {"in reach", 100, QX_LIGHT_ACTOR, 50, true},
      {"radius 0", 0, QX_LIGHT_ACTOR, 50, false},
      {"disabled", 100, QX_LIGHT_ACTOR | QX_LIGHT_DISABLED, 50, false},
      {"world only", 100, QX_LIGHT_WORLD, 50, false},
      {"out of reach", 40, QX_LIGHT_ACTOR, 50, false},
      {"another room", 1000, QX_LIGHT_ACTOR, 600, false},
  };
  // 50 from the actor's centre, by the fast root, in a reach of 100.
  const float share = 1.0f - qx_driver_fastsqrt(2500.0f) / 100.0f;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    qx_tworld3d* world = qx_world3d_build(
        "rooms", qx_test_world3dscene("scene", {{"sector_a", 0, 0, 0, 200}, {"sector_b", 700, 0, 0, 150}}));
    ASSERT_NE(world, nullptr);
    qx_test_level level(0, world);
    const int32_t m = level.model("lit", {}, 10.0f, 0.0f, 10.0f);
    level.base->models[m].dynamiclighttype = 1;
    qx_base_insertactor(level.base, "a", m, 0, 0, -100, 0, 0, 0);
    qx_base_insertlight(level.base, "l");
    qx_tlight* l = &level.base->lights[0];
    l->flags = r.flags, l->radius = r.radius, l->red = 255, l->green = 128, l->blue = 0;
    qx_light_setfirstpos(l, r.x, 0, -100);
    level.install();
    qx_base_setcamerapos(level.base, 0, 0, 100);
    qx_base_manage(level.base);
    qx_base_manage(level.base);
    qx_tscn3d* scene = qx_skin_getscn3d(level.base->models[m].skin, 0);
    EXPECT_FLOAT_EQ(scene->envlightr, r.lit ? share * 255.0f : 0.0f);
    EXPECT_FLOAT_EQ(scene->envlightg, r.lit ? share * 128.0f : 0.0f);
  }
}

// A display lock: the clock moves and the world is drawn, the level's own
// lights are not launched and actors are not drawn, the level class's
// display entries still run. Launched lights live for one frame.
TEST_F(qx_baseframe, display_lock_and_lights_of_one_frame) {
  qx_test_level level;
  qx_tkesclass* c = level.fresh.assemble("base",
                                         "dim d3,int\ndim d2,int\nend 0\n"
                                         "display3d:\nadd d3,1\nend 0\n"
                                         "display2d:\nadd d2,1\nend 0\n");
  ASSERT_NE(c, nullptr);
  qx_tcallback* hook = qx_plugin_callbackinsert("qx_base_display3dendcb", reinterpret_cast<void (*)()>(&framecountimmediate));
  const int32_t m = level.model("m");
  qx_base_insertactor(level.base, "a", m, 0, 0, 200, 0, 0, 0);
  qx_base_insertlight(level.base, "one");
  qx_base_insertlight(level.base, "two");
  level.install();
  qx_sys_forcetimer(10.0f);
  qx_base_startmanage(level.base);
  qx_base_launchimmediatelight(level.base, nullptr, 0, 1, 2, 3, 10, 20, 30, 50.0f, QX_LIGHT_WORLD);
  qx_tlight* front = static_cast<qx_tlight*>(qx_xarray_getcellfirst(level.base->immediatelights, 0));
  EXPECT_EQ(front->radius, 50.0f) << "a launch goes to the front";
  qx_base_endmanage(level.base);
  EXPECT_EQ(frameimmediate, 3);
  EXPECT_EQ(qx_xarray_getnbcell(level.base->immediatelights), 0) << "gone with the frame";
  EXPECT_EQ(qx_test_basevar(c, "d3"), 1);
  EXPECT_EQ(qx_test_basevar(c, "d2"), 1);

  qx_base_lockdisplay(level.base);
  level.actor(0)->cameradistance = -1.0f;
  qx_base_manage(level.base);
  EXPECT_EQ(frameimmediate, 0) << "the level's lights are not launched";
  EXPECT_EQ(level.actor(0)->cameradistance, -1.0f) << "actors are not drawn";
  EXPECT_EQ(level.base->clock, 20);
  EXPECT_EQ(qx_test_basevar(c, "d3"), 2);
  EXPECT_EQ(qx_test_basevar(c, "d2"), 2);

  // A forced drawing during the frame makes the regular one do nothing.
  qx_base_unlockdisplay(level.base);
  qx_base_startmanage(level.base);
  qx_base_forcedisplay(level.base);
  qx_base_endmanage(level.base);
  EXPECT_EQ(qx_test_basevar(c, "d3"), 3);
  qx_plugin_callbackdelete(hook);
}

// The sound of an actor: 1 starts in range (2), follows while in range,
// stops out of range (back to 1 when it loops, else 0), and a sound that
// cannot start stays 1.
TEST_F(qx_baseframe, actor_sound_states_follow_the_distance) {
  qx_test_folder dir;
  qx_test_sounddevice device;
  qx_tsound* s = qx_test_makesound(22050, 0, std::vector<int16_t>(20000, 1000));
  ASSERT_EQ(qx_sound_saveall(s, "step.snd"), 0);
  qx_sound_free(s);
  for (const int32_t loop : {6, 2}) {  // 2: the play gives a channel number
    SCOPED_TRACE(loop);
    qx_test_level level;
    const int32_t m = level.model("m");
    qx_base_insertactor(level.base, "a", m, 0, 0, 50, 0, 0, 0);
    level.install();
    qx_tactor* a = level.actor(0);
    std::strcpy(a->soundname, "step.snd");
    a->soundflags = loop, a->volume = 255, a->pitch = 256, a->sounddistance = 100.0f;
    a->soundstate = QX_ACTORSOUND_START;
    qx_base_manage(level.base);
    EXPECT_EQ(a->soundstate, QX_ACTORSOUND_PLAYING);
    const int32_t voice = a->voice;
    EXPECT_GE(voice, 0);
    EXPECT_EQ(qx_sound_getstate(voice), 0) << "playing";
    a->z = 500.0f;
    qx_base_manage(level.base);
    EXPECT_EQ(a->soundstate, (loop & 4) ? QX_ACTORSOUND_START : QX_ACTORSOUND_NONE);
    EXPECT_EQ(qx_sound_getstate(voice), -1) << "stopped";
    a->z = 20.0f;
    qx_base_manage(level.base);
    EXPECT_EQ(a->soundstate, (loop & 4) ? QX_ACTORSOUND_PLAYING : QX_ACTORSOUND_NONE);
  }
  // Sound off: no channel, the sound waits in state 1.
  qx_sound_reset();
  qx_test_level level;
  const int32_t m = level.model("m");
  qx_base_insertactor(level.base, "a", m, 0, 0, 50, 0, 0, 0);
  level.install();
  std::strcpy(level.actor(0)->soundname, "step.snd");
  level.actor(0)->sounddistance = 100.0f;
  level.actor(0)->soundstate = QX_ACTORSOUND_START;
  qx_base_manage(level.base);
  EXPECT_EQ(level.actor(0)->soundstate, QX_ACTORSOUND_START);
  qx_sound_init();
}
