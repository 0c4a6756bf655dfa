// The script editor as a user meets it: the window under scripted keys and
// clicks (typing, a click moving the cursor, the quit question), select
// mode, the plug-in override, the size limits; files saved under a password
// (checked with the Python reference of the ETXT format), a bad file loaded;
// a two-line script compiled and run from the editor; a text file opened by
// its extension.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qx_morvatin.h"
#include "qx_plugin.h"
#include "qx_str.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_winboxeditor.h"

namespace {

qx_ttexteditor* editordocument(const std::vector<std::string>& lines) {
  qx_ttexteditor* d = qx_winbox_texteditornew();
  for (size_t i = 0; i < lines.size(); ++i)
    qx_winbox_texteditorinsertline(d, lines[i].c_str(), -1, -1, static_cast<int32_t>(i));
  return d;
}

std::vector<std::string> editorlines(qx_ttexteditor* d) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < qx_winbox_texteditorgetnbline(d); ++i) {
    char* t = nullptr;
    qx_winbox_texteditorgetline(d, &t, nullptr, nullptr, i);
    out.emplace_back(t);
  }
  return out;
}

// The answers the stock dialogs give while a test runs.
struct editoranswers {
  static inline int32_t requests = 0;
  static inline std::string file, password;
  static inline std::vector<std::string> boxes;  // the texts of the boxes requests counted
  static int32_t request() {
    ++requests;
    boxes.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    return 0;
  }
  static int32_t fileselect() {
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), file.c_str());
    return 0;
  }
  static int32_t text() {
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(1)), password.c_str());
    return 0;
  }
  static inline int32_t consoles = 0;
  static int32_t consol() {
    ++consoles;
    return 0;
  }
};

class qx_winboxeditorwindow : public qx_test_dialog {
 protected:
  static constexpr int32_t kColumns = 48, kRows = 12;
  // The centred editor window and the screen point of a text cell.
  static place editorwindow() { return window(2 * (4 * kColumns + 23) + 2, 2 * (6 * kRows + 18) + 20); }
  static int32_t cellx(const place& p, int32_t column) { return p.cx + 4 + 3 + 8 * column + 4; }
  static int32_t celly(const place& p, int32_t line) { return p.cy + 20 + 3 + 12 * line + 6; }
};

// A runner of menu entries and keys without a window, for the file and
// compile entries.
struct editorrun {
  qx_twinboxeditor e{};
  explicit editorrun(qx_ttexteditor* d, int32_t flags = 0) { qx_winbox_editorinit(&e, d, 60, 20, flags); }
  ~editorrun() {
    qx_winbox_editorfree(&e);
    qx_winbox_texteditorfree(e.document);
  }
  void key(int32_t code) {
    qx_winbox_editorpush(&e, code);
    qx_winbox_editordrain(&e);
  }
  void menu(const char* title, const char* item) {
    qx_winbox_editorsettle(&e);
    qx_winbox_editoract(&e, 0, qx_winbox_editormenucode(title, item));
    qx_winbox_editordrain(&e);
  }
};

class qx_winboxeditorfiles : public qx_test_winbox {
 protected:
  qx_test_folder folder;
};

class qx_winboxeditorrun : public qx_test_engine {};

}  // namespace

// Typing, a click that moves the cursor, Enter, then the close box: the
// quit question is asked and the document comes back packed.
TEST_F(qx_winboxeditorwindow, keys_and_clicks_edit_until_the_quit_question) {
  qx_test_hook ask("qx_winbox_requestcb", editoranswers::request);
  editoranswers::requests = 0;
  qx_ttexteditor* d = editordocument({"hello", "world"});
  qx_winbox_editorcursor() = {};
  place p = editorwindow();
  key(0, 'X');
  click(cellx(p, 2), celly(p, 1));
  key(0, 'Y');
  key(0, 13);
  key(0, QX_EDITOR_LEFT);
  key(0, QX_EDITOR_INSERT);
  key(0, 'z');
  close(p);
  play();
  EXPECT_EQ(qx_winbox_texteditor("Script", &d, -1, -1, kColumns, kRows, 0), 0);
  stop();
  EXPECT_EQ(editoranswers::requests, 1);
  EXPECT_EQ(d->packlevel, 2);
  EXPECT_EQ(editorlines(d), (std::vector<std::string>{"Xhello", "woY", "zld"}));
  qx_winbox_texteditorfree(d);
}

// Keys typed just before a click on the menu bar, within one poll, are
// taken before the menu opens: the line shows them beside the open list,
// and the text keeps them after.
TEST_F(qx_winboxeditorwindow, keys_typed_before_a_menu_click_are_taken_first) {
  qx_test_hook ask("qx_winbox_requestcb", editoranswers::request);
  const std::string line = "0123456789 the first line and long enough to show beside the list";
  qx_ttexteditor* d = editordocument({line});
  qx_winbox_editorcursor() = {};
  const place p = editorwindow();
  const int32_t filex = p.cx + 5 + 3 * qx_winbox_getfontsizex(2), bary = p.cy + 8;
  std::vector<qx_tinputevent> typed;
  for (char c : std::string("abc")) {
    typed.push_back({QX_INPUT_KEYDOWN, 0, 0, 0});
    typed.push_back({QX_INPUT_CHAR, c, 0, 0});
    typed.push_back({QX_INPUT_KEYUP, 0, 0, 0});
  }
  typed.push_back({QX_INPUT_BUTTONDOWN, QX_INPUT_LEFT, 0, 0});
  events(typed, true, filex, bary);
  release(filex, bary);
  idle(3);
  pixels open;
  whenpolled([&open] { open = grab(); });
  click(cellx(p, 40), celly(p, 8));  // beside the list: it closes
  idle(3);
  close(p);
  play();
  qx_winbox_texteditor("Script", &d, -1, -1, kColumns, kRows, 0);
  stop();
  EXPECT_EQ(editorlines(d), (std::vector<std::string>{"abc" + line}));
  // Columns 24 to 47 of the first line, right of the open list (plain
  // words: the syntax colours are not ink).
  ASSERT_FALSE(open.empty());
  const std::string shown = ("abc" + line).substr(24, 24);
  EXPECT_EQ(textdiffers(open, cellx(p, 24) - 4, celly(p, 0) - 6, 8 * 24, 1, shown), 0);
  qx_winbox_texteditorfree(d);
}

// An editor as tall as the screen (rows -1) takes it whole: around its
// window the screen is clear while it is open (nothing under it shows cut
// at its edges), and as it was once it closes. A smaller editor leaves the
// screen around it as it is.
TEST_F(qx_winboxeditorwindow, an_editor_as_tall_as_the_screen_takes_it_whole) {
  qx_test_hook ask("qx_winbox_requestcb", editoranswers::request);
  const int32_t sw = qx_screen_getsizex(), sh = qx_screen_getsizey();
  auto* screen = static_cast<uint16_t*>(qx_screen_getbuffer());
  for (int32_t i = 0; i < sw * sh; ++i) screen[i] = static_cast<uint16_t>(0x1234 + i % 977);
  const pixels drawn(screen, screen + sw * sh);
  struct size {
    int32_t columns, rows;
    bool whole;
  } sizes[] = {{-1, -1, true}, {kColumns, -1, true}, {kColumns, kRows, false}};
  for (const size& z : sizes) {
    SCOPED_TRACE(z.rows);
    int32_t w = z.columns, h = z.rows;
    qx_winbox_editorsize(&w, &h);
    const place p = window(2 * (4 * w + 23) + 2, 2 * (6 * h + 18) + 20);
    qx_ttexteditor* d = editordocument({"text"});
    pixels open;
    int32_t frame[4] = {}, mouse[2] = {};
    whenpolled([&] {
      open = grab();
      auto* w = const_cast<qx_twbwindow*>(qx_winbox_getshownwindow());
      frame[0] = w->x, frame[1] = w->y;
      frame[2] = w->x + qx_winbox_windowgetframesizex(w), frame[3] = w->y + qx_winbox_windowgetframesizey(w);
      mouse[0] = qx_mouse_getposx(), mouse[1] = qx_mouse_getposy();
    });
    close(p);
    play();
    qx_winbox_texteditor("Basic editor", &d, -1, -1, z.columns, z.rows, 0);
    stop();
    ASSERT_FALSE(open.empty());
    // Outside the window's frame, and clear of the pointer.
    int32_t cleared = 0, kept = 0, outside = 0;
    for (int32_t y = 0; y < sh; ++y)
      for (int32_t x = 0; x < sw; ++x) {
        if (x >= frame[0] && x < frame[2] && y >= frame[1] && y < frame[3]) continue;
        if (x >= mouse[0] - 32 && x < mouse[0] + 32 && y >= mouse[1] - 32 && y < mouse[1] + 32) continue;
        ++outside;
        const size_t at = static_cast<size_t>(y) * sw + x;
        cleared += open[at] == 0;
        kept += open[at] == drawn[at];
      }
    ASSERT_GT(outside, 0);
    EXPECT_EQ(z.whole ? cleared : kept, outside);
    EXPECT_TRUE(pixels(screen, screen + sw * sh) == drawn) << "the screen as it was, once closed";
    qx_winbox_texteditorfree(d);
  }
}

// Select mode: a click in the text ends the editor with 1 and the clicked
// cell in the start-up cursor; the close box ends it at once with 0.
TEST_F(qx_winboxeditorwindow, select_mode_returns_the_clicked_cell) {
  qx_ttexteditor* d = editordocument({"a", "bb", "ccc"});
  qx_winbox_editorcursor() = {};
  place p = editorwindow();
  moveto(cellx(p, 1), celly(p, 2));
  idle(2);
  click(cellx(p, 1), celly(p, 2));
  play();
  EXPECT_EQ(qx_winbox_texteditor("Tree", &d, -1, -1, kColumns, kRows, 2), 1);
  stop();
  int32_t column = -1, line = -1;
  qx_winbox_texteditorgetstartupcursor(&column, &line);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(line, 2);
  close(p);
  play();
  EXPECT_EQ(qx_winbox_texteditor("Tree", &d, -1, -1, kColumns, kRows, 2), 0);
  stop();
  EXPECT_EQ(editorlines(d), (std::vector<std::string>{"a", "bb", "ccc"}));
  qx_winbox_texteditorfree(d);
}

// A plug-in's callback answers alone: it is handed the arguments, its
// document replaces the one given, and no window opens.
TEST_F(qx_winboxeditorwindow, plugin_override_answers_alone) {
  static qx_ttexteditor* given;
  static qx_ttexteditor* replacement;
  static std::string title;
  static int32_t rest[5];
  qx_test_hook hook("qx_winbox_texteditorcb", +[]() -> int32_t {
    title = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0));
    given = static_cast<qx_ttexteditor*>(qx_plugin_callbackgetvoidparameter(1));
    for (int32_t i = 0; i < 5; ++i) rest[i] = qx_plugin_callbackgetintparameter(2 + i);
    qx_plugin_callbacksetvoidparameter(1, replacement);
    return 7;
  });
  qx_ttexteditor* d = editordocument({"kept"});
  replacement = editordocument({"other"});
  qx_ttexteditor* slot = d;
  qx_screen_clear();
  EXPECT_EQ(qx_winbox_texteditor("Plugged", &slot, 3, 4, 50, 13, 1), 7);
  EXPECT_EQ(title, "Plugged");
  EXPECT_EQ(given, d);
  EXPECT_EQ((std::vector<int32_t>(rest, rest + 5)), (std::vector<int32_t>{3, 4, 50, 13, 1}));
  EXPECT_EQ(slot, replacement);
  EXPECT_EQ(d->packlevel, 0);
  for (int32_t i = 0; i < qx_screen_getsizex() * qx_screen_getsizey(); ++i)
    ASSERT_EQ(buffer()[i], 0) << "a window was drawn";
  qx_winbox_texteditorfree(d);
  qx_winbox_texteditorfree(replacement);
}

// Rows 5 give 12 rows and columns 600 give 510; -1 follows the screen. No
// document resets the view and opens nothing.
TEST_F(qx_winboxeditorwindow, sizes_are_kept_within_their_limits) {
  struct sizecase {
    int32_t screenx, screeny, columns, rows, ecolumns, erows;
  } cases[] = {
      {1024, 768, 600, 5, 510, 12}, {1024, 768, 10, 70000, 48, 65535}, {1024, 768, -1, -1, 120, 56},
      {640, 480, -1, -1, 72, 32},
  };
  for (const sizecase& k : cases) {
    SCOPED_TRACE(k.screenx);
    setmode(k.screenx, k.screeny, 16);
    int32_t columns = k.columns, rows = k.rows;
    qx_winbox_editorsize(&columns, &rows);
    EXPECT_EQ(columns, k.ecolumns);
    EXPECT_EQ(rows, k.erows);
  }
  setmode(1024, 768, 16);
  qx_winbox_editorcursor() = {3, 4, 5, 6};
  qx_ttexteditor* none = nullptr;
  EXPECT_EQ(qx_winbox_texteditor("None", &none, -1, -1, -1, -1, 0), 0);
  EXPECT_EQ(qx_winbox_texteditor("None", nullptr, -1, -1, -1, -1, 0), 0);
  EXPECT_EQ(qx_winbox_editorcursor().firstline, 0);
  EXPECT_EQ(qx_winbox_editorcursor().firstcolumn, 0);
  EXPECT_EQ(qx_winbox_editorcursor().line, 4);
}

// Saved as ETXT under a password: the file holds the encrypted lines (as
// the Python reference encrypts and packs them), the editor the plain ones.
// Loaded back without the password the encrypted text shows.
TEST_F(qx_winboxeditorfiles, etx_saved_under_a_password_is_encrypted_on_disk) {
  qx_test_hook files("qx_winbox_fileselectcb", editoranswers::fileselect);
  qx_test_hook texts("qx_winbox_stringmodifycb", editoranswers::text);
  const std::vector<std::string> plain = {"secret line", "", "dim a = 5"};
  editoranswers::file = folder.folder + "doc.etx";
  editoranswers::password = "pw!";
  {
    editorrun r(editordocument(plain));
    r.menu("Format", "Set password");
    r.key(QX_EDITOR_F1 + 8);  // Save F9: no file name yet, so it asks
    EXPECT_EQ(editorlines(r.e.document), plain);
    EXPECT_STREQ(r.e.filename, "");
  }
  std::string script = "import sys\nsys.path.insert(0, '" + qx_test_sourcepath("support") +
                       "')\nimport qx_etxt_reference as ref\n"
                       "doc = ref.read(open('" + editoranswers::file + "', 'rb').read())\n"
                       "lines = ['secret line', '', 'dim a = 5']\n"
                       "enc = ref.cipher(lines, 'pw!')\n"
                       "print(doc['level'], enc != lines, ref.packed_equals(doc, enc, [-1] * 3, [-1] * 3))\n";
  bool ok = false;
  EXPECT_EQ(qx_test_python(script, "", &ok), "5 True True\n");
  EXPECT_TRUE(ok);

  std::vector<std::string> encrypted;
  {
    editorrun r(editordocument({"old"}));
    r.key(QX_EDITOR_F1 + 7);  // Load F8
    EXPECT_STREQ(r.e.filename, editoranswers::file.c_str());
    encrypted = editorlines(r.e.document);
    EXPECT_EQ(encrypted.size(), 3u);
    EXPECT_NE(encrypted, plain);
    qx_winbox_texteditordecrypt(r.e.document, "pw!");
    EXPECT_EQ(editorlines(r.e.document), plain);
  }
  // A file that is not read is shown in a box with the file and why, and
  // keeps the document and its file name, as a cancelled selector does; an
  // empty file is an empty document.
  qx_test_writefile(folder.folder + "bad.etx", qx_test_bytes("ETXT this is no chunk"));
  qx_test_writefile(folder.folder + "empty.txt", {});
  qx_test_hook request("qx_winbox_requestcb", editoranswers::request);
  editoranswers::boxes.clear();
  editorrun r(editordocument({"old"}));
  for (const char* file : {"bad.etx", "missing.txt", "", "empty.txt"}) {
    editoranswers::file = file[0] ? folder.folder + file : "";
    r.key(QX_EDITOR_F1 + 7);
    if (std::string(file) != "empty.txt") {
      EXPECT_EQ(editorlines(r.e.document), std::vector<std::string>{"old"}) << file;
      EXPECT_STREQ(r.e.filename, "") << file;
    }
  }
  EXPECT_EQ(editorlines(r.e.document), std::vector<std::string>{""});
  EXPECT_STREQ(r.e.filename, (folder.folder + "empty.txt").c_str());
  const std::string box = "The file could not be read:\n" + folder.folder;
  EXPECT_EQ(editoranswers::boxes, (std::vector<std::string>{box + "bad.etx\nDamaged or not a text document.",
                                                             box + "missing.txt\nNo such file or directory."}));
}

// The quit question says when the text has changes no file holds: typed
// since it was opened, not after it was saved or loaded, nor for the empty
// line an empty document is given. Load F8 asks the same before it replaces
// such changes (Cancel keeps them), and nothing when there are none.
TEST_F(qx_winboxeditorfiles, quit_and_load_questions_say_when_the_text_is_not_saved) {
  static std::vector<std::string> asked;
  static int32_t answer;
  asked.clear();
  answer = -1;
  auto request = +[]() -> int32_t {
    asked.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    return answer;
  };
  qx_test_hook ask("qx_winbox_requestcb", request);
  qx_test_hook files("qx_winbox_fileselectcb", editoranswers::fileselect);
  const std::string unsaved = "The text was changed since it was opened or last saved to a file (File > Save F9).\n";
  const std::string plain = "Do you want to quit Basic editor?", changed = unsaved + plain;
  const std::string load = unsaved + "Do you want to load another document?";
  editorrun r(editordocument({"hello"}));
  qx_winbox_editorquit(&r.e);
  r.key('X');
  qx_winbox_editorquit(&r.e);
  editoranswers::file = folder.folder + "saved.txt";
  r.key(QX_EDITOR_F1 + 8);  // Save F9
  qx_winbox_editorquit(&r.e);
  r.key('Y');
  r.key(QX_EDITOR_F1 + 7);  // Load F8, Cancel: the typing stays
  const std::vector<std::string> typed = editorlines(r.e.document);
  EXPECT_NE(typed, std::vector<std::string>{"Xhello"});
  answer = 0;
  r.key(QX_EDITOR_F1 + 7);  // Load F8, Ok: the file's text replaces the typing
  answer = -1;
  EXPECT_EQ(editorlines(r.e.document), std::vector<std::string>{"Xhello"});
  qx_winbox_editorquit(&r.e);
  r.key(QX_EDITOR_F1 + 7);  // nothing to lose: loaded without a question
  editorrun empty(qx_winbox_texteditornew());
  qx_winbox_editorsettle(&empty.e);
  qx_winbox_editorquit(&empty.e);
  EXPECT_EQ(asked, (std::vector<std::string>{plain, changed, plain, load, load, plain, plain}));
  EXPECT_EQ(r.e.leaving, 0) << "Cancel stays";
}

// A save that fails (a folder that is not there) shows its file and why in
// a box, and leaves the text unsaved: the quit still says so. The same
// save into the test's folder asks nothing and the quit asks plainly.
TEST_F(qx_winboxeditorfiles, a_failed_save_is_shown_and_leaves_the_text_unsaved) {
  static std::vector<std::string> asked;
  asked.clear();
  auto request = +[]() -> int32_t {
    asked.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    return -1;
  };
  qx_test_hook ask("qx_winbox_requestcb", request);
  qx_test_hook files("qx_winbox_fileselectcb", editoranswers::fileselect);
  const std::string quit = "Do you want to quit Basic editor?";
  const std::string unsaved = "The text was changed since it was opened or last saved to a file (File > Save F9).\n";
  editorrun r(editordocument({"hello"}));
  r.key('X');
  for (const char* name : {"nowhere/typed.txt", "nowhere/typed.etx"}) {
    editoranswers::file = folder.folder + name;
    r.menu("File", "Save as");
  }
  qx_winbox_editorquit(&r.e);
  editoranswers::file = folder.folder + "typed.txt";
  r.key(QX_EDITOR_F1 + 8);  // Save F9: the file named has none yet, so it asks
  qx_winbox_editorquit(&r.e);
  const std::string box = "The file could not be written:\n" + folder.folder + "nowhere/typed.";
  EXPECT_EQ(asked, (std::vector<std::string>{box + "txt\nNo such file or directory.",
                                             box + "etx\nNo such file or directory.", unsaved + quit, quit}));
  EXPECT_EQ(qx_test_readfile(folder.folder + "typed.txt"), qx_test_bytes("Xhello"));
}

// Run compiles the text, binds the engine, runs main and says so; a text
// that does not compile says "Errors found.". The console opens each time.
TEST_F(qx_winboxeditorrun, a_two_line_script_runs_its_main) {
  qx_test_hook consol("qx_winbox_consolcb", editoranswers::consol);
  editoranswers::consoles = 0;
  editorrun r(editordocument({"label main", "qx_winbox_printconsol(\"main runs\")"}));
  std::vector<std::string> printed = qx_test_printed([&] { r.key(QX_EDITOR_F1 + 4); });
  auto has = [&](const std::string& line) {
    for (const std::string& p : printed)
      if (p == line) return true;
    return false;
  };
  EXPECT_TRUE(has("Executing...")) << ::testing::PrintToString(printed);
  EXPECT_TRUE(has("main runs"));
  EXPECT_TRUE(has("Operations done."));
  EXPECT_EQ(editoranswers::consoles, 1);
  printed = qx_test_printed([&] { r.key(QX_EDITOR_F1 + 9); });  // Compile F10
  EXPECT_TRUE(has("Operations done."));
  EXPECT_FALSE(has("main runs"));
  editorrun bad(editordocument({"label main", "this is not kes ("}));
  printed = qx_test_printed([&] { bad.key(QX_EDITOR_F1 + 4); });
  EXPECT_TRUE(has("Errors found."));
  EXPECT_FALSE(has("Executing..."));
  EXPECT_EQ(editoranswers::consoles, 3);
}

// A text file opens in the script editor titled "Text file", from where it
// is; the current directory stays.
TEST_F(qx_winboxeditorrun, text_file_opens_in_the_editor) {
  static std::string title;
  static std::vector<std::string> shown;
  qx_test_hook hook("qx_winbox_texteditorcb", +[]() -> int32_t {
    title = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0));
    shown = editorlines(static_cast<qx_ttexteditor*>(qx_plugin_callbackgetvoidparameter(1)));
    return 0;
  });
  std::filesystem::create_directory("notes");
  qx_test_writefile("notes/readme.TXT", qx_test_bytes("first\nsecond"));
  qx_test_writefile("notes/code.h", qx_test_bytes("int x;"));
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(qx_morvatin_command("notes/readme.TXT"), 1);
  EXPECT_EQ(title, "Text file");
  EXPECT_EQ(shown, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(std::filesystem::current_path().string(), here);
  EXPECT_EQ(qx_morvatin_command("notes/code.h"), 1);
  EXPECT_EQ(shown, std::vector<std::string>{"int x;"});
  EXPECT_EQ(qx_morvatin_isopenable("a.py"), 1);
}

// The Find dialog: the text typed into its input and Word only checked,
// "Find" searches from the cursor; "Cancel" leaves the settings as they were.
TEST_F(qx_winboxeditorwindow, find_dialog_sets_the_search_and_runs_it) {
  editorrun r(editordocument({"xxab ab", "ab here"}));
  qx_winbox_editorcursor() = {};
  place p = unitwindow(264, 53);
  click(p.gx(2), p.gy(9));
  type("ab");
  click(p.gx(2), p.gy(21));
  click(p.gx(2, 8), p.gy(41));
  play();
  r.menu("Find", "Find");
  stop();
  EXPECT_STREQ(r.e.find, "ab");
  EXPECT_EQ(r.e.wordonly, 1);
  EXPECT_EQ(qx_winbox_editorcursor().line, 1);
  EXPECT_EQ(qx_winbox_editorcursor().column, 2);
  EXPECT_EQ(r.e.block, 1);

  click(p.gx(2), p.gy(9));
  type("zz");
  click(p.gx(234, 8), p.gy(41));
  play();
  r.menu("Find", "Find");
  stop();
  EXPECT_STREQ(r.e.find, "ab");
  EXPECT_EQ(qx_winbox_editorcursor().line, 1);
}

// The Replace dialog: the text to find and its replacement typed into
// their inputs, "Replace" replaces the next match from the cursor; the
// inputs keep what the dialog's settings held.
TEST_F(qx_winboxeditorwindow, replace_dialog_sets_both_texts_and_replaces_the_next_match) {
  editorrun r(editordocument({"xx ab", "ab"}));
  qx_winbox_editorcursor() = {};
  place p = unitwindow(264, 71);
  click(p.gx(2), p.gy(9));
  type("ab");
  click(p.gx(2), p.gy(27));
  type("cd");
  click(p.gx(2, 8), p.gy(59));
  play();
  r.menu("Find", "Replace");
  stop();
  EXPECT_STREQ(r.e.find, "ab");
  EXPECT_STREQ(r.e.replace, "cd");
  EXPECT_EQ(editorlines(r.e.document), (std::vector<std::string>{"xx cd", "ab"}));
}

// Save buffer writes every clipboard line with its line feed; Load buffer
// reads them back one clipboard line per text line, carriage returns gone.
TEST_F(qx_winboxeditorfiles, clipboard_buffer_round_trip) {
  qx_test_hook files("qx_winbox_fileselectcb", editoranswers::fileselect);
  editorrun r(editordocument({"one", "two", "three"}));
  r.menu("Edit", "Select all");
  r.key(QX_EDITOR_F1 + 2);
  editoranswers::file = folder.folder + "buffer.txt";
  r.menu("File", "Save buffer");
  EXPECT_EQ(qx_test_readfile(editoranswers::file), qx_test_bytes("one\ntwo\nthree\n"));
  // A buffer that cannot be written (a folder stands there) is said on the
  // console and in a box, with the file and why; the folder stays.
  editoranswers::file = folder.folder + "taken";
  std::filesystem::create_directory(editoranswers::file);
  qx_test_hook request("qx_winbox_requestcb", editoranswers::request);
  editoranswers::boxes.clear();
  const std::vector<std::string> said = qx_test_printed([&] { r.menu("File", "Save buffer"); }, true);
  ASSERT_GE(said.size(), 2u);
  EXPECT_EQ(said[said.size() - 2], "qx_winbox_texteditor() error: file not written:");
  EXPECT_EQ(said.back(), editoranswers::file + ": Is a directory");
  EXPECT_EQ(editoranswers::boxes,
            std::vector<std::string>{"The file could not be written:\n" + editoranswers::file + "\nIs a directory."});
  EXPECT_TRUE(std::filesystem::is_directory(editoranswers::file));
  editoranswers::file = folder.folder + "buffer.txt";
  qx_test_writefile(editoranswers::file, qx_test_bytes("a\r\nb"));
  r.menu("File", "Load buffer");
  const qx_twinboxclipboard& b = qx_winbox_clipboard();
  ASSERT_EQ(b.count, 2);
  EXPECT_STREQ(b.lines, "a");
  EXPECT_STREQ(b.lines + 512, "b");
  // A file that is not read is shown and keeps the clipboard.
  editoranswers::boxes.clear();
  editoranswers::file = folder.folder + "gone.txt";
  r.menu("File", "Load buffer");
  EXPECT_EQ(editoranswers::boxes, std::vector<std::string>{"The file could not be read:\n" + editoranswers::file +
                                                           "\nNo such file or directory."});
  ASSERT_EQ(b.count, 2);
  EXPECT_STREQ(b.lines + 512, "b");
}
