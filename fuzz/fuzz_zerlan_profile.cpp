// Loads arbitrary bytes as the game's profile record. The first byte picks
// the form: 0 hands the rest over as the record file itself (magic, sizes,
// checksum and packed payload all untrusted); any other value packs the
// rest as a well-formed record, so that the profile's reader sees payloads
// of every size and content. A payload of at least 326 bytes must become
// the record; anything else must leave the record in memory as it was.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_fuzz_caps.h"
#include "qx_mem.h"
#include "qx_plugin.h"

namespace {
std::vector<uint8_t> File;

int32_t load() {
  void* block = File.empty() ? nullptr : qx_mem_alloc(static_cast<uint32_t>(File.size()), __FILE__, __LINE__);
  if (block) std::memcpy(block, File.data(), File.size());
  qx_plugin_callbacksetvoidparameter(1, block);
  qx_plugin_callbacksetintparameter(2, block ? static_cast<int32_t>(File.size()) : 0);
  return 1;
}

int32_t save() {
  auto* data = static_cast<const uint8_t*>(qx_plugin_callbackgetvoidparameter(1));
  int32_t size = qx_plugin_callbackgetintparameter(2);
  File.assign(data, data + size);
  return 1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    qx_plugin_install();
    qx_plugin_callbackinsert("qx_driver_memorycardloadcb", reinterpret_cast<void (*)()>(load));
    qx_plugin_callbackinsert("qx_driver_memorycardsavecb", reinterpret_cast<void (*)()>(save));
    return true;
  }();
  (void)ready;
  if (size < 1 || size > qx_fuzzcap("zerlan_profile")) return 0;
  const uint8_t* payload = data + 1;
  auto n = static_cast<int32_t>(size - 1);
  File.clear();
  if (data[0] == 0) File.assign(payload, payload + n);
  else if (n > 0) qx_driver_memorycardsave("zerlan", payload, n);

  static ge_zerlan game;
  ge_profiles_reset(game.getprofiles());
  uint8_t before[GE_PROFILE_SIZE], after[GE_PROFILE_SIZE];
  ge_profiles_write(*game.getprofiles(), before);
  game.loadprofiles();
  ge_profiles_write(*game.getprofiles(), after);
  if (data[0] != 0 && n > 0) {
    const uint8_t* expected = n >= GE_PROFILE_SIZE ? payload : before;
    if (std::memcmp(after, expected, GE_PROFILE_SIZE) != 0) __builtin_trap();
  }
  return 0;
}
