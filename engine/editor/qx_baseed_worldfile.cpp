// qx_baseed_worldfile: the world and scene file commands (build, load, save,
// convert, merge, import, export, close) and the scene and level
// fly-throughs.
//
// Load, import and build ask for the file before they let go of the object
// they were given and free it only once the new one has been read: a
// cancelled selector or a file that does not read gives the given object
// back and leaves its file name alone, so an unsaved world or scene is
// never lost to a mistaken click (the caller stores the result either way).
// A file that does not read is said with the file and why, noted for the
// box the editor mode shows after the command.
#include <cstring>

#include "qx_actor.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedbuilder.h"
#include "qx_baseedwork.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_file.h"
#include "qx_keyboard.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_morvatinrender.h"
#include "qx_mouse.h"
#include "qx_scn3d.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_baseed);
enum { kEscape = 27 };

// Scene formats by the file's extension (A to Z compared ignoring case).
enum format { kScn, kAxa, kObj, kRtg, kOther };

format formatof(const char* path) {
  char ext[512];
  qx_str_getfileextension(ext, path);
  qx_str_lcase(ext);
  if (qx_str_cmp(ext, "scn") == 0) return kScn;
  if (qx_str_cmp(ext, "axa") == 0) return kAxa;
  if (qx_str_cmp(ext, "obj") == 0) return kObj;
  if (qx_str_cmp(ext, "rtg") == 0) return kRtg;
  return kOther;
}

// The file the user picks; false when the selector was closed.
bool choose(const char* title, const char* filter, char* path) {
  path[0] = 0;
  qx_winbox_fileselect(title, filter, path, -1, -1);
  return path[0] != 0;
}

// What a file of each format that opens and gives no scene is not.
constexpr const char* kscenecontent[] = {"damaged or not a scene file", "damaged or not an AXA scene file",
                                         "damaged or not a Wavefront OBJ file", "damaged or not an RTG file",
                                         "not a scene file the editor reads (.scn, .axa, .obj, .rtg)"};

// The scene the file holds in the format; null when it gives none, said
// with the file and why under the command's name (the editor mode shows it
// in a box).
qx_tscn3d* readscene(const char* operation, const char* path, format f) {
  const uint32_t shortages = qx_lowmem_getnbshortage();
  qx_tscn3d* read = nullptr;
  switch (f) {
    case kScn: read = qx_scn3d_load(path); break;
    case kAxa: read = qx_baseed_callbuilder(&qx_tbaseedbuilder::importaxa, path); break;
    case kObj: read = qx_baseed_callbuilder(&qx_tbaseedbuilder::importobj, path); break;
    case kRtg: read = qx_baseed_callbuilder(&qx_tbaseedbuilder::importrtg, path); break;
    default: break;
  }
  if (!read) qx_file_reportread(operation, path, 1, 0, kscenecontent[f], shortages);
  return read;
}

// The world the file holds; null when it gives none, said as above.
qx_tworld3d* readworld(const char* operation, const char* path) {
  const uint32_t shortages = qx_lowmem_getnbshortage();
  qx_tworld3d* read = qx_world3d_load(path, nullptr);
  if (!read) qx_file_reportread(operation, path, 1, 0, qx_kes_bindreads<qx_world3d_load>.content, shortages);
  return read;
}

// Writes the scene in the format of its extension; false for a format the
// editor cannot write (the file is then left as it is).
bool writescene(qx_tscn3d* scene, const char* path) {
  switch (formatof(path)) {
    case kScn: qx_scn3d_save(scene, path); return true;
    case kAxa: qx_baseed_callbuilder(&qx_tbaseedbuilder::exportaxa, scene, path); return true;
    case kObj: qx_baseed_callbuilder(&qx_tbaseedbuilder::exportobj, scene, path); return true;
    default: {
      char line[600];
      qx_str_copy(line, "Scene not saved, unknown file type: ");
      qx_str_append(line, path);
      qx_winbox_printerrorconsol(line);
      return false;
    }
  }
}

}  // namespace

// ---- Worlds ----

qx_tworld3d* qx_baseed_buildworld3d(qx_tworld3d* world) {
  if (!qx_baseed_mayfree(world, "qx_baseed_buildworld3d")) return world;
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_tscn3d* scene = s->scn3d;
  if (scene && !qx_baseed_mayfree(scene, "qx_baseed_buildworld3d")) return world;
  if (scene) {
    qx_baseed_setptrscn3d(nullptr);
    s->scn3dfilename[0] = 0;
  } else {
    char path[512];
    if (!choose("Load 3d scene", "scn", path)) return world;
    scene = readscene("qx_baseed_buildworld3d", path, kScn);
    if (!scene) return world;
  }
  if (world) {
    qx_world3d_free(world);
    s->world3dfilename[0] = 0;
  }
  char name[512];
  qx_str_copy(name, qx_scn3d_getname(scene));
  return qx_world3d_build(name, scene);
}

qx_tworld3d* qx_baseed_loadworld3d(qx_tworld3d* world) {
  if (!qx_baseed_mayfree(world, "qx_baseed_loadworld3d")) return world;
  char path[512];
  if (!choose("Load world3d", "wld", path)) return world;
  qx_tworld3d* loaded = readworld("qx_baseed_loadworld3d", path);
  if (!loaded) return world;
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (world) qx_world3d_free(world);
  qx_str_copy(s->world3dfilename, path);
  return loaded;
}

void qx_baseed_saveasworld3d(qx_tworld3d* world) {
  if (!world) return;
  char path[512];
  if (!choose("Save world3d", "wld", path)) return;
  qx_world3d_save(world, path, nullptr);
  qx_str_copy(qx_baseed_getstate()->world3dfilename, path);
}

void qx_baseed_saveworld3d(qx_tworld3d* world) {
  if (!world) return;
  const char* name = qx_baseed_getstate()->world3dfilename;
  if (qx_file_getsize(name) <= 0) {
    qx_baseed_saveasworld3d(world);
    return;
  }
  qx_file_backup(name);
  qx_world3d_save(world, name, nullptr);
}

void qx_baseed_convertworld3dtoscn3d(qx_tworld3d* world) {
  if (!world) return;
  qx_tscn3d* scene = qx_world3d_converttoscn3d(world);
  if (!scene) return;
  char path[512];
  if (choose("Save scn3d", "scn", path)) qx_scn3d_save(scene, path);
  qx_scn3d_free(scene);
}

void qx_baseed_mergeworld3duserdata(qx_tworld3d* world) {
  if (!world) return;
  char path[512];
  if (!choose("Select world3d", "wld", path)) return;
  qx_tworld3d* other = readworld("qx_baseed_mergeworld3duserdata", path);
  if (!other) return;
  int32_t size = 0;
  void* data = nullptr;
  qx_world3d_getuserdata(other, &size, &data);
  void* copy = data && size > 0 ? qx_mem_copyalloc(data, static_cast<uint32_t>(size), kSource, __LINE__) : nullptr;
  qx_world3d_setuserdata(world, copy ? size : 0, copy);
  qx_world3d_free(other);
}

void qx_baseed_closeworld3d(qx_tworld3d* world) {
  if (!qx_baseed_mayfree(world, "qx_baseed_closeworld3d")) return;
  if (!world) return;
  qx_world3d_free(world);
  qx_baseed_getstate()->world3dfilename[0] = 0;
}

// ---- Scenes ----

qx_tscn3d* qx_baseed_loadscn3d(qx_tscn3d* scene) {
  if (!qx_baseed_mayfree(scene, "qx_baseed_loadscn3d")) return scene;
  char path[512];
  if (!choose("Load scn3d", "scn,axa,obj,rtg", path)) return scene;
  qx_tscn3d* loaded = readscene("qx_baseed_loadscn3d", path, formatof(path));
  if (!loaded) return scene;
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (scene) qx_scn3d_free(scene);
  qx_str_copy(s->scn3dfilename, path);
  return loaded;
}

void qx_baseed_saveasscn3d(qx_tscn3d* scene) {
  if (!scene) return;
  char path[512];
  if (!choose("Save scn3d", "scn,axa,obj", path)) return;
  qx_str_copy(qx_baseed_getstate()->scn3dfilename, path);
  writescene(scene, path);
}

void qx_baseed_savescn3d(qx_tscn3d* scene) {
  if (!scene) return;
  const char* name = qx_baseed_getstate()->scn3dfilename;
  if (qx_file_getsize(name) <= 0) {
    qx_baseed_saveasscn3d(scene);
    return;
  }
  qx_file_backup(name);
  writescene(scene, name);
}

void qx_baseed_mergescn3d(qx_tscn3d* scene) {
  char path[512];
  if (!choose("Select scene", "scn,axa,obj,rtg", path)) return;
  format f = formatof(path);
  qx_tscn3d* other = readscene("qx_baseed_mergescn3d", path, f == kOther ? kScn : f);
  if (!scene) {
    if (other) qx_scn3d_free(other);
    return;
  }
  if (other) {
    qx_scn3d_mergescn3d(scene, other);
    qx_scn3d_free(other);
  }
  qx_scn3d_check(scene);
}

qx_tscn3d* qx_baseed_importscn3d(qx_tscn3d* scene) {
  if (!qx_baseed_mayfree(scene, "qx_baseed_importscn3d")) return scene;
  char path[512];
  if (!choose("Import 3d scene file", "axa,obj,rtg", path)) return scene;
  format f = formatof(path);
  qx_tscn3d* loaded = readscene("qx_baseed_importscn3d", path, f == kObj || f == kRtg ? f : kAxa);
  if (!loaded) return scene;
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (scene) qx_scn3d_free(scene);
  s->scn3dfilename[0] = 0;
  return loaded;
}

void qx_baseed_exportscn3d(qx_tscn3d* scene) {
  if (!scene) return;
  char path[512];
  if (!choose("Export 3d scene file", "axa,obj", path)) return;
  if (formatof(path) == kObj) qx_baseed_callbuilder(&qx_tbaseedbuilder::exportobj, scene, path);
  else qx_baseed_callbuilder(&qx_tbaseedbuilder::exportaxa, scene, path);
}

void qx_baseed_closescn3d(qx_tscn3d* scene) {
  if (!qx_baseed_mayfree(scene, "qx_baseed_closescn3d")) return;
  if (!scene) return;
  qx_scn3d_free(scene);
  qx_baseed_getstate()->scn3dfilename[0] = 0;
}

// ---- Fly-throughs ----

void qx_baseed_testscn3d(qx_tscn3d* scene) {
  if (!scene) return;
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_morvatin_installeng3d(0x40);
  qx_scn3d_install(scene);
  qx_driver_settimer();
  int32_t pitch = 0, yaw = 0;
  for (;;) {
    int32_t key = qx_keyboard_inkey();
    int32_t t = qx_driver_gettimer();
    qx_baseed_flystep(s, key, t, qx_driver_getftimer(), &pitch, &yaw);
    // The velocity itself, whatever the frame time.
    s->cameraang[0] += pitch;
    s->cameraang[1] += yaw;
    qx_scn3d_setcamera(scene, s->camerapos[0], s->camerapos[1], s->camerapos[2], s->cameraang[0], s->cameraang[1],
                       s->cameraang[2]);
    qx_scn3d_setcount(scene, qx_scn3d_getcount(scene) + t);
    qx_eng3d_clearscreen();
    qx_eng3d_begin3d();
    qx_scn3d_display(scene);
    qx_eng3d_end3d();
    qx_eng3d_flush();
    if (key == kEscape) break;
  }
  qx_driver_resettimer();
  qx_scn3d_uninstall(scene);
  qx_eng3d_uninstall();
}

void qx_baseed_testbase(qx_tbase* level) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (!level) {
    if (s->world3d) qx_baseed_testworld3d(s->world3d);
    else if (s->scn3d) qx_baseed_testscn3d(s->scn3d);
    return;
  }
  if (!qx_base_getworld3d(level)) return;
  s->editmode = QX_BASEED_EDITING;
  qx_sound_init();
  qx_morvatin_installeng3d(0x40);
  qx_base_install(level);
  for (int32_t i = 0, n = qx_base_getnbactor(level); i < n; ++i) {
    if (qx_tactor* a = qx_base_getindexedactor(level, i)) qx_actor_setdisplayon(a);
  }
  int32_t pitch = 0, yaw = 0;
  for (;;) {
    int32_t key = qx_keyboard_inkey();
    int32_t t = qx_driver_gettimer();
    qx_baseed_flystep(s, key, t, qx_driver_getftimer(), &pitch, &yaw);
    s->cameraang[0] += (t * pitch) >> 6;
    s->cameraang[1] += (t * yaw) >> 6;
    qx_base_setcamerapos(level, s->camerapos[0], s->camerapos[1], s->camerapos[2]);
    qx_base_setcameraang(level, s->cameraang[0], s->cameraang[1], s->cameraang[2]);
    qx_base_startdisplay(level);
    qx_base_enddisplay(level);
    qx_eng3d_flush();
    qx_eng3d_clearscreen();
    if (key == kEscape) break;
  }
  qx_base_uninstall(level);
  qx_eng3d_uninstall();
  qx_sound_reset();
  s->editmode = QX_BASEED_NOVIEW;
}
