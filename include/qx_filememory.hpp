// qx_filememory: memory files as a class for the game and framework.
// Forwards each operation of engine/sources/qx_filememory.h under its name without
// the module prefix; it holds no data.
#pragma once

#include "qx_filememory.h"

class qx_filememory {
 public:
  qx_filememory() {}
  ~qx_filememory() {}
  static int32_t install(const char* path) { return qx_filememory_install(path); }
  static int32_t directinstall(const char* name, const void* source, int32_t size) { return qx_filememory_directinstall(name, source, size); }
  static qx_tfilememory* directcreate(const char* name) { return qx_filememory_directcreate(name); }
  static int32_t getbuffer(const char* name, void** buffer, int32_t* size) { return qx_filememory_getbuffer(name, buffer, size); }
  static int32_t uninstall(const char* name) { return qx_filememory_uninstall(name); }
};
