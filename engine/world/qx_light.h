// qx_light: the level's point lights: a named position with a radius, an
// RGB colour and four switches (on, lights the world, lights the actors,
// makes actors cast shadows).
//
// The level database keeps its lights in an array of its own and moves
// them while a level runs (current position and sector); this module holds
// the record, its single-light LIGH chunk (light files, scripts, and each
// light of a level's light list) and the accessors. A light written to a
// chunk is put back where it was placed: the current position and sector
// belong to the running level and are never stored.
//
// Calls: qx_filechunck, qx_file, qx_field (the light's property sheet),
// qx_mem, qx_winbox (the missing-chunk message).
#pragma once

#include <cstdint>

#include "qx_types.h"

struct qx_tfield;

// Flag bits.
enum : int32_t {
  QX_LIGHT_DISABLED = 1,  // set: off (a new light is on)
  QX_LIGHT_WORLD = 2,     // lights the world's sectors
  QX_LIGHT_ACTOR = 4,     // lights the actors
  QX_LIGHT_SHADOW = 8,    // makes actors cast shadows
};

struct qx_tlight {
  char name[512];               // at most 511 characters, zero-filled
  int32_t flags;                // QX_LIGHT_* bits
  void* owner;                  // the script-side wrapper
  qx_tdestroycallback destroy;  // called with the owner when the light is freed
  qx_tfield* field;             // property sheet, owned; null when none
  float firstx, firsty, firstz; // where the light was placed (stored)
  float x, y, z;                // where it is now (never stored)
  float radius;                 // reach
  int32_t red, green, blue;
  int32_t sector;               // world sector holding it, kept by the level (never stored)
};

// ---- Life and files ----

// All zero: on, lighting nothing, at the origin, radius 0, black, sector 0.
qx_tlight* qx_light_new();
// Frees the sheet, tells the owner, frees the record (null ignored).
void qx_light_free(qx_tlight* light);
// A new record of the same content with a deep copy of the sheet and no
// owner; null for null.
qx_tlight* qx_light_copy(qx_tlight* light);
// Reads the first LIGH chunk found from position; null (with a console line)
// when there is none.
qx_tlight* qx_light_loadchunck(int32_t handle, int32_t limit, int32_t position);
// Writes one LIGH chunk (an empty one for a null light) and puts the light
// back at its first position; the chunk's size.
int32_t qx_light_savechunck(qx_tlight* light, int32_t handle);
// The first LIGH chunk of a file; null for a missing or empty file.
qx_tlight* qx_light_load(const char* name);
// Replaces the file with the light's chunk: 0. The old file stays when the new
// one cannot be written, which the console is told: -1; -1 and nothing
// written for a null light.
int32_t qx_light_save(qx_tlight* light, const char* name);

// ---- Fields (a null light: setters nothing, getters 0 or zeros) ----

char* qx_light_getname(qx_tlight* light);
// Copies at most 511 characters.
void qx_light_setname(qx_tlight* light, const char* name);
qx_tfield* qx_light_getfield(qx_tlight* light);
// Stores the sheet; a null one leaves the light's sheet as it is.
void qx_light_setfield(qx_tlight* light, qx_tfield* field);
// -1 for a null light.
int32_t qx_light_getcurrentsector(qx_tlight* light);

void qx_light_enable(qx_tlight* light);
void qx_light_disable(qx_tlight* light);
int32_t qx_light_isenabled(qx_tlight* light);
void qx_light_setworld(qx_tlight* light);
void qx_light_unsetworld(qx_tlight* light);
int32_t qx_light_isworld(qx_tlight* light);
void qx_light_setactor(qx_tlight* light);
void qx_light_unsetactor(qx_tlight* light);
int32_t qx_light_isactor(qx_tlight* light);
void qx_light_setshadow(qx_tlight* light);
void qx_light_unsetshadow(qx_tlight* light);
int32_t qx_light_isshadow(qx_tlight* light);

void qx_light_getfirstpos(qx_tlight* light, float* x, float* y, float* z);
// Places the light: first and current position both.
void qx_light_setfirstpos(qx_tlight* light, float x, float y, float z);
void qx_light_getpos(qx_tlight* light, float* x, float* y, float* z);
// Moves the light: the current position only.
void qx_light_setpos(qx_tlight* light, float x, float y, float z);
float qx_light_getradius(qx_tlight* light);
void qx_light_setradius(qx_tlight* light, float radius);
void qx_light_getcolor(qx_tlight* light, int32_t* red, int32_t* green, int32_t* blue);
void qx_light_setcolor(qx_tlight* light, int32_t red, int32_t green, int32_t blue);

void* qx_light_getparentclass(qx_tlight* light);
void qx_light_setparentclass(qx_tlight* light, void* owner, qx_tdestroycallback destroy);

// The live light at that address (made by new, load, loadchunck or copy
// and not yet freed), else null: what a script may hand back.
qx_tlight* qx_light_find(const void* address);
// What a script may hand to the light operations: a live light, or a cell of
// a live level's light array (the level owns it, so it is never freed
// through qx_light_free); else null. Defined with the levels (qx_base.cpp),
// which own those arrays.
qx_tlight* qx_base_findlight(const void* address);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_light_ginstall(qx_tkesclass* c);

// Registered by qx_light_ginstall in this order (34; the ginstall itself
// is not among them).
#define QX_LIGHT_GFUNCS(X)                                                                                       \
  X(qx_light_getparentclass) X(qx_light_setparentclass) X(qx_light_new) X(qx_light_load)    \
  X(qx_light_loadchunck) X(qx_light_save) X(qx_light_savechunck) X(qx_light_free) X(qx_light_copy)               \
  X(qx_light_getname) X(qx_light_setname) X(qx_light_getfield) X(qx_light_setfield)                              \
  X(qx_light_getcurrentsector) X(qx_light_enable) X(qx_light_disable) X(qx_light_isenabled)                     \
  X(qx_light_setworld) X(qx_light_unsetworld) X(qx_light_isworld) X(qx_light_setactor)                          \
  X(qx_light_unsetactor) X(qx_light_isactor) X(qx_light_setshadow) X(qx_light_unsetshadow)                      \
  X(qx_light_isshadow) X(qx_light_getfirstpos) X(qx_light_setfirstpos) X(qx_light_getpos) X(qx_light_setpos)    \
  X(qx_light_getradius) X(qx_light_setradius) X(qx_light_getcolor) X(qx_light_setcolor)
// A null light is written as an empty LIGH chunk, as the level's light
// list needs it; that is not reported.
template <> inline constexpr bool qx_kes_bindnullok<qx_light_savechunck> = true;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_light_save> = -1;
// Free takes a light record only: a level's light is deleted by its level,
// and freeing its cell would hand part of the level's array to the heap.
void qx_light_scriptfree(const void* light);
// Whether the address is a live light record (not a level's cell).
bool qx_light_isrecord(const void* light);
QX_KES_TOUCH(qx_light_scriptfree, 0, qx_kes_record("qx_light", qx_light_isrecord))
template <> inline constexpr auto qx_kes_bindscript<qx_light_free> = &qx_light_scriptfree;
// Refused naming the level whose light it is (qx_hold.h).
template <> inline constexpr uint32_t qx_kes_bindfrees<qx_light_scriptfree> = 0x1;

// A light handed over by a script is accepted only while it is live (a light
// record or a light of a live level, whose level scripts set them up): free
// follows its sheet pointer, so a freed handle or an address inside a
// record reads as null, which the bindings report.
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tlight*, Name, false> : liverecord<qx_tlight, qx_base_findlight, "qx_light"> {};
}  // namespace qx_kesglue

// A script's read of the file that fails says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_light_load> = {
    .name = 0, .content = "damaged or not a light file"};

// A parent value is kept and handed back, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_light_setparentclass, 1, qx_kes_kept())
