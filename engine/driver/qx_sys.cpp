/*
 * Holds the engine's system-level state (command line, log flag, settings reference, debug mode,
 * forced frame time, progress callbacks, worker pool reference) and the small helpers scripts and
 * modules share. The stateful functions go through one pointer, which starts at a static record
 * and is moved by the first successful install into driver memory; installing again resets the
 * record but keeps the command line. The random generator and the temporary-name counter sit
 * outside that record and survive installs. The typed memory accessors and the number conversions
 * keep no state: the accessors take a base address plus a byte offset, and the half-float ones use
 * the conversions at the end.
 */
#include "qx_sys.h"
#include "qx_kesbind.h"

#include <cstring>

#include "qx_crctable.h"
#include "qx_driver.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_keshook.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_types.h"
#include "qx_winbox.h"

constexpr char kSource[] = QX_SOURCE(qx_sys);

namespace {

// The state record. Scripts read the command line through the address that
// qx_sys_getcommandline gives, so from install on the record lives in the
// driver's system memory, inside the script arena. Before that (the driver
// start hands over the command line first) a static record stands in.
qx_tsysstate boot;
// Functions read the record through this pointer at call time, so install can swap it. An address
// taken from the boot record before the first install does not follow the move.
qx_tsysstate* S = &boot;

// Outside the state record, so qx_sys_install leaves them alone: the
// generator's four byte indices and the temporary-name counter, all 0 at
// program start.
int32_t randomindex[4];
// Shared by qx_sys_getfiletmp and qx_sys_getnametmp, so a number drawn by one is skipped by the
// other.
int32_t tmpcounter;

// A fixed permutation of 0..255 that drives the generator.
const uint8_t randomtable[256] = {
    220, 154, 233, 117, 219, 125, 242, 229, 181, 173, 213, 9,   10,  236, 6,   195, 26,  250, 235, 212, 226, 248,
    223, 12,  245, 239, 34,  106, 73,  241, 90,  243, 83,  43,  46,  63,  66,  99,  96,  39,  123, 251, 62,  92,
    65,  78,  209, 33,  234, 103, 238, 153, 185, 158, 194, 193, 201, 32,  221, 254, 167, 161, 94,  87,  81,  228,
    119, 159, 64,  134, 85,  147, 253, 22,  192, 1,   160, 70,  111, 49,  129, 89,  69,  141, 88,  237, 246, 122,
    184, 109, 127, 121, 143, 108, 133, 168, 162, 200, 126, 38,  82,  68,  36,  13,  107, 20,  115, 249, 232, 139,
    163, 217, 175, 205, 165, 190, 97,  191, 166, 17,  178, 152, 144, 179, 102, 67,  59,  101, 23,  4,   2,   0,
    28,  56,  19,  25,  40,  3,   58,  21,  155, 91,  95,  77,  252, 30,  14,  177, 137, 5,   203, 164, 183, 207,
    215, 172, 216, 156, 16,  189, 145, 174, 202, 222, 224, 149, 120, 151, 188, 150, 148, 211, 208, 210, 182, 231,
    198, 196, 218, 35,  146, 18,  170, 157, 128, 176, 214, 225, 61,  255, 93,  124, 53,  247, 104, 240, 37,  52,
    41,  180, 44,  131, 169, 140, 112, 199, 138, 197, 135, 116, 132, 29,  206, 244, 130, 80,  227, 110, 48,  11,
    72,  8,   114, 204, 98,  71,  105, 47,  50,  31,  86,  27,  230, 7,   54,  118, 15,  113, 75,  45,  51,  24,
    186, 79,  60,  100, 187, 84,  142, 171, 74,  76,  55,  42,  57,  136};

const char* const kLogFile = "console.log";
const char* const kLogKey = "morvatin_logfile";
const char* const kPackKey = "morvatin_pack";

// The offset counts bytes, whatever the width of the value accessed, and may be negative.
const uint8_t* at(const void* address, int32_t offset) { return static_cast<const uint8_t*>(address) + offset; }
uint8_t* at(void* address, int32_t offset) { return static_cast<uint8_t*>(address) + offset; }

// Appends a text that may be null (then nothing).
void appendtext(char* text, const char* source) {
  if (source) qx_str_append(text, source);
}

}  // namespace

// ---- Lifecycle ----

// The pool's workers read the record (its pool reference) under the driver
// lock: the record is replaced under it too. A pool that existed is
// forgotten; its workers stay paused, or end when they next look for it.
void qx_sys_install() {
  // Saved on the stack because the reset below clears the record in place when a later install
  // reuses it.
  char commandline[512];
  std::memcpy(commandline, S->commandline, sizeof commandline);
  qx_tsysstate* record = S;
  // Allocates while the boot record is still in use; later installs keep the same block, so a
  // command line address a script already holds stays valid. If the allocation fails the boot
  // record stays, and the next install tries again.
  if (S == &boot) {
    // Kept for the whole run: nothing gives it back.
    if (void* m = qx_driver_memalloc(sizeof(qx_tsysstate))) record = static_cast<qx_tsysstate*>(m);
  }
  qx_driver_threadlock();
  S = record;
  *S = qx_tsysstate{};
  std::memcpy(S->commandline, commandline, sizeof commandline);
  // Debug mode is on after each install, so a mode set earlier has to be set again.
  S->debugmode = 1;
  qx_driver_threadunlock();
}

// Releases nothing: the record stays readable after uninstall.
void qx_sys_uninstall() {}

// ---- Command line ----

char* qx_sys_getcommandline() { return S->commandline; }
void qx_sys_setcommandline(const char* text) { qx_str_copy(S->commandline, text); }

// ---- Byte order ----

void qx_sys_invertdata(void*, int32_t) {}

// Reverses the block as a whole, not element by element: bytes 1 2 3 4 become 4 3 2 1, so an array
// of 16-bit values would also have its elements reordered. An odd size leaves the middle byte in
// place; a size of 1 or less changes nothing.
void qx_sys_forceinvertdata(void* address, int32_t size) {
  if (!address) return;
  uint8_t* b = static_cast<uint8_t*>(address);
  for (int32_t k = 0; k < size / 2; ++k) {
    uint8_t t = b[k];
    b[k] = b[size - 1 - k];
    b[size - 1 - k] = t;
  }
}

// ---- Random numbers ----

void qx_sys_initrandom(int32_t seed) {
  // Just the low byte of the seed counts: 0 and 256 start the same sequence, and seed 0 restores
  // the state at program start.
  for (int32_t& i : randomindex) i = seed & 255;
}

// Four table walks are chained: the first index advances by 1, and each later one advances by the
// byte just read plus a constant. The low byte of the result therefore runs through the table in
// order and repeats every 256 calls, while the upper bytes depend on the earlier walks. The & 255
// keeps the indices inside the table.
uint32_t qx_sys_getrandom() {
  randomindex[0] = (randomindex[0] + 1) & 255;
  uint32_t b0 = randomtable[randomindex[0]];
  randomindex[1] = (randomindex[1] + static_cast<int32_t>(b0) + 3) & 255;
  uint32_t b1 = randomtable[randomindex[1]];
  randomindex[2] = (randomindex[2] + static_cast<int32_t>(b1) + 7) & 255;
  uint32_t b2 = randomtable[randomindex[2]];
  randomindex[3] = (randomindex[3] + static_cast<int32_t>(b2) + 11) & 255;
  uint32_t b3 = randomtable[randomindex[3]];
  return b0 + (b1 << 8) + (b2 << 16) + (b3 << 24);
}

// The span is taken in 64 bits: b - a + 1 reaches 2^32 for the widest
// segment, which 32-bit arithmetic would overflow (and divide by zero).
int32_t qx_sys_getsegmentrandom(int32_t a, int32_t b) {
  // The ends may come in either order, and both can be returned.
  if (b < a) {
    int32_t t = a;
    a = b;
    b = t;
  }
  // For a = -2 and b = 3 the span is 6; a draw of 10 leaves remainder 4 and returns 2. With a
  // equal to b the span is 1 and the result is a, though a random number is still consumed.
  int64_t span = static_cast<int64_t>(b) - a + 1;
  int64_t r = static_cast<int64_t>(qx_sys_getrandom() & 0x7FFFFFFFu);
  return static_cast<int32_t>(a + r % span);
}

// ---- Frame time ----

void qx_sys_forcetimer(float ms) {
  // Both forms are stored from the same value so the integer and float getters describe one frame
  // time.
  S->forcedtime = qx_ftoi(ms);
  S->forcedftime = ms;
}

int32_t qx_sys_getforcedtimer() { return S->forcedtime; }
float qx_sys_getforcedftimer() { return S->forcedftime; }

// ---- CRC and temporary names ----

uint32_t qx_sys_getcrc(uint32_t crc, int32_t byte) { return qx_crctable_step(crc, static_cast<uint32_t>(byte)); }

// With the counter at 7 this writes "f7.tmp" and leaves 8. A null text still uses up a number, and
// no check is made for an existing file of that name.
void qx_sys_getfiletmp(char* text) {
  if (text) {
    qx_str_copy(text, "f");
    qx_str_appenddec(text, tmpcounter);
    qx_str_append(text, ".tmp");
  }
  ++tmpcounter;
}

// The returned number is one above the one in the text: "n7" comes back with 8.
int32_t qx_sys_getnametmp(char* text) {
  if (text) {
    qx_str_copy(text, "n");
    qx_str_appenddec(text, tmpcounter);
  }
  return ++tmpcounter;
}

// ---- Log switch ----

void qx_sys_enablelog() {
  // The flag is what qx_sys_islogenabled reads; the settings key is a mirror, written when
  // settings are attached. Attaching settings later does not copy the key into the flag or the
  // flag into the key.
  S->flags |= QX_SYS_LOGENABLED;
  if (S->field) qx_field_setnamedkeyvalue(S->field, kLogKey, "1");
}

void qx_sys_disablelog() {
  S->flags &= ~QX_SYS_LOGENABLED;
  if (S->field) qx_field_setnamedkeyvalue(S->field, kLogKey, "0");
}

int32_t qx_sys_islogenabled() { return (S->flags & QX_SYS_LOGENABLED) ? 1 : 0; }

// Removes the log file whether or not logging is enabled.
void qx_sys_clearlog() { qx_file_kill(kLogFile); }

// ---- Settings, pack level, debug mode ----

qx_tfield* qx_sys_getfield() { return S->field; }
// Keeps the reference without taking ownership; install drops it, so it must be set again
// afterwards.
void qx_sys_setfield(qx_tfield* field) { S->field = field; }

// Without settings the level is 0; with settings the lookup gets -1 as its fallback, which lets a
// caller tell the two cases apart.
int32_t qx_sys_getpack() { return S->field ? qx_field_getnamedkeyint(S->field, kPackKey, -1) : 0; }

// The level lives solely in the settings, as decimal text; without settings the call is ignored.
void qx_sys_setpack(int32_t level) {
  if (!S->field) return;
  char text[512];
  qx_str_inttodec(text, level);
  qx_field_setnamedkeyvalue(S->field, kPackKey, text);
}

int32_t qx_sys_getdebugmode() { return S->debugmode; }
void qx_sys_setdebugmode(int32_t mode) { S->debugmode = mode; }

// ---- Assertion and progress ----

void qx_sys_assert(const char* message, const char* file, int32_t line) {
  // The message and file may be null, which leaves just their labels. The function returns to its
  // caller, so execution continues after a failed assertion.
  char messageline[512], fileline[512], joined[512];
  qx_str_copy(messageline, "Message: ");
  appendtext(messageline, message);
  qx_str_copy(fileline, "File: ");
  appendtext(fileline, file);
  qx_str_append(fileline, ", line ");
  qx_str_appenddec(fileline, line);

  qx_winbox_printdirectconsol("Assertion error", 0);
  qx_winbox_printdirectconsol("---------------", 0);
  qx_winbox_printdirectconsol(messageline, 0);
  qx_winbox_printdirectconsol(fileline, 0);

  qx_str_copy(joined, "Assertion error: ");
  qx_str_append(joined, messageline);
  qx_str_append(joined, " ");
  qx_str_append(joined, fileline);
  // With debug mode 0 the console lines above are the whole report, and nothing waits for the
  // user.
  if (!S->debugmode) return;
  qx_driver_messagebox(joined);
  // In console mode the click prompt and the wait that follows it are skipped.
  if (qx_driver_isconsolemode()) return;
  qx_winbox_printdirectconsol("Click to continue or exit program...", 0);
  qx_winbox_directconsol();
}

// The script class and the native callback are independent: either may be null to leave that side
// out, and both run when both are set.
void qx_sys_setprogressbar(qx_tkesclass* c, int32_t label, qx_tsysprogresscallback callback) {
  S->progressclass = c;
  S->progresslabel = label;
  S->progresscallback = callback;
}

// Runs the script side first, then the native callback. The return value comes from the native
// callback alone, and is 0 without one.
int32_t qx_sys_launchprogressbar(const char* text) {
  if (S->progressclass) {
    // Scripts address only arena memory: a text from elsewhere (a literal,
    // a stack buffer) goes through an engine block for the run.
    char* copy = nullptr;
    if (text && !qx_is32(text)) {
      copy = static_cast<char*>(qx_mem_alloc(512, kSource, __LINE__));
      if (copy) qx_str_copy(copy, text);
    }
    // Arena text is passed as it is, other text through the copy. A null text or a failed
    // allocation pushes null, so the script still runs with its one argument.
    const char* pushed = copy ? copy : (text && qx_is32(text) ? text : nullptr);
    qx_keshook_pushvoid(qx_to32(pushed));
    qx_keshook_execute(S->progressclass, S->progresslabel, 0, 0.0f, 0);
    // Freed as soon as the script returns, so a script must not keep the address it was given.
    if (copy) qx_mem_dealloc(copy, kSource, __LINE__);
  }
  return S->progresscallback ? S->progresscallback(text) : 0;
}

// ---- Worker pool reference ----

qx_txarray* qx_sys_getworkerpool() { return S->workerpool; }
void qx_sys_setworkerpool(qx_txarray* pool) { S->workerpool = pool; }

// ---- Typed memory access ----

int32_t qx_sys_getint8(const void* address, int32_t offset) {
  // A null base reads as 0, as in the other getters; the check covers the base, not base plus
  // offset. The cast extends the sign: byte 0xFF gives -1 here and 255 from qx_sys_getuint8.
  return address ? static_cast<int8_t>(*at(address, offset)) : 0;
}
void qx_sys_setint8(void* address, int32_t offset, int32_t value) {
  // Stores the low 8 bits: 300 is written as 44.
  if (address) *at(address, offset) = static_cast<uint8_t>(value);
}
int32_t qx_sys_getuint8(const void* address, int32_t offset) { return address ? *at(address, offset) : 0; }

int32_t qx_sys_getint16(const void* address, int32_t offset) {
  return address ? static_cast<int16_t>(qx_rd16(at(address, offset))) : 0;
}
void qx_sys_setint16(void* address, int32_t offset, int32_t value) {
  if (address) qx_wr16(at(address, offset), static_cast<uint32_t>(value));
}
int32_t qx_sys_getuint16(const void* address, int32_t offset) { return address ? qx_rd16(at(address, offset)) : 0; }

int32_t qx_sys_getint32(const void* address, int32_t offset) {
  return address ? static_cast<int32_t>(qx_rd32(at(address, offset))) : 0;
}
void qx_sys_setint32(void* address, int32_t offset, int32_t value) {
  if (address) qx_wr32(at(address, offset), static_cast<uint32_t>(value));
}
uint32_t qx_sys_getuint32(const void* address, int32_t offset) { return address ? qx_rd32(at(address, offset)) : 0; }

// Reads just the 4 bytes at the offset; the matching setter likewise leaves the next four
// unchanged.
int32_t qx_sys_getint64(const void* address, int32_t offset) { return qx_sys_getint32(address, offset); }
void qx_sys_setint64(void* address, int32_t offset, int32_t value) { qx_sys_setint32(address, offset, value); }
uint32_t qx_sys_getuint64(const void* address, int32_t offset) { return qx_sys_getuint32(address, offset); }

int32_t qx_sys_getint(const void* address, int32_t offset) { return qx_sys_getint32(address, offset); }
void qx_sys_setint(void* address, int32_t offset, int32_t value) { qx_sys_setint32(address, offset, value); }

// Pointers are stored in memory as 32-bit words, so a slot takes 4 bytes even where native
// pointers are 8.
void* qx_sys_getvoid(const void* address, int32_t offset) {
  return address ? qx_from32(qx_rd32(at(address, offset))) : nullptr;
}
void qx_sys_setvoid(void* address, int32_t offset, const void* value) {
  if (address) qx_wr32(at(address, offset), qx_to32(value));
}

float qx_sys_getfloat16(const void* address, int32_t offset) {
  return address ? qx_sys_float16tofloat32(qx_rd16(at(address, offset))) : 0.0f;
}
// The converted half is returned even for a null address, when nothing is written.
int32_t qx_sys_setfloat16(void* address, int32_t offset, float value) {
  int32_t half = qx_sys_float32tofloat16(value);
  if (address) qx_wr16(at(address, offset), static_cast<uint32_t>(half));
  return half;
}

float qx_sys_getfloat32(const void* address, int32_t offset) { return address ? qx_rdf32(at(address, offset)) : 0.0f; }
void qx_sys_setfloat32(void* address, int32_t offset, float value) {
  if (address) qx_wrf32(at(address, offset), value);
}

float qx_sys_getfloat64(const void* address, int32_t offset) {
  if (!address) return 0.0f;
  // The word at the offset is the low half and the one at offset + 4 the high half, the order
  // qx_sys_setfloat64 writes. Narrowing to float can lose precision, but a value stored by that
  // setter comes back unchanged, NaNs aside.
  uint64_t bits = qx_rd32(at(address, offset)) | (static_cast<uint64_t>(qx_rd32(at(address, offset + 4))) << 32);
  double d;
  std::memcpy(&d, &bits, 8);
  return static_cast<float>(d);
}
void qx_sys_setfloat64(void* address, int32_t offset, float value) {
  if (!address) return;
  double d = value;
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  qx_wr32(at(address, offset), static_cast<uint32_t>(bits));
  qx_wr32(at(address, offset + 4), static_cast<uint32_t>(bits >> 32));
}

float qx_sys_getfloat(const void* address, int32_t offset) { return qx_sys_getfloat32(address, offset); }
void qx_sys_setfloat(void* address, int32_t offset, float value) { qx_sys_setfloat32(address, offset, value); }

// Plain address arithmetic, defined for a null address as well.
void* qx_sys_getaddress(void* address, int32_t offset) {
  return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) +
                                 static_cast<uintptr_t>(static_cast<intptr_t>(offset)));
}

// ---- Numbers ----

float qx_sys_fabsolute(float value) { return value < 0.0f ? -value : value; }

int32_t qx_sys_iabsolute(int32_t value) {
  // The unsigned subtraction avoids signed overflow: the lowest int32_t has no positive
  // counterpart and comes back as itself.
  return value < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
}

// Extra mantissa bits are cut off, not rounded. For -2.5 the sign is 0x8000, the exponent 128 -
// 112 = 16 and the mantissa 0x100, giving 0xC100.
int32_t qx_sys_float32tofloat16(float value) {
  uint32_t f = qx_fbits(value);
  uint32_t s = (f >> 16) & 0x8000u;
  // 112 is the difference between the exponent biases, 127 and 15.
  int32_t e = static_cast<int32_t>((f >> 23) & 255u) - 112;
  uint32_t m = f & 0x7FFFFFu;
  // Too small for a normal half: the implicit leading 1 is made explicit and shifted down into a
  // subnormal. 2^-15 has e = 0 and gives 0x200. Below e = -10 the result is plain 0, without the
  // sign.
  if (e <= 0) {
    if (e < -10) return 0;
    return static_cast<int32_t>(s | (((m | 0x800000u) >> (1 - e)) >> 13));
  }
  // 143 is 255 - 112, the exponent of infinities and NaNs; it must be tested before the overflow
  // case below, which would turn a NaN into infinity.
  if (e == 143) {
    if (!m) return static_cast<int32_t>(s | 0x7C00u);
    if (m >> 13) return static_cast<int32_t>(s | 0x7C00u | (m >> 13));
    return static_cast<int32_t>(s | 0x7C01u);  // a NaN whose payload sits below half precision stays a NaN
  }
  // Finite but out of range becomes infinity: 65536 has e = 31. The largest finite half, 65504,
  // has e = 30.
  if (e > 30) return static_cast<int32_t>(s | 0x7C00u);
  return static_cast<int32_t>(s | (static_cast<uint32_t>(e) << 10) | (m >> 13));
}

// Bits above the low 16 are ignored. Half precision fits inside single precision, so finite values
// convert exactly.
float qx_sys_float16tofloat32(int32_t half) {
  uint32_t h = static_cast<uint32_t>(half);
  uint32_t s = (h >> 15) & 1u;
  uint32_t e = (h >> 10) & 31u;
  uint32_t m = h & 0x3FFu;
  if (e == 0) {
    if (!m) return qx_bitsf(s << 31);
    // Normalizes a subnormal by shifting until the leading 1 reaches bit 10; the zero case has
    // already returned, so the loop ends. Half 0x0001 takes 10 shifts and gets exponent 113 - 10 =
    // 103, which is 2^-24.
    uint32_t k = 0;
    while (!(m & 0x400u)) {
      m <<= 1;
      ++k;
    }
    m &= 0x3FFu;
    return qx_bitsf((s << 31) | ((113u - k) << 23) | (m << 13));
  }
  // A zero mantissa stays infinity, and a NaN keeps its payload in the top mantissa bits.
  if (e == 31) return qx_bitsf((s << 31) | 0x7F800000u | (m << 13));
  return qx_bitsf((s << 31) | ((e + 112u) << 23) | (m << 13));
}

// ---- Script operations ----

int32_t qx_sys_ginstall(qx_tkesclass* c) {
  // Binds the operations named in QX_SYS_GFUNCS to the class; the return value is 0 whatever the
  // binding does.
  QX_KES_BIND(c, QX_SYS_GFUNCS);
  return 0;
}
