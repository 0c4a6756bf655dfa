// The level's install, restart and uninstall, and its script passes: the
// placed state install and restart give, the install and manage passes of
// assembled classes (the base class and actor classes, each actor with its
// own copy of its class's variables), the cut after 257 passes, the save
// entry points, and an actor whose class is not loaded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_kes.h"
#include "qx_mem.h"
#include "qx_packfile.h"
#include "qx_test_files.h"
#include "qx_test_kestools.h"
#include "qx_test_base.h"
#include "qx_test_kes.h"

namespace {

// Actor state that install and restart put back.
struct placed {
  float x, y, z;
  int32_t ax, ay, az, flags, sector;
  float blend, normy;
  bool operator==(const placed&) const = default;
};

placed placedof(const qx_tactor* a) {
  return {a->x, a->y, a->z, a->ax, a->ay, a->az, a->flags, a->sector, a->blendfactor, a->colnormy};
}

// The level class: install asks for a second pass, manage counts its runs
// and asks for another pass while told to (always).
const char* const kBaseclass =
    "dim installs,int\n"
    "dim manages,int\n"
    "dim always,int\n"
    "dim level,void\n"
    "dim loads,int\n"
    "end 0\n"
    "install:\n"
    "pop level\n"
    "pop $d1\n"
    "add installs,1\n"
    "ifequ $d1,0,again\n"
    "end 0\n"
    "again:\n"
    "end 1\n"
    "manage:\n"
    "pop $d1\n"
    "add manages,1\n"
    "end always\n"
    "memorycardload:\n"
    "pop $a1\n"
    "add loads,1\n"
    "end 0\n";

// An actor class: its count is the actor's own; manage asks for one more
// pass in pass 0.
const char* const kWalkerclass =
    "dim count,int\n"
    "dim me,void\n"
    "end 0\n"
    "install:\n"
    "pop me\n"
    "pop $d1\n"
    "add count,1\n"
    "end 0\n"
    "manage:\n"
    "pop $d1\n"
    "add count,10\n"
    "ifequ $d1,0,more\n"
    "end 0\n"
    "more:\n"
    "end 1\n";

// A class of the save record's entries: each counts its runs and keeps the
// record it was handed (the level's and every actor's own copy alike).
const char* const kCardclass =
    "dim saves,int\n"
    "dim loads,int\n"
    "dim seen,void\n"
    "end 0\n"
    "memorycardsave:\n"
    "pop seen\n"
    "add saves,1\n"
    "end 0\n"
    "memorycardload:\n"
    "pop seen\n"
    "add loads,1\n"
    "end 0\n";

}  // namespace

TEST(qx_base_install, install_restart_install_gives_the_placed_state_each_time) {
  qx_test_level level(1);
  const int32_t m = level.bare("crate");
  qx_base_insertactor(level.base, "one", m, 10.0f, -20.0f, 30.0f, 100, 200, 300);
  qx_base_insertactor(level.base, "two", m, -5.0f, 0.0f, 5.0f, 8191, 0, 4096);
  level.base->models[m].colheight = 40.0f, level.base->models[m].colradius = 12.0f;
  std::vector<placed> first;
  for (int32_t round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) qx_base_restart(level.base);
    else level.install();
    std::vector<placed> now;
    for (int32_t i = 0; i < level.base->actorcount; ++i) now.push_back(placedof(level.actor(i)));
    if (round == 0) first = now;
    EXPECT_EQ(now, first);
    const qx_tactor* a = level.actor(0);
    EXPECT_EQ(a->flags, QX_ACTOR_DISPLAYED | QX_ACTOR_BLEND);
    EXPECT_EQ(a->x, 10.0f);
    EXPECT_EQ(a->prevy, -20.0f);
    EXPECT_EQ(a->az, 300);
    EXPECT_EQ(a->sector, -1);
    EXPECT_EQ(a->colheight, 40.0f);
    EXPECT_EQ(a->colradius, 12.0f);
    EXPECT_EQ(a->model, &level.base->models[m]);
    EXPECT_EQ(a->shadowcolor[0], 255);
    EXPECT_EQ(a->shadowzlimit, 2048.0f);
    EXPECT_EQ(level.base->flags, QX_BASE_SHADOW) << "quit, locks and frame bits cleared; shadows from the setting";
    EXPECT_EQ(level.base->camerasector, -1);
    EXPECT_EQ(level.base->distancelod1, 1000.0f);
    EXPECT_EQ(level.base->distancelod2, 2000.0f);
    EXPECT_EQ(qx_base_getcurrent(), level.base);

    // Disturb everything install and restart put back.
    for (int32_t i = 0; i < level.base->actorcount; ++i) {
      qx_tactor* b = level.actor(i);
      b->x += 100.0f, b->ay += 7, b->flags = 0x80, b->sector = 3, b->blendfactor = 0.25f;
    }
    qx_base_setflagquit(level.base, 9);
    qx_base_lock(level.base);
    qx_base_lockdisplay(level.base);
    level.base->camerax = 50.0f;
    if (round == 1) level.uninstall();
  }
  EXPECT_EQ(level.base->camerax, 50.0f) << "the last round left it so";
  level.uninstall();
  EXPECT_EQ(qx_base_getcurrent(), nullptr);
}

TEST(qx_base_install, install_and_manage_passes_of_the_level_and_actor_classes) {
  qx_test_level level;
  qx_tkesclass* base = level.fresh.assemble("base", kBaseclass);
  qx_tkesclass* walker = level.fresh.assemble("walker", kWalkerclass);
  ASSERT_NE(base, nullptr);
  ASSERT_NE(walker, nullptr);
  const int32_t m = level.bare("m");
  qx_base_insertactor(level.base, "a", m, 0, 0, 0, 0, 0, 0);
  qx_base_insertactor(level.base, "b", m, 0, 0, 0, 0, 0, 0);
  qx_base_insertactor(level.base, "idle", m, 0, 0, 0, 0, 0, 0);
  std::strcpy(level.actor(0)->classname, "walker");
  std::strcpy(level.actor(1)->classname, "walker");
  std::strcpy(level.actor(2)->classname, "nosuchclass");
  level.install();
  EXPECT_EQ(level.base->kesclass, base);
  EXPECT_EQ(qx_test_basevar(base, "installs"), 2) << "1 in pass 0, then 0 in pass 1";
  EXPECT_EQ(qx_from32(static_cast<uint32_t>(qx_test_basevar(base, "level"))), level.base);
  EXPECT_EQ(level.actor(0)->kesclass, walker);
  EXPECT_EQ(level.actor(2)->kesclass, nullptr) << "a class name that names no loaded class binds nothing";
  auto own = [&](int32_t i) {
    return qx_kes_getclonedvarint(walker, static_cast<uint32_t*>(level.actor(i)->clonedvar),
                                  qx_kes_getnamedclonedvar(walker, "count"));
  };
  EXPECT_EQ(own(0), 1);
  EXPECT_EQ(own(1), 1) << "each actor counts in its own copy of the class's variables";

  // One frame: the walkers run twice (1 in pass 0, 0 in pass 1), the level
  // class once.
  EXPECT_EQ(qx_base_manage(level.base), -1);
  EXPECT_EQ(qx_test_basevar(base, "manages"), 1);
  EXPECT_EQ(own(0), 21);
  EXPECT_EQ(own(1), 21);

  // A class that always asks for more runs 257 times, then the error report.
  qx_kes_setvariableint(qx_kes_getnamedvariable(base, "always"), 1);
  qx_kes_setvariableint(qx_kes_getnamedvariable(base, "manages"), 0);
  const std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_base_manage(level.base), -1); });
  EXPECT_EQ(qx_test_basevar(base, "manages"), 257);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Kes execution error detected:");
  EXPECT_EQ(own(0), 41) << "the walkers asked for one more pass only";

  // A manage lock keeps the actors' scripts still; the level class runs.
  qx_kes_setvariableint(qx_kes_getnamedvariable(base, "always"), 0);
  qx_base_lock(level.base);
  qx_base_manage(level.base);
  EXPECT_EQ(own(0), 41);

  // A quit asked for is reported once, by the end of the frame.
  qx_base_setflagquit(level.base, 7);
  EXPECT_EQ(qx_base_manage(level.base), 7);
  EXPECT_EQ(qx_base_manage(level.base), -1);

  // The save record goes to the level class's entry.
  qx_base_loadsequence(level.base, nullptr);
  EXPECT_EQ(qx_test_basevar(base, "loads"), 0) << "no record, nothing run";
  auto* cell = static_cast<int32_t*>(qx_mem_clearalloc(16, "test", __LINE__));
  qx_base_loadsequence(level.base, cell);
  EXPECT_EQ(qx_test_basevar(base, "loads"), 1);
  qx_mem_dealloc(cell, "test", __LINE__);

  level.uninstall();
  EXPECT_EQ(level.actor(0)->kesclass, nullptr);
  EXPECT_EQ(level.actor(0)->clonedvar, nullptr);
  EXPECT_EQ(level.base->messages, nullptr);
  EXPECT_EQ(level.base->projectiles, nullptr);
  EXPECT_EQ(level.base->immediatelights, nullptr);
}

// The save record's sequences, save and load alike: the level class's
// entry, then every actor class's, each actor counting in its own copy of
// its class's variables and handed the record; an actor whose class lacks
// the entry is skipped; nothing at all without a record.
TEST(qx_base_install, save_and_load_sequences_reach_the_level_and_every_actor) {
  struct sequence {
    const char* name;
    void (*run)(qx_tbase*, void*);
    const char* counted;  // the variable it counts in
    const char* other;    // the other sequence's, untouched
  };
  const sequence sequences[] = {{"save", qx_base_savesequence, "saves", "loads"},
                                {"load", qx_base_loadsequence, "loads", "saves"}};
  for (const sequence& q : sequences) {
    SCOPED_TRACE(q.name);
    qx_test_level level;
    qx_tkesclass* base = level.fresh.assemble("base", kCardclass);
    qx_tkesclass* card = level.fresh.assemble("carded", kCardclass);
    qx_tkesclass* walker = level.fresh.assemble("walker", kWalkerclass);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(walker, nullptr);
    const int32_t m = level.bare("m");
    for (const char* name : {"a", "b", "w"}) qx_base_insertactor(level.base, name, m, 0, 0, 0, 0, 0, 0);
    std::strcpy(level.actor(0)->classname, "carded");
    std::strcpy(level.actor(1)->classname, "carded");
    std::strcpy(level.actor(2)->classname, "walker");
    level.install();
    const int32_t walkercount = qx_kes_getclonedvarint(walker, static_cast<uint32_t*>(level.actor(2)->clonedvar),
                                                       qx_kes_getnamedclonedvar(walker, "count"));
    auto own = [&](int32_t i, const char* var) {
      return qx_kes_getclonedvarint(card, static_cast<uint32_t*>(level.actor(i)->clonedvar),
                                    qx_kes_getnamedclonedvar(card, var));
    };
    q.run(level.base, nullptr);
    EXPECT_EQ(qx_test_basevar(base, q.counted), 0) << "no record, nothing run";
    EXPECT_EQ(own(0, q.counted), 0);
    auto* record = static_cast<int32_t*>(qx_mem_clearalloc(16, "test", __LINE__));
    q.run(level.base, record);
    q.run(level.base, record);
    EXPECT_EQ(qx_test_basevar(base, q.counted), 2);
    EXPECT_EQ(qx_from32(static_cast<uint32_t>(qx_test_basevar(base, "seen"))), record);
    EXPECT_EQ(qx_test_basevar(base, q.other), 0);
    for (int32_t i : {0, 1}) {
      EXPECT_EQ(own(i, q.counted), 2) << "actor " << i << " counts in its own copy";
      EXPECT_EQ(own(i, q.other), 0);
      EXPECT_EQ(qx_from32(static_cast<uint32_t>(own(i, "seen"))), record) << "actor " << i << " handed the record";
    }
    EXPECT_EQ(qx_kes_getclonedvarint(walker, static_cast<uint32_t*>(level.actor(2)->clonedvar),
                                     qx_kes_getnamedclonedvar(walker, "count")),
              walkercount)
        << "a class without the entry is skipped";
    qx_mem_dealloc(record, "test", __LINE__);
    level.uninstall();
  }
}

// Without a class, actors or a world worth drawing, a frame draws and
// answers -1; the clock follows the forced frame time.
TEST(qx_base_install, an_empty_level_runs_frames_on_the_forced_time) {
  qx_test_level level;
  level.install();
  qx_sys_forcetimer(25.0f);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(qx_base_manage(level.base), -1);
  EXPECT_EQ(level.base->clock, 75);
  qx_base_lockdisplay(level.base);
  qx_base_manage(level.base);
  EXPECT_EQ(level.base->clock, 100) << "a display lock still moves the clock";
}

namespace {

class qx_base_program : public qx_test_kestools {};

}  // namespace

// The level's own program: a class "base" compiled by the script compiler,
// packed as a packed file and stored in the level (through its file, as a
// level carries it), is unpacked and loaded by install, runs its
// "preinstall" and "install" labels, and is released by uninstall; restart
// loads it again with its variables back at their first values.
TEST_F(qx_base_program, a_stored_program_runs_its_labels_at_install) {
  write("base.kes",
        "class base\ndim pre,int\ndim installs,int\ndim level,void\n"
        "return 0\n"
        "label preinstall\npop level\nadd pre,1\nreturn 0\n"
        "label install\npop level\npop $d1\nadd installs,1\nreturn 0\n");
  qx_tkesclass* c = qx_kestools_compile("base.kes");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(qx_kes_save(c, "base.kex"), 0);
  std::vector<uint8_t> kex = qx_test_readfile(folder.folder + "base.kex");
  ASSERT_EQ(qx_packfile_save("base.pak", "base.kex", kex.data(), 5, static_cast<int32_t>(kex.size())), 0);
  qx_kes_freeall();
  std::vector<uint8_t> pak = qx_test_readfile(folder.folder + "base.pak");
  {
    qx_test_level built;
    void* program = qx_mem_clearalloc(static_cast<uint32_t>(pak.size()), "test", __LINE__);
    std::memcpy(program, pak.data(), pak.size());
    qx_base_setkez(built.base, static_cast<int32_t>(pak.size()), program);
    ASSERT_EQ(qx_base_save(built.base, "level.wrld"), 0);
  }
  qx_test_level level;
  qx_base_free(level.base);
  level.base = qx_base_load("level.wrld");
  ASSERT_NE(level.base, nullptr);
  ASSERT_EQ(level.base->kezsize, static_cast<int32_t>(pak.size()));
  level.install();
  qx_tkesclass* loaded = qx_kes_getnamedclass("base");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(level.base->kesclass, loaded);
  EXPECT_EQ(qx_test_basevar(loaded, "pre"), 1);
  EXPECT_EQ(qx_test_basevar(loaded, "installs"), 1);
  EXPECT_EQ(qx_from32(static_cast<uint32_t>(qx_test_basevar(loaded, "level"))), level.base);
  qx_base_restart(level.base);
  loaded = qx_kes_getnamedclass("base");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(qx_test_basevar(loaded, "pre"), 0) << "restart runs no preinstall; the variables start again";
  EXPECT_EQ(qx_test_basevar(loaded, "installs"), 1);
  level.uninstall();
  EXPECT_EQ(qx_kes_getnamedclass("base"), nullptr) << "the program goes with the uninstall";
}
