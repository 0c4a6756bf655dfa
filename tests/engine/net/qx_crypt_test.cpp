// The byte cipher: against a reference written in Python from the stream's
// definition, round trips over every byte value, and the cases that must
// leave a buffer alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qx_crypt.h"
#include "qx_test_python.h"

namespace {

// Since 7 is odd, i * 7 + 3 takes all 256 byte values once in each run of 256 indexes. The Python
// script rebuilds its data from the same formula, so the two must change together.
std::vector<uint8_t> allbytes(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

}  // namespace

TEST(qx_crypt, matches_python_reference_stream) {
  // Keys: plain, with bytes above 127, a single character, one longer than the buffer.
  const std::string keys[] = {"secret", "\xC3\xA9t\xE9\xFF\x80z", "k", std::string(300, 'x') + "\x90"};
  // The reference adds each key byte, read as signed, to a running sum and adds that sum to the
  // data byte. Key byte 0xC3 counts as -61, so the first data byte 3 becomes -58, kept as 198.
  std::string script =
      "import sys\n"
      "for line in sys.stdin.read().split('\\n'):\n"
      "    if not line: continue\n"
      "    key = bytes.fromhex(line)\n"
      "    data = bytes((i * 7 + 3) & 255 for i in range(1000))\n"
      "    s = 0; out = bytearray()\n"
      "    for i, b in enumerate(data):\n"
      "        k = key[i % len(key)]\n"
      "        s += k - 256 if k > 127 else k\n"
      "        out.append((b + s) & 255)\n"
      "    print(out.hex())\n";
  std::string input;
  for (const auto& k : keys) {
    // The unsigned char matters: a negative char would widen to ffffffc3 and be cut to "ff".
    for (unsigned char c : k) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", c);
      input += hex;
    }
    input += "\n";
  }
  bool ok = false;
  std::string out = qx_test_python(script, input, &ok);
  ASSERT_TRUE(ok) << out;
  // The script prints one line per key in input order, so pos steps through the output alongside
  // keys.
  size_t pos = 0;
  for (const auto& k : keys) {
    auto data = allbytes(1000);
    qx_crypt_encrypt(1000, data.data(), k.c_str(), 1);
    std::string hex;
    for (uint8_t b : data) {
      char h[3];
      std::snprintf(h, sizeof h, "%02x", b);
      hex += h;
    }
    size_t end = out.find('\n', pos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(hex, out.substr(pos, end - pos)) << "key of " << k.size() << " bytes";
    pos = end + 1;
    qx_crypt_decrypt(1000, data.data(), k.c_str(), 1);
    EXPECT_EQ(data, allbytes(1000));
  }
}

TEST(qx_crypt, single_character_key_shifts_by_multiples) {
  std::vector<uint8_t> data(600, 0);
  // Over zeros the output is the running sum itself: 200, then 144 (-112).
  qx_crypt_encrypt(600, data.data(), "\xC8", 1);  // k = -56
  for (int32_t i = 0; i < 600; ++i) EXPECT_EQ(data[i], static_cast<uint8_t>((i + 1) * -56)) << i;
}

TEST(qx_crypt, refusals_leave_the_buffer_alone) {
  // Non-positive counts, an empty or null key, and modes other than 1.
  struct { int32_t count; const char* key; int32_t mode; } cases[] = {
      {0, "key", 1}, {-5, "key", 1}, {16, "", 1}, {16, nullptr, 1}, {16, "key", 0}, {16, "key", 2}};
  for (auto c : cases) {
    auto data = allbytes(16);
    qx_crypt_encrypt(c.count, data.data(), c.key, c.mode);
    EXPECT_EQ(data, allbytes(16)) << c.count << " " << c.mode;
    qx_crypt_decrypt(c.count, data.data(), c.key, c.mode);
    EXPECT_EQ(data, allbytes(16));
  }
  qx_crypt_encrypt(16, nullptr, "key", 1);  // no buffer: nothing to touch
}

TEST(qx_crypt, deciphering_further_restores_only_the_enciphered_part) {
  auto data = allbytes(64);
  qx_crypt_encrypt(40, data.data(), "abc", 1);
  // The sum depends on key and position, not on the count, so the first 40 bytes come back. Byte
  // 40 was still plain 27; its sum, 4017 or 177 modulo 256, turns it into 106.
  qx_crypt_decrypt(64, data.data(), "abc", 1);
  auto want = allbytes(64);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 40, want.begin()));
  EXPECT_FALSE(std::equal(data.begin() + 40, data.end(), want.begin() + 40));
}
