// qx_baseedwork: what the level editor's sources share and nobody else
// uses: the camera steps of its interactive loops.
#pragma once

#include <cstdint>

// One frame of angular inertia: a unit toward zero, then an eighth off
// (rounding toward minus infinity), then 0 within one unit.
int32_t qx_baseed_damp(int32_t velocity);
// "+" doubles the speed and adds one, "-" halves it; other keys nothing.
void qx_baseed_speedkey(int32_t key, float* speed);
// Adds (x, y, z), given in camera space, to the position.
void qx_baseed_translate(float* position, const int32_t* angles, float x, float y, float z);
