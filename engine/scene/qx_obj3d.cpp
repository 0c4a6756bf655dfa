// qx_obj3d: the object record: its work arrays, its release and the
// accessors of single fields and flag bits.
#include "qx_obj3d.h"

#include <cstring>

#include "qx_array.h"
#include "qx_field.h"
#include "qx_kesbind.h"
#include "qx_mem.h"

namespace {

// Passed with __LINE__ to the allocation and release calls below, so each names its place in this
// source.
constexpr char kSource[] = QX_SOURCE(qx_obj3d);

// Takes the address of the field rather than the block, so that the record itself is nulled and
// keeps no pointer to freed memory when no new block follows.
void freeplain(float** block) {
  qx_mem_dealloc(*block, kSource, __LINE__);
  *block = nullptr;
}

// A plain work array of count points, null for none.
float* workarray(int32_t count) {
  // The test must come before the cast below: a negative count turned unsigned would ask for a
  // huge block.
  if (count <= 0) return nullptr;
  // 12 bytes are the three floats of one point or normal, so 100 points take 1200 bytes.
  return static_cast<float*>(qx_mem_alloc(static_cast<uint32_t>(count) * 12u, kSource, __LINE__));
}

// Callback for qx_octree_updatepointer: turns a face index into the face's present address, or
// null when the index is outside the object's faces. Such an address holds only while the face
// array stays where it is, which is why qx_obj3d_makepointer asks for them anew.
void* facepointer(int32_t id, void* user) {
  auto* o = static_cast<qx_tobj3d*>(user);
  return id >= 0 && id < o->facecount ? &o->faces[id] : nullptr;
}

// Null is ignored here, so the flag setters below need no test of their own.
void setbit(qx_tobj3d* o, uint32_t bit, bool on) {
  if (!o) return;
  if (on)
    o->flags |= bit;
  else
    o->flags &= ~bit;
}

// The conditional binds last, so the answer is 1 or 0 and not the value of the masked bit.
int32_t getbit(const qx_tobj3d* o, uint32_t bit) { return o && (o->flags & bit) ? 1 : 0; }

}  // namespace

// ---- Record ----

void qx_obj3d_makepointer(qx_tobj3d* object, qx_tscn3d* scene) {
  if (!object) return;
  // Only the address is kept. A null scene is accepted and the arrays are still made, but
  // qx_obj3d_scriptinsertpoint then no longer resizes them.
  object->scene = scene;
  // The old blocks are freed and not copied over, so earlier transform results are lost and
  // pointers held into these arrays go stale, even when the counts did not change.
  freeplain(&object->projected);
  freeplain(&object->transformed);
  object->projected = workarray(object->pointcount);
  object->transformed = workarray(object->pointcount);
  freeplain(&object->tnormals);
  object->tnormals = workarray(object->normalcount);
  qx_octree_updatepointer(&object->octree, facepointer, object);
}

namespace {
// Objects whose owner link is set, in all scenes: while none is, a release
// of every object's wrapper has nothing to do.
int64_t owned = 0;
}  // namespace

int64_t qx_obj3d_getnbowned() { return owned; }

// Safe to repeat: once the link is cleared a further call returns at the test, so the object is
// counted down once.
void qx_obj3d_releaseowner(qx_tobj3d* object) {
  if (!object || !object->owner) return;
  --owned;
  // The link is copied and cleared before the callback runs, so a callback that comes back here
  // for the same object finds no owner and is not called twice.
  void* owner = object->owner;
  qx_tdestroycallback destroy = object->ownerdestroy;
  object->owner = nullptr;
  object->ownerdestroy = nullptr;
  if (destroy) destroy(owner);
}

void qx_obj3d_dropoctree(qx_tobj3d* object) {
  if (!object) return;
  qx_octree_deleteall(&object->octree);
  // The octree has an owner link of its own, apart from the object's and not counted in owned. It
  // is cleared before the callback for the same reason as in qx_obj3d_releaseowner.
  if (object->octree.owner) {
    void* owner = object->octree.owner;
    qx_tdestroycallback destroy = object->octree.destroy;
    object->octree.owner = nullptr;
    object->octree.destroy = nullptr;
    if (destroy) destroy(owner);
  }
}

void qx_obj3d_destroy(qx_tobj3d* o) {
  if (!o) return;
  qx_octree_deleteall(&o->octree);
  qx_field_free(o->field);
  o->field = nullptr;
  // qx_array_free gets the addresses of both the count and the cell pointer; qx_obj3d_cells only
  // casts the typed pointer to the form it takes.
  qx_array_free(&o->childcount, qx_obj3d_cells(&o->children), kSource, __LINE__);
  // A borrowed track stays with its owner, which frees it.
  if (!o->borrowed) qx_array_free(&o->keycount, qx_obj3d_cells(&o->keys), kSource, __LINE__);
  qx_array_free(&o->morphpointcount, qx_obj3d_cells(&o->morphpoints), kSource, __LINE__);
  qx_array_free(&o->morphnormalcount, qx_obj3d_cells(&o->morphnormals), kSource, __LINE__);
  // The number of targets is kept apart from the two cell counts passed above, so it is reset by
  // hand.
  o->morphcount = 0;
  qx_array_free(&o->cornercount, qx_obj3d_cells(&o->corners), kSource, __LINE__);
  qx_array_free(&o->facecount, qx_obj3d_cells(&o->faces), kSource, __LINE__);
  freeplain(&o->transformed);
  freeplain(&o->projected);
  freeplain(&o->tnormals);
  qx_array_free(&o->normalcount, qx_obj3d_cells(&o->normals), kSource, __LINE__);
  qx_array_free(&o->pointcount, qx_obj3d_cells(&o->points), kSource, __LINE__);
  // Must come before the record is freed, since it reads and clears the owner link in it. The
  // owner's callback therefore runs when the object's arrays are already gone and must not use its
  // geometry.
  qx_obj3d_releaseowner(o);
  qx_mem_dealloc(o, kSource, __LINE__);
}

void* qx_obj3d_getparentclass(qx_tobj3d* object) { return object ? object->owner : nullptr; }

// Replaces the link without calling the former owner's callback; a caller that wants it run calls
// qx_obj3d_releaseowner first.
void qx_obj3d_setparentclass(qx_tobj3d* object, void* owner, qx_tdestroycallback destroy) {
  if (!object) return;
  // Has to read the old owner before it is overwritten. Null to an owner adds 1, one owner to
  // another adds 0, an owner to null adds -1.
  owned += (owner != nullptr) - (object->owner != nullptr);
  object->owner = owner;
  object->ownerdestroy = destroy;
}

// Gives the record's own buffer, not a copy: it changes with the next qx_obj3d_setname and ends
// with the object.
char* qx_obj3d_getname(qx_tobj3d* object) { return object ? object->name : nullptr; }

void qx_obj3d_setname(qx_tobj3d* object, const char* name) {
  if (!object) return;
  // Built in a zeroed buffer first: the last byte stays 0 however long the name is, no tail of a
  // longer former name survives, and name may itself point into object->name. A null name stores
  // an empty one.
  char buffer[sizeof object->name] = {};
  if (name) std::strncpy(buffer, name, sizeof buffer - 1);
  std::memcpy(object->name, buffer, sizeof buffer);
}

qx_tfield* qx_obj3d_getfield(qx_tobj3d* object) { return object ? object->field : nullptr; }

void qx_obj3d_setfield(qx_tobj3d* object, qx_tfield* field) {
  // The field replaced is left to the caller, while the one stored at the end is passed to
  // qx_field_free by qx_obj3d_destroy.
  if (object) object->field = field;
}

void qx_obj3d_getpos(qx_tobj3d* object, float* x, float* y, float* z) {
  // The position is three separate members, so they are gathered into an array for qx_obj3d_put3,
  // which skips null outputs.
  const float p[3] = {object ? object->x : 0.0f, object ? object->y : 0.0f, object ? object->z : 0.0f};
  qx_obj3d_put3(p, x, y, z);
}

void qx_obj3d_setpos(qx_tobj3d* object, float x, float y, float z) {
  if (!object) return;
  // Done on every call, even when the position given equals the present one.
  qx_obj3d_dropoctree(object);
  object->x = x, object->y = y, object->z = z;
}

float qx_obj3d_getsphere(qx_tobj3d* object) { return object ? object->radius : 0.0f; }

void qx_obj3d_getspherepos(qx_tobj3d* object, float* x, float* y, float* z) {
  qx_obj3d_put3(object ? object->centre : nullptr, x, y, z);
}

void qx_obj3d_getposdst(qx_tobj3d* object, float* x, float* y, float* z) {
  qx_obj3d_put3(object ? object->posdst : nullptr, x, y, z);
}

void qx_obj3d_getsphereposdst(qx_tobj3d* object, float* x, float* y, float* z) {
  qx_obj3d_put3(object ? object->tcentre : nullptr, x, y, z);
}

// Points into the record: writing through it changes the object, and it must not be used after the
// object is destroyed.
qx_tmatrix* qx_obj3d_getmatrix(qx_tobj3d* object) { return object ? &object->matrix : nullptr; }

void qx_obj3d_getabspos(qx_tobj3d* object, float* x, float* y, float* z) {
  qx_obj3d_put3(object ? object->abspos : nullptr, x, y, z);
}

qx_tmatrix* qx_obj3d_getabsmatrix(qx_tobj3d* object) { return object ? &object->absmatrix : nullptr; }

// ---- Flag bits ----

int32_t qx_obj3d_isdisplay(qx_tobj3d* object) { return getbit(object, QX_OBJ3D_DISPLAYED); }
// The setters do not count: after two calls of hide a single unhide shows the object again.
void qx_obj3d_hide(qx_tobj3d* object) { setbit(object, QX_OBJ3D_HIDDEN, true); }
void qx_obj3d_unhide(qx_tobj3d* object) { setbit(object, QX_OBJ3D_HIDDEN, false); }
int32_t qx_obj3d_ishided(qx_tobj3d* object) { return getbit(object, QX_OBJ3D_HIDDEN); }
void qx_obj3d_setsprite(qx_tobj3d* object) { setbit(object, QX_OBJ3D_SPRITE, true); }
void qx_obj3d_resetsprite(qx_tobj3d* object) { setbit(object, QX_OBJ3D_SPRITE, false); }
int32_t qx_obj3d_issprite(qx_tobj3d* object) { return getbit(object, QX_OBJ3D_SPRITE); }
// The static, dynamic and fast bits are independent; setting one does not clear another, so a
// caller that switches kind unsets the old bit itself.
void qx_obj3d_setstaticgeom(qx_tobj3d* object) { setbit(object, QX_OBJ3D_STATICGEOM, true); }
void qx_obj3d_unsetstaticgeom(qx_tobj3d* object) { setbit(object, QX_OBJ3D_STATICGEOM, false); }
int32_t qx_obj3d_isstaticgeom(qx_tobj3d* object) { return getbit(object, QX_OBJ3D_STATICGEOM); }
void qx_obj3d_setdynamicgeom(qx_tobj3d* object) { setbit(object, QX_OBJ3D_DYNAMICGEOM, true); }
void qx_obj3d_unsetdynamicgeom(qx_tobj3d* object) { setbit(object, QX_OBJ3D_DYNAMICGEOM, false); }
int32_t qx_obj3d_isdynamicgeom(qx_tobj3d* object) { return getbit(object, QX_OBJ3D_DYNAMICGEOM); }
void qx_obj3d_setfastgeom(qx_tobj3d* object) { setbit(object, QX_OBJ3D_FASTGEOM, true); }
void qx_obj3d_unsetfastgeom(qx_tobj3d* object) { setbit(object, QX_OBJ3D_FASTGEOM, false); }
int32_t qx_obj3d_isfastgeom(qx_tobj3d* object) { return getbit(object, QX_OBJ3D_FASTGEOM); }
int32_t qx_obj3d_isdynamiclightset(qx_tobj3d* object) { return getbit(object, QX_OBJ3D_DYNAMICLIT); }
int32_t qx_obj3d_getenvlight(qx_tobj3d* object) { return getbit(object, QX_OBJ3D_ENVLIGHT); }
void qx_obj3d_setenvlight(qx_tobj3d* object) { setbit(object, QX_OBJ3D_ENVLIGHT, true); }
void qx_obj3d_unsetenvlight(qx_tobj3d* object) { setbit(object, QX_OBJ3D_ENVLIGHT, false); }
// The environment, reflection and mirror bits can likewise be set together, since no setter here
// clears another's.
int32_t qx_obj3d_getenvmap(qx_tobj3d* object) { return getbit(object, QX_OBJ3D_ENVMAP); }
void qx_obj3d_setenvmap(qx_tobj3d* object) { setbit(object, QX_OBJ3D_ENVMAP, true); }
void qx_obj3d_unsetenvmap(qx_tobj3d* object) { setbit(object, QX_OBJ3D_ENVMAP, false); }
int32_t qx_obj3d_getrefmap(qx_tobj3d* object) { return getbit(object, QX_OBJ3D_REFMAP); }
void qx_obj3d_setrefmap(qx_tobj3d* object) { setbit(object, QX_OBJ3D_REFMAP, true); }
void qx_obj3d_unsetrefmap(qx_tobj3d* object) { setbit(object, QX_OBJ3D_REFMAP, false); }
int32_t qx_obj3d_getmirrormap(qx_tobj3d* object) { return getbit(object, QX_OBJ3D_MIRRORMAP); }
void qx_obj3d_setmirrormap(qx_tobj3d* object) { setbit(object, QX_OBJ3D_MIRRORMAP, true); }
void qx_obj3d_unsetmirrormap(qx_tobj3d* object) { setbit(object, QX_OBJ3D_MIRRORMAP, false); }
int32_t qx_obj3d_getsmoothlight(qx_tobj3d* object) { return getbit(object, QX_OBJ3D_SMOOTHLIGHT); }
// Sets the bit only; the colour averaging of qx_obj3d_smoothlight is a separate call.
void qx_obj3d_setsmoothlight(qx_tobj3d* object) { setbit(object, QX_OBJ3D_SMOOTHLIGHT, true); }
void qx_obj3d_unsetsmoothlight(qx_tobj3d* object) { setbit(object, QX_OBJ3D_SMOOTHLIGHT, false); }
int32_t qx_obj3d_getsimplelight(qx_tobj3d* object) { return getbit(object, QX_OBJ3D_SIMPLELIGHT); }
void qx_obj3d_setsimplelight(qx_tobj3d* object) { setbit(object, QX_OBJ3D_SIMPLELIGHT, true); }
void qx_obj3d_unsetsimplelight(qx_tobj3d* object) { setbit(object, QX_OBJ3D_SIMPLELIGHT, false); }
void qx_obj3d_setmarker(qx_tobj3d* object) { setbit(object, QX_OBJ3D_MARKER, true); }
void qx_obj3d_resetmarker(qx_tobj3d* object) { setbit(object, QX_OBJ3D_MARKER, false); }
int32_t qx_obj3d_ismarker(qx_tobj3d* object) { return getbit(object, QX_OBJ3D_MARKER); }

// ---- Fields ----

int32_t qx_obj3d_getcollisionid(qx_tobj3d* object) { return object ? object->collisionid : 0; }

void qx_obj3d_setcollisionid(qx_tobj3d* object, int32_t id) {
  if (object) object->collisionid = id;
}

int32_t qx_obj3d_getlod(qx_tobj3d* object) { return object ? object->lod : 0; }

void qx_obj3d_setlod(qx_tobj3d* object, int32_t lod) {
  // For example, -1 stores 0 and 7 stores 4.
  if (object) object->lod = lod < 0 ? 0 : lod > 4 ? 4 : lod;
}

int32_t qx_obj3d_getzlimit(qx_tobj3d* object) { return object ? object->zlimit : 0; }

void qx_obj3d_setzlimit(qx_tobj3d* object, int32_t limit) {
  // 16 stores 0 and 17 stores 17, so the getter may return something other than what was set.
  if (object) object->zlimit = limit < 17 ? 0 : limit;
}

// ---- Script operations ----

void qx_obj3d_scriptmakepointer(qx_tobj3d* object, qx_tscn3d* scene) {
  // The null tests sit in the loop condition, ahead of the read of objectcount. When the scene's
  // list does not hold the object, the loop ends with nothing changed and nothing reported.
  for (int32_t i = 0; object && scene && i < scene->objectcount; ++i)
    if (scene->objects[i] == object) {
      qx_obj3d_makepointer(object, scene);
      return;
    }
}

void qx_obj3d_scriptinsertpoint(qx_tobj3d* object, float x, float y, float z) {
  // The point goes in first, so that makepointer sizes the arrays from the new count. It remakes
  // all the work arrays for each point; native code adding many does better with
  // qx_obj3d_insertpoints and one makepointer.
  qx_obj3d_insertpoint(object, x, y, z);
  if (object && object->scene) qx_obj3d_makepointer(object, object->scene);
}

int32_t qx_obj3d_ginstall(qx_tkesclass* c) {
  // Binds the operations listed in QX_OBJ3D_GFUNCS; a new script operation has to be added there.
  // The qx_kes_bindscript entries in the header name the two script forms above for makepointer
  // and insertpoint.
  QX_KES_BIND(c, QX_OBJ3D_GFUNCS);
  return 0;
}
