// Instruction texts and the status printout.
#include <gtest/gtest.h>

#include <string>

#include "qx_kes.h"
#include "qx_test_kes.h"
#include "qx_kesstate.h"

// The tests here compare the text the disassembler writes into four caller-supplied buffers, and
// the lines the status printout sends to the console, with literal expectations. Each test
// assembles a small class through the fixture. The printout is checked once with values pushed by
// hand and no class running, then again from a host function called in the middle of a run.
class qx_kesdisasm : public qx_test_kesmachine {};

TEST_F(qx_kesdisasm, instruction_texts) {
  qx_tkesclass* c = assemble("L",
                             "dim hp, int, 12\n"
                             "start:\n"
                             "mov hp, 3.5\n"
                             "add $a1.8.uint16, string::txt\n"
                             "callcfunction qx_none, hp\n"
                             "callkesfunction L, L::start, 7\n");
  ASSERT_NE(c, nullptr);
  char pos[512], mn[512], ops[512], src[512];
  struct {
    int32_t index;
    const char *pos, *mn, *ops;
    int32_t result;
  } rows[] = {
      {0, "0:3 start", "mov", "hp(12),3.5(3.50000)", 0},
      {2, "2:5", "qx_none(-1)", "hp(12)", 0},
      {3, "3:6", "L(", "7(7)", 0},
      {4, "4:0", "(out of code)", "", -1},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(qx_kes_disassemble(c, r.index, pos, mn, ops, src), r.result) << r.index;
    EXPECT_STREQ(pos, r.pos);
    // Only as many characters as the row holds are compared, so "L(" accepts whatever follows the
    // parenthesis.
    EXPECT_EQ(std::string(mn).substr(0, std::string(r.mn).size()), r.mn);
    EXPECT_STREQ(ops, r.ops);
    EXPECT_STREQ(src, "") << "a class without source document";
  }
  qx_kes_disassemble(c, 1, pos, mn, ops, src);
  std::string text = ops;
  EXPECT_EQ(text.substr(0, 14), "$a1.8.uint16(0");
  EXPECT_NE(text.find(",string::txt(0x"), std::string::npos);
  EXPECT_EQ(qx_kes_disassemble(nullptr, 0, pos, mn, ops, src), -1);
}

TEST_F(qx_kesdisasm, status_printout) {
  qx_tkesclass* c = assemble("S", "nop\n");
  ASSERT_NE(c, nullptr);
  qx_kes_pushint(-4);
  qx_kes_pushvoid(255);
  auto lines = qx_test_console([] { qx_kes_displaystatus(); });
  char address[16];
  std::snprintf(address, sizeof address, "0x%08x", qx_to32(c));
  ASSERT_GT(lines.size(), 14u);
  EXPECT_EQ(lines[0], "Kes state informations");
  EXPECT_EQ(lines[1], "----------------------");
  EXPECT_EQ(lines[2], std::string("Loaded class: ") + address + " \"S\"");
  EXPECT_EQ(lines[3], "Current class: 0x00000000 \"\"");
  EXPECT_EQ(lines[5], "Stack state");
  EXPECT_EQ(lines[7], "(Empty)");
  EXPECT_EQ(lines[8], "Stackdata state");
  // The top of the data stack is printed first: 255 was pushed last and has index 1.
  EXPECT_EQ(lines[10], "Index:(1)=(void)0x000000ff");
  EXPECT_EQ(lines[11], "Index:(0)=(int)-4");
  EXPECT_EQ(lines[12], "Variables state");
  EXPECT_EQ(lines[14], "$d0=(int)0");
  EXPECT_EQ(lines[15], "$f0=(float)0.00000");
  EXPECT_EQ(lines[16], "$a0=(void)0x00000000");
  // Drops the two values pushed by hand, so the run below starts on an empty data stack.
  qx_kes_machine.datatop = 0;

  // From a binding inside a run: the running class, its position and the
  // call stack (the marker under the calling instruction's index).
  qx_tkesclass* r = assemble("Run", "nop\ncallcfunction status\nend 0\n");
  ASSERT_NE(r, nullptr);
  qx_kes_registerintfunction(r, "status", [] { return qx_kes_displaystatus(); });
  lines = qx_test_console([r] { EXPECT_EQ(qx_kes_execute(r, 0, 0, 0, 0), 0); });
  std::snprintf(address, sizeof address, "0x%08x", qx_to32(r));
  ASSERT_GT(lines.size(), 9u);
  EXPECT_EQ(lines[4], std::string("Current class: ") + address + " \"Run\"");
  EXPECT_EQ(lines[5], "Adress:line:1:2");
  EXPECT_EQ(lines[6], "Stack state");
  EXPECT_EQ(lines[8], "Index:(1)=1");
  EXPECT_EQ(lines[9], "Index:(0)=-1");
}
