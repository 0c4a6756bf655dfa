// Weapons: the callbacks run in the actor's class with the actor's own copy
// of its globals, each only when it should (the edge cases in one table),
// the new-cell set-up, and the script bindings with their cell check.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qx_actorrecord.h"
#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_test_handles.h"
#include "qx_test_kes.h"
#include "qx_weapon.h"

namespace {

// A class counting its weapon callbacks and keeping the last shot.
constexpr char kWeaponClass[] =
    "dim installs, int\n"
    "dim uninstalls, int\n"
    "dim fires, int\n"
    "dim enables, int\n"
    "dim disables, int\n"
    "dim weapon, void\n"
    "dim shotx, float\n"
    "dim shotz, float\n"
    "dim shotax, int\n"
    "dim shotaz, int\n"
    "end 0\n"
    "weapon_install:\n"
    "pop $a40\n"
    "mov weapon, $a40\n"
    "add installs, 1\n"
    "end 0\n"
    "weapon_uninstall:\n"
    "add uninstalls, 1\n"
    "end 0\n"
    "weapon_fire:\n"
    "pop $d43\n"
    "pop $d42\n"
    "pop $d41\n"
    "pop $f43\n"
    "pop $f42\n"
    "pop $f41\n"
    "mov shotx, $f41\n"
    "mov shotz, $f43\n"
    "mov shotax, $d41\n"
    "mov shotaz, $d43\n"
    "add fires, 1\n"
    "end 0\n"
    "weapon_enable:\n"
    "add enables, 1\n"
    "end 0\n"
    "weapon_disable:\n"
    "add disables, 1\n"
    "end 0\n";

// Weapons of a test owner: a counted array named to the module, and actors
// bound to the class, each with its own copy of the class's globals.
struct armoury {
  // Members are built in this order, so the script module is fresh before the class is assembled
  // in it. It is also torn down last, after the destructor body has released the cells and actors.
  qx_test_kesfresh fresh;
  qx_tkesclass* c = fresh.assemble("Arms", kWeaponClass);
  int32_t count = 0;
  qx_tweapon* cells = nullptr;
  std::vector<qx_tactor*> actors;
  // The module is given the addresses of both members, not their values, so it still finds the
  // cells after an insertion has moved the array or changed the count. An armoury must therefore
  // stay where it was built.
  armoury() { qx_weapon_insertowner(&count, &cells); }
  ~armoury() {
    // The owner is withdrawn before the array is freed; the other way round, the module would
    // still hold an owner whose cells are gone.
    qx_weapon_deleteowner(&count, &cells);
    qx_array_free(&count, reinterpret_cast<void**>(&cells), "test", __LINE__);
    for (qx_tactor* a : actors) {
      qx_mem_dealloc(a->clonedvar, "test", __LINE__);
      qx_mem_dealloc(a, "test", __LINE__);
    }
  }
  // Each actor gets a zeroed record and, with a class, its own zeroed block sized for that class's
  // globals, so counters start at 0 and two actors never share one. The vector holds only
  // pointers, so a returned actor stays valid until the armoury goes.
  qx_tactor* actor(bool withclass = true) {
    auto* a = static_cast<qx_tactor*>(qx_mem_clearalloc(sizeof(qx_tactor), "test", __LINE__));
    if (withclass) {
      a->kesclass = c;
      a->clonedvar = qx_mem_clearalloc(qx_kes_getsizeclonedvar(c), "test", __LINE__);
    }
    actors.push_back(a);
    return a;
  }
  // A new weapon cell, set up as an owner sets it up. The array may move:
  // the index is what stays.
  int32_t weapon(qx_tactor* a) {
    // Inserting at index count appends. The call receives count by address and raises it, which is
    // why the new index is count - 1 at the end. Pointers to earlier cells must be taken again
    // after this.
    auto* w = static_cast<qx_tweapon*>(qx_array_insertcell(&count, reinterpret_cast<void**>(&cells),
                                                           sizeof(qx_tweapon), count, "test", __LINE__));
    // Init comes first because it gives the cell its starting state; the name and the actor are
    // then filled in. Install is left to the caller, so a test can look at the cell before its
    // labels are resolved.
    qx_weapon_init(w);
    qx_weapon_setname(w, "blaster");
    qx_weapon_setptractor(w, a);
    return count - 1;
  }
  // A global of the actor's own copy.
  int32_t copy(const qx_tactor* a, const char* name) const {
    // The name is looked up in the class and the value read from the actor's block, so the class
    // says where and the actor says what. The actor must have been made with a class.
    return qx_kes_getclonedvarint(c, static_cast<const uint32_t*>(a->clonedvar), qx_kes_getnamedclonedvar(c, name));
  }
};

}  // namespace

TEST(qx_weapon, a_new_cell_is_enabled_empty_and_runs_nothing_before_install) {
  armoury arms;
  qx_tactor* a = arms.actor();
  const int32_t i = arms.weapon(a);  // first: the array moves
  qx_tweapon& w = arms.cells[i];
  EXPECT_EQ(qx_weapon_isenabled(&w), 1);
  EXPECT_EQ(qx_weapon_getnbproj(&w), 0);
  EXPECT_EQ(qx_weapon_getnbfirstproj(&w), 0);
  EXPECT_EQ(w.firelabel, -1);
  EXPECT_EQ(w.enablelabel, -1);
  EXPECT_EQ(w.disablelabel, -1);
  // Not the class's first instruction: nothing at all runs.
  qx_weapon_fire(&w, 1.0f, 2.0f, 3.0f, 4, 5, 6);
  // Both changes of state happen here while the enable and disable labels are still -1, so the
  // weapon ends enabled again with the counters at 0.
  qx_weapon_disable(&w);
  qx_weapon_enable(&w);
  EXPECT_EQ(qx_weapon_isenabled(&w), 1);
  for (const char* n : {"fires", "enables", "disables"}) EXPECT_EQ(arms.copy(a, n), 0) << n;
}

TEST(qx_weapon, callbacks_run_in_the_actors_own_copy_of_the_globals) {
  armoury arms;
  qx_tactor* a = arms.actor();
  qx_tactor* b = arms.actor();
  // Both cells are made before either is used, and the test then goes through indexes, since
  // adding the second may move the first.
  const int32_t wa = arms.weapon(a), wb = arms.weapon(b);
  qx_weapon_install(&arms.cells[wa]);
  qx_weapon_install(&arms.cells[wb]);
  EXPECT_EQ(arms.copy(a, "installs"), 1);
  EXPECT_EQ(arms.copy(b, "installs"), 1) << "each actor counts its own";
  // The install callback pops its one argument into $a40 and stores it in the global "weapon", so
  // the actor's copy must hold the cell's 32-bit address.
  EXPECT_EQ(static_cast<uint32_t>(arms.copy(a, "weapon")), qx_to32(&arms.cells[wa])) << "the weapon handed over";
  EXPECT_EQ(arms.cells[wa].firelabel, qx_kes_getlabeladress(arms.c, "weapon_fire"));
  // The class pops the six arguments last to first: $d43 gets 300 and $f41 gets 1.5. Swapped
  // arguments would show up in the stored values.
  qx_weapon_fire(&arms.cells[wa], 1.5f, -2.0f, 3.25f, 100, 200, 300);
  // The second shot overwrites the first in the same copy, so a keeps 7.0, 9.0, 10 and 30 while
  // its fire count reaches 2.
  qx_weapon_fire(&arms.cells[wa], 7.0f, 8.0f, 9.0f, 10, 20, 30);
  qx_weapon_fire(&arms.cells[wb], 0.5f, 0.0f, -1.0f, 1, 2, 3);
  EXPECT_EQ(arms.copy(a, "fires"), 2);
  EXPECT_EQ(arms.copy(b, "fires"), 1);
  const auto* va = static_cast<const uint32_t*>(a->clonedvar);
  EXPECT_EQ(qx_kes_getclonedvarfloat(arms.c, va, qx_kes_getnamedclonedvar(arms.c, "shotx")), 7.0f);
  EXPECT_EQ(qx_kes_getclonedvarfloat(arms.c, va, qx_kes_getnamedclonedvar(arms.c, "shotz")), 9.0f);
  EXPECT_EQ(arms.copy(a, "shotax"), 10);
  EXPECT_EQ(arms.copy(a, "shotaz"), 30);
  EXPECT_EQ(arms.copy(b, "shotaz"), 3);
  // Only b's weapon is uninstalled, so a's counter must stay at 0 although both actors share the
  // class.
  qx_weapon_uninstall(&arms.cells[wb]);
  EXPECT_EQ(arms.copy(b, "uninstalls"), 1);
  EXPECT_EQ(arms.copy(a, "uninstalls"), 0);
}

TEST(qx_weapon, edge_cases) {
  // One row is one scenario: act runs on a freshly installed weapon, then the three counters and
  // the enabled flag are compared. The counters are not read in a row without a class.
  struct edge {
    const char* name;
    bool withclass;
    void (*act)(qx_tweapon* w);
    int32_t fires, enables, disables;
    int32_t enabled;
  };
  const edge edges[] = {
      {"fire while disabled runs nothing", true,
       [](qx_tweapon* w) {
         qx_weapon_disable(w);
         qx_weapon_fire(w, 0, 0, 0, 0, 0, 0);
       },
       0, 0, 1, 0},
      {"fire without a class runs nothing", false, [](qx_tweapon* w) { qx_weapon_fire(w, 0, 0, 0, 0, 0, 0); }, 0,
       0, 0, 1},
      {"enable while enabled runs nothing", true, [](qx_tweapon* w) { qx_weapon_enable(w); }, 0, 0, 0, 1},
      {"disable twice runs the disable label once", true,
       [](qx_tweapon* w) {
         qx_weapon_disable(w);
         qx_weapon_disable(w);
       },
       0, 0, 1, 0},
      {"every change of state runs its label once", true,
       [](qx_tweapon* w) {
         // Traced: the first disable counts 1, the enable counts 1, the second enable finds the
         // weapon enabled already, the last disable makes 2, and the shot is dropped because the
         // weapon is off. That gives 0, 1, 2 and a flag of 0.
         qx_weapon_disable(w);
         qx_weapon_enable(w);
         qx_weapon_enable(w);
         qx_weapon_disable(w);
         qx_weapon_fire(w, 0, 0, 0, 0, 0, 0);
       },
       0, 1, 2, 0},
      {"fire while enabled runs the fire label", true,
       [](qx_tweapon* w) {
         qx_weapon_fire(w, 0, 0, 0, 0, 0, 0);
         qx_weapon_fire(w, 0, 0, 0, 0, 0, 0);
       },
       2, 0, 0, 1},
  };
  for (const edge& e : edges) {
    SCOPED_TRACE(e.name);
    // A new armoury for every row starts the counters at 0, so no scenario sees what an earlier
    // one left.
    armoury arms;
    qx_tactor* a = arms.actor(e.withclass);
    const int32_t i = arms.weapon(a);
    // The pointer may be kept here because no further cell is inserted in this armoury.
    qx_tweapon* w = &arms.cells[i];
    qx_weapon_install(w);
    e.act(w);
    EXPECT_EQ(qx_weapon_isenabled(w), e.enabled);
    // Without a class there is no block of globals to read counters from, so the row ends after
    // checking that install resolved no label.
    if (!e.withclass) {
      EXPECT_EQ(w->firelabel, -1) << "install needs a class";
      continue;
    }
    EXPECT_EQ(arms.copy(a, "fires"), e.fires);
    EXPECT_EQ(arms.copy(a, "enables"), e.enables);
    EXPECT_EQ(arms.copy(a, "disables"), e.disables);
  }

  // Ammunition: the first count sets both, the current one only itself.
  armoury arms;
  const int32_t i = arms.weapon(arms.actor());
  qx_tweapon* w = &arms.cells[i];
  // Traced: the first count of 10 makes both 10; the later 3 changes only the current count and
  // leaves the first at 10.
  qx_weapon_setnbfirstproj(w, 10);
  EXPECT_EQ(qx_weapon_getnbfirstproj(w), 10);
  EXPECT_EQ(qx_weapon_getnbproj(w), 10);
  qx_weapon_setnbproj(w, 3);
  EXPECT_EQ(qx_weapon_getnbfirstproj(w), 10);
  EXPECT_EQ(qx_weapon_getnbproj(w), 3);
}

namespace {
#define QX_TEST_NAME(fn) #fn,
// The module's operation list is expanded twice, once to names and once to result kinds. Both
// arrays keep the list's order, so one index means the same operation in both.
const char* const kWeaponListed[] = {QX_WEAPON_GFUNCS(QX_TEST_NAME)};
#undef QX_TEST_NAME
#define QX_TEST_KIND(fn) qx_kes_bindkind<fn>,
const int32_t kWeaponKinds[] = {QX_WEAPON_GFUNCS(QX_TEST_KIND)};
#undef QX_TEST_KIND
}  // namespace

// 25 operations; the pointer getters (the user pointer among them) give
// pointers, the rest ints. A weapon from a script counts only while it is a
// cell of an owner's array: not after the owner let go of it, nor an
// address inside a cell.
TEST(qx_weapon_script, twenty_five_operations_and_only_owned_cells_taken) {
  const std::vector<std::string> order = {
      "qx_weapon_ginstall",     "qx_weapon_getparentclass", "qx_weapon_setparentclass", "qx_weapon_getname",
      "qx_weapon_setname",      "qx_weapon_getid",          "qx_weapon_setid",          "qx_weapon_getuserpointer",
      "qx_weapon_setuserpointer", "qx_weapon_getptractor",  "qx_weapon_setptractor",    "qx_weapon_getptrautomat",
      "qx_weapon_setptrautomat", "qx_weapon_getactorlink",  "qx_weapon_setactorlink",   "qx_weapon_getnbfirstproj",
      "qx_weapon_setnbfirstproj", "qx_weapon_getnbproj",    "qx_weapon_setnbproj",      "qx_weapon_install",
      "qx_weapon_uninstall",    "qx_weapon_fire",           "qx_weapon_enable",         "qx_weapon_disable",
      "qx_weapon_isenabled"};
  ASSERT_EQ(order.size(), 25u);
  // This has to be an assertion that stops the test: the loop below indexes both expanded arrays
  // up to order.size().
  ASSERT_EQ(std::size(kWeaponListed), order.size());
  const std::vector<std::string> pointers = {"qx_weapon_getparentclass", "qx_weapon_getname",
                                             "qx_weapon_getuserpointer", "qx_weapon_getptractor",
                                             "qx_weapon_getptrautomat"};
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(kWeaponListed[i], order[i]);
    const bool pointer = std::find(pointers.begin(), pointers.end(), order[i]) != pointers.end();
    EXPECT_EQ(kWeaponKinds[i], pointer ? QX_KES_VOID : QX_KES_INT) << order[i];
  }

  armoury arms;
  qx_tactor* a = arms.actor();
  const int32_t kept = arms.weapon(a);
  // The script takes the weapon in $a4 and copies every answer out of $a0 or $d0 before a later
  // call can replace it. It installs before it fires, because the fire label is unresolved until
  // then.
  qx_tkesclass* s = arms.fresh.assemble("Gunner",
                                        "callcfunction qx_weapon_setname, $a4, string::railgun\n"
                                        "callcfunction qx_weapon_getname, $a4\n"
                                        "mov $a5, $a0\n"
                                        "callcfunction qx_weapon_setnbfirstproj, $a4, 12\n"
                                        "callcfunction qx_weapon_getnbproj, $a4\n"
                                        "mov $d6, $d0\n"
                                        "callcfunction qx_weapon_setuserpointer, $a4, 4096\n"
                                        "callcfunction qx_weapon_getuserpointer, $a4\n"
                                        "mov $a7, $a0\n"
                                        "callcfunction qx_weapon_install, $a4\n"
                                        "callcfunction qx_weapon_fire, $a4, 1.0, 2.0, 3.0, 4, 5, 6\n"
                                        "callcfunction qx_weapon_isenabled, 0\n"  // 12: reported
                                        "mov $d8, $d0\n"
                                        "end 0\n");
  ASSERT_NE(s, nullptr);
  // The operations are registered with the class before it runs, so that its callcfunction lines
  // can reach them.
  qx_weapon_ginstall(s);
  // A register's pointer slot is at 3 * n + 2, so $a4 is variable 14; the integer slot is at 3 *
  // n, so $d6 is variable 18.
  qx_kes_setvariablevoid(3 * 4 + 2, qx_to32(&arms.cells[kept]));
  const std::vector<std::string> said = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(s, 0, 0, 0, 0), 0); });
  EXPECT_STREQ(static_cast<const char*>(qx_from32(qx_kes_getvariablevoid(3 * 5 + 2))), "railgun");
  EXPECT_EQ(qx_kes_getvariableint(3 * 6), 12);
  EXPECT_EQ(qx_kes_getvariablevoid(3 * 7 + 2), 4096u);
  EXPECT_EQ(arms.copy(a, "fires"), 1) << "fired from the script, in the actor's class";
  // One report takes five console lines, so exactly five means the null weapon was refused and
  // every other call was accepted.
  ASSERT_EQ(said.size(), 5u);
  EXPECT_EQ(said[2], "  Error KES line:12");
  EXPECT_EQ(said[3], "  Error C file:\"../../sources/qx_weapon.cpp\"");
  // The refused call answers 0, which can be told from the live weapon's answer of 1.
  EXPECT_EQ(qx_kes_getvariableint(3 * 8), 0);

  // A cell of an array no owner holds any more, and an address inside a
  // held one.
  int32_t gonecount = 0;
  qx_tweapon* gonecells = nullptr;
  qx_weapon_insertowner(&gonecount, &gonecells);
  qx_weapon_init(static_cast<qx_tweapon*>(qx_array_insertcell(
      &gonecount, reinterpret_cast<void**>(&gonecells), sizeof(qx_tweapon), 0, "test", __LINE__)));
  // The address is taken after the insertion, when the array has its final place. Its memory stays
  // allocated until the handles have been tried, so the refusal comes from the missing owner
  // alone.
  const qx_addr32 gone = qx_to32(gonecells);
  qx_weapon_deleteowner(&gonecount, &gonecells);
  qx_test_handlesrefused(qx_weapon_ginstall, kWeaponListed, {"qx_weapon_ginstall"},
                         {0, gone, qx_to32(&arms.cells[kept]) + 4}, "qx_weapon");
  qx_array_free(&gonecount, reinterpret_cast<void**>(&gonecells), "test", __LINE__);
  EXPECT_STREQ(arms.cells[kept].name, "railgun") << "the live weapon untouched";
  // The setters were also tried with the bad handles; the count of 12 set by the script shows that
  // none of them wrote to the live cell.
  EXPECT_EQ(arms.cells[kept].nbproj, 12);
}
