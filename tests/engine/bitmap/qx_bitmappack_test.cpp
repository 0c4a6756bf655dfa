// Pack modes: modes 1 to 5 hold exactly the compressor's stream of the raw
// picture and give it back; pixel operations unpack; a damaged or cut
// stream never unpacks and leaves the bitmap as it was. The codec modes 6
// to 9 have their own suite.
#include "qx_bitmap.h"

#include <gtest/gtest.h>

#include <vector>

#include "qx_crunch.h"
#include "qx_test_bitmap.h"

namespace {


// The compressor's own stream of the bytes with the method.
std::vector<uint8_t> packed(const std::vector<uint8_t>& raw, int32_t method) {
  std::vector<uint8_t> out(static_cast<size_t>(qx_crunch_getsize(static_cast<int32_t>(raw.size()))));
  int32_t n = static_cast<int32_t>(raw.size());
  EXPECT_EQ(qx_crunch_pack(raw.data(), nullptr, out.data(), 0, &n, method), 0);
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

TEST(qx_bitmappack, modes_1_to_5_hold_the_method_stream_and_give_the_pixels_back) {
  qx_test_heap heap;
  for (int32_t depth : {8, 16, 24, 32})
    for (int32_t mode = 1; mode <= 5; ++mode) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << ", mode " << mode);
      qx_tbitmap* b = qx_test_picture(37, 23, depth, static_cast<uint32_t>(depth + mode));
      const std::vector<uint8_t> raw = qx_test_pixels(b);
      qx_bitmap_crunch(b, mode);
      EXPECT_EQ(qx_bitmap_getcrunch(b), mode);
      EXPECT_EQ(qx_test_pixels(b), packed(raw, mode));
      EXPECT_EQ(qx_bitmap_getsize(b), b->size);

      // The same mode again changes nothing.
      const uint8_t* picture = b->picture;
      qx_bitmap_crunch(b, mode);
      EXPECT_EQ(b->picture, picture);

      // Another mode goes through the raw pixels.
      int32_t other = mode % 5 + 1;
      qx_bitmap_crunch(b, other);
      EXPECT_EQ(qx_test_pixels(b), packed(raw, other));

      qx_bitmap_crunch(b, 0);
      EXPECT_EQ(qx_bitmap_getcrunch(b), 0);
      EXPECT_EQ(qx_test_pixels(b), raw);
      qx_bitmap_free(b);
    }
}

TEST(qx_bitmappack, crunch_ignores_what_it_cannot_do) {
  qx_test_heap heap;
  qx_tbitmap* b = qx_test_picture(9, 9, 24, 1);
  const std::vector<uint8_t> raw = qx_test_pixels(b);
  const uint8_t* picture = b->picture;
  // Mode 0 on a raw bitmap and unknown modes: the bitmap stays exactly as
  // it was.
  for (int32_t mode : {0, -1, 10}) {
    qx_bitmap_crunch(b, mode);
    EXPECT_EQ(qx_bitmap_getcrunch(b), 0) << mode;
    EXPECT_EQ(b->picture, picture) << mode;
    EXPECT_EQ(qx_test_pixels(b), raw) << mode;
  }
  qx_bitmap_crunch(nullptr, 3);
  EXPECT_EQ(qx_bitmap_unpack(nullptr), -1);
  qx_bitmap_free(b);
}

TEST(qx_bitmappack, pixel_operations_unpack_first) {
  qx_test_heap heap;
  qx_tbitmap* b = qx_test_picture(10, 4, 16, 2);
  int32_t want[4], got[4];
  qx_bitmap_getpixel(b, 3, 2, &want[0], &want[1], &want[2], &want[3]);
  const int32_t raw = b->size;
  qx_bitmap_crunch(b, 5);
  qx_bitmap_getpixel(b, 3, 2, &got[0], &got[1], &got[2], &got[3]);
  EXPECT_EQ(std::vector<int32_t>(got, got + 4), std::vector<int32_t>(want, want + 4));
  EXPECT_EQ(qx_bitmap_getcrunch(b), 0);
  EXPECT_EQ(qx_bitmap_getsize(b), raw);
  qx_bitmap_free(b);
}

// A packed picture comes from files too: it unpacks only when its stream
// decodes, within the picture's own bytes, to exactly the raw size. Anything
// else leaves the bitmap packed as it was, and pixel operations do nothing.
TEST(qx_bitmappack, damaged_streams_never_unpack) {
  qx_test_heap heap;
  struct row {
    const char* what;
    int32_t mode;
    void (*damage)(qx_tbitmap*);
  };
  const row rows[] = {
      {"cut short (run lengths)", 1, [](qx_tbitmap* b) { b->size /= 2; }},
      {"cut short (LZ77 then Huffman)", 5, [](qx_tbitmap* b) { b->size -= 3; }},
      {"a run past the end of the picture", 1, [](qx_tbitmap* b) { std::memset(b->picture, 0x7E, b->size); }},
      {"a match reaching before the picture", 3, [](qx_tbitmap* b) { b->picture[0] = 0x80, b->picture[1] = 0xFF; }},
      {"one byte claiming the whole picture", 4, [](qx_tbitmap* b) { b->size = 1; }},
      {"an unknown mode", 3, [](qx_tbitmap* b) { b->crunch = 12; }},
  };
  for (const row& r : rows) {
    qx_tbitmap* b = qx_test_picture(64, 64, 32, 5);
    qx_bitmap_crunch(b, r.mode);
    r.damage(b);
    const std::vector<uint8_t> held = qx_test_pixels(b);
    const int32_t mode = b->crunch;
    EXPECT_EQ(qx_bitmap_unpack(b), -1) << r.what;
    int32_t a = -7, red = -7, g = -7, bl = -7;
    qx_bitmap_getpixel(b, 1, 1, &a, &red, &g, &bl);
    EXPECT_EQ(a & red & g & bl, -7) << r.what << ": nothing read";
    qx_bitmap_drawpixel(b, 1, 1, 255, 255, 255, 255, 0, 255, 255, 255, 255);
    EXPECT_EQ(qx_bitmap_isalphapresent(b), 0) << r.what;
    EXPECT_EQ(qx_bitmap_getnbcolor(b), 0) << r.what;
    EXPECT_EQ(b->crunch, mode) << r.what;
    EXPECT_EQ(qx_test_pixels(b), held) << r.what << ": nothing written";
    b->crunch = 0;  // what remains is freed as held
    qx_bitmap_free(b);
  }
}
