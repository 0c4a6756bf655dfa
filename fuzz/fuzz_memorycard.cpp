// Loads arbitrary bytes as a save record: a load hook hands the input over
// as the record file, so the whole front (magic, sizes, checksum, method-3
// payload) reads untrusted data. Any read or write outside the record or the
// unpacked block is caught by the sanitizers.
#include <cstdint>
#include <cstring>

#include "qx_driver.h"
#include "qx_fuzz_caps.h"
#include "qx_mem.h"
#include "qx_plugin.h"

namespace {
const uint8_t* Input;
size_t InputSize;

int32_t load() {
  void* block = InputSize ? qx_mem_alloc(static_cast<uint32_t>(InputSize), __FILE__, __LINE__) : nullptr;
  if (block) std::memcpy(block, Input, InputSize);
  qx_plugin_callbacksetvoidparameter(1, block);
  qx_plugin_callbacksetintparameter(2, static_cast<int32_t>(InputSize));
  return 1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    qx_plugin_install();
    qx_plugin_callbackinsert("qx_driver_memorycardloadcb", reinterpret_cast<void (*)()>(load));
    return true;
  }();
  (void)ready;
  if (size > qx_fuzzcap("memorycard")) return 0;
  Input = data;
  InputSize = size;
  void* out = nullptr;
  int32_t n = 0;
  int32_t r = qx_driver_memorycardload("fuzz", &out, &n);
  if (r == 1) {
    if (!out || n <= 0) __builtin_trap();
    qx_mem_dealloc(out, __FILE__, __LINE__);
  } else if (out || n) {
    __builtin_trap();
  }
  return 0;
}
