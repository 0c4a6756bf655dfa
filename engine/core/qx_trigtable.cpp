// qx_trigtable: the table arctangent and the angle of a vector.
#include "qx_trigtable.h"

#include <cstdint>

#include "qx_types.h"

int32_t qx_eng3d_getarctan(float x) {
  float v = x < 0.0f ? -x : x;
  int32_t r;
  if (v <= 1.0f) {
    r = qx_eng3d_arctantable1[qx_ftoi(v * 2048.0f)];
  } else if (v <= 16.0f) {
    int32_t i = qx_ftoi((v - 1.0f) * 64.0f);
    r = qx_eng3d_arctantable2[i < 959 ? i : 959];
  } else if (v <= 1024.0f) {
    int32_t i = qx_ftoi((v - 16.0f) * 16.0f / 63.0f);
    r = qx_eng3d_arctantable3[i < 255 ? i : 255];
  } else {
    r = 2047;  // beyond the tables, and not a number
  }
  return x < 0.0f ? -r : r;
}

int32_t qx_eng3d_getargument(float a, float b) {
  float fa = a < 0.0f ? -a : a, fb = b < 0.0f ? -b : b;
  if (fa > fb) return a > 0.0f ? qx_eng3d_getarctan(b / a) : qx_eng3d_getarctan(b / a) + 4096;
  if (b == 0.0f) return 2048;
  return b > 0.0f ? 2048 - qx_eng3d_getarctan(a / b) : 6144 - qx_eng3d_getarctan(a / b);
}
