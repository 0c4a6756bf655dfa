// qx_baseed_bitmap: the level's bitmaps: images loaded into it, deleted, and
// the material dialog on the one that holds a bitmap.
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_limnar.h"
#include "qx_material3d.h"

const char* qx_baseed_bitmapname(qx_tbase* level, int32_t index) {
  return qx_bitmap_getname(qx_base_getindexedbitmap(level, index));
}

void qx_baseed_insertbitmap(qx_tbase* level) {
  if (!level) return;
  while (qx_tbitmap* b = qx_limnar_load()) qx_base_insertbitmap(level, b);
}

void qx_baseed_deletebitmap(qx_tbase* level) {
  if (!level) return;
  qx_baseed_deleterepeated(level, "Select bitmap to delete", qx_base_getnbbitmap, qx_baseed_bitmapname,
                           qx_base_deletebitmap, false);
}

void qx_baseed_editbitmap(qx_tbase* level, int32_t index) {
  if (!level) return;
  if (index == -1) index = qx_baseed_choose("Select bitmap", qx_base_getnbbitmap(level), qx_baseed_bitmapname, level);
  if (index < 0 || index >= qx_base_getnbbitmap(level)) return;
  qx_material3d_edit(qx_base_getindexedbitmapmaterial3d(level, index));
}
