// qx_pending: calls into modules that are not built yet.
//
// This is the one place where such calls are answered. Each entry keeps the
// real name and signature (declared in the header of the module it belongs
// to) and does the least its caller needs. A module that is built takes its
// entries out of qx_pending.cpp; when every module exists this pair is gone.
#pragma once

#include <cstdint>

// ---- qx_eng3d (3D maths): the engine's table sine.
// The float sine of (angle AND 8191) in 1/8192 turn, as the 8192-entry table
// holds it: sin(2 pi i / 8192) rounded to six decimal places.
float qx_eng3d_getfsin(int32_t angle);

// ---- qx_eng3d (3D pipeline): the debug overlay.
// Prints one line on the 3D debug overlay in an RGB565 colour and moves the
// overlay's line down by 12 pixels.
void qx_eng3d_print(const char* text, int32_t colour);
// The angle 0..8191 (before reduction -1024..7168) of the vector (a, b),
// measured from the first axis toward the second; (0, 0) gives 2048.
int32_t qx_eng3d_getargument(float a, float b);

// ---- qx_eng3d (3D maths): the importers' welding size.
// Clamps the size to 0..256, keeps it and writes 256 times it (its integer
// part, in decimal) under the settings key "importer_weldingsize".
void qx_eng3d_setweldingsize(float size);
// The size the settings key holds (0 when absent), set again through the
// setter, which writes the key back.
float qx_eng3d_getweldingsize();

// ---- qx_winbox (development tools): the property field editor window.
// Runs the modal "Field editor" titled as given on the field (help tree and
// position as the toolkit takes them) and returns the field as edited.
struct qx_tfield;
qx_tfield* qx_winbox_field(qx_tfield* field, const char* title, void* helptree, int32_t x, int32_t y);

// ---- qx_render (software rasteriser), qx_baseed (level editor), qx_wbuilder
// (world builder), qx_groundgenerator (terrain generator): the set-up and
// release of their module state at engine install and uninstall.
void qx_render_install();
void qx_render_uninstall();
void qx_baseed_install();
void qx_baseed_uninstall();
void qx_wbuilder_install();
void qx_wbuilder_uninstall();
void qx_groundgenerator_install();
void qx_groundgenerator_uninstall();
