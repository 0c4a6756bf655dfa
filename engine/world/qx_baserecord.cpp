// qx_baserecord: the installed level, the live levels (with the models and
// lights of their arrays) and the actors' reach.
#include "qx_baserecord.h"
#include "qx_liveset.h"


#include "qx_eventbox.h"
#include "qx_hold.h"
#include "qx_light.h"
#include "qx_material3d.h"
#include "qx_skin.h"
#include "qx_xarray.h"

namespace {

const qx_tliveset& live();

// A level holds its world, paths, graphs and event boxes, the materials of
// its bitmaps with their bitmaps, its models' skins, and its lights (cells
// of its array).
const qx_tbase* levelholding(const void* r) {
  for (const qx_tbase* b : live().records<qx_tbase>()) {
    if (b->world == r) return b;
    for (int32_t i = 0; i < b->lightcount; ++i)
      if (&b->lights[i] == r) return b;
    for (int32_t i = 0; i < b->pathcount; ++i)
      if (b->paths[i] == r) return b;
    for (int32_t i = 0; i < b->pathfindcount; ++i)
      if (b->pathfinds[i] == r) return b;
    for (int32_t i = 0; i < b->bitmapcount; ++i)
      if (b->bitmaps[i] && (b->bitmaps[i] == r || b->bitmaps[i]->bitmap == r)) return b;
    for (int32_t i = 0; i < b->modelcount; ++i)
      if (b->models[i].skin == r) return b;
    const int32_t boxes = b->eventboxes ? qx_xarray_getnbcell(b->eventboxes) : 0;
    for (int32_t i = 0; i < boxes; ++i)
      if (*static_cast<qx_teventbox**>(qx_xarray_getcell(b->eventboxes, i, 0)) == r) return b;
  }
  return nullptr;
}

qx_tholder holds(const void* record) {
  const qx_tbase* b = levelholding(record);
  return {b ? "level" : nullptr, b};
}

// The levels made and not yet freed: the only ones a script may hand back.
QX_LIVESET(live, "qx_base")

qx_tbase* current = nullptr;

}  // namespace

// ---- The live levels ----

qx_tbase* qx_base_getcurrent() { return current; }

void qx_base_setcurrent(qx_tbase* base) { current = base; }

void qx_baserecord_register() { qx_hold_addquery(holds); }

qx_tbase* qx_base_find(const void* address) {
  auto* b = static_cast<const qx_tbase*>(address);
  return address && live().has(b) ? const_cast<qx_tbase*>(b) : nullptr;
}

bool qx_base_addlive(qx_tbase* base) { return !base || live().add(base); }

void qx_base_droplive(qx_tbase* base) {
  if (current == base) current = nullptr;
  live().remove(base);
}

// The model arrays belong to the levels, so the live levels answer for them.
qx_tmodel* qx_model_find(const void* address) {
  if (!address) return nullptr;
  for (const qx_tbase* b : live().records<qx_tbase>())
    for (int32_t i = 0; i < b->modelcount; ++i)
      if (&b->models[i] == address) return &b->models[i];
  return nullptr;
}

qx_tlight* qx_base_findlight(const void* address) {
  if (!address) return nullptr;
  if (qx_tlight* l = qx_light_find(address)) return l;
  for (const qx_tbase* b : live().records<qx_tbase>())
    for (int32_t i = 0; i < b->lightcount; ++i)
      if (&b->lights[i] == address) return &b->lights[i];
  return nullptr;
}

// ---- The actors' reach ----

int32_t qx_base_toplevel(qx_tskin* skin) {
  for (int32_t l = 2; l >= 0; --l)
    if (qx_skin_getscn3d(skin, l)) return l;
  return -1;
}

void qx_base_actorsphere(const qx_tactor* a, float* x, float* y, float* z, float* reach) {
  const float h = a->colheight, r = a->colradius;
  if (a->model && (a->model->flags & QX_MODEL_MIRRORCOLCYLINDER)) {
    *x = a->x, *y = a->y, *z = a->z;
    *reach = h > r ? h : r;
  } else {
    *x = a->x, *y = a->y - h / 2.0f, *z = a->z;
    *reach = h / 2.0f > r ? h / 2.0f : r;
  }
}
