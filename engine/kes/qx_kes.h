// qx_kes: the Kes script machine.
//
// Owns the machine record (class table, link groups, the global variable
// table whose first 384 cells are the registers, the call, data and string
// stacks, the debugger state), the class records with their instructions and
// operands, the linker that binds operands to their values, the loader and
// writer of compiled classes (KESX chunks), the execute loop, the argument
// access of script bindings and the machine's public operations.
// The executors of the instructions and the five operand accesses live in
// qx_kesexec*.cpp / qx_kesexec.h and the single instruction list in
// qx_kesinstr.h; both work on the records declared here.
// Calls: qx_mem (every block), qx_stringarray (name tables), qx_str (texts),
// qx_sys (debug mode, typed memory), qx_file / qx_filechunck / qx_packfile
// (class files), qx_plugin (null-class registration, parameter block),
// qx_winbox (console).
//
// Script values are 32 bits (see qx_types.h): every address an operand,
// variable or stack cell holds is a qx_addr32 of the script arena, and a
// function that reaches a script as a value is an id in the machine's
// function table, never a code address.
#pragma once

#include <cstdint>

#include "qx_kesarg.h"
#include "qx_kesinstr.h"
#include "qx_kestraits.h"
#include "qx_types.h"

struct qx_tstringarray;
struct qx_txarray;

// ---- Records ----

// Operand constant kinds (the variable field of an operand when negative).
enum : int32_t {
  QX_KES_CONST = -1,          // number, or a name that resolved to nothing
  QX_KES_CONSTFLOAT = -2,     // number written with a decimal point
  QX_KES_LABEL = -4,          // label of the own class
  QX_KES_TEXT = -5,           // "string::" text
  QX_KES_THIS = -6,           // the own class record
  QX_KES_WORDLABEL = -7,      // word label of the own class
  QX_KES_STRING = -8,         // string name of the own class
  QX_KES_BYTELABEL = -9,      // byte label of the own class
  QX_KES_CLASS = -10,         // "class::" and a class name
  QX_KES_CLASSLABEL = -11,    // other class "::" label
  QX_KES_CLASSSTRING = -12,   // other class "::" string name
  QX_KES_CLASSWORD = -13,     // other class "::" word label
  QX_KES_CLASSBYTE = -14,     // other class "::" byte label
  QX_KES_FUNCTION = -15,      // operand 0 of callcfunction: a bound engine function
  QX_KES_CALLCLASS = -16,     // operand 0 of callkesfunction: the called class
  QX_KES_CALLENTRY = -17,     // operand 1 of callkesfunction: the entry
};

// Class flag bits.
enum : int32_t {
  QX_KES_RESOLVED = 1,  // operands hold their kinds and values (loaded or linked)
  QX_KES_LINKED = 2,    // linked at least once: later links are relinks
  QX_KES_NOSAVE = 4,    // written as an empty class chunk
};

enum : int32_t {
  QX_KES_NBREGISTER = 384,  // $d0 $f0 $a0 ... $d127 $f127 $a127
};

// The 8-byte typed cell of the variable table and of the data stack.
struct qx_tkesvariable {
  int32_t type;     // 0 int, 1 float, 2 void; above 2 a compiler type number
  uint32_t value;   // int32 bits, float bits or a qx_addr32, by type
};

// One operand; 28 bytes as stored in class files.
struct qx_tkesoperand {
  int32_t name;        // index of its text in the class's operand-name table
  int32_t variable;    // >= 0 a variable index, < 0 a constant kind
  int32_t intvalue;    // constant: its int value; variable: its type
  float floatvalue;    // constant: its float value; variable: the index (unused)
  qx_addr32 voidvalue; // constant: its address; variable: address of the cell's value
  int32_t elementtype; // 0 the operand itself, 1..15 a typed element in memory
  int32_t byteoffset;  // added to the element's base address
};


struct qx_tkesinstruction {
  int32_t line;                // line number messages report after "Line:"
  int32_t sourceline;          // 1-based line of the source document
  qx_tkesexecutor executor;    // set by the linker, never stored
  int32_t form;                // what the fast run loop does in its place (qx_kesform.h): 0 calls the
                               // executor; chosen by the linker with it, never stored
  int32_t jumpoffset;          // a form that jumps: byte offset of its target from the class's first
                               // instruction, taken from the target operand with the form
  int32_t opcode;
  int32_t nboperand;
  qx_tkesoperand* operand;     // into the class's operand block; null when none
};

struct qx_tkeslabel {
  int32_t index;  // the instruction the label marks
  int32_t line;   // source line of the label statement
};


// A compiled class. Allocated zeroed from the arena (scripts see its address
// through "this" and "class::"). Name tables are string arrays whose entry i
// names item i; the operand-name table has one entry per operand in
// instruction order (user value: instruction index, user id: position).
struct qx_tkesclass {
  int32_t flag;                    // QX_KES_RESOLVED | QX_KES_LINKED | QX_KES_NOSAVE
  void* parent;                    // owner object, called back when the class is freed
  qx_tdestroycallback destroy;
  char name[512];
  int32_t nbvariable;              // own variables, in declaration order
  int32_t* variable;               // their indexes in the global variable table
  int32_t nblabel;
  qx_tkeslabel* label;
  qx_tstringarray* labelname;
  int32_t nbinstruction;
  qx_tkesinstruction* instruction;
  qx_tkesoperand* operandblock;    // every operand, in instruction order
  qx_tstringarray* operandname;
  int32_t nbstring;                // conststring table
  int32_t* stringoffset;           // byte offset of each string in the string block
  qx_tstringarray* stringname;
  int32_t stringsize;
  uint8_t* stringblock;
  int32_t nbwordlabel;             // labeldata table
  int32_t* wordlabel;              // cell index of each label in the word block
  qx_tstringarray* wordlabelname;
  int32_t nbword;
  uint32_t* wordblock;
  int32_t nbbytelabel;             // labeldatabyte table
  int32_t* bytelabel;              // byte offset of each label in the byte block
  qx_tstringarray* bytelabelname;
  int32_t bytesize;
  uint8_t* byteblock;
  void* source;                    // the class's source document, or null
};

// The classes read by one load call, or the one class of a compilation.
struct qx_tkeslinkgroup {
  int32_t nbmember;
  qx_tkesclass** member;
};

// ---- Machine state (install, class table, stacks, messages) ----

int32_t qx_kes_install();
int32_t qx_kes_uninstall();
void qx_kes_insertclass(qx_tkesclass* c);
void qx_kes_deletecontainer(qx_tkesclass* c);
// With no class left: frees the call and data stacks.
void qx_kes_freeidlestacks();
void qx_kes_reservecallstack(int32_t n);
void qx_kes_reservedatastack(int32_t n);
// Makes room for one more entry: grows by a quarter of the capacity, at least one.
void qx_kes_growcallstack();
void qx_kes_growdatastack();
// Prints message, "Line:<line>" and (when not null) text in red.
void qx_kes_printerror(const char* message, const char* text, int32_t line);
// Creates the 384 registers when the variable table is empty (load, compile).
void qx_kes_createregisters();
// Appends a variable of the class to the global table; its index.
int32_t qx_kes_insertvariable(qx_tkesclass* c, const char* name, int32_t type, uint32_t value);
// Value class of an operand: element type first, then variable type, then kind.
int32_t qx_kes_getoperandclass(const qx_tkesoperand* o);

// ---- Execute loop ----

int32_t qx_kes_execute(qx_tkesclass* c, int32_t index, int32_t intvalue, float floatvalue, uint32_t voidvalue);

// ---- Linker ----

int32_t qx_kes_compilesetreference(qx_tkesclass* c);
// Before a class is freed: operands of other classes resolved into it become
// unresolved, so that no relink leaves them pointing at freed memory.
void qx_kes_unlinkclass(const qx_tkesclass* gone);

// ---- Class files, compilation end and free ----

qx_tkesclass* qx_kes_loadchunck(int32_t handle, int32_t limit, int32_t position);
qx_tkesclass* qx_kes_load(const char* filename);
qx_tkesclass* qx_kes_compile(const char* filename);
int32_t qx_kes_savechunck(qx_tkesclass* c, int32_t handle);
// Both write a new file beside the old one and replace it only when that
// is complete: 0, or -1 with the old file left as it was and the console
// told which file and why.
int32_t qx_kes_save(qx_tkesclass* c, const char* filename);
int32_t qx_kes_saveall(const char* filename);
int32_t qx_kes_saveallchunck(int32_t handle);
// The three frees refuse (-1, with a console line) to free a class that is
// running: the current run's class, or one whose run waits for a nested run
// to return. Otherwise 0.
int32_t qx_kes_free(qx_tkesclass* c);
int32_t qx_kes_freelink(qx_tkesclass* c);
int32_t qx_kes_freeall();
// 1 when a run of the class is under way (the current one or one that waits
// for a nested run); qx_kes_islinkrunning: of the class or of any class of
// its link group, those that qx_kes_freelink would free with it.
int32_t qx_kes_isrunning(const qx_tkesclass* c);
int32_t qx_kes_islinkrunning(const qx_tkesclass* c);
qx_tkesclass* qx_kes_finishprecompilation();
int32_t qx_kes_optimizelabels(qx_tkesclass* c);
// Moves every instruction's operands into one block of the class. Before it,
// each instruction's operands are a qx_mem block of their own (or null).
void qx_kes_compactoperands(qx_tkesclass* c);
// Link groups: a new empty group (its index, -1 when out of memory), a
// member appended, a group removed when it has no member.
int32_t qx_kes_newlinkgroup();
void qx_kes_addtolinkgroup(int32_t group, qx_tkesclass* c);
void qx_kes_removeemptylinkgroup(int32_t group);
// Frees a class record with its variables, without relinking (a class that
// failed to load).
void qx_kes_release(qx_tkesclass* c);
// Frees the variable table and its names (the registers with them).
void qx_kes_freevariables();

// ---- Machine operations ----

int32_t qx_kes_getnbclass();
qx_tkesclass* qx_kes_getindexedclass(int32_t index);
qx_tkesclass* qx_kes_getnamedclass(const char* name);
char* qx_kes_getclassname(qx_tkesclass* c);
void* qx_kes_getparentclass(qx_tkesclass* c);
qx_tkesclass* qx_kes_setparentclass(qx_tkesclass* c, void* parent, qx_tdestroycallback destroy);
int32_t qx_kes_getnbadress(qx_tkesclass* c);
int32_t qx_kes_getlabeladress(qx_tkesclass* c, const char* name);
int32_t qx_kes_setbreakpoint();
int32_t qx_kes_setuserbreakpoint(qx_tkesclass* c, int32_t index);
// The debugger the machine stops in (set by the script tools, which own
// it): called before an instruction while the machine steps, it answers 0
// step into, -1 step over, -2 run, -3 terminate, n > 0 run to instruction n
// of the class. With none set, a stop lets the script run on. canstop
// answers 1 while the debugger can hold the machine at a stop (someone
// decides there), 0 when it could only report and let the run go on; null
// stands for 0.
typedef int32_t (*qx_tkesdebugger)(qx_tkesclass* c, int32_t index);
typedef int32_t (*qx_tkesdebuggercanstop)();
void qx_kes_setdebugger(qx_tkesdebugger debugger, qx_tkesdebuggercanstop canstop);
// 1 when a debugger is set and can hold the machine now.
int32_t qx_kes_candebuggerstop();
int32_t qx_kes_resetnbexecutedinstruction();
int32_t qx_kes_getnbexecutedinstruction();

int32_t qx_kes_getnbvariable();
int32_t qx_kes_getnamedvariable(qx_tkesclass* c, const char* name);
char* qx_kes_getvariablename(int32_t index);
int32_t qx_kes_getindexedvariabletype(int32_t index);
int32_t qx_kes_getvariabletype(qx_tkesclass* c, const char* name);
int32_t qx_kes_getvariableint(int32_t index);
float qx_kes_getvariablefloat(int32_t index);
uint32_t qx_kes_getvariablevoid(int32_t index);
int32_t qx_kes_setvariableint(int32_t index, int32_t value);
int32_t qx_kes_setvariablefloat(int32_t index, float value);
int32_t qx_kes_setvariablevoid(int32_t index, uint32_t value);
int32_t qx_kes_getvariabledresult();
float qx_kes_getvariablefresult();
uint32_t qx_kes_getvariablearesult();

int32_t qx_kes_modifyconstint(qx_tkesclass* c, const char* name, int32_t value);
int32_t qx_kes_modifyconstfloat(qx_tkesclass* c, const char* name, float value);
int32_t qx_kes_modifyconstvoid(qx_tkesclass* c, const char* name, uint32_t value);

// Variable snapshots: one 32-bit cell per own variable of the class.
int32_t qx_kes_getnbclonedvar(qx_tkesclass* c);
int32_t qx_kes_getsizeclonedvar(qx_tkesclass* c);
int32_t qx_kes_clonevar(qx_tkesclass* c, uint32_t* snapshot);
int32_t qx_kes_restoreclonedvar(qx_tkesclass* c, const uint32_t* snapshot);
int32_t qx_kes_restorenovoidclonedvar(qx_tkesclass* c, const uint32_t* snapshot);
int32_t qx_kes_getnamedclonedvar(qx_tkesclass* c, const char* name);
int32_t qx_kes_getclonedvarint(qx_tkesclass* c, const uint32_t* snapshot, int32_t position);
float qx_kes_getclonedvarfloat(qx_tkesclass* c, const uint32_t* snapshot, int32_t position);
uint32_t qx_kes_getclonedvarvoid(qx_tkesclass* c, const uint32_t* snapshot, int32_t position);
int32_t qx_kes_setclonedvarint(qx_tkesclass* c, uint32_t* snapshot, int32_t position, int32_t value);
int32_t qx_kes_setclonedvarfloat(qx_tkesclass* c, uint32_t* snapshot, int32_t position, float value);
int32_t qx_kes_setclonedvarvoid(qx_tkesclass* c, uint32_t* snapshot, int32_t position, uint32_t value);

int32_t qx_kes_pushint(int32_t value);
int32_t qx_kes_pushfloat(float value);
int32_t qx_kes_pushvoid(uint32_t value);
int32_t qx_kes_popint(int32_t* out);
int32_t qx_kes_popfloat(float* out);
int32_t qx_kes_popvoid(uint32_t* out);

int32_t qx_kes_disassemble(qx_tkesclass* c, int32_t index, char* position, char* mnemonic, char* operands, char* source);
// Line n (1-based) of the class's source document; null without one.
const char* qx_kes_getsourceline(const qx_tkesclass* c, int32_t n);
// 1 when instruction i is the first of its source line (listings show the
// line there).
int32_t qx_kes_isnewsourceline(const qx_tkesclass* c, int32_t i);
// The class's listing replaces the file: 0, or -1 with the old file kept and
// the console told which file and why; -1 and nothing written for a null
// class.
int32_t qx_kes_disassembletofile(qx_tkesclass* c, const char* filename);
int32_t qx_kes_displaystatus();

int32_t qx_kes_ginstall(qx_tkesclass* c);

// ---- Script operations of the machine ----

// Registered by qx_kes_ginstall in this order, the compiler's line readers,
// field splitters, lexer, precompile and precompiled headers
// (qx_kescompiler.h) among them.
#define QX_KES_GFUNCS(X)                                                                                             \
  X(qx_kes_ginstall) X(qx_kes_install) X(qx_kes_uninstall) X(qx_kes_getparentclass) X(qx_kes_setparentclass)         \
  X(qx_kes_readrawline) X(qx_kes_unicodereadrawline) X(qx_kes_readvirtualrawline)                                    \
  X(qx_kes_unicodereadvirtualrawline) X(qx_kes_readwbtexteditorline) X(qx_kes_readline) X(qx_kes_unicodereadline)   \
  X(qx_kes_readvirtualline) X(qx_kes_unicodereadvirtualline) X(qx_kes_getfield) X(qx_kes_unicodegetfield)           \
  X(qx_kes_lexicalgetsymbol) X(qx_kes_lexicalgetexpression) X(qx_kes_precompile)                                    \
  X(qx_kes_loadprecompiledheader) X(qx_kes_saveprecompiledheader) X(qx_kes_finishprecompilation) X(qx_kes_compile)   \
  X(qx_kes_load) X(qx_kes_loadchunck) X(qx_kes_save)                                                                 \
  X(qx_kes_savechunck) X(qx_kes_saveall) X(qx_kes_saveallchunck) X(qx_kes_free) X(qx_kes_freelink) X(qx_kes_freeall) \
  X(qx_kes_getnbclass) X(qx_kes_getindexedclass) X(qx_kes_getnamedclass) X(qx_kes_getclassname)                     \
  X(qx_kes_getcurrentclass) X(qx_kes_getnbadress) X(qx_kes_setuserbreakpoint) X(qx_kes_setbreakpoint)               \
  X(qx_kes_resetnbexecutedinstruction) X(qx_kes_getnbexecutedinstruction) X(qx_kes_disassemble)                     \
  X(qx_kes_disassembletofile) X(qx_kes_getlabeladress) X(qx_kes_registerintfunction)                                \
  X(qx_kes_registerfloatfunction) X(qx_kes_registervoidfunction) X(qx_kes_modifyconstint) X(qx_kes_modifyconstfloat) \
  X(qx_kes_modifyconstvoid) X(qx_kes_getnbvariable) X(qx_kes_getnamedvariable) X(qx_kes_getvariablename)            \
  X(qx_kes_getvariabletype) X(qx_kes_getindexedvariabletype) X(qx_kes_getvariableint) X(qx_kes_getvariablefloat)    \
  X(qx_kes_getvariablevoid) X(qx_kes_setvariableint) X(qx_kes_setvariablefloat) X(qx_kes_setvariablevoid)           \
  X(qx_kes_getvariabledresult) X(qx_kes_getvariablefresult) X(qx_kes_getvariablearesult) X(qx_kes_getargumenttype)  \
  X(qx_kes_getargument) X(qx_kes_getargumentstringonly) X(qx_kes_getargumentstring) X(qx_kes_getargumentint)        \
  X(qx_kes_getargumentfloat) X(qx_kes_getargumentvoid) X(qx_kes_setargument) X(qx_kes_setargumentint)               \
  X(qx_kes_setargumentfloat) X(qx_kes_setargumentvoid) X(qx_kes_pluginargumentbegin) X(qx_kes_pluginargumentend)    \
  X(qx_kes_ispluginargument) X(qx_kes_getsizeclonedvar) X(qx_kes_restoreclonedvar) X(qx_kes_restorenovoidclonedvar) \
  X(qx_kes_clonevar) X(qx_kes_getnbclonedvar) X(qx_kes_getnamedclonedvar) X(qx_kes_getclonedvarint)                  \
  X(qx_kes_setclonedvarint) X(qx_kes_getclonedvarfloat) X(qx_kes_setclonedvarfloat) X(qx_kes_getclonedvarvoid)      \
  X(qx_kes_setclonedvarvoid) X(qx_kes_pushint) X(qx_kes_pushfloat) X(qx_kes_pushvoid) X(qx_kes_popint)              \
  X(qx_kes_popfloat) X(qx_kes_popvoid) X(qx_kes_displaystatus) X(qx_kes_execute)

// Names read as written; nulls passed on; arrays and void results the
// types do not say.
template <> inline constexpr uint32_t qx_kes_bindnames<qx_kes_getnamedclass> = 1;
template <> inline constexpr uint32_t qx_kes_bindnames<qx_kes_getlabeladress> = 2;
template <> inline constexpr uint32_t qx_kes_bindnames<qx_kes_registerintfunction> = 2;
template <> inline constexpr uint32_t qx_kes_bindnames<qx_kes_registerfloatfunction> = 2;
template <> inline constexpr uint32_t qx_kes_bindnames<qx_kes_registervoidfunction> = 2;
template <> inline constexpr uint32_t qx_kes_bindnames<qx_kes_modifyconstint> = 2;
template <> inline constexpr uint32_t qx_kes_bindnames<qx_kes_modifyconstfloat> = 2;
template <> inline constexpr uint32_t qx_kes_bindnames<qx_kes_modifyconstvoid> = 2;
template <> inline constexpr uint32_t qx_kes_bindnames<qx_kes_getnamedvariable> = 2;
template <> inline constexpr uint32_t qx_kes_bindnames<qx_kes_getvariabletype> = 2;
template <> inline constexpr uint32_t qx_kes_bindnames<qx_kes_getnamedclonedvar> = 2;
template <> inline constexpr bool qx_kes_bindnullok<qx_kes_save> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_kes_savechunck> = true;
// A listing refused for a null class answers its failure.
template <> inline constexpr int32_t qx_kes_bindfailure<qx_kes_disassembletofile> = -1;
template <> inline constexpr bool qx_kes_bindnullok<qx_kes_registerintfunction> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_kes_registerfloatfunction> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_kes_registervoidfunction> = true;
template <> inline constexpr uint32_t qx_kes_bindarrays<qx_kes_clonevar> = 2;
template <> inline constexpr uint32_t qx_kes_bindarrays<qx_kes_setclonedvarint> = 2;
template <> inline constexpr uint32_t qx_kes_bindarrays<qx_kes_setclonedvarfloat> = 2;
template <> inline constexpr uint32_t qx_kes_bindarrays<qx_kes_setclonedvarvoid> = 2;
template <> inline constexpr int32_t qx_kes_bindresult<qx_kes_setparentclass> = QX_KES_INT;

// What each operation touches through the addresses a script hands it
// (qx_kestraits.h): a class name, a listing's texts and an argument's text
// written are a whole text at most; a snapshot holds one cell per own
// variable of its class (a typed access: its cell); a parent value is kept.
uint32_t qx_kes_touchsnapshot(const qx_tkesvalues& v);
#define QX_KES_SNAPSHOTTOUCH(X, fn, written) X(fn, 1, written ? qx_kes_fixed(1).at(2).writes() : qx_kes_fixed(1).at(2))
#define QX_KES_TOUCHES(X)                                                                                       \
  X(qx_kes_setparentclass, 1, qx_kes_kept()) X(qx_kes_getcurrentclass, 0, qx_kes_name().writes().orNull())     \
  X(qx_kes_getcurrentclass, 1, qx_kes_kept()) X(qx_kes_disassemble, 2, qx_kes_name().writes().orNull())        \
  X(qx_kes_disassemble, 3, qx_kes_name().writes().orNull()) X(qx_kes_disassemble, 4, qx_kes_name().writes().orNull()) \
  X(qx_kes_disassemble, 5, qx_kes_name().writes().orNull()) X(qx_kes_getargumentstringonly, 1, qx_kes_name().writes()) \
  X(qx_kes_getargumentstring, 1, qx_kes_name().writes())                                                       \
  X(qx_kes_restoreclonedvar, 1, qx_kes_extent(qx_kes_touchsnapshot))                                           \
  X(qx_kes_restorenovoidclonedvar, 1, qx_kes_extent(qx_kes_touchsnapshot))                                     \
  X(qx_kes_clonevar, 1, qx_kes_extent(qx_kes_touchsnapshot).writes()) QX_KES_SNAPSHOTTOUCH(X, qx_kes_getclonedvarint, false) \
  QX_KES_SNAPSHOTTOUCH(X, qx_kes_getclonedvarfloat, false) QX_KES_SNAPSHOTTOUCH(X, qx_kes_getclonedvarvoid, false) \
  QX_KES_SNAPSHOTTOUCH(X, qx_kes_setclonedvarint, true) QX_KES_SNAPSHOTTOUCH(X, qx_kes_setclonedvarfloat, true) \
  QX_KES_SNAPSHOTTOUCH(X, qx_kes_setclonedvarvoid, true)
QX_KES_TOUCHES(QX_KES_TOUCH)
#undef QX_KES_SNAPSHOTTOUCH
template <> inline constexpr int32_t qx_kes_bindresult<qx_kes_getvariablevoid> = QX_KES_VOID;
template <> inline constexpr int32_t qx_kes_bindresult<qx_kes_getvariablearesult> = QX_KES_VOID;
template <> inline constexpr int32_t qx_kes_bindresult<qx_kes_getclonedvarvoid> = QX_KES_VOID;

// A script's read of the file that fails says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_kes_load> = {
    .name = 0, .content = "damaged or not a compiled script"};
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_kes_compile> = {
    .name = 0, .content = "does not compile"};
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_kes_free, 0x1)
