// The conditional statements: the lines each stage generates, how the
// compiled tests decide against a reference evaluation, and the messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "qx_kes.h"
#include "qx_kescompiler.h"
#include "qx_stringarray.h"
#include "qx_test_kescompile.h"
#include "qx_kescompile.h"

namespace {

// Four declarations on four source lines. The failure table counts its lines after these and adds
// 4, so a declaration added here must change that offset too.
const char kIfvariables[] = "dim a,int\ndim b,int\ndim c,int\ndim i,int\n";

// Two views of the same lowering. pushed calls one handler and shows only what it generates, while
// trace goes through the test compiler and also shows the later stages. For "if a,==,1", pushed
// would stop at "ifequ_then a,1", and trace goes on to "ifnotequ a,1,const::label@0".
class qx_kesif : public qx_test_kescompiler {
 protected:
  // The lines one handler pushes, in compile order (not lowered further).
  std::vector<std::string> pushed(qx_tkesclass* c, const char* line) {
    char keyword[512];
    qx_kes_getfield(keyword, line, 0);
    // The keyword only selects the handler's row; the handler still gets the whole line and reads
    // the arguments itself. A result of 1 counts as success.
    EXPECT_EQ(qx_kes_getkeywordhandler(qx_kes_getkeywordrow(keyword))(c, line, 1), 1) << line;
    std::vector<std::string> out;
    // Reading until the call gives nonzero also uses the generated lines up, so the next pushed in
    // the same test starts with none of these left.
    char text[512];
    while (qx_kes_getinsertedline(text) == 0) out.emplace_back(text);
    return out;
  }
  // Unlike pushed, the line takes full effect on the compiler: blocks open and close, and label
  // numbers are used up. Later lines in a test depend on that.
  std::vector<std::string> trace(qx_tkesclass* c, const char* line) {
    std::vector<std::string> out;
    EXPECT_TRUE(qx_test_kestrace(c, line, &out)) << line;
    return out;
  }
  // Gives the instruction index a label stands at, or -1 for an unknown name. Two unknown names
  // therefore compare equal, so a test must first check that one of them exists.
  int32_t labelindex(qx_tkesclass* c, const char* name) {
    int32_t l = qx_stringarray_getstringindex(c->labelname, name);
    return l < 0 ? -1 : c->label[l].index;
  }
};

// A program of the variables, then the lines; its result.
int32_t runifprogram(const std::string& lines) { return qx_test_kesrunsource(kIfvariables + lines); }

}  // namespace

TEST_F(qx_kesif, worked_example_stage_by_stage) {
  qx_tkesclass* c = prepare(kIfvariables);
  struct step {
    const char* line;
    std::vector<std::string> lines;
    // The blocks open after the line, as label numbers: next is where a false condition jumps, end
    // is where a finished branch jumps.
    std::vector<qx_tkesifblock> stack;
  };
  // The if takes labels 0 and 1 for next and end. The elseif places 0 and takes 2 as the new next,
  // while end stays 1. The else places 2 but leaves it in the block, and the endif then has only
  // label 1 to place.
  const step steps[] = {
      {"if a,==,1", {"ifequ_then a,1", "ifnotequ a,1,const::label@0"}, {{0, 1}}},
      {"nop", {}, {{0, 1}}},
      {"elseif a,<,5",
       {"goto const::label@1", "label label@0", "elseiflow_then a,5", "ifgreatequ a,5,const::label@2"},
       {{2, 1}}},
      {"nop", {}, {{2, 1}}},
      {"else", {"goto const::label@1", "label label@2"}, {{2, 1}}},
      {"nop", {}, {{2, 1}}},
      {"endif", {"label label@1"}, {}},
  };
  for (const step& s : steps) {
    EXPECT_EQ(trace(c, s.line), s.lines) << s.line;
    // Must stop the test on a mismatch, because the loop below indexes both stacks by the expected
    // size.
    ASSERT_EQ(qx_kes_compiler.ifstack.size(), s.stack.size()) << s.line;
    for (size_t i = 0; i < s.stack.size(); ++i) {
      EXPECT_EQ(qx_kes_compiler.ifstack[i].next, s.stack[i].next) << s.line;
      EXPECT_EQ(qx_kes_compiler.ifstack[i].end, s.stack[i].end) << s.line;
    }
  }
  // Labels 0, 1 and 2 were handed out; else and endif take no new number.
  EXPECT_EQ(qx_kes_compiler.labelcounter, 3);
}

TEST_F(qx_kesif, conditions_of_several_comparisons_chain_into_d127) {
  qx_tkesclass* c = prepare(kIfvariables);
  EXPECT_EQ(pushed(c, "if a,==,1,or,b,>,2"), std::vector<std::string>({"if2(a,==,1,or,b,>,2)"}));
  // The first comparison stores 1 or 0 in $d127, the second is combined into it by an instruction
  // named after the joining word, and one plain if then tests the outcome.
  EXPECT_EQ(pushed(c, "if2 a,==,1,or,b,>,2"),
            std::vector<std::string>({"if(a,==,1)", "$d127=1", "else", "$d127=0", "endif", "if(b,>,2)", "or $d127,1",
                                      "else", "or $d127,0", "endif", "if($d127,!=,0)"}));
  // An elseif2 needs an open block. The labels expected below are 0 and 1, which also shows that
  // the two pushed calls above used up no label numbers.
  trace(c, "if a,==,1");
  // The old branch is closed before the condition is evaluated. Otherwise the code computing $d127
  // would sit inside the previous branch and be skipped when that branch is not taken.
  EXPECT_EQ(pushed(c, "elseif2 a,==,1,xor,b,==,2"),
            std::vector<std::string>({"goto const::label@1", "label label@0", "if2(a,==,1,xor,b,==,2)", "$d127=1",
                                      "else", "$d127=0", "endif", "elseif($d127,==,1)"}));
  EXPECT_EQ(pushed(c, "if a,<>,b"), std::vector<std::string>({"ifnotequ_then a,b"}));
}

TEST_F(qx_kesif, elseif_closes_the_branch_once_whichever_stage_meets_it) {
  // Some of these spellings are lowered through another elseif form, so more than one stage could
  // emit the closing goto and label. The counts of 1 below catch a second closing.
  for (const char* elseif : {"elseif a,==,2", "elseif(a,==,2)", "elseif2 a,==,1,or,b,==,2",
                             "elseif2(a,==,1,or,b,==,2)", "elseifequ_then a,2"}) {
    qx_tkesclass* c = prepare(kIfvariables);
    trace(c, "if a,==,1");
    std::vector<std::string> lines = trace(c, elseif);
    ASSERT_GE(lines.size(), 2u) << elseif;
    EXPECT_EQ(lines[0], "goto const::label@1") << elseif;
    EXPECT_EQ(lines[1], "label label@0") << elseif;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "label label@0"), 1) << elseif;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "goto const::label@1"), 1) << elseif;
    // Ends the compilation, with its block still open, and frees the class, so that the next
    // spelling starts again at label 0.
    qx_kes_free(qx_kes_finishprecompilation());
  }
}

TEST_F(qx_kesif, empty_block_places_both_labels_at_one_instruction) {
  qx_tkesclass* c = prepare(kIfvariables);
  trace(c, "if a,==,1");
  trace(c, "endif");
  trace(c, "nop");
  // Without this check the comparison below would also pass if neither label existed, as -1 equals
  // -1.
  EXPECT_GE(labelindex(c, "label@0"), 0);
  EXPECT_EQ(labelindex(c, "label@0"), labelindex(c, "label@1"));
}

TEST_F(qx_kesif, finished_class_keeps_one_label_per_jump_target) {
  // Both blocks end at one instruction: four labels placed there, two named
  // by jumps, one left.
  qx_tkesclass* c = qx_test_kescompile(std::string(kIfvariables) +
                                       "if a,==,1\nif b,==,2\n$d100=1\nendif\nendif\nend $d100\n");
  ASSERT_NE(c, nullptr);
  // The outer if took labels 0 and 1, the inner one 2 and 3. The inner endif comes first, so
  // label@2 is the one kept, and the outer jump, generated with label@0, now names it.
  EXPECT_EQ(qx_test_keslisting(c), std::vector<std::string>({"ifnotequ a,1,label@2", "ifnotequ b,2,label@2",
                                                             "mov $d100,1", "end $d100", "end 0"}));
  ASSERT_EQ(c->nblabel, 1);
  EXPECT_STREQ(qx_stringarray_getstring(c->labelname, 0), "label@2");
  // Instruction 3 is "end $d100", after the two compares and the mov.
  EXPECT_EQ(c->label[0].index, 3);
  EXPECT_EQ(qx_stringarray_getstringindex(c->labelname, "label@0"), -1);
  // The merged jumps still land there.
  qx_kes_setvariableint(qx_kes_getnamedvariable(c, "a"), 1);
  qx_kes_setvariableint(qx_kes_getnamedvariable(c, "b"), 2);
  EXPECT_EQ(qx_test_kesrun(c), 1);
  qx_kes_setvariableint(qx_kes_getnamedvariable(c, "b"), 3);
  // The call takes a variable index, and $d100 is at 300. The 7 is put there beforehand so that
  // the result shows the mov was skipped: had it run, the result would be 1.
  qx_kes_setvariableint(3 * 100, 7);  // $d100
  EXPECT_EQ(qx_test_kesrun(c), 7);
}

TEST_F(qx_kesif, comparators_decide_as_the_reference) {
  struct comparator {
    const char* text;
    // A plain function pointer is enough because the lambdas below capture nothing.
    bool (*holds)(int32_t, int32_t);
  };
  const comparator comparators[] = {
      {"==", [](int32_t x, int32_t y) { return x == y; }},    {"!=", [](int32_t x, int32_t y) { return x != y; }},
      {"<>", [](int32_t x, int32_t y) { return x != y; }},    {"<", [](int32_t x, int32_t y) { return x < y; }},
      {"<=", [](int32_t x, int32_t y) { return x <= y; }},    {">", [](int32_t x, int32_t y) { return x > y; }},
      {">=", [](int32_t x, int32_t y) { return x >= y; }},    {"||", [](int32_t x, int32_t y) { return (x | y) != 0; }},
      {"!|", [](int32_t x, int32_t y) { return (x | y) == 0; }}, {"&&", [](int32_t x, int32_t y) { return (x & y) != 0; }},
      {"!&", [](int32_t x, int32_t y) { return (x & y) == 0; }}, {"^^", [](int32_t x, int32_t y) { return (x ^ y) != 0; }},
      {"!^", [](int32_t x, int32_t y) { return (x ^ y) == 0; }},
  };
  // Covers less, equal and greater, mixed and negative signs, and cases for the bit tests: 0,0 is
  // the one pair where || fails, and 4,3 are both nonzero but share no bit, so && fails.
  const std::pair<int32_t, int32_t> pairs[] = {{1, 2}, {2, 2}, {3, 2}, {0, 0}, {5, -5}, {-7, -3}, {4, 3}};
  for (const comparator& m : comparators) {
    // One bit of the result per pair, the first pair highest.
    std::string lines = "$d100=0\n";
    // For "<" only 1,2 and -7,-3 hold, which gives the bits 1000010, so the program must return
    // 66.
    int32_t expected = 0;
    for (const auto& [x, y] : pairs) {
      lines += "a=" + std::to_string(x) + "\nb=" + std::to_string(y) + "\n$d100=$d100*2\n";
      lines += std::string("if a,") + m.text + ",b\n$d100+=1\nendif\n";
      expected = expected * 2 + (m.holds(x, y) ? 1 : 0);
    }
    EXPECT_EQ(runifprogram(lines + "end $d100\n"), expected) << m.text;
  }
  // Floats compare as floats.
  EXPECT_EQ(runifprogram("$f2=1.5\n$d100=0\nif $f2,<,2.5\n$d100=1\nendif\nif $f2,>,1.25\n$d100+=2\nendif\nend $d100\n"), 3);
}

TEST_F(qx_kesif, several_comparisons_combine_left_to_right) {
  for (int32_t bits = 0; bits < 8; ++bits) {
    const bool x = bits & 1, y = bits & 2, z = bits & 4;
    // A false comparison leaves its variable at 0, so the elseif2 on a and b being 0 is exactly
    // "neither x nor y". The 99 in $d127 would show up in the result if no condition overwrote it.
    std::string lines = "a=" + std::to_string(x ? 1 : 0) + "\nb=" + std::to_string(y ? 2 : 0) + "\nc=" +
                        std::to_string(z ? 3 : 0) + "\n$d127=99\n$d100=0\n";
    // ((a=1 or b=2) and c=3), with no precedence of and over or.
    lines += "if a,==,1,or,b,==,2,and,c,==,3\n$d100=1\nelseif2 a,==,0,and,b,==,0\n$d100=2\nelse\n$d100=3\nendif\n";
    // Packs branch and $d127 into one number. With only a set, the result must be 30; if and bound
    // tighter than or, the first branch would run and give 11.
    lines += "$d100=$d100*10\n$d100+=$d127\nend $d100\n";
    const int32_t branch = ((x || y) && z) ? 1 : (!x && !y) ? 2 : 3;
    // $d127 holds the truth value of the last condition evaluated.
    const int32_t last = branch == 1 ? 1 : branch == 2 ? 1 : 0;
    EXPECT_EQ(runifprogram(lines), branch * 10 + last) << bits;
  }
}

TEST_F(qx_kesif, elseif_after_else_tests_at_the_end_of_the_else_branch) {
  // With 3 the else branch has already stored 2 when the elseif matches and replaces it with 3.
  // With 5 nothing matches and the 2 stays.
  const std::pair<int32_t, int32_t> cases[] = {{1, 1}, {3, 3}, {5, 2}};
  for (const auto& [value, result] : cases)
    EXPECT_EQ(runifprogram("a=" + std::to_string(value) +
                         "\nif a,==,1\n$d100=1\nelse\n$d100=2\nelseif a,==,3\n$d100=3\nendif\nend $d100\n"),
              result)
        << value;
}

TEST_F(qx_kesif, failing_forms_and_their_messages) {
  struct failure {
    const char* source;
    const char* message;
    int32_t line;  // after the four variables
    // The source text expected in the third message; null leaves it unchecked.
    const char* quoted;
  };
  // One comparison plus eight more makes nine, which must be refused. The table keeps a pointer
  // into this string, so it must not change or go away while the cases run.
  std::string nine = "if a,==,1";
  for (int32_t k = 0; k < 8; ++k) nine += ",and,a,==,1";
  // A second else places label@0 again, hence the label error. An unknown joining word such as xx
  // is not caught by the if itself: it becomes the name of a generated instruction, which then
  // fails.
  const failure cases[] = {
      {"if a,=,1", "Error: 'if', invalid comparator.", 1, "if a,=,1"},
      {"if a,==,1,and", "Error: 'if', invalid argument", 1, nullptr},
      {"if", "Error: 'if', invalid argument", 1, nullptr},
      {nine.c_str(), "Error: 'if', invalid argument", 1, nullptr},
      {"if2 a,==,1,and,b,==,2,or,c,==,3", "Error: 'if2', invalid argument", 1, nullptr},
      {"ifequ_then a", "Error: 'ifequ_then', invalid argument", 1, nullptr},
      {"ifnotxor_then a,b,c", "Error: 'ifnotxor_then', invalid argument", 1, nullptr},
      {"elseif a,==", "Error: 'elseif', invalid argument", 1, nullptr},
      {"elseif a,==,1", "Error: 'elseif', without if", 1, nullptr},
      {"if a,==,1\nelseif a,=,1", "Error: 'elseif', invalid comparator.", 2, nullptr},
      {"if a,==,1\nelseif3 a,==,1", "Error: 'elseif3', invalid argument", 2, nullptr},
      {"elseif2 a,==,1,or,b,==,2", "Error: 'elseif2', without if", 1, nullptr},
      {"elseifequ_then a,1", "Error: 'elseifequ_then', without if", 1, nullptr},
      {"if a,==,1\nelseiflow_then a", "Error: 'elseiflow_then', invalid argument", 2, nullptr},
      {"else", "Error: 'else', without if", 1, nullptr},
      {"if a,==,1\nelse 1", "Error: 'else', invalid argument", 2, nullptr},
      {"endif", "Error: 'endif', without if", 1, nullptr},
      {"if a,==,1\nendif 1", "Error: 'endif', invalid argument", 2, nullptr},
      {"if a,==,1\nelse\nelse", "Error: 'label', label_name error", 3, "label label@0"},
      {"if a,==,1\nfor i,0,>=,3,1\nendif\nnext", "Error: 'endif', 'for' used without 'next'", 3, "endif"},
      {"if a,==,1\nwhile a,==,1\nendif", "Error: 'endif', 'while' used without 'wend'", 3, nullptr},
      {"if a,==,1\ndo\nendif", "Error: 'endif', 'while' used without 'wend'", 3, nullptr},
      // A generated line fails with its own text and the statement's line.
      {"nop\nif a,==,1,xx,b,==,2", "Error: Syntax error", 2, "xx $d127,1"},
      {"if a,==,zz", "Error: Argument undefined: zz", 1, "ifnotequ a,zz,const::label@0"},
  };
  for (const failure& f : cases) {
    std::vector<std::string> messages = qx_test_kesfailure(kIfvariables + std::string(f.source), f.message, f.line + 4);
    if (f.quoted) {
      ASSERT_GE(messages.size(), 3u) << f.source;
      EXPECT_EQ(messages[2], f.quoted) << f.source;
    }
  }
  // A nesting error empties the loop's stack: the end does not report the
  // loop again, only the block left open.
  std::vector<std::string> messages;
  // Here the source has no next, unlike the similar case in the table, so a loop still on the
  // stack would be reported at the end.
  qx_test_kescompile(kIfvariables + std::string("if a,==,1\nfor i,0,>=,3,1\nendif\n"), &messages);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Error: 'for' used without 'next'"), 0);
  // The failed endif did not close its block, so the if is still open when the source ends and is
  // reported once.
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Error: 'if_then' used without 'endif'"), 1);
}
