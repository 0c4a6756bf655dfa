// qx_driver: the engine's only door to the operating system.
//
// Every operation is first offered to a plug-in: when a callback is
// registered under the operation's hook name ("qx_driver_<operation>cb", see
// qx_plugin.h), the operation puts its arguments into the plug-in parameter
// words (argument n in word n), runs the callback, reads its out-values back
// from the words and returns the callback's result. Otherwise the back end
// chosen at driver start answers (QX_DRIVER=headless|sdl; engine/platform).
// The operations are declared once, in qx_driver_ops.h.
//
// Engine file names use "/" (a "\" in data is accepted too); operations that
// take a name convert it to the file-system form first, those that return
// one convert it back.
//
// Calls: qx_plugin (hooks), qx_lowmem and qx_mem (heap at start and stop),
// qx_sys (command line, debug mode, forced frame time), qx_crunch (save records).
#pragma once

#include <cstdint>

#include "qx_driver_ops.h"
#include "qx_types.h"

struct qx_tkesclass;
struct qx_tsound;
struct qx_tdriverconnection;
struct qx_tpluginhosttable;

// A driver thread (pause, resume, close); its fields belong to the back end.
struct qx_tdriverthread;
// The function a driver thread runs; it receives the thread's number.
typedef void (*qx_tdriverthreadfunction)(int32_t number);

// The four words the program entry received, handed to driver start.
struct qx_twindowparams {
  void* instance;           // program instance (unused on this platform)
  void* previousinstance;   // kept, unused
  const char* commandline;  // kept, unused: the command line is a start argument
  int32_t show;             // kept, unused
};

// Parameters of the vertex transform kernels. Arrays hold three floats per
// point (x, y, z). The morph kernel reads source as the destination,
// destination as the first source, projected as the second source, and
// factor as its weight.
struct qx_tdrivertransform {
  float* source;       // points or normals
  float* destination;  // transformed points; blending kernels also read them
  float* projected;    // screen x, screen y, depth
  const float* matrix; // 3 x 3, rows
  int32_t count;       // number of points
  float tx, ty, tz;    // translation added after the rotation
  float cx, cy;        // screen centre added to projected x and y
  float nearlimit;     // smallest depth used for the projection
  float factor;        // projection factor k: s = 1 / (k * z)
  float weight;        // blend weight
};

// Start override: replaces the back end's own start; gets the start value
// and the window parameters.
typedef int32_t (*qx_tdriverstartfunction)(int32_t value, const qx_twindowparams* wp);
// Start-time system memory: used when no plug-in hooks the memory operations.
typedef void* (*qx_tdriverallocfunction)(uint32_t size);
typedef void (*qx_tdriverfreefunction)(void* block);
typedef void* (*qx_tdriverreallocfunction)(void* block, uint32_t size);

// ---- Start and stop ----

// Installs the plug-in registry, opens the low-level heap (heapsize bytes),
// hands the command line to system services, builds the host table, then runs
// the override or the back end's start (start-up directory saved, program
// folder made current). Returns the host table, which the program entry
// stores with qx_driver_setexternplugin and gives back to qx_driver_stop.
qx_tpluginhosttable* qx_driver_start(int32_t value, const char* commandline, uint32_t heapsize,
                                     qx_tdriverstartfunction startoverride, qx_tdriverallocfunction alloc,
                                     qx_tdriverfreefunction release, qx_tdriverreallocfunction reallocate,
                                     const qx_twindowparams* wp);
// Stops the back end (or runs the stop hook), frees the host table, unloads
// the plug-ins and resets the heap. -1 when blocks were still allocated in a
// debug mode (after a message box naming the count and the first block).
int32_t qx_driver_stop(void* hosttable, int32_t value);

// Binds the driver operations to a script class, then runs the hook.
int32_t qx_driver_ginstall(qx_tkesclass* c);

// ---- Every other operation (one line each in qx_driver_ops.h) ----
// Declared as listed; start and stop above have their own front signatures.
#define QX_DRIVER_DECL_PLAIN(ret, name, params) ret qx_driver_##name params;
#define QX_DRIVER_DECL_NAMEIN QX_DRIVER_DECL_PLAIN
#define QX_DRIVER_DECL_NAMEOUT QX_DRIVER_DECL_PLAIN
#define QX_DRIVER_DECL_CUSTOM QX_DRIVER_DECL_PLAIN
#define QX_DRIVER_DECL_FRONT(ret, name, params)
#define QX_DRIVER_DECL_SLOT(ret, name, params)
#define QX_DRIVER_DECL(ret, name, params, args, form) QX_DRIVER_DECL_##form(ret, name, params)
QX_DRIVER_OPS(QX_DRIVER_DECL)

// Number of driver operations, and the name of operation i ("fileopen"), for
// logs and tests; null outside.
int32_t qx_driver_getnbop();
const char* qx_driver_getopname(int32_t i);

// Name of the back end in use ("headless"); chosen at first use or start.
const char* qx_driver_getbackendname();
// The folder save records are kept in (created on the first save).
const char* qx_driver_getsavefolder();
// The folder of the program file, without a final "/".
const char* qx_driver_getprogramfolder();
