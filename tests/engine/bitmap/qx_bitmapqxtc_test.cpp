// The qxtc codec: the worked block, the decoder's palettes (both colour
// forms, both alpha forms), sizes and edges, and the streams of all three
// types read by an independent decoder: PIL's DXT1, DXT3 and DXT5 reader on
// the stream behind a DDS header.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "qx_arena.h"
#include "qx_bitmap.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_test_bitmap.h"
#include "qx_test_files.h"
#include "qx_test_image.h"
#include "qx_test_kes.h"
#include "qx_test_python.h"

namespace {

typedef std::vector<uint8_t> bytes;
typedef std::vector<int32_t> ints;


bytes qxtcencode(qx_tbitmap* b, int32_t type, int32_t* used = nullptr) {
  bytes stream(static_cast<size_t>(qx_bitmap_getqxtcsize(b, type)));
  const int32_t t = qx_bitmap_converttoqxtc(b, stream.data(), type);
  if (used) *used = t;
  return stream;
}

qx_tbitmap* decode(const bytes& stream, int32_t sizex, int32_t sizey, int32_t type) {
  qx_tbitmap* b = qx_bitmap_create("d", sizex, sizey, 16);
  qx_bitmap_convertfromqxtc(b, stream.data(), type);
  return b;
}

// The stream behind a DDS header with the FourCC of its type.
bytes dds(const bytes& stream, int32_t sizex, int32_t sizey, int32_t type) {
  bytes f = {'D', 'D', 'S', ' '};
  bytes h(124, 0);
  qx_wr32(h.data(), 124);
  qx_wr32(h.data() + 4, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);
  qx_wr32(h.data() + 8, static_cast<uint32_t>(sizey));
  qx_wr32(h.data() + 12, static_cast<uint32_t>(sizex));
  qx_wr32(h.data() + 16, static_cast<uint32_t>(stream.size()));
  qx_wr32(h.data() + 72, 32);   // pixel format size
  qx_wr32(h.data() + 76, 0x4);  // a FourCC
  const char* fourcc[3] = {"DXT1", "DXT3", "DXT5"};
  std::memcpy(h.data() + 80, fourcc[type], 4);
  qx_wr32(h.data() + 104, 0x1000);  // a texture
  return f + h + stream;
}

}  // namespace

TEST(qx_bitmapqxtc, worked_block_and_its_decoding) {
  qx_test_heap heap;
  qx_tbitmap* b = qx_bitmap_create("b", 4, 4, 24);
  for (int32_t i = 0; i < 16; ++i) qx_bitmap_drawpixel(b, i % 4, i / 4, 255, 200, 100, 50, 0, 255, 255, 255, 255);
  int32_t used = -1;
  const bytes stream = qxtcencode(b, 0, &used);
  EXPECT_EQ(used, 0);
  EXPECT_EQ(stream, (bytes{0x46, 0xCB, 0x26, 0xCB, 0x55, 0x55, 0x55, 0x55}));
  qx_tbitmap* c = decode(stream, 4, 4, 0);
  EXPECT_EQ(c->bitpixel, 24);
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(qx_test_argb(c, i % 4, i / 4), (ints{255, 200, 100, 48}));
  qx_bitmap_free(c);

  // Type -1 on an opaque picture is type 0; at type 2 the all-255 alpha
  // block is FF FF and six zero bytes.
  EXPECT_EQ(qxtcencode(b, -1, &used), stream);
  EXPECT_EQ(used, 0);
  EXPECT_EQ(qxtcencode(b, 2, &used), (bytes{0xFF, 0xFF, 0, 0, 0, 0, 0, 0} + stream));
  EXPECT_EQ(used, 2);
  qx_bitmap_free(b);
}

TEST(qx_bitmapqxtc, decoder_palettes) {
  qx_test_heap heap;
  // Type 0 with c0 <= c1: index 2 is the mean, index 3 opaque black.
  const bytes three = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};  // c0 blue < c1 red; indices 0 1 2 3
  qx_tbitmap* c = decode(three, 4, 4, 0);
  EXPECT_EQ(qx_test_argb(c, 0, 0), (ints{255, 0, 0, 248}));
  EXPECT_EQ(qx_test_argb(c, 1, 0), (ints{255, 248, 0, 0}));
  EXPECT_EQ(qx_test_argb(c, 2, 0), (ints{255, 124, 0, 124}));
  EXPECT_EQ(qx_test_argb(c, 3, 0), (ints{255, 0, 0, 0}));
  qx_bitmap_free(c);
  // The same colour block behind an alpha block always has four colours.
  const bytes explicitalpha = {0x70, 0xF7, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  c = decode(explicitalpha + three, 4, 4, 1);
  EXPECT_EQ(c->bitpixel, 32);
  EXPECT_EQ(qx_test_argb(c, 0, 0), (ints{0, 0, 0, 248}));
  EXPECT_EQ(qx_test_argb(c, 1, 0), (ints{112, 248, 0, 0})) << "nibble 7 is alpha 112";
  EXPECT_EQ(qx_test_argb(c, 2, 0), (ints{112, (2 * 0 + 248 + 1) / 3, 0, (2 * 248 + 0 + 1) / 3}));
  EXPECT_EQ(qx_test_argb(c, 3, 0), (ints{240, (0 + 2 * 248 + 1) / 3, 0, (248 + 1) / 3}));
  qx_bitmap_free(c);

  // Interpolated alphas: eight values when a1 < a0, else six and 0, 255.
  struct row {
    uint8_t a0, a1;
    ints alphas;
  };
  const row rows[] = {
      {200, 60, {200, 60, (6 * 200 + 60 + 3) / 7, (5 * 200 + 120 + 3) / 7, (800 + 180 + 3) / 7, (600 + 240 + 3) / 7,
                 (400 + 300 + 3) / 7, (200 + 360 + 3) / 7}},
      {60, 200, {60, 200, (240 + 200 + 2) / 5, (180 + 400 + 2) / 5, (120 + 600 + 2) / 5, (60 + 800 + 2) / 5, 0, 255}},
  };
  for (const row& r : rows) {
    // Pixels 0 to 7 take indices 0 to 7: 3 bits each, little-endian.
    uint64_t bits = 0;
    for (int32_t p = 0; p < 8; ++p) bits |= static_cast<uint64_t>(p) << (3 * p);
    bytes block = {r.a0, r.a1};
    for (int32_t i = 0; i < 6; ++i) block.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    c = decode(block + three, 4, 4, 2);
    for (int32_t p = 0; p < 8; ++p) EXPECT_EQ(qx_test_argb(c, p % 4, p / 4)[0], r.alphas[static_cast<size_t>(p)]) << p;
    qx_bitmap_free(c);
  }
}

TEST(qx_bitmapqxtc, sizes_types_and_edges) {
  qx_test_heap heap;
  qx_tbitmap* b = qx_test_picture(6, 6, 32, 2);
  EXPECT_EQ(qx_bitmap_getqxtcsize(b, 0), 32);
  EXPECT_EQ(qx_bitmap_getqxtcsize(b, 1), 64);
  EXPECT_EQ(qx_bitmap_getqxtcsize(b, 2), 64);
  EXPECT_EQ(qx_bitmap_getqxtcsize(b, 3), 0);
  EXPECT_EQ(qx_bitmap_getqxtcsize(b, -1), 64) << "the test picture's alphas vary";
  bytes untouched(64, 0x5A);
  EXPECT_EQ(qx_bitmap_converttoqxtc(b, untouched.data(), 3), 0);
  EXPECT_EQ(untouched, bytes(64, 0x5A));
  int32_t used = -1;
  qxtcencode(b, -1, &used);
  EXPECT_EQ(used, 2);

  // Pixels beyond the picture are read as the nearest edge pixel.
  qx_tbitmap* wide = qx_bitmap_create("wide", 8, 8, 32);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      ints p = qx_test_argb(b, x, y);
      qx_bitmap_drawpixel(wide, x, y, p[0], p[1], p[2], p[3], 0, 255, 255, 255, 255);
    }
  for (int32_t type : {0, 1, 2}) EXPECT_EQ(qxtcencode(wide, type), qxtcencode(b, type)) << type;
  // Decoded pixels beyond it are dropped.
  qx_tbitmap* c = decode(qxtcencode(b, 1), 6, 6, 1);
  qx_tbitmap* d = decode(qxtcencode(b, 1), 8, 8, 1);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(qx_test_argb(c, x, y), qx_test_argb(d, x, y));
  // An unknown type decodes nothing.
  const bytes before(c->picture, c->picture + c->size);
  qx_bitmap_convertfromqxtc(c, untouched.data(), 3);
  EXPECT_EQ(bytes(c->picture, c->picture + c->size), before);
  qx_bitmap_free(c);
  qx_bitmap_free(d);
  qx_bitmap_free(wide);
  qx_bitmap_free(b);
  EXPECT_EQ(qx_bitmap_getqxtcsize(nullptr, 0), 0);
  EXPECT_EQ(qx_bitmap_converttoqxtc(nullptr, untouched.data(), 0), 0);
}

// An independent decoder reads the streams: PIL's DDS reader. It expands
// RGB565 by replicating the high bits, so its colours lie within 8 of ours;
// 4-bit alphas must be the same nibble.
TEST(qx_bitmapqxtc, pil_reads_the_streams_as_dxt) {
  qx_test_heap heap;
  qx_test_folder dir;
  const char* script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.stdin.readline().strip()).convert('RGBA')\n"
      "sys.stdout.write(' '.join(str(v) for p in im.getdata() for v in p))\n";
  for (int32_t type : {0, 1, 2}) {
    qx_tbitmap* b = qx_test_photo(32, 24, 32, static_cast<uint32_t>(type + 1));
    const bytes stream = qxtcencode(b, type);
    qx_tbitmap* ours = decode(stream, 32, 24, type);
    const std::string name = "t" + std::to_string(type) + ".dds";
    qx_test_writefile(name, dds(stream, 32, 24, type));
    qx_test_fuzzseed("bitmap_qxtc", "photo" + std::to_string(type),
                     bytes{32, 24, static_cast<uint8_t>(type)} + stream);
    bool ok = false;
    const std::string out = qx_test_python(script, name + "\n", &ok);
    ASSERT_TRUE(ok) << out;
    std::istringstream values(out);
    int32_t worst = 0;
    for (int32_t i = 0; i < 32 * 24; ++i) {
      const ints mine = qx_test_argb(ours, i % 32, i / 32);
      int32_t rgba[4] = {-999, -999, -999, -999};
      for (int32_t& v : rgba) values >> v;
      // A 4-bit alpha stands for n x 16 here and n x 17 there: the same
      // nibble.
      if (type == 1) {
        EXPECT_EQ(mine[0], rgba[3] / 17 * 16);
      }
      const ints theirs = {type == 1 ? mine[0] : rgba[3], rgba[0], rgba[1], rgba[2]};
      for (size_t k = 0; k < 4; ++k) worst = std::max(worst, std::abs(mine[k] - theirs[k]));
    }
    EXPECT_LE(worst, 8) << "type " << type;
    // The coded picture resembles the picture.
    const double psnr = qx_test_psnr(b, ours);
    EXPECT_GE(psnr, 34.0) << "type " << type;
    RecordProperty("psnr" + std::to_string(type), std::to_string(psnr));
    qx_bitmap_free(ours);
    qx_bitmap_free(b);
  }
}

// A script passes the stream as an address without a size: the binding
// checks that the bytes the codec reads or writes lie in one block in use.
// A stream exactly that large works as the codec does; one byte short is
// refused, said, and the codec is not run.
TEST(qx_bitmapqxtc, a_scripts_stream_holds_what_the_codec_touches) {
  qx_test_heap heap;
  qx_test_kesfresh machine;
  qx_tbitmap* b = qx_test_picture(8, 8, 32, 4);
  const int32_t n = qx_bitmap_getqxtcsize(b, 2);
  ASSERT_EQ(n, 64);
  // A block of the heap itself holds exactly its size (a multiple of 4).
  auto* stream = static_cast<uint8_t*>(qx_lowmem_clearalloc(static_cast<uint32_t>(n), "test", __LINE__));
  qx_tbitmap* c = qx_bitmap_create("c", 8, 8, 24);
  qx_tbitmap* e = qx_bitmap_create("e", 8, 8, 16);
  qx_tkesclass* k = machine.assemble("Codec",
                                     "callcfunction qx_bitmap_converttoqxtc, $a1, $a2, 2\n"
                                     "mov $d3, $d0\n"
                                     "callcfunction qx_bitmap_convertfromqxtc, $a4, $a2, 2\n"
                                     "callcfunction qx_bitmap_converttoqxtc, $a1, $a5, 2\n"
                                     "mov $d6, $d0\n"
                                     "callcfunction qx_bitmap_convertfromqxtc, $a7, $a5, 1\n"
                                     "end 0\n");
  ASSERT_NE(k, nullptr);
  qx_bitmap_ginstall(k);
  qx_kes_setvariablevoid(3 * 1 + 2, qx_to32(b));
  qx_kes_setvariablevoid(3 * 2 + 2, qx_to32(stream));
  qx_kes_setvariablevoid(3 * 4 + 2, qx_to32(c));
  qx_kes_setvariablevoid(3 * 5 + 2, qx_to32(stream + 1));
  qx_kes_setvariablevoid(3 * 7 + 2, qx_to32(e));
  const std::vector<std::string> said = qx_test_console([&] { qx_kes_execute(k, 0, 0, 0, 0); });
  EXPECT_EQ(qx_kes_getvariableint(3 * 3), 2);
  EXPECT_EQ(qx_kes_getvariableint(3 * 6), 0) << "refused";
  qx_tbitmap* d = decode(qxtcencode(b, 2), 8, 8, 2);
  EXPECT_EQ(bytes(c->picture, c->picture + c->size), bytes(d->picture, d->picture + d->size));
  EXPECT_EQ(e->bitpixel, 16) << "not even converted";
  const std::string text = qx_test_joined(said);
  EXPECT_NE(text.find("qx_bitmap_converttoqxtc() error: no room for 64 bytes in a block in use"), std::string::npos)
      << text;
  EXPECT_NE(text.find("qx_bitmap_convertfromqxtc() error: 64 bytes to read lie outside a block in use"),
            std::string::npos)
      << text;
  for (qx_tbitmap* x : {b, c, d, e}) qx_bitmap_free(x);
  qx_lowmem_dealloc(stream, "test", __LINE__);
}
