// qx_kestools: the script tools, the engine's entry to the compiler.
//
// Keeps the standard precompiled header (packed, as read from
// "qx_morvatin.khz") and unpacks it for every compilation; compiles a source
// file into a linked class and binds every engine module's operations to it;
// loads a script by its extension; reads sources with their includes; prints
// tool messages on the console. Also the error report of script bindings
// and the debugger the machine stops in.
//
// The module is one header over several sources:
//   engine/kes/qx_kestools.cpp            the tool layer, the error report
//   engine/tools/qx_kestoolsdebugger.cpp  the debugger (its window is made
//                                         of the toolkit's gadgets)
// Calls: qx_kes (compiler, precompiled headers, class loader), qx_file,
// qx_filememory, qx_packfile, qx_sys (temporary names), qx_winbox (console;
// the debugger's window and dialogs), qx_mouse, qx_plugin, and the ginstall
// of every engine module (qx_modules.h).
#pragma once

#include <cstdint>

#include "qx_kestraits.h"

struct qx_tkesclass;

// Prints the five lines of a script binding's error (the running class and
// line, the caller's source file and line) and asks the debugger to stop
// before the next instruction.
void qx_kestools_reporterror(const char* file, int32_t line);
// A record the operation would free or take over while another holds it:
// "<operation>() error: held by a <kind> (<holder's address>)", or "queued
// for drawing until the frame ends" for the frame, then the error above.
void qx_kestools_reportheld(const char* file, int32_t line, const char* operation, const char* kind,
                            const void* holder);
// A record handed to the operation that is no live record of its module
// (freed already, never made, another kind of record, an address inside
// one): "<operation>() error: not a live record of <module>: 0x<address>",
// then the error above.
void qx_kestools_reportnotlive(const char* file, int32_t line, const char* operation, const char* module,
                               uint32_t address);
// An operation that ran short of memory (its console lines said what it was
// doing): "<operation>() error: not enough memory", then the error above.
void qx_kestools_reportshortage(const char* file, int32_t line, const char* operation);

// ---- Command shell (engine/start/qx_kestoolsshell.cpp) ----

// Runs one command line through the command shell: a file or process
// command (help, exit, echo, uname, pwd, cd, ls, mkdir, rmdir, mk, rm, exec,
// run, open; keywords in any case), or else the line compiled as a script
// and run. An empty line runs as an empty script and then goes interactive:
// in a text console lines are read after the prompt "> " until "exit" or
// the end of the input; otherwise the console window takes the lines. The
// result of the last operation run.
int32_t qx_kestools_command(const char* line);
// The engine's entry in a text console: a banner, then the program's command
// line opened by its extension or, when that handles nothing, run through
// the shell. Before that, "--help" (or "-h") prints the shell's help, any
// other first word that starts with "-" is refused as an unknown option,
// and a file the opener would take that is not there is reported missing;
// each of these ends the entry.
int32_t qx_kestools_compilermain();
// The usage names the program as it was started: the last part of name
// (argv[0]); "compil" until set.
void qx_kestools_setprogramname(const char* name);
const char* qx_kestools_getprogramname();
// The help's lines, the program's name in its usage lines: line i (from 0)
// into text (size bytes), "" outside.
int32_t qx_kestools_gethelpcount();
void qx_kestools_gethelpline(int32_t i, char* text, int32_t size);
// Errors the console entry, the shell and the opened scripts met since the
// program started: refused options, missing files, lines and scripts that
// did not compile, runs with errors, bindings that reported a bad argument,
// files that operations could not write.
// A text console's exit status is 1 when there was any, else 0.
int32_t qx_kestools_getnbcommanderror();
void qx_kestools_addcommanderror();

// The script debugger, called by the execute loop in debug mode before an
// instruction: 0 step into, -1 step over, -2 run, -3 terminate, n > 0 run to
// instruction n of the class (only a plug-in answers so). A plug-in's
// callback "qx_kestools_debuggercb" answers alone, with the class in
// parameter 0 and the index in parameter 1. In a text console it prints the
// machine state and the 40 instructions around the index (the stopped one
// in 0xC400) and answers -2. Otherwise it runs the modal "Kes debugger"
// window until a button decides; closing the window or "Quit" answers -2.
// Where no input can come to the window it does as a text console does.
int32_t qx_kestools_debugger(qx_tkesclass* c, int32_t index);
// 1 when the debugger can hold the machine at a stop: a plug-in's callback
// decides, or the window can open and someone can answer it; 0 in a text
// console, without the toolkit, or when no input can come.
int32_t qx_kestools_debuggercanstop();
// The script form of qx_kestools_debugger: no argument, the debugger's entry
// as a function id of the machine (of a kind no binding calls).
uint32_t qx_kestools_scriptdebugger();

// ---- Tools state ----

// Clears the tools state and reads the packed standard precompiled header
// "qx_morvatin.khz" and the packed source lines it was made from,
// "qx_morvatin.khs", into memory; uninstall frees them and the include
// buffer.
void qx_kestools_install();
// At install, from the engine's module list (before any script runs): the
// machine as the floors below it reach it (the core's script forms, the
// progress bar).
void qx_kestools_register();
void qx_kestools_uninstall();
// The packed file (PAKF) of the standard header's source lines as held, and
// its size; null and 0 when there is none. The compiler reads the
// precompiled header; tools that list the declarations read these lines.
const uint8_t* qx_kestools_getheadersource(int32_t* size);

// ---- Binding the engine to classes ----

// Binds every engine module's operations, then the tools' own, to the class;
// the value 1 registers them all in the plug-in registry instead. 0 for a
// null class, else 1.
int32_t qx_kestools_ginstall(qx_tkesclass* c);
// qx_kestools_ginstall for the plug-in registry.
void qx_kestools_registerplugincallback();

// ---- Sources ----

// One line of the file from *position (a byte offset): bytes up to a line
// feed (consumed, not stored), the end of size, or 511 bytes; carriage
// returns dropped, tabs and comments kept. 0, or -1 at the end or on a read
// error (out empty).
int32_t qx_kestools_readline(int32_t handle, int32_t size, char* out, int32_t* position);
// The source text of the file, each line followed by a line feed, with the
// text of every included file after its "include" line (a file is first
// tried as a precompiled header). *buffer is an engine block the caller
// frees, null with *size 0 when the file is missing or empty.
void qx_kestools_readkes(const char* filename, int32_t* size, char** buffer);
// Appends the file's text (includes resolved) to the include buffer; the
// bytes added, 0 for a missing file.
int32_t qx_kestools_includekes(const char* filename);
// Loads a precompiled header into the compiler tables: 1, or 0 (a header
// that does not load raises the error count).
int32_t qx_kestools_includekph(const char* filename);
// Loads the standard header into the compiler tables: 1, or 0 when there is
// none or it does not load.
int32_t qx_kestools_loadstandardprecompiledheader();

// ---- Compiling and loading ----

// Compiles a source file against the standard header into a linked class
// bound to the engine; null when the file is missing or does not compile.
qx_tkesclass* qx_kestools_compile(const char* filename);
// Loads a script by its extension ("kes" ignoring case: a source, compiled
// first; otherwise compiled or packed classes) and binds the engine's
// operations to it; null when nothing loads.
qx_tkesclass* qx_kestools_loadkes(const char* filename);

// ---- Flags, errors and messages ----

// Keeps the flag word and sets the error count to 0.
int32_t qx_kestools_setflag(int32_t flag);
// Errors found since the last setflag, install or uninstall.
int32_t qx_kestools_getnberrorfound();
// One console line: the text; or the text, ":" and the value in decimal (a
// pointer value as a signed number). After every eighth line the console
// window opens.
int32_t qx_kestools_print(const char* text);
int32_t qx_kestools_printint(const char* text, int32_t value);
int32_t qx_kestools_printfloat(const char* text, float value);
int32_t qx_kestools_printvoid(const char* text, uint32_t value);

// ---- Build commands (qx_kestoolsbuild.cpp) ----
// Messages go through qx_kestools_print (printkexmemory's straight to the
// console). File names go through the file layer: memory files and members
// of mounted containers as well as disk files.

// Precompiles the include buffer (after the standard header, unless bit 0 of
// the flag word is set) and saves what it declared as a precompiled header.
// Every failure raises the error count; the include buffer is consumed.
void qx_kestools_precompilekph(const char* filename);
// Compiles the include buffer (after the standard header, unless bit 0 of
// the flag word is set) and saves the class as a class file. A failed
// compilation or save raises the error count; the include buffer is consumed.
void qx_kestools_compilekes(const char* filename);
// Appends the source file to the end of the target (created when missing):
// several class files so become one that loads as one link group. A target
// that cannot be written whole keeps its old bytes, and the failure raises
// the error count.
void qx_kestools_linkkex(const char* target, const char* source);
// Loads a class file, prints the bytes its classes take once loaded, and
// frees every class the load added.
void qx_kestools_printkexmemory(const char* filename);
// Writes the source as a packed file named after it, at the settings' pack
// level: 0, or -1 when the source is missing or empty or the target cannot
// be written.
int32_t qx_kestools_packkez(const char* target, const char* source);
// Deletes the file.
void qx_kestools_killfile(const char* filename);
// The parts of a source between "qx_publicstart" and "qx_publicend" lines,
// and every other line that mentions "qx_public", with "qx_public" turned
// into "qx_privat"; the marker lines are dropped. 0, or -1 when the source is
// missing or the target cannot be written (the target is then untouched).
int32_t qx_kestools_createprivatesource(const char* target, const char* source);
// The parts of a source between "qx_docstart" and "qx_docend" lines,
// unchanged; the results as createprivatesource.
int32_t qx_kestools_createdocsource(const char* target, const char* source);
// The bytes of the source (none when missing) as a C byte array of the name,
// 64 bytes a line; as Kes data directives, 32 bytes a line, under the label
// of the name. 0; -1 when the name is no C (Kes) identifier (nothing is
// written) or the target cannot be written (said; the old file stays).
int32_t qx_kestools_convertbintoc(const char* source, const char* target, const char* name);
int32_t qx_kestools_convertbintokes(const char* source, const char* target, const char* name);

// ---- Script operations ----

// Registered by qx_kestools_ginstall after every module's, in this order;
// compile, loadkes and debugger as pointer functions, the others as int
// functions.
// readline writes its position back, readkes its size and buffer.
#define QX_KESTOOLS_GFUNCS(X)                                                                                     \
  X(qx_kestools_install) X(qx_kestools_uninstall) X(qx_kestools_ginstall) X(qx_kestools_command)                \
  X(qx_kestools_registerplugincallback)                                                                          \
  X(qx_kestools_readline) X(qx_kestools_readkes) X(qx_kestools_compile) X(qx_kestools_loadkes)                   \
  X(qx_kestools_setflag) X(qx_kestools_getnberrorfound) X(qx_kestools_print) X(qx_kestools_printint)             \
  X(qx_kestools_printfloat) X(qx_kestools_printvoid) X(qx_kestools_includekes) X(qx_kestools_includekph)         \
  X(qx_kestools_loadstandardprecompiledheader) X(qx_kestools_precompilekph) X(qx_kestools_compilekes)            \
  X(qx_kestools_linkkex) X(qx_kestools_printkexmemory) X(qx_kestools_packkez) X(qx_kestools_killfile)            \
  X(qx_kestools_createprivatesource) X(qx_kestools_createdocsource) X(qx_kestools_convertbintoc)                 \
  X(qx_kestools_convertbintokes) X(qx_kestools_debugger)

// readline writes a line of a whole text at most; readkes only hands back
// the buffer it makes (qx_kestraits.h).
QX_KES_TOUCH(qx_kestools_readline, 2, qx_kes_name().writes())
QX_KES_TOUCH(qx_kestools_readkes, 2, qx_kes_kept())

// A script's read of a source that fails says which file and why; a failed
// write of the target was said by its writer. Text sources may be empty.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_kestools_readkes> = {
    .name = 0, .unopened = true, .emptyok = true};
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_kestools_compile> = {
    .name = 0, .content = "does not compile"};
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_kestools_loadkes> = {
    .name = 0, .content = "does not compile, or damaged"};
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_kestools_includekes> = {
    .name = 0, .unopened = true, .emptyok = true};
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_kestools_includekph> = {
    .name = 0, .content = "damaged or not a precompiled header"};
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_kestools_linkkex> = {.name = 1, .unopened = true};
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_kestools_printkexmemory> = {
    .name = 0, .unopened = true};
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_kestools_packkez> = {.name = 1, .failure = -1};
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_kestools_createprivatesource> = {
    .name = 1, .failure = -1};
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_kestools_createdocsource> = {
    .name = 1, .failure = -1};
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_kestools_convertbintoc> = {
    .name = 0, .unopened = true, .emptyok = true};
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_kestools_convertbintokes> = {
    .name = 0, .unopened = true, .emptyok = true};
// A null class binds nothing and answers 0.
template <> inline constexpr bool qx_kes_bindnullok<qx_kestools_ginstall> = true;
template <> inline constexpr auto qx_kes_bindscript<qx_kestools_debugger> = &qx_kestools_scriptdebugger;
template <> inline constexpr int32_t qx_kes_bindresult<qx_kestools_scriptdebugger> = QX_KES_VOID;
