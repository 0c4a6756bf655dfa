// Packed files: every method round-trips through a file whose header the
// Python checker reads on its own; damaged headers and streams give null.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qx_mem.h"
#include "qx_packfile.h"
#include "qx_test_files.h"
#include "qx_types.h"

namespace {

// The buffer starts non-null and the size at -1, so a load that leaves either untouched cannot
// pass for a failure that cleared them: a null buffer must come with size 0. The bytes are copied
// out before the buffer is released, so callers own nothing but the vector.
std::vector<uint8_t> loadfile(const char* path, int32_t* result, char* name = nullptr) {
  void* buffer = reinterpret_cast<void*>(1);
  int32_t size = -1;
  *result = qx_packfile_load(path, name, &buffer, &size);
  std::vector<uint8_t> v;
  if (buffer) v.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
  else EXPECT_EQ(size, 0);
  qx_mem_dealloc(buffer, __FILE__, __LINE__);
  return v;
}

}  // namespace

TEST(qx_packfile, every_method_round_trips) {
  qx_test_folder dir;
  std::string text;
  for (int i = 0; i < 300; ++i) text += "the quick brown fox " + std::to_string(i % 17) + "\n";
  // Repetitive text, noise, one long run and no bytes at all: each goes through methods 0 to 5.
  const std::vector<uint8_t> inputs[] = {qx_test_bytes(text), qx_test_noise(5000, 1), std::vector<uint8_t>(700, 'z'), {}};
  for (const auto& data : inputs)
    for (int32_t method = 0; method <= 5; ++method) {
      // The twenty-character name comes back cut to fifteen, since the header's sixteen name bytes
      // include the terminator.
      ASSERT_EQ(qx_packfile_save("p.pak", "twenty characters!!!", data.data(), method, int32_t(data.size())), 0);
      int status = -1;
      std::string check = qx_test_chunkcheck("pakf p.pak", &status);
      ASSERT_EQ(status, 0) << check;
      EXPECT_EQ(check.rfind("pakf twenty characte " + std::to_string(method) + " ", 0), 0u) << check;
      // Method 0 must print the data size followed by another field, the other methods as the last
      // one on the line.
      EXPECT_NE(check.find(" " + std::to_string(data.size()) + (method ? "\n" : " ")), std::string::npos) << check;
      if (data.size() == 5000) qx_test_fuzzseed("packfile", "m" + std::to_string(method), qx_test_readfile("p.pak"));
      char name[512];
      // Filled with 'q', so the name compares equal below only if the loader wrote its own
      // terminator.
      std::memset(name, 'q', sizeof name);
      int32_t result = -1;
      EXPECT_EQ(loadfile("p.pak", &result, name), data) << "method " << method;
      EXPECT_EQ(result, 0);
      EXPECT_STREQ(name, "twenty characte");
    }
  // An empty buffer stored as such is exactly the header.
  ASSERT_EQ(qx_packfile_save("e.pak", "e", nullptr, 0, 0), 0);
  std::vector<uint8_t> empty = qx_test_readfile("e.pak");
  ASSERT_EQ(empty.size(), 36u);
  // The size at offset 4 counts the header too, hence 36 with no data behind it.
  EXPECT_EQ(qx_rd32(empty.data() + 4), 36u);
  EXPECT_EQ(qx_packfile_save("x.pak", "x", "abc", 6, 3), -1);
  EXPECT_TRUE(qx_test_readfile("x.pak").empty());
}

TEST(qx_packfile, damaged_files_load_nothing) {
  qx_test_folder dir;
  std::vector<uint8_t> data = qx_test_noise(2000, 4);
  ASSERT_EQ(qx_packfile_save("good.pak", "good", data.data(), 5, 2000), 0);
  const std::vector<uint8_t> good = qx_test_readfile("good.pak");
  // Each call changes one 32-bit field of a fresh copy: offset 0 holds the tag, 24 the method, 28
  // the packed size and 32 the unpacked size.
  auto patch = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> f = good;
    qx_wr32(f.data() + at, v);
    return f;
  };
  std::vector<uint8_t> cut(good.begin(), good.end() - 10), flipped = good;
  // Offsets 40 and 41 lie behind the 36-byte header, so the header stays valid and just the packed
  // stream is damaged.
  flipped[40] ^= 0x5A;
  flipped[41] ^= 0xA5;
  struct row { const char* what; std::vector<uint8_t> bytes; };
  const row rows[] = {
      {"not PAKF", patch(0, 0x46414B51)},
      {"unknown method", patch(24, 7)},
      {"negative method", patch(24, 0xFFFFFFFF)},
      {"packed size past the file", patch(28, 100000)},
      {"negative unpacked size", patch(32, 0x80000000)},
      {"absurd unpacked size", patch(32, 0x7FFFFFFF)},
      {"unpacked size too large for the stream", patch(32, 2500)},
      {"stored block of another size", patch(24, 0)},
      {"file cut short", cut},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
      {"damaged stream", flipped},
  };
  for (const row& r : rows) {
    qx_test_writefile("bad.pak", r.bytes);
    qx_test_fuzzseed("packfile", std::string("bad_") + std::to_string(&r - rows), r.bytes);
    char name[512] = "untouched";
    int32_t result = 0;
    std::vector<uint8_t> got = loadfile("bad.pak", &result, name);
    if (result == 0) {
      // A flipped bit may still decode; then it must decode to the full size.
      EXPECT_EQ(got.size(), 2000u) << r.what;
    } else {
      EXPECT_TRUE(got.empty()) << r.what;
      EXPECT_STREQ(name, "untouched") << r.what;
    }
    // Row 10 is the damaged stream; every other row must fail with exactly -1.
    EXPECT_TRUE(result == -1 || &r == &rows[10]) << r.what;
  }
  int32_t result = 0;
  EXPECT_TRUE(loadfile("missing.pak", &result).empty());
  EXPECT_EQ(result, -1);
}
