// qx_light: the record, its LIGH chunk and the script bindings.
#include "qx_light.h"
#include "qx_liveset.h"


#include "qx_entitychunk.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_winbox.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_light);
constexpr int32_t kmessagecolour = 0x8000;  // dark red (128, 0, 0) in RGB565

// The records made here and not yet freed: the only ones a script may hand back.
QX_LIVESET(live, "qx_light")

qx_tlight* newrecord() {
  // The record comes back zeroed, so a new light sits at the origin with radius 0, colour 0, no
  // owner and no sheet, and it counts as enabled because the flag bit marks the disabled state.
  auto* l = static_cast<qx_tlight*>(qx_mem_clearalloc(sizeof(qx_tlight), kSource, __LINE__));
  // A record that cannot be entered in the live set is given back at once, so every light handed
  // out by new, copy or the loaders is one qx_light_find accepts.
  if (l && !live().add(l)) {
    qx_mem_dealloc(l, kSource, __LINE__);
    return nullptr;
  }
  return l;
}

// Changes the given bit alone: with flags 5 and bit 4, switching off gives 5 & ~4 = 1, and
// switching on again gives 5.
void setbit(qx_tlight* light, int32_t bit, bool on) {
  if (!light) return;
  light->flags = on ? light->flags | bit : light->flags & ~bit;
}

int32_t hasbit(const qx_tlight* light, int32_t bit) { return light && (light->flags & bit) ? 1 : 0; }

// Each output may be null on its own, so a caller can ask for a single coordinate.
void put3(float a, float b, float c, float* x, float* y, float* z) {
  if (x) *x = a;
  if (y) *y = b;
  if (z) *z = c;
}

}  // namespace

// ---- Life and files ----

qx_tlight* qx_light_new() { return newrecord(); }

// The order matters. The sheet pointer is cleared once the sheet is freed, so nothing run while
// the owner is released can reach it through the light. The address leaves the live set before its
// memory is returned, so qx_light_find cannot accept a freed record.
void qx_light_free(qx_tlight* light) {
  if (!light) return;
  qx_field_free(light->field);
  light->field = nullptr;
  qx_entitychunk_releaseowner(&light->owner, &light->destroy);
  live().remove(light);
  qx_mem_dealloc(light, kSource, __LINE__);
}

qx_tlight* qx_light_copy(qx_tlight* light) {
  if (!light) return nullptr;
  qx_tlight* c = newrecord();
  if (!c) return nullptr;
  *c = *light;
  // The assignment above also copied the pointers. Left in place, freeing the copy would release
  // the original's owner, and both lights would free the same sheet.
  c->owner = nullptr;
  c->destroy = nullptr;
  c->field = qx_field_copy(light->field);
  return c;
}

qx_tlight* qx_light_loadchunck(int32_t handle, int32_t limit, int32_t position) {
  if (qx_filechunck_openread(handle, limit, "LIGH", position) < 0) {
    qx_winbox_printcolorconsol("qx_light_loadchunck() error: [LIGH] not found!", kmessagecolour);
    return nullptr;
  }
  qx_tlight* l = newrecord();
  if (l) {
    // Every sub-chunk is optional; what one lacks stays zero. VERS may be
    // there and says nothing this reader needs.
    qx_entitychunk_readname(handle, limit, "NAME", l->name);
    qx_entitychunk_readints(handle, limit, "FLAG", &l->flags, 1);
    float first[3] = {};
    qx_entitychunk_readfloats(handle, limit, "POS_", first, 3);
    l->firstx = first[0], l->firsty = first[1], l->firstz = first[2];
    qx_entitychunk_readfloats(handle, limit, "RADS", &l->radius, 1);
    int32_t colour[3] = {};
    qx_entitychunk_readints(handle, limit, "COLO", colour, 3);
    l->red = colour[0], l->green = colour[1], l->blue = colour[2];
    // This opening only probes for a sheet: the chunk is closed again because qx_field_loadchunck
    // is given the handle to find it by itself. Without the chunk the field stays null.
    if (qx_filechunck_openread(handle, limit, "FIEL", 0) >= 0) {
      qx_filechunck_close(handle);
      l->field = qx_field_loadchunck(handle, limit, 0);
    }
  }
  // Reached without a record too, so the LIGH chunk opened above is closed even when the
  // allocation failed and null is returned.
  qx_filechunck_close(handle);
  return l;
}

// A null light still writes an LIGH chunk, with nothing inside it.
int32_t qx_light_savechunck(qx_tlight* light, int32_t handle) {
  qx_filechunck_openwrite(handle, "LIGH");
  if (light) {
    // Saving has a side effect: the light returns to its first position, so a move made with
    // qx_light_setpos is lost here. Only the first position is written.
    light->x = light->firstx, light->y = light->firsty, light->z = light->firstz;
    qx_entitychunk_writename(handle, "NAME", light->name);
    qx_entitychunk_writeints(handle, "FLAG", &light->flags, 1);
    const float first[3] = {light->firstx, light->firsty, light->firstz};
    qx_entitychunk_writefloats(handle, "POS_", first, 3);
    qx_entitychunk_writefloats(handle, "RADS", &light->radius, 1);
    const int32_t colour[3] = {light->red, light->green, light->blue};
    qx_entitychunk_writeints(handle, "COLO", colour, 3);
    qx_field_savechunck(light->field, handle);
  }
  return qx_filechunck_close(handle);
}

qx_tlight* qx_light_load(const char* name) { return qx_filechunck_loadfile(name, qx_light_loadchunck); }

int32_t qx_light_save(qx_tlight* light, const char* name) {
  return qx_entitychunk_save(light, name, qx_light_savechunck, "qx_light_save");
}

// ---- Fields ----

char* qx_light_getname(qx_tlight* light) { return light ? light->name : nullptr; }

void qx_light_setname(qx_tlight* light, const char* name) {
  if (light) qx_entitychunk_setname(light->name, name);
}

qx_tfield* qx_light_getfield(qx_tlight* light) { return light ? light->field : nullptr; }

// Stores the pointer without copying, and qx_light_free later frees that sheet, so the caller must
// not free it as well. Null is ignored and leaves the present sheet in place.
void qx_light_setfield(qx_tlight* light, qx_tfield* field) {
  if (light && field) light->field = field;
}

int32_t qx_light_getcurrentsector(qx_tlight* light) { return light ? light->sector : -1; }

void qx_light_enable(qx_tlight* light) { setbit(light, QX_LIGHT_DISABLED, false); }
void qx_light_disable(qx_tlight* light) { setbit(light, QX_LIGHT_DISABLED, true); }
// Tests the light itself instead of negating hasbit, which gives 0 for null and would make a
// missing light look enabled.
int32_t qx_light_isenabled(qx_tlight* light) { return light && !(light->flags & QX_LIGHT_DISABLED) ? 1 : 0; }
void qx_light_setworld(qx_tlight* light) { setbit(light, QX_LIGHT_WORLD, true); }
void qx_light_unsetworld(qx_tlight* light) { setbit(light, QX_LIGHT_WORLD, false); }
int32_t qx_light_isworld(qx_tlight* light) { return hasbit(light, QX_LIGHT_WORLD); }
void qx_light_setactor(qx_tlight* light) { setbit(light, QX_LIGHT_ACTOR, true); }
void qx_light_unsetactor(qx_tlight* light) { setbit(light, QX_LIGHT_ACTOR, false); }
int32_t qx_light_isactor(qx_tlight* light) { return hasbit(light, QX_LIGHT_ACTOR); }
void qx_light_setshadow(qx_tlight* light) { setbit(light, QX_LIGHT_SHADOW, true); }
void qx_light_unsetshadow(qx_tlight* light) { setbit(light, QX_LIGHT_SHADOW, false); }
int32_t qx_light_isshadow(qx_tlight* light) { return hasbit(light, QX_LIGHT_SHADOW); }

void qx_light_getfirstpos(qx_tlight* light, float* x, float* y, float* z) {
  if (light) put3(light->firstx, light->firsty, light->firstz, x, y, z);
  else put3(0.0f, 0.0f, 0.0f, x, y, z);
}

// Sets the current position along with the first one, whereas qx_light_setpos leaves the first
// untouched.
void qx_light_setfirstpos(qx_tlight* light, float x, float y, float z) {
  if (!light) return;
  light->firstx = light->x = x;
  light->firsty = light->y = y;
  light->firstz = light->z = z;
}

void qx_light_getpos(qx_tlight* light, float* x, float* y, float* z) {
  if (light) put3(light->x, light->y, light->z, x, y, z);
  else put3(0.0f, 0.0f, 0.0f, x, y, z);
}

void qx_light_setpos(qx_tlight* light, float x, float y, float z) {
  if (!light) return;
  light->x = x, light->y = y, light->z = z;
}

float qx_light_getradius(qx_tlight* light) { return light ? light->radius : 0.0f; }

// Stored as given, with no clamping of negative values.
void qx_light_setradius(qx_tlight* light, float radius) {
  if (light) light->radius = radius;
}

void qx_light_getcolor(qx_tlight* light, int32_t* red, int32_t* green, int32_t* blue) {
  if (red) *red = light ? light->red : 0;
  if (green) *green = light ? light->green : 0;
  if (blue) *blue = light ? light->blue : 0;
}

void qx_light_setcolor(qx_tlight* light, int32_t red, int32_t green, int32_t blue) {
  if (!light) return;
  light->red = red, light->green = green, light->blue = blue;
}

void* qx_light_getparentclass(qx_tlight* light) { return light ? light->owner : nullptr; }

// Replaces owner and callback together; the previous owner is not told.
void qx_light_setparentclass(qx_tlight* light, void* owner, qx_tdestroycallback destroy) {
  if (!light) return;
  light->owner = owner;
  light->destroy = destroy;
}

// Accepts only the exact address of a record in the live set; null and the address of a freed
// light give null.
qx_tlight* qx_light_find(const void* address) {
  auto* l = static_cast<const qx_tlight*>(address);
  return address && live().has(l) ? const_cast<qx_tlight*>(l) : nullptr;
}

// ---- Script operations ----

bool qx_light_isrecord(const void* light) { return qx_light_find(light) != nullptr; }

// Takes an unchecked address from a script and frees it only if it is live, so freeing the same
// light twice reports an error the second time instead of touching released memory.
void qx_light_scriptfree(const void* light) {
  if (qx_tlight* l = qx_light_find(light)) qx_light_free(l);
  else qx_kestools_reporterror(QX_SOURCEFILE, __LINE__);
}

int32_t qx_light_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_LIGHT_GFUNCS);
  return 0;
}
