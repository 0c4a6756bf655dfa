// qx_eventbox: the record, EVTB chunks, accessors and the script bindings.
#include "qx_eventbox.h"
#include "qx_liveset.h"


#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_entitychunk.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_winbox.h"

namespace {

// Handed with the line number to each allocation and release of a box record in this module.
constexpr char kSource[] = QX_SOURCE(qx_eventbox);
// Files up to this version hold no orientation worth reading.
constexpr int32_t klastwithoutangles = 5713;

// The records made here and not yet freed: the only ones a script may hand back.
QX_LIVESET(live, "qx_eventbox")

qx_teventbox* newrecord() {
  // The record starts zeroed, so whatever a caller does not set is 0 or null: a new box has no
  // flag bits, type 0, no property sheet and no owner.
  auto* b = static_cast<qx_teventbox*>(qx_mem_clearalloc(sizeof(qx_teventbox), kSource, __LINE__));
  // A record that cannot be entered among the live ones is given back at once, since
  // qx_eventbox_find would never recognise it; callers then see null, as when memory runs out.
  if (b && !live().add(b)) {
    qx_mem_dealloc(b, kSource, __LINE__);
    return nullptr;
  }
  return b;
}

// Each destination may be null, so a caller can ask for just the components it wants.
void put3(float a, float b, float c, float* x, float* y, float* z) {
  if (x) *x = a;
  if (y) *y = b;
  if (z) *z = c;
}

}  // namespace

// ---- Life and files ----

qx_teventbox* qx_eventbox_new() {
  qx_teventbox* b = newrecord();
  if (!b) return nullptr;
  qx_entitychunk_setname(b->name, "No_name");
  // Going through the setter also fills the radius: three sizes of 100 give sqrt(30000), about
  // 173.2.
  qx_eventbox_setsize(b, 100.0f, 100.0f, 100.0f);
  b->sector = -1;
  return b;
}

// The order matters: the owner is told while the record still exists and is still live, and the
// record leaves the live set before its memory goes, so a freed address is not left there to be
// found.
void qx_eventbox_free(qx_teventbox* box) {
  if (!box) return;
  qx_field_free(box->field);
  box->field = nullptr;
  qx_entitychunk_releaseowner(&box->owner, &box->destroy);
  live().remove(box);
  qx_mem_dealloc(box, kSource, __LINE__);
}

qx_teventbox* qx_eventbox_copy(qx_teventbox* box) {
  if (!box) return nullptr;
  qx_teventbox* c = newrecord();
  if (!c) return nullptr;
  *c = *box;
  // The copy starts without an owner link; with the original's link kept, freeing the copy would
  // call the original owner's callback. The sheet is duplicated because each box frees its own.
  c->owner = nullptr;
  c->destroy = nullptr;
  c->field = qx_field_copy(box->field);
  return c;
}

// Returns a new box that the caller must free, or null when the chunk is missing or no record
// could be made.
qx_teventbox* qx_eventbox_loadchunck(int32_t handle, int32_t limit, int32_t position) {
  if (qx_filechunck_openread(handle, limit, "EVTB", position) < 0) {
    qx_winbox_printcolorconsol("qx_eventbox_loadchunck() error: [EVTB] not found!",
                               qx_bitmap_pixelconvert24to16(128, 0, 0));
    return nullptr;
  }
  // Every sub-chunk is optional: what one lacks keeps the new box's value.
  qx_teventbox* b = qx_eventbox_new();
  if (b) {
    int32_t version = 0;
    const bool versioned = qx_entitychunk_readints(handle, limit, "VERS", &version, 1);
    qx_entitychunk_readname(handle, limit, "NAME", b->name);
    qx_entitychunk_readints(handle, limit, "FLAG", &b->flags, 1);
    // Only the placed position is stored. The current position is not set here and stays 0 in the
    // loaded box.
    float first[3] = {};
    qx_entitychunk_readfloats(handle, limit, "POS_", first, 3);
    b->firstx = first[0], b->firsty = first[1], b->firstz = first[2];
    qx_entitychunk_readints(handle, limit, "TYPE", &b->type, 1);
    qx_entitychunk_readints(handle, limit, "CLID", &b->collisionid, 1);
    // Seeded from the new box because a short or missing payload leaves words untouched: a SIZE of
    // 8 bytes sets x and y and leaves z at 100.
    float size[3] = {b->sizex, b->sizey, b->sizez};
    qx_entitychunk_readfloats(handle, limit, "SIZE", size, 3);
    b->sizex = size[0], b->sizey = size[1], b->sizez = size[2];
    // Size and radius are each taken as stored, without the setters, so neither is recomputed from
    // the other.
    qx_entitychunk_readfloats(handle, limit, "RADS", &b->radius, 1);
    // Old files kept no usable angles; a chunk without a version is taken
    // as a new one, so angles written there are kept.
    if (!versioned || version > klastwithoutangles) {
      int32_t angles[3] = {};
      qx_entitychunk_readints(handle, limit, "ANGL", angles, 3);
      b->ax = angles[0], b->ay = angles[1], b->az = angles[2];
    }
    // This only asks whether a sheet is there; the chunk is closed again so that the sheet's own
    // loader starts its search from the same open EVTB chunk.
    if (qx_filechunck_openread(handle, limit, "FIEL", 0) >= 0) {
      qx_filechunck_close(handle);
      b->field = qx_field_loadchunck(handle, limit, 0);
    }
  }
  // Runs even when no box could be made, to balance the opening of EVTB above.
  qx_filechunck_close(handle);
  return b;
}

// A null box still writes an empty EVTB chunk, which loads back as a box with the default values.
// The sector, current position and owner link are not written.
int32_t qx_eventbox_savechunck(qx_teventbox* box, int32_t handle) {
  qx_filechunck_openwrite(handle, "EVTB");
  if (box) {
    const int32_t version = QX_ENGINE_VERSION;
    qx_entitychunk_writeints(handle, "VERS", &version, 1);
    qx_entitychunk_writename(handle, "NAME", box->name);
    qx_entitychunk_writeints(handle, "FLAG", &box->flags, 1);
    const float first[3] = {box->firstx, box->firsty, box->firstz};
    qx_entitychunk_writefloats(handle, "POS_", first, 3);
    qx_entitychunk_writeints(handle, "TYPE", &box->type, 1);
    qx_entitychunk_writeints(handle, "CLID", &box->collisionid, 1);
    const float size[3] = {box->sizex, box->sizey, box->sizez};
    qx_entitychunk_writefloats(handle, "SIZE", size, 3);
    qx_entitychunk_writefloats(handle, "RADS", &box->radius, 1);
    const int32_t angles[3] = {box->ax, box->ay, box->az};
    qx_entitychunk_writeints(handle, "ANGL", angles, 3);
    qx_field_savechunck(box->field, handle);
  }
  return qx_filechunck_close(handle);
}

qx_teventbox* qx_eventbox_load(const char* name) { return qx_filechunck_loadfile(name, qx_eventbox_loadchunck); }

int32_t qx_eventbox_save(qx_teventbox* box, const char* name) {
  return qx_entitychunk_save(box, name, qx_eventbox_savechunck, "qx_eventbox_save");
}

// ---- Fields ----

char* qx_eventbox_getname(qx_teventbox* box) { return box ? box->name : nullptr; }

// Names are cut at 511 characters, and a null name empties the field.
void qx_eventbox_setname(qx_teventbox* box, const char* name) {
  if (box) qx_entitychunk_setname(box->name, name);
}

qx_tfield* qx_eventbox_getfield(qx_teventbox* box) { return box ? box->field : nullptr; }

void qx_eventbox_setfield(qx_teventbox* box, qx_tfield* field) {
  if (box) box->field = field;
}

int32_t qx_eventbox_getcurrentsector(qx_teventbox* box) { return box ? box->sector : -1; }

void qx_eventbox_enable(qx_teventbox* box) {
  if (box) box->flags |= QX_EVENTBOX_ENABLED;
}

void qx_eventbox_disable(qx_teventbox* box) {
  if (box) box->flags &= ~QX_EVENTBOX_ENABLED;
}

// Gives the flag bit itself, so test the result for nonzero.
int32_t qx_eventbox_isenabled(qx_teventbox* box) { return box ? box->flags & QX_EVENTBOX_ENABLED : 0; }

void qx_eventbox_getfirstpos(qx_teventbox* box, float* x, float* y, float* z) {
  if (box) put3(box->firstx, box->firsty, box->firstz, x, y, z);
  else put3(0.0f, 0.0f, 0.0f, x, y, z);
}

// Placing a box also moves it there, while qx_eventbox_setpos leaves the placed position, the one
// that is saved, alone.
void qx_eventbox_setfirstpos(qx_teventbox* box, float x, float y, float z) {
  if (!box) return;
  box->firstx = box->x = x;
  box->firsty = box->y = y;
  box->firstz = box->z = z;
}

void qx_eventbox_getpos(qx_teventbox* box, float* x, float* y, float* z) {
  if (box) put3(box->x, box->y, box->z, x, y, z);
  else put3(0.0f, 0.0f, 0.0f, x, y, z);
}

void qx_eventbox_setpos(qx_teventbox* box, float x, float y, float z) {
  if (!box) return;
  box->x = x, box->y = y, box->z = z;
}

int32_t qx_eventbox_gettype(qx_teventbox* box) { return box ? box->type : 0; }

void qx_eventbox_settype(qx_teventbox* box, int32_t type) {
  if (box) box->type = type;
}

int32_t qx_eventbox_getcollisionid(qx_teventbox* box) { return box ? box->collisionid : 0; }

void qx_eventbox_setcollisionid(qx_teventbox* box, int32_t id) {
  if (box) box->collisionid = id;
}

float qx_eventbox_getradius(qx_teventbox* box) { return box ? box->radius : 0.0f; }

void qx_eventbox_setradius(qx_teventbox* box, float radius) {
  if (!box) return;
  // Written so that NaN ends at 0 too: a radius the tests compare with.
  const float r = radius > 0.0f ? radius : 0.0f;
  // The inverse of the radius formula in qx_eventbox_setsize, for three equal sizes: a radius of 3
  // gives sqrt(9 / 3), about 1.732 each, and those sizes give 3 again. Any unequal sizes set
  // before are lost.
  const float half = qx_driver_sqrt(r * r / 3.0f);
  box->radius = r;
  box->sizex = box->sizey = box->sizez = half;
}

void qx_eventbox_getsize(qx_teventbox* box, float* x, float* y, float* z) {
  if (box) put3(box->sizex, box->sizey, box->sizez, x, y, z);
  else put3(0.0f, 0.0f, 0.0f, x, y, z);
}

// Negative and NaN sizes become 0. The radius is the length of the size vector, so it must follow
// every change: sizes 3, 4 and 12 give 13.
void qx_eventbox_setsize(qx_teventbox* box, float x, float y, float z) {
  if (!box) return;
  box->sizex = x > 0.0f ? x : 0.0f;
  box->sizey = y > 0.0f ? y : 0.0f;
  box->sizez = z > 0.0f ? z : 0.0f;
  box->radius = qx_driver_sqrt(box->sizex * box->sizex + box->sizey * box->sizey + box->sizez * box->sizez);
}

void qx_eventbox_getang(qx_teventbox* box, int32_t* ax, int32_t* ay, int32_t* az) {
  if (ax) *ax = box ? box->ax : 0;
  if (ay) *ay = box ? box->ay : 0;
  if (az) *az = box ? box->az : 0;
}

void qx_eventbox_setang(qx_teventbox* box, int32_t ax, int32_t ay, int32_t az) {
  if (!box) return;
  box->ax = ax, box->ay = ay, box->az = az;
}

void* qx_eventbox_getparentclass(qx_teventbox* box) { return box ? box->owner : nullptr; }

// Replaces the link without calling the previous callback; the one in place when the box is freed
// is called once, with its owner, if both are set.
void qx_eventbox_setparentclass(qx_teventbox* box, void* owner, qx_tdestroycallback destroy) {
  if (!box) return;
  box->owner = owner;
  box->destroy = destroy;
}

qx_teventbox* qx_eventbox_find(const void* address) {
  auto* b = static_cast<const qx_teventbox*>(address);
  return address && live().has(b) ? const_cast<qx_teventbox*>(b) : nullptr;
}

// ---- Script operations ----

int32_t qx_eventbox_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_EVENTBOX_GFUNCS);
  return 0;
}
