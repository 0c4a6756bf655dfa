// qx_shadow3d: shadows of scene objects projected from a light onto a plane
// (a floor or a wall): every face of the object that faces the light becomes
// a translucent, planar-textured render face a little above the plane,
// depth-sorted with the rest of the frame. The appearance (precision,
// material, shader, colour) is kept here between calls; all of it starts at
// zero, so nothing shows until a shader is set.
#pragma once

#include <cstdint>

#include "qx_eng3d.h"
#include "qx_kestraits.h"
#include "qx_obj3drec.h"  // the scene's script form comes with the record

float qx_shadow3d_getprecision();
// The lift of every shadow vertex off the plane; ignored unless 0 <= value < 32768.
void qx_shadow3d_setprecision(float precision);
// Material index in the renderer's current material list.
int32_t qx_shadow3d_getmaterial();
void qx_shadow3d_setmaterial(int32_t material);
// Shader number of the shadow faces.
int32_t qx_shadow3d_getrender();
void qx_shadow3d_setrender(int32_t shader);
void qx_shadow3d_getcolor(int32_t* alpha, int32_t* red, int32_t* green, int32_t* blue);
// Each value limited to 0..255.
void qx_shadow3d_setcolor(int32_t alpha, int32_t red, int32_t green, int32_t blue);
// The shadow of object `index` of the scene (source points plus position)
// from the light (lx, ly, lz) of the given range onto the plane through
// (px, py, pz) with the normal (nx, ny, nz), seen through the camera.
void qx_shadow3d_projectsrc(float cx, float cy, float cz, qx_tmatrix* m, int32_t index, qx_tscn3d* scene, float px,
                            float py, float pz, float nx, float ny, float nz, float lx, float ly, float lz,
                            float range);
// The same for every object of the scene without flag 0x2, from their
// transformed points.
void qx_shadow3d_projectdst(float cx, float cy, float cz, qx_tmatrix* m, qx_tscn3d* scene, float px, float py,
                            float pz, float nx, float ny, float nz, float lx, float ly, float lz, float range);

int32_t qx_shadow3d_ginstall(qx_tkesclass* c);

// Registered by qx_shadow3d_ginstall in this order.
#define QX_SHADOW3D_GFUNCS(X)                                                                                      \
  X(qx_shadow3d_ginstall) X(qx_shadow3d_getprecision) X(qx_shadow3d_setprecision) X(qx_shadow3d_getmaterial)       \
  X(qx_shadow3d_setmaterial) X(qx_shadow3d_getrender) X(qx_shadow3d_setrender) X(qx_shadow3d_getcolor)             \
  X(qx_shadow3d_setcolor) X(qx_shadow3d_projectsrc) X(qx_shadow3d_projectdst)
