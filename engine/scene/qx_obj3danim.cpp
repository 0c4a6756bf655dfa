// qx_obj3danim: the two animation tracks of an object: the key track of
// position and rotation keys, and the morph targets (whole copies of the
// points, and of the normals, between which the morph step interpolates).
#include <cstring>

#include "qx_array.h"
#include "qx_mem.h"
#include "qx_obj3d.h"

namespace {

// Edits the two animation tracks stored in an object: a list of keys, and morph targets laid end
// to end in one flat array, each as long as the object's point list. Public calls take key or
// target numbers; for morph edits targetcells turns these into cell offsets, and insertcells and
// deletecells do the range checks. morphcount is derived from morphpointcount, so retarget follows
// each change of length. Inserting targets or moving a morph point also recomputes the bounding
// sphere, which covers the morph points. Key edits go through owntrack, so a borrowed track can be
// read here but not changed.
constexpr char kSource[] = QX_SOURCE(qx_obj3d);
constexpr int32_t kkey = static_cast<int32_t>(sizeof(qx_tquatern));

// The key track is the object's own to edit (not borrowed).
bool owntrack(const qx_tobj3d* o) { return o && !o->borrowed; }

// Only whole targets count: 24 morph points on an 8-point object give 3. The test for zero points
// avoids a division by zero.
void retarget(qx_tobj3d* o) { o->morphcount = o->pointcount ? o->morphpointcount / o->pointcount : 0; }

// Consecutive rotations never point apart: interpolation takes the short way.
void continuity(qx_tobj3d* o) {
  // Walks forward so that a flipped key is the reference for the one after it; the first key keeps
  // its sign. With fewer than two keys nothing happens.
  for (int32_t i = 0; i + 1 < o->keycount; ++i) {
    const qx_tquatern& a = o->keys[i];
    qx_tquatern& b = o->keys[i + 1];
    const float d[4] = {a.qx - b.qx, a.qy - b.qy, a.qz - b.qz, a.qw - b.qw};
    const float s[4] = {a.qx + b.qx, a.qy + b.qy, a.qz + b.qz, a.qw + b.qw};
    const float minus = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3];
    const float plus = s[0] * s[0] + s[1] * s[1] + s[2] * s[2] + s[3] * s[3];
    // A quaternion and its negation are the same rotation, so the nearer of the two is kept. With
    // a = (0, 0, 0, 1) and b = (0, 0, 0, -0.8), minus is 3.24 and plus is 0.04, so b becomes (0,
    // 0, 0, 0.8).
    if (minus > plus) b.qx = -b.qx, b.qy = -b.qy, b.qz = -b.qz, b.qw = -b.qw;
  }
}

// Inserts n cells of cellsize bytes copied from source (zeroed without one)
// before cell index. The source is copied first: it may be the very array
// that grows (an object's tracks inserted into itself).
void insertcells(int32_t* count, void** cells, int32_t cellsize, int32_t index, int32_t n, const void* source) {
  // An index equal to the count is valid and appends.
  if (n <= 0 || index < 0 || index > *count) return;
  if (!source) {
    qx_array_insertblock(count, cells, cellsize, index, n, kSource, __LINE__);
    return;
  }
  const uint32_t bytes = static_cast<uint32_t>(n) * static_cast<uint32_t>(cellsize);
  void* copy = qx_mem_alloc(bytes, kSource, __LINE__);
  // Without memory for the copy the track stays as it was.
  if (!copy) return;
  std::memcpy(copy, source, bytes);
  qx_array_insertarray(count, cells, cellsize, index, n, copy, kSource, __LINE__);
  qx_mem_dealloc(copy, kSource, __LINE__);
}

void insertcells(int32_t* count, float** cells, int32_t index, int32_t n, const float* source) {
  // A point or normal cell is three floats, 12 bytes, so index and n count triples, not floats.
  insertcells(count, qx_obj3d_cells(cells), 12, index, n, source);
}

void deletecells(int32_t* count, float** cells, int32_t index, int32_t n) {
  // The range is deleted whole or not at all. The sum is taken in 64 bits so that a large index
  // plus n cannot wrap and pass the test.
  if (n > 0 && index >= 0 && static_cast<int64_t>(index) + n <= *count)
    qx_array_deleteblock(count, qx_obj3d_cells(cells), 12, index, n, kSource, __LINE__);
}

// Targets first .. first + count - 1 as cells, when that fits in 32 bits.
bool targetcells(const qx_tobj3d* o, int32_t first, int32_t count, int32_t* index, int32_t* n) {
  // With 8 points, first 2 and count 1 give index 16 and n 8. Negative results that fit pass here
  // and are turned away later by insertcells or deletecells.
  const int64_t i = static_cast<int64_t>(first) * o->pointcount, k = static_cast<int64_t>(count) * o->pointcount;
  if (i < INT32_MIN || i > INT32_MAX || k < INT32_MIN || k > INT32_MAX) return false;
  *index = static_cast<int32_t>(i), *n = static_cast<int32_t>(k);
  return true;
}

}  // namespace

// ---- Key track ----

int32_t qx_obj3d_getnbquaternanim(qx_tobj3d* object) { return object ? object->keycount : 0; }

void qx_obj3d_insertquaternanim(qx_tobj3d* object, int32_t index, qx_tquatern* key) {
  if (!owntrack(object) || !key || index < 0 || index > object->keycount) return;
  qx_obj3d_dropoctree(object);
  insertcells(&object->keycount, qx_obj3d_cells(&object->keys), kkey, index, 1, key);
  // Runs over the whole track, since flipping the new key can require flipping the keys after it
  // too.
  continuity(object);
}

void qx_obj3d_deletequaternanim(qx_tobj3d* object, int32_t index) {
  if (owntrack(object) && index >= 0 && index < object->keycount)
    qx_array_deletecell(&object->keycount, qx_obj3d_cells(&object->keys), kkey, index, kSource, __LINE__);
}

void qx_obj3d_getindexedquaternanim(qx_tobj3d* object, int32_t index, qx_tquatern* key) {
  if (!key) return;
  if (object && index >= 0 && index < object->keycount)
    *key = object->keys[index];
  else
    *key = {};
}

void qx_obj3d_setindexedquaternanim(qx_tobj3d* object, int32_t index, qx_tquatern* key) {
  if (!owntrack(object) || !key || index < 0 || index >= object->keycount) return;
  object->keys[index] = *key;
  continuity(object);
}

void qx_obj3d_freequaternanim(qx_tobj3d* object) {
  if (owntrack(object)) qx_array_free(&object->keycount, qx_obj3d_cells(&object->keys), kSource, __LINE__);
}

// ---- Morph targets ----

int32_t qx_obj3d_getnbmorphanim(qx_tobj3d* object) { return object ? object->morphcount : 0; }

void qx_obj3d_insertmorphanim(qx_tobj3d* object, int32_t position) {
  if (!object || object->pointcount <= 0) return;
  int32_t at, n;
  if (!targetcells(object, position, 1, &at, &n)) return;
  qx_obj3d_dropoctree(object);
  // Noted before qx_obj3d_freenormal empties the normals, so that they are rebuilt only for an
  // object that had them.
  const bool normals = object->normalcount > 0;
  qx_obj3d_freenormal(object);
  insertcells(&object->morphpointcount, &object->morphpoints, at, n, nullptr);
  retarget(object);
  // The new target is all zeros, so its points lie at the object's origin and can stretch the
  // sphere: points with x from 10 to 12 now give a box from 0 to 12, centred at 6.
  qx_obj3d_calculatesphere(object);
  if (normals) qx_obj3d_rebuildnormal(object);
}

int32_t qx_obj3d_insertmorphanimobj3d(qx_tobj3d* object, int32_t position, qx_tobj3d* other) {
  if (!object || !other || object->pointcount == 0 || object->pointcount != other->pointcount) return -1;
  int32_t at, n;
  if (!targetcells(object, position, 1, &at, &n)) return -1;
  qx_obj3d_dropoctree(object);
  const bool normals = object->normalcount > 0;
  qx_obj3d_freenormal(object);
  // The other object may be this one: its points are copied before they move.
  insertcells(&object->morphpointcount, &object->morphpoints, at, n, other->points);
  // Normals go in at the same cell offset as the points, which keeps the two arrays parallel. They
  // last only if the object had no normals of its own; otherwise the rebuild below replaces them.
  // An object inserted into itself has just had its normals freed, so this is skipped.
  if (other->normalcount == other->pointcount)
    insertcells(&object->morphnormalcount, &object->morphnormals, at, n, other->normals);
  retarget(object);
  qx_obj3d_calculatesphere(object);
  if (normals) qx_obj3d_rebuildnormal(object);
  return 0;
}

void qx_obj3d_deletemorphanim(qx_tobj3d* object, int32_t first, int32_t count) {
  if (!object) return;
  int32_t at, n;
  if (!targetcells(object, first, count, &at, &n)) return;
  deletecells(&object->morphpointcount, &object->morphpoints, at, n);
  deletecells(&object->morphnormalcount, &object->morphnormals, at, n);
  retarget(object);
}

void qx_obj3d_getindexedmorphanim(qx_tobj3d* object, int32_t target, int32_t point, float* x, float* y, float* z) {
  const bool ok = object && target >= 0 && target < object->morphcount && point >= 0 && point < object->pointcount &&
                  (static_cast<int64_t>(target) * object->pointcount + point) < object->morphpointcount;
  qx_obj3d_put3(ok ? &object->morphpoints[3 * (target * object->pointcount + point)] : nullptr, x, y, z);
}

void qx_obj3d_setindexedmorphanim(qx_tobj3d* object, int32_t target, int32_t point, float x, float y, float z) {
  if (!object || target < 0 || target >= object->morphcount || point < 0 || point >= object->pointcount) return;
  // Targets are stored one after another: point 3 of target 2 on an 8-point object is cell 19,
  // starting at float 57.
  const int64_t cell = static_cast<int64_t>(target) * object->pointcount + point;
  if (cell >= object->morphpointcount) return;
  const bool normals = object->normalcount > 0;
  qx_obj3d_freenormal(object);
  float* p = &object->morphpoints[3 * cell];
  p[0] = x, p[1] = y, p[2] = z;
  qx_obj3d_calculatesphere(object);
  if (normals) qx_obj3d_rebuildnormal(object);
}

void qx_obj3d_freemorphanim(qx_tobj3d* object) {
  if (!object) return;
  qx_array_free(&object->morphpointcount, qx_obj3d_cells(&object->morphpoints), kSource, __LINE__);
  qx_array_free(&object->morphnormalcount, qx_obj3d_cells(&object->morphnormals), kSource, __LINE__);
  // Set directly because no target is left; the object's own points and normals stay.
  object->morphcount = 0;
}

// ---- Both tracks ----

void qx_obj3d_insertanim(qx_tobj3d* object, int32_t position, qx_tobj3d* other) {
  if (!object || !other) return;
  qx_obj3d_dropoctree(object);
  if (owntrack(object))
    insertcells(&object->keycount, qx_obj3d_cells(&object->keys), kkey, position, other->keycount, other->keys);
  int32_t at, n;
  // position counts keys for the key track and targets here. Morph data goes in only between
  // objects with equal point counts, even when the key track is borrowed and was skipped.
  if (object->pointcount > 0 && object->pointcount == other->pointcount && targetcells(object, position, 1, &at, &n)) {
    insertcells(&object->morphpointcount, &object->morphpoints, at, other->morphpointcount, other->morphpoints);
    insertcells(&object->morphnormalcount, &object->morphnormals, at, other->morphnormalcount, other->morphnormals);
    retarget(object);
  }
  qx_obj3d_calculatesphere(object);
}

void qx_obj3d_deleteanim(qx_tobj3d* object, int32_t first, int32_t count) {
  if (!object) return;
  // Written as a subtraction so that first + count cannot overflow. Each track is checked by
  // itself: with 10 keys and 4 targets, first 2 and count 5 delete keys 2 to 6 and leave the
  // targets alone.
  if (owntrack(object) && count > 0 && first >= 0 && first <= object->keycount - count)
    qx_array_deleteblock(&object->keycount, qx_obj3d_cells(&object->keys), kkey, first, count, kSource, __LINE__);
  int32_t at, n;
  if (!targetcells(object, first, count, &at, &n)) return;
  deletecells(&object->morphnormalcount, &object->morphnormals, at, n);
  deletecells(&object->morphpointcount, &object->morphpoints, at, n);
  retarget(object);
}

void qx_obj3d_freeanim(qx_tobj3d* object) {
  if (!object) return;
  qx_obj3d_freequaternanim(object);
  qx_obj3d_freemorphanim(object);
}
