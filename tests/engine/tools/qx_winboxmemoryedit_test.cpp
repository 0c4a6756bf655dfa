// The memory editor under scripted input. What it shows is read off the
// presented frame: each of its text lines is compared, by the pixels its
// glyphs darken, with the expected text printed in the same font on a
// blank screen, so the test knows the bytes shown without knowing how they
// were drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qx_lowdriver_headless.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_screen.h"
#include "qx_test_dialog.h"

namespace {

// The hexadecimal and character lines of 32 bytes; -1 is a byte outside
// the readable range.
void memlines(const std::vector<int32_t>& bytes, std::string& hex, std::string& chars) {
  hex.clear(), chars.clear();
  for (int32_t v : bytes) {
    if (v < 0) {
      hex += "??", chars += "? ";
      continue;
    }
    char two[12];  // room for any int, though a byte takes two digits
    std::snprintf(two, sizeof two, "%02x", v);
    hex += two;
    if (v) chars += static_cast<char>(v);
    chars += ' ';
  }
}

}  // namespace

class qx_winboxmemoryedit : public qx_test_dialog {
 protected:
  static place editor() { return unitwindow(298, 189); }
  static int32_t boxx() { return editor().cx + 2 + 3; }
  static int32_t liney(int32_t line) { return editor().cy + 30 + 3 + line * qx_winbox_getfontsizey(1); }

  // Runs the editor on the address until the frame is grabbed, then closes it.
  pixels show(const void* address, const char* typed = nullptr) {
    pixels frame;
    if (typed) {
      // The field holds "0x00000000": rubbed out before the new address.
      click(editor().gx(1, 8), editor().gy(2));
      for (int32_t i = 0; i < 10; ++i) key(14, 8);
      type(typed);
    }
    // The pointer away from the window, so every frame has it in one place.
    moveto(5, 5);
    idle(1);
    whenpolled([&] { frame = grab(); });
    close(editor());
    play();
    qx_winbox_memoryedit(address);
    stop();
    return frame;
  }

  // The ink of the text printed at the line's place, on a blank screen,
  // against the frame's ink there: the number of pixels that differ.
  static int32_t differs(const pixels& frame, int32_t line, const std::string& text) {
    return textdiffers(frame, boxx(), liney(line), 560, 1, text);
  }
  // Row r (two lines) shows the bytes.
  static void expectrow(const pixels& frame, int32_t row, const std::vector<int32_t>& bytes) {
    std::string hex, chars;
    memlines(bytes, hex, chars);
    EXPECT_EQ(differs(frame, 2 * row, hex), 0) << "row " << row << " hex " << hex;
    EXPECT_EQ(differs(frame, 2 * row + 1, chars), 0) << "row " << row << " characters " << chars;
  }
};

TEST_F(qx_winboxmemoryedit, address_zero_shows_nothing_readable) {
  pixels frame = show(nullptr);
  ASSERT_FALSE(frame.empty());
  for (int32_t row = 0; row < 14; ++row) expectrow(frame, row, std::vector<int32_t>(32, -1));
}

// Every text line inside the box: with letters that reach below the line
// on the last one, the two bottom rows of the box's frame, found down a
// column of the box that no text reaches, keep their light greys (but for
// the dark left edge), none of the text's ink.
TEST_F(qx_winboxmemoryedit, the_last_line_stays_inside_its_box) {
  constexpr int32_t kbytes = 14 * 32;
  auto* block = static_cast<uint8_t*>(qx_mem_alloc(kbytes, __FILE__, __LINE__));
  for (int32_t i = 0; i < kbytes; ++i) block[i] = static_cast<uint8_t>("gjpqy_,;"[i % 8]);
  pixels frame = show(block);
  qx_mem_dealloc(block, __FILE__, __LINE__);
  ASSERT_FALSE(frame.empty());
  const int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey(), clear = boxx() + 540;
  int32_t bottom = liney(0);
  while (bottom < h && frame[static_cast<size_t>(bottom) * w + clear] == 0xFFFF) ++bottom;
  ASSERT_GT(bottom, liney(27)) << "the box's white reaches the last line";
  int32_t inked = 0;
  for (int32_t y = bottom; y < bottom + 2 && y < h; ++y)
    for (int32_t x = editor().cx + 3; x < clear; ++x) inked += inks(frame[static_cast<size_t>(y) * w + x]);
  EXPECT_EQ(inked, 0) << "pixels of the box's bottom frame (from row " << bottom << ") darkened by the text";
}

TEST_F(qx_winboxmemoryedit, a_typed_address_shows_its_block_as_if_opened_there) {
  auto* block = static_cast<uint8_t*>(qx_mem_alloc(64, __FILE__, __LINE__));
  for (int32_t i = 0; i < 64; ++i) block[i] = static_cast<uint8_t>(i == 5 ? 0 : 'A' + i % 26);
  std::vector<int32_t> bytes(block, block + 64);
  pixels direct = show(block);
  char hex[32], dec[32];
  std::snprintf(hex, sizeof hex, "0x%x", qx_to32(block));
  std::snprintf(dec, sizeof dec, "%u", qx_to32(block));
  pixels typedhex = show(nullptr, hex);
  pixels typeddec = show(nullptr, dec);
  // Row 0 holds a zero byte: its character line is one column shorter.
  expectrow(direct, 0, std::vector<int32_t>(bytes.begin(), bytes.begin() + 32));
  expectrow(direct, 1, std::vector<int32_t>(bytes.begin() + 32, bytes.end()));
  for (const pixels* typed : {&typedhex, &typeddec}) {
    expectrow(*typed, 0, std::vector<int32_t>(bytes.begin(), bytes.begin() + 32));
    expectrow(*typed, 1, std::vector<int32_t>(bytes.begin() + 32, bytes.end()));
    // The address text rewritten as "0x" and 8 digits, as when opened there.
    const int32_t w = qx_screen_getsizex();
    int32_t differ = 0;
    for (int32_t y = editor().cy + 4; y < editor().cy + 4 + qx_winbox_getfontsizey(1) + 4; ++y)
      for (int32_t x = editor().cx + 2; x < editor().cx + 2 + 8 * 32; ++x)
        differ += inks((*typed)[static_cast<size_t>(y) * w + x]) != inks(direct[static_cast<size_t>(y) * w + x]);
    EXPECT_EQ(differ, 0);
  }
  qx_mem_dealloc(block, __FILE__, __LINE__);
}

TEST_F(qx_winboxmemoryedit, bytes_past_the_end_of_the_heap_are_not_read) {
  qx_tlowmemheap* heap = nullptr;
  uint32_t size = 0;
  qx_lowmem_getheap(0, &heap, &size);
  ASSERT_NE(heap, nullptr);
  // 40 bytes before the heap's end: one row and 8 bytes of the next.
  const uint8_t* at = reinterpret_cast<const uint8_t*>(heap) + size - 40;
  std::vector<int32_t> bytes(at, at + 40);
  bytes.resize(96, -1);
  pixels frame = show(at);
  for (int32_t row = 0; row < 3; ++row)
    expectrow(frame, row, std::vector<int32_t>(bytes.begin() + 32 * row, bytes.begin() + 32 * row + 32));
}
