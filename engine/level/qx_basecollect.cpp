// qx_basecollect: the entries of a level: models, actors, lights, static
// shadows, bitmaps, paths, path-finding graphs and event boxes added, found,
// changed and removed; the camera; the light list thinned; the status.
//
// Names are compared without the case of A-Z and the first entry of a name
// wins. Inserting or deleting a model, an actor or a light first releases
// the script wrappers of every record of that kind, since the array moves.
#include <cmath>
#include <cstring>
#include <string>

#include "qx_base.h"
#include "qx_basework.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_material3d.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_scn3d.h"
#include "qx_skin.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

// Handed with __LINE__ to the qx_xarray calls below that create, grow or shrink the event-box
// array.
constexpr char kSource[] = QX_SOURCE(qx_base);

bool samename(const char* a, const char* b) { return qx_str_cmpcase(a, b) == 0; }

// The target must be a buffer of at least 512 bytes, because the whole 512 are cleared first. At
// most 511 are then copied, so the last byte stays zero and the text is always terminated; a
// longer name is cut. A null source leaves an empty name. The source must not lie in the target,
// since clearing would wipe it before the copy.
void copyname(char* to, const char* from) {
  std::memset(to, 0, 512);
  if (from) std::memcpy(to, from, strnlen(from, 511));
}

// The shadow accessors share this check: a null level or an index out of range becomes null, which
// the setters treat as nothing to do and the getters answer with zeros, empty names or null.
qx_tshadow* shadow(qx_tbase* b, int32_t i) { return b && i >= 0 && i < b->shadowcount ? &b->shadows[i] : nullptr; }

// Every later shadow with the same sector and object names as an earlier one goes.
void dropduplicateshadows(qx_tbase* b) {
  // The inner loop runs from the end down, so removing entry k moves only entries that were
  // already compared with i. Shadows behind a removed one drop by one index, so an index held by a
  // caller may name another shadow afterwards.
  for (int32_t i = 0; i < b->shadowcount; ++i)
    for (int32_t k = b->shadowcount - 1; k > i; --k)
      if (samename(b->shadows[i].sectorname, b->shadows[k].sectorname) &&
          samename(b->shadows[i].objectname, b->shadows[k].objectname))
        qx_base_remove(&b->shadowcount, &b->shadows, k);
}

// Compares addresses, not contents. A record that is null or not in the collection gives 0, which
// is also the index of the first cell, so a caller that must tell these apart has to check the
// cell itself.
template <class T>
int32_t indexof(int32_t count, T* const* cells, const T* record) {
  for (int32_t i = 0; i < count; ++i)
    if (record && cells[i] == record) return i;
  return 0;
}

// A pointer collection's cell i, or null.
template <class T>
T* cellat(int32_t count, T* const* cells, int32_t i) {
  return i >= 0 && i < count ? cells[i] : nullptr;
}

// The array's cells hold pointers to boxes, so the cell address is read once more to get the box.
// Null can mean a missing array, a bad index or a cell that holds null; qx_base_deleteeventbox has
// to separate the last case from the others.
qx_teventbox* boxat(const qx_tbase* b, int32_t i) {
  if (!b || !b->eventboxes || i < 0 || i >= qx_xarray_getnbcell(b->eventboxes)) return nullptr;
  return *static_cast<qx_teventbox**>(qx_xarray_getcell(b->eventboxes, i, 0));
}

void line(const std::string& text) {
  qx_winbox_printconsol(text.c_str());
  qx_winbox_showconsol(-1, -1);
}

}  // namespace

// Actors point straight into the models array, so these pointers go stale when the array moves.
// The stored index is the lasting link, and the pointer is derived from it again; an index outside
// the array gives a null model. The level must not be null here.
void qx_base_repointactors(qx_tbase* b) {
  for (int32_t i = 0; i < b->actorcount; ++i) {
    qx_tactor* a = &b->actors[i];
    a->model = a->modelindex >= 0 && a->modelindex < b->modelcount ? &b->models[a->modelindex] : nullptr;
  }
}

// ---- Models ----

void qx_base_insertmodel(qx_tbase* base, const char* name) {
  if (!base) return;
  // The wrappers go before the append, while the addresses they refer to are still those of the
  // current array. The actors are repointed afterwards, once the array has its final place.
  qx_base_releasemodels(base);
  if (qx_tmodel* m = qx_base_append(&base->modelcount, &base->models)) copyname(m->name, name);
  qx_base_repointactors(base);
}

int32_t qx_base_getmodelindex(qx_tbase* base, qx_tmodel* model) {
  // Matches by address within the array, so a pointer kept from before an insertion can no longer
  // be relied on. No match gives 0, the same answer as for the first model.
  if (!base || !model) return 0;
  for (int32_t i = 0; i < base->modelcount; ++i)
    if (&base->models[i] == model) return i;
  return 0;
}

// ---- Actors ----

void qx_base_insertactor(qx_tbase* base, const char* name, int32_t model, float x, float y, float z, int32_t ax,
                         int32_t ay, int32_t az) {
  // An actor cannot be added without a valid model: with a bad index nothing is released or
  // appended.
  if (!base || model < 0 || model >= base->modelcount) return;
  qx_base_releaseactors(base);
  qx_tactor* a = qx_base_append(&base->actorcount, &base->actors);
  if (!a) return;
  copyname(a->name, name);
  // Index and pointer are set together; qx_base_repointactors relies on the index to renew the
  // pointer when models are inserted.
  a->modelindex = model;
  a->model = &base->models[model];
  a->firstx = x, a->firsty = y, a->firstz = z;
  a->firstax = ax, a->firstay = ay, a->firstaz = az;
}

void qx_base_copyactor(qx_tbase* base, int32_t i) {
  if (!base || i < 0 || i >= base->actorcount) return;
  qx_base_releaseactors(base);
  qx_tactor* a = qx_base_append(&base->actorcount, &base->actors);
  if (!a) return;
  // The append may have moved the array, so the source is addressed afresh through its index. The
  // new record goes at the end, which leaves index i naming the same actor.
  std::memcpy(a, &base->actors[i], sizeof(qx_tactor));
  // The byte copy leaves both actors with the same field pointer, so the new one gets a field of
  // its own; otherwise a change to one would reach the other.
  a->field = qx_field_copy(base->actors[i].field);
}

// The result points into the actors array and holds only until an insertion or removal moves the
// records.
qx_tactor* qx_base_getnamedactor(qx_tbase* base, const char* name) {
  if (!base || !name) return nullptr;
  for (int32_t i = 0; i < base->actorcount; ++i)
    if (samename(base->actors[i].name, name)) return &base->actors[i];
  return nullptr;
}

// Answers -1 when nothing matches, so 0 is a real index here, unlike in qx_base_getmodelindex and
// qx_base_getlightindex.
int32_t qx_base_getactorindex(qx_tbase* base, qx_tactor* actor) {
  if (!base || !actor) return -1;
  for (int32_t i = 0; i < base->actorcount; ++i)
    if (&base->actors[i] == actor) return i;
  return -1;
}

// ---- Lights ----

void qx_base_insertlight(qx_tbase* base, const char* name) {
  if (!base) return;
  qx_base_releaselights(base);
  qx_tlight* l = qx_base_append(&base->lightcount, &base->lights);
  if (!l) return;
  copyname(l->name, name);
  // A new light starts white with a radius of 1000, so it is neither black nor without radius, the
  // two cases qx_base_optimizelight discards outright.
  l->red = l->green = l->blue = 255;
  l->radius = 1000.0f;
}

int32_t qx_base_getnblight(qx_tbase* base) { return base ? base->lightcount : 0; }

qx_tlight* qx_base_getindexedlight(qx_tbase* base, int32_t i) {
  return base && i >= 0 && i < base->lightcount ? &base->lights[i] : nullptr;
}

qx_tlight* qx_base_getnamedlight(qx_tbase* base, const char* name) {
  if (!base || !name) return nullptr;
  for (int32_t i = 0; i < base->lightcount; ++i)
    if (samename(base->lights[i].name, name)) return &base->lights[i];
  return nullptr;
}

// The script form passes null for an address that is no light, and that ends here as 0, the same
// value as the first light's index.
int32_t qx_base_getlightindex(qx_tbase* base, qx_tlight* light) {
  if (!base || !light) return 0;
  for (int32_t i = 0; i < base->lightcount; ++i)
    if (&base->lights[i] == light) return i;
  return 0;
}

void qx_base_scalelight(qx_tbase* base, float factor) {
  if (!base) return;
  for (int32_t i = 0; i < base->lightcount; ++i) base->lights[i].radius *= factor;
}

// Fewer lights: the smallest light of a flag word shared with another light
// is folded into the nearest light of that word, colours weighted by the two
// spheres' volumes, until the count is reached or no such pair is left.
void qx_base_optimizelight(qx_tbase* base, int32_t maximum, float divisor) {
  if (!base || maximum < 0) return;
  // A maximum of zero needs no merging: the whole light list is freed at once.
  if (maximum == 0) {
    qx_base_freelight(base);
    return;
  }
  // The divisor sets how much of a folded light's radius its target gains: all of it at 1, an
  // eighth at 8. Values outside this range are brought to the nearer end.
  if (divisor < 1.0f) divisor = 1.0f;
  if (divisor > 8.0f) divisor = 8.0f;
  // Lights without radius or colour add nothing and go first, even when the count is already
  // within the maximum. Walking down keeps the indexes still to be visited unchanged by each
  // deletion.
  for (int32_t i = base->lightcount - 1; i >= 0; --i) {
    const qx_tlight& l = base->lights[i];
    if (l.radius <= 0.0f || (l.red == 0 && l.green == 0 && l.blue == 0)) qx_base_deletelight(base, i);
  }
  // Starting bound for both searches. A light with a radius of this size or more is not picked as
  // source, and a light this far away or farther is not picked as target.
  constexpr float kfar = 327680.0f;
  // Each pass folds one light into another and deletes it. The choice is made anew every time,
  // because the target's radius has grown and the indexes have shifted.
  while (base->lightcount > maximum) {
    // True if another light has exactly the same flag word. Without such a partner a light could
    // not be merged, so it is passed over however small it is.
    auto paired = [&](int32_t i) {
      for (int32_t k = 0; k < base->lightcount; ++k)
        if (k != i && base->lights[k].flags == base->lights[i].flags) return true;
      return false;
    };
    int32_t source = -1;
    float smallest = kfar;
    for (int32_t i = 0; i < base->lightcount; ++i)
      if (base->lights[i].radius < smallest && paired(i)) source = i, smallest = base->lights[i].radius;
    // The lights left have no partner to merge with, so the list may end up longer than the
    // maximum.
    if (source < 0) return;
    const qx_tlight& s = base->lights[source];
    int32_t target = -1;
    float nearest = kfar;
    // Finds the closest partner by the stored first positions. The strict comparison gives a tie
    // to the lower index.
    for (int32_t k = 0; k < base->lightcount; ++k) {
      if (k == source || base->lights[k].flags != s.flags) continue;
      const float dx = base->lights[k].firstx - s.firstx, dy = base->lights[k].firsty - s.firsty,
                  dz = base->lights[k].firstz - s.firstz;
      const float d = qx_driver_fastsqrt(dx * dx + dy * dy + dz * dz);
      if (d < nearest) target = k, nearest = d;
    }
    if (target < 0) return;
    qx_tlight& t = base->lights[target];
    // Both volumes are taken before the target's radius grows, so the weights are those of the two
    // lights as they were. The sphere factor is the same in both and cancels out in the mix.
    const float vs = 4.0f / 3.0f * 3.14159f * s.radius * s.radius * s.radius;
    const float vt = 4.0f / 3.0f * 3.14159f * t.radius * t.radius * t.radius;
    // With radii 100 for the source and 200 for the target the volumes stand at 1 to 8, so a red
    // of 90 folded into a red of 180 gives (180 * 8 + 90) / 9, about 170.
    auto mix = [&](int32_t ct, int32_t cs) {
      const int32_t c = qx_ftoi((static_cast<float>(ct) * vt + static_cast<float>(cs) * vs) / (vs + vt));
      return c > 255 ? 255 : c;
    };
    t.red = mix(t.red, s.red), t.green = mix(t.green, s.green), t.blue = mix(t.blue, s.blue);
    // For example, a source radius of 100 with divisor 2 takes a target of 200 to 250. The target
    // keeps its position.
    t.radius += s.radius / divisor;
    // Deletion comes last because s and t refer into the array, whose records shift or move when
    // one is removed.
    qx_base_deletelight(base, source);
  }
}

// ---- Shadows ----

void qx_base_insertshadow(qx_tbase* base, const char* sectorname, const char* objectname) {
  if (!base) return;
  qx_tshadow* s = qx_base_append(&base->shadowcount, &base->shadows);
  if (!s) return;
  copyname(s->sectorname, sectorname);
  copyname(s->objectname, objectname);
  s->precision = 3.0f;
  s->zlimit = 1024.0f;
  // The new shadow is last, so if its name pair already exists it is the one dropped, and the
  // older shadow keeps its settings. A caller should look the index up by name rather than assume
  // the last one.
  dropduplicateshadows(base);
}

void qx_base_deleteshadow(qx_tbase* base, int32_t i) {
  if (shadow(base, i)) qx_base_remove(&base->shadowcount, &base->shadows, i);
}

int32_t qx_base_getnbshadow(qx_tbase* base) { return base ? base->shadowcount : 0; }

// Both names must match, and -1 means none does. Since duplicates are dropped on insertion and
// renaming, a pair names at most one shadow.
int32_t qx_base_getshadowindex(qx_tbase* base, const char* sectorname, const char* objectname) {
  if (!base || !sectorname || !objectname) return -1;
  for (int32_t i = 0; i < base->shadowcount; ++i)
    if (samename(base->shadows[i].sectorname, sectorname) && samename(base->shadows[i].objectname, objectname))
      return i;
  return -1;
}

// Each buffer given must hold 512 bytes, as copyname clears that many. A bad index yields empty
// names, and either buffer may be null.
void qx_base_getshadowname(qx_tbase* base, int32_t i, char* sectorname, char* objectname) {
  const qx_tshadow* s = shadow(base, i);
  if (sectorname) copyname(sectorname, s ? s->sectorname : "");
  if (objectname) copyname(objectname, s ? s->objectname : "");
}

void qx_base_setshadowname(qx_tbase* base, int32_t i, const char* sectorname, const char* objectname) {
  qx_tshadow* s = shadow(base, i);
  if (!s) return;
  copyname(s->sectorname, sectorname);
  copyname(s->objectname, objectname);
  // Renaming to a pair already in use removes whichever of the two shadows comes later, which can
  // be the one just renamed, so index i may name another shadow on return.
  dropduplicateshadows(base);
}

// Gives the shadow's own name buffer, not a copy, so the pointer should not be kept across a
// change to the shadow list.
char* qx_base_getshadowmaterialname(qx_tbase* base, int32_t i) {
  qx_tshadow* s = shadow(base, i);
  return s ? s->materialname : nullptr;
}

void qx_base_setshadowmaterialname(qx_tbase* base, int32_t i, const char* name) {
  if (qx_tshadow* s = shadow(base, i)) copyname(s->materialname, name);
}

int32_t qx_base_getshadowrender(qx_tbase* base, int32_t i) {
  const qx_tshadow* s = shadow(base, i);
  return s ? s->render : 0;
}

void qx_base_setshadowrender(qx_tbase* base, int32_t i, int32_t render) {
  if (qx_tshadow* s = shadow(base, i)) s->render = render;
}

void qx_base_getshadowpos(qx_tbase* base, int32_t i, float* x, float* y, float* z) {
  const qx_tshadow* s = shadow(base, i);
  if (x) *x = s ? s->x : 0.0f;
  if (y) *y = s ? s->y : 0.0f;
  if (z) *z = s ? s->z : 0.0f;
}

void qx_base_setshadowpos(qx_tbase* base, int32_t i, float x, float y, float z) {
  if (qx_tshadow* s = shadow(base, i)) s->x = x, s->y = y, s->z = z;
}

void qx_base_getshadowang(qx_tbase* base, int32_t i, int32_t* ax, int32_t* ay, int32_t* az) {
  const qx_tshadow* s = shadow(base, i);
  if (ax) *ax = s ? s->ax : 0;
  if (ay) *ay = s ? s->ay : 0;
  if (az) *az = s ? s->az : 0;
}

void qx_base_setshadowang(qx_tbase* base, int32_t i, int32_t ax, int32_t ay, int32_t az) {
  // The mask wraps each angle into 0 to 8191, negative ones too: 8200 becomes 8 and -1 becomes
  // 8191.
  if (qx_tshadow* s = shadow(base, i)) s->ax = ax & 8191, s->ay = ay & 8191, s->az = az & 8191;
}

void qx_base_getshadowcolor(qx_tbase* base, int32_t i, int32_t* a, int32_t* b, int32_t* c, int32_t* d) {
  const qx_tshadow* s = shadow(base, i);
  int32_t* out[4] = {a, b, c, d};
  for (int32_t k = 0; k < 4; ++k)
    if (out[k]) *out[k] = s ? s->color[k] : 0;
}

void qx_base_setshadowcolor(qx_tbase* base, int32_t i, int32_t a, int32_t b, int32_t c, int32_t d) {
  qx_tshadow* s = shadow(base, i);
  if (!s) return;
  // Only the low eight bits are kept, so values wrap rather than stop at the limit: 256 becomes 0
  // and -1 becomes 255.
  s->color[0] = a & 255, s->color[1] = b & 255, s->color[2] = c & 255, s->color[3] = d & 255;
}

float qx_base_getshadowprecision(qx_tbase* base, int32_t i) {
  const qx_tshadow* s = shadow(base, i);
  return s ? s->precision : 0.0f;
}

void qx_base_setshadowprecision(qx_tbase* base, int32_t i, float precision) {
  if (qx_tshadow* s = shadow(base, i)) s->precision = precision;
}

float qx_base_getshadowzlimit(qx_tbase* base, int32_t i) {
  const qx_tshadow* s = shadow(base, i);
  return s ? s->zlimit : 0.0f;
}

void qx_base_setshadowzlimit(qx_tbase* base, int32_t i, float zlimit) {
  if (qx_tshadow* s = shadow(base, i)) s->zlimit = zlimit;
}

// ---- Bitmaps ----

void qx_base_insertbitmap(qx_tbase* base, qx_tbitmap* bitmap) {
  // The level takes over the bitmap. If a material already holds one of the same name, that
  // material stays in its cell and only its bitmap changes, so material pointers and indexes
  // remain good.
  if (!base || !bitmap) return;
  for (int32_t i = 0; i < base->bitmapcount; ++i) {
    qx_tmaterial3d* m = base->bitmaps[i];
    if (!m || !m->bitmap || !samename(m->bitmap->name, bitmap->name)) continue;
    // Inserting the bitmap that is already there must not free it, since it is set again just
    // below.
    if (m->bitmap != bitmap) qx_bitmap_free(m->bitmap);
    // Cleared so that qx_material3d_setbitmap does not find a pointer to the bitmap just freed.
    m->bitmap = nullptr;
    qx_material3d_setbitmap(m, bitmap);
    return;
  }
  qx_tmaterial3d* m = qx_material3d_new();
  // The bitmap was handed over by the caller, so it is freed here when there is no material to
  // hold it.
  if (!m) return qx_bitmap_free(bitmap);
  qx_material3d_setbitmap(m, bitmap);
  if (qx_tmaterial3d** cell = qx_base_append(&base->bitmapcount, &base->bitmaps)) *cell = m;
  else qx_material3d_free(m);
}

void qx_base_deletebitmap(qx_tbase* base, int32_t i) {
  if (!base || i < 0 || i >= base->bitmapcount) return;
  // The material is freed while its cell still exists; the removal then closes the gap, and later
  // bitmaps drop by one index.
  qx_material3d_free(base->bitmaps[i]);
  qx_base_remove(&base->bitmapcount, &base->bitmaps, i);
}

int32_t qx_base_getnbbitmap(qx_tbase* base) { return base ? base->bitmapcount : 0; }

qx_tmaterial3d* qx_base_getindexedbitmapmaterial3d(qx_tbase* base, int32_t i) {
  return base ? cellat(base->bitmapcount, base->bitmaps, i) : nullptr;
}

qx_tbitmap* qx_base_getindexedbitmap(qx_tbase* base, int32_t i) {
  qx_tmaterial3d* m = qx_base_getindexedbitmapmaterial3d(base, i);
  return m ? m->bitmap : nullptr;
}

qx_tmaterial3d* qx_base_getnamedbitmapmaterial3d(qx_tbase* base, const char* name) {
  if (!base || !name) return nullptr;
  for (int32_t i = 0; i < base->bitmapcount; ++i)
    if (base->bitmaps[i] && base->bitmaps[i]->bitmap && samename(base->bitmaps[i]->bitmap->name, name))
      return base->bitmaps[i];
  return nullptr;
}

qx_tbitmap* qx_base_getnamedbitmap(qx_tbase* base, const char* name) {
  qx_tmaterial3d* m = qx_base_getnamedbitmapmaterial3d(base, name);
  return m ? m->bitmap : nullptr;
}

// Compares the bitmap's address, not its name; 0 stands for both the first entry and no match.
int32_t qx_base_getbitmapindex(qx_tbase* base, qx_tbitmap* bitmap) {
  if (!base || !bitmap) return 0;
  for (int32_t i = 0; i < base->bitmapcount; ++i)
    if (base->bitmaps[i] && base->bitmaps[i]->bitmap == bitmap) return i;
  return 0;
}

int32_t qx_base_getbitmapmaterial3dindex(qx_tbase* base, qx_tmaterial3d* material) {
  return base ? indexof(base->bitmapcount, base->bitmaps, material) : 0;
}

// ---- Paths ----

void qx_base_insertpath(qx_tbase* base, qx_tpath* path) {
  if (!base || !path) return;
  for (int32_t i = 0; i < base->pathcount; ++i)
    if (base->paths[i] && samename(base->paths[i]->name, path->name)) {
      // A path of the same name is replaced in its own cell and keeps its index. The old one is
      // freed unless it is the very path being inserted.
      if (base->paths[i] != path) qx_path_free(base->paths[i]);
      base->paths[i] = path;
      return;
    }
  if (qx_tpath** cell = qx_base_append(&base->pathcount, &base->paths)) *cell = path;
}

void qx_base_deletepath(qx_tbase* base, int32_t i) {
  if (!base || i < 0 || i >= base->pathcount) return;
  qx_path_free(base->paths[i]);
  qx_base_remove(&base->pathcount, &base->paths, i);
}

void qx_base_copypath(qx_tbase* base, int32_t i) {
  qx_tpath* p = base ? cellat(base->pathcount, base->paths, i) : nullptr;
  if (!p) return;
  qx_tpath* copy = qx_path_copy(p);
  // Appended directly, because qx_base_insertpath would put the copy in place of a path with the
  // same name instead of adding it. When two names are equal, a lookup finds the earlier path.
  if (qx_tpath** cell = qx_base_append(&base->pathcount, &base->paths)) *cell = copy;
  else qx_path_free(copy);
}

int32_t qx_base_getnbpath(qx_tbase* base) { return base ? base->pathcount : 0; }

qx_tpath* qx_base_getindexedpath(qx_tbase* base, int32_t i) {
  return base ? cellat(base->pathcount, base->paths, i) : nullptr;
}

qx_tpath* qx_base_getnamedpath(qx_tbase* base, const char* name) {
  if (!base || !name) return nullptr;
  for (int32_t i = 0; i < base->pathcount; ++i)
    if (base->paths[i] && samename(base->paths[i]->name, name)) return base->paths[i];
  return nullptr;
}

int32_t qx_base_getpathindex(qx_tbase* base, qx_tpath* path) {
  return base ? indexof(base->pathcount, base->paths, path) : 0;
}

// ---- Path-finding graphs ----

void qx_base_insertpathfind(qx_tbase* base, qx_tpathfind* graph) {
  if (!base || !graph) return;
  // Unlike paths and bitmaps, graphs are not matched by name, so several may share one and
  // qx_base_getnamedpathfind returns the first.
  if (qx_tpathfind** cell = qx_base_append(&base->pathfindcount, &base->pathfinds)) *cell = graph;
}

void qx_base_deletepathfind(qx_tbase* base, int32_t i) {
  if (!base || i < 0 || i >= base->pathfindcount) return;
  qx_pathfind_free(base->pathfinds[i]);
  qx_base_remove(&base->pathfindcount, &base->pathfinds, i);
}

int32_t qx_base_getnbpathfind(qx_tbase* base) { return base ? base->pathfindcount : 0; }

qx_tpathfind* qx_base_getindexedpathfind(qx_tbase* base, int32_t i) {
  return base ? cellat(base->pathfindcount, base->pathfinds, i) : nullptr;
}

qx_tpathfind* qx_base_getnamedpathfind(qx_tbase* base, const char* name) {
  if (!base || !name) return nullptr;
  for (int32_t i = 0; i < base->pathfindcount; ++i)
    if (base->pathfinds[i] && samename(base->pathfinds[i]->name, name)) return base->pathfinds[i];
  return nullptr;
}

int32_t qx_base_getpathfindindex(qx_tbase* base, qx_tpathfind* graph) {
  return base ? indexof(base->pathfindcount, base->pathfinds, graph) : 0;
}

// ---- Event boxes ----

void qx_base_inserteventbox(qx_tbase* base, qx_teventbox* box) {
  if (!base || !box) return;
  // The array is created by the first insertion, so a level without event boxes may have none; the
  // count function answers 0 in that case. Its cells are pointer-sized and hold the boxes'
  // addresses.
  if (!base->eventboxes) base->eventboxes = qx_xarray_newarray(sizeof(qx_teventbox*), kSource, __LINE__);
  if (!base->eventboxes) return;
  if (auto* cell = static_cast<qx_teventbox**>(qx_xarray_insertcellend(base->eventboxes, kSource, __LINE__)))
    *cell = box;
}

void qx_base_deleteeventbox(qx_tbase* base, int32_t i) {
  qx_teventbox* box = boxat(base, i);
  // A null box from a valid index is an empty cell and is still removed; only a missing array or
  // an index out of range stops here.
  if (!box && (!base || !base->eventboxes || i < 0 || i >= qx_xarray_getnbcell(base->eventboxes))) return;
  qx_eventbox_free(box);
  qx_xarray_deletecell(base->eventboxes, i, kSource, __LINE__);
}

int32_t qx_base_getnbeventbox(qx_tbase* base) {
  return base && base->eventboxes ? qx_xarray_getnbcell(base->eventboxes) : 0;
}

qx_teventbox* qx_base_getindexedeventbox(qx_tbase* base, int32_t i) { return boxat(base, i); }

qx_teventbox* qx_base_getnamedeventbox(qx_tbase* base, const char* name) {
  if (!name) return nullptr;
  // A null level needs no check of its own, as its count is 0 and the loop does not run.
  for (int32_t i = 0; i < qx_base_getnbeventbox(base); ++i)
    if (qx_teventbox* box = boxat(base, i); box && samename(box->name, name)) return box;
  return nullptr;
}

int32_t qx_base_geteventboxindex(qx_tbase* base, qx_teventbox* box) {
  if (!box) return 0;
  for (int32_t i = 0; i < qx_base_getnbeventbox(base); ++i)
    if (boxat(base, i) == box) return i;
  return 0;
}

qx_txarray* qx_base_getprojectilexarray(qx_tbase* base) { return base ? base->projectiles : nullptr; }

// ---- Camera ----

void qx_base_getcamerapos(qx_tbase* base, float* x, float* y, float* z) {
  if (x) *x = base ? base->camerax : 0.0f;
  if (y) *y = base ? base->cameray : 0.0f;
  if (z) *z = base ? base->cameraz : 0.0f;
}

void qx_base_setcamerapos(qx_tbase* base, float x, float y, float z) {
  // Only the position is set; camerasector keeps its value.
  if (base) base->camerax = x, base->cameray = y, base->cameraz = z;
}

void qx_base_getcameraang(qx_tbase* base, int32_t* ax, int32_t* ay, int32_t* az) {
  if (ax) *ax = base ? base->cameraax : 0;
  if (ay) *ay = base ? base->cameraay : 0;
  if (az) *az = base ? base->cameraaz : 0;
}

void qx_base_setcameraang(qx_tbase* base, int32_t ax, int32_t ay, int32_t az) {
  // The angles are stored as given, without the wrap that shadow angles get.
  if (base) base->cameraax = ax, base->cameraay = ay, base->cameraaz = az;
}

int32_t qx_base_getcamerasector(qx_tbase* base) { return base ? base->camerasector : 0; }

void qx_base_movecamera(qx_tbase* base, float a, float b, float c) {
  if (!base) return;
  // The step a, b, c is given along the camera's own axes and turned into level axes by its three
  // angles, then subtracted. With all angles zero, a step of (0, 0, 10) lowers cameraz by 10. With
  // az zero, a positive c moves along the line from the camera to the point that
  // qx_base_setcamerafollow looks from behind, its height aside.
  const float cx = qx_eng3d_getfcos(base->cameraax), sx = qx_eng3d_getfsin(base->cameraax);
  const float cy = qx_eng3d_getfcos(base->cameraay), sy = qx_eng3d_getfsin(base->cameraay);
  const float cz = qx_eng3d_getfcos(base->cameraaz), sz = qx_eng3d_getfsin(base->cameraaz);
  base->camerax += -(cz * cy * a + (cz * sy * sx + sz * cx) * b + (sz * sx - cz * sy * cx) * c);
  base->cameray += -(-sz * cy * a + (cz * cx - sz * sy * sx) * b + (cz * sx + sz * sy * cx) * c);
  base->cameraz += -(sy * a - cy * sx * b + cy * cx * c);
}

void qx_base_setcameratarget(qx_tbase* base, float x, float y, float z, float tx, float ty, float tz, int32_t* ax,
                             int32_t* ay, int32_t az) {
  if (!base) return;
  base->camerax = x, base->cameray = y, base->cameraz = z;
  int32_t pitch = 0, heading = 0;
  qx_eng3d_vectortoangle(x, y, z, tx, ty, tz, &pitch, &heading);
  // Pitch and heading follow from the two points, but the line between them says nothing about
  // roll, so az comes from the caller.
  base->cameraax = pitch, base->cameraay = heading, base->cameraaz = az;
  if (ax) *ax = pitch;
  if (ay) *ay = heading;
}

void qx_base_setcamerafollow(qx_tbase* base, float* x, float* y, float* z, int32_t ax, int32_t ay, int32_t az,
                             float height, float distance) {
  // The three pointers are both input and output: they bring the followed point and are
  // overwritten with the camera's position, so a caller that still needs the point must keep its
  // own copy.
  if (!base || !x || !y || !z) return;
  base->cameraax = ax, base->cameraay = ay, base->cameraaz = az;
  const float cax = qx_eng3d_getfcos(ax);
  // The camera is set back from the point by the distance, against the viewing direction, and
  // raised by the height. With ax and ay zero, distance 500 and height 100, a point at (0, 0, 0)
  // gives a camera at (0, 100, 500).
  base->camerax = *x - distance * qx_eng3d_getfsin(ay) * cax;
  base->cameray = *y + height + distance * qx_eng3d_getfsin(ax);
  base->cameraz = *z + distance * qx_eng3d_getfcos(ay) * cax;
  *x = base->camerax, *y = base->cameray, *z = base->cameraz;
}

// ---- Status ----

void qx_base_printstatus(qx_tbase* base) {
  if (!base) {
    line("No base in memory");
    return;
  }
  int32_t objects = 0, faces = 0, triangles = 0, vertexs = 0, quaternkeys = 0, morphkeys = 0;
  // Adds one scene to the totals and skips null scenes and objects. It runs once per sector and
  // once per actor, so a body shared by two actors would be counted twice.
  auto count = [&](qx_tscn3d* s, bool keys) {
    if (!s) return;
    for (int32_t o = 0; o < s->objectcount; ++o) {
      qx_tobj3d* obj = s->objects[o];
      if (!obj) continue;
      ++objects;
      faces += obj->facecount;
      // A face with n corners splits into n - 2 triangles, so a quad counts 2 and a six-cornered
      // face 4; with three corners or fewer it counts 1.
      for (int32_t f = 0; f < obj->facecount; ++f) triangles += obj->faces[f].cornercount > 3 ? obj->faces[f].cornercount - 2 : 1;
      vertexs += obj->pointcount;
      // Keys are added for actor bodies only; the sector pass leaves them out.
      if (keys) quaternkeys += obj->keycount, morphkeys += obj->morphcount;
    }
  };
  qx_tworld3d* w = base->world;
  // A level without a world reports zero sectors, and the loop over them is skipped.
  const int32_t sectors = w ? w->sectorcount : 0;
  for (int32_t s = 0; s < sectors; ++s) count(w->sectors[s].scene, false);
  // Every actor's most detailed body, with its key tracks.
  for (int32_t i = 0; i < base->actorcount; ++i) count(qx_skin_getscn3d(qx_base_actorskin(&base->actors[i]), 0), true);
  int32_t nodes = 0, keys = 0;
  for (int32_t i = 0; i < base->pathfindcount; ++i)
    if (base->pathfinds[i]) nodes += qx_pathfind_getnbnode(base->pathfinds[i]);
  for (int32_t i = 0; i < base->pathcount; ++i)
    if (base->paths[i]) keys += qx_path_getnbkey(base->paths[i]);
  const auto n = [](int32_t v) { return std::to_string(v); };
  line("");
  line("Base status");
  line("-----------");
  line(std::string("Base name:") + base->name);
  // Adds the world's materials to the level's own bitmap entries without looking for textures
  // present in both.
  line("Nb textures:" + n(qx_world3d_getnbmaterial3d(w) + base->bitmapcount));
  line("Total objects:" + n(objects));
  line("Total faces:" + n(faces));
  line("Total triangles:" + n(triangles));
  line("Total vertexs:" + n(vertexs));
  line("Total quatern animation keys:" + n(quaternkeys));
  line("Total morph animation keys:" + n(morphkeys));
  line("Nb sector:" + n(sectors));
  line("Nb model:" + n(base->modelcount));
  line("Nb actor:" + n(base->actorcount));
  line("Nb light:" + n(base->lightcount));
  line("Nb shadow:" + n(base->shadowcount));
  line("Nb pathfind:" + n(base->pathfindcount));
  line("Nb pathfind node:" + n(nodes));
  line("Nb path:" + n(base->pathcount));
  line("Nb path key:" + n(keys));
}
