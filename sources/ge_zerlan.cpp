#include "ge_zerlan.hpp"

#include "qx_screen.h"

int32_t ge_zerlan_scalex(int32_t x) {
  // The product wraps at 32 bits (the build wraps signed arithmetic); a
  // negative one has 1023 added before the arithmetic shift, so the
  // division truncates toward zero.
  int32_t product = x * qx_screen_getsizex();
  if (product < 0) product += 1023;
  return product >> 10;
}

int32_t ge_zerlan_scaley(int32_t y) { return y * qx_screen_getsizey() / 768; }
