// qx_pending: calls into modules that are not built yet.
//
// This is the one place where such calls are answered. Each entry keeps the
// real name and signature (declared in the header of the module it belongs
// to) and does the least its caller needs. A module that is built takes its
// entries out of qx_pending.cpp; when every module exists this pair is gone.
#pragma once

#include <cstdint>

// ---- qx_winbox (development tools): the property field editor window.
// Runs the modal "Field editor" titled as given on the field (help tree and
// position as the toolkit takes them) and returns the field as edited.
struct qx_tfield;
qx_tfield* qx_winbox_field(qx_tfield* field, const char* title, void* helptree, int32_t x, int32_t y);

// ---- qx_baseed (level editor): the names of the 36 render types, long and
// short. The importers resolve channel shader names with them.
// The long (or short) name of a type 0..35 into destination; empty outside.
void qx_baseed_getindexedrendername(int32_t type, char* destination);
void qx_baseed_getindexedrendershortname(int32_t type, char* destination);
// The lowest type whose long (or short) name equals the text, case of A-Z
// ignored; -1 when none.
int32_t qx_baseed_getrendernameindex(const char* name);
int32_t qx_baseed_getrendershortnameindex(const char* name);

// ---- qx_baseed (level editor): the set-up and release of its module
// state at engine install and uninstall.
void qx_baseed_install();
void qx_baseed_uninstall();

// ---- qx_baseed (level editor): the world builder's view sets the editor's
// mode to 1 while it is installed and back to 0 when it is removed.
void qx_baseed_seteditmode(int32_t mode);

// ---- qx_baseed (level editor): what the level database asks of it while
// it runs a level.
// The level editor's mode: 0 the game runs, 1 editing, 2 a test run.
int32_t qx_baseed_geteditmode();
