// qx_wbuilderwindow: what the world builder's editor window keeps while it
// runs: the window, the level it works on, and the variables its gadgets
// are bound to (refreshed from the selected block in every pass).
#pragma once

#include <cstdint>

struct qx_tbase;
struct qx_twbwindow;
struct qx_twinboxmenu;

// Editor flag bits the window's modes set (the grid's flags).
enum : int32_t {
  QX_WBUILDER_COPY = 0x2,
  QX_WBUILDER_CEIL = 0x4,
  QX_WBUILDER_CEILWALL = 0x8,
  QX_WBUILDER_FLOOR = 0x10,
  QX_WBUILDER_FLOORWALL = 0x20,
  QX_WBUILDER_LEVELMOD = 0x80,
  QX_WBUILDER_SHADMOD = 0x100,
  QX_WBUILDER_COLLISMOD = 0x200,
  QX_WBUILDER_SECTMOD = 0x400,
  QX_WBUILDER_PRIMMOD = 0x800,
  QX_WBUILDER_MODELMOD = 0x1000,
};

struct qx_twbuilderwindow {
  qx_twbwindow* window;  // null while no window runs
  qx_twinboxmenu* menu;  // owned by the window
  qx_tbase* level;
  int32_t blockflags;  // the check boxes' copy of the block's flags
  int32_t floor, ceil, sector, portal, psiz, prim, index, channel;
  int32_t color[4];  // alpha, red, green, blue
  int32_t modelpos[3], modelang[3];
  int32_t size;
  // Scrollers: the value clicks set, and the range.
  int32_t hvalue, vvalue, hmin, vmin;
  int32_t texturefirst, texturevalue, texturemin, texturemax;
};

// The running window's state (for the tests); window is null outside a run.
qx_twbuilderwindow* qx_wbuilder_getwindow();
