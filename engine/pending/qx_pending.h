// qx_pending: calls into modules that are not built yet.
//
// This is the one place where such calls are answered. Each entry keeps the
// real name and signature (declared in the header of the module it belongs
// to) and does the least its caller needs. A module that is built takes its
// entries out of qx_pending.cpp; when every module exists this pair is gone.
#pragma once

#include <cstdint>

// ---- qx_winbox (development tools): the tree selection, the help tree of
// the script editor and the script editor itself. Until they are built each
// answers through its hook (the hook slot of its name, or a callback named
// after it with "cb" appended) when one is registered, and otherwise closes
// as cancelled.
struct qx_ttexteditor;
// A modal choice in the tree; -1 when nothing was chosen, else the entry's
// index, its user value and its text written out (each when not null).
int32_t qx_winbox_treeselect(void* tree, const char* title, int32_t* user, char* text, int32_t x, int32_t y);
// The help tree of the engine's functions and of the project; null.
void* qx_winbox_texteditorcreatetreeselect(qx_ttexteditor* document);
// Runs the script editor on *document until the user leaves it.
void qx_winbox_texteditor(const char* title, qx_ttexteditor** document, int32_t x, int32_t y, int32_t w, int32_t h,
                          int32_t flags);

// ---- qx_baseed (level editor): the names of the 36 render types, long and
// short. The importers resolve channel shader names with them.
// The long (or short) name of a type 0..35 into destination; empty outside.
void qx_baseed_getindexedrendername(int32_t type, char* destination);
void qx_baseed_getindexedrendershortname(int32_t type, char* destination);
// The lowest type whose long (or short) name equals the text, case of A-Z
// ignored; -1 when none.
int32_t qx_baseed_getrendernameindex(const char* name);
int32_t qx_baseed_getrendershortnameindex(const char* name);

// ---- qx_morvatin (the editor's main window): one frame of the editor's
// screen.
// With 1, one frame of the edited level's view (pipeline with flags 0,
// sound, the view installed, drawn and uninstalled); the project tree is
// not drawn.
void qx_morvatin_display(int32_t view);

