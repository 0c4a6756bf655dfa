// The editor mode's project tree over a fixture project, level, world and
// scene: every section's rows and texts, the rows as drawn (offset, cut to
// 16 or 32 characters), the rows a box shows, the colours, the tree window
// narrow and wide with the 3D view's origin, "Zoom", view mode 2, and every
// row kind's left click and context menu (the level editor's calls
// recorded), clicked where the drawing put the row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_grapheditor.h"
#include "qx_mem.h"
#include "qx_model.h"
#include "qx_morvatin.h"
#include "qx_morvatinedit.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_scn3d.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"

namespace {

// The objects the tree shows. They are globals because the recorder is a plain function without
// access to the fixture; SetUp builds them anew for each test.
qx_tbase* treelevel;
qx_tworld3d* treeworld;
qx_tscn3d* treescene;
// The level editor's calls as text, in the order made, such as "qx_baseed_editbasic(1)".
std::vector<std::string> treecalls;

// Addresses differ from run to run, so a call is logged with a fixed word for its object; "?"
// marks a pointer that is not one of the fixture's, and null gives "none".
std::string treepointer(void* p) {
  if (p == treelevel) return "level";
  if (p == treeworld) return "world";
  if (p == treescene) return "scene";
  return p ? "?" : "none";
}

// The fixture's objects are the level editor's current ones; every other
// call is recorded and runs nothing.
void* treerecord(int32_t op, void* o, int32_t a, int32_t b) {
  // These three are answered and not logged, so the tree's lookups of its objects do not show up
  // among the calls a click is expected to make.
  switch (op) {
    case QX_MORVATIN_OP_qx_baseed_getptrbase:
      return treelevel;
    case QX_MORVATIN_OP_qx_baseed_getptrworld3d:
      return treeworld;
    case QX_MORVATIN_OP_qx_baseed_getptrscn3d:
      return treescene;
    default:
      break;
  }
  // The shape says which arguments the operation takes, so unused ones stay out of the text. BII
  // with the level, 0 and -1 gives "level,0,-1"; a shape not listed here leaves the brackets
  // empty, as in "qx_baseed_newbasic()".
  const std::string shape = qx_morvatin_getopshape(op);
  std::string args;
  if (shape == "B" || shape == "W" || shape == "S") args = treepointer(o);
  else if (shape == "BI") args = treepointer(o) + "," + std::to_string(a);
  else if (shape == "BII") args = treepointer(o) + "," + std::to_string(a) + "," + std::to_string(b);
  else if (shape == "I") args = std::to_string(a);
  else if (shape == "II") args = std::to_string(a) + "," + std::to_string(b);
  else if (shape == "N") args = "none";
  treecalls.push_back(std::string(qx_morvatin_getopname(op)) + "(" + args + ")");
  // Every recorded call returns null, so code under test gets no object back from it.
  return nullptr;
}

// A scene with a single box. Its two names land in different rows: used as a sector, the scene's
// name becomes the sector row and the box's name the object row under it.
qx_tscn3d* treebox(const char* scene, const char* object) {
  qx_tscn3d* s = qx_scn3d_new();
  qx_scn3d_setname(s, scene);
  qx_scn3d_createbox(s, object, 0, -40, 0, 40, 40, 40, 0, 2, 255, 200, 120, 60);
  return s;
}

// Builds a project, a level, a world and a scene with few but distinct entries, then puts the
// recorder in place of the level editor. The helpers read the rows through qx_morvatin_walktree
// and compute screen positions from the tree window, so clickrow and rowhas need
// qx_morvatin_buildtree to have run first.
class qx_morvatintree : public qx_test_engine {
 protected:
  // The edit state is shared by the whole program; this copy puts it back after the test.
  qx_tmorvatinedit saved{};
  void SetUp() override {
    qx_test_engine::SetUp();
    // The tests' numbers rest on this mode: gadget places are derived from the height of 768, and
    // pixels are read as 16-bit values.
    setmode(1024, 768, 16);
    saved = *qx_morvatin_geteditstate();
    qx_morvatin_starteditstate();
    qx_morvatin_geteditstate()->wide = 0;
    // All sections start open, since a closed one gives no rows to find or click.
    for (int32_t& e : qx_morvatin_geteditstate()->expand) e = 1;

    // The project: two scripts, a field template with a name and one
    // without, a graph.
    qx_baseed_insertbasic();
    qx_baseed_insertbasic();
    // Only the script at index 1 is renamed; the first keeps "New basic", so a click on enemy.kes
    // must carry index 1 and not 0.
    qx_winbox_texteditorsetname(qx_baseed_getindexedbasic(1), "enemy.kes");
    qx_tbaseedstate* editor = qx_baseed_getstate();
    // The array is filled by hand, so its two slots must match the count set in nbfield below.
    editor->field = static_cast<qx_tfield**>(qx_mem_clearalloc(2 * sizeof(qx_tfield*), __FILE__, __LINE__));
    editor->field[0] = qx_field_new();
    // The value of the baseed_field key is the text of the row. The second field has no such key
    // and is listed as "No name".
    qx_field_insertkey(editor->field[0], "baseed_field", "guard", "");
    editor->field[1] = qx_field_new();
    editor->nbfield = 2;
    editor->grapheditor = static_cast<qx_tgrapheditor**>(qx_mem_clearalloc(sizeof(qx_tgrapheditor*), __FILE__, __LINE__));
    editor->grapheditor[0] = qx_grapheditor_new();
    qx_grapheditor_setname(editor->grapheditor[0], "dialogue");
    editor->nbgrapheditor = 1;

    // The level: a sector, a field, a model with a skin and one without,
    // an actor, a light, a shadow, a bitmap, an event box, a path, a graph.
    treelevel = qx_baseed_newbase(nullptr);
    qx_base_setname(treelevel, "castle");
    // The level already has a sector of its own, sector_null, which the tree lists before hall.
    qx_world3d_insertsector(qx_base_getworld3d(treelevel), treebox("hall", "floor"));
    qx_tfield* f = qx_field_new();
    qx_field_insertkey(f, "music", "theme.snd", "");
    qx_base_setfield(treelevel, f);
    qx_base_insertmodel(treelevel, "crate");
    // Only crate, at index 0, gets a skin: its row reads lod=1, that of ghost lod=0.
    qx_model_insertskin(treelevel, qx_base_getindexedmodel(treelevel, 0), treebox("crateskin", "body"));
    qx_base_insertmodel(treelevel, "ghost");
    qx_base_insertactor(treelevel, "box1", 0, 0, 0, 0, 0, 0, 0);
    qx_base_insertlight(treelevel, "torch");
    // The row joins the two names as "hall:floor".
    qx_base_insertshadow(treelevel, "hall", "floor");
    qx_base_insertbitmap(treelevel, qx_bitmap_create("sky", 4, 4, 16));
    qx_teventbox* box = qx_eventbox_new();
    qx_eventbox_setname(box, "gate");
    qx_base_inserteventbox(treelevel, box);
    qx_tpath* path = qx_path_new();
    qx_path_setname(path, "patrol");
    qx_base_insertpath(treelevel, path);
    qx_tpathfind* graph = qx_pathfind_new();
    qx_pathfind_setname(graph, "ways");
    qx_base_insertpathfind(treelevel, graph);

    // The world and the scene edited on their own.
    treeworld = qx_world3d_new("yard");
    // Unlike the level, this world lists no sector_null; court is its only sector row.
    qx_world3d_insertsector(treeworld, treebox("court", "stone"));
    treescene = treebox("props", "barrel");

    // Drops what the previous test logged.
    treecalls.clear();
    qx_morvatin_setoprecorder(treerecord);
  }
  void TearDown() override {
    // Removed first, because the recorder hands out the three pointers that are freed below.
    qx_morvatin_setoprecorder(nullptr);
    qx_morvatin_closetree();
    qx_scn3d_free(treescene);
    qx_world3d_free(treeworld);
    qx_baseed_closebase(treelevel);
    qx_baseed_freeproject();
    *qx_morvatin_geteditstate() = saved;
    qx_test_engine::TearDown();
  }

  // Collects the rows in tree order. The callback captures nothing, as a plain function pointer
  // requires, so the vector travels through the user pointer; each row is copied.
  static std::vector<qx_tmorvatinrow> rows() {
    std::vector<qx_tmorvatinrow> out;
    qx_morvatin_walktree([](void* user, int32_t, const qx_tmorvatinrow* row) {
      static_cast<std::vector<qx_tmorvatinrow>*>(user)->push_back(*row);
    }, &out);
    return out;
  }
  // Same order as rows(), so an index found here is valid there too, as long as nothing changes
  // the tree in between.
  static std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const qx_tmorvatinrow& r : rows()) out.emplace_back(r.text);
    return out;
  }
  // The text must match whole, leading spaces included. For texts that occur twice the first one
  // wins: "  - Field" finds the project's section, not the level's.
  static int32_t find(const std::string& text) {
    std::vector<std::string> t = texts();
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i] == text) return static_cast<int32_t>(i);
    return -1;
  }
  // The tree box's first row on the screen.
  static int32_t x0() { return qx_winbox_windowgetrealposxressource(qx_morvatin_geteditstate()->tree, "Tree") + 8; }
  // The rows start 8 pixels inside the tree box and are 12 pixels high; clicking and pixel checks
  // both build on this corner.
  static int32_t y0() { return qx_winbox_windowgetrealposyressource(qx_morvatin_geteditstate()->tree, "Tree") + 8; }
  // A press on row i as the loop hands it over, then the click handled.
  static void clickrow(int32_t i, bool left) {
    qx_tmorvatinedit* s = qx_morvatin_geteditstate();
    // Scrolls only when the row lies 40 or more below the first visible one: row 50 from the top
    // sets firstrow to 30 and is clicked in slot 20. It never scrolls back, so a caller that needs
    // an earlier row resets firstrow itself.
    if (i - s->firstrow >= 40) s->firstrow = i - 20;
    // The point is 5 pixels down in the 12-pixel row: slot 2 is clicked at y0() + 29.
    qx_test_setmouse(x0() + 20, y0() + (i - s->firstrow) * 12 + 5, left ? 1 : 0, left ? 0 : 1);
    qx_morvatin_treeclick();
    // Releases the buttons, so the press does not last into the next step.
    qx_test_setmouse(0, 0, 0, 0);
  }
  static uint16_t pixel(int32_t x, int32_t y) { return buffer()[y * qx_screen_getsizex() + x]; }
  // Whether the colour is on a pixel of the row's band.
  static bool rowhas(int32_t i, uint16_t colour) {
    // Here i is the slot on the screen, not the row's index in the tree; the two differ once the
    // tree is scrolled. The band is 128 pixels wide, 16 characters of 8 pixels, the narrow
    // window's text width.
    for (int32_t y = y0() + i * 12; y < y0() + i * 12 + 12; ++y)
      for (int32_t x = x0(); x < x0() + 128; ++x)
        if (pixel(x, y) == colour) return true;
    return false;
  }
};

TEST_F(qx_morvatintree, rows_of_every_section) {
  // Each level is indented by two spaces. Object, Portal and Occluder hold a further header per
  // sector, and Object also one per model, with the object rows six spaces deep.
  const std::vector<std::string> want = {
      "- Project",
      "  - Basic", "    New basic", "    enemy.kes",
      "  - Field", "    guard", "    No name",
      "  - Grapheditor", "    dialogue",
      "- Base",
      "  - Name", "    castle",
      "  - Field", "    music=theme.snd",
      "  - Material",
      "  - Sector", "    sector_null", "    hall",
      "  - Object", "    - sector_null", "      sector_null", "    - hall", "      floor", "    - crate", "      body",
      "    - ghost",
      "  - Portal", "    - sector_null", "    - hall",
      "  - Occluder", "    - sector_null", "    - hall",
      "  - Model", "    crate (lod=1, anim=0)", "    ghost (lod=0, anim=0)",
      "  - Actor", "    box1(crate)",
      "  - Light", "    torch",
      "  - Shadow", "    hall:floor",
      "  - Bitmap", "    sky",
      "  - Eventbox", "    gate",
      "  - Path", "    patrol",
      "  - Pathfind", "    ways",
      "- World",
      "  - Name", "    yard",
      "  - Material",
      "  - Sector", "    court",
      "  - Portal", "    - court",
      "  - Occluder", "    - court",
      "- Scene",
      "  - Name", "    props",
      "  - Material",
      "  - Object", "    barrel",
  };
  std::vector<std::string> got = texts();
  // Material rows depend on what the boxes carry: take them out of both.
  std::vector<std::string> plain;
  bool inmaterial = false;
  for (const std::string& t : got) {
    // Exactly two leading spaces mark a section header, which switches the skipping on for
    // Material and off for another section; deeper rows leave the flag alone.
    if (t.rfind("  ", 0) == 0 && t.rfind("    ", 0) != 0) inmaterial = t == "  - Material";
    else if (t.rfind("- ", 0) == 0) inmaterial = false;
    // The Material header itself stays in the comparison, only the rows under it are dropped.
    if (!inmaterial || t == "  - Material") plain.push_back(t);
  }
  EXPECT_EQ(plain, want);

  // Closed sections produce no rows of theirs; a closed top level hides
  // its sections.
  qx_tmorvatinedit* s = qx_morvatin_geteditstate();
  for (int32_t& e : s->expand) e = 0;
  EXPECT_EQ(texts(), (std::vector<std::string>{"+ Project", "+ Base", "+ World", "+ Scene"}));
  // Base alone is opened, its 15 sections still closed: 4 top rows and 15 headers make 19. Row 1
  // is Base itself, so its sections fill rows 2 to 16.
  s->expand[QX_MORVATIN_SECTION_base] = 1;
  std::vector<std::string> base = texts();
  // An assertion, since the checks below index up to row 16.
  ASSERT_EQ(base.size(), 4u + 15u);
  EXPECT_EQ(base[2], "  + Name");
  EXPECT_EQ(base[16], "  + Pathfind");

  // No level: the headers stay, the rows go.
  s->expand[QX_MORVATIN_SECTION_basename] = s->expand[QX_MORVATIN_SECTION_basemodel] = 1;
  qx_tbase* level = treelevel;
  // The recorder now answers null for the level. With it, the two opened sections would add three
  // rows, the name and two models. The pointer is put back before the check because TearDown
  // closes the level through it.
  treelevel = nullptr;
  std::vector<std::string> none = texts();
  treelevel = level;
  EXPECT_EQ(none.size(), 4u + 15u);
}

// Rows as drawn: the offset drops leading characters, the window's width
// cuts the rest; an offset of 504 empties rows up to 504 characters.
TEST_F(qx_morvatintree, rows_are_shifted_and_cut) {
  qx_tmorvatinedit* s = qx_morvatin_geteditstate();
  // Room for the longest text tried, 511 characters, and its closing zero.
  char out[512];
  struct cutcase {
    int32_t wide, offset;
    std::string text, drawn;
  } cases[] = {
      {0, 0, "  + Basic", "  + Basic"},
      {0, 2, "  + Basic", "+ Basic"},
      {0, 9, "  + Basic", ""},
      {0, 0, "    a name of twenty-four", "    a name of tw"},
      {1, 0, "    a name of twenty-four characters and more", "    a name of twenty-four charac"},
      {1, 4, "    a name of twenty-four characters and more", "a name of twenty-four characters"},
      {1, 504, std::string(504, 'x'), ""},
      {0, 504, std::string(511, 'x'), "xxxxxxx"},
  };
  for (const cutcase& c : cases) {
    // The offset is applied before the cut. With 4 dropped, the wide row shows characters 5 to 36
    // of the text; 511 characters at offset 504 leave 7.
    s->wide = c.wide;
    s->hoffset = c.offset;
    qx_morvatin_rowtext(c.text.c_str(), out);
    EXPECT_EQ(out, c.drawn) << c.text << " at " << c.offset;
  }
  s->wide = 0;
  s->hoffset = 0;
}

// The window narrow and wide: its content width, the gadgets' places, the
// 3D view's origin; "Zoom" flips the width and closes the window without
// acting on a row.
TEST_F(qx_morvatintree, window_narrow_wide_and_zoom) {
  qx_tmorvatinedit* s = qx_morvatin_geteditstate();
  // Wide adds 136 pixels throughout: content 172 to 308, gadget edge 146 to 282, view origin 180
  // to 316.
  struct widthcase {
    int32_t wide, content, edge, origin;
  } cases[] = {{0, 2 * 85 + 2, 73, 180}, {1, 2 * 153 + 2, 141, 316}};
  for (const widthcase& c : cases) {
    s->wide = c.wide;
    qx_morvatin_buildtree();
    ASSERT_NE(s->tree, nullptr);
    EXPECT_EQ(qx_winbox_windowgetposx(s->tree), 0);
    EXPECT_EQ(qx_winbox_windowgetposy(s->tree), 19);
    // The frame includes both borders, so the left border's width is taken off twice to get the
    // content.
    EXPECT_EQ(qx_winbox_windowgetframesizex(s->tree) - 2 * qx_test_skinx(QX_WB_SKIN_BORDERLEFT), c.content);
    EXPECT_EQ(qx_winbox_windowgetposxressource(s->tree, "Zoom"), 2 * c.edge);
    EXPECT_EQ(qx_winbox_windowgetposxressource(s->tree, "Vscroller"), 2 * c.edge);
    // With a height of 768 this is 2 * (384 - 36) = 696.
    EXPECT_EQ(qx_winbox_windowgetposyressource(s->tree, "Hscroller"), 2 * (768 / 2 - 36));
    // Building the window also moves the 3D view's corner, which lies in the level editor's state.
    EXPECT_EQ(qx_baseed_getstate()->viewleft, c.origin);
    EXPECT_EQ(qx_baseed_getstate()->viewtop, 19);
  }
  s->wide = 0;
  // The loop ended with the wide window; it is built narrow again so that the click has to turn
  // wide from 0 to 1.
  qx_morvatin_buildtree();
  // A point 3 pixels inside the gadget.
  qx_test_setmouse(qx_winbox_windowgetrealposxressource(s->tree, "Zoom") + 3,
                   qx_winbox_windowgetrealposyressource(s->tree, "Zoom") + 3, 1);
  qx_morvatin_treeclick();
  qx_test_setmouse(0, 0, 0);
  EXPECT_EQ(s->wide, 1);
  // The click leaves no window behind, so code after it must not use the old tree pointer.
  EXPECT_EQ(s->tree, nullptr);
  EXPECT_EQ(treecalls, std::vector<std::string>{"qx_baseed_updatecursorpos(level)"});
  s->wide = 0;
}

// What the font puts on the screen for a colour (its glyphs blend).
uint16_t inkof(int32_t colour) {
  // A spot near the lower right corner, away from the tree window, so measuring leaves the rows'
  // pixels alone.
  const int32_t x = 900, y = 700;
  // Painted white first, so the first pixel that is not 0xFFFF belongs to the letter. If nothing
  // was drawn, the result is 0xFFFF.
  qx_screen_drawbox(x, y, 20, 14, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  qx_winbox_printfont("H", x, y, 1, colour);
  for (int32_t py = y; py < y + 12; ++py)
    for (int32_t px = x; px < x + 8; ++px) {
      uint16_t p = static_cast<uint16_t*>(qx_screen_getbuffer())[py * qx_screen_getsizex() + px];
      if (p != 0xFFFF) return p;
    }
  return 0xFFFF;
}

// A box 200 pixels high shows 15 rows; headers in colour 0, items in
// 0x0210; a click below the last visible row does nothing.
TEST_F(qx_morvatintree, box_rows_and_colours) {
  qx_tmorvatinedit* s = qx_morvatin_geteditstate();
  const uint16_t item = inkof(0x0210), header = inkof(0);
  // If both inks came out the same, the row checks below could not tell a header from an item.
  ASSERT_NE(item, header);
  qx_morvatin_buildtree();
  // The click test takes 12 * 45 + 12 pixels for 45 rows; by the same sum (200 - 12) / 12 gives 15
  // whole rows.
  qx_winbox_windowgetressource(s->tree, "Tree")->height = 200;
  qx_morvatin_display(0);
  // The count covers the whole tree, not just the 15 rows that fit.
  EXPECT_EQ(s->rowcount, static_cast<int32_t>(texts().size()));
  for (int32_t i = 0; i < 15; ++i) {
    bool isheader = rows()[i].kind == QX_MORVATIN_ROW_HEADER;
    EXPECT_TRUE(rowhas(i, isheader ? header : item)) << i;
    // Checking that the other ink is absent catches a row drawn in the wrong colour or text
    // spilling over from a neighbour.
    EXPECT_FALSE(rowhas(i, isheader ? item : header)) << i;
  }
  EXPECT_FALSE(rowhas(15, item)) << "row 15 is not drawn";
  EXPECT_FALSE(rowhas(15, header));
  clickrow(15, true);
  clickrow(16, false);
  // Two clicks but one call: the left one updates the 3D cursor even off the rows, the right one
  // logs nothing.
  EXPECT_EQ(treecalls, std::vector<std::string>{"qx_baseed_updatecursorpos(level)"});

  // Scrolled: the first visible row is drawn at the top.
  s->firstrow = 2;
  qx_morvatin_display(0);
  EXPECT_FALSE(rowhas(0, header)) << "row 2 (an item) is at the top";
  EXPECT_TRUE(rowhas(0, item));
}

// View mode 2: no tree drawn nor clicked, but a left click still places the
// 3D cursor.
TEST_F(qx_morvatintree, view_mode_2_hides_the_tree) {
  qx_tmorvatinedit* s = qx_morvatin_geteditstate();
  qx_morvatin_buildtree();
  qx_tfield* options = qx_sys_getfield();
  qx_field_setnamedkeyvalue(options, "morvatin_viewmode", "2");
  // The screen is filled with red, so whatever the tree draws would show as another colour.
  qx_screen_drawbox(0, 0, qx_screen_getsizex(), qx_screen_getsizey(), 255, 255, 0, 0, 0, 255, 255, 255, 255);
  // Read back from the screen, so the comparison uses red as this 16-bit mode stores it.
  const uint16_t red = pixel(0, 0);
  qx_morvatin_display(0);
  // A sample of every 7th line and 5th column over the narrow window's place, from its top at 19;
  // the assertion stops at the first pixel that differs.
  for (int32_t y = 19; y < 400; y += 7)
    for (int32_t x = 0; x < 180; x += 5) ASSERT_EQ(pixel(x, y), red) << x << "," << y;
  // Row 0 is the Project header, which a left click would otherwise close.
  int32_t open = s->expand[QX_MORVATIN_SECTION_project];
  clickrow(0, true);
  EXPECT_EQ(s->expand[QX_MORVATIN_SECTION_project], open);
  clickrow(2, false);
  // The single entry comes from the left click; the right click on row 2 logged nothing.
  EXPECT_EQ(treecalls, (std::vector<std::string>{"qx_baseed_updatecursorpos(level)"}));
  qx_field_setnamedkeyvalue(options, "morvatin_viewmode", "0");
}

// Every row kind: what a left click runs, and its context menu's items with
// what each runs, the row found by its text and clicked where it is drawn.
struct rowcase {
  // The exact row text with its indentation, as find() looks it up.
  const char* text;
  std::vector<std::string> click;  // empty: nothing
  // Each item's label with the calls it logs. An empty list means the row has no menu at all,
  // while an item with no calls, such as "Rename", works without the level editor.
  std::vector<std::pair<std::string, std::vector<std::string>>> menu;
};

// The numbers in the calls are the row's index within its section, not its place in the tree:
// enemy.kes is script 1, ghost model 1. Where a text occurs in several sections, the case tests
// the first, so "  - Sector" is the level's.
const std::vector<rowcase> kRowCases = {
    {"- Project", {}, {}},
    {"  - Basic",
     {},
     {{"New", {"qx_baseed_newbasic()"}},
      {"Compile", {"qx_baseed_compilebasic(level)", "qx_winbox_consol(-1,-1)"}},
      {"Recompile all", {"qx_baseed_recompileallbasic(level)", "qx_winbox_consol(-1,-1)"}},
      {"Import all", {"qx_baseed_basicimportall()", "qx_winbox_consol(-1,-1)"}},
      {"Export all", {"qx_baseed_basicexportall()", "qx_winbox_consol(-1,-1)"}},
      {"Set password", {"qx_baseed_basicsetpassword(none)"}},
      {"Encrypt all", {"qx_baseed_basicencryptall()"}},
      {"Decrypt all", {"qx_baseed_basicdecryptall()"}}}},
    {"    enemy.kes",
     {"qx_baseed_editbasic(1)"},
     {{"Edit", {"qx_baseed_editbasic(1)"}},
      {"Delete", {"qx_baseed_deletebasic(1)"}},
      {"Replace", {"qx_baseed_replacebasic(1)"}},
      {"Import", {"qx_baseed_basicimport(1)", "qx_winbox_consol(-1,-1)"}},
      {"Export", {"qx_baseed_basicexport(1)", "qx_winbox_consol(-1,-1)"}},
      {"Property", {"qx_baseed_basicproperty(1)"}}}},
    {"  - Field",
     {},
     {{"Insert", {"qx_baseed_insertfield()"}},
      {"Import", {"qx_baseed_importfield(level)"}},
      {"Field to actor", {"qx_baseed_copyfieldtoactor(level)"}}}},
    {"    No name",
     {"qx_baseed_editfield(level,1)"},
     {{"Edit", {"qx_baseed_editfield(level,1)"}},
      {"Delete", {"qx_baseed_deleteindexedfield(1)"}},
      {"Copy", {"qx_baseed_copyfield(1)"}}}},
    {"  - Grapheditor", {}, {{"Insert", {"qx_baseed_insertgrapheditor()"}}}},
    {"    dialogue",
     {"qx_baseed_editgrapheditor(0)"},
     {{"Delete", {"qx_baseed_deleteindexedgrapheditor(0)"}},
      {"Copy", {"qx_baseed_copygrapheditor(0)"}},
      {"Edit", {"qx_baseed_editgrapheditor(0)"}}}},
    {"- Base", {}, {}},
    {"    castle", {"qx_baseed_setbasename(level)"}, {{"Rename", {"qx_baseed_setbasename(level)"}}}},
    {"    music=theme.snd", {}, {}},
    {"  - Sector", {}, {}},
    {"    hall", {}, {}},
    {"      floor", {}, {}},
    {"  - Model", {}, {{"Insert", {"qx_baseed_newmodel(level)"}}}},
    {"    ghost (lod=0, anim=0)",
     {"qx_baseed_modelproperty(level,1)"},
     {{"Delete", {"qx_baseed_deletemodel(level,1)"}},
      {"Property", {"qx_baseed_modelproperty(level,1)"}},
      {"Insert skin", {"qx_baseed_insertskin(level,1)"}},
      {"Delete skin", {"qx_baseed_deleteskin(level,1)"}},
      {"Delete lod", {"qx_baseed_deleteskinlod(level,1)"}},
      {"Insert anim", {"qx_baseed_insertmodelanim(level,1)"}},
      {"Replace anim", {"qx_baseed_replacemodelanim(level,1)"}},
      {"Delete anim", {"qx_baseed_deletemodelanim(level,1)"}},
      {"Rename anim", {"qx_baseed_renamemodelanim(level,1)"}},
      {"Anim property", {"qx_baseed_modelanimproperty(level,1,-1)"}},
      {"Weld object", {"qx_baseed_weldmodelobject(level,1)"}},
      {"Unweld object", {"qx_baseed_unweldmodelobject(level,1)"}},
      {"Insert grpanim", {"qx_baseed_insertgroupanim(level,1)"}},
      {"Delete grpanim", {"qx_baseed_deletegroupanim(level,1)"}}}},
    {"  - Actor", {}, {{"Insert", {"qx_baseed_insertactor(level)"}}}},
    {"    box1(crate)",
     {"qx_baseed_actorproperty(level,0)"},
     {{"Delete", {"qx_base_deleteactor(level,0)"}},
      {"Copy", {"qx_baseed_copyactor(level,0)"}},
      {"Multiple copy", {"qx_baseed_copymultipleactor(level,0)"}},
      {"Property", {"qx_baseed_actorproperty(level,0)"}},
      {"Edit field", {"qx_baseed_actoreditfield(level,0)"}}}},
    {"  - Light",
     {},
     {{"Insert", {"qx_baseed_insertlight(level)"}},
      {"Optimize", {"qx_baseed_optimizelight(level)"}},
      {"Scale", {"qx_baseed_scalelight(level)"}}}},
    {"    torch",
     {"qx_baseed_lightproperty(level,0)"},
     {{"Delete", {"qx_base_deletelight(level,0)"}}, {"Property", {"qx_baseed_lightproperty(level,0)"}}}},
    {"  - Shadow", {}, {{"Insert", {"qx_baseed_insertshadow(level)"}}}},
    {"    hall:floor",
     {"qx_baseed_shadowproperty(level,0)"},
     {{"Delete", {"qx_base_deleteshadow(level,0)"}}, {"Property", {"qx_baseed_shadowproperty(level,0)"}}}},
    {"  - Bitmap", {}, {{"Insert", {"qx_baseed_insertbitmap(level)"}}}},
    {"    sky",
     {"qx_baseed_editbitmap(level,0)"},
     {{"Delete", {"qx_base_deletebitmap(level,0)"}}, {"Edit", {"qx_baseed_editbitmap(level,0)"}}}},
    {"  - Eventbox", {}, {{"Insert", {"qx_baseed_eventboxinsert(level)"}}}},
    {"    gate",
     {"qx_baseed_eventboxproperty(level,0)"},
     {{"Delete", {"qx_baseed_eventboxdelete(level,0)"}},
      {"Copy", {"qx_baseed_eventboxcopy(level,0)"}},
      {"Property", {"qx_baseed_eventboxproperty(level,0)"}}}},
    {"  - Path", {}, {{"Insert", {"qx_baseed_pathinsert(level)"}}, {"Import", {"qx_baseed_pathimport(level)"}}}},
    {"    patrol",
     {"qx_baseed_pathproperty(level,0)"},
     {{"Delete", {"qx_baseed_pathdelete(level,0)"}},
      {"Copy", {"qx_baseed_pathcopy(level,0)"}},
      {"Property", {"qx_baseed_pathproperty(level,0)"}},
      {"Insert key", {"qx_baseed_pathinsertkey(level,0)"}},
      {"Delete key", {"qx_baseed_pathdeletekey(level,0)"}},
      {"Key property", {"qx_baseed_pathkeyproperty(level,0,-1)"}},
      {"Tessellate", {"qx_baseed_pathtessellate(level,0)"}}}},
    {"  - Pathfind", {}, {{"Insert", {"qx_baseed_pathfindinsert(level)"}}}},
    {"    ways",
     {"qx_baseed_pathfindproperty(level,0)"},
     {{"Rename", {}},
      {"Delete", {"qx_baseed_pathfinddelete(level,0)"}},
      {"Property", {"qx_baseed_pathfindproperty(level,0)"}},
      {"Insert node", {"qx_baseed_pathfindinsertnode(level,0)"}},
      {"Delete node", {"qx_baseed_pathfinddeletenode(level,0)"}},
      {"Node property", {"qx_baseed_pathfindnodeproperty(level,0,-1)"}},
      {"Link node", {"qx_baseed_pathfindlinknode(level,0)"}},
      {"Unlink single", {"qx_baseed_pathfindunlinknode(level,0)"}},
      {"Unlink node", {"qx_baseed_pathfindunlinknode(level,0)"}},
      {"Unlink all", {"qx_baseed_pathfindunlinkall(level,0)"}},
      {"Tessellate", {"qx_baseed_pathfindtessellate(level,0)"}},
      {"Auto link", {"qx_baseed_pathfindautolink(level,0)"}},
      {"Cleanup", {"qx_baseed_pathfindcleanup(level,0)"}},
      {"Build way", {"qx_baseed_pathfindbuildway(level,0)"}},
      {"Test", {"qx_baseed_pathfindtest(level,0)"}}}},
    {"- World", {}, {}},
    {"    yard", {}, {{"Rename", {}}}},
    {"    court", {}, {}},
    {"- Scene", {}, {}},
    {"    props", {}, {{"Rename", {}}}},
    {"    barrel", {}, {}},
};

// The name dialogs answer with a new name.
std::vector<std::string> renametitles;
// Stands in for the name dialog: parameter 0 is the title, which is logged, and parameter 1 the
// text buffer, which is overwritten in place. Returning 0 lets the new name stand.
int32_t renamedialog() {
  renametitles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(1)), "renamed");
  return 0;
}

// Takes each case through a left click at the row's place on the screen, then runs its menu items
// directly through qx_morvatin_runentry. The cases share one tree, so whatever a click closes or
// renames is put back before the next step.
TEST_F(qx_morvatintree, every_row_kind_click_and_context_menu) {
  qx_tmorvatinedit* s = qx_morvatin_geteditstate();
  qx_morvatin_buildtree();
  // A box of 45 rows, scrolled to the row clicked.
  qx_winbox_windowgetressource(s->tree, "Tree")->height = 12 * 45 + 12;
  // Lives until the end of the test body, so the hook is gone before TearDown.
  qx_test_hook names("qx_winbox_stringmodifycb", reinterpret_cast<void (*)()>(renamedialog));
  renametitles.clear();
  for (const rowcase& c : kRowCases) {
    SCOPED_TRACE(c.text);
    // clickrow scrolls only downwards, so each case starts from the top. Its limit of 40 rows lies
    // within the 45 the box holds.
    s->firstrow = 0;
    int32_t i = find(c.text);
    ASSERT_GE(i, 0);
    // Copied before the click, which may close the section or change the text the row was built
    // from.
    const qx_tmorvatinrow row = rows()[i];
    treecalls.clear();
    s->redraw = 0;
    clickrow(i, true);
    // A left click updates the 3D cursor first, whatever it hits; the row's own calls follow.
    std::vector<std::string> want = {"qx_baseed_updatecursorpos(level)"};
    want.insert(want.end(), c.click.begin(), c.click.end());
    if (row.kind == QX_MORVATIN_ROW_HEADER) {
      EXPECT_EQ(s->expand[row.section], 0) << "a left click closes the section";
      EXPECT_EQ(s->redraw, 0) << "a toggle redraws the tree only";
      // Opened again, or the rows of this section would be missing for the cases after it.
      s->expand[row.section] = 1;
    } else if (row.kind == QX_MORVATIN_ROW_WORLDNAME || row.kind == QX_MORVATIN_ROW_SCENENAME) {
      EXPECT_STREQ(row.kind == QX_MORVATIN_ROW_WORLDNAME ? treeworld->name : treescene->name, "renamed");
      // The old name comes from the row's text behind its four spaces: "    yard" gives "yard".
      // Without this the menu's "Rename" further down could not be told from the click's.
      qx_str_copy(row.kind == QX_MORVATIN_ROW_WORLDNAME ? treeworld->name : treescene->name, row.text + 4);
      EXPECT_EQ(s->redraw, 1);
    } else {
      // Only a click that ran something asks for a full redraw.
      EXPECT_EQ(s->redraw, c.click.empty() ? 0 : 1);
    }
    EXPECT_EQ(treecalls, want);

    const qx_tmorvatinmenu* menu = qx_morvatin_getrowmenu(&row);
    // Row and case must agree on whether there is a menu; a row without one ends its case here.
    ASSERT_EQ(menu != nullptr, !c.menu.empty());
    if (!menu) continue;
    EXPECT_STREQ(menu->title, "Submenu");
    // An assertion, as the loop indexes the case's list by the menu's count.
    ASSERT_EQ(menu->count, static_cast<int32_t>(c.menu.size()));
    for (int32_t k = 0; k < menu->count; ++k) {
      EXPECT_EQ(menu->entries[k].item, c.menu[k].first);
      treecalls.clear();
      // The entry gets the row's index, which the logged calls must carry.
      qx_morvatin_runentry(&menu->entries[k], row.index);
      EXPECT_EQ(treecalls, c.menu[k].second) << c.menu[k].first;
    }
  }
  // The names edited in place by the "Rename" items.
  EXPECT_EQ(renametitles, (std::vector<std::string>{"Pathfind name", "World3d name", "World3d name", "Scn3d name",
                                                    "Scn3d name"}));
  // Renamed by the menu alone: a left click on this row opens its property dialog, so "Pathfind
  // name" is asked once, the world's and the scene's titles twice.
  EXPECT_STREQ(qx_base_getindexedpathfind(treelevel, 0)->name, "renamed");
  EXPECT_STREQ(treeworld->name, "renamed");
  EXPECT_STREQ(treescene->name, "renamed");
}

}  // namespace
