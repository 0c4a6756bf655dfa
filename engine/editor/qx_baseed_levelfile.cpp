// qx_baseed_levelfile: the level file commands: new, name, load, safe load,
// save, save as, merge and close. Each takes the level being edited; those
// that replace it return the new one for the caller to store, and all of
// them keep basefilename up to date.
//
// Load and safe load ask for the file before they let go of the level they
// were given, and free it only once the new one has loaded: a cancelled
// dialog or a file that does not load gives the given level back untouched
// (the caller stores the result either way, so the unsaved level survives).
// A file that does not load is said with the file and why, noted for the
// box the editor mode shows after the command.
//
// A level that replaces the one being edited (new, loaded, closed) is not
// the level a project's key lists: listedfilename is emptied with it.
//
// basefilename is kept whole (from the root): the file selector leaves
// wherever the user went current, and the project commands change folders,
// so a name relative to the folder of the moment would later name another
// file.
#include <cstring>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_file.h"
#include "qx_kesread.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_baseed);
constexpr char kFilter[] = "bse";

// The file the user picks; false when the selector was cancelled.
bool choose(const char* title, char* path) {
  path[0] = 0;
  qx_winbox_fileselect(title, kFilter, path, -1, -1);
  return path[0] != 0;
}

// The level check and the world check a level gets before it is edited.
void repair(qx_tbase* level) {
  qx_base_check(level);
  qx_world3d_check(qx_base_getworld3d(level));
}

// Load and safe load. Null when the load failed (nothing changed then;
// the file and why said).
qx_tbase* loadchosen(const char* path, bool safe) {
  if (safe) {
    const uint32_t shortages = qx_lowmem_getnbshortage();
    int32_t handle = -1;
    qx_file_open(path, &handle, QX_FILE_READ);
    qx_tfileowner owned(handle);
    bool failed = qx_file_lasterror() != 0;
    if (handle >= 0) qx_file_close(handle);
    if (failed) {
      qx_file_reportread("qx_base_load", path, 1, 0, qx_kes_bindreads<qx_base_load>.content, shortages);
      return nullptr;
    }
  }
  qx_tbase* loaded = QX_KES_READSAID(qx_base_load, path);
  if (!loaded) return nullptr;
  repair(loaded);
  if (safe) {
    // Nothing of the level's own scripts may run once it is installed.
    int32_t size = 0;
    void* program = nullptr;
    qx_base_getkez(loaded, &size, &program);
    qx_base_setkez(loaded, 0, nullptr);
    if (program) qx_mem_dealloc(program, kSource, __LINE__);
  }
  return loaded;
}

qx_tbase* load(qx_tbase* level, bool safe) {
  char path[512];
  if (!choose("Load base", path)) return level;
  qx_tbase* loaded = loadchosen(path, safe);
  if (!loaded) return level;
  if (level) qx_base_free(level);
  qx_file_getfullname(qx_baseed_getstate()->basefilename, path);
  qx_baseed_getstate()->listedfilename[0] = 0;
  qx_baseed_resetview();
  // The project tree lists the new level's objects in name order.
  qx_baseed_update(loaded);
  qx_baseed_keepreadlevel(loaded, qx_baseed_getstate()->basefilename);
  return loaded;
}

int32_t saveunder(qx_tbase* level, const char* path) {
  qx_base_check(level);
  return qx_base_save(level, path);
}

}  // namespace

qx_tbase* qx_baseed_newbase(qx_tbase* level) {
  if (level) {
    qx_base_free(level);
    qx_baseed_getstate()->basefilename[0] = 0;
  }
  qx_baseed_getstate()->listedfilename[0] = 0;
  qx_tbase* made = qx_base_new();
  qx_base_insertworld3d(made, qx_world3d_createemptyworld3d());
  return made;
}

void qx_baseed_setbasename(qx_tbase* level) {
  if (!level) return;
  char name[512];
  qx_str_copy(name, qx_base_getname(level));
  qx_winbox_stringmodify("Base name", name, -1, -1);
  qx_base_setname(level, name);
}

qx_tbase* qx_baseed_loadbase(qx_tbase* level) { return load(level, false); }
qx_tbase* qx_baseed_safeloadbase(qx_tbase* level) { return load(level, true); }

void qx_baseed_saveasbase(qx_tbase* level) {
  char* name = qx_baseed_getstate()->basefilename;
  char before[512];
  qx_str_copy(before, name);
  if (!level || !qx_baseed_namebase(level)) return;
  // A name that cannot be written is not the level's file: the one that
  // held it before (or none) stays its file, so that the next save does
  // not take the unwritten name for a saved level.
  if (saveunder(level, name) != 0) qx_str_copy(name, before);
}

int32_t qx_baseed_namebase(qx_tbase* level) {
  char path[512];
  if (!level || !choose("Save base", path)) return 0;
  qx_file_getfullname(qx_baseed_getstate()->basefilename, path);
  return 1;
}

void qx_baseed_savebase(qx_tbase* level) {
  if (!level) return;
  const char* name = qx_baseed_getstate()->basefilename;
  if (qx_file_getsize(name) <= 0) {
    qx_baseed_saveasbase(level);
    return;
  }
  char backup[512];
  qx_str_copy(backup, name);
  qx_str_append(backup, ".bak");
  qx_file_copy(name, backup);
  saveunder(level, name);
}

void qx_baseed_mergebase(qx_tbase* level) {
  if (!level) return;
  char path[512];
  if (!choose("Select base", path)) return;
  qx_tbase* other = QX_KES_READSAID(qx_base_load, path);
  if (!other) return;
  qx_base_merge(level, other);
  qx_base_free(other);
}

void qx_baseed_closebase(qx_tbase* level) {
  if (!level) return;
  qx_base_free(level);
  qx_baseed_getstate()->basefilename[0] = 0;
  qx_baseed_getstate()->listedfilename[0] = 0;
}
