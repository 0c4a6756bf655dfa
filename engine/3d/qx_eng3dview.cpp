// qx_eng3d: the pipeline record's viewport (clip box, centre, far z and the
// bucket shift), the field of view with its projection factor, render and
// screen coordinates, and the importers' welding size.
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_sys.h"

// Keeps the one shared viewport record and derives the projection factor and bucket shift from it.
// The clip and field of view setters both call setfactor, so they may run in either order. The
// clip box is fitted to the screen size read at the call, so a new screen size needs a new call.
qx_teng3d qx_eng3d_state = {
    .installed = 0,
    .flags = 0,
    .weldingsize = 1.0f,
    .clipxmin = 0,
    .fclipxmin = 0.0f,
    .clipxmax = 0,
    .fclipxmax1 = 1.0f,
    .clipymin = 0,
    .fclipymin = 0.0f,
    .clipymax = 0,
    .fclipymax1 = 1.0f,
    .farz = 32767,
    .ffarz = 32767.0f,
    .centrex = 0.0f,
    .centrey = 0.0f,
    .linepixels = 0,
    .fov = 2048,
    .factor = 1.0f,
    .bucketshift = 0,
    .printline = 0,
};

namespace {

constexpr int32_t kfarmost = 8388352;  // 32767 x 256

void setfactor() {
  qx_teng3d& s = qx_eng3d_state;
  // Clip bounds are inclusive, hence the + 1: rows 0 to 479 count as 480. Whoever changes fov or a
  // y bound must store it first and then call this.
  s.factor = 2.0f * qx_eng3d_getftan(s.fov >> 1) / static_cast<float>(s.clipymax + 1 - s.clipymin);
}

}  // namespace

void qx_eng3d_setclipping(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t farz) {
  qx_teng3d& s = qx_eng3d_state;
  const int32_t width = qx_screen_getsizex(), height = qx_screen_getsizey();
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 >= width) x1 = width - 1;
  if (y1 >= height) y1 = height - 1;
  // Decided before the next four clamps, which would hide an off-screen box. At width 640, x from
  // 700 to 800 is 700 to 639 here and clears the bit; afterwards both ends are 639.
  if (x0 > x1 || y0 > y1) s.flags &= ~1u;
  else s.flags |= 1u;
  if (x1 < 0) x1 = 0;
  if (y1 < 0) y1 = 0;
  if (x0 >= width) x0 = width - 1;
  if (y0 >= height) y0 = height - 1;
  s.centrex = static_cast<float>((x0 + x1) >> 1);
  s.centrey = static_cast<float>((y0 + y1) >> 1);
  s.clipxmin = x0, s.fclipxmin = static_cast<float>(x0);
  s.clipxmax = x1, s.fclipxmax1 = static_cast<float>(x1 + 1);
  s.clipymin = y0, s.fclipymin = static_cast<float>(y0);
  s.clipymax = y1, s.fclipymax1 = static_cast<float>(y1 + 1);
  s.linepixels = width;
  setfactor();
  if (farz > kfarmost) farz = kfarmost;
  if (farz < 1) farz = 1;
  // Finds the smallest shift that brings farz within 32767: 32767 gives 0, 100000 gives 2 since
  // 32767 << 2 is 131068. The cap above stops it at 8.
  int32_t shift = 0;
  while (farz > (32767 << shift)) ++shift;
  s.bucketshift = shift;
  s.farz = farz, s.ffarz = static_cast<float>(farz);
}

int32_t qx_eng3d_getclippingxmin() { return qx_eng3d_state.clipxmin; }
int32_t qx_eng3d_getclippingxmax() { return qx_eng3d_state.clipxmax; }
int32_t qx_eng3d_getclippingymin() { return qx_eng3d_state.clipymin; }
int32_t qx_eng3d_getclippingymax() { return qx_eng3d_state.clipymax; }
int32_t qx_eng3d_getclippingzmax() { return qx_eng3d_state.farz; }

void qx_eng3d_setfov(int32_t angle) {
  if (angle > 3000) angle = 3000;
  if (angle < 256) angle = 256;
  qx_eng3d_state.fov = angle;
  setfactor();
}
int32_t qx_eng3d_getfov() { return qx_eng3d_state.fov; }
float qx_eng3d_getgenericfov() { return qx_eng3d_state.factor; }

// Render coordinates span 256 units over the whole screen, not the clip box: pixel 320 of 640 is
// 128.
float qx_eng3d_convertscreentorenderx(float x) { return x * 256.0f / static_cast<float>(qx_screen_getsizex()); }
float qx_eng3d_convertscreentorendery(float y) { return y * 256.0f / static_cast<float>(qx_screen_getsizey()); }
float qx_eng3d_convertrendertoscreenx(float x) { return static_cast<float>(qx_screen_getsizex()) * x / 256.0f; }
float qx_eng3d_convertrendertoscreeny(float y) { return static_cast<float>(qx_screen_getsizey()) * y / 256.0f; }

void qx_eng3d_setweldingsize(float size) {
  if (size < 0.0f) size = 0.0f;
  if (size > 256.0f) size = 256.0f;
  qx_eng3d_state.weldingsize = size;
  char text[16];
  qx_str_copy(text, "");
  qx_str_appenddec(text, qx_ftoi(size * 256.0f));
  qx_field_setnamedkeyvalue(qx_sys_getfield(), "importer_weldingsize", text);
}

float qx_eng3d_getweldingsize() {
  // Reading goes through the setter, so the key's value, in 1/256 units, is clamped and also
  // written back: 384 gives 1.5.
  qx_eng3d_setweldingsize(static_cast<float>(qx_field_getnamedkeyint(qx_sys_getfield(), "importer_weldingsize", -1)) /
                          256.0f);
  return qx_eng3d_state.weldingsize;
}
