// qx_material3d: materials, the textures of the 3D engine.
//
// A material (qx_tmaterial3d, declared with the pipeline records in
// qx_eng3d.h) is a bitmap with its texture-animation settings and the handle
// under which a renderer holds its converted form. The same record is a
// scene's material slot and a cell of a world's material list. This module
// owns the record's lifecycle and its MATE chunk, prepares bitmaps as
// textures, converts them into the renderer's texture kinds, hands material
// lists to the renderer, and keeps the two texture caches (cache files TXCH
// in a directory, and textures already made in this run) and the material
// dialog.
//
// Sources:
//   qx_material3d.cpp       records, MATE, preparation, conversion, hand-over,
//                           arrays, the set of live records and the bindings
//   qx_material3dcache.cpp  texture caches, animation settings, the dialog
//
// Calls: qx_bitmap, qx_file, qx_filechunck, qx_field and qx_sys (settings),
// qx_winbox (console, dialog), qx_render (the software texture loader),
// qx_driver (the 3D plug-in), and the image editor.
//
// Texture kinds made from a bitmap, each a new unpacked bitmap of size x
// size: 0 palettised 8-bit; 1 and 2 4x4-block compression without and with
// alpha, held as a one-row 8-bit bitmap whose width is the byte size of the
// blocks; 3 RGB565; 4 ARGB 4:4:4:4; 5 24-bit; 6 32-bit; 7 32-bit with each
// pixel's bytes rotated (a, r, g, b read as r, g, b, a) then 4:4:4:4; 8 the
// rotated 32-bit picture. Kinds 0 to 4 are the ones the cache files hold.
//
// Single-threaded: the caches are module state and nothing is re-entrant.
#pragma once

#include <cstdint>

#include "qx_eng3d.h"
#include "qx_kestraits.h"
#include "qx_types.h"

struct qx_tbitmap;

// ---- Module ----

void qx_material3d_install();
// Frees the memory cache and forgets the cache directory.
void qx_material3d_uninstall();
int32_t qx_material3d_ginstall(qx_tkesclass* c);

// ---- Records ----

void* qx_material3d_getparentclass(qx_tmaterial3d* material);
void qx_material3d_setparentclass(qx_tmaterial3d* material, void* owner, qx_tdestroycallback destroy);
// A zeroed record (next-frame link -1).
qx_tmaterial3d* qx_material3d_new();
// A material holding the bitmap of an .lmd file, prepared; null when the
// file does not load.
qx_tmaterial3d* qx_material3d_create(const char* name);
// Calls the owner's destroy callback, frees the bitmap and the record.
void qx_material3d_free(qx_tmaterial3d* material);
// Whether a material this module made starts at the address and is not freed.
bool qx_material3d_islive(const void* address);
// At install, from the engine's module list: the query that names a
// material (or a cell of a script's array) as the holder of its bitmap.
void qx_material3d_register();
// True for a record this module made and has not freed (not a cell of an
// array): one that may be freed on its own.
bool qx_material3d_isrecord(const qx_tmaterial3d* material);
// Every field but the owner link, with a copy of the bitmap; null for null.
qx_tmaterial3d* qx_material3d_copy(qx_tmaterial3d* material);
// Prepares a bitmap as a texture: squared to its larger side, resampled to
// a power of two from 32 to 2048, then packed as the settings key
// "importer_texturecompression" asks (rgb, paletted, qxtc, dct; any other
// value leaves it as it is). Pack modes 5, 6 and 7 are kept.
void qx_material3d_checkbitmap(qx_tbitmap* bitmap);
qx_tbitmap* qx_material3d_getbitmap(qx_tmaterial3d* material);
// The material takes the bitmap (the previous one is not freed) and the
// bitmap is prepared.
void qx_material3d_setbitmap(qx_tmaterial3d* material, qx_tbitmap* bitmap);
int32_t qx_material3d_gethandle3dindex(qx_tmaterial3d* material);
void qx_material3d_sethandle3dindex(qx_tmaterial3d* material, int32_t index);
void* qx_material3d_gethandle3d(qx_tmaterial3d* material);
// A null handle leaves the render handle as it is.
void qx_material3d_sethandle3d(qx_tmaterial3d* material, void* handle);

// ---- MATE chunks ----

// The MATE chunk from position start: VERS, LMND (the bitmap), PMAT (kind,
// flags, speed, block size x, block size y). Null without MATE, VERS or
// LMND; a missing PMAT warns and leaves the five fields 0.
qx_tmaterial3d* qx_material3d_loadchunck(int32_t handle, int32_t limit, int32_t start);
qx_tmaterial3d* qx_material3d_load(const char* name);
// Writes the MATE chunk (the bitmap prepared first; a null material an
// empty chunk) and returns its length.
int32_t qx_material3d_savechunck(qx_tmaterial3d* material, int32_t handle);
// Replaces the file with the MATE chunk: 0, or -1 with the old file kept and
// the console told which file and why.
int32_t qx_material3d_save(qx_tmaterial3d* material, const char* name);

// ---- Renderer ----

// Hands the list to the renderer, which keeps it as its current material
// list: to the 3D plug-in when one is active, else to the software loader,
// which takes its textures from the caches below.
void qx_material3d_render3dloadmaterial(int32_t count, qx_tmaterial3d* slots);
// Takes the list back from the renderer and forgets it.
void qx_material3d_render3dunloadmaterial(int32_t count, qx_tmaterial3d* slots);
// A new bitmap of the kind (0..8) at size x size made from the bitmap, or
// from the material's bitmap when none is given; the caller owns it. Null
// without a source, for size < 1, a size whose picture would not fit 2 GiB,
// or another kind.
qx_tbitmap* qx_material3d_generatetexture(qx_tmaterial3d* material, qx_tbitmap* bitmap, int32_t kind, int32_t size);

// ---- Texture caches (qx_material3dcache.cpp) ----
// The cache file of a bitmap is the cache directory, "/", the bitmap's name
// and ".txc". A bitmap name that could leave the directory (a separator, a
// drive colon, "..", a leading dot, a control character) or is empty never
// becomes a path: its textures are made afresh.

// 1 when the bitmap has alpha: the memory cache's word, else the cache
// file's ALPH, else the fast test of the bitmap.
int32_t qx_material3d_iscachedtexturealpha(qx_tmaterial3d* material);
// The memory cache's largest size asked for the kind, else the SIZE of the
// cache file's first BTCH, else the bitmap's width.
int32_t qx_material3d_getcachedtexturesize(qx_tmaterial3d* material, int32_t kind);
// A new bitmap of the kind and size (the caller owns it), from the memory
// cache, the cache file, or made afresh; a cache file that lacks it is
// rewritten with every enabled kind at every size. Null without a bitmap.
qx_tbitmap* qx_material3d_getcachedtexture(qx_tmaterial3d* material, int32_t kind, int32_t size);
// The same with the two bytes of every 16-bit pixel swapped (kinds 3, 4, 7).
qx_tbitmap* qx_material3d_getcachedtextureinvert(qx_tmaterial3d* material, int32_t kind, int32_t size);
// The cache directory (512 bytes, empty: no cache files).
char* qx_material3d_getcachedtexturedirectory();
// Sets the directory (511 characters kept) and enables kinds 0 to 4.
void qx_material3d_setcachedtexturedirectory(const char* directory);
// Whether cache files hold kind 0..4; 0 for other kinds.
int32_t qx_material3d_getcachedtexturetypedirectorymask(int32_t kind);
void qx_material3d_setcachedtexturedirectorymask(int32_t kind, int32_t flag);
int32_t qx_material3d_iscachedtexturememory();
// Switches the memory cache on (nonzero) or off, emptying it either way.
void qx_material3d_setcachedtexturememory(int32_t flag);

// ---- Texture animation settings (qx_material3dcache.cpp) ----
// Kinds: 0 none, 1 block, 2 scroll, 3 wave, 4 texture sequence. A null
// material does nothing and answers 0.

void qx_material3d_disableanimation(qx_tmaterial3d* material);
int32_t qx_material3d_isanimationenabled(qx_tmaterial3d* material);
void qx_material3d_setanimationtypeblock(qx_tmaterial3d* material);
int32_t qx_material3d_isanimationtypeblock(qx_tmaterial3d* material);
void qx_material3d_setanimationtypescroll(qx_tmaterial3d* material);
int32_t qx_material3d_isanimationtypescroll(qx_tmaterial3d* material);
void qx_material3d_setanimationtypewave(qx_tmaterial3d* material);
int32_t qx_material3d_isanimationtypewave(qx_tmaterial3d* material);
void qx_material3d_setanimationtypetexture(qx_tmaterial3d* material);
int32_t qx_material3d_isanimationtypetexture(qx_tmaterial3d* material);
int32_t qx_material3d_getanimationspeed(qx_tmaterial3d* material);
// Clamped to 0..65535.
void qx_material3d_setanimationspeed(qx_tmaterial3d* material, int32_t speed);
void qx_material3d_getanimationsize(qx_tmaterial3d* material, int32_t* x, int32_t* y);
// Each clamped to 0..7.
void qx_material3d_setanimationsize(qx_tmaterial3d* material, int32_t x, int32_t y);
// 1 when mipmapping is on (flag bit 0 clear).
int32_t qx_material3d_getmipmap(qx_tmaterial3d* material);
void qx_material3d_setmipmap(qx_tmaterial3d* material, int32_t on);
int32_t qx_material3d_isdynamic(qx_tmaterial3d* material);
void qx_material3d_setdynamic(qx_tmaterial3d* material, int32_t on);
// The modal "Material property" dialog over the animation settings, with a
// button that runs the image editor on the material's bitmap.
void qx_material3d_edit(qx_tmaterial3d* material);

// ---- Material arrays ----
// A (count, cells) pair of records held by its owner (a scene's slots, a
// world's list). Inserting and freeing first release every cell's script
// wrapper (its destroy callback called, the link cleared), since the cells
// move.

qx_tbitmap* qx_material3d_arraygetbitmap(int32_t count, qx_tmaterial3d* cells, int32_t index);
qx_tmaterial3d* qx_material3d_arraygetmaterial(int32_t count, qx_tmaterial3d* cells, int32_t index);
// The index of the cell, 0 when it is none of them.
int32_t qx_material3d_arraygetmaterialindex(int32_t count, qx_tmaterial3d* cells, qx_tmaterial3d* material);
// Appends a cell holding the bitmap, prepared.
void qx_material3d_arrayinsert(int32_t* count, qx_tmaterial3d** cells, qx_tbitmap* bitmap);
// Appends a cell holding a reference bitmap over memory the caller keeps:
// 256 x 128 at 16 bits on the 65,536-byte picture (neither copied nor
// owned), with its own palette block whose ARGB half is copied from the
// 1,024 bytes given. The record is not prepared: resampling would free the
// picture it does not own.
void qx_material3d_arrayinsertreference(int32_t* count, qx_tmaterial3d** cells, const char* name,
                                        const uint8_t* palette, uint8_t* picture);
// Frees the cells (not their bitmaps); count 0 and cells null after.
void qx_material3d_arrayfree(int32_t* count, qx_tmaterial3d** cells);
// Frees each cell's reference bitmap record and palette (not the picture),
// then the cells.
void qx_material3d_arrayfreereference(int32_t* count, qx_tmaterial3d** cells);

// ---- Script forms ----
// The array operations from scripts: an array is accepted only as the
// module made it for scripts (cells null with count 0 to start one, else
// cells of an array the module holds, the count no more than it knows);
// the reference's palette and picture must lie whole in the script arena.
qx_addr32 qx_material3d_scriptarraygetbitmap(int32_t count, const void* cells, int32_t index);
qx_addr32 qx_material3d_scriptarraygetmaterial(int32_t count, const void* cells, int32_t index);
int32_t qx_material3d_scriptarraygetmaterialindex(int32_t count, const void* cells, qx_tmaterial3d* material);
void qx_material3d_scriptarrayinsert(int32_t* count, void** cells, qx_tbitmap* bitmap);
void qx_material3d_scriptarrayinsertreference(int32_t* count, void** cells, const char* name, const uint8_t* palette,
                                              uint8_t* picture);
void qx_material3d_scriptarrayfree(int32_t* count, void** cells);
void qx_material3d_scriptarrayfreereference(int32_t* count, void** cells);
// The hand-over from scripts: the list must be an array the module holds
// for scripts, or one live record for a count of 1.
void qx_material3d_scriptrender3dloadmaterial(int32_t count, const void* slots);
void qx_material3d_scriptrender3dunloadmaterial(int32_t count, const void* slots);
template <> inline constexpr auto qx_kes_bindscript<qx_material3d_arraygetbitmap> =
    &qx_material3d_scriptarraygetbitmap;
template <> inline constexpr int32_t qx_kes_bindresult<qx_material3d_scriptarraygetbitmap> = QX_KES_VOID;
template <> inline constexpr auto qx_kes_bindscript<qx_material3d_arraygetmaterial> =
    &qx_material3d_scriptarraygetmaterial;
template <> inline constexpr int32_t qx_kes_bindresult<qx_material3d_scriptarraygetmaterial> = QX_KES_VOID;
template <> inline constexpr auto qx_kes_bindscript<qx_material3d_arraygetmaterialindex> =
    &qx_material3d_scriptarraygetmaterialindex;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_material3d_scriptarraygetmaterialindex> = 0;
template <> inline constexpr auto qx_kes_bindscript<qx_material3d_arrayinsert> = &qx_material3d_scriptarrayinsert;
template <> inline constexpr auto qx_kes_bindscript<qx_material3d_arrayinsertreference> =
    &qx_material3d_scriptarrayinsertreference;
template <> inline constexpr auto qx_kes_bindscript<qx_material3d_arrayfree> = &qx_material3d_scriptarrayfree;
template <> inline constexpr auto qx_kes_bindscript<qx_material3d_arrayfreereference> =
    &qx_material3d_scriptarrayfreereference;
template <> inline constexpr auto qx_kes_bindscript<qx_material3d_render3dloadmaterial> =
    &qx_material3d_scriptrender3dloadmaterial;
template <> inline constexpr auto qx_kes_bindscript<qx_material3d_render3dunloadmaterial> =
    &qx_material3d_scriptrender3dunloadmaterial;
// A render handle from a script is taken only while the 3D plug-in renders:
// then it is the plug-in's own value, which the engine never follows. The
// software rasteriser's handle is a texture record the engine frees at the
// release of the list, so a script may not set one (reported).
void qx_material3d_scriptsethandle3d(qx_tmaterial3d* material, void* handle);
template <> inline constexpr auto qx_kes_bindscript<qx_material3d_sethandle3d> = &qx_material3d_scriptsethandle3d;
// Reported only when both the material and the bitmap are missing.
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_material3d_generatetexture> = 0;
// Free takes a null material itself; the handle's index needs a material
// (reported) and the handle setter a handle.
template <> inline constexpr bool qx_kes_bindnullok<qx_material3d_free> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_material3d_savechunck> = true;
// A save refused for a null material answers its failure.
template <> inline constexpr int32_t qx_kes_bindfailure<qx_material3d_save> = -1;
qx_tbitmap* qx_material3d_scriptgeneratetexture(qx_tmaterial3d* material, qx_tbitmap* bitmap, int32_t kind,
                                                int32_t size);
template <> inline constexpr auto qx_kes_bindscript<qx_material3d_generatetexture> =
    &qx_material3d_scriptgeneratetexture;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_material3d_scriptgeneratetexture> = 0;

// Registered by qx_material3d_ginstall in this order; pointer results as
// void functions, the others as int functions.
#define QX_MATERIAL3D_GFUNCS(X)                                                                                  \
  X(qx_material3d_ginstall) X(qx_material3d_getparentclass) X(qx_material3d_setparentclass)                      \
  X(qx_material3d_new) X(qx_material3d_create) X(qx_material3d_load) X(qx_material3d_loadchunck)                 \
  X(qx_material3d_save) X(qx_material3d_savechunck) X(qx_material3d_free) X(qx_material3d_copy)                  \
  X(qx_material3d_checkbitmap) X(qx_material3d_getbitmap) X(qx_material3d_setbitmap)                             \
  X(qx_material3d_gethandle3dindex) X(qx_material3d_sethandle3dindex) X(qx_material3d_gethandle3d)               \
  X(qx_material3d_sethandle3d) X(qx_material3d_render3dloadmaterial) X(qx_material3d_render3dunloadmaterial)     \
  X(qx_material3d_generatetexture) X(qx_material3d_iscachedtexturealpha)                                        \
  X(qx_material3d_getcachedtexturesize) X(qx_material3d_getcachedtexture)                                       \
  X(qx_material3d_getcachedtextureinvert) X(qx_material3d_getcachedtexturedirectory)                            \
  X(qx_material3d_setcachedtexturedirectory) X(qx_material3d_getcachedtexturetypedirectorymask)                 \
  X(qx_material3d_setcachedtexturedirectorymask) X(qx_material3d_iscachedtexturememory)                         \
  X(qx_material3d_setcachedtexturememory) X(qx_material3d_disableanimation)                                     \
  X(qx_material3d_isanimationenabled) X(qx_material3d_setanimationtypeblock)                                    \
  X(qx_material3d_isanimationtypeblock) X(qx_material3d_setanimationtypescroll)                                 \
  X(qx_material3d_isanimationtypescroll) X(qx_material3d_setanimationtypewave)                                  \
  X(qx_material3d_isanimationtypewave) X(qx_material3d_setanimationtypetexture)                                 \
  X(qx_material3d_isanimationtypetexture) X(qx_material3d_getanimationspeed)                                    \
  X(qx_material3d_setanimationspeed) X(qx_material3d_getanimationsize) X(qx_material3d_setanimationsize)         \
  X(qx_material3d_getmipmap) X(qx_material3d_setmipmap) X(qx_material3d_isdynamic) X(qx_material3d_setdynamic)   \
  X(qx_material3d_edit) X(qx_material3d_arraygetbitmap) X(qx_material3d_arraygetmaterial)                       \
  X(qx_material3d_arraygetmaterialindex) X(qx_material3d_arrayinsert) X(qx_material3d_arrayinsertreference)     \
  X(qx_material3d_arrayfree) X(qx_material3d_arrayfreereference)

// A level's material is freed by its level; a bitmap taken by a material
// is held by nothing else (qx_hold.h).
template <> inline constexpr uint32_t qx_kes_bindfrees<qx_material3d_free> = 0x1;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_material3d_setbitmap> = 0x2;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_material3d_scriptarrayinsert> = 0x4;

// A script's read of the file that fails says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_material3d_load> = {
    .name = 0, .content = "damaged or not a material file"};

// A parent value is kept and handed back, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_material3d_setparentclass, 1, qx_kes_kept())
// What the script forms touch (qx_kestraits.h): an array's cells and a
// hand-over's list the module looks up among those it holds for scripts
// (and its live records) before it follows them; a reference's palette,
// 1,024 bytes, and picture, 256 x 256 bytes the material keeps; a render
// handle is the plug-in's own value, kept.
#define QX_MATERIAL3D_OWNED(X, fn, n) X(fn, n, qx_kes_owned("qx_material3d"))
#define QX_MATERIAL3D_TOUCHES(X)                                                                                  \
  QX_MATERIAL3D_OWNED(X, qx_material3d_scriptarraygetbitmap, 1) QX_MATERIAL3D_OWNED(X, qx_material3d_scriptarraygetmaterial, 1) \
  QX_MATERIAL3D_OWNED(X, qx_material3d_scriptarraygetmaterialindex, 1)                                           \
  QX_MATERIAL3D_OWNED(X, qx_material3d_scriptarrayinsert, 1) QX_MATERIAL3D_OWNED(X, qx_material3d_scriptarrayinsertreference, 1) \
  X(qx_material3d_scriptarrayinsertreference, 3, qx_kes_fixed(1024))                                             \
  X(qx_material3d_scriptarrayinsertreference, 4, qx_kes_fixed(65536).writes())                                   \
  QX_MATERIAL3D_OWNED(X, qx_material3d_scriptarrayfree, 1) QX_MATERIAL3D_OWNED(X, qx_material3d_scriptarrayfreereference, 1) \
  QX_MATERIAL3D_OWNED(X, qx_material3d_scriptrender3dloadmaterial, 1)                                            \
  QX_MATERIAL3D_OWNED(X, qx_material3d_scriptrender3dunloadmaterial, 1) X(qx_material3d_scriptsethandle3d, 1, qx_kes_kept())
QX_MATERIAL3D_TOUCHES(QX_KES_TOUCH)
#undef QX_MATERIAL3D_OWNED
