// qx_importer3d: the description record, its fill operations and the script
// bindings.
#include "qx_baseed.h"
#include "qx_liveset.h"
#include "qx_importer3d.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_hold.h"
#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_scn3d.h"
#include "qx_scn3dlive.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_unwind.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_importer3d);

// Declared ahead because holds walks the set, while QX_LIVESET, which defines it, comes after
// holds.
const qx_tliveset& live();

// A description holds its scenes until it is freed. (Its channels'
// bitmaps it only passes on: the scene it makes takes them, and the
// description keeps their addresses after.)
qx_tholder holds(const void* record) {
  // Goes through the live descriptions and compares each scene address they keep with the record;
  // the first match names its description as the holder. A pair of null pointers tells the caller
  // that no description holds it.
  for (const qx_timporter3d* d : live().records<qx_timporter3d>()) {
    const int32_t scenes = qx_xarray_getnbcell(d->scenes);
    for (int32_t i = 0; i < scenes; ++i)
      if (*static_cast<qx_tscn3d**>(qx_xarray_getcell(d->scenes, i, 0)) == record) return {"description", d};
  }
  return {nullptr, nullptr};
}

// The descriptions made here and not yet freed: the only ones a script may
// hand back.
QX_LIVESET(live, "qx_importer3d")

int32_t clamp255(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

qx_txarray* newlist(int32_t cellsize) { return qx_xarray_newreservearray(cellsize, kSource, __LINE__); }

// The last cell of a list, or null when the list is empty. This is how the fill operations find
// what they work on: they look the cell up again on each call instead of keeping its address
// between calls.
template <class T>
T* last(qx_txarray* list) {
  const int32_t n = qx_xarray_getnbcell(list);
  return n > 0 ? static_cast<T*>(qx_xarray_getcell(list, n - 1, 0)) : nullptr;
}

// A new zeroed cell at the end (the container zeroes what it inserts).
template <class T>
T* append(qx_txarray* list) {
  return static_cast<T*>(qx_xarray_insertcellend(list, kSource, __LINE__));
}

// The face texts of each description: a text is made once, fitted to its
// length, and every face that names it points at it (a file of a few
// hundred thousand faces names a handful of shaders); the description
// owns them and frees them with itself.
using textpool = std::unordered_map<std::string, char*>;
// Built on first use and keyed by the address of the description. An entry must go when its
// description is freed, or a later description given the same address would find texts that no
// longer exist.
std::unordered_map<const qx_timporter3d*, textpool>& pools() {
  static std::unordered_map<const qx_timporter3d*, textpool> all;
  return all;
}

// Looks the text up by its exact spelling, so "Wood" and "wood" get a copy each. If 100000 faces
// name three shaders, three copies are made and the faces share them. Null when the memory for a
// new copy cannot be had; nothing is put in the pool then.
char* newtext(const qx_timporter3d* d, const char* text) {
  textpool& pool = pools()[d];
  auto found = pool.find(text);
  if (found != pool.end()) return found->second;
  const size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(qx_mem_alloc(static_cast<uint32_t>(n + 1), kSource, __LINE__));
  if (!copy) return nullptr;
  std::memcpy(copy, text, n + 1);
  pool.emplace(text, copy);
  return copy;
}

// Frees each copy in the description's pool and then drops the pool itself, so the address has no
// entry left. A description whose faces never named a text has no pool, and nothing happens.
void freetexts(const qx_timporter3d* d) {
  auto pool = pools().find(d);
  if (pool == pools().end()) return;
  for (auto& [text, copy] : pool->second) qx_mem_dealloc(copy, kSource, __LINE__);
  pools().erase(pool);
}

// Only forgets the addresses. The texts belong to the pool and are shared between faces, so
// freeing them here would free the same text once per face that names it.
void freeface(qx_timporter3dface* f) {
  for (int32_t q = 0; q < 4; q++) f->channelshader[q] = f->channelfile[q] = nullptr;
}

void freefaces(qx_txarray* faces) {
  const int32_t n = qx_xarray_getnbcell(faces);
  for (int32_t i = 0; i < n; i++) freeface(static_cast<qx_timporter3dface*>(qx_xarray_getcell(faces, i, 0)));
  qx_xarray_free(faces, kSource, __LINE__);
}

// The weight lists hang from the vertex cells, so they are freed while the cells can still be read
// and the vertex list goes last. A vertex that got no weight has a null list here.
void freevertices(qx_txarray* vertices) {
  const int32_t n = qx_xarray_getnbcell(vertices);
  for (int32_t i = 0; i < n; i++) {
    auto* v = static_cast<qx_timporter3dvertex*>(qx_xarray_getcell(vertices, i, 0));
    qx_xarray_free(v->weights, kSource, __LINE__);
  }
  qx_xarray_free(vertices, kSource, __LINE__);
}

// The text of a settings key, empty when absent.
const char* setting(const char* key) {
  // An absent key gives an empty text instead of null, so the result can go straight into choice
  // for comparing.
  const char* v = qx_field_getnamedkeyvalue(qx_sys_getfield(), key);
  return v ? v : "";
}

int32_t settingint(const char* key) { return qx_field_getnamedkeyint(qx_sys_getfield(), key, -1); }

// The position of text among the words (case ignored), or -1.
int32_t choice(const char* text, std::initializer_list<const char*> words) {
  // The result is the place in the list the caller wrote, so the order of the words there decides
  // the numbers: "y" among "no", "xyz", "y", "pivot" gives 2.
  int32_t i = 0;
  for (const char* w : words) {
    if (qx_str_cmpcase(text, w) == 0) return i;
    i++;
  }
  return -1;
}

// The short-name type of the part of s before its first "_", or -1.
int32_t prefixtype(const char* s) {
  // For "wet_floor" the part looked up is "wet"; a text without "_" has no prefix and gives -1. A
  // prefix longer than 511 characters is cut to 511 so that the closing zero still fits in head.
  const char* cut = std::strchr(s, '_');
  if (!cut) return -1;
  char head[512];
  const size_t n = static_cast<size_t>(cut - s) < sizeof head - 1 ? static_cast<size_t>(cut - s) : sizeof head - 1;
  std::memcpy(head, s, n);
  head[n] = 0;
  return qx_baseed_getrendershortnameindex(head);
}

// Tries the whole text as a short name, then as a full name, and only then its prefix. The order
// matters: a name that itself contains "_" is matched whole before it is cut at the "_".
int32_t nameonlytype(const char* s) {
  int32_t t = qx_baseed_getrendershortnameindex(s);
  if (t < 0) t = qx_baseed_getrendernameindex(s);
  if (t < 0) t = prefixtype(s);
  return t;
}

// Writes to out the short name of the type the shader resolves to. With no material the shader
// must not be null, since its length is measured and it is compared with the kept one.
void shortname(const char* shader, const char* material, char* out) {
  // Importers give every face of a file the same name: the last answer
  // without a material name is kept.
  static char last[512] = {};
  // Below zero until the first answer is kept, which stops the still empty text in last from
  // matching an empty shader name.
  static int32_t lasttype = -1;
  // Only answers without a material are kept or reused: with one, the material's name can decide
  // the type, so the shader text alone would not identify the answer.
  if (!material && lasttype >= 0 && std::strcmp(shader, last) == 0) {
    qx_baseed_getindexedrendershortname(lasttype, out);
    return;
  }
  const int32_t type = qx_importer3d_resolveshader(shader, material);
  // A name of 512 characters or more does not fit in last with its closing zero; it is resolved
  // anew each time and the answer kept before stays.
  if (!material && std::strlen(shader) < sizeof last) {
    std::strcpy(last, shader);
    lasttype = type;
  }
  qx_baseed_getindexedrendershortname(type, out);
}

// The first material of that name (case ignored), marked used; 0 when none.
int32_t findmaterial(qx_timporter3d* d, const char* name) {
  // Index 0 can mean either the first material or no match, but only a match sets the used mark.
  // Materials therefore have to be inserted before the faces that name them: a face keeps the
  // index found at that moment. Of two materials with the same name the earlier one is taken.
  const int32_t n = qx_xarray_getnbcell(d->materials);
  for (int32_t i = 0; i < n; i++) {
    auto* m = static_cast<qx_timporter3dmaterial*>(qx_xarray_getcell(d->materials, i, 0));
    if (qx_str_cmpcase(m->name, name) == 0) {
      m->used = 1;
      return i;
    }
  }
  return 0;
}

// Bones are objects of the description, found by name with case ignored. The index is the place in
// the object list, the first one when names repeat, and -1 when no object has that name yet.
int32_t findbone(qx_timporter3d* d, const char* name) {
  const int32_t n = qx_xarray_getnbcell(d->objects);
  for (int32_t i = 0; i < n; i++) {
    auto* o = static_cast<qx_timporter3dobj*>(qx_xarray_getcell(d->objects, i, 0));
    if (qx_str_cmpcase(o->name, name) == 0) return i;
  }
  return -1;
}

// Weights refer to a bone by its index, so the bone's object must already be inserted; a weight
// for an unknown name is dropped without a report.
void addweight(qx_timporter3d* d, qx_timporter3dvertex* v, const char* bone, float weight) {
  const int32_t b = findbone(d, bone);
  if (!v || b < 0) return;
  // The list is made with the first weight, so vertices that are never weighted carry none.
  if (!v->weights) v->weights = newlist(sizeof(qx_timporter3dweight));
  auto* w = append<qx_timporter3dweight>(v->weights);
  if (!w) return;
  w->bone = b;
  w->weight = weight;
}

// The shared face operations of objects and skins, on a vertex and face list.
void vertexinsert(qx_txarray* vertices, float x, float y, float z) {
  auto* v = append<qx_timporter3dvertex>(vertices);
  if (!v) return;
  v->x = x;
  v->y = y;
  v->z = z;
}

// Adds a face on three vertices already in the list. Indexes count from 0 within that list: with 4
// vertices, 0 to 3 are accepted and a 4 anywhere drops the whole face. The current face is then
// still the one before, since current means last in the list.
void faceon(qx_timporter3d* d, qx_txarray* vertices, qx_txarray* faces, int32_t v0, int32_t v1, int32_t v2,
            const char* material) {
  const int32_t n = qx_xarray_getnbcell(vertices);
  if (v0 < 0 || v1 < 0 || v2 < 0 || v0 >= n || v1 >= n || v2 >= n) return;
  auto* f = append<qx_timporter3dface>(faces);
  if (!f) return;
  f->corner[0].vertex = v0;
  f->corner[1].vertex = v1;
  f->corner[2].vertex = v2;
  f->material = findmaterial(d, material);
}

// Gives the face three vertices of its own, sharing none with earlier faces. The nine floats are
// x, y, z for each corner in turn. With 6 vertices in the list, the new ones bring it to 9 and the
// face takes 6, 7 and 8.
void faceinsert(qx_timporter3d* d, qx_txarray* vertices, qx_txarray* faces, const float* p, const char* material) {
  for (int32_t c = 0; c < 3; c++) vertexinsert(vertices, p[c * 3], p[c * 3 + 1], p[c * 3 + 2]);
  const int32_t n = qx_xarray_getnbcell(vertices);
  faceon(d, vertices, faces, n - 3, n - 2, n - 1, material);
}

// Nine values, red, green and blue for each corner in turn: corner 1 reads places 3, 4 and 5. Each
// is brought into 0 to 255, so 300 is kept as 255 and -5 as 0. Without a face nothing happens.
void facesetcolor(qx_timporter3dface* f, const int32_t* rgb) {
  if (!f) return;
  for (int32_t c = 0; c < 3; c++) {
    f->corner[c].r = clamp255(rgb[c * 3]);
    f->corner[c].g = clamp255(rgb[c * 3 + 1]);
    f->corner[c].b = clamp255(rgb[c * 3 + 2]);
  }
}

// Adds a texture channel to the face, four at the most; a fifth is ignored. The six uv values are
// u and v for each corner in turn, so corner 2 reads places 4 and 5, and they are stored under the
// channel's own number. Colours are brought into 0 to 255.
void faceinsertchannel(const qx_timporter3d* d, qx_timporter3dface* f, const float* uv, int32_t a, int32_t r,
                       int32_t g, int32_t b, const char* file, const char* shader) {
  if (!f || f->nbchannel >= 4) return;
  const int32_t q = f->nbchannel++;
  for (int32_t c = 0; c < 3; c++) {
    f->corner[c].u[q] = uv[c * 2];
    f->corner[c].v[q] = uv[c * 2 + 1];
  }
  f->channela[q] = clamp255(a);
  f->channelr[q] = clamp255(r);
  f->channelg[q] = clamp255(g);
  f->channelb[q] = clamp255(b);
  char text[512];
  shortname(shader, nullptr, text);
  // Null if the pool could not make the copy; the channel is counted all the same, so whoever
  // reads the faces must expect a channel without a shader text.
  f->channelshader[q] = newtext(d, text);
  // An empty file name leaves the channel's file null, as the zeroed face cell has it. The pointer
  // itself must not be null, since its first character is read.
  if (file[0]) {
    // The name is put together again from its file name and extension, which leaves out the
    // directory: "maps/wall.tga" is kept as "wall.tga".
    char name[512], ext[512];
    qx_str_getfilename(name, file);
    qx_str_getfileextension(ext, file);
    qx_str_append(name, ".");
    qx_str_append(name, ext);
    f->channelfile[q] = newtext(d, name);
  }
}

// The description is filled in sequence: an insert makes a new last cell, and the set and insert
// operations that follow work on that cell. There is no way here to go back to an earlier object,
// material or skin. Null for no description or an empty list, which the callers turn into doing
// nothing.
qx_timporter3dobj* currentobj(qx_timporter3d* d) { return d ? last<qx_timporter3dobj>(d->objects) : nullptr; }
qx_timporter3dmaterial* currentmaterial(qx_timporter3d* d) {
  return d ? last<qx_timporter3dmaterial>(d->materials) : nullptr;
}
qx_timporter3dskin* currentskin(qx_timporter3d* d) { return d ? last<qx_timporter3dskin>(d->skins) : nullptr; }
// The last face of the last object only. Right after a new object is inserted there is no current
// face, even if the object before it had some, so colours and channels are ignored until the new
// object gets its first face.
qx_timporter3dface* currentface(qx_timporter3d* d) {
  qx_timporter3dobj* o = currentobj(d);
  return o ? last<qx_timporter3dface>(o->faces) : nullptr;
}
qx_timporter3dface* currentskinface(qx_timporter3d* d) {
  qx_timporter3dskin* s = currentskin(d);
  return s ? last<qx_timporter3dface>(s->faces) : nullptr;
}

// The caller picks which animation mark is set through the member pointer. The speed and the two
// sizes are kept once per material: setting a second kind of animation leaves the first mark on
// but replaces these three numbers.
void setanim(qx_timporter3d* d, int32_t qx_timporter3dmaterial::*flag, int32_t speed, int32_t sizex,
             int32_t sizey) {
  qx_timporter3dmaterial* m = currentmaterial(d);
  if (!m) return;
  m->*flag = 1;
  m->animspeed = speed;
  m->animsizex = sizex;
  m->animsizey = sizey;
}

// Camera and object keys use the same record with a different meaning for r: an object key holds a
// quaternion in x, y, z, w order, a camera key holds three angles and a zero. The list a key is in
// tells which it is.
void appendkey(qx_txarray* keys, float x, float y, float z, float r0, float r1, float r2, float r3) {
  auto* k = append<qx_timporter3dkey>(keys);
  if (!k) return;
  k->x = x;
  k->y = y;
  k->z = z;
  k->r[0] = r0;
  k->r[1] = r1;
  k->r[2] = r2;
  k->r[3] = r3;
}

void appendquatern(qx_txarray* keys, float x, float y, float z, const qx_tquatern& q) {
  appendkey(keys, x, y, z, q.qx, q.qy, q.qz, q.qw);
}

}  // namespace

// ---- Shader names ----

int32_t qx_importer3d_resolveshader(const char* shader, const char* material) {
  // The shader's own name is tried first, and the material is asked only when that finds nothing.
  // Unlike the shader, a material name is not tried whole as a short name, only as a full name and
  // then by its prefix. A null shader counts as an empty name.
  int32_t t = nameonlytype(shader ? shader : "");
  if (t < 0 && material) {
    t = qx_baseed_getrendernameindex(material);
    if (t < 0) t = prefixtype(material);
  }
  // Type 2 stands in for a name that matches nothing, so the result is never negative and can be
  // used as an index by the callers.
  return t < 0 ? 2 : t;
}

// ---- Life cycle ----

qx_timporter3d* qx_importer3d_new() {
  // Freed whole (with the lists it has so far) when a list cannot be made.
  qx_towned<qx_timporter3d, qx_importer3d_free> held(
      static_cast<qx_timporter3d*>(qx_mem_clearalloc(sizeof(qx_timporter3d), kSource, __LINE__)));
  // The holder keeps the record until release at the end, so the early returns below free it and
  // the lists made so far. Because the record starts zeroed, members not set here, such as the
  // field and the owner, begin as null or 0.
  qx_timporter3d* d = held.get();
  if (!d) return nullptr;
  // Each entry pairs the address of a list member with its cell size. The first entry spells out
  // std::pair because the type of the braced ones after it is taken from there. Scenes keep only
  // an address per cell, and attributes are plain texts of 512 bytes.
  for (auto [list, cellsize] : {std::pair{&d->scenes, sizeof(qx_tscn3d*)},
                                {&d->materials, sizeof(qx_timporter3dmaterial)},
                                {&d->objects, sizeof(qx_timporter3dobj)},
                                {&d->skins, sizeof(qx_timporter3dskin)},
                                {&d->segments, sizeof(qx_timporter3danimsegment)},
                                {&d->lights, sizeof(qx_timporter3dlight)},
                                {&d->camerakeys, sizeof(qx_timporter3dkey)},
                                {&d->attributes, size_t{512}}})
    if (!(*list = newlist(static_cast<int32_t>(cellsize)))) return nullptr;
  d->optimizationlevel = settingint("importer_optimizationlevel");
  d->welding = settingint("importer_welding");
  d->ngonify = settingint("importer_ngonify");
  d->octree = settingint("importer_octree");
  d->weldingsize = settingint("importer_weldingsize");
  // At most one of the three centring marks is set. "no", an unknown word and an absent key all
  // leave the three at zero.
  switch (choice(setting("importer_center"), {"no", "xyz", "y", "pivot"})) {
    case 1: d->xyzcenter = 1; break;
    case 2: d->ycenter = 1; break;
    case 3: d->pivotcenter = 1; break;
    default: break;
  }
  // The number kept is the word's place in the list: "qxtc" gives 2. An absent or unknown word
  // falls back to 0, the same as "rgb".
  const int32_t compression = choice(setting("importer_texturecompression"), {"rgb", "paletted", "qxtc", "dct"});
  d->texturecompression = compression < 0 ? 0 : compression;
  d->lightraytracing = settingint("importer_lightraytracing");
  d->lightmap = settingint("importer_lightmap");
  d->lightradiosity = settingint("importer_lightradiosity");
  d->fastradiosity = settingint("importer_fastradiosity");
  d->multiplicativelightmap = settingint("importer_multiplicativelightmap");
  d->scale = settingint("importer_scale");
  d->lightmapsize = settingint("importer_lightmapsize");
  d->lightmapintensity = settingint("importer_lightmapintensity");
  d->radiosityiteration = settingint("importer_radiosityiteration");
  d->radiosityradius = settingint("importer_radiosityradius");
  d->radiosityattenuation = settingint("importer_radiosityattenuation");
  d->cameraspeed = settingint("importer_cameraspeed");
  d->quaternspeed = settingint("importer_quaternionspeed");
  d->morphspeed = settingint("importer_morphspeed");
  qx_tfield* settings = qx_sys_getfield();
  // Red, green and blue are the values 1, 2 and 3 of a single key. They are taken as the settings
  // give them, without the limit to 0 to 255 that the setter applies.
  d->ambientr = qx_field_getnamedkeyint(settings, "importer_ambientlight", 1);
  d->ambientg = qx_field_getnamedkeyint(settings, "importer_ambientlight", 2);
  d->ambientb = qx_field_getnamedkeyint(settings, "importer_ambientlight", 3);
  d->releaselight = settingint("importer_releaselight");
  d->releasefirstframe = settingint("importer_releasefirstframe");
  // Stays at -1 when the settings have no such key. The setter cannot bring that value back, since
  // it raises anything negative to 0.
  d->crunch = qx_field_getkeyindex(settings, "morvatin_pack") < 0 ? -1 : qx_sys_getpack();
  // The description becomes known to the live set only once its lists and settings are complete,
  // so a search through the set does not meet a half-made one. If it cannot be added it is freed
  // and null is returned.
  if (!live().add(d)) return nullptr;
  return held.release();
}

// Frees the description and what it owns from the inside out: the lists kept in object and skin
// cells, the scenes, then the outer lists, the field and the face texts. The bitmaps of material
// channels are left alone.
void qx_importer3d_free(qx_timporter3d* d) {
  if (!d) return;
  const int32_t nobj = qx_xarray_getnbcell(d->objects);
  for (int32_t i = 0; i < nobj; i++) {
    auto* o = static_cast<qx_timporter3dobj*>(qx_xarray_getcell(d->objects, i, 0));
    freefaces(o->faces);
    freevertices(o->vertices);
    qx_xarray_free(o->keys, kSource, __LINE__);
  }
  const int32_t nskin = qx_xarray_getnbcell(d->skins);
  for (int32_t i = 0; i < nskin; i++) {
    auto* s = static_cast<qx_timporter3dskin*>(qx_xarray_getcell(d->skins, i, 0));
    freefaces(s->faces);
    freevertices(s->vertices);
  }
  const int32_t nscene = qx_xarray_getnbcell(d->scenes);
  // A scene freed meanwhile by its maker (a script may) is not freed again.
  for (int32_t i = 0; i < nscene; i++)
    qx_scn3d_free(qx_scn3dlive_findscene(*static_cast<qx_tscn3d**>(qx_xarray_getcell(d->scenes, i, 0))));
  // These come after the loops above because their cells hold the addresses that the loops free.
  for (qx_txarray* list : {d->scenes, d->materials, d->objects, d->skins, d->segments, d->lights, d->camerakeys,
                           d->attributes})
    qx_xarray_free(list, kSource, __LINE__);
  qx_field_free(d->field);
  freetexts(d);
  // Removed before the owner's callback runs, so during that call the description can no longer be
  // found as a live one.
  live().remove(d);
  // The owner is destroyed only when both an owner and a callback were set. Both are read from the
  // description, so its memory has to be given back after this.
  if (d->owner && d->destroy) d->destroy(d->owner);
  qx_mem_dealloc(d, kSource, __LINE__);
}

void* qx_importer3d_getparentclass(qx_timporter3d* d) { return d ? d->owner : nullptr; }

// Replaces the owner and its callback without calling the earlier callback. The owner set last is
// the one handed to its callback when the description is freed.
void qx_importer3d_setparentclass(qx_timporter3d* d, void* owner, qx_tdestroycallback destroy) {
  if (!d) return;
  d->owner = owner;
  d->destroy = destroy;
}

// Makes holds one of the queries asked about who holds a record.
void qx_importer3d_register() { qx_hold_addquery(holds); }

// The address counts as a description only if it is in the live set; null or an unknown address
// gives null.
qx_timporter3d* qx_importer3d_find(const void* address) {
  const auto* d = static_cast<const qx_timporter3d*>(address);
  return address && live().has(d) ? const_cast<qx_timporter3d*>(d) : nullptr;
}

// ---- Scene settings ----

void qx_importer3d_scenesetname(qx_timporter3d* d, const char* name, const char* source) {
  if (!d) return;
  // An empty name, or one of these two names with case ignored, says nothing about the scene, so
  // the name is taken from the source file instead.
  if (!name[0] || qx_str_cmpcase(name, "blenderscene") == 0 || qx_str_cmpcase(name, "gmaxscene") == 0)
    qx_str_getfilename(d->name, source);
  else
    qx_str_copy(d->name, name);
  qx_str_copy(d->sourcefile, source);
}

void qx_importer3d_scenesettargetfile(qx_timporter3d* d, const char* file) {
  if (d) qx_str_copy(d->targetfile, file);
}

void qx_importer3d_scenesettargetworld3dfile(qx_timporter3d* d, const char* file) {
  if (d) qx_str_copy(d->targetworld3dfile, file);
}

void qx_importer3d_scenesetfield(qx_timporter3d* d, qx_tfield* field) {
  // Setting the field it already has must do nothing: the step below would free it and then keep
  // its address.
  if (!d || field == d->field) return;
  // The description owns its field: the one it replaces would be lost.
  qx_field_free(d->field);
  d->field = field;
}

void qx_importer3d_scenesetambientlight(qx_timporter3d* d, int32_t red, int32_t green, int32_t blue) {
  if (!d) return;
  d->ambientr = clamp255(red);
  d->ambientg = clamp255(green);
  d->ambientb = clamp255(blue);
}

void qx_importer3d_scenesetcrunch(qx_timporter3d* d, int32_t level) {
  // Brought into 0 to 5: a level of 9 is kept as 5 and -3 as 0.
  if (d) d->crunch = level < 0 ? 0 : level > 5 ? 5 : level;
}

// Writes one setter for each operation and member pair in the header's list, so a plain integer
// setting is added there and not here. The value is stored as given, without a limit.
#define QX_IMPORTER3D_DEFINEINT(op, member) \
  void op(qx_timporter3d* d, int32_t value) {  \
    if (d) d->member = value;                  \
  }
QX_IMPORTER3D_SCENEINTS(QX_IMPORTER3D_DEFINEINT)
#undef QX_IMPORTER3D_DEFINEINT

// ---- Scene lists ----

void qx_importer3d_sceneinsertanimsegment(qx_timporter3d* d, const char* file, int32_t first, int32_t last) {
  if (!d) return;
  auto* s = append<qx_timporter3danimsegment>(d->segments);
  if (!s) return;
  qx_str_copy(s->file, file);
  s->first = first;
  s->last = last;
}

// Whether a live description holds the scene already: a second owner would
// free it twice.
bool qx_importer3d_holdsscene(const qx_tscn3d* scene) {
  // All live descriptions are searched, including the one the caller is about to fill, so adding
  // the same scene twice to one description is caught too.
  for (const qx_timporter3d* d : live().records<qx_timporter3d>()) {
    const int32_t n = qx_xarray_getnbcell(d->scenes);
    for (int32_t i = 0; i < n; i++)
      if (*static_cast<qx_tscn3d**>(qx_xarray_getcell(d->scenes, i, 0)) == scene) return true;
  }
  return false;
}

// On success the scene belongs to the description, which frees it with itself. When it is refused,
// because some live description holds it already or the list cannot grow, it stays with the caller
// and nothing is reported.
void qx_importer3d_scenemergescene(qx_timporter3d* d, qx_tscn3d* scene) {
  if (!d || !scene || qx_importer3d_holdsscene(scene)) return;
  auto* cell = static_cast<qx_tscn3d**>(qx_xarray_insertcellend(d->scenes, kSource, __LINE__));
  if (cell) *cell = scene;
}

void qx_importer3d_sceneinsertcameraangle(qx_timporter3d* d, float x, float y, float z, int32_t ax, int32_t ay,
                                          int32_t az) {
  if (!d) return;
  // Camera keys keep their angles as floats in the first three places of r; the fourth is not used
  // and set to zero.
  appendkey(d->camerakeys, x, y, z, static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(az), 0.0f);
}

void qx_importer3d_sceneinsertcameratarget(qx_timporter3d* d, float x, float y, float z, float tx, float ty,
                                           float tz, int32_t roll) {
  if (!d) return;
  // Pitch and heading are worked out from the direction between the position and the target. Roll
  // cannot follow from two points, so the caller gives it, and it goes in as the third angle.
  int32_t pitch = 0, heading = 0;
  qx_eng3d_vectortoangle(x, y, z, tx, ty, tz, &pitch, &heading);
  qx_importer3d_sceneinsertcameraangle(d, x, y, z, pitch, heading, roll);
}

void qx_importer3d_sceneinsertcameraquatern(qx_timporter3d* d, float x, float y, float z, float qx, float qy,
                                            float qz, float qw) {
  if (!d) return;
  // The turn is converted to a matrix and then to angles, because camera keys are kept as angles
  // whichever way they were given.
  qx_tquatern q{};
  q.qx = qx;
  q.qy = qy;
  q.qz = qz;
  q.qw = qw;
  qx_tmatrix m{};
  qx_eng3d_quaterntomatrix(&q, &m);
  int32_t ax = 0, ay = 0, az = 0;
  qx_eng3d_matrixtoanglexzy(&m, &ax, &ay, &az);
  qx_importer3d_sceneinsertcameraangle(d, x, y, z, ax, ay, az);
}

// ---- Materials ----

void qx_importer3d_materialinsert(qx_timporter3d* d, const char* name) {
  if (!d) return;
  // The new material becomes the current one for the channel and setting calls that follow.
  // Mipmaps start on; the other settings start at zero from the new cell.
  auto* m = append<qx_timporter3dmaterial>(d->materials);
  if (!m) return;
  qx_str_copy(m->name, name);
  m->mipmap = 1;
}

void qx_importer3d_materialinsertchannel(qx_timporter3d* d, qx_tbitmap* bitmap, const char* file,
                                         const char* shader, int32_t a, int32_t r, int32_t g, int32_t b) {
  // Fills the next free channel of the current material, up to four; a fifth is ignored. The
  // bitmap is kept by address, not copied, and is not taken when the call is ignored. The channel
  // is counted last, once its members are set.
  qx_timporter3dmaterial* m = currentmaterial(d);
  if (!m || m->nbchannel >= 4) return;
  const int32_t q = m->nbchannel;
  m->channelbitmap[q] = bitmap;
  qx_str_copy(m->channelfile[q], file);
  // Only the first channel falls back on the material's own name.
  shortname(shader, q == 0 ? m->name : nullptr, m->channelshader[q]);
  m->channela[q] = clamp255(a);
  m->channelr[q] = clamp255(r);
  m->channelg[q] = clamp255(g);
  m->channelb[q] = clamp255(b);
  m->nbchannel = q + 1;
}

void qx_importer3d_materialsetparent(qx_timporter3d* d, const char* parent) {
  // The parent is kept as a name and not looked up here, so it may be inserted later.
  qx_timporter3dmaterial* m = currentmaterial(d);
  if (m) qx_str_copy(m->parent, parent);
}

void qx_importer3d_materialsetanimblock(qx_timporter3d* d, int32_t speed, int32_t sizex, int32_t sizey) {
  setanim(d, &qx_timporter3dmaterial::animblock, speed, sizex, sizey);
}
void qx_importer3d_materialsetanimscroll(qx_timporter3d* d, int32_t speed, int32_t sizex, int32_t sizey) {
  setanim(d, &qx_timporter3dmaterial::animscroll, speed, sizex, sizey);
}
void qx_importer3d_materialsetanimwave(qx_timporter3d* d, int32_t speed, int32_t sizex, int32_t sizey) {
  setanim(d, &qx_timporter3dmaterial::animwave, speed, sizex, sizey);
}
void qx_importer3d_materialsetanimtexture(qx_timporter3d* d, int32_t speed, int32_t sizex, int32_t sizey) {
  setanim(d, &qx_timporter3dmaterial::animtexture, speed, sizex, sizey);
}

// As for the scene settings, one setter per entry of the header's list, but on the last material
// inserted; with none yet, the call does nothing.
#define QX_IMPORTER3D_DEFINEMATERIALINT(op, member) \
  void op(qx_timporter3d* d, int32_t value) {          \
    if (qx_timporter3dmaterial* m = currentmaterial(d)) m->member = value; \
  }
QX_IMPORTER3D_MATERIALINTS(QX_IMPORTER3D_DEFINEMATERIALINT)
#undef QX_IMPORTER3D_DEFINEMATERIALINT

// ---- Objects ----

void qx_importer3d_objinsert(qx_timporter3d* d, const char* name, float x, float y, float z) {
  if (!d) return;
  // The object becomes the current one and gets empty lists of its own at once. Vertex indexes
  // therefore start again at 0 for each object.
  auto* o = append<qx_timporter3dobj>(d->objects);
  if (!o) return;
  qx_str_copy(o->name, name);
  o->x = x;
  o->y = y;
  o->z = z;
  o->vertices = newlist(sizeof(qx_timporter3dvertex));
  o->faces = newlist(sizeof(qx_timporter3dface));
  o->keys = newlist(sizeof(qx_timporter3dkey));
}

void qx_importer3d_objinsertchannel(qx_timporter3d* d, const char* file, const char* shader, int32_t a, int32_t r,
                                    int32_t g, int32_t b) {
  qx_timporter3dobj* o = currentobj(d);
  if (!o || o->nbchannel >= 4) return;
  const int32_t q = o->nbchannel++;
  // Kept as given, directory included, unlike the file name of a face channel. An empty one leaves
  // the zeroed text of the cell.
  if (file[0]) qx_str_copy(o->channelfile[q], file);
  shortname(shader, nullptr, o->channelshader[q]);
  o->channela[q] = clamp255(a);
  o->channelr[q] = clamp255(r);
  o->channelg[q] = clamp255(g);
  o->channelb[q] = clamp255(b);
}

void qx_importer3d_objsetparent(qx_timporter3d* d, const char* parent) {
  qx_timporter3dobj* o = currentobj(d);
  if (o) qx_str_copy(o->parent, parent);
}

void qx_importer3d_objinsertanimquatern(qx_timporter3d* d, float x, float y, float z, float qx, float qy, float qz,
                                        float qw) {
  qx_timporter3dobj* o = currentobj(d);
  if (o) appendkey(o->keys, x, y, z, qx, qy, qz, qw);
}

void qx_importer3d_objinsertanimmatrix(qx_timporter3d* d, float x, float y, float z, float m0, float m1, float m2,
                                       float m3, float m4, float m5, float m6, float m7, float m8) {
  qx_timporter3dobj* o = currentobj(d);
  if (!o) return;
  // The nine values fill the matrix in the order given. It is stored as a quaternion, so object
  // keys have one form whether they came as a matrix, as angles or as a quaternion.
  qx_tmatrix m{{m0, m1, m2, m3, m4, m5, m6, m7, m8}};
  qx_tquatern q{};
  qx_eng3d_matrixtoquatern(&m, &q);
  appendquatern(o->keys, x, y, z, q);
}

void qx_importer3d_objinsertanimangle(qx_timporter3d* d, float x, float y, float z, int32_t ax, int32_t ay,
                                      int32_t az) {
  qx_timporter3dobj* o = currentobj(d);
  if (!o) return;
  qx_tquatern q{};
  qx_eng3d_angletoquatern(&q, ax, ay, az);
  appendquatern(o->keys, x, y, z, q);
}

#define QX_IMPORTER3D_DEFINEOBJINT(op, member) \
  void op(qx_timporter3d* d, int32_t value) {     \
    if (qx_timporter3dobj* o = currentobj(d)) o->member = value; \
  }
QX_IMPORTER3D_OBJINTS(QX_IMPORTER3D_DEFINEOBJINT)
#undef QX_IMPORTER3D_DEFINEOBJINT

// ---- Geometry ----

void qx_importer3d_vertexinsert(qx_timporter3d* d, float x, float y, float z) {
  if (qx_timporter3dobj* o = currentobj(d)) vertexinsert(o->vertices, x, y, z);
}

void qx_importer3d_objreserve(qx_timporter3d* d, int32_t faces) {
  qx_timporter3dobj* o = currentobj(d);
  // The upper bound keeps three times the count within 32 bits: 715827882 faces need 2147483646
  // vertices, which fits, while one face more would overflow.
  if (!o || faces <= 0 || faces > INT32_MAX / 3) return;
  qx_xarray_reserve(o->faces, faces, kSource, __LINE__);
  // Three vertices per face, the number added when each face brings its own corners. Faces built
  // on shared vertices need fewer.
  qx_xarray_reserve(o->vertices, 3 * faces, kSource, __LINE__);
}

void qx_importer3d_reserveobjects(qx_timporter3d* d, int32_t objects) {
  if (!d || objects <= 0) return;
  // Lives to the end of the function, so it covers the reserve call below.
  qx_tmemsoftscope soft;
  qx_xarray_reserve(d->objects, objects, kSource, __LINE__);
}

void qx_importer3d_faceinsert(qx_timporter3d* d, float x0, float y0, float z0, float x1, float y1, float z1,
                              float x2, float y2, float z2, const char* material) {
  const float p[9] = {x0, y0, z0, x1, y1, z1, x2, y2, z2};
  if (qx_timporter3dobj* o = currentobj(d)) faceinsert(d, o->vertices, o->faces, p, material);
}

void qx_importer3d_faceinsertindexed(qx_timporter3d* d, int32_t v0, int32_t v1, int32_t v2, const char* material) {
  // The indexes refer to the current object's own vertices, which must be inserted first; a face
  // with an index outside them is dropped.
  if (qx_timporter3dobj* o = currentobj(d)) faceon(d, o->vertices, o->faces, v0, v1, v2, material);
}

void qx_importer3d_facesetcolor(qx_timporter3d* d, int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1,
                                int32_t b1, int32_t r2, int32_t g2, int32_t b2) {
  const int32_t rgb[9] = {r0, g0, b0, r1, g1, b1, r2, g2, b2};
  facesetcolor(currentface(d), rgb);
}

void qx_importer3d_faceinsertchannel(qx_timporter3d* d, float u0, float v0, float u1, float v1, float u2, float v2,
                                     int32_t a, int32_t r, int32_t g, int32_t b, const char* file,
                                     const char* shader) {
  const float uv[6] = {u0, v0, u1, v1, u2, v2};
  faceinsertchannel(d, currentface(d), uv, a, r, g, b, file, shader);
}

void qx_importer3d_facesettwosided(qx_timporter3d* d, int32_t flag) {
  if (qx_timporter3dface* f = currentface(d)) f->twosided = flag;
}

// ---- Skins ----

void qx_importer3d_skininsert(qx_timporter3d* d, const char* name) {
  if (!d) return;
  // A skin has vertices and faces like an object but no keys; its movement is tied to objects
  // through the weights of its vertices.
  auto* s = append<qx_timporter3dskin>(d->skins);
  if (!s) return;
  qx_str_copy(s->name, name);
  s->vertices = newlist(sizeof(qx_timporter3dvertex));
  s->faces = newlist(sizeof(qx_timporter3dface));
}

void qx_importer3d_skinvertexinsert(qx_timporter3d* d, float x, float y, float z) {
  if (qx_timporter3dskin* s = currentskin(d)) vertexinsert(s->vertices, x, y, z);
}

void qx_importer3d_skinfaceinsert(qx_timporter3d* d, float x0, float y0, float z0, float x1, float y1, float z1,
                                  float x2, float y2, float z2, const char* material) {
  const float p[9] = {x0, y0, z0, x1, y1, z1, x2, y2, z2};
  if (qx_timporter3dskin* s = currentskin(d)) faceinsert(d, s->vertices, s->faces, p, material);
}

void qx_importer3d_skinfaceinsertindexed(qx_timporter3d* d, int32_t v0, int32_t v1, int32_t v2,
                                         const char* material) {
  // The indexes count in the skin's own vertex list, not in that of the current object.
  if (qx_timporter3dskin* s = currentskin(d)) faceon(d, s->vertices, s->faces, v0, v1, v2, material);
}

void qx_importer3d_skinfacesetcolor(qx_timporter3d* d, int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1,
                                    int32_t b1, int32_t r2, int32_t g2, int32_t b2) {
  const int32_t rgb[9] = {r0, g0, b0, r1, g1, b1, r2, g2, b2};
  facesetcolor(currentskinface(d), rgb);
}

void qx_importer3d_skinfaceinsertchannel(qx_timporter3d* d, float u0, float v0, float u1, float v1, float u2,
                                         float v2, int32_t a, int32_t r, int32_t g, int32_t b, const char* file,
                                         const char* shader) {
  const float uv[6] = {u0, v0, u1, v1, u2, v2};
  faceinsertchannel(d, currentskinface(d), uv, a, r, g, b, file, shader);
}

void qx_importer3d_skinfacesettwosided(qx_timporter3d* d, int32_t flag) {
  if (qx_timporter3dface* f = currentskinface(d)) f->twosided = flag;
}

void qx_importer3d_skinvertexinsertweight(qx_timporter3d* d, const char* bone, float weight) {
  qx_timporter3dskin* s = currentskin(d);
  // The weight goes to the last vertex of the current skin. After a face that brought its own
  // vertices, that is its third corner; the other corners are reached with the operation below.
  if (s) addweight(d, last<qx_timporter3dvertex>(s->vertices), bone, weight);
}

void qx_importer3d_skinfaceinsertweight(qx_timporter3d* d, int32_t corner, const char* bone, float weight) {
  qx_timporter3dskin* s = currentskin(d);
  qx_timporter3dface* f = currentskinface(d);
  if (!s || !f || corner < 0 || corner > 2) return;
  // The corner's index was checked against the vertex list when the face was made, and vertices
  // are only ever added, so it still points at a cell. The weight belongs to the vertex: when
  // faces share it, it counts for all of them, and giving it again for each face adds it again.
  addweight(d, static_cast<qx_timporter3dvertex*>(qx_xarray_getcell(s->vertices, f->corner[corner].vertex, 0)),
            bone, weight);
}

// ---- Lights and attributes ----

void qx_importer3d_lightinsert(qx_timporter3d* d, const char* name, float x, float y, float z, float radius,
                               int32_t r, int32_t g, int32_t b) {
  // Written as a negated comparison so that a radius that is not a number is refused together with
  // zero and negative ones.
  if (!d || !(radius > 0.0f)) return;
  auto* l = append<qx_timporter3dlight>(d->lights);
  if (!l) return;
  qx_str_copy(l->name, name);
  l->x = x;
  l->y = y;
  l->z = z;
  l->radius = radius;
  l->r = clamp255(r);
  l->g = clamp255(g);
  l->b = clamp255(b);
}

void qx_importer3d_attributeinsert(qx_timporter3d* d, const char* text) {
  if (!d) return;
  // The cell itself is the text, so attributes need no freeing of their own beyond that of the
  // list.
  auto* cell = static_cast<char*>(qx_xarray_insertcellend(d->attributes, kSource, __LINE__));
  if (cell) qx_str_copy(cell, text);
}

// ---- Script operations ----

void qx_importer3d_scriptscenesetfield(qx_timporter3d* d, qx_tfield* field) {
  bool held = false;
  // The description itself is left out of the search, so a script may hand it the field it already
  // has; that call then changes nothing.
  for (const qx_timporter3d* other : live().records<qx_timporter3d>()) held = held || (other != d && other->field == field);
  // The description frees its field: one it did not get whole, or shares
  // with another, would be freed twice.
  if (!qx_field_find(field) || held) {
    qx_kestools_reporterror(QX_SOURCEFILE, __LINE__);
    return;
  }
  qx_importer3d_scenesetfield(d, field);
}


// The table is filled by position from the same list that binds the script functions, so the
// members of its type must follow the order of that list. It is made at compile time and shared by
// all callers, who must not free it.
const qx_timporter3doperations* qx_importer3d_operations() {
#define QX_IMPORTER3D_OPERATION(fn) &fn,
  static constexpr qx_timporter3doperations kOwn = {QX_IMPORTER3D_GFUNCS(QX_IMPORTER3D_OPERATION)};
#undef QX_IMPORTER3D_OPERATION
  return &kOwn;
}

int32_t qx_importer3d_ginstall(qx_tkesclass* c) {
  // Binds the functions of the shared list to the class, so an operation added to the list reaches
  // both the scripts and the table above.
  QX_KES_BIND(c, QX_IMPORTER3D_GFUNCS);
  return 0;
}
