// qx_entitychunk: the small sub-chunks that the level's entity records
// (paths, event boxes, lights) are made of: a tag holding a few 32-bit
// words or one 512-byte name.
//
// A reader never takes more than the sub-chunk holds: a short payload
// leaves the words it lacks as they were (their defaults), and a name is
// always terminated, whatever its 512 bytes say. The records share their
// whole-file save and the release of their owner link here too.
//
// Calls: qx_filechunck, qx_file, qx_winbox.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_types.h"
#include "qx_winbox.h"

// Bytes of payload left in the innermost open read chunk of the handle.
inline int32_t qx_entitychunk_left(int32_t handle) {
  const int64_t left = int64_t{qx_filechunck_getcurrentend(handle)} - qx_file_getpos(handle);
  return left < 0 ? 0 : left > INT32_MAX ? INT32_MAX : static_cast<int32_t>(left);
}

// Reads up to n little-endian words of the sub-chunk tag (found from the
// start of the open chunk) into words; 1 when the sub-chunk is there, 0
// when it is missing (words untouched).
inline int32_t qx_entitychunk_readwords(int32_t handle, int32_t limit, const char* tag, uint32_t* words, int32_t n) {
  if (qx_filechunck_openread(handle, limit, tag, 0) < 0) return 0;
  const int32_t have = qx_entitychunk_left(handle) / 4;
  for (int32_t k = 0; k < n && k < have; ++k) {
    uint8_t b[4] = {};
    if (qx_filechunck_read(handle, b, 4) != 4) break;
    words[k] = qx_rd32(b);
  }
  qx_filechunck_close(handle);
  return 1;
}

inline int32_t qx_entitychunk_readints(int32_t handle, int32_t limit, const char* tag, int32_t* values, int32_t n) {
  uint32_t words[4] = {};
  for (int32_t k = 0; k < n && k < 4; ++k) words[k] = static_cast<uint32_t>(values[k]);
  const int32_t found = qx_entitychunk_readwords(handle, limit, tag, words, n < 4 ? n : 4);
  for (int32_t k = 0; k < n && k < 4; ++k) values[k] = static_cast<int32_t>(words[k]);
  return found;
}

inline int32_t qx_entitychunk_readfloats(int32_t handle, int32_t limit, const char* tag, float* values, int32_t n) {
  uint32_t words[4] = {};
  for (int32_t k = 0; k < n && k < 4; ++k) words[k] = qx_fbits(values[k]);
  const int32_t found = qx_entitychunk_readwords(handle, limit, tag, words, n < 4 ? n : 4);
  for (int32_t k = 0; k < n && k < 4; ++k) values[k] = qx_bitsf(words[k]);
  return found;
}

// A 512-byte name: what the sub-chunk holds of it, the rest zero, the last
// byte forced to the terminator. 1 when the sub-chunk is there; a missing
// one leaves the name as it was.
inline int32_t qx_entitychunk_readname(int32_t handle, int32_t limit, const char* tag, char* name) {
  if (qx_filechunck_openread(handle, limit, tag, 0) < 0) return 0;
  const int32_t have = qx_entitychunk_left(handle);
  std::memset(name, 0, 512);
  if (have > 0) qx_filechunck_read(handle, name, have < 512 ? have : 512);
  name[511] = 0;
  qx_filechunck_close(handle);
  return 1;
}

inline void qx_entitychunk_writeints(int32_t handle, const char* tag, const int32_t* values, int32_t n) {
  qx_filechunck_openwrite(handle, tag);
  for (int32_t k = 0; k < n; ++k) qx_filechunck_writeint(handle, values[k]);
  qx_filechunck_close(handle);
}

inline void qx_entitychunk_writefloats(int32_t handle, const char* tag, const float* values, int32_t n) {
  qx_filechunck_openwrite(handle, tag);
  for (int32_t k = 0; k < n; ++k) qx_filechunck_writefloat(handle, values[k]);
  qx_filechunck_close(handle);
}

// Copies at most 511 characters of text into a 512-byte name, the rest zero.
inline void qx_entitychunk_setname(char* name, const char* text) {
  std::memset(name, 0, 512);
  if (text) std::memcpy(name, text, strnlen(text, 511));
}

// The whole 512-byte name field, zero-filled after its terminator.
inline void qx_entitychunk_writename(int32_t handle, const char* tag, const char* name) {
  char field[512] = {};
  qx_entitychunk_setname(field, name);
  qx_filechunck_openwrite(handle, tag);
  qx_filechunck_write(handle, field, 512);
  qx_filechunck_close(handle);
}

// Replaces the file with the record's chunk (nothing for a null record or
// name); the old file stays when the new one cannot be written, which the
// console is told under the operation's name.
template <class T>
void qx_entitychunk_save(T* record, const char* name, int32_t (*savechunck)(T*, int32_t), const char* operation) {
  if (!record || !name || !name[0]) return;
  int32_t handle = -1;
  qx_file_openreplace(name, &handle);
  qx_tfileowner owned(handle);
  bool ok = handle >= 0;
  if (ok) savechunck(record, handle);
  if (handle >= 0 && qx_file_closereplace(handle, ok) != 0) ok = false;
  if (ok) return;
  qx_file_saynotwritten(operation, "file not written:", name);
}

// Tells the owner its record is going, once: the link is cleared first.
inline void qx_entitychunk_releaseowner(void** owner, qx_tdestroycallback* destroy) {
  void* o = *owner;
  const qx_tdestroycallback d = *destroy;
  *owner = nullptr;
  *destroy = nullptr;
  if (o && d) d(o);
}
