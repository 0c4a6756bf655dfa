// The player controller's frame at forced 20 ms frames on a floor at y 0:
// falls and jumps, firing and close combat, damage and death, the message
// drain, head limits and inertia.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qx_actor.h"
#include "qx_automat.h"
#include "qx_driver.h"
#include "qx_model.h"
#include "qx_player.h"
#include "qx_sys.h"
#include "qx_test_base.h"
#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_types.h"
#include "qx_weapon.h"

namespace {

// An installed level of two actors of a model with the groups a player
// uses; the first has an automat and a player controller. The floor is at
// y 0: the actor's own collision test is off and each frame starts with
// its ground height at 0.
struct playerlevel {
  qx_test_level level;
  qx_tplayer* p = nullptr;
  qx_tautomat* a = nullptr;
  qx_tactor* actor = nullptr;
  playerlevel() {
    const std::vector<std::string> groups = {"wait", "walk", "fight", "hit", "jumpstart",
                                             "jump", "jumpend", "death", "dead", "waitweapon"};
    const int32_t m = level.model("Hero", std::vector<int32_t>(groups.size(), 4));
    for (size_t g = 0; g < groups.size(); ++g)
      qx_model_insertgroupanim(&level.base->models[m], groups[g].c_str(), static_cast<int32_t>(g));
    qx_base_insertactor(level.base, "hero", m, 0, 0, 0, 0, 0, 0);
    qx_base_insertactor(level.base, "foe", m, 50, 0, 0, 0, 0, 0);
    level.install();
    actor = level.actor(0);
    actor->flags |= 32;  // no 3D collision: the test keeps the floor
    p = qx_actor_createplayer(actor);
    a = actor->automat;
    a->gravity = 0.01f;
    a->jumpsize = 2.0f;
    qx_sys_forcetimer(20.0f);
    qx_sys_initrandom(17);
  }
  ~playerlevel() {
    qx_sys_forcetimer(0.0f);
    qx_automat_freefamily();
  }
  int32_t group(const char* name) { return qx_model_getnamedgroupanim(actor->model, name); }
  void frame(int32_t event = 0) {
    actor->coly = 0.0f;
    actor->animevent = event;
    qx_player_process(p);
  }
};

}  // namespace

// Standing higher above the floor than the collision position allows, the
// player falls without any key, along the jump level's parabola, lands,
// and stands again when the landing animation ends. A jump key while in
// the air does nothing.
TEST(qx_player, falls_lands_and_jumps_only_from_the_ground) {
  playerlevel l;
  l.actor->y = -100.0f;
  std::vector<int32_t> states;
  for (int32_t f = 0; f < 30 && l.p->state != QX_PLAYER_LANDING; ++f) {
    SCOPED_TRACE(f);
    l.p->keyjump = f == 2;
    l.frame();
    states.push_back(l.p->state);
    if (l.p->state == QX_PLAYER_FALLING) {
      const float t = 20.0f * static_cast<float>(f);
      EXPECT_EQ(l.actor->y, -100.0f + t * (0.01f * t)) << "jump level + t (gravity t - 0)";
      EXPECT_EQ(l.p->flags & QX_PLAYER_AIRBORNE, QX_PLAYER_AIRBORNE);
    }
  }
  // t = 100 ms reaches the floor: frames 0 to 4 fall, frame 5 lands.
  EXPECT_EQ(states, std::vector<int32_t>({2, 2, 2, 2, 2, 3}));
  EXPECT_EQ(l.actor->y, 0.0f);
  EXPECT_EQ(qx_automat_getlastjumplevel(l.a), -100.0f);
  EXPECT_EQ(l.a->nextgroupanim, l.group("jumpend"));
  l.frame();
  EXPECT_EQ(l.p->state, QX_PLAYER_LANDING) << "until the landing animation ends";
  l.frame(4);
  EXPECT_EQ(l.p->state, QX_PLAYER_GROUND);
  EXPECT_EQ(l.a->nextgroupanim, l.group("wait"));

  // On the ground the jump key starts a jump ten units up at the jump size.
  l.p->keyjump = 1;
  l.frame();
  EXPECT_EQ(l.p->state, QX_PLAYER_JUMPSTART);
  EXPECT_EQ(l.a->jumplevel, -10.0f);
  EXPECT_EQ(l.a->verticalspeed, 2.0f);
  EXPECT_EQ(l.a->jumptime, 20);
  l.p->keyjump = 0;
  l.frame();
  // t = 20: -10 + 20 (0.2 - 2) = -46.
  EXPECT_EQ(l.actor->y, -10.0f + 20.0f * (0.01f * 20.0f - 2.0f));
  l.frame(4);
  EXPECT_EQ(l.p->state, QX_PLAYER_FALLING) << "the start animation wrapped";
}

// Fire with an empty weapon: walking nothing, standing the fight state;
// a loaded weapon fires (its label runs only with a class: here the
// ammunition decides "armed").
TEST(qx_player, fire_without_ammunition_fights_only_standing_still) {
  playerlevel l;
  qx_automat_insertweapon(l.a, "gun");
  l.p->keyfire = 1;
  l.p->keyup = 1;
  l.frame();
  EXPECT_EQ(l.p->state, QX_PLAYER_GROUND);
  EXPECT_EQ(l.p->flags & QX_PLAYER_MOVING, QX_PLAYER_MOVING);
  EXPECT_EQ(l.a->nextgroupanim, l.group("walk"));
  l.p->keyup = 0;
  l.frame();
  EXPECT_EQ(l.p->state, QX_PLAYER_FIGHTING);
  EXPECT_EQ(l.a->nextgroupanim, l.group("fight"));
  l.frame(4);
  EXPECT_EQ(l.p->state, QX_PLAYER_FIGHTING) << "the fire key held";
  l.p->keyfire = 0;
  l.frame(4);
  EXPECT_EQ(l.p->state, QX_PLAYER_GROUND);

  // The blow: at the animation's event key the first automat in reach of
  // a family this one retaliates against loses the power.
  qx_tautomat* foe = qx_actor_createautomat(l.level.actor(1));
  qx_automat_setfamily(foe, qx_automat_insertfamily());
  qx_automat_setfamily(l.a, qx_automat_insertfamily());
  l.a->fightdistance = 100.0f;
  l.p->state = QX_PLAYER_FIGHTING;
  l.p->keyfire = 1;
  l.frame(2);
  EXPECT_EQ(foe->life, 255.0f) << "no relation, no blow";
  qx_automat_setfamilyflag(1, 0, QX_FAMILY_RETALIATE);
  l.frame(2);
  EXPECT_EQ(foe->life, 245.0f);
  EXPECT_EQ(foe->state, 11) << "hurt";
}

// Damage orders: react 0 lowers the life silently; lethal damage leaves
// -1.0, the next frame dies, the dying animation's end leads to dead and
// a raised life back to the ground. Messages without a handler leave the
// queue; while dead, orders with a parameter are dropped unhandled.
TEST(qx_player, damage_death_and_the_message_drain) {
  playerlevel l;
  const int32_t id = qx_automat_getmessageid();
  qx_tactormessage* m = qx_actor_pushmessage(l.actor, 4, 0, id);
  qx_actor_writemessagefloat(m, 1, 30.0f);
  qx_actor_writemessageint(m, 2, 0);
  qx_actor_pushmessage(l.actor, 8, 0, id);
  qx_actor_pushmessage(l.actor, 40, 0, id);
  m = qx_actor_pushmessage(l.actor, 4, 0, id);
  qx_actor_writemessagefloat(m, 1, 20.0f);
  qx_actor_writemessageint(m, 2, 1);
  l.frame();
  EXPECT_EQ(qx_actor_getnbmessage(l.actor), 0) << "every message handled or dropped";
  EXPECT_EQ(l.a->life, 205.0f);
  EXPECT_EQ(l.p->state, QX_PLAYER_HURT);
  EXPECT_EQ(l.a->nextgroupanim, l.group("hit"));
  l.frame(4);
  EXPECT_EQ(l.p->state, QX_PLAYER_GROUND) << "the hit animation ended";

  m = qx_actor_pushmessage(l.actor, 4, 0, id);
  qx_actor_writemessagefloat(m, 1, 300.0f);
  qx_actor_pushmessage(l.actor, 4, 0, id + 1);  // another module's: stays
  l.frame();
  EXPECT_EQ(l.a->life, -1.0f);
  EXPECT_EQ(qx_actor_getnbmessage(l.actor), 1);
  l.frame();
  EXPECT_EQ(l.p->state, QX_PLAYER_DYING);
  EXPECT_EQ(l.a->nextgroupanim, l.group("death"));
  l.frame(4);
  EXPECT_EQ(l.p->state, QX_PLAYER_DEAD);
  EXPECT_EQ(qx_actor_getnbmessage(l.actor), 0) << "freed with the death";
  m = qx_actor_pushmessage(l.actor, 4, 7, id);
  qx_actor_writemessagefloat(m, 1, -500.0f);
  l.frame();
  EXPECT_EQ(qx_actor_getnbmessage(l.actor), 0);
  EXPECT_EQ(l.a->life, -1.0f) << "dropped unhandled";
  qx_player_ressurect(l.p, 50.0f);
  l.frame();
  EXPECT_EQ(l.p->state, QX_PLAYER_GROUND);

  // A disable order stops the controller and its automat.
  qx_actor_pushmessage(l.actor, 0, 0, id);
  qx_automat_enable(l.a);
  l.frame();
  EXPECT_EQ(qx_player_isenabled(l.p), 0);
  EXPECT_EQ(qx_automat_isenabled(l.a), 0);
  l.p->state = 9;
  qx_player_enable(l.p);
  l.frame();
  EXPECT_EQ(l.p->state, 9) << "a state outside the table runs nothing";
}

// Head pitch limits 0 and 0: every pitch from 1 to 4096 becomes 0, pitches
// past 4096 stay; a constant force F gives 1 - 0.99^n of F after n ms.
TEST(qx_player, head_limits_and_inertia) {
  playerlevel l;
  qx_player_setheadangxlimit(l.p, 0, 0);
  for (int32_t pitch : {1, 2048, 4096, 4097, 8000}) {
    l.actor->headax = pitch;
    l.frame();
    EXPECT_EQ(l.actor->headax, pitch <= 4096 ? 0 : pitch) << pitch;
  }
  l.a->speed[QX_AUTOMAT_WALK] = 1.0f;
  l.p->keyup = 1;
  l.a->inertiax = l.a->inertiaz = 0.0f;
  l.frame();
  const float reached = std::hypot(l.a->inertiax, l.a->inertiaz);
  EXPECT_NEAR(reached, 1.0 - std::pow(0.99, 20), 1e-5);
  l.p->keyup = 0;
  for (int32_t f = 0; f < 60; ++f) l.frame();
  EXPECT_EQ(l.a->inertiax, 0.0f) << "a small remainder is cut to 0";
  EXPECT_EQ(l.a->inertiaz, 0.0f);
}

// ---- Against the reference of tests/support ----

namespace {

std::string playerhex(float v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", qx_fbits(v));
  return text;
}

std::string playerreference(const std::string& input) {
  std::ifstream file(qx_test_sourcepath("support/qx_actor_reference.py"));
  std::stringstream script;
  script << file.rdbuf();
  bool ok = false;
  const std::string out = qx_test_python(script.str(), input, &ok);
  EXPECT_TRUE(ok) << out;
  return out;
}

}  // namespace

// The inertia of the automat on the ground and in the air and of the
// player, and the player's fall, bit for bit, over frames of several
// lengths: the inertia, and the move it gives (from the origin, the move
// is the sum itself).
TEST(qx_player, inertia_and_fall_match_the_reference) {
  playerlevel l;
  struct row {
    const char* kind;
    float ix, iz, fx, fz;
    int32_t ms;
  };
  const row rows[] = {{"ground", 0.0f, 0.0f, 0.0f, 1.0f, 10}, {"ground", 0.3f, -2.0f, 0.7f, 0.25f, 20},
                      {"ground", 0.0005f, 0.0f, 0.0f, 0.0f, 16}, {"air", 2.0f, -0.5f, 0.0f, 0.0f, 20},
                      {"air", 0.005f, 0.02f, 0.0f, 0.0f, 7},      {"player", 0.0f, 0.0f, 0.4f, -0.9f, 20},
                      {"player", 1.5f, 0.1f, -0.2f, 0.0f, 33}};
  std::string input, got;
  for (const row& r : rows) {
    input += std::string("{\"op\":\"") + r.kind + "\",\"i\":[" + std::to_string(qx_fbits(r.ix)) + "," +
             std::to_string(qx_fbits(r.iz)) + "],\"f\":[" + std::to_string(qx_fbits(r.fx)) + "," +
             std::to_string(qx_fbits(r.fz)) + "],\"ms\":" + std::to_string(r.ms) + "}\n";
    qx_sys_forcetimer(static_cast<float>(r.ms));
    l.actor->x = l.actor->z = 0.0f;
    l.actor->prevx = l.actor->prevz = 0.0f;
    l.a->inertiax = r.ix, l.a->inertiaz = r.iz;
    l.a->forcex = r.fx, l.a->forcez = r.fz;
    l.a->ay = 0;
    if (std::string(r.kind) == "ground") {
      qx_automat_groundmotion(l.a);
    } else if (std::string(r.kind) == "air") {
      qx_automat_airbornemotion(l.a);
    } else {
      // Landing keeps the force it has and reads no key.
      l.p->state = QX_PLAYER_LANDING;
      l.frame();
    }
    got += playerhex(l.a->inertiax) + " " + playerhex(l.a->inertiaz) + " " + playerhex(l.actor->x) + " " +
           playerhex(l.actor->z) + "\n";
  }
  // The fall of frames 0 to 4 from 100 above the floor at 20 ms.
  qx_sys_forcetimer(20.0f);
  l.actor->y = -100.0f;
  l.p->state = QX_PLAYER_GROUND;
  l.a->gravity = 0.013f;
  for (int32_t f = 0; f < 5; ++f) {
    l.frame();
    input += "{\"op\":\"gravity\",\"level\":" + std::to_string(qx_fbits(-100.0f)) + ",\"speed\":0,\"t\":" +
             std::to_string(20 * f) + ",\"g\":" + std::to_string(qx_fbits(0.013f)) + "}\n";
    got += playerhex(l.actor->y) + "\n";
  }
  EXPECT_EQ(got, playerreference(input));
}
