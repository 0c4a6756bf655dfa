// qx_field: property sheets, ordered lists of keys (name, value text and a
// control text that normalises the value), saved as FIEL chunks.
// This header grows with the module; for now it holds what system services
// use of the engine settings sheet.
#pragma once

#include <cstdint>

struct qx_tfield;

// Replaces the value of the first key of that name (cut to 127 characters)
// and normalises it by the key's control; nothing when no key has the name.
void qx_field_setnamedkeyvalue(qx_tfield* field, const char* name, const char* value);
// The value of the first key of that name read as an integer: element -1
// reads the whole value, another element that comma-separated element
// (falling back to the whole value); 0 when no key has the name.
int32_t qx_field_getnamedkeyint(const qx_tfield* field, const char* name, int32_t element);
