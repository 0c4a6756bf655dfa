// The look-over of a window's labels that every scripted toolkit test runs
// on each window it meets (qx_test_layout.h), on small windows laid out
// right and wrong: a label that runs into a gadget, into another label,
// across a group box's frame or past the content's edge is found and
// named; a label inside a group box, a caption on a button and labels side
// by side with room between them are not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qx_test_layout.h"
#include "qx_test_winbox.h"

class qx_winbox_layout : public qx_test_winbox {};

TEST_F(qx_winbox_layout, labels_cut_or_covered_are_found) {
  static int32_t bound = 0;
  static char text[512] = {};
  struct {
    const char* name;
    int32_t width;  // of the window, in units
    std::function<void(qx_twbwindow*)> build;
    const char* fault;  // what the one fault says, null for none
  } cases[] = {
      {"a check box with room beside it", 200,
       [](qx_twbwindow* w) {
         qx_winbox_windowcreatecheckboxressource(w, "Box", "Long label", 2, 2, 0, 1, &bound, 0);
         qx_winbox_windowcreateblackboxressource(w, "Right", "", 60, 2, 10, 10, 0);
       },
       nullptr},
      {"a check box's label reaching a box", 200,
       [](qx_twbwindow* w) {
         qx_winbox_windowcreatecheckboxressource(w, "Box", "Long label", 2, 2, 0, 1, &bound, 0);
         qx_winbox_windowcreateblackboxressource(w, "Right", "", 30, 2, 10, 10, 0);
       },
       "the label \"Long label\" (Box) runs over \"\" (Right)"},
      {"an input's label past the right edge", 100,
       [](qx_twbwindow* w) { qx_winbox_windowcreatecharinputressource(w, "Field", "Name", 2, 2, 20, text, 0); },
       "the label \"Name\" (Field) is cut by the edge"},
      {"labels inside a group box", 200,
       [](qx_twbwindow* w) {
         qx_winbox_windowcreategroupboxressource(w, "Group", "Group", 2, 2, 100, 40, 0);
         qx_winbox_windowcreatecheckboxressource(w, "Inside", "Inside", 6, 12, 0, 1, &bound, 0);
       },
       nullptr},
      {"a label across a group box's frame", 200,
       [](qx_twbwindow* w) {
         qx_winbox_windowcreategroupboxressource(w, "Group", "Group", 2, 2, 40, 40, 0);
         qx_winbox_windowcreatecheckboxressource(w, "Across", "Across the frame", 30, 20, 0, 1, &bound, 0);
       },
       "the label \"Across the frame\" (Across) runs over \"Group\" (Group)"},
      {"a group box's title over the box inside it", 200,
       [](qx_twbwindow* w) {
         qx_winbox_windowcreategroupboxressource(w, "Name", "Name", 1, 2, 100, 40, 0);
         qx_winbox_windowcreateblackboxressource(w, "Picture", "", 4, 5, 20, 20, 0);
       },
       "the label \"Name\" (Name) runs over \"\" (Picture)"},
      {"two texts on one row", 200,
       [](qx_twbwindow* w) {
         qx_winbox_windowcreatetextressource(w, "First", "First words", 2, 2, 0);
         qx_winbox_windowcreatetextressource(w, "Second", "Second", 20, 2, 0);
       },
       "the labels \"First words\" (First) and \"Second\" (Second) overlap"},
      {"a caption on a button", 200,
       [](qx_twbwindow* w) {
         qx_winbox_windowcreatesimplebuttonressource(w, "Child", "", 2, 2, 6, 6, 0);
         qx_winbox_windowcreatetextressource(w, "Childtext", ">", 4, 3, 0);
       },
       nullptr},
      // The shadow of the "y" reaches the row where a field a unit lower
      // would start; a unit further down leaves it clear.
      {"a letter below the line on the field under it", 200,
       [](qx_twbwindow* w) {
         qx_winbox_windowcreatetextressource(w, "Find by", "Find by", 2, 2, 0);
         qx_winbox_windowcreatecharinputressource(w, "Findtext", "", 2, 8, 20, text, 0);
       },
       "the label \"Find by\" (Find by) runs over \"\" (Findtext)"},
      {"the field a unit lower", 200,
       [](qx_twbwindow* w) {
         qx_winbox_windowcreatetextressource(w, "Find by", "Find by", 2, 2, 0);
         qx_winbox_windowcreatecharinputressource(w, "Findtext", "", 2, 9, 20, text, 0);
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qx_twbwindow* w = qx_winbox_toolwindow("Layout", c.width, 60, -1, -1);
    ASSERT_NE(w, nullptr);
    c.build(w);
    const std::vector<std::string> faults = qx_test_labelfaults(w);
    if (!c.fault) EXPECT_TRUE(faults.empty()) << faults.front();
    else EXPECT_EQ(faults, std::vector<std::string>{std::string("Layout: ") + c.fault});
    qx_winbox_windowkill(w);
  }
}

// The window the look-over reads is the one drawn last while it is open.
TEST_F(qx_winbox_layout, the_shown_window_is_the_one_drawn_last_while_open) {
  EXPECT_EQ(qx_winbox_getshownwindow(), nullptr);
  qx_twbwindow* under = qx_winbox_toolwindow("Under", 100, 50, -1, -1);
  qx_twbwindow* over = qx_winbox_toolwindow("Over", 50, 20, -1, -1);
  EXPECT_EQ(qx_winbox_getshownwindow(), nullptr) << "made, not drawn";
  qx_winbox_windowdisplay(under);
  qx_winbox_windowdisplay(over);
  EXPECT_EQ(qx_winbox_getshownwindow(), over);
  qx_winbox_windowkill(under);
  EXPECT_EQ(qx_winbox_getshownwindow(), over) << "another window's end leaves it";
  qx_winbox_windowkill(over);
  EXPECT_EQ(qx_winbox_getshownwindow(), nullptr);
}
