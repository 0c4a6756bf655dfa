// qx_world3d: worlds, the level geometry of the engine.
//
// A world is a list of sectors, each one a scene with an octree over its
// static objects, joined by portals (an object of the sector's scene that
// names the opening, and the index of the sector behind it) and hidden by
// occluder spheres. The world's material list owns the bitmaps of every
// sector scene and of every installed skin scene: their slots only point at
// them. The level database lives in the world's user pointer and its BASE
// chunk inside the world file's USER chunk.
//
// Sources:
//   qx_world3d.cpp         record, lifecycle, sectors, portals, materials, user block, octrees, repair
//   qx_world3dfile.cpp     WRLD chunks and files
//   qx_world3dbuild.cpp    a world built from one modelled scene, and back
//   qx_world3dcollide.cpp  point in sector, collision, omni lights, camera, portal and occluder queries, report
//   qx_world3dinstall.cpp  preparation for the renderer: sector scenes, materials, skin scenes
//   qx_world3ddisplay.cpp  the frame: portal walk, occluders, visibility of moving things
//
// Calls: qx_scn3d, qx_obj3d, qx_octree, qx_material3d, qx_bitmap, qx_array,
// qx_xarray, qx_mem, qx_str, qx_file, qx_filechunck, qx_eng3d (staging
// buffer, pipeline state), qx_plugin (collision hooks), qx_driver,
// qx_profile, qx_sys (progress) and qx_winbox (console).
//
// Portal targets and portal objects are indices: every operation that moves
// sectors or sorts a sector scene renumbers them, and every walk still skips
// one outside its range, so a world read from a file can never lead a walk
// outside its arrays.
#pragma once

#include <cstdint>

#include "qx_kestraits.h"
#include "qx_obj3drec.h"
#include "qx_octree.h"
#include "qx_scn3d.h"
#include "qx_types.h"

struct qx_txarray;
struct qx_tskin;
struct qx_tworld3d;

// Portal state bits.
inline constexpr int32_t QX_WORLD3DPORTAL_LOCKED = 1;   // never crossed by the display
inline constexpr int32_t QX_WORLD3DPORTAL_CROSSED = 2;  // crossed in the current frame

// Sector flag bits.
inline constexpr int32_t QX_WORLD3DSECTOR_REACHED = 1;  // reached in the current frame
inline constexpr int32_t QX_WORLD3DSECTOR_DRAWN = 2;    // drawn in the current frame

struct qx_tworld3dportal {
  int32_t state;   // QX_WORLD3DPORTAL_*; not stored in files
  int32_t target;  // index of the sector the portal leads to
  int32_t object;  // index of the portal's object in this sector's scene
};

struct qx_tworld3dsector {
  int32_t flags;                 // QX_WORLD3DSECTOR_*
  qx_tscn3d* scene;              // owned; its slots' bitmaps belong to the world
  qx_toctree octree;             // over the scene's static objects; nodes owned here
  int32_t portalcount;
  qx_tworld3dportal* portals;    // engine array
  qx_txarray* occluders;         // cells of qx_tworld3doccluder, or null
  // The world sphere of the portal through which the sector was last drawn;
  // radius 0: drawn without a portal restriction.
  float portalx, portaly, portalz, portalradius;
};

// What a world file's USER chunk holds is the user's: the writer writes it
// while the chunk is open, the reader is called with the chunk open and reads
// its content itself (returning 0, or -1 when it refuses it).
typedef int32_t (*qx_tworld3duserwriter)(qx_tworld3d* world, int32_t handle);
typedef int32_t (*qx_tworld3duserreader)(qx_tworld3d* world, int32_t handle, int32_t size, int32_t start);

struct qx_tworld3d {
  char name[512];                 // first, so the record's address is the name's
  void* owner;                    // the script-side wrapper, or null
  qx_tdestroycallback destroy;    // called with the owner when the world is freed
  int32_t materialcount;
  qx_tmaterial3d* materials;      // engine array; owns the bitmaps of every sector and skin scene
  int32_t current;                // the sector holding the camera, -1 none
  int32_t sectorcount;
  qx_tworld3dsector* sectors;     // engine array, by value: a sector pointer lasts until the next insert or delete
  int32_t time;                   // animation counter of the frame being drawn
  float camerax, cameray, cameraz;
  int32_t cameraax, cameraay, cameraaz;  // 0..8191
  qx_tmatrix matrix;              // camera matrix of the three angles
  void* userptr;                  // not owned: the level database's record
  int32_t usersize;
  void* userdata;                 // owned: the USER bytes of a world without user reader
  int32_t displaycount;           // nesting of startdisplay / enddisplay
  qx_txarray* skinscenes;         // cells of qx_tscn3d*, the installed skin level scenes
};

// ---- Lifetime ----

// A zero-filled world with the name (511 characters kept); current sector 0.
qx_tworld3d* qx_world3d_new(const char* name);
// Frees the sectors (their scenes through qx_world3d_freescn3d), the
// material list with its bitmaps, the user block and the record, calling the
// owners' destroy callbacks.
void qx_world3d_free(qx_tworld3d* world);
// "Emptyworld": one hidden sector "sector_null", a box as large as the
// coordinates go.
qx_tworld3d* qx_world3d_createemptyworld3d();
// Frees a scene whose slots share the world's bitmaps: the slots let go of
// them first (a bitmap of the scene's own, as a copied skin level holds, is
// freed with it), and the scene leaves the world's skin scene list (every
// occurrence) so nothing walks it afterwards. Without a world every slot
// lets go of its bitmap.
void qx_world3d_freescn3d(qx_tworld3d* world, qx_tscn3d* scene);

// ---- Sectors (null world or index out of range: nothing, 0 or null) ----

// Appends a sector holding the scene (owned from now on) and merges its
// materials into the world's list. No octree, portal or occluder.
void qx_world3d_insertsector(qx_tworld3d* world, qx_tscn3d* scene);
// Removes the sector: every portal to it goes, portals to later sectors
// follow them down by one, and the current sector with them (-1 when it was
// the deleted one).
void qx_world3d_deletesector(qx_tworld3d* world, int32_t index);
int32_t qx_world3d_getnbsector(qx_tworld3d* world);
qx_tworld3dsector* qx_world3d_getindexedsector(qx_tworld3d* world, int32_t index);
// The first sector whose scene is named so, ignoring the case of A-Z.
qx_tworld3dsector* qx_world3d_getnamedsector(qx_tworld3d* world, const char* name);
// 0 also for a pointer that is none of the world's sectors.
int32_t qx_world3d_getsectorindex(qx_tworld3d* world, qx_tworld3dsector* sector);
qx_tscn3d* qx_world3d_getsectorscn3d(qx_tworld3dsector* sector);
// Appends a portal {0, target, object} unless the sector already has a
// portal to the target.
void qx_world3d_linksector(qx_tworld3dsector* sector, int32_t target, int32_t object);
// Removes the sector's first portal to the target.
void qx_world3d_unlinksector(qx_tworld3dsector* sector, int32_t target);
// Builds the object octrees of every sector scene (sorting its objects, the
// portals following them) and each sector's octree over its static objects.
void qx_world3d_insertoctree(qx_tworld3d* world);
void qx_world3d_deleteoctree(qx_tworld3d* world);
// Checks every sector scene (portal objects follow the objects, a portal
// whose object went goes) and removes the portals that lead outside the
// world or name no object, each with a console line.
void qx_world3d_check(qx_tworld3d* world);

// ---- Materials ----

// Merges the scene's slots into the world's list: a slot whose bitmap name
// the list holds (ignoring case) gives its picture to that world bitmap and
// points at it; any other slot is appended. Every slot then shares a world
// bitmap. Unused slots are purged first.
void qx_world3d_updatescn3d(qx_tworld3d* world, qx_tscn3d* scene);
// Takes the material record (its memory freed, its bitmap kept): a world
// material with a bitmap of the same name keeps its bitmap record, which
// takes the new picture, and takes the other fields; else the record is
// appended. The index written; 0 for a null world or material or a material
// without bitmap (nothing taken then).
int32_t qx_world3d_insertmaterial3d(qx_tworld3d* world, qx_tmaterial3d* material);
// The world's bitmap record takes the picture of another record, which is
// freed: every slot pointing at the world's record shows the new picture
// (the record keeps its owner). Nothing for null or the same record.
void qx_world3d_takepicture(qx_tbitmap* target, qx_tbitmap* source);
int32_t qx_world3d_getnbmaterial3d(qx_tworld3d* world);
qx_tmaterial3d* qx_world3d_getindexedmaterial3d(qx_tworld3d* world, int32_t index);
// The first material whose bitmap is named so, ignoring case.
qx_tmaterial3d* qx_world3d_getnamedmaterial3d(qx_tworld3d* world, const char* name);
// 0 also for a record that is none of the list's cells.
int32_t qx_world3d_getmaterial3dindex(qx_tworld3d* world, qx_tmaterial3d* material);

// ---- Name, owner and user block ----

char* qx_world3d_getname(qx_tworld3d* world);
void qx_world3d_setname(qx_tworld3d* world, const char* name);
void* qx_world3d_getparentclass(qx_tworld3d* world);
void qx_world3d_setparentclass(qx_tworld3d* world, void* owner, qx_tdestroycallback destroy);
void qx_world3d_setuserptr(qx_tworld3d* world, void* pointer);
void* qx_world3d_getuserptr(qx_tworld3d* world);
// Size 0 and null for a null world.
void qx_world3d_getuserdata(qx_tworld3d* world, int32_t* size, void** data);
// Frees the old block, then owns the new one (an engine block).
void qx_world3d_setuserdata(qx_tworld3d* world, int32_t size, void* data);
void qx_world3d_scriptsetuserdata(qx_tworld3d* world, int32_t size, const void* data);
void qx_world3d_freeuserdata(qx_tworld3d* world);

// ---- Files (qx_world3dfile.cpp) ----

// Writes the WRLD chunk at the current position; nothing for a null world.
// Its size.
int32_t qx_world3d_savechunck(qx_tworld3d* world, int32_t handle, qx_tworld3duserwriter writer);
// Replaces the file with the world's WRLD chunk; 0, or -1 with the old file
// kept and the console told which file and why (-1 and nothing written for
// a null world).
int32_t qx_world3d_save(qx_tworld3d* world, const char* path, qx_tworld3duserwriter writer);
// The same, its failure said under the name of the operation that asked (a
// level's save). Not a script operation.
int32_t qx_world3d_savenamed(qx_tworld3d* world, const char* path, qx_tworld3duserwriter writer,
                             const char* operation);
// The world of the first WRLD chunk from start; null (and a console line)
// for a file that is refused. Portals that lead outside the world or name
// no object of their sector are dropped as they are read.
qx_tworld3d* qx_world3d_loadchunck(int32_t handle, int32_t limit, int32_t start, qx_tworld3duserreader reader);
// The world of a file; null for a missing, empty or refused one. A world
// without a name takes the file's, cut to 15 characters.
qx_tworld3d* qx_world3d_load(const char* path, qx_tworld3duserreader reader);

// ---- Build (qx_world3dbuild.cpp) ----

// A world of the scene's "sector_" roots, with the portals, occluders and
// octrees their objects name; the scene is consumed. Null for a null scene.
qx_tworld3d* qx_world3d_build(const char* name, qx_tscn3d* scene);
// One new scene of every sector's objects; null for a null or empty world.
qx_tscn3d* qx_world3d_converttoscn3d(qx_tworld3d* world);

// ---- Points, collision, lights, camera (qx_world3dcollide.cpp) ----

// The sector holding the point, the hint's first; -1 for none or a null
// world. A hint outside the sectors counts as -1.
int32_t qx_world3d_testsector(qx_tworld3d* world, int32_t hint, float x, float y, float z);
// 1 when s or t is no sector, s == t, or s has a portal to t (and for a null
// world); else 0.
int32_t qx_world3d_issectorlinked(qx_tworld3d* world, int32_t s, int32_t t);
// Moves a cylinder of radius size from (x, y, z) to (*px, *py, *pz) through
// the plug-in hook and the scenes of the start's sector and its neighbours
// (every sector for a start in none); the end stays on the contact. The
// normal of the last contact in (*ox, *oy, *oz), zeros without one.
// Nonzero on contact; 0 for a null world.
int32_t qx_world3d_testcol3dcylinder(qx_tworld3d* world, int32_t mask, float x, float y, float z, float size,
                                     float* px, float* py, float* pz, float* ox, float* oy, float* oz);
// Pushes a sphere at (x, y, z) out of the same scenes' faces; its centre
// ends in (*px, *py, *pz), the normal of the last push in (*ox, *oy, *oz).
int32_t qx_world3d_testcol3dsphere(qx_tworld3d* world, int32_t mask, float x, float y, float z, float radius,
                                   float* px, float* py, float* pz, float* ox, float* oy, float* oz);
// Lights the drawn sectors whose roots the light's sphere meets.
void qx_world3d_addomni(qx_tworld3d* world, int32_t red, int32_t green, int32_t blue, float x, float y, float z,
                        float radius);
// Stores the camera (angles masked to 0..8191), finds its sector from the
// previous one and builds the matrix.
void qx_world3d_setcamera(qx_tworld3d* world, float x, float y, float z, int32_t ax, int32_t ay, int32_t az);
void qx_world3d_getcamera(qx_tworld3d* world, float* x, float* y, float* z, int32_t* ax, int32_t* ay, int32_t* az);
qx_tmatrix* qx_world3d_getmatrix(qx_tworld3d* world);
// 0 for a null world.
int32_t qx_world3d_getcurrentsector(qx_tworld3d* world);

// ---- Portals and occluders (qx_world3dcollide.cpp) ----
// Out of range: 0, -1, null or nothing, as each says.

int32_t qx_world3d_getnbportal(qx_tworld3d* world, int32_t s);
// The first portal whose object is named so (case of A-Z ignored); -1.
int32_t qx_world3d_getnamedportal(qx_tworld3d* world, int32_t s, const char* name);
// The portal's object (its record begins with its name); null.
char* qx_world3d_getportalname(qx_tworld3d* world, int32_t s, int32_t j);
int32_t qx_world3d_getportallink(qx_tworld3d* world, int32_t s, int32_t j);
void qx_world3d_lockportal(qx_tworld3d* world, int32_t s, int32_t j);
void qx_world3d_unlockportal(qx_tworld3d* world, int32_t s, int32_t j);
int32_t qx_world3d_isportallocked(qx_tworld3d* world, int32_t s, int32_t j);
int32_t qx_world3d_getnboccluder(qx_tworld3d* world, int32_t s);
// Zeros out of range.
void qx_world3d_getoccluderpos(qx_tworld3d* world, int32_t s, int32_t k, float* x, float* y, float* z);
float qx_world3d_getoccluderradius(qx_tworld3d* world, int32_t s, int32_t k);
// The console report of the world.
void qx_world3d_printstatus(qx_tworld3d* world);

// ---- Preparation for the renderer (qx_world3dinstall.cpp) ----

// Makes the skin scene list and installs every sector scene with its
// materials left to the world (scene flag 2).
void qx_world3d_install(qx_tworld3d* world);
// Uninstalls every sector scene and frees the skin scene list.
void qx_world3d_uninstall(qx_tworld3d* world);
// Hands the world's list to the renderer; then every slot of the sector and
// skin scenes takes the render handle of the world material holding its
// bitmap.
void qx_world3d_installmaterial3d(qx_tworld3d* world);
void qx_world3d_uninstallmaterial3d(qx_tworld3d* world);
// A skin level's scene joins the front of the skin scene list (welded: scene
// flag 6, else 2), is installed and takes the world's render handles.
int32_t qx_world3d_installskin(qx_tworld3d* world, qx_tskin* skin, int32_t level);
// The level's scene is uninstalled (its static geometry released); it stays
// listed until it is freed through qx_world3d_freescn3d.
void qx_world3d_uninstallskin(qx_tworld3d* world, qx_tskin* skin, int32_t level);
// The world's half of the two above, on the level's scene itself (null:
// nothing). The two above are this on qx_skin_getscn3d(skin, level) (and
// qx_skin_getnbweld(skin, level) != 0 as welded).
int32_t qx_world3d_installskinscn3d(qx_tworld3d* world, qx_tscn3d* scene, int32_t welded);
void qx_world3d_uninstallskinscn3d(qx_tworld3d* world, qx_tscn3d* scene);

// ---- Display (qx_world3ddisplay.cpp) ----
// One world display at a time, inside the pipeline's thread. The marks a
// drawing frame leaves (sector flags, portal states, last portal spheres,
// occluder projections) answer the queries below until the next one.

// Stores the animation counter of the frame; the outermost call opens the
// pipeline's 3D frame. Null world: nothing.
void qx_world3d_startdisplay(qx_tworld3d* world, int32_t time);
// The outermost call draws (when draw is not 0) the sectors the camera sees
// through the portal walk from the current sector, or every sector for a
// camera in none, and closes the 3D frame. Without a matching start it does
// nothing.
void qx_world3d_enddisplay(qx_tworld3d* world, int32_t draw);
// The portal walk of the world enddisplay set: sector s entered from sector
// from (-1 at the root) through the portal object (null at the root).
void qx_world3d_displaysector(int32_t s, int32_t from, qx_tobj3d* portal);
// Projects the sector's occluders for the frame, dropping those inside the
// circle of a nearer, larger one.
void qx_world3d_prepareoccluders(qx_tworld3d* world, int32_t s);
// 1 when the sphere may be seen through the frame's view and, for sector s
// (-1: any), through the portal the sector was drawn through.
int32_t qx_world3d_isspheresectorvisible(qx_tworld3d* world, int32_t s, float x, float y, float z, float r);
// 0 when an occluder of the drawn sector s hides the whole sphere; 1 for -1.
int32_t qx_world3d_issphereoccludervisible(qx_tworld3d* world, int32_t s, float x, float y, float z, float r);
// Nonzero when the sector was drawn in the last frame; -1 counts as drawn.
int32_t qx_world3d_issectorrendered(qx_tworld3d* world, int32_t s);
// The sphere of the portal the sector was last drawn through (radius 0:
// drawn without one); zeros for a null world or a sector out of range.
void qx_world3d_getsectorlastportalparam(qx_tworld3d* world, int32_t s, float* x, float* y, float* z, float* radius);

// ---- Records a script may hand back ----

// At install, from the engine's module list: the query that names a world
// as the holder of its sectors' scenes and its materials' bitmaps.
void qx_world3d_register();
// The live world at that address (made by new, load, loadchunck, build or
// createemptyworld3d and not yet freed), else null.
qx_tworld3d* qx_world3d_find(const void* address);
// The sector at that address when it is one of a live world's sectors now,
// else null: a sector pointer kept past an insert, a delete or the world's
// free no longer is one.
qx_tworld3dsector* qx_world3d_findsector(const void* address);

// ---- Script operations ----

int32_t qx_world3d_ginstall(qx_tkesclass* c);

// Registered by qx_world3d_ginstall in this order.
#define QX_WORLD3D_GFUNCS(X)                                                                                        \
  X(qx_world3d_ginstall) X(qx_world3d_getparentclass) X(qx_world3d_setparentclass) X(qx_world3d_new)                \
  X(qx_world3d_load) X(qx_world3d_loadchunck) X(qx_world3d_save) X(qx_world3d_savechunck) X(qx_world3d_free)        \
  X(qx_world3d_insertoctree) X(qx_world3d_deleteoctree) X(qx_world3d_createemptyworld3d)                            \
  X(qx_world3d_updatescn3d) X(qx_world3d_freescn3d) X(qx_world3d_insertsector) X(qx_world3d_deletesector)          \
  X(qx_world3d_getnbsector) X(qx_world3d_getindexedsector) X(qx_world3d_getnamedsector)                             \
  X(qx_world3d_getsectorindex) X(qx_world3d_linksector) X(qx_world3d_unlinksector) X(qx_world3d_getsectorscn3d)    \
  X(qx_world3d_testsector) X(qx_world3d_getcurrentsector) X(qx_world3d_issectorrendered)                            \
  X(qx_world3d_issectorlinked) X(qx_world3d_isspheresectorvisible) X(qx_world3d_issphereoccludervisible)            \
  X(qx_world3d_check) X(qx_world3d_build) X(qx_world3d_converttoscn3d) X(qx_world3d_install)                        \
  X(qx_world3d_uninstall) X(qx_world3d_installmaterial3d) X(qx_world3d_uninstallmaterial3d)                         \
  X(qx_world3d_installskin) X(qx_world3d_uninstallskin) X(qx_world3d_startdisplay) X(qx_world3d_enddisplay)         \
  X(qx_world3d_addomni) X(qx_world3d_printstatus) X(qx_world3d_testcol3dcylinder) X(qx_world3d_testcol3dsphere)    \
  X(qx_world3d_setuserptr) X(qx_world3d_getuserptr) X(qx_world3d_getuserdata) X(qx_world3d_setuserdata)             \
  X(qx_world3d_freeuserdata) X(qx_world3d_getname) X(qx_world3d_setname) X(qx_world3d_getcamera)                    \
  X(qx_world3d_setcamera) X(qx_world3d_getmatrix) X(qx_world3d_insertmaterial3d) X(qx_world3d_getnbmaterial3d)      \
  X(qx_world3d_getindexedmaterial3d) X(qx_world3d_getnamedmaterial3d) X(qx_world3d_getmaterial3dindex)              \
  X(qx_world3d_getsectorlastportalparam) X(qx_world3d_getnbportal) X(qx_world3d_getnamedportal)                     \
  X(qx_world3d_getportalname) X(qx_world3d_getportallink) X(qx_world3d_lockportal) X(qx_world3d_unlockportal)       \
  X(qx_world3d_isportallocked) X(qx_world3d_getnboccluder) X(qx_world3d_getoccluderpos)                             \
  X(qx_world3d_getoccluderradius)
// Naming a world that is not there does nothing and is not reported.
template <> inline constexpr bool qx_kes_bindnullok<qx_world3d_setname> = true;
// The world takes a material from a script only when it is a record of its
// own, since it frees the record: a cell of a script's material array
// passes nothing (answer 0).
int32_t qx_world3d_scriptinsertmaterial3d(qx_tworld3d* world, qx_tmaterial3d* material);
template <> inline constexpr auto qx_kes_bindscript<qx_world3d_insertmaterial3d> = &qx_world3d_scriptinsertmaterial3d;

// A world or a sector handed over by a script is accepted only while it is
// live: their records hold native pointers (sector scenes, portal and
// material arrays) that the operations follow and free, so a freed handle,
// an address inside a record or any other record reads as null, which the
// bindings report. Declared with the types, so every binding that takes a
// world (skins, paths, path-finding graphs) sees the same check.
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tworld3d*, Name, false> : liverecord<qx_tworld3d, qx_world3d_find, "qx_world3d"> {};
template <bool Name>
struct argument<qx_tworld3dsector*, Name, false> : liverecord<qx_tworld3dsector, qx_world3d_findsector, "qx_world3d"> {};
}  // namespace qx_kesglue

// Records a world frees or takes over: not while another record holds them
// or the frame draws them (qx_hold.h). The material merge frees the scene's
// bitmaps, the build consumes its scene, the material insert frees the
// record it is given.
template <> inline constexpr uint32_t qx_kes_bindfrees<qx_world3d_free> = 0x1;
template <> inline constexpr uint32_t qx_kes_bindfrees<qx_world3d_freescn3d> = 0x2;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_world3d_insertsector> = 0x2;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_world3d_updatescn3d> = 0x2;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_world3d_build> = 0x2;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_world3d_scriptinsertmaterial3d> = 0x2;
// A save refused for a null world answers the save's failure.
template <> inline constexpr int32_t qx_kes_bindfailure<qx_world3d_save> = -1;

// A script's read of the file that fails says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_world3d_load> = {
    .name = 0, .content = "damaged or not a world file"};

// What each operation touches through the addresses a script hands it
// (qx_kestraits.h): a parent value and the user pointer are values kept;
// the user data, of which the world takes a copy, its size (the world
// writes it with itself); the data cell getuserdata writes is the
// binding's own.
#define QX_WORLD3D_TOUCHES(X)                                                                                     \
  X(qx_world3d_setparentclass, 1, qx_kes_kept()) X(qx_world3d_setuserptr, 1, qx_kes_kept())                       \
  X(qx_world3d_getuserdata, 2, qx_kes_kept()) X(qx_world3d_scriptsetuserdata, 2, qx_kes_count(1).orNull())
QX_WORLD3D_TOUCHES(QX_KES_TOUCH)
// A world's USER bytes from a script: the world takes a copy of the size
// bytes (freed with the world, the ones it held before freed at once); the
// script's block stays the script's. Short of memory the world keeps what
// it had.
template <> inline constexpr auto qx_kes_bindscript<qx_world3d_setuserdata> = &qx_world3d_scriptsetuserdata;

// What a script is handed of the blocks a world holds and frees: its user
// data, its sectors, an object's name of a sector's scene.
QX_KES_HOLDS(qx_world3d_getuserdata, 2, 0, "qx_world3d")
QX_KES_HOLDS(qx_world3d_getindexedsector, -1, 0, "qx_world3d")
QX_KES_HOLDS(qx_world3d_getnamedsector, -1, 0, "qx_world3d")
QX_KES_HOLDS(qx_world3d_getportalname, -1, 0, "qx_world3d")
