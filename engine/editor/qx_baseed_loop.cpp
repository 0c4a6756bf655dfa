// qx_baseed_loop: the fixed views, the view mode switch, the cursor mode,
// the status print and the interactive move, rotate and pan loops.
#include "qx_baseed.h"

#include "qx_base.h"
#include "qx_baseedwork.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_keyboard.h"
#include "qx_morvatinrender.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

// 27 is the ASCII code of Escape.
enum { kEscape = 27 };
// The values index kHints and kNames, so all three lists must keep the same order.
enum loopkind { kMove, kRotate, kPan };

// The camera a loop edits: the level's when there is one, else the editor's.
struct camera {
  float pos[3];
  int32_t ang[3];
};

// Returns a copy: changes to it reach the level or the editor state when store writes them back.
camera take(qx_tbase* level) {
  camera c{};
  const qx_tbaseedstate* s = qx_baseed_getstate();
  if (level) {
    qx_base_getcamerapos(level, &c.pos[0], &c.pos[1], &c.pos[2]);
    qx_base_getcameraang(level, &c.ang[0], &c.ang[1], &c.ang[2]);
  } else {
    for (int i = 0; i < 3; ++i) {
      c.pos[i] = s->camerapos[i];
      c.ang[i] = s->cameraang[i];
    }
  }
  return c;
}

// Must choose its target as take does, or a loop would read one camera and write another. With a
// level, the editor's own camera stays as it is.
void store(qx_tbase* level, const camera& c) {
  if (level) {
    qx_base_setcamerapos(level, c.pos[0], c.pos[1], c.pos[2]);
    qx_base_setcameraang(level, c.ang[0], c.ang[1], c.ang[2]);
  } else {
    qx_tbaseedstate* s = qx_baseed_getstate();
    for (int i = 0; i < 3; ++i) {
      s->camerapos[i] = c.pos[i];
      s->cameraang[i] = c.ang[i];
    }
  }
}

// The slide of the move loop's middle button (and of the pan loop's mouse).
void slide(camera& c, float s, int32_t t, int32_t dx, int32_t dy) {
  // 0.015625 is 1/64: a mouse step of 8 at speed 2 and timer 4 moves the camera 8 * 2 * 4 / 64 = 1
  // unit. The vertical step is negated.
  if (dx != 0)
    qx_baseed_translate(c.pos, c.ang, static_cast<float>(dx) * s * static_cast<float>(t) * 0.015625f, 0, 0);
  if (dy != 0)
    qx_baseed_translate(c.pos, c.ang, 0, static_cast<float>(-dy) * s * static_cast<float>(t) * 0.015625f, 0);
}

// What each loop's hint line says.
const char* const kHints[] = {
    "Move view: mouse turns, left button forward, right back, middle slides; wheel, + and - speed. Escape ends.",
    ("Rotate view: mouse turns round the point ahead, left button nearer, right farther; + and - speed. "
     "Escape ends."),
    "Pan view: mouse slides the view, left button forward, right back, wheel; + and - speed. Escape ends.",
};

const char* const kNames[] = {"Move view", "Rotate view", "Pan view"};

// The orbit direction of the rotate loop for angles (ax, ay).
void orbitdirection(int32_t ax, int32_t ay, float* b) {
  // With both angles 0 the cosines are 1 and the sines 0, which gives (0, 0, 1).
  b[0] = qx_eng3d_getfcos(-ax) * qx_eng3d_getfsin(-ay);
  b[1] = -qx_eng3d_getfsin(-ax);
  b[2] = qx_eng3d_getfcos(-ax) * qx_eng3d_getfcos(-ay);
}

// Sets up rendering, sound and display, runs one loop until Escape, then takes them down. A pass
// reads the input, changes the local camera, stores it and draws. As the camera is stored on each
// pass, Escape keeps the last view and doesn't restore the first.
void run(qx_tbase* level, loopkind kind) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_morvatin_installeng3d(0);
  qx_sound_init();
  qx_baseed_installdisplay(level);
  camera c = take(level);
  if (kind == kMove) qx_keyboard_inkey();
  int32_t pitch = 0, yaw = 0;
  float pivot[3] = {}, distance = 0;
  if (kind == kRotate) {
    float b[3];
    orbitdirection(c.ang[0], c.ang[1], b);
    // The pivot and the distance are chosen so that the first pass doesn't jump: at speed 2 the
    // pivot is pos - 32b and the distance -32, and pivot - distance * b gives pos again.
    for (int i = 0; i < 3; ++i) pivot[i] = c.pos[i] - 16.0f * s->movespeed * b[i];
    distance = -16.0f * s->movespeed;
  }
  while (qx_keyboard_getlastkey() != kEscape) {
    // With every key taken and none to come, the loop ends as Escape ends it.
    if (!qx_keyboard_iskeywaiting() && qx_winbox_unanswerable(kNames[kind])) break;
    int32_t key = qx_keyboard_inkey();
    int32_t t = qx_driver_gettimer();
    float ft = qx_driver_getftimer();
    float sp = s->movespeed;
    int32_t dx = qx_mouse_getdeltax(), dy = qx_mouse_getdeltay();
    if (kind == kRotate) {
      // Yaw and pitch add up over the passes and are damped further down, so a turn runs on after
      // the mouse stops.
      yaw -= dx;
      pitch -= dy;
      // The distance starts negative, so adding brings the camera nearer: at timer 4 and speed 2
      // the step is 4 * 2 / 16 = 0.5, from -32 to -31.5.
      if (qx_mouse_getleftbutton()) distance += static_cast<float>(t) * sp * 0.0625f;
      else if (qx_mouse_getrightbutton()) distance -= static_cast<float>(t) * sp * 0.0625f;
    } else {
      // The middle button is tested first, so it wins over the others in the move loop. While
      // sliding, no new mouse turn is added.
      if (kind == kMove && qx_mouse_getmiddlebutton()) {
        slide(c, sp, t, dx, dy);
      } else if (qx_mouse_getleftbutton()) {
        yaw -= dx;
        pitch -= dy;
        qx_baseed_translate(c.pos, c.ang, 0, 0, -sp * ft * 0.0625f);
      } else if (qx_mouse_getrightbutton()) {
        yaw -= dx;
        pitch -= dy;
        qx_baseed_translate(c.pos, c.ang, 0, 0, sp * ft * 0.0625f);
      } else if (kind == kMove) {
        yaw -= dx;
        pitch -= dy;
      } else {
        slide(c, sp, t, dx, dy);
      }
      // The wheel works on top of whichever button branch ran. A positive step moves the same way
      // as the left button.
      int32_t dz = qx_mouse_getdeltaz();
      if (dz != 0) qx_baseed_translate(c.pos, c.ang, 0, 0, static_cast<float>(-dz) * sp * ft * 0.0625f);
    }
    // sp was read earlier in the pass, so a new speed takes effect in the next one. It is kept in
    // the editor state and outlives the loop.
    qx_baseed_speedkey(key, &s->movespeed);
    pitch = qx_baseed_damp(pitch);
    yaw = qx_baseed_damp(yaw);
    // The smaller shift makes the rotate loop turn four times as fast: timer 4 and pitch 32 give
    // 128, which is 8 after a shift by 4 and 2 after a shift by 6.
    int32_t shift = kind == kRotate ? 4 : 6;
    c.ang[0] += (t * pitch) >> shift;
    c.ang[1] += (t * yaw) >> shift;
    if (kind == kRotate) {
      // The position is worked out from the new angles, so the camera stays on its orbit round the
      // pivot.
      float b[3];
      orbitdirection(c.ang[0], c.ang[1], b);
      for (int i = 0; i < 3; ++i) c.pos[i] = pivot[i] - distance * b[i];
    }
    // Stored before drawing, because the display call gets the level and not the local camera.
    store(level, c);
    qx_baseed_display(level);
    // Drawn after the scene so that it lies on top, and before the flush so that it belongs to the
    // same frame.
    qx_baseed_drawhint(kHints[kind]);
    qx_eng3d_flush();
    qx_eng3d_clearscreen();
  }
  qx_baseed_uninstalldisplay(level);
  qx_sound_reset();
  qx_eng3d_uninstall();
}

}  // namespace

void qx_baseed_drawhint(const char* text, bool bottom) {
  // The 6 extra pixels leave 3 above and 3 below the text: a font height of 10 gives a band of 16
  // with the text at y + 3.
  const int32_t h = qx_winbox_getfontsizey(1) + 6, y = bottom ? qx_screen_getsizey() - h : 0;
  qx_screen_drawbox(0, y, qx_screen_getsizex(), h, 255, 0, 0, 0, 0, 255, 255, 255, 255);
  qx_winbox_printfont(text, 4, y + 3, 1, 0xFFFF);
}

void qx_baseed_printstatus(qx_tbase* level) {
  if (!level) return;
  qx_base_printstatus(level);
  qx_winbox_consol(-1, -1);
}

// The three fixed views set the angles in the editor state and leave the position alone. They
// don't touch a level's own camera.
void qx_baseed_setfrontview() {
  int32_t* a = qx_baseed_getstate()->cameraang;
  a[0] = 0, a[1] = 0, a[2] = 0;
}
void qx_baseed_setleftview() {
  int32_t* a = qx_baseed_getstate()->cameraang;
  a[0] = 0, a[1] = 2048, a[2] = 0;
}
void qx_baseed_settopview() {
  int32_t* a = qx_baseed_getstate()->cameraang;
  a[0] = -2048, a[1] = 0, a[2] = 0;
}

void qx_baseed_changeview() {
  qx_tfield* options = qx_sys_getfield();
  int32_t key = qx_baseed_getstate()->viewmodekey;
  // Steps through 0, 1, 2 and back to 0. A stored value above 2 also goes to 0, and the fallback 0
  // gives 1.
  int32_t mode = qx_field_getindexedkeyint(options, key, 0) + 1;
  if (mode >= 3) mode = 0;
  char text[512];
  qx_str_inttodec(text, mode);
  qx_field_setindexedkeyvalue(options, key, text);
}

int32_t qx_baseed_getcursormode() { return qx_baseed_getstate()->cursormode; }
void qx_baseed_setcursormode(int32_t mode) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  // Keeps the lowest bit, so 2 becomes 0 and 3 becomes 1. The cursor position goes back to zero
  // even if the mode stays the same.
  s->cursormode = mode & 1;
  s->cursorpos[0] = s->cursorpos[1] = s->cursorpos[2] = 0.0f;
}

void qx_baseed_move(qx_tbase* level) { run(level, kMove); }
void qx_baseed_rotate(qx_tbase* level) { run(level, kRotate); }
void qx_baseed_pan(qx_tbase* level) { run(level, kPan); }
