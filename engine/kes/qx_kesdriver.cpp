// qx_kesdriver: the compile driver. The keyword table (the machine's
// instruction list, then the directives and statements), the line loop with
// conditional compilation and string blocks, calls of declared functions
// and templates, and the emitter of instructions and operands that every
// instruction parser uses.
#include <cstring>

#include "qx_kes.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_sys.h"
#include "qx_unwind.h"
#include "qx_winbox.h"
#include "qx_kescompile.h"
#include "qx_kesstate.h"

// The one compiler state, shared by the driver and the instruction, directive and statement
// handlers. Name tables in it outlive a compilation, while counters, open statements and error
// flags are reset when one starts, so two compilations can't overlap.
qx_tkescompiler qx_kes_compiler;

namespace {

constexpr char kSource[] = QX_SOURCE(qx_kes);
// A template that uses itself, directly or through others, would expand
// without end, and a few templates that each use the next several times
// multiply their lines: templates nest at most this deep, and give one
// compilation at most this many lines, and this many more for every line
// read from its source, so that a long program may use them freely and a
// short one cannot keep the compiler busy.
constexpr int32_t kMaxTemplateDepth = 64;
// 64 bits wide, so that the sum in qx_kes_compilecall does not overflow. After 100 source lines
// the limit is 65536 + 64 * 100 = 71936 template lines.
constexpr int64_t kMaxTemplateLines = 65536;
constexpr int64_t kTemplateLinesPerSourceLine = 64;

// ---- The keyword table ----

struct keywordrow {
  // A handler gets the class, the whole line and its number, and returns 0 on failure, which stops
  // the compile loop.
  const char* keyword;
  qx_tkescompilehandler handler;
};

// Rows 0..76: the instruction list itself; rows 77..97: the directives of
// qx_kesdecl.cpp in their list's order; rows 98..171: definitions, types,
// templates, classes, conditions, selections and loops.
const keywordrow kRows[QX_KES_NBKEYWORD] = {
#define QX_KES_INSTRUCTIONROW(name, lo, hi, ex) {#name, qx_kes_asm##name},
    QX_KES_INSTRUCTIONS(QX_KES_INSTRUCTIONROW)
#undef QX_KES_INSTRUCTIONROW
#define QX_KES_DIRECTIVEROW(name) {#name, qx_kes_compile##name},
    QX_KES_DIRECTIVES(QX_KES_DIRECTIVEROW)
#undef QX_KES_DIRECTIVEROW
#define QX_KES_STATEMENTROW(name, word) {word, qx_kes_compile##name},
    QX_KES_STATEMENTS(QX_KES_STATEMENTROW)
#undef QX_KES_STATEMENTROW
};
// qx_kes_getkeywordopcode relies on this: rows below 77 are their own opcode, and the remapped
// rows begin at 77.
static_assert(qx_kesop_count == 77, "the instructions fill rows 0 to 76");

// The keyword index: row of each keyword, case ignored.
qx_tstringarray* keywordindex = nullptr;

// Inserting in table order makes a keyword's index in the string table equal to its row in kRows,
// which the compile loop uses directly to pick the handler.
void buildindex() {
  qx_stringarray_free(keywordindex);
  keywordindex = qx_stringarray_new();
  for (const keywordrow& r : kRows) qx_stringarray_insertstring(keywordindex, r.keyword);
}

// An existing table is kept with its content, so names from earlier compilations stay known.
void ensuretable(qx_tstringarray** a) {
  if (!*a) *a = qx_stringarray_new();
}

// Clears what belongs to statements still open, but no name table. Runs at the start and end of a
// compilation and when the compiler is freed.
void resetstatements() {
  qx_tkescompiler& k = qx_kes_compiler;
  // -1 stands for no open function, because 0 is a valid index; currenttype below follows the same
  // rule.
  k.currentfunction = -1;
  k.returnseen = 0;
  k.local.clear();
  k.nextregister[0] = k.nextregister[1] = k.nextregister[2] = 64;
  k.stringlocals = 0;
  k.group.clear();
  k.labelcounter = 0;
  k.bracedepth = 0;
  k.ifstack.clear();
  k.forstack.clear();
  k.selectstack.clear();
  k.whilestack.clear();
  k.dostack.clear();
  k.loopline.clear();
  k.enummode = 0;
  k.enumcounter = 0;
  k.currenttype = -1;
}

bool isword(const char* keyword, const char* word) { return qx_kescompile_equal(keyword, word); }

// ifdef, ifndef, elsedef, enddef; true when the line was one of them.
bool conditional(const char* keyword, const char* line, int32_t number) {
  // conddepth counts the open conditions, skipped ones included; skipdepth is the level at which
  // skipping began, or 0 while lines are compiled. Errors also return true, since the line was
  // taken; the loop then stops on k.error.
  qx_tkescompiler& k = qx_kes_compiler;
  bool ifdef = isword(keyword, "ifdef"), ifndef = isword(keyword, "ifndef");
  if (ifdef || ifndef) {
    if (qx_kes_checknbargument(line, 1) < 0) {
      qx_kescompile_failkeyword(keyword, "invalid argument", line, number);
      k.error = 1;
      return true;
    }
    char name[512];
    // The name is taken as written: expansion would put the define's value in its place, and the
    // lookup would then test that value.
    qx_kes_getfield(name, line, 1);
    bool defined = k.definename && qx_stringarray_getstringindex(k.definename, name) >= 0;
    ++k.conddepth;
    // Skips for ifdef of an unknown name or ifndef of a known one. If an outer level is already
    // skipped, its number stays: with skipdepth 1, an inner ifdef raises conddepth to 2, and its
    // enddef does not end the skipping.
    if (!k.skipdepth && defined != ifdef) k.skipdepth = k.conddepth;
    return true;
  }
  bool elsedef = isword(keyword, "elsedef"), enddef = isword(keyword, "enddef");
  if (!elsedef && !enddef) return false;
  if (qx_kes_checknbargument(line, 0) < 0) {
    qx_kescompile_failkeyword(keyword, "invalid argument", line, number);
    k.error = 1;
    return true;
  }
  if (k.conddepth == 0) {
    qx_kescompile_fail(elsedef ? "Error: elsedef without ifdef / ifndef" : "Error: enddef without ifdef / ifndef",
                       line, number);
    k.error = 1;
    return true;
  }
  if (elsedef) {
    // Flips only the level it belongs to. When an outer level is being skipped, skipdepth is lower
    // than conddepth and neither branch changes it.
    if (!k.skipdepth) k.skipdepth = k.conddepth;
    else if (k.skipdepth == k.conddepth) k.skipdepth = 0;
  } else {
    // Compared before the decrement, while conddepth is still the level being closed.
    if (k.skipdepth == k.conddepth) k.skipdepth = 0;
    --k.conddepth;
  }
  return true;
}

// A line of an open string block becomes one datastring slot.
bool stringline(qx_tkesclass* c, const char* text, int32_t number) {
  char line[512];
  bool fits = qx_kescompile_build(line, {"datastring \""});
  // Quotes are doubled so that the text survives inside the quotes of the generated line: say "hi"
  // becomes datastring "say ""hi""". For other characters the second byte is 0 and ends the piece
  // early.
  for (const char* p = text; *p && fits; ++p) {
    char one[3] = {*p, static_cast<char>(*p == '"' ? '"' : 0), 0};
    fits = qx_kescompile_append(line, one);
  }
  fits = fits && qx_kescompile_append(line, "\"");
  if (!fits) return qx_kescompile_fail("Error: Line too long", text, number);
  return qx_kes_compiledatastring(c, line, number) != 0;
}

// stringblock and endstringblock; true when the driver took the line.
bool stringblock(qx_tkesclass* c, const char* keyword, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  bool open = isword(keyword, "stringblock"), close = isword(keyword, "endstringblock");
  // Inside a block a line is data, even one that starts with a keyword; only the endstringblock
  // that brings the depth to 0 is not stored.
  if (k.stringdepth > 0) {
    // The order of the tests matters: the depth drops only for an endstringblock without
    // arguments. At depth 2 the first one lowers it to 1 and is stored as text, the second reaches
    // 0 and closes the block.
    if (close && qx_kes_checknbargument(line, 0) == 0 && --k.stringdepth == 0) return true;
    if (open) ++k.stringdepth;
    if (!stringline(c, line, number)) k.error = 1;
    return true;
  }
  if (open) {
    char name[512], generated[512];
    if (qx_kes_checknbargument(line, 1) < 0) {
      qx_kescompile_failkeyword("stringblock", "invalid argument", line, number);
    } else {
      qx_kes_getfield(name, line, 1);
      ++k.stringdepth;
      // The block's name becomes a byte label, which has to be compiled before the datastring
      // lines that follow it.
      if (!qx_kescompile_build(generated, {"labeldatabyte ", name}))
        qx_kescompile_fail("Error: Line too long", line, number);
      else if (qx_kes_compilelabeldatabyte(c, generated, number))
        return true;
    }
    // Success has already returned; the failing paths meet here, each with its message printed.
    k.error = 1;
    return true;
  }
  if (close) {
    if (qx_kes_checknbargument(line, 0) < 0) qx_kescompile_failkeyword("endstringblock", "invalid argument", line, number);
    else qx_kescompile_fail("Error: 'endstringblock', used without stringblock", line, number);
    k.error = 1;
    return true;
  }
  return false;
}

// What a compilation leaves open is reported at its end: a loop at the
// line of the statement that opened it (the innermost one left open),
// everything else at the end.
void endchecks() {
  qx_tkescompiler& k = qx_kes_compiler;
  // Sets failed, not error, and goes on, so one run reports every kind of statement left open. The
  // final result of precompile tests both flags.
  auto report = [&](bool open, const char* message) {
    if (!open) return;
    qx_kes_printerror(message, nullptr, k.line);
    k.failed = 1;
    qx_kes_machine.compileerror = 1;
  };
  auto reportloop = [&](const std::vector<int32_t>& stack, const char* message) {
    if (stack.empty()) return;
    // loopline is keyed by the value on the loop stack; without an entry the message falls back to
    // the last line.
    auto opened = k.loopline.find(stack.back());
    qx_kes_printerror(message, nullptr, opened != k.loopline.end() ? opened->second : k.line);
    k.failed = 1;
    qx_kes_machine.compileerror = 1;
  };
  report(k.bracedepth > 0, "Error: '{' used without '}'");
  report(k.currentfunction >= 0, "Error: 'function' used without 'endfunction'");
  report(!k.ifstack.empty(), "Error: 'if_then' used without 'endif'");
  report(!k.selectstack.empty(), "Error: 'select' used without 'endselect'");
  reportloop(k.forstack, "Error: 'for' used without 'next'");
  reportloop(k.whilestack, "Error: 'while' used without 'wend'");
  reportloop(k.dostack, "Error: 'do' used without 'loopwhile'");
  report(!k.group.empty(), "Error: 'group' used without 'endgroup'");
  report(k.enummode != 0, "Error: 'enum' used without 'endenum'");
  // Has to come last, since the checks above read the stacks and flags it clears.
  resetstatements();
}

// Template parameters are replaced scanning forward, so a parameter that
// appears in its own argument is not replaced again inside it.
bool substitute(char* line, const char* name, const char* value) {
  // A name containing '$' is replaced wherever it occurs, other names only as whole words: "n" in
  // "next n" replaces just the last letter, while "$n" is also found in "a$n".
  bool anywhere = std::strchr(name, '$') != nullptr;
  int32_t length = qx_str_getsize(name);
  // An empty name would match at each position without moving p forward.
  if (length == 0) return true;
  auto isword = [](char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_';
  };
  std::string out;
  const char* p = line;
  for (int32_t count = 0; *p;) {
    // Case is ignored, and after 512 replacements the rest of the line is copied as it is.
    bool match = count < 512 && qx_kescompile_startswith(p, name);
    if (match && !anywhere) match = (p == line || !isword(p[-1])) && !isword(p[length]);
    if (match) {
      out += value;
      p += length;
      ++count;
    } else {
      out += *p++;
    }
  }
  // 511 characters and the terminator fill the caller's 512 bytes. The result is gathered in a
  // string first, so a line that is too long is left untouched.
  if (out.size() > 511) return false;
  qx_str_copy(line, out.c_str());
  return true;
}

int32_t compiletemplate(const char* line, int32_t number, const qx_tkestemplate& t) {
  // nbparam is 0 for a template declared with "nothing", which therefore has to be called without
  // arguments.
  if (qx_kes_getnbargument(line) != t.nbparam)
    return qx_kescompile_fail("Error: 'autofunction_name', template argument error", line, number);
  std::vector<std::string> body;
  // Entry 0 is the "template <name>" heading that qx_kes_compiletemplate stored; the body starts
  // at 1.
  for (size_t i = 1; i < t.line.size(); ++i) {
    char text[512];
    qx_str_copy(text, t.line[i].c_str());
    // Each parameter makes its own pass, in order, over the text the previous one left. If
    // argument 1 contains the name of parameter 2, the second pass replaces it there too.
    for (int32_t p = 1; p <= t.nbparam; ++p) {
      char name[512], value[512];
      // Field 1 of the declaration is the template's name, so parameter p is field p + 1 there but
      // field p of the call.
      qx_kes_getfield(name, t.declaration.c_str(), p + 1);
      qx_kes_getfield(value, line, p);
      if (!substitute(text, name, value)) return qx_kescompile_fail("Error: Line too long", line, number);
    }
    body.emplace_back(text);
  }
  qx_tkescompiler& k = qx_kes_compiler;
  // Adds to the running total that qx_kes_compilecall holds against its limit.
  k.templatelines += static_cast<int32_t>(body.size());
  ++k.templatedepth;
  // Inserted last to first, so that the body's first line is read next. The whole body was built
  // beforehand, so a line that proved too long has inserted nothing.
  for (size_t i = body.size(); i-- > 0;) qx_kes_insertline(body[i].c_str());
  --k.templatedepth;
  return 1;
}

}  // namespace

// ---- Helpers of the compiler's files ----

int32_t qx_kescompile_fail(const char* message, const char* line, int32_t number) {
  // Returning 0 lets a handler end with "return qx_kescompile_fail(...)". That 0 makes the loop
  // set k.error; failed covers messages whose caller carries on.
  qx_kes_printerror(message, line, number);
  qx_kes_compiler.failed = 1;
  qx_kes_machine.compileerror = 1;
  return 0;
}

// Builds texts such as "Error: 'define', invalid argument" and passes on the 0 of
// qx_kescompile_fail.
int32_t qx_kescompile_failkeyword(const char* keyword, const char* what, const char* line, int32_t number) {
  char message[512];
  qx_str_copy(message, "Error: '");
  qx_str_append(message, keyword);
  qx_str_append(message, "', ");
  qx_str_append(message, what);
  return qx_kescompile_fail(message, line, number);
}

// The buffer must hold 512 bytes. A part that does not fit is not copied even in part, and toolong
// lets the compile loop name the length as the cause.
bool qx_kescompile_append(char* text, const char* part) {
  int32_t n = qx_str_getsize(text);
  size_t m = part ? std::strlen(part) : 0;
  if (n + m > 511) {
    qx_kes_compiler.toolong = 1;
    return false;
  }
  std::memcpy(text + n, part, m);
  text[n + m] = 0;
  return true;
}

// Null parts count as empty. On failure, out keeps the parts that did fit, so the result has to be
// tested before out is used as a line.
bool qx_kescompile_build(char* out, std::initializer_list<const char*> parts) {
  out[0] = 0;
  for (const char* p : parts)
    if (!qx_kescompile_append(out, p ? p : "")) return false;
  return true;
}

// A line that does not fit is not inserted at all.
bool qx_kescompile_push(std::initializer_list<const char*> parts) {
  char line[512];
  if (!qx_kescompile_build(line, parts)) return false;
  qx_kes_insertline(line);
  return true;
}

bool qx_kescompile_startswith(const char* text, const char* prefix) {
  // If the text is shorter than the prefix, its terminator differs from the prefix's character and
  // the loop ends there. Only the letters A to Z are folded.
  for (; *prefix; ++text, ++prefix) {
    char a = *text, b = *prefix;
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

// The equality of qx_str_cmpcase (texts of at most 511 characters), in one
// pass that leaves at the first difference.
bool qx_kescompile_equalrest(const char* a, const char* b) {
  // Only differing characters need folding, so equal ones cost a single comparison. Texts without
  // a terminator in the first 512 bytes count as different.
  for (int32_t i = 0; i < 512; ++i) {
    char x = a[i], y = b[i];
    if (x != y) {
      if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
      if (x != y) return false;
    } else if (!x) {
      return true;
    }
  }
  return false;
}

bool qx_kescompile_islabel(qx_tkesclass* c, const char* name) {
  return c && c->labelname && qx_stringarray_getstringindex(c->labelname, name) >= 0;
}

int32_t qx_kescompile_readint(const char* text) {
  // A text with a point is read as a float and then converted; any other goes to the integer
  // reader.
  if (std::strchr(text, '.')) return qx_ftoi(qx_str_dectofloat(text));
  return qx_str_dectoint(text);
}

// Field n of the line with its names expanded in place. False means the field could not be read,
// and no expansion was tried.
bool qx_kescompile_field(qx_tkesclass* c, const char* line, int32_t n, char* out) {
  if (qx_kes_getfield(out, line, n) < 0) return false;
  qx_kes_expandoperand(c, out);
  return true;
}

// Number 12 gives "label@12".
std::string qx_kescompile_label(int32_t n) {
  char name[32];
  qx_str_copy(name, "label@");
  qx_str_appenddec(name, n);
  return name;
}

bool qx_kescompile_add(std::vector<std::string>* lines, std::initializer_list<const char*> parts) {
  char line[512];
  if (!qx_kescompile_build(line, parts)) return false;
  lines->emplace_back(line);
  return true;
}

// Goes backwards for the same reason as in compiletemplate: the line inserted last is read first.
void qx_kescompile_pushall(const std::vector<std::string>& lines) {
  for (size_t i = lines.size(); i-- > 0;) qx_kes_insertline(lines[i].c_str());
}

// Accepts 4k - 1 arguments, which fits k conditions of three fields with one field between
// neighbours: 3 gives 1, 7 gives 2, and 31 gives the maximum of 8. Anything else returns 0.
int32_t qx_kescompile_conditioncount(const char* line) {
  int32_t n = qx_kes_getnbargument(line);
  if (n < 3 || n > 31 || (n + 1) % 4 != 0 || qx_kes_checknbargument(line, n) < 0) return 0;
  return (n + 1) / 4;
}

bool qx_kescompile_joinfields(qx_tkesclass* c, const char* line, int32_t first, int32_t last, std::string* out) {
  // Each field is expanded on its own before joining. The target string is assigned only once
  // everything has fitted.
  char text[512] = {0}, field[512];
  for (int32_t n = first; n <= last; ++n) {
    qx_kescompile_field(c, line, n, field);
    if ((n > first && !qx_kescompile_append(text, ",")) || !qx_kescompile_append(text, field)) return false;
  }
  *out = text;
  return true;
}

int32_t qx_kescompile_readline(qx_tkesclass* c, char* out) {
  qx_tkescompiler& k = qx_kes_compiler;
  int32_t read = k.document ? qx_kes_readsourceline(k.document, out, &k.nextline)
                            : qx_kescompile_readtextline(k.text, k.textsize, out, &k.textposition);
  // Negative means no more lines. A positive result still hands a line to the compile loop, but
  // without advancing the line counters below.
  if (read != 0) return read;
  ++k.line;
  ++k.sourcecount;
  // In debug mode the line is appended to the class's source document, from which
  // qx_kes_getsourceline takes the text of listings.
  if (qx_sys_getdebugmode() != 0 && c && c->source) {
    auto* source = static_cast<qx_ttexteditor*>(c->source);
    qx_winbox_texteditorinsertline(source, out, 0, 0, qx_winbox_texteditorgetnbline(source));
  }
  return 0;
}

int32_t qx_kescompile_newinstruction(qx_tkesclass* c, int32_t opcode) {
  if (!qx_kescompile_grow(&c->instruction, c->nbinstruction, 1)) return -1;
  // Taken after the growth, which may move the array. For the same reason callers get an index,
  // which stays valid, and not a pointer.
  qx_tkesinstruction& in = c->instruction[c->nbinstruction];
  // Leaves the operand count at 0, from which qx_kescompile_addoperand builds the list one by one.
  std::memset(&in, 0, sizeof in);
  in.line = qx_kes_compiler.line;
  in.sourceline = qx_kes_compiler.sourcecount;
  in.opcode = opcode;
  // Counted only now that the record is filled; a failed growth leaves the class as it was.
  return c->nbinstruction++;
}

// Reallocation may move the operands, so pointers to earlier ones must not be kept across this
// call. Returns the new operand's position, or -1 without memory.
int32_t qx_kescompile_addoperand(qx_tkesclass* c, int32_t instruction) {
  qx_tkesinstruction& in = c->instruction[instruction];
  auto* p = static_cast<qx_tkesoperand*>(
      qx_mem_realloc(in.operand, static_cast<uint32_t>(in.nboperand + 1) * sizeof(qx_tkesoperand), kSource, __LINE__));
  if (!p) return -1;
  in.operand = p;
  qx_tkesoperand& o = p[in.nboperand];
  std::memset(&o, 0, sizeof o);
  o.variable = QX_KES_CONST;  // the linker decides
  return in.nboperand++;
}

namespace {

// An operand text the linker would read as something else than what it
// says: arithmetic, a sign, parentheses or braces outside a text. The
// linker takes one name or one number; "$d1+5" would become the constant 0
// and "5-3" the number 5, so the line is refused where the expression
// stands (its form with parentheses evaluates it). A number keeps its
// leading minus, and a decimal number with a point the sign of its
// exponent ("-1.5e-3"); a string:: text is taken as written.
bool isexpression(const char* s) {
  if (qx_kescompile_startswith(s, "string::")) return false;
  auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
  // Steps over the minus of a negative number, so that it is not taken for an operator.
  const char* n = s[0] == '-' && digit(s[1]) ? s + 1 : s;
  const bool decimal = digit(n[0]) && std::strchr(n, '.') && !(n[0] == '0' && (n[1] == 'x' || n[1] == 'X'));
  for (const char* p = n; *p; ++p) {
    if (!std::strchr("!%&()*+-/<=>[]^{|}~", *p)) continue;
    // In "-1.5e-3" the second minus follows an 'e' that follows a digit, and a digit comes after
    // it, so it belongs to the number. In "1.5-3" it follows a digit and makes an expression. p >
    // n + 1 keeps p[-2] inside the text.
    const bool exponent = decimal && (*p == '-' || *p == '+') && p > n + 1 && (p[-1] == 'e' || p[-1] == 'E') &&
                          (digit(p[-2]) || p[-2] == '.') && digit(p[1]);
    if (!exponent) return true;
  }
  return false;
}

}  // namespace

// Adds one operand to the instruction. Returns 1, 0 for an undefined name, -1 for a text that is
// too long, or -2 for an expression. The caller prints the message for 0 and -1; -2 has already
// been reported. With 0 and -2 the operand is still added, so later positions stay right.
int32_t qx_kescompile_operand(qx_tkesclass* c, const char* field, int32_t code, int32_t instruction,
                              int32_t position, bool checkundefined, const char* line, int32_t number,
                              bool expandfirst) {
  char s[512];
  int32_t result = 1;
  // The sign is tested first because -1, which qx_kes_compilecall passes for the callee, has all
  // bits set and would look quoted.
  if (code >= 0 && (code & QX_KES_FIELDQUOTED)) {
    // A quoted text is a text operand, whatever names it spells.
    if (qx_str_getsize(field) > 511 - 8) {
      qx_kes_compiler.toolong = 1;
      return -1;
    }
    // string::"text" keeps its prefix outside the quotes: the field then
    // already starts with it, and a second one would become part of the text.
    qx_kescompile_build(s, {qx_kescompile_startswith(field, "string::") ? "" : "string::", field});
  } else {
    qx_str_copy(s, field);
    if (expandfirst) {
      // Calls: the argument is checked as a name first, then expanded.
      char name[512];
      qx_str_copy(name, s);
      qx_kes_expandname(c, name);
      if (checkundefined && qx_kes_getsymboltype(c, name, 1) == -1) result = 0;
      qx_kes_expandoperand(c, s);
    } else {
      int32_t changed = qx_kes_expandoperand(c, s);
      // A text that expansion changed was known; only an unchanged one has to prove that it names
      // a symbol.
      if (checkundefined && !changed && qx_kes_getsymboltype(c, s, 1) == -1) result = 0;
    }
    // Drops the 7 characters of "const::". Source and target overlap, hence memmove; the + 1 takes
    // the terminator along.
    if (qx_kescompile_startswith(s, "const::")) std::memmove(s, s + 7, std::strlen(s + 7) + 1);
    if (isexpression(s)) {
      char message[512];
      qx_kescompile_build(message, {"Error: Argument is an expression: ", s});
      qx_kescompile_fail(message, line, number);
      result = -2;
    }
  }
  int32_t elementtype = 0, byteoffset = 0;
  const char* dot = std::strchr(s, '.');
  qx_tkescompiler& k = qx_kes_compiler;
  // A point in a number or a text is not a member access, so both are left out before the name
  // after the point is looked up.
  if (dot && !(s[0] >= '0' && s[0] <= '9') && !qx_kescompile_startswith(s, "string::") && k.membername) {
    int32_t m = qx_stringarray_getstringindex(k.membername, dot + 1);
    if (m >= 0) {
      // The member's name entry carries its type as user value and its position in that type as
      // user id; together they lead to the record.
      const qx_tkesmember& mb = k.type[static_cast<size_t>(qx_stringarray_getuservalue(k.membername, m))]
                                    .member[static_cast<size_t>(qx_stringarray_getuserid(k.membername, m))];
      // Kinds from 16 up are user types, which are read as kind 4, void. For "p.x", with x a float
      // at offset 4, the operand becomes "p" with element type 2 and byte offset 4.
      elementtype = mb.kind >= 16 ? 4 : mb.kind;
      byteoffset = mb.offset;
      s[dot - s] = 0;
    }
  }
  int32_t o = qx_kescompile_addoperand(c, instruction);
  if (o < 0) return result;
  // Looked up only after the operand was added, since adding it may have moved the list.
  qx_tkesoperand& op = c->instruction[instruction].operand[o];
  op.elementtype = elementtype;
  op.byteoffset = byteoffset;
  // An empty field is stored as "0", so the operand always has a name. The entry also records the
  // instruction and position that use it.
  int32_t e = qx_stringarray_insertstring(c->operandname, s[0] ? s : "0");
  qx_stringarray_setuservalue(c->operandname, e, instruction);
  qx_stringarray_setuserid(c->operandname, e, position);
  op.name = e;
  return result;
}

// ---- Keyword table ----

const char* qx_kes_getkeyword(int32_t row) {
  return row >= 0 && row < QX_KES_NBKEYWORD ? kRows[row].keyword : nullptr;
}

int32_t qx_kes_getkeywordopcode(int32_t row) {
  if (row < 0 || row >= QX_KES_NBKEYWORD) return -1;
  // Three rows are rotated: 77 has opcode 79, 78 has 77 and 79 has 78. From 80 on, row and opcode
  // agree again.
  if (row == 77) return 79;
  if (row == 78 || row == 79) return row - 1;
  return row;
}

qx_tkescompilehandler qx_kes_getkeywordhandler(int32_t row) {
  return row >= 0 && row < QX_KES_NBKEYWORD ? kRows[row].handler : nullptr;
}

int32_t qx_kescompile_keywordrow(const char* word, uint32_t crc) {
  if (!word || !word[0]) return -1;
  // Built on demand, so keywords can be looked up before the first compilation.
  if (!keywordindex) buildindex();
  // The caller supplies the checksum, which must belong to this very word.
  return qx_stringarray_getstringindexcrc(keywordindex, word, crc);
}

int32_t qx_kes_getkeywordrow(const char* word) {
  if (!word || !word[0]) return -1;
  if (!keywordindex) buildindex();
  return qx_stringarray_getstringindex(keywordindex, word);
}

// ---- The compile loop ----

namespace {

// The compilation of the document, or (document null, text given) of the
// source's bytes.
int32_t precompile(qx_ttexteditor* document, const char* text, int32_t size) {
  qx_tkescompiler& k = qx_kes_compiler;
  qx_tkesmachine& m = qx_kes_machine;
  // Prepares tables, marks, the class and its registers, then compiles line by line until the
  // source ends or an error stops it. Returns 1 only if neither error nor failed was set.
  buildindex();
  for (qx_tstringarray** t : {&k.definename, &k.constname, &k.functionname, &k.templatename, &k.typename_,
                              &k.sizeofname, &k.membername, &k.classtypename, &k.classobject})
    ensuretable(t);
  k.line = k.sourcecount = 0;
  k.conddepth = k.skipdepth = k.stringdepth = 0;
  k.templatedepth = k.templatelines = 0;
  k.error = k.toolong = k.failed = 0;
  resetstatements();
  // The marks keep the table sizes from before this compilation: entries at or past a mark were
  // added by it.
  k.markdefine = qx_stringarray_getnbstring(k.definename);
  k.marktemplate = qx_stringarray_getnbstring(k.templatename);
  k.markconst = qx_stringarray_getnbstring(k.constname);
  k.markfunction = qx_stringarray_getnbstring(k.functionname);
  k.marktype = qx_stringarray_getnbstring(k.typename_);
  k.markclasstype = qx_stringarray_getnbstring(k.classtypename);
  k.markclassobject = qx_stringarray_getnbstring(k.classobject);
  // The class under construction is kept between calls, so several documents can add to it. Its
  // name and the stacks are set up only when it is created.
  if (!m.compiling) {
    auto* c = static_cast<qx_tkesclass*>(qx_mem_clearalloc(sizeof(qx_tkesclass), kSource, __LINE__));
    if (!c) return 0;
    qx_str_copy(c->name, "kes");
    m.compiling = c;
    qx_kes_reservecallstack(256);
    qx_kes_reservedatastack(256);
  }
  qx_tkesclass* c = m.compiling;
  for (qx_tstringarray** t : {&c->labelname, &c->operandname, &c->stringname, &c->wordlabelname, &c->bytelabelname})
    ensuretable(t);
  qx_kes_createregisters();
  // Without a source only the preparation above is done, and the result is 0.
  if (!document && !text) return 0;

  if (qx_sys_getdebugmode() != 0 && !c->source) c->source = qx_winbox_texteditornew();
  k.document = document;
  k.nextline = 0;
  k.text = text;
  k.textsize = text ? size : 0;
  k.textposition = 0;
  char line[512], keyword[512];
  for (;;) {
    if (qx_kescompile_readline(c, line) < 0) break;
    qx_kes_getfield(keyword, line, 0);
    qx_kes_expandoperand(c, keyword);
    // Saved now, because a handler such as that of template reads further lines and moves k.line
    // on.
    const int32_t number = k.line;
    // Tested before skipdepth, or the elsedef or enddef that ends the skipping would itself be
    // skipped. Inside a string block these words are plain text.
    if (k.stringdepth == 0 && conditional(keyword, line, number)) {
      if (k.error) break;
      continue;
    }
    if (k.skipdepth) continue;
    // Comes after the skip test, so a skipped block is not opened, and before the test for an
    // empty keyword, because an empty line inside a block is data.
    if (stringblock(c, keyword, line, number)) {
      if (k.error) break;
      continue;
    }
    if (!keyword[0]) continue;
    // Cleared for each line, so that the message below tells the cause of this line's failure and
    // not of an earlier one.
    k.toolong = 0;
    int32_t expanded = qx_kes_expandexpression(c, line);
    if (k.error) {
      qx_kescompile_fail(k.toolong ? "Error: Line too long" : "Error: Lexical expression error found", line, number);
      break;
    }
    // A nonzero result without an error means the line needs no handler any more; the loop goes on
    // with the next one.
    if (expanded != 0) continue;
    int32_t row = qx_kes_getkeywordrow(keyword);
    int32_t ok;
    // A word outside the keyword table can only be a template or a declared function.
    if (row < 0) ok = qx_kes_compilecall(c, line, number);
    else ok = kRows[row].handler(c, line, number);
    if (!ok) {
      k.error = 1;
      break;
    }
  }
  // After an error, inserted lines may still be waiting; they are discarded here so that they do
  // not run into the next compilation.
  while (qx_kes_getinsertedline(nullptr) == 0) {
  }
  k.document = nullptr;
  k.text = nullptr;
  k.textsize = 0;
  ++k.line;
  // The closing end instruction is emitted after errors too, under a line number one past the last
  // line read.
  qx_kes_asmend(c, "end(0)", k.line);
  endchecks();
  if (k.error) qx_kes_machine.compileerror = 1;
  // error stops the loop, while failed may also come from endchecks or from a message after which
  // work went on.
  return k.error || k.failed ? 0 : 1;
}

}  // namespace

namespace {

// A compilation a shortage breaks off is abandoned whole: what a part of it
// made cannot be told from what earlier documents made.
int32_t precompileorabandon(qx_ttexteditor* document, const char* text, int32_t size) {
  qx_tonunwind abandon([] { qx_kes_abandoncompilation(); });
  return precompile(document, text, size);
}

}  // namespace

// A null document does only the setup in precompile and returns 0.
int32_t qx_kes_precompile(qx_ttexteditor* document) { return precompileorabandon(document, nullptr, 0); }

int32_t qx_kescompile_precompiletext(const char* text, int32_t size) {
  // An empty source is compiled as an empty document is.
  return precompileorabandon(nullptr, text ? text : "", text && size > 0 ? size : 0);
}

int32_t qx_kes_compilecall(qx_tkesclass* c, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  char name[512];
  qx_kes_getfield(name, line, 0);
  qx_kes_expandoperand(c, name);
  // Templates are looked up before functions, so a template hides a function of the same name.
  int32_t t = k.templatename ? qx_stringarray_getstringindex(k.templatename, name) : -1;
  if (t >= 0) {
    // Both limits are tested before anything is expanded, so a refused call inserts no lines.
    if (k.templatedepth >= kMaxTemplateDepth)
      return qx_kescompile_fail("Error: 'autofunction_name', template expansion too deep", line, number);
    const qx_tkestemplate& used = k.templates[static_cast<size_t>(t)];
    int64_t most = kMaxTemplateLines + kTemplateLinesPerSourceLine * k.sourcecount;
    if (static_cast<int64_t>(k.templatelines) + static_cast<int64_t>(used.line.size()) > most)
      return qx_kescompile_fail("Error: 'autofunction_name', template expansion too large", line, number);
    return compiletemplate(line, number, k.templates[static_cast<size_t>(t)]);
  }
  int32_t f = k.functionname ? qx_stringarray_getstringindex(k.functionname, name) : -1;
  if (f < 0) return qx_kescompile_fail("Error: Syntax error", line, number);
  const qx_tkesdecl& d = k.function[static_cast<size_t>(f)];
  const int32_t nbparam = static_cast<int32_t>(d.param.size());
  if (qx_kes_checknbargument(line, nbparam) < 0)
    return qx_kescompile_fail("Error: 'autofunction_name', invalid argument", line, number);
  // The callee is stored without its "const::" prefix, 7 characters long.
  const char* callee = qx_kescompile_startswith(name, "const::") ? name + 7 : name;
  int32_t opcode = d.kind == 0 ? qx_kesop_callfunction : d.kind == 1 ? qx_kesop_callkesfunction : qx_kesop_callcfunction;
  int32_t in = qx_kescompile_newinstruction(c, opcode);
  if (in < 0) return 0;
  int32_t position = 0;
  // Kind 1 stores the callee twice, so its arguments start at operand position 2; for the other
  // kinds they start at 1.
  for (int32_t copies = d.kind == 1 ? 2 : 1; copies > 0; --copies)
    qx_kescompile_operand(c, callee, -1, in, position++, false, line, number, false);
  int32_t result = 1;
  char argument[512];
  for (int32_t a = 1; a <= nbparam; ++a) {
    int32_t code = qx_kes_getfield(argument, line, a);
    // A quoted argument is a text and names no symbol, so its type is not compared.
    if (!(code & QX_KES_FIELDQUOTED)) {
      char expanded[512];
      qx_str_copy(expanded, argument);
      qx_kes_expandname(c, expanded);
      int32_t type = qx_kes_getsymboltype(c, expanded, 1);
      int32_t wanted = d.param[static_cast<size_t>(a - 1)].usertype;
      // Symbol types from 4 up are user types shifted by 4: type 6 is user type 2 and is refused
      // where the parameter wants 1. A negative wanted type accepts anything. The loop goes on, so
      // later arguments are reported too.
      if (type >= 4 && wanted >= 0 && type - 4 != wanted)
        result = qx_kescompile_fail("Error: Argument type instruction does not match.", line, number);
    }
    int32_t r = qx_kescompile_operand(c, argument, code, in, position++, true, line, number, true);
    // Too long a text ends the call at once; the other failures only clear the result.
    if (r == -1) return qx_kescompile_fail("Error: Line too long", line, number);
    if (r == -2) result = 0;
    if (r == 0) {
      char message[512];
      qx_kescompile_build(message, {"Error: Argument undefined: ", argument});
      result = qx_kescompile_fail(message, line, number);
    }
  }
  return result;
}

// The common emitter for instruction parsers: fields 1 to count of the line become operands 0 to
// count - 1. The caller chooses opcode and count. On failure the instruction stays in the class,
// and the 0 returned makes the compilation fail.
int32_t qx_kes_insertinstruction(qx_tkesclass* c, const char* line, int32_t opcode, int32_t count, int32_t number) {
  int32_t in = qx_kescompile_newinstruction(c, opcode);
  if (in < 0) return 0;
  int32_t result = 1;
  char field[512];
  for (int32_t k = 0; k < count; ++k) {
    int32_t code = qx_kes_getfield(field, line, k + 1);
    int32_t r = qx_kescompile_operand(c, field, code, in, k, true, line, number, false);
    if (r == -1) return qx_kescompile_fail("Error: Line too long", line, number);
    // The message for an expression was already printed by qx_kescompile_operand.
    if (r == -2) result = 0;
    if (r == 0) {
      char message[512];
      qx_kescompile_build(message, {"Error: Argument undefined: ", field});
      result = qx_kescompile_fail(message, line, number);
    }
  }
  return result;
}

// Empties the compiler's tables and state; the class held by the machine is not touched. A later
// compilation can start from here, because precompile creates missing tables again.
void qx_kes_freecompiler() {
  qx_tkescompiler& k = qx_kes_compiler;
  // With a null target each call drops one waiting line, until none is left.
  while (qx_kes_getinsertedline(nullptr) == 0) {
  }
  for (qx_tstringarray** t : {&k.definename, &k.constname, &k.functionname, &k.templatename, &k.typename_,
                              &k.sizeofname, &k.membername, &k.classtypename, &k.classobject}) {
    // Setting the pointer to null afterwards matters: ensuretable creates a table only where it
    // finds null.
    qx_stringarray_free(*t);
    *t = nullptr;
  }
  qx_stringarray_free(keywordindex);
  // Null makes the next keyword lookup build the index again.
  keywordindex = nullptr;
  // These vectors run parallel to the name tables freed above, so they have to be emptied together
  // with them.
  k.definevalue.clear();
  k.function.clear();
  k.templates.clear();
  k.type.clear();
  k.classtyperecord.clear();
  resetstatements();
  k.document = nullptr;
  k.text = nullptr;
  k.textsize = 0;
  k.line = k.sourcecount = k.conddepth = k.skipdepth = k.stringdepth = 0;
  k.templatedepth = k.templatelines = 0;
  k.error = k.toolong = k.failed = 0;
}
