// The text document record: creation, release and its counters, and the
// script editor's start-up cursor. Editing and the ETXT form belong to the
// development tools.
#include "qx_mem.h"
#include "qx_winboxgui.h"
#include "qx_winboxstate.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_winbox);

}  // namespace

qx_ttexteditor* qx_winbox_texteditornew() {
  return static_cast<qx_ttexteditor*>(qx_mem_clearalloc(sizeof(qx_ttexteditor), kSource, __LINE__));
}

void qx_winbox_texteditorfree(qx_ttexteditor* d) {
  if (!d) return;
  // Packed or not, the lines are one block.
  if (d->lines) qx_mem_dealloc(d->lines, kSource, __LINE__);
  d->lines = nullptr;
  d->linecount = d->linecapacity = 0;
  if (d->info) qx_mem_dealloc(d->info, kSource, __LINE__);
  for (int32_t i = 0; i < d->bitmapcount; ++i) qx_bitmap_free(d->bitmaps[i]);
  if (d->bitmaps) qx_mem_dealloc(d->bitmaps, kSource, __LINE__);
  qx_mem_dealloc(d, kSource, __LINE__);
}

int32_t qx_winbox_texteditorgetnbline(qx_ttexteditor* d) { return d ? d->linecount : 0; }
int32_t qx_winbox_texteditorgetnbbitmap(qx_ttexteditor* d) { return d ? d->bitmapcount : 0; }

void qx_winbox_texteditorsetstartupcursor(int32_t a, int32_t b) {
  qx_winbox_state().startupcursor[0] = a;
  qx_winbox_state().startupcursor[1] = b;
}

void qx_winbox_texteditorgetstartupcursor(int32_t* a, int32_t* b) {
  if (a) *a = qx_winbox_state().startupcursor[0];
  if (b) *b = qx_winbox_state().startupcursor[1];
}
