// The DCT codec: the block transforms against independent references (the
// quantisation tables libjpeg builds at quality 50, scipy's orthonormal DCT
// with the AAN factors), the worked vectors of flat blocks, the stream
// layout and sizes, the program-wide block buffer, and alpha.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "qx_arena.h"
#include "qx_bitmap.h"
#include "qx_bitmapinternal.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_test_bitmap.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_photo.h"
#include "qx_test_python.h"

namespace {

typedef std::vector<int32_t> ints;


qx_tbitmap* flat(int32_t sizex, int32_t sizey, int32_t bitpixel, const ints& argb) {
  qx_tbitmap* b = qx_bitmap_create("flat", sizex, sizey, bitpixel);
  for (int32_t y = 0; y < sizey; ++y)
    for (int32_t x = 0; x < sizex; ++x)
      qx_bitmap_drawpixel(b, x, y, argb[0], argb[1], argb[2], argb[3], 0, 255, 255, 255, 255);
  return b;
}

std::vector<uint8_t> dctencode(qx_tbitmap* b) {
  std::vector<uint8_t> stream(static_cast<size_t>(qx_bitmap_getdctsize(b)));
  qx_bitmap_converttodct(b, stream.data());
  return stream;
}

}  // namespace

// The tables are the JPEG example tables times 8: libjpeg's own tables at
// quality 50 (scale 100%), which it keeps in natural order.
TEST(qx_bitmapdct, tables_are_the_jpeg_tables_at_quality_50_times_8) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  c.in_color_space = JCS_RGB;
  c.input_components = 3;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 50, TRUE);
  for (int32_t t = 0; t < 2; ++t)
    for (int32_t i = 0; i < 64; ++i)
      EXPECT_EQ(qx_bitmap_dctquant[t][i], 8.0f * c.quant_tbl_ptrs[t]->quantval[i]) << "table " << t << ", " << i;
  jpeg_destroy_compress(&c);
}

// The unscaled AAN transform is the orthonormal DCT with each coefficient
// (u, v) multiplied by 8 a(u) a(v), a(0) = 1 and a(k) = sqrt(2) cos(k pi / 16).
TEST(qx_bitmapdct, forward_transform_matches_scipy) {
  std::mt19937 rng(5);
  std::vector<std::vector<float>> blocks;
  std::ostringstream input;
  for (int32_t n = 0; n < 20; ++n) {
    std::vector<float> f(64);
    for (float& v : f) v = static_cast<float>(static_cast<int32_t>(rng() % 2001) - 1000) / 1000.0f;
    for (float v : f) input << v << ' ';
    input << '\n';
    blocks.push_back(f);
  }
  const char* script =
      "import sys, numpy as np\n"
      "from scipy.fft import dctn\n"
      "a = np.array([1.0] + [np.sqrt(2) * np.cos(k * np.pi / 16) for k in range(1, 8)])\n"
      "for line in sys.stdin:\n"
      "    x = np.array([float(v) for v in line.split()]).reshape(8, 8)\n"
      "    f = dctn(x, norm='ortho') * 8 * np.outer(a, a)\n"
      "    print(' '.join('%.9f' % v for v in f.reshape(64)))\n";
  bool ok = false;
  const std::string out = qx_test_python(script, input.str(), &ok);
  ASSERT_TRUE(ok) << out;
  std::istringstream lines(out);
  for (auto& f : blocks) {
    std::vector<float> g = f;
    qx_bitmap_dctforward(g.data());
    for (int32_t i = 0; i < 64; ++i) {
      double want = 0;
      lines >> want;
      EXPECT_NEAR(g[static_cast<size_t>(i)], want, 1e-3) << "coefficient " << i;
    }
    // The inverse undoes it (the 1/64 of the row pass is the two 8s).
    qx_bitmap_dctinverse(g.data());
    for (int32_t i = 0; i < 64; ++i) EXPECT_NEAR(g[static_cast<size_t>(i)], f[static_cast<size_t>(i)], 1e-5);
  }
}

TEST(qx_bitmapdct, flat_blocks_decode_to_the_worked_colours) {
  qx_test_heap heap;
  struct row {
    ints colour, y0uv0, decoded;  // y0uv0: the first Y, U and V coefficients (-1: not checked)
  };
  const row rows[] = {
      {{255, 128, 128, 128}, {63, 60, 60}, {255, 126, 129, 126}},
      {{255, 255, 255, 255}, {-1, -1, -1}, {255, 252, 255, 252}},
      {{255, 0, 0, 0}, {-1, -1, -1}, {255, 0, 1, 0}},
      {{255, 255, 0, 0}, {-1, -1, -1}, {255, 253, 3, 0}},
  };
  for (const row& r : rows) {
    qx_tbitmap* b = flat(8, 8, 24, r.colour);
    const std::vector<uint8_t> stream = dctencode(b);
    ASSERT_EQ(stream.size(), 40u);
    if (r.y0uv0[0] >= 0) {
      EXPECT_EQ(static_cast<int8_t>(stream[0]), r.y0uv0[0]);
      EXPECT_EQ(static_cast<int8_t>(stream[24]), r.y0uv0[1]);
      EXPECT_EQ(static_cast<int8_t>(stream[32]), r.y0uv0[2]);
      for (size_t i = 0; i < 40; ++i) {
        if (i != 0 && i != 24 && i != 32) {
          EXPECT_EQ(stream[i], 0) << "coefficient byte " << i;
        }
      }
    }
    qx_tbitmap* c = qx_bitmap_create("c", 8, 8, 16);
    qx_bitmap_convertfromdct(c, stream.data(), 0);
    EXPECT_EQ(c->bitpixel, 24) << "decoding converts to 24 bits";
    for (int32_t i = 0; i < 64; ++i) EXPECT_EQ(qx_test_argb(c, i % 8, i / 8), r.decoded) << i;
    qx_bitmap_free(b);
    qx_bitmap_free(c);
  }
}

TEST(qx_bitmapdct, block_buffer_and_transforms) {
  // Reads and writes outside the block are ignored.
  qx_bitmap_writedctblock(3, 5, 77);
  EXPECT_EQ(qx_bitmap_readdctblock(3, 5), 77);
  EXPECT_EQ(qx_bitmap_getdctbuffer()[3 + 8 * 5], 77);
  EXPECT_EQ(qx_bitmap_readdctblock(8, 0), 0);
  EXPECT_EQ(qx_bitmap_readdctblock(-1, 0), 0);
  std::vector<int32_t> before(qx_bitmap_getdctbuffer(), qx_bitmap_getdctbuffer() + 64);
  qx_bitmap_writedctblock(0, 8, 5);
  qx_bitmap_writedctblock(-1, 2, 5);
  EXPECT_EQ(std::vector<int32_t>(qx_bitmap_getdctbuffer(), qx_bitmap_getdctbuffer() + 64), before);
  // Scripts can be given the buffer's address.
  EXPECT_TRUE(qx_is32(qx_bitmap_getdctbuffer()));

  // Large values quantise into -128..127.
  std::mt19937 rng(9);
  for (int32_t i = 0; i < 64; ++i) qx_bitmap_getdctbuffer()[i] = static_cast<int32_t>(rng());
  qx_bitmap_blockconverttodct(0);
  for (int32_t i = 0; i < 64; ++i) {
    EXPECT_GE(qx_bitmap_getdctbuffer()[i], -128);
    EXPECT_LE(qx_bitmap_getdctbuffer()[i], 127);
  }
  // A flat block of value s: first coefficient trunc(64 s / table[0]), which
  // decodes to trunc(coefficient x table[0] / 64) everywhere.
  for (int32_t t : {0, 1}) {
    for (int32_t i = 0; i < 64; ++i) qx_bitmap_getdctbuffer()[i] = 100;
    qx_bitmap_blockconverttodct(t);
    const int32_t c0 = 6400 / (t ? 136 : 128);
    EXPECT_EQ(qx_bitmap_readdctblock(0, 0), c0);
    for (int32_t i = 1; i < 64; ++i) EXPECT_EQ(qx_bitmap_getdctbuffer()[i], 0);
    qx_bitmap_blockconvertfromdct(t);
    for (int32_t i = 0; i < 64; ++i) EXPECT_EQ(qx_bitmap_getdctbuffer()[i], c0 * (t ? 136 : 128) / 64);
  }
}

TEST(qx_bitmapdct, stream_sizes_edges_and_alpha) {
  qx_test_heap heap;
  // 10 x 10: 2 x 2 blocks; the last column and row are read from column
  // and row 9, and decoded pixels beyond the picture are dropped.
  qx_tbitmap* b = qx_test_picture(10, 10, 24, 3);
  EXPECT_EQ(qx_bitmap_getdctsize(b), 160);
  std::vector<uint8_t> stream = dctencode(b);
  qx_test_fuzzseed("bitmap_dct", "10x10", std::vector<uint8_t>{10, 10, 0} + stream);
  qx_tbitmap* wide = qx_bitmap_create("wide", 16, 16, 24);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      ints p = qx_test_argb(b, x, y);  // clamped into the 10 x 10 picture
      qx_bitmap_drawpixel(wide, x, y, p[0], p[1], p[2], p[3], 0, 255, 255, 255, 255);
    }
  EXPECT_EQ(dctencode(wide), stream);
  qx_tbitmap* small = qx_bitmap_create("small", 10, 10, 24);
  qx_bitmap_convertfromdct(small, stream.data(), 0);
  qx_bitmap_convertfromdct(wide, stream.data(), 0);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(qx_test_argb(small, x, y), qx_test_argb(wide, x, y));
  qx_bitmap_free(wide);
  qx_bitmap_free(small);

  // With alpha: 48-byte blocks, the alpha coefficients after V.
  qx_bitmap_convert(b, 32);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 10; ++x) qx_bitmap_drawpixel(b, x, y, 0, 9, 9, 9, 0, 255, 255, 255, 255);
  EXPECT_EQ(qx_bitmap_getdctsize(b), 192);
  stream = dctencode(b);
  qx_test_fuzzseed("bitmap_dct", "10x10alpha", std::vector<uint8_t>{10, 10, 1} + stream);
  EXPECT_EQ(qx_bitmap_converttodct(b, stream.data()), 1);
  qx_tbitmap* c = qx_bitmap_create("c", 10, 10, 24);
  qx_bitmap_convertfromdct(c, stream.data(), 1);
  EXPECT_EQ(c->bitpixel, 32);
  EXPECT_LT(qx_test_argb(c, 3, 0)[0], 100) << "the transparent top rows";
  EXPECT_GT(qx_test_argb(c, 3, 9)[0], 200);
  qx_bitmap_free(c);

  // A 32-bit picture whose alphas are all 255 is coded without alpha.
  qx_tbitmap* opaque = flat(8, 8, 32, {255, 10, 200, 30});
  EXPECT_EQ(qx_bitmap_getdctsize(opaque), 40);
  stream = dctencode(opaque);
  EXPECT_EQ(qx_bitmap_converttodct(opaque, stream.data()), 0);
  c = qx_bitmap_create("c", 8, 8, 32);
  qx_bitmap_convertfromdct(c, stream.data(), 0);
  EXPECT_EQ(c->bitpixel, 24);
  EXPECT_EQ(qx_test_argb(c, 4, 4)[0], 255);
  qx_bitmap_free(c);
  qx_bitmap_free(opaque);
  qx_bitmap_free(b);

  // Nothing for null.
  EXPECT_EQ(qx_bitmap_getdctsize(nullptr), 0);
  EXPECT_EQ(qx_bitmap_converttodct(nullptr, stream.data()), 0);
  qx_bitmap_convertfromdct(nullptr, stream.data(), 0);
}

namespace {

// A decoder path against the same stream decoded block by block through
// the script operations (coefficients into the block buffer, the block's
// inverse, the YUV conversion of each pixel), which stay the plain reference
// of its vector arithmetic; the block buffer ends holding the last plane
// decoded.
void expect_path_matches_blocks(int32_t w, int32_t h, int32_t alpha, const std::vector<uint8_t>& stream) {
  SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " alpha " + std::to_string(alpha));
  const int32_t kept[4] = {24, 8, 8, 8}, planes = alpha ? 4 : 3;
  const int32_t bx = (w + 7) / 8, by = (h + 7) / 8;
  ASSERT_EQ(stream.size(), static_cast<size_t>(bx * by * (alpha ? 48 : 40)));
  qx_tbitmap* b = qx_bitmap_create("frame", w, h, 16);
  qx_bitmap_convertfromdct(b, stream.data(), alpha);
  ASSERT_EQ(b->bitpixel, alpha ? 32 : 24);
  std::vector<int32_t> last(qx_bitmap_getdctbuffer(), qx_bitmap_getdctbuffer() + 64);
  const uint8_t* s = stream.data();
  for (int32_t j = 0; j < by; ++j)
    for (int32_t i = 0; i < bx; ++i) {
      int32_t yuva[4][64];
      for (int32_t plane = 0; plane < planes; ++plane) {
        for (int32_t k = 0; k < 64; ++k)
          qx_bitmap_writedctblock(k & 7, k >> 3, k < kept[plane] ? static_cast<int8_t>(*s++) : 0);
        qx_bitmap_blockconvertfromdct(plane == 0 ? 0 : 1);
        for (int32_t k = 0; k < 64; ++k) yuva[plane][k] = qx_bitmap_readdctblock(k & 7, k >> 3);
      }
      for (int32_t p = 0; p < 64; ++p) {
        const int32_t x = 8 * i + (p & 7), y = 8 * j + (p >> 3);
        if (x >= w || y >= h) continue;
        int32_t r, g, bl;
        qx_bitmap_pixelconvertyuvtorgb(yuva[0][p], yuva[1][p], yuva[2][p], &r, &g, &bl);
        const int32_t a = alpha ? std::min(255, std::max(0, yuva[3][p])) : 255;
        ASSERT_EQ(qx_test_argb(b, x, y), (ints{a, r, g, bl})) << x << "," << y;
      }
    }
  EXPECT_EQ(last, std::vector<int32_t>(qx_bitmap_getdctbuffer(), qx_bitmap_getdctbuffer() + 64));
  qx_bitmap_free(b);
}

// Each of the decoder's paths against them.
void expect_frame_matches_blocks(int32_t w, int32_t h, int32_t alpha, const std::vector<uint8_t>& stream) {
  for (int32_t path = 0; path <= qx_bitmap_dctwidest(); ++path) {
    SCOPED_TRACE("path " + std::to_string(path));
    qx_bitmap_dctsetpath(path);
    expect_path_matches_blocks(w, h, alpha, stream);
  }
  qx_bitmap_dctsetpath(qx_bitmap_dctwidest());
}

}  // namespace

// Random coefficients, so that colours clamp both ways, on pictures whose
// edges cut blocks, with and without alpha.
TEST(qx_bitmapdct, frame_decoder_matches_the_block_operations) {
  qx_test_heap heap;
  std::mt19937 rng(17);
  struct shape {
    int32_t w, h, alpha;
  };
  for (const shape& c : {shape{1, 1, 0}, shape{8, 8, 1}, shape{13, 7, 0}, shape{33, 17, 1}, shape{24, 9, 0}}) {
    std::vector<uint8_t> stream(static_cast<size_t>((c.w + 7) / 8 * ((c.h + 7) / 8) * (c.alpha ? 48 : 40)));
    for (uint8_t& v : stream) v = static_cast<uint8_t>(rng());
    expect_frame_matches_blocks(c.w, c.h, c.alpha, stream);
  }
}

// Many random streams of every kind of coefficient a stream can hold: the
// extremes only (the largest values and the strongest clamping), small
// values (rounding near zero), sparse blocks, and uniform bytes.
TEST(qx_bitmapdct, frame_decoder_matches_the_block_operations_on_random_streams) {
  qx_test_heap heap;
  std::mt19937 rng(37);
  for (int32_t round = 0; round < 400; ++round) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 40), h = 1 + static_cast<int32_t>(rng() % 24);
    const int32_t alpha = static_cast<int32_t>(rng() % 2);
    std::vector<uint8_t> stream(static_cast<size_t>((w + 7) / 8 * ((h + 7) / 8) * (alpha ? 48 : 40)));
    for (uint8_t& v : stream) switch (round % 4) {
        case 0: v = rng() % 2 ? 127 : 128; break;
        case 1: v = static_cast<uint8_t>(static_cast<int32_t>(rng() % 7) - 3); break;
        case 2: v = rng() % 5 ? 0 : static_cast<uint8_t>(rng()); break;
        default: v = static_cast<uint8_t>(rng()); break;
      }
    expect_frame_matches_blocks(w, h, alpha, stream);
    if (HasFatalFailure()) return;
  }
}

// A script passes the stream as an address without a size: the binding
// checks that the bytes the codec reads or writes lie in one block in use.
// A stream exactly that large works as the codec does; one byte short is
// refused, said, and the codec is not run.
TEST(qx_bitmapdct, a_scripts_stream_holds_what_the_codec_touches) {
  qx_test_heap heap;
  qx_test_kesfresh machine;
  qx_tbitmap* b = qx_test_picture(16, 8, 24, 4);
  ASSERT_EQ(qx_bitmap_getdctsize(b), 80);
  // A block of the heap itself holds exactly its size (a multiple of 4).
  auto* stream = static_cast<uint8_t*>(qx_lowmem_clearalloc(80, "test", __LINE__));
  qx_tbitmap* c = qx_bitmap_create("c", 16, 8, 24);
  qx_tbitmap* e = qx_bitmap_create("e", 16, 8, 16);
  qx_tkesclass* k = machine.assemble("Codec",
                                     "callcfunction qx_bitmap_converttodct, $a1, $a2\n"
                                     "mov $d3, $d0\n"
                                     "callcfunction qx_bitmap_convertfromdct, $a4, $a2, 0\n"
                                     "callcfunction qx_bitmap_converttodct, $a1, $a5\n"
                                     "mov $d6, $d0\n"
                                     "callcfunction qx_bitmap_convertfromdct, $a7, $a5, 0\n"
                                     "end 0\n");
  ASSERT_NE(k, nullptr);
  qx_bitmap_ginstall(k);
  qx_kes_setvariablevoid(3 * 1 + 2, qx_to32(b));
  qx_kes_setvariablevoid(3 * 2 + 2, qx_to32(stream));
  qx_kes_setvariablevoid(3 * 4 + 2, qx_to32(c));
  qx_kes_setvariablevoid(3 * 5 + 2, qx_to32(stream + 1));
  qx_kes_setvariablevoid(3 * 6, 7);
  qx_kes_setvariablevoid(3 * 7 + 2, qx_to32(e));
  const std::vector<std::string> said = qx_test_console([&] { qx_kes_execute(k, 0, 0, 0, 0); });
  EXPECT_EQ(qx_kes_getvariableint(3 * 3), 0);
  EXPECT_EQ(std::vector<uint8_t>(stream, stream + 80), dctencode(b));
  qx_tbitmap* d = qx_bitmap_create("d", 16, 8, 24);
  qx_bitmap_convertfromdct(d, stream, 0);
  EXPECT_EQ(std::vector<uint8_t>(c->picture, c->picture + c->size), std::vector<uint8_t>(d->picture, d->picture + d->size));
  EXPECT_EQ(qx_kes_getvariableint(3 * 6), 0) << "refused: the failure result";
  EXPECT_EQ(e->bitpixel, 16) << "not even converted";
  const std::string text = qx_test_joined(said);
  EXPECT_NE(text.find("qx_bitmap_converttodct() error: no room for 80 bytes in a block in use"), std::string::npos)
      << text;
  EXPECT_NE(text.find("qx_bitmap_convertfromdct() error: 80 bytes to read lie outside a block in use"),
            std::string::npos)
      << text;
  for (qx_tbitmap* x : {b, c, d, e}) qx_bitmap_free(x);
  qx_lowmem_dealloc(stream, "test", __LINE__);
}

// The image encoder against the same blocks coded one by one through the
// script operations (each plane's values into the block buffer, the forward
// transform): pictures of every depth, with edges that cut blocks, and
// random pixels, so that every colour and alpha reaches the transform; the
// block buffer ends as the block operations leave it.
TEST(qx_bitmapdct, image_encoder_matches_the_block_operations) {
  qx_test_heap heap;
  std::mt19937 rng(41);
  struct shape {
    int32_t w, h, bitpixel;
  };
  for (const shape& c : {shape{1, 1, 24}, shape{8, 8, 32}, shape{13, 7, 24}, shape{33, 17, 32}, shape{24, 9, 16},
                         shape{17, 10, 8}, shape{40, 16, 15}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.bitpixel));
    qx_tbitmap* b = qx_test_picture(c.w, c.h, c.bitpixel, rng());
    if (c.bitpixel == 32)
      for (int32_t i = 0; i < c.w * c.h; ++i) b->picture[4 * i] = static_cast<uint8_t>(rng());
    const std::vector<uint8_t> stream = dctencode(b);
    const std::vector<int32_t> left(qx_bitmap_getdctbuffer(), qx_bitmap_getdctbuffer() + 64);
    const bool alpha = qx_bitmap_isalphapresent(b) != 0;
    std::vector<uint8_t> reference;
    for (int32_t j = 0; j < (c.h + 7) / 8; ++j)
      for (int32_t i = 0; i < (c.w + 7) / 8; ++i)
        for (int32_t plane = 0; plane < (alpha ? 4 : 3); ++plane) {
          for (int32_t p = 0; p < 64; ++p) {
            int32_t a, r, g, bl, yuv[3];
            qx_bitmap_getpixel(b, 8 * i + (p & 7), 8 * j + (p >> 3), &a, &r, &g, &bl);
            qx_bitmap_pixelconvertrgbtoyuv(r, g, bl, &yuv[0], &yuv[1], &yuv[2]);
            qx_bitmap_writedctblock(p & 7, p >> 3, plane == 3 ? a : yuv[plane]);
          }
          qx_bitmap_blockconverttodct(plane == 0 ? 0 : 1);
          for (int32_t k = 0; k < (plane == 0 ? 24 : 8); ++k)
            reference.push_back(static_cast<uint8_t>(qx_bitmap_getdctbuffer()[k]));
        }
    EXPECT_EQ(stream, reference);
    EXPECT_EQ(left, std::vector<int32_t>(qx_bitmap_getdctbuffer(), qx_bitmap_getdctbuffer() + 64))
        << "the block buffer ends holding the last plane coded";
    qx_bitmap_free(b);
  }
}

// The codec's output on photo-like pictures and random streams, as CRCs of
// the streams, the packed pictures and the decoded pixels, through every
// path: the format and the arithmetic are fixed, so these never change.
TEST(qx_bitmapdct, photo_streams_and_pixels_are_fixed) {
  qx_test_heap heap;
  auto crc = [](const uint8_t* p, int64_t n) { return static_cast<uint32_t>(::crc32(0, p, static_cast<uInt>(n))); };
  struct photo {
    int32_t w, h, bitpixel;
    uint32_t seed, stream, packed, pixels;
  };
  const photo photos[] = {
      {640, 480, 24, 1, 0xdea3bec7, 0x36e7b53c, 0xa39fee6a},
      {203, 117, 32, 5, 0x920a286b, 0x9b30cd55, 0x3e5376d3},
  };
  struct random {
    int32_t w, h, alpha;
    uint32_t seed, pixels;
  };
  const random randoms[] = {{237, 157, 0, 43, 0x18ecb2da}, {237, 157, 1, 43, 0xd05a0509}};
  for (int32_t path = 0; path <= qx_bitmap_dctwidest(); ++path) {
    SCOPED_TRACE("path " + std::to_string(path));
    qx_bitmap_dctsetpath(path);
    for (const photo& f : photos) {
      SCOPED_TRACE(std::to_string(f.w) + "x" + std::to_string(f.h));
      qx_tbitmap* b = qx_test_photo(f.w, f.h, f.bitpixel, f.seed);
      const std::vector<uint8_t> stream = dctencode(b);
      qx_tbitmap* c = qx_bitmap_create("c", f.w, f.h, 24);
      qx_bitmap_convertfromdct(c, stream.data(), f.bitpixel == 32);
      qx_bitmap_crunch(b, 7);
      EXPECT_EQ(crc(stream.data(), static_cast<int64_t>(stream.size())), f.stream);
      EXPECT_EQ(crc(b->picture, b->size), f.packed);
      EXPECT_EQ(crc(c->picture, c->size), f.pixels);
      qx_bitmap_free(b);
      qx_bitmap_free(c);
    }
    for (const random& r : randoms) {
      std::mt19937 rng(r.seed);
      std::vector<uint8_t> stream(static_cast<size_t>((r.w + 7) / 8 * ((r.h + 7) / 8) * (r.alpha ? 48 : 40)));
      for (uint8_t& v : stream) v = static_cast<uint8_t>(rng());
      qx_tbitmap* c = qx_bitmap_create("c", r.w, r.h, 24);
      qx_bitmap_convertfromdct(c, stream.data(), r.alpha);
      EXPECT_EQ(crc(c->picture, c->size), r.pixels);
      qx_bitmap_free(c);
    }
  }
  qx_bitmap_dctsetpath(qx_bitmap_dctwidest());
}
