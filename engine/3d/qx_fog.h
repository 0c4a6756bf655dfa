// qx_fog: fog as stacks of translucent layers that the depth-sorted frame
// blends with the scene: screen-wide layers at increasing depths, layers
// across a box along one axis, or nested spherical shells. Every layer is a
// one-channel render face of material 0 under shader 3 ("flattrans") in a
// flat colour with alpha. Boxes and spheres are centred on the origin: the
// caller passes the camera position relative to the fog's centre.
#pragma once

#include <cstdint>

#include "qx_eng3d.h"
#include "qx_kestraits.h"

// Layer k at depth z0 + k dz with alpha a + (k + 1) da; the layer whose
// alpha reaches 255 is the last.
void qx_fog_display(int32_t layers, int32_t alpha, int32_t alphastep, int32_t depth, int32_t depthstep, int32_t red,
                    int32_t green, int32_t blue);
// Layers from -h to h - 2h / layers along x, y or z, two-sided.
void qx_fog_displayboxx(qx_tmatrix* m, float cx, float cy, float cz, float hx, float hy, float hz, int32_t layers,
                        int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_fog_displayboxy(qx_tmatrix* m, float cx, float cy, float cz, float hx, float hy, float hz, int32_t layers,
                        int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_fog_displayboxz(qx_tmatrix* m, float cx, float cy, float cz, float hx, float hy, float hz, int32_t layers,
                        int32_t alpha, int32_t red, int32_t green, int32_t blue);
// Shells of radius r, r - r / shells, ... while above 1, each a sphere of
// `bands` bands.
void qx_fog_displaysphere(qx_tmatrix* m, float cx, float cy, float cz, float radius, int32_t shells, int32_t alpha,
                          int32_t bands, int32_t red, int32_t green, int32_t blue);

int32_t qx_fog_ginstall(qx_tkesclass* c);

// Registered by qx_fog_ginstall in this order.
#define QX_FOG_GFUNCS(X)                                                                                           \
  X(qx_fog_ginstall) X(qx_fog_display) X(qx_fog_displayboxx) X(qx_fog_displayboxy) X(qx_fog_displayboxz)           \
  X(qx_fog_displaysphere)
