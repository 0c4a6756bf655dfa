// qx_morvatin: the engine's main module. It brings the whole engine up and
// down in one call each (setting the engine's name, version and start-up
// directory of qx_morvatinname.h first), keeps the options field (the engine settings every module reads by
// key) and the list of script plug-ins.
//
// Calls: every engine module's install and uninstall, qx_sys (settings
// field, debug mode, log), qx_field (options), qx_file, qx_filevirtual and
// qx_filememory (the engine archive and the embedded file image), qx_screen
// (start-up mode), qx_bitmap (splash), qx_kes and the script tools (start-up
// and plug-in scripts), qx_winbox (console, splash text).
#pragma once

#include <cstdint>

#include "qx_morvatinname.h"
#include "qx_morvatinrender.h"
#include "qx_types.h"

struct qx_tkesclass;

// ---- Install and uninstall ----

// The splash word that asks for no splash.
inline constexpr uint32_t QX_MORVATIN_NOSPLASH = 0xA5A5A5A5u;

// The file image carried inside the program (a virtual file container of
// the toolkit's skins and fonts, the splash picture and the standard script
// header). The program hands it over before install, which copies it into
// the script arena, serves it as the memory file "morvatin_filebuffer.dat"
// while the modules install, and keeps the copy until uninstall. Null or 0
// bytes: the engine installs without it.
void qx_morvatin_setfileimage(const void* bytes, int32_t size);

// Brings the whole engine up: engine archive, options, screen mode, file
// image, every module, start-up script, splash (unless the word, or the
// start-up script's answer, is QX_MORVATIN_NOSPLASH), plug-in script. 1 when
// the engine is ready, 0 when the start-up script's main refused the start
// (the engine is installed all the same and must be uninstalled).
int32_t qx_morvatin_install(uint32_t splash);
// What the modules register with the floors below them (the holder
// queries, the script machine's hook, the level editor's builder and edit
// mode, the help tree's project, the engine's dialogs as entries), from the
// module list: install runs it first. A program that uses modules without
// installing the engine (the test programs, the fuzz targets) runs it
// itself. Running it again changes nothing; nothing undoes it, since each
// registration names code, valid for the whole run.
void qx_morvatin_register();
// The start-up script install runs in place of the first of "init.kez",
// "init.kex" and "init.kes": a program that opens the editor mode names its
// editor start script here before install. Null or "" (the default) goes
// back to the three names. The name is copied (511 characters at most).
void qx_morvatin_setstartupscript(const char* name);
// Plug-ins last to first, the options field, then the modules. Called while
// a plug-in is running (from its own labels), it does nothing but say so on
// the console.
void qx_morvatin_uninstall();

// Called with the name of each step of install and uninstall as it runs
// (the function it calls, "qx_kes_install"), for tests that check the
// order; null (the default) calls nothing.
typedef void (*qx_tmorvatintrace)(const char* step);
void qx_morvatin_settrace(qx_tmorvatintrace trace);

// ---- Names and version (qx_morvatinname.h, on the driver floor) ----

// The installed copy of the file image and its size; null and 0 outside
// install and uninstall.
void* qx_morvatin_getfilebufferpointer();
int32_t qx_morvatin_getfilebuffersize();

// ---- Options (qx_morvatinoption.cpp) ----
//
// The engine's options are keys of one property field, loaded from
// "morvatin.fld" in the current directory and installed as the engine
// settings field (qx_sys_setfield); every module looks its keys up there.

// Number of keys of the option table (53), and key i of it: name, default
// value and control type text. Outside the table all three are null.
int32_t qx_morvatin_getnboption();
void qx_morvatin_getoption(int32_t index, const char** name, const char** value, const char** control);

// Takes the settings field (loading "morvatin.fld", or making an empty
// field, when there is none), appends every key of the table it lacks with
// its default, and applies the engine-wide keys: debug mode, console log,
// welding size. The field is not written back.
void qx_morvatin_updateoption();
// The options dialog over the settings field ("Morvatin options"); the
// field it gives back becomes the settings field, then the update runs.
void qx_morvatin_option();

// ---- Script plug-ins (qx_morvatinplugin.cpp) ----
//
// A script plug-in is a loaded class with the labels install, uninstall,
// getname and main, kept in one ordered list: install runs when it is
// added, uninstall when it is removed; getname leaves its display name in
// the pointer result.

// Adds the class when it has the four labels and runs its install; a class
// without them is freed. Null does nothing.
void qx_morvatin_insertplugin(qx_tkesclass* c);
// Runs plug-in i's uninstall and frees it with its link group; an index
// outside the list does nothing, and a plug-in that is running (one of its
// labels, or a script of its link group) stays, with a console line.
void qx_morvatin_deleteplugin(int32_t index);
int32_t qx_morvatin_getnbplugin();
// Plug-in i, null outside the list.
qx_tkesclass* qx_morvatin_getindexedplugin(int32_t index);
// The first plug-in whose name equals the text ignoring the case of A to Z.
qx_tkesclass* qx_morvatin_getnamedplugin(const char* name);

// Lists the plug-ins by name in the list selector and runs the chosen one
// from the label named (null or empty: "main"), its result registers preset
// from the three values given (0 for a null pointer); then writes the
// integer, float and pointer result registers back through the pointers
// given. The pointer travels as the script cell it is (a script address).
// 1 when a function ran; 0 when the user cancelled or the plug-in has no
// such label.
int32_t qx_morvatin_pluginlaunch(const char* function, int32_t* intvalue, float* floatvalue, qx_addr32* voidvalue);
// Lists the plug-ins in the "Close plugin" selector and removes the chosen
// one, again and again until the user closes the selector.
void qx_morvatin_pluginclose();

// Asks for a script file ("Load Kes": a source, compiled or packed class)
// and loads it bound to the engine: a source is compiled, and one that does
// not compile shows the console, which holds the compiler's messages. Null
// when nothing was chosen or nothing loads.
qx_tkesclass* qx_morvatin_loadkes();
// Asks for a script file and inserts it as a plug-in.
void qx_morvatin_pluginload();

// ---- Render options (qx_morvatinrender.h, on the 3D floor) ----

// ---- Tool dialogs (qx_morvatintools.cpp) ----
// Each asks for its files in the file selector at the default place; a
// selector closed without a choice ends it without a message.

// Asks for a script file ("Load Kes"), loads it bound to the engine and
// runs it from the label, the result registers preset from the values
// given (0 for a null pointer) and written back through them after the
// run; the class is freed with its link group. "Errors found!" when it does
// not load, a console line (and no run, the outputs as they were) when the
// label is missing, "Operations done." after a run; the console is shown
// after each. An empty or missing file does nothing.
void qx_morvatin_runkes(const char* label, int32_t* intvalue, float* floatvalue, qx_addr32* voidvalue);
// Extracts every member of the chosen container to a disk file of its name.
void qx_morvatin_extractfilevirtual();
// Appends the chosen container ("dat") to the chosen target file.
void qx_morvatin_attachfilevirtual();
// Packs the chosen file into a pack file ("pak") by the crunch level chosen
// (0 to 5); the source name as chosen is stored (its first 15 characters).
void qx_morvatin_packfile();
// Writes the bytes of the chosen pack file under the name stored in it.
// Nothing is written for a file that is not a pack file, or for a stored
// name that is not a plain file name of the current folder (a console line
// says so); the file is replaced only once written whole.
void qx_morvatin_unpackfile();
// The help browser on the first "morvatin.hlp" of the fixed places that is
// not empty (relative places from the current folder), else on the file
// chosen ("Load help file").
void qx_morvatin_browsehelp();

// ---- Open a file by extension (qx_morvatincommand.cpp) ----

// Opens the file the command line names (qx_morvatin_commandfile; the name
// is printed) with the tool its extension calls for, ignoring case: a
// picture (lmr, lmd, iff, lbm, gif, tga, dds) shown full screen until a
// mouse button, a video stream (vid) played with its sound, a sound (snd,
// wav) handed to the sound editor, a scene (scn) or world (wld) flown
// through, a level (bse) test-run, a project (prj) loaded into the level
// editor (its result 0, the level it gives becoming the edited one), a
// script (kes, kex, kez) run from its label main. Except for a script in a
// text console, the file's directory becomes current first. 1 when the
// file was handled (a script with errors too); 0 for an empty line, a
// missing or empty file, another extension, a picture, sound, scene, world
// or level that does not load, or a project.
int32_t qx_morvatin_command(const char* line);
// The file a command line names, into name (512 bytes): the line's first
// element, up to a comma, its blanks kept and quotes removed
// (qx_kes_getelement); when that names no file, the first elements joined
// again by blanks, up to the first join that names one (the program's entry
// turns each blank of its command line into a comma, so "level one.bse"
// arrives as "level,one.bse"). True when a file of that name is there;
// otherwise name holds the first element.
bool qx_morvatin_commandfile(const char* line, char* name);
// 1 when the extension of the name (ignoring case) is one that
// qx_morvatin_command opens, whether or not the file is there.
int32_t qx_morvatin_isopenable(const char* name);

// ---- The editor mode (qx_morvatinmain.cpp, qx_morvatintree.cpp) ----

// Runs the editor mode to its end. In a text console: the compiler shell's
// console entry and its result. Otherwise the command line's file opened by
// its extension (that result when nonzero), else a non-empty command line
// handed to the command shell (its result), else the menu bar, the project
// tree and the level editor's 3D view until "Exit" is confirmed; then the
// level editor lets go of everything, the start-up directory becomes
// current again and the options field is saved there as "morvatin.fld"
// (0, or -1 when it could not be written, the old file kept). When the
// menu bar cannot be made, or every turn runs short of memory before the
// user can be asked anything, 8 turns in a row, the mode ends without a
// question: a console line says why, the level editor writes recovery
// copies of the work (qx_baseed_recover) and lets go of it, and the result
// is -1 with the options not saved; no shortage leaves the mode.
int32_t qx_morvatin_main();
// 1 when the last run of the editor mode ended for want of memory (above),
// else 0: the program's end says it by its status. Not a script operation.
int32_t qx_morvatin_endedshort();
// Draws the project tree (unless the option morvatin_viewmode is 2); with
// redraw 1 the whole screen, cleared first: the menu bar, the tree and one
// frame of the level editor's 3D view.
// Outside the mode (no tree window, no menu bar) only the 3D view is drawn.
void qx_morvatin_display(int32_t redraw);
// Handles the mouse press just read on the tree and the 3D view: the 3D
// cursor, the tree window's gadgets, a section opened or closed, a row's
// action or context menu.
void qx_morvatin_treeclick();

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_morvatin_ginstall(qx_tkesclass* c);

// Script forms of the indexed plug-in operations: an index outside the list
// is reported through the script error report; then delete does nothing
// and the lookup gives null.
void qx_morvatin_scriptdeleteplugin(int32_t index);
qx_tkesclass* qx_morvatin_scriptgetindexedplugin(int32_t index);
template <> inline constexpr auto qx_kes_bindscript<qx_morvatin_deleteplugin> = &qx_morvatin_scriptdeleteplugin;
template <> inline constexpr auto qx_kes_bindscript<qx_morvatin_getindexedplugin> = &qx_morvatin_scriptgetindexedplugin;
// The script form of the editor mode gives the script 0 whatever the mode
// returned. The mode says every shortage of its commands and turns itself
// (and ends for them, its work kept, when they leave it no turn): they are
// not the script's error again when it returns, which would open the
// debugger, itself short of memory.
int32_t qx_morvatin_scriptmain();
template <> inline constexpr auto qx_kes_bindscript<qx_morvatin_main> = &qx_morvatin_scriptmain;
template <> inline constexpr bool qx_kes_bindsaysshortage<&qx_morvatin_scriptmain> = true;

// Registered by qx_morvatin_ginstall in this order. runkes writes the run's
// result registers back into its int, float and pointer arguments.
#define QX_MORVATIN_GFUNCS(X)                                                                                    \
  X(qx_morvatin_ginstall) X(qx_morvatin_install) X(qx_morvatin_uninstall) X(qx_morvatin_getname)                 \
  X(qx_morvatin_getversion) X(qx_morvatin_getstartupdirectory) X(qx_morvatin_getfilebufferpointer)               \
  X(qx_morvatin_getfilebuffersize) X(qx_morvatin_display) X(qx_morvatin_main) X(qx_morvatin_command)            \
  X(qx_morvatin_updateoption) X(qx_morvatin_option)                                                              \
  X(qx_morvatin_pluginload) X(qx_morvatin_pluginclose) X(qx_morvatin_pluginlaunch) X(qx_morvatin_insertplugin)   \
  X(qx_morvatin_deleteplugin) X(qx_morvatin_getnbplugin) X(qx_morvatin_getindexedplugin)                        \
  X(qx_morvatin_getnamedplugin) X(qx_morvatin_installeng3d) X(qx_morvatin_loadkes) X(qx_morvatin_runkes)         \
  X(qx_morvatin_extractfilevirtual) X(qx_morvatin_attachfilevirtual) X(qx_morvatin_packfile)                    \
  X(qx_morvatin_unpackfile) X(qx_morvatin_browsehelp)

// The copy of the embedded file image, which the engine's uninstall frees.
QX_KES_HOLDS(qx_morvatin_getfilebufferpointer, -1, -1, "qx_morvatin")
