// The instance and light property windows under scripted mouse and keys:
// what inserting takes from the level's camera, the fields typed into the
// records, the flag boxes and buttons, the model button's choice, the
// requests without edition mode, and the steps of fly mode one by one.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qx_actor.h"
#include "qx_array.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_light.h"
#include "qx_morvatin.h"
#include "qx_lowdriver_headless.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_test_base.h"
#include "qx_test_builder.h"
#include "qx_test_dialog.h"
#include "qx_test_plugins.h"
#include "qx_wbuilder.h"
#include "qx_wbuilderdialog.h"
#include "qx_xarray.h"

namespace {

struct dialoganswers {
  std::deque<int32_t> rows;  // empty: the chooser is cancelled
  std::vector<std::string> titles;
  std::vector<std::string> requests;
};
dialoganswers answers;

int32_t answerselect() {
  answers.titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  qx_plugin_callbacksetintparameter(1, 0);
  if (answers.rows.empty()) return -1;
  const int32_t row = answers.rows.front();
  answers.rows.pop_front();
  return row;
}

int32_t answerrequest() {
  answers.requests.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  return 0;
}

}  // namespace

class qx_wbuilderdialog : public qx_test_dialog {
 protected:
  std::unique_ptr<qx_test_level> level;
  std::vector<std::unique_ptr<qx_test_hook>> registered;

  void SetUp() override {
    qx_test_dialog::SetUp();
    answers = dialoganswers{};
    level = std::make_unique<qx_test_level>();
    qx_baseed_install();
    qx_wbuilder_install();
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_selectcb", answerselect));
    registered.push_back(std::make_unique<qx_test_hook>("qx_winbox_requestcb", answerrequest));
    s()->flags |= QX_WBUILDER_EDITION;
    for (const char* name : {"crate", "barrel"}) {
      auto** cell = static_cast<qx_tscn3d**>(qx_array_insertcellend(
          &s()->nbmodel, reinterpret_cast<void**>(&s()->model), sizeof(qx_tscn3d*), "test", 0));
      *cell = qx_scn3d_new();
      qx_scn3d_setname(*cell, name);
    }
    s()->instance = qx_xarray_newarray(sizeof(qx_twbuilderinstance), "test", 0);
    qx_base_setcamerapos(level->base, 10.5f, -20.4f, 3.6f);
    qx_base_setcameraang(level->base, 100, 2048, 0);
  }
  void TearDown() override {
    stop();
    qx_wbuilder_uninstall();
    qx_baseed_uninstall();
    registered.clear();
    level.reset();
    qx_test_dialog::TearDown();
  }
  static qx_twbuilder* s() { return qx_wbuilder_getstate(); }
  static qx_twbuilderinstance* instance(int32_t i) {
    return static_cast<qx_twbuilderinstance*>(qx_xarray_getcell(s()->instance, i, 0));
  }
  static int32_t nbinstance() { return qx_xarray_getnbcell(s()->instance); }

  // The windows are centred: 300 x 92 and 300 x 84 units.
  static place instancewindow() { return unitwindow(300, 92); }
  static place lightwindow() { return unitwindow(300, 84); }
  // The close box acts on the press: the script ends with it.
  void lastclose(const place& p) { press(p.closex, p.closey); }
  // Closes the window at the end of the script, plays it through an
  // instance insertion and gives the inserted instance (null when none).
  qx_twbuilderinstance* insertplayed(const place& p) {
    lastclose(p);
    play();
    qx_wbuilder_instanceinsert(level->base);
    EXPECT_EQ(remaining(), 0);
    EXPECT_EQ(nbinstance(), 1);
    return nbinstance() == 1 ? instance(0) : nullptr;
  }
  void viewsettings() {
    qx_field_insertkey(level->settings, "morvatin_viewmode", "1", "");
    qx_field_insertkey(level->settings, "render_facebuffer", "4358", "");
  }
  // "Move", then in fly mode both buttons down together with a move of 30
  // right (the poll halves relative motion): the drag. The right button
  // comes up first and the left one flies for the frames given more, then
  // comes up too (the axis moves on); during runs while still flying, then
  // Escape.
  void dragandfly(const place& p, int32_t flyframes, std::function<void()> during = nullptr) {
    click(p.gx(2), p.gy(80));
    idle(2);
    whenpolled([] {
      qx_lowdriver_headless_push(QX_INPUT_BUTTONDOWN, QX_INPUT_LEFT);
      qx_lowdriver_headless_push(QX_INPUT_BUTTONDOWN, QX_INPUT_RIGHT);
      qx_lowdriver_headless_push(QX_INPUT_MOTION, 60, 0);
    });
    idle(3);
    whenpolled([] { qx_lowdriver_headless_push(QX_INPUT_BUTTONUP, QX_INPUT_RIGHT); });
    idle(flyframes);
    whenpolled([] { qx_lowdriver_headless_push(QX_INPUT_BUTTONUP, QX_INPUT_LEFT); });
    if (during) whenpolled(during);
    key(0x01, 27);
    idle(2);
  }
  // Clicks a number field and types the value into it.
  void typefield(const place& p, int32_t ux, int32_t uy, const char* value) {
    click(p.gx(ux), p.gy(uy));
    for (int32_t k = 0; k < 12; ++k) key(0x0E, 8);
    type(value);
  }
};

TEST_F(qx_wbuilderdialog, every_dialog_asks_for_edition_mode) {
  s()->flags = 0;
  qx_wbuilder_instanceinsert(level->base);
  qx_wbuilder_instanceproperty(level->base);
  qx_wbuilder_lightinsert(level->base);
  qx_wbuilder_lightproperty(level->base);
  EXPECT_EQ(answers.requests, std::vector<std::string>(4, "World builder must be in edition mode!"));
  EXPECT_TRUE(answers.titles.empty());
  EXPECT_EQ(nbinstance(), 0);
  EXPECT_EQ(s()->nblight, 0);
}

TEST_F(qx_wbuilderdialog, cancelled_choosers_change_nothing) {
  qx_wbuilder_instanceinsert(level->base);
  qx_wbuilder_instanceproperty(level->base);
  qx_wbuilder_lightproperty(level->base);
  EXPECT_EQ(answers.titles, (std::vector<std::string>{"Select model to instance", "Select instance to edit",
                                                      "Select light"}));
  EXPECT_EQ(nbinstance(), 0);
  EXPECT_EQ(s()->nblight, 0);
}

TEST_F(qx_wbuilderdialog, an_inserted_instance_stands_at_the_camera_and_takes_typed_fields) {
  const place p = instancewindow();
  answers.rows = {1, 0};
  // Posz typed, Angx typed, the model button choosing the first grid model,
  // then the close box.
  typefield(p, 2, 68, "-700");
  typefield(p, 74, 44, "9000");  // above the field's limit: 8191
  clickat([&](int32_t* x, int32_t* y) { *x = p.gx(185), *y = p.gy(80); });
  qx_twbuilderinstance* in = insertplayed(p);
  ASSERT_NE(in, nullptr);
  EXPECT_STREQ(in->name, "wbuilderinstance_name");
  EXPECT_FLOAT_EQ(in->posx, 10.5f);
  EXPECT_FLOAT_EQ(in->posy, -20.4f);
  EXPECT_FLOAT_EQ(in->posz, -700.0f);
  EXPECT_EQ(in->angx, 8191);
  EXPECT_EQ(in->angy, 2048);
  EXPECT_EQ(in->angz, 0);
  // "Select model to instance" chose barrel, the model button crate.
  EXPECT_EQ(answers.titles, (std::vector<std::string>{"Select model to instance", "Select model"}));
  EXPECT_EQ(in->model, 0);
  // The level editor's camera goes back to the level.
  float x, y, z;
  qx_base_getcamerapos(level->base, &x, &y, &z);
  EXPECT_FLOAT_EQ(x, 10.5f);
  EXPECT_FLOAT_EQ(z, 3.6f);
}

TEST_F(qx_wbuilderdialog, a_cancelled_model_choice_keeps_the_model) {
  const place p = instancewindow();
  answers.rows = {1};
  clickat([&](int32_t* x, int32_t* y) { *x = p.gx(185), *y = p.gy(80); });
  qx_twbuilderinstance* in = insertplayed(p);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->model, 1);
}

TEST_F(qx_wbuilderdialog, goto_camera_and_locate) {
  const place p = instancewindow();
  answers.rows = {0};
  // The level's camera moved meanwhile: Goto camera brings the instance
  // there; Find floor over empty space leaves it; Locate after a typed Posx brings the camera to the instance.
  whenpolled([&] { qx_base_setcamerapos(level->base, 100.0f, 200.0f, 300.0f); });
  click(p.gx(56), p.gy(80));
  click(p.gx(107), p.gy(80));  // Find floor: nothing below in the empty world
  typefield(p, 2, 44, "50");
  click(p.gx(154), p.gy(80));
  qx_twbuilderinstance* in = insertplayed(p);
  ASSERT_NE(in, nullptr);
  EXPECT_FLOAT_EQ(in->posx, 50.0f);
  EXPECT_FLOAT_EQ(in->posy, 200.0f);
  EXPECT_FLOAT_EQ(in->posz, 300.0f);
  float x, y, z;
  qx_base_getcamerapos(level->base, &x, &y, &z);
  EXPECT_FLOAT_EQ(x, 50.0f);
  EXPECT_FLOAT_EQ(y, 200.0f);
  EXPECT_FLOAT_EQ(z, 300.0f);
}

// "Find floor" in a world generated from a grid: 3 x 3 blocks of 256 with
// their corner block centred at (1000, 64, -2000), floors and ceilings
// shown, the ceilings 16 eighths above their floors, the middle block's
// floor raised 12 eighths (to y = 64 - 12 x 32). The level's settings hold
// the engine's option defaults, as a running engine's do (the generation's
// conversion scales by "importer_scale"). An instance inserted under a
// ceiling drops onto the floor below it; outside the grid it stays.
TEST_F(qx_wbuilderdialog, find_floor_lands_on_the_generated_floor_below) {
  for (int32_t i = 0; i < qx_morvatin_getnboption(); ++i) {
    const char *name, *value, *control;
    qx_morvatin_getoption(i, &name, &value, &control);
    if (!qx_field_getnamedkeyvalue(level->settings, name)) qx_field_insertkey(level->settings, name, value, control);
  }
  qx_test_wbuildergrid(3, 3, 256, 1000, 64, -2000);
  for (int32_t i = 0; i < 9; ++i) {
    s()->block[i].flags = QX_WBUILDERBLOCK_SHOWCEIL | QX_WBUILDERBLOCK_SHOWFLOOR;
    s()->block[i].ceilheight = 16;
  }
  qx_wbuilder_getblock(1, 1)->floorheight = 12;
  qx_test_console([&] { qx_wbuilder_generate(level->base); });
  struct row {
    const char* where;
    float x, y, z;  // the camera, where the instance is inserted
    float floor;    // the y it ends at
  };
  const row rows[] = {
      {"middle block, raised floor", 1266.0f, -700.0f, -1724.0f, 64.0f - 12 * 32},
      {"corner block", 950.0f, -300.0f, -1930.0f, 64.0f},
      {"outside the grid", 3000.0f, -300.0f, 0.0f, -300.0f},
  };
  const place p = instancewindow();
  for (const row& r : rows) {
    SCOPED_TRACE(r.where);
    qx_base_setcamerapos(level->base, r.x, r.y, r.z);
    answers.rows = {0};
    release(5, 5);  // the button the last row's close box left down
    click(p.gx(107), p.gy(80));
    lastclose(p);
    play();
    qx_wbuilder_instanceinsert(level->base);
    EXPECT_EQ(remaining(), 0);
    stop();
    ASSERT_GE(nbinstance(), 1);
    const qx_twbuilderinstance* in = instance(nbinstance() - 1);
    EXPECT_FLOAT_EQ(in->posx, r.x);
    EXPECT_NEAR(in->posy, r.floor, 0.01f);
    EXPECT_FLOAT_EQ(in->posz, r.z);
  }
}

// A drag with both buttons in fly mode moves the instance along the ticked
// axis only, with the actor that shows it in the view (an index left stale
// before the view is installed is replaced by the view's own).
TEST_F(qx_wbuilderdialog, a_drag_with_only_move_z_changes_only_z) {
  viewsettings();
  const place p = instancewindow();
  answers.rows = {0};
  click(p.gx(145), p.gy(44));  // Move x off
  click(p.gx(145), p.gy(56));  // Move y off
  whenpolled([&] { instance(0)->actor = 5; });
  // While flying the view shows the instance as an actor of the level,
  // which the drag moves with the record.
  dragandfly(p, 0, [this] {
    const int32_t a = instance(0)->actor;
    ASSERT_GE(a, 0);
    ASSERT_LT(a, qx_base_getnbactor(level->base));
    const qx_tactor* actor = qx_base_getindexedactor(level->base, a);
    EXPECT_FLOAT_EQ(actor->z, 3.6f + 30.0f);
    EXPECT_FLOAT_EQ(actor->firstz, 3.6f + 30.0f);
  });
  qx_twbuilderinstance* in = insertplayed(p);
  ASSERT_NE(in, nullptr);
  EXPECT_FLOAT_EQ(in->posx, 10.5f);
  EXPECT_FLOAT_EQ(in->posy, -20.4f);
  EXPECT_FLOAT_EQ(in->posz, 3.6f + 30.0f);
}

// With no axis ticked a drag moves nothing, while flying with the left
// button still moves the camera; the window hands the flown camera back to
// the level when it closes.
TEST_F(qx_wbuilderdialog, with_no_axis_ticked_only_the_camera_flies) {
  viewsettings();
  qx_sys_forcetimer(20.0f);
  const place p = instancewindow();
  answers.rows = {0};
  for (int32_t uy : {44, 56, 68}) click(p.gx(145), p.gy(uy));  // Move x, y, z off
  dragandfly(p, 5);
  qx_twbuilderinstance* in = insertplayed(p);
  ASSERT_NE(in, nullptr);
  EXPECT_FLOAT_EQ(in->posx, 10.5f);
  EXPECT_FLOAT_EQ(in->posy, -20.4f);
  EXPECT_FLOAT_EQ(in->posz, 3.6f);
  float x, y, z;
  qx_base_getcamerapos(level->base, &x, &y, &z);
  EXPECT_GT(x, 10.5f + 1.0f) << "the camera flew along its view (yaw a quarter turn)";
}

TEST_F(qx_wbuilderdialog, an_inserted_light_and_its_flag_boxes) {
  static int32_t destroyed;
  destroyed = 0;
  qx_array_create(&s()->nblight, reinterpret_cast<void**>(&s()->light), sizeof(qx_tlight), 1, "test", 0);
  qx_str_copy(s()->light[0].name, "old");
  s()->light[0].owner = &destroyed;
  s()->light[0].destroy = [](void*) { ++destroyed; };
  // The colour dialog answers alpha 1, red 2, green 3, blue 4.
  qx_test_hook colour("qx_winbox_selectcolorcb", +[]() -> int32_t {
    for (int32_t k = 0; k < 4; ++k) *static_cast<int32_t*>(qx_plugin_callbackgetvoidparameter(k)) = k + 1;
    return 0;
  });
  const place p = lightwindow();
  click(p.gx(196), p.gy(32));  // Disabled
  click(p.gx(196), p.gy(62));  // Project shadow
  typefield(p, 2, 32, "40000");  // above the limit: 32767
  typefield(p, 2, 56, "12");
  click(p.gx(74), p.gy(32));  // Color
  lastclose(p);
  play();
  qx_wbuilder_lightinsert(level->base);
  EXPECT_EQ(remaining(), 0);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(s()->light[0].owner, nullptr);
  ASSERT_EQ(s()->nblight, 2);
  const qx_tlight& l = s()->light[1];
  EXPECT_STREQ(l.name, "Wbuilder_light");
  EXPECT_EQ(l.flags, 0x9);
  EXPECT_EQ(l.red, 2);
  EXPECT_EQ(l.green, 3);
  EXPECT_EQ(l.blue, 4);
  EXPECT_FLOAT_EQ(l.radius, 32767.0f);
  EXPECT_FLOAT_EQ(l.firstx, 10.5f);
  EXPECT_FLOAT_EQ(l.x, 10.5f);
  EXPECT_FLOAT_EQ(l.firsty, 12.0f);
  EXPECT_FLOAT_EQ(l.y, 12.0f);
  EXPECT_FLOAT_EQ(l.firstz, 3.6f);
  EXPECT_FLOAT_EQ(l.z, 3.6f);
}

TEST_F(qx_wbuilderdialog, light_property_shows_the_list_again_after_each_window) {
  qx_array_create(&s()->nblight, reinterpret_cast<void**>(&s()->light), sizeof(qx_tlight), 2, "test", 0);
  qx_str_copy(s()->light[0].name, "l0");
  qx_str_copy(s()->light[1].name, "l1");
  const place p = lightwindow();
  answers.rows = {1, 0};
  click(p.gx(196), p.gy(42));  // Project to world on l1
  close(p);
  lastclose(p);
  play();
  qx_wbuilder_lightproperty(level->base);
  EXPECT_EQ(remaining(), 0);
  EXPECT_EQ(answers.titles, std::vector<std::string>(3, "Select light"));
  EXPECT_EQ(s()->light[1].flags, 0x2);
  EXPECT_EQ(s()->light[0].flags, 0);
}

// Fly mode's steps: which axis a finished drag moves on to, the joystick's
// share, the decay of the turn accumulators and the speed keys.
TEST(qx_wbuilderdialogsteps, next_axis) {
  struct row {
    int32_t axis, mask, next;
  } rows[] = {
      {0, 7, 1}, {1, 7, 2}, {2, 7, 0}, {-1, 7, 0}, {0, 1, 0}, {0, 4, 2}, {1, 1, 0},
      {1, 2, 1}, {2, 6, 1}, {-1, 4, 2}, {0, 0, -1}, {-1, 0, -1}, {2, 2, 1},
  };
  for (const row& r : rows)
    EXPECT_EQ(qx_wbuilderdialog_nextaxis(r.axis, r.mask), r.next) << r.axis << " " << r.mask;
}

TEST(qx_wbuilderdialogsteps, joystick_decay_and_speed) {
  EXPECT_EQ(qx_wbuilderdialog_stick(3, 32), 5);
  EXPECT_EQ(qx_wbuilderdialog_stick(3, -1), 3);   // -1 >> 4 is -1: counts 0
  EXPECT_EQ(qx_wbuilderdialog_stick(3, -17), 1);  // -17 >> 4 is -2
  struct row {
    int32_t in, out;
  } decays[] = {{0, 0}, {1, 0}, {-1, 0}, {2, 0}, {3, 2}, {-3, 0}, {17, 14}, {-17, -14}, {100, 87}, {-100, -86}};
  for (const row& r : decays) EXPECT_EQ(qx_wbuilderdialog_decay(r.in), r.out) << r.in;
  float speed = 1.0f;
  for (int32_t i = 0; i < 3; ++i) speed = qx_wbuilderdialog_speedkey('+', speed);
  EXPECT_FLOAT_EQ(speed, 15.0f);
  EXPECT_FLOAT_EQ(qx_wbuilderdialog_speedkey('-', speed), 7.5f);
  EXPECT_FLOAT_EQ(qx_wbuilderdialog_speedkey('a', speed), 15.0f);
}
