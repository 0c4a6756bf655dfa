// qx_baseed_projectbasicfiles: the project scripts and the disk: replacing a
// source by a text file, editing it in the script editor (with its autosave
// twin), importing and exporting sources and compiled code, and handing the
// compiled code to and from scripts.
//
// Every file name comes from project data (a script's name, location or
// compiled file name), so each must stay under the working directory or it
// is skipped with a console line. A file of size 0 counts as missing.
// Compiled code a script hands over is taken only when it is a live engine
// block large enough for the size given: the project save writes that many
// bytes of it.
#include <cstring>

#include "qx_baseed.h"
#include "qx_baseedproject.h"
#include "qx_file.h"
#include "qx_filereplace.h"
#include "qx_kestools.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_baseed);
constexpr int32_t kred = 0xF800;

// How a command's messages reach the user: the console for one script, the
// script tools' print (which brings the console up every eighth line) for
// the runs over every script.
using printer = void (*)(const char*);
void toconsole(const char* text) { qx_winbox_printconsol(text); }
void totools(const char* text) { qx_kestools_print(text); }

void printjoined(printer print, const char* before, const char* name, const char* after) {
  char line[1100];
  qx_str_copy(line, before);
  std::strncat(line, name, 511);
  qx_str_append(line, after);
  print(line);
}

void notfound() { qx_winbox_printcolorconsol("Warning, file not found!", kred); }

// The file the script's source is exchanged through: location, else the
// script's own name; null when it has none (compiled file but no location).
const char* sourcefile(int32_t index) {
  const qx_tbaseedbasic* b = qx_baseed_basicentry(index);
  if (b->location[0]) return b->location;
  return b->kexname[0] ? nullptr : qx_baseed_basicname(index);
}

// The whole file in a new engine block; null when missing, empty, unsafe or
// unreadable.
uint8_t* readwhole(const char* name, const char* caller, int32_t* size) {
  return qx_baseed_safefilename(name, caller) ? qx_baseed_readfile(name, size) : nullptr;
}

void setcode(qx_tbaseedbasic* b, uint8_t* data, int32_t size) {
  if (b->object) qx_mem_dealloc(b->object, kSource, __LINE__);
  b->object = data;
  b->objectsize = size;
}

void writecode(const qx_tbaseedbasic* b, const char* name, const char* caller) {
  if (qx_baseed_safefilename(name, caller)) qx_baseed_writefile(caller, name, b->object, b->objectsize);
}

// The plain-text file the script's source is kept in beside the project
// (autosave): its location, else its name.
const char* autosavefile(int32_t index) {
  const qx_tbaseedbasic* b = qx_baseed_basicentry(index);
  return b->location[0] ? b->location : qx_baseed_basicname(index);
}

void importscript(int32_t index, printer print, const char* caller) {
  qx_tbaseedbasic* b = qx_baseed_basicentry(index);
  if (!b) return;
  if (b->kexname[0]) {
    printjoined(print, "Importing ", b->kexname, "...");
    int32_t size = 0;
    if (uint8_t* code = readwhole(b->kexname, caller, &size))
      setcode(b, code, size);
    else
      notfound();
  }
  const char* file = sourcefile(index);
  if (!file) return;
  printjoined(print, "Importing ", qx_baseed_basicname(index), "...");
  if (!qx_baseed_safefilename(file, caller) || qx_file_getsize(file) <= 0) {
    notfound();
    return;
  }
  qx_ttexteditor* read = qx_winbox_texteditorloadtxt(file);
  if (!read) {
    notfound();
    return;
  }
  qx_winbox_texteditorsetname(read, qx_baseed_basicname(index));
  b = qx_baseed_basicentry(index);
  if (qx_winbox_texteditorcmp(read, b->source) == 0) {
    qx_winbox_texteditorcrunch(b->source, 2);
    qx_winbox_texteditorfree(read);
    return;
  }
  qx_ttexteditor* old = b->source;
  qx_baseed_setindexedbasic(index, read);
  qx_winbox_texteditorfree(old);
  b->flags |= QX_BASEED_BASICRECOMPILE;
}

void exportscript(int32_t index, printer print, const char* caller) {
  const qx_tbaseedbasic* b = qx_baseed_basicentry(index);
  if (!b) return;
  if (const char* file = sourcefile(index)) {
    printjoined(print, "Exporting ", qx_baseed_basicname(index), "...");
    if (b->source && qx_baseed_safefilename(file, caller)) qx_winbox_texteditorsavetxt(b->source, file);
  }
  if (b->kexname[0] && b->objectsize != 0) writecode(b, b->kexname, caller);
}

int32_t chosen(int32_t index, const char* title) {
  if (index == -1) index = qx_baseed_basicchoose(title);
  return qx_baseed_basicentry(index) ? index : -1;
}

}  // namespace

uint8_t* qx_baseed_readfile(const char* name, int32_t* size) {
  *size = qx_file_getsize(name);
  if (*size <= 0) return nullptr;
  int32_t h = -1;
  qx_file_open(name, &h, QX_FILE_READ);
  qx_tfileowner owned(h);
  if (h < 0) return nullptr;
  auto* data = static_cast<uint8_t*>(qx_mem_tryalloc(static_cast<uint32_t>(*size), kSource, __LINE__));
  const bool whole = data && qx_file_read(h, data, *size) == *size;
  qx_file_close(h);
  if (whole) return data;
  if (data) qx_mem_dealloc(data, kSource, __LINE__);
  return nullptr;
}

int32_t qx_baseed_writefile(const char* operation, const char* name, const void* data, int32_t size) {
  return qx_filereplace_write(operation, name, [=](int32_t h) { return qx_file_write(h, data, size) == size; });
}

void qx_baseed_basicimportautosave(int32_t index) { importscript(index, totools, "qx_baseed_compilebasic"); }

void qx_baseed_basicgetobject(int32_t index, int32_t* size, uint8_t** data) {
  const qx_tbaseedbasic* b = qx_baseed_basicentry(index);
  if (!b) return;
  if (size) *size = b->objectsize;
  if (data) *data = b->object;
}

void qx_baseed_basicsetobject(int32_t index, int32_t size, uint8_t* data) {
  qx_tbaseedbasic* b = qx_baseed_basicentry(index);
  if (!b) return;
  const bool none = size == 0 && !data;
  const bool block =
      data && size >= 0 && qx_mem_isblock(data) && qx_mem_getblocksize(data) >= static_cast<uint32_t>(size);
  if (!none && !block) {
    qx_winbox_printcolorconsol("qx_baseed_basicsetobject() error: not an engine block of that size!", 0x8000);
    return;
  }
  // The entry takes the block over as it is: the previous code is the
  // caller's to free.
  b->object = data;
  b->objectsize = size;
}

void qx_baseed_replacebasic(int32_t index) {
  index = chosen(index, "Select basic to replace");
  if (index < 0) return;
  char path[512] = {};
  qx_winbox_fileselect("Select basic", "*", path, -1, -1);
  if (!path[0]) return;
  // A file that is not read is said (the editor mode shows it in a box)
  // and leaves the script's source as it was.
  qx_ttexteditor* read = qx_winbox_texteditorreadsaid(path, 0);
  if (!read) return;
  qx_tbaseedbasic* b = qx_baseed_basicentry(index);
  qx_winbox_texteditorsetname(read, qx_baseed_basicname(index));
  qx_winbox_texteditorfree(b->source);
  b->source = read;
  b->flags |= QX_BASEED_BASICRECOMPILE;
}

void qx_baseed_editbasic(int32_t index) {
  index = chosen(index, "Select basic to edit");
  if (index < 0) return;
  qx_tbaseedbasic* b = qx_baseed_basicentry(index);
  const char* password = qx_baseed_getstate()->password;
  qx_ttexteditor* work = nullptr;
  if (b->flags & QX_BASEED_BASICAUTOSAVE) {
    const char* file = autosavefile(index);
    if (qx_baseed_safefilename(file, "qx_baseed_editbasic") && qx_file_getsize(file) > 0)
      work = qx_winbox_texteditorloadtxt(file);
  }
  if (!work) work = qx_winbox_texteditorcopy(b->source);
  if (!work) work = qx_winbox_texteditornew();
  qx_winbox_texteditorsetstartupcursor(b->posx, b->posy);
  qx_winbox_texteditordecrypt(work, password);
  qx_winbox_texteditor("Basic", &work, -1, -1, -1, -1, 0);
  if (qx_winbox_request("Do you want to save your modifications?", -1, -1) != 0) {
    qx_winbox_texteditorfree(work);
    return;
  }
  qx_winbox_texteditorencrypt(work, password);
  qx_winbox_texteditorcrunch(work, 2);
  b = qx_baseed_basicentry(index);
  qx_winbox_texteditorsetname(work, qx_baseed_basicname(index));
  qx_winbox_texteditorgetstartupcursor(&b->posx, &b->posy);
  qx_winbox_texteditorfree(b->source);
  b->source = work;
  b->flags |= QX_BASEED_BASICRECOMPILE;
  if (b->flags & QX_BASEED_BASICAUTOSAVE) {
    const char* file = autosavefile(index);
    if (qx_baseed_safefilename(file, "qx_baseed_editbasic")) qx_winbox_texteditorsavetxt(work, file);
    qx_winbox_texteditorcrunch(work, 2);
  }
}

void qx_baseed_basicimport(int32_t index) {
  index = chosen(index, "Select basic to import");
  if (index >= 0) importscript(index, toconsole, "qx_baseed_basicimport");
}

void qx_baseed_basicexport(int32_t index) {
  index = chosen(index, "Select basic to export");
  if (index >= 0) exportscript(index, totools, "qx_baseed_basicexport");
}

void qx_baseed_basicimportall() {
  qx_kestools_print("");
  qx_kestools_print("Importing all basic...");
  for (int32_t i = 0; i < qx_baseed_getnbbasic(); ++i) importscript(i, totools, "qx_baseed_basicimportall");
}

void qx_baseed_basicexportall() {
  qx_kestools_print("");
  qx_kestools_print("Exporting all basic...");
  for (int32_t i = 0; i < qx_baseed_getnbbasic(); ++i) exportscript(i, totools, "qx_baseed_basicexportall");
}

void qx_baseed_scriptbasicgetobject(int32_t index, int32_t* size, qx_addr32* data) {
  uint8_t* code = nullptr;
  int32_t bytes = 0;
  if (!qx_baseed_basicentry(index)) return;
  qx_baseed_basicgetobject(index, &bytes, &code);
  if (size) *size = bytes;
  if (data) *data = qx_to32(code);
}

