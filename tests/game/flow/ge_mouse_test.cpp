// The mouse module's state sequences, driven by scripted input frame by
// frame: left and right states, click, drag, activity and the input-blocked
// flag.
#include <gtest/gtest.h>

#include <vector>

#include "ge_test_gamefixture.h"
#include "qx_lowdriver_headless.h"
#include "qx_mouse.h"

namespace {

// Checks the mouse module through its getters after single frames of the manager, each run once
// input has been scripted. The fixture supplies the shared mouse object and the helpers that
// press, release, move, poll and run frames. A getter shows the last update, so every input has to
// be followed by a frame before anything is read. States, click and activity are compared as
// tables of steps, while movement, drag, blocking and copying have tests of their own that rely on
// the state left by the lines before.
class ge_mouse_f : public ge_test_gamefixture {};

enum action { none, down, up, tap, rightdown, rightup, nudge };

// Expected readings after the action's frame. For left and right, 1 is at rest, 2 the frame that
// sees the press and 3 a later frame still held; click and activity are 0 or 1.
struct step {
  action act;
  int32_t left, click, activity, right;
};

// One input action, then one frame of the manager.
void perform(action a) {
  // Buttons act at the current pointer position, so the activity expected for them comes from the
  // button alone and not from movement.
  int32_t x = qx_mouse_getposx(), y = qx_mouse_getposy();
  switch (a) {
    case none: break;
    case down: qx_test_game::press(x, y, 0); break;
    case up: qx_test_game::release(x, y, 0); break;
    case tap:
      // Both events are queued before a single poll, yet the module must still show state 2 for
      // one frame and give the click on the next.
      qx_lowdriver_headless_push(QX_INPUT_BUTTONDOWN, QX_INPUT_LEFT);
      qx_lowdriver_headless_push(QX_INPUT_BUTTONUP, QX_INPUT_LEFT);
      qx_test_game::poll();
      break;
    case rightdown: qx_test_game::press(x, y, 1); break;
    case rightup: qx_test_game::release(x, y, 1); break;
    case nudge: qx_test_game::moveto(x + 3, y); break;
  }
}

}  // namespace

TEST_F(ge_mouse_f, module_setup_and_state_before_the_first_update) {
  EXPECT_STREQ(mouse->getname(), "mouse");
  EXPECT_EQ(mouse->getpriority(), 0x7FFFFFFF);
  EXPECT_EQ(mouse->getgroup(), 0x7FFFFFFF);
  EXPECT_EQ(mouse->getflags(), 3);
  // State 0 exists only until the first update; an idle mouse reads 1 afterwards.
  EXPECT_EQ(mouse->getleftstate(), 0);
  EXPECT_EQ(mouse->getrightstate(), 0);
  EXPECT_EQ(mouse->getclick(), 0);
  EXPECT_EQ(mouse->hasactivity(), 0);
  EXPECT_EQ(mouse->getmove().x, 0);
  EXPECT_EQ(mouse->getmove().y, 0);
  EXPECT_EQ(mouse->getposition().x, qx_mouse_getposx());
  // Updated at every modal level.
  engine()->pushlevel();
  // The move comes after the push, so the new position can only be seen if the module is updated
  // at the new level.
  moveto(40, 50);
  runframes(1);
  EXPECT_EQ(mouse->getposition().x, 40);
  EXPECT_EQ(mouse->getposition().y, 50);
  engine()->poplevel();
}

TEST_F(ge_mouse_f, state_sequences) {
  struct {
    const char* name;
    std::vector<step> steps;
  } cases[] = {
      {"a press of one poll",
       {{none, 1, 0, 0, 1}, {tap, 2, 0, 1, 1}, {none, 1, 1, 1, 1}, {none, 1, 0, 0, 1}}},
      {"a long press",
       {{none, 1, 0, 0, 1},
        {down, 2, 0, 1, 1},
        {none, 3, 0, 1, 1},
        {none, 3, 0, 0, 1},
        {none, 3, 0, 0, 1},
        {up, 1, 1, 1, 1},
        {none, 1, 0, 0, 1}}},
      {"moving while held is activity",
       {{down, 2, 0, 1, 1}, {none, 3, 0, 1, 1}, {nudge, 3, 0, 1, 1}, {none, 3, 0, 0, 1}, {up, 1, 1, 1, 1}}},
      {"the right button: states but no click",
       {{none, 1, 0, 0, 1},
        {rightdown, 1, 0, 1, 2},
        {none, 1, 0, 1, 3},
        {none, 1, 0, 0, 3},
        {rightup, 1, 0, 1, 1},
        {none, 1, 0, 0, 1}}},
  };
  for (auto& c : cases) {
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const step& s = c.steps[i];
      perform(s.act);
      runframes(1);
      EXPECT_EQ(mouse->getleftstate(), s.left) << c.name << ", step " << i;
      EXPECT_EQ(mouse->getclick(), s.click) << c.name << ", step " << i;
      EXPECT_EQ(mouse->hasactivity(), s.activity) << c.name << ", step " << i;
      EXPECT_EQ(mouse->getrightstate(), s.right) << c.name << ", step " << i;
    }
    // The cases share one mouse, and some end on a release with click and activity still set; idle
    // frames let these pass.
    runframes(2);
  }
}

TEST_F(ge_mouse_f, movement_total_and_drag) {
  moveto(100, 100);
  runframes(1);
  // Reset after the frame that took the jump to (100, 100), so that jump is in neither sum.
  mouse->resettotalmove();
  mouse->resetdrag();
  press(100, 100);
  runframes(1);  // pressed: no drag yet
  EXPECT_EQ(mouse->getleftstate(), 2);
  moveto(110, 100);
  runframes(1);
  EXPECT_EQ(mouse->getmove().x, 10);
  moveto(130, 105);
  runframes(1);
  // Drag adds up over frames: 10 + 20 = 30 across and 0 + 5 = 5 down.
  EXPECT_EQ(mouse->getdrag().x, 30);
  EXPECT_EQ(mouse->getdrag().y, 5);
  release(120, 105);
  runframes(1);
  EXPECT_EQ(mouse->getleftstate(), 1);
  EXPECT_EQ(mouse->getclick(), 1);
  EXPECT_EQ(mouse->getdrag().x, 30) << "the release frame does not drag";
  // The total is signed and includes the release frame, unlike drag: 10 + 20 - 10 = 20.
  EXPECT_EQ(mouse->gettotalmove().x, 20);
  EXPECT_EQ(mouse->gettotalmove().y, 5);
  // The update after a pressed one drags whatever the button reads.
  mouse->resetdrag();
  press(120, 105);
  runframes(1);
  release(127, 101);
  runframes(1);
  EXPECT_EQ(mouse->getleftstate(), 1);
  EXPECT_EQ(mouse->getdrag().x, 7);
  EXPECT_EQ(mouse->getdrag().y, -4);
  mouse->resettotalmove();
  EXPECT_EQ(mouse->gettotalmove().x, 0);
  // The harness's drag: pressed at the start, held over the steps.
  mouse->resetdrag();
  // The jump from (127, 101) to the press point is not dragged, so x gives 260 - 200 = 60.
  drag(200, 200, 260, 230, 3);
  runframes(1);
  EXPECT_EQ(mouse->getleftstate(), 3);
  EXPECT_EQ(mouse->getdrag().x, 60);
  EXPECT_EQ(mouse->getdrag().y, 30);
}

TEST_F(ge_mouse_f, input_blocked_flag) {
  moveto(300, 300);
  runframes(2);
  press(300, 300);
  runframes(1);
  release(300, 300);
  runframes(1);
  // The click must be present here, or its clearing below would prove nothing.
  ASSERT_EQ(mouse->getclick(), 1);
  mouse->blockinputandclick();
  EXPECT_EQ(mouse->getclick(), 0) << "for the rest of the frame";
  EXPECT_EQ(ge_mouse::isinputblocked(), 1);
  // Idle frames do not end the block; the one-pixel move afterwards does.
  runframes(5);
  EXPECT_EQ(ge_mouse::isinputblocked(), 1) << "no activity, still blocked";
  moveto(301, 300);
  runframes(1);
  EXPECT_EQ(ge_mouse::isinputblocked(), 0);
  // Blocking while the button is held: the engine's next poll reports a
  // fresh press, which the module sees as pressed and as activity.
  press(301, 300);
  runframes(2);
  ASSERT_EQ(mouse->getleftstate(), 3);
  mouse->blockinput();
  EXPECT_EQ(qx_mouse_getleftbutton(), 0);
  EXPECT_EQ(ge_mouse::isinputblocked(), 1);
  // Polled apart from the frame, so the engine's button can be read before the module updates from
  // held back to pressed.
  poll();
  EXPECT_EQ(qx_mouse_getleftbutton(), 1) << "a fresh press";
  runframes(1);
  EXPECT_EQ(mouse->getleftstate(), 2);
  EXPECT_EQ(mouse->hasactivity(), 1);
  EXPECT_EQ(ge_mouse::isinputblocked(), 0);
  release(301, 300);
  runframes(1);
}

TEST_F(ge_mouse_f, copies_take_position_and_button_states_only) {
  press(20, 30);
  runframes(1);
  ge_mouse copy(*mouse);
  EXPECT_EQ(copy.getposition().x, 20);
  EXPECT_EQ(copy.getleftstate(), 2);
  EXPECT_EQ(copy.getrightstate(), 1);
  EXPECT_EQ(copy.getclick(), 0);
  EXPECT_STREQ(copy.getname(), "") << "the module part is not copied";
  release(20, 30);
  runframes(1);
  ge_mouse other(*mouse);
  // The mouse was at rest with a click when other was built; assignment brings back the pressed
  // state held in copy.
  other = copy;
  EXPECT_EQ(other.getleftstate(), 2);
  EXPECT_EQ(other.getclick(), 0);
}
