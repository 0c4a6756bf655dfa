// Projectiles: creation into the installed level (and its refusals), the
// install and uninstall labels with each projectile's own copy of its
// class's globals, a class larger than the pool's cells (its own block, no
// overrun), deletion marks, and the script bindings.
#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "qx_actor.h"
#include "qx_actorrecord.h"
#include "qx_base.h"
#include "qx_kesbind.h"
#include "qx_model.h"
#include "qx_projectile.h"
#include "qx_test_kes.h"
#include "qx_xarray.h"

namespace {

// A class counting its runs and keeping the projectile it was given.
constexpr char kShotClass[] =
    "dim hits, int\n"
    "dim me, void\n"
    "end 0\n"
    "install:\n"
    "pop $a40\n"
    "mov me, $a40\n"
    "add hits, 1\n"
    "end 0\n"
    "uninstall:\n"
    "add hits, 100\n"
    "end 0\n";

// What install makes for projectiles, on a level of two models; the pool's
// cells hold cellwords globals.
struct shotlevel {
  qx_test_kesfresh fresh;
  qx_tbase* base = qx_base_new();
  explicit shotlevel(int32_t cellwords = 2) {
    qx_base_insertmodel(base, "bullet");
    qx_base_insertmodel(base, "rocket");
    qx_model_setcolcylinder(qx_base_getindexedmodel(base, 1), 12.0f, 3.5f);
    base->projectiles = qx_xarray_newfreelist(sizeof(qx_tactor), "test", __LINE__);
    if (cellwords) base->projectilevars = qx_xarray_newfreelist(4 * cellwords, "test", __LINE__);
    qx_base_setcurrent(base);
  }
  ~shotlevel() {
    for (void* c = qx_xarray_getptrcell(base->projectiles); c; c = qx_xarray_getnextcell(base->projectiles, c))
      qx_projectile_freeclonedvar(base, static_cast<qx_tactor*>(c));
    qx_base_setcurrent(nullptr);
    qx_xarray_free(base->projectiles, "test", __LINE__);
    qx_xarray_free(base->projectilevars, "test", __LINE__);
    base->projectiles = base->projectilevars = nullptr;
    qx_base_free(base);
  }
  int32_t count() const { return qx_xarray_getnbcell(base->projectiles); }
  qx_tkesclass* shots(const char* source = kShotClass) { return fresh.assemble("Shots", source); }
  int32_t global(qx_tkesclass* c, const qx_tactor* p, const char* name) const {
    return qx_kes_getclonedvarint(c, static_cast<const uint32_t*>(p->clonedvar), qx_kes_getnamedclonedvar(c, name));
  }
};

}  // namespace

TEST(qx_projectile, refused_without_a_level_or_a_model_and_no_cell_taken) {
  {
    qx_test_kesfresh fresh;
    qx_base_setcurrent(nullptr);
    const std::vector<std::string> said =
        qx_test_console([] { EXPECT_EQ(qx_projectile_create(0, nullptr, -1, -1, -1, 0, 0, 0, 0, 0, 0), nullptr); });
    ASSERT_EQ(said.size(), 5u) << "reported once";
    EXPECT_EQ(said[3], "  Error C file:\"../../sources/qx_projectile.cpp\"");
  }
  shotlevel level;
  for (int32_t model : {-1, 2, 1 << 30}) {
    SCOPED_TRACE(model);
    EXPECT_EQ(qx_projectile_create(model, nullptr, -1, -1, -1, 0, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(level.count(), 0);
  }
}

// Without a class nothing runs; the record is an actor in its placed state
// with the model's cylinder, its model index left 0.
TEST(qx_projectile, created_without_a_class_runs_nothing) {
  shotlevel level;
  qx_tkesclass* c = level.shots();
  qx_tactor* p = qx_projectile_create(1, nullptr, 5, 6, 7, 1.0f, -2.0f, 3.0f, 10, 20, 8191);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(level.count(), 1);
  EXPECT_EQ(p->flags, QX_ACTOR_DISPLAYED | QX_ACTOR_BLEND);
  EXPECT_EQ(p->model, qx_base_getindexedmodel(level.base, 1));
  EXPECT_EQ(qx_actor_getmodelindex(p), 0) << "whatever its model";
  EXPECT_EQ(p->colheight, 12.0f);
  EXPECT_EQ(p->colradius, 3.5f);
  EXPECT_EQ(p->blendfactor, 1.0f);
  EXPECT_EQ(p->sector, -1);
  EXPECT_EQ(p->labels[QX_CLASSLABEL_INSTALL], 5);
  EXPECT_EQ(p->labels[QX_CLASSLABEL_UNINSTALL], 6);
  EXPECT_EQ(p->labels[QX_CLASSLABEL_MANAGE], 7);
  EXPECT_EQ(p->labels[QX_CLASSLABEL_DISPLAY3D], 0);
  const float want[3] = {1.0f, -2.0f, 3.0f};
  for (const float* v : {&p->firstx, &p->prevx, &p->x, &p->colx})
    for (int k = 0; k < 3; ++k) EXPECT_EQ(v[k], want[k]);
  EXPECT_EQ(p->ax, 10);
  EXPECT_EQ(p->firstaz, 8191);
  EXPECT_EQ(p->colnormy, 0.0f) << "a projectile keeps its collision normal 0";
  ASSERT_NE(p->clonedvar, nullptr) << "a pool cell all the same";
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "hits")), 0);
}

// Each projectile of a class keeps its own globals; the first run sees the
// class's globals as they are, and the delete restores the projectile's
// copy before its uninstall label.
TEST(qx_projectile, two_projectiles_keep_their_own_globals) {
  shotlevel level;
  qx_tkesclass* c = level.shots();
  const int32_t install = qx_kes_getlabeladress(c, "install"), uninstall = qx_kes_getlabeladress(c, "uninstall");
  qx_tactor* a = qx_projectile_create(0, c, install, uninstall, -1, 0, 0, 0, 0, 0, 0);
  qx_tactor* b = qx_projectile_create(0, c, install, uninstall, -1, 0, 0, 0, 0, 0, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(level.global(c, a, "me")), qx_to32(a));
  EXPECT_EQ(static_cast<uint32_t>(level.global(c, b, "me")), qx_to32(b));
  EXPECT_EQ(level.global(c, a, "hits"), 1);
  EXPECT_EQ(level.global(c, b, "hits"), 2) << "the second install ran on the globals the first left";
  qx_projectile_delete(a);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "hits")), 101) << "a's copy, then its uninstall";
  EXPECT_TRUE(a->flags & QX_ACTOR_DEAD);
  EXPECT_FALSE(b->flags & QX_ACTOR_DEAD);
  EXPECT_EQ(level.count(), 2) << "the level frees it, later";
  EXPECT_EQ(static_cast<uint32_t>(level.global(c, a, "me")), qx_to32(a)) << "still readable";

  // A level actor is no projectile: nothing happens to it.
  qx_base_insertactor(level.base, "walker", 0, 0, 0, 0, 0, 0, 0);
  qx_tactor* walker = qx_base_getindexedactor(level.base, 0);
  walker->kesclass = c;
  walker->labels[QX_CLASSLABEL_UNINSTALL] = uninstall;
  qx_projectile_delete(walker);
  EXPECT_FALSE(walker->flags & QX_ACTOR_DEAD);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "hits")), 101);
}

// The pool's cells hold two globals; a class of 64 gets a block of its own
// size, which its install fills whole (a cell would be overrun), and which
// goes back as a block while a cell goes back to the pool.
TEST(qx_projectile, a_class_larger_than_the_pool_cell_gets_its_own_block) {
  shotlevel level(2);
  std::string big = "dim hits, int\n";
  for (int k = 1; k < 64; ++k) big += "dim g" + std::to_string(k) + ", int, " + std::to_string(k) + "\n";
  big += "end 0\ninstall:\nadd hits, 1\nadd g63, 1000\nend 0\n";
  qx_tkesclass* large = level.shots(big.c_str());
  qx_tkesclass* small = level.fresh.assemble("Small", "dim hits, int\nend 0\ninstall:\nadd hits, 1\nend 0\n");
  ASSERT_EQ(qx_kes_getsizeclonedvar(large), 256);
  // Small ones first, so that the pool's cells around lie in a large
  // copy's way if it were given one (the engine's heap is not watched by
  // the address sanitizer: the neighbours are).
  std::vector<qx_tactor*> smalls;
  for (int k = 0; k < 8; ++k)
    smalls.push_back(
        qx_projectile_create(0, small, qx_kes_getlabeladress(small, "install"), -1, -1, 0, 0, 0, 0, 0, 0));
  qx_tactor* p = qx_projectile_create(0, large, qx_kes_getlabeladress(large, "install"), -1, -1, 0, 0, 0, 0, 0, 0);
  qx_tactor* q = qx_projectile_create(0, small, qx_kes_getlabeladress(small, "install"), -1, -1, 0, 0, 0, 0, 0, 0);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(q, nullptr);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(level.global(small, smalls[static_cast<size_t>(k)], "hits"), k + 1);
  EXPECT_FALSE(qx_xarray_ispoolcell(level.base->projectilevars, p->clonedvar));
  EXPECT_TRUE(qx_xarray_ispoolcell(level.base->projectilevars, q->clonedvar));
  EXPECT_EQ(level.global(large, p, "g63"), 1063);
  EXPECT_EQ(level.global(large, p, "hits"), 1);
  EXPECT_EQ(qx_xarray_getnbcell(level.base->projectilevars), 9);
  qx_projectile_freeclonedvar(level.base, q);
  qx_projectile_freeclonedvar(level.base, p);
  EXPECT_EQ(q->clonedvar, nullptr);
  EXPECT_EQ(qx_xarray_getnbcell(level.base->projectilevars), 8);
}

TEST(qx_projectile, without_a_pool_the_globals_are_shared) {
  shotlevel level(0);
  qx_tkesclass* c = level.shots();
  qx_tactor* p = qx_projectile_create(0, c, qx_kes_getlabeladress(c, "install"), -1, -1, 0, 0, 0, 0, 0, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->clonedvar, nullptr);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "hits")), 1);
}

namespace {
#define QX_TEST_NAME(fn) #fn,
const char* const kProjectileListed[] = {QX_PROJECTILE_GFUNCS(QX_TEST_NAME)};
#undef QX_TEST_NAME
#define QX_TEST_KIND(fn) qx_kes_bindkind<fn>,
const int32_t kProjectileKinds[] = {QX_PROJECTILE_GFUNCS(QX_TEST_KIND)};
#undef QX_TEST_KIND
}  // namespace

// Three operations, create giving a pointer. From a script, a class counts
// only when the machine holds it: another address is refused, naming the
// machine, and creates nothing. A null projectile to delete is reported.
TEST(qx_projectile_script, three_operations_and_only_held_classes_taken) {
  ASSERT_EQ(std::size(kProjectileListed), 3u);
  EXPECT_STREQ(kProjectileListed[0], "qx_projectile_ginstall");
  EXPECT_STREQ(kProjectileListed[1], "qx_projectile_create");
  EXPECT_STREQ(kProjectileListed[2], "qx_projectile_delete");
  EXPECT_EQ(kProjectileKinds[0], QX_KES_INT);
  EXPECT_EQ(kProjectileKinds[1], QX_KES_VOID);
  EXPECT_EQ(kProjectileKinds[2], QX_KES_INT);

  shotlevel level;
  qx_tkesclass* c = level.shots();
  qx_tkesclass* s = level.fresh.assemble("Gun",
                                         "callcfunction qx_projectile_create, 1, $a4, $d5, -1, -1, 1.0, 2.0, "
                                         "3.0, 0, 0, 0\n"
                                         "mov $a6, $a0\n"
                                         "callcfunction qx_projectile_create, 0, $a7, $d5, -1, -1, 0.0, 0.0, "
                                         "0.0, 0, 0, 0\n"
                                         "mov $a8, $a0\n"
                                         "callcfunction qx_projectile_delete, 0\n"  // 5: reported
                                         "end 0\n");
  ASSERT_NE(s, nullptr);
  qx_projectile_ginstall(s);
  qx_kes_setvariablevoid(3 * 4 + 2, qx_to32(c));
  qx_kes_setvariableint(3 * 5, qx_kes_getlabeladress(c, "install"));
  qx_kes_setvariablevoid(3 * 7 + 2, qx_to32(c) + 4);
  const std::vector<std::string> said = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(s, 0, 0, 0, 0), 0); });
  auto* p = static_cast<qx_tactor*>(qx_from32(qx_kes_getvariablevoid(3 * 6 + 2)));
  auto* q = static_cast<qx_tactor*>(qx_from32(qx_kes_getvariablevoid(3 * 8 + 2)));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(q, nullptr) << "an address inside the class is no class";
  EXPECT_EQ(p->kesclass, c);
  EXPECT_EQ(p->y, 2.0f);
  EXPECT_EQ(level.global(c, p, "hits"), 1);
  char refused[96];
  std::snprintf(refused, sizeof refused, "qx_projectile_create() error: not a live record of qx_kes: 0x%08x",
                qx_to32(c) + 4);
  EXPECT_EQ(qx_test_joined(said).rfind(refused, 0), 0u) << qx_test_joined(said);
  ASSERT_GE(said.size(), 10u);
  const std::vector<std::string> last(said.end() - 5, said.end());
  EXPECT_EQ(last[2], "  Error KES line:5");
  EXPECT_EQ(last[3], "  Error C file:\"../../sources/qx_projectile.cpp\"");
}
