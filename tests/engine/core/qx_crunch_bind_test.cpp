// The compressor driven by a script: a text packed with each method and
// unpacked again in the script form (source, destination, size, method) with
// both pointers advanced in place; missing and out-of-range buffers refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qx_crunch.h"
#include "qx_mem.h"
#include "qx_test_kes.h"
#include "qx_types.h"

class qx_crunch_bind : public qx_test_kesmachine {};

TEST_F(qx_crunch_bind, pack_and_unpack_round_trip_from_a_script) {
  const std::string text = "abababababab hello hello hello hello, the quick brown fox jumps over the lazy dog";
  const int32_t n = static_cast<int32_t>(text.size());
  qx_tkesclass* c = assemble("Crunch",
                             "dim size, int\n"
                             "dim src, void\n"
                             "dim dst, void\n"
                             "callcfunction qx_crunch_getsize, 10\n"
                             "mov $d4, $d0\n"
                             "mov size, $d7\n"
                             "callcfunction qx_crunch_pack, $a5, 0, $a6, 0, size, $d8\n"
                             "mov $d9, $d0\n"
                             "mov src, $a6\n"
                             "mov dst, $a10\n"
                             "callcfunction qx_crunch_unpack, src, dst, $d7, $d8\n"
                             "mov $d11, $d0\n"
                             "callcfunction qx_crunch_pack, 0, 0, $a6, 0, size, $d8\n"
                             "mov $d12, $d0\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_crunch_ginstall(c);
  auto* source = static_cast<uint8_t*>(qx_mem_alloc(n, "crunch_bind", __LINE__));
  auto* packed = static_cast<uint8_t*>(qx_mem_alloc(qx_crunch_getsize(n), "crunch_bind", __LINE__));
  auto* out = static_cast<uint8_t*>(qx_mem_alloc(n, "crunch_bind", __LINE__));
  std::memcpy(source, text.data(), n);
  for (int32_t method = 0; method <= 5; ++method) {
    SCOPED_TRACE(method);
    std::memset(out, 0, n);
    qx_kes_setvariablevoid(17, qx_to32(source));  // $a5
    qx_kes_setvariablevoid(20, qx_to32(packed));  // $a6
    qx_kes_setvariableint(21, n);                 // $d7
    qx_kes_setvariableint(24, method);            // $d8
    qx_kes_setvariablevoid(32, qx_to32(out));     // $a10
    std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
    EXPECT_EQ(qx_kes_getvariableint(12), 65556);
    EXPECT_EQ(qx_kes_getvariableint(27), 0) << "packed";
    int32_t packedsize = qx_kes_getvariableint(qx_kes_getnamedvariable(c, "size"));
    EXPECT_GT(packedsize, 0);
    EXPECT_EQ(qx_kes_getvariableint(33), 0) << "unpacked";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), text);
    EXPECT_EQ(qx_kes_getvariablevoid(qx_kes_getnamedvariable(c, "dst")), qx_to32(out + n)) << "destination advanced";
    uint32_t read = qx_kes_getvariablevoid(qx_kes_getnamedvariable(c, "src")) - qx_to32(packed);
    EXPECT_GT(read, 0u);
    EXPECT_LE(read, static_cast<uint32_t>(packedsize)) << "source advanced within the packed bytes";
    EXPECT_EQ(qx_kes_getvariableint(36), -1) << "a missing source answers -1";
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_crunch.cpp\"");
  }
  qx_mem_dealloc(source, "crunch_bind", __LINE__);
  qx_mem_dealloc(packed, "crunch_bind", __LINE__);
  qx_mem_dealloc(out, "crunch_bind", __LINE__);
}

TEST_F(qx_crunch_bind, spans_outside_the_script_space_are_refused) {
  uint8_t native[64] = {};
  auto* block = static_cast<uint8_t*>(qx_mem_alloc(qx_crunch_getsize(64), "crunch_bind", __LINE__));
  // A size whose spans run past the end of the space.
  int32_t size = 0x7FFFFFF0;
  EXPECT_EQ(qx_crunch_scriptpack(block, nullptr, block, 0, &size, 0), -1);
  EXPECT_EQ(size, 0x7FFFFFF0) << "untouched";
  size = 16;
  EXPECT_EQ(qx_crunch_scriptpack(native, nullptr, block, 0, &size, 0), -1) << "a source outside the space";
  uint32_t src = qx_to32(block), dst = 0;
  EXPECT_EQ(qx_crunch_scriptunpack(&src, &dst, 16, 0), -1) << "no destination";
  dst = qx_to32(block);
  EXPECT_EQ(qx_crunch_scriptunpack(&src, &dst, -1, 0), -1);
  EXPECT_EQ(src, qx_to32(block));
  EXPECT_EQ(dst, qx_to32(block)) << "pointers left where they were";
  qx_mem_dealloc(block, "crunch_bind", __LINE__);
}
