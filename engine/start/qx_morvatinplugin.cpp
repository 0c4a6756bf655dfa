// qx_morvatin plug-ins: the ordered list of script plug-ins, each run from
// its install label when added and from its uninstall label when removed;
// the dialogs that load, launch and close them; and their script forms.
#include <cstdio>
#include <initializer_list>

#include "qx_file.h"
#include "qx_kes.h"
#include "qx_kesread.h"
#include "qx_kestools.h"
#include "qx_lowmem.h"
#include "qx_morvatin.h"
#include "qx_str.h"
#include "qx_types.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_morvatin);

// The list exists only while it holds a plug-in. Each cell holds the class
// pointer (native width: the list never leaves the process).
qx_txarray* plugins;

qx_tkesclass* cell(int32_t index) {
  if (!plugins || index < 0 || index >= qx_xarray_getnbcell(plugins)) return nullptr;
  return *static_cast<qx_tkesclass**>(qx_xarray_getcell(plugins, index, 0));
}

void run(qx_tkesclass* c, const char* label) { qx_kes_execute(c, qx_kes_getlabeladress(c, label), 0, 0.0f, 0); }

// Plug-in i's name as its getname label leaves it (512 bytes); empty when
// the pointer result is no text of the script arena.
void name(qx_tkesclass* c, char* out) {
  out[0] = 0;
  run(c, "getname");
  uint32_t text = qx_kes_getvariablearesult();
  if (!text || !qx_is32range(text, 1)) return;
  // Copied a byte at a time: the text may end at the arena's end.
  int32_t i = 0;
  for (; i < 511 && qx_is32range(text + static_cast<uint32_t>(i), 1); ++i)
    if (!(out[i] = static_cast<const char*>(qx_from32(text))[i])) return;
  out[i] = 0;
}

// Fills the select list with the plug-ins' names, in list order, so that
// a selector's answer (the add-order index) is the plug-in's index.
void list() {
  char text[512];
  for (int32_t i = 0; i < qx_morvatin_getnbplugin(); ++i) {
    name(cell(i), text);
    qx_winbox_addselect(0, text, 0);
  }
}

bool inside(int32_t index) { return index >= 0 && index < qx_morvatin_getnbplugin(); }

// The first of the labels every plug-in has that the class lacks; null
// when it has them all.
const char* missinglabel(qx_tkesclass* c) {
  for (const char* label : {"install", "uninstall", "getname", "main"})
    if (qx_kes_getlabeladress(c, label) == -1) return label;
  return nullptr;
}

// The script in the file the user chooses, loaded by its extension; null
// when none was chosen or it did not load. A file that is not read is said
// with the file and why, the box the tool that offered the load shows.
qx_tkesclass* loadchosen(char* path) {
  path[0] = 0;
  qx_winbox_fileselect("Load Kes", "kes,kex,kez", path, -1, -1);
  if (!path[0]) return nullptr;
  if (qx_file_getsize(path) <= 0) {
    qx_file_reportread("qx_morvatin_loadkes", path, 1, 0, nullptr, qx_lowmem_getnbshortage());
    return nullptr;
  }
  char extension[512] = {};
  qx_str_getfileextension(extension, path);
  if (qx_str_cmpcase(extension, "kes") == 0) {
    qx_tkesclass* c = QX_KES_READSAID(qx_kestools_compile, path);
    // The console holds the compiler's messages.
    if (!c) qx_winbox_consol(-1, -1);
    return c;
  }
  qx_tkesclass* c = QX_KES_READSAID(qx_kes_load, path);
  if (c) qx_kestools_ginstall(c);
  return c;
}

int32_t find(const qx_tkesclass* c) {
  for (int32_t i = 0; i < qx_morvatin_getnbplugin(); ++i)
    if (cell(i) == c) return i;
  return -1;
}

}  // namespace

void qx_morvatin_insertplugin(qx_tkesclass* c) {
  if (!c) return;
  if (missinglabel(c)) {
    qx_kes_free(c);
    return;
  }
  if (!plugins) plugins = qx_xarray_newarray(static_cast<int32_t>(sizeof(qx_tkesclass*)), kSource, __LINE__);
  void* slot = plugins ? qx_xarray_insertcellend(plugins, kSource, __LINE__) : nullptr;
  if (!slot) {
    // Without room in the list the class is not kept as a plug-in.
    qx_kes_free(c);
    return;
  }
  *static_cast<qx_tkesclass**>(slot) = c;
  run(c, "install");
}

void qx_morvatin_deleteplugin(int32_t index) {
  qx_tkesclass* c = cell(index);
  if (!c) return;
  // A plug-in that is running (its install, its uninstall, a launch, or a
  // script of its link group) stays: its run goes on once this returns.
  if (qx_kes_islinkrunning(c)) {
    qx_winbox_printconsol("Warning: qx_morvatin_deleteplugin() plugin is running, not deleted");
    return;
  }
  run(c, "uninstall");
  // The uninstall may have added or removed other plug-ins: the cell is
  // found again by its class.
  index = find(c);
  if (index < 0 || qx_kes_freelink(c) != 0) return;
  qx_xarray_deletecell(plugins, index, kSource, __LINE__);
  if (qx_xarray_getnbcell(plugins) == 0) {
    qx_xarray_free(plugins, kSource, __LINE__);
    plugins = nullptr;
  }
}

int32_t qx_morvatin_getnbplugin() { return plugins ? qx_xarray_getnbcell(plugins) : 0; }

qx_tkesclass* qx_morvatin_getindexedplugin(int32_t index) { return cell(index); }

qx_tkesclass* qx_morvatin_getnamedplugin(const char* wanted) {
  if (!wanted) return nullptr;
  char text[512];
  for (int32_t i = 0; i < qx_morvatin_getnbplugin(); ++i) {
    qx_tkesclass* c = cell(i);
    name(c, text);
    if (qx_str_cmpcase(text, wanted) == 0) return c;
  }
  return nullptr;
}

int32_t qx_morvatin_pluginlaunch(const char* function, int32_t* intvalue, float* floatvalue, qx_addr32* voidvalue) {
  list();
  int32_t chosen = qx_winbox_listselect(nullptr, nullptr, -1, -1, 0);
  // A selector answered by a plug-in's hook may leave the list filled.
  qx_winbox_freeselect();
  // The answer is checked too: a hook may give any index.
  if (!inside(chosen)) return 0;
  char label[512] = "main";
  if (function && function[0]) qx_str_copy(label, function);
  qx_tkesclass* c = cell(chosen);
  int32_t at = qx_kes_getlabeladress(c, label);
  if (at == -1) return 0;
  qx_kes_execute(c, at, intvalue ? *intvalue : 0, floatvalue ? *floatvalue : 0.0f, voidvalue ? *voidvalue : 0);
  if (intvalue) *intvalue = qx_kes_getvariabledresult();
  if (floatvalue) *floatvalue = qx_kes_getvariablefresult();
  if (voidvalue) *voidvalue = qx_kes_getvariablearesult();
  return 1;
}

void qx_morvatin_pluginclose() {
  for (;;) {
    list();
    int32_t chosen = qx_winbox_select("Close plugin", nullptr, nullptr, -1, -1, 1);
    qx_winbox_freeselect();
    if (chosen == -1) return;
    // An index outside the list (a hook's answer) removes nothing.
    if (!inside(chosen)) return;
    qx_morvatin_deleteplugin(chosen);
  }
}

qx_tkesclass* qx_morvatin_loadkes() {
  char path[512];
  return loadchosen(path);
}

// A script without a plug-in's labels is said as a file not read: it is
// not one.
void qx_morvatin_pluginload() {
  char path[512];
  qx_tkesclass* c = loadchosen(path);
  if (!c) return;
  if (const char* label = missinglabel(c)) {
    char why[160];
    std::snprintf(why, sizeof why, "not a plug-in (no label %s)", label);
    qx_file_saynotread("qx_morvatin_pluginload", path, why);
    qx_kes_free(c);
    return;
  }
  qx_morvatin_insertplugin(c);
}

// ---- Script forms ----

void qx_morvatin_scriptdeleteplugin(int32_t index) {
  if (!inside(index)) {
    qx_kestools_reporterror(QX_SOURCEFILE, __LINE__);
    return;
  }
  qx_morvatin_deleteplugin(index);
}

qx_tkesclass* qx_morvatin_scriptgetindexedplugin(int32_t index) {
  if (!inside(index)) {
    qx_kestools_reporterror(QX_SOURCEFILE, __LINE__);
    return nullptr;
  }
  return qx_morvatin_getindexedplugin(index);
}
