// The project's field templates and graphs: the lists' commands through
// their selectors, a template applied to actors and the actors' key lists
// brought in line with it (expectations worked out by hand from the rules
// on small sheets), and stale pointers handed to the indexed setters.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "qx_actor.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_field.h"
#include "qx_grapheditor.h"
#include "qx_str.h"
#include "qx_test_dialog.h"
#include "qx_test_kes.h"
#include "qx_test_python.h"
#include "qx_winbox.h"

namespace {

// Scripted answers and a record of what was asked, shared by the tests and the two dialog hooks
// below. A test fills rows and edited before it runs a command, then reads titles and lists
// afterwards. Both records grow through the whole test, so a check on the latest dialog uses
// back().
struct fldanswers {
  // Taken from the front, one per selector opened. An empty queue also answers -1, so a command
  // that keeps reopening its selector ends when the script runs out.
  std::deque<int32_t> rows;  // selector answers (-1 closes)
  std::vector<std::string> titles;
  std::vector<std::vector<std::string>> lists;
  // Owned here until the editor hook hands it out; a sheet that is still here at the end of the
  // test is freed by TearDown.
  qx_tfield* edited = nullptr;  // what the field editor answers, null: the sheet given
  std::string fieldtitle;
};
fldanswers fld;

// Stands in for the selector dialog: it records the title and the rows offered, then answers with
// the next scripted row. The row is an index into the list as shown, including any extra entries a
// command puts on top.
int32_t fldselect() {
  fld.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  fld.lists.push_back(qx_test_selectrows());
  // Comes after the rows have been recorded, so the record does not depend on the list being
  // released here.
  qx_winbox_freeselect();
  if (fld.rows.empty()) return -1;
  int32_t row = fld.rows.front();
  fld.rows.pop_front();
  return row;
}

// Stands in for the field editor. With nothing scripted it returns the same sheet, as if the user
// had changed nothing. Otherwise it frees the sheet it was given and returns the scripted one, so
// the caller must go on with the returned pointer and drop the one it passed.
void* fldfield() {
  fld.fieldtitle = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1));
  qx_tfield* given = static_cast<qx_tfield*>(qx_plugin_callbackgetvoidparameter(0));
  if (!fld.edited) return given;
  qx_field_free(given);
  qx_tfield* f = fld.edited;
  // The sheet now belongs to the caller. Clearing the pointer keeps TearDown from freeing it a
  // second time and makes the next edit return its own sheet.
  fld.edited = nullptr;
  return f;
}

// A key of a sheet: name, value, control text, id.
struct fldkey {
  std::string name, value, control;
  int32_t id;
  // Compares all four members, and names and values with their case, so an expected sheet must
  // have the exact spelling even where the commands themselves ignore case.
  bool operator==(const fldkey&) const = default;
};
using fldsheet = std::vector<fldkey>;

// Builds a new sheet with the keys in the order given. The caller owns it until it is handed to a
// template slot or an actor.
qx_tfield* fldmake(const fldsheet& keys) {
  qx_tfield* f = qx_field_new();
  for (const fldkey& k : keys) {
    qx_field_insertkey(f, k.name.c_str(), k.value.c_str(), k.control.c_str());
    // The insert takes no id, so it is set afterwards on the key just appended: after the second
    // insert the count is 2 and the index is 1.
    qx_field_setindexedkeyid(f, qx_field_getnbkey(f) - 1, k.id);
  }
  return f;
}

// Copies the sheet into plain strings, so whole sheets compare in one expectation, order included,
// and the copy stays valid after the field changes or is freed.
fldsheet fldread(qx_tfield* f) {
  fldsheet v;
  for (int32_t i = 0; i < qx_field_getnbkey(f); ++i)
    v.push_back({qx_field_getindexedkeyname(f, i), qx_field_getindexedkeyvalue(f, i),
                 qx_field_getindexedkeycontrol(f, i), qx_field_getindexedkeyid(f, i)});
  return v;
}

// The lists emptied (not through freeing the project, which also resets
// the texture cache's process-wide settings).
void fldclear() {
  while (qx_baseed_getnbfield() > 0) qx_baseed_deleteindexedfield(0);
  while (qx_baseed_getnbgrapheditor() > 0) qx_baseed_deleteindexedgrapheditor(0);
}

class qx_baseed_templates : public qx_test_gui {
 protected:
  qx_tbase* level = nullptr;
  std::vector<std::unique_ptr<qx_test_hook>> registered;
  // The answers are reset before the hooks are registered, so no row or sheet left by an earlier
  // test can reach a dialog of this one.
  void SetUp() override {
    qx_test_gui::SetUp();
    fld = fldanswers{};
    qx_baseed_install();
    level = qx_base_new();
    qx_base_insertmodel(level, "M");
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_selectcb", fldselect));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_fieldcb", fldfield));
  }
  // Undoes SetUp roughly in reverse: the hooks go first, then the project, then the template and
  // graph lists. The lists have to be emptied while the module is still installed, and the base
  // class comes last.
  void TearDown() override {
    stop();
    registered.clear();
    qx_field_free(fld.edited);
    fld = fldanswers{};
    qx_base_free(level);
    fldclear();
    qx_baseed_uninstall();
    qx_test_gui::TearDown();
  }
  // Looks the template up afresh at each call, because editing and importing can put another
  // record in the slot. An index equal to the count gives null.
  qx_tfield* tmpl(int32_t i) { return qx_baseed_getindexedfield(i); }
  // A template of the keys, appended.
  void addtemplate(const fldsheet& keys) {
    qx_baseed_insertfield();
    int32_t last = qx_baseed_getnbfield() - 1;
    // The insert has put a default sheet in the new slot. It is freed here because the next line
    // overwrites the slot directly, without going through the indexed setter.
    qx_field_free(tmpl(last));
    qx_baseed_getstate()->field[last] = fldmake(keys);
  }
  // A null keys leaves the actor without any field, which is a different case from an empty sheet.
  // The actor is found again by its name, so names must be distinct within the level.
  void addactor(const char* name, const fldsheet* keys) {
    qx_base_insertactor(level, name, 0, 0, 0, 0, 0, 0, 0);
    if (keys) qx_actor_setfield(qx_base_getnamedactor(level, name), fldmake(*keys));
  }
  fldsheet actorkeys(const char* name) { return fldread(qx_actor_getfield(qx_base_getnamedactor(level, name))); }
};

TEST_F(qx_baseed_templates, lists_insert_copy_delete_through_their_selectors) {
  play(0);
  qx_baseed_insertfield();
  ASSERT_EQ(qx_baseed_getnbfield(), 1);
  EXPECT_EQ(fldread(tmpl(0)), (fldsheet{{"baseed_field", "No name", "", 0}}));
  addtemplate({{"baseed_field", "Door", "", 0}});
  addtemplate({{"life", "3", "", 0}});  // no link key: listed "No name" too
  fld.rows = {1};
  // An index of -1 asks the selector. Row 1 is "Door", and its copy is appended as template 3.
  qx_baseed_copyfield(-1);
  ASSERT_EQ(qx_baseed_getnbfield(), 4);
  EXPECT_EQ(fld.titles.back(), "Select field to copy");
  EXPECT_EQ(fld.lists.back(), (std::vector<std::string>{"No name", "Door", "No name"}));
  EXPECT_EQ(fldread(tmpl(3)), fldread(tmpl(1)));
  EXPECT_NE(tmpl(3), tmpl(1)) << "a deep copy";
  qx_baseed_copyfield(4);
  EXPECT_EQ(qx_baseed_getnbfield(), 4) << "an index equal to the count copies nothing";
  // Delete repeats until the selector is closed; each list is what is left.
  fld.rows = {0, 2, 0, 0};
  // Starting from No name, Door, No name, Door: row 0 leaves Door, No name, Door; row 2 leaves
  // Door, No name; two more rows 0 empty the list. The fifth selector finds no scripted row and
  // closes.
  qx_baseed_deletefield();
  EXPECT_EQ(qx_baseed_getnbfield(), 0);
  // One list from the copy above and five from the delete, so the delete's own lists start at
  // index 1.
  EXPECT_EQ(fld.lists.size(), 6u);
  EXPECT_EQ(fld.lists[1], (std::vector<std::string>{"No name", "Door", "No name", "Door"}));
  EXPECT_EQ(fld.lists[2], (std::vector<std::string>{"Door", "No name", "Door"}));
  EXPECT_TRUE(fld.lists.back().empty()) << "the last deleted, the selector opens empty";

  qx_baseed_insertgrapheditor();
  ASSERT_EQ(qx_baseed_getnbgrapheditor(), 1);
  EXPECT_STREQ(qx_grapheditor_getname(qx_baseed_getindexedgrapheditor(0)), "No name");
  qx_grapheditor_setname(qx_baseed_getindexedgrapheditor(0), "talk");
  fld.rows = {0};
  qx_baseed_copygrapheditor(-1);
  EXPECT_EQ(fld.titles.back(), "Select grapheditor to copy");
  ASSERT_EQ(qx_baseed_getnbgrapheditor(), 2);
  EXPECT_STREQ(qx_grapheditor_getname(qx_baseed_getindexedgrapheditor(1)), "talk");
  // The single scripted row was used by the copy before, so this selector is answered with -1.
  qx_baseed_copygrapheditor(-1);
  EXPECT_EQ(qx_baseed_getnbgrapheditor(), 2) << "a closed selector copies nothing";
  fld.rows = {1};
  qx_baseed_deletegrapheditor();
  EXPECT_EQ(qx_baseed_getnbgrapheditor(), 1);
  EXPECT_EQ(fld.titles.back(), "Select grapheditor");
}

// Applying a template: the keep bit (bit 0 of the id) adds a missing key
// and keeps an existing one; a key without it overwrites but never adds.
TEST_F(qx_baseed_templates, copy_to_actors_follows_the_keep_bit) {
  // The ids cover both sides of the rule: 1 | 4 is 5 and has bit 0 set, as has 1, while 0 and 2
  // have it clear. The other bits are there to show that they do not count.
  addtemplate({{"baseed_field", "Door", "", 0},
               {"life", "10", "int", 1 | 4},
               {"colour", "red", "text", 2},
               {"speed", "5", "float", 1}});
  const fldsheet withlife = {{"baseed_field", "DOOR", "c", 0}, {"life", "3", "x", 0}, {"colour", "blue", "", 0}};
  const fldsheet unlinked = {{"baseed_field", "Window", "", 0}, {"colour", "green", "", 0}};
  addactor("a", &withlife);
  addactor("b", &unlinked);
  addactor("c", nullptr);
  play(0);
  // The template, then "a" (entry 1 of the actor list), then every linked
  // actor (entry 0), which ends the command.
  fld.rows = {1, 1, 0};
  // The template selector has an extra entry on top, so template 0 is row 1. The actor selector is
  // shifted in the same way, which makes "c" row 3 further down.
  qx_baseed_copyfieldtoactor(level);
  EXPECT_EQ(fld.titles, (std::vector<std::string>{"Select field to copy", "Select actor to copy field to",
                                                  "Select actor to copy field to"}));
  EXPECT_EQ(fld.lists[0], (std::vector<std::string>{"!Copy to all fields to all referenced actors!", "Door"}));
  EXPECT_EQ(fld.lists[1], (std::vector<std::string>{"!Copy to all referenced actors!", "a (*)", "b", "c"}))
      << "linking ignores case";
  // The link key and colour have bit 0 clear, so the template's value, control and id replace the
  // actor's: "DOOR" becomes "Door" and control "c" is emptied. life exists and is kept whole;
  // speed was missing and is appended. "a" is reached twice, by name and then as a linked actor,
  // and the second pass changes nothing.
  const fldsheet applied = {{"baseed_field", "Door", "", 0},
                            {"life", "3", "x", 0},
                            {"colour", "red", "text", 2},
                            {"speed", "5", "float", 1}};
  EXPECT_EQ(actorkeys("a"), applied);
  EXPECT_EQ(actorkeys("b"), unlinked) << "not linked: untouched";
  // An actor without a field has no link key, so the pass over the linked actors does not give it
  // one.
  EXPECT_EQ(qx_actor_getfield(qx_base_getnamedactor(level, "c")), nullptr);
  // An actor without a field gets the whole template.
  fld.rows = {1, 3};
  qx_baseed_copyfieldtoactor(level);
  // Here the keys without the keep bit arrive too, since the sheet is copied as a whole instead of
  // key by key.
  EXPECT_EQ(actorkeys("c"), fldread(tmpl(0)));
  // The first entry: every template to its linked actors.
  qx_field_setnamedkeyvalue(tmpl(0), "colour", "white");
  fld.rows = {0};
  qx_baseed_copyfieldtoactor(level);
  // colour has id 2, so the new value overwrites the old one. "c" is reached as well because the
  // copy above gave it the link key.
  EXPECT_EQ(qx_field_getnamedkeyvalue(qx_actor_getfield(qx_base_getnamedactor(level, "a")), "colour"),
            std::string("white"));
  EXPECT_EQ(qx_field_getnamedkeyvalue(qx_actor_getfield(qx_base_getnamedactor(level, "c")), "colour"),
            std::string("white"));
}

// The update: the template's key names in its order, missing keys inserted
// with the template's value, extra ones deleted, control texts taken.
TEST_F(qx_baseed_templates, update_aligns_linked_actors_with_their_template) {
  // Three keys, so a linked actor ends with exactly three. The control texts differ from those of
  // the actors, which shows where they were taken from.
  addtemplate({{"baseed_field", "door", "", 0}, {"a", "A0", "ca", 0}, {"b", "B0", "cb", 0}});
  struct updatecase {
    const char* what;
    fldsheet before, after;
  };
  // In the second case the link key keeps its spelling "DOOR" and a keeps value 1 and id 3: for a
  // key that exists, the update takes over the control text and nothing else. The keys at
  // positions 3 to 6 are cut off.
  const updatecase cases[] = {
      {"the old b deleted in front of a, b inserted with the template's value",
       {{"x", "1", "", 5}, {"b", "9", "", 0}, {"baseed_field", "door", "", 0}, {"a", "7", "", 0}},
       // x, b sit in front of baseed_field: deleted; then a matches; b is new.
       {{"baseed_field", "door", "", 0}, {"a", "7", "ca", 0}, {"b", "B0", "cb", 0}}},
      {"four extra keys after the template's three are deleted",
       {{"baseed_field", "DOOR", "k", 0},
        {"a", "1", "", 3},
        {"b", "2", "", 0},
        {"p", "", "", 0},
        {"q", "", "", 0},
        {"r", "", "", 0},
        {"s", "", "", 0}},
       {{"baseed_field", "DOOR", "", 0}, {"a", "1", "ca", 3}, {"b", "2", "cb", 0}}},
      {"no link key: untouched", {{"a", "1", "", 0}, {"z", "2", "", 0}}, {{"a", "1", "", 0}, {"z", "2", "", 0}}},
  };
  int32_t n = 0;
  for (const updatecase& c : cases) addactor(("u" + std::to_string(n++)).c_str(), &c.before);
  qx_baseed_updatefield(level);
  // Restarted so that the second loop gives each case the same actor name, u0, u1 and u2, as the
  // first.
  n = 0;
  for (const updatecase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(actorkeys(("u" + std::to_string(n++)).c_str()), c.after);
  }
}

// Editing: the editor's sheet becomes the template; a template edited down
// to nothing is removed; a closed selector edits nothing.
TEST_F(qx_baseed_templates, edit_replaces_or_removes_the_template_then_updates) {
  addtemplate({{"baseed_field", "door", "", 0}, {"a", "1", "", 0}});
  const fldsheet actor = {{"baseed_field", "door", "", 0}, {"z", "9", "", 0}};
  addactor("d", &actor);
  play(0);
  fld.edited = fldmake({{"baseed_field", "door", "", 0}, {"a", "1", "", 0}, {"b", "2", "", 0}});
  // A valid index goes straight to the editor without a selector. The update then inserts a at
  // position 1 and b at position 2 of the actor's sheet, which pushes z to position 3, past the
  // template's end, where it is deleted.
  qx_baseed_editfield(level, 0);
  EXPECT_EQ(fld.fieldtitle, "Edit field");
  EXPECT_EQ(fldread(tmpl(0)).size(), 3u);
  EXPECT_EQ(actorkeys("d"), (fldsheet{{"baseed_field", "door", "", 0}, {"a", "1", "", 0}, {"b", "2", "", 0}}))
      << "the update ran";
  // No row is scripted, so the selector closes and the template count stays as it was.
  qx_baseed_editfield(level, -1);
  EXPECT_EQ(fld.titles.back(), "Select field");
  EXPECT_EQ(qx_baseed_getnbfield(), 1);
  fld.rows = {0};
  fld.edited = qx_field_new();
  qx_baseed_editfield(level, -1);
  EXPECT_EQ(qx_baseed_getnbfield(), 0) << "a template left empty is removed";
  // These four calls have no expectation of their own: the test is that each command returns when
  // there is no project.
  qx_baseed_editfield(nullptr, 0);
  qx_baseed_importfield(nullptr);
  qx_baseed_copyfieldtoactor(nullptr);
  qx_baseed_updatefield(nullptr);
}

// Import: the chosen template becomes a copy of the chosen actor's field.
TEST_F(qx_baseed_templates, import_takes_the_actors_field) {
  addtemplate({{"baseed_field", "door", "", 0}});
  const fldsheet keys = {{"baseed_field", "door", "", 0}, {"open", "1", "", 0}};
  addactor("d", &keys);
  addactor("e", nullptr);
  play(0);
  // The first answer picks the template, the second the actor. The actor list has no "all" entry
  // here, so row 0 is "d" itself.
  fld.rows = {0, 0};
  qx_baseed_importfield(level);
  EXPECT_EQ(fld.lists[1], (std::vector<std::string>{"d (*)", "e"}));
  EXPECT_EQ(fldread(tmpl(0)), keys);
  // The template and the actor must hold separate records, as each is freed with its own owner.
  EXPECT_NE(tmpl(0), qx_actor_getfield(qx_base_getnamedactor(level, "d")));
  fld.rows = {0, -1};
  qx_baseed_importfield(level);
  EXPECT_EQ(fldread(tmpl(0)), keys) << "a closed actor list changes nothing";
}

// The indexed setters take only live records; indexes out of range do
// nothing.
TEST_F(qx_baseed_templates, indexed_setters_refuse_what_is_not_live) {
  qx_baseed_insertfield();
  qx_baseed_insertgrapheditor();
  qx_tfield* kept = tmpl(0);
  qx_tgrapheditor* keptgraph = qx_baseed_getindexedgrapheditor(0);
  // Made and freed at once to get the address of a record that is no longer live; the same is done
  // for the graph below.
  qx_tfield* stale = qx_field_new();
  qx_field_free(stale);
  qx_tgrapheditor* stalegraph = qx_grapheditor_new();
  qx_grapheditor_free(stalegraph);
  int32_t local = 0;
  // The pointers are untyped so that one table can hold freed, null and unrelated addresses; they
  // are cast at the call.
  struct setcase {
    const char* what;
    void* field;
    void* graph;
    // One console line is expected from each of the two refused setters.
    int32_t lines;
  };
  const setcase cases[] = {
      {"freed", stale, stalegraph, 2},
      {"null", nullptr, nullptr, 2},
      {"not a record", &local, &local, 2},
  };
  for (const setcase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> said = qx_test_console([&] {
      qx_baseed_setindexedfield(0, static_cast<qx_tfield*>(c.field));
      qx_baseed_setindexedgrapheditor(0, static_cast<qx_tgrapheditor*>(c.graph));
    });
    EXPECT_EQ(said.size(), static_cast<size_t>(c.lines));
    EXPECT_EQ(tmpl(0), kept);
    EXPECT_EQ(qx_baseed_getindexedgrapheditor(0), keptgraph);
  }
  qx_tfield* other = qx_field_new();
  qx_baseed_setindexedfield(1, other);
  EXPECT_EQ(qx_baseed_getnbfield(), 1) << "an index equal to the count does nothing";
  EXPECT_EQ(tmpl(1), nullptr);
  // The setter does not free the record it replaces, so kept belongs to the test from here on and
  // is freed below, while other is freed by the delete.
  qx_baseed_setindexedfield(0, other);
  EXPECT_EQ(tmpl(0), other);
  qx_field_free(kept);
  qx_baseed_deleteindexedfield(0);
  // The list is already empty, so this second delete has to do nothing.
  qx_baseed_deleteindexedfield(0);
  EXPECT_EQ(qx_baseed_getnbfield(), 0);
  qx_baseed_deleteindexedgrapheditor(1);
  qx_baseed_deleteindexedgrapheditor(0);
  EXPECT_EQ(qx_baseed_getnbgrapheditor(), 0);
}

// Without the toolkit the graph editor returns at once: a graph left with
// no reference and no node is removed, one with a node stays.
TEST(qx_baseed_graphs, editing_removes_a_graph_left_empty) {
  // This test does not use the fixture, so it installs the module itself and has to empty the
  // lists and uninstall at the end.
  qx_baseed_install();
  qx_baseed_insertgrapheditor();
  qx_baseed_insertgrapheditor();
  qx_grapheditor_insertnode(qx_baseed_getindexedgrapheditor(1));
  // Two graphs exist, so index 2 is out of range and the empty graph 0 must survive this call.
  qx_baseed_editgrapheditor(2);
  EXPECT_EQ(qx_baseed_getnbgrapheditor(), 2);
  qx_baseed_editgrapheditor(0);
  ASSERT_EQ(qx_baseed_getnbgrapheditor(), 1);
  // Removing graph 0 moved the other one down to index 0; its one node shows that the right graph
  // was left.
  EXPECT_EQ(qx_grapheditor_getnbnode(qx_baseed_getindexedgrapheditor(0)), 1);
  qx_baseed_editgrapheditor(0);
  EXPECT_EQ(qx_baseed_getnbgrapheditor(), 1);
  fldclear();
  qx_baseed_uninstall();
}

// The template rules as a Python model of lists: applying every template
// to its linked actors, and the update, on random sheets whose key names
// differ in case from the templates' (names compare ignoring case).
const char kFldModel[] = R"(
import sys
def key(line):
    n, v, c, i = line.split("=")
    return [n, v, c, int(i)]
def index(sheet, name):
    for k, e in enumerate(sheet):
        if e[0].lower() == name.lower():
            return k
    return -1
def tname(t):
    k = index(t, "baseed_field")
    return t[k][1] if k >= 0 else "No name"
def linked(a, t):
    k = index(a, "baseed_field")
    return k >= 0 and a[k][1].lower() == tname(t).lower()
def apply(t, a):
    for n, v, c, i in t:
        k = index(a, n)
        if i & 1:
            if k < 0:
                a.append([n, v, c, i])
        elif k >= 0:
            a[k] = [n, v, c, i]
def update(t, a):
    j = 0
    while j < len(t):
        n = t[j][0]
        if j < len(a) and a[j][0].lower() == n.lower():
            a[j][2] = t[j][2]
        else:
            k = index(a, n)
            if k > j:
                del a[j:k]
            elif k < 0:
                a.insert(j, [n, t[j][1], t[j][2], 0])
        j += 1
    del a[len(t):]
lines = sys.stdin.read().split("\n")
mode, templates, actors, sheet = lines[0], [], [], None
for line in lines[1:]:
    if line in ("T", "A"):
        sheet = []
        (templates if line == "T" else actors).append(sheet)
    elif line:
        sheet.append(key(line))
for a in actors:
    if mode == "apply":
        for t in templates:
            if linked(a, t):
                apply(t, a)
    else:
        k = index(a, "baseed_field")
        link = a[k][1] if k >= 0 else ""
        for t in templates:
            if tname(t).lower() == link.lower():
                update(t, a)
    print("|".join("%s=%s=%s=%d" % tuple(e) for e in a))
)";

// Writes a sheet in the form the Python model prints, such as "a=v1=c2=3|B=v7=c0=1", so that the
// results compare as text. An empty sheet gives an empty line.
std::string fldtext(const fldsheet& sheet) {
  std::string line;
  for (const fldkey& k : sheet)
    line += (line.empty() ? "" : "|") + k.name + "=" + k.value + "=" + k.control + "=" + std::to_string(k.id);
  return line;
}

// Each round gives the same random sheets to the commands and, as text, to the model, then
// compares one line per actor. The generated names, values and controls contain no "=" or line
// break, which the text form relies on.
TEST_F(qx_baseed_templates, apply_and_update_match_the_python_list_model) {
  // A fixed seed, so a failing round comes up again on the next run.
  std::mt19937 random(115);
  const char* const names[] = {"a", "B", "c", "life", "speed"};
  const char* const links[] = {"door", "DOOR", "gate", "none"};
  auto randomsheet = [&](bool istemplate) {
    fldsheet sheet;
    // Names are drawn through a shuffled index, so no name occurs twice in a sheet. At most five
    // keys are drawn from the five names, which keeps the index in range.
    std::vector<int32_t> order = {0, 1, 2, 3, 4};
    std::shuffle(order.begin(), order.end(), random);
    // About one sheet in five gets no link key. Templates draw from the first three links, so
    // "none" occurs in actors alone and matches no template.
    if (random() % 5 != 0) sheet.push_back({"baseed_field", links[random() % (istemplate ? 3 : 4)], "", 0});
    for (int32_t i = 0, n = static_cast<int32_t>(random() % 6); i < n; ++i) {
      std::string name = names[order[static_cast<size_t>(i)]];
      // Flipping this bit changes the case of an ASCII letter: 'a' (0x61) becomes 'A' (0x41) and
      // 'B' (0x42) becomes 'b' (0x62). It works because every name starts with a letter.
      if (random() % 2) name[0] = static_cast<char>(name[0] ^ 0x20);  // the other case
      sheet.push_back({name, "v" + std::to_string(random() % 100), "c" + std::to_string(random() % 9),
                       static_cast<int32_t>(random() % 4)});
    }
    // Moves the link key from the front to the end in some sheets, so that the update also meets
    // keys standing in front of it.
    if (!sheet.empty() && random() % 3 == 0) std::swap(sheet.front(), sheet.back());
    return sheet;
  };
  for (const char* mode : {"apply", "update"})
    for (int32_t round = 0; round < 20; ++round) {
      SCOPED_TRACE(std::string(mode) + " " + std::to_string(round));
      std::ostringstream input;
      input << mode << "\n";
      std::vector<fldsheet> actors;
      for (int32_t t = 0, n = 1 + static_cast<int32_t>(random() % 3); t < n; ++t) {
        fldsheet sheet = randomsheet(true);
        // Appended in the order written to the model. That order matters, because several
        // templates may share a link and a later one then works on what an earlier one left.
        addtemplate(sheet);
        input << "T\n";
        for (const fldkey& k : sheet) input << k.name << "=" << k.value << "=" << k.control << "=" << k.id << "\n";
      }
      for (int32_t a = 0; a < 6; ++a) {
        actors.push_back(randomsheet(false));
        addactor(("x" + std::to_string(a)).c_str(), &actors.back());
        input << "A\n";
        for (const fldkey& k : actors.back())
          input << k.name << "=" << k.value << "=" << k.control << "=" << k.id << "\n";
      }
      play(0);
      if (std::string(mode) == "apply") {
        // Entry 0 applies every template to its linked actors, which is what the model's apply
        // mode does.
        fld.rows = {0};
        qx_baseed_copyfieldtoactor(level);
      } else {
        qx_baseed_updatefield(level);
      }
      stop();
      std::string got;
      for (int32_t a = 0; a < 6; ++a) got += fldtext(actorkeys(("x" + std::to_string(a)).c_str())) + "\n";
      bool ok = false;
      std::string want = qx_test_python(kFldModel, input.str(), &ok);
      // On failure the text returned by the Python run is shown, and the test stops instead of
      // comparing against it.
      ASSERT_TRUE(ok) << want;
      EXPECT_EQ(got, want);
      // The project and the lists outlive the round. Without this, templates would pile up and the
      // actor names x0 to x5 would be used twice in the level.
      fldclear();
      while (qx_base_getnbactor(level) > 0) qx_base_deleteactor(level, 0);
    }
}

}  // namespace
