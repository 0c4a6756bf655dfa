// qx_filechunckfields: a sub-chunk's payload read whole, then taken apart
// field by field with every read checked against what is left: the form of
// the readers whose records hold counts and lists (octrees, graphs), which
// check each count against its chunk before they allocate.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_types.h"

// The payload of the sub-chunk of that tag, searched from the start of the
// innermost open chunk; false when there is none or it cannot be read whole.
inline bool qx_filechunck_readpayload(int32_t handle, int32_t limit, const char* tag, std::vector<uint8_t>* out) {
  if (qx_filechunck_openread(handle, limit, tag, 0) < 0) return false;
  const int64_t size = static_cast<int64_t>(qx_filechunck_getcurrentend(handle)) - qx_file_getpos(handle);
  bool ok = size >= 0 && size <= INT32_MAX;
  if (ok) {
    out->assign(static_cast<size_t>(size), 0);
    ok = size == 0 || qx_filechunck_read(handle, out->data(), static_cast<int32_t>(size)) == size;
  }
  qx_filechunck_close(handle);
  return ok;
}

// A payload read field by field, little-endian; a read past the end fails
// and leaves the position.
struct qx_tfilechunckfields {
  const std::vector<uint8_t>& data;
  size_t at = 0;
  size_t left() const { return data.size() - at; }
  bool word(int32_t* v) {
    if (left() < 4) return false;
    *v = static_cast<int32_t>(qx_rd32(data.data() + at));
    at += 4;
    return true;
  }
  bool real(float* v) {
    if (left() < 4) return false;
    *v = qx_rdf32(data.data() + at);
    at += 4;
    return true;
  }
  bool bytes(char* out, size_t n) {
    if (left() < n) return false;
    std::memcpy(out, data.data() + at, n);
    at += n;
    return true;
  }
  // count values of size bytes each can follow.
  bool holds(int64_t count, int64_t size) const { return count >= 0 && count * size <= static_cast<int64_t>(left()); }
};
