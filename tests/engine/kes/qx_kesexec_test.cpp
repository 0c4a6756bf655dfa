// The Kes instructions, run from assembled classes.
//
// Most cases are programs in a table; each runs three ways: through the
// execute loop, and through the fast run loop built as a switch and as
// threaded code, so both dispatch forms see every instruction.
#include "qx_kesexec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "qx_kes.h"
#include "qx_mem.h"
#include "qx_sys.h"
#include "qx_test_kesasm.h"
#include "qx_winbox.h"
#include "qx_xarray.h"
#include "qx_kesstate.h"

namespace {

// Brings an expected integer to raw 32-bit form, modulo 2^32, so a negative wish can be compared
// with a variable's bits: I(-3) is 0xFFFFFFFD.
uint32_t I(int64_t v) { return static_cast<uint32_t>(v); }
// Float expectations are compared by bit pattern, so a wrong last bit or a minus zero in place of
// zero fails, where a float comparison would accept the latter.
uint32_t F(float f) { return qx_fbits(f); }

// The values also serve as indexes into the runner names in casename, so both lists must keep the
// same order.
enum execrunner { kExecexecute, kExecswitch, kExecthreaded };

// Empties the console ring, so that console() shows only what follows.
void clearconsole() {
  qx_winbox_consoluninstall();
  qx_winbox_consolinstall();
}

// The console lines printed since clearconsole, one per line.
std::string console() {
  std::string all;
  char line[QX_WINBOX_CONSOLNBCHAR + 1];
  int32_t colour;
  for (int32_t i = 0; i < qx_winbox_getconsolnbline(); ++i) {
    qx_winbox_getconsolline(i, line, &colour);
    // Empty lines are dropped, so the text holds just what was printed; the colour is fetched
    // because the call wants a place for it.
    if (line[0]) all += std::string(line) + "\n";
  }
  return all;
}

// Runs from index 0 the way an outermost execute does, with the chosen
// dispatch; kExecute goes through the execute loop itself.
int32_t execrun(execrunner r, qx_tkesclass* c, int32_t d = 0, float f = 0.0f, uint32_t a = 0, int32_t entry = 0) {
  // The execute path sets up its own marker and registers from the same arguments; the code below
  // does that work by hand for the two fast loops, which expect it done.
  if (r == kExecexecute) return qx_kes_execute(c, entry, d, f, a);
  qx_tkesmachine& m = qx_kes_machine;
  if (m.calltop >= m.callcapacity) qx_kes_growcallstack();
  // The -1 marks the outermost level of the call stack: a ret that finds it ends the run instead
  // of jumping. Room for it must exist first, hence the growth check before the write.
  m.callstack[m.calltop++] = -1;
  // Taken after the marker is pushed, so base counts it; anything above base after the run is a
  // return index that a stopped run left behind.
  int32_t base = m.calltop;
  qx_kes_position.klass = c;
  qx_kes_position.index = entry;
  qx_kes_position.instruction = c->instruction + entry;
  // Registers 0, 1 and 2 of the variable table are read back elsewhere as $d0, $f0 and $a0; the
  // float goes in as its bits, since a variable's value is a plain 32-bit word.
  m.variable[0].value = I(d);
  m.variable[1].value = F(f);
  m.variable[2].value = a;
  // The loop's own result is dropped and 0 is returned below, so callers judge a run by variables,
  // console text and debugstate. The test of end's marker calls the loops directly because it
  // needs that result.
  r == kExecswitch ? qx_kesexec_runswitch() : qx_kesexec_rungoto();
  // Cut back to the marker first, then take the marker off, so the call stack ends at the height
  // it had on entry even when a run stops inside a gosub.
  if (m.calltop > base) m.calltop = base;
  --m.calltop;
  qx_kes_position.klass = nullptr;
  // The string stack belongs to the run that just ended. It is freed and its pointer cleared so
  // that the next run neither inherits it nor frees it a second time.
  if (qx_kes_position.stringstack) {
    qx_xarray_free(qx_kes_position.stringstack, "test", __LINE__);
    qx_kes_position.stringstack = nullptr;
  }
  return 0;
}

// Gives each test a newly installed machine and console. assemble turns source text into a linked
// class, a test runs it, and var reads the outcome from the machine's global variable table, which
// outlives the run.
class qx_kesexec : public ::testing::Test {
 protected:
  void SetUp() override {
    qx_kes_install();
    qx_sys_setdebugmode(0);
    qx_winbox_consolinstall();
  }
  void TearDown() override {
    qx_kes_freeall();
    qx_winbox_consoluninstall();
    // Some tests switch debug mode on and leave it on, so it is put back here, on the way out, as
    // well as in SetUp.
    qx_sys_setdebugmode(0);
  }
  qx_tkesclass* assemble(const char* source, const char* name = "t") {
    std::string error;
    qx_tkesclass* c = qx_test_kesasm(name, source, &error);
    // A failed assembly is recorded here with the assembler's message, but the null pointer is
    // still returned; callers stop with ASSERT_NE before they use it.
    EXPECT_NE(c, nullptr) << error;
    return c;
  }
  uint32_t var(qx_tkesclass* c, const char* name) {
    // Class variables and registers such as $d0 are found through the same lookup, so a table row
    // can name either kind.
    int32_t i = qx_kes_getnamedvariable(c, name);
    EXPECT_GE(i, 0) << name;
    // An unknown name has already failed the test above; the odd constant keeps the index -1 from
    // being used and shows up plainly in the second failure message.
    return i >= 0 ? qx_kes_machine.variable[i].value : 0xDEADBEEF;
  }
};

struct Want {
  const char* var;
  uint32_t bits;
};

// One program and its expected end state. Worked values: sal by 33 shifts by 33 & 31 = 1, so 1
// becomes 2; pokeint16 of 70000 keeps 70000 - 65536 = 4464; 7 as a half is 1.75 * 2^2, exponent
// field 17 and fraction 0x300, which gives 0x4700.
struct Case {
  // Becomes part of the generated test name, so it must be unique in the table and hold only
  // letters, digits and underscores, as googletest demands.
  const char* name;
  const char* source;
  // Variables not listed here are not checked, so a row states just the results it is about.
  std::vector<Want> want;
};

// clang-format off
const Case kExeccases[] = {
  // Moves and arithmetic in the class of the destination.
  {"mov_float_to_int_truncates", "dim x,int\ndim f,float,-3.7\nmov x,f\nend 0", {{"x", I(-3)}}},
  {"add_int_to_float", "dim f,float,0.5\nadd f,1\nend 0", {{"f", F(1.5f)}}},
  {"add_float_to_int_reads_int", "dim x,int,1\nadd x,0.5\nend 0", {{"x", 1}}},
  {"add_wraps", "dim x,int,2147483647\nadd x,1\nend 0", {{"x", I(INT32_MIN)}}},
  {"sub_mul_wrap", "dim x,int,65536\ndim y,int,5\nmul x,65536\nsub y,7\nend 0", {{"x", 0}, {"y", I(-2)}}},
  {"mul_float", "dim f,float,1.5\nmul f,2.5\nend 0", {{"f", F(3.75f)}}},
  {"div_int", "dim a,int,7\ndim b,int,7\ndim m,int,-2147483648\ndiv a,-2\ndiv b,0\ndiv m,-1\nend 0",
   {{"a", I(-3)}, {"b", 0}, {"m", I(INT32_MIN)}}},
  {"div_float_by_zeros", "dim f,float,1.0\ndim g,float,1.0\ndim z,float,-0.0\ndim h,float,1.0\ndiv f,0.0\ndiv g,z\ndiv h,4\nend 0",
   {{"f", F(0.0f)}, {"g", F(0.0f)}, {"h", F(0.25f)}}},
  {"mod_signs_and_zero", "dim a,int,-7\ndim b,int,7\ndim c,int,7\ndim m,int,-2147483648\nmod a,2\nmod b,-2\nmod c,0\nmod m,-1\nend 0",
   {{"a", I(-1)}, {"b", 1}, {"c", 0}, {"m", 0}}},
  {"mod_float_operands", "dim f,float,7.5\ndim g,int,9\nmod f,2\nmod g,0.5\nend 0", {{"f", F(1.0f)}, {"g", 0}}},
  {"abs", "dim m,int,-2147483648\ndim x,int\ndim f,float\nabs x,m\nabs f,-2.5\nend 0",
   {{"x", I(INT32_MIN)}, {"f", F(2.5f)}}},
  {"neg", "dim x,int,-2147483648\ndim y,int,5\ndim f,float,2.5\nneg x\nneg y\nneg f\nend 0",
   {{"x", I(INT32_MIN)}, {"y", I(-5)}, {"f", F(-2.5f)}}},
  {"sqrt_fast_root", "dim x,int,16\ndim f,float,-4.0\ndim t,float,2.0\ndim z,float,0.0\nsqrt x,0\nsqrt f,0\nsqrt t,0\nsqrt z,0\nend 0",
   {{"x", 4}, {"f", F(0.0f)}, {"t", F(1.5f)}, {"z", F(0.0f)}}},
  {"shifts_take_five_bits", "dim a,int,1\ndim b,int,1\ndim c,int,-8\ndim d,int,-8\ndim e,int,-8\ndim f,float,-7.9\n"
   "sal a,33\nsal b,-1\nsar c,1\nsar d,33\nsar e,0\nsar f,1\nend 0",
   {{"a", 2}, {"b", I(INT32_MIN)}, {"c", I(-4)}, {"d", I(-4)}, {"e", I(-8)}, {"f", F(-4.0f)}}},
  {"not_of_float", "dim f,float,2.9\ndim x,int,0\nnot f\nnot x\nend 0", {{"f", F(-3.0f)}, {"x", I(-1)}}},
  {"bitwise", "dim a,int,12\ndim b,int,12\ndim c,int,12\ndim f,float,12.7\nor a,3\nand b,10\nxor c,10\nor f,1\nend 0",
   {{"a", 15}, {"b", 8}, {"c", 6}, {"f", F(13.0f)}}},
  {"xchg_mixed_and_self", "dim x,int,3\ndim f,float,2.5\ndim s,int,9\nxchg x,f\nxchg s,s\nend 0",
   {{"x", 2}, {"f", F(3.0f)}, {"s", 9}}},
  {"store_into_constant_does_nothing", "dim x,int,5\nmov 7,x\nadd 3,x\npush 1\npop 4\nend 0", {{"x", 5}}},

  // Operand accesses.
  {"float_read_as_int", "dim x,int\ndim y,int\ndim f,float,-2.7\ndim g,float,3.9e9\nmov x,f\nmov y,g\nend 0",
   {{"x", I(-2)}, {"y", I(INT32_MIN)}}},
  {"uint8_element_keeps_low_byte", "labeldatabyte b\ndatabyte 0,0,0,0\ndim p,void\ndim x,int\n"
   "mov p,b\nmov p.1.uint8,300\nmov x,p.1.uint8\nend 0", {{"x", 44}}},
  {"uint32_element_all_ones", "labeldata w\ndataint -1\ndim p,void\ndim x,int\ndim f,float\n"
   "mov p,w\nmov x,p.uint32\nmov f,p.uint32\nend 0", {{"x", I(-1)}, {"f", F(-1.0f)}}},
  {"int_into_float16_element", "labeldata w\ndataint 0\ndim p,void\ndim x,int\nmov p,w\nmov p.float16,7\nmov x,p.uint16\nend 0",
   {{"x", 0x4700}}},
  {"int64_element_is_32_bits", "labeldata w\ndataint 5, 9\ndim p,void\ndim x,int\nmov p,w\nmov p.int64,-1\nmov x,p.4.int\nend 0",
   {{"x", 9}}},
  {"float_cell_into_int_truncates", "dim x,int\npush 2.75\npop x\nend 0", {{"x", 2}}},
  {"element_through_void_var_pushes_void_cell", "labeldata w\ndatafloat 2.75\ndim p,void\ndim f,float\n"
   "mov p,w\npush p.float\npop f\nend 0", {{"f", F(2.0f)}}},
  {"null_element_base_reads_zero", "dim p,void\ndim x,int,7\nmov x,p.8.int\nmov p.int,5\nend 0", {{"x", 0}, {"p", 0}}},

  // Registers and stacks.
  {"pushreg_popreg_restore_bits", "mov $d5,-3\nmov $f5,2.5\nmov $a5,4660\npushreg 5\nmov $d5,0\nmov $f5,0\nmov $a5,0\n"
   "popreg 5\ndim n,int\ngetstackpointer n\nend 0", {{"$d5", I(-3)}, {"$f5", F(2.5f)}, {"$a5", 4660}, {"n", 0}}},
  {"popreg_converts_cells", "dim h,float,-2.5\npush 1\npush 2\npush h\npopreg 3\nend 0", {{"$d3", 1}, {"$f3", F(2.0f)}, {"$a3", I(-2)}}},
  {"setreg_three_forms", "setreg 1,2.5\nend 0", {{"$d1", 2}, {"$f1", F(2.5f)}, {"$a1", 2}}},
  {"push_int_pop_float", "dim f,float\npush 7\npop f\nend 0", {{"f", F(7.0f)}}},
  {"get_put_and_pointer", "dim x,int\ndim f,float\ndim n,int\npush 1\npush 2\npush 3\ngetstackpointer n\n"
   "get x,0\nput 3.5,1\nget f,1\npop 0\npop 0\npop 0\nend 0", {{"n", 3}, {"x", 3}, {"f", F(3.5f)}}},
  {"popstring_without_texts", "dim x,int,3\npopstring\nend 0", {{"x", 3}}},
  {"pushstring_texts_stay_put", "dim s,void\ndim t,void\ndim x,int\npushstring s\npokeint8 s,0,65\npushstring t\n"
   "popstring\npeekint8 s,0\nmov x,$d0\npopstring\npopstring\nend 0", {{"x", 65}}},

  // Control flow.
  {"goto_float_target_truncates", "dim r,int\ndim f,float,5.9\ngoto f\nmov r,1\nend 0\nnop\nnop\nmov r,2\nend 0", {{"r", 2}}},
  {"gosub_ret", "dim r,int\ngosub sub\nadd r,10\nend 0\nsub:\nmov r,1\nret", {{"r", 11}}},
  {"return_sets_results", "gosub f\nend $f0\nf:\nreturn 2.5", {{"$d0", 2}, {"$f0", F(2.5f)}, {"$a0", 2}}},
  {"return_int", "return -7", {{"$d0", I(-7)}, {"$f0", F(-7.0f)}, {"$a0", I(-7)}}},
  {"return_label_gives_index", "nop\nhere:\nreturn here", {{"$d0", 1}, {"$f0", F(1.0f)}}},
  {"end_inside_gosubs", "dim r,int\ngosub a\nmov r,1\nend 0\na:\ngosub b\nmov r,2\nret\nb:\nend 9", {{"r", 0}, {"$d0", 9}}},

  // Typed memory access.
  {"peek_widths", "labeldatabyte b\ndatabyte 0xff,0x80,0x12,0x34,0x56,0x78,0x9a,0xbc\ndim i8,int\ndim u8,int\ndim i16,int\n"
   "dim u16,int\ndim i64,int\ndim u32f,float\n"
   "peekint8 b,0\nmov i8,$d0\npeekuint8 b,0\nmov u8,$d0\npeekint16 b,0\nmov i16,$d0\npeekuint16 b,0\nmov u16,$d0\n"
   "peekint64 b,0\nmov i64,$a0\npeekuint32 b,4\nmov u32f,$f0\nend 0",
   {{"i8", I(-1)}, {"u8", 255}, {"i16", I(-32513)}, {"u16", 33023}, {"i64", 0x341280ff},
    {"u32f", F(static_cast<float>(static_cast<int32_t>(0xbc9a7856)))}}},
  {"peekint8_float_register", "labeldatabyte b\ndatabyte 0xff\npeekint8 b,0\nend $f0", {{"$f0", F(-1.0f)}, {"$a0", I(-1)}}},
  {"pokeint64_moves_four_bytes", "labeldata w\ndataint 1,2\ndim lo,int\ndim hi,int\npokeint64 w,0,-1\npeekint w,0\nmov lo,$d0\n"
   "peekint w,4\nmov hi,$d0\nend 0", {{"lo", I(-1)}, {"hi", 2}}},
  {"pokeint16_low_bits", "labeldata w\ndataint 0\ndim x,int\npokeint16 w,0,70000\npeekint16 w,0\nmov x,$d0\nend 0", {{"x", 4464}}},
  {"pokefloat16_truncates", "labeldata w\ndataint 0,0,0,0,0\ndim a,float,1.0\ndim b,float,1.999\ndim c,float,65519.0\n"
   "dim d,float,70000.0\ndim e,float,-1e-10\ndim ra,int\ndim rb,int\ndim rc,int\ndim rd,int\ndim re,int\n"
   "pokefloat16 w,0,a\npokefloat16 w,4,b\npokefloat16 w,8,c\npokefloat16 w,12,d\npokefloat16 w,16,e\n"
   "peekuint16 w,0\nmov ra,$d0\npeekuint16 w,4\nmov rb,$d0\npeekuint16 w,8\nmov rc,$d0\npeekuint16 w,12\nmov rd,$d0\n"
   "peekuint16 w,16\nmov re,$d0\nend 0",
   {{"ra", 0x3C00}, {"rb", 0x3FFE}, {"rc", 0x7BFF}, {"rd", 0x7C00}, {"re", 0x0000}}},
  {"float64_round_trip", "labeldatabyte b\ndatabyte 0x9a,0x99,0x99,0x99,0x99,0x99,0xb9,0x3f\ndim f,float\ndim d,int\n"
   "dim v,float,0.1\ndim lo,int\ndim hi,int\npeekfloat64 b,0\nmov f,$f0\nmov d,$d0\npokefloat64 b,0,v\n"
   "peekint b,0\nmov lo,$d0\npeekint b,4\nmov hi,$d0\nend 0",
   {{"f", F(0.1f)}, {"d", 0}, {"lo", 0xA0000000u}, {"hi", 0x3FB99999u}}},
  {"peek_poke_bad_addresses", "dim x,int\npokeint32 0,0,5\npokeint32 16,0,5\npeekint32 16,0\nmov x,$d0\npeekint32 0,0\nend $d0",
   {{"x", 0}, {"$d0", 0}, {"$f0", F(0.0f)}}},
  {"pokevoid_and_peekvoid", "labeldata w\ndataint 0\ndim x,void\ndim y,void\nmov y,w\npokevoid w,0,w\npeekvoid w,0\nmov x,$a0\nsub x,y\nend 0", {{"x", 0}}},

  // Casts.
  {"casttoint", "dim f,float,-2.7\ncasttoint f\nend $d0", {{"$d0", I(-2)}, {"$f0", F(-2.0f)}, {"$a0", I(-2)}}},
  {"casttofloat", "casttofloat 3\nend $f0", {{"$d0", 3}, {"$f0", F(3.0f)}, {"$a0", 3}}},
  {"casttofloat_out_of_range", "dim f,float,1e10\ncasttofloat f\nend $f0", {{"$d0", I(INT32_MIN)}, {"$f0", F(1e10f)}}},
};
// clang-format on

class programs : public qx_kesexec, public ::testing::WithParamInterface<std::tuple<execrunner, int>> {};

// The parameter pairs a runner with an index into kExeccases; the program starts at instruction 0
// with all three registers of index 0 cleared.
TEST_P(programs, compute) {
  const Case& k = kExeccases[std::get<1>(GetParam())];
  qx_tkesclass* c = assemble(k.source);
  ASSERT_NE(c, nullptr);
  execrun(std::get<0>(GetParam()), c);
  for (const Want& w : k.want) EXPECT_EQ(var(c, w.var), w.bits) << k.name << ": " << w.var;
  // A reported error sets debugstate to 1, so this catches a program that ends with the right
  // values but met an error on the way.
  EXPECT_EQ(qx_kes_machine.debugstate, 0) << k.name;
}

// Joins case and runner into one name, for example abs_switch, so that a failure shows which
// dispatch form went wrong.
std::string casename(const ::testing::TestParamInfo<std::tuple<execrunner, int>>& info) {
  static const char* const runner[] = {"execute", "switch", "threaded"};
  return std::string(kExeccases[std::get<1>(info.param)].name) + "_" + runner[std::get<0>(info.param)];
}

// Runs each table row under all three runners. The range comes from the size of the table, so a
// new row is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(qx_kesexec, programs,
                         ::testing::Combine(::testing::Values(kExecexecute, kExecswitch, kExecthreaded),
                                            ::testing::Range(0, static_cast<int>(std::size(kExeccases)))),
                         casename);

// ---- Branches: whether each condition jumps ----

struct Branch {
  const char* test;  // "ifgreat a,b"
  // True when control must reach the label given as third operand, which is seen by r becoming 1.
  bool jumps;
};

// clang-format off
const Branch kBranches[] = {
  {"ifgreat fa,2", true}, {"ifgreat 2,fa", false},        // class taken from operand a
  {"ifequ fa,2", false}, {"ifequ 2,fa", true},
  {"iflow -1,1", true}, {"iflow v,1", false},            // addresses compare unsigned
  {"ifgreat v,1", true}, {"iflowequ 6,5", false}, {"ifgreatequ 5,5", true},
  {"ifequ n,n", false}, {"ifnotequ n,n", true}, {"ifgreat n,0.0", false}, {"iflow n,0.0", false},
  {"ifgreatequ n,0.0", false}, {"iflowequ n,0.0", false},
  {"ifxor 3,g", false}, {"ifnotxor 3,g", true},          // bit tests read ints
  {"ifand 6,1", false}, {"ifnotand 6,1", true}, {"ifor 0,0", false}, {"ifnotor 0,0", true}, {"ifor 4,0", true},
  {"ifequ z.4.int,0", true},                              // null element base reads 0
};
// clang-format on

TEST_F(qx_kesexec, branches_jump_when_their_condition_holds) {
  for (const Branch& b : kBranches) {
    // The variables give each test a telling operand. For "ifgreat fa,2" the first operand is a
    // float, so 2.5 > 2 jumps; for "ifgreat 2,fa" it is an int, fa reads as 2, and 2 > 2 does not.
    // v holds 0xFFFFFFFF, which is above 1 when compared as an unsigned address, and n is a NaN,
    // for which just ifnotequ jumps.
    std::string src =
        "dim r,int\ndim fa,float,2.5\ndim n,float,nan\ndim v,void,-1\ndim g,float,3.9\ndim z,void\n" +
        std::string(b.test) + ",yes\nend 0\nyes:\nmov r,1\nend 0";
    qx_tkesclass* c = assemble(src.c_str());
    ASSERT_NE(c, nullptr);
    for (execrunner r : {kExecexecute, kExecswitch, kExecthreaded}) {
      // Variables keep their values from one run to the next. Without this reset, a 1 set by the
      // first runner would hide a later runner that failed to jump.
      qx_kes_setvariableint(qx_kes_getnamedvariable(c, "r"), 0);
      execrun(r, c);
      EXPECT_EQ(var(c, "r"), b.jumps ? 1u : 0u) << b.test << " runner " << r;
    }
    // The next row assembles its program under the same class name, so the old class is dropped
    // first.
    qx_kes_freeall();
  }
}

// A bound function's operand compares by its int value (the result type),
// while moves take its address form.
TEST_F(qx_kesexec, function_operand_compares_as_int) {
  // Instruction 0 is the comparison and instruction 3 the move; labels take no index. These two
  // are the ones whose operands are rewritten below.
  qx_tkesclass* c = assemble("dim r,int\ndim a,void\niflow fn,1,yes\nend 0\nyes:\nmov r,1\nmov a,fn\nend 0");
  ASSERT_NE(c, nullptr);
  // A class file may hold such operands anywhere; make two by hand.
  for (qx_tkesoperand* o : {&c->instruction[0].operand[0], &c->instruction[3].operand[1]}) {
    qx_tkesoperand& f = *o;
    // This value in the variable field marks the operand as a bound function instead of an entry
    // of the variable table.
    f.variable = QX_KES_FUNCTION;
    // The two forms are chosen to disagree: 0 is below 1 and jumps, while 0x80000000 read as an
    // unsigned address is not. So r reaching 1 proves that the int form was compared, and a shows
    // that the move took the address form.
    f.intvalue = 0;
    f.voidvalue = 0x80000000u;
  }
  qx_kes_execute(c, 0, 0, 0.0f, 0);
  EXPECT_EQ(var(c, "r"), 1u);
  EXPECT_EQ(var(c, "a"), 0x80000000u);
}

// ---- Control flow, calls and faults ----

TEST_F(qx_kesexec, callfunction_pushes_typed_arguments_and_returns_after_itself) {
  qx_tkesclass* c = assemble("dim x,void,0x1234\ndim r,int\ncallfunction fn,1,2.5,x\nmov r,1\nend 0\nfn:\nret");
  ASSERT_NE(c, nullptr);
  // The callee returns with a bare ret and pops nothing, so the three argument cells stay above
  // this height and can be inspected after the run.
  int32_t top = qx_kes_machine.datatop;
  qx_kes_execute(c, 0, 0, 0.0f, 0);
  ASSERT_EQ(qx_kes_machine.datatop, top + 3);
  // The first argument lies lowest. The jump target is not pushed, so cell 0 is the 1, cell 1 the
  // 2.5 and cell 2 the value of x.
  const qx_tkesvariable* cell = qx_kes_machine.datastack + top;
  // The cell types seen here are 0 for int, 1 for float and 2 for void; each follows from the
  // class of the argument.
  EXPECT_EQ(cell[0].type, 0);
  EXPECT_EQ(cell[0].value, 1u);
  EXPECT_EQ(cell[1].type, 1);
  EXPECT_EQ(cell[1].value, F(2.5f));
  EXPECT_EQ(cell[2].type, 2);
  EXPECT_EQ(cell[2].value, 0x1234u);
  // The instruction after the call ran, so ret came back to the index behind callfunction and not
  // to the call itself.
  EXPECT_EQ(var(c, "r"), 1u);
  qx_kes_machine.datatop = top;
}

TEST_F(qx_kesexec, bad_jump_targets_stop_the_run_with_a_message) {
  struct Fault {
    const char* source;
    const char* message;
    // Data cells still on the stack after the stop. callfunction pushes its argument before it
    // looks at the target, so that row leaves one cell and the others none.
    int32_t cellsleft;
  };
  // The last two rows have a gosub at index 2 of a class with three instructions. The return index
  // is therefore 3, one past the end, and it is ret or return that must refuse it, not the gosub.
  const Fault faults[] = {
      {"callfunction 3,7\nend 0", "Error: 'callfunction' pointer to an invalid address", 1},
      {"goto 99\nend 0", "Error: 'goto' pointer to an invalid address", 0},
      {"gosub -1\nend 0", "Error: 'gosub' pointer to an invalid address", 0},
      {"ifequ 1,1,7\nend 0", "Error: 'ifequ' pointer to an invalid address", 0},
      {"dim x,int,1\niflowequ x,1,-2\nend 0", "Error: 'iflowequ' pointer to an invalid address", 0},
      // A gosub as the last instruction returns past the end of the class.
      {"goto start\nsub:\nret\nstart:\ngosub sub", "Error: 'ret' pointer to an invalid address", 0},
      {"goto start\nsub:\nreturn 1\nstart:\ngosub sub", "Error: 'return' pointer to an invalid address", 0},
  };
  for (const Fault& f : faults) {
    qx_tkesclass* c = assemble(f.source);
    ASSERT_NE(c, nullptr);
    // Height before the runs; each run must come back to it, so a stop inside a gosub may not
    // leave its marker or return index behind.
    int32_t calls = qx_kes_machine.calltop;
    for (execrunner r : {kExecexecute, kExecthreaded}) {
      // debugstate stays at 1 after an error, so it is cleared for each runner; otherwise the
      // check below would pass on the first runner's error.
      qx_kes_machine.debugstate = 0;
      clearconsole();
      execrun(r, c);
      std::string out = console();
      EXPECT_NE(out.find(f.message), std::string::npos) << f.source << "\n" << out;
      EXPECT_EQ(qx_kes_machine.debugstate, 1) << f.source;
      EXPECT_EQ(qx_kes_machine.datatop, f.cellsleft) << f.source;
      EXPECT_EQ(qx_kes_machine.calltop, calls) << f.source;
      // Removes the argument cell the callfunction row leaves, so that the next runner's count
      // starts from zero again.
      qx_kes_machine.datatop = 0;
    }
    qx_kes_freeall();
  }
}

TEST_F(qx_kesexec, instructions_without_executor_report_internal_error) {
  // Emptied before assembling, because the first message is printed while the class is linked and
  // not when it runs.
  clearconsole();
  qx_tkesclass* c = assemble("dim r,int\nmov r,1\nrem\nmov r,2\nend 0");
  // Copied at once: the console is cleared again before each run below, which would lose the link
  // message.
  std::string linked = console();
  ASSERT_NE(c, nullptr);
  EXPECT_NE(linked.find("Internal error"), std::string::npos);
  // An opcode no instruction has, and an operand count the instruction
  // cannot run with, get the same executor at the next link.
  qx_tkesclass* d = assemble("dim r,int\nmov r,1\nnop\nmov r,2\nadd r,1\nend 0", "u");
  ASSERT_NE(d, nullptr);
  // Index 2 is "mov r,2" and index 3 is "add r,1"; the dim lines take no index. The run must stop
  // at index 2, which leaves r at 1.
  d->instruction[2].opcode = 200;
  d->instruction[3].nboperand = 1;
  clearconsole();
  // Executors are chosen at link time from the opcode and operand count, so the changed fields
  // take effect through this second link.
  qx_kes_compilesetreference(d);
  // Running on past the last instruction counts as one without executor.
  qx_tkesclass* e = assemble("dim r,int\nmov r,1\nnop", "v");
  ASSERT_NE(e, nullptr);
  for (qx_tkesclass* k : {c, d, e}) {
    for (execrunner r : {kExecexecute, kExecswitch, kExecthreaded}) {
      qx_kes_machine.debugstate = 0;
      clearconsole();
      execrun(r, k);
      std::string out = console();
      EXPECT_NE(out.find("Internal error"), std::string::npos) << out;
      // Holds for all three classes because each sets r to 1 and then meets the instruction that
      // cannot run before anything else changes r.
      EXPECT_EQ(var(k, "r"), 1u);
      EXPECT_EQ(qx_kes_machine.debugstate, 1);
      // Even the class that runs off its end, with two instructions, must leave an index of 0 or
      // 1, so that code which reads the position afterwards still finds an instruction there.
      // execrun clears the class pointer but not this index.
      EXPECT_LT(qx_kes_position.index, k->nbinstruction);
    }
  }
}

TEST_F(qx_kesexec, stack_faults_stop_the_run) {
  struct Fault {
    const char* source;
    const char* message;
    // A refused instruction leaves the data stack as it was. popreg needs three cells, finds two
    // and leaves both; popreg -1 has its three cells, so it is the register index that stops it.
    int32_t cellsleft;
  };
  // get and put count from the top of the stack, 0 being the newest cell, so with one cell pushed
  // the index 1 is already out of range, and so is -1.
  const Fault faults[] = {
      {"pop $d1\nend 0", "Error: 'pop' stackdata empty", 0},
      {"push 1\npush 2\npopreg 2\nend 0", "Error: 'popreg' stackdata empty", 2},
      {"push 1\nget $d1,1\nend 0", "Error: 'get' index out of range", 1},
      {"push 1\nput 5,-1\nend 0", "Error: 'put' index out of range", 1},
      // Outside debug mode a bad register index cannot wait for the debugger.
      {"pushreg 128\nend 0", "Error: 'pushreg' register index not valid", 0},
      {"push 1\npush 1\npush 1\npopreg -1\nend 0", "Error: 'popreg' register index not valid", 3},
      {"setreg 200,1\nend 0", "Error: 'setreg' register index not valid", 0},
  };
  for (const Fault& f : faults) {
    qx_tkesclass* c = assemble(f.source);
    ASSERT_NE(c, nullptr);
    for (execrunner r : {kExecexecute, kExecswitch}) {
      qx_kes_machine.debugstate = 0;
      clearconsole();
      execrun(r, c);
      std::string out = console();
      EXPECT_NE(out.find(f.message), std::string::npos) << f.source << "\n" << out;
      // Besides the message, the report must also say where in the class the error happened.
      EXPECT_NE(out.find("Line:"), std::string::npos);
      EXPECT_EQ(qx_kes_machine.debugstate, 1);
      EXPECT_EQ(qx_kes_machine.datatop, f.cellsleft) << f.source;
      qx_kes_machine.datatop = 0;
    }
    qx_kes_freeall();
  }
}

// The debug-mode loop steps through the same guard as the run loop.
TEST_F(qx_kesexec, debug_mode_run_past_the_end_stops) {
  // The class has two instructions and no end, so after the nop the loop asks for index 2, which
  // does not exist.
  qx_tkesclass* c = assemble("dim r,int\nmov r,1\nnop");
  ASSERT_NE(c, nullptr);
  qx_sys_setdebugmode(1);
  clearconsole();
  // Goes through qx_kes_execute because that is where debug mode selects its own loop; the fast
  // loops called directly would bypass it.
  qx_kes_execute(c, 0, 0, 0.0f, 0);
  EXPECT_NE(console().find("Internal error"), std::string::npos);
  EXPECT_EQ(var(c, "r"), 1u);
}

namespace {

// A debugger that returns -2 lets the machine go on. Whether it could hold the machine instead is
// told separately, by the can-stop function registered beside it.
int32_t runon(qx_tkesclass*, int32_t) { return -2; }
int32_t holds() { return 1; }
int32_t reportsonly() { return 0; }

// A debugger that can only report: it lets the run go on, and ends it at
// its fourth call, so that a machine that keeps running the faulty
// instruction cannot spin here without end.
int32_t reports = 0;
// Calls one to three answer -2, go on; the fourth answers -3, which ends the run. The count is
// global, so the test resets it before each program.
int32_t reportandrun(qx_tkesclass*, int32_t) { return ++reports > 3 ? -3 : -2; }

}  // namespace

// In debug mode a bad register index leaves the position on the instruction
// for a debugger that can hold the machine there. Where none can (no
// debugger, or one that can only report), nothing would ever move the run
// on: it stops.
TEST_F(qx_kesexec, register_fault_waits_only_for_a_debugger_that_can_stop) {
  // The nop puts the bad instruction at index 1, so an unchanged position can be told from one
  // that was reset to 0.
  qx_tkesclass* c = assemble("nop\npushreg 128\nend 0");
  ASSERT_NE(c, nullptr);
  qx_sys_setdebugmode(1);
  struct {
    const char* what;
    qx_tkesdebugger debugger;
    qx_tkesdebuggercanstop canstop;
    // What the executor must return: 0 keeps the run alive on the same instruction for the
    // debugger to hold, -1 ends it. In the last row the can-stop function says yes, but without a
    // debugger that answer counts for nothing.
    int32_t result;
  } rows[] = {
      {"a debugger that holds", runon, holds, 0},
      {"one that only reports", runon, reportsonly, -1},
      {"one that does not say", runon, nullptr, -1},
      {"no debugger", nullptr, holds, -1},
  };
  for (const auto& r : rows) {
    qx_kes_setdebugger(r.debugger, r.canstop);
    qx_kes_machine.debugstate = 0;
    // The executor is called directly, without a loop around it, so the class, index and
    // instruction pointer it works from are set by hand and must agree with each other.
    qx_kes_position.klass = c;
    qx_kes_position.index = 1;
    qx_kes_position.instruction = c->instruction + 1;
    int32_t top = qx_kes_machine.datatop;
    clearconsole();
    EXPECT_EQ(qx_kes_execpushreg(), r.result) << r.what;
    // Whatever the result, the position may not move: a debugger that holds the machine has to
    // find it on the instruction that failed.
    EXPECT_EQ(qx_kes_position.index, 1) << r.what;
    EXPECT_EQ(qx_kes_position.instruction, c->instruction + 1) << r.what;
    EXPECT_EQ(qx_kes_machine.debugstate, 1) << r.what;
    EXPECT_EQ(qx_kes_machine.datatop, top) << r.what;
    EXPECT_NE(console().find("Error: 'pushreg' register index not valid"), std::string::npos) << r.what;
  }
  qx_kes_position.klass = nullptr;
  // The debugger is global and is not taken out by TearDown here, so the test removes it itself.
  qx_kes_setdebugger(nullptr, nullptr);
}

// A whole run: the debugger is asked at most once more after the report,
// the fault is reported once, and the run fails.
TEST_F(qx_kesexec, register_fault_ends_a_run_nobody_can_hold) {
  qx_sys_setdebugmode(1);
  qx_kes_setdebugger(reportandrun, reportsonly);
  for (const char* source : {"nop\nsetreg 128,1\nend 5", "nop\npushreg -1\nend 5"}) {
    qx_tkesclass* c = assemble(source);
    ASSERT_NE(c, nullptr);
    reports = 0;
    qx_kes_machine.debugstate = 0;
    clearconsole();
    // The error must reach the caller as -1; the operand of end is 5, so a run that skipped the
    // bad instruction and finished would not look the same in the console or here.
    EXPECT_EQ(qx_kes_execute(c, 0, 0, 0.0f, 0), -1) << source;
    EXPECT_LE(reports, 1) << source;
    std::string out = console();
    size_t first = out.find("register index not valid");
    // Has to stop the test on failure: npos + 1 wraps to 0, and the search below would then start
    // from the beginning again.
    ASSERT_NE(first, std::string::npos) << source;
    // Searches on from just behind the first match, so a second report of the same error, as from
    // a loop that repeats the instruction, is found.
    EXPECT_EQ(out.find("register index not valid", first + 1), std::string::npos) << source << "\n" << out;
  }
  qx_kes_setdebugger(nullptr, nullptr);
}

// Outside debug mode the instruction does not halt the run: the mov after it still executes, and
// debugstate is left at 1.
TEST_F(qx_kesexec, breakpoint_only_sets_single_step_outside_debug_mode) {
  qx_tkesclass* c = assemble("dim r,int\nbreakpoint\nmov r,1\nend 0");
  ASSERT_NE(c, nullptr);
  qx_kes_execute(c, 0, 0, 0.0f, 0);
  EXPECT_EQ(var(c, "r"), 1u);
  EXPECT_EQ(qx_kes_machine.debugstate, 1);
}

TEST_F(qx_kesexec, end_leaves_the_marker_on_top_of_the_call_stack) {
  // When "end 2" runs, two return indexes lie above the marker, one for each gosub. end must
  // discard both, yet leave the marker for whoever pushed it.
  qx_tkesclass* c = assemble("gosub a\nend 1\na:\ngosub b\nret\nb:\nend 2");
  ASSERT_NE(c, nullptr);
  for (execrunner r : {kExecswitch, kExecthreaded}) {
    qx_tkesmachine& m = qx_kes_machine;
    m.callstack[m.calltop++] = -1;
    // Sets the whole position anew: class, index 0, its first instruction, and null or zero for
    // the remaining fields, so nothing from the previous runner carries over.
    qx_kes_position = {c, 0, c->instruction, nullptr, 0, 0, 0, nullptr};
    // Called without execrun, which would cut the stack back itself and so hide an end that left
    // return indexes behind.
    EXPECT_EQ(r == kExecswitch ? qx_kesexec_runswitch() : qx_kesexec_rungoto(), -1);
    ASSERT_GT(m.calltop, 0);
    EXPECT_EQ(m.callstack[m.calltop - 1], -1);
    // The marker was pushed by this test, so this test takes it off.
    --m.calltop;
    qx_kes_position.klass = nullptr;
  }
}

TEST_F(qx_kesexec, callkesfunction_runs_an_entry_of_another_class_nested) {
  // The argument is read with get, which leaves it on the stack: 21 is copied to $d1, doubled to
  // 42 and handed back through end in $d0. The caller removes the cell afterwards with "pop 0".
  qx_tkesclass* lib = assemble("nop\ntwice:\nget $d1,0\nmul $d1,2\nend $d1", "lib");
  ASSERT_NE(lib, nullptr);
  qx_tkesclass* c = assemble(
      "dim r,int\ndim s,int\ncallkesfunction lib,lib::twice,21\nmov r,$d0\npop 0\n"
      "callkesfunction nowhere,nowhere::entry,5\nadd s,1\nend 0");
  ASSERT_NE(c, nullptr);
  int32_t calls = qx_kes_machine.calltop;
  for (execrunner r : {kExecexecute, kExecswitch, kExecthreaded}) {
    // s is raised by one in each run and keeps its value between runs, so without the reset the
    // second runner would end with 2.
    qx_kes_setvariableint(qx_kes_getnamedvariable(c, "s"), 0);
    execrun(r, c);
    EXPECT_EQ(var(c, "r"), 42u);
    // An unresolved class only moves on: no argument is pushed.
    EXPECT_EQ(var(c, "s"), 1u);
    // Zero needs both halves to be right: the first call's argument popped by the caller, and no 5
    // pushed for the class that could not be resolved.
    EXPECT_EQ(qx_kes_machine.datatop, 0);
    // The nested run puts its own entries on the shared call stack and must have removed them by
    // the time the outer run ends.
    EXPECT_EQ(qx_kes_machine.calltop, calls);
  }
}

TEST_F(qx_kesexec, callkesfunction_ignores_an_address_that_is_not_a_loaded_class) {
  // k is the address of the running class plus 4: not null, and inside real memory, but not the
  // start of a class. The call must be passed over, so s becomes 1 and the 5 is not pushed.
  qx_tkesclass* c = assemble("dim k,void\ndim s,int\nmov k,this\nadd k,4\ncallkesfunction k,0,5\nadd s,1\nend 0");
  ASSERT_NE(c, nullptr);
  qx_kes_execute(c, 0, 0, 0.0f, 0);
  EXPECT_EQ(var(c, "s"), 1u);
  EXPECT_EQ(qx_kes_machine.datatop, 0);
}

// ---- Results that depend on addresses ----

TEST_F(qx_kesexec, labels_and_texts_read_as_index_or_address) {
  qx_tkesclass* c = assemble(
      "dim i,int\ndim a,void\ndim s,void\nmov i,here\nmov a,here\nhere:\ncasttovoid string::hello\nmov s,$a0\n"
      "addressof $d0\nend $d0");
  ASSERT_NE(c, nullptr);
  qx_kes_execute(c, 0, 0, 0.0f, 0);
  // The label stands before the third instruction. An int destination receives its index, 2, while
  // a void destination receives the address of that same instruction.
  EXPECT_EQ(var(c, "i"), 2u);
  EXPECT_EQ(var(c, "a"), qx_to32(&c->instruction[2]));
  // The text's address passes through $a0 into s, and is turned back into a pointer here to read
  // the characters.
  EXPECT_STREQ(static_cast<const char*>(qx_from32(var(c, "s"))), "hello");
  // addressof puts the address of $d0 into $d0 itself, and "end $d0" then returns that same value,
  // so the register still holds it after the run.
  EXPECT_EQ(var(c, "$d0"), qx_to32(&qx_kes_machine.variable[0].value));
}

TEST_F(qx_kesexec, addressof_element_is_base_plus_offset) {
  qx_tkesclass* c = assemble("labeldatabyte b\ndatabyte 1,2,3,4,5,6,7,8\ndim p,void\nmov p,b\naddressof p.6.int16\nend $d0");
  ASSERT_NE(c, nullptr);
  qx_kes_execute(c, 0, 0, 0.0f, 0);
  EXPECT_EQ(var(c, "$d0"), qx_to32(c->byteblock) + 6);
  // The float register receives the address read as a signed int, so an address with its top bit
  // set would appear as a negative number; the expected value takes the same route.
  EXPECT_EQ(var(c, "$f0"), F(static_cast<float>(static_cast<int32_t>(qx_to32(c->byteblock) + 6))));
}

// Each element type through operands: a store and both reads, and only the
// element's own bytes touched.
TEST_F(qx_kesexec, element_types_store_and_read_their_width) {
  const struct {
    const char* suffix;
    // Bytes a store may change, which need not match the name: int64 and uint64 write four, while
    // float64 writes eight.
    int32_t width;
    // One byte keeps 300 - 256 = 44; the wider types keep 300.
    int32_t int300;   // int read after storing 300
    // The store cuts -2.5 to -2 for integer types, and an unsigned narrow type then reads it back
    // without sign: 256 - 2 = 254, or 65536 - 2 = 65534. The 32-bit unsigned types read back as
    // -2.
    int32_t intneg;   // int read after storing the float -2.5
    // The half, float and double types keep the fraction, so they give -2.5 here although their
    // int read gives -2.
    float floatneg;   // float read after storing the float -2.5
  } types[] = {
      {"int", 4, 300, -2, -2.0f},       {"float", 4, 300, -2, -2.5f},     {"long", 4, 300, -2, -2.0f},
      {"void", 4, 300, -2, -2.0f},      {"int8", 1, 44, -2, -2.0f},       {"uint8", 1, 44, 254, 254.0f},
      {"int16", 2, 300, -2, -2.0f},     {"uint16", 2, 300, 65534, 65534.0f}, {"int32", 4, 300, -2, -2.0f},
      {"uint32", 4, 300, -2, -2.0f},    {"int64", 4, 300, -2, -2.0f},     {"uint64", 4, 300, -2, -2.0f},
      {"float16", 2, 300, -2, -2.5f},   {"float32", 4, 300, -2, -2.5f},   {"float64", 8, 300, -2, -2.5f},
  };
  // Allocated by the engine, because the program receives the address as a 32-bit value in $a0.
  auto* buffer = static_cast<uint8_t*>(qx_mem_alloc(16, "test", __LINE__));
  for (const auto& t : types) {
    for (const char* value : {"300", "f"}) {
      // The element lies at offset 4, which leaves four guard bytes before it and at least four
      // behind the widest type: 4 + 8 = 12 of 16.
      std::string src = std::string("dim p,void\ndim f,float,-2.5\ndim ri,int\ndim rf,float\nmov p,$a0\n") +
                        "mov p.4." + t.suffix + "," + value + "\nmov ri,p.4." + t.suffix + "\nmov rf,p.4." + t.suffix +
                        "\nend 0";
      qx_tkesclass* c = assemble(src.c_str());
      ASSERT_NE(c, nullptr);
      // Filled again for each program, so that a stray write is blamed on the type that made it.
      std::memset(buffer, 0xAA, 16);
      qx_kes_execute(c, 0, 0, 0.0f, qx_to32(buffer));
      // Tells the literal 300 from the variable f by its first character, and so picks the
      // matching column.
      bool big = value[0] == '3';
      EXPECT_EQ(static_cast<int32_t>(var(c, "ri")), big ? t.int300 : t.intneg) << t.suffix << " " << value;
      EXPECT_EQ(qx_bitsf(var(c, "rf")), big ? static_cast<float>(t.int300) : t.floatneg) << t.suffix << " " << value;
      for (int32_t i = 0; i < 16; ++i) {
        if (i < 4 || i >= 4 + t.width) {
          EXPECT_EQ(buffer[i], 0xAA) << t.suffix << " byte " << i;
        }
      }
      qx_kes_freeall();
    }
  }
  qx_mem_dealloc(buffer, "test", __LINE__);
}

// ---- Engine functions ----

int32_t minusone() { return -1; }
float twopointnine() { return 2.9f; }
float minustwopointfive() { return -2.5f; }
// Has its top bit set, to show that $d0 and $a0 keep the bits while $f0 receives them as a signed,
// here negative, number.
qx_addr32 highaddress() { return 0x80000001u; }
int32_t twice() {
  int32_t v = 0;
  // Argument 0 is the first operand after the function name, so the 21 in the calling program
  // comes back as 42.
  qx_kes_getargumentint(0, &v);
  return 2 * v;
}
// Engine functions of this kind take no parameters, so the class that nested is to run is passed
// through this global.
qx_tkesclass* execnested;
int32_t nested() {
  // Starts a complete second run while the outer one is in the middle of callcfunction. The inner
  // end writes 0 to $d0, and the 5 returned afterwards must replace it.
  qx_kes_execute(execnested, 0, 0, 0.0f, 0);
  return 5;
}

TEST_F(qx_kesexec, callcfunction_fills_the_result_registers_by_result_type) {
  struct Call {
    const char* name;
    // Expected bits of $d0, $f0 and $a0. One result fills all three, each in its own form: 2.9
    // gives 2, 2.9 and 2.
    uint32_t d, f, a;
  };
  const Call calls[] = {
      {"minusone", I(-1), F(-1.0f), I(-1)},
      {"twopointnine", 2, F(2.9f), 2},
      {"minustwopointfive", I(-2), F(-2.5f), I(-2)},
      {"highaddress", 0x80000001u, F(static_cast<float>(static_cast<int32_t>(0x80000001u))), 0x80000001u},
      {"twice", 42, F(42.0f), 42},
      {"unbound", 7, F(7.5f), 9},  // declared, never registered: the registers stay
  };
  for (const Call& k : calls) {
    // Ends with ret because end and return write the result registers themselves and would cover
    // what the function call left there.
    std::string src = std::string("callcfunction ") + k.name + ",21\nret";
    qx_tkesclass* c = assemble(src.c_str());
    ASSERT_NE(c, nullptr);
    // Functions are bound to a class by name, so this comes after assembling and before the first
    // run. The name "unbound" is deliberately given no function.
    qx_kes_registerintfunction(c, "minusone", minusone);
    qx_kes_registerfloatfunction(c, "twopointnine", twopointnine);
    qx_kes_registerfloatfunction(c, "minustwopointfive", minustwopointfive);
    qx_kes_registervoidfunction(c, "highaddress", highaddress);
    qx_kes_registerintfunction(c, "twice", twice);
    for (execrunner r : {kExecexecute, kExecswitch, kExecthreaded}) {
      // Three different starting values, so the row for the unbound function shows that each
      // register was left alone and not filled from another.
      execrun(r, c, 7, 7.5f, 9);
      EXPECT_EQ(var(c, "$d0"), k.d) << k.name;
      EXPECT_EQ(var(c, "$f0"), k.f) << k.name;
      EXPECT_EQ(var(c, "$a0"), k.a) << k.name;
    }
    qx_kes_freeall();
  }
}

TEST_F(qx_kesexec, callcfunction_resumes_after_a_nested_run) {
  execnested = assemble("dim hit,int\nnop\nmov hit,1\nend 0", "inner");
  ASSERT_NE(execnested, nullptr);
  // The call stands at index 1. After the inner run has used the machine's single position, the
  // outer run must go on at index 2 of its own class, where r takes the 5.
  qx_tkesclass* c = assemble("dim r,int\nnop\ncallcfunction nested\nmov r,$d0\nend 0");
  ASSERT_NE(c, nullptr);
  qx_kes_registerintfunction(c, "nested", nested);
  int32_t calls = qx_kes_machine.calltop;
  for (execrunner r : {kExecexecute, kExecthreaded}) {
    execrun(r, c);
    EXPECT_EQ(var(c, "r"), 5u);
    EXPECT_EQ(var(execnested, "hit"), 1u);
    EXPECT_EQ(qx_kes_machine.calltop, calls);
  }
}

int32_t executedsofar() { return qx_kes_getnbexecutedinstruction(); }

// Every instruction run counts once, fast forms included, and an engine
// function sees the count of the instructions before it and its own.
TEST_F(qx_kesexec, counts_every_instruction) {
  qx_tkesclass* c = assemble(
      "dim i,int\ndim seen,int\nnop\ncallcfunction executedsofar\nmov seen,$d0\nloop:\nadd i,1\niflow i,10,loop\nend 0");
  ASSERT_NE(c, nullptr);
  qx_kes_registerintfunction(c, "executedsofar", executedsofar);
  for (execrunner r : {kExecexecute, kExecswitch, kExecthreaded}) {
    // With i still 10 from the previous runner the loop would end after one pass, and the total
    // would be 6 instead of 24.
    qx_kes_setvariableint(qx_kes_getnamedvariable(c, "i"), 0);
    qx_kes_resetnbexecutedinstruction();
    execrun(r, c);
    // The nop and the call itself: the fast loops must bring the shared counter up to date before
    // they enter an engine function.
    EXPECT_EQ(var(c, "seen"), 2u) << r;
    // Three instructions before the loop, two for each of its ten passes, and the final end: 3 +
    // 20 + 1 = 24.
    EXPECT_EQ(qx_kes_getnbexecutedinstruction(), 3 + 2 * 10 + 1) << r;
  }
}

// ---- Stack growth ----

TEST_F(qx_kesexec, full_stacks_grow_by_a_quarter_and_at_least_one) {
  assemble("end 0");
  qx_tkesmachine& m = qx_kes_machine;
  const struct {
    int32_t capacity, grown;
  } rules[] = {{0, 1}, {1, 2}, {3, 4}, {4, 5}, {8, 10}, {100, 125}};
  // Growth adds a quarter, rounded down, but at least one: 3 gives 3 + 1 = 4, and 100 gives 100 +
  // 25 = 125. The minimum is what lets a stack of 0 to 3 entries grow.
  for (const auto& g : rules) {
    m.calltop = m.callcapacity = g.capacity;
    qx_kesexec_reservecall("Warning: 'gosub' stack overflow");
    EXPECT_EQ(m.callcapacity, g.grown) << g.capacity;
    m.calltop = 0;
  }
  m.calltop = 0;
  // The capacities above were written by hand and say little about the memory held, so a proper
  // size is reserved before programs run again.
  qx_kes_reservecallstack(256);
  // push: a quarter and at least one; callfunction and pushreg add their own count.
  qx_tkesclass* c = assemble("push 1\nend 0\ncallfunction 4,1,2\nend 0\npushreg 0\nend 0");
  ASSERT_NE(c, nullptr);
  const struct {
    // entry is the instruction to start at: 0 is push, 2 callfunction and 4 pushreg. From capacity
    // 8 the last two end at 13, which is 8 plus a quarter (2) plus 3. callfunction's target is the
    // pushreg, so that row pushes 2 + 3 = 5 cells from height 6, and 11 still fits.
    int32_t entry, capacity, top, grown;
  } pushes[] = {{0, 4, 4, 5}, {0, 8, 8, 10}, {0, 3, 3, 4}, {2, 8, 6, 13}, {4, 8, 6, 13}};
  for (const auto& p : pushes) {
    // Reserves more than the row claims, then lowers the recorded capacity. The machine believes
    // its stack is nearly full, while the cells up to the faked height really exist.
    qx_kes_reservedatastack(p.capacity + 16);
    m.datacapacity = p.capacity;
    m.datatop = p.top;
    execrun(kExecswitch, c, 0, 0.0f, 0, p.entry);
    EXPECT_EQ(m.datacapacity, p.grown) << p.entry << " " << p.capacity;
    m.datatop = 0;
  }
}

TEST_F(qx_kesexec, growth_warnings_only_in_debug_mode) {
  qx_tkesclass* c = assemble("push 1\nend 0");
  ASSERT_NE(c, nullptr);
  qx_tkesmachine& m = qx_kes_machine;
  for (int32_t debug : {0, 1}) {
    qx_sys_setdebugmode(debug);
    // Makes the stack look exactly full, so the push must grow it from 4 to 5 before it stores.
    m.datacapacity = m.datatop = 4;
    qx_kes_position = {c, 0, c->instruction, nullptr, 0, 0, 0, nullptr};
    clearconsole();
    qx_kes_execpush();
    std::string out = console();
    // Compares two truth values, so the test fails both when the warning is absent in debug mode
    // and when it appears outside it.
    EXPECT_EQ(out.find("Warning: 'push' stackdata overflow") != std::string::npos, debug == 1) << out;
    // Checked in both passes: debug mode decides about the message, not about the growth.
    EXPECT_EQ(m.datacapacity, 5);
    m.datatop = 0;
  }
  qx_kes_position.klass = nullptr;
  qx_sys_setdebugmode(0);
}

// ---- Half precision ----

// Half-float element of a poke/peek round trip through the arena.
struct halfcell {
  // Owned by the cell and released in its destructor; engine memory is used because poke and peek
  // take a 32-bit address.
  uint8_t* p = static_cast<uint8_t*>(qx_mem_clearalloc(4, "test", __LINE__));
  ~halfcell() { qx_mem_dealloc(p, "test", __LINE__); }
  // Stores f as a half and returns the 16 bits written, so tests can compare the encoding itself.
  uint32_t poke(float f) {
    qx_kesexec_poke(qx_to32(p), 0, 13, 0, f, 1);
    return qx_rd16(p);
  }
  float peek(uint32_t h) {
    qx_wr16(p, h);
    int32_t iv;
    float fv;
    // The return value 1 is expected for this element type, and the widened number is taken from
    // fv; the int form is not looked at.
    EXPECT_EQ(qx_kesexec_peek(qx_to32(p), 0, 13, &iv, &fv), 1);
    return fv;
  }
};

// Widening is exact: checked against the value the bit fields define, and
// narrowing a value that is exactly a half gives its bits back.
TEST_F(qx_kesexec, half_elements_widen_exactly) {
  halfcell cell;
  // There are just 65536 halves, so all of them are tried.
  for (uint32_t h = 0; h < 0x10000; ++h) {
    int32_t e = (h >> 10) & 31;
    int32_t f = h & 0x3FF;
    // Exponent 0 means f * 2^-24, exponent 31 infinity or NaN, and the rest (1024 + f) * 2^(e -
    // 25). For 0x3C00, e is 15 and f is 0, giving 1024 * 2^-10 = 1. A double holds each of these
    // exactly.
    double want = e == 0 ? std::ldexp(f, -24) : e == 31 ? (f ? NAN : INFINITY) : std::ldexp(1024 + f, e - 25);
    if (h & 0x8000) want = -want;
    float got = cell.peek(h);
    // A NaN is unequal even to itself, so the comparisons below cannot be used; it is enough that
    // the result is a NaN.
    if (e == 31 && f) {
      EXPECT_TRUE(std::isnan(got)) << h;
      continue;
    }
    ASSERT_EQ(got, static_cast<float>(want)) << h;
    // Needed beside the equality above, which treats minus zero and zero as equal.
    EXPECT_EQ(std::signbit(got), (h & 0x8000) != 0) << h;
    // Minus zero narrows to plain zero, like every value too small for a half.
    EXPECT_EQ(cell.poke(got), h == 0x8000 ? 0u : h) << h;
  }
}

// Extra bits are cut, not rounded: 0.999 * 1024 = 1022.98 keeps 1022, so 1.999 gives 0x3FFE. 65520
// stays at the largest half, 0x7BFF, while 70000 becomes infinity. The NaN 0x7F800001 would lose
// its one fraction bit and turn into infinity, so it is expected as 0x7C01, still a NaN.
TEST_F(qx_kesexec, half_elements_narrow_toward_zero) {
  halfcell cell;
  const struct {
    float f;
    uint32_t h;
  } cases[] = {
      {1.999f, 0x3FFE}, {-1.999f, 0xBFFE}, {65519.0f, 0x7BFF}, {65520.0f, 0x7BFF}, {70000.0f, 0x7C00},
      {-1e-10f, 0x0000}, {std::ldexp(1.0f, -24) * 1.9f, 0x0001}, {std::ldexp(1.0f, -25), 0x0000},
      {INFINITY, 0x7C00}, {-INFINITY, 0xFC00}, {qx_bitsf(0x7F800001u), 0x7C01}, {qx_bitsf(0x7FC00000u), 0x7E00},
  };
  for (const auto& k : cases) EXPECT_EQ(cell.poke(k.f), k.h) << k.f;
}

}  // namespace
