// qx_wbuilder: the state, install and free, the WBUI chunk, the editor's
// file commands and the script bindings.
#include "qx_wbuilder.h"


#include "qx_array.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedbuilder.h"
#include "qx_bitmap.h"
#include "qx_builderfile.h"
#include "qx_converter3d.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_kesbind.h"
#include "qx_light.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_morvatinname.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_unwind.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_wbuilder);
constexpr int32_t kmessagecolour = 0x8000;  // dark red (128, 0, 0) in RGB565
constexpr int32_t kblockwords = 89;
constexpr int32_t ksurfacewords = 13;
// What a file that opens and holds no grid is not.
constexpr char kgridcontent[] = "damaged or not a world builder file";

qx_twbuilder state;
int32_t gridsread = 0;  // grids a load put in place, so a command knows whether its load took

// Render types of files up to version 4614, and of 4615..5975.
constexpr int32_t koldshaders[] = {2, 3, 4, 7, 8, 9, 12, 13, 14, 18, 18, 19, 20, 21, 25, 25, 16, 19};
constexpr int32_t kmiddleshaders[] = {0,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 18, 19,
                                      20, 21, 22, 23, 25, 26, 27, 28, 29, 30, 27, 31, 32, 33, 34, 35, 32};
constexpr int32_t kmapshader = 12;

int32_t convertshader(int32_t s, int32_t version) {
  if (version >= 5976) return s;
  const int32_t* table = version <= 4614 ? koldshaders : kmiddleshaders;
  const int32_t n = version <= 4614 ? static_cast<int32_t>(sizeof koldshaders / sizeof(int32_t))
                                    : static_cast<int32_t>(sizeof kmiddleshaders / sizeof(int32_t));
  return s >= 0 && s < n ? table[s] : kmapshader;
}

// A surface from 13 stored values, converted from the file's version.
const int32_t* readsurface(const int32_t* w, qx_twbuildersurface* s, int32_t version) {
  s->nbchannel = *w++;
  for (int32_t k = 0; k < 4; ++k) s->texture[k] = *w++;
  for (int32_t k = 0; k < 4; ++k) s->shader[k] = convertshader(*w++, version);
  for (int32_t k = 0; k < 4; ++k) {
    uint32_t c = static_cast<uint32_t>(*w++) | 0x00FFFFFFu;
    if (k == 0 && version <= 4863) c = 0xFFFFFFFFu;
    s->color[k] = c;
  }
  return w;
}

int32_t* writesurface(int32_t* w, const qx_twbuildersurface& s) {
  *w++ = s.nbchannel;
  for (int32_t k = 0; k < 4; ++k) *w++ = s.texture[k];
  for (int32_t k = 0; k < 4; ++k) *w++ = s.shader[k];
  for (int32_t k = 0; k < 4; ++k) *w++ = static_cast<int32_t>(s.color[k]);
  return w;
}

void readblock(const int32_t* w, qx_twbuilderblock* b, int32_t version) {
  b->flags = *w++;
  if (version <= 5375) b->flags &= ~(0x400 | 0x800 | 0x2000 | 0x4000);
  b->ceilprim = *w++;
  b->ceilheight = *w++;
  w = readsurface(w, &b->ceil, version);
  w = readsurface(w, &b->ceilwall, version);
  b->floorprim = *w++;
  b->floorheight = *w++;
  w = readsurface(w, &b->floor, version);
  w = readsurface(w, &b->floorwall, version);
  b->sector = *w++;
  b->portal = *w++;
  b->portalsize = *w++;
  b->collisionid = *w++;
  for (int32_t k = 0; k < 4; ++k) {
    b->modelindex[k] = *w++;
    b->modelposx[k] = *w++;
    b->modelposy[k] = *w++;
    b->modelposz[k] = *w++;
    b->modelangx[k] = *w++;
    b->modelangy[k] = *w++;
    b->modelangz[k] = *w++;
  }
}

void writeblock(int32_t* w, const qx_twbuilderblock& b) {
  *w++ = b.flags;
  *w++ = b.ceilprim;
  *w++ = b.ceilheight;
  w = writesurface(w, b.ceil);
  w = writesurface(w, b.ceilwall);
  *w++ = b.floorprim;
  *w++ = b.floorheight;
  w = writesurface(w, b.floor);
  w = writesurface(w, b.floorwall);
  *w++ = b.sector;
  *w++ = b.portal;
  *w++ = b.portalsize;
  *w++ = b.collisionid;
  for (int32_t k = 0; k < 4; ++k) {
    *w++ = b.modelindex[k];
    *w++ = b.modelposx[k];
    *w++ = b.modelposy[k];
    *w++ = b.modelposz[k];
    *w++ = b.modelangx[k];
    *w++ = b.modelangy[k];
    *w++ = b.modelangz[k];
  }
}

static_assert(3 + 4 * ksurfacewords + 2 + 4 + 28 == kblockwords, "a block record is 89 words");

// The named field chunk from *at inside the open chunk; *at moves past it.
bool field(int32_t handle, int32_t limit, const char* tag, const int32_t* at) {
  return qx_filechunck_openread(handle, limit, tag, *at) >= 0;
}

void endfield(int32_t handle, int32_t* at) { *at = qx_filechunck_close(handle); }

void readtext(int32_t handle, char* text) {
  qx_filechunck_readstring(handle, text);
  text[511] = 0;
}

// n little-endian words in one read (a grid of a million blocks is read a
// block at a time, not a word at a time); words past the chunk's end read 0.
void readint32s(int32_t handle, int32_t* a, int32_t n) {
  uint8_t bytes[kblockwords * 4];
  for (int32_t done = 0; done < n;) {
    const int32_t step = n - done < kblockwords ? n - done : kblockwords;
    const int32_t got = qx_filechunck_read(handle, bytes, step * 4);
    for (int32_t i = 0; i < step; ++i) a[done + i] = 4 * i + 4 <= got ? static_cast<int32_t>(qx_rd32(bytes + 4 * i)) : 0;
    done += step;
  }
}

void readfloats(int32_t handle, float* a, int32_t n) {
  for (int32_t i = 0; i < n; ++i) qx_filechunck_readfloat32(handle, &a[i]);
}

enum class outcome { ok, corrupt, badblocks };

outcome readgrid(int32_t handle, int32_t limit, int32_t version) {
  {
    qx_filechunckscope grid(handle, limit, "GRID", 0);
    if (grid.found()) {
      qx_filechunck_readint32(handle, &state.nbblockx);
      qx_filechunck_readint32(handle, &state.nbblocky);
      qx_filechunck_readfloat32(handle, &state.blocksize);
    }
  }
  const int64_t blocks = static_cast<int64_t>(state.nbblockx) * state.nbblocky;
  if (state.nbblockx < 0 || state.nbblocky < 0 || blocks > QX_WBUILDER_MAXBLOCKS) return outcome::corrupt;
  if (blocks == 0) return outcome::ok;
  qx_filechunckscope bloc(handle, limit, "BLOC", 0);
  if (bloc.found() && bloc.size() != blocks * kblockwords * 4) {
    state.nbblockx = state.nbblocky = 0;
    return outcome::badblocks;
  }
  state.block = static_cast<qx_twbuilderblock*>(
      qx_mem_clearalloc(sizeof(qx_twbuilderblock) * static_cast<size_t>(blocks), kSource, __LINE__));
  if (!state.block) return outcome::corrupt;
  if (!bloc.found()) return outcome::ok;
  int32_t words[kblockwords];
  for (int64_t i = 0; i < blocks; ++i) {
    readint32s(handle, words, kblockwords);
    readblock(words, &state.block[i], version);
  }
  return outcome::ok;
}

// A list of owned records (bitmaps, scenes), each read by its chunk reader;
// false when its count is refused. A missing entry stays empty.
template <class T>
bool readrecords(int32_t handle, int32_t limit, const char* tag, const char* itemtag, int32_t* count, T*** cells,
                 T* (*load)(int32_t handle, int32_t limit, int32_t start)) {
  qx_filechunckscope chunk(handle, limit, tag, 0);
  if (!chunk.found()) return true;
  const int32_t n = qx_builder_listcount(handle, chunk);
  if (n < 0) return false;
  qx_array_create(count, reinterpret_cast<void**>(cells), sizeof(T*), n, kSource, __LINE__);
  qx_builder_readchunks(handle, limit, itemtag, *count,
                        [&](int32_t i, int32_t at) { (*cells)[i] = load(handle, limit, at); });
  return true;
}

bool readinstances(int32_t handle, int32_t limit) {
  qx_filechunckscope chunk(handle, limit, "INST", 0);
  if (!chunk.found()) return true;
  const int32_t n = qx_builder_listcount(handle, chunk);
  if (n < 0) return false;
  int32_t at = 4;
  for (int32_t i = 0; i < n; ++i) {
    auto* cell = static_cast<qx_twbuilderinstance*>(qx_xarray_insertcellend(state.instance, kSource, __LINE__));
    if (!cell) return false;
    *cell = qx_twbuilderinstance{};
    if (field(handle, limit, "NAME", &at)) {
      readtext(handle, cell->name);
      endfield(handle, &at);
    }
    if (field(handle, limit, "MODL", &at)) {
      qx_filechunck_readint32(handle, &cell->model);
      endfield(handle, &at);
    }
    if (field(handle, limit, "POS_", &at)) {
      float p[3] = {0, 0, 0};
      readfloats(handle, p, 3);
      cell->posx = p[0], cell->posy = p[1], cell->posz = p[2];
      endfield(handle, &at);
    }
    if (field(handle, limit, "ANG_", &at)) {
      int32_t a[3] = {0, 0, 0};
      readint32s(handle, a, 3);
      cell->angx = a[0], cell->angy = a[1], cell->angz = a[2];
      endfield(handle, &at);
    }
  }
  return true;
}

bool readlights(int32_t handle, int32_t limit) {
  qx_filechunckscope chunk(handle, limit, "LIGH", 0);
  if (!chunk.found()) return true;
  const int32_t n = qx_builder_listcount(handle, chunk);
  if (n < 0) return false;
  qx_array_create(&state.nblight, reinterpret_cast<void**>(&state.light), sizeof(qx_tlight), n, kSource, __LINE__);
  int32_t at = 4;
  for (int32_t i = 0; i < state.nblight; ++i) {
    qx_tlight* l = &state.light[i];
    if (field(handle, limit, "NAME", &at)) {
      readtext(handle, l->name);
      endfield(handle, &at);
    }
    if (field(handle, limit, "FLAG", &at)) {
      qx_filechunck_readint32(handle, &l->flags);
      endfield(handle, &at);
    }
    if (field(handle, limit, "POS_", &at)) {
      float p[3] = {0, 0, 0};
      readfloats(handle, p, 3);
      l->firstx = l->x = p[0];
      l->firsty = l->y = p[1];
      l->firstz = l->z = p[2];
      endfield(handle, &at);
    }
    if (field(handle, limit, "RADS", &at)) {
      qx_filechunck_readfloat32(handle, &l->radius);
      endfield(handle, &at);
    }
    if (field(handle, limit, "COLO", &at)) {
      int32_t c[3] = {0, 0, 0};
      readint32s(handle, c, 3);
      l->red = c[0], l->green = c[1], l->blue = c[2];
      endfield(handle, &at);
    }
  }
  return true;
}

void writeint32(int32_t handle, const char* tag, int32_t value) {
  qx_filechunck_openwrite(handle, tag);
  qx_filechunck_writeint32(handle, value);
  qx_filechunck_close(handle);
}

void writefloats(int32_t handle, const char* tag, const float* v, int32_t n) {
  qx_filechunck_openwrite(handle, tag);
  for (int32_t i = 0; i < n; ++i) qx_filechunck_writefloat32(handle, v[i]);
  qx_filechunck_close(handle);
}

void writeint32s(int32_t handle, const char* tag, const int32_t* v, int32_t n) {
  qx_filechunck_openwrite(handle, tag);
  for (int32_t i = 0; i < n; ++i) qx_filechunck_writeint32(handle, v[i]);
  qx_filechunck_close(handle);
}

void writetext(int32_t handle, const char* tag, const char* text) {
  qx_filechunck_openwrite(handle, tag);
  qx_filechunck_writestring(handle, text);
  qx_filechunck_close(handle);
}

void printfailure(const char* text) { qx_winbox_printcolorconsol(text, kmessagecolour); }

// The world builder and the converters as the level editor (the floor
// below) calls them.
constexpr qx_tbaseedbuilder kEditorBuilder = [] {
  qx_tbaseedbuilder b{};
  b.free = qx_wbuilder_free;
  b.load = qx_wbuilder_scriptload;
  b.save = qx_wbuilder_save;
  b.installdisplay = qx_wbuilder_installdisplay;
  b.uninstalldisplay = qx_wbuilder_uninstalldisplay;
  b.display = qx_wbuilder_display;
  b.display2d = qx_wbuilder_display2d;
  b.importmodel = qx_wbuilder_importmodel;
  b.importtexture = qx_wbuilder_importtexture;
  b.importaxa = qx_converter3d_importaxa;
  b.exportaxa = qx_converter3d_exportaxa;
  b.importobj = qx_converter3d_importobj;
  b.exportobj = qx_converter3d_exportobj;
  b.importrtg = qx_converter3d_importrtg;
  return b;
}();

}  // namespace

qx_twbuilder* qx_wbuilder_getstate() { return &state; }

void qx_wbuilder_register() { qx_baseed_setbuilder(kEditorBuilder); }

qx_twbuilderblock* qx_wbuilder_getblock(int32_t x, int32_t y) {
  if (!state.block || x < 0 || y < 0 || x >= state.nbblockx || y >= state.nbblocky) return nullptr;
  return &state.block[x + static_cast<int64_t>(y) * state.nbblockx];
}

void qx_wbuilder_install() { state = qx_twbuilder{}; }

void qx_wbuilder_uninstall() { qx_wbuilder_free(); }

void qx_wbuilder_free() {
  for (int32_t i = 0; i < state.nbbitmap; ++i) qx_bitmap_free(state.bitmap[i]);
  qx_array_free(&state.nbbitmap, reinterpret_cast<void**>(&state.bitmap), kSource, __LINE__);
  for (int32_t i = 0; i < state.nbmodel; ++i) qx_scn3d_free(state.model[i]);
  qx_array_free(&state.nbmodel, reinterpret_cast<void**>(&state.model), kSource, __LINE__);
  qx_array_free(&state.nblight, reinterpret_cast<void**>(&state.light), kSource, __LINE__);
  qx_mem_dealloc(state.block, kSource, __LINE__);
  if (state.instance) qx_xarray_free(state.instance, kSource, __LINE__);
  state = qx_twbuilder{};
}

// ---- Files ----

int32_t qx_wbuilder_save(const char* name) {
  return qx_builder_savefile("qx_wbuilder_save", name, qx_wbuilder_savechunck);
}

void qx_wbuilder_savechunck(int32_t handle) {
  qx_filechunck_openwrite(handle, "WBUI");
  writeint32(handle, "VERS", qx_morvatin_getversion());
  writeint32(handle, "FLAG", state.flags);
  const int32_t pos[3] = {state.posx, state.posy, state.posz};
  writeint32s(handle, "POS_", pos, 3);
  qx_filechunck_openwrite(handle, "GRID");
  qx_filechunck_writeint32(handle, state.nbblockx);
  qx_filechunck_writeint32(handle, state.nbblocky);
  qx_filechunck_writefloat32(handle, state.blocksize);
  qx_filechunck_close(handle);
  qx_filechunck_openwrite(handle, "BLOC");
  const int64_t blocks = state.block ? static_cast<int64_t>(state.nbblockx) * state.nbblocky : 0;
  // A block's words in one write: a grid holds up to a million blocks.
  int32_t words[kblockwords];
  uint8_t bytes[kblockwords * 4];
  for (int64_t i = 0; i < blocks; ++i) {
    writeblock(words, state.block[i]);
    for (int32_t w = 0; w < kblockwords; ++w) qx_wr32(bytes + 4 * w, static_cast<uint32_t>(words[w]));
    qx_filechunck_write(handle, bytes, kblockwords * 4);
  }
  qx_filechunck_close(handle);
  qx_filechunck_openwrite(handle, "BITM");
  qx_filechunck_writeint32(handle, state.nbbitmap);
  for (int32_t i = 0; i < state.nbbitmap; ++i) {
    if (state.bitmap[i]) qx_material3d_checkbitmap(state.bitmap[i]);
    qx_bitmap_savechunck(state.bitmap[i], handle);
  }
  qx_filechunck_close(handle);
  qx_filechunck_openwrite(handle, "MDEL");
  qx_filechunck_writeint32(handle, state.nbmodel);
  for (int32_t i = 0; i < state.nbmodel; ++i) {
    if (state.model[i]) {
      qx_scn3d_savechunck(state.model[i], handle);
    } else {
      qx_filechunck_openwrite(handle, "SCEN");
      qx_filechunck_close(handle);
    }
  }
  qx_filechunck_close(handle);
  qx_filechunck_openwrite(handle, "INST");
  const int32_t nbinstance = state.instance ? qx_xarray_getnbcell(state.instance) : 0;
  qx_filechunck_writeint32(handle, nbinstance);
  for (int32_t i = 0; i < nbinstance; ++i) {
    const auto* in = static_cast<qx_twbuilderinstance*>(qx_xarray_getcell(state.instance, i, 0));
    writetext(handle, "NAME", in->name);
    writeint32(handle, "MODL", in->model);
    const float p[3] = {in->posx, in->posy, in->posz};
    writefloats(handle, "POS_", p, 3);
    const int32_t a[3] = {in->angx, in->angy, in->angz};
    writeint32s(handle, "ANG_", a, 3);
  }
  qx_filechunck_close(handle);
  qx_filechunck_openwrite(handle, "LIGH");
  qx_filechunck_writeint32(handle, state.nblight);
  for (int32_t i = 0; i < state.nblight; ++i) {
    const qx_tlight& l = state.light[i];
    writetext(handle, "NAME", l.name);
    writeint32(handle, "FLAG", l.flags);
    const float p[3] = {l.firstx, l.firsty, l.firstz};
    writefloats(handle, "POS_", p, 3);
    writefloats(handle, "RADS", &l.radius, 1);
    const int32_t c[3] = {l.red, l.green, l.blue};
    writeint32s(handle, "COLO", c, 3);
  }
  qx_filechunck_close(handle);
  qx_filechunck_close(handle);
}

void qx_wbuilder_load(const char* name) { qx_builder_loadfile(name, "WBUI", qx_wbuilder_loadchunck); }

void qx_wbuilder_scriptload(const char* name) {
  qx_builder_scriptloadfile("qx_wbuilder_load", name, "WBUI", qx_wbuilder_loadchunck, kgridcontent);
}

namespace {

// The chunks of an open WBUI into the state, which is fresh; false when the
// file is refused (a grid size or list count out of range).
bool readgridfile(int32_t handle, int32_t limit, bool* badblocks) {
  int32_t version = 0;
  {
    qx_filechunckscope c(handle, limit, "VERS", 0);
    if (c.found()) qx_filechunck_readint32(handle, &version);
  }
  {
    qx_filechunckscope c(handle, limit, "FLAG", 0);
    if (c.found()) qx_filechunck_readint32(handle, &state.flags);
  }
  {
    qx_filechunckscope c(handle, limit, "POS_", 0);
    if (c.found()) {
      qx_filechunck_readint32(handle, &state.posx);
      qx_filechunck_readint32(handle, &state.posy);
      qx_filechunck_readint32(handle, &state.posz);
    }
  }
  state.instance = qx_xarray_newarray(sizeof(qx_twbuilderinstance), kSource, __LINE__);
  const outcome grid = readgrid(handle, limit, version);
  *badblocks = grid == outcome::badblocks;
  return grid != outcome::corrupt &&
         readrecords(handle, limit, "BITM", "LMND", &state.nbbitmap, &state.bitmap, qx_bitmap_loadchunck) &&
         readrecords(handle, limit, "MDEL", "SCEN", &state.nbmodel, &state.model, qx_scn3d_loadchunck) &&
         readinstances(handle, limit) && readlights(handle, limit);
}

}  // namespace

void qx_wbuilder_loadchunck(int32_t handle, int32_t limit, int32_t start) {
  qx_filechunckscope wbui(handle, limit, "WBUI", start);
  if (!wbui.found()) {
    printfailure("qx_wbuilder_loadchunck() error: [WBUI] not found!");
    return;
  }
  // The file is read into a fresh grid, which takes the place of the one
  // there only once it is whole: a refused file, or a shortage of memory
  // anywhere in it (a picture or a model its reader gave up, or one thrown
  // through here), leaves the grid as it was, never half read.
  qx_twbuilder kept = state;
  state = qx_twbuilder{};
  auto putback = [&kept] {
    qx_wbuilder_free();
    state = kept;
  };
  const qx_tshortagewatch shortage;
  bool read, badblocks = false;
  {
    qx_tonunwind back(putback);
    read = readgridfile(handle, limit, &badblocks);
  }
  if (!read || shortage.ranshort()) {
    putback();
    // A shortage was said by the heap; the file is not to blame for it.
    if (!shortage.ranshort()) printfailure("qx_wbuilder_loadchunck() error: [WBUI] corrupt!");
    return;
  }
  const qx_twbuilder loaded = state;
  state = kept;
  qx_wbuilder_free();
  state = loaded;
  ++gridsread;
  if (badblocks) printfailure("qx_wbuilder_loadchunck() error: [BLOC] corrupt!");
  qx_wbuilder_check();
}

namespace {

// The level's grid file follows the grid: the project's save writes the grid
// there, and lists it in the level's key (the file the grid was last read
// from or written to).
void gridfile() { qx_str_copy(qx_baseed_getstate()->wbuilderfilename, state.filename); }

}  // namespace

void qx_wbuilder_editorsaveas() {
  char name[512] = {};
  qx_winbox_fileselect("Save world builder", "wbr", name, -1, -1);
  if (qx_str_cmpcase(name, "") == 0) return;
  // Whole: the folder the selector left current changes again.
  char full[512];
  qx_file_getfullname(full, name);
  if (qx_wbuilder_save(full) != 0) return;
  qx_str_copy(state.filename, full);
  gridfile();
}

void qx_wbuilder_editorsave() {
  if (state.filename[0] == 0 || qx_file_getsize(state.filename) == 0) {
    qx_wbuilder_editorsaveas();
    return;
  }
  qx_file_backup(state.filename);
  if (qx_wbuilder_save(state.filename) == 0) gridfile();
}

void qx_wbuilder_editorload() {
  char name[512] = {};
  qx_winbox_fileselect("Load world builder", "wbr", name, -1, -1);
  if (qx_str_cmpcase(name, "") == 0) return;
  // A file that holds no grid is said (the file and why); one refused or
  // read short of memory is said by the load. Either way the grid and its
  // name stay, so a later save never writes the grid there was over the
  // file that was not read.
  const uint32_t shortages = qx_lowmem_getnbshortage();
  const int32_t before = gridsread;
  if (!qx_builder_loadfile(name, "WBUI", qx_wbuilder_loadchunck)) {
    qx_file_reportread("qx_wbuilder_load", name, 1, 0, kgridcontent, shortages);
    return;
  }
  if (gridsread == before) return;
  qx_file_getfullname(state.filename, name);
  gridfile();
}

// ---- Script operations ----

void qx_wbuilder_scriptcheck() { qx_wbuilder_check(); }

int32_t qx_wbuilder_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_WBUILDER_GFUNCS);
  return 0;
}
