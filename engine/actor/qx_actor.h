// qx_actor: the operations on a level's actors: identity and model, owner
// link, display and shadow settings, the link chain, animation choice,
// placement, movement and collision, messages and cloned variables, the
// tracked 3D sound, direction and distance queries and the sight test.
//
// The records themselves (qx_tactor, qx_tactormessage) belong to the level
// database, which holds them inline in its actor array and its projectile
// pool and advances their animation and sound once a frame
// (qx_base_updateactoranim); this module never allocates or frees an actor.
// What it owns per actor are the cloned variables (a copy of the class's
// globals) and the messages it takes from the current level's pool.
//
// Everything that collides, sends or listens works on the current level,
// the one most recently installed. Without one those operations do nothing
// and say so on the console: there is no pool, no geometry and no listener.
//
// Sources:
//   qx_actor.cpp         record, model, class, link chain, shadow, bindings
//   qx_actoranim.cpp     the choice of animation and its counters
//   qx_actormove.cpp     placement, angles, 2D/3D and actor collision, event tests
//   qx_actormessage.cpp  message queue and cloned variables
//   qx_actorsound.cpp    tracked sound, direction, distances, sight
//
// Calls: qx_baserecord (current level, cell checks, collision tests, models),
// qx_skin (clips), qx_eng3d (tables, angles, segment distances),
// qx_driver (frame time, square roots), qx_sound, qx_kes (classes, cloned
// variables, breakpoint), qx_xarray and qx_list (message pool), qx_winbox.
#pragma once

#include <cstdint>

#include "qx_actorrecord.h"
#include "qx_kestraits.h"
#include "qx_types.h"

struct qx_tbase;
struct qx_tmodel;
struct qx_tskin;
struct qx_tfield;
struct qx_tobj3d;
struct qx_teventbox;
struct qx_tautomat;
struct qx_tkesclass;

// ---- Identity, model, class, owner (qx_actor.cpp); null actor: 0 / nothing ----

void* qx_actor_getparentclass(qx_tactor* actor);
void qx_actor_setparentclass(qx_tactor* actor, void* owner, qx_tdestroycallback destroy);
char* qx_actor_getname(qx_tactor* actor);
// At most 511 characters.
void qx_actor_setname(qx_tactor* actor, const char* name);
int32_t qx_actor_getmodelindex(qx_tactor* actor);
// Index and model pointer only, for 0 <= index < the level's model count.
void qx_actor_setmodelindex(qx_tbase* level, qx_tactor* actor, int32_t index);
// The model at the actor's index (its record starts with its name).
qx_tmodel* qx_actor_getmodelname(qx_tbase* level, qx_tactor* actor);
// The first model named so, ignoring case; unchanged when none is.
void qx_actor_setmodelname(qx_tbase* level, qx_tactor* actor, const char* name);
qx_tkesclass* qx_actor_getclass(qx_tactor* actor);
// The labels stay as they are.
void qx_actor_setclass(qx_tactor* actor, qx_tkesclass* c);
char* qx_actor_getclassname(qx_tactor* actor);
void qx_actor_setclassname(qx_tactor* actor, const char* name);
qx_tmodel* qx_actor_getmodel(qx_tactor* actor);
qx_tskin* qx_actor_getskin(qx_tactor* actor);
qx_tfield* qx_actor_getfield(qx_tactor* actor);
// The pointer only: no copy, no free.
void qx_actor_setfield(qx_tactor* actor, qx_tfield* field);
qx_tautomat* qx_actor_getptrautomat(qx_tactor* actor);
int32_t qx_actor_getuserpointer(qx_tactor* actor);
void qx_actor_setuserpointer(qx_tactor* actor, int32_t value);
int32_t qx_actor_getcurrentsector(qx_tactor* actor);

// ---- Display, shadow, link chain (qx_actor.cpp) ----

int32_t qx_actor_getdisplaystate(qx_tactor* actor);
void qx_actor_setdisplayon(qx_tactor* actor);
void qx_actor_setdisplayoff(qx_tactor* actor);
// Appends the actor to the end of the parent's chain. Nothing when either is
// null, object0 is null, the actor is linked already, or the link would
// make a chain walk loop: the parent is the actor, has a parent itself, or
// the actor has attachments of its own.
void qx_actor_link(qx_tactor* actor, qx_tactor* parent, qx_tobj3d* object0, qx_tobj3d* object1,
                   qx_tobj3d* object2);
void qx_actor_unlink(qx_tactor* actor);
void qx_actor_enableshadow(qx_tactor* actor);
void qx_actor_disableshadow(qx_tactor* actor);
int32_t qx_actor_isshadowenabled(qx_tactor* actor);
int32_t qx_actor_getshadowmaterial(qx_tactor* actor);
void qx_actor_setshadowmaterial(qx_tactor* actor, int32_t material);
void qx_actor_getshadowcolor(qx_tactor* actor, int32_t* r, int32_t* g, int32_t* b, int32_t* strength);
void qx_actor_setshadowcolor(qx_tactor* actor, int32_t r, int32_t g, int32_t b, int32_t strength);
int32_t qx_actor_getshadowrender(qx_tactor* actor);
void qx_actor_setshadowrender(qx_tactor* actor, int32_t render);
float qx_actor_getshadowprecision(qx_tactor* actor);
void qx_actor_setshadowprecision(qx_tactor* actor, float precision);
float qx_actor_getshadowzlimit(qx_tactor* actor);
void qx_actor_setshadowzlimit(qx_tactor* actor, float limit);

// ---- Animation (qx_actoranim.cpp) ----

// Clips of the actor's model: the custom-skin plug-in's when the model has a
// custom skin and the plug-in answers, else the skin's.
int32_t qx_actor_getnbanim(qx_tactor* actor);
// The animation asked for; it runs from the level's next animation step.
int32_t qx_actor_getcurrentanim(qx_tactor* actor);
int32_t qx_actor_getanimcount(qx_tactor* actor);
// Restarts the asked-for animation now, without the start event.
void qx_actor_resetanimcount(qx_tactor* actor);
// Clamped to 0 .. clips - 1 (0 without clips).
void qx_actor_setnextanim(qx_tactor* actor, int32_t index);
int32_t qx_actor_getlastcount(qx_tactor* actor);
int32_t qx_actor_getblendanimcount(qx_tactor* actor);
int32_t qx_actor_getblendanimnumber(qx_tactor* actor);
float qx_actor_getblendanimfactor(qx_tactor* actor);
int32_t qx_actor_getanimevent(qx_tactor* actor);
void qx_actor_resetanimevent(qx_tactor* actor);
void qx_actor_enableblendanim(qx_tactor* actor);
void qx_actor_disableblendanim(qx_tactor* actor);
int32_t qx_actor_isblendanim(qx_tactor* actor);

// ---- Placement, movement, collision (qx_actormove.cpp) ----

void qx_actor_getfirstpos(qx_tactor* actor, float* x, float* y, float* z);
// First position and position both.
void qx_actor_setfirstpos(qx_tactor* actor, float x, float y, float z);
void qx_actor_getpos(qx_tactor* actor, float* x, float* y, float* z);
void qx_actor_setpos(qx_tactor* actor, float x, float y, float z);
// Starts a new move segment here: previous = collision position = position,
// ground normal (0, -1, 0), no forced collision.
void qx_actor_resetpos(qx_tactor* actor);
void qx_actor_move(qx_tactor* actor, float dx, float dy, float dz);
void qx_actor_getfirstang(qx_tactor* actor, int32_t* ax, int32_t* ay, int32_t* az);
void qx_actor_setfirstang(qx_tactor* actor, int32_t ax, int32_t ay, int32_t az);
void qx_actor_getang(qx_tactor* actor, int32_t* ax, int32_t* ay, int32_t* az);
void qx_actor_setang(qx_tactor* actor, int32_t ax, int32_t ay, int32_t az);
void qx_actor_addang(qx_tactor* actor, int32_t dx, int32_t dy, int32_t dz);
// Turns each angle by step the short way toward its target, snapping to the
// target as given once within step; 1 when all three snapped (and for null).
int32_t qx_actor_interpolang(qx_tactor* actor, int32_t ax, int32_t ay, int32_t az, int32_t step);
void qx_actor_getheadang(qx_tactor* actor, int32_t* hx, int32_t* hy, int32_t* hz);
void qx_actor_setheadang(qx_tactor* actor, int32_t hx, int32_t hy, int32_t hz);
// At p, looking at t, rolled by az.
void qx_actor_setcameratarget(qx_tactor* actor, float px, float py, float pz, float tx, float ty, float tz,
                              int32_t az);
// Behind (x, y + height, z) at distance along the angles, looking by them.
void qx_actor_setcamerafollow(qx_tactor* actor, float x, float y, float z, int32_t ax, int32_t ay, int32_t az,
                              float height, float distance);
void qx_actor_getcolcylinder(qx_tactor* actor, float* height, float* radius);
void qx_actor_setcolcylinder(qx_tactor* actor, float height, float radius);
void qx_actor_forcecollision(qx_tactor* actor);
void qx_actor_enablecollision2d(qx_tactor* actor);
void qx_actor_disablecollision2d(qx_tactor* actor);
int32_t qx_actor_iscollision2d(qx_tactor* actor);
void qx_actor_enablecollision3d(qx_tactor* actor);
void qx_actor_disablecollision3d(qx_tactor* actor);
int32_t qx_actor_iscollision3d(qx_tactor* actor);
void qx_actor_enablecollisionactor(qx_tactor* actor);
void qx_actor_disablecollisionactor(qx_tactor* actor);
int32_t qx_actor_iscollisionactor(qx_tactor* actor);
// Settles the frame's move against the current level: walls push the end of
// the move back (x, z), the ground under it goes into the collision
// position's y. offset is the height of the tested body's base (negative is
// above the position), radius the cylinder's, sphere that of the head test
// (0 or less: the actor's own radius, no head test). 1 on a wall contact
// or a forced collision; the ground does not count.
int32_t qx_actor_testcol2d(qx_tactor* actor, int32_t id, float offset, float radius, float sphere);
// The whole move from the previous position, as a cylinder of that radius.
int32_t qx_actor_testcol3d(qx_tactor* actor, int32_t id, float radius);
void qx_actor_getcol3dnorm(qx_tactor* actor, float* x, float* y, float* z);
int32_t qx_actor_getlastcollision(qx_tactor* actor);
void qx_actor_getcolpos(qx_tactor* actor, float* x, float* y, float* z);
void qx_actor_setcolpos(qx_tactor* actor, float x, float y, float z);
void qx_actor_getcolnorm(qx_tactor* actor, float* x, float* y, float* z);
void qx_actor_setcolnorm(qx_tactor* actor, float x, float y, float z);
// Pushes two overlapping actors apart horizontally; 1 when it moved them.
int32_t qx_actor_recalecol2dactor(qx_tactor* actor, qx_tactor* other);
// 1 when the actor's move passes within both radii of the other's axis.
int32_t qx_actor_testcol2dactor(qx_tactor* actor, qx_tactor* other);
// 1 when the segment meets an object of the actor's posed skin whose
// collision id shares a bit with id (models with dynamic collision only).
int32_t qx_actor_testevent(qx_tbase* level, qx_tactor* actor, float x0, float y0, float z0, float x1, float y1,
                           float z1, int32_t samples, int32_t id);
// The actor's move against the trigger box.
int32_t qx_actor_testeventbox(qx_tactor* actor, qx_teventbox* box, float value, int32_t mode);

// ---- Messages and cloned variables (qx_actormessage.cpp) ----

// A new message at the head of the actor's queue, from the current level's
// pool; null for a null actor, without a level, or for an actor that is not
// one of the current level's.
qx_tactormessage* qx_actor_pushmessage(qx_tactor* actor, int32_t type, int32_t parameter, int32_t id);
int32_t qx_actor_getnbmessage(qx_tactor* actor);
// id -1: the oldest message, its id written back; else the oldest with that
// id (id kept). Nothing found: null, type and parameter 0.
qx_tactormessage* qx_actor_getnextmessage(qx_tactor* actor, int32_t* type, int32_t* parameter, int32_t* id);
int32_t qx_actor_readmessageint(qx_tactormessage* message, int32_t slot);
float qx_actor_readmessagefloat(qx_tactormessage* message, int32_t slot);
// The slot as a script address; null when it is none.
void* qx_actor_readmessagevoid(qx_tactormessage* message, int32_t slot);
void qx_actor_writemessageint(qx_tactormessage* message, int32_t slot, int32_t value);
void qx_actor_writemessagefloat(qx_tactormessage* message, int32_t slot, float value);
void qx_actor_writemessagevoid(qx_tactormessage* message, int32_t slot, void* value);
// Removes the oldest message (id -1) or the oldest with that id: 0, or -1
// when none was there.
int32_t qx_actor_popmessage(qx_tactor* actor, int32_t id);
// Removes every message whose parameter is at least limit (-1 and 0: all);
// the oldest message kept (the current one), or null. The queue of an actor
// of a level not installed is only forgotten: its cells go with that
// level's pool.
qx_tactormessage* qx_actor_freemessage(qx_tactor* actor, int32_t limit);
// A zeroed block of the class's globals size (an earlier block freed).
void qx_actor_clonevar(qx_tactor* actor);
void* qx_actor_getclonedvar(qx_tactor* actor);
void qx_actor_freeclonedvar(qx_tactor* actor);

// ---- Sound, directions, distances, sight (qx_actorsound.cpp) ----

// Flags bit 1 or 2: the sound is tracked (follows the actor, restarts when
// the listener comes back in range; bit 2 keeps it waiting out of range).
void qx_actor_playsound(qx_tbase* level, qx_tactor* actor, const char* name, int32_t volume, int32_t pitch,
                        float distance, int32_t flags);
void qx_actor_updatesound(qx_tactor* actor, int32_t volume, int32_t pitch, float distance);
void qx_actor_stopsound(qx_tactor* actor);
int32_t qx_actor_getsoundstate(qx_tactor* actor);
void qx_actor_getvector3d(qx_tactor* actor, float* x, float* y, float* z);
void qx_actor_transformvector2d(qx_tactor* actor, float* x, float* z);
void qx_actor_transformvector3d(qx_tactor* actor, float* x, float* y, float* z);
float qx_actor_getcameradistance(qx_tactor* actor);
// Vertical differences count four times.
float qx_actor_getactordistance2d(qx_tactor* actor, qx_tactor* other);
float qx_actor_getactordistance3d(qx_tactor* actor, qx_tactor* other);
void qx_actor_getactorangdelta(qx_tactor* actor, qx_tactor* other, int32_t* pitch, int32_t* pitchdelta,
                               int32_t* heading, int32_t* headingdelta);
// 0.0 seen, 65536.0 not seen, else how far the sight line fell short (or
// the distance beyond far). Mode bit 0: view angle; bit 1: sight line.
float qx_actor_checkactorvisible(qx_tactor* actor, qx_tactor* other, float nearest, float farthest,
                                 int32_t anglelimit, float eye, float othereye, float radius, int32_t id,
                                 int32_t mode);

// ---- Script operations (qx_actor.cpp) ----

int32_t qx_actor_ginstall(qx_tkesclass* c);

// Script forms whose arguments need more than their types say: a class is
// taken only from the machine's list.

// The actor's automat, made and bound when it has none; the automat's
// player controller, made (with the automat) when missing. Both are kept
// with the controllers (qx_automat.cpp, qx_player.cpp).
qx_tautomat* qx_actor_createautomat(qx_tactor* actor);
struct qx_tplayer;
qx_tplayer* qx_actor_createplayer(qx_tactor* actor);

// Registered by qx_actor_ginstall in this order.
#define QX_ACTOR_GFUNCS(X)                                                                                       \
  X(qx_actor_ginstall) X(qx_actor_getparentclass) X(qx_actor_setparentclass) X(qx_actor_getname)                 \
  X(qx_actor_setname) X(qx_actor_getmodelindex) X(qx_actor_setmodelindex) X(qx_actor_getmodelname)               \
  X(qx_actor_setmodelname) X(qx_actor_getclass) X(qx_actor_setclass) X(qx_actor_getclassname)                    \
  X(qx_actor_setclassname) X(qx_actor_getmodel) X(qx_actor_getskin) X(qx_actor_getfield) X(qx_actor_setfield)    \
  X(qx_actor_getptrautomat) X(qx_actor_getuserpointer) X(qx_actor_setuserpointer) X(qx_actor_getcurrentsector)   \
  X(qx_actor_getdisplaystate) X(qx_actor_setdisplayon) X(qx_actor_setdisplayoff) X(qx_actor_link)                \
  X(qx_actor_unlink) X(qx_actor_enableshadow) X(qx_actor_disableshadow) X(qx_actor_isshadowenabled)              \
  X(qx_actor_getshadowmaterial) X(qx_actor_setshadowmaterial) X(qx_actor_getshadowcolor)                         \
  X(qx_actor_setshadowcolor) X(qx_actor_getshadowrender) X(qx_actor_setshadowrender)                             \
  X(qx_actor_getshadowprecision) X(qx_actor_setshadowprecision) X(qx_actor_getshadowzlimit)                      \
  X(qx_actor_setshadowzlimit) X(qx_actor_createautomat) X(qx_actor_createplayer) X(qx_actor_getnbanim) X(qx_actor_getcurrentanim) X(qx_actor_getanimcount)          \
  X(qx_actor_resetanimcount) X(qx_actor_setnextanim) X(qx_actor_getlastcount) X(qx_actor_getblendanimcount)      \
  X(qx_actor_getblendanimnumber) X(qx_actor_getblendanimfactor) X(qx_actor_getanimevent)                         \
  X(qx_actor_resetanimevent) X(qx_actor_enableblendanim) X(qx_actor_disableblendanim) X(qx_actor_isblendanim)    \
  X(qx_actor_getfirstpos) X(qx_actor_setfirstpos) X(qx_actor_getpos) X(qx_actor_setpos) X(qx_actor_resetpos)     \
  X(qx_actor_move) X(qx_actor_getfirstang) X(qx_actor_setfirstang) X(qx_actor_getang) X(qx_actor_setang)         \
  X(qx_actor_addang) X(qx_actor_interpolang) X(qx_actor_getheadang) X(qx_actor_setheadang)                       \
  X(qx_actor_setcameratarget) X(qx_actor_setcamerafollow) X(qx_actor_getcolcylinder)                             \
  X(qx_actor_setcolcylinder) X(qx_actor_forcecollision) X(qx_actor_enablecollision2d)                            \
  X(qx_actor_disablecollision2d) X(qx_actor_iscollision2d) X(qx_actor_enablecollision3d)                         \
  X(qx_actor_disablecollision3d) X(qx_actor_iscollision3d) X(qx_actor_enablecollisionactor)                      \
  X(qx_actor_disablecollisionactor) X(qx_actor_iscollisionactor) X(qx_actor_testcol2d) X(qx_actor_testcol3d)     \
  X(qx_actor_getcol3dnorm) X(qx_actor_getlastcollision) X(qx_actor_getcolpos) X(qx_actor_setcolpos)              \
  X(qx_actor_getcolnorm) X(qx_actor_setcolnorm) X(qx_actor_recalecol2dactor) X(qx_actor_testcol2dactor)          \
  X(qx_actor_testevent) X(qx_actor_testeventbox) X(qx_actor_clonevar) X(qx_actor_getclonedvar)                   \
  X(qx_actor_freeclonedvar) X(qx_actor_pushmessage) X(qx_actor_getnbmessage) X(qx_actor_getnextmessage)          \
  X(qx_actor_readmessageint) X(qx_actor_readmessagefloat) X(qx_actor_readmessagevoid)                            \
  X(qx_actor_writemessageint) X(qx_actor_writemessagefloat) X(qx_actor_writemessagevoid)                        \
  X(qx_actor_popmessage) X(qx_actor_freemessage) X(qx_actor_playsound) X(qx_actor_updatesound)                   \
  X(qx_actor_stopsound) X(qx_actor_getsoundstate) X(qx_actor_getvector3d) X(qx_actor_transformvector2d)          \
  X(qx_actor_transformvector3d) X(qx_actor_getcameradistance) X(qx_actor_getactordistance2d)                     \
  X(qx_actor_getactordistance3d) X(qx_actor_getactorangdelta) X(qx_actor_checkactorvisible)

// A class comes from the machine's list or reads as null.
// Every result kind the types do not say: the user pointer is handed back
// as a pointer, as stored.
template <> inline constexpr int32_t qx_kes_bindresult<qx_actor_getuserpointer> = QX_KES_VOID;
// The message left current is no script's business: the script form
// answers 0.
template <> inline constexpr int32_t qx_kes_bindresult<qx_actor_freemessage> = QX_KES_INT;
// The level and the actor are both needed; so are both actors of a pair and
// the box of a box test.
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_actor_setmodelindex> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_actor_getmodelname> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_actor_setmodelname> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_actor_testevent> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_actor_playsound> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_actor_recalecol2dactor> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_actor_testcol2dactor> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_actor_getactordistance2d> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_actor_getactordistance3d> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_actor_getactorangdelta> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_actor_checkactorvisible> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_actor_testeventbox> = 0x3;
// Counts and states answer -1 for a missing actor, as a queue that is
// not there cannot be counted.
template <> inline constexpr int32_t qx_kes_bindfailure<qx_actor_getnbmessage> = -1;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_actor_popmessage> = -1;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_actor_freemessage> = -1;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_actor_stopsound> = -1;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_actor_getsoundstate> = -1;

// A parent value and a message's address slot are values kept, never
// followed (qx_kestraits.h).
QX_KES_TOUCH(qx_actor_setparentclass, 1, qx_kes_kept())
QX_KES_TOUCH(qx_actor_writemessagevoid, 2, qx_kes_kept())

// An actor's model, a cell of its level's models.
QX_KES_HOLDS(qx_actor_getmodel, -1, 0, "qx_actor")
