// qx_eng3d: the 3D frame. Opaque faces are drawn the moment they are
// queued, against the depth buffer; the others go into depth buckets and are
// drawn far to near when the outermost frame closes, interleaved with the
// depth-sorted lists' callbacks. With a plug-in that keeps its own depth
// buffer, faces of several channels are drawn one channel per pass through
// three pass lists.
#include <algorithm>

#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_hold.h"
#include "qx_kesarg.h"
#include "qx_profile.h"
#include "qx_render.h"
#include "qx_winbox.h"

namespace {

// Profile elements.
constexpr int32_t kfacefans = 3, ktriangles = 4, krender = 7, kflush = 8;
constexpr int32_t kdrainevery = 4096;

void release(qx_teng3dface* face) {
  qx_teng3d& s = qx_eng3d_state;
  qx_teng3dpoint* p = face->first;
  for (int32_t i = 0; i < face->pointcount && p; ++i) {
    qx_teng3dpoint* next = p->next;
    qx_memarray_dealloc(s.pointpool, p);
    p = next;
  }
  qx_memarray_dealloc(s.facepool, face);
}

void drawchannel(qx_teng3dface* face, int32_t channel) {
  qx_eng3d_state.hooks.draw(face, channel);
  qx_profile_addelementcount(ktriangles, face->pointcount - 2);
}

// Every channel, then the face and its points back to the pools.
void drawfull(qx_teng3dface* face) {
  for (int32_t c = 0; c < face->channelcount; ++c) drawchannel(face, c);
  qx_profile_addelementcount(kfacefans, 1);
  release(face);
}

qx_teng3dface* take(int32_t list) {
  qx_teng3dface* head = qx_eng3d_state.passlist[list];
  qx_eng3d_state.passlist[list] = nullptr;
  return head;
}

void push(qx_teng3dface** head, qx_teng3dface* face) {
  face->next = *head;
  *head = face;
}

// One plug-in pass over list `from`: channel c of each face, then the face
// goes on to list `to` while it has more channels, else back to the pools.
bool pass(int32_t from, int32_t to, int32_t channel) {
  qx_teng3dface* face = take(from);
  if (!face) return false;
  while (face) {
    qx_teng3dface* next = face->next;
    drawchannel(face, channel);
    if (channel == 0) qx_profile_addelementcount(kfacefans, 1);
    if (to >= 0 && face->channelcount > channel + 1) push(&qx_eng3d_state.passlist[to], face);
    else release(face);
    face = next;
  }
  return true;
}

// Marks every cell of a pool free, saying so when some were still held.
void checkpool(qx_tmemarray* pool, const char* message) {
  if (qx_memarray_getnbusedcell(pool) == 0) return;
  qx_memarray_reinit(pool);
  qx_winbox_printcolorconsol(message, QX_WINBOX_ERRORCOLOUR);
}

// A pool that ran out grows by a quarter, up to the largest pool install makes.
void growpool(qx_tmemarray** pool, int32_t* overflow, int32_t cellsize, int32_t limit) {
  if (!*overflow) return;
  const int32_t total = qx_memarray_getnbtotalcell(*pool);
  const int32_t grown = static_cast<int32_t>(std::min<int64_t>(total + (total >> 2), limit));
  qx_memarray_free(*pool);
  *pool = qx_memarray_new(cellsize, grown);
  *overflow = 0;
}

void callback(const qx_tzlist* list, int32_t index) {
  const qx_tkesfunction* f = qx_kes_getfunction(list->callback);
  if (!f || f->type != QX_ENG3D_ZLISTKIND || !f->function) return;
  reinterpret_cast<qx_teng3dzlistcallback>(f->function)(list->heads[index]);
}

}  // namespace

void qx_eng3d_begin3d() {
  qx_teng3d& s = qx_eng3d_state;
  if (!qx_eng3d_isdrawable()) return;
  if (s.framedepth++ != 0) return;
  qx_hold_openframe();
  qx_profile_beginelementtime(kflush);
  s.printline = 0;
  s.passlist[0] = s.passlist[1] = s.passlist[2] = nullptr;
  if (s.bucketmax >= s.bucketmin)
    std::fill(s.buckets + s.bucketmin, s.buckets + s.bucketmax + 1, nullptr);
  s.bucketmin = 0x3FFFFFFF, s.bucketmax = -0x40000000;
  s.queued = 0;
  for (qx_tzlist* l = qx_eng3d_firstzlist(); l; l = l->next) qx_eng3d_clearzlist(l);
  checkpool(s.pointpool, "Error detected, eng3d pointglobal not empty!");
  checkpool(s.facepool, "Error detected, eng3d faceglobal not empty!");
  growpool(&s.pointpool, &s.pointoverflow, sizeof(qx_teng3dpoint), 3 * QX_ENG3D_MAXFACES);
  growpool(&s.facepool, &s.faceoverflow, sizeof(qx_teng3dface), QX_ENG3D_MAXFACES);
  qx_profile_endelementtime(kflush);
  qx_profile_beginelementtime(krender);
  s.hooks.start();
  if (s.flags & 0x200) qx_driver_render3dstaticgeombegin();
}

void qx_eng3d_insertfacezbucket(qx_teng3dface* face, int32_t key) {
  qx_teng3d& s = qx_eng3d_state;
  if (!face) return;
  if (!qx_eng3d_isdrawable()) {
    if (s.installed) release(face);
    return;
  }
  // Keys at or past far z would index past the last bucket.
  const int32_t index = std::min(std::max(key, 1) >> s.bucketshift, QX_ENG3D_NBBUCKET - 1);
  if (qx_eng3d_getsortflag(face->shader[0]) & 0x2) {
    push(&s.buckets[index], face);
    s.bucketmin = std::min(s.bucketmin, index);
    s.bucketmax = std::max(s.bucketmax, index);
    ++s.queued;
  } else if (!(s.flags & 0x100) || face->channelcount <= 1) {
    drawfull(face);
  } else {
    push(&s.passlist[0], face);
    ++s.queued;
  }
  if (s.queued >= kdrainevery) {
    qx_eng3d_update3d();
    s.queued = 0;
  }
}

void qx_eng3d_update3d() {
  qx_teng3d& s = qx_eng3d_state;
  if (!qx_eng3d_isdrawable()) return;
  if (!(s.flags & 0x40)) {
    for (qx_teng3dface* face = take(0); face;) {
      qx_teng3dface* next = face->next;
      drawfull(face);
      face = next;
    }
    return;
  }
  // Lists 1, 2, 3, then 2 again: each pass pushes at the head, so it visits
  // its faces in the reverse order of the pass before.
  if (pass(0, 1, 0) && pass(1, 2, 1) && pass(2, 1, 2)) pass(1, -1, 3);
}

void qx_eng3d_end3d() {
  qx_teng3d& s = qx_eng3d_state;
  if (!qx_eng3d_isdrawable()) {
    // Nothing queued will be drawn any more: the next install starts afresh.
    qx_hold_closeframe();
    return;
  }
  if (--s.framedepth < 0) {
    s.framedepth = 0;
    return;
  }
  if (s.framedepth > 0) return;
  qx_eng3d_update3d();
  if (s.flags & 0x200) qx_driver_render3dstaticgeomend();
  int32_t lo = s.bucketmin, hi = s.bucketmax;
  for (const qx_tzlist* l = qx_eng3d_firstzlist(); l; l = l->next)
    if (l->callback) lo = std::min(lo, l->min), hi = std::max(hi, l->max);
  for (int32_t index = hi; index >= lo; --index) {
    for (const qx_tzlist* l = qx_eng3d_firstzlist(); l; l = l->next)
      if (l->callback) callback(l, index);
    qx_teng3dface* face = s.buckets[index];
    s.buckets[index] = nullptr;
    while (face) {
      qx_teng3dface* next = face->next;
      drawfull(face);
      face = next;
    }
  }
  s.hooks.stop();
  qx_hold_closeframe();
  qx_profile_endelementtime(krender);
}

void qx_eng3d_draw3d(qx_teng3dface* face, int32_t channel) {
  if (!face || channel < 0 || channel > 3 || !qx_eng3d_isdrawable()) return;
  drawchannel(face, channel);
  qx_profile_addelementcount(kfacefans, 1);
}

qx_teng3dface* qx_eng3d_findface(const void* address) {
  const qx_tmemarray* pool = qx_eng3d_state.facepool;
  if (!pool || !address || !pool->cells) return nullptr;
  const auto at = reinterpret_cast<uintptr_t>(address), first = reinterpret_cast<uintptr_t>(pool->cells);
  const uintptr_t offset = at - first;
  if (at < first || offset / sizeof(qx_teng3dface) >= static_cast<uintptr_t>(pool->total) ||
      offset % sizeof(qx_teng3dface) != 0)
    return nullptr;
  return static_cast<qx_teng3dface*>(const_cast<void*>(address));
}

// Presenting reads the screen's own back buffer, so it goes on after a mode
// change under the install.
void qx_eng3d_flush() {
  if (qx_eng3d_state.installed) qx_eng3d_state.hooks.flush();
}

void qx_eng3d_clearscreen() {
  if (!qx_eng3d_isdrawable()) return;
  if (!(qx_eng3d_state.flags & 0x40)) qx_render_clearzbuffer();
  qx_eng3d_state.hooks.clearscreen();
}

void qx_eng3d_setbackgroundcolor(int32_t red, int32_t green, int32_t blue) {
  int32_t* c = qx_eng3d_state.backgroundcolor;
  c[0] = std::clamp(red, 0, 255), c[1] = std::clamp(green, 0, 255), c[2] = std::clamp(blue, 0, 255);
}

void qx_eng3d_getbackgroundcolor(int32_t* red, int32_t* green, int32_t* blue) {
  const int32_t* c = qx_eng3d_state.backgroundcolor;
  if (red) *red = c[0];
  if (green) *green = c[1];
  if (blue) *blue = c[2];
}
