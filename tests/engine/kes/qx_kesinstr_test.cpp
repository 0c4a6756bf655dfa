// The instruction list: opcodes, names, operand counts and executors.
#include "qx_kesinstr.h"

#include <gtest/gtest.h>

#include <string>

#include "qx_kesexec.h"

// The opcodes are stored in every compiled class: spot-check them against
// the fixed numbering at each family boundary.
TEST(qx_kesinstr, opcodes_and_names_follow_the_stored_numbering) {
  const struct {
    int32_t opcode;
    const char* name;
  } fixed[] = {{0, "rem"},       {1, "nop"},           {5, "callkesfunction"}, {9, "return"},    {19, "put"},
               {20, "mov"},      {34, "sal"},          {35, "sar"},            {36, "ifequ"},    {47, "ifnotxor"},
               {48, "peekint8"}, {61, "peekvoid"},     {62, "pokeint8"},       {71, "pokevoid"}, {72, "addressof"},
               {75, "casttovoid"}, {76, "callcfunction"}};
  for (const auto& f : fixed) {
    // Both directions are checked, so a name moved to another opcode fails even when the list as a
    // whole still holds the right names.
    EXPECT_STREQ(qx_kesinstr_getname(f.opcode), f.name);
    EXPECT_EQ(qx_kesinstr_getopcode(f.name), f.opcode);
  }
  EXPECT_EQ(qx_kesop_count, 77);
  // Going from opcode to name and back also proves the names unique: if two opcodes shared one,
  // the lookup could return only one of them.
  for (int32_t op = 0; op < qx_kesop_count; ++op) EXPECT_EQ(qx_kesinstr_getopcode(qx_kesinstr_getname(op)), op);
  EXPECT_EQ(qx_kesinstr_getopcode("CallCFunction"), 76);
  // The whole name must match, so neither the prefix "mo" nor the longer "movx" finds mov.
  for (const char* bad : {"", "mo", "movx", "dim", "label"}) EXPECT_EQ(qx_kesinstr_getopcode(bad), -1) << bad;
  EXPECT_EQ(qx_kesinstr_getopcode(nullptr), -1);
  for (int32_t bad : {-1, 77, 171, 1 << 30}) EXPECT_EQ(qx_kesinstr_getname(bad), nullptr);
}

TEST(qx_kesinstr, operand_counts_guard_the_executors) {
  // The counts probe the limits from both sides: sqrt takes one or two operands, mov exactly two,
  // and callfunction needs at least one.
  const struct {
    const char* name;
    int32_t count;
    int32_t valid;
  } rules[] = {{"nop", 0, 1},           {"nop", 1, 0},          {"goto", 0, 0},          {"mov", 2, 1},
               {"mov", 1, 0},           {"mov", 3, 0},          {"sqrt", 1, 1},          {"sqrt", 2, 1},
               {"sqrt", 3, 0},          {"ifequ", 3, 1},        {"ifequ", 2, 0},         {"pokeint", 3, 1},
               {"peekint", 3, 0},       {"callfunction", 1, 1}, {"callfunction", 9, 1},  {"callfunction", 0, 0},
               {"callkesfunction", 1, 0}, {"callkesfunction", 2, 1}, {"callcfunction", 1, 1}, {"callcfunction", -1, 0}};
  // Spell the names exactly: an unknown name resolves to -1, and a row expecting 0 would then pass
  // without testing its instruction.
  for (const auto& r : rules)
    EXPECT_EQ(qx_kesinstr_isvalidcount(qx_kesinstr_getopcode(r.name), r.count), r.valid) << r.name << " " << r.count;
  EXPECT_EQ(qx_kesinstr_isvalidcount(77, 0), 0);
  EXPECT_EQ(qx_kesinstr_isvalidcount(-3, 0), 0);
}

TEST(qx_kesinstr, every_instruction_but_rem_has_its_executor) {
  // rem is the one opcode within the range that has no executor.
  EXPECT_EQ(qx_kesinstr_getexecutor(0), nullptr);
  EXPECT_EQ(qx_kesinstr_getexecutor(77), nullptr);
  EXPECT_EQ(qx_kesinstr_getexecutor(-1), nullptr);
  EXPECT_EQ(qx_kesinstr_getexecutor(qx_kesop_add), qx_kes_execadd);
  EXPECT_EQ(qx_kesinstr_getexecutor(qx_kesop_callcfunction), qx_kes_execcallcfunction);
  for (int32_t op = 1; op < qx_kesop_count; ++op) {
    EXPECT_NE(qx_kesinstr_getexecutor(op), nullptr) << op;
    // Each pair is compared once, so an executor entered for two opcodes shows up here.
    for (int32_t other = 1; other < op; ++other) EXPECT_NE(qx_kesinstr_getexecutor(op), qx_kesinstr_getexecutor(other));
  }
}
