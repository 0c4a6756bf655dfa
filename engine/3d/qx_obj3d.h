// qx_obj3d: the records of 3D scenes and their objects as the pipeline reads
// them: the face preparation, the segment-against-faces test and the
// projected shadows. The scene modules own these records and add their own
// fields behind the ones here; no script sees their layout.
#pragma once

#include <cstdint>

#include "qx_eng3d.h"
#include "qx_kestraits.h"
#include "qx_scn3dlive.h"

struct qx_tobj3d;

// A face corner.
struct qx_tobj3dcorner {
  int32_t point;            // index into the object's point arrays
  uint8_t r, g, b;          // lit colour
  float u[4], v[4];         // texture coordinates per channel, in texels
};

// A face of an object: its corners are corners[first .. first + cornercount).
struct qx_tobj3dface {
  uint32_t flags;           // 0x1 two-sided (and casts shadows unconditionally); 0x2 casts no shadow
  uint16_t cornercount;
  uint16_t channelcount;    // 1..4
  uint8_t shader[4];        // shader number per channel
  uint8_t colour[4][4];     // per channel: alpha, red, green, blue
  int32_t depthkey;         // camera distance, kept below far z by the scene display
  int32_t first;            // first corner index
  int32_t material[4];      // indices into the owner scene's material slots
};

// A scene: its material slots and its objects.
struct qx_tscn3d {
  int32_t materialcount;
  qx_tmaterial3d* materials;
  int32_t animation;        // the animation counter the objects copy at display
  int32_t objectcount;
  qx_tobj3d** objects;
};

// An object of a scene. Point arrays hold three floats per point.
struct qx_tobj3d {
  uint32_t flags;           // 0x2 casts no shadow; 0x1000 the bounding sphere crosses the
                            // near plane or reaches far z; 0x4000 displayed in this frame;
                            // 0x40000 fast geometry
  qx_tscn3d* scene;         // the owner
  int32_t animationtime;    // the scene's counter at display
  float x, y, z;            // position in the world
  float radius;             // bounding sphere
  float centre[3];          // bounding-sphere centre relative to the position
  float tcentre[3];         // bounding-sphere centre transformed
  int32_t pointcount;
  float* points;            // source points, relative to the position
  float* transformed;       // transformed points (camera space for display)
  float* projected;         // screen x, screen y and camera z per point
  int32_t facecount;
  qx_tobj3dface* faces;
  int32_t cornercount;
  qx_tobj3dcorner* corners;
};

// Script forms: a scene or an object from a script is accepted only when it
// is live (qx_scn3dlive.h); anything else, a text or an address near the
// arena's end among them, reads as null and the operation does nothing.
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tscn3d*, Name, false> : liverecord<qx_tscn3d, qx_scn3dlive_findscene> {};
template <bool Name>
struct argument<qx_tobj3d*, Name, false> : liverecord<qx_tobj3d, qx_scn3dlive_findobject> {};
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
