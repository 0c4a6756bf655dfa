// qx_importer3d: the scene description every 3D importer fills, and its
// conversion into an engine scene.
//
// A description is format-neutral: the exchange-text readers, the terrain
// generator and the world builder append settings, materials, objects with
// their vertices and faces, lights and keys call by call, then convert it
// once and free it. Filling is append-only: every setter and sub-list insert
// acts on the last record of its parent list (the current material, object,
// face, skin or skin face); nothing selects an earlier record.
//
// Texts are 512-byte buffers (511 characters, copies cut). Colours are kept
// as int32 clamped to 0..255 on entry; angles are 8192 units per turn.
//
// Sources:
//   qx_importer3d.cpp         record, lifecycle, the fill operations, the script bindings
//   qx_importer3dconvert.cpp  the conversion into a scene, and the saves it asks for
//
// Calls: qx_xarray, qx_mem, qx_str, qx_field, qx_sys (settings), qx_eng3d
// (angles and quaternions), qx_scn3d and qx_obj3d (the conversion), the
// level editor's shader name tables.
#pragma once

#include <cstdint>

#include "qx_types.h"

struct qx_tbitmap;
struct qx_tfield;
struct qx_tscn3d;
struct qx_txarray;

struct qx_timporter3dmaterial {
  int32_t used;  // a face or skin face names it; only used materials are converted
  int32_t nbchannel;
  char name[512];
  char channelfile[4][512];
  qx_tbitmap* channelbitmap[4];  // not owned: handed to the converted scene
  int32_t channelmaterial[4];    // scene slot, filled by the conversion
  char channelshader[4][512];    // short shader name
  int32_t channela[4], channelr[4], channelg[4], channelb[4];
  char parent[512];
  int32_t collisionid, hidden, lod, zlimit, twosided, smoothlight, simplelight, sprite, facemap, cubemap, spheremap,
      refmap, envlight, envmap, mirrormap;
  int32_t mipmap;
  int32_t dynamic;
  int32_t animblock, animscroll, animwave, animtexture;
  int32_t animspeed, animsizex, animsizey;
};

struct qx_timporter3dobj {
  char name[512];
  float x, y, z;  // pivot
  char parent[512];
  int32_t nbchannel;
  char channelfile[4][512];
  int32_t channelmaterial[4];
  char channelshader[4][512];
  int32_t channela[4], channelr[4], channelg[4], channelb[4];
  int32_t collisionid, hidden, lod, zlimit, explode, twosided, smoothlight, simplelight, sprite, facemap, cubemap,
      spheremap, refmap, envlight, envmap, mirrormap;
  qx_txarray* vertices;  // qx_timporter3dvertex
  qx_txarray* faces;     // qx_timporter3dface
  qx_txarray* keys;      // qx_timporter3dkey
};

struct qx_timporter3dweight {
  int32_t bone;  // index into the object list
  float weight;
};

struct qx_timporter3dvertex {
  float x, y, z;
  qx_txarray* weights;  // qx_timporter3dweight, made on the first weight
};

struct qx_timporter3dcorner {
  int32_t vertex;
  int32_t r, g, b;
  float u[4], v[4];
};

struct qx_timporter3dface {
  int32_t nbchannel;
  qx_timporter3dcorner corner[3];
  char* channelshader[4];  // allocated to fit; null when unset
  int32_t channela[4], channelr[4], channelg[4], channelb[4];
  int32_t material;       // index into the material list
  char* channelfile[4];   // allocated: name and extension, no directory
  int32_t channelmaterial[4];
  int32_t twosided;
};

struct qx_timporter3dskin {
  char name[512];
  qx_txarray* vertices;
  qx_txarray* faces;
};

struct qx_timporter3dlight {
  char name[512];
  float x, y, z;
  float radius;  // above 0
  int32_t r, g, b;
};

struct qx_timporter3danimsegment {
  char file[512];
  int32_t first, last;
};

// Object keys: position and rotation quaternion x, y, z, w. Camera keys:
// position, the three angles as floats and 0.
struct qx_timporter3dkey {
  float x, y, z;
  float r[4];
};

struct qx_timporter3d {
  void* owner;
  qx_tdestroycallback destroy;
  char name[512];
  char sourcefile[512];
  char targetfile[512];
  char targetworld3dfile[512];
  qx_tfield* field;  // owned
  int32_t optimizationlevel;
  int32_t welding;
  int32_t ngonify;
  int32_t octree;
  int32_t weldingsize;  // 256 = 1.0
  int32_t xyzcenter, ycenter, pivotcenter;
  int32_t texturecompression;  // 0 rgb, 1 paletted, 2 qxtc, 3 dct
  int32_t lightraytracing, lightmap, lightradiosity, fastradiosity, multiplicativelightmap;
  int32_t scale;  // 256 = 1.0
  int32_t lightmapsize, lightmapintensity;
  int32_t radiosityiteration, radiosityradius, radiosityattenuation;
  int32_t cameraspeed, quaternspeed, morphspeed;
  int32_t ambientr, ambientg, ambientb;
  int32_t releaselight, releasefirstframe;
  int32_t crunch;
  int32_t hierarchisedanimation;
  qx_txarray* scenes;      // qx_tscn3d*, owned
  qx_txarray* materials;   // qx_timporter3dmaterial
  qx_txarray* objects;     // qx_timporter3dobj
  qx_txarray* skins;       // qx_timporter3dskin
  qx_txarray* segments;    // qx_timporter3danimsegment
  qx_txarray* lights;      // qx_timporter3dlight
  qx_txarray* camerakeys;  // qx_timporter3dkey
  qx_txarray* attributes;  // char[512]
};

// ---- Life cycle ----

// A new description preset from the engine settings (importer_ keys).
qx_timporter3d* qx_importer3d_new();
// Frees what the description owns (lists, face texts, merged scenes, field),
// tells the owner, frees the record; channel bitmaps are left alone.
void qx_importer3d_free(qx_timporter3d* d);
// The converted scene (the caller's), or null for a null description.
qx_tscn3d* qx_importer3d_convert(qx_timporter3d* d);
void* qx_importer3d_getparentclass(qx_timporter3d* d);
void qx_importer3d_setparentclass(qx_timporter3d* d, void* owner, qx_tdestroycallback destroy);
// At install, from the engine's module list: the query that names a
// description as the holder of its scenes.
void qx_importer3d_register();
// The live description at that address (made by new, not yet freed), else null.
qx_timporter3d* qx_importer3d_find(const void* address);

// ---- Scene settings ----

// An empty name, "blenderscene" or "gmaxscene" (any case) takes the source
// file's name without directory and extension.
void qx_importer3d_scenesetname(qx_timporter3d* d, const char* name, const char* source);
void qx_importer3d_scenesettargetfile(qx_timporter3d* d, const char* file);
void qx_importer3d_scenesettargetworld3dfile(qx_timporter3d* d, const char* file);
// The description owns the field from now on.
void qx_importer3d_scenesetfield(qx_timporter3d* d, qx_tfield* field);
void qx_importer3d_scenesetambientlight(qx_timporter3d* d, int32_t red, int32_t green, int32_t blue);
// Clamped to 0..5.
void qx_importer3d_scenesetcrunch(qx_timporter3d* d, int32_t level);

// The plain integer settings: X(operation, field).
#define QX_IMPORTER3D_SCENEINTS(X)                                                                                 \
  X(qx_importer3d_scenesetoptimizationlevel, optimizationlevel) X(qx_importer3d_scenesetwelding, welding)           \
  X(qx_importer3d_scenesetngonify, ngonify) X(qx_importer3d_scenesetoctree, octree)                                \
  X(qx_importer3d_scenesetweldingsize, weldingsize) X(qx_importer3d_scenesetxyzcenter, xyzcenter)                 \
  X(qx_importer3d_scenesetycenter, ycenter) X(qx_importer3d_scenesetpivotcenter, pivotcenter)                     \
  X(qx_importer3d_scenesettexturecompression, texturecompression)                                                 \
  X(qx_importer3d_scenesetlightraytracing, lightraytracing) X(qx_importer3d_scenesetlightmap, lightmap)            \
  X(qx_importer3d_scenesetmultiplicativelightmap, multiplicativelightmap)                                         \
  X(qx_importer3d_scenesetlightradiosity, lightradiosity) X(qx_importer3d_scenesetfastradiosity, fastradiosity)   \
  X(qx_importer3d_scenesetscale, scale) X(qx_importer3d_scenesetlightmapsize, lightmapsize)                       \
  X(qx_importer3d_scenesetlightmapintensity, lightmapintensity)                                                   \
  X(qx_importer3d_scenesetradiosityiteration, radiosityiteration)                                                 \
  X(qx_importer3d_scenesetradiosityradius, radiosityradius)                                                       \
  X(qx_importer3d_scenesetradiosityattenuation, radiosityattenuation)                                             \
  X(qx_importer3d_scenesetcameraspeed, cameraspeed) X(qx_importer3d_scenesetquaternspeed, quaternspeed)           \
  X(qx_importer3d_scenesetmorphspeed, morphspeed) X(qx_importer3d_scenesetreleaselight, releaselight)             \
  X(qx_importer3d_scenesetreleasefirstframe, releasefirstframe)                                                   \
  X(qx_importer3d_scenesethierarchisedanimation, hierarchisedanimation)

#define QX_IMPORTER3D_DECLAREINT(op, field) void op(qx_timporter3d* d, int32_t value);
QX_IMPORTER3D_SCENEINTS(QX_IMPORTER3D_DECLAREINT)

// ---- Scene lists ----

void qx_importer3d_sceneinsertanimsegment(qx_timporter3d* d, const char* file, int32_t first, int32_t last);
// The description owns the scene from now on; null, or a scene a live
// description holds already, ignored.
void qx_importer3d_scenemergescene(qx_timporter3d* d, qx_tscn3d* scene);
bool qx_importer3d_holdsscene(const qx_tscn3d* scene);
void qx_importer3d_sceneinsertcameraangle(qx_timporter3d* d, float x, float y, float z, int32_t ax, int32_t ay,
                                          int32_t az);
void qx_importer3d_sceneinsertcameratarget(qx_timporter3d* d, float x, float y, float z, float tx, float ty,
                                           float tz, int32_t roll);
void qx_importer3d_sceneinsertcameraquatern(qx_timporter3d* d, float x, float y, float z, float qx, float qy,
                                            float qz, float qw);

// ---- Materials ----

void qx_importer3d_materialinsert(qx_timporter3d* d, const char* name);
void qx_importer3d_materialinsertchannel(qx_timporter3d* d, qx_tbitmap* bitmap, const char* file,
                                         const char* shader, int32_t a, int32_t r, int32_t g, int32_t b);
void qx_importer3d_materialsetparent(qx_timporter3d* d, const char* parent);
void qx_importer3d_materialsetanimblock(qx_timporter3d* d, int32_t speed, int32_t sizex, int32_t sizey);
void qx_importer3d_materialsetanimscroll(qx_timporter3d* d, int32_t speed, int32_t sizex, int32_t sizey);
void qx_importer3d_materialsetanimwave(qx_timporter3d* d, int32_t speed, int32_t sizex, int32_t sizey);
void qx_importer3d_materialsetanimtexture(qx_timporter3d* d, int32_t speed, int32_t sizex, int32_t sizey);

#define QX_IMPORTER3D_MATERIALINTS(X)                                                                              \
  X(qx_importer3d_materialsetcollisionid, collisionid) X(qx_importer3d_materialsethidden, hidden)                 \
  X(qx_importer3d_materialsetlod, lod) X(qx_importer3d_materialsetzlimit, zlimit)                                 \
  X(qx_importer3d_materialsettwosided, twosided) X(qx_importer3d_materialsetsmoothlight, smoothlight)             \
  X(qx_importer3d_materialsetsimplelight, simplelight) X(qx_importer3d_materialsetsprite, sprite)                 \
  X(qx_importer3d_materialsetfacemap, facemap) X(qx_importer3d_materialsetcubemap, cubemap)                       \
  X(qx_importer3d_materialsetspheremap, spheremap) X(qx_importer3d_materialsetrefmap, refmap)                     \
  X(qx_importer3d_materialsetenvlight, envlight) X(qx_importer3d_materialsetenvmap, envmap)                       \
  X(qx_importer3d_materialsetmirrormap, mirrormap) X(qx_importer3d_materialsetmipmap, mipmap)                     \
  X(qx_importer3d_materialsetdynamic, dynamic)
QX_IMPORTER3D_MATERIALINTS(QX_IMPORTER3D_DECLAREINT)

// ---- Objects and their animation ----

void qx_importer3d_objinsert(qx_timporter3d* d, const char* name, float x, float y, float z);
void qx_importer3d_objinsertchannel(qx_timporter3d* d, const char* file, const char* shader, int32_t a, int32_t r,
                                    int32_t g, int32_t b);
void qx_importer3d_objsetparent(qx_timporter3d* d, const char* parent);
void qx_importer3d_objinsertanimquatern(qx_timporter3d* d, float x, float y, float z, float qx, float qy, float qz,
                                        float qw);
void qx_importer3d_objinsertanimmatrix(qx_timporter3d* d, float x, float y, float z, float m0, float m1, float m2,
                                       float m3, float m4, float m5, float m6, float m7, float m8);
void qx_importer3d_objinsertanimangle(qx_timporter3d* d, float x, float y, float z, int32_t ax, int32_t ay,
                                      int32_t az);

#define QX_IMPORTER3D_OBJINTS(X)                                                                                   \
  X(qx_importer3d_objsetcollisionid, collisionid) X(qx_importer3d_objsethidden, hidden)                           \
  X(qx_importer3d_objsetlod, lod) X(qx_importer3d_objsetzlimit, zlimit) X(qx_importer3d_objsetexplode, explode)   \
  X(qx_importer3d_objsettwosided, twosided) X(qx_importer3d_objsetsmoothlight, smoothlight)                       \
  X(qx_importer3d_objsetsimplelight, simplelight) X(qx_importer3d_objsetsprite, sprite)                           \
  X(qx_importer3d_objsetfacemap, facemap) X(qx_importer3d_objsetcubemap, cubemap)                                 \
  X(qx_importer3d_objsetspheremap, spheremap) X(qx_importer3d_objsetrefmap, refmap)                               \
  X(qx_importer3d_objsetenvlight, envlight) X(qx_importer3d_objsetenvmap, envmap)                                 \
  X(qx_importer3d_objsetmirrormap, mirrormap)
QX_IMPORTER3D_OBJINTS(QX_IMPORTER3D_DECLAREINT)
#undef QX_IMPORTER3D_DECLAREINT

// ---- Geometry of the current object ----

void qx_importer3d_vertexinsert(qx_timporter3d* d, float x, float y, float z);
// Room in the current object for that many more faces inserted with their
// own vertices (faceinsert), made at once: a reader that knows its counts
// keeps the lists from growing by half again at a time. Not a script
// operation.
void qx_importer3d_objreserve(qx_timporter3d* d, int32_t faces);
// Room for that many more objects, made at once (their records are large:
// growing the list copies them all); memory that cannot give it leaves the
// list to grow as objects come. Not a script operation.
void qx_importer3d_reserveobjects(qx_timporter3d* d, int32_t objects);
// Three new vertices and a face on them; then the material lookup.
void qx_importer3d_faceinsert(qx_timporter3d* d, float x0, float y0, float z0, float x1, float y1, float z1,
                              float x2, float y2, float z2, const char* material);
// Nothing when an index lies outside the object's vertices.
void qx_importer3d_faceinsertindexed(qx_timporter3d* d, int32_t v0, int32_t v1, int32_t v2, const char* material);
void qx_importer3d_facesetcolor(qx_timporter3d* d, int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1,
                                int32_t b1, int32_t r2, int32_t g2, int32_t b2);
void qx_importer3d_faceinsertchannel(qx_timporter3d* d, float u0, float v0, float u1, float v1, float u2, float v2,
                                     int32_t a, int32_t r, int32_t g, int32_t b, const char* file,
                                     const char* shader);
void qx_importer3d_facesettwosided(qx_timporter3d* d, int32_t flag);

// ---- Skins (kept; the conversion does not read them) ----

void qx_importer3d_skininsert(qx_timporter3d* d, const char* name);
void qx_importer3d_skinvertexinsert(qx_timporter3d* d, float x, float y, float z);
void qx_importer3d_skinfaceinsert(qx_timporter3d* d, float x0, float y0, float z0, float x1, float y1, float z1,
                                  float x2, float y2, float z2, const char* material);
void qx_importer3d_skinfaceinsertindexed(qx_timporter3d* d, int32_t v0, int32_t v1, int32_t v2,
                                         const char* material);
void qx_importer3d_skinfacesetcolor(qx_timporter3d* d, int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1,
                                    int32_t b1, int32_t r2, int32_t g2, int32_t b2);
void qx_importer3d_skinfaceinsertchannel(qx_timporter3d* d, float u0, float v0, float u1, float v1, float u2,
                                         float v2, int32_t a, int32_t r, int32_t g, int32_t b, const char* file,
                                         const char* shader);
void qx_importer3d_skinfacesettwosided(qx_timporter3d* d, int32_t flag);
// The bone is the first object of that name (any case); none: nothing stored.
void qx_importer3d_skinvertexinsertweight(qx_timporter3d* d, const char* bone, float weight);
void qx_importer3d_skinfaceinsertweight(qx_timporter3d* d, int32_t corner, const char* bone, float weight);

// ---- Lights and attributes ----

// Only with a radius above 0.
void qx_importer3d_lightinsert(qx_timporter3d* d, const char* name, float x, float y, float z, float radius,
                               int32_t r, int32_t g, int32_t b);
void qx_importer3d_attributeinsert(qx_timporter3d* d, const char* text);

// ---- Shader names ----

// The render type a channel's shader name resolves to (exact short name,
// long name, short name before the first "_"; then, when material is given,
// the same by the material's name; else 2, the flat shader).
int32_t qx_importer3d_resolveshader(const char* shader, const char* material);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_importer3d_ginstall(qx_tkesclass* c);

// Registered by qx_importer3d_ginstall in this order (106; new,
// getparentclass and convert answer a pointer).
#define QX_IMPORTER3D_GFUNCS(X)                                                                                      \
  X(qx_importer3d_new) X(qx_importer3d_free) X(qx_importer3d_convert) X(qx_importer3d_getparentclass)                \
  X(qx_importer3d_setparentclass) X(qx_importer3d_ginstall) X(qx_importer3d_scenesetname)                            \
  X(qx_importer3d_scenesettargetfile) X(qx_importer3d_scenesettargetworld3dfile) X(qx_importer3d_scenesetfield)      \
  X(qx_importer3d_scenesetambientlight) X(qx_importer3d_scenesetcrunch)                                              \
  X(qx_importer3d_scenesetoptimizationlevel) X(qx_importer3d_scenesetwelding) X(qx_importer3d_scenesetngonify)       \
  X(qx_importer3d_scenesetoctree) X(qx_importer3d_scenesetweldingsize) X(qx_importer3d_scenesetxyzcenter)            \
  X(qx_importer3d_scenesetycenter) X(qx_importer3d_scenesetpivotcenter)                                              \
  X(qx_importer3d_scenesettexturecompression) X(qx_importer3d_scenesetlightraytracing)                               \
  X(qx_importer3d_scenesetlightmap) X(qx_importer3d_scenesetmultiplicativelightmap)                                  \
  X(qx_importer3d_scenesetlightradiosity) X(qx_importer3d_scenesetfastradiosity) X(qx_importer3d_scenesetscale)      \
  X(qx_importer3d_scenesetlightmapsize) X(qx_importer3d_scenesetlightmapintensity)                                   \
  X(qx_importer3d_scenesetradiosityiteration) X(qx_importer3d_scenesetradiosityradius)                               \
  X(qx_importer3d_scenesetradiosityattenuation) X(qx_importer3d_scenesetcameraspeed)                                 \
  X(qx_importer3d_scenesetquaternspeed) X(qx_importer3d_scenesetmorphspeed) X(qx_importer3d_scenesetreleaselight)    \
  X(qx_importer3d_scenesetreleasefirstframe) X(qx_importer3d_scenesethierarchisedanimation)                          \
  X(qx_importer3d_sceneinsertanimsegment) X(qx_importer3d_scenemergescene)                                           \
  X(qx_importer3d_sceneinsertcameraangle) X(qx_importer3d_sceneinsertcameratarget)                                   \
  X(qx_importer3d_sceneinsertcameraquatern) X(qx_importer3d_materialinsert)                                          \
  X(qx_importer3d_materialinsertchannel) X(qx_importer3d_materialsetparent) X(qx_importer3d_materialsetanimblock)    \
  X(qx_importer3d_materialsetanimscroll) X(qx_importer3d_materialsetanimwave)                                        \
  X(qx_importer3d_materialsetanimtexture) X(qx_importer3d_materialsetcollisionid)                                    \
  X(qx_importer3d_materialsethidden) X(qx_importer3d_materialsetlod) X(qx_importer3d_materialsetzlimit)              \
  X(qx_importer3d_materialsettwosided) X(qx_importer3d_materialsetsmoothlight)                                       \
  X(qx_importer3d_materialsetsimplelight) X(qx_importer3d_materialsetsprite) X(qx_importer3d_materialsetfacemap)     \
  X(qx_importer3d_materialsetcubemap) X(qx_importer3d_materialsetspheremap) X(qx_importer3d_materialsetrefmap)       \
  X(qx_importer3d_materialsetenvlight) X(qx_importer3d_materialsetenvmap) X(qx_importer3d_materialsetmirrormap)      \
  X(qx_importer3d_materialsetmipmap) X(qx_importer3d_materialsetdynamic) X(qx_importer3d_objinsert)                  \
  X(qx_importer3d_objinsertchannel) X(qx_importer3d_objsetparent) X(qx_importer3d_objinsertanimquatern)              \
  X(qx_importer3d_objinsertanimmatrix) X(qx_importer3d_objinsertanimangle) X(qx_importer3d_objsetcollisionid)        \
  X(qx_importer3d_objsethidden) X(qx_importer3d_objsetlod) X(qx_importer3d_objsetzlimit)                             \
  X(qx_importer3d_objsetexplode) X(qx_importer3d_objsettwosided) X(qx_importer3d_objsetsmoothlight)                  \
  X(qx_importer3d_objsetsimplelight) X(qx_importer3d_objsetsprite) X(qx_importer3d_objsetfacemap)                    \
  X(qx_importer3d_objsetcubemap) X(qx_importer3d_objsetspheremap) X(qx_importer3d_objsetrefmap)                      \
  X(qx_importer3d_objsetenvlight) X(qx_importer3d_objsetenvmap) X(qx_importer3d_objsetmirrormap)                     \
  X(qx_importer3d_vertexinsert) X(qx_importer3d_faceinsert) X(qx_importer3d_faceinsertindexed)                       \
  X(qx_importer3d_facesetcolor) X(qx_importer3d_faceinsertchannel) X(qx_importer3d_facesettwosided)                  \
  X(qx_importer3d_skininsert) X(qx_importer3d_skinvertexinsert) X(qx_importer3d_skinfaceinsert)                      \
  X(qx_importer3d_skinfaceinsertindexed) X(qx_importer3d_skinfacesetcolor) X(qx_importer3d_skinfaceinsertchannel)    \
  X(qx_importer3d_skinfacesettwosided) X(qx_importer3d_skinvertexinsertweight)                                       \
  X(qx_importer3d_skinfaceinsertweight) X(qx_importer3d_lightinsert) X(qx_importer3d_attributeinsert)

// The scene to merge is required too: a scene that is not live (freed, or
// no scene at all) is reported as a null argument.
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_importer3d_scenemergescene> = 0x3;

// Script forms of the two operations that take a record to own or to hand
// to the converted scene: a field is taken only while it is live and no live
// description holds it already, a bitmap only while it is live (null is a
// channel named by its file); anything else is reported as a null argument
// and changes nothing.
void qx_importer3d_scriptscenesetfield(qx_timporter3d* d, qx_tfield* field);
template <>
inline constexpr auto qx_kes_bindscript<qx_importer3d_scenesetfield> = &qx_importer3d_scriptscenesetfield;

// Every script operation as a pointer of its own name: the set a reader
// fills a description through (the description's own, or a recording stand
// in for a test of the reader).
#define QX_IMPORTER3D_OPERATION(fn) decltype(&::fn) fn;
struct qx_timporter3doperations {
  QX_IMPORTER3D_GFUNCS(QX_IMPORTER3D_OPERATION)
};
#undef QX_IMPORTER3D_OPERATION
// The description's own operations.
const qx_timporter3doperations* qx_importer3d_operations();

// A description handed over by a script is accepted only while it is live.
namespace qx_kesglue {
template <bool Name>
struct argument<qx_timporter3d*, Name, false> : liverecord<qx_timporter3d, qx_importer3d_find, "qx_importer3d"> {};
}  // namespace qx_kesglue

// A description takes its scenes, and hands its channels' bitmaps to the
// scene it makes: none another record holds (qx_hold.h).
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_importer3d_scenemergescene> = 0x2;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_importer3d_materialinsertchannel> = 0x2;

// A parent value is kept and handed back, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_importer3d_setparentclass, 1, qx_kes_kept())
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_importer3d_free, 0x1)
