// Selection, loops and jumps, the class-binding directives and the braces:
// the lines they generate, how the loops run, and a differential check of
// random structured programs against a reference interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qx_kes.h"
#include "qx_kescompiler.h"
#include "qx_stringarray.h"
#include "qx_test_kescompile.h"
#include "qx_kescompile.h"

namespace {

const char kLoopvariables[] = "dim a,int\ndim b,int\ndim i,int\ndim j,int\ndim n,int\n";
constexpr int32_t kVariableLines = 5;

class qx_kesloop : public qx_test_kescompiler {
 protected:
  // Feeds one source line to the compiler and returns what it expands to, intermediate rewrites
  // included and not just the final instructions. Compiler state such as the label counter and the
  // open blocks carries over from call to call, so the order of the traces in a test matters.
  std::vector<std::string> trace(qx_tkesclass* c, const char* line) {
    std::vector<std::string> out;
    EXPECT_TRUE(qx_test_kestrace(c, line, &out)) << line;
    return out;
  }
};

// Compiles the lines behind the shared declarations and returns the value that the program hands
// to end.
int32_t runloopprogram(const std::string& lines) { return qx_test_kesrunsource(kLoopvariables + lines); }

}  // namespace

// ---- Generated lines ----

TEST_F(qx_kesloop, select_lines) {
  qx_tkesclass* c = prepare(kLoopvariables);
  // A fixed start makes the label numbers predictable. Label 4 becomes the end of the select. The
  // opening if can never be true and has no body; it is there so that the first case can close an
  // if just as later cases do.
  qx_kes_compiler.labelcounter = 4;
  EXPECT_EQ(trace(c, "select a"), std::vector<std::string>({"mov $d127,a", "if(0,!=,0)", "if 0,!=,0",
                                                            "ifnotequ_then 0,0", "ifequ 0,0,const::label@5"}));
  // A case first finishes the arm before it: the goto to label 4 keeps a matched arm from falling
  // into the next one. Label 5 is where a failed previous test lands, and label 7 is where this
  // one goes when the value is not 3.
  EXPECT_EQ(trace(c, "case 3"),
            std::vector<std::string>({"goto const::label@4", "endif", "label label@6", "label label@5",
                                      "if($d127,==,3)", "if $d127,==,3", "ifequ_then $d127,3",
                                      "ifnotequ $d127,3,const::label@7"}));
  // default is an if that always holds, so it is opened and closed like any case.
  EXPECT_EQ(trace(c, "default"), std::vector<std::string>({"goto const::label@4", "endif", "label label@8",
                                                           "label label@7", "if(1,==,1)", "if 1,==,1",
                                                           "ifequ_then 1,1", "ifnotequ 1,1,const::label@9"}));
  // Label 4 comes last, after the final arm is closed, because each arm jumps there.
  EXPECT_EQ(trace(c, "endselect"),
            std::vector<std::string>({"endif", "label label@10", "label label@9", "label label@4"}));
  // Both stacks must be empty again, or a later line would close a block that is no longer open.
  EXPECT_TRUE(qx_kes_compiler.selectstack.empty());
  EXPECT_TRUE(qx_kes_compiler.ifstack.empty());
}

TEST_F(qx_kesloop, while_worked_example) {
  qx_tkesclass* c = prepare(kLoopvariables);
  // With the counter at 10 the loop takes label 10 for its head, 11 for its exit and 12 for
  // continue; the inner if takes 13 and 14. While i is below 3 control falls to the goto for label
  // 14, where the body begins. Otherwise it goes through label 13 to the exit.
  qx_kes_compiler.labelcounter = 10;
  EXPECT_EQ(trace(c, "while i,<,3"),
            std::vector<std::string>({"label label@10", "if(i,<,3)", "if i,<,3", "iflow_then i,3",
                                      "ifgreatequ i,3,const::label@13", "else", "goto const::label@14",
                                      "label label@13", "goto const::label@11", "endif", "label label@14"}));
  EXPECT_EQ(trace(c, "continue"), std::vector<std::string>({"goto const::label@12"}));
  // The continue label stands right before the jump back to the head, so continue tests the
  // condition again.
  EXPECT_EQ(trace(c, "wend"),
            std::vector<std::string>({"label label@12", "goto const::label@10", "label label@11"}));
  // In call form the expansion places the head; it stands once.
  std::vector<std::string> call = trace(c, "while(i,<,3)");
  EXPECT_EQ(call[0], "label label@15");
  EXPECT_EQ(std::count(call.begin(), call.end(), "label label@15"), 1);
}

TEST_F(qx_kesloop, for_and_do_lines) {
  qx_tkesclass* c = prepare(kLoopvariables);
  std::vector<std::string> head = trace(c, "for i,0,>=,3,1");
  ASSERT_GE(head.size(), 6u);
  // Label 0 is the step and label 1 the test. The first goto skips the step, so the loop tests the
  // start value before adding anything. The lines after the sixth belong to the expansion of the
  // if.
  EXPECT_EQ(std::vector<std::string>(head.begin(), head.begin() + 6),
            std::vector<std::string>(
                {"mov i,0", "goto const::label@1", "label label@0", "add i,1", "label label@1", "if i,>=,3"}));
  EXPECT_EQ(trace(c, "break"), std::vector<std::string>({"goto const::label@2"}));
  EXPECT_EQ(trace(c, "continue"), std::vector<std::string>({"goto const::label@3"}));
  EXPECT_EQ(trace(c, "do"), std::vector<std::string>({"label label@6"}));
  // Inside the do, break and continue take the labels of the innermost loop, 7 and 8, and no
  // longer 2 and 3 of the for around it.
  EXPECT_EQ(trace(c, "break"), std::vector<std::string>({"goto const::label@7"}));
  EXPECT_EQ(trace(c, "continue"), std::vector<std::string>({"goto const::label@8"}));
  std::vector<std::string> tail = trace(c, "loopwhile i,!=,0");
  // The continue label comes before the test and the break label after it, so continue evaluates
  // the condition while break skips it.
  EXPECT_EQ(tail.front(), "label label@8");
  EXPECT_EQ(tail.back(), "label label@7");
  // continue in a for lands on label 3 and goes on to the step at label 0, so the counter still
  // advances.
  EXPECT_EQ(trace(c, "next"), std::vector<std::string>({"label label@3", "goto const::label@0", "label label@2"}));
}

// ---- Running ----

TEST_F(qx_kesloop, for_takes_its_comparison_in_two_senses) {
  struct forcase {
    const char* header;
    int32_t passes;
    int32_t last;  // i after the loop
    int32_t sum;   // of i over the passes
  };
  // Without parentheses the comparison says when to stop; with them it says when to go on. So "for
  // i,0,>=,3,1" runs for 0, 1 and 2, while "for i,0,<,3,1" stops before its first pass. Counting
  // from 10 down to 0 makes 11 passes, leaves i at -1 and sums to 55. In the last row n is 4, so i
  // takes 0 and 4 and ends at 8.
  const forcase cases[] = {
      {"for i,0,>=,3,1", 3, 3, 3},     {"for i,0,<,3,1", 0, 0, 0},        {"for(i,0,<,3,1)", 3, 3, 3},
      {"for(i,0,>=,3,1)", 0, 0, 0},    {"for i,10,<,0,-1", 11, -1, 55},   {"for(i,n-1,>=,0,-1)", 4, -1, 6},
      {"for(i,0,<,n*2,n)", 2, 8, 4},
  };
  for (const forcase& f : cases) {
    // A run returns a single number, so the same program is run three times with a different end
    // line.
    std::string program = "n=4\nj=0\n$d100=0\n" + std::string(f.header) + "\nj+=1\n$d100+=i\nnext\n";
    EXPECT_EQ(runloopprogram(program + "end j\n"), f.passes) << f.header;
    EXPECT_EQ(runloopprogram(program + "end i\n"), f.last) << f.header;
    EXPECT_EQ(runloopprogram(program + "end $d100\n"), f.sum) << f.header;
  }
}

TEST_F(qx_kesloop, loops_break_and_continue) {
  struct loopcase {
    const char* program;
    int32_t result;
  };
  // Some results traced: in the nested loops the for counts n = 0 and 1 before its break, twice in
  // each of three while passes, which gives 6. In the do with continue, j grows only while a is 1
  // and the loop ends at a = 3, so 1*10+3 is 13. The while that skips 2 adds 1+3+4+5 = 13. The
  // doubling loop goes 1, 2, 4 and stops at 8.
  const loopcase cases[] = {
      // do runs once even when its condition fails at once.
      {"a=0\nj=0\ndo\nj+=1\nloopwhile a,!=,0\nend j\n", 1},
      {"a=3\ndo\na-=1\nloopwhile(a,>,0)\nend a\n", 0},
      // break in a for nested in a while leaves only the for.
      {"i=0\nj=0\nwhile i,<,3\ni+=1\nfor(n,0,<,10,1)\nif n,==,2\nbreak\nendif\nj+=1\nnext\nwend\nend j\n", 6},
      // continue in a do goes to the test of loopwhile.
      {"a=0\nj=0\ndo\na+=1\nif a,>=,2\ncontinue\nendif\nj+=1\nloopwhile a,<,3\n$d100=j*10\n$d100+=a\nend $d100\n", 13},
      {"a=0\nj=0\nwhile(a,<,5)\na+=1\nif a,==,2\ncontinue\nendif\nj+=a\nwend\nend j\n", 13},
      {"j=0\nfor i,0,>=,5,1\nif i,==,1\ncontinue\nendif\nif i,==,3\nbreak\nendif\nj+=i\nnext\nend j\n", 2},
      // break inside a case leaves the loop around the select.
      {"j=0\nfor(i,0,<,5,1)\nselect i\ncase 2\nbreak\ndefault\nj+=1\nendselect\nnext\nend j\n", 2},
      {"a=1\nwhile a,<,100,and,a,!=,8\na=a*2\nwend\nend a\n", 8},
  };
  for (const loopcase& l : cases) EXPECT_EQ(runloopprogram(l.program), l.result) << l.program;
}

TEST_F(qx_kesloop, select_holds_its_value_in_register_127_of_its_family) {
  // The value 3 is matched by case(a*0+3), which shows that a case in call form takes an
  // expression. The 9 matches no case and reaches default.
  const std::pair<int32_t, int32_t> ints[] = {{1, 10}, {2, 20}, {3, 20}, {9, 99}};
  for (const auto& [value, result] : ints)
    EXPECT_EQ(runloopprogram("a=" + std::to_string(value) +
                         "\nselect a\ncase 1\nb=10\ncase 2\nb=20\ncase(a*0+3)\nb=20\ndefault\nb=99\nendselect\nend b\n"),
              result)
        << value;
  EXPECT_EQ(runloopprogram("$f5=2.5\nselect $f5\ncase 1.5\nb=1\ncase 2.5\nb=2\nendselect\nend b\n"), 2);
  qx_tkesclass* c = prepare(kLoopvariables);
  // The register family follows the selected operand: $f127 for a float register and $a127 for a
  // string address.
  EXPECT_EQ(trace(c, "select $f5")[0], "mov $f127,$f5");
  EXPECT_EQ(trace(c, "select string::x")[0], "mov $a127,string::x");
  // Both selects are still open here, and the case belongs to the inner one. Entry 4 is its
  // comparison, after the four lines that close the previous arm.
  EXPECT_EQ(trace(c, "case 1")[4], "if($a127,==,1)");
}

TEST_F(qx_kesloop, classes_of_objects_rewrite_method_calls) {
  const char* header =
      "classtype win,winrecord\n"
      "declarefunction int,win_show,void,w,int,k\n"
      "type winrecord,nothing\ndim h,int\nendtype\n";
  // w->show(5) becomes a call of win_show with w as first argument and 5 as k. The function
  // returns k, and adding 100 gives 105.
  const char* source =
      "dim w,winrecord\n"
      "$d100=w->show(5)\n"
      "$d100+=100\n"
      "end $d100\n"
      "function win_show,w,k\nreturn k\nendfunction\n";
  qx_tkesclass* c = qx_test_kescompile(std::string(header) + source);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(qx_test_kesrun(c), 105);
  qx_kes_free(c);

  qx_tkesclass* p = prepare(std::string(header) + "dim w,winrecord\nclasstype door,doorrecord\nuseclass x,win\n");
  qx_tkescompiler& k = qx_kes_compiler;
  int32_t w = qx_stringarray_getstringindex(k.classobject, "w");
  ASSERT_GE(w, 0);  // a class-level variable of the record type
  // The stored value is the position of the class type: win was declared first and is 0, door is
  // 1. w got its entry from its record type alone, without a useclass line.
  EXPECT_EQ(qx_stringarray_getuservalue(k.classobject, w), 0);
  EXPECT_EQ(trace(p, "useclass x,door"), std::vector<std::string>());
  int32_t x = qx_stringarray_getstringindex(k.classobject, "x");
  EXPECT_EQ(qx_stringarray_getuservalue(k.classobject, x), 1);  // rebound
  // Binding x again changes its entry in place. A second entry would leave two class types for one
  // name.
  EXPECT_EQ(qx_stringarray_getnextstringindex(k.classobject, x), -1);
  EXPECT_EQ(k.classtyperecord, std::vector<std::string>({"winrecord", "doorrecord"}));
}

// ---- Messages ----

TEST_F(qx_kesloop, failing_forms_and_their_messages) {
  struct failure {
    const char* source;
    const char* message;
    // Counted within source; the declarations placed before it are added when the row is checked.
    int32_t line;
  };
  const failure cases[] = {
      {"select", "Error: 'select', invalid argument", 1},
      {"case 1", "Error: 'case', without select", 1},
      {"select a\ncase 1,2", "Error: 'case', invalid argument", 2},
      {"select a\ncase 1\ndefault\ncase 2", "Error: 'case', used after default", 4},
      {"select a\ncase 1\ndefault\ndefault", "Error: 'default', allready used", 4},
      {"default", "Error: 'default', without select", 1},
      {"select a\ndefault", "Error: 'default', used without case", 2},
      {"select a\ncase 1\ndefault 1", "Error: 'default', invalid argument", 3},
      {"select a\nendselect", "Error: 'endselect', used without case", 2},
      {"endselect", "Error: 'endselect', used without select", 1},
      {"select a\ncase 1\nendselect 1", "Error: 'endselect', invalid argument", 3},
      {"for i,0,<,3", "Error: 'for', invalid argument", 1},
      {"for i,0,=,3,1", "Error: 'if', invalid comparator.", 1},
      {"next", "Error: 'next', without for", 1},
      {"for i,0,>=,3,1\nnext 1", "Error: 'next', invalid argument", 2},
      {"for i,0,>=,3,1\nif a,==,1\nnext", "Error: 'next', 'if' used without 'endif'", 3},
      {"for i,0,>=,3,1\nwhile a,==,1\nnext", "Error: 'next', 'while' used without 'wend'", 3},
      {"for i,0,>=,3,1\ndo\nnext", "Error: 'next', 'while' used without 'wend'", 3},
      {"for i,0,>=,3,1", "Error: 'for' used without 'next'", 1},  // at the loop's own line
      {"while a", "Error: 'while', invalid argument", 1},
      {"while a,<,1,and", "Error: 'while', invalid argument", 1},
      {"wend", "Error: 'wend', without while", 1},
      {"while a,<,1\nwend 1", "Error: 'wend', invalid argument", 2},
      {"while a,<,1\nif a,==,1\nwend", "Error: 'wend', 'if' used without 'endif'", 3},
      {"while a,<,1\nfor i,0,>=,3,1\nwend", "Error: 'wend', 'for' used without 'next'", 3},
      {"while a,<,1\ndo\nwend", "Error: 'wend', 'while' used without 'wend'", 3},
      {"while a,<,1", "Error: 'while' used without 'wend'", 1},
      {"do 1", "Error: 'do', invalid argument", 1},
      {"do\nloopwhile a", "Error: 'while', invalid argument", 2},
      {"loopwhile a,<,1", "Error: 'loopwhile', without do", 1},
      {"do\nif a,==,1\nloopwhile a,<,1", "Error: 'loopwhile', 'if' used without 'endif'", 3},
      {"do\nfor i,0,>=,3,1\nloopwhile a,<,1", "Error: 'loopwhile', 'for' used without 'next'", 3},
      {"do\nwhile a,<,1\nloopwhile a,<,1", "Error: 'loopwhile', 'while' used without 'wend'", 3},
      {"break", "Error: 'break', without 'for', 'while' or 'do' loop", 1},
      {"select a\ncase 1\nbreak", "Error: 'break', without 'for', 'while' or 'do' loop", 3},
      {"continue", "Error: 'continue', without 'for', 'while' or 'do' loop", 1},
      {"do\nbreak 1", "Error: 'break', invalid argument", 2},
      {"do\ncontinue 1", "Error: 'continue', invalid argument", 2},
      {"classtype a", "Error: 'classtype', invalid argument", 1},
      {"useclass w", "Error: 'useclass', invalid argument", 1},
      {"useclass w,nosuchtype", "Error: 'useclass', classtype not found", 1},
      {"{ 1", "Error: '{', invalid argument", 1},
      {"{\n} 1", "Error: }', invalid argument", 2},
      {"}", "Error: '}', without '{'", 1},
      {"{\n{\n}", "Error: '{' used without '}'", 4},
  };
  for (const failure& f : cases) {
    qx_test_kesfailure(kLoopvariables + std::string(f.source), f.message, f.line + kVariableLines);
  }
  // Balanced braces generate nothing.
  qx_tkesclass* c = qx_test_kescompile("{\nmov $d1,1\n{\n}\n}\nend $d1\n");
  ASSERT_NE(c, nullptr);
  // The closing "end 0" is not in the source; it is added behind the program's own last line.
  EXPECT_EQ(qx_test_keslisting(c), std::vector<std::string>({"mov $d1,1", "end $d1", "end 0"}));
}

// ---- Random structured programs against a reference interpreter ----

namespace {

// A statement of a random program: what it writes in Kes and what it does.
struct node {
  enum kind { assign, mix, branch, select, forloop, whileloop, doloop, jump } what = assign;
  // assign sets v[target] to v[source] op constant; mix folds v[source] into h.
  int32_t target = 0, source = 0, constant = 0;
  char op = '+';
  // Conditions: comparisons (variable, comparator, constant) joined by words.
  struct comparison {
    int32_t variable;
    int32_t comparator;
    int32_t constant;
  };
  std::vector<std::vector<comparison>> conditions;  // if: one per branch; loops: one
  std::vector<std::vector<int32_t>> words;           // connecting words of each condition
  // There is one body for each condition or case, and an extra last one for else or default. Loops
  // have exactly one. The bodies own their statements, so a whole program is a tree that is freed
  // with its root.
  std::vector<std::vector<std::unique_ptr<node>>> bodies;
  std::vector<int32_t> cases;  // select values; the last body may be the default
  // callform selects the spelling with parentheses, down makes a for count towards zero, and
  // isbreak tells break from continue.
  bool hasdefault = false, callform = false, down = false, isbreak = false;
  int32_t limit = 0, counter = 0;
};

// The positions are the codes that machine::compare switches on, so an entry moved here must move
// there too. The same holds for kWords and the word codes in machine::test.
const char* const kComparators[] = {"==", "!=", "<", "<=", ">", ">=", "&&", "^^"};
const char* const kWords[] = {"and", "or", "xor"};

// Runs the tree directly and holds what the compiled program holds in its variables: v for v0 to
// v3, h for h, counter for c0 to c11 and r127 for register $d127.
struct machine {
  int32_t v[4] = {0, 0, 0, 0};
  int32_t h = 0, r127 = 0;
  int32_t counter[12] = {};
  // How a statement ended. block passes anything but normal upwards until a loop takes it.
  enum signal { normal, brk, cont };

  static bool compare(int32_t c, int32_t x, int32_t y) {
    switch (c) {
      case 0: return x == y;
      case 1: return x != y;
      case 2: return x < y;
      case 3: return x <= y;
      case 4: return x > y;
      case 5: return x >= y;
      case 6: return (x & y) != 0;
      default: return (x ^ y) != 0;
    }
  }
  // A condition of several comparisons leaves its value in $d127.
  bool test(const std::vector<node::comparison>& c, const std::vector<int32_t>& w) {
    // The words are applied strictly from left to right, without precedence and without skipping a
    // comparison. "true or true and false" is (1|1)&0 = 0, where C rules would give 1.
    int32_t r = compare(c[0].comparator, v[c[0].variable], c[0].constant);
    // A single comparison is a direct jump and leaves $d127 as it was, so r127 must not change
    // here either.
    if (c.size() == 1) return r != 0;
    for (size_t j = 1; j < c.size(); ++j) {
      int32_t t = compare(c[j].comparator, v[c[j].variable], c[j].constant);
      r = w[j - 1] == 0 ? (r & t) : w[j - 1] == 1 ? (r | t) : (r ^ t);
    }
    r127 = r;
    return r != 0;
  }
  signal block(const std::vector<std::unique_ptr<node>>& body) {
    for (const auto& s : body)
      if (signal g = run(*s); g != normal) return g;
    return normal;
  }
  signal run(const node& s) {
    // The sum is formed in 64 bits and cut to 32, which gives the wraparound of the engine's
    // integers without signed overflow in this code.
    auto wrap = [](int64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x)); };
    switch (s.what) {
      case node::assign:
        v[s.target] = s.op == '+' ? wrap(int64_t{v[s.source]} + s.constant)
                    : s.op == '-' ? wrap(int64_t{v[s.source]} - s.constant)
                                  : (v[s.source] ^ s.constant);
        return normal;
      case node::mix:
        h = wrap(int64_t{h} * 3 + v[s.source]);
        return normal;
      case node::branch:
        // Conditions after the first true one are not evaluated, so r127 keeps the value of the
        // last condition of several comparisons that was really tested.
        for (size_t b = 0; b < s.conditions.size(); ++b)
          if (test(s.conditions[b], s.words[b])) return block(s.bodies[b]);
        return s.bodies.size() > s.conditions.size() ? block(s.bodies.back()) : normal;
      case node::select:
        // The value is copied before any body runs, and the copy stays in r127 even if no case
        // matches. When two cases have the same value, the first one wins.
        r127 = v[s.source];
        for (size_t b = 0; b < s.cases.size(); ++b)
          if (r127 == s.cases[b]) return block(s.bodies[b]);
        return s.hasdefault ? block(s.bodies.back()) : normal;
      case node::forloop: {
        // A reference, because the counter outlives the loop. With limit 3 it ends at 3 counting
        // up and at -1 counting down, unless a break leaves it where it was.
        int32_t& i = counter[s.counter];
        for (i = s.down ? s.limit : 0; s.down ? i >= 0 : i < s.limit; i += s.down ? -1 : 1) {
          signal g = block(s.bodies[0]);
          // Only break needs handling: continue has already cut the body short, and the step of
          // the loop follows.
          if (g == brk) break;
        }
        return normal;
      }
      case node::whileloop:
      case node::doloop: {
        int32_t& i = counter[s.counter];
        i = 0;
        bool first = s.what == node::doloop;
        while (first || i < s.limit) {
          first = false;
          // The counter advances before the body, so a continue cannot skip it and each loop is
          // sure to end.
          ++i;
          signal g = block(s.bodies[0]);
          if (g == brk) break;
        }
        return normal;
      }
      case node::jump:
        return s.isbreak ? brk : cont;
    }
    return normal;
  }
};

// Draws random statements that are valid and sure to end. The order of the draws is part of the
// result: one draw more or less changes the program of a given seed.
struct generator {
  std::mt19937 rng;
  // Plain modulo instead of a standard distribution, whose results may differ between libraries. n
  // must be positive; the result lies in 0 to n-1.
  int32_t pick(int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); }

  std::vector<node::comparison> condition(std::vector<int32_t>* words, int32_t most) {
    int32_t k = 1 + pick(most);
    std::vector<node::comparison> c;
    for (int32_t j = 0; j < k; ++j) {
      // Constants from -3 to 3 stay close to the start values, so that comparisons come out both
      // ways.
      c.push_back({pick(4), pick(8), pick(7) - 3});
      if (j) words->push_back(pick(3));
    }
    return c;
  }

  std::vector<std::unique_ptr<node>> body(int32_t depth, int32_t loops) {
    std::vector<std::unique_ptr<node>> out;
    int32_t count = 1 + pick(3);
    // loops is the number of loops around the statement; it is handed down so that jumps appear
    // only where they are legal.
    for (int32_t i = 0; i < count; ++i) out.push_back(statement(depth, loops));
    return out;
  }

  std::unique_ptr<node> statement(int32_t depth, int32_t loops) {
    auto s = std::make_unique<node>();
    // From depth 3 on only assign and mix are left, which ends the recursion. Choice 8, the jump,
    // can be drawn only inside a loop.
    int32_t choice = depth >= 3 ? pick(2) : pick(loops > 0 ? 9 : 8);
    switch (choice) {
      case 0:
        s->what = node::assign;
        s->target = pick(4);
        s->source = pick(4);
        s->constant = pick(9) + 1;
        s->op = "+-^"[pick(3)];
        break;
      case 1:
        s->what = node::mix;
        s->source = pick(4);
        break;
      case 2:
      case 3: {
        s->what = node::branch;
        int32_t branches = 1 + pick(3);
        for (int32_t b = 0; b < branches; ++b) {
          // Each condition gets its list of words even if it stays empty, since both vectors are
          // read with the same index.
          s->words.emplace_back();
          s->conditions.push_back(condition(&s->words.back(), 3));
          s->bodies.push_back(body(depth + 1, loops));
        }
        if (pick(2)) s->bodies.push_back(body(depth + 1, loops));
        s->callform = pick(2);
        break;
      }
      case 4:
        s->what = node::select;
        s->source = pick(4);
        for (int32_t b = 0, n = 1 + pick(3); b < n; ++b) {
          // Values may repeat within a select, which also tests that the first match is taken.
          s->cases.push_back(pick(7) - 3);
          s->bodies.push_back(body(depth + 1, loops));
        }
        s->hasdefault = pick(2);
        if (s->hasdefault) s->bodies.push_back(body(depth + 1, loops));
        break;
      case 5:
        s->what = node::forloop;
        // A limit of 0 is possible and gives an upward loop without a pass; downwards it still
        // runs once, for 0.
        s->limit = pick(4);
        s->down = pick(3) == 0;
        // The downward loop is emitted only in the form without parentheses, so callform stays off
        // for it.
        s->callform = !s->down && pick(2);
        // for uses counters 0 to 2, while 4 to 6 and do 8 to 10, each by depth. Nested loops
        // therefore never share a counter, while loops side by side may, as each sets its own
        // start value.
        s->counter = depth;
        s->bodies.push_back(body(depth + 1, loops + 1));
        break;
      case 6:
      case 7:
        s->what = choice == 6 ? node::whileloop : node::doloop;
        // At least 1, so a while also enters its body.
        s->limit = 1 + pick(3);
        s->counter = 4 + depth + (choice == 7 ? 4 : 0);
        s->callform = pick(2);
        s->bodies.push_back(body(depth + 1, loops + 1));
        break;
      default:
        s->what = node::jump;
        s->isbreak = pick(2);
        break;
    }
    return s;
  }
};

std::string var(int32_t n) { return "v" + std::to_string(n); }
std::string counter(int32_t n) { return "c" + std::to_string(n); }

// Writes the flat list that if and elseif take, for example "v0,<,2,and,v1,==,-1".
std::string conditiontext(const std::vector<node::comparison>& c, const std::vector<int32_t>& w) {
  std::string t;
  for (size_t j = 0; j < c.size(); ++j) {
    if (j) t += std::string(",") + kWords[w[j - 1]] + ",";
    t += var(c[j].variable) + "," + kComparators[c[j].comparator] + "," + std::to_string(c[j].constant);
  }
  return t;
}

// Declared ahead because emit and emitblock call each other.
void emit(const node& s, std::string* out);

void emitblock(const std::vector<std::unique_ptr<node>>& body, std::string* out) {
  for (const auto& s : body) emit(*s, out);
}

// Writes the Kes text of a statement. Each case must mean the same as its counterpart in
// machine::run; a change on one side alone makes the two results differ.
void emit(const node& s, std::string* out) {
  std::string& o = *out;
  switch (s.what) {
    case node::assign:
      o += var(s.target) + "=" + var(s.source) + s.op + std::to_string(s.constant) + "\n";
      break;
    case node::mix:
      o += "h=h*3+" + var(s.source) + "\n";
      break;
    case node::branch:
      for (size_t b = 0; b < s.conditions.size(); ++b) {
        std::string c = conditiontext(s.conditions[b], s.words[b]);
        const char* word = b == 0 ? "if" : "elseif";
        o += s.callform ? std::string(word) + "(" + c + ")\n" : std::string(word) + " " + c + "\n";
        emitblock(s.bodies[b], out);
      }
      if (s.bodies.size() > s.conditions.size()) {
        o += "else\n";
        emitblock(s.bodies.back(), out);
      }
      o += "endif\n";
      break;
    case node::select:
      o += "select " + var(s.source) + "\n";
      for (size_t b = 0; b < s.cases.size(); ++b) {
        o += "case " + std::to_string(s.cases[b]) + "\n";
        emitblock(s.bodies[b], out);
      }
      if (s.hasdefault) {
        o += "default\n";
        emitblock(s.bodies.back(), out);
      }
      o += "endselect\n";
      break;
    case node::forloop: {
      std::string i = counter(s.counter), n = std::to_string(s.limit);
      // The three spellings follow the two senses of the comparison. Down stops once the counter
      // is below 0, the call form goes on while it is below n, and the plain upward form stops at
      // n or above.
      if (s.down) o += "for " + i + "," + n + ",<,0,-1\n";
      else if (s.callform) o += "for(" + i + ",0,<," + n + ",1)\n";
      else o += "for " + i + ",0,>=," + n + ",1\n";
      emitblock(s.bodies[0], out);
      o += "next\n";
      break;
    }
    case node::whileloop:
    case node::doloop: {
      std::string i = counter(s.counter), n = std::to_string(s.limit);
      std::string test = i + ",<," + n;
      // The reset stands before the loop and the increment is the first line of its body, just
      // where the reference does them.
      o += i + "=0\n";
      o += s.what == node::whileloop ? (s.callform ? "while(" + test + ")\n" : "while " + test + "\n") : "do\n";
      o += i + "+=1\n";
      emitblock(s.bodies[0], out);
      if (s.what == node::whileloop) o += "wend\n";
      else o += s.callform ? "loopwhile(" + test + ")\n" : "loopwhile " + test + "\n";
      break;
    }
    case node::jump:
      o += s.isbreak ? "break\n" : "continue\n";
      break;
  }
}

}  // namespace

TEST_F(qx_kesloop, random_structured_programs_agree_with_the_reference) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    generator g{std::mt19937(seed)};
    // The program is drawn before the start values, from the same generator; swapping the two
    // would change what each seed tests.
    std::vector<std::unique_ptr<node>> program = g.body(0, 0);
    machine m;
    std::string source = "dim h,int\n";
    for (int32_t v = 0; v < 4; ++v) {
      m.v[v] = g.pick(7) - 3;
      source += "dim " + var(v) + ",int\n" + var(v) + "=" + std::to_string(m.v[v]) + "\n";
    }
    // As many as the reference has counters; they are all declared, whether the program uses them
    // or not.
    for (int32_t c = 0; c < 12; ++c) source += "dim " + counter(c) + ",int\n";
    // The reference starts with r127 at 0, and a program may end without ever writing the
    // register.
    source += "$d127=0\n";
    m.block(program);
    emitblock(program, &source);
    // The four variables and $d127 are folded into h, so the one number that end returns reflects
    // the whole final state.
    source += "h=h*3+v0\nh=h*3+v1\nh=h*3+v2\nh=h*3+v3\nh=h*3+$d127\nend h\n";
    int32_t expected = m.h;
    // The same folding on the reference side, in unsigned arithmetic so that overflow wraps as it
    // does in the compiled program.
    for (int32_t v = 0; v < 4; ++v) expected = static_cast<int32_t>(static_cast<uint32_t>(expected) * 3u + static_cast<uint32_t>(m.v[v]));
    expected = static_cast<int32_t>(static_cast<uint32_t>(expected) * 3u + static_cast<uint32_t>(m.r127));
    std::vector<std::string> messages;
    qx_tkesclass* c = qx_test_kescompile(source, &messages);
    ASSERT_NE(c, nullptr) << source << (messages.empty() ? "" : messages[0] + "\n" + messages[2]);
    // The seed and the source are printed on a mismatch, which is enough to repeat the failing
    // program alone.
    EXPECT_EQ(qx_test_kesrun(c), expected) << "seed " << seed << "\n" << source;
    qx_kes_free(c);
  }
}
