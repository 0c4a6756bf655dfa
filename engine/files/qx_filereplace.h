// qx_filereplace: the one shape of a writer of a whole file by name.
//
// The new content goes to a temporary beside the target (qx_file_openreplace)
// and takes the target's place only when it is whole; otherwise the old file
// stays as it was, and the console is told under the writer's operation name
// which file was not written and why (qx_file_saynotwritten).
//
// Calls: qx_file.
#pragma once

#include <cstdint>

#include "qx_file.h"

// write(handle) puts the content in the open handle and answers whether it
// is whole. 0 when the file was replaced, else -1 (said on the console). A
// shortage thrown by write leaves the old file and no temporary.
template <class F>
int32_t qx_filereplace_write(const char* operation, const char* path, F write) {
  int32_t handle = -1;
  qx_file_openreplace(path, &handle);
  // A shortage unwinding through write ends the replacement as failed: no
  // handle and no temporary outlive it.
  qx_tfileowner owned(handle);
  bool ok = handle >= 0 && write(handle);
  if (handle >= 0 && qx_file_closereplace(handle, ok) != 0) ok = false;
  if (ok) return 0;
  qx_file_saynotwritten(operation, "file not written:", path);
  return -1;
}
