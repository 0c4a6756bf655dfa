// The window editor's resource file: a design with every type written and
// read back equal and read by an independent reader of the statements, the
// header lines, the per-type field rules, and the reader on damaged and
// unusual files (count 0, small sizes, an old file without flags, a file cut
// short, capitals, quotes, long texts, an absurd count).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "qx_file.h"
#include "qx_morvatin.h"
#include "qx_str.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_test_screen.h"
#include "qx_winboxgui.h"

namespace {

// Every type once, each field set to a text of its own, plus a type the
// editor does not know.
void rscfill(qx_twbeditorwindow* w) {
  qx_winbox_wbeditorreset(w);
  w->sizex = 300;
  w->sizey = 97;
  w->flags = 5;
  qx_str_copy(w->windowname, "My window");
  qx_str_copy(w->ptrwindowname, "win");
  qx_str_copy(w->menuname, "menu");
  qx_str_copy(w->bitmapname, "bmp");
  for (int32_t t = 0; t <= QX_WBEDITOR_NBTYPE; ++t) {
    qx_twbeditorresource* r = qx_winbox_wbeditoradd(w, 3 * t, 200 - t);
    ASSERT_NE(r, nullptr);
    r->type = t;
    for (int32_t f = 0; f < QX_WBEDITOR_NBFIELD; ++f)
      std::snprintf(r->fields[f], 512, "%s of %d", qx_winbox_wbeditorfieldname(f), t);
  }
}

std::string rscread(const std::string& path) {
  const std::vector<uint8_t> b = qx_test_readfile(path);
  return std::string(b.begin(), b.end());
}

void rscwrite(const std::string& path, const std::string& text) { qx_test_writefile(path, qx_test_bytes(text)); }

// A file by hand: the window statements with the version, then the
// resource lines given.
std::string rscfile(const char* version, int32_t count, const std::string& resources, bool flag = true) {
  std::string s = "/* header */\n\n";
  s += std::string("wbeditor_start(") + version + ")\nwbeditor_sizex(4)\nwbeditor_sizey(20)\n";
  if (flag) s += "wbeditor_flag(6)\n";
  s += "wbeditor_windowname(\"Title\")\nwbeditor_ptrwindowname(\"w\")\nwbeditor_menuname(\"\")\n"
       "wbeditor_bitmapname(\"b\")\nwbeditor_nbresource(" +
       std::to_string(count) + ")\n\n" + resources + "wbeditor_end()\n\n";
  return s;
}

std::string rscresource(int32_t type, int32_t x, int32_t y, const std::string& name, bool whole = true) {
  std::string s = "wbeditor_resourcetype(" + std::to_string(type) + ")\nwbeditor_resourceposx(" + std::to_string(x) +
                  ")\nwbeditor_resourceposy(" + std::to_string(y) + ")\nwbeditor_resourcename(\"" + name + "\")\n";
  if (!whole) return s;
  for (int32_t f = 1; f < QX_WBEDITOR_NBFIELD; ++f)
    s += std::string("wbeditor_resource") + qx_winbox_wbeditorfieldname(f) + "(\"" + std::to_string(f) + "\")\n";
  return s;
}

class qx_winboxrsc : public qx_test_screen {
 protected:
  qx_test_folder folder;
  qx_twbeditorwindow w{};
  qx_twbeditorwindow out{};  // what a test writes
  void SetUp() override {
    qx_test_screen::SetUp();
    qx_winbox_wbeditorreset(&w);
  }
  void TearDown() override {
    qx_winbox_wbeditorfree(&w);
    qx_winbox_wbeditorfree(&out);
    qx_test_screen::TearDown();
  }
  // Loads the text as a file; the console lines it printed.
  std::vector<std::string> load(const std::string& text, const char* name = "case.rsc") {
    rscwrite(folder.folder + name, text);
    return qx_test_printed([&] { EXPECT_EQ(qx_winbox_wbeditorload(&w, name), 0); });
  }
};

TEST_F(qx_winboxrsc, every_type_written_and_read_back_equal) {
  rscfill(&out);
  ASSERT_EQ(qx_winbox_wbeditorsave(&out, "all.rsc", 0), 0);
  qx_test_fuzzseed("rsc", "alltypes", qx_test_readfile(folder.folder + "all.rsc"));
  // The reader starts from other values: everything must come from the file.
  w.sizex = 1;
  w.flags = 99;
  ASSERT_EQ(qx_winbox_wbeditorload(&w, "all.rsc"), 0);
  EXPECT_EQ(w.sizex, 300);
  EXPECT_EQ(w.sizey, 97);
  EXPECT_EQ(w.flags, 5);
  EXPECT_STREQ(w.windowname, "My window");
  EXPECT_STREQ(w.ptrwindowname, "win");
  EXPECT_STREQ(w.menuname, "menu");
  EXPECT_STREQ(w.bitmapname, "bmp");
  ASSERT_EQ(w.count, out.count);
  for (int32_t i = 0; i < w.count; ++i) {
    EXPECT_EQ(w.resources[i].type, out.resources[i].type) << i;
    EXPECT_EQ(w.resources[i].x, out.resources[i].x) << i;
    EXPECT_EQ(w.resources[i].y, out.resources[i].y) << i;
    for (int32_t f = 0; f < QX_WBEDITOR_NBFIELD; ++f)
      EXPECT_STREQ(w.resources[i].fields[f], out.resources[i].fields[f]) << i << " " << f;
  }

  // The header and the first statements, line by line.
  std::istringstream file(rscread(folder.folder + "all.rsc"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(file, l);) lines.push_back(l);
  ASSERT_GT(lines.size(), 14u);
  const std::string rule = "/* " + std::string(103, '=') + " */";
  EXPECT_EQ(lines[0], rule);
  EXPECT_EQ(lines[1].rfind("/* Winbox resource", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find(qx_morvatin_getname()), std::string::npos) << "names the engine";
  EXPECT_EQ(lines[2], rule);
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "wbeditor_start(0x00001759)");
  EXPECT_EQ(lines[5], "wbeditor_sizex(300)");
  EXPECT_EQ(lines[7], "wbeditor_flag(5)");
  EXPECT_EQ(lines[8], "wbeditor_windowname(\"My window\")");
  EXPECT_EQ(lines[12], "wbeditor_nbresource(18)");
  EXPECT_EQ(lines[13], "");
  EXPECT_EQ(lines[14], "wbeditor_resourcetype(0)");
  EXPECT_EQ(lines[17], "wbeditor_resourcename(\"name of 0\")");
  const size_t end = 14 + 22 * 18;
  ASSERT_GT(lines.size(), end + 2);
  EXPECT_EQ(lines[end - 1], "wbeditor_resourceshortcut(\"shortcut of 17\")");
  EXPECT_EQ(lines[end], "");
  EXPECT_EQ(lines[end + 1], "wbeditor_end()");
  EXPECT_EQ(lines[end + 2], "");
}

// The statements as another reader sees them, texts with quotes, commas,
// parentheses and comment marks included.
TEST_F(qx_winboxrsc, statements_read_by_an_independent_reader) {
  rscfill(&out);
  qx_str_copy(out.windowname, "say \"hi\", (twice); // not a comment #");
  qx_str_copy(out.resources[1].fields[QX_WBEDITOR_TEXTFIELD], "\"");
  qx_str_copy(out.resources[2].fields[QX_WBEDITOR_NAME], "");
  ASSERT_EQ(qx_winbox_wbeditorsave(&out, "ref.rsc", 0), 0);
  bool ok = false;
  const std::string got = qx_test_python(
      "import sys, json\nsys.path.insert(0, sys.stdin.readline().strip())\n"
      "import qx_rsc_reader\nw = qx_rsc_reader.window(sys.stdin.readline().strip())\n"
      "print(w['version'], w['sizex'], w['sizey'], w['flag'], len(w['resources']))\n"
      "print(json.dumps(w['windowname']))\n"
      "for r in w['resources']: print(r['type'], r['posx'], r['posy'], json.dumps([r[k] for k in qx_rsc_reader.FIELDS]))\n",
      qx_test_sourcepath("support") + "\n" + folder.folder + "ref.rsc\n", &ok);
  ASSERT_TRUE(ok) << got;
  std::ostringstream expected;
  expected << "5977 300 97 5 18\n\"say \\\"hi\\\", (twice); // not a comment #\"\n";
  for (int32_t i = 0; i < out.count; ++i) {
    const qx_twbeditorresource& r = out.resources[i];
    expected << r.type << " " << r.x << " " << r.y << " [";
    for (int32_t f = 0; f < QX_WBEDITOR_NBFIELD; ++f) {
      std::string text = r.fields[f], json = "\"";
      for (char c : text) json += c == '"' ? std::string("\\\"") : std::string(1, c);
      expected << (f ? ", " : "") << json << "\"";
    }
    expected << "]\n";
  }
  EXPECT_EQ(got, expected.str());
  // Our own reader takes the same texts back whole.
  ASSERT_EQ(qx_winbox_wbeditorload(&w, "ref.rsc"), 0);
  EXPECT_STREQ(w.windowname, out.windowname);
  EXPECT_STREQ(w.resources[1].fields[QX_WBEDITOR_TEXTFIELD], "\"");
  EXPECT_STREQ(w.resources[2].fields[QX_WBEDITOR_NAME], "");
}

// Normalising: used fields take their defaults when empty, others empty;
// unknown types are left alone.
TEST_F(qx_winboxrsc, fields_filled_and_cleared_by_type) {
  struct rsccase {
    int32_t type;
    std::vector<std::pair<int32_t, const char*>> expected;  // every non-empty field after normalising
  };
  const rsccase cases[] = {
      {0, {{QX_WBEDITOR_NAME, "Name"}, {QX_WBEDITOR_TEXTFIELD, "Text"}}},
      {2, {{QX_WBEDITOR_NAME, "Name"}, {QX_WBEDITOR_TEXTFIELD, "Text"}, {QX_WBEDITOR_MASK, "0"},
           {QX_WBEDITOR_COMP, "0"}, {QX_WBEDITOR_LONG, "&value"}}},
      {3, {{QX_WBEDITOR_NAME, "Name"}, {QX_WBEDITOR_TEXTFIELD, "Text"}, {QX_WBEDITOR_BITMAP, "0"},
           {QX_WBEDITOR_SIZEX, "0"}, {QX_WBEDITOR_SIZEY, "0"}}},
      {4, {{QX_WBEDITOR_NAME, "Name"}, {QX_WBEDITOR_BITMAP, "0"}, {QX_WBEDITOR_SIZEX, "16"},
           {QX_WBEDITOR_SIZEY, "16"}}},
      {5, {{QX_WBEDITOR_NAME, "Name"}, {QX_WBEDITOR_SIZEX, "5"}, {QX_WBEDITOR_MIN, "0"}, {QX_WBEDITOR_MAX, "65535"},
           {QX_WBEDITOR_LONG, "&value"}}},
      {6, {{QX_WBEDITOR_NAME, "Name"}, {QX_WBEDITOR_SIZEX, "64"}, {QX_WBEDITOR_CHAR, "name"}}},
      {7, {{QX_WBEDITOR_NAME, "Name"}, {QX_WBEDITOR_SIZEX, "64"}}},
      {8, {{QX_WBEDITOR_NAME, "Name"}, {QX_WBEDITOR_TEXTFIELD, "Text"}, {QX_WBEDITOR_ALPHA, "&alphavalue"},
           {QX_WBEDITOR_RED, "&redvalue"}, {QX_WBEDITOR_GREEN, "&greenvalue"}, {QX_WBEDITOR_BLUE, "&bluevalue"}}},
      {12, {{QX_WBEDITOR_NAME, "Name"}, {QX_WBEDITOR_SIZEX, "64"}, {QX_WBEDITOR_SIZEY, "64"}}},
      {14, {{QX_WBEDITOR_NAME, "Name"}, {QX_WBEDITOR_PTRMIN, "&valuemin"}, {QX_WBEDITOR_PTRMAX, "&valuemax"},
            {QX_WBEDITOR_COMP, "10 (fast)"}, {QX_WBEDITOR_LONG, "&value"}, {QX_WBEDITOR_INERTIA, "&inertia"}}},
      {15, {{QX_WBEDITOR_NAME, "Name"}, {QX_WBEDITOR_SIZEX, "0"}, {QX_WBEDITOR_SIZEY, "0"}}},
      {16, {{QX_WBEDITOR_NAME, "Name"}, {QX_WBEDITOR_SIZEX, "64"}, {QX_WBEDITOR_CHAR, "name"}}},
  };
  for (const rsccase& c : cases) {
    qx_twbeditorresource r{};
    r.type = c.type;
    qx_winbox_wbeditornormalise(&r);
    std::vector<std::pair<int32_t, std::string>> got;
    for (int32_t f = 0; f < QX_WBEDITOR_NBFIELD; ++f)
      if (r.fields[f][0]) got.emplace_back(f, r.fields[f]);
    std::vector<std::pair<int32_t, std::string>> want;
    for (const auto& [f, text] : c.expected) want.emplace_back(f, text);
    want.emplace_back(QX_WBEDITOR_SHORTCUT, "0");
    EXPECT_EQ(got, want) << qx_winbox_wbeditortypename(c.type);
  }
  // A used field keeps its text, an unused one is emptied, a text field
  // without a default stays empty.
  qx_twbeditorresource r{};
  r.type = QX_WBEDITOR_LINE;
  qx_str_copy(r.fields[QX_WBEDITOR_SIZEX], "12");
  qx_str_copy(r.fields[QX_WBEDITOR_MAX], "9");
  qx_str_copy(r.fields[QX_WBEDITOR_TEXTFIELD], "label");
  qx_winbox_wbeditornormalise(&r);
  EXPECT_STREQ(r.fields[QX_WBEDITOR_SIZEX], "12");
  EXPECT_STREQ(r.fields[QX_WBEDITOR_MAX], "");
  EXPECT_STREQ(r.fields[QX_WBEDITOR_TEXTFIELD], "label");
  r = qx_twbeditorresource{};
  r.type = 17;
  qx_str_copy(r.fields[QX_WBEDITOR_MAX], "9");
  qx_winbox_wbeditornormalise(&r);
  EXPECT_STREQ(r.fields[QX_WBEDITOR_MAX], "9");
  EXPECT_STREQ(r.fields[QX_WBEDITOR_NAME], "");
  EXPECT_STREQ(qx_winbox_wbeditortypename(16), "Charinputpassword");
  EXPECT_STREQ(qx_winbox_wbeditortypename(17), "");
}

// The reader on unusual and damaged files: what could be read, one console
// line at most.
TEST_F(qx_winboxrsc, unusual_and_damaged_files) {
  // Count 0: the description with an empty list; size x 4 reads as 8.
  EXPECT_TRUE(load(rscfile("0x00001759", 0, "")).empty());
  EXPECT_EQ(w.count, 0);
  EXPECT_EQ(w.sizex, 8);
  EXPECT_EQ(w.sizey, 20);
  EXPECT_EQ(w.flags, 6);
  EXPECT_STREQ(w.windowname, "Title");
  EXPECT_STREQ(w.bitmapname, "b");
  qx_test_fuzzseed("rsc", "empty", qx_test_readfile(folder.folder + "case.rsc"));

  // An old file without the flag line: flags 0, the names still read.
  w.flags = 3;
  load(rscfile("0x00001000", 1, rscresource(3, 1, 2, "Old"), false), "old.rsc");
  EXPECT_EQ(w.flags, 0);
  EXPECT_STREQ(w.windowname, "Title");
  ASSERT_EQ(w.count, 1);
  EXPECT_STREQ(w.resources[0].fields[QX_WBEDITOR_NAME], "Old");
  // An old file that still has one: the line is not looked for, so it is
  // skipped while the window name is searched.
  load(rscfile("4687", 0, ""), "oldflag.rsc");
  EXPECT_EQ(w.flags, 0);
  EXPECT_STREQ(w.windowname, "Title");

  // Cut after the second resource's name: the full count, the first whole,
  // the second with type, place and name, the rest empty Text resources.
  std::string cut = rscfile("0x00001759", 4, rscresource(5, 7, 8, "First") + rscresource(9, 10, 11, "Second", false));
  cut = cut.substr(0, cut.find("wbeditor_end"));
  const std::vector<std::string> said = load(cut, "cut.rsc");
  EXPECT_TRUE(said.empty());
  ASSERT_EQ(w.count, 4);
  EXPECT_EQ(w.resources[0].type, 5);
  EXPECT_STREQ(w.resources[0].fields[QX_WBEDITOR_SHORTCUT], "18");
  EXPECT_EQ(w.resources[1].type, 9);
  EXPECT_EQ(w.resources[1].x, 10);
  EXPECT_EQ(w.resources[1].y, 11);
  EXPECT_STREQ(w.resources[1].fields[QX_WBEDITOR_NAME], "Second");
  EXPECT_STREQ(w.resources[1].fields[QX_WBEDITOR_TEXTFIELD], "");
  for (int32_t i = 2; i < 4; ++i) {
    EXPECT_EQ(w.resources[i].type, 0);
    qx_winbox_wbeditornormalise(&w.resources[i]);
    EXPECT_STREQ(w.resources[i].fields[QX_WBEDITOR_NAME], "Name");
    EXPECT_STREQ(w.resources[i].fields[QX_WBEDITOR_TEXTFIELD], "Text");
  }
  qx_test_fuzzseed("rsc", "cut", qx_test_readfile(folder.folder + "cut.rsc"));

  // Keywords in capitals, comments and blanks around them.
  load("WBEDITOR_START(0x00001759)\n  WbEditor_SizeX(40) ; a comment\nWBEDITOR_SIZEY(50)\n"
       "/* a\nblock */\nWBEDITOR_FLAG(2)\nWBEDITOR_WINDOWNAME(\"Caps\")\nWBEDITOR_PTRWINDOWNAME(\"p\")\n"
       "WBEDITOR_MENUNAME(\"m\")\nWBEDITOR_BITMAPNAME(\"b\")\nWBEDITOR_NBRESOURCE(0)\n",
       "caps.rsc");
  EXPECT_EQ(w.sizex, 40);
  EXPECT_EQ(w.sizey, 50);
  EXPECT_EQ(w.flags, 2);
  EXPECT_STREQ(w.windowname, "Caps");
  EXPECT_STREQ(w.menuname, "m");

  // A count of 100,000: no list, one console line.
  const std::vector<std::string> big = load(rscfile("0x00001759", 100000, rscresource(1, 1, 1, "x")), "big.rsc");
  EXPECT_EQ(w.count, 0);
  EXPECT_EQ(w.resources, nullptr);
  ASSERT_EQ(big.size(), 1u);
  EXPECT_NE(big[0].find("100000"), std::string::npos) << big[0];
  qx_test_fuzzseed("rsc", "big", qx_test_readfile(folder.folder + "big.rsc"));

  // A missing file: nothing read, the list empty.
  EXPECT_EQ(qx_winbox_wbeditorload(&w, "missing.rsc"), -1);
  EXPECT_EQ(w.count, 0);
}

// Quotes and texts too long for a line: written so that they read back, a
// text cut where it would pass 511 characters with a console line naming
// the resource, the rest of the file intact.
TEST_F(qx_winboxrsc, quotes_and_long_texts) {
  qx_winbox_wbeditorreset(&out);
  qx_str_copy(out.windowname, "a \"quoted\" title");
  qx_twbeditorresource* r = qx_winbox_wbeditoradd(&out, 1, 2);
  std::string longtext(600, 'x');
  longtext[100] = '"';
  qx_str_copy(r->fields[QX_WBEDITOR_NAME], "Long");
  std::memcpy(r->fields[QX_WBEDITOR_TEXTFIELD], longtext.c_str(), 511);
  r->fields[QX_WBEDITOR_TEXTFIELD][511] = 0;
  r = qx_winbox_wbeditoradd(&out, 3, 4);
  qx_str_copy(r->fields[QX_WBEDITOR_NAME], "After");
  qx_str_copy(r->fields[QX_WBEDITOR_TEXTFIELD], "\"\"");
  std::vector<std::string> said =
      qx_test_printed([&] { ASSERT_EQ(qx_winbox_wbeditorsave(&out, "long.rsc", 0), 0); });
  // The statement cut, and the generated Kes gadget line (written whole)
  // too long for the compiler.
  ASSERT_EQ(said.size(), 2u);
  EXPECT_NE(said[0].find("Long"), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("wbeditor_resourcetext"), std::string::npos) << said[0];
  EXPECT_NE(said[1].find("Kes line"), std::string::npos) << said[1];
  std::istringstream file(rscread(folder.folder + "long.rsc"));
  for (std::string l; std::getline(file, l) && l != "wbeditor_end()";) EXPECT_LE(l.size() + 1, 511u) << l.substr(0, 40);
  qx_test_fuzzseed("rsc", "long", qx_test_readfile(folder.folder + "long.rsc"));

  ASSERT_EQ(qx_winbox_wbeditorload(&w, "long.rsc"), 0);
  EXPECT_STREQ(w.windowname, "a \"quoted\" title");
  ASSERT_EQ(w.count, 2);
  const std::string back = w.resources[0].fields[QX_WBEDITOR_TEXTFIELD];
  const size_t room = 511 - std::strlen("wbeditor_resourcetext") - 5 - 1;  // the doubled quote counts twice
  EXPECT_EQ(back, longtext.substr(0, room));
  EXPECT_STREQ(w.resources[1].fields[QX_WBEDITOR_NAME], "After");
  EXPECT_STREQ(w.resources[1].fields[QX_WBEDITOR_TEXTFIELD], "\"\"");
  EXPECT_EQ(w.resources[1].x, 3);

  // A 600-character text in a file read as it stands: the line comes in
  // pieces, the text is the first 511 characters' worth, nothing is lost
  // after it.
  load(rscfile("0x00001759", 2, rscresource(0, 0, 0, std::string(600, 'y')) + rscresource(4, 5, 6, "Next")),
       "six.rsc");
  ASSERT_EQ(w.count, 2);
  EXPECT_EQ(std::string(w.resources[0].fields[QX_WBEDITOR_NAME]), std::string(511 - 23, 'y'));
  EXPECT_STREQ(w.resources[0].fields[QX_WBEDITOR_TEXTFIELD], "1");
  EXPECT_EQ(std::string(w.resources[1].fields[QX_WBEDITOR_NAME]), "Next");
  EXPECT_EQ(w.resources[1].type, 4);
}

// Saving over a file: a ".bak" copy of the old one when asked; a save that
// cannot be written keeps the old file and says so.
TEST_F(qx_winboxrsc, save_keeps_a_copy_and_a_failed_save_the_old_file) {
  rscwrite(folder.folder + "keep.rsc", "old contents\n");
  w.sizex = 111;
  ASSERT_EQ(qx_winbox_wbeditorsave(&w, "keep.rsc", 1), 0);
  EXPECT_EQ(rscread(folder.folder + "keep.rsc.bak"), "old contents\n");
  EXPECT_NE(rscread(folder.folder + "keep.rsc").find("wbeditor_sizex(111)"), std::string::npos);
  // Without backup no copy is made.
  ASSERT_EQ(qx_winbox_wbeditorsave(&w, "other.rsc", 1), 0);
  ASSERT_EQ(qx_winbox_wbeditorsave(&w, "other.rsc", 0), 0);
  EXPECT_TRUE(qx_test_readfile(folder.folder + "other.rsc.bak").empty());

  // Into a folder that does not exist: -1, which file and why, nothing made.
  const std::vector<std::string> said =
      qx_test_printed([&] { EXPECT_EQ(qx_winbox_wbeditorsave(&w, "nofolder/x.rsc", 0), -1); }, true);
  EXPECT_EQ(said, (std::vector<std::string>{"qx_winbox_wbeditorsave() error: file not written:",
                                            "nofolder/x.rsc: No such file or directory"}));
  EXPECT_FALSE(std::filesystem::exists(folder.folder + "nofolder"));
  // A file limit that cuts the write: the old file stays whole.
  static std::string base;
  base = folder.folder;
  static qx_twbeditorwindow* big;
  big = &w;
  for (int32_t i = 0; i < 40; ++i) qx_winbox_wbeditoradd(&w, i, i);
  EXPECT_EQ(qx_test_withfilelimit(4096, [] { return qx_winbox_wbeditorsave(big, (base + "keep.rsc").c_str(), 0) == -1 ? 0 : 1; }),
            0);
  EXPECT_NE(rscread(folder.folder + "keep.rsc").find("wbeditor_sizex(111)"), std::string::npos);
  EXPECT_NE(rscread(folder.folder + "keep.rsc").find("wbeditor_nbresource(0)"), std::string::npos);
}

}  // namespace
