// The automat's frame, states and orders at forced 20 ms frames on a floor
// at y 0 (the test keeps each actor's ground height at 0; its own
// collision test is off). A wall is a line x = wall past which the test
// marks each frame's collision test as a hit. Chances, spreads and the
// player's key force are matched bit for bit against the references of
// tests/support.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "qx_actor.h"
#include "qx_automat.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_mem.h"
#include "qx_model.h"
#include "qx_pathfind.h"
#include "qx_player.h"
#include "qx_sys.h"
#include "qx_test_base.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_python.h"
#include "qx_test_sound.h"
#include "qx_types.h"
#include "qx_weapon.h"

namespace {

// A weapon class that counts its shots and keeps the last shot's angles.
constexpr char kGunClass[] =
    "dim fires, int\n"
    "dim pitch, int\n"
    "dim heading, int\n"
    "end 0\n"
    "weapon_fire:\n"
    "pop $d43\n"
    "pop $d42\n"
    "pop $d41\n"
    "pop $f43\n"
    "pop $f42\n"
    "pop $f41\n"
    "mov pitch, $d41\n"
    "mov heading, $d42\n"
    "add fires, 1\n"
    "FIREMORE"
    "end 0\n";

// An installed level of actors on the model "Guard" (one single-member
// group per name below), each actor with an automat, enabled ones
// listed first. Frames are 20 ms.
struct floorlevel {
  qx_test_level level;
  std::vector<qx_tautomat*> automats;
  float wall = 1e9f;
  int32_t event = 0;  // the actors' animation event bits of each frame
  qx_tactor* gunner = nullptr;  // a stand-alone actor running the weapon class
  qx_tkesclass* gun = nullptr;

  explicit floorlevel(const std::vector<std::vector<float>>& places, int32_t seed) {
    const std::vector<std::string> groups = {"wait", "walk", "run", "fight", "hit", "protect",
                                             "jump", "death", "dead", "waitweapon"};
    const int32_t m = level.model("Guard", std::vector<int32_t>(groups.size(), 4));
    for (size_t g = 0; g < groups.size(); ++g)
      qx_model_insertgroupanim(&level.base->models[m], groups[g].c_str(), static_cast<int32_t>(g));
    for (size_t i = 0; i < places.size(); ++i) {
      const std::string name = "g" + std::to_string(i);
      qx_base_insertactor(level.base, name.c_str(), m, places[i][0], places[i][1], places[i][2], 0, 0, 0);
    }
    level.install();
    for (size_t i = 0; i < places.size(); ++i) {
      qx_tactor* actor = level.actor(static_cast<int32_t>(i));
      actor->flags |= QX_ACTOR_NOCOL3D;
      automats.push_back(qx_actor_createautomat(actor));
    }
    qx_sys_forcetimer(20.0f);
    qx_sys_initrandom(seed);
  }
  ~floorlevel() {
    for (qx_tautomat* a : automats) qx_automat_freeweapon(a);
    if (gunner) {
      qx_mem_dealloc(gunner->clonedvar, "test", __LINE__);
      qx_mem_dealloc(gunner, "test", __LINE__);
    }
    qx_sys_forcetimer(0.0f);
    qx_automat_freefamily();
  }
  qx_tautomat* operator[](int32_t i) { return automats[static_cast<size_t>(i)]; }
  qx_tactor* actor(int32_t i) { return level.actor(i); }
  int32_t group(const char* name) { return qx_model_getnamedgroupanim(actor(0)->model, name); }

  // Family 0 sees family 1 as its enemy; the first automat is of family 0,
  // the others of family 1.
  void enemies(int32_t relation = QX_FAMILY_ENEMY) {
    qx_automat_insertfamily();
    qx_automat_insertfamily();
    qx_automat_setfamilyflag(0, 1, relation);
    for (size_t i = 1; i < automats.size(); ++i) qx_automat_setfamily(automats[i], 1);
  }

  // A loaded weapon whose shots the gun class records.
  // more: what the fire label does after its count.
  void arm(qx_tautomat* a, const std::string& more = "", const std::string& head = "") {
    std::string text = head + kGunClass;
    text.replace(text.find("FIREMORE"), 8, more);
    gun = level.fresh.assemble("Gun", text.c_str());
    qx_automat_ginstall(gun);
    gunner = static_cast<qx_tactor*>(qx_mem_clearalloc(sizeof(qx_tactor), "test", __LINE__));
    gunner->kesclass = gun;
    gunner->clonedvar = qx_mem_clearalloc(qx_kes_getsizeclonedvar(gun), "test", __LINE__);
    qx_tweapon* w = qx_automat_insertweapon(a, "gun");
    w->actor = gunner;
    w->nbproj = 5;
    w->firelabel = qx_kes_getlabeladress(gun, "weapon_fire");
  }
  int32_t shot(const char* name) const {
    return qx_kes_getclonedvarint(gun, static_cast<const uint32_t*>(gunner->clonedvar),
                                  qx_kes_getnamedclonedvar(gun, name));
  }

  void frame() {
    for (size_t i = 0; i < automats.size(); ++i) {
      qx_tactor* actor = level.actor(static_cast<int32_t>(i));
      actor->coly = 0.0f;
      actor->animevent = event;
      if (actor->x > wall)
        actor->flags |= QX_ACTOR_LASTHIT;
      else
        actor->flags &= ~QX_ACTOR_LASTHIT;
      actor->prevx = actor->x, actor->prevy = actor->y, actor->prevz = actor->z;
    }
    for (qx_tautomat* a : automats) qx_automat_process(a);
  }
};

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}
std::string hex(float v) { return hex(qx_fbits(v)); }
std::string hex(int32_t v) { return hex(static_cast<uint32_t>(v)); }

std::string reference(const std::string& input) {
  std::ifstream file(qx_test_sourcepath("support/qx_actor_reference.py"));
  std::stringstream script;
  script << file.rdbuf();
  // The reference imports the generator's reference beside it.
  const std::string prelude = "import sys\nsys.path.insert(0, '" + qx_test_sourcepath("support") + "')\n";
  bool ok = false;
  const std::string out = qx_test_python(prelude + script.str(), input, &ok);
  EXPECT_TRUE(ok) << out;
  return out;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

int32_t headingto(qx_tactor* from, qx_tactor* to) {
  int32_t pitch = 0, pitchdelta = 0, heading = 0, headingdelta = 0;
  qx_actor_getactorangdelta(from, to, &pitch, &pitchdelta, &heading, &headingdelta);
  return heading;
}

}  // namespace

// ---- Against the references ----

// c(k) for several k from one seed, the spread of shots of the states and
// of the orders, and the player's force from its keys.
TEST(qx_automat_reference, chance_spread_and_key_force) {
  floorlevel l({{0, 0, 0}, {0, 0, -500}}, 1);
  std::string input, got;
  for (int32_t seed : {7, 3, 11}) {
    for (int32_t ms : {20, 100}) {
      const std::vector<int32_t> ks = {17, 18, 20, 23, 26, 26, 26, 23};
      input += "{\"op\":\"chance\",\"seed\":" + std::to_string(seed) + ",\"ms\":" + std::to_string(ms) + ",\"k\":[17,18,20,23,26,26,26,23]}\n";
      qx_sys_forcetimer(static_cast<float>(ms));
      qx_sys_initrandom(seed);
      std::string row;
      for (int32_t k : ks) row += (row.empty() ? "" : " ") + hex(qx_automat_chance(k) ? 1 : 0);
      got += row + "\n";
    }
  }
  qx_sys_forcetimer(20.0f);

  // Shots straight ahead at a target 500 away, aimed (pitch and heading
  // measured), each with its spread and its "fire" sound draw.
  l.enemies();
  qx_tautomat* a = l[0];
  l.arm(a);
  qx_automat_perceive(a);
  ASSERT_EQ(a->target, l[1]);
  for (int32_t max : {1536, 100, 7}) {
    for (int32_t order : {0, 1}) {
      const int32_t seed = 13 + max + order;
      a->fireanglemax = max;
      input += "{\"op\":\"spread\",\"seed\":" + std::to_string(seed) + ",\"max\":" + std::to_string(max) +
               ",\"aim\":[" + std::to_string(a->targetpitch) + "," + std::to_string(a->targetheading) +
               "],\"shots\":4,\"order\":" + std::to_string(order) + "}\n";
      qx_sys_initrandom(seed);
      std::string row;
      for (int32_t s = 0; s < 4; ++s) {
        const int32_t before = l.shot("fires");
        qx_automat_shoot(a, false, order != 0);
        ASSERT_EQ(l.shot("fires"), before + 1);
        row += (row.empty() ? "" : " ") + hex(l.shot("pitch")) + " " + hex(l.shot("heading"));
      }
      // Each shot drew three numbers: the two spreads and the sound's.
      const uint32_t after = qx_sys_getrandom();
      qx_sys_initrandom(seed);
      for (int32_t k = 0; k < 12; ++k) qx_sys_getrandom();
      EXPECT_EQ(after, qx_sys_getrandom());
      got += row + "\n";
    }
  }

  // The player's key force: every set of speeds, pairs of keys, headings.
  qx_tplayer* p = qx_actor_createplayer(l.actor(0));
  for (int32_t i = 0; i < QX_AUTOMAT_NBSPEED; ++i) a->speed[i] = 0.1f + 0.37f * static_cast<float>(i);
  struct keys {
    int32_t up, down, left, right, run, crawl, heading;
  };
  const keys rows[] = {{1, 0, 0, 0, 0, 0, 0},    {1, 1, 0, 0, 1, 0, 1000}, {0, 1, 1, 0, 0, 1, 5000},
                       {1, 0, 1, 1, 1, 1, 2048}, {0, 0, 0, 1, 0, 0, 8191}, {0, 1, 0, 1, 1, 0, 300}};
  for (const keys& k : rows) {
    std::string speeds;
    for (int32_t i = 0; i < 12; ++i) speeds += (i ? "," : "") + std::to_string(qx_fbits(a->speed[i]));
    input += "{\"op\":\"keyforce\",\"speeds\":[" + speeds + "],\"keys\":[" + std::to_string(k.up) + "," +
             std::to_string(k.down) + "," + std::to_string(k.left) + "," + std::to_string(k.right) + "," +
             std::to_string(k.run) + "," + std::to_string(k.crawl) + "],\"crawlset\":1,\"ang\":[0," +
             std::to_string(k.heading) + ",0]}\n";
    p->state = QX_PLAYER_GROUND;
    p->keyup = k.up, p->keydown = k.down, p->keyleft = k.left, p->keyright = k.right;
    p->keyrun = k.run, p->keycrawl = k.crawl, p->keyjump = 0, p->keyfire = 0;
    l.actor(0)->ay = a->ay = k.heading;
    l.actor(0)->coly = 0.0f;
    qx_player_process(p);
    got += hex(a->forcex) + " " + hex(a->forcez) + "\n";
  }
  EXPECT_EQ(got, reference(input));
}

// ---- Scenarios ----

// A sleeping aggressive automat notices an enemy 150 away: waiting in
// that frame, fighting from the next (within the fight distance), turning
// toward it 20 units a frame.
TEST(qx_automat_scenario, sleeping_automat_wakes_and_engages) {
  floorlevel l({{0, 0, 0}, {150, 0, 40}}, 7);
  l.enemies();
  qx_tautomat* a = l[0];
  qx_automat_enable(a);
  qx_automat_setflagagressive(a);
  a->speedrot = 1.0f;
  ASSERT_EQ(a->state, 0);
  const int32_t want = headingto(l.actor(0), l.actor(1));
  auto apart = [](int32_t x, int32_t y) {
    const int32_t d = ((x - y) % 8192 + 8192) % 8192;
    return std::min(d, 8192 - d);
  };
  const int32_t start = apart(0, want);
  ASSERT_GT(start, 100);
  for (int32_t f = 0; f <= 10; ++f) {
    SCOPED_TRACE(f);
    l.frame();
    EXPECT_EQ(a->target, l[1]);
    EXPECT_EQ(a->state, f == 0 ? 1 : 9);
    // Turning from the fighting frames on, 20 units a frame the short way.
    EXPECT_EQ(apart(a->ay, want), std::max(0, start - 20 * std::max(0, f - 1)));
    EXPECT_EQ(l.actor(0)->ay, a->ay) << "the actor shows the automat's heading";
  }
}

// Waiting, then strolling with random turns on open floor: state, heading
// and position of frames 0 to 500 against the reference.
TEST(qx_automat_scenario, waiting_then_strolling_with_random_turns) {
  floorlevel l({{0, 0, 0}}, 3);
  qx_tautomat* a = l[0];
  qx_automat_enable(a);
  qx_automat_unsleep(a);
  a->speed[QX_AUTOMAT_WALK] = 0.05f;
  a->speedrot = 2.0f;
  std::string got;
  int32_t strolled = 0, turns = 0, last = 0;
  for (int32_t f = 0; f <= 500; ++f) {
    l.frame();
    got += hex(a->state) + " " + hex(a->ay) + " " + hex(l.actor(0)->x) + " " + hex(l.actor(0)->z) + "\n";
    strolled += a->state == 2;
    turns += a->ay != last;
    last = a->ay;
  }
  EXPECT_GT(strolled, 0);
  EXPECT_GT(turns, 0) << "the random turns change the automat's heading";
  const std::string input = "{\"op\":\"stroll\",\"seed\":3,\"frames\":501,\"ms\":20,\"walk\":" +
                            std::to_string(qx_fbits(0.05f)) + ",\"turn\":" + std::to_string(qx_fbits(2.0f)) +
                            ",\"ay\":0,\"p\":[0,0]}\n";
  std::string want;
  const std::vector<std::string> words = [&] {
    std::vector<std::string> w;
    std::stringstream s(reference(input));
    for (std::string x; s >> x;) w.push_back(x);
    return w;
  }();
  for (size_t i = 0; i + 3 < words.size(); i += 4)
    want += words[i] + " " + words[i + 1] + " " + words[i + 2] + " " + words[i + 3] + "\n";
  const std::vector<std::string> g = lines(got), w = lines(want);
  ASSERT_EQ(g.size(), w.size());
  for (size_t f = 0; f < g.size(); ++f) ASSERT_EQ(g[f], w[f]) << "frame " << f;
}

// 100 above the floor an automat falls along the reference's parabola and
// lands waiting; 60 above (within the collision position's 80) it is set
// down at once.
TEST(qx_automat_scenario, standing_high_falls_standing_low_is_set_down) {
  floorlevel l({{0, -100, 0}, {500, -60, 0}}, 0);
  qx_tautomat* high = l[0];
  qx_tautomat* low = l[1];
  for (qx_tautomat* a : {high, low}) {
    qx_automat_enable(a);
    qx_automat_unsleep(a);
    a->gravity = 0.01f;
  }
  std::string input, got;
  bool landed = false;
  for (int32_t f = 0; f <= 40; ++f) {
    SCOPED_TRACE(f);
    l.frame();
    EXPECT_EQ(l.actor(1)->y, 0.0f);
    EXPECT_NE(low->state, 4);
    EXPECT_EQ(high->verticalspeed, 0.0f);
    if (!landed) {
      input += "{\"op\":\"gravity\",\"level\":" + std::to_string(qx_fbits(-100.0f)) + ",\"speed\":0,\"t\":" +
               std::to_string(20 * f) + ",\"g\":" + std::to_string(qx_fbits(0.01f)) + "}\n";
      got += hex(l.actor(0)->y) + "\n";
      // t = 100 ms reaches the floor: frames 0 to 4 fall, frame 5 lands.
      EXPECT_EQ(high->state, f < 5 ? 4 : 1);
      landed = f == 5;
    } else {
      EXPECT_EQ(l.actor(0)->y, 0.0f);
      EXPECT_NE(high->state, 4);
    }
  }
  EXPECT_EQ(high->lastjumplevel, -100.0f);
  EXPECT_EQ(got, reference(input));
}

// The sounds played since the last call, by name: each of the automat's
// sounds is a file of its own length, found again on the channel that
// plays it; the channels are freed for the next frame.
std::vector<std::string> heard(const std::vector<std::pair<std::string, int32_t>>& sounds) {
  std::vector<std::string> out;
  for (int32_t ch = 0; ch < 16; ++ch) {
    const qx_tsounddevicechannel c = qx_test_sounddevice::channel(ch);
    if (!c.flags) continue;
    for (const auto& [name, frames] : sounds)
      if (c.size == 2 * frames) out.push_back(name);
    qx_sound_stop(ch);
  }
  return out;
}

// Damage 30 with the hit flag on life 100: hurt until the hit animation
// ends, then waiting; damage beyond the life: dying at once, the queue
// emptied, dead after the death animation, back to waiting when a script
// gives life back. The "hit" and "dead" sounds play where they happen.
TEST(qx_automat_scenario, damage_then_killed_then_raised) {
  qx_test_folder folder;
  qx_test_sounddevice device;
  const std::vector<std::pair<std::string, int32_t>> sounds = {{"hit.wav", 300}, {"dead.wav", 700}};
  for (const auto& [name, frames] : sounds) {
    qx_tsound* sound = qx_test_makesound(22050, 0, std::vector<int16_t>(static_cast<size_t>(frames), 1000));
    ASSERT_EQ(qx_sound_savewav(sound, name.c_str()), 0);
    qx_sound_free(sound);
  }
  floorlevel l({{0, 0, 0}}, 5);
  qx_tautomat* a = l[0];
  qx_automat_setsoundhit(a, "hit.wav");
  qx_automat_setsounddead(a, "dead.wav");
  qx_automat_enable(a);
  qx_automat_unsleep(a);
  a->life = 100.0f;
  qx_tactormessage* m = qx_actor_pushmessage(l.actor(0), 4, 0, qx_automat_getmessageid());
  qx_actor_writemessagefloat(m, 1, 30.0f);
  qx_actor_writemessageint(m, 2, 1);
  struct step {
    int32_t frame, event;
    float life;
    int32_t state, group;
    std::vector<std::string> sounds;  // played since the last step
  };
  const int32_t hit = l.group("hit"), wait = l.group("wait"), death = l.group("death"), dead = l.group("dead");
  const step steps[] = {{0, 0, 70.0f, 11, hit, {"hit.wav"}}, {2, 0, 70.0f, 11, hit, {}},
                        {3, 4, 70.0f, 1, wait, {}},          {10, 0, -1.0f, 12, death, {"dead.wav"}},
                        {12, 4, -1.0f, 13, dead, {}},        {13, 0, 0.0f, 13, dead, {}},
                        {20, 0, 10.0f, 1, dead, {}},         {21, 0, 10.0f, 1, wait, {}}};
  size_t next = 0;
  for (int32_t f = 0; f <= 30 && next < std::size(steps); ++f) {
    SCOPED_TRACE(f);
    if (f == 10) {
      qx_automat_killlife(a, nullptr, 500.0f, 1);
      EXPECT_EQ(a->life, -1.0f);
      qx_actor_pushmessage(l.actor(0), 2, 1, qx_automat_getmessageid());
    }
    if (f == 20) qx_automat_setlife(a, 10.0f);
    l.event = 0;
    if (steps[next].frame == f) l.event = steps[next].event;
    l.frame();
    if (f == 10) {
      EXPECT_EQ(qx_actor_getnbmessage(l.actor(0)), 0) << "a dying automat's queue is emptied";
    }
    if (steps[next].frame != f) continue;
    EXPECT_EQ(a->life, steps[next].life);
    EXPECT_EQ(a->state, steps[next].state);
    EXPECT_EQ(a->nextgroupanim, steps[next].group);
    EXPECT_EQ(heard(sounds), steps[next].sounds);
    ++next;
  }
  EXPECT_EQ(next, std::size(steps));
}

// Orders one after the other, each pushed when the last has ended; the
// automat has a far, living target, so a state handler that runs in an
// order's last frame turns waiting into chasing at once.
TEST(qx_automat_scenario, orders_end_in_their_frames) {
  floorlevel l({{0, 0, 0}, {0, 0, -1500}}, 11);
  l.enemies();
  qx_tautomat* a = l[0];
  qx_tactor* actor = l.actor(0);
  qx_automat_enable(a);
  a->speed[QX_AUTOMAT_WALK] = 0.05f;
  a->speedrot = 1.0f;
  l.frame();
  ASSERT_EQ(a->target, l[1]);
  const int32_t id = qx_automat_getmessageid();
  qx_tactor* goal = l.actor(1);
  struct order {
    const char* what;
    std::function<void()> push;
    int32_t ends;  // frames after the push; -1: never within 60
    std::function<void(int32_t)> each = nullptr;   // before each frame
    std::function<void(int32_t)> after = nullptr;  // after each frame
  };
  const order orders[] = {
      {"pause 1000 ms",
       [&] { qx_actor_writemessageint(qx_actor_pushmessage(actor, 2, 0, id), 0, 1000); }, 50},
      {"playanim with one loop more",
       [&] {
         qx_tactormessage* m = qx_actor_pushmessage(actor, 3, 0, id);
         qx_actor_writemessageint(m, 0, l.group("fight"));
         qx_actor_writemessageint(m, 1, 1);
       },
       7, [&](int32_t f) { l.event = f == 3 || f == 7 ? 4 : 0; }},
      {"gotopoint within the arrival distance",
       [&] {
         qx_tactormessage* m = qx_actor_pushmessage(actor, 7, 0, id);
         qx_actor_writemessagefloat(m, 0, actor->x + 5.0f);
         qx_actor_writemessagefloat(m, 2, actor->z);
         qx_actor_writemessagefloat(m, 3, 10.0f);
         qx_actor_writemessageint(m, 4, -1);
       },
       0},
      {"gotoactor with a time limit of 500 ms",
       [&] {
         qx_tactormessage* m = qx_actor_pushmessage(actor, 6, 0, id);
         qx_actor_writemessagevoid(m, 0, goal);
         qx_actor_writemessagefloat(m, 1, 10.0f);
         qx_actor_writemessageint(m, 2, -1);
         qx_actor_writemessageint(m, 4, 500);
       },
       24, [&](int32_t) { EXPECT_GT(qx_actor_getactordistance3d(actor, goal), 10.0f); }},
      {"a foreign id at the head, then removed at frame 5",
       [&] {
         qx_actor_pushmessage(actor, 2, 0, id + 1);
         qx_actor_writemessageint(qx_actor_pushmessage(actor, 2, 0, id), 0, 10);
       },
       5, [&](int32_t f) {
         EXPECT_EQ(qx_actor_getnbmessage(actor), f <= 5 ? 2 : 1);
         if (f == 5) qx_actor_popmessage(actor, id + 1);
       }},
      {"lookat an actor that moves, for 300 ms",
       [&] {
         qx_tactormessage* m = qx_actor_pushmessage(actor, 10, 0, id);
         qx_actor_writemessagevoid(m, 0, goal);
         qx_actor_writemessagefloat(m, 1, 100.0f);
         qx_actor_writemessageint(m, 2, -1);
         qx_actor_writemessageint(m, 3, 300);
       },
       16, [&](int32_t f) { goal->x = 40.0f * static_cast<float>(f); },
       [&](int32_t f) {
         if (f > 0) {
           EXPECT_EQ(a->ay, headingto(actor, goal)) << "facing it as it moves";
         }
       }},
  };
  for (const order& o : orders) {
    SCOPED_TRACE(o.what);
    a->state = 1;
    goal->x = 0.0f;
    o.push();
    int32_t ended = -1;
    for (int32_t f = 0; f < 60 && ended < 0; ++f) {
      SCOPED_TRACE(f);
      l.event = 0;
      if (o.each) o.each(f);
      const int32_t before = qx_actor_getnbmessage(actor);
      l.frame();
      if (o.after) o.after(f);
      if (qx_actor_getnbmessage(actor) < before && qx_actor_getnbmessage(actor) == 0) {
        ended = f;
        EXPECT_EQ(a->state, 5) << "waiting, and its handler ran in the same frame";
      } else {
        EXPECT_EQ(a->state, 1) << "the order holds the automat";
      }
    }
    EXPECT_EQ(ended, o.ends);
    qx_actor_freemessage(actor, -1);
  }
}

// An armed aggressive automat chases and fires at its target 500 away:
// every frame's shot is recorded with its spread within the fire angle.
TEST(qx_automat_scenario, armed_automat_fires_at_its_target) {
  floorlevel l({{0, 0, 0}, {100, 0, -500}}, 13);
  l.enemies();
  qx_tautomat* a = l[0];
  qx_automat_enable(a);
  qx_automat_unsleep(a);
  qx_automat_setflagagressive(a);
  a->speedrot = 1.0f;
  l.arm(a);
  int32_t shots = 0;
  for (int32_t f = 0; f <= 50; ++f) {
    SCOPED_TRACE(f);
    const int32_t before = l.shot("fires");
    l.frame();
    EXPECT_EQ(a->target, l[1]);
    const int32_t fired = l.shot("fires") - before;
    ASSERT_LE(fired, 1);
    EXPECT_EQ(fired, f >= 1 && a->targetheadingdelta < 1536 ? 1 : 0) << "state " << a->state;
    if (!fired) continue;
    ++shots;
    EXPECT_GE(l.shot("heading") - a->targetheading, -1536);
    EXPECT_LT(l.shot("heading") - a->targetheading, 1536);
    EXPECT_GE(l.shot("pitch") - a->targetpitch, -1536);
    EXPECT_LT(l.shot("pitch") - a->targetpitch, 1536);
  }
  EXPECT_GT(shots, 40);
}

// The player's orders run through the automat's handlers: a pause holds
// it for its time, a path order (no player handler) leaves the queue.
TEST(qx_automat_scenario, player_runs_the_automat_orders) {
  floorlevel l({{0, 0, 0}}, 17);
  qx_tplayer* p = qx_actor_createplayer(l.actor(0));
  qx_tautomat* a = l[0];
  const int32_t id = qx_automat_getmessageid();
  qx_actor_pushmessage(l.actor(0), 8, 0, id);
  qx_actor_writemessageint(qx_actor_pushmessage(l.actor(0), 2, 0, id), 0, 100);
  p->keyfire = 1;  // would fight standing still, were its handler to run
  for (int32_t f = 0; f <= 6; ++f) {
    SCOPED_TRACE(f);
    l.actor(0)->coly = 0.0f;
    qx_player_process(p);
    EXPECT_EQ(qx_actor_getnbmessage(l.actor(0)), f < 5 ? 1 : 0);
    EXPECT_EQ(p->state, f < 5 ? QX_PLAYER_GROUND : QX_PLAYER_FIGHTING);
  }
  EXPECT_EQ(a->state, 1) << "the finished pause left the automat waiting";
}

// A way of three nodes around a wall: node 0 near the automat, node 1 off
// to the side, node 2 near the target; links both ways, radius 30.
struct threenodes {
  qx_tpathfind* graph = qx_pathfind_new();
  threenodes() {
    const float at[3][3] = {{0, 0, -100}, {200, 0, -500}, {0, 0, -900}};
    for (int32_t i = 0; i < 3; ++i) {
      qx_pathfind_insertnode(graph);
      qx_pathfind_setnodepos(graph, i, at[i][0], at[i][1], at[i][2]);
      qx_pathfind_setnoderadius(graph, i, 30.0f);
    }
    for (int32_t i = 0; i < 2; ++i) {
      qx_pathfind_linknode(graph, i, i + 1, 30.0f);
      qx_pathfind_linknode(graph, i + 1, i, 30.0f);
    }
    qx_pathfind_buildway(graph);
  }
  ~threenodes() { qx_pathfind_free(graph); }
  // The nearest the actor came to the node during its last move.
  float gap(qx_tactor* a, int32_t node) const {
    float x = 0, y = 0, z = 0;
    qx_pathfind_getnodepos(graph, node, &x, &y, &z);
    return qx_eng3d_getdistpointsegment(x, y, z, a->prevx, a->prevy, a->prevz, a->x, a->y, a->z);
  }
};

// Blocked while chasing a target out of its detection range, the automat
// takes the way: turning toward the start node, then node to node (each
// passed within its radius), back to chasing near the target.
TEST(qx_automat_scenario, a_blocked_chase_takes_the_way_node_by_node) {
  threenodes way;
  floorlevel l({{0, 0, 0}, {0, 0, -1000}}, 21);
  qx_tautomat* a = l[0];
  qx_automat_enable(a);
  qx_automat_setpathfind(a, way.graph);
  a->target = l[1];
  a->state = 5;
  a->detectmax = 500.0f;
  a->speedrot = 20.0f;
  l.wall = -1.0f;  // blocked where it stands: no step gets it anywhere
  int32_t f = 0;
  while (a->state != 8 && f++ < 3000) {
    l.frame();
    ASSERT_NE(a->state, 1) << "frame " << f;
  }
  ASSERT_EQ(a->state, 8);
  EXPECT_EQ(a->waystart, 0);
  EXPECT_EQ(a->wayend, 2);
  EXPECT_TRUE(a->flags & QX_AUTOMAT_WAYPENDING) << "the start node itself first";
  l.wall = 1e9f;
  a->speed[QX_AUTOMAT_WALK] = 0.2f;
  std::vector<int32_t> states;
  bool passed[3] = {false, false, false};
  for (f = 0; f < 400 && a->state != 5; ++f) {
    l.frame();
    if (states.empty() || states.back() != a->state) states.push_back(a->state);
    for (int32_t n = 0; n < 3; ++n) passed[n] |= way.gap(l.actor(0), n) <= 30.0f;
  }
  EXPECT_EQ(a->state, 5) << "chasing again near the target";
  EXPECT_TRUE(passed[0]);
  EXPECT_TRUE(passed[1]) << "around the wall by the side node";
  EXPECT_EQ(a->waystart, 1);
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(states[0], 8);
  EXPECT_EQ(states[1], 7) << "turned, then following";
  EXPECT_NE(std::find(states.begin() + 2, states.end(), 8), states.end()) << "turning at a node";
  EXPECT_LT(qx_actor_getactordistance3d(l.actor(0), l.actor(1)), 500.0f);
}

// A go-to order whose graph is given in the order: the way is searched at
// once, the nodes are walked, the order ends within its arrival distance.
TEST(qx_automat_scenario, gotopoint_walks_the_orders_way) {
  threenodes way;
  floorlevel l({{0, 0, 0}}, 23);
  qx_tautomat* a = l[0];
  qx_automat_enable(a);
  a->state = 1;
  a->speed[QX_AUTOMAT_WALK] = 0.2f;
  a->speedrot = 20.0f;
  qx_automat_setang(a, 0, 4096, 0);  // facing away from the way
  qx_tactormessage* m = qx_actor_pushmessage(l.actor(0), 7, 0, qx_automat_getmessageid());
  qx_actor_writemessagefloat(m, 2, -1000.0f);
  qx_actor_writemessagefloat(m, 3, 40.0f);
  qx_actor_writemessageint(m, 4, -1);
  qx_actor_writemessagevoid(m, 5, way.graph);
  l.frame();
  EXPECT_EQ(qx_actor_readmessageint(m, 8), 3) << "turning toward the start node";
  EXPECT_EQ(qx_actor_readmessageint(m, 9), 1) << "the way searched";
  bool passed[3] = {false, false, false};
  int32_t f = 0;
  for (; f < 1000 && qx_actor_getnbmessage(l.actor(0)) > 0; ++f) {
    l.frame();
    for (int32_t n = 0; n < 3; ++n) passed[n] |= way.gap(l.actor(0), n) <= 30.0f;
  }
  EXPECT_EQ(qx_actor_getnbmessage(l.actor(0)), 0);
  EXPECT_TRUE(passed[0] && passed[1]);
  EXPECT_LE(std::hypot(l.actor(0)->x, l.actor(0)->z + 1000.0f), 40.0f + 5.0f);
}

// A shot's script that changes the message id while an order ends: the
// frame's drain stops there (the order's message, of the old id, now holds
// the automat) instead of handling it again and again.
TEST(qx_automat_scenario, a_shot_changing_the_message_id_ends_the_drain) {
  floorlevel l({{0, 0, 0}, {0, 0, -500}}, 29);
  qx_tautomat* a = l[0];
  qx_automat_enable(a);
  l.arm(a, "callcfunction qx_automat_setmessageid, 7\n");
  a->target = l[1];
  qx_tactormessage* m = qx_actor_pushmessage(l.actor(0), 11, 0, 0);
  qx_actor_writemessageint(m, 0, -1);
  qx_actor_writemessageint(m, 1, 0);
  l.frame();
  EXPECT_EQ(l.shot("fires"), 1);
  EXPECT_EQ(qx_automat_getmessageid(), 7);
  EXPECT_EQ(qx_actor_getnbmessage(l.actor(0)), 1);
  qx_automat_setmessageid(0);
}

// A fire label runs a script in the middle of the automat's frame, which
// goes on with the automat afterwards: the script may not free it then.
TEST(qx_automat_scenario, a_shot_freeing_its_own_automat_is_refused_until_the_frame_ends) {
  floorlevel l({{0, 0, 0}, {0, 0, -500}}, 29);
  qx_tautomat* a = l[0];
  qx_automat_enable(a);
  l.arm(a, "callcfunction qx_automat_free, victim\n", "dim victim, void\n");
  qx_kes_setclonedvarvoid(l.gun, static_cast<uint32_t*>(l.gunner->clonedvar), qx_kes_getnamedclonedvar(l.gun, "victim"),
                          qx_to32(a));
  a->target = l[1];
  qx_tactormessage* m = qx_actor_pushmessage(l.actor(0), 11, 0, 0);
  qx_actor_writemessageint(m, 0, -1);
  qx_actor_writemessageint(m, 1, 0);
  const std::vector<std::string> lines = qx_test_console([&] { l.frame(); });
  EXPECT_EQ(l.shot("fires"), 1);
  EXPECT_EQ(qx_automat_find(a), a) << "still live after its frame";
  EXPECT_NE(std::find(lines.begin(), lines.end(), "qx_automat_free() error: Automat frame running!"), lines.end());
  l.frame();  // its next frame runs on the same record
  EXPECT_EQ(qx_automat_find(a), a);
}

// ---- Edge cases ----

TEST(qx_automat, frame_and_state_edges) {
  struct row {
    const char* what;
    std::function<void(floorlevel&)> set;
    int32_t frames;
    std::function<void(floorlevel&)> check;
  };
  const row rows[] = {
      {"a disabled automat keeps its state, stays put, its messages queued",
       [](floorlevel& l) {
         qx_automat_disable(l[0]);
         l[0]->state = 2;
         l[0]->speed[QX_AUTOMAT_WALK] = 1.0f;
         qx_actor_pushmessage(l.actor(0), 2, 0, 0);
       },
       5,
       [](floorlevel& l) {
         EXPECT_EQ(l[0]->state, 2);
         EXPECT_EQ(l.actor(0)->x, 0.0f);
         EXPECT_EQ(l.actor(0)->z, 0.0f);
         EXPECT_EQ(qx_actor_getnbmessage(l.actor(0)), 1);
       }},
      {"life 0 in any state: dying at the next frame",
       [](floorlevel& l) {
         l[0]->state = 7;
         qx_automat_setlife(l[0], 0.0f);
       },
       1, [](floorlevel& l) { EXPECT_EQ(l[0]->state, 12); }},
      {"an aggressive waiting automat 150 from its target (fight 200) fights",
       [](floorlevel& l) {
         qx_automat_setflagagressive(l[0]);
         l[0]->state = 1;
         l[0]->target = l[1];
       },
       1, [](floorlevel& l) { EXPECT_EQ(l[0]->state, 9); }},
      {"a state outside the table runs nothing",
       [](floorlevel& l) { l[0]->state = 15; }, 3, [](floorlevel& l) { EXPECT_EQ(l[0]->state, 15); }},
      {"a negative state runs nothing",
       [](floorlevel& l) { l[0]->state = -1; }, 3, [](floorlevel& l) { EXPECT_EQ(l[0]->state, -1); }},
      {"held: nothing moves it",
       [](floorlevel& l) {
         l[0]->state = 14;
         l[0]->target = l[1];
       },
       3, [](floorlevel& l) { EXPECT_EQ(l[0]->state, 14); }},
      {"a family outside the table notices nobody",
       [](floorlevel& l) {
         l.enemies();
         qx_automat_setfamily(l[0], 9);
         l[0]->state = 1;
       },
       3, [](floorlevel& l) { EXPECT_EQ(l[0]->target, nullptr); }},
      {"chasing without a graph when blocked never takes a way",
       [](floorlevel& l) {
         l[0]->state = 5;
         l[0]->target = l[1];
         l.wall = -1.0f;
       },
       40, [](floorlevel& l) { EXPECT_NE(l[0]->state, 7); EXPECT_NE(l[0]->state, 8); }},
      {"states of the way without a graph fall back to chasing",
       [](floorlevel& l) {
         l[0]->state = 7;
         l[0]->target = l[1];
       },
       1, [](floorlevel& l) { EXPECT_EQ(l[0]->state, 5); }},
      {"dead with life given back: waiting",
       [](floorlevel& l) {
         l[0]->state = 13;
         l[0]->life = 10.0f;
       },
       1, [](floorlevel& l) { EXPECT_EQ(l[0]->state, 1); }},
      {"a freed target is dropped",
       [](floorlevel& l) {
         l[0]->state = 5;
         l[0]->target = l[1];
         qx_automat_free(l[1]);
         l.automats.pop_back();
       },
       1, [](floorlevel& l) { EXPECT_EQ(l[0]->target, nullptr); EXPECT_EQ(l[0]->state, 1); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    floorlevel l({{0, 0, 0}, {150, 0, 0}}, 1);
    qx_automat_enable(l[0]);
    r.set(l);
    for (int32_t f = 0; f < r.frames; ++f) l.frame();
    r.check(l);
  }
}

// Displayed automats that overlap are pushed apart and both marked for a
// hit at their next collision test; those apart, hidden or disabled are
// left alone.
TEST(qx_automat, contacts_push_overlapping_automats_apart) {
  struct row {
    const char* what;
    float x;  // the second actor's place; both radii are 10
    bool displayed, enabled, pushed;
  };
  const row rows[] = {{"overlapping", 15.0f, true, true, true},
                      {"apart", 25.0f, true, true, false},
                      {"far along x", 5000.0f, true, true, false},
                      {"hidden", 15.0f, false, true, false},
                      {"disabled", 15.0f, true, false, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    floorlevel l({{0, 0, 0}, {r.x, 0, 0}}, 1);
    qx_automat_enable(l[0]);
    if (r.enabled) qx_automat_enable(l[1]);
    if (!r.displayed) qx_actor_setdisplayoff(l.actor(1));
    l.frame();
    const bool forced0 = l.actor(0)->flags & QX_ACTOR_FORCECOL, forced1 = l.actor(1)->flags & QX_ACTOR_FORCECOL;
    EXPECT_EQ(forced0, r.pushed);
    EXPECT_EQ(forced1, r.pushed);
    if (r.pushed) {
      EXPECT_LT(l.actor(0)->x, 0.0f);
      EXPECT_GT(l.actor(1)->x, r.x);
    } else {
      EXPECT_EQ(l.actor(1)->x, r.x);
    }
  }
}

// A peaceful automat chases its target, and its turn decision turns it
// away: half a turn from the target's heading, give or take 512.
TEST(qx_automat, a_peaceful_automat_turns_away_from_its_target) {
  floorlevel l({{0, 0, 0}, {150, 0, 0}}, 2);
  qx_tautomat* a = l[0];
  qx_automat_enable(a);
  a->state = 1;
  a->target = l[1];
  l.frame();
  EXPECT_EQ(a->state, 5);
  int32_t f = 0;
  while (a->state != 6 && f++ < 2000) l.frame();
  ASSERT_EQ(a->state, 6);
  EXPECT_GE(a->wantay, a->targetheading + 4096 - 512);
  EXPECT_LE(a->wantay, a->targetheading + 4096 + 512);
}

TEST(qx_automat, message_edges) {
  struct row {
    const char* what;
    int32_t state;
    std::function<void(floorlevel&, qx_tactor*)> push;
    int32_t wantstate, wantqueued;
    std::function<void(floorlevel&)> check = nullptr;
  };
  const row rows[] = {
      {"sleepswitch 2 wakes a sleeping automat", 0,
       [](floorlevel&, qx_tactor* a) { qx_actor_writemessageint(qx_actor_pushmessage(a, 1, 0, 0), 0, 2); }, 1, 0},
      {"sleepswitch 2 puts a waiting one to sleep", 1,
       [](floorlevel&, qx_tactor* a) { qx_actor_writemessageint(qx_actor_pushmessage(a, 1, 0, 0), 0, 2); }, 0, 0},
      {"sleepswitch 5 only leaves the queue", 3,
       [](floorlevel&, qx_tactor* a) { qx_actor_writemessageint(qx_actor_pushmessage(a, 1, 0, 0), 0, 5); }, 3, 0},
      {"a type outside the table leaves the queue, the next runs", 1,
       [](floorlevel&, qx_tactor* a) {
         qx_actor_pushmessage(a, 12, 0, 0);
         qx_actor_pushmessage(a, 0, 0, 0);
       },
       1, 0, [](floorlevel& l) { EXPECT_EQ(qx_automat_isenabled(l[0]), 0); }},
      {"damage 30 on life 100 with the flag: 70 and hurt", 1,
       [](floorlevel& l, qx_tactor* a) {
         l[0]->life = 100.0f;
         qx_tactormessage* m = qx_actor_pushmessage(a, 4, 0, 0);
         qx_actor_writemessagefloat(m, 1, 30.0f);
         qx_actor_writemessageint(m, 2, 1);
       },
       11, 0, [](floorlevel& l) { EXPECT_EQ(l[0]->life, 70.0f); }},
      {"lethal damage lets only parameter-0 messages run after it", 1,
       [](floorlevel&, qx_tactor* a) {
         qx_actor_writemessagefloat(qx_actor_pushmessage(a, 4, 0, 0), 1, 300.0f);
         qx_actor_pushmessage(a, 0, 1, 0);
         qx_actor_writemessageint(qx_actor_pushmessage(a, 1, 0, 0), 0, 1);
       },
       12, 0, [](floorlevel& l) { EXPECT_EQ(qx_automat_isenabled(l[0]), 1) << "the disable dropped"; }},
      {"attack with a freed automat: chasing nobody (waiting at the next chasing frame)", 1,
       [](floorlevel&, qx_tactor* a) {
         qx_tautomat* gone = qx_automat_new();
         qx_automat_free(gone);
         qx_actor_writemessagevoid(qx_actor_pushmessage(a, 5, 0, 0), 0, gone);
       },
       5, 0, [](floorlevel& l) { EXPECT_EQ(l[0]->target, nullptr); }},
      {"attack: chasing the given automat", 1,
       [](floorlevel& l, qx_tactor* a) { qx_actor_writemessagevoid(qx_actor_pushmessage(a, 5, 0, 0), 0, l[1]); },
       5, 0, [](floorlevel& l) { EXPECT_EQ(l[0]->target, l[1]); }},
      {"gotoactor to no actor is done at once", 3,
       [](floorlevel&, qx_tactor* a) { qx_actor_pushmessage(a, 6, 0, 0); }, 1, 0},
      {"followpath without a path is done at once", 3,
       [](floorlevel&, qx_tactor* a) { qx_actor_pushmessage(a, 8, 0, 0); }, 1, 0},
      {"lookat forever goes on", 3,
       [](floorlevel& l, qx_tactor* a) {
         qx_tactormessage* m = qx_actor_pushmessage(a, 10, 0, 0);
         qx_actor_writemessagevoid(m, 0, l.actor(1));
         qx_actor_writemessagefloat(m, 1, 1000.0f);
         qx_actor_writemessageint(m, 3, -1);
       },
       3, 1},
      {"playanim by time with duration 0 goes on", 3,
       [](floorlevel&, qx_tactor* a) { qx_actor_writemessageint(qx_actor_pushmessage(a, 3, 0, 0), 1, -1); }, 3, 1},
      {"turnto arrives and is done", 3,
       [](floorlevel&, qx_tactor* a) {
         qx_tactormessage* m = qx_actor_pushmessage(a, 9, 0, 0);
         qx_actor_writemessageint(m, 1, 100);
         qx_actor_writemessagefloat(m, 3, 10.0f);
       },
       1, 0, [](floorlevel& l) { EXPECT_EQ(l[0]->ay, 100); }},
      {"fightfor 30 ms: two frames", 3,
       [](floorlevel&, qx_tactor* a) {
         qx_tactormessage* m = qx_actor_pushmessage(a, 11, 0, 0);
         qx_actor_writemessageint(m, 0, -1);
         qx_actor_writemessageint(m, 1, 30);
       },
       1, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    floorlevel l({{0, 0, 0}, {150, 0, 0}}, 1);
    qx_automat_enable(l[0]);
    l[0]->state = r.state;
    r.push(l, l.actor(0));
    for (int32_t f = 0; f < 2; ++f) {
      qx_tautomat* a = l[0];
      // Only the drain: the state handlers would move the automat on.
      if (a->life > 0.0f) qx_automat_drainmessages(a);
      if (f == 0 && a->life <= 0.0f) a->state = 12;
    }
    EXPECT_EQ(l[0]->state, r.wantstate);
    EXPECT_EQ(qx_actor_getnbmessage(l.actor(0)), r.wantqueued);
    if (r.check) r.check(l);
    qx_actor_freemessage(l.actor(0), -1);
  }
}
