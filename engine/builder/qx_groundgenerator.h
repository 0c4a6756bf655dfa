// qx_groundgenerator: the terrain generator's state (four pictures, detail
// textures, models to scatter), its GRND chunk, and the generation of a
// terrain scene from it.
//
// One state for the whole engine, zeroed at install and uninstall. The
// height picture gives the ground (brighter is higher), the ground picture
// its 512 x 512 tile textures; the two ceiling pictures do the same for an
// optional ceiling. Setting a picture resamples it (see the setters); a
// loaded file keeps its pictures as stored.
//
// Sources:
//   qx_groundgenerator.cpp         state, pictures, textures, models, the GRND chunk, the script bindings
//   qx_groundgeneratorterrain.cpp  the terrain generation
//   qx_groundgeneratorwindow.cpp   the editor window and its model dialog
//
// Calls: qx_bitmap, qx_scn3d, qx_filechunck, qx_file, qx_mem, qx_sys (pack
// level, random numbers), qx_morvatin (version), qx_winbox (console,
// windows, selectors), qx_limnar (the image editor), qx_baseed (the edited
// scene), qx_keyboard.
#pragma once

#include <cstdint>

struct qx_tbitmap;
struct qx_tscn3d;

// Flag bits of a model.
enum : int32_t {
  QX_GROUNDMODEL_PERPENDICULAR = 1,  // instances tilted to the ground
  QX_GROUNDMODEL_NOOVERLAP = 2,      // a large exclusion radius
};

struct qx_tgroundmodel {
  qx_tscn3d* scene;  // owned
  int32_t nbinstance;  // placement attempts
  int32_t anglemax;  // edited and stored only
  int32_t flag;
  int32_t anglestep;  // edited and stored only
  float radius;  // exclusion radius
};

struct qx_tgroundgenerator {
  qx_tbitmap* height;  // owned, like every picture below
  qx_tbitmap* ground;
  qx_tbitmap* heightceiling;
  qx_tbitmap* groundceiling;
  qx_tbitmap** textures;  // null: no texture list
  int32_t nbtexture;
  qx_tgroundmodel* models;  // null: no model list
  int32_t nbmodel;
  int32_t lights;     // generation switches, set by the editor window
  int32_t occluders;
};

// The module's state (for the editor window and the tests).
qx_tgroundgenerator* qx_groundgenerator_getstate();
// At install, from the engine's module list: the query that names the
// generator as the holder of its pictures, textures and models.
void qx_groundgenerator_register();

void qx_groundgenerator_install();
void qx_groundgenerator_uninstall();
// Frees every picture, texture and model; the lists are gone afterwards.
void qx_groundgenerator_free();

// ---- Files ----

// Nothing for a missing or empty file; else the GRND chunk from offset 0.
void qx_groundgenerator_load(const char* name);
// Reads a GRND chunk from start (see qx_filechunck_openread) into a fresh
// state that replaces the one there once it is whole. A missing one prints
// a console line and changes nothing; a damaged one (a count out of range,
// a picture or scene that does not read, fewer entries than counted)
// prints a console line and leaves the state as it was, as does a shortage
// of memory while it is read.
void qx_groundgenerator_loadchunck(int32_t handle, int32_t limit, int32_t start);
// Replaces the file with one GRND chunk: 0. The old file stays when that
// fails, and the console is told which file and why: -1.
int32_t qx_groundgenerator_save(const char* name);
// Writes a GRND chunk; pictures and textures are packed to the system pack
// level first (and stay so).
void qx_groundgenerator_savechunck(int32_t handle);

// ---- Pictures ----
// The state owns what it is given; setting none empties the field. The
// replaced picture is not freed.

qx_tbitmap* qx_groundgenerator_getbitmapheight();
qx_tbitmap* qx_groundgenerator_getbitmapground();
qx_tbitmap* qx_groundgenerator_getbitmapheightceiling();
qx_tbitmap* qx_groundgenerator_getbitmapgroundceiling();
// Each side becomes the smallest power of two from 16 to 1024 not below it
// (1024 above 512); the ground picture is then set again.
void qx_groundgenerator_setbitmapheight(qx_tbitmap* bitmap);
// 32 times the height picture's size; nothing while there is no height
// picture.
void qx_groundgenerator_setbitmapground(qx_tbitmap* bitmap);
// The height picture's size; nothing while there is no height picture.
void qx_groundgenerator_setbitmapheightceiling(qx_tbitmap* bitmap);
// 32 times the height picture's size; nothing while there is no height
// picture.
void qx_groundgenerator_setbitmapgroundceiling(qx_tbitmap* bitmap);

// ---- Detail textures ----
// An index outside the list does nothing (getters: none).

void qx_groundgenerator_inserttexture(qx_tbitmap* bitmap);
void qx_groundgenerator_deletetexture(int32_t index);
int32_t qx_groundgenerator_getnbtexture();
qx_tbitmap* qx_groundgenerator_gettexture(int32_t index);
void qx_groundgenerator_settexture(int32_t index, qx_tbitmap* bitmap);

// ---- Models ----
// An index outside the list does nothing (getters: 0).

int32_t qx_groundgenerator_getnbmodel();
// A model without scene, 500 instances, the rest 0.
void qx_groundgenerator_insertmodel();
void qx_groundgenerator_deletemodel(int32_t index);
qx_tscn3d* qx_groundgenerator_getmodelscn3d(int32_t index);
// Both setters recompute the exclusion radius.
void qx_groundgenerator_setmodelscn3d(int32_t index, qx_tscn3d* scene);
int32_t qx_groundgenerator_getnbmodelinstance(int32_t index);
void qx_groundgenerator_setnbmodelinstance(int32_t index, int32_t value);
int32_t qx_groundgenerator_getmodelanglemax(int32_t index);
// Keeps the low 13 bits.
void qx_groundgenerator_setmodelanglemax(int32_t index, int32_t value);
int32_t qx_groundgenerator_getmodelflag(int32_t index);
void qx_groundgenerator_setmodelflag(int32_t index, int32_t value);
int32_t qx_groundgenerator_getmodelanglestep(int32_t index);
// Keeps the low 12 bits.
void qx_groundgenerator_setmodelanglestep(int32_t index, int32_t value);

// ---- Terrain ----

// Builds the terrain scene (one object per 16 x 16 block of the height
// picture, the optional ceiling, hidden light and occluder spheres when the
// switches say so, the models scattered over the ground) and returns it
// through the importers' conversion. Without a height picture the state is
// freed and none is returned.
qx_tscn3d* qx_groundgenerator_generatescn3d();

// A candidate occluder sphere, and a placed model instance.
struct qx_tgroundsphere {
  float x, y, z, r;
};
struct qx_tgroundinstance {
  int32_t model;
  float x, y, z;
  int32_t ax, ay, az;
};
// The second passes, through a spatial grid: the survivors, in order, are
// those of walking every later candidate of each one. Occluders: of two
// nearer than 2/3 of their radii's sum (fast square root) the smaller goes,
// the later on a tie. Instances: one nearer to a later one than the sum of
// their models' radii (radius[model]) goes. The kept count; the list is
// compacted in place.
int32_t qx_groundgenerator_thinoccluders(qx_tgroundsphere* list, int32_t count);
int32_t qx_groundgenerator_thininstances(qx_tgroundinstance* list, int32_t count, const float* radius);

// ---- The editor window (qx_groundgeneratorwindow.cpp) ----

// The modal "Groundgenerator" window until its close box; both switches
// are 1 when it opens, and everything the state holds is freed when it
// closes (a generated scene belongs to the level editor).
void qx_groundgenerator_launch();
// The "Model property" dialog of one model; nothing for an index outside
// the list. The values typed are kept however it is closed.
void qx_groundgenerator_editmodel(int32_t index);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_groundgenerator_ginstall(qx_tkesclass* c);

// Registered by qx_groundgenerator_ginstall in this order.
#define QX_GROUNDGENERATOR_GFUNCS(X)                                                                            \
  X(qx_groundgenerator_ginstall) X(qx_groundgenerator_install) X(qx_groundgenerator_uninstall)                  \
  X(qx_groundgenerator_load) X(qx_groundgenerator_loadchunck) X(qx_groundgenerator_save)                        \
  X(qx_groundgenerator_savechunck) X(qx_groundgenerator_launch) X(qx_groundgenerator_generatescn3d) X(qx_groundgenerator_free) X(qx_groundgenerator_getbitmapheight)             \
  X(qx_groundgenerator_getbitmapground) X(qx_groundgenerator_getbitmapheightceiling)                            \
  X(qx_groundgenerator_getbitmapgroundceiling) X(qx_groundgenerator_setbitmapheight)                            \
  X(qx_groundgenerator_setbitmapground) X(qx_groundgenerator_setbitmapheightceiling)                            \
  X(qx_groundgenerator_setbitmapgroundceiling) X(qx_groundgenerator_inserttexture)                              \
  X(qx_groundgenerator_deletetexture) X(qx_groundgenerator_getnbtexture) X(qx_groundgenerator_gettexture)       \
  X(qx_groundgenerator_settexture) X(qx_groundgenerator_getnbmodel) X(qx_groundgenerator_insertmodel)           \
  X(qx_groundgenerator_deletemodel) X(qx_groundgenerator_editmodel) X(qx_groundgenerator_getmodelscn3d) X(qx_groundgenerator_setmodelscn3d)     \
  X(qx_groundgenerator_getnbmodelinstance) X(qx_groundgenerator_setnbmodelinstance)                             \
  X(qx_groundgenerator_getmodelanglemax) X(qx_groundgenerator_setmodelanglemax)                                 \
  X(qx_groundgenerator_getmodelflag) X(qx_groundgenerator_setmodelflag) X(qx_groundgenerator_getmodelanglestep) \
  X(qx_groundgenerator_setmodelanglestep)
// A script's load of a file it does not read says which file and why; the
// tool's Load goes through it too.
void qx_groundgenerator_scriptload(const char* name);
template <> inline constexpr auto qx_kes_bindscript<qx_groundgenerator_load> = &qx_groundgenerator_scriptload;
// "none" empties the two fields.
template <> inline constexpr bool qx_kes_bindnullok<qx_groundgenerator_setbitmapheight> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_groundgenerator_setbitmapground> = true;

// The state takes its pictures, textures and model scenes (qx_hold.h).
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_groundgenerator_setbitmapheight> = 0x1;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_groundgenerator_setbitmapground> = 0x1;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_groundgenerator_setbitmapheightceiling> = 0x1;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_groundgenerator_setbitmapgroundceiling> = 0x1;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_groundgenerator_inserttexture> = 0x1;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_groundgenerator_settexture> = 0x2;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_groundgenerator_setmodelscn3d> = 0x2;
