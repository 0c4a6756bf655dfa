// qx_actorrecord: the actor record and the actor message cell.
//
// Actors live inline in the level database's actor array (and in its
// projectile container); the level reads, sets up and frees them, the actor
// modules animate, move and script them. The record is declared here, below
// both, so that the level can hold its actors by value; the actor modules
// add the operations on it.
//
// The record keeps the native widths of its fields (pointers are 8 bytes on
// this platform); nothing depends on its size. Two animation fields are
// easily confused: the running animation is the clip playing now, the
// current animation the one asked for (the animation step turns the running
// one into the current one, blending when the actor blends).
#pragma once

#include <cstdint>

#include "qx_kestraits.h"
#include "qx_list.h"
#include "qx_types.h"

struct qx_tactor;
struct qx_tautomat;
struct qx_tfield;
struct qx_tkesclass;
struct qx_tmodel;
struct qx_tobj3d;

// Actor flag bits.
enum : int32_t {
  QX_ACTOR_DISPLAYED = 1,      // drawn by the level
  QX_ACTOR_DEAD = 2,           // a projectile marked for deletion
  QX_ACTOR_BLEND = 4,          // animation changes blend
  QX_ACTOR_FORCECOL = 8,       // the next 2D or 3D collision test is forced (one shot)
  QX_ACTOR_NOCOL2D = 16,       // horizontal collision off
  QX_ACTOR_NOCOL3D = 32,       // 3D collision off
  QX_ACTOR_NOCOLACTOR = 64,    // collision with other actors off
  QX_ACTOR_SHADOW = 128,       // casts a dynamic shadow
  QX_ACTOR_LASTHIT = 256,      // the last collision test hit
};

// The seven entry points of a script class bound to the level or to an actor,
// in the order their instruction indexes are kept (-1 where absent).
enum : int32_t {
  QX_CLASSLABEL_INSTALL = 0,
  QX_CLASSLABEL_UNINSTALL = 1,
  QX_CLASSLABEL_MANAGE = 2,
  QX_CLASSLABEL_DISPLAY2D = 3,
  QX_CLASSLABEL_DISPLAY3D = 4,
  QX_CLASSLABEL_MEMORYCARDLOAD = 5,
  QX_CLASSLABEL_MEMORYCARDSAVE = 6,
  QX_CLASSLABEL_COUNT = 7,
};
// The label names, in that order.
inline constexpr const char* qx_classlabel_names[QX_CLASSLABEL_COUNT] = {
    "install", "uninstall", "manage", "display2d", "display3d", "memorycardload", "memorycardsave"};

// One cell of the installed level's message pool.
struct qx_tactormessage {
  int32_t type;         // the handler index of the drains, 0..11
  int32_t parameter;    // kept masked to 31 bits
  int32_t id;           // kept masked to 31 bits; the drains take only their own id
  int32_t values[16];   // free slots, each read as int, float or script pointer
  qx_tlistnode node;    // in the actor's queue; its user pointer is the cell
};

// 3D sound states.
enum : int32_t {
  QX_ACTORSOUND_NONE = 0,
  QX_ACTORSOUND_START = 1,    // to be started by the next frame
  QX_ACTORSOUND_PLAYING = 2,
};

struct qx_tactor {
  char name[512];               // first: the record's address is its name's
  char classname[512];          // the script class that drives the actor
  void* owner;                  // the script-side wrapper
  qx_tdestroycallback destroy;  // called with the owner when the link is released
  int32_t flags;                // QX_ACTOR_* bits; 5 after the level's install
  int32_t modelindex;           // into the level's model array
  qx_tmodel* model;             // the model at that index; set again whenever the array moves
  qx_tactor* linkparent;        // the actor this one is attached to, or null
  qx_tobj3d* linkobj[3];        // object of the parent's skin scene per level of detail
  // A top-level actor: its first attached actor; an attached one: the next
  // actor attached to the same parent.
  qx_tactor* linknext;
  qx_tfield* field;             // property sheet, owned
  qx_tautomat* automat;         // behaviour controller, owned; null when none
  int32_t lastcount;            // animation counter of the previous frame
  int32_t animcount;            // animation counter
  int32_t runninganim;          // the clip playing
  int32_t currentanim;          // the clip asked for
  int32_t blendcount;           // counter of the clip blended from
  int32_t blendanim;            // the clip blended from
  float blendfactor;            // 1.0: the blend is over
  int32_t animevent;            // state bits of the last animation step
  int32_t userpointer;          // free for scripts
  int32_t sector;               // world sector holding the actor, -1 not yet located
  float colheight, colradius;   // collision cylinder, taken from the model
  float firstx, firsty, firstz; // placed position (stored)
  int32_t firstax, firstay, firstaz;  // placed angles (stored)
  float prevx, prevy, prevz;    // position at the start of the frame
  float x, y, z;                // position
  float colx, coly, colz;       // result of the last collision test (y: ground height)
  float colnormx, colnormy, colnormz;  // ground normal of the last 2D test, (0, -1, 0) when none
  int32_t ax, ay, az;           // angles
  int32_t headax, headay, headaz;
  int32_t scriptstate;          // last result of the class's install or manage label
  qx_tkesclass* kesclass;       // the loaded script class, or null
  int32_t labels[QX_CLASSLABEL_COUNT];
  int32_t messagecount;
  qx_tlistnode* messages;       // queue head: the newest message
  qx_tlistnode* currentmessage; // the oldest message still queued, null when empty
  int32_t soundstate;           // QX_ACTORSOUND_*
  char soundname[512];
  int32_t voice;                // channel of the playing sound
  int32_t soundflags;           // bit 2: loop
  int32_t pitch;
  int32_t volume;
  float sounddistance;          // beyond it the sound is silent
  float cameradistance;         // from the camera, written by the level's display each frame
  void* clonedvar;              // the actor's copy of its class's globals, owned; or null
  float col3dnormx, col3dnormy, col3dnormz;  // normal of the last 3D collision hit
  int32_t shadowmaterial;
  int32_t shadowcolor[4];       // red, green, blue, strength
  int32_t shadowrender;         // shader number of the shadow
  float shadowprecision;
  float shadowzlimit;           // camera distance up to which the shadow is drawn
};

// The actor at that address: one of the installed level's actors or a
// projectile of its pool, else null (a freed projectile, an address inside
// a record, an actor of a level not installed). Messages alike: a queued
// cell of the installed level's pool. What a script may hand back: the
// records hold native pointers (model, class, chain, queue) that the
// operations follow and free.
qx_tactor* qx_actor_find(const void* address);
qx_tactormessage* qx_actor_findmessage(const void* address);
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tactor*, Name, false> : liverecord<qx_tactor, qx_actor_find, "qx_actor"> {};
template <bool Name>
struct argument<qx_tactormessage*, Name, false> : liverecord<qx_tactormessage, qx_actor_findmessage, "qx_actor"> {};
}  // namespace qx_kesglue
