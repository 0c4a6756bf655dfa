// qx_obj3dmesh: points, faces and corners of an object: insertion and
// removal with the index fix-ups that keep corner runs and point references
// consistent, per-face and per-corner values, normals and the inside test.
#include <cstring>

#include "qx_array.h"
#include "qx_driver.h"
#include "qx_obj3d.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_obj3d);

// A null object counts as having no points, so callers that go through this test need no null
// check of their own.
bool haspoint(const qx_tobj3d* o, int32_t p) { return o && p >= 0 && p < o->pointcount; }

qx_tobj3dface* faceat(qx_tobj3d* o, int32_t f) { return o && f >= 0 && f < o->facecount ? &o->faces[f] : nullptr; }

// The corner c of face f when both are valid and the corner lies in the array.
qx_tobj3dcorner* cornerat(qx_tobj3d* o, int32_t f, int32_t c) {
  qx_tobj3dface* face = faceat(o, f);
  if (!face || c < 0 || c >= face->cornercount) return nullptr;
  // The sum is taken in 64 bits so that a large first cannot overflow before the range test.
  const int64_t i = static_cast<int64_t>(face->first) + c;
  return i >= 0 && i < o->cornercount ? &o->corners[i] : nullptr;
}

bool channelok(int32_t channel) { return channel >= 0 && channel < 4; }

// A null v stands for a missing face, channel or corner and yields zeros; null outputs are
// skipped, so a caller can ask for just one component.
void put4(const uint8_t* v, int32_t* a, int32_t* r, int32_t* g, int32_t* b) {
  if (a) *a = v ? v[0] : 0;
  if (r) *r = v ? v[1] : 0;
  if (g) *g = v ? v[2] : 0;
  if (b) *b = v ? v[3] : 0;
}

// The casts keep the low eight bits and do not clamp: 256 is stored as 0 and -1 as 255.
void set4(uint8_t* v, int32_t a, int32_t r, int32_t g, int32_t b) {
  v[0] = static_cast<uint8_t>(a), v[1] = static_cast<uint8_t>(r), v[2] = static_cast<uint8_t>(g),
  v[3] = static_cast<uint8_t>(b);
}

// The same check serves the source, transformed and projected arrays. The array is tested apart
// from the index because a valid point does not mean that the array exists.
void getpoint(const float* points, const qx_tobj3d* o, int32_t p, float* x, float* y, float* z) {
  qx_obj3d_put3(haspoint(o, p) && points ? &points[3 * p] : nullptr, x, y, z);
}

void setpoint(float* points, const qx_tobj3d* o, int32_t p, float x, float y, float z) {
  if (!haspoint(o, p) || !points) return;
  points[3 * p] = x, points[3 * p + 1] = y, points[3 * p + 2] = z;
}

// Inserts one cell per morph target for a point appended after n points.
void growtargets(int32_t* count, float** cells, int32_t n, const float* value) {
  // Here n is the point count before the new point, which is the length of one target's block. The
  // test also keeps the division below from dividing by zero.
  if (n <= 0) return;
  // The count covers all targets together, so count / n is the number of targets. Working from the
  // last block back keeps the earlier insert positions valid: with 4 points and 2 targets the
  // cells go in at 8, then at 4, leaving two blocks of 5.
  for (int32_t t = *count / n - 1; t >= 0; --t) {
    auto* c = static_cast<float*>(
        qx_array_insertcell(count, qx_obj3d_cells(cells), 12, (t + 1) * n, kSource, __LINE__));
    if (c) std::memcpy(c, value, 12);
  }
}

void removetargets(int32_t* count, float** cells, int32_t n, int32_t p) {
  if (n <= 0) return;
  // Back to front for the same reason as the inserts: with 4 points, 2 targets and point 1, cell 5
  // goes first and then cell 1. Here n must still be the count from before the point is removed.
  for (int32_t t = *count / n - 1; t >= 0; --t)
    qx_array_deletecell(count, qx_obj3d_cells(cells), 12, t * n + p, kSource, __LINE__);
}

// Inside means on the negative side of every face plane; points are scene
// space (src) or camera space (dst).
bool inside(const qx_tobj3d* o, const float* points, const float* shift, const float* x) {
  // Being behind all planes describes the interior of a convex object only; a hollow shape can
  // reject points that lie within it. Faces that cannot be tested are skipped, so an object with
  // no testable face contains any point.
  for (int32_t f = 0; f < o->facecount; ++f) {
    const qx_tobj3dface& face = o->faces[f];
    if (face.cornercount < 3 || !qx_obj3d_faceok(o, face)) continue;
    float p[3][3];
    bool ok = true;
    for (int32_t k = 0; k < 3 && ok; ++k) {
      const int32_t i = o->corners[face.first + k].point;
      ok = i >= 0 && i < o->pointcount;
      if (ok)
        for (int32_t a = 0; a < 3; ++a) p[k][a] = points[3 * i + a] + shift[a];
    }
    if (!ok) continue;
    float n[3];
    qx_eng3d_getcrossproduct(p[0][0], p[0][1], p[0][2], p[1][0], p[1][1], p[1][2], p[2][0], p[2][1], p[2][2], &n[0],
                             &n[1], &n[2]);
    // The first three corners define the plane. A point exactly on it gives 0 and still counts as
    // inside.
    if ((x[0] - p[0][0]) * n[0] + (x[1] - p[0][1]) * n[1] + (x[2] - p[0][2]) * n[2] > 0.0f) return false;
  }
  return true;
}

int32_t insidetest(const qx_tobj3d* o, const float* points, const float* shift, const float* centre, const float* a,
                   const float* b, int32_t samples) {
  if (!o || !points) return 0;
  const float d = qx_eng3d_getdistpointsegment(centre[0], centre[1], centre[2], a[0], a[1], a[2], b[0], b[1], b[2]);
  // A segment that stays farther from the centre than the radius is refused before any face is
  // looked at, so the result depends on centre and radius matching the points.
  if (d > o->radius) return 0;
  const bool bin = inside(o, points, shift, b);
  // With samples at -1 only the end b is tested, and a takes over its result.
  const bool ain = samples == -1 ? bin : inside(o, points, shift, a);
  // Starting from b's result means that zero or negative samples add nothing to the final test.
  bool sin = bin;
  if (samples > 0) {
    sin = true;
    for (int32_t k = 1; k <= samples && sin; ++k) {
      float x[3];
      // The samples lie strictly between the ends, evenly spaced: 3 samples fall at 1/4, 1/2 and
      // 3/4 of the way from a to b.
      for (int32_t i = 0; i < 3; ++i) x[i] = a[i] + static_cast<float>(k) * (b[i] - a[i]) / static_cast<float>(samples + 1);
      sin = inside(o, points, shift, x);
    }
  }
  // One end inside is enough. With both ends outside, the segment counts only if all of its
  // samples are inside, as the loop stops at the first one that is not.
  return bin || ain || sin ? 1 : 0;
}

}  // namespace

// ---- Points ----

int32_t qx_obj3d_getnbpoint(qx_tobj3d* object) { return object ? object->pointcount : 0; }

void qx_obj3d_insertpoint(qx_tobj3d* object, float x, float y, float z) {
  if (!object) return;
  // The old count is read once, because the morph arrays must be split into blocks of that length.
  // The points themselves therefore grow last. An object's first point finds n at 0 and adds no
  // morph cells.
  const int32_t n = object->pointcount;
  const float p[3] = {x, y, z};
  // The effects and the morph step index every per-point array by point:
  // they grow with the points.
  growtargets(&object->morphpointcount, &object->morphpoints, n, p);
  const float up[3] = {0.0f, 0.9999f, 0.0f};
  growtargets(&object->morphnormalcount, &object->morphnormals, n, up);
  if (object->normalcount > 0) {
    auto* normal = static_cast<float*>(qx_array_insertcellend(&object->normalcount, qx_obj3d_cells(&object->normals),
                                                              12, kSource, __LINE__));
    if (normal) normal[0] = 0.0f, normal[1] = -0.9999f, normal[2] = 0.0f;
  }
  auto* cell = static_cast<float*>(
      qx_array_insertcellend(&object->pointcount, qx_obj3d_cells(&object->points), 12, kSource, __LINE__));
  if (cell) std::memcpy(cell, p, sizeof p);
}

void qx_obj3d_insertpoints(qx_tobj3d* object, int32_t count, const float* xyz) {
  if (!object || count <= 0 || !xyz) return;
  // Per-point arrays beside the points grow point by point, as one insert
  // each keeps them.
  if (object->morphpointcount || object->morphnormalcount || object->normalcount) {
    for (int32_t i = 0; i < count; ++i) qx_obj3d_insertpoint(object, xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
    return;
  }
  // With no per-point arrays to keep in step, the whole block goes in with one insert at the end.
  auto* cells = static_cast<float*>(qx_array_insertblock(&object->pointcount, qx_obj3d_cells(&object->points), 12,
                                                         object->pointcount, count, kSource, __LINE__));
  if (cells) std::memcpy(cells, xyz, static_cast<size_t>(count) * 12);
}

void qx_obj3d_deletepoint(qx_tobj3d* object, int32_t point) {
  if (!haspoint(object, point)) return;
  qx_tobj3d* o = object;
  qx_obj3d_dropoctree(o);
  // Faces that use the point go first, so that no remaining face refers to it when the indices are
  // renumbered. After a deletion f stays put, because the next face has moved into its place.
  for (int32_t f = 0; f < o->facecount;) {
    bool uses = false;
    for (int32_t c = 0; c < o->faces[f].cornercount && !uses; ++c) {
      const qx_tobj3dcorner* k = cornerat(o, f, c);
      uses = k && k->point == point;
    }
    if (uses)
      qx_obj3d_deleteface(o, f);
    else
      ++f;
  }
  // Corners above the removed point follow the shift of the array: after point 2 goes, a corner on
  // point 5 refers to point 4.
  for (int32_t c = 0; c < o->cornercount; ++c)
    if (o->corners[c].point > point) --o->corners[c].point;
  // The cells go last, since the steps above still work with the old point numbers.
  qx_obj3d_removepointcells(o, point);
}

void qx_obj3d_removepointcells(qx_tobj3d* o, int32_t point) {
  // The caller must pass a valid point and deal with the corners that refer to it, as nothing here
  // checks either. The morph arrays go before the points because pointcount is still needed as
  // their block length.
  removetargets(&o->morphpointcount, &o->morphpoints, o->pointcount, point);
  removetargets(&o->morphnormalcount, &o->morphnormals, o->pointcount, point);
  if (point < o->normalcount)
    qx_array_deletecell(&o->normalcount, qx_obj3d_cells(&o->normals), 12, point, kSource, __LINE__);
  qx_array_deletecell(&o->pointcount, qx_obj3d_cells(&o->points), 12, point, kSource, __LINE__);
  // The number of targets is worked out again from the new sizes: 10 points with 3 targets shrink
  // from 30 cells to 27, and 27 / 9 is still 3. Without points it becomes 0.
  o->morphcount = o->pointcount ? o->morphpointcount / o->pointcount : 0;
}

void qx_obj3d_getpointsrc3d(qx_tobj3d* object, int32_t point, float* x, float* y, float* z) {
  getpoint(object ? object->points : nullptr, object, point, x, y, z);
}

void qx_obj3d_getpointdst3d(qx_tobj3d* object, int32_t point, float* x, float* y, float* z) {
  getpoint(object ? object->transformed : nullptr, object, point, x, y, z);
}

void qx_obj3d_getpointdst2d(qx_tobj3d* object, int32_t point, float* x, float* y, float* z) {
  getpoint(object ? object->projected : nullptr, object, point, x, y, z);
}

void qx_obj3d_setpointsrc3d(qx_tobj3d* object, int32_t point, float x, float y, float z) {
  if (!haspoint(object, point)) return;
  // Only a change to the source points drops the octree; the setters for transformed and projected
  // points leave it alone.
  qx_obj3d_dropoctree(object);
  setpoint(object->points, object, point, x, y, z);
}

void qx_obj3d_setpointdst3d(qx_tobj3d* object, int32_t point, float x, float y, float z) {
  if (object) setpoint(object->transformed, object, point, x, y, z);
}

void qx_obj3d_setpointdst2d(qx_tobj3d* object, int32_t point, float x, float y, float z) {
  if (object) setpoint(object->projected, object, point, x, y, z);
}

// ---- Faces ----

int32_t qx_obj3d_getnbface(qx_tobj3d* object) { return object ? object->facecount : 0; }

int32_t qx_obj3d_getnbtriangle(qx_tobj3d* object) {
  int32_t n = 0;
  // A face of n corners splits into a fan of n - 2 triangles, so a quad counts as 2. The null test
  // sits in the loop condition, which makes a null object return 0.
  for (int32_t f = 0; object && f < object->facecount; ++f) n += object->faces[f].cornercount - 2;
  return n;
}

void qx_obj3d_insertface(qx_tobj3d* object, int32_t a, int32_t b, int32_t c) {
  // All three points must exist before anything is added, so a refused face leaves the object as
  // it was.
  if (!haspoint(object, a) || !haspoint(object, b) || !haspoint(object, c)) return;
  qx_tobj3d* o = object;
  auto* corners = static_cast<qx_tobj3dcorner*>(qx_array_insertblock(
      &o->cornercount, qx_obj3d_cells(&o->corners), sizeof(qx_tobj3dcorner), o->cornercount, 3, kSource, __LINE__));
  if (!corners) return;
  auto* f = static_cast<qx_tobj3dface*>(
      qx_array_insertcellend(&o->facecount, qx_obj3d_cells(&o->faces), sizeof(qx_tobj3dface), kSource, __LINE__));
  if (!f) {
    // Without a face to own them the three new corners would be stray, so they are taken off the
    // end again.
    qx_array_deleteblock(&o->cornercount, qx_obj3d_cells(&o->corners), sizeof(qx_tobj3dcorner), o->cornercount - 3,
                         3, kSource, __LINE__);
    return;
  }
  *f = {};
  f->cornercount = 3;
  f->channelcount = 1;
  // The new corners are the last three in the array, so the run starts three before its end.
  f->first = o->cornercount - 3;
  for (int32_t k = 0; k < 4; ++k) {
    f->shader[k] = 2;
    std::memset(f->colour[k], 255, 4);
  }
  const int32_t points[3] = {a, b, c};
  for (int32_t k = 0; k < 3; ++k) {
    corners[k] = {};
    corners[k].point = points[k];
  }
}

int32_t qx_obj3d_insertfaces(qx_tobj3d* object, int32_t count, const int32_t* points) {
  if (!object || count <= 0 || !points) return 0;
  qx_tobj3d* o = object;
  int32_t made = 0;
  // The first pass counts the usable triples so that both blocks can be inserted at their final
  // size. The second pass has to apply the same test, or it would fill more or fewer cells than
  // were made.
  for (int32_t i = 0; i < count; ++i)
    made += haspoint(o, points[3 * i]) && haspoint(o, points[3 * i + 1]) && haspoint(o, points[3 * i + 2]);
  if (made == 0) return 0;
  const int32_t firstcorner = o->cornercount, firstface = o->facecount;
  auto* corners = static_cast<qx_tobj3dcorner*>(qx_array_insertblock(
      &o->cornercount, qx_obj3d_cells(&o->corners), sizeof(qx_tobj3dcorner), firstcorner, 3 * made, kSource, __LINE__));
  if (!corners) return 0;
  auto* faces = static_cast<qx_tobj3dface*>(qx_array_insertblock(
      &o->facecount, qx_obj3d_cells(&o->faces), sizeof(qx_tobj3dface), firstface, made, kSource, __LINE__));
  if (!faces) {
    qx_array_deleteblock(&o->cornercount, qx_obj3d_cells(&o->corners), sizeof(qx_tobj3dcorner), firstcorner,
                         3 * made, kSource, __LINE__);
    return 0;
  }
  int32_t f = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t* p = &points[3 * i];
    if (!haspoint(o, p[0]) || !haspoint(o, p[1]) || !haspoint(o, p[2])) continue;
    qx_tobj3dface& face = faces[f];
    face = {};
    face.cornercount = 3;
    face.channelcount = 1;
    // The run follows f, which advances for accepted triples only. With 12 corners before the
    // call, the second accepted face starts at 12 + 3 * 1 = 15, even if a bad triple was skipped
    // in between.
    face.first = firstcorner + 3 * f;
    for (int32_t k = 0; k < 4; ++k) {
      face.shader[k] = 2;
      std::memset(face.colour[k], 255, 4);
    }
    for (int32_t k = 0; k < 3; ++k) {
      corners[3 * f + k] = {};
      corners[3 * f + k].point = p[k];
    }
    ++f;
  }
  // The return value can be lower than count; the difference is the number of triples that named a
  // missing point.
  return made;
}

void qx_obj3d_deleteface(qx_tobj3d* object, int32_t face) {
  qx_tobj3dface* f = faceat(object, face);
  if (!f) return;
  qx_tobj3d* o = object;
  qx_obj3d_dropoctree(o);
  // Both values are copied out because f points into the array that loses a cell at the end.
  const int32_t first = f->first, n = f->cornercount;
  // Runs stored behind this one move down by its length: when a run of 3 at 6 goes, a face
  // starting at 9 starts at 6. The strict comparison leaves the deleted face's own start alone, so
  // the check below still sees its real run.
  for (int32_t i = 0; i < o->facecount; ++i)
    if (o->faces[i].first > first) o->faces[i].first -= n;
  if (qx_obj3d_faceok(o, *f))
    qx_array_deleteblock(&o->cornercount, qx_obj3d_cells(&o->corners), sizeof(qx_tobj3dcorner), first, n, kSource,
                         __LINE__);
  qx_array_deletecell(&o->facecount, qx_obj3d_cells(&o->faces), sizeof(qx_tobj3dface), face, kSource, __LINE__);
}

int32_t qx_obj3d_getnbpointface(qx_tobj3d* object, int32_t face) {
  const qx_tobj3dface* f = faceat(object, face);
  return f ? f->cornercount : 0;
}

int32_t qx_obj3d_getpointfaceindex(qx_tobj3d* object, int32_t face, int32_t corner) {
  const qx_tobj3dcorner* c = cornerat(object, face, corner);
  // A missing corner also returns 0, which is a valid point index, so callers have to check the
  // face and corner themselves.
  return c ? c->point : 0;
}

void qx_obj3d_getpointface(qx_tobj3d* object, int32_t face, int32_t corner, float* x, float* y, float* z) {
  const qx_tobj3dcorner* c = cornerat(object, face, corner);
  if (!c || !haspoint(object, c->point)) {
    qx_obj3d_put3(nullptr, x, y, z);
    return;
  }
  const float* p = &object->points[3 * c->point];
  // The object's position is added here, whereas qx_obj3d_getpointsrc3d returns the stored
  // coordinates without it.
  const float s[3] = {object->x + p[0], object->y + p[1], object->z + p[2]};
  qx_obj3d_put3(s, x, y, z);
}

void qx_obj3d_deletefacepoint(qx_tobj3d* object, int32_t face, int32_t corner) {
  qx_tobj3dface* f = faceat(object, face);
  if (!f || corner < 0 || corner >= f->cornercount) return;
  qx_tobj3d* o = object;
  if (!cornerat(o, face, corner)) return;
  // The position in the corner array is fixed before any run is shifted.
  const int32_t at = f->first + corner;
  qx_obj3d_dropoctree(o);
  // Runs behind the removed corner move down by one. The face's own start cannot be greater than
  // at, so it stays, even when its first corner goes.
  for (int32_t i = 0; i < o->facecount; ++i)
    if (o->faces[i].first > at) --o->faces[i].first;
  qx_array_deletecell(&o->cornercount, qx_obj3d_cells(&o->corners), sizeof(qx_tobj3dcorner), at, kSource, __LINE__);
  // The face remains in the list however few corners are left; removing it is up to the caller.
  --f->cornercount;
}

int32_t qx_obj3d_getfacerender(qx_tobj3d* object, int32_t face, int32_t channel) {
  const qx_tobj3dface* f = faceat(object, face);
  return f && channelok(channel) ? f->shader[channel] : 0;
}

void qx_obj3d_setfacerender(qx_tobj3d* object, int32_t face, int32_t channel, int32_t shader) {
  qx_tobj3dface* f = faceat(object, face);
  // The shader is kept in one byte, so values above 255 lose their upper bits.
  if (f && channelok(channel)) f->shader[channel] = static_cast<uint8_t>(shader);
}

int32_t qx_obj3d_getfacenbchannel(qx_tobj3d* object, int32_t face) {
  const qx_tobj3dface* f = faceat(object, face);
  return f ? f->channelcount : 0;
}

void qx_obj3d_setfacenbchannel(qx_tobj3d* object, int32_t face, int32_t count) {
  qx_tobj3dface* f = faceat(object, face);
  if (!f || count < 1 || count > 4) return;
  // The copy below reads channel j - 1, so at least one channel has to exist.
  if (f->channelcount == 0) f->channelcount = 1;
  // A stored count above 4 (read from a file) copies nothing past the arrays.
  const int32_t k = f->channelcount > 4 ? 4 : f->channelcount;
  for (int32_t c = 0; c < f->cornercount; ++c) {
    qx_tobj3dcorner* corner = cornerat(object, face, c);
    if (!corner) continue;
    // Each added channel takes the coordinates of the one before it. Going from 1 to 3, channel 1
    // copies 0 and channel 2 copies 1, so all three match. Lowering the count leaves the old
    // coordinates in place.
    for (int32_t j = k; j < count; ++j) corner->u[j] = corner->u[j - 1], corner->v[j] = corner->v[j - 1];
  }
  f->channelcount = static_cast<uint16_t>(count);
}

void qx_obj3d_getfacecolor(qx_tobj3d* object, int32_t face, int32_t channel, int32_t* a, int32_t* r, int32_t* g,
                           int32_t* b) {
  const qx_tobj3dface* f = faceat(object, face);
  put4(f && channelok(channel) ? f->colour[channel] : nullptr, a, r, g, b);
}

void qx_obj3d_setfacecolor(qx_tobj3d* object, int32_t face, int32_t channel, int32_t a, int32_t r, int32_t g,
                           int32_t b) {
  qx_tobj3dface* f = faceat(object, face);
  if (f && channelok(channel)) set4(f->colour[channel], a, r, g, b);
}

int32_t qx_obj3d_getfacematerial(qx_tobj3d* object, int32_t face, int32_t channel) {
  const qx_tobj3dface* f = faceat(object, face);
  return f && channelok(channel) ? f->material[channel] : 0;
}

void qx_obj3d_setfacematerial(qx_tobj3d* object, int32_t face, int32_t channel, int32_t material) {
  qx_tobj3dface* f = faceat(object, face);
  if (f && channelok(channel)) f->material[channel] = material;
}

int32_t qx_obj3d_getfaceflag(qx_tobj3d* object, int32_t face) {
  const qx_tobj3dface* f = faceat(object, face);
  return f ? static_cast<int32_t>(f->flags) : 0;
}

void qx_obj3d_setfaceflag(qx_tobj3d* object, int32_t face, int32_t flags) {
  qx_tobj3dface* f = faceat(object, face);
  if (f) f->flags = static_cast<uint32_t>(flags);
}

void qx_obj3d_getfacecenter(qx_tobj3d* object, int32_t face, float* x, float* y, float* z) {
  const qx_tobj3dface* f = faceat(object, face);
  float sum[3] = {};
  int32_t n = 0;
  for (int32_t c = 0; f && c < f->cornercount; ++c) {
    float p[3];
    qx_obj3d_getpointface(object, face, c, &p[0], &p[1], &p[2]);
    for (int32_t k = 0; k < 3; ++k) sum[k] += p[k];
    ++n;
  }
  // A missing or empty face leaves n at 0, and the division is skipped so that the zero sum is
  // handed out.
  if (n)
    for (float& v : sum) v /= static_cast<float>(n);
  qx_obj3d_put3(sum, x, y, z);
}

void qx_obj3d_getnormalfacepoint(qx_tobj3d* object, int32_t face, int32_t corner, float* x, float* y, float* z) {
  const qx_tobj3dcorner* c = cornerat(object, face, corner);
  if (!c || !haspoint(object, c->point)) {
    qx_obj3d_put3(nullptr, x, y, z);
    return;
  }
  float n[3];
  // A stored normal is used when the array reaches this point; otherwise one is worked out from
  // the source points on each call.
  if (object->normalcount > c->point) {
    std::memcpy(n, &object->normals[3 * c->point], sizeof n);
  } else {
    // With the lighting flag clear the face's own index is passed on; with it set, -1 names no
    // single face.
    const bool flat = !(object->flags & QX_OBJ3D_LIGHTING);
    qx_obj3d_fannormal(object, object->points, c->point, flat ? face : -1, -0.9999f, n);
  }
  qx_obj3d_put3(n, x, y, z);
}

void qx_obj3d_getnormalface(qx_tobj3d* object, int32_t face, float* x, float* y, float* z) {
  const qx_tobj3dface* f = faceat(object, face);
  float sum[3] = {};
  for (int32_t c = 0; f && c < f->cornercount; ++c) {
    float n[3];
    qx_obj3d_getnormalfacepoint(object, face, c, &n[0], &n[1], &n[2]);
    for (int32_t k = 0; k < 3; ++k) sum[k] += n[k];
  }
  // A missing or empty face divides by 1, which keeps the sum at zero and leads to the default
  // below.
  const int32_t count = f && f->cornercount ? f->cornercount : 1;
  for (float& v : sum) v /= static_cast<float>(count);
  const float len = qx_driver_sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
  float out[3] = {0.0f, -0.9999f, 0.0f};
  // Corner normals that cancel out leave no direction to scale, so the default along negative y
  // stays in place.
  if (len != 0.0f)
    for (int32_t k = 0; k < 3; ++k) out[k] = sum[k] / len;
  qx_obj3d_put3(out, x, y, z);
}

void qx_obj3d_getpointfacecoordmap(qx_tobj3d* object, int32_t face, int32_t corner, int32_t channel, float* u,
                                   float* v) {
  const qx_tobj3dcorner* c = channelok(channel) ? cornerat(object, face, corner) : nullptr;
  if (u) *u = c ? c->u[channel] : 0.0f;
  if (v) *v = c ? c->v[channel] : 0.0f;
}

void qx_obj3d_setpointfacecoordmap(qx_tobj3d* object, int32_t face, int32_t channel, int32_t corner, float u,
                                   float v) {
  // Channel comes before corner here, the reverse of the getter. Both are int32_t, so swapped
  // arguments compile without complaint.
  qx_tobj3dcorner* c = channelok(channel) ? cornerat(object, face, corner) : nullptr;
  if (!c) return;
  // Out-of-range coordinates are limited, not refused: 70000 is stored as 65535.
  auto clamp = [](float t) { return t < -65535.0f ? -65535.0f : t > 65535.0f ? 65535.0f : t; };
  c->u[channel] = clamp(u);
  c->v[channel] = clamp(v);
}

void qx_obj3d_getpointfacecolor(qx_tobj3d* object, int32_t face, int32_t corner, int32_t* a, int32_t* r, int32_t* g,
                                int32_t* b) {
  const qx_tobj3dcorner* c = cornerat(object, face, corner);
  // The four components are separate fields in the corner, so they are gathered into an array in
  // the order put4 expects.
  const uint8_t source[4] = {c ? c->sa : uint8_t{0}, c ? c->sr : uint8_t{0}, c ? c->sg : uint8_t{0},
                             c ? c->sb : uint8_t{0}};
  put4(source, a, r, g, b);
}

void qx_obj3d_setpointfacecolor(qx_tobj3d* object, int32_t face, int32_t corner, int32_t a, int32_t r, int32_t g,
                                int32_t b) {
  qx_tobj3dcorner* c = cornerat(object, face, corner);
  if (!c) return;
  uint8_t v[4];
  set4(v, a, r, g, b);
  c->sa = v[0], c->sr = v[1], c->sg = v[2], c->sb = v[3];
}

// ---- Inside tests ----

int32_t qx_obj3d_testcol3dinsidesrc(qx_tobj3d* object, float x0, float y0, float z0, float x1, float y1, float z1,
                                    int32_t samples) {
  if (!object) return 0;
  // The stored points are relative to the object, so its position is added to them and to the
  // centre. The segment has to be given in scene space.
  const float shift[3] = {object->x, object->y, object->z};
  const float centre[3] = {object->x + object->centre[0], object->y + object->centre[1],
                           object->z + object->centre[2]};
  const float a[3] = {x0, y0, z0}, b[3] = {x1, y1, z1};
  return insidetest(object, object->points, shift, centre, a, b, samples);
}

int32_t qx_obj3d_testcol3dinsidedst(qx_tobj3d* object, float x0, float y0, float z0, float x1, float y1, float z1,
                                    int32_t samples) {
  if (!object) return 0;
  // Transformed points are already in camera space, so nothing is added and the transformed centre
  // is used. The segment must be in camera space too; without a transformed array the result is 0.
  const float shift[3] = {};
  const float a[3] = {x0, y0, z0}, b[3] = {x1, y1, z1};
  return insidetest(object, object->transformed, shift, object->tcentre, a, b, samples);
}
