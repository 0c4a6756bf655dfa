// qx_eng3d: face preparation. The scene display hands every face of a
// visible object to one of these; they turn it into pipeline faces and
// points of the pools (screen points divided by depth on the software road,
// camera-space points for a plug-in), animate the texture coordinates of
// the face's materials and queue the faces into the frame.
#include <algorithm>
#include <cstring>

#include "qx_eng3d.h"
#include "qx_eng3dclip.h"
#include "qx_obj3drec.h"

namespace {

// The face's corners, when they and their points lie inside the object.
const qx_tobj3dcorner* cornersof(const qx_tobj3d* object, const qx_tobj3dface* face) {
  // The sum is taken in 64 bits so that a large first cannot overflow and pass the test. Once this
  // function has accepted a face, its corners' point indices can be used without further checks.
  if (!object || !face || !object->corners || face->first < 0 ||
      static_cast<int64_t>(face->first) + face->cornercount > object->cornercount)
    return nullptr;
  const qx_tobj3dcorner* c = object->corners + face->first;
  for (int32_t i = 0; i < face->cornercount; ++i)
    if (c[i].point < 0 || c[i].point >= object->pointcount) return nullptr;
  return c;
}

// Null stands for no material, whether the scene has none or the index is out of range; finish
// stores that null in the face and skips the animation.
qx_tmaterial3d* materialof(const qx_tobj3d* object, int32_t index) {
  const qx_tscn3d* scene = object->scene;
  if (!scene || !scene->materials || index < 0 || index >= scene->materialcount) return nullptr;
  return &scene->materials[index];
}

// A software point of a corner: its projected position, w = 1 / z, colour
// and coordinates times 65536 / z.
qx_teng3dpoint projected(const qx_tobj3d* object, const qx_tobj3dcorner& c) {
  const float* p = object->projected + 3 * static_cast<int64_t>(c.point);
  qx_teng3dpoint q{};
  q.x = p[0], q.y = p[1], q.w = 1.0f / p[2];
  // At z = 4, w is 0.25 and k is 16384, so a coordinate of 100 is stored as 1638400. Dividing that
  // by w gives 100 * 65536, the 16.16 value animatetexture works on.
  const float k = q.w * 65536.0f;
  q.r = c.r * k, q.g = c.g * k, q.b = c.b * k;
  for (int32_t i = 0; i < 4; ++i) q.u[i] = c.u[i] * k, q.v[i] = c.v[i] * k;
  return q;
}

// A camera-space point of a corner: plain colour and coordinates, w the depth.
qx_teng3dpoint camera(const qx_tobj3d* object, const qx_tobj3dcorner& c) {
  const float* p = object->transformed + 3 * static_cast<int64_t>(c.point);
  qx_teng3dpoint q{};
  q.x = p[0], q.y = p[1], q.w = p[2];
  q.r = c.r, q.g = c.g, q.b = c.b;
  std::memcpy(q.u, c.u, sizeof q.u);
  std::memcpy(q.v, c.v, sizeof q.v);
  return q;
}

// The pool checks of one face of n points.
bool poolsfor(int32_t faces, int32_t points) {
  // Takes nothing from the pools, it only asks. A shortage sets the pool's overflow flag, which
  // makes begin3d enlarge that pool when a later outermost frame opens; until then such faces are
  // dropped.
  qx_teng3d& s = qx_eng3d_state;
  if (!s.installed || !s.facepool || !s.pointpool) return false;
  if (qx_memarray_getnbfreecell(s.facepool) < faces) {
    s.faceoverflow = 1;
    return false;
  }
  if (qx_memarray_getnbfreecell(s.pointpool) < points) {
    s.pointoverflow = 1;
    return false;
  }
  return true;
}

// Channels from the last down to the first, the texture animation, the
// object marked displayed, the face queued with the face's key.
void finish(qx_tobj3d* object, const qx_tobj3dface* f, const qx_teng3dpoint* p, int32_t n) {
  // The points are copied into pool cells, so the caller may reuse its work buffer as soon as this
  // returns.
  qx_teng3dface* face = qx_eng3dclip_newface(p, n);
  if (!face) return;
  face->flags = f->flags;
  const int32_t channels = std::min<int32_t>(f->channelcount, 4);
  face->channelcount = static_cast<uint16_t>(channels);
  for (int32_t c = channels - 1; c >= 0; --c) {
    qx_tmaterial3d* material = materialof(object, f->material[c]);
    face->shader[c] = f->shader[c];
    face->material[c] = material;
    std::memcpy(face->colour[c], f->colour[c], 4);
    // The last channel of a face with several stays still: of three channels, 0 and 1 are animated
    // and 2 is not. A single channel is animated.
    if (material && material->animation != 0 && (channels == 1 || c != channels - 1))
      qx_eng3d_animatetexture(face, material, object->animationtime, c);
  }
  object->flags |= 0x4000;
  // Must come last: an opaque face may be drawn and its cells released inside this call, so face
  // must not be touched afterwards.
  qx_eng3d_insertfacezbucket(face, f->depthkey);
}

bool dropkey(const qx_tobj3dface* face) {
  return face->depthkey >= qx_eng3d_state.farz || face->depthkey <= 0;
}

// Fan triangle j (corner 0, j + 1, j + 2) into a: clipped to the depth
// planes and projected when `clip` is set, else its projected points. The
// count of points.
int32_t triangle(const qx_tobj3d* object, const qx_tobj3dcorner* c, int32_t j, bool clip, qx_teng3dpoint* a,
                 qx_teng3dpoint* b) {
  // Triangle 0 uses corners 0, 1, 2 and triangle 1 uses 0, 2, 3.
  const int32_t k[3] = {0, j + 1, j + 2};
  if (!clip) {
    for (int32_t i = 0; i < 3; ++i) a[i] = projected(object, c[k[i]]);
    return 3;
  }
  for (int32_t i = 0; i < 3; ++i) b[i] = camera(object, c[k[i]]);
  // The near plane at depth 1 goes before the projection, which divides by depth. The two buffers
  // swap roles for the far plane, leaving the result in b, hence the copy back into a. The tests
  // for n < 3 also catch the -1 of a full buffer.
  int32_t n = qx_eng3dclip_depth(b, 3, a, QX_ENG3D_WORKPOINTS, 1.0f, 1);
  if (n < 3) return 0;
  n = qx_eng3dclip_depth(a, n, b, QX_ENG3D_WORKPOINTS, qx_eng3d_state.ffarz, 0);
  if (n < 3) return 0;
  std::memcpy(a, b, sizeof(qx_teng3dpoint) * n);
  qx_eng3dclip_toscreen(a, n, 1);
  return n;
}

// Fixed-point texel value of a coordinate stored times 65536 w.
int32_t fixed(float c, float w) { return qx_ftoi(c / w); }
// Adds in unsigned arithmetic, where overflow wraps round instead of being undefined.
uint32_t wrapadd(int32_t a, int64_t b) { return static_cast<uint32_t>(a) + static_cast<uint32_t>(b); }

}  // namespace

void qx_eng3d_projectobjectface(qx_tobj3d* object, qx_tobj3dface* face) {
  if (qx_eng3d_state.flags & 0x80) {
    qx_eng3d_sendobjectface(object, face);
    return;
  }
  const qx_tobj3dcorner* c = cornersof(object, face);
  // The work buffer holds QX_ENG3D_WORKPOINTS points, so a face with more corners is dropped
  // before anything is written.
  if (!c || !object->projected || face->cornercount > QX_ENG3D_WORKPOINTS) return;
  if (!poolsfor(1, face->cornercount + 6)) return;
  qx_teng3dpoint* a = qx_eng3d_state.worka;
  for (int32_t i = 0; i < face->cornercount; ++i) a[i] = projected(object, c[i]);
  finish(object, face, a, face->cornercount);
}

void qx_eng3d_sendobjectface(qx_tobj3d* object, qx_tobj3dface* face) {
  qx_teng3d& s = qx_eng3d_state;
  const qx_tobj3dcorner* c = cornersof(object, face);
  if (!c || !object->transformed || !s.installed) return;
  // This road uses no pool cells and no depth key, and does not set the object's displayed flag.
  // The hooks must be called in the order shader, begin, one vertex per corner, end.
  if (object->flags & 0x40000) {
    // Fast geometry goes straight to the immediate hooks.
    const int32_t shader = face->shader[0];
    const uint8_t* colour = face->colour[0];
    const bool flat = shader <= 6 || (shader >= 12 && shader <= 18);
    s.hooks.shader(materialof(object, face->material[0]), colour[0], shader, static_cast<int32_t>(face->flags & 1));
    s.hooks.begin(face->cornercount);
    for (int32_t i = 0; i < face->cornercount; ++i) {
      const float* p = object->transformed + 3 * static_cast<int64_t>(c[i].point);
      float r = colour[1], g = colour[2], b = colour[3];
      if (!flat) {
        // The corner's colour scales the face's: 128 * 255 / 256 gives 127.5. The shaders counted
        // as flat pass the face colour alone.
        r = c[i].r * colour[1] / 256.0f, g = c[i].g * colour[2] / 256.0f, b = c[i].b * colour[3] / 256.0f;
      }
      s.hooks.vertex(p[0], p[1], p[2], r, g, b, c[i].u[0], c[i].v[0]);
    }
    s.hooks.end();
    return;
  }
  if (face->cornercount > QX_ENG3D_WORKPOINTS || !poolsfor(1, face->cornercount + 6)) return;
  qx_teng3dpoint* a = s.worka;
  for (int32_t i = 0; i < face->cornercount; ++i) a[i] = camera(object, c[i]);
  finish(object, face, a, face->cornercount);
}

void qx_eng3d_cullobjectface(qx_tobj3d* object, qx_tobj3dface* face) {
  qx_teng3d& s = qx_eng3d_state;
  const qx_tobj3dcorner* c = cornersof(object, face);
  if (!c || !object->transformed || !s.installed || dropkey(face)) return;
  // Faces with this flag skip the facing test and are sent whichever way they turn.
  if (face->flags & 0x1) {
    qx_eng3d_sendobjectface(object, face);
    return;
  }
  // The clipped triangles serve the facing test alone. The first one that faces the viewer sends
  // the whole face, unclipped. Triangles are tested separately because depth clipping may remove
  // some of them.
  for (int32_t j = 0; j + 3 <= face->cornercount; ++j) {
    const int32_t n = triangle(object, c, j, true, s.worka, s.workb);
    if (n >= 3 && qx_eng3dclip_facing(s.worka, n)) {
      qx_eng3d_sendobjectface(object, face);
      return;
    }
  }
}

void qx_eng3d_clipinsertface(qx_tobj3d* object, qx_tobj3dface* face) {
  qx_teng3d& s = qx_eng3d_state;
  const qx_tobj3dcorner* c = cornersof(object, face);
  if (!c || !object->projected || !object->transformed) return;
  const int32_t corners = face->cornercount;
  // Reserves the worst case before any triangle is queued. Each of the six planes (near, far and
  // four box edges) can add one point to a triangle, so it ends with at most 9. Four corners make
  // 2 triangles and 9 * 4 - 18 = 18 points.
  if (!poolsfor(corners - 2, 9 * corners - 18)) return;
  if (dropkey(face) || corners < 3) return;
  // Runs backwards because the depth buckets push at the head: triangles that share a key then
  // come out in fan order.
  for (int32_t j = corners - 3; j >= 0; --j) {
    int32_t n = triangle(object, c, j, (object->flags & 0x1000) != 0, s.worka, s.workb);
    if (n < 3) continue;
    qx_teng3dpoint* result = nullptr;
    // The outcome may lie in either work buffer, so the code below has to go through result.
    n = qx_eng3dclip_tobox(s.worka, s.workb, n, QX_ENG3D_WORKPOINTS, &result);
    if (n < 3) continue;
    if (s.flags & 0x80) {
      // Back to camera space for a plug-in that projects itself.
      for (int32_t i = 0; i < n; ++i) {
        qx_teng3dpoint& q = result[i];
        // Undoes the projection: x was centrex + X / (z * factor). Colour and coordinates held c *
        // 65536 / z, so z / 65536 restores them: 1638400 at z = 4 gives 100 again.
        const float z = 1.0f / q.w;
        q.x = (q.x - s.centrex) * s.factor * z;
        q.y = (q.y - s.centrey) * s.factor * z;
        q.w = z;
        const float k = z / 65536.0f;
        q.r *= k, q.g *= k, q.b *= k;
        for (int32_t ch = 0; ch < 4; ++ch) q.u[ch] *= k, q.v[ch] *= k;
      }
    }
    finish(object, face, result, n);
  }
}

// Type 1 steps through the cells of a 256 by 256 texel sheet, type 3 adds a wave, and types 2 and
// 4 scroll. The face's own points are changed in place, so this must run once per channel, before
// the face is queued.
void qx_eng3d_animatetexture(qx_teng3dface* face, qx_tmaterial3d* material, int32_t time, int32_t channel) {
  if (!face || !material || channel < 0 || channel > 3) return;
  const int32_t type = material->animation;
  if (type < 1 || type > 4) return;
  // Plain texels with a plug-in (its points are camera-space); 16.16 texels
  // out of the divided coordinates on the software road.
  const bool plain = (qx_eng3d_state.flags & 0x180) != 0;
  // The block sizes are shifts: 6 means 64 texels. The clamp keeps the shifts below in range and
  // nx at 2 or more.
  const int32_t bx = std::clamp(material->blocksizex, 0, 7), by = std::clamp(material->blocksizey, 0, 7);
  if (type == 1 && bx == 0) return;
  const int64_t ts = static_cast<int64_t>(time) * material->animationspeed;
  const int64_t frame = ts >> 16;
  // The phase advances 16 units a frame, so a turn of 8192 units takes 512 frames.
  const int32_t phase = static_cast<int32_t>(ts >> 12);
  const int32_t nx = 256 >> bx;
  const int64_t cells = static_cast<int64_t>(nx) * (256 >> by);
  // The remainder is folded twice so that a negative time still gives a valid cell. With bx = by =
  // 6 there are 4 columns and 16 cells, and frame 6 falls on column 2, row 1.
  const uint32_t column = static_cast<uint32_t>(((frame % nx) + nx) % nx);
  const uint32_t row = static_cast<uint32_t>((((frame % cells) + cells) % cells) / nx);
  // The scroll's step in 16.16 texels, wrapped to 0..255 texels.
  const uint32_t stepu = bx ? static_cast<uint32_t>((static_cast<uint64_t>(frame) << (bx + 15)) & 0xFF0000u) : 0;
  const uint32_t stepv = by ? static_cast<uint32_t>((static_cast<uint64_t>(frame) << (by + 15)) & 0xFF0000u) : 0;
  qx_teng3dpoint* p = face->first;
  for (int32_t i = 0; i < face->pointcount && p; ++i, p = p->next) {
    float& u = p->u[channel];
    float& v = p->v[channel];
    if (plain) {
      const int32_t iu = qx_ftoi(u), iv = qx_ftoi(v);
      if (type == 1) {
        // Keeps the position inside the block and adds the start of the current column: u = 70
        // with bx = 6 and column 2 gives 6 + 128 = 134.
        u = static_cast<float>(((static_cast<uint32_t>(iu) & ((1u << bx) - 1)) + (column << bx)) & 255u);
        if (by) v = static_cast<float>(((static_cast<uint32_t>(iv) & ((1u << by) - 1)) + (row << by)) & 255u);
      } else if (type == 3) {
        // Both angles use iu and iv as read before the move, at 16 units a texel, so neighbouring
        // points sway at slightly different phases. The shift by bx or by sets the largest
        // displacement in texels.
        const int32_t a = static_cast<int32_t>(wrapadd(phase, 16 * static_cast<int64_t>(iu) + 16 * static_cast<int64_t>(iv)) & 8191);
        const float du = qx_eng3d_getfcos(a) * qx_eng3d_getfcos(static_cast<int32_t>(16u * static_cast<uint32_t>(iu) & 8191)) *
                         static_cast<float>(1 << bx);
        const float dv = qx_eng3d_getfsin(a) * qx_eng3d_getfcos(static_cast<int32_t>(16u * static_cast<uint32_t>(iv) & 8191)) *
                         static_cast<float>(1 << by);
        u += du, v += dv;
      } else {
        u += static_cast<float>(stepu >> 16);
        v += static_cast<float>(stepv >> 16);
      }
      continue;
    }
    const float w = p->w;
    int32_t U = fixed(u, w), V = fixed(v, w);
    if (type == 1) {
      // The same step in 16.16: the mask keeps the fraction while the column is added, and the
      // final mask drops it and wraps to 0..255 texels.
      U = static_cast<int32_t>(((static_cast<uint32_t>(U) & ((1u << (bx + 16)) - 1)) + (column << (bx + 16))) & 0xFF0000u);
      if (by)
        V = static_cast<int32_t>(((static_cast<uint32_t>(V) & ((1u << (by + 16)) - 1)) + (row << (by + 16))) & 0xFF0000u);
    } else if (type == 3) {
      const int32_t a = static_cast<int32_t>(wrapadd(phase, static_cast<int64_t>(U >> 12) + (V >> 12)) & 8191);
      U = static_cast<int32_t>(wrapadd(U, qx_ftoi(static_cast<float>(1 << bx) * qx_eng3d_getfcos(a) *
                                                    qx_eng3d_getfcos((U >> 12) & 8191) * 65536.0f)));
      // Taken from U after it has moved, so the order of these steps matters to the shape of the
      // wave.
      const int32_t b = static_cast<int32_t>(wrapadd(phase, static_cast<int64_t>(U >> 12) + (V >> 12)) & 8191);
      V = static_cast<int32_t>(wrapadd(V, qx_ftoi(static_cast<float>(1 << by) * qx_eng3d_getfsin(b) *
                                                    qx_eng3d_getfcos((V >> 12) & 8191) * 65536.0f)));
    } else {
      U = static_cast<int32_t>(static_cast<uint32_t>(U) + stepu);
      V = static_cast<int32_t>(static_cast<uint32_t>(V) + stepv);
    }
    // Multiplying by w again returns the coordinates to the divided form in which software points
    // are stored.
    u = static_cast<float>(U) * w;
    v = static_cast<float>(V) * w;
  }
}
