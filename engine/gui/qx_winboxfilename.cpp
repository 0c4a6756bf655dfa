// The file selector's rule for a name chosen or typed: the name keeps the
// folders it was typed with; an extension the caller's filter list names
// (any, when the list holds "*") decides the format; a name without one
// takes the type row's; any other is refused, and a request box says why.
#include <cstring>
#include <string>
#include <vector>

#include "qx_str.h"
#include "qx_winboxgui.h"

void qx_winbox_lastextension(char* extension, const char* name) {
  const char* base = name;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
  extension[0] = 0;
  if (std::strchr(base, '.')) qx_str_getfileextension(extension, base);
}

bool qx_winbox_listedtype(const char* list, const char* extension) {
  char type[512];
  for (const char* p = list ? list : ""; *p;) {
    const char* end = std::strchr(p, ',');
    const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    if (n < sizeof type) {
      std::memcpy(type, p, n);
      type[n] = 0;
      if (qx_str_cmpcase(type, extension) == 0) return true;
    }
    p += n + (end ? 1 : 0);
  }
  return false;
}

namespace {

// ".a", ".a or .b", ".a, .b or .c": the types of the list but "*".
std::string spoken(const char* list) {
  std::vector<std::string> types;
  for (const char* p = list; *p;) {
    const char* end = std::strchr(p, ',');
    const std::string type(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
    p += type.size() + (end ? 1 : 0);
    if (!type.empty() && type != "*") types.push_back("." + type);
  }
  std::string out;
  for (size_t i = 0; i < types.size(); ++i)
    out += (i == 0 ? "" : i + 1 == types.size() ? " or " : ", ") + types[i];
  return out;
}

}  // namespace

bool qx_winbox_filenametyped(const char* title, const char* filters, const char* row, char* path) {
  if (!path[0]) return false;
  const char* list = filters ? filters : "";
  char extension[512];
  qx_winbox_lastextension(extension, path);
  if (!extension[0]) {
    if (row && row[0] && std::strcmp(row, "*") != 0) {
      if (std::strlen(path) + 1 + std::strlen(row) >= 512) {
        qx_winbox_request((std::string("The name is too long:\n") + path).c_str(), -1, -1);
        path[0] = 0;
        return false;
      }
      qx_str_append(path, ".");
      qx_str_append(path, row);
    }
    return true;
  }
  if (qx_winbox_listedtype(list, "*") || qx_winbox_listedtype(list, extension)) return true;
  const std::string who = title && title[0] ? title : "This";
  const std::string text = std::string("The name cannot be used:\n") + path + "\n" + who + " takes " + spoken(list) +
                           " files.";
  qx_winbox_request(text.c_str(), -1, -1);
  path[0] = 0;
  return false;
}
