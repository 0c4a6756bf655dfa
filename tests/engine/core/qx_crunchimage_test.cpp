// The block coder: streams built by hand decode to the documented pictures
// (control bytes between block data, second codes across control bytes,
// palette lists ending at a repeat, uncoded columns left alone); the
// encoder's choices on simple pictures; exact round trips where the coder
// promises them; the error measure; and damaged streams, which never read
// outside their bytes or the reference and fail the frame.
#include "qx_crunchimage.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "qx_bitmap.h"
#include "qx_sys.h"
#include "qx_test_bitmap.h"
#include "qx_test_files.h"
#include "qx_test_image.h"
#include "qx_winbox.h"

namespace {

typedef std::vector<uint8_t> bytes;
typedef std::vector<uint16_t> words;

bytes little(const words& w) {
  bytes b;
  for (uint16_t v : w) b.push_back(static_cast<uint8_t>(v)), b.push_back(static_cast<uint8_t>(v >> 8));
  return b;
}
words fromlittle(const bytes& b) {
  words w(b.size() / 2);
  for (size_t i = 0; i < w.size(); ++i) w[i] = qx_rd16(b.data() + 2 * i);
  return w;
}
// A colour in a stream: high byte first.
bytes big(uint16_t c) { return {static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)}; }

bytes encode(const words& picture, const words& reference, int32_t width, int32_t height, int32_t quality) {
  bytes out(static_cast<size_t>(qx_crunch_getsize(width * height * 2)));
  int32_t size = -1;
  const bytes src = little(picture), ref = little(reference);
  EXPECT_EQ(qx_crunch_encodeblocks(src.data(), ref.data(), out.data(), width, height, &size, quality), 0);
  out.resize(static_cast<size_t>(size));
  return out;
}

// Decodes the stream over a destination filled with the marker; returns
// what decodeblocks returned and leaves the picture in *picture.
int32_t decode(const bytes& stream, const words& reference, int32_t width, int32_t height, words* picture,
               uint16_t marker = 0xABCD) {
  bytes dst = little(words(static_cast<size_t>(width * height), marker));
  const bytes ref = little(reference);
  const uint8_t* s = stream.data();
  uint8_t* d = dst.data();
  int32_t r = qx_crunch_decodeblocks(&s, static_cast<int32_t>(stream.size()), ref.data(), &d, width, height);
  if (r >= 0) {
    EXPECT_EQ(s, stream.data() + stream.size()) << "the whole stream is read";
    EXPECT_EQ(d, dst.data() + dst.size());
  } else {
    EXPECT_EQ(s, stream.data()) << "a failed decode moves nothing";
    EXPECT_EQ(d, dst.data());
  }
  *picture = fromlittle(dst);
  return r;
}

uint16_t rgb565(int r, int g, int b) { return static_cast<uint16_t>(qx_bitmap_pixelconvert24to16(r, g, b)); }

// The four-colour palette of the stream format, worked per channel.
words palette4(uint16_t p, uint16_t q) {
  int32_t pr, pg, pb, qr, qg, qb;
  qx_bitmap_pixelconvert16to24(p, &pr, &pg, &pb);
  qx_bitmap_pixelconvert16to24(q, &qr, &qg, &qb);
  return {p, rgb565((2 * pr + qr + 1) / 3, (2 * pg + qg + 1) / 3, (2 * pb + qb + 1) / 3),
          rgb565((pr + 2 * qr + 1) / 3, (pg + 2 * qg + 1) / 3, (pb + 2 * qb + 1) / 3), q};
}

// A picture of random blocks, each drawn from at most 16 colours.
words sixteencolours(int32_t width, int32_t height, uint32_t seed) {
  std::mt19937 rng(seed);
  words p(static_cast<size_t>(width * height));
  for (int32_t by = 0; by < height / 8; ++by)
    for (int32_t bx = 0; bx < width / 8; ++bx) {
      words colours(1 + rng() % 16);
      for (uint16_t& c : colours) c = static_cast<uint16_t>(rng());
      for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
          p[static_cast<size_t>((8 * by + y) * width + 8 * bx + x)] = colours[rng() % colours.size()];
    }
  return p;
}

}  // namespace

TEST(qx_crunchimage, documented_streams_decode_to_their_pictures) {
  qx_test_heap heap;
  const uint16_t red = rgb565(248, 0, 0), green = rgb565(0, 252, 0), blue = rgb565(0, 0, 248);
  const uint16_t white = 0xFFFF, grey = rgb565(128, 128, 128);
  const words black(64 * 5, 0);
  words out;

  // One solid block: one control byte 0x40 and the colour.
  ASSERT_EQ(decode(bytes{0x40} + big(red), black, 8, 8, &out), 64);
  EXPECT_EQ(out, words(64, red));

  // Five solid blocks: the second control byte comes right after the
  // fourth block's colour and holds the fifth code in its top bits.
  const bytes five = bytes{0x55} + big(red) + big(green) + big(blue) + big(white) + bytes{0x40} + big(grey);
  ASSERT_EQ(decode(five, black, 40, 8, &out), 320);
  for (int32_t x = 0; x < 40; ++x) EXPECT_EQ(out[static_cast<size_t>(x)], (words{red, green, blue, white, grey}[x / 8]));

  // A kind-11 code whose first half is the fourth code of a control byte
  // takes its second half (gradient, 01) from the top of the next one.
  const bytes split = bytes{0x57} + big(red) + big(red) + big(red) + bytes{0x40} + big(white) + big(0) + big(0) +
                      big(white);
  ASSERT_EQ(decode(split, black, 32, 8, &out), 256);
  EXPECT_EQ(out[24], white);
  EXPECT_EQ(out[31], 0);
  EXPECT_EQ(out[7 * 32 + 24], 0);
  EXPECT_EQ(out[7 * 32 + 31], white);
  // Column 0 of the gradient block, row 1: (6 x white + 1 x black) / 7.
  EXPECT_EQ(out[1 * 32 + 24], rgb565(6 * 248 / 7, 6 * 252 / 7, 6 * 248 / 7));

  // A palette list ends at the first colour repeating the first one: c0, c1,
  // c0 is three colours, and the index bytes follow the third.
  bytes indices(32);
  for (int32_t i = 0; i < 32; ++i) indices[static_cast<size_t>(i)] = static_cast<uint8_t>((i % 3) << 4 | (i + 1) % 3);
  const bytes list = bytes{0xF0} + big(red) + big(green) + big(red) + indices;
  ASSERT_EQ(decode(list, black, 8, 8, &out), 64);
  for (int32_t i = 0; i < 64; ++i) {
    const int32_t n = indices[static_cast<size_t>(i / 2)] >> (i % 2 ? 0 : 4) & 15;
    EXPECT_EQ(out[static_cast<size_t>(i)], (words{red, green, red}[n])) << i;
  }

  // A width of 20 codes two block columns; columns 16 to 19 stay as they were.
  ASSERT_EQ(decode(bytes{0x50} + big(red) + big(blue), black, 20, 8, &out), 160);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 20; ++x)
      EXPECT_EQ(out[static_cast<size_t>(20 * y + x)], x < 8 ? red : x < 16 ? blue : 0xABCD) << x << "," << y;

  // The four-colour kinds: quadrant (10), cell (11 00), sub-block (11 10).
  const words pal = palette4(white, red);
  ASSERT_EQ(decode(bytes{0x80} + big(white) + big(red) + bytes{0x1B}, black, 8, 8, &out), 64);
  for (int32_t i = 0; i < 64; ++i)
    EXPECT_EQ(out[static_cast<size_t>(i)], pal[static_cast<size_t>((i / 32) * 2 + (i % 8) / 4)]) << i;
  ASSERT_EQ(decode(bytes{0xC0} + big(white) + big(red) + bytes{0x1B, 0xE4, 0x00, 0xFF}, black, 8, 8, &out), 64);
  const uint8_t cells[4] = {0x1B, 0xE4, 0x00, 0xFF};
  for (int32_t i = 0; i < 64; ++i)
    EXPECT_EQ(out[static_cast<size_t>(i)], pal[static_cast<size_t>(cells[i / 16] >> (6 - 2 * ((i % 8) / 2)) & 3)]);
  bytes sub = {0xE0};
  for (int32_t q = 0; q < 4; ++q) sub = sub + big(white) + big(red) + bytes{0x1B, 0x1B, 0x1B, 0x1B};
  ASSERT_EQ(decode(sub, black, 8, 8, &out), 64);
  for (int32_t i = 0; i < 64; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], pal[static_cast<size_t>(i % 4)]) << i;

  // A copy reads the reference moved by the offset byte.
  words ref(256);
  for (size_t i = 0; i < ref.size(); ++i) ref[i] = static_cast<uint16_t>(i * 97);
  // Blocks 0 to 2 in place, block (1, 1) from (8 - 1, 8 - 1).
  ASSERT_EQ(decode(bytes{0x00, 0x88, 0x88, 0x88, 0x77}, ref, 16, 16, &out), 256);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const int32_t from = x >= 8 && y >= 8 ? (y - 1) * 16 + x - 1 : y * 16 + x;
      EXPECT_EQ(out[static_cast<size_t>(y * 16 + x)], ref[static_cast<size_t>(from)]) << x << "," << y;
    }
}

TEST(qx_crunchimage, encoder_writes_the_documented_streams) {
  qx_test_heap heap;
  const uint16_t colour = rgb565(200, 120, 40);
  // One colour far from black against a black reference: a solid block.
  EXPECT_EQ(encode(words(64, colour), words(64, 0), 8, 8, 10), bytes{0x40} + big(colour));
  // Black within the threshold (each row's running difference stays within
  // 2 x 10): a copy of the reference in place.
  words nearblack(64, 0);
  nearblack[27] = rgb565(16, 8, 16);
  EXPECT_EQ(encode(nearblack, words(64, 0), 8, 8, 10), (bytes{0x00, 0x88}));
  // Five solid blocks: the fifth code opens a control byte after the fourth
  // colour.
  const words cs = {rgb565(248, 0, 0), rgb565(0, 252, 0), rgb565(0, 0, 248), 0xFFFF, rgb565(128, 128, 128)};
  words five(320);
  for (int32_t i = 0; i < 320; ++i) five[static_cast<size_t>(i)] = cs[static_cast<size_t>((i % 40) / 8)];
  EXPECT_EQ(encode(five, words(320, 0), 40, 8, 10),
            bytes{0x55} + big(cs[0]) + big(cs[1]) + big(cs[2]) + big(cs[3]) + bytes{0x40} + big(cs[4]));
  // A picture smaller than a block codes nothing but the first control byte.
  EXPECT_EQ(encode(words(35, colour), words(35, 0), 7, 5, 10), bytes{0x00});
}

TEST(qx_crunchimage, round_trips_are_exact_where_promised) {
  qx_test_heap heap;
  // With quality 0 every accepted candidate is exact, and a block of at most
  // sixteen colours is exact as a palette block: the whole picture comes back.
  const words p = sixteencolours(64, 48, 7);
  words out;
  const bytes stream = encode(p, words(p.size(), 0), 64, 48, 0);
  ASSERT_EQ(decode(stream, words(p.size(), 0), 64, 48, &out), 64 * 48);
  EXPECT_EQ(out, p);
  qx_test_fuzzseed("crunch_decodeblocks", "sixteen", bytes{64, 48, 0} + stream);

  // Against a reference holding the picture moved by (3, -2) every block
  // but those of the top row and the right column (13 of 48) becomes a
  // copy, and the decode is still exact.
  words moved(p.size());
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x)
      moved[static_cast<size_t>(y * 64 + x)] = p[static_cast<size_t>(((y + 2) % 48) * 64 + (x + 61) % 64)];
  const bytes copies = encode(p, moved, 64, 48, 0);
  EXPECT_LT(copies.size(), stream.size() / 3);
  ASSERT_EQ(decode(copies, moved, 64, 48, &out), 64 * 48);
  EXPECT_EQ(out, p);
  qx_test_fuzzseed("crunch_decodeblocks", "copies", bytes{64, 48, 0} + copies);

  // Packed: the length word, then method 5; unpacked through a context
  // that several frames share.
  bytes packed(static_cast<size_t>(qx_crunch_getsize(64 * 48 * 2)));
  int32_t size = 64 * 48 * 2;
  const bytes src = little(p), zero(src.size(), 0);
  ASSERT_EQ(qx_crunch_packblocks(src.data(), zero.data(), packed.data(), 64, 48, &size, 0), 0);
  packed.resize(static_cast<size_t>(size));
  EXPECT_EQ(qx_rd32(packed.data()), stream.size());
  qx_tcrunchhuffmancontext* cx = qx_crunch_newhuffmancontext();
  bytes work(static_cast<size_t>(qx_crunch_getsize(64 * 48 * 2)));
  for (int32_t frame = 0; frame < 2; ++frame) {
    bytes dst(src.size());
    const uint8_t* s = packed.data();
    uint8_t* d = dst.data();
    EXPECT_EQ(qx_crunch_unpackblockswithcontext(cx, work.data(), static_cast<int32_t>(work.size()), &s, size,
                                                zero.data(), &d, 64, 48, 1),
              64 * 48);
    EXPECT_EQ(dst, src);
    EXPECT_EQ(d, dst.data() + dst.size());
  }
  // A flag of 0 reads nothing.
  const uint8_t* s = packed.data();
  uint8_t* d = work.data();
  EXPECT_EQ(qx_crunch_unpackblockswithcontext(cx, work.data(), 1, &s, size, nullptr, &d, 64, 48, 0), 0);
  EXPECT_EQ(s, packed.data());
  qx_crunch_freehuffmancontext(cx);
  bytes dst(src.size());
  d = dst.data();
  EXPECT_EQ(qx_crunch_unpackblocks(&s, size, zero.data(), &d, 64, 48, 1), 64 * 48);
  EXPECT_EQ(dst, src);
  qx_test_fuzzseed("crunch_decodeblocks", "packed", bytes{64, 48, 1} + packed);
}

TEST(qx_crunchimage, lossy_round_trip_quality) {
  qx_test_heap heap;
  qx_test_folder dir;
  // A photo-like frame at the quality the bitmap pack modes use: the
  // decoded frame stays close to it, measured independently.
  qx_tbitmap* a = qx_test_photo(160, 120, 16, 3);
  const bytes src(a->picture, a->picture + a->size), zero(src.size(), 0);
  bytes stream(static_cast<size_t>(qx_crunch_getsize(a->size)));
  int32_t size = 0;
  ASSERT_EQ(qx_crunch_encodeblocks(src.data(), zero.data(), stream.data(), 160, 120, &size, 10), 0);
  EXPECT_LT(size, a->size / 2) << "the stream is smaller than the picture";
  qx_tbitmap* b = qx_bitmap_create("b", 160, 120, 16);
  const uint8_t* s = stream.data();
  uint8_t* d = b->picture;
  ASSERT_EQ(qx_crunch_decodeblocks(&s, size, zero.data(), &d, 160, 120), 160 * 120);
  const double psnr = qx_test_psnr(a, b);
  EXPECT_GE(psnr, 34.5);
  RecordProperty("psnr", std::to_string(psnr));
  qx_bitmap_free(a);
  qx_bitmap_free(b);
}

TEST(qx_crunchimage, error_measure_follows_the_rows) {
  bytes a(192, 0), b(192, 0);
  EXPECT_EQ(qx_crunch_compareblocks(a.data(), b.data(), 0), 0);
  // Errors that cancel along a row are accepted: +16 then -16 in red.
  b[0] = 16, b[3 * 1] = 0;
  a[3 * 1] = 16;
  EXPECT_EQ(qx_crunch_compareblocks(a.data(), b.data(), 16), 0);
  EXPECT_EQ(qx_crunch_compareblocks(a.data(), b.data(), 15), 0x7FFFFFFF) << "the running difference passed 15";
  // The low bits below RGB565 do not count.
  bytes c(192, 0);
  for (size_t i = 0; i < 192; i += 3) c[i] = 7, c[i + 1] = 3, c[i + 2] = 7;
  EXPECT_EQ(qx_crunch_compareblocks(a.data(), a.data(), 0), 0);
  EXPECT_EQ(qx_crunch_compareblocks(bytes(192, 0).data(), c.data(), 0), 0);
  // The result sums the final running differences of every row and channel.
  bytes e(192, 0);
  e[2] = 8, e[24 + 1] = 4, e[7 * 24 + 21] = 8;
  EXPECT_EQ(qx_crunch_compareblocks(bytes(192, 0).data(), e.data(), 100), 20);
  EXPECT_EQ(qx_crunch_compareblocks(nullptr, e.data(), 100), 0x7FFFFFFF);
}

// Streams from files: every fault fails the frame without reading outside
// the stream or the reference.
TEST(qx_crunchimage, damaged_streams_fail_the_frame) {
  qx_test_heap heap;
  const words black(256, 0);
  words out;
  bytes badpalette = bytes{0xF0} + big(0xF800) + big(0x07E0) + big(0xF800) + bytes(32, 0x03);  // index 3 of 3
  struct row {
    const char* what;
    bytes stream;
  };
  const row rows[] = {
      {"empty", {}},
      {"a copy left of the picture", {0x00, 0x80}},
      {"a copy above the picture", {0x00, 0x08}},
      {"a copy right of the picture", {0x00, 0x88, 0x8F}},
      {"a copy below the picture (second block row)", bytes{0x00, 0x88, 0x88, 0xF8}},
      {"a palette index past a short list", badpalette},
      {"a second code missing", bytes{0x57} + big(1) + big(2) + big(3)},
  };
  for (const row& r : rows) {
    qx_test_fuzzseed("crunch_decodeblocks", std::string("bad") + std::to_string(&r - rows), bytes{16, 16, 0} + r.stream);
    EXPECT_EQ(decode(r.stream, black, 16, 16, &out), -1) << r.what;
  }
  // A copy with no reference at all.
  const bytes copy = {0x00, 0x88};
  const uint8_t* s = copy.data();
  bytes dst(128);
  uint8_t* d = dst.data();
  EXPECT_EQ(qx_crunch_decodeblocks(&s, 2, nullptr, &d, 8, 8), -1);

  // Every cut of good streams fails; the decoder reads only its bytes (the
  // sanitizer build sees any read past them).
  const words p = sixteencolours(32, 16, 11);
  for (int32_t quality : {0, 10}) {
    const bytes stream = encode(p, words(p.size(), 0), 32, 16, quality);
    for (size_t n = 0; n < stream.size(); ++n) {
      const bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_EQ(decode(cut, words(p.size(), 0), 32, 16, &out), -1) << "cut at " << n;
    }
  }

  // Packed streams: a length the work buffer cannot hold, a length the
  // packed bytes do not give, a cut length word.
  bytes packed(static_cast<size_t>(qx_crunch_getsize(512)));
  int32_t size = 512;
  const bytes src = little(p), zero(src.size(), 0);
  ASSERT_EQ(qx_crunch_packblocks(src.data(), zero.data(), packed.data(), 32, 16, &size, 10), 0);
  packed.resize(static_cast<size_t>(size));
  auto unpacks = [&](bytes stream, int32_t worksize) {
    bytes work(static_cast<size_t>(worksize) + 1), dst2(src.size());
    qx_tcrunchhuffmancontext* cx = qx_crunch_newhuffmancontext();
    const uint8_t* s2 = stream.data();
    uint8_t* d2 = dst2.data();
    int32_t r = qx_crunch_unpackblockswithcontext(cx, work.data(), worksize, &s2, static_cast<int32_t>(stream.size()),
                                                  zero.data(), &d2, 32, 16, 1);
    qx_crunch_freehuffmancontext(cx);
    if (r < 0) {
      EXPECT_EQ(s2, stream.data());
    }
    return r;
  };
  EXPECT_EQ(unpacks(packed, 4096), 512);
  EXPECT_EQ(unpacks(packed, static_cast<int32_t>(qx_rd32(packed.data())) - 1), -1) << "work buffer too small";
  bytes longer = packed;
  qx_wr32(longer.data(), qx_rd32(packed.data()) + 1);
  EXPECT_EQ(unpacks(longer, 4096), -1) << "a length the packed bytes do not give";
  EXPECT_EQ(unpacks(bytes(packed.begin(), packed.begin() + 3), 4096), -1) << "a cut length word";
  EXPECT_EQ(unpacks(bytes(packed.begin(), packed.end() - 2), 4096), -1) << "a cut method 5 stream";
}

TEST(qx_crunchimage, debug_mode_prints_the_block_counts) {
  qx_test_heap heap;
  qx_winbox_consolinstall();
  const int32_t mode = qx_sys_getdebugmode();
  qx_sys_setdebugmode(1);
  const uint16_t colour = rgb565(200, 120, 40);
  words p(128, colour);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 8; x < 16; ++x) p[static_cast<size_t>(y * 16 + x)] = 0;
  encode(p, words(128, 0), 16, 8, 10);
  qx_sys_setdebugmode(mode);
  char line[512] = {};
  int32_t colourout = 0;
  qx_winbox_getconsolline(qx_winbox_getconsolnbline() - 1, line, &colourout);  // the newest line
  EXPECT_STREQ(line, "cl8:1,cp8:1,cl4:0,cl2:0,grd:0,cl1:0,cl0:0");
  qx_winbox_consoluninstall();
}
