// The header class: wrappers live and die with their classes.
#include "qx_kes.hpp"

#include <gtest/gtest.h>

#include "qx_test_kes.h"

class qx_kes_hpp : public qx_test_kesmachine {};

TEST_F(qx_kes_hpp, wrappers_follow_their_class) {
  qx_tkesclass* c = assemble("Wrapped", "entry:\nend 4\n");
  ASSERT_NE(c, nullptr);
  qx_kes* a = qx_kes::getnamedclass("wrapped");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(qx_kes::getnamedclass("WRAPPED"), a) << "the same wrapper twice";
  EXPECT_EQ(qx_kes::getindexedclass(0), a);
  EXPECT_EQ(a->gethandle(), c);
  EXPECT_EQ(a->getlabeladress("entry"), 0);
  EXPECT_EQ(a->execute(0, 0, 0.0f, 0), 0);
  EXPECT_EQ(qx_kes::getvariabledresult(), 4);
  int other = 0;
  a->setparentclass(&other, nullptr);
  EXPECT_EQ(qx_kes::getparentclass(c), reinterpret_cast<qx_kes*>(&other));
  a->setparentclass(a, nullptr);  // back to the wrapper, whose memory the test frees
  qx_kes_setparentclass(c, nullptr, nullptr);
  qx_mem_dealloc(a, "test", __LINE__);
  qx_kes* b = qx_kes::getparentclass(c);
  b->free();  // frees the class and, through its callback, the wrapper
  EXPECT_EQ(qx_kes::getnbclass(), 0);
  EXPECT_EQ(qx_kes::load("missing.kex"), nullptr);
  EXPECT_EQ(qx_kes::getparentclass(nullptr), nullptr);

  char field[512];
  EXPECT_EQ(qx_kes::getfield(field, "mov hp, 3", 1), QX_KES_FIELDBLANK);
  EXPECT_STREQ(field, "hp");
  EXPECT_EQ(qx_kes::getfield(field, "mov hp, 3", 3), -1);
}
