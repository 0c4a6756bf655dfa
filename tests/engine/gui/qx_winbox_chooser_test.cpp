// The choosers under scripted mouse and key input: rows chosen by two
// clicks or one on the armed row, the typed name handed back by "Select",
// the out value left alone when the window is closed, the wheel, the file
// selector walking a temporary tree, the screen-mode list and the colour
// dialog; and each answered by a plug-in's hook instead, with the same
// result for the caller.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qx_file.h"
#include "qx_lowdriver_headless.h"
#include "qx_mem.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"

namespace {

// The rows a selector hook was shown, and the index it answers per call.
struct rowhook {
  static inline std::vector<std::vector<std::string>> shown;
  static inline std::vector<int32_t> colours;
  static inline std::vector<std::string> answers;  // the text of the row to choose, per call
  static inline int32_t value = 0;
  static void reset(std::vector<std::string> a) {
    shown.clear();
    colours.clear();
    answers = std::move(a);
  }
  // Chooses the row whose text starts with the next answer; empties the
  // list as a plug-in that shows it would.
  static int32_t select() {
    std::vector<std::string> rows;
    int32_t chosen = -1;
    std::string want = shown.size() < answers.size() ? answers[shown.size()] : "";
    for (int32_t i = 0; i < qx_winbox_getnbselect(); ++i) {
      char text[512];
      int32_t v = 0, colour = 0;
      qx_winbox_getselect(i, &v, text, &colour);
      rows.emplace_back(text);
      colours.push_back(colour);
      if (chosen < 0 && !want.empty() && rows.back().rfind(want, 0) == 0) chosen = i;
    }
    shown.push_back(rows);
    // The out value: parameter 1 for the selector, 0 for the list selector.
    qx_plugin_callbacksetintparameter(0, value);
    qx_plugin_callbacksetintparameter(1, value);
    qx_winbox_freeselect();
    return chosen;
  }
};

// The file selector's plug-in that records the folder it opened in, and a
// finder that gives "scn" files a folder of their own.
struct folderhook {
  static inline std::vector<std::string> opened;  // the folder at each call of the hook
  static inline std::string answer;
  static int32_t hook() {
    char here[512];
    qx_file_getcurrentdirectory(here);
    opened.emplace_back(here);
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), answer.c_str());
    return 0;
  }
  static inline std::string deeper;
  static int32_t finder(const char* filters, char* folder) {
    if (qx_str_cmpcase(filters, "scn") != 0) return 0;
    qx_str_copy(folder, deeper.c_str());
    return 1;
  }
};

// A pixel of the last frame presented (16 bits).
uint16_t at(int32_t x, int32_t y) {
  const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
  return static_cast<uint16_t>(s->pixels[y * s->pitch + 2 * x] | s->pixels[y * s->pitch + 2 * x + 1] << 8);
}

std::string cwd() {
  char path[4096];
  if (!getcwd(path, sizeof path)) return "";
  std::string s = path;
  return s.back() == '/' ? s : s + "/";
}

}  // namespace

class qx_winbox_chooser : public qx_test_dialog {
 protected:
  void TearDown() override {
    qx_winbox_freeselect();
    qx_test_dialog::TearDown();
  }
  // The selector window (known once the screen mode and the skins are).
  static place selector() { return unitwindow(319, 205); }
  // A row of the selector's list, 0 at the top.
  int32_t rowx() const { return selector().gx(2, 20); }
  int32_t rowy(int32_t r) const { return selector().gy(8, 3 + 12 * r + 5); }
  void clickrow(int32_t r) {
    click(rowx(), rowy(r));
    idle(2);
  }
  // The list scrolled back to its top.
  void home() {
    wheel(-80);
    idle(10);
  }
  static void fruits() {
    qx_winbox_addselect(10, "pear", 0x001F);
    qx_winbox_addselect(20, "Apple", 0x07E0);
    qx_winbox_addselect(30, "fig", 0xF800);
  }
};

TEST_F(qx_winbox_chooser, select_by_input) {
  // Sorted: Apple (added 1), fig (2), pear (0).
  struct {
    const char* name;
    const char* armed;  // the buffer passed in
    std::vector<int32_t> rows;
    bool close, typed;
    int32_t result, value;
    const char* buffer;
  } cases[] = {
      {"two clicks on one row", "", {1, 1}, false, false, 2, 30, "fig"},
      {"one click on the armed row", "PEAR", {2}, false, false, 0, 10, "pear"},
      {"another row disarms", "", {0, 2, 2}, false, false, 0, 10, "pear"},
      {"the armed row loses to two clicks elsewhere", "fig", {0, 0}, false, false, 1, 20, "Apple"},
      {"closed: the value untouched, the buffer empty", "fig", {0}, true, false, -1, -7, ""},
      {"a typed name and Select", "", {}, false, true, -1, 0, "newname"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fruits();
    home();
    for (int32_t r : c.rows) clickrow(r);
    if (c.close) close(selector());
    if (c.typed) {
      click(selector().gx(2, 20), selector().gy(193, 8));
      type("newname");
      idle(2);
      click(selector().gx(289, 10), selector().gy(193, 8));
    }
    play();
    int32_t value = -7;
    char buffer[512];
    qx_str_copy(buffer, c.armed);
    EXPECT_EQ(qx_winbox_select("Fruits", &value, buffer, 5, 5, 1), c.result);
    EXPECT_EQ(value, c.value);
    EXPECT_STREQ(buffer, c.buffer);
    EXPECT_EQ(qx_winbox_getnbselect(), 0) << "emptied when the dialog closes";
    stop();
  }
}

TEST_F(qx_winbox_chooser, select_first_frame) {
  fruits();
  home();
  clickrow(0);
  clickrow(0);
  play();
  EXPECT_EQ(qx_winbox_select("Fruits", nullptr, nullptr, 0, 0, 0), 0) << "unsorted: pear on top";
  // The last frame shown: the white list box, each row printed in its
  // entry's colour, the row under the mouse highlighted.
  EXPECT_EQ(at(selector().gx(2, 100), selector().gy(8, 300)), 0xFFFF) << "inside the list box, below the rows";
  for (int32_t r = 1; r < 3; ++r) {
    const uint16_t colour[3] = {0x001F, 0x07E0, 0xF800};
    int32_t inked = 0;
    for (int32_t y = rowy(r) - 5; y < rowy(r) + 7; ++y)
      for (int32_t x = selector().gx(2, 3); x < selector().gx(2, 3) + 40; ++x) inked += at(x, y) == colour[r];
    EXPECT_GT(inked, 5) << "row " << r;
  }
  EXPECT_NE(at(selector().gx(2, 200), rowy(0)), 0xFFFF) << "the row under the mouse is highlighted";
}

TEST_F(qx_winbox_chooser, select_refuses_without_rows_or_toolkit) {
  play(0);  // any poll fails the test: no window may open
  int32_t value = 5;
  EXPECT_EQ(qx_winbox_select("Empty", &value, nullptr, 0, 0, 0), -1);
  EXPECT_EQ(qx_winbox_listselect(&value, nullptr, 0, 0, 0), -1);
  EXPECT_EQ(value, 5);
  fruits();
  qx_winbox_uninstall();
  EXPECT_EQ(qx_winbox_select("Fruits", &value, nullptr, 0, 0, 0), -1);
  EXPECT_EQ(qx_winbox_getnbselect(), 3) << "nothing shown, nothing emptied";
  mountimage();
  ASSERT_EQ(qx_winbox_install(), 0);
  unmountimage();
}

TEST_F(qx_winbox_chooser, wheel_scrolls_the_rows) {
  for (int32_t i = 0; i < 40; ++i) qx_winbox_addselect(100 + i, ("row" + std::to_string(100 + i)).c_str(), 0);
  home();
  wheel(5);
  idle(12);
  clickrow(0);
  clickrow(0);
  play();
  int32_t value = 0;
  EXPECT_EQ(qx_winbox_select("Rows", &value, nullptr, 0, 0, 0), 5);
  EXPECT_EQ(value, 105);
}

TEST_F(qx_winbox_chooser, listselect_at_its_place) {
  const place list = unitwindow(177, 96, 50, 60);
  struct {
    const char* name;
    bool choose;
    int32_t result, value;
  } cases[] = {{"two clicks", true, 1, 20}, {"closed", false, -1, -7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fruits();
    wheel(-80);
    idle(10);
    if (c.choose) {
      click(list.gx(2, 20), list.gy(2, 3 + 12 + 5));
      idle(2);
      click(list.gx(2, 20), list.gy(2, 3 + 12 + 5));
    } else {
      close(list);
    }
    play();
    int32_t value = -7;
    char buffer[512] = "";
    EXPECT_EQ(qx_winbox_listselect(&value, buffer, 50, 60, 0), c.result);
    EXPECT_EQ(value, c.value);
    stop();
  }
}

// The hooks answer instead of the windows: the caller sees what a user's
// choice would give, and the list stays as it was for the plug-in.
TEST_F(qx_winbox_chooser, select_hooks_answer_in_place) {
  rowhook::reset({"fig", "pear"});
  rowhook::value = 30;
  qx_test_hook h("qx_winbox_selectcb", rowhook::select);
  qx_test_hook l("qx_winbox_listselectcb", rowhook::select);
  play(0);
  fruits();
  int32_t value = 0;
  char buffer[512] = "";
  EXPECT_EQ(qx_winbox_select("Fruits", &value, buffer, 0, 0, 1), 2);
  EXPECT_EQ(value, 30);
  fruits();
  rowhook::value = 10;
  EXPECT_EQ(qx_winbox_listselect(&value, buffer, 0, 0, 0), 0);
  EXPECT_EQ(value, 10);
  EXPECT_EQ(rowhook::shown[0], (std::vector<std::string>{"pear", "Apple", "fig"})) << "the hook sorts nothing";
}

// ---- The file selector ----

class qx_winbox_fileselector : public qx_winbox_chooser {
 protected:
  qx_test_folder folder;
  void SetUp() override {
    qx_winbox_chooser::SetUp();
    qx_test_writefile("a.lmd", qx_test_noise(1023, 1));
    qx_test_writefile("b.txt", qx_test_noise(5000, 2));
    ASSERT_EQ(mkdir("sub", 0755), 0);
    ASSERT_EQ(mkdir("sub/deeper", 0755), 0);
    qx_test_writefile("sub/inner.lmd", qx_test_noise(3000, 3));
  }
  void TearDown() override {
    ASSERT_EQ(chdir(folder.folder.c_str()), 0);
    qx_winbox_chooser::TearDown();
  }
  // Sorted rows in the folder with filter lmd: root, parent, type, a.lmd,
  // sub, the volume; in sub: root, parent, type, inner.lmd, deeper, volume.
  void doubleclick(int32_t r) {
    home();
    clickrow(r);
    clickrow(r);
  }
};

TEST_F(qx_winbox_fileselector, walks_the_tree_by_input) {
  struct {
    const char* name;
    const char* filters;
    std::vector<int32_t> rows;  // rows double-clicked, one per pass
    const char* typed;          // then a name typed and "Select" pressed
    bool close;
    const char* path;
    const char* where;          // the current folder afterwards, under the test's
  } cases[] = {
      {"a file in a directory", "lmd,*", {4, 3}, nullptr, false, "inner.lmd", "sub/"},
      {"parent and back", "lmd", {4, 1, 3}, nullptr, false, "a.lmd", ""},
      {"a typed name gets the filter's extension", "lmd,*", {}, "newname", false, "newname.lmd", ""},
      {"a typed name of a type not listed is refused, the selector closed after", "lmd", {}, "notes.txt", true, "",
       ""},
      {"a typed folder is kept", "lmd,*", {}, "sub/deeper/made", false, "sub/deeper/made.lmd", ""},
      {"every file: the typed name as it is", "*", {}, "newname", false, "newname", ""},
      {"closed", "lmd", {4}, nullptr, true, "", "sub/"},
  };
  // A refused name is said in a request box, answered here.
  static std::vector<std::string> said;
  qx_test_hook request("qx_winbox_requestcb", +[]() -> int32_t {
    said.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    return 0;
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    said.clear();
    ASSERT_EQ(chdir(folder.folder.c_str()), 0);
    // Each walk from the test's folder, not where the last one chose.
    qx_winbox_forgetfileselectfolders();
    for (int32_t r : c.rows) doubleclick(r);
    if (c.typed) {
      home();
      click(selector().gx(2, 20), selector().gy(193, 8));
      type(c.typed);
      idle(2);
      click(selector().gx(289, 10), selector().gy(193, 8));
    }
    if (c.close) {
      home();
      close(selector());
    }
    play();
    char path[512] = "stale";
    qx_winbox_fileselect("Open", c.filters, path, 0, 0);
    EXPECT_STREQ(path, c.path);
    EXPECT_EQ(cwd(), folder.folder + c.where);
    if (c.typed && !c.path[0]) {
      EXPECT_EQ(said, std::vector<std::string>{std::string("The name cannot be used:\n") + c.typed +
                                               "\nOpen takes .lmd files."});
    } else {
      EXPECT_TRUE(said.empty());
    }
    stop();
  }
}

// A name refused (no file can be made of it, or of a type not listed)
// leaves the selector open with the name as typed in its line: the
// designer mends it there (keys typed after it, or rubbed out first) and
// Select takes the mended name. The box said why once for each refusal.
TEST_F(qx_winbox_fileselector, a_refused_name_stays_in_the_line_to_be_mended) {
  struct {
    const char* typed;
    int32_t rubbed;  // backspaces before the mending
    const char* mended;
    const char* why;
    const char* path;
  } cases[] = {
      {"sub/", 0, "made", "It ends in a folder separator: the file's name comes after it.", "sub/made.lmd"},
      {"..", 2, "x", "A name of dots only names no file.", "x.lmd"},
      {"notes.txt", 3, "lmd", "Open takes .lmd files.", "notes.lmd"},
  };
  static std::vector<std::string> said;
  qx_test_hook request("qx_winbox_requestcb", +[]() -> int32_t {
    said.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    return 0;
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    said.clear();
    ASSERT_EQ(chdir(folder.folder.c_str()), 0);
    qx_winbox_forgetfileselectfolders();
    home();
    click(selector().gx(2, 20), selector().gy(193, 8));
    type(c.typed);
    idle(2);
    click(selector().gx(289, 10), selector().gy(193, 8));  // Select: refused
    idle(2);
    click(selector().gx(2, 20), selector().gy(193, 8));  // the line again
    for (int32_t k = 0; k < c.rubbed; ++k) key(14, 8);
    type(c.mended);
    idle(2);
    click(selector().gx(289, 10), selector().gy(193, 8));
    play();
    char path[512] = "stale";
    qx_winbox_fileselect("Open", "lmd", path, 0, 0);
    EXPECT_STREQ(path, c.path);
    EXPECT_EQ(said, std::vector<std::string>{std::string("The name cannot be used:\n") + c.typed + "\n" + c.why});
    stop();
  }
}

TEST_F(qx_winbox_fileselector, root_and_the_type_list) {
  // Root, then back by hand; then the type row: "*" chosen in the list
  // selector lists every file.
  doubleclick(0);
  close(selector());
  play();
  char path[512];
  qx_winbox_fileselect("Open", "lmd", path, 0, 0);
  EXPECT_EQ(cwd(), "/");
  stop();
  ASSERT_EQ(chdir(folder.folder.c_str()), 0);

  const place list = unitwindow(177, 96, 0, 0);
  doubleclick(2);
  wheel(-80);
  idle(10);
  for (int32_t k = 0; k < 2; ++k) {
    click(list.gx(2, 20), list.gy(2, 3 + 12 + 5));
    idle(2);
  }
  // With "*": root, parent, [*], a.lmd, b.txt, sub, volume.
  doubleclick(4);
  play();
  qx_winbox_fileselect("Open", "lmd,*", path, 0, 0);
  EXPECT_STREQ(path, "b.txt");
}

// The selector's hook answers each pass: the same walk as by input, and
// the rows it is shown: padded to 60 characters, the size in Ko, colours
// per kind.
TEST_F(qx_winbox_fileselector, hook_sees_the_rows_and_walks_the_same) {
  rowhook::reset({"|D> sub", "inner.lmd"});
  qx_test_hook h("qx_winbox_selectcb", rowhook::select);
  play(0);
  char path[512];
  qx_winbox_fileselect("Open", "lmd,*", path, 0, 0);
  EXPECT_STREQ(path, "inner.lmd");
  EXPECT_EQ(cwd(), folder.folder + "sub/");
  ASSERT_EQ(rowhook::shown.size(), 2u);
  auto padded = [](const std::string& text, const std::string& word) {
    return text + std::string(std::max<size_t>(60 - text.size(), 1), ' ') + word;
  };
  EXPECT_EQ(rowhook::shown[0], (std::vector<std::string>{padded(" < \\>", "Root"), padded(" <..>", "Parent"),
                                                          padded(" [lmd]", "Type"), padded("a.lmd", "0 Ko"),
                                                          padded("|D> sub", "Directory"), padded("|V> /", "Volume")}));
  EXPECT_EQ(std::vector<int32_t>(rowhook::colours.begin(), rowhook::colours.begin() + 6),
            (std::vector<int32_t>{0x0000, 0x0000, 0x0400, 0x0010, 0x8400, 0x8000}));
  EXPECT_EQ(rowhook::shown[1][3], padded("inner.lmd", "2 Ko"));
}

TEST_F(qx_winbox_fileselector, file_hook_takes_it_all) {
  static std::vector<std::string> seen;
  seen.clear();
  auto hook = +[]() -> int32_t {
    for (int32_t i = 0; i < 2; ++i) seen.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(i)));
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), "fromplugin.lmd");
    seen.push_back(std::to_string(qx_plugin_callbackgetintparameter(3)) + "," +
                   std::to_string(qx_plugin_callbackgetintparameter(4)));
    return 0;
  };
  qx_test_hook h("qx_winbox_fileselectcb", hook);
  play(0);
  char path[512] = "";
  qx_winbox_fileselect("Save", "lmd", path, 12, 34);
  EXPECT_STREQ(path, "fromplugin.lmd");
  EXPECT_EQ(seen, (std::vector<std::string>{"Save", "lmd", "12,34"}));
}

// Each kind of file (its filter list, letter case aside) opens where the
// last file of its kind was chosen, else where the finder says, else in the
// current folder; a closed selector remembers nothing, and the oldest kind
// gives way to a new one once the table is full. The plug-in that answers
// instead starts in the same folder.
TEST_F(qx_winbox_fileselector, each_kind_opens_where_its_last_file_was_chosen) {
  folderhook::opened.clear();
  folderhook::deeper = folder.folder + "sub/deeper";
  qx_test_hook h("qx_winbox_fileselectcb", folderhook::hook);
  qx_winbox_setfileselectfinder(folderhook::finder);
  char path[512];
  auto choose = [&](const char* filters, const char* answer, const char* from = nullptr) {
    ASSERT_EQ(chdir((folder.folder + (from ? from : "")).c_str()), 0);
    folderhook::answer = answer;
    qx_winbox_fileselect("Open", filters, path, -1, -1);
  };
  choose("lmd", "inner.lmd", "sub");  // chosen in sub
  choose("LMD", "", "");              // opens in sub; closed
  choose("lmd", "a.lmd", "");         // still sub: a closed selector remembers nothing
  choose("txt", "b.txt", "");         // its own kind: where it is
  choose("scn", "", "");              // the finder's folder
  choose("scn", "x.scn", "");         // again (nothing remembered), now chosen there
  choose("scn", "y.scn", "sub");      // where it was chosen
  const std::string f = folder.folder;
  EXPECT_EQ(folderhook::opened, (std::vector<std::string>{f + "sub/", f + "sub/", f + "sub/", f, f + "sub/deeper/",
                                                      f + "sub/deeper/", f + "sub/deeper/"}));
  // 24 kinds fill the table: the oldest, "lmd", gives way to the 25th.
  for (int32_t k = 0; k < 23; ++k) choose(("k" + std::to_string(k)).c_str(), "f", "");
  choose("lmd", "", "");
  EXPECT_EQ(folderhook::opened.back(), f) << "lmd forgotten";
  choose("scn", "", "");
  EXPECT_EQ(folderhook::opened.back(), f + "sub/deeper/");
  // Forgetting leaves the finder.
  qx_winbox_forgetfileselectfolders();
  choose("txt", "", "sub");
  EXPECT_EQ(folderhook::opened.back(), f + "sub/");
  qx_winbox_setfileselectfinder(nullptr);
  choose("scn", "", "");
  EXPECT_EQ(folderhook::opened.back(), f);
}

// ---- Screen modes ----

TEST_F(qx_winbox_chooser, screenselect_lists_the_modes_and_answers_their_index) {
  rowhook::reset({});
  std::vector<std::string> expected;
  for (int32_t i = 0; i < qx_screen_getnbmode(); ++i)
    expected.push_back(std::to_string(qx_screen_getmodesizex(i)) + " * " + std::to_string(qx_screen_getmodesizey(i)) +
                       " * " + std::to_string(qx_screen_getmodebitpixel(i)) + " " + qx_screen_getmodedrivername(i));
  ASSERT_GE(expected.size(), 2u);
  {
    // The hook is shown the modes in their order and answers the last.
    rowhook::answers = {expected.back()};
    qx_test_hook h("qx_winbox_selectcb", rowhook::select);
    play(0);
    EXPECT_EQ(qx_winbox_screenselect(0, 0), static_cast<int32_t>(expected.size()) - 1);
    EXPECT_EQ(rowhook::shown.at(0), expected);
    stop();
  }
  // By input: the first row once sorted is the mode whose text sorts first.
  std::vector<std::string> sorted = expected;
  std::stable_sort(sorted.begin(), sorted.end());
  home();
  clickrow(0);
  clickrow(0);
  play();
  int32_t chosen = qx_winbox_screenselect(0, 0);
  ASSERT_GE(chosen, 0);
  EXPECT_EQ(expected[chosen], sorted[0]);
}

// ---- Colour dialog ----

class qx_winbox_colour : public qx_test_dialog {
 protected:
  place dialog() {
    qx_tbitmap* skin = qx_winbox_getskin(QX_WB_SKIN_COLORPCK);
    return window(2 * qx_bitmap_getsizex(skin), 2 * qx_bitmap_getsizey(skin));
  }
};

TEST_F(qx_winbox_colour, picks_sliders_and_keeps_what_is_untouched) {
  const place d = dialog();
  ASSERT_GT(d.x, 10) << "the screen corner lies outside the dialog";
  for (int32_t i = 0; i < 1024 * 768; ++i) buffer()[i] = 0xC98A;
  int32_t er = 0, eg = 0, eb = 0;
  qx_screen_getpixel(3, 3, &er, &eg, &eb);
  struct {
    const char* name;
    int32_t start[4];
    bool pick;
    int32_t plusred;  // clicks on the red slider's plus-one zone
    int32_t expected[4];
  } cases[] = {
      {"untouched keeps 300", {255, 300, 0, 7}, false, 0, {255, 300, 0, 7}},
      {"a click outside the panel picks that pixel", {128, 1, 2, 3}, true, 0, {128, er, eg, eb}},
      {"the slider stops at 255", {0, 253, 0, 0}, false, 4, {0, 255, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    idle(3);
    if (c.pick) click(3, 3);
    for (int32_t k = 0; k < c.plusred; ++k) {
      click(d.gx(215, 150), d.gy(155, 10));
      idle(2);
    }
    idle(40);
    close(d);
    play();
    int32_t a = c.start[0], r = c.start[1], g = c.start[2], b = c.start[3];
    qx_winbox_selectcolor(&a, &r, &g, &b);
    EXPECT_EQ((std::vector<int32_t>{a, r, g, b}), (std::vector<int32_t>(c.expected, c.expected + 4)));
    stop();
    if (c.pick) {
      // The last frame shown: the swatch at content (368, 262), 28 x 22,
      // in the colour picked from the screen.
      EXPECT_EQ(at(d.cx + 368, d.cy + 262), 0xC98A);
      EXPECT_EQ(at(d.cx + 368 + 27, d.cy + 262 + 21), 0xC98A);
      EXPECT_NE(at(d.cx + 368 + 28, d.cy + 262 + 10), 0xC98A) << "the swatch ends there";
    }
  }
  // The hook is handed the four ints and edits them in place.
  auto hook = +[]() -> int32_t {
    for (int32_t i = 0; i < 4; ++i) *static_cast<int32_t*>(qx_plugin_callbackgetvoidparameter(i)) = 10 * (i + 1);
    return 0;
  };
  qx_test_hook h("qx_winbox_selectcolorcb", hook);
  play(0);
  int32_t a = 0, r = 0, g = 0, b = 0;
  qx_winbox_selectcolor(&a, &r, &g, &b);
  EXPECT_EQ((std::vector<int32_t>{a, r, g, b}), (std::vector<int32_t>{10, 20, 30, 40}));
}

// ---- Script faces ----

// A script's out value: the chosen entry's value, or the variable as it was
// when the selector is closed without a choice.
TEST_F(qx_winbox_chooser, script_out_value_is_kept_when_closed) {
  qx_test_kesfresh fresh;
  qx_tkesclass* c = fresh.assemble("Choose",
                                   "dim v, int\n"
                                   "mov $a1, $a0\n"
                                   "mov v, 42\n"
                                   "callcfunction qx_winbox_addselect, 10, string::pear, 0\n"
                                   "callcfunction qx_winbox_addselect, 20, string::fig, 0\n"
                                   "callcfunction qx_winbox_select, string::Fruits, v, $a1, 0, 0, 0\n"
                                   "mov $d4, $d0\n"
                                   "mov $d5, v\n"
                                   "callcfunction qx_winbox_addselect, 10, string::pear, 0\n"
                                   "callcfunction qx_winbox_addselect, 20, string::fig, 0\n"
                                   "callcfunction qx_winbox_select, string::Fruits, v, $a1, 0, 0, 0\n"
                                   "mov $d6, $d0\n"
                                   "mov $d7, v\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_winbox_ginstall(c);
  home();
  close(selector());
  home();
  clickrow(1);
  clickrow(1);
  play();
  char* text = static_cast<char*>(qx_mem_clearalloc(512, __FILE__, __LINE__));
  EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, qx_to32(text)), 0);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "$d4")), -1);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "$d5")), 42) << "closed: the variable as it was";
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "$d6")), 1);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "$d7")), 20);
  EXPECT_STREQ(text, "fig");
  qx_mem_dealloc(text, __FILE__, __LINE__);
}
