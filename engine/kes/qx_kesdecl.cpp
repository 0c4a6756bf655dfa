// qx_kesdecl: the directives of labels, functions, variables and data,
// named qx_kes_compile<directive>. They fill the class's tables and the
// compiler's; where code is needed (function heads and tails, string
// locals) they push generated lines, which the instruction parsers compile.
//
// Functions keep their parameters and locals in registers 64 to 127 of each
// family. The head saves the caller's values of those registers and reads
// the arguments from below them on the data stack; the tail restores them
// and drops the arguments, so the callee removes what its caller pushed.
#include <cstring>

#include "qx_kes.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_kescompile.h"

namespace {

// Last register a parameter or local may take. With the first at 64, which endfunction restores,
// each family holds 64 of them per function.
constexpr int32_t kLastRegister = 127;
// Indexed by the family number 0, 1 or 2 that family() returns, in the same order as nextregister
// and the needed counts in qx_kes_compilefunction.
const char* const kFamily[3] = {"$d", "$f", "$a"};

// True when field n exists. The quote bit and the separator in the code are lost here, so a caller
// that cares about separators must call the splitter itself or check the argument count first.
bool field(const char* line, int32_t n, char* out) { return qx_kes_getfield(out, line, n) >= 0; }

// Index of a user type, or -1, also while the table of type names does not exist yet.
int32_t typeindex(const char* name) {
  qx_tstringarray* t = qx_kes_compiler.typename_;
  return t ? qx_stringarray_getstringindex(t, name) : -1;
}

// The class type whose record type name is the text, or -1.
int32_t classtypeofrecord(const char* name) {
  const std::vector<std::string>& r = qx_kes_compiler.classtyperecord;
  for (size_t i = 0; i < r.size(); ++i)
    if (qx_kescompile_equal(r[i].c_str(), name)) return static_cast<int32_t>(i);
  return -1;
}

// The register family of a type text: 0 $d, 1 $f, 2 $a.
int32_t family(const char* type) {
  // A user type counts as a pointer and so shares $a with void and string. Any other text, known
  // or not, falls through to $d, so callers check the type themselves where that matters.
  if (qx_kescompile_equal(type, "float")) return 1;
  if (qx_kescompile_equal(type, "void") || qx_kescompile_equal(type, "string") || typeindex(type) >= 0) return 2;
  return 0;
}

// The next free register of a family, or false past register 127.
bool takeregister(int32_t f, char* out) {
  int32_t& next = qx_kes_compiler.nextregister[f];
  // nextregister holds the number to give out next. At 127 that register is still granted and the
  // count moves to 128, which makes the next call fail without touching out.
  if (next > kLastRegister) return false;
  qx_str_copy(out, kFamily[f]);
  qx_str_appenddec(out, next++);
  return true;
}

// The replacement is the register that stands for the name. The function tail pops into that text,
// so it must be something a pop line accepts.
qx_tkeslocal makelocal(const char* name, const char* replacement, const char* type, int32_t use) {
  qx_tkeslocal l{};
  qx_str_copy(l.name, name);
  qx_str_copy(l.replacement, replacement);
  qx_str_copy(l.type, type);
  l.usecount = use;
  return l;
}

// Ends a handler whose generated line could not be pushed. Lines pushed before the failing one are
// not taken back.
int32_t toolong(const char* line, int32_t number) { return qx_kescompile_fail("Error: Line too long", line, number); }

// Values of dataint, datavoid, datafloat and databyte, then their separators.
int32_t datavalues(qx_tkesclass* c, const char* line, int32_t number, const char* keyword, int32_t kind) {
  // The kind selects the cell: 0 an integer word, 1 a float word, 2 a byte. Values are appended as
  // they are read and a wrong separator is only reported at the end, so the values of a refused
  // line are already in the block. A line without values adds nothing and succeeds.
  char value[512];
  bool separators = true;
  for (int32_t i = 1; i <= 511; ++i) {
    int32_t code = qx_kes_getfield(value, line, i);
    if (code < 0) break;
    // The mask removes the quote bit: a quoted value after a comma has code 172, and 172 & 127 is
    // 44, the comma. The first value must follow the keyword's blank, every later one a comma.
    if ((code & 127) != (i == 1 ? QX_KES_FIELDBLANK : QX_KES_FIELDCOMMA)) separators = false;
    qx_kes_expandoperand(c, value);
    if (kind == 2) {
      if (!qx_kescompile_grow(&c->byteblock, c->bytesize, 1)) return 0;
      // Only the low eight bits are kept: 300 is stored as 44 and -1 as 255.
      c->byteblock[c->bytesize++] = static_cast<uint8_t>(qx_kescompile_readint(value));
      continue;
    }
    // Integers and floats share one block of 32-bit words, with nothing in it telling them apart.
    // The code that reads a cell must know which it is.
    uint32_t cell = kind == 1 ? qx_fbits(qx_str_dectofloat(value)) : static_cast<uint32_t>(qx_kescompile_readint(value));
    if (!qx_kescompile_grow(&c->wordblock, c->nbword, 1)) return 0;
    c->wordblock[c->nbword++] = cell;
  }
  if (!separators) return qx_kescompile_failkeyword(keyword, "invalid argument", line, number);
  return 1;
}

// A declaration of one of the four kinds.
int32_t declare(qx_tkesclass* c, const char* line, int32_t number, const char* keyword, int32_t kind) {
  // Fields of a declaration: 1 the return type, 2 the name, then pairs of parameter type and
  // parameter name from field 3 on. Parameter i, counted from 1, thus has its type in field 2i+1,
  // which qx_kes_compilefunction relies on when it splits the same text again.
  qx_tkescompiler& k = qx_kes_compiler;
  char name[512], stored[512], text[512];
  if (!field(line, 2, name)) return qx_kescompile_failkeyword(keyword, "invalid argument", line, number);
  if (!qx_kescompile_namecheck(c, name, stored)) return qx_kescompile_failkeyword(keyword, "function_name error", line, number);
  // The name and the record are added together, so an index in functionname is also the index in
  // function. Both go in before the types are checked.
  qx_stringarray_insertstring(k.functionname, stored);
  k.function.push_back({kind, line, {}});
  // Taken after the push_back, which may move the elements. Another insertion into function would
  // leave this reference dangling.
  qx_tkesdecl& d = k.function.back();
  field(line, 1, text);
  qx_kes_expandoperand(c, text);
  if (!qx_kescompile_equal(text, "nothing") && !qx_kescompile_equal(text, "int") && !qx_kescompile_equal(text, "float") &&
      !qx_kescompile_equal(text, "void") && !qx_kescompile_equal(text, "string") && typeindex(text) < 0)
    return qx_kescompile_failkeyword(keyword, "invalid returntype error", line, number);
  for (int32_t f = 3; f <= 511; f += 2) {
    if (!field(line, f, text)) break;
    qx_kes_expandname(c, text);
    // Drops the seven characters of the prefix, so that const::int is checked as int. The two
    // texts overlap, hence memmove, and the + 1 carries the final zero along.
    if (qx_kescompile_startswith(text, "const::")) std::memmove(text, text + 7, std::strlen(text + 7) + 1);
    // "nothing" first declares no parameters; nothing may follow it.
    if (qx_kescompile_equal(text, "nothing") || (f > 3 && d.param.empty())) {
      if (f == 3) continue;
      return qx_kescompile_failkeyword(keyword, "param typeerror", line, number);
    }
    if (!field(line, f + 1, name)) return qx_kescompile_failkeyword(keyword, "param name not present error", line, number);
    int32_t user = typeindex(text);
    // Each parameter is a pair: 1 int, 2 float or 3 pointer, then the index of its user type or
    // -1. A bare const counts as an int.
    if (qx_kescompile_equal(text, "const") || qx_kescompile_equal(text, "int")) d.param.push_back({1, -1});
    else if (qx_kescompile_equal(text, "float")) d.param.push_back({2, -1});
    else if (qx_kescompile_equal(text, "void") || qx_kescompile_equal(text, "string")) d.param.push_back({3, -1});
    else if (user >= 0) d.param.push_back({3, user});
    else return qx_kescompile_failkeyword(keyword, "param type not valid.", line, number);
  }
  return 1;
}

// The single operand of a directive, after a check of the count.
bool single(const char* line, char* out) { return qx_kes_checknbargument(line, 1) == 0 && field(line, 1, out); }

}  // namespace

// Tells whether a written name may be declared, and leaves its expanded form in stored even when
// it may not. The name must not be empty or already have a symbol type. Both expansions must also
// agree: if a local count stands for $d64, the name expansion gives count but the operand
// expansion gives $d64, so the name is refused.
bool qx_kescompile_namecheck(qx_tkesclass* c, const char* written, char* stored) {
  qx_str_copy(stored, written);
  qx_kes_expandname(c, stored);
  if (!stored[0] || qx_kes_getsymboltype(c, stored, 0) != -1) return false;
  char operand[512];
  qx_str_copy(operand, written);
  qx_kes_expandoperand(c, operand);
  return qx_kescompile_equal(operand, stored);
}

// Records an object together with the index of its class type, which is what a method call on it
// needs. A type that is no class record is ignored, so callers pass every declared type without
// testing it.
void qx_kescompile_addclassobject(const char* name, const char* type) {
  int32_t t = classtypeofrecord(type);
  qx_tkescompiler& k = qx_kes_compiler;
  if (t < 0 || !k.classobject) return;
  int32_t o = qx_stringarray_insertstring(k.classobject, name);
  qx_stringarray_setuservalue(k.classobject, o, t);
}

int32_t qx_kes_compileresetlinecounter(qx_tkesclass* c, const char* line, int32_t number) {
  char value[512];
  if (!single(line, value)) return qx_kescompile_failkeyword("resetlinecounter", "invalid argument", line, number);
  qx_kes_expandoperand(c, value);
  // The new value is the line that later labels record, as qx_kes_compilelabel stores this counter
  // next to the instruction index.
  qx_kes_compiler.line = qx_kescompile_readint(value);
  return 1;
}

int32_t qx_kes_compilegroup(qx_tkesclass* c, const char* line, int32_t number) {
  char name[512];
  if (!single(line, name)) return qx_kescompile_failkeyword("group", "invalid argument", line, number);
  qx_kes_expandoperand(c, name);
  // Groups nest: the names form a stack and endgroup removes the one opened last.
  qx_kes_compiler.group.emplace_back(name);
  return 1;
}

int32_t qx_kes_compileendgroup(qx_tkesclass*, const char* line, int32_t number) {
  if (qx_kes_checknbargument(line, 0) < 0) return qx_kescompile_failkeyword("endgroup", "invalid argument", line, number);
  if (qx_kes_compiler.group.empty()) return qx_kescompile_fail("Error: 'endgroup', without 'group'", line, number);
  qx_kes_compiler.group.pop_back();
  return 1;
}

int32_t qx_kes_compilelabel(qx_tkesclass* c, const char* line, int32_t number) {
  char name[512], stored[512];
  if (!single(line, name)) return qx_kescompile_failkeyword("label", "invalid argument", line, number);
  if (!qx_kescompile_namecheck(c, name, stored)) return qx_kescompile_failkeyword("label", "label_name error", line, number);
  if (!qx_kescompile_grow(&c->label, c->nblabel, 1)) return 0;
  // The label stands for the next instruction to be appended: after 10 instructions it holds 10,
  // the index of the eleventh. The label and its name go in at the same index, so one must not be
  // added without the other.
  c->label[c->nblabel++] = {c->nbinstruction, qx_kes_compiler.line};
  qx_stringarray_insertstring(c->labelname, stored);
  return 1;
}

// The four declaring directives differ only in the keyword printed in messages and the kind stored
// with the function, 0 to 3.
int32_t qx_kes_compiledeclarefunction(qx_tkesclass* c, const char* line, int32_t number) {
  return declare(c, line, number, "declarefunction", 0);
}

int32_t qx_kes_compiledeclarekesfunction(qx_tkesclass* c, const char* line, int32_t number) {
  return declare(c, line, number, "declarekesfunction", 1);
}

int32_t qx_kes_compiledeclareexternfunction(qx_tkesclass* c, const char* line, int32_t number) {
  return declare(c, line, number, "declareexternfunction", 2);
}

int32_t qx_kes_compiledeclarekesexternfunction(qx_tkesclass* c, const char* line, int32_t number) {
  return declare(c, line, number, "declarekesexternfunction", 3);
}

// Opens a declared function. The line gives the parameter names, the declaration their types.
// Pending lines are read last in, first out, so the head is pushed backwards. For two parameters
// it compiles as: label, push of register 2, push of register 1, get of parameter 2 at depth 2,
// get of parameter 1 at depth 3.
int32_t qx_kes_compilefunction(qx_tkesclass* c, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  if (k.currentfunction >= 0) return qx_kescompile_fail("Error: 'function', can not be used in a function", line, number);
  k.returnseen = 0;
  char name[512];
  int32_t f = -1;
  if (field(line, 1, name)) {
    qx_kes_expandoperand(c, name);
    f = qx_stringarray_getstringindex(k.functionname, name);
  }
  if (f < 0) return qx_kescompile_fail("Error: 'function', function not declared.", line, number);
  // A copy, so the text stays valid whatever happens to the function table while the head is
  // built.
  const std::string decl = k.function[static_cast<size_t>(f)].text;
  const int32_t n = static_cast<int32_t>(k.function[static_cast<size_t>(f)].param.size());
  // The function's name plus one name for each declared parameter.
  if (qx_kes_checknbargument(line, n + 1) < 0) return qx_kescompile_failkeyword("function", "invalid argument", line, number);

  // Registers first: a function whose parameters do not fit is refused
  // before anything of it is generated.
  std::vector<int32_t> families;
  // Counts the registers wanted in each family. Starting from 64, 64 parameters of one family give
  // 128 and still fit, while 65 give 129 and are refused. This is why the result of takeregister
  // can be ignored further down.
  int32_t needed[3] = {0, 0, 0};
  char type[512];
  for (int32_t i = 1; i <= n; ++i) {
    if (!field(decl.c_str(), 2 * i + 1, type)) qx_str_copy(type, "int");
    qx_kes_expandoperand(c, type);
    families.push_back(family(type));
    ++needed[families.back()];
  }
  for (int32_t f3 = 0; f3 < 3; ++f3)
    if (k.nextregister[f3] + needed[f3] > kLastRegister + 1)
      return qx_kescompile_failkeyword("function", "too many parameters", line, number);

  char param[512], depth[16];
  for (int32_t i = 1; i <= n; ++i) {
    field(line, i + 1, param);
    qx_kes_expandoperand(c, param);
    // Depth counts from the top of the data stack. The n saved registers lie on top at 0 to n-1,
    // then the arguments, the last one nearest. With n = 3 the arguments 1, 2 and 3 are at depths
    // 5, 4 and 3. Any other value saved by the head would shift these depths.
    qx_str_inttodec(depth, 2 * n - i);
    // The line names the parameter, not its register. It is compiled after this handler returns,
    // when the name is already in the local table.
    if (!qx_kescompile_push({"get ", param, ",", depth})) return toolong(line, number);
  }
  for (int32_t i = 1; i <= n; ++i) {
    char reg[16], declared[512];
    takeregister(families[static_cast<size_t>(i - 1)], reg);
    field(line, i + 1, param);
    qx_kes_expandname(c, param);
    if (!field(decl.c_str(), 2 * i + 1, declared)) qx_str_copy(declared, "int");
    qx_kes_expandname(c, declared);
    // Inserted at the front because the saves run from the last parameter to the first. The table
    // then lists registers in the order they are saved, which the tail needs to restore them.
    k.local.insert(k.local.begin(), makelocal(param, reg, declared, 0));
    if (!qx_kescompile_push({"push ", reg})) return toolong(line, number);
    qx_kescompile_addclassobject(param, declared);
  }
  // One entry named 0 per argument, ahead of all the saves. The tail turns each into a pop that
  // drops an argument the caller pushed, so the table mirrors the whole stack frame from the
  // bottom up.
  for (int32_t i = 0; i < n; ++i) k.local.insert(k.local.begin(), makelocal("0", "0", "int", 0));
  char label[512];
  field(decl.c_str(), 2, label);
  // Pushed last and therefore compiled first, so that a call enters before the registers are
  // saved.
  if (!qx_kescompile_push({"label ", label})) return toolong(line, number);
  k.currentfunction = f;
  return 1;
}

// Closes the function: refuses open blocks, pushes the tail, warns about unused locals and resets
// the function state. The tail is pushed backwards too and compiles as: the @end label, one
// popstring per string local, the pops from the newest local back to the parameters, the pops that
// drop the arguments, ret.
int32_t qx_kes_compileendfunction(qx_tkesclass* c, const char* line, int32_t number) {
  (void)c;
  qx_tkescompiler& k = qx_kes_compiler;
  if (qx_kes_checknbargument(line, 0) < 0) return qx_kescompile_failkeyword("endfunction", "invalid argument.", line, number);
  if (k.currentfunction < 0) return qx_kescompile_fail("Error: 'endfunction', with no starting 'function'.", line, number);
  int32_t result = 1;
  // Each check runs even after one has failed, so a single endfunction can print several messages.
  auto open = [&](bool is, const char* message) {
    if (is) result = qx_kescompile_fail(message, line, number);
  };
  open(!k.ifstack.empty(), "Error: 'endfunction', 'if' used without 'endif'");
  open(!k.forstack.empty(), "Error: 'endfunction', 'for' used without 'next'.");
  open(!k.whilestack.empty() || !k.dostack.empty(), "Error: 'endfunction', 'while' used without 'wend'.");
  open(!k.selectstack.empty(), "Error: 'endfunction', 'select' used without 'endselect'.");
  if (!result) {
    // Emptied so that the same open blocks are not reported again by a later line.
    k.ifstack.clear();
    k.forstack.clear();
    k.whilestack.clear();
    k.dostack.clear();
    k.selectstack.clear();
    return 0;
  }
  char name[512];
  field(k.function[static_cast<size_t>(k.currentfunction)].text.c_str(), 2, name);
  bool fits = qx_kescompile_push({"ret"});
  // Walks the table from the oldest entry to the newest, which the pending stack reverses. Locals
  // a then b in $d64 and $d65 are restored as $d65, then $d64, matching their pushes.
  for (const qx_tkeslocal& l : k.local) fits = fits && qx_kescompile_push({"pop ", l.replacement});
  for (int32_t s = 0; s < k.stringlocals; ++s) fits = fits && qx_kescompile_push({"popstring"});
  // The first line of the tail to be compiled, so a jump to name@end from inside the function
  // still restores the registers and drops the arguments.
  fits = fits && qx_kescompile_push({"label ", name, "@end"});
  if (!fits) return toolong(line, number);
  for (const qx_tkeslocal& l : k.local)
    if (std::strcmp(l.name, "0") != 0 && l.usecount < 1) {
      char message[512];
      qx_kescompile_build(message, {"Warning: 'endfunction', local variable not used: ", l.name, "."});
      qx_kes_printerror(message, line, number);
    }
  k.local.clear();
  // The next function may use the same registers again, since each function saves what it takes.
  k.nextregister[0] = k.nextregister[1] = k.nextregister[2] = 64;
  k.stringlocals = 0;
  k.currentfunction = -1;
  k.returnseen = 0;
  return 1;
}

// Has four meanings, chosen by the compiler's state in this order: an enum entry, a member of the
// type being defined, a local of the current function, or a variable of the class.
int32_t qx_kes_compiledim(qx_tkesclass* c, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  char name[512], type[512], declared[512];
  if (qx_kes_checknbargument(line, 2) < 0 || !field(line, 1, name) || !field(line, 2, type))
    return qx_kescompile_fail("Error: 'dim', invalid argument.", line, number);
  if (k.enummode) return qx_kescompile_dimenum(c, line, number);
  if (k.currenttype >= 0) return qx_kescompile_dimmember(c, line, number);
  // The tail pops every local once, whatever path led there. A local pushed only after an earlier
  // exit would be popped without having been saved, which would unbalance the stack.
  if (k.currentfunction >= 0 && k.returnseen)
    return qx_kescompile_fail("Error: 'dim', must be used at the begining of a function.", line, number);
  // Two forms of the type are kept. The operand form must come down to one of the four basic
  // types, and the name form still holds the record name by which qx_kescompile_addclassobject
  // recognises a class.
  qx_str_copy(declared, type);
  qx_kes_expandname(c, declared);
  qx_kes_expandoperand(c, type);
  const bool isint = qx_kescompile_equal(type, "int"), isfloat = qx_kescompile_equal(type, "float");
  const bool isvoid = qx_kescompile_equal(type, "void"), isstring = qx_kescompile_equal(type, "string");
  if (!isint && !isfloat && !isvoid && !isstring)
    return qx_kescompile_fail("Error: 'dim', invalid argument 2, must be a valid type.", line, number);

  if (k.currentfunction >= 0) {
    char local[512], reg[16];
    qx_str_copy(local, name);
    qx_kes_expandoperand(c, local);
    if (!takeregister(isint ? 0 : isfloat ? 1 : 2, reg)) return qx_kescompile_failkeyword("dim", "too many locals", line, number);
    if (isstring) {
      // Pushed before the register's save and so compiled after it: the caller's value is on the
      // stack before pushstring sets the register.
      if (!qx_kescompile_push({"pushstring ", local})) return toolong(line, number);
      ++k.stringlocals;
      // Typed void because the register holds a pointer to the text. The use count starts one
      // lower than for other locals, as the generated pushstring line itself names the variable.
      k.local.push_back(makelocal(local, reg, "void", -1));
    } else {
      k.local.push_back(makelocal(local, reg, declared, 0));
    }
    // Saves the caller's value of the register. The local was appended at the end of the table, so
    // the tail restores it before all earlier ones.
    if (!qx_kescompile_push({"push ", reg})) return toolong(line, number);
    qx_kescompile_addclassobject(local, declared);
    return 1;
  }

  char stored[512];
  if (isstring) {
    if (!qx_kescompile_namecheck(c, name, stored)) return qx_kescompile_fail("Error: 'dim', name error.", line, number);
    // Both blocks get their room before either is changed, so a failure leaves offsets, names and
    // text in step.
    if (!qx_kescompile_grow(&c->stringoffset, c->nbstring, 1) || !qx_kescompile_grow(&c->stringblock, c->stringsize, 512))
      return 0;
    // An offset and not a pointer, since the string block may move when it grows.
    c->stringoffset[c->nbstring++] = c->stringsize;
    qx_stringarray_insertstring(c->stringname, stored);
    std::memset(c->stringblock + c->stringsize, 0, 512);
    // A string variable owns a fixed slot of 512 bytes, zeroed so that it starts as an empty text.
    c->stringsize += 512;
    return 1;
  }
  char qualified[512], written[512];
  qx_str_copy(stored, name);
  qx_kes_expandname(c, stored);
  // The variable is stored under its class: count in class kes becomes kes::count, so two classes
  // may use the same plain name. The check runs on the qualified name as written.
  if (!qx_kescompile_build(qualified, {c->name, "::", stored}) || !qx_kescompile_build(written, {c->name, "::", name}) ||
      !qx_kescompile_namecheck(c, written, stored))
    return qx_kescompile_fail("Error: 'dim', name error.", line, number);
  qx_kes_insertvariable(c, qualified, isint ? 0 : isfloat ? 1 : 2, 0);
  // Inside the class the plain name reaches the variable: that is the
  // object name of a method call.
  qx_str_copy(stored, name);
  qx_kes_expandname(c, stored);
  qx_kescompile_addclassobject(stored, declared);
  return 1;
}

int32_t qx_kes_compileconststring(qx_tkesclass* c, const char* line, int32_t number) {
  char name[512], stored[512], text[512];
  if (qx_kes_checknbargument(line, 2) < 0 || !field(line, 1, name) || !field(line, 2, text))
    return qx_kescompile_failkeyword("conststring", "invalid argument", line, number);
  if (!qx_kescompile_namecheck(c, name, stored)) return qx_kescompile_failkeyword("conststring", "string_name error", line, number);
  qx_kes_expandoperand(c, text);
  // A constant takes just its length and the final zero: abc uses 4 bytes and the next string
  // starts right behind it. Unlike a string variable it has no spare room for a longer text.
  int32_t n = qx_str_getsize(text) + 1;
  if (!qx_kescompile_grow(&c->stringoffset, c->nbstring, 1) || !qx_kescompile_grow(&c->stringblock, c->stringsize, n))
    return 0;
  c->stringoffset[c->nbstring++] = c->stringsize;
  qx_stringarray_insertstring(c->stringname, stored);
  std::memcpy(c->stringblock + c->stringsize, text, static_cast<size_t>(n));
  c->stringsize += n;
  return 1;
}

int32_t qx_kes_compilelabeldata(qx_tkesclass* c, const char* line, int32_t number) {
  char name[512], stored[512];
  if (!single(line, name)) return qx_kescompile_failkeyword("labeldata", "invalid argument", line, number);
  if (!qx_kescompile_namecheck(c, name, stored)) return qx_kescompile_failkeyword("labeldata", "data_name error", line, number);
  if (!qx_kescompile_grow(&c->wordlabel, c->nbwordlabel, 1)) return 0;
  // The label is the index of the next word. If 10 words exist, the label is 10, and after three
  // more values the next label is 13.
  c->wordlabel[c->nbwordlabel++] = c->nbword;
  qx_stringarray_insertstring(c->wordlabelname, stored);
  return 1;
}

int32_t qx_kes_compiledataint(qx_tkesclass* c, const char* line, int32_t number) {
  return datavalues(c, line, number, "dataint", 0);
}

int32_t qx_kes_compiledatafloat(qx_tkesclass* c, const char* line, int32_t number) {
  return datavalues(c, line, number, "datafloat", 1);
}

int32_t qx_kes_compiledatavoid(qx_tkesclass* c, const char* line, int32_t number) {
  // Uses the integer kind: a datavoid value is read as an integer and fills one 32-bit word, just
  // as with dataint.
  return datavalues(c, line, number, "datavoid", 0);
}

int32_t qx_kes_compilelabeldatabyte(qx_tkesclass* c, const char* line, int32_t number) {
  char name[512], stored[512];
  if (!single(line, name)) return qx_kescompile_failkeyword("labeldatabyte", "invalid argument", line, number);
  if (!qx_kescompile_namecheck(c, name, stored)) return qx_kescompile_failkeyword("labeldatabyte", "data_name error", line, number);
  if (!qx_kescompile_grow(&c->bytelabel, c->nbbytelabel, 1)) return 0;
  // Counted in bytes from the start of the byte block, not in words, and with no alignment: after
  // three databyte values the next label is 3.
  c->bytelabel[c->nbbytelabel++] = c->bytesize;
  qx_stringarray_insertstring(c->bytelabelname, stored);
  return 1;
}

int32_t qx_kes_compiledatabyte(qx_tkesclass* c, const char* line, int32_t number) {
  return datavalues(c, line, number, "databyte", 2);
}

int32_t qx_kes_compiledatastring(qx_tkesclass* c, const char* line, int32_t number) {
  char text[512];
  if (!single(line, text)) return qx_kescompile_failkeyword("datastring", "invalid argument", line, number);
  qx_kes_expandoperand(c, text);
  // Skips the eight characters of the string:: prefix, so only the text itself is stored.
  const char* body = qx_kescompile_startswith(text, "string::") ? text + 8 : text;
  if (!qx_kescompile_grow(&c->byteblock, c->bytesize, 512)) return 0;
  std::memset(c->byteblock + c->bytesize, 0, 512);
  // The text buffer holds 512 bytes, so the body has at most 511 characters and the cleared slot
  // keeps at least one zero after it.
  std::memcpy(c->byteblock + c->bytesize, body, std::strlen(body));
  // Each datastring fills a whole slot, so the texts of consecutive lines lie 512 bytes apart
  // whatever their length.
  c->bytesize += 512;
  return 1;
}

// Generates nothing: a line that reaches this handler fails whatever its arguments are.
int32_t qx_kes_compilestringblock(qx_tkesclass*, const char* line, int32_t number) {
  return qx_kescompile_fail("Error: 'stringblock', internal error", line, number);
}

// As with stringblock, reaching this handler is itself the error.
int32_t qx_kes_compileendstringblock(qx_tkesclass*, const char* line, int32_t number) {
  return qx_kescompile_fail("Error: 'endstringblock', internal error", line, number);
}
