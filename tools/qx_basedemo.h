// qx_basedemo: the demo level, shared by its window probe and the level
// tests: the demo world (qx_worlddemo.h) with two walkers, each a skinned
// model of a body and a head playing a walking clip, casting shadows from
// one lamp, seen from the start of room 0. The level goes through a level
// file before it runs, and each frame is run by qx_base_manage.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_field.h"
#include "qx_obj3d.h"
#include "qx_plugin.h"
#include "qx_skin.h"
#include "qx_worlddemo.h"

inline constexpr int32_t qx_basedemo_frames = 24;
inline constexpr int32_t qx_basedemo_clip = 16;     // keys of the walking clip
inline constexpr float qx_basedemo_floor = qx_worlddemo_height - 2 * qx_worlddemo_wall;  // the floor's top (y down)

// The walkers' places at tick k: both in room 0, walking across it.
struct qx_basedemo_place {
  float x, y, z;
  int32_t ay;
};

inline qx_basedemo_place qx_basedemo_walker(int32_t which, int32_t k) {
  const float step = 2.0f * static_cast<float>(k);
  if (which == 0) return {-60.0f + step, qx_basedemo_floor, -40.0f, 2048};
  return {50.0f - step, qx_basedemo_floor, -75.0f, 6144};
}

// The camera: at the start of room 0, a little above the walkers, looking
// down the room along -z.
inline qx_worlddemo_pose qx_basedemo_camera() { return {0.0f, -10.0f, 60.0f, 8192 - 300, 0, 0}; }

// A key of a track: a position and a turn about x by angle units.
inline qx_tquatern qx_basedemo_key(float x, float y, float z, double angle) {
  const double half = angle * 3.14159265358979323846 / 8192.0;
  qx_tquatern q{};
  q.px = x, q.py = y, q.pz = z;
  q.qx = static_cast<float>(std::sin(half)), q.qw = static_cast<float>(std::cos(half));
  return q;
}

// A walker's body: a torso and a head in a colour of the walker's, and a
// clip where the torso bobs and both lean as a step swings them.
inline void qx_basedemo_body(qx_tscn3d* s, int32_t material) {
  qx_scn3d_createbox(s, "torso", 0, -18, 0, 9, 18, 5, material, 12, 255, 255, 255, 255);
  qx_scn3d_createbox(s, "head", 0, -44, 0, 6, 6, 6, material, 12, 255, 255, 255, 255);
}

inline qx_tskin* qx_basedemo_skin(qx_tworld3d* w, const char* picture, uint32_t tint) {
  qx_tscn3d* s = qx_scn3d_new();
  const int32_t material = qx_scn3d_insertmaterial3d(
      s, qx_worlddemo_picture(picture, [tint](int32_t x, int32_t y) { return (x / 4 + y / 4) % 2 ? tint : (tint / 2) & 0x7f7f7fu; }));
  qx_basedemo_body(s, material);
  qx_tskin* skin = qx_skin_new();
  qx_skin_setscn3d(w, skin, s);
  qx_tscn3d* clip = qx_scn3d_new();
  qx_basedemo_body(clip, 0);
  for (int32_t k = 0; k < qx_basedemo_clip; ++k) {
    const double swing = 300.0 * std::sin(k * 2 * 3.14159265358979323846 / qx_basedemo_clip);
    const float bob = static_cast<float>(2.0 * std::fabs(std::sin(k * 3.14159265358979323846 / qx_basedemo_clip * 2)));
    qx_tquatern torso = qx_basedemo_key(0, -18 - bob, 0, swing);
    qx_tquatern head = qx_basedemo_key(0, -44 - bob, 0, -swing / 2);
    qx_obj3d_insertquaternanim(qx_scn3d_getnamedobj3d(clip, "torso"), k, &torso);
    qx_obj3d_insertquaternanim(qx_scn3d_getnamedobj3d(clip, "head"), k, &head);
  }
  qx_skin_insertanim(skin, clip, "walk");
  qx_scn3d_free(clip);
  return skin;
}

// The level on the world (which it takes): the two walkers' models and
// actors, and the lamp.
inline qx_tbase* qx_basedemo_build(qx_tworld3d* w) {
  qx_tbase* b = qx_base_new();
  b->world = w;
  qx_world3d_setuserptr(w, b);
  qx_base_setname(b, "demo");
  const char* const names[2] = {"red", "blue"};
  const uint32_t tints[2] = {0xe04030, 0x3060e0};
  for (int32_t i = 0; i < 2; ++i) {
    qx_base_insertmodel(b, names[i]);
    qx_tmodel* m = &b->models[i];
    m->skin = qx_basedemo_skin(w, names[i], tints[i]);
    m->colheight = 50.0f, m->colradius = 10.0f;
    const qx_basedemo_place p = qx_basedemo_walker(i, 0);
    qx_base_insertactor(b, names[i], i, p.x, p.y, p.z, 0, p.ay, 0);
  }
  qx_base_insertlight(b, "lamp");
  qx_tlight* l = &b->lights[0];
  l->flags = QX_LIGHT_WORLD | QX_LIGHT_ACTOR | QX_LIGHT_SHADOW;
  l->radius = 600.0f;
  qx_light_setcolor(l, 255, 240, 200);
  qx_light_setfirstpos(l, 0.0f, -55.0f, -90.0f);
  return b;
}

// The frame the level drew, taken before it is presented (the level clears
// the back buffer after presenting).
inline std::vector<uint16_t>& qx_basedemo_shown() {
  static std::vector<uint16_t> words;
  return words;
}

inline int32_t qx_basedemo_take() {
  const auto* p = static_cast<const uint16_t*>(qx_screen_getbuffer());
  qx_basedemo_shown().assign(p, p + 640 * 480);
  return 0;
}

// Runs with shadows on: the settings the level reads at install.
inline qx_tfield* qx_basedemo_settings() {
  qx_tfield* f = qx_field_new();
  qx_field_insertkey(f, "morvatin_pack", "0", "");
  qx_field_insertkey(f, "render_shadow", "1", "");
  return f;
}

// The level built on the demo world, saved to the path and read back,
// installed with its walkers walking and casting shadows; null when it did
// not go through the file.
inline qx_tbase* qx_basedemo_open(const char* path) {
  qx_tbase* built = qx_basedemo_build(qx_worlddemo_build());
  const int32_t saved = qx_base_save(built, path);
  qx_base_free(built);
  qx_tbase* b = saved == 0 ? qx_base_load(path) : nullptr;
  if (!b) return nullptr;
  qx_worlddemo_lock(b->world);
  qx_base_install(b);
  for (int32_t i = 0; i < b->actorcount; ++i) b->actors[i].flags |= QX_ACTOR_SHADOW;
  qx_plugin_callbackinsert("qx_base_display2dcb", reinterpret_cast<void (*)()>(&qx_basedemo_take));
  return b;
}

// Tick k: the walkers placed, the camera set, one frame of the level.
inline void qx_basedemo_frame(qx_tbase* b, int32_t k) {
  for (int32_t i = 0; i < b->actorcount && i < 2; ++i) {
    const qx_basedemo_place p = qx_basedemo_walker(i, k);
    qx_tactor* a = &b->actors[i];
    a->x = p.x, a->y = p.y, a->z = p.z, a->ay = p.ay;
  }
  const qx_worlddemo_pose c = qx_basedemo_camera();
  qx_base_setcamerapos(b, c.x, c.y, c.z);
  qx_base_setcameraang(b, c.ax, c.ay, c.az);
  qx_base_manage(b);
}

// CRC-32 of the frame taken.
inline uint32_t qx_basedemo_crc() {
  const std::vector<uint16_t>& w = qx_basedemo_shown();
  uint32_t crc = 0xFFFFFFFFu;
  for (uint16_t v : w) crc = qx_sys_getcrc(qx_sys_getcrc(crc, v & 255), v >> 8);
  return ~crc;
}

inline void qx_basedemo_close(qx_tbase* b) {
  qx_plugin_callbackdelete(qx_plugin_callbackgetnamedfunction("qx_base_display2dcb"));
  qx_base_uninstall(b);
  qx_base_free(b);
}
