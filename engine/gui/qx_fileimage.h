// qx_fileimage: the engine's file image, carried inside the program.
//
// A virtual file container (FVRT) made at build time by tools/
// qx_makefileimage and linked in as read-only bytes: the toolkit's skins and
// fonts under "winbox/", then "splashscreen.lmd". The engine install copies
// it into the memory file "morvatin_filebuffer.dat" and mounts that while
// the modules install. Only programs that link the library qx_fileimage
// (the game and the test suites) may call these.
#pragma once

#include <cstdint>

extern "C" const uint8_t qx_fileimage_start[];
extern "C" const uint8_t qx_fileimage_end[];

// The first byte of the image.
inline const uint8_t* qx_fileimage_getbuffer() { return qx_fileimage_start; }
// Its size in bytes.
inline int32_t qx_fileimage_getsize() { return static_cast<int32_t>(qx_fileimage_end - qx_fileimage_start); }
