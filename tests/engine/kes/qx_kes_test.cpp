// The machine's state and public operations: registers, stacks, the class
// table, variables, constants, snapshots and the data stack.
#include "qx_kes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "qx_test_kes.h"
#include "qx_kesstate.h"

// The suite is named after the module; the header class of the same name
// is not included here.

TEST(qx_kes, registers_appear_with_the_first_class) {
  // Gives the test a machine without classes, so the variable count starts at 0.
  qx_test_kesfresh m;
  EXPECT_EQ(qx_kes_getnbvariable(), 0);
  qx_tkesclass* c = m.assemble("regs", "dim counter, int, 5\nnop\n");
  ASSERT_NE(c, nullptr);
  // 128 registers of each of the three types make 384, and the class's own variable is the next,
  // number 384.
  ASSERT_EQ(qx_kes_getnbvariable(), 385);
  // Types are 0 for int, 1 for float and 2 for void. A register's index is three times its number
  // plus its type, so $a127 is 3 * 127 + 2 = 383. Class variables carry the class name as a
  // prefix.
  struct { int32_t index; const char* name; int32_t type; } rows[] = {
      {0, "$d0", 0}, {1, "$f0", 1}, {2, "$a0", 2}, {381, "$d127", 0}, {383, "$a127", 2}, {384, "regs::counter", 0}};
  for (const auto& r : rows) {
    EXPECT_STREQ(qx_kes_getvariablename(r.index), r.name);
    EXPECT_EQ(qx_kes_getindexedvariabletype(r.index), r.type);
  }
  // The initial value is in place after assembling; nothing has been executed.
  EXPECT_EQ(qx_kes_getvariableint(384), 5);
  qx_kes_free(c);
  EXPECT_EQ(qx_kes_getnbvariable(), 0) << "the last free takes the registers";
}

TEST(qx_kes, stack_reservation_and_growth) {
  qx_test_kesfresh m;
  // Works before any class is loaded, and the capacity is exactly what was asked for.
  qx_kes_reservedatastack(3);
  EXPECT_EQ(qx_kes_machine.datacapacity, 3);
  qx_kes_reservedatastack(2);
  EXPECT_EQ(qx_kes_machine.datacapacity, 3) << "a smaller reservation changes nothing";
  qx_kes_reservedatastack(0);
  EXPECT_EQ(qx_kes_machine.datacapacity, 3);
  qx_tkesclass* c = m.assemble("s", "nop\n");  // reserves 256 of each
  ASSERT_NE(c, nullptr);
  qx_kes_machine.datacapacity = 0;  // start over from an empty stack
  qx_kes_machine.datastack = nullptr;
  qx_kes_reservedatastack(3);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(qx_kes_pushint(10 + i), 0);
  // The fourth push finds three of three cells used and has to grow the stack.
  ASSERT_EQ(qx_kes_pushint(13), 0);
  EXPECT_EQ(qx_kes_machine.datacapacity, 4) << "a quarter of 3 is 0, raised to 1";
  for (int i = 0; i < 8; ++i) qx_kes_pushint(i);
  // Four pushes above and eight here make 12 entries, which fill the final capacity exactly.
  EXPECT_EQ(qx_kes_machine.datatop, 12);
  EXPECT_EQ(qx_kes_machine.datastack[0].value, 10u) << "growth keeps the entries";
  EXPECT_EQ(qx_kes_machine.datastack[3].value, 13u);
  EXPECT_EQ(qx_kes_machine.datacapacity, 12) << "4, 5, 6, 7, 8, 10, 12: a quarter, at least one";
  // Emptied by hand, because the last class to go reports a data stack that still has entries.
  qx_kes_machine.datatop = 0;
}

TEST(qx_kes, last_class_out_checks_and_frees_the_stacks) {
  qx_test_kesfresh m;
  qx_tkesclass* c = m.assemble("s", "nop\n");
  ASSERT_NE(c, nullptr);
  // Two entries are left behind on purpose to provoke the report.
  qx_kes_pushint(1);
  qx_kes_pushfloat(2.0f);
  auto lines = qx_test_console([&] { qx_kes_free(c); });
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Error: qx_kes_deletecontainer() stackdata not empty");
  EXPECT_EQ(lines[1], "Line:0");
  EXPECT_EQ(lines[2], "No classes");
  // Capacity, top and pointer are all reset, so the next class to load starts from nothing.
  EXPECT_EQ(qx_kes_machine.datacapacity, 0);
  EXPECT_EQ(qx_kes_machine.datatop, 0);
  EXPECT_EQ(qx_kes_machine.callcapacity, 0);
  EXPECT_EQ(qx_kes_machine.datastack, nullptr);
}

TEST(qx_kes, class_table_queries) {
  qx_test_kesfresh m;
  // The two names differ only in case, which is enough for lookups to treat them as one. Both
  // classes are still kept, in the order they were assembled.
  qx_tkesclass* a = m.assemble("Twin", "start:\nnop\nother:\nnop\n");
  qx_tkesclass* b = m.assemble("twin", "nop\n");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(qx_kes_getnbclass(), 2);
  EXPECT_EQ(qx_kes_getindexedclass(1), b);
  EXPECT_EQ(qx_kes_getindexedclass(2), nullptr);
  EXPECT_EQ(qx_kes_getindexedclass(-1), nullptr);
  EXPECT_EQ(qx_kes_getnamedclass("TWIN"), a) << "the earlier class of two with one name";
  EXPECT_STREQ(qx_kes_getclassname(b), "twin");
  EXPECT_EQ(qx_kes_getnbadress(a), 2);
  // A label gives the index of the instruction after it and takes up none itself, so "other" is 1.
  // The name is matched without regard to case.
  EXPECT_EQ(qx_kes_getlabeladress(a, "OTHER"), 1);
  EXPECT_EQ(qx_kes_getlabeladress(a, "none"), -1);
  EXPECT_EQ(qx_kes_getlabeladress(nullptr, "start"), -1);
  // Kept for comparison, since the refused breakpoint below returns nothing and can only be judged
  // by the machine's state.
  int32_t before = qx_kes_machine.debugstate;
  qx_kes_setuserbreakpoint(a, 2);
  EXPECT_EQ(qx_kes_machine.debugstate, before) << "index equal to the count is outside";
  qx_kes_setuserbreakpoint(a, 1);
  // The breakpoint is held in the machine, not in the class: the state becomes 3 and the class is
  // recorded beside it.
  EXPECT_EQ(qx_kes_machine.debugstate, 3);
  EXPECT_EQ(qx_kes_machine.breakclass, a);
}

TEST(qx_kes, named_variables_and_conversions) {
  qx_test_kesfresh m;
  qx_tkesclass* c = m.assemble("vars", "dim count, int, 7\ndim speed, float, -2.5\ndim ptr, void, 0x1000\nnop\n");
  ASSERT_NE(c, nullptr);
  // The number returned is an index into the machine's whole variable table, registers included,
  // and is what the get and set calls take.
  int32_t count = qx_kes_getnamedvariable(c, "count");
  EXPECT_EQ(count, qx_kes_getnamedvariable(c, "vars::count")) << "plain and scoped names find the same";
  // Registers are found through any class, under their plain names.
  EXPECT_EQ(qx_kes_getnamedvariable(c, "$f0"), 1);
  EXPECT_EQ(qx_kes_getnamedvariable(c, "missing"), -1);
  EXPECT_EQ(qx_kes_getnamedvariable(nullptr, "count"), -1);
  EXPECT_EQ(qx_kes_getvariabletype(c, "speed"), 1);
  EXPECT_EQ(qx_kes_getvariabletype(c, "missing"), -1);
  int32_t speed = qx_kes_getnamedvariable(c, "speed");
  int32_t ptr = qx_kes_getnamedvariable(c, "ptr");
  // Conversion to int cuts toward zero: -2.5 gives -2, not -3.
  EXPECT_EQ(qx_kes_getvariableint(speed), -2);
  EXPECT_FLOAT_EQ(qx_kes_getvariablefloat(count), 7.0f);
  EXPECT_EQ(qx_kes_getvariablevoid(ptr), 0x1000u);
  // The variable keeps its declared type: an int given 2.75 stores 2.
  EXPECT_EQ(qx_kes_setvariablefloat(count, 2.75f), 0);
  EXPECT_EQ(qx_kes_getvariableint(count), 2);
  EXPECT_EQ(qx_kes_setvariableint(speed, 3), 0);
  EXPECT_FLOAT_EQ(qx_kes_getvariablefloat(speed), 3.0f);
  // The count itself is the first number past the end. A set answers -1 there, but a get answers a
  // plain 0, which looks like a real value.
  EXPECT_EQ(qx_kes_setvariableint(qx_kes_getnbvariable(), 1), -1);
  EXPECT_EQ(qx_kes_getvariableint(-1), 0);
  EXPECT_EQ(qx_kes_getvariablename(qx_kes_getnbvariable()), nullptr);
}

TEST(qx_kes, modifyconst_changes_every_operand_of_the_name) {
  qx_test_kesfresh m;
  // LIMIT is declared nowhere, so it is taken as a named constant. Its three spellings count as
  // one name.
  qx_tkesclass* c = m.assemble("k", "mov $d1, LIMIT\nadd $d1, limit\nsub $d1, Limit\nmov $d2, 1\n");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(qx_kes_modifyconstint(c, "limit", 9), 0);
  for (int i = 0; i < 3; ++i) {
    // Each operand holds the constant as int, void and float side by side, and a change has to
    // bring all three up to date whatever type the instruction reads.
    EXPECT_EQ(c->instruction[i].operand[1].intvalue, 9);
    EXPECT_EQ(c->instruction[i].operand[1].voidvalue, 9u);
    EXPECT_FLOAT_EQ(c->instruction[i].operand[1].floatvalue, 9.0f);
  }
  EXPECT_EQ(qx_kes_modifyconstfloat(c, "LIMIT", -2.5f), 0);
  // The int form of -2.5 is cut to -2 while the float form keeps the fraction.
  EXPECT_EQ(c->instruction[0].operand[1].intvalue, -2);
  EXPECT_FLOAT_EQ(c->instruction[0].operand[1].floatvalue, -2.5f);
  EXPECT_EQ(qx_kes_modifyconstint(c, "nothing", 1), -1);
  EXPECT_EQ(qx_kes_modifyconstint(nullptr, "limit", 1), -1);
}

// A variable operand that carries the name keeps its cell: its int and void
// fields hold the variable's type and cell address, and overwriting them
// made the next store write through address 0.
TEST(qx_kes, modifyconst_leaves_variables_of_the_name) {
  qx_test_kesfresh m;
  qx_tkesclass* c = m.assemble("kv", "dim hp, int, 10\nadd hp, 1\nend\n");
  ASSERT_NE(c, nullptr);
  // A copy, not a reference, so it still shows the operand as it was before the calls. A variable
  // index of 0 or more marks it as a variable rather than a constant.
  const qx_tkesoperand before = c->instruction[0].operand[0];
  ASSERT_GE(before.variable, 0);
  EXPECT_EQ(qx_kes_modifyconstint(c, "hp", 0), -1) << "no constant carries the name";
  EXPECT_EQ(qx_kes_modifyconstint(c, "kv::hp", 0), -1);
  EXPECT_EQ(c->instruction[0].operand[0].intvalue, before.intvalue);
  EXPECT_EQ(c->instruction[0].operand[0].voidvalue, before.voidvalue);
  // Running the script proves that the operand still leads to the variable's cell: 10 + 1 = 11.
  qx_kes_execute(c, 0, 0, 0.0f, 0);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "hp")), 11);
}

TEST(qx_kes, snapshots_restore_variables) {
  qx_test_kesfresh m;
  qx_tkesclass* c = m.assemble("obj", "dim hp, int, 10\ndim pos, float, 1.5\ndim target, void, 64\nnop\n");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(qx_kes_getnbclonedvar(c), 3);
  // Three variables of four bytes each. The buffer for a snapshot must hold this many bytes, hence
  // snap[3] below.
  ASSERT_EQ(qx_kes_getsizeclonedvar(c), 12);
  EXPECT_EQ(qx_kes_getsizeclonedvar(nullptr), 0);
  uint32_t snap[3];
  qx_kes_clonevar(c, snap);
  // A class's variables follow each other in the order of their declarations, so the other two are
  // found by adding 1 and 2.
  int32_t hp = qx_kes_getnamedvariable(c, "hp"), pos = hp + 1, target = hp + 2;
  qx_kes_setvariableint(hp, 1);
  qx_kes_setvariablefloat(pos, 9.0f);
  qx_kes_setvariablevoid(target, 128);
  // The int and the float go back to 10 and 1.5, while the pointer stays at 128; only the full
  // restore further down brings back 64.
  qx_kes_restorenovoidclonedvar(c, snap);
  EXPECT_EQ(qx_kes_getvariableint(hp), 10);
  EXPECT_FLOAT_EQ(qx_kes_getvariablefloat(pos), 1.5f);
  EXPECT_EQ(qx_kes_getvariablevoid(target), 128u) << "void variables keep their new value";
  qx_kes_restoreclonedvar(c, snap);
  EXPECT_EQ(qx_kes_getvariablevoid(target), 64u);

  // This index counts within the snapshot from 0 and isn't the machine's variable number.
  EXPECT_EQ(qx_kes_getnamedclonedvar(c, "pos"), 1);
  EXPECT_EQ(qx_kes_getnamedclonedvar(c, "$d0"), -1) << "only class-scoped names";
  // The getters convert by the variable's declared type: the float 1.5 reads as int 1, the int 10
  // as 10.0.
  EXPECT_EQ(qx_kes_getclonedvarint(c, snap, 1), 1);
  EXPECT_FLOAT_EQ(qx_kes_getclonedvarfloat(c, snap, 0), 10.0f);
  qx_kes_setclonedvarfloat(c, snap, 0, 4.9f);
  EXPECT_EQ(snap[0], 4u) << "an int variable's cell takes the truncated value";
  qx_kes_setclonedvarint(c, snap, 1, 3);
  // A cell holds raw bits. For a float variable the int 3 is stored as the float 3.0, so the bits
  // have to be read as a float.
  EXPECT_FLOAT_EQ(qx_bitsf(snap[1]), 3.0f);
  // Index 3 is one past the last cell. The write is ignored and a read answers 0, as for a
  // negative index.
  qx_kes_setclonedvarint(c, snap, 3, 77);
  EXPECT_EQ(qx_kes_getclonedvarint(c, snap, 3), 0);
  EXPECT_EQ(qx_kes_getclonedvarint(c, snap, -1), 0);
}

TEST(qx_kes, data_stack_push_and_pop_convert) {
  qx_test_kesfresh m;
  int32_t i = 5;
  EXPECT_EQ(qx_kes_pushint(1), -1) << "no class loaded";
  EXPECT_EQ(qx_kes_popint(&i), -1);
  // Without a class the pop fails and leaves the output alone, unlike the pop from an empty stack
  // at the end, which sets it to 0.
  EXPECT_EQ(i, 5);
  ASSERT_NE(m.assemble("d", "nop\n"), nullptr);
  float f = 0;
  uint32_t v = 0;
  qx_kes_pushint(3);
  qx_kes_pushfloat(-2.5f);
  qx_kes_pushvoid(0xFFFFFFFFu);
  // Entries come off in reverse order, each popped as a type other than the one pushed: void as
  // float, float as int, int as void.
  EXPECT_EQ(qx_kes_popfloat(&f), 0);
  EXPECT_FLOAT_EQ(f, -1.0f) << "a void cell reads as a signed int";
  EXPECT_EQ(qx_kes_popint(&i), 0);
  EXPECT_EQ(i, -2);
  EXPECT_EQ(qx_kes_popvoid(&v), 0);
  EXPECT_EQ(v, 3u);
  // Any value but 0 will do, so that the 0 written by the failing pop can be seen.
  i = 9;
  auto lines = qx_test_console([&] { EXPECT_EQ(qx_kes_popint(&i), -1); });
  EXPECT_EQ(i, 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Error: qx_kes_popint() stackdata empty");
  EXPECT_EQ(lines[1], "Line:0");
}

TEST(qx_kes, push_warns_on_growth_in_debug_mode) {
  qx_test_kesfresh m;
  ASSERT_NE(m.assemble("d", "nop\n"), nullptr);
  // Marks the stack as full without pushing 256 entries; the next push has to grow it.
  qx_kes_machine.datatop = qx_kes_machine.datacapacity;
  qx_sys_setdebugmode(1);
  auto lines = qx_test_console([] { qx_kes_pushfloat(1.0f); });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Warning: qx_kes_pushfloat() stackdata overflow");
  // Growth adds a quarter of the capacity: 256 / 4 = 64. The warning only announces this; the push
  // isn't refused.
  EXPECT_EQ(qx_kes_machine.datacapacity, 256 + 64);
}
