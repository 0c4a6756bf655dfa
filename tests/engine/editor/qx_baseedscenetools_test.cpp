// The scene tools: the list and its dispatch by entry text, the whole-scene
// commands with their dialogs answered by hooks, the camera recording at
// forced frame times (key counts, Escape in the first pass, two frames in
// one 8 ms slot, the track against the Python reference
// tests/support/qx_baseed_recording.py) and the numbered rendering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qx_baseed.h"
#include "qx_baseedwork.h"
#include "qx_bitmap.h"
#include "qx_field.h"
#include "qx_keyboard.h"
#include "qx_lowdriver_headless.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_winboxgui.h"
#include "qx_xarray.h"

namespace {

// The value dialogs: each title answered with a value, or Cancel.
struct scenetoolanswers {
  static inline std::map<std::string, int32_t> values;  // absent: Ok with the start value
  static inline std::vector<std::string> asked;         // "title start min max"
  static inline std::vector<int32_t> colour;            // the colour dialog's answer (a, r, g, b)
  static inline std::vector<std::string> lists;         // the tools list's rows
  static inline std::string entry;                      // the tools list's answer; "" closes
  static inline std::string path;                       // the file selector's answer
  static int32_t modify() {
    std::string title = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0));
    asked.push_back(title + " " + std::to_string(qx_plugin_callbackgetintparameter(1)) + " " +
                    std::to_string(qx_plugin_callbackgetintparameter(2)) + " " +
                    std::to_string(qx_plugin_callbackgetintparameter(3)));
    auto v = values.find(title);
    if (v == values.end()) return 0;
    if (v->second == kCancel) return -1;
    qx_plugin_callbacksetintparameter(1, v->second);
    return 0;
  }
  static int32_t pickcolour() {
    std::string start;
    for (int i = 0; i < 4; ++i) {
      auto* c = static_cast<int32_t*>(qx_plugin_callbackgetvoidparameter(i));
      start += std::to_string(*c) + (i < 3 ? " " : "");
      if (colour.size() == 4) *c = colour[static_cast<size_t>(i)];
    }
    asked.push_back("colour " + start);
    return 0;
  }
  static int32_t listselect() {
    lists = qx_test_selectrows();
    if (entry.empty()) return -1;
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(1)), entry.c_str());
    return 0;
  }
  static int32_t fileselect() {
    asked.push_back(std::string("file ") + static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)) + " " +
                    static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1)));
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), path.c_str());
    return 0;
  }
  static constexpr int32_t kCancel = -12345;
  static void reset() {
    values.clear(), asked.clear(), colour.clear(), lists.clear();
    entry.clear(), path.clear();
  }
};

class qx_baseed_scenetools : public qx_test_dialog {
 protected:
  // The scenes and images the tools write: in a folder of the test's own.
  qx_test_folder folder;
  qx_tfield* settings = nullptr;
  // The dialogs' hooks, registered once the engine is up.
  std::vector<std::unique_ptr<qx_test_hook>> hooks;

  void SetUp() override {
    qx_test_dialog::SetUp();
    settings = qx_field_new();
    qx_field_insertkey(settings, "render_facebuffer", "4358", "");
    qx_field_insertkey(settings, "importer_lightraytracing", "0", "");
    // Below level 2 an omni light is baked as ambient light everywhere.
    qx_field_insertkey(settings, "importer_optimizationlevel", "2", "");
    qx_sys_setfield(settings);
    qx_baseed_install();
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_modifycb", scenetoolanswers::modify));
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_selectcolorcb", scenetoolanswers::pickcolour));
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_listselectcb", scenetoolanswers::listselect));
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_fileselectcb", scenetoolanswers::fileselect));
    scenetoolanswers::reset();
    qx_keyboard_setlastkey(0);
  }
  void TearDown() override {
    stop();
    hooks.clear();
    qx_baseed_uninstall();
    qx_sys_forcetimer(0);
    qx_sys_setfield(nullptr);
    qx_field_free(settings);
    qx_test_dialog::TearDown();
  }

  // Two boxes: one at the origin, one far off.
  static qx_tscn3d* twoboxes() {
    qx_tscn3d* s = qx_scn3d_new();
    qx_scn3d_setname(s, "tools");
    qx_scn3d_createbox(s, "near", 0, 0, 0, 50, 50, 50, 0, 0, 255, 0, 0, 0);
    qx_scn3d_createbox(s, "far", 100000, 0, 0, 50, 50, 50, 0, 0, 255, 0, 0, 0);
    return s;
  }
  // Every object point, in object and point order.
  static std::vector<float> points(qx_tscn3d* s) {
    std::vector<float> out;
    for (int32_t o = 0; o < qx_scn3d_getnbobj3d(s); ++o) {
      qx_tobj3d* obj = qx_scn3d_getindexedobj3d(s, o);
      for (int32_t p = 0; p < qx_obj3d_getnbpoint(obj); ++p) {
        float x, y, z;
        qx_obj3d_getpointsrc3d(obj, p, &x, &y, &z);
        out.insert(out.end(), {x, y, z});
      }
    }
    return out;
  }
  // The highest baked red of a box's corners (by name: a repair may order
  // the objects anew).
  static int32_t red(qx_tscn3d* s, const char* box) {
    qx_tobj3d* o = qx_scn3d_getnamedobj3d(s, box);
    int32_t most = 0;
    for (int32_t f = 0; f < qx_obj3d_getnbface(o); ++f)
      for (int32_t k = 0; k < qx_obj3d_getnbpointface(o, f); ++k) {
        int32_t a = 0, r = 0, g = 0, b = 0;
        qx_obj3d_getpointfacecolor(o, f, k, &a, &r, &g, &b);
        most = std::max(most, r);
      }
    return most;
  }
  // A scene with a camera track of n keys.
  static qx_tscn3d* tracked(int32_t n) {
    qx_tscn3d* s = twoboxes();
    for (int32_t k = 0; k < n; ++k) qx_scn3d_insertcameraanimangle(s, k, static_cast<float>(k), 0, 0, 0, 0, 0);
    qx_scn3d_updatenbmaxanim(s);
    return s;
  }
};

TEST_F(qx_baseed_scenetools, list_runs_the_chosen_entry) {
  qx_tscn3d* scene = twoboxes();
  const std::vector<float> before = points(scene);
  // Closed: nothing runs.
  qx_baseed_launchscn3dtools(scene);
  ASSERT_EQ(scenetoolanswers::lists.size(), 48u);
  EXPECT_EQ(scenetoolanswers::lists[0], "Set name");
  EXPECT_EQ(scenetoolanswers::lists[5], "Scale");
  EXPECT_EQ(scenetoolanswers::lists[21], "Print status");
  EXPECT_EQ(scenetoolanswers::lists[22], "Obj3d select current");
  EXPECT_EQ(scenetoolanswers::lists[47], "Texture replace");
  EXPECT_TRUE(scenetoolanswers::asked.empty());
  EXPECT_EQ(qx_winbox_getnbselect(), 0);
  // The entry text in another case runs its command.
  scenetoolanswers::entry = "sCALE";
  scenetoolanswers::values["Scale factor"] = 200;
  qx_baseed_launchscn3dtools(scene);
  EXPECT_EQ(scenetoolanswers::asked, std::vector<std::string>{"Scale factor 100 0 400"});
  EXPECT_EQ(points(scene)[3], 2.0f * before[3]);
  // A null scene: the list shows, the command does nothing.
  scenetoolanswers::asked.clear();
  qx_baseed_launchscn3dtools(nullptr);
  EXPECT_TRUE(scenetoolanswers::asked.empty());
  qx_scn3d_free(scene);
}

// The whole-scene commands and their dialogs, one case each.
TEST_F(qx_baseed_scenetools, whole_scene_commands) {
  struct scenecase {
    const char* name;
    void (*command)(qx_tscn3d*);
    int32_t track;                           // camera keys of the scene
    std::map<std::string, int32_t> answers;  // value dialogs
    std::vector<int32_t> colour;
    std::vector<std::string> asked;
    float scale;                             // the points after, as a factor of before
    int32_t keys;                            // camera keys after
    int32_t nearred, farred;                 // baked red of the two boxes after (-1: not looked at;
                                             // -2: lit, above 0)
  };
  const int32_t cancel = scenetoolanswers::kCancel;
  const scenecase cases[] = {
      {"scale 100 untouched", qx_baseed_scn3dscale, 0, {}, {}, {"Scale factor 100 0 400"}, 1, 0, -1, -1},
      {"scale 0 to the origin", qx_baseed_scn3dscale, 0, {{"Scale factor", 0}}, {}, {"Scale factor 100 0 400"}, 0,
       0, -1, -1},
      {"scale 50", qx_baseed_scn3dscale, 0, {{"Scale factor", 50}}, {}, {"Scale factor 100 0 400"}, 0.5f, 0, -1, -1},
      {"scale cancelled", qx_baseed_scn3dscale, 0, {{"Scale factor", cancel}}, {}, {"Scale factor 100 0 400"}, 1, 0,
       -1, -1},
      {"kill frame on length 0", qx_baseed_scn3dkillframe, 0, {}, {}, {}, 1, 0, -1, -1},
      {"kill frames 2 to 4", qx_baseed_scn3dkillframe, 10, {{"First frame", 2}, {"Last frame", 4}}, {},
       {"First frame 0 0 9", "Last frame 9 0 9"}, 1, 7, -1, -1},
      {"kill last before first", qx_baseed_scn3dkillframe, 10, {{"First frame", 5}, {"Last frame", 4}}, {},
       {"First frame 0 0 9", "Last frame 9 0 9"}, 1, 10, -1, -1},
      {"kill frame cancelled", qx_baseed_scn3dkillframe, 10, {{"First frame", cancel}}, {}, {"First frame 0 0 9"}, 1,
       10, -1, -1},
      {"delete camera", qx_baseed_scn3ddeletecamera, 10, {}, {}, {}, 1, 0, -1, -1},
      {"add ambient", qx_baseed_scn3daddambient, 0, {}, {0, 40, 0, 0}, {"colour 256 256 256 256"}, 1, 0, 40, 40},
      {"add omni from the scene camera", qx_baseed_scn3daddomni, 0, {{"Light range", 4096}}, {255, 255, 255, 255},
       {"Light range 4096 1 655350", "colour 255 255 255 255"}, 1, 0, -2, 0},
      {"add omni cancelled", qx_baseed_scn3daddomni, 0, {{"Light range", cancel}}, {}, {"Light range 4096 1 655350"},
       1, 0, 0, 0},
  };
  for (const scenecase& c : cases) {
    SCOPED_TRACE(c.name);
    scenetoolanswers::reset();
    scenetoolanswers::values = c.answers;
    scenetoolanswers::colour = c.colour;
    qx_tscn3d* scene = tracked(c.track);
    // The omni light comes from the scene's camera, wherever the editor's is.
    qx_scn3d_setcamera(scene, 0, 0, -200, 0, 0, 0);
    qx_baseed_getstate()->camerapos[0] = 100000.0f;
    const std::vector<float> before = points(scene);
    c.command(scene);
    EXPECT_EQ(scenetoolanswers::asked, c.asked);
    const std::vector<float> after = points(scene);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_FLOAT_EQ(after[i], before[i] * c.scale) << i;
    EXPECT_EQ(qx_scn3d_getnbcameraanim(scene), c.keys);
    if (c.nearred >= 0) {
      EXPECT_EQ(red(scene, "near"), c.nearred);
    }
    if (c.nearred == -2) {
      EXPECT_GT(red(scene, "near"), 0);
    }
    if (c.farred >= 0) {
      EXPECT_EQ(red(scene, "far"), c.farred);
    }
    qx_scn3d_free(scene);
  }
  // A null scene: no dialog at all.
  scenetoolanswers::reset();
  for (auto command : {qx_baseed_scn3dscale, qx_baseed_scn3dkillframe, qx_baseed_scn3daddomni,
                       qx_baseed_scn3daddambient, qx_baseed_scn3drender, qx_baseed_scn3drecordcamera,
                       qx_baseed_scn3dinsertcamera, qx_baseed_scn3doptimizeface})
    command(nullptr);
  EXPECT_TRUE(scenetoolanswers::asked.empty());
}

// "Insert camera" appends the chosen file's track; a file that does not
// load inserts nothing.
TEST_F(qx_baseed_scenetools, insert_camera_appends_the_file_track) {
  qx_tscn3d* other = tracked(4);
  qx_scn3d_save(other, "track.scn");
  qx_scn3d_free(other);
  qx_test_writefile("broken.scn", qx_test_bytes("not a scene"));
  qx_tscn3d* scene = tracked(3);
  scenetoolanswers::path = "track.scn";
  qx_baseed_scn3dinsertcamera(scene);
  EXPECT_EQ(scenetoolanswers::asked, std::vector<std::string>{"file Select scene scn"});
  EXPECT_EQ(qx_scn3d_getnbcameraanim(scene), 7);
  scenetoolanswers::path = "broken.scn";
  qx_baseed_scn3dinsertcamera(scene);
  scenetoolanswers::path = "";
  qx_baseed_scn3dinsertcamera(scene);
  EXPECT_EQ(qx_scn3d_getnbcameraanim(scene), 7);
  qx_scn3d_free(scene);
}

// The track made from recorded frames against the reference: positions on
// the spline, angles interpolated (across the wrap of a turn), two frames
// in one slot.
std::vector<std::string> scenetrackreference(const std::vector<int32_t>& time, const std::vector<float> (&pos)[3],
                                        const std::vector<int32_t> (&ang)[3]) {
  std::ostringstream in;
  auto list = [&in](const auto& v, auto conv) {
    in << "[";
    for (size_t i = 0; i < v.size(); ++i) in << (i ? ", " : "") << conv(v[i]);
    in << "]";
  };
  auto same = [](int32_t v) { return v; };
  auto bits = [](float v) { return qx_fbits(v); };
  in << "{\"time\": ";
  list(time, same);
  in << ", \"pos\": [";
  for (int i = 0; i < 3; ++i) in << (i ? ", " : ""), list(pos[i], bits);
  in << "], \"ang\": [";
  for (int i = 0; i < 3; ++i) in << (i ? ", " : ""), list(ang[i], same);
  in << "]}\n";
  return qx_test_pythonlines("qx_baseed_recording.py", in.str());
}

std::vector<std::string> scenetracklines(qx_tscn3d* scene) {
  std::vector<std::string> lines;
  for (int32_t k = 0; k < qx_scn3d_getnbcameraanim(scene); ++k) {
    float x, y, z;
    int32_t a, b, c;
    qx_scn3d_getcameraanimangle(scene, k, &x, &y, &z, &a, &b, &c);
    char text[128];
    std::snprintf(text, sizeof text, "%08x %08x %08x %d %d %d", qx_fbits(x), qx_fbits(y), qx_fbits(z), a, b, c);
    lines.emplace_back(text);
  }
  lines.emplace_back("end");
  return lines;
}

TEST_F(qx_baseed_scenetools, track_matches_the_reference) {
  struct trackcase {
    const char* name;
    std::vector<int32_t> time;
    std::vector<int32_t> yaw;
  };
  const trackcase cases[] = {
      {"steady frames", {1, 2, 3, 4, 5, 6}, {0, 100, 250, 300, 290, 280}},
      {"uneven frames across a turn", {2, 3, 7, 8, 12, 13}, {8000, 8150, 40, 300, 8100, 10}},
      {"two frames in one slot", {0, 1, 1, 2, 2, 3, 3}, {0, 50, 100, 150, 200, 250, 300}},
      {"one frame", {5}, {123}},
  };
  for (const trackcase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> pos[3];
    std::vector<int32_t> ang[3];
    for (size_t i = 0; i < c.time.size(); ++i) {
      float f = static_cast<float>(i);
      pos[0].push_back(10.0f * f), pos[1].push_back(-3.5f * f * f), pos[2].push_back(1000.0f - 7.25f * f);
      ang[0].push_back(static_cast<int32_t>(20 * i)), ang[1].push_back(c.yaw[i]), ang[2].push_back(0);
    }
    const std::vector<std::string> expected = scenetrackreference(c.time, pos, ang);
    qx_tscn3d* scene = qx_scn3d_new();
    const float* p[3] = {pos[0].data(), pos[1].data(), pos[2].data()};
    int32_t* a[3] = {ang[0].data(), ang[1].data(), ang[2].data()};
    qx_baseed_scn3dtrack(scene, static_cast<int32_t>(c.time.size()), c.time.data(), p, a);
    EXPECT_EQ(scenetracklines(scene), expected);
    EXPECT_EQ(qx_scn3d_getnbcameraanim(scene), c.time.back());
    qx_scn3d_free(scene);
  }
}

// The recording at forced frame times: as many keys as 8 ms slots flown;
// Escape in the first pass gives one frame, so every key has its angles;
// frames shorter than a slot give ints, never a division by zero.
TEST_F(qx_baseed_scenetools, recording_makes_one_key_per_slot) {
  struct recordcase {
    const char* name;
    float frame;     // forced ms
    int32_t passes;  // Escape taken in this pass
    int32_t turn;    // horizontal mouse move per pass
    int32_t keys;
  };
  const recordcase cases[] = {
      {"one second at 8 ms", 8.0f, 125, -3, 125},
      {"Escape in the first pass", 40.0f, 1, 0, 5},
      {"two frames in one slot", 4.0f, 30, -5, 15},
  };
  for (const recordcase& c : cases) {
    SCOPED_TRACE(c.name);
    qx_tscn3d* scene = tracked(6);
    qx_baseed_resetview();
    qx_baseed_getstate()->cameraang[1] = 1000;
    qx_sys_forcetimer(c.frame);
    qx_keyboard_setlastkey(0);
    if (c.passes == 1) {
      qx_keyboard_outkey(27);
    } else {
      // Pass p reads the input polled after pass p - 1.
      for (int32_t k = 0; k + 2 < c.passes; ++k)
        whenpolled([&c] { qx_lowdriver_headless_push(QX_INPUT_MOTION, 2 * c.turn, 0); });
      key(1, 27);
      play(0);
    }
    qx_baseed_scn3drecordcamera(scene);
    stop();
    EXPECT_EQ(qx_scn3d_getnbcameraanim(scene), c.keys);
    int32_t first = 0, last = 0;
    for (int32_t k = 0; k < qx_scn3d_getnbcameraanim(scene); ++k) {
      float x, y, z;
      int32_t a, b, d;
      qx_scn3d_getcameraanimangle(scene, k, &x, &y, &z, &a, &b, &d);
      if (k == 0) first = b;
      last = b;
      EXPECT_GE(b, 0);
      EXPECT_LT(b, 2 * 8192);
    }
    if (c.turn == 0) {
      EXPECT_EQ(first, last);
    }
    if (c.turn != 0) {
      EXPECT_GT(last, first);
    }
    qx_scn3d_free(scene);
  }
}

// The rendering: numbered images from the start frame to 9999 or Escape,
// named by the chosen path without its last eight characters; each image
// read back at the screen's size.
TEST_F(qx_baseed_scenetools, rendering_writes_numbered_images) {
  struct rendercase {
    const char* name;
    const char* path;
    int32_t start;
    int32_t escapeat;  // pass taking Escape; 0 none
    std::vector<std::string> written;
  };
  const rendercase cases[] = {
      {"to the last number", "late0000.lmd", 9990, 0,
       {"late9990.lmd", "late9991.lmd", "late9992.lmd", "late9993.lmd", "late9994.lmd", "late9995.lmd",
        "late9996.lmd", "late9997.lmd", "late9998.lmd", "late9999.lmd"}},
      {"from 42 until Escape", "shot0000.lmd", 42, 3, {"shot0042.lmd", "shot0043.lmd", "shot0044.lmd"}},
      {"a name shorter than eight characters", "a.lmd", 7, 1, {"0007.lmd"}},
  };
  for (const rendercase& c : cases) {
    SCOPED_TRACE(c.name);
    scenetoolanswers::reset();
    scenetoolanswers::path = c.path;
    scenetoolanswers::values = {{"Start frame", c.start}, {"Frames per second", 25}};
    qx_tscn3d* scene = twoboxes();
    qx_keyboard_setlastkey(0);
    if (c.escapeat == 1) {
      qx_keyboard_outkey(27);
    } else if (c.escapeat > 1) {
      idle(c.escapeat - 2);
      key(1, 27);
      play(0);
    }
    qx_baseed_scn3drender(scene);
    stop();
    EXPECT_EQ(scenetoolanswers::asked, (std::vector<std::string>{"file Select target render lmd", "Start frame 0 1 9999",
                                                             "Frames per second 10 1 100"}));
    for (const std::string& name : c.written) {
      qx_tbitmap* image = qx_bitmap_loadall(name.c_str());
      ASSERT_NE(image, nullptr) << name;
      EXPECT_EQ(qx_bitmap_getsizex(image), qx_screen_getsizex());
      EXPECT_EQ(qx_bitmap_getsizey(image), qx_screen_getsizey());
      qx_bitmap_free(image);
    }
    const std::string after = c.written.back().substr(0, c.written.back().size() - 8);
    char next[64];
    std::snprintf(next, sizeof next, "%s%04d.lmd", after.c_str(), c.start + static_cast<int32_t>(c.written.size()));
    EXPECT_TRUE(qx_test_readfile(next).empty()) << next;
    // The scene's clock stays at its last image.
    EXPECT_EQ(qx_scn3d_getcount(scene), 25 * (static_cast<int32_t>(c.written.size()) - 1));
    qx_scn3d_free(scene);
  }
  // A cancelled selector or dialog renders nothing.
  scenetoolanswers::reset();
  qx_tscn3d* scene = twoboxes();
  qx_baseed_scn3drender(scene);
  scenetoolanswers::path = "none0000.lmd";
  scenetoolanswers::values = {{"Frames per second", scenetoolanswers::kCancel}};
  qx_baseed_scn3drender(scene);
  EXPECT_TRUE(qx_test_readfile("none0000.lmd").empty());
  qx_scn3d_free(scene);
}

// The select list: each answer in turn (the row for the shader list, the
// value for the object lists; a value of -1 chooses row 0), then closed.
struct scenetoolpick {
  static inline std::vector<int32_t> answers;
  static inline std::vector<std::string> titles;
  static inline std::vector<std::vector<std::string>> lists;
  static int32_t select() {
    titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    lists.push_back(qx_test_selectrows());
    if (answers.empty()) return -1;
    int32_t v = answers.front();
    answers.erase(answers.begin());
    qx_plugin_callbacksetintparameter(1, v);
    return v < 0 ? 0 : v;
  }
};

// Five boxes: 0 a root with children 1 (whose child is 2, hidden) and 3; 4
// a root.
qx_tscn3d* scenetoolhierarchy() {
  qx_tscn3d* s = qx_scn3d_new();
  qx_scn3d_setname(s, "family");
  for (int i = 0; i < 5; ++i) {
    std::string name = "box" + std::to_string(i);
    qx_scn3d_createbox(s, name.c_str(), 100.0f * static_cast<float>(i), 0, 0, 5, 5, 5, 0, 0, 255, 255, 255, 255);
  }
  qx_scn3d_linkobj3d(s, 1, 0);
  qx_scn3d_linkobj3d(s, 2, 1);
  qx_scn3d_linkobj3d(s, 3, 0);
  qx_obj3d_hide(qx_scn3d_getindexedobj3d(s, 2));
  return s;
}

std::vector<int32_t> scenetoolcells() {
  std::vector<int32_t> out;
  qx_txarray* s = qx_baseed_getstate()->selection;
  for (int32_t i = 0; i < qx_xarray_getnbcell(s); ++i) out.push_back(*static_cast<int32_t*>(qx_xarray_getcell(s, i, 0)));
  return out;
}

TEST_F(qx_baseed_scenetools, hierarchy_selection_and_links) {
  qx_test_hook hook("qx_winbox_selectcb", scenetoolpick::select);
  qx_tscn3d* scene = scenetoolhierarchy();
  qx_baseed_setptrscn3d(scene);
  scenetoolpick::lists.clear(), scenetoolpick::titles.clear();
  // The root and its whole subtree, the hidden grandchild too.
  scenetoolpick::answers = {0};
  qx_baseed_scn3dobj3dselecthierarchy(scene);
  EXPECT_EQ(scenetoolcells(), (std::vector<int32_t>{0, 1, 2, 3}));
  ASSERT_EQ(scenetoolpick::lists.size(), 2u);
  EXPECT_EQ(scenetoolpick::lists[0], (std::vector<std::string>{"box0", "  box1", "    box2", "  box3", "box4"}));
  EXPECT_EQ(scenetoolpick::lists[1], (std::vector<std::string>{"box4"}));
  EXPECT_EQ(scenetoolpick::titles[0], "Select object");
  // Unselecting a child leaves its parent selected.
  scenetoolpick::answers = {1};
  qx_baseed_scn3dobj3dunselecthierarchy(scene);
  EXPECT_EQ(scenetoolcells(), (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(scenetoolpick::titles.back(), "Unselect object");
  EXPECT_EQ(scenetoolpick::lists.back(), (std::vector<std::string>{"box0", "  box3"}));
  // Linking under a descendant is refused; under another root taken; the
  // scene's entry makes a root again.
  scenetoolpick::lists.clear(), scenetoolpick::titles.clear();
  scenetoolpick::answers = {0, 2, 4, 3};
  qx_baseed_scn3dobj3dlink(scene);
  EXPECT_EQ(qx_scn3d_getobj3dparent(scene, 0), -1);
  EXPECT_EQ(qx_scn3d_getobj3dparent(scene, 4), 3);
  ASSERT_GE(scenetoolpick::lists.size(), 2u);
  EXPECT_EQ(scenetoolpick::titles[1], "Select parent object to link");
  EXPECT_EQ(scenetoolpick::lists[1],
            (std::vector<std::string>{"family", "  box0", "    box1", "      box2", "    box3", "  box4"}));
  scenetoolpick::answers = {4, -1};
  qx_baseed_scn3dobj3dlink(scene);
  EXPECT_EQ(qx_scn3d_getobj3dparent(scene, 4), -1);
  qx_baseed_setptrscn3d(nullptr);
  qx_scn3d_free(scene);
}

// "Set shader" gives the chosen type to the last channel of every face of
// the targets; a closed list changes nothing.
TEST_F(qx_baseed_scenetools, shader_to_the_targets_and_nothing_when_closed) {
  qx_test_hook hook("qx_winbox_selectcb", scenetoolpick::select);
  qx_tscn3d* scene = scenetoolhierarchy();
  qx_baseed_setptrscn3d(scene);
  // By name: the repair after the command may order the objects anew.
  auto shader = [scene](int32_t o) {
    qx_tobj3d* obj = qx_scn3d_getnamedobj3d(scene, ("box" + std::to_string(o)).c_str());
    return qx_obj3d_getfacerender(obj, 0, qx_obj3d_getfacenbchannel(obj, 0) - 1);
  };
  qx_baseed_getstate()->currentobj3d = 3;
  scenetoolpick::answers = {7};
  qx_baseed_scn3dobj3dsetshader(scene);
  EXPECT_EQ(scenetoolpick::titles.back(), "Select shader");
  EXPECT_EQ(scenetoolpick::lists.back().size(), 36u);
  EXPECT_EQ(shader(3), 7);
  EXPECT_EQ(shader(1), 0);
  scenetoolpick::answers = {};
  qx_baseed_scn3dobj3dsetshader(scene);
  EXPECT_EQ(shader(3), 7);
  qx_baseed_setptrscn3d(nullptr);
  qx_scn3d_free(scene);
}

// "Create box" and "Create sphere" closed untouched: the defaults at the
// editor camera.
TEST_F(qx_baseed_scenetools, create_dialogs_with_their_defaults) {
  struct createcase {
    const char* name;
    void (*command)(qx_tscn3d*);
    const char* object;
    int32_t faces;
  };
  const createcase cases[] = {
      {"box", qx_baseed_scn3dobj3dcreatebox, "Box", 6},
      {"sphere", qx_baseed_scn3dobj3dcreatesphere, "Sphere", 64},
  };
  for (const createcase& c : cases) {
    SCOPED_TRACE(c.name);
    qx_tscn3d* scene = qx_scn3d_new();
    qx_tbaseedstate* s = qx_baseed_getstate();
    s->camerapos[0] = 1000.0f, s->camerapos[1] = -500.0f, s->camerapos[2] = 250.0f;
    close(unitwindow(294, 38));
    play();
    c.command(scene);
    stop();
    ASSERT_EQ(qx_scn3d_getnbobj3d(scene), 1);
    qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, 0);
    EXPECT_STREQ(qx_obj3d_getname(o), c.object);
    EXPECT_EQ(qx_obj3d_getnbface(o), c.faces);
    EXPECT_EQ(qx_obj3d_getfacematerial(o, 0, 0), 0);
    EXPECT_EQ(qx_obj3d_getfacerender(o, 0, 0), 12);
    // Centred on the camera, 256 units out on each axis.
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int32_t p = 0; p < qx_obj3d_getnbpoint(o); ++p) {
      float v[3];
      qx_obj3d_getpointsrc3d(o, p, &v[0], &v[1], &v[2]);
      float ox, oy, oz;
      qx_obj3d_getpos(o, &ox, &oy, &oz);
      v[0] += ox, v[1] += oy, v[2] += oz;
      for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], v[i]), hi[i] = std::max(hi[i], v[i]);
    }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR((lo[i] + hi[i]) / 2.0f, s->camerapos[i], 1.0f) << i;
    qx_scn3d_free(scene);
  }
}

}  // namespace
