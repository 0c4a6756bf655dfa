// The Kes compiler from source text to a running class: the compile loop,
// expression lowering, instruction parsers, functions and data, and the
// messages of every failing form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "qx_file.h"
#include "qx_kes.h"
#include "qx_kescompiler.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_kescompile.h"
#include "qx_winbox.h"
#include "qx_kescompile.h"

namespace {

// Lines an expansion pushed, in the order they compile.
std::vector<std::string> expanded(qx_tkesclass* c, const char* line, int32_t* result = nullptr) {
  // The lowered lines wait in the compiler's own pending list, and the loop takes them out until
  // none is left, so the next call starts empty. The return code is passed back separately,
  // because an empty list alone does not tell an untouched line from a refused one.
  int32_t r = qx_kes_expandexpression(c, line);
  if (result) *result = r;
  std::vector<std::string> out;
  char text[512];
  while (qx_kes_getinsertedline(text) == 0) out.emplace_back(text);
  return out;
}

class qx_kescompile : public qx_test_kescompiler {};

}  // namespace

// ---- End to end ----

TEST_F(qx_kescompile, empty_source_is_one_end) {
  qx_tkesclass* c = qx_test_kescompile("");
  ASSERT_NE(c, nullptr);
  // The compiler closes the code with an "end 0" of its own. It also follows an explicit end or
  // return in the listings below, so expected listings must count it.
  EXPECT_EQ(qx_test_keslisting(c), std::vector<std::string>({"end 0"}));
}

TEST_F(qx_kescompile, expression_runs_left_to_right_with_the_lines_it_lists) {
  qx_tkesclass* c = qx_test_kescompile("$d5=2+3*4\nreturn $d5\n");
  ASSERT_NE(c, nullptr);
  // There is no operator precedence: $d1 collects the running value, so 2+3 gives 5 and 5*4 gives
  // 20, where the usual rules would give 14. The result reaches $d5 only in the last step.
  EXPECT_EQ(qx_test_keslisting(c), std::vector<std::string>(
                            {"mov $d1,2", "add $d1,3", "mul $d1,4", "mov $d5,$d1", "return $d5", "end 0"}));
  EXPECT_EQ(qx_test_kesrun(c), 20);
  EXPECT_EQ(c->instruction[0].line, 1);
  EXPECT_EQ(c->instruction[4].line, 2);
}

TEST_F(qx_kescompile, declared_function_runs_with_its_head_and_tail) {
  const char* source =
      "declarefunction int,sq,int,x\n"
      "$d5=sq(7)\n"
      "end $d5\n"
      "function sq,x\n"
      "dim r,int\n"
      "r=x*x\n"
      "return r\n"
      "endfunction\n";
  qx_tkesclass* c = qx_test_kescompile(source);
  ASSERT_NE(c, nullptr);
  // The caller pushes 7, and the head saves $d64 on top of it, which is why the argument is then
  // read with "get $d64,1", one below the top. The local r gets $d65 in the same way. "return r"
  // puts 49 in register 0 and jumps to sq@end, where the registers are restored in reverse order,
  // "pop 0" drops the argument and ret leaves. Any push without its pop would make ret or the
  // caller work on a shifted stack.
  EXPECT_EQ(qx_test_keslisting(c), std::vector<std::string>({"pushreg 1", "callfunction sq,7", "popreg 1", "mov $d5,$d0",
                                                  "end $d5", "push $d64", "get $d64,1", "push $d65", "mov $d1,$d64",
                                                  "mul $d1,$d64", "mov $d65,$d1", "setreg 0,$d65", "goto sq@end", "pop $d65",
                                                  "pop $d64", "pop 0", "ret", "end 0"}));
  // Both stack tops are noted before the run and must be the same after it, which shows that the
  // call removed its argument, its saved registers and its call entry.
  int32_t data = qx_kes_machine.datatop, call = qx_kes_machine.calltop;
  EXPECT_EQ(qx_test_kesrun(c), 49);
  EXPECT_EQ(qx_kes_machine.datatop, data);
  EXPECT_EQ(qx_kes_machine.calltop, call);
}

TEST_F(qx_kescompile, extern_function_binds_by_name_and_survives_save_and_load) {
  const char* source =
      "declareexternfunction int,test_add,int,a,int,b\n"
      "$d3=test_add(2,40)\n"
      "end $d3\n";
  qx_tkesclass* c = qx_test_kescompile(source);
  ASSERT_NE(c, nullptr);
  // The first instruction is already the call: a host function gets its arguments directly,
  // without the pushreg and popreg that surround a script call.
  EXPECT_EQ(qx_test_keslisting(c)[0], "callcfunction test_add,2,40");
  auto add = [] {
    int32_t a = 0, b = 0;
    qx_kes_getargumentint(0, &a);
    qx_kes_getargumentint(1, &b);
    return a + b;
  };
  qx_kes_registerintfunction(c, "test_add", add);
  EXPECT_EQ(qx_test_kesrun(c), 42);

  qx_test_folder folder;
  std::string path = folder.folder + "add.kex";
  ASSERT_EQ(qx_kes_save(c, path.c_str()), 0);
  // The compiled class is freed before the file is read, so the second run can rely only on what
  // was saved. The loaded class is a new object, and the host function is registered on it again
  // before it runs.
  qx_kes_free(c);
  qx_tkesclass* loaded = qx_kes_load(path.c_str());
  ASSERT_NE(loaded, nullptr);
  qx_kes_registerintfunction(loaded, "test_add", add);
  EXPECT_EQ(qx_test_kesrun(loaded), 42);
}

TEST_F(qx_kescompile, compile_by_file_name_takes_source_text) {
  qx_test_folder folder;
  std::string path = folder.folder + "prog.kes";
  // The line has a trailing comment and ends in a carriage return and line feed; neither may reach
  // the compiled operands.
  qx_test_writefile(path, qx_test_bytes("$d1=6*7 ; the answer\r\nreturn $d1\r\n"));
  qx_tkesclass* c = qx_kes_compile(path.c_str());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(qx_test_kesrun(c), 42);
  std::string broken = folder.folder + "broken.kes";
  qx_test_writefile(broken, qx_test_bytes("mov $d1\n"));
  // The failed compile reports on the console, so the call runs inside the capture. The message is
  // searched for among the captured lines instead of being expected at a fixed place.
  std::vector<std::string> messages = qx_test_console([&] { EXPECT_EQ(qx_kes_compile(broken.c_str()), nullptr); });
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Error: 'mov', invalid argument"), messages.end());
}

TEST_F(qx_kescompile, quoted_operands_are_texts) {
  // A quoted operand stands for its own characters even when a constant has that name: "hi" must
  // give hi and not the constant's value x. The second text holds a dot, which must not be taken
  // for a member access.
  const char* source =
      "conststring hi,\"x\"\n"
      "mov $a1,\"hi\"\n"
      "mov $a2,\"1.lmd\"\n"
      "end 0\n";
  qx_tkesclass* c = qx_test_kescompile(source);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(qx_test_keslisting(c)[0], "mov $a1,string::hi");
  EXPECT_EQ(qx_test_keslisting(c)[1], "mov $a2,string::1.lmd");
  qx_test_kesrun(c);
  // Variables are numbered three to a register, in the order $d, $f, $a, so $a1 is 3*1+2 = 5 and
  // $a2 is 8. The stored value is a 32-bit handle that qx_from32 turns back into a pointer.
  EXPECT_STREQ(static_cast<const char*>(qx_from32(qx_kes_getvariablevoid(3 * 1 + 2))), "hi");
  EXPECT_STREQ(static_cast<const char*>(qx_from32(qx_kes_getvariablevoid(3 * 2 + 2))), "1.lmd");
  std::vector<std::string> messages;
  // The source line is 6+504+1 = 511 characters, which still fits a 512-byte buffer. Spelled with
  // string:: in place of the two quotes, as in the listing above, it would need 517.
  EXPECT_EQ(qx_test_kescompile("push \"" + std::string(504, 'x') + "\"\n", &messages), nullptr);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0], "Error: Line too long");
}

// ---- Worked examples of the lowering ----

TEST_F(qx_kescompile, expansion_golden_lines) {
  struct golden {
    const char* line;
    std::vector<std::string> lines;
  };
  qx_tkesclass* c = prepare(
      "dim x,int\ndim a,int\ndim b,int\ndim y,int\ndim z,int\n"
      "declarefunction int,f,int,p\ndeclarefunction nothing,g,int,p\n");
  ASSERT_NE(c, nullptr);
  // Temporaries are numbered by nesting: the outer expression works in $d1, an argument or a
  // parenthesis in $d2 and up. A script call saves the temporaries in use with pushreg and returns
  // its value in register 0. A negative number is passed on whole, while a minus before a variable
  // needs a neg on a copy, so that the variable keeps its value.
  const golden cases[] = {
      {"x=5", {"mov x,5"}},
      {"x=a+b*2", {"mov $d1,a", "add $d1,b", "mul $d1,2", "mov x,$d1"}},
      {"y=-z", {"mov $d1,z", "neg $d1", "mov y,$d1"}},
      {"y=-3", {"mov y,-3"}},
      {"x+=f(3)", {"pushreg 1", "f 3", "popreg 1", "add x,$d0"}},
      {"g(a+1)", {"mov $d2,a", "add $d2,1", "g $d2"}},
      {"x=(a+b)*2", {"mov $d2,a", "add $d2,b", "mov $d1,$d2", "mul $d1,2", "mov x,$d1"}},
      {"if(a+1,==,b)", {"mov $d2,a", "add $d2,1", "if $d2,==,b"}},
  };
  for (const golden& g : cases) EXPECT_EQ(expanded(c, g.line), g.lines) << g.line;
  // Starting from 7 shows that the 0 really comes from the call. A line that is already a plain
  // instruction leaves nothing pending.
  int32_t r = 7;
  EXPECT_TRUE(expanded(c, "mov $d0,5", &r).empty());
  EXPECT_EQ(r, 0);
}

// Harder lines: strictly left to right whatever the operators, a minus in
// front, parentheses inside parentheses, calls of several arguments and
// calls inside calls, operators inside quotes, floats, members and scoped
// names; the temporaries follow the type of what they hold.
TEST_F(qx_kescompile, tricky_expressions_lower_to_these_lines) {
  struct golden {
    const char* line;
    std::vector<std::string> lines;
    // Set for lines the lowering must refuse. Their list of lines is empty too, so a refused line
    // may not leave a half-finished expansion behind to be compiled.
    bool error;
  };
  qx_tkesclass* c = prepare(
      "type pair,nothing\ndim lo,int\ndim f,float32\nendtype\n"
      "dim x,int\ndim a,int\ndim b,int\ndim u,float\ndim v,float\ndim p,pair\ndim s,string\n"
      "declarefunction int,f2,int,p,int,q\ndeclarefunction float,h,float,p\n"
      "declarefunction nothing,g,int,p\ndeclarefunction int,k3,int,p,float,q,int,r\n");
  ASSERT_NE(c, nullptr);
  // With a=7 and b=2 the first row runs 7-2=5, 5*2=10, 10+7=17, 17/3=5, 5%2=1. A leading minus
  // belongs to the first operand alone, and one after another operator is refused. In the sum of
  // two f2 calls, the first result is moved from $d0 to $d1 before the second call overwrites
  // register 0, and that call saves registers 1 to 4, since the arguments of the first have used
  // up to 4. A float target makes the temporaries $f, even when the first operand is an int.
  const golden cases[] = {
      {"x=a-b*2+a/3%b",
       {"mov $d1,a", "sub $d1,b", "mul $d1,2", "add $d1,a", "div $d1,3", "mod $d1,b", "mov x,$d1"},
       false},
      {"x=a&b|1^a<b>1",
       {"mov $d1,a", "and $d1,b", "or $d1,1", "xor $d1,a", "sal $d1,b", "sar $d1,1", "mov x,$d1"},
       false},
      {"x=-a+b", {"mov $d1,a", "neg $d1", "add $d1,b", "mov x,$d1"}, false},
      {"x=-(a+b)*2", {"mov $d2,a", "add $d2,b", "mov $d1,$d2", "neg $d1", "mul $d1,2", "mov x,$d1"}, false},
      {"x=((a+b)*(a-b))",
       {"mov $d3,a", "add $d3,b", "mov $d2,$d3", "mov $d4,a", "sub $d4,b", "mul $d2,$d4", "mov x,$d2"},
       false},
      {"x=(((a)))", {"mov x,a"}, false},
      {"x=a-(b-(a-(b-1)))",
       {"mov $d1,a", "mov $d2,b", "mov $d3,a", "mov $d4,b", "sub $d4,1", "sub $d3,$d4", "sub $d2,$d3", "sub $d1,$d2",
        "mov x,$d1"},
       false},
      {"x+=a*(b+1)", {"mov $d1,a", "mov $d2,b", "add $d2,1", "mul $d1,$d2", "add x,$d1"}, false},
      {"x-=f2(a,b)", {"pushreg 1", "f2 a,b", "popreg 1", "sub x,$d0"}, false},
      {"x=f2(a+1,b*2)+f2(b,a)",
       {"mov $d3,a", "add $d3,1", "mov $d4,b", "mul $d4,2", "pushreg 1", "f2 $d3,$d4", "popreg 1", "mov $d1,$d0",
        "pushreg 1", "pushreg 2", "pushreg 3", "pushreg 4", "f2 b,a", "popreg 4", "popreg 3", "popreg 2", "popreg 1",
        "add $d1,$d0", "mov x,$d1"},
       false},
      {"x=f2(f2(a,b),f2(b,a))",
       {"pushreg 1", "pushreg 2", "f2 a,b", "popreg 2", "popreg 1", "mov $d3,$d0", "pushreg 1", "pushreg 2",
        "pushreg 3", "f2 b,a", "popreg 3", "popreg 2", "popreg 1", "mov $d4,$d0", "pushreg 1", "f2 $d3,$d4", "popreg 1",
        "mov x,$d0"},
       false},
      {"x=k3(a,u,b)", {"pushreg 1", "k3 a,u,b", "popreg 1", "mov x,$d0"}, false},
      {"x=k3(a-1,u*2.5,(b))",
       {"mov $d3,a", "sub $d3,1", "mov $f4,u", "mul $f4,2.5", "pushreg 1", "k3 $d3,$f4,b", "popreg 1", "mov x,$d0"},
       false},
      {"u=v*1.5-u/0.25", {"mov $f1,v", "mul $f1,1.5", "sub $f1,u", "div $f1,0.25", "mov u,$f1"}, false},
      {"u=h(v+2.0)*u",
       {"mov $f3,v", "add $f3,2.0", "pushreg 1", "h $f3", "popreg 1", "mov $f1,$f0", "mul $f1,u", "mov u,$f1"},
       false},
      {"u=-v", {"mov $f1,v", "neg $f1", "mov u,$f1"}, false},
      {"u=-2.5", {"mov u,-2.5"}, false},
      {"u=x+v", {"mov $f1,x", "add $f1,v", "mov u,$f1"}, false},
      {"g(\"a+b*(c)\")", {"g \"a+b*(c)\""}, false},
      {"s=\"x-y\"", {}, true},
      {"g(f2(1,2))", {"pushreg 1", "f2 1,2", "popreg 1", "mov $d2,$d0", "g $d2"}, false},
      {"x=p.lo+a", {"mov $d1,p.lo", "add $d1,a", "mov x,$d1"}, false},
      {"u=p.f*v", {"mov $f1,p.f", "mul $f1,v", "mov u,$f1"}, false},
      {"p.lo=a+b", {"mov $d1,a", "add $d1,b", "mov p.lo,$d1"}, false},
      {"x=const::a+b", {"mov $d1,const::a", "add $d1,b", "mov x,$d1"}, false},
      {"if(a*2,==,b-1)", {"mov $d2,a", "mul $d2,2", "mov $d3,b", "sub $d3,1", "if $d2,==,$d3"}, false},
      {"if(f2(a,b),<,x)", {"pushreg 1", "f2 a,b", "popreg 1", "mov $d2,$d0", "if $d2,<,x"}, false},
      {"x=f2( a , b )", {"pushreg 1", "f2 a,b", "popreg 1", "mov x,$d0"}, false},
      {"x=(a+b", {}, true},
      {"x=a+", {}, true},
      {"x=f2(a,(b)", {}, true},
      {"x=a+-b", {}, true},
  };
  for (const golden& g : cases) {
    // The error flag lives in the shared compiler state and outlasts a call. Without the reset,
    // each row after a refused one would look refused too.
    qx_kes_compiler.error = 0;
    std::vector<std::string> got = expanded(c, g.line);
    EXPECT_EQ(got, g.lines) << g.line;
    EXPECT_EQ(qx_kes_compiler.error != 0, g.error) << g.line;
  }
  qx_kes_compiler.error = 0;
}

TEST_F(qx_kescompile, for_header_lines) {
  qx_tkesclass* c = prepare("dim i,int\n");
  // A fixed start makes the label names predictable: 7 is the step, 8 the test and 9 the way out.
  // The first pass jumps over the step straight to the test, so i is compared at 0 before it is
  // ever raised. The counter moves on by four, to 11, although only three labels appear in these
  // lines.
  qx_kes_compiler.labelcounter = 7;
  int32_t r = 0;
  EXPECT_EQ(expanded(c, "for(i,0,<,10,1)", &r),
            std::vector<std::string>({"i=0", "goto const::label@8", "label label@7", "i+=1", "label label@8",
                                      "if(i,<,10)", "else", "goto const::label@9", "endif"}));
  EXPECT_EQ(r, -1);
  EXPECT_EQ(qx_kes_compiler.labelcounter, 11);
  // The loop's first label number stays on the stack while the loop is open; it is what the other
  // labels of this loop were counted from.
  EXPECT_EQ(qx_kes_compiler.forstack, std::vector<int32_t>({7}));
}

TEST_F(qx_kescompile, function_head_and_tail_golden_lines) {
  const char* source =
      "declarefunction nothing,f,int,a,float,b\n"
      "function f,a,b\n"
      "dim n,int\n"
      "dim s,string\n"
      "mov n,a\n"
      "mov $f1,b\n"
      "mov $a1,s\n"
      "endfunction\n";
  qx_tkesclass* c = qx_test_kescompile(source);
  ASSERT_NE(c, nullptr);
  // Registers are counted from 64 for each type: a is $d64, b $f64, n $d65 and s $a64. The
  // arguments were pushed as a, b; after the two saves $d64 is at depth 0 and $f64 at 1, so b is
  // read at 2 and a at 3. The string local also gets storage from pushstring, released by
  // popstring before $a64 is restored. One "pop 0" drops each argument.
  EXPECT_EQ(qx_test_keslisting(c), std::vector<std::string>({"push $f64", "push $d64", "get $f64,2", "get $d64,3", "push $d65",
                                                  "push $a64", "pushstring $a64", "mov $d65,$d64", "mov $f1,$f64",
                                                  "mov $a1,$a64", "popstring", "pop $a64", "pop $d65", "pop $d64",
                                                  "pop $f64", "pop 0", "pop 0", "ret", "end 0"}));
  EXPECT_EQ(qx_kes_getlabeladress(c, "f"), 0);
  // f@end names the start of the tail, the popstring at index 10, and not the ret. A return that
  // jumps there still releases the string and restores the registers.
  EXPECT_EQ(qx_kes_getlabeladress(c, "f@end"), 10);
}

// ---- Instruction forms ----

TEST_F(qx_kescompile, every_instruction_form_and_its_message) {
  for (int32_t op = 0; op < qx_kesop_count; ++op) {
    const std::string name = qx_kesinstr_getname(op);
    // Finds the smallest operand count the instruction accepts. The loop has no upper bound, so it
    // needs an opcode for which some count is valid.
    int32_t count = 0;
    while (!qx_kesinstr_isvalidcount(op, count)) ++count;
    // The parser needs both a class and a function name, so two operands are used whatever the
    // count check accepts.
    if (op == qx_kesop_callkesfunction) count = 2;
    auto line = [&](int32_t n) {
      std::string l = name;
      for (int32_t k = 0; k < n; ++k) l += (k ? "," : " ") + std::string("$d1");
      return l;
    };
    qx_tkesclass* c = prepare();
    int32_t before = c->nbinstruction;
    std::vector<std::string> messages = qx_test_console([&] {
      EXPECT_EQ(qx_kes_getkeywordhandler(op)(c, line(count).c_str(), 1), 1) << name;
    });
    EXPECT_TRUE(messages.empty()) << name;
    // A rem is accepted without producing an instruction; the other opcodes add exactly one.
    EXPECT_EQ(c->nbinstruction - before, op == qx_kesop_rem ? 0 : 1) << name;
    if (op == qx_kesop_rem || op == qx_kesop_nop || op == qx_kesop_ret) continue;

    // One operand too many (or too few for the calls).
    std::string wrong = op == qx_kesop_callfunction || op == qx_kesop_callcfunction || op == qx_kesop_callkesfunction
                            ? line(count - 1)
                            : line(count + 1);
    std::string expected = "Error: '" + name + "', invalid argument";
    if (op == qx_kesop_goto || op == qx_kesop_gosub) expected = "Error: '" + name + "', label does not exist";
    if (op == qx_kesop_callfunction || op == qx_kesop_callkesfunction) expected = "Error: '" + name + "', fonction does not exist";
    if (op == qx_kesop_callcfunction) expected = "Error: 'callcfunction', fonction_name not found";
    // The handler returns 0 on failure and reports three console lines: the message, the line
    // number it was given, here 7, and the instruction text as it was passed in.
    messages = qx_test_console([&] { EXPECT_EQ(qx_kes_getkeywordhandler(op)(c, wrong.c_str(), 7), 0) << name; });
    ASSERT_EQ(messages.size(), 3u) << name;
    EXPECT_EQ(messages[0], expected);
    EXPECT_EQ(messages[1], "Line:7");
    EXPECT_EQ(messages[2], wrong);
    qx_kes_finishprecompilation();
  }
}

TEST_F(qx_kescompile, keyword_table_rows) {
  // The lookup ignores case: the upper-case spelling finds the row of "mov".
  EXPECT_EQ(qx_kes_getkeywordrow("MOV"), 20);
  EXPECT_EQ(qx_kes_getkeywordrow("callcfunction"), 76);
  EXPECT_EQ(qx_kes_getkeywordrow("resetlinecounter"), 77);
  // Row and opcode are different numbers here: row 77 holds opcode 79, and rows 78 and 79 hold 77
  // and 78. Code that has a row must go through qx_kes_getkeywordopcode instead of using the row
  // as the opcode.
  EXPECT_EQ(qx_kes_getkeywordopcode(77), 79);
  EXPECT_EQ(qx_kes_getkeywordopcode(78), 77);
  EXPECT_EQ(qx_kes_getkeywordopcode(79), 78);
  EXPECT_EQ(qx_kes_getkeywordrow("endstringblock"), 97);
  EXPECT_EQ(qx_kes_getkeywordrow("define"), 98);
  EXPECT_EQ(qx_kes_getkeywordrow("if8"), 121);
  EXPECT_EQ(qx_kes_getkeywordrow("useclass"), 169);
  EXPECT_EQ(qx_kes_getkeywordrow("}"), 171);
  EXPECT_STREQ(qx_kes_getkeyword(171), "}");
  for (int32_t row = 0; row < QX_KES_NBKEYWORD; ++row) EXPECT_NE(qx_kes_getkeywordhandler(row), nullptr) << row;
  // Looking up each keyword must lead back to its own row. A keyword entered twice would fail
  // here, because the lookup can give only one of its rows.
  for (int32_t row = 0; row < QX_KES_NBKEYWORD; ++row)
    EXPECT_EQ(qx_kes_getkeywordrow(qx_kes_getkeyword(row)), row) << row;
}

// ---- Compile errors ----

TEST_F(qx_kescompile, compile_errors) {
  struct failure {
    const char* source;
    const char* message;
    int32_t line;
  };
  const failure cases[] = {
      {"foo 1,2", "Error: Syntax error", 1},
      {"mov $d0", "Error: 'mov', invalid argument", 1},
      {"nop\ngoto", "Error: 'goto', label does not exist", 2},
      {"goto nowhere", "Error: Argument undefined: nowhere", 1},
      {"callfunction", "Error: 'callfunction', fonction does not exist", 1},
      {"callcfunction nothere", "Error: 'callcfunction', function not found.", 1},
      {"callfunction nothere", "Error: 'callfunction' argument undefined: nothere", 1},
      {"x=(a+b", "Error: Lexical expression error found", 1},
      {"s=\"hi\"", "Error: Using invalid type", 1},
      {"enddef", "Error: enddef without ifdef / ifndef", 1},
      {"elsedef", "Error: elsedef without ifdef / ifndef", 1},
      {"ifdef", "Error: 'ifdef', invalid argument", 1},
      {"endstringblock", "Error: 'endstringblock', used without stringblock", 1},
      {"endgroup", "Error: 'endgroup', without 'group'", 1},
      {"group a", "Error: 'group' used without 'endgroup'", 2},
      {"label $d1", "Error: 'label', label_name error", 1},
      {"label 12", "Error: 'label', label_name error", 1},
      {"label a\nlabel a", "Error: 'label', label_name error", 2},
      {"declarefunction int", "Error: 'declarefunction', invalid argument", 1},
      {"declarekesexternfunction nothing,f,nothing,x,nothing,y", "Error: 'declarekesexternfunction', param typeerror", 1},
      {"declarefunction nothing,f,int", "Error: 'declarefunction', param name not present error", 1},
      {"declarefunction nothing,f,blob,x", "Error: 'declarefunction', param type not valid.", 1},
      {"declarefunction blob,f", "Error: 'declarefunction', invalid returntype error", 1},
      {"function f", "Error: 'function', function not declared.", 1},
      {"declarefunction nothing,f,int,a,int,b\nfunction f,a", "Error: 'function', invalid argument", 2},
      {"declarefunction nothing,f\nfunction f\nfunction f", "Error: 'function', can not be used in a function", 3},
      {"declarefunction nothing,f\nfunction f", "Error: 'function' used without 'endfunction'", 3},
      {"endfunction", "Error: 'endfunction', with no starting 'function'.", 1},
      {"dim x", "Error: 'dim', invalid argument.", 1},
      {"dim x,blob", "Error: 'dim', invalid argument 2, must be a valid type.", 1},
      {"dim x,int\ndim x,int", "Error: 'dim', name error.", 2},
      {"declarefunction nothing,f\nfunction f\nret\ndim y,int", "Error: 'dim', must be used at the begining of a function.", 4},
      {"conststring a", "Error: 'conststring', invalid argument", 1},
      {"labeldata a,b", "Error: 'labeldata', invalid argument", 1},
      {"dataint ,1", "Error: 'dataint', invalid argument", 1},
      {"datastring", "Error: 'datastring', invalid argument", 1},
      {"resetlinecounter 100\nfoo", "Error: Syntax error", 101},
      {"if a,==,b", "Error: Argument undefined: a", 1},
      {"for(i,0,<,10)", "Error: 'for', invalid argument", 1},
      {"case(1)", "Error: 'case', without select", 1},
      // A register index written as a number is checked where it is written.
      {"setreg 128,1", "Error: 'setreg', invalid argument", 1},
      {"nop\npushreg -1", "Error: 'pushreg', invalid argument", 2},
      {"define R,200\npopreg R", "Error: 'popreg', invalid argument", 2},
      // A loop left open is reported at the line that opened it.
      {"$d1=0\n$d2=0\n$d3=0\nwhile $d1,<,3\n$d1+=1\n$d2+=1\n$d3+=1", "Error: 'while' used without 'wend'", 4},
      {"while 1,==,1\nwhile 2,==,2\nwend\nnop", "Error: 'while' used without 'wend'", 1},
      {"nop\nfor $d1,0,<,3,1\nnop", "Error: 'for' used without 'next'", 2},
      {"nop\nnop\ndo\nnop", "Error: 'do' used without 'loopwhile'", 3},
  };
  for (const failure& f : cases) qx_test_kesfailure(f.source, f.message, f.line);
  // The first and the last register set compile.
  EXPECT_EQ(qx_test_kesrunsource("setreg 127,5\npushreg 0\npopreg 127\nend $d127"), 0);
}

// Every shape an argument can take, in the statement form («take 0,x») and
// the call form («take(0,x)»), given to an instruction, an engine function,
// a script function and a condition: a form either passes the value the
// shape stands for or refuses the line when it compiles. The statement form
// takes one name or one number; an expression there is refused where it
// stands rather than read as the constant it is not ($d1+5 was 0, 5-3 was 5).
TEST_F(qx_kescompile, every_argument_shape_in_both_forms) {
  // "takes" means that the line compiles and passes the value on. "refused" accepts whatever error
  // stops the compile, while "expression" asks for the exact message together with the operand it
  // names.
  enum form { takes, refused, expression };  // expression: "Argument is an expression"
  struct shape {
    const char* text;
    int32_t value;        // what it stands for (v is 10, p.lo 3, K 7, E "2+3")
    form statement, call;
    const char* spelled;  // the operand refused as an expression
  };
  // The spelled operand is the one after defines are replaced, so E is reported as "2+3". Even the
  // call form refuses E, though it lowers v+5: the sum appears only once the define is replaced,
  // too late to be lowered. The value column matters only where a form is taken; in the other rows
  // it just fills {n} in the condition.
  const shape shapes[] = {
      {"7", 7, takes, takes, ""},
      {"-7", -7, takes, takes, ""},
      {"0x10", 16, takes, takes, ""},
      {"v", 10, takes, takes, ""},
      {"$d40", 10, takes, takes, ""},
      {"K", 7, takes, takes, ""},
      {"sizeof::int", 4, takes, takes, ""},
      {"p.lo", 3, takes, takes, ""},
      {"v+5", 15, expression, takes, "v+5"},
      {"$d40+5", 15, expression, takes, "$d40+5"},
      {"-v", -10, expression, takes, "-v"},
      {"v*2+1", 21, expression, takes, "v*2+1"},
      {"5-3", 2, expression, takes, "5-3"},
      {"(v)", 10, refused, takes, ""},
      {"(v+5)*2", 30, refused, takes, ""},
      {"same(0,v)", 10, refused, takes, ""},
      {"E", 5, expression, expression, "2+3"},
      {"+5", 5, expression, refused, "+5"},
      {"~5", -6, expression, refused, "~5"},
      {"v-", 0, expression, refused, "v-"},
      {"nothing_here", 0, refused, refused, ""},
  };
  // The callee's line in each form ({x} the shape, {n} the value it stands
  // for); each leaves what it was given in $d0, a condition 1 when it held.
  struct callee {
    const char* name;
    const char* statement;
    const char* call;
  };
  // The tested shape is placed second in the three calls and first in the condition. For v+5 the
  // condition becomes "if(v+5,==,15)", which must hold and leave 1.
  const callee callees[] = {
      {"instruction", "mov $d0,{x}", "mov($d0,{x})"},
      {"engine function", "take 0,{x}", "take(0,{x})"},
      {"script function", "same 0,{x}", "same(0,{x})"},
      {"condition", "if {x},==,{n}\n$d0=1\nelse\n$d0=0\nendif", "if({x},==,{n})\n$d0=1\nelse\n$d0=0\nendif"},
  };
  // Gives the names the values the table counts on. The variable p is pointed at the data cell
  // before p.lo is written, because the member is stored where p points. $d0 starts at -99, a
  // value no shape stands for, so a call that leaves it untouched cannot pass.
  const std::string head =
      "define K,7\ndefine E,2+3\ntype pair,nothing\ndim lo,int\nendtype\ndim v,int\ndim p,pair\n"
      "declareexternfunction int,take,int,a,int,b\ndeclarefunction int,same,int,a,int,b\n"
      "labeldata cell\ndataint 0\nv=10\n$d40=10\nmov p,cell\np.lo=3\n$d0=-99\n";
  const int32_t line = static_cast<int32_t>(std::count(head.begin(), head.end(), '\n')) + 1;
  const std::string tail = "\nend $d0\nfunction same,a,b\nreturn b\nendfunction\n";
  auto take = [] {
    int32_t b = 0;
    qx_kes_getargumentint(1, &b);
    return b;
  };
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the pattern
    // itself cannot be replaced again without end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
    return text;
  };
  for (const shape& s : shapes)
    for (const callee& k : callees)
      for (bool statement : {true, false}) {
        const form expected = statement ? s.statement : s.call;
        const std::string written =
            replace(replace(statement ? k.statement : k.call, "{n}", std::to_string(s.value)), "{x}", s.text);
        SCOPED_TRACE(std::string(k.name) + ": " + written);
        std::vector<std::string> messages;
        qx_tkesclass* c = qx_test_kescompile(head + written + tail, &messages);
        if (expected == takes) {
          ASSERT_NE(c, nullptr) << (messages.empty() ? "" : messages[0]);
          // The host function is bound for each class that compiles, also for those that never
          // call it, which keeps one path for all callees.
          qx_kes_registerintfunction(c, "take", take);
          // The condition leaves 1 when the comparison held; the other callees leave the value
          // itself in $d0.
          EXPECT_EQ(qx_test_kesrun(c), std::string(k.name) == "condition" ? 1 : s.value);
          qx_kes_free(c);
          continue;
        }
        EXPECT_EQ(c, nullptr);
        // The check above does not stop the test, so a class that compiled against expectation is
        // still freed here.
        if (c) qx_kes_free(c);
        ASSERT_GE(messages.size(), 2u);
        if (expected == expression) EXPECT_EQ(messages[0], std::string("Error: Argument is an expression: ") + s.spelled);
        else EXPECT_EQ(messages[0].rfind("Error: ", 0), 0u) << messages[0];
        EXPECT_EQ(messages[1], "Line:" + std::to_string(line));
      }
  // A number's own signs are no expression: the minus in front, and an
  // exponent's sign in a decimal number.
  qx_tkesclass* c = qx_test_kescompile("mov $f5,-1.5e-3\nmov $f6,2.5E+2\nend 0\n");
  ASSERT_NE(c, nullptr);
  qx_test_kesrun(c);
  EXPECT_FLOAT_EQ(qx_kes_getvariablefloat(3 * 5 + 1), -0.0015f);
  EXPECT_FLOAT_EQ(qx_kes_getvariablefloat(3 * 6 + 1), 250.0f);
  qx_kes_free(c);
}

// Parentheses nested as deep as a line allows lower level by level and
// compute; each level lowers on the stack of the one around it.
TEST_F(qx_kescompile, parentheses_nested_as_deep_as_a_line_allows) {
  for (int32_t depth : {1, 60, 250}) {
    // At depth 250 the line has 4+250+3+250+2 = 509 characters, just inside the limit of 511. The
    // value is (1+2)*3 = 9 at each depth; losing the inner result on the way out would change it.
    const std::string line = "$d1=" + std::string(depth, '(') + "1+2" + std::string(depth, ')') + "*3";
    ASSERT_LE(line.size(), 511u);
    EXPECT_EQ(qx_test_kesrunsource(line + "\nend $d1"), 9) << "depth " << depth;
  }
}

TEST_F(qx_kescompile, too_many_parameters_or_locals) {
  std::string decl = "declarefunction nothing,f";
  std::string head = "function f";
  // 65 parameters are one more than the 64 registers of a type that a function has for itself,
  // $d64 to $d127. The names run from aa to cm, so none occurs twice.
  for (int32_t i = 0; i < 65; ++i) {
    std::string name{static_cast<char>('a' + i / 26), static_cast<char>('a' + i % 26)};
    decl += ",int," + name;
    head += "," + name;
  }
  std::vector<std::string> messages;
  EXPECT_EQ(qx_test_kescompile(decl + "\n" + head + "\n", &messages), nullptr);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0], "Error: 'function', too many parameters");
  std::string locals = "declarefunction nothing,g\nfunction g\n";
  // The 64 float locals fill $f64 to $f127, and the one added afterwards finds no register left.
  for (int32_t i = 0; i < 64; ++i) locals += "dim v" + std::to_string(i) + ",float\n";
  EXPECT_EQ(qx_test_kescompile(locals + "dim last,float\n", &messages), nullptr);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0], "Error: 'dim', too many locals");
}

TEST_F(qx_kescompile, conditional_compilation_and_string_blocks) {
  // X and Y are both undefined. The inner ifdef has to be counted even inside the skipped part:
  // otherwise its enddef would close the outer block, and the elsedef would stand alone. Only the
  // 3 is compiled.
  qx_tkesclass* c = qx_test_kescompile(
      "ifdef X\nmov $d0,1\nifdef Y\nmov $d0,2\nenddef\nelsedef\nmov $d0,3\nenddef\n"
      "stringblock msg\nsay \"hi\" ; here\nendstringblock\nend $d0\n");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(qx_test_keslisting(c), std::vector<std::string>({"mov $d0,3", "end $d0", "end 0"}));
  EXPECT_EQ(qx_test_kesrun(c), 3);
  // A string block takes 512 bytes however short its text is, and keeps the text as written: the
  // quotes and the ";" with what follows it stay in.
  ASSERT_EQ(c->bytesize, 512);
  EXPECT_STREQ(reinterpret_cast<const char*>(c->byteblock), "say \"hi\" ; here");
}

TEST_F(qx_kescompile, data_tables) {
  qx_tkesclass* c = qx_test_kescompile(
      "conststring abc,xyz\ndim buf,string\nlabeldata cells\ndataint 1,0x10,2.9\ndatafloat 1.5\n"
      "labeldatabyte bytes\ndatabyte 300,-1\ndatastring hello\nend 0\n");
  ASSERT_NE(c, nullptr);
  // "xyz" takes 4 bytes with its closing zero, and the string variable a fixed 512.
  EXPECT_EQ(c->stringsize, 4 + 512);
  ASSERT_EQ(c->nbword, 4);
  EXPECT_EQ(c->wordblock[0], 1u);
  EXPECT_EQ(c->wordblock[1], 16u);
  // dataint cuts the fraction off, so 2.9 is stored as 2. datafloat stores the bit pattern of the
  // number in the same kind of 32-bit word.
  EXPECT_EQ(c->wordblock[2], 2u);
  EXPECT_EQ(c->wordblock[3], qx_fbits(1.5f));
  ASSERT_EQ(c->bytesize, 2 + 512);
  // databyte keeps the low eight bits: 300 is 256+44 and gives 44, and -1 gives 255. The string
  // starts right behind these two bytes, without padding.
  EXPECT_EQ(c->byteblock[0], 44);
  EXPECT_EQ(c->byteblock[1], 255);
  EXPECT_STREQ(reinterpret_cast<const char*>(c->byteblock + 2), "hello");
}

TEST_F(qx_kescompile, class_level_variables_and_unused_local_warning) {
  std::vector<std::string> messages;
  qx_tkesclass* c = qx_test_kescompile(
      "dim counter,int\ncounter=41\ncounter+=1\nend counter\n"
      "declarefunction nothing,f\nfunction f\ndim idle,int\nendfunction\n",
      &messages);
  ASSERT_NE(c, nullptr);
  // A variable declared outside functions is found under the class name and "::", here
  // kes::counter.
  EXPECT_GE(qx_kes_getnamedvariable(c, "kes::counter"), 0);
  EXPECT_EQ(qx_test_kesrun(c), 42);
  ASSERT_FALSE(messages.empty());
  // A warning does not stop the compile: the class exists and has run, although a message was
  // reported.
  EXPECT_EQ(messages[0], "Warning: 'endfunction', local variable not used: idle.");
}

// ---- Differential check against a reference evaluator ----

namespace {

// A random program: locals and expressions over them, evaluated by the
// compiled class and by this reference, strictly left to right with 32-bit
// wrapping and the machine's rules (division and remainder by 0 give 0,
// shifts by the low five bits).
struct reference {
  std::mt19937 rng;
  // value[i] is what local v followed by i holds at this point of the generated program. It must
  // be updated with each assignment written to the text.
  std::vector<int32_t> value;

  int32_t apply(char op, int32_t a, int32_t b) {
    // Sums, differences and products are formed unsigned, because signed overflow is undefined in
    // C++, while unsigned arithmetic wraps at 32 bits as the machine does.
    uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    switch (op) {
      case '+': return static_cast<int32_t>(ua + ub);
      case '-': return static_cast<int32_t>(ua - ub);
      case '*': return static_cast<int32_t>(ua * ub);
      // INT32_MIN / -1 has no 32-bit result and may trap on the host, so it is answered before
      // dividing: the wrapped result is INT32_MIN itself.
      case '/': return b == 0 || (a == INT32_MIN && b == -1) ? (b == 0 ? 0 : a) : a / b;
      // The remainder by -1 is 0 for any number, and answering it here also avoids INT32_MIN % -1,
      // which is undefined.
      case '%': return b == 0 || b == -1 ? 0 : a % b;
      case '&': return a & b;
      case '|': return a | b;
      case '^': return a ^ b;
      // Only the low five bits of the count are used, so a shift by 33 moves by 1 and a negative
      // count is still in range.
      case '<': return static_cast<int32_t>(ua << (ub & 31));
      default: return a >> (ub & 31);
    }
  }

  // An operand: a number, a local, or a parenthesised expression.
  std::string operand(int32_t depth, int32_t* v) {
    // At depth 0 only numbers and locals can be picked. That ends the recursion between operand
    // and expression, so parentheses nest at most as deep as the first call allows.
    int32_t pick = static_cast<int32_t>(rng() % (depth > 0 ? 3 : 2));
    if (pick == 0) {
      *v = static_cast<int32_t>(rng() % 1000);
      return std::to_string(*v);
    }
    if (pick == 1) {
      size_t i = rng() % value.size();
      *v = value[i];
      return "v" + std::to_string(i);
    }
    std::string e = "(" + expression(depth - 1, v) + ")";
    return e;
  }

  std::string expression(int32_t depth, int32_t* v) {
    static const char kOps[] = "+-*/%&|^<>";
    std::string e = operand(depth, v);
    int32_t terms = 1 + static_cast<int32_t>(rng() % 4);
    // Text and value grow together: each operator is applied to the running value as soon as it is
    // written, which is the strict left-to-right order of the compiler. For "2+3*4" the value goes
    // 2, 5, 20.
    for (int32_t t = 0; t < terms; ++t) {
      char op = kOps[rng() % 10];
      int32_t w;
      std::string o = operand(depth, &w);
      e += op + o;
      *v = apply(op, *v, w);
    }
    return e;
  }
};

}  // namespace

TEST_F(qx_kescompile, random_programs_agree_with_the_reference) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    // The seed alone decides the program, so a failing seed can be run again and gives the same
    // source.
    reference r{std::mt19937(seed), {}};
    std::string body;
    int32_t nlocals = 2 + static_cast<int32_t>(r.rng() % 5);
    for (int32_t i = 0; i < nlocals; ++i) body += "dim v" + std::to_string(i) + ",int\n";
    for (int32_t i = 0; i < nlocals; ++i) {
      // Start values lie between -100 and 99, so negative numbers are assigned as well.
      r.value.push_back(static_cast<int32_t>(r.rng() % 200) - 100);
      body += "v" + std::to_string(i) + "=" + std::to_string(r.value.back()) + "\n";
    }
    int32_t expected = 0;
    for (int32_t s = 0; s < 6; ++s) {
      size_t target = r.rng() % r.value.size();
      int32_t v;
      // The expression is evaluated before its target is updated, because it may read the target's
      // old value, as in "v1=v1*3+v0".
      std::string e = r.expression(2, &v);
      body += "v" + std::to_string(target) + "=" + e + "\n";
      r.value[target] = v;
      expected = v;
      // Now and then through a call of a script function.
      if (s == 3) {
        // The extra line always writes v0, whatever the target was: a value of 10 gives 2*10+1 =
        // 21. Later statements may use v0, so the reference has to be updated at this point too.
        body += "v0=twice(v" + std::to_string(target) + ")+1\n";
        r.value[0] = static_cast<int32_t>(static_cast<uint32_t>(v) * 2u + 1u);
        expected = r.value[0];
      }
    }
    // The statements run inside main, so their locals live in the saved registers, and the call to
    // twice is a call within a call. If twice failed to restore the registers it uses, main's
    // locals would change and the results differ.
    std::string source = "declarefunction int,twice,int,a\n"
                         "declarefunction int,main\n"
                         "$d9=main()\nend $d9\n"
                         "function main\n" +
                         body + "return v" + std::to_string(0) + "\nendfunction\n" +
                         "function twice,a\ndim t,int\nt=a*2\nreturn t\nendfunction\n";
    // main returns v0, which need not be the local assigned last, so the value followed in the
    // loop is replaced here.
    expected = r.value[0];
    std::vector<std::string> messages;
    qx_tkesclass* c = qx_test_kescompile(source, &messages);
    ASSERT_NE(c, nullptr) << source << (messages.empty() ? "" : messages[0]);
    EXPECT_EQ(qx_test_kesrun(c), expected) << "seed " << seed << "\n" << source;
    qx_kes_free(c);
  }
}

// ---- Lines and fields ----

TEST_F(qx_kescompile, comment_and_separator_rules) {
  struct readcase {
    const char* text;
    const char* out;
  };
  const readcase cases[] = {
      {"mov $d0,1 ; note */ x", "mov $d0,1  x"},
      {"/* it's */ mov $d0,1", ""},
      {"a # b", "a "},
      {"a\tb // c", "a b "},
      {"mov $d0,1", "mov $d0,1"},                      // nothing to strip
      {"mov $a0,\"x y\",'z'", "mov $a0,\"x y\",'z'"},
      {"mov $a0,\"x;y\" ; z", "mov $a0,\"x;y\" "},   // a quoted ";" is text
      {"a\rb", "a"},
      {"a\nb", "a"},                                  // a line feed inside ends the line
  };
  for (const readcase& r : cases) {
    qx_ttexteditor* d = qx_winbox_texteditornew();
    qx_winbox_texteditorinsertline(d, r.text, 0, 0, 0);
    char out[512];
    int32_t index = 0;
    EXPECT_EQ(qx_kes_readwbtexteditorline(d, out, &index), 0);
    EXPECT_STREQ(out, r.out) << r.text;
    EXPECT_EQ(index, 1);
    qx_winbox_texteditorfree(d);
  }
  {
    // Past 511 characters the rest of a document line is dropped.
    const std::string plain(600, 'p');
    qx_ttexteditor* d = qx_winbox_texteditornew();
    qx_winbox_texteditorinsertline(d, plain.c_str(), 0, 0, 0);
    char out[512];
    int32_t index = 0;
    EXPECT_EQ(qx_kes_readwbtexteditorline(d, out, &index), 0);
    EXPECT_EQ(std::string(out), plain.substr(0, 511));
    qx_winbox_texteditorfree(d);
  }
  char out[512];
  int32_t at = 0;
  // Unlike the document reader above, the reader for text in memory keeps the "#" as an ordinary
  // character.
  EXPECT_EQ(qx_kes_readvirtualline("a # b\n", 6, out, &at), 0);
  EXPECT_STREQ(out, "a # b");
  const std::string longline(600, 'x');
  at = 0;
  // The raw reader drops nothing from a long line: it hands out 511 characters, then the remaining
  // 600-511 = 89, and -1 after that. The position in "at" carries the state between the calls.
  EXPECT_EQ(qx_kes_readvirtualrawline(longline.c_str(), 600, out, &at), 0);
  EXPECT_EQ(std::strlen(out), 511u);
  EXPECT_EQ(qx_kes_readvirtualrawline(longline.c_str(), 600, out, &at), 0);
  EXPECT_EQ(std::strlen(out), 89u);
  EXPECT_EQ(qx_kes_readvirtualrawline(longline.c_str(), 600, out, &at), -1);

  // UTF-16: the memory reader knows only ";", the file reader also "//"
  // but not "#"; both advance two bytes per unit.
  const std::u16string wide = u"a # b;c\nd // e\n";
  char16_t wout[512];
  at = 0;
  EXPECT_EQ(qx_kes_unicodereadvirtualline(wide.data(), static_cast<int32_t>(wide.size() * 2), wout, &at), 0);
  EXPECT_EQ(std::u16string(wout), u"a # b");
  // The position counts bytes and goes past the dropped comment and the line feed: "a # b;c" and
  // its line feed are 8 units, so 16 bytes.
  EXPECT_EQ(at, 16);
  EXPECT_EQ(qx_kes_unicodereadvirtualline(wide.data(), static_cast<int32_t>(wide.size() * 2), wout, &at), 0);
  EXPECT_EQ(std::u16string(wout), u"d // e");
  {
    qx_test_folder folder;
    std::string path = folder.folder + "wide.txt";
    std::vector<uint8_t> bytes;
    // Each unit is written low byte first and without a byte order mark, so the reader meets the
    // text at offset 0.
    for (char16_t u : wide) {
      bytes.push_back(static_cast<uint8_t>(u & 0xFF));
      bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    qx_test_writefile(path, bytes);
    int32_t handle = -1;
    qx_file_open(path.c_str(), &handle, QX_FILE_READ);
    ASSERT_GE(handle, 0);
    at = 0;
    EXPECT_EQ(qx_kes_unicodereadline(handle, static_cast<int32_t>(bytes.size()), wout, &at), 0);
    EXPECT_EQ(std::u16string(wout), u"a # b");
    EXPECT_EQ(qx_kes_unicodereadline(handle, static_cast<int32_t>(bytes.size()), wout, &at), 0);
    EXPECT_EQ(std::u16string(wout), u"d ");
    EXPECT_EQ(qx_kes_unicodereadline(handle, static_cast<int32_t>(bytes.size()), wout, &at), -1);
    qx_file_close(handle);
  }
  char16_t wfield[512];
  EXPECT_EQ(qx_kes_unicodegetfield(wfield, u"x a#b,c", 1), QX_KES_FIELDBLANK);
  EXPECT_EQ(std::u16string(wfield), u"a#b");

  // Statement separators, and the pending lines they leave.
  qx_ttexteditor* d = qx_test_kesdocument("goto label1 : mov $d0,1\nmov $a0,string::x\n");
  int32_t index = 0;
  // The result is 0 for the first statement of a source line and 1 for one left over after a ":".
  // Blanks around the separator stay in the statements. The double colon in string::x is no
  // separator.
  EXPECT_EQ(qx_kes_readsourceline(d, out, &index), 0);
  EXPECT_STREQ(out, "goto label1 ");
  EXPECT_EQ(qx_kes_readsourceline(d, out, &index), 1);
  EXPECT_STREQ(out, " mov $d0,1");
  EXPECT_EQ(qx_kes_readsourceline(d, out, &index), 0);
  EXPECT_STREQ(out, "mov $a0,string::x");
  EXPECT_EQ(qx_kes_readsourceline(d, out, &index), -1);
  qx_winbox_texteditorfree(d);
}

TEST_F(qx_kescompile, expression_units_and_argument_counts) {
  struct unitcase {
    const char* line;
    std::vector<std::string> units;
  };
  // A call comes out as one unit with its arguments in braces, each in parentheses of its own,
  // while one pair around a whole line is dropped. Braces already in the source do not group: the
  // comma in "{1,2}" still splits it in two.
  const unitcase cases[] = {
      {"f(a,b+1)", {"f{(a),(b+1)}"}},
      {"f(a,b)*2", {"f{(a),(b)}", "*", "2"}},
      {"(a+(b))", {"a+(b)"}},
      {"f({1,2})", {"f{({1),(2})}"}},
  };
  for (const unitcase& u : cases) {
    std::vector<std::string> got;
    char out[512];
    for (int32_t n = 0; qx_kes_lexicalgetexpression(out, u.line, n) == 0; ++n) got.emplace_back(out);
    EXPECT_EQ(got, u.units) << u.line;
  }
  char out[512];
  // Unit 0 is x and unit 1 the "="; unit 2 opens a parenthesis that never closes, so asking for it
  // fails.
  EXPECT_EQ(qx_kes_lexicalgetexpression(out, "x=(a+b", 2), -1);
  EXPECT_EQ(qx_kes_lexicalgetsymbol(out, "mov \"a b\",c", 1), 0);
  EXPECT_STREQ(out, "\"a b\"");
  EXPECT_EQ(qx_kes_getnbargument("mov a,b"), 2);
  EXPECT_EQ(qx_kes_getnbargument("mov a b"), 1);
  EXPECT_EQ(qx_kes_getnbargument("f(a,b)"), 2);
  EXPECT_EQ(qx_kes_getnbargument(""), 0);
  EXPECT_EQ(qx_kes_checknbargument("mov a,b", 2), 0);
  EXPECT_EQ(qx_kes_checknbargument("mov a,b", 1), -1);
  // An empty line counts 0 arguments, yet checking it for 0 fails, because there is no keyword in
  // front.
  EXPECT_EQ(qx_kes_checknbargument("", 0), -1);
}

// The argument counts agree with what qx_kes_getfield reads field by field:
// every field there, each after the separator its place calls for.
TEST(qx_kesargumentcount, agrees_with_the_fields) {
  // Field 0 is the keyword, so the arguments start at field 1. The low seven bits of the code tell
  // the separator: a blank before the first argument, a comma before the others. A wrong one gives
  // -1 for the line, as in "mov ,a"; a missing field ends the count.
  auto fieldcount = [](const char* line) {
    char field[512];
    if (qx_kes_getfield(field, line, 0) < 0) return 0;
    int32_t n = 0;
    for (int32_t code; (code = qx_kes_getfield(field, line, n + 1)) >= 0; ++n)
      if ((code & 127) != (n == 0 ? QX_KES_FIELDBLANK : QX_KES_FIELDCOMMA)) return -1;
    return n;
  };
  // The count must be exact: fields 1 to count are there with their separators, and the one after
  // them is not. A count of -1 asks whether field 0 is missing, so a line with a keyword is
  // refused.
  auto fieldcheck = [](const char* line, int32_t count) {
    char field[512];
    if (qx_kes_getfield(field, line, 0) < 0) return -1;
    for (int32_t i = 1; i <= count; ++i) {
      int32_t code = qx_kes_getfield(field, line, i);
      if (code < 0 || (code & 127) != (i == 1 ? QX_KES_FIELDBLANK : QX_KES_FIELDCOMMA)) return -1;
    }
    return qx_kes_getfield(field, line, count + 1) < 0 ? 0 : -1;
  };
  struct countcase {
    const char* line;
    int32_t count;  // what qx_kes_getnbargument gives
  };
  // The second argument starts at character 303 and ends at 603, past what a 512-byte buffer
  // holds, but it must still be counted as one.
  const std::string longline = "f " + std::string(300, 'a') + "," + std::string(300, 'b');
  std::string manyfields = "g ";
  for (int32_t i = 0; i < 255; ++i) manyfields += i ? ",x" : "x";
  const countcase cases[] = {
      {"mov a,b", 2},
      {"mov a b", 1},
      {"f(a,b)", 2},
      {"f(a,b", 1},             // the call form's last argument needs its ")"
      {"f()", 0},
      {"f(\"\")", 1},          // an empty quoted argument
      {"", 0},
      {",mov a", 0},            // a comma before the keyword: no field at all
      {"mov ,a", -1},           // the first argument after a comma
      {"mov a,,b", 2},          // commas run together
      {"mov \"a,b\",c", 2},    // a quoted comma is text
      {"mov 'it''s',c", 2},
      {"mov \"open,c", 0},      // an unclosed quote runs to the end: no argument
      {"mov a\"b\"c,d", -1},   // a skipped field ends at its closing quote: c follows no separator
      {"mov a,b ; c,d", 2},
      {"mov a,b // c,d", 2},
      {"mov a,b # c,d", 2},
      {"mov a b,c", 2},         // blanks drop out of an argument
      {"  mov a", 1},
      {longline.c_str(), 2},    // the second argument runs past 511 characters
      {manyfields.c_str(), 255},
  };
  for (const countcase& c : cases) {
    EXPECT_EQ(qx_kes_getnbargument(c.line), c.count) << '[' << c.line << ']';
    EXPECT_EQ(qx_kes_getnbargument(c.line), fieldcount(c.line)) << '[' << c.line << ']';
    // Goes two past the largest row, which has 255 arguments, and below zero, so that counts just
    // outside the real range are compared too.
    for (int32_t count = -2; count <= 257; ++count)
      EXPECT_EQ(qx_kes_checknbargument(c.line, count), fieldcheck(c.line, count)) << '[' << c.line << "] " << count;
  }
}

TEST_F(qx_kescompile, names_and_symbol_types) {
  qx_tkesclass* c = prepare("dim n,int\ndim r,float\n");
  qx_tkescompiler& k = qx_kes_compiler;
  // Names and values are two lists matched by position, so each insertion into one needs its push
  // into the other. A leads to B and B to 5, which must be followed to the end, while SELF names
  // itself and must not loop forever.
  qx_stringarray_insertstring(k.definename, "A");
  k.definevalue.push_back("B");
  qx_stringarray_insertstring(k.definename, "B");
  k.definevalue.push_back("5");
  qx_stringarray_insertstring(k.definename, "SELF");
  k.definevalue.push_back("SELF");
  // The class type names and their records are paired by position in the same way.
  qx_stringarray_insertstring(k.classtypename, "win");
  k.classtyperecord.push_back("winrecord");
  char s[512];
  auto operand = [&](const char* text) {
    qx_str_copy(s, text);
    // The operand is rewritten in place, so each text is first copied into the 512-byte buffer.
    qx_kes_expandoperand(c, s);
    return std::string(s);
  };
  EXPECT_EQ(operand("A"), "5");
  EXPECT_EQ(operand("SELF"), "SELF");
  // A 64-bit type name still counts 4 bytes here, so the result is not its width in C++.
  EXPECT_EQ(operand("sizeof::INT64"), "4");
  EXPECT_EQ(operand("sizeof::void"), "4");
  EXPECT_EQ(operand("sizeof::unicode"), "1024");
  // The "::" of a class type becomes an underscore, whereas that of string:: below stays, with the
  // dot in its text.
  EXPECT_EQ(operand("win::count"), "win_count");
  EXPECT_EQ(operand("pstring"), "void");
  EXPECT_EQ(operand("string::a.b"), "string::a.b");
  EXPECT_EQ(operand("classname"), "kes");
  // The codes are 1 for int, 2 for float and 3 for void, with 0 for text that is no single symbol
  // or is a keyword, and -1 for an unknown name. Variables are found only when the last argument
  // is 1, so n gives -1 without it.
  EXPECT_EQ(qx_kes_getsymboltype(c, "n", 1), 1);
  EXPECT_EQ(qx_kes_getsymboltype(c, "r", 1), 2);
  EXPECT_EQ(qx_kes_getsymboltype(c, "n", 0), -1);
  EXPECT_EQ(qx_kes_getsymboltype(c, "$a3", 0), 3);
  EXPECT_EQ(qx_kes_getsymboltype(c, "2.5", 0), 2);
  EXPECT_EQ(qx_kes_getsymboltype(c, "a+b", 0), 0);
  EXPECT_EQ(qx_kes_getsymboltype(c, "mov", 0), 0);
  EXPECT_EQ(qx_kes_getsymboltype(c, "nothing_here", 1), -1);
  // This function counts one lower than qx_kes_getsymboltype: 0 is int, 1 float and 2 void. The
  // two results must not be mixed.
  EXPECT_EQ(qx_kes_getoperandtype(c, "r"), 1);
  EXPECT_EQ(qx_kes_getoperandtype(c, "-4"), 0);
  EXPECT_EQ(qx_kes_getoperandtype(c, "peekfloat32"), 1);
  EXPECT_EQ(qx_kes_getoperandtype(c, "this"), 2);
  // The object w takes the first place in its list, as win did among the class types, and so its
  // methods get the prefix win_.
  qx_stringarray_insertstring(k.classobject, "w");
  char line[512];
  qx_str_copy(line, "w->show(1)");
  // The object becomes the first argument, with a comma only if others follow. The name a is not a
  // registered object, so its line is left as it was.
  qx_kes_expandmethodcall(line);
  EXPECT_STREQ(line, "win_show(w,1)");
  qx_str_copy(line, "w->close()");
  qx_kes_expandmethodcall(line);
  EXPECT_STREQ(line, "win_close(w)");
  qx_str_copy(line, "a->b()");
  qx_kes_expandmethodcall(line);
  EXPECT_STREQ(line, "a->b()");
}
