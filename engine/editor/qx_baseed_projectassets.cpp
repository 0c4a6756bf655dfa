// qx_baseed_projectassets: the project's working directory, and the checks
// on file names that come from project or level data.
#include <cstring>

#include "qx_baseed.h"
#include "qx_baseedproject.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_kescompiler.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

bool qx_baseed_safefilename(const char* name, const char* caller) {
  bool safe = name && name[0] && name[0] != '/' && name[0] != '\\' && !std::strchr(name, ':');
  for (const char* p = name; safe && *p; ++p) {
    if (static_cast<unsigned char>(*p) < 32 || *p == 127) safe = false;
    // A ".." part: the name begins or follows a separator with it, and it
    // ends the name or comes before one.
    bool start = p == name || p[-1] == '/' || p[-1] == '\\';
    if (start && p[0] == '.' && p[1] == '.' && (p[2] == 0 || p[2] == '/' || p[2] == '\\')) safe = false;
  }
  if (safe) return true;
  char line[512];
  qx_str_copy(line, caller);
  qx_str_append(line, "() error: file name outside the working directory skipped!");
  qx_winbox_printcolorconsol(line, 0x8000);
  return false;
}

void qx_baseed_element(const char* value, int32_t n, char* out) {
  if (!value || qx_kes_getfield(out, value, n) < 0) out[0] = 0;
}

bool qx_baseed_keyon(qx_tfield* field, const char* name) {
  return field && qx_field_getkeyindex(field, name) >= 0 && qx_field_getnamedkeyint(field, name, 0) != 0;
}

void qx_baseed_projectsetworkingdirectory(const char* directory) {
  char* dir = qx_baseed_getstate()->workingdirectory;
  std::memset(dir, 0, 512);
  if (directory) std::strncpy(dir, directory, 511);
}

char* qx_baseed_projectgetworkingdirectory() { return qx_baseed_getstate()->workingdirectory; }

void qx_baseed_projectselectworkingdirectory() {
  char path[512] = {};
  qx_winbox_fileselect("Set working directory", "*", path, -1, -1);
  qx_file_getcurrentdirectory(qx_baseed_getstate()->workingdirectory);
}

void qx_baseed_projectgotoworkingdirectory() {
  const char* dir = qx_baseed_getstate()->workingdirectory;
  if (dir[0]) qx_file_setcurrentdirectory(dir);
}
