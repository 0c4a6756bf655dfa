// The project scripts: the chooser's texts, the accessors at and past the
// list's ends, deleting, the recompile check through include chains,
// header scripts and cycles, and the password's cipher over every source
// against the Python cipher (qx_etxt_reference.cipher).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "qx_baseed.h"
#include "qx_file.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_python.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

struct scriptchooser {
  static inline std::vector<std::string> rows;
  static inline std::string title;
  static inline int32_t row = -1;
  static int32_t select() {
    title = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0));
    EXPECT_EQ(qx_plugin_callbackgetintparameter(5) & 1, 1);  // sorted
    rows.clear();
    for (int32_t i = 0; i < qx_winbox_getnbselect(); ++i) {
      char text[512];
      int32_t v = 0, colour = 0;
      qx_winbox_getselect(i, &v, text, &colour);
      rows.emplace_back(text);
      if (i == row) qx_plugin_callbacksetintparameter(1, v);
    }
    return row;
  }
};

class qx_baseed_projectscripts : public qx_test_engine {
 protected:
  void TearDown() override {
    qx_baseed_freeproject();
    qx_test_engine::TearDown();
  }
  // Appends a script of the name and lines.
  static int32_t add(const std::string& name, const std::vector<std::string>& lines, int32_t flags = 0) {
    qx_baseed_insertbasic();
    int32_t i = qx_baseed_getnbbasic() - 1;
    qx_ttexteditor* d = qx_baseed_getindexedbasic(i);
    qx_winbox_texteditorsetname(d, name.c_str());
    for (size_t k = 0; k < lines.size(); ++k)
      qx_winbox_texteditorinsertline(d, lines[k].c_str(), 0, -1, static_cast<int32_t>(k));
    qx_baseed_getstate()->basic[i].flags = flags;
    return i;
  }
  static qx_tbaseedbasic& entry(int32_t i) { return qx_baseed_getstate()->basic[i]; }
  static void compiledcode(bool heap);
  static std::vector<std::string> linesof(int32_t i) {
    std::vector<std::string> out;
    qx_ttexteditor* d = qx_baseed_getindexedbasic(i);
    for (int32_t k = 0; k < qx_winbox_texteditorgetnbline(d); ++k) {
      char* t = nullptr;
      qx_winbox_texteditorgetline(d, &t, nullptr, nullptr, k);
      out.emplace_back(t);
    }
    return out;
  }
};

TEST_F(qx_baseed_projectscripts, the_chooser_marks_scripts_to_recompile) {
  qx_test_hook hook("qx_winbox_selectcb", scriptchooser::select);
  std::string longname(60, 'x');
  add("abcde", {}, QX_BASEED_BASICRECOMPILE);
  add("plain.kes", {});
  add(longname, {}, QX_BASEED_BASICRECOMPILE | QX_BASEED_BASICCOMPILE);
  scriptchooser::row = 1;
  EXPECT_EQ(qx_baseed_basicchoose("Select basic to edit"), 1);
  EXPECT_EQ(scriptchooser::title, "Select basic to edit");
  EXPECT_EQ(scriptchooser::rows,
            (std::vector<std::string>{"abcde" + std::string(54, ' ') + "(*)", "plain.kes", longname + "(*)"}));
  EXPECT_EQ(qx_winbox_getnbselect(), 0);
  scriptchooser::row = -1;
  EXPECT_EQ(qx_baseed_basicchoose("Select basic to delete"), -1);
  // Delete through the chooser: the second script goes, the third moves down.
  scriptchooser::row = 1;
  qx_baseed_deletebasic(-1);
  EXPECT_EQ(scriptchooser::title, "Select basic to delete");
  ASSERT_EQ(qx_baseed_getnbbasic(), 2);
  EXPECT_STREQ(qx_winbox_texteditorgetname(qx_baseed_getindexedbasic(1)), longname.c_str());
  qx_baseed_deletebasic(5);
  qx_baseed_deletebasic(0);
  qx_baseed_deletebasic(0);
  EXPECT_EQ(qx_baseed_getnbbasic(), 0);
  EXPECT_EQ(qx_baseed_getstate()->basic, nullptr);
}

TEST_F(qx_baseed_projectscripts, accessors_inside_and_outside_the_list) {
  add("basic/Ammo.kes", {"a"});
  EXPECT_EQ(qx_baseed_getnamedbasic("BASIC/ammo.KES"), qx_baseed_getindexedbasic(0));
  EXPECT_EQ(qx_baseed_getnamedbasic("basic/ammo"), nullptr);
  std::string longtext(600, 'k');
  qx_baseed_basicsetkexname(0, longtext.c_str());
  EXPECT_EQ(std::string(qx_baseed_basicgetkexname(0)), longtext.substr(0, 511));
  qx_baseed_basicsetlevel(0, "level1");
  qx_baseed_basicsetlocation(0, "basic/ammo.txt");
  EXPECT_STREQ(qx_baseed_basicgetlevel(0), "level1");
  EXPECT_STREQ(qx_baseed_basicgetlocation(0), "basic/ammo.txt");
  qx_baseed_basicsetflagprecompiledheader(0, 7);
  qx_baseed_basicsetflagautosave(0);
  qx_baseed_basicsetflagcompile(0);
  qx_baseed_basicresetflagcompile(0);
  EXPECT_EQ(qx_baseed_getstate()->basic[0].flags, QX_BASEED_BASICPCH | QX_BASEED_BASICAUTOSAVE);
  EXPECT_EQ(qx_baseed_basicgetflagprecompiledheader(0), 1);
  qx_baseed_basicsetflagprecompiledheader(0, 0);
  EXPECT_EQ(qx_baseed_basicgetflagprecompiledheader(0), 0);
  qx_baseed_basicsetpos(0, 12, -3);
  int32_t x = 99, y = 99;
  qx_baseed_basicgetpos(0, &x, &y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, -3);
  // Past either end: setters change nothing, getters answer 0 or null and
  // leave their outputs as they were.
  for (int32_t bad : {-1, 1, 1 << 30}) {
    SCOPED_TRACE(bad);
    qx_baseed_basicsetflagrecompile(bad);
    qx_baseed_basicsetlevel(bad, "x");
    qx_baseed_basicsetpos(bad, 1, 1);
    qx_baseed_setindexedbasic(bad, nullptr);
    qx_baseed_basicfreeobject(bad);
    EXPECT_EQ(qx_baseed_getindexedbasic(bad), nullptr);
    EXPECT_EQ(qx_baseed_basicgetlevel(bad), nullptr);
    EXPECT_EQ(qx_baseed_basicgetflagautosave(bad), 0);
    x = y = 99;
    qx_baseed_basicgetpos(bad, &x, &y);
    EXPECT_EQ(x + y, 198);
  }
  EXPECT_EQ(qx_baseed_getstate()->basic[0].flags, QX_BASEED_BASICAUTOSAVE);
  EXPECT_STREQ(qx_baseed_basicgetlevel(0), "level1");
}

TEST_F(qx_baseed_projectscripts, the_recompile_check_follows_includes_and_ends_on_cycles) {
  struct checkcase {
    const char* name;
    std::vector<int32_t> flags;  // of a, b, c, h
    const char* checked;
    int32_t result;
  };
  // a includes b, b includes c; c includes a (a cycle); h is a header.
  const checkcase cases[] = {
      {"nothing changed, through the cycle", {0, 0, 0, 8}, "a", 0},
      {"the end of the chain changed", {0, 0, 2, 8}, "A", 1},
      {"a header changed", {0, 0, 0, 8 | 2}, "c", 1},
      {"a bit of a script not a header", {0, 2, 0, 0}, "c", 1},
      {"an unknown name", {2, 2, 2, 2}, "nobody", 0},
  };
  for (const checkcase& c : cases) {
    SCOPED_TRACE(c.name);
    qx_baseed_freeproject();
    add("a", {"; includes", "include(b)", "x = 1;"}, c.flags[0]);
    add("b", {"  INCLUDE \"c\""}, c.flags[1]);
    add("c", {"include(a)", "include"}, c.flags[2]);
    add("h", {}, c.flags[3]);
    EXPECT_EQ(qx_baseed_basiccheckrecompile(c.checked), c.result);
  }
}

TEST_F(qx_baseed_projectscripts, encrypt_and_decrypt_all_match_the_cipher_and_do_what_they_are_told) {
  const std::vector<std::string> one = {"function main,ptr_tbase", "  print(\"~Zz 09\")", "", "\tend"};
  const std::vector<std::string> two = {"a", "bcd"};
  add("one.kes", one);
  add("two.kes", two);
  // An empty password changes nothing.
  qx_baseed_basicencryptall();
  EXPECT_EQ(linesof(0), one);
  qx_baseed_basicsetpassword("k\xe9y!");
  qx_baseed_basicencryptall();
  bool ok = false;
  std::string oracle = qx_test_python(
      "import sys\nsys.path.insert(0, '" + qx_test_sourcepath("support") +
          "')\nimport qx_etxt_reference as ref\n"
          "for lines in ([\"function main,ptr_tbase\", '  print(\"~Zz 09\")', '', '\\tend'], ['a', 'bcd']):\n"
          "    once = ref.cipher(lines, b'k\\xe9y!')\n"
          "    print('\\n'.join(once))\n"
          "    print('\\n'.join(ref.cipher([l.encode('latin-1') for l in once], b'k\\xe9y!')))\n",
      "", &ok);
  ASSERT_TRUE(ok) << oracle;
  std::vector<std::string> expect;
  for (size_t at = 0; at < oracle.size();) {
    size_t end = oracle.find('\n', at);
    expect.push_back(oracle.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(expect.size(), 12u);
  std::vector<std::string> once1(expect.begin(), expect.begin() + 4), twice1(expect.begin() + 4, expect.begin() + 8);
  std::vector<std::string> once2(expect.begin() + 8, expect.begin() + 10), twice2(expect.begin() + 10, expect.end());
  EXPECT_EQ(linesof(0), once1);
  EXPECT_EQ(linesof(1), once2);
  // No mark stops a second pass: encrypted twice, decrypted twice back.
  qx_baseed_basicencryptall();
  EXPECT_EQ(linesof(0), twice1);
  EXPECT_EQ(linesof(1), twice2);
  qx_baseed_basicdecryptall();
  EXPECT_EQ(linesof(0), once1);
  qx_baseed_basicdecryptall();
  EXPECT_EQ(linesof(0), one);
  EXPECT_EQ(linesof(1), two);
  // The sources are kept packed.
  qx_baseed_basicencryptall();
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(qx_baseed_getindexedbasic(i)->packlevel, 2);
  // Freeing the project wipes the password.
  qx_baseed_freeproject();
  for (char c : qx_baseed_getstate()->password) ASSERT_EQ(c, 0);
}

}  // namespace

namespace {

// The script editor's stand-in: records the lines it was shown and the
// start-up cursor, appends the line given (none when empty) and moves the
// cursor; the request box answers Ok or Cancel.
struct scripteditor {
  static inline std::vector<std::string> shown;
  static inline std::string append;
  static inline int32_t answer = -1;
  static inline std::vector<std::string> asked;
  static inline std::string file;
  // Each test starts from no answers and nothing seen.
  static void reset() {
    shown.clear();
    append.clear();
    answer = -1;
    asked.clear();
    file.clear();
  }
  static int32_t edit() {
    asked.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    qx_ttexteditor* d = static_cast<qx_ttexteditor*>(qx_plugin_callbackgetvoidparameter(1));
    shown.clear();
    for (int32_t k = 0; k < qx_winbox_texteditorgetnbline(d); ++k) {
      char* t = nullptr;
      qx_winbox_texteditorgetline(d, &t, nullptr, nullptr, k);
      shown.emplace_back(t);
    }
    int32_t x = 0, y = 0;
    qx_winbox_texteditorgetstartupcursor(&x, &y);
    shown.push_back("cursor " + std::to_string(x) + "," + std::to_string(y));
    if (!append.empty()) qx_winbox_texteditorinsertline(d, append.c_str(), 0, -1, qx_winbox_texteditorgetnbline(d));
    qx_winbox_texteditorsetstartupcursor(x + 1, y + 2);
    return 0;
  }
  static int32_t request() {
    asked.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    return answer;
  }
  static int32_t fileselect() {
    asked.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), file.c_str());
    return 0;
  }
};

std::string filetext(const char* name) {
  const std::vector<uint8_t> bytes = qx_test_readfile(name);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// Import and export through the script's name, its location and its
// compiled file; equal text keeps the recompile bit, a text differing in
// letter case sets it; missing files and names outside the working folder
// are reported and change nothing.
TEST_F(qx_baseed_projectscripts, import_and_export_through_the_scripts_files) {
  // The tools' print brings the console window up every eighth line.
  qx_test_hook console("qx_winbox_showconsolcb", +[] { return int32_t{0}; });
  // A source as the editor reads one from a text file.
  qx_baseed_insertbasic();
  qx_winbox_texteditorfree(qx_baseed_getindexedbasic(0));
  qx_baseed_setindexedbasic(0, qx_winbox_texteditorcreatefrombuffer("x", 1));
  qx_winbox_texteditorsetname(qx_baseed_getindexedbasic(0), "a.kes");
  const int32_t a = 0;
  std::vector<std::string> said = qx_test_console([] { qx_baseed_basicimport(0); });
  EXPECT_EQ(said, (std::vector<std::string>{"Importing a.kes...", "Warning, file not found!"}));
  EXPECT_EQ(linesof(a), std::vector<std::string>{"x"});
  qx_baseed_basicexport(a);
  EXPECT_EQ(filetext("a.kes"), "x");
  qx_baseed_basicimport(a);
  EXPECT_EQ(qx_baseed_basicgetflagrecompile(a), 0) << "the same text";
  EXPECT_EQ(qx_baseed_getindexedbasic(a)->packlevel, 2) << "packed again";
  qx_test_writefile("a.kes", qx_test_bytes("X"));
  qx_baseed_basicimport(a);
  EXPECT_EQ(qx_baseed_basicgetflagrecompile(a), 1) << "letter case counts";
  EXPECT_EQ(qx_baseed_getindexedbasic(a)->packlevel, 2);
  EXPECT_EQ(linesof(a), std::vector<std::string>{"X"});
  EXPECT_STREQ(qx_winbox_texteditorgetname(qx_baseed_getindexedbasic(a)), "a.kes");

  // Compiled code only: kexname without location touches no text file.
  const int32_t b = add("b.kes", {"y"});
  qx_baseed_basicsetkexname(b, "b.kex");
  qx_baseed_basicexport(b);
  EXPECT_EQ(qx_file_getsize("b.kex"), 0) << "no code, no file";
  auto* code = static_cast<uint8_t*>(qx_mem_copyalloc("CODE", 4, "test", __LINE__));
  qx_baseed_basicsetobject(b, 4, code);
  qx_baseed_basicexport(b);
  EXPECT_EQ(filetext("b.kex"), "CODE");
  EXPECT_EQ(qx_file_getsize("b.kes"), 0);
  qx_test_writefile("b.kex", qx_test_bytes("NEWER"));
  said = qx_test_console([&] { qx_baseed_basicimport(b); });
  EXPECT_EQ(said, std::vector<std::string>{"Importing b.kex..."});
  int32_t size = 0;
  uint8_t* data = nullptr;
  qx_baseed_basicgetobject(b, &size, &data);
  ASSERT_EQ(size, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 5), "NEWER");
  EXPECT_EQ(linesof(b), std::vector<std::string>{"y"});

  // A location outside the working folder: skipped with a line, nothing written.
  const int32_t c = add("c.kes", {"z"});
  qx_baseed_basicsetlocation(c, "../c.kes");
  // The console wraps the long refusal; its start names the command.
  said = qx_test_console([&] { qx_baseed_basicexport(c); });
  ASSERT_GE(said.size(), 2u);
  EXPECT_EQ(said[0], "Exporting c.kes...");
  EXPECT_EQ(said[1].rfind("qx_baseed_basicexport() error: file name outside", 0), 0u) << said[1];
  EXPECT_EQ(qx_file_getsize("../c.kes"), 0);
  said = qx_test_console([&] { qx_baseed_basicimport(c); });
  ASSERT_GE(said.size(), 3u);
  EXPECT_EQ(said[1].rfind("qx_baseed_basicimport() error: file name outside", 0), 0u) << said[1];
  EXPECT_EQ(said.back(), "Warning, file not found!");
  EXPECT_EQ(linesof(c), std::vector<std::string>{"z"});

  // All of them, through the tools' print.
  qx_baseed_basicsetlocation(c, "");
  said = qx_test_console([] { qx_baseed_basicexportall(); });
  EXPECT_EQ(said, (std::vector<std::string>{"", "Exporting all basic...", "Exporting a.kes...", "Exporting c.kes..."}));
  EXPECT_EQ(filetext("c.kes"), "z");
  said = qx_test_console([] { qx_baseed_basicimportall(); });
  EXPECT_EQ(said, (std::vector<std::string>{"", "Importing all basic...", "Importing a.kes...", "Importing b.kex...",
                                            "Importing c.kes..."}));
}

// The compiled code a caller hands over: only a live engine block large
// enough for the size, or null with 0.
TEST_F(qx_baseed_projectscripts, set_object_takes_live_blocks_of_the_size_only) {
  const int32_t a = add("a.kes", {});
  auto* block = static_cast<uint8_t*>(qx_mem_alloc(16, "test", __LINE__));
  uint8_t local[16] = {};
  struct offer {
    const char* name;
    int32_t size;
    uint8_t* data;
    bool taken;
  };
  const offer offers[] = {
      {"inside the block", 4, block + 4, false},
      {"not an engine block", 4, local, false},
      {"larger than the block", static_cast<int32_t>(qx_mem_getblocksize(block)) + 1, block, false},
      {"negative", -1, block, false},
      {"null with a size", 4, nullptr, false},
      {"the block", 16, block, true},
  };
  for (const offer& o : offers) {
    SCOPED_TRACE(o.name);
    const std::vector<std::string> said = qx_test_console([&] { qx_baseed_basicsetobject(a, o.size, o.data); });
    EXPECT_EQ(said.size(), o.taken ? 0u : 1u);
    int32_t size = -7;
    uint8_t* data = nullptr;
    qx_baseed_basicgetobject(a, &size, &data);
    EXPECT_EQ(size, o.taken ? 16 : 0);
    EXPECT_EQ(data, o.taken ? block : nullptr);
  }
  int32_t size = -7;
  qx_baseed_basicgetobject(1, &size, nullptr);
  EXPECT_EQ(size, -7) << "outside the list";
  // The entry owns the block now: freeing the project frees it.
}

// Edit: Cancel keeps everything; Ok keeps the text, the cursor, sets the
// recompile bit and writes the autosave file; with a password the editor is
// shown the text decrypted and the source keeps it encrypted.
TEST_F(qx_baseed_projectscripts, edit_in_the_script_editor) {
  scripteditor::reset();
  qx_test_hook editor("qx_winbox_texteditorcb", scripteditor::edit);
  qx_test_hook request("qx_winbox_requestcb", scripteditor::request);
  const int32_t a = add("a.kes", {"one"}, QX_BASEED_BASICAUTOSAVE);
  qx_baseed_basicsetpos(a, 3, 4);
  scripteditor::append = "two";
  scripteditor::answer = -1;
  qx_baseed_editbasic(a);
  EXPECT_EQ(scripteditor::asked, (std::vector<std::string>{"Basic", "Do you want to save your modifications?"}));
  EXPECT_EQ(scripteditor::shown, (std::vector<std::string>{"one", "cursor 3,4"}));
  EXPECT_EQ(linesof(a), std::vector<std::string>{"one"});
  int32_t x = 0, y = 0;
  qx_baseed_basicgetpos(a, &x, &y);
  EXPECT_EQ(x * 10 + y, 34);
  EXPECT_EQ(qx_baseed_basicgetflagrecompile(a), 0);
  EXPECT_EQ(qx_file_getsize("a.kes"), 0) << "no autosave file written";

  scripteditor::answer = 0;
  qx_baseed_editbasic(a);
  EXPECT_EQ(linesof(a), (std::vector<std::string>{"one", "two"}));
  qx_baseed_basicgetpos(a, &x, &y);
  EXPECT_EQ(x * 10 + y, 46);
  EXPECT_EQ(qx_baseed_basicgetflagrecompile(a), 1);
  EXPECT_EQ(filetext("a.kes"), "one\ntwo");
  EXPECT_STREQ(qx_winbox_texteditorgetname(qx_baseed_getindexedbasic(a)), "a.kes");

  // The autosave file is what the next edit starts from.
  qx_test_writefile("a.kes", qx_test_bytes("from file"));
  scripteditor::append = "";
  qx_baseed_editbasic(a);
  EXPECT_EQ(scripteditor::shown.front(), "from file");
  EXPECT_EQ(linesof(a), std::vector<std::string>{"from file"});

  // A plain source under a password: shown transformed, kept plain after Ok.
  const int32_t b = add("b.kes", {"hello"});
  qx_baseed_basicsetpassword("pw");
  qx_baseed_editbasic(b);
  EXPECT_NE(scripteditor::shown.front(), "hello");
  EXPECT_EQ(scripteditor::shown.front().size(), 5u);
  EXPECT_EQ(linesof(b), std::vector<std::string>{"hello"});
}

// Replace: the chosen text file under the script's name; Cancel changes
// nothing; a file that does not exist gives an empty source.
TEST_F(qx_baseed_projectscripts, replace_by_a_text_file) {
  scripteditor::reset();
  qx_test_hook select("qx_winbox_fileselectcb", scripteditor::fileselect);
  const int32_t a = add("a.kes", {"old"});
  qx_test_writefile("new.txt", qx_test_bytes("n1\nn2"));
  qx_baseed_replacebasic(a);
  EXPECT_EQ(scripteditor::asked, std::vector<std::string>{"Select basic"});
  EXPECT_EQ(linesof(a), std::vector<std::string>{"old"});
  EXPECT_EQ(qx_baseed_basicgetflagrecompile(a), 0);
  scripteditor::file = "new.txt";
  qx_baseed_replacebasic(a);
  EXPECT_EQ(linesof(a), (std::vector<std::string>{"n1", "n2"}));
  EXPECT_STREQ(qx_winbox_texteditorgetname(qx_baseed_getindexedbasic(a)), "a.kes");
  EXPECT_EQ(qx_baseed_basicgetflagrecompile(a), 1);
  // A file that is not read is said and keeps the source; an empty file
  // is read as an empty source.
  scripteditor::file = "missing.txt";
  EXPECT_EQ(qx_test_joined(qx_test_console([&] { qx_baseed_replacebasic(a); })),
            "qx_winbox_texteditorloadtxt() error: file not read: missing.txt: No such file or directory");
  EXPECT_EQ(linesof(a), (std::vector<std::string>{"n1", "n2"}));
  qx_test_writefile("empty.txt", {});
  scripteditor::file = "empty.txt";
  qx_baseed_replacebasic(a);
  EXPECT_TRUE(linesof(a).empty());
  qx_baseed_replacebasic(5);  // outside the list: nothing asked
  EXPECT_EQ(scripteditor::asked.size(), 4u);
}

// A script reads the compiled code as its size and address and hands a
// block back: taken when it is a live engine block, refused otherwise, once
// and with nothing else said. Where the heap knows where the block ends
// (the heap manager installed, blocks of their own size, no free lists'
// cells) the binding refuses it before the operation is called.
void qx_baseed_projectscripts::compiledcode(bool heap) {
  const int32_t a = add("a.kes", {});
  auto* code = static_cast<uint8_t*>(qx_mem_copyalloc("CODE", 4, "test", __LINE__));
  qx_baseed_basicsetobject(a, 4, code);
  auto* other = static_cast<uint8_t*>(qx_mem_alloc(8, "test", __LINE__));
  qx_test_kesfresh fresh;
  qx_tkesclass* k = fresh.assemble("Code",
                                   "callcfunction qx_baseed_basicgetobject, 0, $d5, $a6\n"
                                   "callcfunction qx_baseed_basicsetobject, 0, 8, $a7\n"
                                   "end 0\n");
  ASSERT_NE(k, nullptr);
  qx_baseed_ginstall(k);
  qx_kes_setvariablevoid(3 * 7 + 2, qx_to32(other) + 1);
  std::vector<std::string> said = qx_test_console([&] { qx_kes_execute(k, 0, 0, 0, 0); });
  EXPECT_EQ(qx_kes_getvariableint(3 * 5), 4);
  EXPECT_EQ(qx_from32(qx_kes_getvariablevoid(3 * 6 + 2)), code);
  // Refused by the binding when the heap knows where the block ends (an
  // earlier test may have left such a heap installed), with the script's
  // error report after it; else by the operation itself.
  const bool known = qx_lowmem_scriptroom(other + 1) < 8;
  if (heap) { ASSERT_TRUE(known) << "the heap knows where the block ends"; }
  if (known) {
    char refusal[120];
    std::snprintf(refusal, sizeof refusal,
                  "qx_baseed_basicsetobject() error: 8 bytes to read lie outside a block in use: 0x%08llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(other + 1)));
    // The refusal, wrapped over the console's lines, then the report.
    const auto report = std::find(said.begin(), said.end(), "Kes execution error detected:");
    EXPECT_EQ(qx_test_joined(std::vector<std::string>(said.begin(), report)), refusal);
    ASSERT_EQ(said.end() - report, 5) << ::testing::PrintToString(said);
    EXPECT_EQ(report[1], "  Error KES namespace:\"Code\"");
    EXPECT_EQ(report[2], "  Error KES line:2");
    EXPECT_EQ(report[3], "  Error C file:\"../../sources/qx_baseed.cpp\"");
    EXPECT_EQ(report[4].rfind("  Error C line:", 0), 0u) << report[4];
  } else {
    EXPECT_EQ(said, std::vector<std::string>{"qx_baseed_basicsetobject() error: not an engine block of that size!"});
  }
  EXPECT_EQ(entry(a).object, code);
  qx_kes_setvariablevoid(3 * 7 + 2, qx_to32(other));
  said = qx_test_console([&] { qx_kes_execute(k, 0, 0, 0, 0); });
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(entry(a).object, other);
  EXPECT_EQ(entry(a).objectsize, 8);
  // The entry took the block over; the one it held is the caller's again.
  qx_mem_dealloc(code, "test", __LINE__);
}

TEST_F(qx_baseed_projectscripts, scripts_get_and_set_the_compiled_code) { compiledcode(false); }

// The same under the heap manager, each block of its own size.
class qx_baseed_projectscripts_heap : public qx_baseed_projectscripts {
 protected:
  void SetUp() override {
    qx_lowmem_init(16 << 20);
    qx_mem_nofreelist();
    qx_baseed_projectscripts::SetUp();
  }
  void TearDown() override {
    qx_baseed_projectscripts::TearDown();
    qx_mem_usefreelist();
    qx_lowmem_reset();
  }
};

TEST_F(qx_baseed_projectscripts_heap, scripts_get_and_set_the_compiled_code) { compiledcode(true); }
