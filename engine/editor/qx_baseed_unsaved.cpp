// qx_baseed_unsaved: whether leaving now would lose work. What File > Exit
// offers to save, the project and its level, is written into memory as its
// save writes it and compared byte for byte with the file it would replace;
// a level that never had a file counts once it holds more than File > New
// base gives.
#include <cstdint>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_scn3d.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

// The memory file the writers are pointed at: no disk file is written.
constexpr char kscratch[] = "*qx_baseed_unsaved*";

// The bytes the writer puts in a file of that name (none when it wrote
// nothing).
template <class W>
std::vector<uint8_t> written(W write) {
  std::vector<uint8_t> bytes;
  if (!qx_filememory_directcreate(kscratch)) return bytes;
  write(kscratch);
  void* buffer = nullptr;
  int32_t size = 0;
  if (qx_filememory_getbuffer(kscratch, &buffer, &size) == 0 && buffer && size > 0) {
    const auto* from = static_cast<const uint8_t*>(buffer);
    bytes.assign(from, from + size);
  }
  qx_filememory_uninstall(kscratch);
  return bytes;
}

// Whether the file holds exactly these bytes.
bool holds(const char* path, const std::vector<uint8_t>& bytes) {
  if (!path[0] || bytes.empty() || qx_file_getsize(path) != static_cast<int32_t>(bytes.size())) return false;
  int32_t h = -1;
  qx_file_open(path, &h, QX_FILE_READ);
  qx_tfileowner owned(h);
  if (h < 0) return false;
  std::vector<uint8_t> read(bytes.size());
  const bool whole = qx_file_read(h, read.data(), static_cast<int32_t>(read.size())) == static_cast<int32_t>(read.size());
  qx_file_close(h);
  return whole && read == bytes;
}

std::vector<uint8_t> level(qx_tbase* base) {
  return written([base](const char* name) { qx_base_save(base, name); });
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
    if (!holds(s->projectfilename, written([](const char* name) { qx_baseed_saveproject(name); }))) return 1;
  }
  if (!s->base) return 0;
  if (!s->basefilename[0]) return holdswork(s->base) ? 1 : 0;
  return holds(s->basefilename, level(s->base)) ? 0 : 1;
}
