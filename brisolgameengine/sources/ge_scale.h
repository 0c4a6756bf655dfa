// Design units of the 1024 x 768 screen to screen pixels: x and widths
// times the screen width over 1024, y and heights times the screen height
// over 768, as signed 32-bit products divided with truncation toward zero.
// Centring offsets halve with an arithmetic shift.
#pragma once

#include <cstdint>

#include "qx_screen.h"

inline int32_t ge_scalex(int32_t x) { return x * qx_screen_getsizex() / 1024; }
inline int32_t ge_scaley(int32_t y) { return y * qx_screen_getsizey() / 768; }
// Where a size is centred on the screen: (screen - size) >> 1.
inline int32_t ge_centrex(int32_t width) { return (qx_screen_getsizex() - width) >> 1; }
inline int32_t ge_centrey(int32_t height) { return (qx_screen_getsizey() - height) >> 1; }
