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

// A row: the filler's name (qx_render_fill<name>), its blend (null draws
// nothing, wire outlines) and its shading (flat colour bytes or Gouraud).
#define QX_RENDER_UNTEXTURED(X)                                                                                   \
  X(null, null, flat) X(wire, wire, flat) X(flat, opaque, flat) X(flattrans, trans, flat) X(flatadd, add, flat)  \
  X(flatsub, sub, flat) X(flatmul, mul, flat) X(gour, opaque, gour) X(gourtrans, trans, gour)                    \
  X(gouradd, add, gour) X(goursub, sub, gour) X(gourmul, mul, gour)
#define QX_RENDER_DECLAREFILLER(name, ...) int32_t qx_render_fill##name(qx_teng3dface* face, int32_t channel);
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

// The textures come from the material module's caches
// (qx_material3d_getcachedtexture), which the loader asks for each slot.

// ---- Software immediate-mode hooks (qx_renderimmediate.cpp) ----
// What the pipeline's face sender calls, one face at a time, while the flag
// 0x80 is set. Under the wire shader (1) they draw depth-tested lines between
// successive vertices and close the outline; from shader 2 up each fan
// triangle is walked into the scanline table and its rows kept here, and
// nothing is drawn; shader 0 ignores the vertices.

// A vertex as the hooks receive it: x, y back-buffer pixels, z the depth
// divisor, r, g, b 0..255, u, v texture coordinates; kept unconverted.
struct qx_trendervertex {
  float x, y, z, r, g, b, u, v;
};

// The immediate mode's state, zero at program start; written by the hooks.
struct qx_trenderimmediate {
  qx_tmaterial3d* material;  // material slot of the face's channel 0
  int32_t alpha;             // colour byte 0 of the face's channel 0
  int32_t shader;            // 0 vertices ignored, 1 line mode, 2 and up triangle walk
  int32_t rowmin;            // first scanline row of the last walked triangle
  int32_t rowmax;            // the row after its last one
  int32_t count;             // vertices received since the begin hook
  qx_trendervertex first;
  qx_trendervertex previous;
};
extern qx_trenderimmediate qx_render_immediate;

void qx_render_setshader(qx_tmaterial3d* material, int32_t alpha, int32_t shader, int32_t faceflag);
void qx_render_begin3d(int32_t count);
void qx_render_vertex3d(float x, float y, float z, float r, float g, float b, float u, float v);
void qx_render_end3d();
// One depth-tested line (depth 512 / z) in one RGB565 colour. Ends past the
// clip box's right or bottom edge draw on its last column or row; points
// left of or above the clip box are skipped. Nothing while the buffers are
// not ready.
void qx_render_zline(float x0, float y0, float z0, float x1, float y1, float z1, int32_t r, int32_t g, int32_t b);

// ---- Global-state fillers (qx_renderfill.cpp, qx_rendertex.cpp) ----
// The fill stage of the main fillers taken apart from their edge walks: each
// fills rows rowmin .. rowmax - 1 of the scanline table as the immediate
// mode's last triangle walk left them, taking the material, the alpha and
// the flat colour (first, truncated) from qx_render_immediate. Each row is
// drawn exactly as the main twin of the same name (qx_render_fill<name>)
// draws that row; flat and map colours are not reduced to bytes, Gouraud
// colour pairs hold the colour itself times 65536 w. No shader table holds
// them. Rows outside the clip box or the scanline table, and rows reaching
// past the clip box's left or right edge, are skipped whole; nothing is
// drawn while the buffers are not ready, nor by a map member whose material
// has no usable texture.
using qx_trenderimmfiller = void (*)();

// Which main entries have a global-state twin, by the blend of an untextured
// row (all but the wire filler) or the rows of a textured one (those reading
// the drawn channel's own coordinates: the map and Gouraud-textured
// families).
#define QX_RENDER_IMMTWIN_null(...) __VA_ARGS__
#define QX_RENDER_IMMTWIN_wire(...)
#define QX_RENDER_IMMTWIN_opaque(...) __VA_ARGS__
#define QX_RENDER_IMMTWIN_trans(...) __VA_ARGS__
#define QX_RENDER_IMMTWIN_add(...) __VA_ARGS__
#define QX_RENDER_IMMTWIN_sub(...) __VA_ARGS__
#define QX_RENDER_IMMTWIN_mul(...) __VA_ARGS__
#define QX_RENDER_IMMTWIN_own(...) __VA_ARGS__
#define QX_RENDER_IMMTWIN_envbump(...)
#define QX_RENDER_IMMTWIN_parallax(...)

#define QX_RENDER_DECLAREIMMFILLER(name, blend, ...) QX_RENDER_IMMTWIN_##blend(void qx_render_immfill##name();)
QX_RENDER_UNTEXTURED(QX_RENDER_DECLAREIMMFILLER)
#undef QX_RENDER_DECLAREIMMFILLER

// ---- Script immediate mode (qx_renderscript.cpp, qx_renderprim.cpp) ----
// Scripts build single polygons: a camera, up to four channel entries, then
// begin, vertex (each followed by its channels' texture coordinates), end.
// The vertices wait in the pipeline's staging buffer; end transforms, clips
// and projects them into one face of the pipeline's pools and queues it.

// Coordinate modes of qx_render_begin.
enum : int32_t {
  QX_RENDER_SCREEN = 0,  // x, y in 1/256 of the clip box, z a depth
  QX_RENDER_WORLD = 1,   // world, faces turned away dropped
  QX_RENDER_WORLD2 = 2,  // world, both sides kept (and every unknown mode)
  QX_RENDER_CAMERA = 3,  // already in the camera's axes
};

// The module state, zero at program start.
struct qx_trenderscript {
  int32_t mode;
  float position[3];      // the camera
  qx_tmatrix matrix;      // view = matrix (v - position)
  int32_t channel[4][6];  // material index, alpha, red, green, blue, shader
  int32_t cursor;         // the channel the next mapchannel fills
  int32_t channelcount;   // channels of the polygon being built
};
extern qx_trenderscript qx_render_script;

// A null matrix keeps the previous one; the position is set in any case.
void qx_render_camera(float x, float y, float z, qx_tmatrix* matrix);
// A channel outside 0..3 is ignored.
void qx_render_shader(int32_t channel, int32_t material, int32_t alpha, int32_t red, int32_t green, int32_t blue,
                      int32_t shader);
void qx_render_begin(int32_t mode);
// Ignored once 256 vertices are staged.
void qx_render_vertex(float x, float y, float z, float red, float green, float blue);
// Writes only for channels 0..3 of a staged vertex; the channel count still
// rises (to 4 at most).
void qx_render_mapchannel(float u, float v);
void qx_render_end();
void qx_render_abort();

void qx_render_line2d(float x1, float y1, float z1, float x2, float y2, float z2);
void qx_render_line3d(float x1, float y1, float z1, float x2, float y2, float z2);
void qx_render_sprite(float x, float y, float z, float width, float height);
// count x count polygons, count raised to 3 below 3.
void qx_render_sphere(float x, float y, float z, float radius, int32_t count);
void qx_render_box(float x, float y, float z, float hw, float hh, float hd);

// The slot of a material index in the renderer's current material list
// (the list last loaded into the renderer, until it is unloaded), null
// outside it.
qx_tmaterial3d* qx_render_getmaterialslot(int32_t index);
void qx_render_setmateriallist(int32_t count, qx_tmaterial3d* slots);
void qx_render_forgetmateriallist(const qx_tmaterial3d* slots);


// ---- Module ----

// Engine start-up and shut-down: start-up forgets no buffer that is held;
// shut-down frees both buffers.
void qx_render_install();
void qx_render_uninstall();
int32_t qx_render_ginstall(qx_tkesclass* c);

// Registered by qx_render_ginstall in this order.
#define QX_RENDER_GFUNCS(X)                                                                                     \
  X(qx_render_ginstall) X(qx_render_install) X(qx_render_uninstall) X(qx_render_camera) X(qx_render_shader)       \
  X(qx_render_begin) X(qx_render_vertex) X(qx_render_mapchannel) X(qx_render_end) X(qx_render_abort)               \
  X(qx_render_line2d) X(qx_render_line3d) X(qx_render_sprite) X(qx_render_sphere) X(qx_render_box)
