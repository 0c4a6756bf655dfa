// qx_scn3d: the weld's second step, every object's points snapped onto those
// of the objects before it: qx_obj3d_snapobj3d (j, k) for every pair j < k,
// j ascending, then k ascending.
//
// A pair can change something only when a point of k lies within the
// welding size of a point of j, and in a level most pairs are far apart: a
// scene of many objects finds its pairs through a grid of all objects'
// points, and a pair of many points snaps through a grid of the target's
// points. Both give exactly the plain loop's result:
//
// - Order. Object k is moved by targets 0 .. k - 1 in this order, and only
//   afterwards serves as a target itself; while target j is handled, k's
//   points change only through the pair (j, k). So the pairs that can move
//   anything are those with a point of k near a point of j as the points
//   stand when j's turn comes, and the grid is kept up to date after every
//   pair that ran (a point that left its cell is added to its new cell; the
//   old entry stays, which only costs a pair that moves nothing).
// - Tolerance. Two points are close when their squared distance, in floats,
//   is below the welding size squared. reach() is a float such that any
//   coordinate difference at least that large gives a square at least the
//   limit, so points whose difference is that large on one axis are never
//   close, and a point looks for close ones in the cells its reach (with a
//   margin for the rounding of the cell's division) overlaps. Points that
//   are not finite (or whose scene position is not) are never close to
//   anything.
// - One point of k. The plain loop tests a point q of k against every point
//   of j in order and moves it onto each close one, testing the later points
//   against where it now is: q's result depends on q and j alone. The grid
//   walk finds the first close point of j past the last one that moved q,
//   moves q, and looks again from there, which is the same sequence of moves.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "qx_obj3d.h"
#include "qx_scn3dwork.h"

namespace {

// Below these sizes the plain loops are faster than building grids.
int32_t gridobjects = 8;       // objects in the scene
int64_t gridpairpoints = 1024;  // target points x moved points of one pair

struct cellkey {
  int64_t x, y, z;
  bool operator==(const cellkey& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct cellhash {
  size_t operator()(const cellkey& c) const {
    uint64_t h = static_cast<uint64_t>(c.x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(c.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(c.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// The smallest float m with m * m (rounded) at least the limit: a coordinate
// difference of m or more alone makes a squared distance of at least limit.
float reach(float limit) {
  float m = std::sqrt(limit);
  while (m * m < limit) m = std::nextafter(m, INFINITY);
  return m;
}

// Cells of 2.5 reaches a side. A point's neighbourhood (a reach and a
// margin each way) spans at most two cells per axis; points so far out that
// a double's rounding could eat the margin look at the three cells around
// theirs instead, which the width keeps right (two close points are less
// than half a cell apart, and far coordinates share the outermost cells).
struct grid {
  double reach;
  double width;
  explicit grid(double r) : reach(r), width(2.5 * r) {}
  int64_t cell(double v) const {
    const double c = std::floor(v / width);
    return static_cast<int64_t>(std::clamp(c, -1.0e15, 1.0e15));
  }
  cellkey key(const float* w) const { return {cell(w[0]), cell(w[1]), cell(w[2])}; }
  // The cells along one axis that can hold a point close to v.
  void span(float v, int64_t* lo, int64_t* hi) const {
    const double d = v;
    if (std::fabs(d) < 1.0e9 * reach) {
      *lo = cell(d - 1.01 * reach), *hi = cell(d + 1.01 * reach);
    } else {
      *lo = cell(d) - 1, *hi = cell(d) + 1;
    }
  }
};

bool finite3(const float* w) { return std::isfinite(w[0]) && std::isfinite(w[1]) && std::isfinite(w[2]); }

// Point i of o in the scene, computed as the plain snap computes it.
void worldpoint(const qx_tobj3d* o, int32_t i, float* w) {
  const float b[3] = {o->x, o->y, o->z};
  for (int32_t k = 0; k < 3; ++k) w[k] = b[k] + o->points[3 * i + k];
}

float dist2(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

// Every cell that can hold a point close to w.
template <typename F>
void neighbours(const grid& g, const float* w, F visit) {
  int64_t lo[3], hi[3];
  for (int32_t a = 0; a < 3; ++a) g.span(w[a], &lo[a], &hi[a]);
  for (int64_t z = lo[2]; z <= hi[2]; ++z)
    for (int64_t y = lo[1]; y <= hi[1]; ++y)
      for (int64_t x = lo[0]; x <= hi[0]; ++x) visit(cellkey{x, y, z});
}

// The pair (target, moved) through a grid of the target's points: the same
// moves as qx_obj3d_snapobj3d, whose octree drops the caller has done.
class targetgrid {
 public:
  targetgrid(const qx_tobj3d* target, const grid& g) : target_(target), g_(g) {
    for (int32_t i = 0; i < target->pointcount; ++i) {
      float p[3];
      worldpoint(target, i, p);
      if (finite3(p)) cells_[g.key(p)].push_back(i);  // ascending in each cell
    }
  }

  void snap(qx_tobj3d* moved, float limit) const {
    const float b[3] = {moved->x, moved->y, moved->z};
    for (int32_t j = 0; j < moved->pointcount; ++j) {
      float* q = &moved->points[3 * j];
      for (int32_t next = 0;;) {
        const float w[3] = {b[0] + q[0], b[1] + q[1], b[2] + q[2]};
        if (!finite3(w)) break;
        const int32_t i = firstclose(w, next, limit);
        if (i < 0) break;
        float p[3];
        worldpoint(target_, i, p);
        for (int32_t k = 0; k < 3; ++k) q[k] = p[k] - b[k];
        next = i + 1;
      }
    }
  }

 private:
  // The first target point from index next on that is close to w; -1 none.
  int32_t firstclose(const float* w, int32_t next, float limit) const {
    int32_t best = -1;
    neighbours(g_, w, [&](const cellkey& c) {
      auto it = cells_.find(c);
      if (it == cells_.end()) return;
      const std::vector<int32_t>& list = it->second;
      for (auto i = std::lower_bound(list.begin(), list.end(), next); i != list.end(); ++i) {
        if (best >= 0 && *i >= best) break;
        float p[3];
        worldpoint(target_, *i, p);
        if (dist2(p, w) < limit) {
          best = *i;
          break;
        }
      }
    });
    return best;
  }

  const qx_tobj3d* target_;
  const grid& g_;
  std::unordered_map<cellkey, std::vector<int32_t>, cellhash> cells_;
};

// Both octrees are already empty.
void snappair(qx_tobj3d* target, qx_tobj3d* moved, const grid& g, float limit) {
  if (static_cast<int64_t>(target->pointcount) * moved->pointcount <= gridpairpoints)
    qx_obj3d_snapobj3d(target, moved);
  else
    targetgrid(target, g).snap(moved, limit);
}

// Every object's points by cell: which objects have a point in each cell.
class scenegrid {
 public:
  scenegrid(qx_tscn3d* scene, const grid& g) : scene_(scene), g_(g), at_(scene->objectcount) {
    for (int32_t k = 0; k < scene->objectcount; ++k) {
      at_[k].assign(scene->objects[k]->pointcount, kNone);
      file(k);
    }
  }

  // Files object k's points whose cells changed since they were last filed.
  void file(int32_t k) {
    const qx_tobj3d* o = scene_->objects[k];
    std::vector<cellkey>& at = at_[k];
    for (int32_t i = 0; i < o->pointcount && i < static_cast<int32_t>(at.size()); ++i) {
      float w[3];
      worldpoint(o, i, w);
      if (!finite3(w)) continue;
      const cellkey c = g_.key(w);
      if (at[i] == c) continue;
      at[i] = c;
      std::vector<int32_t>& list = cells_[c];
      if (list.empty() || list.back() != k) list.push_back(k);
    }
  }

  // The objects after j with a point in a cell next to one of j's points,
  // ascending.
  void later(int32_t j, std::vector<int32_t>* out, std::vector<int32_t>* stamp) {
    out->clear();
    const qx_tobj3d* o = scene_->objects[j];
    for (int32_t i = 0; i < o->pointcount; ++i) {
      float p[3];
      worldpoint(o, i, p);
      if (!finite3(p)) continue;
      neighbours(g_, p, [&](const cellkey& c) {
        auto it = cells_.find(c);
        if (it == cells_.end()) return;
        for (int32_t k : it->second)
          if (k > j && (*stamp)[k] != j) (*stamp)[k] = j, out->push_back(k);
      });
    }
    std::sort(out->begin(), out->end());
  }

 private:
  static constexpr cellkey kNone = {INT64_MIN, INT64_MIN, INT64_MIN};
  qx_tscn3d* scene_;
  const grid& g_;
  std::vector<std::vector<cellkey>> at_;  // per object and point: the cell it is filed under
  std::unordered_map<cellkey, std::vector<int32_t>, cellhash> cells_;
};

}  // namespace

void qx_scn3d_setsnapgrid(int32_t objects, int64_t pairpoints) {
  gridobjects = objects < 0 ? 8 : objects;
  gridpairpoints = pairpoints < 0 ? 1024 : pairpoints;
}

void qx_scn3d_snapall(qx_tscn3d* scene, qx_scn3dprogress* bar) {
  const int32_t n = scene ? scene->objectcount : 0;
  const float limit = qx_obj3d_weldlimit();
  // Every object meets another, so every octree goes, as the plain loop
  // empties them; and no squared distance is below a limit that is not
  // above zero.
  if (n >= 2)
    for (int32_t k = 0; k < n; ++k) qx_obj3d_dropoctree(scene->objects[k]);
  const bool none = !(limit > 0.0f);
  const grid g(none ? 1.0 : reach(limit));
  if (n <= gridobjects || none) {
    for (int32_t j = 0; j < n; ++j) {
      if (bar) bar->share(j, n, 128, 128);
      for (int32_t k = j + 1; k < n && !none; ++k) snappair(scene->objects[j], scene->objects[k], g, limit);
    }
    return;
  }
  scenegrid cells(scene, g);
  std::vector<int32_t> later, stamp(n, -1);
  for (int32_t j = 0; j < n; ++j) {
    if (bar) bar->share(j, n, 128, 128);
    cells.later(j, &later, &stamp);
    for (int32_t k : later) {
      snappair(scene->objects[j], scene->objects[k], g, limit);
      cells.file(k);
    }
  }
}
