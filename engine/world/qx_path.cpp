// qx_path: the record, PT3D chunks, keys, editing tools and the script
// bindings.
#include "qx_path.h"
#include "qx_liveset.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "qx_array.h"
#include "qx_crunch.h"
#include "qx_driver.h"
#include "qx_entitychunk.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_winbox.h"
#include "qx_world3d.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_path);
constexpr int32_t kmessagecolour = 0x8000;  // dark red (128, 0, 0) in RGB565
constexpr int32_t kkey = sizeof(qx_tquatern);
constexpr int32_t kstoredkey = 32;  // eight 32-bit words
// Sizes and offsets in the stored block use kstoredkey while the arrays use kkey; a field added to
// qx_tquatern stops the build here instead of changing the chunk layout.
static_assert(kkey == kstoredkey, "a key is stored as it is held, word for word");

// The records made here and not yet freed: the only ones a script may hand back.
QX_LIVESET(live, "qx_path")

qx_tpath* newrecord() {
  // The zeroed memory is what gives a new path its empty name, null owner and null key array. A
  // record that cannot join the live set is given back at once, so each path handed out can be
  // found by qx_path_find.
  auto* p = static_cast<qx_tpath*>(qx_mem_clearalloc(sizeof(qx_tpath), kSource, __LINE__));
  if (p && !live().add(p)) {
    qx_mem_dealloc(p, kSource, __LINE__);
    return nullptr;
  }
  return p;
}

// The array calls take the address of an untyped pointer, so that they can replace the record's
// own keys pointer.
void** cells(qx_tquatern** keys) { return reinterpret_cast<void**>(keys); }

// Null stands for both a null path and a bad index. An index equal to keycount is refused here,
// though qx_path_insertkey accepts it to append.
qx_tquatern* keyat(qx_tpath* path, int32_t index) {
  return path && index >= 0 && index < path->keycount ? &path->keys[index] : nullptr;
}

// An angle as a path keeps it: a whole number of 0..8191.
float wrapped(int32_t angle) { return static_cast<float>(angle & 0x1FFF); }

void say(const char* tag, const char* what) {
  char line[96];
  std::snprintf(line, sizeof line, "qx_path_loadchunck() error: [%s] %s", tag, what);
  qx_winbox_printcolorconsol(line, kmessagecolour);
}

// The key block of QUAT as count keys, from the bytes it holds packed with
// method pack; false (with the console line) when the block cannot stand for
// exactly that many keys. Nothing is allocated past what the block can
// unpack to.
bool readkeys(int32_t handle, int32_t limit, int32_t count, int32_t pack, qx_tpath* p) {
  // A missing block is accepted only when NQUT announced no keys. Nothing was opened on this path,
  // so nothing is closed.
  if (qx_filechunck_openread(handle, limit, "QUAT", 0) < 0) {
    if (count == 0) return true;
    say("QUAT", "not found!");
    return false;
  }
  const int64_t stored = qx_entitychunk_left(handle);
  // Worked out in 64 bits, since a damaged count times 32 can pass the 32-bit range; three keys
  // expect 96 bytes.
  const int64_t expected = int64_t{count} * kstoredkey;
  // Unpacked data must match to the byte, while packed data only has to be able to grow to the
  // expected size. These tests come before the resize, so a damaged count cannot ask for a huge
  // block.
  bool ok = count >= 0 && expected <= INT32_MAX && pack >= 0 && pack <= 5 &&
            (pack == 0 ? expected == stored : expected <= stored * qx_crunch_maxexpansion);
  std::vector<uint8_t> block;
  if (ok) {
    // The extra byte keeps the block non-empty, with a real address to pass, even for zero keys.
    block.resize(static_cast<size_t>(expected) + 1);
    ok = qx_filechunck_readdata(handle, static_cast<int32_t>(stored), static_cast<int32_t>(expected), block.data(),
                                pack) == 0;
  }
  // Closed whether or not the read went well, so that the caller's own close applies to PT3D.
  qx_filechunck_close(handle);
  if (ok && count > 0) {
    qx_array_create(&p->keycount, cells(&p->keys), kkey, count, kSource, __LINE__);
    // The array's count tells whether the allocation succeeded; the copy loop below must not run
    // without the cells.
    ok = p->keycount == count;
  }
  for (int32_t k = 0; ok && k < count; ++k) {
    const uint8_t* r = block.data() + int64_t{k} * kstoredkey;
    qx_tquatern& q = p->keys[k];
    // The word order is position, spare, then the four rotation words, and must stay the same as
    // in qx_path_savechunck.
    q.px = qx_rdf32(r), q.py = qx_rdf32(r + 4), q.pz = qx_rdf32(r + 8), q.spare = qx_rdf32(r + 12);
    q.qx = qx_rdf32(r + 16), q.qy = qx_rdf32(r + 20), q.qz = qx_rdf32(r + 24), q.qw = qx_rdf32(r + 28);
  }
  if (!ok) say("QUAT", "corrupt!");
  return ok;
}

}  // namespace

// ---- Life and files ----

qx_tpath* qx_path_new() { return newrecord(); }

void qx_path_deleteall(qx_tpath* path) {
  if (path) qx_array_free(&path->keycount, cells(&path->keys), kSource, __LINE__);
}

// The owner is told while the record still exists and is still in the live set, but after its keys
// are gone. The record leaves the set before its memory is released, so a stale handle is no
// longer found.
void qx_path_free(qx_tpath* path) {
  if (!path) return;
  qx_path_deleteall(path);
  qx_entitychunk_releaseowner(&path->owner, &path->destroy);
  live().remove(path);
  qx_mem_dealloc(path, kSource, __LINE__);
}

qx_tpath* qx_path_copy(qx_tpath* path) {
  if (!path) return nullptr;
  // Fields are copied one by one so that owner and destroy stay null: otherwise freeing both paths
  // would call the same owner's callback twice.
  qx_tpath* c = newrecord();
  if (!c) return nullptr;
  std::memcpy(c->name, path->name, sizeof c->name);
  c->speed = path->speed;
  c->counter = path->counter;
  if (path->keycount > 0) qx_array_copy(&c->keycount, cells(&c->keys), kkey, path->keycount, path->keys, kSource, __LINE__);
  return c;
}

qx_tpath* qx_path_loadchunck(int32_t handle, int32_t limit, int32_t position) {
  if (qx_filechunck_openread(handle, limit, "PT3D", position) < 0) {
    say("PT3D", "not found!");
    return nullptr;
  }
  // PACK says how the keys are packed: a chunk without it (the null path's
  // empty chunk) makes no path.
  int32_t pack = 0;
  qx_tpath* p = nullptr;
  if (qx_entitychunk_readints(handle, limit, "PACK", &pack, 1)) {
    p = newrecord();
    if (p) {
      qx_entitychunk_readname(handle, limit, "NAME", p->name);
      qx_entitychunk_readints(handle, limit, "SPED", &p->speed, 1);
      int32_t count = 0;
      qx_entitychunk_readints(handle, limit, "NQUT", &count, 1);
      if (!readkeys(handle, limit, count, pack, p)) {
        // qx_path_free can take this half-filled record because it began zeroed; it also takes it
        // out of the live set.
        qx_path_free(p);
        p = nullptr;
      }
    }
  }
  // Reached with or without a path, so the PT3D chunk opened above is closed in each case.
  qx_filechunck_close(handle);
  return p;
}

int32_t qx_path_savechunck(qx_tpath* path, int32_t handle) {
  qx_filechunck_openwrite(handle, "PT3D");
  if (path) {
    // The pack level is read once, so the PACK value written here is the very method used for the
    // QUAT block below.
    const int32_t head[2] = {QX_ENGINE_VERSION, qx_sys_getpack()};
    qx_entitychunk_writeints(handle, "VERS", &head[0], 1);
    qx_entitychunk_writeints(handle, "PACK", &head[1], 1);
    qx_entitychunk_writename(handle, "NAME", path->name);
    qx_entitychunk_writeints(handle, "SPED", &path->speed, 1);
    qx_entitychunk_writeints(handle, "NQUT", &path->keycount, 1);
    // One byte more than the keys need, so a path without keys still has a block address to write
    // from.
    std::vector<uint8_t> block(static_cast<size_t>(path->keycount) * kstoredkey + 1);
    for (int32_t k = 0; k < path->keycount; ++k) {
      uint8_t* w = block.data() + int64_t{k} * kstoredkey;
      const qx_tquatern& q = path->keys[k];
      const float words[8] = {q.px, q.py, q.pz, q.spare, q.qx, q.qy, q.qz, q.qw};
      for (int32_t i = 0; i < 8; ++i) qx_wrf32(w + 4 * i, words[i]);
    }
    qx_filechunck_openwrite(handle, "QUAT");
    qx_filechunck_writedata(handle, path->keycount * kstoredkey, block.data(), head[1]);
    qx_filechunck_close(handle);
  }
  return qx_filechunck_close(handle);
}

qx_tpath* qx_path_load(const char* name) { return qx_filechunck_loadfile(name, qx_path_loadchunck); }

int32_t qx_path_save(qx_tpath* path, const char* name) {
  return qx_entitychunk_save(path, name, qx_path_savechunck, "qx_path_save");
}

char* qx_path_getname(qx_tpath* path) { return path ? path->name : nullptr; }

void qx_path_setname(qx_tpath* path, const char* name) {
  if (path) qx_entitychunk_setname(path->name, name);
}

// ---- Keys ----

int32_t qx_path_getnbkey(qx_tpath* path) { return path ? path->keycount : 0; }

void qx_path_insertkey(qx_tpath* path, int32_t index) {
  // An index equal to keycount appends; a larger one would leave a gap and is ignored.
  if (!path || index < 0 || index > path->keycount) return;
  auto* q = static_cast<qx_tquatern*>(qx_array_insertcell(&path->keycount, cells(&path->keys), kkey, index, kSource, __LINE__));
  if (q) *q = {};
}

void qx_path_deletekey(qx_tpath* path, int32_t index) {
  if (keyat(path, index)) qx_array_deletecell(&path->keycount, cells(&path->keys), kkey, index, kSource, __LINE__);
}

void qx_path_getkey(qx_tpath* path, int32_t index, float* x, float* y, float* z, int32_t* ax, int32_t* ay,
                    int32_t* az) {
  const qx_tquatern* q = keyat(path, index);
  if (x) *x = q ? q->px : 0.0f;
  if (y) *y = q ? q->py : 0.0f;
  if (z) *z = q ? q->pz : 0.0f;
  // Each output pointer may be null, so a caller can ask for only the parts it wants.
  if (ax) *ax = q ? qx_ftoi(q->qx) : 0;
  if (ay) *ay = q ? qx_ftoi(q->qy) : 0;
  if (az) *az = q ? qx_ftoi(q->qz) : 0;
}

void qx_path_setkey(qx_tpath* path, int32_t index, float x, float y, float z, int32_t ax, int32_t ay, int32_t az) {
  qx_tquatern* q = keyat(path, index);
  if (!q) return;
  q->px = x, q->py = y, q->pz = z;
  // The spare and qw words keep what they held.
  q->qx = wrapped(ax), q->qy = wrapped(ay), q->qz = wrapped(az);
}

int32_t qx_path_getanimationspeed(qx_tpath* path) { return path ? path->speed : 0; }

void qx_path_setanimationspeed(qx_tpath* path, int32_t speed) {
  if (path) path->speed = speed;
}

int32_t qx_path_getcount(qx_tpath* path) { return path ? path->counter : 0; }

void qx_path_setcount(qx_tpath* path, int32_t counter) {
  if (path) path->counter = counter;
}

// With 5 keys at speed 32768, a loop lasts 5 * 65536 / 32768 = 10 counter units, and a single run
// over its 4 segments lasts 8.
int32_t qx_path_getmaxcount(qx_tpath* path, int32_t loop) {
  if (!path || path->speed == 0) return 0;
  const uint32_t keys = static_cast<uint32_t>(loop ? path->keycount : path->keycount - 1);
  return static_cast<int32_t>(keys * 65536u / static_cast<uint32_t>(path->speed));
}

void qx_path_getcurrentkey(qx_tpath* path, float* x, float* y, float* z, int32_t* ax, int32_t* ay, int32_t* az) {
  // A path without keys has no key to be at: zeros, never a division by
  // the empty count.
  qx_tquatern out{};
  if (path && path->keycount > 0) {
    // The upper 16 bits of the product choose the key and the next 8 bits the fraction. Speed
    // 32768 and counter 3 give 98304: key 1, fraction 128 / 256, halfway to the next key. The
    // product is unsigned, so it wraps at 32 bits.
    const uint32_t t = static_cast<uint32_t>(path->counter) * static_cast<uint32_t>(path->speed);
    const uint32_t n = static_cast<uint32_t>(path->keycount);
    const uint32_t k = (t >> 16) % n;
    // The last key is followed by key 0, which closes the loop.
    const uint32_t next = k + 1 < n ? k + 1 : 0;
    const float f = static_cast<float>((t >> 8) & 0xFF) / 256.0f;
    // The interpolation pairs the angles of its keys in place: it works on
    // copies, so reading the current key never changes the path.
    qx_tquatern a = path->keys[k], b = path->keys[next];
    qx_eng3d_interpolquaternposang(&a, &b, &out, f);
  }
  if (x) *x = out.px;
  if (y) *y = out.py;
  if (z) *z = out.pz;
  // The pairing of the shorter arc may take an angle past a turn (300 and
  // 8000 are paired as 8492 and 8000): the answer is brought back into
  // 0..8191, so a key is read as it was set.
  if (ax) *ax = qx_ftoi(out.qx) & 0x1FFF;
  if (ay) *ay = qx_ftoi(out.qy) & 0x1FFF;
  if (az) *az = qx_ftoi(out.qz) & 0x1FFF;
}

// ---- Editing ----

void qx_path_importscn3d(qx_tpath* path, qx_tscn3d* scene) {
  if (!path || !scene) return;
  qx_path_deleteall(path);
  if (scene->camerakeycount > 0 && scene->camerakeys)
    qx_array_copy(&path->keycount, cells(&path->keys), kkey, scene->camerakeycount, scene->camerakeys, kSource,
                  __LINE__);
  // Scene angles are truncated and masked here because they were copied in bulk, without passing
  // through qx_path_setkey.
  for (int32_t k = 0; k < path->keycount; ++k) {
    qx_tquatern& q = path->keys[k];
    q.qx = wrapped(qx_ftoi(q.qx)), q.qy = wrapped(qx_ftoi(q.qy)), q.qz = wrapped(qx_ftoi(q.qz));
  }
}

void qx_path_move(qx_tpath* path, float dx, float dy, float dz) {
  if (!path) return;
  for (int32_t k = 0; k < path->keycount; ++k) {
    path->keys[k].px += dx;
    path->keys[k].py += dy;
    path->keys[k].pz += dz;
  }
}

void qx_path_tessellate(qx_tpath* path, float distance) {
  if (!path) return;
  int32_t i = 0;
  while (i < path->keycount - 1) {
    // Held by value, because the insertion below shifts the cells from i + 1 onwards.
    const qx_tquatern a = path->keys[i], b = path->keys[i + 1];
    const float dx = b.px - a.px, dy = b.py - a.py, dz = b.pz - a.pz;
    const float length = qx_driver_sqrt(dx * dx + dy * dy + dz * dz);
    // Written as a negation so that a length that is not a number also skips the segment. With
    // distance 40, a segment of 100 is split (50 >= 40) and one of 70 is not (35 < 40).
    if (!(length * 0.5f >= distance)) {
      ++i;
      continue;
    }
    const int32_t before = path->keycount;
    qx_path_insertkey(path, i + 1);
    // An unchanged count means no cell was added; going on would overwrite key b with the
    // midpoint.
    if (path->keycount == before) return;
    // Angles are averaged plainly, without going round the circle.
    qx_path_setkey(path, i + 1, (a.px + b.px) * 0.5f, (a.py + b.py) * 0.5f, (a.pz + b.pz) * 0.5f,
                   qx_ftoi((a.qx + b.qx) * 0.5f), qx_ftoi((a.qy + b.qy) * 0.5f), qx_ftoi((a.qz + b.qz) * 0.5f));
    // Steps over the new key to b, now at i + 2, which leaves both halves alone.
    i += 2;
  }
}

void qx_path_recaletofloor(qx_tpath* path, qx_tworld3d* world, float, int32_t collisionid) {
  if (!path || !world) return;
  for (int32_t k = 0; k < path->keycount; ++k) {
    qx_tquatern& q = path->keys[k];
    // x, y and z go in as the end of the move, 32768 below the key, and y is used afterwards as
    // the stopping height. A key at y 100 is tested from 50 down to 32868.
    float x = q.px, y = q.py + 32768.0f, z = q.pz, nx = 0.0f, ny = 0.0f, nz = 0.0f;
    if (qx_world3d_testcol3dcylinder(world, collisionid, q.px, q.py - 50.0f, q.pz, 1.0f, &x, &y, &z, &nx, &ny, &nz))
      q.py = y;
  }
}

float qx_path_getdistancefrompoint(qx_tpath* path, float* x, float* y, float* z, int32_t* segment) {
  if (segment) *segment = 0;
  if (!path || path->keycount < 2 || !x || !y || !z) return 0.0f;
  float best = 0.0f, bx = *x, by = *y, bz = *z;
  int32_t kept = 0;
  // Only segments between consecutive keys are measured; the stretch from the last key back to the
  // first is not.
  for (int32_t i = 0; i + 1 < path->keycount; ++i) {
    const qx_tquatern& a = path->keys[i];
    const qx_tquatern& b = path->keys[i + 1];
    float px = *x, py = *y, pz = *z;
    qx_eng3d_projectpointtosegment(&px, &py, &pz, a.px, a.py, a.pz, b.px, b.py, b.pz);
    const float dx = px - *x, dy = py - *y, dz = pz - *z;
    const float d = qx_driver_fastsqrt(dx * dx + dy * dy + dz * dz);
    // The first segment is taken unconditionally, since best starts at 0 and no distance would
    // beat it. The strict comparison keeps the earlier segment on a tie.
    if (i == 0 || d < best) {
      best = d, bx = px, by = py, bz = pz;
      kept = i;
    }
  }
  *x = bx, *y = by, *z = bz;
  if (segment) *segment = kept;
  return best;
}

void* qx_path_getparentclass(qx_tpath* path) { return path ? path->owner : nullptr; }

void qx_path_setparentclass(qx_tpath* path, void* owner, qx_tdestroycallback destroy) {
  if (!path) return;
  // The former owner is replaced without its callback being called.
  path->owner = owner;
  path->destroy = destroy;
}

// Membership in the live set decides, so an address inside a record, such as that of its speed
// field, gives null.
qx_tpath* qx_path_find(const void* address) {
  auto* p = static_cast<const qx_tpath*>(address);
  return address && live().has(p) ? const_cast<qx_tpath*>(p) : nullptr;
}

// ---- Script operations ----

int32_t qx_path_ginstall(qx_tkesclass* c) {
  // The list in qx_path.h is the single place where a script operation is added, and its order is
  // the order of registration.
  QX_KES_BIND(c, QX_PATH_GFUNCS);
  return 0;
}
