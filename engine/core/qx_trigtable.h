// qx_trigtable: the engine's trigonometric tables and the table
// trigonometry every floor reads (the 3D maths, sound placement, the tone
// generators). Angles are 32-bit integers, 8192 units per turn, reduced
// with the mask 0x1FFF before every look-up.
//
// The tables are constant data written at build time by
// tools/qx_makeeng3dtables.cpp; they keep the names of the 3D maths, which
// made them first.
#pragma once

#include <cstdint>

extern const float qx_eng3d_costable[8192];  // cos(2 pi i / 8192), six decimals
extern const float qx_eng3d_sintable[8192];  // sin(2 pi i / 8192), six decimals
extern const float qx_eng3d_tantable[4096];  // tan of i - 2048 units
extern const int32_t qx_eng3d_arctantable1[2049];  // arctan(i / 2048), rounded
extern const int32_t qx_eng3d_arctantable2[960];   // arctan(1 + i / 64), truncated
extern const int32_t qx_eng3d_arctantable3[256];   // arctan(16 + i * 63 / 16), truncated

inline float qx_eng3d_getfcos(int32_t angle) { return qx_eng3d_costable[angle & 0x1FFF]; }
inline float qx_eng3d_getfsin(int32_t angle) { return qx_eng3d_sintable[angle & 0x1FFF]; }
// Period of half a turn.
inline float qx_eng3d_getftan(int32_t angle) { return qx_eng3d_tantable[(angle + 2048) & 0xFFF]; }
// -2047..2047.
int32_t qx_eng3d_getarctan(float v);
// The angle of the vector (a, b) from the first axis toward the second,
// -1024..7168, not reduced; (0, 0) gives 2048.
int32_t qx_eng3d_getargument(float a, float b);
