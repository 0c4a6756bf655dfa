// The project field and "project.cfg": the exact text written (golden text
// written by hand from the format), the text read back into the project
// field and the templates, hand-written texts that test the reader's
// sections, and a level's field copied into a template.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_field.h"
#include "qx_mem.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"

namespace {

using keylist = std::vector<std::tuple<std::string, std::string, std::string>>;

// Flattens a field into name, value and control tuples in index order, so one comparison covers
// order, letter case and duplicate names. A null field gives an empty list, since the loop tests
// the pointer before asking for the key count.
keylist keysof(qx_tfield* f) {
  keylist out;
  for (int32_t i = 0; f && i < qx_field_getnbkey(f); ++i)
    out.emplace_back(qx_field_getindexedkeyname(f, i), qx_field_getindexedkeyvalue(f, i),
                     qx_field_getindexedkeycontrol(f, i));
  return out;
}

// Builds the field that keysof reads back as the same list. The tests hand the result to the
// editor state or compare its pointer, so each call makes a new field.
qx_tfield* fieldof(const keylist& keys) {
  qx_tfield* f = qx_field_new();
  for (const auto& [n, v, c] : keys) qx_field_insertkey(f, n.c_str(), v.c_str(), c.c_str());
  return f;
}

class qx_baseed_projectconfig : public qx_test_engine {
 protected:
  // Once set as the level being edited it goes away with the project; the pointer stays here so
  // that a test can set it again or use its field.
  qx_tbase* level = nullptr;
  void SetUp() override {
    qx_test_engine::SetUp();
    level = qx_base_new();
    // Export and import both do nothing while no level is being edited, so the tests need this
    // before they call either.
    qx_baseed_setptrbase(level);
  }
  // The level must not be freed here a second time, and the project has to go while the engine is
  // still up.
  void TearDown() override {
    qx_baseed_freeproject();  // frees the level being edited too
    qx_test_engine::TearDown();
  }
  static qx_tbaseedstate* st() { return qx_baseed_getstate(); }
  // Fills the state's template array directly, with the count and the array kept in step. A former
  // array is overwritten without being freed, so call it only when the state holds no templates:
  // once after SetUp, or again after qx_baseed_freeproject.
  static void templates(const std::vector<keylist>& list) {
    qx_tbaseedstate* s = st();
    s->nbfield = static_cast<int32_t>(list.size());
    s->field = static_cast<qx_tfield**>(qx_mem_clearalloc(list.size() * sizeof(qx_tfield*), "test", __LINE__));
    for (size_t i = 0; i < list.size(); ++i) s->field[i] = fieldof(list[i]);
  }
  // Returns the file's bytes unchanged, so comparisons also cover line ends and a missing last
  // newline.
  static std::string config() {
    std::vector<uint8_t> b = qx_test_readfile("project.cfg");
    return std::string(b.begin(), b.end());
  }
};

// Names repeat and differ in case on purpose: two "skin" keys must both survive, and "Model" and
// "BITMAP" must be grouped like their small-letter forms yet written as typed. The last "bitmap"
// is cut off from the others by "autoloadconfig" to start a second group.
const keylist kAssets = {
    {"world", "w1,worlds/w1.wld", "string"},       {"world", "w2,worlds/w2.wld", "string"},
    {"texturedir", "resources/textures/", "string"}, {"cachedtexturedir", "cache/", "string"},
    {"cachedtexturememory", "1", "bool"},          {"LEVEL0", "levels/a.bse,,", "string"},
    {"level1", "levels/b.bse", "string"},          {"model", "hero,all", "string"},
    {"skin", "models/hero.scn", "string"},         {"anim", "models/walk.scn,walk,,0,", "string"},
    {"Model", "door,level1", "string"},            {"skin", "models/door.scn", "string"},
    {"bitmap", "logo,pics/logo.tga,all", "string"}, {"BITMAP", "icon,pics/icon.tga,all", "string"},
    {"autoloadconfig", "0", "bool"},               {"bitmap", "last,pics/last.tga,all", "string"},
};

TEST_F(qx_baseed_projectconfig, the_text_written_line_by_line) {
  st()->projectfield = fieldof(kAssets);
  // The second template has no "baseed_field" key, so it has no name and is not written. The third
  // has it as its second key and in capitals, and still gives "projectfield(door)" with its keys
  // in their own order.
  templates({{{"baseed_field", "ammo", "string"}, {"count", "3", "int"}},
             {{"other", "1", "int"}},
             {{"size", "2", "float"}, {"BASEED_FIELD", "door", "string"}}});
  qx_baseed_exportprojectfield();
  // A blank line opens each run of world, cachedtexture, level or bitmap keys and comes before
  // every model key. So "w2" follows "w1" directly, "texturedir" gets no blank line, and "last"
  // gets one because "autoloadconfig" ended the bitmap run before it.
  EXPECT_EQ(config(),
            "assetfield\n"
            "\n"
            "world(\"w1,worlds/w1.wld\",\"string\")\n"
            "world(\"w2,worlds/w2.wld\",\"string\")\n"
            "texturedir(\"resources/textures/\",\"string\")\n"
            "\n"
            "cachedtexturedir(\"cache/\",\"string\")\n"
            "cachedtexturememory(\"1\",\"bool\")\n"
            "\n"
            "LEVEL0(\"levels/a.bse,,\",\"string\")\n"
            "level1(\"levels/b.bse\",\"string\")\n"
            "\n"
            "model(\"hero,all\",\"string\")\n"
            "skin(\"models/hero.scn\",\"string\")\n"
            "anim(\"models/walk.scn,walk,,0,\",\"string\")\n"
            "\n"
            "Model(\"door,level1\",\"string\")\n"
            "skin(\"models/door.scn\",\"string\")\n"
            "\n"
            "bitmap(\"logo,pics/logo.tga,all\",\"string\")\n"
            "BITMAP(\"icon,pics/icon.tga,all\",\"string\")\n"
            "autoloadconfig(\"0\",\"bool\")\n"
            "\n"
            "bitmap(\"last,pics/last.tga,all\",\"string\")\n"
            "endassetfield\n"
            "\n"
            "projectfield(ammo)\n"
            "baseed_field(\"ammo\",\"string\")\n"
            "count(\"3\",\"int\")\n"
            "endprojectfield\n"
            "\n"
            "projectfield(door)\n"
            "size(\"2\",\"float\")\n"
            "BASEED_FIELD(\"door\",\"string\")\n"
            "endprojectfield\n");
  qx_test_fuzzseed("projectcfg", "assets", qx_test_readfile("project.cfg"));

  // Read back over changed keys: names, values and controls come back in
  // order, and the templates named keep their place.
  qx_field_deleteall(st()->projectfield);
  // This key must be gone after the import, which replaces the project field's keys and does not
  // merge into them.
  qx_field_insertkey(st()->projectfield, "stale", "1", "int");
  // Only "size" changes; the name key at index 1 stays "door", so the import can still match this
  // template and put "2" back.
  qx_field_setindexedkeyvalue(st()->field[2], 0, "99");
  qx_baseed_importprojectfield();
  EXPECT_EQ(keysof(st()->projectfield), kAssets);
  ASSERT_EQ(st()->nbfield, 3);
  EXPECT_EQ(keysof(st()->field[2]), (keylist{{"size", "2", "float"}, {"BASEED_FIELD", "door", "string"}}));
  // The unnamed template was never in the file, so the import leaves it alone.
  EXPECT_EQ(keysof(st()->field[1]), (keylist{{"other", "1", "int"}}));
}

TEST_F(qx_baseed_projectconfig, values_with_quotes_read_back_as_written) {
  // A double quote inside a value is doubled, as the splitter reads it;
  // single quotes, commas and blanks stay as they are.
  const keylist keys = {{"texturedir", "a \"quoted\", dir", "string"},
                        {"model", "it's,\"all\"", "string"},
                        {"wbuildermodel", "\"", "string"},
                        {"world", "w1,plain", "string"}};
  // The value made of a single quote is the tightest case: doubled and enclosed, it is written as
  // four quotes in a row.
  st()->projectfield = fieldof(keys);
  // The control holds a quote too, as controls are escaped the same way as values.
  templates({{{"baseed_field", "greeting", "string"}, {"line", "\"a\",\"b\"", "str\"ing"}}});
  qx_baseed_exportprojectfield();
  const std::string text = config();
  EXPECT_NE(text.find("texturedir(\"a \"\"quoted\"\", dir\",\"string\")\n"), std::string::npos) << text;
  EXPECT_NE(text.find("line(\"\"\"a\"\",\"\"b\"\"\",\"str\"\"ing\")\n"), std::string::npos) << text;
  qx_test_fuzzseed("projectcfg", "quoted values", qx_test_readfile("project.cfg"));
  qx_field_deleteall(st()->projectfield);
  // Changes the "line" key and leaves the name key at index 0, by which the import finds the
  // template.
  qx_field_setindexedkeyvalue(st()->field[0], 1, "changed");
  qx_baseed_importprojectfield();
  EXPECT_EQ(keysof(st()->projectfield), keys);
  ASSERT_EQ(st()->nbfield, 1);
  EXPECT_EQ(keysof(st()->field[0]),
            (keylist{{"baseed_field", "greeting", "string"}, {"line", "\"a\",\"b\"", "str\"ing"}}));
}

TEST_F(qx_baseed_projectconfig, without_a_project_field_or_a_level) {
  // SetUp leaves the project field null, which is written as an empty section without blank lines.
  qx_baseed_exportprojectfield();
  EXPECT_EQ(config(), "assetfield\nendassetfield\n");
  // Without a level being edited neither writes nor reads.
  qx_test_writefile("project.cfg", qx_test_bytes("assetfield\nx(\"1\",\"int\")\nendassetfield"));
  // The key differs from the file's "x", and the file lacks a last newline that an export would
  // add, so a write or a read would show in the checks below.
  st()->projectfield = fieldof({{"kept", "1", "int"}});
  qx_baseed_setptrbase(nullptr);
  qx_baseed_exportprojectfield();
  qx_baseed_importprojectfield();
  EXPECT_EQ(config(), "assetfield\nx(\"1\",\"int\")\nendassetfield");
  EXPECT_EQ(keysof(st()->projectfield), (keylist{{"kept", "1", "int"}}));
  // Set again so that TearDown frees the level along with the project.
  qx_baseed_setptrbase(level);
}

TEST_F(qx_baseed_projectconfig, the_reader_goes_by_sections_and_ignores_the_rest) {
  // Each case starts from a project field holding "old" and one template, "ammo"; the last two
  // members are what must stand after the import.
  struct readcase {
    const char* name;
    const char* text;
    keylist project;                 // the project field after
    std::vector<keylist> templates;  // the templates after
  };
  const keylist ammo = {{"baseed_field", "ammo", "string"}};
  // Keys take effect only at a section's end line, so an open section changes nothing. In the case
  // ending with "z", the empty "ammo" section first clears that template, then "endprojectfield"
  // stores the assetfield's keys in it: the template becomes just "z" and the project field keeps
  // "old".
  const readcase cases[] = {
      {"keys outside a section, unmatched ends, comments and CR",
       "stray(\"1\",\"int\")\r\nendassetfield\r\n; comment\r\nassetfield\r\na(\"1\",\"int\")\r\n\r\n"
       "b(\"x,y\",'string')\r\nendassetfield\r\nendprojectfield",
       {{"a", "1", "int"}, {"b", "x,y", "string"}},
       {ammo}},
      {"a section left open is dropped", "assetfield\na(\"1\",\"int\")", {{"old", "0", "int"}}, {ammo}},
      {"a second assetfield starts over", "assetfield\na(\"1\",\"int\")\nASSETFIELD\nb(\"2\",\"int\")\nendassetfield",
       {{"b", "2", "int"}},
       {ammo}},
      {"a template found by name, ignoring case",
       "projectfield(AMMO)\nbaseed_field(\"ammo\",\"string\")\nn(\"5\",\"int\")\nendprojectfield",
       {{"old", "0", "int"}},
       {{{"baseed_field", "ammo", "string"}, {"n", "5", "int"}}}},
      {"a template of a new name is added",
       "projectfield(door)\nbaseed_field(\"door\",\"string\")\nendprojectfield",
       {{"old", "0", "int"}},
       {ammo, {{"baseed_field", "door", "string"}}}},
      {"a section without a name is skipped", "projectfield()\nx(\"1\",\"int\")\nendprojectfield",
       {{"old", "0", "int"}},
       {ammo}},
      {"assetfield closed by endprojectfield goes to the latest template",
       "projectfield(ammo)\nendprojectfield\nassetfield\nz(\"9\",\"int\")\nendprojectfield",
       {{"old", "0", "int"}},
       {{{"z", "9", "int"}}}},
      {"assetfield closed by endprojectfield with no template before is dropped",
       "assetfield\nz(\"9\",\"int\")\nendprojectfield",
       {{"old", "0", "int"}},
       {ammo}},
  };
  for (const readcase& c : cases) {
    SCOPED_TRACE(c.name);
    // Frees the previous round's level, field and templates, the first time those of SetUp, so a
    // new level has to be made and set before the import.
    qx_baseed_freeproject();
    level = qx_base_new();
    qx_baseed_setptrbase(level);
    st()->projectfield = fieldof({{"old", "0", "int"}});
    templates({ammo});
    qx_test_writefile("project.cfg", qx_test_bytes(c.text));
    qx_test_fuzzseed("projectcfg", c.name, qx_test_readfile("project.cfg"));
    qx_baseed_importprojectfield();
    EXPECT_EQ(keysof(st()->projectfield), c.project);
    // Stops the whole test on a wrong count, as the loop below would index past the templates.
    ASSERT_EQ(st()->nbfield, static_cast<int32_t>(c.templates.size()));
    for (size_t i = 0; i < c.templates.size(); ++i) EXPECT_EQ(keysof(st()->field[i]), c.templates[i]) << i;
  }
}

TEST_F(qx_baseed_projectconfig, a_levels_field_replaces_the_template_of_its_name) {
  // The name is looked up under "qx_baseed_field", so the second template, which has
  // "baseed_field", is no match. The third does match but stays, because only the first match is
  // replaced.
  templates({{{"qx_baseed_field", "Guard", "string"}, {"old", "1", "int"}},
             {{"baseed_field", "guard", "string"}},
             {{"qx_baseed_field", "guard", "string"}, {"second", "1", "int"}}});
  // A level may come without a field; one is then made and given to it.
  qx_tfield* f = qx_base_getfield(level);
  if (!f) {
    f = qx_field_new();
    qx_base_setfield(level, f);
  }
  qx_field_deleteall(f);
  const keylist mine = {{"qx_baseed_field", "guard", "string"}, {"hp", "10", "int"}, {"name", "a,b", "string"}};
  for (const auto& [n, v, c] : mine) qx_field_insertkey(f, n.c_str(), v.c_str(), c.c_str());
  EXPECT_EQ(qx_baseed_exportbasefield(level), 3);
  // The first template of that name (case ignored) went; the copy is last.
  ASSERT_EQ(st()->nbfield, 3);
  // With the first template gone the other two move down one place, and the copy takes index 2.
  EXPECT_EQ(keysof(st()->field[0]), (keylist{{"baseed_field", "guard", "string"}}));
  EXPECT_EQ(keysof(st()->field[1]), (keylist{{"qx_baseed_field", "guard", "string"}, {"second", "1", "int"}}));
  EXPECT_EQ(keysof(st()->field[2]), mine);
  EXPECT_EQ(qx_baseed_exportbasefield(nullptr), 0);
}

TEST_F(qx_baseed_projectconfig, editing_an_empty_project_field_leaves_none_and_help_prints_its_lines) {
  // The field editor's take-over answers as a user leaving it unchanged.
  qx_test_hook editor("qx_winbox_fieldcb", +[]() -> void* { return qx_plugin_callbackgetvoidparameter(0); });
  qx_baseed_projecteditfield();
  EXPECT_EQ(qx_baseed_projectgetfield(), nullptr);
  qx_tfield* f = fieldof({{"a", "1", "int"}});
  qx_baseed_projectsetfield(f);
  // Setting null is ignored: the field set before stays.
  qx_baseed_projectsetfield(nullptr);
  EXPECT_EQ(qx_baseed_projectgetfield(), f);
  qx_baseed_projecteditfield();
  EXPECT_EQ(qx_baseed_projectgetfield(), f);
  // Static because a lambda passed as a plain function pointer cannot capture locals; it is reset
  // below since it keeps its value if the test runs again in the same process.
  static int32_t windows = 0;
  windows = 0;
  // The comma counts the call and still returns 0.
  qx_test_hook shown("qx_winbox_consolcb", +[]() -> int32_t { return ++windows, 0; });
  std::vector<std::string> printed = qx_test_printed(qx_baseed_projectfieldassethelp);
  ASSERT_EQ(printed.size(), 20u);
  EXPECT_EQ(printed[0], "");
  EXPECT_EQ(printed[1], "Field asset quick help.");
  EXPECT_EQ(printed[11],
            "- autoloadconfig(flag) -> Automatic load and save configurations files (relative to the project, "
            "flag=0 for off, flag=1 for on)");
  EXPECT_EQ(printed[19], "- bitmap(bitmapname,bitmapfile,forceflag[all;basename]) -> Bitmap name, file location and "
                         "forceflag");
  // The window is brought up once for the whole help, not once for each of its 20 lines.
  EXPECT_EQ(windows, 1);
}

}  // namespace
