// qx_sys: system services.
//
// The small services every module uses: the process command line, byte
// order, the engine's pseudo-random generator, a CRC-32 step, temporary
// names, the log switch (the console ring appends its lines to "console.log"
// while logging is on), the engine settings sheet and its pack level, the
// debug mode, assertions, progress reports, a forced frame time, raw typed
// memory access and half-precision conversions. The worker pool keeps its
// container in this module's state (qx_sys_getworkerpool).
//
// Calls: qx_str (texts), qx_field (the two settings keys), qx_file (deleting
// the log), qx_winbox and qx_driver (assertion output and message box),
// qx_kes (running the progress script), qx_mem (a scratch text for it).
#pragma once

#include <cstdint>

struct qx_tfield;
struct qx_tkesclass;
struct qx_txarray;

// Called with the text of each progress step; its result is handed back.
typedef int32_t (*qx_tsysprogresscallback)(const char* text);

// The module's one state record.
struct qx_tsysstate {
  uint32_t flags;                            // QX_SYS_LOGENABLED; no other bit is used
  int32_t debugmode;                         // 0 off, 1 block checks and fills, 2 also whole-heap checks
  char commandline[512];                     // as the driver start received it
  int32_t forcedtime;                        // forced frame time in ms, truncated; 0 when not forced
  float forcedftime;                         // the same as given
  qx_tfield* field;                          // settings sheet, owned by whoever set it; null until set
  qx_txarray* workerpool;                    // worker slots, null when no pool exists
  qx_tkesclass* progressclass;               // script class run for each progress step, or null
  int32_t progresslabel;                     // instruction index the progress run starts at
  qx_tsysprogresscallback progresscallback;  // called for each progress step, or null
};

enum : uint32_t {
  QX_SYS_LOGENABLED = 1u << 1,  // flag bit 1: console lines are appended to console.log
};

// ---- Lifecycle ----

// Keeps the command line, clears every other field, then sets debug mode 1.
// The random indices and the temporary-name counter are left alone.
void qx_sys_install();
void qx_sys_uninstall();

// ---- Command line ----

char* qx_sys_getcommandline();
// Copies the text (cut at 511 characters); null gives an empty line.
void qx_sys_setcommandline(const char* text);

// ---- Byte order ----

// Engine files are little-endian like the platform: nothing to do. Every
// stored integer of the formats that care passes through it.
void qx_sys_invertdata(void* address, int32_t size);
// Reverses the size bytes at the address in place; nothing for null.
void qx_sys_forceinvertdata(void* address, int32_t size);

// ---- Random numbers ----

// Sets the four byte indices to the seed (only seed mod 256 counts).
void qx_sys_initrandom(int32_t seed);
// Next value of the fixed-table generator; the same sequence every run
// until seeded.
uint32_t qx_sys_getrandom();
// A value from a to b inclusive (swapped when b < a).
int32_t qx_sys_getsegmentrandom(int32_t a, int32_t b);

// ---- Frame time ----

// Forces the frame time the driver's timers report (ms, truncated toward
// zero for the integer reading); 0 ends the forcing.
void qx_sys_forcetimer(float ms);
// The forced frame time, truncated / as given; 0 when not forced.
int32_t qx_sys_getforcedtimer();
float qx_sys_getforcedftimer();

// ---- CRC and temporary names ----

// One CRC-32 step: (crc >> 8) xor T[(crc xor byte) and 255].
uint32_t qx_sys_getcrc(uint32_t crc, int32_t byte);
// Writes "f<n>.tmp" and advances the counter shared with getnametmp.
void qx_sys_getfiletmp(char* text);
// Writes "n<n>", advances the counter and returns its new value.
int32_t qx_sys_getnametmp(char* text);

// ---- Log switch ----

// Switch logging on / off and write "1" / "0" into the settings key
// "morvatin_logfile" (when there are settings holding that key).
void qx_sys_enablelog();
void qx_sys_disablelog();
int32_t qx_sys_islogenabled();
// Deletes "console.log" in the current directory.
void qx_sys_clearlog();

// ---- Settings, pack level, debug mode ----

qx_tfield* qx_sys_getfield();
// Sets the settings sheet; it stays owned by its creator.
void qx_sys_setfield(qx_tfield* field);
// The whole value of "morvatin_pack" as an integer; 0 without settings or key.
int32_t qx_sys_getpack();
// Writes the level in decimal into "morvatin_pack" (its control clamps it to 0..5).
void qx_sys_setpack(int32_t level);
// 0 off; 1 the memory managers check headers and fill fresh and freed memory
// with 0x88; 2 they also check the whole heap on every allocation and free.
int32_t qx_sys_getdebugmode();
void qx_sys_setdebugmode(int32_t mode);

// ---- Assertion and progress ----

// Prints "Assertion error", a rule, the message and the file and line on the
// console; in a debug mode also shows them in a message box and, outside a
// text console, waits for a click on the full-screen console. Then returns.
void qx_sys_assert(const char* message, const char* file, int32_t line);
void qx_sys_setprogressbar(qx_tkesclass* c, int32_t label, qx_tsysprogresscallback callback);
// Runs the progress class (the text pushed on its data stack) from its label,
// then the callback; the callback's result, 0 without one.
int32_t qx_sys_launchprogressbar(const char* text);

// ---- Worker pool reference (the pool itself is built on it elsewhere) ----

qx_txarray* qx_sys_getworkerpool();
void qx_sys_setworkerpool(qx_txarray* pool);

// ---- Typed memory access at address + offset ----
// Getters give 0 (0.0, null) and setters do nothing for a null address.
// Pointers are stored as 4-byte script addresses. The "64" integer forms move
// only the low 4 bytes of the 8-byte value.

int32_t qx_sys_getint8(const void* address, int32_t offset);
void qx_sys_setint8(void* address, int32_t offset, int32_t value);
int32_t qx_sys_getuint8(const void* address, int32_t offset);
int32_t qx_sys_getint16(const void* address, int32_t offset);
void qx_sys_setint16(void* address, int32_t offset, int32_t value);
int32_t qx_sys_getuint16(const void* address, int32_t offset);
int32_t qx_sys_getint32(const void* address, int32_t offset);
void qx_sys_setint32(void* address, int32_t offset, int32_t value);
uint32_t qx_sys_getuint32(const void* address, int32_t offset);
int32_t qx_sys_getint64(const void* address, int32_t offset);
// Leaves the high word as it was.
void qx_sys_setint64(void* address, int32_t offset, int32_t value);
uint32_t qx_sys_getuint64(const void* address, int32_t offset);
int32_t qx_sys_getint(const void* address, int32_t offset);
void qx_sys_setint(void* address, int32_t offset, int32_t value);
void* qx_sys_getvoid(const void* address, int32_t offset);
void qx_sys_setvoid(void* address, int32_t offset, const void* value);
float qx_sys_getfloat16(const void* address, int32_t offset);
// Stores the value as half precision and returns the half bits.
int32_t qx_sys_setfloat16(void* address, int32_t offset, float value);
float qx_sys_getfloat32(const void* address, int32_t offset);
void qx_sys_setfloat32(void* address, int32_t offset, float value);
// Reads 8 bytes as a double / stores the float as a double.
float qx_sys_getfloat64(const void* address, int32_t offset);
void qx_sys_setfloat64(void* address, int32_t offset, float value);
float qx_sys_getfloat(const void* address, int32_t offset);
void qx_sys_setfloat(void* address, int32_t offset, float value);
// Address plus offset.
void* qx_sys_getaddress(void* address, int32_t offset);

// ---- Numbers ----

float qx_sys_fabsolute(float value);
// The most negative int comes back unchanged.
int32_t qx_sys_iabsolute(int32_t value);
// Half-precision bits (low 16 bits) of a float: mantissa bits are cut, never
// rounded; too small a magnitude gives 0 (sign dropped), too large infinity.
int32_t qx_sys_float32tofloat16(float value);
// The float that the low 16 bits encode as half precision.
float qx_sys_float16tofloat32(int32_t half);

// ---- Script operations ----

#include "qx_array.h"
#include "qx_kestraits.h"
#include "qx_systhread.h"

int32_t qx_sys_ginstall(qx_tkesclass* c);

// Registered by qx_sys_ginstall in this order. Addresses are pointers,
// offsets and values ints, float values floats, texts by value; the typed
// accessors and getnametmp report a null address or buffer; assert takes the
// message alone and names the running script as its file and line.
#define QX_SYS_GFUNCS(X)                                                                                            \
  X(qx_sys_ginstall) X(qx_sys_install) X(qx_sys_uninstall) X(qx_sys_getcommandline) X(qx_sys_setcommandline)        \
  X(qx_sys_forceinvertdata) X(qx_sys_invertdata) X(qx_sys_initrandom) X(qx_sys_getrandom) X(qx_sys_getsegmentrandom) \
  X(qx_sys_forcetimer) X(qx_sys_getcrc) X(qx_sys_getfiletmp) X(qx_sys_getnametmp) X(qx_sys_enablelog)               \
  X(qx_sys_disablelog) X(qx_sys_islogenabled) X(qx_sys_clearlog) QX_SYS_ACCESSORS(X) X(qx_sys_getaddress)          \
  X(qx_sys_fabsolute) X(qx_sys_iabsolute) X(qx_sys_float32tofloat16) X(qx_sys_float16tofloat32) X(qx_sys_getfield)  \
  X(qx_sys_setfield) X(qx_sys_getpack) X(qx_sys_setpack) X(qx_sys_getdebugmode) X(qx_sys_setdebugmode)             \
  X(qx_sys_assert) X(qx_sys_threadinit) X(qx_sys_threadreset) X(qx_sys_threadgetnbhandle)                           \
  X(qx_sys_threadautocreate) X(qx_sys_threadcreate) X(qx_sys_threadclose) X(qx_sys_threadcloseall)                  \
  X(qx_sys_threadgetstate) X(qx_sys_threadgetwaiting) X(qx_sys_threadswitch) X(qx_sys_threadlock)                   \
  X(qx_sys_threadunlock) X(qx_sys_threadsethandle) X(qx_sys_threadgethandle) X(qx_sys_threadgetindex)               \
  X(qx_sys_threadgetintreturn) X(qx_sys_threadsetintreturn) X(qx_sys_threadgetfloatreturn)                          \
  X(qx_sys_threadsetfloatreturn) X(qx_sys_threadgetvoidreturn) X(qx_sys_threadsetvoidreturn)                        \
  X(qx_sys_threadgetintparameter) X(qx_sys_threadsetintparameter) X(qx_sys_threadgetfloatparameter)                 \
  X(qx_sys_threadsetfloatparameter) X(qx_sys_threadgetvoidparameter) X(qx_sys_threadsetvoidparameter)               \
  X(qx_sys_setprogressbar) X(qx_sys_launchprogressbar)
// The typed memory accessors, in registration order.
#define QX_SYS_ACCESSORS(X)                                                                                         \
  X(qx_sys_getint8) X(qx_sys_setint8) X(qx_sys_getuint8) X(qx_sys_getint16) X(qx_sys_setint16) X(qx_sys_getuint16)  \
  X(qx_sys_getint32) X(qx_sys_setint32) X(qx_sys_getuint32) X(qx_sys_getint64) X(qx_sys_setint64)                   \
  X(qx_sys_getuint64) X(qx_sys_getfloat16) X(qx_sys_setfloat16) X(qx_sys_getfloat32) X(qx_sys_setfloat32)           \
  X(qx_sys_getfloat64) X(qx_sys_setfloat64) X(qx_sys_getint) X(qx_sys_setint) X(qx_sys_getfloat) X(qx_sys_setfloat) \
  X(qx_sys_getvoid) X(qx_sys_setvoid)
#define QX_SYS_CHECKFIRST(fn) template <> inline constexpr uint32_t qx_kes_bindchecked<fn> = 1;
QX_SYS_ACCESSORS(QX_SYS_CHECKFIRST)
QX_SYS_CHECKFIRST(qx_sys_getnametmp)
// What each operation touches through the addresses a script hands it
// (qx_kestraits.h): a typed access its width at the address plus the
// offset; a reversal its size; the temporary names the longest they come
// ("f-2147483648.tmp", "n-2147483648"); an address sum, the byte order of
// the platform (nothing to do) and the values kept for threads touch
// nothing; a thread's handle is one of the driver's.
bool qx_sys_isthreadhandle(const void* handle);
#define QX_SYS_GETTERTOUCH(name, result) QX_KES_TOUCH(qx_sys_get##name, 0, qx_kes_fixed(qx_array_width##name).at(1))
#define QX_SYS_SETTERTOUCH(name, type) \
  QX_KES_TOUCH(qx_sys_set##name, 0, qx_kes_fixed(qx_array_width##name).at(1).writes())
QX_ARRAY_GETTERS(QX_SYS_GETTERTOUCH)
QX_ARRAY_SETTERS(QX_SYS_SETTERTOUCH)
#undef QX_SYS_GETTERTOUCH
#undef QX_SYS_SETTERTOUCH
#define QX_SYS_TOUCHES(X)                                                                                       \
  X(qx_sys_forceinvertdata, 0, qx_kes_count(1).writes()) X(qx_sys_invertdata, 0, qx_kes_kept())                \
  X(qx_sys_getfiletmp, 0, qx_kes_fixed(17).writes().orNull()) X(qx_sys_getnametmp, 0, qx_kes_fixed(13).writes()) \
  X(qx_sys_setvoid, 2, qx_kes_kept()) X(qx_sys_getaddress, 0, qx_kes_kept())                                    \
  X(qx_sys_threadsethandle, 1, qx_kes_record("qx_driver", qx_sys_isthreadhandle))                             \
  X(qx_sys_threadgetindex, 0, qx_kes_kept()) X(qx_sys_threadsetvoidreturn, 1, qx_kes_kept())                   \
  X(qx_sys_threadsetvoidparameter, 2, qx_kes_kept())
QX_SYS_TOUCHES(QX_KES_TOUCH)
#undef QX_SYS_CHECKFIRST
template <> inline constexpr int32_t qx_kes_bindsource<qx_sys_assert> = 1;
template <> inline constexpr bool qx_kes_bindnullok<qx_sys_setfield> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_sys_setprogressbar> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_sys_threadgetindex> = true;
