// Saved or not, by the bytes (qx_filewritten.h).
#include "qx_filewritten.h"

#include "qx_file.h"
#include "qx_filememory.h"

namespace {

// The memory file the writers are pointed at.
constexpr char kscratch[] = "*qx_filewritten*";

}  // namespace

// Runs the writer against a scratch memory file; an empty result can also mean that file could not
// be created.
std::vector<uint8_t> qx_filewritten_bytes(void (*write)(const char* name, void* user), void* user) {
  std::vector<uint8_t> bytes;
  if (!qx_filememory_directcreate(kscratch)) return bytes;
  write(kscratch, user);
  void* buffer = nullptr;
  int32_t size = 0;
  if (qx_filememory_getbuffer(kscratch, &buffer, &size) == 0 && buffer && size > 0) {
    const auto* from = static_cast<const uint8_t*>(buffer);
    // Copied before the uninstall below, so the result does not lean on the memory file's buffer.
    bytes.assign(from, from + size);
  }
  qx_filememory_uninstall(kscratch);
  return bytes;
}

bool qx_filewritten_holds(const char* path, const std::vector<uint8_t>& bytes) {
  // Empty bytes, as from a failed capture, never count as saved, and a differing size is settled
  // without opening the file.
  if (!path || !path[0] || bytes.empty() || qx_file_getsize(path) != static_cast<int32_t>(bytes.size())) return false;
  int32_t h = -1;
  qx_file_open(path, &h, QX_FILE_READ);
  qx_tfileowner owned(h);
  if (h < 0) return false;
  std::vector<uint8_t> read(bytes.size());
  const int32_t size = static_cast<int32_t>(read.size());
  // The count matters because the vector starts zeroed: 6 bytes read of 10 would leave four zeros
  // that could match by chance.
  const bool whole = qx_file_read(h, read.data(), size) == size;
  qx_file_close(h);
  return whole && read == bytes;
}
