// qx_render: the script immediate mode's primitives. Each is a fixed
// sequence of begin, vertex, mapchannel and end, so every polygon goes
// through the same transform, clipping and pool checks as a script's own;
// they take the camera and the channel entries the script set last. Every
// vertex is white (255, 255, 255).
#include "qx_render.h"

namespace {

constexpr float kwhite = 255.0f;

struct corner {
  float x, y, z, u, v;
};

void polygon(int32_t mode, const corner* corners, int32_t n, bool mapped) {
  qx_render_begin(mode);
  for (int32_t k = 0; k < n; ++k) {
    const corner& c = corners[k];
    qx_render_vertex(c.x, c.y, c.z, kwhite, kwhite, kwhite);
    if (mapped) qx_render_mapchannel(c.u, c.v);
  }
  qx_render_end();
}

// A segment as a polygon of three vertices, the last two equal.
void line(int32_t mode, float x1, float y1, float z1, float x2, float y2, float z2) {
  const corner c[] = {{x1, y1, z1, 0, 0}, {x2, y2, z2, 0, 0}, {x2, y2, z2, 0, 0}};
  polygon(mode, c, 3, false);
}

}  // namespace

void qx_render_line2d(float x1, float y1, float z1, float x2, float y2, float z2) {
  line(QX_RENDER_SCREEN, x1, y1, z1, x2, y2, z2);
}

void qx_render_line3d(float x1, float y1, float z1, float x2, float y2, float z2) {
  line(QX_RENDER_WORLD2, x1, y1, z1, x2, y2, z2);
}

void qx_render_sprite(float x, float y, float z, float width, float height) {
  const float w = width * 0.5f, h = height * 0.5f;
  const corner c[] = {
      {x - w, y + h, z, 0, 255}, {x + w, y + h, z, 255, 255}, {x + w, y - h, z, 255, 0}, {x - w, y - h, z, 0, 0}};
  polygon(QX_RENDER_SCREEN, c, 4, true);
}

void qx_render_sphere(float x, float y, float z, float radius, int32_t count) {
  const int32_t n = count <= 2 ? 3 : count;
  const float fn = static_cast<float>(n);
  // Point (j, i): column j of longitude, row i of latitude from the top pole.
  auto at = [&](int32_t j, int32_t i) {
    const int32_t longitude = static_cast<int32_t>(static_cast<float>(j) / fn * 8192.0f) & 0x1FFF;
    const int32_t latitude = static_cast<int32_t>(static_cast<float>(i) / fn * 4096.0f) & 0x1FFF;
    const float sinlat = qx_eng3d_getfsin(latitude);
    return corner{x + radius * qx_eng3d_getfcos(longitude) * sinlat, y + radius * qx_eng3d_getfcos(latitude),
                  z + radius * qx_eng3d_getfsin(longitude) * sinlat, 255.0f * static_cast<float>(j) / fn,
                  255.0f * static_cast<float>(i) / fn};
  };
  for (int32_t i = 1; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      const corner c[] = {at(j, i), at(j - 1, i), at(j - 1, i - 1), at(j, i - 1)};
      polygon(QX_RENDER_WORLD, c, i > 1 ? 4 : 3, true);
    }
  for (int32_t j = 0; j < n; ++j) {
    const corner c[] = {at(j, n - 1), at(j + 1, n - 1), at(j + 1, n)};
    polygon(QX_RENDER_WORLD, c, 3, true);
  }
}

void qx_render_box(float x, float y, float z, float hw, float hh, float hd) {
  // Per face, per corner: the signs of the half extents.
  static constexpr int8_t kfaces[6][4][3] = {
      {{+1, +1, +1}, {-1, +1, +1}, {-1, -1, +1}, {+1, -1, +1}},  // z+
      {{+1, +1, -1}, {+1, -1, -1}, {-1, -1, -1}, {-1, +1, -1}},  // z-
      {{+1, +1, +1}, {+1, +1, -1}, {-1, +1, -1}, {-1, +1, +1}},  // y+
      {{+1, -1, +1}, {-1, -1, +1}, {-1, -1, -1}, {+1, -1, -1}},  // y-
      {{+1, +1, +1}, {+1, -1, +1}, {+1, -1, -1}, {+1, +1, -1}},  // x+
      {{-1, +1, +1}, {-1, +1, -1}, {-1, -1, -1}, {-1, -1, +1}},  // x-
  };
  static constexpr float kmap[4][2] = {{0, 255}, {255, 255}, {255, 0}, {0, 0}};
  auto side = [](float centre, float half, int8_t sign) { return sign > 0 ? centre + half : centre - half; };
  for (const auto& face : kfaces) {
    corner c[4];
    for (int32_t k = 0; k < 4; ++k)
      c[k] = {side(x, hw, face[k][0]), side(y, hh, face[k][1]), side(z, hd, face[k][2]), kmap[k][0], kmap[k][1]};
    polygon(QX_RENDER_WORLD, c, 4, true);
  }
}
