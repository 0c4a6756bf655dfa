// Bindings: registration and every form of argument access, from operands
// and from the plug-in parameter block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qx_kes.h"
#include "qx_mem.h"
#include "qx_plugin.h"
#include "qx_test_kes.h"
#include "qx_kesstate.h"

// Small scripts are assembled, C functions are registered under the names their callcfunction
// lines use, and the scripts are run to see what those functions get from the argument accessors.
// probe copies what it reads into the shared s, which the tests compare with the script's
// operands. Assembly comes first, since registration binds names already present in a class.
// Further tests cover writing back, reading with nothing running, and the parameter block that
// replaces operands in plug-in mode.
class qx_kesarg : public qx_test_kesmachine {};

namespace {

// What the probe binding saw of its arguments.
struct seen {
  // Return values of the int accessor only; the other accessors are judged by what they leave in
  // their outputs.
  int32_t status[8];
  int32_t i[8];
  float f[8];
  uint32_t v[8];
  char text[8][512];
  char only[8][512];
  int32_t type[8];
} s;

int32_t probe() {
  // Eight positions are read however many the script passed, so a call with seven arguments makes
  // position 7 the out-of-range case.
  for (int32_t n = 0; n < 8; ++n) {
    s.status[n] = qx_kes_getargumentint(n, &s.i[n]);
    qx_kes_getargumentfloat(n, &s.f[n]);
    qx_kes_getargumentvoid(n, &s.v[n]);
    qx_kes_getargumentstring(n, s.text[n]);
    qx_kes_getargumentstringonly(n, s.only[n]);
    s.type[n] = qx_kes_getargumenttype(n);
  }
  return 0;
}

int32_t first() { return 1; }
int32_t second() { return 2; }

}  // namespace

TEST_F(qx_kesarg, reads_by_operand_kind) {
  uint8_t* bytes = static_cast<uint8_t*>(qx_mem_clearalloc(16, "test", __LINE__));
  bytes[0] = 0xFF;
  qx_tkesclass* c = assemble("a",
                             "dim fv, float, 2.75\n"
                             "conststring msg, hello there\n"
                             "callcfunction probe, 2.5, readme.txt, string::word, fv, $a1.int8, $a1.uint8, msg\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_kes_registerintfunction(c, "probe", probe);
  // Registers lie in threes, $dN at 3N, $fN at 3N+1 and $aN at 3N+2, so $a1 is slot 5. The slot
  // holds a 32-bit form of the address.
  qx_kes_machine.variable[5].value = qx_to32(bytes);  // $a1
  // A non-zero fill proves that the zeros and the empty text expected at position 7 were written
  // by the accessors, not left over.
  std::memset(&s, 0x55, sizeof s);
  ASSERT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0);
  // 2.5 literal: int 2, float 2.5, its class float.
  EXPECT_EQ(s.i[0], 2);
  EXPECT_FLOAT_EQ(s.f[0], 2.5f);
  EXPECT_EQ(s.type[0], 1);
  // A bare word that names nothing: its own text, 0 as a number.
  EXPECT_STREQ(s.text[1], "readme.txt");
  EXPECT_EQ(s.i[1], 0);
  // string:: texts with or without the prefix.
  EXPECT_STREQ(s.text[2], "word");
  EXPECT_STREQ(s.only[2], "word");
  EXPECT_EQ(s.type[2], 2);
  // A float variable.
  EXPECT_EQ(s.i[3], 2);
  EXPECT_FLOAT_EQ(s.f[3], 2.75f);
  // The string-only accessor gives the variable's name, not its value.
  EXPECT_STREQ(s.only[3], "fv");
  // Byte elements through a void register.
  EXPECT_EQ(s.i[4], -1);
  EXPECT_EQ(s.i[5], 255);
  EXPECT_FLOAT_EQ(s.f[5], 255.0f);
  EXPECT_EQ(s.type[4], 0);
  // A named string reads as its text.
  EXPECT_STREQ(s.text[6], "hello there");
  // Out of range: -1 and cleared outputs.
  EXPECT_EQ(s.status[7], -1);
  EXPECT_EQ(s.i[7], 0);
  EXPECT_EQ(s.v[7], 0u);
  EXPECT_FLOAT_EQ(s.f[7], 0.0f);
  EXPECT_STREQ(s.text[7], "");
  EXPECT_EQ(s.type[7], -1);
  qx_mem_dealloc(bytes, "test", __LINE__);
}

TEST_F(qx_kesarg, a_number_that_is_no_address_reads_as_the_operand_text) {
  qx_tkesclass* c = assemble("n", "callcfunction probe, 12345, 0x7\nend 0\n");
  ASSERT_NE(c, nullptr);
  qx_kes_registerintfunction(c, "probe", probe);
  ASSERT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0);
  EXPECT_STREQ(s.text[0], "12345");
  // Still 0x7 and not 7: the text is the operand as written, not the number printed again.
  EXPECT_STREQ(s.text[1], "0x7");
}

TEST_F(qx_kesarg, writes_by_reference) {
  qx_tkesclass* c = assemble("w",
                             "dim iv, int\ndim fv, float\n"
                             "callcfunction setter, iv, fv, 5\nret\n");
  ASSERT_NE(c, nullptr);
  qx_kes_registerintfunction(c, "setter", [] {
    qx_kes_setargumentfloat(0, 2.75f);
    qx_kes_setargumentfloat(1, 2.75f);
    int32_t r = qx_kes_setargumentint(2, 99);  // a constant takes nothing
    // Two statuses travel in one result: 0 + 10 * -1 = -10.
    return r + 10 * qx_kes_setargumentint(3, 1);
  });
  ASSERT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "iv")), 2);
  EXPECT_FLOAT_EQ(qx_kes_getvariablefloat(qx_kes_getnamedvariable(c, "fv")), 2.75f);
  EXPECT_EQ(qx_kes_getvariabledresult(), -10) << "constant: 0; out of range: -1";
  // Operand 0 is the function, so argument 2 is operand 3; it must still be 5, not 99, or a later
  // run would see a changed constant.
  EXPECT_EQ(c->instruction[0].operand[3].intvalue, 5);
}

TEST_F(qx_kesarg, outside_a_run_reads_fail) {
  int32_t v = 7;
  EXPECT_EQ(qx_kes_getargumentint(0, &v), -1);
  // Unlike a position out of range during a run, which clears the output, a call outside a run
  // leaves it alone.
  EXPECT_EQ(v, 7);
  ASSERT_NE(assemble("x", "nop\n"), nullptr);
  EXPECT_EQ(qx_kes_getargumentint(0, &v), -1);
  EXPECT_EQ(v, 7) << "no class is current";
}

TEST_F(qx_kesarg, plugin_mode_reads_the_parameter_block) {
  qx_kes_pluginargumentbegin();
  qx_plugin_callbacksetintparameter(1, 7);
  int32_t v = 0;
  EXPECT_EQ(qx_kes_getargumentint(1, &v), 0);
  EXPECT_EQ(v, 7) << "works with no class loaded";
  char text[512] = "untouched";
  // With a null pointer in the block, the string read has to fail and leave the buffer as it was.
  qx_plugin_callbacksetvoidparameter(2, nullptr);
  EXPECT_EQ(qx_kes_getargumentstring(2, text), -1);
  EXPECT_STREQ(text, "untouched");
  const char* name = "plugin text";
  qx_plugin_callbacksetvoidparameter(2, const_cast<char*>(name));
  EXPECT_EQ(qx_kes_getargumentstring(2, text), 0);
  EXPECT_STREQ(text, "plugin text");
  EXPECT_EQ(qx_kes_setargumentfloat(3, 1.5f), 0);
  EXPECT_FLOAT_EQ(qx_plugin_callbackgetfloatparameter(3), 1.5f);
  qx_kes_pluginargumentend();
  EXPECT_EQ(qx_kes_ispluginargument(), 0);
}

TEST_F(qx_kesarg, registration) {
  qx_tkesclass* c = assemble("r", "callcfunction twice\nend $d0\ncallcfunction TWICE\nend $d0\nmov $d1, twice\n");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(qx_kes_registerintfunction(c, "absent", first), -1);
  EXPECT_EQ(qx_kes_registerintfunction(c, "twice", first), 0);
  EXPECT_EQ(qx_kes_registerintfunction(c, "Twice", second), 0);
  qx_kes_execute(c, 0, 0, 0, 0);
  EXPECT_EQ(qx_kes_getvariabledresult(), 2) << "the second registration wins";
  // Instruction 2 is the TWICE call, after the first call and its end; both spellings reach the
  // same binding because names match without regard to case.
  qx_kes_execute(c, 2, 0, 0, 0);
  EXPECT_EQ(qx_kes_getvariabledresult(), 2);
  // A name used as a value holds the function's id, never a code address.
  const qx_tkesoperand& value = c->instruction[4].operand[1];
  const qx_tkesfunction* f = qx_kes_getfunction(value.voidvalue);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->function, reinterpret_cast<qx_tkesbinding>(second));
  // Bindings survive a relink.
  qx_kes_compilesetreference(c);
  qx_kes_execute(c, 0, 0, 0, 0);
  EXPECT_EQ(qx_kes_getvariabledresult(), 2);
  // A null class fills the plug-in registry.
  EXPECT_EQ(qx_kes_registerintfunction(nullptr, "qx_test_first", first), -1);
  ASSERT_NE(qx_plugin_callbackgetnamedfunction("qx_test_first"), nullptr);
  EXPECT_EQ(qx_plugin_callbackrunintfunction(qx_plugin_callbackgetnamedfunction("qx_test_first")), 1);
}
