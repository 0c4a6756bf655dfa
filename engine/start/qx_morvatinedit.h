// qx_morvatinedit: what the editor mode's sources share (the main window,
// the project tree and their state): the module-level state, the list of
// operations the mode runs, and the menu tables as data.
//
// Every operation of another module that a menu entry or a tree row runs is
// called through one table (QX_MORVATIN_EDITOROPS), so that a test can
// record the calls and their arguments instead of opening the dialogs. An
// operation whose module is not built yet is listed as "missing": its entry
// runs nothing but one console line.
#pragma once

#include <cstdint>

struct qx_twbwindow;
struct qx_twinboxmenu;
struct qx_tgrapheditor;

// ---- State ----

// The tree's 30 sections, in the order of their header rows.
#define QX_MORVATIN_SECTIONS(X)                                                                                   \
  X(project) X(projectbasic) X(projectfield) X(projectgrapheditor) X(base) X(basename) X(basefield)               \
  X(basematerial) X(basesector) X(baseobject) X(baseportal) X(baseoccluder) X(basemodel) X(baseactor)            \
  X(baselight) X(baseshadow) X(basebitmap) X(baseeventbox) X(basepath) X(basepathfind) X(world) X(worldname)    \
  X(worldmaterial) X(worldsector) X(worldportal) X(worldoccluder) X(scene) X(scenename) X(scenematerial)         \
  X(sceneobject)
enum qx_tmorvatinsection : int32_t {
#define QX_MORVATIN_SECTIONENUM(n) QX_MORVATIN_SECTION_##n,
  QX_MORVATIN_SECTIONS(QX_MORVATIN_SECTIONENUM) QX_MORVATIN_NBSECTION
#undef QX_MORVATIN_SECTIONENUM
};

struct qx_tmorvatinedit {
  int32_t redraw;            // 1: the next pass updates the level and redraws the whole screen
  qx_twbwindow* tree;        // the project tree window, null when absent
  int32_t wide;              // 0 narrow, 1 wide tree window; kept across runs
  qx_twinboxmenu* menu;      // the menu bar, null outside the mode
  int32_t hoffset;           // leading characters skipped on every row
  int32_t firstrow;          // the row shown at the top of the tree box
  int32_t rowcount;          // rows of the whole tree at its last drawing
  int32_t expand[QX_MORVATIN_NBSECTION];  // 1 for an open section
  // The loop's own: the scrollers' values and bounds, and the screen size
  // the tree window was built for.
  int32_t vscroll, hscroll;
  int32_t zero, hmaximum;
  int32_t builtx, builty;
  // 1 once the mode ended for want of memory turn after turn (its work
  // written as recovery copies), until the next run starts.
  int32_t endedshort;
};

// The one instance (program lifetime).
qx_tmorvatinedit* qx_morvatin_geteditstate();
// The start values of a run: redraw 1, no tree window nor menu, offsets and
// rows 0, the four top-level sections open (the wide flag and the other
// sections keep their values).
void qx_morvatin_starteditstate();
// Closes the tree window (if any) and builds it for the current screen
// size and the wide flag; the level editor's 3D view origin follows
// (x 180 narrow, 316 wide; y 19).
void qx_morvatin_buildtree();
// Closes the tree window, if any, and marks it absent.
void qx_morvatin_closetree();

// ---- Operations ----
//
// Shapes: V (), P (pointer), B (level), BI (level, a), BII (level, a, b),
// BP (level, none), I (a), II (a, b), N (none), TOOL (none; what the tool
// hands back is freed), W (world), S (scene), and three with fixed
// arguments: FIELD (none, "Field editor", none, -1, -1; freed as TOOL),
// RUNKES ("main", none, none, none), LAUNCH ("", none, none, none). The
// level, world and scene are the level editor's current ones at the call.
// X(name, shape).
#define QX_MORVATIN_EDITOROPS(X)                                                                              \
  /* the level editor's objects and the loop */                                                                 \
  X(qx_baseed_getptrbase, V) X(qx_baseed_setptrbase, P) X(qx_baseed_getptrworld3d, V)                           \
  X(qx_baseed_setptrworld3d, P) X(qx_baseed_getptrscn3d, V) X(qx_baseed_setptrscn3d, P)                          \
  X(qx_baseed_update, B) X(qx_baseed_updatecursorpos, B) X(qx_baseed_exit, V)                                    \
  X(qx_baseed_leave, V) X(qx_baseed_recover, V) X(qx_baseed_testscn3d, S) X(qx_baseed_testworld3d, W)             \
  /* File */                                                                                                    \
  X(qx_baseed_newbase, B) X(qx_baseed_setbasename, B) X(qx_baseed_loadbase, B) X(qx_baseed_safeloadbase, B)     \
  X(qx_baseed_savebase, B) X(qx_baseed_saveasbase, B) X(qx_baseed_mergebase, B)                                  \
  X(qx_baseed_importassetfromscn3d, BP) X(qx_baseed_insertworld3d, B) X(qx_baseed_closebase, B)                  \
  X(qx_baseed_importtexture, B) X(qx_baseed_optimizeanim, B) X(qx_baseed_optimizetexture, B)                     \
  X(qx_baseed_editbasefield, B) X(qx_baseed_importbasefield, B) X(qx_baseed_exportbasefield, B)                  \
  X(qx_baseed_insertkez, B) X(qx_baseed_textureeditor, B) X(qx_baseed_test, B) X(qx_baseed_printstatus, B)      \
  /* Edit: models */                                                                                            \
  X(qx_baseed_newmodel, B) X(qx_baseed_deletemodel, BI) X(qx_baseed_modelproperty, BI)                           \
  X(qx_baseed_insertskin, BI) X(qx_baseed_deleteskin, BI) X(qx_baseed_deleteskinlod, BI)                         \
  X(qx_baseed_insertmodelanim, BI) X(qx_baseed_replacemodelanim, BI) X(qx_baseed_deletemodelanim, BI)            \
  X(qx_baseed_renamemodelanim, BI) X(qx_baseed_modelanimproperty, BII) X(qx_baseed_weldmodelobject, BI)          \
  X(qx_baseed_unweldmodelobject, BI) X(qx_baseed_insertgroupanim, BI) X(qx_baseed_deletegroupanim, BI)           \
  /* Edit: actors, lights, shadows, bitmaps, event boxes */                                                     \
  X(qx_baseed_insertactor, B) X(qx_baseed_deleteactor, B) X(qx_baseed_copyactor, BI)                             \
  X(qx_baseed_copymultipleactor, BI) X(qx_baseed_actorproperty, BI) X(qx_baseed_actoreditfield, BI)              \
  X(qx_baseed_insertlight, B) X(qx_baseed_deletelight, B) X(qx_baseed_lightproperty, BI)                         \
  X(qx_baseed_optimizelight, B) X(qx_baseed_scalelight, B) X(qx_baseed_insertshadow, B)                          \
  X(qx_baseed_deleteshadow, B) X(qx_baseed_shadowproperty, BI) X(qx_baseed_insertbitmap, B)                      \
  X(qx_baseed_deletebitmap, B) X(qx_baseed_editbitmap, BI) X(qx_baseed_eventboxinsert, B)                        \
  X(qx_baseed_eventboxdelete, BI) X(qx_baseed_eventboxcopy, BI) X(qx_baseed_eventboxproperty, BI)                \
  X(qx_base_deleteactor, BI) X(qx_base_deletelight, BI) X(qx_base_deleteshadow, BI) X(qx_base_deletebitmap, BI)  \
  /* Edit: path-finding graphs and paths */                                                                     \
  X(qx_baseed_pathfindinsert, B) X(qx_baseed_pathfinddelete, BI) X(qx_baseed_pathfindrename, BI)                 \
  X(qx_baseed_pathfindproperty, BI) X(qx_baseed_pathfindinsertnode, BI) X(qx_baseed_pathfinddeletenode, BI)      \
  X(qx_baseed_pathfindnodeproperty, BII) X(qx_baseed_pathfindlinknode, BI) X(qx_baseed_pathfindunlinknode, BI)   \
  X(qx_baseed_pathfindunlinkall, BI) X(qx_baseed_pathfindtessellate, BI) X(qx_baseed_pathfindautolink, BI)       \
  X(qx_baseed_pathfindcleanup, BI) X(qx_baseed_pathfindbuildway, BI) X(qx_baseed_pathfindtest, BI)               \
  X(qx_baseed_pathinsert, B) X(qx_baseed_pathimport, B) X(qx_baseed_pathcopy, BI) X(qx_baseed_pathdelete, BI)    \
  X(qx_baseed_pathproperty, BI) X(qx_baseed_pathinsertkey, BI) X(qx_baseed_pathdeletekey, BI)                    \
  X(qx_baseed_pathkeyproperty, BII) X(qx_baseed_pathtessellate, BI)                                              \
  /* Project */                                                                                                 \
  X(qx_baseed_loadprojectfile, B) X(qx_baseed_saveprojectfile, V) X(qx_baseed_saveasprojectfile, V)              \
  X(qx_baseed_closeproject, B) X(qx_baseed_projectcreate, V) X(qx_baseed_projectupdate, V)                       \
  X(qx_baseed_projecteditfield, V) X(qx_baseed_projectimportasset, N) X(qx_baseed_projectfieldassethelp, V)      \
  X(qx_baseed_importprojectfield, V) X(qx_baseed_importlevel, V) X(qx_baseed_exportprojectfield, V)              \
  X(qx_baseed_exportlevel, V) X(qx_baseed_projectselectworkingdirectory, V)                                      \
  X(qx_baseed_projectgotoworkingdirectory, V) X(qx_baseed_loadhelpermodel, V) X(qx_wbuilder_launch, B)           \
  X(qx_groundgenerator_launch, V)                                                                                \
  /* Project: scripts, fields, graphs */                                                                        \
  X(qx_baseed_newbasic, V) X(qx_baseed_replacebasic, I) X(qx_baseed_deletebasic, I)                              \
  X(qx_baseed_basicproperty, I) X(qx_baseed_editbasic, I) X(qx_baseed_compilebasic, B)                           \
  X(qx_baseed_recompileallbasic, B) X(qx_baseed_basicimport, I) X(qx_baseed_basicexport, I)                      \
  X(qx_baseed_basicimportall, V) X(qx_baseed_basicexportall, V) X(qx_baseed_basicsetpassword, N)                 \
  X(qx_baseed_basicencryptall, V) X(qx_baseed_basicdecryptall, V) X(qx_baseed_insertfield, V)                    \
  X(qx_baseed_deletefield, V) X(qx_baseed_editfield, BI) X(qx_baseed_copyfield, I) X(qx_baseed_importfield, B)   \
  X(qx_baseed_copyfieldtoactor, B) X(qx_baseed_deleteindexedfield, I) X(qx_baseed_insertgrapheditor, V)         \
  X(qx_baseed_deletegrapheditor, V) X(qx_baseed_copygrapheditor, I) X(qx_baseed_editgrapheditor, I)              \
  X(qx_baseed_deleteindexedgrapheditor, I)                                                                       \
  X(qx_baseed_edittexture, BI)                                                                                   \
  /* View */                                                                                                    \
  X(qx_baseed_move, B) X(qx_baseed_testbase, B) X(qx_baseed_pan, B) X(qx_baseed_rotate, B)                       \
  X(qx_baseed_resetview, V) X(qx_baseed_setfrontview, V) X(qx_baseed_setleftview, V)                             \
  X(qx_baseed_settopview, V) X(qx_baseed_changeview, V) X(qx_baseed_getcursormode, V)                            \
  X(qx_baseed_setcursormode, I)                                                                                  \
  /* Scene */                                                                                                   \
  X(qx_baseed_loadscn3d, S) X(qx_baseed_savescn3d, S) X(qx_baseed_saveasscn3d, S) X(qx_baseed_mergescn3d, S)     \
  X(qx_baseed_importscn3d, S) X(qx_baseed_exportscn3d, S) X(qx_baseed_launchscn3dtools, S)                       \
  X(qx_baseed_closescn3d, S) X(qx_baseed_buildworld3d, W) X(qx_baseed_loadworld3d, W)                            \
  X(qx_baseed_saveworld3d, W) X(qx_baseed_saveasworld3d, W) X(qx_baseed_convertworld3dtoscn3d, W)                \
  X(qx_baseed_mergeworld3duserdata, W) X(qx_world3d_printstatus, W) X(qx_baseed_closeworld3d, W)                 \
  /* Tools and Plugin */                                                                                        \
  X(qx_winbox_system, V) X(qx_winbox_consol, II) X(qx_morvatin_option, V) X(qx_morvatin_updateoption, V)         \
  X(qx_morvatin_runkes, RUNKES) X(qx_limnar_main, TOOL) X(qx_winbox_field, FIELD) X(qx_morvatin_attachfilevirtual, V)       \
  X(qx_morvatin_extractfilevirtual, V) X(qx_morvatin_packfile, V) X(qx_morvatin_unpackfile, V)                   \
  X(qx_sound_editor, TOOL) X(qx_grapheditor_launch, TOOL) X(qx_winbox_memoryedit, N) X(qx_winbox_windoweditor, V)      \
  X(qx_morvatin_pluginload, V) X(qx_morvatin_pluginclose, V) X(qx_morvatin_pluginlaunch, LAUNCH)                      \
  X(qx_morvatin_browsehelp, V)

enum qx_tmorvatinop : int32_t {
#define QX_MORVATIN_OPENUM(n, s) QX_MORVATIN_OP_##n,
  QX_MORVATIN_EDITOROPS(QX_MORVATIN_OPENUM) QX_MORVATIN_NBOP
#undef QX_MORVATIN_OPENUM
};

// The operation's name ("qx_baseed_newbase") and shape ("B"); null outside.
const char* qx_morvatin_getopname(int32_t op);
const char* qx_morvatin_getopshape(int32_t op);

// Runs the operation with the arguments its shape takes (object is the
// level, world, scene or pointer argument); its result as a pointer (an int
// result is carried in it); null for an index outside the table.
void* qx_morvatin_runop(int32_t op, void* object, int32_t a, int32_t b);

// When set, every operation goes to the recorder instead, which answers
// for it. Null (the default) runs the operations.
typedef void* (*qx_tmorvatinoprecorder)(int32_t op, void* object, int32_t a, int32_t b);
void qx_morvatin_setoprecorder(qx_tmorvatinoprecorder recorder);

// ---- Menu tables ----

// The row index of the tree row clicked, in the argument of a context
// menu's entry.
inline constexpr int32_t QX_MORVATIN_ROW = INT32_MIN;

// What happens besides the operation.
enum qx_tmorvatinafter : int32_t {
  QX_MORVATIN_AFTER_NONE,
  QX_MORVATIN_AFTER_SETLEVEL,    // the result becomes the level
  QX_MORVATIN_AFTER_NOLEVEL,     // the level becomes none
  QX_MORVATIN_AFTER_SETWORLD,
  QX_MORVATIN_AFTER_NOWORLD,
  QX_MORVATIN_AFTER_SETSCENE,
  QX_MORVATIN_AFTER_NOSCENE,
  QX_MORVATIN_AFTER_CONSOL,      // then the console
  QX_MORVATIN_AFTER_PRESSCLOSE,  // then "Press close to continue." and the console
  QX_MORVATIN_AFTER_THEN,        // then the entry's second operation
};

// Entries that are not one operation.
enum qx_tmorvatinspecial : int32_t {
  QX_MORVATIN_SPECIAL_NONE,
  QX_MORVATIN_SPECIAL_EXIT,
  QX_MORVATIN_SPECIAL_CHANGERENDER,
  QX_MORVATIN_SPECIAL_CHANGECURSOR,
  QX_MORVATIN_SPECIAL_RESETOPTIONS,
  QX_MORVATIN_SPECIAL_BASICEDITOR,
  QX_MORVATIN_SPECIAL_CHOOSEGRAPH,    // lists the project's graphs and edits the chosen one
  QX_MORVATIN_SPECIAL_PATHFINDNAME,   // the graph's name edited in place
  QX_MORVATIN_SPECIAL_WORLDNAME,
  QX_MORVATIN_SPECIAL_SCENENAME,
  QX_MORVATIN_SPECIAL_TOGGLE,         // a header row opens or closes its section
};

struct qx_tmorvatinmenu;

struct qx_tmorvatinentry {
  const char* item;                 // "--------------" for a separator
  int32_t op;                       // -1: none
  int32_t a, b;                     // the int arguments (QX_MORVATIN_ROW: the row's index)
  int32_t after;
  int32_t then;                     // the second operation of AFTER_THEN
  const qx_tmorvatinmenu* child;    // the child menu of an item ending in ">"
  int32_t special;
};

struct qx_tmorvatinmenu {
  const char* title;
  const qx_tmorvatinentry* entries;
  int32_t count;
};

// The menu bar's seven menus in order.
int32_t qx_morvatin_getnbmenu();
const qx_tmorvatinmenu* qx_morvatin_getindexedmenu(int32_t index);
// The menu bar built from the tables (owned by the caller).
qx_twinboxmenu* qx_morvatin_buildmenu();
// Runs an entry as its choice does: index is the tree row's index within
// its section for a context menu (ignored elsewhere). 1 when it ran
// something (a separator and a child-menu item do nothing here), 0 else;
// for Exit: 2 when the user confirmed.
int32_t qx_morvatin_runentry(const qx_tmorvatinentry* entry, int32_t index);
// The entry of the menu bar named by title and item (and the child item
// when child is not null), null when none.
const qx_tmorvatinentry* qx_morvatin_findentry(const char* title, const char* item, const char* child);

// The project's graphs as the level editor holds them: their number, and
// graph i (null outside).
int32_t qx_morvatin_getnbgraph();
qx_tgrapheditor* qx_morvatin_getindexedgraph(int32_t index);

// ---- Tree rows ----

// What a row is: a section's header, or an item row of one kind.
enum qx_tmorvatinrowkind : int32_t {
  QX_MORVATIN_ROW_HEADER,
  QX_MORVATIN_ROW_PLAIN,  // an item row without actions
  QX_MORVATIN_ROW_SCRIPT,
  QX_MORVATIN_ROW_PROJECTFIELD,
  QX_MORVATIN_ROW_GRAPH,
  QX_MORVATIN_ROW_LEVELNAME,
  QX_MORVATIN_ROW_MATERIAL,
  QX_MORVATIN_ROW_MODEL,
  QX_MORVATIN_ROW_ACTOR,
  QX_MORVATIN_ROW_LIGHT,
  QX_MORVATIN_ROW_SHADOW,
  QX_MORVATIN_ROW_BITMAP,
  QX_MORVATIN_ROW_EVENTBOX,
  QX_MORVATIN_ROW_PATH,
  QX_MORVATIN_ROW_PATHFIND,
  QX_MORVATIN_ROW_WORLDNAME,
  QX_MORVATIN_ROW_SCENENAME,
  QX_MORVATIN_NBROWKIND
};

// One row of the tree as drawn: its text (before the offset and the cut),
// its kind, its section (the header's own for a header) and its index
// within its section (the script, field, model... counted from 0).
struct qx_tmorvatinrow {
  char text[512];
  int32_t kind;
  int32_t section;
  int32_t index;
};

// A row's left click (null: none; a header toggles) and its context menu
// (null: none).
const qx_tmorvatinentry* qx_morvatin_getrowclick(const qx_tmorvatinrow* row);
const qx_tmorvatinmenu* qx_morvatin_getrowmenu(const qx_tmorvatinrow* row);
// Walks the rows in drawing order and calls visit for each (its index
// from 0); returns the row count.
typedef void (*qx_tmorvatinrowvisit)(void* user, int32_t index, const qx_tmorvatinrow* row);
int32_t qx_morvatin_walktree(qx_tmorvatinrowvisit visit, void* user);
// The row's text as drawn: its first (horizontal offset) characters
// dropped, cut to 16 characters (narrow window) or 32 (wide); out holds
// 512 bytes.
void qx_morvatin_rowtext(const char* text, char* out);
