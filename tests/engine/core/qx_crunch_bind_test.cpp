// The compressor driven by a script: a text packed with each method and
// unpacked again in the script form (source, destination, size, method) with
// both pointers advanced in place; missing and out-of-range buffers refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qx_crunch.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_test_bitmap.h"
#include "qx_test_kes.h"
#include "qx_types.h"

// Runs assembled scripts that call the crunch functions and checks what they leave behind. The C++
// side loads the buffers and sizes into the machine's numbered variables, executes the script,
// then reads back the saved answers and the script's named variables. $dN sits at index 3N and $aN
// at 3N+2, so $d7 is 21 and $a5 is 17; addresses cross as 32-bit values. The first test takes one
// script through methods 0 to 5, the second keeps to method 0 and varies where the spans lie.
class qx_crunch_bind : public qx_test_kesmachine {};

TEST_F(qx_crunch_bind, pack_and_unpack_round_trip_from_a_script) {
  const std::string text = "abababababab hello hello hello hello, the quick brown fox jumps over the lazy dog";
  const int32_t n = static_cast<int32_t>(text.size());
  // Each answer is copied out of $d0 at once, because the next call puts its own there. Pack
  // replaces size with the packed length, so unpack takes the original count from $d7. Unpack
  // advances the pointers it is given, so it gets the copies src and dst, and $a6 still holds the
  // buffer's start for the last pack.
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
    // Clears the text the previous method unpacked, which would otherwise let a decoder that
    // writes nothing pass.
    std::memset(out, 0, n);
    // The numbers are variable indexes: 17 is 3 * 5 + 2 for $a5, 24 is 3 * 8 for $d8.
    qx_kes_setvariablevoid(17, qx_to32(source));  // $a5
    qx_kes_setvariablevoid(20, qx_to32(packed));  // $a6
    qx_kes_setvariableint(21, n);                 // $d7
    qx_kes_setvariableint(24, method);            // $d8
    qx_kes_setvariablevoid(32, qx_to32(out));     // $a10
    std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
    // $d4 holds the bound for 10 bytes. 65556 is 65536 + 2 * 10, and the 65568 expected for 16
    // bytes in the next test fits the same sum.
    EXPECT_EQ(qx_kes_getvariableint(12), 65556);
    EXPECT_EQ(qx_kes_getvariableint(27), 0) << "packed";
    int32_t packedsize = qx_kes_getvariableint(qx_kes_getnamedvariable(c, "size"));
    EXPECT_GT(packedsize, 0);
    EXPECT_EQ(qx_kes_getvariableint(33), 0) << "unpacked";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), text);
    EXPECT_EQ(qx_kes_getvariablevoid(qx_kes_getnamedvariable(c, "dst")), qx_to32(out + n)) << "destination advanced";
    // The distance src moved from the start of the packed buffer. It is only bounded by the packed
    // size, since a Huffman decoder may stop before the last packed byte.
    uint32_t read = qx_kes_getvariablevoid(qx_kes_getnamedvariable(c, "src")) - qx_to32(packed);
    EXPECT_GT(read, 0u);
    EXPECT_LE(read, static_cast<uint32_t>(packedsize)) << "source advanced within the packed bytes";
    EXPECT_EQ(qx_kes_getvariableint(36), -1) << "a missing source answers -1";
    // Has to stop the test on a mismatch, since the next line indexes the fourth entry.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_crunch.cpp\"");
  }
  qx_mem_dealloc(source, "crunch_bind", __LINE__);
  qx_mem_dealloc(packed, "crunch_bind", __LINE__);
  qx_mem_dealloc(out, "crunch_bind", __LINE__);
}

// What pack and unpack touch is checked against the block each span lies
// in: a source, a destination or a size past a block is refused with the
// span's size and the script's error; the refused call answers -1 and
// leaves the size, both pointers and the destination as they were. The
// same calls with room enough work.
TEST(qx_crunch_spans, spans_past_their_block_are_refused) {
  qx_test_heap heap;  // blocks to go by
  // Declared after the heap, so it is destroyed first, while the heap still exists.
  qx_test_kesfresh machine;
  qx_tkesclass* c = machine.assemble("Crunch",
                             "dim size, int\n"
                             "dim src, void\n"
                             "dim dst, void\n"
                             "mov size, $d7\n"
                             "callcfunction qx_crunch_pack, $a5, 0, $a6, 0, size, 0\n"
                             "mov $d9, $d0\n"
                             "mov src, $a6\n"
                             "mov dst, $a10\n"
                             "callcfunction qx_crunch_unpack, src, dst, $d7, 0\n"
                             "mov $d11, $d0\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_crunch_ginstall(c);
  // Matches the 16 characters copied into the source below and the byte counts in the expected
  // messages: n + 1 gives the 17, n the 16.
  const int32_t n = 16;
  // The spans end where their blocks end (a heap block may hold a few
  // bytes more than asked for).
  uint8_t* const blocks[] = {static_cast<uint8_t*>(qx_lowmem_clearalloc(n, "crunch_bind", __LINE__)),
                             static_cast<uint8_t*>(qx_lowmem_clearalloc(qx_crunch_getsize(n), "crunch_bind", __LINE__)),
                             static_cast<uint8_t*>(qx_lowmem_clearalloc(n, "crunch_bind", __LINE__)),
                             static_cast<uint8_t*>(qx_lowmem_clearalloc(qx_crunch_getsize(n + 1), "crunch_bind", __LINE__))};
  // Shifts a span so that its last byte is the block's last. If a block of 16 had room for 24, the
  // span would start at offset 8. Starting at the block itself, a span one byte too long could
  // still fit in the spare bytes.
  auto atend = [](uint8_t* block, int32_t size) { return block + qx_lowmem_scriptroom(block) - size; };
  uint8_t* source = atend(blocks[0], n);
  uint8_t* packed = atend(blocks[1], qx_crunch_getsize(n));
  uint8_t* out = atend(blocks[2], n);
  // Sized for n + 1 bytes, so that in the row with the oversized source the destination has room
  // and only the source can be refused.
  uint8_t* wide = atend(blocks[3], qx_crunch_getsize(n + 1));
  std::memcpy(source, "0123456789abcdef", n);
  struct row {
    const char* what;
    int32_t size;
    uint8_t *from, *into, *unpacked;
    // Null when both calls should succeed; otherwise the message expected, whose leading function
    // name also decides which checks the row gets.
    const char* says;
  };
  // Pack asks for the whole bound and not just what the stream will take: method 0 stores 16
  // bytes, yet a destination with 65567 left is refused because 65568 are required.
  const row rows[] = {
      {"room enough", n, source, packed, out, nullptr},
      {"a size past the source", n + 1, source, wide, blocks[2], "qx_crunch_pack() error: 17 bytes to read lie outside a block in use"},
      {"a destination one byte short", n, source, packed + 1, out,
       "qx_crunch_pack() error: no room for 65568 bytes in a block in use"},
      {"an unpacking one byte short", n, source, packed, out + 1,
       "qx_crunch_unpack() error: no room for 16 bytes in a block in use"},
  };
  // The bytes from an address to the end of its block.
  auto tail = [](const uint8_t* at) { return std::string(reinterpret_cast<const char*>(at), qx_lowmem_scriptroom(at)); };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::memset(out, 0, n);
    qx_kes_setvariablevoid(3 * 5 + 2, qx_to32(r.from));
    qx_kes_setvariablevoid(3 * 6 + 2, qx_to32(r.into));
    qx_kes_setvariableint(3 * 7, r.size);
    qx_kes_setvariablevoid(3 * 10 + 2, qx_to32(r.unpacked));
    // Taken after the clearing and before the run, up to the end of each block, so a write
    // anywhere in the rest of the block shows up in the comparison.
    const std::string into = tail(r.into), unpacked = tail(r.unpacked);
    const std::vector<std::string> lines = qx_test_console([&] { qx_kes_execute(c, 0, 0, 0, 0); });
    const std::string text = qx_test_joined(lines);
    if (!r.says) {
      EXPECT_EQ(qx_kes_getvariableint(3 * 9), 0) << text;
      EXPECT_EQ(qx_kes_getvariableint(3 * 11), 0) << text;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), "0123456789abcdef");
    } else if (std::string(r.says).starts_with("qx_crunch_pack()")) {
      // The script goes on to unpack after a refused pack, so these rows look only at pack's
      // answer, its size and its destination, and leave $d11 alone.
      EXPECT_NE(text.find(r.says), std::string::npos) << text;
      EXPECT_EQ(qx_kes_getvariableint(3 * 9), -1) << text;
      EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "size")), r.size) << "the size left as it was";
      EXPECT_EQ(tail(r.into), into) << "nothing packed into the destination";
    } else {
      // Here the pack before it has room, and only unpack is refused: out + 1 leaves 15 bytes for
      // 16.
      EXPECT_NE(text.find(r.says), std::string::npos) << text;
      EXPECT_EQ(qx_kes_getvariableint(3 * 11), -1) << text;
      EXPECT_EQ(qx_kes_getvariablevoid(qx_kes_getnamedvariable(c, "src")), qx_to32(r.into)) << "the source left";
      EXPECT_EQ(qx_kes_getvariablevoid(qx_kes_getnamedvariable(c, "dst")), qx_to32(r.unpacked)) << "the destination left";
      EXPECT_EQ(tail(r.unpacked), unpacked) << "nothing unpacked into the destination";
    }
  }
  // Frees the addresses the allocator returned, not the shifted span pointers, which may lie
  // inside the blocks.
  for (uint8_t* b : blocks) qx_lowmem_dealloc(b, "crunch_bind", __LINE__);
}
