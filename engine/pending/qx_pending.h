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

// ---- qx_baseed (level editor), qx_wbuilder (world builder),
// qx_groundgenerator (terrain generator): the set-up and release of their
// module state at engine install and uninstall.
void qx_baseed_install();
void qx_baseed_uninstall();
void qx_wbuilder_install();
void qx_wbuilder_uninstall();
void qx_groundgenerator_install();
void qx_groundgenerator_uninstall();
