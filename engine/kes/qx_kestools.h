// qx_kestools: the script tools, the engine's entry to the compiler.
//
// Keeps the standard precompiled header (packed, as read from
// "qx_morvatin.khz") and unpacks it for every compilation; compiles a source
// file into a linked class and binds every engine module's operations to it;
// loads a script by its extension; reads sources with their includes; prints
// tool messages on the console. Also the error report of script bindings
// and the debugger the machine stops in.
//
// Calls: qx_kes (compiler, precompiled headers, class loader), qx_file,
// qx_filememory, qx_packfile, qx_sys (temporary names), qx_winbox (console),
// and the ginstall of every engine module (qx_modules.h).
#pragma once

#include <cstdint>

#include "qx_kestraits.h"

struct qx_tkesclass;

// Prints the five lines of a script binding's error (the running class and
// line, the caller's source file and line) and asks the debugger to stop
// before the next instruction.
void qx_kestools_reporterror(const char* file, int32_t line);

// Runs one command line through the command shell; its result.
int32_t qx_kestools_command(const char* line);

// The script debugger, called by the execute loop in debug mode before an
// instruction: 0 step into, -1 step over, -2 run, -3 terminate, n > 0 run to
// instruction n of the class.
int32_t qx_kestools_debugger(qx_tkesclass* c, int32_t index);

// ---- Tools state ----

// Clears the tools state and reads the packed standard precompiled header
// "qx_morvatin.khz" into memory; uninstall frees it and the include buffer.
void qx_kestools_install();
void qx_kestools_uninstall();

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

// ---- Script operations ----

// Registered by qx_kestools_ginstall after every module's, in this order;
// compile and loadkes as pointer functions, the others as int functions.
// readline writes its position back, readkes its size and buffer.
#define QX_KESTOOLS_GFUNCS(X)                                                                                     \
  X(qx_kestools_install) X(qx_kestools_uninstall) X(qx_kestools_ginstall) X(qx_kestools_registerplugincallback)  \
  X(qx_kestools_readline) X(qx_kestools_readkes) X(qx_kestools_compile) X(qx_kestools_loadkes)                   \
  X(qx_kestools_setflag) X(qx_kestools_getnberrorfound) X(qx_kestools_print) X(qx_kestools_printint)             \
  X(qx_kestools_printfloat) X(qx_kestools_printvoid) X(qx_kestools_includekes) X(qx_kestools_includekph)         \
  X(qx_kestools_loadstandardprecompiledheader)

// A null class binds nothing and answers 0.
template <> inline constexpr bool qx_kes_bindnullok<qx_kestools_ginstall> = true;
