// The engine's option table as a settings field: every key at its default,
// as a fresh installation writes it.
#pragma once

#include <cstdint>

#include "qx_field.h"
#include "qx_morvatin.h"

// A new field (the caller frees it) holding every option with its default
// value and control text.
inline qx_tfield* qx_test_defaultoptions() {
  qx_tfield* field = qx_field_new();
  for (int32_t i = 0; i < qx_morvatin_getnboption(); ++i) {
    const char *name = nullptr, *value = nullptr, *control = nullptr;
    qx_morvatin_getoption(i, &name, &value, &control);
    qx_field_insertkey(field, name, value, control);
  }
  return field;
}
