// qx_packfile: packed files as a class for the game and framework.
// Forwards each operation of engine/sources/qx_packfile.h under its name without
// the module prefix; it holds no data.
#pragma once

#include "qx_packfile.h"

class qx_packfile {
 public:
  qx_packfile() {}
  ~qx_packfile() {}
  static int32_t save(const char* path, const char* name, const void* buffer, int32_t method, int32_t size) { return qx_packfile_save(path, name, buffer, method, size); }
  static int32_t load(const char* path, char* name, void** buffer, int32_t* size) { return qx_packfile_load(path, name, buffer, size); }
};
