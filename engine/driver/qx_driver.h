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

// ---- Replacing a file whole ----
// Not operations of the list (no hook, no script form): every writer of a
// whole file writes a temporary beside its target and puts it in place only
// once it is complete (qx_file_openreplace). Names are converted as for
// fileopen.

// A new, empty file beside target for writing (a stream for filewrite and
// fileclose), or null; its file-system name into temporary (512 bytes).
void* qx_driver_filecreatetemporary(const char* target, char* temporary);
// Puts the closed temporary (as filecreatetemporary named it) in the
// target's place: 0, or -1 with the target untouched.
int32_t qx_driver_filereplace(const char* temporary, const char* target);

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

// ---- Script operations ----

#include "qx_kestraits.h"

// Registered by qx_driver_ginstall in this order, the order of
// qx_driver_ops.h (a test holds the two together). Native handles (disk
// files, libraries) lie outside the script address space and reach a script
// as 0.
#define QX_DRIVER_GFUNCS(X)                                                                                         \
  X(qx_driver_ginstall) X(qx_driver_start) X(qx_driver_stop) X(qx_driver_getexternplugin)                           \
  X(qx_driver_setexternplugin) X(qx_driver_getmachinetype) X(qx_driver_getmachinename)                              \
  X(qx_driver_gethardwareserial) X(qx_driver_getdate) X(qx_driver_isconsolemode) X(qx_driver_get3dhardware)         \
  X(qx_driver_getznearlimit) X(qx_driver_getzfarlimit) X(qx_driver_screensetmode) X(qx_driver_screensetdefaultmode) \
  X(qx_driver_readinput) X(qx_driver_screenflush2d) X(qx_driver_screenflush3d) X(qx_driver_setapplicationname)      \
  X(qx_driver_getexecutablefilename) X(qx_driver_printconsol) X(qx_driver_inputconsol) X(qx_driver_messagebox)      \
  X(qx_driver_inkey) X(qx_driver_installkeyboard) X(qx_driver_uninstallkeyboard) X(qx_driver_getfasttimer)          \
  X(qx_driver_gettimer) X(qx_driver_getftimer) X(qx_driver_settimer) X(qx_driver_resettimer) X(qx_driver_sleep)     \
  X(qx_driver_sqrt) X(qx_driver_fastsqrt) X(qx_driver_memalloc) X(qx_driver_memdealloc) X(qx_driver_memrealloc)     \
  X(qx_driver_convertnametofilesystem) X(qx_driver_convertnamefromfilesystem) X(qx_driver_fileopen)                 \
  X(qx_driver_fileread) X(qx_driver_filewrite) X(qx_driver_fileseek) X(qx_driver_filetell) X(qx_driver_fileclose)   \
  X(qx_driver_filekill) X(qx_driver_getfirstfile) X(qx_driver_getnextfile) X(qx_driver_closegetfile)                \
  X(qx_driver_getfirstdirectory) X(qx_driver_getnextdirectory) X(qx_driver_closegetdirectory)                       \
  X(qx_driver_getfirstvolume) X(qx_driver_getnextvolume) X(qx_driver_closegetvolume)                                \
  X(qx_driver_getcurrentdirectory) X(qx_driver_setcurrentdirectory) X(qx_driver_setrootdirectory)                   \
  X(qx_driver_setparentdirectory) X(qx_driver_createdirectory) X(qx_driver_deletedirectory)                         \
  X(qx_driver_getcurrentvolume) X(qx_driver_setcurrentvolume) X(qx_driver_memorycardload)                           \
  X(qx_driver_memorycardsave) X(qx_driver_openlibrary) X(qx_driver_getlibrary) X(qx_driver_closelibrary)            \
  X(qx_driver_threadgetnbhandle) X(qx_driver_threadcreate) X(qx_driver_threadclose) X(qx_driver_threadpause)        \
  X(qx_driver_threadresume) X(qx_driver_threadgetstate) X(qx_driver_threadswitch) X(qx_driver_threadlock)           \
  X(qx_driver_threadunlock) X(qx_driver_execute) X(qx_driver_run) X(qx_driver_exit) X(qx_driver_issoundenabled)     \
  X(qx_driver_soundinit) X(qx_driver_soundreset) X(qx_driver_soundplay) X(qx_driver_soundstop)                      \
  X(qx_driver_soundupdate) X(qx_driver_soundmixer) X(qx_driver_soundgetstate) X(qx_driver_soundgetpos)              \
  X(qx_driver_soundinitdoublebuffer) X(qx_driver_soundwritedoublebuffer) X(qx_driver_soundresetdoublebuffer)        \
  X(qx_driver_networkinstall) X(qx_driver_networkuninstall) X(qx_driver_networkisenabled)                           \
  X(qx_driver_networkserverconnect) X(qx_driver_networkclientconnect) X(qx_driver_networkdisconnect)                \
  X(qx_driver_networkread) X(qx_driver_networkwrite) X(qx_driver_networkrawread) X(qx_driver_networkrawwrite)       \
  X(qx_driver_networkgetstatus) X(qx_driver_dspfill) X(qx_driver_dspmove) X(qx_driver_rotatepts2d)                  \
  X(qx_driver_rotateblendpts2d) X(qx_driver_rotatepts2dfix) X(qx_driver_rotateblendpts2dfix)                        \
  X(qx_driver_rotatepts3d) X(qx_driver_rotatepts3dfix) X(qx_driver_rotateblendpts3d)                                \
  X(qx_driver_rotateblendpts3dfix) X(qx_driver_rotatenorm3d) X(qx_driver_rotateblendnorm3d) X(qx_driver_morph3d)   \
  X(qx_driver_render3dinstall) X(qx_driver_render3duninstall) X(qx_driver_render3dstart) X(qx_driver_render3ddraw)  \
  X(qx_driver_render3dstop) X(qx_driver_render3dshader) X(qx_driver_render3dbegin) X(qx_driver_render3dvertex)      \
  X(qx_driver_render3dend) X(qx_driver_render3dclearscreen) X(qx_driver_render3dflush)                              \
  X(qx_driver_render3dsetstaticcamera) X(qx_driver_render3daddstaticlight) X(qx_driver_render3dloadstaticgeom)      \
  X(qx_driver_render3dunloadstaticgeom) X(qx_driver_render3dstaticgeombegin) X(qx_driver_render3dstaticgeomend)     \
  X(qx_driver_render3ddrawstaticgeom) X(qx_driver_render3dloaddynamicgeom) X(qx_driver_render3dunloaddynamicgeom)   \
  X(qx_driver_render3ddrawdynamicgeom) X(qx_driver_render3dteststaticcol3dcylinder)                                 \
  X(qx_driver_render3dteststaticcol3dsphere) X(qx_driver_render3dloadmaterial) X(qx_driver_render3dunloadmaterial)  \
  X(qx_driver_render3dscreencapture) X(qx_driver_render3dupdatematerial) X(qx_driver_render3dscreentomaterial)

// Required pointers (reported when empty, then nothing is done): the class
// of ginstall and the parameter record of every transform (records, checked
// by default), the host table of stop, the value of setexternplugin, the
// library of getlibrary and closelibrary, the geometry of render3ddraw,
// render3dloaddynamicgeom and both collision tests.
#define QX_DRIVER_REQUIRED(X)                                                                             \
  X(qx_driver_stop) X(qx_driver_setexternplugin) X(qx_driver_getlibrary) X(qx_driver_closelibrary)        \
  X(qx_driver_render3ddraw) X(qx_driver_render3dloaddynamicgeom) X(qx_driver_render3dteststaticcol3dcylinder) \
  X(qx_driver_render3dteststaticcol3dsphere)
#define QX_DRIVER_REQUIREDTRAIT(fn) template <> inline constexpr uint32_t qx_kes_bindchecked<fn> = 1;
QX_DRIVER_REQUIRED(QX_DRIVER_REQUIREDTRAIT)
#undef QX_DRIVER_REQUIREDTRAIT
// Sounds, threads and connections pass on empty: the operations answer for them.
#define QX_DRIVER_NULLOK(X)                                                                                     \
  X(qx_driver_soundplay) X(qx_driver_threadclose) X(qx_driver_threadpause) X(qx_driver_threadresume)            \
  X(qx_driver_threadgetstate) X(qx_driver_networkdisconnect) X(qx_driver_networkread) X(qx_driver_networkwrite) \
  X(qx_driver_networkrawread) X(qx_driver_networkrawwrite) X(qx_driver_networkgetstatus)
#define QX_DRIVER_NULLOKTRAIT(fn) template <> inline constexpr bool qx_kes_bindnullok<fn> = true;
QX_DRIVER_NULLOK(QX_DRIVER_NULLOKTRAIT)
#undef QX_DRIVER_NULLOKTRAIT
// The stored extern value goes back to scripts as an int function.
template <> inline constexpr int32_t qx_kes_bindresult<qx_driver_setexternplugin> = QX_KES_INT;
// The network install, uninstall and disconnect bindings answer 0.
int32_t qx_driver_scriptnetworkinstall();
int32_t qx_driver_scriptnetworkuninstall();
int32_t qx_driver_scriptnetworkdisconnect(qx_tdriverconnection* c);
template <> inline constexpr auto qx_kes_bindscript<qx_driver_networkinstall> = &qx_driver_scriptnetworkinstall;
template <> inline constexpr auto qx_kes_bindscript<qx_driver_networkuninstall> = &qx_driver_scriptnetworkuninstall;
template <> inline constexpr auto qx_kes_bindscript<qx_driver_networkdisconnect> = &qx_driver_scriptnetworkdisconnect;
template <> inline constexpr bool qx_kes_bindnullok<qx_driver_scriptnetworkdisconnect> = true;
