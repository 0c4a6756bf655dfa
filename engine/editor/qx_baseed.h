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
//   qx_baseed_projectfile.cpp        the project file (PRJT) written and read
//   qx_baseed_projectconfig.cpp      the project field and project.cfg
//   qx_baseed_projectlevelscript.cpp the level written as a script, and run
//   qx_baseed_projectassets.cpp      working directory, file names from data
//   qx_baseed_projectcommands.cpp    project load, save, close, free, exit
//   qx_baseed_projectcreate.cpp      a new project in the workspaces, update
//   qx_baseed_projectimport.cpp      the project's assets into the level
//   qx_baseed_projectscripts.cpp     project scripts and the recompile check
//   qx_baseed_projectbasicfiles.cpp  scripts replaced, edited, imported, exported
//   qx_baseed_projectbasicdialog.cpp "Kes basic property" and new scripts
//   qx_baseed_projectcompile.cpp     scripts compiled into the level's program
//   qx_baseed_projectpassword.cpp    script password and source encryption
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
struct qx_tpathfind;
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
  char listedfilename[512];     // the file a level key of the project names for the edited level (whole), which
                                // its next save lists under the level's own file; empty when none does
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

// At install, from the engine's module list: the query that names the
// editor as the holder of what it edits, the edit mode the level install
// asks, and the project the help tree lists.
void qx_baseed_register();

// The one instance. The level, world and scene it names are held by the
// editor (a script may not free them); one freed all the same is forgotten
// (null) before the instance is handed out.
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
// Whether a command may free the record it was given: one the editor holds
// or nothing holds. One another record holds (a world in a level, a scene
// in a world's sector) is reported naming its holder, and the command does
// nothing.
bool qx_baseed_mayfree(const void* record, const char* operation);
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
// reset, its lists sorted by qx_baseed_update), the given one freed and
// basefilename the chosen path, whole (qx_file_getfullname). On a cancel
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
// basefilename (whole) once the level is written there; a save that fails
// leaves basefilename as it was.
void qx_baseed_saveasbase(qx_tbase* level);
// "Save base" without the save: the chosen path becomes basefilename
// (whole). 1 when a name was chosen, 0 for a null level or a cancel
// (basefilename unchanged).
int32_t qx_baseed_namebase(qx_tbase* level);
// "Select base": copies in what the chosen level has and this one lacks by
// name; basefilename unchanged.
void qx_baseed_mergebase(qx_tbase* level);
// Frees the level and clears basefilename; the caller clears base.
void qx_baseed_closebase(qx_tbase* level);

// ---- Test runs, camera and 3D cursor (qx_baseed_run.cpp) ----

// Plays the level with its scripts until its manage asks to quit or engine
// key 0 is down ("baseeditor_fastrendering" is "0" meanwhile and "1" again
// after when it was on); editmode is 2 for the run, and a line over the
// level says how it ends. Nothing but a request box saying what is missing
// for a null level or one without a world.
void qx_baseed_test(qx_tbase* level);
// Whether the level can be run or built on (it has a world); when not, a
// request box says what is missing and how to get it, "what" naming the
// use ("to test": "There is no level to test.").
bool qx_baseed_runnable(qx_tbase* level, const char* what);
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

// ---- The project (qx_baseed_project*.cpp) ----
// A project holds what belongs to a game besides its levels: the project
// field, the project scripts with their compiled code, the field templates,
// the graphs and the scripts' precompiled header, kept in one PRJT file.

struct qx_ttexteditor;

// One project script. The entries lie contiguously in basic; an entry owns
// its source document and its compiled code.
struct qx_tbaseedbasic {
  int32_t flags;            // QX_BASEED_BASIC* bits
  qx_ttexteditor* source;   // the source; its name is the script's ("basic/ammo.kes"); null when none
  char level[512];          // level the script belongs to; empty when none
  char kexname[512];        // file name of the compiled class
  char location[512];       // file location of the source
  int32_t posx, posy;       // the script editor's cursor, kept between edits
  int32_t objectsize;       // bytes of object; 0 when there is no compiled code
  uint8_t* object;          // the compiled code (engine heap), or null
};

enum : int32_t {
  QX_BASEED_BASICCOMPILE = 1,     // compile this script
  QX_BASEED_BASICRECOMPILE = 2,   // its compiled code is out of date
  QX_BASEED_BASICAUTOSAVE = 4,    // written to its location when edited
  QX_BASEED_BASICPCH = 8,         // part of the precompiled header
};

// Writes the whole project to the file, replacing it: 0. When the new one
// cannot be written whole the old file stays and the console is told which
// file and why: -1. Nothing in memory changes but the sources, held packed
// at level 2 from then on (their lines read the same).
int32_t qx_baseed_saveproject(const char* filename);
// Closes the current project and reads the file into the editor state. A
// missing or empty file changes nothing. Returns level, or null when level
// was the level being edited (closing the project freed it). Damaged input
// ends the read with the project as read so far and one console line. The
// project read (and the returned level) is then brought up to date by
// qx_baseed_update: its lists in name order, its texture-cache keys applied.
qx_tbase* qx_baseed_loadproject(qx_tbase* level, const char* filename);
// Saves the project, keeping the previous file as its name + ".bak" (a
// file that stays in place is offered for retry), and the edited level
// likewise under basefilename; without a project file as save as.
void qx_baseed_saveprojectfile();
// "Save project": the project file only, under the chosen name, which
// becomes projectfilename; the selector's folder the working directory.
void qx_baseed_saveasprojectfile();
// "Load project" and then "Select level" from the project's level keys:
// the level file (the level being edited, null when it does not load), its
// world-builder grid name and helper model; with "autoloadconfig" on,
// project.cfg read. Returns the level being edited, or on a cancel the
// given level (null when it was the one being edited, freed with the
// project). Names from the keys outside the working directory are skipped.
qx_tbase* qx_baseed_loadprojectfile(qx_tbase* level);
// Asks whether to save when a project field exists, then frees the project;
// when the save asked for fails (said in a box) nothing is freed. The
// argument is not used.
void qx_baseed_closeproject(qx_tbase* level);
// Frees the project without asking: scripts, templates, graphs, the
// precompiled header, the world-builder grid, the helper model, the project
// field, the edited level and the file names but projectfilename; the
// password is wiped.
void qx_baseed_freeproject();
// "Create": after two questions and the name dialog, the project closed and
// a new one made in "../workspaces" seen from the start-up folder: the name
// (lower case, blanks as "_") as its folder with the standard folders, the
// default project field, the standard script entries and the first level's
// two scripts, saved as the name + ".bak". A name that is not one folder
// name, or a folder that cannot be made or entered, ends it with a red
// console line and nothing written.
void qx_baseed_projectcreate();
// "Update": the standard modules' header and source entries and "init.keh",
// "init.kes" added where no script of that name (case of A to Z ignored)
// exists; without a project field, "Create".
void qx_baseed_projectupdate();

// ---- Project scripts (qx_baseed_projectscripts.cpp) ----
// An index outside 0 .. nbbasic - 1 makes a setter do nothing and a getter
// answer 0 or null. A script's name is its source document's name.

int32_t qx_baseed_getnbbasic();
qx_ttexteditor* qx_baseed_getindexedbasic(int32_t index);
// The first script whose name equals the text, case of A-Z ignored.
qx_ttexteditor* qx_baseed_getnamedbasic(const char* name);
// Packs the document at level 2 and makes it the source; the previous one
// is the caller's to free.
void qx_baseed_setindexedbasic(int32_t index, qx_ttexteditor* document);
// Appends an entry whose source is a new empty document "New basic".
void qx_baseed_insertbasic();
void qx_baseed_basicsetflagcompile(int32_t index);
void qx_baseed_basicresetflagcompile(int32_t index);
int32_t qx_baseed_basicgetflagcompile(int32_t index);
void qx_baseed_basicsetflagrecompile(int32_t index);
void qx_baseed_basicresetflagrecompile(int32_t index);
int32_t qx_baseed_basicgetflagrecompile(int32_t index);
void qx_baseed_basicsetflagautosave(int32_t index);
void qx_baseed_basicresetflagautosave(int32_t index);
int32_t qx_baseed_basicgetflagautosave(int32_t index);
int32_t qx_baseed_basicgetflagprecompiledheader(int32_t index);
// Sets the bit for a value other than 0, clears it for 0.
void qx_baseed_basicsetflagprecompiledheader(int32_t index, int32_t value);
// The entry's own texts; the setters cut at 511 characters.
char* qx_baseed_basicgetlevel(int32_t index);
char* qx_baseed_basicgetkexname(int32_t index);
char* qx_baseed_basicgetlocation(int32_t index);
void qx_baseed_basicsetlevel(int32_t index, const char* text);
void qx_baseed_basicsetkexname(int32_t index, const char* text);
void qx_baseed_basicsetlocation(int32_t index, const char* text);
void qx_baseed_basicgetpos(int32_t index, int32_t* x, int32_t* y);
void qx_baseed_basicsetpos(int32_t index, int32_t x, int32_t y);
// Frees the compiled code when there is some.
void qx_baseed_basicfreeobject(int32_t index);
// The compiled code's size and block (both left unchanged outside the list).
void qx_baseed_basicgetobject(int32_t index, int32_t* size, uint8_t** data);
// The entry takes the block over as given (the previous code is not freed):
// only a live engine block of at least size bytes, or null with size 0;
// anything else is reported and changes nothing.
void qx_baseed_basicsetobject(int32_t index, int32_t size, uint8_t* data);
// "Select basic": the source replaced by the text file chosen (a missing
// file gives an empty source), keeping the script's name; recompile set.
void qx_baseed_replacebasic(int32_t index);
// The source (or its autosave file) decrypted into the script editor
// "Basic"; on "Ok" to "Do you want to save your modifications?" encrypted
// back, kept with the cursor, recompile set, and the autosave file written.
void qx_baseed_editbasic(int32_t index);
// The compiled code from kexname and the source from location (else the
// script's name) read in; a different text sets recompile. Missing files
// print "Warning, file not found!" in red and keep what the script holds.
void qx_baseed_basicimport(int32_t index);
// The source written to location (else the script's name), the compiled
// code to kexname; a file that cannot be written is said on the console
// with the file and why, and its old file stays.
void qx_baseed_basicexport(int32_t index);
void qx_baseed_basicimportall();
void qx_baseed_basicexportall();
// "Kes basic property": the script's name, level, compiled file name,
// location and flags edited in place; its compiled code imported from or
// exported to a chosen file, or removed; its source edited.
void qx_baseed_basicproperty(int32_t index);
// A new script "New basic" at the end, then its property dialog.
void qx_baseed_newbasic();
// "Compile": the autosave files imported, the project's precompiled header
// rebuilt when a header script changed, the scripts of the whole project and
// of this level (null: the whole project's only) compiled where their code
// is out of date and linked, and the program packed into the level.
// "Errors found." leaves the failing script, those behind it and the
// level's program as they were.
void qx_baseed_compilebasic(qx_tbase* level);
// Every script marked to recompile, then compiled.
void qx_baseed_recompileallbasic(qx_tbase* level);
// The script chooser: every script by name (a script to recompile padded
// to 59 characters and marked "(*)"), sorted; the index chosen, -1 when
// closed.
int32_t qx_baseed_basicchoose(const char* title);
// Frees the script's source and code and removes it; -1 asks which.
void qx_baseed_deletebasic(int32_t index);
// 1 when the named script must be recompiled: its recompile bit, set here
// when a header script changed or an included script (through any chain of
// includes) must be recompiled. 0 for an unknown name and for a name met
// again within one check (an include cycle).
int32_t qx_baseed_basiccheckrecompile(const char* name);

// ---- Script password (qx_baseed_projectpassword.cpp) ----

// Copies the text (at most 511 characters); null edits the password in the
// masked dialog "Set basic password".
void qx_baseed_basicsetpassword(const char* text);
// Every source encrypted (decrypted) with the password and packed at level
// 2; an empty password changes nothing.
void qx_baseed_basicencryptall();
void qx_baseed_basicdecryptall();

// Leaving the editor (qx_baseed_leave, its answer dropped).
void qx_baseed_exit();
// Leaving the editor: asked whether to save the project and level when
// leaving would lose work (qx_baseed_unsaved; without a project, the level
// alone) and saved on Ok; then the script plug-ins deleted (last first),
// the project freed, and the helper model and the edited level, world and
// scene freed with their file names: 0. When a save asked for fails, a box
// says which file and why and nothing is freed: -1, the editor open as it
// was. Not a script operation (qx_baseed_exit is).
int32_t qx_baseed_leave();
// Leaving the editor when no question can be asked (the editor mode's end
// for want of memory): the edited level, the open project and the
// world-builder grid written as recovery copies beside their files (the
// name with ".recovery" before its extension; "recovery.bse",
// "recovery.prj" in the working directory, else the start-up directory,
// for work without a file), each under a name no file has, made
// exclusively and never through a link (".recovery.1", ".recovery.2", ...
// past an earlier copy or a link at the name); where that folder cannot be
// written, in the user's data folder. Each copy's name from the root is
// said on the console, then everything let go of as qx_baseed_leave does.
// The number of copies that could not be written (each said). Not a script
// operation.
int32_t qx_baseed_recover();
// 1 when leaving now would lose work: the open project, its world-builder
// grid or the edited level differs from its file as its save would write
// it, and from what a save would have written of it as it was read (a
// project or level without a file counts, but for a level holding no more
// than File > New base gives); 0 otherwise.
int32_t qx_baseed_unsaved();
// What was read, kept for qx_baseed_unsaved: the open project with its
// world-builder grid (nothing without a project) and a level with the file
// it was loaded from (null forgets it). A file written by an earlier build
// may hold what a save no longer writes; loaded and left as it was, it
// still counts as saved while the file holds what it held then. The loads
// (and Project > Create) call them once they are done.
void qx_baseed_keepreadproject();
void qx_baseed_keepreadlevel(qx_tbase* level, const char* file);

// The working directory: the project's files are named relative to it.
// Set copies at most 511 characters; select takes the directory the file
// selector was left in; goto makes it current (nothing when empty).
void qx_baseed_projectsetworkingdirectory(const char* directory);
char* qx_baseed_projectgetworkingdirectory();
void qx_baseed_projectselectworkingdirectory();
void qx_baseed_projectgotoworkingdirectory();
// The assets the project field lists into the level being edited: with a
// null or empty selector the "Select asset" dialog over "All assets",
// "Wbuilder model", "Textures" and the level's "World:", "Model:" and
// "Bitmap:" entries, until it is closed; else the entry of that text (the
// last of several), once. Models and bitmaps the keys force are added
// first. A missing key or file ends the import with a red line.
void qx_baseed_projectimportasset(const char* selector);

// The project field: the project's settings and asset keys, or null.
qx_tfield* qx_baseed_projectgetfield();
// Stores the field (a null one changes nothing); the previous one is not freed.
void qx_baseed_projectsetfield(qx_tfield* field);
// "Project field" in the field editor; a field left without keys, graph
// and document is freed (no project field).
void qx_baseed_projecteditfield();
// The asset keys' quick help on the console, then the console window.
void qx_baseed_projectfieldassethelp();
// "project.cfg" in the current directory: "assetfield", the project field's
// key lines, "endassetfield", then a "projectfield(name)" section for each
// template with a "baseed_field" key. Both need a level being edited; the
// reader replaces the keys of the project field and of the templates named
// (adding templates it does not find) and ignores anything else.
void qx_baseed_exportprojectfield();
void qx_baseed_importprojectfield();
// The level being edited written as a script (its name + ".cfg" in the
// current directory) that looks every object up by name, creates what is
// missing and sets its properties; names and values are quoted safely, an
// object whose line would pass 511 characters is left out, and a level
// name that is not a plain file name is refused (console lines each).
void qx_baseed_exportlevel();
// Compiles the level's script (its name + ".cfg") and runs it on the level
// being edited; nothing without a level, a file or a class.
void qx_baseed_importlevel();
// The record types the level's script names (main's argument and its
// variables). The standard script header declares each by a "typedef" line,
// so the script compiles with no declarations of its own.
#define QX_BASEED_LEVELSCRIPT_TYPES(X)                                                                         \
  X(qx_tbase) X(qx_tfield) X(qx_tmodel) X(qx_tactor) X(qx_tlight) X(qx_tbitmap) X(qx_tmaterial3d) X(qx_tpath)     \
  X(qx_tpathfind) X(qx_teventbox)
// Copies the level's keys into a new template at the end, replacing the
// first template whose "qx_baseed_field" names the same as the level's.
// The number of keys copied.
int32_t qx_baseed_exportbasefield(qx_tbase* level);
// ---- Object editing (qx_baseed_object.cpp, qx_baseed_actor.cpp, qx_baseed_light.cpp) ----
// Commands given the index -1 ask for the object by name first; a null
// level, a closed selector or an index that names no object ends them with
// no change. The standard actions are plain functions on the level that
// answer the point they found.

// The names of count objects added to the select list in index order and
// the sorted selector run: the chosen entry's insertion index, or -1.
int32_t qx_baseed_choose(const char* title, int32_t count, const char* (*name)(qx_tbase*, int32_t), qx_tbase* level);
const char* qx_baseed_actorname(qx_tbase* level, int32_t index);
const char* qx_baseed_modelname(qx_tbase* level, int32_t index);
// p dropped onto the floor below it: 1 and (p.x, floor y, p.z), else 0.
int32_t qx_baseed_findfloor(qx_tbase* level, const float* p, float* out);
// The world point the editor camera looks at (32767 units at most): 1 and
// the point, else 0.
int32_t qx_baseed_viewcast(qx_tbase* level, float* out);
// In cursor mode 1 the 3D cursor, else the view cast.
int32_t qx_baseed_cursorcast(qx_tbase* level, float* out);
// The view cast, else the floor below the camera, else the point ahead.
void qx_baseed_castpoint(qx_tbase* level, float* out);
// The point ahead of the editor camera where the rotate loop turns round (16
// times the movement speed along the view): where a new object is seen when
// nothing of the world lies in front (an empty level), and where a new
// light goes. In the camera itself it would be hidden until moved.
void qx_baseed_aheadpoint(float* out);
// Where new objects go: the 3D cursor in cursor mode 1, else the cast point.
void qx_baseed_placementpoint(qx_tbase* level, float* out);
// The level's camera read into the editor's; its position in out.
void qx_baseed_gotocamera(qx_tbase* level, float* out);
// The editor's and the level's camera moved to p, angles kept.
void qx_baseed_locate(qx_tbase* level, const float* p);
// The model name followed by the smallest k in 0 .. 65535 no actor is
// named yet (65535 when all are): 512 bytes.
void qx_baseed_newactorname(qx_tbase* level, const char* model, char* out);
// The field editor titled so on the field, with the project's help tree.
qx_tfield* qx_baseed_fieldeditor(qx_tfield* field, const char* title);
// The field, or null (and freed) when it holds no key, text or graph.
qx_tfield* qx_baseed_keepfield(qx_tfield* field);
// "Select field" over the templates' "baseed_field" names; the index or -1.
int32_t qx_baseed_choosetemplate();
// A new field holding every key of template index in order; null outside.
qx_tfield* qx_baseed_templatefield(int32_t index);
// Lists, deletes the chosen object and lists again until no choice; with
// keepcamera the level's camera is kept across each deletion and every
// actor set displayed.
void qx_baseed_deleterepeated(qx_tbase* level, const char* title, int32_t (*count)(qx_tbase*),
                              const char* (*name)(qx_tbase*, int32_t), void (*remove)(qx_tbase*, int32_t),
                              bool keepcamera);

void qx_baseed_insertactor(qx_tbase* level);
void qx_baseed_deleteactor(qx_tbase* level);
void qx_baseed_copyactor(qx_tbase* level, int32_t index);
// Scatters copies of the actor around the point the camera looks at; no
// dialog.
void qx_baseed_copymultipleactor(qx_tbase* level, int32_t index);
void qx_baseed_actoreditfield(qx_tbase* level, int32_t index);
void qx_baseed_actorproperty(qx_tbase* level, int32_t index);

// Lights (qx_baseed_light.cpp).
const char* qx_baseed_lightname(qx_tbase* level, int32_t index);
// "No_name" at the editor camera, then its dialog.
void qx_baseed_insertlight(qx_tbase* level);
void qx_baseed_deletelight(qx_tbase* level);
void qx_baseed_lightproperty(qx_tbase* level, int32_t index);
// "Max lights" (10) and "Attenuation" (2), then the level's merge.
void qx_baseed_optimizelight(qx_tbase* level);
// "Scale factor" in percent (100) on every radius.
void qx_baseed_scalelight(qx_tbase* level);

// Static shadows (qx_baseed_shadow.cpp): listed as "sector::object".
// "Null_sector" / "Null_obj3d" at the placement point, then its dialog.
void qx_baseed_insertshadow(qx_tbase* level);
void qx_baseed_deleteshadow(qx_tbase* level);
void qx_baseed_shadowproperty(qx_tbase* level, int32_t index);

// Render types 0 .. 35 by long and short name. The getters and lookups are
// shared with the importers (they live with the pending entries); the
// selectors list the names in type order and answer the chosen type, 0 when
// none was chosen.
void qx_baseed_getindexedrendername(int32_t type, char* destination);
void qx_baseed_getindexedrendershortname(int32_t type, char* destination);
int32_t qx_baseed_getrendernameindex(const char* name);
int32_t qx_baseed_getrendershortnameindex(const char* name);
int32_t qx_baseed_selectnamedrender();
int32_t qx_baseed_selectshortnamedrender();

// Models (qx_baseed_model.cpp). Each takes a model index, -1 asking
// "Select model".
// "New_model", then its dialog.
void qx_baseed_newmodel(qx_tbase* level);
// An index deletes that model and its actors; -1 lists (models in use
// marked " (*)") and deletes until no choice.
void qx_baseed_deletemodel(qx_tbase* level, int32_t index);
void qx_baseed_modelproperty(qx_tbase* level, int32_t index);
// The dialog on animation anim of the model (-1 asks "Select anim").
void qx_baseed_modelanimproperty(qx_tbase* level, int32_t index, int32_t anim);
// A new skin from a scene file (menus only: no script operation).
void qx_baseed_insertskin(qx_tbase* level, int32_t index);
void qx_baseed_deleteskin(qx_tbase* level, int32_t index);
void qx_baseed_deleteskinlod(qx_tbase* level, int32_t index);
// Scene files as new animations, each optionally grouped, until a step
// stops.
void qx_baseed_insertmodelanim(qx_tbase* level, int32_t index);
void qx_baseed_replacemodelanim(qx_tbase* level, int32_t index);
void qx_baseed_deletemodelanim(qx_tbase* level, int32_t index);
void qx_baseed_renamemodelanim(qx_tbase* level, int32_t index);
// The welds of every object of every level of the skin made (the depth of
// "importer_skindepth") or deleted.
void qx_baseed_weldmodelobject(qx_tbase* level, int32_t index);
void qx_baseed_unweldmodelobject(qx_tbase* level, int32_t index);
void qx_baseed_insertgroupanim(qx_tbase* level, int32_t index);
void qx_baseed_deletegroupanim(qx_tbase* level, int32_t index);

// Level bitmaps (qx_baseed_bitmap.cpp).
const char* qx_baseed_bitmapname(qx_tbase* level, int32_t index);
// Images loaded with the image editor's load dialog until it gives none.
void qx_baseed_insertbitmap(qx_tbase* level);
void qx_baseed_deletebitmap(qx_tbase* level);
// The "Material property" dialog on the material of bitmap index (-1 asks
// "Select bitmap").
void qx_baseed_editbitmap(qx_tbase* level, int32_t index);

// Paths (qx_baseed_path.cpp). Insert and import enter the new path without
// freeing any other, name it "New path" (speed 256) and open its dialog.
const char* qx_baseed_pathname(qx_tbase* level, int32_t index);
void qx_baseed_pathinsert(qx_tbase* level);
void qx_baseed_pathimport(qx_tbase* level);
void qx_baseed_pathdelete(qx_tbase* level, int32_t index);
void qx_baseed_pathcopy(qx_tbase* level, int32_t index);
void qx_baseed_pathproperty(qx_tbase* level, int32_t index);
void qx_baseed_pathinsertkey(qx_tbase* level, int32_t index);
// Keys deleted one after another while two or more are left.
void qx_baseed_pathdeletekey(qx_tbase* level, int32_t index);
void qx_baseed_pathkeyproperty(qx_tbase* level, int32_t index, int32_t key);
// "Distance max" (50), then one tessellation pass.
void qx_baseed_pathtessellate(qx_tbase* level, int32_t index);

// Level-wide commands (qx_baseed_levelfield.cpp). The optimisations and
// the texture reload stop on Cancel or when no file is chosen.
// "Base field" on the level's field; one left empty is dropped.
void qx_baseed_editbasefield(qx_tbase* level);
// The level's field replaced by a copy of the chosen template's keys.
void qx_baseed_importbasefield(qx_tbase* level);
void qx_baseed_insertworld3d(qx_tbase* level);
// The chosen packed program stored in place of the level's; a cancelled
// selector drops it, a file that does not unpack leaves it (said).
void qx_baseed_insertkez(qx_tbase* level);
void qx_baseed_loadhelpermodel();
void qx_baseed_importtexture(qx_tbase* level);
void qx_baseed_optimizeanim(qx_tbase* level);
void qx_baseed_optimizetexture(qx_tbase* level);

// Event boxes (qx_baseed_eventbox.cpp); delete acts once per call.
const char* qx_baseed_eventboxname(qx_tbase* level, int32_t index);
void qx_baseed_eventboxinsert(qx_tbase* level);
void qx_baseed_eventboxdelete(qx_tbase* level, int32_t index);
void qx_baseed_eventboxproperty(qx_tbase* level, int32_t index);
void qx_baseed_eventboxcopy(qx_tbase* level, int32_t index);
// ---- Project settings and level import (qx_baseed_update.cpp, qx_baseed_importasset.cpp) ----

// The project's scripts, field templates and graphs, then (with a level) the
// level's models, actors, lights, shadows ("sector:object"), bitmaps (by
// image name), paths, path-finding graphs and event boxes put in the name
// order; actors keep their model by its name. The texture cache set from
// the project field: "cachedtexturememory", "cachedtexturedir" and the five
// kind masks. A null level sorts the project only.
void qx_baseed_update(qx_tbase* level);
// The name order: A-Z as a-z, bytes unsigned, a prefix first, equal names
// in their order (stable). order receives the count indexes of names in
// that order.
void qx_baseed_nameorder(int32_t count, const char* const* names, int32_t* order);
// Level objects made or moved from the scene's object names: "light_<name>",
// "actor-<name>-<model>", "path-<name>-<key>" (keys 0 to 65535),
// "pathfind-<graph>-<node>", "eventbox_<name>". A null scene is asked for
// ("Select scene to import"). The scene is freed, also when given.
void qx_baseed_importassetfromscn3d(qx_tbase* level, qx_tscn3d* scene);

// ---- Field templates and graphs (qx_baseed_field.cpp) ----
// A template's name is the value of its key "baseed_field" ("No name"
// without one); an actor's field is linked to a template when its own
// "baseed_field" names it, A-Z ignoring case. In a template, bit 0 of a
// key's id keeps the actor's own value: applying the template adds such a
// key when missing and never overwrites it; a key without the bit
// overwrites the actor's key of that name and is never added. Indexes out
// of range, -1 answered by a closed selector and a null level end the
// commands without change.

// A template holding "baseed_field" = "No name".
void qx_baseed_insertfield();
// "Select field" and delete, again until the selector is closed.
void qx_baseed_deletefield();
// A deep copy of the template appended (-1: "Select field to copy").
void qx_baseed_copyfield(int32_t index);
// The chosen template replaced by a copy of the chosen actor's field.
void qx_baseed_importfield(qx_tbase* level);
// One template applied to chosen actors (a field-less actor gets a copy),
// or to all its linked actors; or every template to its linked actors.
void qx_baseed_copyfieldtoactor(qx_tbase* level);
// Every linked actor's keys put in the template's order and names (missing
// ones inserted with the template's value, extra ones deleted), control
// texts from the template, the actor's values kept.
void qx_baseed_updatefield(qx_tbase* level);
// "Edit field" on the template (-1: "Select field"); a template left with
// nothing in it is removed; then the update above.
void qx_baseed_editfield(qx_tbase* level, int32_t index);
// Live sheets and graphs only (anything else: a console line, no change);
// the previous one is not freed.
void qx_baseed_setindexedfield(int32_t index, qx_tfield* field);
void qx_baseed_deleteindexedfield(int32_t index);
// A new empty graph "No name".
void qx_baseed_insertgrapheditor();
// "Select grapheditor" and delete, again until the selector is closed.
void qx_baseed_deletegrapheditor();
// A deep copy under the same name (-1: "Select grapheditor to copy").
void qx_baseed_copygrapheditor(int32_t index);
// The graph editor on the graph; a graph left without references and nodes
// is removed.
void qx_baseed_editgrapheditor(int32_t index);
int32_t qx_baseed_getnbgrapheditor();
qx_tgrapheditor* qx_baseed_getindexedgrapheditor(int32_t index);
void qx_baseed_setindexedgrapheditor(int32_t index, qx_tgrapheditor* graph);
void qx_baseed_deleteindexedgrapheditor(int32_t index);

// ---- Path-finding graphs (qx_baseed_pathfind.cpp) ----
// Each takes the level and a graph index (-1: "Select pathfind"); a null
// level, a closed selector or an index naming no graph ends the command.
// The "Link radius" (50) and "Collision id" (1) dialogs' values are used
// whichever button closed them.

// "Pathfind name", then the graph appended (with an empty name on Cancel).
void qx_baseed_pathfindinsert(qx_tbase* level);
void qx_baseed_pathfinddelete(qx_tbase* level, int32_t index);
void qx_baseed_pathfindrename(qx_tbase* level, int32_t index);
// "Pathfind property": the name, and the whole graph moved by node 0.
void qx_baseed_pathfindproperty(qx_tbase* level, int32_t index);
// A node appended at the placement point, then its dialog.
void qx_baseed_pathfindinsertnode(qx_tbase* level, int32_t index);
// "Select node to delete" again until the selector is closed.
void qx_baseed_pathfinddeletenode(qx_tbase* level, int32_t index);
// "Node property" on node (-1: "Select node"); closing the window stores
// the name, radius and id it shows.
void qx_baseed_pathfindnodeproperty(qx_tbase* level, int32_t index, int32_t node);
// Pairs of nodes linked both ways until a selector is closed; a node
// chosen as its own target asks for the parent again.
void qx_baseed_pathfindlinknode(qx_tbase* level, int32_t index);
// Links removed from parent to target, or both ways, until closed.
void qx_baseed_pathfindunlinksinglenode(qx_tbase* level, int32_t index);
void qx_baseed_pathfindunlinknode(qx_tbase* level, int32_t index);
void qx_baseed_pathfindunlinkall(qx_tbase* level, int32_t index);
// The way from a chosen node to another drawn in the view until the right
// button is held.
void qx_baseed_pathfindtest(qx_tbase* level, int32_t index);
void qx_baseed_pathfindtessellate(qx_tbase* level, int32_t index);
void qx_baseed_pathfindautolink(qx_tbase* level, int32_t index);
void qx_baseed_pathfindcleanup(qx_tbase* level, int32_t index);
void qx_baseed_pathfindbuildway(qx_tbase* level, int32_t index);
// The hops the way test follows from start toward goal (at most size kept
// in hops); their count. At most as many hops as the graph has nodes: a
// way table read from a file may cycle.
int32_t qx_baseed_pathfindway(qx_tpathfind* graph, int32_t start, int32_t goal, int32_t* hops, int32_t size);

// ---- Texture editor (qx_baseed_texture.cpp) ----
// The textures are the materials of the edited level's world; nothing
// happens without a level or a world.

// The "Texture editor" window until it is closed or "Exit" is chosen: eight
// thumbnails with their name, size and colours, a click opening the material
// dialog, "Import all" and "Export all" in a chosen format and directory,
// "Statistic", and the Plugin menu. Not opened for a world without
// materials.
void qx_baseed_textureeditor(qx_tbase* level);
// The world texture index (-1: "Select texture") in the image editor, kept
// when the user saves the modifications.
void qx_baseed_edittexture(qx_tbase* level, int32_t index);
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
// "Select object" over the hierarchy of the objects not selected: the
// chosen one and all its descendants appended; "Unselect object" over the
// selected ones: the chosen one and its descendants removed. Closing ends.
void qx_baseed_scn3dobj3dselecthierarchy(qx_tscn3d* scene);
void qx_baseed_scn3dobj3dunselecthierarchy(qx_tscn3d* scene);
// "Select object to link", then "Select parent object to link" (the scene's
// name makes it a root), again until either list is closed.
void qx_baseed_scn3dobj3dlink(qx_tscn3d* scene);
// The shader chosen in "Select shader" given to the last channel of every
// face of the targets; a closed list changes nothing.
void qx_baseed_scn3dobj3dsetshader(qx_tscn3d* scene);
// "Create box" (256 x 256 x 256, "Box") and "Create sphere" (256, 8
// segments, "Sphere") at the editor camera, material 0 and shader 12 unless
// chosen, made when the dialog is closed.
void qx_baseed_scn3dobj3dcreatebox(qx_tscn3d* scene);
void qx_baseed_scn3dobj3dcreatesphere(qx_tscn3d* scene);

// ---- Scene textures (qx_baseed_scenetexture.cpp) ----
// The scene's material slots listed by their bitmaps' names.

// "Select material": the material dialog of the chosen slot.
void qx_baseed_scn3dtextureproperty(qx_tscn3d* scene);
// Pictures asked for one after another, each appended as a new slot.
void qx_baseed_scn3dtextureinsert(qx_tscn3d* scene);
// "Select texture to delete" again until closed or no slot is left.
void qx_baseed_scn3dtexturedelete(qx_tscn3d* scene);
// A picture, then "Select texture to replace": the slot takes it (a closed
// list frees it); again until no picture is given.
void qx_baseed_scn3dtexturereplace(qx_tscn3d* scene);

// ---- Scene tools (qx_baseed_scenetools.cpp) ----
// Commands on the edited scene as a whole; each does nothing for a null
// scene. Value dialogs end their command on Cancel.

// The tools list: its entries in the order shown and the command of each.
#define QX_BASEED_SCN3DTOOLS(X)                                                                                \
  X("Set name", scn3dsetname) X("Insert camera", scn3dinsertcamera) X("Delete camera", scn3ddeletecamera)      \
  X("Record camera", scn3drecordcamera) X("Kill frame", scn3dkillframe) X("Scale", scn3dscale)                 \
  X("Weld", scn3dweld) X("Optimize", scn3doptimizeface) X("Insert octree", scn3dinsertoctree)                  \
  X("Delete octree", scn3ddeleteoctree) X("Add ambient", scn3daddambient) X("Mul ambient", scn3dmulambient)    \
  X("Add omni", scn3daddomni) X("Smooth light", scn3dsmoothlight) X("Clear light", scn3dclearlight)            \
  X("Trianglify", scn3dtrianglify) X("Ngonify", scn3dngonify) X("Calculate lightmap", scn3dcalculatelightmap)  \
  X("Convert add lightmap", scn3dconvertaddlightmap) X("Convert mul lightmap", scn3dconvertmullightmap)        \
  X("Render", scn3drender) X("Print status", scn3dprintstatus)                                                 \
  X("Obj3d select current", scn3dobj3dselectcurrent) X("Obj3d select", scn3dobj3dselect)                       \
  X("Obj3d unselect", scn3dobj3dunselect) X("Obj3d select hierarchy", scn3dobj3dselecthierarchy)               \
  X("Obj3d unselect hierarchy", scn3dobj3dunselecthierarchy) X("Obj3d select all", scn3dobj3dselectall)        \
  X("Obj3d select none", scn3dobj3dselectnone) X("Obj3d select invert", scn3dobj3dselectinvert)                \
  X("Obj3d select visible", scn3dobj3dselectvisible) X("Obj3d select hided", scn3dobj3dselecthided)            \
  X("Obj3d link", scn3dobj3dlink) X("Obj3d delete", scn3dobj3ddelete) X("Obj3d set shader", scn3dobj3dsetshader) \
  X("Obj3d hide", scn3dobj3dhide) X("Obj3d unhide", scn3dobj3dunhide) X("Obj3d facemap", scn3dobj3dfacemap)    \
  X("Obj3d cubemap", scn3dobj3dcubemap) X("Obj3d spheremap", scn3dobj3dspheremap)                              \
  X("Obj3d set material color", scn3dobj3dsetmaterialcolor) X("Obj3d set collision id", scn3dobj3dsetcollisionid) \
  X("Obj3d create box", scn3dobj3dcreatebox) X("Obj3d create sphere", scn3dobj3dcreatesphere)                  \
  X("Texture property", scn3dtextureproperty) X("Texture insert", scn3dtextureinsert)                          \
  X("Texture delete", scn3dtexturedelete) X("Texture replace", scn3dtexturereplace)

// The tools list over the scene: the entry chosen (compared ignoring case)
// runs its command; closing the list does nothing.
void qx_baseed_launchscn3dtools(qx_tscn3d* scene);
// "Scn3d name": the scene's name edited.
void qx_baseed_scn3dsetname(qx_tscn3d* scene);
// "Select scene": that file's camera track appended to this scene's.
void qx_baseed_scn3dinsertcamera(qx_tscn3d* scene);
void qx_baseed_scn3ddeletecamera(qx_tscn3d* scene);
// Flies the editor camera through the scene until Escape and makes the
// flight the scene's camera track, one key per 8 ms.
void qx_baseed_scn3drecordcamera(qx_tscn3d* scene);
// "First frame" and "Last frame": those frames deleted from every track.
void qx_baseed_scn3dkillframe(qx_tscn3d* scene);
// "Scale factor" in per cent (100).
void qx_baseed_scn3dscale(qx_tscn3d* scene);
void qx_baseed_scn3dweld(qx_tscn3d* scene);
// "Number of faces" (1000): the scene reduced to at most that many.
void qx_baseed_scn3doptimizeface(qx_tscn3d* scene);
void qx_baseed_scn3dinsertoctree(qx_tscn3d* scene);
void qx_baseed_scn3ddeleteoctree(qx_tscn3d* scene);
// The colour dialog's red, green and blue added to (multiplied into, as
// x / 255) the baked colours.
void qx_baseed_scn3daddambient(qx_tscn3d* scene);
void qx_baseed_scn3dmulambient(qx_tscn3d* scene);
// "Light range" (4096) and a colour: an omni light baked at the scene
// camera's position, with ray-cast shadows when "importer_lightraytracing"
// is on.
void qx_baseed_scn3daddomni(qx_tscn3d* scene);
void qx_baseed_scn3dsmoothlight(qx_tscn3d* scene);
void qx_baseed_scn3dclearlight(qx_tscn3d* scene);
void qx_baseed_scn3dtrianglify(qx_tscn3d* scene);
void qx_baseed_scn3dngonify(qx_tscn3d* scene);
// Lightmaps of "importer_lightmapsize" and "importer_lightmapintensity".
void qx_baseed_scn3dcalculatelightmap(qx_tscn3d* scene);
void qx_baseed_scn3dconvertaddlightmap(qx_tscn3d* scene);
void qx_baseed_scn3dconvertmullightmap(qx_tscn3d* scene);
// "Select target render" (a name ending in four digits and ".lmd"), "Start
// frame" and "Frames per second": a flight through the scene rendered into
// numbered images until Escape or image 9999.
void qx_baseed_scn3drender(qx_tscn3d* scene);
// The scene's status on the console, then the console window.
void qx_baseed_scn3dprintstatus(qx_tscn3d* scene);

// ---- Script forms ----

// The script's seteditmode answers 0.
void qx_baseed_scriptseteditmode(int32_t mode);
// The compiled code as a script address.
void qx_baseed_scriptbasicgetobject(int32_t index, int32_t* size, uint32_t* data);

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
#define QX_BASEED_UPDATE_GFUNCS(X) X(qx_baseed_update)
// 3D cursor
#define QX_BASEED_CURSOR_GFUNCS(X) X(qx_baseed_getcursorpos) X(qx_baseed_setcursorpos) X(qx_baseed_updatecursorpos)
// level field
#define QX_BASEED_LEVELFIELD_GFUNCS(X) \
  X(qx_baseed_editbasefield) X(qx_baseed_importbasefield) X(qx_baseed_exportbasefield)
// leaving
#define QX_BASEED_LEAVING_GFUNCS(X) X(qx_baseed_exit)
// editor state
#define QX_BASEED_STATE_GFUNCS(X)                                                                              \
  X(qx_baseed_seteditmode) X(qx_baseed_geteditmode) X(qx_baseed_getptrscn3d) X(qx_baseed_setptrscn3d)          \
  X(qx_baseed_getptrworld3d) X(qx_baseed_setptrworld3d) X(qx_baseed_getptrbase) X(qx_baseed_setptrbase)
// level contents
#define QX_BASEED_LEVELCONTENTS_GFUNCS(X)                                                                      \
  X(qx_baseed_insertworld3d) X(qx_baseed_insertkez) X(qx_baseed_loadhelpermodel) X(qx_baseed_gethelpermodel)   \
  X(qx_baseed_sethelpermodel) X(qx_baseed_importassetfromscn3d) X(qx_baseed_importtexture)                     \
  X(qx_baseed_optimizeanim) X(qx_baseed_optimizetexture)
// camera and test runs
#define QX_BASEED_CAMERA_GFUNCS(X)                                                                             \
  X(qx_baseed_aquirecamera) X(qx_baseed_updatecamera) X(qx_baseed_testbase) X(qx_baseed_test)
// 3D view
#define QX_BASEED_VIEW_GFUNCS(X) X(qx_baseed_installdisplay) X(qx_baseed_display) X(qx_baseed_uninstalldisplay)
// actors
#define QX_BASEED_ACTOR_GFUNCS(X)                                                                              \
  X(qx_baseed_insertactor) X(qx_baseed_deleteactor) X(qx_baseed_copyactor) X(qx_baseed_copymultipleactor)      \
  X(qx_baseed_actorproperty) X(qx_baseed_actoreditfield)
// lights
#define QX_BASEED_LIGHT_GFUNCS(X)                                                                              \
  X(qx_baseed_insertlight) X(qx_baseed_deletelight) X(qx_baseed_lightproperty) X(qx_baseed_optimizelight)      \
  X(qx_baseed_scalelight)
// static shadows
#define QX_BASEED_SHADOW_GFUNCS(X) X(qx_baseed_insertshadow) X(qx_baseed_deleteshadow) X(qx_baseed_shadowproperty)
// level bitmaps
#define QX_BASEED_BITMAP_GFUNCS(X) X(qx_baseed_insertbitmap) X(qx_baseed_deletebitmap) X(qx_baseed_editbitmap)
// paths
#define QX_BASEED_PATH_GFUNCS(X)                                                                               \
  X(qx_baseed_pathinsert) X(qx_baseed_pathimport) X(qx_baseed_pathdelete) X(qx_baseed_pathcopy)                \
  X(qx_baseed_pathproperty) X(qx_baseed_pathinsertkey) X(qx_baseed_pathdeletekey) X(qx_baseed_pathkeyproperty) \
  X(qx_baseed_pathtessellate)
// event boxes
#define QX_BASEED_EVENTBOX_GFUNCS(X)                                                                           \
  X(qx_baseed_eventboxinsert) X(qx_baseed_eventboxdelete) X(qx_baseed_eventboxproperty) X(qx_baseed_eventboxcopy)
// models
#define QX_BASEED_MODEL_GFUNCS(X)                                                                              \
  X(qx_baseed_newmodel) X(qx_baseed_deletemodel) X(qx_baseed_deleteskin) X(qx_baseed_deleteskinlod)            \
  X(qx_baseed_modelproperty) X(qx_baseed_modelanimproperty) X(qx_baseed_insertmodelanim)                       \
  X(qx_baseed_replacemodelanim) X(qx_baseed_deletemodelanim) X(qx_baseed_renamemodelanim)                      \
  X(qx_baseed_weldmodelobject) X(qx_baseed_unweldmodelobject) X(qx_baseed_insertgroupanim)                     \
  X(qx_baseed_deletegroupanim)
// views and interaction
#define QX_BASEED_INTERACTION_GFUNCS(X)                                                                        \
  X(qx_baseed_printstatus) X(qx_baseed_resetview) X(qx_baseed_setfrontview) X(qx_baseed_setleftview)           \
  X(qx_baseed_settopview) X(qx_baseed_changeview) X(qx_baseed_getcursormode) X(qx_baseed_setcursormode)        \
  X(qx_baseed_move) X(qx_baseed_rotate) X(qx_baseed_pan)
// path-finding graphs
#define QX_BASEED_PATHFIND_GFUNCS(X)                                                                           \
  X(qx_baseed_pathfindinsert) X(qx_baseed_pathfinddelete) X(qx_baseed_pathfindrename)                           \
  X(qx_baseed_pathfindproperty) X(qx_baseed_pathfindinsertnode) X(qx_baseed_pathfinddeletenode)                 \
  X(qx_baseed_pathfindnodeproperty) X(qx_baseed_pathfindlinknode) X(qx_baseed_pathfindunlinksinglenode)         \
  X(qx_baseed_pathfindunlinknode) X(qx_baseed_pathfindunlinkall) X(qx_baseed_pathfindtest)                      \
  X(qx_baseed_pathfindtessellate) X(qx_baseed_pathfindautolink) X(qx_baseed_pathfindcleanup)                    \
  X(qx_baseed_pathfindbuildway)
// project
#define QX_BASEED_PROJECT_GFUNCS(X)                                                                            \
  X(qx_baseed_loadproject) X(qx_baseed_saveproject) X(qx_baseed_loadprojectfile) X(qx_baseed_saveprojectfile)     \
  X(qx_baseed_saveasprojectfile) X(qx_baseed_closeproject) X(qx_baseed_freeproject) X(qx_baseed_projectcreate)   \
  X(qx_baseed_projectupdate) X(qx_baseed_projectgetfield)                                                        \
  X(qx_baseed_projectsetfield) X(qx_baseed_projecteditfield) X(qx_baseed_projectimportasset)                     \
  X(qx_baseed_projectfieldassethelp)                   \
  X(qx_baseed_importprojectfield) X(qx_baseed_exportprojectfield) X(qx_baseed_importlevel)                        \
  X(qx_baseed_exportlevel) X(qx_baseed_projectsetworkingdirectory) X(qx_baseed_projectgetworkingdirectory)        \
  X(qx_baseed_projectselectworkingdirectory) X(qx_baseed_projectgotoworkingdirectory)
// project scripts
#define QX_BASEED_BASIC_GFUNCS(X)                                                                              \
  X(qx_baseed_newbasic) X(qx_baseed_replacebasic) X(qx_baseed_deletebasic) X(qx_baseed_basicproperty)          \
  X(qx_baseed_editbasic) X(qx_baseed_compilebasic)                                                               \
  X(qx_baseed_recompileallbasic) X(qx_baseed_getnbbasic) X(qx_baseed_getnamedbasic) X(qx_baseed_getindexedbasic)       \
  X(qx_baseed_setindexedbasic) X(qx_baseed_insertbasic) X(qx_baseed_basicsetflagcompile)                        \
  X(qx_baseed_basicresetflagcompile) X(qx_baseed_basicgetflagcompile) X(qx_baseed_basicsetflagrecompile)         \
  X(qx_baseed_basicresetflagrecompile) X(qx_baseed_basicgetflagrecompile)                                        \
  X(qx_baseed_basicgetflagprecompiledheader) X(qx_baseed_basicsetflagprecompiledheader)                          \
  X(qx_baseed_basicsetflagautosave) X(qx_baseed_basicresetflagautosave) X(qx_baseed_basicgetflagautosave)        \
  X(qx_baseed_basicgetlevel) X(qx_baseed_basicsetkexname) X(qx_baseed_basicgetkexname) X(qx_baseed_basicsetlevel) \
  X(qx_baseed_basicgetpos) X(qx_baseed_basicsetpos) X(qx_baseed_basicgetobject) X(qx_baseed_basicsetobject)      \
  X(qx_baseed_basicfreeobject) X(qx_baseed_basicgetlocation)   \
  X(qx_baseed_basicsetlocation) X(qx_baseed_basicsetpassword) X(qx_baseed_basicencryptall)                       \
  X(qx_baseed_basicdecryptall) X(qx_baseed_basicimport) X(qx_baseed_basicexport) X(qx_baseed_basicimportall)    \
  X(qx_baseed_basicexportall)
// field templates and graphs
#define QX_BASEED_FIELD_GFUNCS(X)                                                                              \
  X(qx_baseed_insertfield) X(qx_baseed_deletefield) X(qx_baseed_copyfield) X(qx_baseed_importfield)             \
  X(qx_baseed_copyfieldtoactor) X(qx_baseed_updatefield) X(qx_baseed_editfield) X(qx_baseed_getnbfield)         \
  X(qx_baseed_getindexedfield) X(qx_baseed_setindexedfield) X(qx_baseed_deleteindexedfield)                     \
  X(qx_baseed_insertgrapheditor) X(qx_baseed_deletegrapheditor) X(qx_baseed_copygrapheditor)                    \
  X(qx_baseed_editgrapheditor) X(qx_baseed_getnbgrapheditor) X(qx_baseed_getindexedgrapheditor)                 \
  X(qx_baseed_setindexedgrapheditor) X(qx_baseed_deleteindexedgrapheditor)
// texture editor
#define QX_BASEED_TEXTURE_GFUNCS(X) X(qx_baseed_textureeditor) X(qx_baseed_edittexture)
// world and scene files
#define QX_BASEED_WORLDSCENE_GFUNCS(X)                                                                         \
  X(qx_baseed_buildworld3d) X(qx_baseed_loadworld3d) X(qx_baseed_saveworld3d) X(qx_baseed_saveasworld3d)       \
  X(qx_baseed_convertworld3dtoscn3d) X(qx_baseed_mergeworld3duserdata) X(qx_baseed_testworld3d)                \
  X(qx_baseed_closeworld3d) X(qx_baseed_loadscn3d) X(qx_baseed_savescn3d) X(qx_baseed_saveasscn3d)             \
  X(qx_baseed_mergescn3d) X(qx_baseed_importscn3d) X(qx_baseed_exportscn3d) X(qx_baseed_testscn3d)             \
  X(qx_baseed_launchscn3dtools) X(qx_baseed_closescn3d)
// render type names
#define QX_BASEED_RENDERNAME_GFUNCS(X)                                                                         \
  X(qx_baseed_getrendershortnameindex) X(qx_baseed_getindexedrendershortname)                                  \
  X(qx_baseed_selectshortnamedrender) X(qx_baseed_getrendernameindex) X(qx_baseed_getindexedrendername)        \
  X(qx_baseed_selectnamedrender)
// scene tools
#define QX_BASEED_SCN3DTOOLS_GFUNCS(X)                                                                         \
  X(qx_baseed_scn3dsetname) X(qx_baseed_scn3dinsertcamera) X(qx_baseed_scn3ddeletecamera)                      \
  X(qx_baseed_scn3drecordcamera) X(qx_baseed_scn3dkillframe) X(qx_baseed_scn3dscale) X(qx_baseed_scn3dweld)    \
  X(qx_baseed_scn3doptimizeface) X(qx_baseed_scn3dinsertoctree) X(qx_baseed_scn3ddeleteoctree)                 \
  X(qx_baseed_scn3daddambient) X(qx_baseed_scn3dmulambient) X(qx_baseed_scn3daddomni)                          \
  X(qx_baseed_scn3dsmoothlight) X(qx_baseed_scn3dclearlight) X(qx_baseed_scn3dtrianglify)                      \
  X(qx_baseed_scn3dngonify) X(qx_baseed_scn3dcalculatelightmap) X(qx_baseed_scn3dconvertaddlightmap)           \
  X(qx_baseed_scn3dconvertmullightmap) X(qx_baseed_scn3drender)
// scene objects and textures
#define QX_BASEED_SCN3DOBJ_GFUNCS(X)                                                                           \
  X(qx_baseed_scn3dobj3dselectcurrent) X(qx_baseed_scn3dobj3dselect) X(qx_baseed_scn3dobj3dunselect)           \
  X(qx_baseed_scn3dobj3dselecthierarchy) X(qx_baseed_scn3dobj3dunselecthierarchy)                              \
  X(qx_baseed_scn3dobj3dselectall) X(qx_baseed_scn3dobj3dselectnone) X(qx_baseed_scn3dobj3dselectinvert)       \
  X(qx_baseed_scn3dobj3dselectvisible) X(qx_baseed_scn3dobj3dselecthided) X(qx_baseed_scn3dobj3dlink)          \
  X(qx_baseed_scn3dobj3ddelete) X(qx_baseed_scn3dobj3dsetshader) X(qx_baseed_scn3dobj3dhide)                   \
  X(qx_baseed_scn3dobj3dunhide) X(qx_baseed_scn3dobj3dfacemap) X(qx_baseed_scn3dobj3dcubemap)                  \
  X(qx_baseed_scn3dobj3dspheremap) X(qx_baseed_scn3dobj3dsetmaterialcolor) X(qx_baseed_scn3dobj3dsetcollisionid) \
  X(qx_baseed_scn3dobj3dcreatebox) X(qx_baseed_scn3dobj3dcreatesphere) X(qx_baseed_scn3dtextureproperty)       \
  X(qx_baseed_scn3dtextureinsert) X(qx_baseed_scn3dtexturedelete) X(qx_baseed_scn3dtexturereplace)             \
  X(qx_baseed_scn3dprintstatus)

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
template <> inline constexpr bool qx_kes_bindnullok<qx_baseed_loadproject> = true;
// A script's load of a project file it does not read whole says which file
// and why: one that does not open (the binding), one that holds no project
// or a damaged one (its script form).
qx_tbase* qx_baseed_scriptloadproject(qx_tbase* level, const char* filename);
template <> inline constexpr auto qx_kes_bindscript<qx_baseed_loadproject> = &qx_baseed_scriptloadproject;
template <> inline constexpr bool qx_kes_bindnullok<qx_baseed_scriptloadproject> = true;
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_baseed_scriptloadproject> = {
    .name = 1, .unopened = true};
template <> inline constexpr bool qx_kes_bindnullok<qx_baseed_closeproject> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_baseed_loadprojectfile> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_baseed_compilebasic> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_baseed_recompileallbasic> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_baseed_update> = true;
// A script must hand the import its scene: only the menus ask for a file.
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_baseed_importassetfromscn3d> = 0x3;
// The render name getters write into the script's text variable.
template <> inline constexpr uint32_t qx_kes_bindarrays<qx_baseed_getindexedrendername> = 1u << 1;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_baseed_getindexedrendername> = 1u << 1;
template <> inline constexpr uint32_t qx_kes_bindarrays<qx_baseed_getindexedrendershortname> = 1u << 1;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_baseed_getindexedrendershortname> = 1u << 1;
// seteditmode answers a script 0; the state setters take a null record or
// a live one of their kind.
template <> inline constexpr auto qx_kes_bindscript<qx_baseed_seteditmode> = &qx_baseed_scriptseteditmode;
template <> inline constexpr bool qx_kes_bindnullok<qx_baseed_setptrbase> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_baseed_setptrworld3d> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_baseed_setptrscn3d> = true;
// The compiled code travels as a script address; the block a script gives
// holds size bytes (qx_kestraits.h), and the entry takes it only when it is
// an engine block of that size.
template <> inline constexpr auto qx_kes_bindscript<qx_baseed_basicgetobject> = &qx_baseed_scriptbasicgetobject;
QX_KES_TOUCH(qx_baseed_basicsetobject, 2, qx_kes_count(1).orNull())

// The import frees the scene it is given (qx_hold.h).
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_baseed_importassetfromscn3d> = 0x2;
// The helper model is the editor's from then on: it frees it with the project.
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_baseed_sethelpermodel> = 0x1;

// A renderer's name is written as a whole text (qx_kestraits.h).
QX_KES_TOUCH(qx_baseed_getindexedrendername, 1, qx_kes_name().writes())
QX_KES_TOUCH(qx_baseed_getindexedrendershortname, 1, qx_kes_name().writes())
