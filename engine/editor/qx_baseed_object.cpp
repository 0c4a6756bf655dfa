// qx_baseed_object: what every object kind's editing shares: the choice of
// an object by name, the standard placement actions (camera, floor, casts),
// the placement point of new objects, new actor names, the property dialog
// skeleton and the interactive placement mode.
#include <cstdio>
#include <string>

#include "qx_actor.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedobject.h"
#include "qx_baseedwork.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_keyboard.h"
#include "qx_morvatinentry.h"
#include "qx_morvatinrender.h"
#include "qx_mouse.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"

namespace {

// Turns the editor's camera, cursor and mouse input into points, names and edits shared by the
// commands of the object kinds. Positions come from sweeping a thin cylinder through the level's
// world, along the view or down to the floor, with fallbacks when nothing is hit. The dialog
// helpers bind caller-owned variables to window inputs; callers loop on the wait step and query
// the inputs after it. The placement mode reaches its object through fetch, get and set callbacks,
// and steers the camera held in the shared editor state, copying it to the level on each pass.
enum { kEscape = 27 };

// Sweeps a cylinder of radius 1 from q to e against the level's world; the
// contact in hit.
int32_t sweep(qx_tbase* level, const float* q, float ex, float ey, float ez, float* hit) {
  float nx = 0, ny = 0, nz = 0;
  // The end point is passed by address and comes back as the contact, so hit is written only when
  // something was struck. The normal is required by the call but dropped here.
  if (!qx_world3d_testcol3dcylinder(qx_base_getworld3d(level), 0, q[0], q[1], q[2], 1.0f, &ex, &ey, &ez, &nx, &ny, &nz))
    return 0;
  hit[0] = ex, hit[1] = ey, hit[2] = ez;
  return 1;
}

}  // namespace

// ---- Choosing an object ----

int32_t qx_baseed_choose(const char* title, int32_t count, const char* (*name)(qx_tbase*, int32_t), qx_tbase* level) {
  // Entries are added in index order, so the selected row is the object's index. Callers must
  // range-check the result before using it.
  for (int32_t i = 0; i < count; ++i) qx_winbox_addselect(0, name(level, i), 0);
  return qx_winbox_select(title, nullptr, nullptr, -1, -1, 1);
}

const char* qx_baseed_actorname(qx_tbase* level, int32_t index) {
  return qx_actor_getname(qx_base_getindexedactor(level, index));
}
const char* qx_baseed_modelname(qx_tbase* level, int32_t index) {
  return qx_model_getname(qx_base_getindexedmodel(level, index));
}

// ---- Standard actions ----

int32_t qx_baseed_findfloor(qx_tbase* level, const float* p, float* out) {
  // Down is +y: from y = -50 the sweep ends at y = 32718. Only the height is taken from the
  // contact; x and z stay exactly those of p, and out is untouched on a miss.
  float hit[3];
  if (!sweep(level, p, p[0], p[1] + 32768.0f, p[2], hit)) return 0;
  out[0] = p[0], out[1] = hit[1], out[2] = p[2];
  return 1;
}

int32_t qx_baseed_viewcast(qx_tbase* level, float* out) {
  const qx_tbaseedstate* s = qx_baseed_getstate();
  const float* q = s->camerapos;
  // Angle 0 for both looks along -z. A positive ax raises the view, which lowers y, and its cosine
  // shortens the horizontal part so the ray keeps its length of 32767.
  int32_t ax = s->cameraang[0], ay = s->cameraang[1];
  float cx = qx_eng3d_getfcos(ax);
  return sweep(level, q, q[0] + 32767.0f * qx_eng3d_getfsin(ay) * cx, q[1] - 32767.0f * qx_eng3d_getfsin(ax),
               q[2] - 32767.0f * qx_eng3d_getfcos(ay) * cx, out);
}

int32_t qx_baseed_cursorcast(qx_tbase* level, float* out) {
  const qx_tbaseedstate* s = qx_baseed_getstate();
  // With the cursor active its stored position is the answer and no sweep is made; otherwise this
  // can fail and leave out unwritten.
  if (s->cursormode != 1) return qx_baseed_viewcast(level, out);
  for (int i = 0; i < 3; ++i) out[i] = s->cursorpos[i];
  return 1;
}

// Tries the view ray, then the floor under the camera, and last a point ahead in open space, so
// out is filled in every case.
void qx_baseed_castpoint(qx_tbase* level, float* out) {
  if (qx_baseed_viewcast(level, out)) return;
  const float* q = qx_baseed_getstate()->camerapos;
  if (qx_baseed_findfloor(level, q, out)) return;
  qx_baseed_aheadpoint(out);
}

void qx_baseed_aheadpoint(float* out) {
  const qx_tbaseedstate* s = qx_baseed_getstate();
  const float* q = s->camerapos;
  const int32_t ax = s->cameraang[0], ay = s->cameraang[1];
  // The distance grows with the move speed: at speed 4 the point lies 64 units ahead, or at z - 64
  // with both angles 0.
  const float d = 16.0f * s->movespeed, cx = qx_eng3d_getfcos(ax);
  out[0] = q[0] + d * qx_eng3d_getfsin(ay) * cx;
  out[1] = q[1] - d * qx_eng3d_getfsin(ax);
  out[2] = q[2] - d * qx_eng3d_getfcos(ay) * cx;
}

// Unlike qx_baseed_cursorcast this cannot fail, because the cast falls back to a point ahead of
// the camera. New objects can therefore use the result unchecked.
void qx_baseed_placementpoint(qx_tbase* level, float* out) {
  const qx_tbaseedstate* s = qx_baseed_getstate();
  if (s->cursormode == 1) {
    for (int i = 0; i < 3; ++i) out[i] = s->cursorpos[i];
    return;
  }
  qx_baseed_castpoint(level, out);
}

void qx_baseed_gotocamera(qx_tbase* level, float* out) {
  // Must come before the copy, which reads the camera from the shared state.
  qx_baseed_aquirecamera(level);
  for (int i = 0; i < 3; ++i) out[i] = qx_baseed_getstate()->camerapos[i];
}

// Writes the camera position to both the editor state and the level. Setting the level alone would
// not last, since the placement mode copies the state over it.
void qx_baseed_locate(qx_tbase* level, const float* p) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  for (int i = 0; i < 3; ++i) s->camerapos[i] = p[i];
  qx_base_setcamerapos(level, p[0], p[1], p[2]);
}

void qx_baseed_newactorname(qx_tbase* level, const char* model, char* out) {
  // All 0 .. 65535 taken: the last one is used although it exists.
  for (int32_t k = 0; k <= 65535; ++k) {
    // out must hold 512 bytes. Cutting the model name to 500 characters leaves room for five
    // digits and the terminator. With crate0 and crate1 taken, "crate" yields crate2.
    std::snprintf(out, 512, "%.500s%d", model, k);
    if (!qx_base_getnamedactor(level, out)) return;
  }
}

qx_tfield* qx_baseed_fieldeditor(qx_tfield* field, const char* title) {
  // The help tree has to stay open while the field window uses it, so it is closed only after the
  // editing call returns.
  qx_ttreeselect* help = qx_winbox_texteditorcreatetreeselect(nullptr);
  qx_tfield* edited = qx_winbox_field(field, title, help, -1, -1);
  qx_winbox_closetreeselect(help);
  return edited;
}

// Frees a field that has no keys and neither a text nor a graph editor, and returns null for it.
// The caller must replace its own pointer with the result, as the old one may be gone.
qx_tfield* qx_baseed_keepfield(qx_tfield* field) {
  if (field && qx_field_getnbkey(field) == 0 && !qx_field_gettexteditor(field) && !qx_field_getgrapheditor(field)) {
    qx_field_free(field);
    return nullptr;
  }
  return field;
}

qx_tfield* qx_baseed_templatefield(int32_t index) {
  qx_tfield* source = qx_baseed_getindexedfield(index);
  if (!source) return nullptr;
  // Builds a separate field, so edits to the new object's keys are not made on the template. Only
  // keys are copied, with name, value and control; text and graph editors are not carried over.
  qx_tfield* f = qx_field_new();
  for (int32_t k = 0, n = qx_field_getnbkey(source); k < n; ++k)
    qx_field_insertkey(f, qx_field_getindexedkeyname(source, k), qx_field_getindexedkeyvalue(source, k),
                       qx_field_getindexedkeycontrol(source, k));
  return f;
}

int32_t qx_baseed_choosetemplate() {
  qx_tbaseedstate* s = qx_baseed_getstate();
  for (int32_t i = 0; i < s->nbfield; ++i) {
    const char* name = qx_field_getnamedkeyvalue(s->field[i], "baseed_field");
    // A template without the naming key is still listed, as a blank row, so that row numbers keep
    // matching field indices.
    qx_winbox_addselect(0, name ? name : "", 0);
  }
  return qx_winbox_select("Select field", nullptr, nullptr, -1, -1, 1);
}

// ---- The dialog skeleton ----

qx_twbwindow* qx_baseed_dialogopen(const char* title, int32_t w, int32_t h) {
  qx_tbitmap* content = qx_winbox_windowcreatebitmap(title, w, h, 0, 1, 2, 3);
  if (!content) return nullptr;
  return qx_winbox_windowcreate(title, content, nullptr, 0, -1, -1);
}

int32_t qx_baseed_dialogwait(qx_twbwindow* window) {
  qx_winbox_windowdisplay(window);
  int32_t x = 0, y = 0;
  // One pass of the dialog loop: nonzero means carry on and query the inputs, zero means the
  // window reported -1 and the loop should end. The mouse position is not used.
  return qx_winbox_windowtest(window, &x, &y) != -1;
}

void qx_baseed_dialogredraw(qx_twbwindow* window) {
  qx_morvatinentry_display(1);
  qx_winbox_windowrefresh(window);
}

namespace {
// These texts are both label and resource name. qx_baseed_dialogtestaxes looks inputs up by them,
// so creation and testing must share the same strings.
const char* const kposnames[3] = {"Posx", "Posy", "Posz"};
const char* const kangnames[3] = {"Angx", "Angy", "Angz"};
const char* const kmovenames[3] = {"Move x", "Move y", "Move z"};
}  // namespace

// Each input is bound to an element of pos by address, so the array must outlive the window. Rows
// are 12 units apart, as in the two functions below.
void qx_baseed_dialogposinputs(qx_twbwindow* window, int32_t x, int32_t y, int32_t* pos) {
  for (int i = 0; i < 3; ++i)
    qx_winbox_windowcreateintinputressource(window, kposnames[i], kposnames[i], x, y + 12 * i, 10, -2147483647,
                                            2147483646, &pos[i], 0);
}
void qx_baseed_dialoganginputs(qx_twbwindow* window, int32_t x, int32_t y, int32_t* ang) {
  for (int i = 0; i < 3; ++i)
    qx_winbox_windowcreateintinputressource(window, kangnames[i], kangnames[i], x, y + 12 * i, 5, 0, 8191, &ang[i], 0);
}
// All three boxes share one mask: x is bit 1, y is 2, z is 4, so 5 means x and z.
// qx_baseed_nextaxis reads the same bits.
void qx_baseed_dialogmoveboxes(qx_twbwindow* window, int32_t x, int32_t y, int32_t* mask) {
  for (int i = 0; i < 3; ++i)
    qx_winbox_windowcreatecheckboxressource(window, kmovenames[i], kmovenames[i], x, y + 12 * i, 1 << i, 0, mask, 0);
}
// Returns the touched axes as bits, testing all three inputs rather than stopping at the first.
int32_t qx_baseed_dialogtestaxes(qx_twbwindow* window, bool angles) {
  int32_t used = 0;
  for (int i = 0; i < 3; ++i)
    if (qx_winbox_windowtestressource(window, angles ? kangnames[i] : kposnames[i])) used |= 1 << i;
  return used;
}

// ---- The interactive placement mode ----

int32_t qx_baseed_nextaxis(int32_t mask, int32_t axis) {
  // Searches cyclically from the axis after the current one. With mask 5, axis 0 skips y and gives
  // 2, and axis 2 wraps to 0. The third step returns to the axis itself, which covers a single
  // ticked box; an empty mask gives -1.
  for (int32_t k = 1; k <= 3; ++k) {
    int32_t a = axis < 0 ? k - 1 : (axis + k) % 3;
    if (mask & (1 << a)) return a;
  }
  return -1;
}

namespace {

// The placement mode's hint line: what the middle button drags now.
std::string hint(const qx_baseedplacement* p, int32_t axis) {
  std::string dragged = p->single ? std::string("the value")
                        : axis < 0 ? std::string("nothing (no axis ticked)")
                                   : std::string("along ") + static_cast<char>('x' + axis) + " (keys x, y, z)";
  return "Middle button drags " + dragged +
         "; mouse turns, left button forward, right back; + and - speed. Escape ends.";
}

}  // namespace

void* qx_baseed_placementmode(qx_tbase* level, qx_baseedplacement* p, int32_t mask) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_morvatinentry_display(1);
  // A key is read before the loop because the loop condition looks at the last key before the body
  // reads one.
  qx_keyboard_inkey();
  qx_morvatin_installeng3d(0);
  qx_sound_init();
  qx_baseed_installdisplay(level);
  void* object = p->fetch(level, p->index);
  int32_t yaw = 0, pitch = 0;
  int32_t axis = qx_baseed_nextaxis(mask, -1);
  bool dragging = false;
  while (qx_keyboard_getlastkey() != kEscape) {
    // With every key taken and none to come, the mode ends as Escape ends it.
    if (!qx_keyboard_iskeywaiting() && qx_winbox_unanswerable("Placement")) break;
    int32_t key = qx_keyboard_inkey();
    // Only ticked axes can be picked by key, in either case. Clearing dragging cancels a pending
    // advance, which would otherwise step past the axis just chosen.
    for (int32_t a = 0; a < 3; ++a)
      if ((key == 'x' + a || key == 'X' + a) && (mask & (1 << a))) axis = a, dragging = false;
    float sp = s->movespeed, ft = qx_driver_getftimer();
    int32_t dx = qx_mouse_getdeltax(), dy = qx_mouse_getdeltay();
    if (qx_mouse_getmiddlebutton()) {
      dragging = true;
      // A single value lives in component 0 whatever the mask says. For the rest, axis -1 means
      // nothing is ticked and the drag has no effect.
      int32_t dragged = p->single ? 0 : axis;
      if (dragged >= 0 && object) {
        float v[3];
        // Reads the object afresh on each pass and adds the horizontal mouse movement, one unit
        // per count; the other components are written back as read.
        p->get(object, v);
        v[dragged] += static_cast<float>(dx);
        p->set(object, v);
      }
    } else {
      // Mouse movement feeds a turning speed rather than the angle itself. Damping below runs on
      // every pass, so the camera can coast on while the middle button drags.
      yaw += dx;
      pitch += dy;
      if (qx_mouse_getleftbutton()) {
        // Negative local z is forward. With speed 4 and a frame timer of 16 the step is 4 * 16 *
        // 0.0625 = 4 units.
        qx_baseed_translate(s->camerapos, s->cameraang, 0, 0, -sp * ft * 0.0625f);
      } else if (qx_mouse_getrightbutton()) {
        qx_baseed_translate(s->camerapos, s->cameraang, 0, 0, sp * ft * 0.0625f);
      } else if (dragging) {
        dragging = false;
        // Letting go of the middle button moves on to the next ticked axis, so repeated drags run
        // through x, y, z. The advance waits while the left or right button is held.
        axis = qx_baseed_nextaxis(mask, axis);
      }
    }
    int32_t dz = qx_mouse_getdeltaz();
    if (dz != 0) qx_baseed_translate(s->camerapos, s->cameraang, 0, 0, static_cast<float>(-dz) * sp * ft * 0.0625f);
    qx_baseed_speedkey(key, &s->movespeed);
    pitch = qx_baseed_damp(pitch);
    yaw = qx_baseed_damp(yaw);
    s->cameraang[0] -= pitch;
    s->cameraang[1] -= yaw;
    // The level must receive the new camera before it is displayed, or the picture would lag one
    // pass behind the input.
    qx_base_setcamerapos(level, s->camerapos[0], s->camerapos[1], s->camerapos[2]);
    qx_base_setcameraang(level, s->cameraang[0], s->cameraang[1], s->cameraang[2]);
    qx_baseed_display(level);
    qx_baseed_drawhint(hint(p, axis).c_str());
    qx_eng3d_flush();
    qx_eng3d_clearscreen();
  }
  // Teardown runs in the reverse order of the setup: display, sound, engine.
  qx_baseed_uninstalldisplay(level);
  qx_sound_reset();
  qx_eng3d_uninstall();
  qx_morvatinentry_display(1);
  // Fetched again rather than returned from the start of the mode; the result may be null.
  return p->fetch(level, p->index);
}

// ---- Repeated delete ----

void qx_baseed_deleterepeated(qx_tbase* level, const char* title, int32_t (*count)(qx_tbase*),
                              const char* (*name)(qx_tbase*, int32_t), void (*remove)(qx_tbase*, int32_t),
                              bool keepcamera) {
  for (;;) {
    int32_t i = qx_baseed_choose(title, count(level), name, level);
    // The count is read again on each round because every removal changes it. A choice outside the
    // list is the way out of the loop.
    if (i < 0 || i >= count(level)) return;
    float c[3];
    int32_t a[3];
    if (keepcamera) {
      qx_base_getcamerapos(level, &c[0], &c[1], &c[2]);
      qx_base_getcameraang(level, &a[0], &a[1], &a[2]);
    }
    remove(level, i);
    // Puts back the level's camera as it was before the removal, then switches display on for
    // every remaining actor, including any that were hidden.
    if (keepcamera) {
      qx_base_setcamerapos(level, c[0], c[1], c[2]);
      qx_base_setcameraang(level, a[0], a[1], a[2]);
      for (int32_t k = 0, n = qx_base_getnbactor(level); k < n; ++k)
        qx_actor_setdisplayon(qx_base_getindexedactor(level, k));
    }
  }
}
