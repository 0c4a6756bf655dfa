// The actor commands and the object dialogs' shared machinery: the standard
// actions on a level in a box room, new actor names, the repeated delete,
// the scatter against brute-force distances, field editing, and the "Actor
// property" dialog driven by clicks and typing at its gadget places.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "qx_actor.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedobject.h"
#include "qx_bitmap.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_keyboard.h"
#include "qx_light.h"
#include "qx_lowdriver_headless.h"
#include "qx_mem.h"
#include "qx_model.h"
#include "qx_obj3d.h"
#include "qx_packfile.h"
#include "qx_path.h"
#include "qx_scn3d.h"
#include "qx_skin.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_test_baseed.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_test_handles.h"
#include "qx_test_python.h"
#include "qx_test_world3d.h"
#include "qx_world3d.h"

namespace {

// What the choosers and value dialogs are answered, and what they saw.
struct answers {
  // Queues are consumed from the front, one entry for each dialog opened, so a test lists its
  // answers in the order in which the command asks for them.
  std::deque<int32_t> rows;         // selector answers (-1 closes)
  std::deque<std::string> typed;    // the selector's text buffer on "Select"
  std::deque<int32_t> numbers;      // number dialogs; none left keeps the value
  std::deque<int32_t> requests;     // "Ok" 0 / "Cancel" -1
  std::deque<std::string> strings;  // text dialogs; none left keeps the text
  // Titles are logged in opening order across the selector, number, request, text and file hooks.
  // The field editor's title goes to fieldtitle instead, so a field edit adds nothing here.
  std::vector<std::string> titles;
  // One entry per selector opened, holding its rows as shown. Other dialogs add no entry, so an
  // index in this list need not match the index of the same selector in titles.
  std::vector<std::vector<std::string>> lists;
  // Owned by this record until fieldhook hands it out. A field that was never asked for is freed
  // in TearDown.
  qx_tfield* edited = nullptr;  // what the field editor answers
  bool fieldasked = false;
  std::string fieldtitle;
};
// The hooks are plain functions without a context argument, so their answers sit in one global.
// SetUp and TearDown both reset it, which keeps leftover answers out of the next test.
answers hooks;

// Answers a selector without drawing it. The rows are copied out of the pending selection list,
// the list is dropped, and the front of the rows queue becomes the return value. Parameter 0 is
// the title and parameter 2 an optional text buffer.
int32_t selecthook() {
  hooks.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  std::vector<std::string> rows;
  for (int32_t i = 0; i < qx_winbox_getnbselect(); ++i) {
    char text[512];
    int32_t value = 0, colour = 0;
    qx_winbox_getselect(i, &value, text, &colour);
    rows.emplace_back(text);
  }
  hooks.lists.push_back(rows);
  // The rows above must be read before this call, since it empties the list they come from.
  qx_winbox_freeselect();
  qx_plugin_callbacksetintparameter(1, 0);
  char* buffer = static_cast<char*>(qx_plugin_callbackgetvoidparameter(2));
  // Typed text is independent of the row answer. With rows {-1} and typed {"Door"} the buffer
  // receives "Door" while the selector still returns -1, which is how the class gadget gets a free
  // name. Without a buffer the text stays queued.
  if (buffer && !hooks.typed.empty()) {
    qx_str_copy(buffer, hooks.typed.front().c_str());
    hooks.typed.pop_front();
  }
  // An exhausted queue means a closed selector. The commands that repeat until no choice rely on
  // it to end: rows {1, 0} gives two deletions, and the third selector returns -1.
  if (hooks.rows.empty()) return -1;
  int32_t row = hooks.rows.front();
  hooks.rows.pop_front();
  return row;
}
// A number dialog answered kCancel closes with "Cancel", the value kept.
constexpr int32_t kCancel = INT32_MIN;
// Number dialog. The new value is written back through parameter 1 and 0 is returned for "Ok".
// With no answer queued it returns 0 and leaves the parameter alone, so the value the command
// proposed is accepted as it is.
int32_t modifyhook() {
  hooks.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  if (hooks.numbers.empty()) return 0;
  int32_t n = hooks.numbers.front();
  hooks.numbers.pop_front();
  if (n == kCancel) return -1;
  qx_plugin_callbacksetintparameter(1, n);
  return 0;
}
// Unlike the number and text dialogs, an unanswered request counts as "Cancel" (-1), so a test
// that expects "Ok" has to queue a 0.
int32_t requesthook() {
  hooks.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  if (hooks.requests.empty()) return -1;
  int32_t a = hooks.requests.front();
  hooks.requests.pop_front();
  return a;
}
// Writes the answer over the text in the caller's buffer, parameter 1. The return is 0 in both
// cases, so an empty queue means the text the dialog opened with was accepted, not that it was
// cancelled.
int32_t stringhook() {
  hooks.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  char* text = static_cast<char*>(qx_plugin_callbackgetvoidparameter(1));
  if (!hooks.strings.empty()) {
    qx_str_copy(text, hooks.strings.front().c_str());
    hooks.strings.pop_front();
  }
  return 0;
}
// Works by ownership transfer. The caller hands its field in as parameter 0 and takes the returned
// field as its own. That is either the same field untouched or the one queued in edited, and in
// the second case the given field is freed here.
void* fieldhook() {
  hooks.fieldasked = true;
  hooks.fieldtitle = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1));
  qx_tfield* given = static_cast<qx_tfield*>(qx_plugin_callbackgetvoidparameter(0));
  if (!hooks.edited) return given;
  qx_field_free(given);
  qx_tfield* f = hooks.edited;
  // Cleared because the field now belongs to the caller; TearDown would otherwise free it a second
  // time.
  hooks.edited = nullptr;
  return f;
}

std::vector<std::string> actornames(qx_tbase* level) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < qx_base_getnbactor(level); ++i) names.emplace_back(qx_baseed_actorname(level, i));
  return names;
}

// One gadget of a dialog table: where it is clicked, the backspaces and the
// text typed (null: a click only), what is set up first and the check of
// the edited object.
template <class T>
struct gadgetrow {
  const char* gadget;
  // Position in dialog units, not in pixels. The window place computed by unitwindow converts it
  // with gx and gy.
  int32_t ux, uy;
  // Has to equal the length of the text the gadget shows, or old characters remain in front of the
  // typed ones. A position of -20.7 is shown as "-20" and needs 3.
  int32_t erase;
  const char* text;
  // Runs before the dialog is opened, so it can queue hook answers or change the object that the
  // dialog will display.
  std::function<void()> prepare;
  // Runs after the dialog has closed, on a freshly fetched object, so it sees what the dialog
  // finally wrote.
  std::function<void(T)> check;
};

// Fixture for the object commands and their dialogs. It installs the editor with a level of one
// room and two models, and replaces the blocking dialogs by the hooks above. A test queues input
// and answers first, then calls a command that runs to its end.
class qx_baseed_objects : public qx_test_dialog {
 protected:
  // Stays in use as the engine's settings field for the whole test, so TearDown detaches it from
  // the engine before freeing it.
  qx_tfield* settings = nullptr;
  qx_tbase* level = nullptr;
  // Keeps the hook registrations alive for the length of the test; clearing the vector destroys
  // them.
  std::vector<std::unique_ptr<qx_test_hook>> registered;

  void SetUp() override {
    qx_test_dialog::SetUp();
    hooks = answers{};
    settings = qx_test_baseedinstall({{"morvatin_viewmode", "1"}, {"morvatin_pack", "0"}});
    // Made after the editor install, because the level is handed to the editor state further down.
    level = qx_base_new();
    // One room of half size 100 round the origin: its floor at y 100 (y
    // grows downwards), its ceiling at -100.
    qx_tworld3d* world = qx_world3d_new("room");
    qx_world3d_insertsector(world, qx_test_world3dscene("room", {{"room", 0, 0, 0, 100}}));
    level->world = world;
    qx_world3d_setuserptr(world, level);
    qx_baseed_setptrbase(level);
    // Model indexes used throughout the tests: "M" is 0 and "tree" is 1. They are the row answers
    // for a model selector and the model argument of qx_base_insertactor.
    qx_base_insertmodel(level, "M");
    qx_base_insertmodel(level, "tree");
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_selectcb", selecthook));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_modifycb", modifyhook));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_requestcb", requesthook));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_fieldcb", fieldhook));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_stringmodifycb", stringhook));
  }
  void TearDown() override {
    // The order matters from here on. Playback ends and the hooks go before their answers are
    // reset, the editor lets go of the level before it is freed, and the settings field is
    // detached before it is freed.
    stop();
    registered.clear();
    qx_field_free(hooks.edited);
    hooks = answers{};
    qx_baseed_setptrbase(nullptr);
    qx_base_free(level);
    qx_baseed_uninstall();
    qx_sys_forcetimer(0);
    qx_sys_setfield(nullptr);
    qx_field_free(settings);
    qx_test_dialog::TearDown();
  }
  // Places the editor's own camera and leaves the level's camera alone. Angles count 2048 to a
  // quarter turn. At 0, 0 the view runs towards negative z, a second angle of 2048 turns it
  // towards positive x, and a first angle of 2048 turns it up to negative y.
  void camera(float x, float y, float z, int32_t ax, int32_t ay) {
    qx_tbaseedstate* s = qx_baseed_getstate();
    s->camerapos[0] = x, s->camerapos[1] = y, s->camerapos[2] = z;
    s->cameraang[0] = ax, s->cameraang[1] = ay, s->cameraang[2] = 0;
  }
  qx_tactor* actor(int32_t i) { return qx_base_getindexedactor(level, i); }
  // Each row's gadget used in a dialog of w x h units opened by run, then
  // the row's check on what fetch gives.
  template <class T>
  void usegadgets(int32_t wu, int32_t hu, const std::vector<gadgetrow<T>>& rows, const std::function<void()>& run,
                  const std::function<std::type_identity_t<T>()>& fetch) {
    // Rows are not independent. They work on the same object one after the other, so an
    // expectation includes what earlier rows wrote: the actor's "Posy" row expects the x of 120
    // typed in the "Posx" row. Adding or moving a row can change later results.
    for (const gadgetrow<T>& c : rows) {
      SCOPED_TRACE(c.gadget);
      if (c.prepare) c.prepare();
      usegadget(wu, hu, c.ux, c.uy, c.erase, c.text, run);
      c.check(fetch());
    }
  }
  // A dialog of w x h units opened by run: one click at the gadget at (ux,
  // uy), erase backspaces and the text typed with Enter (when given), then
  // its close box.
  void usegadget(int32_t wu, int32_t hu, int32_t ux, int32_t uy, int32_t erase, const char* text,
                 const std::function<void()>& run) {
    // The complete input is queued before run is called, because run does not return until the
    // dialog closes. The close click at the end of the queue is what lets it return.
    const place w = unitwindow(wu, hu);
    idle(2);
    click(w.gx(ux), w.gy(uy));
    idle(2);
    if (text) {
      // Key code 14 with character 8 is a backspace.
      for (int32_t i = 0; i < erase; ++i) key(14, 8);
      type(text);
      idle(2);
    }
    close(w);
    play();
    run();
    // Ends the playback so that the next row queues its input from a clean start.
    stop();
  }
  // Returns the starting position as a vector, so that a test compares three coordinates at once
  // and a failure prints them together.
  static std::vector<float> firstpos(qx_tactor* a) {
    float p[3];
    qx_actor_getfirstpos(a, &p[0], &p[1], &p[2]);
    return {p[0], p[1], p[2]};
  }
};

// ---- Standard actions ----

TEST_F(qx_baseed_objects, standard_actions_find_their_points) {
  struct actioncase {
    const char* what;
    // With mode 0 the cursor action uses the view cast; with mode 1 it takes the stored cursor
    // position, even where the view hits nothing.
    int32_t cursormode;
    float cam[3];
    int32_t ax, ay;
    float from[3];  // find floor's start
    // Expected return values of find floor, view cast and cursor cast, in this order. A 0 also
    // switches off the comparison of that action's point.
    int32_t floorhit, viewhit, cursorhit;
    // the expected point of the action on a hit, per axis; nan: anything
    // inside the room's wall band
    float floor[3], cast[3];
  };
  // NAN appears just in places whose hit flag is 0, where the point is not compared. In a compared
  // place it would fail, since no number is near NAN.
  const float any = NAN;
  // The expected points follow from the room's half size of 100. Looking ahead from (10, 0, 0)
  // meets the wall at z -100 and keeps x 10. Turned by 2048 from (0, 20, 0), the view meets the
  // wall at x 100 and keeps y 20.
  const actioncase cases[] = {
      {"inside, looking ahead", 0, {10, 0, 0}, 0, 0, {30, -50, 40}, 1, 1, 1, {30, 100, 40}, {10, 0, -100}},
      {"inside, looking right", 0, {0, 20, 0}, 0, 2048, {0, 0, 0}, 1, 1, 1, {0, 100, 0}, {100, 20, 0}},
      {"inside, looking up", 0, {5, 0, 5}, 2048, 0, {0, 0, 0}, 1, 1, 1, {0, 100, 0}, {5, -100, 5}},
      {"below every floor", 0, {0, 500, 0}, 0, 0, {0, 500, 0}, 0, 0, 0, {any, any, any}, {any, any, any}},
      {"cursor mode 1 takes the cursor", 1, {0, 500, 0}, 0, 0, {0, 500, 0}, 0, 0, 1, {any, any, any}, {7, 8, 9}},
  };
  qx_tbaseedstate* s = qx_baseed_getstate();
  for (const actioncase& c : cases) {
    SCOPED_TRACE(c.what);
    camera(c.cam[0], c.cam[1], c.cam[2], c.ax, c.ay);
    s->cursormode = c.cursormode;
    // Set in the mode 0 cases too, so a cursor cast that took the cursor there by mistake would
    // return 7, 8, 9 and fail.
    s->cursorpos[0] = 7, s->cursorpos[1] = 8, s->cursorpos[2] = 9;
    float out[3] = {-1, -1, -1};
    ASSERT_EQ(qx_baseed_findfloor(level, c.from, out), c.floorhit);
    if (c.floorhit) {
      // Dropping to the floor keeps x and z exactly; y alone gets a tolerance, for the gap the
      // collision may leave at the surface.
      EXPECT_EQ(out[0], c.floor[0]);
      EXPECT_NEAR(out[1], c.floor[1], 2.0f);
      EXPECT_EQ(out[2], c.floor[2]);
    }
    EXPECT_EQ(qx_baseed_viewcast(level, out), c.viewhit);
    float cast[3] = {-1, -1, -1};
    ASSERT_EQ(qx_baseed_cursorcast(level, cast), c.cursorhit);
    if (c.cursorhit) {
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(cast[i], c.cast[i], 2.0f) << i;
    }
  }
}

// The placement point: cursor, view cast, floor below, camera.
TEST_F(qx_baseed_objects, placement_point_falls_back_in_order) {
  // Each stage removes the choice that won before it. The cursor is switched off, then the camera
  // is moved above the room so the view misses, then below it so that the drop misses too.
  qx_tbaseedstate* s = qx_baseed_getstate();
  float p[3];
  s->cursormode = 1, s->cursorpos[0] = 1, s->cursorpos[1] = 2, s->cursorpos[2] = 3;
  camera(0, 0, 0, 0, 0);
  qx_baseed_placementpoint(level, p);
  EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{1, 2, 3}));
  s->cursormode = 0;
  qx_baseed_placementpoint(level, p);
  EXPECT_NEAR(p[2], -100, 2) << "the view cast meets the far wall";
  // Above the room looking at the empty sky, the room's top below.
  camera(0, -300, 0, 0, 0);
  // With y growing downwards, -300 is above the room. The view passes over it, and the drop from
  // the camera lands on the room's upper side at y -100.
  qx_baseed_placementpoint(level, p);
  EXPECT_EQ(p[0], 0);
  EXPECT_NEAR(p[1], -100, 2);
  EXPECT_EQ(p[2], 0);
  // Nothing hit (below every floor, as in an empty level): ahead of the
  // camera, 16 times the speed along the view, where the views show it.
  camera(3, 500, 4, 0, 0);
  qx_baseed_placementpoint(level, p);
  // At a speed of 16 the distance is 256 units, so z goes from 4 to -252. The expectation reads
  // the speed from the state and so holds for other speeds too.
  EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{3, 500, 4 - 16 * s->movespeed})) << "ahead";
  camera(3, 500, 4, 0, 2048);
  qx_baseed_placementpoint(level, p);
  // The turned view goes through angle arithmetic, so x and z get a small tolerance where the
  // straight view above is compared exactly.
  EXPECT_NEAR(p[0], 3 + 16 * s->movespeed, 0.01f) << "ahead, turned a quarter to the right";
  EXPECT_EQ(p[1], 500);
  EXPECT_NEAR(p[2], 4, 0.01f);
}

// In an empty level (its world holds nothing) a new actor and a new light
// stand ahead of the camera, not in it, where the views show them; an
// actor is made of a model, and the level without one says so.
TEST_F(qx_baseed_objects, new_objects_in_an_empty_level_stand_ahead_of_the_camera) {
  // The fixture's level is swapped for a new one. The editor must let go of the old level before
  // it is freed, and the member is reassigned so that TearDown frees the new one.
  qx_baseed_setptrbase(nullptr);
  qx_base_free(level);
  level = qx_baseed_newbase(nullptr);
  qx_baseed_setptrbase(level);
  // The editor's camera and the level's agree, as the editor's redraws
  // leave them (the actor dialog reads the level's).
  camera(0, -1000, 2000, 0, 0);
  qx_baseed_updatecamera(level);
  const float ahead = 2000 - 16 * qx_baseed_getstate()->movespeed;
  hooks.titles.clear();
  play(0);
  qx_baseed_insertactor(level);
  EXPECT_EQ(qx_base_getnbactor(level), 0);
  ASSERT_EQ(hooks.titles.size(), 1u);
  // A search for the text that may match at position 0 alone, so this checks how the message
  // begins and leaves its remainder open.
  EXPECT_EQ(hooks.titles[0].rfind("The level has no model to make an actor of.", 0), 0u) << hooks.titles[0];
  stop();
  qx_base_insertmodel(level, "crate");
  // The new model is the single row of the selector, so row 0 picks "crate".
  hooks.rows = {0};
  const place actordialog = unitwindow(300, 94);
  idle(2);
  close(actordialog);
  play();
  qx_baseed_insertactor(level);
  stop();
  ASSERT_EQ(qx_base_getnbactor(level), 1);
  // The camera stands at (0, -1000, 2000) looking along negative z, so x and y are the camera's
  // own and z alone moves ahead.
  EXPECT_EQ(firstpos(actor(0)), (std::vector<float>{0, -1000, ahead}));
  const place lightdialog = unitwindow(300, 71);
  idle(2);
  close(lightdialog);
  play();
  qx_baseed_insertlight(level);
  stop();
  ASSERT_EQ(qx_base_getnblight(level), 1);
  float l[3];
  qx_light_getfirstpos(qx_base_getindexedlight(level, 0), &l[0], &l[1], &l[2]);
  EXPECT_EQ(std::vector<float>(l, l + 3), (std::vector<float>{0, -1000, ahead}));
}

// "Goto camera" reads the level's camera; "Locate" writes both cameras.
TEST_F(qx_baseed_objects, goto_camera_and_locate_move_between_object_and_camera) {
  // Position and angles get different values, so the checks can tell that "Locate" replaces the
  // camera's position and leaves its angles at 1, 2, 3.
  qx_base_setcamerapos(level, 11, 12, 13);
  qx_base_setcameraang(level, 1, 2, 3);
  float p[3];
  qx_baseed_gotocamera(level, p);
  EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{11, 12, 13}));
  const float at[3] = {-5, 6, 7};
  qx_baseed_locate(level, at);
  float c[3];
  int32_t a[3];
  qx_base_getcamerapos(level, &c[0], &c[1], &c[2]);
  qx_base_getcameraang(level, &a[0], &a[1], &a[2]);
  EXPECT_EQ(std::vector<float>(c, c + 3), (std::vector<float>{-5, 6, 7}));
  EXPECT_EQ(std::vector<int32_t>(a, a + 3), (std::vector<int32_t>{1, 2, 3}));
  // The editor's camera has to follow as well, because closing a dialog writes it into the level's
  // camera and would undo the move.
  EXPECT_EQ(qx_baseed_getstate()->camerapos[0], -5);
}

// Names are the model name plus a number counted up from 0 until no actor has that name, ignoring
// case. With "m0" and "M2" present, 0 is taken and 1 is free, so the result is "M1".
TEST_F(qx_baseed_objects, new_actor_names_take_the_smallest_free_number) {
  struct namecase {
    const char* what;
    std::vector<const char*> existing;
    const char* model;
    const char* expected;
  };
  const namecase cases[] = {
      {"none yet", {}, "M", "M0"},
      {"M0 taken", {"M0"}, "M", "M1"},
      {"case ignored, gaps filled", {"m0", "M2"}, "M", "M1"},
      {"the source name plays no part", {"tree0", "M0"}, "M", "M1"},
  };
  for (const namecase& c : cases) {
    SCOPED_TRACE(c.what);
    while (qx_base_getnbactor(level) > 0) qx_base_deleteactor(level, 0);
    // These actors are made of model 0 whatever they are called, so the result can depend on
    // nothing but their names.
    for (const char* n : c.existing) qx_base_insertactor(level, n, 0, 0, 0, 0, 0, 0, 0);
    char name[512];
    qx_baseed_newactorname(level, c.model, name);
    EXPECT_STREQ(name, c.expected);
  }
  // A 511-character model name still ends in a number within the buffer.
  std::string longname(511, 'a');
  char name[512];
  // The base name is cut to 500 characters before the number is added. That leaves room for the
  // digits and the terminating zero in the 512-byte buffer.
  qx_baseed_newactorname(level, longname.c_str(), name);
  EXPECT_EQ(std::string(name), std::string(500, 'a') + "0");
}

// The mask has bit 0 for x, bit 1 for y and bit 2 for z. The search starts after the given axis
// and wraps round: mask 5 from 0 skips y and gives 2, and mask 4 from 2 comes back to 2. From -1
// it starts at x, and an empty mask gives -1.
TEST(qx_baseed_placementaxes, next_allowed_axis_cycles_x_y_z) {
  struct axiscase {
    int32_t mask, from, expected;
  };
  const axiscase cases[] = {
      {7, -1, 0}, {6, -1, 1}, {6, 1, 2}, {6, 2, 1}, {0, -1, -1}, {0, 2, -1}, {4, 2, 2}, {5, 0, 2}, {5, 2, 0},
  };
  for (const axiscase& c : cases) EXPECT_EQ(qx_baseed_nextaxis(c.mask, c.from), c.expected) << c.mask << " " << c.from;
}

// ---- Actor commands ----

TEST_F(qx_baseed_objects, insert_and_copy_name_after_the_model_and_place_in_front) {
  camera(0, 0, 0, 0, 1000);
  hooks.rows = {1};  // "tree"; the dialog then opens and is closed below
  const place w = unitwindow(300, 94);
  idle(2);
  close(w);
  idle(2);
  close(w);
  play();
  // The insert's selector takes row 1 and its dialog the first queued close; the second close
  // waits for the dialog of the copy below.
  qx_baseed_insertactor(level);
  ASSERT_EQ(qx_base_getnbactor(level), 1);
  EXPECT_STREQ(qx_baseed_actorname(level, 0), "tree0");
  int32_t a[3];
  qx_actor_getfirstang(actor(0), &a[0], &a[1], &a[2]);
  EXPECT_EQ(std::vector<int32_t>(a, a + 3), (std::vector<int32_t>{0, 1000, 0})) << "faces the camera's way";
  EXPECT_EQ(hooks.lists[0], (std::vector<std::string>{"M", "tree"}));
  EXPECT_EQ(hooks.titles[0], "Select model");
  // The copy of actor 0 (index given) at the cursor.
  qx_tbaseedstate* s = qx_baseed_getstate();
  s->cursormode = 1, s->cursorpos[0] = 40, s->cursorpos[1] = 50, s->cursorpos[2] = 60;
  qx_actor_setclassname(actor(0), "Walker");
  qx_baseed_copyactor(level, 0);
  ASSERT_EQ(qx_base_getnbactor(level), 2);
  // The copy is numbered after its model, "tree", where 0 is taken. Class and angles come from the
  // source actor, while the position comes from the cursor.
  EXPECT_STREQ(qx_baseed_actorname(level, 1), "tree1");
  EXPECT_EQ(firstpos(actor(1)), (std::vector<float>{40, 50, 60}));
  EXPECT_STREQ(qx_actor_getclassname(actor(1)), "Walker");
  qx_actor_getfirstang(actor(1), &a[0], &a[1], &a[2]);
  EXPECT_EQ(a[1], 1000);
  EXPECT_LE(remaining(), 1) << "the copy's dialog took the second close";
}

// Bad input: an empty level, closed selectors, indexes equal to the count.
TEST_F(qx_baseed_objects, commands_without_an_object_change_nothing) {
  play(0);
  // No row is queued, so each selector opened in this test closes at once and the command behind
  // it must give up.
  qx_baseed_insertactor(level);  // the selector closes
  qx_baseed_copyactor(level, -1);
  qx_baseed_copyactor(level, 0);
  qx_baseed_copymultipleactor(level, 5);
  qx_baseed_actoreditfield(level, 0);
  qx_baseed_actorproperty(level, -1);
  qx_baseed_deleteactor(level);
  EXPECT_EQ(qx_base_getnbactor(level), 0);
  EXPECT_FALSE(hooks.fieldasked);
  // A null level has to be refused before a selector opens; the title list at the end would show
  // an extra entry otherwise.
  for (auto* f : {qx_baseed_insertactor, qx_baseed_deleteactor}) f(nullptr);
  for (auto* f : {qx_baseed_copyactor, qx_baseed_copymultipleactor, qx_baseed_actoreditfield, qx_baseed_actorproperty})
    f(nullptr, -1);
  qx_base_insertactor(level, "a", 0, 0, 0, 0, 0, 0, 0);
  // One actor exists, so index 1 is the first one out of range. It must be refused without falling
  // back to a selector.
  qx_baseed_copyactor(level, 1);
  qx_baseed_actorproperty(level, 1);
  EXPECT_EQ(qx_base_getnbactor(level), 1);
  // An index of -1 asks for a choice, while one outside the count is dropped without asking. So
  // the four titles come from the insert, the copy with -1, the property call with -1 and the
  // delete.
  EXPECT_EQ(hooks.titles, (std::vector<std::string>{"Select model", "Select actor to copy", "Select actor",
                                                    "Select actor to delete"}));
}

TEST_F(qx_baseed_objects, delete_repeats_until_no_choice_and_keeps_the_camera) {
  for (const char* n : {"a", "b", "c"}) qx_base_insertactor(level, n, 0, 0, 0, 0, 0, 0, 0);
  qx_base_setcamerapos(level, 1, 2, 3);
  // Row 1 removes "b" from a, b, c. Row 0 then removes "a" from the shortened list. The third
  // selector shows "c" and closes, which ends the command, so three lists are recorded.
  hooks.rows = {1, 0};
  play(0);
  qx_baseed_deleteactor(level);
  EXPECT_EQ(actornames(level), (std::vector<std::string>{"c"}));
  EXPECT_EQ(hooks.lists, (std::vector<std::vector<std::string>>{{"a", "b", "c"}, {"a", "c"}, {"c"}}));
  float c[3];
  qx_base_getcamerapos(level, &c[0], &c[1], &c[2]);
  EXPECT_EQ(std::vector<float>(c, c + 3), (std::vector<float>{1, 2, 3}));
}

TEST_F(qx_baseed_objects, edit_field_keeps_a_field_only_with_something_in_it) {
  qx_base_insertactor(level, "a", 0, 0, 0, 0, 0, 0, 0);
  play(0);
  // With nothing in edited, the hook returns the field it was given. That one has no key, so the
  // actor ends up without a field.
  qx_baseed_actoreditfield(level, 0);
  EXPECT_EQ(hooks.fieldtitle, "Actor field");
  EXPECT_EQ(qx_actor_getfield(actor(0)), nullptr) << "an empty field is dropped";
  hooks.edited = qx_field_new();
  qx_field_insertkey(hooks.edited, "speed", "3", "");
  qx_baseed_actoreditfield(level, 0);
  ASSERT_NE(qx_actor_getfield(actor(0)), nullptr);
  EXPECT_EQ(qx_field_getnamedkeyint(qx_actor_getfield(actor(0)), "speed", 0), 3);
  // The actor has a field with a key by now. Answering with an empty one must remove it and not
  // store an empty field.
  hooks.edited = qx_field_new();
  qx_baseed_actoreditfield(level, 0);
  EXPECT_EQ(qx_actor_getfield(actor(0)), nullptr) << "every key removed";
}

// The scatter: counts and the overlap removal against brute-force
// distances over what is left.
TEST_F(qx_baseed_objects, scatter_keeps_only_copies_that_overlap_nothing) {
  // Two copies of this model overlap when their centres are closer than 3 + 3 = 6, the bound used
  // in the distance check below.
  level->models[0].colradius = 3;
  struct scattercase {
    const char* what;
    // The collisions value is the answer to the last question: 0 is "Ok" and drops the copies to
    // the floor, -1 is "Cancel" and leaves them where they were scattered.
    int32_t count, radius, collisions;
    // Set for the case whose radius of 1 packs the copies round one point, where no two of them
    // can be 6 apart; the source actor alone must be left.
    bool allgone;
  };
  const scattercase cases[] = {
      {"no instances", 0, 50, -1, false},
      {"free placement", 40, 60, -1, false},
      {"dropped on the floor", 30, 60, 0, false},
      {"radius sum above the duplication radius", 12, 1, -1, true},
  };
  for (const scattercase& c : cases) {
    SCOPED_TRACE(c.what);
    while (qx_base_getnbactor(level) > 0) qx_base_deleteactor(level, 0);
    // The source where the camera looks: the copies land round it.
    qx_base_insertactor(level, "src", 0, 0, 0, 0, 0, 0, 0);
    // One unit in front of the wall that the camera looks at, so the source lies within the
    // scattered area and copies have to keep clear of it as well.
    qx_actor_setfirstpos(actor(0), 0, 0, -99);
    camera(0, 0, 0, 0, 0);
    // A fixed seed makes the scatter the same on each run, so a failing case can be repeated.
    qx_sys_initrandom(7);
    // Consumed in the order of the questions: the number of instances first, then the duplication
    // radius.
    hooks.numbers = {c.count, c.radius};
    hooks.requests = {c.collisions};
    hooks.titles.clear();
    play(0);
    qx_baseed_copymultipleactor(level, 0);
    EXPECT_EQ(hooks.titles, (std::vector<std::string>{"Number of instances", "Duplication radius",
                                                      "Do you want to use collisions?"}));
    // The count includes the source at index 0, so the copies are the actors from index 1 on.
    const int32_t n = qx_base_getnbactor(level);
    EXPECT_LE(n - 1, c.count);
    if (c.allgone) {
      EXPECT_EQ(n, 1);
    }
    if (!c.allgone && c.count > 0) {
      EXPECT_GT(n, 1);
    }
    // The centre: the far wall straight ahead.
    for (int32_t i = 1; i < n; ++i) {
      std::vector<float> p = firstpos(actor(i));
      // The scatter may move a copy by the radius away from the wall at z -100; the extra 2 allows
      // for the cast stopping short of the surface.
      EXPECT_NEAR(p[2], -100, c.radius + 2) << i;
      if (c.collisions == 0) {
        EXPECT_NEAR(p[1], 100, 2) << "on the floor";
      }
      EXPECT_EQ(std::string(qx_baseed_actorname(level, i)).rfind("M", 0), 0u);
      // Checked against the source too, since k starts at 0. The pass takes quadratic time, which
      // is fine for at most 41 actors.
      for (int32_t k = 0; k < n; ++k) {
        if (k == i) continue;
        // Overlaps are judged on the current positions.
        float q[3];
        qx_actor_getpos(actor(k), &q[0], &q[1], &q[2]);
        double d = std::sqrt(double(p[0] - q[0]) * (p[0] - q[0]) + double(p[1] - q[1]) * (p[1] - q[1]) +
                             double(p[2] - q[2]) * (p[2] - q[2]));
        // The small addition absorbs rounding for copies that lie right at the limit of 6.
        EXPECT_GE(d + 1e-3, 6.0) << i << " overlaps " << k;
      }
    }
  }
}

// ---- The actor dialog ----

// One gadget per row in the dialog's test order: a click at the gadget, the
// typed text, the expected change of the actor.
TEST_F(qx_baseed_objects, actor_dialog_gadgets_change_the_actor) {
  // Fractions are given on purpose. The dialog shows 10, -20 and 30, so a check can tell a
  // coordinate that was really written from one that was left alone.
  qx_base_insertactor(level, "hero", 0, 10.7f, -20.7f, 30.2f, 1, 2, 3);
  qx_baseed_getstate()->field = nullptr;
  using gadgetcase = gadgetrow<qx_tactor*>;
  // The rows form one continuous session on actor 0. "Find floor" starts from the point that "Goto
  // camera" set, and "Locate" moves the camera to the point that the cursor row gave.
  const std::vector<gadgetcase> cases = {
      {"Name", 2, 2, 4, "guard", {}, [](qx_tactor* a) { EXPECT_STREQ(qx_actor_getname(a), "guard"); }},
      {"Class", 2, 14, 0, "Npc", {}, [](qx_tactor* a) { EXPECT_STREQ(qx_actor_getclassname(a), "Npc"); }},
      {"Posx (shown truncated: 10)",
       2,
       43,
       2,
       "120",
       {},
       [](qx_tactor* a) {
         // Typing into one coordinate writes that coordinate alone: y keeps its -20.7 although the
         // dialog showed -20.
         EXPECT_EQ(firstpos(a), (std::vector<float>{120, -20.7f, 30.2f}));
       }},
      {"Posy (shown -20)",
       2,
       55,
       3,
       "-5",
       {},
       [](qx_tactor* a) {
         EXPECT_EQ(firstpos(a), (std::vector<float>{120, -5, 30.2f}));
       }},
      {"Angy clamped to 8191",
       74,
       55,
       1,
       "9000",
       {},
       [](qx_tactor* a) {
         int32_t g[3], c[3];
         qx_actor_getfirstang(a, &g[0], &g[1], &g[2]);
         qx_actor_getang(a, &c[0], &c[1], &c[2]);
         // An entry of 9000 is limited to 8191, and both the starting and the current angle take
         // the new value while the two neighbours keep theirs.
         EXPECT_EQ(std::vector<int32_t>(g, g + 3), (std::vector<int32_t>{1, 8191, 3}));
         EXPECT_EQ(std::vector<int32_t>(c, c + 3), (std::vector<int32_t>{1, 8191, 3}));
       }},
      {"Classselect (closed: empty class)", 247, 43, 0, nullptr, [] { hooks.rows = {-1}; },
       [](qx_tactor* a) { EXPECT_STREQ(qx_actor_getclassname(a), ""); }},
      {"Classselect (typed)", 247, 43, 0, nullptr, [] { hooks.rows = {-1}, hooks.typed = {"Door"}; },
       [](qx_tactor* a) { EXPECT_STREQ(qx_actor_getclassname(a), "Door"); }},
      {"Classselect (a project script, by its file name)", 247, 43, 0, nullptr,
       [] {
         // Gives the project one script, so the class selector has a row. The row shows the file
         // name without folder and extension: "basic/guard.kes" is listed as "guard".
         qx_baseed_insertbasic();
         qx_winbox_texteditorsetname(qx_baseed_getindexedbasic(0), "basic/guard.kes");
         hooks.rows = {0};
       },
       [](qx_tactor* a) {
         EXPECT_STREQ(qx_actor_getclassname(a), "guard");
         EXPECT_EQ(hooks.lists.back(), (std::vector<std::string>{"guard"}));
         // Removes the script again, so the project is left without one for the rows that follow.
         qx_baseed_deletebasic(0);
       }},
      {"Modelselect", 274, 43, 0, nullptr, [] { hooks.rows = {1}; },
       [](qx_tactor* a) { EXPECT_STREQ(qx_model_getname(qx_actor_getmodel(a)), "tree"); }},
      {"Edit field", 254, 56, 0, nullptr,
       [] {
         hooks.edited = qx_field_new();
         qx_field_insertkey(hooks.edited, "k", "1", "");
       },
       [](qx_tactor* a) { EXPECT_EQ(qx_field_getnamedkeyint(qx_actor_getfield(a), "k", 0), 1); }},
      {"Goto camera", 56, 83, 0, nullptr, [] { qx_base_setcamerapos(qx_baseed_getptrbase(), 5, 6, 7); },
       [](qx_tactor* a) {
         EXPECT_EQ(firstpos(a), (std::vector<float>{5, 6, 7}));
       }},
      {"Find floor",
       107,
       83,
       0,
       nullptr,
       {},
       [](qx_tactor* a) {
         // The drop starts at (5, 6, 7), left by the row before. It keeps x and moves y from 6
         // down to the floor at 100.
         EXPECT_EQ(firstpos(a)[0], 5);
         EXPECT_NEAR(firstpos(a)[1], 100, 2);
       }},
      {"Cursor cast (mode 1)", 154, 83, 0, nullptr,
       [] {
         qx_tbaseedstate* s = qx_baseed_getstate();
         s->cursormode = 1, s->cursorpos[0] = -9, s->cursorpos[1] = 8, s->cursorpos[2] = 7;
       },
       [](qx_tactor* a) {
         EXPECT_EQ(firstpos(a), (std::vector<float>{-9, 8, 7}));
       }},
      {"Locate",
       205,
       83,
       0,
       nullptr,
       {},
       [](qx_tactor*) {
         // The object is ignored here, because this button changes the level's camera and not the
         // actor.
         float c[3];
         qx_base_getcamerapos(qx_baseed_getptrbase(), &c[0], &c[1], &c[2]);
         EXPECT_EQ(std::vector<float>(c, c + 3), (std::vector<float>{-9, 8, 7}));
       }},
  };
  usegadgets(
      300, 94, cases, [&] { qx_baseed_actorproperty(level, 0); }, [&] { return actor(0); });
  // Closing wrote the editor camera into the level's: "Locate" stays.
  float c[3];
  qx_base_getcamerapos(level, &c[0], &c[1], &c[2]);
  EXPECT_EQ(std::vector<float>(c, c + 3), (std::vector<float>{-9, 8, 7}));
}

// Scripts reach the actor commands with live levels only.
TEST_F(qx_baseed_objects, scripts_refuse_levels_that_are_not_live) {
  const char* const names[] = {"qx_baseed_insertactor",       "qx_baseed_deleteactor",    "qx_baseed_copyactor",
                               "qx_baseed_copymultipleactor", "qx_baseed_actoreditfield", "qx_baseed_actorproperty"};
  qx_tbase* freed = qx_base_new();
  qx_base_free(freed);
  // Tries each name with two bad handles, null and an address 4 bytes into the live level. The
  // second shows that pointing into a live level is not enough to be accepted.
  qx_test_handlesrefused(qx_baseed_ginstall, names, {}, {0, qx_to32(level) + 4}, "qx_baseed");
  EXPECT_EQ(qx_base_getnbactor(level), 0);
}

}  // namespace

// ---- Lights ----

namespace {

qx_tlight* lightat(qx_tbase* level, int32_t i) { return qx_base_getindexedlight(level, i); }

TEST_F(qx_baseed_objects, light_commands_insert_delete_merge_and_scale) {
  // From this point the view passes above the room and no floor lies below the camera, so the
  // placement falls through to the point ahead.
  camera(0, -1000, 2000, 0, 0);
  const place w = unitwindow(300, 71);
  idle(2);
  close(w);
  play();
  qx_baseed_insertlight(level);
  stop();
  ASSERT_EQ(qx_base_getnblight(level), 1);
  qx_tlight* l = lightat(level, 0);
  EXPECT_STREQ(qx_light_getname(l), "No_name");
  // Ahead of the camera (16 times the speed along the view), not in it.
  const float ahead = 2000 - 16 * qx_baseed_getstate()->movespeed;
  float p[3];
  qx_light_getfirstpos(l, &p[0], &p[1], &p[2]);
  EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{0, -1000, ahead}));
  // Starting and current position must agree after an insert, so both are read.
  qx_light_getpos(l, &p[0], &p[1], &p[2]);
  EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{0, -1000, ahead}));
  EXPECT_EQ(qx_light_getradius(l), 1000.0f);
  EXPECT_EQ(remaining(), 0) << "the dialog opened on the new light";

  struct scalecase {
    const char* what;
    std::deque<int32_t> numbers;
    float radius;
  };
  // The dialog takes a percentage and the cases build on each other: 1000 at 50 gives 500, 500 at
  // 100000 gives 500000, and the cancelled one leaves that value.
  const scalecase scales[] = {
      {"50 halves", {50}, 500}, {"100000 times 1000", {100000}, 500000}, {"cancel keeps 100", {kCancel}, 500000}};
  play(0);
  for (const scalecase& c : scales) {
    SCOPED_TRACE(c.what);
    hooks.numbers = c.numbers;
    qx_baseed_scalelight(level);
    EXPECT_EQ(qx_light_getradius(lightat(level, 0)), c.radius);
  }
  // Merge: lights of other flags are never merged; black and radius 0 go.
  while (qx_base_getnblight(level) > 0) qx_base_deletelight(level, 0);
  for (int32_t i = 0; i < 4; ++i) {
    qx_base_insertlight(level, ("l" + std::to_string(i)).c_str());
    // Lights 1 and 3 get the world flag, 0 and 2 none. That makes two groups of two, which must
    // not be merged with each other.
    lightat(level, i)->flags = i & 1 ? QX_LIGHT_WORLD : 0;
  }
  qx_base_insertlight(level, "black");
  qx_light_setcolor(lightat(level, 4), 0, 0, 0);
  qx_base_insertlight(level, "none");
  qx_light_setradius(lightat(level, 5), 0);
  // Cancel in either dialog merges nothing.
  for (std::deque<int32_t> answers : {std::deque<int32_t>{kCancel}, std::deque<int32_t>{1, kCancel}}) {
    // The first round cancels at the light count, the second accepts a count of 1 and cancels at
    // the attenuation. All six lights must survive both, the black one and the one without radius
    // included.
    hooks.numbers = answers;
    qx_baseed_optimizelight(level);
    EXPECT_EQ(qx_base_getnblight(level), 6);
  }
  hooks.numbers = {1};  // attenuation left at 2
  hooks.titles.clear();
  qx_baseed_optimizelight(level);
  EXPECT_EQ(hooks.titles, (std::vector<std::string>{"Max lights", "Attenuation"}));
  // The maximum of 1 applies within each flag group. The black light and the one of radius 0 are
  // gone, and each pair became one light, which leaves two.
  ASSERT_EQ(qx_base_getnblight(level), 2);
  EXPECT_NE(lightat(level, 0)->flags, lightat(level, 1)->flags);
  // The survivor starts at 1000 and gains 1000 / 2 from the light it absorbed.
  EXPECT_EQ(qx_light_getradius(lightat(level, 0)), 1500.0f) << "grew by the merged radius over 2";
  // Delete repeats; the camera is not touched.
  hooks.rows = {0, 0};
  qx_baseed_deletelight(level);
  EXPECT_EQ(qx_base_getnblight(level), 0);
  EXPECT_EQ(hooks.titles.back(), "Select light to delete");
}

TEST_F(qx_baseed_objects, light_dialog_gadgets_change_the_light) {
  qx_base_insertlight(level, "lamp");
  qx_light_setfirstpos(lightat(level, 0), 1.9f, 2, 3);
  using gadgetcase = gadgetrow<qx_tlight*>;
  auto pos = [](qx_tlight* l) {
    float p[3];
    qx_light_getfirstpos(l, &p[0], &p[1], &p[2]);
    return std::vector<float>(p, p + 3);
  };
  // The flag rows build on each other: disabled is ticked, the actor flag is added to it, then
  // disabled is unticked and the actor flag must remain. In the position rows a typed coordinate
  // leaves the other two alone.
  const std::vector<gadgetcase> cases = {
      {"Name", 2, 2, 4, "sun", {}, [](qx_tlight* l) { EXPECT_STREQ(qx_light_getname(l), "sun"); }},
      {"Radius", 2, 19, 4, "250", {}, [](qx_tlight* l) { EXPECT_EQ(qx_light_getradius(l), 250.0f); }},
      {"Posx (shown 1)",
       2,
       31,
       1,
       "-40",
       {},
       [&](qx_tlight* l) {
         EXPECT_EQ(pos(l), (std::vector<float>{-40, 2, 3}));
       }},
      {"Posz",
       2,
       55,
       1,
       "9",
       {},
       [&](qx_tlight* l) {
         EXPECT_EQ(pos(l), (std::vector<float>{-40, 2, 9}));
       }},
      {"Disabled ticked", 196, 19, 0, nullptr, {}, [](qx_tlight* l) { EXPECT_EQ(l->flags, QX_LIGHT_DISABLED); }},
      {"Project to actor ticked",
       196,
       39,
       0,
       nullptr,
       {},
       [](qx_tlight* l) { EXPECT_EQ(l->flags, QX_LIGHT_DISABLED | QX_LIGHT_ACTOR); }},
      {"Disabled unticked", 196, 19, 0, nullptr, {}, [](qx_tlight* l) { EXPECT_EQ(l->flags, QX_LIGHT_ACTOR); }},
      {"Edit field", 254, 59, 0, nullptr,
       [] {
         hooks.edited = qx_field_new();
         qx_field_insertkey(hooks.edited, "k", "2", "");
       },
       [](qx_tlight* l) {
         EXPECT_EQ(hooks.fieldtitle, "Light field");
         EXPECT_EQ(qx_field_getnamedkeyint(l->field, "k", 0), 2);
       }},
      {"Goto camera", 172, 59, 0, nullptr, [] { qx_base_setcamerapos(qx_baseed_getptrbase(), 5, 6, 7); },
       [&](qx_tlight* l) {
         EXPECT_EQ(pos(l), (std::vector<float>{5, 6, 7}));
       }},
  };
  usegadgets(
      300, 71, cases, [&] { qx_baseed_lightproperty(level, 0); }, [&] { return lightat(level, 0); });
}

}  // namespace

// ---- Render type names and static shadows ----

namespace {

// Both ways against the table typed from the description: every type's two
// names, and lookups of every name in other cases plus near misses.
TEST(qx_baseed_rendernames, names_and_lookups_match_the_reference_table) {
  // Collects the questions for a Python model of the name table. The model answers one line per
  // question in the same order, so the loops that read its output must mirror the loops that write
  // here.
  std::ostringstream in;
  // Names in mixed case, a name cut short, one with a trailing space and an empty one; the loop
  // below adds the names of the 36 types, the long ones in capitals too.
  std::vector<std::string> lookups = {"GourMapAlpha", "gourmapalph", "PRXU", "m", "MT", "", "null", "nl ", "MAP"};
  for (int32_t t = -1; t <= 36; ++t) in << "type " << t << "\n";
  for (int32_t t = 0; t < 36; ++t) {
    char name[512];
    qx_baseed_getindexedrendername(t, name);
    lookups.push_back(name);
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    lookups.push_back(upper);
    qx_baseed_getindexedrendershortname(t, name);
    lookups.push_back(name);
  }
  for (const std::string& l : lookups) in << "long " << l << "\nshort " << l << "\n";
  bool ok = false;
  std::ifstream file(qx_test_sourcepath("support/qx_rendernames.py"));
  std::stringstream script;
  script << file.rdbuf();
  std::istringstream out(qx_test_python(script.str(), in.str(), &ok));
  ASSERT_TRUE(ok) << out.str();
  std::string line;
  for (int32_t t = -1; t <= 36; ++t) {
    std::getline(out, line);
    // Filled beforehand, so a call that leaves its buffer untouched shows up. Types outside 0 to
    // 35 have to write an empty name.
    char longname[512] = "x", shortname[512] = "x";
    qx_baseed_getindexedrendername(t, longname);
    qx_baseed_getindexedrendershortname(t, shortname);
    // The model prints "- -" for a type without a name, so an empty long name is turned into the
    // same text before the comparison.
    std::string got = *longname ? std::string(longname) + " " + shortname : std::string("- -");
    EXPECT_EQ(got, line) << t;
    if (t < 0 || t > 35) {
      EXPECT_STREQ(shortname, "") << t;
    }
  }
  for (const std::string& l : lookups) {
    // Two answers are read per lookup, the long name's first, as they were asked.
    std::getline(out, line);
    EXPECT_EQ(std::to_string(qx_baseed_getrendernameindex(l.c_str())), line) << "long " << l;
    std::getline(out, line);
    EXPECT_EQ(std::to_string(qx_baseed_getrendershortnameindex(l.c_str())), line) << "short " << l;
  }
}

TEST_F(qx_baseed_objects, render_selectors_list_in_type_order_and_answer_0_when_closed) {
  play(0);
  // Rows are listed in type order, so the chosen row is the type number itself. The second
  // selector below finds the queue empty and must answer 0, not -1.
  hooks.rows = {25};
  EXPECT_EQ(qx_baseed_selectnamedrender(), 25);
  EXPECT_EQ(hooks.titles[0], "Select shader");
  EXPECT_EQ(hooks.lists[0].size(), 36u);
  EXPECT_EQ(hooks.lists[0][12], "map");
  EXPECT_EQ(qx_baseed_selectshortnamedrender(), 0) << "closed";
  EXPECT_EQ(hooks.lists[1][35], "prxu");
}

TEST_F(qx_baseed_objects, shadow_insert_keeps_one_unnamed_shadow_at_the_last_point) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  s->cursormode = 1;
  s->cursorpos[0] = 1, s->cursorpos[1] = 2, s->cursorpos[2] = 3;
  const place w = unitwindow(280, 112);
  idle(2);
  close(w);
  idle(2);
  close(w);
  play();
  qx_baseed_insertshadow(level);
  // Changed between the two inserts, so the colour check below can tell a moved shadow from one
  // that was deleted and made anew.
  qx_base_setshadowcolor(level, 0, 10, 20, 30, 40);
  s->cursorpos[0] = 4;
  qx_baseed_insertshadow(level);
  stop();
  // Two inserts leave one shadow. The second found the unnamed one, moved it to the new cursor
  // point and kept its settings.
  ASSERT_EQ(qx_base_getnbshadow(level), 1);
  float p[3];
  qx_base_getshadowpos(level, 0, &p[0], &p[1], &p[2]);
  EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{4, 2, 3}));
  int32_t c[4];
  qx_base_getshadowcolor(level, 0, &c[0], &c[1], &c[2], &c[3]);
  EXPECT_EQ(c[1], 20) << "the first shadow kept its settings";
  // The delete lists "sector::object" until no choice.
  qx_base_insertshadow(level, "hall", "pillar");
  // Removes the unnamed shadow at row 0. The next selector closes, so the named one stays and
  // becomes index 0.
  hooks.rows = {0};
  play(0);
  qx_baseed_deleteshadow(level);
  EXPECT_EQ(hooks.lists[0], (std::vector<std::string>{"Null_sector::Null_obj3d", "hall::pillar"}));
  EXPECT_EQ(hooks.titles[0], "Select shadow to delete");
  ASSERT_EQ(qx_base_getnbshadow(level), 1);
  char sector[512], object[512];
  qx_base_getshadowname(level, 0, sector, object);
  EXPECT_STREQ(object, "pillar");
}

TEST_F(qx_baseed_objects, shadow_dialog_gadgets_change_the_shadow) {
  qx_base_insertshadow(level, "hall", "pillar");
  qx_base_setshadowpos(level, 0, 10.7f, -20.5f, 3);
  qx_base_setshadowrender(level, 0, 13);
  using gadgetcase = gadgetrow<int32_t>;
  // A local copy of the pointer, which the lambdas in the table capture by value.
  qx_tbase* b = level;
  auto pos = [b] {
    float p[3];
    qx_base_getshadowpos(b, 0, &p[0], &p[1], &p[2]);
    return std::vector<float>(p, p + 3);
  };
  auto names = [b] {
    char sector[512], object[512];
    qx_base_getshadowname(b, 0, sector, object);
    return std::string(sector) + "::" + object;
  };
  // The rows share one shadow. The render rows go from type 13, shown by a two-letter short name,
  // to 25 by typing "gmh"; the unknown "zz" keeps 25, and the closed selector sets 0.
  const std::vector<gadgetcase> cases = {
      {"Sectorname", 2, 2, 4, "room", {}, [&](int32_t) { EXPECT_EQ(names(), "room::pillar"); }},
      {"Obj3dname", 2, 15, 6, "lamp", {}, [&](int32_t) { EXPECT_EQ(names(), "room::lamp"); }},
      {"Materialname",
       2,
       28,
       0,
       "soot",
       {},
       [b](int32_t) { EXPECT_STREQ(qx_base_getshadowmaterialname(b, 0), "soot"); }},
      {"Posz (others shown truncated)",
       2,
       71,
       1,
       "8",
       {},
       [&](int32_t) {
         // Editing one coordinate of a shadow writes all three as shown, so 10.7 and -20.5 become
         // 10 and -20. The actor dialog, in contrast, leaves the other two untouched.
         EXPECT_EQ(pos(), (std::vector<float>{10, -20, 8}));
       }},
      {"Angx clamped",
       74,
       47,
       1,
       "9000",
       {},
       [b](int32_t) {
         int32_t a[3];
         qx_base_getshadowang(b, 0, &a[0], &a[1], &a[2]);
         EXPECT_EQ(a[0], 8191);
       }},
      {"Render short name", 219, 59, 2, "gmh", {}, [b](int32_t) { EXPECT_EQ(qx_base_getshadowrender(b, 0), 25); }},
      {"Render name that matches none keeps the type",
       219,
       59,
       3,
       "zz",
       {},
       [b](int32_t) { EXPECT_EQ(qx_base_getshadowrender(b, 0), 25); }},
      {"Select render closed gives null", 188, 59, 0, nullptr, [] { hooks.rows = {-1}; },
       [b](int32_t) { EXPECT_EQ(qx_base_getshadowrender(b, 0), 0); }},
      {"Precision", 219, 71, 1, "7", {}, [b](int32_t) { EXPECT_EQ(qx_base_getshadowprecision(b, 0), 7.0f); }},
      {"Zlimit", 219, 83, 4, "99", {}, [b](int32_t) { EXPECT_EQ(qx_base_getshadowzlimit(b, 0), 99.0f); }},
      {"Find floor from the shown x", 106, 100, 0, nullptr, [b] { qx_base_setshadowpos(b, 0, 10.7f, 0, 3); },
       [&](int32_t) {
         // The search starts from the position as displayed, so the x of 10.7 set up for this row
         // comes back as 10.
         EXPECT_EQ(pos()[0], 10);
         EXPECT_NEAR(pos()[1], 100, 2);
       }},
      {"Goto camera", 55, 100, 0, nullptr, [b] { qx_base_setcamerapos(b, 5, 6, 7); },
       [&](int32_t) {
         EXPECT_EQ(pos(), (std::vector<float>{5, 6, 7}));
       }},
  };
  usegadgets(
      280, 112, cases, [&] { qx_baseed_shadowproperty(level, 0); }, [] { return 0; });
}

}  // namespace

// ---- Models, skins and animations ----

namespace {

// A skin of one box with three named clips on model m of the level.
void giveskin(qx_tbase* level, int32_t m, int32_t levels = 1) {
  qx_tmodel* model = qx_base_getindexedmodel(level, m);
  // Puts an empty skin straight into the model; the scene and the three clips are added to it
  // below.
  model->skin = qx_skin_new();
  qx_tscn3d* scene = qx_scn3d_new();
  // Levels of detail come from objects named by level.
  for (int32_t l = 0; l < levels; ++l)
    qx_scn3d_createbox(scene, levels > 1 ? ("lvod" + std::to_string(l) + "_body").c_str() : "body", 0, -10, 0, 10, 10,
                       10, 0, 2, 255, 200, 100, 50);
  qx_skin_setscn3d(level->world, model->skin, scene);
  for (const char* name : {"walk", "run", "jump"}) {
    qx_tscn3d* clip = qx_scn3d_new();
    qx_scn3d_createbox(clip, "body", 0, -10, 0, 10, 10, 10, 0, 2, 255, 200, 100, 50);
    qx_tobj3d* o = qx_scn3d_getnamedobj3d(clip, "body");
    // Two keys, at frames 0 and 1, that move the box by one unit along x. A w of 1 with the other
    // parts zero means no rotation.
    for (int32_t j = 0; j < 2; ++j) {
      qx_tquatern q{};
      q.px = static_cast<float>(j), q.qw = 1.0f;
      qx_obj3d_insertquaternanim(o, j, &q);
    }
    qx_skin_insertanim(model->skin, clip, name);
    // The clip is freed once it has been inserted, so the skin must not depend on the clip scene
    // afterwards. The scene given to the skin above is not freed here.
    qx_scn3d_free(clip);
  }
}

TEST_F(qx_baseed_objects, model_delete_marks_models_in_use_and_takes_their_actors) {
  qx_base_insertmodel(level, "rock");
  qx_base_insertactor(level, "t0", 1, 0, 0, 0, 0, 0, 0);
  qx_base_insertactor(level, "r0", 2, 0, 0, 0, 0, 0, 0);
  // Row 1 deletes "tree" and the actor made of it. The second selector closes and ends the
  // command.
  hooks.rows = {1};
  play(0);
  qx_baseed_deletemodel(level, -1);
  EXPECT_EQ(hooks.lists[0], (std::vector<std::string>{"M", "tree (*)", "rock (*)"}));
  EXPECT_EQ(hooks.lists[1], (std::vector<std::string>{"M", "rock (*)"}));
  EXPECT_EQ(hooks.titles[0], "Select model to delete");
  EXPECT_EQ(actornames(level), (std::vector<std::string>{"r0"}));
  // "rock" moved from model index 2 to 1 with the deletion, and its actor must still refer to the
  // same model.
  EXPECT_STREQ(qx_model_getname(qx_actor_getmodel(actor(0))), "rock") << "later models' actors keep theirs";
  // With an index given, the command deletes that model directly. The later call with 5 is past
  // the end and changes nothing.
  qx_baseed_deletemodel(level, 0);
  EXPECT_EQ(qx_base_getnbmodel(level), 1);
  qx_baseed_deletemodel(level, 5);
  EXPECT_EQ(qx_base_getnbmodel(level), 1);
}

TEST_F(qx_baseed_objects, model_dialog_gadgets_change_the_model) {
  qx_tmodel* m = qx_base_getindexedmodel(level, 0);
  // Both values have a fraction, shown as 40 and 10. Typing the size writes the height alone, so
  // the radius must still read 10.9 afterwards.
  qx_model_setcolcylinder(m, 40.5f, 10.9f);
  using gadgetcase = gadgetrow<qx_tmodel*>;
  // The tick boxes build on each other: the light type goes 0, 1, 0, 3, and the flags get 2 from
  // dynamic collision and then 3 when the mirror bit is added.
  const std::vector<gadgetcase> cases = {
      {"Name", 2, 2, 1, "golem", {}, [](qx_tmodel* m) { EXPECT_STREQ(qx_model_getname(m), "golem"); }},
      {"Size (radius shown 10 is not written)",
       2,
       14,
       2,
       "64",
       {},
       [](qx_tmodel* m) {
         float h, r;
         qx_model_getcolcylinder(m, &h, &r);
         EXPECT_EQ(h, 64.0f);
         EXPECT_EQ(r, 10.9f);
       }},
      {"Radius clamped",
       89,
       14,
       2,
       "99999",
       {},
       [](qx_tmodel* m) {
         float h, r;
         qx_model_getcolcylinder(m, &h, &r);
         EXPECT_EQ(r, 32768.0f);
       }},
      {"Envlight", 88, 26, 0, nullptr, {}, [](qx_tmodel* m) { EXPECT_EQ(qx_model_getdynamiclighttype(m), 1); }},
      {"Envlight ticked again: static",
       88,
       26,
       0,
       nullptr,
       {},
       [](qx_tmodel* m) { EXPECT_EQ(qx_model_getdynamiclighttype(m), 0); }},
      {"Fulllight", 239, 26, 0, nullptr, {}, [](qx_tmodel* m) { EXPECT_EQ(qx_model_getdynamiclighttype(m), 3); }},
      {"Dynamic collision", 2, 46, 0, nullptr, {}, [](qx_tmodel* m) { EXPECT_EQ(m->flags, 2); }},
      {"Mirror collision", 2, 36, 0, nullptr, {}, [](qx_tmodel* m) { EXPECT_EQ(m->flags, 3); }},
      {"Edit field", 254, 43, 0, nullptr,
       [] {
         hooks.edited = qx_field_new();
         qx_field_insertkey(hooks.edited, "mass", "5", "");
       },
       [](qx_tmodel* m) {
         EXPECT_EQ(hooks.fieldtitle, "Model field");
         EXPECT_EQ(qx_field_getnamedkeyint(m->field, "mass", 0), 5);
       }},
  };
  usegadgets(
      300, 55, cases, [&] { qx_baseed_modelproperty(level, 0); }, [&] { return qx_base_getindexedmodel(level, 0); });
}

TEST_F(qx_baseed_objects, animation_commands_group_rename_and_delete) {
  giveskin(level, 0);
  qx_tmodel* m = qx_base_getindexedmodel(level, 0);
  qx_tskin* skin = qx_model_getskin(m);
  play(0);
  // No groups yet: the name is asked by the text dialog; left empty,
  // nothing is grouped.
  qx_baseed_insertgroupanim(level, 0);
  EXPECT_EQ(qx_model_getnbgroupanim(m), 0);
  EXPECT_EQ(hooks.titles.back(), "Groupanim name");
  hooks.strings = {"move"};
  // One answer is enough here. Without groups the group selector is skipped and its name comes
  // from the text dialog, so the row picks the animation.
  hooks.rows = {0};  // "walk"
  qx_baseed_insertgroupanim(level, 0);
  ASSERT_EQ(qx_model_getnbgroupanim(m), 1);
  hooks.rows = {0, 1};  // group "move", anim "run"
  qx_baseed_insertgroupanim(level, 0);
  ASSERT_EQ(qx_model_getgroupanimnbanim(m, 0), 2);
  EXPECT_EQ(qx_model_getgroupanimindexanim(m, 0, 1), 1);
  // Delete from groups: the members listed by animation name.
  hooks.rows = {0, 0, -1};
  hooks.lists.clear();
  // Three selectors are used: the group, then its member at row 0, which removes "walk", then one
  // that closes. The second list therefore shows the members before the removal.
  qx_baseed_deletegroupanim(level, 0);
  EXPECT_EQ(hooks.lists[1], (std::vector<std::string>{"walk", "run"}));
  ASSERT_EQ(qx_model_getgroupanimnbanim(m, 0), 1);
  EXPECT_EQ(qx_model_getgroupanimindexanim(m, 0, 0), 1);
  // Rename: the dialog starts on the current name; nothing typed keeps it.
  hooks.rows = {2};
  // No text is queued, so the dialog accepts the name it opened with and "jump" must come through
  // unchanged.
  qx_baseed_renamemodelanim(level, 0);
  EXPECT_STREQ(qx_skin_getanimname(skin, 2), "jump");
  hooks.rows = {2};
  hooks.strings = {"leap"};
  qx_baseed_renamemodelanim(level, 0);
  EXPECT_STREQ(qx_skin_getanimname(skin, 2), "leap");
  hooks.rows = {0, -1};
  qx_baseed_deletemodelanim(level, 0);
  EXPECT_EQ(qx_skin_getnbanim(skin), 2);
  EXPECT_STREQ(qx_skin_getanimname(skin, 0), "run");
  // Deleting "walk" at index 0 moves "run" from 1 to 0, and the index stored in the group has to
  // be lowered with it.
  EXPECT_EQ(qx_model_getgroupanimindexanim(m, 0, 0), 0) << "the group follows the renumbering";
}

TEST_F(qx_baseed_objects, skin_lod_delete_moves_the_higher_levels_down) {
  giveskin(level, 0, 3);
  qx_tskin* skin = qx_model_getskin(qx_base_getindexedmodel(level, 0));
  // Remembered so that the check after the deletion can show that the same scene moved down a
  // level and was not rebuilt.
  qx_tscn3d* top = qx_skin_getscn3d(skin, 2);
  ASSERT_NE(top, nullptr);
  play(0);
  // Removes level 1. The second call finds no answer and closes; it is made to record the list as
  // it stands after the first.
  hooks.rows = {1};
  qx_baseed_deleteskinlod(level, 0);
  EXPECT_EQ(hooks.lists[0], (std::vector<std::string>{"Skin lod 0", "Skin lod 1", "Skin lod 2"}));
  qx_baseed_deleteskinlod(level, 0);
  EXPECT_EQ(hooks.lists[1], (std::vector<std::string>{"Skin lod 0", "Skin lod 1"}));
  EXPECT_EQ(qx_skin_getscn3d(skin, 1), top) << "the former level 2 is level 1";
  qx_baseed_deleteskin(level, 0);
  EXPECT_EQ(qx_model_getskin(qx_base_getindexedmodel(level, 0)), nullptr);
}

TEST_F(qx_baseed_objects, animation_dialog_writes_name_and_blend_on_closing) {
  giveskin(level, 0);
  qx_tmodel* m = qx_base_getindexedmodel(level, 0);
  qx_tskin* skin = qx_model_getskin(m);
  // Puts "run" into a group of its own, so leaving that group through the dialog empties it.
  qx_model_insertgroupanim(m, "move", 1);
  const place w = unitwindow(260, 83);
  idle(2);
  typeinto(w, 2, 2, 3, "sprint");
  click(w.gx(2), w.gy(65));  // "Quarter blend"
  idle(2);
  click(w.gx(218), w.gy(58));  // "Blendanim": "jump"
  idle(2);
  // This check runs during the dialog, at its place in the queued input: after the new name was
  // typed and before the dialog is closed.
  whenpolled([skin] { EXPECT_STREQ(qx_skin_getanimname(skin, 1), "run") << "the name waits for the closing"; });
  click(w.gx(218), w.gy(45));  // "Groupanim", closed: leaves the group shown
  idle(2);
  click(w.gx(234), w.gy(71));  // "Close"
  // Answers for the two selectors in click order: row 2 picks "jump" as the blend animation, and
  // -1 closes the group selector.
  hooks.rows = {2, -1};
  play();
  qx_baseed_modelanimproperty(level, 0, 1);
  stop();
  EXPECT_STREQ(qx_skin_getanimname(skin, 1), "sprint");
  EXPECT_EQ(qx_skin_getanimblend(skin, 1), 2);
  EXPECT_EQ(qx_skin_getanimblendanim(skin, 1), 2);
  EXPECT_EQ(qx_model_getnbgroupanim(m), 0) << "the emptied group is gone";
  EXPECT_EQ(remaining(), 0);
}

}  // namespace

// ---- Level bitmaps ----

namespace {

std::deque<std::string> filesanswered;
// File selector. The chosen name goes into the buffer at parameter 2 and the return is 0 in either
// case. An empty name stands for cancel, and that is what an empty queue gives.
int32_t filehook() {
  hooks.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  std::string answer;
  if (!filesanswered.empty()) answer = filesanswered.front(), filesanswered.pop_front();
  qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), answer.c_str());
  return 0;
}

TEST_F(qx_baseed_objects, bitmaps_load_until_cancel_replace_by_name_and_delete) {
  // The bitmap files are saved and loaded by bare name, so the test works in a folder of its own.
  qx_test_folder folder;
  qx_test_hook files("qx_winbox_fileselectcb", filehook);
  for (const char* name : {"a.lmd", "b.lmd", "c.lmd"}) {
    qx_tbitmap* b = qx_bitmap_create(name, 4, 4, 8);
    ASSERT_EQ(qx_bitmap_save(b, name), 0) << name;
    qx_bitmap_free(b);
  }
  play(0);
  filesanswered = {};
  qx_baseed_insertbitmap(level);
  EXPECT_EQ(qx_base_getnbbitmap(level), 0) << "the first load cancelled";
  // Three names load three bitmaps; the fourth request finds the queue empty and ends the loading.
  filesanswered = {"a.lmd", "b.lmd", "c.lmd"};
  qx_baseed_insertbitmap(level);
  ASSERT_EQ(qx_base_getnbbitmap(level), 3);
  filesanswered = {"b.lmd"};
  qx_baseed_insertbitmap(level);
  EXPECT_EQ(qx_base_getnbbitmap(level), 3) << "a bitmap of the same name is replaced";
  // The names are read back from the level, so the test does not depend on where the replaced
  // bitmap ended up in the list.
  std::vector<std::string> names;
  for (int32_t i = 0; i < 3; ++i) names.emplace_back(qx_baseed_bitmapname(level, i));
  hooks.rows = {0};
  hooks.lists.clear();
  qx_baseed_deletebitmap(level);
  EXPECT_EQ(hooks.lists, (std::vector<std::vector<std::string>>{names, {names[1], names[2]}}));
  EXPECT_EQ(qx_base_getnbbitmap(level), 2);
  // Edit: an index equal to the count and a closed selector open nothing.
  qx_baseed_editbitmap(level, 2);
  qx_baseed_editbitmap(level, -1);
  EXPECT_EQ(hooks.titles.back(), "Select bitmap");
  stop();
  const place w = unitwindow(200, 77);
  idle(2);
  close(w);
  play();
  qx_baseed_editbitmap(level, 1);
  EXPECT_LE(remaining(), 1) << "the material dialog opened and took the close";
}

}  // namespace

// ---- Paths ----

namespace {

// Writes each key as "x,y,z,ax,ay,az" with spaces between keys. The Python model prints the same
// form, so the decimals and separators must stay in step with it.
std::string keytext(qx_tpath* path) {
  std::string out;
  for (int32_t k = 0; k < qx_path_getnbkey(path); ++k) {
    float p[3];
    int32_t a[3];
    qx_path_getkey(path, k, &p[0], &p[1], &p[2], &a[0], &a[1], &a[2]);
    char text[200];
    std::snprintf(text, sizeof text, "%s%.3f,%.3f,%.3f,%d,%d,%d", k ? " " : "", p[0], p[1], p[2], a[0], a[1], a[2]);
    out += text;
  }
  return out;
}

// Each key needs six numbers, three for the position and three for the angles, which are cut to
// integers. The path is handed to the level at the end; the returned pointer is for looking at it.
qx_tpath* makepath(qx_tbase* level, const char* name, const std::vector<std::vector<float>>& keys) {
  qx_tpath* path = qx_path_new();
  qx_path_setname(path, name);
  for (size_t k = 0; k < keys.size(); ++k) {
    qx_path_insertkey(path, static_cast<int32_t>(k));
    const std::vector<float>& v = keys[k];
    qx_path_setkey(path, static_cast<int32_t>(k), v[0], v[1], v[2], static_cast<int32_t>(v[3]),
                   static_cast<int32_t>(v[4]), static_cast<int32_t>(v[5]));
  }
  qx_base_insertpath(level, path);
  return path;
}

// Counts and averaged angles against the Python model, Cancel included.
TEST_F(qx_baseed_objects, path_tessellation_matches_the_reference_model) {
  struct tesscase {
    const char* what;
    // Passes work on the result of the pass before, so in the 25 case a segment split by the first
    // pass can be split again by the second.
    std::deque<int32_t> distances;  // one dialog answer per pass; none: Cancel
    int32_t passes;
    std::vector<std::vector<float>> keys;
  };
  // The first two rows stand on either side of the limit: with a distance of 50, keys 100 apart
  // get one between them and keys 99 apart get none.
  const tesscase cases[] = {
      {"100 apart with 50: one key", {50}, 1, {{0, 0, 0, 8000, 100, 0}, {100, 0, 0, 100, 8000, 4}}},
      {"99 apart: none", {50}, 1, {{0, 0, 0, 0, 0, 0}, {99, 0, 0, 0, 0, 0}}},
      {"25: halves split again on later passes", {25, 25, 25}, 3, {{0, 0, 0, 0, 0, 0}, {0, 100, 0, 8191, 1, 7}}},
      {"Cancel keeps 50", {}, 1, {{0, 0, 0, 10, 20, 30}, {0, 0, 100, 11, 21, 31}, {0, 0, 130, 0, 0, 0}}},
      {"uneven three segments",
       {7, 7},
       2,
       {{1.5f, -2.25f, 3, 1, 2, 3},
        {40, 5, -9, 4000, 5000, 6000},
        {41, 5, -9, 8191, 8191, 8191},
        {-60, 12.5f, 80, 0, 0, 0}}},
  };
  // One line per case: distance, number of passes, then the keys. A case without a queued answer
  // keeps the dialog's 50, so the model is given 50 as well.
  std::ostringstream in;
  for (const tesscase& c : cases) {
    in << (c.distances.empty() ? 50 : c.distances.front()) << " " << c.passes;
    for (const auto& k : c.keys)
      for (float v : k) in << " " << v;
    in << "\n";
  }
  bool ok = false;
  std::ifstream file(qx_test_sourcepath("support/qx_pathtessellate.py"));
  std::stringstream script;
  script << file.rdbuf();
  std::istringstream out(qx_test_python(script.str(), in.str(), &ok));
  ASSERT_TRUE(ok) << out.str();
  play(0);
  for (const tesscase& c : cases) {
    SCOPED_TRACE(c.what);
    qx_tpath* path = makepath(level, c.what, c.keys);
    int32_t index = qx_base_getnbpath(level) - 1;
    std::string counts;
    for (int32_t pass = 0; pass < c.passes; ++pass) {
      if (pass < static_cast<int32_t>(c.distances.size())) hooks.numbers = {c.distances[pass]};
      qx_baseed_pathtessellate(level, index);
      counts += (pass ? " " : "") + std::to_string(qx_path_getnbkey(path));
    }
    std::string line;
    std::getline(out, line);
    // The model's line holds the key count after each pass, a bar, and the final keys, so a
    // failure shows which pass went wrong.
    EXPECT_EQ(counts + " | " + keytext(path), line);
  }
  EXPECT_EQ(hooks.titles.back(), "Distance max");
}

// A path of the user's without a name stays; the new one is the last.
TEST_F(qx_baseed_objects, path_insert_frees_no_path_and_opens_on_the_new_one) {
  // Two paths that the insert might mistake for its own, one without a name and one with the name
  // it gives to new paths. Both have to survive.
  makepath(level, "", {{1, 2, 3, 0, 0, 0}});
  makepath(level, "New path", {{4, 5, 6, 0, 0, 0}});
  qx_tbaseedstate* s = qx_baseed_getstate();
  s->cursormode = 1, s->cursorpos[0] = 7, s->cursorpos[1] = 8, s->cursorpos[2] = 9;
  s->cameraang[0] = 100, s->cameraang[1] = 200, s->cameraang[2] = 300;
  const place w = unitwindow(202, 49);
  idle(2);
  click(w.gx(2), w.gy(14));  // "Animation speed": shows 256
  idle(2);
  for (int i = 0; i < 3; ++i) key(14, 8);
  type("77");
  idle(2);
  close(w);
  play();
  qx_baseed_pathinsert(level);
  stop();
  ASSERT_EQ(qx_base_getnbpath(level), 3);
  EXPECT_STREQ(qx_baseed_pathname(level, 0), "");
  EXPECT_STREQ(qx_baseed_pathname(level, 1), "New path");
  qx_tpath* added = qx_base_getindexedpath(level, 2);
  EXPECT_STREQ(qx_path_getname(added), "New path");
  // The new path starts with one key at the cursor. It takes the camera's first two angles, and
  // the third is 0 although the camera has 300.
  EXPECT_EQ(keytext(added), "7.000,8.000,9.000,100,200,0");
  EXPECT_EQ(qx_path_getanimationspeed(added), 77) << "the dialog opened on the new path";
  EXPECT_EQ(keytext(qx_base_getindexedpath(level, 1)), "4.000,5.000,6.000,0,0,0") << "the earlier \"New path\" stays";
}

TEST_F(qx_baseed_objects, path_keys_insert_delete_and_list_in_key_order) {
  std::vector<std::vector<float>> keys;
  // Eleven keys, so that the list reaches a two-digit number: "Key 10" must follow "Key 9" and not
  // "Key 1".
  for (int32_t k = 0; k < 11; ++k) keys.push_back({static_cast<float>(k), 0, 0, 0, 0, 0});
  qx_tpath* path = makepath(level, "A", keys);
  qx_baseed_getstate()->cursormode = 1;
  const place w = unitwindow(235, 67);
  idle(2);
  close(w);
  play();
  hooks.rows = {11};  // "Key last"
  qx_baseed_pathinsertkey(level, 0);
  stop();
  ASSERT_EQ(qx_path_getnbkey(path), 12);
  EXPECT_EQ(hooks.lists[0][9], "Key 9");
  EXPECT_EQ(hooks.lists[0][10], "Key 10");
  EXPECT_EQ(hooks.lists[0][11], "Key last");
  EXPECT_EQ(hooks.titles[0], "Select path key to insert");
  // Delete down to one key: the command ends by itself.
  play(0);
  // Twelve keys less eleven deletions leaves one. The answers are used up exactly, so the command
  // must stop by itself without asking once more.
  hooks.rows = std::deque<int32_t>(11, 0);
  qx_baseed_pathdeletekey(level, 0);
  EXPECT_EQ(qx_path_getnbkey(path), 1);
  EXPECT_TRUE(hooks.rows.empty());
  hooks.titles.clear();
  qx_baseed_pathdeletekey(level, 0);
  EXPECT_TRUE(hooks.titles.empty()) << "one key: nothing asked";
  // Copy appends a path of the same name; delete removes one.
  qx_baseed_pathcopy(level, 0);
  ASSERT_EQ(qx_base_getnbpath(level), 2);
  EXPECT_STREQ(qx_baseed_pathname(level, 1), "A");
  // Two paths exist, so 2 is out of range for the copy and for the delete below. Each is ignored,
  // and the final delete of index 0 leaves one path.
  qx_baseed_pathcopy(level, 2);
  qx_baseed_pathdelete(level, 2);
  qx_baseed_pathdelete(level, 0);
  EXPECT_EQ(qx_base_getnbpath(level), 1);
}

TEST_F(qx_baseed_objects, path_key_dialog_gadgets_write_the_whole_key) {
  qx_tpath* path = makepath(level, "A", {{12.75f, -3.5f, 0.25f, 10, 20, 30}, {0, 0, 0, 0, 0, 0}});
  struct gadgetcase {
    const char* gadget;
    int32_t ux, uy;
    int32_t erase;
    const char* text;
    std::function<void()> prepare;
    const char* expected;  // key 0 afterwards
  };
  qx_tbase* b = level;
  // An edit in this dialog writes the whole key as shown, with the fractions cut towards zero:
  // 12.75, -3.5, 0.25 become 12, -3, 0 on the first row, although an angle was typed.
  const std::vector<gadgetcase> cases = {
      {"Angx writes the truncated position", 108, 19, 2, "5", {}, "12.000,-3.000,0.000,5,20,30"},
      {"Posy", 2, 31, 2, "-40", {}, "12.000,-40.000,0.000,5,20,30"},
      {"Angz clamped", 108, 43, 2, "9999", {}, "12.000,-40.000,0.000,5,20,8191"},
      {"Goto camera takes all three angles", 56, 55, 0, nullptr,
       [b] {
         qx_base_setcamerapos(b, 1, 2, 3);
         qx_base_setcameraang(b, 4, 5, 6);
       },
       "1.000,2.000,3.000,4,5,6"},
      {"Find floor (y checked apart)", 107, 55, 0, nullptr, {}, "1.000,floor,3.000,4,5,6"},
  };
  for (const gadgetcase& c : cases) {
    SCOPED_TRACE(c.gadget);
    if (c.prepare) c.prepare();
    usegadget(235, 67, c.ux, c.uy, c.erase, c.text, [&] { qx_baseed_pathkeyproperty(level, 0, 0); });
    std::string got = keytext(path);
    // Key 0 is the text up to the first space.
    got = got.substr(0, got.find(' '));
    float p[3];
    int32_t a[3];
    qx_path_getkey(path, 0, &p[0], &p[1], &p[2], &a[0], &a[1], &a[2]);
    // The floor's height is known within a tolerance only. Its y is checked as a number and then
    // replaced by the word, so the rest of the key can be compared as text.
    if (std::string(c.expected).find("floor") != std::string::npos) {
      EXPECT_NEAR(p[1], 100, 2) << "on the room's floor";
      char y[32];
      std::snprintf(y, sizeof y, "%.3f", p[1]);
      got.replace(got.find(y), std::strlen(y), "floor");
    }
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace

// ---- Event boxes ----

namespace {

qx_teventbox* boxat(qx_tbase* level, int32_t i) { return qx_base_getindexedeventbox(level, i); }

TEST_F(qx_baseed_objects, eventbox_insert_copy_and_delete) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  s->cursormode = 1, s->cursorpos[0] = 3, s->cursorpos[1] = 4, s->cursorpos[2] = 5;
  const place w = unitwindow(305, 67);
  idle(2);
  close(w);
  idle(2);
  close(w);
  play();
  qx_baseed_eventboxinsert(level);
  ASSERT_EQ(qx_base_getnbeventbox(level), 1);
  qx_teventbox* b = boxat(level, 0);
  EXPECT_STREQ(qx_eventbox_getname(b), "No_name");
  float p[3];
  qx_eventbox_getfirstpos(b, &p[0], &p[1], &p[2]);
  EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{3, 4, 5}));
  qx_eventbox_getsize(b, &p[0], &p[1], &p[2]);
  // A new box is 100 in each direction.
  EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{100, 100, 100}));
  EXPECT_EQ(qx_eventbox_gettype(b), 0);
  qx_eventbox_setname(b, "door");
  s->cursorpos[0] = 30;
  qx_baseed_eventboxcopy(level, 0);
  stop();
  ASSERT_EQ(qx_base_getnbeventbox(level), 2);
  // A copied box keeps the name of its source, where a copied actor gets a new number. The
  // position comes from the cursor, moved to x 30 before the copy.
  EXPECT_STREQ(qx_eventbox_getname(boxat(level, 1)), "door");
  qx_eventbox_getfirstpos(boxat(level, 1), &p[0], &p[1], &p[2]);
  EXPECT_EQ(p[0], 30);
  EXPECT_LE(remaining(), 1) << "both dialogs opened";
  play(0);
  // Two answers are queued but one call takes one of them, which shows that this delete does not
  // repeat like the actor's.
  hooks.rows = {1, 0};
  qx_baseed_eventboxdelete(level, -1);
  EXPECT_EQ(qx_base_getnbeventbox(level), 1) << "one deletion per call";
  EXPECT_EQ(hooks.titles.back(), "Select eventbox");
  // One box is left, so index 1 equals the count and must delete nothing.
  qx_baseed_eventboxdelete(level, 1);
  EXPECT_EQ(qx_base_getnbeventbox(level), 1);
}

TEST_F(qx_baseed_objects, eventbox_dialog_gadgets_change_the_box) {
  qx_teventbox* made = qx_eventbox_new();
  qx_base_inserteventbox(level, made);
  qx_eventbox_setfirstpos(made, 1.5f, 2.5f, -3.5f);
  qx_eventbox_setsize(made, 10, 12.9f, 14);
  using gadgetcase = gadgetrow<qx_teventbox*>;
  // Turns a getter with three outputs into a vector, so one helper serves both position and size.
  auto three = [](void (*get)(qx_teventbox*, float*, float*, float*), qx_teventbox* b) {
    float v[3];
    get(b, &v[0], &v[1], &v[2]);
    return std::vector<float>(v, v + 3);
  };
  auto angles = [](qx_teventbox* b) {
    int32_t a[3];
    qx_eventbox_getang(b, &a[0], &a[1], &a[2]);
    return std::vector<int32_t>(a, a + 3);
  };
  // Position and size edits write all three values as shown, so 1.5 and -3.5 become 1 and -3, and
  // a size of 12.9 becomes 12. Angles keep -5000 as typed, and their upper limit is 8192, where
  // the actor dialog stops at 8191.
  const std::vector<gadgetcase> cases = {
      {"Name", 2, 2, 7, "gate", {}, [](qx_teventbox* b) { EXPECT_STREQ(qx_eventbox_getname(b), "gate"); }},
      {"Posy drops the other fractions",
       2,
       31,
       1,
       "7",
       {},
       [&](qx_teventbox* b) {
         EXPECT_EQ(three(qx_eventbox_getfirstpos, b), (std::vector<float>{1, 7, -3}));
       }},
      {"Sizex writes the shown 12",
       79,
       19,
       2,
       "20",
       {},
       [&](qx_teventbox* b) {
         EXPECT_EQ(three(qx_eventbox_getsize, b), (std::vector<float>{20, 12, 14}));
       }},
      {"Angx keeps -5000",
       130,
       19,
       1,
       "-5000",
       {},
       [&](qx_teventbox* b) {
         EXPECT_EQ(angles(b), (std::vector<int32_t>{-5000, 0, 0}));
       }},
      {"Angz clamped to 8192",
       130,
       43,
       1,
       "9000",
       {},
       [&](qx_teventbox* b) {
         EXPECT_EQ(angles(b), (std::vector<int32_t>{-5000, 0, 8192}));
       }},
      {"Sphere", 259, 29, 0, nullptr, {}, [](qx_teventbox* b) { EXPECT_EQ(qx_eventbox_gettype(b), 1); }},
      {"Sphere again: cube", 259, 29, 0, nullptr, {}, [](qx_teventbox* b) { EXPECT_EQ(qx_eventbox_gettype(b), 0); }},
      {"Edit field left empty: none",
       259,
       42,
       0,
       nullptr,
       {},
       [](qx_teventbox* b) {
         EXPECT_EQ(hooks.fieldtitle, "Eventbox field");
         EXPECT_EQ(qx_eventbox_getfield(b), nullptr);
       }},
      {"Goto camera", 79, 55, 0, nullptr, [this] { qx_base_setcamerapos(level, 5, 6, 7); },
       [&](qx_teventbox* b) {
         EXPECT_EQ(three(qx_eventbox_getfirstpos, b), (std::vector<float>{5, 6, 7}));
       }},
      {"Find floor",
       130,
       55,
       0,
       nullptr,
       {},
       [&](qx_teventbox* b) { EXPECT_NEAR(three(qx_eventbox_getfirstpos, b)[1], 100, 2); }},
  };
  usegadgets(
      305, 67, cases, [&] { qx_baseed_eventboxproperty(level, 0); }, [&] { return boxat(level, 0); });
}

}  // namespace

// ---- Level-wide commands ----

namespace {

TEST_F(qx_baseed_objects, level_field_edit_and_import_from_a_template) {
  qx_test_hook files("qx_winbox_fileselectcb", filehook);
  play(0);
  qx_baseed_editbasefield(level);
  EXPECT_EQ(hooks.fieldtitle, "Base field");
  EXPECT_EQ(qx_base_getfield(level), nullptr) << "left empty: no field";
  qx_tfield* templates[2] = {qx_field_new(), qx_field_new()};
  // The value of this key is the label of the template in the selector. The second template lacks
  // it and is listed as an empty row.
  qx_field_insertkey(templates[0], "baseed_field", "door", "");
  qx_field_insertkey(templates[0], "locked", "1", "check");
  qx_field_insertkey(templates[1], "other", "2", "");
  qx_tbaseedstate* s = qx_baseed_getstate();
  // The state is lent an array that lives on the stack, so it is put back to null below before the
  // templates are freed.
  s->nbfield = 2, s->field = templates;
  qx_tfield* old = qx_field_new();
  qx_field_insertkey(old, "gone", "1", "");
  qx_base_setfield(level, old);
  // The first import is closed and must keep the old field; the second takes the template at row
  // 0.
  hooks.rows = {-1, 0};
  qx_baseed_importbasefield(level);
  EXPECT_EQ(qx_base_getfield(level), old) << "closed selector";
  qx_baseed_importbasefield(level);
  EXPECT_EQ(hooks.lists.back(), (std::vector<std::string>{"door", ""}));
  qx_tfield* f = qx_base_getfield(level);
  // The import replaces the whole field and does not merge. Both template keys arrive, with their
  // control text, and the old key "gone" has disappeared.
  ASSERT_EQ(qx_field_getnbkey(f), 2);
  EXPECT_STREQ(qx_field_getindexedkeyname(f, 1), "locked");
  EXPECT_STREQ(qx_field_getindexedkeycontrol(f, 1), "check");
  EXPECT_EQ(qx_field_getnamedkeyvalue(f, "gone"), nullptr);
  s->nbfield = 0, s->field = nullptr;
  for (qx_tfield* t : templates) qx_field_free(t);
}

// Cancel stops the optimisations that lose data; the texture reload stops
// without a file; a packed program read replaces the level's, a file that
// does not unpack keeps it, a closed selector drops it.
TEST_F(qx_baseed_objects, level_contents_commands_stop_on_cancel) {
  qx_test_folder folder;
  qx_test_hook files("qx_winbox_fileselectcb", filehook);
  play(0);
  hooks.numbers = {kCancel};
  qx_baseed_optimizeanim(level);
  EXPECT_EQ(hooks.titles.back(), "Minimun frames to optimize");
  // Row 4 chooses the size of 128, and the cancelled colour count that follows must stop the
  // command.
  hooks.rows = {4};
  hooks.numbers = {kCancel};
  qx_baseed_optimizetexture(level);
  EXPECT_EQ(hooks.lists.back().size(), 7u);
  EXPECT_EQ(hooks.lists.back()[4], "Texture size optimization = 128");
  EXPECT_EQ(hooks.titles.back(), "Number of colors");
  std::vector<std::string> said = qx_test_console([&] {
    filesanswered = {};
    qx_baseed_importtexture(level);
  });
  EXPECT_TRUE(said.empty()) << "no file chosen: nothing reloaded, nothing said";
  const std::vector<uint8_t> code = qx_test_bytes("compiled program bytes");
  ASSERT_EQ(qx_packfile_save("prog.kez", "base.kex", code.data(), 0, static_cast<int32_t>(code.size())), 0);
  const std::vector<uint8_t> packed = qx_test_readfile("prog.kez");
  qx_test_writefile("text.kez", qx_test_bytes("a line of text\n"));
  // Copies the level's program bytes out, or gives an empty vector when there is none, so each
  // step below compares contents and not pointers.
  auto stored = [this] {
    int32_t size = 0;
    void* program = nullptr;
    qx_base_getkez(level, &size, &program);
    return program ? std::vector<uint8_t>(static_cast<uint8_t*>(program), static_cast<uint8_t*>(program) + size)
                   : std::vector<uint8_t>{};
  };
  filesanswered = {"prog.kez"};
  qx_baseed_insertkez(level);
  EXPECT_EQ(stored(), packed) << "the packed file stored as it is";
  // A file that is not a packed program is said with why and keeps the
  // program the level has.
  for (const std::string refused : {"missing.kez: No such file or directory", "text.kez: damaged or not a packed file"}) {
    // The part before the colon is the file name to choose; the whole string is the end of the
    // message expected on the console.
    filesanswered = {refused.substr(0, refused.find(':'))};
    said = qx_test_console([&] { qx_baseed_insertkez(level); });
    EXPECT_EQ(qx_test_joined(said), "qx_packfile_load() error: file not read: " + refused);
    EXPECT_EQ(stored(), packed) << refused;
  }
  filesanswered = {};
  qx_baseed_insertkez(level);
  EXPECT_TRUE(stored().empty()) << "a closed selector drops the program";
  filesanswered = {};
  qx_baseed_loadhelpermodel();
  EXPECT_EQ(qx_baseed_gethelpermodel(), nullptr);
}

}  // namespace

// ---- The interactive placement mode ----

namespace {

// Middle-button drags move the actor along the allowed axis; releasing
// moves on to the next allowed one (x unticked: y, z, then y again);
// Escape ends the mode.
TEST_F(qx_baseed_objects, placement_mode_drags_one_allowed_axis_at_a_time) {
  qx_base_insertactor(level, "a", 0, 0, 0, 0, 0, 0, 0);
  qx_actor_setfirstpos(actor(0), 10, 20, 30);
  struct step {
    // Distance the actor is expected to move in this step. The mouse is pushed twice as far, so a
    // motion of 10 moves it by 5.
    int32_t dx;
    bool middle;
    int32_t key;
  };
  // x is not allowed: the mode starts on y.
  const std::vector<step> steps = {{5, true, 0},  {3, true, 0}, {0, false, 0},   {4, true, 0},
                                   {0, false, 0}, {7, true, 0}, {0, false, 'x'}, {0, false, 27}};
  // The mode redraws the editor screen before its loop: the steps start
  // at the loop's first poll, once the view is installed.
  bool middle = false;
  size_t next = 0;
  auto feed = [&] {
    // Polls that come before the mode is running, or after the last step, are ignored. One step is
    // fed per poll.
    if (qx_baseed_geteditmode() != QX_BASEED_EDITING || next >= steps.size()) return;
    const step st = steps[next++];
    if (st.dx) qx_lowdriver_headless_push(QX_INPUT_MOTION, 2 * st.dx, 0);
    // A button event is sent on a change of state alone, so neighbouring steps with the button
    // held form a single drag along one axis.
    if (st.middle != middle) {
      qx_lowdriver_headless_push(st.middle ? QX_INPUT_BUTTONDOWN : QX_INPUT_BUTTONUP, QX_INPUT_MIDDLE);
      middle = st.middle;
    }
    if (st.key) {
      qx_lowdriver_headless_push(QX_INPUT_KEYDOWN, st.key == 27 ? 1 : 0x2D);
      qx_lowdriver_headless_push(QX_INPUT_CHAR, st.key);
      qx_lowdriver_headless_push(QX_INPUT_KEYUP, st.key == 27 ? 1 : 0x2D);
    }
  };
  // More polls are prepared than there are steps, because some pass before the mode's loop begins;
  // the surplus ones return at once.
  for (int32_t i = 0; i < 40; ++i) whenpolled(feed);
  play(0);
  // The mode reaches its object through these functions alone: find by index, read the position
  // and write it. Here they are bound to the actor at index 0.
  qx_baseedplacement p{
      actor(0), [](qx_tbase* l, int32_t i) -> void* { return qx_base_getindexedactor(l, i); }, 0,
      [](void* a, float* v) { qx_actor_getfirstpos(static_cast<qx_tactor*>(a), &v[0], &v[1], &v[2]); },
      [](void* a, const float* v) { qx_actor_setfirstpos(static_cast<qx_tactor*>(a), v[0], v[1], v[2]); }};
  // Mask 6 allows y and z. The mode hands back the object it worked on.
  EXPECT_EQ(qx_baseed_placementmode(level, &p, 6), actor(0));
  EXPECT_EQ(next, steps.size());
  stop();
  // Clears the Escape that ended the mode, so it is not taken as a key press later on.
  qx_keyboard_setlastkey(0);
  // From (10, 20, 30) the first drag gives y 20 + 5 + 3 = 28, the second z 30 + 4 = 34, and the
  // third y 28 + 7 = 35.
  EXPECT_EQ(firstpos(actor(0)), (std::vector<float>{10, 35, 34})) << "y by 5 + 3, z by 4, back on y by 7";
}

}  // namespace
