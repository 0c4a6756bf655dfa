// qx_world3d: the world record and its lifetime, sectors and portals, the
// material list, the user block, the sector octrees and the repair.
#include "qx_world3d.h"
#include "qx_liveset.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "qx_array.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_hold.h"
#include "qx_kesbind.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_obj3d.h"
#include "qx_octree.h"
#include "qx_scn3d.h"
#include "qx_scn3dlive.h"
#include "qx_skin.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_world3dwork.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_world3d);
constexpr int32_t ksector = static_cast<int32_t>(sizeof(qx_tworld3dsector));
constexpr int32_t kportal = static_cast<int32_t>(sizeof(qx_tworld3dportal));
constexpr int32_t kmaterial = static_cast<int32_t>(sizeof(qx_tmaterial3d));
constexpr int32_t kmessagecolour = 0x8000;

// Declared ahead because holds() below walks the live set, while QX_LIVESET defines the function
// only after it.
const qx_tliveset& live();

// A world holds its sectors' scenes and the bitmaps of its material list.
qx_tholder holds(const void* record) {
  // Scans the worlds still in the live set and compares addresses only. A match on a sector scene
  // or a material bitmap names the world that keeps the record; the null pair means that no world
  // does.
  for (const qx_tworld3d* w : live().records<qx_tworld3d>()) {
    for (int32_t i = 0; i < w->sectorcount; ++i)
      if (w->sectors[i].scene == record) return {"world", w};
    for (int32_t i = 0; i < w->materialcount; ++i)
      if (w->materials[i].bitmap == record) return {"world", w};
  }
  return {nullptr, nullptr};
}

// The worlds made and not yet freed: the records a script may hand back.
QX_LIVESET(live, "qx_world3d")

template <class T>
void** cells(T** p) {
  // The array helpers take the address of the list pointer because growing a list may move it. A
  // cell pointer fetched before an insert or a delete must not be used after it.
  return reinterpret_cast<void**>(p);
}

// Wrappers hold raw addresses: a material cell that is about to move or go
// tells its wrapper first.
void releaseowner(qx_tmaterial3d& m) {
  // Both fields are cleared after the call, so a second release of the same cell does nothing and
  // the wrapper is told once.
  if (m.owner && m.destroy) m.destroy(m.owner);
  m.owner = nullptr;
  m.destroy = nullptr;
}

void releaseowners(qx_tworld3d* w) {
  for (int32_t i = 0; i < w->materialcount; ++i) releaseowner(w->materials[i]);
}

// The world material whose bitmap has this name, ignoring case; -1.
int32_t findbitmapname(const qx_tworld3d* w, const char* name) {
  // A linear search where the first match wins. Cells without a bitmap are skipped, so a material
  // can only be found through its picture's name.
  for (int32_t i = 0; i < w->materialcount; ++i) {
    const qx_tbitmap* b = w->materials[i].bitmap;
    if (b && qx_str_cmpcase(b->name, name) == 0) return i;
  }
  return -1;
}

// Compares addresses, not names: a scene's own copy of a picture with the same name is not a world
// bitmap. The freeing code relies on this to tell shared pictures from private ones.
bool isworldbitmap(const qx_tworld3d* w, const qx_tbitmap* b) {
  for (int32_t i = 0; i < w->materialcount; ++i)
    if (w->materials[i].bitmap == b) return true;
  return false;
}

// A face carries four material indices and a slot counts as used if one of them names it. The
// whole scene is scanned for an unused slot, so the cost grows with the face count.
bool slotused(const qx_tscn3d* s, int32_t index) {
  for (int32_t i = 0; i < s->objectcount; ++i) {
    const qx_tobj3d* o = s->objects[i];
    for (int32_t f = 0; f < o->facecount; ++f)
      for (int32_t c = 0; c < 4; ++c)
        if (o->faces[f].material[c] == index) return true;
  }
  return false;
}

// Copies a material's settings over a world cell, keeping the cell's own
// wrapper link (the cell does not move).
void copysettings(qx_tmaterial3d* cell, const qx_tmaterial3d& from) {
  // The assignment below overwrites the whole cell, bitmap pointer included. Callers must
  // therefore see to it that the cell ends up with the bitmap the world keeps.
  void* owner = cell->owner;
  qx_tdestroycallback destroy = cell->destroy;
  *cell = from;
  cell->owner = owner;
  cell->destroy = destroy;
}

// Appends a copy of the material (bitmap pointer included) to the list;
// its index, -1 when the list cannot grow.
int32_t appendmaterial(qx_tworld3d* w, const qx_tmaterial3d& from) {
  // Growing the list may move every cell, so all wrappers are detached before the insert, not just
  // one. This happens even when the insert then fails.
  releaseowners(w);
  auto* cell = static_cast<qx_tmaterial3d*>(
      qx_array_insertcellend(&w->materialcount, cells(&w->materials), kmaterial, kSource, __LINE__));
  if (!cell) return -1;
  *cell = from;
  // The copied link belongs to the source material's wrapper. Left in place, it would have the
  // world call that wrapper's destroy callback for a cell it never wrapped.
  cell->owner = nullptr;
  cell->destroy = nullptr;
  return w->materialcount - 1;
}

void freesector(qx_tworld3d* w, qx_tworld3dsector* s) {
  // Empties the sector but leaves its cell in the list; the caller deletes the cell or frees the
  // whole list. The world's material list must still be intact here, because qx_world3d_freescn3d
  // uses it to decide which bitmaps stay.
  qx_octree_deleteall(&s->octree);
  qx_world3d_freescn3d(w, s->scene);
  s->scene = nullptr;
  qx_array_free(&s->portalcount, cells(&s->portals), kSource, __LINE__);
  if (s->occluders) qx_xarray_free(s->occluders, kSource, __LINE__);
  s->occluders = nullptr;
}

// Static objects are the ones a sector octree indexes: no key track, no
// morph target.
bool isstatic(const qx_tobj3d* o) { return o->keycount == 0 && o->morphcount == 0; }

// The callback and its user data for qx_octree_new: it hands out, one call at a time, the static
// objects of one scene that fit a node.
struct sectorindex {
  qx_tscn3d* scene;
  static void* build(float x, float y, float z, float extent, float* dist, int32_t* iterator, void* user) {
    auto* self = static_cast<sectorindex*>(user);
    if (!dist) return nullptr;  // no exclusion items
    qx_tscn3d* s = self->scene;
    // The search resumes at the iterator, with a negative value meaning the start. On a hit the
    // iterator holds the index of the object returned, not the one after it.
    for (int32_t i = *iterator < 0 ? 0 : *iterator; i < s->objectcount; ++i) {
      qx_tobj3d* o = s->objects[i];
      if (!isstatic(o)) continue;
      const float dx = o->x + o->centre[0] - x, dy = o->y + o->centre[1] - y, dz = o->z + o->centre[2] - z;
      const float d = qx_world3d_sqrt(dx * dx + dy * dy + dz * dz);
      // The object's whole bounding sphere must lie within extent of the node's centre. With
      // extent 32, an object 20 away with radius 10 reaches 30 and is taken; with radius 13 it
      // reaches 33 and is passed over.
      if (extent >= d + o->radius) {
        *iterator = i;
        *dist = d + o->radius;
        return o;
      }
    }
    return nullptr;
  }
};

}  // namespace

// ---- Work shared by the module's sources ----

float qx_world3d_sqrt(float v) { return qx_driver_fastsqrt(v); }

// Turns an object index stored in an octree back into a pointer. An index outside the scene gives
// null instead of reading past the object list.
void* qx_world3d_objectpointer(int32_t id, void* scene) {
  auto* s = static_cast<qx_tscn3d*>(scene);
  return s && id >= 0 && id < s->objectcount ? s->objects[id] : nullptr;
}

// Refreshes pointers only: the indices stored in the tree must still be right. After objects have
// changed order the tree has to be built again instead.
void qx_world3d_pointoctree(qx_tworld3dsector* s) {
  if (s->octree.nbnode > 0) qx_octree_updatepointer(&s->octree, qx_world3d_objectpointer, s->scene);
}

// Builds the tree from nothing. The old one goes first, so a sector with no scene or no static
// object ends up with an empty tree, not a stale one.
void qx_world3d_buildsectoroctree(qx_tworld3dsector* s) {
  qx_octree_deleteall(&s->octree);
  qx_tscn3d* scene = s->scene;
  if (!scene) return;
  bool first = true;
  float lo[3] = {}, hi[3] = {};
  for (int32_t i = 0; i < scene->objectcount; ++i) {
    const qx_tobj3d* o = scene->objects[i];
    if (!isstatic(o)) continue;
    const float c[3] = {o->x + o->centre[0], o->y + o->centre[1], o->z + o->centre[2]};
    for (int k = 0; k < 3; ++k) {
      // The box grows by each object's sphere, centre minus and plus radius. The first static
      // object sets both bounds outright; starting from the zeros would wrongly pull the world
      // origin into the box.
      if (first || c[k] - o->radius < lo[k]) lo[k] = c[k] - o->radius;
      if (first || c[k] + o->radius > hi[k]) hi[k] = c[k] + o->radius;
    }
    first = false;
  }
  if (first) return;
  // The root is a cube, so the longest side decides. If x runs from -10 to 30 and the other sides
  // are shorter, size is 40, the x centre is 10 and the half size passed on is 20.
  float size = hi[0] - lo[0];
  if (hi[1] - lo[1] > size) size = hi[1] - lo[1];
  if (hi[2] - lo[2] > size) size = hi[2] - lo[2];
  sectorindex index{scene};
  qx_toctree* tree = qx_octree_new((lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f,
                                   size * 0.5f, 32.0f, sectorindex::build, &index);
  qx_world3d_adoptoctree(s, tree);
}

// Overwrites the sector's lists without freeing them, so the caller must have emptied the old
// tree. Only the shell of the new tree is freed, since the sector now owns the lists. A null tree
// changes nothing.
void qx_world3d_adoptoctree(qx_tworld3dsector* s, qx_toctree* tree) {
  if (!tree) return;
  // The sector holds the tree inline: its lists move over, the shell goes.
  s->octree.nblevel = tree->nblevel;
  s->octree.nbnode = tree->nbnode;
  s->octree.node = tree->node;
  s->octree.nbexclude = tree->nbexclude;
  s->octree.exclude = tree->exclude;
  qx_octree_freeshell(tree);
}

// Maps each portal's old object index to its new one. With moved = {2, 0, 1} a portal on object 0
// goes to 2; an entry of -1 marks a lost object, and qx_world3d_check later drops that portal.
// Apply a table once per reordering, as a second pass would map indices that are already new.
void qx_world3d_remapportals(qx_tworld3d* w, int32_t sector, const int32_t* moved, int32_t count) {
  qx_tworld3dsector* s = &w->sectors[sector];
  for (int32_t j = 0; j < s->portalcount; ++j) {
    qx_tworld3dportal& p = s->portals[j];
    if (p.object >= 0 && p.object < count) p.object = moved[p.object];
  }
}

// A copy of the pointer list, not of the objects. It records the order before a call that may sort
// them, for qx_world3d_followobjects to compare with afterwards.
std::vector<qx_tobj3d*> qx_world3d_objects(const qx_tscn3d* scene) {
  std::vector<qx_tobj3d*> out;
  if (scene) out.assign(scene->objects, scene->objects + scene->objectcount);
  return out;
}

// Derives the table for qx_world3d_remapportals from object addresses. If the order was A, B, C
// and is now C, A, the table is {1, -1, 0}. The old pointers are only compared, never followed, so
// an object freed in between does no harm here.
void qx_world3d_followobjects(qx_tworld3d* w, int32_t sector, const std::vector<qx_tobj3d*>& before) {
  const qx_tscn3d* scene = w->sectors[sector].scene;
  std::unordered_map<const qx_tobj3d*, int32_t> now;
  for (int32_t i = 0; scene && i < scene->objectcount; ++i) now.emplace(scene->objects[i], i);
  std::vector<int32_t> moved(before.size(), -1);
  for (size_t k = 0; k < before.size(); ++k) {
    const auto at = now.find(before[k]);
    if (at != now.end()) moved[k] = at->second;
  }
  qx_world3d_remapportals(w, sector, moved.data(), static_cast<int32_t>(moved.size()));
}

// ---- Lifetime ----

qx_tworld3d* qx_world3d_new(const char* name) {
  auto* w = static_cast<qx_tworld3d*>(qx_mem_clearalloc(sizeof(qx_tworld3d), kSource, __LINE__));
  if (!w) return nullptr;
  qx_world3d_setname(w, name);
  // A world that cannot enter the live set is not handed out, because qx_world3d_find and the
  // holder query would not know it.
  if (!live().add(w)) {
    qx_mem_dealloc(w, kSource, __LINE__);
    return nullptr;
  }
  return w;
}

void qx_world3d_free(qx_tworld3d* world) {
  if (!world) return;
  // Sectors go before materials: freeing a scene checks its bitmaps against the material list, and
  // a shared picture must still be found there or it would be freed with the scene and again
  // below.
  for (int32_t i = 0; i < world->sectorcount; ++i) freesector(world, &world->sectors[i]);
  qx_array_free(&world->sectorcount, cells(&world->sectors), kSource, __LINE__);
  for (int32_t i = 0; i < world->materialcount; ++i) {
    releaseowner(world->materials[i]);
    // A scene merged into the world and still live shares the bitmap: it
    // keeps an empty slot, not a freed picture.
    qx_scn3dlive_dropbitmap(world->materials[i].bitmap);
    qx_bitmap_free(world->materials[i].bitmap);
    world->materials[i].bitmap = nullptr;
  }
  qx_array_free(&world->materialcount, cells(&world->materials), kSource, __LINE__);
  qx_world3d_freeuserdata(world);
  // Only the list of skin scenes is freed, not the scenes it names.
  if (world->skinscenes) qx_xarray_free(world->skinscenes, kSource, __LINE__);
  if (world->owner && world->destroy) world->destroy(world->owner);
  live().remove(world);
  qx_mem_dealloc(world, kSource, __LINE__);
}

qx_tworld3d* qx_world3d_createemptyworld3d() {
  qx_tscn3d* scene = qx_scn3d_new();
  qx_scn3d_setname(scene, "sector_null");
  // The box spans 32767 to each side of the origin and is flagged hidden, so the single sector has
  // an object without showing one.
  qx_world3d_boxobject(scene, "sector_null", 0.0f, 0.0f, 0.0f, 32767.0f);
  qx_scn3d_check(scene);
  qx_tworld3d* w = qx_world3d_new("Emptyworld");
  qx_world3d_insertsector(w, scene);
  return w;
}

// Appends a box of half edge r to the scene and returns it, or null when the object could not be
// added. The count is compared because the insert's own result is not used.
qx_tobj3d* qx_world3d_boxobject(qx_tscn3d* scene, const char* name, float x, float y, float z, float r) {
  const int32_t o = scene->objectcount;
  qx_scn3d_insertobj3d(scene, name, x, y, z);
  if (scene->objectcount != o + 1) return nullptr;
  // Faces z+, z-, y+, y-, x+, x-, each turned so that the box's inside lies
  // behind every face.
  const float faces[6][4][3] = {
      {{r, r, r}, {-r, r, r}, {-r, -r, r}, {r, -r, r}},     {{r, r, -r}, {r, -r, -r}, {-r, -r, -r}, {-r, r, -r}},
      {{r, r, r}, {r, r, -r}, {-r, r, -r}, {-r, r, r}},     {{r, -r, r}, {-r, -r, r}, {-r, -r, -r}, {r, -r, -r}},
      {{r, r, r}, {r, -r, r}, {r, -r, -r}, {r, r, -r}},     {{-r, r, r}, {-r, r, -r}, {-r, -r, -r}, {-r, -r, r}},
  };
  const int32_t material[4] = {}, colour[4] = {}, shader[4] = {2, 0, 0, 0};
  for (const auto& face : faces) {
    // Vertices collect in the engine's current render face, from which the scene insert takes
    // them. Without this reset a face would start with the corners of the one before.
    qx_eng3d_resetrenderface();
    for (const auto& v : face) qx_eng3d_insertrenderface3d(v[0], v[1], v[2], 0.0f, 0.0f, 0.0f, nullptr, nullptr);
    qx_scn3d_insertobj3dface(scene, o, 1, material, colour, colour, colour, colour, shader, 0);
  }
  qx_tobj3d* box = scene->objects[o];
  // Six faces with four corners each put in 24 vertices at only 8 distinct positions, which is why
  // the weld follows once all faces are in.
  qx_obj3d_weld(box);
  qx_obj3d_facemap(box, -1);
  box->flags |= QX_OBJ3D_HIDDEN;
  return box;
}

void qx_world3d_freescn3d(qx_tworld3d* world, qx_tscn3d* scene) {
  if (!scene) return;
  // The world's pictures stay with the world; a picture of the scene's own
  // (a copied skin level holds copies) goes with the scene.
  for (int32_t i = 0; i < scene->materialcount; ++i) {
    // Clearing a slot's bitmap keeps qx_scn3d_free from freeing the picture. With a null world
    // every slot is cleared, so no picture is freed by this call.
    qx_tbitmap*& bitmap = scene->materials[i].bitmap;
    if (!world || isworldbitmap(world, bitmap)) bitmap = nullptr;
  }
  if (world && world->skinscenes) {
    qx_txarray* list = world->skinscenes;
    // Runs backwards so that deleting a cell does not shift the ones still to be looked at.
    for (int32_t i = qx_xarray_getnbcell(list) - 1; i >= 0; --i) {
      auto* cell = static_cast<qx_tscn3d**>(qx_xarray_getcell(list, i, 0));
      if (cell && *cell == scene) qx_xarray_deletecell(list, i, kSource, __LINE__);
    }
  }
  qx_scn3d_free(scene);
}

// ---- Sectors ----

void qx_world3d_insertsector(qx_tworld3d* world, qx_tscn3d* scene) {
  if (!world) return;
  auto* s = static_cast<qx_tworld3dsector*>(
      qx_array_insertcellend(&world->sectorcount, cells(&world->sectors), ksector, kSource, __LINE__));
  if (!s) return;
  std::memset(s, 0, sizeof *s);
  s->scene = scene;
  qx_world3d_updatescn3d(world, scene);
}

void qx_world3d_deletesector(qx_tworld3d* world, int32_t index) {
  if (!world || index < 0 || index >= world->sectorcount) return;
  for (int32_t i = 0; i < world->sectorcount; ++i) {
    qx_tworld3dsector* s = &world->sectors[i];
    for (int32_t j = 0; j < s->portalcount;) {
      // With sector 2 deleted, portals to 2 go, portals to 3 become portals to 2 and portals to 1
      // stay. After a removal j stands still, as the next portal has moved into its place.
      if (s->portals[j].target == index) {
        qx_array_deletecell(&s->portalcount, cells(&s->portals), kportal, j, kSource, __LINE__);
        continue;
      }
      // The sectors after the deleted one move down: so do their portals.
      if (s->portals[j].target > index) --s->portals[j].target;
      ++j;
    }
  }
  freesector(world, &world->sectors[index]);
  qx_array_deletecell(&world->sectorcount, cells(&world->sectors), ksector, index, kSource, __LINE__);
  if (world->current == index)
    world->current = -1;
  else if (world->current > index)
    --world->current;
}

int32_t qx_world3d_getnbsector(qx_tworld3d* world) { return world ? world->sectorcount : 0; }

qx_tworld3dsector* qx_world3d_getindexedsector(qx_tworld3d* world, int32_t index) {
  return world && index >= 0 && index < world->sectorcount ? &world->sectors[index] : nullptr;
}

qx_tworld3dsector* qx_world3d_getnamedsector(qx_tworld3d* world, const char* name) {
  if (!world || !name) return nullptr;
  for (int32_t i = 0; i < world->sectorcount; ++i) {
    qx_tscn3d* scene = world->sectors[i].scene;
    if (scene && qx_str_cmpcase(scene->name, name) == 0) return &world->sectors[i];
  }
  return nullptr;
}

// Returns 0 for an unknown sector as well as for the first one, so the result alone does not prove
// membership.
int32_t qx_world3d_getsectorindex(qx_tworld3d* world, qx_tworld3dsector* sector) {
  if (!world) return 0;
  for (int32_t i = 0; i < world->sectorcount; ++i)
    if (&world->sectors[i] == sector) return i;
  return 0;
}

qx_tscn3d* qx_world3d_getsectorscn3d(qx_tworld3dsector* sector) { return sector ? sector->scene : nullptr; }

void qx_world3d_linksector(qx_tworld3dsector* sector, int32_t target, int32_t object) {
  if (!sector) return;
  // A sector keeps at most one portal per target when linked here. A repeated link is ignored, and
  // the first portal keeps its object.
  for (int32_t j = 0; j < sector->portalcount; ++j)
    if (sector->portals[j].target == target) return;
  auto* p = static_cast<qx_tworld3dportal*>(
      qx_array_insertcellend(&sector->portalcount, cells(&sector->portals), kportal, kSource, __LINE__));
  if (!p) return;
  *p = {0, target, object};
}

void qx_world3d_unlinksector(qx_tworld3dsector* sector, int32_t target) {
  if (!sector) return;
  for (int32_t j = 0; j < sector->portalcount; ++j)
    if (sector->portals[j].target == target) {
      qx_array_deletecell(&sector->portalcount, cells(&sector->portals), kportal, j, kSource, __LINE__);
      return;
    }
}

void qx_world3d_insertoctree(qx_tworld3d* world) {
  if (!world) return;
  for (int32_t i = 0; i < world->sectorcount; ++i) {
    qx_tworld3dsector* s = &world->sectors[i];
    // The object octrees sort the objects: the portals follow them.
    const std::vector<qx_tobj3d*> before = qx_world3d_objects(s->scene);
    qx_scn3d_insertoctree(s->scene);
    qx_world3d_followobjects(world, i, before);
    // Comes after the objects have been sorted, since the sector tree stores their indices.
    qx_world3d_buildsectoroctree(s);
  }
}

void qx_world3d_deleteoctree(qx_tworld3d* world) {
  if (!world) return;
  for (int32_t i = 0; i < world->sectorcount; ++i) {
    qx_octree_deleteall(&world->sectors[i].octree);
    qx_scn3d_deleteoctree(world->sectors[i].scene);
  }
}

void qx_world3d_checksector(qx_tworld3d* world, int32_t i) {
  qx_tworld3dsector* s = &world->sectors[i];
  if (!s->scene) return;
  const std::vector<qx_tobj3d*> before = qx_world3d_objects(s->scene);
  std::vector<int32_t> moved(before.size() + 1, -1);
  // The table starts at -1 throughout, so an object the check does not report counts as gone. Its
  // size was taken before the call, because the scene's object count may be smaller afterwards.
  qx_scn3d_checkmap(s->scene, moved.data());
  qx_world3d_remapportals(world, i, moved.data(), static_cast<int32_t>(before.size()));
  // A scene left without slots got a null material of its own: the world
  // takes it into its list, which owns every sector bitmap.
  bool own = false;
  for (int32_t k = 0; k < s->scene->materialcount; ++k)
    own = own || (s->scene->materials[k].bitmap && !isworldbitmap(world, s->scene->materials[k].bitmap));
  if (own) qx_world3d_updatescn3d(world, s->scene);
  // The sector octree names objects by index: it is made again for the
  // order the check left.
  if (s->octree.nbnode > 0) qx_world3d_buildsectoroctree(s);
}

void qx_world3d_check(qx_tworld3d* world) {
  if (!world) return;
  for (int32_t i = 0; i < world->sectorcount; ++i) {
    qx_world3d_checksector(world, i);
    qx_tworld3dsector* s = &world->sectors[i];
    // Read after the sector check, which may drop objects. A portal whose object was dropped holds
    // -1 by now and falls into the second test below.
    const int32_t objects = s->scene ? s->scene->objectcount : 0;
    for (int32_t j = 0; j < s->portalcount;) {
      // Taken by value: the unlink calls below delete the cell, while its target is still needed.
      const qx_tworld3dportal p = s->portals[j];
      const std::string line = "qx_world3d_check(): Invalid portal removed in sector: " + std::to_string(i);
      if (p.target < 0 || p.target >= world->sectorcount) {
        qx_world3d_unlinksector(s, p.target);
        qx_winbox_printconsol(line.c_str());
        qx_winbox_showconsol(-1, -1);
        continue;  // the first portal to that target went: look at the same place again
      }
      if (p.object < 0 || p.object >= objects) {
        // A passage with no valid object is closed from both sides, so the target sector loses its
        // portal back. A portal leading to its own sector has no other side.
        if (p.target != i) qx_world3d_unlinksector(&world->sectors[p.target], i);
        s = &world->sectors[i];
        qx_world3d_unlinksector(s, p.target);
        qx_winbox_printcolorconsol(line.c_str(), kmessagecolour);
        qx_winbox_showconsol(-1, -1);
        continue;
      }
      ++j;
    }
    qx_world3d_pointoctree(s);
  }
}

// ---- Materials ----

void qx_world3d_updatescn3d(qx_tworld3d* world, qx_tscn3d* scene) {
  if (!world || !scene) return;
  // A slot already sharing a world bitmap must not free it when the purge
  // drops the slot.
  for (int32_t i = 0; i < scene->materialcount; ++i) {
    qx_tmaterial3d& slot = scene->materials[i];
    if (slot.bitmap && slot.animation != 4 && !slotused(scene, i) && isworldbitmap(world, slot.bitmap))
      slot.bitmap = nullptr;
  }
  // After the purge each remaining picture is matched by name. A new one is appended and shared; a
  // known one hands its contents to the world's bitmap, and the slot is pointed at that.
  qx_scn3d_purgematerial3d(scene);
  for (int32_t i = 0; i < scene->materialcount; ++i) {
    qx_tmaterial3d& slot = scene->materials[i];
    if (!slot.bitmap) continue;
    const int32_t found = findbitmapname(world, slot.bitmap->name);
    if (found < 0) {
      appendmaterial(world, slot);
      continue;
    }
    qx_tmaterial3d* cell = &world->materials[found];
    qx_world3d_takepicture(cell->bitmap, slot.bitmap);
    // Must come before the settings are copied: the slot's old bitmap record has been freed, and
    // copysettings would carry its address into the world's cell.
    slot.bitmap = cell->bitmap;
    copysettings(cell, slot);
  }
}

// On success the material is used up and its index returned. On failure the result is 0, which is
// also a valid index, and the material stays with the caller.
int32_t qx_world3d_insertmaterial3d(qx_tworld3d* world, qx_tmaterial3d* material) {
  if (!world || !material || !material->bitmap) return 0;
  int32_t index = findbitmapname(world, material->bitmap->name);
  if (index >= 0) {
    // The world's bitmap record stays, since slots of sector and skin
    // scenes point at it: it takes the new picture instead.
    qx_tmaterial3d* cell = &world->materials[index];
    qx_tbitmap* kept = cell->bitmap;
    qx_world3d_takepicture(kept, material->bitmap);
    copysettings(cell, *material);
    // The copied settings brought along the material's bitmap pointer, whose record takepicture
    // has usually just freed, so the world's own pointer is put back.
    cell->bitmap = kept;
  } else {
    index = appendmaterial(world, *material);
    if (index < 0) return 0;
  }
  // The picture is now the world's or has been merged into it, so it is detached before the
  // material is freed.
  material->bitmap = nullptr;
  qx_material3d_free(material);
  return index;
}

int32_t qx_world3d_getnbmaterial3d(qx_tworld3d* world) { return world ? world->materialcount : 0; }

qx_tmaterial3d* qx_world3d_getindexedmaterial3d(qx_tworld3d* world, int32_t index) {
  return world && index >= 0 && index < world->materialcount ? &world->materials[index] : nullptr;
}

qx_tmaterial3d* qx_world3d_getnamedmaterial3d(qx_tworld3d* world, const char* name) {
  if (!world || !name) return nullptr;
  const int32_t i = findbitmapname(world, name);
  return i < 0 ? nullptr : &world->materials[i];
}

int32_t qx_world3d_getmaterial3dindex(qx_tworld3d* world, qx_tmaterial3d* material) {
  if (!world) return 0;
  for (int32_t i = 0; i < world->materialcount; ++i)
    if (&world->materials[i] == material) return i;
  return 0;
}

// ---- Name, owner and user block ----

char* qx_world3d_getname(qx_tworld3d* world) { return world ? world->name : nullptr; }

void qx_world3d_setname(qx_tworld3d* world, const char* name) {
  if (!world) return;
  // The zeroed buffer cuts long names with the terminator kept and clears the rest of the field.
  // Going through it also allows name to point into the world's own name.
  char buffer[sizeof world->name] = {};
  if (name) std::strncpy(buffer, name, sizeof buffer - 1);
  std::memcpy(world->name, buffer, sizeof buffer);
}

void* qx_world3d_getparentclass(qx_tworld3d* world) { return world ? world->owner : nullptr; }

void qx_world3d_setparentclass(qx_tworld3d* world, void* owner, qx_tdestroycallback destroy) {
  if (!world) return;
  world->owner = owner;
  world->destroy = destroy;
}

void qx_world3d_setuserptr(qx_tworld3d* world, void* pointer) {
  if (world) world->userptr = pointer;
}

void* qx_world3d_getuserptr(qx_tworld3d* world) { return world ? world->userptr : nullptr; }

void qx_world3d_getuserdata(qx_tworld3d* world, int32_t* size, void** data) {
  if (size) *size = world ? world->usersize : 0;
  if (data) *data = world ? world->userdata : nullptr;
}

// The world takes ownership: data must come from the qx_mem allocator, as it is released there
// later. It must not be the block already held, because that one is freed first.
void qx_world3d_setuserdata(qx_tworld3d* world, int32_t size, void* data) {
  if (!world) return;
  qx_world3d_freeuserdata(world);
  world->usersize = data ? size : 0;
  world->userdata = data;
}

void qx_world3d_scriptsetuserdata(qx_tworld3d* world, int32_t size, const void* data) {
  if (!world) return;
  void* copy = nullptr;
  if (data && size > 0) {
    // The script's memory is copied, not kept. If the copy fails the old block stays in place;
    // null data or a size of zero or less clears it.
    copy = qx_mem_copyalloc(data, static_cast<uint32_t>(size), kSource, __LINE__);
    if (!copy) return;
  }
  qx_world3d_setuserdata(world, copy ? size : 0, copy);
}

void qx_world3d_freeuserdata(qx_tworld3d* world) {
  if (!world) return;
  if (world->userdata) qx_mem_dealloc(world->userdata, kSource, __LINE__);
  world->userdata = nullptr;
  world->usersize = 0;
}

// ---- Script operations ----

void qx_world3d_register() { qx_hold_addquery(holds); }

// The address comes from a script, so it is looked up among the live worlds before use. A freed
// world has left that set and gives null.
qx_tworld3d* qx_world3d_find(const void* address) {
  auto* w = static_cast<const qx_tworld3d*>(address);
  return address && live().has(w) ? const_cast<qx_tworld3d*>(w) : nullptr;
}

qx_tworld3dsector* qx_world3d_findsector(const void* address) {
  if (!address) return nullptr;
  const auto at = reinterpret_cast<uintptr_t>(address);
  for (const qx_tworld3d* w : live().records<qx_tworld3d>()) {
    const auto first = reinterpret_cast<uintptr_t>(w->sectors);
    if (!w->sectors || at < first) continue;
    // Worked out on integers, as the address may belong to no sector list at all. It must fall
    // inside the list and on a cell boundary: two cell sizes past the start is sector 2, while
    // four bytes into a cell is refused.
    const uintptr_t offset = at - first;
    if (offset < static_cast<uintptr_t>(w->sectorcount) * sizeof(qx_tworld3dsector) &&
        offset % sizeof(qx_tworld3dsector) == 0)
      return &w->sectors[offset / sizeof(qx_tworld3dsector)];
  }
  return nullptr;
}

int32_t qx_world3d_scriptinsertmaterial3d(qx_tworld3d* world, qx_tmaterial3d* material) {
  // An address that is not a known material record is passed on as null, which the insert answers
  // with 0.
  return qx_world3d_insertmaterial3d(world, qx_material3d_isrecord(material) ? material : nullptr);
}

int32_t qx_world3d_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_WORLD3D_GFUNCS);
  return 0;
}

// Moves a picture into a record that others already point at, so their pointers stay valid. The
// source record is gone afterwards and callers must replace their pointer to it; passing the same
// record twice changes nothing.
void qx_world3d_takepicture(qx_tbitmap* target, qx_tbitmap* source) {
  if (!target || !source || target == source) return;
  void* owner = target->owner;
  qx_tdestroycallback destroy = target->destroy;
  // The source record goes: its wrapper must not keep its address.
  if (source->owner && source->destroy) source->destroy(source->owner);
  qx_bitmap_merge(target, source);
  // The merge may overwrite the target's wrapper link, so the saved one is put back.
  target->owner = owner;
  target->destroy = destroy;
  qx_mem_dealloc(source, kSource, __LINE__);
}
