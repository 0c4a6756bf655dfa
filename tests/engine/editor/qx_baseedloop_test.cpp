// The editor's camera loops frame by frame under scripted input at forced
// 20 ms frames: the world fly-through and the move, rotate and pan loops,
// every frame's speed, position and angles against the Python float32
// reference (tests/support/qx_baseed_reference.py), bit for bit; the turn
// inertia's sequences; the loops that end before their first frame; the
// fixed views, the view mode switch and the cursor mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedwork.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_keyboard.h"
#include "qx_lowdriver_headless.h"
#include "qx_mouse.h"
#include "qx_scn3d.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_test_baseed.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_test_gui.h"
#include "qx_test_python.h"
#include "qx_winbox.h"
#include "qx_world3d.h"

namespace {

// What one pass of a loop reads: the mouse moves, the buttons held and the
// character typed.
struct loopinput {
  int32_t dx = 0, dy = 0, dz = 0;
  bool left = false, right = false, middle = false;
  int32_t key = 0;
  bool operator==(const loopinput&) const = default;
};

// A pass as the loop left it, with the input it read.
struct looppass {
  loopinput seen;
  float speed;
  float pos[3];
  int32_t ang[3];
};

std::string loophex(float v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", qx_fbits(v));
  return text;
}

class qx_baseed_loops : public qx_test_gui {
 protected:
  qx_tfield* settings = nullptr;
  std::vector<looppass> passes;
  bool down[3] = {};

  void SetUp() override {
    qx_test_gui::SetUp();
    // One pane, nothing drawn but the level: the loops are what is tested.
    settings = qx_test_baseedinstall({{"morvatin_viewmode", "1"}, {"render_facebuffer", "4358"}});
    qx_mouse_setdeltax(0), qx_mouse_setdeltay(0), qx_mouse_setdeltaz(0);
  }
  void TearDown() override {
    stop();
    qx_baseed_uninstall();
    qx_sys_forcetimer(0);
    qx_sys_setfield(nullptr);
    qx_field_free(settings);
    qx_test_gui::TearDown();
  }

  void record() {
    const qx_tbaseedstate* s = qx_baseed_getstate();
    looppass p{};
    p.seen.dx = qx_mouse_getdeltax(), p.seen.dy = qx_mouse_getdeltay(), p.seen.dz = qx_mouse_getdeltaz();
    p.seen.left = qx_mouse_getleftbutton() != 0, p.seen.right = qx_mouse_getrightbutton() != 0;
    p.seen.middle = qx_mouse_getmiddlebutton() != 0;
    p.seen.key = qx_keyboard_getlastkey();
    p.speed = s->movespeed;
    for (int i = 0; i < 3; ++i) p.pos[i] = s->camerapos[i], p.ang[i] = s->cameraang[i];
    passes.push_back(p);
  }
  void push(const loopinput& in) {
    // The poll halves relative motion.
    if (in.dx || in.dy) qx_lowdriver_headless_push(QX_INPUT_MOTION, 2 * in.dx, 2 * in.dy);
    for (int32_t i = 0; i < (in.dz < 0 ? -in.dz : in.dz); ++i) qx_lowdriver_headless_push(QX_INPUT_WHEEL, in.dz < 0 ? -1 : 1);
    const bool want[3] = {in.left, in.right, in.middle};
    const int32_t button[3] = {QX_INPUT_LEFT, QX_INPUT_RIGHT, QX_INPUT_MIDDLE};
    for (int b = 0; b < 3; ++b)
      if (want[b] != down[b]) {
        qx_lowdriver_headless_push(want[b] ? QX_INPUT_BUTTONDOWN : QX_INPUT_BUTTONUP, button[b]);
        down[b] = want[b];
      }
    if (in.key) {
      qx_lowdriver_headless_push(QX_INPUT_KEYDOWN, in.key == 27 ? 1 : 0x1E);
      qx_lowdriver_headless_push(QX_INPUT_CHAR, in.key);
      qx_lowdriver_headless_push(QX_INPUT_KEYUP, in.key == 27 ? 1 : 0x1E);
    }
  }
  // Runs the loop on the inputs, then Escape: the pass after each poll
  // reads the input given at that poll (the first pass reads none). Every
  // pass is recorded at its poll; no poll may come after the last.
  void drive(const std::vector<loopinput>& inputs, const std::function<void()>& loop) {
    std::vector<loopinput> all = inputs;
    all.push_back(loopinput{.key = 27});
    passes.clear();
    // The Escape that ended the loop before is no longer the last key.
    qx_keyboard_setlastkey(0);
    for (size_t k = 0; k <= all.size(); ++k)
      whenpolled([this, k, all] {
        record();
        if (k < all.size()) push(all[k]);
      });
    play(0);
    loop();
    EXPECT_EQ(remaining(), 0);
    stop();
    // Every pass read what it was given.
    ASSERT_EQ(passes.size(), all.size() + 1);
    EXPECT_EQ(passes[0].seen, loopinput{});
    for (size_t k = 0; k < all.size(); ++k) EXPECT_EQ(passes[k + 1].seen, all[k]) << "pass " << k + 2;
  }

  // The reference's lines for the recorded passes from the start camera.
  static std::vector<std::string> reference(const char* loop, float speed, const float* pos, const int32_t* ang,
                                            const std::vector<looppass>& passes) {
    std::ostringstream in;
    in << "{\"loop\": \"" << loop << "\", \"speed\": " << qx_fbits(speed) << ", \"pos\": [" << qx_fbits(pos[0])
       << ", " << qx_fbits(pos[1]) << ", " << qx_fbits(pos[2]) << "], \"ang\": [" << ang[0] << ", " << ang[1] << ", "
       << ang[2] << "], \"frames\": [";
    for (size_t i = 0; i < passes.size(); ++i) {
      const loopinput& s = passes[i].seen;
      in << (i ? ", " : "") << "{\"t\": 20, \"ft\": " << qx_fbits(20.0f) << ", \"dx\": " << s.dx
         << ", \"dy\": " << s.dy << ", \"dz\": " << s.dz << ", \"left\": " << s.left << ", \"right\": " << s.right
         << ", \"middle\": " << s.middle << ", \"key\": " << s.key << "}";
    }
    in << "]}\n";
    // It imports the actors' reference from the same folder.
    return qx_test_pythonlines("qx_baseed_reference.py", in.str());
  }

  // Every pass against the reference; the turn accumulators it computed
  // (pitch, then yaw) returned.
  void expectreference(const char* loop, float speed, const float* pos, const int32_t* ang,
                       std::vector<int32_t>* pitch = nullptr, std::vector<int32_t>* yaw = nullptr) {
    std::vector<std::string> lines = reference(loop, speed, pos, ang, passes);
    ASSERT_EQ(lines.size(), passes.size() + 1);
    EXPECT_EQ(lines.back(), "end");
    for (size_t i = 0; i < passes.size(); ++i) {
      const looppass& p = passes[i];
      std::string engine = loophex(p.speed) + " " + loophex(p.pos[0]) + " " + loophex(p.pos[1]) + " " +
                           loophex(p.pos[2]) + " " + std::to_string(p.ang[0]) + " " + std::to_string(p.ang[1]) + " " +
                           std::to_string(p.ang[2]);
      EXPECT_EQ(lines[i].substr(0, engine.size()), engine) << loop << " pass " << i + 1;
      int32_t a = 0, b = 0;
      std::sscanf(lines[i].c_str() + engine.size(), "%d %d", &a, &b);
      if (pitch) pitch->push_back(a);
      if (yaw) yaw->push_back(b);
    }
  }
};

// The fly-through: speed keys, turn inertia and flying, every pass against
// the reference; the inertia's own sequences as listed for it.
TEST_F(qx_baseed_loops, fly_through_matches_the_reference) {
  qx_tworld3d* world = qx_world3d_createemptyworld3d();
  loopinput left{.dx = 4, .left = true};
  struct flycase {
    const char* name;
    std::vector<loopinput> inputs;
    std::vector<float> speeds;    // per pass, when listed
    std::vector<int32_t> pitches; // per pass, before damping, when listed
    std::vector<int32_t> yaws;
  };
  const flycase cases[] = {
      {"plus three times", {{.key = '+'}, {.key = '+'}, {.key = '+'}}, {16, 33, 67, 135, 135}, {}, {}},
      {"minus", {{.key = '-'}}, {16, 8, 8}, {}, {}},
      {"pitch 10 then no mouse", {{.dy = -10}, {}, {}, {}, {}, {}, {}, {}}, {}, {0, 10, 8, 7, 6, 5, 4, 3, 2, 0}, {}},
      {"yaw -10 then no mouse", {{.dx = 10}, {}, {}, {}}, {}, {}, {0, -10, -7, -5, -3, 0}},
      {"left held, dx 4, wheel 1",
       {left, left, {.dx = 4, .dz = 1, .left = true}, left, left, left, left, left, left, {.dz = 1}},
       {}, {}, {}},
      {"right held, middle slides", {{.dx = -3, .right = true}, {.dx = 5, .dy = 2, .middle = true}, {.dy = -7, .middle = true}},
       {}, {}, {}},
  };
  for (const flycase& c : cases) {
    SCOPED_TRACE(c.name);
    qx_baseed_resetview();
    qx_baseed_getstate()->movespeed = 16.0f;
    qx_baseed_getstate()->cameraang[1] = 100;
    const qx_tbaseedstate start = *qx_baseed_getstate();
    drive(c.inputs, [&] { qx_baseed_testworld3d(world); });
    std::vector<int32_t> pitch, yaw;
    expectreference("fly", start.movespeed, start.camerapos, start.cameraang, &pitch, &yaw);
    for (size_t i = 0; i < c.speeds.size() && i < passes.size(); ++i) EXPECT_EQ(passes[i].speed, c.speeds[i]) << i;
    if (!c.pitches.empty()) {
      EXPECT_EQ(std::vector<int32_t>(pitch.begin(), pitch.begin() + c.pitches.size()), c.pitches);
    }
    if (!c.yaws.empty()) {
      EXPECT_EQ(std::vector<int32_t>(yaw.begin(), yaw.begin() + c.yaws.size()), c.yaws);
    }
  }
  qx_world3d_free(world);
}

// The scene and level fly-throughs: the scene's turns by the damped
// velocity itself each frame, the level's by (t x velocity) >> 6, both
// against the reference; the level's camera is left where the editor's is.
TEST_F(qx_baseed_loops, scene_and_level_fly_throughs_match_the_reference) {
  qx_tscn3d* scene = qx_scn3d_new();
  qx_tbase* level = qx_baseed_newbase(nullptr);
  const std::vector<loopinput> inputs = {{.dx = -10}, {.dx = 4, .left = true}, {.dz = 1, .key = '+'},
                                         {.dx = 3, .dy = 2, .middle = true}, {.dy = -12, .right = true}, {}};
  struct flycase {
    const char* name;
    const char* loop;
    std::function<void()> run;
  };
  const flycase cases[] = {
      {"scene", "scnfly", [&] { qx_baseed_testscn3d(scene); }},
      {"level", "basefly", [&] { qx_baseed_testbase(level); }},
  };
  for (const flycase& c : cases) {
    SCOPED_TRACE(c.name);
    qx_baseed_resetview();
    qx_baseed_getstate()->movespeed = 16.0f;
    qx_baseed_getstate()->cameraang[1] = 100;
    const qx_tbaseedstate start = *qx_baseed_getstate();
    drive(inputs, c.run);
    std::vector<int32_t> pitch, yaw;
    expectreference(c.loop, start.movespeed, start.camerapos, start.cameraang, &pitch, &yaw);
    // A yaw velocity of 8 after damping (10 before): 8 units in the scene,
    // (20 x 8) >> 6 = 2 in the level.
    ASSERT_GE(passes.size(), 3u);
    EXPECT_EQ(passes[1].ang[1] - passes[0].ang[1], std::string(c.loop) == "scnfly" ? 8 : 2);
    EXPECT_EQ(qx_baseed_geteditmode(), QX_BASEED_NOVIEW);
  }
  float x = 0, y = 0, z = 0;
  qx_base_getcamerapos(level, &x, &y, &z);
  EXPECT_EQ(x, qx_baseed_getstate()->camerapos[0]);
  EXPECT_EQ(z, qx_baseed_getstate()->camerapos[2]);
  qx_baseed_closebase(level);
  qx_scn3d_free(scene);
}

// The level fly-through of an empty level flies through the edited world
// (the world fly-through's reference), else the edited scene, else nothing.
TEST_F(qx_baseed_loops, fast_view_without_a_level_flies_the_world_or_the_scene) {
  qx_tworld3d* world = qx_world3d_createemptyworld3d();
  qx_tscn3d* scene = qx_scn3d_new();
  const std::vector<loopinput> inputs = {{.dx = -9}, {}};
  struct emptycase {
    const char* name;
    qx_tworld3d* world;
    qx_tscn3d* scene;
    const char* loop;
  };
  const emptycase cases[] = {{"world", world, scene, "fly"}, {"scene", nullptr, scene, "scnfly"}};
  for (const emptycase& c : cases) {
    SCOPED_TRACE(c.name);
    qx_baseed_getstate()->world3d = c.world;
    qx_baseed_getstate()->scn3d = c.scene;
    qx_baseed_resetview();
    const qx_tbaseedstate start = *qx_baseed_getstate();
    drive(inputs, [] { qx_baseed_testbase(nullptr); });
    expectreference(c.loop, start.movespeed, start.camerapos, start.cameraang);
  }
  qx_baseed_getstate()->world3d = nullptr;
  qx_baseed_getstate()->scn3d = nullptr;
  // Nothing to fly through: no frame at all.
  qx_baseed_resetview();
  qx_baseed_testbase(nullptr);
  EXPECT_EQ(qx_baseed_getstate()->cameraang[1], 0);
  qx_scn3d_free(scene);
  qx_world3d_free(world);
}

// The move, rotate and pan loops over the editor camera.
TEST_F(qx_baseed_loops, move_rotate_and_pan_match_the_reference) {
  struct loopcase {
    const char* name;
    const char* loop;
    void (*run)(qx_tbase*);
    std::vector<loopinput> inputs;
    std::vector<int32_t> pitches, yaws;  // before damping, from the second pass
    bool still;                          // the camera does not move
  };
  const loopcase cases[] = {
      {"move: velocity 1", "move", qx_baseed_move, {{.dx = -1}, {}}, {0, 0}, {1, 0}, false},
      {"move: velocity -1", "move", qx_baseed_move, {{.dx = 1}, {}}, {0, 0}, {-1, 0}, false},
      {"move: velocity 10", "move", qx_baseed_move, {{.dy = -10}, {}}, {10, 8}, {0, 0}, false},
      {"move: velocity -10", "move", qx_baseed_move, {{.dy = 10}, {}}, {-10, -7}, {0, 0}, false},
      {"move: wheel as the left button", "move", qx_baseed_move, {{.dz = 1}, {.left = true}, {.right = true}}, {}, {}, false},
      {"move: middle slides", "move", qx_baseed_move, {{.dx = 3, .dy = -2, .middle = true}, {}}, {}, {}, false},
      {"pan: middle does nothing", "pan", qx_baseed_pan, {{.dx = 3, .dy = 4, .middle = true}}, {}, {}, false},
      {"pan: no button slides", "pan", qx_baseed_pan, {{.dx = 3, .dy = 4}, {.key = '+'}}, {0, 0}, {0, 0}, false},
      {"rotate: turn and zoom", "rotate", qx_baseed_rotate,
       {{.dx = 6, .dy = -3}, {.left = true}, {.right = true, .key = '-'}, {.dx = -2, .dz = 2, .middle = true}}, {}, {}, false},
  };
  for (const loopcase& c : cases) {
    SCOPED_TRACE(c.name);
    qx_baseed_resetview();
    qx_baseed_getstate()->movespeed = 16.0f;
    qx_baseed_getstate()->cameraang[0] = -300;
    qx_baseed_getstate()->cameraang[1] = 700;
    const qx_tbaseedstate start = *qx_baseed_getstate();
    drive(c.inputs, [&] { c.run(nullptr); });
    std::vector<int32_t> pitch, yaw;
    expectreference(c.loop, start.movespeed, start.camerapos, start.cameraang, &pitch, &yaw);
    for (size_t i = 0; i < c.pitches.size(); ++i) EXPECT_EQ(pitch[i + 1], c.pitches[i]) << i;
    for (size_t i = 0; i < c.yaws.size(); ++i) EXPECT_EQ(yaw[i + 1], c.yaws[i]) << i;
    EXPECT_EQ(qx_baseed_geteditmode(), 0);
  }
}

// Each camera loop says on its frames what the mouse does and that Escape
// ends it: a line across the top of the screen, over the menu bar.
TEST_F(qx_baseed_loops, camera_loops_show_what_ends_them) {
  struct hintcase {
    void (*run)(qx_tbase*);
    const char* hint;
  } cases[] = {
      {qx_baseed_move,
       "Move view: mouse turns, left button forward, right back, middle slides; wheel, + and - speed. Escape ends."},
      {qx_baseed_rotate,
       "Rotate view: mouse turns round the point ahead, left button nearer, right farther; + and - speed. "
       "Escape ends."},
      {qx_baseed_pan,
       "Pan view: mouse slides the view, left button forward, right back, wheel; + and - speed. Escape ends."},
  };
  const int32_t w = qx_screen_getsizex(), h = qx_winbox_getfontsizey(1) + 6;
  auto strip = [&](const uint16_t* pixels, int32_t pitch) {
    std::vector<uint16_t> out;
    for (int32_t y = 0; y < h; ++y) out.insert(out.end(), pixels + y * pitch, pixels + y * pitch + w);
    return out;
  };
  for (const hintcase& c : cases) {
    SCOPED_TRACE(c.hint);
    std::vector<uint16_t> shown;
    qx_keyboard_setlastkey(0);
    whenpolled([] {});
    whenpolled([&] {
      const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
      shown = strip(reinterpret_cast<const uint16_t*>(s->pixels), s->pitch / 2);
      push(loopinput{.key = 27});
    });
    // The pass that reads the Escape presents its frame too.
    whenpolled([] {});
    play(0);
    c.run(nullptr);
    stop();
    qx_screen_clear();
    qx_baseed_drawhint(c.hint);
    EXPECT_TRUE(shown == strip(static_cast<const uint16_t*>(qx_screen_getbuffer()), w)) << "the hint line presented";
  }
}

// Each frame of a test run says how it ends: a line across the bottom of
// the screen, over the level, as the camera loops show theirs at the top.
TEST_F(qx_baseed_loops, test_run_frames_show_what_ends_them) {
  static std::vector<uint16_t> shown;
  static int32_t grabbed;
  int32_t (*grab)() = [] {
    auto* level = static_cast<qx_tbase*>(qx_plugin_callbackgetvoidparameter(0));
    // The second frame's manage: the first frame is on the screen.
    if (++grabbed == 2) {
      const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
      const int32_t h = qx_winbox_getfontsizey(1) + 6;
      shown.clear();
      for (int32_t y = s->sizey - h; y < s->sizey; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(s->pixels + y * s->pitch);
        shown.insert(shown.end(), row, row + s->sizex);
      }
      qx_base_setflagquit(level, 1);
    }
    return 0;
  };
  qx_test_hook hook("qx_base_managecb", grab);
  grabbed = 0;
  qx_tbase* level = qx_baseed_newbase(nullptr);
  qx_baseed_test(level);
  qx_baseed_closebase(level);
  ASSERT_EQ(grabbed, 2);
  const int32_t w = qx_screen_getsizex(), h = qx_winbox_getfontsizey(1) + 6;
  qx_screen_clear();
  qx_baseed_drawhint("Test run of the level: Escape ends it.", true);
  const auto* drawn = static_cast<const uint16_t*>(qx_screen_getbuffer()) + w * (qx_screen_getsizey() - h);
  EXPECT_TRUE(shown == std::vector<uint16_t>(drawn, drawn + w * h)) << "the hint line presented";
}

// Entered while the last key is still Escape, rotate and pan leave before
// their first frame (no poll may come); move takes a key first.
TEST_F(qx_baseed_loops, rotate_and_pan_after_escape_draw_nothing) {
  for (auto loop : {qx_baseed_rotate, qx_baseed_pan}) {
    qx_keyboard_setlastkey(27);
    const qx_tbaseedstate before = *qx_baseed_getstate();
    play(0);
    loop(nullptr);
    stop();
    EXPECT_EQ(qx_baseed_getstate()->cameraang[1], before.cameraang[1]);
    EXPECT_EQ(qx_baseed_getstate()->camerapos[2], before.camerapos[2]);
    EXPECT_EQ(qx_baseed_geteditmode(), 0);
  }
}

TEST_F(qx_baseed_loops, views_view_mode_and_cursor_mode) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  s->camerapos[0] = 5.0f;
  struct view {
    void (*set)();
    int32_t ax, ay, az;
  };
  for (const view& v : {view{qx_baseed_settopview, -2048, 0, 0}, view{qx_baseed_setleftview, 0, 2048, 0},
                        view{qx_baseed_setfrontview, 0, 0, 0}}) {
    v.set();
    EXPECT_EQ(s->cameraang[0], v.ax);
    EXPECT_EQ(s->cameraang[1], v.ay);
    EXPECT_EQ(s->cameraang[2], v.az);
    EXPECT_EQ(s->camerapos[0], 5.0f);
  }
  struct change {
    const char* before;
    const char* after;
  };
  for (const change& c : {change{"0", "1"}, change{"1", "2"}, change{"2", "0"}, change{"-3", "-2"}}) {
    qx_field_setnamedkeyvalue(settings, "morvatin_viewmode", c.before);
    qx_baseed_changeview();
    EXPECT_STREQ(qx_field_getnamedkeyvalue(settings, "morvatin_viewmode"), c.after) << c.before;
  }
  struct cursor {
    int32_t mode, stored;
  };
  for (const cursor& c : {cursor{2, 0}, cursor{3, 1}, cursor{1, 1}, cursor{0, 0}}) {
    qx_baseed_setcursorpos(1, -2, 3);
    qx_baseed_setcursormode(c.mode);
    EXPECT_EQ(qx_baseed_getcursormode(), c.stored) << c.mode;
    int32_t x = 9, y = 9, z = 9;
    qx_baseed_getcursorpos(&x, &y, &z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 0);
  }
  qx_baseed_setcursorpos(1, -2, 3);
  int32_t x = 0, y = 0, z = 0;
  qx_baseed_getcursorpos(&x, &y, &z);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, -2);
  EXPECT_EQ(z, 3);
}

}  // namespace
