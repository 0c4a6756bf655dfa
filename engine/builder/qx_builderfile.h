// qx_builderfile: what the content tools' files share: a whole file read
// into or written from the tool's one state, and lists stored as an int32
// count followed by one chunk per entry.
#pragma once

#include <cstdint>
#include <string>

#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_filereplace.h"
#include "qx_lowmem.h"
#include "qx_winbox.h"

// The state's chunk read from the whole file; nothing for a missing or
// empty file. 1 when the file holds the chunk of the tag (the reader read
// it), else 0.
inline int32_t qx_builder_loadfile(const char* name, const char* tag,
                                   void (*loadchunck)(int32_t handle, int32_t limit, int32_t start)) {
  const int32_t size = qx_file_getsize(name);
  if (size <= 0) return 0;
  int32_t handle = -1;
  qx_file_open(name, &handle, QX_FILE_READ);
  qx_tfileowner owned(handle);
  if (handle < 0) return 0;
  bool found = false;
  {
    qx_filechunckscope chunk(handle, size, tag, 0);
    found = chunk.found();
  }
  loadchunck(handle, size, 0);
  qx_file_close(handle);
  return found ? 1 : 0;
}

// The same for a script's load (under the operation's name): a file not
// read says which and why, content telling what a file that opens is not.
inline void qx_builder_scriptloadfile(const char* operation, const char* name, const char* tag,
                                      void (*loadchunck)(int32_t handle, int32_t limit, int32_t start),
                                      const char* content) {
  const uint32_t shortages = qx_lowmem_getnbshortage();
  if (!qx_builder_loadfile(name, tag, loadchunck)) qx_file_reportread(operation, name, 1, 0, content, shortages);
}

// The file replaced by the state's chunk once it is complete: 0. When that
// fails the old file stays and the console is told which file and why,
// under the operation's name: -1.
inline int32_t qx_builder_savefile(const char* operation, const char* name, void (*savechunck)(int32_t handle)) {
  return qx_filereplace_write(operation, name, [savechunck](int32_t handle) {
    savechunck(handle);
    return true;
  });
}

// The count at the file position: at least 0 and at most one 8-byte chunk
// header per entry in the bytes the chunk has left; -1 otherwise.
inline int32_t qx_builder_listcount(int32_t handle, const qx_filechunckscope& chunk) {
  int32_t n = -1;
  if (qx_filechunck_readint32(handle, &n) != 4) return -1;
  return n >= 0 && n <= chunk.left() / 8 ? n : -1;
}

// Up to n chunks of the tag inside the open chunk, the first searched right
// after the count and each next one where the previous ended; load(i, at)
// reads entry i from its position. Entries past the last chunk found stay
// as they are.
template <class Load>
void qx_builder_readchunks(int32_t handle, int32_t limit, const char* tag, int32_t n, Load load) {
  int32_t at = 4;
  for (int32_t i = 0; i < n; ++i) {
    if (qx_filechunck_openread(handle, limit, tag, at) < 0) return;
    const int32_t next = qx_filechunck_close(handle);
    load(i, at);
    at = next;
  }
}
