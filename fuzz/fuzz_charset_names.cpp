// File names between the engine's Latin-1 and the system's UTF-8, on
// arbitrary bytes: every name the system lists comes back to the same
// bytes on its way out again (so that the file a selector lists is the one
// it opens), every Latin-1 name of letters comes back from the disk as it
// was typed, and no conversion grows a name past twice its bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "qx_charset.h"

namespace {

// Well-formed UTF-8 throughout (ASCII included).
bool utf8(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (size_t at = 0; at < s.size();)
    if (qx_charset_utf8next(p, s.size(), &at) < 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 511) return 0;  // a name is a 512-byte text
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::string engine = qx_charset_fromsystem(name.data(), name.size());
  if (engine.size() > name.size()) __builtin_trap();
  if (utf8(name) && qx_charset_tosystem(engine.data(), engine.size()) != name) __builtin_trap();
  const std::string disk = qx_charset_tosystem(name.data(), name.size());
  if (disk.size() > 2 * name.size()) __builtin_trap();
  // A Latin-1 name of characters the set holds, which no UTF-8 reading
  // takes for its own, comes back whole.
  bool letters = !qx_charset_isutf8name(name.data(), name.size());
  for (unsigned char b : name) letters = letters && qx_charset_fromunicode(b) >= 0;
  if (letters && qx_charset_fromsystem(disk.data(), disk.size()) != name) __builtin_trap();
  return 0;
}
