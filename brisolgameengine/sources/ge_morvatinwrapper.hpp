// ge_morvatinwrapper: the few services the framework asks of the host: the
// number of the drawing screen (0 or 1), a screen update after drawing on
// screen 0, and the system's language. The allocation operators the wrapper
// names live in the root class qx_object (include/qx_object.hpp).
#pragma once

#include <cstdint>

// The drawing screen: the one whose buffer is installed as the back buffer;
// 0 at start. setscreen keeps only the low bit (3 stores 1, 2 stores 0).
int32_t ge_morvatinwrapper_getscreen();
void ge_morvatinwrapper_setscreen(int32_t screen);
// Nothing to do on this platform: the present shows the back buffer whole.
int32_t ge_morvatinwrapper_updatescreen();
// The host's language code as the game flow maps it: 3 French, 4 German,
// 6 Spanish, 0 any other or none, read from LC_ALL, LC_MESSAGES or LANG (the
// first one set and non-empty, as the C library orders them).
int32_t ge_morvatinwrapper_getsystemlanguage();
