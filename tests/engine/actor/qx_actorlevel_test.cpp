// Particles and projectiles inside a level that really runs: the level's
// install makes their containers, its frame moves and frees them, its
// uninstall frees what is left, and a projectile's variables go back the
// way they were taken (a pool cell, or the block of a class too large for
// the cells).
#include <gtest/gtest.h>

#include <string>

#include "qx_base.h"
#include "qx_lowmem.h"
#include "qx_particle.h"
#include "qx_projectile.h"
#include "qx_test_base.h"
#include "qx_test_memory.h"
#include "qx_xarray.h"

TEST(qx_actorlevel, particles_are_launched_moved_and_freed_by_the_level) {
  qx_test_level level;
  level.install();
  ASSERT_NE(level.base->particles, nullptr);
  EXPECT_EQ(level.base->particles->cellsize, static_cast<int32_t>(sizeof(qx_tparticle)));
  EXPECT_EQ(qx_particle_getxarray(level.base), level.base->particles);
  qx_particle_setdefaultparam();
  qx_sys_initrandom(1);
  qx_sys_forcetimer(20.0f);
  qx_particle_launch(level.base, 4);
  auto* p = static_cast<qx_tparticle*>(qx_xarray_getptrcell(level.base->particles));
  ASSERT_NE(p, nullptr);
  const float x = p->x;
  EXPECT_EQ(qx_base_manage(level.base), -1);
  EXPECT_EQ(p->age, 20) << "the level's display steps its particles";
  EXPECT_EQ(p->x, x + 20.0f * p->vx);
  for (int32_t f = 0; f < 100; ++f) qx_base_manage(level.base);
  EXPECT_EQ(qx_xarray_getnbcell(level.base->particles), 0) << "gone past their 2000 ms";
  qx_particle_launch(level.base, 3);
  level.uninstall();
  EXPECT_EQ(level.base->particles, nullptr) << "the rest freed with the container";
}

TEST(qx_actorlevel, a_projectile_of_a_large_class_gives_its_own_block_back) {
  // Every block of the level in a heap whose used blocks are counted, the
  // small blocks too.
  qx_test_failingheap heap;
  qx_test_level level;
  // The pool's cells fit the projectile class (two globals); the large class
  // has 64 and no projectile label.
  qx_tkesclass* shots = level.fresh.assemble("shots",
                                             "dim hits, int\ndim me, void\nend 0\n"
                                             "label base::classprojectile\nend 0\n"
                                             "install:\npop me\nadd hits, 1\nend 0\n"
                                             "uninstall:\nadd hits, 100\nend 0\n");
  std::string source = "dim hits, int\n";
  for (int k = 1; k < 64; ++k) source += "dim g" + std::to_string(k) + ", int\n";
  source += "end 0\ninstall:\npop $a1\nadd hits, 1\nadd g63, 7\nend 0\n";
  qx_tkesclass* large = level.fresh.assemble("large", source.c_str());
  ASSERT_NE(shots, nullptr);
  ASSERT_NE(large, nullptr);
  level.bare("bolt");
  level.install();
  ASSERT_NE(level.base->projectilevars, nullptr);
  EXPECT_EQ(level.base->projectilevars->cellsize, 8);
  // One round: a projectile of each class, both deleted, one frame. The
  // first round makes the pools' blocks (kept until the level goes); a
  // second round leaves the heap's block count as it found it.
  auto round = [&] {
    qx_tactor* big = qx_projectile_create(0, large, qx_kes_getlabeladress(large, "install"), -1, -1, 0, 0, 0, 0, 0, 0);
    qx_tactor* small = qx_projectile_create(0, shots, qx_kes_getlabeladress(shots, "install"),
                                            qx_kes_getlabeladress(shots, "uninstall"), -1, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(big, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_FALSE(qx_xarray_ispoolcell(level.base->projectilevars, big->clonedvar));
    EXPECT_TRUE(qx_xarray_ispoolcell(level.base->projectilevars, small->clonedvar));
    // Filled whole by the install label: its last global too.
    const int32_t g63 = qx_kes_getclonedvarint(large, static_cast<const uint32_t*>(big->clonedvar),
                                               qx_kes_getnamedclonedvar(large, "g63"));
    EXPECT_TRUE(g63 > 0 && g63 % 7 == 0) << g63;
    qx_projectile_delete(big);
    qx_projectile_delete(small);
    qx_base_manage(level.base);
    EXPECT_EQ(qx_xarray_getnbcell(level.base->projectiles), 0) << "both freed by the frame";
    EXPECT_EQ(qx_xarray_getnbcell(level.base->projectilevars), 0);
  };
  round();
  const int32_t before = qx_lowmem_getnumblock();
  round();
  EXPECT_EQ(qx_lowmem_getnumblock(), before) << "the block went back too";
  // One left alive goes with the level.
  ASSERT_NE(qx_projectile_create(0, large, -1, -1, -1, 0, 0, 0, 0, 0, 0), nullptr);
  level.uninstall();
  EXPECT_EQ(qx_projectile_create(0, large, -1, -1, -1, 0, 0, 0, 0, 0, 0), nullptr) << "no level installed";
}
