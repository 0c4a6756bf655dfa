// qx_morvatin tool dialogs: run a script file once, extract or attach a
// virtual-file container, pack and unpack a file, and open the help
// browser. Each asks for its files in the toolkit's file selector and keeps
// nothing between calls; the editor's menus, the tools' plug-in menus and
// scripts call them.
//
// Calls: qx_winbox (file selector, select list, console), qx_kestools
// (loading scripts bound to the engine), qx_kes (labels, the run, result
// registers, freeing), qx_file, qx_filevirtual, qx_packfile, qx_help, qx_mem,
// qx_str.
#include "qx_file.h"
#include "qx_filereplace.h"
#include "qx_filevirtual.h"
#include "qx_help.h"
#include "qx_kes.h"
#include "qx_kesread.h"
#include "qx_kestools.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_morvatin.h"
#include "qx_packfile.h"
#include "qx_str.h"
#include "qx_winboxgui.h"

namespace {

constexpr char kSource[] = QX_SOURCEFILE;

// The chosen path, empty when the selector was closed.
void choose(const char* title, const char* filters, char* path) {
  path[0] = 0;
  qx_winbox_fileselect(title, filters, path, -1, -1);
}

// A name stored inside a pack file names a file of the current folder
// only: one path component, never a way up or out of it.
bool plainname(const char* name) {
  if (!name[0] || qx_str_cmp(name, ".") == 0 || qx_str_cmp(name, "..") == 0) return false;
  for (const char* c = name; *c; ++c)
    if (*c == '/' || *c == '\\' || *c == ':') return false;
  for (const char* c = name; c[0] && c[1]; ++c)
    if (c[0] == '.' && c[1] == '.') return false;
  return true;
}

// The help file's places, tried in this order from the current folder.
constexpr const char* khelppaths[] = {
    "../doc/morvatin.hlp",
    "../../doc/morvatin.hlp",
    "../../../doc/morvatin.hlp",
    "../../../../doc/morvatin.hlp",
    "../../../../../doc/morvatin.hlp",
    "../morvatin/doc/morvatin.hlp",
    "../../morvatin/doc/morvatin.hlp",
    "../../../morvatin/doc/morvatin.hlp",
    "../../../../morvatin/doc/morvatin.hlp",
    "../../../../../morvatin/doc/morvatin.hlp",
    "morvatin.hlp",
    "doc/morvatin.hlp",
    "morvatin/doc/morvatin.hlp",
    "/morvatin/doc/morvatin.hlp",
    "/usr/morvatin/doc/morvatin.hlp",
    "/usr/local/morvatin/doc/morvatin.hlp",
};

// A file without bytes to read (missing, empty, unreadable) is said with
// the file and why, under the operation's name, as the readers say theirs:
// the box the editor mode shows. False then.
bool readable(const char* operation, const char* path) {
  if (qx_file_getsize(path) > 0) return true;
  qx_file_reportread(operation, path, 1, 0, nullptr, qx_lowmem_getnbshortage());
  return false;
}

}  // namespace

// A script that is not read (said with the file and why) runs nothing.
void qx_morvatin_runkes(const char* label, int32_t* intvalue, float* floatvalue, qx_addr32* voidvalue) {
  char path[512];
  choose("Load Kes", "kes,kex,kez", path);
  if (!path[0] || !readable("qx_morvatin_runkes", path)) return;
  qx_tkesclass* c = QX_KES_READSAID(qx_kestools_loadkes, path);
  if (!c) {
    qx_winbox_printconsol("Errors found!");
  } else {
    int32_t at = qx_kes_getlabeladress(c, label ? label : "");
    if (at < 0) {
      // No run may start from a missing label: the outputs stay.
      char line[1024];
      qx_str_copy(line, "qx_morvatin_runkes() error: label not found: ");
      qx_str_append(line, label ? label : "");
      qx_winbox_printcolorconsol(line, 0x8000);
    } else {
      qx_kes_execute(c, at, intvalue ? *intvalue : 0, floatvalue ? *floatvalue : 0.0f, voidvalue ? *voidvalue : 0);
      if (intvalue) *intvalue = qx_kes_getvariabledresult();
      if (floatvalue) *floatvalue = qx_kes_getvariablefresult();
      if (voidvalue) *voidvalue = qx_kes_getvariablearesult();
      qx_winbox_printconsol("Operations done.");
    }
    qx_kes_freelink(c);
  }
  qx_winbox_consol(-1, -1);
}

// A file that does not open is said with the file and why; one that is no
// container is said by the extract.
void qx_morvatin_extractfilevirtual() {
  char path[512];
  choose("Select resource", "*", path);
  if (!path[0]) return;
  const uint32_t shortages = qx_lowmem_getnbshortage();
  int32_t handle = -1;
  qx_file_open(path, &handle, QX_FILE_READ);
  qx_tfileowner owned(handle);
  if (handle >= 0) qx_file_close(handle);
  if (handle >= 0 && qx_file_lasterror() == 0) qx_filevirtual_extract(path);
  else qx_file_reportread("qx_filevirtual_extract", path, 1, 0, nullptr, shortages);
}

void qx_morvatin_attachfilevirtual() {
  char container[512], target[512];
  choose("Select ressource", "dat", container);
  if (!container[0]) return;
  choose("Select target", "*", target);
  if (!target[0]) return;
  qx_filevirtual_attach(container, target);
}

void qx_morvatin_packfile() {
  char source[512], target[512];
  choose("Select file to pack", "*", source);
  if (!source[0]) return;
  choose("Select target pack", "pak", target);
  if (!target[0]) return;
  for (int32_t level = 0; level <= 5; ++level) {
    char entry[32] = "Crunch level ";
    qx_str_appendchar(entry, static_cast<char>('0' + level));
    qx_winbox_addselect(0, entry, 0);
  }
  int32_t value = 0;
  char chosen[512] = {};
  const int32_t method = qx_winbox_select("Select crunch level", &value, chosen, -1, -1, 0);
  if (method < 0 || method > 5) return;
  // A source without bytes to read is said; nothing is packed.
  if (!readable("qx_morvatin_packfile", source)) return;
  const int32_t size = qx_file_getsize(source);
  void* data = qx_mem_alloc(size, kSource, __LINE__);
  if (!data) return;
  int32_t handle = -1;
  qx_file_open(source, &handle, QX_FILE_READ);
  qx_tfileowner owned(handle);
  const bool read = handle >= 0 && qx_file_read(handle, data, size) == size;
  if (handle >= 0) qx_file_close(handle);
  if (read) qx_packfile_save(target, source, data, method, size);
  qx_mem_dealloc(data, kSource, __LINE__);
}

void qx_morvatin_unpackfile() {
  char path[512];
  choose("Select pack source", "pak", path);
  if (!path[0]) return;
  char name[512] = {};
  void* data = nullptr;
  int32_t size = 0;
  char line[1024];
  // A file that is no pack file is said with the file and why: nothing is
  // deleted or written.
  if (QX_KES_READSAID(qx_packfile_load, path, name, &data, &size) != 0 || !data) return;
  if (!plainname(name)) {
    qx_str_copy(line, "Refused, not a plain file name: ");
    qx_str_append(line, name);
    qx_winbox_printconsol(line);
  } else {
    // The old file stays unless the new one is written whole.
    qx_filereplace_write("qx_morvatin_unpackfile", name,
                         [&](int32_t handle) { return qx_file_write(handle, data, size) == size; });
  }
  qx_mem_dealloc(data, kSource, __LINE__);
}

void qx_morvatin_browsehelp() {
  char path[512] = {};
  for (const char* candidate : khelppaths)
    if (qx_file_getsize(candidate) != 0) {
      qx_str_copy(path, candidate);
      break;
    }
  if (!path[0]) choose("Load help file", "hlp", path);
  if (!path[0] || !readable("qx_help_browse", path)) return;
  qx_help_browse(path);
}
