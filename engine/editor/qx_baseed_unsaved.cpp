// qx_baseed_unsaved: whether leaving now would lose work. What File > Exit
// offers to save, the project with its level and world-builder grid, is
// written into memory as its save writes it and compared byte for byte with
// the file it would replace (qx_filewritten); a level that never had a file
// counts once it holds more than File > New base gives.
//
// A file written by an earlier build may hold what this one no longer
// writes (the bits a frame's display set on scene objects): loaded and left
// alone, its project or level would still write other bytes. So each load
// also keeps what a save would have written of it then, with the bytes the
// file held: while the file still holds those bytes and a save would write
// the same as then, nothing was changed.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedbuilder.h"
#include "qx_baseedproject.h"
#include "qx_file.h"
#include "qx_filewritten.h"
#include "qx_mem.h"
#include "qx_scn3d.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_baseed);

// A file as the editor read it: its whole name, whether it was there and
// the bytes it held, and the bytes a save of what was read from it would
// have written.
struct asread {
  std::string file;
  bool there = false;
  std::vector<uint8_t> held, written;
};
asread Project, Level, Grid;

std::vector<uint8_t> level(qx_tbase* base) {
  return qx_filewritten_bytes([base](const char* name) { qx_base_save(base, name); });
}

// The project's bytes; its file is named relative to the working directory,
// as its save names it, which is left current.
std::vector<uint8_t> project() {
  qx_baseed_projectgotoworkingdirectory();
  return qx_filewritten_bytes([](const char* name) { qx_baseed_saveproject(name); });
}

// The world-builder grid as the project's save writes it (nothing without
// a builder).
std::vector<uint8_t> grid() {
  return qx_filewritten_bytes([](const char* name) { qx_baseed_callbuilder(&qx_tbaseedbuilder::save, name); });
}

// A file that cannot be read whole counts as not there.
void keep(asread& r, const char* file, std::vector<uint8_t> written) {
  r = {};
  if (!file || !file[0]) return;
  char full[512];
  qx_file_getfullname(full, file);
  r.file = full;
  r.written = std::move(written);
  int32_t size = 0;
  uint8_t* held = qx_baseed_readfile(file, &size);
  if (!held) return;
  r.there = true;
  r.held.assign(held, held + size);
  qx_mem_dealloc(held, kSource, __LINE__);
}

// Whether the bytes are what a save wrote, or what it would have written
// of the file as it was read and still is (still missing, for a file that
// was not there).
bool saved(const asread& r, const char* file, const std::vector<uint8_t>& bytes) {
  if (qx_filewritten_holds(file, bytes)) return true;
  char full[512];
  qx_file_getfullname(full, file);
  if (r.file.empty() || r.file != full || r.written != bytes) return false;
  return r.there ? qx_filewritten_holds(file, r.held) : qx_file_getsize(file) <= 0;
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

void qx_baseed_keepreadproject() {
  qx_tbaseedstate* s = qx_baseed_getstate();
  Project = Grid = {};
  if (!s->projectfield) return;
  // What a save writes once the editor mode's next pass has put the lists in
  // name order (qx_baseed_update); the order they have now is kept.
  const std::vector<qx_tbaseedbasic> basic(s->basic, s->basic + (s->basic ? s->nbbasic : 0));
  const std::vector<qx_tfield*> fields(s->field, s->field + (s->field ? s->nbfield : 0));
  const std::vector<qx_tgrapheditor*> graphs(s->grapheditor, s->grapheditor + (s->grapheditor ? s->nbgrapheditor : 0));
  qx_baseed_update(nullptr);
  std::vector<uint8_t> bytes = project();
  std::copy(basic.begin(), basic.end(), s->basic);
  std::copy(fields.begin(), fields.end(), s->field);
  std::copy(graphs.begin(), graphs.end(), s->grapheditor);
  keep(Project, s->projectfilename, std::move(bytes));
  keep(Grid, s->wbuilderfilename, grid());
}

void qx_baseed_keepreadlevel(qx_tbase* base, const char* file) {
  if (!base) {
    Level = {};
    return;
  }
  keep(Level, file, level(base));
}

int32_t qx_baseed_unsaved() {
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (s->projectfield && !saved(Project, s->projectfilename, project())) return 1;
  // The project's save writes the grid over its file too.
  if (s->projectfield && s->wbuilderfilename[0]) {
    const std::vector<uint8_t> bytes = grid();
    if (!bytes.empty() && !saved(Grid, s->wbuilderfilename, bytes)) return 1;
  }
  if (!s->base) return 0;
  if (!s->basefilename[0]) return holdswork(s->base) ? 1 : 0;
  return saved(Level, s->basefilename, level(s->base)) ? 0 : 1;
}
