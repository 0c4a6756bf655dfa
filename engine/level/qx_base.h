// qx_base: the level database ("base"): everything of a playable level that
// is not static geometry. Models, placed actors, level lights, static
// shadows, extra bitmaps, paths, path-finding graphs, event boxes, the
// camera, the level clock and the level's compiled script program.
//
// A level sits on a world, which it owns; the world keeps the level in its
// user pointer, and a level file is a world file whose USER chunk holds the
// BASE chunk. A level is loaded, installed (its program loaded and bound, its
// bitmaps, world and skins handed to the renderer, its run-time pools made,
// its install passes run), run frame by frame by qx_base_manage, uninstalled
// and freed. One level at a time is the installed (current) level: actor
// messages, projectiles and automats work on it.
//
// Models, actors, lights and shadows are held by value: a pointer to one
// stays valid only until the next insertion or deletion of its kind. Every
// operation that inserts or deletes a model, an actor or a light first
// releases the script wrappers of all records of that kind, since wrappers
// hold raw record addresses; actors keep both their model index and a model
// pointer, set again whenever the model array moves.
//
// Sources:
//   qx_base.cpp         record, lifecycle, accessors, and the
//                       model and actor arrays the reader and check work on:
//                       getnbmodel, getindexedmodel, getnamedmodel, deletemodel,
//                       getnbactor, getindexedactor, deleteactor; and deletelight
//   qx_basefile.cpp     BASE chunks and level files
//   qx_baseinstall.cpp  install, uninstall, restart, the save entry points, and
//                       running the level's script entry points and hooks
//   qx_baseedit.cpp     merge, world replacement, texture import and reduction,
//                       clip shortening
//   qx_baseframe.cpp    the frame: manage passes and display
//   qx_basecollect.cpp  collections, camera, status
//   qx_basebind.cpp     the script operations
//   qx_basework.h       what the run-time sources share
//
// The record itself, the installed level, the live levels and the collision
// tests sit below the actors, in qx_baserecord (the world floor): the actors
// read and fill the installed level and collide against it.
//
// Calls: qx_world3d, qx_model, qx_skin, qx_scn3d, qx_light, qx_path,
// qx_pathfind, qx_eventbox, qx_material3d, qx_bitmap, qx_field, qx_array,
// qx_xarray, qx_filechunck, qx_file, qx_kes (the level program), qx_plugin
// (the level's hooks), qx_sys (progress, settings, timer) and qx_winbox
// (console); the actor, particle, automat and level-editor services.
#pragma once

#include <cstdint>

#include "qx_baserecord.h"
#include "qx_kestraits.h"
#include "qx_light.h"
#include "qx_model.h"
#include "qx_types.h"

struct qx_tbitmap;
struct qx_teventbox;
struct qx_tfield;
struct qx_tmaterial3d;
struct qx_tpath;
struct qx_tpathfind;
struct qx_tscn3d;
struct qx_tworld3d;
struct qx_txarray;

// The engine version the writer stamps.
inline constexpr int32_t QX_BASE_VERSION = 5977;

// ---- Life (record and lifecycle) ----

// A zero-filled level without a world.
qx_tbase* qx_base_new();
// Frees the program, event boxes, graphs, paths, bitmaps, shadows, lights,
// actors, models, field and world, then tells the owner and frees the
// record. The level must not be installed. Null ignored.
void qx_base_free(qx_tbase* base);
// Every model gets a checked skin and a name ("Null_model"), every actor a
// name ("Null_actor"); an actor whose model index names no model is deleted.
void qx_base_check(qx_tbase* base);
// Each empties one collection (count 0, no array).
void qx_base_freeshadow(qx_tbase* base);
void qx_base_freelight(qx_tbase* base);
void qx_base_freebitmap(qx_tbase* base);
void qx_base_freepath(qx_tbase* base);
void qx_base_freepathfind(qx_tbase* base);
// Also frees the container: the next insertion makes a new one.
void qx_base_freeeventbox(qx_tbase* base);

// ---- Accessors (a null level: getters 0 or null, setters nothing) ----

char* qx_base_getname(qx_tbase* base);
// Copies at most 511 characters.
void qx_base_setname(qx_tbase* base, const char* name);
qx_tfield* qx_base_getfield(qx_tbase* base);
// Stores the pointer; the previous sheet is not freed.
void qx_base_setfield(qx_tbase* base, qx_tfield* field);
qx_tworld3d* qx_base_getworld3d(qx_tbase* base);
void qx_base_getkez(qx_tbase* base, int32_t* size, void** program);
// Stores pointer and size; the previous block is not freed, and the level
// owns the new one.
void qx_base_setkez(qx_tbase* base, int32_t size, void* program);
void qx_base_setflagquit(qx_tbase* base, int32_t code);
void qx_base_lock(qx_tbase* base);
void qx_base_unlock(qx_tbase* base);
int32_t qx_base_getlock(qx_tbase* base);
void qx_base_lockdisplay(qx_tbase* base);
void qx_base_unlockdisplay(qx_tbase* base);
int32_t qx_base_getlockdisplay(qx_tbase* base);
float qx_base_getdistancelod1(qx_tbase* base);
void qx_base_setdistancelod1(qx_tbase* base, float distance);
float qx_base_getdistancelod2(qx_tbase* base);
void qx_base_setdistancelod2(qx_tbase* base, float distance);
void* qx_base_getparentclass(qx_tbase* base);
void qx_base_setparentclass(qx_tbase* base, void* owner, qx_tdestroycallback destroy);

// ---- Files ----

// The level of a world file; null for a missing file, a world without a
// level or a level that failed to read (nothing is kept then).
qx_tbase* qx_base_load(const char* name);
// Saves the level's world with the level as its user data; the world save's
// result, -1 (nothing written) for a null level or one without a world (the
// console says which file and why, as for a file that cannot be written).
int32_t qx_base_save(qx_tbase* base, const char* name);
// Writes the BASE chunk of the world's user pointer; the chunk's size.
int32_t qx_base_savechunck(qx_tworld3d* world, int32_t handle);
// Reads the first BASE chunk from start inside the open chunk into a new
// level, made the world's user pointer (and the world the level's); 0, or
// -1 when the chunk is missing (no level) or a legacy model entry is refused
// (the half-read level stays the world's user pointer).
int32_t qx_base_loadchunck(qx_tworld3d* world, int32_t handle, int32_t size, int32_t start);

// ---- Install, uninstall, restart, merge ----

void qx_base_install(qx_tbase* base);
void qx_base_uninstall(qx_tbase* base);
// The level editor's edit mode, which the level editor (a floor above) sets
// at install (qx_baseed_register): while its view shows a level (the mode nonzero)
// and the option "baseeditor_fastrendering" is not 0, install leaves the
// level's scripts out. Null (nobody set it): mode 0.
void qx_base_seteditmodehook(int32_t (*editmode)());
void qx_base_restart(qx_tbase* base);
// The run-time part of install and uninstall.
void qx_base_installruntime(qx_tbase* base);
void qx_base_uninstallruntime(qx_tbase* base);
// Run the "memorycardload" / "memorycardsave" labels of the class "base" and
// of every actor class, handing them the save record.
void qx_base_loadsequence(qx_tbase* base, void* record);
void qx_base_savesequence(qx_tbase* base, void* record);
// Copies into the level what the other level has and the level lacks.
void qx_base_merge(qx_tbase* base, qx_tbase* other);
// Puts the level on the world (skins made again for it); the old world is freed.
void qx_base_insertworld3d(qx_tbase* base, qx_tworld3d* world);
void qx_base_importtexture(qx_tbase* base, const char* directory);
void qx_base_optimizeanim(qx_tbase* base, int32_t minimum);
void qx_base_optimizetexture(qx_tbase* base, int32_t size, int32_t colors);

// ---- The frame ----

// One frame; -1, or the quit code when a quit was asked for.
int32_t qx_base_manage(qx_tbase* base);
void qx_base_startmanage(qx_tbase* base);
int32_t qx_base_endmanage(qx_tbase* base);
void qx_base_startdisplay(qx_tbase* base);
void qx_base_enddisplay(qx_tbase* base);
// Drawn over every frame a level shows, after the level's own 2D: the line
// the level editor shows while it test-runs a level (a floor above sets
// and clears it). Null: nothing.
void qx_base_setframeoverlay(void (*draw)());
void qx_base_forcemanageautomat(qx_tbase* base);
void qx_base_forcedisplay(qx_tbase* base);
// A light for this frame only: a byte copy of the template, or one made of
// the other arguments when the template is null.
void qx_base_launchimmediatelight(qx_tbase* base, qx_tlight* light, int32_t sector, float x, float y, float z,
                                  int32_t red, int32_t green, int32_t blue, float radius, int32_t flags);
qx_txarray* qx_base_getimmediatelightxarray(qx_tbase* base);
qx_txarray* qx_base_getprojectilexarray(qx_tbase* base);
// One animation step of an actor or projectile.
void qx_base_updateactoranim(qx_tbase* base, qx_tactor* actor);

// ---- Collections (a null level or an index out of range: nothing, 0 or null) ----

void qx_base_insertmodel(qx_tbase* base, const char* name);
void qx_base_deletemodel(qx_tbase* base, int32_t i);
int32_t qx_base_getnbmodel(qx_tbase* base);
qx_tmodel* qx_base_getindexedmodel(qx_tbase* base, int32_t i);
qx_tmodel* qx_base_getnamedmodel(qx_tbase* base, const char* name);
int32_t qx_base_getmodelindex(qx_tbase* base, qx_tmodel* model);

void qx_base_insertactor(qx_tbase* base, const char* name, int32_t model, float x, float y, float z, int32_t ax,
                         int32_t ay, int32_t az);
void qx_base_deleteactor(qx_tbase* base, int32_t i);
void qx_base_copyactor(qx_tbase* base, int32_t i);
int32_t qx_base_getnbactor(qx_tbase* base);
qx_tactor* qx_base_getindexedactor(qx_tbase* base, int32_t i);
qx_tactor* qx_base_getnamedactor(qx_tbase* base, const char* name);
// -1 when the actor is not one of the level's.
int32_t qx_base_getactorindex(qx_tbase* base, qx_tactor* actor);

void qx_base_insertlight(qx_tbase* base, const char* name);
// Frees the light's sheet too.
void qx_base_deletelight(qx_tbase* base, int32_t i);
int32_t qx_base_getnblight(qx_tbase* base);
qx_tlight* qx_base_getindexedlight(qx_tbase* base, int32_t i);
qx_tlight* qx_base_getnamedlight(qx_tbase* base, const char* name);
int32_t qx_base_getlightindex(qx_tbase* base, qx_tlight* light);
void qx_base_optimizelight(qx_tbase* base, int32_t maximum, float divisor);
void qx_base_scalelight(qx_tbase* base, float factor);

void qx_base_insertshadow(qx_tbase* base, const char* sectorname, const char* objectname);
void qx_base_deleteshadow(qx_tbase* base, int32_t i);
int32_t qx_base_getnbshadow(qx_tbase* base);
int32_t qx_base_getshadowindex(qx_tbase* base, const char* sectorname, const char* objectname);
// Copies the two names into 512-byte buffers.
void qx_base_getshadowname(qx_tbase* base, int32_t i, char* sectorname, char* objectname);
void qx_base_setshadowname(qx_tbase* base, int32_t i, const char* sectorname, const char* objectname);
char* qx_base_getshadowmaterialname(qx_tbase* base, int32_t i);
void qx_base_setshadowmaterialname(qx_tbase* base, int32_t i, const char* name);
int32_t qx_base_getshadowrender(qx_tbase* base, int32_t i);
void qx_base_setshadowrender(qx_tbase* base, int32_t i, int32_t render);
void qx_base_getshadowpos(qx_tbase* base, int32_t i, float* x, float* y, float* z);
void qx_base_setshadowpos(qx_tbase* base, int32_t i, float x, float y, float z);
void qx_base_getshadowang(qx_tbase* base, int32_t i, int32_t* ax, int32_t* ay, int32_t* az);
void qx_base_setshadowang(qx_tbase* base, int32_t i, int32_t ax, int32_t ay, int32_t az);
void qx_base_getshadowcolor(qx_tbase* base, int32_t i, int32_t* a, int32_t* b, int32_t* c, int32_t* d);
void qx_base_setshadowcolor(qx_tbase* base, int32_t i, int32_t a, int32_t b, int32_t c, int32_t d);
float qx_base_getshadowprecision(qx_tbase* base, int32_t i);
void qx_base_setshadowprecision(qx_tbase* base, int32_t i, float precision);
float qx_base_getshadowzlimit(qx_tbase* base, int32_t i);
void qx_base_setshadowzlimit(qx_tbase* base, int32_t i, float zlimit);

// Takes the bitmap: in a material of its own, or in place of the bitmap of
// the same name the level held (that one is freed); freed when the level has
// no room for it.
void qx_base_insertbitmap(qx_tbase* base, qx_tbitmap* bitmap);
void qx_base_deletebitmap(qx_tbase* base, int32_t i);
int32_t qx_base_getnbbitmap(qx_tbase* base);
qx_tbitmap* qx_base_getindexedbitmap(qx_tbase* base, int32_t i);
qx_tmaterial3d* qx_base_getindexedbitmapmaterial3d(qx_tbase* base, int32_t i);
qx_tbitmap* qx_base_getnamedbitmap(qx_tbase* base, const char* name);
qx_tmaterial3d* qx_base_getnamedbitmapmaterial3d(qx_tbase* base, const char* name);
int32_t qx_base_getbitmapindex(qx_tbase* base, qx_tbitmap* bitmap);
int32_t qx_base_getbitmapmaterial3dindex(qx_tbase* base, qx_tmaterial3d* material);

void qx_base_insertpath(qx_tbase* base, qx_tpath* path);
void qx_base_deletepath(qx_tbase* base, int32_t i);
void qx_base_copypath(qx_tbase* base, int32_t i);
int32_t qx_base_getnbpath(qx_tbase* base);
qx_tpath* qx_base_getindexedpath(qx_tbase* base, int32_t i);
qx_tpath* qx_base_getnamedpath(qx_tbase* base, const char* name);
int32_t qx_base_getpathindex(qx_tbase* base, qx_tpath* path);

void qx_base_insertpathfind(qx_tbase* base, qx_tpathfind* graph);
void qx_base_deletepathfind(qx_tbase* base, int32_t i);
int32_t qx_base_getnbpathfind(qx_tbase* base);
qx_tpathfind* qx_base_getindexedpathfind(qx_tbase* base, int32_t i);
qx_tpathfind* qx_base_getnamedpathfind(qx_tbase* base, const char* name);
int32_t qx_base_getpathfindindex(qx_tbase* base, qx_tpathfind* graph);

void qx_base_inserteventbox(qx_tbase* base, qx_teventbox* box);
void qx_base_deleteeventbox(qx_tbase* base, int32_t i);
int32_t qx_base_getnbeventbox(qx_tbase* base);
qx_teventbox* qx_base_getindexedeventbox(qx_tbase* base, int32_t i);
qx_teventbox* qx_base_getnamedeventbox(qx_tbase* base, const char* name);
int32_t qx_base_geteventboxindex(qx_tbase* base, qx_teventbox* box);

// ---- Camera ----

void qx_base_getcamerapos(qx_tbase* base, float* x, float* y, float* z);
void qx_base_setcamerapos(qx_tbase* base, float x, float y, float z);
void qx_base_getcameraang(qx_tbase* base, int32_t* ax, int32_t* ay, int32_t* az);
void qx_base_setcameraang(qx_tbase* base, int32_t ax, int32_t ay, int32_t az);
int32_t qx_base_getcamerasector(qx_tbase* base);
// Moves the camera by (a, b, c) given in camera space.
void qx_base_movecamera(qx_tbase* base, float a, float b, float c);
// Places the camera at (x, y, z) looking at (tx, ty, tz); the two angles
// found are written back, az is taken as given.
void qx_base_setcameratarget(qx_tbase* base, float x, float y, float z, float tx, float ty, float tz, int32_t* ax,
                             int32_t* ay, int32_t az);
// Places the camera distance behind and height above (x, y, z) along the
// angles; the camera position is written back into x, y, z.
void qx_base_setcamerafollow(qx_tbase* base, float* x, float* y, float* z, int32_t ax, int32_t ay, int32_t az,
                             float height, float distance);

// ---- Status ----

void qx_base_printstatus(qx_tbase* base);

// ---- Script operations ----

int32_t qx_base_ginstall(qx_tkesclass* c);

// Registered by qx_base_ginstall in this order (134).
#define QX_BASE_GFUNCS(X)                                                                                             \
  X(qx_base_ginstall) X(qx_base_new) X(qx_base_load) X(qx_base_loadchunck) X(qx_base_save) X(qx_base_savechunck)      \
  X(qx_base_free) X(qx_base_check) X(qx_base_merge) X(qx_base_getparentclass) X(qx_base_setparentclass)               \
  X(qx_base_insertworld3d) X(qx_base_getkez) X(qx_base_setkez) X(qx_base_importtexture) X(qx_base_optimizeanim)       \
  X(qx_base_optimizetexture) X(qx_base_install) X(qx_base_uninstall) X(qx_base_restart) X(qx_base_manage)             \
  X(qx_base_startmanage) X(qx_base_endmanage) X(qx_base_startdisplay) X(qx_base_enddisplay)                           \
  X(qx_base_forcemanageautomat) X(qx_base_forcedisplay) X(qx_base_loadsequence) X(qx_base_savesequence)               \
  X(qx_base_getname) X(qx_base_setname) X(qx_base_getworld3d) X(qx_base_getfield) X(qx_base_setfield)                 \
  X(qx_base_setflagquit) X(qx_base_lock) X(qx_base_unlock) X(qx_base_getlock) X(qx_base_lockdisplay)                  \
  X(qx_base_unlockdisplay) X(qx_base_getlockdisplay) X(qx_base_getcamerapos) X(qx_base_setcamerapos)                  \
  X(qx_base_getcameraang) X(qx_base_setcameraang) X(qx_base_getcamerasector) X(qx_base_movecamera)                    \
  X(qx_base_setcameratarget) X(qx_base_setcamerafollow) X(qx_base_insertmodel) X(qx_base_deletemodel)                 \
  X(qx_base_getnbmodel) X(qx_base_getindexedmodel) X(qx_base_getnamedmodel) X(qx_base_getmodelindex)                  \
  X(qx_base_insertactor) X(qx_base_deleteactor) X(qx_base_copyactor) X(qx_base_getnbactor)                            \
  X(qx_base_getindexedactor) X(qx_base_getnamedactor) X(qx_base_getactorindex) X(qx_base_getprojectilexarray)         \
  X(qx_base_insertlight) X(qx_base_deletelight) X(qx_base_freelight) X(qx_base_getnblight)                            \
  X(qx_base_getindexedlight) X(qx_base_getnamedlight) X(qx_base_getlightindex) X(qx_base_optimizelight)               \
  X(qx_base_scalelight) X(qx_base_launchimmediatelight) X(qx_base_getimmediatelightxarray)                            \
  X(qx_base_insertshadow) X(qx_base_deleteshadow) X(qx_base_freeshadow) X(qx_base_getnbshadow)                        \
  X(qx_base_getshadowname) X(qx_base_setshadowname) X(qx_base_getshadowindex) X(qx_base_getshadowmaterialname)        \
  X(qx_base_setshadowmaterialname) X(qx_base_getshadowrender) X(qx_base_setshadowrender) X(qx_base_getshadowpos)      \
  X(qx_base_setshadowpos) X(qx_base_getshadowang) X(qx_base_setshadowang) X(qx_base_getshadowcolor)                   \
  X(qx_base_setshadowcolor) X(qx_base_getshadowprecision) X(qx_base_setshadowprecision)                               \
  X(qx_base_getshadowzlimit) X(qx_base_setshadowzlimit) X(qx_base_insertbitmap) X(qx_base_deletebitmap)               \
  X(qx_base_freebitmap) X(qx_base_getnbbitmap) X(qx_base_getindexedbitmap) X(qx_base_getnamedbitmap)                  \
  X(qx_base_getindexedbitmapmaterial3d) X(qx_base_getnamedbitmapmaterial3d) X(qx_base_getbitmapindex)                 \
  X(qx_base_getbitmapmaterial3dindex) X(qx_base_insertpath) X(qx_base_deletepath) X(qx_base_copypath)                 \
  X(qx_base_freepath) X(qx_base_getnbpath) X(qx_base_getindexedpath) X(qx_base_getnamedpath)                          \
  X(qx_base_getpathindex) X(qx_base_insertpathfind) X(qx_base_deletepathfind) X(qx_base_freepathfind)                 \
  X(qx_base_getnbpathfind) X(qx_base_getindexedpathfind) X(qx_base_getnamedpathfind) X(qx_base_getpathfindindex)      \
  X(qx_base_inserteventbox) X(qx_base_deleteeventbox) X(qx_base_freeeventbox) X(qx_base_getnbeventbox)                \
  X(qx_base_getindexedeventbox) X(qx_base_getnamedeventbox) X(qx_base_geteventboxindex)                               \
  X(qx_base_testcol3dcylinder) X(qx_base_testcol3dsphere) X(qx_base_getdistancelod1) X(qx_base_setdistancelod1)       \
  X(qx_base_getdistancelod2) X(qx_base_setdistancelod2) X(qx_base_printstatus)
// The collision tests as scripts call them: the no-world flag is argument
// 12 when the call passes one, else argument 9 as the operations were first
// registered (ten-argument calls); the normal goes to arguments 9 to 11.
int32_t qx_base_scripttestcol3dcylinder(qx_tbase* base, int32_t mask, float x, float y, float z, float radius,
                                        float* ex, float* ey, float* ez, float* nx, float* ny, float* nz);
int32_t qx_base_scripttestcol3dsphere(qx_tbase* base, int32_t mask, float x, float y, float z, float radius,
                                      float* px, float* py, float* pz, float* nx, float* ny, float* nz);
template <> inline constexpr auto qx_kes_bindscript<qx_base_testcol3dcylinder> = &qx_base_scripttestcol3dcylinder;
template <> inline constexpr auto qx_kes_bindscript<qx_base_testcol3dsphere> = &qx_base_scripttestcol3dsphere;
// A light a script hands to its level: a light record of its own, or one of
// the level's lights (a cell of its light array, which no light record
// check knows); anything else reads as none.
void qx_base_scriptlaunchimmediatelight(qx_tbase* base, const void* light, int32_t sector, float x, float y, float z,
                                        int32_t red, int32_t green, int32_t blue, float radius, int32_t flags);
int32_t qx_base_scriptgetlightindex(qx_tbase* base, const void* light);
bool qx_base_islight(const void* base, const void* light);
QX_KES_TOUCH(qx_base_scriptlaunchimmediatelight, 1, qx_kes_cell("qx_light", 0, qx_base_islight))
QX_KES_TOUCH(qx_base_scriptgetlightindex, 1, qx_kes_cell("qx_light", 0, qx_base_islight))
template <> inline constexpr auto qx_kes_bindscript<qx_base_launchimmediatelight> = &qx_base_scriptlaunchimmediatelight;
template <> inline constexpr auto qx_kes_bindscript<qx_base_getlightindex> = &qx_base_scriptgetlightindex;
// A level's program from a script: the level takes a copy of the size
// bytes (freed with the level, the one it held before freed at once); the
// script's block stays the script's. Short of memory the level keeps what
// it had.
void qx_base_scriptsetkez(qx_tbase* base, int32_t size, const void* program);
template <> inline constexpr auto qx_kes_bindscript<qx_base_setkez> = &qx_base_scriptsetkez;

// A level drawn in the open frame is not freed before the frame ends, and
// what its inserts take over must be held by nothing else (qx_hold.h).
template <> inline constexpr uint32_t qx_kes_bindfrees<qx_base_free> = 0x1;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_base_insertworld3d> = 0x2;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_base_insertbitmap> = 0x2;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_base_insertpath> = 0x2;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_base_insertpathfind> = 0x2;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_base_inserteventbox> = 0x2;
// A save refused for a null level answers the save's failure.
template <> inline constexpr int32_t qx_kes_bindfailure<qx_base_save> = -1;

// A script's read of the file that fails says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_base_load> = {
    .name = 0, .content = "damaged or not a level file"};

// What each operation touches through the addresses a script hands it
// (qx_kestraits.h): the level's program, of which it takes a copy, its
// size; a save record handed on to the classes' labels, which the engine
// itself does not follow; the two names a shadow copies, whole texts.
#define QX_BASE_TOUCHES(X)                                                                                        \
  X(qx_base_setparentclass, 1, qx_kes_kept()) X(qx_base_getkez, 2, qx_kes_kept())                                 \
  X(qx_base_scriptsetkez, 2, qx_kes_count(1).orNull()) X(qx_base_loadsequence, 1, qx_kes_kept())                        \
  X(qx_base_savesequence, 1, qx_kes_kept()) X(qx_base_getshadowname, 2, qx_kes_name().writes())                   \
  X(qx_base_getshadowname, 3, qx_kes_name().writes())
QX_BASE_TOUCHES(QX_KES_TOUCH)

// What a script is handed of the blocks a level holds and frees: its
// program, its models, actors and lights (cells of its arrays).
QX_KES_HOLDS(qx_base_getkez, 2, 0, "qx_base")
QX_KES_HOLDS(qx_base_getindexedmodel, -1, 0, "qx_base")
QX_KES_HOLDS(qx_base_getnamedmodel, -1, 0, "qx_base")
QX_KES_HOLDS(qx_base_getindexedactor, -1, 0, "qx_base")
QX_KES_HOLDS(qx_base_getnamedactor, -1, 0, "qx_base")
QX_KES_HOLDS(qx_base_getindexedlight, -1, 0, "qx_base")
QX_KES_HOLDS(qx_base_getnamedlight, -1, 0, "qx_base")
