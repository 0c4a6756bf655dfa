// qx_scn3d: lightmaps: the scene's light objects baked texel by texel into
// 256 x 256 textures shared by the faces, each face getting one more
// channel that maps a rectangle of one of them, with shadows cast by the
// scene's own faces.
//
// A build-time tool, run only at optimisation level 2. While a run bakes,
// a lightmap pixel is taken or free (its alpha 255 or 0); the run keeps the
// same occupancy beside each bitmap for the first-fit search of room.
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_material3d.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_scn3dwork.h"
#include "qx_winbox.h"

namespace {

constexpr int32_t kside = 256;   // lightmap width and height
constexpr int32_t kshader = 14;  // the additive lightmap blend

float length2(const float* a, const float* b) {
  const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// A hidden object named "light_..." (case of A-Z ignored).
struct lightobject {
  float centre[3];
  float reach;
  float colour[3];
};

std::vector<lightobject> lightobjects(const qx_tscn3d* s) {
  std::vector<lightobject> lights;
  for (int32_t k = 0; k < s->objectcount; ++k) {
    const qx_tobj3d* o = s->objects[k];
    if (!(o->flags & QX_OBJ3D_HIDDEN) || !qx_scn3dwork_hasprefix(o->name, "light_")) continue;
    lightobject l{{o->x + o->centre[0], o->y + o->centre[1], o->z + o->centre[2]}, o->radius, {0.0f, 0.0f, 0.0f}};
    // Without a face the light has no colour: it reaches, but adds nothing.
    if (o->facecount > 0)
      for (int32_t a = 0; a < 3; ++a) l.colour[a] = o->faces[0].colour[0][a + 1];
    lights.push_back(l);
  }
  return lights;
}

// A lightmap made by this run: its slot and which pixels are taken.
struct lightmap {
  int32_t slot;
  std::vector<uint8_t> taken;
};

struct block {
  int32_t map = -1;  // index among the run's lightmaps, -1 when none could be made
  int32_t x = 0, y = 0;
};

qx_tbitmap* bitmapof(qx_tscn3d* s, const lightmap& m) { return s->materials[m.slot].bitmap; }

// The first position, rows first, where a block of w x h pixels is free.
bool findroom(const lightmap& m, int32_t w, int32_t h, int32_t* x, int32_t* y) {
  for (int32_t y0 = 0; y0 + h <= kside; ++y0)
    for (int32_t x0 = 0; x0 + w <= kside;) {
      int32_t blocked = -1;
      for (int32_t r = 0; r < h && blocked < 0; ++r)
        for (int32_t j = w - 1; j >= 0; --j)
          if (m.taken[static_cast<size_t>((y0 + r) * kside + x0 + j)]) {
            blocked = j;
            break;
          }
      if (blocked < 0) {
        *x = x0, *y = y0;
        return true;
      }
      // No position up to the taken pixel's column can hold the block.
      x0 += blocked + 1;
    }
  return false;
}

// The run's lightmaps and the slots they live in.
struct lightmaps {
  qx_tscn3d* scene;
  std::vector<lightmap> maps;
  bool failed = false;  // a lightmap could not be made: no more are tried

  // A new lightmap "lightmap_<count>", every pixel free; false when it
  // could not be made.
  bool create() {
    const std::string name = "lightmap_" + std::to_string(maps.size());
    qx_winbox_printconsol(("Creating lightmap:\"" + name + "\"...").c_str());
    qx_tbitmap* b = qx_bitmap_create(name.c_str(), kside, kside, 8);
    if (!b) return false;
    const int32_t slot = qx_scn3d_insertmaterial3d(scene, b);
    if (slot < 0 || slot >= scene->materialcount || scene->materials[slot].bitmap != b) return false;
    qx_bitmap_convert(b, 32);
    if (qx_bitmap_getsizex(b) != kside || qx_bitmap_getsizey(b) != kside) return false;
    for (int32_t y = 0; y < kside; ++y)
      for (int32_t x = 0; x < kside; ++x) qx_bitmap_drawpixel(b, x, y, 0, 0, 0, 0, 0, 255, 255, 255, 255);
    maps.push_back(lightmap{slot, std::vector<uint8_t>(static_cast<size_t>(kside * kside), 0)});
    return true;
  }

  // Room for a block: the first lightmap of the run that has it, else a
  // new one.
  block place(int32_t w, int32_t h) {
    block at;
    for (size_t k = 0; k < maps.size(); ++k)
      if (findroom(maps[k], w, h, &at.x, &at.y)) {
        at.map = static_cast<int32_t>(k);
        return at;
      }
    if (failed) return at;
    if (!create()) {
      failed = true;
      return at;
    }
    at.map = static_cast<int32_t>(maps.size()) - 1;
    return at;
  }
};

// Where a face's lightmap lies: the projection axes, its size in texels,
// texels per unit and the box centre.
struct facemap {
  int32_t uaxis, vaxis, third;
  int32_t w, h;
  float su, sv;
  float c[3];
  float n[3];
};

// Texels along one axis of extent e: density x e / 32768, truncated and
// kept within lo..254.
int32_t texels(float density, float extent, int32_t lo) {
  const float t = density * extent / 32768.0f;
  if (!(t >= static_cast<float>(lo))) return lo;
  if (t >= 255.0f) return 254;
  return static_cast<int32_t>(t);
}

facemap mapface(qx_tobj3d* o, int32_t fi, float density) {
  const qx_tobj3dface& f = o->faces[fi];
  facemap m{};
  qx_obj3d_getnormalface(o, fi, &m.n[0], &m.n[1], &m.n[2]);
  float lo[3], hi[3];
  const float at[3] = {o->x, o->y, o->z};
  for (int32_t k = 0; k < f.cornercount; ++k) {
    const float* p = o->points + 3 * o->corners[f.first + k].point;
    for (int32_t a = 0; a < 3; ++a) {
      const float v = p[a] + at[a];
      if (k == 0 || v < lo[a]) lo[a] = v;
      if (k == 0 || v > hi[a]) hi[a] = v;
    }
  }
  int32_t t[3];
  float scale[3];
  for (int32_t a = 0; a < 3; ++a) {
    const float extent = hi[a] - lo[a] + 1.0f;
    m.c[a] = (lo[a] + hi[a]) * 0.5f;
    t[a] = texels(density, extent, a == 2 ? 1 : 2);
    scale[a] = static_cast<float>(t[a]) / extent;
  }
  const float nx = std::fabs(m.n[0]), ny = std::fabs(m.n[1]), nz = std::fabs(m.n[2]);
  if (nz >= ny && nz >= nx)
    m.uaxis = 0, m.vaxis = 1, m.third = 2;
  else if (ny >= nx)
    m.uaxis = 2, m.vaxis = 0, m.third = 1;
  else
    m.uaxis = 1, m.vaxis = 2, m.third = 0;
  m.w = t[m.uaxis], m.h = t[m.vaxis];
  m.su = scale[m.uaxis], m.sv = scale[m.vaxis];
  return m;
}

// A texel coordinate of a corner: its offset from the centre in texels,
// truncated, moved to the block's middle texel and kept inside the block.
float cornertexel(float p, float c, float s, int32_t size) {
  const float off = (p - c) * s;
  int32_t t = off == off && std::fabs(off) < 1.0e6f ? static_cast<int32_t>(off) : 0;
  t += (size - 1) >> 1;
  return static_cast<float>(t < 0 ? 0 : (t > size - 1 ? size - 1 : t));
}

// 1 when a corner point of face g of the object is one of face f's: the
// same point, or one closer than the welding size.
bool sharecorner(const qx_tobj3d* o, const qx_tobj3dface& f, const qx_tobj3dface& g, float weld) {
  if (!qx_obj3d_faceok(o, g)) return false;
  for (int32_t a = 0; a < g.cornercount; ++a) {
    const int32_t pa = o->corners[g.first + a].point;
    if (pa < 0 || pa >= o->pointcount) continue;
    for (int32_t b = 0; b < f.cornercount; ++b) {
      const int32_t pb = o->corners[f.first + b].point;
      if (pa == pb || length2(o->points + 3 * pa, o->points + 3 * pb) < weld * weld) return true;
    }
  }
  return false;
}

// What a face's texels need to know about their face.
struct bakeface {
  qx_tscn3d* scene;
  qx_tobj3d* o;
  int32_t objectindex;
  int32_t face;
  float weld;
  float margin;  // welding size plus two texel diagonals
};

// True when the ray from the light to p stops on a face that shadows p.
bool shadowed(const bakeface& b, const float* light, const float* p) {
  float e[3] = {p[0], p[1], p[2]}, n[3] = {0.0f, 0.0f, 0.0f};
  int32_t object = -1, face = -1;
  if (!qx_scn3d_testcol3dcylindersrc(b.scene, 0, light[0], light[1], light[2], 0.0f, &e[0], &e[1], &e[2], &object,
                                     &face, &n[0], &n[1], &n[2]))
    return false;
  if (object == b.objectindex) {
    if (face == b.face || (b.o->flags & QX_OBJ3D_LIGHTING)) return false;
  }
  if (!(qx_driver_sqrt(length2(e, p)) >= b.margin)) return false;
  if (object == b.objectindex && face >= 0 && face < b.o->facecount &&
      sharecorner(b.o, b.o->faces[b.face], b.o->faces[face], b.weld))
    return false;
  return true;
}

// Lights one texel at p; its red, green and blue (0 when no light adds
// anything) and whether some light reaches it.
void texel(const bakeface& b, const facemap& m, const std::vector<lightobject>& lights, int32_t intensity,
           const float* p, int32_t* rgb, bool* reached) {
  for (const lightobject& l : lights) {
    const float dist = qx_driver_sqrt(length2(l.centre, p));
    if (!(dist < l.reach)) continue;
    *reached = true;
    if (shadowed(b, l.centre, p)) continue;
    float k = 0.5f;
    if (!(b.o->flags & QX_OBJ3D_LIGHTING)) {
      float v[3] = {l.centre[0] - p[0], l.centre[1] - p[1], l.centre[2] - p[2]};
      if (dist != 0.0f) v[0] /= dist, v[1] /= dist, v[2] /= dist;
      k = m.n[0] * v[0] + m.n[1] * v[1] + m.n[2] * v[2];
    }
    if (!(k > 0.0f)) continue;
    for (int32_t a = 0; a < 3; ++a) {
      const float value = std::fabs((l.colour[a] - l.colour[a] * dist / l.reach) * k);
      const int32_t add = (static_cast<int32_t>(value) * intensity) >> 8;
      rgb[a] = rgb[a] + add > 255 ? 255 : rgb[a] + add;
    }
  }
}

bool facebaked(const qx_tobj3d* o, const qx_tobj3dface& f) {
  if ((f.flags & 0x2) || f.channelcount > 3 || f.cornercount < 3 || !qx_obj3d_faceok(o, f)) return false;
  if (f.channelcount <= 1 && (o->flags & (QX_OBJ3D_ENVMAP | QX_OBJ3D_REFMAP | QX_OBJ3D_MIRRORMAP))) return false;
  for (int32_t k = 0; k < f.cornercount; ++k) {
    const int32_t p = o->corners[f.first + k].point;
    if (p < 0 || p >= o->pointcount) return false;
  }
  return true;
}

// Swaps two channels of a face: shader, material and every corner's
// texture coordinates.
void swapchannels(qx_tobj3d* o, qx_tobj3dface& f, int32_t a, int32_t b) {
  std::swap(f.shader[a], f.shader[b]);
  std::swap(f.material[a], f.material[b]);
  for (int32_t k = 0; k < f.cornercount; ++k) {
    qx_tobj3dcorner& c = o->corners[f.first + k];
    std::swap(c.u[a], c.u[b]);
    std::swap(c.v[a], c.v[b]);
  }
}

// Bakes one face into a block of the run's lightmaps and keeps the new
// channel only when some light left a mark on it.
void bake(qx_tscn3d* scene, int32_t objectindex, int32_t fi, float density, int32_t intensity,
          const std::vector<lightobject>& lights, lightmaps* maps) {
  qx_tobj3d* o = scene->objects[objectindex];
  qx_tobj3dface& f = o->faces[fi];
  const facemap m = mapface(o, fi, density);
  const int32_t ch = f.channelcount;
  const block at = maps->place(m.w + 2, m.h + 2);
  if (at.map < 0) return;
  f.channelcount = static_cast<uint16_t>(ch + 1);
  f.shader[ch] = kshader;
  f.material[ch] = maps->maps[static_cast<size_t>(at.map)].slot;
  for (int32_t k = 0; k < f.cornercount; ++k) {
    qx_tobj3dcorner& c = o->corners[f.first + k];
    const float* p = o->points + 3 * c.point;
    const float at3[3] = {o->x, o->y, o->z};
    c.u[ch] = cornertexel(p[m.uaxis] + at3[m.uaxis], m.c[m.uaxis], m.su, m.w) + static_cast<float>(at.x + 1);
    c.v[ch] = cornertexel(p[m.vaxis] + at3[m.vaxis], m.c[m.vaxis], m.sv, m.h) + static_cast<float>(at.y + 1);
  }
  lightmap& map = maps->maps[static_cast<size_t>(at.map)];
  qx_tbitmap* bitmap = bitmapof(scene, map);
  const float weld = qx_eng3d_state.weldingsize;
  const float iu = 1.0f / m.su, iv = 1.0f / m.sv;
  const bakeface b{scene, o, objectindex, fi, weld, weld + 2.0f * qx_driver_sqrt(iu * iu + iv * iv)};
  const float d = -(m.n[0] * m.c[0] + m.n[1] * m.c[1] + m.n[2] * m.c[2]);
  bool reached = false, marked = false;
  for (int32_t r = 0; r < m.h + 2; ++r)
    for (int32_t j = 0; j < m.w + 2; ++j) {
      float p[3];
      p[m.uaxis] = m.c[m.uaxis] + static_cast<float>(j - 1 - m.w / 2) / m.su;
      p[m.vaxis] = m.c[m.vaxis] + static_cast<float>(r - 1 - m.h / 2) / m.sv;
      p[m.third] = -(d + m.n[m.uaxis] * p[m.uaxis] + m.n[m.vaxis] * p[m.vaxis]) / m.n[m.third];
      int32_t rgb[3] = {0, 0, 0};
      texel(b, m, lights, intensity, p, rgb, &reached);
      if (rgb[0] > 8 || rgb[1] > 8 || rgb[2] > 8) marked = true;
      qx_bitmap_drawpixel(bitmap, at.x + j, at.y + r, 255, rgb[0], rgb[1], rgb[2], 0, 255, 255, 255, 255);
      map.taken[static_cast<size_t>((at.y + r) * kside + at.x + j)] = 1;
    }
  if (reached && marked) {
    if (f.channelcount > 2) swapchannels(o, f, ch, ch - 1);
    return;
  }
  for (int32_t r = 0; r < m.h + 2; ++r)
    for (int32_t j = 0; j < m.w + 2; ++j) {
      qx_bitmap_drawpixel(bitmap, at.x + j, at.y + r, 0, 0, 0, 0, 0, 255, 255, 255, 255);
      map.taken[static_cast<size_t>((at.y + r) * kside + at.x + j)] = 0;
    }
  f.channelcount = static_cast<uint16_t>(ch);
}

// Removes the earlier runs' lightmaps: first every face channel drawing
// one (a face keeps at least one channel), so that no channel is left
// pointing at a slot renumbered by the deletion, then the slots.
void removelightmaps(qx_tscn3d* scene) {
  std::vector<uint8_t> old(static_cast<size_t>(scene->materialcount), 0);
  for (int32_t i = 0; i < scene->materialcount; ++i)
    old[static_cast<size_t>(i)] = qx_scn3dwork_islightmap(scene->materials[i]);
  auto stale = [&](int32_t m) { return m >= 0 && m < scene->materialcount && old[static_cast<size_t>(m)]; };
  for (int32_t k = 0; k < scene->objectcount; ++k) {
    qx_tobj3d* o = scene->objects[k];
    for (int32_t fi = 0; fi < o->facecount; ++fi) {
      qx_tobj3dface& f = o->faces[fi];
      const bool corners = qx_obj3d_faceok(o, f);
      int32_t count = f.channelcount > 4 ? 4 : f.channelcount;
      for (int32_t c = count - 1; c >= 0 && count > 1; --c) {
        if (!stale(f.material[c])) continue;
        for (int32_t e = c; e + 1 < count; ++e) {
          f.shader[e] = f.shader[e + 1];
          f.material[e] = f.material[e + 1];
          for (int32_t a = 0; a < 4; ++a) f.colour[e][a] = f.colour[e + 1][a];
          for (int32_t q = 0; corners && q < f.cornercount; ++q) {
            qx_tobj3dcorner& corner = o->corners[f.first + q];
            corner.u[e] = corner.u[e + 1], corner.v[e] = corner.v[e + 1];
          }
        }
        --count;
        f.channelcount = static_cast<uint16_t>(count);
      }
    }
  }
  for (int32_t i = 0; i < scene->materialcount;) {
    if (qx_scn3dwork_islightmap(scene->materials[i]))
      qx_scn3d_deletematerial3d(scene, i);
    else
      ++i;
  }
}

}  // namespace

void qx_scn3d_addlightmap(qx_tscn3d* scene, float density, int32_t intensity) {
  if (!scene || qx_scn3dwork_optimizationlevel() != 2 || intensity <= 0) return;
  if (intensity > 256) intensity = 256;
  qx_winbox_printconsol("Rendering lightmap...");
  removelightmaps(scene);
  const std::vector<lightobject> lights = lightobjects(scene);
  lightmaps maps{scene, {}};
  {
    qx_scn3dprogress bar("Adding lightmap...", 2);
    for (int32_t k = 0; k < scene->objectcount; ++k) {
      bar.share(k, scene->objectcount, 256);
      qx_tobj3d* o = scene->objects[k];
      if ((o->flags & (QX_OBJ3D_SPRITE | QX_OBJ3D_HIDDEN)) || o->lod != 0 || !o->points) continue;
      for (int32_t fi = 0; fi < o->facecount; ++fi)
        if (facebaked(o, o->faces[fi])) bake(scene, k, fi, density, intensity, lights, &maps);
    }
    if (maps.maps.empty()) return;
    const lightmap& last = maps.maps.back();
    bool lastused = false;
    for (uint8_t t : last.taken) lastused = lastused || t;
    for (const lightmap& m : maps.maps) {
      qx_tbitmap* b = bitmapof(scene, m);
      for (int32_t y = 0; y < kside; ++y)
        for (int32_t x = 0; x < kside; ++x) {
          int32_t a, r, g, bl;
          qx_bitmap_getpixel(b, x, y, &a, &r, &g, &bl);
          qx_bitmap_drawpixel(b, x, y, 255, r, g, bl, 0, 255, 255, 255, 255);
        }
      qx_material3d_checkbitmap(b);
    }
    if (!lastused) qx_scn3d_deletematerial3d(scene, last.slot);
  }
}
