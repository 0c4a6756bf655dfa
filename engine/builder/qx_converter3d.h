// qx_converter3d: the exchange-text scene formats, read into a scene
// description and converted, or written from a scene.
//
// AXA is the engine's own scene script: one call-like command a line, each
// feeding one operation of the description (read and written). Wavefront
// OBJ is read and written as a subset (groups, vertices, texture
// coordinates, faces and material names; all else from a companion AXA
// script named after the whole OBJ file name plus ".axa"). RTG is read only.
// Lines are read with the script compiler's line reader and split with its
// field splitter; keywords ignore the case of A to Z.
//
// Every reader takes its file whole into memory first, checks every count
// and index it reads, and drops what it cannot place; a missing or empty
// file gives nothing, silently. Writers replace a file only once the new one
// is complete.
//
// Sources:
//   qx_converter3daxa.cpp  AXA reading and writing; the script bindings
//   qx_converter3dobj.cpp  OBJ reading and writing
//   qx_converter3drtg.cpp  RTG reading
//
// Calls: qx_importer3d, qx_kescompiler (lines and fields), qx_file,
// qx_filememory, qx_str, qx_scn3d, qx_obj3d, qx_material3d, qx_bitmap,
// qx_winbox (console), the level editor's render names.
#pragma once

#include <cstdint>

struct qx_timporter3d;
struct qx_timporter3doperations;
struct qx_tscn3d;

// The description an AXA script fills (created by its first axa_start
// line); null for a missing or empty file or one without axa_start. Target
// files that are absolute or climb out with ".." are dropped with a
// console line: a script names where its results go beside it.
qx_timporter3d* qx_converter3d_preimportaxa(const char* file);
// The same through the operations given, each command one call of them.
qx_timporter3d* qx_converter3d_readaxa(const char* file, const qx_timporter3doperations* operations);
// The script read and converted; the scene is the caller's.
qx_tscn3d* qx_converter3d_importaxa(const char* file);
// Writes the scene as an AXA script: 0. When the file cannot be written the
// old one stays and the console is told which file and why: -1; -1 and
// nothing written without a scene.
int32_t qx_converter3d_exportaxa(qx_tscn3d* scene, const char* file);
// The description an OBJ file (and its companion script, when there is
// one) fills, not converted; null for a missing or empty file.
qx_timporter3d* qx_converter3d_readobj(const char* file);
// An OBJ file converted (with its companion script when there is one).
qx_tscn3d* qx_converter3d_importobj(const char* file);
// Writes the scene as an OBJ file, with exportaxa's results.
int32_t qx_converter3d_exportobj(qx_tscn3d* scene, const char* file);
// An RTG file converted.
qx_tscn3d* qx_converter3d_importrtg(const char* file);

// The numbers of OBJ and RTG files: C float syntax (exponents included),
// correctly rounded, whatever the locale; a text that is no number reads 0.
float qx_converter3d_readfloat(const char* text);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_converter3d_ginstall(qx_tkesclass* c);

// Registered by qx_converter3d_ginstall in this order.
#define QX_CONVERTER3D_GFUNCS(X)                                                                                   \
  X(qx_converter3d_ginstall) X(qx_converter3d_preimportaxa) X(qx_converter3d_importaxa)                            \
  X(qx_converter3d_exportaxa) X(qx_converter3d_importobj) X(qx_converter3d_exportobj) X(qx_converter3d_importrtg)
// An export refused for a null scene answers its failure.
template <> inline constexpr int32_t qx_kes_bindfailure<qx_converter3d_exportaxa> = -1;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_converter3d_exportobj> = -1;

// A script's read of the file that fails says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_converter3d_preimportaxa> = {
    .name = 0, .content = "damaged or not an AXA scene"};
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_converter3d_importaxa> = {
    .name = 0, .content = "damaged or not an AXA scene"};
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_converter3d_importobj> = {
    .name = 0, .content = "damaged or not an OBJ scene"};
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_converter3d_importrtg> = {
    .name = 0, .content = "damaged or not an RTG scene"};
