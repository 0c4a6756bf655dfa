// The script editor's editing rules, driven through its input queue without
// a window: one table of key sequences over small documents (Enter's
// indentation, joins, INS and OVR, column 511, Tab, blocks, the clipboard);
// the menu entries by their codes; Find with Word only and Match case;
// replacements inserted as text whatever their bytes; read-only mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_plugin.h"
#include "qx_test_files.h"
#include "qx_test_dialog.h"
#include "qx_winboxeditor.h"

namespace {

// A menu entry in a sequence of codes.
constexpr int32_t kMenu = 1 << 24;
int32_t menu(const char* title, const char* item) { return kMenu + qx_winbox_editormenucode(title, item); }

constexpr int32_t kBlock = QX_EDITOR_F1, kCut = QX_EDITOR_F1 + 1, kCopy = QX_EDITOR_F1 + 2, kPaste = QX_EDITOR_F1 + 3,
                  kDeleteline = QX_EDITOR_F1 + 11;

class qx_winboxeditor : public qx_test_winbox {
 protected:
  qx_ttexteditor* d = nullptr;
  qx_twinboxeditor e{};

  void TearDown() override {
    qx_winbox_editorfree(&e);
    qx_winbox_texteditorfree(e.document);
    qx_test_winbox::TearDown();
  }
  // The document of the lines (colours -1 unless given), the cursor placed.
  void open(const std::vector<std::string>& lines, int32_t column, int32_t line,
            const std::vector<int32_t>& colours = {}, int32_t flags = 0) {
    d = qx_winbox_texteditornew();
    for (size_t i = 0; i < lines.size(); ++i)
      qx_winbox_texteditorinsertline(d, lines[i].c_str(), i < colours.size() ? colours[i] : -1, -1,
                                     static_cast<int32_t>(i));
    qx_winbox_editorinit(&e, d, 60, 20, flags);
    qx_winbox_editorcursor() = {column, line, 0, 0};
  }
  // Each code queued and run as the loop runs it; menu entries chosen.
  void codes(const std::vector<int32_t>& list) {
    for (int32_t c : list) {
      if (c >= kMenu) {
        qx_winbox_editorsettle(&e);
        qx_winbox_editoract(&e, 0, c - kMenu);
      } else {
        qx_winbox_editorpush(&e, c);
      }
      qx_winbox_editordrain(&e);
    }
  }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < qx_winbox_texteditorgetnbline(e.document); ++i) {
      char* t = nullptr;
      qx_winbox_texteditorgetline(e.document, &t, nullptr, nullptr, i);
      out.emplace_back(t);
    }
    return out;
  }
  std::vector<int32_t> colours() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < qx_winbox_texteditorgetnbline(e.document); ++i) out.push_back(e.document->info[i].info);
    return out;
  }
  static std::vector<std::string> clipboard() {
    const qx_twinboxclipboard& b = qx_winbox_clipboard();
    std::vector<std::string> out;
    for (int32_t i = 0; i < b.count; ++i) out.emplace_back(b.lines + static_cast<size_t>(i) * 512);
    return out;
  }
};

struct editcase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<int32_t> colours;
  int32_t column, line;
  std::vector<int32_t> codes;
  std::vector<std::string> expect;
  int32_t ecolumn, eline;
  std::vector<int32_t> ecolours = {};   // empty: not checked
  std::vector<std::string> eclip = {};  // checked when clip is set
  bool clip = false;
};

// The case as a seed of the key fuzz target: the text, a zero byte, then
// each key as the target reads it (a control byte indexes its key list,
// printable characters stand for themselves, F-keys and menus are left out).
std::vector<uint8_t> keyseed(const editcase& k) {
  static const int32_t keys[] = {1, 2, 3, 4, 8, 9, 13, 17, 18, 19, 20, 22, 23, 27};
  std::vector<uint8_t> seed;
  for (size_t i = 0; i < k.lines.size(); ++i) {
    if (i) seed.push_back('\n');
    seed.insert(seed.end(), k.lines[i].begin(), k.lines[i].end());
  }
  seed.push_back(0);
  for (int32_t c : k.codes) {
    for (uint8_t i = 0; i < sizeof keys / sizeof keys[0]; ++i)
      if (keys[i] == c) seed.push_back(i);
    if (c >= 32 && c < 128) seed.push_back(static_cast<uint8_t>(c));
  }
  return seed;
}

}  // namespace

TEST_F(qx_winboxeditor, keys_and_blocks_follow_the_editing_rules) {
  const std::string x511(511, 'x'), x510(510, 'x');
  const int32_t c = 0x1234, dcol = 0x0F0F;
  const editcase cases[] = {
      {"enter keeps the indentation", {"    if(a)"}, {}, 4, 0, {13}, {"    ", "    if(a)"}, 4, 1},
      {"enter at column 0 moves the line down", {"    if(a)"}, {}, 0, 0, {13}, {"", "    if(a)"}, 0, 1},
      {"enter drops the blanks after the cursor", {"  ab   cd"}, {}, 4, 0, {13}, {"  ab", "  cd"}, 2, 1},
      {"enter gives the new line the colour", {"ab"}, {c}, 1, 0, {13}, {"a", "b"}, 0, 1, {c, c}},
      {"backspace joins with the lower line's colour", {"up", "down"}, {dcol, c}, 0, 1, {8}, {"updown"}, 2, 0, {c}},
      {"delete at the end joins the next line", {"ab", "cd"}, {}, 2, 0, {4}, {"abcd"}, 2, 0},
      {"OVR at the end inserts", {"ab"}, {}, 2, 0, {1, 'c'}, {"abc"}, 3, 0},
      {"OVR inside replaces", {"ab"}, {}, 0, 0, {1, 'x'}, {"xb"}, 1, 0},
      {"typing at column 511 does nothing", {x511}, {}, 511, 0, {'y'}, {x511}, 511, 0},
      {"typing at column 510 cuts the line first", {x511}, {}, 510, 0, {'y'}, {x510 + "y"}, 511, 0},
      {"tab in OVR without a block does nothing", {"ab"}, {}, 0, 0, {1, 9}, {"ab"}, 0, 0},
      {"tab in OVR with a block unindents", {"    a", "  b", " c"}, {}, 0, 0, {1, kBlock, 18, 18, 3, 9},
       {"  a", "b", "c"}, 1, 2},
      {"tab in INS with a block indents", {"a", "b"}, {}, 0, 0, {kBlock, 18, 3, 9}, {"  a", "  b"}, 1, 1},
      {"tab inserts two blanks", {"ab"}, {}, 1, 0, {9}, {"a  b"}, 3, 0},
      {"tab keeps a 510-character line at 511", {x510}, {}, 510, 0, {9}, {x510 + " "}, 511, 0},
      {"tab on a full line does nothing", {x511}, {}, 3, 0, {9}, {x511}, 3, 0},
      {"select all and copy takes every line", {"one", "two", "three"}, {}, 1, 1,
       {menu("Edit", "Select all"), kCopy}, {"one", "two", "three"}, 5, 2, {}, {"one", "two", "three"}, true},
      {"paste into a coloured line leaves it uncoloured", {"word", "abcd"}, {-1, c}, 0, 0,
       {kBlock, 20, 20, 20, 20, kCopy, 18, 19, 19, kPaste}, {"word", "abwordcd"}, 6, 1, {-1, -1}, {"word"}, true},
      {"copy of a word below an empty first line", {"", "a word"}, {}, 2, 1, {kBlock, 3, kCopy}, {"", "a word"}, 6, 1,
       {}, {"word"}, true},
      {"an empty block copies nothing", {"abc"}, {}, 1, 0, {kBlock, kCopy}, {"abc"}, 1, 0, {}, {}, true},
      {"a block over lines deletes and joins", {"abc", "def", "ghi"}, {-1, -1, c}, 1, 0, {kBlock, 18, 18, 20, 8},
       {"ai"}, 1, 0, {c}},
      {"a block typed over is replaced", {"hello"}, {}, 0, 0, {kBlock, 20, 20, 'J'}, {"Jllo"}, 1, 0},
      {"cut takes the block away", {"hello"}, {}, 0, 0, {kBlock, 20, 20, kCut}, {"llo"}, 0, 0, {}, {"he"}, true},
      {"paste of several lines", {"ab", "cd"}, {}, 1, 0, {kBlock, 18, kCopy, 2, kPaste}, {"ab", "b", "ccd"}, 1, 2,
       {}, {"b", "c"}, true},
      {"escape clears the block", {"abc"}, {}, 0, 0, {kBlock, 20, 27, 8}, {"bc"}, 0, 0},
      {"backspace on an empty block only clears it", {"abc"}, {}, 1, 0, {kBlock, 8, 8}, {"bc"}, 0, 0},
      {"delete line", {"a", "b"}, {}, 0, 0, {kDeleteline}, {"b"}, 0, 0},
      {"delete of the only line empties it", {"a"}, {}, 1, 0, {kDeleteline}, {""}, 0, 0},
      {"the cursor stays inside the text", {"ab", "c"}, {}, 2, 0, {18, 17, 17, 22, 23, 20, 20}, {"ab", "c"}, 1, 1},
  };
  int32_t n = 0;
  for (const editcase& k : cases) {
    SCOPED_TRACE(k.name);
    qx_test_fuzzseed("texteditor_keys", "case" + std::to_string(n++), keyseed(k));
    open(k.lines, k.column, k.line, k.colours);
    codes(k.codes);
    EXPECT_EQ(lines(), k.expect);
    EXPECT_EQ(qx_winbox_editorcursor().column, k.ecolumn);
    EXPECT_EQ(qx_winbox_editorcursor().line, k.eline);
    if (!k.ecolours.empty()) {
      EXPECT_EQ(colours(), k.ecolours);
    }
    if (k.clip) {
      EXPECT_EQ(clipboard(), k.eclip);
    }
    qx_winbox_editorfree(&e);
    qx_winbox_texteditorfree(e.document);
    e = {};
  }
}

// The menu built for the window numbers its entries as the dispatch does;
// entries chosen by their codes act.
TEST_F(qx_winboxeditor, menu_entries_act_by_their_codes) {
  qx_twinboxmenu* m = qx_winbox_editormenu();
  const char* const entries[][2] = {{"File", "New"},         {"File", "Exit"},         {"Edit", "Select all"},
                                    {"Find", "Goto line"},   {"Format", "Decrypt"},    {"Bitmap", "Edit"},
                                    {"Kes", "Run F5"},       {"Plugin", "Browse help"}};
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry[1]);
    EXPECT_GT(qx_winbox_editormenucode(entry[0], entry[1]), 0);
    EXPECT_EQ(qx_winbox_getmenu(m, entry[0], entry[1]), qx_winbox_editormenucode(entry[0], entry[1]));
  }
  qx_winbox_freemenu(m);

  struct menucase {
    const char* item[2];
    std::vector<std::string> expect;
    int32_t column, line;
  };
  // A block from (1, 0) to (2, 1) over "abc", "Def", "ghi", the cursor at its end.
  const menucase cases[] = {
      {{"Find", "Goto begin"}, {"abc", "Def", "ghi"}, 0, 0},
      {{"Find", "Goto end"}, {"abc", "Def", "ghi"}, 0, 2},
      {{"Format", "Uppercase"}, {"aBC", "DEf", "ghi"}, 2, 1},
      {{"Format", "Lowercase"}, {"abc", "def", "ghi"}, 2, 1},
      {{"Format", "Indent"}, {"  abc", "  Def", "ghi"}, 2, 1},
      {{"Edit", "Cut F2"}, {"af", "ghi"}, 1, 0},
  };
  for (const menucase& k : cases) {
    SCOPED_TRACE(k.item[1]);
    open({"abc", "Def", "ghi"}, 1, 0);
    codes({kBlock, 18, 20, menu(k.item[0], k.item[1])});
    EXPECT_EQ(lines(), k.expect);
    EXPECT_EQ(qx_winbox_editorcursor().column, k.column);
    EXPECT_EQ(qx_winbox_editorcursor().line, k.line);
    qx_winbox_editorfree(&e);
    qx_winbox_texteditorfree(e.document);
    e = {};
  }
}

// Color acts on the block's lines, the lower one left out when the block
// ends at its column 0; Reset color and the bitmap entries likewise.
TEST_F(qx_winboxeditor, colour_of_a_block_ending_at_column_0) {
  qx_test_hook colour("qx_winbox_selectcolorcb", +[]() -> int32_t {
    *static_cast<int32_t*>(qx_plugin_callbackgetvoidparameter(1)) = 0xFF;
    *static_cast<int32_t*>(qx_plugin_callbackgetvoidparameter(2)) = 0x84;
    *static_cast<int32_t*>(qx_plugin_callbackgetvoidparameter(3)) = 0x10;
    return 0;
  });
  const int32_t rgb = (0xFF & 0xF8) * 256 + (0x84 & 0xFC) * 8 + 0x10 / 8;
  for (int32_t endcolumn : {1, 0}) {
    SCOPED_TRACE(endcolumn);
    open({"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8"}, 0, 3);
    std::vector<int32_t> keys = {kBlock, 18, 18, 18, 18};
    if (endcolumn) keys.push_back(20);
    keys.push_back(menu("Format", "Color"));
    codes(keys);
    std::vector<int32_t> want(9, -1);
    for (int32_t i = 3; i <= (endcolumn ? 7 : 6); ++i) want[i] = rgb;
    EXPECT_EQ(colours(), want);
    codes({menu("Format", "Reset color")});
    EXPECT_EQ(colours(), std::vector<int32_t>(9, -1));
    qx_winbox_editorfree(&e);
    qx_winbox_texteditorfree(e.document);
    e = {};
  }
}

// Goto line asks from 1 to n + 1; past the end the cursor lands on the last
// line, column 0.
TEST_F(qx_winboxeditor, goto_line_past_the_end_lands_on_the_last_line) {
  static int32_t asked[3];
  qx_test_hook modify("qx_winbox_modifycb", +[]() -> int32_t {
    asked[0] = qx_plugin_callbackgetintparameter(1);
    asked[1] = qx_plugin_callbackgetintparameter(2);
    asked[2] = qx_plugin_callbackgetintparameter(3);
    qx_plugin_callbacksetintparameter(1, 4);
    return 0;
  });
  open({"a", "bb", "cc"}, 2, 1);
  codes({menu("Find", "Goto line")});
  EXPECT_EQ(asked[0], 2);
  EXPECT_EQ(asked[1], 1);
  EXPECT_EQ(asked[2], 4);
  EXPECT_EQ(qx_winbox_editorcursor().line, 2);
  EXPECT_EQ(qx_winbox_editorcursor().column, 0);
}

// Only the first occurrence of a line is tried: with Word only, "ab" inside
// "xxab" sends the search to the next line. The hit ends selected.
TEST_F(qx_winboxeditor, find_tries_the_first_occurrence_of_each_line) {
  struct findcase {
    const char* name;
    std::vector<std::string> lines;
    const char* find;
    int32_t wordonly, matchcase;
    int32_t column, line;  // the cursor after the search: the occurrence's end
    bool hit;
  } cases[] = {
      {"word only skips a line", {"xxab ab", "ab c"}, "ab", 1, 0, 2, 1, true},
      {"without word only", {"xxab ab", "ab c"}, "ab", 0, 0, 4, 0, true},
      {"word only at position 1", {"xab", "_ab", " AB"}, "ab", 1, 0, 3, 2, true},
      {"match case", {"AB ab"}, "ab", 0, 1, 5, 0, true},
      {"case of A to Z ignored", {"xAb"}, "aB", 0, 0, 3, 0, true},
      {"no hit changes nothing", {"abc"}, "zz", 0, 0, 1, 0, false},
  };
  for (const findcase& k : cases) {
    SCOPED_TRACE(k.name);
    open(k.lines, 1, 0);
    qx_winbox_editorcursor().column = 0;
    if (!k.hit) qx_winbox_editorcursor().column = 1;
    qx_str_copy(e.find, k.find);
    e.wordonly = k.wordonly;
    e.matchcase = k.matchcase;
    EXPECT_EQ(qx_winbox_editorsearch(&e, false), k.hit);
    qx_winbox_editordrain(&e);
    EXPECT_EQ(qx_winbox_editorcursor().column, k.column);
    EXPECT_EQ(qx_winbox_editorcursor().line, k.line);
    EXPECT_EQ(e.block != 0, k.hit);
    EXPECT_EQ(lines(), k.lines);
    qx_winbox_editorfree(&e);
    qx_winbox_texteditorfree(e.document);
    e = {};
  }
}

// The text's print tells a text changed since it was opened: any byte, at
// any place of a word, a line's length, where lines split; not the empty
// lines the editor keeps at the end.
TEST_F(qx_winboxeditor, the_text_print_changes_with_the_text) {
  const std::vector<std::string> base = {"label main", "  x = 12345678", "1234567812345678"};
  struct printcase {
    const char* name;
    std::vector<std::string> lines;
    bool same;
  } cases[] = {
      {"the same lines", base, true},
      {"empty lines after them", {"label main", "  x = 12345678", "1234567812345678", "", ""}, true},
      {"the first byte", {"Label main", "  x = 12345678", "1234567812345678"}, false},
      {"a word's first byte", {"label main", "  x = 12X45678", "1234567812345678"}, false},
      {"the last byte", {"label main", "  x = 12345678", "1234567812345679"}, false},
      {"a space at a line's end", {"label main ", "  x = 12345678", "1234567812345678"}, false},
      {"a line split", {"label", " main", "  x = 12345678", "1234567812345678"}, false},
      {"a line split after a word", {"label main", "  x = 12345678", "12345678", "12345678"}, false},
      {"two lines joined", {"label main  x = 12345678", "1234567812345678"}, false},
      {"an empty line between", {"label main", "", "  x = 12345678", "1234567812345678"}, false},
      {"an empty line before", {"", "label main", "  x = 12345678", "1234567812345678"}, false},
      {"the lines in another order", {"  x = 12345678", "label main", "1234567812345678"}, false},
  };
  open(base, 0, 0);
  const uint64_t print = qx_winbox_editortextprint(&e);
  EXPECT_EQ(e.savedtext, print) << "the print of the text opened";
  for (const printcase& k : cases) {
    SCOPED_TRACE(k.name);
    qx_winbox_editorfree(&e);
    qx_winbox_texteditorfree(e.document);
    e = {};
    open(k.lines, 0, 0);
    EXPECT_EQ(qx_winbox_editortextprint(&e) == print, k.same);
  }
}

// A replacement is text: bytes that are key codes elsewhere (Delete, Enter,
// Escape, F5) are inserted as they are. OVR comes back after it.
TEST_F(qx_winboxeditor, replacement_bytes_are_inserted_as_text) {
  open({"one ab two", "ab"}, 0, 0);
  e.overwrite = 1;
  qx_str_copy(e.find, "ab");
  const char replacement[] = {4, 13, 27, static_cast<char>(132), 'z', 0};
  qx_str_copy(e.replace, replacement);
  ASSERT_TRUE(qx_winbox_editorsearch(&e, true));
  qx_winbox_editordrain(&e);
  EXPECT_EQ(lines(), (std::vector<std::string>{"one " + std::string(replacement) + " two", "ab"}));
  EXPECT_EQ(e.overwrite, 1);
  EXPECT_EQ(e.leaving, 0);
  // The next replacement goes on from there.
  ASSERT_TRUE(qx_winbox_editorsearch(&e, true));
  qx_winbox_editordrain(&e);
  EXPECT_EQ(lines()[1], replacement);
}

// Read-only mode refuses every edit; moving, blocks and Copy still work.
TEST_F(qx_winboxeditor, read_only_refuses_edits) {
  open({"abc", "def"}, 0, 0, {}, QX_EDITOR_READONLY);
  codes({'x', 13, 8, 4, 9, kBlock, 20, kCut, kPaste, kDeleteline, menu("Format", "Indent")});
  EXPECT_EQ(lines(), (std::vector<std::string>{"abc", "def"}));
  codes({kBlock, kBlock, 20, kCopy});
  EXPECT_EQ(clipboard(), std::vector<std::string>{"b"});
  const char text[] = {'q', 0};
  qx_winbox_editorpushtext(&e, text);
  qx_winbox_editordrain(&e);
  EXPECT_EQ(lines()[0], "abc");
}
