// qx_scn3dlive: the live scenes are marked live records of qx_scn3d
// (qx_liveset.h); their walks (a scene's slots, its objects) go through the
// records the marks list.
#include "qx_scn3dlive.h"

#include "qx_hold.h"
#include "qx_liveset.h"
#include "qx_obj3drec.h"

namespace {

QX_LIVESET(live, "qx_scn3d")

// A scene holds the bitmaps of its slots (a world's sector scene shares
// its world's, which the world answers for too).
qx_tholder holds(const void* record) {
  for (const qx_tscn3d* s : live().records<qx_tscn3d>())
    for (int32_t k = 0; s->materials && k < s->materialcount; ++k)
      if (s->materials[k].bitmap == record) return {"scene", s};
  return {nullptr, nullptr};
}

}  // namespace

void qx_scn3dlive_register() { qx_hold_addquery(holds); }

int32_t qx_scn3dlive_add(qx_tscn3d* scene) { return scene && live().add(scene) ? 1 : 0; }

void qx_scn3dlive_remove(qx_tscn3d* scene) { live().remove(scene); }

int32_t qx_scn3dlive_count() { return static_cast<int32_t>(live().records<qx_tscn3d>().size()); }

void qx_scn3dlive_dropbitmap(const void* bitmap) {
  if (!bitmap) return;
  for (qx_tscn3d* s : live().records<qx_tscn3d>())
    for (int32_t k = 0; s->materials && k < s->materialcount; ++k)
      if (s->materials[k].bitmap == bitmap) s->materials[k].bitmap = nullptr;
}

qx_tscn3d* qx_scn3dlive_findscene(const void* address) {
  return live().has(address) ? static_cast<qx_tscn3d*>(const_cast<void*>(address)) : nullptr;
}

qx_tobj3d* qx_scn3dlive_findobject(const void* address) {
  if (!address) return nullptr;
  for (const qx_tscn3d* s : live().records<qx_tscn3d>())
    for (int32_t k = 0; s->objects && k < s->objectcount; ++k)
      if (s->objects[k] == address) return s->objects[k];
  return nullptr;
}
