// qx_baseed_run: the test run of a level, the fly-through of a world, the
// editor camera and the 3D cursor.
#include "qx_baseed.h"

#include <string>

#include "qx_base.h"
#include "qx_baseedwork.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_keyboard.h"
#include "qx_morvatinrender.h"
#include "qx_mouse.h"
#include "qx_sound.h"
#include "qx_sys.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"

namespace {

constexpr char kFast[] = "baseeditor_fastrendering";

// The camera moved by (x, y, z) given in camera space.
void translate(float* pos, const int32_t* ang, float x, float y, float z) {
  float ox = 0, oy = 0, oz = 0;
  // Turns the offset from camera space into world space by the three angles, so that z moves along
  // the view whichever way the camera looks.
  qx_eng3d_rotatepoint3d(x, y, z, ang[0], ang[1], ang[2], &ox, &oy, &oz);
  pos[0] += ox;
  pos[1] += oy;
  pos[2] += oz;
}

// The test run's line over the level, at the bottom: how the run ends.
void testhint() { qx_baseed_drawhint("Test run of the level: Escape ends it.", true); }

}  // namespace

// ---- Shared with the loops ----

bool qx_baseed_runnable(qx_tbase* level, const char* what) {
  // The level is tested first because the world is asked of it. The caller's words finish the
  // sentence: "to test" gives "There is no level to test."
  if (level && qx_base_getworld3d(level)) return true;
  const std::string text =
      !level ? std::string("There is no level ") + what +
                   ".\nMake one with File > New base, or load one with Project > Load."
             : std::string("The level has no world ") + what +
                   ".\nAdd one with File > Insert world3d, or make a new level with File > New base.";
  qx_winbox_request(text.c_str(), -1, -1);
  return false;
}

// Brings a turning speed towards 0, once per frame: one step, then an eighth off. 20 becomes 19,
// then 19 - 2 = 17.
int32_t qx_baseed_damp(int32_t v) {
  if (v > 0) --v;
  else if (v < 0) ++v;
  // The shift rounds down, so negative speeds fade a little faster: -20 becomes -19, then -19 + 3
  // = -16.
  v -= v >> 3;
  // Without this cut to 0 a speed of 1 or -1 would be the last leftover of the turn.
  return v >= -1 && v <= 1 ? 0 : v;
}

void qx_baseed_speedkey(int32_t key, float* speed) {
  // The added 1 lets the speed leave 0, which doubling alone could not do; 4 becomes 9. The minus
  // key halves it.
  if (key == '+') *speed = 2.0f * *speed + 1.0f;
  else if (key == '-') *speed = *speed - *speed * 0.5f;
}

void qx_baseed_translate(float* pos, const int32_t* ang, float x, float y, float z) { translate(pos, ang, x, y, z); }

// One frame of mouse flying. The position is changed here, but the turn only builds up in pitch
// and yaw, which the caller owns, keeps between frames and applies to the angles itself.
void qx_baseed_flystep(qx_tbaseedstate* s, int32_t key, int32_t t, float ft, int32_t* pitch, int32_t* yaw) {
  int32_t dx = qx_mouse_getdeltax(), dy = qx_mouse_getdeltay();
  if (qx_mouse_getmiddlebutton()) {
    // With the middle button held the mouse slides the camera sideways or up and down instead of
    // turning it: dx 8 at speed 4 with t 16 moves 8 * 4 * 16 / 64 = 8 units.
    if (dx != 0) translate(s->camerapos, s->cameraang, static_cast<float>(dx) * s->movespeed * static_cast<float>(t) / 64.0f, 0, 0);
    if (dy != 0) translate(s->camerapos, s->cameraang, 0, static_cast<float>(-dy) * s->movespeed * static_cast<float>(t) / 64.0f, 0);
  } else {
    *yaw -= dx;
    *pitch -= dy;
    // Left flies along negative z and right along positive z. Left wins when both are held.
    if (qx_mouse_getleftbutton()) translate(s->camerapos, s->cameraang, 0, 0, -s->movespeed * ft / 16.0f);
    else if (qx_mouse_getrightbutton()) translate(s->camerapos, s->cameraang, 0, 0, s->movespeed * ft / 16.0f);
  }
  int32_t dz = qx_mouse_getdeltaz();
  if (dz != 0) translate(s->camerapos, s->cameraang, 0, 0, static_cast<float>(-dz) * s->movespeed * ft / 16.0f);
  // Comes after the moves, so a new speed counts from the next frame.
  qx_baseed_speedkey(key, &s->movespeed);
  *pitch = qx_baseed_damp(*pitch);
  *yaw = qx_baseed_damp(*yaw);
}

// ---- Test run ----

void qx_baseed_test(qx_tbase* level) {
  if (!qx_baseed_runnable(level, "to test")) return;
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_tfield* options = qx_sys_getfield();
  // The fast rendering option is kept here and switched off for the run; the last line of the
  // function switches it on again if it was set.
  int32_t fast = qx_field_getnamedkeyint(options, kFast, 0);
  qx_field_setnamedkeyvalue(options, kFast, "0");
  s->editmode = QX_BASEED_TESTRUN;
  qx_driver_settimer();
  qx_keyboard_install();
  qx_sound_init();
  qx_morvatin_installeng3d(0x40);
  qx_base_install(level);
  qx_base_setframeoverlay(testhint);
  // The level's manage presents each frame and reads the input after it.
  while (qx_base_manage(level) == -1 && !qx_keyboard_getkey(0)) {
  }
  // The overlay is taken away before the level is uninstalled, and the rest is shut down after the
  // level that ran on it.
  qx_base_setframeoverlay(nullptr);
  qx_base_uninstall(level);
  qx_eng3d_uninstall();
  qx_sound_reset();
  qx_keyboard_uninstall();
  qx_driver_resettimer();
  // The run ends in the no-view mode, not in the mode that was active before.
  s->editmode = QX_BASEED_NOVIEW;
  if (fast != 0) qx_field_setnamedkeyvalue(options, kFast, "1");
}

// ---- Fly-through ----

void qx_baseed_testworld3d(qx_tworld3d* world) {
  if (!world) return;
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_morvatin_installeng3d(0x40);
  qx_world3d_install(world);
  qx_world3d_installmaterial3d(world);
  qx_driver_settimer();
  int32_t pitch = 0, yaw = 0, clock = 0;
  // Escape is read at the top but tested at the bottom, so the frame in which it is pressed is
  // still moved, drawn and flushed.
  for (;;) {
    int32_t key = qx_keyboard_inkey();
    int32_t t = qx_driver_gettimer();
    qx_baseed_flystep(s, key, t, qx_driver_getftimer(), &pitch, &yaw);
    // Turn speed times elapsed time, over 64. A mouse move of dy 20 from rest gives pitch -20,
    // damped to -16; with t 16 the angle changes by (16 * -16) >> 6 = -4.
    s->cameraang[0] += (t * pitch) >> 6;
    s->cameraang[1] += (t * yaw) >> 6;
    clock += t;
    qx_world3d_setcamera(world, s->camerapos[0], s->camerapos[1], s->camerapos[2], s->cameraang[0], s->cameraang[1],
                         s->cameraang[2]);
    qx_world3d_startdisplay(world, clock);
    qx_world3d_enddisplay(world, 1);
    qx_eng3d_flush();
    qx_eng3d_clearscreen();
    if (key == 27) break;
  }
  // Taken down in the reverse order of the setup: the materials before the world, and the world
  // before the 3D engine.
  qx_driver_resettimer();
  qx_world3d_uninstallmaterial3d(world);
  qx_world3d_uninstall(world);
  qx_eng3d_uninstall();
}

// ---- Camera ----

void qx_baseed_resetview() {
  qx_tbaseedstate* s = qx_baseed_getstate();
  s->camerapos[0] = 0.0f;
  s->camerapos[1] = -1000.0f;
  s->camerapos[2] = 2000.0f;
  for (int i = 0; i < 3; ++i) {
    s->cameraang[i] = 0;
    s->cursorpos[i] = 0.0f;
  }
}

// Copies from the level to the editor; qx_baseed_updatecamera copies the other way. A null level
// leaves the editor's camera as it is.
void qx_baseed_aquirecamera(qx_tbase* level) {
  if (!level) return;
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_base_getcamerapos(level, &s->camerapos[0], &s->camerapos[1], &s->camerapos[2]);
  qx_base_getcameraang(level, &s->cameraang[0], &s->cameraang[1], &s->cameraang[2]);
}

void qx_baseed_updatecamera(qx_tbase* level) {
  if (!level) return;
  const qx_tbaseedstate* s = qx_baseed_getstate();
  qx_base_setcamerapos(level, s->camerapos[0], s->camerapos[1], s->camerapos[2]);
  qx_base_setcameraang(level, s->cameraang[0], s->cameraang[1], s->cameraang[2]);
}

// ---- 3D cursor ----

void qx_baseed_getcursorpos(int32_t* x, int32_t* y, int32_t* z) {
  // The cast drops the fraction towards zero, so 2.7 reads as 2 and -2.7 as -2. Reading the
  // position and setting it again can therefore move the cursor.
  const qx_tbaseedstate* s = qx_baseed_getstate();
  if (x) *x = static_cast<int32_t>(s->cursorpos[0]);
  if (y) *y = static_cast<int32_t>(s->cursorpos[1]);
  if (z) *z = static_cast<int32_t>(s->cursorpos[2]);
}

void qx_baseed_setcursorpos(int32_t x, int32_t y, int32_t z) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  s->cursorpos[0] = static_cast<float>(x);
  s->cursorpos[1] = static_cast<float>(y);
  s->cursorpos[2] = static_cast<float>(z);
}

// Answers 1 when the cursor was placed from the mouse and 0 otherwise, also when a null level
// sends it back to the origin.
int32_t qx_baseed_updatecursorpos(qx_tbase* level) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (!level) {
    s->cursorpos[0] = s->cursorpos[1] = s->cursorpos[2] = 0.0f;
    return 0;
  }
  int32_t mx = qx_mouse_getposx(), my = qx_mouse_getposy();
  // Outside cursor mode 1, or with the mouse left of or above the view, the cursor keeps its
  // place.
  if (s->cursormode != 1 || mx < s->viewleft || my < s->viewtop) return 0;
  const float* c = s->camerapos;
  const int32_t* a = s->cameraang;
  // The far end of the ray under the mouse.
  float ex = static_cast<float>(mx), ey = static_cast<float>(my), ez = 32768.0f;
  // Takes screen x, y and a depth, and replaces them in place with the world point.
  qx_eng3d_invertcamera2d(c[0], c[1], c[2], a[0], a[1], a[2], &ex, &ey, &ez);
  float nx = 0, ny = 0, nz = 0;
  // Tests from the camera to that far point. On a hit ex, ey and ez hold the point the cursor
  // takes.
  if (qx_world3d_testcol3dcylinder(qx_base_getworld3d(level), 0, c[0], c[1], c[2], 1.0f, &ex, &ey, &ez, &nx, &ny,
                                   &nz)) {
    s->cursorpos[0] = ex;
    s->cursorpos[1] = ey;
    s->cursorpos[2] = ez;
  } else {
    // Nothing was hit, so the cursor goes to the point under the mouse at depth 1. It starts from
    // the mouse position again because ex and ey no longer hold screen coordinates.
    float px = static_cast<float>(mx), py = static_cast<float>(my), pz = 1.0f;
    qx_eng3d_invertcamera2d(c[0], c[1], c[2], a[0], a[1], a[2], &px, &py, &pz);
    s->cursorpos[0] = px;
    s->cursorpos[1] = py;
    s->cursorpos[2] = pz;
  }
  return 1;
}
