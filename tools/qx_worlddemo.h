// qx_worlddemo: the demo world and its camera route, shared by the demo
// program (tools/qx_worlddemo.cpp), its window probe and the world tests.
//
// Eight box rooms on two rows of four (y grows downwards, as on the screen): rooms 0..3 run along -z, rooms 4..7
// beside them along +x. Each room is a floor, a ceiling and four walls made
// of thin boxes (a box's faces face outwards, so the face towards the room
// is the one seen from inside); a shared wall has a doorway cut in it, and
// in each doorway stands an invisible portal box (drawn with the null
// shader) for each side. The way from room 3 into room 7 is the only way
// into room 7, and it is locked; room 1 has a pillar with an occluder inside
// it; room 2's floor is water, a ring of four textures "water", "water0",
// "water1" and "water2". Every texture is drawn here.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_material3d.h"
#include "qx_scn3d.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

inline constexpr int32_t qx_worlddemo_rooms = 8;
inline constexpr float qx_worlddemo_half = 100.0f;   // half a room's width and length
inline constexpr float qx_worlddemo_height = 60.0f;  // half a room's height
inline constexpr float qx_worlddemo_wall = 1.0f;     // half a wall's thickness
inline constexpr float qx_worlddemo_doorhalf = 25.0f;  // half a doorway's width
inline constexpr float qx_worlddemo_doortop = -20.0f;  // the doorway's top; its bottom is the floor
inline constexpr int32_t qx_worlddemo_lockedfrom = 3, qx_worlddemo_lockedto = 7;
inline constexpr int32_t qx_worlddemo_frames = 64;  // the route's length in ticks

struct qx_worlddemo_door {
  int32_t a, b;  // rooms; b lies at +x (axis 0) or -z (axis 2) of a
  int32_t axis;
};

inline constexpr qx_worlddemo_door qx_worlddemo_doors[] = {
    {0, 1, 2}, {1, 2, 2}, {2, 3, 2}, {4, 5, 2}, {5, 6, 2}, {0, 4, 0}, {1, 5, 0}, {2, 6, 0}, {3, 7, 0},
};

// Room k's centre: rooms 0..3 at x 0, 4..7 at x 200; row k % 4 at z -200 (k % 4).
inline void qx_worlddemo_centre(int32_t room, float* x, float* z) {
  *x = room >= 4 ? 2 * qx_worlddemo_half : 0.0f;
  *z = -2 * qx_worlddemo_half * static_cast<float>(room % 4);
}

// ---- Textures ----

// A 32 x 32 true-colour picture, each texel from f(x, y) as 0xRRGGBB.
template <class F>
qx_tbitmap* qx_worlddemo_picture(const char* name, F f) {
  qx_tbitmap* b = qx_bitmap_create(name, 32, 32, 24);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      const uint32_t c = f(x, y);
      uint8_t* p = b->picture + (y * 32 + x) * 3;
      p[0] = static_cast<uint8_t>(c >> 16), p[1] = static_cast<uint8_t>(c >> 8), p[2] = static_cast<uint8_t>(c);
    }
  return b;
}

// Each room's walls in a tint of their own, so that rooms are told apart.
inline qx_tbitmap* qx_worlddemo_stone(int32_t room) {
  static const uint32_t tints[qx_worlddemo_rooms] = {0xb08060, 0x7090b0, 0x90a070, 0xa070a0,
                                                     0xc0b060, 0x60b0a0, 0xb06060, 0xe0e0e0};
  const uint32_t t = tints[room];
  return qx_worlddemo_picture(("stone" + std::to_string(room)).c_str(), [t](int32_t x, int32_t y) {
    const bool mortar = y % 8 == 0 || (x + (y / 8 % 2) * 8) % 16 == 0;
    const uint32_t shade = mortar ? 2 : 4 + static_cast<uint32_t>((x * 7 + y * 13) % 3);
    uint32_t c = 0;
    for (int32_t s = 0; s < 24; s += 8) c |= (((t >> s) & 255) * shade / 5) << s;
    return c;
  });
}

inline qx_tbitmap* qx_worlddemo_tiles() {
  return qx_worlddemo_picture("tiles", [](int32_t x, int32_t y) {
    return ((x / 8 + y / 8) % 2) ? 0x505050u : 0x909088u;
  });
}

// Frame k of the water: ripples moved by a quarter wave per frame.
inline qx_tbitmap* qx_worlddemo_water(const char* name, int32_t k) {
  return qx_worlddemo_picture(name, [k](int32_t x, int32_t y) {
    const double wave = std::sin((x + y + 8 * k) * 3.14159265358979 / 16) * 0.5 + 0.5;
    const uint32_t g = 60 + static_cast<uint32_t>(wave * 80), b = 140 + static_cast<uint32_t>(wave * 100);
    return (20u << 16) | (g << 8) | b;
  });
}

// ---- The world ----

// A scene slot for the bitmap; its index.
inline int32_t qx_worlddemo_slot(qx_tscn3d* scene, qx_tbitmap* bitmap) {
  return qx_scn3d_insertmaterial3d(scene, bitmap);
}

inline void qx_worlddemo_box(qx_tscn3d* s, const std::string& name, float x, float y, float z, float sx, float sy,
                             float sz, int32_t material, int32_t shader = 12) {
  qx_scn3d_createbox(s, name.c_str(), x, y, z, sx, sy, sz, material, shader, 255, 255, 255, 255);
}

// One wall of the room, at side (axis, sign), with a doorway when door.
inline void qx_worlddemo_sidewall(qx_tscn3d* s, int32_t axis, int32_t sign, bool door, float cx, float cz,
                              int32_t stone) {
  const float h = qx_worlddemo_half, t = qx_worlddemo_wall, hy = qx_worlddemo_height;
  const float d = qx_worlddemo_doorhalf, top = qx_worlddemo_doortop;
  const std::string name = std::string("wall") + (axis ? "z" : "x") + (sign > 0 ? "+" : "-");
  // The wall's plane inside the room, and the piece boxes along it: the
  // along coordinate a runs on z for axis 0, on x for axis 2.
  const float plane = (axis == 0 ? cx : cz) + sign * (h - t);
  const float along = axis == 0 ? cz : cx;
  auto piece = [&](const std::string& n, float a0, float a1, float y0, float y1) {
    const float ac = (a0 + a1) / 2, ah = (a1 - a0) / 2, yc = (y0 + y1) / 2, yh = (y1 - y0) / 2;
    if (axis == 0)
      qx_worlddemo_box(s, n, plane, yc, ac, t, yh, ah, stone);
    else
      qx_worlddemo_box(s, n, ac, yc, plane, ah, yh, t, stone);
  };
  if (!door) {
    piece(name, along - h, along + h, -hy, hy);
    return;
  }
  piece(name + "a", along - h, along - d, -hy, hy);
  piece(name + "b", along + d, along + h, -hy, hy);
  piece(name + "c", along - d, along + d, -hy, top);
}

// The world, portals linked, octrees built; nothing locked (the lock is a
// state of the running world, not of its file: qx_worlddemo_lock).
inline qx_tworld3d* qx_worlddemo_build() {
  qx_tworld3d* w = qx_world3d_new("demo");
  const float h = qx_worlddemo_half, t = qx_worlddemo_wall, hy = qx_worlddemo_height;
  for (int32_t r = 0; r < qx_worlddemo_rooms; ++r) {
    float cx, cz;
    qx_worlddemo_centre(r, &cx, &cz);
    qx_tscn3d* s = qx_scn3d_new();
    qx_scn3d_setname(s, ("room" + std::to_string(r)).c_str());
    const int32_t stone = qx_worlddemo_slot(s, qx_worlddemo_stone(r));
    const int32_t tiles = qx_worlddemo_slot(s, qx_worlddemo_tiles());
    int32_t floor = tiles;
    if (r == 2) {
      // The ring's first slot is the one the floor names; every member
      // steps to the next each fourth tick.
      floor = qx_worlddemo_slot(s, qx_worlddemo_water("water", 0));
      for (int32_t k = 0; k < 3; ++k)
        qx_worlddemo_slot(s, qx_worlddemo_water(("water" + std::to_string(k)).c_str(), k + 1));
      for (int32_t k = 0; k < 4; ++k) {
        qx_material3d_setanimationtypetexture(&s->materials[floor + k]);
        qx_material3d_setanimationspeed(&s->materials[floor + k], 16384);
      }
    }
    qx_worlddemo_box(s, "floor", cx, hy - t, cz, h, t, h, floor);
    qx_worlddemo_box(s, "ceiling", cx, -hy + t, cz, h, t, h, tiles);
    for (int32_t axis = 0; axis <= 2; axis += 2)
      for (int32_t sign = -1; sign <= 1; sign += 2) {
        bool door = false;
        for (const qx_worlddemo_door& d : qx_worlddemo_doors) {
          // b lies at +x or -z of a.
          const int32_t towards = d.axis == 0 ? 1 : -1;
          door = door || (d.axis == axis && ((d.a == r && sign == towards) || (d.b == r && sign == -towards)));
        }
        qx_worlddemo_sidewall(s, axis, sign, door, cx, cz, stone);
      }
    // The room's volume, for the sector test: a closed box around the room,
    // never drawn.
    qx_worlddemo_box(s, "volume", cx, 0, cz, h, hy, h, tiles, 0);
    qx_scn3d_getnamedobj3d(s, "volume")->flags |= QX_OBJ3D_HIDDEN;
    if (r == 1) qx_worlddemo_box(s, "pillar", cx - 50, 0, cz, 12, hy, 12, stone);
    // A portal box in every doorway of the room, on the doorway's middle.
    for (size_t k = 0; k < std::size(qx_worlddemo_doors); ++k) {
      const qx_worlddemo_door& d = qx_worlddemo_doors[k];
      if (d.a != r && d.b != r) continue;
      const float px = d.axis == 0 ? (d.a == r ? cx + h : cx - h) : cx;
      const float pz = d.axis == 2 ? (d.a == r ? cz - h : cz + h) : cz;
      const float dy = (hy - qx_worlddemo_doortop) / 2;
      const float sx = d.axis == 0 ? t : qx_worlddemo_doorhalf, sz = d.axis == 0 ? qx_worlddemo_doorhalf : t;
      qx_worlddemo_box(s, "portal" + std::to_string(k), px, hy - dy, pz, sx, dy, sz, tiles, 0);
    }
    qx_world3d_insertsector(w, s);
  }
  for (size_t k = 0; k < std::size(qx_worlddemo_doors); ++k) {
    const qx_worlddemo_door& d = qx_worlddemo_doors[k];
    const std::string name = "portal" + std::to_string(k);
    for (int32_t side = 0; side < 2; ++side) {
      qx_tworld3dsector* s = qx_world3d_getindexedsector(w, side ? d.b : d.a);
      qx_world3d_linksector(s, side ? d.a : d.b,
                            qx_scn3d_getobj3dindex(s->scene, qx_scn3d_getnamedobj3d(s->scene, name.c_str())));
    }
  }
  // The pillar's occluder: a sphere inside it, so that whatever it hides
  // the pillar hides too.
  qx_tworld3dsector& pillar = *qx_world3d_getindexedsector(w, 1);
  pillar.occluders = qx_xarray_newarray(sizeof(qx_tworld3doccluder), "qx_worlddemo", __LINE__);
  auto* o = static_cast<qx_tworld3doccluder*>(qx_xarray_insertcellend(pillar.occluders, "qx_worlddemo", __LINE__));
  float cx, cz;
  qx_worlddemo_centre(1, &cx, &cz);
  *o = {cx - 50, 0, cz, 12, 0, 0, 0, 0, 0};
  qx_world3d_insertoctree(w);
  return w;
}

// Locks the way from room 3 into room 7.
inline void qx_worlddemo_lock(qx_tworld3d* w) {
  for (int32_t j = 0; j < qx_world3d_getnbportal(w, qx_worlddemo_lockedfrom); ++j)
    if (qx_world3d_getportallink(w, qx_worlddemo_lockedfrom, j) == qx_worlddemo_lockedto)
      qx_world3d_lockportal(w, qx_worlddemo_lockedfrom, j);
}

// ---- The route ----

struct qx_worlddemo_pose {
  float x, y, z;
  int32_t ax, ay, az;
};

// The camera at tick k: down the row of rooms 0..3 along -z, swaying left
// and right, then turning towards the locked doorway of room 3.
inline qx_worlddemo_pose qx_worlddemo_route(int32_t k) {
  const float z = 60.0f - 11.0f * static_cast<float>(k < 56 ? k : 56);
  const int32_t sway = static_cast<int32_t>(std::lround(700 * std::sin(k * 0.2)));
  const int32_t turn = k < 56 ? 0 : (k - 56) * 256;
  return {0.0f, 10.0f, z, 8192 - 150, (sway + turn) & 8191, 0};
}

// Draws tick k: the camera placed, the world displayed at time k.
inline void qx_worlddemo_frame(qx_tworld3d* w, int32_t k) {
  const qx_worlddemo_pose p = qx_worlddemo_route(k);
  qx_world3d_setcamera(w, p.x, p.y, p.z, p.ax, p.ay, p.az);
  qx_eng3d_clearscreen();
  qx_world3d_startdisplay(w, k);
  qx_world3d_enddisplay(w, 1);
}

// CRC-32 of the 640 x 480 back buffer's bytes.
inline uint32_t qx_worlddemo_crc() {
  const auto* b = static_cast<const uint8_t*>(qx_screen_getbuffer());
  uint32_t crc = 0xFFFFFFFFu;
  for (int32_t i = 0; i < 640 * 480 * 2; ++i) crc = qx_sys_getcrc(crc, b[i]);
  return ~crc;
}

// ---- Running it ----

// The engine as the demo runs: the back end QX_DRIVER names (a window of
// that title with sdl), a 640 x 480 16-bit screen, the pipeline with 16-bit
// textures on a black background, and a forced frame time of a tick.
inline void qx_worlddemo_startengine(const char* title) {
  qx_twindowparams start = {nullptr, nullptr, "", 1, title};
  void* host = qx_driver_start(-1, "", 16 << 20, nullptr, nullptr, nullptr, nullptr, &start);
  qx_driver_setexternplugin(host);
  qx_sys_install();
  qx_sys_setdebugmode(0);
  qx_sys_forcetimer(1000.0f / 30);
  qx_screen_install();
  qx_screen_setmode(640, 480, 16, -1, "");
  qx_eng3d_install(0x10, 0);
  qx_eng3d_setclipping(0, 639, 0, 479, 32767);
  qx_eng3d_setbackgroundcolor(0, 0, 0);
}

inline void qx_worlddemo_stopengine() {
  qx_eng3d_uninstall();
  qx_screen_uninstall();
  qx_driver_stop(qx_driver_getexternplugin(), 0);
}

// The world made ready to draw: its doorway locked, installed with its
// materials.
inline void qx_worlddemo_ready(qx_tworld3d* w) {
  qx_worlddemo_lock(w);
  qx_world3d_install(w);
  qx_world3d_installmaterial3d(w);
}

// The world built, saved to the path and read back from it, ready to draw;
// null when it did not go through the file.
inline qx_tworld3d* qx_worlddemo_open(const char* path) {
  qx_tworld3d* built = qx_worlddemo_build();
  const int32_t saved = qx_world3d_save(built, path, nullptr);
  qx_world3d_free(built);
  qx_tworld3d* w = saved == 0 ? qx_world3d_load(path, nullptr) : nullptr;
  if (w) qx_worlddemo_ready(w);
  return w;
}

inline void qx_worlddemo_close(qx_tworld3d* w) {
  qx_world3d_uninstallmaterial3d(w);
  qx_world3d_uninstall(w);
  qx_world3d_free(w);
}
