// qx_baseed: the level editor. It keeps everything it edits and everything
// its 3D view needs in one global state record, qx_tbaseedstate, of which
// the program has exactly one; the editor's menus and project tree call the
// operations below directly and scripts reach them through QX_BASEED_GFUNCS.
//
// The level, world, scene, helper model and project data the record points
// to belong to the editor: its file commands and leaving the editor free
// them, never the accessors. The record itself lives from install to
// uninstall; both fill it with zeros, so install after uninstall gives the
// same record as a first install.
//
// Sources (one module, split by the families of its script operations):
//   qx_baseed.cpp            state, install, accessors, script registrations
//   qx_baseed_levelfile.cpp  new, load, safe load, save, save as, merge, close
//   qx_baseed_view.cpp       the 3D view: panes, grid, overlays, cursor mark
//   qx_baseed_test.cpp       test runs, the fly-through, camera, 3D cursor
//   qx_baseed_loop.cpp       fixed views, view mode, cursor mode, move,
//                            rotate and pan loops
//
// Calls: qx_base and qx_world3d (levels and worlds), qx_scn3d, qx_eng3d and
// qx_render (the pipeline), qx_screen, qx_keyboard, qx_mouse, qx_driver
// (frame timer), qx_sound, qx_winbox (file selector, dialogs, console),
// qx_sys (settings field), qx_field, qx_xarray.
#pragma once

#include <cstdint>

#include "qx_kestraits.h"

struct qx_tbase;
struct qx_tworld3d;
struct qx_tscn3d;
struct qx_txarray;
struct qx_tmatrix;
struct qx_tfield;
struct qx_tgrapheditor;
struct qx_tkesclass;
// A project script entry: defined with the project commands.
struct qx_tbaseedbasic;

// ---- The editor state ----

// Values of editmode.
enum : int32_t {
  QX_BASEED_NOVIEW = 0,    // no editor view: the game runs
  QX_BASEED_EDITING = 1,   // the editor view is installed
  QX_BASEED_TESTRUN = 2,   // a test run of the level
};

struct qx_tbaseedstate {
  int32_t editmode;             // QX_BASEED_* (any int from a script)
  int32_t viewtop;              // screen y of the view's top edge
  int32_t viewleft;             // screen x of its left edge (the project tree lies left of it)
  qx_tscn3d* scn3d;             // scene being edited, or null
  int32_t currentobj3d;         // current object of the edited scene
  qx_txarray* selection;        // selected objects of the edited scene: 4-byte object indexes
  qx_tworld3d* world3d;         // world being edited when no level is, or null
  qx_tbase* base;               // level being edited, or null
  float movespeed;              // speed of the interactive camera and object moves
  qx_tmatrix* cameramatrix;     // view camera rotation, rebuilt from cameraang by the view
  qx_tmatrix* workmatrix;       // scratch when orienting drawn shapes
  int32_t pchdsize;             // bytes of the project's precompiled header blob
  uint8_t* pchddata;            // that blob, allocated by the project loader
  int32_t nbbasic;              // project scripts
  qx_tbaseedbasic* basic;       // contiguous records
  char workingdirectory[512];   // the project's working directory
  char projectfilename[512];    // file of the open project
  char scn3dfilename[512];      // file of the edited scene
  char world3dfilename[512];    // file of the edited world
  char basefilename[512];       // file of the edited level; empty when never saved or loaded
  char wbuilderfilename[512];   // world-builder grid of the current level
  char password[512];           // script password as typed: in memory only, never written
  qx_tfield* projectfield;      // the project's settings and asset keys
  int32_t nbfield;              // field templates
  qx_tfield** field;
  int32_t nbgrapheditor;        // project graphs
  qx_tgrapheditor** grapheditor;
  float camerapos[3];           // view camera position
  int32_t cameraang[3];         // view camera angles, 8192 units per turn
  float cursorpos[3];           // the 3D cursor
  int32_t viewmodekey;          // index of "morvatin_viewmode" in the settings field; -1 when missing
  int32_t cursormode;           // 0 off, 1 the 3D cursor follows the mouse
  qx_tscn3d* helpermodel;       // scene shown in the view as an extra actor, or null
  int32_t helpermodelindex;     // its model "helpermodel" inside the level while the view is installed
};

// The one instance.
qx_tbaseedstate* qx_baseed_getstate();

// ---- Module (qx_baseed.cpp) ----

// Zeroes the record, then sets the view origin (19, 184), the matrices, the
// selection, movespeed 16, the camera (0, -1000, 2000), angles 0, and looks
// "morvatin_viewmode" up in the settings field.
int32_t qx_baseed_install();
// Frees the selection and the matrices, then zeroes the record; frees none
// of the edited objects.
int32_t qx_baseed_uninstall();
int32_t qx_baseed_ginstall(qx_tkesclass* c);

// ---- Editor state (qx_baseed.cpp) ----

int32_t qx_baseed_seteditmode(int32_t mode);  // stores any int and returns it
int32_t qx_baseed_geteditmode();
qx_tscn3d* qx_baseed_getptrscn3d();
// Also resets the current object and empties the selection.
void qx_baseed_setptrscn3d(qx_tscn3d* scene);
qx_tworld3d* qx_baseed_getptrworld3d();
void qx_baseed_setptrworld3d(qx_tworld3d* world);
qx_tbase* qx_baseed_getptrbase();
void qx_baseed_setptrbase(qx_tbase* level);
qx_tscn3d* qx_baseed_gethelpermodel();
// Does not free the previous helper model.
void qx_baseed_sethelpermodel(qx_tscn3d* scene);
int32_t qx_baseed_getnbfield();
// Null outside 0 .. nbfield - 1.
qx_tfield* qx_baseed_getindexedfield(int32_t index);

// ---- Script operations ----
//
// QX_BASEED_GFUNCS registers the editor's operations family by family, in
// this order; a family's operations join their list at their places as the
// family is built.

// module
#define QX_BASEED_MODULE_GFUNCS(X) X(qx_baseed_ginstall) X(qx_baseed_install) X(qx_baseed_uninstall)
// level files
#define QX_BASEED_LEVELFILE_GFUNCS(X)
// project settings update
#define QX_BASEED_UPDATE_GFUNCS(X)
// 3D cursor
#define QX_BASEED_CURSOR_GFUNCS(X)
// level field
#define QX_BASEED_LEVELFIELD_GFUNCS(X)
// leaving
#define QX_BASEED_LEAVING_GFUNCS(X)
// editor state
#define QX_BASEED_STATE_GFUNCS(X)                                                                              \
  X(qx_baseed_seteditmode) X(qx_baseed_geteditmode) X(qx_baseed_getptrscn3d) X(qx_baseed_setptrscn3d)          \
  X(qx_baseed_getptrworld3d) X(qx_baseed_setptrworld3d) X(qx_baseed_getptrbase) X(qx_baseed_setptrbase)
// level contents
#define QX_BASEED_LEVELCONTENTS_GFUNCS(X) X(qx_baseed_gethelpermodel) X(qx_baseed_sethelpermodel)
// camera and test runs
#define QX_BASEED_CAMERA_GFUNCS(X)
// 3D view
#define QX_BASEED_VIEW_GFUNCS(X)
// actors
#define QX_BASEED_ACTOR_GFUNCS(X)
// lights
#define QX_BASEED_LIGHT_GFUNCS(X)
// static shadows
#define QX_BASEED_SHADOW_GFUNCS(X)
// level bitmaps
#define QX_BASEED_BITMAP_GFUNCS(X)
// paths
#define QX_BASEED_PATH_GFUNCS(X)
// event boxes
#define QX_BASEED_EVENTBOX_GFUNCS(X)
// models
#define QX_BASEED_MODEL_GFUNCS(X)
// views and interaction
#define QX_BASEED_INTERACTION_GFUNCS(X)
// path-finding graphs
#define QX_BASEED_PATHFIND_GFUNCS(X)
// project
#define QX_BASEED_PROJECT_GFUNCS(X)
// project scripts
#define QX_BASEED_BASIC_GFUNCS(X)
// field templates and graphs
#define QX_BASEED_FIELD_GFUNCS(X) X(qx_baseed_getnbfield) X(qx_baseed_getindexedfield)
// texture editor
#define QX_BASEED_TEXTURE_GFUNCS(X)
// world and scene files
#define QX_BASEED_WORLDSCENE_GFUNCS(X)
// render type names
#define QX_BASEED_RENDERNAME_GFUNCS(X)
// scene tools
#define QX_BASEED_SCN3DTOOLS_GFUNCS(X)
// scene objects and textures
#define QX_BASEED_SCN3DOBJ_GFUNCS(X)

#define QX_BASEED_GFUNCS(X)                                                                                    \
  QX_BASEED_MODULE_GFUNCS(X) QX_BASEED_LEVELFILE_GFUNCS(X) QX_BASEED_UPDATE_GFUNCS(X)                          \
  QX_BASEED_CURSOR_GFUNCS(X) QX_BASEED_LEVELFIELD_GFUNCS(X) QX_BASEED_LEAVING_GFUNCS(X)                        \
  QX_BASEED_STATE_GFUNCS(X) QX_BASEED_LEVELCONTENTS_GFUNCS(X) QX_BASEED_CAMERA_GFUNCS(X)                       \
  QX_BASEED_VIEW_GFUNCS(X) QX_BASEED_ACTOR_GFUNCS(X) QX_BASEED_LIGHT_GFUNCS(X) QX_BASEED_SHADOW_GFUNCS(X)      \
  QX_BASEED_BITMAP_GFUNCS(X) QX_BASEED_PATH_GFUNCS(X) QX_BASEED_EVENTBOX_GFUNCS(X) QX_BASEED_MODEL_GFUNCS(X)   \
  QX_BASEED_INTERACTION_GFUNCS(X) QX_BASEED_PATHFIND_GFUNCS(X) QX_BASEED_PROJECT_GFUNCS(X)                     \
  QX_BASEED_BASIC_GFUNCS(X) QX_BASEED_FIELD_GFUNCS(X) QX_BASEED_TEXTURE_GFUNCS(X)                              \
  QX_BASEED_WORLDSCENE_GFUNCS(X) QX_BASEED_RENDERNAME_GFUNCS(X) QX_BASEED_SCN3DTOOLS_GFUNCS(X)                 \
  QX_BASEED_SCN3DOBJ_GFUNCS(X)

// ---- Binding traits ----

// Operations that take a null level, world or scene on purpose.
template <> inline constexpr bool qx_kes_bindnullok<qx_baseed_setptrbase> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_baseed_setptrworld3d> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_baseed_setptrscn3d> = true;
