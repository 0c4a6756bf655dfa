// The bitmap record: creation rules, copies, merges, the owner link, the
// palette operations and the fast alpha test; the script table, read row by
// row, with what each binding answers for a missing bitmap.
#include "qx_bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "qx_arena.h"
#include "qx_kes.h"
#include "qx_kesbind.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_test_bitmap.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"

namespace {

// Gives alpha, red, green, blue and the entry's stored 16-bit word, so one comparison covers both
// halves of the palette. The colours start at -1 to show an entry that was never written. The word
// is read without a range check, so i must be 0 to 255.
std::vector<int32_t> entry565(qx_tbitmap* b, int32_t i) {
  int32_t a = -1, r = -1, g = -1, bl = -1;
  qx_bitmap_getpalette(b, i, &a, &r, &g, &bl);
  return {a, r, g, bl, qx_rd16(b->palette + QX_BITMAP_PALETTE565 + 2 * i)};
}

}  // namespace

// The rows show three rules. The name loses its folders and everything from the first dot, so
// "dir/a.b.c" becomes "a". A size below 1 becomes 1. The depth goes up to the next of 8, 16, 24
// and 32: 12 gives 16, 17 gives 24, and 0 or -3 gives 8.
TEST(qx_bitmap, create_normalises_its_arguments) {
  qx_test_heap heap;
  struct row {
    const char* name;
    int32_t sizex, sizey, bitpixel;
    const char* wantname;
    int32_t wantx, wanty, wantbits;
  };
  const row rows[] = {
      {"dir/a.b.c", 0, -5, 12, "a", 1, 1, 16},   {"pictures/logo.lmd", 3, 2, 25, "logo", 3, 2, 32},
      {"c:\\x\\y.z", 2, 2, 17, "y", 2, 2, 24},  {"plain", 5, 1, 0, "plain", 5, 1, 8},
      {"", 1, 1, -3, "", 1, 1, 8},              {"n", 1, 1, 8, "n", 1, 1, 8},
      {"n", 1, 1, 16, "n", 1, 1, 16},           {"n", 1, 1, 24, "n", 1, 1, 24},
  };
  for (const row& r : rows) {
    qx_tbitmap* b = qx_bitmap_create(r.name, r.sizex, r.sizey, r.bitpixel);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(qx_bitmap_getname(b), r.wantname) << r.name;
    EXPECT_EQ(qx_bitmap_getsizex(b), r.wantx);
    EXPECT_EQ(qx_bitmap_getsizey(b), r.wanty);
    EXPECT_EQ(qx_bitmap_getbitpixel(b), r.wantbits) << r.bitpixel;
    EXPECT_EQ(qx_bitmap_getcrunch(b), 0);
    // The size is in bytes and counts whole pixels without row padding: the 3 by 2 picture at 32
    // bits takes 3 * 2 * 32 / 8 = 24. All of these bytes must start at 0.
    int32_t size = r.wantx * r.wanty * r.wantbits / 8;
    EXPECT_EQ(qx_bitmap_getsize(b), size);
    EXPECT_EQ(std::vector<uint8_t>(b->picture, b->picture + size), std::vector<uint8_t>(size, 0));
    EXPECT_EQ(qx_bitmap_getparentclass(b), nullptr);
    qx_bitmap_free(b);
  }
}

TEST(qx_bitmap, a_new_palette_is_the_colour_cube) {
  qx_test_heap heap;
  qx_tbitmap* b = qx_bitmap_create("cube", 1, 1, 8);
  // The index is read as three bits of red, two of green and three of blue. 0x1F has no red and
  // full green and blue, hence the word 0x07FF; 0xE0 is full red only, hence 0xF800.
  EXPECT_EQ(entry565(b, 0xFF), (std::vector<int32_t>{0, 255, 255, 255, 0xFFFF}));
  EXPECT_EQ(entry565(b, 0x1F), (std::vector<int32_t>{0, 0, 255, 255, 0x07FF}));
  EXPECT_EQ(entry565(b, 0xE0), (std::vector<int32_t>{0, 255, 0, 0, 0xF800}));
  // Each 3-bit field scaled by its own rule, every word the entry's RGB565.
  const int32_t levels[8] = {0, 36, 72, 109, 145, 182, 218, 255};
  for (int32_t i = 0; i < 256; ++i) {
    // Example: index 42 is 001 01 010 in binary, giving red 36, green 85 and blue 72. The word is
    // then (4 << 11) | (21 << 5) | 9 = 0x22A9.
    int32_t r = levels[i >> 5], g = ((i >> 3) & 3) * 85, bl = levels[i & 7];
    EXPECT_EQ(entry565(b, i), (std::vector<int32_t>{0, r, g, bl, ((r >> 3) << 11) | ((g >> 2) << 5) | (bl >> 3)})) << i;
  }
  qx_bitmap_free(b);
}

TEST(qx_bitmap, copies_keep_the_pack_mode_and_drop_the_owner) {
  qx_test_heap heap;
  qx_tbitmap* b = qx_test_picture(40, 30, 16, 1);
  // The picture is packed before it is copied, so the size and bytes compared below are the packed
  // ones: a copy takes the block as it is and does not unpack it.
  qx_bitmap_crunch(b, 3);
  int owner = 0;
  qx_bitmap_setparentclass(b, &owner, nullptr);
  qx_tbitmap* c = qx_bitmap_copy(b);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(qx_bitmap_getcrunch(c), 3);
  EXPECT_EQ(qx_bitmap_getsize(c), qx_bitmap_getsize(b));
  // Equal contents in different blocks: either record can be changed or freed without touching the
  // other.
  EXPECT_NE(c->picture, b->picture);
  EXPECT_NE(c->palette, b->palette);
  EXPECT_EQ(0, std::memcmp(c->picture, b->picture, static_cast<size_t>(b->size)));
  EXPECT_EQ(0, std::memcmp(c->palette, b->palette, QX_BITMAP_PALETTESIZE));
  EXPECT_STREQ(qx_bitmap_getname(c), "test");
  // The copy carries no owner link, so two records never name the same owner after a copy.
  EXPECT_EQ(qx_bitmap_getparentclass(c), nullptr);
  EXPECT_EQ(qx_bitmap_copy(nullptr), nullptr);
  qx_bitmap_setparentclass(b, nullptr, nullptr);
  qx_bitmap_free(b);
  qx_bitmap_free(c);
}

TEST(qx_bitmap, merge_moves_the_source_blocks_and_refuses_itself) {
  qx_test_heap heap;
  qx_tbitmap* t = qx_bitmap_create("target", 2, 2, 8);
  qx_tbitmap* s = qx_bitmap_create("source", 3, 1, 24);
  int owner = 0;
  qx_bitmap_setparentclass(s, &owner, nullptr);
  // The address is kept to tell a move from a copy: after the merge the target must hold this very
  // block.
  uint8_t* picture = s->picture;
  // A null on either side leaves the other record as it was; the name check below would catch a
  // target that had been emptied first.
  qx_bitmap_merge(t, nullptr);
  qx_bitmap_merge(nullptr, s);
  EXPECT_STREQ(t->name, "target");
  // The target takes over the name, the owner link, the picture and the size of the source, and
  // its own former contents are gone.
  qx_bitmap_merge(t, s);
  EXPECT_STREQ(qx_bitmap_getname(t), "source");
  EXPECT_EQ(qx_bitmap_getparentclass(t), &owner);
  EXPECT_EQ(t->picture, picture);
  EXPECT_EQ(qx_bitmap_getsizex(t), 3);
  // Only the record's own block is released here. Its picture now belongs to t and is still used
  // below.
  qx_mem_dealloc(s, QX_SOURCE(qx_test), __LINE__);

  // Merging a record into itself would free the blocks it goes on using.
  qx_bitmap_merge(t, t);
  EXPECT_EQ(t->picture, picture);
  int32_t a, r, g, bl;
  // Drawing and reading back the last pixel of the 3 by 1 picture shows that the block is still
  // usable after the refused merge, not merely that the pointer is unchanged.
  qx_bitmap_drawpixel(t, 2, 0, 255, 1, 2, 3, 0, 255, 255, 255, 255);
  qx_bitmap_getpixel(t, 2, 0, &a, &r, &g, &bl);
  EXPECT_EQ(std::vector<int32_t>({a, r, g, bl}), std::vector<int32_t>({255, 1, 2, 3}));
  qx_bitmap_setparentclass(t, nullptr, nullptr);
  qx_bitmap_free(t);
}

// What a script may hand to an owner: every record the module makes, until
// it is freed or merged into another; nothing else.
TEST(qx_bitmap, records_are_live_from_making_to_freeing) {
  qx_test_heap heap;
  qx_test_folder dir;
  // Both files are written from this record before the table is built, because the table's
  // initialisers run the loaders at once.
  qx_tbitmap* made = qx_bitmap_create("made", 3, 2, 16);
  ASSERT_EQ(qx_bitmap_save(made, "made.lmd"), 0);
  ASSERT_EQ(qx_bitmap_savelmr(made, "made.lmr"), 0);
  struct row {
    const char* how;
    qx_tbitmap* b;
  };
  const row rows[] = {{"create", made},
                      {"trycreate", qx_bitmap_trycreate("t", 1, 1, 8)},
                      {"copy", qx_bitmap_copy(made)},
                      {"load", qx_bitmap_load("made.lmd")},
                      {"loadlmr", qx_bitmap_loadlmr("made.lmr")},
                      {"loadall", qx_bitmap_loadall("made.lmd")}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.how);
    ASSERT_NE(r.b, nullptr);
    // Only the exact start of a record is accepted; four bytes further on is refused although it
    // lies in live memory.
    EXPECT_EQ(qx_bitmap_find(r.b), r.b);
    EXPECT_EQ(qx_bitmap_find(reinterpret_cast<uint8_t*>(r.b) + 4), nullptr) << "an address inside the record";
  }
  // Merged, the source is only a block for its caller: freeing it as a
  // bitmap would free the target's picture.
  qx_tbitmap* target = rows[1].b;
  qx_tbitmap* source = rows[2].b;
  qx_bitmap_merge(target, source);
  EXPECT_EQ(qx_bitmap_find(target), target);
  EXPECT_EQ(qx_bitmap_find(source), nullptr);
  qx_mem_dealloc(source, QX_SOURCE(qx_test), __LINE__);
  for (const row& r : rows) {
    // The merged source has already been released as a plain block, and freeing it again as a
    // bitmap would be a double free.
    if (r.b == source) continue;
    qx_bitmap_free(r.b);
    // The pointer is dead here and serves only as an address to look up. No record is made between
    // the two calls, so the address cannot belong to a new one.
    EXPECT_EQ(qx_bitmap_find(r.b), nullptr) << r.how << " freed";
  }
  // The type is right, but the module did not make this record, so it must not be found.
  qx_tbitmap onstack{};
  EXPECT_EQ(qx_bitmap_find(&onstack), nullptr);
  EXPECT_EQ(qx_bitmap_find(nullptr), nullptr);
  EXPECT_EQ(qx_bitmap_load("missing.lmd"), nullptr);
  // A material array's reference cell points at a picture it does not own.
  int32_t count = 0;
  qx_tmaterial3d* cells = nullptr;
  // The vector owns these pixels and outlives the reference cell, which only points at them. The
  // cell's bitmap is a real record in use, yet it must not be found as one that may be freed.
  std::vector<uint8_t> picture(65536);
  qx_material3d_arrayinsertreference(&count, &cells, "reference", nullptr, picture.data());
  ASSERT_EQ(count, 1);
  EXPECT_EQ(qx_bitmap_find(cells[0].bitmap), nullptr);
  qx_material3d_arrayfreereference(&count, &cells);
}

TEST(qx_bitmap, free_calls_the_owner_first) {
  qx_test_heap heap;
  // The callback is a plain function pointer, so its lambda can capture nothing; a static vector
  // can be used without capture. It is cleared because it would keep its entries if the test ran
  // again in the same process.
  static std::vector<void*> called;
  called.clear();
  qx_tbitmap* b = qx_bitmap_create("owned", 1, 1, 8);
  int owner = 0;
  qx_bitmap_setparentclass(b, &owner, [](void* o) { called.push_back(o); });
  qx_bitmap_free(b);
  // The callback runs exactly once and receives the owner, not the bitmap.
  EXPECT_EQ(called, std::vector<void*>{&owner});
  // Freeing null must not reach any callback, so the count stays at 1.
  qx_bitmap_free(nullptr);
  EXPECT_EQ(called.size(), 1u);
}

TEST(qx_bitmap, setname_keeps_511_characters_and_clears_the_rest) {
  qx_test_heap heap;
  qx_tbitmap* b = qx_bitmap_create("x", 1, 1, 8);
  // 600 characters are more than the 512-byte field holds, so 511 are kept and the last byte is
  // the closing zero.
  std::string longname(600, 'k');
  qx_bitmap_setname(b, longname.c_str());
  EXPECT_EQ(std::string(qx_bitmap_getname(b)), std::string(511, 'k'));
  qx_bitmap_setname(b, "short");
  EXPECT_STREQ(b->name, "short");
  // "short" takes 5 bytes, so the other 512 - 5 = 507 must all be zero, the closing one included.
  EXPECT_EQ(std::vector<char>(b->name + 5, b->name + 512), std::vector<char>(507, 0)) << "no old text behind the zero";
  // Source and destination overlap here. Clearing the field before the text has been read would
  // lose it, so the result "ort" shows that the new name is taken first.
  qx_bitmap_setname(b, b->name + 2);  // a text inside the field itself
  EXPECT_STREQ(b->name, "ort");
  qx_bitmap_free(b);
}

TEST(qx_bitmap, palette_entries_and_their_words) {
  qx_test_heap heap;
  qx_tbitmap* b = qx_bitmap_create("p", 1, 1, 16);
  // Worked through: 0x1FF keeps 0xFF and 0x104 keeps 4. The word is (255 >> 3) << 11 | (4 >> 2) <<
  // 5 | 8 >> 3, which is 0xF800 + 0x20 + 1 = 0xF821; alpha has no part in it.
  qx_bitmap_setpalette(b, 7, 0x1FF, 255, 0x104, 8);  // low bytes only
  EXPECT_EQ(entry565(b, 7), (std::vector<int32_t>{0xFF, 255, 4, 8, 0xF821}));
  int32_t a = -9;
  // All four outputs go to one variable, so a write to any of them would replace the -9.
  qx_bitmap_getpalette(b, 256, &a, &a, &a, &a);
  qx_bitmap_getpalette(b, -1, &a, &a, &a, &a);
  EXPECT_EQ(a, -9) << "an index outside writes nothing";
  // The whole block is compared, the 16-bit words included, so an index just outside either end
  // can disturb neither part.
  std::vector<uint8_t> before(b->palette, b->palette + QX_BITMAP_PALETTESIZE);
  qx_bitmap_setpalette(b, 256, 1, 2, 3, 4);
  qx_bitmap_changepalette(b, -1, 1, 2, 3, 4);
  EXPECT_EQ(std::vector<uint8_t>(b->palette, b->palette + QX_BITMAP_PALETTESIZE), before);

  // Entries written directly get their words from updatepalette.
  b->palette[4 * 9 + 1] = 0xFF;
  // Entry 9 was (0, 85, 36) in the starting palette, and only its red byte was changed by hand.
  // Its word stays stale until this call rebuilds it: 0xF800 | (21 << 5) | 4 = 0xFAA4.
  qx_bitmap_updatepalette(b);
  EXPECT_EQ(entry565(b, 9)[4], 0xFAA4) << "(255, 85, 36)";

  std::vector<uint8_t> entries(1024);
  for (int i = 0; i < 1024; ++i) entries[i] = static_cast<uint8_t>(i * 13);
  // The block is 256 entries of four bytes, alpha first. The null call after it must change
  // nothing, so the comparison still finds the first block.
  qx_bitmap_setallpalette(b, entries.data());
  qx_bitmap_setallpalette(b, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(b->palette, b->palette + 1024), entries);
  for (int32_t i = 0; i < 256; ++i) {
    const uint8_t* e = entries.data() + 4 * i;
    // Entry 1 holds 52, 65, 78 and 91, so its word is 0x4000 | 0x260 | 11 = 0x426B. Setting all
    // entries thus renews the words too, without a separate update.
    EXPECT_EQ(entry565(b, i)[4], ((e[1] & 0xF8) << 8) | ((e[2] & 0xFC) << 3) | (e[3] >> 3));
  }
  qx_bitmap_free(b);
}

TEST(qx_bitmap, changepalette_keeps_the_look_of_8_bit_pictures) {
  qx_test_heap heap;
  struct row {
    const char* what;
    int32_t depth, mode;                 // bitmap depth, pack mode before
    std::vector<int32_t> change;         // alpha, red, green, blue of entry 5
    int32_t pixel5;                      // index that pixels of entry 5 hold after
  };
  // Entry 5 is (10, 20, 30, 40), entry 9 the same colour, entry 200 close.
  const row rows[] = {
      {"moved to the first entry of the old colour", 8, 0, {0, 255, 255, 255}, 9},
      {"new colour equal to the old: nothing moves", 8, 0, {10, 20, 30, 40}, 5},
      {"packed pictures are unpacked first", 8, 5, {0, 255, 255, 255}, 9},
      {"other depths only change the entry", 16, 0, {0, 255, 255, 255}, -1},
  };
  // Each row changes entry 5 and then looks at the pixels that used it. In an 8-bit picture they
  // should keep their old colour, so they move to entry 9, the exact match, and not to entry 200,
  // whose green is one off.
  for (const row& r : rows) {
    qx_tbitmap* b = qx_bitmap_create("c", 4, 2, r.depth);
    qx_bitmap_setpalette(b, 5, 10, 20, 30, 40);
    qx_bitmap_setpalette(b, 9, 10, 20, 30, 40);
    qx_bitmap_setpalette(b, 200, 10, 21, 30, 40);
    // Only at 8 bits are the picture's bytes palette indexes. The other depth keeps its zeroed
    // picture, which must still be all zero afterwards.
    if (r.depth == 8) {
      const uint8_t pixels[8] = {5, 1, 5, 9, 200, 5, 0, 5};
      std::memcpy(b->picture, pixels, 8);
    }
    qx_bitmap_crunch(b, r.mode);
    qx_bitmap_changepalette(b, 5, r.change[0], r.change[1], r.change[2], r.change[3]);
    // The 16-bit word at the end is dropped, because the row lists only the four colour parts.
    std::vector<int32_t> e = entry565(b, 5);
    e.pop_back();
    EXPECT_EQ(e, r.change) << r.what;
    if (r.depth == 8) {
      // The mode ends at 0 even in the row packed with mode 5, since indexes can only be replaced
      // in an unpacked picture.
      EXPECT_EQ(qx_bitmap_getcrunch(b), 0) << r.what;
      // When the pixels move, 5, 1, 5, 9, 200, 5, 0, 5 becomes 9, 1, 9, 9, 200, 9, 0, 9; pixels of
      // other entries stay. The -1 of the 16-bit row never reaches this cast.
      const uint8_t p = static_cast<uint8_t>(r.pixel5);
      EXPECT_EQ(std::vector<uint8_t>(b->picture, b->picture + 8),
                (std::vector<uint8_t>{p, 1, p, 9, 200, p, 0, p}))
          << r.what;
    } else {
      EXPECT_EQ(std::vector<uint8_t>(b->picture, b->picture + b->size), std::vector<uint8_t>(b->size, 0));
    }
    qx_bitmap_free(b);
  }
}

TEST(qx_bitmap, changeallpalette_remaps_to_the_nearest_new_entries) {
  qx_test_heap heap;
  qx_tbitmap* b = qx_test_picture(16, 16, 8, 3);
  // The pixels are saved before packing, because afterwards the picture block holds packed data
  // and not one index per byte.
  std::vector<uint8_t> pixels(b->picture, b->picture + 256);
  std::vector<uint8_t> same(b->palette, b->palette + 1024);
  qx_bitmap_crunch(b, 2);
  qx_bitmap_changeallpalette(b, same.data());
  EXPECT_EQ(qx_bitmap_getcrunch(b), 2) << "an unchanged palette does no work";

  // New palette: the old entries reversed, so every pixel p becomes 255 - p
  // (the test palette holds 256 distinct colours).
  std::vector<uint8_t> reversed(1024);
  // New entry i is old entry 255 - i, so the exact colour of an old pixel p is now found at 255 -
  // p: a pixel of 3 becomes 252.
  for (int i = 0; i < 256; ++i) std::memcpy(&reversed[4 * i], &same[4 * (255 - i)], 4);
  qx_bitmap_changeallpalette(b, reversed.data());
  // This stops the test if the picture is still packed, since the loop below reads it as one index
  // per byte.
  ASSERT_EQ(qx_bitmap_getcrunch(b), 0);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(b->picture[i], 255 - pixels[i]) << i;
  EXPECT_EQ(std::vector<uint8_t>(b->palette, b->palette + 1024), reversed);

  // Several old colours collapse onto one new entry, the first nearest.
  std::vector<uint8_t> two(1024, 0);
  for (int i = 0; i < 256; ++i) two[4 * i] = 255;  // all (255, 0, 0, 0): entry 0 wins every tie
  // With 256 equal entries every distance ties, so the result depends only on which entry wins.
  // All zeros shows that the lowest index is taken.
  qx_bitmap_changeallpalette(b, two.data());
  EXPECT_EQ(std::vector<uint8_t>(b->picture, b->picture + 256), std::vector<uint8_t>(256, 0));
  qx_bitmap_free(b);
}

TEST(qx_bitmap, fast_alpha_test_reads_the_palette_and_the_depth) {
  qx_test_heap heap;
  struct row {
    const char* what;
    int32_t depth;
    std::vector<int32_t> alphas;  // palette alphas, cycled over 256 entries
    int32_t mode;
    int32_t want;
  };
  const row rows[] = {
      {"all 0", 8, {0}, 0, 0},           {"all 255", 8, {255}, 0, 0},     {"0 and 255", 8, {0, 255}, 0, 1},
      {"any 128", 8, {255, 255, 128}, 0, 1}, {"32 bits", 32, {0}, 0, 1}, {"16 bits", 16, {0, 255}, 0, 0},
      {"24 bits", 24, {0, 255}, 0, 0},   {"24 bits, mode 6", 24, {0}, 6, 0}, {"32 bits, mode 7", 32, {0}, 7, 1},
      {"16 bits, mode 7 (depth says)", 16, {128}, 7, 0},
  };
  // At 8 bits the palette decides: all 0 or all 255 counts as no alpha, while a mixture or a value
  // between them counts as alpha. At 32 bits the answer is 1 even with a zero palette, and at 16
  // and 24 bits it is 0 whatever the palette holds.
  for (const row& r : rows) {
    qx_tbitmap* b = qx_bitmap_create("a", 2, 2, r.depth);
    // The alpha is the first byte of each four-byte entry, and the row's list repeats over the
    // palette: {255, 255, 128} puts 128 at entries 2, 5, 8 and so on.
    for (int32_t i = 0; i < 256; ++i) b->palette[4 * i] = static_cast<uint8_t>(r.alphas[i % r.alphas.size()]);
    b->crunch = r.mode;  // the test never unpacks: only the recorded mode is read
    EXPECT_EQ(qx_bitmap_isalphapresentfast(b), r.want) << r.what;
    // The picture was never really packed, so the recorded mode goes back to 0 before the record
    // is handed to anything else.
    b->crunch = 0;
    qx_bitmap_free(b);
  }
  EXPECT_EQ(qx_bitmap_isalphapresentfast(nullptr), 0);
}

TEST(qx_bitmap, null_records_are_ignored) {
  qx_bitmap_setparentclass(nullptr, nullptr, nullptr);
  qx_bitmap_setname(nullptr, "x");
  qx_bitmap_setpalette(nullptr, 0, 1, 2, 3, 4);
  qx_bitmap_updatepalette(nullptr);
  qx_bitmap_changepalette(nullptr, 0, 1, 2, 3, 4);
  qx_bitmap_changeallpalette(nullptr, nullptr);
  EXPECT_EQ(qx_bitmap_getname(nullptr), nullptr);
  EXPECT_EQ(qx_bitmap_getpicture(nullptr), nullptr);
  EXPECT_EQ(qx_bitmap_getptrpalette(nullptr), nullptr);
  // The five answers are joined with or, which gives 0 only if every one of them is 0.
  EXPECT_EQ(qx_bitmap_getsizex(nullptr) | qx_bitmap_getsizey(nullptr) | qx_bitmap_getsize(nullptr) |
                qx_bitmap_getbitpixel(nullptr) | qx_bitmap_getcrunch(nullptr),
            0);
}

TEST(qx_bitmap, write_mask_install_and_setting) {
  // The first value differs from the install default, so the 15 read afterwards must come from
  // install and not from an earlier state.
  qx_bitmap_setglobalflag(0x55);
  EXPECT_EQ(qx_bitmap_getglobalflag(), 0x55);
  qx_bitmap_install();
  EXPECT_EQ(qx_bitmap_getglobalflag(), 15);
}

// ---- The script table ----

namespace {

constexpr int32_t I = QX_KES_INT, P = QX_KES_VOID;
// The value lies outside the answers used in the table, 0 and -1, so it can mark rows that the
// missing-bitmap test has to skip.
constexpr int32_t kPasses = 1000;  // the binding makes no check

// One row of the module's script table: name, registered kind, the answer
// of the binding for a missing bitmap, and the argument of a second
// required bitmap or entry block (-1: none).
struct tablerow {
  const char* name;
  int32_t kind;
  int32_t null;
  // The number is the argument's position, counted from 0 with the first bitmap as 0. For
  // qx_bitmap_drawbitmap it is 3: two other arguments stand between the two bitmaps.
  int32_t second;
};
// The rows are compared with the module's own list by index, so a new operation needs its row at
// the same place here, with its kind and its answer for a missing bitmap.
const tablerow kTable[] = {
    {"qx_bitmap_install", I, kPasses, -1},
    {"qx_bitmap_ginstall", I, 0, -1},
    {"qx_bitmap_getparentclass", P, 0, -1},
    {"qx_bitmap_setparentclass", I, 0, -1},
    {"qx_bitmap_getglobalflag", I, kPasses, -1},
    {"qx_bitmap_setglobalflag", I, kPasses, -1},
    {"qx_bitmap_load", P, kPasses, -1},
    {"qx_bitmap_loadchunck", P, kPasses, -1},
    {"qx_bitmap_loadall", P, kPasses, -1},
    {"qx_bitmap_loadlmr", P, kPasses, -1},
    {"qx_bitmap_loadiff", P, kPasses, -1},
    {"qx_bitmap_loadpcx", P, kPasses, -1},
    {"qx_bitmap_loadgif", P, kPasses, -1},
    {"qx_bitmap_loadtga", P, kPasses, -1},
    {"qx_bitmap_loadbmp", P, kPasses, -1},
    {"qx_bitmap_loaddds", P, kPasses, -1},
    {"qx_bitmap_save", I, -1, -1},
    {"qx_bitmap_savechunck", I, -1, -1},
    {"qx_bitmap_saveall", I, kPasses, -1},
    {"qx_bitmap_savelmr", I, -1, -1},
    {"qx_bitmap_savegif", I, -1, -1},
    {"qx_bitmap_savetga", I, -1, -1},
    {"qx_bitmap_insertloadextension", I, kPasses, -1},
    {"qx_bitmap_insertsaveextension", I, kPasses, -1},
    {"qx_bitmap_deleteloadextension", I, kPasses, -1},
    {"qx_bitmap_deletesaveextension", I, kPasses, -1},
    {"qx_bitmap_free", I, kPasses, -1},
    {"qx_bitmap_create", P, kPasses, -1},
    {"qx_bitmap_copy", P, 0, -1},
    {"qx_bitmap_merge", I, 0, 1},
    {"qx_bitmap_crunch", I, -1, -1},
    {"qx_bitmap_getcrunch", I, -1, -1},
    {"qx_bitmap_getname", P, 0, -1},
    {"qx_bitmap_setname", I, 0, -1},
    {"qx_bitmap_getsizex", I, -1, -1},
    {"qx_bitmap_getsizey", I, -1, -1},
    {"qx_bitmap_getsize", I, -1, -1},
    {"qx_bitmap_setsize", I, -1, -1},
    {"qx_bitmap_changesize", I, -1, -1},
    {"qx_bitmap_getrawpixel", I, -1, -1},
    {"qx_bitmap_setrawpixel", I, -1, -1},
    {"qx_bitmap_getpixel", I, -1, -1},
    {"qx_bitmap_drawpixel", I, -1, -1},
    {"qx_bitmap_drawline", I, 0, -1},
    {"qx_bitmap_drawbox", I, 0, -1},
    {"qx_bitmap_drawbitmap", I, 0, 3},
    {"qx_bitmap_drawbitmapblock", I, 0, 7},
    {"qx_bitmap_drawbitmapzoom", I, 0, 9},
    {"qx_bitmap_drawbitmapline", I, 0, 5},
    {"qx_bitmap_drawtext", I, 0, -1},
    {"qx_bitmap_smooth", I, -1, -1},
    {"qx_bitmap_smoothmore", I, -1, -1},
    {"qx_bitmap_heighttonormalmap", I, -1, -1},
    {"qx_bitmap_normaltoheightmap", I, -1, -1},
    {"qx_bitmap_shift", I, 0, -1},
    {"qx_bitmap_hflip", I, 0, -1},
    {"qx_bitmap_vflip", I, 0, -1},
    {"qx_bitmap_rotateleft", I, 0, -1},
    {"qx_bitmap_rotateright", I, 0, -1},
    {"qx_bitmap_getpicture", P, 0, -1},
    {"qx_bitmap_getptrpalette", P, 0, -1},
    {"qx_bitmap_getpalette", I, -1, -1},
    {"qx_bitmap_updatepalette", I, -1, -1},
    {"qx_bitmap_setpalette", I, 0, -1},
    {"qx_bitmap_setallpalette", I, 0, 1},
    {"qx_bitmap_changepalette", I, 0, -1},
    {"qx_bitmap_changeallpalette", I, 0, 1},
    {"qx_bitmap_isalphapresent", I, -1, -1},
    {"qx_bitmap_isalphapresentfast", I, -1, -1},
    {"qx_bitmap_getbitpixel", I, -1, -1},
    {"qx_bitmap_convert", I, 0, -1},
    {"qx_bitmap_limitcolor", I, 0, -1},
    {"qx_bitmap_dither", I, 0, 1},
    {"qx_bitmap_getnbcolor", I, 0, -1},
    {"qx_bitmap_pixelconvert24to8", I, kPasses, -1},
    {"qx_bitmap_pixelconvert8to24", I, kPasses, -1},
    {"qx_bitmap_pixelconvert24to16", I, kPasses, -1},
    {"qx_bitmap_pixelconvert16to24", I, kPasses, -1},
    {"qx_bitmap_pixelconvert16to15", I, kPasses, -1},
    {"qx_bitmap_pixelconvert15to16", I, kPasses, -1},
    {"qx_bitmap_pixelconvert32to16", I, kPasses, -1},
    {"qx_bitmap_pixelconvert16to32", I, kPasses, -1},
    {"qx_bitmap_pixelconvertrgbtoyuv", I, kPasses, -1},
    {"qx_bitmap_pixelconvertyuvtorgb", I, kPasses, -1},
    {"qx_bitmap_pixelconvertyuv24to8", I, kPasses, -1},
    {"qx_bitmap_pixelconvertyuv8to24", I, kPasses, -1},
    {"qx_bitmap_pixelconvertyuv24to16", I, kPasses, -1},
    {"qx_bitmap_pixelconvertyuv16to24", I, kPasses, -1},
    {"qx_bitmap_pixelconvert24to16cpu", I, kPasses, -1},
    {"qx_bitmap_pixelconvert16to24cpu", I, kPasses, -1},
    {"qx_bitmap_pixelconvert32to16cpu", I, kPasses, -1},
    {"qx_bitmap_pixelconvert16to32cpu", I, kPasses, -1},
    {"qx_bitmap_pixelconvertyuv24to16cpu", I, kPasses, -1},
    {"qx_bitmap_pixelconvertyuv16to24cpu", I, kPasses, -1},
    {"qx_bitmap_converttoargb16", I, 0, -1},
    {"qx_bitmap_convertfromargb16", I, 0, -1},
    {"qx_bitmap_getqxtcsize", I, 0, -1},
    {"qx_bitmap_converttoqxtc", I, 0, -1},
    {"qx_bitmap_convertfromqxtc", I, 0, -1},
    {"qx_bitmap_readdctblock", I, kPasses, -1},
    {"qx_bitmap_writedctblock", I, kPasses, -1},
    {"qx_bitmap_getdctbuffer", P, kPasses, -1},
    {"qx_bitmap_blockconverttodct", I, kPasses, -1},
    {"qx_bitmap_blockconvertfromdct", I, kPasses, -1},
    {"qx_bitmap_getdctsize", I, 0, -1},
    {"qx_bitmap_converttodct", I, 0, -1},
    {"qx_bitmap_convertfromdct", I, 0, -1},
};

#define QX_TEST_NAME(fn) #fn,
// Names and kinds come from two expansions of one list, so both arrays have the same length and
// order and share the table's row numbers.
const char* const kListed[] = {QX_BITMAP_GFUNCS(QX_TEST_NAME)};
#undef QX_TEST_NAME
#define QX_TEST_KIND(fn) qx_kes_bindkind<fn>,
const int32_t kKinds[] = {QX_BITMAP_GFUNCS(QX_TEST_KIND)};
#undef QX_TEST_KIND

// Runs "callcfunction name, args" as a one-line script with $a5 holding a
// real bitmap; the binding's answer ($d0 or $a0 by kind) and the console.
struct scriptcall {
  int32_t answer;
  std::vector<std::string> lines;
};
// For the row qx_bitmap_merge with "$a5, 0" the script is "callcfunction qx_bitmap_merge, $a5, 0"
// followed by "end $d0". Every call starts from a fresh script module, so no result or report of
// an earlier row is left over.
scriptcall callscript(const tablerow& row, const std::string& args, qx_tbitmap* real) {
  qx_test_kesfresh fresh;
  std::string source = std::string("callcfunction ") + row.name + (args.empty() ? "" : ", " + args) + "\nend $d0\n";
  qx_tkesclass* c = fresh.assemble("Table", source.c_str());
  scriptcall out{};
  // If the script does not assemble, the result has no console lines, so the caller's check for
  // five lines fails instead of passing by chance.
  if (!c) return out;
  qx_bitmap_ginstall(c);
  qx_kes_setvariablevoid(17, qx_to32(real));  // $a5
  // The starting values 12345 and 0xABCD match no answer in the table. The run itself must return
  // 0, since a refused call is reported but does not stop the script.
  out.lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 12345, 0.0f, 0xABCD), 0); });
  // The kind says which result register to read: pointers come back in $a0, integers in $d0. The
  // pointer is turned into a signed number so that both compare with the same column.
  out.answer = row.kind == P ? static_cast<int32_t>(qx_kes_getvariablearesult()) : qx_kes_getvariabledresult();
  return out;
}

}  // namespace

TEST(qx_bitmap_script, the_table_is_registered_in_its_order_with_its_kinds) {
  // The lengths are compared first and stop the test if they differ, because the loop uses the
  // table's length to index the two expanded arrays.
  ASSERT_EQ(std::size(kListed), std::size(kTable));
  for (size_t i = 0; i < std::size(kTable); ++i) {
    EXPECT_STREQ(kListed[i], kTable[i].name) << "row " << i;
    EXPECT_EQ(kKinds[i], kTable[i].kind) << kTable[i].name;
  }
}

TEST(qx_bitmap_script, a_missing_bitmap_is_reported_and_answers_the_tables_value) {
  // One real bitmap serves all rows, to stand as the valid first argument when only the second is
  // missing.
  qx_tbitmap* real = qx_bitmap_create("real", 2, 2, 8);
  for (const tablerow& row : kTable) {
    if (row.null == kPasses) continue;
    // Every argument 0: the bitmap is missing.
    scriptcall call = callscript(row, "0", real);
    // A single report prints five lines, so this count catches both a silent binding and one that
    // reports twice.
    ASSERT_EQ(call.lines.size(), 5u) << row.name << ": reported once";
    EXPECT_EQ(call.lines[0], "Kes execution error detected:");
    EXPECT_EQ(call.lines[3], "  Error C file:\"../../sources/qx_bitmap.cpp\"") << row.name;
    EXPECT_EQ(call.answer, row.null) << row.name;
    if (row.second < 0) continue;
    // A real first bitmap, the second one missing.
    std::string args = "$a5";
    // Zeros are added up to and including the second required argument. For a position of 3 the
    // text is "$a5, 0, 0, 0", where the last 0 is the missing bitmap.
    for (int32_t k = 1; k <= row.second; ++k) args += ", 0";
    call = callscript(row, args, real);
    EXPECT_EQ(call.lines.size(), 5u) << row.name << ": the second argument is required";
    // The answer is the same whichever of the two required arguments is missing.
    EXPECT_EQ(call.answer, row.null) << row.name;
  }
  qx_bitmap_free(real);
}

TEST(qx_bitmap_script, operations_from_a_script) {
  qx_test_kesfresh fresh;
  // The script keeps its bitmap in $a4 and saves each answer before a later call replaces it.
  // getpixel and pixelconvertrgbtoyuv are given $d registers as arguments and write their results
  // into them.
  qx_tkesclass* c = fresh.assemble("Pictures",
                                   "callcfunction qx_bitmap_create, string::pics/one.lmd, 3, 2, 32\n"
                                   "mov $a4, $a0\n"
                                   "callcfunction qx_bitmap_drawpixel, $a4, 1, 1, 200, 10, 20, 30, 0, 0, 0, 0, 0\n"
                                   "callcfunction qx_bitmap_getpixel, $a4, 1, 1, $d6, $d7, $d8, $d9\n"
                                   "callcfunction qx_bitmap_pixelconvertrgbtoyuv, 255, 0, 0, $d10, $d11, $d12\n"
                                   "callcfunction qx_bitmap_getsize, $a4\n"
                                   "mov $d5, $d0\n"
                                   "callcfunction qx_bitmap_getname, $a4\n"
                                   "mov $a13, $a0\n"
                                   "callcfunction qx_bitmap_setallpalette, $a4, $a15\n"
                                   "callcfunction qx_bitmap_free, 0\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_bitmap_ginstall(c);
  // Entries whose 1,024 bytes would run past the script address space.
  qx_kes_setvariablevoid(47, static_cast<uint32_t>(qx_arena_end() - 512));
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  char refused[128];
  // $a15, variable 3 * 15 + 2 = 47, points 512 bytes before the end of the address space, so only
  // half of the 1,024 palette bytes would fit. The expected message names that same address.
  std::snprintf(refused, sizeof refused,
                "qx_bitmap_setallpalette() error: 1024 bytes to read lie outside the script address space: 0x%08x",
                static_cast<uint32_t>(qx_arena_end() - 512));
  const std::string text = qx_test_joined(lines);
  // Searching backwards from position 0 can only match at the very start, so the refusal must be
  // the first thing printed.
  EXPECT_EQ(text.rfind(refused, 0), 0u) << text;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Kes execution error detected:"), 1)
      << "the palette refused; free takes a null bitmap itself";
  // Variable 14 is $a4, where the script put the bitmap. The test has to free it, because the
  // script's own free call was given 0.
  auto* b = static_cast<qx_tbitmap*>(qx_from32(qx_kes_getvariablevoid(14)));
  ASSERT_NE(b, nullptr);
  // Variable 15 is $d5, holding the size: 3 * 2 pixels at 32 bits are 24 bytes.
  EXPECT_EQ(qx_kes_getvariableint(15), 24);
  std::vector<int32_t> pixel, yuv;
  // Integer registers lie three variables apart, so $d6 to $d9 are variables 18, 21, 24 and 27, in
  // the order alpha, red, green, blue.
  for (int32_t r = 6; r <= 9; ++r) pixel.push_back(qx_kes_getvariableint(3 * r));
  for (int32_t r = 10; r <= 12; ++r) yuv.push_back(qx_kes_getvariableint(3 * r));
  EXPECT_EQ(pixel, (std::vector<int32_t>{200, 10, 20, 30})) << "written back into the script's variables";
  EXPECT_EQ(yuv, (std::vector<int32_t>{82, 90, 240}));
  // Variable 41 is $a13. The script is given the address of the record's own name field and not of
  // a copy, so it is valid only while the bitmap lives.
  EXPECT_EQ(qx_from32(qx_kes_getvariablevoid(41)), b->name);
  EXPECT_STREQ(b->name, "one");
  // Byte 1 of the last entry is its red, which is 255 in a new palette. Finding it unchanged shows
  // that the refused call stored nothing there.
  EXPECT_EQ(b->palette[4 * 255 + 1], 255) << "entries past the address space are not read";
  qx_bitmap_free(b);
}
