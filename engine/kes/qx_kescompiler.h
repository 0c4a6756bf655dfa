// qx_kescompiler: the compiler half of the Kes module.
//
// A line-oriented compiler: every source line is read (comments removed,
// statements separated by a single colon split apart), expanded (names,
// method calls, arithmetic lowered into simple lines over temporary
// registers), and handed by its first word to a compile handler: one parser
// per machine instruction, one handler per directive or statement. Handlers
// that need code push generated lines on a stack of pending lines, which is
// read before the next source line, so generated lines compile exactly like
// written ones. The class being compiled is the machine's
// (qx_kes_finishprecompilation links it and frees the compiler's tables).
//
// Files: qx_kescompiler.cpp (field splitter), qx_kesline.cpp (line readers,
// lexer, pending lines), qx_kesname.cpp (names, operands, symbol types),
// qx_kesexpr.cpp (expression expansion), qx_kesdriver.cpp (keyword table,
// compile loop, calls, the instruction emitter), qx_kesasm.cpp (instruction
// parsers), qx_kesdecl.cpp (labels, functions, variables, data). Compiler
// state: qx_kescompile.h, private to this folder.
//
// The field splitter is shared by every engine module that reads
// comma-separated text (options, property fields, importers, the command
// shell, network addresses), so its rules bind all of them. A statement
// line splits into fields: field 0, the keyword, runs up to the first blank,
// comma or opening parenthesis; the following fields are separated by
// commas. "name(a, b)" is the call form of "name a, b": the parenthesis
// opens the list and the last field must end in ")", which is removed.
// Blanks outside quotes are dropped from fields 1 and later; double or
// single quotes protect commas and blanks (a doubled quote inside stands for
// one quote); "#", ";", "//" and "/*" outside quotes end the line.
#pragma once

#include <cstdint>
#include <string>

#include "qx_kesinstr.h"
#include "qx_kestraits.h"

struct qx_tkesclass;
struct qx_ttexteditor;

// Separator codes of qx_kes_getfield: the low seven bits hold the separator
// that came before the field, bit 7 tells that a quote was met in it.
enum : int32_t {
  QX_KES_FIELDNOSEPARATOR = 0,
  QX_KES_FIELDBLANK = 32,
  QX_KES_FIELDCOMMA = 44,
  QX_KES_FIELDQUOTED = 128,
};

// ---- Source lines and fields ----
// Every reader empties its out text first (512 bytes, or 512 units for the
// UTF-16 readers) and returns 0, or -1 at the end of the data with the text
// empty. File readers seek to the byte position and leave it after the last
// character consumed; memory readers index the buffer. A line of more than
// 511 characters comes back in pieces.

// Raw lines: carriage returns and zeros dropped, tabs become blanks.
int32_t qx_kes_readrawline(int32_t handle, int32_t size, char* out, int32_t* position);
int32_t qx_kes_unicodereadrawline(int32_t handle, int32_t size, char16_t* out, int32_t* position);
int32_t qx_kes_readvirtualrawline(const char* buffer, int32_t length, char* out, int32_t* position);
int32_t qx_kes_unicodereadvirtualrawline(const char16_t* buffer, int32_t length, char16_t* out, int32_t* position);
// Lines without comments: ";" everywhere, "#" in the file and document
// readers, "//" and "/*" ... "*/" in the file and document readers (the
// UTF-16 file reader knows no "#"; the memory readers know only ";").
int32_t qx_kes_readline(int32_t handle, int32_t size, char* out, int32_t* position);
int32_t qx_kes_unicodereadline(int32_t handle, int32_t size, char16_t* out, int32_t* position);
int32_t qx_kes_readvirtualline(const char* buffer, int32_t length, char* out, int32_t* position);
int32_t qx_kes_unicodereadvirtualline(const char16_t* buffer, int32_t length, char16_t* out, int32_t* position);
// Line *index of a text document, comments removed; the index advances.
int32_t qx_kes_readwbtexteditorline(qx_ttexteditor* document, char* out, int32_t* index);

// Copies field n of the line into out (a 512-byte text) and returns its
// separator code, or -1 when the field does not exist (out is then empty,
// except after an unclosed quote, where the copied text stays).
int32_t qx_kes_getfield(char* out, const char* line, int32_t n);
// The same on 16-bit units, where "#" is an ordinary character.
int32_t qx_kes_unicodegetfield(char16_t* out, const char16_t* line, int32_t n);
// A text as one field the splitter gives back whole: in double quotes, each
// double quote inside doubled (commas, blanks and quotes all kept).
inline std::string qx_kes_quotefield(const char* text) {
  std::string out = "\"";
  for (const char* c = text ? text : ""; *c; ++c) {
    if (*c == '"') out += '"';
    out += *c;
  }
  return out + "\"";
}
// Element n (from 0) of a value that lists names or file names separated by
// commas, as a property key holds them ("levels/level one.bse,grid.wbr"):
// the element is copied into out (512 bytes) with its blanks, but for those
// before and after it, and 0 is returned; -1 when the value has no element
// n (out empty; a value of blanks has none). The value is read as a line,
// 511 characters at most. An element that begins with a double quote is
// quoted, as qx_kes_quotefield writes it: its commas are kept, a doubled
// quote stands for one, and what follows the closing quote up to the next
// comma is dropped. Nothing else is special: no comment, call form or
// single quote.
int32_t qx_kes_getelement(char* out, const char* value, int32_t n);
// Symbol n of the line: a run of identifier characters (digits, letters,
// . _ $ @ : and quoted texts) or one other character; 0, or -1 past the end.
int32_t qx_kes_lexicalgetsymbol(char* out, const char* line, int32_t n);
// Expression unit n: a parenthesised or braced group (without its outer
// pair), a call written name{(a),(b)}, or one symbol; 0, or -1 past the end
// or for an unbalanced line (which also sets the expression error flag).
int32_t qx_kes_lexicalgetexpression(char* out, const char* line, int32_t n);
// What the readers and splitters registered by qx_kes_ginstall touch
// through the addresses a script hands them (qx_kestraits.h): a line, field
// or symbol written is a whole text at most (one taken from a line a script
// passes, no longer than that line); a UTF-16 buffer is read for its length.
#define QX_KES_LINETOUCH(X, fn, at) X(fn, at, qx_kes_name().writes())
#define QX_KESCOMPILER_TOUCHES(X)                                                                               \
  QX_KES_LINETOUCH(X, qx_kes_readrawline, 2) QX_KES_LINETOUCH(X, qx_kes_unicodereadrawline, 2)                 \
  QX_KES_LINETOUCH(X, qx_kes_readvirtualrawline, 2) X(qx_kes_unicodereadvirtualrawline, 0, qx_kes_count(1))     \
  QX_KES_LINETOUCH(X, qx_kes_unicodereadvirtualrawline, 2) QX_KES_LINETOUCH(X, qx_kes_readwbtexteditorline, 1)  \
  QX_KES_LINETOUCH(X, qx_kes_readline, 2) QX_KES_LINETOUCH(X, qx_kes_unicodereadline, 2)                       \
  QX_KES_LINETOUCH(X, qx_kes_readvirtualline, 2) X(qx_kes_unicodereadvirtualline, 0, qx_kes_count(1))           \
  QX_KES_LINETOUCH(X, qx_kes_unicodereadvirtualline, 2) X(qx_kes_getfield, 0, qx_kes_text(1).writes())          \
  X(qx_kes_unicodegetfield, 0, qx_kes_text(1).writes()) X(qx_kes_unicodegetfield, 1, qx_kes_text(1))           \
  X(qx_kes_lexicalgetsymbol, 0, qx_kes_text(1).writes()) X(qx_kes_lexicalgetexpression, 0, qx_kes_text(1).writes())
QX_KESCOMPILER_TOUCHES(QX_KES_TOUCH)
#undef QX_KES_LINETOUCH
// Arguments of a statement line, 0..511, or -1 when a separator is wrong.
int32_t qx_kes_getnbargument(const char* line);
// 0 when the line has exactly count arguments, properly separated, else -1.
int32_t qx_kes_checknbargument(const char* line, int32_t count);
// The compiler's next line: a pending line (1), a document line (0), or the
// end (-1). A statement separator ":" pushes the rest of the line.
int32_t qx_kes_readsourceline(qx_ttexteditor* document, char* out, int32_t* index);
// Pending lines: a copy on top (read next), a copy at the bottom (read after
// every other pending line), the top taken off (0, or -1 when empty).
void qx_kes_insertline(const char* line);
void qx_kes_insertlastline(const char* line);
int32_t qx_kes_getinsertedline(char* out);

// ---- Names, operands and symbol types ----

// Rewrite a name in place (a 512-byte text); 1 when anything was replaced.
// expandname applies defines, class qualification, the type aliases and the
// size names; expandoperand also user types, members, locals and classname.
int32_t qx_kes_expandname(qx_tkesclass* c, char* s);
int32_t qx_kes_expandoperand(qx_tkesclass* c, char* s);
// Rewrites every object->method(...) of the line into a call of the class
// type's function with the object as first argument.
void qx_kes_expandmethodcall(char* line);
int32_t qx_kes_expandlocal(char* s);
// -1 unknown, 0 expression or keyword, 1 int, 2 float, 3 pointer, 4+n user type n.
int32_t qx_kes_getsymboltype(qx_tkesclass* c, const char* s, int32_t scoped);
// -1 unknown, 0 int, 1 float, 2 pointer.
int32_t qx_kes_getoperandtype(qx_tkesclass* c, const char* operand);
int32_t qx_kes_getcallresulttype(qx_tkesclass* c, const char* name);
int32_t qx_kes_getparametertype(qx_tkesclass* c, const char* name, int32_t k);
// Declaration kind 0..3 of a function, or -1.
int32_t qx_kes_getfunctionkind(const char* name);
// Global variables of type 0, 1, 2 with value 0; their index.
int32_t qx_kes_insertintvariable(const char* name);
int32_t qx_kes_insertfloatvariable(const char* name);
int32_t qx_kes_insertvoidvariable(const char* name);

// ---- Expression expansion ----

// 0: compile the line as it is; 1: replaced by pending lines; -1: consumed.
int32_t qx_kes_expandexpression(qx_tkesclass* c, const char* line);

// ---- Compile driver ----

// A compile handler: 1, or 0 after printing its message.
typedef int32_t (*qx_tkescompilehandler)(qx_tkesclass* c, const char* line, int32_t number);

// Rows of the keyword table: the 77 instructions, then the directives and
// statements. Their opcodes equal their rows except the first three
// directives (79, 77, 78), as compiled class files have always stored them.
enum : int32_t { QX_KES_NBKEYWORD = 172 };
// The keyword of a row, its opcode and its handler (null for a statement
// the compiler does not handle yet); null and -1 outside the rows.
const char* qx_kes_getkeyword(int32_t row);
int32_t qx_kes_getkeywordopcode(int32_t row);
qx_tkescompilehandler qx_kes_getkeywordhandler(int32_t row);
// Row of a word (ignoring case), or -1.
int32_t qx_kes_getkeywordrow(const char* word);

// Compiles a document into the class being compiled (a new class "kes" when
// there is none): 1 without error; a null document only prepares the state.
int32_t qx_kes_precompile(qx_ttexteditor* document);
// Scripts may call it without a document to prepare a compilation.
template <> inline constexpr bool qx_kes_bindnullok<qx_kes_precompile> = true;
// A line whose keyword is a template or a declared function.
int32_t qx_kes_compilecall(qx_tkesclass* c, const char* line, int32_t number);
// Appends an instruction whose operands are fields 1..count of the line;
// 1, or 0 when an operand is undefined (the instruction is appended anyway).
int32_t qx_kes_insertinstruction(qx_tkesclass* c, const char* line, int32_t opcode, int32_t count, int32_t number);
// Frees the compiler's tables and pending lines (end of a compilation).
void qx_kes_freecompiler();
// Ends a compilation a shortage broke off as a failed one ends: the class
// being compiled, the compiler's tables and the machine's compile state go,
// so that the next compilation starts as if it had never begun.
void qx_kes_abandoncompilation();

// ---- Precompiled headers (KPCH chunk files) ----

// Appends the tables of a header file to the compiler's: 1, or 0 when the
// file is missing or holds no KPCH chunk (silently), is of a version up to
// 5714 or is damaged (reported; nothing is appended then).
int32_t qx_kes_loadprecompiledheader(const char* filename);
// A script's load that fails says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_kes_loadprecompiledheader> = {
    .name = 0, .content = "damaged or not a precompiled header"};
// Writes what the current compilation added to the tables (each table from
// its mark on), replacing the file only once the new one is complete: 1, or
// 0 when it could not be written.
int32_t qx_kes_saveprecompiledheader(const char* filename);

// ---- Instruction parsers: qx_kes_asm<mnemonic> ----

#define QX_KES_ASMDECLARE(name, lo, hi, ex) int32_t qx_kes_asm##name(qx_tkesclass* c, const char* line, int32_t number);
QX_KES_INSTRUCTIONS(QX_KES_ASMDECLARE)
#undef QX_KES_ASMDECLARE

// ---- Labels, functions, variables and data: qx_kes_compile<directive> ----

#define QX_KES_DIRECTIVES(X)                                                                                     \
  X(resetlinecounter) X(group) X(endgroup) X(declarefunction) X(function) X(endfunction) X(dim)                  \
  X(declarekesfunction) X(label) X(declareexternfunction) X(declarekesexternfunction) X(conststring)             \
  X(labeldata) X(dataint) X(datafloat) X(datavoid) X(labeldatabyte) X(databyte) X(datastring) X(stringblock)    \
  X(endstringblock)
#define QX_KES_DIRECTIVEDECLARE(name) int32_t qx_kes_compile##name(qx_tkesclass* c, const char* line, int32_t number);
QX_KES_DIRECTIVES(QX_KES_DIRECTIVEDECLARE)
#undef QX_KES_DIRECTIVEDECLARE

// ---- Definitions, types, templates, classes, conditions, selections and
// loops: qx_kes_compile<name>, rows 98 to 171 in this order ----
// Statements push generated lines (labels "label@<n>", jumps, compare-and-
// jump instructions, moves, further statements) and emit nothing of their
// own. The handlers of ifdef, ifndef, elsedef, enddef and endtemplate only
// report misuse: the driver and template consume those words first.
#define QX_KES_STATEMENTS(X)                                                                                     \
  X(define, "define") X(undefine, "undefine") X(const, "const") X(enum, "enum") X(endenum, "endenum")            \
  X(typedef, "typedef") X(type, "type") X(endtype, "endtype") X(template, "template")                           \
  X(endtemplate, "endtemplate") X(ifdef, "ifdef") X(ifndef, "ifndef") X(elsedef, "elsedef") X(enddef, "enddef") \
  X(class, "class") X(include, "include")                                                                       \
  X(if, "if") X(if2, "if2") X(if3, "if3") X(if4, "if4") X(if5, "if5") X(if6, "if6") X(if7, "if7")               \
  X(if8, "if8") X(ifequ_then, "ifequ_then") X(ifnotequ_then, "ifnotequ_then") X(ifgreat_then, "ifgreat_then")  \
  X(ifgreatequ_then, "ifgreatequ_then") X(iflow_then, "iflow_then") X(iflowequ_then, "iflowequ_then")           \
  X(ifor_then, "ifor_then") X(ifnotor_then, "ifnotor_then") X(ifand_then, "ifand_then")                         \
  X(ifnotand_then, "ifnotand_then") X(ifxor_then, "ifxor_then") X(ifnotxor_then, "ifnotxor_then")               \
  X(elseif, "elseif") X(elseif2, "elseif2") X(elseif3, "elseif3") X(elseif4, "elseif4") X(elseif5, "elseif5")   \
  X(elseif6, "elseif6") X(elseif7, "elseif7") X(elseif8, "elseif8") X(elseifequ_then, "elseifequ_then")         \
  X(elseifnotequ_then, "elseifnotequ_then") X(elseifgreat_then, "elseifgreat_then")                             \
  X(elseifgreatequ_then, "elseifgreatequ_then") X(elseiflow_then, "elseiflow_then")                             \
  X(elseiflowequ_then, "elseiflowequ_then") X(elseifor_then, "elseifor_then")                                   \
  X(elseifnotor_then, "elseifnotor_then") X(elseifand_then, "elseifand_then")                                   \
  X(elseifnotand_then, "elseifnotand_then") X(elseifxor_then, "elseifxor_then")                                 \
  X(elseifnotxor_then, "elseifnotxor_then") X(else, "else") X(endif, "endif")                                   \
  X(select, "select") X(case, "case") X(default, "default") X(endselect, "endselect") X(for, "for")            \
  X(next, "next") X(while, "while") X(wend, "wend") X(do, "do") X(loopwhile, "loopwhile") X(break, "break")     \
  X(continue, "continue") X(classtype, "classtype") X(useclass, "useclass") X(braceopen, "{")                   \
  X(braceclose, "}")
#define QX_KES_STATEMENTDECLARE(name, word) \
  int32_t qx_kes_compile##name(qx_tkesclass* c, const char* line, int32_t number);
QX_KES_STATEMENTS(QX_KES_STATEMENTDECLARE)
#undef QX_KES_STATEMENTDECLARE
