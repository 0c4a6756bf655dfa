// qx_scn3d: the object hierarchy of a scene, copies of objects inside it,
// the scene-wide mapping and face-material passes, and the objects' own
// octrees over their faces.
//
// Objects are named by index everywhere (parents, child lists, the root
// list, saved hierarchies, world octrees). The object array holds pointers,
// so an object's record stays where it is while others come and go, but its
// index changes: every operation here that moves objects renumbers all
// indices and first releases every object's script wrapper.
#include "qx_scn3d.h"

#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "qx_array.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_kestools.h"
#include "qx_mem.h"
#include "qx_obj3d.h"
#include "qx_octree.h"
#include "qx_scn3dwork.h"
#include "qx_str.h"
#include "qx_winbox.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_scn3d);

void** ints(int32_t** list) { return reinterpret_cast<void**>(list); }

void append(int32_t* count, int32_t** list, int32_t value) {
  auto* cell = static_cast<int32_t*>(qx_array_insertcellend(count, ints(list), 4, kSource, __LINE__));
  if (cell) *cell = value;
}

// Removes the first entry equal to value; false when there is none.
bool removefirst(int32_t* count, int32_t** list, int32_t value) {
  for (int32_t k = 0; k < *count; ++k)
    if ((*list)[k] == value) {
      qx_array_deletecell(count, ints(list), 4, k, kSource, __LINE__);
      return true;
    }
  return false;
}

bool holds(int32_t count, const int32_t* list, int32_t value) {
  for (int32_t k = 0; k < count; ++k)
    if (list[k] == value) return true;
  return false;
}

bool valid(const qx_tscn3d* scene, int32_t index) { return scene && index >= 0 && index < scene->objectcount; }

void releaseowners(qx_tscn3d* scene) {
  for (int32_t k = 0; k < scene->objectcount; ++k) qx_obj3d_releaseowner(scene->objects[k]);
}

void makepointers(qx_tscn3d* scene) {
  for (int32_t k = 0; k < scene->objectcount; ++k) qx_obj3d_makepointer(scene->objects[k], scene);
}

// Every index of the hierarchy through the map (root list, parents, child
// lists); -1 stays -1.
template <typename F>
void renumber(qx_tscn3d* scene, F map) {
  for (int32_t k = 0; k < scene->rootcount; ++k) scene->roots[k] = map(scene->roots[k]);
  for (int32_t k = 0; k < scene->objectcount; ++k) {
    qx_tobj3d* o = scene->objects[k];
    if (o->parent != -1) o->parent = map(o->parent);
    for (int32_t c = 0; c < o->childcount; ++c) o->children[c] = map(o->children[c]);
  }
}

// The last face's channels decide; see qx_scn3d_sortobj3d.
bool asksswap(const qx_tobj3d* a, const qx_tobj3d* b) {
  if (a->facecount <= 0 || b->facecount <= 0) return false;
  const qx_tobj3dface& fa = a->faces[a->facecount - 1];
  const qx_tobj3dface& fb = b->faces[b->facecount - 1];
  for (int32_t k = 0; k < 4 && k < fa.channelcount && k < fb.channelcount; ++k)
    if (fa.material[k] < fb.material[k] || fa.shader[k] < fb.shader[k]) return true;
  return false;
}

// What asksswap reads of an object: equal kinds ask the same of any other.
std::vector<int32_t> sortkind(const qx_tobj3d* o) {
  if (o->facecount <= 0) return {};
  const qx_tobj3dface& f = o->faces[o->facecount - 1];
  const int32_t channels = f.channelcount < 4 ? f.channelcount : 4;
  std::vector<int32_t> k{channels};
  for (int32_t c = 0; c < channels; ++c) k.push_back(f.material[c]), k.push_back(f.shader[c]);
  return k;
}

void unhierarchy(qx_tscn3d* scene, int32_t index, int32_t depth) {
  // A damaged hierarchy (a cycle read from a file) must not recurse forever.
  if (depth > scene->objectcount) return;
  qx_tobj3d* child = scene->objects[index];
  if (valid(scene, child->parent)) {
    qx_tobj3d* parent = scene->objects[child->parent];
    for (int32_t k = 0; k < child->keycount; ++k) {
      // A key past the end of the parent's track reads as zeros.
      qx_tquatern p, q, r;
      qx_obj3d_getindexedquaternanim(parent, k, &p);
      qx_obj3d_getindexedquaternanim(child, k, &q);
      qx_tmatrix m;
      qx_eng3d_quaterntomatrix(&p, &m);
      r = q;
      r.px = m.m[0] * q.px + m.m[1] * q.py + m.m[2] * q.pz + p.px;
      r.py = m.m[3] * q.px + m.m[4] * q.py + m.m[5] * q.pz + p.py;
      r.pz = m.m[6] * q.px + m.m[7] * q.py + m.m[8] * q.pz + p.pz;
      qx_eng3d_mulquatern(&q, &p, &r);
      qx_obj3d_setindexedquaternanim(child, k, &r);
    }
  }
  for (int32_t c = 0; c < child->childcount; ++c)
    if (valid(scene, child->children[c])) unhierarchy(scene, child->children[c], depth + 1);
}

}  // namespace

// ---- Object records ----

qx_tobj3d* qx_scn3d_cloneobj3d(qx_tobj3d* source) {
  if (!source) return nullptr;
  auto* o = static_cast<qx_tobj3d*>(qx_mem_clearalloc(sizeof(qx_tobj3d), kSource, __LINE__));
  if (!o) return nullptr;
  *o = *source;
  struct block {
    int32_t count;
    void** cells;
    int32_t size;
  };
  const block blocks[] = {
      {o->childcount, reinterpret_cast<void**>(&o->children), 4},
      {o->pointcount, reinterpret_cast<void**>(&o->points), 12},
      {o->normalcount, reinterpret_cast<void**>(&o->normals), 12},
      {o->facecount, reinterpret_cast<void**>(&o->faces), static_cast<int32_t>(sizeof(qx_tobj3dface))},
      {o->cornercount, reinterpret_cast<void**>(&o->corners), static_cast<int32_t>(sizeof(qx_tobj3dcorner))},
      {o->keycount, reinterpret_cast<void**>(&o->keys), static_cast<int32_t>(sizeof(qx_tquatern))},
      {o->morphpointcount, reinterpret_cast<void**>(&o->morphpoints), 12},
      {o->morphnormalcount, reinterpret_cast<void**>(&o->morphnormals), 12},
  };
  for (const block& b : blocks) {
    const void* from = *b.cells;
    int32_t count = 0;
    *b.cells = nullptr;
    qx_array_copy(&count, b.cells, b.size, b.count, from, kSource, __LINE__);
  }
  o->field = source->field ? qx_field_copy(source->field) : nullptr;
  // The copy owns the copy of a borrowed track.
  o->borrowed = 0;
  // The wrappers stay with the source: releasing the copy's links would
  // call the same destroy callbacks a second time.
  o->owner = nullptr;
  o->ownerdestroy = nullptr;
  o->transformed = nullptr;
  o->projected = nullptr;
  o->tnormals = nullptr;
  std::memset(&o->octree, 0, sizeof o->octree);
  if (qx_toctree* tree = qx_octree_copy(&source->octree)) {
    o->octree = *tree;
    o->octree.owner = nullptr;
    o->octree.destroy = nullptr;
    qx_octree_freeshell(tree);
  }
  return o;
}

// ---- Queries ----

int32_t qx_scn3d_getnbparentobj3d(qx_tscn3d* scene) { return scene ? scene->rootcount : 0; }

int32_t qx_scn3d_getindexedparentobj3d(qx_tscn3d* scene, int32_t position) {
  if (!scene || position < 0 || position >= scene->rootcount) return 0;
  return scene->roots[position];
}

qx_tobj3d* qx_scn3d_getnamedobj3d(qx_tscn3d* scene, const char* name) {
  if (!scene || !name) return nullptr;
  for (int32_t k = 0; k < scene->objectcount; ++k)
    if (qx_str_cmpcase(scene->objects[k]->name, name) == 0) return scene->objects[k];
  return nullptr;
}

int32_t qx_scn3d_getobj3dindex(qx_tscn3d* scene, qx_tobj3d* object) {
  if (!scene || !object) return 0;
  for (int32_t k = 0; k < scene->objectcount; ++k)
    if (scene->objects[k] == object) return k;
  return 0;
}

int32_t qx_scn3d_getobj3dparent(qx_tscn3d* scene, int32_t index) {
  return valid(scene, index) ? scene->objects[index]->parent : -1;
}

int32_t qx_scn3d_getobj3dnbchild(qx_tscn3d* scene, int32_t index) {
  if (!scene || index < -1 || index >= scene->objectcount) return 0;
  return index == -1 ? scene->rootcount : scene->objects[index]->childcount;
}

int32_t qx_scn3d_getobj3dchild(qx_tscn3d* scene, int32_t index, int32_t position) {
  if (!scene || index < -1 || index >= scene->objectcount || position < 0) return -1;
  const int32_t count = index == -1 ? scene->rootcount : scene->objects[index]->childcount;
  const int32_t* list = index == -1 ? scene->roots : scene->objects[index]->children;
  return position < count ? list[position] : 0;
}

int32_t qx_scn3d_isparentobj3d(qx_tscn3d* scene, int32_t a, int32_t b) {
  if (!valid(scene, a) || !valid(scene, b) || a == b) return 0;
  // At most count steps: a hierarchy read from a damaged file may loop.
  int32_t at = scene->objects[a]->parent;
  for (int32_t steps = 0; valid(scene, at) && steps < scene->objectcount; ++steps) {
    if (at == b) return 1;
    at = scene->objects[at]->parent;
  }
  return 0;
}

// ---- Links ----

void qx_scn3d_unlinkobj3d(qx_tscn3d* scene, int32_t index) {
  if (!valid(scene, index)) return;
  qx_tobj3d* o = scene->objects[index];
  if (o->parent == -1) {
    if (!holds(scene->rootcount, scene->roots, index)) append(&scene->rootcount, &scene->roots, index);
    return;
  }
  if (valid(scene, o->parent)) {
    qx_tobj3d* p = scene->objects[o->parent];
    removefirst(&p->childcount, &p->children, index);
  }
  append(&scene->rootcount, &scene->roots, index);
  o->parent = -1;
}

void qx_scn3d_linkobj3d(qx_tscn3d* scene, int32_t child, int32_t parent) {
  if (!valid(scene, child) || parent < -1 || parent >= scene->objectcount || child == parent) return;
  if (parent >= 0 && qx_scn3d_isparentobj3d(scene, parent, child)) return;
  qx_scn3d_unlinkobj3d(scene, child);
  if (parent == -1) return;
  removefirst(&scene->rootcount, &scene->roots, child);
  qx_tobj3d* p = scene->objects[parent];
  append(&p->childcount, &p->children, child);
  scene->objects[child]->parent = parent;
}

void qx_scn3d_deleteobj3d(qx_tscn3d* scene, int32_t index) {
  if (!valid(scene, index)) return;
  qx_tobj3d* o = scene->objects[index];
  qx_octree_deleteall(&o->octree);
  // Children move up one level, the last first; a refused link (a damaged
  // hierarchy) must not leave this loop spinning.
  while (o->childcount > 0) {
    const int32_t before = o->childcount;
    const int32_t last = o->children[o->childcount - 1];
    qx_scn3d_linkobj3d(scene, last, o->parent);
    if (o->childcount == before) qx_array_deletecellend(&o->childcount, ints(&o->children), 4, kSource, __LINE__);
  }
  qx_scn3d_unlinkobj3d(scene, index);
  while (removefirst(&scene->rootcount, &scene->roots, index)) {
  }
  releaseowners(scene);
  renumber(scene, [index](int32_t v) { return v > index ? v - 1 : v; });
  qx_obj3d_destroy(o);
  qx_array_deletecell(&scene->objectcount, reinterpret_cast<void**>(&scene->objects), sizeof(qx_tobj3d*), index,
                      kSource, __LINE__);
}

// ---- Sort ----

void qx_scn3d_sortobj3dmap(qx_tscn3d* scene, int32_t* moved) {
  if (!scene) return;
  releaseowners(scene);
  for (int32_t k = 0; k < scene->objectcount; ++k) qx_obj3d_sortface(scene->objects[k]);
  const int32_t n = scene->objectcount;
  // at[k]: the old index of the object now in cell k.
  std::vector<int32_t> at(n);
  for (int32_t k = 0; k < n; ++k) at[k] = k;
  // The comparator is no order (a later channel may ask for a swap that an
  // earlier one contradicts), so the exchange sort's own sequence of swaps
  // is the result: no other sort gives the same order. It is run as it
  // stands, but on the objects' kinds (asksswap reads only the last face's
  // channels): for cell i, the next swap is with the first later cell whose
  // kind the object now in i asks to swap with, found in each kind's sorted
  // list of cells rather than by testing every cell.
  std::vector<int32_t> kind(n);
  std::vector<const qx_tobj3d*> sample;  // one object of each kind
  {
    std::map<std::vector<int32_t>, int32_t> kinds;
    for (int32_t k = 0; k < n; ++k) {
      const auto [it, added] = kinds.emplace(sortkind(scene->objects[k]), static_cast<int32_t>(sample.size()));
      if (added) sample.push_back(scene->objects[k]);
      kind[k] = it->second;
    }
  }
  const size_t d = sample.size();
  std::vector<uint8_t> swaps(d * d);
  for (size_t a = 0; a < d; ++a)
    for (size_t b = 0; b < d; ++b) swaps[a * d + b] = asksswap(sample[a], sample[b]);
  std::vector<std::set<int32_t>> cellsof(d);
  for (int32_t k = 0; k < n; ++k) cellsof[kind[k]].insert(k);
  for (int32_t i = 0; i + 1 < n; ++i) {
    cellsof[kind[i]].erase(i);
    for (int32_t from = i;;) {
      int32_t j = n;
      for (size_t b = 0; b < d; ++b) {
        if (!swaps[kind[i] * d + b]) continue;
        auto next = cellsof[b].upper_bound(from);
        if (next != cellsof[b].end() && *next < j) j = *next;
      }
      if (j == n) break;
      cellsof[kind[j]].erase(j);
      cellsof[kind[i]].insert(j);
      std::swap(kind[i], kind[j]);
      std::swap(scene->objects[i], scene->objects[j]);
      std::swap(at[i], at[j]);
      from = j;
    }
  }
  // Every swap renumbered the hierarchy; together they send each old index
  // to the cell its object ended in.
  std::vector<int32_t> to(n);
  for (int32_t k = 0; k < n; ++k) to[at[k]] = k;
  renumber(scene, [&](int32_t v) { return v >= 0 && v < n ? to[v] : v; });
  if (moved)
    for (int32_t k = 0; k < n; ++k) moved[at[k]] = k;
  makepointers(scene);
}

void qx_scn3d_sortobj3d(qx_tscn3d* scene) { qx_scn3d_sortobj3dmap(scene, nullptr); }

// ---- Tracks ----

void qx_scn3d_unhierarchyquatern(qx_tscn3d* scene) {
  if (!scene) return;
  for (int32_t r = 0; r < scene->rootcount; ++r) {
    const int32_t root = scene->roots[r];
    if (!valid(scene, root)) continue;
    qx_tobj3d* o = scene->objects[root];
    for (int32_t c = 0; c < o->childcount; ++c)
      if (valid(scene, o->children[c])) unhierarchy(scene, o->children[c], 0);
  }
}

// ---- Copies ----

void qx_scn3d_copyobj3d(qx_tscn3d* scene, int32_t index) {
  if (!valid(scene, index)) return;
  qx_tobj3d* source = scene->objects[index];
  qx_tobj3d* copy = qx_scn3d_cloneobj3d(source);
  if (!copy) return;
  copy->parent = -1;
  qx_array_free(&copy->childcount, ints(&copy->children), kSource, __LINE__);
  auto** cell = static_cast<qx_tobj3d**>(qx_array_insertcellend(
      &scene->objectcount, reinterpret_cast<void**>(&scene->objects), sizeof(qx_tobj3d*), kSource, __LINE__));
  if (!cell) {
    qx_obj3d_destroy(copy);
    return;
  }
  *cell = copy;
  const int32_t last = scene->objectcount - 1;
  qx_scn3d_unlinkobj3d(scene, last);
  releaseowners(scene);
  makepointers(scene);
  if (source->parent != -1) qx_scn3d_linkobj3d(scene, last, source->parent);
}

// ---- Mapping and face materials ----

void qx_scn3d_facemap(qx_tscn3d* scene) {
  for (int32_t k = 0; scene && k < scene->objectcount; ++k) qx_obj3d_facemap(scene->objects[k], -1);
}

void qx_scn3d_cubemap(qx_tscn3d* scene) {
  for (int32_t k = 0; scene && k < scene->objectcount; ++k) qx_obj3d_cubemap(scene->objects[k], -1);
}

void qx_scn3d_spheremap(qx_tscn3d* scene) {
  for (int32_t k = 0; scene && k < scene->objectcount; ++k) qx_obj3d_spheremap(scene->objects[k], -1);
}

void qx_scn3d_settexturecolor(qx_tscn3d* scene) {
  for (int32_t k = 0; scene && k < scene->objectcount; ++k) qx_obj3d_settexturecolor(scene, scene->objects[k]);
}

void qx_scn3d_cleanupfacematerial(qx_tscn3d* scene) {
  if (!scene || scene->materialcount <= 0) return;
  static const char kText[] = "Cleaning face materials...";
  qx_scn3dprogress bar(kText);
  qx_winbox_printconsol(kText);
  int32_t errors = 0;
  const int32_t slots = scene->materialcount;
  for (int32_t i = 0; i < scene->objectcount; ++i) {
    bar.share(i, scene->objectcount, 256);
    qx_tobj3d* o = scene->objects[i];
    for (int32_t f = 0; f < o->facecount; ++f) {
      qx_tobj3dface& face = o->faces[f];
      for (int32_t c = 0; c < 4; ++c) {
        if (face.material[c] >= slots) face.material[c] = slots - 1;
        if (face.material[c] < 0) face.material[c] = 0;
        const bool opaque = face.colour[c][0] == 255;
        const bool alpha = qx_bitmap_isalphapresent(scene->materials[face.material[c]].bitmap) != 0;
        int32_t shader = face.shader[c];
        switch (shader) {
          case 13: shader = opaque ? 12 : 13; break;
          case 17: shader = alpha ? 17 : 12; break;
          case 18: shader = alpha ? 18 : opaque ? 12 : 13; break;
          case 20: shader = opaque ? 19 : 20; break;
          case 24: shader = alpha ? 24 : 19; break;
          case 25: shader = alpha ? 25 : opaque ? 19 : 20; break;
          case 27: shader = opaque ? 26 : 27; break;
          case 32: shader = opaque ? 31 : 32; break;
          default: break;
        }
        if (shader == face.shader[c]) continue;
        face.shader[c] = static_cast<uint8_t>(shader);
        face.flags = (face.flags & ~2u) | (qx_eng3d_getsortflag(face.shader[0]) ? 2u : 0u);
        ++errors;
      }
    }
  }
  qx_kestools_printint("Number of face error found", errors);
}

// ---- Normals and animation length ----

int32_t qx_scn3d_rebuildnormal(qx_tscn3d* scene) {
  for (int32_t k = 0; scene && k < scene->objectcount; ++k) {
    qx_tobj3d* o = scene->objects[k];
    if (o->flags & 0x78u)
      qx_obj3d_rebuildnormal(o);
    else
      qx_obj3d_freenormal(o);
    qx_obj3d_makepointer(o, scene);
  }
  return 0;
}

void qx_scn3d_updatenbmaxanim(qx_tscn3d* scene) {
  if (!scene) return;
  uint32_t longest = 0;
  for (int32_t k = 0; k < scene->objectcount; ++k) {
    const qx_tobj3d* o = scene->objects[k];
    if (static_cast<uint32_t>(o->morphcount) > longest) longest = static_cast<uint32_t>(o->morphcount);
    if (static_cast<uint32_t>(o->keycount) > longest) longest = static_cast<uint32_t>(o->keycount);
  }
  if (static_cast<uint32_t>(scene->camerakeycount) > longest) longest = static_cast<uint32_t>(scene->camerakeycount);
  scene->maxanim = static_cast<int32_t>(longest);
}
