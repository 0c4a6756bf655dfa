// qx_kestools: the script tools: the error report of script bindings and the
// script debugger. The compiler's tools join this module later.
#pragma once

#include <cstdint>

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

// Runs the ginstall of every engine module with no class, so that every
// script operation becomes a named callback of the plug-in registry.
void qx_kestools_registerplugincallback();

// ---- Tools state and loading (with the compiler) ----

// Clears the tools state and reads the packed standard precompiled header
// "qx_morvatin.khz"; uninstall frees it.
void qx_kestools_install();
void qx_kestools_uninstall();
// Binds every engine module's operations to the class; 0, also for null.
int32_t qx_kestools_ginstall(qx_tkesclass* c);
// Loads a script by its extension ("kes" ignoring case: a source, compiled
// first; otherwise compiled or packed classes) and binds the engine's
// operations to it; null when nothing loads.
qx_tkesclass* qx_kestools_loadkes(const char* filename);
