// Test runs of a level: how they end (a quit asked by the level, engine key
// 0), the edit mode and the fast-rendering option during and after them,
// and the levels that are not run; the camera operations and the 3D cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_field.h"
#include "qx_keyboard.h"
#include "qx_mouse.h"
#include "qx_plugin.h"
#include "qx_sys.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_world3d.h"

namespace {

// The level's manage hook: counts the frames, notes the edit mode and the
// option the run set, and ends the run as the case asks (a quit code on
// frame quitat, engine key 0 pressed on frame keyat). A run past 50 frames
// is stopped by a quit so no fault can hang the test.
struct runhook {
  static inline int32_t frames, quitat, keyat, mode;
  static inline std::string fast;
  static int32_t manage() {
    auto* level = static_cast<qx_tbase*>(qx_plugin_callbackgetvoidparameter(0));
    ++frames;
    mode = qx_baseed_geteditmode();
    fast = qx_field_getnamedkeyvalue(qx_sys_getfield(), "baseeditor_fastrendering");
    if (frames == quitat || frames > 50) qx_base_setflagquit(level, 7);
    if (frames == keyat) qx_keyboard_setkey(0, 1);
    return 0;
  }
};

// The request boxes' texts.
struct runrequests {
  static inline std::vector<std::string> said;
  static int32_t ask() {
    said.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    return 0;
  }
};

class qx_baseed_run : public qx_test_engine {
 protected:
  static void option(const char* value) { qx_field_setnamedkeyvalue(qx_sys_getfield(), "baseeditor_fastrendering", value); }
  static std::string fast() { return qx_field_getnamedkeyvalue(qx_sys_getfield(), "baseeditor_fastrendering"); }
};

TEST_F(qx_baseed_run, test_run_ends_as_the_level_or_the_key_says) {
  qx_test_hook hook("qx_base_managecb", runhook::manage);
  qx_test_hook request("qx_winbox_requestcb", runrequests::ask);
  const std::string noworld =
      "The level has no world to test.\nAdd one with File > Insert world3d, or make a new level with File > New base.";
  struct runcase {
    const char* name;
    bool world;
    const char* before;  // "baseeditor_fastrendering"
    int32_t quitat, keyat;
    int32_t frames;
    const char* after;
    std::vector<std::string> said;  // the request boxes
  };
  const runcase cases[] = {
      {"quit on the first frame", true, "1", 1, 0, 1, "1", {}},
      {"engine key 0 after three frames", true, "1", 0, 3, 3, "1", {}},
      {"option off stays off", true, "0", 2, 0, 2, "0", {}},
      {"a level without a world is not run, said", false, "1", 1, 0, 0, "1", {noworld}},
  };
  for (const runcase& c : cases) {
    SCOPED_TRACE(c.name);
    runhook::frames = 0, runhook::quitat = c.quitat, runhook::keyat = c.keyat, runhook::mode = -1;
    runrequests::said.clear();
    option(c.before);
    qx_tbase* level = c.world ? qx_baseed_newbase(nullptr) : qx_base_new();
    qx_baseed_test(level);
    qx_keyboard_setkey(0, 0);
    EXPECT_EQ(runhook::frames, c.frames);
    if (c.frames) {
      EXPECT_EQ(runhook::mode, 2);
      EXPECT_EQ(runhook::fast, "0");
    }
    EXPECT_EQ(qx_baseed_geteditmode(), 0);
    EXPECT_EQ(fast(), c.after);
    EXPECT_EQ(runrequests::said, c.said);
    qx_baseed_closebase(level);
  }
  // A null level: no run, said.
  runhook::frames = 0;
  runrequests::said.clear();
  qx_baseed_test(nullptr);
  EXPECT_EQ(runhook::frames, 0);
  EXPECT_EQ(runrequests::said, std::vector<std::string>{"There is no level to test.\nMake one with File > New base, "
                                                         "or load one with Project > Load."});
  option("1");
}

TEST_F(qx_baseed_run, camera_moves_between_the_editor_and_the_level) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_tbase* level = qx_baseed_newbase(nullptr);
  qx_base_setcamerapos(level, 1.5f, -2.5f, 3.5f);
  qx_base_setcameraang(level, 10, 20, 30);
  qx_baseed_aquirecamera(level);
  EXPECT_EQ(s->camerapos[0], 1.5f);
  EXPECT_EQ(s->camerapos[1], -2.5f);
  EXPECT_EQ(s->cameraang[2], 30);
  s->camerapos[2] = 99.0f;
  s->cameraang[0] = 4000;
  qx_baseed_updatecamera(level);
  float x, y, z;
  int32_t ax, ay, az;
  qx_base_getcamerapos(level, &x, &y, &z);
  qx_base_getcameraang(level, &ax, &ay, &az);
  EXPECT_EQ(z, 99.0f);
  EXPECT_EQ(ax, 4000);
  // Null levels change nothing.
  qx_baseed_aquirecamera(nullptr);
  qx_baseed_updatecamera(nullptr);
  EXPECT_EQ(s->camerapos[2], 99.0f);
  s->cursorpos[0] = 8.0f;
  qx_baseed_resetview();
  EXPECT_EQ(s->camerapos[0], 0.0f);
  EXPECT_EQ(s->camerapos[1], -1000.0f);
  EXPECT_EQ(s->camerapos[2], 2000.0f);
  EXPECT_EQ(s->cameraang[0], 0);
  EXPECT_EQ(s->cursorpos[0], 0.0f);
  qx_baseed_closebase(level);
}

// The cursor: placed only in cursor mode 1 with the mouse over the view; a
// null level zeroes it; the values read back truncated toward zero.
TEST_F(qx_baseed_run, cursor_is_placed_only_over_the_view_in_mode_1) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_tbase* level = qx_baseed_newbase(nullptr);
  struct cursorcase {
    const char* name;
    bool haslevel;
    int32_t mode, mx, my;
    int32_t result;
    bool moved;
  };
  const cursorcase cases[] = {
      {"mode 0", true, 0, 400, 300, 0, false},
      {"mouse in the project tree", true, 1, 100, 300, 0, false},
      {"mouse above the view", true, 1, 400, 10, 0, false},
      {"over the view", true, 1, 400, 300, 1, true},
      {"null level", false, 1, 400, 300, 0, true},
  };
  for (const cursorcase& c : cases) {
    SCOPED_TRACE(c.name);
    qx_baseed_resetview();
    s->cursormode = c.mode;
    qx_baseed_setcursorpos(7, -8, 9);
    qx_mouse_setposx(c.mx);
    qx_mouse_setposy(c.my);
    EXPECT_EQ(qx_baseed_updatecursorpos(c.haslevel ? level : nullptr), c.result);
    int32_t x, y, z;
    qx_baseed_getcursorpos(&x, &y, &z);
    EXPECT_EQ(x != 7 || y != -8 || z != 9, c.moved);
    if (!c.haslevel) {
      EXPECT_EQ(s->cursorpos[0] == 0 && s->cursorpos[1] == 0 && s->cursorpos[2] == 0, true);
    }
  }
  s->cursorpos[0] = -2.9f, s->cursorpos[1] = 2.9f, s->cursorpos[2] = -0.5f;
  int32_t x, y, z;
  qx_baseed_getcursorpos(&x, &y, &z);
  EXPECT_EQ(x, -2);
  EXPECT_EQ(y, 2);
  EXPECT_EQ(z, 0);
  qx_baseed_closebase(level);
}

// The status print: the level's statistics on the console, then the
// console window (answered by its hook); nothing for a null level.
struct statusconsol {
  static inline int32_t opened = 0;
  static int32_t open() {
    ++opened;
    return 0;
  }
};

TEST_F(qx_baseed_run, status_print_opens_the_console_for_a_level_only) {
  using consol = statusconsol;
  qx_test_hook hook("qx_winbox_consolcb", consol::open);
  consol::opened = 0;
  std::vector<std::string> printed = qx_test_printed([] { qx_baseed_printstatus(nullptr); });
  EXPECT_TRUE(printed.empty());
  EXPECT_EQ(consol::opened, 0);
  qx_tbase* level = qx_baseed_newbase(nullptr);
  printed = qx_test_printed([&] { qx_baseed_printstatus(level); });
  EXPECT_FALSE(printed.empty());
  EXPECT_EQ(consol::opened, 1);
  qx_baseed_closebase(level);
}

}  // namespace
