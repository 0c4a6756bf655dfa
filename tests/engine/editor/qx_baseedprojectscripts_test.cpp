// The project scripts: the chooser's texts, the accessors at and past the
// list's ends, deleting, the recompile check through include chains,
// header scripts and cycles, and the password's cipher over every source
// against the Python cipher (qx_etxt_reference.cipher).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_baseed.h"
#include "qx_str.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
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
