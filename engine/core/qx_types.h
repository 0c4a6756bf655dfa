// qx_types: the engine's fixed-width vocabulary.
//
// Scripts see every address as a 32-bit cell. The process is 64-bit, so all
// memory a script can reach lives in one arena reserved below 4 GiB (see
// qx_arena.h); qx_to32 and qx_from32 are the only conversions between a
// pointer and such a cell. Also here: the one float-to-int conversion of the
// engine and the little-endian field helpers every stored format uses.
#pragma once

#include <cstdint>
#include <cstring>

typedef uint32_t qx_addr32;  // an address as scripts and 32-bit fields hold it

// The engine's version: every chunk writer stores it in its VERS chunk, and
// the class reader accepts no newer class (qx_morvatin_getversion answers it).
constexpr int32_t QX_ENGINE_VERSION = 5977;

// The tag a module gives its allocations and reports: "sources/" and the
// module's name, as the engine's own sources were laid out, never a path of
// this build (QX_SOURCE(qx_file) is "sources/qx_file").
#define QX_SOURCE(module) ("sources/" #module)
// The C file a script error report names for a binding: the module's source
// as the engine's own build named it ("../../sources/qx_file.cpp").
#define QX_SOURCEFILE ("../../sources/" __FILE_NAME__)

// Owner link of engine records: the wrapping object's callback, called with
// the owner when the record is finally freed.
typedef void (*qx_tdestroycallback)(void* owner);

// Pointer to 32-bit cell. Null gives 0; a pointer outside the arena is a bug
// and ends the program through the assert path.
qx_addr32 qx_to32(const void* p);

// 32-bit cell to pointer. 0 gives null. No check: the cell may come from a
// script, and readers that dereference it check it with qx_is32 first.
inline void* qx_from32(qx_addr32 a) { return reinterpret_cast<void*>(static_cast<uintptr_t>(a)); }

// 1 when the pointer lies inside the arena (so it converts), 0 otherwise.
int32_t qx_is32(const void* p);

// 1 when [a, a + size) lies entirely inside the arena.
int32_t qx_is32range(qx_addr32 a, uint32_t size);

// Bytes of the whole arena: what every engine block together can never
// pass. Operations whose count a script chooses refuse a count whose
// records could not fit in it, rather than run until memory gives out.
uint64_t qx_32space();

// Float to int as the whole engine does it: truncation toward zero; NaN and
// values outside the int32 range give -2147483648.
inline int32_t qx_ftoi(float f) {
  if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(f);
}
inline int32_t qx_dtoi(double d) {
  if (!(d >= -2147483648.0 && d < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(d);
}
// Double to 64-bit int, truncating; NaN and values outside the int64 range
// give INT64_MIN.
inline int64_t qx_dtoi64(double d) {
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(d);
}

// Reinterpretation of the bits of a 32-bit float and a 32-bit word.
inline uint32_t qx_fbits(float f) { uint32_t u; std::memcpy(&u, &f, 4); return u; }
inline float qx_bitsf(uint32_t u) { float f; std::memcpy(&f, &u, 4); return f; }

// Little-endian field access for stored formats (never a struct copy).
inline uint16_t qx_rd16(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t qx_rd32(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
inline float qx_rdf32(const void* p) { return qx_bitsf(qx_rd32(p)); }
inline void qx_wr16(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
}
inline void qx_wr32(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
  b[2] = static_cast<uint8_t>(v >> 16);
  b[3] = static_cast<uint8_t>(v >> 24);
}
inline void qx_wrf32(void* p, float f) { qx_wr32(p, qx_fbits(f)); }

// Big-endian access, for network command buffers only.
inline uint16_t qx_rdbe16(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}
inline uint32_t qx_rdbe32(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
         (static_cast<uint32_t>(b[2]) << 8) | static_cast<uint32_t>(b[3]);
}
inline void qx_wrbe16(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = static_cast<uint8_t>(v >> 8);
  b[1] = static_cast<uint8_t>(v);
}
inline void qx_wrbe32(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = static_cast<uint8_t>(v >> 24);
  b[1] = static_cast<uint8_t>(v >> 16);
  b[2] = static_cast<uint8_t>(v >> 8);
  b[3] = static_cast<uint8_t>(v);
}
