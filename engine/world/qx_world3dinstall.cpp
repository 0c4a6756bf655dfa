// qx_world3dinstall: a world made ready for the renderer: its sector scenes
// with their materials left to the world, the world's material list handed
// over, and the scenes of installed skin levels listed so that they share
// the world's render handles.
#include <cstdint>

#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_material3d.h"
#include "qx_scn3d.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_world3d);
constexpr int32_t kstaticgeom = 0x200;  // pipeline flag: the plug-in keeps static geometry

// Every slot takes the render handle of the first world material holding
// the same bitmap record.
void takehandles(const qx_tworld3d* w, qx_tscn3d* scene) {
  if (!scene) return;
  for (int32_t i = 0; i < scene->materialcount; ++i) {
    qx_tmaterial3d& slot = scene->materials[i];
    for (int32_t m = 0; m < w->materialcount; ++m)
      if (w->materials[m].bitmap == slot.bitmap) {
        slot.handle3dindex = w->materials[m].handle3dindex;
        slot.handle3d = w->materials[m].handle3d;
        break;
      }
  }
}

}  // namespace

void qx_world3d_install(qx_tworld3d* world) {
  if (!world) return;
  if (!world->skinscenes) world->skinscenes = qx_xarray_newarray(sizeof(qx_tscn3d*), kSource, __LINE__);
  for (int32_t i = 0; i < world->sectorcount; ++i)
    if (world->sectors[i].scene) world->sectors[i].scene->flags = QX_SCN3D_KEEPMATERIALS;
}

void qx_world3d_uninstall(qx_tworld3d* world) {
  if (!world) return;
  for (int32_t i = 0; i < world->sectorcount; ++i)
    if (world->sectors[i].scene) world->sectors[i].scene->flags = 0;
  if (world->skinscenes) qx_xarray_free(world->skinscenes, kSource, __LINE__);
  world->skinscenes = nullptr;
}

void qx_world3d_installmaterial3d(qx_tworld3d* world) {
  if (!world) return;
  qx_material3d_render3dloadmaterial(world->materialcount, world->materials);
  for (int32_t i = 0; i < world->sectorcount; ++i) takehandles(world, world->sectors[i].scene);
  if (!world->skinscenes) return;
  for (int32_t i = 0; i < qx_xarray_getnbcell(world->skinscenes); ++i) {
    auto* cell = static_cast<qx_tscn3d**>(qx_xarray_getcell(world->skinscenes, i, 0));
    if (cell) takehandles(world, *cell);
  }
}

void qx_world3d_uninstallmaterial3d(qx_tworld3d* world) {
  if (!world) return;
  qx_material3d_render3dunloadmaterial(world->materialcount, world->materials);
}

int32_t qx_world3d_installskinscn3d(qx_tworld3d* world, qx_tscn3d* scene, int32_t welded) {
  if (!world || !scene) return 0;
  if (!world->skinscenes) world->skinscenes = qx_xarray_newarray(sizeof(qx_tscn3d*), kSource, __LINE__);
  auto* cell = static_cast<qx_tscn3d**>(qx_xarray_insertcellfirst(world->skinscenes, kSource, __LINE__));
  if (cell) *cell = scene;
  // A welded level is drawn as the weld leaves its points each frame: no
  // static geometry for it.
  scene->flags = welded ? QX_SCN3D_KEEPMATERIALS | QX_SCN3D_NOSTATICGEOM : QX_SCN3D_KEEPMATERIALS;
  takehandles(world, scene);
  return 0;
}

void qx_world3d_uninstallskinscn3d(qx_tworld3d* world, qx_tscn3d* scene) {
  if (!world || !scene) return;
  if ((qx_eng3d_getflag() & kstaticgeom) && scene->staticgeom) {
    qx_driver_render3dunloadstaticgeom(scene->staticgeom);
    scene->staticgeom = nullptr;
  }
  scene->flags = 0;
}
