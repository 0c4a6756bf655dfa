// qx_scn3d: the scene's vertex lighting: the source colours of the corners
// (baked ambient and omni light) and their lit colours (this frame's light),
// the environment light colour and the conversion of lightmap textures
// between additive and multiplicative blending.
#include <cmath>
#include <vector>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_field.h"
#include "qx_obj3d.h"
#include "qx_profile.h"
#include "qx_scn3d.h"
#include "qx_scn3dwork.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winbox.h"

namespace {

// Maintains two colour sets in each corner: the source bytes sr, sg, sb and the lit bytes r, g, b.
// Ambient and omni baking change the source bytes and so accumulate from call to call. The
// per-frame route starts with qx_scn3d_mulambientdst, which overwrites the lit bytes from the
// source; qx_scn3d_addomnistatic and qx_scn3d_addomnidst then add to them, so they must run after
// it. These frame passes skip hidden objects and set QX_OBJ3D_DYNAMICLIT on those they handle. The
// lightmap conversions are separate: they rewrite texels and the matching face shaders together.
constexpr int32_t kprofile = 6;  // the lighting's profiler element

int32_t clampbyte(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
float clampfloat(float v) { return v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v); }

int32_t optimizationlevel() { return qx_scn3dwork_optimizationlevel(); }

template <class F>
void eachcorner(qx_tscn3d* s, F visit) {
  // The scene test sits in the loop condition, so a null scene visits nothing. Hidden objects are
  // visited too, and no object flag is changed.
  for (int32_t k = 0; s && k < s->objectcount; ++k) {
    qx_tobj3d* o = s->objects[k];
    for (int32_t c = 0; c < o->cornercount; ++c) visit(o->corners[c]);
  }
}

// Adds an amount to each of a colour's red, green and blue bytes, the sum
// kept inside 0..255 (a dark light darkens, a bright one saturates).
void addrgb(uint8_t* r, uint8_t* g, uint8_t* b, int32_t dr, int32_t dg, int32_t db) {
  *r = static_cast<uint8_t>(clampbyte(*r + dr));
  *g = static_cast<uint8_t>(clampbyte(*g + dg));
  *b = static_cast<uint8_t>(clampbyte(*b + db));
}

// The object's sphere centre in camera space.
void cameracentre(const qx_tobj3d* o, float* out) {
  // Each row of the 3 x 3 matrix is multiplied with the centre, then the translation is added.
  // With an identity matrix, centre (1, 2, 3) and posdst (10, 0, 0) the result is (11, 2, 3).
  const float* m = o->matrix.m;
  const float* c = o->centre;
  for (int a = 0; a < 3; ++a) out[a] = m[3 * a] * c[0] + m[3 * a + 1] * c[1] + m[3 * a + 2] * c[2] + o->posdst[a];
}

float length2(float x, float y, float z) { return x * x + y * y + z * z; }

// The face holding each corner, -1 for corners no face holds.
std::vector<int32_t> cornerfaces(const qx_tobj3d* o) {
  std::vector<int32_t> face(static_cast<size_t>(o->cornercount), -1);
  for (int32_t f = 0; f < o->facecount; ++f)
    for (int32_t k = 0; k < o->faces[f].cornercount; ++k) {
      const int32_t c = o->faces[f].first + k;
      // Corner ranges that run outside the object are ignored. If two faces claim the same corner,
      // the later face wins.
      if (c >= 0 && c < o->cornercount) face[static_cast<size_t>(c)] = f;
    }
  return face;
}

// Points are stored as three floats each. A bad index or a missing array gives null, which callers
// must test before reading.
const float* pointof(const qx_tobj3d* o, const float* array, int32_t point) {
  return point >= 0 && point < o->pointcount && array ? array + 3 * point : nullptr;
}

// The unit normal (B - A) x (D - B) of the face's first three transformed
// points, zero when they make none.
void facenormal(const qx_tobj3d* o, const qx_tobj3dface& f, float* n) {
  n[0] = n[1] = n[2] = 0.0f;
  if (f.cornercount < 3 || f.first < 0 || f.first + 3 > o->cornercount) return;
  const float* a = pointof(o, o->transformed, o->corners[f.first].point);
  const float* b = pointof(o, o->transformed, o->corners[f.first + 1].point);
  const float* d = pointof(o, o->transformed, o->corners[f.first + 2].point);
  if (!a || !b || !d) return;
  // For A (0,0,0), B (1,0,0), D (1,1,0) the edges are (1,0,0) and (0,1,0) and the normal is
  // (0,0,1). Reversing the corner order flips it, and with it the side that gets lit.
  const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {d[0] - b[0], d[1] - b[1], d[2] - b[2]};
  n[0] = u[1] * v[2] - u[2] * v[1], n[1] = u[2] * v[0] - u[0] * v[2], n[2] = u[0] * v[1] - u[1] * v[0];
  const float l = qx_driver_sqrt(length2(n[0], n[1], n[2]));
  // Points on one line give a zero cross product; it is left at zero, so the face later gets a dot
  // of 0 and no light.
  if (l != 0.0f) n[0] /= l, n[1] /= l, n[2] /= l;
}

// The frame's light pass over the shown objects that reaches (o) admits:
// each is marked dynamically lit and handed to light (o); 1 when any was.
template <class R, class L>
int32_t framelight(qx_tscn3d* s, R reaches, L light) {
  qx_profile_beginelementtime(kprofile);
  int32_t reached = 0;
  for (int32_t k = 0; k < s->objectcount; ++k) {
    qx_tobj3d* o = s->objects[k];
    if ((o->flags & QX_OBJ3D_HIDDEN) || !reaches(o)) continue;
    // Set as soon as the object's sphere passes, before any corner is tested. The result therefore
    // says that an object was in reach, not that a colour changed.
    o->flags |= QX_OBJ3D_DYNAMICLIT;
    reached = 1;
    light(o);
  }
  qx_profile_endelementtime(kprofile);
  return reached;
}

// Converts every lightmap slot's texels with convert and turns the shader
// from of the face channels using one into to.
template <class F>
void convertlightmaps(qx_tscn3d* s, F convert, int32_t from, int32_t to) {
  if (!s) return;
  for (int32_t i = 0; i < s->materialcount; ++i) {
    if (!qx_scn3dwork_islightmap(s->materials[i])) continue;
    qx_tbitmap* b = s->materials[i].bitmap;
    // An 8-bit bitmap is converted through its 256 palette entries, which recolours every pixel
    // without touching the indices. Other depths are converted pixel by pixel. Alpha is passed
    // through in both cases.
    if (qx_bitmap_getbitpixel(b) == 8) {
      for (int32_t e = 0; e < 256; ++e) {
        int32_t a, r, g, bl;
        qx_bitmap_getpalette(b, e, &a, &r, &g, &bl);
        qx_bitmap_setpalette(b, e, a, convert(r), convert(g), convert(bl));
      }
    } else {
      for (int32_t y = 0; y < qx_bitmap_getsizey(b); ++y)
        for (int32_t x = 0; x < qx_bitmap_getsizex(b); ++x) {
          int32_t a, r, g, bl;
          qx_bitmap_getpixel(b, x, y, &a, &r, &g, &bl);
          qx_bitmap_drawpixel(b, x, y, a, convert(r), convert(g), convert(bl), 0, 255, 255, 255, 255);
        }
    }
    // Only channels that use this slot and still have the shader being replaced are switched, so a
    // lightmap drawn with some other shader keeps it.
    for (int32_t k = 0; k < s->objectcount; ++k) {
      qx_tobj3d* o = s->objects[k];
      for (int32_t f = 0; f < o->facecount; ++f) {
        qx_tobj3dface& face = o->faces[f];
        const int32_t channels = face.channelcount > 4 ? 4 : face.channelcount;
        for (int32_t c = 0; c < channels; ++c)
          if (face.material[c] == i && face.shader[c] == from) face.shader[c] = static_cast<uint8_t>(to);
      }
    }
  }
}

}  // namespace

void qx_scn3d_getenvlightcolor(qx_tscn3d* scene, float* red, float* green, float* blue) {
  // Each output pointer may be null; a null scene reports black.
  if (red) *red = scene ? scene->envlightr : 0.0f;
  if (green) *green = scene ? scene->envlightg : 0.0f;
  if (blue) *blue = scene ? scene->envlightb : 0.0f;
}

void qx_scn3d_setenvlightcolor(qx_tscn3d* scene, float red, float green, float blue) {
  if (!scene) return;
  // Clamped before the comparison, so asking for 300 when 255 is stored counts as no change and
  // flags no object.
  red = clampfloat(red), green = clampfloat(green), blue = clampfloat(blue);
  if (red == scene->envlightr && green == scene->envlightg && blue == scene->envlightb) return;
  scene->envlightr = red, scene->envlightg = green, scene->envlightb = blue;
  for (int32_t k = 0; k < scene->objectcount; ++k) scene->objects[k]->flags |= QX_OBJ3D_DYNAMICLIT;
}

void qx_scn3d_clearlight(qx_tscn3d* scene) {
  eachcorner(scene, [](qx_tobj3dcorner& c) { c.sa = c.sr = c.sg = c.sb = c.a = c.r = c.g = c.b = 0; });
}

void qx_scn3d_addambient(qx_tscn3d* scene, int32_t red, int32_t green, int32_t blue) {
  // The sum is clamped at each call, so additions cannot always be undone: 250 plus 20 stops at
  // 255, and minus 20 then gives 235.
  eachcorner(scene, [&](qx_tobj3dcorner& c) { addrgb(&c.sr, &c.sg, &c.sb, red, green, blue); });
}

void qx_scn3d_mulambient(qx_tscn3d* scene, float red, float green, float blue) {
  // The product is truncated, so 101 times 1.5 gives 151. The result replaces the source byte,
  // which makes repeated calls compound.
  auto scale = [](uint8_t* v, float f) {
    const float p = f * static_cast<float>(*v);
    *v = static_cast<uint8_t>(p <= 0.0f ? 0 : (p >= 255.0f ? 255 : static_cast<int32_t>(p)));
  };
  eachcorner(scene, [&](qx_tobj3dcorner& c) { scale(&c.sr, red), scale(&c.sg, green), scale(&c.sb, blue); });
}

void qx_scn3d_mulambientdst(qx_tscn3d* scene, int32_t red, int32_t green, int32_t blue) {
  if (!scene) return;
  qx_profile_beginelementtime(kprofile);
  // A negative factor would wrap the byte: the product stays inside 0..255.
  auto scale = [](uint8_t source, int32_t f) {
    // Factors are in 256ths: 256 keeps the source, and 128 turns 200 into 100. The 64-bit product
    // keeps a large factor from overflowing before the shift.
    return static_cast<uint8_t>(clampbyte(static_cast<int32_t>((static_cast<int64_t>(source) * f) >> 8)));
  };
  for (int32_t k = 0; k < scene->objectcount; ++k) {
    qx_tobj3d* o = scene->objects[k];
    if (o->flags & QX_OBJ3D_HIDDEN) continue;
    o->flags |= QX_OBJ3D_DYNAMICLIT;
    for (int32_t c = 0; c < o->cornercount; ++c) {
      qx_tobj3dcorner& k3 = o->corners[c];
      // Written from the source bytes rather than the previous lit ones, so calling this every
      // frame does not compound, and light added in the last frame is dropped.
      k3.r = scale(k3.sr, red), k3.g = scale(k3.sg, green), k3.b = scale(k3.sb, blue);
    }
  }
  qx_profile_endelementtime(kprofile);
}

int32_t qx_scn3d_addomni(qx_tscn3d* scene, int32_t red, int32_t green, int32_t blue, float x, float y, float z,
                         float radius) {
  if (!scene) return 0;
  if (optimizationlevel() == 0) qx_scn3d_addambient(scene, red, green, blue);
  // The omni colour is clamped here, so a negative component adds nothing; the per-frame omni
  // passes use theirs unclamped and can darken.
  const float q[3] = {static_cast<float>(clampbyte(red)), static_cast<float>(clampbyte(green)),
                      static_cast<float>(clampbyte(blue))};
  if (radius < 0.1f) return 0;
  int32_t reached = 0;
  qx_winbox_printconsol("Adding omni...");
  qx_scn3dprogress bar("Adding omni...");
  for (int32_t k = 0; k < scene->objectcount; ++k) {
    bar.share(k, scene->objectcount, 256);
    qx_tobj3d* o = scene->objects[k];
    float c[3];
    cameracentre(o, c);
    // Skips objects whose bounding sphere does not touch the light's sphere.
    if (!(qx_driver_sqrt(length2(c[0] - x, c[1] - y, c[2] - z)) <= radius + o->radius)) continue;
    reached = 1;
    // Built once for each reached object, so the corner loop can find the face for a normal
    // without searching.
    const std::vector<int32_t> faces = cornerfaces(o);
    for (int32_t n = 0; n < o->cornercount; ++n) {
      qx_tobj3dcorner& corner = o->corners[n];
      const float* p = pointof(o, o->transformed, corner.point);
      if (!p) continue;
      const float l[3] = {x - p[0], y - p[1], z - p[2]};
      const float d = qx_driver_sqrt(length2(l[0], l[1], l[2]));
      if (!(d < radius)) continue;
      // Full strength remains only for a corner that no face holds, since there is no normal to
      // shade it by.
      float shade = 1.0f;
      if (o->flags & QX_OBJ3D_SIMPLELIGHT) {
        // Simply lit objects take half the light whichever way their faces point.
        shade = 0.5f;
      } else if (faces[static_cast<size_t>(n)] >= 0) {
        const int32_t f = faces[static_cast<size_t>(n)];
        float nv[3];
        // The normal is asked for by position within the face, hence the subtraction of the face's
        // first corner.
        qx_obj3d_getnormalfacepoint(o, f, n - o->faces[f].first, &nv[0], &nv[1], &nv[2]);
        const float nl = qx_driver_sqrt(length2(nv[0], nv[1], nv[2]));
        if (nl != 0.0f) nv[0] /= nl, nv[1] /= nl, nv[2] /= nl;
        const float dot = d != 0.0f ? (nv[0] * l[0] + nv[1] * l[1] + nv[2] * l[2]) / d : 0.0f;
        shade = dot > 0.0f ? dot : 0.0f;
      }
      int32_t add[3];
      // Light falls off linearly to zero at the radius. With red 200, radius 100, distance 25 and
      // shade 0.5, the amount is (200 - 50) * 0.5 = 75.
      for (int a = 0; a < 3; ++a) add[a] = static_cast<int32_t>((q[a] - q[a] * d / radius) * shade);
      addrgb(&corner.sr, &corner.sg, &corner.sb, add[0], add[1], add[2]);
    }
  }
  return reached;
}

int32_t qx_scn3d_addomnistatic(qx_tscn3d* scene, float cx, float cy, float cz, qx_tmatrix* matrix, int32_t red,
                               int32_t green, int32_t blue, float x, float y, float z, float radius) {
  if (!scene || radius <= 0.0f) return 0;
  const float q[3] = {static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue)};
  auto reaches = [&](qx_tobj3d* o) {
    // Works from untransformed points plus the object's position, with no object rotation applied,
    // so the light position must be given in that same space.
    const float c[3] = {o->x + o->centre[0], o->y + o->centre[1], o->z + o->centre[2]};
    if (!(qx_eng3d_checkspherevisibility(cx, cy, cz, matrix, c[0], c[1], c[2], o->radius) & 0x2000)) return false;
    const float reach = radius + o->radius;
    // Compares squares to avoid a root for each object.
    return reach * reach > length2(c[0] - x, c[1] - y, c[2] - z);
  };
  return framelight(scene, reaches, [&](qx_tobj3d* o) {
    for (int32_t n = 0; n < o->cornercount; ++n) {
      qx_tobj3dcorner& corner = o->corners[n];
      const float* s = pointof(o, o->points, corner.point);
      if (!s) continue;
      const float h = length2(o->x + s[0] - x, o->y + s[1] - y, o->z + s[2] - z);
      if (!(h < radius * radius)) continue;
      // Distance alone decides the strength here; normals play no part. At distance 25 of radius
      // 100 the factor is 0.75, so red 200 adds 150.
      float f = 1.0f - qx_driver_sqrt(h) / radius;
      if (f < 0.0f) f = 0.0f;
      addrgb(&corner.r, &corner.g, &corner.b, static_cast<int32_t>(f * q[0]), static_cast<int32_t>(f * q[1]),
             static_cast<int32_t>(f * q[2]));
    }
  });
}

int32_t qx_scn3d_addomnidst(qx_tscn3d* scene, int32_t red, int32_t green, int32_t blue, float x, float y, float z,
                            float radius) {
  if (!scene || radius <= 0.0f) return 0;
  const float q[3] = {static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue)};
  auto reaches = [&](qx_tobj3d* o) {
    // This pass uses camera space throughout: the light position must be in it, and the
    // transformed points and normals must be up to date.
    float c[3];
    cameracentre(o, c);
    if (!(qx_eng3d_checkspherevisibility(0, 0, 0, nullptr, c[0], c[1], c[2], o->radius) & 0x2000)) return false;
    return qx_driver_fastsqrt(length2(c[0] - x, c[1] - y, c[2] - z)) < radius + o->radius;
  };
  return framelight(scene, reaches, [&](qx_tobj3d* o) {
    const bool pointnormals = (o->flags & QX_OBJ3D_NORMALS) != 0;
    // Walks faces rather than corners because the flat normal belongs to the face. A corner held
    // by two faces would be lit once for each.
    for (int32_t f = 0; f < o->facecount; ++f) {
      const qx_tobj3dface& face = o->faces[f];
      float fn[3];
      // Without point normals, one flat normal is computed per face and shared by its corners.
      if (!pointnormals) facenormal(o, face, fn);
      for (int32_t e = 0; e < face.cornercount; ++e) {
        const int32_t n = face.first + e;
        if (n < 0 || n >= o->cornercount) break;
        qx_tobj3dcorner& corner = o->corners[n];
        const float* p = pointof(o, o->transformed, corner.point);
        if (!p) continue;
        const float l[3] = {x - p[0], y - p[1], z - p[2]};
        const float d = qx_driver_fastsqrt(length2(l[0], l[1], l[2]));
        if (!(d < radius)) continue;
        const float* nv = fn;
        if (pointnormals) {
          // A point without a transformed normal is left unlit.
          if (corner.point >= o->normalcount || !o->tnormals) continue;
          nv = o->tnormals + 3 * corner.point;
        }
        const float dot = (nv[0] * l[0] + nv[1] * l[1] + nv[2] * l[2]) / d;
        // The negated test drops corners turned away from the light and also a light lying exactly
        // on the point, where 0 / 0 is not a number.
        if (!(dot > 0.0f)) continue;
        addrgb(&corner.r, &corner.g, &corner.b, static_cast<int32_t>((q[0] - q[0] * d / radius) * dot),
               static_cast<int32_t>((q[1] - q[1] * d / radius) * dot),
               static_cast<int32_t>((q[2] - q[2] * d / radius) * dot));
      }
    }
  });
}

void qx_scn3d_smoothlight(qx_tscn3d* scene) {
  if (!scene || optimizationlevel() == 0) return;
  qx_winbox_printconsol("Smoothing light...");
  // The callback captures nothing, so the bar and the object count reach it through the user
  // pointer; this local must stay alive until smoothing returns.
  struct progress {
    qx_scn3dprogress bar{"Smoothing light..."};
    int32_t objects;
  } p{.objects = scene->objectcount};
  qx_obj3d_smoothlights(
      scene,
      [](int32_t k, void* user) {
        auto* q = static_cast<progress*>(user);
        q->bar.share(k, q->objects, 256);
      },
      &p);
}

void qx_scn3d_convertaddlightmap(qx_tscn3d* scene) {
  // A multiplicative texel of 200 becomes an additive 144, while shader 16 becomes 14.
  convertlightmaps(scene, [](int32_t c) { return (c - 128) * 2; }, 16, 14);
}

void qx_scn3d_convertmullightmap(qx_tscn3d* scene) {
  // Halves the texel and lifts it into 128..255: 144 becomes 200. The halving drops the lowest
  // bit, so 145 also gives 200.
  convertlightmaps(scene, [](int32_t c) { return (c >> 1) + 128; }, 14, 16);
}
