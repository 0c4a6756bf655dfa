// qx_morvatin: the engine's main module. It brings the whole engine up and
// down in one call each, keeps the engine's name, version and start-up
// directory, the options field (the engine settings every module reads by
// key) and the list of script plug-ins.
//
// Calls: every engine module's install and uninstall, qx_sys (settings
// field, debug mode, log), qx_field (options), qx_file, qx_filevirtual and
// qx_filememory (the engine archive and the embedded file image), qx_screen
// (start-up mode), qx_bitmap (splash), qx_kes and the script tools (start-up
// and plug-in scripts), qx_winbox (console, splash text).
#pragma once

#include <cstdint>

// ---- Names and version ----

// The engine version, 5977: every chunk writer stores it in its VERS chunk,
// and the script class reader accepts no newer class version.
int32_t qx_morvatin_getversion();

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
