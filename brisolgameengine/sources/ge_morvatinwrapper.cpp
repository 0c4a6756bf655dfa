#include "ge_morvatinwrapper.hpp"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

int32_t drawingscreen = 0;

}  // namespace

int32_t ge_morvatinwrapper_getscreen() { return drawingscreen; }

void ge_morvatinwrapper_setscreen(int32_t screen) { drawingscreen = screen & 1; }

int32_t ge_morvatinwrapper_updatescreen() { return 0; }

int32_t ge_morvatinwrapper_getsystemlanguage() {
  // The first of these set and non-empty names the messages' language, as
  // the C library reads it ("de_DE.UTF-8", "es", "fr_CA@euro").
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  if (!locale) return 0;
  // Only the language part counts: two letters, then the end or a territory,
  // code set or modifier.
  if (std::strlen(locale) < 2 || (locale[2] != '\0' && locale[2] != '_' && locale[2] != '.' && locale[2] != '@')) return 0;
  struct {
    const char* code;
    int32_t host;
  } const hosts[] = {{"fr", 3}, {"de", 4}, {"es", 6}};
  for (const auto& h : hosts)
    if (std::strncmp(locale, h.code, 2) == 0) return h.host;
  return 0;
}
