// qx_lowdriver: the contract between the driver front and its back ends.
//
// A back end is one table of functions, one slot per driver operation of
// qx_driver_ops.h (those the front does alone have none). The posix table
// holds what any Unix system answers (files, directories, threads and the
// lock, libraries, processes, time, memory, sockets, transform kernels); it
// is not chosen on its own. The headless table starts from it and adds
// display, input and sound as a machine without such devices answers; the
// sdl table does the same with real devices. The back ends are listed once,
// in qx_lowdriver.cpp; QX_DRIVER chooses one.
//
// This folder is a leaf: back ends include this contract, the basic types
// and the system's own headers, nothing else of the engine. What they need
// of the engine (console lines, the debug mode, engine memory for results
// they hand back, the driver's own operations with their plug-in hooks)
// reaches them through the service table the front installs at start.
#pragma once

#include <cstdint>

#include "qx_driver_ops.h"
#include "qx_types.h"

struct qx_tnetmessage;  // one message of a batch of network writes (qx_lowdriver_net.h)

// ---- Records of the display side ----

// One display mode as a back end lists it.
struct qx_tlowdrivermode {
  int32_t sizex, sizey;  // pixels
  int32_t bitpixel;      // bits per pixel of the mode (16, 24, 32, ...)
};

// A frame to show, filled by the front from the screen module: the engine's
// back buffer, RGB565 words (red 15-11, green 10-5, blue 4-0).
struct qx_tlowdriverframe {
  int32_t sizex, sizey;  // pixels
  int32_t bitpixel;      // 16: the pixels are RGB565 words
  const void* pixels;    // top row first; null: show again what was presented (the 3D flip)
  int32_t pitch;         // bytes from the start of one row to the next
};

// Raised whenever the table's shape changes; checked when a back end is chosen.
constexpr uint32_t QX_LOWDRIVER_VERSION = 10;

struct qx_tlowdriver {
  uint32_t version;  // QX_LOWDRIVER_VERSION of the back end's build
  uint32_t size;     // sizeof(qx_tlowdriver) of the back end's build
  const char* name;  // "posix", "headless", "sdl"
#define QX_LOWDRIVER_SLOT_PLAIN(ret, name, params) ret (*name) params;
#define QX_LOWDRIVER_SLOT_NAMEIN QX_LOWDRIVER_SLOT_PLAIN
#define QX_LOWDRIVER_SLOT_NAMEOUT QX_LOWDRIVER_SLOT_PLAIN
#define QX_LOWDRIVER_SLOT_CUSTOM QX_LOWDRIVER_SLOT_PLAIN
#define QX_LOWDRIVER_SLOT_SLOT QX_LOWDRIVER_SLOT_PLAIN
#define QX_LOWDRIVER_SLOT_FRONT(ret, name, params)
#define QX_LOWDRIVER_SLOT(ret, name, params, args, form, ...) QX_LOWDRIVER_SLOT_##form(ret, name, params)
  QX_DRIVER_OPS(QX_LOWDRIVER_SLOT)

  // ---- Slots outside the operation list (no hook, no script form) ----

  // Creates a new, empty file for writing beside target (its folder), under a
  // name no file had, exclusively and never through a link; the stream (as
  // fileopen gives it) or null. Its name goes to temporary (512 bytes). A
  // target that is there and is not a regular file (nor a link to one) is
  // refused: null, errno EISDIR for a folder, EINVAL for anything else. A
  // target that leads to one of the process's own open descriptors
  // (/dev/stdout, /dev/fd/N, ...) gets its temporary in the temporary
  // folder (EBADF when the descriptor is not open for writing).
  void* (*filecreatetemporary)(const char* target, char* temporary);
  // Once the closed temporary's bytes are on the disk, puts it in the
  // target's place in one step: 0, or -1 with the target untouched (among
  // others when it is not a regular file, as for filecreatetemporary). A
  // target that leads to one of the process's own open descriptors is
  // never replaced: the bytes are written into the descriptor where it
  // stands, and the temporary removed.
  int32_t (*filereplace)(const char* temporary, const char* target);
  // 1 when target leads to one of the process's own open descriptors (the
  // names filereplace writes into rather than replaces), else 0: a writer
  // that adds to a file builds on none of the bytes such a stream holds.
  int32_t (*fileownstream)(const char* target);
  // Creates a new, empty file for writing in target's own folder, as
  // filecreatetemporary does, only while nothing (a file, a folder, a link,
  // dangling or not) has target's name: null with errno EEXIST otherwise.
  void* (*filecreatenew)(const char* target, char* temporary);
  // Once the closed temporary's bytes are on the disk, gives it the
  // target's name only where nothing has that name (EEXIST otherwise, a
  // link included), never through a link: 0, or -1 with nothing changed.
  // The temporary is in the target's folder (filecreatetemporary of a name
  // where nothing stands).
  int32_t (*fileputnew)(const char* temporary, const char* target);
  // Appends count bytes to the end of a regular file (created when
  // missing) in one open, one write and one close: 0, or -1.
  int32_t (*fileappend)(const char* name, const void* data, int32_t count);

  // Names the code at an address for a person (the function a thread
  // runs): "<symbol> in <file>" where the file exports a symbol there, else
  // "<file>+0x<offset>", into text (size bytes). 0, or -1 when no loaded
  // file holds the address.
  int32_t (*describecode)(const void* code, char* text, int32_t size);

  // Writes count framed messages of a connection as one transfer, handed to
  // the socket in one system call (qx_lowdriver_networkwritebatch): the
  // framed write's results, or -1 when the connection takes its messages
  // one write at a time.
  int32_t (*networkwritebatch)(qx_tdriverconnection* c, int32_t count, const qx_tnetmessage* messages);

  // A console line that reports an error, where the back end keeps errors
  // apart from the rest (a text console's standard error). Null: the
  // console line as any other.
  int32_t (*printerrorconsol)(const char* text);

  // Display, input and time. The display, input and frame-timer operations
  // of the list are written once in the front (qx_driverframe.cpp) over
  // these slots; a fatal failure inside them shows its message through the
  // front's messagebox and ends the process with status -1.

  // Opens the display (the window exists from start on, hidden until a mode
  // is set): called by start and by the restore from the background.
  void (*displayopen)();
  // Gives the display up (stop), or, with minimise 1, because the program
  // went to the background: the window is then iconified as well.
  void (*displayclose)(int32_t minimise);
  // Brings the window back from the icon and shows it.
  void (*displayrestore)();
  // The modes the open display offers, in its order: at most max records
  // into modes (null counts only); the number of modes.
  int32_t (*displaymodes)(qx_tlowdrivermode* modes, int32_t max);
  // Switches to a mode: the depth of the surface obtained (15 for a 16-bit
  // surface with 5-5-5 masks, 16, 24 or 32).
  int32_t (*displaysetmode)(int32_t sizex, int32_t sizey, int32_t bitpixel);
  // Converts the frame to the surface and shows it: 0, or -1 when the
  // surface was lost (the frame is skipped; the program goes inactive).
  int32_t (*displaypresent)(const qx_tlowdriverframe* frame);
  // Takes the system's pending input and posts every event through the
  // services' funnel; with wait 1 it first waits until an event is there.
  // The number of events posted, or -1 when waiting could never end (no
  // system behind the back end can send one).
  int32_t (*pollevents)(int32_t wait);
  // 1 while input can still come (a person at the devices, or a feeder of
  // scripted input), 0 when nothing behind the back end will ever send an
  // event, so that nothing waits for one. Null: 1.
  int32_t (*inputpossible)();
  // Milliseconds of the back end's clock (wrapping at 32 bits): the frame
  // timer reads it; headless keeps a virtual one that its sleep advances.
  uint32_t (*getclock)();
  // The input recording replayed since start ran out, or was refused: a back
  // end that kept the recording's time goes back to the wall clock (frames
  // wait, sound plays). Null: nothing to change.
  void (*replayended)();
  // The display's surface: memory of the script address space that every
  // present writes the frame into (converted to the surface's depth, rows
  // the surface's pitch apart), so that scripts may read it through the
  // screen's buffer1 and buffer2. It stays until the next displaysetmode,
  // displayclose or stop. Null: the back end writes its frames elsewhere.
  void* (*displaysurface)();
  // The keyboard hook and the system switches of an installed keyboard
  // (qx_driver_installkeyboard): with on 1, the keys of the system and of
  // window switching reach the program while its window has the focus, the
  // accessibility hot keys of the features that are off are turned off,
  // and the screensaver is kept off; with on 0, everything is as it was
  // before. Null: the back end has nothing of the kind.
  void (*keyboardhook)(int32_t on);
};

// Exit status of a fatal end of the process (a failed heap check, a thread
// record closed with none open): -1, so that whoever started the program
// sees the failure; a normal end (qx_driver_exit) gives the services'
// exitstatus: 1 after an error, else 0.
constexpr int QX_LOWDRIVER_FATALSTATUS = -1;
// Exit status of a run ended at once after an error it said, as every run
// that counted an error ends: a start refused for what the user asked (a
// back end no entry has), a stop that leaves a job running.
constexpr int QX_LOWDRIVER_ERRORSTATUS = 1;

// The name of a driver thread: this, then its number (cut at the 15
// characters a thread name holds).
inline constexpr char QX_LOWDRIVER_THREADNAME[] = "qx_thread";

// ---- What the engine lends the back ends ----

constexpr uint32_t QX_LOWDRIVER_SERVICESVERSION = 8;

struct qx_tlowdriverservices {
  uint32_t version;  // QX_LOWDRIVER_SERVICESVERSION of the front's build
  uint32_t size;     // sizeof(qx_tlowdriverservices) of the front's build
  // The driver's own operations (plug-in hooks first, then the back end),
  // for a back end whose operation is defined through another one (a 3D
  // flush that presents, a present that reads input). Start, stop and
  // ginstall have no slot here.
  const qx_tlowdriver* front;
  void (*printconsol)(const char* text);  // a console line (ring, log)
  void (*directconsol)();                 // the console shown full screen (fatal ends)
  int32_t (*getdebugmode)();              // 0 quiet, 1 and 2 report more
  // Engine blocks (tracked, inside the script address space), for results
  // a back end hands to the engine; file and line name the caller. Sizes
  // may come from outside data: a block the heap cannot give is null after
  // one console line, never the heap's fatal report.
  void* (*memalloc)(uint32_t size, const char* file, int32_t line);
  void (*memdealloc)(void* block, const char* file, int32_t line);
  // The engine's CRC-32 (reflected 0xEDB88320, start 0, no final
  // inversion): packet headers of the socket layer carry it.
  uint32_t (*getcrc)(const void* buffer, int32_t length);
  // The one funnel of input: every event a back end sees goes in here, in
  // the order it happened (qx_driver_postevent).
  void (*postevent)(const qx_tinputevent* event);
  // The front's 3D flip (qx_driver_screenflush3d, hook first): the built-in
  // renderer's flush is that flip. The display operations are the front's
  // own, so they have no slot in front.
  int32_t (*screenflush3d)();
  // Describes a sound record for the sound device (the sound module lends
  // the reading; see qx_driver_setsoundreader): 0 with *data filled, the
  // samples valid until the back end returns to its caller; -1 for a null
  // sound or one without samples.
  int32_t (*soundread)(qx_tsound* sound, qx_tsounddata* data);
  // The same CRC going on from crc over length bytes, which are copied from
  // source to destination in the same pass (qx_dsp_getcrccopy): a received
  // packet is checked as it is delivered.
  uint32_t (*getcrccopy)(uint32_t crc, const void* source, void* destination, int32_t length);
  // The connection to the display is gone (its server ended): what a close
  // of the window keeps is kept (the input recording put in place) and the
  // process ends with QX_LOWDRIVER_FATALSTATUS. It does not return, and
  // nothing it runs reaches the display; the back end's exit handlers must
  // not either.
  void (*displaylost)();
  // The status the process ends with when it ends of itself (the exit
  // slot): 1 once the run has counted an error (a save or read said failed,
  // a script error), else 0.
  int32_t (*exitstatus)();
  // A record of the back end's that scripts are handed (a connection): an
  // engine block marked a live record of the driver until recordfree, so
  // that no script's free of the engine's heap takes it. Null when memory
  // is short.
  void* (*recordalloc)(uint32_t size, const char* file, int32_t line);
  void (*recordfree)(void* record, const char* file, int32_t line);
};

// Installs the services (the front does it before its first call to a back
// end); null puts back the stand-ins, which print to standard error, answer
// debug mode 0, allocate from the script arena, take the CRC bit by bit and
// have no front, drop every event, end the process on a lost display, and
// answer exit status 0.
void qx_lowdriver_setservices(const qx_tlowdriverservices* services);
const qx_tlowdriverservices* qx_lowdriver_services();

// ---- The back ends ----

// The posix table: sockets included; the device groups (display, input,
// sound) are empty.
const qx_tlowdriver* qx_lowdriver_posix();
// The headless table: posix plus a display into memory, scripted input, the
// software sound device and a virtual clock that drives its mix (the test
// interface: qx_lowdriver_headless.h).
const qx_tlowdriver* qx_lowdriver_headless();
// The console table: headless, but running as a text console (console
// lines on standard output, console input read line by line).
const qx_tlowdriver* qx_lowdriver_console();
#ifdef QX_HAVE_SDL
// The sdl table: posix plus an SDL2 window, keyboard, mouse and game
// controllers.
const qx_tlowdriver* qx_lowdriver_sdl();
// The sdl back end's sound slots: the software sound device pulled by an SDL
// audio callback.
void qx_lowdriver_sdlaudio_fill(qx_tlowdriver* table);
// Starts SDL's output on the software device opened by another back end's
// slots (the headless one's, on a recording's clock): 0, or -1 (silence).
int32_t qx_lowdriver_sdlaudio_takeover();
#endif

// When an entry of the list is the default (QX_DRIVER unset).
enum : int32_t {
  QX_LOWDRIVER_WITHDISPLAY = 0,  // where a display is named
  QX_LOWDRIVER_ALWAYS = 1,       // wherever the entries before it are not
  QX_LOWDRIVER_BYNAME = 2,       // never: only QX_DRIVER picks it
};

// One entry of the list of back ends a user may choose.
struct qx_tlowdriverentry {
  const char* name;                 // the value of QX_DRIVER that picks it
  int32_t when;                     // QX_LOWDRIVER_WITHDISPLAY, _ALWAYS or _BYNAME
  const qx_tlowdriver* (*table)();  // its table
};
// The list, in order of preference when QX_DRIVER is unset; count entries.
const qx_tlowdriverentry* qx_lowdriver_getlist(int32_t* count);

// What the choice of a back end goes by, read from the environment by
// qx_lowdriver_select.
struct qx_tlowdriverwish {
  const char* driver;  // QX_DRIVER: a back end's name; null or empty: the default
  int32_t display;     // 1 when a display is named (DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER set)
};
// The entry the wish picks: the one named, else the first whose probe
// answers (a window back end where a display is named, headless where none
// is). Null for a name no entry has, with the reason in why (size bytes).
const qx_tlowdriverentry* qx_lowdriver_choose(const qx_tlowdriverwish* wish, char* why, int32_t size);

// The table the environment picks. A name no back end has ends the process
// with the reason on standard error and QX_LOWDRIVER_ERRORSTATUS: the
// user asked for something that cannot be had, and nothing is put in its
// place.
const qx_tlowdriver* qx_lowdriver_select();

// 1 when a window of SDL's video driver current is seen by a person (x11,
// wayland, kmsdrm, ...), or when that driver is the one the user asked
// for (SDL_VIDEODRIVER, given as asked); 0 for SDL's invisible drivers
// (offscreen, dummy, evdev) reached as a fallback, which would run the
// program with no window anyone sees.
int32_t qx_lowdriver_isvisiblevideo(const char* current, const char* asked);

// A line of the engine's text to the terminal or pipe the program writes to:
// standard error when error is 1 (standard output flushed first, to keep
// the order a terminal shows), else standard output; a line feed ends it
// and the stream is flushed. The text goes out in UTF-8, as the system
// reads it: a UTF-8 text (a script's) as written, any other each byte from
// 128 on as its Latin-1 character.
void qx_lowdriver_sayline(int32_t error, const char* text);

// State the posix back end shares with the ones built on it.
// Program path and folder (from /proc/self/exe), filled at first use.
const char* qx_lowdriver_programpath();
const char* qx_lowdriver_programfolder();
// Save folder: $XDG_DATA_HOME (or ~/.local/share) / program name.
const char* qx_lowdriver_savefolder();

// Save records: the most bytes a record unpacks to, and the longest record
// file, its 16-byte header and the most a payload of that size packs to
// (the packing destination's 2 n + 65,536). A longer file is refused before
// anything is allocated for it.
constexpr int32_t QX_LOWDRIVER_RECORDMAXSIZE = 64 << 20;
constexpr int32_t QX_LOWDRIVER_RECORDMAXFILE = 16 + 2 * QX_LOWDRIVER_RECORDMAXSIZE + 65536;

// Moves the file of the named save record out of the way, to its name with
// ".damaged" added or, when that is taken, ".damaged.1", ".damaged.2", ...
// (up to 999, never over a file): 1 with the new path in kept (512 bytes),
// 0 when the record has no regular file, -1 when it cannot be moved (it
// stays where it was).
int32_t qx_lowdriver_recordsetaside(const char* name, char* kept);
// 1 when the named save record has a regular file, else 0.
int32_t qx_lowdriver_recordisfile(const char* name);

// The save folder's lock, so that two copies of the program never write
// over each other's records: an exclusive advisory lock (flock) on the file
// "morvatin.lock" in the save folder, made with the folder when missing.
// 1 held by this process (taken now or earlier), 0 held by another process,
// -1 no lock file can be made or opened there and the folder cannot be
// written (no save can be written there either), -2 the folder can be
// written but the lock cannot be taken (something other than a file holds
// the lock file's name: qx_lowdriver_savelockproblem says what). Kept until
// qx_lowdriver_unlocksavefolder or the end of the process; a lock held on
// another folder (the environment changed since) is given up first.
int32_t qx_lowdriver_locksavefolder();
void qx_lowdriver_unlocksavefolder();
// 1 when this process holds the lock of the save folder in use now, else 0.
int32_t qx_lowdriver_holdssavefolder();
// Why the last lock was refused with -2 ("a folder", "a symbolic link", ...).
const char* qx_lowdriver_savelockproblem();

// Files named by the user (an input recording): 0 when name is a regular
// file that can be read, else 1 with what is wrong in why (size bytes): "no
// such file", "a folder, not a file", "a pipe (FIFO), not a regular file",
// the system's reason. -1 for no room to say it.
int32_t qx_lowdriver_fileproblem(const char* name, char* why, int32_t size);
// 1 when both names lead to one existing file (same device and inode),
// however they are written.
int32_t qx_lowdriver_samefile(const char* a, const char* b);
