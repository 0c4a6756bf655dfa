// qx_baseed_levelfield: level-wide commands: the level's own field (edit,
// import from a template), a world or a packed program put into the level,
// the helper model, texture reload and the animation and texture
// optimisations.
#include <cstdio>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedproject.h"
#include "qx_field.h"
#include "qx_kesread.h"
#include "qx_mem.h"
#include "qx_packfile.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"

namespace {

// The file chosen under the title and filter; false when none.
bool askfile(const char* title, const char* filter, char* path) {
  path[0] = 0;
  qx_winbox_fileselect(title, filter, path, -1, -1);
  return path[0] != 0;
}

}  // namespace

void qx_baseed_editbasefield(qx_tbase* level) {
  if (!level) return;
  qx_tfield* f = qx_base_getfield(level);
  if (!f) f = qx_field_new();
  qx_base_setfield(level, qx_baseed_keepfield(qx_baseed_fieldeditor(f, "Base field")));
}

void qx_baseed_importbasefield(qx_tbase* level) {
  if (!level) return;
  qx_tfield* f = qx_baseed_templatefield(qx_baseed_choosetemplate());
  if (!f) return;
  qx_field_free(qx_base_getfield(level));
  qx_base_setfield(level, f);
}

void qx_baseed_insertworld3d(qx_tbase* level) {
  if (!level) return;
  char path[512];
  if (!askfile("Select world3d", "wld", path)) return;
  if (qx_tworld3d* world = QX_KES_READSAID(qx_world3d_load, path, qx_tworld3duserreader{nullptr}))
    qx_base_insertworld3d(level, world);
}

// A cancelled selector drops the stored program. A file that does not
// unpack, as the level's install unpacks it, is said with the file and why
// (the editor mode shows it in a box) and leaves the stored program.
void qx_baseed_insertkez(qx_tbase* level) {
  if (!level) return;
  char path[512];
  const bool chosen = askfile("Select packed kez", "kez", path);
  int32_t size = 0;
  uint8_t* bytes = nullptr;
  if (chosen) {
    void* unpacked = nullptr;
    int32_t unpackedsize = 0;
    if (QX_KES_READSAID(qx_packfile_load, path, nullptr, &unpacked, &unpackedsize) != 0) return;
    qx_mem_dealloc(unpacked, __FILE__, __LINE__);
    bytes = qx_baseed_readfile(path, &size);
    if (!bytes) return;
  }
  void* program = nullptr;
  int32_t old = 0;
  qx_base_getkez(level, &old, &program);
  if (program) qx_mem_dealloc(program, __FILE__, __LINE__);
  qx_base_setkez(level, bytes ? size : 0, bytes);
}

// A scene that does not load is said and leaves the helper model there.
void qx_baseed_loadhelpermodel() {
  char path[512];
  if (!askfile("Load helper model", "scn", path)) return;
  qx_tscn3d* helper = QX_KES_READSAID(qx_scn3d_load, path);
  if (!helper) return;
  qx_scn3d_free(qx_baseed_gethelpermodel());
  qx_baseed_sethelpermodel(helper);
}

void qx_baseed_importtexture(qx_tbase* level) {
  if (!level) return;
  char path[512];
  // Without a chosen file the browsed directory is no answer: nothing is
  // reloaded.
  if (!askfile("Select source directory", "lmd", path)) return;
  qx_base_importtexture(level, "");
  qx_winbox_printconsol("Operation done.");
  qx_winbox_consol(-1, -1);
}

void qx_baseed_optimizeanim(qx_tbase* level) {
  if (!level) return;
  int32_t frames = 6;
  // Removed keys cannot be had back: Cancel optimises nothing.
  if (qx_winbox_modifyclosed("Minimun frames to optimize", &frames, 2, 65536, -1, -1) != 0) return;
  qx_base_optimizeanim(level, frames);
}

void qx_baseed_optimizetexture(qx_tbase* level) {
  if (!level) return;
  for (int32_t size = 2048; size >= 32; size >>= 1) {
    char text[64];
    std::snprintf(text, sizeof text, "Texture size optimization = %d", size);
    qx_winbox_addselect(0, text, 0);
  }
  int32_t chosen = qx_winbox_select("Select texture size limit", nullptr, nullptr, -1, -1, 0);
  if (chosen < 0 || chosen > 6) return;
  int32_t colours = 256;
  if (qx_winbox_modifyclosed("Number of colors", &colours, 2, 256, -1, -1) != 0) return;
  qx_base_optimizetexture(level, 2048 >> chosen, colours);
}
