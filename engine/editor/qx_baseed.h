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
//   qx_baseed_run.cpp        test runs, the fly-through, camera, 3D cursor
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

// ---- Level files (qx_baseed_levelfile.cpp) ----
// Files are picked with the toolkit's file selector ("bse"); an empty
// answer is a cancel. Commands that replace the level return the one to
// edit; the caller stores it with qx_baseed_setptrbase.

// Frees the given level (clearing basefilename) and returns a new one on the
// empty world "Emptyworld". The camera stays.
qx_tbase* qx_baseed_newbase(qx_tbase* level);
// "Base name": the level's name edited in the text dialog.
void qx_baseed_setbasename(qx_tbase* level);
// "Load base": the loaded level (checked, its world checked, the view camera
// reset), the given one freed and basefilename the chosen path. On a cancel
// or a file that does not load: the given level, untouched, and
// basefilename unchanged.
qx_tbase* qx_baseed_loadbase(qx_tbase* level);
// As load, but a file the file layer cannot open is not loaded, and the
// loaded level's stored program is dropped (size 0).
qx_tbase* qx_baseed_safeloadbase(qx_tbase* level);
// Saves under basefilename, keeping the previous file as basefilename +
// ".bak"; without a file there (size 0) as save as.
void qx_baseed_savebase(qx_tbase* level);
// "Save base": checks and saves under the chosen path, which becomes
// basefilename.
void qx_baseed_saveasbase(qx_tbase* level);
// "Select base": copies in what the chosen level has and this one lacks by
// name; basefilename unchanged.
void qx_baseed_mergebase(qx_tbase* level);
// Frees the level and clears basefilename; the caller clears base.
void qx_baseed_closebase(qx_tbase* level);

// ---- Test runs, camera and 3D cursor (qx_baseed_run.cpp) ----

// Plays the level with its scripts until its manage asks to quit or engine
// key 0 is down ("baseeditor_fastrendering" is "0" meanwhile and "1" again
// after when it was on); editmode is 2 for the run. Nothing for a null
// level or one without a world.
void qx_baseed_test(qx_tbase* level);
// Flies the editor camera through the world until Escape: mouse turns (with
// inertia), left and right buttons fly forward and back, the middle button
// slides, the wheel flies, "+" and "-" change movespeed.
void qx_baseed_testworld3d(qx_tworld3d* world);
// Camera (0, -1000, 2000), angles and cursor 0.
void qx_baseed_resetview();
// The level's camera into the editor's, and back.
void qx_baseed_aquirecamera(qx_tbase* level);
void qx_baseed_updatecamera(qx_tbase* level);
// The cursor truncated toward zero.
void qx_baseed_getcursorpos(int32_t* x, int32_t* y, int32_t* z);
void qx_baseed_setcursorpos(int32_t x, int32_t y, int32_t z);
// With cursor mode 1 and the mouse over the view: the cursor where the ray
// under the mouse meets the level's world (else 1 unit in front), and 1.
// A null level zeroes the cursor; 0 whenever the cursor was not placed.
int32_t qx_baseed_updatecursorpos(qx_tbase* level);

// ---- The 3D view (qx_baseed_view.cpp) ----
// With a null level the view shows the edited world, else the edited scene.

// Installs the level for display without its scripts (while
// "baseeditor_fastrendering" is on), with the helper model and the editor's
// camera; editmode 1.
void qx_baseed_installdisplay(qx_tbase* level);
// One frame: the panes of "morvatin_viewmode" (0 four, 1 the view, 2 the
// whole screen; other values as 0), grid, axes and overlays. The level's
// camera is left as it was.
void qx_baseed_display(qx_tbase* level);
// The level's camera back into the editor's, the level uninstalled and the
// helper model removed; editmode 0.
void qx_baseed_uninstalldisplay(qx_tbase* level);

// ---- Views and interaction (qx_baseed_loop.cpp) ----

// The level's statistics on the console, then the console window.
void qx_baseed_printstatus(qx_tbase* level);
// Fixed camera angles: front (0, 0, 0), left (0, 2048, 0), top (-2048, 0, 0).
void qx_baseed_setfrontview();
void qx_baseed_setleftview();
void qx_baseed_settopview();
// "morvatin_viewmode" to the next of 0, 1, 2.
void qx_baseed_changeview();
int32_t qx_baseed_getcursormode();
// Bit 0 of the mode; the cursor back to 0.
void qx_baseed_setcursormode(int32_t mode);
// The interactive loops over the view, until Escape: move flies and turns
// with the mouse, rotate orbits a point in front of the camera, pan slides.
// They edit the level's camera, else the editor's.
void qx_baseed_move(qx_tbase* level);
void qx_baseed_rotate(qx_tbase* level);
void qx_baseed_pan(qx_tbase* level);

// ---- World and scene files, fly-throughs (qx_baseed_worldfile.cpp) ----
// Files are picked with the toolkit's file selector; an empty answer is a
// cancel. Scenes are read and written by the file's extension, A to Z in
// any case: "scn" the engine's scene file, "axa", "obj" and "rtg" (read
// only) through the converters. The commands that make a new object return
// it; the caller stores it with qx_baseed_setptrworld3d or setptrscn3d.

// The edited scene (taken from the editor, which is left without one), else
// a "scn" file, built into a world; the given world freed then. On a cancel
// or a file that does not read: the given world, and world3dfilename kept.
qx_tworld3d* qx_baseed_buildworld3d(qx_tworld3d* world);
// "Load world3d": the loaded world, the given one freed and world3dfilename
// the path; on a cancel or a failed read the given world, name unchanged.
qx_tworld3d* qx_baseed_loadworld3d(qx_tworld3d* world);
// Under world3dfilename with the old file kept as name + ".bak"; without a
// file there as save as.
void qx_baseed_saveworld3d(qx_tworld3d* world);
void qx_baseed_saveasworld3d(qx_tworld3d* world);
// The world flattened into one scene saved to a chosen "scn" file.
void qx_baseed_convertworld3dtoscn3d(qx_tworld3d* world);
// The level stored in another world file replaces this world's.
void qx_baseed_mergeworld3duserdata(qx_tworld3d* world);
// Frees the world and clears world3dfilename; the caller clears world3d.
void qx_baseed_closeworld3d(qx_tworld3d* world);
// "Load scn3d": as load world, by the extension; scn3dfilename the path.
qx_tscn3d* qx_baseed_loadscn3d(qx_tscn3d* scene);
// Save writes under scn3dfilename after the ".bak" copy (without a file
// there as save as); a name of another extension than "scn", "axa" and
// "obj" writes nothing and says so on the console.
void qx_baseed_savescn3d(qx_tscn3d* scene);
void qx_baseed_saveasscn3d(qx_tscn3d* scene);
// Appends a chosen file's objects, materials and roots ("axa", "obj",
// "rtg", anything else read as "scn"), then repairs the scene.
void qx_baseed_mergescn3d(qx_tscn3d* scene);
// As load scene through the converters ("obj", "rtg", anything else as
// "axa"); scn3dfilename left empty.
qx_tscn3d* qx_baseed_importscn3d(qx_tscn3d* scene);
// Writes "obj", anything else as "axa"; scn3dfilename unchanged.
void qx_baseed_exportscn3d(qx_tscn3d* scene);
void qx_baseed_closescn3d(qx_tscn3d* scene);
// Flies the editor camera through the scene until Escape; the angles grow
// by the damped velocities themselves each frame.
void qx_baseed_testscn3d(qx_tscn3d* scene);
// "Fast view": the level drawn from the editor camera without its manage
// step until Escape; a null level flies through the edited world, else the
// edited scene.
void qx_baseed_testbase(qx_tbase* level);

// ---- Scene objects (qx_baseed_sceneobj.cpp) ----
// The selection (object indexes in the order added) of the edited scene.
// Rebuilt selections make their first cell current when they do not hold
// the current object. The object commands apply to the selected objects,
// else to the current one; a missing object is skipped.

// "Select object": the chosen object becomes the current one.
void qx_baseed_scn3dobj3dselectcurrent(qx_tscn3d* scene);
// "Select object" again and again over the objects not selected, each
// choice appended; "Unselect object" over the selected ones, each choice
// removed. Closing the list ends.
void qx_baseed_scn3dobj3dselect(qx_tscn3d* scene);
void qx_baseed_scn3dobj3dunselect(qx_tscn3d* scene);
// Every object, in index order.
void qx_baseed_scn3dobj3dselectall(qx_tscn3d* scene);
void qx_baseed_scn3dobj3dselectnone(qx_tscn3d* scene);
// Every object that was not selected, in index order.
void qx_baseed_scn3dobj3dselectinvert(qx_tscn3d* scene);
// Every object that is shown, or every hidden one.
void qx_baseed_scn3dobj3dselectvisible(qx_tscn3d* scene);
void qx_baseed_scn3dobj3dselecthided(qx_tscn3d* scene);
// Deletes the objects the selection named when the command began (the
// selection emptied), else the current object; the current object 0 after.
void qx_baseed_scn3dobj3ddelete(qx_tscn3d* scene);
void qx_baseed_scn3dobj3dhide(qx_tscn3d* scene);
void qx_baseed_scn3dobj3dunhide(qx_tscn3d* scene);
// Texture coordinates of every channel: planar, cube and sphere mapping.
void qx_baseed_scn3dobj3dfacemap(qx_tscn3d* scene);
void qx_baseed_scn3dobj3dcubemap(qx_tscn3d* scene);
void qx_baseed_scn3dobj3dspheremap(qx_tscn3d* scene);
// Every face's colour taken from its texture.
void qx_baseed_scn3dobj3dsetmaterialcolor(qx_tscn3d* scene);
// "Collision id": the current object's id edited, then given to every
// target; nothing without a current object.
void qx_baseed_scn3dobj3dsetcollisionid(qx_tscn3d* scene);

// ---- Script forms ----

// The script's seteditmode answers 0.
void qx_baseed_scriptseteditmode(int32_t mode);
// The setters take a null pointer or a live record of their kind; anything
// else is reported and changes nothing.
void qx_baseed_scriptsetptrbase(uint32_t address);
void qx_baseed_scriptsetptrworld3d(uint32_t address);
void qx_baseed_scriptsetptrscn3d(uint32_t address);

// ---- Script operations ----
//
// QX_BASEED_GFUNCS registers the editor's operations family by family, in
// this order; a family's operations join their list at their places as the
// family is built.

// module
#define QX_BASEED_MODULE_GFUNCS(X) X(qx_baseed_ginstall) X(qx_baseed_install) X(qx_baseed_uninstall)
// level files
#define QX_BASEED_LEVELFILE_GFUNCS(X)                                                                          \
  X(qx_baseed_newbase) X(qx_baseed_setbasename) X(qx_baseed_loadbase) X(qx_baseed_safeloadbase)               \
  X(qx_baseed_savebase) X(qx_baseed_saveasbase) X(qx_baseed_mergebase) X(qx_baseed_closebase)
// project settings update
#define QX_BASEED_UPDATE_GFUNCS(X)
// 3D cursor
#define QX_BASEED_CURSOR_GFUNCS(X) X(qx_baseed_getcursorpos) X(qx_baseed_setcursorpos) X(qx_baseed_updatecursorpos)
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
#define QX_BASEED_CAMERA_GFUNCS(X)                                                                             \
  X(qx_baseed_aquirecamera) X(qx_baseed_updatecamera) X(qx_baseed_testbase) X(qx_baseed_test)
// 3D view
#define QX_BASEED_VIEW_GFUNCS(X) X(qx_baseed_installdisplay) X(qx_baseed_display) X(qx_baseed_uninstalldisplay)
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
#define QX_BASEED_INTERACTION_GFUNCS(X)                                                                        \
  X(qx_baseed_printstatus) X(qx_baseed_resetview) X(qx_baseed_setfrontview) X(qx_baseed_setleftview)           \
  X(qx_baseed_settopview) X(qx_baseed_changeview) X(qx_baseed_getcursormode) X(qx_baseed_setcursormode)        \
  X(qx_baseed_move) X(qx_baseed_rotate) X(qx_baseed_pan)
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
#define QX_BASEED_WORLDSCENE_GFUNCS(X)                                                                         \
  X(qx_baseed_buildworld3d) X(qx_baseed_loadworld3d) X(qx_baseed_saveworld3d) X(qx_baseed_saveasworld3d)       \
  X(qx_baseed_convertworld3dtoscn3d) X(qx_baseed_mergeworld3duserdata) X(qx_baseed_testworld3d)                \
  X(qx_baseed_closeworld3d) X(qx_baseed_loadscn3d) X(qx_baseed_savescn3d) X(qx_baseed_saveasscn3d)             \
  X(qx_baseed_mergescn3d) X(qx_baseed_importscn3d) X(qx_baseed_exportscn3d) X(qx_baseed_testscn3d)             \
  X(qx_baseed_closescn3d)
// render type names
#define QX_BASEED_RENDERNAME_GFUNCS(X)
// scene tools
#define QX_BASEED_SCN3DTOOLS_GFUNCS(X)
// scene objects and textures
#define QX_BASEED_SCN3DOBJ_GFUNCS(X)                                                                           \
  X(qx_baseed_scn3dobj3dselectcurrent) X(qx_baseed_scn3dobj3dselect) X(qx_baseed_scn3dobj3dunselect)           \
  X(qx_baseed_scn3dobj3dselectall) X(qx_baseed_scn3dobj3dselectnone) X(qx_baseed_scn3dobj3dselectinvert)       \
  X(qx_baseed_scn3dobj3dselectvisible) X(qx_baseed_scn3dobj3dselecthided) X(qx_baseed_scn3dobj3ddelete)        \
  X(qx_baseed_scn3dobj3dhide) X(qx_baseed_scn3dobj3dunhide) X(qx_baseed_scn3dobj3dfacemap)                     \
  X(qx_baseed_scn3dobj3dcubemap) X(qx_baseed_scn3dobj3dspheremap) X(qx_baseed_scn3dobj3dsetmaterialcolor)       \
  X(qx_baseed_scn3dobj3dsetcollisionid)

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
template <> inline constexpr bool qx_kes_bindnullok<qx_baseed_closebase> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_baseed_updatecursorpos> = true;
// The state setters check what they are given themselves (see their script
// forms); seteditmode answers a script 0.
template <> inline constexpr auto qx_kes_bindscript<qx_baseed_seteditmode> = &qx_baseed_scriptseteditmode;
template <> inline constexpr auto qx_kes_bindscript<qx_baseed_setptrbase> = &qx_baseed_scriptsetptrbase;
template <> inline constexpr auto qx_kes_bindscript<qx_baseed_setptrworld3d> = &qx_baseed_scriptsetptrworld3d;
template <> inline constexpr auto qx_kes_bindscript<qx_baseed_setptrscn3d> = &qx_baseed_scriptsetptrscn3d;
