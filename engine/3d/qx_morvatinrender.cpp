// qx_morvatin render options: the one place where the engine's "render_"
// options become the 3D pipeline's installation. Every tool that draws a 3D
// view calls it just before drawing (and uninstalls the pipeline after), so
// a changed option takes effect at the next drawing.
//
// Calls: qx_sys (the settings field), qx_field (keys), qx_str (case-blind
// compares), qx_screen (the clip box), qx_eng3d (install, clipping, field of
// view, background).
#include "qx_morvatinrender.h"

#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_sys.h"

namespace {

qx_tmorvatininstall3d installer = nullptr;

// A missing key's text compares unequal to every value.
bool is(qx_tfield* options, const char* key, const char* value) {
  const char* text = qx_field_getnamedkeyvalue(options, key);
  return text && qx_str_cmpcase(text, value) == 0;
}

}  // namespace

void qx_morvatin_installeng3d(int32_t flags) {
  qx_tfield* options = qx_sys_getfield();
  if (is(options, "render_mode", "wireframe")) flags |= 0x2;
  else if (is(options, "render_mode", "notexture")) flags |= 0x4;
  if (is(options, "render_multichannel", "0")) flags |= 0x8;
  if (!is(options, "render_highquality", "0")) flags |= 0x10;
  // A missing key reads 0: the caller's hardware request is dropped then too.
  if ((flags & 0x40) && qx_field_getnamedkeyint(options, "render_hardwarerender", -1) == 0) flags &= ~0x40;
  const int32_t faces = qx_field_getnamedkeyint(options, "render_facebuffer", -1);
  (installer ? installer : qx_eng3d_install)(flags, faces);
  qx_eng3d_setclipping(0, qx_screen_getsizex() - 1, 0, qx_screen_getsizey() - 1,
                       qx_field_getnamedkeyint(options, "render_farclipping", -1));
  qx_eng3d_setfov(qx_field_getnamedkeyint(options, "render_fov", -1));
  qx_eng3d_setbackgroundcolor(qx_field_getnamedkeyint(options, "render_backgroundcolor", 1),
                              qx_field_getnamedkeyint(options, "render_backgroundcolor", 2),
                              qx_field_getnamedkeyint(options, "render_backgroundcolor", 3));
}

void qx_morvatin_seteng3dinstall(qx_tmorvatininstall3d install) { installer = install; }
