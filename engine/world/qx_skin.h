// qx_skin: skins, the animated bodies of models.
//
// A skin holds up to three scenes showing one figure at three levels of
// detail (0 the most detailed), the point welds that glue separately
// modelled objects of a level together after every transformation, and the
// named clips that cut level 0's key tracks into animations. Skins are built
// from an imported scene whose object names carry the level prefixes, kept
// in SKIN chunks (model records and skin files), installed into a world for
// display and posed frame by frame by qx_skin_process.
//
// Levels fill from 0 upward without gaps. The key tracks live in level 0:
// while the skin is installed, each object of levels 1 and 2 borrows the
// track (key count and key pointer) of the level-0 object of the same name.
// Borrowed arrays belong to level 0. A borrowing object is marked
// (qx_tobj3d's borrowed): the scene modules then never edit, free or write
// its track, whatever reaches it (a script, a scene free, a save). This
// module lends again after every edit of level 0's tracks, which may move
// the arrays.
//
// Sources:
//   qx_skin.cpp         record, lifecycle, building, welds, install, SKIN files, bindings
//   qx_skinprocess.cpp  posing, welding and drawing per frame; clips and their counters
//
// Calls: qx_scn3d, qx_obj3d, qx_world3d (material merge, scene free, skin
// install), qx_eng3d (tables, matrices, welding size), qx_array, qx_xarray,
// qx_filechunck, qx_field and qx_sys (settings), qx_winbox (messages).
#pragma once

#include <cstdint>

#include "qx_kestraits.h"
#include "qx_types.h"

struct qx_tscn3d;
struct qx_tobj3d;
struct qx_tworld3d;
struct qx_txarray;
struct qx_tmatrix;

// One vertex link of a weld: a point of the source object and the point of
// the weld object glued to it.
struct qx_tskinlink {
  int32_t src;  // point index in the source object
  int32_t dst;  // point index in the weld (destination) object
};

// One glued pair of objects inside one level scene.
struct qx_tskinweld {
  int32_t srcobj;      // index of the ordinary object
  int32_t dstobj;      // index of the weld object
  qx_txarray* links;   // cells of qx_tskinlink, owned
};

// One named clip: keys start .. start + size - 1 of level 0's tracks.
struct qx_tskinanim {
  char name[512];
  int32_t blend;       // 0..3: how a change into or out of this clip starts
  int32_t blendanim;   // clip that follows this one, -1 for none
  int32_t start;       // first key; clips lie back to back
  int32_t size;        // number of keys
  int32_t event;       // key offset inside the clip at which its event fires
};

struct qx_tskin {
  void* owner;                     // the script-side wrapper, or null
  qx_tdestroycallback ownerdestroy;
  qx_tscn3d* scene[3];             // levels of detail, owned; null where absent
  int32_t weldcount[3];
  qx_tskinweld* welds[3];          // engine arrays
  int32_t animcount;
  qx_tskinanim* anims;             // engine array
  int32_t installed;               // 1 between install and uninstall: levels 1 and 2 borrow level 0's tracks
};

// ---- Lifecycle and files ----

qx_tskin* qx_skin_new();
// The skin of a file (its level scenes merged into the world's materials);
// null for a missing, empty or refused file.
qx_tskin* qx_skin_load(qx_tworld3d* world, const char* filename);
// Replaces the file with one SKIN chunk (empty for a null skin): 1, or 0
// when it could not be written (the old file kept, the console told which
// file and why).
int32_t qx_skin_save(qx_tskin* skin, const char* filename);
// The first SKIN (else WMDL) chunk from offset inside the innermost open
// chunk (absolute when none is open); null when absent, empty or refused.
qx_tskin* qx_skin_loadchunck(qx_tworld3d* world, int32_t handle, int32_t limit, int32_t offset);
// Writes one SKIN chunk at the current position; its size.
int32_t qx_skin_savechunck(qx_tskin* skin, int32_t handle);
// Uninstalls an installed skin, frees its levels through the world, its
// welds and clips, calls the owner's destroy callback and frees the record.
int32_t qx_skin_free(qx_tworld3d* world, qx_tskin* skin);
// The same without freeing the record or calling back; nothing without a level 0.
int32_t qx_skin_freescn3d(qx_tworld3d* world, qx_tskin* skin);
// A deep copy without owner and not installed.
qx_tskin* qx_skin_copy(qx_tskin* skin);
// Repairs each level scene and clamps the welds into them; welds whose
// object the repair removed are dropped.
int32_t qx_skin_check(qx_tskin* skin);
// Lends level 0's tracks to levels 1 and 2 and installs every level into the world.
int32_t qx_skin_install(qx_tworld3d* world, qx_tskin* skin);
int32_t qx_skin_uninstall(qx_tworld3d* world, qx_tskin* skin);
void* qx_skin_getparentclass(qx_tskin* skin);
int32_t qx_skin_setparentclass(qx_tskin* skin, void* owner, qx_tdestroycallback destroy);

// ---- Building and welds ----

// Builds the levels from an imported scene and takes the scene; nothing
// when the skin already has a level 0.
int32_t qx_skin_setscn3d(qx_tworld3d* world, qx_tskin* skin, qx_tscn3d* scene);
// Welds of one weld object against every other object of its level; depth unused.
int32_t qx_skin_makeweld(qx_tskin* skin, int32_t level, int32_t object, int32_t depth);
// Removes the welds of that level whose weld object is the given one.
int32_t qx_skin_deleteweld(qx_tskin* skin, int32_t level, int32_t object);
// Removes one level; the higher ones move down.
int32_t qx_skin_freelod(qx_tworld3d* world, qx_tskin* skin, int32_t level);

// ---- Queries: 0 (null for the scene) for a null skin or an index out of range ----

qx_tscn3d* qx_skin_getscn3d(qx_tskin* skin, int32_t level);
int32_t qx_skin_getnbweld(qx_tskin* skin, int32_t level);
int32_t qx_skin_weldgetsrcobj3d(qx_tskin* skin, int32_t level, int32_t weld);
int32_t qx_skin_weldgetdstobj3d(qx_tskin* skin, int32_t level, int32_t weld);
int32_t qx_skin_weldgetnbvertexlink(qx_tskin* skin, int32_t level, int32_t weld);
int32_t qx_skin_weldgetsrcvertexlink(qx_tskin* skin, int32_t level, int32_t weld, int32_t link);
int32_t qx_skin_weldgetdstvertexlink(qx_tskin* skin, int32_t level, int32_t weld, int32_t link);

// ---- Processing (qx_skinprocess.cpp) ----
//
// Modes: 0 world-origin camera space, no projection; 1 camera space and
// screen; 2 as 1 and drawn; 3 world space without projection (attached to
// the parent object when a parent skin is given, else as 0); 4 attached to
// a parent object, projected; 5 as 4 and drawn; 6 draws what the last call
// left. A blend factor below 1 (or not a number) blends from the pose at
// blendcounter towards the pose at counter.
int32_t qx_skin_process(qx_tskin* skin, qx_tworld3d* world, int32_t level, float x, float y, float z, int32_t a,
                        int32_t b, int32_t c, qx_tskin* parent, int32_t parentlevel, qx_tobj3d* parentobject,
                        int32_t counter, int32_t blendcounter, float blend, int32_t mode);
// The placement rotation of the three angles (low 13 bits each).
void qx_skin_placementmatrix(int32_t a, int32_t b, int32_t c, qx_tmatrix* r);

// ---- Clips (qx_skinprocess.cpp) ----

// Appends the animation scene's keys as a new clip; the scene stays the caller's.
int32_t qx_skin_insertanim(qx_tskin* skin, qx_tscn3d* scene, const char* name);
int32_t qx_skin_replaceanim(qx_tskin* skin, int32_t clip, qx_tscn3d* scene, const char* name);
int32_t qx_skin_deleteanim(qx_tskin* skin, int32_t clip);
// Halves the clip's key count (only above 2 keys).
int32_t qx_skin_optimizeanim(qx_tskin* skin, int32_t clip);
// The counter at the clip's start.
int32_t qx_skin_initanim(qx_tskin* skin, int32_t clip);
// Keeps *counter inside the clip: 0 running, 2 event reached, 4 looped,
// 6 looped with the event key passed.
int32_t qx_skin_updateanim(qx_tskin* skin, int32_t clip, int32_t previous, int32_t* counter);
float qx_skin_initanimblend(qx_tskin* skin, int32_t clip, int32_t next);
int32_t qx_skin_initanimblendanim(qx_tskin* skin, int32_t clip, int32_t next);
int32_t qx_skin_getnbanim(qx_tskin* skin);
int32_t qx_skin_getnamedanim(qx_tskin* skin, const char* name);
char* qx_skin_getanimname(qx_tskin* skin, int32_t clip);
int32_t qx_skin_setanimname(qx_tskin* skin, int32_t clip, const char* name);
int32_t qx_skin_getanimstart(qx_tskin* skin, int32_t clip);
int32_t qx_skin_getanimsize(qx_tskin* skin, int32_t clip);
int32_t qx_skin_getanimevent(qx_tskin* skin, int32_t clip);
int32_t qx_skin_getanimblend(qx_tskin* skin, int32_t clip);
int32_t qx_skin_getanimblendanim(qx_tskin* skin, int32_t clip);
int32_t qx_skin_setanimevent(qx_tskin* skin, int32_t clip, int32_t event);
int32_t qx_skin_setanimblend(qx_tskin* skin, int32_t clip, int32_t blend);
int32_t qx_skin_setanimblendanim(qx_tskin* skin, int32_t clip, int32_t blendanim);

// ---- Module-internal: shared by the two sources ----

// Lends level 0's tracks to levels 1 and 2 again after level 0's arrays
// may have moved; nothing unless installed.
void qx_skin_relend(qx_tskin* skin);

// ---- Script operations ----

// At install, from the engine's module list: the query that names a skin
// as the holder of its levels' scenes.
void qx_skin_register();
// The live skin at that address (made by new, load, loadchunck or copy and
// not yet freed), else null: what a script may hand back.
qx_tskin* qx_skin_find(const void* address);

int32_t qx_skin_ginstall(qx_tkesclass* c);

// Registered by qx_skin_ginstall in this order.
#define QX_SKIN_GFUNCS(X)                                                                                           \
  X(qx_skin_ginstall) X(qx_skin_getparentclass) X(qx_skin_setparentclass) X(qx_skin_new) X(qx_skin_load)            \
  X(qx_skin_loadchunck) X(qx_skin_save) X(qx_skin_savechunck) X(qx_skin_free) X(qx_skin_copy) X(qx_skin_check)      \
  X(qx_skin_install) X(qx_skin_uninstall) X(qx_skin_process) X(qx_skin_getscn3d) X(qx_skin_setscn3d)               \
  X(qx_skin_freescn3d) X(qx_skin_freelod) X(qx_skin_makeweld) X(qx_skin_deleteweld) X(qx_skin_getnbweld)           \
  X(qx_skin_weldgetsrcobj3d) X(qx_skin_weldgetdstobj3d) X(qx_skin_weldgetnbvertexlink)                            \
  X(qx_skin_weldgetsrcvertexlink) X(qx_skin_weldgetdstvertexlink) X(qx_skin_insertanim) X(qx_skin_replaceanim)    \
  X(qx_skin_deleteanim) X(qx_skin_optimizeanim) X(qx_skin_initanim) X(qx_skin_updateanim) X(qx_skin_getnbanim)    \
  X(qx_skin_getnamedanim) X(qx_skin_getanimname) X(qx_skin_setanimname) X(qx_skin_getanimstart)                   \
  X(qx_skin_getanimsize) X(qx_skin_getanimevent) X(qx_skin_getanimblend) X(qx_skin_getanimblendanim)              \
  X(qx_skin_setanimevent) X(qx_skin_setanimblend) X(qx_skin_setanimblendanim) X(qx_skin_initanimblend)            \
  X(qx_skin_initanimblendanim)

// Operations whose world comes first need it and the skin (and the scene
// to build from); a pose needs the skin and the world, a clip scene is needed
// where one is given. Writing takes a null skin (an empty SKIN chunk).
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_skin_load> = 0x1;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_skin_loadchunck> = 0x1;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_skin_free> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_skin_install> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_skin_uninstall> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_skin_setscn3d> = 0x7;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_skin_freescn3d> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_skin_freelod> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_skin_process> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_skin_insertanim> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_skin_replaceanim> = 0x5;
template <> inline constexpr bool qx_kes_bindnullok<qx_skin_save> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_skin_savechunck> = true;
// Without a skin a change of clip does not blend.
template <> inline constexpr int32_t qx_kes_bindfailure<qx_skin_initanimblend> = 1;

// A skin handed over by a script is accepted only while it is live: its
// record holds native pointers (scenes, welds, clips) that the operations
// follow and free. Declared with the type, so every binding of it sees this.
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tskin*, Name, false> : liverecord<qx_tskin, qx_skin_find, "qx_skin"> {};
}  // namespace qx_kesglue

// A model's skin is freed by its level, a skin's scene by its skin
// (qx_hold.h).
template <> inline constexpr uint32_t qx_kes_bindfrees<qx_skin_free> = 0x2;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_skin_setscn3d> = 0x4;

// A script's read of the file that fails says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_skin_load> = {
    .name = 1, .content = "damaged or not a skin file"};

// A parent value is kept and handed back, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_skin_setparentclass, 1, qx_kes_kept())

// A clip's name, in the clips a skin holds and frees.
QX_KES_HOLDS(qx_skin_getanimname, -1, 0, "qx_skin")
