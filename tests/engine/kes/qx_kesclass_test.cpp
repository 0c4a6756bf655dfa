// Class lifecycle: compilation end, generated labels, link groups and frees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_kes.h"
#include "qx_mem.h"
#include "qx_stringarray.h"
#include "qx_test_kes.h"
#include "qx_kesstate.h"

// Assembles small classes from text, then checks what ending a compilation, running and freeing
// leave behind. Results are read from the finished class, from the tables in qx_kes_machine that
// the classes share, or from registers the assembled code fills. Variables are counted over the
// whole machine, registers included, so freeing one class can move the variables of another.
class qx_kesclass : public qx_test_kesmachine {};

namespace {
// A sum, not a count: with owners worth 1 and 10, a missed or doubled call gives 1, 10, 12 or 21
// instead of 11. It is set to 0 before the free under test.
int32_t destroyed = 0;
void ondestroy(void* parent) { destroyed += *static_cast<int32_t*>(parent); }
}  // namespace

// The three used labels all mark instruction 0, the nop, so they merge into the first, label@1;
// LABEL@3 is found as label@3, so case does not count. Nothing names label@unused and it goes,
// while kept, a user's label, stays without a use.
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
    // The gotos now share one target, yet each has its own name entry holding its own instruction
    // index, 1 to 4.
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
  // b still sits in the group its own assembly made, so that group is emptied by hand before it is
  // removed; otherwise b would be in two groups.
  qx_kes_machine.linkgroup[1].nbmember = 0;
  qx_kes_removeemptylinkgroup(1);
  // z is used before its dim and is declared after x and y, so freeing A and B must move it and
  // correct C's operands.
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

// No source is assembled: a zeroed class is put under compilation by hand with the error flag set,
// so the finishing step is tested alone. The second call finds compiling already null.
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

// A class that is running is never freed: not by itself, nor by a class its
// run waits for. Each such free answers -1 with a console line and the runs
// go on to their end; a class that is not running is freed from inside a run
// as from outside, and the classes are freed once their runs returned.
TEST_F(qx_kesclass, a_running_class_is_not_freed) {
  qx_tkesclass* other = assemble("Other", "dim o, int, 4\nnop\n");
  qx_tkesclass* inner = assemble("Inner",
                                 "start:\nget $a10, 0\n"
                                 "callcfunction qx_kes_free, $a10\nmov $d11, $d0\n"
                                 "callcfunction qx_kes_freelink, this\nmov $d12, $d0\n"
                                 "callcfunction qx_kes_freeall\nmov $d13, $d0\n"
                                 "callcfunction qx_kes_free, $a14\nmov $d14, $d0\n"
                                 "end 5\n");
  ASSERT_TRUE(other && inner);
  qx_tkesclass* outer = assemble("Outer",
                                 "callcfunction qx_kes_free, this\nmov $d15, $d0\n"
                                 "callkesfunction Inner, Inner::start, this\npop 0\nmov $d16, $d0\n"
                                 "end 6\n");
  ASSERT_NE(outer, nullptr);
  qx_kes_ginstall(inner);
  qx_kes_ginstall(outer);
  // Each register number has three variables, $d first and $a third: $a14 is 3 * 14 + 2 = 44,
  // while $d15 is 3 * 15 = 45.
  qx_kes_setvariablevoid(3 * 14 + 2, qx_to32(other));  // $a14: the class Inner frees
  std::vector<std::string> lines;
  lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(outer, 0, 0, 0, 0), 0); });
  EXPECT_EQ(qx_kes_getvariabledresult(), 6) << "the outer run reached its end";
  struct { int32_t reg, value; const char* what; } results[] = {
      {15, -1, "Outer frees itself"},           {11, -1, "Inner frees Outer, which waits for it"},
      {12, -1, "Inner frees its own group"},    {13, -1, "Inner frees every class"},
      {14, 0, "Inner frees Other, not running"}, {16, 5, "Inner's run reached its end"}};
  for (const auto& r : results) EXPECT_EQ(qx_kes_getvariableint(3 * r.reg), r.value) << r.what;
  std::vector<std::string> errors;
  for (const std::string& line : lines)
    if (line.rfind("Error:", 0) == 0) errors.push_back(line);
  // The order is that of the run: Outer on itself, then Inner on Outer, on its own group and on
  // every class. Freeing Other adds no line.
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "Error: qx_kes_free() class is running", "Error: qx_kes_free() class is running",
                        "Error: qx_kes_freelink() class is running", "Error: qx_kes_freeall() class is running"}));
  EXPECT_EQ(qx_kes_getnbclass(), 2);
  EXPECT_EQ(qx_kes_isrunning(outer), 0);
  EXPECT_EQ(qx_kes_free(outer), 0);
  EXPECT_EQ(qx_kes_freelink(inner), 0);
  EXPECT_EQ(qx_kes_getnbclass(), 0);
}
