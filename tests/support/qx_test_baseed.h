// The level editor installed as its tests start it: a settings field of
// the given keys (view mode, pack level, face buffer...) made the engine's,
// the editor installed, frames of 20 ms and no key waiting. The field is
// the caller's: freed after qx_baseed_uninstall.
#pragma once

#include <initializer_list>
#include <utility>

#include "qx_baseed.h"
#include "qx_field.h"
#include "qx_keyboard.h"
#include "qx_sys.h"

inline qx_tfield* qx_test_baseedinstall(std::initializer_list<std::pair<const char*, const char*>> keys) {
  qx_tfield* settings = qx_field_new();
  for (const auto& [key, value] : keys) qx_field_insertkey(settings, key, value, "");
  qx_sys_setfield(settings);
  qx_baseed_install();
  qx_sys_forcetimer(20.0f);
  qx_keyboard_setlastkey(0);
  return settings;
}
