// qx_scn3d: the scene record, its lifecycle, accessors, material slots,
// object array, bounding volumes, box and sphere, the status print, and the
// script bindings of the whole module (their null reports name this file).
#include "qx_scn3d.h"

#include <cstdio>
#include <cstring>

#include "qx_array.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_field.h"
#include "qx_kesbind.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_obj3d.h"
#include "qx_profile.h"
#include "qx_scn3dwork.h"
#include "qx_str.h"
#include "qx_unwind.h"
#include "qx_winbox.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_scn3d);
// Cell size in bytes for qx_array calls on the materials array.
constexpr int32_t kslot = static_cast<int32_t>(sizeof(qx_tmaterial3d));

// A track position: (speed x count) as an unsigned 32-bit product, >> 16.
int32_t trackcount(const qx_tscn3d* s, int32_t speed) {
  // Unsigned arithmetic keeps an overflowing product defined: it wraps at 32 bits, and the shift
  // then leaves 0 to 65535. Speed 32768 with count 10 gives 327680 >> 16 = 5.
  return static_cast<int32_t>((static_cast<uint32_t>(speed) * static_cast<uint32_t>(s->count)) >> 16);
}

// The inverse of trackcount: finds the count that puts a track of this speed at v.
void settrackcount(qx_tscn3d* s, int32_t speed, int32_t v) {
  // Speed 0 would divide by zero, so the count becomes 0 instead. Speed 32768 and v 5 give 327680
  // / 32768 = 10, which trackcount turns back into 5. The shift keeps only the low 16 bits of v.
  s->count = speed ? static_cast<int32_t>((static_cast<uint32_t>(v) << 16) / static_cast<uint32_t>(speed)) : 0;
}

// Hands the slot's owner to its destroy callback, at most once per owner. A slot without an owner
// is left alone, so calling this again on the same slot does nothing.
void releaseslot(qx_tmaterial3d* m) {
  if (!m->owner) return;
  void* owner = m->owner;
  qx_tdestroycallback destroy = m->destroy;
  // Both fields are cleared before the callback runs, so a callback that comes back to this slot
  // finds no owner and cannot destroy it twice.
  m->owner = nullptr;
  m->destroy = nullptr;
  if (destroy) destroy(owner);
}

// Frees slot index and moves every face material index above it down.
void removeslot(qx_tscn3d* s, int32_t index) {
  // The bitmap goes first, while index still names this slot; after the cell is deleted the same
  // index names the slot that followed it.
  qx_scn3dwork_freeslotbitmap(s, s->materials[index].bitmap);
  qx_array_deletecell(&s->materialcount, qx_obj3d_cells(&s->materials), kslot, index, kSource, __LINE__);
  for (int32_t i = 0; i < s->objectcount; ++i) {
    qx_tobj3d* o = s->objects[i];
    for (int32_t f = 0; f < o->facecount; ++f)
      for (int32_t c = 0; c < 4; ++c) {
        int32_t& m = o->faces[f].material[c];
        // Faces that used the removed slot itself step down too, and 0 is the floor. With index 2
        // removed, 3 becomes 2, 2 becomes 1 and 1 stays; with index 0 removed, 0 stays 0. All four
        // entries are adjusted, whatever the face's channelcount.
        if (m >= index) m = m - 1 < 0 ? 0 : m - 1;
      }
  }
}

// Looks at all four material entries of a face, not only those below channelcount. Entries that
// were given no material hold 0, so slot 0 counts as used as long as any such face exists.
bool slotused(const qx_tscn3d* s, int32_t index) {
  for (int32_t i = 0; i < s->objectcount; ++i) {
    const qx_tobj3d* o = s->objects[i];
    for (int32_t f = 0; f < o->facecount; ++f)
      for (int32_t c = 0; c < 4; ++c)
        if (o->faces[f].material[c] == index) return true;
  }
  return false;
}

// Keeps the low eight bits and does not clamp: 255 stays 255, but 300 becomes 44.
uint8_t lowbyte(float v) { return static_cast<uint8_t>(qx_ftoi(v)); }

// Writes the staged polygon into the cells of an object that exist already.
void fillstaged(qx_tobj3d* ob, int32_t face, int32_t p, int32_t c, const qx_scn3dfacelook& look) {
  // Faces and corners are indexed by cell, but points are plain floats, three to a point, hence 3
  // * p. The corners and points must already have room for as many cells as there are staged
  // points.
  qx_scn3dwork_fillstaged(&ob->faces[face], &ob->corners[c], &ob->points[3 * p], p, c, look);
}

// One channel's arrays of a face from the primitives: channel 0 gets the
// given values, the others zeros.
struct onechannel {
  int32_t material[4] = {}, a[4] = {}, r[4] = {}, g[4] = {}, b[4] = {}, shader[4] = {};
  onechannel(int32_t m, int32_t sh, int32_t aa, int32_t rr, int32_t gg, int32_t bb) {
    material[0] = m, shader[0] = sh, a[0] = aa, r[0] = rr, g[0] = gg, b[0] = bb;
  }
  // The caller stages the polygon first; this adds it to object o as a face with one channel.
  void insert(qx_tscn3d* s, int32_t o, int32_t doublesided) const {
    qx_scn3d_insertobj3dface(s, o, 1, material, a, r, g, b, shader, doublesided);
  }
  // The look points into this object's own arrays, so the onechannel must outlive every use of it.
  qx_scn3dfacelook look() const { return {1, material, {a, r, g, b}, shader, 0}; }
};

// Appends a corner to the polygon staged in qx_eng3d_state, from which the face functions read.
// Each new face has to start with qx_eng3d_resetrenderface.
void stage(float x, float y, float z) { qx_eng3d_insertrenderface3d(x, y, z, 0.0f, 0.0f, 0.0f, nullptr, nullptr); }

// Takes 64 bits because the status print passes totals summed over all objects. The label and
// number share 64 bytes; a longer text is cut.
void printnumber(const char* label, int64_t value) {
  char line[64];
  std::snprintf(line, sizeof line, "%s%lld", label, static_cast<long long>(value));
  qx_winbox_printconsol(line);
  qx_winbox_showconsol(-1, -1);
}

}  // namespace

// Turns the polygon staged in qx_eng3d_state into one face, its corners and its points. The three
// pointers name the first cells to write, while p and first are the indexes of those point and
// corner cells in the object's arrays. Whatever the cells held before is overwritten.
void qx_scn3dwork_fillstaged(qx_tobj3dface* f, qx_tobj3dcorner* corner, float* point, int32_t p, int32_t first,
                             const qx_scn3dfacelook& look) {
  const qx_teng3d& e = qx_eng3d_state;
  const int32_t n = e.staged;
  for (int32_t k = 0; k < n; ++k)
    point[3 * k] = e.staging[k].x, point[3 * k + 1] = e.staging[k].y, point[3 * k + 2] = e.staging[k].w;
  *f = {};
  f->flags = look.doublesided ? 1u : 0u;
  for (int32_t q = 0; q < 4; ++q) {
    // The outer index q is the channel and k the component, in the order a, r, g, b that
    // onechannel uses. A null array gives zeros, and each value is cut to its low byte.
    for (int32_t k = 0; k < 4; ++k) f->colour[q][k] = look.bytes[k] ? static_cast<uint8_t>(look.bytes[k][q]) : 0;
    f->shader[q] = look.shader ? static_cast<uint8_t>(look.shader[q]) : 0;
    f->material[q] = look.material ? look.material[q] : 0;
  }
  // Per-channel loops index four-entry arrays: more channels are four.
  f->channelcount = static_cast<uint16_t>(look.channels > 4 ? 4 : look.channels < 0 ? 0 : look.channels);
  f->cornercount = static_cast<uint16_t>(n);
  // An index rather than a pointer, so it still holds when the corner array moves as it grows.
  f->first = first;
  for (int32_t k = 0; k < n; ++k) {
    const qx_teng3dpoint& v = e.staging[k];
    corner[k] = {};
    // Each corner gets a point of its own, even where faces touch; sharing points is left to a
    // later weld.
    corner[k].point = p + k;
    // The sizes are those of the corner's arrays, so the staged u and v must hold at least as
    // much.
    std::memcpy(corner[k].u, v.u, sizeof corner[k].u);
    std::memcpy(corner[k].v, v.v, sizeof corner[k].v);
    // The staged colour goes into both sets, sr, sg, sb and r, g, b, which therefore start out
    // equal.
    corner[k].sr = corner[k].r = lowbyte(v.r);
    corner[k].sg = corner[k].g = lowbyte(v.g);
    corner[k].sb = corner[k].b = lowbyte(v.b);
  }
}

// ---- Lifecycle ----

qx_tscn3d* qx_scn3d_new() {
  // A scene scripts could not be handed (the live set could not grow, or a
  // shortage unwound through its growth) is not made at all.
  qx_townedblock<qx_tscn3d> s(static_cast<qx_tscn3d*>(qx_mem_clearalloc(sizeof(qx_tscn3d), kSource, __LINE__)));
  // The block stays with s until the live set has taken the scene, so the early return gives the
  // memory back.
  if (!s || !qx_scn3dlive_add(s.get())) return nullptr;
  return s.release();
}

// Frees the scene with everything it owns: material slots, bitmaps, objects, camera keys, field
// and owner. A null scene is ignored.
void qx_scn3d_free(qx_tscn3d* scene) {
  if (!scene) return;
  // Scripts lose the scene and its objects before anything of it is freed.
  qx_scn3dlive_remove(scene);
  qx_array_free(&scene->rootcount, qx_obj3d_cells(&scene->roots), kSource, __LINE__);
  for (int32_t i = 0; i < scene->materialcount; ++i) {
    // The owner is released while the slot still has its bitmap, and the materials array goes only
    // after every slot has been emptied.
    releaseslot(&scene->materials[i]);
    qx_scn3dwork_freeslotbitmap(scene, scene->materials[i].bitmap);
  }
  qx_array_free(&scene->materialcount, qx_obj3d_cells(&scene->materials), kSource, __LINE__);
  for (int32_t i = 0; i < scene->objectcount; ++i) qx_obj3d_destroy(scene->objects[i]);
  qx_array_free(&scene->objectcount, qx_obj3d_cells(&scene->objects), kSource, __LINE__);
  qx_array_free(&scene->camerakeycount, qx_obj3d_cells(&scene->camerakeys), kSource, __LINE__);
  qx_field_free(scene->field);
  // The owner's callback runs after the scene's contents are gone and receives only the owner, so
  // it must not reach back into the scene. Without a callback the owner is left as it is.
  if (scene->owner && scene->ownerdestroy) scene->ownerdestroy(scene->owner);
  qx_mem_dealloc(scene, kSource, __LINE__);
}

// ---- Accessors ----

char* qx_scn3d_getname(qx_tscn3d* scene) { return scene->name; }

// Cuts the name to fit with its terminator and fills the rest with zeros; null gives an empty
// name. Going through a separate buffer lets a caller pass the scene's own name, or a part of it,
// without overlapping copies.
void qx_scn3d_setname(qx_tscn3d* scene, const char* name) {
  char buffer[sizeof scene->name] = {};
  if (name) std::memcpy(buffer, name, strnlen(name, sizeof buffer - 1));
  std::memcpy(scene->name, buffer, sizeof buffer);
}

int32_t qx_scn3d_getflag(qx_tscn3d* scene) { return static_cast<int32_t>(scene->flags); }
void qx_scn3d_setflag(qx_tscn3d* scene, int32_t flags) { scene->flags = static_cast<uint32_t>(flags); }
qx_tfield* qx_scn3d_getfield(qx_tscn3d* scene) { return scene->field; }
// The scene takes the field over and qx_scn3d_free frees it. The previous pointer is only
// overwritten, so a caller who still needs it must read it first.
void qx_scn3d_setfield(qx_tscn3d* scene, qx_tfield* field) { scene->field = field; }
void* qx_scn3d_getparentclass(qx_tscn3d* scene) { return scene->owner; }

// The callback runs when the scene is freed, not when another owner is set here.
void qx_scn3d_setparentclass(qx_tscn3d* scene, void* owner, qx_tdestroycallback destroy) {
  scene->owner = owner;
  scene->ownerdestroy = destroy;
}

qx_tmatrix* qx_scn3d_getmatrix1(qx_tscn3d* scene) { return &scene->matrix1; }
qx_tmatrix* qx_scn3d_getmatrix2(qx_tscn3d* scene) { return &scene->matrix2; }
int32_t qx_scn3d_getcameraspeed(qx_tscn3d* scene) { return scene->cameraspeed; }
void qx_scn3d_setcameraspeed(qx_tscn3d* scene, int32_t speed) { scene->cameraspeed = speed; }
int32_t qx_scn3d_getquaternspeed(qx_tscn3d* scene) { return scene->quaternspeed; }
void qx_scn3d_setquaternspeed(qx_tscn3d* scene, int32_t speed) { scene->quaternspeed = speed; }
int32_t qx_scn3d_getmorphspeed(qx_tscn3d* scene) { return scene->morphspeed; }
void qx_scn3d_setmorphspeed(qx_tscn3d* scene, int32_t speed) { scene->morphspeed = speed; }
int32_t qx_scn3d_getnbmaxanim(qx_tscn3d* scene) { return scene->maxanim; }
int32_t qx_scn3d_getcount(qx_tscn3d* scene) { return scene->count; }
void qx_scn3d_setcount(qx_tscn3d* scene, int32_t count) { scene->count = count; }

void qx_scn3d_addcount(qx_tscn3d* scene, int32_t add) {
  // Added as unsigned so that a running count wraps instead of overflowing a signed integer:
  // 2147483647 plus 1 becomes -2147483648.
  scene->count = static_cast<int32_t>(static_cast<uint32_t>(scene->count) + static_cast<uint32_t>(add));
}

// The three track positions are not stored; each is worked out from the one shared count and the
// track's own speed.
int32_t qx_scn3d_getcameracount(qx_tscn3d* scene) { return trackcount(scene, scene->cameraspeed); }
int32_t qx_scn3d_getquaterncount(qx_tscn3d* scene) { return trackcount(scene, scene->quaternspeed); }
int32_t qx_scn3d_getmorphcount(qx_tscn3d* scene) { return trackcount(scene, scene->morphspeed); }
// Setting one track moves the shared count, and with it the other two. With camera speed 32768 and
// quaternion speed 65536, setting the camera to 5 makes the count 10, and the quaternion track
// then reads 10.
void qx_scn3d_setcameracount(qx_tscn3d* scene, int32_t v) { settrackcount(scene, scene->cameraspeed, v); }
void qx_scn3d_setquaterncount(qx_tscn3d* scene, int32_t v) { settrackcount(scene, scene->quaternspeed, v); }
void qx_scn3d_setmorphcount(qx_tscn3d* scene, int32_t v) { settrackcount(scene, scene->morphspeed, v); }

void qx_scn3d_getcamera(qx_tscn3d* scene, float* x, float* y, float* z) {
  const float p[3] = {scene->camerax, scene->cameray, scene->cameraz};
  qx_obj3d_put3(p, x, y, z);
}

// Builds the nine entries of a rotation from three angles, 8192 units to a full turn. Zero angles
// do not give the identity but the diagonal -1, 1, -1, which is half a turn about y.
void qx_scn3d_cameramatrix(int32_t ax, int32_t ay, int32_t az, qx_tmatrix* m) {
  const float cx = qx_eng3d_getfcos(ax), sx = qx_eng3d_getfsin(ax);
  const float cy = qx_eng3d_getfcos(ay), sy = qx_eng3d_getfsin(ay);
  const float cz = qx_eng3d_getfcos(az), sz = qx_eng3d_getfsin(az);
  float* r = m->m;
  r[0] = -cy * cz, r[1] = sz, r[2] = -sy * cz;
  r[3] = sx * sy + sz * cy * cx, r[4] = cx * cz, r[5] = sz * sy * cx - sx * cy;
  r[6] = cx * sy - cy * sz * sx, r[7] = -cz * sx, r[8] = -cy * cx - sz * sy * sx;
}

void qx_scn3d_setcamera(qx_tscn3d* scene, float x, float y, float z, int32_t ax, int32_t ay, int32_t az) {
  // Brings each angle into one turn, 0 to 8191, negative ones included: 8192 becomes 0 and -1
  // becomes 8191. The matrix, the driver and the profile text all get these wrapped values.
  ax &= 0x1FFF, ay &= 0x1FFF, az &= 0x1FFF;
  scene->camerax = x, scene->cameray = y, scene->cameraz = z;
  qx_scn3d_cameramatrix(ax, ay, az, &scene->matrix1);
  if (qx_eng3d_getflag() & 0x200) qx_driver_render3dsetstaticcamera(x, y, z, ax, ay, az);
  char text[128];
  std::snprintf(text, sizeof text, "px=%d py=%d pz=%d", qx_ftoi(x), qx_ftoi(y), qx_ftoi(z));
  qx_profile_setelementstring(18, text);
  std::snprintf(text, sizeof text, "ax=%d ay=%d az=%d", ax, ay, az);
  qx_profile_setelementstring(19, text);
}

// ---- Objects ----

int32_t qx_scn3d_getnbobj3d(qx_tscn3d* scene) { return scene ? scene->objectcount : 0; }

qx_tobj3d* qx_scn3d_getindexedobj3d(qx_tscn3d* scene, int32_t index) {
  return scene && index >= 0 && index < scene->objectcount ? scene->objects[index] : nullptr;
}

// Appends an object and lists it as a root. Nothing is returned: a caller compares objectcount
// before and after, as qx_scn3d_createbox does.
void qx_scn3d_insertobj3d(qx_tscn3d* scene, const char* name, float x, float y, float z) {
  if (!scene) return;
  // Held here until the array has a cell for it, so a failed insert does not lose the block.
  qx_townedblock<qx_tobj3d> held(static_cast<qx_tobj3d*>(qx_mem_clearalloc(sizeof(qx_tobj3d), kSource, __LINE__)));
  if (!held) return;
  auto** cell = static_cast<qx_tobj3d**>(qx_array_insertcellend(
      &scene->objectcount, qx_obj3d_cells(&scene->objects), sizeof(qx_tobj3d*), kSource, __LINE__));
  if (!cell) return;
  qx_tobj3d* o = *cell = held.release();
  const int32_t index = scene->objectcount - 1;
  // The cleared memory would leave 0, which is also the index of the first object.
  o->parent = -1;
  // An object that cannot be a root as well is taken out again: callers
  // tell success by the count.
  qx_tonunwind drop([&] { qx_scn3d_deleteobj3d(scene, index); });
  qx_obj3d_setname(o, name);
  o->x = x, o->y = y, o->z = z;
  // The owned count is read again on each round, so the walk stops once nothing is owned and costs
  // nothing when nothing was.
  for (int32_t i = 0; qx_obj3d_getnbowned() > 0 && i < scene->objectcount; ++i) qx_obj3d_releaseowner(scene->objects[i]);
  qx_obj3d_makepointer(o, scene);
  auto* root = static_cast<int32_t*>(qx_array_insertcellend(&scene->rootcount, qx_obj3d_cells(&scene->roots),
                                                            sizeof(int32_t), kSource, __LINE__));
  // A null cell is an ordinary return that the unwind guard does not act on, so the object is
  // taken out by hand here.
  if (root) *root = index;
  else qx_scn3d_deleteobj3d(scene, index);
}

// Adds the staged polygon to object o as a new face with its own corners and points. The result is
// 0 in every case, so it says nothing about success; fewer than three staged points or a bad
// object index add nothing.
int32_t qx_scn3d_insertobj3dface(qx_tscn3d* scene, int32_t o, int32_t channels, const int32_t* material,
                                 const int32_t* c0, const int32_t* c1, const int32_t* c2, const int32_t* c3,
                                 const int32_t* shader, int32_t doublesided) {
  const int32_t n = qx_eng3d_state.staged;
  if (!scene || n < 3 || o < 0 || o >= scene->objectcount) return 0;
  qx_tobj3d* ob = scene->objects[o];
  qx_obj3d_dropoctree(ob);
  // Read before the insert raises the count: with 10 points and 4 staged, the new ones are 10 to
  // 13.
  const int32_t firstpoint = ob->pointcount;
  if (!qx_array_insertblock(&ob->pointcount, qx_obj3d_cells(&ob->points), 12, firstpoint, n, kSource, __LINE__))
    return 0;
  if (qx_array_insertcellend(&ob->facecount, qx_obj3d_cells(&ob->faces), sizeof(qx_tobj3dface), kSource, __LINE__)) {
    const int32_t firstcorner = ob->cornercount;
    if (!qx_array_insertblock(&ob->cornercount, qx_obj3d_cells(&ob->corners), sizeof(qx_tobj3dcorner), firstcorner, n,
                              kSource, __LINE__)) {
      // The new face cell has not been filled yet and has no corners to refer to, so it must not
      // stay in the array.
      qx_array_deletecellend(&ob->facecount, qx_obj3d_cells(&ob->faces), sizeof(qx_tobj3dface), kSource, __LINE__);
    } else {
      const qx_scn3dfacelook look{channels, material, {c0, c1, c2, c3}, shader, doublesided};
      fillstaged(ob, ob->facecount - 1, firstpoint, firstcorner, look);
    }
  }
  qx_obj3d_makepointer(ob, scene);
  return 0;
}

int32_t qx_scn3d_insertobj3dsimpleface(qx_tscn3d* scene, int32_t o, int32_t material, int32_t a, int32_t r,
                                       int32_t g, int32_t b, int32_t shader, int32_t doublesided) {
  // The temporary lives until the end of the statement, so its arrays stay valid for the whole
  // insert.
  onechannel(material, shader, a, r, g, b).insert(scene, o, doublesided);
  return 0;
}

// ---- Material slots ----

int32_t qx_scn3d_getnbmaterial3d(qx_tscn3d* scene) { return scene ? scene->materialcount : 0; }

qx_tmaterial3d* qx_scn3d_getindexedmaterial3d(qx_tscn3d* scene, int32_t index) {
  return scene && index >= 0 && index < scene->materialcount ? &scene->materials[index] : nullptr;
}

// Matches the name of the slot's bitmap, as slots are not compared by any name of their own. Slots
// without a bitmap are passed over and the first match wins.
qx_tmaterial3d* qx_scn3d_getnamedmaterial3d(qx_tscn3d* scene, const char* name) {
  if (!scene || !name) return nullptr;
  for (int32_t i = 0; i < scene->materialcount; ++i) {
    qx_tbitmap* b = scene->materials[i].bitmap;
    if (b && qx_str_cmpcase(qx_bitmap_getname(b), name) == 0) return &scene->materials[i];
  }
  return nullptr;
}

// Answers 0 both for the first slot and for a material that is not in the scene, so a caller who
// must tell them apart has to compare the address of slot 0.
int32_t qx_scn3d_getmaterial3dindex(qx_tscn3d* scene, qx_tmaterial3d* material) {
  if (!scene || !material) return 0;
  for (int32_t i = 0; i < scene->materialcount; ++i)
    if (&scene->materials[i] == material) return i;
  return 0;
}

void qx_scn3d_releasematerialowners(qx_tscn3d* scene) {
  for (int32_t i = 0; scene && i < scene->materialcount; ++i) releaseslot(&scene->materials[i]);
}

// Takes the bitmap over in every case: a bad scene or index frees it, so the caller must not use
// it after such a call.
void qx_scn3d_replacematerial3d(qx_tscn3d* scene, qx_tbitmap* bitmap, int32_t index) {
  if (!bitmap) return;
  if (!scene || index < 0 || index >= scene->materialcount) {
    qx_bitmap_free(bitmap);
    return;
  }
  qx_tmaterial3d& m = scene->materials[index];
  // Setting the bitmap the slot already has must not free it, or the slot would be left with a
  // dead pointer.
  if (m.bitmap != bitmap) qx_scn3dwork_freeslotbitmap(scene, m.bitmap);
  m.bitmap = bitmap;
  qx_material3d_checkbitmap(bitmap);
}

void qx_scn3d_deletematerial3d(qx_tscn3d* scene, int32_t index) {
  if (!scene || index < 0 || index >= scene->materialcount) return;
  // All owners are released, not just this slot's, because the deletion moves the slots above
  // index into other cells.
  qx_scn3d_releasematerialowners(scene);
  removeslot(scene, index);
}

// Removes the slots no face uses, except those whose animation is 4. Owners of all slots are
// released first, even if no slot turns out to be removable. Each test walks the faces of every
// object until it finds a use.
int32_t qx_scn3d_purgematerial3d(qx_tscn3d* scene) {
  if (!scene || scene->materialcount == 0) return 0;
  qx_scn3d_releasematerialowners(scene);
  for (int32_t i = 0; i < scene->materialcount;) {
    if (scene->materials[i].animation == 4 || slotused(scene, i))
      ++i;
    else
      removeslot(scene, i);
  }
  return 0;
}

// ---- Geometry ----

void qx_scn3d_calculatebox(qx_tscn3d* scene, float* minx, float* maxx, float* miny, float* maxy, float* minz,
                           float* maxz) {
  // These zeros are the answer when the scene is null or has no visible object.
  float lo[3] = {}, hi[3] = {};
  bool first = true;
  for (int32_t i = 0; scene && i < scene->objectcount; ++i) {
    const qx_tobj3d* o = scene->objects[i];
    if (o->flags & QX_OBJ3D_HIDDEN) continue;
    // Each object counts as a ball around its centre. Position 10, centre offset 2 and radius 3
    // reach from 9 to 15 on that axis.
    const float c[3] = {o->x + o->centre[0], o->y + o->centre[1], o->z + o->centre[2]};
    for (int32_t k = 0; k < 3; ++k) {
      // The first visible object sets the start; growing from the zeros above would pull the
      // origin into every box.
      if (first) lo[k] = hi[k] = c[k];
      if (c[k] - o->radius < lo[k]) lo[k] = c[k] - o->radius;
      if (c[k] + o->radius > hi[k]) hi[k] = c[k] + o->radius;
    }
    first = false;
  }
  qx_obj3d_putbox(lo, hi, minx, maxx, miny, maxy, minz, maxz);
}

// The sphere passes through the corners of the box: its centre is the middle and its radius half
// the diagonal. A box of 2 by 4 by 4 gives half the root of 36, which is 3. It can be wider than
// the objects need.
void qx_scn3d_calculatesphere(qx_tscn3d* scene, float* x, float* y, float* z, float* radius) {
  float lo[3], hi[3];
  qx_scn3d_calculatebox(scene, &lo[0], &hi[0], &lo[1], &hi[1], &lo[2], &hi[2]);
  const float d[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
  if (x) *x = (lo[0] + hi[0]) / 2.0f;
  if (y) *y = (lo[1] + hi[1]) / 2.0f;
  if (z) *z = (lo[2] + hi[2]) / 2.0f;
  if (radius) *radius = 0.5f * qx_driver_sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The sizes are half extents: sx 5 makes a box 10 wide, centred on the object's position.
void qx_scn3d_createbox(qx_tscn3d* scene, const char* name, float x, float y, float z, float sx, float sy, float sz,
                        int32_t material, int32_t shader, int32_t a, int32_t r, int32_t g, int32_t b) {
  if (!scene) return;
  const int32_t o = scene->objectcount;
  qx_scn3d_insertobj3d(scene, name, x, y, z);
  // An unchanged count means the insert failed, and index o names no object.
  if (scene->objectcount != o + 1) return;
  const float X = sx, Y = sy, Z = sz;
  // With positive sizes, the corners of each face run so that the cross product of its first two
  // edges points outward. Keep that order when editing, or the face turns inside out.
  const float faces[6][4][3] = {
      {{X, Y, Z}, {-X, Y, Z}, {-X, -Y, Z}, {X, -Y, Z}},     {{X, Y, -Z}, {X, -Y, -Z}, {-X, -Y, -Z}, {-X, Y, -Z}},
      {{X, Y, Z}, {X, Y, -Z}, {-X, Y, -Z}, {-X, Y, Z}},     {{X, -Y, Z}, {-X, -Y, Z}, {-X, -Y, -Z}, {X, -Y, -Z}},
      {{X, Y, Z}, {X, -Y, Z}, {X, -Y, -Z}, {X, Y, -Z}},     {{-X, Y, Z}, {-X, Y, -Z}, {-X, -Y, -Z}, {-X, -Y, Z}},
  };
  const onechannel channel(material, shader, a, r, g, b);
  for (const auto& face : faces) {
    qx_eng3d_resetrenderface();
    for (const auto& v : face) stage(v[0], v[1], v[2]);
    channel.insert(scene, o, 0);
  }
  qx_tobj3d* ob = scene->objects[o];
  // The six faces arrive with 24 separate points for 8 places in space, so the weld comes first,
  // before the mapping and the check.
  qx_obj3d_weld(ob);
  qx_obj3d_facemap(ob, -1);
  qx_scn3d_check(scene);
}

void qx_scn3d_createsphere(qx_tscn3d* scene, const char* name, float x, float y, float z, float radius,
                           int32_t count, int32_t material, int32_t shader, int32_t a, int32_t r, int32_t g,
                           int32_t b) {
  if (!scene) return;
  // Fewer than three steps would enclose no volume, so smaller counts, zero and negative ones too,
  // become 3.
  const int32_t n = count < 3 ? 3 : count;
  // count x count faces: triangles around the two poles, quadrilaterals
  // between. A sphere whose faces, corners and points could not fit in the
  // engine's memory is refused before anything is made.
  // (Counted in doubles: 4 n (n - 2) passes the 64-bit integers for the
  // largest counts; exact for every count that can pass.)
  const double faces = static_cast<double>(n) * n;
  // n (n - 2) quadrilaterals and 2 n pole triangles: for n = 8 that is 48 * 4 + 16 * 3 = 240
  // corners on 64 faces.
  const double corners = 4.0 * n * (n - 2) + 6.0 * n;
  // A corner brings a point, its two work cells and its normal.
  const double bytes = faces * sizeof(qx_tobj3dface) + corners * (sizeof(qx_tobj3dcorner) + 4 * 12);
  // The corner total must fit the int32 counts of the arrays. The faces are fewer than the
  // corners, so both casts below then hold as well.
  if (corners > INT32_MAX || bytes > static_cast<double>(qx_32space())) {
    qx_winbox_printcolorconsol("qx_scn3d_createsphere() error: more faces than memory can hold!", 0x8000);
    return;
  }
  const int32_t o = scene->objectcount, slots = scene->materialcount;
  qx_scn3d_insertobj3d(scene, name, x, y, z);
  if (scene->objectcount != o + 1) return;
  qx_tobj3d* ob = scene->objects[o];
  // A shortage later on (the check's default picture) leaves the scene as it
  // was: no half-made sphere, no slot the check added for it.
  qx_tonunwind drop([&] {
    // The object goes first, then the added slots from the end backwards, so the slots that were
    // there before keep their indexes.
    qx_scn3d_deleteobj3d(scene, o);
    while (scene->materialcount > slots) qx_scn3d_deletematerial3d(scene, scene->materialcount - 1);
  });
  // Every cell at once (the arrays grow by a few cells at a time, each
  // growth a copy): memory that cannot give them leaves no sphere.
  bool made;
  {
    qx_tmemsoftscope soft;
    made = qx_array_insertblock(&ob->pointcount, qx_obj3d_cells(&ob->points), 12, 0, static_cast<int32_t>(corners),
                                kSource, __LINE__) &&
           qx_array_insertblock(&ob->cornercount, qx_obj3d_cells(&ob->corners), sizeof(qx_tobj3dcorner), 0,
                                static_cast<int32_t>(corners), kSource, __LINE__) &&
           qx_array_insertblock(&ob->facecount, qx_obj3d_cells(&ob->faces), sizeof(qx_tobj3dface), 0,
                                static_cast<int32_t>(faces), kSource, __LINE__);
  }
  if (!made) {
    // An ordinary return does not set off the unwind guard, so the object goes by hand, with
    // whichever arrays it did get.
    qx_scn3d_deleteobj3d(scene, o);
    return;
  }
  // Stages the point at step i around and step band from pole to pole: a full turn is 8192, half a
  // turn 4096. Band 0 is the pole at y = radius, band n the one at -radius. With n = 4, i = 1
  // gives 2048, a quarter turn, and the mask makes i = -1 into 6144, the same as i = 3.
  auto put = [&](int32_t i, int32_t band) {
    const int32_t theta = qx_ftoi(static_cast<float>(i) / static_cast<float>(n) * 8192.0f) & 0x1FFF;
    const int32_t phi = qx_ftoi(static_cast<float>(band) / static_cast<float>(n) * 4096.0f) & 0x1FFF;
    stage(radius * qx_eng3d_getfcos(theta) * qx_eng3d_getfsin(phi), radius * qx_eng3d_getfcos(phi),
          radius * qx_eng3d_getfsin(theta) * qx_eng3d_getfsin(phi));
  };
  const onechannel channel(material, shader, a, r, g, b);
  const qx_scn3dfacelook look = channel.look();
  int32_t face = 0, corner = 0;
  auto fill = [&]() {
    // The corner number serves as the point number too, since every corner has its own point. The
    // faces filled below must add up to the totals reserved above, as nothing here checks the
    // bounds.
    fillstaged(ob, face++, corner, corner, look);
    corner += qx_eng3d_state.staged;
  };
  for (int32_t band = 1; band < n; ++band)
    for (int32_t i = 0; i < n; ++i) {
      qx_eng3d_resetrenderface();
      put(i, band), put(i - 1, band), put(i - 1, band - 1);
      // In band 1 the upper edge is the pole, where both ends meet in one point, so the face stays
      // a triangle.
      if (band > 1) put(i, band - 1);
      fill();
    }
  // Closes the sphere with n triangles at the far pole. The loop above made n (n - 1) faces, so
  // together they fill all n * n cells.
  for (int32_t i = 0; i < n; ++i) {
    qx_eng3d_resetrenderface();
    put(i, n - 1), put(i + 1, n - 1), put(i + 1, n);
    fill();
  }
  qx_obj3d_makepointer(ob, scene);
  qx_obj3d_spheremap(ob, -1);
  qx_scn3d_check(scene);
}

// ---- Report ----

void qx_scn3d_printstatus(qx_tscn3d* scene) {
  if (!scene) {
    qx_winbox_printconsol("No scn3d in memory");
    qx_winbox_showconsol(-1, -1);
    return;
  }
  qx_winbox_printconsol("");
  qx_winbox_printconsol("Scn3d status");
  qx_winbox_printconsol("------------");
  char line[600];
  std::snprintf(line, sizeof line, "Scn3d name:%s", scene->name);
  qx_winbox_printconsol(line);
  qx_winbox_showconsol(-1, -1);
  printnumber("Nb textures:", scene->materialcount);
  // The counts of single objects are 32-bit; their sums over a large scene may not be.
  int64_t faces = 0, triangles = 0, points = 0;
  for (int32_t i = 0; i < scene->objectcount; ++i) {
    qx_tobj3d* o = scene->objects[i];
    faces += o->facecount;
    triangles += qx_obj3d_getnbtriangle(o);
    points += o->pointcount;
  }
  printnumber("Total objects:", scene->objectcount);
  printnumber("Total faces:", faces);
  printnumber("Total triangles:", triangles);
  printnumber("Total vertexs:", points);
}

// ---- Script operations ----

void qx_scn3d_addambientdst(qx_tscn3d* scene, int32_t red, int32_t green, int32_t blue) {
  qx_scn3d_addambient(scene, red, green, blue);
}

void qx_scn3d_scriptaddomni(qx_tscn3d* scene, int32_t red, int32_t green, int32_t blue, float x, float y, float z,
                            float radius) {
  qx_scn3d_addomni(scene, red, green, blue, x, y, z, radius);
}

void qx_scn3d_scriptaddomnidst(qx_tscn3d* scene, int32_t red, int32_t green, int32_t blue, float x, float y,
                               float z, float radius) {
  qx_scn3d_addomnidst(scene, red, green, blue, x, y, z, radius);
}

void qx_scn3d_scriptinsertcameraanimarray(qx_tscn3d* scene, int32_t position, int32_t count, const void* keys) {
  // No count inserts nothing: the array is not looked at.
  if (count < 1) return;
  // The keys are taken as they come: the caller must supply at least count qx_tquatern records.
  qx_scn3d_insertcameraanimarray(scene, position, count, static_cast<const qx_tquatern*>(keys));
}

int32_t qx_scn3d_scriptinsertobj3dface(qx_tscn3d* scene, int32_t channels, int32_t o, const int32_t* material,
                                       const int32_t* c0, const int32_t* c1, const int32_t* c2, const int32_t* c3,
                                       const int32_t* shader, int32_t doublesided) {
  // Scripts pass channels before the object index, the engine call takes them the other way round.
  // Both are int32_t, so the compiler would not notice a swap.
  qx_scn3d_insertobj3dface(scene, o, channels, material, c0, c1, c2, c3, shader, doublesided);
  return 0;
}

int32_t qx_scn3d_scriptgetmaterial3dindex(qx_tscn3d* scene, const void* slot) {
  // Only compared with the slots' addresses, never read through.
  return qx_scn3d_getmaterial3dindex(scene, static_cast<qx_tmaterial3d*>(const_cast<void*>(slot)));
}

int32_t qx_scn3d_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_SCN3D_GFUNCS);
  return 0;
}
