// Automats and player controllers: defaults, the binding to an actor with
// its animation slots, the family table, the weapon list, freeing in every
// order (attached players, targets, rebound actors), and the script
// bindings with their live-record check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "qx_actor.h"
#include "qx_automat.h"
#include "qx_kesbind.h"
#include "qx_model.h"
#include "qx_player.h"
#include "qx_test_base.h"
#include "qx_test_files.h"
#include "qx_test_handles.h"
#include "qx_test_kes.h"
#include "qx_weapon.h"
#include "qx_xarray.h"

namespace {

// An installed level of three actors on the model "Guard", whose groups
// are those named (each a clip of its own), and the model "Crate" without
// groups.
struct guards {
  qx_test_level level;
  // The groups decide which animation slots find a group of their own and which take a fallback,
  // so tests pass the list that shows the case they need.
  explicit guards(const std::vector<std::string>& groups = {"wait", "walk", "run"}) {
    const int32_t m = level.model("Guard", std::vector<int32_t>(groups.size(), 4));
    // Group g plays clip g alone. With the default names "walk" is the second group and its only
    // clip is number 1, which the animation test relies on.
    for (size_t g = 0; g < groups.size(); ++g)
      qx_model_insertgroupanim(&level.base->models[m], groups[g].c_str(), static_cast<int32_t>(g));
    level.bare("Crate");
    for (const char* name : {"g0", "g1", "g2"}) qx_base_insertactor(level.base, name, m, 0, 0, 0, 0, 0, 0);
    level.install();
  }
  // The family table belongs to the module and not to a level, and it survives an uninstall that
  // freed no automat. It is emptied here so that the next test counts its families from 0.
  ~guards() { qx_automat_freefamily(); }
  qx_tactor* operator[](int32_t i) { return level.actor(i); }
  // Looks the name up in the model of actor 0, which the other two actors share, so the index
  // holds for all three.
  int32_t group(const char* name) { return qx_model_getnamedgroupanim(level.actor(0)->model, name); }
};

// Counts the calls of the destroy callback. It is shared by the tests, so each one sets it to 0
// just before the step it wants to count.
int32_t destroyed = 0;
// Ignores its argument; the tests pass the counter's address merely to have a non-null owner.
void countdestroy(void*) { ++destroyed; }

}  // namespace

// ---- Record ----

TEST(qx_automat, a_new_automat_reads_its_defaults_and_is_disabled) {
  qx_tautomat* a = qx_automat_new();
  struct floatcase {
    const char* what;
    float (*get)(qx_tautomat*);
    float want;
  };
  // Each row names its getter, so a failure tells which default is off although all rows share one
  // check.
  const floatcase floats[] = {
      {"life", qx_automat_getlife, 255.0f},
      {"first life", qx_automat_getfirstlife, 255.0f},
      {"fight", qx_automat_getdistancetargetfight, 200.0f},
      {"detect min", qx_automat_getdistancetargetdetectmin, 200.0f},
      {"detect max", qx_automat_getdistancetargetdetectmax, 2000.0f},
      {"lost", qx_automat_getdistancetargetlost, 5000.0f},
      {"run limit", qx_automat_getrunlimit, 32768.0f},
      {"power", qx_automat_getpower, 10.0f},
      {"sphere", qx_automat_getcolsphere, 40.0f},
      {"cylinder", qx_automat_getcolcylinder, 10.0f},
      {"position", qx_automat_getcolposition, -80.0f},
      {"head", qx_automat_getheadheight, -180.0f},
      {"head standard", qx_automat_getheadstandardheight, 180.0f},
      {"head crawl", qx_automat_getheadcrawlheight, 40.0f},
      {"visibility", qx_automat_getvisibilityradius, 1.0f},
      {"sound distance", qx_automat_getsounddistance, 2000.0f},
      {"walk", qx_automat_getspeedwalk, 0.0f},
      {"fly", qx_automat_getspeedfly, 0.0f},
      {"crawl right", qx_automat_getspeedcrawlright, 0.0f},
  };
  for (const floatcase& c : floats) EXPECT_EQ(c.get(a), c.want) << c.what;
  // The table above reads only three of the speeds through getters; this covers the whole array.
  for (int32_t s = 0; s < QX_AUTOMAT_NBSPEED; ++s) EXPECT_EQ(a->speed[s], 0.0f) << "speed " << s;
  EXPECT_EQ(qx_automat_getvisionanglemax(a), 1536);
  EXPECT_EQ(qx_automat_getfireanglemax(a), 1536);
  EXPECT_EQ(qx_automat_getcollisionid(a), 1);
  EXPECT_EQ(qx_automat_getsoundvolume(a), 255);
  EXPECT_EQ(qx_automat_getsoundpitch(a), 256);
  EXPECT_EQ(a->targetdist2d, 1000.0f);
  EXPECT_EQ(a->targetdist3d, 1000.0f);
  EXPECT_EQ(qx_automat_isenabled(a), 0);
  EXPECT_EQ(qx_automat_getptractor(a), nullptr);
  qx_automat_free(a);
}

// The edge cases of the record, one row each: what a sequence of calls
// leaves.
TEST(qx_automat, flags_life_sleep_and_families) {
  // One case: run makes the calls on a new automat and read gives back what they left as an int.
  // Both are plain function pointers, so the lambdas capture nothing and no state passes from row
  // to row.
  struct row {
    const char* what;
    void (*run)(qx_tautomat*);
    int32_t (*read)(qx_tautomat*);
    int32_t want;
  };
  // The getters do not all answer 0 or 1: the aggressive flag comes back as its own bit, 2, while
  // a tilt set with 7 reads as 1.
  const row rows[] = {
      {"aggressive reads as its bit", [](qx_tautomat* a) { qx_automat_setflagagressive(a); },
       qx_automat_getflagagressive, 2},
      {"aggressive cleared",
       [](qx_tautomat* a) {
         // Set first, so that the reset has a bit to clear; on a new automat the row would pass
         // without it.
         qx_automat_setflagagressive(a);
         qx_automat_resetflagagressive(a);
       },
       qx_automat_getflagagressive, 0},
      {"tilt x leaves z", [](qx_tautomat* a) { qx_automat_setperpendicularangx(a, 1); },
       qx_automat_getperpendicularangz, 0},
      {"tilt x set", [](qx_tautomat* a) { qx_automat_setperpendicularangx(a, 1); }, qx_automat_getperpendicularangx, 1},
      {"tilt z set by any nonzero", [](qx_tautomat* a) { qx_automat_setperpendicularangz(a, 7); },
       qx_automat_getperpendicularangz, 1},
      {"crawl on and off",
       [](qx_tautomat* a) {
         qx_automat_setcrawl(a, 5);
         qx_automat_setcrawl(a, 0);
       },
       qx_automat_getcrawl, 0},
      {"look at target", [](qx_tautomat* a) { qx_automat_looktarget(a); }, qx_automat_islookingtarget, 1},
      {"enabled", [](qx_tautomat* a) { qx_automat_enable(a); }, qx_automat_isenabled, 1},
      {"a waiting automat sleeps",
       [](qx_tautomat* a) {
         // State 1 is waiting and 0 is sleeping. The automat serves as its own target, which
         // spares the row a second record.
         qx_automat_setstate(a, 1);
         qx_automat_settarget(a, a);
         qx_automat_sleep(a);
       },
       qx_automat_getstate, 0},
      {"sleeping drops the target",
       [](qx_tautomat* a) {
         qx_automat_setstate(a, 1);
         qx_automat_settarget(a, a);
         qx_automat_sleep(a);
       },
       [](qx_tautomat* a) { return a->target ? 1 : 0; }, 0},
      {"a sleeper wakes to waiting",
       [](qx_tautomat* a) {
         // A new automat has life 255, so this one wakes; the dead rows below differ from it only
         // in their life.
         qx_automat_setstate(a, 0);
         qx_automat_unsleep(a);
       },
       qx_automat_getstate, 1},
      {"a dead automat does not sleep",
       [](qx_tautomat* a) {
         // The life of 0 is set before the call, since sleep looks at the life at that moment and
         // then leaves state 1 as it is.
         qx_automat_setstate(a, 1);
         qx_automat_setlife(a, 0.0f);
         qx_automat_sleep(a);
       },
       qx_automat_getstate, 1},
      {"a dead automat does not wake",
       [](qx_tautomat* a) {
         qx_automat_setstate(a, 0);
         qx_automat_setlife(a, 0.0f);
         qx_automat_unsleep(a);
       },
       qx_automat_getstate, 0},
      {"a dead automat is not sleeping",
       [](qx_tautomat* a) {
         // The state says sleeping, but the life of -1 overrules it: sleeping takes both state 0
         // and a life above 0.
         qx_automat_setstate(a, 0);
         qx_automat_setlife(a, -1.0f);
       },
       qx_automat_issleeping, 0},
      {"state stored unchecked", [](qx_tautomat* a) { qx_automat_setstate(a, 99); }, qx_automat_getstate, 99},
  };
  for (const row& r : rows) {
    // A new record for each row, because flags, state and target would otherwise carry over into
    // the next.
    qx_tautomat* a = qx_automat_new();
    r.run(a);
    EXPECT_EQ(r.read(a), r.want) << r.what;
    qx_automat_free(a);
  }

  qx_tautomat* a = qx_automat_new();
  // Setting the first life fills the current life as well; setting the life alone leaves the first
  // life where it was.
  qx_automat_setfirstlife(a, 50.0f);
  EXPECT_EQ(qx_automat_getlife(a), 50.0f);
  qx_automat_setlife(a, 20.0f);
  EXPECT_EQ(qx_automat_getfirstlife(a), 50.0f) << "the life alone";
  qx_automat_free(a);

  // Three families: a 3 x 3 table of zeros; what lies outside reads 0 and
  // takes no writes.
  EXPECT_EQ(qx_automat_insertfamily(), 0);
  // Written while the table has a single family, so the two inserts that follow must carry the 3
  // over into the larger table.
  qx_automat_setfamilyflag(0, 0, 3);
  EXPECT_EQ(qx_automat_insertfamily(), 1);
  EXPECT_EQ(qx_automat_insertfamily(), 2);
  // r + c is 0 only for the cell (0, 0); the other eight were added by the growth and must read 0.
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(qx_automat_getfamilyflag(r, c), r + c == 0 ? 3 : 0) << r << c;
  qx_automat_setfamilyflag(2, 1, 2);
  // Valid rows and columns are 0 to 2. Row and column need a check each: with rows laid end to
  // end, (0, 3) would land on (1, 0) and (0, -1) before the start.
  qx_automat_setfamilyflag(3, 0, 1);
  qx_automat_setfamilyflag(0, -1, 1);
  EXPECT_EQ(qx_automat_getfamilyflag(2, 1), 2);
  EXPECT_EQ(qx_automat_getfamilyflag(3, 0), 0);
  EXPECT_EQ(qx_automat_getfamilyflag(0, 3), 0);
  EXPECT_EQ(qx_automat_getfamilyflag(-1, 0), 0);
  qx_automat_freefamily();
  EXPECT_EQ(qx_automat_getfamilyflag(0, 0), 0);
  EXPECT_EQ(qx_automat_insertfamily(), 0) << "the table starts again empty";
  // Leaves the module-wide table empty for whichever test runs next.
  qx_automat_freefamily();
}

// ---- Binding ----

TEST(qx_automat, binding_fills_the_slots_by_name_with_their_fallbacks) {
  guards g;
  const int32_t wait = g.group("wait"), walk = g.group("walk"), run = g.group("run");
  qx_tactor* actor = g[0];
  // Set before the automat exists, so the binding has angles to copy: 10 + 20 + 30 gives the 60
  // checked below, and the wanted heading starts at the actor's 20.
  qx_actor_setang(actor, 10, 20, 30);
  qx_tautomat* a = qx_actor_createautomat(actor);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(actor->automat, a);
  EXPECT_EQ(qx_actor_createautomat(actor), a) << "the actor's own automat";
  EXPECT_EQ(a->ax + a->ay + a->az, 60);
  EXPECT_EQ(a->wantay, 20);
  EXPECT_EQ(qx_automat_getstate(a), 0);
  EXPECT_EQ(qx_automat_getnextgroupanim(a), wait) << "the rest choice";
  EXPECT_EQ(qx_automat_getgroupanim(a, QX_SLOT_WAITWEAPON), wait);
  // The loops count through slot numbers, so they hold only as long as the slots of a group stay
  // consecutive and in this order.
  for (int32_t s = QX_SLOT_WALKDOWNSLOT; s <= QX_SLOT_WALKDOWNRIGHT; ++s) EXPECT_EQ(qx_automat_getgroupanim(a, s), walk);
  for (int32_t s = QX_SLOT_RUNDOWNSLOT; s <= QX_SLOT_RUNDOWNRIGHTWEAPON; ++s)
    EXPECT_EQ(qx_automat_getgroupanim(a, s), run) << s;
  // Jumping and crawling fall back to the rest and not to the walk, unlike the running or turning
  // slots.
  for (int32_t s : {QX_SLOT_JUMPSTART, QX_SLOT_JUMP, QX_SLOT_JUMPEND}) EXPECT_EQ(qx_automat_getgroupanim(a, s), wait);
  for (int32_t s = QX_SLOT_CRAWLSLOT; s <= QX_SLOT_CRAWLDOWNRIGHT; ++s) EXPECT_EQ(qx_automat_getgroupanim(a, s), wait);
  EXPECT_EQ(qx_automat_getgroupanim(a, QX_SLOT_TURNRIGHT), walk) << "no turning right: the walk";
  // An index outside the slots answers 0, not the -1 of an empty slot, so a caller cannot tell it
  // from a slot that holds group 0.
  EXPECT_EQ(qx_automat_getgroupanim(a, 65), 0);
  EXPECT_EQ(qx_automat_getgroupanim(a, -1), 0);

  // Slots take groups of the model only, -1 for none.
  qx_automat_setgroupanim(a, 5, run);
  // The model has the groups 0 to 2. So -1 empties slot 6, while 3 is refused and slot 7 keeps the
  // walk it got from the binding.
  qx_automat_setgroupanim(a, 6, -1);
  qx_automat_setgroupanim(a, 7, 3);
  qx_automat_setgroupanim(a, 65, run);
  EXPECT_EQ(qx_automat_getgroupanim(a, 5), run);
  EXPECT_EQ(qx_automat_getgroupanim(a, 6), -1);
  EXPECT_EQ(qx_automat_getgroupanim(a, 7), walk);

  // Without "walk" the walking slots take the rest; without "wait" every
  // slot falling back to it is -1.
  guards waitonly({"wait", "turnright"});
  // "turnright" exists here, so that slot takes its own group, while the walk slots go one step
  // further down the chain to "wait".
  qx_tautomat* w = qx_actor_createautomat(waitonly[0]);
  EXPECT_EQ(qx_automat_getgroupanim(w, QX_SLOT_WALKSLOT), waitonly.group("wait"));
  EXPECT_EQ(qx_automat_getgroupanim(w, QX_SLOT_WALKWEAPON), waitonly.group("wait"));
  EXPECT_EQ(qx_automat_getgroupanim(w, QX_SLOT_TURNRIGHT), waitonly.group("turnright"));
  guards none({"fight"});
  qx_tautomat* n = qx_actor_createautomat(none[0]);
  // With neither its own name nor "wait" in the model the chain ends at -1, yet a group that is
  // there still fills its slot.
  EXPECT_EQ(qx_automat_getgroupanim(n, QX_SLOT_WAIT), -1);
  EXPECT_EQ(qx_automat_getgroupanim(n, QX_SLOT_DEAD), -1);
  EXPECT_EQ(qx_automat_getgroupanim(n, QX_SLOT_FIGHT), none.group("fight"));
}

// One automat per actor and one actor per automat: rebinding lets both
// earlier partners go, and nothing is freed by it.
TEST(qx_automat, rebinding_unbinds_both_earlier_partners) {
  guards g;
  qx_tautomat* first = qx_actor_createautomat(g[0]);
  // Made without an actor, so it can take over one that already has an automat.
  qx_tautomat* second = qx_automat_new();
  qx_automat_setptractor(second, g[0]);
  EXPECT_EQ(g[0]->automat, second);
  EXPECT_EQ(qx_automat_getptractor(first), nullptr) << "the actor's earlier automat is unbound";
  // Moving to another actor must also clear the link in the one it leaves; otherwise two actors
  // would point at the same automat.
  qx_automat_setptractor(second, g[1]);
  EXPECT_EQ(g[0]->automat, nullptr) << "the automat's earlier actor lets go";
  EXPECT_EQ(g[1]->automat, second);
  qx_automat_setptractor(second, nullptr);
  EXPECT_EQ(g[1]->automat, nullptr);
  // Unbinding does not free, so the displaced automat is still the caller's to free.
  qx_automat_free(first);
  // Bound once more before it is freed, to show that the free clears the actor's pointer as well.
  qx_automat_setptractor(second, g[2]);
  qx_automat_free(second);
  EXPECT_EQ(g[2]->automat, nullptr);
  EXPECT_EQ(g[0]->automat, nullptr);
}

// Freeing: the weapons, the attached player, the actor's link, the owner;
// targets of others are cleared; the family table stays until the level
// has freed all its automats.
TEST(qx_automat, freeing_clears_every_link_to_it) {
  guards g;
  qx_tautomat* a = qx_actor_createautomat(g[0]);
  qx_tautomat* hunter = qx_actor_createautomat(g[1]);
  qx_tautomat* other = qx_actor_createautomat(g[2]);
  // A chain: hunter aims at a, and other aims at hunter. Freeing a must clear the first link and
  // leave the second, which still leads to a live record.
  qx_automat_settarget(hunter, a);
  qx_automat_settarget(other, hunter);
  qx_tplayer* p = qx_actor_createplayer(g[0]);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(qx_actor_createplayer(g[0]), p) << "the automat's own player";
  EXPECT_EQ(qx_automat_getptrplayer(a), p);
  qx_automat_insertweapon(a, "gun");
  // Both owners report to the same counter, so the free below must bring it to 2, one call each
  // from the automat and its player.
  qx_automat_setparentclass(a, &destroyed, countdestroy);
  qx_player_setparentclass(p, &destroyed, countdestroy);
  qx_automat_insertfamily();
  // The second family makes row 1 exist; the flag set next would otherwise be dropped.
  qx_automat_insertfamily();
  qx_automat_setfamilyflag(1, 0, 2);
  destroyed = 0;
  qx_automat_free(a);
  EXPECT_EQ(destroyed, 2) << "the player's owner and the automat's";
  EXPECT_EQ(g[0]->automat, nullptr);
  // The freed pointer is used only as an address to look up and is not followed.
  EXPECT_EQ(qx_automat_find(a), nullptr);
  EXPECT_EQ(qx_player_find(p), nullptr);
  EXPECT_EQ(qx_automat_gettarget(hunter), nullptr);
  EXPECT_EQ(qx_automat_gettarget(other), hunter);
  EXPECT_EQ(qx_automat_getfamilyflag(1, 0), 2) << "the other automats keep their relations";

  // A player freed while attached leaves its automat without it.
  qx_tplayer* q = qx_actor_createplayer(g[1]);
  // The reverse order: the player goes first, and its automat lives on with no player.
  qx_player_free(q);
  EXPECT_EQ(qx_automat_getptrplayer(hunter), nullptr);

  // The level's uninstall frees the automats and then the table.
  g.level.uninstall();
  // These two were still alive at the uninstall. Because it freed automats, the table goes after
  // them, and the next family inserted is number 0 again.
  EXPECT_EQ(qx_automat_find(hunter), nullptr);
  EXPECT_EQ(qx_automat_find(other), nullptr);
  EXPECT_EQ(qx_automat_getfamilyflag(1, 0), 0);
  EXPECT_EQ(qx_automat_insertfamily(), 0);
}

// A level that freed no automat leaves the family table to the next.
TEST(qx_automat, an_uninstall_without_automats_keeps_the_families) {
  guards g;
  qx_automat_insertfamily();
  qx_automat_insertfamily();
  // No automat was made for these actors, so nothing is freed that would take the table along; the
  // fixture's destructor empties it afterwards.
  g.level.uninstall();
  EXPECT_EQ(qx_automat_getnbfamily(), 2);
}

// ---- Weapons, sounds, animation update ----

TEST(qx_automat, weapon_list_and_the_current_weapon) {
  guards g;
  qx_tautomat* a = qx_actor_createautomat(g[0]);
  qx_tautomat* b = qx_actor_createautomat(g[1]);
  qx_tweapon* w0 = qx_automat_insertweapon(a, "Pistol");
  ASSERT_NE(w0, nullptr);
  EXPECT_EQ(w0->automat, a);
  EXPECT_EQ(w0->firelabel, -1) << "set up as a new weapon";
  qx_weapon_setparentclass(w0, &destroyed, countdestroy);
  destroyed = 0;
  // From here on w0 may point at memory the array has left, so weapon 0 is asked for by index
  // below.
  qx_tweapon* w1 = qx_automat_insertweapon(a, "Rifle");
  EXPECT_EQ(destroyed, 1) << "the array may move: the owner links go";
  EXPECT_EQ(qx_automat_getindexedweapon(a, 0)->owner, nullptr);
  EXPECT_EQ(qx_automat_getweaponindex(a, w1), 1);
  // Names are compared without regard to case.
  EXPECT_EQ(qx_automat_getnamedweapon(a, "rIFLE"), w1);
  EXPECT_EQ(qx_automat_getnamedweapon(a, "Cannon"), nullptr);
  EXPECT_EQ(qx_weapon_find(w1), w1) << "a cell a script may hand back";
  qx_tweapon* foreign = qx_automat_insertweapon(b, "Knife");
  // A result of 0 therefore does not prove that the weapon belongs to this automat.
  EXPECT_EQ(qx_automat_getweaponindex(a, foreign), 0) << "another automat's: as the first";
  EXPECT_EQ(qx_automat_getindexedweapon(a, 2), nullptr);

  // The current weapon and "armed".
  w1 = qx_automat_getindexedweapon(a, 1);
  qx_automat_setcurrentweapon(a, 1);
  // With weapons 0 and 1 an index of 2 is refused and the choice stays at 1.
  qx_automat_setcurrentweapon(a, 2);
  EXPECT_EQ(qx_automat_getcurrentweapon(a), 1);
  EXPECT_FALSE(qx_automat_isarmed(a)) << "no ammunition";
  // Having a current weapon is not enough to be armed; the three projectiles make the difference
  // between the checks before and after.
  qx_weapon_setnbfirstproj(w1, 3);
  EXPECT_TRUE(qx_automat_isarmed(a));
  EXPECT_EQ(qx_automat_restgroupanim(a), g.group("wait")) << "waitweapon falls back to wait";

  // Deleting the current last weapon leaves the index past the end: the
  // automat is no longer armed and has no current weapon.
  qx_automat_deleteweapon(a, 1);
  EXPECT_EQ(qx_automat_getnbweapon(a), 1);
  EXPECT_EQ(qx_automat_getcurrentweapon(a), 1) << "the index stays";
  EXPECT_EQ(qx_automat_currentweapon(a), nullptr);
  EXPECT_FALSE(qx_automat_isarmed(a));
  // Deleting weapon 0 of two leaves the current index at 0.
  qx_automat_insertweapon(a, "Rifle");
  qx_automat_setcurrentweapon(a, 0);
  // "Rifle" moves down from 1 to 0, so the unchanged index 0 now means another weapon. The index 5
  // deleted next is outside the list and changes nothing.
  qx_automat_deleteweapon(a, 0);
  qx_automat_deleteweapon(a, 5);
  EXPECT_EQ(qx_automat_getnbweapon(a), 1);
  EXPECT_EQ(qx_automat_getcurrentweapon(a), 0);
  EXPECT_STREQ(qx_automat_getindexedweapon(a, 0)->name, "Rifle");
  // Empties the list of this automat alone; the knife of the other one can still be found.
  qx_automat_freeweapon(a);
  EXPECT_EQ(qx_automat_getnbweapon(a), 0);
  EXPECT_EQ(qx_weapon_find(foreign), foreign);

  // Names are cut at 511 characters.
  const std::string longname(600, 'x');
  qx_automat_setsoundhit(a, longname.c_str());
  EXPECT_EQ(std::string(a->sounds[QX_AUTOMAT_HIT]), longname.substr(0, 511));
  qx_automat_setsoundsurprise(a, "oh");
  EXPECT_STREQ(a->sounds[QX_AUTOMAT_SURPRISE], "oh");
  EXPECT_STREQ(a->sounds[QX_AUTOMAT_FIGHTSOUND], "");
}

// A newly asked group reaches the actor at once; the same group is drawn
// again only at an animation's end, one time in four.
TEST(qx_automat, the_group_animation_reaches_the_actor) {
  guards g({"wait", "walk"});
  qx_tautomat* a = qx_actor_createautomat(g[0]);
  qx_tactor* actor = g[0];
  const int32_t walk = g.group("walk");
  // Only records the wish; the actor's animation changes when updategroupanim runs.
  qx_automat_setnextgroupanim(a, walk);
  qx_automat_updategroupanim(a);
  EXPECT_EQ(qx_automat_getcurrentgroupanim(a), walk);
  EXPECT_EQ(actor->currentanim, 1) << "the walk's only clip";
  // No clip has the number -5, so it shows whether the update wrote the animation, even when it
  // would choose the same clip again.
  actor->currentanim = -5;
  actor->animevent = 0;
  qx_sys_initrandom(1);
  // Takes the first number after the seed, then seeds again. Had the update drawn one, the next
  // number asked for would be the second of the series and differ.
  const uint32_t before = qx_sys_getrandom();
  qx_sys_initrandom(1);
  qx_automat_updategroupanim(a);
  EXPECT_EQ(actor->currentanim, -5) << "no end: nothing";
  EXPECT_EQ(qx_sys_getrandom(), before) << "and no random number drawn";
  int32_t drawn = 0;
  // An animevent of 4 marks the end of the animation. One time in four gives about 100 of 400,
  // with a standard deviation near 8.7, so the limits of 60 and 140 lie more than four deviations
  // away.
  for (int32_t i = 0; i < 400; ++i) {
    actor->animevent = 4;
    actor->currentanim = -5;
    qx_automat_updategroupanim(a);
    if (actor->currentanim != -5) ++drawn;
  }
  EXPECT_GT(drawn, 60);
  EXPECT_LT(drawn, 140);
}

// ---- Player controller record ----

TEST(qx_player, keys_limits_and_attachment) {
  guards g;
  qx_tplayer* p = qx_player_new();
  // The player reaches its actor through the automat, so without one the call leaves the player
  // unattached.
  qx_player_setactor(p, g[0]);
  EXPECT_EQ(qx_player_getactor(p), nullptr) << "an actor without automat";
  qx_tautomat* a = qx_actor_createautomat(g[0]);
  qx_player_setactor(p, g[0]);
  EXPECT_EQ(qx_player_getactor(p), g[0]);
  EXPECT_EQ(qx_automat_getptrplayer(a), p);
  EXPECT_EQ(qx_player_isenabled(p), 1);
  qx_player_disable(p);
  EXPECT_EQ(qx_player_isenabled(p), 0);
  // Being disabled is kept as a flag and enabled is its absence, so a new player starts out
  // enabled.
  EXPECT_EQ(qx_player_getflag(p), QX_PLAYER_DISABLED);
  qx_player_enable(p);
  EXPECT_EQ(qx_player_isenabled(nullptr), 0);
  // Angles are brought into one turn of 8192: -1 becomes 8191 and 8197 becomes 5. The low limit
  // may end up above the high one, which means a range running through 0.
  qx_player_setheadangxlimit(p, -1, 8192 + 5);
  EXPECT_EQ(p->headlow, 8191);
  EXPECT_EQ(p->headhigh, 5);

  struct key {
    void (*set)(qx_tplayer*, int32_t);
    int32_t (*get)(qx_tplayer*);
  };
  const key keys[] = {{qx_player_setkeyup, qx_player_getkeyup},       {qx_player_setkeydown, qx_player_getkeydown},
                      {qx_player_setkeyleft, qx_player_getkeyleft},   {qx_player_setkeyright, qx_player_getkeyright},
                      {qx_player_setkeyturnx, qx_player_getkeyturnx}, {qx_player_setkeyturny, qx_player_getkeyturny},
                      {qx_player_setkeyrun, qx_player_getkeyrun},     {qx_player_setkeyjump, qx_player_getkeyjump},
                      {qx_player_setkeyfire, qx_player_getkeyfire},   {qx_player_setkeycrawl, qx_player_getkeycrawl}};
  // Every key gets a value of its own, 10 to 19, before the first is read back, so two setters
  // that write the same field are found out.
  for (size_t k = 0; k < std::size(keys); ++k) keys[k].set(p, static_cast<int32_t>(k) + 10);
  for (size_t k = 0; k < std::size(keys); ++k) EXPECT_EQ(keys[k].get(p), static_cast<int32_t>(k) + 10) << k;

  qx_player_setstate(p, 12);
  EXPECT_EQ(qx_player_getstate(p), 12) << "stored unchecked";
  qx_automat_setlife(a, -1.0f);
  // Acts on both records: the player goes back to the ground state and the automat behind it gets
  // the life.
  qx_player_ressurect(p, 80.0f);
  EXPECT_EQ(qx_player_getstate(p), QX_PLAYER_GROUND);
  EXPECT_EQ(qx_automat_getlife(a), 80.0f);
}

// ---- Script operations ----

namespace {
// The same two macros as for the actor's operations, here applied to three lists; names and kinds
// come out in the same order.
#define QX_TEST_NAME(fn) #fn,
const char* const kAutomatListed[] = {QX_AUTOMAT_GFUNCS(QX_TEST_NAME)};
const char* const kPlayerListed[] = {QX_PLAYER_GFUNCS(QX_TEST_NAME)};
const char* const kActorOps[] = {QX_ACTOR_GFUNCS(QX_TEST_NAME)};
#undef QX_TEST_NAME
#define QX_TEST_KIND(fn) qx_kes_bindkind<fn>,
const int32_t kAutomatKinds[] = {QX_AUTOMAT_GFUNCS(QX_TEST_KIND)};
const int32_t kPlayerKinds[] = {QX_PLAYER_GFUNCS(QX_TEST_KIND)};
#undef QX_TEST_KIND
}  // namespace

// Pointers as pointers, floats as floats, the rest ints; the controller
// makers sit among the actor's operations after the shadow's.
TEST(qx_automat_script, operations_registered_with_their_kinds) {
  // The operations expected to answer a pointer. Whatever is neither in this set nor a float
  // getter must answer an int, so a new pointer operation has to be added here.
  const std::set<std::string> pointers = {
      "qx_automat_new",           "qx_automat_getparentclass", "qx_automat_getptractor",
      "qx_automat_getptrplayer",  "qx_automat_getuserpointer", "qx_automat_gettarget",
      "qx_automat_getpathfind",   "qx_automat_insertweapon",   "qx_automat_getindexedweapon",
      "qx_automat_getnamedweapon", "qx_player_new",            "qx_player_getparentclass",
      "qx_player_getactor"};
  int32_t floats = 0;
  for (size_t i = 0; i < std::size(kAutomatListed); ++i) {
    const std::string n = kAutomatListed[i];
    // A float kind is accepted only on a name that starts with qx_automat_get; on any other
    // operation it fails the check below. Which getters are floats is not listed, only their
    // number.
    const bool floatgetter = n.rfind("qx_automat_get", 0) == 0 && kAutomatKinds[i] == QX_KES_FLOAT;
    floats += floatgetter;
    if (!floatgetter) {
      EXPECT_EQ(kAutomatKinds[i], pointers.count(n) ? QX_KES_VOID : QX_KES_INT) << n;
    }
  }
  EXPECT_EQ(floats, 34) << "every float field's getter, the first life's and the last jump level's";
  // The sizes are asserted before the last entries are read by a fixed index.
  ASSERT_EQ(std::size(kAutomatListed), 153u);
  EXPECT_STREQ(kAutomatListed[0], "qx_automat_ginstall");
  EXPECT_STREQ(kAutomatListed[152], "qx_automat_setgroupanim");
  ASSERT_EQ(std::size(kPlayerListed), 35u);
  EXPECT_STREQ(kPlayerListed[0], "qx_player_ginstall");
  EXPECT_STREQ(kPlayerListed[34], "qx_player_ressurect");
  for (size_t i = 0; i < std::size(kPlayerListed); ++i)
    EXPECT_EQ(kPlayerKinds[i], pointers.count(kPlayerListed[i]) ? QX_KES_VOID : QX_KES_INT) << kPlayerListed[i];
  const auto at = std::find_if(std::begin(kActorOps), std::end(kActorOps),
                               [](const char* n) { return std::string(n) == "qx_actor_setshadowzlimit"; });
  ASSERT_NE(at + 2, std::end(kActorOps));
  EXPECT_STREQ(at[1], "qx_actor_createautomat");
  EXPECT_STREQ(at[2], "qx_actor_createplayer");
}

// A null, freed or foreign automat or player is reported and answers 0.
TEST(qx_automat_script, every_binding_refuses_a_null_freed_or_foreign_record) {
  guards g;
  qx_tautomat* kept = qx_actor_createautomat(g[0]);
  qx_tautomat* gone = qx_automat_new();
  // The address is taken down as a number while the record is alive and is used afterwards only as
  // a handle.
  const qx_addr32 stale = qx_to32(gone);
  qx_automat_free(gone);
  qx_tplayer* dropped = qx_player_new();
  const qx_addr32 stalep = qx_to32(dropped);
  qx_player_free(dropped);
  // These take no automat as their first argument, so there is no record for them to refuse.
  const std::vector<std::string> noautomat = {
      "qx_automat_ginstall",     "qx_automat_new",          "qx_automat_getmessageid", "qx_automat_setmessageid",
      "qx_automat_insertfamily", "qx_automat_freefamily",   "qx_automat_getfamilyflag", "qx_automat_setfamilyflag"};
  qx_test_handlesrefused(qx_automat_ginstall, kAutomatListed, noautomat, {0, stale, qx_to32(kept) + 4},
                         "qx_automat");
  // The third handle is a live automat: a valid address in use, but of the wrong kind of record
  // for a player operation.
  qx_test_handlesrefused(qx_player_ginstall, kPlayerListed, {"qx_player_ginstall", "qx_player_new"},
                         {0, stalep, qx_to32(kept)}, "qx_player");
  EXPECT_EQ(g[0]->automat, kept) << "the live automat untouched";
  EXPECT_EQ(qx_automat_getlife(kept), 255.0f);
}

// A script makes the controllers of an actor and drives them through the
// bindings.
TEST(qx_automat_script, a_script_sets_an_actor_up_with_an_automat_and_a_player) {
  guards g;
  // The actor in $a4 starts with no automat, so createplayer has to make one too, which
  // getptrautomat then finds. Two families are inserted because the flag is set in row 1.
  qx_tkesclass* s = g.level.fresh.assemble("Setup",
                                           "callcfunction qx_actor_createplayer, $a4\n"
                                           "mov $a5, $a0\n"
                                           "callcfunction qx_actor_getptrautomat, $a4\n"
                                           "mov $a6, $a0\n"
                                           "callcfunction qx_automat_setfirstlife, $a6, 40.0\n"
                                           "callcfunction qx_automat_insertfamily\n"
                                           "callcfunction qx_automat_insertfamily\n"
                                           "callcfunction qx_automat_setfamilyflag, 1, 0, 3\n"
                                           "callcfunction qx_automat_getfamilyflag, 1, 0\n"
                                           "mov $d7, $d0\n"
                                           "callcfunction qx_automat_getlife, $a6\n"
                                           "mov $f8, $f0\n"
                                           "callcfunction qx_player_setkeyup, $a5, 1\n"
                                           "callcfunction qx_automat_insertweapon, $a6, string::bow\n"
                                           "mov $a9, $a0\n"
                                           "end 0\n");
  ASSERT_NE(s, nullptr);
  // The script calls operations of three modules, and each module installs its own into the class
  // before it runs.
  qx_actor_ginstall(s);
  qx_automat_ginstall(s);
  qx_player_ginstall(s);
  // 3 * 4 + 2 is $a4, by the rule of three variables to a number.
  qx_kes_setvariablevoid(3 * 4 + 2, qx_to32(g[0]));
  const std::vector<std::string> said = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(s, 0, 0, 0, 0), 0); });
  // The message is built only when the check fails, so said[0] is read only when there is a line
  // to read.
  EXPECT_TRUE(said.empty()) << said[0];
  qx_tautomat* a = g[0]->automat;
  ASSERT_NE(a, nullptr);
  // A script holds 32-bit handles; qx_from32 turns them back into pointers that can be compared
  // with the records.
  EXPECT_EQ(qx_from32(qx_kes_getvariablevoid(3 * 5 + 2)), a->player);
  EXPECT_EQ(qx_from32(qx_kes_getvariablevoid(3 * 6 + 2)), a);
  EXPECT_EQ(qx_kes_getvariableint(3 * 7), 3);
  EXPECT_EQ(qx_kes_getvariablefloat(3 * 8 + 1), 40.0f);
  EXPECT_EQ(a->player->keyup, 1);
  EXPECT_EQ(qx_from32(qx_kes_getvariablevoid(3 * 9 + 2)), qx_automat_getindexedweapon(a, 0));
}

// ---- Damage ----

// Each row: the victim's life, target and family relation toward the
// attacker, the damage and flag; the life, state and target that follow.
TEST(qx_automat, killlife_rows) {
  guards g;
  qx_automat_insertfamily();
  qx_automat_insertfamily();
  // Row 0 is the victim's family and column 1 the attacker's. The relation goes one way: (1, 0)
  // stays 0.
  qx_automat_setfamilyflag(0, 1, QX_FAMILY_RETALIATE);
  struct row {
    const char* what;
    float life;
    int32_t family;  // the victim's; the attacker is of family 1
    bool hadtarget;
    float damage;
    int32_t flag;
    float wantlife;
    int32_t wantstate;
    bool attackertarget;
  };
  // A survivor goes to state 11 if the flag is set and damage was done: 100 - 30 leaves 70. With
  // the flag 0 it keeps state 3. Family 0 retaliates by taking the attacker as its target, and
  // with no damage that shows as state 5. Damage that reaches the life sets it to -1 and not to
  // the difference, so 30 - 30 and 100 - 150 end alike in state 12, with no target taken.
  const row rows[] = {
      {"a hit that shows", 100.0f, 1, false, 30.0f, 1, 70.0f, 11, false},
      {"a silent hit", 100.0f, 1, false, 30.0f, 0, 70.0f, 3, false},
      {"no damage from an enemy family", 100.0f, 0, false, 0.0f, 1, 100.0f, 5, true},
      {"a hit from an enemy family", 100.0f, 0, false, 10.0f, 1, 90.0f, 11, true},
      {"damage beyond life", 100.0f, 0, false, 150.0f, 1, -1.0f, 12, false},
      {"exactly the life", 30.0f, 1, false, 30.0f, 0, -1.0f, 12, false},
      {"already dead", 0.0f, 0, false, 10.0f, 1, 0.0f, 3, false},
      {"a family outside the table", 100.0f, 7, false, 0.0f, 1, 100.0f, 3, false},
  };
  qx_tautomat* attacker = qx_actor_createautomat(g[1]);
  qx_automat_setfamily(attacker, 1);
  for (const row& r : rows) {
    // The free at the end of each row clears the actor's link, so this makes a new automat every
    // time instead of returning the last one.
    qx_tautomat* a = qx_actor_createautomat(g[0]);
    a->life = r.life;
    // No expected change leads to state 3, so finding it afterwards means the call left the state
    // alone.
    a->state = 3;
    qx_automat_setfamily(a, r.family);
    qx_automat_killlife(a, attacker, r.damage, r.flag);
    EXPECT_EQ(a->life, r.wantlife) << r.what;
    EXPECT_EQ(a->state, r.wantstate) << r.what;
    EXPECT_EQ(a->target == attacker, r.attackertarget) << r.what;
    qx_automat_free(a);
  }
  // A second enemy takes the target's place one time in two; a freed
  // attacker counts as none.
  qx_tautomat* a = qx_actor_createautomat(g[0]);
  qx_tautomat* first = qx_actor_createautomat(g[2]);
  // One time in two gives about 100 of 200, with a standard deviation near 7, so 70 and 130 leave
  // wide room for chance.
  int32_t taken = 0;
  for (int32_t i = 0; i < 200; ++i) {
    a->target = first;
    // No damage, so the victim outlives all 200 calls and only the choice of target is at work.
    qx_automat_killlife(a, attacker, 0.0f, 0);
    taken += a->target == attacker;
  }
  EXPECT_GT(taken, 70);
  EXPECT_LT(taken, 130);
  qx_tautomat* gone = qx_automat_new();
  qx_automat_free(gone);
  a->target = nullptr;
  a->state = 3;
  // The freed attacker must be recognised by its address before its family is read; the victim
  // then keeps its state and gets no target.
  qx_automat_killlife(a, gone, 0.0f, 0);
  EXPECT_EQ(a->target, nullptr);
  EXPECT_EQ(a->state, 3);
}

// ---- Motion and perception ----

TEST(qx_automat, turning_transforms_and_launch) {
  guards g;
  qx_tautomat* a = qx_actor_createautomat(g[0]);
  qx_automat_setang(a, 0, 0, 0);
  // Turns by 30 a call: 30, then 60. The third step would reach 90 with 10 left, less than a step,
  // so it lands on 100 and the answer becomes 1.
  EXPECT_EQ(qx_automat_interpolang(a, 0, 100, 0, 30), 0);
  EXPECT_EQ(a->ay, 30);
  EXPECT_EQ(qx_automat_interpolang(a, 0, 100, 0, 30), 0);
  EXPECT_EQ(a->ay, 60);
  EXPECT_EQ(qx_automat_interpolang(a, 0, 100, 0, 30), 1);
  EXPECT_EQ(a->ay, 100);
  EXPECT_EQ(a->ax, 0);
  EXPECT_EQ(a->az, 0);
  // The short way across a whole turn, never past the goal.
  qx_automat_setang(a, 0, 8000, 0);
  EXPECT_EQ(g[0]->ay, 8000) << "the actor's angles too";
  // The goal lies 292 ahead through the end of the turn at 8192 but 7900 behind. The first step of
  // 100 leaves 192, more than a step, so the answer is still 0.
  EXPECT_EQ(qx_automat_interpolang(a, 0, 100, 0, 100), 0);
  EXPECT_EQ(a->ay, 8100) << "forward, not back down through 4096";
  EXPECT_EQ(qx_automat_interpolang(a, 0, 100, 0, 100), 1) << "92 left: snapped";
  EXPECT_EQ(a->ay, 100);

  struct vec {
    int32_t heading;
    float x, z, wantx, wantz;
  };
  // 2048 is a quarter of the turn of 8192. The comparison is exact, so sine and cosine must come
  // out as exactly 0 and 1 at these headings.
  for (const vec& v : {vec{0, 0.0f, 1.0f, 0.0f, -1.0f}, vec{2048, 0.0f, 1.0f, 1.0f, 0.0f},
                       vec{0, 1.0f, 0.0f, -1.0f, 0.0f}}) {
    a->ay = v.heading;
    // Copies, because the transform writes its result over the vector passed in.
    float x = v.x, z = v.z;
    qx_automat_transformvector2d(a, &x, &z);
    EXPECT_EQ(x, v.wantx) << v.heading;
    EXPECT_EQ(z, v.wantz) << v.heading;
  }
  // With every angle 0 the 3D transform is minus the vector.
  a->ax = a->ay = a->az = 0;
  float x = 1.0f, y = 2.0f, z = 3.0f;
  qx_automat_transformvector3d(a, &x, &y, &z);
  EXPECT_EQ(x, -1.0f);
  EXPECT_EQ(y, -2.0f);
  EXPECT_EQ(z, -3.0f);
  // The heading seen from the actor's, both brought into one turn.
  a->ay = 100;
  g[0]->ay = 8100;
  // 100 - 8100 is -8000, and a whole turn of 8192 added gives 192.
  EXPECT_EQ(qx_automat_getdeltaanglook(a), 192);

  // The launch: forward along heading 0 is -z; the jump level 80 above.
  g[0]->y = 0.0f;
  qx_automat_project(a, 2.0f, 1.0f, 0);
  EXPECT_EQ(a->inertiax, 0.0f);
  EXPECT_EQ(a->inertiaz, -2.0f);
  EXPECT_EQ(a->state, 4);
  EXPECT_EQ(a->jumplevel, -80.0f);
  // State 4 from the first launch is airborne, so the stronger second one is ignored and the
  // inertia stays at -2.
  qx_automat_project(a, 5.0f, 1.0f, 0);
  EXPECT_EQ(a->inertiaz, -2.0f) << "not while airborne";
  g[0]->y = -30.0f;
  // Takes the actor's present height as it is, without the 80 that a launch goes above it.
  qx_automat_resetjump(a);
  EXPECT_EQ(a->jumplevel, -30.0f);
  qx_automat_resetinertiapos(a);
  EXPECT_EQ(a->inertiaz, 0.0f);
}

// Inertia: a force of (0, 1) for 10 ms from rest; small remainders cut on
// the ground and, at a coarser limit, in the air.
TEST(qx_automat, ground_and_airborne_inertia) {
  guards g;
  qx_tactor* actor = g[0];
  actor->flags |= 32;  // the move is taken as it is
  qx_tautomat* a = qx_actor_createautomat(actor);
  // Fixes the frame at 10 ms, so the motion can be computed by hand.
  qx_sys_forcetimer(10.0f);
  a->forcez = 1.0f;
  const float z0 = actor->z;
  qx_automat_groundmotion(a);
  // Each millisecond keeps 0.99 of the inertia and adds 0.01 of the force, which from rest comes
  // to 1 - 0.99^n, about 0.0956 after ten.
  EXPECT_NEAR(a->inertiaz, 1.0 - std::pow(0.99, 10), 1e-6);
  double moved = 0.0, inertia = 0.0;
  // The assignment inside updates the inertia first and adds the new value, so the first
  // millisecond already moves the actor by 0.01; ten of them add up to about 0.534.
  for (int32_t t = 0; t < 10; ++t) moved += inertia = inertia * 0.99 + 0.01;
  EXPECT_NEAR(actor->z - z0, moved, 1e-5);
  EXPECT_NEAR(actor->z - z0, 0.534, 1e-3);
  a->forcez = 0.0f;
  a->inertiax = 0.0005f;
  a->inertiaz = 0.0f;
  // Decay alone would leave about 0.00045; the exact 0 shows the remainder being cut, so that an
  // actor comes to rest.
  qx_automat_groundmotion(a);
  EXPECT_EQ(a->inertiax, 0.0f);
  a->inertiax = 0.005f;
  a->forcex = 1.0f;
  // A force of 1 would have raised the inertia well above the limit. It is left set in the record
  // but plays no part in the air.
  qx_automat_airbornemotion(a);
  EXPECT_EQ(a->inertiax, 0.0f) << "no force in the air";
  EXPECT_EQ(a->forcex, 1.0f);
  // The forced time is shared by the whole program, so it is not left at 10 for the tests that
  // follow.
  qx_sys_forcetimer(0.0f);
}

// Enemies are noticed by family relation, nearer than the detection's
// maximum; a target past the lost distance is dropped; a family outside
// the table relates to nothing.
TEST(qx_automat, perception_by_family_and_distance) {
  guards g;
  qx_tautomat* a = qx_actor_createautomat(g[0]);
  qx_tautomat* near = qx_actor_createautomat(g[1]);
  qx_tautomat* far = qx_actor_createautomat(g[2]);
  qx_automat_perceive(a);
  EXPECT_EQ(a->target, nullptr) << "no families";
  qx_automat_insertfamily();
  qx_automat_insertfamily();
  qx_automat_setfamily(near, 1);
  qx_automat_setfamily(far, 1);
  // The detection reaches 2000 by default: 150 is inside it and 3000 outside.
  g[1]->x = 150.0f;
  g[2]->x = 3000.0f;
  qx_automat_perceive(a);
  EXPECT_EQ(a->target, nullptr) << "no enemy family";
  // Row 0 is the family of the one who looks, column 1 that of the others.
  qx_automat_setfamilyflag(0, 1, QX_FAMILY_ENEMY);
  // Family 5 has no column in a table of two, so the near one is no enemy for the moment, and the
  // far one is an enemy out of reach.
  qx_automat_setfamily(near, 5);
  qx_automat_perceive(a);
  EXPECT_EQ(a->target, nullptr) << "the near one's family is outside the table; the far one too far";
  qx_automat_setfamily(near, 1);
  qx_automat_perceive(a);
  EXPECT_EQ(a->target, near);
  EXPECT_EQ(a->targetdist3d, qx_actor_getactordistance3d(g[0], g[1]));
  // Past the lost distance the target goes, and the other enemy at 3000 does not replace it, being
  // still beyond the detection.
  g[1]->x = 6000.0f;
  qx_automat_perceive(a);
  EXPECT_EQ(a->target, nullptr) << "lost beyond 5000";
  // Back within reach, so that the life of 0 is the only reason left for not noticing it.
  g[1]->x = 150.0f;
  near->life = 0.0f;
  qx_automat_perceive(a);
  EXPECT_EQ(a->target, nullptr) << "a dead one is not noticed";
}

// Projectiles take no automat; seeds of the automat-script fuzz target:
// every operation in turn with small arguments and a frame after each, a
// run with the level uninstalled halfway, and random calls.
TEST(qx_automat_script, projectiles_take_no_automat_and_fuzz_seeds) {
  guards g;
  auto* projectile = static_cast<qx_tactor*>(qx_xarray_insertcell(g.level.base->projectiles, 0, __FILE__, __LINE__));
  ASSERT_NE(projectile, nullptr);
  // Zeroed by hand, since the cell is filled by no projectile call here and the check below reads
  // its automat pointer.
  std::memset(projectile, 0, sizeof(qx_tactor));
  EXPECT_EQ(qx_actor_createautomat(projectile), nullptr);
  qx_tautomat* a = qx_automat_new();
  qx_automat_setptractor(a, projectile);
  EXPECT_EQ(projectile->automat, nullptr);
  EXPECT_EQ(qx_automat_getptractor(a), nullptr);
  qx_automat_free(a);
  // The cell goes back before the level is taken down, so the uninstall does not meet a projectile
  // that is all zeros.
  qx_xarray_deletecurrentcell(g.level.base->projectiles, projectile, __FILE__, __LINE__);

  std::vector<uint8_t> every = {5, 'a', 'b', 'c', 'd', 'e', 7, 20};
  // Each round adds 14 bytes: the number, twelve arguments running 30, 3, 4, 30, 6, 7 and so on,
  // and 254 for a frame. The numbers stop at 189, below the bytes 253 to 255 that the seeds use
  // for something else.
  for (int32_t k = 0; k < 190; ++k) {
    every.push_back(static_cast<uint8_t>(k));
    for (int32_t b = 0; b < 12; ++b) every.push_back(static_cast<uint8_t>(b % 3 == 0 ? 30 : 2 + b));
    every.push_back(254);
  }
  qx_test_fuzzseed("automat_script", "every", every);
  std::vector<uint8_t> uninstalled = every;
  uninstalled.insert(uninstalled.begin() + static_cast<std::ptrdiff_t>(every.size() / 2), 255);
  qx_test_fuzzseed("automat_script", "uninstalled", uninstalled);
  // Orders of every type queued on the actors between frames, after the
  // automats and a controller are made and enabled.
  std::vector<uint8_t> orders = {5, 'a', 'b', 'c', 'd', 'e', 11, 20};
  for (int32_t k = 0; k < 4; ++k) orders.insert(orders.end(), {0, static_cast<uint8_t>(30 + k), 1, 2});
  for (int32_t type = 0; type < 14; ++type) {
    // An order is five bytes: type 5, for example, gives 253, 1, 5, 0, 1. The type modulo 4
    // spreads the fourteen types over the actors.
    orders.insert(orders.end(), {253, static_cast<uint8_t>(type % 4), static_cast<uint8_t>(type), 0, 1});
    for (int32_t slot = 0; slot < 12; ++slot)
      orders.insert(orders.end(), {static_cast<uint8_t>(slot % 5), static_cast<uint8_t>(30 + slot), 2, 3});
    // Three frames after each order, so that one that takes more than a single frame gets further
    // than its first step.
    orders.insert(orders.end(), {254, 254, 254});
  }
  qx_test_fuzzseed("automat_script", "orders", orders);
  std::vector<uint8_t> random(6000);
  // Another start than the actor-script seed uses, so the two random runs do not hold the same
  // bytes.
  uint32_t x = 70;
  for (uint8_t& b : random) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  qx_test_fuzzseed("automat_script", "random", random);
}
