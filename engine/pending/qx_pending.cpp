// Entries, grouped by the module that will own them. Each says what the real
// module will do and what the entry does meanwhile.
#include "qx_pending.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_mem.h"
#include "qx_render.h"
#include "qx_str.h"
#include "qx_sound.h"
#include "qx_winbox.h"

// ---- qx_sound editor: there is no window yet, so the editor closes as soon
// as it opens, freeing the sound it took over; its file dialogs answer as
// cancelled.
qx_tsound* qx_sound_editor(qx_tsound* s) {
  qx_sound_free(s);
  return nullptr;
}
qx_tsound* qx_sound_editorload() { return nullptr; }
void qx_sound_editorsave(qx_tsound*) {}
void qx_sound_editorsaveas(qx_tsound*) {}

// ---- qx_winbox field editor: no window to edit in yet; the editor closes
// as soon as it opens and gives the field back unchanged.
qx_tfield* qx_winbox_field(qx_tfield* field, const char*, void*, int32_t, int32_t) { return field; }

// ---- qx_limnar image editor: no picture chooser or editing window yet;
// loading answers as a cancelled chooser, editing closes at once and gives
// the picture back unchanged.
qx_tbitmap* qx_limnar_load() { return nullptr; }
qx_tbitmap* qx_limnar_main(qx_tbitmap* bitmap) { return bitmap; }

// ---- qx_material3d: the texture of a material slot converted for the
// software rasteriser, straight from the slot's bitmap (no cache files):
// palettised, RGB565 or ARGB 4:4:4:4, resampled to size x size.
qx_tbitmap* qx_material3d_getcachedtexture(qx_tmaterial3d* slot, int32_t format, int32_t size) {
  if (!slot || !slot->bitmap || size < 1 || size > 4096 || (format != 0 && format != 3 && format != 4)) return nullptr;
  qx_tbitmap* b = qx_bitmap_copy(slot->bitmap);
  if (!b) return nullptr;
  qx_bitmap_convert(b, 32);
  qx_bitmap_changesize(b, size, size);
  if (format == 0) qx_bitmap_convert(b, 8);
  else if (format == 3) qx_bitmap_convert(b, 16);
  else qx_bitmap_converttoargb16(b);
  return b;
}

// ---- qx_material3d: the scene and world installs hand their material list
// to the renderer, through the 3D plug-in when one renders, else to the
// software loader; either way it becomes the list render faces index.
void qx_material3d_render3dloadmaterial(int32_t count, qx_tmaterial3d* slots) {
  if (qx_eng3d_state.flags & 0x40) {
    qx_render_setmateriallist(count, slots);
    qx_driver_render3dloadmaterial(count, slots);
  } else {
    qx_render_loadmaterials(count, slots);
  }
}
void qx_material3d_render3dunloadmaterial(int32_t count, qx_tmaterial3d* slots) {
  if (qx_eng3d_state.flags & 0x40) {
    qx_driver_render3dunloadmaterial(count, slots);
    qx_render_forgetmateriallist(slots);
  } else {
    qx_render_unloadmaterials(count, slots);
  }
}

// ---- The level editor, world builder and terrain generator:
// their state comes with them; the engine's install and uninstall have
// nothing to set up or free yet.
void qx_baseed_install() {}
void qx_baseed_uninstall() {}
void qx_wbuilder_install() {}
void qx_wbuilder_uninstall() {}
void qx_groundgenerator_install() {}
void qx_groundgenerator_uninstall() {}
