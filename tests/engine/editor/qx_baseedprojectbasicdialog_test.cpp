// "Kes basic property" driven as a user drives it: one click at each
// gadget's place (and typed text for the inputs), then the close box; each
// row checks what it changed in the script entry. "New basic" opens the
// dialog on a new, last script.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "qx_baseed.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_keyboard.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_test_baseed.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

// The hooks' side of the dialog: the rows set file, the two callbacks record what they were shown,
// and the checks read it back. All of it is static because a hook is a plain function with no
// object to reach, so it outlives a test and SetUp must clear it.
struct basicdialoganswers {
  static inline std::string file;
  static inline std::vector<std::string> titles;
  static inline std::vector<std::string> boxes;  // the request boxes shown
  static int32_t request() {
    boxes.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    return 0;
  }
  // Parameters 0 and 1 are recorded joined by a blank, which is why the rows compare one text such
  // as "Load kex kex". The answer goes into the caller's buffer, parameter 2; an empty file leaves
  // an empty name there.
  static int32_t fileselect() {
    titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    titles.back() += std::string(" ") + static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1));
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), file.c_str());
    return 0;
  }
};

class qx_baseed_basicdialog : public qx_test_dialog {
 protected:
  qx_tfield* settings = nullptr;
  qx_test_folder folder;
  // Held by pointer so that TearDown can take the hooks out at a chosen moment, before the base
  // class's own TearDown runs.
  std::unique_ptr<qx_test_hook> hook, requesthook;
  void SetUp() override {
    qx_test_dialog::SetUp();
    settings = qx_test_baseedinstall({{"morvatin_viewmode", "1"}});
    basicdialoganswers::file.clear();
    basicdialoganswers::titles.clear();
    basicdialoganswers::boxes.clear();
    hook = std::make_unique<qx_test_hook>("qx_winbox_fileselectcb", basicdialoganswers::fileselect);
    requesthook = std::make_unique<qx_test_hook>("qx_winbox_requestcb", basicdialoganswers::request);
  }
  void TearDown() override {
    stop();
    hook.reset();
    requesthook.reset();
    // The scripts alone: freeing the whole project also resets the texture
    // cache, which this fixture never installed.
    while (qx_baseed_getnbbasic() > 0) qx_baseed_deletebasic(0);
    qx_baseed_uninstall();
    qx_sys_forcetimer(0);
    // The system lets go of the settings field before the field is freed on the next line; the
    // other order would leave it holding a freed pointer.
    qx_sys_setfield(nullptr);
    qx_field_free(settings);
    qx_test_dialog::TearDown();
  }
  // The index is not checked here: a script must exist at i, so tests insert one or assert the
  // count first.
  static qx_tbaseedbasic& entry(int32_t i) { return qx_baseed_getstate()->basic[i]; }
  // One click at the gadget at (ux, uy) of the 300 x 79 dialog opened by
  // run, erase backspaces and the text typed (when given), then the close box.
  void usegadget(int32_t ux, int32_t uy, int32_t erase, const char* text, const std::function<void()>& run) {
    const place w = unitwindow(300, 79);
    idle(2);
    click(w.gx(ux), w.gy(uy));
    idle(2);
    // A null text means a gadget that takes only the click; erase then has no effect.
    if (text) {
      for (int32_t i = 0; i < erase; ++i) key(14, 8);
      type(text);
      idle(2);
    }
    // The closing click is lined up before run() starts, since run() opens the dialog and the test
    // gets control back only after it has closed.
    close(w);
    play();
    run();
    stop();
  }
};

// The rows share script 0 and build on each other, so their order matters. The flags add up from
// Compile to Recompile, the first export needs a script still without code, and the import
// supplies the four bytes that the later exports use and the last row removes.
TEST_F(qx_baseed_basicdialog, gadgets_edit_the_script) {
  qx_baseed_insertbasic();
  // Five characters, matching the five backspaces of the "Name" row: fewer would leave part of
  // "a.kes" in front of the typed "b.kes".
  qx_winbox_texteditorsetname(qx_baseed_getindexedbasic(0), "a.kes");
  qx_test_writefile("code.kex", qx_test_bytes("KEX!"));
  struct row {
    const char* gadget;
    int32_t ux, uy, erase;
    const char* text;
    std::function<void()> prepare;
    std::function<void()> check;
  };
  const std::vector<row> rows = {
      {"Name", 2, 2, 5, "b.kes", {},
       [] { EXPECT_STREQ(qx_winbox_texteditorgetname(qx_baseed_getindexedbasic(0)), "b.kes"); }},
      {"Level", 2, 14, 0, "first", {}, [] { EXPECT_STREQ(entry(0).level, "first"); }},
      {"Kex name", 2, 26, 0, "b.kex", {}, [] { EXPECT_STREQ(entry(0).kexname, "b.kex"); }},
      {"Location", 2, 38, 0, "src/b.kes", {}, [] { EXPECT_STREQ(entry(0).location, "src/b.kes"); }},
      {"Compile", 2, 50, 0, nullptr, {}, [] { EXPECT_EQ(entry(0).flags, QX_BASEED_BASICCOMPILE); }},
      {"Precompiled header", 64, 50, 0, nullptr, {},
       [] { EXPECT_EQ(entry(0).flags, QX_BASEED_BASICCOMPILE | QX_BASEED_BASICPCH); }},
      {"Recompile", 2, 60, 0, nullptr, {},
       [] { EXPECT_EQ(entry(0).flags, QX_BASEED_BASICCOMPILE | QX_BASEED_BASICPCH | QX_BASEED_BASICRECOMPILE); }},
      {"Autosave", 2, 70, 0, nullptr, {}, [] { EXPECT_EQ(entry(0).flags & QX_BASEED_BASICAUTOSAVE, 4); }},
      {"Export object code without code", 143, 67, 0, nullptr, {},
       [] { EXPECT_TRUE(basicdialoganswers::titles.empty()) << "no selector without code"; }},
      {"Import object code", 64, 67, 0, nullptr, [] { basicdialoganswers::file = "code.kex"; },
       [] {
         EXPECT_EQ(basicdialoganswers::titles, std::vector<std::string>{"Load kex kex"});
         // Stops this check before the next line reads four bytes through the pointer. An ASSERT
         // leaves only the row's lambda, so the later rows still run.
         ASSERT_EQ(entry(0).objectsize, 4);
         EXPECT_EQ(std::string(reinterpret_cast<char*>(entry(0).object), 4), "KEX!");
       }},
      {"Export object code", 143, 67, 0, nullptr,
       [] {
         basicdialoganswers::file = "out.kex";
         // Drops the import's title; otherwise the check would find two entries instead of one.
         basicdialoganswers::titles.clear();
       },
       [] {
         EXPECT_EQ(basicdialoganswers::titles, std::vector<std::string>{"Save kex kex"});
         EXPECT_EQ(qx_test_readfile("out.kex"), qx_test_bytes("KEX!"));
       }},
      // Where the code cannot be written the console and a box say which
      // file and why, and what stood there stays.
      {"Export object code onto a folder", 143, 67, 0, nullptr,
       [] {
         // A folder under the chosen name makes the write fail whatever rights the user running
         // the test has, which a read-only file would not do for root.
         std::filesystem::create_directory("taken.kex");
         basicdialoganswers::file = "taken.kex";
       },
       [] {
         const int32_t n = qx_winbox_getconsolnbline();
         // The two lines are read back from the console's end, so earlier output does not matter,
         // but with fewer than two lines n - 2 would be negative.
         ASSERT_GE(n, 2);
         char first[128], second[128];
         int32_t colour = 0;
         qx_winbox_getconsolline(n - 2, first, &colour);
         qx_winbox_getconsolline(n - 1, second, &colour);
         EXPECT_STREQ(first, "qx_baseed_basicproperty() error: file not written:");
         EXPECT_STREQ(second, "taken.kex: Is a directory");
         // No row clears boxes, so a count of one also shows that none of the earlier rows raised
         // a request box.
         ASSERT_EQ(basicdialoganswers::boxes.size(), 1u);
         EXPECT_EQ(basicdialoganswers::boxes[0],
                   "The file could not be written:\n" + std::filesystem::absolute("taken.kex").string() +
                       "\nIs a directory.");
         EXPECT_TRUE(std::filesystem::is_directory("taken.kex"));
       }},
      {"Remove object code", 222, 67, 0, nullptr, {},
       [] {
         EXPECT_EQ(entry(0).objectsize, 0);
         EXPECT_EQ(entry(0).object, nullptr);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.gadget);
    // An empty prepare has to be skipped, because calling an empty std::function throws; check is
    // called untested, so each row must give one.
    if (r.prepare) r.prepare();
    usegadget(r.ux, r.uy, r.erase, r.text, [] { qx_baseed_basicproperty(0); });
    r.check();
  }
  // Outside the list nothing opens.
  qx_baseed_basicproperty(1);
}

TEST_F(qx_baseed_basicdialog, new_basic_opens_the_dialog_on_the_new_script) {
  // The click lands on the same place as the "Level" row above, so the name keeps its default
  // while the typed text reaches the new script's level.
  usegadget(2, 14, 0, "lvl", [] { qx_baseed_newbasic(); });
  ASSERT_EQ(qx_baseed_getnbbasic(), 1);
  EXPECT_STREQ(qx_winbox_texteditorgetname(qx_baseed_getindexedbasic(0)), "New basic");
  EXPECT_STREQ(entry(0).level, "lvl");
}

}  // namespace
