// Pack modes 6 to 9: what each holds (the codec stream behind method 5, the
// block stream), the depths they keep, round trips measured independently
// (ImageMagick's PSNR on TGA exports, minimums pinned), zero-filled channels
// and uncoded pixels, damaged pictures that never unpack, and failing
// allocations.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qx_bitmap.h"
#include "qx_bitmapinternal.h"
#include "qx_crunch.h"
#include "qx_crunchimage.h"
#include "qx_test_bitmap.h"
#include "qx_test_files.h"
#include "qx_test_image.h"
#include "qx_test_memory.h"

namespace {

typedef std::vector<uint8_t> bytes;
typedef std::vector<int32_t> ints;


// The method 5 stream of a codec mode unpacked to n bytes, or empty.
bytes method5(const bytes& packed, int32_t n) {
  bytes out(static_cast<size_t>(n));
  const uint8_t* s = packed.data();
  uint8_t* d = out.data();
  if (qx_crunch_unpack(&s, static_cast<int32_t>(packed.size()), &d, n, n, 5) != 0) return {};
  return out;
}

// A fuzz seed of the codec unpacker: mode, sizes, depth, then the picture.
void codecseed(const std::string& name, const qx_tbitmap* b) {
  qx_test_fuzzseed("bitmap_unpackcodec", name,
                   bytes{static_cast<uint8_t>(b->crunch), static_cast<uint8_t>(b->sizex),
                         static_cast<uint8_t>(b->sizey), static_cast<uint8_t>(b->bitpixel)} +
                       qx_test_pixels(b));
}

}  // namespace

TEST(qx_bitmapcodec, what_each_mode_holds) {
  qx_test_heap heap;
  // Mode 6 of a 16-bit picture: depth 24, the type 0 stream (8-byte blocks)
  // behind method 5; unpacking gives its decoded colours.
  qx_tbitmap* b = qx_test_photo(20, 12, 16, 1);
  qx_tbitmap* reference = qx_bitmap_copy(b);
  bytes stream(static_cast<size_t>(qx_bitmap_getqxtcsize(b, 0)));
  qx_bitmap_converttoqxtc(reference, stream.data(), 0);
  qx_bitmap_crunch(b, 6);
  EXPECT_EQ(std::vector<int32_t>({b->crunch, b->bitpixel}), std::vector<int32_t>({6, 24}));
  EXPECT_EQ(stream.size(), 5u * 3 * 8);
  EXPECT_EQ(method5(qx_test_pixels(b), static_cast<int32_t>(stream.size())), stream);
  codecseed("mode6", b);
  qx_bitmap_convertfromqxtc(reference, stream.data(), 0);
  EXPECT_EQ(qx_test_argb(b, 7, 5), qx_test_argb(reference, 7, 5));
  EXPECT_EQ(std::vector<int32_t>({b->crunch, b->size}), std::vector<int32_t>({0, 20 * 12 * 3}))
      << "a pixel read leaves the picture raw";
  EXPECT_EQ(qx_test_pixels(b), qx_test_pixels(reference));
  qx_bitmap_free(b);
  qx_bitmap_free(reference);

  // Mode 7 of an 8-bit picture whose palette alphas say something: depth 32
  // and 48-byte blocks.
  b = qx_test_picture(16, 8, 8, 2);
  reference = qx_bitmap_copy(b);
  stream.assign(static_cast<size_t>(qx_bitmap_getdctsize(b)), 0);
  EXPECT_EQ(qx_bitmap_converttodct(reference, stream.data()), 1);
  qx_bitmap_crunch(b, 7);
  EXPECT_EQ(std::vector<int32_t>({b->crunch, b->bitpixel}), std::vector<int32_t>({7, 32}));
  EXPECT_EQ(stream.size(), 2u * 48);
  EXPECT_EQ(method5(qx_test_pixels(b), 96), stream);
  EXPECT_EQ(qx_bitmap_isalphapresent(b), 1) << "the depth of a mode 7 picture says alpha";
  codecseed("mode7", b);
  qx_bitmap_crunch(b, 0);
  qx_bitmap_convertfromdct(reference, stream.data(), 1);
  EXPECT_EQ(qx_test_pixels(b), qx_test_pixels(reference));
  qx_bitmap_free(b);
  qx_bitmap_free(reference);

  // 5 x 3: a 16-byte stream in mode 6 at depth 24, 48 bytes in mode 7 at 32.
  b = qx_test_picture(5, 3, 24, 3);
  qx_bitmap_crunch(b, 6);
  EXPECT_EQ(method5(qx_test_pixels(b), 16).size(), 16u);
  qx_bitmap_free(b);
  b = qx_test_picture(5, 3, 32, 3);
  qx_bitmap_crunch(b, 7);
  EXPECT_EQ(b->bitpixel, 32);
  EXPECT_EQ(method5(qx_test_pixels(b), 48).size(), 48u);
  qx_bitmap_free(b);

  // Modes 8 and 9 convert to 16 bits first and stay there; mode 8 holds the
  // block stream against black with quality 10, mode 9 its packed form.
  for (int32_t depth : {8, 24, 32})
    for (int32_t mode : {8, 9}) {
      b = qx_test_photo(24, 16, depth, 4);
      reference = qx_bitmap_copy(b);
      qx_bitmap_convert(reference, 16);
      const bytes zero(static_cast<size_t>(reference->size), 0);
      bytes coded(static_cast<size_t>(qx_crunch_getsize(reference->size)));
      int32_t n = reference->size;
      if (mode == 8)
        qx_crunch_encodeblocks(reference->picture, zero.data(), coded.data(), 24, 16, &n, 10);
      else
        qx_crunch_packblocks(reference->picture, zero.data(), coded.data(), 24, 16, &n, 10);
      coded.resize(static_cast<size_t>(n));
      qx_bitmap_crunch(b, mode);
      EXPECT_EQ(std::vector<int32_t>({b->crunch, b->bitpixel}), std::vector<int32_t>({mode, 16})) << depth;
      EXPECT_EQ(qx_test_pixels(b), coded) << depth << ", mode " << mode;
      if (depth == 24) codecseed("mode" + std::to_string(mode), b);
      qx_bitmap_crunch(b, 0);
      EXPECT_EQ(b->bitpixel, 16);
      EXPECT_EQ(b->size, 24 * 16 * 2);
      qx_bitmap_free(b);
      qx_bitmap_free(reference);
    }

  // Another codec mode goes through the pixels of the first.
  b = qx_test_photo(16, 16, 24, 5);
  qx_bitmap_crunch(b, 6);
  qx_tbitmap* decoded = qx_bitmap_copy(b);
  qx_bitmap_crunch(decoded, 0);
  qx_bitmap_crunch(b, 7);
  reference = qx_bitmap_copy(decoded);
  qx_bitmap_crunch(reference, 7);
  EXPECT_EQ(qx_test_pixels(b), qx_test_pixels(reference));
  for (qx_tbitmap* x : {b, decoded, reference}) qx_bitmap_free(x);
}

TEST(qx_bitmapcodec, round_trip_quality) {
  qx_test_heap heap;
  qx_test_folder dir;
  struct row {
    int32_t mode, depth;
    double least;  // PSNR in dB, pinned below what the codec gives
  };
  const row rows[] = {{6, 24, 32.5}, {6, 32, 32.5}, {7, 24, 28.8}, {7, 32, 28.8}, {8, 24, 32.5}, {9, 24, 32.5}};
  for (const row& r : rows) {
    qx_tbitmap* b = qx_test_photo(128, 96, r.depth, 9);
    qx_tbitmap* original = qx_bitmap_copy(b);
    qx_bitmap_crunch(b, r.mode);
    EXPECT_LT(b->size, original->size / 2) << "mode " << r.mode;
    const double psnr = qx_test_psnr(original, b);
    EXPECT_GE(psnr, r.least) << "mode " << r.mode << " at " << r.depth;
    RecordProperty("psnr_mode" + std::to_string(r.mode) + "_" + std::to_string(r.depth), std::to_string(psnr));
    qx_bitmap_free(b);
    qx_bitmap_free(original);
  }
}

// Channels the write mask keeps, and pixels a block stream does not cover,
// never show old heap bytes: the new picture starts zero-filled.
TEST(qx_bitmapcodec, unwritten_channels_and_pixels_are_zero) {
  qx_test_heap heap;
  for (int32_t mode : {6, 7}) {
    qx_tbitmap* b = qx_test_photo(16, 8, 32, 6);
    qx_bitmap_crunch(b, mode);
    ASSERT_EQ(b->bitpixel, 32);
    qx_bitmap_setglobalflag(0x4 | 0x8);  // green and blue
    qx_bitmap_crunch(b, 0);
    qx_bitmap_setglobalflag(15);
    for (int32_t i = 0; i < 16 * 8; ++i) {
      EXPECT_EQ(b->picture[4 * i], 0) << "alpha, mode " << mode;
      EXPECT_EQ(b->picture[4 * i + 1], 0) << "red, mode " << mode;
    }
    qx_bitmap_free(b);
  }
  for (int32_t mode : {8, 9}) {
    qx_tbitmap* b = qx_test_photo(20, 11, 16, 7);
    qx_bitmap_crunch(b, mode);
    qx_bitmap_crunch(b, 0);
    for (int32_t y = 0; y < 11; ++y)
      for (int32_t x = 0; x < 20; ++x)
        if (x >= 16 || y >= 8) {
          EXPECT_EQ(qx_rd16(b->picture + 2 * (y * 20 + x)), 0) << x << "," << y;
        }
    qx_bitmap_free(b);
  }
}

// The block coder codes whole 8 x 8 blocks only. A picture without one is
// left raw by modes 8 and 9 (at 16 bits, its pixels kept), and a block stream
// without a block, as earlier packers held such pictures, unpacks to a black
// picture of its sizes. A picture with one block still packs.
TEST(qx_bitmapcodec, pictures_without_a_whole_block) {
  qx_test_heap heap;
  struct shape {
    int32_t w, h;
  };
  for (const shape& c : {shape{1, 1}, shape{7, 7}, shape{7, 40}, shape{40, 7}, shape{8, 8}})
    for (int32_t depth : {8, 16, 24, 32})
      for (int32_t mode : {8, 9}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(depth) + ", mode " +
                     std::to_string(mode));
        const bool blocks = c.w >= 8 && c.h >= 8;
        qx_tbitmap* b = qx_test_photo(c.w, c.h, depth, 3);
        qx_tbitmap* reference = qx_bitmap_copy(b);
        qx_bitmap_convert(reference, 16);
        qx_bitmap_crunch(b, mode);
        EXPECT_EQ((ints{b->crunch, b->bitpixel}), (ints{blocks ? mode : 0, 16}));
        if (!blocks) {
          EXPECT_EQ(qx_test_pixels(b), qx_test_pixels(reference));
        }
        // A pixel read unpacks (the coder being lossy, a coded pixel only
        // has to be there).
        const ints pixel = qx_test_argb(b, c.w - 1, c.h - 1);
        if (blocks) {
          EXPECT_NE(pixel, (ints{-1, -1, -1, -1}));
        } else {
          EXPECT_EQ(pixel, qx_test_argb(reference, c.w - 1, c.h - 1));
        }
        EXPECT_EQ(b->crunch, 0);
        if (blocks) {
          qx_bitmap_free(b);
          qx_bitmap_free(reference);
          continue;
        }

        // The stream an earlier packer held for it: one control byte.
        const bytes zero(static_cast<size_t>(reference->size), 0);
        bytes coded(static_cast<size_t>(qx_crunch_getsize(reference->size)));
        int32_t n = reference->size;
        ASSERT_EQ(mode == 8 ? qx_crunch_encodeblocks(reference->picture, zero.data(), coded.data(), c.w, c.h, &n, 10)
                            : qx_crunch_packblocks(reference->picture, zero.data(), coded.data(), c.w, c.h, &n, 10),
                  0);
        coded.resize(static_cast<size_t>(n));
        if (mode == 8) {
          EXPECT_EQ(coded, bytes{0});
        }
        auto* held = static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(n), "test", __LINE__));
        std::memcpy(held, coded.data(), coded.size());
        qx_mem_dealloc(b->picture, "test", __LINE__);
        b->picture = held, b->size = n, b->crunch = mode;
        if (c.w == 7 && depth == 16) codecseed("noblock" + std::to_string(mode) + "_" + std::to_string(c.h), b);
        EXPECT_EQ(qx_test_argb(b, 0, c.h - 1), (ints{255, 0, 0, 0}));
        EXPECT_EQ((ints{b->crunch, b->size}), (ints{0, c.w * c.h * 2}));
        EXPECT_EQ(qx_test_pixels(b), zero);
        qx_bitmap_free(b);
        qx_bitmap_free(reference);
      }

  // A lone control byte claiming a huge black picture is damage.
  qx_tbitmap* b = qx_bitmap_create("huge", 7, 1 << 20, 16);
  auto* held = static_cast<uint8_t*>(qx_mem_clearalloc(1, "test", __LINE__));
  qx_mem_dealloc(b->picture, "test", __LINE__);
  b->picture = held, b->size = 1, b->crunch = 8;
  EXPECT_EQ(qx_bitmap_unpack(b), -1);
  EXPECT_EQ((ints{b->crunch, b->size}), (ints{8, 1}));
  qx_bitmap_free(b);
}

// Under the full write mask a DCT picture is decoded in place into a block
// that is not cleared first: every byte must come from the stream, at sizes
// whose edges cut blocks, with and without alpha, on every decoder path.
// Blocks of the picture's size filled with a mark and freed first leave old
// bytes where the picture will be.
TEST(qx_bitmapcodec, mode7_writes_every_byte_of_its_picture) {
  qx_test_heap heap;
  struct shape {
    int32_t w, h, depth;
  };
  for (int32_t path = 0; path <= qx_bitmap_dctwidest(); ++path) {
    qx_bitmap_dctsetpath(path);
    for (const shape& c : {shape{13, 7, 24}, shape{13, 7, 32}, shape{40, 17, 24}, shape{1, 9, 32}}) {
      SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.depth) + ", path " +
                   std::to_string(path));
      qx_tbitmap* b = qx_test_photo(c.w, c.h, c.depth, 8);
      if (c.depth == 32)
        for (int32_t i = 0; i < c.w * c.h; ++i) b->picture[4 * i] = static_cast<uint8_t>(i * 37);
      bytes stream(static_cast<size_t>(qx_bitmap_getdctsize(b)));
      const int32_t alpha = qx_bitmap_converttodct(b, stream.data());
      qx_bitmap_crunch(b, 7);
      qx_tbitmap* reference = qx_bitmap_create("reference", c.w, c.h, 24);
      qx_bitmap_convertfromdct(reference, stream.data(), alpha);
      std::vector<void*> marked;
      for (int32_t k = 0; k < 4; ++k) {
        marked.push_back(qx_mem_alloc(static_cast<uint32_t>(reference->size), "test", __LINE__));
        std::memset(marked.back(), 0xA5, static_cast<size_t>(reference->size));
      }
      for (void* p : marked) qx_mem_dealloc(p, "test", __LINE__);
      qx_bitmap_crunch(b, 0);
      EXPECT_EQ(qx_test_pixels(b), qx_test_pixels(reference));
      qx_bitmap_free(b);
      qx_bitmap_free(reference);
    }
  }
  qx_bitmap_dctsetpath(qx_bitmap_dctwidest());
}

// A packed picture from a file unpacks only when it decodes, within its own
// bytes, to exactly the picture its sizes say; otherwise it stays as it was.
TEST(qx_bitmapcodec, damaged_pictures_never_unpack) {
  qx_test_heap heap;
  struct row {
    const char* what;
    int32_t mode, depth;
    void (*damage)(qx_tbitmap*);
  };
  const row rows[] = {
      {"mode 6 at 16 bits", 6, 24, [](qx_tbitmap* b) { b->bitpixel = 16; }},
      {"mode 7 at 8 bits", 7, 24, [](qx_tbitmap* b) { b->bitpixel = 8; }},
      {"mode 8 at 24 bits", 8, 16, [](qx_tbitmap* b) { b->bitpixel = 24; }},
      {"mode 6 cut short", 6, 24, [](qx_tbitmap* b) { b->size -= 2; }},
      {"mode 7 cut short", 7, 32, [](qx_tbitmap* b) { b->size /= 2; }},
      {"mode 6 at 32 bits reading a type 0 stream", 6, 24, [](qx_tbitmap* b) { b->bitpixel = 32; }},
      {"mode 7 wider than its stream", 7, 24, [](qx_tbitmap* b) { b->sizex += 8; }},
      {"mode 7 claiming a huge picture", 7, 24, [](qx_tbitmap* b) { b->sizex = 1 << 20, b->sizey = 1 << 10; }},
      {"mode 8 cut short", 8, 16, [](qx_tbitmap* b) { b->size -= 1; }},
      {"mode 8 with a copy outside the picture", 8, 16, [](qx_tbitmap* b) { b->picture[0] = 0, b->picture[1] = 0x00; }},
      {"mode 8 taller than its stream", 8, 16, [](qx_tbitmap* b) { b->sizey = 4000; }},
      {"mode 9 with a length past its work buffer", 9, 16, [](qx_tbitmap* b) { qx_wr32(b->picture, 0x7FFFFF00); }},
      {"mode 9 cut short", 9, 16, [](qx_tbitmap* b) { b->size -= 3; }},
  };
  for (const row& r : rows) {
    qx_tbitmap* b = qx_test_photo(32, 24, r.depth, 8);
    qx_bitmap_crunch(b, r.mode);
    ASSERT_EQ(b->crunch, r.mode) << r.what;
    r.damage(b);
    codecseed("bad" + std::to_string(&r - rows), b);
    const bytes before = qx_test_pixels(b);
    const std::vector<int32_t> record = {b->sizex, b->sizey, b->bitpixel, b->crunch, b->size};
    EXPECT_EQ(qx_bitmap_unpack(b), -1) << r.what;
    EXPECT_EQ(std::vector<int32_t>({b->sizex, b->sizey, b->bitpixel, b->crunch, b->size}), record) << r.what;
    EXPECT_EQ(qx_test_pixels(b), before) << r.what;
    EXPECT_EQ(qx_test_argb(b, 1, 1), (ints{-1, -1, -1, -1})) << r.what << ": nothing read";
    b->crunch = 0, b->size = static_cast<int32_t>(before.size());  // freed as held
    qx_bitmap_free(b);
  }
}

TEST(qx_bitmapcodec, every_allocation_may_fail) {
  qx_test_heap heap;
  for (int32_t mode : {6, 7, 8, 9}) {
    // 16 bits for the block modes, which would convert first.
    qx_tbitmap* b = qx_test_photo(24, 16, mode >= 8 ? 16 : 24, 10);
    qx_tbitmap* original = qx_bitmap_copy(b);
    // Packing: on failure the bitmap holds the picture's raw pixels.
    qx_test_eachfailure(
        [&] {
          qx_bitmap_crunch(b, mode);
          return b->crunch == mode;
        },
        [&](int32_t n) {
          EXPECT_EQ(b->crunch, 0) << "mode " << mode << ", allocation " << n;
          EXPECT_EQ(qx_test_pixels(b), qx_test_pixels(original)) << "mode " << mode << ", allocation " << n;
        });
    // Unpacking: on failure the packed picture stays as it was.
    const bytes packed = qx_test_pixels(b);
    qx_test_eachfailure([&] { return qx_bitmap_unpack(b) == 0; },
                        [&](int32_t n) {
                          EXPECT_EQ(b->crunch, mode) << n;
                          EXPECT_EQ(qx_test_pixels(b), packed) << n;
                        });
    qx_bitmap_free(b);
    qx_bitmap_free(original);
  }
}
