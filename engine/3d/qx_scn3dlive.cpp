// qx_scn3dlive: a small set of live scenes. A level holds a handful of scenes
// and the lookups come from script calls, so a plain array searched in order
// is enough; it is freed when the last scene leaves, so that nothing of it
// outlives the scenes (the heap's report of blocks left at exit stays clean).
#include "qx_scn3dlive.h"

#include "qx_hold.h"
#include "qx_mem.h"
#include "qx_obj3drec.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_scn3dlive);

struct liveset {
  int32_t count = 0;
  int32_t capacity = 0;
  qx_tscn3d** scenes = nullptr;
};

liveset L;

int32_t indexof(const void* scene) {
  for (int32_t i = 0; i < L.count; ++i)
    if (L.scenes[i] == scene) return i;
  return -1;
}

// A scene holds the bitmaps of its slots (a world's sector scene shares
// its world's, which the world answers for too).
qx_tholder holds(const void* record) {
  for (int32_t i = 0; i < L.count; ++i) {
    const qx_tscn3d* s = L.scenes[i];
    for (int32_t k = 0; s->materials && k < s->materialcount; ++k)
      if (s->materials[k].bitmap == record) return {"scene", s};
  }
  return {nullptr, nullptr};
}

}  // namespace

void qx_scn3dlive_register() { qx_hold_addquery(holds); }

int32_t qx_scn3dlive_add(qx_tscn3d* scene) {
  if (!scene) return 0;
  if (indexof(scene) >= 0) return 1;
  if (L.count == L.capacity) {
    const int32_t grown = L.capacity ? L.capacity * 2 : 8;
    auto* scenes = static_cast<qx_tscn3d**>(
        qx_mem_realloc(L.scenes, static_cast<uint32_t>(sizeof(qx_tscn3d*)) * static_cast<uint32_t>(grown), kSource,
                       __LINE__));
    if (!scenes) return 0;
    L.scenes = scenes;
    L.capacity = grown;
  }
  L.scenes[L.count++] = scene;
  return 1;
}

void qx_scn3dlive_remove(qx_tscn3d* scene) {
  const int32_t i = indexof(scene);
  if (i < 0) return;
  L.scenes[i] = L.scenes[--L.count];
  if (L.count == 0) {
    qx_mem_dealloc(L.scenes, kSource, __LINE__);
    L = liveset{};
  }
}

int32_t qx_scn3dlive_count() { return L.count; }

void qx_scn3dlive_dropbitmap(const void* bitmap) {
  for (int32_t i = 0; bitmap && i < L.count; ++i) {
    qx_tscn3d* s = L.scenes[i];
    for (int32_t k = 0; s->materials && k < s->materialcount; ++k)
      if (s->materials[k].bitmap == bitmap) s->materials[k].bitmap = nullptr;
  }
}

qx_tscn3d* qx_scn3dlive_findscene(const void* address) {
  const int32_t i = address ? indexof(address) : -1;
  return i >= 0 ? L.scenes[i] : nullptr;
}

qx_tobj3d* qx_scn3dlive_findobject(const void* address) {
  if (!address) return nullptr;
  for (int32_t i = 0; i < L.count; ++i) {
    const qx_tscn3d* s = L.scenes[i];
    for (int32_t k = 0; s->objects && k < s->objectcount; ++k)
      if (s->objects[k] == address) return s->objects[k];
  }
  return nullptr;
}
