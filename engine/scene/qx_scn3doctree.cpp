// qx_scn3d: the objects' own octrees over their faces.
//
// The octree asks its owner, for every candidate node, for the faces whose
// corners all lie in the node's sphere, one face at a time from an index
// upwards (qx_scn3d_octreebuildcb). Answered by walking the faces, a build
// costs faces x nodes x candidates. The build of qx_scn3d_insertoctree
// answers the same questions from an index instead: a grid of the faces'
// first corners gives the faces a sphere can hold, and the answer for one
// sphere, asked again for every face of the parent node, is kept. Both use
// the same test of a face, so they build the same tree.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "qx_driver.h"
#include "qx_obj3d.h"
#include "qx_octree.h"
#include "qx_scn3d.h"
#include "qx_scn3dwork.h"
#include "qx_types.h"
#include "qx_winbox.h"

namespace {

// Face f lies in the sphere (x, y, z, radius sqrt(reach)) when every corner
// does (corners naming no point are ignored); *far is the largest squared
// distance of a corner. Points are placed by the object's position only.
bool fits(const qx_tobj3d* o, int32_t f, float x, float y, float z, float reach, float* far) {
  const qx_tobj3dface& face = o->faces[f];
  float most = 0.0f;
  for (int32_t c = 0; c < face.cornercount; ++c) {
    const int32_t corner = face.first + c;
    if (corner < 0 || corner >= o->cornercount) continue;
    const int32_t p = o->corners[corner].point;
    if (p < 0 || p >= o->pointcount) continue;
    const float dx = x - (o->points[3 * p] + o->x);
    const float dy = y - (o->points[3 * p + 1] + o->y);
    const float dz = z - (o->points[3 * p + 2] + o->z);
    const float d = dx * dx + dy * dy + dz * dz;
    if (d > most) most = d;
    if (!(most <= reach)) return false;
  }
  *far = most;
  return true;
}

// The faces of one object by grid cell of their first corner, and the last
// spheres' answers.
struct faceindex {
  struct hit {
    int32_t face;
    float far;
  };
  struct answer {
    uint32_t key[4] = {};
    bool used = false;
    std::vector<hit> hits;  // ascending face order
    size_t cursor = 0;      // where the last question about these hits was answered
  };
  static constexpr int32_t kRemembered = 16;  // a node's fifteen candidates, then its children in turn

  const qx_tobj3d* o;
  float lo[3] = {0, 0, 0}, cell[3] = {1, 1, 1};
  int32_t dims[3] = {1, 1, 1};
  std::vector<int32_t> start;   // per cell, into faces
  std::vector<int32_t> faces;   // face ids by cell, ascending within a cell
  std::vector<int32_t> anywhere;  // faces without a corner: in every sphere
  // The scene places of every face's corners that name a point, face after
  // face (face f's from run[f] to run[f + 1]): the test of a face reads
  // them in a row rather than through its corners to scattered points.
  std::vector<float> places;
  std::vector<int32_t> run;
  std::vector<uint8_t> met;  // per face: in the answer being made (dense answers)
  std::vector<float> farof;  // its farthest corner there
  answer remembered[kRemembered];
  int32_t next = 0;
  answer* last = nullptr;  // the answer given last: most questions ask it again

  explicit faceindex(const qx_tobj3d* object) : o(object) {
    const size_t nfaces = static_cast<size_t>(o->facecount);
    run.assign(nfaces + 1, 0);
    places.reserve(3 * static_cast<size_t>(o->cornercount));
    for (int32_t f = 0; f < o->facecount; ++f) {
      const qx_tobj3dface& face = o->faces[f];
      for (int32_t c = 0; c < face.cornercount; ++c) {
        const int32_t corner = face.first + c;
        if (corner < 0 || corner >= o->cornercount) continue;
        const int32_t p = o->corners[corner].point;
        if (p < 0 || p >= o->pointcount) continue;
        places.insert(places.end(),
                      {o->points[3 * p] + o->x, o->points[3 * p + 1] + o->y, o->points[3 * p + 2] + o->z});
      }
      run[static_cast<size_t>(f) + 1] = static_cast<int32_t>(places.size() / 3);
    }
    met.assign(nfaces, 0);
    farof.assign(nfaces, 0.0f);
    std::vector<float> at(3 * nfaces);
    std::vector<uint8_t> placed(nfaces, 0);
    float hi[3] = {0, 0, 0};
    bool first = true;
    for (int32_t f = 0; f < o->facecount; ++f) {
      float* p = &at[3 * static_cast<size_t>(f)];
      // The first corner that names a point anchors the face.
      const bool anchored = run[static_cast<size_t>(f)] < run[static_cast<size_t>(f) + 1];
      if (anchored) std::memcpy(p, &places[3 * static_cast<size_t>(run[static_cast<size_t>(f)])], 3 * sizeof(float));
      if (!anchored || !std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
        anywhere.push_back(f);
        continue;
      }
      placed[static_cast<size_t>(f)] = 1;
      for (int a = 0; a < 3; ++a) {
        if (first || p[a] < lo[a]) lo[a] = p[a];
        if (first || p[a] > hi[a]) hi[a] = p[a];
      }
      first = false;
    }
    // About two faces a cell, at most 128 cells an axis, none on a flat axis.
    const double volume = std::max(1.0, static_cast<double>(o->facecount) / 2.0);
    double extent[3], used = 0;
    for (int a = 0; a < 3; ++a) extent[a] = static_cast<double>(hi[a]) - lo[a], used += extent[a] > 0;
    double product = 1;
    for (int a = 0; a < 3; ++a)
      if (extent[a] > 0) product *= extent[a];
    const double side = used > 0 ? std::pow(product / volume, 1.0 / used) : 1.0;
    for (int a = 0; a < 3; ++a) {
      dims[a] = extent[a] > 0 && side > 0 ? static_cast<int32_t>(std::clamp(extent[a] / side, 1.0, 128.0)) : 1;
      cell[a] = extent[a] > 0 ? static_cast<float>(extent[a] / dims[a]) : 1.0f;
    }
    std::vector<int32_t> of(static_cast<size_t>(o->facecount), -1);
    start.assign(static_cast<size_t>(dims[0]) * dims[1] * dims[2] + 1, 0);
    for (int32_t f = 0; f < o->facecount; ++f)
      if (placed[static_cast<size_t>(f)]) {
        const float* p = &at[3 * static_cast<size_t>(f)];
        of[static_cast<size_t>(f)] = index(axis(p[0], 0), axis(p[1], 1), axis(p[2], 2));
        ++start[static_cast<size_t>(of[static_cast<size_t>(f)]) + 1];
      }
    for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    faces.resize(static_cast<size_t>(start.back()));
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (int32_t f = 0; f < o->facecount; ++f)
      if (of[static_cast<size_t>(f)] >= 0) faces[static_cast<size_t>(fill[static_cast<size_t>(of[static_cast<size_t>(f)])]++)] = f;
  }

  // fits() over the face's places: the same test, the same sums.
  bool holds(int32_t f, float x, float y, float z, float reach, float* far) const {
    float most = 0.0f;
    const float* q = &places[3 * static_cast<size_t>(run[static_cast<size_t>(f)])];
    for (int32_t c = run[static_cast<size_t>(f)]; c < run[static_cast<size_t>(f) + 1]; ++c, q += 3) {
      const float dx = x - q[0];
      const float dy = y - q[1];
      const float dz = z - q[2];
      const float d = dx * dx + dy * dy + dz * dz;
      if (d > most) most = d;
      if (!(most <= reach)) return false;
    }
    *far = most;
    return true;
  }

  int32_t axis(double v, int a) const {
    const double k = std::floor((v - lo[a]) / cell[a]);
    if (!(k > 0)) return 0;
    return k < dims[a] - 1 ? static_cast<int32_t>(k) : dims[a] - 1;
  }
  int32_t index(int32_t i, int32_t j, int32_t k) const { return (i * dims[1] + j) * dims[2] + k; }

  // Every face in the sphere, ascending.
  answer& ask(float x, float y, float z, float extent) {
    const uint32_t key[4] = {qx_fbits(x), qx_fbits(y), qx_fbits(z), qx_fbits(extent)};
    if (last && std::memcmp(last->key, key, sizeof key) == 0) return *last;
    for (answer& a : remembered)
      if (a.used && std::memcmp(a.key, key, sizeof key) == 0) return *(last = &a);
    answer& a = remembered[next];
    next = (next + 1) % kRemembered;
    last = &a;
    std::memcpy(a.key, key, sizeof key);
    a.used = true;
    a.cursor = 0;
    a.hits.clear();
    const float reach = 3.0f * extent * extent;
    float far = 0.0f;
    for (int32_t f : anywhere)
      if (holds(f, x, y, z, reach, &far)) a.hits.push_back({f, far});
    // A face in the sphere has its first corner within the sphere's box;
    // the box is widened a little against the rounding of the test.
    const double r = std::sqrt(static_cast<double>(reach)) * 1.0001 + 1e-3;
    // A sphere that is no number everywhere is asked of every face, as the
    // plain walk does.
    if (std::isfinite(r) && std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) {
      const double c[3] = {x, y, z};
      int32_t from[3], to[3];
      bool outside = false;
      for (int a2 = 0; a2 < 3; ++a2) {
        if (c[a2] + r < lo[a2] || c[a2] - r > lo[a2] + static_cast<double>(cell[a2]) * dims[a2]) outside = true;
        from[a2] = axis(c[a2] - r, a2), to[a2] = axis(c[a2] + r, a2);
      }
      if (!outside)
        for (int32_t i = from[0]; i <= to[0]; ++i)
          for (int32_t j = from[1]; j <= to[1]; ++j)
            for (int32_t k = from[2]; k <= to[2]; ++k) {
              const int32_t at = index(i, j, k);
              for (int32_t n = start[static_cast<size_t>(at)]; n < start[static_cast<size_t>(at) + 1]; ++n) {
                const int32_t f = faces[static_cast<size_t>(n)];
                if (holds(f, x, y, z, reach, &far)) a.hits.push_back({f, far});
              }
            }
    } else {
      for (int32_t f : faces)
        if (holds(f, x, y, z, reach, &far)) a.hits.push_back({f, far});
    }
    ascending(&a.hits);
    return a;
  }

  // The hits in face order: a sort when they are few, else a walk over the
  // faces (a large sphere holds most of them, and a sort of those costs
  // more than the walk).
  void ascending(std::vector<hit>* hits) {
    if (hits->size() < met.size() / 16) {
      std::sort(hits->begin(), hits->end(), [](const hit& p, const hit& q) { return p.face < q.face; });
      return;
    }
    for (const hit& h : *hits) {
      met[static_cast<size_t>(h.face)] = 1;
      farof[static_cast<size_t>(h.face)] = h.far;
    }
    hits->clear();
    for (size_t f = 0; f < met.size(); ++f)
      if (met[f]) {
        hits->push_back({static_cast<int32_t>(f), farof[f]});
        met[f] = 0;
      }
  }

  // The first hit at or after face `from`. The build asks about one sphere
  // with faces that only go up (the walk over a node's faces, the walk
  // after each hit), so the search starts where the last one ended and
  // steps ahead; a question behind it searches the whole list.
  static const hit* first(answer& a, int32_t from) {
    const std::vector<hit>& hits = a.hits;
    size_t at = a.cursor;
    if (at > hits.size() || (at > 0 && hits[at - 1].face >= from)) at = 0;
    for (size_t step = 0; at < hits.size() && hits[at].face < from && step < 8; ++step) ++at;
    if (at < hits.size() && hits[at].face < from)
      at = static_cast<size_t>(
          std::lower_bound(hits.begin() + static_cast<std::ptrdiff_t>(at), hits.end(), from,
                           [](const hit& h, int32_t f) { return h.face < f; }) -
          hits.begin());
    a.cursor = at;
    return at < hits.size() ? &hits[at] : nullptr;
  }

  static void* build(float x, float y, float z, float extent, float* dist, int32_t* iterator, void* user) {
    if (!dist) return nullptr;
    auto* index = static_cast<faceindex*>(user);
    const hit* at = first(index->ask(x, y, z, extent), *iterator < 0 ? 0 : *iterator);
    if (!at) return nullptr;
    *iterator = at->face;
    *dist = qx_driver_fastsqrt(at->far);
    return &index->o->faces[at->face];
  }
};

}  // namespace

void* qx_scn3d_octreebuildcb(float x, float y, float z, float extent, float* dist, int32_t* iterator, void* object) {
  if (!dist || !object) return nullptr;
  auto* o = static_cast<qx_tobj3d*>(object);
  const float reach = 3.0f * extent * extent;
  for (int32_t f = *iterator < 0 ? 0 : *iterator; f < o->facecount; ++f) {
    float far = 0.0f;
    if (!fits(o, f, x, y, z, reach, &far)) continue;
    *iterator = f;
    *dist = qx_driver_fastsqrt(far);
    return &o->faces[f];
  }
  return nullptr;
}

void* qx_scn3d_octreepointercb(int32_t face, void* object) {
  auto* o = static_cast<qx_tobj3d*>(object);
  return o && face >= 0 && face < o->facecount ? &o->faces[face] : nullptr;
}

void qx_scn3d_deleteoctree(qx_tscn3d* scene) {
  for (int32_t k = 0; scene && k < scene->objectcount; ++k) qx_octree_deleteall(&scene->objects[k]->octree);
}

void qx_scn3d_insertoctree(qx_tscn3d* scene) {
  if (!scene) return;
  qx_scn3d_sortobj3d(scene);
  static const char kText[] = "Creating octree...";
  qx_scn3dprogress bar(kText);
  qx_winbox_printconsol(kText);
  for (int32_t i = 0; i < scene->objectcount; ++i) {
    bar.share(i, scene->objectcount, 256);
    qx_tobj3d* o = scene->objects[i];
    qx_octree_deleteall(&o->octree);
    // Animated faces move: only still objects get a tree.
    if (o->keycount != 0 || o->morphcount != 0 || o->pointcount <= 0) continue;
    float lo[3] = {o->points[0], o->points[1], o->points[2]}, hi[3] = {lo[0], lo[1], lo[2]};
    for (int32_t p = 1; p < o->pointcount; ++p)
      for (int a = 0; a < 3; ++a) {
        const float v = o->points[3 * p + a];
        if (v < lo[a]) lo[a] = v;
        if (v > hi[a]) hi[a] = v;
      }
    float size = hi[0] - lo[0];
    if (hi[1] - lo[1] > size) size = hi[1] - lo[1];
    if (hi[2] - lo[2] > size) size = hi[2] - lo[2];
    faceindex index(o);
    qx_toctree* tree = qx_octree_new(o->centre[0] + o->x, o->centre[1] + o->y, o->centre[2] + o->z, size * 0.5f,
                                     32.0f, faceindex::build, &index);
    if (!tree) continue;
    void* owner = o->octree.owner;
    qx_tdestroycallback destroy = o->octree.destroy;
    o->octree = *tree;
    o->octree.owner = owner;
    o->octree.destroy = destroy;
    qx_octree_freeshell(tree);
    qx_obj3d_makepointer(o, scene);
  }
}
