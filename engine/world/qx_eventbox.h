// qx_eventbox: named volumes placed in a level, an oriented box or a
// sphere, that fire triggers or block movers.
//
// A box whose collision id is 0 is a trigger: actors test their moves
// against it (qx_eventbox_test). Any other id is a bit mask that makes the
// box solid for movers whose collision mask shares a bit with it: the
// level's collision tests push spheres and moving cylinders out of it. Each
// box carries a property sheet of level parameters. The level database
// keeps its boxes in a list and stores each as an EVTB chunk; a box may also
// be a file of its own.
//
// Every test first rejects by the bounding sphere (radius), before any
// rotation, since each mover meets every box of the level each frame; they
// count themselves in the profiler's elements 9 (triggers) and 10
// (collisions: 1 per sphere, 6 per box) and time the triggers in 11.
//
// Sources:
//   qx_eventbox.cpp      the record, EVTB chunks, accessors, script bindings
//   qx_eventboxtest.cpp  the trigger test and the two collision tests
//
// Calls: qx_filechunck, qx_file, qx_field, qx_mem, qx_driver (square
// roots), qx_eng3d (rotations, projections), qx_profile, qx_winbox and
// qx_bitmap (the missing-chunk message and its colour).
#pragma once

#include <cstdint>

#include "qx_types.h"

struct qx_tfield;

enum : int32_t {
  QX_EVENTBOX_ENABLED = 1,  // flag bit: disabled boxes take part in no test
  QX_EVENTBOX_BOX = 0,      // type: oriented box ("Cube" in the level editor)
  QX_EVENTBOX_SPHERE = 1,   // type: sphere ("Sphere")
};

struct qx_teventbox {
  char name[512];               // at most 511 characters, zero-filled
  void* owner;                  // the script-side wrapper
  qx_tdestroycallback destroy;  // called with the owner when the box is freed
  int32_t flags;                // QX_EVENTBOX_ENABLED
  qx_tfield* field;             // level parameters, owned; null when none
  // 0 box, 1 sphere. The trigger test ignores other types; the collision
  // tests take every type but 0 as a sphere.
  int32_t type;
  int32_t collisionid;               // 0 trigger, else the mask movers are matched against
  float firstx, firsty, firstz;      // where the box was placed (stored)
  float x, y, z;                     // where every test takes it (never stored)
  float sizex, sizey, sizez;         // half extents along the box's own axes
  float radius;                      // the sphere's radius; a box's bounding sphere
  int32_t ax, ay, az;                // orientation, 8192 units a turn
  int32_t sector;                    // world sector, -1 none; kept by the level
};

// ---- Life and files ----

// "No_name", half extents 100 (radius sqrt(30000)), disabled, type 0,
// collision id 0, no sheet, sector -1.
qx_teventbox* qx_eventbox_new();
// Frees the sheet, tells the owner, frees the record (null ignored).
void qx_eventbox_free(qx_teventbox* box);
// Every field copied, the sheet deep-copied, no owner; null for null.
qx_teventbox* qx_eventbox_copy(qx_teventbox* box);
// Reads the first EVTB chunk found from position (a missing one is said on
// the console and gives null). The current position stays at the origin
// until the level places the box.
qx_teventbox* qx_eventbox_loadchunck(int32_t handle, int32_t limit, int32_t position);
// Writes one EVTB chunk (an empty one for a null box); the chunk's size.
int32_t qx_eventbox_savechunck(qx_teventbox* box, int32_t handle);
qx_teventbox* qx_eventbox_load(const char* name);
// Replaces the file with the box's chunk: 0. The old file stays when the new
// one cannot be written, which the console is told: -1; -1 and nothing
// written for a null box.
int32_t qx_eventbox_save(qx_teventbox* box, const char* name);

// ---- Fields (a null box: setters nothing, getters 0 or zeros) ----

char* qx_eventbox_getname(qx_teventbox* box);
// Copies at most 511 characters.
void qx_eventbox_setname(qx_teventbox* box, const char* name);
qx_tfield* qx_eventbox_getfield(qx_teventbox* box);
// Stores the pointer only.
void qx_eventbox_setfield(qx_teventbox* box, qx_tfield* field);
// The sector the level last found the box in; -1 for none.
int32_t qx_eventbox_getcurrentsector(qx_teventbox* box);
void qx_eventbox_enable(qx_teventbox* box);
void qx_eventbox_disable(qx_teventbox* box);
int32_t qx_eventbox_isenabled(qx_teventbox* box);
void qx_eventbox_getfirstpos(qx_teventbox* box, float* x, float* y, float* z);
// Places the box: first and current position both.
void qx_eventbox_setfirstpos(qx_teventbox* box, float x, float y, float z);
void qx_eventbox_getpos(qx_teventbox* box, float* x, float* y, float* z);
void qx_eventbox_setpos(qx_teventbox* box, float x, float y, float z);
int32_t qx_eventbox_gettype(qx_teventbox* box);
void qx_eventbox_settype(qx_teventbox* box, int32_t type);
int32_t qx_eventbox_getcollisionid(qx_teventbox* box);
void qx_eventbox_setcollisionid(qx_teventbox* box, int32_t id);
float qx_eventbox_getradius(qx_teventbox* box);
// A negative radius becomes 0; the half extents follow (each sqrt(r^2/3)).
void qx_eventbox_setradius(qx_teventbox* box, float radius);
void qx_eventbox_getsize(qx_teventbox* box, float* x, float* y, float* z);
// Negative half extents become 0; the radius follows (their length).
void qx_eventbox_setsize(qx_teventbox* box, float x, float y, float z);
void qx_eventbox_getang(qx_teventbox* box, int32_t* ax, int32_t* ay, int32_t* az);
// Stored as given.
void qx_eventbox_setang(qx_teventbox* box, int32_t ax, int32_t ay, int32_t az);

void* qx_eventbox_getparentclass(qx_teventbox* box);
void qx_eventbox_setparentclass(qx_teventbox* box, void* owner, qx_tdestroycallback destroy);

// ---- Tests (qx_eventboxtest.cpp) ----

// 1 when the move from point 1 to point 2 meets the enabled trigger box
// (collision id 0). A sphere is met when the move passes within its
// radius; a box when an end point, or every one of steps samples along the
// move, lies inside it (steps -1: only the end point counts). value is
// not used.
int32_t qx_eventbox_test(qx_teventbox* box, float x1, float y1, float z1, float x2, float y2, float z2, float value,
                         int32_t steps);
// 1 when a sphere of radius r at (x, y, z) overlaps the solid box (its
// collision id shares a bit with mask): (ox, oy, oz) receives where the
// sphere must be put and (nx, ny, nz) the direction it was pushed in. The
// outputs start as the position and (0, -1, 0) and keep those without a
// contact.
int32_t qx_eventbox_testcol3dsphere(qx_teventbox* box, int32_t mask, float x, float y, float z, float r, float* ox,
                                    float* oy, float* oz, float* nx, float* ny, float* nz);
// True when a sphere of radius r at (x, y, z) lies so far from the box that
// qx_eventbox_testcol3dsphere is sure to find no contact and leave its
// outputs as given: a screen for callers that test many boxes, exact only
// with the driver's own fast square root (never short of the true root by
// more than a rounding), so it must not be used under a plug-in's.
bool qx_eventbox_surelyapart(const qx_teventbox* box, float x, float y, float z, float r);
// 1 when a body of radius r moving from (x, y, z) to the destination is
// stopped by the solid box: the destination is replaced by where the body
// may go (also pushed clear of a box it ends against) and the normal
// receives the surface's direction, (0, -1, 0) without a contact.
int32_t qx_eventbox_testcol3dcylinder(qx_teventbox* box, int32_t mask, float x, float y, float z, float r, float* dx,
                                      float* dy, float* dz, float* nx, float* ny, float* nz);

// The live box at that address (made by new, load, loadchunck or copy and
// not yet freed), else null: what a script may hand back.
qx_teventbox* qx_eventbox_find(const void* address);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_eventbox_ginstall(qx_tkesclass* c);

// Registered by qx_eventbox_ginstall in this order.
#define QX_EVENTBOX_GFUNCS(X)                                                                                  \
  X(qx_eventbox_ginstall) X(qx_eventbox_getparentclass) X(qx_eventbox_setparentclass) X(qx_eventbox_new)       \
  X(qx_eventbox_load) X(qx_eventbox_loadchunck) X(qx_eventbox_save) X(qx_eventbox_savechunck)                  \
  X(qx_eventbox_free) X(qx_eventbox_copy) X(qx_eventbox_getname) X(qx_eventbox_setname)                        \
  X(qx_eventbox_getfield) X(qx_eventbox_setfield) X(qx_eventbox_getcurrentsector) X(qx_eventbox_enable)        \
  X(qx_eventbox_disable) X(qx_eventbox_isenabled) X(qx_eventbox_getfirstpos) X(qx_eventbox_setfirstpos)        \
  X(qx_eventbox_getpos) X(qx_eventbox_setpos) X(qx_eventbox_gettype) X(qx_eventbox_settype)                    \
  X(qx_eventbox_getradius) X(qx_eventbox_setradius) X(qx_eventbox_getsize) X(qx_eventbox_setsize)              \
  X(qx_eventbox_getang) X(qx_eventbox_setang) X(qx_eventbox_getcollisionid) X(qx_eventbox_setcollisionid)      \
  X(qx_eventbox_test) X(qx_eventbox_testcol3dcylinder) X(qx_eventbox_testcol3dsphere)
// A null box is written as an empty EVTB chunk, as the level's box list
// needs it; that is not reported.
template <> inline constexpr bool qx_kes_bindnullok<qx_eventbox_savechunck> = true;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_eventbox_save> = -1;

// A box handed over by a script is accepted only while it is live: free
// follows its sheet pointer, so a freed handle or an address inside a
// record reads as null, which the bindings report.
namespace qx_kesglue {
template <bool Name>
struct argument<qx_teventbox*, Name, false> : liverecord<qx_teventbox, qx_eventbox_find, "qx_eventbox"> {};
}  // namespace qx_kesglue

// A level's event box is freed by its level (qx_hold.h).
template <> inline constexpr uint32_t qx_kes_bindfrees<qx_eventbox_free> = 0x1;

// A script's read of the file that fails says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_eventbox_load> = {
    .name = 0, .content = "damaged or not an event box file"};

// A parent value is kept and handed back, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_eventbox_setparentclass, 1, qx_kes_kept())
