// qx_wbuilder: the world builder. A level's architecture laid out on one
// flat grid of square blocks (floor and ceiling at whole heights in eighths
// of a block, walls, up to four texture channels per surface, sectors and
// portal marks, four model slots), with the grid's own textures, models,
// free-standing instances and lights; its WBUI file; its drawing inside the
// level editor's 3D view; the generation of a world of sectors and portals
// from it; and the editing operations on what it owns.
//
// One grid for the whole engine, zeroed at install, free and uninstall.
// Heights raise a face toward negative world y.
//
// Sources:
//   qx_wbuilder.cpp          state, install, free, the WBUI chunk, the editor's file commands, script bindings
//   qx_wbuilderview.cpp      the grid shown in a level's 3D view
//   qx_wbuildergenerate.cpp  generation and ungeneration of the level's world
//   qx_wbuilderedit.cpp      new grid, check, map picture, imports, bitmap, model, instance and light lists
//   qx_wbuilderdialog.cpp    the instance and light property windows and their fly mode
//   qx_wbuilderwindow.cpp    the editor window: block view, block editor, texture strip, menus
//
// Calls: qx_bitmap, qx_scn3d, qx_obj3d, qx_eng3d, qx_material3d, qx_world3d,
// qx_base, qx_light, qx_importer3d, qx_filechunck, qx_file, qx_xarray,
// qx_array, qx_winbox (console, progress, stock dialogs, windows, menus), qx_limnar,
// qx_baseed (camera, view, interactive move, shader selector), qx_mouse,
// qx_morvatin (version, render options, plug-ins).
#pragma once

#include <cstdint>

struct qx_tbitmap;
struct qx_tscn3d;
struct qx_tlight;
struct qx_tbase;
struct qx_tmatrix;
struct qx_txarray;

// Editor flags (flags of qx_twbuilder).
enum : int32_t {
  QX_WBUILDER_EDITION = 0x1,    // the grid is shown and edited in the level editor's view
  QX_WBUILDER_SHOWSECTOR = 0x40,  // portal marks and sector boxes in the view
};

// Block flags: a ceiling bit is the floor bit shifted one to the right.
enum : int32_t {
  QX_WBUILDERBLOCK_SHOWCEIL = 0x1,
  QX_WBUILDERBLOCK_SHOWFLOOR = 0x2,
  QX_WBUILDERBLOCK_HIDECEIL = 0x4,
  QX_WBUILDERBLOCK_HIDEFLOOR = 0x8,
  QX_WBUILDERBLOCK_TWOSIDEDCEIL = 0x10,
  QX_WBUILDERBLOCK_TWOSIDEDFLOOR = 0x20,
  QX_WBUILDERBLOCK_ENVLIGHTFLOOR = 0x80,
  QX_WBUILDERBLOCK_ENVMAPFLOOR = 0x200,
  QX_WBUILDERBLOCK_REFMAPFLOOR = 0x800,
  QX_WBUILDERBLOCK_SHOWWALL = 0x1000,
  QX_WBUILDERBLOCK_MIRRORMAPFLOOR = 0x4000,
};

// The largest grid: above it a new grid or a file's GRID is refused.
constexpr int64_t QX_WBUILDER_MAXBLOCKS = 1048576;

struct qx_twbuildersurface {
  int32_t nbchannel;  // 1..4
  int32_t texture[4];   // index into the grid's bitmaps
  int32_t material[4];  // display data: the material made from that bitmap, never stored
  int32_t shader[4];    // render type per channel
  uint32_t color[4];    // alpha << 24 | red << 16 | green << 8 | blue
};

struct qx_twbuilderblock {
  int32_t flags;
  int32_t ceilprim;    // 0 square, 1..4 a triangle that leaves out one corner
  int32_t ceilheight;  // above the block's own floor, eighths
  qx_twbuildersurface ceil;
  qx_twbuildersurface ceilwall;
  int32_t floorprim;
  int32_t floorheight;  // eighths
  qx_twbuildersurface floor;
  qx_twbuildersurface floorwall;
  int32_t sector;
  int32_t portal;  // 0 none, 1..4 the side
  int32_t portalsize;
  int32_t collisionid;
  int32_t modelindex[4];  // -1: empty slot
  int32_t modelposx[4], modelposy[4], modelposz[4];
  int32_t modelangx[4], modelangy[4], modelangz[4];
};

struct qx_twbuilderinstance {
  char name[512];
  int32_t model;
  int32_t actor;  // display data, never stored
  float posx, posy, posz;
  int32_t angx, angy, angz;
};

struct qx_twbuilder {
  int32_t flags;
  int32_t posx, posy, posz;
  int32_t nbblockx, nbblocky;
  float blocksize;
  qx_twbuilderblock* block;  // nbblockx * nbblocky, null when none
  int32_t nbbitmap;
  qx_tbitmap** bitmap;  // engine array of owned bitmaps
  int32_t nbmodel;
  qx_tscn3d** model;  // engine array of owned scenes
  int32_t firstmodel;  // display data: the level's index of grid model 0
  int32_t nblight;
  qx_tlight* light;  // engine array of records
  int32_t cursorx, cursory;
  int32_t scrollx, scrolly;
  char filename[512];
  qx_txarray* instance;  // cells of qx_twbuilderinstance
};

// The module's state (for the editor windows and the tests).
qx_twbuilder* qx_wbuilder_getstate();
// At install, from the engine's module list: the builder and the
// converters as the level editor calls them.
void qx_wbuilder_register();
// Block (x, y), null outside the grid.
qx_twbuilderblock* qx_wbuilder_getblock(int32_t x, int32_t y);

void qx_wbuilder_install();
void qx_wbuilder_uninstall();
// Frees everything the grid owns and clears the whole state.
void qx_wbuilder_free();

// ---- Files ----

// Replaces the file with one WBUI chunk; the old file stays when that fails
// (the console is told which file and why). Bitmaps are prepared as
// textures first, in place. 0, or -1 when the file could not be written.
int32_t qx_wbuilder_save(const char* name);
void qx_wbuilder_savechunck(int32_t handle);
// Nothing for a missing or empty file; else the WBUI chunk from offset 0.
void qx_wbuilder_load(const char* name);
// A missing WBUI prints a line and changes nothing. Otherwise the file is
// read into a fresh grid that replaces the one there once it is whole: a
// refused grid size or list count (one line), or a shortage of memory
// while it is read, leaves the grid there was as it was. A BLOC of the
// wrong size gives the new grid no blocks (one line). Blocks of older
// versions are converted; the references are checked afterwards.
void qx_wbuilder_loadchunck(int32_t handle, int32_t limit, int32_t start);
// The editor window's file commands, through the file selector. A file
// that holds no grid is said (the file and why); it, and a file whose grid
// is refused, leave the grid and the name it is saved under as they were.
// The file a grid is read from or written to becomes the level editor's
// grid file (wbuilderfilename), which the project's save writes and lists
// with the level.
void qx_wbuilder_editorload();
void qx_wbuilder_editorsave();
void qx_wbuilder_editorsaveas();

// ---- The view (qx_wbuilderview.cpp) ----
// Only in edition mode. The level editor installs the view after adding its
// own models and before the level's install, uninstalls it after the
// level's uninstall; it draws the grid between the world's and the level's
// start of display, and the lights after the level's end of display.

// The grid's textures as the level world's materials, its models as the
// level's last models, block models and instances as actors.
void qx_wbuilder_installdisplay(qx_tbase* level);
// Deletes the grid's models (and their actors) from the level.
void qx_wbuilder_uninstalldisplay(qx_tbase* level);
// The grid's faces from the level's camera.
void qx_wbuilder_display(qx_tbase* level);
// The lights as gizmos from the level's camera.
void qx_wbuilder_display2d(qx_tbase* level);

// How a face is handed on: the render-face call of the 3D pipeline, with the
// face's corners in its staging buffer.
using qx_twbuilderrender = void (*)(int32_t count, float cx, float cy, float cz, qx_tmatrix* matrix,
                                    const int32_t* materials, const int32_t* alphas, const int32_t* reds,
                                    const int32_t* greens, const int32_t* blues, const int32_t* shaders,
                                    int32_t flags);
// Every face of the grid seen from the camera (position, matrix), handed to
// render one by one; display is this with qx_eng3d_renderface3d.
void qx_wbuilder_drawgrid(float cx, float cy, float cz, qx_tmatrix* matrix, qx_twbuilderrender render);

// ---- The editor window (qx_wbuilderwindow.cpp) ----

// The modal "World builder" window on the grid, working on the level shown
// in the level editor's view, until it is closed or "Exit" is chosen.
// Without a level, or for a level without a world, a request box says what
// it needs instead.
void qx_wbuilder_launch(qx_tbase* level);

// ---- Generation (qx_wbuildergenerate.cpp) ----

// Builds the grid's sectors, faces, portals, models, instances and light
// spheres into the level's world. Nothing without blocks.
void qx_wbuilder_generate(qx_tbase* level);
// Removes the generated sectors and everything under them from the level's
// world. Nothing without blocks.
void qx_wbuilder_ungenerate(qx_tbase* level);

// ---- Editing (qx_wbuilderedit.cpp) ----

// Asks the grid's size ("Grid block x", "Grid block y", "Grid block size")
// and makes a fresh grid in edition mode.
void qx_wbuilder_new();
// Texture entries outside the bitmaps become 0, model slots outside the
// models -1, instances of no model are deleted. The instances left.
int32_t qx_wbuilder_check();
// Fills the blocks from an 8-bit map picture of the grid's size (none: the
// quick help, then a picture is asked for); the picture is freed.
void qx_wbuilder_importbitmap(qx_tbitmap* bitmap);
// Reloads each model (bitmap) from the scene (picture) named after it in
// the directory.
void qx_wbuilder_importmodel(const char* directory);
void qx_wbuilder_importmodeldialog();
void qx_wbuilder_importtexture(const char* directory);
void qx_wbuilder_importtexturedialog();
void qx_wbuilder_bitmapinsert();
void qx_wbuilder_bitmapdelete();
void qx_wbuilder_bitmapedit();
void qx_wbuilder_modelinsert();
void qx_wbuilder_modeldelete();
void qx_wbuilder_modelreplace();
void qx_wbuilder_instancedelete();
void qx_wbuilder_lightdelete();
// The grid's lights and the "light_" objects of its placed models as the
// level's dynamic lights.
void qx_wbuilder_lightexport(qx_tbase* level);

// ---- Instance and light windows (qx_wbuilderdialog.cpp) ----
// Only in edition mode. Each opens a property window whose changes are made
// at once; its close box ends it and the level editor's camera goes back to
// the level.

// A model chosen from the grid's, then a new instance of it at the level's
// camera (angles 0, camera y, 0) in the window.
void qx_wbuilder_instanceinsert(qx_tbase* level);
// The window on an instance chosen by name.
void qx_wbuilder_instanceproperty(qx_tbase* level);
// A new white light of radius 1000 at the level's camera in the window.
void qx_wbuilder_lightinsert(qx_tbase* level);
// The window on lights chosen by name, again and again until Cancel.
void qx_wbuilder_lightproperty(qx_tbase* level);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_wbuilder_ginstall(qx_tkesclass* c);

// Registered by qx_wbuilder_ginstall in this order.
#define QX_WBUILDER_GFUNCS(X)                                                                                   \
  X(qx_wbuilder_ginstall) X(qx_wbuilder_install) X(qx_wbuilder_uninstall) X(qx_wbuilder_load)                   \
  X(qx_wbuilder_loadchunck) X(qx_wbuilder_save) X(qx_wbuilder_savechunck) X(qx_wbuilder_free)                   \
  X(qx_wbuilder_installdisplay) X(qx_wbuilder_display) X(qx_wbuilder_display2d) X(qx_wbuilder_uninstalldisplay) \
  X(qx_wbuilder_launch) X(qx_wbuilder_editorload) X(qx_wbuilder_editorsave) X(qx_wbuilder_editorsaveas) X(qx_wbuilder_generate)       \
  X(qx_wbuilder_ungenerate) X(qx_wbuilder_new) X(qx_wbuilder_check) X(qx_wbuilder_importbitmap)                 \
  X(qx_wbuilder_importmodel) X(qx_wbuilder_importmodeldialog) X(qx_wbuilder_importtexture)                      \
  X(qx_wbuilder_importtexturedialog) X(qx_wbuilder_bitmapinsert) X(qx_wbuilder_bitmapdelete)                    \
  X(qx_wbuilder_bitmapedit) X(qx_wbuilder_modelinsert) X(qx_wbuilder_modeldelete) X(qx_wbuilder_modelreplace)   \
  X(qx_wbuilder_instanceinsert) X(qx_wbuilder_instancedelete) X(qx_wbuilder_instanceproperty)                  \
  X(qx_wbuilder_lightinsert) X(qx_wbuilder_lightdelete) X(qx_wbuilder_lightproperty) X(qx_wbuilder_lightexport)

// Every binding but the save's answers 0 to the script: check through a form
// without a result. The save answers its own result (-1 for a file that
// was not written).
void qx_wbuilder_scriptcheck();
template <> inline constexpr auto qx_kes_bindscript<qx_wbuilder_check> = &qx_wbuilder_scriptcheck;
// A save that fails, even by a shortage, answers -1.
template <> inline constexpr int32_t qx_kes_bindfailure<qx_wbuilder_save> = -1;
// A script's load of a file it does not read says which file and why; the
// level editor loads a project level's grid through it too.
void qx_wbuilder_scriptload(const char* name);
template <> inline constexpr auto qx_kes_bindscript<qx_wbuilder_load> = &qx_wbuilder_scriptload;
// The bitmap import frees the picture it is given (qx_hold.h).
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_wbuilder_importbitmap> = 0x1;
// From a script the map picture must be given.
