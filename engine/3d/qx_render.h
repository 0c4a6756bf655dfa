// qx_render: the software rasteriser's core. It turns each channel of each
// queued pipeline face into RGB565 pixels of the back buffer through one of
// 36 face fillers, testing and writing a 32-bit depth buffer; it supplies the
// pipeline's software frame hooks and builds the software textures of the
// material lists loaded into the renderer.
//
// The pipeline (qx_eng3d) owns the state record, the scanline table and the
// shader table; this module owns the depth buffer and the span list, which
// the pipeline has allocated at install and freed at uninstall. Every filler
// draws a face as a fan of triangles around its first corner, row by row,
// each row's pixels clipped against the depth buffer before any shading.
//
// Everything runs on the thread that renders the frame; no filler is
// re-entrant.
#pragma once

#include <cstdint>

#include "qx_eng3d.h"

// ---- Records ----

// A software texture, one per material slot, owned by the slot between the
// load and the release of its list.
struct qx_trendertexture {
  int32_t format;      // 0 palettised 256 x 256, 3 RGB565 512 x 512, 4 ARGB4444 512 x 512
  qx_tbitmap* bitmap;  // the converted texture, owned by the record
};

// A visible run of a scanline, both ends inclusive.
struct qx_trenderspan {
  int32_t start;
  int32_t end;
};

enum : int32_t {
  QX_RENDER_ZEMPTY = -1,  // the cleared depth, 0xFFFFFFFF: farther than anything drawn
};

// ---- Shader table ----

// Fills the 36 slots for the pipeline flag word: wireframe (0x2 without 0x4)
// puts the wire filler everywhere, no texture (0x4) routes the textured
// shaders to the untextured fillers.
void qx_render_fillshadertable(uint32_t flags, qx_trenderfiller table[QX_ENG3D_SHADERCOUNT]);
// The filler of a slot in the table the flag word gives, for tests and tools.
qx_trenderfiller qx_render_getfiller(uint32_t flags, int32_t shader);

// ---- Dispatch, depth buffer and spans ----

// The software draw hook: draws one channel of the face through the shader
// table. Nothing for a channel above 0 in single-channel mode, for a shader
// number above 35, or while the buffers are not allocated.
int32_t qx_render_drawface(qx_teng3dface* face, int32_t channel);
// Clips pixels x0..x1 of row y against the depth buffer (depth 512 / w,
// stepped from w0 toward w1) and stores the visible runs in the span list;
// the number of runs. The write form stores the depth of every visible pixel.
int32_t qx_render_zspanwrite(int32_t x0, float w0, int32_t x1, float w1, int32_t y);
int32_t qx_render_zspantest(int32_t x0, float w0, int32_t x1, float w1, int32_t y);
// Sized by the pipeline's clip box and the screen at the moment of the call;
// nothing is allocated while the plug-in bit 0x40 is set.
void qx_render_allocbuffers();
void qx_render_freebuffers();
void qx_render_clearzbuffer();
// The buffers, null while not allocated; the depth buffer is screen width x
// screen height entries, the span list one record per clip-box column.
// 1 when the fillers can draw: both buffers allocated, and the pipeline's
// back buffer, screen size, clip box and scanline table still those they
// were allocated for.
int32_t qx_render_isready();
uint32_t* qx_render_getzbuffer();
const qx_trenderspan* qx_render_getspanlist();
// The colour dither: [plane][row][column], plane 0 red and blue, 1 green.
extern const int32_t qx_render_colordither[2][4][4];

// ---- Untextured fillers ----

#define QX_RENDER_UNTEXTURED(X)                                                                                   \
  X(null) X(wire) X(flat) X(flattrans) X(flatadd) X(flatsub) X(flatmul) X(gour) X(gourtrans) X(gouradd)          \
  X(goursub) X(gourmul)
#define QX_RENDER_DECLAREFILLER(name) int32_t qx_render_fill##name(qx_teng3dface* face, int32_t channel);
QX_RENDER_UNTEXTURED(QX_RENDER_DECLAREFILLER)
#undef QX_RENDER_DECLAREFILLER

// ---- Frame hooks and software textures ----

void qx_render_starthook();
void qx_render_stophook();
// Paints the clip box with the pipeline's background colour.
void qx_render_clearscreen();
// The profiler's overlay in debug mode, the profiling frame closed, the back
// buffer presented.
void qx_render_flush();
// Gives every slot its software texture (none in wireframe or no-texture
// mode, nor for a slot whose texture cannot be converted).
void qx_render_loadmaterials(int32_t count, qx_tmaterial3d* slots);
// Frees every slot's software texture and clears the slot's pointer.
void qx_render_unloadmaterials(int32_t count, qx_tmaterial3d* slots);

// Of the material module: a new bitmap, owned by the caller, holding the
// slot's texture converted to the format (0 palettised, 3 RGB565, 4 ARGB
// 4:4:4:4) at size x size texels; null when the slot has no bitmap.
qx_tbitmap* qx_material3d_getcachedtexture(qx_tmaterial3d* slot, int32_t format, int32_t size);
// Of the material module: hands a material list to the renderer (the
// plug-in, or the software texture loader) and keeps it as the renderer's
// current material list until the unload, which releases the textures and
// clears the current list.
void qx_material3d_render3dloadmaterial(int32_t count, qx_tmaterial3d* slots);
void qx_material3d_render3dunloadmaterial(int32_t count, qx_tmaterial3d* slots);
// Slot `index` of the current material list; null outside it.
qx_tmaterial3d* qx_material3d_getrendermaterial(int32_t index);

// ---- Software immediate-mode hooks ----
// What the pipeline's face sender calls, one face at a time, while the flag
// 0x80 is set.

void qx_render_setshader(qx_tmaterial3d* material, int32_t alpha, int32_t shader, int32_t faceflag);
void qx_render_begin3d(int32_t count);
void qx_render_vertex3d(float x, float y, float z, float r, float g, float b, float u, float v);
void qx_render_end3d();

// ---- Module ----

// Engine start-up and shut-down: start-up forgets no buffer that is held;
// shut-down frees both buffers.
void qx_render_install();
void qx_render_uninstall();
int32_t qx_render_ginstall(qx_tkesclass* c);

// Registered by qx_render_ginstall in this order.
#define QX_RENDER_GFUNCS(X) X(qx_render_ginstall) X(qx_render_install) X(qx_render_uninstall)
