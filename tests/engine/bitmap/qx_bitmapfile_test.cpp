// Picture files: LMND chunks written and read back byte for byte in every
// pack mode (the tree checked by the independent chunk reader), the old
// versions built by hand, headers and pictures a file cannot back refused;
// .lmr files in the layout the old editor used, read in its variants.
// Every file here is made by the test; the good and the damaged ones seed
// the fuzz targets of both readers.
#include "qx_bitmap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "qx_crunch.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_morvatin.h"
#include "qx_test_bitmap.h"
#include "qx_test_files.h"
#include "qx_test_memory.h"
#include "qx_test_video.h"

namespace {

typedef std::vector<uint8_t> bytes;

bytes picturebytes(const qx_tbitmap* b) { return bytes(b->picture, b->picture + b->size); }
bytes palettebytes(const qx_tbitmap* b) { return bytes(b->palette, b->palette + QX_BITMAP_PALETTESIZE); }
// Red, green and blue of a palette entry.
bytes palettergb(const qx_tbitmap* b, int32_t i) { return bytes(b->palette + 4 * i + 1, b->palette + 4 * i + 4); }

bytes text(const std::string& s, size_t n) {
  bytes b(n, 0);
  std::memcpy(b.data(), s.data(), std::min(n, s.size()));
  return b;
}

// The children of an LMND chunk, in order; rows of the tests change them.
typedef std::vector<std::pair<std::string, bytes>> lmndchildren;

bytes lmnd(const lmndchildren& kids) {
  bytes payload;
  for (const auto& [tag, data] : kids) payload = payload + qx_test_chunk(tag.c_str(), data);
  return qx_test_chunk("LMND", payload);
}

// A current LMND of a raw 4 x 3 picture at the depth, or packed by the mode.
lmndchildren currentlmnd(int32_t depth, int32_t mode = 0) {
  qx_tbitmap* b = qx_test_picture(4, 3, depth, 9);
  qx_bitmap_crunch(b, mode);
  lmndchildren kids = {{"VERS", qx_test_int(5977)},           {"NAME", text("made", 512)},
                   {"SIZX", qx_test_int(b->sizex)},       {"SIZY", qx_test_int(b->sizey)},
                   {"BITP", qx_test_int(b->bitpixel)},    {"PACK", qx_test_int(b->crunch)},
                   {"SIZE", qx_test_int(b->size)},        {"PALE", palettebytes(b)},
                   {"PICT", picturebytes(b)}};
  qx_bitmap_free(b);
  return kids;
}

lmndchildren withchild(lmndchildren kids, const std::string& tag, const bytes& data) {
  for (auto& k : kids)
    if (k.first == tag) k.second = data;
  return kids;
}
lmndchildren without(lmndchildren kids, const std::string& tag) {
  std::erase_if(kids, [&](const auto& k) { return k.first == tag; });
  return kids;
}

qx_tbitmap* loadfile(const bytes& file, const char* name = "in.lmd") {
  qx_test_writefile(name, file);
  return qx_bitmap_load(name);
}

// The lines of the independent chunk reader's tree of a file.
std::string tree(const char* path) {
  int status = -1;
  std::string out = qx_test_chunkcheck(std::string("tree ") + path + " --nest LMND", &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

}  // namespace

TEST(qx_bitmapfile, lmnd_round_trips_byte_for_byte_in_every_mode) {
  qx_test_heap heap;
  qx_test_folder dir;
  for (int32_t depth : {8, 16, 24, 32})
    for (int32_t mode = 0; mode <= 5; ++mode) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << ", mode " << mode);
      qx_tbitmap* b = qx_test_picture(33, 17, depth, static_cast<uint32_t>(mode));
      qx_bitmap_setname(b, "round trip");
      qx_bitmap_crunch(b, mode);
      ASSERT_EQ(qx_bitmap_save(b, "a.lmd"), 0);
      const bytes first = qx_test_readfile("a.lmd");
      qx_test_fuzzseed("bitmap_loadchunck", "d" + std::to_string(depth) + "m" + std::to_string(mode), first);

      qx_tbitmap* c = qx_bitmap_load("a.lmd");
      ASSERT_NE(c, nullptr);
      EXPECT_STREQ(c->name, "round trip");
      EXPECT_EQ(std::vector<int32_t>({c->sizex, c->sizey, c->bitpixel, c->crunch, c->size}),
                std::vector<int32_t>({33, 17, depth, mode, b->size}));
      EXPECT_EQ(palettebytes(c), palettebytes(b));
      EXPECT_EQ(picturebytes(c), picturebytes(b)) << "read back as held, still packed";
      EXPECT_EQ(qx_bitmap_getparentclass(c), nullptr);
      ASSERT_EQ(qx_bitmap_save(c, "b.lmd"), 0);
      EXPECT_EQ(qx_test_readfile("b.lmd"), first);

      const int32_t s = b->size;
      if (mode == 0 || mode == 5) {
        EXPECT_EQ(tree("a.lmd"), "LMND 0 " + std::to_string(s + 2152) +
                                     "\n  VERS 8 12\n  NAME 20 520\n  SIZX 540 12\n  SIZY 552 12\n  BITP 564 12\n"
                                     "  PACK 576 12\n  SIZE 588 12\n  PALE 600 1544\n  PICT 2144 " +
                                     std::to_string(s + 8) + "\n");
      }
      EXPECT_EQ(qx_rd32(first.data() + 16), static_cast<uint32_t>(qx_morvatin_getversion()));
      qx_bitmap_free(b);
      qx_bitmap_free(c);
    }
}

TEST(qx_bitmapfile, lmnd_chunks_inside_other_chunks) {
  qx_test_heap heap;
  qx_test_folder dir;
  // A null bitmap is an empty chunk.
  int32_t h = -1;
  qx_file_open("empty.bin", &h, QX_FILE_WRITE);
  ASSERT_GE(h, 0);
  EXPECT_EQ(qx_bitmap_savechunck(nullptr, h), 8);
  qx_file_close(h);
  EXPECT_EQ(qx_test_readfile("empty.bin"), (bytes{'L', 'M', 'N', 'D', 8, 0, 0, 0}));

  // Another chunk before the picture: load finds the picture after it.
  bytes file = qx_test_chunk("JUNK", bytes(20, 0x4C)) + lmnd(currentlmnd(24));
  qx_tbitmap* b = loadfile(file);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->bitpixel, 24);
  qx_bitmap_free(b);

  // Embedded in a parent chunk: found inside it from the position given,
  // and never past the limit.
  bytes outer = qx_test_chunk("TEST", qx_test_chunk("INFO", qx_test_int(1)) + lmnd(currentlmnd(8)));
  qx_test_writefile("outer.bin", outer);
  qx_file_open("outer.bin", &h, QX_FILE_READ);
  ASSERT_GE(qx_filechunck_openread(h, static_cast<int32_t>(outer.size()), "TEST", 0), 0);
  b = qx_bitmap_loadchunck(h, static_cast<int32_t>(outer.size()), 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->bitpixel, 8);
  qx_bitmap_free(b);
  const int32_t end = static_cast<int32_t>(outer.size());
  EXPECT_EQ(qx_bitmap_loadchunck(h, end, end - 8), nullptr) << "searched from past it";
  EXPECT_EQ(qx_filechunck_close(h), static_cast<int32_t>(outer.size()));
  EXPECT_EQ(qx_bitmap_loadchunck(h, static_cast<int32_t>(outer.size()) - 1, 8), nullptr) << "beyond the limit";
  qx_file_close(h);
  EXPECT_EQ(qx_bitmap_load("missing.lmd"), nullptr);
}

// Versions up to 1281 hold a 40-byte HEAD and 768-byte palettes; 1282 to
// 1285 the named children and 768-byte palettes.
TEST(qx_bitmapfile, old_versions) {
  qx_test_heap heap;
  qx_test_folder dir;
  bytes triplets(768);
  for (int32_t i = 0; i < 768; ++i) triplets[i] = static_cast<uint8_t>(i * 7 + 3);
  const bytes pixels = {1, 2, 3, 4, 5, 6};
  bytes head = text("sixteen chars!!!", 16) + qx_test_int(0) + qx_test_int(3) + qx_test_int(2) + qx_test_int(8) +
               qx_test_int(0) + qx_test_int(6);
  struct row {
    const char* what;
    bytes file;
    const char* name;
  };
  const row rows[] = {
      {"no VERS: version 1280", lmnd({{"HEAD", head}, {"PALE", triplets}, {"PICT", pixels}}), "sixteen chars!!"},
      {"VERS 1281", lmnd({{"VERS", qx_test_int(1281)}, {"PALE", triplets}, {"HEAD", head}, {"PICT", pixels}}),
       "sixteen chars!!"},
      {"VERS 1282",
       lmnd({{"VERS", qx_test_int(1282)}, {"NAME", text("named", 512)}, {"SIZX", qx_test_int(3)},
             {"SIZY", qx_test_int(2)}, {"BITP", qx_test_int(8)}, {"PACK", qx_test_int(0)}, {"SIZE", qx_test_int(6)},
             {"PALE", triplets}, {"PICT", pixels}}),
       "named"},
  };
  for (const row& r : rows) {
    qx_test_fuzzseed("bitmap_loadchunck", std::string("old_") + std::to_string(&r - rows), r.file);
    qx_tbitmap* b = loadfile(r.file);
    ASSERT_NE(b, nullptr) << r.what;
    EXPECT_STREQ(b->name, r.name) << r.what;
    EXPECT_EQ(std::vector<int32_t>({b->sizex, b->sizey, b->bitpixel, b->crunch, b->size}),
              std::vector<int32_t>({3, 2, 8, 0, 6}));
    EXPECT_EQ(picturebytes(b), pixels);
    for (int32_t i = 0; i < 256; ++i) {
      const uint8_t* t = &triplets[3 * i];
      EXPECT_EQ(bytes(b->palette + 4 * i, b->palette + 4 * i + 4), (bytes{0, t[0], t[1], t[2]})) << r.what << i;
      EXPECT_EQ(qx_rd16(b->palette + QX_BITMAP_PALETTE565 + 2 * i),
                ((t[0] >> 3) << 11) | ((t[1] >> 2) << 5) | (t[2] >> 3));
    }
    qx_bitmap_free(b);
  }
}

TEST(qx_bitmapfile, an_empty_name_reads_as_null_picture) {
  qx_test_heap heap;
  qx_test_folder dir;
  qx_tbitmap* b = loadfile(lmnd(withchild(currentlmnd(16), "NAME", bytes(512, 0))));
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->name, "Null_picture");
  qx_bitmap_free(b);
}

// Whatever a damaged header or picture claims, the reader gives null,
// allocates nothing that stays, prints nothing, and leaves no chunk open.
TEST(qx_bitmapfile, lmnd_refuses_what_a_file_cannot_back) {
  qx_test_heap heap;
  qx_test_folder dir;
  lmndchildren packed = currentlmnd(32, 5);
  bytes stream = packed.back().second;
  bytes flipped = stream;
  for (size_t i = 4; i < flipped.size(); i += 3) flipped[i] ^= 0x5A;
  struct row {
    const char* what;
    bytes file;
  };
  const row rows[] = {
      {"no LMND", qx_test_chunk("LMNX", bytes(40, 0))},
      {"no PICT", lmnd(without(currentlmnd(8), "PICT"))},
      {"no PALE", lmnd(without(currentlmnd(8), "PALE"))},
      {"no SIZX", lmnd(without(currentlmnd(8), "SIZX"))},
      {"no HEAD in an old version", lmnd(without(withchild(currentlmnd(8), "VERS", qx_test_int(1281)), "NAME"))},
      {"VERS of two bytes", lmnd(withchild(currentlmnd(8), "VERS", bytes{0x59, 0x17}))},
      {"SIZE of two bytes", lmnd(withchild(currentlmnd(8), "SIZE", bytes{1, 0}))},
      {"short palette", lmnd(withchild(currentlmnd(8), "PALE", bytes(1000, 1)))},
      {"depth 12", lmnd(withchild(currentlmnd(8), "BITP", qx_test_int(12)))},
      {"depth 0", lmnd(withchild(currentlmnd(8), "BITP", qx_test_int(0)))},
      {"pack mode 10", lmnd(withchild(currentlmnd(8, 3), "PACK", qx_test_int(10)))},
      {"pack mode -1", lmnd(withchild(currentlmnd(8, 3), "PACK", qx_test_int(-1)))},
      {"mode 6 at 16 bits", lmnd(withchild(currentlmnd(16, 3), "PACK", qx_test_int(6)))},
      {"mode 7 at 8 bits", lmnd(withchild(currentlmnd(8, 3), "PACK", qx_test_int(7)))},
      {"mode 8 at 24 bits", lmnd(withchild(currentlmnd(24, 3), "PACK", qx_test_int(8)))},
      {"mode 9 at 32 bits", lmnd(withchild(currentlmnd(32, 3), "PACK", qx_test_int(9)))},
      {"width 0", lmnd(withchild(currentlmnd(8), "SIZX", qx_test_int(0)))},
      {"negative height", lmnd(withchild(currentlmnd(8), "SIZY", qx_test_int(-3)))},
      {"sizes whose product overflows",
       lmnd(withchild(withchild(withchild(currentlmnd(8, 1), "SIZX", qx_test_int(65536)), "SIZY", qx_test_int(65536)), "PACK",
                 qx_test_int(1)))},
      {"raw picture of another size", lmnd(withchild(currentlmnd(8), "SIZE", qx_test_int(11)))},
      {"raw picture size and PICT both larger",
       lmnd(withchild(withchild(currentlmnd(8), "SIZE", qx_test_int(13)), "PICT", bytes(13, 1)))},
      {"PICT shorter than SIZE", lmnd(withchild(currentlmnd(8), "PICT", bytes(5, 1)))},
      {"huge raw picture claimed by a few bytes",
       lmnd(withchild(withchild(withchild(currentlmnd(32), "SIZX", qx_test_int(20000)), "SIZY", qx_test_int(20000)), "SIZE",
                 qx_test_int(1600000000)))},
      {"packed stream cut short",
       lmnd(withchild(withchild(packed, "PICT", bytes(stream.begin(), stream.end() - 20)), "SIZE",
                 qx_test_int(static_cast<int32_t>(stream.size()) - 20)))},
      {"packed stream damaged", lmnd(withchild(packed, "PICT", flipped))},
      {"packed size of zero", lmnd(withchild(withchild(packed, "PICT", {}), "SIZE", qx_test_int(0)))},
      {"codec mode without its codec", lmnd(withchild(currentlmnd(24, 3), "PACK", qx_test_int(6)))},
  };
  const int32_t before = qx_test_heap::blocks("");
  for (const row& r : rows) {
    qx_test_fuzzseed("bitmap_loadchunck", std::string("bad_") + std::to_string(&r - rows), r.file);
    qx_test_writefile("bad.lmd", r.file);
    int32_t h = -1;
    qx_file_open("bad.lmd", &h, QX_FILE_READ);
    ASSERT_GE(h, 0);
    EXPECT_EQ(qx_bitmap_loadchunck(h, static_cast<int32_t>(r.file.size()), 0), nullptr) << r.what;
    EXPECT_EQ(qx_filechunck_getsize(h), 0) << r.what << ": a chunk left open";
    qx_file_close(h);
    EXPECT_EQ(qx_test_heap::blocks(""), before) << r.what;
  }
}

// Small files whose pictures are huge: a block-coded picture narrower than
// a block (which no stream bounds) is refused, a packed picture the file may
// stand for but the heap cannot hold fails with the heap's console line, and
// the program goes on either way.
TEST(qx_bitmapfile, small_files_claiming_huge_pictures_fail_softly) {
  qx_test_folder dir;
  qx_test_heap heap;
  qx_test_consolering console;
  bytes stream = qx_test_int(2000000) + qx_test_noise(2044, 5);
  bytes noise = qx_test_noise(1 << 20, 6);
  auto header = [](int32_t w, int32_t h, int32_t depth, int32_t mode, const bytes& pict) {
    return lmnd(withchild(withchild(withchild(withchild(withchild(withchild(currentlmnd(depth), "SIZX", qx_test_int(w)), "SIZY", qx_test_int(h)), "BITP",
                                          qx_test_int(depth)),
                                     "PACK", qx_test_int(mode)),
                                "SIZE", qx_test_int(static_cast<int32_t>(pict.size()))),
                           "PICT", pict));
  };
  bytes lmr = qx_test_bytes("LIMNAR7fff*7fff 00FF FC 00000000                 ");
  lmr.push_back(26);
  lmr = lmr + bytes(768, 0) + noise + bytes(14, 0);
  struct row {
    const char* what;
    bytes file;
    const char* name;
    bool heapline;  // refused through the heap's console line
  };
  const row rows[] = {
      {"2 KB in packed blocks, 7 pixels wide", header(7, 70000000, 16, 9, stream), "narrow.lmd", false},
      {"2 KB in blocks, 7 pixels wide", header(7, 70000000, 16, 8, stream), "narrow8.lmd", false},
      {"1 MB packed, claiming 1 GiB", header(32768, 32768, 8, 1, noise), "huge.lmd", true},
      {"1 MB .lmr packed, claiming 1 GiB", lmr, "huge.lmr", true},
  };
  const uint32_t before = qx_lowmem_gettotalmax();
  for (const row& r : rows) {
    const std::string name = r.name;
    qx_test_writefile(r.name, r.file);
    qx_test_fuzzseed(name.ends_with(".lmr") ? "bitmap_loadlmr" : "bitmap_loadchunck", std::string("huge_") + r.name,
                     r.file);
    qx_winbox_printconsol("-");
    qx_tbitmap* b = name.ends_with(".lmr") ? qx_bitmap_loadlmr(r.name) : qx_bitmap_load(r.name);
    EXPECT_EQ(b, nullptr) << r.what;
    qx_bitmap_free(b);
    const std::string line = qx_test_consolelines(1)[0];
    if (r.heapline) {
      EXPECT_EQ(line.rfind("Not enough memory", 0), 0u) << r.what << ": " << line;
    }
    else EXPECT_EQ(line, "-") << r.what << ": nothing printed";
  }
  EXPECT_LT(qx_lowmem_gettotalmax(), before + (16u << 20));
}

TEST(qx_bitmapfile, a_failed_save_keeps_the_old_file) {
  qx_test_folder dir;
  qx_tbitmap* small = qx_test_picture(8, 8, 8, 1);
  ASSERT_EQ(qx_bitmap_save(small, "kept.lmd"), 0);
  ASSERT_EQ(qx_bitmap_savelmr(small, "kept.lmr"), 0);
  const bytes lmd = qx_test_readfile("kept.lmd"), lmr = qx_test_readfile("kept.lmr");
  static qx_tbitmap* big;
  big = qx_test_picture(200, 200, 8, 2);
  EXPECT_EQ(qx_test_withfilelimit(4096, [] { return qx_bitmap_save(big, "kept.lmd") == -1 ? 0 : 1; }), 0);
  EXPECT_EQ(qx_test_withfilelimit(4096, [] { return qx_bitmap_savelmr(big, "kept.lmr") == -1 ? 0 : 1; }), 0);
  EXPECT_EQ(qx_test_readfile("kept.lmd"), lmd);
  EXPECT_EQ(qx_test_readfile("kept.lmr"), lmr);
  EXPECT_EQ(qx_test_listfolder(dir.folder), (std::vector<std::string>{"kept.lmd", "kept.lmr"}));
  EXPECT_EQ(qx_bitmap_save(nullptr, "kept.lmd"), -1);
  EXPECT_EQ(qx_bitmap_savelmr(nullptr, "kept.lmr"), -1);
  EXPECT_EQ(qx_test_readfile("kept.lmd"), lmd);
  qx_bitmap_free(small);
  qx_bitmap_free(big);
}

// ---- .lmr ----

TEST(qx_bitmapfile, lmr_320_by_200_in_the_editors_layout) {
  qx_test_heap heap;
  qx_test_folder dir;
  qx_tbitmap* b = qx_test_picture(320, 200, 8, 4);
  qx_bitmap_crunch(b, 3);
  ASSERT_EQ(qx_bitmap_savelmr(b, "shot.lmr"), 0);
  EXPECT_EQ(qx_bitmap_getcrunch(b), 3) << "the caller's bitmap is not changed";
  const bytes file = qx_test_readfile("shot.lmr");
  qx_test_fuzzseed("bitmap_loadlmr", "nc320x200", file);
  ASSERT_EQ(file.size(), 64832u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 49), "LIMNAR013f*00c7 00FF NC 00000000                 ");
  EXPECT_EQ(file[49], 26);
  qx_bitmap_crunch(b, 0);
  for (int32_t i = 0; i < 256; ++i)
    EXPECT_EQ(bytes(file.begin() + 50 + 3 * i, file.begin() + 53 + 3 * i), palettergb(b, i));
  EXPECT_EQ(bytes(file.begin() + 818, file.begin() + 818 + 64000), picturebytes(b));
  EXPECT_EQ(bytes(file.end() - 14, file.end()), bytes(14, 0)) << "the trailer is zero-filled";

  qx_tbitmap* c = qx_bitmap_loadlmr("shot.lmr");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->name, "shot");
  EXPECT_EQ(std::vector<int32_t>({c->sizex, c->sizey, c->bitpixel, c->crunch, c->size}),
            std::vector<int32_t>({320, 200, 8, 0, 64000}));
  EXPECT_EQ(picturebytes(c), picturebytes(b));
  for (int32_t i = 0; i < 256; ++i) {
    EXPECT_EQ(c->palette[4 * i], 255) << "alphas of an .lmr palette";
    EXPECT_EQ(palettergb(c, i), palettergb(b, i));
    EXPECT_EQ(qx_rd16(c->palette + QX_BITMAP_PALETTE565 + 2 * i), qx_rd16(b->palette + QX_BITMAP_PALETTE565 + 2 * i));
  }
  qx_bitmap_free(b);
  qx_bitmap_free(c);
}

namespace {

// An .lmr file by hand: header fields, palette, picture bytes, trailer.
bytes lmrfile(const char* magic, const char* width, const char* height, const char* code, const bytes& pixels,
              size_t trailer = 14, const char* field = "00FF") {
  std::string header = std::string(magic) + width + "*" + height + " " + field + " " + code + " 00000000";
  header.resize(49, ' ');
  header += '\x1a';
  bytes palette(768);
  for (int32_t i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(255 - i / 3);
  return bytes(header.begin(), header.end()) + palette + pixels + bytes(trailer, 'T');
}

}  // namespace

TEST(qx_bitmapfile, lmr_variants_and_refusals) {
  qx_test_heap heap;
  qx_test_folder dir;
  bytes pixels(6 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 11);
  bytes stream(static_cast<size_t>(qx_crunch_getsize(24)));
  int32_t n = 24;
  ASSERT_EQ(qx_crunch_pack(pixels.data(), nullptr, stream.data(), 0, &n, 1), 0);
  stream.resize(static_cast<size_t>(n));
  bytes cut = stream;
  cut.pop_back();

  struct row {
    const char* what;
    bytes file;
    int32_t mode;  // as loaded; -1: refused
  };
  const row rows[] = {
      {"raw", lmrfile("LIMNAR", "0005", "0003", "NC", pixels), 0},
      {"magic in lower case, code nc", lmrfile("limnar", "0005", "0003", "nc", pixels), 0},
      {"an unknown code reads raw", lmrfile("LIMNAR", "0005", "0003", "ZZ", pixels), 0},
      {"no trailer", lmrfile("LIMNAR", "0005", "0003", "NC", pixels, 0), 0},
      {"packed with run lengths", lmrfile("LIMNAR", "0005", "0003", "FC", stream), 1},
      {"packed, code fc", lmrfile("LIMNAR", "0005", "0003", "fc", stream), 1},
      {"wrong magic", lmrfile("LIMNAX", "0005", "0003", "NC", pixels), -1},
      {"no 00FF field", lmrfile("LIMNAR", "0005", "0003", "NC", pixels, 14, "00EF"), -1},
      {"pixels cut short", lmrfile("LIMNAR", "0005", "0004", "NC", pixels, 0), -1},
      {"packed stream cut short", lmrfile("LIMNAR", "0005", "0003", "FC", cut), -1},
      {"packed stream missing", lmrfile("LIMNAR", "0005", "0003", "FC", {}, 10), -1},
      {"largest sizes, no pixels", lmrfile("LIMNAR", "ffff", "ffff", "NC", {}), -1},
      {"header only", bytes(30, 'L'), -1},
  };
  for (const row& r : rows) {
    qx_test_fuzzseed("bitmap_loadlmr", std::string("v") + std::to_string(&r - rows), r.file);
    qx_test_writefile("in.lmr", r.file);
    qx_tbitmap* b = qx_bitmap_loadlmr("in.lmr");
    if (r.mode < 0) {
      EXPECT_EQ(b, nullptr) << r.what;
      continue;
    }
    ASSERT_NE(b, nullptr) << r.what;
    EXPECT_EQ(std::vector<int32_t>({b->sizex, b->sizey, b->bitpixel, b->crunch}),
              std::vector<int32_t>({6, 4, 8, r.mode}))
        << r.what;
    EXPECT_EQ(b->size, r.mode ? n : 24) << r.what;
    qx_bitmap_crunch(b, 0);
    EXPECT_EQ(picturebytes(b), pixels) << r.what;
    qx_bitmap_free(b);
  }
  EXPECT_EQ(qx_bitmap_loadlmr("missing.lmr"), nullptr);
}

TEST(qx_bitmapfile, lmr_writer_refuses_what_the_format_cannot_hold) {
  qx_test_heap heap;
  qx_test_folder dir;
  qx_tbitmap* wide = qx_bitmap_create("w", 65537, 1, 8);
  EXPECT_EQ(qx_bitmap_savelmr(wide, "w.lmr"), -1) << "four digits hold sizes up to 65,536";
  qx_bitmap_free(wide);
  qx_tbitmap* tall = qx_bitmap_create("t", 1, 65537, 8);
  EXPECT_EQ(qx_bitmap_savelmr(tall, "t.lmr"), -1);
  qx_bitmap_free(tall);
  EXPECT_TRUE(qx_test_listfolder(dir.folder).empty());

  qx_tbitmap* edge = qx_bitmap_create("e", 65536, 1, 8);
  ASSERT_EQ(qx_bitmap_savelmr(edge, "e.lmr"), 0);
  bytes file = qx_test_readfile("e.lmr");
  EXPECT_EQ(std::string(file.begin(), file.begin() + 15), "LIMNARffff*0000");
  qx_tbitmap* back = qx_bitmap_loadlmr("e.lmr");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->sizex, 65536);
  qx_bitmap_free(back);
  qx_bitmap_free(edge);

  // Deeper pictures are written as their 8-bit conversion, palette and
  // indices; the bitmap itself keeps its depth and pack mode.
  for (int32_t depth : {16, 24, 32}) {
    qx_tbitmap* deep = qx_test_picture(5, 5, depth, 1);
    qx_bitmap_crunch(deep, 3);
    const bytes before(deep->picture, deep->picture + deep->size);
    ASSERT_EQ(qx_bitmap_savelmr(deep, "d.lmr"), 0) << depth;
    EXPECT_EQ(std::vector<int32_t>({deep->bitpixel, deep->crunch}), std::vector<int32_t>({depth, 3}));
    EXPECT_EQ(bytes(deep->picture, deep->picture + deep->size), before);
    qx_tbitmap* converted = qx_bitmap_copy(deep);
    qx_bitmap_convert(converted, 8);
    qx_tbitmap* d = qx_bitmap_loadlmr("d.lmr");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->bitpixel, 8);
    EXPECT_EQ(picturebytes(d), picturebytes(converted)) << depth;
    for (int32_t i = 0; i < 256; ++i) EXPECT_EQ(palettergb(d, i), palettergb(converted, i)) << depth << ", entry " << i;
    qx_bitmap_free(d);
    qx_bitmap_free(converted);
    qx_bitmap_free(deep);
  }
}

// Out of memory: every allocation of a load, a save or a packing fails in
// turn. A load then gives null and keeps no block, a save answers -1 and
// leaves the old file (and no temporary), a packing leaves the bitmap as it
// was.
TEST(qx_bitmapfile, every_allocation_may_fail) {
  qx_test_heap heap;
  qx_test_folder dir;
  qx_tbitmap* b = qx_test_picture(30, 20, 16, 6);
  qx_tbitmap* packed = qx_bitmap_copy(b);
  qx_bitmap_crunch(packed, 5);
  ASSERT_EQ(qx_bitmap_save(b, "raw.lmd"), 0);
  ASSERT_EQ(qx_bitmap_save(packed, "packed.lmd"), 0);
  ASSERT_EQ(qx_bitmap_save(packed, "kept.lmd"), 0);
  qx_tbitmap* eight = qx_test_picture(30, 20, 8, 7);
  qx_bitmap_crunch(eight, 4);
  ASSERT_EQ(qx_bitmap_savelmr(eight, "raw.lmr"), 0);
  ASSERT_EQ(qx_bitmap_savelmr(eight, "kept.lmr"), 0);
  struct step {
    const char* what;
    std::function<bool()> run;  // true when it went through
  };
  const step steps[] = {
      {"load raw", [] { qx_tbitmap* l = qx_bitmap_load("raw.lmd"); qx_bitmap_free(l); return l != nullptr; }},
      {"load packed", [] { qx_tbitmap* l = qx_bitmap_load("packed.lmd"); qx_bitmap_free(l); return l != nullptr; }},
      {"load .lmr", [] { qx_tbitmap* l = qx_bitmap_loadlmr("raw.lmr"); qx_bitmap_free(l); return l != nullptr; }},
      {"save", [&] { return qx_bitmap_save(b, "kept.lmd") == 0; }},
      {"save .lmr", [&] { return qx_bitmap_savelmr(eight, "kept.lmr") == 0; }},
  };
  for (const step& s : steps) {
    const int32_t before = qx_test_heap::blocks("");
    const bytes keptlmd = qx_test_readfile("kept.lmd"), keptlmr = qx_test_readfile("kept.lmr");
    const std::vector<std::string> names = qx_test_listfolder(dir.folder);
    qx_test_eachfailure(s.run, [&](int32_t n) {
      EXPECT_EQ(qx_test_heap::blocks(""), before) << s.what << ", allocation " << n;
      EXPECT_EQ(qx_test_readfile("kept.lmd"), keptlmd) << s.what << ", allocation " << n;
      EXPECT_EQ(qx_test_readfile("kept.lmr"), keptlmr) << s.what << ", allocation " << n;
      EXPECT_EQ(qx_test_listfolder(dir.folder), names) << s.what << ", allocation " << n;
    });
  }

  // Packing and unpacking: the bitmap stays as it was.
  for (int32_t mode : {3, 0}) {
    qx_tbitmap* target = mode ? b : packed;
    const bytes held = picturebytes(target);
    const int32_t was = target->crunch;
    qx_test_eachfailure(
        [&] {
          qx_bitmap_crunch(target, mode);
          return target->crunch == mode;
        },
        [&](int32_t n) {
          EXPECT_EQ(target->crunch, was) << "mode " << mode << ", allocation " << n;
          EXPECT_EQ(picturebytes(target), held) << "mode " << mode << ", allocation " << n;
        });
    EXPECT_EQ(target->crunch, mode);
  }
  qx_bitmap_free(b);
  qx_bitmap_free(packed);
  qx_bitmap_free(eight);
}
