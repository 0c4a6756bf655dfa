// qx_fuzz_importer: the scene importers' fuzz targets share this: the input
// as a memory file of the reader's extension, and the conversion with the
// costly optional steps off (welding, polygon merging, octrees, baked light
// beyond the omni lights) and nothing saved.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qx_field.h"
#include "qx_filememory.h"
#include "qx_importer3d.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_xarray.h"

inline void qx_fuzz_importerquiet(qx_timporter3d* d) {
  if (!d) return;
  qx_importer3d_scenesetwelding(d, 0);
  qx_importer3d_scenesetngonify(d, 0);
  qx_importer3d_scenesetoctree(d, 0);
  qx_importer3d_scenesetlightmap(d, 0);
  qx_importer3d_scenesetlightradiosity(d, 0);
  qx_importer3d_scenesetlightraytracing(d, 0);
  qx_importer3d_scenesettargetfile(d, "");
  qx_importer3d_scenesettargetworld3dfile(d, "");
  for (int32_t i = 0; i < qx_xarray_getnbcell(d->segments); i++)
    static_cast<qx_timporter3danimsegment*>(qx_xarray_getcell(d->segments, i, 0))->file[0] = 0;
  // Explodes split objects by every face: bounded, but not what a reader
  // fuzzer is after.
  for (int32_t i = 0; i < qx_xarray_getnbcell(d->objects); i++)
    static_cast<qx_timporter3dobj*>(qx_xarray_getcell(d->objects, i, 0))->explode = 0;
}

// The settings a reader's own description starts from: every optional step
// off (missing keys read 0), no scaling, a welding size of 1.
inline void qx_fuzz_importersettings() {
  static qx_tfield* settings = [] {
    qx_tfield* f = qx_field_new();
    qx_field_insertkey(f, "importer_scale", "256", "");
    qx_field_insertkey(f, "importer_weldingsize", "256", "");
    qx_sys_setfield(f);
    return f;
  }();
  (void)settings;
}

// Runs read(name) on the bytes as the memory file name; frees the scene.
template <class F>
void qx_fuzz_importerfile(const char* name, const uint8_t* data, size_t size, F read) {
  qx_filememory_directinstall(name, data, static_cast<int32_t>(size));
  qx_scn3d_free(read(name));
  qx_filememory_uninstall(name);
}
