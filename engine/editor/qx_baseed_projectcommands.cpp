// qx_baseed_projectcommands: the Project menu's commands: save, save as,
// close and free. A project is open while its project field exists.
//
// A save keeps the previous file as its name + ".bak" and writes the new one
// whole (see qx_baseed_saveproject); a file that cannot be deleted is
// offered for retry, and after Cancel the save is tried anyway.
#include <cstring>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_grapheditor.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_baseed);

// Deletes the file, asking the question while it stays in place.
void deleteasking(const char* path, const char* question) {
  qx_file_kill(path);
  while (qx_file_getsize(path) > 0 && qx_winbox_request(question, -1, -1) == 0) qx_file_kill(path);
}

void enterworkingdirectory() {
  const char* dir = qx_baseed_getstate()->workingdirectory;
  if (dir[0]) qx_file_setcurrentdirectory(dir);
}

}  // namespace

void qx_baseed_saveasprojectfile() {
  enterworkingdirectory();
  char path[512] = {};
  qx_winbox_fileselect("Save project", "prj", path, -1, -1);
  if (!path[0]) return;
  qx_baseed_saveproject(path);
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_str_copy(s->projectfilename, path);
  qx_file_getcurrentdirectory(s->workingdirectory);
}

void qx_baseed_saveprojectfile() {
  enterworkingdirectory();
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (qx_file_getsize(s->projectfilename) <= 0) {
    qx_baseed_saveasprojectfile();
    return;
  }
  qx_file_backup(s->projectfilename);
  deleteasking(s->projectfilename, "Project is read only, do you want to retry?");
  qx_baseed_saveproject(s->projectfilename);
  if (s->basefilename[0]) {
    qx_file_backup(s->basefilename);
    deleteasking(s->basefilename, "Base is read only, do you want to retry?");
    if (s->base) qx_base_save(s->base, s->basefilename);
  }
}

void qx_baseed_closeproject(qx_tbase*) {
  if (qx_baseed_getstate()->projectfield &&
      qx_winbox_request("Do you want to save your project and level?", -1, -1) == 0)
    qx_baseed_saveprojectfile();
  qx_baseed_freeproject();
}

void qx_baseed_freeproject() {
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (s->pchddata) qx_mem_dealloc(s->pchddata, kSource, __LINE__);
  s->pchddata = nullptr;
  s->pchdsize = 0;
  for (int32_t i = 0; s->basic && i < s->nbbasic; ++i) {
    qx_winbox_texteditorfree(s->basic[i].source);
    if (s->basic[i].object) qx_mem_dealloc(s->basic[i].object, kSource, __LINE__);
  }
  if (s->basic) qx_mem_dealloc(s->basic, kSource, __LINE__);
  s->basic = nullptr;
  s->nbbasic = 0;
  for (int32_t i = 0; s->field && i < s->nbfield; ++i)
    if (s->field[i]) qx_field_free(s->field[i]);
  if (s->field) qx_mem_dealloc(s->field, kSource, __LINE__);
  s->field = nullptr;
  s->nbfield = 0;
  for (int32_t i = 0; s->grapheditor && i < s->nbgrapheditor; ++i)
    if (s->grapheditor[i]) qx_grapheditor_free(s->grapheditor[i]);
  if (s->grapheditor) qx_mem_dealloc(s->grapheditor, kSource, __LINE__);
  s->grapheditor = nullptr;
  s->nbgrapheditor = 0;
  if (s->helpermodel) qx_scn3d_free(s->helpermodel);
  s->helpermodel = nullptr;
  if (s->projectfield) qx_field_free(s->projectfield);
  s->projectfield = nullptr;
  s->basefilename[0] = 0;
  s->wbuilderfilename[0] = 0;
  // The password must not outlive the project in memory.
  explicit_bzero(s->password, sizeof s->password);
  qx_baseed_closebase(s->base);
  s->base = nullptr;
  s->workingdirectory[0] = 0;
  qx_material3d_setcachedtexturememory(0);
  qx_material3d_setcachedtexturedirectory("");
}
