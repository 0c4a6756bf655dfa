// qx_test_texcube: a Gouraud-textured crate queued into the 3D pipeline at an
// angle, shared by the cube test (against the reference) and the window
// probe (the same frame in a real window): its materials, its six sides and
// the frame's faces made of the pipeline's pool cells.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_mem.h"

// A crate side as a source picture: planks of wood-brown, darker seams, a
// lighter cross; with alpha, a see-through centre.
inline qx_tbitmap* qx_test_texcube_picture(bool alpha) {
  qx_tbitmap* b = qx_bitmap_create("crate", 64, 64, alpha ? 32 : 24);
  const int32_t bytes = alpha ? 4 : 3;
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const bool seam = y % 16 == 0 || x < 3 || x > 60 || y > 60;
      const bool cross = std::abs(x - y) < 3 || std::abs(x + y - 63) < 3;
      int32_t r = 150 + (x * 7 + y * 3) % 40, g = 100 + (x * 5) % 30, bl = 50;
      if (seam) r /= 2, g /= 2, bl /= 2;
      if (cross) r = 220, g = 180, bl = 120;
      // Red, green, blue; alpha first where there is one.
      uint8_t* p = b->picture + (y * 64 + x) * bytes;
      if (alpha) *p++ = static_cast<uint8_t>(std::abs(x - 32) < 12 && std::abs(y - 32) < 12 ? 60 : 255);
      p[0] = static_cast<uint8_t>(r), p[1] = static_cast<uint8_t>(g), p[2] = static_cast<uint8_t>(bl);
    }
  return b;
}

struct qx_test_texcubeside {
  int32_t corners[4];
  uint8_t shader;      // gourmap 19, gourmaptrans 20, gourmapbinary 24
  uint8_t colour[4];   // alpha, red, green, blue
  int32_t material;    // 0 the crate, 1 the crate with a see-through centre
};

inline constexpr qx_test_texcubeside qx_test_texcubesides[6] = {
    {{0, 1, 3, 2}, 19, {255, 255, 255, 255}, 0}, {{4, 6, 7, 5}, 19, {255, 255, 230, 200}, 1},
    {{0, 4, 5, 1}, 19, {255, 200, 255, 255}, 0}, {{2, 3, 7, 6}, 24, {255, 255, 255, 255}, 1},
    {{0, 2, 6, 4}, 20, {128, 255, 255, 255}, 0}, {{1, 5, 7, 3}, 19, {255, 255, 255, 160}, 1},
};
// The lit colour of each corner, and each side's corner coordinates.
inline constexpr float qx_test_texcubelit[8][3] = {{255, 230, 200}, {200, 200, 200}, {255, 255, 255},
                                                   {120, 110, 100}, {180, 180, 255}, {255, 255, 255},
                                                   {90, 90, 90},    {220, 220, 220}};
inline constexpr float qx_test_texcubeuv[4][2] = {{0, 0}, {256, 0}, {256, 256}, {0, 256}};

// The corners and their transform, in the script arena as the transform
// reads them.
struct qx_test_texcubeblock {
  float source[8][3], destination[8][3], screen[8][3];
  qx_tmatrix matrix;
  qx_tvertextransform transform;
};

// Frame k of the spin: the corners turned and pushed 4 units in front of the
// camera, each side a pool face with its material queued into its bucket,
// seen(side index, face) called just before (an opaque face is drawn and
// given back to the pools as it is queued). The number of faces queued.
template <class Seen>
int32_t qx_test_texcube_queue(qx_test_texcubeblock* b, int32_t k, std::vector<qx_tmaterial3d>& slots, Seen seen) {
  for (int32_t i = 0; i < 8; ++i) {
    b->source[i][0] = i & 1 ? 1.0f : -1.0f;
    b->source[i][1] = i & 2 ? 1.0f : -1.0f;
    b->source[i][2] = i & 4 ? 1.0f : -1.0f;
  }
  qx_eng3d_angletomatrixyzx(&b->matrix, 300 + 80 * k, 700 - 50 * k, 100 + 30 * k);
  b->transform = {qx_to32(b->source), qx_to32(b->destination), qx_to32(b->screen), qx_to32(&b->matrix), 8,
                  0.0f, 0.0f, 4.0f, qx_eng3d_state.centrex, qx_eng3d_state.centrey, 0, 0.0f, 0.0f};
  qx_eng3d_rotatepts2d(&b->transform);
  int32_t queued = 0;
  qx_teng3d& s = qx_eng3d_state;
  for (const qx_test_texcubeside& side : qx_test_texcubesides) {
    auto* face = static_cast<qx_teng3dface*>(qx_memarray_clearalloc(s.facepool));
    if (!face) return queued;
    face->channelcount = 1;
    face->shader[0] = side.shader;
    for (int32_t c = 0; c < 4; ++c) face->colour[0][c] = side.colour[c];
    face->material[0] = &slots[static_cast<size_t>(side.material)];
    qx_teng3dpoint** link = &face->first;
    float far = 0;
    for (int32_t i = 0; i < 4; ++i) {
      auto* p = static_cast<qx_teng3dpoint*>(qx_memarray_clearalloc(s.pointpool));
      if (!p) return queued;
      *link = p;
      link = &p->next;
      ++face->pointcount;
      const int32_t c = side.corners[i];
      const float* at = b->screen[c];
      const float z = at[2];
      p->x = at[0], p->y = at[1], p->w = 1.0f / z;
      p->r = qx_test_texcubelit[c][0] * 65536.0f / z;
      p->g = qx_test_texcubelit[c][1] * 65536.0f / z;
      p->b = qx_test_texcubelit[c][2] * 65536.0f / z;
      p->u[0] = qx_test_texcubeuv[i][0] * 65536.0f / z;
      p->v[0] = qx_test_texcubeuv[i][1] * 65536.0f / z;
      far = far > z ? far : z;
    }
    seen(queued, face);
    qx_eng3d_insertfacezbucket(face, qx_ftoi(far));
    ++queued;
  }
  return queued;
}
