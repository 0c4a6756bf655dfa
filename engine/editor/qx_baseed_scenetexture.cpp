// qx_baseed_scenetexture: the edited scene's material slots (its textures):
// the material dialog of a slot, pictures appended as new slots, slots
// deleted, and a slot's picture replaced.
#include "qx_baseed.h"
#include "qx_baseedobject.h"
#include "qx_bitmap.h"
#include "qx_limnar.h"
#include "qx_material3d.h"
#include "qx_scn3d.h"
#include "qx_winboxgui.h"

namespace {

// The slot list, sorted by text, answered: the slot index, -1 when closed.
int32_t chooseslot(qx_tscn3d* scene, const char* title) {
  qx_baseed_listmaterial3d(scene);
  int32_t value = -1;
  char buffer[512] = {};
  int32_t row = qx_winbox_select(title, &value, buffer, -1, -1, 1);
  qx_winbox_freeselect();
  return row < 0 ? -1 : value;
}

}  // namespace

void qx_baseed_listmaterial3d(qx_tscn3d* scene) {
  for (int32_t i = 0, n = qx_scn3d_getnbmaterial3d(scene); i < n; ++i) {
    const char* name = qx_bitmap_getname(qx_material3d_getbitmap(qx_scn3d_getindexedmaterial3d(scene, i)));
    qx_winbox_addselect(i, name ? name : "", -1);
  }
}

void qx_baseed_scn3dtextureproperty(qx_tscn3d* scene) {
  if (!scene) return;
  int32_t slot = chooseslot(scene, "Select material");
  if (slot >= 0) qx_material3d_edit(qx_scn3d_getindexedmaterial3d(scene, slot));
}

void qx_baseed_scn3dtextureinsert(qx_tscn3d* scene) {
  if (!scene) return;
  while (qx_tbitmap* picture = qx_limnar_load()) {
    qx_bitmap_crunch(picture, 0);
    qx_material3d_checkbitmap(picture);
    qx_scn3d_insertmaterial3d(scene, picture);
  }
}

void qx_baseed_scn3dtexturedelete(qx_tscn3d* scene) {
  if (!scene) return;
  while (qx_scn3d_getnbmaterial3d(scene) > 0) {
    int32_t slot = chooseslot(scene, "Select texture to delete");
    if (slot < 0) break;
    qx_scn3d_deletematerial3d(scene, slot);
  }
  qx_scn3d_check(scene);
}

void qx_baseed_scn3dtexturereplace(qx_tscn3d* scene) {
  if (!scene) return;
  while (qx_tbitmap* picture = qx_limnar_load()) {
    if (qx_scn3d_getnbmaterial3d(scene) == 0) {
      qx_bitmap_free(picture);
      return;
    }
    int32_t slot = chooseslot(scene, "Select texture to replace");
    if (slot < 0) {
      qx_bitmap_free(picture);
      continue;
    }
    // The slot takes the picture and frees the one it had.
    qx_scn3d_replacematerial3d(scene, picture, slot);
  }
}
