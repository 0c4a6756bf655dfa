// qx_baseed_projectbasicdialog: "Kes basic property", the dialog of one
// project script: its name, level, compiled file name, location and flags
// edited in place, its compiled code imported, exported or removed, and its
// source edited; and "New basic", which opens it on a new script.
//
// The compiled code files are picked in the file selector, so their names
// are the user's own.
#include <cstring>

#include "qx_baseed.h"
#include "qx_baseedobject.h"
#include "qx_baseedproject.h"
#include "qx_file.h"
#include "qx_lowmem.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

// The whole chosen file in place of the script's compiled code. A file
// without bytes to read (missing, empty, unreadable) is shown with the
// file and why, and the code stays.
void importcode(int32_t index) {
  char path[512] = {};
  qx_winbox_fileselect("Load kex", "kex", path, -1, -1);
  if (!path[0]) return;
  const int32_t mark = qx_file_getnotread()->count;
  const uint32_t shortages = qx_lowmem_getnbshortage();
  int32_t size = 0;
  uint8_t* data = qx_baseed_readfile(path, &size);
  if (!data) qx_file_reportread("qx_baseed_basicproperty", path, 1, 0, nullptr, shortages);
  qx_winbox_notread(mark);
  if (!data) return;
  qx_baseed_basicfreeobject(index);
  qx_tbaseedbasic* b = qx_baseed_basicentry(index);
  b->object = data;
  b->objectsize = size;
}

void exportcode(int32_t index) {
  const qx_tbaseedbasic* b = qx_baseed_basicentry(index);
  char path[512] = {};
  qx_winbox_fileselect("Save kex", "kex", path, -1, -1);
  if (!path[0]) return;
  // A write that fails is shown with its file and why.
  const int32_t mark = qx_file_getnotwritten()->count;
  qx_baseed_writefile("qx_baseed_basicproperty", path, b->object, b->objectsize);
  qx_winbox_notwritten(mark);
}

}  // namespace

void qx_baseed_basicproperty(int32_t index) {
  if (index == -1) index = qx_baseed_basicchoose("Select basic to edit");
  qx_tbaseedbasic* b = qx_baseed_basicentry(index);
  if (!b) return;
  qx_twbwindow* w = qx_baseed_dialogopen("Kes basic property", 300, 79);
  if (!w) return;
  char name[512];
  qx_str_copy(name, qx_baseed_basicname(index));
  // The inputs and boxes edit the entry itself: the list does not move
  // while the dialog is open.
  qx_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, name, 0);
  qx_winbox_windowcreatecharinputressource(w, "Level", "Level", 2, 14, 64, b->level, 0);
  qx_winbox_windowcreatecharinputressource(w, "Kex name", "Kex name", 2, 26, 64, b->kexname, 0);
  qx_winbox_windowcreatecharinputressource(w, "Location", "Location", 2, 38, 64, b->location, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Compile", "Compile", 2, 50, QX_BASEED_BASICCOMPILE, 0, &b->flags, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Precompiled header", "Precompiled header", 64, 50, QX_BASEED_BASICPCH,
                                          0, &b->flags, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Recompile", "Recompile", 2, 60, QX_BASEED_BASICRECOMPILE, 0,
                                          &b->flags, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Autosave", "Autosave", 2, 70, QX_BASEED_BASICAUTOSAVE, 0, &b->flags,
                                          0);
  qx_winbox_windowcreatebuttonressource(w, "Edit", "Edit", nullptr, 278, 54, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Import object code", "Import object code", nullptr, 64, 67, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Export object code", "Export object code", nullptr, 143, 67, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Remove object code", "Remove object code", nullptr, 222, 67, 0, 0, 0);
  while (qx_baseed_dialogwait(w)) {
    b = qx_baseed_basicentry(index);
    if (qx_winbox_windowtestressource(w, "Name")) qx_winbox_texteditorsetname(b->source, name);
    if (qx_winbox_windowtestressource(w, "Import object code")) importcode(index);
    if (qx_winbox_windowtestressource(w, "Export object code") && b->objectsize != 0) exportcode(index);
    if (qx_winbox_windowtestressource(w, "Remove object code") && b->objectsize != 0)
      qx_baseed_basicfreeobject(index);
    if (qx_winbox_windowtestressource(w, "Edit")) qx_baseed_editbasic(index);
    qx_str_copy(name, qx_baseed_basicname(index));
  }
  qx_winbox_windowkill(w);
}

void qx_baseed_newbasic() {
  qx_baseed_insertbasic();
  qx_baseed_basicproperty(qx_baseed_getnbbasic() - 1);
}
