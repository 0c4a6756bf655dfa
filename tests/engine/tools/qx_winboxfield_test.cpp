// The field editor under scripted input, clicking where a user would: keys
// edited in place by their control type, the buttons that insert, delete,
// move and clear keys, nested fields, Load and Save, the text edition, the
// close question of the outermost editor only, and the take-over hook. The
// choosers, the file selector, the script editor and the request are
// answered by plug-in hooks, as a plug-in would answer them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qx_field.h"
#include "qx_file.h"
#include "qx_lowdriver_headless.h"
#include "qx_mem.h"
#include "qx_plugin.h"
#include "qx_str.h"
#include "qx_winboxgui.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"

namespace {

// Shared state between a test and the plug-in hooks: the test queues answers and work before the
// editor runs, the hooks consume the queues front first and record what they were asked, and the
// test reads the record afterwards. It is reset in SetUp and again for each case of the editing
// table.
struct fieldanswers {
  std::deque<int32_t> rows;        // list chooser fieldhooks (-1 when exhausted)
  std::deque<std::string> paths;   // file selector fieldhooks ("" when exhausted)
  std::vector<std::string> titles; // every chooser, file selector and dialog title, in order
  // One entry per list chooser call, holding the rows that chooser showed.
  std::vector<std::vector<std::string>> lists;
  int32_t requests = 0;
  int32_t idmodify = 0;            // id dialogs run
  int32_t idbits = 0x100;          // or-ed into the id by the id dialog
  int32_t colourred = 10;          // the red the colour selector sets
  std::function<void(qx_ttexteditor*)> edit;  // the script editor's work
  std::vector<std::string> edited;            // the lines it was shown
};
// The hooks take no arguments and capture nothing, so a global is how a test reaches them.
fieldanswers fieldhooks;

// Answers a list chooser twice over: the row is returned and its text is copied to the caller's
// buffer. With -1 the buffer is left as it was. A queued row is used as an index without a check,
// so it must exist in the list being shown.
int32_t fieldselect() {
  fieldhooks.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  // The rows are copied before qx_winbox_freeselect below; the text handed back comes from this
  // copy.
  fieldhooks.lists.push_back(qx_test_selectrows());
  int32_t row = fieldhooks.rows.empty() ? -1 : fieldhooks.rows.front();
  if (!fieldhooks.rows.empty()) fieldhooks.rows.pop_front();
  char* buffer = static_cast<char*>(qx_plugin_callbackgetvoidparameter(2));
  if (row >= 0 && buffer) qx_str_copy(buffer, fieldhooks.lists.back()[row].c_str());
  qx_winbox_freeselect();
  return row;
}

// The answer travels in the buffer of parameter 2 and not in the return value, which is 0 either
// way. An empty path plays a cancelled selector. The check on parameter 1 makes each call fail the
// test unless the editor asks for "fld" files.
int32_t fieldfile() {
  fieldhooks.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  EXPECT_STREQ(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1)), "fld");
  std::string path = fieldhooks.paths.empty() ? "" : fieldhooks.paths.front();
  if (!fieldhooks.paths.empty()) fieldhooks.paths.pop_front();
  qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), path.c_str());
  return 0;
}

// The quit question counted; any other box kept among the titles.
int32_t fieldrequest() {
  const std::string text = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0));
  // The match is on the whole text: if the editor's wording changes, the question lands in titles
  // and the tests counting requests fail.
  if (text == "Do you want to quit field editor?") ++fieldhooks.requests;
  else fieldhooks.titles.push_back(text);
  return 0;
}

// Or-ing keeps the bits already there, which proves the dialog was given the current id: 5 with
// 0x100 comes back as 0x105.
int32_t fieldid() {
  fieldhooks.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  ++fieldhooks.idmodify;
  qx_plugin_callbacksetintparameter(1, qx_plugin_callbackgetintparameter(1) | fieldhooks.idbits);
  return 0;
}

// Writes only the red, through the pointer in parameter 1. A test can therefore see that the other
// components survive: 255,1,2,3 becomes 255,10,2,3.
int32_t fieldcolour() {
  *static_cast<int32_t*>(qx_plugin_callbackgetvoidparameter(1)) = fieldhooks.colourred;
  return 0;
}

// The script editor's hook. Parameter 1 names the document: the caller's
// slot, or the document itself; either way it is edited in place.
int32_t fieldtexteditor() {
  fieldhooks.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  void* p = qx_plugin_callbackgetvoidparameter(1);
  auto* document = static_cast<qx_ttexteditor*>(p);
  // The order matters: the pointer is first tried as a document, and only when it is not a live
  // one is it read as the address of a slot.
  if (!qx_winbox_texteditorislive(document)) document = *static_cast<qx_ttexteditor**>(p);
  fieldhooks.edited.clear();
  for (int32_t i = 0; i < qx_winbox_texteditorgetnbline(document); ++i) {
    char* text = nullptr;
    int32_t colour = 0, bitmap = 0;
    qx_winbox_texteditorgetline(document, &text, &colour, &bitmap, i);
    // Each line is copied before the edit below runs, so edited holds the document as the editor
    // handed it over, without the test's own changes.
    fieldhooks.edited.emplace_back(text);
  }
  if (fieldhooks.edit) fieldhooks.edit(document);
  return 0;
}

// A key as three strings, used both to build a field and to compare one.
struct fieldkey {
  std::string name, value, control;
};

std::vector<fieldkey> fieldkeys(qx_tfield* f) {
  std::vector<fieldkey> keys;
  for (int32_t i = 0; i < qx_field_getnbkey(f); ++i)
    keys.push_back({qx_field_getindexedkeyname(f, i), qx_field_getindexedkeyvalue(f, i),
                    qx_field_getindexedkeycontrol(f, i)});
  return keys;
}

// Flattens the keys into one string, so that a comparison covers order, names, values and controls
// at once and a failure prints readably. Each key ends with a space, the last included: a key a
// with value 1 and no control gives "a=1() ", and no keys give "".
std::string fielddescribe(const std::vector<fieldkey>& keys) {
  std::string s;
  for (const fieldkey& k : keys) s += k.name + "=" + k.value + "(" + k.control + ") ";
  return s;
}

// Builds a field with the keys in the order given. The caller frees it, except where the editor's
// Load has replaced it.
qx_tfield* fieldmake(const std::vector<fieldkey>& keys) {
  qx_tfield* f = qx_field_new();
  for (const fieldkey& k : keys) qx_field_insertkey(f, k.name.c_str(), k.value.c_str(), k.control.c_str());
  return f;
}

}  // namespace

// The fixture turns gadgets into named actions. These only queue input: nothing happens until
// play() and a call of the editor, so a test writes its whole script first, ending with one
// closeeditor() for each editor it opens.
class qx_winboxfield : public qx_test_dialog {
 protected:
  std::vector<std::unique_ptr<qx_test_hook>> hooks;

 public:
  void SetUp() override {
    qx_test_dialog::SetUp();
    // The answers are global and would otherwise carry over from the test before.
    fieldhooks = fieldanswers{};
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_selectcb", fieldselect));
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_fileselectcb", fieldfile));
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_requestcb", fieldrequest));
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_idmodifycb", fieldid));
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_selectcolorcb", fieldcolour));
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_texteditorcb", fieldtexteditor));
  }
  void TearDown() override {
    // The hooks go before the base class tears the dialog down, the reverse of the order in SetUp.
    hooks.clear();
    qx_test_dialog::TearDown();
  }
  using qx_test_dialog::type;

  // Where the scripts expect the window. The clicks hit their gadgets only while this size matches
  // the editor's and the editor is opened at -1, -1, as run() does.
  static place editor() { return unitwindow(307, 236); }
  // A point in row r of the list: in the name column, or in the value one.
  static int32_t rowy(int32_t r) { return editor().cy + 4 + 12 * r + 2 + 5; }
  // Rows are 12 pixels high and are addressed in pixels from the client corner: row 0 is clicked
  // at cy + 11, row 1 at cy + 23. The name and value columns differ only in x, 44 against 324.
  void clickname(int32_t r) { click(editor().cx + 4 + 40, rowy(r)); }
  void clickvalue(int32_t r) { click(editor().cx + 4 + 320, rowy(r)); }
  // Gadgets are given in dialog units, which gx and gy convert, unlike the rows above. If the
  // editor's layout moves, the numbers in the actions below must follow.
  void button(int32_t ux, int32_t uy) { click(editor().gx(ux), editor().gy(uy)); }
  void insertnew() { button(2, 224); }
  void deletecurrent() { button(49, 224); }
  void clearall() { button(112, 224); }
  void childfield() { button(191, 176); }
  void idbutton() { button(191, 189); }
  void colourbutton() { button(206, 189); }
  void moveup() { button(242, 176); }
  void movedown() { button(242, 189); }
  void load() { button(285, 176); }
  void save() { button(285, 189); }
  void saveas() { button(273, 202); }
  void textedition() { button(2, 211); }
  void edittext() { button(191, 202); }
  // Each row has its own child button, six units below the one before, so row 1 is at unit 10. It
  // needs no selection first.
  void childbutton(int32_t i) { click(editor().gx(287, 2), editor().gy(4 + 6 * i, 2)); }
  // A nested editor is closed with the same point, as it opens at the same place as its parent.
  void closeeditor() { close(editor()); }

  // Plays the script into the editor on the field and returns what it ends with.
  qx_tfield* run(qx_tfield* f, const char* title = "Fields") {
    // The script must be playing before the call, because qx_winbox_field returns only once the
    // editor has been closed.
    play();
    qx_tfield* result = qx_winbox_field(f, title, nullptr, -1, -1);
    // The close box acts on the press: the release frame may stay.
    EXPECT_LE(remaining(), 1) << "the editor left before the script ended";
    stop();
    // This may be another field than f: Load replaces the one given, and null yields a new one.
    // The caller frees what is returned.
    return result;
  }
};

// ---- Editing keys: one table ----

TEST_F(qx_winboxfield, keys_edited_by_control_type_and_buttons) {
  using self = qx_winboxfield;
  // One row of the table: the starting keys, the input to queue, and the keys expected once the
  // editor is closed.
  struct editcase {
    const char* what;
    std::vector<fieldkey> start;
    std::function<void(self&)> script;
    std::vector<fieldkey> end;
    int32_t idmodify = 0;  // id dialogs expected
  };
  // The first click on a row selects it and later clicks act on the column hit. Hence three value
  // clicks take a bool through 0, 1, 0, 1. For the moves, c climbs from a,b,c to c,a,b in two
  // steps, the third changes nothing, and one step down gives a,c,b. Several cases end with the id
  // button as a probe: an id dialog opens only if a key is selected, so idmodify tells whether one
  // was.
  const std::vector<editcase> cases = {
      {"bool toggles",
       {{"b", "0", "bool"}},
       [](self& t) { t.clickname(0), t.clickvalue(0), t.clickvalue(0), t.clickvalue(0); },
       {{"b", "1", "bool"}}},
      {"list of two toggles on every click",
       {{"l", "a", "list(a,b)"}},
       [](self& t) { t.clickname(0), t.clickvalue(0), t.clickvalue(0), t.clickvalue(0); },
       {{"l", "b", "list(a,b)"}}},
      {"list of three asks, a cancel stores nothing",
       {{"l", "a", "list(a,b,c)"}},
       [](self& t) {
         // Set inside the script because the loop clears the answers just before calling it.
         fieldhooks.rows = {2, -1};
         t.clickname(0), t.clickvalue(0), t.clickvalue(0);
       },
       {{"l", "c", "list(a,b,c)"}}},
      {"color edited in the colour selector, alpha first",
       {{"c", "255,1,2,3", "color"}},
       [](self& t) { t.clickname(0), t.clickvalue(0); },
       {{"c", "255,10,2,3", "color"}}},
      {"id edited as bits under the key's name, written in hexadecimal",
       {{"i", "5", "id"}},
       [](self& t) { t.clickname(0), t.clickvalue(0); },
       {{"i", "0x00000105", "id"}},
       1},
      {"name edited in place",
       {{"a", "1", "int"}},
       [](self& t) { t.clickname(0), t.clickname(0), t.type("z"); },
       {{"az", "1", "int"}}},
      {"other values edited in place",
       {{"a", "xy", "string"}},
       [](self& t) { t.clickname(0), t.clickvalue(0), t.type("z"); },
       {{"a", "xyz", "string"}}},
      {"insert appends null and selects it",
       {{"a", "1", ""}},
       [](self& t) { t.insertnew(), t.idbutton(); },
       {{"a", "1", ""}, {"null", "", ""}},
       1},
      {"delete selects the key before",
       {{"a", "", ""}, {"b", "", ""}, {"c", "", ""}},
       [](self& t) { t.clickname(1), t.deletecurrent(), t.deletecurrent(); },
       {{"c", "", ""}}},
      {"deleting the only key leaves nothing selected",
       {{"a", "", ""}},
       [](self& t) { t.clickname(0), t.deletecurrent(), t.idbutton(), t.deletecurrent(); },
       {}},
      {"move up and down follow the key",
       {{"a", "", ""}, {"b", "", ""}, {"c", "", ""}},
       [](self& t) { t.clickname(2), t.moveup(), t.moveup(), t.moveup(), t.movedown(); },
       {{"a", "", ""}, {"c", "", ""}, {"b", "", ""}}},
      {"move down with nothing selected only selects the first",
       {{"a", "", ""}, {"b", "", ""}},
       [](self& t) { t.movedown(), t.deletecurrent(); },
       {{"b", "", ""}}},
      {"clear all",
       {{"a", "", ""}, {"b", "", ""}},
       [](self& t) { t.clickname(0), t.clearall(), t.idbutton(); },
       {}},
  };
  for (const editcase& c : cases) {
    SCOPED_TRACE(c.what);
    fieldhooks = fieldanswers{};
    qx_tfield* f = fieldmake(c.start);
    // Only queues the input, after the reset above, so answers set by the script are kept; run()
    // below plays it.
    c.script(*this);
    closeeditor();
    qx_tfield* result = run(f);
    ASSERT_EQ(result, f) << "the field given comes back";
    EXPECT_EQ(fielddescribe(fieldkeys(f)), fielddescribe(c.end));
    EXPECT_EQ(fieldhooks.idmodify, c.idmodify);
    // Each case closes one outermost editor, so the quit question comes once.
    EXPECT_EQ(fieldhooks.requests, 1);
    qx_field_free(f);
  }
}

TEST_F(qx_winboxfield, dialogs_see_the_items_and_titles) {
  qx_tfield* f = fieldmake({{"pick", "a", "list(a,b,c)"}, {"mask", "0", "id"}});
  // Row 1 of a, b, c is b, which becomes the value of key 0.
  fieldhooks.rows = {1};
  clickname(0), clickvalue(0), clickname(1), clickvalue(1), idbutton();
  closeeditor();
  run(f);
  ASSERT_EQ(fieldhooks.lists.size(), 1u);
  EXPECT_EQ(fieldhooks.lists[0], (std::vector<std::string>{"a", "b", "c"}));
  // The titles tell the two id dialogs apart: clicking the value of an "id" key shows the key's
  // name, while the id button shows "Select id".
  EXPECT_EQ(fieldhooks.titles, (std::vector<std::string>{"Select", "mask", "Select id"}));
  EXPECT_STREQ(qx_field_getindexedkeyvalue(f, 0), "b");
  // The id button works on the key's own id, which is stored apart from its value.
  EXPECT_EQ(qx_field_getindexedkeyid(f, 1), 0x100);
  qx_field_free(f);
}

// The gadget changes the key's colour, not its value. Only the red is checked, since the hook sets
// nothing else.
TEST_F(qx_winboxfield, colour_gadget_sets_the_selected_key) {
  qx_tfield* f = fieldmake({{"a", "", ""}});
  clickname(0), colourbutton();
  closeeditor();
  run(f);
  int32_t a = 0, r = 0, g = 0, b = 0;
  qx_field_getindexedkeycolor(f, 0, &a, &r, &g, &b);
  EXPECT_EQ(r, 10) << "the colour selector's red";
  qx_field_free(f);
}

// ---- Nested fields ----

TEST_F(qx_winboxfield, nested_editor_keeps_what_it_holds_and_closes_without_asking) {
  qx_tfield* f = fieldmake({{"a", "", ""}, {"b", "", ""}});
  // Key 0: opened with "Child field" and left empty; key 1: opened with its
  // child button, given a key.
  clickname(0), childfield(), closeeditor();
  // insertnew() lands in the nested editor, which is open by then, so the new key goes to the
  // nested field and not to f.
  childbutton(1), insertnew(), closeeditor();
  // The third close is for the outermost editor, the other two having ended the nested ones.
  closeeditor();
  ASSERT_EQ(run(f), f);
  EXPECT_EQ(fieldhooks.requests, 1) << "only the outermost editor asks";
  EXPECT_EQ(qx_field_getindexedkeyfield(f, 0), nullptr) << "an empty nested field is freed and detached";
  qx_tfield* nested = qx_field_getindexedkeyfield(f, 1);
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(fielddescribe(fieldkeys(nested)), "null=() ");
  qx_field_free(f);
}

// ---- Files and text ----

TEST_F(qx_winboxfield, load_returns_the_new_field_and_save_writes_back_to_it) {
  qx_test_folder folder;
  qx_tfield* stored = fieldmake({{"disk", "1", "int"}});
  ASSERT_EQ(qx_field_save(stored, "stored.fld"), 0);
  qx_field_free(stored);
  // Its key differs from the stored one, so the result shows which field the editor went on with.
  qx_tfield* given = fieldmake({{"memory", "2", "int"}});
  // One path only: if Save asked for a file it would get an empty one and add a second title.
  fieldhooks.paths = {"stored.fld"};
  load(), insertnew(), save();
  closeeditor();
  qx_tfield* result = run(given);
  ASSERT_NE(result, nullptr);
  // The pointer is only looked up here, not followed, as the field behind it is gone. For the same
  // reason the test frees result and not given.
  EXPECT_EQ(qx_field_find(given), nullptr) << "the field given was freed by Load";
  EXPECT_EQ(fielddescribe(fieldkeys(result)), "disk=1(int) null=() ");
  EXPECT_EQ(fieldhooks.titles, (std::vector<std::string>{"Load field"})) << "Save asked nothing after Load";
  // Reading the file again proves that Save wrote the key inserted after the Load, which the check
  // in memory cannot show.
  qx_tfield* reread = qx_field_load("stored.fld");
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(fielddescribe(fieldkeys(reread)), "disk=1(int) null=() ");
  qx_field_free(reread);
  qx_field_free(result);
}

TEST_F(qx_winboxfield, unreadable_load_and_cancels_leave_the_field) {
  qx_test_folder folder;
  {
    FILE* bad = std::fopen("bad.fld", "wb");
    ASSERT_NE(bad, nullptr);
    std::fputs("not a field", bad);
    std::fclose(bad);
  }
  qx_tfield* f = fieldmake({{"a", "1", ""}});
  // One path per selector in script order: the Load gets the bad file, the first Save as and the
  // second Load are cancelled, and the last Save as gets out.fld.
  fieldhooks.paths = {"bad.fld", "", "", "out.fld"};
  // A Load that reads nothing (said in a box, the file and why) and the
  // cancelled selectors change nothing; the last Save as writes the field
  // as it was.
  load(), saveas(), load(), saveas();
  closeeditor();
  ASSERT_EQ(run(f), f);
  EXPECT_EQ(fielddescribe(fieldkeys(f)), "a=1() ");
  // The message box is recorded by the request hook in the same list as the selectors, so the
  // comparison below also proves that it came right after the first Load.
  const std::string box = "The file could not be read:\n" + folder.folder + "bad.fld\nDamaged or not a field file.";
  EXPECT_EQ(fieldhooks.titles, (std::vector<std::string>{"Load field", box, "Save field", "Load field", "Save field"}));
  qx_tfield* reread = qx_field_load("out.fld");
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(fielddescribe(fieldkeys(reread)), "a=1() ");
  qx_field_free(reread);
  qx_field_free(f);
}

TEST_F(qx_winboxfield, save_without_a_file_asks_for_one) {
  qx_test_folder folder;
  qx_tfield* f = fieldmake({{"a", "1", ""}});
  // A field made in memory has no file name yet, so the first Save has to ask; the single path
  // leaves nothing for a second question.
  fieldhooks.paths = {"first.fld"};
  save(), save();
  closeeditor();
  run(f);
  EXPECT_EQ(fieldhooks.titles, (std::vector<std::string>{"Save field"})) << "the second Save reuses the name";
  EXPECT_GT(qx_file_getsize("first.fld"), 0);
  qx_field_free(f);
}

TEST_F(qx_winboxfield, text_edition_round_trip_rebuilds_the_keys) {
  qx_tfield* f = fieldmake({{"speed", "3", "int"}, {"name", "x", ""}});
  // The level serves as a marker. It does not appear in the text lines, so it is lost if the keys
  // are built anew from the text and would survive if they were merely updated.
  qx_field_setindexedkeylevel(f, 0, 2);
  fieldhooks.edit = [](qx_ttexteditor* d) {
    qx_winbox_texteditorsetline(d, "speed(\"7\",\"int\")", 0, -1, 0);
    qx_winbox_texteditorinsertline(d, "extra(\"1\",\"bool\")", 0, -1, 2);
  };
  textedition();
  closeeditor();
  run(f);
  EXPECT_EQ(fieldhooks.titles, (std::vector<std::string>{"Field text edition"}));
  // Recorded before the edit, so these are the lines the editor generated from the keys.
  EXPECT_EQ(fieldhooks.edited, (std::vector<std::string>{"speed(\"3\",\"int\")", "name(\"x\",\"\")"}));
  EXPECT_EQ(fielddescribe(fieldkeys(f)), "speed=7(int) name=x() extra=1(bool) ");
  EXPECT_EQ(qx_field_getindexedkeylevel(f, 0), 0) << "the rebuild starts the keys afresh";
  qx_field_free(f);
}

TEST_F(qx_winboxfield, edit_text_attaches_only_a_document_with_lines) {
  qx_tfield* f = fieldmake({});
  fieldhooks.edit = [](qx_ttexteditor* d) { qx_winbox_texteditorinsertline(d, "note", 0, -1, 0); };
  edittext();
  closeeditor();
  run(f);
  ASSERT_NE(qx_field_gettexteditor(f), nullptr);
  EXPECT_EQ(qx_winbox_texteditorgetnbline(qx_field_gettexteditor(f)), 1);
  // Second round on the same field, which now carries the one-line document; the hook empties it
  // this time.
  fieldhooks = fieldanswers{};
  fieldhooks.edit = [](qx_ttexteditor* d) { qx_winbox_texteditordeleteallline(d); };
  edittext();
  closeeditor();
  run(f);
  EXPECT_EQ(qx_field_gettexteditor(f), nullptr) << "an emptied document is freed and detached";
  qx_field_free(f);
}

// ---- Entry ----

TEST_F(qx_winboxfield, null_gives_an_empty_field_and_no_toolkit_returns_as_given) {
  // Even an editor opened on null needs its close queued, or it would not return.
  closeeditor();
  qx_tfield* fresh = run(nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(qx_field_getnbkey(fresh), 0);
  qx_field_free(fresh);
  // Kept to the end because no editor can open after it. The calls below need no script: they
  // return their argument at once, so null stays null and no field is made.
  qx_winbox_uninstall();
  EXPECT_EQ(qx_winbox_field(nullptr, "Fields", nullptr, -1, -1), nullptr);
  qx_tfield* f = qx_field_new();
  EXPECT_EQ(qx_winbox_field(f, "Fields", nullptr, -1, -1), f);
  qx_field_free(f);
}

namespace {
// Stands in for the whole editor. The callback parameters follow the arguments of qx_winbox_field:
// the field, the title, the tree, then x and y. The pointer the hook returns is what the caller of
// qx_winbox_field receives.
struct fieldtakeover {
  static inline std::string title;
  static inline int32_t x = 0, y = 0;
  static inline void* field = nullptr;
  static void* hook() {
    field = qx_plugin_callbackgetvoidparameter(0);
    title = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1));
    x = qx_plugin_callbackgetintparameter(3);
    y = qx_plugin_callbackgetintparameter(4);
    return field;
  }
};
}  // namespace

TEST_F(qx_winboxfield, plugin_takes_over_with_a_field_made_for_null) {
  qx_test_hook h("qx_winbox_fieldcb", fieldtakeover::hook);
  // No script is played, since the hook answers and no window waits for input.
  qx_tfield* result = qx_winbox_field(nullptr, "Options", nullptr, 12, 34);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(fieldtakeover::field, result) << "the hook got the field made for null";
  EXPECT_EQ(fieldtakeover::title, "Options");
  EXPECT_EQ(fieldtakeover::x, 12);
  EXPECT_EQ(fieldtakeover::y, 34);
  qx_field_free(result);
}

// ---- The list ----

TEST_F(qx_winboxfield, rows_show_indented_names_cut_and_the_marked_colour) {
  // The short name leaves the right of row 0 empty, so the pixel sampled there is background. Row
  // 1 has forty letters in each column, more than fits, and the sample lies beyond where the text
  // is cut.
  qx_tfield* f = fieldmake({{"heading", "", ""}, {std::string(40, 'n'), std::string(40, 'v'), ""}});
  qx_field_setindexedkeylevel(f, 0, -1);
  qx_field_setindexedkeylevel(f, 1, 1);
  const place p = editor();
  // Plain starts at 0, so the check for white fails if the sampling below did not run.
  uint16_t marked = 0, plain = 0;
  // Parks the pointer well below the two sampled rows.
  moveto(p.cx + 4 + 3 + 600, p.cy + 300);
  idle(1);
  // Runs while the editor is open, when its window is on the surface. It writes to locals by
  // reference, so they must outlive run().
  whenpolled([&] {
    const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
    // Reads one 16-bit pixel, two bytes each with the low byte first: bytes 0x34, 0x12 give
    // 0x1234. The pitch is counted in bytes, hence 2 * x but a plain y * pitch.
    auto at = [&](int32_t x, int32_t y) {
      return static_cast<uint16_t>(s->pixels[y * s->pitch + 2 * x] | s->pixels[y * s->pitch + 2 * x + 1] << 8);
    };
    // Far right of row 0's box (no glyph there) and of row 1.
    marked = at(p.cx + 4 + 3 + 550, p.cy + 4 + 2 + 1);
    // The same point one row, 12 pixels, lower.
    plain = at(p.cx + 4 + 3 + 550, p.cy + 4 + 12 + 2 + 1);
  });
  closeeditor();
  run(f);
  EXPECT_EQ(marked, qx_winbox_getcolor2()) << "a level -1 key is drawn on the marked colour";
  EXPECT_EQ(plain, 0xFFFF) << "other keys on the white list";
  qx_field_free(f);
}

namespace {
// Answers the tree dialog by writing the chosen text into the buffer of parameter 3, from which
// the editor takes the new value.
struct fieldtree {
  static inline std::string title;
  static int32_t hook() {
    title = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1));
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(3)), "chosen entry");
    return 0;
  }
};
}  // namespace

TEST_F(qx_winboxfield, tree_selection_sets_the_selected_value) {
  qx_test_hook h("qx_winbox_treeselectcb", fieldtree::hook);
  qx_ttreeselect* tree = qx_winbox_createtreeselect();
  qx_winbox_addtreeselect(tree, 1, "chosen entry", -1);
  qx_tfield* f = fieldmake({{"a", "old", ""}, {"b", "kept", ""}});
  button(245, 215);  // nothing selected: no dialog
  clickname(0), button(245, 215);
  closeeditor();
  // Played by hand because run() passes no tree.
  play();
  ASSERT_EQ(qx_winbox_field(f, "Fields", tree, -1, -1), f);
  stop();
  EXPECT_EQ(fieldtree::title, "Tree selection");
  EXPECT_EQ(fielddescribe(fieldkeys(f)), "a=chosen entry() b=kept() ");
  qx_winbox_closetreeselect(tree);
  qx_field_free(f);
}

// Calls the editor from a script with a live field, a block that is no field, and null. The
// results are moved to $a2, $a4 and $a5, and variable n is reached at 3 * n + 2. The take-over
// hook returns the field it is given, so no window opens.
TEST_F(qx_winboxfield, a_script_hands_it_only_live_fields) {
  qx_test_hook h("qx_winbox_fieldcb", fieldtakeover::hook);
  qx_test_kesfresh machine;
  qx_tfield* f = fieldmake({{"a", "1", ""}});
  // Allocated memory that is not a field: the call must be refused because of what the pointer is,
  // not because it cannot be read.
  void* block = qx_mem_clearalloc(64, __FILE__, __LINE__);
  qx_tkesclass* c = machine.assemble("Fields",
                                     "callcfunction qx_winbox_field, $a1, string::Fields, 0, -1, -1\n"
                                     "mov $a2, $a0\n"
                                     "callcfunction qx_winbox_field, $a3, string::Fields, 0, -1, -1\n"
                                     "mov $a4, $a0\n"
                                     "callcfunction qx_winbox_field, 0, string::Fields, 0, -1, -1\n"
                                     "mov $a5, $a0\n"
                                     "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_winbox_ginstall(c);
  qx_kes_setvariablevoid(3 * 1 + 2, qx_to32(f));
  qx_kes_setvariablevoid(3 * 3 + 2, qx_to32(block));
  // Preset to 1, so that the 0 found later must have been stored by the script.
  qx_kes_setvariablevoid(3 * 4 + 2, 1);
  const std::vector<std::string> said = qx_test_console([&] { qx_kes_execute(c, 0, 0, 0, 0); });
  EXPECT_EQ(qx_kes_getvariablevoid(3 * 2 + 2), qx_to32(f));
  EXPECT_EQ(qx_kes_getvariablevoid(3 * 4 + 2), 0u) << "not a field";
  // The message holds the block's 32-bit value, which differs from run to run, so the expected
  // text is built here.
  char expected[128];
  std::snprintf(expected, sizeof expected, "qx_winbox_field() error: not a live record of qx_field: 0x%08x",
                qx_to32(block));
  EXPECT_NE(qx_test_joined(said).find(expected), std::string::npos) << qx_test_joined(said);
  // The field made for null belongs to the test, which frees it below.
  auto* fresh = static_cast<qx_tfield*>(qx_from32(qx_kes_getvariablevoid(3 * 5 + 2)));
  ASSERT_NE(fresh, nullptr) << "null asks for a new field";
  qx_mem_dealloc(block, __FILE__, __LINE__);
  qx_field_free(fresh);
  qx_field_free(f);
}
