// qx_scn3d: scenes, the engine's containers of 3D geometry.
//
// A scene (qx_tscn3d, declared with the object records in qx_obj3drec.h,
// where the pipeline reads it) holds material slots, objects with their
// hierarchy, a camera with its track and the animation clock its objects
// share. This module makes and frees scenes, edits their slots and object
// array, makes boxes and spheres and answers the bounding volumes.
//
// Objects are held by pointer, one allocation each: an object keeps its
// address until it is deleted or its scene freed, whatever is inserted
// meanwhile.
//
// Sources:
//   qx_scn3d.cpp         record, lifecycle, accessors, slots, objects, box and sphere;
//                        the script bindings
//   qx_scn3dhier.cpp     hierarchy, object copies, mappings, sort
//   qx_scn3doctree.cpp   the objects' face octrees
//   qx_scn3dcopy.cpp     scene copy, merge, scale, material insertion, check
//   qx_scn3dtools.cpp    mesh tools: weld, ngonify, trianglify, face reduction, explode
//   qx_scn3dsnap.cpp     the weld's snapping of objects onto one another
//   qx_scn3dfile.cpp     SCEN files
//   qx_scn3dcollide.cpp  collision tests: moves and sphere push-outs
//   qx_scn3danim.cpp     camera and key tracks, morphs, transforms, blends, track edits
//   qx_scn3dlight.cpp    corner light: ambient, omni lights, environment colour, lightmap conversion
//   qx_scn3ddisplay.cpp  display, sector display, face stage, drawing after a transform,
//                        environment light reset
//   qx_scn3dinstall.cpp  install and uninstall: renderer materials, static and fast
//                        geometry for a 3D plug-in, texture-sequence rings
//   qx_scn3dbake.cpp     baked light: shadowed omni lights, radiosity
//   qx_scn3dlightmap.cpp lightmaps: light objects baked into shared textures
//
// Calls: qx_obj3d, qx_array, qx_mem, qx_material3d and qx_bitmap (slots),
// qx_field, qx_octree, qx_eng3d (tables, staging buffer, frame), qx_driver (and
// through it a 3D plug-in), qx_xarray (occluders), qx_profile, qx_winbox
// (status).
#pragma once

#include <cstdint>

#include "qx_obj3drec.h"

struct qx_tbitmap;
struct qx_txarray;

// One cell of a world sector's occluder container: a sphere that hides what
// lies wholly behind it. The sphere is stored in the world file; the rest is
// recomputed every frame when the world is drawn. Declared here because the
// sphere display and the view classification of objects walk it, one floor
// below the world.
struct qx_tworld3doccluder {
  float x, y, z, radius;  // world space
  int32_t flag;           // bit 0: active in the current frame
  float screenx, screeny; // projected centre
  float depth;            // camera depth of the centre
  float screenradius;
};
inline constexpr int32_t QX_WORLD3DOCCLUDER_ACTIVE = 1;

// ---- Lifecycle ----

// A new scene with every field zero; it is live for scripts until freed.
qx_tscn3d* qx_scn3d_new();
// Frees the scene and everything it owns (null ignored).
void qx_scn3d_free(qx_tscn3d* scene);

// ---- Accessors (the scene is not checked unless said) ----

char* qx_scn3d_getname(qx_tscn3d* scene);
// Copies at most 511 characters.
void qx_scn3d_setname(qx_tscn3d* scene, const char* name);
int32_t qx_scn3d_getflag(qx_tscn3d* scene);
void qx_scn3d_setflag(qx_tscn3d* scene, int32_t flags);
qx_tfield* qx_scn3d_getfield(qx_tscn3d* scene);
void qx_scn3d_setfield(qx_tscn3d* scene, qx_tfield* field);
void* qx_scn3d_getparentclass(qx_tscn3d* scene);
void qx_scn3d_setparentclass(qx_tscn3d* scene, void* owner, qx_tdestroycallback destroy);
qx_tmatrix* qx_scn3d_getmatrix1(qx_tscn3d* scene);
qx_tmatrix* qx_scn3d_getmatrix2(qx_tscn3d* scene);
int32_t qx_scn3d_getcameraspeed(qx_tscn3d* scene);
void qx_scn3d_setcameraspeed(qx_tscn3d* scene, int32_t speed);
int32_t qx_scn3d_getquaternspeed(qx_tscn3d* scene);
void qx_scn3d_setquaternspeed(qx_tscn3d* scene, int32_t speed);
int32_t qx_scn3d_getmorphspeed(qx_tscn3d* scene);
void qx_scn3d_setmorphspeed(qx_tscn3d* scene, int32_t speed);
int32_t qx_scn3d_getnbmaxanim(qx_tscn3d* scene);
int32_t qx_scn3d_getcount(qx_tscn3d* scene);
void qx_scn3d_setcount(qx_tscn3d* scene, int32_t count);
void qx_scn3d_addcount(qx_tscn3d* scene, int32_t add);
// Track positions: (speed x count) as an unsigned 32-bit product, >> 16.
int32_t qx_scn3d_getcameracount(qx_tscn3d* scene);
int32_t qx_scn3d_getquaterncount(qx_tscn3d* scene);
int32_t qx_scn3d_getmorphcount(qx_tscn3d* scene);
// count = (v x 65536) / speed in unsigned 32-bit arithmetic; 0 for speed 0.
void qx_scn3d_setcameracount(qx_tscn3d* scene, int32_t v);
void qx_scn3d_setquaterncount(qx_tscn3d* scene, int32_t v);
void qx_scn3d_setmorphcount(qx_tscn3d* scene, int32_t v);
void qx_scn3d_getcamera(qx_tscn3d* scene, float* x, float* y, float* z);
// Stores the position and matrix1 from the three angles (masked to 0..8191),
// tells a plug-in with static geometry, and shows the camera in the profiler.
void qx_scn3d_setcamera(qx_tscn3d* scene, float x, float y, float z, int32_t ax, int32_t ay, int32_t az);
// The camera matrix of three angles, the one rule of every writer of matrix1.
void qx_scn3d_cameramatrix(int32_t ax, int32_t ay, int32_t az, qx_tmatrix* m);

// ---- Objects (null scene or index out of range: 0 or null) ----

int32_t qx_scn3d_getnbobj3d(qx_tscn3d* scene);
qx_tobj3d* qx_scn3d_getindexedobj3d(qx_tscn3d* scene, int32_t index);
// Appends an object named name at (x, y, z), a root. Every object's owner
// wrapper is released first, as scripts expect after an insertion.
void qx_scn3d_insertobj3d(qx_tscn3d* scene, const char* name, float x, float y, float z);
// Appends a face built from the pipeline's staging buffer (at least three
// vertices) to object o: new points, one face, its corners. The per-channel
// arrays hold four values each; channels above 4 are stored as 4.
int32_t qx_scn3d_insertobj3dface(qx_tscn3d* scene, int32_t o, int32_t channels, const int32_t* material,
                                 const int32_t* c0, const int32_t* c1, const int32_t* c2, const int32_t* c3,
                                 const int32_t* shader, int32_t doublesided);
// The same with one channel.
int32_t qx_scn3d_insertobj3dsimpleface(qx_tscn3d* scene, int32_t o, int32_t material, int32_t a, int32_t r,
                                       int32_t g, int32_t b, int32_t shader, int32_t doublesided);

// ---- Material slots ----

int32_t qx_scn3d_getnbmaterial3d(qx_tscn3d* scene);
qx_tmaterial3d* qx_scn3d_getindexedmaterial3d(qx_tscn3d* scene, int32_t index);
// The first slot whose bitmap is named so (case of A-Z ignored), or null.
qx_tmaterial3d* qx_scn3d_getnamedmaterial3d(qx_tscn3d* scene, const char* name);
// The slot's index; 0 when it is none of the scene's slots.
int32_t qx_scn3d_getmaterial3dindex(qx_tscn3d* scene, qx_tmaterial3d* material);
// Always takes the bitmap: stored in slot index, or freed when refused.
void qx_scn3d_replacematerial3d(qx_tscn3d* scene, qx_tbitmap* bitmap, int32_t index);
// Deletes the slot; face indices above it move down by one (never below 0).
void qx_scn3d_deletematerial3d(qx_tscn3d* scene, int32_t index);
// Deletes every slot no face uses (texture sequences stay); returns 0.
int32_t qx_scn3d_purgematerial3d(qx_tscn3d* scene);
// Drops the script wrappers of every slot (their cells are about to move).
void qx_scn3d_releasematerialowners(qx_tscn3d* scene);

// ---- Geometry ----

// The box around the visible objects' spheres; zeros when none is visible.
void qx_scn3d_calculatebox(qx_tscn3d* scene, float* minx, float* maxx, float* miny, float* maxy, float* minz,
                           float* maxz);
// The sphere around that box.
void qx_scn3d_calculatesphere(qx_tscn3d* scene, float* x, float* y, float* z, float* radius);
// An object of six quadrilaterals of half sizes sx, sy, sz, welded and mapped.
void qx_scn3d_createbox(qx_tscn3d* scene, const char* name, float x, float y, float z, float sx, float sy, float sz,
                        int32_t material, int32_t shader, int32_t a, int32_t r, int32_t g, int32_t b);
// An object of count x count faces (count at least 3) around (x, y, z).
void qx_scn3d_createsphere(qx_tscn3d* scene, const char* name, float x, float y, float z, float radius,
                           int32_t count, int32_t material, int32_t shader, int32_t a, int32_t r, int32_t g,
                           int32_t b);

// ---- Report ----

void qx_scn3d_printstatus(qx_tscn3d* scene);

// ---- Hierarchy, object copies, mapping (qx_scn3dhier.cpp) and object octrees (qx_scn3doctree.cpp) ----
//
// Objects are named by their index in the scene's object array: parents,
// child lists, the root list and the worlds' octrees all hold indices, so
// every operation that moves objects in the array renumbers them and first
// releases every object's script wrapper.

int32_t qx_scn3d_getnbparentobj3d(qx_tscn3d* scene);
// The root at that position; 0 for a position outside the root list.
int32_t qx_scn3d_getindexedparentobj3d(qx_tscn3d* scene, int32_t position);
// The first object of that name, ignoring the case of A-Z; null when none.
qx_tobj3d* qx_scn3d_getnamedobj3d(qx_tscn3d* scene, const char* name);
// The object's index; 0 also for an address that is no object of the scene.
int32_t qx_scn3d_getobj3dindex(qx_tscn3d* scene, qx_tobj3d* object);
int32_t qx_scn3d_getobj3dparent(qx_tscn3d* scene, int32_t index);
// Child count, the root count for -1; 0 for an index outside -1..count-1.
int32_t qx_scn3d_getobj3dnbchild(qx_tscn3d* scene, int32_t index);
// Child at a position of the object's child list (the root list for -1):
// 0 for a position at or past the count, -1 for a bad index or position.
int32_t qx_scn3d_getobj3dchild(qx_tscn3d* scene, int32_t index, int32_t position);
// 1 when b is an ancestor of a.
int32_t qx_scn3d_isparentobj3d(qx_tscn3d* scene, int32_t a, int32_t b);
// Makes child the last child of parent (-1: a root); refused when that would
// make a cycle or an index is out of range.
void qx_scn3d_linkobj3d(qx_tscn3d* scene, int32_t child, int32_t parent);
void qx_scn3d_unlinkobj3d(qx_tscn3d* scene, int32_t index);
// Deletes the object; its children move one level up, the last first.
void qx_scn3d_deleteobj3d(qx_tscn3d* scene, int32_t index);
// Orders the objects by the materials and shaders of their last faces.
void qx_scn3d_sortobj3d(qx_tscn3d* scene);
// The same, writing old index -> new index into moved (object count cells)
// for the owners of object indices outside the scene.
void qx_scn3d_sortobj3dmap(qx_tscn3d* scene, int32_t* moved);
// Turns key tracks relative to the parent into absolute ones.
void qx_scn3d_unhierarchyquatern(qx_tscn3d* scene);
// Appends a copy of the object; it joins the original's parent.
void qx_scn3d_copyobj3d(qx_tscn3d* scene, int32_t index);
void qx_scn3d_facemap(qx_tscn3d* scene);
void qx_scn3d_cubemap(qx_tscn3d* scene);
void qx_scn3d_spheremap(qx_tscn3d* scene);
// Every face's channel-0 colour from its texture; leaves the pipeline
// uninstalled, as each object's pass does.
void qx_scn3d_settexturecolor(qx_tscn3d* scene);
// Clamps face material indices and drops alpha shaders the textures cannot feed.
void qx_scn3d_cleanupfacematerial(qx_tscn3d* scene);
// Sorts the objects, then builds an octree over the faces of every object
// without key or morph tracks.
void qx_scn3d_insertoctree(qx_tscn3d* scene);
void qx_scn3d_deleteoctree(qx_tscn3d* scene);
// The octree's questions of an object (user): the first face from *iterator
// upwards whose corners all lie within the sphere; a face's address by index.
void* qx_scn3d_octreebuildcb(float x, float y, float z, float extent, float* dist, int32_t* iterator, void* object);
void* qx_scn3d_octreepointercb(int32_t face, void* object);
// Normals for the objects that use them, none for the others.
int32_t qx_scn3d_rebuildnormal(qx_tscn3d* scene);
void qx_scn3d_updatenbmaxanim(qx_tscn3d* scene);
// A new record holding a copy of the object's storage (arrays, field,
// octree), without its wrappers; the caller puts it into a scene.
qx_tobj3d* qx_scn3d_cloneobj3d(qx_tobj3d* object);

// ---- Copy, merge, scale, material insertion and check (qx_scn3dcopy.cpp) ----

// An independent copy: its own materials, objects, field, no wrappers.
qx_tscn3d* qx_scn3d_copy(qx_tscn3d* scene);
// True when parents lie in -1..n-1 and roots in 0..n-1, every child list
// names objects whose parent is the list's owner, each once, every object
// with a parent is listed by it, and no chain of parents loops: the walks of
// the display, the tools and the deletion follow these, and deleting an
// object changes no other object's links but to hand its children to its
// parent. A file may say otherwise (its reader flattens such a hierarchy).
bool qx_scn3d_ishierarchysound(const qx_tscn3d* scene);
// For a scene whose hierarchy is sound: the copy that a whole copy becomes
// once every object other than root and its descendants is deleted one by
// one (qx_scn3d_deleteobj3d, ascending), made without copying them. Null
// for a null scene or a root out of range.
qx_tscn3d* qx_scn3d_copytree(qx_tscn3d* scene, int32_t root);
// Appends copies of the other scene's objects, camera keys and the
// materials they use; the other scene stays as it was (the same scene
// merges a snapshot of itself).
void qx_scn3d_mergescn3d(qx_tscn3d* scene, qx_tscn3d* other);
void qx_scn3d_scale(qx_tscn3d* scene, float factor);
// Takes ownership of the bitmap; the index of its slot (the slot of the same
// name, else a new last one).
int32_t qx_scn3d_insertmaterial3d(qx_tscn3d* scene, qx_tbitmap* bitmap);
// Removes objects without faces or points, clamps faces, gives a scene
// without materials the null material, sorts the objects.
void qx_scn3d_check(qx_tscn3d* scene);
// The same, writing old index -> new index (-1 when removed) into moved
// (object count cells before the check).
void qx_scn3d_checkmap(qx_tscn3d* scene, int32_t* moved);

// ---- Mesh tools (qx_scn3dtools.cpp) ----
//
// Offline tools with a progress window; each empties the octrees of the
// objects whose faces it changes.

// Merges the points of each object that lie within the welding size, then
// snaps every object's points onto those of the objects before it.
void qx_scn3d_weld(qx_tscn3d* scene);
// Merges adjacent coplanar faces of equal attributes into polygons (only at
// optimisation level 2); mode 1 lets nearly flat pairs join at any edge.
void qx_scn3d_ngonify(qx_tscn3d* scene, int32_t mode);
// The same merge walking every pair of faces by index, as it is defined:
// what qx_scn3d_ngonify does on a copy of each object whose layout allows
// it (and walks itself on the others). Not a script operation.
void qx_scn3d_ngonifyplain(qx_tscn3d* scene, int32_t mode);
// Splits every polygon into the fan of triangles from its first corner.
void qx_scn3d_trianglify(qx_tscn3d* scene);
// 1 when every edge of the face is shared with another face of the object.
int32_t qx_scn3d_isfaceclosed(qx_tscn3d* scene, int32_t object, int32_t face);
// Collapses small faces until the scene holds at most target faces or no
// face can go.
void qx_scn3d_optimizeface(qx_tscn3d* scene, int32_t target);
// Splits the object into parts of faces lying around a seed face.
void qx_scn3d_explodeobj3d(qx_tscn3d* scene, int32_t object, float distance);

// ---- SCEN files (qx_scn3dfile.cpp) ----
// A scene is one SCEN chunk tree: inside a scene file of its own, a world's
// sectors and a skin's levels. Writers stamp the engine version and take
// the pack level of the settings as the method of every data block;
// readers take every version since 4096 and convert it. A refused file
// gives null and one console line, and leaves the file's chunk state as the
// call found it.

// Writes the tree at the current position (an empty SCEN for a null
// scene); the SCEN chunk's size. Material bitmaps are prepared as textures
// first.
int32_t qx_scn3d_savechunck(qx_tscn3d* scene, int32_t handle);
// The scene of the first SCEN found from start (see qx_filechunck_openread),
// not installed; null when the file is refused.
qx_tscn3d* qx_scn3d_loadchunck(int32_t handle, int32_t limit, int32_t start);
// Replaces the file with the scene's tree: 0. When that fails (a folder
// that cannot be written, a full disk) the old file stays, the console
// says so and the result is -1. A null scene writes nothing: -1.
int32_t qx_scn3d_save(qx_tscn3d* scene, const char* path);
// The scene of a file; null for a missing or empty file or a refused one.
// A scene without a name takes the file's name without folder and
// extension.
qx_tscn3d* qx_scn3d_load(const char* path);

// ---- Collision tests (qx_scn3dcollide.cpp) ----
//
// Move tests carry a point from the start to *e and stop it at the first face
// met, the move thickened by radius r at face edges; sphere tests push a
// sphere at a fixed centre out of every face it cuts. src tests read source
// points placed at each object's position (and the objects' face octrees
// when every object is tested), dst tests the transformed points as the
// last transform left them. Mask 0 tests the visible objects and skips
// depth-sorted faces; another mask tests the objects whose collision id
// shares a bit with it, and every face. *object is -1 (every object) or the
// only object tested, *face (with an object) -1 or its only face tested; an
// index outside those ranges gives 0 with nothing written. Result 1 when
// something was hit or pushed; indices and normal are written only then.
// One test at a time: the face steps read the running query from module
// state.

// With r > 0 the end is then pushed r along the normal after a hit, or
// drawn back r towards the start without one.
int32_t qx_scn3d_testcol3dcylindersrc(qx_tscn3d* scene, int32_t mask, float sx, float sy, float sz, float r,
                                      float* ex, float* ey, float* ez, int32_t* object, int32_t* face, float* nx,
                                      float* ny, float* nz);
int32_t qx_scn3d_testcol3dcylinderdst(qx_tscn3d* scene, int32_t mask, float sx, float sy, float sz, float r,
                                      float* ex, float* ey, float* ez, int32_t* object, int32_t* face, float* nx,
                                      float* ny, float* nz);
// Through an octree whose items are the scene's objects; the end stays on
// the contact. Without nodes, or with an object given, the src test.
int32_t qx_scn3d_testcol3dcylinderoctree(qx_tscn3d* scene, qx_toctree* octree, int32_t mask, float sx, float sy,
                                         float sz, float r, float* ex, float* ey, float* ez, int32_t* object,
                                         int32_t* face, float* nx, float* ny, float* nz);
// The src form raises a radius below 1 to 1.
int32_t qx_scn3d_testcol3dspheresrc(qx_tscn3d* scene, int32_t mask, float mx, float my, float mz, float r,
                                    float* ox, float* oy, float* oz, int32_t* object, int32_t* face, float* nx,
                                    float* ny, float* nz);
int32_t qx_scn3d_testcol3dspheredst(qx_tscn3d* scene, int32_t mask, float mx, float my, float mz, float r,
                                    float* ox, float* oy, float* oz, int32_t* object, int32_t* face, float* nx,
                                    float* ny, float* nz);
// Whether a sphere meets any face, as qx_scn3d_testcol3dspheresrc answers
// it; the first contact ends the test. A run of tests may keep a memo: the
// face that touched last, tried first by the next test when the walk over
// the objects and their octrees would reach it there. A memo holds for a
// scene whose objects, faces and octrees do not change between the tests;
// it starts with object -1.
struct qx_tscn3dtouch {
  int32_t object, face;  // the face that touched last; object -1 for none
  int32_t depth;         // octree nodes from the root down to the face's node (0: none to pass)
  int32_t path[32];
};
int32_t qx_scn3d_touchsphere3dsrc(qx_tscn3d* scene, int32_t mask, float mx, float my, float mz, float r,
                                  qx_tscn3dtouch* memo);
// The dst move test over only the faces the filter hands for each object
// the move comes near (its index; the count returned, the indices
// ascending). A filter that leaves out no face the move could meet gives
// the result of qx_scn3d_testcol3dcylinderdst.
typedef int32_t (*qx_tscn3dfacefilter)(int32_t object, const int32_t** faces, void* user);
int32_t qx_scn3d_testcol3dcylinderdstfaces(qx_tscn3d* scene, int32_t mask, float sx, float sy, float sz, float r,
                                           float* ex, float* ey, float* ez, int32_t* object, int32_t* face,
                                           float* nx, float* ny, float* nz, qx_tscn3dfacefilter filter, void* user);
// Octree test callbacks of the running query (user pointer unused): a face
// of the current object, and an object of the scene.
int32_t qx_scn3d_testcol3dcylinderface(float x, float y, float z, float radius, void* item, void* user);
int32_t qx_scn3d_testcol3dsphereface(float x, float y, float z, float radius, void* item, void* user);
int32_t qx_scn3d_testcol3dcylinderobj3d(float x, float y, float z, float radius, void* item, void* user);

// ---- Animation and transforms (qx_scn3danim.cpp) ----
//
// One counter drives the camera track, the objects' key tracks and their
// morph targets: a track's position is counter x speed as an unsigned 32-bit
// product, key = position >> 16, fraction = ((position >> 8) & 255) / 256.
// Scene-wide steps visit the objects from the last to the first.

// The camera track at the counter: camera position and matrix1 (nothing
// without camera keys).
void qx_scn3d_updatecamera(qx_tscn3d* scene);
// An object's pose: position and rotation from its key track, the world
// and the camera-space matrix and position.
void qx_scn3d_updateobj3dmatrix(qx_tscn3d* scene, qx_tobj3d* object);
int32_t qx_scn3d_updatematrix(qx_tscn3d* scene);
// Pose, classification (flag 0x2000), morph, points to the screen, normals.
void qx_scn3d_transform2dobj3d(qx_tscn3d* scene, qx_tobj3d* object);
int32_t qx_scn3d_transform2d(qx_tscn3d* scene);
// Points relative to the camera position, not turned by the camera.
void qx_scn3d_transform3dobj3d(qx_tscn3d* scene, qx_tobj3d* object);
int32_t qx_scn3d_transform3d(qx_tscn3d* scene);
// Poses between the moment counter2 (weight 0) and the scene's counter
// (weight 1); flags 0x1 camera, 0x2 key tracks, 0x4 points and normals.
void qx_scn3d_blend2dobj3d(qx_tscn3d* scene, qx_tobj3d* object, int32_t counter2, float weight, int32_t flags);
int32_t qx_scn3d_blend2d(qx_tscn3d* scene, int32_t counter2, float weight, int32_t flags);
void qx_scn3d_blend3dobj3d(qx_tscn3d* scene, qx_tobj3d* object, int32_t counter2, float weight, int32_t flags);
int32_t qx_scn3d_blend3d(qx_tscn3d* scene, int32_t counter2, float weight, int32_t flags);
int32_t qx_scn3d_getnbcameraanim(qx_tscn3d* scene);
// Copies the source's tracks into the scene at key position, objects matched
// by name.
void qx_scn3d_insertanim(qx_tscn3d* scene, int32_t position, qx_tscn3d* source);
void qx_scn3d_deleteanim(qx_tscn3d* scene, int32_t position, int32_t count);
void qx_scn3d_freeanim(qx_tscn3d* scene);
void qx_scn3d_insertcameraanimarray(qx_tscn3d* scene, int32_t position, int32_t count, const qx_tquatern* keys);
void qx_scn3d_insertcameraanim(qx_tscn3d* scene, int32_t position, qx_tscn3d* source);
void qx_scn3d_insertcameraanimangle(qx_tscn3d* scene, int32_t index, float x, float y, float z, int32_t ax,
                                    int32_t ay, int32_t az);
void qx_scn3d_getcameraanimangle(qx_tscn3d* scene, int32_t index, float* x, float* y, float* z, int32_t* ax,
                                 int32_t* ay, int32_t* az);
// Key 0 cannot be deleted this way: position must be at least 1.
void qx_scn3d_deletecameraanim(qx_tscn3d* scene, int32_t position, int32_t count);
// Leaves the longest animation length as it was.
void qx_scn3d_freecameraanim(qx_tscn3d* scene);

// ---- Lighting (qx_scn3dlight.cpp) ----
//
// Corners carry a source colour (baked light) and a lit colour (this
// frame's). Amounts added to a channel are summed and kept inside 0..255.

void qx_scn3d_getenvlightcolor(qx_tscn3d* scene, float* red, float* green, float* blue);
// Clamped to 0..255; a change marks every object dynamically lit.
void qx_scn3d_setenvlightcolor(qx_tscn3d* scene, float red, float green, float blue);
void qx_scn3d_clearlight(qx_tscn3d* scene);
void qx_scn3d_addambient(qx_tscn3d* scene, int32_t red, int32_t green, int32_t blue);
void qx_scn3d_mulambient(qx_tscn3d* scene, float red, float green, float blue);
// Lit colours of the shown objects = source x factor / 256.
void qx_scn3d_mulambientdst(qx_tscn3d* scene, int32_t red, int32_t green, int32_t blue);
// Bakes an omni light at a camera-space position into the source colours of
// a transformed scene; 1 when it reached an object.
int32_t qx_scn3d_addomni(qx_tscn3d* scene, int32_t red, int32_t green, int32_t blue, float x, float y, float z,
                         float radius);
// Adds an omni light to the lit colours of the visible objects, from their
// untransformed points.
int32_t qx_scn3d_addomnistatic(qx_tscn3d* scene, float cx, float cy, float cz, qx_tmatrix* matrix, int32_t red,
                               int32_t green, int32_t blue, float x, float y, float z, float radius);
// The same from the transformed points, shaded by the surface's facing.
int32_t qx_scn3d_addomnidst(qx_tscn3d* scene, int32_t red, int32_t green, int32_t blue, float x, float y, float z,
                            float radius);
void qx_scn3d_smoothlight(qx_tscn3d* scene);
// Lightmap slots ("lightmap_..."): texels c -> (c - 128) x 2 and shader 16
// -> 14, or back: c -> c / 2 + 128 and shader 14 -> 16.
void qx_scn3d_convertaddlightmap(qx_tscn3d* scene);
void qx_scn3d_convertmullightmap(qx_tscn3d* scene);

// ---- Display (qx_scn3ddisplay.cpp) and install (qx_scn3dinstall.cpp) ----
//
// Inside a 3D frame of the pipeline, display poses every object, tests it
// against the view, transforms the seen ones and queues their faces; objects
// crossing the clip box walk their face octree so that wholly visible nodes
// skip the clipping. Nothing happens while the pipeline cannot draw.

// The camera track, then every object from the last; the plug-in's static
// geometry; the counter at last display; the light reset.
int32_t qx_scn3d_display(qx_tscn3d* scene);
// The same for a world sector: only what lies in the screen circle of the
// world sphere (x, y, z, radius; radius 0: no circle) and is not hidden by
// an active occluder of the container (cells of qx_tworld3doccluder, or
// null). With an octree whose items are the scene's objects, only the
// objects of the nodes it reaches (every object's 0x4000 cleared first).
int32_t qx_scn3d_displaysphere(qx_tscn3d* scene, float x, float y, float z, float radius, qx_txarray* occluders,
                               qx_toctree* octree);
// One object: pose, view test (0x2000), transforms, effects and faces
// (0x4000 when a face was queued or the plug-in draws it as static
// geometry).
void qx_scn3d_displayobj3d(qx_tscn3d* scene, qx_tobj3d* object);
// The same with the sector's window circle (screen x, y, radius), its world
// radius and the occluders.
void qx_scn3d_displayobj3dsphere(qx_tscn3d* scene, qx_tobj3d* object, float sx, float sy, float sr, float wr,
                                 qx_txarray* occluders);
// Octree walks of the display (context: the display's own): the faces of
// an object, the same with the sector's tests, and a sector's objects.
int32_t qx_scn3d_displayoctreecb(float x, float y, float z, float size, void* item, void* context);
int32_t qx_scn3d_displayoctreespherecb(float x, float y, float z, float size, void* item, void* context);
int32_t qx_scn3d_displaysectorcb(float x, float y, float z, float size, void* item, void* context);
// Makes the scene ready to display: lit colours back to the sources, object
// flags for texture sequences, static geometry handed to a plug-in that
// keeps it (unless scene flag 0x4), fast geometry marked for a plug-in with
// a depth buffer, the materials to the renderer (unless scene flag 0x2) and
// the rings of texture-sequence slots (a slot named water chains water0,
// water1, ... back to itself). Change nothing of an installed scene's
// materials or geometry before uninstall.
void qx_scn3d_install(qx_tscn3d* scene);
// Takes the materials and the static geometry back from the renderer.
void qx_scn3d_uninstall(qx_tscn3d* scene);
// The objects the plug-in may keep as static geometry (0x10000): no sprite,
// no lighting or map effect, no morph targets, every face unsorted, of
// shaders up to 25 and without animated materials.
void qx_scn3d_classifystaticgeom(qx_tscn3d* scene);
// The objects whose faces go straight to the plug-in (0x40000): every face
// unsorted, of one channel, shader up to 25, material not animated.
void qx_scn3d_classifyfastgeom(qx_tscn3d* scene);

// Lit colours of the dynamically lit objects back to source x environment
// light (255 restores the sources exactly); clears their flag 0x8000.
void qx_scn3d_resetenvlight(qx_tscn3d* scene);
// Queues the faces of an object the last 2D transform or blend left visible
// (0x2000) and not hidden, from the projected points as they stand.
void qx_scn3d_displaytransformobj3d(qx_tscn3d* scene, qx_tobj3d* object);
// Every object so, then the counter at last display and the light reset;
// nothing while the pipeline cannot draw.
int32_t qx_scn3d_displaytransform(qx_tscn3d* scene);

// ---- Light baking (qx_scn3dbake.cpp) and lightmaps (qx_scn3dlightmap.cpp) ----
//
// Build-time tools that write light for good: into the corners' source
// colours, or into lightmap slots ("lightmap_0", "lightmap_1", ...) that
// faces draw in one more channel (shader 14). They work only at
// optimisation level 2 (settings key "importer_optimizationlevel"); their
// shadow rays are the scene's move tests, so no test may run meanwhile.

// An omni light at a camera-space position of a transformed scene, each
// corner shadowed by any face the ray from the light meets at least the
// welding size before it. At another level, the plain omni light.
void qx_scn3d_addomniraytrace(qx_tscn3d* scene, int32_t red, int32_t green, int32_t blue, float x, float y, float z,
                              float radius);
// Every visible triangle re-emits its corners' light times the intensity
// (halved each pass) and its face's texture colour as an omni light of
// radius sqrt(2 x area) x factor, shadowed when raytrace is not 0. Leaves
// the scene transformed at counter 0 with the camera at the origin.
void qx_scn3d_addradiosity(qx_tscn3d* scene, int32_t passes, float factor, float intensity, int32_t raytrace);
// Replaces the scene's lightmaps with new ones lit by its hidden "light_..."
// objects: density texels per 32768 units, intensity 1..256 (256 the full
// light). Faces no light marks get no channel.
void qx_scn3d_addlightmap(qx_tscn3d* scene, float density, int32_t intensity);

// ---- Script operations (qx_scn3d.cpp) ----
//
// Every binding takes the scene first, as a live scene (anything else reads
// as null): a null scene is reported with this module's source and line and
// gives 0 without calling the operation, unless the entry says otherwise
// below. Float results travel back through by-reference arguments.

int32_t qx_scn3d_ginstall(qx_tkesclass* c);
// Scripts have always called addambient under this name too.
void qx_scn3d_addambientdst(qx_tscn3d* scene, int32_t red, int32_t green, int32_t blue);
// Script forms whose arguments differ from the operation's own. The omni
// lights answer 0 to scripts. The arrays (camera keys of count cells, the
// six four-int channel arrays of a face, the channel count before the object
// there) are declared below; a slot's address is only compared with the
// slots' and must be given; else the null report.
void qx_scn3d_scriptaddomni(qx_tscn3d* scene, int32_t red, int32_t green, int32_t blue, float x, float y, float z,
                            float radius);
void qx_scn3d_scriptaddomnidst(qx_tscn3d* scene, int32_t red, int32_t green, int32_t blue, float x, float y,
                               float z, float radius);
void qx_scn3d_scriptinsertcameraanimarray(qx_tscn3d* scene, int32_t position, int32_t count, const void* keys);
int32_t qx_scn3d_scriptinsertobj3dface(qx_tscn3d* scene, int32_t channels, int32_t o, const int32_t* material,
                                       const int32_t* c0, const int32_t* c1, const int32_t* c2, const int32_t* c3,
                                       const int32_t* shader, int32_t doublesided);
int32_t qx_scn3d_scriptgetmaterial3dindex(qx_tscn3d* scene, const void* slot);
// What they touch (qx_kestraits.h): the camera keys, count quaternions; the
// face's arrays, four cells each whatever its channel count.
#define QX_SCN3D_FACETOUCH(X, n) X(qx_scn3d_scriptinsertobj3dface, n, qx_kes_fixed(4))
#define QX_SCN3D_TOUCHES(X)                                                                                       \
  X(qx_scn3d_scriptinsertcameraanimarray, 3, qx_kes_count(2).times(sizeof(qx_tquatern)))                          \
  QX_SCN3D_FACETOUCH(X, 3) QX_SCN3D_FACETOUCH(X, 4) QX_SCN3D_FACETOUCH(X, 5) QX_SCN3D_FACETOUCH(X, 6)             \
  QX_SCN3D_FACETOUCH(X, 7) QX_SCN3D_FACETOUCH(X, 8) X(qx_scn3d_scriptgetmaterial3dindex, 1, qx_kes_kept())
QX_SCN3D_TOUCHES(QX_KES_TOUCH)
#undef QX_SCN3D_FACETOUCH
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_scn3d_scriptgetmaterial3dindex> = 3;

// Registered by qx_scn3d_ginstall in this order: 111 int operations and the
// 13 that answer a pointer.
#define QX_SCN3D_GFUNCS(X) \
  X(qx_scn3d_ginstall) X(qx_scn3d_getparentclass) X(qx_scn3d_setparentclass) X(qx_scn3d_install) \
  X(qx_scn3d_uninstall) X(qx_scn3d_new) X(qx_scn3d_load) X(qx_scn3d_loadchunck) X(qx_scn3d_save) \
  X(qx_scn3d_savechunck) X(qx_scn3d_free) X(qx_scn3d_display) X(qx_scn3d_updatematrix) X(qx_scn3d_transform2d) \
  X(qx_scn3d_blend2d) X(qx_scn3d_transform3d) X(qx_scn3d_blend3d) X(qx_scn3d_displaytransform) \
  X(qx_scn3d_rebuildnormal) X(qx_scn3d_check) X(qx_scn3d_cleanupfacematerial) X(qx_scn3d_insertoctree) \
  X(qx_scn3d_deleteoctree) X(qx_scn3d_trianglify) X(qx_scn3d_ngonify) X(qx_scn3d_sortobj3d) \
  X(qx_scn3d_getnbparentobj3d) X(qx_scn3d_getindexedparentobj3d) X(qx_scn3d_getnbobj3d) \
  X(qx_scn3d_getindexedobj3d) X(qx_scn3d_getnamedobj3d) X(qx_scn3d_getobj3dindex) X(qx_scn3d_getobj3dparent) \
  X(qx_scn3d_getobj3dnbchild) X(qx_scn3d_getobj3dchild) X(qx_scn3d_isparentobj3d) X(qx_scn3d_linkobj3d) \
  X(qx_scn3d_unlinkobj3d) X(qx_scn3d_unhierarchyquatern) X(qx_scn3d_mergescn3d) X(qx_scn3d_copyobj3d) \
  X(qx_scn3d_explodeobj3d) X(qx_scn3d_facemap) X(qx_scn3d_cubemap) X(qx_scn3d_spheremap) \
  X(qx_scn3d_settexturecolor) X(qx_scn3d_getenvlightcolor) X(qx_scn3d_setenvlightcolor) X(qx_scn3d_clearlight) \
  X(qx_scn3d_addambient) X(qx_scn3d_addambientdst) X(qx_scn3d_mulambient) X(qx_scn3d_mulambientdst) \
  X(qx_scn3d_addomni) X(qx_scn3d_addomnistatic) X(qx_scn3d_addomnidst) X(qx_scn3d_addomniraytrace) \
  X(qx_scn3d_addradiosity) X(qx_scn3d_addlightmap) X(qx_scn3d_convertaddlightmap) \
  X(qx_scn3d_convertmullightmap) X(qx_scn3d_smoothlight) X(qx_scn3d_updatenbmaxanim) X(qx_scn3d_copy) \
  X(qx_scn3d_weld) X(qx_scn3d_scale) X(qx_scn3d_optimizeface) X(qx_scn3d_insertanim) X(qx_scn3d_deleteanim) \
  X(qx_scn3d_freeanim) X(qx_scn3d_getnbcameraanim) X(qx_scn3d_insertcameraanimarray) \
  X(qx_scn3d_insertcameraanim) X(qx_scn3d_insertcameraanimangle) X(qx_scn3d_getcameraanimangle) \
  X(qx_scn3d_deletecameraanim) X(qx_scn3d_freecameraanim) X(qx_scn3d_insertobj3d) X(qx_scn3d_deleteobj3d) \
  X(qx_scn3d_insertobj3dsimpleface) X(qx_scn3d_insertobj3dface) X(qx_scn3d_calculatesphere) \
  X(qx_scn3d_calculatebox) X(qx_scn3d_createbox) X(qx_scn3d_createsphere) X(qx_scn3d_getname) \
  X(qx_scn3d_setname) X(qx_scn3d_getflag) X(qx_scn3d_setflag) X(qx_scn3d_getfield) X(qx_scn3d_setfield) \
  X(qx_scn3d_getmatrix1) X(qx_scn3d_getmatrix2) X(qx_scn3d_getcameraspeed) X(qx_scn3d_setcameraspeed) \
  X(qx_scn3d_getquaternspeed) X(qx_scn3d_setquaternspeed) X(qx_scn3d_getmorphspeed) X(qx_scn3d_setmorphspeed) \
  X(qx_scn3d_getnbmaxanim) X(qx_scn3d_getcount) X(qx_scn3d_setcount) X(qx_scn3d_addcount) \
  X(qx_scn3d_getcameracount) X(qx_scn3d_setcameracount) X(qx_scn3d_getquaterncount) \
  X(qx_scn3d_setquaterncount) X(qx_scn3d_getmorphcount) X(qx_scn3d_setmorphcount) X(qx_scn3d_getcamera) \
  X(qx_scn3d_setcamera) X(qx_scn3d_insertmaterial3d) X(qx_scn3d_deletematerial3d) \
  X(qx_scn3d_replacematerial3d) X(qx_scn3d_purgematerial3d) X(qx_scn3d_getnbmaterial3d) \
  X(qx_scn3d_getindexedmaterial3d) X(qx_scn3d_getnamedmaterial3d) X(qx_scn3d_getmaterial3dindex) \
  X(qx_scn3d_printstatus) X(qx_scn3d_testcol3dcylindersrc) X(qx_scn3d_testcol3dcylinderdst) \
  X(qx_scn3d_testcol3dspheresrc) X(qx_scn3d_testcol3dspheredst)

// The mulambient binding serves both names (float factors, source colours).
template <> inline constexpr auto qx_kes_bindscript<qx_scn3d_mulambientdst> = &qx_scn3d_mulambient;
template <> inline constexpr auto qx_kes_bindscript<qx_scn3d_addomni> = &qx_scn3d_scriptaddomni;
template <> inline constexpr auto qx_kes_bindscript<qx_scn3d_addomnidst> = &qx_scn3d_scriptaddomnidst;
template <> inline constexpr auto qx_kes_bindscript<qx_scn3d_insertcameraanimarray> =
    &qx_scn3d_scriptinsertcameraanimarray;
template <> inline constexpr auto qx_kes_bindscript<qx_scn3d_insertobj3dface> = &qx_scn3d_scriptinsertobj3dface;
template <> inline constexpr auto qx_kes_bindscript<qx_scn3d_getmaterial3dindex> =
    &qx_scn3d_scriptgetmaterial3dindex;
// These handle a null scene themselves and are called without a report.
template <> inline constexpr bool qx_kes_bindnullok<qx_scn3d_getnbparentobj3d> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_scn3d_getindexedparentobj3d> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_scn3d_purgematerial3d> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_scn3d_insertobj3dsimpleface> = true;
// The bitmap handed over is required; the light's matrix must lie whole in
// the arena.
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_scn3d_insertmaterial3d> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_scn3d_addomnistatic> = 0x11;

// Free hands the scene back; a material insert or replace takes the bitmap:
// not while a world or a skin holds the scene (or the frame draws it), nor
// a bitmap that another record holds (qx_hold.h).
template <> inline constexpr uint32_t qx_kes_bindfrees<qx_scn3d_free> = 0x1;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_scn3d_insertmaterial3d> = 0x2;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_scn3d_replacematerial3d> = 0x2;
// A save refused for a null scene answers the save's failure.
template <> inline constexpr int32_t qx_kes_bindfailure<qx_scn3d_save> = -1;

// A script's read of the file that fails says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_scn3d_load> = {
    .name = 0, .content = "damaged or not a scene file"};

// A parent value is kept and handed back, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_scn3d_setparentclass, 1, qx_kes_kept())

// A scene's objects, which it holds and frees.
QX_KES_HOLDS(qx_scn3d_getindexedobj3d, -1, 0, "qx_scn3d")
QX_KES_HOLDS(qx_scn3d_getnamedobj3d, -1, 0, "qx_scn3d")
