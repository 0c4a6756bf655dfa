// qx_scn3d: whole-scene operations around the record: a copy, the merge of
// one scene into another with its materials, scaling, the insertion of a
// material slot for a bitmap, and the check that repairs a scene after
// loading or editing.
#include <cstring>
#include <vector>

#include "qx_array.h"
#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_memguard.h"
#include "qx_obj3d.h"
#include "qx_octree.h"
#include "qx_scn3d.h"
#include "qx_scn3dwork.h"
#include "qx_str.h"
#include "qx_unwind.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_scn3d);

void** cells(void* pointer) { return static_cast<void**>(pointer); }

const char* bitmapname(const qx_tmaterial3d& slot) { return slot.bitmap ? slot.bitmap->name : nullptr; }

// The first slot whose bitmap has that name (case of A-Z ignored), or -1.
int32_t namedslot(const qx_tscn3d* scene, const char* name) {
  if (!name) return -1;
  for (int32_t k = 0; k < scene->materialcount; ++k) {
    const char* other = bitmapname(scene->materials[k]);
    if (other && qx_str_cmpcase(other, name) == 0) return k;
  }
  return -1;
}

// The slot that stands for the bitmap the scene has no slot of: a diagonal
// grey ramp whose palette entry j is j in every channel.
qx_tbitmap* nullpicture() {
  qx_tbitmap* b = qx_bitmap_create("Nullpicture", 256, 256, 8);
  if (!b) return nullptr;
  for (int32_t j = 0; j < 256; ++j) qx_bitmap_setpalette(b, j, j, j, j, j);
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x) b->picture[y * 256 + x] = static_cast<uint8_t>((x + y) >> 1);
  return b;
}

// Appends a copy of the other scene's object (its indices still its own).
qx_tobj3d* appendcopy(qx_tscn3d* scene, qx_tobj3d* source) {
  qx_tobj3d* copy = qx_scn3d_cloneobj3d(source);
  if (!copy) return nullptr;
  auto** cell = static_cast<qx_tobj3d**>(
      qx_array_insertcellend(&scene->objectcount, cells(&scene->objects), sizeof(qx_tobj3d*), kSource, __LINE__));
  if (!cell) {
    qx_obj3d_destroy(copy);
    return nullptr;
  }
  *cell = copy;
  return copy;
}

// Each channel's index into the other scene's slots becomes the index of
// the scene's slot of the same bitmap name, a new slot when there is none.
// An index outside the other's slots names no material and stays as it is.
void remap(qx_tscn3d* scene, const qx_tscn3d* other, qx_tobj3d* o) {
  for (int32_t f = 0; f < o->facecount; ++f) {
    qx_tobj3dface& face = o->faces[f];
    const int32_t channels = face.channelcount < 4 ? face.channelcount : 4;
    for (int32_t c = 0; c < channels; ++c) {
      const int32_t m = face.material[c];
      if (m < 0 || m >= other->materialcount) continue;
      const qx_tmaterial3d& slot = other->materials[m];
      if (!slot.bitmap) continue;
      int32_t at = namedslot(scene, slot.bitmap->name);
      if (at < 0) {
        qx_scn3d_insertmaterial3d(scene, qx_bitmap_copy(slot.bitmap));
        at = scene->materialcount - 1;
      }
      face.material[c] = at;
    }
  }
}

void mergefrom(qx_tscn3d* scene, qx_tscn3d* other) {
  const int32_t base = scene->objectcount;
  // The roots and the objects go in as blocks: one cell at a time, a large
  // merge would move the whole array again every 32 cells.
  if (other->rootcount > 0) {
    auto* roots = static_cast<int32_t*>(qx_array_insertblock(&scene->rootcount, cells(&scene->roots), 4,
                                                             scene->rootcount, other->rootcount, kSource, __LINE__));
    for (int32_t k = 0; roots && k < other->rootcount; ++k) roots[k] = other->roots[k] + base;
  }
  std::vector<qx_tobj3d*> copies;
  copies.reserve(static_cast<size_t>(other->objectcount));
  for (int32_t j = 0; j < other->objectcount; ++j)
    if (qx_tobj3d* copy = qx_scn3d_cloneobj3d(other->objects[j])) copies.push_back(copy);
  const int32_t added = static_cast<int32_t>(copies.size());
  auto** slots = added > 0 ? static_cast<qx_tobj3d**>(qx_array_insertblock(&scene->objectcount,
                                                                           cells(&scene->objects), sizeof(qx_tobj3d*),
                                                                           scene->objectcount, added, kSource, __LINE__))
                           : nullptr;
  if (!slots) {
    for (qx_tobj3d* copy : copies) qx_obj3d_destroy(copy);
    copies.clear();
  }
  bool refreshed = false;
  for (size_t j = 0; j < copies.size(); ++j) {
    qx_tobj3d* o = slots[j] = copies[j];
    qx_obj3d_makepointer(o, scene);
    if (other->materialcount > 0) {
      // The other scene's bitmaps replace those of the same name: the
      // merged scene shows what was merged in.
      if (!refreshed) {
        for (int32_t s = 0; s < scene->materialcount; ++s) {
          const int32_t at = namedslot(other, bitmapname(scene->materials[s]));
          if (at < 0) continue;
          qx_tbitmap* fresh = qx_bitmap_copy(other->materials[at].bitmap);
          if (!fresh) continue;
          qx_scn3dwork_freeslotbitmap(scene, scene->materials[s].bitmap);
          scene->materials[s].bitmap = fresh;
        }
        refreshed = true;
      }
      remap(scene, other, o);
    }
    qx_obj3d_makepointer(o, scene);
  }
  if (other->camerakeycount > 0)
    qx_array_insertarray(&scene->camerakeycount, cells(&scene->camerakeys), sizeof(qx_tquatern),
                         scene->camerakeycount, other->camerakeycount, other->camerakeys, kSource, __LINE__);
  for (int32_t k = base; k < scene->objectcount; ++k) {
    qx_tobj3d* o = scene->objects[k];
    if (o->parent != -1) o->parent += base;
    for (int32_t c = 0; c < o->childcount; ++c) o->children[c] += base;
  }
  qx_scn3d_updatenbmaxanim(scene);
}

// The check's repairs of one object that stays.
void repair(qx_tscn3d* scene, qx_tobj3d* o) {
  const int32_t slots = scene->materialcount;
  for (int32_t f = 0; f < o->facecount; ++f) {
    qx_tobj3dface& face = o->faces[f];
    face.flags = (face.flags & ~2u) | (qx_eng3d_getsortflag(face.shader[0]) ? 2u : 0u);
    if (face.channelcount == 0) face.channelcount = 1;
    if (face.channelcount > 4) face.channelcount = 4;
    for (int32_t c = 0; c < 4; ++c) {
      if (face.material[c] >= slots) face.material[c] = slots - 1;
      if (face.material[c] < 0) face.material[c] = 0;
    }
  }
  // Normals only where an effect reads them: the same rule as the scene's
  // normal rebuild, so checking a scene twice gives the same scene.
  if (o->flags & 0x78u) {
    const bool complete = o->normalcount == o->pointcount &&
                          o->morphnormalcount == o->normalcount * o->morphcount;
    if (!complete) {
      qx_obj3d_freenormal(o);
      qx_obj3d_rebuildnormal(o);
    }
  } else {
    qx_obj3d_freenormal(o);
  }
  qx_obj3d_calculatesphere(o);
  if (o->keycount != 0 || o->morphcount != 0) qx_octree_deleteall(&o->octree);
  qx_obj3d_makepointer(o, scene);
}

}  // namespace

namespace {

// The copy of the objects flagged in keep (all of them without keep), in
// their order, with the hierarchy renumbered: a parent or child that is not
// kept becomes none, and the root list keeps its kept entries.
qx_tscn3d* copyobjects(qx_tscn3d* scene, const std::vector<uint8_t>* keep) {
  if (!scene) return nullptr;
  auto* copy = static_cast<qx_tscn3d*>(qx_mem_clearalloc(sizeof(qx_tscn3d), kSource, __LINE__));
  if (!copy) return nullptr;
  *copy = *scene;
  copy->owner = nullptr;
  copy->ownerdestroy = nullptr;
  // The source frees its field and releases its static geometry: the copy
  // holds a field of its own and no geometry until it is installed.
  copy->field = scene->field ? qx_field_copy(scene->field) : nullptr;
  copy->staticgeom = nullptr;
  copy->materials = nullptr;
  qx_array_copy(&copy->materialcount, cells(&copy->materials), sizeof(qx_tmaterial3d), scene->materialcount,
                scene->materials, kSource, __LINE__);
  for (int32_t k = 0; k < copy->materialcount; ++k) {
    qx_tmaterial3d& slot = copy->materials[k];
    slot.owner = nullptr;
    slot.destroy = nullptr;
    slot.bitmap = qx_bitmap_copy(slot.bitmap);
    // The renderer's texture stays the source's: both uninstalls would free it.
    slot.handle3d = nullptr;
  }
  copy->objects = nullptr;
  copy->objectcount = 0;
  // at[k]: the copy's index of source object k, -1 when it is left out.
  std::vector<int32_t> at(keep ? scene->objectcount : 0, -1);
  for (int32_t k = 0; k < scene->objectcount; ++k) {
    if (keep && !(*keep)[k]) continue;
    const int32_t n = copy->objectcount;
    if (appendcopy(copy, scene->objects[k]) && keep) at[k] = n;
  }
  auto map = [&](int32_t v) { return v >= 0 && v < static_cast<int32_t>(at.size()) ? at[v] : -1; };
  copy->roots = nullptr;
  if (!keep) {
    qx_array_copy(&copy->rootcount, cells(&copy->roots), 4, scene->rootcount, scene->roots, kSource, __LINE__);
  } else {
    copy->rootcount = 0;
    for (int32_t k = 0; k < scene->rootcount; ++k) {
      if (map(scene->roots[k]) < 0) continue;
      auto* cell = static_cast<int32_t*>(
          qx_array_insertcellend(&copy->rootcount, cells(&copy->roots), 4, kSource, __LINE__));
      if (cell) *cell = map(scene->roots[k]);
    }
    for (int32_t k = 0; k < copy->objectcount; ++k) {
      qx_tobj3d* o = copy->objects[k];
      if (o->parent != -1) o->parent = map(o->parent);
      int32_t kept = 0;
      for (int32_t c = 0; c < o->childcount; ++c)
        if (map(o->children[c]) >= 0) o->children[kept++] = map(o->children[c]);
      while (o->childcount > kept) qx_array_deletecellend(&o->childcount, cells(&o->children), 4, kSource, __LINE__);
    }
  }
  for (int32_t k = 0; k < copy->objectcount; ++k) qx_obj3d_makepointer(copy->objects[k], copy);
  copy->camerakeys = nullptr;
  qx_array_copy(&copy->camerakeycount, cells(&copy->camerakeys), sizeof(qx_tquatern), scene->camerakeycount,
                scene->camerakeys, kSource, __LINE__);
  qx_scn3dlive_add(copy);
  return copy;
}

}  // namespace

qx_tscn3d* qx_scn3d_copy(qx_tscn3d* scene) { return copyobjects(scene, nullptr); }

bool qx_scn3d_ishierarchysound(const qx_tscn3d* scene) {
  if (!scene) return false;
  const int32_t n = scene->objectcount;
  for (int32_t k = 0; k < scene->rootcount; ++k)
    if (scene->roots[k] < 0 || scene->roots[k] >= n) return false;
  std::vector<int32_t> listed(n, 0);
  for (int32_t k = 0; k < n; ++k) {
    const qx_tobj3d* o = scene->objects[k];
    if (o->parent != -1 && (o->parent < 0 || o->parent >= n)) return false;
    for (int32_t c = 0; c < o->childcount; ++c) {
      const int32_t child = o->children[c];
      if (child < 0 || child >= n || scene->objects[child]->parent != k || listed[child]++) return false;
    }
  }
  for (int32_t k = 0; k < n; ++k)
    if ((scene->objects[k]->parent != -1) != (listed[k] == 1)) return false;
  // No loop: every chain of parents reaches a root. depth[k] is known once
  // k's chain was walked; a chain longer than the objects loops.
  std::vector<int32_t> depth(n, -1);
  std::vector<int32_t> chain;
  for (int32_t k = 0; k < n; ++k) {
    chain.clear();
    int32_t at = k;
    while (at != -1 && depth[at] < 0) {
      if (static_cast<int32_t>(chain.size()) > n) return false;
      chain.push_back(at);
      at = scene->objects[at]->parent;
    }
    int32_t d = at == -1 ? 0 : depth[at] + 1;
    for (auto i = chain.rbegin(); i != chain.rend(); ++i) depth[*i] = d++;
  }
  return true;
}

qx_tscn3d* qx_scn3d_copytree(qx_tscn3d* scene, int32_t root) {
  if (!scene || root < 0 || root >= scene->objectcount) return nullptr;
  // In a sound hierarchy the child lists reach exactly the objects whose
  // chain of parents leads to the root.
  std::vector<int32_t> members{root}, at;
  for (size_t i = 0; i < members.size(); ++i) {
    const qx_tobj3d* o = scene->objects[members[i]];
    for (int32_t c = 0; c < o->childcount; ++c) members.push_back(o->children[c]);
  }
  std::vector<uint8_t> keep(scene->objectcount, 0);
  for (int32_t k : members) keep[k] = 1;
  return copyobjects(scene, &keep);
}

void qx_scn3d_mergescn3d(qx_tscn3d* scene, qx_tscn3d* other) {
  if (!scene || !other) return;
  if (other != scene) {
    mergefrom(scene, other);
    return;
  }
  // Merging a scene into itself reads the arrays it extends: it merges a
  // snapshot instead.
  qx_tscn3d* snapshot = qx_scn3d_copy(scene);
  if (!snapshot) return;
  mergefrom(scene, snapshot);
  qx_scn3d_free(snapshot);
}

void qx_scn3d_scale(qx_tscn3d* scene, float factor) {
  if (!scene) return;
  scene->camerax *= factor;
  scene->cameray *= factor;
  scene->cameraz *= factor;
  for (int32_t k = 0; k < scene->camerakeycount; ++k) {
    scene->camerakeys[k].px *= factor;
    scene->camerakeys[k].py *= factor;
    scene->camerakeys[k].pz *= factor;
  }
  for (int32_t k = 0; k < scene->objectcount; ++k) qx_obj3d_scale(scene->objects[k], factor);
}

int32_t qx_scn3d_insertmaterial3d(qx_tscn3d* scene, qx_tbitmap* bitmap) {
  if (!scene) {
    qx_bitmap_free(bitmap);
    return 0;
  }
  if (!bitmap) return 0;
  qx_scn3d_releasematerialowners(scene);
  const int32_t same = namedslot(scene, bitmap->name);
  if (same >= 0) {
    if (scene->materials[same].bitmap != bitmap) qx_scn3dwork_freeslotbitmap(scene, scene->materials[same].bitmap);
    scene->materials[same].bitmap = bitmap;
    return same;
  }
  // The bitmap is the scene's: freed when no slot can be had for it.
  qx_towned<qx_tbitmap, qx_bitmap_free> owned(bitmap);
  auto* slot = static_cast<qx_tmaterial3d*>(qx_array_insertcellend(&scene->materialcount, cells(&scene->materials),
                                                                   sizeof(qx_tmaterial3d), kSource, __LINE__));
  if (!slot) return 0;
  qx_material3d_setbitmap(slot, owned.release());
  qx_material3d_checkbitmap(bitmap);
  return scene->materialcount - 1;
}

void qx_scn3d_checkmap(qx_tscn3d* scene, int32_t* moved) {
  if (!scene) return;
  // at[k]: the index, before the check, of the object now at k.
  const int32_t n = scene->objectcount;
  const qx_townedblock<int32_t> order(
      n > 0 ? static_cast<int32_t*>(qx_mem_alloc(static_cast<uint32_t>(n) * 4, kSource, __LINE__)) : nullptr);
  int32_t* at = order.get();
  for (int32_t k = 0; k < n && at; ++k) at[k] = k;
  int32_t live = n;
  auto drop = [&](int32_t k) {
    if (moved && at) moved[at[k]] = -1;
    if (at) std::memmove(at + k, at + k + 1, static_cast<size_t>(live - k - 1) * 4);
    --live;
    qx_scn3d_deleteobj3d(scene, k);
  };
  for (int32_t k = 0; k < scene->objectcount;) {
    if (scene->objects[k]->facecount <= 0)
      drop(k);
    else
      ++k;
  }
  for (int32_t k = 0; k < scene->materialcount; ++k) qx_material3d_checkbitmap(scene->materials[k].bitmap);
  if (scene->materialcount == 0) qx_scn3d_insertmaterial3d(scene, nullpicture());
  for (int32_t k = 0; k < scene->objectcount;) {
    qx_tobj3d* o = scene->objects[k];
    if (o->facecount <= 0 || o->pointcount <= 0) {
      drop(k);
      continue;
    }
    repair(scene, o);
    ++k;
  }
  qx_scn3d_updatenbmaxanim(scene);
  const qx_townedblock<int32_t> sorted(
      live > 0 ? static_cast<int32_t*>(qx_mem_alloc(static_cast<uint32_t>(live) * 4, kSource, __LINE__)) : nullptr);
  qx_scn3d_sortobj3dmap(scene, sorted.get());
  if (moved && at && sorted)
    for (int32_t k = 0; k < live; ++k) moved[at[k]] = sorted.get()[k];
}

void qx_scn3d_check(qx_tscn3d* scene) { qx_scn3d_checkmap(scene, nullptr); }
