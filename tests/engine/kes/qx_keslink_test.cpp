// The linker: every operand kind on the first link, relinks after loads and
// frees, and instructions without executor.
#include <gtest/gtest.h>

#include <cstring>

#include "qx_kes.h"
#include "qx_kesexec.h"
#include "qx_stringarray.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_kesstate.h"

class qx_keslink : public qx_test_kesmachine {};

// Reads operand k of instruction i without a bounds check, so both indexes must exist in the
// class.
static const qx_tkesoperand& op(const qx_tkesclass* c, int32_t i, int32_t k) { return c->instruction[i].operand[k]; }

// The class as the linker's fuzz target takes it: one line per instruction,
// the opcode byte, then the operand texts separated by blanks.
static void linkseed(const char* name, const qx_tkesclass* c) {
  std::vector<uint8_t> bytes;
  for (int32_t i = 0; i < c->nbinstruction; ++i) {
    // One byte is enough because the opcodes end at 76. For "mov $d1, 3.5" the record is byte 20,
    // then "$d1 3.5" and a newline.
    bytes.push_back(static_cast<uint8_t>(c->instruction[i].opcode));
    for (int32_t k = 0; k < c->instruction[i].nboperand; ++k) {
      if (k) bytes.push_back(' ');
      const char* text = qx_stringarray_getstring(c->operandname, op(c, i, k).name);
      // An operand without a stored name adds no text, but its separating blank stays, so the
      // operand positions are kept.
      if (text) bytes.insert(bytes.end(), text, text + std::strlen(text));
    }
    bytes.push_back('\n');
  }
  qx_test_fuzzseed("keslink", name, bytes);
}

TEST_F(qx_keslink, number_forms) {
  // voidvalue is the 32-bit pattern of the truncated integer: -3.5 gives -3, stored as 0xFFFFFFFD.
  // The sign also decides the kind, since 3.5 is a float constant and -3.5 a plain one that still
  // carries its float value.
  struct { const char* text; int32_t kind, intvalue; float floatvalue; uint32_t voidvalue; } rows[] = {
      {"3.5", QX_KES_CONSTFLOAT, 3, 3.5f, 3},
      {"-3.5", QX_KES_CONST, -3, -3.5f, 0xFFFFFFFDu},
      {"0x10", QX_KES_CONST, 16, 16.0f, 16},
      {"0b101", QX_KES_CONST, 5, 5.0f, 5},
      {"-7", QX_KES_CONST, -7, -7.0f, 0xFFFFFFF9u},
      {"+5", QX_KES_CONST, 0, 0.0f, 0},  // not a number for the linker
      {"unknownname", QX_KES_CONST, 0, 0.0f, 0},
  };
  for (const auto& r : rows) {
    // Each row starts from an empty machine, so no class or variable of an earlier row can give
    // the operand another meaning.
    qx_kes_freeall();
    std::string src = std::string("mov $d1, ") + r.text + "\n";
    qx_tkesclass* c = assemble("n", src.c_str());
    ASSERT_NE(c, nullptr);
    const qx_tkesoperand& o = op(c, 0, 1);
    EXPECT_EQ(o.variable, r.kind) << r.text;
    EXPECT_EQ(o.intvalue, r.intvalue) << r.text;
    EXPECT_FLOAT_EQ(o.floatvalue, r.floatvalue) << r.text;
    EXPECT_EQ(o.voidvalue, r.voidvalue) << r.text;
  }
}

TEST_F(qx_keslink, own_class_kinds) {
  // Declarations, data and labels take no instruction slot, so the first mov is instruction 0 and
  // the tests below count from there.
  qx_tkesclass* c = assemble("Self",
                             "conststring greeting, hello\n"
                             "labeldata table\ndataint 1, 2\nlabeldata second\ndataint 3\n"
                             "labeldatabyte bytes\ndatabyte 7, 8\nlabeldatabyte more\ndatabyte 9\n"
                             "dim hp, int\n"
                             "top:\n"
                             "mov $d1, top\n"
                             "mov $a1, string::Word\n"
                             "mov $a1, THIS\n"
                             "mov $a1, greeting\n"
                             "mov $a1, second\n"
                             "mov $a1, more\n"
                             "mov $d1, hp\n"
                             "callcfunction qx_nothing, 1\n");
  ASSERT_NE(c, nullptr);
  const qx_tkesoperand& label = op(c, 0, 1);
  EXPECT_EQ(label.variable, QX_KES_LABEL);
  // A label keeps its instruction index in intvalue and that instruction's 32-bit address in
  // voidvalue.
  EXPECT_EQ(label.intvalue, 0);
  EXPECT_EQ(label.voidvalue, qx_to32(&c->instruction[0]));
  const qx_tkesoperand& text = op(c, 1, 1);
  EXPECT_EQ(text.variable, QX_KES_TEXT);
  // The string:: prefix is cut off and the case of the text is kept.
  EXPECT_STREQ(static_cast<const char*>(qx_from32(text.voidvalue)), "Word");
  EXPECT_EQ(op(c, 2, 1).variable, QX_KES_THIS);
  EXPECT_EQ(op(c, 2, 1).voidvalue, qx_to32(c));
  const qx_tkesoperand& str = op(c, 3, 1);
  EXPECT_EQ(str.variable, QX_KES_STRING);
  EXPECT_STREQ(static_cast<const char*>(qx_from32(str.voidvalue)), "hello");
  const qx_tkesoperand& word = op(c, 4, 1);
  EXPECT_EQ(word.variable, QX_KES_WORDLABEL);
  // Index 1 because second follows table. Its address must skip the two words 1 and 2 of table and
  // land on the 3.
  EXPECT_EQ(word.intvalue, 1);
  EXPECT_EQ(*static_cast<const uint32_t*>(qx_from32(word.voidvalue)), 3u);
  const qx_tkesoperand& byte = op(c, 5, 1);
  EXPECT_EQ(byte.variable, QX_KES_BYTELABEL);
  EXPECT_EQ(*static_cast<const uint8_t*>(qx_from32(byte.voidvalue)), 9);
  const qx_tkesoperand& var = op(c, 6, 1);
  int32_t hp = qx_kes_getnamedvariable(c, "hp");
  // For a variable this field holds the variable's own index in the machine table instead of one
  // of the QX_KES_ kinds, and voidvalue points at its value cell.
  EXPECT_EQ(var.variable, hp);
  EXPECT_EQ(var.voidvalue, qx_to32(&qx_kes_machine.variable[hp].value));
  const qx_tkesoperand& fn = op(c, 7, 0);
  EXPECT_EQ(fn.variable, QX_KES_FUNCTION);
  // A C function that is not found leaves index -1 and address 0, yet the class still links and
  // its instruction gets an executor.
  EXPECT_EQ(fn.intvalue, -1);
  EXPECT_EQ(fn.voidvalue, 0u);
  EXPECT_EQ(c->flag & 3, 3);
  for (int32_t i = 0; i < c->nbinstruction; ++i) EXPECT_NE(c->instruction[i].executor, nullptr);
  linkseed("own_class_kinds", c);
}

TEST_F(qx_keslink, other_class_kinds) {
  // The library must be loaded first, because User's operands are looked up among the classes
  // present when it is linked.
  qx_tkesclass* lib = assemble("Lib",
                               "conststring name, libtext\nlabeldata words\ndataint 42\nlabeldatabyte raw\ndatabyte 5\n"
                               "entry:\nend 0\n");
  ASSERT_NE(lib, nullptr);
  // Class names are written here in another case than declared, so these lines also prove that the
  // lookup ignores case.
  qx_tkesclass* c = assemble("User",
                             "mov $a1, class::LIB\n"
                             "goto lib::entry\n"
                             "mov $a1, Lib::name\n"
                             "mov $a1, Lib::words\n"
                             "mov $a1, Lib::raw\n"
                             "callkesfunction Lib, lib::entry\n"
                             "mov $a1, Lib::absent\n");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(op(c, 0, 1).variable, QX_KES_CLASS);
  EXPECT_EQ(op(c, 0, 1).voidvalue, qx_to32(lib));
  // The same text lib::entry links in two ways: goto gets the address of the target instruction,
  // while callkesfunction gets the entry as an instruction index, here 0.
  EXPECT_EQ(op(c, 1, 0).variable, QX_KES_CLASSLABEL);
  EXPECT_EQ(op(c, 1, 0).voidvalue, qx_to32(&lib->instruction[0]));
  EXPECT_EQ(op(c, 2, 1).variable, QX_KES_CLASSSTRING);
  EXPECT_STREQ(static_cast<const char*>(qx_from32(op(c, 2, 1).voidvalue)), "libtext");
  EXPECT_EQ(op(c, 3, 1).variable, QX_KES_CLASSWORD);
  EXPECT_EQ(*static_cast<const int32_t*>(qx_from32(op(c, 3, 1).voidvalue)), 42);
  EXPECT_EQ(op(c, 4, 1).variable, QX_KES_CLASSBYTE);
  EXPECT_EQ(op(c, 5, 0).variable, QX_KES_CALLCLASS);
  EXPECT_EQ(op(c, 5, 0).voidvalue, qx_to32(lib));
  EXPECT_EQ(op(c, 5, 1).variable, QX_KES_CALLENTRY);
  EXPECT_EQ(op(c, 5, 1).intvalue, 0);
  // A name the other class does not have becomes the constant 0, and the link goes on.
  EXPECT_EQ(op(c, 6, 1).variable, QX_KES_CONST);
  EXPECT_EQ(op(c, 6, 1).voidvalue, 0u);
  linkseed("other_class_kinds", c);
  linkseed("library", lib);
}

TEST_F(qx_keslink, later_class_of_a_name_wins_the_call_entry) {
  qx_tkesclass* first = assemble("Twin", "go:\nend 1\n");
  // The leading nop moves go to index 1, where the first class has it at 0, so the entry index
  // tells which class was chosen.
  qx_tkesclass* second = assemble("TWIN", "nop\ngo:\nend 2\n");
  qx_tkesclass* c = assemble("caller", "callkesfunction twin, twin::GO\n");
  ASSERT_TRUE(first && second && c);
  EXPECT_EQ(op(c, 0, 0).voidvalue, qx_to32(second));
  EXPECT_EQ(op(c, 0, 1).intvalue, 1);
}

TEST_F(qx_keslink, relink_binds_names_declared_later_and_follows_moved_variables) {
  qx_tkesclass* a = assemble("A", "dim mine, int, 3\nmov $d1, shared\nmov $d2, mine\n");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(op(a, 0, 1).variable, QX_KES_CONST) << "nothing named shared yet";
  // A later class brings a plain global of that name and grows the table.
  qx_tkesclass* b = assemble("B", "nop\n");
  ASSERT_NE(b, nullptr);
  int32_t shared = qx_kes_insertvariable(b, "shared", QX_KES_INT, 11);
  // A hundred more variables make the table grow. Its cells may then move, and addresses linked
  // before would point into the old block.
  for (int i = 0; i < 100; ++i) qx_kes_insertvariable(b, ("filler" + std::to_string(i)).c_str(), 0, 0);
  qx_kes_compilesetreference(a);
  EXPECT_EQ(op(a, 0, 1).variable, shared);
  EXPECT_EQ(op(a, 0, 1).voidvalue, qx_to32(&qx_kes_machine.variable[shared].value));
  // The address is read again from the table, since only the current position of the cell counts
  // after the growth.
  int32_t mine = qx_kes_getnamedvariable(a, "mine");
  EXPECT_EQ(op(a, 1, 1).voidvalue, qx_to32(&qx_kes_machine.variable[mine].value));
}

TEST_F(qx_keslink, free_renumbers_variables_and_forgets_the_freed_class) {
  // The classes load in this order so that the variables of Mid lie between x and w. Freeing Mid
  // removes y and z, and w drops by two, from 387 to 385.
  qx_tkesclass* a = assemble("A", "dim x, int, 1\nnop\n");
  qx_tkesclass* mid = assemble("Mid", "dim y, int, 2\ndim z, int, 3\ntarget:\nend 0\n");
  qx_tkesclass* c = assemble("C", "dim w, int, 4\nmov $d1, w\nmov $d1, A::x\ncallkesfunction Mid, Mid::target\n"
                                  "mov $a1, class::Mid\nend 0\n");
  ASSERT_TRUE(a && mid && c);
  qx_kes_free(mid);
  int32_t w = qx_kes_getnamedvariable(c, "w");
  EXPECT_EQ(w, 385) << "variables after the freed ones move down";
  EXPECT_EQ(c->variable[0], w);
  EXPECT_EQ(op(c, 0, 1).variable, w);
  // The operands must follow the move and still reach the old values: 4 for w, and 1 for x, which
  // lies before the gap.
  EXPECT_EQ(*static_cast<uint32_t*>(qx_from32(op(c, 0, 1).voidvalue)), 4u);
  EXPECT_EQ(*static_cast<uint32_t*>(qx_from32(op(c, 1, 1).voidvalue)), 1u);
  EXPECT_EQ(op(c, 2, 0).voidvalue, 0u) << "no operand keeps the freed class";
  EXPECT_EQ(op(c, 2, 1).voidvalue, 0u);
  EXPECT_EQ(op(c, 3, 1).voidvalue, 0u);
  // Execution starts at instruction 2, the callkesfunction whose class and entry are now 0, and
  // has to reach the final end 0.
  EXPECT_EQ(qx_kes_execute(c, 2, 0, 0, 0), 0) << "the call without target moves on";
}

TEST_F(qx_keslink, variable_of_a_freed_class_leaves_no_stale_cell) {
  qx_tkesclass* lib = assemble("Lib", "nop\n");
  ASSERT_NE(lib, nullptr);
  // Inserted directly instead of through dim, this variable can be named by User without a class
  // prefix.
  qx_kes_insertvariable(lib, "gone", QX_KES_INT, 5);
  qx_tkesclass* c = assemble("User", "mov gone, 1\nend 0\n");
  ASSERT_NE(c, nullptr);
  // An index of zero or more shows that the name was bound to a variable first; otherwise the
  // check after the free would prove nothing.
  ASSERT_GE(op(c, 0, 0).variable, 0);
  qx_kes_free(lib);
  EXPECT_EQ(op(c, 0, 0).variable, QX_KES_CONST);
  // The mov now has a constant as its destination, and running it must still get to end 0.
  EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0);
}

TEST_F(qx_keslink, instruction_without_executor_reports_once_each) {
  std::vector<std::string> lines = qx_test_console([&] { ASSERT_NE(assemble("r", "rem\nnop\nrem\n"), nullptr); });
  int reports = 0;
  // A report is three console lines in a row, so the scan looks two lines ahead and stops early
  // enough to stay inside the list.
  for (size_t i = 0; i + 2 < lines.size(); ++i)
    if (lines[i] == "Internal error" && lines[i + 1] == "Line:0" &&
        lines[i + 2] == "In function qx_kes_compilesetreference(), error #0")
      ++reports;
  // The two rem lines are reported and the nop between them is not.
  EXPECT_EQ(reports, 2);
  qx_tkesclass* c = qx_kes_getnamedclass("r");
  // The link fills the empty slot with this executor, so running the class never calls a null
  // pointer.
  EXPECT_EQ(c->instruction[0].executor, qx_kes_execinternalerror);
  lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), -1) << "the run fails"; });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Internal error") << "running it stops the run instead of calling nothing";
}
