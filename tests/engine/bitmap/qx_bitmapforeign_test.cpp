// Foreign picture files: files written by PIL and ImageMagick decode to
// those tools' own pixels; our TGA and GIF files open in both tools with our
// pixels; files built by hand show each damaged or unusual form. Every file
// seeds the fuzz target of its reader.
#include "qx_bitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "qx_test_bitmap.h"
#include "qx_test_files.h"
#include "qx_test_video.h"

namespace {

typedef std::vector<uint8_t> bytes;

std::string extensionof(const std::string& name) { return name.substr(name.rfind('.') + 1); }

qx_tbitmap* loadby(const std::string& name) {
  std::string e = extensionof(name);
  if (e == "gif") return qx_bitmap_loadgif(name.c_str());
  if (e == "tga") return qx_bitmap_loadtga(name.c_str());
  if (e == "bmp") return qx_bitmap_loadbmp(name.c_str());
  if (e == "pcx") return qx_bitmap_loadpcx(name.c_str());
  if (e == "dds") return qx_bitmap_loaddds(name.c_str());
  return qx_bitmap_loadiff(name.c_str());
}

void foreignseed(const std::string& name, const bytes& file) {
  std::string e = extensionof(name);
  qx_test_fuzzseed("bitmap_load" + (e == "lbm" ? std::string("iff") : e), name, file);
}

// Writes the file, seeds its reader's fuzz target and reads it.
qx_tbitmap* loadforeign(const std::string& name, const bytes& file) {
  qx_test_writefile(name, file);
  foreignseed(name, file);
  return loadby(name);
}

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  pclose(p);
  return out;
}

std::string magicof(const std::string& name) {
  bytes f = qx_test_readfile(name);
  return std::string(f.begin(), f.begin() + std::min<size_t>(6, f.size()));
}

bytes le16(int32_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
bytes be16(int32_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }
bytes be32(uint32_t v) { return be16(static_cast<int32_t>(v >> 16)) + be16(static_cast<int32_t>(v & 0xFFFF)); }

// ---- Hand-made files ----

bytes iffchunk(const char* tag, const bytes& payload) {
  bytes c(tag, tag + 4);
  return c + be32(static_cast<uint32_t>(payload.size())) + payload;
}
// An IFF file of the form type with an 8-plane header and a two-entry map.
bytes iff(const char* type, int32_t w, int32_t h, int32_t compression, const bytes& body, int32_t planes = 8) {
  bytes bmhd = be16(w) + be16(h) + bytes(4, 0) + bytes{static_cast<uint8_t>(planes), 0,
                                                       static_cast<uint8_t>(compression), 0} + bytes(8, 0);
  bytes payload = bytes(type, type + 4) + iffchunk("BMHD", bmhd) + iffchunk("CMAP", {10, 20, 30, 40, 50, 60}) +
                  iffchunk("BODY", body);
  return iffchunk("FORM", payload);
}

// A PCX header of an 8-bit single-plane picture, then data and palette.
bytes pcx(int32_t w, int32_t h, int32_t encoding, const bytes& data, bool marker = true) {
  bytes f(128, 0);
  f[0] = 10, f[1] = 5, f[2] = static_cast<uint8_t>(encoding), f[3] = 8;
  f[8] = static_cast<uint8_t>(w - 1), f[10] = static_cast<uint8_t>(h - 1);
  f[65] = 1, f[66] = static_cast<uint8_t>(w);
  bytes palette(769, 0);
  palette[0] = marker ? 12 : 0;
  for (int32_t i = 0; i < 768; ++i) palette[1 + i] = static_cast<uint8_t>(i);
  return f + data + palette;
}

// A TGA header.
bytes tgaheader(int32_t type, int32_t w, int32_t h, int32_t depth, int32_t descriptor, int32_t first = 0,
                int32_t length = 0, int32_t entrybits = 0) {
  return bytes{0, static_cast<uint8_t>(length > 0), static_cast<uint8_t>(type)} + le16(first) + le16(length) +
         bytes{static_cast<uint8_t>(entrybits), 0, 0, 0, 0} + le16(w) + le16(h) +
         bytes{static_cast<uint8_t>(depth), static_cast<uint8_t>(descriptor)};
}

// The picture bytes of an 8-bit bitmap.
bytes indices(const qx_tbitmap* b) { return bytes(b->picture, b->picture + b->size); }

// Sizes, depth and picture bytes of a raw bitmap.
struct shape {
  int32_t sizex, sizey, bitpixel;
  bytes picture;
  bool operator==(const shape&) const = default;
};
std::ostream& operator<<(std::ostream& o, const shape& s) {
  o << s.sizex << "x" << s.sizey << "x" << s.bitpixel << " [";
  for (uint8_t v : s.picture) o << int(v) << " ";
  return o << "]";
}
shape shapeof(const qx_tbitmap* b) { return {b->sizex, b->sizey, b->bitpixel, indices(b)}; }

}  // namespace

// ---- Files of other tools ----

TEST(qx_bitmapforeign, tool_files_decode_to_the_tools_own_pixels) {
  qx_test_heap heap;
  qx_test_folder dir;
  std::string listing =
      run("MAGICK_THREAD_LIMIT=1 /usr/bin/python3 " + qx_test_sourcepath("support/qx_image_fixtures.py") + " . 2>&1");
  std::istringstream lines(listing);
  std::string name;
  int32_t w, h, files = 0;
  while (lines >> name >> w >> h) {
    SCOPED_TRACE(name);
    ++files;
    foreignseed(name, qx_test_readfile(name));
    qx_tbitmap* b = loadby(name);
    if (name == "pil_24.pcx") {  // three planes
      EXPECT_EQ(b, nullptr);
      qx_bitmap_free(b);
      continue;
    }
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->sizex, w);
    EXPECT_EQ(b->sizey, h);
    EXPECT_EQ(b->crunch, 0);
    EXPECT_STREQ(b->name, extensionof(name) == "dds" ? "qxtc" : name.substr(0, name.find('.')).c_str());
    const bytes rgba = qx_test_readfile(name + ".rgba");
    ASSERT_EQ(rgba.size(), static_cast<size_t>(4 * w * h));
    const bytes idx = qx_test_readfile(name + ".idx");
    if (!idx.empty()) {
      // Palette pictures: PIL's indices and colours, exactly.
      ASSERT_EQ(b->bitpixel, 8);
      EXPECT_EQ(indices(b), idx);
      const bytes pal = qx_test_readfile(name + ".pal");
      for (size_t i = 0; i < pal.size() / 3 && i < 256; ++i)
        ASSERT_EQ(qx_test_entry(b, static_cast<int32_t>(i)),
                  (std::vector<int32_t>{255, pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]}))
            << "entry " << i;
    }
    // Every picture: the tools' colours; 16-bit pixels keep 5 bits a
    // channel (6 of green at RGB565), block-coded ones come within 8.
    const bool dds = extensionof(name) == "dds";
    const int32_t mask = b->bitpixel == 16 ? 0xF8 : 0xFF;
    int32_t worst = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        std::vector<int32_t> c = qx_test_argb(b, x, y);
        const uint8_t* r = &rgba[4 * (static_cast<size_t>(y) * w + x)];
        std::vector<int32_t> want = {r[3], r[0] & mask, r[1] & mask, r[2] & mask};
        if (b->bitpixel == 8) want[0] = 255;  // our palette entries are opaque
        for (int32_t k = 0; k < 4; ++k) {
          int32_t got = k == 0 ? c[0] : c[k] & mask;
          worst = std::max(worst, std::abs(got - want[k]));
          if (!dds) {
            ASSERT_EQ(got, want[k]) << "pixel " << x << "," << y << " channel " << k;
          }
        }
      }
    EXPECT_LE(worst, dds ? 8 : 0);
    qx_bitmap_free(b);
  }
  EXPECT_EQ(files, 35) << listing;
}

TEST(qx_bitmapforeign, our_tga_and_gif_open_in_other_tools_with_our_pixels) {
  qx_test_heap heap;
  qx_test_folder dir;
  qx_tbitmap* b = qx_test_picture(45, 29, 32, 3);
  for (int32_t i = 0; i < 45 * 29; ++i) b->picture[4 * i] = static_cast<uint8_t>(i * 13);  // varied alpha
  qx_tbitmap* p = qx_test_picture(300, 211, 8, 4);     // more than 3,838 pixels: a clear code
  for (int32_t i = 0; i < p->size; ++i) p->picture[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
  ASSERT_EQ(qx_bitmap_savetga(b, "ours.tga"), 0);
  ASSERT_EQ(qx_bitmap_savegif(p, "ours.gif"), 0);
  foreignseed("ours.tga", qx_test_readfile("ours.tga"));
  foreignseed("ours.gif", qx_test_readfile("ours.gif"));
  EXPECT_EQ(run("identify -format '%m %w %h' ours.gif"), "GIF 300 211");
  EXPECT_EQ(magicof("ours.gif"), "GIF87a");

  // ImageMagick's and PIL's pixels of both files.
  bytes tga = qx_test_bytes(run("convert ours.tga -depth 8 rgba:-"));
  ASSERT_EQ(tga.size(), 4u * 45 * 29);
  for (int32_t i = 0; i < 45 * 29; ++i) {
    const uint8_t* q = b->picture + 4 * i;
    ASSERT_EQ(bytes(&tga[4 * i], &tga[4 * i] + 4), (bytes{q[1], q[2], q[3], q[0]})) << "pixel " << i;
  }
  bytes pil = qx_test_bytes(run("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                                "t = Image.open('ours.tga').convert('RGBA'); g = Image.open('ours.gif'); "
                                "sys.stdout.buffer.write(t.tobytes() + bytes(g.getdata()) + bytes(g.getpalette()))\""));
  ASSERT_EQ(pil.size(), tga.size() + p->size + 768u);
  EXPECT_EQ(bytes(pil.begin(), pil.begin() + tga.size()), tga);
  EXPECT_EQ(bytes(pil.begin() + tga.size(), pil.end() - 768), indices(p));
  for (int32_t i = 0; i < 256; ++i)
    ASSERT_EQ(bytes(pil.end() - 768 + 3 * i, pil.end() - 768 + 3 * i + 3),
              bytes(p->palette + 4 * i + 1, p->palette + 4 * i + 4));
  bytes gif = qx_test_bytes(run("convert ours.gif -depth 8 rgba:-"));
  ASSERT_EQ(gif.size(), 4u * p->size);
  for (int32_t i = 0; i < p->size; ++i)
    ASSERT_EQ(bytes(&gif[4 * i], &gif[4 * i] + 3), bytes(p->palette + 4 * p->picture[i] + 1, p->palette + 4 * p->picture[i] + 4));
  qx_bitmap_free(b);
  qx_bitmap_free(p);
}

// ---- Round trips through our own readers ----

TEST(qx_bitmapforeign, written_files_read_back) {
  qx_test_heap heap;
  qx_test_folder dir;
  for (int32_t depth : {8, 16, 24, 32}) {
    SCOPED_TRACE(depth);
    qx_tbitmap* b = qx_test_picture(17, 9, depth, 5);
    qx_bitmap_crunch(b, 3);  // written from a packed bitmap too
    qx_tbitmap* before = qx_bitmap_copy(b);

    ASSERT_EQ(qx_bitmap_savetga(b, "a.tga"), 0);
    qx_tbitmap* t = qx_bitmap_loadtga("a.tga");
    qx_tbitmap* flat = qx_bitmap_copy(b);
    qx_bitmap_crunch(flat, 0);
    qx_bitmap_convert(flat, 32);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(shapeof(t), shapeof(flat));

    ASSERT_EQ(qx_bitmap_savegif(b, "a.gif"), 0);
    qx_tbitmap* g = qx_bitmap_loadgif("a.gif");
    qx_tbitmap* eight = qx_bitmap_copy(b);
    qx_bitmap_crunch(eight, 0);
    qx_bitmap_convert(eight, 8);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(shapeof(g), shapeof(eight));
    for (int32_t i = 0; i < 256; ++i) {
      std::vector<int32_t> e = qx_test_entry(eight, i);
      e[0] = 255;
      ASSERT_EQ(qx_test_entry(g, i), e);
    }
    // BMP: the picture at its own depth, and an 8-bit one's palette.
    ASSERT_EQ(qx_bitmap_savebmp(b, "a.bmp"), 0);
    foreignseed("a" + std::to_string(depth) + ".bmp", qx_test_readfile("a.bmp"));
    qx_tbitmap* m = qx_bitmap_loadbmp("a.bmp");
    qx_tbitmap* same = qx_bitmap_copy(b);
    qx_bitmap_crunch(same, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(shapeof(m), shapeof(same));
    for (int32_t i = 0; depth == 8 && i < 256; ++i) {
      std::vector<int32_t> e = qx_test_entry(same, i);
      e[0] = 255;
      ASSERT_EQ(qx_test_entry(m, i), e);
    }
    qx_bitmap_free(m);
    qx_bitmap_free(same);
    // The caller's bitmap is as it was, packed.
    EXPECT_EQ(b->crunch, 3);
    EXPECT_EQ(indices(b), indices(before));
    for (qx_tbitmap* x : {before, t, flat, g, eight}) qx_bitmap_free(x);
    qx_bitmap_free(b);
  }
}

// Our BMP files read in PIL and ImageMagick with our pixels: 32 bits with
// their alpha, 16-bit RGB565, 8 bits with their palette.
TEST(qx_bitmapforeign, our_bmp_opens_in_other_tools_with_our_pixels) {
  qx_test_heap heap;
  qx_test_folder dir;
  for (int32_t depth : {8, 16, 24, 32}) {
    SCOPED_TRACE(depth);
    qx_tbitmap* b = qx_test_picture(23, 11, depth, 7);
    for (int32_t i = 0; depth == 32 && i < 23 * 11; ++i) b->picture[4 * i] = static_cast<uint8_t>(i * 13);
    ASSERT_EQ(qx_bitmap_savebmp(b, "ours.bmp"), 0);
    bytes want;
    for (int32_t y = 0; y < 11; ++y)
      for (int32_t x = 0; x < 23; ++x) {
        const std::vector<int32_t> c = qx_test_argb(b, x, y);
        want.insert(want.end(), {static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]), static_cast<uint8_t>(c[3]),
                                 static_cast<uint8_t>(depth == 32 ? c[0] : 255)});
      }
    // 16-bit channels as the tools widen them: compared on their top bits.
    auto top = [depth](bytes v) {
      for (size_t i = 0; depth == 16 && i < v.size(); ++i) v[i] &= i % 4 == 1 ? 0xFC : i % 4 == 3 ? 0xFF : 0xF8;
      return v;
    };
    EXPECT_EQ(top(qx_test_bytes(run("convert ours.bmp -depth 8 rgba:-"))), top(want)) << "ImageMagick";
    EXPECT_EQ(top(qx_test_bytes(run("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                                    "sys.stdout.buffer.write(Image.open('ours.bmp').convert('RGBA').tobytes())\""))),
              top(want))
        << "PIL";
    qx_bitmap_free(b);
  }
}

// A picture read from a file without alpha is opaque, its palette too: a
// colour taken from the palette draws with the alpha modes.
TEST(qx_bitmapforeign, pictures_without_alpha_are_opaque) {
  qx_test_heap heap;
  qx_test_folder dir;
  for (int32_t depth : {8, 16, 24}) {
    SCOPED_TRACE(depth);
    qx_tbitmap* b = qx_test_picture(6, 4, depth, 9);
    ASSERT_EQ(qx_bitmap_savebmp(b, "plain.bmp"), 0);
    qx_bitmap_free(b);
    b = qx_bitmap_loadbmp("plain.bmp");
    ASSERT_NE(b, nullptr);
    for (int32_t i = 0; i < 256; ++i) ASSERT_EQ(qx_test_entry(b, i)[0], 255) << "entry " << i;
    // Drawn with flatalpha it is what a plain copy of the colour gives.
    const std::vector<int32_t> e = qx_test_entry(b, 0xE0);
    qx_bitmap_drawpixel(b, 3, 1, e[0], e[1], e[2], e[3], 0, 255, 255, 255, 255);
    const std::vector<int32_t> copied = qx_test_argb(b, 3, 1);
    ASSERT_NE(qx_test_argb(b, 2, 1), copied);
    qx_bitmap_drawpixel(b, 2, 1, e[0], e[1], e[2], e[3], 8, 255, 255, 255, 255);
    EXPECT_EQ(qx_test_argb(b, 2, 1), copied);
    qx_bitmap_free(b);
  }
  // A DXT1 picture (no alpha) alike.
  bytes dds(128, 0);
  std::memcpy(dds.data(), "DDS |", 5);
  dds[12] = 4, dds[16] = 4, dds[76] = 32;
  std::memcpy(&dds[84], "DXT1", 4);
  qx_tbitmap* d = loadforeign("plain.dds", dds + bytes(8, 0x55));
  ASSERT_NE(d, nullptr);
  for (int32_t i = 0; i < 256; ++i) ASSERT_EQ(qx_test_entry(d, i)[0], 255) << "entry " << i;
  qx_bitmap_free(d);
}

TEST(qx_bitmapforeign, gif_writer_codes) {
  qx_test_heap heap;
  qx_test_folder dir;
  // A 1 x 1 picture: clear, the pixel and end, 9 bits each, in one sub-block.
  qx_tbitmap* b = qx_bitmap_create("one", 1, 1, 8);
  b->picture[0] = 0xAB;
  ASSERT_EQ(qx_bitmap_savegif(b, "one.gif"), 0);
  bytes f = qx_test_readfile("one.gif");
  ASSERT_EQ(f.size(), 13u + 768 + 10 + 1 + 5 + 2);
  EXPECT_EQ(bytes(f.begin() + 10, f.begin() + 13), (bytes{0xF7, 0, 0}));
  // 256 | 0xAB << 9 | 257 << 18, least significant bit first.
  uint32_t codes = 256u | 0xABu << 9 | 257u << 18;
  EXPECT_EQ(bytes(f.begin() + 781, f.end()),
            (bytes{0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 8, 4, static_cast<uint8_t>(codes), static_cast<uint8_t>(codes >> 8),
                   static_cast<uint8_t>(codes >> 16), static_cast<uint8_t>(codes >> 24), 0, 0x3B}));
  qx_bitmap_free(b);
}

// ---- Faults of damaged and unusual files ----

TEST(qx_bitmapforeign, run_lengths_stop_at_the_end_of_the_input) {
  qx_test_heap heap;
  qx_test_folder dir;
  struct row {
    const char* name;
    bytes file;
    bytes picture;  // 4 x 2, 8 bits
  };
  const row rows[] = {
      // A literal run cut short, and a repeat without its byte.
      {"cut.iff", iff("PBM ", 4, 2, 1, {4, 1, 2, 3}), {1, 2, 3, 0, 0, 0, 0, 0}},
      {"repeat.iff", iff("PBM ", 4, 2, 1, {0xFE, 9, 0xFE}), {9, 9, 9, 0, 0, 0, 0, 0}},
      // 0x80 copies 129 bytes (only 8 are wanted); 0xFF repeats twice.
      {"literal.iff", iff("PBM ", 4, 2, 1, {0xFF, 6, 0x80, 1, 2, 3, 4, 5, 6, 7}), {6, 6, 1, 2, 3, 4, 5, 6}},
      {"cut.pcx", pcx(4, 2, 1, {0xC3, 5, 0xC0, 0xC9}), {5, 5, 5, 0xC0, 0, 0, 0, 0}},
      {"single.pcx", pcx(4, 2, 1, {0xC1, 5, 7, 0xC6, 8}), {5, 7, 8, 8, 8, 8, 8, 8}},
      {"cut.tga", tgaheader(9, 4, 2, 8, 0x20) + bytes{0x82, 4, 0x02, 1}, {4, 4, 4, 1, 0, 0, 0, 0}},
      {"bottom.tga", tgaheader(9, 4, 2, 8, 0) + bytes{0x83, 4, 0x83}, {0, 0, 0, 0, 4, 4, 4, 4}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    qx_tbitmap* b = loadforeign(r.name, r.file);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(shapeof(b), (shape{4, 2, 8, r.picture}));
    qx_bitmap_free(b);
  }
  // PCX: 0xFF 0x07 gives 63 pixels of 7.
  qx_tbitmap* b = loadforeign("long.pcx", pcx(63, 1, 1, {0xFF, 7}));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(indices(b), bytes(63, 7));
  qx_bitmap_free(b);
}

// A PCX run may go on into the next stored row, padding included.
TEST(qx_bitmapforeign, pcx_runs_cross_padded_rows) {
  qx_test_heap heap;
  qx_test_folder dir;
  bytes f = pcx(5, 2, 1, {0xC8, 7, 1, 2, 3, 4});
  f[66] = 6;  // six bytes a stored row: one of padding
  qx_tbitmap* b = loadforeign("padded.pcx", f);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(shapeof(b), (shape{5, 2, 8, {7, 7, 7, 7, 7, 7, 7, 1, 2, 3}}));
  qx_bitmap_free(b);
}

// Small files declaring huge pictures: a PCX larger than its runs can fill
// is refused before anything is allocated; a GIF whose codes could stand
// for its 1.6 G pixels fails with the heap's console line. Neither ends the
// program or takes memory from the system.
TEST(qx_bitmapforeign, huge_pictures_in_small_files_fail_softly) {
  qx_test_heap heap;
  qx_test_folder dir;
  qx_test_consolering console;
  bytes bigpcx = pcx(1, 1, 1, qx_test_noise(8 << 20, 1));
  qx_wr16(&bigpcx[8], 16383), qx_wr16(&bigpcx[10], 65535), qx_wr16(&bigpcx[66], 16384);
  const bytes biggif = qx_test_bytes("GIF89a") + le16(40000) + le16(40000) + bytes{0, 0, 0, 0x2C} + le16(0) + le16(0) +
                       le16(40000) + le16(40000) + bytes{0, 8} + qx_test_noise(617 << 10, 2);
  const uint32_t before = qx_lowmem_gettotalmax();
  qx_tbitmap* b = loadforeign("big.pcx", bigpcx);
  EXPECT_EQ(b, nullptr) << "8 MB of runs cannot fill 16384 x 65536";
  qx_bitmap_free(b);
  qx_winbox_printconsol("-");
  b = loadforeign("big.gif", biggif);
  EXPECT_EQ(b, nullptr);
  qx_bitmap_free(b);
  EXPECT_EQ(qx_test_consolelines(1)[0].rfind("Not enough memory", 0), 0u) << qx_test_consolelines(1)[0];
  EXPECT_LT(qx_lowmem_gettotalmax(), before + (16u << 20));
}

// Each file refused says why, in words a request box can show; a file the
// load by extension falls back from keeps the reason of its own reader.
TEST(qx_bitmapforeign, rejected_files_say_why) {
  qx_test_heap heap;
  qx_test_folder dir;
  bytes good24 = tgaheader(2, 2, 2, 24, 0x20) + bytes(12, 1);
  bytes bmp(54, 0);
  bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40, bmp[18] = 2, bmp[26] = 1, bmp[28] = 24;
  bytes dds(128, 0);
  std::memcpy(dds.data(), "DDS |", 5);
  dds[12] = 8, dds[16] = 6, dds[76] = 32;
  std::memcpy(&dds[84], "DXT1", 4);
  // A 32-bit BMP, one pixel, its masks right after the 40-byte header.
  auto bmp32 = [&](uint32_t red) {
    bytes f = bmp;
    f[10] = 54 + 12, f[18] = 1, f[22] = 1, f[28] = 32, f[30] = 3;
    for (uint32_t m : {red, 0x0000FF00u, 0x000000FFu})
      for (int32_t k = 0; k < 4; ++k) f.push_back(static_cast<uint8_t>(m >> (8 * k)));
    return f + bytes{1, 2, 3, 4};
  };
  struct row {
    const char* name;
    bytes file;
    const char* reason;
  };
  const row rows[] = {
      {"planar.iff", iff("ILBM", 4, 2, 0, bytes(8, 1)),
       "IFF pictures of 8 planes or of the form ILBM are not read (8-plane PBM ones are)"},
      {"planes.iff", iff("PBM ", 4, 2, 0, bytes(8, 1), 4),
       "IFF pictures of 4 planes or of the form PBM  are not read (8-plane PBM ones are)"},
      {"short.iff", iff("PBM ", 4, 2, 0, bytes(7, 1)), "the IFF picture's data is shorter than its 4 x 2 pixels"},
      {"nomarker.pcx", pcx(4, 2, 0, bytes(8, 1), false), "the PCX picture has no 256-colour palette at its end"},
      {"short.pcx", pcx(4, 2, 0, bytes(7, 1)), "the PCX picture's data is shorter than its 4 x 2 pixels"},
      {"version3.pcx", [] { bytes f = pcx(4, 2, 0, bytes(8, 1)); f[1] = 3; return f; }(),
       "PCX pictures of version 3, 8 bits and 1 planes are not read (version 5, 8 bits, one plane are)"},
      // Shorter than a header and a palette: 769 to 896 bytes.
      {"769.pcx", bytes(769, 12), "the file is too short for a PCX picture"},
      {"896.pcx", [] { bytes f = pcx(4, 2, 0, bytes(8, 1)); f.resize(896); f[896 - 769] = 12; return f; }(),
       "the file is too short for a PCX picture"},
      {"grey24.tga", [&] { bytes f = good24; f[2] = 3; return f; }(),
       "grey TGA pictures of 24 bits per pixel are not read (8 bits are)"},
      {"huffman.tga", [&] { bytes f = good24; f[2] = 32; return f; }(),
       "TGA image type 32 is not read (colour-mapped, true-colour and grey pictures are, plain or run-length)"},
      {"short.tga", bytes(good24.begin(), good24.end() - 1), "the TGA picture's data is shorter than its 2 x 2 pixels"},
      {"depth.tga", [&] { bytes f = good24; f[16] = 15; return f; }(),
       "TGA pictures of 15 bits per pixel are not read (8, 16, 24 and 32 are)"},
      {"zero.tga", tgaheader(2, 0, 2, 24, 0x20), "the picture's size, 0 x 2, holds no pixel"},
      {"zeroheight.bmp", bmp + bytes(8, 0), "the picture's size, 2 x 0, holds no pixel"},
      {"short.bmp", [&] { bytes f = bmp; f[22] = 2; return f + bytes(13, 0); }(),
       "the BMP picture's data is shorter than its 2 x 2 pixels"},
      {"rle.bmp", [&] { bytes f = bmp; f[22] = 1, f[30] = 1; return f + bytes(8, 0); }(),
       "run-length compressed BMP pictures are not read"},
      {"mono.bmp", [&] { bytes f = bmp; f[22] = 1, f[28] = 1; return f + bytes(8, 0); }(),
       "BMP pictures of 1 bits per pixel are not read (8, 16, 24 and 32 are)"},
      {"core.bmp", [&] { bytes f = bmp; f[14] = 12; return f + bytes(8, 0); }(),
       "BMP headers of 12 bytes are not read (the 40-byte one and its successors are)"},
      {"holes.bmp", bmp32(0x00F0F000u), "BMP bit masks that are not one run of bits are not read"},
      // DXT1 6 x 8: two by two blocks of 8 bytes; one byte fewer.
      {"short.dds", dds + bytes(31, 0), "the DDS picture's data is shorter than its 6 x 8 pixels"},
      {"dxt2.dds", [&] { bytes f = dds; f[87] = '2'; return f + bytes(32, 0); }(),
       "DDS pictures other than DXT1, DXT3 and DXT5 are not read"},
      {"nogif.gif", qx_test_bytes("GIF88a") + bytes(20, 0),
       "not a GIF picture (it does not begin with GIF87a or GIF89a)"},
      {"noimage.gif", qx_test_bytes("GIF89a") + le16(1) + le16(1) + bytes{0, 0, 0, 0x21, 0xFE, 3, 0x2C, 0x2C},
       "the GIF file holds no picture"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    qx_tbitmap* b = loadforeign(r.name, r.file);
    EXPECT_EQ(b, nullptr);
    EXPECT_STREQ(qx_bitmap_getloaderror(), r.reason);
    qx_bitmap_free(b);
  }
  EXPECT_EQ(qx_bitmap_loadtga("missing.tga"), nullptr);
  EXPECT_STREQ(qx_bitmap_getloaderror(), "the file is missing or empty");

  // By extension: the named file's own reader speaks, whatever the files of
  // other extensions tried after it said; no reader at all is said too.
  qx_test_writefile("notes.xyz", qx_test_bytes("words"));
  const std::pair<const char*, const char*> byname[] = {
      {"grey24.tga", "grey TGA pictures of 24 bits per pixel are not read (8 bits are)"},
      {"gone.bmp", "the file is missing or empty"},
      {"notes.xyz", "no reader takes pictures named .xyz"},
  };
  for (const auto& [name, reason] : byname) {
    EXPECT_EQ(qx_bitmap_loadall(name), nullptr) << name;
    EXPECT_STREQ(qx_bitmap_getloaderror(), reason);
  }

  // The same headers with their data whole are read, and leave no reason.
  for (const row& r : {row{"ok.tga", good24, ""}, row{"ok.dds", dds + bytes(32, 0), ""},
                       row{"ok.bmp", [&] { bytes f = bmp; f[22] = 1; return f + bytes(8, 0); }(), ""},
                       row{"ok32.bmp", bmp32(0x00FF0000u), ""}}) {
    SCOPED_TRACE(r.name);
    qx_tbitmap* b = loadforeign(r.name, r.file);
    EXPECT_NE(b, nullptr);
    EXPECT_STREQ(qx_bitmap_getloaderror(), "");
    qx_bitmap_free(b);
  }
}

TEST(qx_bitmapforeign, tga_colour_maps_honour_entry_size_and_first_index) {
  qx_test_heap heap;
  qx_test_folder dir;
  struct row {
    int32_t bits;
    bytes entries;  // two entries
    std::vector<int32_t> second;
  };
  const row rows[] = {
      {15, le16(0x7C00) + le16(0x03E0 | 0x8000), {255, 0, 248, 0}},
      {16, le16(0x001F) + le16(0x7FFF), {255, 248, 248, 248}},
      {24, bytes{1, 2, 3, 4, 5, 6}, {255, 6, 5, 4}},
      {32, bytes{1, 2, 3, 0, 4, 5, 6, 0}, {255, 6, 5, 4}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.bits);
    // Entries 5 and 6; pixels index 6 and 5.
    bytes f = tgaheader(1, 2, 1, 8, 0x20, 5, 2, r.bits) + r.entries + bytes{6, 5};
    qx_tbitmap* b = loadforeign("map" + std::to_string(r.bits) + ".tga", f);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(indices(b), (bytes{6, 5}));
    EXPECT_EQ(qx_test_entry(b, 6), r.second);
    EXPECT_EQ(qx_test_entry(b, 4), (std::vector<int32_t>{255, 0, 0, 0}));
    qx_bitmap_free(b);
  }
  // A 16-bit pixel 0x7FFF becomes 0xFFDF.
  qx_tbitmap* b = loadforeign("pixel16.tga", tgaheader(2, 1, 1, 16, 0x20) + le16(0x7FFF));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(qx_rd16(b->picture), 0xFFDFu);
  qx_bitmap_free(b);
}

TEST(qx_bitmapforeign, iff_and_bmp_details) {
  qx_test_heap heap;
  qx_test_folder dir;
  // A width stored as 0x01 0x40 is 320; raw rows follow one another.
  bytes body(320 * 2);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i);
  qx_tbitmap* b = loadforeign("wide.lbm", iff("pbm ", 320, 2, 0, body));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(shapeof(b), (shape{320, 2, 8, body}));
  EXPECT_EQ(qx_test_entry(b, 1), (std::vector<int32_t>{255, 40, 50, 60}));
  EXPECT_EQ(qx_test_entry(b, 2), (std::vector<int32_t>{255, 0, 0, 0}));
  qx_bitmap_free(b);

  // BMP palette quad (0x10, 0x20, 0x30, 0) is entry (255, 0x30, 0x20, 0x10).
  bytes bmp(54, 0);
  bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 58, bmp[14] = 40, bmp[18] = 1, bmp[22] = 1, bmp[28] = 8, bmp[46] = 1;
  b = loadforeign("quad.bmp", bmp + bytes{0x10, 0x20, 0x30, 0} + bytes{0, 0, 0, 0});
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(qx_test_entry(b, 0), (std::vector<int32_t>{255, 0x30, 0x20, 0x10}));
  qx_bitmap_free(b);
}

TEST(qx_bitmapforeign, gif_reader_details) {
  qx_test_heap heap;
  qx_test_folder dir;
  // An interlaced 1 x 8 picture of the values 0..7 in stored order: rows
  // come out in the order 0, 4, 2, 6, 1, 3, 5, 7. Codes of 4 bits
  // (minimum code size 3): clear 8, the pixels, end 9.
  auto gif = [](const char* signature, int32_t packed, const std::vector<int32_t>& codes, int32_t width) {
    bytes f = qx_test_bytes(signature) + le16(1) + le16(8) + bytes{0x80, 0, 0} + bytes{0, 0, 0, 9, 9, 9};
    f = f + bytes{0x21, 0xF9, 4, 0, 0, 0, 0, 0};  // a graphic control extension
    f = f + bytes{0x2C} + le16(0) + le16(0) + le16(1) + le16(8) + bytes{static_cast<uint8_t>(packed), 3};
    bytes data;
    uint32_t bits = 0;
    int32_t count = 0;
    for (int32_t c : codes) {
      bits |= static_cast<uint32_t>(c) << count;
      for (count += width; count >= 8; count -= 8, bits >>= 8) data.push_back(static_cast<uint8_t>(bits));
    }
    if (count > 0) data.push_back(static_cast<uint8_t>(bits));
    return f + bytes{static_cast<uint8_t>(data.size())} + data + bytes{0, 0x3B};
  };
  // Each pixel, with a clear before it so the width stays 4 bits.
  std::vector<int32_t> codes;
  for (int32_t v = 0; v < 8; ++v) codes.insert(codes.end(), {8, v});
  codes.push_back(9);
  qx_tbitmap* b = loadforeign("interlaced.gif", gif("gif89a", 0x40, codes, 4));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(indices(b), (bytes{0, 4, 2, 5, 1, 6, 3, 7}));
  EXPECT_EQ(qx_test_entry(b, 1), (std::vector<int32_t>{255, 9, 9, 9}));
  EXPECT_EQ(qx_test_entry(b, 2), (std::vector<int32_t>{255, 0, 0, 0})) << "entries past the table are zero";
  qx_bitmap_free(b);

  // Damaged data keeps what was decoded, the rest zero: a code above the
  // next free one, a first code equal to it, the data running out.
  struct row {
    const char* name;
    std::vector<int32_t> codes;
    bytes picture;
  };
  const row rows[] = {
      {"above.gif", {8, 1, 2, 15}, {1, 2, 0, 0, 0, 0, 0, 0}},
      {"first.gif", {8, 10}, bytes(8, 0)},
      {"runs_out.gif", {8, 3, 3, 3}, {3, 3, 3, 0, 0, 0, 0, 0}},
      {"kwkwk.gif", {8, 5, 10, 9}, {5, 5, 5, 0, 0, 0, 0, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    b = loadforeign(r.name, gif("GIF87a", 0, r.codes, 4));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(indices(b), r.picture);
    qx_bitmap_free(b);
  }
}

TEST(qx_bitmapforeign, writers_refuse_sizes_the_format_cannot_hold) {
  qx_test_heap heap;
  qx_test_folder dir;
  typedef int32_t (*writer)(qx_tbitmap*, const char*);
  for (writer w : {writer(qx_bitmap_savetga), writer(qx_bitmap_savegif)})
    for (auto [x, y] : {std::pair{65536, 1}, std::pair{1, 65536}}) {
      qx_tbitmap* b = qx_bitmap_create("big", x, y, 8);
      qx_test_writefile("old.pic", {1, 2, 3});
      EXPECT_EQ(w(b, "old.pic"), -1);
      EXPECT_EQ(qx_test_readfile("old.pic"), (bytes{1, 2, 3})) << "the old file stays";
      qx_bitmap_free(b);
    }
  EXPECT_EQ(qx_bitmap_savetga(nullptr, "none.tga"), -1);
  EXPECT_EQ(qx_bitmap_savegif(nullptr, "none.gif"), -1);
  // The largest size a format holds is written.
  qx_tbitmap* b = qx_bitmap_create("wide", 65535, 1, 8);
  EXPECT_EQ(qx_bitmap_savegif(b, "wide.gif"), 0);
  qx_tbitmap* c = qx_bitmap_loadgif("wide.gif");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->sizex, 65535);
  qx_bitmap_free(b);
  qx_bitmap_free(c);
}
