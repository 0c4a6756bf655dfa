// qx_lowdriver: the back-end tables behind the driver front.
//
// A back end is one table of functions, one slot per driver operation of
// qx_driver_ops.h (those the front does alone have none). The posix table
// holds what any Unix system answers (files, directories, threads and the
// lock, libraries, processes, time, memory, sockets, transform kernels); it
// is not chosen on its own. The headless table starts from it and adds
// display, input and sound as a machine without such devices answers; the
// sdl table does the same with real devices. QX_DRIVER chooses one.
#pragma once

#include <cstdint>

#include "qx_driver.h"

// Raised whenever the table's shape changes; checked when a back end is chosen.
constexpr uint32_t QX_LOWDRIVER_VERSION = 1;

struct qx_tlowdriver {
  uint32_t version;  // QX_LOWDRIVER_VERSION of the back end's build
  uint32_t size;     // sizeof(qx_tlowdriver) of the back end's build
  const char* name;  // "posix", "headless", "sdl"
#define QX_LOWDRIVER_SLOT_PLAIN(ret, name, params) ret (*name) params;
#define QX_LOWDRIVER_SLOT_NAMEIN QX_LOWDRIVER_SLOT_PLAIN
#define QX_LOWDRIVER_SLOT_NAMEOUT QX_LOWDRIVER_SLOT_PLAIN
#define QX_LOWDRIVER_SLOT_CUSTOM QX_LOWDRIVER_SLOT_PLAIN
#define QX_LOWDRIVER_SLOT_SLOT QX_LOWDRIVER_SLOT_PLAIN
#define QX_LOWDRIVER_SLOT_FRONT(ret, name, params)
#define QX_LOWDRIVER_SLOT(ret, name, params, args, form) QX_LOWDRIVER_SLOT_##form(ret, name, params)
  QX_DRIVER_OPS(QX_LOWDRIVER_SLOT)
};

// The posix table: sockets included; the device groups (display, input,
// sound) are empty.
const qx_tlowdriver* qx_lowdriver_posix();
// The headless table: posix plus device groups without devices.
const qx_tlowdriver* qx_lowdriver_headless();

// The table QX_DRIVER names ("headless"; default headless while no other is
// built). An unknown name falls back to headless with a console message.
const qx_tlowdriver* qx_lowdriver_select();

// State the posix back end shares with the ones built on it.
// Program path and folder (from /proc/self/exe), filled at first use.
const char* qx_lowdriver_programpath();
const char* qx_lowdriver_programfolder();
// Save folder: $XDG_DATA_HOME (or ~/.local/share) / program name.
const char* qx_lowdriver_savefolder();
