// qx_baseed_projectassets: the project's working directory, the folders of
// the project where the file selectors open, and the checks on file names
// that come from project or level data.
#include <cstring>

#include "qx_baseed.h"
#include "qx_baseedproject.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_kescompiler.h"
#include "qx_morvatinname.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

// The project's folder of each kind of file, by the extensions the
// selectors list first; any other kind opens in the project's own folder.
struct kindfolder {
  const char* extensions;
  const char* folder;
};
constexpr kindfolder kKindFolders[] = {
    {"bse,wbr", "levels"},
    {"wld,gnd", "resources/levels"},
    {"scn,axa,obj,rtg", "resources/models"},
    {"kes,keh,kex,kez,etx,txt", "basic"},
    {"rsc", "sources"},
    {"lmd,lmr,bmp,tga,pcx,gif,iff,lbm,dds", "bitmaps"},
    {"snd,wav", "sounds"},
    {"vid,avi", "videos"},
    {"txc", "resources/textures"},
};

bool isfolder(const char* path) {
  char here[512];
  qx_file_getcurrentdirectory(here);
  if (qx_file_setcurrentdirectory(path) != 0) return false;
  qx_file_setcurrentdirectory(here);
  return true;
}

// first + second into out (512 bytes), with one "/" between them.
void joinfolder(char* out, const char* first, const char* second) {
  qx_str_copy(out, first);
  const int32_t n = qx_str_getsize(out);
  if (n > 0 && out[n - 1] != '/') qx_str_append(out, "/");
  qx_str_append(out, second);
}

// The file selectors' finder: the open project's folder for the kind (the
// first extension of its filter list); the workspaces folder for projects
// while none is open.
int32_t projectfolder(const char* filters, char* folder) {
  char first[512];
  qx_baseed_element(filters, 0, first);
  const char* work = qx_baseed_getstate()->workingdirectory;
  if (qx_str_cmpcase(first, "prj") == 0 && !work[0]) {
    joinfolder(folder, qx_morvatin_getstartupdirectory(), "../workspaces");
    return isfolder(folder) ? 1 : 0;
  }
  if (!work[0] || !first[0]) return 0;
  qx_str_copy(folder, work);
  for (const kindfolder& k : kKindFolders)
    for (int32_t n = 0;; ++n) {
      char extension[512];
      qx_baseed_element(k.extensions, n, extension);
      if (!extension[0]) break;
      if (qx_str_cmpcase(extension, first) != 0) continue;
      joinfolder(folder, work, k.folder);
      if (!isfolder(folder)) qx_str_copy(folder, work);
      return 1;
    }
  return 1;
}

}  // namespace

void qx_baseed_openfileselectfolders(bool open) {
  qx_winbox_forgetfileselectfolders();
  qx_winbox_setfileselectfinder(open ? projectfolder : nullptr);
}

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

bool qx_baseed_element(const char* value, int32_t n, char* out) { return qx_kes_getelement(out, value, n) == 0; }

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
