// qx_wbuilder: the instance and light property windows. They place the
// grid's free-standing instances and its lights in a live level: number
// fields, and fly mode in the level editor's 3D view where dragging with
// both buttons moves (or turns) the record along one axis at a time.
//
// Every change is made at once; the windows have no Ok or Cancel. The level
// editor's camera is what the designer flies; it goes back to the level
// when a window closes.
#include <cstring>

#include "qx_actor.h"
#include "qx_actorrecord.h"
#include "qx_array.h"
#include "qx_base.h"
#include "qx_bitmap.h"
#include "qx_morvatinentry.h"
#include "qx_morvatinrender.h"
#include "qx_scn3d.h"
#include "qx_baseed.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_joystick.h"
#include "qx_keyboard.h"
#include "qx_light.h"
#include "qx_mouse.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_wbuilder.h"
#include "qx_wbuilderchoose.h"
#include "qx_wbuilderdialog.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_wbuilder);
constexpr int32_t kEscape = 27;
constexpr int32_t kposmin = -2147483647, kposmax = 2147483646;

qx_twbuilder& state = *qx_wbuilder_getstate();

int32_t nbinstance() { return state.instance ? qx_xarray_getnbcell(state.instance) : 0; }
qx_twbuilderinstance* instance(int32_t i) {
  return static_cast<qx_twbuilderinstance*>(qx_xarray_getcell(state.instance, i, 0));
}

// What a window edits: an instance (by index, the list may move) or a light.
struct target {
  qx_tbase* level;
  int32_t instance;  // -1 for a light
  int32_t light;
  qx_twbuilderinstance* in() const { return instance >= 0 ? ::instance(instance) : nullptr; }
  qx_tlight* li() const { return instance < 0 ? &state.light[light] : nullptr; }
};

// The instance's actor, only while it lies inside the level's actor list:
// the index is display data, stale once the view is gone.
qx_tactor* instanceactor(const target& t) {
  qx_twbuilderinstance* in = t.in();
  if (!in || in->actor < 0 || in->actor >= qx_base_getnbactor(t.level)) return nullptr;
  return qx_base_getindexedactor(t.level, in->actor);
}

void getpos(const target& t, float* p) {
  if (qx_twbuilderinstance* in = t.in()) p[0] = in->posx, p[1] = in->posy, p[2] = in->posz;
  else p[0] = t.li()->firstx, p[1] = t.li()->firsty, p[2] = t.li()->firstz;
}

// The position into the record (a light: first and current; an instance:
// also its actor's first and current).
void setpos(const target& t, const float* p) {
  if (qx_twbuilderinstance* in = t.in()) {
    in->posx = p[0], in->posy = p[1], in->posz = p[2];
    if (qx_tactor* a = instanceactor(t)) {
      a->firstx = a->x = p[0];
      a->firsty = a->y = p[1];
      a->firstz = a->z = p[2];
    }
    return;
  }
  qx_tlight* l = t.li();
  l->firstx = l->x = p[0];
  l->firsty = l->y = p[1];
  l->firstz = l->z = p[2];
}

void setang(const target& t, const int32_t* a) {
  qx_twbuilderinstance* in = t.in();
  if (!in) return;
  in->angx = a[0], in->angy = a[1], in->angz = a[2];
  if (qx_tactor* ac = instanceactor(t)) {
    ac->firstax = ac->ax = a[0];
    ac->firstay = ac->ay = a[1];
    ac->firstaz = ac->az = a[2];
  }
}

void prepareview(const target& t) {
  if (t.in()) {
    qx_baseed_installdisplay(t.level);
    return;
  }
  qx_wbuilder_installdisplay(t.level);
  qx_base_install(t.level);
  qx_baseed_updatecamera(t.level);
  for (int32_t i = 0; i < qx_base_getnbactor(t.level); ++i)
    if (qx_tactor* a = qx_base_getindexedactor(t.level, i)) qx_actor_setdisplayon(a);
}

void takedownview(const target& t) {
  if (t.in()) {
    qx_baseed_uninstalldisplay(t.level);
    return;
  }
  qx_base_uninstall(t.level);
  qx_wbuilder_uninstalldisplay(t.level);
}

void startview(const target& t) {
  qx_morvatin_installeng3d(0);
  qx_sound_init();
  prepareview(t);
}

void stopview(const target& t) {
  takedownview(t);
  qx_sound_reset();
  qx_eng3d_uninstall();
}

}  // namespace

int32_t qx_wbuilderdialog_nextaxis(int32_t axis, int32_t mask) {
  static const int32_t order[4][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 1, 2}};
  // After x the search starts at y, after y at z; after z or no axis at x.
  const int32_t* o = order[axis == 0 ? 1 : axis == 1 ? 2 : 0];
  for (int32_t k = 0; k < 3; ++k)
    if (mask & (1 << o[k])) return o[k];
  return -1;
}

int32_t qx_wbuilderdialog_stick(int32_t mouse, int32_t joystick) {
  int32_t j = joystick >> 4;
  if (j == -1) j = 0;
  return mouse + j;
}

int32_t qx_wbuilderdialog_decay(int32_t a) {
  a = a > 0 ? a - 1 : a + 1;
  a -= a >> 3;
  return a >= -1 && a <= 1 ? 0 : a;
}

float qx_wbuilderdialog_speedkey(int32_t key, float speed) {
  if (key == '+') return 2.0f * speed + 1.0f;
  if (key == '-') return speed / 2.0f;
  return speed;
}

namespace {

// Fly mode: until Escape. rotate drags angles instead of the position.
void fly(const target& t, int32_t mask, bool rotate) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_keyboard_inkey();
  startview(t);
  int32_t axis = qx_wbuilderdialog_nextaxis(2, mask);
  int32_t pitch = 0, yaw = 0;
  bool dragged = false;
  while (qx_keyboard_getlastkey() != kEscape) {
    // With every key taken and none to come, the mode ends as Escape ends it.
    if (!qx_keyboard_iskeywaiting() && qx_winbox_unanswerable("Fly mode")) break;
    const int32_t key = qx_keyboard_inkey();
    const int32_t dx = qx_mouse_getdeltax(), dy = qx_mouse_getdeltay();
    const bool left = qx_mouse_getleftbutton(), right = qx_mouse_getrightbutton();
    // Both buttons held: the mouse reads the chord as the middle button.
    if (qx_mouse_getmiddlebutton() || (left && right)) {
      if (axis >= 0) {
        if (rotate) {
          qx_twbuilderinstance* in = t.in();
          int32_t a[3] = {in->angx, in->angy, in->angz};
          a[axis] += dx;
          setang(t, a);
        } else {
          float p[3];
          getpos(t, p);
          p[axis] += static_cast<float>(dx);
          setpos(t, p);
        }
      }
      dragged = true;
    } else {
      pitch += qx_wbuilderdialog_stick(dy, qx_joystick_getdeltay(0, 0));
      yaw += qx_wbuilderdialog_stick(dx, qx_joystick_getdeltax(0, 0));
      const float d = qx_driver_getftimer() * s->movespeed / 16.0f;
      const float cx = qx_eng3d_getfcos(s->cameraang[0]), sx = qx_eng3d_getfsin(s->cameraang[0]);
      const float sy = qx_eng3d_getfsin(s->cameraang[1]), cy = qx_eng3d_getfcos(s->cameraang[1]);
      float sign = 0.0f;
      if (left || qx_joystick_getbutton(0, 0)) sign = 1.0f;
      else if (right || qx_joystick_getbutton(0, 1)) sign = -1.0f;
      if (sign != 0.0f) {
        s->camerapos[0] += sign * cx * sy * d;
        s->camerapos[1] -= sign * sx * d;
        s->camerapos[2] -= sign * cx * cy * d;
      } else if (dragged) {
        axis = qx_wbuilderdialog_nextaxis(axis, mask);
        dragged = false;
      }
    }
    s->movespeed = qx_wbuilderdialog_speedkey(key, s->movespeed);
    pitch = qx_wbuilderdialog_decay(pitch);
    yaw = qx_wbuilderdialog_decay(yaw);
    s->cameraang[0] -= pitch;
    s->cameraang[1] -= yaw;
    qx_baseed_updatecamera(t.level);
    qx_baseed_display(t.level);
    qx_eng3d_flush();
    qx_eng3d_clearscreen();
  }
  if (!t.in()) qx_baseed_aquirecamera(t.level);
  stopview(t);
}

// One frame of the level with the grid installed. The level editor's own
// level is shown by the editor's whole screen behind the window (its menu
// bar, its project tree and the 3D view), drawn again: clearing the 3D
// screen for the frame alone would blank the bar and the tree.
void updateview(const target& t) {
  if (t.level == qx_baseed_getptrbase()) {
    qx_morvatinentry_display(1);
    return;
  }
  startview(t);
  qx_eng3d_clearscreen();
  qx_baseed_display(t.level);
  stopview(t);
}

}  // namespace

// The light window's preview: the level with the grid installed.
void qx_wbuilderdialog_preview(qx_tbase* level) { updateview(target{level, -1, 0}); }

namespace {

void gotocamera(const target& t) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_baseed_aquirecamera(t.level);
  setpos(t, s->camerapos);
}

void locate(const target& t) {
  float p[3];
  getpos(t, p);
  qx_tbaseedstate* s = qx_baseed_getstate();
  for (int32_t i = 0; i < 3; ++i) s->camerapos[i] = p[i];
  qx_baseed_updatecamera(t.level);
}

void findfloor(const target& t) {
  qx_twbuilderinstance* in = t.in();
  float ex = in->posx, ey = in->posy + 32768.0f, ez = in->posz, nx, ny, nz;
  if (qx_world3d_testcol3dcylinder(qx_base_getworld3d(t.level), 0, in->posx, in->posy, in->posz, 0.0f, &ex, &ey, &ez,
                                   &nx, &ny, &nz)) {
    float p[3] = {in->posx, ey, in->posz};
    setpos(t, p);
  }
}

const char* modelname(int32_t i) {
  return i >= 0 && i < state.nbmodel && state.model[i] ? qx_scn3d_getname(state.model[i]) : "";
}

// The window's fields, refreshed from the record after every event.
struct fields {
  int32_t pos[3] = {}, ang[3] = {}, radius = 0, mask = 7, alpha = 0;
  char name[512] = {}, model[512] = {};
};

void refresh(const target& t, fields& f) {
  float p[3];
  getpos(t, p);
  for (int32_t i = 0; i < 3; ++i) f.pos[i] = static_cast<int32_t>(p[i]);
  if (qx_twbuilderinstance* in = t.in()) {
    f.ang[0] = in->angx, f.ang[1] = in->angy, f.ang[2] = in->angz;
    qx_str_copy(f.name, in->name);
    qx_str_copy(f.model, modelname(in->model));
  } else {
    f.radius = static_cast<int32_t>(t.li()->radius);
  }
}

constexpr const char* kpos[3] = {"Posx", "Posy", "Posz"};
constexpr const char* kang[3] = {"Angx", "Angy", "Angz"};
constexpr const char* kmove[3] = {"Move x", "Move y", "Move z"};

qx_twbwindow* buildinstance(fields& f) {
  qx_tbitmap* b =
      qx_winbox_windowcreatebitmap("Instance property", 300, 92, 0, qx_winbox_getcolor1(), qx_winbox_getcolor2(),
                                   qx_winbox_getcolor3());
  qx_twbwindow* w = qx_winbox_windowcreate("Instance property", b, nullptr, 0, -1, -1);
  if (!w) {
    qx_bitmap_free(b);
    return nullptr;
  }
  qx_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, f.name, 0);
  qx_winbox_windowcreatecharinputressource(w, "Model", "Model", 2, 14, 64, f.model, 0);
  qx_winbox_windowcreatebuttonressource(w, "Update view", "Update view", nullptr, 2, 26, 0, 0, 0);
  qx_winbox_windowcreatelineressource(w, "Line", "", 2, 39, 298, 0);
  for (int32_t i = 0; i < 3; ++i) {
    qx_winbox_windowcreateintinputressource(w, kpos[i], kpos[i], 2, 44 + 12 * i, 10, kposmin, kposmax, &f.pos[i], 0);
    qx_winbox_windowcreateintinputressource(w, kang[i], kang[i], 74, 44 + 12 * i, 5, 0, 8191, &f.ang[i], 0);
    qx_winbox_windowcreatecheckboxressource(w, kmove[i], kmove[i], 145, 44 + 12 * i, 1 << i, 0, &f.mask, 0);
  }
  qx_winbox_windowcreatebuttonressource(w, "Move", "Move", nullptr, 2, 80, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Rotate", "Rotate", nullptr, 25, 80, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Goto camera", "Goto camera", nullptr, 56, 80, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Find floor", "Find floor", nullptr, 107, 80, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Locate", "Locate", nullptr, 154, 80, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Modelselect", "Model", nullptr, 185, 80, 0, 0, 0);
  return w;
}

qx_twbwindow* buildlight(fields& f, qx_tlight* l) {
  qx_tbitmap* b = qx_winbox_windowcreatebitmap("light property", 300, 84, 0, qx_winbox_getcolor1(),
                                               qx_winbox_getcolor2(), qx_winbox_getcolor3());
  qx_twbwindow* w = qx_winbox_windowcreate("light property", b, nullptr, 0, -1, -1);
  if (!w) {
    qx_bitmap_free(b);
    return nullptr;
  }
  qx_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, l->name, 0);
  qx_winbox_windowcreatebuttonressource(w, "Update view", "Update view", nullptr, 2, 14, 0, 0, 0);
  qx_winbox_windowcreatelineressource(w, "Line", "", 2, 27, 298, 0);
  qx_winbox_windowcreateintinputressource(w, "Radius", "Radius", 2, 32, 5, 0, 32767, &f.radius, 0);
  // The colour gadget edits four ints; the light keeps no alpha, so the
  // first one is a scratch value rather than the float radius before red.
  qx_winbox_windowcreatecolorressource(w, "Color", "Color", 74, 32, &f.alpha, &l->red, &l->green, &l->blue, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Disabled", "Disabled", 196, 32, 0x1, 0, &l->flags, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Project to world", "Project to world", 196, 42, 0x2, 0, &l->flags, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Project to actor", "Project to actor", 196, 52, 0x4, 0, &l->flags, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Project shadow", "Project shadow", 196, 62, 0x8, 0, &l->flags, 0);
  for (int32_t i = 0; i < 3; ++i) {
    qx_winbox_windowcreateintinputressource(w, kpos[i], kpos[i], 2, 44 + 12 * i, 10, kposmin, kposmax, &f.pos[i], 0);
    qx_winbox_windowcreatecheckboxressource(w, kmove[i], kmove[i], 74, 44 + 12 * i, 1 << i, 0, &f.mask, 0);
  }
  qx_winbox_windowcreatebuttonressource(w, "Move", "Move", nullptr, 196, 72, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Goto camera", "Goto camera", nullptr, 219, 72, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Locate", "Locate", nullptr, 270, 72, 0, 0, 0);
  return w;
}

// The model button: the grid's models, the chosen position kept as the
// instance's grid model index (the level's list holds more than the grid's).
void selectmodel(const target& t) {
  const int32_t m = qx_wbuilder_choose("Select model", state.nbmodel, modelname);
  if (m >= 0) t.in()->model = m;
}

void runwindow(const target& t) {
  fields f;
  refresh(t, f);
  qx_twbwindow* w = t.in() ? buildinstance(f) : buildlight(f, t.li());
  if (!w) return;
  for (;;) {
    qx_winbox_windowdisplay(w);
    int32_t x = 0, y = 0;
    if (qx_winbox_windowtest(w, &x, &y) == -1) break;
    float p[3];
    getpos(t, p);
    for (int32_t i = 0; i < 3; ++i)
      if (qx_winbox_windowtestressource(w, kpos[i])) {
        p[i] = static_cast<float>(f.pos[i]);
        setpos(t, p);
      }
    if (qx_twbuilderinstance* in = t.in()) {
      int32_t a[3] = {in->angx, in->angy, in->angz};
      for (int32_t i = 0; i < 3; ++i)
        if (qx_winbox_windowtestressource(w, kang[i])) {
          a[i] = f.ang[i];
          setang(t, a);
        }
      if (qx_winbox_windowtestressource(w, "Name")) qx_str_copy(in->name, f.name);
      if (qx_winbox_windowtestressource(w, "Modelselect")) selectmodel(t);
    } else if (qx_winbox_windowtestressource(w, "Radius")) {
      t.li()->radius = static_cast<float>(f.radius);
    }
    if (qx_winbox_windowtestressource(w, "Move")) fly(t, f.mask, false);
    if (t.in() && qx_winbox_windowtestressource(w, "Rotate")) fly(t, f.mask, true);
    if (qx_winbox_windowtestressource(w, "Goto camera")) gotocamera(t);
    if (t.in() && qx_winbox_windowtestressource(w, "Find floor")) findfloor(t);
    if (qx_winbox_windowtestressource(w, "Locate")) locate(t);
    if (qx_winbox_windowtestressource(w, "Update view")) updateview(t);
    refresh(t, f);
  }
  qx_winbox_windowkill(w);
  qx_baseed_updatecamera(t.level);
}

}  // namespace

void qx_wbuilder_instanceinsert(qx_tbase* level) {
  if (!qx_wbuilder_editionmode()) return;
  const int32_t m = qx_wbuilder_choose("Select model to instance", state.nbmodel, modelname);
  if (m < 0) return;
  qx_baseed_aquirecamera(level);
  const qx_tbaseedstate* s = qx_baseed_getstate();
  if (!state.instance) state.instance = qx_xarray_newarray(sizeof(qx_twbuilderinstance), kSource, __LINE__);
  const int32_t k = nbinstance();
  auto* in = static_cast<qx_twbuilderinstance*>(qx_xarray_insertcellend(state.instance, kSource, __LINE__));
  if (!in) return;
  *in = qx_twbuilderinstance{};
  qx_str_copy(in->name, "wbuilderinstance_name");
  in->model = m;
  in->actor = -1;
  in->posx = s->camerapos[0], in->posy = s->camerapos[1], in->posz = s->camerapos[2];
  in->angy = s->cameraang[1];
  runwindow(target{level, k, -1});
}

void qx_wbuilder_instanceproperty(qx_tbase* level) {
  if (!qx_wbuilder_editionmode()) return;
  const int32_t k =
      qx_wbuilder_choose("Select instance to edit", nbinstance(), [](int32_t i) { return instance(i)->name; });
  if (k >= 0) runwindow(target{level, k, -1});
}

void qx_wbuilder_lightinsert(qx_tbase* level) {
  if (!qx_wbuilder_editionmode()) return;
  for (int32_t k = 0; k < state.nblight; ++k) {
    qx_tlight& l = state.light[k];
    if (l.owner && l.destroy) l.destroy(l.owner);
    l.owner = nullptr;
    l.destroy = nullptr;
  }
  qx_baseed_aquirecamera(level);
  const qx_tbaseedstate* s = qx_baseed_getstate();
  qx_array_insertcell(&state.nblight, reinterpret_cast<void**>(&state.light), sizeof(qx_tlight), state.nblight,
                      kSource, __LINE__);
  qx_tlight& l = state.light[state.nblight - 1];
  l = qx_tlight{};
  qx_str_copy(l.name, "Wbuilder_light");
  l.firstx = l.x = s->camerapos[0];
  l.firsty = l.y = s->camerapos[1];
  l.firstz = l.z = s->camerapos[2];
  l.red = l.green = l.blue = 255;
  l.radius = 1000.0f;
  runwindow(target{level, -1, state.nblight - 1});
}

void qx_wbuilder_lightproperty(qx_tbase* level) {
  if (!qx_wbuilder_editionmode()) return;
  qx_baseed_aquirecamera(level);
  for (;;) {
    const int32_t k =
        qx_wbuilder_choose("Select light", state.nblight, [](int32_t i) { return state.light[i].name; });
    if (k < 0) return;
    runwindow(target{level, -1, k});
  }
}
