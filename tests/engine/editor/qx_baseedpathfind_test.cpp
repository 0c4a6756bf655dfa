// The path-finding graph commands through their selectors and value
// dialogs, the way test's hops against a breadth-first search on a tree
// (where the only way is the shortest), a way table that cycles, and the
// node dialog storing what it shows when it is closed.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "qx_actor.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_eventbox.h"
#include "qx_light.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_test_world3d.h"
#include "qx_world3d.h"

namespace {

struct pfanswers {
  std::deque<int32_t> rows;          // selector answers (-1 closes)
  std::deque<int32_t> numbers;       // number dialogs; none left: Cancel, the value kept
  std::deque<std::string> strings;   // text dialogs; none left keeps the text
  std::vector<std::string> titles;   // every dialog's title, in order
  std::vector<int32_t> presets;      // the value each number and id dialog opened with
  std::vector<std::vector<std::string>> lists;
};
pfanswers pf;

int32_t pfselect() {
  pf.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  pf.lists.push_back(qx_test_selectrows());
  qx_winbox_freeselect();
  if (pf.rows.empty()) return -1;
  int32_t row = pf.rows.front();
  pf.rows.pop_front();
  return row;
}
int32_t pfmodify() {
  pf.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  pf.presets.push_back(qx_plugin_callbackgetintparameter(1));
  if (pf.numbers.empty()) return -1;
  qx_plugin_callbacksetintparameter(1, pf.numbers.front());
  pf.numbers.pop_front();
  return 0;
}
int32_t pfid() {
  pf.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  pf.presets.push_back(qx_plugin_callbackgetintparameter(1));
  if (!pf.numbers.empty()) qx_plugin_callbacksetintparameter(1, pf.numbers.front()), pf.numbers.pop_front();
  return 0;
}
int32_t pfstring() {
  pf.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  if (!pf.strings.empty()) {
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(1)), pf.strings.front().c_str());
    pf.strings.pop_front();
  }
  return 0;
}

// The links of a node as (target, radius).
std::vector<std::pair<int32_t, float>> pflinks(qx_tpathfind* g, int32_t i) {
  std::vector<std::pair<int32_t, float>> v;
  for (int32_t k = 0; k < qx_pathfind_getnodenblink(g, i); ++k)
    v.emplace_back(qx_pathfind_getnodelink(g, i, k), qx_pathfind_getnodelinkradius(g, i, k));
  return v;
}

class qx_baseed_pathfinds : public qx_test_dialog {
 protected:
  qx_tbase* level = nullptr;
  std::vector<std::unique_ptr<qx_test_hook>> registered;
  void SetUp() override {
    qx_test_dialog::SetUp();
    pf = pfanswers{};
    qx_baseed_install();
    level = qx_base_new();
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_selectcb", pfselect));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_modifycb", pfmodify));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_idmodifycb", pfid));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_stringmodifycb", pfstring));
  }
  void TearDown() override {
    stop();
    registered.clear();
    pf = pfanswers{};
    qx_base_free(level);
    qx_baseed_uninstall();
    qx_test_dialog::TearDown();
  }
  qx_tpathfind* graph(int32_t i) { return qx_base_getindexedpathfind(level, i); }
  // A graph of n nodes named n0, n1, ... at x = 100 i.
  qx_tpathfind* addgraph(const char* name, int32_t n) {
    qx_tpathfind* g = qx_pathfind_new();
    qx_pathfind_setname(g, name);
    for (int32_t i = 0; i < n; ++i) {
      qx_pathfind_insertnode(g);
      qx_pathfind_setnodename(g, i, ("n" + std::to_string(i)).c_str());
      qx_pathfind_setnodepos(g, i, 100.0f * static_cast<float>(i), 0, 0);
    }
    qx_base_insertpathfind(level, g);
    return g;
  }
};

TEST_F(qx_baseed_pathfinds, graph_commands_insert_rename_and_delete) {
  play(0);
  pf.strings = {"hall"};
  qx_baseed_pathfindinsert(level);
  qx_baseed_pathfindinsert(level);  // the name dialog cancelled: still appended, unnamed
  ASSERT_EQ(qx_base_getnbpathfind(level), 2);
  EXPECT_STREQ(qx_pathfind_getname(graph(0)), "hall");
  EXPECT_STREQ(qx_pathfind_getname(graph(1)), "");
  pf.rows = {1};
  pf.strings = {"cellar"};
  qx_baseed_pathfindrename(level, -1);
  EXPECT_EQ(pf.lists.back(), (std::vector<std::string>{"hall", ""}));
  EXPECT_STREQ(qx_pathfind_getname(graph(1)), "cellar");
  // Indexes naming no graph, closed selectors and a null level: no change.
  qx_baseed_pathfinddelete(level, 2);
  qx_baseed_pathfinddelete(level, -1);
  qx_baseed_pathfinddelete(nullptr, 0);
  qx_baseed_pathfindproperty(level, 5);
  qx_baseed_pathfindnodeproperty(level, 0, 0);
  EXPECT_EQ(qx_base_getnbpathfind(level), 2);
  qx_baseed_pathfinddelete(level, 0);
  ASSERT_EQ(qx_base_getnbpathfind(level), 1);
  EXPECT_STREQ(qx_pathfind_getname(graph(0)), "cellar");
}

// Linking asks parent then target; the node as its own target asks for the
// parent again; a cancelled "Link radius" links with 50.
TEST_F(qx_baseed_pathfinds, link_unlink_and_delete_nodes) {
  qx_tpathfind* g = addgraph("g", 4);
  play(0);
  pf.rows = {0, 0, 0, 1, 1, 2};
  pf.numbers = {120};  // the first link 120, the second cancelled
  qx_baseed_pathfindlinknode(level, 0);
  EXPECT_EQ(pf.titles, (std::vector<std::string>{"Select parent node", "Select target node to link",
                                                  "Select parent node", "Select target node to link", "Link radius",
                                                  "Select parent node", "Select target node to link", "Link radius",
                                                  "Select parent node"}));
  EXPECT_EQ(pflinks(g, 0), (std::vector<std::pair<int32_t, float>>{{1, 120.0f}}));
  EXPECT_EQ(pflinks(g, 1), (std::vector<std::pair<int32_t, float>>{{0, 120.0f}, {2, 50.0f}}));
  EXPECT_EQ(pflinks(g, 2), (std::vector<std::pair<int32_t, float>>{{1, 50.0f}}));
  // One way: 1 -> 2 goes (the second entry of 1's targets), 2 -> 1 stays.
  pf.titles.clear();
  pf.rows = {1, 1};
  qx_baseed_pathfindunlinksinglenode(level, 0);
  EXPECT_EQ(pf.lists[pf.lists.size() - 2], (std::vector<std::string>{"n0", "n2"})) << "the parent's targets";
  EXPECT_EQ(pflinks(g, 1), (std::vector<std::pair<int32_t, float>>{{0, 120.0f}}));
  EXPECT_EQ(pflinks(g, 2), (std::vector<std::pair<int32_t, float>>{{1, 50.0f}}));
  pf.rows = {0, 0};
  qx_baseed_pathfindunlinknode(level, 0);
  EXPECT_TRUE(pflinks(g, 0).empty());
  EXPECT_TRUE(pflinks(g, 1).empty()) << "both ways";
  // Deleting repeats, each list holding the nodes that remain.
  pf.lists.clear();
  pf.rows = {0, 1};
  qx_baseed_pathfinddeletenode(level, 0);
  ASSERT_EQ(pf.lists.size(), 3u);
  EXPECT_EQ(pf.lists[1], (std::vector<std::string>{"n1", "n2", "n3"}));
  EXPECT_EQ(pf.lists[2], (std::vector<std::string>{"n1", "n3"}));
  EXPECT_EQ(qx_pathfind_getnbnode(g), 2);
  qx_pathfind_linknode(g, 0, 1, 5);
  qx_baseed_pathfindunlinkall(level, 0);
  EXPECT_TRUE(pflinks(g, 0).empty());
}

// The tools' dialogs open on their presets and their values are used
// whichever button closed them.
TEST_F(qx_baseed_pathfinds, tools_ask_their_values_with_presets) {
  addgraph("g", 2);
  play();  // the tools draw their progress, which polls
  qx_baseed_pathfindtessellate(level, 0);
  qx_baseed_pathfindautolink(level, 0);
  EXPECT_EQ(pf.titles, (std::vector<std::string>{"Collision id", "Link radius", "Collision id"}));
  EXPECT_EQ(pf.presets, (std::vector<int32_t>{1, 50, 1}));
  qx_baseed_pathfindbuildway(level, 0);
  EXPECT_TRUE(qx_pathfind_getwaypresent(graph(0)));
  qx_baseed_pathfindcleanup(level, 0);
}

// Closing the node dialog stores its name, radius and id, even untouched.
TEST_F(qx_baseed_pathfinds, node_dialog_stores_what_it_shows_on_closing) {
  qx_tpathfind* g = addgraph("g", 2);
  qx_pathfind_setnoderadius(g, 1, 37.9f);
  qx_pathfind_setnodeid(g, 1, 6);
  const place w = unitwindow(300, 80);
  idle(2);
  close(w);
  play();
  qx_baseed_pathfindnodeproperty(level, 0, 1);
  stop();
  EXPECT_STREQ(qx_pathfind_getnodename(g, 1), "n1");
  EXPECT_EQ(qx_pathfind_getnoderadius(g, 1), 37.0f) << "the radius as the dialog shows it, truncated";
  EXPECT_EQ(qx_pathfind_getnodeid(g, 1), 6);
}

// The way test's hops: on a tree the way table's way is the only way, so it
// must be the breadth-first search's; a cycling table stops after as many
// hops as there are nodes.
TEST_F(qx_baseed_pathfinds, way_hops_match_a_breadth_first_search) {
  constexpr int32_t n = 12;
  qx_tpathfind* g = addgraph("tree", n);
  std::mt19937 random(72);
  std::vector<std::vector<int32_t>> adjacent(n);
  for (int32_t i = 1; i < n; ++i) {
    int32_t parent = static_cast<int32_t>(random() % static_cast<uint32_t>(i));
    qx_pathfind_linknode(g, i, parent, 50);
    qx_pathfind_linknode(g, parent, i, 50);
    adjacent[i].push_back(parent);
    adjacent[parent].push_back(i);
  }
  qx_pathfind_buildway(g);
  ASSERT_TRUE(qx_pathfind_getwaypresent(g));
  for (int32_t start = 0; start < n; ++start)
    for (int32_t goal = 0; goal < n; ++goal) {
      if (start == goal) continue;
      std::vector<int32_t> from(n, -1);
      std::queue<int32_t> todo;
      from[start] = start, todo.push(start);
      while (!todo.empty()) {
        int32_t a = todo.front();
        todo.pop();
        for (int32_t b : adjacent[a])
          if (from[b] < 0) from[b] = a, todo.push(b);
      }
      std::vector<int32_t> expected;
      for (int32_t v = goal; v != start; v = from[v]) expected.insert(expected.begin(), v);
      int32_t hops[n];
      int32_t count = qx_baseed_pathfindway(g, start, goal, hops, n);
      EXPECT_EQ(std::vector<int32_t>(hops, hops + std::min(count, n)), expected) << start << " to " << goal;
    }
  // A table that sends 0 and 1 to each other on the way to 2.
  g->node[0].way[2].next = 1;
  g->node[1].way[2].next = 0;
  int32_t hops[n];
  EXPECT_EQ(qx_baseed_pathfindway(g, 0, 2, hops, n), n);
}

// Round trip: a level edited through the import, the commands and the node
// dialog is saved and read back: every edited name, position, key and link
// survives.
TEST_F(qx_baseed_pathfinds, an_edited_level_survives_save_and_load) {
  qx_test_folder folder;
  qx_tworld3d* world = qx_world3d_new("room");
  qx_world3d_insertsector(world, qx_test_world3dscene("room", {{"room", 0, 0, 0, 100}}));
  level->world = world;
  qx_world3d_setuserptr(world, level);
  qx_base_insertmodel(level, "soldier");
  qx_tscn3d* scene = qx_scn3d_new();
  // Boxes first: making a box drops the objects that have no points.
  qx_scn3d_createbox(scene, "light_lamp", 5, 6, 7, 10, 10, 10, 0, 2, 0, 0, 0, 0);
  qx_scn3d_createbox(scene, "pathfind-hall-door", 4, 5, 6, 2, 2, 2, 0, 2, 0, 0, 0, 0);
  qx_scn3d_createbox(scene, "pathfind-hall-gate", 40, 5, 6, 2, 2, 2, 0, 2, 0, 0, 0, 0);
  qx_scn3d_createbox(scene, "eventbox_exit", 10, 0, 0, 20, 20, 20, 0, 2, 0, 0, 0, 0);
  qx_scn3d_insertobj3d(scene, "actor-guard1-soldier", 1, 2, 3);
  qx_scn3d_insertobj3d(scene, "path-road-1", 30, 0, 0);
  qx_baseed_importassetfromscn3d(level, scene);
  play(0);
  pf.rows = {0, 1, -1};
  pf.numbers = {70};
  qx_baseed_pathfindlinknode(level, 0);
  pf.strings = {"halls"};
  qx_baseed_pathfindrename(level, 0);
  stop();
  // The node dialog: "Posx" of node 0 typed as 120.
  const place w = unitwindow(300, 80);
  idle(2);
  typeinto(w, 2, 32, 10, "120");
  close(w);
  play();
  qx_baseed_pathfindnodeproperty(level, 0, 0);
  stop();
  ASSERT_EQ(qx_base_getnbactor(level), 1);
  // As the editor's save does: the level checked first.
  qx_base_check(level);
  qx_base_save(level, "edited.bse");
  qx_tbase* back = qx_base_load("edited.bse");
  ASSERT_NE(back, nullptr);
  struct freer {
    qx_tbase* b;
    ~freer() { qx_base_free(b); }
  } owned{back};
  EXPECT_EQ(qx_base_getnbmodel(back), 1);
  EXPECT_EQ(qx_base_getnbactor(back), 1);
  qx_tlight* lamp = qx_base_getnamedlight(back, "lamp");
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ((std::vector<float>{lamp->firstx, lamp->firsty, lamp->firstz}), (std::vector<float>{5, 6, 7}));
  EXPECT_EQ(lamp->radius, qx_base_getnamedlight(level, "lamp")->radius);
  EXPECT_TRUE(qx_light_isactor(lamp));
  qx_tactor* guard = qx_base_getnamedactor(back, "guard1");
  ASSERT_NE(guard, nullptr);
  EXPECT_STREQ(qx_actor_getmodelname(back, guard)->name, "soldier");
  float p[3];
  qx_actor_getfirstpos(guard, &p[0], &p[1], &p[2]);
  EXPECT_EQ((std::vector<float>{p[0], p[1], p[2]}), (std::vector<float>{1, 2, 3}));
  qx_tpath* road = qx_base_getnamedpath(back, "road");
  ASSERT_NE(road, nullptr);
  ASSERT_EQ(qx_path_getnbkey(road), 2);
  int32_t a[3];
  qx_path_getkey(road, 1, &p[0], &p[1], &p[2], &a[0], &a[1], &a[2]);
  EXPECT_EQ(p[0], 30.0f);
  qx_tpathfind* halls = qx_base_getnamedpathfind(back, "halls");
  ASSERT_NE(halls, nullptr);
  ASSERT_EQ(qx_pathfind_getnbnode(halls), 2);
  EXPECT_STREQ(qx_pathfind_getnodename(halls, 0), "door");
  qx_pathfind_getnodepos(halls, 0, &p[0], &p[1], &p[2]);
  EXPECT_EQ((std::vector<float>{p[0], p[1], p[2]}), (std::vector<float>{120, 5, 6}));
  EXPECT_EQ(pflinks(halls, 0), (std::vector<std::pair<int32_t, float>>{{1, 70.0f}}));
  EXPECT_EQ(pflinks(halls, 1), (std::vector<std::pair<int32_t, float>>{{0, 70.0f}}));
  qx_teventbox* exitbox = qx_base_getnamedeventbox(back, "exit");
  ASSERT_NE(exitbox, nullptr);
  float h[3];
  qx_eventbox_getfirstpos(exitbox, &p[0], &p[1], &p[2]);
  qx_eventbox_getsize(exitbox, &h[0], &h[1], &h[2]);
  EXPECT_EQ((std::vector<float>{p[0], h[0]}), (std::vector<float>{10, 20}));
}

// The graph dialog, one gadget at a time: the name typed, the graph moved
// by node 0 to the camera, the camera moved to node 0.
TEST_F(qx_baseed_pathfinds, graph_dialog_gadgets_move_the_graph_by_node_0) {
  qx_tpathfind* g = addgraph("g", 2);
  qx_tbaseedstate* s = qx_baseed_getstate();
  s->camerapos[0] = 7, s->camerapos[1] = 8, s->camerapos[2] = 9;
  struct graphcase {
    const char* gadget;
    int32_t ux, uy;
    const char* text;
    std::vector<float> node0, node1, camera;
  };
  const graphcase cases[] = {
      {"Name", 2, 2, "yard", {0, 0, 0}, {100, 0, 0}, {7, 8, 9}},
      {"Goto camera", 24, 24, nullptr, {7, 8, 9}, {107, 8, 9}, {7, 8, 9}},
      {"Locate (after moving the graph)", 173, 24, nullptr, {-5, 0, 0}, {95, 0, 0}, {-5, 0, 0}},
  };
  for (const graphcase& c : cases) {
    SCOPED_TRACE(c.gadget);
    if (c.node0[0] == -5) qx_pathfind_move(g, -12, -8, -9);
    const place w = unitwindow(203, 36);
    idle(2);
    if (c.text)
      typeinto(w, c.ux, c.uy, 4, c.text);
    else
      click(w.gx(c.ux), w.gy(c.uy)), idle(2);
    close(w);
    play();
    qx_baseed_pathfindproperty(level, 0);
    stop();
    float p[3];
    qx_pathfind_getnodepos(g, 0, &p[0], &p[1], &p[2]);
    EXPECT_EQ(std::vector<float>(p, p + 3), c.node0);
    qx_pathfind_getnodepos(g, 1, &p[0], &p[1], &p[2]);
    EXPECT_EQ(std::vector<float>(p, p + 3), c.node1);
    EXPECT_EQ(std::vector<float>(s->camerapos, s->camerapos + 3), c.camera);
  }
  EXPECT_STREQ(qx_pathfind_getname(g), "yard");
  float c[3];
  qx_base_getcamerapos(level, &c[0], &c[1], &c[2]);
  EXPECT_EQ(std::vector<float>(c, c + 3), (std::vector<float>{-5, 0, 0})) << "Locate stores the level's camera";
}

// The node dialog, one gadget at a time in the dialog's order; positions
// shown truncated toward zero.
TEST_F(qx_baseed_pathfinds, node_dialog_gadgets_change_the_node) {
  qx_tpathfind* g = addgraph("g", 3);
  qx_pathfind_setnodepos(g, 0, 10.7f, -20.7f, 30.2f);
  qx_base_setcamerapos(level, 1, 2, 3);
  struct nodecase {
    const char* gadget;
    int32_t ux, uy, erase;
    const char* text;
    std::deque<int32_t> rows, numbers;
    std::function<void()> check;
  };
  auto pos = [g] {
    float p[3];
    qx_pathfind_getnodepos(g, 0, &p[0], &p[1], &p[2]);
    return std::vector<float>(p, p + 3);
  };
  const nodecase cases[] = {
      {"Name", 2, 2, 4, "gate", {}, {}, [g] { EXPECT_STREQ(qx_pathfind_getnodename(g, 0), "gate"); }},
      {"Link (n2, radius 80; the node itself asks again)", 270, 19, 0, nullptr, {0, 2, -1}, {80},
       [g] { EXPECT_EQ(pflinks(g, 2), (std::vector<std::pair<int32_t, float>>{{0, 80.0f}})); }},
      {"Unlink", 270, 32, 0, nullptr, {0, -1}, {}, [g] { EXPECT_TRUE(pflinks(g, 0).empty() && pflinks(g, 2).empty()); }},
      {"Radius", 74, 20, 10, "64", {}, {}, [g] { EXPECT_EQ(qx_pathfind_getnoderadius(g, 0), 64.0f); }},
      {"Id", 2, 19, 0, nullptr, {}, {12}, [g] { EXPECT_EQ(qx_pathfind_getnodeid(g, 0), 12); }},
      {"Posx (shown 10)", 2, 32, 2, "120", {}, {}, [pos] { EXPECT_EQ(pos(), (std::vector<float>{120, -20.7f, 30.2f})); }},
      {"Posy (shown -20)", 2, 44, 3, "-5", {}, {}, [pos] { EXPECT_EQ(pos(), (std::vector<float>{120, -5, 30.2f})); }},
      {"Posz (shown 30)", 2, 56, 2, "7", {}, {}, [pos] { EXPECT_EQ(pos(), (std::vector<float>{120, -5, 7})); }},
      {"Goto camera", 25, 68, 0, nullptr, {}, {}, [pos] { EXPECT_EQ(pos(), (std::vector<float>{1, 2, 3})); }},
  };
  for (const nodecase& c : cases) {
    SCOPED_TRACE(c.gadget);
    pf.rows = c.rows;
    pf.numbers = c.numbers;
    const place w = unitwindow(300, 80);
    idle(2);
    if (c.text)
      typeinto(w, c.ux, c.uy, c.erase, c.text);
    else
      click(w.gx(c.ux), w.gy(c.uy)), idle(2);
    close(w);
    play();
    qx_baseed_pathfindnodeproperty(level, 0, 0);
    stop();
    c.check();
  }
  // Locate: the camera to the node, stored as the level's.
  qx_pathfind_setnodepos(g, 0, 40, 50, 60);
  const place w = unitwindow(300, 80);
  idle(2);
  click(w.gx(175), w.gy(68));
  idle(2);
  close(w);
  play();
  qx_baseed_pathfindnodeproperty(level, 0, 0);
  stop();
  float c[3];
  qx_base_getcamerapos(level, &c[0], &c[1], &c[2]);
  EXPECT_EQ(std::vector<float>(c, c + 3), (std::vector<float>{40, 50, 60}));
}

}  // namespace
