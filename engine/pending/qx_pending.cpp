// Entries, grouped by the module that will own them. Each says what the real
// module will do and what the entry does meanwhile.
#include "qx_pending.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_mem.h"
#include "qx_render.h"
#include "qx_str.h"
#include "qx_sound.h"
#include "qx_winbox.h"

// ---- qx_winbox text documents: the development tools' line editing over
// the toolkit's record (lines of 512 bytes, one info entry per line). The
// ETXT chunk is written empty and read as no document until the real format
// exists; inline pictures are not kept yet.
#include <cstring>

#include "qx_filechunck.h"
#include "qx_winboxgui.h"

namespace {
constexpr char kdocument[] = "sources/qx_winbox";
}  // namespace

qx_ttexteditor* qx_winbox_texteditorcopy(qx_ttexteditor* d) {
  if (!d) return nullptr;
  qx_ttexteditor* c = qx_winbox_texteditornew();
  if (!c) return nullptr;
  for (int32_t i = 0; i < d->linecount && i < d->infocount; ++i)
    qx_winbox_texteditorinsertline(c, d->lines + static_cast<size_t>(i) * 512, d->info[i].info, -1, i);
  return c;
}
void qx_winbox_texteditorinsertline(qx_ttexteditor* d, const char* text, int32_t colour, int32_t bitmap,
                                    int32_t index) {
  if (!d || d->packlevel || index < 0 || index > d->linecount) return;
  auto n = static_cast<uint32_t>(d->linecount + 1);
  if (n > static_cast<uint32_t>(d->linecapacity)) {
    // By half again each time, so that a document read line by line is
    // copied a bounded number of times, not once per line.
    uint32_t capacity = static_cast<uint32_t>(d->linecapacity) + static_cast<uint32_t>(d->linecapacity) / 2;
    if (capacity < n) capacity = n < 16 ? 16 : n;
    if (capacity > (1u << 22)) capacity = n;
    if (n > (1u << 22)) return;  // 2 GB of lines: no more
    void* lines = qx_mem_realloc(d->lines, capacity * 512, kdocument, __LINE__);
    if (!lines) return;
    d->lines = static_cast<char*>(lines);
    void* info = qx_mem_realloc(d->info, capacity * sizeof(qx_ttexteditorinfo), kdocument, __LINE__);
    if (!info) return;
    d->info = static_cast<qx_ttexteditorinfo*>(info);
    d->linecapacity = static_cast<int32_t>(capacity);
  }
  size_t after = static_cast<size_t>(d->linecount - index);
  std::memmove(d->lines + static_cast<size_t>(index + 1) * 512, d->lines + static_cast<size_t>(index) * 512, after * 512);
  std::memmove(d->info + index + 1, d->info + index, after * sizeof(qx_ttexteditorinfo));
  char* line = d->lines + static_cast<size_t>(index) * 512;
  std::memset(line, 0, 512);
  qx_str_copy(line, text);
  d->info[index] = {colour, -1};
  (void)bitmap;  // no pictures yet: every picture index is stored as -1
  d->linecount = d->infocount = static_cast<int32_t>(n);
}
void qx_winbox_texteditorgetline(qx_ttexteditor* d, char** text, int32_t* colour, int32_t* bitmap, int32_t index) {
  bool ok = d && !d->packlevel && index >= 0 && index < d->linecount && index < d->infocount;
  if (text) *text = ok ? d->lines + static_cast<size_t>(index) * 512 : nullptr;
  if (colour) *colour = ok ? d->info[index].info : 0;
  if (bitmap) *bitmap = ok ? d->info[index].bitmap : 0;
}
int32_t qx_winbox_texteditorsavechunck(qx_ttexteditor*, int32_t handle) {
  qx_filechunck_openwrite(handle, "ETXT");
  return qx_filechunck_close(handle);
}
qx_ttexteditor* qx_winbox_texteditorloadchunck(int32_t handle, int32_t limit, int32_t position) {
  if (qx_filechunck_openread(handle, limit, "ETXT", position) < 0) {
    qx_winbox_printcolorconsol("qx_winbox_texteditorloadchunck() error: [ETXT] not found!", 0x8000);
    return nullptr;
  }
  qx_filechunck_close(handle);
  return nullptr;
}

// ---- qx_sound editor: there is no window yet, so the editor closes as soon
// as it opens, freeing the sound it took over; its file dialogs answer as
// cancelled.
qx_tsound* qx_sound_editor(qx_tsound* s) {
  qx_sound_free(s);
  return nullptr;
}
qx_tsound* qx_sound_editorload() { return nullptr; }
void qx_sound_editorsave(qx_tsound*) {}
void qx_sound_editorsaveas(qx_tsound*) {}

// ---- qx_winbox field editor: no window to edit in yet; the editor closes
// as soon as it opens and gives the field back unchanged.
qx_tfield* qx_winbox_field(qx_tfield* field, const char*, void*, int32_t, int32_t) { return field; }

// ---- qx_limnar image editor: no picture chooser or editing window yet;
// loading answers as a cancelled chooser, editing closes at once and gives
// the picture back unchanged.
qx_tbitmap* qx_limnar_load() { return nullptr; }
qx_tbitmap* qx_limnar_main(qx_tbitmap* bitmap) { return bitmap; }

// ---- The level editor, world builder and terrain generator:
// their state comes with them; the engine's install and uninstall have
// nothing to set up or free yet.
void qx_baseed_install() {}
void qx_baseed_uninstall() {}
void qx_wbuilder_install() {}
void qx_wbuilder_uninstall() {}
void qx_groundgenerator_install() {}
void qx_groundgenerator_uninstall() {}
