// Definitions, typed constants, enumerations, user types, templates,
// conditional compilation, the class name and includes: what they leave in
// the compiler's tables, what the compiled class does with them, and the
// message of every failing form.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qx_kes.h"
#include "qx_kescompiler.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_test_kescompile.h"
#include "qx_kescompile.h"

namespace {

// Feeds short sources to the compiler and checks them at three points. prepare leaves a class
// under compilation, so a test can read the tables in qx_kes_compiler and expand operands before
// qx_kes_finishprecompilation ends it. qx_test_kescompile gives a finished class, whose listing,
// memory or run result is checked. Sources that must fail go through expectfailures, each with its
// message and line.
class qx_kesdefine : public qx_test_kescompiler {
 protected:
  // The operand expansion of a name after the header.
  std::string operand(qx_tkesclass* c, const char* name) {
    // The name is expanded in place, so the buffer needs room for the result and not just for the
    // name.
    char s[512];
    qx_str_copy(s, name);
    qx_kes_expandoperand(c, s);
    return s;
  }
};

struct failure {
  const char* source;
  const char* message;
  // Counted from 1. A block left open is reported past the last line: "enum 0" and one dim without
  // endenum give 3.
  int32_t line;
};

void expectfailures(const std::vector<failure>& cases) {
  for (const failure& f : cases) qx_test_kesfailure(f.source, f.message, f.line);
}

}  // namespace

TEST_F(qx_kesdefine, defines_take_their_value_when_defined) {
  // B takes A's value at its definition; A changing later leaves B alone.
  qx_tkesclass* c = qx_test_kescompile(
      "define A,five\nundefine A\ndefine A,5\ndefine B,A\nundefine A\ndefine A,7\n"
      "$d1=B\n$d2=A\n$d3=$d1*10\n$d3+=$d2\nend $d3\n");
  ASSERT_NE(c, nullptr);
  // B keeps 5 and A ends as 7, so $d3 is 5 * 10 + 7 = 57; had B followed A, it would be 7 * 10 + 7
  // = 77.
  EXPECT_EQ(qx_test_kesrun(c), 57);
}

TEST_F(qx_kesdefine, enumerations_lay_out_running_offsets) {
  struct enumcase {
    int32_t start;
    std::vector<int32_t> offsets;  // of a (4), b (4), c (12), d (sizeof::int8), e (1)
  };
  // Each name gets the running offset before its own size is added. From -8, the sizes 4, 4, 12
  // and 1 give -8, -4, 0, 12 and 13; the last size, 1, moves no name.
  const enumcase cases[] = {{0, {0, 4, 8, 20, 21}}, {-8, {-8, -4, 0, 12, 13}}, {0x10, {16, 20, 24, 36, 37}}};
  for (const enumcase& e : cases) {
    char start[32];
    qx_str_copy(start, e.start == 0x10 ? "0x10" : "");
    if (e.start != 0x10) qx_str_inttodec(start, e.start);
    qx_tkesclass* c =
        prepare(std::string("enum ") + start + "\ndim a,4\ndim b,4\ndim c,12\ndim d,sizeof::int8\ndim e,1\nendenum\n");
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(operand(c, names[i]), std::to_string(e.offsets[i])) << start << names[i];
    qx_kes_finishprecompilation();
  }
}

TEST_F(qx_kesdefine, types_pack_their_members) {
  qx_tkesclass* c = prepare(
      "type rec,nothing\ndim a,int8\ndim b,int32\ndim c,float64\ndim three,3\ndim one,1\ndim inner,rec\nendtype\n"
      "type empty,nothing\nendtype\ntypedef handle\n"
      "type base,nothing\ndim x,float64\nendtype\n"
      "type child,base\ndim y,int\ndim x,int16\nendtype\n");
  qx_tkescompiler& k = qx_kes_compiler;
  ASSERT_EQ(k.type.size(), 5u);
  struct member {
    int32_t kind, size, offset;
  };
  // Writes each member as name:kind,size,offset in table order, so one comparison covers the whole
  // layout of a type.
  auto members = [&](size_t t) {
    std::vector<std::string> out;
    for (const qx_tkesmember& m : k.type[t].member)
      out.push_back(std::string(qx_stringarray_getstring(k.membername, m.name)) + ":" + std::to_string(m.kind) + "," +
                    std::to_string(m.size) + "," + std::to_string(m.offset));
    return out;
  };
  // Members are packed without alignment: b, four bytes wide, starts at 1 right after the int8.
  // The plain sizes 3 and 1 take just that many bytes. inner has the type being defined and takes
  // 4 bytes, not the size of rec, so the total is 17 + 4 = 21.
  EXPECT_EQ(members(0), std::vector<std::string>({"a:5,1,0", "b:9,4,1", "c:15,8,5", "three:8,3,13", "one:6,1,16",
                                                  "inner:16,4,17"}));
  EXPECT_EQ(k.type[0].size, 21);
  EXPECT_EQ(k.type[1].size, 4);  // a body without members
  EXPECT_EQ(k.type[2].size, 4);  // typedef
  // The base comes first as one member of 8 bytes, the size of base, so y starts at 8 and the
  // child's own x at 12; 12 + 2 gives the size 14 below.
  EXPECT_EQ(members(4), std::vector<std::string>({"child_@parent:4,8,0", "y:1,4,8", "x:7,2,12"}));
  EXPECT_EQ(k.type[4].size, 14);
  // Sizes by name, member offsets, and the first x wherever it is named.
  EXPECT_EQ(operand(c, "sizeof::rec"), "21");
  EXPECT_EQ(operand(c, "sizeof::b"), "4");
  EXPECT_EQ(operand(c, "sizeof::child_@parent"), "8");
  // Both base and child have an x. The bare name finds the base's, defined first, so the size is 8
  // and not 2, and the offset further down is 0 and not 12.
  EXPECT_EQ(operand(c, "sizeof::x"), "8");
  EXPECT_EQ(operand(c, "c"), "5");
  EXPECT_EQ(operand(c, "x"), "0");
  EXPECT_EQ(operand(c, "rec"), "void");
  EXPECT_EQ(qx_kes_getsymboltype(c, "v.x", 1), 2);  // float64: the base's x
  // Each member name entry knows its type and position.
  int32_t y = qx_stringarray_getstringindex(k.membername, "y");
  // 4 is the index of child among the five types, and 1 is the place of y in it, after
  // child_@parent.
  EXPECT_EQ(qx_stringarray_getuservalue(k.membername, y), 4);
  EXPECT_EQ(qx_stringarray_getuserid(k.membername, y), 1);
}

// lo, hi and f lie at offsets 0, 1 and 5 of buf. lo is stored after hi, so a store wider than one
// byte would spoil hi, and the run result would no longer be 0x12345678. The expected bytes of hi
// are in little-endian order.
TEST_F(qx_kesdefine, members_reach_memory_at_their_offsets) {
  const char* source =
      "type pair,nothing\ndim lo,int8\ndim hi,int32\ndim f,float32\nendtype\n"
      "labeldatabyte buf\ndatabyte 0,0,0,0,0,0,0,0,0,0,0,0\n"
      "mov $a1,buf\nmov $a1.hi,0x12345678\nmov $a1.lo,254\nmov $a1.f,1.5\n"
      "mov $d1,$a1.hi\nmov $f1,$a1.f\nend $d1\n";
  qx_tkesclass* c = qx_test_kescompile(source);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(qx_test_kesrun(c), 0x12345678);
  EXPECT_EQ(c->byteblock[0], 0xFE);
  const uint8_t hi[4] = {0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(std::memcmp(c->byteblock + 1, hi, 4), 0);
  float f;
  // Offset 5 is not aligned for a float, so the bytes are copied out instead of read through a
  // float pointer. 1.5 has an exact binary form, which allows the plain comparison.
  std::memcpy(&f, c->byteblock + 5, 4);
  EXPECT_EQ(f, 1.5f);
}

TEST_F(qx_kesdefine, constants_are_typed_names_bound_by_the_machine) {
  qx_tkesclass* c = prepare("type rec,nothing\nendtype\nconst LIMIT,int\nconst RATE,float\nconst NAME,string\n"
                            "const R,rec\nconst K,const\n");
  qx_tkescompiler& k = qx_kes_compiler;
  // A constant of a user type gets 3 whichever type it is, and one declared as const gets 0, the
  // same code as int.
  const std::pair<const char*, int32_t> codes[] = {{"LIMIT", 0}, {"RATE", 1}, {"NAME", 2}, {"R", 3}, {"K", 0}};
  for (const auto& [name, code] : codes) {
    int32_t e = qx_stringarray_getstringindex(k.constname, name);
    ASSERT_GE(e, 0) << name;
    EXPECT_EQ(qx_stringarray_getuservalue(k.constname, e), code) << name;
  }
  EXPECT_EQ(qx_kes_getoperandtype(c, "RATE"), 1);
  qx_kes_finishprecompilation();

  qx_tkesclass* run = qx_test_kescompile("const LIMIT,int\n$d1=LIMIT+1\nend $d1\n");
  ASSERT_NE(run, nullptr);
  // The value is given after compilation and before the run: the class was compiled knowing only
  // the type of LIMIT, and 41 + 1 gives 42.
  qx_kes_modifyconstint(run, "LIMIT", 41);
  EXPECT_EQ(qx_test_kesrun(run), 42);
}

// With $r as $d and v as 7, "mov $r1,v" becomes "mov $d1,7", while vv keeps its name although it
// contains v. Using outer defines inner with n already replaced by 11, so inner works only after
// outer was used. "nothing" declares a template without parameters.
TEST_F(qx_kesdefine, templates_replace_their_parameters) {
  // $r is replaced inside words, v only where it stands alone.
  qx_tkesclass* c = qx_test_kescompile(
      "template setpair,$r,v\nmov $r1,v\nmov $r2,v\ngoto const::vv\nlabel vv\nendtemplate\n"
      "template nine,nothing\nmov $d3,9\nendtemplate\n"
      "template outer,n\ntemplate inner,nothing\nmov $d4,n\nendtemplate\nendtemplate\n"
      "setpair $d,7\nnine\nouter 11\ninner\n$d1+=$d3\n$d1+=$d4\nend $d1\n");
  ASSERT_NE(c, nullptr);
  std::vector<std::string> listing = qx_test_keslisting(c);
  ASSERT_GE(listing.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(listing.begin(), listing.begin() + 4),
            std::vector<std::string>({"mov $d1,7", "mov $d2,7", "goto vv", "mov $d3,9"}));
  EXPECT_EQ(qx_test_kesrun(c), 7 + 9 + 11);
  qx_tkescompiler& k = qx_kes_compiler;
  EXPECT_EQ(k.templates.size(), 0u);  // freed with the compilation

  prepare("template two,a,b\nmov a,b\nendtemplate\n");
  ASSERT_EQ(k.templates.size(), 1u);
  EXPECT_EQ(k.templates[0].declaration, "template two,a,b");
  EXPECT_EQ(k.templates[0].nbparam, 2);
  // The first stored line is the template's name without its parameters; endtemplate is not
  // stored.
  EXPECT_EQ(k.templates[0].line, std::vector<std::string>({"template two", "mov a,b"}));
}

// No small source keeps the compiler busy: a template that uses itself
// stops at the nesting bound, one whose uses multiply stops at the bound of
// the lines templates may give; nesting well inside both still compiles.
TEST_F(qx_kesdefine, template_expansion_is_bounded) {
  // 250 terms make 504 characters, which stays within the 511 that a line may have.
  std::string sum = "$d20=1";
  for (int32_t i = 1; i < 250; ++i) sum += "+1";
  std::string fan = "template f0,nothing\nnop\nendtemplate\n";
  for (int32_t i = 1; i <= 6; ++i) {
    std::string used = "f" + std::to_string(i - 1) + "\n";
    fan += "template f" + std::to_string(i) + ",nothing\n";
    for (int32_t k = 0; k < 8; ++k) fan += used;
    fan += "endtemplate\n";
  }
  // The c_str() pointers belong to temporary strings that live until this whole call ends, so the
  // cases must not be kept beyond it. The line expected is that of the outermost use, not one
  // inside the template.
  expectfailures({
      // One long line and the template again, to the bound.
      {("template t,nothing\n" + sum + "\nt\nendtemplate\nlabel main\nt").c_str(),
       "Error: 'autofunction_name', template expansion too deep", 6},
      // The argument grows by one term at every use.
      {"template t,a\nt O+a\nendtemplate\nlabel main\nt 1", "Error: 'autofunction_name', template expansion too deep", 5},
      // Eight uses of the template below, six levels deep: 8^6 lines.
      {(fan + "f6").c_str(), "Error: 'autofunction_name', template expansion too large", 64},
  });
  std::string nested = "template n0,nothing\n$d1+=1\nendtemplate\n";
  for (int32_t i = 1; i <= 40; ++i)
    nested += "template n" + std::to_string(i) + ",nothing\nn" + std::to_string(i - 1) + "\nendtemplate\n";
  // Forty levels with one use each come down to a single "$d1+=1", so the result is 1.
  EXPECT_EQ(qx_test_kesrunsource(nested + "$d1=0\nn40\nend $d1\n"), 1);
  EXPECT_EQ(qx_test_kesrunsource(fan + "f4\nend 0\n"), 0) << "8^4 lines fit";
}

TEST_F(qx_kesdefine, conditional_blocks_nest_and_skip_whole) {
  struct condcase {
    const char* defines;
    int32_t result;
  };
  const char* body =
      "ifdef X\nifdef Y\n$d1=1\nelsedef\n$d1=2\nenddef\nelsedef\nifndef Y\n$d1=3\nelsedef\n$d1=4\nenddef\nenddef\n"
      "end $d1\n";
  // With X alone, the outer block is taken and its inner elsedef gives 2. With neither, the first
  // block is skipped together with its inner elsedef, which must not be taken for the outer one,
  // and ifndef Y gives 3.
  const condcase cases[] = {{"", 3}, {"define X,1\n", 2}, {"define X,1\ndefine Y,1\n", 1}, {"define Y,1\n", 4}};
  for (const condcase& k : cases) {
    qx_tkesclass* c = qx_test_kescompile(std::string(k.defines) + body);
    ASSERT_NE(c, nullptr) << k.defines;
    EXPECT_EQ(qx_test_kesrun(c), k.result) << k.defines;
    qx_kes_free(c);
  }
}

TEST_F(qx_kesdefine, class_names_variables_by_the_name_in_force) {
  qx_tkesclass* c = qx_test_kescompile("dim v,int\nclass first\ndim w,int\nclass second\ninclude any.keh\nend 0\n");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->name, "second");
  EXPECT_GE(qx_kes_getnamedvariable(c, "kes::v"), 0);
  EXPECT_GE(qx_kes_getnamedvariable(c, "first::w"), 0);
  // The dim, class and include lines give no instruction; the listing has one "end 0" more than
  // the source.
  EXPECT_EQ(qx_test_keslisting(c), std::vector<std::string>({"end 0", "end 0"}));
}

// The message for a second define depends on the first value: after "define A,5" it is a name
// error, after "define A,foo" the name is already defined. A template using itself twice reaches
// the depth bound before the size bound. A bad endtemplate is reported at the line of its
// template.
TEST_F(qx_kesdefine, failing_forms_and_their_messages) {
  expectfailures({
      {"define A", "Error: 'define', invalid argument", 1},
      {"define $d1,2", "Error: 'define', define_name error", 1},
      {"define A,5\ndefine A,6", "Error: 'define', define_name error", 2},
      {"define A,foo\ndefine A,bar", "Error: 'define', define_name allready defined", 2},
      {"undefine", "Error: 'undefine', invalid argument", 1},
      {"undefine NEVER", "Error: 'undefine', define_name not defined", 1},
      {"const A", "Error: 'const', invalid argument", 1},
      {"const A,int\nconst A,float", "Error: 'const', const_name error", 2},
      {"define A,foo\nconst A,int", "Error: 'const', const_name allready defined", 2},
      {"const A,blob", "Error: 'const', const_type invalid", 1},
      {"enum", "Error: 'enum', invalid argument", 1},
      {"enum 0\nenum 1", "Error: 'enum', can not be used in an 'enum'", 2},
      {"endenum x", "Error: 'endenum', invalid argument", 1},
      {"endenum", "Error: 'endenum', used without 'enum'", 1},
      {"enum 0\ndim $d1,4", "Error: 'dim', name error", 2},
      {"define A,foo\nenum 0\ndim A,4", "Error: 'dim' name allready defined", 3},
      {"enum 0\ndim a,int", "Error: 'dim', invalid argument 2, must be a valid type.", 2},
      {"enum 0\ndim a,4", "Error: 'enum' used without 'endenum'", 3},
      {"typedef", "Error: 'typedef', invalid argument", 1},
      {"type t,nothing\ntypedef u", "Error: 'typedef', can not be used in an other 'type'.", 2},
      {"typedef $a1", "Error: 'typedef', type_name error", 1},
      {"type t", "Error: 'type', invalid argument", 1},
      {"type t,nothing\ntype u,nothing", "Error: 'type', can not be used in an other 'type'.", 2},
      {"typedef t\ntype t,nothing", "Error: 'type', type_name error", 2},
      {"type t,nobody", "Error: 'type', inherited_name error", 1},
      {"type t,nothing\ndim $d1,int", "Error: 'dim', name error.", 2},
      {"type t,nothing\ndim a,blob", "Error: 'dim', invalid argument 2, must be a valid type.", 2},
      {"endtype x", "Error: 'endtype', invalid argument", 1},
      {"endtype", "Error: 'endtype', used without 'type'.", 1},
      {"template t", "Error: 'template', invalid argument", 1},
      {"nop\ntemplate t,a\nmov a,1\nendtemplate 1", "Error: 'endtemplate', invalid argument", 2},
      {"template t,a\nmov a,1\ntemplate u,b\nendtemplate\n", "Error: 'template', 'endtemplate' instruction missing", 4},
      {"endtemplate", "Error: 'endtemplate', 'template' instruction missing", 1},
      {"template t,a,b\nmov a,b\nendtemplate\nt $d1", "Error: 'autofunction_name', template argument error", 4},
      {"template t,nothing\nnop\nendtemplate\nt 1", "Error: 'autofunction_name', template argument error", 4},
      {"template t,nothing\nt\nt\nendtemplate\nnop\nt", "Error: 'autofunction_name', template expansion too deep", 6},
      {"ifndef", "Error: 'ifndef', invalid argument", 1},
      {"ifdef A\nelsedef 1", "Error: 'elsedef', invalid argument", 2},
      {"ifdef A\nenddef 1", "Error: 'enddef', invalid argument", 2},
      {"class", "Error: 'class', invalid argument", 1},
      {"include a,b", "Error: 'include', invalid argument", 1},
  });
  // The handlers of the words the driver takes first only report misuse.
  qx_tkesclass* c = prepare();
  for (const char* word : {"ifdef", "ifndef", "elsedef", "enddef"}) {
    // The handler is fetched from the keyword table and called directly, since compiling a source
    // would not reach it. It must answer 0 and print its message first.
    std::vector<std::string> messages =
        qx_test_console([&] { EXPECT_EQ(qx_kes_getkeywordhandler(qx_kes_getkeywordrow(word))(c, word, 3), 0); });
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], std::string("Error: '") + word + "', internal error");
  }
}
