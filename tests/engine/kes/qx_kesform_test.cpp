// The forms of the hot instructions: which instructions get one, and that
// each computes what the instruction's executor computes.
//
// The main check runs one instruction over many operand kinds and values
// three ways: with its form through the threaded run loop and through the
// switch, and with every form taken away, so that only the executors run.
// The machine state afterwards must be the same bit for bit.
#include "qx_kesform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "qx_kes.h"
#include "qx_kesexec.h"
#include "qx_test_kes.h"
#include "qx_kesstate.h"

namespace {

class qx_kesform : public qx_test_kesmachine {};

enum formrunner { kFormthreaded, kFormswitch, kFormexecutors };

// Runs from an index as an outermost run does, through the chosen loop;
// kExecutors takes every form away for the run. Gives the run's result.
int32_t formrun(formrunner r, qx_tkesclass* c, int32_t entry) {
  std::vector<int32_t> forms;
  if (r == kFormexecutors)
    for (int32_t i = 0; i < c->nbinstruction; ++i) {
      forms.push_back(c->instruction[i].form);
      c->instruction[i].form = qx_kesform_executor;
    }
  qx_tkesmachine& m = qx_kes_machine;
  if (m.calltop >= m.callcapacity) qx_kes_growcallstack();
  m.callstack[m.calltop++] = -1;
  qx_kes_position = {c, entry, c->instruction + entry, nullptr, 0, 0, 0, nullptr};
  int32_t result = r == kFormswitch ? qx_kesexec_runswitch() : qx_kesexec_rungoto();
  while (m.calltop > 0 && m.callstack[m.calltop - 1] != -1) --m.calltop;
  --m.calltop;
  qx_kes_position.klass = nullptr;
  for (size_t i = 0; i < forms.size(); ++i) c->instruction[i].form = forms[i];
  return result;
}

// Operand 0 and operand 1 candidates: variables of each type, constants of
// several kinds (numbers, a label, a text, a word label), typed elements.
const char* const kFirst[] = {"x0", "y0", "z0", "3", "2.5", "here", "string::hi", "p.int", "p.float"};
const char* const kSecond[] = {"x1", "y1", "z1", "x0",  "-1",      "2.5", "-3.5",
                               "here", "string::hi", "w", "p.4.int", "p.float"};
const char* const kOpcodes[] = {"add",   "sub",        "mul",  "mov",     "ifequ",
                                "ifnotequ", "ifgreat", "ifgreatequ", "iflow", "iflowequ"};

const char kFormvariables[] = "dim x0,int\ndim y0,void\ndim z0,float\ndim x1,int\ndim y1,void\ndim z1,float\ndim p,void\n";

// Values each variable type takes in turn (bit patterns).
std::vector<uint32_t> valuesof(char type) {
  auto f = [](float v) { return qx_fbits(v); };
  switch (type) {
    case 'x': return {0, 1, 0xFFFFFFFFu, 7, 0x7FFFFFFFu, 0x80000000u};
    case 'y': return {0, 7, 0xFFFFFFFFu, 0x80000000u};
    default:
      return {f(0.0f), f(-0.0f), f(2.5f), f(-2.7f), f(3.9e9f), f(std::numeric_limits<float>::quiet_NaN()),
              f(std::numeric_limits<float>::infinity()), f(7.0f)};
  }
}

bool isvariable(const std::string& text) { return text.size() == 2 && (text[0] == 'x' || text[0] == 'y' || text[0] == 'z'); }

// Everything the instruction could have touched.
struct State {
  std::vector<uint32_t> cells;  // the named variables, the word block, the result registers
  int32_t result, index, executed, debugstate;
  bool operator==(const State&) const = default;
};

std::string describe(const State& s) {
  std::string t;
  for (uint32_t v : s.cells) t += std::to_string(v) + " ";
  return t + "| result " + std::to_string(s.result) + " index " + std::to_string(s.index) + " executed " +
         std::to_string(s.executed) + " debug " + std::to_string(s.debugstate);
}

}  // namespace

TEST_F(qx_kesform, forms_compute_what_the_executors_compute) {
  static const char* const names[] = {"x0", "y0", "z0", "x1", "y1", "z1", "p"};
  std::set<int32_t> exercised;
  int failures = 0;
  for (const char* opcode : kOpcodes) {
    bool compare = opcode[0] == 'i';
    for (const char* a : kFirst)
      for (const char* b : kSecond) {
        // The instruction under test is instruction 1; a compare jumps to 3.
        std::string line = std::string(opcode) + " " + a + "," + b + (compare ? ",yes" : "");
        std::string source = std::string(kFormvariables) + "labeldata w\ndataint 5,-6\nmov p,w\nhere:\n" + line +
                             "\nend 0\nyes:\nend 1\n";
        qx_tkesclass* c = assemble("f", source.c_str());
        ASSERT_NE(c, nullptr) << line;
        exercised.insert(c->instruction[1].form);
        std::vector<int32_t> index;
        for (const char* n : names) index.push_back(qx_kes_getnamedvariable(c, n));
        // The variables the operands name, each run through its values.
        std::vector<std::string> vars;
        for (const char* t : {a, b})
          if (isvariable(t) && (vars.empty() || vars[0] != t)) vars.push_back(t);
        std::vector<std::vector<uint32_t>> values;
        size_t combos = 1;
        for (const std::string& v : vars) {
          values.push_back(valuesof(v[0]));
          combos *= values.back().size();
        }
        for (size_t k = 0; k < combos; ++k) {
          State want{};
          for (formrunner r : {kFormexecutors, kFormthreaded, kFormswitch}) {
            // Same start every time: the values of this combination, the word
            // block as declared, the position past the set-up instruction.
            for (size_t i = 0; i < 6; ++i) qx_kes_machine.variable[index[i]].value = 0;
            size_t rest = k;
            for (size_t i = 0; i < vars.size(); ++i) {
              uint32_t v = values[i][rest % values[i].size()];
              rest /= values[i].size();
              qx_kes_machine.variable[qx_kes_getnamedvariable(c, vars[i].c_str())].value = v;
            }
            qx_kes_machine.variable[index[6]].value = qx_to32(c->wordblock);
            c->wordblock[0] = 5;
            c->wordblock[1] = static_cast<uint32_t>(-6);
            qx_kes_machine.nbexecuted = 0;
            qx_kes_machine.debugstate = 0;
            State got{};
            got.result = formrun(r, c, 1);
            for (int32_t i : index) got.cells.push_back(qx_kes_machine.variable[i].value);
            got.cells.push_back(c->wordblock[0]);
            got.cells.push_back(c->wordblock[1]);
            for (int32_t i = 0; i < 3; ++i) got.cells.push_back(qx_kes_machine.variable[i].value);
            got.index = qx_kes_position.index;
            got.executed = qx_kes_machine.nbexecuted;
            got.debugstate = qx_kes_machine.debugstate;
            if (r == kFormexecutors) {
              want = got;
            } else if (!(got == want) && ++failures <= 20) {
              ADD_FAILURE() << line << " (form " << qx_kesform_getname(c->instruction[1].form) << ", combination " << k
                            << ", runner " << r << ")\n  form:      " << describe(got)
                            << "\n  executors: " << describe(want);
            }
          }
        }
        qx_kes_freeall();
      }
  }
  // Every form but goto's (checked on its own below) ran against the executors.
  for (int32_t f = 1; f < qx_kesform_count; ++f) {
    if (std::strncmp(qx_kesform_getname(f), "goto", 4) != 0) {
      EXPECT_TRUE(exercised.count(f)) << qx_kesform_getname(f) << " never chosen";
    }
  }
  EXPECT_TRUE(exercised.count(qx_kesform_executor));
}

TEST_F(qx_kesform, hot_instructions_get_a_form_and_the_rest_the_executor) {
  struct Choice {
    const char* line;  // instruction 0 of the class
    const char* form;
  };
  // clang-format off
  const Choice choices[] = {
    {"add s,i", "add_ww"}, {"add i,1", "add_wk"}, {"add v,1", "add_wk"}, {"add x,0.5", "add_fk"}, {"add x,x", "add_ff"},
    {"sub x,i", "sub_fw"}, {"mul i,x", "mul_wf"}, {"mov s,$d0", "mov_ww"}, {"mov i,loop", "mov_ik"},
    {"mov v,loop", "mov_vk"}, {"mov x,1", "mov_fk"}, {"iflowequ i,10,loop", "iflowequ_ik"},
    {"iflow x,i,loop", "iflow_fw"}, {"ifgreat v,1,loop", "ifgreat_vk"}, {"goto loop", "goto_tx"},
    {"goto 1", "goto_tx"},
    // Typed elements, constant destinations or comparands, targets that are
    // variables or lie outside the class, other instructions.
    {"add p.int,1", "executor"}, {"add i,p.int", "executor"}, {"mov 3,i", "executor"},
    {"ifequ 1,i,loop", "executor"}, {"iflow i,1,99", "executor"}, {"iflow i,1,-1", "executor"},
    {"iflow i,1,2", "executor"}, {"iflow i,1,x", "executor"}, {"goto i", "executor"}, {"goto 0.5", "goto_tx"},
    {"div i,2", "executor"}, {"ifand i,1,loop", "executor"}, {"nop", "executor"},
  };
  // clang-format on
  for (const Choice& k : choices) {
    std::string source = "dim i,int\ndim s,int\ndim x,float\ndim v,void\ndim p,void\nloop:\n" + std::string(k.line) +
                         "\nend 0\n";
    qx_tkesclass* c = assemble("c", source.c_str());
    ASSERT_NE(c, nullptr) << k.line;
    EXPECT_STREQ(qx_kesform_getname(c->instruction[0].form), k.form) << k.line;
    EXPECT_EQ(c->instruction[1].form, qx_kesform_executor) << "the last instruction never gets a form";
    qx_kes_freeall();
  }
  EXPECT_STREQ(qx_kesform_getname(qx_kesform_count), nullptr);
}

TEST_F(qx_kesform, goto_jumps_and_counts_like_its_executor) {
  // Three rounds of a loop built from goto and a compare, then a fall-through.
  qx_tkesclass* c = assemble("g", "dim n,int\ngoto test\nbody:\nadd n,1\ntest:\niflow n,3,body\ngoto done\nnop\ndone:\nend n\n");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(qx_kesform_getname(c->instruction[0].form), "goto_tx");
  EXPECT_STREQ(qx_kesform_getname(c->instruction[3].form), "goto_tx");
  for (formrunner r : {kFormthreaded, kFormswitch, kFormexecutors}) {
    qx_kes_setvariableint(qx_kes_getnamedvariable(c, "n"), 0);
    qx_kes_machine.nbexecuted = 0;
    EXPECT_EQ(formrun(r, c, 0), -1);
    EXPECT_EQ(qx_kes_getvariabledresult(), 3) << r;
    EXPECT_EQ(qx_kes_machine.nbexecuted, 1 + 3 * 2 + 1 + 1 + 1) << r;
    EXPECT_EQ(qx_kes_position.index, 5) << r;
  }
}

// A relink that binds a name declared later, a binding's registration and a
// constant's modification change operands: the forms follow.
TEST_F(qx_kesform, operations_that_change_operands_choose_forms_again) {
  qx_tkesclass* a = assemble("A", "add shared,1\nend 0\n");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->instruction[0].form, qx_kesform_executor) << "a constant destination";
  qx_tkesclass* b = assemble("B", "nop\n");
  ASSERT_NE(b, nullptr);
  int32_t shared = qx_kes_insertvariable(b, "shared", QX_KES_INT, 11);
  for (int i = 0; i < 100; ++i) qx_kes_insertvariable(b, ("filler" + std::to_string(i)).c_str(), 0, 0);
  qx_kes_compilesetreference(a);
  EXPECT_STREQ(qx_kesform_getname(a->instruction[0].form), "add_wk");
  EXPECT_EQ(qx_kes_execute(a, 0, 0, 0.0f, 0), 0);
  EXPECT_EQ(qx_kes_getvariableint(shared), 12) << "the moved cell is the one written";

  // A named constant that is a jump target, moved and then moved out of the class.
  qx_tkesclass* c = assemble("C", "dim r,int\ngoto there\nend 0\nthere:\nmov r,1\nend 0\nmov r,2\nend 0\n");
  ASSERT_NE(c, nullptr);
  int32_t r = qx_kes_getnamedvariable(c, "r");
  EXPECT_EQ(qx_kes_modifyconstint(c, "there", 4), 0);
  EXPECT_EQ(qx_kes_execute(c, 0, 0, 0.0f, 0), 0);
  EXPECT_EQ(qx_kes_getvariableint(r), 2);
  EXPECT_EQ(qx_kes_modifyconstint(c, "there", 99), 0);
  std::vector<std::string> lines = qx_test_console([&] { qx_kes_execute(c, 0, 0, 0.0f, 0); });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Error: 'goto' pointer to an invalid address");

  // An unresolved name is the constant 0 until a void binding gives it 2.
  qx_tkesclass* d = assemble("D", "end 7\ngoto fn\nend 9\n");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(qx_kes_registervoidfunction(d, "fn", [] { return qx_addr32{0}; }), 0);
  EXPECT_EQ(qx_kes_execute(d, 1, 0, 0.0f, 0), 0);
  EXPECT_EQ(qx_kes_getvariabledresult(), 9);
}
