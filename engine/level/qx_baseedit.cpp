// qx_baseedit: the level-wide editing of the level editor: merging a second
// level into this one, putting the level on another world, and bringing
// textures and clips into shape (import from image files, reduction,
// shortening).
#include <string>

#include "qx_base.h"
#include "qx_basework.h"
#include "qx_bitmap.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_scn3d.h"
#include "qx_skin.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

bool samename(const char* a, const char* b) { return qx_str_cmpcase(a, b) == 0; }

// Stops at the first cell for which same returns true, and an empty list gives false. The
// predicate gets the cell itself, so for arrays of pointers it has to test for null before it
// looks at a name, as the path and pathfind searches in the merge do.
template <class T, class F>
bool anyof(int32_t count, T* cells, F&& same) {
  for (int32_t i = 0; i < count; ++i)
    if (same(cells[i])) return true;
  return false;
}

// The progress window of the long tools: a value from 0 to 256, shown only
// when it moves.
struct progress {
  qx_twbwindow* window;
  // Starting last at -1, a value that at() does not produce for an index from 0 up, makes the
  // first call draw the bar even at 0.
  int32_t count, last = -1;
  progress(const char* title, int32_t n) : window(nullptr), count(n) {
    qx_winbox_printconsol("");
    qx_winbox_printconsol(title);
    window = qx_winbox_installprogress(-1, -1);
  }
  void at(int32_t i) {
    // The product is formed in 64 bits because i * 256 leaves the 32-bit range once i reaches
    // 8388608. Item 50 of 200 gives 12800 / 200 = 64. An empty list gives 256, a full bar, instead
    // of dividing by zero.
    const int32_t v = count > 0 ? static_cast<int32_t>(static_cast<int64_t>(i) * 256 / count) : 256;
    if (v != last && window) qx_winbox_progress(window, "", 0, v);
    last = v;
  }
  // Fills the bar and takes the window down when the object leaves its scope, so early exits from
  // a tool need no cleanup of their own.
  ~progress() {
    if (window) {
      qx_winbox_progress(window, "", 0, 256);
      qx_winbox_uninstallprogress(window);
    }
  }
};

// A null or empty directory yields the bare name, without a leading slash: "tex" and "wall" give
// "tex/wall", while "" and "wall" give "wall".
std::string texturepath(const char* directory, const char* name) {
  std::string path = directory ? directory : "";
  if (!path.empty()) path += "/";
  return path + name;
}

// Shared by both passes of qx_base_optimizetexture. It works on the picture in place, so whoever
// holds the pointer to bm keeps it.
void reduce(qx_tbitmap* bm, int32_t size, int32_t colors, bool world) {
  if (!bm) return;
  qx_winbox_printconsol(bm->name);
  qx_bitmap_crunch(bm, 0);
  // Only the width decides, and the result is square: with size 256, a picture 512 wide becomes
  // 256 by 256, and one 256 wide is left as it is. The smoothing has to precede the resize, while
  // the full detail is still there to be blended.
  if (bm->sizex > size) {
    if (world) qx_bitmap_smoothmore(bm);
    else qx_bitmap_smooth(bm);
    qx_bitmap_changesize(bm, size, size);
  }
  // A limit of 256 or more skips the colour step altogether.
  if (colors <= 255) {
    // Any value but 0 turns dithering on, including the -1 handed over as the fallback.
    const bool dither = qx_field_getnamedkeyint(qx_sys_getfield(), "morvatin_dithering", -1) != 0;
    // Dithering needs the colours as they were, so the copy has to be taken before
    // qx_bitmap_limitcolor changes them. It lives only until the dithering is done.
    qx_tbitmap* before = dither ? qx_bitmap_copy(bm) : nullptr;
    qx_bitmap_limitcolor(bm, colors);
    if (before) {
      qx_bitmap_dither(bm, before);
      qx_bitmap_free(before);
    }
  }
  qx_material3d_checkbitmap(bm);
}

void mergeskinscenes(qx_tworld3d* w, qx_tskin* skin) {
  for (int32_t l = 0; l < 3; ++l)
    if (qx_tscn3d* s = qx_skin_getscn3d(skin, l)) qx_world3d_updatescn3d(w, s);
}

// Groups and members are appended one at a time, so the counts in the target grow only with cells
// that were really obtained. When a group cannot be added the copy stops and keeps the groups
// before it.
void copygroups(qx_tmodel* to, const qx_tmodel* from) {
  for (int32_t g = 0; g < from->groupcount; ++g) {
    qx_tgroupanim* group = qx_base_append(&to->groupcount, &to->groups);
    if (!group) return;
    std::memcpy(group->name, from->groups[g].name, sizeof(group->name));
    for (int32_t m = 0; m < from->groups[g].membercount; ++m)
      if (int32_t* cell = qx_base_append(&group->membercount, &group->members)) *cell = from->groups[g].members[m];
  }
}

}  // namespace

void qx_base_merge(qx_tbase* base, qx_tbase* other) {
  // Merging a level with itself is refused, as the loops below read other's lists while base's
  // lists grow.
  if (!base || !other || base == other) return;
  // Models the level lacks, with their skins' pictures put in the level's world.
  for (int32_t i = 0; i < other->modelcount; ++i) {
    const qx_tmodel* from = &other->models[i];
    // A model whose name this level already has is skipped, so this level's own version stays.
    if (anyof(base->modelcount, base->models, [&](const qx_tmodel& m) { return samename(m.name, from->name); }))
      continue;
    qx_base_releasemodels(base);
    qx_tmodel* to = qx_base_append(&base->modelcount, &base->models);
    if (!to) break;
    std::memcpy(to->name, from->name, sizeof(to->name));
    to->flags = from->flags;
    to->colheight = from->colheight, to->colradius = from->colradius;
    to->skin = qx_skin_copy(from->skin);
    // The copied skin's scenes have to be made known to this level's world, since the source skin
    // belonged to the other level's.
    mergeskinscenes(base->world, to->skin);
    copygroups(to, from);
    to->installindex = base->modelcount - 1;
  }
  // The loop releases before each append, so the model appended last has not been through a
  // release yet; this call covers it.
  qx_base_releasemodels(base);
  // Actors hold pointers into the models array as well as indexes. The array has grown, so the
  // pointers have to be set anew before anything follows them.
  qx_base_repointactors(base);

  // Actors: their model indexes follow the other level's models to where
  // they now are; one whose index leads outside the models is dropped, as
  // the check drops one.
  const int32_t shift = base->modelcount - other->modelcount;
  for (int32_t i = 0; i < other->actorcount; ++i) {
    const qx_tactor* from = &other->actors[i];
    if (anyof(base->actorcount, base->actors, [&](const qx_tactor& a) { return samename(a.name, from->name); }))
      continue;
    const int32_t model = from->modelindex + shift;
    if (model < 0 || model >= base->modelcount) continue;
    qx_base_releaseactors(base);
    qx_tactor* to = qx_base_append(&base->actorcount, &base->actors);
    if (!to) break;
    std::memcpy(to, from, sizeof(qx_tactor));
    // The byte copy also took the source actor's owner and destroy pointers. They are cleared so
    // that the new actor does not share them with the actor in the other level.
    to->owner = nullptr, to->destroy = nullptr;
    // The field gets a copy of its own; with the pointer from the byte copy both levels would hold
    // the same sheet.
    to->field = qx_field_copy(from->field);
    to->modelindex = model;
  }
  qx_base_releaseactors(base);
  // The copied actors still carry model pointers into the other level's array, so repointing has
  // to follow the last append, once each modelindex is set.
  qx_base_repointactors(base);

  for (int32_t i = 0; i < other->lightcount; ++i) {
    const qx_tlight* from = &other->lights[i];
    if (anyof(base->lightcount, base->lights, [&](const qx_tlight& l) { return samename(l.name, from->name); }))
      continue;
    qx_base_releaselights(base);
    qx_tlight* to = qx_base_append(&base->lightcount, &base->lights);
    if (!to) break;
    // Handled like an actor: copy the bytes, clear owner and destroy, then duplicate the field.
    // There is no model index to translate here.
    std::memcpy(to, from, sizeof(qx_tlight));
    to->owner = nullptr, to->destroy = nullptr;
    to->field = qx_field_copy(from->field);
  }
  qx_base_releaselights(base);

  for (int32_t i = 0; i < other->shadowcount; ++i) {
    const qx_tshadow* from = &other->shadows[i];
    // A shadow is identified by its sector and object together: the same object name in two
    // sectors makes two shadows, and both are kept.
    if (anyof(base->shadowcount, base->shadows, [&](const qx_tshadow& s) {
          return samename(s.sectorname, from->sectorname) && samename(s.objectname, from->objectname);
        }))
      continue;
    if (qx_tshadow* to = qx_base_append(&base->shadowcount, &base->shadows)) *to = *from;
  }

  // Bitmaps: here the other level's picture wins over one of the same name.
  for (int32_t i = 0; i < other->bitmapcount; ++i) {
    qx_tmaterial3d* from = other->bitmaps[i];
    if (!from || !from->bitmap) continue;
    int32_t at = -1;
    for (int32_t k = 0; k < base->bitmapcount && at < 0; ++k)
      if (base->bitmaps[k] && base->bitmaps[k]->bitmap && samename(base->bitmaps[k]->bitmap->name, from->bitmap->name))
        at = k;
    // The copy is made before a cell is chosen, so each of the three branches below must either
    // store it or free it.
    qx_tmaterial3d* copy = qx_material3d_copy(from);
    if (at >= 0) {
      qx_material3d_free(base->bitmaps[at]);
      // The replacement goes into the same cell, so the order and the count of the bitmaps do not
      // change.
      base->bitmaps[at] = copy;
    } else if (qx_tmaterial3d** cell = qx_base_append(&base->bitmapcount, &base->bitmaps)) {
      *cell = copy;
    } else {
      qx_material3d_free(copy);
    }
  }

  for (int32_t i = 0; i < other->pathcount; ++i) {
    qx_tpath* from = other->paths[i];
    if (!from || anyof(base->pathcount, base->paths, [&](qx_tpath* p) { return p && samename(p->name, from->name); }))
      continue;
    // The copy is made only after a cell has been obtained, so a failed append leaves nothing to
    // free.
    if (qx_tpath** cell = qx_base_append(&base->pathcount, &base->paths)) *cell = qx_path_copy(from);
  }
  for (int32_t i = 0; i < other->pathfindcount; ++i) {
    qx_tpathfind* from = other->pathfinds[i];
    if (!from || anyof(base->pathfindcount, base->pathfinds,
                       [&](qx_tpathfind* g) { return g && samename(g->name, from->name); }))
      continue;
    if (qx_tpathfind** cell = qx_base_append(&base->pathfindcount, &base->pathfinds)) *cell = qx_pathfind_copy(from);
  }
  // The other level may have no event box array at all, which the loop condition tests before
  // asking for its size. The cells hold pointers to boxes, hence the extra dereference below.
  for (int32_t i = 0; other->eventboxes && i < qx_xarray_getnbcell(other->eventboxes); ++i) {
    qx_teventbox* from = *static_cast<qx_teventbox**>(qx_xarray_getcell(other->eventboxes, i, 0));
    if (!from || qx_base_getnamedeventbox(base, from->name)) continue;
    qx_base_inserteventbox(base, qx_eventbox_copy(from));
  }
}

// Moves the level from its present world to the given one. The skins are tied to a world, so they
// are duplicated, released from the old world and then entered in the new one. A null world, or
// the one already in use, changes nothing.
void qx_base_insertworld3d(qx_tbase* base, qx_tworld3d* world) {
  if (!base || !world || world == base->world) return;
  qx_tworld3d* old = base->world;
  for (int32_t i = 0; i < base->modelcount; ++i) {
    qx_tmodel* m = &base->models[i];
    if (!m->skin) continue;
    qx_tskin* copy = qx_skin_copy(m->skin);
    // The old skin is freed against the old world, so this has to happen before that world is
    // freed below, and after the copy was taken from it.
    qx_skin_free(old, m->skin);
    m->skin = copy;
  }
  // The level outlives its old world, so the link from that world back to the level is cut before
  // the world is freed.
  qx_world3d_setuserptr(old, nullptr);
  qx_world3d_free(old);
  base->world = world;
  qx_world3d_setuserptr(world, base);
  // Runs only once base->world is the new world and the old one is gone; the scenes of the copied
  // skins are not in the new world until then.
  for (int32_t i = 0; i < base->modelcount; ++i) mergeskinscenes(world, base->models[i].skin);
  qx_base_check(base);
}

void qx_base_importtexture(qx_tbase* base, const char* directory) {
  if (!base) return;
  {
    const int32_t n = qx_world3d_getnbmaterial3d(base->world);
    // The bar sits in a block of its own so that its window is closed before the second pass opens
    // another.
    progress bar("Importing world3d textures...", n);
    for (int32_t i = 0; i < n; ++i) {
      bar.at(i);
      qx_tmaterial3d* m = qx_world3d_getindexedmaterial3d(base->world, i);
      if (!m || !m->bitmap) continue;
      const std::string path = texturepath(directory, m->bitmap->name);
      qx_winbox_printconsol(("Importing texture: " + path).c_str());
      qx_tbitmap* loaded = qx_bitmap_loadall(path.c_str());
      if (!loaded) {
        qx_winbox_printconsol(("Warning, file not found: " + path).c_str());
        continue;
      }
      qx_material3d_checkbitmap(loaded);
      // The world's bitmap record stays at its address and takes over the loaded contents, unlike
      // the second pass, which exchanges the record itself.
      qx_bitmap_merge(m->bitmap, loaded);
      // The world's record took the loaded picture; its own block is left.
      qx_mem_dealloc(loaded, QX_SOURCE(qx_base), __LINE__);
    }
  }
  progress bar("Importing base textures...", base->bitmapcount);
  for (int32_t i = 0; i < base->bitmapcount; ++i) {
    bar.at(i);
    qx_tmaterial3d* m = base->bitmaps[i];
    if (!m || !m->bitmap) continue;
    const std::string path = texturepath(directory, m->bitmap->name);
    qx_tbitmap* loaded = qx_bitmap_loadall(path.c_str());
    // The file is loaded before the old picture is freed, so a missing file leaves the material
    // with the picture it had.
    if (!loaded) {
      qx_winbox_printconsol(("Warning, file not found: " + path).c_str());
      continue;
    }
    qx_bitmap_free(m->bitmap);
    // Cleared so that qx_material3d_setbitmap does not meet a pointer to the picture just freed.
    m->bitmap = nullptr;
    qx_material3d_setbitmap(m, loaded);
    qx_winbox_printconsol(("Imported texture: " + path).c_str());
  }
}

void qx_base_optimizeanim(qx_tbase* base, int32_t minimum) {
  if (!base) return;
  qx_winbox_printconsol("Optimizing model animation...");
  for (int32_t i = 0; i < base->modelcount; ++i) {
    qx_tmodel* m = &base->models[i];
    qx_winbox_printconsol((std::string("Optimizing model animation: ") + m->name).c_str());
    qx_winbox_showconsol(-1, -1);
    bool optimised = false;
    for (int32_t k = 0; k < qx_skin_getnbanim(m->skin); ++k) {
      const int32_t length = qx_skin_getanimsize(m->skin, k);
      // Both limits must be exceeded: with a minimum of 10 a clip of length 11 is taken and one of
      // 10 is not, and with a minimum of 0 clips of length 1 or 2 are still left alone.
      if (length > 2 && length > minimum) {
        qx_skin_optimizeanim(m->skin, k);
        optimised = true;
      } else {
        qx_winbox_printconsol(("Warning, invalid animation optimization found: " + std::to_string(k)).c_str());
      }
    }
    // The speeds below are touched only if at least one clip was changed; otherwise the model
    // would slow down for nothing.
    if (!optimised) continue;
    for (int32_t l = 0; l < 3; ++l) {
      qx_tscn3d* s = qx_skin_getscn3d(m->skin, l);
      if (!s) continue;
      // Shortened clips would run through sooner at the old speeds, so camera, quaternion and
      // morph speeds are all halved in each scene the skin has: 30 becomes 15. The speeds belong
      // to the scene, not to a clip, and running the tool again halves them again.
      qx_scn3d_setcameraspeed(s, qx_scn3d_getcameraspeed(s) >> 1);
      qx_scn3d_setquaternspeed(s, qx_scn3d_getquaternspeed(s) >> 1);
      qx_scn3d_setmorphspeed(s, qx_scn3d_getmorphspeed(s) >> 1);
    }
  }
  qx_winbox_printconsol("Operation done");
  // The console window stays until the user closes it, so the function returns only then.
  qx_winbox_consol(-1, -1);
}

void qx_base_optimizetexture(qx_tbase* base, int32_t size, int32_t colors) {
  if (!base) return;
  {
    const int32_t n = qx_world3d_getnbmaterial3d(base->world);
    progress bar("Optimizing world3d textures...", n);
    for (int32_t i = 0; i < n; ++i) {
      bar.at(i);
      qx_tmaterial3d* m = qx_world3d_getindexedmaterial3d(base->world, i);
      // World materials take the smoothmore path in reduce, the level's own bitmaps below the
      // plain one. A material without a picture passes null, which reduce ignores.
      if (m) reduce(m->bitmap, size, colors, true);
    }
  }
  progress bar("Optimizing base textures...", base->bitmapcount);
  for (int32_t i = 0; i < base->bitmapcount; ++i) {
    bar.at(i);
    if (base->bitmaps[i]) reduce(base->bitmaps[i]->bitmap, size, colors, false);
  }
}
