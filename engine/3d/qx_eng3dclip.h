// qx_eng3dclip: the polygon clippers shared by the face preparation and the
// render faces. A polygon is an array of pipeline points; every pass writes
// into another array and answers the new count, or -1 when the output would
// pass its limit (the caller then drops the face: convex input never gets
// there, a non-convex polygon may).
#pragma once

#include <cstdint>

#include "qx_eng3d.h"

// Keeps the part of the polygon with w >= plane (above = 1) or w <= plane
// (above = 0), w holding the camera depth. Every field is interpolated
// linearly; a new point lies exactly on the plane.
int32_t qx_eng3dclip_depth(const qx_teng3dpoint* in, int32_t n, qx_teng3dpoint* out, int32_t limit, float plane,
                           int32_t above);
// Keeps lo <= x <= hi (axis 0) or lo <= y <= hi (axis 1) in one pass over
// the edges, every field interpolated linearly along the edge.
int32_t qx_eng3dclip_slab(const qx_teng3dpoint* in, int32_t n, qx_teng3dpoint* out, int32_t limit, int32_t axis,
                          float lo, float hi);
// Camera-space points (w the depth, plain colour and coordinates) to the
// software form: with project set, x and y through the projection, else
// kept; w = 1 / depth; colour and coordinates times 65536 / depth.
void qx_eng3dclip_toscreen(qx_teng3dpoint* p, int32_t n, int32_t project);
// The screen bounding box; 0 when it lies wholly outside the clip box, else
// 1 with bit 0x2 when it crosses a vertical edge and 0x4 a horizontal one.
int32_t qx_eng3dclip_box(const qx_teng3dpoint* p, int32_t n);
// Clips a screen polygon in `a` to the clip box, using `b` as the other
// buffer; the count and which buffer holds the result, or -1.
int32_t qx_eng3dclip_tobox(qx_teng3dpoint* a, qx_teng3dpoint* b, int32_t n, int32_t limit, qx_teng3dpoint** result);
// 1 when some fan triangle (0, i, i + 1) of the screen polygon turns the
// way of a face seen from its front.
int32_t qx_eng3dclip_facing(const qx_teng3dpoint* p, int32_t n);
// Takes n point cells and a face cell, chains copies of the points into
// them, and fills the face's points; null (nothing taken) when a pool has
// too few cells, which sets that pool's overflow flag.
qx_teng3dface* qx_eng3dclip_newface(const qx_teng3dpoint* p, int32_t n);
