// qx_obj3d: the objects of scenes: named meshes of points, faces of up to
// four texture channels and face corners, with normals, a key track, morph
// targets, a bounding sphere and an octree of their own.
//
// The records (qx_tobj3d, qx_tobj3dface, qx_tobj3dcorner) are declared in
// qx_obj3drec.h, where the pipeline reads them. An object lives in its
// scene's array of object pointers; the scene makes and deletes it
// (qx_scn3d), this module works on it.
//
// Sources:
//   qx_obj3d.cpp      the record: work arrays, release, field and flag accessors
//   qx_obj3dtransform.cpp  classification, morph, batch transforms, lighting and map effects
//   qx_obj3dweld.cpp  the weld of close points, by sweeps where the layout allows
//
// Calls: qx_array, qx_mem, qx_field, qx_octree, qx_str, qx_xarray (the occluders
// of world sectors), qx_eng3d (view, circles drawn for the world view).
#pragma once

#include <cstdint>

#include "qx_obj3drec.h"

struct qx_txarray;

// The engine-array form of a record's (count, cells) pair.
template <class T>
inline void** qx_obj3d_cells(T** cells) {
  return reinterpret_cast<void**>(cells);
}

// ---- Record ----

// Binds the object to the scene and makes its work arrays (transformed and
// projected points, transformed normals) match the point and normal counts;
// re-points the octree's face references. Called after any change of the
// counts, and by the scene after it makes an object.
void qx_obj3d_makepointer(qx_tobj3d* object, qx_tscn3d* scene);
// Frees everything the object owns, releases its owner wrapper and frees the
// record (null ignored). The scene's deletion and release call it.
void qx_obj3d_destroy(qx_tobj3d* object);
// Calls the owner wrapper's release function and clears the link.
void qx_obj3d_releaseowner(qx_tobj3d* object);
// How many objects of all scenes have an owner link set: the links are set
// only through qx_obj3d_setparentclass and cleared by the release, so while
// this is 0 a release of every object of a scene can be left out.
int64_t qx_obj3d_getnbowned();
// Empties the octree and drops its owner wrapper: the face references are
// about to change.
void qx_obj3d_dropoctree(qx_tobj3d* object);

void* qx_obj3d_getparentclass(qx_tobj3d* object);
void qx_obj3d_setparentclass(qx_tobj3d* object, void* owner, qx_tdestroycallback destroy);
char* qx_obj3d_getname(qx_tobj3d* object);
// Stores at most 127 characters.
void qx_obj3d_setname(qx_tobj3d* object, const char* name);
qx_tfield* qx_obj3d_getfield(qx_tobj3d* object);
// Stores the pointer; frees nothing.
void qx_obj3d_setfield(qx_tobj3d* object, qx_tfield* field);
void qx_obj3d_getpos(qx_tobj3d* object, float* x, float* y, float* z);
// Empties the octree, then moves the object.
void qx_obj3d_setpos(qx_tobj3d* object, float x, float y, float z);
float qx_obj3d_getsphere(qx_tobj3d* object);
void qx_obj3d_getspherepos(qx_tobj3d* object, float* x, float* y, float* z);
void qx_obj3d_getposdst(qx_tobj3d* object, float* x, float* y, float* z);
void qx_obj3d_getsphereposdst(qx_tobj3d* object, float* x, float* y, float* z);
qx_tmatrix* qx_obj3d_getmatrix(qx_tobj3d* object);
void qx_obj3d_getabspos(qx_tobj3d* object, float* x, float* y, float* z);
qx_tmatrix* qx_obj3d_getabsmatrix(qx_tobj3d* object);

// Flag bits: get/is answer 0 or 1, set/unset touch only their bit.
int32_t qx_obj3d_isdisplay(qx_tobj3d* object);
void qx_obj3d_hide(qx_tobj3d* object);
void qx_obj3d_unhide(qx_tobj3d* object);
int32_t qx_obj3d_ishided(qx_tobj3d* object);
void qx_obj3d_setsprite(qx_tobj3d* object);
void qx_obj3d_resetsprite(qx_tobj3d* object);
int32_t qx_obj3d_issprite(qx_tobj3d* object);
void qx_obj3d_setstaticgeom(qx_tobj3d* object);
void qx_obj3d_unsetstaticgeom(qx_tobj3d* object);
int32_t qx_obj3d_isstaticgeom(qx_tobj3d* object);
void qx_obj3d_setdynamicgeom(qx_tobj3d* object);
void qx_obj3d_unsetdynamicgeom(qx_tobj3d* object);
int32_t qx_obj3d_isdynamicgeom(qx_tobj3d* object);
void qx_obj3d_setfastgeom(qx_tobj3d* object);
void qx_obj3d_unsetfastgeom(qx_tobj3d* object);
int32_t qx_obj3d_isfastgeom(qx_tobj3d* object);
int32_t qx_obj3d_isdynamiclightset(qx_tobj3d* object);
int32_t qx_obj3d_getenvlight(qx_tobj3d* object);
void qx_obj3d_setenvlight(qx_tobj3d* object);
void qx_obj3d_unsetenvlight(qx_tobj3d* object);
int32_t qx_obj3d_getenvmap(qx_tobj3d* object);
void qx_obj3d_setenvmap(qx_tobj3d* object);
void qx_obj3d_unsetenvmap(qx_tobj3d* object);
int32_t qx_obj3d_getrefmap(qx_tobj3d* object);
void qx_obj3d_setrefmap(qx_tobj3d* object);
void qx_obj3d_unsetrefmap(qx_tobj3d* object);
int32_t qx_obj3d_getmirrormap(qx_tobj3d* object);
void qx_obj3d_setmirrormap(qx_tobj3d* object);
void qx_obj3d_unsetmirrormap(qx_tobj3d* object);
int32_t qx_obj3d_getsmoothlight(qx_tobj3d* object);
void qx_obj3d_setsmoothlight(qx_tobj3d* object);
void qx_obj3d_unsetsmoothlight(qx_tobj3d* object);
int32_t qx_obj3d_getsimplelight(qx_tobj3d* object);
void qx_obj3d_setsimplelight(qx_tobj3d* object);
void qx_obj3d_unsetsimplelight(qx_tobj3d* object);
void qx_obj3d_setmarker(qx_tobj3d* object);
void qx_obj3d_resetmarker(qx_tobj3d* object);
int32_t qx_obj3d_ismarker(qx_tobj3d* object);
int32_t qx_obj3d_getcollisionid(qx_tobj3d* object);
void qx_obj3d_setcollisionid(qx_tobj3d* object, int32_t id);
int32_t qx_obj3d_getlod(qx_tobj3d* object);
// Clamps to 0..4.
void qx_obj3d_setlod(qx_tobj3d* object, int32_t lod);
int32_t qx_obj3d_getzlimit(qx_tobj3d* object);
// Values below 17 store 0 (no limit).
void qx_obj3d_setzlimit(qx_tobj3d* object, int32_t limit);

// ---- Geometry (qx_obj3dgeom.cpp, the weld qx_obj3dweld.cpp; a null object does nothing) ----
//
// Two positions are close when the square of their distance is strictly
// below the square of the pipeline's welding size.

// The sphere around the source and morph points (kept without points).
void qx_obj3d_calculatesphere(qx_tobj3d* object);
// The scene-space box of the source and morph points; zeros without points.
void qx_obj3d_calculatebox(qx_tobj3d* object, float* minx, float* maxx, float* miny, float* maxy, float* minz,
                           float* maxz);
// Moves the pivot to (x, y, z) keeping the geometry where it is.
void qx_obj3d_changepivot(qx_tobj3d* object, float x, float y, float z);
// The pivot to the middle of the box; centerpivoty to the top of it.
void qx_obj3d_centerpivot(qx_tobj3d* object);
void qx_obj3d_centerpivoty(qx_tobj3d* object);
void qx_obj3d_scale(qx_tobj3d* object, float factor);
// Moves every point of moved that is close to a point of target onto it.
void qx_obj3d_snapobj3d(qx_tobj3d* target, qx_tobj3d* moved);
// Merges close points and removes what that makes degenerate.
void qx_obj3d_weld(qx_tobj3d* object);
// The weld pass by pass, point pair by point pair, as it is defined: what
// qx_obj3d_weld does by sweeps on objects of plain layout (and runs itself
// on the others). Not a script operation.
void qx_obj3d_weldplain(qx_tobj3d* object);
// Smooth per-point normals, every adjacent fan triangle weighted alike.
void qx_obj3d_rebuildnormal(qx_tobj3d* object);
void qx_obj3d_freenormal(qx_tobj3d* object);
// Averages the source colours of coinciding corners across the scene.
void qx_obj3d_smoothlight(qx_tscn3d* scene, qx_tobj3d* object);
// The same for every object of the scene in turn, the corners found by
// place once for all; step (when given) runs before each object.
void qx_obj3d_smoothlights(qx_tscn3d* scene, void (*step)(int32_t object, void* user), void* user);

// ---- Points and faces (qx_obj3dmesh.cpp; bad indexes do nothing, getters 0) ----

int32_t qx_obj3d_getnbpoint(qx_tobj3d* object);
// Appends a point; an object with normals or morph targets gets a normal and
// a cell per target too, so that every per-point array keeps its length.
void qx_obj3d_insertpoint(qx_tobj3d* object, float x, float y, float z);
// As count calls of qx_obj3d_insertpoint (three floats a point), each array
// grown once rather than by a few cells a point. Not a script operation.
void qx_obj3d_insertpoints(qx_tobj3d* object, int32_t count, const float* xyz);
// Removes the point and every face that uses it.
void qx_obj3d_deletepoint(qx_tobj3d* object, int32_t point);
void qx_obj3d_getpointsrc3d(qx_tobj3d* object, int32_t point, float* x, float* y, float* z);
void qx_obj3d_getpointdst3d(qx_tobj3d* object, int32_t point, float* x, float* y, float* z);
void qx_obj3d_getpointdst2d(qx_tobj3d* object, int32_t point, float* x, float* y, float* z);
void qx_obj3d_setpointsrc3d(qx_tobj3d* object, int32_t point, float x, float y, float z);
void qx_obj3d_setpointdst3d(qx_tobj3d* object, int32_t point, float x, float y, float z);
void qx_obj3d_setpointdst2d(qx_tobj3d* object, int32_t point, float x, float y, float z);
int32_t qx_obj3d_getnbface(qx_tobj3d* object);
int32_t qx_obj3d_getnbtriangle(qx_tobj3d* object);
// Appends a flat white triangle of three valid points.
void qx_obj3d_insertface(qx_tobj3d* object, int32_t a, int32_t b, int32_t c);
// As count calls of qx_obj3d_insertface (three point indexes a face), the
// arrays grown once; the number of faces made (a face naming a missing
// point is left out). Not a script operation.
int32_t qx_obj3d_insertfaces(qx_tobj3d* object, int32_t count, const int32_t* points);
void qx_obj3d_deleteface(qx_tobj3d* object, int32_t face);
int32_t qx_obj3d_getnbpointface(qx_tobj3d* object, int32_t face);
int32_t qx_obj3d_getpointfaceindex(qx_tobj3d* object, int32_t face, int32_t corner);
void qx_obj3d_getpointface(qx_tobj3d* object, int32_t face, int32_t corner, float* x, float* y, float* z);
void qx_obj3d_deletefacepoint(qx_tobj3d* object, int32_t face, int32_t corner);
int32_t qx_obj3d_getfacerender(qx_tobj3d* object, int32_t face, int32_t channel);
void qx_obj3d_setfacerender(qx_tobj3d* object, int32_t face, int32_t channel, int32_t shader);
int32_t qx_obj3d_getfacenbchannel(qx_tobj3d* object, int32_t face);
void qx_obj3d_setfacenbchannel(qx_tobj3d* object, int32_t face, int32_t count);
void qx_obj3d_getfacecolor(qx_tobj3d* object, int32_t face, int32_t channel, int32_t* a, int32_t* r, int32_t* g,
                           int32_t* b);
void qx_obj3d_setfacecolor(qx_tobj3d* object, int32_t face, int32_t channel, int32_t a, int32_t r, int32_t g,
                           int32_t b);
int32_t qx_obj3d_getfacematerial(qx_tobj3d* object, int32_t face, int32_t channel);
void qx_obj3d_setfacematerial(qx_tobj3d* object, int32_t face, int32_t channel, int32_t material);
int32_t qx_obj3d_getfaceflag(qx_tobj3d* object, int32_t face);
void qx_obj3d_setfaceflag(qx_tobj3d* object, int32_t face, int32_t flags);
void qx_obj3d_getfacecenter(qx_tobj3d* object, int32_t face, float* x, float* y, float* z);
void qx_obj3d_getnormalfacepoint(qx_tobj3d* object, int32_t face, int32_t corner, float* x, float* y, float* z);
void qx_obj3d_getnormalface(qx_tobj3d* object, int32_t face, float* x, float* y, float* z);
void qx_obj3d_getpointfacecoordmap(qx_tobj3d* object, int32_t face, int32_t corner, int32_t channel, float* u,
                                   float* v);
// Channel before corner here; u and v clamped to -65535..65535.
void qx_obj3d_setpointfacecoordmap(qx_tobj3d* object, int32_t face, int32_t channel, int32_t corner, float u,
                                   float v);
void qx_obj3d_getpointfacecolor(qx_tobj3d* object, int32_t face, int32_t corner, int32_t* a, int32_t* r, int32_t* g,
                                int32_t* b);
void qx_obj3d_setpointfacecolor(qx_tobj3d* object, int32_t face, int32_t corner, int32_t a, int32_t r, int32_t g,
                                int32_t b);
// 1 when B, A or all samples of the segment lie inside the object taken as
// convex; samples -1 looks at B alone. Scene space, or camera space (dst).
int32_t qx_obj3d_testcol3dinsidesrc(qx_tobj3d* object, float x0, float y0, float z0, float x1, float y1, float z1,
                                    int32_t samples);
int32_t qx_obj3d_testcol3dinsidedst(qx_tobj3d* object, float x0, float y0, float z0, float x1, float y1, float z1,
                                    int32_t samples);

// ---- Animation tracks (qx_obj3danim.cpp) ----
//
// A borrowed key track (borrowed = 1: an installed skin's lower level shows
// level 0's array) is not this object's to change: every key-track edit
// below leaves it as it is, and the edits of both tracks change only the
// object's own morph targets.

int32_t qx_obj3d_getnbquaternanim(qx_tobj3d* object);
void qx_obj3d_insertquaternanim(qx_tobj3d* object, int32_t index, qx_tquatern* key);
void qx_obj3d_deletequaternanim(qx_tobj3d* object, int32_t index);
// A bad index fills the key with zeros.
void qx_obj3d_getindexedquaternanim(qx_tobj3d* object, int32_t index, qx_tquatern* key);
void qx_obj3d_setindexedquaternanim(qx_tobj3d* object, int32_t index, qx_tquatern* key);
void qx_obj3d_freequaternanim(qx_tobj3d* object);
int32_t qx_obj3d_getnbmorphanim(qx_tobj3d* object);
void qx_obj3d_insertmorphanim(qx_tobj3d* object, int32_t position);
// 0, or -1 unless both objects have the same non-zero point count.
int32_t qx_obj3d_insertmorphanimobj3d(qx_tobj3d* object, int32_t position, qx_tobj3d* other);
void qx_obj3d_deletemorphanim(qx_tobj3d* object, int32_t first, int32_t count);
void qx_obj3d_getindexedmorphanim(qx_tobj3d* object, int32_t target, int32_t point, float* x, float* y, float* z);
void qx_obj3d_setindexedmorphanim(qx_tobj3d* object, int32_t target, int32_t point, float x, float y, float z);
void qx_obj3d_freemorphanim(qx_tobj3d* object);
void qx_obj3d_insertanim(qx_tobj3d* object, int32_t position, qx_tobj3d* other);
void qx_obj3d_deleteanim(qx_tobj3d* object, int32_t first, int32_t count);
void qx_obj3d_freeanim(qx_tobj3d* object);

// ---- Texture mapping and face colour (qx_obj3dmap.cpp) ----
//
// Channel 0..3 writes that channel, any other value all four.

void qx_obj3d_facemap(qx_tobj3d* object, int32_t channel);
void qx_obj3d_cubemap(qx_tobj3d* object, int32_t channel);
void qx_obj3d_spheremap(qx_tobj3d* object, int32_t channel);
// Sorts the faces by channel materials and shaders; corners stay in place.
void qx_obj3d_sortface(qx_tobj3d* object);
// Sets every face's channel-0 colour to the mean texel under it. Both leave
// the pipeline uninstalled: a caller that renders installs it again.
void qx_obj3d_settexturecolor(qx_tscn3d* scene, qx_tobj3d* object);
void qx_obj3d_getfacetexturecolor(qx_tscn3d* scene, qx_tobj3d* object, int32_t face, int32_t* r, int32_t* g,
                                  int32_t* b);

// ---- Script operations ----

int32_t qx_obj3d_ginstall(qx_tkesclass* c);
// The script form of makepointer: a scene that does not hold the object is
// refused, since the object would keep the address of a scene that may be
// freed while the object lives on.
void qx_obj3d_scriptmakepointer(qx_tobj3d* object, qx_tscn3d* scene);
// The script form of insertpoint: the work arrays grow with the points, as
// the scene's transforms and lights that a script may call next write one
// cell per point into them.
void qx_obj3d_scriptinsertpoint(qx_tobj3d* object, float x, float y, float z);

// Registered by qx_obj3d_ginstall in this order: the record, geometry,
// animation tracks, texture mapping and colour, points and faces.
#define QX_OBJ3D_GFUNCS(X) \
  X(qx_obj3d_ginstall) X(qx_obj3d_getparentclass) X(qx_obj3d_setparentclass) X(qx_obj3d_makepointer) \
  X(qx_obj3d_getname) X(qx_obj3d_setname) X(qx_obj3d_getfield) X(qx_obj3d_setfield) X(qx_obj3d_getpos) \
  X(qx_obj3d_setpos) X(qx_obj3d_getsphere) X(qx_obj3d_getspherepos) X(qx_obj3d_getposdst) \
  X(qx_obj3d_getsphereposdst) X(qx_obj3d_getmatrix) X(qx_obj3d_getabspos) X(qx_obj3d_getabsmatrix) \
  X(qx_obj3d_isdisplay) X(qx_obj3d_hide) X(qx_obj3d_unhide) X(qx_obj3d_ishided) X(qx_obj3d_setsprite) \
  X(qx_obj3d_resetsprite) X(qx_obj3d_issprite) X(qx_obj3d_setstaticgeom) X(qx_obj3d_unsetstaticgeom) \
  X(qx_obj3d_isstaticgeom) X(qx_obj3d_setdynamicgeom) X(qx_obj3d_unsetdynamicgeom) X(qx_obj3d_isdynamicgeom) \
  X(qx_obj3d_setfastgeom) X(qx_obj3d_unsetfastgeom) X(qx_obj3d_isfastgeom) X(qx_obj3d_isdynamiclightset) \
  X(qx_obj3d_getenvlight) X(qx_obj3d_setenvlight) X(qx_obj3d_unsetenvlight) X(qx_obj3d_getenvmap) \
  X(qx_obj3d_setenvmap) X(qx_obj3d_unsetenvmap) X(qx_obj3d_getrefmap) X(qx_obj3d_setrefmap) X(qx_obj3d_unsetrefmap) \
  X(qx_obj3d_getmirrormap) X(qx_obj3d_setmirrormap) X(qx_obj3d_unsetmirrormap) X(qx_obj3d_getsmoothlight) \
  X(qx_obj3d_setsmoothlight) X(qx_obj3d_unsetsmoothlight) X(qx_obj3d_getsimplelight) X(qx_obj3d_setsimplelight) \
  X(qx_obj3d_unsetsimplelight) X(qx_obj3d_setmarker) X(qx_obj3d_resetmarker) X(qx_obj3d_ismarker) \
  X(qx_obj3d_getcollisionid) X(qx_obj3d_setcollisionid) X(qx_obj3d_getlod) X(qx_obj3d_setlod) X(qx_obj3d_getzlimit) \
  X(qx_obj3d_setzlimit) X(qx_obj3d_weld) X(qx_obj3d_snapobj3d) X(qx_obj3d_scale) X(qx_obj3d_changepivot) \
  X(qx_obj3d_centerpivot) X(qx_obj3d_centerpivoty) X(qx_obj3d_calculatebox) X(qx_obj3d_smoothlight) \
  X(qx_obj3d_insertanim) X(qx_obj3d_deleteanim) X(qx_obj3d_freeanim) X(qx_obj3d_insertquaternanim) \
  X(qx_obj3d_deletequaternanim) X(qx_obj3d_freequaternanim) X(qx_obj3d_getnbquaternanim) \
  X(qx_obj3d_getindexedquaternanim) X(qx_obj3d_setindexedquaternanim) X(qx_obj3d_insertmorphanim) \
  X(qx_obj3d_insertmorphanimobj3d) X(qx_obj3d_deletemorphanim) X(qx_obj3d_freemorphanim) X(qx_obj3d_getnbmorphanim) \
  X(qx_obj3d_getindexedmorphanim) X(qx_obj3d_setindexedmorphanim) X(qx_obj3d_facemap) X(qx_obj3d_cubemap) \
  X(qx_obj3d_spheremap) X(qx_obj3d_sortface) X(qx_obj3d_settexturecolor) X(qx_obj3d_getfacetexturecolor) \
  X(qx_obj3d_insertpoint) X(qx_obj3d_deletepoint) X(qx_obj3d_getnbpoint) X(qx_obj3d_getpointsrc3d) \
  X(qx_obj3d_getpointdst3d) X(qx_obj3d_getpointdst2d) X(qx_obj3d_setpointsrc3d) X(qx_obj3d_setpointdst3d) \
  X(qx_obj3d_setpointdst2d) X(qx_obj3d_getnbtriangle) X(qx_obj3d_insertface) X(qx_obj3d_deleteface) \
  X(qx_obj3d_getnbface) X(qx_obj3d_getfacerender) X(qx_obj3d_setfacerender) X(qx_obj3d_getfacenbchannel) \
  X(qx_obj3d_setfacenbchannel) X(qx_obj3d_getfacecolor) X(qx_obj3d_setfacecolor) X(qx_obj3d_getfacematerial) \
  X(qx_obj3d_setfacematerial) X(qx_obj3d_getfaceflag) X(qx_obj3d_setfaceflag) X(qx_obj3d_getfacecenter) \
  X(qx_obj3d_deletefacepoint) X(qx_obj3d_getnbpointface) X(qx_obj3d_getpointface) X(qx_obj3d_getnormalfacepoint) \
  X(qx_obj3d_getnormalface) X(qx_obj3d_getpointfaceindex) X(qx_obj3d_getpointfacecoordmap) \
  X(qx_obj3d_setpointfacecoordmap) X(qx_obj3d_getpointfacecolor) X(qx_obj3d_setpointfacecolor) \
  X(qx_obj3d_testcol3dinsidesrc) X(qx_obj3d_testcol3dinsidedst)

// The second record of these is required too (reported when null or dead).
template <> inline constexpr auto qx_kes_bindscript<qx_obj3d_makepointer> = &qx_obj3d_scriptmakepointer;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_obj3d_scriptmakepointer> = 0x3;
template <> inline constexpr auto qx_kes_bindscript<qx_obj3d_insertpoint> = &qx_obj3d_scriptinsertpoint;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_obj3d_settexturecolor> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_obj3d_getfacetexturecolor> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_obj3d_smoothlight> = 0x3;
// A key handed over must lie whole in the arena; else the null report.
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_obj3d_getindexedquaternanim> = 0x5;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_obj3d_setindexedquaternanim> = 0x5;

// ---- Shared by the module's sources ----

// Sums, over the faces (only face onlyface when it is 0 or more) and their
// corners that refer to point, the unit normals of the fan triangles holding
// that corner, read from points (three floats per point: the source or a
// morph target); returns the mean normalised, or (0, zeroy, 0) when it is 0.
void qx_obj3d_fannormal(const qx_tobj3d* object, const float* points, int32_t point, int32_t onlyface, float zeroy,
                        float* out);
// 1 when the face's run of corners lies inside the corner array (a face
// read from a file may say anything).
inline bool qx_obj3d_faceok(const qx_tobj3d* object, const qx_tobj3dface& face) {
  return face.first >= 0 && static_cast<int64_t>(face.first) + face.cornercount <= object->cornercount;
}
// Removes point p's cells from every per-point array (morph targets, morph
// normals, normals, points) once no corner refers to it any more.
void qx_obj3d_removepointcells(qx_tobj3d* object, int32_t point);
// Writes three values (zeros for null) to the outputs that are given.
inline void qx_obj3d_put3(const float* v, float* x, float* y, float* z) {
  if (x) *x = v ? v[0] : 0.0f;
  if (y) *y = v ? v[1] : 0.0f;
  if (z) *z = v ? v[2] : 0.0f;
}
// Writes a box, low and high per axis, to the outputs that are given.
inline void qx_obj3d_putbox(const float* lo, const float* hi, float* minx, float* maxx, float* miny, float* maxy,
                            float* minz, float* maxz) {
  qx_obj3d_put3(lo, minx, miny, minz);
  qx_obj3d_put3(hi, maxx, maxy, maxz);
}
// The welding size squared: two points are close strictly below it.
float qx_obj3d_weldlimit();

// ---- Per-frame transforms and view classification (qx_obj3dtransform.cpp) ----
//
// The batch transforms hand whole arrays to the driver's vertex kernels in
// one parameter block; the morph step's fraction travels in its factor.

#include "qx_driver_ops.h"

using qx_tvertexbatch = qx_tdrivertransform;

// 0 when the object is seen (clip flags 0x400, 0x800, 0x1000 set for the
// frame), -1 when the z limit, the level of detail or the view culls it.
int32_t qx_obj3d_classify(qx_tscn3d* scene, qx_tobj3d* object);
// The same for the world's sector display: also culled by level 4 past the
// level-of-detail depth, outside the window circle (wx, wy, wr; radius 0
// leaves it off) and behind an active occluder of the container (cells of
// qx_tworld3doccluder, null for none). Draws the object's screen circle.
int32_t qx_obj3d_classifysphere(qx_tscn3d* scene, qx_tobj3d* object, float wx, float wy, float wr,
                                qx_txarray* occluders);
// True when an active occluder lying wholly before neardepth covers the
// screen circle (sx, sy, sr).
bool qx_obj3d_occluded(qx_txarray* occluders, float neardepth, float sx, float sy, float sr);
// Points to camera space (transformed) and the screen (projected); sprites
// are only moved.
void qx_obj3d_transform2d(qx_tobj3d* object);
// The same, each camera-space point moved from its last value by weight.
void qx_obj3d_blend2d(qx_tobj3d* object, float weight);
void qx_obj3d_transform3d(qx_tobj3d* object);
void qx_obj3d_blend3d(qx_tobj3d* object, float weight);
void qx_obj3d_transformnormal(qx_tobj3d* object);
void qx_obj3d_blendnormal(qx_tobj3d* object, float weight);
// Points (and normals) between the two morph targets of the scene's counter.
void qx_obj3d_morph(qx_tscn3d* scene, qx_tobj3d* object);
void qx_obj3d_applyenvlight(qx_tscn3d* scene, qx_tobj3d* object);
void qx_obj3d_applyenvmap(qx_tscn3d* scene, qx_tobj3d* object);
void qx_obj3d_applyrefmap(qx_tscn3d* scene, qx_tobj3d* object);
void qx_obj3d_applymirrormap(qx_tscn3d* scene, qx_tobj3d* object);
// Texture sequences: a channel moves to its slot's next frame when the
// slot's frame number changed since the last display.
void qx_obj3d_animatetexture(qx_tscn3d* scene, qx_tobj3d* object);

// A parent value is kept and handed back, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_obj3d_setparentclass, 1, qx_kes_kept())

// An object's matrices, in the object's own block, which its scene frees.
QX_KES_HOLDS(qx_obj3d_getmatrix, -1, 0, "qx_obj3d")
QX_KES_HOLDS(qx_obj3d_getabsmatrix, -1, 0, "qx_obj3d")
