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
// The display, input and frame-timer operations are
// written once in the front (qx_driverframe.cpp) over the back end's display,
// event and clock slots: every input event enters through one funnel into
// the front's queue, the screen floor (screen, keyboard, mouse, joystick)
// attaches itself through a link table, and the frame timer reads the back
// end's clock.
//
// Calls: qx_plugin (hooks), qx_lowmem and qx_mem (heap at start and stop,
// the back buffer), qx_sys (command line, debug mode, forced frame time),
// qx_crunch (save records); the screen floor only through its link.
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
// The worker pool's jobs are given the stop's wait to end first; one that
// is still running then is said with its slot and the code it runs, and
// the process ends at once with QX_LOWDRIVER_ERRORSTATUS, nothing taken
// down under the job.
int32_t qx_driver_stop(void* hosttable, int32_t value);
// The stop's wait for the pool's jobs, in milliseconds of the system's
// clock: QX_DRIVER_STOPWAIT unless set. Not an operation of the list.
constexpr int32_t QX_DRIVER_STOPWAIT = 10000;
void qx_driver_setstopwait(int32_t milliseconds);

// Binds the driver operations to a script class, then runs the hook.
int32_t qx_driver_ginstall(qx_tkesclass* c);

// ---- Every other operation (one line each in qx_driver_ops.h) ----
// Declared as listed; start and stop above have their own front signatures.
#define QX_DRIVER_DECL_PLAIN(ret, name, params) ret qx_driver_##name params;
#define QX_DRIVER_DECL_NAMEIN QX_DRIVER_DECL_PLAIN
#define QX_DRIVER_DECL_NAMEOUT QX_DRIVER_DECL_PLAIN
#define QX_DRIVER_DECL_CUSTOM QX_DRIVER_DECL_PLAIN
#define QX_DRIVER_DECL_FRONT QX_DRIVER_DECL_PLAIN
#define QX_DRIVER_DECL_SLOT(ret, name, params)
#define QX_DRIVER_DECL(ret, name, params, args, form, ...) QX_DRIVER_DECL_##form(ret, name, params)
QX_DRIVER_OPS(QX_DRIVER_DECL)

// ---- Replacing a file whole ----
// Not operations of the list (no hook, no script form): every writer of a
// whole file writes a temporary beside its target and puts it in place only
// once it is complete (qx_filereplace, through qx_file). Names are
// converted as for fileopen.

// A new, empty file beside target for writing (a stream for filewrite and
// fileclose), or null; its file-system name into temporary (512 bytes).
void* qx_driver_filecreatetemporary(const char* target, char* temporary);
// Puts the closed temporary (as filecreatetemporary named it) in the
// target's place: 0, or -1 with the target untouched. A target that leads
// to one of the process's own open streams (/dev/stdout, /dev/fd/N, ...)
// takes the bytes into that stream, where it stands.
int32_t qx_driver_filereplace(const char* temporary, const char* target);
// 1 when target leads to one of the process's own open streams, which
// filereplace writes into where they stand, else 0.
int32_t qx_driver_fileownstream(const char* target);
// A new, empty file for writing in target's folder while nothing (no
// file, folder or link) has target's name, or null (errno EEXIST where
// something has it); its name into temporary. fileputnew names it.
void* qx_driver_filecreatenew(const char* target, char* temporary);
// Gives the closed temporary the target's name only where nothing (no
// file, no link) has it, never through a link: 0, or -1 (errno EEXIST
// where something has the name) with nothing changed.
int32_t qx_driver_fileputnew(const char* temporary, const char* target);
// Appends the bytes to the end of a regular file, created when missing, in
// one open, one write and one close: 0, or -1. Names are converted as for
// fileopen.
int32_t qx_driver_fileappend(const char* name, const void* data, int32_t count);

// Names the code at an address for a person ("<symbol> in <file>", else
// "<file>+0x<offset>") into text (size bytes): 0, or -1 with text empty
// when nothing is known of it. Not an operation of the list.
int32_t qx_driver_describecode(const void* code, char* text, int32_t size);

// ---- Several network messages in one system call ----
// Not an operation of the list (no hook, no script form). Writes count
// framed messages of a connection as one transfer, each framed as the
// framed write frames it, all handed to the socket in one system call
// (qx_lowdriver_networkwritebatch): the framed write's results, polled the
// same way. -1 when the messages must go one framed write at a time: a
// plug-in hooks the framed write (it then sees every message), or the
// connection is UDP.
struct qx_tnetmessage;
int32_t qx_driver_networkwritebatch(qx_tdriverconnection* c, int32_t count, const qx_tnetmessage* messages);

// ---- Input events: the funnel, the queue, recordings ----
// The records and kinds are in qx_driver_ops.h.

// The funnel: every input event enters here, from the back end (its poll),
// a replayed recording or a test. Events wait in the queue until the next
// qx_driver_readinput, which applies the window procedure's rules to them in
// order (typed character, activation, close; keys, characters, the wheel,
// activation and close are dropped until the screen has a back buffer) and
// keeps those that passed as the frame's events. While a recording is
// replayed, the system's events are dropped, but for close.
void qx_driver_postevent(const qx_tinputevent* event);
// The events the last qx_driver_readinput kept, in order; the keyboard,
// mouse and joystick modules read them at the link's poll. null outside.
int32_t qx_driver_getnbevent();
const qx_tinputevent* qx_driver_getevent(int32_t index);
// 1 while the program is in the foreground (the window's active flag).
int32_t qx_driver_isactive();
// Typed characters waiting for qx_driver_inkey (which takes the oldest
// first), without taking any; -1 when a plug-in's hook supplies them, so
// that only taking one tells.
int32_t qx_driver_getnbtyped();
// 1 between qx_driver_installkeyboard and qx_driver_uninstallkeyboard.
int32_t qx_driver_iskeyboardinstalled();

// Input scripts: the text form of events that tests feed and recordings
// write, one event a line, "frame kind a b c": the frame is the number of
// qx_driver_readinput calls (from 0) between the start of the recording or
// replay and the one that takes the event; kind is keydown, keyup, char,
// wheel, buttondown, buttonup, motion, activate, deactivate, close, padadd,
// padremove, padbutton, padaxis or position; a, b, c decimal (missing
// values are 0).
// Blank lines and lines starting with "#" are skipped.
//
// Writes the line of one event (without a line end) into text (64 bytes
// at least).
void qx_driver_formatevent(int32_t frame, const qx_tinputevent* event, char* text);
// Reads one line: 1 for an event, 0 for a blank or comment line, -1 for a
// line that is neither (frame and event are then untouched).
int32_t qx_driver_parseevent(const char* line, int32_t* frame, qx_tinputevent* event);
// Starts writing every event that enters the funnel to the file; null or ""
// stops. The events go to a temporary beside it that takes the file's place
// when the recording stops, so a recording cut short never leaves half a
// file, and the file being replayed (however named) is refused. 0, or -1
// when the file cannot be written (said through the input report).
int32_t qx_driver_recordinput(const char* name);
// Replays an input script: its events enter the queue at their frames, and
// the system's events are dropped until the script is done. null or ""
// stops. 0, or -1 when the file cannot be read, holds more than
// QX_DRIVER_REPLAYMAXSIZE bytes, is the file being recorded or a line is not
// an event (said through the input report, with the line and what is wrong).
int32_t qx_driver_replayinput(const char* name);
constexpr int32_t QX_DRIVER_REPLAYMAXSIZE = 16 << 20;
// What goes wrong with a recording or a replay is told through one report:
// a refused file, a recording that cannot be written, a replay that ran out
// of events without a close. Null (the default) makes it a console line.
// Kept across driver starts, so a program sets it before its start.
enum : int32_t {
  QX_DRIVER_REPLAYREFUSED = 1,  // a replay refused: none runs
  QX_DRIVER_RECORDREFUSED,      // a recording refused: none is made
  QX_DRIVER_INPUTUNWRITTEN,     // a recording that could not be written whole
  QX_DRIVER_INPUTRANOUT,       // the replay's last event passed without a close
};
typedef void (*qx_tdriverinputreport)(int32_t what, const char* text);
void qx_driver_setinputreport(qx_tdriverinputreport report);
// A console line that reports an error: the back end's error output when
// it keeps one apart (a text console's standard error), else the console
// line as any other; a plug-in's console hook takes it first.
int32_t qx_driver_printerrorconsol(const char* text);
// 1 while a replay has events left.
int32_t qx_driver_isreplaying();
// 1 while input can still come: events waiting, a replay with events left,
// or a back end that a person or a feeder of input stands behind. 0 tells
// a loop that waits for a person that none can answer.
int32_t qx_driver_isinputpossible();
// Driver start reads QX_INPUT_RECORD and QX_INPUT_REPLAY (file names) and
// starts the recording or the replay they name.

// ---- The window's close ----
// A close of the window (or a recording's close) ends the program at once,
// the input recording put in place first. While closes are kept (keepclose
// 1: a program that asks before its work is lost), one is only noted:
// isclosepending says 1 until dropclose, and endclose ends the program as
// the close would have. keepclose 0 drops a close noted.
void qx_driver_keepclose(int32_t on);
int32_t qx_driver_isclosepending();
void qx_driver_dropclose();
void qx_driver_endclose();

// ---- The frame timer read directly (for the profiler) ----
// The back end's fast timer and the frame times, without hooks or the
// forced time of system services.
int32_t qx_driver_readfasttimer();
int32_t qx_driver_getframetime();
float qx_driver_getframetimef();
// The frame timer's millisecond count at the last input read (it wraps):
// the time between two frames whatever input reads lay between them, where
// the frame time says only the last one's.
uint32_t qx_driver_getframeclock();
// The back end's millisecond clock now (it wraps): the wall clock in a
// window, the virtual clock headless and while a recording is replayed
// into a window, so that what paces itself by it draws the same frames on
// either back end.
uint32_t qx_driver_readclock();

// ---- The screen floor's link ----
// The display operations read and write the screen module's current mode,
// mode list and back buffer, and readinput polls the keyboard, mouse and
// joystick state; those modules sit above the driver, so the screen module
// attaches them all through this table (qx_screen_install). Without a link
// a mode set and a present have nothing to work on and the poll is skipped.
constexpr uint32_t QX_DRIVERSCREEN_VERSION = 2;
struct qx_tdriverscreen {
  uint32_t version;  // QX_DRIVERSCREEN_VERSION of the screen module's build
  uint32_t size;     // sizeof(qx_tdriverscreen) of its build
  // The mode list (qx_screen_insertmode, qx_screen_freemode).
  void (*insertmode)(int32_t sizex, int32_t sizey, int32_t bitpixel, int32_t driverid, void* buffer1,
                     void* buffer2, const char* name);
  void (*freemode)();
  // The current mode and its buffers.
  int32_t (*getcurrentmode)();
  int32_t (*getsizex)();
  int32_t (*getsizey)();
  int32_t (*getbitpixel)();
  void (*setbitpixel)(int32_t bitpixel);
  // The buffer drawn into and presented, and the one the driver set: a
  // script may draw into a block of its own instead for a while, which
  // the driver never frees (setbuffer lets it go).
  void* (*getbuffer)();
  void* (*getownbuffer)();
  void (*setbuffer)(void* buffer);
  void (*setbuffer1)(void* buffer);
  void (*setbuffer2)(void* buffer);
  // qx_screen_setmode, for the default mode.
  void (*setmode)(int32_t sizex, int32_t sizey, int32_t bitpixel, int32_t index, const char* name);
  // Clears the key table (qx_driver_installkeyboard).
  void (*cleartable)();
  // One frame's poll, after the frame's events are in: the key table, then
  // the mouse, then the joystick state.
  void (*poll)();
};
// Attaches the screen floor (null detaches it); a table of another version
// is refused with a console line. When the display is open its modes are
// inserted into the screen's list at once, named "ddraw5".
void qx_driver_setscreen(const qx_tdriverscreen* screen);

// ---- The sound device's reading of sound records ----
// The back ends know a sound only through qx_tsounddata; the sound module
// lends the reading of its records here when it installs (null takes it
// back). Without a reader the device refuses every sound.
typedef int32_t (*qx_tdriversoundreader)(qx_tsound* sound, qx_tsounddata* data);
void qx_driver_setsoundreader(qx_tdriversoundreader reader);

// ---- The back end's own system memory ----
// Not operations of the list (no hook, no script form): the heap takes its
// memory here when a memory hook hands out memory outside the script
// address space, and gives it back here.
void* qx_driver_backendmemalloc(uint32_t size);
void qx_driver_backendmemdealloc(void* block);

// ---- Fatal end ----
// Not an operation of the list (no hook, no script form): after a fatal
// report (the heap's), ends the process at once with a failure status,
// where qx_driver_exit ends it with qx_driver_runstatus.
[[noreturn]] void qx_driver_fatalexit();
// The status of a run that ends now: 1 once it has counted an error (a
// save or read said failed, a script error: qx_keshook_adderror), else 0.
// Every way the program ends of itself gives it: qx_driver_exit, the
// window's close, and the end of the program's entry. Not an operation of
// the list.
int32_t qx_driver_runstatus();

// Number of driver operations, and the name of operation i ("fileopen"), for
// logs and tests; null outside.
int32_t qx_driver_getnbop();
const char* qx_driver_getopname(int32_t i);

// Name of the back end in use ("headless"); chosen at first use or start.
const char* qx_driver_getbackendname();
// The folder save records are kept in (created on the first save). A
// record file the back end cannot write (memorycardsave answers 0) is said
// on the console: "qx_driver_memorycardsave() error: file not written:",
// then the file's path and why; so is a save folder another copy holds.
const char* qx_driver_getsavefolder();
// Moves the file of a save record that could not be used out of the way,
// so that the next save does not write over it: it keeps its name with
// ".damaged" (then ".damaged.1", ...) added. 1 with the new path in kept
// (512 bytes), 0 when there is no such file (or a plug-in hook supplies the
// records), -1 when it cannot be moved.
int32_t qx_driver_memorycardsetaside(const char* name, char* kept);
// One program at a time per save folder: an advisory lock on a file in it,
// held until unlocked or the process ends. 1 held, 0 held by another
// process, -1 no lock can be taken there (a folder that cannot be written),
// -2 the folder can be written but the lock cannot be taken (what is in the
// lock file's place: qx_driver_getsavelockproblem).
int32_t qx_driver_locksavefolder();
const char* qx_driver_getsavelockproblem();
void qx_driver_unlocksavefolder();
// The folder of the program file, without a final "/".
const char* qx_driver_getprogramfolder();

// ---- Script operations ----

#include "qx_kestraits.h"

// Registered by qx_driver_ginstall in the order of qx_driver_ops.h, from
// which the list is made. Native handles (disk files, libraries) lie
// outside the script address space and reach a script as 0.
#define QX_DRIVER_GFUNC(ret, name, params, args, form, X) X(qx_driver_##name)
#define QX_DRIVER_GFUNCS(X) QX_DRIVER_OPLIST(QX_DRIVER_GFUNC, X)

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
// The stop frees the heap the running script lives in: refused from scripts
// (qx_lowmem_refusefromscript).
int32_t qx_driver_scriptstop(void* hosttable, int32_t value);
template <> inline constexpr auto qx_kes_bindscript<qx_driver_stop> = &qx_driver_scriptstop;
// So does the start, which opens the heap anew; and the extern plug-in value
// is the host table the program's end hands the stop to free: a script's
// value there would be freed as one. Both refused from scripts.
qx_tpluginhosttable* qx_driver_scriptstart(int32_t value, const char* commandline, uint32_t heapsize,
                                           qx_tdriverstartfunction startoverride, qx_tdriverallocfunction alloc,
                                           qx_tdriverfreefunction release, qx_tdriverreallocfunction reallocate,
                                           const qx_twindowparams* wp);
int32_t qx_driver_scriptsetexternplugin(void* value);
template <> inline constexpr auto qx_kes_bindscript<qx_driver_start> = &qx_driver_scriptstart;
template <> inline constexpr auto qx_kes_bindscript<qx_driver_setexternplugin> = &qx_driver_scriptsetexternplugin;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_driver_scriptsetexternplugin> = 1;
// System memory a script is given is its own to give back: memdealloc and
// memrealloc take only a block memalloc or memrealloc gave a script and it
// has not given back (else refused with the script's error, the script
// going on, -1 or null); the block stays the script's until then.
void* qx_driver_scriptmemalloc(uint32_t size);
int32_t qx_driver_scriptmemdealloc(void* block);
void* qx_driver_scriptmemrealloc(void* block, uint32_t size);
template <> inline constexpr auto qx_kes_bindscript<qx_driver_memalloc> = &qx_driver_scriptmemalloc;
template <> inline constexpr auto qx_kes_bindscript<qx_driver_memdealloc> = &qx_driver_scriptmemdealloc;
template <> inline constexpr auto qx_kes_bindscript<qx_driver_memrealloc> = &qx_driver_scriptmemrealloc;
// The bytes from address to the end of the block of system memory a script
// was given that holds it; 0 when none does. Not a script operation.
uint32_t qx_driver_getscriptextent(const void* address);
// A transform kernel's record from a script lies whole in a block in use;
// the points and the matrix it reads, and the points it writes, lie in
// blocks in use too (checked by the script form, as the binding checks
// what it is handed): else refused, 0. (kernel, rotates, projects, morphs)
#define QX_DRIVER_SCRIPTTRANSFORMS(X)                                                                        \
  X(rotatepts2d, true, true, false) X(rotateblendpts2d, true, true, false) X(rotatepts2dfix, false, true, false) \
  X(rotateblendpts2dfix, false, true, false) X(rotatepts3d, true, false, false)                              \
  X(rotatepts3dfix, false, false, false) X(rotateblendpts3d, true, false, false)                             \
  X(rotateblendpts3dfix, false, false, false) X(rotatenorm3d, true, false, false)                            \
  X(rotateblendnorm3d, true, false, false) X(morph3d, false, false, true)
#define QX_DRIVER_SCRIPTTRANSFORM(op, rotate, project, morph)                                   \
  int32_t qx_driver_script##op(qx_tdrivertransform* t);                                          \
  template <> inline constexpr auto qx_kes_bindscript<qx_driver_##op> = &qx_driver_script##op;
QX_DRIVER_SCRIPTTRANSFORMS(QX_DRIVER_SCRIPTTRANSFORM)
#undef QX_DRIVER_SCRIPTTRANSFORM
// Files, libraries and threads a script names are ones the driver gave a
// script (fileopen, openlibrary, threadcreate) and it has not closed; any
// other handle is refused with the script's error, the operation answering
// its failure (0 bytes, -1, null, 0 released, state 0). A handle the
// script address space cannot hold reaches a script as none: it is closed
// at once. Buffers are checked as the fill and move check theirs.
void* qx_driver_scriptfileopen(const char* name, int32_t mode, int32_t* size);
int32_t qx_driver_scriptfileread(void* file, void* buffer, int32_t count);
int32_t qx_driver_scriptfilewrite(void* file, const void* buffer, int32_t count);
int32_t qx_driver_scriptfileseek(void* file, int32_t offset, int32_t origin);
int32_t qx_driver_scriptfiletell(void* file);
int32_t qx_driver_scriptfileclose(void* file);
void* qx_driver_scriptopenlibrary(const char* name);
void* qx_driver_scriptgetlibrary(void* library, const char* symbol);
int32_t qx_driver_scriptcloselibrary(void* library);
qx_tdriverthread* qx_driver_scriptthreadcreate(qx_tdriverthreadfunction f, int32_t number);
int32_t qx_driver_scriptthreadclose(qx_tdriverthread* t);
int32_t qx_driver_scriptthreadpause(qx_tdriverthread* t);
int32_t qx_driver_scriptthreadresume(qx_tdriverthread* t);
int32_t qx_driver_scriptthreadgetstate(qx_tdriverthread* t);
#define QX_DRIVER_SCRIPTHANDLES(X)                                                                           \
  X(fileopen) X(fileread) X(filewrite) X(fileseek) X(filetell) X(fileclose) X(openlibrary) X(getlibrary)     \
  X(closelibrary) X(threadcreate) X(threadclose) X(threadpause) X(threadresume) X(threadgetstate)
#define QX_DRIVER_SCRIPTHANDLE(op) \
  template <> inline constexpr auto qx_kes_bindscript<qx_driver_##op> = &qx_driver_script##op;
QX_DRIVER_SCRIPTHANDLES(QX_DRIVER_SCRIPTHANDLE)
#undef QX_DRIVER_SCRIPTHANDLE
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_driver_scriptgetlibrary> = 1;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_driver_scriptcloselibrary> = 1;
template <> inline constexpr bool qx_kes_bindnullok<qx_driver_scriptthreadclose> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_driver_scriptthreadpause> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_driver_scriptthreadresume> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_driver_scriptthreadgetstate> = true;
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

// Whether an address is a file, library or thread the driver handed a
// script and it has not closed, or a connection of the socket layer.
bool qx_driver_isscriptfile(const void* handle);
bool qx_driver_isscriptlibrary(const void* handle);
bool qx_driver_isscriptthread(const void* handle);
bool qx_driver_isconnection(const void* connection);
// The bytes the sound stream's refill copies (half of its buffer); 0
// without a stream.
uint32_t qx_driver_touchdoublebuffer(const qx_tkesvalues& v);

// What each operation touches through the addresses a script hands it
// (qx_kestraits.h). Texts the back end writes are a whole text (names it
// hands back, typed words); the stop's host table, the plug-in value and
// the start's parameters are refused from scripts before anything reads
// them; blocks of system memory and handles are only looked up in what the
// driver gave a script; the 3D renderer's geometry, shaders, materials and
// targets are the renderer plug-in's own (the built-in renderer does
// nothing with them) and are passed on as they are.
#define QX_DRIVER_NAMEOUT(X, fn) X(fn, 0, qx_kes_name().writes().orNull())
#define QX_DRIVER_CONNECTION(X, fn) X(fn, 0, qx_kes_record("qx_driver", qx_driver_isconnection))
#define QX_DRIVER_THREAD(X, fn) X(fn, 0, qx_kes_record("qx_driver", qx_driver_isscriptthread))
#define QX_DRIVER_FILE(X, fn) X(fn, 0, qx_kes_record("qx_driver", qx_driver_isscriptfile))
#define QX_DRIVER_LIBRARY(X, fn) X(fn, 0, qx_kes_record("qx_driver", qx_driver_isscriptlibrary))
#define QX_DRIVER_TRANSFORM(op, rotate, project, morph) X(qx_driver_script##op, 0, qx_kes_fixed(1))
#define QX_DRIVER_TOUCHES(X)                                                                                      \
  X(qx_driver_scriptstart, 7, qx_kes_kept()) X(qx_driver_scriptstop, 0, qx_kes_kept())                           \
  X(qx_driver_scriptsetexternplugin, 0, qx_kes_kept()) X(qx_driver_gethardwareserial, 0, qx_kes_name().writes()) \
  QX_DRIVER_NAMEOUT(X, qx_driver_getexecutablefilename) X(qx_driver_inputconsol, 1, qx_kes_name().writes())      \
  X(qx_driver_scriptmemdealloc, 0, qx_kes_kept()) X(qx_driver_scriptmemrealloc, 0, qx_kes_kept())               \
  X(qx_driver_convertnametofilesystem, 0, qx_kes_text(0).writes())                                               \
  X(qx_driver_convertnamefromfilesystem, 0, qx_kes_text(0).writes())                                             \
  QX_DRIVER_FILE(X, qx_driver_scriptfileread) X(qx_driver_scriptfileread, 1, qx_kes_count(2).writes())           \
  QX_DRIVER_FILE(X, qx_driver_scriptfilewrite) X(qx_driver_scriptfilewrite, 1, qx_kes_count(2))                 \
  QX_DRIVER_FILE(X, qx_driver_scriptfileseek) QX_DRIVER_FILE(X, qx_driver_scriptfiletell)                       \
  QX_DRIVER_FILE(X, qx_driver_scriptfileclose) QX_DRIVER_NAMEOUT(X, qx_driver_getfirstfile)                     \
  QX_DRIVER_NAMEOUT(X, qx_driver_getnextfile) QX_DRIVER_NAMEOUT(X, qx_driver_getfirstdirectory)                 \
  QX_DRIVER_NAMEOUT(X, qx_driver_getnextdirectory) QX_DRIVER_NAMEOUT(X, qx_driver_getfirstvolume)               \
  QX_DRIVER_NAMEOUT(X, qx_driver_getnextvolume) QX_DRIVER_NAMEOUT(X, qx_driver_getcurrentdirectory)             \
  QX_DRIVER_NAMEOUT(X, qx_driver_getcurrentvolume) X(qx_driver_memorycardload, 1, qx_kes_kept())                \
  X(qx_driver_memorycardsave, 1, qx_kes_count(2)) QX_DRIVER_LIBRARY(X, qx_driver_scriptgetlibrary)        \
  QX_DRIVER_LIBRARY(X, qx_driver_scriptcloselibrary) QX_DRIVER_THREAD(X, qx_driver_scriptthreadclose)           \
  QX_DRIVER_THREAD(X, qx_driver_scriptthreadpause) QX_DRIVER_THREAD(X, qx_driver_scriptthreadresume)            \
  QX_DRIVER_THREAD(X, qx_driver_scriptthreadgetstate) X(qx_driver_soundinitdoublebuffer, 0, qx_kes_count(3))     \
  X(qx_driver_soundwritedoublebuffer, 0, qx_kes_extent(qx_driver_touchdoublebuffer).orNull())                  \
  QX_DRIVER_CONNECTION(X, qx_driver_scriptnetworkdisconnect) QX_DRIVER_CONNECTION(X, qx_driver_networkread)      \
  X(qx_driver_networkread, 2, qx_kes_count(1).writes()) QX_DRIVER_CONNECTION(X, qx_driver_networkwrite)          \
  X(qx_driver_networkwrite, 2, qx_kes_count(1)) QX_DRIVER_CONNECTION(X, qx_driver_networkrawread)                \
  X(qx_driver_networkrawread, 2, qx_kes_count(1).writes()) QX_DRIVER_CONNECTION(X, qx_driver_networkrawwrite)    \
  X(qx_driver_networkrawwrite, 2, qx_kes_count(1)) QX_DRIVER_CONNECTION(X, qx_driver_networkgetstatus)           \
  X(qx_driver_dspfill, 0, qx_kes_count(2).writes()) X(qx_driver_dspmove, 0, qx_kes_count(2))                    \
  X(qx_driver_dspmove, 1, qx_kes_count(2).writes()) X(qx_driver_render3ddraw, 0, qx_kes_kept())                 \
  X(qx_driver_render3dshader, 0, qx_kes_kept()) X(qx_driver_render3dloadstaticgeom, 0, qx_kes_kept())           \
  X(qx_driver_render3dunloadstaticgeom, 0, qx_kes_kept()) X(qx_driver_render3ddrawstaticgeom, 0, qx_kes_kept()) \
  X(qx_driver_render3dloaddynamicgeom, 0, qx_kes_kept()) X(qx_driver_render3dunloaddynamicgeom, 0, qx_kes_kept()) \
  X(qx_driver_render3ddrawdynamicgeom, 0, qx_kes_kept()) X(qx_driver_render3ddrawdynamicgeom, 1, qx_kes_kept())  \
  X(qx_driver_render3dteststaticcol3dcylinder, 0, qx_kes_kept())                                                \
  X(qx_driver_render3dteststaticcol3dsphere, 0, qx_kes_kept()) X(qx_driver_render3dloadmaterial, 1, qx_kes_kept()) \
  X(qx_driver_render3dunloadmaterial, 1, qx_kes_kept()) X(qx_driver_render3dscreencapture, 0, qx_kes_kept())     \
  X(qx_driver_render3dupdatematerial, 1, qx_kes_kept())
QX_DRIVER_TOUCHES(QX_KES_TOUCH)
#define X QX_KES_TOUCH
QX_DRIVER_SCRIPTTRANSFORMS(QX_DRIVER_TRANSFORM)
#undef X
#undef QX_DRIVER_NAMEOUT
#undef QX_DRIVER_CONNECTION
#undef QX_DRIVER_THREAD
#undef QX_DRIVER_FILE
#undef QX_DRIVER_LIBRARY
#undef QX_DRIVER_TRANSFORM
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_driver_scriptfileclose, 0x1)
QX_KES_FREES(qx_driver_scriptcloselibrary, 0x1)
QX_KES_FREES(qx_driver_scriptthreadclose, 0x1)
QX_KES_FREES(qx_driver_scriptnetworkdisconnect, 0x1)
QX_KES_FREES(qx_driver_scriptmemdealloc, 0x1)
