// qx_eng3d: angles, arc-sine and arc-cosine, the iterative square roots and
// the unit conversions (the tables and their arctangent: qx_trigtable.cpp).
#include <cstdint>

#include "qx_driver.h"
#include "qx_eng3d.h"

namespace {

// The polynomial of the arc-sine and arc-cosine (a cubic in x whose product
// with sqrt(1 - x) approximates arccos x in radians), and radians to angle
// units as the tables were made.
constexpr float kc3 = -0.0187293f, kc2 = 0.0742610f, kc1 = -0.2121144f, kc0 = 1.5707288f;
constexpr float kunits = 1303.7983f;
constexpr float ktwopi = 6.2831855f;

// arccos of x in angle units, for 0 <= x < 1, before truncation.
float arccos01(float x) {
  float p = ((kc3 * x + kc2) * x + kc1) * x + kc0;
  return qx_driver_sqrt(1.0f - x) * p * kunits;
}

float root(float v, int32_t iterations) {
  float r = (v + 1.0f) / 2.0f;
  float g = 1.0f / r;
  for (int32_t i = 0; i < iterations; ++i) {
    r = (r + v * g) / 2.0f;
    float c = g * (2.0f - g * r);
    g = c > 0.0f ? c : g / 2.0f;
  }
  return r;
}

}  // namespace

int32_t qx_eng3d_fastarccos(float x) {
  if (x <= -1.0f) return 4096;
  if (x >= 1.0f) return 0;
  if (x >= 0.0f) return qx_ftoi(arccos01(x));
  return qx_ftoi(4096.0f - arccos01(-x));
}

int32_t qx_eng3d_fastarcsin(float x) {
  if (x <= -1.0f) return -2048;
  if (x >= 1.0f) return 2048;
  if (x >= 0.0f) return qx_ftoi(2048.0f - arccos01(x));
  return qx_ftoi(arccos01(-x) - 2048.0f);
}

void qx_eng3d_prepinterpolang(int32_t* first, int32_t* second) {
  if (!first || !second) return;
  int32_t a = *first & 0x1FFF, b = *second & 0x1FFF;
  int32_t d = a - b;
  if (d < -4096) a += 8192;
  if (d > 4096) b += 8192;
  *first = a;
  *second = b;
}

float qx_eng3d_fastmodulo(float v, float m) {
  int32_t q = qx_ftoi((65536.0f / m) * v);
  return m * static_cast<float>(q & 0xFFFF) / 65536.0f;
}

float qx_eng3d_sqrt(float v) { return root(v, 20); }
float qx_eng3d_fastsqrt(float v) { return root(v, 10); }
float qx_eng3d_fabsolute(float v) { return v < 0.0f ? -v : v == 0.0f ? 0.0f : v; }
int32_t qx_eng3d_iabsolute(int32_t v) { return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v; }

float qx_eng3d_angtodeg(int32_t angle) { return static_cast<float>(angle & 0x1FFF) * 360.0f / 8192.0f; }
int32_t qx_eng3d_degtoang(float degrees) { return qx_ftoi(degrees * 8192.0f / 360.0f); }
float qx_eng3d_angtorad(int32_t angle) { return static_cast<float>(angle & 0x1FFF) * ktwopi / 8192.0f; }
int32_t qx_eng3d_radtoang(float radians) { return qx_ftoi(radians * 8192.0f / ktwopi); }
float qx_eng3d_degtorad(float degrees) { return degrees * ktwopi / 360.0f; }
float qx_eng3d_radtodeg(float radians) { return radians * 360.0f / ktwopi; }

int32_t qx_eng3d_convertanimationtofps(int32_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) * 1000u) >> 16;
}
int32_t qx_eng3d_convertfpstoanimation(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 16) / 1000; }
