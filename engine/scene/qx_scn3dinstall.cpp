// qx_scn3d: a scene's install and uninstall. Install makes the scene ready
// to display: the lit colours back to the sources, the object flags the
// display reads (texture sequences, static and fast geometry), the
// unchanging objects handed once to a 3D plug-in that keeps them, the
// materials to the renderer and the rings of texture-sequence slots.
// Uninstall takes back what the renderer holds.
#include <cstdio>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_material3d.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"

namespace {

constexpr int32_t kzbuffer = 0x100;     // pipeline flag: the plug-in keeps a depth buffer
constexpr int32_t kstaticgeom = 0x200;  // pipeline flag: the plug-in keeps static geometry
constexpr int32_t ksequence = 4;        // material animation: a ring of slots
constexpr int32_t kmaxshader = 25;      // the last shader a plug-in draws without the face pipeline
constexpr uint32_t kinstalled =
    QX_OBJ3D_ANIMTEXTURE | QX_OBJ3D_STATICGEOM | QX_OBJ3D_DYNAMICGEOM | QX_OBJ3D_FASTGEOM;
constexpr uint32_t keffects = QX_OBJ3D_ENVLIGHT | QX_OBJ3D_ENVMAP | QX_OBJ3D_REFMAP | QX_OBJ3D_MIRRORMAP;

// The slot of a face's channel; null for an index outside the slots.
qx_tmaterial3d* slotof(qx_tscn3d* s, int32_t index) {
  return index >= 0 && index < s->materialcount ? &s->materials[index] : nullptr;
}

int32_t channels(const qx_tobj3dface& f) { return f.channelcount > 4 ? 4 : f.channelcount; }

// Whether a face of the object uses a slot of a texture-sequence ring. Every
// face is scanned, so that every object the texture step must advance is
// flagged.
bool usessequence(qx_tscn3d* s, const qx_tobj3d* o) {
  for (int32_t f = 0; f < o->facecount; ++f) {
    const qx_tobj3dface& face = o->faces[f];
    for (int32_t c = channels(face) - 1; c >= 0; --c) {
      const qx_tmaterial3d* m = slotof(s, face.material[c]);
      if (m && m->animation == ksequence && m->nextframe != -1) return true;
    }
  }
  return false;
}

// Whether every face is unsorted, of shaders up to 25 and unanimated
// materials (and of one channel when asked).
bool plainfaces(qx_tscn3d* s, const qx_tobj3d* o, bool onechannel) {
  for (int32_t f = 0; f < o->facecount; ++f) {
    const qx_tobj3dface& face = o->faces[f];
    if ((face.flags & 0x2) || (onechannel && face.channelcount != 1)) return false;
    for (int32_t c = 0; c < channels(face); ++c) {
      if (face.shader[c] > kmaxshader) return false;
      qx_tmaterial3d* m = slotof(s, face.material[c]);
      if (m && qx_material3d_isanimationenabled(m)) return false;
    }
  }
  return true;
}

// Links every type-4 slot named like a bitmap to the slots named after it
// with 0, 1, 2, ... into a ring.
void buildrings(qx_tscn3d* s) {
  for (int32_t i = 0; i < s->materialcount; ++i) s->materials[i].nextframe = -1, s->materials[i].handle3dindex = i;
  for (int32_t i = 0; i < s->materialcount; ++i) {
    qx_tmaterial3d& first = s->materials[i];
    if (first.nextframe != -1 || first.animation != ksequence || !first.bitmap) continue;
    int32_t last = i;
    // Each name found is a different slot, so the chain ends within the slots.
    for (int32_t j = 0; j < s->materialcount; ++j) {
      char name[544];
      std::snprintf(name, sizeof name, "%s%d", qx_bitmap_getname(first.bitmap), j);
      qx_tmaterial3d* next = qx_scn3d_getnamedmaterial3d(s, name);
      if (!next) break;
      const int32_t index = static_cast<int32_t>(next - s->materials);
      s->materials[last].nextframe = index;
      last = index;
    }
    if (last != i) s->materials[last].nextframe = i;
  }
}

}  // namespace

void qx_scn3d_classifystaticgeom(qx_tscn3d* scene) {
  if (!scene) return;
  for (int32_t k = 0; k < scene->objectcount; ++k) {
    qx_tobj3d* o = scene->objects[k];
    if (!(o->flags & (QX_OBJ3D_SPRITE | keffects)) && o->morphpointcount <= 0 && plainfaces(scene, o, false))
      o->flags |= QX_OBJ3D_STATICGEOM;
  }
}

void qx_scn3d_classifyfastgeom(qx_tscn3d* scene) {
  if (!scene) return;
  for (int32_t k = 0; k < scene->objectcount; ++k) {
    qx_tobj3d* o = scene->objects[k];
    if (plainfaces(scene, o, true)) o->flags |= QX_OBJ3D_FASTGEOM;
  }
}

void qx_scn3d_install(qx_tscn3d* scene) {
  if (!scene) return;
  scene->envlightr = scene->envlightg = scene->envlightb = 255.0f;
  for (int32_t k = 0; k < scene->objectcount; ++k) scene->objects[k]->flags |= QX_OBJ3D_DYNAMICLIT;
  qx_scn3d_resetenvlight(scene);
  for (int32_t k = 0; k < scene->objectcount; ++k) {
    qx_tobj3d* o = scene->objects[k];
    o->scene = scene;
    o->flags &= ~kinstalled;
    // The links as they stand before the rings are rebuilt below.
    if (usessequence(scene, o)) o->flags |= QX_OBJ3D_ANIMTEXTURE;
    for (int32_t n = 0; n < o->octree.nbnode; ++n) o->octree.node[n].flags &= ~1;
  }
  scene->staticgeom = nullptr;
  const int32_t pipeline = qx_eng3d_getflag();
  if ((pipeline & kstaticgeom) && !(scene->flags & QX_SCN3D_NOSTATICGEOM)) {
    qx_scn3d_classifystaticgeom(scene);
    scene->staticgeom = qx_driver_render3dloadstaticgeom(scene);
  }
  if (pipeline & kzbuffer) qx_scn3d_classifyfastgeom(scene);
  if (!(scene->flags & QX_SCN3D_KEEPMATERIALS))
    qx_material3d_render3dloadmaterial(scene->materialcount, scene->materials);
  buildrings(scene);
}

void qx_scn3d_uninstall(qx_tscn3d* scene) {
  if (!scene) return;
  if (!(scene->flags & QX_SCN3D_KEEPMATERIALS))
    qx_material3d_render3dunloadmaterial(scene->materialcount, scene->materials);
  if (!(qx_eng3d_getflag() & kstaticgeom)) return;
  uint32_t cleared = QX_OBJ3D_FASTGEOM;
  if (!(scene->flags & QX_SCN3D_NOSTATICGEOM)) {
    if (scene->staticgeom) qx_driver_render3dunloadstaticgeom(scene->staticgeom);
    scene->staticgeom = nullptr;
    cleared |= QX_OBJ3D_STATICGEOM;
  }
  for (int32_t k = 0; k < scene->objectcount; ++k) scene->objects[k]->flags &= ~cleared;
}
