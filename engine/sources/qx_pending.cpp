// Entries, grouped by the module that will own them. Each says what the real
// module will do and what the entry does meanwhile.
#include "qx_pending.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx_driver.h"
#include "qx_field.h"
#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_mem.h"
#include "qx_plugin.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_winbox.h"

// ---- qx_winbox console views.
// Full-screen console view: returns at once (no click to wait for).
void qx_winbox_directconsol() {}

// ---- qx_driver process, console and memory kernels.
// Not a text console: the reports show their click prompt.
int32_t qx_driver_isconsolemode() { return 0; }
// Message box: printed to standard error, answered as if OK was pressed.
int32_t qx_driver_messagebox(const char* text) {
  std::fprintf(stderr, "%s\n", text ? text : "");
  return 1;
}
int32_t qx_driver_exit() { std::exit(0); }
// Console output: the line on standard output, without a plug-in hook.
int32_t qx_driver_printconsol(const char* text) {
  std::printf("%s\n", text ? text : "");
  return 0;
}
// No plug-in kernels: the caller always does the work itself.
int32_t qx_driver_dspfill(void*, int32_t, int32_t) { return 0; }
int32_t qx_driver_dspmove(const void*, void*, int32_t) { return 0; }

// ---- qx_field (property sheets): no sheet can exist before the module, so
// the settings keys read as missing.
void qx_field_setnamedkeyvalue(qx_tfield*, const char*, const char*) {}
int32_t qx_field_getnamedkeyint(const qx_tfield*, const char*, int32_t) { return 0; }

// ---- qx_driver maths: the bit-pattern square root, without a plug-in hook.
float qx_driver_fastsqrt(float x) { return qx_bitsf((qx_fbits(x) >> 1) + 0x1FC00000u); }

// ---- qx_winbox console window: there is no window to run yet.
void qx_winbox_consol(int32_t, int32_t) {}

// ---- qx_plugin (registry and parameter block): a fixed list of named
// callbacks and the 16 native words; no hooks, no libraries.
// An arena copy of a text, for the names the entries below keep.
static char* pending_textcopy(const char* text) {
  uint32_t n = static_cast<uint32_t>(qx_str_getsize(text)) + 1;
  auto* t = static_cast<char*>(qx_mem_alloc(n, "sources/qx_pending", __LINE__));
  if (t) {
    std::memcpy(t, text, n - 1);
    t[n - 1] = 0;
  }
  return t;
}
static qx_tcallback pending_callback[512];
static int32_t pending_nbcallback = 0;
static uint64_t pending_parameter[16];
qx_tcallback* qx_plugin_callbackinsert(const char* name, void (*function)()) {
  if (!function || !name) return nullptr;
  for (int32_t i = 0; i < pending_nbcallback; ++i)
    if (pending_callback[i].name && qx_str_cmpcase(pending_callback[i].name, name) == 0) {
      pending_callback[i].function = function;
      return &pending_callback[i];
    }
  if (pending_nbcallback == 512) return nullptr;
  pending_callback[pending_nbcallback] = {pending_textcopy(name), function};
  return &pending_callback[pending_nbcallback++];
}
void qx_plugin_callbackfree() {
  for (int32_t i = 0; i < pending_nbcallback; ++i) qx_mem_dealloc(pending_callback[i].name, "sources/qx_plugin", __LINE__);
  pending_nbcallback = 0;
}
qx_tcallback* qx_plugin_callbackgetnamedfunction(const char* name) {
  for (int32_t i = 0; name && i < pending_nbcallback; ++i)
    if (qx_str_cmpcase(pending_callback[i].name, name) == 0) return &pending_callback[i];
  return nullptr;
}
int32_t qx_plugin_callbackrunintfunction(qx_tcallback* entry) {
  return entry && entry->function ? reinterpret_cast<int32_t (*)()>(entry->function)() : 0;
}
int32_t qx_plugin_callbackgetintparameter(int32_t i) { return i >= 0 && i < 16 ? static_cast<int32_t>(pending_parameter[i]) : 0; }
void qx_plugin_callbacksetintparameter(int32_t i, int32_t v) {
  if (i >= 0 && i < 16) pending_parameter[i] = static_cast<uint32_t>(v);
}
float qx_plugin_callbackgetfloatparameter(int32_t i) {
  return i >= 0 && i < 16 ? qx_bitsf(static_cast<uint32_t>(pending_parameter[i])) : 0.0f;
}
void qx_plugin_callbacksetfloatparameter(int32_t i, float v) {
  if (i >= 0 && i < 16) pending_parameter[i] = qx_fbits(v);
}
void* qx_plugin_callbackgetvoidparameter(int32_t i) {
  return i >= 0 && i < 16 ? reinterpret_cast<void*>(static_cast<uintptr_t>(pending_parameter[i])) : nullptr;
}
void qx_plugin_callbacksetvoidparameter(int32_t i, void* v) {
  if (i >= 0 && i < 16) pending_parameter[i] = reinterpret_cast<uintptr_t>(v);
}

// ---- qx_kestools debugger: no debugger window yet. A plug-in that
// registered "qx_kestools_debuggercb" answers with the class and index in
// parameters 0 and 1; without one the script runs on (-2).
int32_t qx_kestools_debugger(qx_tkesclass* c, int32_t index) {
  qx_tcallback* hook = qx_plugin_callbackgetnamedfunction("qx_kestools_debuggercb");
  if (!hook) return -2;
  qx_plugin_callbacksetvoidparameter(0, c);
  qx_plugin_callbacksetintparameter(1, index);
  return qx_plugin_callbackrunintfunction(hook);
}

// ---- qx_driver disk files, directories and volumes: plain stdio and POSIX
// calls on the name as given (no name conversion, no case-insensitive
// lookup), until the driver's posix back end carries them.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

void* qx_driver_fileopen(const char* name, int32_t mode, int32_t* size) {
  if (!name || (mode != 0 && mode != 1)) return nullptr;
  std::FILE* f = std::fopen(name, mode == 1 ? "rb" : "r+b");
  if (!f && mode == 0) f = std::fopen(name, "w+b");
  if (!f) return nullptr;
  std::fseek(f, 0, SEEK_END);
  long end = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  if (size) *size = static_cast<int32_t>(end < 0 ? 0 : end);
  return f;
}
int32_t qx_driver_fileread(void* handle, void* buffer, int32_t count) {
  if (!handle || !buffer || count <= 0) return 0;
  return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(count), static_cast<std::FILE*>(handle)));
}
int32_t qx_driver_filewrite(void* handle, const void* buffer, int32_t count) {
  if (!handle || !buffer || count <= 0) return 0;
  return static_cast<int32_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), static_cast<std::FILE*>(handle)));
}
int32_t qx_driver_fileseek(void* handle, int32_t offset, int32_t origin) {
  static const int origins[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (!handle || origin < 0 || origin > 2) return -1;
  return std::fseek(static_cast<std::FILE*>(handle), offset, origins[origin]) == 0 ? 0 : -1;
}
int32_t qx_driver_filetell(void* handle) {
  return handle ? static_cast<int32_t>(std::ftell(static_cast<std::FILE*>(handle))) : -1;
}
int32_t qx_driver_fileclose(void* handle) { return handle ? std::fclose(static_cast<std::FILE*>(handle)) : -1; }
int32_t qx_driver_filekill(const char* name) { return name && std::remove(name) == 0 ? 1 : 0; }

static DIR* pending_filesearch;
static DIR* pending_dirsearch;
static char pending_volume;
// Next entry of a search that is (want_dir) a directory or a regular file.
static int32_t pending_nextentry(DIR* d, char* name, bool want_dir) {
  if (!name) return 0;
  name[0] = 0;
  if (!d) return 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;  // ".", ".." and hidden entries
    struct stat st;
    if (stat(e->d_name, &st) != 0) continue;
    if (want_dir ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) continue;
    std::snprintf(name, 512, "%s", e->d_name);
    return 1;
  }
  return 0;
}
int32_t qx_driver_getfirstfile(char* name) {
  if (pending_filesearch) closedir(pending_filesearch);
  pending_filesearch = opendir(".");
  return pending_nextentry(pending_filesearch, name, false);
}
int32_t qx_driver_getnextfile(char* name) { return pending_nextentry(pending_filesearch, name, false); }
int32_t qx_driver_closegetfile() {
  if (pending_filesearch) closedir(pending_filesearch);
  pending_filesearch = nullptr;
  return 0;
}
int32_t qx_driver_getfirstdirectory(char* name) {
  if (pending_dirsearch) closedir(pending_dirsearch);
  pending_dirsearch = opendir(".");
  return pending_nextentry(pending_dirsearch, name, true);
}
int32_t qx_driver_getnextdirectory(char* name) { return pending_nextentry(pending_dirsearch, name, true); }
int32_t qx_driver_closegetdirectory() {
  if (pending_dirsearch) closedir(pending_dirsearch);
  pending_dirsearch = nullptr;
  return 0;
}
int32_t qx_driver_getfirstvolume(char* name) {
  pending_volume = 'A';
  std::snprintf(name, 512, "A:");
  return 1;
}
int32_t qx_driver_getnextvolume(char* name) {
  name[0] = 0;
  if (pending_volume == 'Z') return 0;
  ++pending_volume;
  std::snprintf(name, 512, "%c:", pending_volume);
  return 1;
}
int32_t qx_driver_closegetvolume() { return 0; }
int32_t qx_driver_getcurrentdirectory(char* name) {
  if (!getcwd(name, 510)) { name[0] = 0; return 0; }
  size_t n = std::strlen(name);
  if (n == 0 || name[n - 1] != '/') { name[n] = '/'; name[n + 1] = 0; }
  return 1;
}
int32_t qx_driver_setcurrentdirectory(const char* name) { return name && chdir(name) == 0 ? 0 : -1; }
int32_t qx_driver_setrootdirectory() { return chdir("/") == 0 ? 1 : 0; }
int32_t qx_driver_setparentdirectory() { return chdir("..") == 0 ? 1 : 0; }
int32_t qx_driver_createdirectory(const char* name) { return name && mkdir(name, 0777) == 0 ? 1 : 0; }
int32_t qx_driver_deletedirectory(const char* name) { return name && rmdir(name) == 0 ? 1 : 0; }
int32_t qx_driver_getcurrentvolume(char* name) {
  std::snprintf(name, 512, "C:");
  return 1;
}
int32_t qx_driver_setcurrentvolume(const char*) { return -1; }

// ---- qx_filevirtual: no container is mounted until the module exists.
#include "qx_filevirtual.h"

qx_tfilevirtual* qx_filevirtual_findfile(const char*, int32_t* index) {
  if (index) *index = 0;
  return nullptr;
}
int32_t qx_filevirtual_gethandle(qx_tfilevirtual*) { return 0; }
int32_t qx_filevirtual_getfileoffset(qx_tfilevirtual*, int32_t) { return 0; }
int32_t qx_filevirtual_getfilesize(qx_tfilevirtual*, int32_t) { return 0; }
