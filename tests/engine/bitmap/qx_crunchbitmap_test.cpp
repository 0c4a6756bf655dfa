// The compressor's frame codecs through pack modes 6 and 7: a 16-bit frame
// coded and decoded as the mode codes it, the pointers advanced, and coded
// bytes that do not decode leave the destination and both pointers alone.
#include "qx_crunchbitmap.h"

#include <gtest/gtest.h>

#include <vector>

#include "qx_bitmap.h"
#include "qx_crunch.h"
#include "qx_test_bitmap.h"
#include "qx_test_image.h"

namespace {
typedef std::vector<uint8_t> bytes;
}

TEST(qx_crunchbitmap, frames_through_modes_6_and_7) {
  qx_test_heap heap;
  struct row {
    int32_t mode;
    int32_t (*pack)(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t*);
    int32_t (*unpack)(const uint8_t**, uint8_t**, int32_t, int32_t, int32_t);
  };
  const row rows[] = {{6, qx_crunch_packimage6, qx_crunch_unpackimage6},
                      {7, qx_crunch_packimage7, qx_crunch_unpackimage7}};
  for (const row& r : rows) {
    qx_tbitmap* frame = qx_test_photo(40, 24, 16, 2);
    const bytes pixels(frame->picture, frame->picture + frame->size);
    // What the bitmap mode makes of the frame, back at 16 bits.
    qx_tbitmap* b = qx_bitmap_copy(frame);
    qx_bitmap_crunch(b, r.mode);
    const bytes held(b->picture, b->picture + b->size);
    qx_bitmap_convert(b, 16);
    const bytes shown(b->picture, b->picture + b->size);

    bytes coded(static_cast<size_t>(qx_crunch_getsize(frame->size)));
    int32_t size = -1;
    ASSERT_EQ(r.pack(pixels.data(), coded.data(), 40, 24, &size), 0);
    coded.resize(static_cast<size_t>(size));
    EXPECT_EQ(coded, held) << "the coded frame is the mode's picture";

    bytes out(pixels.size());
    const uint8_t* s = coded.data();
    uint8_t* d = out.data();
    ASSERT_EQ(r.unpack(&s, &d, 40, 24, size), 0);
    EXPECT_EQ(s, coded.data() + size);
    EXPECT_EQ(d, out.data() + out.size());
    EXPECT_EQ(out, shown);

    // Too few coded bytes, or a frame of other sizes: nothing moves.
    bytes untouched(pixels.size(), 0x5A);
    s = coded.data(), d = untouched.data();
    EXPECT_EQ(r.unpack(&s, &d, 40, 24, size - 4), -1);
    EXPECT_EQ(r.unpack(&s, &d, 48, 24, size), -1);
    EXPECT_EQ(r.unpack(&s, &d, 0, 24, size), -1);
    EXPECT_EQ(s, coded.data());
    EXPECT_EQ(d, untouched.data());
    EXPECT_EQ(untouched, bytes(pixels.size(), 0x5A));
    EXPECT_EQ(r.pack(pixels.data(), coded.data(), 0, 24, &size), -1);
    qx_bitmap_free(frame);
    qx_bitmap_free(b);
  }
}
