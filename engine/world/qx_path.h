// qx_path: keyed paths that something in a level follows: a camera flight,
// a platform, an actor on rails.
//
// A path is a named sequence of keys (a position and three angles, 8192
// units a turn, held as whole floats in the key's rotation words) played by
// a time counter times an animation speed: 65536 is one key per counter
// unit, and the current key is interpolated between two neighbours, the
// last one leading back to the first. Paths are made in the level editor
// (often from a scene's camera track), kept by the level database as PT3D
// chunks, or saved as files of their own.
//
// Calls: qx_array, qx_mem, qx_filechunck, qx_file, qx_crunch (the packed
// key block), qx_sys (the pack level), qx_eng3d (interpolation, segment
// projection), qx_driver (square roots), qx_winbox (console lines),
// qx_world3d (the floor under the keys).
#pragma once

#include <cstdint>

#include "qx_eng3d.h"
#include "qx_types.h"

struct qx_tscn3d;
struct qx_tworld3d;

struct qx_tpath {
  char name[512];               // at most 511 characters, zero-filled
  void* owner;                  // the script-side wrapper
  qx_tdestroycallback destroy;  // called with the owner when the path is freed
  int32_t speed;                // keys advance by counter * speed / 65536
  int32_t counter;              // the time counter (never stored)
  int32_t keycount;
  qx_tquatern* keys;            // engine array; angles in qx, qy, qz, qw unused
};

// ---- Life and files ----

// Empty name, speed 0, counter 0, no keys.
qx_tpath* qx_path_new();
// Frees the keys, tells the owner, frees the record (null ignored).
void qx_path_free(qx_tpath* path);
// Frees the keys (count 0).
void qx_path_deleteall(qx_tpath* path);
// Name, speed, counter and keys copied, no owner; null for null.
qx_tpath* qx_path_copy(qx_tpath* path);
// Reads the first PT3D chunk found from position: null (with a console
// line) when it is missing or its key block is damaged, null without a word
// when it has no PACK (an empty chunk: the null path).
qx_tpath* qx_path_loadchunck(int32_t handle, int32_t limit, int32_t position);
// Writes one PT3D chunk (an empty one for a null path), the keys packed at
// the engine's pack level; the chunk's size.
int32_t qx_path_savechunck(qx_tpath* path, int32_t handle);
qx_tpath* qx_path_load(const char* name);
// Replaces the file with the path's chunk: 0. The old file stays when the new
// one cannot be written, which the console is told: -1; -1 and nothing
// written for a null path.
int32_t qx_path_save(qx_tpath* path, const char* name);
char* qx_path_getname(qx_tpath* path);
// Copies at most 511 characters.
void qx_path_setname(qx_tpath* path, const char* name);

// ---- Keys (a null path: nothing, or 0) ----

int32_t qx_path_getnbkey(qx_tpath* path);
// A zeroed key at index (0 <= index <= count), or key index removed.
void qx_path_insertkey(qx_tpath* path, int32_t index);
void qx_path_deletekey(qx_tpath* path, int32_t index);
// The position and the angles truncated to int; zeros for an index out of range.
void qx_path_getkey(qx_tpath* path, int32_t index, float* x, float* y, float* z, int32_t* ax, int32_t* ay,
                    int32_t* az);
// Each angle stored as (angle AND 0x1FFF); nothing for an index out of range.
void qx_path_setkey(qx_tpath* path, int32_t index, float x, float y, float z, int32_t ax, int32_t ay, int32_t az);
int32_t qx_path_getanimationspeed(qx_tpath* path);
void qx_path_setanimationspeed(qx_tpath* path, int32_t speed);
int32_t qx_path_getcount(qx_tpath* path);
void qx_path_setcount(qx_tpath* path, int32_t counter);
// The counter value at which the path ends (a loop comes back to its first
// key): (keys, or keys - 1 without loop) * 65536 / speed in unsigned 32-bit
// arithmetic; 0 at speed 0.
int32_t qx_path_getmaxcount(qx_tpath* path, int32_t loop);
// The key at the current counter, interpolated between its two neighbours
// (positions linearly, angles along the shorter arc, answered in 0..8191);
// zeros for a path without keys. The path's keys are not changed.
void qx_path_getcurrentkey(qx_tpath* path, float* x, float* y, float* z, int32_t* ax, int32_t* ay, int32_t* az);

// ---- Editing ----

// Replaces the keys by the scene's camera track, each angle made a whole
// number of 0..8191.
void qx_path_importscn3d(qx_tpath* path, qx_tscn3d* scene);
void qx_path_move(qx_tpath* path, float dx, float dy, float dz);
// One pass: every segment at least twice distance long gets a key at its
// middle (the new halves are not split again in the same pass).
void qx_path_tessellate(qx_tpath* path, float distance);
// Puts every key on the world's floor below it: a thin cylinder moved from
// 50 above the key down through the world (y grows downwards), with the
// collision id as its mask; a key whose cylinder is stopped takes the y
// where it stopped. value is not used. Nothing for a null world.
void qx_path_recaletofloor(qx_tpath* path, qx_tworld3d* world, float value, int32_t collisionid);
// The nearest point of the path to (x, y, z), written back there, with the
// index of its segment; returns its distance. A path of fewer than two keys
// gives 0, segment 0 and the point unchanged.
float qx_path_getdistancefrompoint(qx_tpath* path, float* x, float* y, float* z, int32_t* segment);

void* qx_path_getparentclass(qx_tpath* path);
void qx_path_setparentclass(qx_tpath* path, void* owner, qx_tdestroycallback destroy);

// The live path at that address (made by new, load, loadchunck or copy and
// not yet freed), else null: what a script may hand back.
qx_tpath* qx_path_find(const void* address);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_path_ginstall(qx_tkesclass* c);

// Registered by qx_path_ginstall in this order.
#define QX_PATH_GFUNCS(X)                                                                                      \
  X(qx_path_ginstall) X(qx_path_getparentclass) X(qx_path_setparentclass) X(qx_path_new) X(qx_path_load)       \
  X(qx_path_loadchunck) X(qx_path_save) X(qx_path_savechunck) X(qx_path_free) X(qx_path_deleteall)             \
  X(qx_path_copy) X(qx_path_getname) X(qx_path_setname) X(qx_path_importscn3d) X(qx_path_move)                 \
  X(qx_path_getnbkey) X(qx_path_insertkey) X(qx_path_deletekey) X(qx_path_getanimationspeed)                  \
  X(qx_path_setanimationspeed) X(qx_path_getmaxcount) X(qx_path_getcount) X(qx_path_setcount)                 \
  X(qx_path_getkey) X(qx_path_setkey) X(qx_path_getcurrentkey) X(qx_path_tessellate)                          \
  X(qx_path_recaletofloor) X(qx_path_getdistancefrompoint)
// A null path is written as an empty PT3D chunk, as the level's path list
// needs it; that is not reported.
template <> inline constexpr bool qx_kes_bindnullok<qx_path_savechunck> = true;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_path_save> = -1;
// The scene and the world are required too (reported when null or freed).
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_path_importscn3d> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_path_recaletofloor> = 0x3;

// A path handed over by a script is accepted only while it is live: free
// follows its key pointer, so a freed handle or an address inside a record
// reads as null, which the bindings report.
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tpath*, Name, false> : liverecord<qx_tpath, qx_path_find, "qx_path"> {};
}  // namespace qx_kesglue

// A level's path is freed by its level (qx_hold.h).
template <> inline constexpr uint32_t qx_kes_bindfrees<qx_path_free> = 0x1;

// A script's read of the file that fails says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_path_load> = {
    .name = 0, .content = "damaged or not a path file"};

// A parent value is kept and handed back, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_path_setparentclass, 1, qx_kes_kept())
