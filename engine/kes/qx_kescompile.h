// qx_kescompile: the compiler's state, private to the Kes folder.
//
// One compilation at a time: the tables of names (defines, typed constants,
// function declarations, templates, locals, user types, class types and
// objects), the pending-line stack, the function being compiled and the
// stacks of open statements. The tables live from qx_kes_precompile until
// qx_kes_finishprecompilation, so several documents (a header, then a
// source) can be compiled into one class.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "qx_kescompiler.h"
#include "qx_mem.h"

struct qx_tstringarray;

// A parameter of a declared function.
struct qx_tkesparam {
  int32_t type;      // 1 int, 2 float, 3 void, string or a user type
  int32_t usertype;  // the user type's index, -1 for a built-in type
};

// A declared function. The declaring line reads
// "keyword returntype,name,type1,param1,...": field 1 is the return type,
// field 2k+3 the type of parameter k.
struct qx_tkesdecl {
  int32_t kind;  // 0 declarefunction, 1 declarekesfunction, 2 declareexternfunction, 3 declarekesexternfunction
  std::string text;
  std::vector<qx_tkesparam> param;
};

// A parameter or local of the function being compiled.
struct qx_tkeslocal {
  char name[512];         // "0" for the placeholders of the caller's argument cells
  char replacement[512];  // the register that holds it, or "0"
  char type[512];         // type text as declared
  int32_t usecount;       // raised by every expansion of the name
};

// A member of a user type. Its name is entry `name` of the member-name
// table, whose user value is the type's index and user id the member's
// position in the type.
struct qx_tkesmember {
  int32_t name;    // index in the member-name table
  int32_t kind;    // element kind: 1 int ... 15 float64, 16+n user type n
  int32_t size;    // bytes
  int32_t offset;  // byte offset in the record (members are packed)
};

// A user type; its name is at the same index of the type-name table, and
// "sizeof::<name>" at the same index of the size-name table.
struct qx_tkestype {
  int32_t size;
  std::vector<qx_tkesmember> member;
};

// A template: the declaring line "template name,param1,...", and the lines
// "template <name>" then the body, of which every line after the first is
// compiled, parameters replaced, where the template is used.
struct qx_tkestemplate {
  std::string declaration;
  int32_t nbparam;
  std::vector<std::string> line;
};

// An open if block: the labels of its next branch and of its end.
struct qx_tkesifblock {
  int32_t next;
  int32_t end;
};

// An open select: cases so far (-1 once default was seen), the value's type
// (0 int, 1 float, 2 pointer, held in register 127 of its family), the end
// label.
struct qx_tkesselect {
  int32_t nbcase;
  int32_t type;
  int32_t end;
};

// A pending line (an engine block) and the template depth it compiles at:
// the depth of the line it came from, one more for a template's body.
struct qx_tkespending {
  char* text;
  int32_t templatedepth;
};

struct qx_tkescompiler {
  // Source and lines.
  qx_ttexteditor* document = nullptr;
  int32_t nextline = 0;     // index of the document's next line
  // Or, without a document, a source's bytes, split into lines as a
  // document read from them would hold them (qx_kes_readvirtualrawline).
  const char* text = nullptr;
  int32_t textsize = 0;
  int32_t textposition = 0;  // byte offset of the next line
  int32_t line = 0;         // line number of messages and instructions
  int32_t sourcecount = 0;  // source lines read, never reset
  int32_t conddepth = 0;    // ifdef nesting
  int32_t skipdepth = 0;    // depth at which skipping began, 0 when not skipping
  int32_t stringdepth = 0;  // stringblock nesting
  int32_t error = 0;        // expression error flag: the compilation stops
  int32_t toolong = 0;      // a generated line or operand would pass 511 characters
  int32_t failed = 0;       // a statement failed (end checks included)
  int32_t templatedepth = 0;  // templates the line being compiled came out of, one inside the other
  int32_t templatelines = 0;  // lines the templates gave in this compilation
  std::vector<qx_tkespending> pending;  // pending lines, top last

  // Names (case-insensitive string arrays, created at the start).
  qx_tstringarray* definename = nullptr;
  std::vector<std::string> definevalue;
  qx_tstringarray* constname = nullptr;  // user value: 0 int, 1 float, 2 pointer, 3+n user type n
  qx_tstringarray* functionname = nullptr;
  std::vector<qx_tkesdecl> function;
  qx_tstringarray* templatename = nullptr;
  std::vector<qx_tkestemplate> templates;
  qx_tstringarray* typename_ = nullptr;
  qx_tstringarray* sizeofname = nullptr;  // "sizeof::<type>" at the type's index
  qx_tstringarray* membername = nullptr;  // user value: type index, user id: member index
  std::vector<qx_tkestype> type;
  qx_tstringarray* classtypename = nullptr;
  std::vector<std::string> classtyperecord;  // record type name of each class type
  qx_tstringarray* classobject = nullptr;    // user value: class type index
  std::vector<qx_tkeslocal> local;
  // Marks: what the compilation found already there (a loaded header).
  int32_t markdefine = 0, marktemplate = 0, markconst = 0, markfunction = 0, marktype = 0, markclasstype = 0,
          markclassobject = 0;

  // Function being compiled.
  int32_t currentfunction = -1;
  int32_t returnseen = 0;
  int32_t nextregister[3] = {64, 64, 64};  // $d, $f, $a
  int32_t stringlocals = 0;
  std::vector<std::string> group;

  // Statements (shared with the statement handlers).
  int32_t labelcounter = 0;
  int32_t bracedepth = 0;
  std::vector<qx_tkesifblock> ifstack;
  std::vector<int32_t> forstack;
  std::vector<qx_tkesselect> selectstack;
  std::vector<int32_t> whilestack;
  std::vector<int32_t> dostack;
  std::map<int32_t, int32_t> loopline;  // line of the for, while or do opening each loop, by its first label
  int32_t enummode = 0;
  int32_t enumcounter = 0;
  int32_t currenttype = -1;  // user type being declared, -1 none
};

extern qx_tkescompiler qx_kes_compiler;

// ---- Helpers shared by the compiler's files ----

// Reports a message of the line being compiled and fails the compilation;
// always 0, so handlers can return it.
int32_t qx_kescompile_fail(const char* message, const char* line, int32_t number);
// "Error: '<keyword>', <what>" reported as above.
int32_t qx_kescompile_failkeyword(const char* keyword, const char* what, const char* line, int32_t number);
// Appends parts to a 512-byte text; false (and the too-long flag) when the
// result would pass 511 characters.
bool qx_kescompile_append(char* text, const char* part);
// Builds a line from parts into out; false when it would not fit.
bool qx_kescompile_build(char* out, std::initializer_list<const char*> parts);
// Pushes a line built from parts onto the pending stack; false when too long.
bool qx_kescompile_push(std::initializer_list<const char*> parts);
// Lower-case prefix test of A-Z.
bool qx_kescompile_startswith(const char* text, const char* prefix);
// Case-insensitive equality of two non-null texts (the whole comparison).
bool qx_kescompile_equalrest(const char* a, const char* b);
// Case-insensitive equality.
inline bool qx_kescompile_equal(const char* a, const char* b) {
  // Most names differ at once: their first characters are told apart here.
  if (!a || !b) return false;
  char x = a[0], y = b[0];
  if (x != y) {
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return qx_kescompile_equalrest(a, b);
}
// qx_kes_getkeywordrow for a word whose qx_str_getcrccase is known.
int32_t qx_kescompile_keywordrow(const char* word, uint32_t crc);
// 1 when the text is a label of the class.
bool qx_kescompile_islabel(qx_tkesclass* c, const char* name);
// The operand text of an instruction's operand k read from field k of the
// line (quoted fields become "string::" texts), expanded and checked; appended
// to the class's operand-name table. result: 1 defined, 0 undefined (still
// appended), -1 a field too long (nothing appended), -2 an expression, which
// no operand holds (still appended; the compilation failed, said here).
int32_t qx_kescompile_operand(qx_tkesclass* c, const char* field, int32_t code, int32_t instruction,
                              int32_t position, bool checkundefined, const char* line, int32_t number,
                              bool expandfirst);
// Appends an instruction with no operands yet; its index.
int32_t qx_kescompile_newinstruction(qx_tkesclass* c, int32_t opcode);
// Grows an instruction's operand array by one; the new operand's index.
int32_t qx_kescompile_addoperand(qx_tkesclass* c, int32_t instruction);
// The codes qx_kes_getfield gives for the fields of a line, in one scan:
// the count n of fields scanned (at most max), codes[0..n-1] set (-1 for a
// field that cannot be copied); every field from n on gives -1.
int32_t qx_kesline_fieldcodes(const char* line, int32_t* codes, int32_t max);
// The symbols of a line (those of qx_kes_lexicalgetsymbol, in order) as
// positions in it; their length is not cut at 511.
struct qx_tkessymbol {
  int32_t start;
  int32_t length;
};
void qx_kesline_symbols(const char* line, std::vector<qx_tkessymbol>* out);
// The expression units of a line (qx_kes_lexicalgetexpression); false for
// an unbalanced line or a unit too long, with the error flags set.
bool qx_kesline_units(const char* line, std::vector<std::string>* units);
// An expression unit kept in a text buffer: its characters from offset on,
// followed by a zero.
struct qx_tkesunit {
  int32_t offset;
  int32_t length;
};
// The units of a line, given its symbols, appended to text (each with its
// zero) and to units; the line may lie in text itself. false as for
// qx_kesline_units; what was appended before the failure stays.
bool qx_kesline_unitsinto(const char* line, const std::vector<qx_tkessymbol>& symbols, std::vector<char>* text,
                          std::vector<qx_tkesunit>* units);
// Reads a decimal or 0x hexadecimal integer (a text with '.' as a float,
// truncated).
int32_t qx_kescompile_readint(const char* text);
// The compiler's next line (qx_kes_readsourceline on the document being
// compiled); a line of the document raises the line number and the source
// count, and in debug mode is kept in the class's source document.
int32_t qx_kescompile_readline(qx_tkesclass* c, char* out);
// As qx_kes_readsourceline, the source's lines read from its bytes (at
// *position, which advances) as qx_kes_readvirtualrawline splits them: the
// lines a document made from the bytes would hold, without making it.
int32_t qx_kescompile_readtextline(const char* text, int32_t size, char* out, int32_t* position);
// As qx_kes_precompile, for a source held as bytes (size of them): its
// lines are those qx_kescompile_readtextline reads, so the class is the one
// a document of them would give.
int32_t qx_kescompile_precompiletext(const char* text, int32_t size);
// The check of a new name: not yet known as anything, and left as it is by
// an operand expansion. stored: the name kept (expanded).
bool qx_kescompile_namecheck(qx_tkesclass* c, const char* written, char* stored);
// Enters a variable in the class object table when its declared type is
// the record type of a class type.
void qx_kescompile_addclassobject(const char* name, const char* type);
// The two forms of dim inside an enumeration and inside a type body.
int32_t qx_kescompile_dimenum(qx_tkesclass* c, const char* line, int32_t number);
int32_t qx_kescompile_dimmember(qx_tkesclass* c, const char* line, int32_t number);

// ---- Generated lines of statements ----
// A statement builds its lines in compile order and pushes them only when
// all of them fit, so a failing statement leaves nothing behind.

// Field n of a line expanded as an operand; false when there is no field n.
bool qx_kescompile_field(qx_tkesclass* c, const char* line, int32_t n, char* out);
// "label@<n>", the name of generated label n.
std::string qx_kescompile_label(int32_t n);
// Appends a line built from parts; false (and the too-long flag) when it
// would pass 511 characters.
bool qx_kescompile_add(std::vector<std::string>* lines, std::initializer_list<const char*> parts);
// Pushes lines onto the pending stack so that they compile in their order.
void qx_kescompile_pushall(const std::vector<std::string>& lines);
// The number of comparisons k (1 to 8) of a condition written as 4k-1
// properly separated arguments, else 0.
int32_t qx_kescompile_conditioncount(const char* line);
// Nesting check of a closer (0 endif, 1 next, 2 wend, 3 loopwhile) against
// the base label of its own block: an if block or a loop of another kind
// opened inside it (a greater label) is still open. Reports it, empties
// that stack and gives false.
bool qx_kescompile_blocksclosed(int32_t base, int32_t closer, const char* keyword, const char* line, int32_t number);
// Fields first..last of a line, expanded, joined by ","; false when too long.
bool qx_kescompile_joinfields(qx_tkesclass* c, const char* line, int32_t first, int32_t last, std::string* out);

// Blocks of the class that grow one entry at a time keep a capacity implied
// by their count (16, then powers of two), so appending stays linear.
inline int32_t qx_kescompile_capacity(int32_t n) {
  int32_t c = 16;
  while (c < n) c *= 2;
  return c;
}

// Makes room for more entries after count; false when memory runs out.
template <class T>
bool qx_kescompile_grow(T** block, int32_t count, int32_t more) {
  if (*block && qx_kescompile_capacity(count + more) == qx_kescompile_capacity(count)) return true;
  auto* p = static_cast<T*>(qx_mem_realloc(*block, static_cast<uint32_t>(qx_kescompile_capacity(count + more)) * sizeof(T),
                                           QX_SOURCE(qx_kes), __LINE__));
  if (!p) return false;
  *block = p;
  return true;
}
