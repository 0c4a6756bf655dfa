// qx_eng3d: the point-array transforms of one parameter block, run by the
// driver's kernels (so a plug-in hook still takes them), and the bounding
// sphere classification against the view.
#include "qx_driver.h"
#include "qx_eng3d.h"

namespace {

enum : uint32_t {
  kscreen = 1,  // the screen array is used
  kmatrix = 2,  // the matrix is used
  kmorph = 4,   // morph3d: the factor is the block's morph
};

// An array of the block as a native pointer: null unless it lies whole in
// the script arena.
void* extent(qx_addr32 a, uint64_t size) {
  if (!a || size > 0xFFFFFFFFull || !qx_is32range(a, static_cast<uint32_t>(size))) return nullptr;
  return qx_from32(a);
}

// The driver's transform record from the block; false when an array the
// operation uses is missing or lies outside the arena.
bool prepare(const qx_tvertextransform* t, uint32_t uses, qx_tdrivertransform* d) {
  if (!t || t->count < 0) return false;
  const uint64_t bytes = static_cast<uint64_t>(t->count) * 12u;
  *d = qx_tdrivertransform{};
  d->source = static_cast<float*>(extent(t->source, bytes));
  d->destination = static_cast<float*>(extent(t->destination, bytes));
  d->projected = static_cast<float*>(extent(t->screen, bytes));
  auto* m = static_cast<qx_tmatrix*>(extent(t->matrix, sizeof(qx_tmatrix)));
  d->matrix = m ? m->m : nullptr;
  if (!d->source || !d->destination || ((uses & kscreen) && !d->projected) || ((uses & kmatrix) && !d->matrix))
    return false;
  d->count = t->count;
  d->tx = t->tx, d->ty = t->ty, d->tz = t->tz;
  d->cx = t->centrex, d->cy = t->centrey;
  d->nearlimit = 1.0f;
  d->factor = (uses & kmorph) ? t->morph : qx_eng3d_state.factor;
  d->weight = t->blend;
  return true;
}

void run(qx_tvertextransform* t, uint32_t uses, int32_t (*kernel)(qx_tdrivertransform*)) {
  qx_tdrivertransform d;
  if (prepare(t, uses, &d)) kernel(&d);
}

}  // namespace

void qx_eng3d_rotatepts2d(qx_tvertextransform* t) { run(t, kscreen | kmatrix, qx_driver_rotatepts2d); }
void qx_eng3d_rotateblendpts2d(qx_tvertextransform* t) { run(t, kscreen | kmatrix, qx_driver_rotateblendpts2d); }
void qx_eng3d_rotatepts2dfix(qx_tvertextransform* t) { run(t, kscreen, qx_driver_rotatepts2dfix); }
void qx_eng3d_rotateblendpts2dfix(qx_tvertextransform* t) { run(t, kscreen, qx_driver_rotateblendpts2dfix); }
void qx_eng3d_rotatepts3d(qx_tvertextransform* t) { run(t, kmatrix, qx_driver_rotatepts3d); }
void qx_eng3d_rotatepts3dfix(qx_tvertextransform* t) { run(t, 0, qx_driver_rotatepts3dfix); }
void qx_eng3d_rotateblendpts3d(qx_tvertextransform* t) { run(t, kmatrix, qx_driver_rotateblendpts3d); }
void qx_eng3d_rotateblendpts3dfix(qx_tvertextransform* t) { run(t, 0, qx_driver_rotateblendpts3dfix); }
void qx_eng3d_rotatenorm3d(qx_tvertextransform* t) { run(t, kmatrix, qx_driver_rotatenorm3d); }
void qx_eng3d_rotateblendnorm3d(qx_tvertextransform* t) { run(t, kmatrix, qx_driver_rotateblendnorm3d); }
void qx_eng3d_morph3d(qx_tvertextransform* t) { run(t, kscreen | kmorph, qx_driver_morph3d); }

int32_t qx_eng3d_checkspherevisibility(float cx, float cy, float cz, qx_tmatrix* m, float x, float y, float z,
                                       float r) {
  const qx_teng3d& s = qx_eng3d_state;
  float vx = x - cx, vy = y - cy, vz = z - cz;
  float X = vx, Y = vy, Z = vz;
  if (m) qx_eng3d_transform3d(m, vx, vy, vz, &X, &Y, &Z);
  const float f = s.factor;
  float z1 = Z + r / 2.0f;
  if (z1 < 1.0f) z1 = 1.0f;
  float sx = X / (f * z1) + s.centrex, sy = Y / (f * z1) + s.centrey, sr = r / (f * z1);
  if (Z + r <= 1.0f) return 0;
  int32_t flags = Z - r <= 1.0f ? 0x3000 : 0x2000;
  if (Z - r >= s.ffarz) return 0;
  if (Z + r >= s.ffarz) flags |= 0x1000;
  const float xmin = static_cast<float>(s.clipxmin), xmax = static_cast<float>(s.clipxmax);
  const float ymin = static_cast<float>(s.clipymin), ymax = static_cast<float>(s.clipymax);
  if (sx + sr < xmin || sx - sr > xmax || sy + sr < ymin || sy - sr > ymax) return 0;
  float z2 = Z - r;
  if (z2 < 1.0f) z2 = 1.0f;
  float sx2 = X / (f * z2) + s.centrex, sy2 = Y / (f * z2) + s.centrey, sr2 = r / (f * z2);
  if (sx2 - sr2 < xmin || sx2 + sr2 > xmax) flags |= 0x400;
  if (sy2 - sr2 < ymin || sy2 + sr2 > ymax) flags |= 0x800;
  return flags;
}
