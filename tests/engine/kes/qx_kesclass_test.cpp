// Class lifecycle: compilation end, generated labels, link groups and frees.
#include <gtest/gtest.h>

#include "qx_kes.h"
#include "qx_mem.h"
#include "qx_stringarray.h"
#include "qx_test_kes.h"
#include "qx_kesstate.h"

class qx_kesclass : public qx_test_kesmachine {};

namespace {
int32_t destroyed = 0;
void ondestroy(void* parent) { destroyed += *static_cast<int32_t*>(parent); }
}  // namespace

TEST_F(qx_kesclass, generated_labels_are_dropped_or_merged) {
  qx_tkesclass* c = assemble("G",
                             "label@1:\nlabel@2:\nLABEL@3:\nnop\nlabel@unused:\nkept:\n"
                             "goto label@2\ngoto label@3\ngoto G::label@3\ngoto label@1\n");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->nblabel, 2) << "one merged label and the user's label remain";
  EXPECT_STREQ(qx_stringarray_getstring(c->labelname, 0), "label@1");
  EXPECT_STREQ(qx_stringarray_getstring(c->labelname, 1), "kept");
  for (int32_t i = 1; i <= 4; ++i) {
    const qx_tkesoperand& o = c->instruction[i].operand[0];
    EXPECT_EQ(o.intvalue, 0) << i;
    std::string text = qx_stringarray_getstring(c->operandname, o.name);
    EXPECT_TRUE(text == "label@1" || text == "G::label@1") << text;
    EXPECT_EQ(qx_stringarray_getuservalue(c->operandname, o.name), i) << "entries keep their instruction";
  }
}

TEST_F(qx_kesclass, link_groups_and_frees) {
  qx_tkesclass* a = assemble("A", "dim x, int, 1\nnop\n");
  qx_tkesclass* b = assemble("B", "dim y, int, 2\nnop\n");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(qx_kes_machine.nblinkgroup, 2);
  // Put both into one group, as one load call does.
  qx_kes_machine.linkgroup[0].member[0] = a;
  qx_kes_addtolinkgroup(0, b);
  qx_kes_machine.linkgroup[1].nbmember = 0;
  qx_kes_removeemptylinkgroup(1);
  qx_tkesclass* c = assemble("C", "mov $d1, C::z\ndim z, int, 3\nend C::z\n");
  ASSERT_NE(c, nullptr);
  int32_t one = 1, ten = 10;
  qx_kes_setparentclass(a, &one, ondestroy);
  qx_kes_setparentclass(b, &ten, ondestroy);
  EXPECT_EQ(qx_kes_getparentclass(b), &ten);
  destroyed = 0;
  qx_kes_freelink(b);
  EXPECT_EQ(destroyed, 11) << "both members went, each owner called";
  EXPECT_EQ(qx_kes_getnbclass(), 1);
  EXPECT_EQ(qx_kes_machine.nblinkgroup, 1);
  EXPECT_EQ(qx_kes_getnbvariable(), 385);
  EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0);
  EXPECT_EQ(qx_kes_getvariabledresult(), 3) << "C's variable moved and its operands followed";
  qx_kes_freeall();
  EXPECT_EQ(qx_kes_getnbclass(), 0);
  EXPECT_EQ(qx_kes_machine.nblinkgroup, 0);
  EXPECT_EQ(qx_kes_getnbvariable(), 0);
  ASSERT_NE(assemble("D", "nop\n"), nullptr);
  EXPECT_EQ(qx_kes_getnbvariable(), 384) << "the next class makes the registers again";
}

TEST_F(qx_kesclass, compilation_with_errors_gives_no_class) {
  qx_tkesclass* c = static_cast<qx_tkesclass*>(qx_mem_clearalloc(sizeof(qx_tkesclass), "test", __LINE__));
  qx_kes_createregisters();
  qx_kes_machine.compiling = c;
  qx_kes_machine.compileerror = 1;
  EXPECT_EQ(qx_kes_finishprecompilation(), nullptr);
  EXPECT_EQ(qx_kes_getnbclass(), 0);
  EXPECT_EQ(qx_kes_machine.nblinkgroup, 0);
  EXPECT_EQ(qx_kes_machine.compiling, nullptr);
  EXPECT_EQ(qx_kes_finishprecompilation(), nullptr) << "nothing under compilation";
}
