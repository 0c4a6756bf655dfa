// qx_wbuildershape: the faces of one grid block, shared by the view and the
// generation, which differ only in where a finished face goes.
//
// Each face is staged corner by corner in the 3D pipeline's render-face
// staging buffer (position, vertex colour, the same u and v in all four
// channels), then handed to emit with its surface and two-sided flag.
#pragma once

#include <cstdint>

#include "qx_wbuilder.h"

struct qx_twbuildershape {
  float shade;  // vertex red, green and blue
  void (*emit)(void* user, const qx_twbuildersurface& surface, int32_t twosided);
  void* user;
};

// The floor faces (floor shown) and the floor walls (walls shown) of block
// (x, y); the caller decides whether the block is built.
void qx_wbuilder_floorshape(const qx_twbuildershape* out, int32_t x, int32_t y);
// The ceiling faces and, with the walls shown, the ceiling walls; the caller
// decides whether the ceiling is shown.
void qx_wbuilder_ceilingshape(const qx_twbuildershape* out, int32_t x, int32_t y);

// The scene a generation hands to the importers' conversion: sector boxes,
// block geometry, portals, model and instance copies, light spheres, with
// the phases shown in the progress window (none: not shown), which it
// closes. Null without blocks.
struct qx_twbwindow;
qx_tscn3d* qx_wbuilder_generatescene(qx_twbwindow* window);
