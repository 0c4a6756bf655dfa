// The file selector's rule for a name chosen or typed: the name keeps the
// folders it was typed with; an extension the caller's filter list names
// (any, when the list holds "*") decides the format; a name without one
// takes the type row's, a bare trailing dot standing for the one before
// it; any other is refused, and a request box says why. So is a name no
// file can be made of: one that ends in a folder separator (no file named
// after it) or whose last part is only dots (".", ".." are folders).
#include <cstring>
#include <string>
#include <vector>

#include "qx_str.h"
#include "qx_winboxgui.h"

namespace {

bool separator(char c) { return c == '/' || c == '\\' || c == ':'; }

// The last part of the name: after its last folder separator.
const char* lastpart(const char* name) {
  const char* base = name;
  for (const char* p = name; *p; ++p)
    if (separator(*p)) base = p + 1;
  return base;
}

}  // namespace

void qx_winbox_lastextension(char* extension, const char* name) {
  const char* base = lastpart(name);
  extension[0] = 0;
  if (std::strchr(base, '.')) qx_str_getfileextension(extension, base);
}

const char* qx_winbox_filenameproblem(const char* name) {
  if (!name || !name[0]) return nullptr;
  const char* base = lastpart(name);
  if (!base[0]) return "It ends in a folder separator: the file's name comes after it.";
  if (std::strspn(base, ".") == std::strlen(base)) return "A name of dots only names no file.";
  return nullptr;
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

// Refused: the box says why, the path is emptied.
bool refused(char* path, const std::string& why) {
  qx_winbox_request((std::string("The name cannot be used:\n") + path + "\n" + why).c_str(), -1, -1);
  path[0] = 0;
  return false;
}

}  // namespace

bool qx_winbox_filenamewithtype(char* path, const char* row) {
  if (!path[0]) return false;
  if (const char* why = qx_winbox_filenameproblem(path)) return refused(path, why);
  char extension[512];
  qx_winbox_lastextension(extension, path);
  if (extension[0] || !row || !row[0] || std::strcmp(row, "*") == 0) return true;
  // A name typed with a dot at its end takes the extension after that dot.
  size_t size = std::strlen(path);
  while (size > 0 && path[size - 1] == '.') --size;
  if (size + 1 + std::strlen(row) >= 512) {
    qx_winbox_request((std::string("The name is too long:\n") + path).c_str(), -1, -1);
    path[0] = 0;
    return false;
  }
  path[size] = 0;
  qx_str_append(path, ".");
  qx_str_append(path, row);
  return true;
}

bool qx_winbox_filenametyped(const char* title, const char* filters, const char* row, char* path) {
  if (!qx_winbox_filenamewithtype(path, row)) return false;
  const char* list = filters ? filters : "";
  char extension[512];
  qx_winbox_lastextension(extension, path);
  if (!extension[0] || qx_winbox_listedtype(list, "*") || qx_winbox_listedtype(list, extension)) return true;
  const std::string who = title && title[0] ? title : "This";
  return refused(path, who + " takes " + spoken(list) + " files.");
}
