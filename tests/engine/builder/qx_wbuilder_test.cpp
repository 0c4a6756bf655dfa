// The world builder's grid: the WBUI file both ways with the Python writer
// and reader (older versions converted, hostile sizes and counts), the
// editor's file commands, and the editing operations with the stock
// dialogs answered by the toolkit's hooks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_bitmap.h"
#include "qx_file.h"
#include "qx_kesbind.h"
#include "qx_light.h"
#include "qx_obj3d.h"
#include "qx_obj3drec.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_test_builder.h"
#include "qx_test_chunks3d.h"
#include "qx_test_scn3d.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_test_handles.h"
#include "qx_test_importer.h"
#include "qx_test_kes.h"
#include "qx_test_limnar.h"
#include "qx_test_python.h"
#include "qx_wbuilder.h"
#include "qx_xarray.h"

namespace {

// Floats go through the helper shared with the other chunk tests, so that these lines can be
// compared as text with those of the Python reader.
std::string wbtesthex(float v) { return qx_test_chunks3dhex(v); }

// A block's 89 values in file order.
std::vector<int32_t> wbtestwords(const qx_twbuilderblock& b) {
  // The count adds up as 3 leading values, 4 surfaces of 13 (a channel count, then 4 textures, 4
  // shaders and 4 colours), 2 for the floor, 4 single values and 4 models of 7: 3 + 52 + 2 + 4 +
  // 28 = 89.
  std::vector<int32_t> w = {b.flags, b.ceilprim, b.ceilheight};
  auto surface = [&w](const qx_twbuildersurface& s) {
    w.push_back(s.nbchannel);
    for (int32_t t : s.texture) w.push_back(t);
    for (int32_t t : s.shader) w.push_back(t);
    // Colours are printed signed like the other words: 0xFFFFFFFF appears as -1. The Python side
    // has to use the same form for the lines to match.
    for (uint32_t c : s.color) w.push_back(static_cast<int32_t>(c));
  };
  // The order is that of the file, with floorprim and floorheight between the ceiling and floor
  // surfaces. Moving a line here shifts the words that follow and breaks the comparison with
  // Python for each block.
  surface(b.ceil);
  surface(b.ceilwall);
  w.push_back(b.floorprim);
  w.push_back(b.floorheight);
  surface(b.floor);
  surface(b.floorwall);
  for (int32_t v : {b.sector, b.portal, b.portalsize, b.collisionid}) w.push_back(v);
  // Grouped by model slot: the seven values of slot 0, then those of slot 1, and so on, not all
  // indexes first.
  for (int32_t k = 0; k < 4; ++k)
    for (int32_t v : {b.modelindex[k], b.modelposx[k], b.modelposy[k], b.modelposz[k], b.modelangx[k],
                      b.modelangy[k], b.modelangz[k]})
      w.push_back(v);
  return w;
}

// The grid in the lines of the Python reader (the version as given).
std::vector<std::string> wbtestlines(int32_t version) {
  // Turns the loaded state into text, so that two grids, or a grid and the Python listing, can be
  // compared as lists of strings. The version is handed in by the caller, not taken from the
  // state.
  const qx_twbuilder* s = qx_wbuilder_getstate();
  std::vector<std::string> out = {"version " + std::to_string(version), "flags " + std::to_string(s->flags),
                                  "pos " + std::to_string(s->posx) + " " + std::to_string(s->posy) + " " +
                                      std::to_string(s->posz),
                                  "grid " + std::to_string(s->nbblockx) + " " + std::to_string(s->nbblocky) + " " +
                                      wbtesthex(s->blocksize)};
  // A grid can be absent while bitmaps, models and lights are there, so the block pointer is
  // tested before the counts are used. Blocks are numbered row by row: with 2 columns, block 2 is
  // x = 0, y = 1.
  for (int32_t i = 0; s->block && i < s->nbblockx * s->nbblocky; ++i) {
    std::string line = "block " + std::to_string(i);
    for (int32_t w : wbtestwords(s->block[i])) line += " " + std::to_string(w);
    out.push_back(line);
  }
  out.push_back("bitmaps " + std::to_string(s->nbbitmap));
  for (int32_t k = 0; k < s->nbbitmap; ++k) out.push_back("bitmap " + std::to_string(k) + " " + qx_test_builderpicture(s->bitmap[k]));
  out.push_back("models " + std::to_string(s->nbmodel));
  // A model slot may be empty; it still gets a line, "none", so that the later models keep their
  // numbers.
  for (int32_t k = 0; k < s->nbmodel; ++k)
    out.push_back("model " + std::to_string(k) + " " + (s->model[k] ? qx_scn3d_getname(s->model[k]) : "none"));
  // The instance array itself may not exist; that is printed as 0 instances.
  const int32_t n = s->instance ? qx_xarray_getnbcell(s->instance) : 0;
  out.push_back("instances " + std::to_string(n));
  for (int32_t k = 0; k < n; ++k) {
    const auto* in = static_cast<qx_twbuilderinstance*>(qx_xarray_getcell(s->instance, k, 0));
    out.push_back("instance " + std::to_string(k) + " " + in->name + " " + std::to_string(in->model) + " " +
                  wbtesthex(in->posx) + " " + wbtesthex(in->posy) + " " + wbtesthex(in->posz) + " " +
                  std::to_string(in->angx) + " " + std::to_string(in->angy) + " " + std::to_string(in->angz));
  }
  out.push_back("lights " + std::to_string(s->nblight));
  for (int32_t k = 0; k < s->nblight; ++k) {
    const qx_tlight& l = s->light[k];
    // Listing the grid also checks each light: its current x and z must equal its first position.
    // These checks therefore run wherever the lines are taken, not just in the round trip.
    EXPECT_EQ(l.x, l.firstx);
    EXPECT_EQ(l.z, l.firstz);
    out.push_back("light " + std::to_string(k) + " " + l.name + " " + std::to_string(l.flags) + " " +
                  wbtesthex(l.firstx) + " " + wbtesthex(l.firsty) + " " + wbtesthex(l.firstz) + " " +
                  wbtesthex(l.radius) + " " + std::to_string(l.red) + " " + std::to_string(l.green) + " " +
                  std::to_string(l.blue));
  }
  return out;
}

bool wbtestempty() {
  // Says whether the state holds nothing: no arrays, the counts tested here at 0, and no flags, so
  // edition mode is off too. The test of hostile files hands it to the shared case runner.
  const qx_twbuilder* s = qx_wbuilder_getstate();
  return !s->block && !s->bitmap && !s->model && !s->light && !s->instance && s->nbblockx == 0 &&
         s->nbbitmap == 0 && s->nbmodel == 0 && s->nblight == 0 && s->flags == 0;
}

// Installs the builder for one scope. The tests declare it after the folder and the script state,
// so it is uninstalled before those two go, also when an ASSERT leaves the test early.
struct wbtestfresh {
  wbtestfresh() { qx_wbuilder_install(); }
  ~wbtestfresh() { qx_wbuilder_uninstall(); }
};

}  // namespace

TEST(qx_wbuilder, wbui_both_ways_with_the_python_writer_and_reader) {
  qx_test_folder dir;
  qx_test_kesfresh fresh;
  wbtestfresh state;
  const struct {
    const char* fixture;
    int32_t version;
  } rows[] = {{"full", 5977}, {"v4614", 4614}, {"v5000", 5000}, {"v5375", 5375},
              {"v4863", 4863}, {"novers", 0},   {"nogrid", 5977}};
  // Each round has Python write the file, the engine load it and Python read the same file again;
  // the two listings must agree. The Python reader must therefore apply the same conversions and
  // checks as the load. The files stay in the folder, and full.wbr is used again after the loop.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fixture);
    const std::string file = std::string(row.fixture) + ".wbr";
    qx_test_builderpython({"wbui-write", row.fixture, file});
    qx_test_fuzzseed("wbui", row.fixture, qx_test_readfile(file));
    const std::vector<std::string> python = qx_test_chunks3dlines(qx_test_builderpython({"wbui-read", file}));
    // The console must stay empty: loading an older version is no reason for a message.
    EXPECT_TRUE(qx_test_console([&] { qx_wbuilder_load(file.c_str()); }).empty());
    EXPECT_EQ(wbtestlines(row.version), python);
    // The load ran the check: the instance of model 2 is gone, the negative
    // texture entries read 0.
    const qx_twbuilder* s = qx_wbuilder_getstate();
    ASSERT_NE(s->instance, nullptr);
    // Without a grid the instances still load and are still checked, but there are no blocks for
    // the lookups below.
    if (std::string(row.fixture) == "nogrid") {
      EXPECT_EQ(s->block, nullptr);
      EXPECT_EQ(qx_xarray_getnbcell(s->instance), 2);
      continue;
    }
    EXPECT_EQ(qx_xarray_getnbcell(s->instance), 2);
    // The grid is 2 wide and 3 high, and a block's index is y * 2 + x, so (0, 1) is block 2. One
    // step past either edge, x = 2 or y = 3, gives null and not a neighbouring block.
    EXPECT_EQ(qx_wbuilder_getblock(1, 0), &s->block[1]);
    EXPECT_EQ(qx_wbuilder_getblock(0, 1), &s->block[2]);
    EXPECT_EQ(qx_wbuilder_getblock(2, 0), nullptr);
    EXPECT_EQ(qx_wbuilder_getblock(0, 3), nullptr);
  }

  // Version tables spelled out: 5000 maps 24 and 28 to 27 and 35 to 12;
  // up to 4614 the first table; 5976 on, unchanged.
  qx_wbuilder_load("full.wbr");
  // The pointer stays good across the saves and loads that follow, because the state is one object
  // whose contents are replaced. Pointers to blocks must be fetched again after a load.
  qx_twbuilder* s = qx_wbuilder_getstate();
  // Values that the conversion of older versions would change. After a save and a load at the
  // current version, 24 must still be 24; a 27 would mean that the table for old files had been
  // applied.
  const int32_t stored[4] = {24, 28, 35, -1};
  for (int32_t k = 0; k < 4; ++k) s->block[0].floor.shader[k] = stored[k];
  s->block[0].flags = 0x4C00 | 0x1003;
  // The red, green and blue parts are chosen to differ from white, so that losing them shows:
  // 0x80123456 comes back as 0x80FFFFFF.
  s->block[0].floor.color[1] = 0x80123456u;
  ASSERT_EQ(qx_wbuilder_save("again.wbr"), 0);
  qx_wbuilder_load("again.wbr");
  EXPECT_EQ(s->block[0].floor.shader[0], 24);
  EXPECT_EQ(s->block[0].floor.color[1], 0x80FFFFFFu) << "only the alpha byte survives";
  EXPECT_EQ(qx_test_chunks3dlines(qx_test_builderpython({"wbui-read", "again.wbr"})), wbtestlines(5977));

  // A save then load gives every stored field back.
  const std::vector<std::string> before = wbtestlines(5977);
  ASSERT_EQ(qx_wbuilder_save("third.wbr"), 0);
  // Emptied first, so that what is compared next can come from the file and not from the grid
  // still in memory.
  qx_wbuilder_free();
  qx_wbuilder_load("third.wbr");
  EXPECT_EQ(wbtestlines(5977), before);
}

TEST(qx_wbuilder, version_tables_convert_old_shaders_flags_and_colours) {
  qx_test_folder dir;
  qx_test_kesfresh fresh;
  wbtestfresh state;
  // The fixture's block 0 floor channel shaders are stored as written; the
  // python writer builds them, the engine converts them.
  struct row {
    const char* fixture;
    int32_t in, out;
  };
  // shader of block b floor channel k is (b * 7 + k * 5 + 31) % 40 - 2
  auto stored = [](int32_t b, int32_t k) { return (b * 7 + k * 5 + 31) % 40 - 2; };
  // The expected conversion, worked out apart from the engine. Block 0 holds 29, 34, -1 and 4: up
  // to version 4614 these become 12, 12, 12 and 8; at version 5000 they become 31, 32, 12 and 5;
  // from 5976 on they stay. Whatever falls outside a table becomes 12.
  auto expect = [](int32_t s, int32_t version) {
    // Some old values share a result, such as 9 and 10, which both give 18. A conversion therefore
    // cannot be undone, and it must run once, on the version read from the file.
    static const int32_t old[] = {2, 3, 4, 7, 8, 9, 12, 13, 14, 18, 18, 19, 20, 21, 25, 25, 16, 19};
    static const int32_t middle[] = {0,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 18, 19,
                                     20, 21, 22, 23, 25, 26, 27, 28, 29, 30, 27, 31, 32, 33, 34, 35, 32};
    if (version >= 5976) return s;
    if (version <= 4614) return s >= 0 && s < 18 ? old[s] : 12;
    return s >= 0 && s < 35 ? middle[s] : 12;
  };
  // "novers" carries version 0, which falls in the oldest range and so takes the first table.
  for (const auto& [fixture, version] : std::vector<std::pair<std::string, int32_t>>{
           {"v4614", 4614}, {"v5000", 5000}, {"full", 5977}, {"novers", 0}}) {
    SCOPED_TRACE(fixture);
    qx_test_builderpython({"wbui-write", fixture, fixture + ".wbr"});
    qx_wbuilder_load((fixture + ".wbr").c_str());
    const qx_twbuilder* s = qx_wbuilder_getstate();
    // All 6 blocks with 4 channels each, 24 values per file, so that many entries of each table
    // are met and not just one.
    for (int32_t b = 0; b < 6; ++b)
      for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(s->block[b].floor.shader[k], expect(stored(b, k), version)) << b << k;
    // Refmap and mirrormap bits (0x4C00 in odd blocks) cleared up to 5375.
    EXPECT_EQ(s->block[1].flags & 0x4C00, version <= 5375 ? 0 : 0x4C00);
    // Channel 0 white up to 4863; the others keep their alpha only.
    EXPECT_EQ(s->block[0].floor.color[0], version <= 4863 ? 0xFFFFFFFFu : (s->block[0].floor.color[0] | 0x00FFFFFF));
    EXPECT_EQ(s->block[0].floor.color[1] & 0x00FFFFFFu, 0x00FFFFFFu);
  }
  // Checks the test's own table against three conversions written out by hand, so that a slip in
  // the long list would not go unseen. 35 is one past its last entry.
  EXPECT_EQ(expect(24, 5000), 27);
  EXPECT_EQ(expect(28, 5000), 27);
  EXPECT_EQ(expect(35, 5000), 12);
}

TEST(qx_wbuilder, hostile_files_leave_the_grid_as_it_was_and_one_line) {
  qx_test_folder dir;
  qx_test_kesfresh fresh;
  wbtestfresh state;
  // The shared runner gets the name of the Python command that writes the cases, the way to free
  // and load a grid, the test for an empty state and the listing. It returns how many cases it
  // went through.
  const int32_t seen = qx_test_buildercases({"wbui-cases", ".wbr", "wbui", qx_wbuilder_free,
                                              [](const char* f) { qx_wbuilder_load(f); }, wbtestempty,
                                              [] { return wbtestlines(5977); }});
  // The count guards against an empty run: if no case files were written, the runner would have
  // nothing to fail on.
  EXPECT_EQ(seen, 9);

  // A refused file leaves a grid that was there whole, never a part of the
  // refused one.
  qx_test_builderpython({"wbui-write", "full", "full.wbr"});
  qx_wbuilder_load("full.wbr");
  const std::vector<std::string> full = wbtestlines(5977);
  // Makes sure that there is a real grid to lose; comparing one nearly empty listing with another
  // would prove little.
  ASSERT_GT(full.size(), 10u);
  // These files were written by the cases run above, so this part must come after it. Each has a
  // count that is too large or negative in a different place, some of them after the blocks, where
  // part of the new grid could already have been taken over.
  for (const char* name : {"hugebitmaps", "hugegrid", "hugeinstances", "hugelights", "negativegrid", "negativemodels"}) {
    const std::string file = std::string(name) + ".wbr";
    EXPECT_EQ(qx_test_console([&] { qx_wbuilder_load(file.c_str()); }),
              std::vector<std::string>{"qx_wbuilder_loadchunck() error: [WBUI] corrupt!"})
        << name;
    // Compared after each file with nothing reloaded between, so the same grid has to last through
    // all six.
    EXPECT_EQ(wbtestlines(5977), full) << name;
  }

  // A file without WBUI leaves the grid as it was; a missing or empty file
  // says nothing.
  EXPECT_EQ(qx_test_console([&] { qx_wbuilder_load("nowbui.wbr"); }).size(), 1u);
  // The width of 2 and the two bitmaps checked at the end are still those of full.wbr.
  EXPECT_EQ(qx_wbuilder_getstate()->nbblockx, 2);
  qx_test_writefile("empty.wbr", {});
  for (const char* name : {"missing.wbr", "empty.wbr"})
    EXPECT_TRUE(qx_test_console([&] { qx_wbuilder_load(name); }).empty()) << name;
  EXPECT_EQ(qx_wbuilder_getstate()->nbbitmap, 2);
}

TEST(qx_wbuilder, failed_save_says_so_and_keeps_the_old_file) {
  qx_test_folder dir;
  qx_test_kesfresh fresh;
  wbtestfresh state;
  // The folder does not exist, so the file cannot be opened. The save must return -1 and print two
  // lines: its own message and then the path with the system's reason.
  const std::vector<std::string> said = qx_test_console([&] { EXPECT_EQ(qx_wbuilder_save("nofolder/x.wbr"), -1); });
  EXPECT_EQ(said, (std::vector<std::string>{"qx_wbuilder_save() error: file not written:",
                                            "nofolder/x.wbr: No such file or directory"}));
  // The size of a file that does not exist reads as 0, which is how these tests ask whether a file
  // is there.
  EXPECT_EQ(qx_file_getsize("nofolder/x.wbr"), 0);
}

// ---- Editing operations, the dialogs answered by hooks ----

namespace {

// What the hooks answer and what they saw. The queues are used up from the front, and an empty one
// answers as Cancel, which is what ends the operations that ask again and again. A test fills the
// queues, runs the operation and then compares the recorded lists.
struct wbtestanswers {
  std::deque<int32_t> numbers;  // -1: cancelled
  std::deque<int32_t> rows;
  std::deque<std::string> paths;
  std::vector<std::string> texts;
  std::vector<std::string> titles;
  std::vector<std::vector<std::string>> lists;
  std::vector<std::string> requests;
  std::vector<std::string> filters;  // the file selectors' type filters
  std::string into;                  // the folder the file selector leaves the user in
  int32_t consoles = 0;              // console windows run
};
// Global because the hooks are plain functions without an argument of their own. The fixture
// replaces it before each test, or answers left over would reach the next one.
wbtestanswers wbhooks;

// Answers a number dialog. Parameter 1 holds the value; leaving it alone is how a cancel keeps the
// dialog's default. Parameters 2 and 3 must be 1 and 65536 on each call, so an operation asking
// with other values fails here.
int32_t wbtestmodify() {
  wbhooks.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  EXPECT_EQ(qx_plugin_callbackgetintparameter(2), 1);
  EXPECT_EQ(qx_plugin_callbackgetintparameter(3), 65536);
  const int32_t v = wbhooks.numbers.empty() ? -1 : wbhooks.numbers.front();
  if (!wbhooks.numbers.empty()) wbhooks.numbers.pop_front();
  if (v >= 0) qx_plugin_callbacksetintparameter(1, v);
  return 0;
}

// Answers a list dialog with a row number, or with -1 for Cancel when no answer is left. The rows
// are recorded before the answer, so a cancelled list is counted in the lists as well.
int32_t wbtestselect() {
  wbhooks.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  wbhooks.lists.push_back(qx_test_selectrows());
  qx_plugin_callbacksetintparameter(1, 0);
  if (wbhooks.rows.empty()) return -1;
  const int32_t row = wbhooks.rows.front();
  wbhooks.rows.pop_front();
  return row;
}

// Answers the file selector by writing the path into the caller's buffer; an empty path stands for
// Cancel.
int32_t wbtestfile() {
  wbhooks.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  wbhooks.filters.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1)));
  // Moving through folders in the selector changes the current directory.
  if (!wbhooks.into.empty()) {
    EXPECT_EQ(chdir(wbhooks.into.c_str()), 0);
  }
  auto* path = static_cast<char*>(qx_plugin_callbackgetvoidparameter(2));
  const std::string answer = wbhooks.paths.empty() ? "" : wbhooks.paths.front();
  if (!wbhooks.paths.empty()) wbhooks.paths.pop_front();
  qx_str_copy(path, answer.c_str());
  return 0;
}

// Records the text offered and leaves it as it is, like a user who accepts the proposed name. The
// tests can thus see the default name in texts.
int32_t wbteststring() {
  wbhooks.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  auto* text = static_cast<char*>(qx_plugin_callbackgetvoidparameter(1));
  wbhooks.texts.emplace_back(text);
  return 0;
}

int32_t wbtestrequest() {
  wbhooks.requests.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  return 0;
}

// Registered for two hooks, the console and the showing of it, so the count covers both.
int32_t wbtestconsol() {
  ++wbhooks.consoles;
  return 0;
}

// A scene of one object of one triangle, named.
qx_tscn3d* wbtestscene(const char* name, const char* object = "box") {
  // The caller owns the scene until it is saved and freed or put into a model slot. It has a real
  // triangle, so that it is a complete scene when written to a file and loaded again.
  qx_tscn3d* s = qx_scn3d_new();
  qx_scn3d_setname(s, name);
  const int32_t o = qx_test_scn3dobject(s, object);
  qx_test_scn3dface(s, o, {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}});
  return s;
}

}  // namespace

class qx_wbuilderedit : public qx_test_dialog {
 protected:
  qx_test_folder folder;
  std::vector<std::unique_ptr<qx_test_hook>> registered;
  void SetUp() override {
    // The dialog fixture is set up first and the hooks last. TearDown drops the hooks before the
    // dialog fixture ends, since they belong to the toolkit it brought up.
    qx_test_dialog::SetUp();
    wbhooks = wbtestanswers{};
    qx_wbuilder_install();
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_modifycb", wbtestmodify));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_selectcb", wbtestselect));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_fileselectcb", wbtestfile));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_stringmodifycb", wbteststring));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_requestcb", wbtestrequest));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_consolcb", wbtestconsol));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_showconsolcb", wbtestconsol));
  }
  void TearDown() override {
    qx_wbuilder_uninstall();
    registered.clear();
    qx_test_dialog::TearDown();
  }
  static qx_twbuilder* s() { return qx_wbuilder_getstate(); }
  // A grid of x by y fresh blocks through the dialogs.
  static void grid(int32_t x, int32_t y) {
    // Assigning replaces what was left in the queue: width, height and block size, in the order
    // the dialogs ask. The three titles this records come first in wbhooks.titles, which matters
    // to tests that index it.
    wbhooks.numbers = {x, y, 256};
    qx_wbuilder_new();
  }
  static void addbitmaps(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      // The count and the array are passed by address because inserting changes both. The returned
      // address is that of the new cell, so it must be filled at once and not kept past the next
      // insert.
      auto** cell = static_cast<qx_tbitmap**>(qx_array_insertcellend(
          &s()->nbbitmap, reinterpret_cast<void**>(&s()->bitmap), sizeof(qx_tbitmap*), "test", 0));
      *cell = qx_bitmap_create(("b" + std::to_string(i)).c_str(), 4, 4, 24);
    }
  }
  static void addmodels(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      // Appends to the model array in the same way. The scenes are named m0, m1 and so on, which
      // is how the lists and the files are matched later.
      auto** cell = static_cast<qx_tscn3d**>(qx_array_insertcellend(
          &s()->nbmodel, reinterpret_cast<void**>(&s()->model), sizeof(qx_tscn3d*), "test", 0));
      *cell = wbtestscene(("m" + std::to_string(i)).c_str());
    }
  }
  static void addinstance(const char* name, int32_t model) {
    // Needs the instance array that making a grid provides, so grid() must have run. The cell is
    // cleared before the name is copied, which leaves positions and angles at 0.
    auto* in = static_cast<qx_twbuilderinstance*>(qx_xarray_insertcellend(s()->instance, "test", 0));
    *in = qx_twbuilderinstance{};
    qx_str_copy(in->name, name);
    in->model = model;
  }
  static std::vector<int32_t> instancemodels() {
    std::vector<int32_t> out;
    // Lists the model numbers in instance order, so one comparison shows both which instances were
    // removed and how the rest were renumbered.
    for (int32_t i = 0; i < qx_xarray_getnbcell(s()->instance); ++i)
      out.push_back(static_cast<qx_twbuilderinstance*>(qx_xarray_getcell(s()->instance, i, 0))->model);
    return out;
  }
};

TEST_F(qx_wbuilderedit, new_grids_and_the_size_limit) {
  // Cancelled three times: 256 x 256 blocks of 256.0 in edition mode, each
  // block fresh.
  qx_wbuilder_new();
  EXPECT_EQ(wbhooks.titles, (std::vector<std::string>{"Grid block x", "Grid block y", "Grid block size"}));
  EXPECT_EQ(s()->nbblockx, 256);
  EXPECT_EQ(s()->nbblocky, 256);
  EXPECT_EQ(s()->blocksize, 256.0f);
  EXPECT_EQ(s()->flags, QX_WBUILDER_EDITION);
  ASSERT_NE(s()->instance, nullptr);
  // The last block of the grid, so the fresh values must have been written right to the end.
  const qx_twbuilderblock& b = *qx_wbuilder_getblock(255, 255);
  EXPECT_EQ(b.floor.nbchannel, 1);
  EXPECT_EQ(b.ceilwall.shader[3], 19);
  EXPECT_EQ(b.floorwall.color[2], 0xFFFFFFFFu);
  EXPECT_EQ(b.modelindex[3], -1);
  EXPECT_EQ(b.collisionid, 1);
  EXPECT_EQ(b.flags, 0);

  // 65536 x 65536 once wrapped to no blocks; now it is refused by name.
  struct row {
    int32_t x, y;
    bool refused;
  };
  // The limit lies exactly at 1024 * 1024 = 1,048,576 blocks, which is accepted, while 1024 * 1025
  // = 1,049,600 is refused. 65536 * 65536 is 2 to the power 32, which is 0 in 32 bits, so the
  // limit must be checked before the product can wrap.
  for (const row& r : {row{65536, 65536, true}, row{1024, 1025, true}, row{1024, 1024, false}}) {
    SCOPED_TRACE(std::to_string(r.x) + "x" + std::to_string(r.y));
    wbhooks.numbers = {r.x, r.y, 8};
    const std::vector<std::string> said = qx_test_console([] { qx_wbuilder_new(); });
    if (!r.refused) {
      EXPECT_TRUE(said.empty());
      EXPECT_EQ(s()->nbblockx * s()->nbblocky, r.x * r.y);
      continue;
    }
    EXPECT_EQ(said, (std::vector<std::string>{"World builder grid too large: " + std::to_string(r.x) + "x" +
                                              std::to_string(r.y)}));
    // A refused size leaves no grid at all, not the one from before. This differs from a refused
    // load, which keeps the old grid.
    EXPECT_EQ(s()->block, nullptr);
    EXPECT_EQ(s()->nbblockx, 0);
    EXPECT_EQ(s()->nbblocky, 0);
  }
}

TEST_F(qx_wbuilderedit, check_repairs_references) {
  grid(2, 1);
  addbitmaps(2);
  addmodels(1);
  qx_twbuilderblock* b = qx_wbuilder_getblock(1, 0);
  // With 2 bitmaps the valid textures are 0 and 1, so -1 and 2 are the nearest wrong values on
  // either side and both become 0. With 1 model, index 1 is already too high. A bad model index
  // becomes -1, meaning none, because 0 would place a model.
  b->floor.texture[0] = -1;
  b->floor.texture[1] = 2;
  b->ceil.texture[3] = 1;
  b->modelindex[0] = -2;
  b->modelindex[1] = 1;
  b->modelindex[2] = 0;
  addinstance("a", 0);
  // Two bad instances next to each other: a loop that moves on after removing one would step over
  // the second.
  addinstance("b", 1);
  addinstance("c", -1);
  addinstance("d", 0);
  // The four references repaired in the block are not part of this number.
  EXPECT_EQ(qx_wbuilder_check(), 2);
  EXPECT_EQ(b->floor.texture[0], 0);
  EXPECT_EQ(b->floor.texture[1], 0);
  EXPECT_EQ(b->ceil.texture[3], 1);
  EXPECT_EQ(b->modelindex[0], -1);
  EXPECT_EQ(b->modelindex[1], -1);
  EXPECT_EQ(b->modelindex[2], 0);
  EXPECT_EQ(instancemodels(), (std::vector<int32_t>{0, 0}));
}

TEST_F(qx_wbuilderedit, a_map_picture_fills_the_blocks) {
  struct row {
    const char* what;
    int32_t bitmaps, bitpixel, w, h;
    bool applied;
  };
  // The last row has the same 8 pixels as the grid has blocks, but 2 wide and 4 high, so width and
  // height must each match and not just the total.
  const row rows[] = {{"the example", 2, 8, 4, 2, true},
                      {"one bitmap", 1, 8, 4, 2, false},
                      {"not 8 bits", 2, 24, 4, 2, false},
                      {"other size", 2, 8, 2, 4, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    qx_wbuilder_free();
    grid(4, 2);
    addbitmaps(r.bitmaps);
    // A mark to tell the outcomes apart: a refused picture leaves the 9, an applied one makes each
    // block anew and so clears it.
    qx_wbuilder_getblock(3, 1)->sector = 9;
    qx_tbitmap* map = qx_bitmap_create("map", r.w, r.h, r.bitpixel);
    // Pixel (0, 1) is block (0, 0): the picture's bottom row is grid row 0.
    const uint8_t pixels[8] = {7, 0, 0, 0, 255, 40, 0, 1};
    // Filled for the 8-bit picture alone, where one byte is one pixel. The 24-bit picture is
    // refused before its contents matter.
    for (int32_t i = 0; i < 8 && r.bitpixel == 8; ++i) map->picture[i] = pixels[i];
    qx_wbuilder_importbitmap(map);
    const qx_twbuilderblock& wall = *qx_wbuilder_getblock(0, 0);
    const qx_twbuilderblock& floor = *qx_wbuilder_getblock(1, 0);
    const qx_twbuilderblock& empty = *qx_wbuilder_getblock(2, 0);
    if (!r.applied) {
      EXPECT_EQ(wall.flags, 0);
      EXPECT_EQ(qx_wbuilder_getblock(3, 1)->sector, 9);
      continue;
    }
    // 255 makes a wall, with floorheight 1 and ceilheight 0, while 40 is kept as the floor height
    // and 0 leaves the block fresh, without flags.
    EXPECT_EQ(wall.flags, 0x1003);
    EXPECT_EQ(wall.floorheight, 1);
    EXPECT_EQ(wall.ceilheight, 0);
    EXPECT_EQ(floor.floorheight, 40);
    EXPECT_EQ(floor.ceilheight, 11);
    EXPECT_EQ(floor.flags, 0x1003);
    // Walls take bitmap 1 and floors bitmap 0, so a second bitmap has to be there; with one the
    // picture is not applied.
    EXPECT_EQ(floor.floorwall.texture[0], 1);
    EXPECT_EQ(floor.ceilwall.texture[0], 1);
    EXPECT_EQ(floor.floor.texture[0], 0);
    EXPECT_EQ(empty.flags, 0);
    EXPECT_EQ(empty.collisionid, 1);
    EXPECT_EQ(qx_wbuilder_getblock(0, 1)->floorheight, 7);
    EXPECT_EQ(qx_wbuilder_getblock(3, 0)->floorheight, 1);
    EXPECT_EQ(qx_wbuilder_getblock(3, 1)->sector, 0) << "every block was made fresh";
  }
}

TEST_F(qx_wbuilderedit, deleting_bitmaps_and_models_renumbers_their_users) {
  grid(2, 1);
  addbitmaps(4);
  qx_twbuilderblock* b = qx_wbuilder_getblock(0, 0);
  for (int32_t k = 0; k < 4; ++k) b->floor.texture[k] = k;
  b->ceil.texture[0] = 0;
  // Bitmap 2 of 4, then bitmap 0, then Cancel.
  wbhooks.rows = {2, 0};
  qx_wbuilder_bitmapdelete();
  // Three lists for two deletions: the dialog comes back until it is cancelled, and here the empty
  // queue cancels it.
  ASSERT_EQ(wbhooks.lists.size(), 3u);
  EXPECT_EQ(wbhooks.lists[0], (std::vector<std::string>{"b0", "b1", "b2", "b3"}));
  EXPECT_EQ(wbhooks.lists[1], (std::vector<std::string>{"b0", "b1", "b3"}));
  // Index 3, because the three dialogs of the new grid recorded their titles first.
  EXPECT_EQ(wbhooks.titles[3], "Select bitmap to delete");
  EXPECT_EQ(s()->nbbitmap, 2);
  EXPECT_EQ(std::vector<int32_t>(b->floor.texture, b->floor.texture + 4), (std::vector<int32_t>{0, 0, 0, 1}));
  EXPECT_EQ(b->ceil.texture[0], 0) << "users of bitmap 0 stay at 0";

  // Model 1 of 3, in edition mode only.
  addmodels(3);
  b->modelindex[0] = 1, b->modelindex[1] = 2, b->modelindex[2] = 0;
  addinstance("one", 1);
  addinstance("two", 2);
  addinstance("zero", 0);
  // Outside edition mode the request box must come instead of the model list, and the three models
  // must stay.
  s()->flags = 0;
  qx_wbuilder_modeldelete();
  EXPECT_EQ(wbhooks.requests, (std::vector<std::string>{"World builder must be in edition mode!"}));
  EXPECT_EQ(s()->nbmodel, 3);
  s()->flags = QX_WBUILDER_EDITION;
  // Deleting model 1 sets its user to -1, lowers 2 to 1 and leaves 0, so slots 1, 2, 0, -1 become
  // -1, 1, 0, -1. An instance of the deleted model is removed altogether, while a block just loses
  // the reference.
  wbhooks.rows = {1};
  qx_wbuilder_modeldelete();
  EXPECT_EQ(s()->nbmodel, 2);
  EXPECT_STREQ(qx_scn3d_getname(s()->model[1]), "m2");
  EXPECT_EQ(std::vector<int32_t>(b->modelindex, b->modelindex + 4), (std::vector<int32_t>{-1, 1, 0, -1}));
  EXPECT_EQ(instancemodels(), (std::vector<int32_t>{1, 0}));

  // One instance, chosen by name.
  wbhooks.rows = {0};
  qx_wbuilder_instancedelete();
  EXPECT_EQ(wbhooks.lists.back(), (std::vector<std::string>{"two", "zero"}));
  EXPECT_EQ(instancemodels(), (std::vector<int32_t>{0}));
}

TEST_F(qx_wbuilderedit, models_and_lights_through_the_dialogs) {
  grid(1, 1);
  // The scene's own name differs from the file's, to show that an inserted model is named after
  // the file, "crate".
  qx_tscn3d* saved = wbtestscene("ignored");
  qx_scn3d_save(saved, "crate.scn");
  qx_scn3d_free(saved);
  // Insert: two scenes, then an empty name ends the loop.
  wbhooks.paths = {"crate.scn", "crate.scn"};
  qx_wbuilder_modelinsert();
  ASSERT_EQ(s()->nbmodel, 2);
  EXPECT_STREQ(qx_scn3d_getname(s()->model[0]), "crate");
  EXPECT_EQ(wbhooks.texts, (std::vector<std::string>{"crate", "crate"}));
  // Replace: the new scene goes into the chosen slot; Cancel at the model
  // list frees the scene loaded for it.
  wbhooks.paths = {"crate.scn", "crate.scn"};
  // One row for two files: the first scene goes into slot 1 and the second meets an empty queue,
  // which is the Cancel. Model 0 must keep its pointer throughout.
  wbhooks.rows = {1};
  qx_tscn3d* before = s()->model[0];
  qx_wbuilder_modelreplace();
  EXPECT_EQ(s()->model[0], before);
  EXPECT_EQ(s()->nbmodel, 2);

  // Lights: the owner links released before the chosen one goes.
  qx_array_create(&s()->nblight, reinterpret_cast<void**>(&s()->light), sizeof(qx_tlight), 2, "test", 0);
  qx_str_copy(s()->light[0].name, "l0");
  qx_str_copy(s()->light[1].name, "l1");
  // Static because destroy is a plain function pointer, and a lambda that captures nothing can
  // still reach it. It is set to 0 separately so that a repeated run of the test starts afresh.
  static int32_t destroyed;
  destroyed = 0;
  // The owner is just some non-null address. The link is on light 1 while light 0 is deleted:
  // light 1 must be released too, once, and be left without an owner after it moves to index 0.
  s()->light[1].owner = &destroyed;
  s()->light[1].destroy = [](void*) { ++destroyed; };
  wbhooks.rows = {0};
  qx_wbuilder_lightdelete();
  EXPECT_EQ(destroyed, 1);
  ASSERT_EQ(s()->nblight, 1);
  EXPECT_STREQ(s()->light[0].name, "l1");
  EXPECT_EQ(s()->light[0].owner, nullptr);
}

TEST_F(qx_wbuilderedit, directory_imports_skip_missing_files_and_names_with_paths) {
  grid(1, 1);
  addmodels(3);
  // A name that would lead out of the folder given. The message shows it joined to "models/", and
  // the model must keep its scene, which is compared by pointer below.
  qx_scn3d_setname(s()->model[1], "../escape");
  qx_scn3d_setname(s()->model[2], "absent");
  std::filesystem::create_directory("models");
  // Named "stored" in the file, but the model must go on being called "m0", because the name is
  // what ties a model to its file at the next import.
  qx_tscn3d* file = wbtestscene("stored");
  qx_scn3d_save(file, "models/m0.scn");
  qx_scn3d_free(file);
  qx_tscn3d* old = s()->model[1];
  const std::vector<std::string> said = qx_test_console([] { qx_wbuilder_importmodel("models"); });
  EXPECT_EQ(said, (std::vector<std::string>{"Replaced model: models/m0.scn", "Warning, file not found: models/../escape.scn",
                                            "Warning, file not found: models/absent.scn"}));
  EXPECT_STREQ(qx_scn3d_getname(s()->model[0]), "m0");
  EXPECT_EQ(s()->model[1], old);

  // Textures alike, from the current directory for an empty name.
  addbitmaps(2);
  // Set directly in the struct to get a name containing a folder, the bitmap counterpart of the
  // model name above.
  qx_str_copy(s()->bitmap[1]->name, "sub/b1");
  qx_tbitmap* picture = qx_bitmap_create("other", 8, 8, 24);
  qx_bitmap_save(picture, "b0.lmd");
  qx_bitmap_free(picture);
  const std::vector<std::string> textures = qx_test_console([] { qx_wbuilder_importtexture(""); });
  EXPECT_EQ(textures, (std::vector<std::string>{"Replaced bitmap: b0.lmd", "Warning, file not found: sub/b1.lmd"}));
  // The bitmap began as 4 by 4 and the file holds 8 by 8, so the size alone shows that the picture
  // was replaced.
  EXPECT_EQ(s()->bitmap[0]->sizex, 8);
}

// The directory imports through their dialogs: the file selector (titled
// "Select source directory", filtered by the kind) leaves the user in a
// folder, where the files named after the models or bitmaps replace them;
// then "Operation done." and the console window.
TEST_F(qx_wbuilderedit, import_dialogs_reload_from_the_folder_the_selector_left) {
  grid(1, 1);
  addmodels(2);
  addbitmaps(2);
  std::filesystem::create_directory("assets");
  qx_tscn3d* stored = wbtestscene("stored");
  // One model file and one bitmap file, each with a partner left out, so both dialogs show a
  // replacement and a warning. The file is missing for the second model but for the first bitmap,
  // so a miss is met both before and after a hit.
  qx_scn3d_save(stored, "assets/m0.scn");
  qx_scn3d_free(stored);
  qx_tbitmap* picture = qx_bitmap_create("other", 8, 8, 24);
  qx_bitmap_save(picture, "assets/b1.lmd");
  qx_bitmap_free(picture);
  qx_tscn3d* keptmodel = s()->model[1];
  qx_tbitmap* keptbitmap = s()->bitmap[0];
  const std::string here = std::filesystem::current_path().string();
  const struct {
    const char* what;
    void (*dialog)();
    const char* filter;
    std::vector<std::string> said;
  } cases[] = {
      {"models", qx_wbuilder_importmodeldialog, "scn",
       {"Replaced model: m0.scn", "Warning, file not found: m1.scn", "Operation done."}},
      {"textures", qx_wbuilder_importtexturedialog, "lmd",
       {"Warning, file not found: b0.lmd", "Replaced bitmap: b1.lmd", "Operation done."}},
  };
  // The table drives both dialogs through the same steps; the filter and the messages are what
  // differ.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    wbhooks = wbtestanswers{};
    wbhooks.into = "assets";
    const std::vector<std::string> said = qx_test_console(c.dialog);
    // The hook moved into "assets" and nothing moved back. Without this line the second round
    // would look for "assets" inside itself. ASSERT, because the checks after it need the right
    // folder.
    ASSERT_EQ(chdir(here.c_str()), 0);
    EXPECT_EQ(wbhooks.titles, std::vector<std::string>{"Select source directory"});
    EXPECT_EQ(wbhooks.filters, std::vector<std::string>{c.filter});
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(wbhooks.consoles, 1) << "the console window run once, after the import";
  }
  EXPECT_STREQ(qx_scn3d_getname(s()->model[0]), "m0");
  // The models and bitmaps without a file keep the very same objects, compared by pointer, and not
  // just equal ones.
  EXPECT_EQ(s()->model[1], keptmodel);
  EXPECT_EQ(s()->bitmap[0], keptbitmap);
  EXPECT_EQ(s()->bitmap[1]->sizex, 8);
}

// Bitmap insert loads a picture through the image editor's loader and
// appends it prepared as a texture (square, a power of two); a cancelled
// or unreadable choice adds nothing. Bitmap edit opens each chosen bitmap
// in the image editor and keeps, prepared, what the editor gives back.
TEST_F(qx_wbuilderedit, bitmaps_inserted_from_a_file_and_edited_in_the_image_editor) {
  addbitmaps(1);
  qx_tbitmap* tga = qx_bitmap_create("wide", 12, 5, 24);
  ASSERT_EQ(qx_bitmap_savetga(tga, "wide.tga"), 0);
  qx_bitmap_free(tga);
  // A cancel, a file that does not exist and a good one. Each call inserts at most one bitmap,
  // hence the three calls.
  wbhooks.paths = {"", "missing.tga", "wide.tga"};
  for (int32_t i = 0; i < 3; ++i) qx_wbuilder_bitmapinsert();
  EXPECT_EQ(wbhooks.titles, (std::vector<std::string>{"Load picture", "Load picture", "Load picture"}));
  ASSERT_EQ(s()->nbbitmap, 2) << "only the picture that loaded is appended";
  const qx_tbitmap* added = s()->bitmap[1];
  EXPECT_EQ(added->sizex, added->sizey);
  EXPECT_GE(added->sizex, 8);
  // A power of two has a single bit set, so n & (n - 1) is 0: 16 & 15 gives 0, while 12 & 11 gives
  // 8. The picture was 12 by 5, so it must have been changed to pass.
  EXPECT_EQ(added->sizex & (added->sizex - 1), 0) << "a power of two";

  // Edit: bitmap 0 (4 x 4) opened and quit, then Cancel at the list.
  qx_tbitmap* first = s()->bitmap[0];
  // Made 6 by 3 on purpose: neither square nor a power of two, so that the preparation after
  // editing can be seen.
  qx_bitmap_changesize(first, 6, 3);
  wbhooks = wbtestanswers{};
  wbhooks.rows = {0};
  int32_t window = 0;
  // The click and the look at the window are lined up before the call, because
  // qx_wbuilder_bitmapedit does not return until the editor is closed. The look comes first, while
  // the window still exists.
  whenpolled([&] { window = qx_limnar_state.window != nullptr; });
  clickat([](int32_t* x, int32_t* y) { qx_test_limnargadget("Quit", x, y); });
  play();
  qx_wbuilder_bitmapedit();
  stop();
  EXPECT_EQ(window, 1) << "the image editor was open";
  EXPECT_EQ(wbhooks.titles, (std::vector<std::string>{"Select bitmap", "Select bitmap"}));
  ASSERT_EQ(wbhooks.lists.size(), 2u);
  EXPECT_EQ(wbhooks.lists[0], (std::vector<std::string>{"b0", "wide"}));
  // The same pointer, so the editor's result was not swapped for a copy and nothing still holds a
  // freed bitmap.
  EXPECT_EQ(s()->bitmap[0], first) << "the editor gave the same picture back";
  EXPECT_EQ(first->sizex, first->sizey) << "prepared again as a texture";
  EXPECT_EQ(first->sizex & (first->sizex - 1), 0);
}

TEST_F(qx_wbuilderedit, editor_load_save_and_save_as) {
  grid(2, 2);
  qx_wbuilder_getblock(1, 1)->sector = 4;
  // The chosen name is kept whole: a later save writes there whatever
  // folder is current.
  char here[512];
  qx_file_getcurrentdirectory(here);
  // The name is added without a separator, as the directory is returned with one at its end.
  const std::string whole = std::string(here) + "level.wbr";
  // Save with no name asks for one.
  wbhooks.paths = {"level.wbr"};
  qx_wbuilder_editorsave();
  EXPECT_EQ(wbhooks.titles.back(), "Save world builder");
  EXPECT_EQ(s()->filename, whole);
  EXPECT_GT(qx_file_getsize("level.wbr"), 0);
  // There was no earlier file to keep, so the first save makes no ".bak".
  EXPECT_EQ(qx_file_getsize("level.wbr.bak"), 0);
  // Saved again: the old file is kept as ".bak" first.
  const int32_t first = qx_file_getsize("level.wbr");
  qx_wbuilder_getblock(0, 0)->sector = 2;
  qx_wbuilder_editorsave();
  EXPECT_EQ(qx_file_getsize("level.wbr.bak"), first);
  // Load: the old grid and its name go, the chosen name stays.
  wbhooks.paths = {"level.wbr"};
  qx_wbuilder_editorload();
  EXPECT_EQ(wbhooks.titles.back(), "Load world builder");
  EXPECT_EQ(s()->filename, whole);
  // The 2 was set between the two saves, so it shows that the load read the latest file.
  EXPECT_EQ(qx_wbuilder_getblock(0, 0)->sector, 2);
  // A grid the load refuses: the grid and its name stay, so a save goes
  // where the grid came from, never over the file refused.
  qx_test_builderpython({"wbui-cases", "."});
  wbhooks.paths = {"hugegrid.wbr"};
  EXPECT_EQ(qx_test_console([] { qx_wbuilder_editorload(); }),
            std::vector<std::string>{"qx_wbuilder_loadchunck() error: [WBUI] corrupt!"});
  EXPECT_EQ(s()->filename, whole);
  EXPECT_EQ(qx_wbuilder_getblock(0, 0)->sector, 2);
  EXPECT_EQ(qx_wbuilder_getblock(1, 1)->sector, 4);
  // Cancelled: nothing changes.
  qx_wbuilder_editorload();
  EXPECT_EQ(qx_wbuilder_getblock(1, 1)->sector, 4);
  qx_wbuilder_editorsaveas();
  EXPECT_EQ(s()->filename, whole);
}

TEST_F(qx_wbuilderedit, light_export_names_grid_and_model_lights) {
  grid(2, 1);
  s()->posx = 1000, s()->posy = 0, s()->posz = 0;
  qx_array_create(&s()->nblight, reinterpret_cast<void**>(&s()->light), sizeof(qx_tlight), 2, "test", 0);
  qx_str_copy(s()->light[0].name, "sun");
  qx_str_copy(s()->light[1].name, "moon");
  s()->light[0].flags = 0;
  s()->light[0].radius = 77;
  s()->light[0].red = 9;
  // The model has two objects, and the one called "body" must not be exported: the four lights are
  // the two of the grid plus "Light_bulb" from each of the two blocks that use the model.
  qx_tscn3d* model = wbtestscene("lamp", "Light_bulb");
  qx_scn3d_insertobj3d(model, "body", 0, 0, 0);
  qx_scn3d_getindexedobj3d(model, 0)->x = 10;
  auto** cell = static_cast<qx_tscn3d**>(
      qx_array_insertcellend(&s()->nbmodel, reinterpret_cast<void**>(&s()->model), sizeof(qx_tscn3d*), "test", 0));
  *cell = model;
  // Slot 2 in one block and slot 0 in the other, so the export has to look through the slots and
  // not stop at the first empty one.
  qx_wbuilder_getblock(0, 0)->modelindex[2] = 0;
  qx_wbuilder_getblock(1, 0)->modelindex[0] = 0;
  qx_wbuilder_getblock(1, 0)->modelposy[0] = 5;
  qx_wbuilder_getblock(1, 0)->floorheight = 8;
  qx_tbase* level = qx_base_new();
  const std::vector<std::string> said = qx_test_console([&] { qx_wbuilder_lightexport(level); });
  // The number at the end counts on through the whole export, grid lights first and then the
  // models block by block. It keeps the names apart when one model stands in several blocks.
  EXPECT_EQ(said, (std::vector<std::string>{"Exporting dynamic lights...", "sun_0", "moon_1", "Light_bulb_2",
                                            "Light_bulb_3", "Done."}));
  ASSERT_EQ(qx_base_getnblight(level), 4);
  qx_tlight* l = qx_base_getindexedlight(level, 0);
  EXPECT_EQ(l->radius, 77.0f);
  EXPECT_EQ(l->red, 9);
  qx_tlight* m = qx_base_getindexedlight(level, 3);
  EXPECT_STREQ(m->name, "Light_bulb_3");
  // The x adds up from the grid's position 1000, one block of 256 and the object's own 10, giving
  // 1266. The y is the model's 5 less 256, giving -251, in a block whose floorheight is 8.
  EXPECT_EQ(m->firstx, 1000 + 256 + 10);
  EXPECT_EQ(m->firsty, 5 - 256);
  EXPECT_EQ(m->x, m->firstx);
  EXPECT_TRUE(qx_light_isactor(m));
  EXPECT_FALSE(qx_light_isworld(m));
  qx_base_free(level);
}

// ---- Script operations ----

namespace {
// Turns the builder's list of script functions into strings, so the names here follow that list by
// themselves. The macro is dropped right after use to keep its name free.
#define QX_TEST_NAME(fn) #fn,
const char* const kWbuilderListed[] = {QX_WBUILDER_GFUNCS(QX_TEST_NAME)};
#undef QX_TEST_NAME
// The functions that need a level record; the last step of the test calls on them to see a missing
// record refused. A function added to the builder that takes a level belongs here as well.
const char* const kWbuilderLevelTakers[] = {"qx_wbuilder_installdisplay", "qx_wbuilder_display",
                                            "qx_wbuilder_display2d",      "qx_wbuilder_uninstalldisplay",
                                            "qx_wbuilder_generate",       "qx_wbuilder_ungenerate",
                                            "qx_wbuilder_lightexport",    "qx_wbuilder_importbitmap",
                                            "qx_wbuilder_instanceinsert", "qx_wbuilder_instanceproperty",
                                            "qx_wbuilder_lightinsert",    "qx_wbuilder_lightproperty",
                                            "qx_wbuilder_launch"};
}  // namespace

TEST(qx_wbuilder_script, operations_registered_and_missing_records_reported) {
  // Fails when a function is added or removed, a reminder to look at the list of level takers too.
  ASSERT_EQ(std::size(kWbuilderListed), 38u);
  qx_test_folder dir;
  wbtestfresh state;
  {
    // The inner block ends this script state before qx_test_handlesrefused is called; the builder
    // and the folder last through both.
    qx_test_kesfresh fresh;
    // Each call leaves its result in $d0, which the next one overwrites, so the results are moved
    // to $d5 and $d6 at once.
    qx_tkesclass* c = fresh.assemble("Grid",
                                     "callcfunction qx_wbuilder_save, string::script.wbr\n"
                                     "mov $d5, $d0\n"
                                     "callcfunction qx_wbuilder_check\n"
                                     "mov $d6, $d0\n"
                                     "end 0\n");
    ASSERT_NE(c, nullptr);
    qx_wbuilder_ginstall(c);
    // Set to 7 beforehand, so that the 0 read afterwards must have been written by the script and
    // is not merely a variable's starting value.
    qx_kes_setvariableint(3 * 5, 7);
    qx_kes_setvariableint(3 * 6, 7);
    EXPECT_TRUE(qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); }).empty());
    EXPECT_EQ(qx_kes_getvariableint(3 * 5), 0);
    EXPECT_EQ(qx_kes_getvariableint(3 * 6), 0);
  }
  // The script saved a builder that was just installed and has no grid; a file must be written all
  // the same.
  EXPECT_GT(qx_file_getsize("script.wbr"), 0);
  qx_test_handlesrefused(qx_wbuilder_ginstall, kWbuilderLevelTakers, {}, {0}, "qx_wbuilder");
}
