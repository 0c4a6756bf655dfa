// The text document's operations: lines and blocks at their edges, inline
// bitmaps (replacement by name, deletion and renumbering, a bitmap inserted
// twice), names, copy and comparison, the pack level and the operations
// that unpack, and the live set scripts are checked against.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_test_kes.h"
#include "qx_winboxgui.h"

namespace {

struct tdline {
  std::string text;
  int32_t colour, bitmap;
  bool operator==(const tdline&) const = default;
};

// The getter hands out a pointer which is not freed here, so each text is copied at once and the
// result stays valid when the document is edited or freed.
std::vector<tdline> tdlines(qx_ttexteditor* d) {
  std::vector<tdline> out;
  for (int32_t i = 0; i < qx_winbox_texteditorgetnbline(d); ++i) {
    char* text = nullptr;
    int32_t colour = 0, bitmap = 0;
    qx_winbox_texteditorgetline(d, &text, &colour, &bitmap, i);
    out.push_back({text, colour, bitmap});
  }
  return out;
}

// A document of the lines "0", "1", ... with colour 10 + i and no bitmap.
qx_ttexteditor* tdnumbered(int32_t n) {
  qx_ttexteditor* d = qx_winbox_texteditornew();
  // i equals the number of lines so far, and an insert at that index appends.
  for (int32_t i = 0; i < n; ++i) qx_winbox_texteditorinsertline(d, std::to_string(i).c_str(), 10 + i, -1, i);
  return d;
}

// A bitmap put into a document is from then on freed by the document, so the tests never free one
// themselves. The height can be changed to get a different picture under the same name.
qx_tbitmap* tdpicture(const char* name, int32_t height = 12) { return qx_bitmap_create(name, 8, height, 16); }

class qx_winbox_textdocument : public qx_test_kesmachine {};

TEST_F(qx_winbox_textdocument, lines_and_blocks_at_their_edges) {
  // The edits are plain function pointers, so the lambdas below cannot capture anything and work
  // on the document they are given.
  struct edit {
    const char* what;
    void (*apply)(qx_ttexteditor*);
    std::vector<tdline> expect;
  };
  // The untouched document, expected wherever an edit has to be refused.
  const std::vector<tdline> three = {{"0", 10, -1}, {"1", 11, -1}, {"2", 12, -1}};
  // For three lines an insert accepts the indices 0 to 3, while set and delete accept 0 to 2.
  // Block calls take a first line and a count, and one that does not fit is refused whole, not
  // shortened: deleting 2 lines from 1 ends at 3 and works, from 2 it would end at 4 and changes
  // nothing.
  const edit edits[] = {
      {"insert at the end appends", [](qx_ttexteditor* d) { qx_winbox_texteditorinsertline(d, "x", 5, -1, 3); },
       {{"0", 10, -1}, {"1", 11, -1}, {"2", 12, -1}, {"x", 5, -1}}},
      {"insert past the end does nothing", [](qx_ttexteditor* d) { qx_winbox_texteditorinsertline(d, "x", 5, -1, 4); },
       three},
      {"insert at -1 does nothing", [](qx_ttexteditor* d) { qx_winbox_texteditorinsertline(d, "x", 5, -1, -1); }, three},
      {"insert with a bitmap index the document lacks stores -1",
       [](qx_ttexteditor* d) { qx_winbox_texteditorinsertline(d, "x", 5, 0, 0); },
       {{"x", 5, -1}, {"0", 10, -1}, {"1", 11, -1}, {"2", 12, -1}}},
      {"set replaces text and colour", [](qx_ttexteditor* d) { qx_winbox_texteditorsetline(d, "y", 7, -1, 1); },
       {{"0", 10, -1}, {"y", 7, -1}, {"2", 12, -1}}},
      {"set out of range does nothing", [](qx_ttexteditor* d) { qx_winbox_texteditorsetline(d, "y", 7, -1, 3); }, three},
      {"delete a line", [](qx_ttexteditor* d) { qx_winbox_texteditordeleteline(d, 0); }, {{"1", 11, -1}, {"2", 12, -1}}},
      {"delete a bad index does nothing", [](qx_ttexteditor* d) { qx_winbox_texteditordeleteline(d, 3); }, three},
      {"insert block: empty lines of colour 0", [](qx_ttexteditor* d) { qx_winbox_texteditorinsertblock(d, 1, 2); },
       {{"0", 10, -1}, {"", 0, -1}, {"", 0, -1}, {"1", 11, -1}, {"2", 12, -1}}},
      {"insert block of 0 lines does nothing", [](qx_ttexteditor* d) { qx_winbox_texteditorinsertblock(d, 1, 0); },
       three},
      {"insert block past the end does nothing", [](qx_ttexteditor* d) { qx_winbox_texteditorinsertblock(d, 4, 1); },
       three},
      {"delete block to the end", [](qx_ttexteditor* d) { qx_winbox_texteditordeleteblock(d, 1, 2); }, {{"0", 10, -1}}},
      {"delete block past the end does nothing", [](qx_ttexteditor* d) { qx_winbox_texteditordeleteblock(d, 2, 2); },
       three},
      {"delete block at -1 does nothing", [](qx_ttexteditor* d) { qx_winbox_texteditordeleteblock(d, -1, 2); }, three},
      {"delete all lines", [](qx_ttexteditor* d) { qx_winbox_texteditordeleteallline(d); }, {}},
  };
  for (const edit& e : edits) {
    // Each edit gets a fresh document, so no row of the table depends on the ones before it.
    qx_ttexteditor* d = tdnumbered(3);
    e.apply(d);
    EXPECT_EQ(tdlines(d), e.expect) << e.what;
    qx_winbox_texteditorfree(d);
  }
}

TEST_F(qx_winbox_textdocument, getline_out_of_range_and_long_texts) {
  qx_ttexteditor* d = tdnumbered(2);
  // With two lines these are the nearest indices outside the range on either side.
  for (int32_t index : {-1, 2}) {
    char* text = reinterpret_cast<char*>(1);
    int32_t colour = 9, bitmap = 9;
    qx_winbox_texteditorgetline(d, &text, &colour, &bitmap, index);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(colour, 0);
    // A missing line gives bitmap 0, not the -1 that an existing line without a picture gives. The
    // null text is what tells a caller that there is no such line.
    EXPECT_EQ(bitmap, 0);
  }
  qx_winbox_texteditorgetline(d, nullptr, nullptr, nullptr, 0);  // every output may be null
  std::string longer(600, 'q');
  qx_winbox_texteditorsetline(d, longer.c_str(), 1, -1, 0);
  qx_winbox_texteditorsetname(d, longer.c_str());
  // 600 characters are cut to 511, which leaves one byte of the 512 for the terminating zero. The
  // name has the same limit.
  EXPECT_EQ(tdlines(d)[0].text, std::string(511, 'q'));
  EXPECT_EQ(std::string(qx_winbox_texteditorgetname(d)), std::string(511, 'q'));
  // A shorter text over a longer one leaves nothing of the old one behind.
  qx_winbox_texteditorsetline(d, "ab", 1, -1, 0);
  char* text = nullptr;
  qx_winbox_texteditorgetline(d, &text, nullptr, nullptr, 0);
  // The two letters are followed by 512 - 2 = 510 bytes, and all of them must be zero, not just
  // the terminator.
  EXPECT_EQ(std::vector<char>(text + 2, text + 512), std::vector<char>(510, 0));
  qx_winbox_texteditorfree(d);
}

TEST_F(qx_winbox_textdocument, bitmaps_replaced_by_name_deleted_and_renumbered) {
  qx_ttexteditor* d = tdnumbered(4);
  // Kept in a variable because the same pointer is inserted a second time below.
  qx_tbitmap* a = tdpicture("a.lmd");
  EXPECT_EQ(qx_winbox_texteditorinsertbitmap(d, a), 0);
  EXPECT_EQ(qx_winbox_texteditorinsertbitmap(d, tdpicture("b.lmd")), 1);
  EXPECT_EQ(qx_winbox_texteditorinsertbitmap(d, tdpicture("c.lmd")), 2);
  // The same bitmap again keeps its place and is not freed.
  EXPECT_EQ(qx_winbox_texteditorinsertbitmap(d, a), 0);
  EXPECT_EQ(qx_winbox_texteditorgetptrbitmap(d, 0), a);
  // The bitmap's name comes back without its extension.
  EXPECT_STREQ(qx_bitmap_getname(a), "a");
  // Another bitmap of the same name in another case replaces it in place.
  qx_tbitmap* upper = tdpicture("B.LMD");
  EXPECT_EQ(qx_winbox_texteditorinsertbitmap(d, upper), 1);
  EXPECT_EQ(qx_winbox_texteditorgetnbbitmap(d), 3);
  // Slot 1 now holds the new pointer and the count is unchanged, so lines that refer to index 1
  // need no renumbering.
  EXPECT_EQ(qx_winbox_texteditorgetptrbitmap(d, 1), upper);
  EXPECT_EQ(qx_winbox_texteditorinsertbitmap(d, nullptr), -1);
  EXPECT_EQ(qx_winbox_texteditorgetptrbitmap(d, 3), nullptr);
  EXPECT_EQ(qx_winbox_texteditorgetptrbitmap(d, -1), nullptr);
  for (int32_t i = 0; i < 3; ++i) qx_winbox_texteditorsetline(d, "p", -1, i, i);
  qx_winbox_texteditorsetline(d, "k", -1, 3, 3);  // index k of k bitmaps: none
  // Lines that used the deleted bitmap lose it, and higher indices move down by one. The lines go
  // from 0, 1, 2, -1 to 0, -1, 1, -1, so the third line still shows the same picture.
  qx_winbox_texteditordeletebitmap(d, 1);
  EXPECT_EQ(qx_winbox_texteditorgetnbbitmap(d), 2);
  std::vector<int32_t> indices;
  for (const tdline& l : tdlines(d)) indices.push_back(l.bitmap);
  EXPECT_EQ(indices, (std::vector<int32_t>{0, -1, 1, -1}));
  qx_winbox_texteditordeletebitmap(d, 2);  // out of range: nothing
  EXPECT_EQ(qx_winbox_texteditorgetnbbitmap(d), 2);
  qx_winbox_texteditorfree(d);
}

TEST_F(qx_winbox_textdocument, copy_and_compare) {
  qx_ttexteditor* a = tdnumbered(3);
  qx_winbox_texteditorsetname(a, "Script");
  qx_winbox_texteditorinsertbitmap(a, tdpicture("a.lmd"));
  qx_winbox_texteditorsetline(a, "with picture", 4, 0, 2);
  // The source is packed beforehand so that the copy has something to unpack.
  qx_winbox_texteditorcrunch(a, 3);
  qx_ttexteditor* b = qx_winbox_texteditorcopy(a);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->packlevel, 0);
  EXPECT_EQ(a->packlevel, 0);  // the source is unpacked first
  // The copy has bitmaps of its own, so the two documents can be freed independently and in either
  // order.
  EXPECT_NE(qx_winbox_texteditorgetptrbitmap(b, 0), qx_winbox_texteditorgetptrbitmap(a, 0));
  EXPECT_EQ(qx_winbox_texteditorcmp(a, b), 0);
  EXPECT_EQ(qx_winbox_texteditorcmp(a, nullptr), -1);
  // Two null documents do not count as equal.
  EXPECT_EQ(qx_winbox_texteditorcmp(nullptr, nullptr), -1);
  // cmp expects names and texts to agree in case, cmpcase does not. Both answer 0 for equal and -1
  // for different.
  struct change {
    const char* what;
    void (*apply)(qx_ttexteditor*);
    int32_t cmp, cmpcase;
  };
  const change changes[] = {
      {"name only", [](qx_ttexteditor* d) { qx_winbox_texteditorsetname(d, "Other"); }, -1, -1},
      {"name in case", [](qx_ttexteditor* d) { qx_winbox_texteditorsetname(d, "SCRIPT"); }, -1, 0},
      {"text in case", [](qx_ttexteditor* d) { qx_winbox_texteditorsetline(d, "WITH Picture", 4, 0, 2); }, -1, 0},
      {"colour", [](qx_ttexteditor* d) { qx_winbox_texteditorsetline(d, "0", 9, -1, 0); }, -1, -1},
      {"bitmap index", [](qx_ttexteditor* d) { qx_winbox_texteditorsetline(d, "with picture", 4, -1, 2); }, -1, -1},
      {"one line more", [](qx_ttexteditor* d) { qx_winbox_texteditorinsertline(d, "", -1, -1, 0); }, -1, -1},
      {"one bitmap more", [](qx_ttexteditor* d) { qx_winbox_texteditorinsertbitmap(d, tdpicture("z.lmd")); }, -1, -1},
      {"another picture of the same name", [](qx_ttexteditor* d) {
         // The name matches "a.lmd" without regard to case, so this replaces the picture and the
         // count stays 1. Height 30 against 12 goes unnoticed by both comparisons, whereas one
         // bitmap more makes them differ.
         qx_winbox_texteditorinsertbitmap(d, tdpicture("A.LMD", 30));
       }, 0, 0},
  };
  for (const change& c : changes) {
    // Every change starts from a new copy, so a stays as it is and each difference is tested
    // alone.
    qx_ttexteditor* x = qx_winbox_texteditorcopy(a);
    c.apply(x);
    qx_winbox_texteditorcrunch(x, 5);  // packed documents compare by their lines
    EXPECT_EQ(qx_winbox_texteditorcmp(a, x), c.cmp) << c.what;
    // The operands are swapped here on purpose: the answer does not say which is greater, so a
    // difference gives -1 from this side too.
    EXPECT_EQ(qx_winbox_texteditorcmpcase(x, a), c.cmpcase) << c.what;
    qx_winbox_texteditorfree(x);
  }
  qx_winbox_texteditorfree(a);
  qx_winbox_texteditorfree(b);
}

TEST_F(qx_winbox_textdocument, pack_levels_and_what_unpacks) {
  for (int32_t level = 1; level <= 5; ++level) {
    qx_ttexteditor* d = tdnumbered(40);
    std::vector<tdline> before = tdlines(d);
    qx_winbox_texteditorcrunch(d, level);
    EXPECT_EQ(d->packlevel, level);
    // packedlines is a size in bytes, compared with the 40 * 512 = 20480 bytes that the texts
    // alone take up unpacked.
    EXPECT_LT(d->packedlines, 40 * 512);
    EXPECT_EQ(qx_winbox_texteditorgetnbline(d), 40);  // counting does not unpack
    EXPECT_EQ(d->packlevel, level);
    qx_winbox_texteditorsetline(d, "changed", 1, -1, 39);
    EXPECT_EQ(d->packlevel, 0) << level;
    before[39] = {"changed", 1, -1};
    EXPECT_EQ(tdlines(d), before) << level;
    qx_winbox_texteditorfree(d);
  }
  qx_ttexteditor* empty = qx_winbox_texteditornew();
  qx_winbox_texteditorcrunch(empty, 3);
  // Without lines there is nothing to pack, so the level stays 0 even though 3 is a valid one.
  EXPECT_EQ(empty->packlevel, 0);
  qx_winbox_texteditorcrunch(empty, 9);  // no such level
  EXPECT_EQ(empty->packlevel, 0);
  qx_winbox_texteditorfree(empty);
}

TEST_F(qx_winbox_textdocument, damaged_packed_lines_leave_no_lines) {
  qx_ttexteditor* d = tdnumbered(20);
  qx_winbox_texteditorcrunch(d, 1);
  d->packedlines /= 2;  // as a truncated chunk would leave it
  // Level 0 asks for unpacking. The shortened data cannot be restored, and exactly one console
  // line has to say so.
  std::vector<std::string> console = qx_test_console([&] { qx_winbox_texteditorcrunch(d, 0); });
  EXPECT_EQ(console, (std::vector<std::string>{"qx_winbox_texteditorcrunch() error: [ETXT] packed data corrupt!"}));
  // The failure still ends in the unpacked state, with the lines dropped, so the document remains
  // usable: the insert at 0 below starts it afresh.
  EXPECT_EQ(d->packlevel, 0);
  EXPECT_EQ(qx_winbox_texteditorgetnbline(d), 0);
  qx_winbox_texteditorinsertline(d, "again", -1, -1, 0);
  EXPECT_EQ(tdlines(d), (std::vector<tdline>{{"again", -1, -1}}));
  qx_winbox_texteditorfree(d);
}

TEST_F(qx_winbox_textdocument, live_set_follows_new_copy_and_free) {
  qx_ttexteditor* d = qx_winbox_texteditornew();
  // Copying an empty document works as well, and the copy is entered in the live set on its own
  // account.
  qx_ttexteditor* c = qx_winbox_texteditorcopy(d);
  EXPECT_TRUE(qx_winbox_texteditorislive(d));
  EXPECT_TRUE(qx_winbox_texteditorislive(c));
  qx_winbox_texteditorfree(d);
  // d is only an address by now, no longer a document, so the check has to answer from the live
  // set and must not read through the pointer.
  EXPECT_FALSE(qx_winbox_texteditorislive(d));
  EXPECT_TRUE(qx_winbox_texteditorislive(c));
  EXPECT_FALSE(qx_winbox_texteditorislive(nullptr));
  qx_winbox_texteditorfree(c);
}

TEST_F(qx_winbox_textdocument, startup_cursor) {
  qx_winbox_texteditorsetstartupcursor(4, 17);
  int32_t column = 0, row = 0;
  qx_winbox_texteditorgetstartupcursor(&column, &row);
  EXPECT_EQ(column, 4);
  EXPECT_EQ(row, 17);
  // The startup cursor belongs to no document and would outlast this test, so it is put back to 0,
  // 0 for those that follow.
  qx_winbox_texteditorsetstartupcursor(0, 0);
}

}  // namespace
