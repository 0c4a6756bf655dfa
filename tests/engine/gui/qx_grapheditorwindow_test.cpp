// The graph editor window under scripted input, clicking where a user
// would: the menu bar and the pop-up menu, nodes made, linked, dragged,
// selected with a rubber band and deleted, property windows and their
// buttons, the picture and reference commands, the plug-in menu; and the
// editor's file commands through the file selector, a file saved, loaded
// and saved again byte for byte. Choosers, the file selector and the exit
// request are answered by plug-in hooks, as a plug-in would answer them.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "qx_bitmap.h"
#include "qx_field.h"
#include "qx_field.hpp"
#include "qx_grapheditor.h"
#include "qx_grapheditor.hpp"
#include "qx_lowdriver_headless.h"
#include "qx_plugin.h"
#include "qx_str.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_test_limnar.h"

namespace {

// What the hooks were asked, and what they answer next.
struct answers {
  std::deque<int32_t> rows;         // chooser results, in call order (-1 when exhausted)
  std::deque<std::string> paths;    // file selector results ("" when exhausted)
  std::deque<int32_t> requests;     // exit request answers (0 when exhausted)
  std::vector<std::string> titles;  // every chooser and file selector title, in order
  std::vector<std::vector<std::string>> lists;  // the rows each chooser was shown
  int32_t requestcalls = 0;
  std::vector<std::string> boxes;  // the boxes of loads that failed
};
answers hooks;

int32_t selecthook() {
  hooks.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  hooks.lists.push_back(qx_test_selectrows());
  qx_winbox_freeselect();
  qx_plugin_callbacksetintparameter(1, 0);
  if (hooks.rows.empty()) return -1;
  int32_t row = hooks.rows.front();
  hooks.rows.pop_front();
  return row;
}

int32_t filehook() {
  hooks.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  EXPECT_STREQ(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1)), "scn");
  auto* path = static_cast<char*>(qx_plugin_callbackgetvoidparameter(2));
  EXPECT_STREQ(path, "") << "the path buffer is emptied first";
  std::string answer = hooks.paths.empty() ? "" : hooks.paths.front();
  if (!hooks.paths.empty()) hooks.paths.pop_front();
  qx_str_copy(path, answer.c_str());
  return 0;
}

int32_t requesthook() {
  const std::string question = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0));
  if (question.rfind("The file could not be read:", 0) == 0) {
    hooks.boxes.push_back(question);
    return 0;
  }
  ++hooks.requestcalls;
  // The image editor, opened on a picture, asks its own question.
  EXPECT_TRUE(question == "Do you want to quit graph editor?" || question == "Do you want to quit Limnar?")
      << question;
  if (hooks.requests.empty()) return 0;
  int32_t answer = hooks.requests.front();
  hooks.requests.pop_front();
  return answer;
}

// The field editor's take-over: the field comes back as it was given.
void* fieldhook() { return qx_plugin_callbackgetvoidparameter(0); }

// The plug-in menu's commands, counted.
int32_t pluginload = 0, pluginclose = 0, pluginlaunch = 0;

qx_tgrapheditornode* node(qx_tgrapheditor* g, int32_t i) { return qx_grapheditor_getindexednode(g, i); }

qx_tgrapheditornode* addnode(qx_tgrapheditor* g, int32_t x, int32_t y, const char* name = "") {
  qx_grapheditor_insertnode(g);
  qx_tgrapheditornode* n = node(g, g->nbnode - 1);
  qx_grapheditor_nodesetpos(n, x, y);
  qx_grapheditor_nodesetname(n, name);
  return n;
}

}  // namespace

class qx_grapheditorwindow : public qx_test_dialog {
 protected:
  qx_test_folder folder;
  // Registered once the driver runs, removed before it stops.
  std::vector<std::unique_ptr<qx_test_hook>> registered;

  void SetUp() override {
    qx_test_dialog::SetUp();
    hooks = answers{};
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_selectcb", selecthook));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_fileselectcb", filehook));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_requestcb", requesthook));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_fieldcb", fieldhook));
  }
  void TearDown() override {
    qx_grapheditor_setplugin(nullptr);
    registered.clear();
    qx_test_dialog::TearDown();
  }

  static int32_t cw() { return qx_winbox_getfontsizex(2); }
  static int32_t ch() { return qx_winbox_getfontsizey(2); }

  // Item (from 1) of a title (from 0) of the screen-top bar: the title
  // clicked, then the item in its drop-down list.
  void menu(int32_t title, int32_t item) {
    int32_t x = 17 + title * (7 * cw() + 3);
    click(x + 3 * cw(), 8);
    click(x + 20, 18 + 10 + (item - 1) * ch() + ch() / 2);
  }
  // Item (from 1) of the pop-up menu dropped at a right click.
  void popup(int32_t x, int32_t y, int32_t item) {
    click(x, y, QX_INPUT_RIGHT);
    click(x + 20, y + 10 + (item - 1) * ch() + ch() / 2);
  }
  // A left drag through the points.
  void drag(std::vector<std::pair<int32_t, int32_t>> points) {
    press(points.front().first, points.front().second);
    for (size_t i = 1; i + 1 < points.size(); ++i) moveto(points[i].first, points[i].second);
    release(points.back().first, points.back().second);
  }
  // The property windows (node and link: 38 units high; reference: 26).
  static place property(int32_t h = 38) { return unitwindow(300, h); }
  void clickgadget(int32_t ux, int32_t uy, int32_t h = 38) { click(property(h).gx(ux), property(h).gy(uy)); }
  void exit() { menu(0, 7); }

  // Plays the script into the editor and returns what it ends with.
  qx_tgrapheditor* run(qx_tgrapheditor* g) {
    play();
    qx_tgrapheditor* result = qx_grapheditor_launch(g);
    EXPECT_EQ(remaining(), 0) << "the editor left before the script ended";
    stop();
    return result;
  }

  static uint16_t shown(int32_t x, int32_t y) {
    const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
    return static_cast<uint16_t>(s->pixels[y * s->pitch + 2 * x] | s->pixels[y * s->pitch + 2 * x + 1] << 8);
  }
};

// ---- The view ----

TEST_F(qx_grapheditorwindow, frame_shows_the_graph_under_the_menu_bar) {
  qx_tgrapheditor* g = qx_grapheditor_new();
  qx_tgrapheditornode* a = addnode(g, 400, 300, "A");
  qx_grapheditor_nodesetcolor(a, 255, 255, 0, 0);
  addnode(g, 700, 500);
  qx_grapheditor_nodeinsertlink(g, a, 1);
  exit();
  ASSERT_EQ(run(g), g);
  EXPECT_EQ(hooks.requestcalls, 1);
  // The presented frame: white, the red box 128 x 32 at (x, y + 12) with
  // its white strip of 126 x 14 at (x + 1, y + 29), the link from centre
  // (464, 328) to centre (764, 528) in green.
  EXPECT_EQ(shown(400, 312), 0xF800);
  EXPECT_EQ(shown(527, 343), 0xF800);
  EXPECT_EQ(shown(528, 343), 0xFFFF);
  EXPECT_EQ(shown(400, 311), 0xFFFF);
  EXPECT_EQ(shown(401, 329), 0xFFFF) << "the strip";
  EXPECT_EQ(shown(526, 342), 0xFFFF);
  EXPECT_EQ(shown(400, 330), 0xF800) << "the box's own left edge beside the strip";
  EXPECT_EQ(shown(614, 428), 0x0400) << "the link through its midpoint";
  EXPECT_EQ(shown(900, 100), 0xFFFF);
  // The menu bar over the top rows, the same all along.
  for (int32_t x : {300, 600, 1000}) {
    EXPECT_NE(shown(x, 2), 0xFFFF) << x;
    EXPECT_EQ(shown(x, 2), shown(1010, 2)) << x;
  }
  qx_grapheditor_free(g);
}

TEST_F(qx_grapheditorwindow, no_toolkit_returns_at_once) {
  qx_winbox_uninstall();
  qx_tgrapheditor* g = qx_grapheditor_new();
  EXPECT_EQ(qx_grapheditor_launch(g), g);
  qx_grapheditor_free(g);
  qx_tgrapheditor* fresh = qx_grapheditor_launch(nullptr);
  ASSERT_NE(fresh, nullptr) << "a null graph starts a new one";
  EXPECT_EQ(fresh->nbnode, 0);
  qx_grapheditor_free(fresh);
}

// ---- Building a graph by hand, saving it, loading it again ----

TEST_F(qx_grapheditorwindow, create_link_move_select_delete_save_and_reload) {
  // Node 0 at the click (200, 200): x (200 + 4) & ~7, y (200 - 8) & ~7.
  // Node 1 at (600, 392), node 2 at (200, 488). Each named in its window.
  using place3 = std::tuple<int32_t, int32_t, const char*>;
  for (auto [x, y, name] : std::vector<place3>{{200, 200, "A"}, {600, 400, "B"}, {200, 500, "C"}}) {
    popup(x, y, 1);
    clickgadget(2, 2);
    type(name);
    close(property());
  }
  // Links 0 -> 1 and 2 -> 1, each closing on the target node; the second
  // gets a name in its window.
  popup(250, 220, 8);
  click(650, 420);
  close(property());
  popup(250, 510, 8);
  click(650, 420);
  clickgadget(2, 2);
  type("to b");
  close(property());
  // Node 1 dragged by (13, 11): (613, 403) snaps to (616, 400).
  drag({{650, 420}, {655, 425}, {663, 431}});
  // The rubber band from (150, 150) to (400, 300) holds node 0 only.
  popup(150, 150, 3);
  click(400, 300);
  hooks.paths = {"graph.scn"};
  menu(0, 5);  // Save as
  exit();
  qx_tgrapheditor* g = run(nullptr);
  ASSERT_NE(g, nullptr);

  ASSERT_EQ(g->nbnode, 2);
  EXPECT_STREQ(node(g, 0)->name, "B");
  EXPECT_EQ(node(g, 0)->x, 616);
  EXPECT_EQ(node(g, 0)->y, 400);
  EXPECT_EQ(node(g, 0)->nblink, 0);
  EXPECT_EQ(node(g, 0)->bitmap, -1);
  EXPECT_STREQ(node(g, 1)->name, "C");
  EXPECT_EQ(node(g, 1)->x, 200);
  EXPECT_EQ(node(g, 1)->y, 488);
  ASSERT_EQ(node(g, 1)->nblink, 1);
  const qx_tgrapheditorlink& l = node(g, 1)->link[0];
  EXPECT_STREQ(l.name, "to b");
  EXPECT_EQ(l.target, 0) << "renumbered when node 0 went";
  EXPECT_EQ((std::vector<int32_t>{l.color[0], l.color[1], l.color[2], l.color[3]}),
            (std::vector<int32_t>{255, 0, 128, 0}));
  EXPECT_EQ(hooks.titles, (std::vector<std::string>{"Save scene"}));

  // The file holds the graph the editor returned.
  qx_grapheditor_save(g, "returned.scn");
  std::vector<uint8_t> saved = qx_test_readfile("graph.scn");
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved, qx_test_readfile("returned.scn"));

  // Loaded in a new run (the graph passed in is freed), saved under the
  // current name ("Save" keeps a backup of the old file), and as another.
  hooks = answers{};
  hooks.paths = {"graph.scn", "again.scn"};
  menu(0, 3);  // Load
  menu(0, 4);  // Save
  menu(0, 5);  // Save as
  exit();
  qx_tgrapheditor* loaded = run(g);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(hooks.titles, (std::vector<std::string>{"Load scene", "Save scene"}));
  EXPECT_EQ(loaded->nbnode, 2);
  EXPECT_EQ(qx_test_readfile("again.scn"), saved);
  EXPECT_EQ(qx_test_readfile("graph.scn"), saved);
  EXPECT_EQ(qx_test_readfile("graph.scn.bak"), saved);
  qx_grapheditor_free(loaded);
}

// ---- Dragging ----

TEST_F(qx_grapheditorwindow, drags_snap_to_the_nearest_multiple_of_8) {
  struct {
    const char* name;
    int32_t fromx, tox;  // pointer x at press and release, y 330 throughout
    int32_t ax, bx;      // the two nodes' x afterwards (they start at 400, 600)
  } cases[] = {
      {"node dragged to 413 snaps to 416", 450, 463, 416, 600},
      {"node dragged to 411 snaps to 408", 450, 461, 408, 600},
      {"a tie goes up: 404 to 408", 450, 454, 408, 600},
      {"left, to 389: 392", 450, 439, 392, 600},
      {"empty space pans every node", 300, 313, 416, 616},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qx_tgrapheditor* g = qx_grapheditor_new();
    addnode(g, 400, 300);
    addnode(g, 600, 300);
    drag({{c.fromx, 330}, {(c.fromx + c.tox) / 2, 330}, {c.tox, 330}});
    exit();
    ASSERT_EQ(run(g), g);
    EXPECT_EQ(node(g, 0)->x, c.ax);
    EXPECT_EQ(node(g, 1)->x, c.bx);
    EXPECT_EQ(node(g, 0)->y, 304) << "y snaps too";
    qx_grapheditor_free(g);
  }
}

// ---- Pop-up commands ----

TEST_F(qx_grapheditorwindow, link_closes_only_on_another_node) {
  struct {
    const char* name;
    int32_t x, y;  // the closing click
    int32_t links;
  } cases[] = {
      {"on the source itself", 460, 320, 0},
      {"on empty space", 900, 700, 0},
      {"on the other node", 660, 520, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qx_tgrapheditor* g = qx_grapheditor_new();
    addnode(g, 400, 300);
    addnode(g, 600, 500);
    popup(450, 330, 8);
    click(c.x, c.y);
    if (c.links) close(property());
    exit();
    ASSERT_EQ(run(g), g);
    EXPECT_EQ(node(g, 0)->nblink, c.links);
    if (c.links) {
      EXPECT_EQ(node(g, 0)->link[0].target, 1);
    }
    qx_grapheditor_free(g);
  }
}

// "Property" opens the link window within 10 pixels of the link's
// midpoint. The window's "Field" button runs the field editor, which gives
// the empty field back, so it is freed: the link is left without a field
// exactly when its window opened.
TEST_F(qx_grapheditorwindow, property_finds_a_link_by_its_midpoint) {
  struct {
    const char* name;
    int32_t dx, dy;  // from the midpoint (564, 428)
    bool opens;
  } cases[] = {
      {"on the midpoint", 0, 0, true},
      {"6, 6 away", 6, -6, true},
      {"12 away", 12, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qx_tgrapheditor* g = qx_grapheditor_new();
    addnode(g, 300, 300);
    addnode(g, 700, 500);
    qx_grapheditor_nodeinsertlink(g, node(g, 0), 1);
    // A link whose target is outside the list is never hit.
    qx_grapheditor_nodeinsertlink(g, node(g, 1), 0);
    qx_grapheditor_linksettargetnode(&node(g, 1)->link[0], 7);
    popup(564 + c.dx, 428 + c.dy, 11);
    if (c.opens) {
      clickgadget(274, 26);
      close(property());
    }
    exit();
    ASSERT_EQ(run(g), g);
    EXPECT_EQ(node(g, 0)->link[0].field == nullptr, c.opens);
    EXPECT_NE(node(g, 1)->link[0].field, nullptr);
    EXPECT_NE(node(g, 0)->field, nullptr) << "the nodes' windows stayed shut";
    EXPECT_NE(node(g, 1)->field, nullptr);
    qx_grapheditor_free(g);
  }
}

TEST_F(qx_grapheditorwindow, delete_node_removes_links_to_it_and_renumbers) {
  qx_tgrapheditor* g = qx_grapheditor_new();
  addnode(g, 100, 100, "a");
  addnode(g, 400, 100, "b");
  addnode(g, 700, 100, "c");
  qx_grapheditor_nodeinsertlink(g, node(g, 0), 1);
  qx_grapheditor_nodeinsertlink(g, node(g, 0), 2);
  qx_grapheditor_nodeinsertlink(g, node(g, 2), 0);
  qx_grapheditor_nodeinsertlink(g, node(g, 2), 1);
  popup(450, 130, 2);
  popup(300, 400, 2);  // nothing under the click: nothing happens
  exit();
  ASSERT_EQ(run(g), g);
  ASSERT_EQ(g->nbnode, 2);
  EXPECT_STREQ(node(g, 1)->name, "c");
  ASSERT_EQ(node(g, 0)->nblink, 1);
  EXPECT_EQ(node(g, 0)->link[0].target, 1);
  ASSERT_EQ(node(g, 1)->nblink, 1);
  EXPECT_EQ(node(g, 1)->link[0].target, 0);
  qx_grapheditor_free(g);
}

// Five nodes in a row; the band holds the middle three.
TEST_F(qx_grapheditorwindow, rubber_band_commands) {
  struct {
    const char* name;
    int32_t item;
    std::vector<std::string> names;
    std::vector<int32_t> xs;
  } cases[] = {
      {"delete leaves the other two linked", 3, {"a", "e"}, {0, 800}},
      {"move takes the three along", 5, {"a", "b", "c", "d", "e"}, {0, 224, 424, 624, 800}},
      {"copy appends them in reverse order and moves the copies",
       7,
       {"a", "b", "c", "d", "e", "d", "c", "b"},
       {0, 200, 400, 600, 800, 624, 424, 224}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qx_tgrapheditor* g = qx_grapheditor_new();
    for (int32_t i = 0; i < 5; ++i) addnode(g, 200 * i, 300, std::string(1, static_cast<char>('a' + i)).c_str());
    qx_grapheditor_nodeinsertlink(g, node(g, 0), 4);
    qx_grapheditor_nodeinsertlink(g, node(g, 4), 0);
    qx_grapheditor_nodeinsertlink(g, node(g, 2), 4);
    popup(190, 280, c.item);
    click(790, 400);
    if (c.item != 3) {
      // The moved nodes follow by (21, 0) until the next click: 221 snaps to 224.
      moveto(800, 400);
      click(811, 400);
    }
    exit();
    ASSERT_EQ(run(g), g);
    std::vector<std::string> names;
    std::vector<int32_t> xs;
    for (int32_t i = 0; i < g->nbnode; ++i) {
      names.emplace_back(node(g, i)->name);
      xs.push_back(node(g, i)->x);
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(xs, c.xs);
    EXPECT_EQ(node(g, 0)->nblink, 1);
    EXPECT_EQ(node(g, 0)->link[0].target, c.item == 3 ? 1 : 4);
    EXPECT_EQ(node(g, g->nbnode - 1)->nblink, c.item == 7 ? 0 : 1) << "copies carry no links";
    qx_grapheditor_free(g);
  }
}

TEST_F(qx_grapheditorwindow, copy_unlink_copy_ref_and_link_property) {
  qx_tgrapheditor* g = qx_grapheditor_new();
  addnode(g, 100, 100, "a");
  addnode(g, 500, 100, "b");
  qx_grapheditor_nodeinsertlink(g, node(g, 0), 1);
  qx_grapheditor_nodeinsertlink(g, node(g, 0), 1);
  qx_grapheditor_linksetname(&node(g, 0)->link[0], "first");
  qx_grapheditor_linksetname(&node(g, 0)->link[1], "second");
  qx_grapheditor_insertref(g);
  qx_tgrapheditorref* r = qx_grapheditor_getindexedref(g, 0);
  qx_grapheditor_refsettype(r, "door");
  qx_grapheditor_refsetcolor(r, 255, 1, 2, 3);
  qx_field_insertkey(r->field, "key", "9", "int");
  // "Copy ref" on b; "Unlink" the second link of a; "Copy" of a, following
  // the pointer from the item clicked at (170, 206) to (190, 330) and
  // snapping: (120, 224); its window closed.
  hooks.rows = {0, 1, 0};
  popup(550, 130, 10);
  popup(150, 130, 9);
  popup(150, 130, 6);
  moveto(150, 200);
  click(190, 330);
  close(property());
  // "Link property" on a: its only link's window; Field empties it.
  popup(150, 130, 12);
  clickgadget(274, 26);
  close(property());
  exit();
  ASSERT_EQ(run(g), g);
  EXPECT_EQ(hooks.titles, (std::vector<std::string>{"Select reference", "Select link", "Select link"}));
  EXPECT_EQ(hooks.lists[1], (std::vector<std::string>{"first", "second"}));
  qx_tgrapheditornode* b = node(g, 1);
  EXPECT_STREQ(b->type, "door");
  EXPECT_EQ(b->color[3], 3);
  EXPECT_STREQ(qx_field_getnamedkeyvalue(b->field, "key"), "9");
  EXPECT_NE(b->field, r->field) << "a copy";
  ASSERT_EQ(node(g, 0)->nblink, 1);
  EXPECT_STREQ(node(g, 0)->link[0].name, "first");
  EXPECT_EQ(node(g, 0)->link[0].field, nullptr);
  ASSERT_EQ(g->nbnode, 3);
  EXPECT_STREQ(node(g, 2)->name, "a");
  EXPECT_EQ(node(g, 2)->x, 120);
  EXPECT_EQ(node(g, 2)->y, 224);
  EXPECT_EQ(node(g, 2)->nblink, 0);
  qx_grapheditor_free(g);
}

// ---- Property window buttons ----

TEST_F(qx_grapheditorwindow, node_window_buttons) {
  qx_tgrapheditor* g = qx_grapheditor_new();
  addnode(g, 100, 100, "a");
  qx_tgrapheditornode* b = addnode(g, 500, 100, "b");
  qx_grapheditor_nodesettype(b, "wall");
  qx_grapheditor_nodesetcolor(b, 255, 7, 8, 9);
  qx_field_insertkey(b->field, "height", "3", "int");
  for (const char* name : {"p0", "p1"}) qx_grapheditor_insertbitmap(g, qx_bitmap_create(name, 8, 8, 16));
  qx_grapheditor_nodesetbitmap(g, b, 1);
  qx_grapheditor_insertref(g);
  qx_tgrapheditorref* r = qx_grapheditor_getindexedref(g, 0);
  qx_grapheditor_refsettype(r, "door");
  qx_grapheditor_refsetcolor(r, 255, 1, 2, 3);
  qx_grapheditor_refsetbitmap(g, r, 0);
  qx_field_insertkey(r->field, "open", "1", "int");
  // Node a's window: Copy from b, then Bitmap picks p0 ... and then the
  // reference imported over it.
  struct {
    const char* name;
    int32_t ux;
    std::vector<int32_t> rows;
    const char* type;
    int32_t blue, bitmap;
    const char* key;
  } cases[] = {
      {"Copy takes b's type, colour, picture and field", 251, {1}, "wall", 9, 1, "height"},
      {"Import takes the reference's", 220, {0}, "door", 3, 0, "open"},
      {"Bitmap takes the chosen picture", 2, {1}, "", 0, 1, nullptr},
      {"Bitmap closed: no picture", 2, {}, "", 0, -1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qx_tgrapheditornode* a = node(g, 0);
    qx_grapheditor_nodesettype(a, "");
    qx_grapheditor_nodesetcolor(a, 0, 0, 0, 0);
    hooks = answers{};
    hooks.rows = std::deque<int32_t>(c.rows.begin(), c.rows.end());
    popup(150, 130, 11);
    clickgadget(c.ux, 26);
    close(property());
    exit();
    ASSERT_EQ(run(g), g);
    EXPECT_STREQ(a->type, c.type);
    EXPECT_EQ(a->color[3], c.blue);
    EXPECT_EQ(a->bitmap, c.bitmap);
    if (c.key) {
      EXPECT_NE(qx_field_getnamedkeyvalue(a->field, c.key), nullptr);
    }
    std::vector<std::string> list = hooks.lists.at(0);
    EXPECT_EQ(hooks.titles.at(0), c.ux == 251 ? "Select node" : c.ux == 220 ? "Select reference" : "Select bitmap");
  }
  qx_grapheditor_free(g);
}

// The node and link windows apply the references before every display, so
// a node's type typed in the window takes its reference's colour and keys.
TEST_F(qx_grapheditorwindow, typed_type_takes_the_reference) {
  qx_tgrapheditor* g = qx_grapheditor_new();
  addnode(g, 100, 100, "a");
  qx_grapheditor_insertref(g);
  qx_tgrapheditorref* r = qx_grapheditor_getindexedref(g, 0);
  qx_grapheditor_refsettype(r, "door");
  qx_grapheditor_refsetcolor(r, 255, 0, 0, 255);
  qx_field_insertkey(r->field, "open", "1", "int");
  popup(150, 130, 11);
  clickgadget(2, 14);
  type("DOOR");
  close(property());
  exit();
  ASSERT_EQ(run(g), g);
  EXPECT_STREQ(node(g, 0)->type, "DOOR");
  EXPECT_EQ(node(g, 0)->color[3], 255);
  EXPECT_STREQ(qx_field_getnamedkeyvalue(node(g, 0)->field, "open"), "1");
  EXPECT_EQ(shown(101, 113), 0x001F) << "drawn in its new colour while the window is open";
  qx_grapheditor_free(g);
}

// ---- Menu bar commands ----

TEST_F(qx_grapheditorwindow, reference_commands) {
  qx_tgrapheditor* g = qx_grapheditor_new();
  addnode(g, 100, 100, "a");
  qx_grapheditor_nodesettype(node(g, 0), "box");
  qx_grapheditor_nodesetcolor(node(g, 0), 255, 9, 9, 9);
  // Insert: the new reference's type typed in its window, applied when the
  // window closes. Copy it; Property on the copy, whose field comes back
  // from the field editor empty and is freed.
  menu(1, 1);
  clickgadget(2, 2, 26);
  type("box");
  close(property(26));
  hooks.rows = {0, 1};
  menu(1, 3);
  close(property(26));
  menu(1, 5);
  clickgadget(254, 14, 26);
  close(property(26));
  exit();
  ASSERT_EQ(run(g), g);
  ASSERT_EQ(g->nbref, 2);
  EXPECT_STREQ(g->ref[0].type, "box");
  EXPECT_STREQ(g->ref[1].type, "box");
  EXPECT_EQ(g->ref[0].bitmap, -1);
  EXPECT_NE(g->ref[0].field, nullptr);
  EXPECT_EQ(g->ref[1].field, nullptr);
  EXPECT_EQ((std::vector<int32_t>{node(g, 0)->color[0], node(g, 0)->color[1]}), (std::vector<int32_t>{0, 0}))
      << "the node took the reference's colour";
  EXPECT_EQ(hooks.titles, (std::vector<std::string>{"Select reference", "Select reference"}));

  // Delete stops on its own once the last reference is gone.
  hooks = answers{};
  hooks.rows = {1, 0, 0};
  menu(1, 2);
  // Property and Copy without references: no chooser.
  menu(1, 5);
  exit();
  ASSERT_EQ(run(g), g);
  EXPECT_EQ(g->nbref, 0);
  EXPECT_EQ(hooks.titles.size(), 2u);
  EXPECT_EQ(hooks.rows.size(), 1u);

  // Free all.
  qx_grapheditor_insertref(g);
  qx_grapheditor_insertref(g);
  menu(1, 4);
  exit();
  ASSERT_EQ(run(g), g);
  EXPECT_EQ(g->nbref, 0);
  qx_grapheditor_free(g);
}

TEST_F(qx_grapheditorwindow, picture_commands) {
  qx_tgrapheditor* g = qx_grapheditor_new();
  qx_tgrapheditornode* a = addnode(g, 100, 100);
  qx_tgrapheditornode* b = addnode(g, 400, 100);
  qx_tgrapheditornode* c = addnode(g, 700, 100);
  for (const char* name : {"p0", "p1", "p2"}) qx_grapheditor_insertbitmap(g, qx_bitmap_create(name, 8, 8, 16));
  qx_grapheditor_nodesetbitmap(g, a, 0);
  qx_grapheditor_nodesetbitmap(g, b, 1);
  qx_grapheditor_nodesetbitmap(g, c, 2);
  qx_tbitmap* p0 = qx_grapheditor_getindexedbitmap(g, 0);
  // Edit p0: the edited copy goes last, the node that showed it has none,
  // the others move down.
  hooks.rows = {0};
  menu(2, 3);
  clickat([](int32_t* x, int32_t* y) { qx_test_limnargadget("Quit", x, y); });  // the image editor's Quit
  exit();
  ASSERT_EQ(run(g), g);
  ASSERT_EQ(g->nbbitmap, 3);
  EXPECT_STREQ(qx_bitmap_getname(g->bitmap[0]), "p1");
  EXPECT_STREQ(qx_bitmap_getname(g->bitmap[1]), "p2");
  EXPECT_STREQ(qx_bitmap_getname(g->bitmap[2]), "p0");
  EXPECT_NE(g->bitmap[2], p0) << "a copy was edited";
  EXPECT_EQ((std::vector<int32_t>{a->bitmap, b->bitmap, c->bitmap}), (std::vector<int32_t>{-1, 0, 1}));
  EXPECT_EQ(hooks.titles, (std::vector<std::string>{"Select bitmap", "Select bitmap"}));
  EXPECT_EQ(hooks.lists[0], (std::vector<std::string>{"p0", "p1", "p2"}));

  // Delete the first twice, then cancel.
  hooks = answers{};
  hooks.rows = {0, 0};
  menu(2, 2);
  exit();
  ASSERT_EQ(run(g), g);
  ASSERT_EQ(g->nbbitmap, 1);
  EXPECT_STREQ(qx_bitmap_getname(g->bitmap[0]), "p0");
  EXPECT_EQ((std::vector<int32_t>{a->bitmap, b->bitmap, c->bitmap}), (std::vector<int32_t>{-1, -1, -1}));
  EXPECT_EQ(hooks.titles.size(), 3u);
  EXPECT_EQ(hooks.titles[0], "Select bitmap to delete");
  qx_grapheditor_free(g);
}

TEST_F(qx_grapheditorwindow, files_menu_new_name_and_exit) {
  qx_tgrapheditor* g = qx_grapheditor_new();
  qx_grapheditor_setname(g, "level");
  addnode(g, 100, 100);
  qx_grapheditor_insertref(g);
  qx_grapheditor_insertbitmap(g, qx_bitmap_create("kept", 8, 8, 16));
  static std::string named;
  named.clear();
  auto rename = +[]() -> int32_t {
    named = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0));
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(1)), "renamed");
    return 0;
  };
  qx_test_hook h("qx_winbox_stringmodifycb", rename);
  // Exit answered "Cancel" keeps the editor going; then New and Set name.
  hooks.requests = {-1, 0};
  exit();
  menu(0, 1);
  menu(0, 2);
  exit();
  ASSERT_EQ(run(g), g);
  EXPECT_EQ(hooks.requestcalls, 2);
  EXPECT_EQ(named, "Grapheditor name");
  EXPECT_STREQ(g->name, "renamed");
  EXPECT_EQ(g->nbnode, 0);
  EXPECT_EQ(g->nbref, 0);
  EXPECT_EQ(g->nbbitmap, 1) << "New keeps the pictures";
  qx_grapheditor_free(g);
}

// A file that is not read is shown in a box with the file and why, and
// leaves the graph being edited, as a cancelled selector does.
TEST_F(qx_grapheditorwindow, load_replaces_the_graph_only_when_a_file_is_read) {
  qx_tgrapheditor* saved = qx_grapheditor_new();
  addnode(saved, 10, 20, "from file");
  qx_grapheditor_save(saved, "one.scn");
  qx_grapheditor_free(saved);
  qx_test_writefile("junk.scn", qx_test_bytes("not a graph"));
  const std::string box = "The file could not be read:\n" + folder.folder;
  struct {
    const char* name;
    const char* path;
    const char* first;  // the only node of the graph the editor ends with
    std::vector<std::string> boxes;
  } cases[] = {
      {"cancelled: the graph stays", "", "mine", {}},
      {"a graph file", "one.scn", "from file", {}},
      {"a file that is no graph", "junk.scn", "mine", {box + "junk.scn\nDamaged or not a graph file."}},
      {"a missing file", "gone.scn", "mine", {box + "gone.scn\nNo such file or directory."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qx_tgrapheditor* g = qx_grapheditor_new();
    addnode(g, 0, 0, "mine");
    hooks = answers{};
    hooks.paths = {c.path};
    menu(0, 3);
    exit();
    qx_tgrapheditor* result = run(g);
    ASSERT_NE(result, nullptr);
    if (std::string(c.first) == "mine") {
      EXPECT_EQ(result, g);
    }
    ASSERT_EQ(result->nbnode, 1);
    EXPECT_STREQ(node(result, 0)->name, c.first);
    EXPECT_EQ(hooks.boxes, c.boxes);
    qx_grapheditor_free(result);
  }
}

TEST_F(qx_grapheditorwindow, plugin_menu_runs_the_main_modules_commands) {
  pluginload = pluginclose = pluginlaunch = 0;
  qx_tgrapheditorplugin commands{[] { ++pluginload; }, [] { ++pluginclose; }, [] { ++pluginlaunch; }};
  qx_grapheditor_setplugin(&commands);
  menu(3, 3);
  menu(3, 1);
  menu(3, 3);
  menu(3, 2);
  exit();
  qx_tgrapheditor* g = run(nullptr);
  EXPECT_EQ(pluginload, 1);
  EXPECT_EQ(pluginclose, 1);
  EXPECT_EQ(pluginlaunch, 2);
  // Without commands the items do nothing.
  qx_grapheditor_setplugin(nullptr);
  menu(3, 1);
  menu(3, 2);
  menu(3, 3);
  exit();
  EXPECT_EQ(run(g), g);
  EXPECT_EQ(pluginload + pluginclose + pluginlaunch, 4);
  qx_grapheditor_free(g);
}

// ---- The file commands on their own ----

TEST_F(qx_grapheditorwindow, editor_file_commands) {
  qx_tgrapheditor* g = qx_grapheditor_new();
  addnode(g, 8, 16, "n");
  // The current file name is emptied when the editor opens: Save first
  // asks for a name.
  exit();
  ASSERT_EQ(run(g), g);
  hooks.paths = {""};
  qx_grapheditor_editorsave(g);
  EXPECT_EQ(hooks.titles, (std::vector<std::string>{"Save scene"}));
  EXPECT_TRUE(qx_test_listfolder(folder.folder).empty()) << "cancelled: nothing written";
  hooks.paths = {"a.scn"};
  qx_grapheditor_editorsaveas(g);
  std::vector<uint8_t> first = qx_test_readfile("a.scn");
  ASSERT_FALSE(first.empty());
  // Save: the old file backed up, the graph written under the current name.
  addnode(g, 24, 32, "m");
  hooks = answers{};
  qx_grapheditor_editorsave(g);
  EXPECT_TRUE(hooks.titles.empty()) << "no selector";
  EXPECT_EQ(qx_test_readfile("a.scn.bak"), first);
  qx_tgrapheditor* back = qx_grapheditor_load("a.scn");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nbnode, 2);
  qx_grapheditor_free(back);
  // A current file that has gone: Save asks again.
  std::remove("a.scn");
  hooks.paths = {"b.scn"};
  qx_grapheditor_editorsave(g);
  EXPECT_EQ(hooks.titles, (std::vector<std::string>{"Save scene"}));
  EXPECT_FALSE(qx_test_readfile("b.scn").empty());
  // Load: cancelled gives null; a chosen file its graph.
  hooks.paths = {"", "b.scn"};
  EXPECT_EQ(qx_grapheditor_editorload(), nullptr);
  back = qx_grapheditor_editorload();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nbnode, 2);
  EXPECT_EQ(hooks.titles.back(), "Load scene");
  qx_grapheditor_free(back);
  // A file that is not read gives null, said with why, and is not taken
  // as the current file: Save still writes b.scn without asking.
  qx_test_writefile("junk.scn", qx_test_bytes("not a graph"));
  hooks = answers{};
  hooks.paths = {"junk.scn"};
  std::vector<std::string> said = qx_test_console([&] { back = qx_grapheditor_editorload(); });
  EXPECT_EQ(back, nullptr);
  EXPECT_EQ(qx_test_joined(said), "qx_grapheditor_loadchunck() error: [GRPH] not found!"
                                  "qx_grapheditor_load() error: file not read: junk.scn: damaged or not a graph file");
  qx_grapheditor_editorsave(g);
  EXPECT_EQ(hooks.titles, std::vector<std::string>{"Load scene"});
  EXPECT_EQ(qx_test_readfile("junk.scn"), qx_test_bytes("not a graph"));
  // Null graphs do nothing.
  hooks = answers{};
  qx_grapheditor_editorsave(nullptr);
  qx_grapheditor_editorsaveas(nullptr);
  EXPECT_TRUE(hooks.titles.empty());
  qx_grapheditor_free(g);
}

// ---- Header classes ----

TEST_F(qx_grapheditorwindow, header_classes) {
  // A sheet's graph comes as the graph's own wrapper, made when it has none.
  qx_field* sheet = qx_field::create();
  EXPECT_EQ(sheet->getgrapheditor(), nullptr);
  qx_grapheditor* graph = qx_grapheditor::create();
  sheet->setgrapheditor(graph);
  EXPECT_EQ(sheet->getgrapheditor(), graph);
  qx_tgrapheditor* bare = qx_grapheditor_new();
  qx_field_setgrapheditor(sheet->gethandle(), bare);
  qx_grapheditor* wrapped = sheet->getgrapheditor();
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(wrapped->getgraph(), bare);
  EXPECT_EQ(sheet->getgrapheditor(), wrapped) << "the same wrapper again";
  sheet->free();  // frees the sheet's graph (bare) and its wrapper
  graph->free();

  // The editor's file commands through the class.
  qx_grapheditor* g = qx_grapheditor::create();
  g->insertnode();
  hooks.paths = {"c.scn", "c.scn"};
  g->editorsaveas();
  qx_grapheditor* loaded = qx_grapheditor::editorload();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->getnbnode(), 1);
  loaded->free();
  exit();
  play();
  qx_grapheditor* edited = g->launch();
  stop();
  ASSERT_NE(edited, nullptr);
  EXPECT_NE(edited, g) << "always a new wrapper, which the graph now answers to";
  EXPECT_EQ(edited->getgraph(), g->getgraph());
  EXPECT_EQ(qx_grapheditor::getparentclass(g->getgraph()), edited);
  delete g;  // no longer the graph's owner: deleting it leaves the graph
  edited->free();
}
