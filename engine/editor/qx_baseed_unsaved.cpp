// qx_baseed_unsaved: whether leaving now would lose work. What File > Exit
// offers to save, the project and its level, is written into memory as its
// save writes it and compared byte for byte with the file it would replace
// (qx_filewritten); a level that never had a file counts once it holds more
// than File > New base gives.
#include <cstdint>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_filewritten.h"
#include "qx_scn3d.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

std::vector<uint8_t> level(qx_tbase* base) {
  return qx_filewritten_bytes([base](const char* name) { qx_base_save(base, name); });
}

// A level that never had a file holds work once it holds an object, or a
// world beyond the one empty sector File > New base gives it.
bool holdswork(const qx_tbase* base) {
  if (base->modelcount > 0 || base->actorcount > 0 || base->lightcount > 0 || base->shadowcount > 0 ||
      base->bitmapcount > 0 || base->pathcount > 0 || base->pathfindcount > 0 ||
      (base->eventboxes && qx_xarray_getnbcell(base->eventboxes) > 0))
    return true;
  const qx_tworld3d* w = base->world;
  if (!w || w->sectorcount == 0) return false;
  qx_tworld3d* empty = qx_world3d_createemptyworld3d();
  const int32_t materials = empty ? empty->materialcount : 0;
  qx_world3d_free(empty);
  if (w->materialcount > materials || w->sectorcount > 1) return true;
  const qx_tworld3dsector& sector = w->sectors[0];
  return sector.portalcount > 0 || (sector.occluders && qx_xarray_getnbcell(sector.occluders) > 0) ||
         (sector.scene && sector.scene->objectcount > 1);
}

}  // namespace

int32_t qx_baseed_unsaved() {
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (s->projectfield) {
    // Its file named relative to the working directory, as its save names it.
    qx_baseed_projectgotoworkingdirectory();
    const std::vector<uint8_t> project =
        qx_filewritten_bytes([](const char* name) { qx_baseed_saveproject(name); });
    if (!qx_filewritten_holds(s->projectfilename, project)) return 1;
  }
  if (!s->base) return 0;
  if (!s->basefilename[0]) return holdswork(s->base) ? 1 : 0;
  return qx_filewritten_holds(s->basefilename, level(s->base)) ? 0 : 1;
}
