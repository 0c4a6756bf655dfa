// qx_obj3dweld: the weld of an object's points within the welding size and
// the clean-up of the corners and faces that this makes degenerate.
//
// The weld is defined pass by pass, point by point (weldpass below): each
// pass removes the points no corner names, merges every point into the
// first earlier point left that lies within the welding size, then removes
// repeated corners and the faces left with two corners or fewer, each
// removal shifting the indexes after it. Done that way it is quadratic in
// the points (every pair compared, every corner renumbered per merge) and
// in the faces (every removal moves the arrays behind it), which an import
// of a few hundred thousand points never finishes.
//
// An object of plain layout (every face's corner run in face order, none
// overlapping another or reaching past the corners, every corner naming a
// point, the per-point arrays sized by the point count) is welded by
// sweeps instead: each step of a pass as one walk that leaves exactly the
// arrays the step's removals leave. The close points are found through a
// grid of cells (qx_pointgrid.h): a point merges into the smallest earlier
// survivor within the welding size, which is the survivor the pairwise
// walk reaches first. Other objects take the passes as they are defined.
#include <cmath>
#include <cstring>
#include <vector>

#include "qx_array.h"
#include "qx_obj3d.h"
#include "qx_pointgrid.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_obj3d);

float dist2(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

// ---- The passes as defined ----

// Step 2: point j merges into point i.
void mergepoint(qx_tobj3d* o, int32_t i, int32_t j) {
  for (int32_t c = 0; c < o->cornercount; ++c) {
    int32_t& p = o->corners[c].point;
    if (p == j)
      p = i;
    else if (p > j)
      --p;
  }
  qx_obj3d_removepointcells(o, j);
}

bool referenced(const qx_tobj3d* o, int32_t point) {
  for (int32_t c = 0; c < o->cornercount; ++c)
    if (o->corners[c].point == point) return true;
  return false;
}

// One pass; true when it deleted a corner or a face.
bool weldpass(qx_tobj3d* o, float limit) {
  for (int32_t p = 0; p < o->pointcount;) {
    if (referenced(o, p))
      ++p;
    else
      qx_obj3d_deletepoint(o, p);
  }
  for (int32_t i = 0; i < o->pointcount; ++i)
    for (int32_t j = i + 1; j < o->pointcount;) {
      if (dist2(&o->points[3 * i], &o->points[3 * j]) < limit)
        mergepoint(o, i, j);
      else
        ++j;
    }
  bool changed = false;
  for (int32_t f = 0; f < o->facecount; ++f) {
    const qx_tobj3dface& face = o->faces[f];
    if (face.cornercount < 2 || !qx_obj3d_faceok(o, face)) continue;
    for (int32_t c = 0; c + 1 < face.cornercount; ++c)
      if (o->corners[face.first + c].point == o->corners[face.first + c + 1].point) {
        qx_obj3d_deletefacepoint(o, f, c + 1);
        changed = true;
        break;
      }
    const qx_tobj3dface& left = o->faces[f];
    if (left.cornercount >= 2 &&
        o->corners[left.first].point == o->corners[left.first + left.cornercount - 1].point) {
      qx_obj3d_deletefacepoint(o, f, left.cornercount - 1);
      changed = true;
    }
  }
  for (int32_t f = 0; f < o->facecount;) {
    if (o->faces[f].cornercount <= 2) {
      qx_obj3d_deleteface(o, f);
      changed = true;
    } else {
      ++f;
    }
  }
  return changed;
}

// ---- The same by sweeps ----

bool plainlayout(const qx_tobj3d* o) {
  const int32_t n = o->pointcount;
  if (n < 0 || o->normalcount < 0 || o->normalcount > n) return false;
  if (n == 0 ? o->morphpointcount != 0 || o->morphnormalcount != 0
             : o->morphpointcount % n != 0 || o->morphnormalcount % n != 0)
    return false;
  int64_t end = 0;
  for (int32_t f = 0; f < o->facecount; ++f) {
    const qx_tobj3dface& face = o->faces[f];
    if (face.first < end || int64_t{face.first} + face.cornercount > o->cornercount) return false;
    end = int64_t{face.first} + face.cornercount;
  }
  for (int32_t c = 0; c < o->cornercount; ++c)
    if (o->corners[c].point < 0 || o->corners[c].point >= n) return false;
  return true;
}

// Keeps the cells of the array whose keep flag is set, in order, and gives
// the array the count left (as removing the others one by one would).
template <class T>
void keepcells(int32_t* count, T** cells, size_t cellsize, const std::vector<uint8_t>& keep, int32_t groups) {
  const int32_t total = *count;
  if (total <= 0) return;
  const int32_t per = total / groups;
  int32_t kept = 0;
  auto* bytes = reinterpret_cast<uint8_t*>(*cells);
  for (int32_t g = 0; g < groups; ++g)
    for (int32_t k = 0; k < per; ++k) {
      if (!keep[static_cast<size_t>(k)]) continue;
      const int32_t from = g * per + k;
      if (from != kept) std::memmove(bytes + kept * cellsize, bytes + from * cellsize, cellsize);
      ++kept;
    }
  if (kept < total)
    qx_array_deleteblock(count, reinterpret_cast<void**>(cells), static_cast<int32_t>(cellsize), kept, total - kept,
                         kSource, __LINE__);
}

// Steps 1 and 2 end here: the points to keep, and the new index every old
// point's corners take (its own, or its survivor's).
void renumber(qx_tobj3d* o, const std::vector<uint8_t>& keep, const std::vector<int32_t>& to) {
  for (int32_t c = 0; c < o->cornercount; ++c) o->corners[c].point = to[static_cast<size_t>(o->corners[c].point)];
  const int32_t n = o->pointcount;
  // Normals only the points below the normal count have.
  keepcells(&o->normalcount, &o->normals, 12, keep, 1);
  keepcells(&o->morphpointcount, &o->morphpoints, 12, keep, n ? o->morphpointcount / n : 1);
  keepcells(&o->morphnormalcount, &o->morphnormals, 12, keep, n ? o->morphnormalcount / n : 1);
  keepcells(&o->pointcount, &o->points, 12, keep, 1);
  o->morphcount = o->pointcount ? o->morphpointcount / o->pointcount : 0;
}

// Step 1: the points no corner names go.
void sweeporphans(qx_tobj3d* o) {
  const size_t n = static_cast<size_t>(o->pointcount);
  std::vector<uint8_t> keep(n, 0);
  for (int32_t c = 0; c < o->cornercount; ++c) keep[static_cast<size_t>(o->corners[c].point)] = 1;
  std::vector<int32_t> to(n, -1);
  int32_t next = 0;
  for (size_t p = 0; p < n; ++p)
    if (keep[p]) to[p] = next++;
  if (static_cast<size_t>(next) < n) renumber(o, keep, to);
}

// Step 2: every point merges into the first survivor before it that lies
// within the welding size.
void sweepclose(qx_tobj3d* o, float limit) {
  // Nothing is closer than 0 (and a size that squares to 0 or to no number
  // merges nothing either).
  if (!(limit > 0.0f)) return;
  const size_t n = static_cast<size_t>(o->pointcount);
  qx_pointgrid grid(std::sqrt(limit), n);
  std::vector<uint8_t> keep(n, 0);
  std::vector<int32_t> into(n, -1);
  bool merged = false;
  for (size_t q = 0; q < n; ++q) {
    const float* pq = &o->points[3 * q];
    int32_t first = -1;
    grid.near(pq, [&](int32_t s) {
      if ((first < 0 || s < first) && dist2(&o->points[3 * static_cast<size_t>(s)], pq) < limit) first = s;
    });
    if (first >= 0) {
      into[q] = first;
      merged = true;
    } else {
      keep[q] = 1;
      grid.insert(static_cast<int32_t>(q), pq);
    }
  }
  if (!merged) return;
  std::vector<int32_t> to(n, -1);
  int32_t next = 0;
  for (size_t p = 0; p < n; ++p) to[p] = keep[p] ? next++ : to[static_cast<size_t>(into[p])];
  renumber(o, keep, to);
}

// Removes the corner cells not kept; each face's run shrinks by the cells it
// lost and moves down by those lost before it.
void dropcorners(qx_tobj3d* o, const std::vector<uint8_t>& keep) {
  std::vector<int32_t> before(static_cast<size_t>(o->cornercount) + 1, 0);
  for (int32_t c = 0; c < o->cornercount; ++c) before[static_cast<size_t>(c) + 1] = before[c] + !keep[c];
  for (int32_t f = 0; f < o->facecount; ++f) {
    qx_tobj3dface& face = o->faces[f];
    const int32_t first = face.first, end = first + face.cornercount;
    face.first = first - before[static_cast<size_t>(first)];
    face.cornercount = static_cast<uint16_t>(face.cornercount - (before[static_cast<size_t>(end)] - before[first]));
  }
  keepcells(&o->cornercount, &o->corners, sizeof(qx_tobj3dcorner), keep, 1);
}

// Steps 3 and 4 in one walk: in each face, the first corner that repeats
// the one before it, then a last corner that repeats the first; the faces
// this leaves with two corners or fewer go, with what is left of their
// runs. The faces move down, then the corners (each array shrinks once:
// the corners of a large object are its largest block).
bool sweeprepeats(qx_tobj3d* o) {
  std::vector<uint8_t> keep(static_cast<size_t>(o->cornercount), 1);
  bool changed = false;
  int32_t kept = 0;
  for (int32_t f = 0; f < o->facecount; ++f) {
    const qx_tobj3dface face = o->faces[f];
    int32_t n = face.cornercount;
    if (n >= 2) {
      const qx_tobj3dcorner* run = &o->corners[face.first];
      int32_t gone = -1;
      for (int32_t c = 0; c + 1 < n; ++c)
        if (run[c].point == run[c + 1].point) {
          gone = c + 1;
          break;
        }
      if (gone >= 0) {
        keep[static_cast<size_t>(face.first + gone)] = 0;
        --n;
        changed = true;
      }
      // The last corner left, and whether it repeats the first.
      const int32_t last = gone == face.cornercount - 1 ? face.cornercount - 2 : face.cornercount - 1;
      if (n >= 2 && run[0].point == run[last].point) {
        keep[static_cast<size_t>(face.first + last)] = 0;
        --n;
        changed = true;
      }
    }
    if (n <= 2) {
      for (int32_t c = 0; c < face.cornercount; ++c) keep[static_cast<size_t>(face.first + c)] = 0;
      changed = true;
      continue;
    }
    o->faces[kept++] = face;
  }
  if (kept < o->facecount)
    qx_array_deleteblock(&o->facecount, qx_obj3d_cells(&o->faces), sizeof(qx_tobj3dface), kept, o->facecount - kept,
                         kSource, __LINE__);
  if (changed) dropcorners(o, keep);
  return changed;
}

bool weldsweep(qx_tobj3d* o, float limit) {
  sweeporphans(o);
  sweepclose(o, limit);
  return sweeprepeats(o);
}

}  // namespace

void qx_obj3d_weld(qx_tobj3d* object) {
  if (!object) return;
  if (!plainlayout(object)) {
    qx_obj3d_weldplain(object);
    return;
  }
  qx_obj3d_dropoctree(object);
  const float limit = qx_obj3d_weldlimit();
  while (weldsweep(object, limit)) {
  }
  if (object->normalcount) qx_obj3d_rebuildnormal(object);
  qx_obj3d_makepointer(object, object->scene);
  qx_obj3d_calculatesphere(object);
}

void qx_obj3d_weldplain(qx_tobj3d* object) {
  if (!object) return;
  qx_obj3d_dropoctree(object);
  const float limit = qx_obj3d_weldlimit();
  while (weldpass(object, limit)) {
  }
  if (object->normalcount) qx_obj3d_rebuildnormal(object);
  qx_obj3d_makepointer(object, object->scene);
  qx_obj3d_calculatesphere(object);
}
