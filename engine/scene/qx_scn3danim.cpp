// qx_scn3d: the scene's animation: the camera track, the objects' key tracks
// and morph targets posed at the scene's counter (or blended between two
// counters), the transforms that run without drawing, and the editing of
// the tracks. The per-frame steps allocate nothing.
#include <cstring>

#include "qx_array.h"
#include "qx_mem.h"
#include "qx_obj3d.h"
#include "qx_profile.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_winbox.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_scn3d);
// Size in bytes of one key; the array calls and the key copy below all measure camera keys by it.
constexpr int32_t kkey = static_cast<int32_t>(sizeof(qx_tquatern));
constexpr int32_t kprofile = 5;  // the display's profiler element
constexpr int32_t kred = 0xF800;

// A track's position: counter x speed, wrapping at 2^32.
uint32_t trackpos(int32_t counter, int32_t speed) {
  // The casts keep the multiplication unsigned, where wrapping is defined; a signed product could
  // overflow. A negative counter therefore lands high in the 32-bit range instead of failing.
  return static_cast<uint32_t>(counter) * static_cast<uint32_t>(speed);
}
// Only bits 8 to 15 count, so a blend moves in 256 steps and tops out at 255/256; the next key is
// reached by the index moving on, not by a fraction of 1.
float fraction(uint32_t t) { return static_cast<float>((t >> 8) & 0xFF) / 256.0f; }

// The two keys of a looping track at position t: the last key runs back to
// the first.
void loopkeys(uint32_t t, int32_t n, int32_t* i, int32_t* j) {
  *i = static_cast<int32_t>((t >> 16) % static_cast<uint32_t>(n));
  *j = *i + 1 < n ? *i + 1 : 0;
}

// The object's key track at counter (the object must have keys).
qx_tquatern quaternat(qx_tscn3d* s, qx_tobj3d* o, int32_t counter) {
  // The position is 16.16 fixed point. With speed 0x4000 and counter 6, t is 0x18000: key 1,
  // fraction 0x80 / 256 = 0.5, so the pose is halfway from key 1 to key 2, or back to key 0 on a
  // track of two keys.
  const uint32_t t = trackpos(counter, s->quaternspeed);
  int32_t i, j;
  loopkeys(t, o->keycount, &i, &j);
  qx_tquatern k{};
  qx_eng3d_interpolquatern(&o->keys[i], &o->keys[j], &k, fraction(t));
  return k;
}

// The camera track at counter; the angles of the two keys are rewritten to
// take the short way round (the interpolation's rule).
qx_tquatern cameraat(qx_tscn3d* s, int32_t counter) {
  // The track must hold at least one key, since loopkeys divides by the count; the callers test
  // this first. With a single key both indices are 0.
  const uint32_t t = trackpos(counter, s->cameraspeed);
  int32_t i, j;
  loopkeys(t, s->camerakeycount, &i, &j);
  qx_tquatern k{};
  qx_eng3d_interpolquaternposang(&s->camerakeys[i], &s->camerakeys[j], &k, fraction(t));
  return k;
}

// Camera keys keep three angles in qx, qy and qz, not a quaternion, so they go through
// qx_scn3d_cameramatrix and not through qx_eng3d_quaterntomatrix as object keys do.
void setcamerakey(qx_tscn3d* s, qx_tquatern* k) {
  s->camerax = k->px, s->cameray = k->py, s->cameraz = k->pz;
  qx_scn3d_cameramatrix(qx_ftoi(k->qx), qx_ftoi(k->qy), qx_ftoi(k->qz), &s->matrix1);
}

// a x b for row-major matrices applied to column vectors.
qx_tmatrix product(const qx_tmatrix& a, const qx_tmatrix& b) {
  // The product acts on a vector as b first, then a, so the factor nearest the object goes on the
  // right.
  qx_tmatrix r;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      r.m[3 * row + col] =
          a.m[3 * row] * b.m[col] + a.m[3 * row + 1] * b.m[3 + col] + a.m[3 * row + 2] * b.m[6 + col];
  return r;
}

void apply(const qx_tmatrix& m, const float* v, float* out) {
  // All three components are read before out is written, so v and out may be the same array.
  const float x = v[0], y = v[1], z = v[2];
  out[0] = m.m[0] * x + m.m[1] * y + m.m[2] * z;
  out[1] = m.m[3] * x + m.m[4] * y + m.m[5] * z;
  out[2] = m.m[6] * x + m.m[7] * y + m.m[8] * z;
}

constexpr qx_tmatrix kidentity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};

// The key-track part of a pose: position and local rotation R at the
// scene's counter, or blended from counter2 by weight when blend is set.
// Without keys the position stays and R is the identity.
qx_tmatrix posekeys(qx_tscn3d* s, qx_tobj3d* o, bool blend, int32_t counter2, float w) {
  // The time is stamped even on an object without keys, before the early return.
  o->animationtime = s->count;
  if (o->keycount <= 0 || !o->keys) return kidentity;
  qx_tquatern p = quaternat(s, o, s->count);
  qx_tmatrix r;
  qx_eng3d_quaterntomatrix(&p, &r);
  if (blend) {
    qx_tquatern q = quaternat(s, o, counter2);
    qx_tmatrix a;
    qx_eng3d_quaterntomatrix(&q, &a);
    // The weight runs from counter2 towards the scene's counter: 0 gives the pose at counter2, 1
    // the pose at the scene's counter. With w = 0.25, a position of 10 at counter2 and 20 at the
    // counter gives 10 + 0.25 * 10 = 12.5.
    for (int k = 0; k < 9; ++k) r.m[k] = a.m[k] + w * (r.m[k] - a.m[k]);
    p.px = q.px + w * (p.px - q.px), p.py = q.py + w * (p.py - q.py), p.pz = q.pz + w * (p.pz - q.pz);
  }
  // The pose is stored in the object because placeview and placelocal take the position from
  // there; only the rotation is handed on as a return value.
  o->x = p.px, o->y = p.py, o->z = p.pz;
  o->localmatrix = r;
  return r;
}

// World and camera-space placement of an object of local rotation r.
void placeview(qx_tscn3d* s, qx_tobj3d* o, const qx_tmatrix& r) {
  const float pos[3] = {o->x, o->y, o->z};
  // With the flag set, matrix2 turns the whole scene about its origin: centre, position and
  // rotation alike. All three must be treated together, or the bounding centre and the points
  // would part.
  if (s->flags & QX_SCN3D_MATRIX2) {
    apply(s->matrix2, o->centre, o->tcentre);
    apply(s->matrix2, pos, o->abspos);
    o->absmatrix = product(s->matrix2, r);
  } else {
    std::memcpy(o->tcentre, o->centre, sizeof o->tcentre);
    std::memcpy(o->abspos, pos, sizeof o->abspos);
    o->absmatrix = r;
  }
  // The camera position is subtracted before matrix1 turns the result, so the turn is about the
  // camera. The camera fields must therefore be up to date before any object is placed.
  const float rel[3] = {o->abspos[0] - s->camerax, o->abspos[1] - s->cameray, o->abspos[2] - s->cameraz};
  apply(s->matrix1, rel, o->posdst);
  // The full chain is matrix1 * matrix2 * r, or matrix1 * r without the flag.
  o->matrix = product(s->matrix1, o->absmatrix);
}

// Placement relative to the camera position, not turned by the camera.
void placelocal(qx_tscn3d* s, qx_tobj3d* o, const qx_tmatrix& r) {
  // This placement leaves abspos and absmatrix untouched; they keep what the last placeview wrote.
  const float pos[3] = {o->x, o->y, o->z};
  float at[3];
  if (s->flags & QX_SCN3D_MATRIX2) {
    apply(s->matrix2, o->centre, o->tcentre);
    apply(s->matrix2, pos, at);
    o->matrix = product(s->matrix2, r);
  } else {
    std::memcpy(o->tcentre, o->centre, sizeof o->tcentre);
    std::memcpy(at, pos, sizeof at);
    o->matrix = r;
  }
  o->posdst[0] = at[0] - s->camerax, o->posdst[1] = at[1] - s->cameray, o->posdst[2] = at[2] - s->cameraz;
}

// The 2D steps after the pose: classification, morph, points and normals.
void frame2d(qx_tscn3d* s, qx_tobj3d* o, bool blend, float w) {
  // Cleared on every pass, so that a mark from an earlier frame does not carry over.
  o->flags &= ~QX_OBJ3D_DISPLAYED;
  // Classification comes after placeview, which sets the object's camera-space position and
  // matrix. An object out of view only loses its flag: it is still morphed and transformed below.
  if (qx_obj3d_classify(s, o) < 0)
    o->flags &= ~QX_OBJ3D_INVIEW;
  else
    o->flags |= QX_OBJ3D_INVIEW;
  qx_obj3d_morph(s, o);
  if (blend) {
    qx_obj3d_blend2d(o, w);
    qx_obj3d_blendnormal(o, w);
  } else {
    qx_obj3d_transform2d(o);
    qx_obj3d_transformnormal(o);
  }
}

// Unlike frame2d, this neither classifies the object nor touches its view flags, and it computes
// no normals in a step of its own.
void frame3d(qx_tscn3d* s, qx_tobj3d* o, bool blend, float w) {
  qx_obj3d_morph(s, o);
  if (blend)
    qx_obj3d_blend3d(o, w);
  else
    qx_obj3d_transform3d(o);
}

template <class F>
int32_t eachobject(qx_tscn3d* s, F step) {
  // A null scene returns before the profiler element is opened, so begin and end stay paired.
  // Objects are visited from the last to the first, and the result is 0 in every case.
  if (!s) return 0;
  qx_profile_beginelementtime(kprofile);
  for (int32_t k = s->objectcount - 1; k >= 0; --k) step(s->objects[k]);
  qx_profile_endelementtime(kprofile);
  return 0;
}

// Inserts n keys copied from keys (which may lie in the very track that
// grows) before position.
void insertkeys(qx_tscn3d* s, int32_t position, int32_t n, const qx_tquatern* keys) {
  // A position equal to the key count appends. A count below 1 is a quiet no-op, which lets
  // callers pass on a source that has no camera keys.
  if (n < 1 || !keys || position < 0 || position > s->camerakeycount) return;
  const uint32_t bytes = static_cast<uint32_t>(n) * static_cast<uint32_t>(kkey);
  // The copy is taken before the array grows, because growing may move or shift the very keys
  // being read, as when a scene's camera track is inserted into itself. If the allocation fails
  // the track stays as it was.
  void* copy = qx_mem_alloc(bytes, kSource, __LINE__);
  if (!copy) return;
  std::memcpy(copy, keys, bytes);
  qx_array_insertarray(&s->camerakeycount, qx_obj3d_cells(&s->camerakeys), kkey, position, n, copy, kSource,
                       __LINE__);
  qx_mem_dealloc(copy, kSource, __LINE__);
}

void deletekeys(qx_tscn3d* s, int32_t position, int32_t n) {
  // Written as a subtraction because position + n could overflow. A range running past the end is
  // refused whole, not trimmed: with 10 keys, position 8 and n = 3, 8 > 7 and nothing is deleted,
  // while n = 2 passes.
  if (position < 0 || n < 1 || position > s->camerakeycount - n) return;
  qx_array_deleteblock(&s->camerakeycount, qx_obj3d_cells(&s->camerakeys), kkey, position, n, kSource, __LINE__);
}

void red(const char* text) { qx_winbox_printcolorconsol(text, kred); }

}  // namespace

// ---- Per-frame steps ----

void qx_scn3d_updatecamera(qx_tscn3d* scene) {
  // Without a camera track the camera stays where it was last set.
  if (!scene || scene->camerakeycount <= 0 || !scene->camerakeys) return;
  qx_tquatern k = cameraat(scene, scene->count);
  setcamerakey(scene, &k);
}

void qx_scn3d_updateobj3dmatrix(qx_tscn3d* scene, qx_tobj3d* object) {
  if (!scene || !object) return;
  // The argument is evaluated before placeview's body runs, so the position posekeys stores is
  // already in the object when placeview reads it.
  placeview(scene, object, posekeys(scene, object, false, 0, 0.0f));
}

int32_t qx_scn3d_updatematrix(qx_tscn3d* scene) {
  // The camera goes first, since every object is placed against its position and matrix.
  qx_scn3d_updatecamera(scene);
  return eachobject(scene, [&](qx_tobj3d* o) { qx_scn3d_updateobj3dmatrix(scene, o); });
}

void qx_scn3d_transform2dobj3d(qx_tscn3d* scene, qx_tobj3d* object) {
  if (!scene || !object) return;
  qx_scn3d_updateobj3dmatrix(scene, object);
  frame2d(scene, object, false, 0.0f);
}

int32_t qx_scn3d_transform2d(qx_tscn3d* scene) {
  qx_scn3d_updatecamera(scene);
  return eachobject(scene, [&](qx_tobj3d* o) { qx_scn3d_transform2dobj3d(scene, o); });
}

void qx_scn3d_transform3dobj3d(qx_tscn3d* scene, qx_tobj3d* object) {
  if (!scene || !object) return;
  placelocal(scene, object, posekeys(scene, object, false, 0, 0.0f));
  frame3d(scene, object, false, 0.0f);
}

int32_t qx_scn3d_transform3d(qx_tscn3d* scene) {
  // The camera track is not sampled here; objects are placed against the camera position already
  // in the scene. qx_scn3d_addradiosity uses this by setting the camera to the origin first, so
  // that the results are scene positions.
  return eachobject(scene, [&](qx_tobj3d* o) { qx_scn3d_transform3dobj3d(scene, o); });
}

void qx_scn3d_blend2dobj3d(qx_tscn3d* scene, qx_tobj3d* object, int32_t counter2, float weight, int32_t flags) {
  if (!scene || !object) return;
  // Bit 0x2 blends the key tracks and bit 0x4, below, the morph; each works without the other. Bit
  // 0x1, the camera, is read only by qx_scn3d_blend2d. Flags of 5 thus blend camera and morph
  // while the objects' keys follow the scene's counter alone.
  placeview(scene, object, posekeys(scene, object, (flags & 0x2) != 0, counter2, weight));
  frame2d(scene, object, (flags & 0x4) != 0, weight);
}

int32_t qx_scn3d_blend2d(qx_tscn3d* scene, int32_t counter2, float weight, int32_t flags) {
  if (!scene) return 0;
  if (scene->camerakeycount > 0 && scene->camerakeys) {
    qx_tquatern k = cameraat(scene, scene->count);
    if (flags & 0x1) {
      qx_tquatern k1 = cameraat(scene, counter2);
      // k receives the result, so the key at the scene's counter is copied out first; otherwise
      // input and output would be the same object.
      qx_tquatern k2 = k;
      qx_eng3d_interpolquaternposang(&k1, &k2, &k, weight);
    }
    setcamerakey(scene, &k);
  }
  return eachobject(scene, [&](qx_tobj3d* o) { qx_scn3d_blend2dobj3d(scene, o, counter2, weight, flags); });
}

void qx_scn3d_blend3dobj3d(qx_tscn3d* scene, qx_tobj3d* object, int32_t counter2, float weight, int32_t flags) {
  if (!scene || !object) return;
  placelocal(scene, object, posekeys(scene, object, (flags & 0x2) != 0, counter2, weight));
  frame3d(scene, object, (flags & 0x4) != 0, weight);
}

int32_t qx_scn3d_blend3d(qx_tscn3d* scene, int32_t counter2, float weight, int32_t flags) {
  return eachobject(scene, [&](qx_tobj3d* o) { qx_scn3d_blend3dobj3d(scene, o, counter2, weight, flags); });
}

// ---- Track editing ----

int32_t qx_scn3d_getnbcameraanim(qx_tscn3d* scene) { return scene ? scene->camerakeycount : 0; }

void qx_scn3d_insertanim(qx_tscn3d* scene, int32_t position, qx_tscn3d* source) {
  if (!scene || !source) return;
  // The source's maxanim is recomputed first because the checks below depend on it.
  qx_scn3d_updatenbmaxanim(source);
  const int32_t longest = source->maxanim;
  if (longest == 0) {
    red("qx_scn3d_insertanim() error, no animation found!");
    return;
  }
  // Both checks stand before the first change, so a refused source leaves the scene unaltered. A
  // source with no camera keys is accepted.
  if (source->camerakeycount != 0 && source->camerakeycount != longest) {
    red("qx_scn3d_insertanim() error, camera animation differ nbmaxanim!");
    return;
  }
  int32_t found = 0;
  for (int32_t k = 0; k < scene->objectcount; ++k) {
    qx_tobj3d* o = scene->objects[k];
    int32_t matches = 0;
    for (int32_t m = 0; m < source->objectcount; ++m) {
      qx_tobj3d* from = source->objects[m];
      // Each source object whose name matches is inserted at the same position; a second match
      // brings a warning afterwards but is not skipped.
      if (qx_str_cmpcase(from->name, o->name) != 0) continue;
      ++matches;
      qx_obj3d_dropoctree(o);
      if (from->keycount == 0 && from->morphcount == 0) red("qx_scn3d_insertanim() error, object have no animation!");
      qx_obj3d_insertanim(o, position, from);
    }
    if (matches == 0) {
      red("qx_scn3d_insertanim() warning, animation object not found:");
      red(o->name);
    } else {
      ++found;
      if (matches > 1) {
        red("qx_scn3d_insertanim() warning, multiple object animation found:");
        red(o->name);
      }
    }
  }
  // Only the scene's objects are counted, so a source object without a partner in the scene goes
  // unreported.
  if (found != scene->objectcount) red("qx_scn3d_insertanim() warning, object animation missing.");
  insertkeys(scene, position, source->camerakeycount, source->camerakeys);
  qx_scn3d_updatenbmaxanim(scene);
}

void qx_scn3d_deleteanim(qx_tscn3d* scene, int32_t position, int32_t count) {
  if (!scene || position < 0 || count < 1) return;
  for (int32_t k = 0; k < scene->objectcount; ++k) qx_obj3d_deleteanim(scene->objects[k], position, count);
  // The camera track is checked on its own: one too short for the whole range keeps all its keys,
  // even where objects lost theirs.
  deletekeys(scene, position, count);
  qx_scn3d_updatenbmaxanim(scene);
}

void qx_scn3d_freeanim(qx_tscn3d* scene) {
  if (!scene) return;
  for (int32_t k = 0; k < scene->objectcount; ++k) qx_obj3d_freeanim(scene->objects[k]);
  qx_scn3d_freecameraanim(scene);
  qx_scn3d_updatenbmaxanim(scene);
}

void qx_scn3d_insertcameraanimarray(qx_tscn3d* scene, int32_t position, int32_t count, const qx_tquatern* keys) {
  if (!scene || count < 1 || !keys) return;
  insertkeys(scene, position, count, keys);
  qx_scn3d_updatenbmaxanim(scene);
}

void qx_scn3d_insertcameraanim(qx_tscn3d* scene, int32_t position, qx_tscn3d* source) {
  if (!scene || !source || position < 0 || position > scene->camerakeycount) return;
  insertkeys(scene, position, source->camerakeycount, source->camerakeys);
  qx_scn3d_updatenbmaxanim(scene);
}

void qx_scn3d_insertcameraanimangle(qx_tscn3d* scene, int32_t index, float x, float y, float z, int32_t ax,
                                    int32_t ay, int32_t az) {
  if (!scene || index < 0 || index > scene->camerakeycount) return;
  // The angles are stored as floats in the fields setcamerakey reads them from.
  const qx_tquatern k{x, y, z, 0.0f, static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(az), 0.0f};
  insertkeys(scene, index, 1, &k);
}

void qx_scn3d_getcameraanimangle(qx_tscn3d* scene, int32_t index, float* x, float* y, float* z, int32_t* ax,
                                 int32_t* ay, int32_t* az) {
  // On a null scene, a bad index or a missing track, a zeroed key is read instead, so every output
  // given is still written, with 0. Null outputs are skipped.
  const bool ok = scene && index >= 0 && index < scene->camerakeycount && scene->camerakeys;
  const qx_tquatern k = ok ? scene->camerakeys[index] : qx_tquatern{};
  if (x) *x = k.px;
  if (y) *y = k.py;
  if (z) *z = k.pz;
  if (ax) *ax = qx_ftoi(k.qx);
  if (ay) *ay = qx_ftoi(k.qy);
  if (az) *az = qx_ftoi(k.qz);
}

void qx_scn3d_deletecameraanim(qx_tscn3d* scene, int32_t position, int32_t count) {
  // Position 0 is refused here, so the first key stays; qx_scn3d_deleteanim does accept 0.
  if (!scene || position < 1 || count < 1) return;
  deletekeys(scene, position, count);
  qx_scn3d_updatenbmaxanim(scene);
}

void qx_scn3d_freecameraanim(qx_tscn3d* scene) {
  if (scene) qx_array_free(&scene->camerakeycount, qx_obj3d_cells(&scene->camerakeys), kSource, __LINE__);
}
