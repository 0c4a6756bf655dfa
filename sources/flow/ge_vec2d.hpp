// ge_vec2d: the integer point and size of the game layer (pointer
// positions and movements, button positions and sizes, animation points),
// passed by value. Plain 32-bit signed arithmetic, wrapping as the engine's
// arithmetic does.
#pragma once

#include <cstdint>

#include "qx_object.hpp"

class ge_vec2d : public qx_object {
 public:
  ge_vec2d() {}
  ge_vec2d(int32_t px, int32_t py) : x(px), y(py) {}
  ge_vec2d(const ge_vec2d& other) : qx_object(), x(other.x), y(other.y) {}
  ~ge_vec2d() {}

  ge_vec2d& operator=(const ge_vec2d& other) {
    if (this != &other) {
      x = other.x;
      y = other.y;
    }
    return *this;
  }
  ge_vec2d& operator+=(const ge_vec2d& other) {
    x += other.x;
    y += other.y;
    return *this;
  }
  ge_vec2d& operator-=(const ge_vec2d& other) {
    x -= other.x;
    y -= other.y;
    return *this;
  }

  int32_t x = 0;
  int32_t y = 0;
};
