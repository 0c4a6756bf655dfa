// qx_eng3d: the 3D pipeline's maths and view.
//
// Angles are 32-bit integers, 8192 units per turn, reduced with the mask
// 0x1FFF before every table look-up. Matrices are applied as rows times a
// column vector; qx_eng3d_mulmatrix (first, second, out) gives second times
// first. Camera space: x right, y down, z forward, near plane z = 1; a camera
// point lands at x / (z * factor) + centre x, likewise for y.
//
// Sources, one part of the module each:
//   qx_eng3dmath.cpp     arc-sine, arc-cosine, roots, units (the tables and the
//                        table trigonometry: core/qx_trigtable.h)
//   qx_eng3dmatrix.cpp   3 x 3 and 4 x 4 matrices, projections, camera helpers
//   qx_eng3dquatern.cpp  animation keys and quaternions
//   qx_eng3dvector.cpp   vector geometry, distances, projections, spline
//   qx_eng3dpoints.cpp   point-array transforms and sphere culling
//   qx_eng3dview.cpp     the pipeline record's viewport and settings
//   qx_eng3ddraw.cpp     immediate drawing and the edge walker
//   qx_eng3dface.cpp     face preparation of scene objects (qx_obj3drec.h)
//   qx_eng3drenderface.cpp  render faces, boxes, spheres and sprites
//   qx_eng3dclip.cpp     the clippers both share
//   qx_eng3dlineface.cpp a segment against the faces of an object
//   qx_eng3d.cpp         the script bindings
#pragma once

#include <cstdint>

#include "qx_kestraits.h"
#include "qx_list.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_memarray.h"
#include "qx_trigtable.h"
#include "qx_types.h"

// ---- Records ----

// 3 x 3, row-major: m[0] m[1] m[2] is the first row.
struct qx_tmatrix {
  float m[9];
};

// 4 x 4, row-major; the rotation in the upper-left block, the position in
// the last row (m[12], m[13], m[14]).
struct qx_tmatrix4 {
  float m[16];
};

// An animation key: position and rotation quaternion (or, for tracks keyed
// by angles, the three angles in angle units in qx, qy, qz).
struct qx_tquatern {
  float px, py, pz;
  float spare;  // never read or written here
  float qx, qy, qz, qw;
};

// The parameter block of the point-array transforms, as scripts lay it out:
// thirteen 32-bit cells. Each array holds count float triples.
struct qx_tvertextransform {
  qx_addr32 source;       // input points or normals (morph3d: the output)
  qx_addr32 destination;  // camera-space output (morph3d: the first input)
  qx_addr32 screen;       // screen x, y, camera z (morph3d: the second input)
  qx_addr32 matrix;       // qx_tmatrix
  int32_t count;
  float tx, ty, tz;       // translation after the rotation
  float centrex, centrey; // added after the perspective divide
  uint32_t reserved;      // never read
  float morph;            // morph3d's factor
  float blend;            // the blend variants' factor
};
static_assert(sizeof(qx_tvertextransform) == 52);

// ---- Pipeline records ----

struct qx_tbitmap;

// A material: a texture of the 3D engine and the handle under which the
// renderer holds its converted form. Material lists are arrays of these.
struct qx_tmaterial3d {
  void* owner;                  // the script wrapper object, or null
  qx_tdestroycallback destroy;  // the owner's destroy callback
  int32_t animation;            // 0 none, 1 block, 2 scroll, 3 wave, 4 sequence
  int32_t flags;                // bit 0 mipmapping off, bit 1 dynamic
  int32_t handle3dindex;        // an index a renderer may keep
  void* handle3d;               // the plug-in's handle, or the software texture
  qx_tbitmap* bitmap;           // the source texture
  int32_t animationspeed;       // 0..65535
  int32_t blocksizex, blocksizey;  // 0..7
  int32_t nextframe;            // next slot of a sequence ring, -1 none
};

// A material a script hands over is accepted only while the material
// module holds it: a record it made and has not freed, or a cell of an array
// it holds for scripts (qx_material3d.cpp). Anything else reads as null,
// which the bindings report. The record's own pointers are followed and
// freed, so an address that merely lies in the arena is not enough.
qx_tmaterial3d* qx_material3d_scriptargument(int32_t n);
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tmaterial3d*, Name, false> {
  static constexpr int32_t kind = LIVE;
  static constexpr const char* module = "qx_material3d";
  qx_tmaterial3d* value = nullptr;
  uint32_t given = 0;
  void read(int32_t n) {
    given = word<qx_tmaterial3d>(n);
    value = qx_material3d_scriptargument(n);
  }
  qx_tmaterial3d* pass() { return value; }
  void back(int32_t) {}
};
}  // namespace qx_kesglue

// A pipeline point, a cell of the point pool. On the software road x and y
// are screen pixels, w = 1 / z of the camera depth, and r, g, b, u[c], v[c]
// hold their value times 65536 times w, so that they interpolate linearly on
// the screen. With a plug-in projecting itself they hold camera-space x, y, z
// and the plain values.
struct qx_teng3dpoint {
  float x, y, w;
  float r, g, b;                // lit colour 0..255, times 65536 w
  float u[4], v[4];             // per channel, 256 units a texture repeat
  qx_teng3dpoint* next;         // the next corner in fan order
};

// A pipeline face, a cell of the face pool. Only channels below channelcount
// have their shader, colour and material filled.
struct qx_teng3dface {
  uint32_t flags;               // bit 0 goes to the plug-in shader hook
  uint16_t pointcount;          // corners in the chain from first
  uint16_t channelcount;        // 1..4, drawn in order
  uint8_t shader[4];            // shader number per channel
  uint8_t colour[4][4];         // per channel: alpha, red, green, blue
  qx_tmaterial3d* material[4];  // per channel, null for none
  qx_teng3dpoint* first;
  qx_teng3dface* next;          // the pipeline's own link
};

// A face filler: draws one channel of a face; the result carries nothing.
using qx_trenderfiller = int32_t (*)(qx_teng3dface* face, int32_t channel);

enum : int32_t {
  QX_ENG3D_SHADERCOUNT = 36,    // shader numbers 0..35
  QX_ENG3D_SCANLINESTRIDE = 20, // floats per row of the scanline table
};

// Where the pipeline's faces and frames go: the software rasteriser or the
// driver's 3D plug-in. Every slot is set at install.
struct qx_teng3dhooks {
  void (*start)();
  int32_t (*draw)(qx_teng3dface* face, int32_t channel);
  void (*stop)();
  void (*shader)(qx_tmaterial3d* material, int32_t alpha, int32_t shader, int32_t faceflag);
  void (*begin)(int32_t count);
  void (*vertex)(float x, float y, float z, float r, float g, float b, float u, float v);
  void (*end)();
  void (*flush)();
  void (*clearscreen)();
};

constexpr int32_t QX_ENG3D_NBBUCKET = 32767;
constexpr int32_t QX_ENG3D_WORKPOINTS = 262;  // 256 vertices and 6 that clipping adds
constexpr int32_t QX_ENG3D_MINFACES = 4358;
constexpr int32_t QX_ENG3D_MAXFACES = 1048576;

// The pipeline state. One instance, qx_eng3d_state.
struct qx_teng3d {
  int32_t installed;
  uint32_t flags;         // 0x1: the clip box is not empty
  float weldingsize;      // the importers' welding distance
  int32_t clipxmin;
  float fclipxmin;
  int32_t clipxmax;       // inclusive
  float fclipxmax1;       // clip x max + 1
  int32_t clipymin;
  float fclipymin;
  int32_t clipymax;       // inclusive
  float fclipymax1;       // clip y max + 1
  int32_t farz;
  float ffarz;
  float centrex, centrey;
  int32_t linepixels;     // screen width
  int32_t fov;            // angle units
  float factor;           // 2 tan(fov / 2) / clip height
  int32_t bucketshift;
  int32_t printline;      // y of the next debug overlay line
  // Read by the software rasteriser; set at install.
  uint16_t* backbuffer = nullptr;  // RGB565, taken at install
  int32_t linebytes = 0;           // screen width x 2
  float* scanlines = nullptr;      // rows of QX_ENG3D_SCANLINESTRIDE floats, one per scanline
  int32_t scanlinerows = 0;        // rows allocated in scanlines
  int32_t backgroundcolor[3] = {};  // red, green, blue, 0..255
  qx_trenderfiller shadertable[QX_ENG3D_SHADERCOUNT] = {};
  // Installation (qx_eng3dpipe.cpp).
  int32_t framedepth = 0;  // open frames
  int32_t screenx = 0, screeny = 0;  // the screen size at install
  int32_t screenlost = 0;  // 1 once the screen mode changed under the install
  qx_teng3dhooks hooks = {};
  qx_addr32 scriptshadertable = 0;  // the shader table as function ids, for scripts
  // The frame (qx_eng3dframe.cpp).
  qx_teng3dface* passlist[3] = {};
  int32_t bucketmin = 0x3FFFFFFF, bucketmax = -0x40000000;  // the used range; this is empty
  qx_teng3dface** buckets = nullptr;  // QX_ENG3D_NBBUCKET heads
  int32_t queued = 0;  // faces queued since the last drain
  qx_tmemarray* pointpool = nullptr;  // cells of one qx_teng3dpoint
  int32_t pointoverflow = 0;
  qx_tmemarray* facepool = nullptr;  // cells of one qx_teng3dface
  int32_t faceoverflow = 0;
  // Staging and clipping.
  int32_t staged = 0;  // vertices in the staging buffer
  qx_teng3dpoint worka[QX_ENG3D_WORKPOINTS] = {};
  qx_teng3dpoint workb[QX_ENG3D_WORKPOINTS] = {};
  // The staging buffer of render faces and script polygons, apart from the
  // work polygons so that the staged vertices outlive the clipping.
  qx_teng3dpoint staging[QX_ENG3D_WORKPOINTS] = {};
};
extern qx_teng3d qx_eng3d_state;

// A depth-sorted list of script nodes: per bucket index the nodes stored
// there, handed to the callback while the frame closes. The registry holds
// every list, newest first.
struct qx_tzlist {
  int32_t min;          // lowest index used since the last clear; empty 0x3FFFFFFF
  int32_t max;          // highest; empty -0x40000000
  qx_tlistnode** heads;  // QX_ENG3D_NBBUCKET chains
  qx_addr32 callback;   // a function id of kind QX_ENG3D_ZLISTKIND, or 0
  qx_tzlist* next;      // registry link
  bool kept;            // script nodes kept since the last clear (marked kept, qx_owner.h)
};
// The kind under which depth-sorted list callbacks, void (qx_tlistnode*),
// sit in the script machine's function table.
constexpr int32_t QX_ENG3D_ZLISTKIND = 0x3D;
typedef void (*qx_teng3dzlistcallback)(qx_tlistnode* head);

// ---- Tables (constant data, written at build time): qx_trigtable.h ----

// ---- Angles and scalar maths (qx_eng3dmath.cpp) ----

// 0..4096.
int32_t qx_eng3d_fastarccos(float v);
// -2048..2048.
int32_t qx_eng3d_fastarcsin(float v);
// Reduces both angles and raises the smaller by a turn when they lie more
// than half a turn apart, so that a blend takes the short way round.
void qx_eng3d_prepinterpolang(int32_t* first, int32_t* second);
// v modulo m with a 16-bit fraction of m: 0 <= result < m for positive m.
float qx_eng3d_fastmodulo(float v, float m);
// Coupled Newton iterations: 20 and 10 of them. No check of v.
float qx_eng3d_sqrt(float v);
float qx_eng3d_fastsqrt(float v);
float qx_eng3d_fabsolute(float v);
int32_t qx_eng3d_iabsolute(int32_t v);
float qx_eng3d_angtodeg(int32_t angle);
int32_t qx_eng3d_degtoang(float degrees);
float qx_eng3d_angtorad(int32_t angle);
int32_t qx_eng3d_radtoang(float radians);
float qx_eng3d_degtorad(float degrees);
float qx_eng3d_radtodeg(float radians);
int32_t qx_eng3d_convertanimationtofps(int32_t v);
int32_t qx_eng3d_convertfpstoanimation(int32_t v);

// ---- Installation (qx_eng3dpipe.cpp) ----
// Flag bits: 0x1 clip box not empty; 0x2 wireframe; 0x4 no texture; 0x8
// single channel; 0x10 high-quality textures; 0x20 the texture loader
// shrinks each material bitmap once its texture is built; 0x40 3D plug-in;
// 0x80 the plug-in projects points itself; 0x100 the plug-in has a depth
// buffer; 0x200 the plug-in keeps static geometry. The caller passes 0x2,
// 0x4, 0x8, 0x10, 0x20 and 0x40; the others are computed.

// Installs (uninstalling first when installed). The face pools hold
// nbfaces faces, 4358 to 1048576, and three points per face.
void qx_eng3d_install(int32_t flags, int32_t nbfaces);
// Nothing when not installed.
void qx_eng3d_uninstall();
// Installed software pipelines outside wireframe mode only: all 36 slots
// the wire filler, or the table of the installed mode again.
void qx_eng3d_switchtowireframe();
void qx_eng3d_switchtozbuffer();
int32_t qx_eng3d_getflag();
// The 36 fillers by shader number.
qx_trenderfiller* qx_eng3d_getrenderfunction();
// 2: faces of the shader are depth-sorted and drawn far to near; 0: drawn
// the moment they are queued. 0 for numbers outside 0..35.
int32_t qx_eng3d_getsortflag(int32_t shader);
// 1 when the frame may draw: installed, and the screen mode the same as at
// install. The first call that meets another mode says so on the console;
// nothing is drawn from then until the next install.
int32_t qx_eng3d_isdrawable();

// ---- The frame (qx_eng3dframe.cpp) ----
// Every operation does nothing before install; all but flush also nothing
// after a screen mode change under the install (qx_eng3d_isdrawable).

// Opens a frame; nested calls only count.
void qx_eng3d_begin3d();
// Hands a face of the face pool (with its points of the point pool) to the
// frame: drawn at once when its first shader is opaque, else sorted into
// bucket min(max(key, 1) >> shift, 32766).
void qx_eng3d_insertfacezbucket(qx_teng3dface* face, int32_t key);
// Draws and frees the pass lists.
void qx_eng3d_update3d();
// Closes a frame; the outermost close draws the buckets far to near.
void qx_eng3d_end3d();
// Draws one channel of a face at once; the face stays the caller's.
void qx_eng3d_draw3d(qx_teng3dface* face, int32_t channel);
// The face-pool cell at that address, or null.
qx_teng3dface* qx_eng3d_findface(const void* address);
void qx_eng3d_flush();
// Clears the depth buffer (software only) and the clip box.
void qx_eng3d_clearscreen();
// Each value limited to 0..255.
void qx_eng3d_setbackgroundcolor(int32_t red, int32_t green, int32_t blue);
void qx_eng3d_getbackgroundcolor(int32_t* red, int32_t* green, int32_t* blue);

// ---- Depth-sorted lists (qx_eng3dzlist.cpp) ----
// Null lists do nothing (getters answer 0, get null); indices outside
// 0..32766 are ignored by add and answer null from get.

qx_tzlist* qx_eng3d_newzlist();
void qx_eng3d_freezlist(qx_tzlist* list);
void qx_eng3d_clearzlist(qx_tzlist* list);
int32_t qx_eng3d_getzlistmin(qx_tzlist* list);
int32_t qx_eng3d_getzlistmax(qx_tzlist* list);
void qx_eng3d_addzlistobject(qx_tzlist* list, int32_t index, qx_tlistnode* node);
qx_tlistnode* qx_eng3d_getzlistobject(qx_tzlist* list, int32_t index);
// callback: a function id of kind QX_ENG3D_ZLISTKIND (resolved when called;
// any other id is never called), or 0.
void qx_eng3d_setzlistcallback(qx_tzlist* list, qx_addr32 callback);
// The registered list at that address, or null.
qx_tzlist* qx_eng3d_findzlist(const void* address);
// Newest first; null after the last.
qx_tzlist* qx_eng3d_firstzlist();

// ---- Viewport, clipping and settings (qx_eng3dview.cpp) ----

void qx_eng3d_setclipping(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t farz);
int32_t qx_eng3d_getclippingxmin();
int32_t qx_eng3d_getclippingxmax();
int32_t qx_eng3d_getclippingymin();
int32_t qx_eng3d_getclippingymax();
int32_t qx_eng3d_getclippingzmax();
// Field of view in angle units, limited to 256..3000.
void qx_eng3d_setfov(int32_t angle);
int32_t qx_eng3d_getfov();
// The projection factor.
float qx_eng3d_getgenericfov();
// Screen pixels to render coordinates (0..256 across the screen) and back.
float qx_eng3d_convertscreentorenderx(float x);
float qx_eng3d_convertscreentorendery(float y);
float qx_eng3d_convertrendertoscreenx(float x);
float qx_eng3d_convertrendertoscreeny(float y);
// Limits the size to 0..256, keeps it and writes 256 times it (its integer
// part, in decimal) under the settings key "importer_weldingsize".
void qx_eng3d_setweldingsize(float size);
// The size the settings key holds (0 when absent), set again through the
// setter, which writes the key back.
float qx_eng3d_getweldingsize();

// ---- Matrices (qx_eng3dmatrix.cpp) ----
// Operations do nothing when the matrix they write is null; getters answer 0.

qx_tmatrix* qx_eng3d_newmatrix();
void qx_eng3d_freematrix(qx_tmatrix* m);
void qx_eng3d_matrixsetidentity(qx_tmatrix* m);
float qx_eng3d_matrixgetcell(qx_tmatrix* m, int32_t index);
void qx_eng3d_matrixsetcell(qx_tmatrix* m, int32_t index, float value);
void qx_eng3d_matrixcopy(qx_tmatrix* source, qx_tmatrix* destination);
// out = second x first (first applied first). out may be either input.
inline void qx_eng3d_mulmatrix(qx_tmatrix* first, qx_tmatrix* second, qx_tmatrix* out);
// out = m x R(angle).
void qx_eng3d_rotatexmatrix(qx_tmatrix* m, qx_tmatrix* out, int32_t angle);
void qx_eng3d_rotateymatrix(qx_tmatrix* m, qx_tmatrix* out, int32_t angle);
void qx_eng3d_rotatezmatrix(qx_tmatrix* m, qx_tmatrix* out, int32_t angle);
// xzy = Rx(ax) Rz(az) Ry(4096 - ay); yzx = Ry(ay) Rz(az) Rx(ax);
// zxy = Ry(ay) Rx(ax) Rz(az).
void qx_eng3d_angletomatrixxzy(qx_tmatrix* m, int32_t ax, int32_t ay, int32_t az);
void qx_eng3d_angletomatrixyzx(qx_tmatrix* m, int32_t ax, int32_t ay, int32_t az);
void qx_eng3d_angletomatrixzxy(qx_tmatrix* m, int32_t ax, int32_t ay, int32_t az);
void qx_eng3d_matrixtoanglexzy(qx_tmatrix* m, int32_t* ax, int32_t* ay, int32_t* az);
void qx_eng3d_matrixtoangleyzx(qx_tmatrix* m, int32_t* ax, int32_t* ay, int32_t* az);
void qx_eng3d_matrixtoanglezxy(qx_tmatrix* m, int32_t* ax, int32_t* ay, int32_t* az);
void qx_eng3d_setmatrixscale(qx_tmatrix* m, float sx, float sy, float sz);
void qx_eng3d_transposmatrix(qx_tmatrix* m);
// A singular matrix becomes the identity.
void qx_eng3d_invertmatrix(qx_tmatrix* m);
void qx_eng3d_transform3d(qx_tmatrix* m, float x, float y, float z, float* ox, float* oy, float* oz);
// Transform, then divide x and y by w = max(z, 1) x factor; no centre added.
void qx_eng3d_transform2d(qx_tmatrix* m, float x, float y, float z, float* sx, float* sy, float* sz, float* w);
void qx_eng3d_convert2d(float* x, float* y, float z);
void qx_eng3d_invertconvert2d(float* x, float* y, float z);
void qx_eng3d_convert3dtoscreen2d(float cx, float cy, float cz, qx_tmatrix* m, float* x, float* y, float* z);
// Rz(az) Ry(ay) Rx(ax) applied to the point (x first).
void qx_eng3d_rotatepoint3d(float x, float y, float z, int32_t ax, int32_t ay, int32_t az, float* ox, float* oy,
                            float* oz);
void qx_eng3d_fitpos(float x, float y, float z, int32_t ax, int32_t ay, int32_t az, float distance, float* ox,
                     float* oy, float* oz);
void qx_eng3d_invertcamera2d(float cx, float cy, float cz, int32_t ax, int32_t ay, int32_t az, float* sx, float* sy,
                             float* distance);

qx_tmatrix4* qx_eng3d_newmatrix4();
void qx_eng3d_freematrix4(qx_tmatrix4* m);
void qx_eng3d_matrix4setidentity(qx_tmatrix4* m);
float qx_eng3d_matrix4getcell(qx_tmatrix4* m, int32_t index);
void qx_eng3d_matrix4setcell(qx_tmatrix4* m, int32_t index, float value);
void qx_eng3d_matrix4copy(qx_tmatrix4* source, qx_tmatrix4* destination);
inline void qx_eng3d_mulmatrix4(qx_tmatrix4* first, qx_tmatrix4* second, qx_tmatrix4* out);
void qx_eng3d_rotatexmatrix4(qx_tmatrix4* m, qx_tmatrix4* out, int32_t angle);
void qx_eng3d_rotateymatrix4(qx_tmatrix4* m, qx_tmatrix4* out, int32_t angle);
void qx_eng3d_rotatezmatrix4(qx_tmatrix4* m, qx_tmatrix4* out, int32_t angle);
void qx_eng3d_translatematrix4(qx_tmatrix4* m, qx_tmatrix4* out, float x, float y, float z);
void qx_eng3d_setmatrix4pos(qx_tmatrix4* m, float x, float y, float z);
void qx_eng3d_getmatrix4pos(qx_tmatrix4* m, float* x, float* y, float* z);
void qx_eng3d_angletomatrix4xzy(qx_tmatrix4* m, int32_t ax, int32_t ay, int32_t az);
void qx_eng3d_angletomatrix4yzx(qx_tmatrix4* m, int32_t ax, int32_t ay, int32_t az);
void qx_eng3d_angletomatrix4zxy(qx_tmatrix4* m, int32_t ax, int32_t ay, int32_t az);
void qx_eng3d_matrix4toanglexzy(qx_tmatrix4* m, int32_t* ax, int32_t* ay, int32_t* az);
void qx_eng3d_matrix4toangleyzx(qx_tmatrix4* m, int32_t* ax, int32_t* ay, int32_t* az);
void qx_eng3d_matrix4toanglezxy(qx_tmatrix4* m, int32_t* ax, int32_t* ay, int32_t* az);
void qx_eng3d_setmatrix4scale(qx_tmatrix4* m, float sx, float sy, float sz);
void qx_eng3d_matrix4transform3d(qx_tmatrix4* m, float x, float y, float z, float* ox, float* oy, float* oz);
void qx_eng3d_matrix4transform2d(qx_tmatrix4* m, float x, float y, float z, float* sx, float* sy, float* sz,
                                 float* w);
void qx_eng3d_transposmatrix4(qx_tmatrix4* m);
void qx_eng3d_invertmatrix4(qx_tmatrix4* m);
void qx_eng3d_matrix4tomatrix(qx_tmatrix4* m4, float* x, float* y, float* z, qx_tmatrix* m);
void qx_eng3d_matrixtomatrix4(float x, float y, float z, qx_tmatrix* m, qx_tmatrix4* m4);

// ---- Quaternions (qx_eng3dquatern.cpp) ----
// Every operation does nothing when one of its pointers is null.

qx_tquatern* qx_eng3d_quaternnew();
void qx_eng3d_quaternfree(qx_tquatern* key);
void qx_eng3d_quaterngetpos(qx_tquatern* key, float* x, float* y, float* z);
void qx_eng3d_quaternsetpos(qx_tquatern* key, float x, float y, float z);
void qx_eng3d_quaterngetang(qx_tquatern* key, float* x, float* y, float* z, float* w);
void qx_eng3d_quaternsetang(qx_tquatern* key, float x, float y, float z, float w);
// Rotation of out = a times b (Hamilton product); positions untouched.
inline void qx_eng3d_mulquatern(qx_tquatern* a, qx_tquatern* b, qx_tquatern* out);
void qx_eng3d_interpolquatern(qx_tquatern* a, qx_tquatern* b, qx_tquatern* out, float t);
// Angle keys: writes the paired angles back into a and b.
void qx_eng3d_interpolquaternposang(qx_tquatern* a, qx_tquatern* b, qx_tquatern* out, float t);
inline void qx_eng3d_quaterntomatrix(qx_tquatern* key, qx_tmatrix* m);
void qx_eng3d_matrixtoquatern(qx_tmatrix* m, qx_tquatern* key);
void qx_eng3d_angletoquatern(qx_tquatern* key, int32_t ax, int32_t ay, int32_t az);
void qx_eng3d_quaterntomatrix4(qx_tquatern* key, qx_tmatrix4* m);
void qx_eng3d_matrix4toquatern(qx_tmatrix4* m, qx_tquatern* key);

// ---- Vector geometry (qx_eng3dvector.cpp) ----
// Distances and normalisation use the driver's fast square root.

void qx_eng3d_getangdelta(float x1, float y1, float z1, float x2, float y2, float z2, int32_t* pitch,
                          int32_t* heading);
void qx_eng3d_vectortoangle(float x1, float y1, float z1, float x2, float y2, float z2, int32_t* pitch,
                            int32_t* heading);
void qx_eng3d_normaltoangle(float nx, float ny, float nz, int32_t* first, int32_t angle, int32_t* second);
void qx_eng3d_getangletovector(int32_t pitch, int32_t heading, float* x, float* y, float* z);
void qx_eng3d_normalizevector(float* x, float* y, float* z);
// Samples 0..length - 1 of a cubic spline through (keys[i], values[i]).
void qx_eng3d_getspline(int32_t count, const int32_t* keys, const float* values, int32_t length, float* out);
float qx_eng3d_getgravity(float a, float b, int32_t* time, float c, int32_t step);
void qx_eng3d_getrebound(float* vx, float* vy, float* vz, float nx, float ny, float nz);
void qx_eng3d_facerefmap(float ex, float ey, float ez, float x1, float y1, float z1, float x2, float y2, float z2,
                         float x3, float y3, float z3, float* u1, float* v1, float* u2, float* v2, float* u3,
                         float* v3);
float qx_eng3d_getdistpoint(float x1, float y1, float z1, float x2, float y2, float z2);
float qx_eng3d_getdistpointline(float px, float py, float pz, float ax, float ay, float az, float bx, float by,
                                float bz);
float qx_eng3d_getdistpointsegment(float px, float py, float pz, float ax, float ay, float az, float bx, float by,
                                   float bz);
float qx_eng3d_getdistline(float a1x, float a1y, float a1z, float b1x, float b1y, float b1z, float a2x, float a2y,
                           float a2z, float b2x, float b2y, float b2z);
float qx_eng3d_getdistsegment(float a1x, float a1y, float a1z, float b1x, float b1y, float b1z, float a2x, float a2y,
                              float a2z, float b2x, float b2y, float b2z);
void qx_eng3d_projectpointtocamera3d(float cx, float cy, float cz, qx_tmatrix* m, float* x, float* y, float* z);
void qx_eng3d_projectpointtocamera2d(float cx, float cy, float cz, qx_tmatrix* m, float* x, float* y, float* z);
float qx_eng3d_projectpointtosegment(float* px, float* py, float* pz, float ax, float ay, float az, float bx,
                                     float by, float bz);
void qx_eng3d_projectpointtoplane(float* px, float* py, float* pz, float qx, float qy, float qz, float nx, float ny,
                                  float nz);
float qx_eng3d_projectlinetoplane(float ax, float ay, float az, float* px, float* py, float* pz, float qx, float qy,
                                  float qz, float nx, float ny, float nz);
void qx_eng3d_projectlinetoline(float a1x, float a1y, float a1z, float* b1x, float* b1y, float* b1z, float a2x,
                                float a2y, float a2z, float* b2x, float* b2y, float* b2z);
void qx_eng3d_projectsegmenttosegment(float a1x, float a1y, float a1z, float* b1x, float* b1y, float* b1z,
                                      float a2x, float a2y, float a2z, float* b2x, float* b2y, float* b2z);
void qx_eng3d_getcrossproduct(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                              float z3, float* nx, float* ny, float* nz);
float qx_eng3d_getscalarproduct(float x1, float y1, float z1, float x2, float y2, float z2);

// ---- Point-array transforms and sphere culling (qx_eng3dpoints.cpp) ----
// Each checks its arrays (count >= 0, count triples each, the matrix when
// used) against the script arena and does nothing when one fails; the work
// is the driver's kernel of the same name.

void qx_eng3d_rotatepts2d(qx_tvertextransform* t);
void qx_eng3d_rotateblendpts2d(qx_tvertextransform* t);
void qx_eng3d_rotatepts2dfix(qx_tvertextransform* t);
void qx_eng3d_rotateblendpts2dfix(qx_tvertextransform* t);
void qx_eng3d_rotatepts3d(qx_tvertextransform* t);
void qx_eng3d_rotatepts3dfix(qx_tvertextransform* t);
void qx_eng3d_rotateblendpts3d(qx_tvertextransform* t);
void qx_eng3d_rotateblendpts3dfix(qx_tvertextransform* t);
void qx_eng3d_rotatenorm3d(qx_tvertextransform* t);
void qx_eng3d_rotateblendnorm3d(qx_tvertextransform* t);
void qx_eng3d_morph3d(qx_tvertextransform* t);
// 0 not visible; 0x2000 visible; | 0x1000 crosses the near plane or
// reaches far z; | 0x400 may cross the left or right edge; | 0x800 the top
// or bottom edge. A null matrix is the identity.
int32_t qx_eng3d_checkspherevisibility(float cx, float cy, float cz, qx_tmatrix* m, float x, float y, float z,
                                       float radius);

// ---- Immediate drawing and the edge walker (qx_eng3ddraw.cpp) ----
// 2D positions are relative to the clip box's top-left corner; colours are
// RGB565. The 3D forms do nothing for a null matrix.

void qx_eng3d_drawpoint2d(float x, float y, int32_t colour);
void qx_eng3d_drawpoint3d(float cx, float cy, float cz, qx_tmatrix* m, float x, float y, float z, int32_t colour);
void qx_eng3d_drawline2d(float x1, float y1, float x2, float y2, int32_t colour);
void qx_eng3d_drawline3d(float cx, float cy, float cz, qx_tmatrix* m, float x1, float y1, float z1, float x2,
                         float y2, float z2, int32_t colour);
void qx_eng3d_drawsphere2d(float x, float y, float radius, int32_t colour);
void qx_eng3d_drawsphere3d(float cx, float cy, float cz, qx_tmatrix* m, float x, float y, float z, float radius,
                           int32_t colour);
void qx_eng3d_drawbox2d(float x, float y, float hw, float hh, int32_t colour);
void qx_eng3d_drawbox3d(float cx, float cy, float cz, qx_tmatrix* m, float x, float y, float z, float hx, float hy,
                        float hz, int32_t colour);
// Text of font 2 centred on (x, y), the font's pixels scaled by the colour.
void qx_eng3d_printfont2d(float x, float y, const char* text, int32_t colour);
void qx_eng3d_printfont3d(float cx, float cy, float cz, qx_tmatrix* m, float x, float y, float z, const char* text,
                          int32_t colour);
// The next line of the debug overlay.
void qx_eng3d_print(const char* text, int32_t colour);
// Spreads va (at row ya) toward vz (at row yz) over the rows between, at the
// stride, in the table; the lower row's end itself is not written. The
// number of rows written. The table must hold them: nothing is checked.
// Inline (qx_eng3dinline.h): every filler walks a few rows per edge and
// attribute, so the call would cost as much as the walk.
inline int32_t qx_eng3d_walkedge(float va, int32_t ya, float vz, int32_t yz, int32_t stride, float* table);

// ---- Render faces (qx_eng3drenderface.cpp) ----
// Up to 256 staged vertices rendered as one face: clipped, made of pool
// cells and queued into the frame. Staged vertices survive rendering until
// the next reset. Per channel (count 1..4, more are taken as 4): material
// index into the renderer's current material list, alpha, red, green, blue
// and shader. 3D render flags: 0x1 two-sided, 0x2 vertices already turned,
// only the camera position removed. Nothing without a matrix or arrays.

void qx_eng3d_resetrenderface();
// 1 while a face of that many vertices can still be queued in this frame; 0
// without a pipeline or a drawable clip box, or once the face pool or the
// point pool is full (noted, so that the next frame grows it). Stacks of
// faces (fog layers, sphere bands) stop there: every later face would be
// dropped.
int32_t qx_eng3d_canrenderface(int32_t vertices);
// u and v: four coordinates each, one per channel (null: zeros).
void qx_eng3d_insertrenderface3d(float x, float y, float z, float r, float g, float b, const float* u,
                                 const float* v);
void qx_eng3d_insertrenderface2d(float x, float y, float z, float r, float g, float b, const float* u,
                                 const float* v);
void qx_eng3d_insertrendersimpleface3d(float x, float y, float z, float r, float g, float b, float u, float v);
void qx_eng3d_insertrendersimpleface2d(float x, float y, float z, float r, float g, float b, float u, float v);
void qx_eng3d_renderface3d(int32_t count, float cx, float cy, float cz, qx_tmatrix* m, const int32_t* materials,
                           const int32_t* alphas, const int32_t* reds, const int32_t* greens, const int32_t* blues,
                           const int32_t* shaders, int32_t flags);
void qx_eng3d_rendersimpleface3d(float cx, float cy, float cz, qx_tmatrix* m, int32_t material, int32_t alpha,
                                 int32_t red, int32_t green, int32_t blue, int32_t shader, int32_t flags);
// Positions in render coordinates, 0..256 across the clip box.
void qx_eng3d_renderface2d(int32_t count, const int32_t* materials, const int32_t* alphas, const int32_t* reds,
                           const int32_t* greens, const int32_t* blues, const int32_t* shaders);
void qx_eng3d_rendersimpleface2d(int32_t material, int32_t alpha, int32_t red, int32_t green, int32_t blue,
                                 int32_t shader);
void qx_eng3d_rendersprite(int32_t material, float x, float y, float z, float w, float h, int32_t alpha,
                           int32_t red, int32_t green, int32_t blue, int32_t shader);
void qx_eng3d_drawbox(float cx, float cy, float cz, qx_tmatrix* m, float x, float y, float z, float hx, float hy,
                      float hz, int32_t material, int32_t shader, int32_t alpha, int32_t red, int32_t green,
                      int32_t blue);
// Band count at least 3.
void qx_eng3d_drawsphere(float cx, float cy, float cz, qx_tmatrix* m, float x, float y, float z, float radius,
                         int32_t bands, int32_t material, int32_t shader, int32_t alpha, int32_t red, int32_t green,
                         int32_t blue);

// ---- A segment against the faces of an object (qx_eng3dlineface.cpp) ----
struct qx_tobj3d;
// 1 or 2 (the side of the edges) when the segment a-b meets a face of the
// object, out unchanged; else 0 and out = the last plane crossing, or a.
int32_t qx_eng3d_projectlinetoface(float ax, float ay, float az, float bx, float by, float bz, float* x, float* y,
                                   float* z, qx_tobj3d* object, int32_t unused);

#include "qx_eng3dinline.h"


// ---- Script forms of the records ----
// A matrix, key or transform block from a script must lie whole in the
// arena, else it reads as null (reported where the argument is required);
// a depth-sorted list only when the registry holds one there, a face only
// when it is a cell of the face pool.
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tmatrix*, Name, false> : wholerecord<qx_tmatrix> {};
template <bool Name>
struct argument<qx_tmatrix4*, Name, false> : wholerecord<qx_tmatrix4> {};
template <bool Name>
struct argument<qx_tquatern*, Name, false> : wholerecord<qx_tquatern> {};
template <bool Name>
struct argument<qx_tvertextransform*, Name, false> : wholerecord<qx_tvertextransform> {};
template <bool Name>
struct argument<qx_tzlist*, Name, false> : liverecord<qx_tzlist, qx_eng3d_findzlist, "qx_eng3d"> {};
template <bool Name>
struct argument<qx_teng3dface*, Name, false> : liverecord<qx_teng3dface, qx_eng3d_findface, "qx_eng3d"> {};
}  // namespace qx_kesglue

// ---- Script operations ----

int32_t qx_eng3d_ginstall(qx_tkesclass* c);
// The shader table as 36 function ids in the script arena (0 before install).
qx_addr32 qx_eng3d_scriptgetrenderfunction();
// Only a channel below the face's channel count is drawn; others are reported.
void qx_eng3d_scriptdraw3d(qx_teng3dface* face, int32_t channel);
void qx_eng3d_scriptgetspline(int32_t count, const int32_t* keys, const float* values, int32_t length, float* out);

// Every pointer argument of these is required and reported when null.
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_matrixcopy> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_mulmatrix> = 7;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_rotatexmatrix> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_rotateymatrix> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_rotatezmatrix> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_matrix4copy> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_mulmatrix4> = 7;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_rotatexmatrix4> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_rotateymatrix4> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_rotatezmatrix4> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_translatematrix4> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_matrix4tomatrix> = 17;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_mulquatern> = 7;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_interpolquatern> = 7;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_interpolquaternposang> = 7;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_quaterntomatrix> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_matrixtoquatern> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_quaterntomatrix4> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_matrix4toquatern> = 3;
template <> inline constexpr auto qx_kes_bindscript<qx_eng3d_getspline> = &qx_eng3d_scriptgetspline;
template <> inline constexpr auto qx_kes_bindscript<qx_eng3d_getrenderfunction> = &qx_eng3d_scriptgetrenderfunction;
template <> inline constexpr int32_t qx_kes_bindresult<qx_eng3d_scriptgetrenderfunction> = QX_KES_VOID;
template <> inline constexpr auto qx_kes_bindscript<qx_eng3d_draw3d> = &qx_eng3d_scriptdraw3d;
// Render faces: a missing matrix or array is reported and nothing is drawn.
void qx_eng3d_scriptinsertrenderface(float x, float y, float z, float r, float g, float b, const float* u,
                                     const float* v);
void qx_eng3d_scriptrenderface3d(int32_t count, float cx, float cy, float cz, qx_tmatrix* m,
                                 const int32_t* materials, const int32_t* alphas, const int32_t* reds,
                                 const int32_t* greens, const int32_t* blues, const int32_t* shaders, int32_t flags);
void qx_eng3d_scriptrenderface2d(int32_t count, const int32_t* materials, const int32_t* alphas,
                                 const int32_t* reds, const int32_t* greens, const int32_t* blues,
                                 const int32_t* shaders);
// What they touch (qx_kestraits.h): a spline's count keys and values and
// length results; a face's four texture coordinates of each kind; a render
// face's channel arrays, a cell a channel (four at most).
#define QX_ENG3D_CHANNELTOUCH(X, fn, n) X(fn, n, qx_kes_count(0).most(4))
#define QX_ENG3D_TOUCHES(X)                                                                                       \
  X(qx_eng3d_scriptgetspline, 1, qx_kes_count(0)) X(qx_eng3d_scriptgetspline, 2, qx_kes_count(0))                 \
  X(qx_eng3d_scriptgetspline, 4, qx_kes_count(3).writes()) X(qx_eng3d_scriptinsertrenderface, 6, qx_kes_fixed(4))  \
  X(qx_eng3d_scriptinsertrenderface, 7, qx_kes_fixed(4)) QX_ENG3D_CHANNELTOUCH(X, qx_eng3d_scriptrenderface3d, 5)  \
  QX_ENG3D_CHANNELTOUCH(X, qx_eng3d_scriptrenderface3d, 6) QX_ENG3D_CHANNELTOUCH(X, qx_eng3d_scriptrenderface3d, 7) \
  QX_ENG3D_CHANNELTOUCH(X, qx_eng3d_scriptrenderface3d, 8) QX_ENG3D_CHANNELTOUCH(X, qx_eng3d_scriptrenderface3d, 9) \
  QX_ENG3D_CHANNELTOUCH(X, qx_eng3d_scriptrenderface3d, 10) QX_ENG3D_CHANNELTOUCH(X, qx_eng3d_scriptrenderface2d, 1) \
  QX_ENG3D_CHANNELTOUCH(X, qx_eng3d_scriptrenderface2d, 2) QX_ENG3D_CHANNELTOUCH(X, qx_eng3d_scriptrenderface2d, 3) \
  QX_ENG3D_CHANNELTOUCH(X, qx_eng3d_scriptrenderface2d, 4) QX_ENG3D_CHANNELTOUCH(X, qx_eng3d_scriptrenderface2d, 5) \
  QX_ENG3D_CHANNELTOUCH(X, qx_eng3d_scriptrenderface2d, 6)
QX_ENG3D_TOUCHES(QX_KES_TOUCH)
#undef QX_ENG3D_CHANNELTOUCH
// The spline's results are an array, not a float by reference.
template <> inline constexpr uint32_t qx_kes_bindarrays<qx_eng3d_scriptgetspline> = 1u << 4;
template <> inline constexpr auto qx_kes_bindscript<qx_eng3d_insertrenderface3d> = &qx_eng3d_scriptinsertrenderface;
template <> inline constexpr auto qx_kes_bindscript<qx_eng3d_insertrenderface2d> = &qx_eng3d_scriptinsertrenderface;
template <> inline constexpr auto qx_kes_bindscript<qx_eng3d_renderface3d> = &qx_eng3d_scriptrenderface3d;
template <> inline constexpr auto qx_kes_bindscript<qx_eng3d_renderface2d> = &qx_eng3d_scriptrenderface2d;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_rendersimpleface3d> = 8;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_drawbox> = 8;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_eng3d_drawsphere> = 8;

// Registered by qx_eng3d_ginstall in this order.
#define QX_ENG3D_GFUNCS(X)                                                                                          \
  X(qx_eng3d_ginstall) X(qx_eng3d_install) X(qx_eng3d_uninstall) X(qx_eng3d_switchtowireframe)                   \
  X(qx_eng3d_switchtozbuffer) X(qx_eng3d_getflag) X(qx_eng3d_getrenderfunction)                                     \
  X(qx_eng3d_begin3d) X(qx_eng3d_draw3d) X(qx_eng3d_update3d) X(qx_eng3d_end3d) X(qx_eng3d_flush)                   \
  X(qx_eng3d_getbackgroundcolor) X(qx_eng3d_setbackgroundcolor) X(qx_eng3d_clearscreen)                             \
  X(qx_eng3d_setclipping) X(qx_eng3d_getclippingxmin) X(qx_eng3d_getclippingxmax) X(qx_eng3d_getclippingymin)       \
  X(qx_eng3d_getclippingymax) X(qx_eng3d_getclippingzmax) X(qx_eng3d_convertscreentorenderx)                        \
  X(qx_eng3d_convertscreentorendery) X(qx_eng3d_convertrendertoscreenx) X(qx_eng3d_convertrendertoscreeny)          \
  X(qx_eng3d_getweldingsize) X(qx_eng3d_setweldingsize) X(qx_eng3d_getfov) X(qx_eng3d_setfov)                       \
  X(qx_eng3d_getgenericfov)                                                                                         \
  X(qx_eng3d_getarctan) X(qx_eng3d_getfcos) X(qx_eng3d_getfsin) X(qx_eng3d_getftan) X(qx_eng3d_fastarccos)          \
  X(qx_eng3d_fastarcsin) X(qx_eng3d_fastmodulo) X(qx_eng3d_sqrt) X(qx_eng3d_fastsqrt) X(qx_eng3d_fabsolute)         \
  X(qx_eng3d_iabsolute) X(qx_eng3d_angtodeg) X(qx_eng3d_degtoang) X(qx_eng3d_angtorad) X(qx_eng3d_radtoang)         \
  X(qx_eng3d_degtorad) X(qx_eng3d_radtodeg) X(qx_eng3d_convertanimationtofps) X(qx_eng3d_convertfpstoanimation)     \
  X(qx_eng3d_prepinterpolang) X(qx_eng3d_getargument)                                                               \
  X(qx_eng3d_newmatrix) X(qx_eng3d_freematrix) X(qx_eng3d_matrixsetidentity) X(qx_eng3d_matrixgetcell)              \
  X(qx_eng3d_matrixsetcell) X(qx_eng3d_matrixcopy) X(qx_eng3d_mulmatrix) X(qx_eng3d_rotatexmatrix)                  \
  X(qx_eng3d_rotateymatrix) X(qx_eng3d_rotatezmatrix) X(qx_eng3d_angletomatrixxzy) X(qx_eng3d_angletomatrixyzx)     \
  X(qx_eng3d_angletomatrixzxy) X(qx_eng3d_matrixtoanglexzy) X(qx_eng3d_matrixtoangleyzx)                            \
  X(qx_eng3d_matrixtoanglezxy) X(qx_eng3d_setmatrixscale) X(qx_eng3d_transposmatrix) X(qx_eng3d_invertmatrix)       \
  X(qx_eng3d_newmatrix4) X(qx_eng3d_freematrix4) X(qx_eng3d_matrix4setidentity) X(qx_eng3d_matrix4getcell)          \
  X(qx_eng3d_matrix4setcell) X(qx_eng3d_matrix4copy) X(qx_eng3d_mulmatrix4) X(qx_eng3d_rotatexmatrix4)              \
  X(qx_eng3d_rotateymatrix4) X(qx_eng3d_rotatezmatrix4) X(qx_eng3d_translatematrix4) X(qx_eng3d_setmatrix4pos)      \
  X(qx_eng3d_getmatrix4pos) X(qx_eng3d_angletomatrix4xzy) X(qx_eng3d_angletomatrix4yzx)                             \
  X(qx_eng3d_angletomatrix4zxy) X(qx_eng3d_matrix4toanglexzy) X(qx_eng3d_matrix4toangleyzx)                         \
  X(qx_eng3d_matrix4toanglezxy) X(qx_eng3d_setmatrix4scale) X(qx_eng3d_matrix4transform3d)                          \
  X(qx_eng3d_matrix4transform2d) X(qx_eng3d_transposmatrix4) X(qx_eng3d_invertmatrix4)                              \
  X(qx_eng3d_quaterntomatrix4) X(qx_eng3d_matrix4toquatern) X(qx_eng3d_matrix4tomatrix)                             \
  X(qx_eng3d_matrixtomatrix4) X(qx_eng3d_transform2d) X(qx_eng3d_transform3d) X(qx_eng3d_convert3dtoscreen2d)       \
  X(qx_eng3d_convert2d) X(qx_eng3d_invertconvert2d) X(qx_eng3d_invertcamera2d) X(qx_eng3d_fitpos)                   \
  X(qx_eng3d_rotatepoint3d)                                                                                         \
  X(qx_eng3d_quaternnew) X(qx_eng3d_quaternfree) X(qx_eng3d_quaterngetpos) X(qx_eng3d_quaternsetpos)                \
  X(qx_eng3d_quaterngetang) X(qx_eng3d_quaternsetang) X(qx_eng3d_mulquatern) X(qx_eng3d_interpolquatern)            \
  X(qx_eng3d_interpolquaternposang) X(qx_eng3d_quaterntomatrix) X(qx_eng3d_matrixtoquatern)                         \
  X(qx_eng3d_angletoquatern)                                                                                        \
  X(qx_eng3d_getangdelta) X(qx_eng3d_vectortoangle) X(qx_eng3d_normaltoangle) X(qx_eng3d_getangletovector)          \
  X(qx_eng3d_normalizevector) X(qx_eng3d_getspline) X(qx_eng3d_getgravity) X(qx_eng3d_getrebound)                   \
  X(qx_eng3d_facerefmap) X(qx_eng3d_getdistpoint) X(qx_eng3d_getdistpointline) X(qx_eng3d_getdistpointsegment)      \
  X(qx_eng3d_getdistline) X(qx_eng3d_getdistsegment) X(qx_eng3d_projectpointtocamera3d)                             \
  X(qx_eng3d_projectpointtocamera2d) X(qx_eng3d_projectpointtosegment) X(qx_eng3d_projectpointtoplane)              \
  X(qx_eng3d_projectlinetoplane) X(qx_eng3d_projectlinetoline) X(qx_eng3d_projectsegmenttosegment)                  \
  X(qx_eng3d_projectlinetoface)                                                                                     \
  X(qx_eng3d_getcrossproduct) X(qx_eng3d_getscalarproduct)                                                          \
  X(qx_eng3d_rotatepts2d) X(qx_eng3d_rotateblendpts2d) X(qx_eng3d_rotatepts2dfix) X(qx_eng3d_rotateblendpts2dfix)   \
  X(qx_eng3d_rotatepts3d) X(qx_eng3d_rotatepts3dfix) X(qx_eng3d_rotateblendpts3d) X(qx_eng3d_rotateblendpts3dfix)   \
  X(qx_eng3d_rotatenorm3d) X(qx_eng3d_rotateblendnorm3d) X(qx_eng3d_morph3d) X(qx_eng3d_checkspherevisibility)      \
  X(qx_eng3d_drawpoint2d) X(qx_eng3d_drawpoint3d) X(qx_eng3d_drawline2d) X(qx_eng3d_drawline3d)                     \
  X(qx_eng3d_drawsphere2d) X(qx_eng3d_drawsphere3d) X(qx_eng3d_drawbox2d) X(qx_eng3d_drawbox3d) X(qx_eng3d_print)   \
  X(qx_eng3d_printfont2d) X(qx_eng3d_printfont3d)                                                                  \
  X(qx_eng3d_newzlist) X(qx_eng3d_freezlist) X(qx_eng3d_clearzlist) X(qx_eng3d_getzlistmin)                         \
  X(qx_eng3d_getzlistmax) X(qx_eng3d_addzlistobject) X(qx_eng3d_getzlistobject) X(qx_eng3d_setzlistcallback)   \
  X(qx_eng3d_resetrenderface) X(qx_eng3d_insertrenderface2d) X(qx_eng3d_insertrenderface3d)                         \
  X(qx_eng3d_renderface2d) X(qx_eng3d_renderface3d) X(qx_eng3d_insertrendersimpleface2d)                            \
  X(qx_eng3d_insertrendersimpleface3d) X(qx_eng3d_rendersimpleface2d) X(qx_eng3d_rendersimpleface3d)                \
  X(qx_eng3d_rendersprite) X(qx_eng3d_drawbox) X(qx_eng3d_drawsphere)
// A matrix, 4 x 4 matrix or quaternion is any block of its size: a script
// frees one this module made and has not freed, or a block of its own of at
// least the record's size (the start of an allocation interface's block in
// use that no owner marks and no record holds). A freed one, one of the
// module's other kinds, a block a record owns, holds or keeps, or an
// address inside a block is refused as no live record of the module.
bool qx_eng3d_ismatrix(const void* address);
bool qx_eng3d_ismatrix4(const void* address);
bool qx_eng3d_isquatern(const void* address);
void qx_eng3d_scriptfreematrix(void* m);
void qx_eng3d_scriptfreematrix4(void* m);
void qx_eng3d_scriptquaternfree(void* key);
template <> inline constexpr auto qx_kes_bindscript<qx_eng3d_freematrix> = &qx_eng3d_scriptfreematrix;
template <> inline constexpr auto qx_kes_bindscript<qx_eng3d_freematrix4> = &qx_eng3d_scriptfreematrix4;
template <> inline constexpr auto qx_kes_bindscript<qx_eng3d_quaternfree> = &qx_eng3d_scriptquaternfree;
QX_KES_TOUCH(qx_eng3d_scriptfreematrix, 0, qx_kes_record("qx_eng3d", qx_eng3d_ismatrix).sized())
QX_KES_TOUCH(qx_eng3d_scriptfreematrix4, 0, qx_kes_record("qx_eng3d", qx_eng3d_ismatrix4).sized())
QX_KES_TOUCH(qx_eng3d_scriptquaternfree, 0, qx_kes_record("qx_eng3d", qx_eng3d_isquatern).sized())
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_eng3d_scriptfreematrix, 0x1)
QX_KES_FREES(qx_eng3d_scriptfreematrix4, 0x1)
QX_KES_FREES(qx_eng3d_scriptquaternfree, 0x1)
QX_KES_FREES(qx_eng3d_freezlist, 0x1)
