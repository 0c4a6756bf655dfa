// qx_wbuilder: a new grid, the reference check, the map picture, the
// directory imports and the bitmap, model, instance and light lists.
//
// Every choice goes through the toolkit's stock dialogs, centred.
#include <string>

#include "qx_array.h"
#include "qx_base.h"
#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_light.h"
#include "qx_limnar.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_obj3d.h"
#include "qx_obj3drec.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_wbuilder.h"
#include "qx_wbuilderchoose.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"
#include "qx_xarray.h"

namespace {

// Edits the one shared world-builder state: a grid of blocks plus lists of bitmaps, models,
// free-standing instances and lights. Blocks name their textures and models by list position, and
// instances name their model the same way, so removing a list entry means renumbering these
// references before anything reads them. The delete commands do that at once and finish with the
// range check, while replacing or importing keeps the position and needs no renumbering. The lists
// own their bitmaps and scenes, so an entry is freed when it is deleted or replaced. The light
// export only reads the grid and adds lights to a level.
constexpr char kSource[] = QX_SOURCE(qx_wbuilder);
constexpr int32_t knewside = 256;
constexpr int32_t kgourmap = 19;

qx_twbuilder& state = *qx_wbuilder_getstate();

// Counts no blocks while the array is null, whatever the sides say, so loops bounded by it never
// touch a missing grid. The product is 64-bit because two large sides can overflow 32 bits.
int64_t nbblock() { return state.block ? static_cast<int64_t>(state.nbblockx) * state.nbblocky : 0; }

// A list not yet created counts as empty, which keeps loops and dialogs from asking for a cell of
// a null list.
int32_t nbinstance() { return state.instance ? qx_xarray_getnbcell(state.instance) : 0; }

// The index must be below nbinstance(). Fetch the record again after a deletion instead of keeping
// the pointer, since cells may move.
qx_twbuilderinstance* instance(int32_t i) {
  return static_cast<qx_twbuilderinstance*>(qx_xarray_getcell(state.instance, i, 0));
}

// The four surfaces of a block, in block order.
qx_twbuildersurface* surfaces(qx_twbuilderblock* b, int32_t k) {
  // k must be 0 to 3; it is not checked.
  qx_twbuildersurface* s[4] = {&b->ceil, &b->ceilwall, &b->floor, &b->floorwall};
  return s[k];
}

// Every texture entry of every surface of every block.
template <class F>
void eachtexture(F f) {
  // Visits all four channels, including those above the surface's nbchannel, so a channel enabled
  // later still holds a renumbered index. The callback gets a pointer and may rewrite the entry in
  // place.
  for (int64_t i = 0; i < nbblock(); ++i)
    for (int32_t k = 0; k < 4; ++k)
      for (int32_t c = 0; c < 4; ++c) f(&surfaces(&state.block[i], k)->texture[c]);
}

// Discards whatever the block held: everything is zeroed first, then the fields whose default is
// not zero are set. Both a new grid and the map import rely on this.
void freshblock(qx_twbuilderblock* b) {
  *b = qx_twbuilderblock{};
  for (int32_t k = 0; k < 4; ++k) {
    qx_twbuildersurface* s = surfaces(b, k);
    s->nbchannel = 1;
    for (int32_t c = 0; c < 4; ++c) {
      s->shader[c] = kgourmap;
      s->color[c] = 0xFFFFFFFFu;
    }
  }
  // -1 means no model; the zero left by the reset would place model 0 in each slot.
  for (int32_t k = 0; k < 4; ++k) b->modelindex[k] = -1;
  b->collisionid = 1;
}

// An emptied slot stays in the list and shows an empty name. The index itself is not checked, so
// callers stay within nbbitmap.
const char* bitmapname(int32_t i) { return state.bitmap[i] ? state.bitmap[i]->name : ""; }
const char* modelname(int32_t i) { return state.model[i] ? qx_scn3d_getname(state.model[i]) : ""; }

// A name read from the grid's file as a file name: one path component only.
bool onecomponent(const char* name) {
  const std::string n = name ? name : "";
  // Dots inside a name are fine, so "wall.old" passes, but "..", "a/b" and "c:x" do not, as they
  // could lead out of the import directory.
  return !n.empty() && n != "." && n != ".." && n.find_first_of("/\\:") == std::string::npos;
}

std::string importpath(const char* directory, const char* name, const char* extension) {
  // An empty directory adds no slash, giving a relative path: "rock" becomes "rock.lmd", and with
  // directory "tex" it becomes "tex/rock.lmd".
  std::string path = directory ? directory : "";
  if (!path.empty()) path += "/";
  return path + name + extension;
}

// A scene chosen through the file selector and named through the text
// dialog; none when the name is empty or the scene does not load.
qx_tscn3d* loadnamedscene(const char* title) {
  char path[512] = {};
  qx_winbox_fileselect(title, "scn", path, -1, -1);
  // A path still empty after the selector counts as a cancel. Null, here or after a failed load,
  // also ends the callers' while loops.
  if (qx_str_cmpcase(path, "") == 0) return nullptr;
  qx_tscn3d* scene = qx_scn3d_load(path);
  if (!scene) return nullptr;
  // The file's name is the starting text for the dialog, which edits it in place. The caller then
  // owns the scene and must store or free it.
  char name[512];
  qx_str_getfilename(name, path);
  qx_winbox_stringmodify("Model name", name, -1, -1);
  qx_scn3d_setname(scene, name);
  return scene;
}

void deleteinstance(int32_t i) { qx_xarray_deletecell(state.instance, i, kSource, __LINE__); }

}  // namespace

void qx_wbuilder_new() {
  qx_wbuilder_free();
  // Set after the old grid is freed, so the flag holds whatever freeing does to the state. It also
  // stays set when the size is refused below.
  state.flags |= QX_WBUILDER_EDITION;
  int32_t x = knewside, y = knewside, size = knewside;
  qx_winbox_modify("Grid block x", &x, 1, 65536, -1, -1);
  qx_winbox_modify("Grid block y", &y, 1, 65536, -1, -1);
  qx_winbox_modify("Grid block size", &size, 1, 65536, -1, -1);
  state.blocksize = static_cast<float>(size);
  state.instance = qx_xarray_newarray(sizeof(qx_twbuilderinstance), kSource, __LINE__);
  // The product is taken in 64 bits: 65536 x 65536 must not wrap to none.
  const int64_t blocks = static_cast<int64_t>(x) * y;
  // Stays null both for a grid over the limit and for a failed allocation, so one error message
  // serves both cases.
  qx_twbuilderblock* block = nullptr;
  if (blocks <= QX_WBUILDER_MAXBLOCKS)
    block = static_cast<qx_twbuilderblock*>(
        qx_mem_clearalloc(sizeof(qx_twbuilderblock) * static_cast<size_t>(blocks), kSource, __LINE__));
  if (!block) {
    qx_winbox_printcolorconsol(
        ("World builder grid too large: " + std::to_string(x) + "x" + std::to_string(y)).c_str(),
        QX_WINBOX_ERRORCOLOUR);
    return;
  }
  // The array and its sides are installed together, only once the memory exists, so the sides
  // never describe an array that was not allocated.
  state.block = block;
  state.nbblockx = x;
  state.nbblocky = y;
  for (int64_t i = 0; i < blocks; ++i) freshblock(&state.block[i]);
}

// Brings stale indices back into range and returns the number of instances left. With 3 bitmaps,
// texture 2 stays and 3 becomes 0; a block's bad model becomes -1, but an instance without a valid
// model is deleted.
int32_t qx_wbuilder_check() {
  eachtexture([](int32_t* t) {
    if (*t >= state.nbbitmap || *t < 0) *t = 0;
  });
  for (int64_t i = 0; i < nbblock(); ++i)
    for (int32_t& m : state.block[i].modelindex)
      if (m < -1 || m >= state.nbmodel) m = -1;
  // Runs from the end so that a deletion does not shift an unvisited instance past the loop.
  for (int32_t i = nbinstance() - 1; i >= 0; --i)
    if (instance(i)->model < 0 || instance(i)->model >= state.nbmodel) deleteinstance(i);
  return nbinstance();
}

// Takes over the bitmap: it is freed at the end whether or not it was applied, so a caller must
// not use it afterwards. Null prints the help and asks for a picture instead.
void qx_wbuilder_importbitmap(qx_tbitmap* bitmap) {
  if (!bitmap) {
    qx_winbox_printconsol("");
    for (const char* line :
         {"World builder bitmap import quick help.", "- The world builder must have at last 2 textures.",
          "- The bitmap must be 8 bits per pixel.", "- The bitmap must have the same size than the grid.",
          "- Color 0 mean empty cell.", "- Color 255 mean wall cell.", "- Color [1;254] mean floor cell."})
      qx_winbox_printconsol(line);
    qx_winbox_consol(-1, -1);
    bitmap = qx_limnar_load();
    if (!bitmap) return;
  }
  // Two bitmaps are required because the walls below use texture 1. If any condition fails, the
  // grid is left as it was.
  if (state.nbbitmap >= 2 && bitmap->bitpixel == 8 && bitmap->sizex == state.nbblockx &&
      bitmap->sizey == state.nbblocky && state.block) {
    qx_bitmap_crunch(bitmap, 0);
    const int32_t h = bitmap->sizey;
    for (int32_t y = 0; y < state.nbblocky; ++y)
      for (int32_t x = 0; x < state.nbblockx; ++x) {
        qx_twbuilderblock* b = qx_wbuilder_getblock(x, y);
        // Comes before the colour test, so cells of colour 0 are reset too and earlier edits to
        // them, models included, are lost.
        freshblock(b);
        // The picture is read bottom row first: in a 4 x 4 map, cell x 1, y 0 reads pixel 3 * 4 +
        // 1 = 13, and y 3 reads pixel 1. A position past the picture data counts as colour 0.
        const int64_t at = static_cast<int64_t>(h - 1 - y) * bitmap->sizex + x;
        const int32_t v = at < bitmap->size ? bitmap->picture[at] : 0;
        if (v == 0) continue;
        b->flags = 0x1003;
        b->floorwall.texture[0] = 1;
        b->ceilwall.texture[0] = 1;
        // Colour 40 gives floor height 40 and ceiling height 11; the wall colour 255 gives 1 and
        // 0.
        b->floorheight = v == 255 ? 1 : v;
        b->ceilheight = v == 255 ? 0 : 11;
      }
  }
  qx_bitmap_free(bitmap);
}

// Reloads each model from a file bearing its name. The old scene is freed only after the new one
// has loaded, so a missing file leaves the model in place, and the unchanged position keeps block
// and instance references valid.
void qx_wbuilder_importmodel(const char* directory) {
  for (int32_t i = 0; i < state.nbmodel; ++i) {
    const char* name = modelname(i);
    const std::string path = importpath(directory, name, ".scn");
    // A name that is not a single path component is never opened; it is reported like a missing
    // file.
    qx_tscn3d* scene = onecomponent(name) ? qx_scn3d_load(path.c_str()) : nullptr;
    if (!scene) {
      qx_winbox_printconsol(("Warning, file not found: " + path).c_str());
      continue;
    }
    char base[512];
    qx_str_getfilename(base, path.c_str());
    qx_scn3d_setname(scene, base);
    qx_scn3d_free(state.model[i]);
    state.model[i] = scene;
    qx_winbox_printconsol(("Replaced model: " + path).c_str());
  }
}

void qx_wbuilder_importtexture(const char* directory) {
  for (int32_t i = 0; i < state.nbbitmap; ++i) {
    const char* name = bitmapname(i);
    // Built as a copy before the old bitmap is freed, because name belongs to that bitmap and the
    // message after the swap still needs the path.
    const std::string path = importpath(directory, name, ".lmd");
    qx_tbitmap* bitmap = onecomponent(name) ? qx_bitmap_load(path.c_str()) : nullptr;
    if (!bitmap) {
      qx_winbox_printconsol(("Warning, file not found: " + path).c_str());
      continue;
    }
    qx_bitmap_free(state.bitmap[i]);
    state.bitmap[i] = bitmap;
    qx_winbox_printconsol(("Replaced bitmap: " + path).c_str());
  }
}

void qx_wbuilder_importmodeldialog() {
  char path[512] = {};
  qx_winbox_fileselect("Select source directory", "scn", path, -1, -1);
  qx_wbuilder_importmodel("");
  qx_winbox_printconsol("Operation done.");
  qx_winbox_consol(-1, -1);
}

void qx_wbuilder_importtexturedialog() {
  char path[512] = {};
  qx_winbox_fileselect("Select source directory", "lmd", path, -1, -1);
  qx_wbuilder_importtexture("");
  qx_winbox_printconsol("Operation done.");
  qx_winbox_consol(-1, -1);
}

void qx_wbuilder_bitmapinsert() {
  qx_tbitmap* bitmap = qx_limnar_load();
  if (!bitmap) return;
  qx_material3d_checkbitmap(bitmap);
  // The array may be reallocated, hence the pointers to both count and array. The list owns the
  // bitmap once it is stored; without a cell it must be freed here.
  auto* cell = static_cast<qx_tbitmap**>(qx_array_insertcellend(
      &state.nbbitmap, reinterpret_cast<void**>(&state.bitmap), sizeof(qx_tbitmap*), kSource, __LINE__));
  if (cell) *cell = bitmap;
  else qx_bitmap_free(bitmap);
}

void qx_wbuilder_bitmapdelete() {
  for (;;) {
    const int32_t i = qx_wbuilder_choose("Select bitmap to delete", state.nbbitmap, bitmapname);
    if (i < 0) break;
    qx_bitmap_free(state.bitmap[i]);
    qx_array_deletecell(&state.nbbitmap, reinterpret_cast<void**>(&state.bitmap), sizeof(qx_tbitmap*), i, kSource,
                        __LINE__);
    // Users of bitmap 0 stay at 0 rather than pointing before the list.
    eachtexture([i](int32_t* t) {
      // After deleting bitmap 2, index 3 becomes 2 and still means the same bitmap, while users of
      // the deleted one fall to 1. Index 1 is untouched.
      if (*t >= i && *t > 0) --*t;
    });
  }
  qx_wbuilder_check();
}

void qx_wbuilder_bitmapedit() {
  for (;;) {
    const int32_t i = qx_wbuilder_choose("Select bitmap", state.nbbitmap, bitmapname);
    if (i < 0) return;
    // The editor's result replaces the slot, even when it is null. The slot itself remains, so the
    // texture indices of other bitmaps do not change.
    state.bitmap[i] = qx_limnar_main(state.bitmap[i]);
    if (state.bitmap[i]) qx_material3d_checkbitmap(state.bitmap[i]);
  }
}

void qx_wbuilder_modelinsert() {
  if (!qx_wbuilder_editionmode()) return;
  // Repeats until no scene is returned. New models go to the end, so existing indices keep their
  // meaning.
  while (qx_tscn3d* scene = loadnamedscene("Load scene")) {
    auto* cell = static_cast<qx_tscn3d**>(qx_array_insertcellend(
        &state.nbmodel, reinterpret_cast<void**>(&state.model), sizeof(qx_tscn3d*), kSource, __LINE__));
    if (!cell) {
      qx_scn3d_free(scene);
      return;
    }
    *cell = scene;
  }
}

void qx_wbuilder_modelreplace() {
  if (!qx_wbuilder_editionmode()) return;
  while (qx_tscn3d* scene = loadnamedscene("Select scene")) {
    const int32_t i = qx_wbuilder_choose("Select model to replace", state.nbmodel, modelname);
    // The scene is loaded before its slot is chosen, so a cancelled choice leaves it without an
    // owner and it must be freed here.
    if (i < 0) {
      qx_scn3d_free(scene);
      break;
    }
    qx_scn3d_free(state.model[i]);
    state.model[i] = scene;
  }
  qx_wbuilder_check();
}

void qx_wbuilder_modeldelete() {
  if (!qx_wbuilder_editionmode()) return;
  for (;;) {
    const int32_t i = qx_wbuilder_choose("Select model to delete", state.nbmodel, modelname);
    if (i < 0) break;
    qx_scn3d_free(state.model[i]);
    qx_array_deletecell(&state.nbmodel, reinterpret_cast<void**>(&state.model), sizeof(qx_tscn3d*), i, kSource,
                        __LINE__);
    // After deleting model 2, a slot holding 2 becomes -1, 3 becomes 2 and 1 stays. This must
    // happen once per deletion, before the next choice, or later indices would point at the wrong
    // model.
    for (int64_t b = 0; b < nbblock(); ++b)
      for (int32_t& m : state.block[b].modelindex)
        if (m == i) m = -1;
        else if (m > i) --m;
    // Instances of the deleted model go with it, since they have no use for an empty model slot;
    // going backwards keeps the remaining indices valid.
    for (int32_t k = nbinstance() - 1; k >= 0; --k)
      if (instance(k)->model == i) deleteinstance(k);
      else if (instance(k)->model > i) --instance(k)->model;
  }
  qx_wbuilder_check();
}

void qx_wbuilder_instancedelete() {
  if (!qx_wbuilder_editionmode()) return;
  const int32_t i =
      qx_wbuilder_choose("Select instance to delete", nbinstance(), [](int32_t k) { return instance(k)->name; });
  if (i >= 0) deleteinstance(i);
}

void qx_wbuilder_lightdelete() {
  if (!qx_wbuilder_editionmode()) return;
  for (;;) {
    const int32_t i =
        qx_wbuilder_choose("Select light to delete", state.nblight, [](int32_t k) { return state.light[k].name; });
    if (i < 0) return;
    // All lights release their owner, not just the chosen one, because the deletion moves the
    // records behind it to other addresses. Clearing both pointers keeps the next round from
    // calling destroy again.
    for (int32_t k = 0; k < state.nblight; ++k) {
      qx_tlight& l = state.light[k];
      if (l.owner && l.destroy) l.destroy(l.owner);
      l.owner = nullptr;
      l.destroy = nullptr;
    }
    qx_array_deletecell(&state.nblight, reinterpret_cast<void**>(&state.light), sizeof(qx_tlight), i, kSource,
                        __LINE__);
  }
}

// Works in two passes: first the grid's own lights are copied, then a light is made for each
// marked object in the models placed on blocks. Free-standing instances are not visited. Nothing
// is removed from the level first, so a second export adds a second set.
void qx_wbuilder_lightexport(qx_tbase* level) {
  qx_winbox_printconsol("Exporting dynamic lights...");
  qx_winbox_showconsol(-1, -1);
  int32_t k = 0;
  auto append = [&](const char* name) {
    // The counter runs through both passes, so two lights named "lamp" become "lamp_0" and
    // "lamp_1".
    const std::string full = std::string(name) + "_" + std::to_string(k++);
    qx_winbox_printconsol(full.c_str());
    qx_winbox_showconsol(-1, -1);
    qx_base_insertlight(level, full.c_str());
    // Relies on the insertion adding the new light at the end of the level's list.
    return qx_base_getindexedlight(level, qx_base_getnblight(level) - 1);
  };
  for (int32_t i = 0; i < state.nblight; ++i) {
    qx_tlight& from = state.light[i];
    qx_tlight* to = append(from.name);
    if (!to) continue;
    qx_light_isenabled(&from) ? qx_light_enable(to) : qx_light_disable(to);
    qx_light_isworld(&from) ? qx_light_setworld(to) : qx_light_unsetworld(to);
    qx_light_isactor(&from) ? qx_light_setactor(to) : qx_light_unsetactor(to);
    qx_light_isshadow(&from) ? qx_light_setshadow(to) : qx_light_unsetshadow(to);
    qx_light_setfirstpos(to, from.firstx, from.firsty, from.firstz);
    qx_light_setpos(to, from.x, from.y, from.z);
    qx_light_setradius(to, from.radius);
    to->red = from.red, to->green = from.green, to->blue = from.blue;
  }
  // One matrix is reused for all model slots and freed after the loops; the loops skip with
  // continue and never return early.
  qx_tmatrix* m = qx_eng3d_newmatrix();
  const float b = state.blocksize;
  for (int32_t y = 0; y < state.nbblocky && state.block; ++y)
    for (int32_t x = 0; x < state.nbblockx; ++x) {
      const qx_twbuilderblock* block = qx_wbuilder_getblock(x, y);
      for (int32_t s = 0; s < 4; ++s) {
        const int32_t mi = block->modelindex[s];
        // Tested here because the export does not run the range check first, and a model slot may
        // be empty.
        if (mi < 0 || mi >= state.nbmodel || !state.model[mi]) continue;
        qx_eng3d_angletomatrixyzx(m, block->modelangx[s], block->modelangy[s], block->modelangz[s]);
        qx_tscn3d* scene = state.model[mi];
        for (int32_t o = 0; o < qx_scn3d_getnbobj3d(scene); ++o) {
          qx_tobj3d* object = qx_scn3d_getindexedobj3d(scene, o);
          char prefix[512];
          qx_str_copy(prefix, object->name);
          // Cuts the copy to the six characters of "light_", so "light_hall" matches. A shorter
          // name already ends earlier and is not changed by this.
          prefix[6] = 0;
          if (qx_str_cmpcase(prefix, "light_") != 0) continue;
          float px = 0, py = 0, pz = 0;
          // The object's offset within the model is turned by the slot's angles first; the
          // translation is added afterwards, so the rotation is about the model's origin.
          qx_eng3d_transform3d(m, object->x, object->y, object->z, &px, &py, &pz);
          qx_tlight* to = append(object->name);
          if (!to) continue;
          qx_light_enable(to);
          qx_light_unsetworld(to);
          qx_light_setactor(to);
          qx_light_unsetshadow(to);
          // Grid x runs along world x and grid y along world z. With block size 256, column 3 adds
          // 768.
          const float lx = state.posx + x * b + px + block->modelposx[s];
          // One unit of floor height is an eighth of a block, and it is subtracted because y
          // decreases upwards: height 4 at block size 256 gives 128.
          const float ly = state.posy + block->modelposy[s] + py - block->floorheight * b / 8;
          const float lz = state.posz + y * b + pz + block->modelposz[s];
          qx_light_setfirstpos(to, lx, ly, lz);
          qx_light_setpos(to, lx, ly, lz);
          qx_light_setradius(to, qx_obj3d_getsphere(object));
          // The colour comes from the object's first face; an object without faces yields a black
          // light.
          int32_t a = 0, r = 0, g = 0, bl = 0;
          if (qx_obj3d_getnbface(object) > 0) qx_obj3d_getfacecolor(object, 0, 0, &a, &r, &g, &bl);
          to->red = r, to->green = g, to->blue = bl;
        }
      }
    }
  qx_eng3d_freematrix(m);
  qx_winbox_printconsol("Done.");
  qx_winbox_consol(-1, -1);
}
