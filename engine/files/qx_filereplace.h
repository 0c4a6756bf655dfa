// qx_filereplace: the one shape of a writer of a whole file by name.
//
// The new content goes to a temporary beside the target (qx_file_openreplace)
// and takes the target's place only when it is whole; otherwise the old file
// stays as it was, and the console is told under the writer's operation name
// which file was not written and why: "<operation>() error: file not
// written:", then "<path>: <why>", as error lines, counted among the running
// command's errors. A memory file of the name is replaced the same way, so a
// writer that reads its target while it writes (an append, a container
// attached to its host) reads the old bytes, on disk as in memory. A name
// that leads to one of the process's own streams (/dev/stdout, ...) has the
// whole content written into that stream.
//
// Writers whose content is whole in one call use qx_filereplace_write; a
// writer whose content comes over several calls (a document line by line, a
// video frame by frame, a container member by member) opens with
// qx_filereplace_begin and ends with qx_filereplace_end. No other code
// calls qx_file_openreplace (a test of the sources holds it so).
//
// Calls: qx_file (its lines said through qx_file_saynotwritten).
#pragma once

#include <cstdint>
#include <new>

#include "qx_file.h"

// A handle to write the new content of path into, or -1 after the console
// lines (the temporary cannot be made, no memory for it). With disk, the
// disk file of the name is replaced whatever memory file has the name.
int32_t qx_filereplace_begin(const char* operation, const char* path, bool disk = false);
// Ends what begin opened: with ok and every write good the new file takes
// the target's place, 0; otherwise the old file stays, the console lines
// are said, -1. A handle of -1 (begin failed, which said so) answers -1.
int32_t qx_filereplace_end(const char* operation, const char* path, int32_t handle, bool ok);
// A save refused before any file was touched: the console lines with why,
// and -1.
int32_t qx_filereplace_refuse(const char* operation, const char* path, const char* why);

// While one lives, every writer makes new disk files only: a name that a
// file, a folder or a link (dangling or not) has already is never written,
// nor written through; the file is made there exclusively. A writer whose
// name is taken answers its failure without a word, and taken() tells it,
// so that the owner may try another name; every other failure is said as
// always. One at a time (the editor mode's recovery copies).
class qx_tfilereplacenew {
 public:
  qx_tfilereplacenew();
  ~qx_tfilereplacenew();
  qx_tfilereplacenew(const qx_tfilereplacenew&) = delete;
  qx_tfilereplacenew& operator=(const qx_tfilereplacenew&) = delete;
  // Whether a write since the last clear found its name taken.
  bool taken() const;
  void clear();
};

// write(handle) puts the content in the open handle and answers whether it
// is whole. 0 when the file was replaced, else -1 (said on the console). A
// shortage of memory thrown inside leaves the old file and no temporary,
// and is said and answered as any other failure. With disk, as begin.
template <class F>
int32_t qx_filereplace_write(const char* operation, const char* path, F write, bool disk = false) {
  try {
    const int32_t handle = qx_filereplace_begin(operation, path, disk);
    if (handle < 0) return -1;
    bool ok;
    {
      // A shortage unwinding through write ends the replacement as failed:
      // no handle and no temporary outlive it.
      qx_tfileowner owned(handle);
      ok = write(handle);
    }
    return qx_filereplace_end(operation, path, handle, ok);
  } catch (const std::bad_alloc&) {
    return qx_filereplace_refuse(operation, path, "not enough memory");
  }
}
