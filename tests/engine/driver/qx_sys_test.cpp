/*
 * Exercises the system layer: the random generator, half-float conversion, raw memory accessors,
 * temporary names, engine settings, progress reports and assertions. The C functions keep their
 * state between calls, so tests reseed, reinstall or read the current counter before they check
 * exact results. Random sequences and half-float decoding are compared with the output of Python
 * scripts, read line by line in the order the cases were produced. The last two tests assemble
 * small script classes, let the engine run them and read the result from the script machine's
 * variables. There the script machine and the class must be set up before the call that runs them.
 */
#include "qx_sys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qx_driver.h"
#include "qx_dsp.h"
#include "qx_field.h"
#include "qx_kes.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_sys.hpp"
#include "qx_test_kes.h"
#include "qx_test_files.h"
#include "qx_test_kesasm.h"
#include "qx_test_python.h"
#include "qx_types.h"
#include "qx_winbox.h"

TEST(qx_sys, random_sequence_starts_at_the_fixed_value) {
  // Index state 0 is the state at program start.
  qx_sys_initrandom(0);
  uint32_t first = qx_sys_getrandom();
  EXPECT_EQ(first, 0x07DE9C9Au);
  uint32_t second = qx_sys_getrandom();
  // A seed counts only modulo 256.
  qx_sys_initrandom(256);
  EXPECT_EQ(qx_sys_getrandom(), first);
  EXPECT_EQ(qx_sys_getrandom(), second);
  qx_sys_initrandom(-256);
  // -256 is also 0 modulo 256, so a negative seed lands on the same state instead of indexing
  // below it.
  EXPECT_EQ(qx_sys_getrandom(), first);
  // Different seeds give different sequences; every byte value appears.
  qx_sys_initrandom(1);
  EXPECT_NE(qx_sys_getrandom(), first);
  std::set<uint32_t> low;
  // The draws continue from seed 1, so the set is the same on every run and the check for all 256
  // low bytes cannot fail by chance.
  for (int i = 0; i < 4096; ++i) low.insert(qx_sys_getrandom() & 0xFF);
  EXPECT_EQ(low.size(), 256u);
}

// Covers equal bounds, bounds given in reverse order and spans too wide for 32-bit signed
// arithmetic. Both bounds belong to the range.
TEST(qx_sys, segment_random_stays_in_range_for_every_span) {
  EXPECT_EQ(qx_sys_getsegmentrandom(5, 5), 5);
  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    int32_t v = qx_sys_getsegmentrandom(10, 1);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 10);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 10u);
  struct span {
    int32_t a, b;
  };
  // Spans of 2^31 and more: the widest one used to wrap to a zero divisor.
  const span wide[] = {{INT32_MIN, INT32_MAX}, {0, INT32_MAX}, {-1, INT32_MAX}, {INT32_MIN, 0}, {INT32_MAX, INT32_MIN}};
  for (const span& s : wide) {
    int32_t lo = s.a < s.b ? s.a : s.b, hi = s.a < s.b ? s.b : s.a;
    for (int i = 0; i < 200; ++i) {
      qx_sys_initrandom(i);
      // The segment draw uses only the low 31 bits of one random value. Reseeding with the same i
      // before the segment call makes it consume the very value held in r, so the result can be
      // predicted exactly.
      uint32_t r = qx_sys_getrandom() & 0x7FFFFFFFu;
      qx_sys_initrandom(i);
      int32_t v = qx_sys_getsegmentrandom(s.a, s.b);
      EXPECT_GE(v, lo);
      EXPECT_LE(v, hi);
      // The span is computed in 64 bits because hi - lo + 1 can reach 2^32. For INT32_MIN to
      // INT32_MAX the divisor is 2^32 and r stays below 2^31, so the remainder is r itself and the
      // result runs from INT32_MIN to -1; the upper half of so wide a span is not reached.
      int64_t want = lo + static_cast<int64_t>(r) % (static_cast<int64_t>(hi) - lo + 1);
      EXPECT_EQ(v, want);
    }
  }
}

// The generator against its plain reference (qx_random_reference.py), which
// the particle and actor tests also draw their expected values from: whole
// sequences after several seeds, and segment draws.
TEST(qx_sys, random_sequences_match_the_reference) {
  // The seed is held twice: as text for the reference's JSON input and as the number for the
  // engine. Both must name the same state; the text null is paired with engine seed 0.
  struct draw {
    const char* seed;
    int32_t seedvalue;
    int32_t a, b;  // a segment when a != b
  };
  const draw draws[] = {{"null", 0, 0, 0}, {"1", 1, 0, 0},   {"2", 2, 0, 0},   {"255", 255, 0, 0},
                        {"-7", -7, 0, 0},  {"3", 3, -4, 3},  {"9", 9, 10, 1}, {"40", 40, -100000, 100000}};
  const int count = 600;
  std::string input;
  for (const draw& d : draws) {
    // Each draw becomes one JSON object on its own line, for example {"seed": 3, "count": 600,
    // "segment": [-4, 3]}. The segment entry is left out when a equals b, which asks for raw
    // values.
    input += std::string("{\"seed\": ") + d.seed + ", \"count\": " + std::to_string(count);
    if (d.a != d.b) input += ", \"segment\": [" + std::to_string(d.a) + ", " + std::to_string(d.b) + "]";
    input += "}\n";
  }
  std::ifstream f(qx_test_sourcepath("support/qx_random_reference.py"));
  std::stringstream script;
  script << f.rdbuf();
  bool ok = false;
  std::string out = qx_test_python(script.str(), input, &ok);
  ASSERT_TRUE(ok) << out;
  std::istringstream lines(out);
  for (const draw& d : draws) {
    std::string want;
    ASSERT_TRUE(std::getline(lines, want)) << "the reference answered fewer lines";
    qx_sys_initrandom(d.seedvalue);
    std::string got = "[";
    for (int i = 0; i < count; ++i) {
      // 64 bits hold both kinds of value: raw draws up to 0xFFFFFFFF must print as positive
      // numbers, while segment draws may be negative.
      int64_t v = d.a != d.b ? qx_sys_getsegmentrandom(d.a, d.b) : static_cast<int64_t>(qx_sys_getrandom());
      got += (i ? ", " : "") + std::to_string(v);
    }
    got += "]";
    // The whole line is compared as text, so the brackets and the comma with one space built above
    // must match the way Python prints a list.
    EXPECT_EQ(got, want) << "seed " << d.seed;
  }
}

// Every half-precision value against Python's own half-precision codec.
TEST(qx_sys, half_floats_against_python) {
  // Prints one line for each 16-bit pattern: the decimal value of the equivalent 32-bit float's
  // bits, or nan. For 0x3C00, which is 1.0, the line is 1065353216, or 0x3F800000.
  const char* script = R"PY(
import struct, math
for h in range(65536):
    f = struct.unpack('<e', struct.pack('<H', h))[0]
    if math.isnan(f): print('nan')
    else: print(struct.unpack('<I', struct.pack('<f', f))[0])
)PY";
  bool ok = false;
  std::string out = qx_test_python(script, "", &ok);
  ASSERT_TRUE(ok) << out;
  std::istringstream lines(out);
  std::string line;
  for (int32_t h = 0; h < 65536; ++h) {
    ASSERT_TRUE(std::getline(lines, line));
    float f = qx_sys_float16tofloat32(h);
    // NaNs are checked by kind only, since the script prints no payload for them. The trip to 16
    // bits and back must still give a NaN and not an infinity.
    if (line == "nan") {
      EXPECT_TRUE(std::isnan(f)) << h;
      EXPECT_TRUE(std::isnan(qx_sys_float16tofloat32(qx_sys_float32tofloat16(f)))) << h;
      continue;
    }
    // Comparing bits and not float values tells -0 from +0. Decoding 0x8000 must therefore keep
    // the sign, although encoding it again gives 0.
    EXPECT_EQ(qx_fbits(f), static_cast<uint32_t>(std::stoul(line))) << h;
    // Every representable value comes back to the same bits, except -0,
    // which is an underflow and drops its sign.
    EXPECT_EQ(qx_sys_float32tofloat16(f), h == 0x8000 ? 0 : h) << h;
  }
}

TEST(qx_sys, half_float_edges) {
  struct row {
    float in;
    int32_t half;
  };
  // Half precision has ten fraction bits, so the step above 1.0 is 2^-10. 1 + 3 * 2^-12 lies three
  // quarters of the way to the next value and still gives 0x3C00. The largest finite half is 65504
  // (0x7BFF), which 65519 is cut down to; 65536 becomes infinity. 2^-24 is the smallest subnormal,
  // and half of it becomes 0.
  const row rows[] = {
      {1.0f, 0x3C00},
      {-2.0f, 0xC000},
      {65536.0f, 0x7C00},
      {1e6f, 0x7C00},
      {-1e6f, 0xFC00},
      {-1e-10f, 0},  // underflow drops the sign
      {std::ldexp(1.0f, -25), 0},
      {std::ldexp(1.0f, -24), 0x0001},
      {1.0f + std::ldexp(1.0f, -11), 0x3C00},      // cut, not rounded
      {1.0f + 3 * std::ldexp(1.0f, -12), 0x3C00},  // cut, not rounded
      {65519.0f, 0x7BFF},
      {INFINITY, 0x7C00},
      {-INFINITY, 0xFC00},
  };
  for (const row& r : rows) EXPECT_EQ(qx_sys_float32tofloat16(r.in), r.half) << r.in;
  EXPECT_EQ(qx_sys_float16tofloat32(0x0001), std::ldexp(1.0f, -24));
  // A NaN whose payload lies below half precision stays a NaN.
  EXPECT_EQ(qx_sys_float32tofloat16(qx_bitsf(0x7F800001u)), 0x7C01);
  // The top ten of the 23 fraction bits are kept: 0x400000 shifted right by 13 is 0x200, which
  // with sign and exponent gives 0xFE00. The payload 1 in the case above shifts to 0, which would
  // read as infinity, so a low bit is set instead.
  EXPECT_EQ(qx_sys_float32tofloat16(qx_bitsf(0xFFC00000u)), 0xFE00);
  // Only the low 16 bits of the argument are read.
  EXPECT_EQ(qx_sys_float16tofloat32(0x13C00), 1.0f);
}

// Offsets count bytes and need no alignment. Setters keep just the low bits that fit the stored
// type, and signed and unsigned getters differ only in how they widen the same bytes.
TEST(qx_sys, typed_memory_access) {
  uint8_t b[16];
  std::memset(b, 0xFF, sizeof b);
  qx_sys_setint64(b, 0, 0);  // the low word only
  EXPECT_EQ(qx_sys_getint32(b, 0), 0);
  for (int i = 4; i < 8; ++i) EXPECT_EQ(b[i], 0xFF);
  EXPECT_EQ(qx_sys_getint64(b, 4), -1);
  // Bytes 8 to 15 are 0xFF as well, yet the result is 0xFFFFFFFF: the 64-bit getter delivers one
  // 32-bit word, matching the setter.
  EXPECT_EQ(qx_sys_getuint64(b, 4), 0xFFFFFFFFu);

  std::memset(b, 0, sizeof b);
  qx_sys_setint8(b, 1, 0x1FE);
  EXPECT_EQ(qx_sys_getint8(b, 1), -2);
  EXPECT_EQ(qx_sys_getuint8(b, 1), 0xFE);
  qx_sys_setint16(b, 3, 0x18001);  // unaligned, low 16 bits
  EXPECT_EQ(b[3], 0x01);
  EXPECT_EQ(b[4], 0x80);
  // The stored word is 0x8001, low byte first. Read as signed it is 0x8001 - 0x10000 = -32767.
  EXPECT_EQ(qx_sys_getint16(b, 3), -32767);
  EXPECT_EQ(qx_sys_getuint16(b, 3), 0x8001);
  qx_sys_setint32(b, 5, -5);
  EXPECT_EQ(qx_sys_getint32(b, 5), -5);
  EXPECT_EQ(qx_sys_getuint32(b, 5), 0xFFFFFFFBu);
  qx_sys_setint(b, 9, 0x01020304);
  EXPECT_EQ(b[9], 4);
  EXPECT_EQ(b[12], 1);
  EXPECT_EQ(qx_sys_getint(b, 9), 0x01020304);

  qx_sys_setfloat32(b, 2, 1.25f);
  EXPECT_EQ(qx_sys_getfloat32(b, 2), 1.25f);
  qx_sys_setfloat(b, 6, -3.5f);
  EXPECT_EQ(qx_sys_getfloat(b, 6), -3.5f);
  // The argument is a float widened to eight bytes, so the stored double equals 0.1f and not the
  // closer double 0.1. It is read back with memcpy because b + 1 is not aligned for a double.
  qx_sys_setfloat64(b, 1, 0.1f);
  double d;
  std::memcpy(&d, b + 1, 8);
  EXPECT_EQ(d, static_cast<double>(0.1f));
  EXPECT_EQ(qx_sys_getfloat64(b, 1), 0.1f);
  // The setter returns the 16-bit pattern it encoded, here 0xC000 for -2.0.
  EXPECT_EQ(qx_sys_setfloat16(b, 0, -2.0f), 0xC000);
  EXPECT_EQ(qx_sys_getuint16(b, 0), 0xC000);
  EXPECT_EQ(qx_sys_getfloat16(b, 0), -2.0f);

  // Pointers are stored as 4-byte script addresses.
  void* block = qx_driver_memalloc(16);
  ASSERT_NE(block, nullptr);
  // The stored pointer must be one that a 4-byte script address can express, so the test uses a
  // block from the driver's allocator and not the stack buffer b.
  qx_sys_setvoid(block, 4, block);
  EXPECT_EQ(qx_sys_getuint32(block, 4), qx_to32(block));
  EXPECT_EQ(qx_sys_getvoid(block, 4), block);
  qx_sys_setvoid(block, 8, nullptr);
  EXPECT_EQ(qx_sys_getvoid(block, 8), nullptr);
  qx_driver_memdealloc(block);
  EXPECT_EQ(qx_sys_getaddress(b, 5), static_cast<void*>(b + 5));
  EXPECT_EQ(qx_sys_getaddress(b + 5, -5), static_cast<void*>(b));

  // A null address reads 0 and writes nothing.
  EXPECT_EQ(qx_sys_getint8(nullptr, 3), 0);
  EXPECT_EQ(qx_sys_getuint32(nullptr, 3), 0u);
  EXPECT_EQ(qx_sys_getfloat64(nullptr, 0), 0.0f);
  EXPECT_EQ(qx_sys_getfloat16(nullptr, 0), 0.0f);
  EXPECT_EQ(qx_sys_getvoid(nullptr, 0), nullptr);
  qx_sys_setint32(nullptr, 0, 1);
  qx_sys_setfloat64(nullptr, 0, 1.0f);
  qx_sys_setvoid(nullptr, 0, nullptr);
  // The conversion result is returned even when there is no address to store it at.
  EXPECT_EQ(qx_sys_setfloat16(nullptr, 0, 1.0f), 0x3C00);
}

TEST(qx_sys, byte_order_and_crc_step) {
  struct row {
    std::string in, out;
  };
  // An odd length leaves the middle byte in place; one byte and no bytes at all must come through
  // unchanged.
  const row rows[] = {{"\x01\x02\x03", "\x03\x02\x01"}, {"abcd", "dcba"}, {"x", "x"}, {"", ""}};
  for (const row& r : rows) {
    std::string b = r.in;
    qx_sys_forceinvertdata(b.data(), static_cast<int32_t>(b.size()));
    EXPECT_EQ(b, r.out);
    std::string same = r.in;
    // The unforced call is expected to leave the data alone, where the forced one reverses it
    // whatever the byte order of the host.
    qx_sys_invertdata(same.data(), static_cast<int32_t>(same.size()));
    EXPECT_EQ(same, r.in);
  }
  qx_sys_forceinvertdata(nullptr, 4);

  const char data[] = "The quick brown fox \xE9\xFF";
  uint32_t crc = 0;
  // The loop stops before the terminating zero. The last two bytes are negative as int8_t, so a
  // step that sign-extended them into its arithmetic would part from the block function, which
  // must give the same sum when started from 0.
  for (size_t i = 0; i + 1 < sizeof data; ++i) crc = qx_sys_getcrc(crc, static_cast<int8_t>(data[i]));
  EXPECT_EQ(crc, qx_dsp_getcrc(data, sizeof data - 1));
}

TEST(qx_sys, temporary_names_share_one_counter) {
  char a[512], b[512], c[512];
  qx_sys_getfiletmp(a);
  // The return value is the counter after the name was taken. If a used k, b uses k + 1 and k + 2
  // is returned, which is the number c then gets.
  int32_t after = qx_sys_getnametmp(b);
  qx_sys_getfiletmp(c);
  int32_t k = std::atoi(a + 1);
  EXPECT_EQ(std::string(a), "f" + std::to_string(k) + ".tmp");
  EXPECT_EQ(std::string(b), "n" + std::to_string(k + 1));
  EXPECT_EQ(after, k + 2);
  EXPECT_EQ(std::string(c), "f" + std::to_string(k + 2) + ".tmp");
  qx_sys_getfiletmp(nullptr);  // nothing written, the counter still moves
  // c used k + 2 and the null call k + 3, so this call takes k + 4 and returns k + 5.
  EXPECT_EQ(qx_sys_getnametmp(nullptr), k + 5);
}

TEST(qx_sys, install_keeps_the_command_line_only) {
  qx_sys_setcommandline(std::string(600, 'c').c_str());
  // 600 characters are cut to 511, the most the command line holds.
  EXPECT_EQ(std::string(qx_sys_getcommandline()), std::string(511, 'c'));
  qx_sys_setcommandline("zerlan.exe -window");
  qx_sys_setdebugmode(2);
  qx_sys_forcetimer(16.7f);
  qx_sys_enablelog();
  int marker = 0;
  // The marker only supplies a non-null address to be stored and cleared; no sheet or pool lies
  // behind it. The log switch is turned on before this because with a sheet attached it also
  // writes a key into that sheet.
  qx_sys_setfield(reinterpret_cast<qx_tfield*>(&marker));
  qx_sys_setworkerpool(reinterpret_cast<qx_txarray*>(&marker));
  EXPECT_EQ(qx_sys_getforcedtimer(), 16);
  EXPECT_EQ(qx_sys_getforcedftimer(), 16.7f);
  // Install puts every setting checked below back to its default, with debug mode going to 1 and
  // not 0. The command line survives, so it can be set before the engine is installed.
  qx_sys_install();
  EXPECT_STREQ(qx_sys_getcommandline(), "zerlan.exe -window");
  EXPECT_EQ(qx_sys_getdebugmode(), 1);
  EXPECT_EQ(qx_sys_getforcedtimer(), 0);
  EXPECT_EQ(qx_sys_getforcedftimer(), 0.0f);
  EXPECT_EQ(qx_sys_islogenabled(), 0);
  EXPECT_EQ(qx_sys_getfield(), nullptr);
  EXPECT_EQ(qx_sys_getworkerpool(), nullptr);
  qx_sys_forcetimer(-2.9f);
  // The integer timer drops the fraction towards zero: 16.7 gives 16 and -2.9 gives -2, not -3.
  EXPECT_EQ(qx_sys_getforcedtimer(), -2);
  qx_sys_forcetimer(0.0f);
  EXPECT_EQ(qx_sys_getforcedtimer(), 0);
  qx_sys_setcommandline(nullptr);
  EXPECT_STREQ(qx_sys_getcommandline(), "");
}

// The pack level exists only as a key of the options sheet, so without a sheet a write is lost and
// a read gives 0. The log switch has its own state and works either way.
TEST(qx_sys, settings_without_a_sheet) {
  qx_sys_install();
  EXPECT_EQ(qx_sys_getpack(), 0);
  qx_sys_setpack(3);
  EXPECT_EQ(qx_sys_getpack(), 0);
  qx_sys_enablelog();
  EXPECT_EQ(qx_sys_islogenabled(), 1);
  qx_sys_disablelog();
  EXPECT_EQ(qx_sys_islogenabled(), 0);
}

// The two settings keys as the engine start adds them to the options sheet.
TEST(qx_sys, settings_sheet_keys) {
  qx_sys_install();
  qx_tfield* options = qx_field_new();
  ASSERT_NE(options, nullptr);
  qx_field_insertkey(options, "morvatin_debug", "1", "list(0,1,2)");
  qx_field_insertkey(options, "morvatin_logfile", "0", "bool");
  qx_field_insertkey(options, "morvatin_pack", "5", "int1limit(0,5)");
  qx_sys_setfield(options);
  EXPECT_EQ(qx_sys_getfield(), options);
  EXPECT_EQ(qx_sys_getpack(), 5);
  qx_sys_setpack(2);
  EXPECT_EQ(qx_sys_getpack(), 2);
  qx_sys_setpack(9);  // the key's control clamps it
  EXPECT_STREQ(qx_field_getnamedkeyvalue(options, "morvatin_pack"), "5");
  qx_sys_setpack(-3);
  // The control int1limit(0,5) bounds both ends: 9 was stored as 5, and -3 is stored as 0.
  EXPECT_EQ(qx_sys_getpack(), 0);
  qx_sys_enablelog();
  EXPECT_STREQ(qx_field_getnamedkeyvalue(options, "morvatin_logfile"), "1");
  qx_sys_disablelog();
  EXPECT_STREQ(qx_field_getnamedkeyvalue(options, "morvatin_logfile"), "0");

  // A sheet without the keys: the pack level reads 0, the switch still works.
  qx_tfield* bare = qx_field_new();
  qx_sys_setfield(bare);
  EXPECT_EQ(qx_sys_getpack(), 0);
  qx_sys_setpack(3);
  // Setting a value must not add a missing key to the sheet; the same holds for the log switch
  // below.
  EXPECT_EQ(qx_field_getnbkey(bare), 0);
  qx_sys_enablelog();
  EXPECT_EQ(qx_sys_islogenabled(), 1);
  EXPECT_EQ(qx_field_getnbkey(bare), 0);
  qx_sys_disablelog();

  // The header class hands out the sheet's one wrapper.
  qx_sys_setfield(options);
  qx_field* wrapper = qx_sys::getfield();
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->gethandle(), options);
  // Repeated calls must return the same object, since the wrapper belongs to the sheet and is not
  // made anew for each caller.
  EXPECT_EQ(qx_sys::getfield(), wrapper);
  qx_sys::setfield(nullptr);
  EXPECT_EQ(qx_sys::getfield(), nullptr);
  qx_sys::setfield(wrapper);
  EXPECT_EQ(qx_sys_getfield(), options);

  // The sheet is detached before it is freed, so the shared state keeps no pointer to released
  // memory. The wrapper must not be used after the sheet is gone either.
  qx_sys_setfield(nullptr);
  qx_field_free(bare);
  qx_field_free(options);  // deletes the wrapper with it
}

TEST(qx_sys, clearlog_deletes_the_log_of_the_current_directory) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes running at the same time out of each other's
  // directory.
  fs::path dir = fs::path(testing::TempDir()) / ("qx_sys_clearlog_" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::path previous = fs::current_path();
  fs::current_path(dir);
  std::ofstream("console.log") << "old line\n";
  std::ofstream("other.log") << "kept\n";
  qx_sys_clearlog();
  EXPECT_FALSE(fs::exists(dir / "console.log"));
  EXPECT_TRUE(fs::exists(dir / "other.log"));
  qx_sys_clearlog();  // no file: nothing happens
  // The working directory is restored before the removal, so the process is not left in a deleted
  // directory.
  fs::current_path(previous);
  fs::remove_all(dir);
}

TEST(qx_sys, progress_reaches_the_callback) {
  // Static, because a lambda that becomes a plain function pointer cannot capture a local
  // variable.
  static std::string seen;
  qx_sys_install();
  EXPECT_EQ(qx_sys_launchprogressbar("Loading base..."), 0);
  // With no class and label 0 only the callback runs, and its return value becomes the result of
  // the launch.
  qx_sys_setprogressbar(nullptr, 0, [](const char* text) -> int32_t {
    seen = text;
    return 7;
  });
  EXPECT_EQ(qx_sys_launchprogressbar("Loading base models..."), 7);
  EXPECT_EQ(seen, "Loading base models...");
}

TEST(qx_sys, absolute_values) {
  EXPECT_EQ(qx_sys_iabsolute(-5), 5);
  EXPECT_EQ(qx_sys_iabsolute(5), 5);
  // INT32_MIN has no positive counterpart in 32 bits, so it comes back unchanged and callers may
  // still receive a negative number.
  EXPECT_EQ(qx_sys_iabsolute(INT32_MIN), INT32_MIN);
  EXPECT_EQ(qx_sys_fabsolute(-2.5f), 2.5f);
  EXPECT_EQ(qx_sys_fabsolute(3.0f), 3.0f);
}

TEST(qx_sys, assertion_prints_and_returns) {
  // Reads the last lines of the console, oldest first. The newest line sits at the highest index,
  // and the buffer has one extra byte for the terminating zero.
  auto lastlines = [](int32_t count) {
    std::vector<std::string> lines;
    for (int32_t i = QX_WINBOX_CONSOLNBLINE - count; i < QX_WINBOX_CONSOLNBLINE; ++i) {
      char text[QX_WINBOX_CONSOLNBCHAR + 1];
      int32_t colour = -1;
      qx_winbox_getconsolline(i, text, &colour);
      lines.push_back(text);
    }
    return lines;
  };
  qx_winbox_consolinstall();
  qx_sys_install();
  qx_winbox_printdirectconsol("before", 0);

  qx_sys_setdebugmode(0);
  qx_sys_assert("boom", "sources/f.kes", 12);
  // The marker line printed first shows that debug mode 0 adds exactly four lines and no prompt.
  EXPECT_EQ(lastlines(5), (std::vector<std::string>{"before", "Assertion error", "---------------", "Message: boom",
                                                    "File: sources/f.kes, line 12"}));

  // In a debug mode the click prompt follows (the view returns on a click).
  qx_sys_setdebugmode(1);
  qx_sys_assert(nullptr, nullptr, -1);
  // Null texts print as empty and the line number is printed as given.
  EXPECT_EQ(lastlines(5), (std::vector<std::string>{"Assertion error", "---------------", "Message: ",
                                                    "File: , line -1", "Click to continue or exit program..."}));
  qx_winbox_consoluninstall();
}

// The progress class receives the text's address on its data stack; a text
// outside the script arena reaches it through an arena copy.
TEST(qx_sys, progress_runs_the_script_class_from_its_label) {
  qx_kes_install();
  qx_winbox_consolinstall();
  qx_sys_install();
  qx_sys_setdebugmode(0);
  std::string error;
  // Running from address 0 would end with -1. The label step takes the text's address from the
  // data stack, reads its first byte and ends with it, so the result shows both that the label was
  // used and which text arrived.
  qx_tkesclass* c = qx_test_kesasm("progress",
                                   "end -1\n"
                                   "label step\n"
                                   "dim p,void\n"
                                   "dim x,int\n"
                                   "pop p\n"
                                   "mov x,p.int8\n"
                                   "end x\n",
                                   &error);
  ASSERT_NE(c, nullptr) << error;
  int32_t label = qx_kes_getlabeladress(c, "step");
  // Address 0 holds the first instruction, so a label placed after it must be greater than 0.
  ASSERT_GT(label, 0);
  static int32_t calls;
  calls = 0;
  // Through the header class, which takes the class as the machine's object.
  qx_sys::setprogressbar(qx_kes::getparentclass(c), label, [](const char*) -> int32_t { return ++calls; });

  // The launch returns the callback's count, while the script's own result, the first letter of
  // the text, stays in the machine's result variable.
  EXPECT_EQ(qx_sys_launchprogressbar("Loading base..."), 1);
  EXPECT_EQ(qx_kes_getvariabledresult(), 'L');
  char* arena = static_cast<char*>(qx_mem_alloc(512, __FILE__, __LINE__));
  ASSERT_NE(arena, nullptr);
  qx_str_copy(arena, "Models");
  EXPECT_EQ(qx_sys_launchprogressbar(arena), 2);
  EXPECT_EQ(qx_kes_getvariabledresult(), 'M');
  qx_mem_dealloc(arena, __FILE__, __LINE__);

  // The class is detached before qx_kes_freeall, so a later progress call cannot run a freed
  // class. The callback goes too, which is why the count stays at 2.
  qx_sys::setprogressbar(nullptr, 0, nullptr);  // a null object clears the class
  EXPECT_EQ(qx_sys_launchprogressbar("Done"), 0);
  EXPECT_EQ(calls, 2);
  qx_kes_freeall();
  qx_winbox_consoluninstall();
}

// A script reads the command line through the address the binding hands it:
// after install the state record lies in the script arena.
TEST(qx_sys, script_reads_the_command_line) {
  qx_test_kesfresh fresh;
  qx_sys_setcommandline("Zerlan -window");
  qx_sys_install();
  qx_sys_setdebugmode(0);
  EXPECT_EQ(qx_is32(qx_sys_getcommandline()), 1);
  // The bound function leaves its result in $a0. The script stores that address in p and reads the
  // first byte through it, giving Z.
  qx_tkesclass* c = fresh.assemble("Line",
                                   "dim p, void\n"
                                   "dim x, int\n"
                                   "callcfunction qx_sys_getcommandline\n"
                                   "mov p, $a0\n"
                                   "mov x, p.int8\n"
                                   "end x\n");
  ASSERT_NE(c, nullptr);
  // Binds the system functions to the class; this must come before execution so that callcfunction
  // can find its target.
  qx_sys_ginstall(c);
  qx_kes_execute(c, 0, 0, 0.0f, 0);
  EXPECT_EQ(qx_kes_getvariabledresult(), 'Z');
  // p holds a 4-byte script address, which has to be turned back into a host pointer before it can
  // be read as text.
  EXPECT_STREQ(static_cast<const char*>(qx_from32(qx_kes_getvariablevoid(qx_kes_getnamedvariable(c, "p")))),
               "Zerlan -window");
}
