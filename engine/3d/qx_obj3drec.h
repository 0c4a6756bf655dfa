// qx_obj3drec: the records of 3D scenes and their objects, declared here
// where the pipeline reads them (the face preparation, the segment-against-
// faces test and the projected shadows) and owned by the scene modules
// (engine/scene: qx_scn3d, qx_obj3d), which fill and free them.
//
// A scene holds its objects as an array of pointers, one allocation per
// object: an object's address stays valid until the object is deleted or
// its scene freed, so handles and attach points survive insertions.
#pragma once

#include <cstdint>

#include "qx_eng3d.h"
#include "qx_kestraits.h"
#include "qx_octree.h"
#include "qx_scn3dlive.h"
#include "qx_types.h"

struct qx_tobj3d;
struct qx_tfield;

// A face corner.
struct qx_tobj3dcorner {
  int32_t point;            // index into the object's point arrays
  uint8_t sa, sr, sg, sb;   // source colour: the baked light the lighting starts from
  uint8_t a, r, g, b;       // lit colour: what the renderer draws this frame
  float u[4], v[4];         // texture coordinates per channel, in texels
};

// A face of an object: its corners are corners[first .. first + cornercount).
struct qx_tobj3dface {
  uint32_t flags;           // 0x1 two-sided (and casts shadows unconditionally); 0x2 depth-sorted
                            // (casts no shadow)
  uint16_t cornercount;
  uint16_t channelcount;    // 1..4
  uint8_t shader[4];        // shader number per channel
  uint8_t colour[4][4];     // per channel: alpha, red, green, blue
  int32_t depthkey;         // camera distance, kept below far z by the scene display
  int32_t first;            // first corner index
  int32_t material[4];      // indices into the owner scene's material slots
};

// Scene files store corners and faces in these layouts.
static_assert(sizeof(qx_tobj3dcorner) == 44, "a corner is 44 bytes in scene files");
static_assert(sizeof(qx_tobj3dface) == 52, "a face is 52 bytes in memory");

// Scene flag bits.
enum : uint32_t {
  QX_SCN3D_MATRIX2 = 0x1,        // objects placed through matrix2; object octrees not walked
  QX_SCN3D_KEEPMATERIALS = 0x2,  // install and uninstall leave the renderer's materials alone
  QX_SCN3D_NOSTATICGEOM = 0x4,   // no whole-scene static geometry upload
};

// A scene: its material slots, its objects and their hierarchy, the camera
// and its track, and the animation clock its objects share.
struct qx_tscn3d {
  char name[512];                 // first, so the record's address is the name's
  uint32_t flags;
  void* owner;                    // the script-side wrapper, or null
  qx_tdestroycallback ownerdestroy;
  qx_tfield* field;               // property record, owned; or null
  int32_t maxanim;                // keys of the longest animation
  int32_t cameraspeed;            // track speeds: keys per 65536 counter units
  int32_t quaternspeed;
  int32_t morphspeed;
  int32_t materialcount;
  qx_tmaterial3d* materials;      // engine array of slots, held inline
  int32_t objectcount;
  qx_tobj3d** objects;            // engine array of object pointers
  int32_t rootcount;
  int32_t* roots;                 // engine array of root object indices
  int32_t camerakeycount;
  qx_tquatern* camerakeys;        // engine array; three angles in the rotation slots
  int32_t lastcount;              // count at the end of the previous display
  int32_t count;                  // the animation counter the objects copy at display
  float camerax, cameray, cameraz;
  qx_tmatrix matrix1;             // camera matrix
  qx_tmatrix matrix2;             // scene matrix (flag QX_SCN3D_MATRIX2)
  float envlightr, envlightg, envlightb;  // environment light, 0..255 per channel
  void* staticgeom;               // the plug-in's handle of the whole-scene geometry, null none
};

// Object flag bits.
enum : uint32_t {
  QX_OBJ3D_SPRITE = 0x1,
  QX_OBJ3D_HIDDEN = 0x2,
  QX_OBJ3D_ENVLIGHT = 0x8,
  QX_OBJ3D_ENVMAP = 0x10,
  QX_OBJ3D_REFMAP = 0x20,
  QX_OBJ3D_MIRRORMAP = 0x40,
  QX_OBJ3D_SMOOTHLIGHT = 0x80,
  QX_OBJ3D_SIMPLELIGHT = 0x100,
  QX_OBJ3D_ANIMTEXTURE = 0x200,
  QX_OBJ3D_CLIPX = 0x400,
  QX_OBJ3D_CLIPY = 0x800,
  QX_OBJ3D_CLIPZ = 0x1000,
  QX_OBJ3D_INVIEW = 0x2000,
  QX_OBJ3D_DISPLAYED = 0x4000,
  QX_OBJ3D_DYNAMICLIT = 0x8000,
  QX_OBJ3D_STATICGEOM = 0x10000,
  QX_OBJ3D_DYNAMICGEOM = 0x20000,
  QX_OBJ3D_FASTGEOM = 0x40000,
  QX_OBJ3D_MARKER = 0x80000000u,
  QX_OBJ3D_LIGHTING = 0x1F8,  // the lighting effects
  QX_OBJ3D_NORMALS = 0x78,    // the effects that keep per-point normals
  // What each frame's display rewrites: the clip and view bits, displayed,
  // lit by the dynamic lights. A file keeps none of them.
  QX_OBJ3D_FRAME = QX_OBJ3D_CLIPX | QX_OBJ3D_CLIPY | QX_OBJ3D_CLIPZ | QX_OBJ3D_INVIEW | QX_OBJ3D_DISPLAYED |
                   QX_OBJ3D_DYNAMICLIT,
};

// An object of a scene. Point arrays hold three floats per point.
struct qx_tobj3d {
  char name[128];           // at most 127 characters
  uint32_t flags;           // QX_OBJ3D_*
  void* owner;              // the script-side wrapper, or null
  qx_tdestroycallback ownerdestroy;
  qx_tfield* field;         // property sheet, owned; or null
  qx_tscn3d* scene;         // the owner
  int32_t parent;           // index of the parent in the scene, -1 for a root
  int32_t childcount;
  int32_t* children;        // engine array of child indices
  int32_t collisionid;
  int32_t lod;              // 0..4
  int32_t zlimit;           // 0, or a camera depth of at least 17 past which it is culled
  float x, y, z;            // position in the scene; points are relative to it
  float centre[3];          // bounding-sphere centre relative to the position
  float radius;             // bounding sphere
  float tcentre[3];         // bounding-sphere centre in camera space
  int32_t animationtime;    // the scene's counter at this object's last animation step
  float posdst[3];          // translation from object to camera space
  int32_t pointcount;
  float* points;            // engine array: source points, relative to the position
  float* transformed;       // transformed points (camera space for display); plain allocation
  float* projected;         // screen x, screen y and camera z per point; plain allocation
  int32_t normalcount;      // 0 or the point count
  float* normals;           // engine array: one unit normal per point
  float* tnormals;          // transformed normals; plain allocation, null without normals
  int32_t facecount;
  qx_tobj3dface* faces;     // engine array
  int32_t cornercount;
  qx_tobj3dcorner* corners; // engine array; each face owns a contiguous run
  int32_t keycount;
  qx_tquatern* keys;        // engine array: the key track
  int32_t borrowed;         // 1 while keys is another object's track (an installed skin's lower level):
                            // this object never edits nor frees it; runtime only, never copied or stored
  int32_t morphcount;       // morph targets: morphpointcount / pointcount
  int32_t morphpointcount;
  float* morphpoints;       // engine array: target t, point p at cell t * pointcount + p
  int32_t morphnormalcount;
  float* morphnormals;      // engine array, laid out like the morph points
  qx_tmatrix localmatrix;   // own rotation from the key track, kept for blending
  qx_tmatrix matrix;        // camera rotation times local rotation
  float abspos[3];          // position in the scene after the animation step
  qx_tmatrix absmatrix;     // rotation in the scene after the animation step
  qx_toctree octree;        // the object's own octree, held inline with its owner link
};

// Script forms: a scene or an object from a script is accepted only when it
// is live (qx_scn3dlive.h); anything else, a text or an address near the
// arena's end among them, reads as null and the operation does nothing.
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tscn3d*, Name, false> : liverecord<qx_tscn3d, qx_scn3dlive_findscene, "qx_scn3d"> {};
template <bool Name>
struct argument<qx_tobj3d*, Name, false> : liverecord<qx_tobj3d, qx_scn3dlive_findobject, "qx_obj3d"> {};
}  // namespace qx_kesglue

// ---- Face preparation (qx_eng3dface.cpp) ----
// Each turns one face of an object into pipeline faces and queues them;
// faces whose corners or points lie outside the object's arrays are dropped.

// Software path, object wholly inside the view (flag 0x80: the sender).
void qx_eng3d_projectobjectface(qx_tobj3d* object, qx_tobj3dface* face);
// Software path, object crossing the near or far plane or a clip-box edge:
// one clipped face per visible fan triangle.
void qx_eng3d_clipinsertface(qx_tobj3d* object, qx_tobj3dface* face);
// Camera-space face for a plug-in, or the immediate hooks for fast geometry.
void qx_eng3d_sendobjectface(qx_tobj3d* object, qx_tobj3dface* face);
// Plug-in with a depth buffer, object crossing the near or far plane: the
// whole face to the sender when some part of it faces the camera.
void qx_eng3d_cullobjectface(qx_tobj3d* object, qx_tobj3dface* face);
// Moves channel c's texture coordinates of every point of the face by the
// material's animation at time t.
void qx_eng3d_animatetexture(qx_teng3dface* face, qx_tmaterial3d* material, int32_t time, int32_t channel);
