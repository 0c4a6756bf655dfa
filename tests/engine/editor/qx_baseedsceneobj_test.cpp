// The scene object selection and the object commands on a scene of eight
// named boxes: selection order, the current-object rule, delete by the
// indexes the objects had, invert twice, visibility; commands on a missing
// current object do nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qx_baseed.h"
#include "qx_obj3d.h"
#include "qx_plugin.h"
#include "qx_test_dialog.h"
#include "qx_scn3d.h"
#include "qx_test_engine.h"
#include "qx_winboxgui.h"
#include "qx_xarray.h"

namespace {

// Builds a scene of eight boxes for each test, hands it to the editor state and checks what the
// selection and object commands do to it. The selection (an array of object indexes) and the
// current object index live in that shared state, not in the scene, so a test sets both before it
// runs a command. Helpers write the selection and read back selection, names and hidden flags for
// comparison. Commands that open a dialog are answered by static hook functions, which record what
// they were shown and supply the reply.
class qx_baseed_sceneobj : public qx_test_engine {
 protected:
  qx_tscn3d* scene = nullptr;
  void SetUp() override {
    qx_test_engine::SetUp();
    scene = qx_scn3d_new();
    for (int i = 0; i < 8; ++i) {
      std::string name = "box" + std::to_string(i);
      qx_scn3d_createbox(scene, name.c_str(), 10.0f * static_cast<float>(i), 0, 0, 5, 5, 5, 0, 0, 255, 255, 255, 255);
    }
    qx_baseed_setptrscn3d(scene);
  }
  void TearDown() override {
    // The editor state lets go of the scene before it is freed, so it never holds a dangling
    // pointer.
    qx_baseed_setptrscn3d(nullptr);
    qx_scn3d_free(scene);
    qx_test_engine::TearDown();
  }
  // Reads the cells in stored order, so a comparison checks the order of selection as well as its
  // content.
  static std::vector<int32_t> cells() {
    std::vector<int32_t> out;
    qx_txarray* s = qx_baseed_getstate()->selection;
    for (int32_t i = 0; i < qx_xarray_getnbcell(s); ++i) out.push_back(*static_cast<int32_t*>(qx_xarray_getcell(s, i, 0)));
    return out;
  }
  // Empties the selection with the editor's own command, then appends each index at the end, so
  // the cells keep the order of the vector. The current object is left as it was; tests set it
  // separately. Indexes are not checked against the scene.
  static void select(const std::vector<int32_t>& indexes) {
    qx_baseed_scn3dobj3dselectnone(qx_baseed_getptrscn3d());
    qx_txarray* s = qx_baseed_getstate()->selection;
    for (int32_t i : indexes)
      *static_cast<int32_t*>(qx_xarray_insertcell(s, qx_xarray_getnbcell(s), __FILE__, __LINE__)) = i;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < qx_scn3d_getnbobj3d(scene); ++i) out.push_back(qx_obj3d_getname(qx_scn3d_getindexedobj3d(scene, i)));
    return out;
  }
  // Lists in index order, whatever order the objects were hidden in: hiding the selection {4, 2}
  // reads back as {2, 4}.
  std::vector<int32_t> hidden() const {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < qx_scn3d_getnbobj3d(scene); ++i)
      if (qx_obj3d_ishided(qx_scn3d_getindexedobj3d(scene, i))) out.push_back(i);
    return out;
  }
};

TEST_F(qx_baseed_sceneobj, selections_and_object_commands) {
  struct objcase {
    const char* name;
    std::vector<int32_t> before;   // the selection
    int32_t current;               // currentobj3d before
    std::vector<int32_t> hide;     // objects hidden before
    std::vector<void (*)(qx_tscn3d*)> commands;
    std::vector<int32_t> after;    // the selection
    int32_t currentafter;
    // Because empty stands for all eight, a case that deletes every object cannot be written in
    // this table.
    std::vector<std::string> left;  // object names after; empty: all eight
    std::vector<int32_t> hiddenafter;
  };
  const std::vector<std::string> all = {"box0", "box1", "box2", "box3", "box4", "box5", "box6", "box7"};
  // After a selection command the current object stays if it is selected, or else becomes the
  // first cell; an empty selection leaves it alone. In "invert twice" current 0 survives the first
  // result {0, 1, 3, 5, 6} but not the second, {2, 4, 7}, and becomes 2. Deleting {3, 1, 5} must
  // remove the boxes that had those indexes at the start: removing them one after another by
  // shifting indexes would take box7 in place of box5. Delete resets the current object to 0 even
  // when it was missing, while hide keeps 99.
  const objcase cases[] = {
      {"select all", {5}, 5, {}, {qx_baseed_scn3dobj3dselectall}, {0, 1, 2, 3, 4, 5, 6, 7}, 5, {}, {}},
      {"select none", {4, 2}, 4, {}, {qx_baseed_scn3dobj3dselectnone}, {}, 4, {}, {}},
      {"invert", {4, 2, 7}, 2, {}, {qx_baseed_scn3dobj3dselectinvert}, {0, 1, 3, 5, 6}, 0, {}, {}},
      {"invert twice gives index order", {4, 2, 7}, 0,  {},
       {qx_baseed_scn3dobj3dselectinvert, qx_baseed_scn3dobj3dselectinvert}, {2, 4, 7}, 2, {}, {}},
      {"invert of nothing", {}, 3, {}, {qx_baseed_scn3dobj3dselectinvert}, {0, 1, 2, 3, 4, 5, 6, 7}, 3, {}, {}},
      {"visible", {}, 1, {1, 3}, {qx_baseed_scn3dobj3dselectvisible}, {0, 2, 4, 5, 6, 7}, 0, {}, {1, 3}},
      {"hidden", {}, 0, {1, 3}, {qx_baseed_scn3dobj3dselecthided}, {1, 3}, 1, {}, {1, 3}},
      {"delete by the old indexes", {3, 1, 5}, 3, {}, {qx_baseed_scn3dobj3ddelete}, {}, 0,
       {"box0", "box2", "box4", "box6", "box7"}, {}},
      {"delete the current object", {}, 6, {}, {qx_baseed_scn3dobj3ddelete}, {}, 0,
       {"box0", "box1", "box2", "box3", "box4", "box5", "box7"}, {}},
      {"delete a missing object", {}, 99, {}, {qx_baseed_scn3dobj3ddelete}, {}, 0, {}, {}},
      {"hide the selection", {4, 2}, 4, {}, {qx_baseed_scn3dobj3dhide}, {4, 2}, 4, {}, {2, 4}},
      {"hide the current object", {}, 6, {}, {qx_baseed_scn3dobj3dhide}, {}, 6, {}, {6}},
      {"hide a missing object", {}, 99, {}, {qx_baseed_scn3dobj3dhide}, {}, 99, {}, {}},
      {"unhide", {1, 2}, 1, {1, 2, 3}, {qx_baseed_scn3dobj3dunhide}, {1, 2}, 1, {}, {3}},
  };
  for (const objcase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new scene, since deletes and hides would carry over into the next one.
    qx_tscn3d* fresh = qx_scn3d_new();
    for (int i = 0; i < 8; ++i) {
      std::string name = "box" + std::to_string(i);
      qx_scn3d_createbox(fresh, name.c_str(), 10.0f * static_cast<float>(i), 0, 0, 5, 5, 5, 0, 0, 255, 255, 255, 255);
    }
    // The editor is moved to the new scene before the old one is freed. The member follows, so
    // that the helpers read the new scene and TearDown frees the last one.
    qx_baseed_setptrscn3d(fresh);
    qx_scn3d_free(scene);
    scene = fresh;
    for (int32_t h : c.hide) qx_obj3d_hide(qx_scn3d_getindexedobj3d(scene, h));
    select(c.before);
    // Set after the selection is filled, so the commands start from exactly the case's value, 99
    // included.
    qx_baseed_getstate()->currentobj3d = c.current;
    for (auto command : c.commands) command(scene);
    EXPECT_EQ(cells(), c.after);
    EXPECT_EQ(qx_baseed_getstate()->currentobj3d, c.currentafter);
    EXPECT_EQ(names(), c.left.empty() ? all : c.left);
    EXPECT_EQ(hidden(), c.hiddenafter);
  }
}

// The three mappings write the texture coordinates of the targets only;
// nothing happens without a scene.
TEST_F(qx_baseed_sceneobj, mappings_reach_the_targets_only) {
  // Fills channel 0 of every face with a marker value; a mapping that reaches the object
  // overwrites it.
  auto mark = [this](int32_t index) {
    qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, index);
    for (int32_t f = 0; f < qx_obj3d_getnbface(o); ++f)
      for (int32_t k = 0; k < 4; ++k) qx_obj3d_setpointfacecoordmap(o, f, 0, k, 777.0f, 777.0f);
  };
  // Looks at the first corner of face 0 only, which is enough to tell whether a mapping rewrote
  // the object.
  auto marked = [this](int32_t index) {
    float u = 0, v = 0;
    qx_obj3d_getpointfacecoordmap(qx_scn3d_getindexedobj3d(scene, index), 0, 0, 0, &u, &v);
    return u == 777.0f && v == 777.0f;
  };
  for (auto command : {qx_baseed_scn3dobj3dfacemap, qx_baseed_scn3dobj3dcubemap, qx_baseed_scn3dobj3dspheremap}) {
    // Marked again for each command, since the one before overwrote some of the marks. Object 2 is
    // selected, 5 is only current and 1 is neither, so the three tell the possible targets apart.
    mark(1), mark(2), mark(5);
    select({2});
    qx_baseed_getstate()->currentobj3d = 5;
    // The editor still holds the scene here, so the surviving mark shows that the command goes by
    // its argument.
    command(nullptr);
    EXPECT_TRUE(marked(2));
    command(scene);
    EXPECT_FALSE(marked(2));
    EXPECT_TRUE(marked(1));
    // The current object is not a target while anything is selected.
    EXPECT_TRUE(marked(5));
    // Nothing selected: the current object.
    select({});
    command(scene);
    EXPECT_FALSE(marked(5));
    EXPECT_TRUE(marked(1));
  }
}

// "Collision id" opens on the current object's id and gives the edited id
// to every target; without a current object it ends before the dialog.
struct idanswer {
  static inline std::vector<std::string> titles;
  static inline std::vector<int32_t> shown;
  // Parameter 1 carries the id both ways: it is noted as the start value, then replaced by the
  // answer. The number of titles tells how often the dialog opened.
  static int32_t edit() {
    titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    shown.push_back(qx_plugin_callbackgetintparameter(1));
    qx_plugin_callbacksetintparameter(1, 0x50);
    return 0;
  }
};

TEST_F(qx_baseed_sceneobj, collision_id_from_the_current_object_to_the_targets) {
  qx_test_hook hook("qx_winbox_idmodifycb", idanswer::edit);
  idanswer::titles.clear();
  idanswer::shown.clear();
  auto id = [this](int32_t i) { return qx_obj3d_getcollisionid(qx_scn3d_getindexedobj3d(scene, i)); };
  // Object 6 is current but not selected, so its id 3 only fills the dialog; 1 and 4 receive 0x50
  // and 6 keeps its 3.
  qx_obj3d_setcollisionid(qx_scn3d_getindexedobj3d(scene, 6), 3);
  select({1, 4});
  qx_baseed_getstate()->currentobj3d = 6;
  qx_baseed_scn3dobj3dsetcollisionid(scene);
  EXPECT_EQ(idanswer::titles, std::vector<std::string>{"Collision id"});
  EXPECT_EQ(idanswer::shown, std::vector<int32_t>{3});
  EXPECT_EQ(id(1), 0x50);
  EXPECT_EQ(id(4), 0x50);
  EXPECT_EQ(id(6), 3);
  // No object has index 99, and the title count staying at 1 shows that no second dialog opened.
  qx_baseed_getstate()->currentobj3d = 99;
  qx_baseed_scn3dobj3dsetcollisionid(scene);
  EXPECT_EQ(idanswer::titles.size(), 1u);
}

// The object lists: the chosen values in the order chosen, the objects
// already selected left out of the next list, the current-object rule.
struct listanswer {
  static inline std::vector<int32_t> values;  // answered in turn; then closed
  static inline std::vector<std::string> titles;
  static inline std::vector<std::vector<std::string>> lists;
  // Notes the title and rows before looking for an answer, so the list that is closed with -1 is
  // recorded too. Answers are used up from the front, and the empty queue is what ends a command
  // that keeps asking.
  static int32_t select() {
    titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    std::vector<std::string> rows;
    for (int32_t i = 0; i < qx_winbox_getnbselect(); ++i) {
      int32_t value = 0, colour = 0;
      char text[512] = {};
      qx_winbox_getselect(i, &value, text, &colour);
      rows.emplace_back(text);
    }
    lists.push_back(rows);
    if (values.empty()) return -1;
    qx_plugin_callbacksetintparameter(1, values.front());
    values.erase(values.begin());
    return 0;
  }
};

TEST_F(qx_baseed_sceneobj, object_lists_choose_in_order) {
  qx_test_hook hook("qx_winbox_selectcb", listanswer::select);
  listanswer::titles.clear();
  listanswer::lists.clear();
  // The answers are object indexes, not rows: by the third list only six rows are left, yet 7
  // still picks box7.
  listanswer::values = {4, 2, 7};
  qx_baseed_getstate()->currentobj3d = 0;
  qx_baseed_scn3dobj3dselect(scene);
  EXPECT_EQ(cells(), (std::vector<int32_t>{4, 2, 7}));
  // Object 0 was current but is not among the chosen, so the first one chosen takes over.
  EXPECT_EQ(qx_baseed_getstate()->currentobj3d, 4);
  // Three answered lists and the one that was closed.
  ASSERT_EQ(listanswer::lists.size(), 4u);
  EXPECT_EQ(listanswer::lists[1], (std::vector<std::string>{"box0", "box1", "box2", "box3", "box5", "box6", "box7"}));
  EXPECT_EQ(listanswer::titles[0], "Select object");
  // Unselect answers with cell positions: the one of object 4.
  listanswer::values = {0};
  qx_baseed_scn3dobj3dunselect(scene);
  EXPECT_EQ(cells(), (std::vector<int32_t>{2, 7}));
  // Object 4 was current and has left the selection, so the first remaining cell takes its place.
  EXPECT_EQ(qx_baseed_getstate()->currentobj3d, 2);
  EXPECT_EQ(listanswer::titles.back(), "Unselect object");
  // The current object: chosen, then a closed list changes nothing.
  listanswer::values = {5};
  qx_baseed_scn3dobj3dselectcurrent(scene);
  EXPECT_EQ(qx_baseed_getstate()->currentobj3d, 5);
  // Every object is offered here, the selected 2 and 7 included.
  EXPECT_EQ(listanswer::lists.back().size(), 8u);
  // The single answer is already used up, so this list is closed.
  qx_baseed_scn3dobj3dselectcurrent(scene);
  EXPECT_EQ(qx_baseed_getstate()->currentobj3d, 5);
  // The shared select list is left empty once the commands are done.
  EXPECT_EQ(qx_winbox_getnbselect(), 0);
}

}  // namespace
