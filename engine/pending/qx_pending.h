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

// ---- qx_morvatin (the editor's render options): the 3D pipeline as the
// settings field's "render_" options describe it.
// Installs the pipeline with those options and the flags or-ed in. Flag 64
// (the 3D plug-in) is dropped: no hardware plug-in exists, the software
// rasteriser draws.
void qx_morvatin_installeng3d(int32_t flags);

// ---- qx_morvatin (the tool dialogs): the help browser over the help file
// found along the help paths. Opens nothing meanwhile; 0.
int32_t qx_morvatin_browsehelp();

