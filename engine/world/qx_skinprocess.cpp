// qx_skinprocess: a skin posed in the world frame by frame, and its clips.
//
// A pose is placed by the scene's own fields (counter, camera position,
// camera matrix, scene matrix) and transformed by the scene module; the
// welds then glue the weld objects to the objects they were modelled
// against. Clips are windows on level 0's key tracks; every edit of those
// tracks may move their arrays, so an installed skin lends them to the
// lower levels again afterwards.
#include <cmath>
#include <cstring>

#include "qx_array.h"
#include "qx_eng3d.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_skin.h"
#include "qx_str.h"
#include "qx_types.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_skin);

// Where a pose is seen from: the world's camera, or the world origin
// (world-space positions: modes 0 and 3).
struct view {
  float x, y, z;
  qx_tmatrix matrix;
};

view worldview(qx_tworld3d* world, bool origin) {
  view v{};
  if (!origin) v.x = world->camerax, v.y = world->cameray, v.z = world->cameraz;
  v.matrix = world->matrix;
  return v;
}

void placefree(qx_tscn3d* t, const view& v, float x, float y, float z, const qx_tmatrix& r, int32_t counter) {
  t->count = counter;
  t->camerax = v.x - x, t->cameray = v.y - y, t->cameraz = v.z - z;
  t->matrix1 = v.matrix;
  t->matrix2 = r;
}

// The skin's scene s hung on object o of the parent scene p, the parent
// posed at counter; s's own counter is left to the caller.
void attach(qx_tscn3d* s, qx_tscn3d* p, qx_tobj3d* o, const view& v, float x, float y, float z, const qx_tmatrix& r,
            int32_t counter) {
  placefree(p, v, x, y, z, r, counter);
  qx_scn3d_updatematrix(p);
  s->matrix1 = v.matrix;
  s->matrix2 = r;
  const float* m = r.m;
  s->camerax = (v.x - x) - (m[0] * o->x + m[1] * o->y + m[2] * o->z);
  s->cameray = (v.y - y) - (m[3] * o->x + m[4] * o->y + m[5] * o->z);
  s->cameraz = (v.z - z) - (m[6] * o->x + m[7] * o->y + m[8] * o->z);
  if (o->keycount != 0) {
    qx_tmatrix local = o->localmatrix, placed = r;
    qx_eng3d_mulmatrix(&local, &placed, &s->matrix2);
  }
}

qx_tobj3d* object(qx_tscn3d* scene, int32_t index) {
  return index >= 0 && index < scene->objectcount ? scene->objects[index] : nullptr;
}

// One step of the weld passes on one array of three floats per point.
void glue(float* a, float* b, bool average) {
  for (int32_t c = 0; c < 3; ++c) {
    if (average) a[c] = (a[c] + b[c]) * 0.5f;
    b[c] = a[c];
  }
}

void weld(qx_tskin* skin, int32_t level, bool projected) {
  qx_tscn3d* scene = skin->scene[level];
  for (int32_t pass = 0; pass < 3; ++pass) {
    const bool average = pass < 2;
    for (int32_t k = 0; k < skin->weldcount[level]; ++k) {
      const qx_tskinweld& w = skin->welds[level][k];
      qx_tobj3d* a = object(scene, w.srcobj);
      qx_tobj3d* b = object(scene, w.dstobj);
      if (!a || !b || !a->transformed || !b->transformed) continue;
      const bool normals = a->tnormals && b->tnormals && a->normalcount == a->pointcount &&
                           b->normalcount == b->pointcount;
      const bool screen = projected && a->projected && b->projected;
      const int32_t links = qx_xarray_getnbcell(w.links);
      for (int32_t i = 0; i < links; ++i) {
        const auto* l = static_cast<const qx_tskinlink*>(qx_xarray_getcell(w.links, i, 0));
        // Links are clamped when made; objects may have changed since.
        if (l->src < 0 || l->src >= a->pointcount || l->dst < 0 || l->dst >= b->pointcount) continue;
        glue(a->transformed + 3 * l->src, b->transformed + 3 * l->dst, average);
        if (normals) glue(a->tnormals + 3 * l->src, b->tnormals + 3 * l->dst, average);
        if (screen) glue(a->projected + 3 * l->src, b->projected + 3 * l->dst, average);
      }
    }
  }
}

bool validclip(qx_tskin* skin, int32_t clip) { return skin && clip >= 0 && clip < skin->animcount; }

void restart(qx_tskin* skin) {
  int32_t start = 0;
  for (int32_t k = 0; k < skin->animcount; ++k) {
    skin->anims[k].start = start;
    start += skin->anims[k].size;
  }
}

void copyname(char* out, const char* name) {
  std::memset(out, 0, 512);
  if (name) std::strncpy(out, name, 511);
}

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startswith(const char* name, const char* prefix) {
  for (int32_t k = 0; prefix[k]; ++k)
    if (fold(name[k]) != prefix[k]) return false;
  return true;
}

// Drops the level-0 prefixes of an animation scene's object names; with
// speeds, a key-track object silences the morph speed and a morph object
// the key speed, as the clip then animates by the other.
void dropprefixes(qx_tscn3d* level0, qx_tscn3d* scene, bool speeds) {
  for (int32_t k = 0; k < scene->objectcount; ++k) {
    qx_tobj3d* o = scene->objects[k];
    const bool keys = startswith(o->name, "lvod0_") || startswith(o->name, "weld0_");
    const bool morph = startswith(o->name, "mrph0_");
    if (!keys && !morph) continue;
    char name[128];
    std::strcpy(name, o->name + 6);
    qx_obj3d_setname(o, name);
    if (speeds && keys) level0->morphspeed = 0;
    if (speeds && morph) level0->quaternspeed = 0;
  }
}

uint32_t speedof(qx_tscn3d* scene) {
  if (!scene) return 0;
  return static_cast<uint32_t>(scene->quaternspeed ? scene->quaternspeed : scene->morphspeed);
}

// Key p-1 of the track becomes the mean of keys p-1 and p, or key p.
void halvekey(qx_tquatern* keys, int32_t count, int32_t p, bool copy) {
  if (!keys || p < 1 || p >= count) return;
  float a[8], b[8];
  std::memcpy(a, &keys[p - 1], sizeof a);
  std::memcpy(b, &keys[p], sizeof b);
  for (int32_t c = 0; c < 8; ++c) a[c] = copy ? b[c] : (a[c] + b[c]) * 0.5f;
  std::memcpy(&keys[p - 1], a, sizeof a);
}

void halveframe(float* frames, int32_t cells, int32_t points, int32_t p, bool copy) {
  if (!frames || points <= 0 || p < 1) return;
  if (static_cast<int64_t>(p + 1) * points > cells) return;
  float* before = frames + static_cast<int64_t>(p - 1) * points * 3;
  const float* at = frames + static_cast<int64_t>(p) * points * 3;
  for (int64_t i = 0; i < static_cast<int64_t>(points) * 3; ++i) before[i] = copy ? at[i] : (before[i] + at[i]) * 0.5f;
}

}  // namespace

// ---- Processing ----

void qx_skin_placementmatrix(int32_t a, int32_t b, int32_t c, qx_tmatrix* r) {
  if (!r) return;
  const float ca = qx_eng3d_getfcos(a & 0x1FFF), sa = qx_eng3d_getfsin(a & 0x1FFF);
  const float cb = qx_eng3d_getfcos(b & 0x1FFF), sb = qx_eng3d_getfsin(b & 0x1FFF);
  const float cc = qx_eng3d_getfcos(c & 0x1FFF), sc = qx_eng3d_getfsin(c & 0x1FFF);
  r->m[0] = cb * cc;
  r->m[1] = sc * ca * cb + sb * sa;
  r->m[2] = sc * sa * cb - sb * ca;
  r->m[3] = -sc;
  r->m[4] = cc * ca;
  r->m[5] = cc * sa;
  r->m[6] = sb * cc;
  r->m[7] = sc * ca * sb - cb * sa;
  r->m[8] = sc * sa * sb + cb * ca;
}

int32_t qx_skin_process(qx_tskin* skin, qx_tworld3d* world, int32_t level, float x, float y, float z, int32_t a,
                        int32_t b, int32_t c, qx_tskin* parent, int32_t parentlevel, qx_tobj3d* parentobject,
                        int32_t counter, int32_t blendcounter, float blend, int32_t mode) {
  if (!skin || !world || level < 0 || level > 2 || !skin->scene[level]) return 0;
  qx_tscn3d* s = skin->scene[level];
  if (mode == 6) {
    qx_scn3d_displaytransform(s);
    return 0;
  }
  // The parent's scene: required by modes 4 and 5; mode 3 hangs on it when
  // given and otherwise places the skin free as mode 0 does.
  qx_tscn3d* p = nullptr;
  if (mode >= 3 && mode <= 5 && parent && parentobject && parentlevel >= 0 && parentlevel <= 2)
    p = parent->scene[parentlevel];
  if ((mode == 4 || mode == 5) && !p) return 0;
  if (mode == 3 && parent && !p) return 0;
  const bool worldspace = mode == 0 || mode == 3;
  const view v = worldview(world, worldspace);
  qx_tmatrix r;
  qx_skin_placementmatrix(a, b, c, &r);
  const bool welded = skin->weldcount[level] > 0;
  if (!(blend >= 1.0f)) {
    // From the pose at blendcounter towards the pose at counter.
    if (mode == 1 || mode == 2) {
      placefree(s, v, x, y, z, r, blendcounter);
      qx_scn3d_transform2d(s);
      s->count = counter;
      qx_scn3d_blend2d(s, blendcounter, blend, 4);
    } else if (mode == 0 || (mode == 3 && !p)) {
      placefree(s, v, x, y, z, r, blendcounter);
      qx_scn3d_transform3d(s);
      s->count = counter;
      qx_scn3d_blend3d(s, blendcounter, blend, 4);
    } else if (mode >= 3 && mode <= 5) {
      attach(s, p, parentobject, v, x, y, z, r, blendcounter);
      if (mode == 3)
        qx_scn3d_transform3d(s);
      else
        qx_scn3d_transform2d(s);
      attach(s, p, parentobject, v, x, y, z, r, counter);
      s->count = counter;
      if (mode == 3)
        qx_scn3d_blend3d(s, counter, blend, 4);
      else
        qx_scn3d_blend2d(s, counter, blend, 4);
    }
  } else if (mode == 1 || mode == 2) {
    placefree(s, v, x, y, z, r, counter);
    // Without welds a drawn pose is final as the display transforms it.
    if (mode == 2 && !welded) {
      qx_scn3d_display(s);
      return 0;
    }
    qx_scn3d_transform2d(s);
  } else if (mode == 0 || (mode == 3 && !p)) {
    placefree(s, v, x, y, z, r, counter);
    qx_scn3d_transform3d(s);
  } else if (mode >= 3 && mode <= 5) {
    attach(s, p, parentobject, v, x, y, z, r, counter);
    s->count = counter;
    if (mode == 3) {
      qx_scn3d_transform3d(s);
    } else {
      if (mode == 5 && !welded) {
        qx_scn3d_display(s);
        return 0;
      }
      qx_scn3d_transform2d(s);
    }
  }
  if (welded) weld(skin, level, mode == 1 || mode == 2 || mode == 4 || mode == 5);
  if (mode == 2 || mode == 5) qx_scn3d_displaytransform(s);
  return 0;
}

// ---- Clips ----

int32_t qx_skin_insertanim(qx_tskin* skin, qx_tscn3d* scene, const char* name) {
  if (!skin || !scene || !skin->scene[0]) return 0;
  qx_tscn3d* top = skin->scene[0];
  dropprefixes(top, scene, true);
  qx_scn3d_insertanim(top, top->maxanim, scene);
  auto* clip = static_cast<qx_tskinanim*>(qx_array_insertcellend(
      &skin->animcount, reinterpret_cast<void**>(&skin->anims), sizeof(qx_tskinanim), kSource, __LINE__));
  if (clip) {
    copyname(clip->name, name);
    clip->blend = 0;
    clip->blendanim = -1;
    clip->size = scene->maxanim;
    clip->event = clip->size / 2;
  }
  restart(skin);
  qx_skin_relend(skin);
  return 0;
}

int32_t qx_skin_replaceanim(qx_tskin* skin, int32_t clip, qx_tscn3d* scene, const char* name) {
  if (!validclip(skin, clip) || !scene || !skin->scene[0]) return 0;
  qx_tscn3d* top = skin->scene[0];
  qx_tskinanim& a = skin->anims[clip];
  dropprefixes(top, scene, false);
  qx_scn3d_deleteanim(top, a.start, a.size);
  qx_scn3d_insertanim(top, a.start, scene);
  copyname(a.name, name);
  a.size = scene->maxanim;
  a.event = a.size / 2;
  restart(skin);
  qx_skin_relend(skin);
  return 0;
}

int32_t qx_skin_deleteanim(qx_tskin* skin, int32_t clip) {
  if (!validclip(skin, clip)) return 0;
  if (skin->scene[0]) qx_scn3d_deleteanim(skin->scene[0], skin->anims[clip].start, skin->anims[clip].size);
  qx_array_deletecell(&skin->animcount, reinterpret_cast<void**>(&skin->anims), sizeof(qx_tskinanim), clip, kSource,
                      __LINE__);
  for (int32_t k = 0; k < skin->animcount; ++k) {
    int32_t& next = skin->anims[k].blendanim;
    if (next == clip)
      next = -1;
    else if (next > clip)
      --next;
  }
  restart(skin);
  qx_skin_relend(skin);
  return 0;
}

int32_t qx_skin_optimizeanim(qx_tskin* skin, int32_t clip) {
  if (!validclip(skin, clip) || !skin->scene[0]) return 0;
  qx_tscn3d* top = skin->scene[0];
  qx_tskinanim& a = skin->anims[clip];
  // Only a clip whose keys level 0 holds: a clip read from a file may
  // claim more, and each halving step deletes one key.
  if (a.size <= 2 || a.start < 0 || static_cast<int64_t>(a.start) + a.size > top->maxanim) return 0;
  const int32_t half = a.size / 2;
  a.event /= 2;
  for (int32_t k = 1; k <= half; ++k) {
    const int32_t p = a.start + k;
    if (k != 1) {
      // An odd run's last pair keeps its later key, so the clip's last key survives.
      const bool copy = (a.size % 2) == 1 && k == a.size - 1;
      halvekey(top->camerakeys, top->camerakeycount, p, copy);
      for (int32_t i = 0; i < top->objectcount; ++i) {
        qx_tobj3d* o = top->objects[i];
        halvekey(o->keys, o->keycount, p, copy);
        if (p < o->morphcount) {
          halveframe(o->morphpoints, o->morphpointcount, o->pointcount, p, copy);
          halveframe(o->morphnormals, o->morphnormalcount, o->pointcount, p, copy);
        }
      }
    }
    qx_scn3d_deleteanim(top, p, 1);
    a.size -= 1;
  }
  restart(skin);
  qx_skin_relend(skin);
  return 0;
}

int32_t qx_skin_initanim(qx_tskin* skin, int32_t clip) {
  if (!validclip(skin, clip) || !skin->scene[0]) return 0;
  const uint32_t speed = speedof(skin->scene[0]);
  if (!speed) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(skin->anims[clip].start) * 65536u / speed);
}

int32_t qx_skin_updateanim(qx_tskin* skin, int32_t clip, int32_t previous, int32_t* counter) {
  if (!skin || skin->animcount <= 0 || !counter) return 0;
  if (!validclip(skin, clip)) clip = 0;
  const qx_tskinanim& a = skin->anims[clip];
  // A skin without a level 0 has no speed: its counters read as key 0.
  const uint32_t speed = speedof(skin->scene[0]);
  const int64_t before = speed ? static_cast<uint32_t>(previous) * speed / 256u : 0;
  int64_t at = speed ? static_cast<uint32_t>(*counter) * speed / 256u : 0;
  const int64_t first = static_cast<int64_t>(a.start) * 256;
  const int64_t length = (static_cast<int64_t>(a.size) - 1) * 256;
  const int64_t event = first + static_cast<int64_t>(a.event) * 256;
  int32_t state = 0;
  if (at < first) {
    at = first;
  } else if (at < first + length) {
    state = before < event && event <= at ? 2 : 0;
  } else {
    at = length > 0 ? first + (at - first) % length : first;
    state = at >= event ? 6 : 4;
  }
  *counter = speed ? static_cast<int32_t>(static_cast<uint32_t>(at) * 256u / speed) : 0;
  return state;
}

float qx_skin_initanimblend(qx_tskin* skin, int32_t clip, int32_t next) {
  if (!validclip(skin, clip) || !validclip(skin, next)) return 0.0f;
  const int32_t i = skin->anims[clip].blend, j = skin->anims[next].blend;
  if (i == 3 || j == 3) return 1.0f;
  if (i == 2 || j == 2) return 0.75f;
  if (i == 1 || j == 1) return 0.5f;
  return 0.0f;
}

int32_t qx_skin_initanimblendanim(qx_tskin* skin, int32_t clip, int32_t next) {
  if (validclip(skin, clip) && validclip(skin, next) && skin->anims[next].blendanim != -1)
    return skin->anims[next].blendanim;
  return clip;
}

int32_t qx_skin_getnbanim(qx_tskin* skin) { return skin ? skin->animcount : 0; }

int32_t qx_skin_getnamedanim(qx_tskin* skin, const char* name) {
  if (!skin || !name) return -1;
  for (int32_t k = 0; k < skin->animcount; ++k)
    if (qx_str_cmpcase(skin->anims[k].name, name) == 0) return k;
  return -1;
}

char* qx_skin_getanimname(qx_tskin* skin, int32_t clip) {
  return validclip(skin, clip) ? skin->anims[clip].name : nullptr;
}

int32_t qx_skin_setanimname(qx_tskin* skin, int32_t clip, const char* name) {
  if (validclip(skin, clip)) copyname(skin->anims[clip].name, name);
  return 0;
}

int32_t qx_skin_getanimstart(qx_tskin* skin, int32_t clip) { return validclip(skin, clip) ? skin->anims[clip].start : 0; }
int32_t qx_skin_getanimsize(qx_tskin* skin, int32_t clip) { return validclip(skin, clip) ? skin->anims[clip].size : 0; }
int32_t qx_skin_getanimevent(qx_tskin* skin, int32_t clip) { return validclip(skin, clip) ? skin->anims[clip].event : 0; }
int32_t qx_skin_getanimblend(qx_tskin* skin, int32_t clip) { return validclip(skin, clip) ? skin->anims[clip].blend : 0; }

int32_t qx_skin_getanimblendanim(qx_tskin* skin, int32_t clip) {
  return validclip(skin, clip) ? skin->anims[clip].blendanim : -1;
}

int32_t qx_skin_setanimevent(qx_tskin* skin, int32_t clip, int32_t event) {
  if (validclip(skin, clip) && event >= 0 && event < skin->anims[clip].size) skin->anims[clip].event = event;
  return 0;
}

int32_t qx_skin_setanimblend(qx_tskin* skin, int32_t clip, int32_t blend) {
  if (validclip(skin, clip)) skin->anims[clip].blend = blend;
  return 0;
}

int32_t qx_skin_setanimblendanim(qx_tskin* skin, int32_t clip, int32_t blendanim) {
  if (!validclip(skin, clip)) return 0;
  skin->anims[clip].blendanim = blendanim >= -1 && blendanim < skin->animcount ? blendanim : -1;
  return 0;
}
