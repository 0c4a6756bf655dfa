// qx_obj3dtexture: face colours from the textures under the faces: the mean
// texel of the triangle of each face's first three corners in channel 0.
//
// Both operations install the pipeline with a 256 x 256 clip box while they
// work and leave it uninstalled: a caller that renders afterwards installs
// it again.
#include <utility>

#include "qx_bitmap.h"
#include "qx_mem.h"
#include "qx_obj3d.h"
#include "qx_screen.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_obj3d);
constexpr int32_t krow = 20;             // floats per row of the edge table
constexpr uint32_t ktable = 65536;       // bytes of the edge table: rows for every v of 0..255

void openpipeline() {
  qx_eng3d_install(0, 2000);
  qx_eng3d_setclipping(0, 255, 0, 255, 0x7FFF);
}

void closepipeline() {
  qx_eng3d_setclipping(0, qx_screen_getsizex() - 1, 0, qx_screen_getsizey() - 1, 0x7FFF);
  qx_eng3d_uninstall();
}

// The slot of channel 0's material with a bitmap, or null: an index outside
// the slots means the channel has no material.
qx_tmaterial3d* material0(qx_tscn3d* scene, const qx_tobj3dface& f) {
  const int32_t m = f.material[0];
  if (!scene || m < 0 || m >= scene->materialcount || !scene->materials[m].bitmap) return nullptr;
  return &scene->materials[m];
}

// Sums the texels of the bitmap under the triangle of the face's first three
// corners (channel-0 coordinates masked to 0..255); false when the face has
// fewer than three corners in the array.
bool meantexel(const qx_tobj3d* o, const qx_tobj3dface& f, qx_tbitmap* bitmap, float* table, int32_t* rgb) {
  if (f.cornercount < 3 || !qx_obj3d_faceok(o, f)) return false;
  int32_t u[3], v[3];
  for (int32_t k = 0; k < 3; ++k) {
    const qx_tobj3dcorner& c = o->corners[f.first + k];
    u[k] = qx_ftoi(c.u[0]) & 0xFF;
    v[k] = qx_ftoi(c.v[0]) & 0xFF;
  }
  int64_t sum[3] = {};
  int64_t count = 0;
  auto texel = [&](int32_t x, int32_t y) {
    int32_t a = 0, r = 0, g = 0, b = 0;
    qx_bitmap_getpixel(bitmap, x, y, &a, &r, &g, &b);
    sum[0] += r, sum[1] += g, sum[2] += b;
    ++count;
  };
  if (v[0] == v[1] && v[1] == v[2]) {
    texel(u[0], v[0]);
  } else {
    for (int32_t e = 0; e < 3; ++e) {
      const int32_t a = e, b = (e + 1) % 3;
      // An edge going up the rows fills the second float of its rows.
      const int32_t slot = v[b] < v[a] ? 1 : 0;
      qx_eng3d_walkedge(static_cast<float>(u[a]), v[a], static_cast<float>(u[b]), v[b], krow, table + slot);
    }
    const int32_t lo = v[0] < v[1] ? (v[0] < v[2] ? v[0] : v[2]) : (v[1] < v[2] ? v[1] : v[2]);
    const int32_t hi = v[0] > v[1] ? (v[0] > v[2] ? v[0] : v[2]) : (v[1] > v[2] ? v[1] : v[2]);
    for (int32_t row = lo; row < hi; ++row) {
      int32_t x0 = qx_ftoi(table[row * krow]), x1 = qx_ftoi(table[row * krow + 1]);
      if (x0 > x1) std::swap(x0, x1);
      for (int32_t x = x0; x <= x1; ++x) texel(x, row);
    }
  }
  for (int32_t k = 0; k < 3; ++k) rgb[k] = count ? static_cast<int32_t>(sum[k] / count) : 0;
  return true;
}

float* newtable() { return static_cast<float*>(qx_mem_clearalloc(ktable, kSource, __LINE__)); }

}  // namespace

void qx_obj3d_settexturecolor(qx_tscn3d* scene, qx_tobj3d* object) {
  if (!object) return;
  const int32_t slots = scene ? scene->materialcount : 0;
  auto** work = slots ? static_cast<qx_tbitmap**>(
                            qx_mem_clearalloc(static_cast<uint32_t>(slots) * sizeof(qx_tbitmap*), kSource, __LINE__))
                      : nullptr;
  for (int32_t i = 0; work && i < slots; ++i) {
    qx_tbitmap* b = scene->materials[i].bitmap;
    if (!b) continue;
    if (qx_bitmap_getsizex(b) == 256) {
      qx_bitmap_crunch(b, 0);
      work[i] = b;
    } else if ((work[i] = qx_bitmap_copy(b))) {
      qx_bitmap_crunch(work[i], 0);
      qx_bitmap_changesize(work[i], 256, 256);
    }
  }
  openpipeline();
  float* table = newtable();
  for (int32_t fi = 0; table && fi < object->facecount; ++fi) {
    qx_tobj3dface& f = object->faces[fi];
    const qx_tmaterial3d* m = work ? material0(scene, f) : nullptr;
    int32_t rgb[3];
    if (!m || !meantexel(object, f, work[m - scene->materials], table, rgb)) continue;
    f.colour[0][1] = static_cast<uint8_t>(rgb[0]);
    f.colour[0][2] = static_cast<uint8_t>(rgb[1]);
    f.colour[0][3] = static_cast<uint8_t>(rgb[2]);
  }
  qx_mem_dealloc(table, kSource, __LINE__);
  closepipeline();
  for (int32_t i = 0; work && i < slots; ++i)
    if (work[i] && work[i] != scene->materials[i].bitmap) qx_bitmap_free(work[i]);
  qx_mem_dealloc(work, kSource, __LINE__);
}

void qx_obj3d_getfacetexturecolor(qx_tscn3d* scene, qx_tobj3d* object, int32_t face, int32_t* r, int32_t* g,
                                  int32_t* b) {
  int32_t rgb[3] = {};
  if (scene && object && face >= 0 && face < object->facecount) {
    const qx_tobj3dface& f = object->faces[face];
    openpipeline();
    const int32_t own[3] = {f.colour[0][1], f.colour[0][2], f.colour[0][3]};
    const qx_tmaterial3d* m = material0(scene, f);
    float* table = f.shader[0] > 11 && m ? newtable() : nullptr;
    int32_t mean[3];
    if (table && meantexel(object, f, m->bitmap, table, mean)) {
      for (int32_t k = 0; k < 3; ++k) rgb[k] = mean[k] * own[k] / 255;
    } else if (f.shader[0] <= 11 || !m) {
      // Untextured, or no material to read: the face's own colour.
      for (int32_t k = 0; k < 3; ++k) rgb[k] = own[k];
    }
    qx_mem_dealloc(table, kSource, __LINE__);
    closepipeline();
  }
  if (r) *r = rgb[0];
  if (g) *g = rgb[1];
  if (b) *b = rgb[2];
}
