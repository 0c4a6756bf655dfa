#include "qx_packfile.h"
#include "qx_kesbind.h"

#include <cstring>
#include <new>

#include "qx_crunch.h"
#include "qx_file.h"
#include "qx_filereplace.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_types.h"
#include "qx_unwind.h"

constexpr char kSource[] = QX_SOURCE(qx_packfile);

namespace {

constexpr int32_t kheader = 36;
// No method expands one packed byte into more than a few hundred bytes
// (a run or match token coded in a couple of bits); anything claiming more
// is damaged and would only make the reader allocate for nothing.
constexpr int64_t kmaxratio = 1024;

}  // namespace

namespace {

// qx_packfile_save once its arguments are known good: a shortage of memory
// on the way throws.
int32_t save(const char* path, const char* name, const void* buffer, int32_t method, int32_t size) {
  constexpr char kOperation[] = "qx_packfile_save";
  uint8_t header[kheader] = {'P', 'A', 'K', 'F'};
  // The name field holds at most 15 characters and is zero-filled after them.
  for (int32_t i = 0; name && i < 15 && name[i]; ++i) header[8 + i] = static_cast<uint8_t>(name[i]);
  const qx_tshortagewatch shortage;
  int32_t room = qx_crunch_getsize(size);
  qx_townedblock<uint8_t> packed(static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(room), kSource, __LINE__)));
  if (!packed) return qx_filereplace_refuse(kOperation, path, "not enough memory");
  int32_t n = size;
  if (qx_crunch_pack(buffer, nullptr, packed.get(), 0, &n, method) != 0 || shortage.ranshort())
    return qx_filereplace_refuse(kOperation, path,
                                 shortage.ranshort() ? "not enough memory" : "the bytes could not be packed");
  qx_wr32(header + 4, static_cast<uint32_t>(n + kheader));
  qx_wr32(header + 24, static_cast<uint32_t>(method));
  qx_wr32(header + 28, static_cast<uint32_t>(n));
  qx_wr32(header + 32, static_cast<uint32_t>(size));
  return qx_filereplace_write(kOperation, path, [&](int32_t handle) {
    return qx_file_write(handle, header, kheader) == kheader && (n == 0 || qx_file_write(handle, packed.get(), n) == n);
  });
}

}  // namespace

int32_t qx_packfile_save(const char* path, const char* name, const void* buffer, int32_t method, int32_t size) {
  constexpr char kOperation[] = "qx_packfile_save";
  if (!path || !path[0]) return qx_filereplace_refuse(kOperation, path, nullptr);
  if (method < 0 || method > 5) return qx_filereplace_refuse(kOperation, path, "no packing method of that number");
  if (size < 0 || (size > 0 && !buffer))
    return qx_filereplace_refuse(kOperation, path, "no bytes of that size to pack");
  // A save short of memory is a save that failed, said with its file; the
  // old file stays.
  try {
    return save(path, name, buffer, method, size);
  } catch (const std::bad_alloc&) {
    return qx_filereplace_refuse(kOperation, path, "not enough memory");
  }
}

int32_t qx_packfile_load(const char* path, char* name, void** buffer, int32_t* size) {
  if (buffer) *buffer = nullptr;
  if (size) *size = 0;
  if (!buffer || !size) return -1;
  int32_t filesize = qx_file_getsize(path);
  int32_t handle = -1;
  if (filesize < kheader) return -1;
  qx_file_open(path, &handle, QX_FILE_READ);
  qx_tfileowner owned(handle);
  if (handle < 0) return -1;
  uint8_t header[kheader];
  bool ok = qx_file_read(handle, header, kheader) == kheader && std::memcmp(header, "PAKF", 4) == 0;
  int32_t method = static_cast<int32_t>(qx_rd32(header + 24));
  int32_t packedsize = static_cast<int32_t>(qx_rd32(header + 28));
  int32_t unpacked = static_cast<int32_t>(qx_rd32(header + 32));
  ok = ok && method >= 0 && method <= 5 && packedsize >= 0 && unpacked >= 0 && packedsize <= filesize - kheader &&
       unpacked <= (static_cast<int64_t>(packedsize) + 1) * kmaxratio && (method != 0 || packedsize == unpacked);
  // A refusal the unpacking met in a soft scope fails the load as well.
  const qx_tshortagewatch shortage;
  qx_townedblock<uint8_t> packed;
  qx_townedblock<uint8_t> out;
  if (ok) {
    packed.reset(static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(packedsize) + 1, kSource, __LINE__)));
    out.reset(static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(unpacked) + 1, kSource, __LINE__)));
    ok = packed && out && (packedsize == 0 || qx_file_read(handle, packed.get(), packedsize) == packedsize);
  }
  qx_file_close(handle);
  if (ok) {
    const uint8_t* src = packed.get();
    uint8_t* dst = out.get();
    ok = qx_crunch_unpack(&src, packedsize, &dst, unpacked, unpacked, method) == 0 && dst == out.get() + unpacked;
  }
  packed.reset();
  if (!ok || shortage.ranshort()) return -1;
  if (name) {
    char stored[16];
    std::memcpy(stored, header + 8, 15);
    stored[15] = 0;
    qx_str_copy(name, stored);
  }
  *buffer = out.release();
  *size = unpacked;
  return 0;
}

// ---- Script operations ----

int32_t qx_packfile_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_PACKFILE_GFUNCS);
  return 0;
}
