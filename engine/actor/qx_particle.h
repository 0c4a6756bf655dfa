// qx_particle: smoke, sparks and splashes: particles launched into the
// installed level, each an independent cell of the level's particle
// container, moved, faded, scaled, turned and drawn once a frame by the
// level's display, and freed when their life is over.
//
// A script fills one module-wide block of emission parameters (not one per
// level) and launches a number of particles; each particle copies the block
// at launch, with the random parts drawn from the engine's generator. A
// particle is drawn as a square facing its angles, textured with a level
// material, or, when it names a model of the level, as that model's skin.
//
// Time is the driver's frame time in milliseconds: speeds, fades, colour
// and scale steps are per millisecond, so a particle ages the same at any
// frame rate.
//
// Calls: qx_baserecord (the level: its particle container, camera, world and
// models), qx_xarray (the container), qx_eng3d (matrices, the render face,
// gravity), qx_world3d (drawn sectors, the camera matrix), qx_skin (model
// particles), qx_sys (random numbers), qx_driver (frame time).
#pragma once

#include <cstdint>

#include "qx_kestraits.h"

struct qx_tbase;
struct qx_tmodel;
struct qx_txarray;

// Particle flag bits.
enum : int32_t {
  QX_PARTICLE_BOUNCE = 1,        // bounces on the ground height
  QX_PARTICLE_GRAVITY = 2,       // ballistic height
  QX_PARTICLE_RANDOMDIR = 4,     // random direction around the set one
  QX_PARTICLE_RANDOMANG = 8,     // random start angles
  QX_PARTICLE_RANDOMSCALE = 16,  // random start scale
  QX_PARTICLE_JITTER = 32,       // random shake every frame
  QX_PARTICLE_RANDOMROT = 64,    // random rotation speeds
  QX_PARTICLE_CAMERAX = 128,     // angle x is the camera's
  QX_PARTICLE_CAMERAY = 256,     // angle y is the camera's
  QX_PARTICLE_CAMERAZ = 512,     // angle z is the camera's
};

// One particle: a cell of the level's particle container. Angles are floats
// of 8192 units per turn; colours, fades and scale run from their start
// values by a step per millisecond.
struct qx_tparticle {
  int32_t flags;                // QX_PARTICLE_* bits
  int32_t sector;               // world sector of a model particle, -1: always drawn
  qx_tmodel* model;             // a model of the level, or null: a textured square
  int32_t material;             // square: the level material and shader
  int32_t render;
  float u, v, uvsize;           // square: texture corner and extent
  float size;                   // square: edge length at scale 255
  float x, y, z;
  float ax, ay, az;             // 0..8191
  int32_t globalcolor[3];       // the face's colour
  float fadeb, fadebstep;       // fade-in of the vertex colour, 0..1
  float fadea, fadeastep;       // fade-in of the alpha, 0..1
  float color[4];               // c0: alpha; c1..c3: vertex colour, each 0..255
  float colorstep[4];
  float scale, scalestep;       // 0..255
  float vx, vy, vz;             // velocity per millisecond
  float rotx, roty, rotz;       // rotation speeds, angle units per millisecond
  float ground;                 // the height it bounces on (+y points down)
  int32_t lifecount;            // milliseconds it lives; 0: endless
  float maxspeed;
  float starty;                 // ballistic: the height it was launched from
  float launchspeed;            // ballistic: upward speed at launch
  float gravity;
  int32_t gravitytime;          // ballistic: milliseconds since launch or the last bounce
  int32_t age;                  // milliseconds
  int32_t userpointer;          // free for scripts
};

// ---- Emission parameters (copied into each particle at launch) ----

// Puts every parameter back to its default.
void qx_particle_setdefaultparam();
// A negative life count is taken as 0 (endless). Set it before the colours
// and the scale, whose steps are spread over the life count.
void qx_particle_setflag(int32_t flags, int32_t lifecount, float maxspeed);
void qx_particle_setinstance(qx_tmodel* model, int32_t material, int32_t render, float u, float v, float uvsize,
                             float size);
void qx_particle_setpos(float x, float y, float z, int32_t sector);
void qx_particle_setang(float ax, float ay, float az);
// Half extents of the box the particles start in.
void qx_particle_setemitersize(float x, float y, float z);
// The direction, stored normalised.
void qx_particle_setvector(float x, float y, float z);
void qx_particle_setrotation(float x, float y, float z);
void qx_particle_setglobalcolor(int32_t red, int32_t green, int32_t blue);
// Fade-in times of the alpha (a) and of the vertex colour (b) in
// milliseconds; 0: no fade.
void qx_particle_setstartcolor(int32_t a, int32_t b);
// Start c0..c3, then end c0..c3.
void qx_particle_setcolor(float s0, float s1, float s2, float s3, float e0, float e1, float e2, float e3);
void qx_particle_setscale(float start, float end);
// Launch speed range, gravity and the ground height.
void qx_particle_setgravity(float launchspeed, float gravity, float ground);

// ---- Module ----

// Made at the level's install and freed at its uninstall: the work matrix
// of the squares.
void qx_particle_install();
void qx_particle_uninstall();

// ---- Particles of a level ----

// Launches count particles into the level's container; 0.
int32_t qx_particle_launch(qx_tbase* base, int32_t count);
// Frees the particle's cell (nothing unless it is one of the level's).
void qx_particle_delete(qx_tbase* base, qx_tparticle* particle);
// The frame's step: moves, fades, ages and draws every particle of the
// level, freeing those whose life is over.
void qx_particle_display(qx_tbase* base);
qx_txarray* qx_particle_getxarray(qx_tbase* base);

// The particle at that address in the installed level's container, else
// null: what a script may hand back.
qx_tparticle* qx_particle_find(const void* address);

// ---- One particle (a null particle: getters 0, setters nothing) ----

int32_t qx_particle_getflag(qx_tparticle* p);
qx_tmodel* qx_particle_getmodel(qx_tparticle* p);
int32_t qx_particle_getmaterial(qx_tparticle* p);
int32_t qx_particle_getrender(qx_tparticle* p);
void qx_particle_getcoordmap(qx_tparticle* p, float* u, float* v, float* uvsize);
void qx_particle_getpos(qx_tparticle* p, float* x, float* y, float* z);
void qx_particle_getang(qx_tparticle* p, float* ax, float* ay, float* az);
void qx_particle_getglobalcolor(qx_tparticle* p, int32_t* red, int32_t* green, int32_t* blue);
// Scale, 0.0 and the scale step.
void qx_particle_getscale(qx_tparticle* p, float* scale, float* unused, float* step);
// The velocity.
void qx_particle_getvector(qx_tparticle* p, float* x, float* y, float* z);
// The three rotation speeds, then 0.0 three times.
void qx_particle_getrotation(qx_tparticle* p, float* x, float* y, float* z, float* a, float* b, float* c);
// c0, the vertex colour c1..c3 times fade B, fade A times the step of c0,
// and the steps of c1..c3.
void qx_particle_getcolor(qx_tparticle* p, float* c0, float* c1, float* c2, float* c3, float* s0, float* s1,
                          float* s2, float* s3);
float qx_particle_getground(qx_tparticle* p);
int32_t qx_particle_getlifecount(qx_tparticle* p);
float qx_particle_getmaxspeed(qx_tparticle* p);
float qx_particle_getstarty(qx_tparticle* p);
void qx_particle_getgravity(qx_tparticle* p, float* launchspeed, float* gravity, int32_t* time);
// The age in milliseconds.
int32_t qx_particle_getcount(qx_tparticle* p);
int32_t qx_particle_getuserpointer(qx_tparticle* p);
void qx_particle_changepos(qx_tparticle* p, float x, float y, float z);
void qx_particle_changeang(qx_tparticle* p, float ax, float ay, float az);
void qx_particle_changescale(qx_tparticle* p, float scale);
void qx_particle_setuserpointer(qx_tparticle* p, int32_t value);

// ---- Script operations ----

int32_t qx_particle_ginstall(qx_tkesclass* c);

// Registered by qx_particle_ginstall in this order (43).
#define QX_PARTICLE_GFUNCS(X)                                                                                     \
  X(qx_particle_ginstall) X(qx_particle_setflag) X(qx_particle_setinstance) X(qx_particle_setpos)                 \
  X(qx_particle_setang) X(qx_particle_setemitersize) X(qx_particle_setvector) X(qx_particle_setrotation)          \
  X(qx_particle_setglobalcolor) X(qx_particle_setstartcolor) X(qx_particle_setcolor) X(qx_particle_setscale)      \
  X(qx_particle_setgravity) X(qx_particle_setdefaultparam) X(qx_particle_install) X(qx_particle_uninstall)       \
  X(qx_particle_launch) X(qx_particle_delete) X(qx_particle_display) X(qx_particle_getxarray)                     \
  X(qx_particle_getflag) X(qx_particle_getmodel) X(qx_particle_getmaterial) X(qx_particle_getrender)             \
  X(qx_particle_getcoordmap) X(qx_particle_getpos) X(qx_particle_getang) X(qx_particle_getglobalcolor)           \
  X(qx_particle_getscale) X(qx_particle_getvector) X(qx_particle_getrotation) X(qx_particle_getground)           \
  X(qx_particle_getlifecount) X(qx_particle_getmaxspeed) X(qx_particle_getstarty) X(qx_particle_getgravity)      \
  X(qx_particle_getcount) X(qx_particle_getuserpointer) X(qx_particle_getcolor) X(qx_particle_changepos)         \
  X(qx_particle_changeang) X(qx_particle_changescale) X(qx_particle_setuserpointer)

// The model is optional (null: squares); launch checks it against the level.
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_particle_setinstance> = 0;
// The particle to delete must be one of the level's too.
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_particle_delete> = 0x3;
// User pointers are script addresses kept as ints.
template <> inline constexpr int32_t qx_kes_bindresult<qx_particle_getuserpointer> = QX_KES_VOID;

// A particle handed over by a script counts only while it is a cell in use
// of the installed level's particle container: cells are freed every frame.
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tparticle*, Name, false> : liverecord<qx_tparticle, qx_particle_find, "qx_particle"> {};
}  // namespace qx_kesglue
