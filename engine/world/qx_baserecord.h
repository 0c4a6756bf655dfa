// qx_baserecord: the level record ("base") and what the floors below the
// level database ask of it: the installed level, the live levels a script
// may hand back (and the models and lights in their arrays), the actors'
// reach, and a mover tested against a whole level.
//
// The level database (qx_base, on the floor above the actors) owns every
// level and runs it; the actor modules read the installed level's record,
// fill its pools and collide against it. The record is declared here, below
// both, as the actor record is (qx_actorrecord.h); the level database adds
// every other operation on it.
//
// Sources:
//   qx_baserecord.cpp   the installed level, the live levels, the actors' reach
//   qx_basecollide.cpp  cylinders and spheres against boxes, world and actors
//
// Calls: qx_world3d, qx_skin, qx_scn3d, qx_eventbox, qx_material3d,
// qx_xarray, qx_hold (what a live level holds) and qx_driver (square root).
#pragma once

#include <cstdint>

#include "qx_actorrecord.h"
#include "qx_kestraits.h"
#include "qx_modelrecord.h"
#include "qx_types.h"

struct qx_tbitmap;
struct qx_teventbox;
struct qx_tfield;
struct qx_tlight;
struct qx_tmaterial3d;
struct qx_tpath;
struct qx_tpathfind;
struct qx_tscn3d;
struct qx_tskin;
struct qx_tworld3d;
struct qx_txarray;

// Flag word bits.
enum : int32_t {
  QX_BASE_QUIT = 1,          // a quit was asked for; the next end of manage reports the quit code
  QX_BASE_LOCK = 2,          // actors, projectiles, automats and animation are not run
  QX_BASE_LOCKDISPLAY = 4,   // lights, shadows, actors, projectiles and particles are not drawn
  QX_BASE_SHADOW = 8,        // shadows on (the "render_shadow" setting at install)
  QX_BASE_AUTOMATDONE = 16,  // the automats already ran this frame
  QX_BASE_DISPLAYED = 32,    // this frame is already drawn
};

// A static shadow of a world object.
struct qx_tshadow {
  char sectorname[512];         // the world sector holding the object
  char objectname[512];         // the object in that sector's scene
  char materialname[512];       // a material of the world's list drawing the shadow
  int32_t sector;               // resolved at install (not stored)
  qx_tscn3d* scene;             // resolved at install (not stored); null: inactive
  int32_t object;               // resolved at install (not stored)
  float x, y, z;
  int32_t ax, ay, az;           // 0..8191, turning the shadow's direction
  int32_t color[4];             // 0..255 each, in the order the shadow renderer takes them
  int32_t render;               // shader number
  int32_t material;             // index in the world's material list, resolved at install (not stored)
  float precision;              // 3.0 for a new record
  float zlimit;                 // camera distance beyond which it is not drawn; 1024.0 for a new record
};

struct qx_tbase {
  char name[512];
  int32_t flags;                // QX_BASE_* bits
  int32_t quitcode;             // what qx_base_manage returns once after a quit request
  void* owner;                  // the script-side wrapper
  qx_tdestroycallback destroy;  // called with the owner when the level is freed
  qx_tworld3d* world;           // owned
  qx_tfield* field;             // owned; may be null
  int32_t clock;                // milliseconds since install, handed to the world display
  int32_t camerasector;         // -1 after install
  float camerax, cameray, cameraz;
  int32_t cameraax, cameraay, cameraaz;  // 8192 units per turn
  int32_t modelcount;
  qx_tmodel* models;            // engine array, records held by value
  int32_t actorcount;
  qx_tactor* actors;            // engine array, records held by value
  int32_t lightcount;
  qx_tlight* lights;            // engine array, records held by value
  int32_t shadowcount;
  qx_tshadow* shadows;          // engine array
  int32_t bitmapcount;
  qx_tmaterial3d** bitmaps;     // engine array of owned materials, each owning its bitmap; cells may be null
  int32_t pathcount;
  qx_tpath** paths;             // engine array of owned paths; cells may be null
  int32_t pathfindcount;
  qx_tpathfind** pathfinds;     // engine array of owned graphs; cells may be null
  qx_txarray* eventboxes;       // cells of one owned qx_teventbox* each; null until first used
  // Run time (made by install, freed by uninstall).
  qx_txarray* projectiles;      // pooled qx_tactor records
  qx_txarray* projectilevars;   // pooled cells of one projectile's saved script variables
  qx_txarray* particles;        // pooled particle cells
  qx_txarray* immediatelights;  // pooled qx_tlight records: this frame's lights
  int32_t baseresult;           // what the class "base" returned in the last install or manage pass
  int32_t link;                 // handle of the loaded level program
  qx_tkesclass* kesclass;       // the loaded class "base", or null
  int32_t labels[QX_CLASSLABEL_COUNT];
  qx_txarray* messages;         // pooled qx_tactormessage cells
  int32_t kezsize;
  void* kez;                    // the stored program (a packed file), owned; saved as KESX
  float distancelod1, distancelod2;  // camera distances choosing skin levels 1 and 2
};

// ---- The live levels ----

// The installed level (set by install, cleared by uninstall), or null.
qx_tbase* qx_base_getcurrent();
void qx_base_setcurrent(qx_tbase* base);
// At install, from the engine's module list: the query that names a level
// as the holder of what it holds.
void qx_baserecord_register();
// The live level at that address (made by new or a load and not yet freed),
// else null: what a script may hand back.
qx_tbase* qx_base_find(const void* address);
// Made and freed by the level database: a level counts as live from
// qx_base_new until qx_base_free, which also ends it as the installed level.
bool qx_base_addlive(qx_tbase* base);
void qx_base_droplive(qx_tbase* base);

// ---- The actors' reach ----

// The highest level of 2, 1, 0 for which the skin has a scene; -1 none.
int32_t qx_base_toplevel(qx_tskin* skin);
// Centre and reach of an actor for visibility and collision: the mirror
// cylinder is centred on the position, else it hangs below it.
void qx_base_actorsphere(const qx_tactor* actor, float* x, float* y, float* z, float* reach);

// ---- Collision (event boxes, world unless noworld, dynamic-collision actors) ----

// The OR of every hit; the end point carries each shortening on, the normal
// is that of the last hit.
int32_t qx_base_testcol3dcylinder(qx_tbase* base, int32_t mask, float x, float y, float z, float radius, float* ex,
                                  float* ey, float* ez, float* nx, float* ny, float* nz, int32_t noworld);
int32_t qx_base_testcol3dsphere(qx_tbase* base, int32_t mask, float x, float y, float z, float radius, float* px,
                                float* py, float* pz, float* nx, float* ny, float* nz, int32_t noworld);

// A level handed over by a script counts only while it is live.
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tbase*, Name, false> : liverecord<qx_tbase, qx_base_find, "qx_base"> {};
}  // namespace qx_kesglue
