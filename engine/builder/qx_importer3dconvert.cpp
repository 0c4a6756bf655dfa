// qx_importer3d: the conversion of a description into an engine scene, and
// the scene, world and segment files it saves.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_lowmem.h"
#include "qx_importer3d.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_obj3d.h"
#include "qx_plugin.h"
#include "qx_scn3d.h"
#include "qx_scn3dlive.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_importer3d);
constexpr int32_t kred = 0xF800;  // RGB565

// A progress window over n items, redrawn only when its integer value moves.
struct progress {
  qx_twbwindow* window;
  const char* text;
  progress(const char* t) : window(qx_winbox_installprogress(-1, -1)), text(t) {}
  // Right above the centred window a nested pass shows. The toolkit centres
  // every progress window, so its own is moved there; a window a plug-in
  // makes stays where the plug-in put it.
  progress(const char* t, bool) : progress(t) {
    if (!window || qx_plugin_gethook(QX_HOOK_qx_winbox_installprogress)) return;
    const int32_t h = qx_winbox_windowgetframesizey(window);
    qx_winbox_windowsetpos(window, qx_winbox_windowgetposx(window), std::max((qx_screen_getsizey() - h) / 2 - h - 4, 0));
  }
  ~progress() {
    if (window) {
      qx_winbox_progress(window, text, 2, 256);
      qx_winbox_uninstallprogress(window);
    }
  }
  void step(int32_t i, int32_t n) {
    if (!window || n <= 0) return;
    const int64_t value = static_cast<int64_t>(i) * 256 / n;
    if (value != (static_cast<int64_t>(i) * 256 - 256) / n)
      qx_winbox_progress(window, text, 2, static_cast<int32_t>(value));
  }
};

template <class T>
T* cell(qx_txarray* list, int32_t i) {
  return static_cast<T*>(qx_xarray_getcell(list, i, 0));
}

void print(const std::string& text) { qx_winbox_printconsol(text.c_str()); }

bool anycolour(const int32_t* a, const int32_t* r, const int32_t* g, const int32_t* b, int32_t q) {
  return a[q] || r[q] || g[q] || b[q];
}

bool startscase(const char* name, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (std::strlen(name) < n) return false;
  char head[16];
  std::memcpy(head, name, n);
  head[n] = 0;
  return qx_str_cmpcase(head, prefix) == 0;
}

int32_t indexof(qx_tscn3d* scene, qx_tobj3d* o) {
  const int32_t n = qx_scn3d_getnbobj3d(scene);
  for (int32_t i = 0; i < n; i++)
    if (qx_scn3d_getindexedobj3d(scene, i) == o) return i;
  return -1;
}

// The conversion's own state: the scene it builds, and for each description
// object the scene object made from it (null once deleted), so that face
// maps and explodes find their object whatever the morph step deleted.
struct conversion {
  qx_timporter3d* d;
  qx_tscn3d* scene;
  std::vector<qx_tobj3d*> made;
  bool error = false;

  void deleteobject(int32_t index) {
    qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, index);
    if (!o) return;
    for (auto& m : made)
      if (m == o) m = nullptr;
    qx_scn3d_deleteobj3d(scene, index);
  }

  // The slot of the bitmap named key, or -1.
  int32_t slotnamed(const char* key) {
    qx_tmaterial3d* m = qx_scn3d_getnamedmaterial3d(scene, key);
    return m ? qx_scn3d_getmaterial3dindex(scene, m) : -1;
  }

  void settings() {
    char text[512];
    qx_str_inttodec(text, d->optimizationlevel);
    qx_field_setnamedkeyvalue(qx_sys_getfield(), "importer_optimizationlevel", text);
    static const char* const kcompression[] = {"rgb", "paletted", "qxtc", "dct"};
    if (d->texturecompression >= 0 && d->texturecompression <= 3)
      qx_field_setnamedkeyvalue(qx_sys_getfield(), "importer_texturecompression", kcompression[d->texturecompression]);
    scene = qx_scn3d_new();
    qx_scn3d_setname(scene, d->name);
  }

  void nullmaterial() {
    if (qx_xarray_getnbcell(d->materials) > 0) return;
    qx_importer3d_materialinsert(d, "Nullmaterial");
    auto* m = cell<qx_timporter3dmaterial>(d->materials, 0);
    if (!m) return;
    m->nbchannel = 1;
    qx_str_copy(m->channelshader[0], "m_nullmaterial");
    m->channela[0] = m->channelr[0] = m->channelg[0] = m->channelb[0] = 255;
    m->collisionid = 1;
  }

  void cameratrack() {
    const int32_t n = qx_xarray_getnbcell(d->camerakeys);
    for (int32_t i = 0; i < n; i++) {
      auto* k = cell<qx_timporter3dkey>(d->camerakeys, i);
      qx_scn3d_insertcameraanimangle(scene, qx_scn3d_getnbcameraanim(scene), k->x, k->y, k->z,
                                     static_cast<int32_t>(k->r[0]), static_cast<int32_t>(k->r[1]),
                                     static_cast<int32_t>(k->r[2]));
    }
  }

  void slotsettings(int32_t index, const qx_timporter3dmaterial* m, bool sequence) {
    qx_tmaterial3d* s = qx_scn3d_getindexedmaterial3d(scene, index);
    if (!s) return;
    qx_material3d_setmipmap(s, m->mipmap);
    qx_material3d_setdynamic(s, m->dynamic);
    if (sequence) {
      qx_material3d_setanimationtypetexture(s);
      qx_material3d_setanimationspeed(s, m->animspeed);
      qx_material3d_setanimationsize(s, m->animsizex, m->animsizey);
    }
  }

  // The frames file0, file1, ... of a texture-sequence material.
  void sequence(int32_t base, const char* file, const qx_timporter3dmaterial* m, progress& bar) {
    char directory[512], name[512], extension[512];
    qx_str_getfiledirectory(directory, file);
    qx_str_getfilename(name, file);
    qx_str_getfileextension(extension, file);
    for (int32_t n = 0; n < INT32_MAX; n++) {
      const std::string frame = std::string(name) + std::to_string(n);
      int32_t slot = slotnamed(frame.c_str());
      if (slot < 0) {
        const std::string path = std::string(directory) + frame + "." + extension;
        qx_tbitmap* b = qx_bitmap_loadall(path.c_str());
        if (!b) {
          if (n == 0) qx_material3d_disableanimation(qx_scn3d_getindexedmaterial3d(scene, base));
          return;
        }
        print(path);
        bar.step(n % 256, 256);
        slot = qx_scn3d_insertmaterial3d(scene, b);
      }
      slotsettings(slot, m, true);
    }
  }

  void materials() {
    qx_winbox_printconsol("");
    qx_winbox_printconsol("Importing materials...");
    progress bar("Importing materials...");
    // A bitmap handed in by several channels goes into the scene once: the
    // scene owns what it is given and frees the old bitmap of a slot it
    // replaces, which would be the same one.
    std::vector<std::pair<qx_tbitmap*, int32_t>> inserted;
    const int32_t count = qx_xarray_getnbcell(d->materials);
    for (int32_t i = 0; i < count; i++) {
      bar.step(i, count);
      auto* m = cell<qx_timporter3dmaterial>(d->materials, i);
      if (!m->used) continue;
      for (int32_t q = 0; q < 4; q++) {
        if (qx_tbitmap* b = m->channelbitmap[q]) {
          print(qx_bitmap_getname(b));
          int32_t slot = -1;
          for (auto& [bitmap, index] : inserted)
            if (bitmap == b) slot = index;
          if (slot < 0) {
            slot = qx_scn3d_insertmaterial3d(scene, b);
            inserted.emplace_back(b, slot);
          }
          m->channelmaterial[q] = slot;
          continue;
        }
        if (!m->channelfile[q][0]) continue;
        char key[512];
        qx_str_getfilename(key, m->channelfile[q]);
        int32_t slot = slotnamed(key);
        if (slot >= 0) {
          m->channelmaterial[q] = slot;
        } else {
          print(m->channelfile[q]);
          if (qx_tbitmap* b = qx_bitmap_loadall(m->channelfile[q])) {
            m->channelmaterial[q] = qx_scn3d_insertmaterial3d(scene, b);
          } else {
            qx_winbox_printcolorconsol("Warning, texture not found!", kred);
            error = true;
          }
        }
        slot = slotnamed(key);
        if (slot < 0) continue;
        slotsettings(slot, m, false);
        qx_tmaterial3d* s = qx_scn3d_getindexedmaterial3d(scene, slot);
        if (m->animblock) qx_material3d_setanimationtypeblock(s);
        if (m->animscroll) qx_material3d_setanimationtypescroll(s);
        if (m->animwave) qx_material3d_setanimationtypewave(s);
        if (m->animtexture) {
          qx_material3d_setanimationtypetexture(s);
          sequence(slot, m->channelfile[q], m, bar);
        }
        s = qx_scn3d_getindexedmaterial3d(scene, slot);
        qx_material3d_setanimationspeed(s, m->animspeed);
        qx_material3d_setanimationsize(s, m->animsizex, m->animsizey);
      }
    }
  }

  // The attributes of scene face k, made from the description's face f.
  void face(qx_tobj3d* o, const qx_timporter3dobj* src, const qx_timporter3dface* f, int32_t k) {
    auto* m = cell<qx_timporter3dmaterial>(d->materials, f->material);
    if (!m) m = cell<qx_timporter3dmaterial>(d->materials, 0);
    int32_t channels = f->nbchannel;
    for (int32_t q = 0; q < 4; q++) {
      if (q == 0) {
        qx_obj3d_setfacematerial(o, k, 0, m->channelmaterial[0]);
        channels = 1;
      }
      int32_t t = qx_baseed_getrendershortnameindex(m->channelshader[q]);
      if (t >= 0) {
        qx_obj3d_setfacerender(o, k, q, t);
        qx_obj3d_setfacematerial(o, k, q, m->channelmaterial[q]);
        channels = q + 1;
      }
      t = qx_baseed_getrendershortnameindex(src->channelshader[q]);
      if (t >= 0) {
        qx_obj3d_setfacerender(o, k, q, t);
        qx_obj3d_setfacematerial(o, k, q, src->channelmaterial[q]);
        channels = q + 1;
      }
      t = f->channelshader[q] ? qx_baseed_getrendershortnameindex(f->channelshader[q]) : -1;
      if (t >= 0) {
        qx_obj3d_setfacerender(o, k, q, t);
        qx_obj3d_setfacematerial(o, k, q, m->channelmaterial[q]);
        channels = q + 1;
      }
      if (src->channelfile[q][0]) qx_obj3d_setfacematerial(o, k, q, src->channelmaterial[q]);
      if (f->channelfile[q] && f->channelfile[q][0]) {
        if (qx_tbitmap* b = qx_bitmap_loadall(f->channelfile[q])) {
          qx_material3d_checkbitmap(b);
          const int32_t slot = qx_scn3d_insertmaterial3d(scene, b);
          const_cast<qx_timporter3dface*>(f)->channelmaterial[q] = slot;
          qx_obj3d_setfacematerial(o, k, q, slot);
        }
      }
      if (anycolour(m->channela, m->channelr, m->channelg, m->channelb, q))
        qx_obj3d_setfacecolor(o, k, q, m->channela[q], m->channelr[q], m->channelg[q], m->channelb[q]);
      if (anycolour(src->channela, src->channelr, src->channelg, src->channelb, q))
        qx_obj3d_setfacecolor(o, k, q, src->channela[q], src->channelr[q], src->channelg[q], src->channelb[q]);
      if (anycolour(f->channela, f->channelr, f->channelg, f->channelb, q))
        qx_obj3d_setfacecolor(o, k, q, f->channela[q], f->channelr[q], f->channelg[q], f->channelb[q]);
    }
    qx_obj3d_setfacenbchannel(o, k, channels);
    for (int32_t c = 0; c < 3; c++) {
      for (int32_t q = 0; q < 4; q++) qx_obj3d_setpointfacecoordmap(o, k, q, c, f->corner[c].u[q], f->corner[c].v[q]);
      qx_obj3d_setpointfacecolor(o, k, c, 255, f->corner[c].r, f->corner[c].g, f->corner[c].b);
    }
    if (f->twosided) qx_obj3d_setfaceflag(o, k, qx_obj3d_getfaceflag(o, k) | 1);
  }

  // The objects without a face make nothing: they leave the description,
  // all in one sweep (one at a time, each removal moved every object after
  // it), so that description object i stays scene object i.
  void dropfaceless() {
    const int32_t count = qx_xarray_getnbcell(d->objects);
    const size_t size = sizeof(qx_timporter3dobj);
    int32_t kept = 0;
    for (int32_t i = 0; i < count; i++) {
      auto* src = cell<qx_timporter3dobj>(d->objects, i);
      if (qx_xarray_getnbcell(src->faces) == 0) {
        const int32_t nvertex = qx_xarray_getnbcell(src->vertices);
        for (int32_t v = 0; v < nvertex; v++)
          qx_xarray_free(cell<qx_timporter3dvertex>(src->vertices, v)->weights, kSource, __LINE__);
        qx_xarray_free(src->vertices, kSource, __LINE__);
        qx_xarray_free(src->faces, kSource, __LINE__);
        qx_xarray_free(src->keys, kSource, __LINE__);
        continue;
      }
      if (kept != i) std::memcpy(cell<qx_timporter3dobj>(d->objects, kept), src, size);
      kept++;
    }
    if (kept < count) qx_xarray_deleteblock(d->objects, kept, count - kept, kSource, __LINE__);
  }

  void objects() {
    qx_winbox_printconsol("Importing objects...");
    progress bar("Importing objects...");
    dropfaceless();
    const int32_t count = qx_xarray_getnbcell(d->objects);
    for (int32_t i = 0; i < count; i++) {
      bar.step(i, count);
      auto* src = cell<qx_timporter3dobj>(d->objects, i);
      const int32_t nface = qx_xarray_getnbcell(src->faces);
      for (int32_t q = 0; q < 4; q++) {
        if (!src->channelfile[q][0]) continue;
        if (qx_tbitmap* b = qx_bitmap_loadall(src->channelfile[q]))
          src->channelmaterial[q] = qx_scn3d_insertmaterial3d(scene, b);
      }
      qx_scn3d_insertobj3d(scene, src->name, src->x, src->y, src->z);
      qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, qx_scn3d_getnbobj3d(scene) - 1);
      made.push_back(o);
      // Every point, then every face, each array grown once; then each
      // face made (a face on a vertex that does not exist makes none) takes
      // its attributes, in order.
      const int32_t nvertex = qx_xarray_getnbcell(src->vertices);
      std::vector<float> xyz;
      xyz.reserve(3 * static_cast<size_t>(nvertex));
      for (int32_t v = 0; v < nvertex; v++) {
        auto* p = cell<qx_timporter3dvertex>(src->vertices, v);
        xyz.insert(xyz.end(), {p->x, p->y, p->z});
      }
      qx_obj3d_insertpoints(o, nvertex, xyz.data());
      std::vector<int32_t> corners;
      corners.reserve(3 * static_cast<size_t>(nface));
      for (int32_t f = 0; f < nface; f++) {
        const auto* c = cell<qx_timporter3dface>(src->faces, f)->corner;
        corners.insert(corners.end(), {c[0].vertex, c[1].vertex, c[2].vertex});
      }
      const int32_t points = qx_obj3d_getnbpoint(o);
      auto made = [points](const int32_t* c) {
        return c[0] >= 0 && c[0] < points && c[1] >= 0 && c[1] < points && c[2] >= 0 && c[2] < points;
      };
      int32_t k = qx_obj3d_getnbface(o);
      if (qx_obj3d_insertfaces(o, nface, corners.data()) > 0)
        for (int32_t f = 0; f < nface; f++)
          if (made(&corners[3 * static_cast<size_t>(f)])) face(o, src, cell<qx_timporter3dface>(src->faces, f), k++);
      if (d->xyzcenter) qx_obj3d_centerpivot(o);
      else if (d->ycenter) qx_obj3d_centerpivoty(o);
      else if (!d->pivotcenter) qx_obj3d_changepivot(o, 0.0f, 0.0f, 0.0f);
    }
    qx_scn3d_cleanupfacematerial(scene);
  }

  void flags(qx_tobj3d* o, const int32_t* p) {
    // p: smooth light, simple light, sprite, cube map, sphere map, reflection
    // map, environment light, environment map, mirror map.
    if (p[0]) qx_obj3d_setsmoothlight(o);
    if (p[1]) qx_obj3d_setsimplelight(o);
    if (p[2]) qx_obj3d_setsprite(o);
    if (p[3]) qx_obj3d_cubemap(o, -1);
    if (p[4]) qx_obj3d_spheremap(o, -1);
    if (p[5]) qx_obj3d_setrefmap(o);
    if (p[6]) qx_obj3d_setenvlight(o);
    if (p[7]) qx_obj3d_setenvmap(o);
    if (p[8]) qx_obj3d_setmirrormap(o);
  }

  void parameters() {
    qx_winbox_printconsol("Applying object parameters...");
    progress bar("Applying objects parameters...");
    const int32_t count = static_cast<int32_t>(made.size());
    for (int32_t i = 0; i < count; i++) {
      bar.step(i, count);
      auto* src = cell<qx_timporter3dobj>(d->objects, i);
      qx_tobj3d* o = made[i];
      if (!src || !o) continue;
      if (src->parent[0]) {
        if (qx_tobj3d* parent = qx_scn3d_getnamedobj3d(scene, src->parent))
          qx_scn3d_linkobj3d(scene, indexof(scene, o), indexof(scene, parent));
      }
      const bool zlimitok = d->optimizationlevel != 0 || src->explode == 0;
      qx_obj3d_setcollisionid(o, src->collisionid);
      if (src->hidden) qx_obj3d_hide(o);
      if (src->lod) qx_obj3d_setlod(o, src->lod);
      if (src->zlimit && zlimitok) qx_obj3d_setzlimit(o, src->zlimit);
      const int32_t nface = qx_obj3d_getnbface(o);
      if (src->twosided)
        for (int32_t f = 0; f < nface; f++) qx_obj3d_setfaceflag(o, f, qx_obj3d_getfaceflag(o, f) | 1);
      const int32_t of[9] = {src->smoothlight, src->simplelight, src->sprite, src->cubemap, src->spheremap,
                             src->refmap, src->envlight, src->envmap, src->mirrormap};
      flags(o, of);
      const int32_t nsrc = qx_xarray_getnbcell(src->faces);
      for (int32_t f = 0; f < nsrc && f < nface; f++) {
        auto* m = cell<qx_timporter3dmaterial>(d->materials, cell<qx_timporter3dface>(src->faces, f)->material);
        if (!m) continue;
        if (m->collisionid) qx_obj3d_setcollisionid(o, m->collisionid);
        if (m->hidden) qx_obj3d_hide(o);
        if (m->lod) qx_obj3d_setlod(o, m->lod);
        if (m->zlimit && zlimitok) qx_obj3d_setzlimit(o, m->zlimit);
        if (m->twosided) qx_obj3d_setfaceflag(o, f, qx_obj3d_getfaceflag(o, f) | 1);
        const int32_t mf[9] = {m->smoothlight, m->simplelight, m->sprite, m->cubemap, m->spheremap,
                               m->refmap, m->envlight, m->envmap, m->mirrormap};
        flags(o, mf);
      }
      if (d->pivotcenter) {
        const int32_t nkey = qx_xarray_getnbcell(src->keys);
        for (int32_t k = 0; k < nkey; k++) {
          auto* key = cell<qx_timporter3dkey>(src->keys, k);
          qx_tquatern q{};
          qx_eng3d_quaternsetpos(&q, key->x, key->y, key->z);
          qx_eng3d_quaternsetang(&q, key->r[0], key->r[1], key->r[2], key->r[3]);
          qx_obj3d_insertquaternanim(o, qx_obj3d_getnbquaternanim(o), &q);
        }
      }
    }
  }

  void lights() {
    qx_winbox_printconsol("Importing lights...");
    progress bar("Importing lights...");
    const int32_t count = qx_xarray_getnbcell(d->lights);
    for (int32_t i = 0; i < count; i++) {
      bar.step(i, count);
      auto* l = cell<qx_timporter3dlight>(d->lights, i);
      char name[512] = "light_";
      qx_str_append(name, l->name);
      qx_scn3d_createsphere(scene, name, l->x, l->y, l->z, l->radius, 4, 0, 2, 0, l->r, l->g, l->b);
      qx_obj3d_hide(qx_scn3d_getindexedobj3d(scene, qx_scn3d_getnbobj3d(scene) - 1));
    }
  }

  void merge() {
    qx_winbox_printconsol("Merging scenes...");
    progress bar("Merging scenes...");
    const int32_t count = qx_xarray_getnbcell(d->scenes);
    for (int32_t i = 0; i < count; i++) {
      bar.step(i, count);
      qx_tscn3d* other = qx_scn3dlive_findscene(*cell<qx_tscn3d*>(d->scenes, i));
      if (!other) continue;  // freed by its maker since
      qx_winbox_printconsol(qx_scn3d_getname(other));
      qx_scn3d_mergescn3d(scene, other);
    }
  }

  qx_tobj3d* firstnamed(const std::string& stem, std::initializer_list<const char*> middles, const std::string& end) {
    for (const char* middle : middles)
      if (qx_tobj3d* o = qx_scn3d_getnamedobj3d(scene, (stem + middle + end).c_str())) return o;
    return nullptr;
  }

  void morph(qx_tobj3d* o) {
    qx_obj3d_freequaternanim(o);
    qx_obj3d_freemorphanim(o);
    const char* name = qx_obj3d_getname(o);
    const std::string stem(name, std::strrchr(name, '_') + 1);
    if (!firstnamed(stem, {"0", "00", "000"}, "")) return;
    qx_winbox_printconsol("Building morph...");
    for (int32_t n = 1; n < INT32_MAX; n++) {
      qx_tobj3d* base = firstnamed(stem, {"0", "00", "000"}, "");
      qx_tobj3d* target = firstnamed(stem, {"", "0", "00"}, std::to_string(n));
      if (!base || !target || base == target) return;
      char targetname[512];
      qx_str_copy(targetname, qx_obj3d_getname(target));
      qx_winbox_printconsol(targetname);
      qx_obj3d_insertmorphanimobj3d(base, qx_obj3d_getnbmorphanim(base), target);
      deleteobject(indexof(scene, qx_scn3d_getnamedobj3d(scene, targetname)));
    }
  }

  void morphs() {
    std::unordered_set<qx_tobj3d*> visited;
    int32_t i = 0;
    while (i < qx_scn3d_getnbobj3d(scene)) {
      qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, i);
      if (!visited.insert(o).second) {
        i++;
        continue;
      }
      const int32_t before = qx_scn3d_getnbobj3d(scene);
      const char* name = qx_obj3d_getname(o);
      if (startscase(name, "mrph0_") || startscase(name, "mrph1_") || startscase(name, "mrph2_")) morph(o);
      // Deletions before i move the objects not yet visited down.
      i -= before - qx_scn3d_getnbobj3d(scene);
      if (i < 0) i = 0;
    }
    const int32_t n = qx_scn3d_getnbobj3d(scene);
    for (int32_t k = 0; k < n; k++) {
      qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, k);
      if (qx_obj3d_getnbmorphanim(o) > 0) qx_obj3d_freequaternanim(o);
    }
  }

  void weldandmap() {
    if (d->ngonify || d->welding) {
      qx_winbox_printconsol("Welding...");
      qx_scn3d_weld(scene);
    }
    const int32_t count = static_cast<int32_t>(made.size());
    for (int32_t i = 0; i < count; i++) {
      auto* src = cell<qx_timporter3dobj>(d->objects, i);
      qx_tobj3d* o = made[i];
      if (!src || !o) continue;
      if (src->facemap) qx_obj3d_facemap(o, -1);
      bool material = false;
      const int32_t nface = qx_xarray_getnbcell(src->faces);
      for (int32_t f = 0; f < nface && !material; f++) {
        auto* m = cell<qx_timporter3dmaterial>(d->materials, cell<qx_timporter3dface>(src->faces, f)->material);
        material = m && m->facemap;
      }
      if (material) qx_obj3d_facemap(o, -1);
    }
    for (int32_t i = count - 1; i >= 0; i--) {
      auto* src = cell<qx_timporter3dobj>(d->objects, i);
      if (src && made[i] && src->explode)
        qx_scn3d_explodeobj3d(scene, indexof(scene, made[i]), static_cast<float>(src->explode));
    }
  }

  void check() {
    qx_winbox_printconsol("Checking...");
    qx_scn3d_rebuildnormal(scene);
    qx_scn3d_check(scene);
  }

  void lighting() {
    check();
    qx_scn3d_insertoctree(scene);
    qx_winbox_printconsol("Rendering lights...");
    qx_scn3d_addambient(scene, d->ambientr, d->ambientg, d->ambientb);
    qx_scn3d_setcameracount(scene, 0);
    qx_scn3d_setquaterncount(scene, 0);
    qx_scn3d_setmorphcount(scene, 0);
    qx_scn3d_setcamera(scene, 0.0f, 0.0f, 0.0f, 0, 0, 0);
    qx_scn3d_transform3d(scene);
    const float welding = qx_eng3d_getweldingsize();
    const int32_t n = qx_scn3d_getnbobj3d(scene);
    int32_t lights = 0, done = 0;
    for (int32_t i = 0; i < n; i++) lights += startscase(qx_obj3d_getname(qx_scn3d_getindexedobj3d(scene, i)), "light_");
    // The lights one after the other, in a window of their own above the
    // window each light's pass shows in the middle of the screen.
    std::unique_ptr<progress> bar;
    if (lights > 0) bar = std::make_unique<progress>("Rendering lights...", true);
    for (int32_t i = 0; i < n; i++) {
      qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, i);
      if (!startscase(qx_obj3d_getname(o), "light_")) continue;
      bar->step(done++, lights);
      print(std::string("Adding omni: ") + qx_obj3d_getname(o));
      const float radius = qx_obj3d_getsphere(o);
      if (!(radius > 2.0f * welding)) continue;
      float x = 0, y = 0, z = 0;
      qx_obj3d_getsphereposdst(o, &x, &y, &z);
      int32_t a = 0, r = 0, g = 0, b = 0;
      qx_obj3d_getfacecolor(o, 0, 0, &a, &r, &g, &b);
      if (d->lightraytracing) qx_scn3d_addomniraytrace(scene, r, g, b, x, y, z, radius);
      else qx_scn3d_addomni(scene, r, g, b, x, y, z, radius);
    }
    bar.reset();
    qx_scn3d_smoothlight(scene);
    if (d->lightradiosity)
      qx_scn3d_addradiosity(scene, d->radiosityiteration, static_cast<float>(d->radiosityradius),
                            static_cast<float>(d->radiosityattenuation) / 256.0f, d->fastradiosity ? 0 : 1);
    if (d->lightmap) {
      qx_scn3d_addlightmap(scene, static_cast<float>(d->lightmapsize), d->lightmapintensity);
      if (d->multiplicativelightmap) qx_scn3d_convertmullightmap(scene);
    }
  }

  int32_t countfaces() {
    int32_t total = 0;
    const int32_t n = qx_scn3d_getnbobj3d(scene);
    for (int32_t i = 0; i < n; i++) total += qx_obj3d_getnbface(qx_scn3d_getindexedobj3d(scene, i));
    return total;
  }

  void finish() {
    qx_winbox_printconsol("Removing octree...");
    qx_scn3d_deleteoctree(scene);
    if (d->ngonify) {
      const int32_t before = countfaces();
      if (d->ngonify == 1) qx_scn3d_ngonify(scene, 0);
      else if (d->ngonify == 2) qx_scn3d_ngonify(scene, 1);
      print("Total faces: " + std::to_string(countfaces()) + " / " + std::to_string(before));
    }
    if (d->octree) {
      qx_winbox_printconsol("Creating octree...");
      qx_scn3d_insertoctree(scene);
    }
    if (d->releaselight) {
      qx_winbox_printconsol("Removing lights...");
      for (int32_t i = qx_scn3d_getnbobj3d(scene) - 1; i >= 0; i--)
        if (startscase(qx_obj3d_getname(qx_scn3d_getindexedobj3d(scene, i)), "light_")) deleteobject(i);
    }
    if (d->releasefirstframe) qx_scn3d_deleteanim(scene, 0, 1);
    qx_scn3d_setcameraspeed(scene, d->cameraspeed);
    qx_scn3d_setquaternspeed(scene, d->quaternspeed);
    qx_scn3d_setmorphspeed(scene, d->morphspeed);
    qx_scn3d_setfield(scene, d->field ? qx_field_copy(d->field) : nullptr);
    check();
  }

  void save() {
    if (d->targetfile[0]) {
      qx_winbox_printconsol("Saving target scene...");
      qx_winbox_printconsol(d->targetfile);
      qx_scn3d_save(scene, d->targetfile);
    }
    if (d->targetworld3dfile[0]) {
      qx_winbox_printconsol("Saving target world3d...");
      qx_winbox_printconsol(d->targetworld3dfile);
      if (qx_tworld3d* world = qx_world3d_build(qx_scn3d_getname(scene), qx_scn3d_copy(scene))) {
        qx_world3d_save(world, d->targetworld3dfile, nullptr);
        qx_world3d_free(world);
      }
    }
    qx_winbox_printconsol("Saving segmented animation...");
    progress bar("Saving segmented animation...");
    const int32_t count = qx_xarray_getnbcell(d->segments);
    for (int32_t i = 0; i < count; i++) {
      bar.step(i, count);
      auto* s = cell<qx_timporter3danimsegment>(d->segments, i);
      if (!s->file[0]) continue;
      qx_winbox_printconsol(s->file);
      qx_tscn3d* copy = qx_scn3d_copy(scene);
      const int32_t after = s->last + 1;
      const int32_t length = qx_scn3d_getnbmaxanim(copy);
      if (after >= 0 && length > after) qx_scn3d_deleteanim(copy, after, length - after);
      if (s->first > 0) qx_scn3d_deleteanim(copy, 0, s->first);
      qx_scn3d_save(copy, s->file);
      qx_scn3d_free(copy);
    }
    if (error) {
      qx_winbox_printcolorconsol("Errors detected, check message log then press close to continue...", kred);
      qx_winbox_consol(-1, -1);
    }
  }
};

qx_tscn3d* convert(conversion& c) {
  qx_timporter3d* d = c.d;
  c.settings();
  c.nullmaterial();
  c.cameratrack();
  c.materials();
  c.objects();
  c.parameters();
  c.lights();
  if (d->hierarchisedanimation) {
    qx_winbox_printconsol("Unhierarchy animation...");
    qx_scn3d_unhierarchyquatern(c.scene);
  }
  c.merge();
  qx_eng3d_setweldingsize(static_cast<float>(d->weldingsize) / 256.0f);
  if (d->scale != 256) {
    qx_winbox_printconsol("Scaling...");
    qx_scn3d_scale(c.scene, static_cast<float>(d->scale) / 256.0f);
  }
  c.morphs();
  c.weldandmap();
  c.lighting();
  c.finish();
  c.save();
  return c.scene;
}

}  // namespace

// A conversion that runs short of memory (a request of the heap, or of a
// working list sized by the description) frees the scene it was building
// and answers null, whoever asked for it.
qx_tscn3d* qx_importer3d_convert(qx_timporter3d* d) {
  if (!d) return nullptr;
  conversion c{d, nullptr, {}};
  qx_tmemthrowscope shortage;
  try {
    return convert(c);
  } catch (const std::bad_alloc&) {
    qx_lowmem_noteshortage();
    qx_scn3d_free(c.scene);
    char text[600];
    std::snprintf(text, sizeof text, "qx_importer3d_convert() error: not enough memory to convert %s",
                  d->name[0] ? d->name : "the scene");
    qx_winbox_printconsol(text);
    return nullptr;
  }
}
