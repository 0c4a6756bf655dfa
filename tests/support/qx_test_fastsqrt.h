// qx_test_fastsqrt: the engine's own fast square root handed to it by a
// "plug-in" while the guard lives (when asked). Code that keeps its own
// shortcuts only for the engine's square root then takes its plain path,
// with the same roots, so that a test can compare the two.
#pragma once

#include <cstdint>
#include <cstring>

#include "qx_plugin.h"

inline float qx_test_fastsqrtcb() {
  const float x = qx_plugin_callbackgetfloatparameter(0);
  uint32_t bits;
  std::memcpy(&bits, &x, 4);
  bits = (bits >> 1) + 0x1FC00000u;
  float r;
  std::memcpy(&r, &bits, 4);
  return r;
}

struct qx_test_fastsqrtplugin {
  qx_tcallback* hook;
  explicit qx_test_fastsqrtplugin(bool on)
      : hook(on ? qx_plugin_callbackinsert("qx_driver_fastsqrtcb", reinterpret_cast<void (*)()>(qx_test_fastsqrtcb))
                : nullptr) {}
  ~qx_test_fastsqrtplugin() {
    if (hook) qx_plugin_callbackdelete(hook);
  }
  qx_test_fastsqrtplugin(const qx_test_fastsqrtplugin&) = delete;
  qx_test_fastsqrtplugin& operator=(const qx_test_fastsqrtplugin&) = delete;
};
