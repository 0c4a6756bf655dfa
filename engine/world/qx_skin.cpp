// qx_skin: the skin record, building from an imported scene, welds,
// levels, install and SKIN chunks.
//
// Weld records index objects of their level scene and points of those
// objects; qx_skin_process writes at those indices every frame. Whatever
// makes or changes welds from outside data (the reader, a copy, a build)
// therefore ends with the clamp below, and qx_skin_check follows the
// objects through its scene repair.
#include "qx_skin.h"
#include "qx_liveset.h"

#include <cstring>
#include <string>
#include <vector>

#include "qx_array.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_filereplace.h"
#include "qx_filechunck.h"
#include "qx_hold.h"
#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_unwind.h"
#include "qx_winbox.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

// Keeps skins from creation to release: they come from an imported scene, a chunk or a copy, and
// the live set records each one until it is freed. The scenes of a level carry the objects, the
// welds index into them, and level 0 alone owns key tracks while the skin is installed. Code that
// moves, repairs or frees scenes therefore first takes the borrowed tracks back with unlend and
// afterwards calls lend if the skin stays installed. Loading reads version, scenes, welds and
// clips in that order, because the clip layout depends on the version and the weld limits on the
// scenes.
constexpr char kSource[] = QX_SOURCE(qx_skin);
constexpr int32_t kmessagecolour = 0x8000;  // dark red
constexpr int32_t kweldhead = 16;           // link count, source, link count, destination
constexpr int32_t klink = 8;                // source vertex, destination vertex

// ANIM layouts: up to this version 256-byte names in one block without
// blend fields; then 512-byte names; the blend and then the blend clip
// joined the record at the versions after.
constexpr int32_t kshortnames = 2051;
constexpr int32_t knoblend = 5639;
constexpr int32_t knoblendanim = 5640;

void say(const std::string& text) { qx_winbox_printcolorconsol(text.c_str(), kmessagecolour); }
// The kind ends with the opening bracket and what starts with the closing one, so "error: [",
// "WELD" and "] corrupt!" give "qx_skin_loadchunck() error: [WELD] corrupt!".
std::string message(const char* kind, const char* tag, const char* what) {
  return std::string("qx_skin_loadchunck() ") + kind + tag + what;
}

// Declared ahead of its definition because holds walks the set before QX_LIVESET defines it below.
const qx_tliveset& live();

// A skin holds the scenes of its levels.
qx_tholder holds(const void* record) {
  // A linear search over every live skin and its three level slots; the null test skips absent
  // levels, so a null record finds no holder.
  for (const qx_tskin* k : live().records<qx_tskin>())
    for (const qx_tscn3d* scene : k->scene)
      if (scene && scene == record) return {"skin", k};
  return {nullptr, nullptr};
}

// The skins made and not yet freed: the records a script may hand back.
QX_LIVESET(live, "qx_skin")

bool validlevel(int32_t level) { return level >= 0 && level <= 2; }

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Does the name start with kind (four letters), the level's digit and '_'?
bool hasprefix(const char* name, const char* kind, int32_t level) {
  // Only the name is folded to lower case, so kind must be given in lower case. For "weld" and
  // level 1 this is "weld1_", which "WELD1_arm" matches and "weld0_arm" does not. The array has no
  // terminator and is compared by its length of six.
  const char want[6] = {kind[0], kind[1], kind[2], kind[3], static_cast<char>('0' + level), '_'};
  for (int32_t k = 0; k < 6; ++k)
    if (fold(name[k]) != want[k]) return false;  // a shorter name stops at its terminator
  return true;
}

// The three kinds count alike for membership of a level; only "weld" has a further meaning, when
// the welds are built.
bool anyprefix(const char* name, int32_t level) {
  return hasprefix(name, "lvod", level) || hasprefix(name, "weld", level) || hasprefix(name, "mrph", level);
}

qx_tobj3d* object(qx_tscn3d* scene, int32_t index) {
  return scene && index >= 0 && index < scene->objectcount ? scene->objects[index] : nullptr;
}

// Validates level and weld index together; the queries below rely on its null for anything out of
// range. The pointer goes into the level's engine array, so do not keep it across an insertion or
// deletion.
qx_tskinweld* weldat(qx_tskin* skin, int32_t level, int32_t weld) {
  if (!skin || !validlevel(level) || weld < 0 || weld >= skin->weldcount[level]) return nullptr;
  return &skin->welds[level][weld];
}

// Accepts the null that weldat returns, so the two calls can be chained without a test between
// them.
qx_tskinlink* linkat(qx_tskinweld* w, int32_t link) {
  if (!w || link < 0 || link >= qx_xarray_getnbcell(w->links)) return nullptr;
  return static_cast<qx_tskinlink*>(qx_xarray_getcell(w->links, link, 0));
}

// The link arrays go first, because they can be reached only through the weld cells that the
// second call frees.
void freewelds(qx_tskin* skin, int32_t level) {
  for (int32_t k = 0; k < skin->weldcount[level]; ++k) qx_xarray_free(skin->welds[level][k].links, kSource, __LINE__);
  qx_array_free(&skin->weldcount[level], reinterpret_cast<void**>(&skin->welds[level]), kSource, __LINE__);
}

// The cell's link array is freed before the cell is removed, since the removal loses the only
// pointer to it. Welds after k move down by one, which is why callers that delete in a loop run
// from the end.
void deleteweldat(qx_tskin* skin, int32_t level, int32_t k) {
  qx_xarray_free(skin->welds[level][k].links, kSource, __LINE__);
  qx_array_deletecell(&skin->weldcount[level], reinterpret_cast<void**>(&skin->welds[level]), sizeof(qx_tskinweld),
                      k, kSource, __LINE__);
}

// With a count of 5, 7 becomes 4 and -3 becomes 0. An empty range also gives 0, which is then no
// valid index, so a user of the result must still check for an empty list.
int32_t clampindex(int32_t v, int32_t count) { return v < 0 || count <= 0 ? 0 : v >= count ? count - 1 : v; }

// Objects into the level scene, vertices into the objects they index.
void clampwelds(qx_tskin* skin, int32_t level) {
  qx_tscn3d* scene = skin->scene[level];
  const int32_t n = scene ? scene->objectcount : 0;
  for (int32_t k = 0; k < skin->weldcount[level]; ++k) {
    qx_tskinweld& w = skin->welds[level][k];
    // Objects are clamped before the links, because the point limits come from the objects the
    // clamped indices name. A bad weld is bent into range here, not removed.
    w.srcobj = clampindex(w.srcobj, n);
    w.dstobj = clampindex(w.dstobj, n);
    qx_tobj3d* a = object(scene, w.srcobj);
    qx_tobj3d* b = object(scene, w.dstobj);
    const int32_t links = qx_xarray_getnbcell(w.links);
    for (int32_t i = 0; i < links; ++i) {
      auto* l = static_cast<qx_tskinlink*>(qx_xarray_getcell(w.links, i, 0));
      l->src = clampindex(l->src, a ? a->pointcount : 0);
      l->dst = clampindex(l->dst, b ? b->pointcount : 0);
    }
  }
}

void clampallwelds(qx_tskin* skin) {
  for (int32_t l = 0; l < 3; ++l) clampwelds(skin, l);
}

// ---- Borrowed tracks ----

// Leaves the object without a key track: a borrowed one is forgotten (it
// is level 0's), one of its own (an older file, a copy, an object added
// since the lending) freed.
void droptrack(qx_tobj3d* o) {
  // The pointer is forgotten and the mark cleared before the free below, so that the free finds no
  // array of level 0 on this object.
  if (o->borrowed) o->keycount = 0, o->keys = nullptr, o->borrowed = 0;
  qx_obj3d_freequaternanim(o);
}

void droptracks(qx_tscn3d* scene) {
  if (!scene) return;
  for (int32_t k = 0; k < scene->objectcount; ++k) droptrack(scene->objects[k]);
  // The scene keeps a figure derived from its objects' tracks, so it is refreshed after they are
  // dropped.
  qx_scn3d_updatenbmaxanim(scene);
}

// Levels 1 and 2 hold no tracks of their own: each object shows the track
// of the first level-0 object of its name, or none, marked as borrowed so
// that no edit, free or write reaches level 0's array through it.
void lend(qx_tskin* skin) {
  qx_tscn3d* top = skin->scene[0];
  for (int32_t l = 1; l < 3; ++l) {
    qx_tscn3d* s = skin->scene[l];
    if (!s) continue;
    for (int32_t k = 0; k < s->objectcount; ++k) {
      qx_tobj3d* o = s->objects[k];
      // Whatever the object had goes first: an own track would otherwise leak when its pointer is
      // overwritten. This also makes a repeated lend harmless.
      droptrack(o);
      qx_tobj3d* z = top ? qx_scn3d_getnamedobj3d(top, o->name) : nullptr;
      // An object without a namesake in level 0 gets no keys but is still marked as borrowing, so
      // it cannot gain a track of its own while installed.
      o->keycount = z ? z->keycount : 0;
      o->keys = z ? z->keys : nullptr;
      o->borrowed = 1;
    }
    qx_scn3d_updatenbmaxanim(s);
  }
}

// Drops all tracks of levels 1 and 2, own ones included, and leaves the installed flag alone, so
// callers can test it afterwards to decide whether to lend again.
void unlend(qx_tskin* skin) {
  for (int32_t l = 1; l < 3; ++l) droptracks(skin->scene[l]);
}

void freeall(qx_tworld3d* world, qx_tskin* skin) {
  // Uninstalling comes first because it makes levels 1 and 2 forget their borrowed keys; the loop
  // below frees level 0, the owner of those arrays, before them.
  if (skin->installed) qx_skin_uninstall(world, skin);
  qx_array_free(&skin->animcount, reinterpret_cast<void**>(&skin->anims), kSource, __LINE__);
  for (int32_t l = 0; l < 3; ++l) {
    freewelds(skin, l);
    if (skin->scene[l]) qx_world3d_freescn3d(world, skin->scene[l]);
    skin->scene[l] = nullptr;
  }
}

// A negative src matches any source, which turns the question into whether dst has been welded at
// all.
bool weldexists(qx_tskin* skin, int32_t level, int32_t src, int32_t dst) {
  for (int32_t k = 0; k < skin->weldcount[level]; ++k)
    if ((src < 0 || skin->welds[level][k].srcobj == src) && skin->welds[level][k].dstobj == dst) return true;
  return false;
}

// ---- Reading ----

using chunk = qx_filechunckscope;

// The bytes are combined as unsigned so that a high top byte does not shift into the sign: 10 01
// 00 00 in hexadecimal gives 272, and four FF bytes give -1.
int32_t le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Succeeds only when all n bytes arrive. Callers bound n by what the chunk has left before
// calling, since n sizes the buffer and is narrowed to 32 bits.
bool readbytes(int32_t handle, std::vector<uint8_t>* out, int64_t n) {
  out->assign(static_cast<size_t>(n), 0);
  return n == 0 || qx_filechunck_read(handle, out->data(), static_cast<int32_t>(n)) == n;
}

bool readword(int32_t handle, const chunk& c, int32_t* v) {
  uint8_t b[4];
  if (c.left() < 4 || qx_filechunck_read(handle, b, 4) != 4) return false;
  *v = le32(b);
  return true;
}

// The welds of one WELD chunk (already open) into the level.
bool readwelds(int32_t handle, const chunk& c, qx_tskin* skin, int32_t level) {
  int32_t count = 0;
  // Each weld takes at least its 16-byte head, so 40 bytes left allow at most 2 welds. The test
  // keeps a damaged count from asking for a huge array.
  if (!readword(handle, c, &count) || count < 0 || count > c.left() / kweldhead) return false;
  if (count == 0) return true;
  qx_array_create(&skin->weldcount[level], reinterpret_cast<void**>(&skin->welds[level]), sizeof(qx_tskinweld), count,
                  kSource, __LINE__);
  // The array call reports failure only through the count, so a mismatch means the cells are not
  // there to be filled.
  if (skin->weldcount[level] != count) return false;
  std::vector<uint8_t> bytes;
  for (int32_t k = 0; k < count; ++k) {
    qx_tskinweld& w = skin->welds[level][k];
    w.links = qx_xarray_newarray(klink, kSource, __LINE__);
    if (!readbytes(handle, &bytes, kweldhead)) return false;
    // The first link count repeats the second; the second counts the links.
    const int32_t links = le32(&bytes[8]);
    w.srcobj = le32(&bytes[4]);
    w.dstobj = le32(&bytes[12]);
    // The same bound for the links, at 8 bytes each. Dividing what is left avoids multiplying a
    // count that comes from the file and could overflow.
    if (links < 0 || links > c.left() / klink) return false;
    if (links == 0) continue;
    if (!qx_xarray_insertblock(w.links, 0, links, kSource, __LINE__)) return false;
    if (!readbytes(handle, &bytes, static_cast<int64_t>(links) * klink)) return false;
    for (int32_t i = 0; i < links; ++i) {
      auto* l = static_cast<qx_tskinlink*>(qx_xarray_getcell(w.links, i, 0));
      l->src = le32(&bytes[8 * i]);
      l->dst = le32(&bytes[8 * i + 4]);
    }
  }
  return true;
}

bool readclips(int32_t handle, const chunk& c, qx_tskin* skin, int32_t version) {
  int32_t count = 0;
  if (!readword(handle, c, &count) || count < 0) return false;
  // Record sizes follow from these two choices: 268 bytes up to version 2051, 524 up to 5639, 528
  // for 5640 and 532 after it.
  const int32_t namesize = version <= kshortnames ? 256 : 512;
  const int32_t words = version <= knoblend ? 3 : version <= knoblendanim ? 4 : 5;
  const int32_t record = namesize + 4 * words;
  if (count > c.left() / record) return false;
  if (count == 0) return true;
  std::vector<uint8_t> bytes;
  if (!readbytes(handle, &bytes, static_cast<int64_t>(count) * record)) return false;
  qx_array_create(&skin->animcount, reinterpret_cast<void**>(&skin->anims), sizeof(qx_tskinanim), count, kSource,
                  __LINE__);
  if (skin->animcount != count) return false;
  for (int32_t k = 0; k < count; ++k) {
    const uint8_t* p = &bytes[static_cast<size_t>(k) * record];
    qx_tskinanim& a = skin->anims[k];
    std::memcpy(a.name, p, namesize - 1);
    // The copy stops one byte short and the terminator is set here, so a name that fills its whole
    // field in the file still ends inside it.
    a.name[namesize - 1] = 0;
    const uint8_t* v = p + namesize;
    // Fields an older record lacks get neutral values: blend 0 and no following clip. The pointer
    // advances only past fields that are present, so start, size and event are read from the right
    // place in every layout.
    a.blend = words >= 4 ? le32(v) : 0;
    if (words >= 4) v += 4;
    a.blendanim = words == 5 ? le32(v) : -1;
    if (words == 5) v += 4;
    a.start = le32(v);
    a.size = le32(v + 4);
    a.event = le32(v + 8);
  }
  // The clip that follows is used as a clip index by the callers.
  for (int32_t k = 0; k < count; ++k)
    if (skin->anims[k].blendanim < -1 || skin->anims[k].blendanim >= count) skin->anims[k].blendanim = -1;
  return true;
}

// Reads the SKIN body into skin; false refuses the file (console line said).
bool readskin(qx_tworld3d* world, int32_t handle, int32_t limit, const chunk& body, qx_tskin* skin) {
  // Skips the eight bytes of the chunk's head. Scene offsets are taken from here: with the body
  // starting at 100 and a scene at 140, the content starts at 108 and the scene reader is given
  // 32.
  const int32_t bodystart = body.start() + 8;
  // Stays 0 when VERS is missing, which makes readclips assume the oldest layout.
  int32_t version = 0;
  {
    chunk vers(handle, limit, "VERS", 0);
    if (!vers.found())
      say(message("warning: [", "VERS", "] not found!"));
    else if (!readword(handle, vers, &version))
      return say(message("error: [", "VERS", "] corrupt!")), false;
  }
  { chunk pack(handle, limit, "PACK", 0); }
  int32_t at = 0;
  for (int32_t l = 0; l < 3; ++l) {
    chunk scen(handle, limit, "SCEN", at);
    if (!scen.found()) {
      if (l == 0) say(message("warning: [", "SCEN", "] not found!"));
      break;
    }
    const int32_t where = scen.start() - bodystart;
    // Closed before the scene reader runs, because that reader looks for the SCEN chunk itself
    // from inside the SKIN body. The result is where the search for the next level resumes.
    at = scen.close();
    qx_tscn3d* scene = qx_scn3d_loadchunck(handle, limit, where);
    if (!scene) return false;  // the scene reader said why
    qx_world3d_updatescn3d(world, scene);
    skin->scene[l] = scene;
  }
  at = 0;
  for (int32_t l = 0; l < 3; ++l) {
    // A WELD chunk carries no level number; its position among the WELD chunks gives the level.
    // The first missing one ends the search and leaves the remaining levels without welds.
    chunk weld(handle, limit, "WELD", at);
    if (!weld.found()) {
      if (l == 0) say(message("warning: [", "WELD", "] not found!"));
      break;
    }
    if (!readwelds(handle, weld, skin, l)) return say(message("error: [", "WELD", "] corrupt!")), false;
    at = weld.close();
  }
  chunk anim(handle, limit, "ANIM", 0);
  if (!anim.found())
    say(message("warning: [", "ANIM", "] not found!"));
  else if (!readclips(handle, anim, skin, version))
    return say(message("error: [", "ANIM", "] corrupt!")), false;
  // Runs once scenes and welds are both in, because the limits come from the scenes. Until here
  // the weld indices are raw values from the file.
  clampallwelds(skin);
  return true;
}

// ---- Writing ----

void writeint(int32_t handle, const char* tag, int32_t value) {
  qx_filechunck_openwrite(handle, tag);
  qx_filechunck_writeint(handle, value);
  qx_filechunck_close(handle);
}

void writewelds(int32_t handle, qx_tskin* skin, int32_t level) {
  // A level without a scene still gets a WELD chunk, with count 0, so the three chunks keep their
  // places and the reader can assign them by order.
  const int32_t count = skin->scene[level] ? skin->weldcount[level] : 0;
  qx_filechunck_openwrite(handle, "WELD");
  qx_filechunck_writeint(handle, count);
  for (int32_t k = 0; k < count; ++k) {
    const qx_tskinweld& w = skin->welds[level][k];
    const int32_t links = qx_xarray_getnbcell(w.links);
    // The link count is written twice, before the source and before the destination, to match the
    // 16-byte head that readwelds expects.
    qx_filechunck_writeint(handle, links);
    qx_filechunck_writeint(handle, w.srcobj);
    qx_filechunck_writeint(handle, links);
    qx_filechunck_writeint(handle, w.dstobj);
    for (int32_t i = 0; i < links; ++i) {
      const auto* l = static_cast<const qx_tskinlink*>(qx_xarray_getcell(w.links, i, 0));
      qx_filechunck_writeint(handle, l->src);
      qx_filechunck_writeint(handle, l->dst);
    }
  }
  qx_filechunck_close(handle);
}

void writeclips(int32_t handle, qx_tskin* skin) {
  qx_filechunck_openwrite(handle, "ANIM");
  qx_filechunck_writeint(handle, skin->animcount);
  for (int32_t k = 0; k < skin->animcount; ++k) {
    const qx_tskinanim& a = skin->anims[k];
    qx_filechunck_writestring(handle, a.name);
    qx_filechunck_writeint(handle, a.blend);
    qx_filechunck_writeint(handle, a.blendanim);
    qx_filechunck_writeint(handle, a.start);
    qx_filechunck_writeint(handle, a.size);
    qx_filechunck_writeint(handle, a.event);
  }
  qx_filechunck_close(handle);
}

}  // namespace

// ---- Lifecycle and files ----

qx_tskin* qx_skin_new() {
  auto* skin = static_cast<qx_tskin*>(qx_mem_clearalloc(sizeof(qx_tskin), kSource, __LINE__));
  // A skin that cannot enter the live set is given back at once, because a script could never hand
  // it over again. The record starts zeroed: no scenes, no owner, not installed.
  if (skin && !live().add(skin)) {
    qx_mem_dealloc(skin, kSource, __LINE__);
    return nullptr;
  }
  return skin;
}

qx_tskin* qx_skin_loadchunck(qx_tworld3d* world, int32_t handle, int32_t limit, int32_t offset) {
  // The older tag holds the same content.
  for (const char* tag : {"SKIN", "WMDL"}) {
    chunk body(handle, limit, tag, offset);
    if (!body.found()) continue;
    // An empty SKIN chunk ends the search with null; the older tag is not tried after it.
    if (body.left() <= 0) return nullptr;  // the empty chunk of a null skin
    // A skin the heap refuses, or any list it refused while reading, is no
    // skin: nothing half read is handed back.
    const qx_tshortagewatch shortage;
    qx_tskin* skin = qx_skin_new();
    if (!skin) return nullptr;
    auto discard = [&] {
      freeall(world, skin);
      live().remove(skin);
      qx_mem_dealloc(skin, kSource, __LINE__);
    };
    // Covers a reading that is left by unwinding, while an ordinary refusal calls discard by hand
    // below.
    qx_tonunwind drop(discard);
    if (readskin(world, handle, limit, body, skin) && !shortage.ranshort()) return skin;
    discard();
    return nullptr;
  }
  say(message("error: [", "SKIN", "] not found!"));
  return nullptr;
}

int32_t qx_skin_savechunck(qx_tskin* skin, int32_t handle) {
  qx_filechunck_openwrite(handle, "SKIN");
  // The chunk is opened before this test so that a null skin leaves an empty chunk, which the
  // loader reads back as null.
  if (!skin) return qx_filechunck_close(handle);
  writeint(handle, "VERS", QX_ENGINE_VERSION);
  writeint(handle, "PACK", 0);
  // The lower levels' borrowed tracks are marked: the scene writer leaves them out.
  for (int32_t l = 0; l < 3; ++l)
    if (skin->scene[l]) qx_scn3d_savechunck(skin->scene[l], handle);
  for (int32_t l = 0; l < 3; ++l) writewelds(handle, skin, l);
  writeclips(handle, skin);
  return qx_filechunck_close(handle);
}

qx_tskin* qx_skin_load(qx_tworld3d* world, const char* filename) {
  if (!filename) return nullptr;
  // The size also serves as the limit for the chunk search, so nothing is looked for past the end
  // of the file.
  const int32_t size = qx_file_getsize(filename);
  if (size <= 0) return nullptr;
  int32_t handle = -1;
  qx_file_open(filename, &handle, QX_FILE_READ);
  qx_tfileowner owned(handle);
  if (handle < 0) return nullptr;
  qx_tskin* skin = qx_skin_loadchunck(world, handle, size, 0);
  qx_file_close(handle);
  return skin;
}

int32_t qx_skin_save(qx_tskin* skin, const char* filename) {
  const int32_t result = qx_filereplace_write("qx_skin_save", filename, [skin](int32_t handle) {
    qx_skin_savechunck(skin, handle);
    return true;
  });
  return result == 0 ? 1 : 0;
}

int32_t qx_skin_free(qx_tworld3d* world, qx_tskin* skin) {
  if (!skin) return 0;
  freeall(world, skin);
  // The callback runs when scenes, welds and clips are already gone but the record is still live;
  // the owner must not expect to find a level in it.
  if (skin->owner && skin->ownerdestroy) skin->ownerdestroy(skin->owner);
  skin->owner = nullptr;
  live().remove(skin);
  qx_mem_dealloc(skin, kSource, __LINE__);
  return 0;
}

int32_t qx_skin_freescn3d(qx_tworld3d* world, qx_tskin* skin) {
  if (!skin || !skin->scene[0]) return 0;
  // Clips and welds go with the scenes, while the owner and the place in the live set stay. With
  // level 0 empty again, qx_skin_setscn3d can refill the same record.
  freeall(world, skin);
  return 0;
}

qx_tskin* qx_skin_copy(qx_tskin* skin) {
  if (!skin) return nullptr;
  qx_tskin* copy = qx_skin_new();
  // Stops at the first absent level, which loses nothing because levels have no gaps; a scene that
  // fails to copy also ends the loop, so the copy has no gap either.
  for (int32_t l = 0; l < 3 && skin->scene[l]; ++l) {
    qx_tscn3d* scene = qx_scn3d_copy(skin->scene[l]);
    if (!scene) break;
    // A lower level's borrowed tracks were copied as its own.
    if (l > 0 && skin->installed) droptracks(scene);
    copy->scene[l] = scene;
    if (skin->weldcount[l] <= 0) continue;
    qx_array_copy(&copy->weldcount[l], reinterpret_cast<void**>(&copy->welds[l]), sizeof(qx_tskinweld),
                  skin->weldcount[l], skin->welds[l], kSource, __LINE__);
    // The array copy duplicated the cells with their link pointers. Each must get its own link
    // array, or both skins would edit and free the same one.
    for (int32_t k = 0; k < copy->weldcount[l]; ++k)
      copy->welds[l][k].links = qx_xarray_copy(skin->welds[l][k].links, kSource, __LINE__);
  }
  if (skin->animcount > 0)
    qx_array_copy(&copy->animcount, reinterpret_cast<void**>(&copy->anims), sizeof(qx_tskinanim), skin->animcount,
                  skin->anims, kSource, __LINE__);
  clampallwelds(copy);
  return copy;
}

int32_t qx_skin_check(qx_tskin* skin) {
  if (!skin || !skin->scene[0]) return 0;
  // The repair of level 0 may delete objects whose tracks the lower levels
  // show: they borrow nothing while it runs, and borrow again after it.
  if (skin->installed) unlend(skin);
  for (int32_t l = 0; l < 3; ++l) {
    qx_tscn3d* scene = skin->scene[l];
    if (!scene) continue;
    // The indices are used to look into moved below, so they must be in range before the repair,
    // counted against the objects as they still stand.
    clampwelds(skin, l);
    // Maps each old object index to its new one, with -1 for an object that went. The extra cell
    // serves an empty scene, where clamped indices are 0 and must still read -1.
    std::vector<int32_t> moved(static_cast<size_t>(scene->objectcount) + 1, -1);
    qx_scn3d_checkmap(scene, moved.data());
    // Weld objects follow the repair's permutation; a weld whose object
    // went goes with it.
    for (int32_t k = skin->weldcount[l] - 1; k >= 0; --k) {
      qx_tskinweld& w = skin->welds[l][k];
      const int32_t src = moved[w.srcobj], dst = moved[w.dstobj];
      if (src < 0 || dst < 0) {
        deleteweldat(skin, l, k);
        continue;
      }
      w.srcobj = src, w.dstobj = dst;
    }
    // The links have not followed the repair, so they are bounded again by the point counts the
    // objects have now.
    clampwelds(skin, l);
  }
  if (skin->installed) lend(skin);
  return 0;
}

int32_t qx_skin_install(qx_tworld3d* world, qx_tskin* skin) {
  if (!skin) return 0;
  // Set before anything is lent, so that freeing, checking or relending a skin from here on knows
  // the lower levels may hold borrowed keys.
  skin->installed = 1;
  lend(skin);
  for (int32_t l = 0; l < 3; ++l)
    qx_world3d_installskin(world, skin, l);
  return 0;
}

int32_t qx_skin_uninstall(qx_tworld3d* world, qx_tskin* skin) {
  if (!skin) return 0;
  for (int32_t l = 0; l < 3; ++l)
    qx_world3d_uninstallskin(world, skin, l);
  // The borrowed keys are taken back while the flag is still set; once it is 0, no other function
  // here would do it.
  unlend(skin);
  skin->installed = 0;
  return 0;
}

void* qx_skin_getparentclass(qx_tskin* skin) { return skin ? skin->owner : nullptr; }

int32_t qx_skin_setparentclass(qx_tskin* skin, void* owner, qx_tdestroycallback destroy) {
  if (!skin) return 0;
  // Replaces the pair without calling the previous callback; whoever changes the owner must
  // release the old one.
  skin->owner = owner;
  skin->ownerdestroy = destroy;
  return 0;
}

void qx_skin_relend(qx_tskin* skin) {
  if (skin && skin->installed) lend(skin);
}

// ---- Building and welds ----

int32_t qx_skin_setscn3d(qx_tworld3d* world, qx_tskin* skin, qx_tscn3d* scene) {
  if (!world || !skin || !scene || skin->scene[0]) return 0;
  bool source = false;
  // Only level 0 prefixes decide. A scene whose objects carry prefixes of level 1 or 2 alone is
  // taken whole as level 0, keeps its names and gets no welds.
  for (int32_t k = 0; k < scene->objectcount && !source; ++k) source = anyprefix(scene->objects[k]->name, 0);
  if (!source) {
    qx_world3d_updatescn3d(world, scene);
    qx_scn3d_freeanim(scene);
    skin->scene[0] = scene;
    return 0;
  }
  qx_tscn3d* levels[3] = {};
  for (int32_t l = 0; l < 3; ++l) {
    // Each level starts as a full copy and loses the objects of other levels, so the imported
    // scene is not needed afterwards and is freed below. The deletion runs backwards to keep the
    // indices still to be visited valid.
    qx_tscn3d* c = qx_scn3d_copy(scene);
    if (!c) continue;
    for (int32_t k = c->objectcount - 1; k >= 0; --k)
      if (!anyprefix(c->objects[k]->name, l)) qx_scn3d_deleteobj3d(c, k);
    if (c->objectcount == 0) {
      qx_scn3d_free(c);
      continue;
    }
    qx_scn3d_check(c);
    levels[l] = c;
  }
  // Levels fill from 0 upward: a level after a missing one is dropped.
  for (int32_t l = 0; l < 3; ++l) {
    // With objects for levels 0 and 2 only, level 2 finds no level 1 below it and its copy is
    // freed.
    if (levels[l] && (l == 0 || skin->scene[l - 1])) {
      skin->scene[l] = levels[l];
      qx_world3d_updatescn3d(world, levels[l]);
    } else {
      qx_scn3d_free(levels[l]);
    }
  }
  qx_scn3d_free(scene);
  const int32_t depth = qx_field_getnamedkeyint(qx_sys_getfield(), "importer_skindepth", -1);
  for (int32_t l = 0; l < 3; ++l) {
    qx_tscn3d* s = skin->scene[l];
    if (!s) continue;
    for (int32_t k = 0; k < s->objectcount; ++k) {
      qx_tobj3d* o = s->objects[k];
      // The prefix must still be on the name here, as it is what marks a weld object. It is
      // removed right after, so "lvod0_arm" and "lvod1_arm" both end up as "arm", the common name
      // by which lend pairs the levels.
      if (hasprefix(o->name, "weld", l)) qx_skin_makeweld(skin, l, k, depth);
      if (anyprefix(o->name, l)) {
        char name[128];
        std::strcpy(name, o->name + 6);
        qx_obj3d_setname(o, name);
      }
    }
    qx_scn3d_freeanim(s);
  }
  clampallwelds(skin);
  return 0;
}

int32_t qx_skin_makeweld(qx_tskin* skin, int32_t level, int32_t w, int32_t depth) {
  (void)depth;  // accepted for the callers; the search is not limited by it
  if (!skin || !validlevel(level) || !skin->scene[level]) return 0;
  qx_tscn3d* scene = skin->scene[level];
  qx_tobj3d* b = object(scene, w);
  // A weld object that already has welds is left as it is; to build them anew, call
  // qx_skin_deleteweld first.
  if (!b || weldexists(skin, level, -1, w)) return 0;
  // Rest pose: every point where the model puts it, seen from the origin.
  scene->count = 0;
  // The pose, camera and matrices of the scene are overwritten and not restored, so do not rely on
  // their earlier values after this call.
  scene->camerax = scene->cameray = scene->cameraz = 0.0f;
  qx_eng3d_matrixsetidentity(&scene->matrix1);
  qx_eng3d_matrixsetidentity(&scene->matrix2);
  qx_scn3d_transform3d(scene);
  const float size = qx_eng3d_getweldingsize();
  // The squared diagonal of a cube with the welding size as its side, compared with squared
  // distances to avoid a root. A size of 0.5 gives 0.75, so points up to about 0.87 apart are
  // linked.
  const float limit = 3.0f * size * size;
  if (!b->transformed) return 0;
  for (int32_t i = 0; i < scene->objectcount; ++i) {
    qx_tobj3d* a = scene->objects[i];
    // Skips the object itself and any pair already welded the other way round, where w is the
    // source and i the weld object; two weld objects are thus glued once, not in both directions.
    if (i == w || !a->transformed || weldexists(skin, level, w, i)) continue;
    qx_tskinweld* record = nullptr;
    for (int32_t j = 0; j < a->pointcount; ++j) {
      const float* p = a->transformed + 3 * j;
      for (int32_t k = 0; k < b->pointcount; ++k) {
        const float* q = b->transformed + 3 * k;
        const float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
        if (dx * dx + dy * dy + dz * dz > limit) continue;
        // The weld is created at the first close pair, so objects that do not touch leave no empty
        // record. New welds go to the front, and the pointer stays good for this object because
        // the weld array does not change again until the next one.
        if (!record) {
          record = static_cast<qx_tskinweld*>(qx_array_insertcellfirst(
              &skin->weldcount[level], reinterpret_cast<void**>(&skin->welds[level]), sizeof(qx_tskinweld), kSource,
              __LINE__));
          if (!record) return 0;
          record->srcobj = i;
          record->dstobj = w;
          record->links = qx_xarray_newarray(klink, kSource, __LINE__);
        }
        auto* l = static_cast<qx_tskinlink*>(qx_xarray_insertcellend(record->links, kSource, __LINE__));
        // One point may take part in several links, since each pair within the limit is stored.
        if (l) l->src = j, l->dst = k;
      }
    }
  }
  return 0;
}

int32_t qx_skin_deleteweld(qx_tskin* skin, int32_t level, int32_t w) {
  if (!skin || !validlevel(level)) return 0;
  for (int32_t k = skin->weldcount[level] - 1; k >= 0; --k)
    if (skin->welds[level][k].dstobj == w) deleteweldat(skin, level, k);
  return 0;
}

int32_t qx_skin_freelod(qx_tworld3d* world, qx_tskin* skin, int32_t level) {
  if (!skin || !validlevel(level) || !skin->scene[0] || !skin->scene[level]) return 0;
  // Removing the only level empties the skin entirely, clips included, as no level would be left
  // to hold the tracks they cut.
  if (level == 0 && !skin->scene[1]) return qx_skin_freescn3d(world, skin);
  // Borrowed tracks are forgotten while the levels move and lent again after.
  if (skin->installed) unlend(skin);
  if (level == 0) {
    qx_tscn3d* top = skin->scene[0];
    qx_tscn3d* next = skin->scene[1];
    // Level 1 is about to become level 0, so it must own the tracks. Objects of the old level 0
    // without a namesake in level 1 lose theirs with the scene.
    for (int32_t k = 0; k < next->objectcount; ++k) {
      qx_tobj3d* o = next->objects[k];
      qx_tobj3d* z = qx_scn3d_getnamedobj3d(top, o->name);
      if (!z || !z->keys) continue;
      qx_obj3d_freequaternanim(o);
      o->keycount = z->keycount, o->keys = z->keys;
      // Emptied so that freeing the old scene below does not free the keys just handed over. A
      // second object of the same name then finds no keys and keeps what it has.
      z->keycount = 0, z->keys = nullptr;
    }
    qx_scn3d_updatenbmaxanim(top);
    qx_scn3d_updatenbmaxanim(next);
  }
  freewelds(skin, level);
  qx_world3d_freescn3d(world, skin->scene[level]);
  // Removing level 0 moves 1 to 0 and 2 to 1; removing level 2 moves nothing. Ownership moves with
  // the pointers, so the last slot is cleared below, or levels 1 and 2 would share one scene and
  // one weld array.
  for (int32_t l = level; l < 2; ++l) {
    skin->scene[l] = skin->scene[l + 1];
    skin->weldcount[l] = skin->weldcount[l + 1];
    skin->welds[l] = skin->welds[l + 1];
  }
  skin->scene[2] = nullptr;
  skin->weldcount[2] = 0;
  skin->welds[2] = nullptr;
  if (skin->installed) lend(skin);
  return 0;
}

// ---- Queries ----

qx_tscn3d* qx_skin_getscn3d(qx_tskin* skin, int32_t level) {
  return skin && validlevel(level) ? skin->scene[level] : nullptr;
}

int32_t qx_skin_getnbweld(qx_tskin* skin, int32_t level) {
  return skin && validlevel(level) ? skin->weldcount[level] : 0;
}

// The 0 for a bad index is also a valid object index, so callers should bound weld by
// qx_skin_getnbweld and not test the result.
int32_t qx_skin_weldgetsrcobj3d(qx_tskin* skin, int32_t level, int32_t weld) {
  qx_tskinweld* w = weldat(skin, level, weld);
  return w ? w->srcobj : 0;
}

int32_t qx_skin_weldgetdstobj3d(qx_tskin* skin, int32_t level, int32_t weld) {
  qx_tskinweld* w = weldat(skin, level, weld);
  return w ? w->dstobj : 0;
}

int32_t qx_skin_weldgetnbvertexlink(qx_tskin* skin, int32_t level, int32_t weld) {
  qx_tskinweld* w = weldat(skin, level, weld);
  return w ? qx_xarray_getnbcell(w->links) : 0;
}

// The point index belongs to the weld's source object, the one qx_skin_weldgetsrcobj3d names; link
// runs below qx_skin_weldgetnbvertexlink.
int32_t qx_skin_weldgetsrcvertexlink(qx_tskin* skin, int32_t level, int32_t weld, int32_t link) {
  qx_tskinlink* l = linkat(weldat(skin, level, weld), link);
  return l ? l->src : 0;
}

int32_t qx_skin_weldgetdstvertexlink(qx_tskin* skin, int32_t level, int32_t weld, int32_t link) {
  qx_tskinlink* l = linkat(weldat(skin, level, weld), link);
  return l ? l->dst : 0;
}

// ---- Script operations ----

void qx_skin_register() { qx_hold_addquery(holds); }

// Answers only for an address in the live set, so a freed skin gives null. The const is cast away
// just for a record found there.
qx_tskin* qx_skin_find(const void* address) {
  auto* skin = static_cast<const qx_tskin*>(address);
  return address && live().has(skin) ? const_cast<qx_tskin*>(skin) : nullptr;
}

int32_t qx_skin_ginstall(qx_tkesclass* c) {
  // The header's list fixes both which functions are bound and their order; a new script function
  // is added there.
  QX_KES_BIND(c, QX_SKIN_GFUNCS);
  return 0;
}
