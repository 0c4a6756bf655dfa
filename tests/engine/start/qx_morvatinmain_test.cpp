// The editor mode's entry and loop over an installed engine: the console
// path, a command line opened by its extension or handed to the command
// shell, the files the opener hands to the level editor (scene, world,
// level, project), and the loop played from scripted mouse input: Exit
// with Cancel then Ok (the options saved as "morvatin.fld" in the start-up
// directory, which is current again), a child menu closed with nothing
// chosen and then used, the tree window rebuilt after "Zoom", and a press a
// menu took not reaching the tree or the 3D view under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <map>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_field.h"
#include "qx_kestools.h"
#include "qx_lowdriver_headless.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_morvatin.h"
#include "qx_morvatinedit.h"
#include "qx_mouse.h"
#include "qx_plugin.h"
#include "qx_scn3d.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"

namespace fs = std::filesystem;

namespace {

int32_t mainanswer;  // what the recorder's stand-in level editor hands back
std::vector<std::string> maincalls;

std::string mainobject(const std::string& shape, void* o) {
  if (!o) return "none";
  if (o == &mainanswer) return "result";
  if (shape == "S") return std::string("scene ") + static_cast<qx_tscn3d*>(o)->name;
  if (shape == "W") return std::string("world ") + static_cast<qx_tworld3d*>(o)->name;
  return std::string("level ") + static_cast<qx_tbase*>(o)->name;
}

// The level editor stands aside: nothing is edited, every call is recorded;
// the project loader hands back a level.
void* mainrecord(int32_t op, void* o, int32_t a, int32_t) {
  if (op == QX_MORVATIN_OP_qx_baseed_getptrbase || op == QX_MORVATIN_OP_qx_baseed_getptrworld3d ||
      op == QX_MORVATIN_OP_qx_baseed_getptrscn3d)
    return nullptr;
  const std::string shape = qx_morvatin_getopshape(op);
  std::string args;
  if (shape == "B" || shape == "P" || shape == "S" || shape == "W") args = mainobject(shape, o);
  else if (shape == "BI") args = mainobject(shape, o) + "," + std::to_string(a);
  maincalls.push_back(std::string(qx_morvatin_getopname(op)) + "(" + args + ")");
  return op == QX_MORVATIN_OP_qx_baseed_loadprojectfile ? &mainanswer : nullptr;
}

// Scripted mouse input for the loop: one frame per poll, the pointer moved
// to a place and the left button pressed or released; a loop still polling
// long after the script ended is stuck and ends the test.
struct mainframe {
  int32_t x, y;
  int32_t button;  // 1 down, -1 up, 0 none
  std::function<void()> call;
};
struct mainscript {
  std::vector<mainframe> frames;
  size_t next = 0;
  int32_t idle = 0;
};
struct mainstuck : std::runtime_error {
  mainstuck() : std::runtime_error("the editor mode went on polling after its input had run out") {}
};
void mainobserve(void* context) {
  auto* s = static_cast<mainscript*>(context);
  if (s->next >= s->frames.size()) {
    if (++s->idle > 200) {
      qx_lowdriver_headless_setpollobserver(nullptr, nullptr);
      throw mainstuck();
    }
    return;
  }
  // A copy: the frame's call may add frames to the script.
  const mainframe f = s->frames[s->next++];
  if (f.call) f.call();
  int32_t dx = f.x - qx_mouse_getposx(), dy = f.y - qx_mouse_getposy();
  // The poll halves relative motion: twice the distance lands exactly.
  if (dx || dy) qx_lowdriver_headless_push(QX_INPUT_MOTION, 2 * dx, 2 * dy);
  if (f.button) qx_lowdriver_headless_push(f.button > 0 ? QX_INPUT_BUTTONDOWN : QX_INPUT_BUTTONUP, QX_INPUT_LEFT);
}

int32_t mainconsolemode() { return 1; }

// The Exit question's answers, in order; the questions asked.
std::vector<int32_t> mainanswers;
std::vector<std::string> mainquestions;
int32_t mainrequest() {
  mainquestions.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  int32_t answer = mainanswers.empty() ? 0 : mainanswers.front();
  if (!mainanswers.empty()) mainanswers.erase(mainanswers.begin());
  return answer;
}

class qx_morvatinmain : public qx_test_engine {
 protected:
  qx_tmorvatinedit saved{};
  mainscript script;
  void SetUp() override {
    qx_test_engine::SetUp();
    setmode(1024, 768, 16);
    qx_mouse_resetclipping();
    qx_winbox_setmenupage(0);
    saved = *qx_morvatin_geteditstate();
    qx_morvatin_geteditstate()->wide = 0;
    maincalls.clear();
    mainquestions.clear();
    qx_sys_setcommandline("");
    qx_morvatin_setoprecorder(mainrecord);
  }
  void TearDown() override {
    qx_lowdriver_headless_setpollobserver(nullptr, nullptr);
    qx_morvatin_setoprecorder(nullptr);
    qx_sys_setcommandline("");
    qx_morvatin_closetree();
    *qx_morvatin_geteditstate() = saved;
    qx_test_engine::TearDown();
  }

  // ---- Building the input ----
  void at(int32_t x, int32_t y, int32_t button = 0) { script.frames.push_back({x, y, button, nullptr}); }
  void click(int32_t x, int32_t y) {
    at(x, y);
    at(x, y, 1);
    at(x, y, -1);
  }
  static int32_t cw() { return qx_winbox_getfontsizex(2); }
  static int32_t ch() { return qx_winbox_getfontsizey(2); }
  // Title t of the bar, then item i (from 0) of its list.
  void menu(int32_t t, int32_t i) {
    const int32_t x = 17 + t * (7 * cw() + 3);
    click(x + 10, 8);
    click(x + 20, 18 + 10 + i * ch() + ch() / 2);
  }
  // Item k of the child list rolled out beside the parent's item i of
  // title t (k < 0: a click away from it).
  void child(int32_t t, int32_t i, int32_t k) {
    const int32_t parent = 18 + 10 + i * ch() + ch() / 2;
    const int32_t x = 17 + (t + 2) * (7 * cw() + 3);
    if (k < 0) click(600, 700);
    else click(x + 20, parent - 12 + 10 + k * ch() + ch() / 2);
  }
  void exit(int32_t answer) {
    mainanswers.push_back(answer);
    menu(0, 23);
  }
  int32_t run() {
    qx_lowdriver_headless_setpollobserver(&mainobserve, &script);
    int32_t result = qx_morvatin_main();
    qx_lowdriver_headless_setpollobserver(nullptr, nullptr);
    return result;
  }
  static int32_t count(const std::string& call) {
    return static_cast<int32_t>(std::count(maincalls.begin(), maincalls.end(), call));
  }
};

// In a text console the mode is the compiler shell's console entry.
TEST_F(qx_morvatinmain, console_mode_runs_the_compiler_shell) {
  qx_test_hook console("qx_driver_isconsolemodecb", reinterpret_cast<void (*)()>(mainconsolemode));
  qx_sys_setcommandline("--help");
  int32_t result = -5;
  std::vector<std::string> printed = qx_test_printed([&] { result = qx_morvatin_main(); });
  EXPECT_EQ(result, 0);
  EXPECT_NE(std::find(printed.begin(), printed.end(), "Morvatin Qx compiler"), printed.end());
  EXPECT_EQ(qx_morvatin_geteditstate()->menu, nullptr) << "no menu bar in a console";
}

// A command line naming a file opens it (its result); one that opens
// nothing goes to the command shell (its result); neither builds the menus.
TEST_F(qx_morvatinmain, command_line_opens_by_extension_or_goes_to_the_shell) {
  fs::create_directory("files");
  qx_tscn3d* scene = qx_scn3d_new();
  qx_scn3d_setname(scene, "stage");
  qx_scn3d_createbox(scene, "box", 0, 0, 0, 10, 10, 10, 0, 2, 255, 9, 9, 9);
  qx_scn3d_save(scene, "files/stage.scn");
  qx_scn3d_free(scene);

  qx_sys_setcommandline("files/stage.scn");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(maincalls, std::vector<std::string>{"qx_baseed_testscn3d(scene stage)"});
  EXPECT_EQ(qx_morvatin_geteditstate()->menu, nullptr);

  fs::current_path(folder.folder);
  maincalls.clear();
  qx_sys_setcommandline("files/absent.scn");
  int32_t shell = qx_kestools_command("files/absent.scn");
  EXPECT_EQ(run(), shell);
  EXPECT_TRUE(maincalls.empty());
  EXPECT_EQ(qx_morvatin_geteditstate()->menu, nullptr);
}

// The opener's rows for the level editor's files: a scene and a world are
// flown through, a level test-run, each loaded from the file and freed; a
// project goes to the project loader, whose level becomes the edited one,
// and reports 0; a file that is not there opens nothing.
TEST_F(qx_morvatinmain, scene_world_level_and_project_files_reach_their_handlers) {
  fs::create_directory("files");
  qx_tscn3d* scene = qx_scn3d_new();
  qx_scn3d_setname(scene, "stage");
  qx_scn3d_createbox(scene, "box", 0, 0, 0, 10, 10, 10, 0, 2, 255, 9, 9, 9);
  qx_scn3d_save(scene, "files/stage.scn");
  qx_scn3d_free(scene);
  qx_tworld3d* world = qx_world3d_new("yard");
  ASSERT_EQ(qx_world3d_save(world, "files/yard.wld", nullptr), 0);
  qx_world3d_free(world);
  qx_tbase* level = qx_baseed_newbase(nullptr);
  qx_base_setname(level, "keep");
  ASSERT_EQ(qx_base_save(level, "files/keep.bse"), 0);
  qx_baseed_closebase(level);
  qx_test_writefile("files/game.prj", qx_test_bytes("PRJT"));
  qx_test_writefile("files/broken.wld", qx_test_bytes("not a world"));

  struct opencase {
    const char* line;
    int32_t result;
    std::vector<std::string> calls;
  } cases[] = {
      {"files/stage.scn", 1, {"qx_baseed_testscn3d(scene stage)"}},
      {"files/yard.wld", 1, {"qx_baseed_testworld3d(world yard)"}},
      {"files/keep.bse", 1, {"qx_baseed_test(level keep)"}},
      {"files/game.prj", 0, {"qx_baseed_loadprojectfile(none)", "qx_baseed_setptrbase(result)"}},
      {"files/missing.bse", 0, {}},
      {"files/broken.wld", 0, {}},
  };
  for (const opencase& c : cases) {
    fs::current_path(folder.folder);
    maincalls.clear();
    EXPECT_EQ(qx_morvatin_command(c.line), c.result) << c.line;
    EXPECT_EQ(maincalls, c.calls) << c.line;
  }
  EXPECT_EQ(fs::current_path().string() + "/", folder.folder + "files/") << "the file's directory is current";
}

// Exit asks; Cancel goes on and redraws (the level editor's update runs
// again), Ok ends: the level editor lets go, the tree and menus are gone,
// the start-up directory is current and holds the options.
TEST_F(qx_morvatinmain, exit_cancel_then_ok_saves_the_options_in_the_start_up_directory) {
  qx_test_hook request("qx_winbox_requestcb", reinterpret_cast<void (*)()>(mainrequest));
  fs::create_directory("elsewhere");
  fs::current_path("elsewhere");
  qx_field_setnamedkeyvalue(qx_sys_getfield(), "render_fov", "2222");
  exit(-1);
  exit(0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(mainquestions, (std::vector<std::string>{"Do you want to quit Morvatin?", "Do you want to quit Morvatin?"}));
  EXPECT_EQ(count("qx_baseed_update(none)"), 2);
  ASSERT_FALSE(maincalls.empty());
  EXPECT_EQ(maincalls.back(), "qx_baseed_leave()");
  EXPECT_EQ(fs::current_path().string() + "/", folder.folder);
  EXPECT_EQ(qx_morvatin_geteditstate()->tree, nullptr);
  EXPECT_EQ(qx_morvatin_geteditstate()->menu, nullptr);
  ASSERT_TRUE(fs::exists(folder.folder + "morvatin.fld"));
  EXPECT_FALSE(fs::exists(folder.folder + "elsewhere/morvatin.fld"));
  qx_tfield* saved = qx_field_load((folder.folder + "morvatin.fld").c_str());
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(qx_field_getnbkey(saved), qx_field_getnbkey(qx_sys_getfield()));
  EXPECT_STREQ(qx_field_getnamedkeyvalue(saved, "render_fov"), "2222");
  qx_field_free(saved);
}

// The mode's windows are laid out for 1024 x 768: a smaller screen (the
// default mode, 640 x 480) is raised to it before the tree is built; one
// that size is kept.
TEST_F(qx_morvatinmain, the_mode_opens_at_a_size_its_windows_fit) {
  qx_test_hook request("qx_winbox_requestcb", reinterpret_cast<void (*)()>(mainrequest));
  struct sizecase {
    int32_t w, h;  // the screen before
    int32_t seenw, seenh;
  } cases[] = {{640, 480, 1024, 768}, {800, 600, 1024, 768}, {1024, 768, 1024, 768}};
  for (const sizecase& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    setmode(c.w, c.h, 16);
    ASSERT_EQ(qx_screen_getsizex(), c.w);
    int32_t seenw = 0, seenh = 0, treeheight = 0;
    script = mainscript{};
    script.frames.push_back({0, 0, 0, [&] {
                               seenw = qx_screen_getsizex(), seenh = qx_screen_getsizey();
                               treeheight = qx_morvatin_geteditstate()->builty;
                             }});
    exit(0);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(seenw, c.seenw);
    EXPECT_EQ(seenh, c.seenh);
    EXPECT_EQ(treeheight, c.seenh) << "the tree built for that screen";
  }
}

// A child menu closed without a choice is freed and nothing is redrawn (no
// update on the next pass); a child item runs its operation and redraws.
TEST_F(qx_morvatinmain, child_menu_nothing_chosen_then_an_item) {
  qx_test_hook request("qx_winbox_requestcb", reinterpret_cast<void (*)()>(mainrequest));
  menu(1, 0);      // Edit -> "Model        >"
  child(1, 0, -1);  // nothing chosen
  menu(1, 0);
  child(1, 0, 0);  // "Insert"
  exit(0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(maincalls, (std::vector<std::string>{"qx_baseed_update(none)", "qx_baseed_newmodel(none)",
                                                 "qx_baseed_update(none)", "qx_baseed_leave()"}));
}

// "Zoom" on the tree window: the next pass builds it wide and the 3D view
// moves its origin to 316; the scrollers' values become the first row and
// the offset.
TEST_F(qx_morvatinmain, zoom_rebuilds_the_tree_wide) {
  qx_test_hook request("qx_winbox_requestcb", reinterpret_cast<void (*)()>(mainrequest));
  int32_t zoomx = 0, zoomy = 0, originbefore = 0, originafter = 0, widthafter = 0;
  script.frames.push_back({0, 0, 0, [&] {
                             qx_tmorvatinedit* s = qx_morvatin_geteditstate();
                             zoomx = qx_winbox_windowgetrealposxressource(s->tree, "Zoom") + 3;
                             zoomy = qx_winbox_windowgetrealposyressource(s->tree, "Zoom") + 3;
                             originbefore = qx_baseed_getstate()->viewleft;
                             script.frames.insert(script.frames.begin() + static_cast<long>(script.next),
                                                  {{zoomx, zoomy, 0, nullptr},
                                                   {zoomx, zoomy, 1, nullptr},
                                                   {zoomx, zoomy, -1, nullptr},
                                                   {600, 700, 0, [&] {
                                                      originafter = qx_baseed_getstate()->viewleft;
                                                      widthafter = qx_winbox_windowgetframesizex(
                                                          qx_morvatin_geteditstate()->tree);
                                                    }}});
                           }});
  exit(0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(originbefore, 180);
  EXPECT_EQ(originafter, 316);
  EXPECT_EQ(widthafter - 2 * qx_test_skinx(QX_WB_SKIN_BORDERLEFT), 2 * 153 + 2);
  EXPECT_EQ(qx_morvatin_geteditstate()->wide, 1) << "kept for the next run";
}

// A tool that changes the screen mode: the next pass builds the tree window
// for the new size.
TEST_F(qx_morvatinmain, new_screen_size_rebuilds_the_tree) {
  qx_test_hook request("qx_winbox_requestcb", reinterpret_cast<void (*)()>(mainrequest));
  int32_t builty = 0, hscroller = 0;
  script.frames.push_back({0, 0, 0, [] { qx_screen_setmode(800, 600, 16, -1, ""); }});
  click(500, 400);
  script.frames.push_back({500, 400, 0, [&] {
                             qx_tmorvatinedit* s = qx_morvatin_geteditstate();
                             builty = s->builty;
                             hscroller = qx_winbox_windowgetposyressource(s->tree, "Hscroller");
                           }});
  exit(0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(builty, 600);
  EXPECT_EQ(hscroller, 2 * (600 / 2 - 36));
}

// A click acts once, on what it was aimed at, however long the button is
// held: the press that picks a menu item (or closes a list, or the system
// window's Ok, or chooses from the tree window's own system menu) lying
// over the tree or the 3D view neither opens nor shuts a tree section nor
// places the 3D cursor (every left press the tree takes asks the level
// editor to place the cursor); the same held press made without a menu
// does, once.
TEST_F(qx_morvatinmain, a_press_taken_by_the_menus_does_not_reach_the_tree_or_the_view) {
  qx_test_hook request("qx_winbox_requestcb", reinterpret_cast<void (*)()>(mainrequest));
  auto held = [this](int32_t x, int32_t y) {
    at(x, y);
    at(x, y, 1);
    for (int32_t i = 0; i < 4; ++i) at(x, y);
    at(x, y, -1);
  };
  const int32_t step = 7 * cw() + 3;
  auto title = [&](int32_t t) { click(17 + t * step + 10, 8); };
  auto item = [&](int32_t t, int32_t i) { return std::pair{17 + t * step + 20, 18 + 10 + i * ch() + ch() / 2}; };
  // File > "Print status" lies over a section header of the tree, View >
  // "Reset view" over the 3D view; the system window's Ok over the view.
  const auto [statusx, statusy] = item(0, 21);
  const auto [resetx, resety] = item(3, 4);
  const int32_t th = qx_test_skiny(QX_WB_SKIN_WINBUTTON), border = qx_test_skinx(QX_WB_SKIN_BORDERLEFT);
  const int32_t okx = ((1024 - (2 * 256 + 2)) >> 1) + border + 2 * 2 + 4;
  const int32_t oky = ((768 - (2 * 231 + 2) - th) >> 1) + th + 2 * 219 + 4;
  struct throughcase {
    const char* what;
    std::function<void()> input;
    int32_t toggled, cursor;  // sections that changed, presses the tree took
    const char* call;         // the operation the menu ran once
  } cases[] = {
      {"a held click on the header", [&] { held(statusx, statusy); }, 1, 1, nullptr},
      {"a held click on the view", [&] { held(resetx, resety); }, 0, 1, nullptr},
      {"File > Print status over the header",
       [&] {
         title(0);
         held(statusx, statusy);
       },
       0, 0, "qx_baseed_printstatus(none)"},
      {"View > Reset view over the view",
       [&] {
         title(3);
         held(resetx, resety);
       },
       0, 0, "qx_baseed_resetview()"},
      {"Edit's list closed over the header",
       [&] {
         title(1);
         held(statusx, statusy);
       },
       0, 0, nullptr},
      {"the system window's Ok over the view",
       [&] {
         click(8, 8);
         held(okx, oky);
       },
       0, 0, nullptr},
      // The tree window's own system menu, dropped over the rows from its
      // title bar's corner (a press the tree takes).
      {"the tree window's system menu closed over the header",
       [&] {
         click(3, 22);
         held(statusx, statusy);
       },
       0, 1, nullptr},
      {"the tree window's system menu's Close over a header",
       [&] {
         click(3, 22);
         held(3 + 20, 22 + 10 + 4 * ch() + ch() / 2);
       },
       0, 1, nullptr},
  };
  for (const throughcase& c : cases) {
    SCOPED_TRACE(c.what);
    script = mainscript{};
    maincalls.clear();
    std::vector<int32_t> before;
    script.frames.push_back({0, 0, 0, [&] {
                               const qx_tmorvatinedit* s = qx_morvatin_geteditstate();
                               before.assign(std::begin(s->expand), std::end(s->expand));
                             }});
    c.input();
    exit(0);
    EXPECT_EQ(run(), 0);
    const qx_tmorvatinedit* s = qx_morvatin_geteditstate();
    ASSERT_EQ(before.size(), std::size(s->expand));
    int32_t toggled = 0;
    for (size_t k = 0; k < before.size(); ++k) toggled += before[k] != s->expand[k];
    EXPECT_EQ(toggled, c.toggled);
    EXPECT_EQ(count("qx_baseed_updatecursorpos(none)"), c.cursor);
    if (c.call) { EXPECT_EQ(count(c.call), 1); }
  }
}

// The operations run for real, counted while they run (a tool is open
// while one is).
int32_t toolsrunning = 0;
void* toolsrun(int32_t op, void* o, int32_t a, int32_t b) {
  ++toolsrunning;
  qx_morvatin_setoprecorder(nullptr);
  void* r = qx_morvatin_runop(op, o, a, b);
  qx_morvatin_setoprecorder(toolsrun);
  --toolsrunning;
  return r;
}

// Every tool of the Tools menu opened and closed (its window's close box,
// or the Exit of its own menu bar; every question answered Ok): the screen
// is the one the mode drew before, whatever the tool drew outside its
// window (the image editor its picture over the whole screen, where the
// mode's bar ends) or left under it.
TEST_F(qx_morvatinmain, every_tool_closed_leaves_the_screen_as_the_mode_draws_it) {
  qx_test_hook request("qx_winbox_requestcb", reinterpret_cast<void (*)()>(mainrequest));
  qx_morvatin_setoprecorder(toolsrun);
  const qx_tmorvatinmenu* tools = qx_morvatin_getindexedmenu(5);
  ASSERT_NE(tools, nullptr);
  ASSERT_STREQ(tools->title, "Tools");
  // The tools with a menu bar of their own at the screen's top: the item
  // of its first title that leaves them.
  const std::map<std::string, int32_t> barexit = {{"Graph editor", 6}, {"Window editor", 8}};
  const auto frame = [] {
    const qx_tlowdriversurface* f = qx_lowdriver_headless_getsurface();
    return std::vector<uint8_t>(f->pixels, f->pixels + static_cast<size_t>(f->pitch) * f->sizey);
  };
  // The image editor shows a picture of its own (its Load, the selector
  // answered): drawn from the screen's corner, under the mode's bar.
  const std::string picture = folder.folder + "pic.bmp";
  qx_tbitmap* drawn = qx_bitmap_create("pic", 64, 48, 16);
  qx_bitmap_drawbox(drawn, 0, 0, 64, 48, 255, 200, 40, 90, 0, 255, 255, 255, 255);
  ASSERT_EQ(qx_bitmap_savebmp(drawn, picture.c_str()), 0);
  qx_bitmap_free(drawn);
  std::unique_ptr<qx_test_hook> files;
  const std::map<std::string, std::function<void()>> first = {{"Limnar", [&] {
    qx_test_filehook::clear();
    qx_test_filehook::paths.push_back(picture);
    files = std::make_unique<qx_test_hook>("qx_winbox_fileselectcb", qx_test_filehook::answer);
    click(215, 252);
    script.frames.push_back({215, 252, 0, [&] { files.reset(); }});
  }}};
  for (int32_t i = 0; i < tools->count; ++i) {
    const std::string name = tools->entries[i].item;
    SCOPED_TRACE(name);
    script = mainscript{};
    std::vector<uint8_t> before, after;
    int32_t closes = 0;
    for (int32_t k = 0; k < 4; ++k) at(1000, 700);
    script.frames.push_back({1000, 700, 0, [&] { before = frame(); }});
    menu(5, i);
    if (first.count(name)) first.at(name)();
    // While a tool is open, it is closed; once the mode waits again, the
    // pointer parked where it was and the screen read.
    std::function<void()> watch = [&] {
      const qx_twbwindow* shown = qx_winbox_getshownwindow();
      const bool open = toolsrunning > 0 || (shown && shown != qx_morvatin_geteditstate()->tree);
      std::vector<mainframe> next;
      if (open && closes < 4) {
        ++closes;
        const auto bar = barexit.find(name);
        int32_t x = 0, y = 0;
        if (bar != barexit.end()) {
          next = {{27, 8, 0, nullptr}, {27, 8, 1, nullptr}, {27, 8, -1, nullptr}};
          x = 37, y = 18 + 10 + bar->second * ch() + ch() / 2;
        } else {
          ASSERT_NE(shown, nullptr);
          auto* w = const_cast<qx_twbwindow*>(shown);
          x = w->x + qx_winbox_windowgetframesizex(w) - 3, y = w->y + 3;
        }
        next.insert(next.end(), {{x, y, 0, nullptr}, {x, y, 1, nullptr}, {x, y, -1, nullptr}, {x, y, 0, watch}});
      } else {
        next = {{1000, 700, 0, nullptr}, {1000, 700, 0, nullptr}, {1000, 700, 0, [&] { after = frame(); }}};
      }
      script.frames.insert(script.frames.begin() + static_cast<long>(script.next), next.begin(), next.end());
    };
    script.frames.push_back({1000, 700, 0, watch});
    exit(0);
    EXPECT_EQ(run(), 0);
    EXPECT_LT(closes, 4) << "the tool closed";
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(after == before);
  }
}

// The menu bar cannot be made: the mode says so and ends at once instead
// of looping without ever waiting for the user, the work kept in recovery
// copies as after repeated shortages.
TEST_F(qx_morvatinmain, no_memory_for_the_menu_bar_ends_the_mode) {
  const int32_t freelist = qx_mem_isfreelistused();
  qx_mem_nofreelist();
  int32_t result = 0;
  std::vector<std::string> printed = qx_test_printed([&] {
    qx_lowmem_setfailure(1, 0);
    result = run();
    qx_lowmem_setfailure(0, 0);
  });
  if (freelist) qx_mem_usefreelist();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(printed, std::vector<std::string>{"qx_morvatin_main() error: no memory for the menu bar"});
  EXPECT_EQ(qx_morvatin_geteditstate()->tree, nullptr);
  EXPECT_EQ(maincalls, std::vector<std::string>{"qx_baseed_recover()"});
  EXPECT_EQ(qx_morvatin_endedshort(), 1);
}

// The level the editor holds, and the operation that runs short of memory
// once (-1: none): the heap is asked for more than it can give, which inside
// the script's call the mode runs in throws.
int32_t shortop = -1;
void* shortrecord(int32_t op, void* o, int32_t a, int32_t b) {
  if (op == QX_MORVATIN_OP_qx_baseed_getptrbase) return qx_baseed_getptrbase();
  void* r = mainrecord(op, o, a, b);
  if (op == shortop) {
    shortop = -1;
    qx_mem_alloc(2147483000u, __FILE__, __LINE__);
  }
  return r;
}

// A shortage of memory in one command, or in the redraw after it, is said
// on the console as the error of what ran short and counted; the mode goes
// on with the level it holds, the next command runs on it, and Exit ends
// the mode as it always does.
TEST_F(qx_morvatinmain, a_shortage_in_a_command_is_its_error_and_the_mode_goes_on_with_its_level) {
  struct shortcase {
    int32_t op;
    const char* said;
  } cases[] = {
      {QX_MORVATIN_OP_qx_baseed_savebase, "qx_baseed_savebase() error: not enough memory"},
      {QX_MORVATIN_OP_qx_baseed_update, "qx_morvatin_main() error: not enough memory"},
  };
  qx_test_hook request("qx_winbox_requestcb", reinterpret_cast<void (*)()>(mainrequest));
  qx_tbase* level = qx_base_new();
  ASSERT_NE(level, nullptr);
  qx_base_setname(level, "keep");
  qx_morvatin_setoprecorder(shortrecord);
  for (const shortcase& c : cases) {
    SCOPED_TRACE(qx_morvatin_getopname(c.op));
    script = mainscript{};
    maincalls.clear();
    qx_baseed_setptrbase(level);
    menu(0, 4);  // File -> "Save base": runs short
    menu(0, 4);  // and again
    exit(0);
    const int32_t errors = qx_kestools_getnbcommanderror();
    shortop = c.op;
    int32_t result = -5;
    std::vector<std::string> printed = qx_test_printed(
        [&] {
          qx_tmemthrowscope scope;
          result = run();
        },
        true);
    EXPECT_EQ(shortop, -1) << "the shortage happened";
    EXPECT_EQ(result, 0) << "the mode ended by Exit";
    EXPECT_EQ(count("qx_baseed_savebase(level keep)"), 2) << "the next command ran on the level";
    EXPECT_EQ(qx_baseed_getptrbase(), level);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), c.said), 1) << ::testing::PrintToString(printed);
    EXPECT_EQ(qx_kestools_getnbcommanderror(), errors + 1);
    qx_lowmem_checkall(__FILE__, __LINE__);
  }
  shortop = -1;
  qx_baseed_setptrbase(nullptr);
  qx_base_free(level);
}

// Every turn running short of memory before the user can be asked anything
// (the redraw's level update here), 8 in a row: the mode ends without a
// question, says why, has the level editor write its recovery copies and
// let go, and ends with -1 and the options not saved; the program's end
// sees it (qx_morvatin_endedshort), and the next run starts clean.
int32_t shortalways = -1;
void* shortalwaysrecord(int32_t op, void* o, int32_t a, int32_t b) {
  void* r = mainrecord(op, o, a, b);
  if (op == shortalways) qx_mem_alloc(2147483000u, __FILE__, __LINE__);
  return r;
}

TEST_F(qx_morvatinmain, shortage_turn_after_turn_ends_the_mode_with_recovery_copies_and_no_question) {
  qx_test_hook request("qx_winbox_requestcb", reinterpret_cast<void (*)()>(mainrequest));
  qx_morvatin_setoprecorder(shortalwaysrecord);
  shortalways = QX_MORVATIN_OP_qx_baseed_update;
  int32_t result = 0;
  std::vector<std::string> printed = qx_test_printed(
      [&] {
        qx_tmemthrowscope scope;
        result = run();
      },
      true);
  shortalways = -1;
  EXPECT_EQ(result, -1);
  EXPECT_EQ(qx_morvatin_endedshort(), 1);
  EXPECT_TRUE(mainquestions.empty()) << "nothing asked";
  EXPECT_EQ(count("qx_baseed_update(none)"), 8);
  EXPECT_EQ(count("qx_baseed_recover()"), 1);
  EXPECT_EQ(count("qx_baseed_leave()"), 0);
  EXPECT_EQ(maincalls.back(), "qx_baseed_recover()");
  EXPECT_EQ(std::count(printed.begin(), printed.end(),
                       "qx_morvatin_main() error: not enough memory, turn after turn: the editor mode ends"),
            1)
      << ::testing::PrintToString(printed);
  EXPECT_FALSE(fs::exists(folder.folder + "morvatin.fld")) << "the options not saved";
  EXPECT_EQ(qx_morvatin_geteditstate()->menu, nullptr);
  EXPECT_EQ(qx_morvatin_geteditstate()->tree, nullptr);
  // The next run that ends by Exit says nothing of the last one.
  qx_morvatin_setoprecorder(mainrecord);
  script = mainscript{};
  exit(0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(qx_morvatin_endedshort(), 0);
}

}  // namespace
