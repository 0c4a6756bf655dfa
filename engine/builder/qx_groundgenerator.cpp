// qx_groundgenerator: the state, its pictures, textures and models, the GRND
// chunk and the script bindings.
#include "qx_groundgenerator.h"

#include <cmath>

#include "qx_bitmap.h"
#include "qx_builderfile.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_hold.h"
#include "qx_kesbind.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_morvatinname.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_unwind.h"
#include "qx_winbox.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_groundgenerator);
constexpr int32_t kmessagecolour = 0x8000;  // dark red (128, 0, 0) in RGB565
constexpr int32_t knewinstances = 500;

qx_tgroundgenerator state;

// The state holds its pictures, its textures and its models' scenes.
qx_tholder holds(const void* record) {
  bool held = record == state.height || record == state.ground || record == state.heightceiling ||
              record == state.groundceiling;
  for (int32_t i = 0; !held && state.textures && i < state.nbtexture; ++i) held = state.textures[i] == record;
  for (int32_t i = 0; !held && state.models && i < state.nbmodel; ++i) held = state.models[i].scene == record;
  return {held ? "ground generator" : nullptr, held ? &state : nullptr};
}

// The smallest of 16, 32, ... 512 not below the side; 1024 above 512.
int32_t normalside(int32_t side) {
  int32_t n = 16;
  while (n < side && n < 1024) n *= 2;
  return n;
}

qx_tgroundmodel* model(int32_t index) {
  return state.models && index >= 0 && index < state.nbmodel ? &state.models[index] : nullptr;
}

// The exclusion radius from the scene's extent in x and z: half the
// diagonal without overlap, a twentieth of it otherwise.
void updateradius(qx_tgroundmodel* m) {
  float minx = 0, maxx = 0, miny = 0, maxy = 0, minz = 0, maxz = 0;
  if (m->scene) qx_scn3d_calculatebox(m->scene, &minx, &maxx, &miny, &maxy, &minz, &maxz);
  const float dx = maxx - minx, dz = maxz - minz;
  const float diagonal = std::sqrt(dx * dx + dz * dz);
  m->radius = (m->flag & QX_GROUNDMODEL_NOOVERLAP) ? diagonal * 0.5f : diagonal / 20.0f;
}

// A picture sized after the height picture (factor times its sides): none
// empties the field; while there is no height picture nothing is kept.
void setscaled(qx_tbitmap** field, qx_tbitmap* bitmap, int32_t factor) {
  if (!bitmap) {
    *field = nullptr;
    return;
  }
  if (!state.height) return;
  qx_bitmap_changesize(bitmap, state.height->sizex * factor, state.height->sizey * factor);
  *field = bitmap;
}

// Whether the chunk of the tag found from at holds nothing: what is
// written for a picture that is not there.
bool emptychunk(int32_t handle, int32_t limit, const char* tag, int32_t at) {
  qx_filechunckscope chunk(handle, limit, tag, at);
  return chunk.found() && chunk.size() == 0;
}

// Each reader below reads its part of the file into g, which starts empty,
// and answers false when the part is there but damaged: a count out of
// range, an image or a scene that does not read, fewer entries than the
// count, a PARA cut short.

// A picture field: the image chunk inside the tag's chunk (an empty image
// chunk for no picture).
bool readpicture(int32_t handle, int32_t limit, const char* tag, qx_tbitmap** field) {
  qx_filechunckscope chunk(handle, limit, tag, 0);
  if (!chunk.found()) return true;
  *field = qx_bitmap_loadchunck(handle, limit, 0);
  return *field || emptychunk(handle, limit, "LMND", 0);
}

bool readtextures(int32_t handle, int32_t limit, qx_tgroundgenerator& g) {
  qx_filechunckscope chunk(handle, limit, "TXTU", 0);
  if (!chunk.found()) return true;
  const int32_t n = qx_builder_listcount(handle, chunk);
  if (n < 0) return false;
  if (n == 0) return true;
  g.textures = static_cast<qx_tbitmap**>(qx_mem_clearalloc(sizeof(qx_tbitmap*) * n, kSource, __LINE__));
  g.nbtexture = n;
  int32_t read = 0;
  qx_builder_readchunks(handle, limit, "LMND", n, [&](int32_t i, int32_t at) {
    g.textures[i] = qx_bitmap_loadchunck(handle, limit, at);
    if (g.textures[i] || emptychunk(handle, limit, "LMND", at)) ++read;
  });
  return read == n;
}

// A model's SCEN is taken only right where its PARA ended (or where its
// search began without one): a model saved without a scene must not take
// the next model's.
bool readmodels(int32_t handle, int32_t limit, qx_tgroundgenerator& g) {
  qx_filechunckscope chunk(handle, limit, "MDEL", 0);
  if (!chunk.found()) return true;
  const int32_t n = qx_builder_listcount(handle, chunk);
  if (n < 0) return false;
  g.models = static_cast<qx_tgroundmodel*>(qx_mem_clearalloc(sizeof(qx_tgroundmodel) * (n ? n : 1), kSource, __LINE__));
  g.nbmodel = n;
  const int32_t payload = chunk.start() + 8;
  int32_t at = 4;
  for (int32_t i = 0; i < n; ++i) {
    qx_tgroundmodel* m = &g.models[i];
    {
      qx_filechunckscope para(handle, limit, "PARA", at);
      if (para.found()) {
        // Four int32 and a float32.
        if (para.left() < 20) return false;
        qx_filechunck_readint32(handle, &m->nbinstance);
        qx_filechunck_readint32(handle, &m->anglemax);
        qx_filechunck_readint32(handle, &m->flag);
        qx_filechunck_readint32(handle, &m->anglestep);
        qx_filechunck_readfloat32(handle, &m->radius);
        at = para.close();
      }
    }
    const int32_t found = qx_filechunck_openread(handle, limit, "SCEN", at);
    if (found < 0) continue;
    const int32_t next = qx_filechunck_close(handle);
    if (found != payload + at) continue;
    m->scene = qx_scn3d_loadchunck(handle, limit, at);
    if (!m->scene) return false;
    at = next;
  }
  return true;
}

// The parts of an open GRND into g; false when one is damaged.
bool readground(int32_t handle, int32_t limit, qx_tgroundgenerator& g) {
  return readpicture(handle, limit, "BHGH", &g.height) && readpicture(handle, limit, "BGRD", &g.ground) &&
         readpicture(handle, limit, "BHCL", &g.heightceiling) &&
         readpicture(handle, limit, "BGCL", &g.groundceiling) && readtextures(handle, limit, g) &&
         readmodels(handle, limit, g);
}

// Frees every picture, texture and model of g and empties its fields; the
// switches stay.
void release(qx_tgroundgenerator& g) {
  for (qx_tbitmap** b : {&g.height, &g.ground, &g.heightceiling, &g.groundceiling}) {
    qx_bitmap_free(*b);
    *b = nullptr;
  }
  for (int32_t i = 0; i < g.nbtexture; ++i) qx_bitmap_free(g.textures[i]);
  qx_mem_dealloc(g.textures, kSource, __LINE__);
  g.textures = nullptr;
  g.nbtexture = 0;
  for (int32_t i = 0; i < g.nbmodel; ++i) qx_scn3d_free(g.models[i].scene);
  qx_mem_dealloc(g.models, kSource, __LINE__);
  g.models = nullptr;
  g.nbmodel = 0;
}

// What became of a GRND chunk read.
enum class taken { none, whole, refused };

// The GRND chunk at start read into a fresh record, which takes the place
// of the state only once it is whole: a damaged file (one line) or a
// shortage of memory while it is read (said by the heap) leaves the state
// as it was, never half read. A missing GRND prints a line and changes
// nothing.
taken takeground(int32_t handle, int32_t limit, int32_t start) {
  qx_filechunckscope grnd(handle, limit, "GRND", start);
  if (!grnd.found()) {
    qx_winbox_printcolorconsol("qx_groundgenerator_loadchunck() error: [GRND] not found!", kmessagecolour);
    return taken::none;
  }
  qx_tgroundgenerator fresh{};
  qx_tonunwind drop([&fresh] { release(fresh); });
  const qx_tshortagewatch shortage;
  const bool read = readground(handle, limit, fresh);
  if (!read || shortage.ranshort()) {
    release(fresh);
    if (!shortage.ranshort())
      qx_winbox_printcolorconsol("qx_groundgenerator_loadchunck() error: [GRND] corrupt!", kmessagecolour);
    return taken::refused;
  }
  release(state);
  fresh.lights = state.lights;
  fresh.occluders = state.occluders;
  state = fresh;
  fresh = qx_tgroundgenerator{};
  return taken::whole;
}

// The GRND chunk of the whole file taken as above; none for a missing or
// empty file, one that does not open, or one without GRND.
taken takefile(const char* name) {
  const int32_t size = qx_file_getsize(name);
  if (size <= 0) return taken::none;
  int32_t handle = -1;
  qx_file_open(name, &handle, QX_FILE_READ);
  qx_tfileowner owned(handle);
  if (handle < 0) return taken::none;
  const taken result = takeground(handle, size, 0);
  qx_file_close(handle);
  return result;
}

void writepicture(int32_t handle, const char* tag, qx_tbitmap* bitmap) {
  qx_filechunck_openwrite(handle, tag);
  if (bitmap) qx_bitmap_crunch(bitmap, qx_sys_getpack());
  qx_bitmap_savechunck(bitmap, handle);
  qx_filechunck_close(handle);
}

}  // namespace

qx_tgroundgenerator* qx_groundgenerator_getstate() { return &state; }

void qx_groundgenerator_register() { qx_hold_addquery(holds); }

void qx_groundgenerator_install() { state = qx_tgroundgenerator{}; }

void qx_groundgenerator_uninstall() { state = qx_tgroundgenerator{}; }

void qx_groundgenerator_free() { release(state); }

// ---- Files ----

void qx_groundgenerator_load(const char* name) { takefile(name); }

void qx_groundgenerator_scriptload(const char* name) {
  const uint32_t shortages = qx_lowmem_getnbshortage();
  if (takefile(name) != taken::whole)
    qx_file_reportread("qx_groundgenerator_load", name, 1, 0, "damaged or not a ground generator file", shortages);
}

void qx_groundgenerator_loadchunck(int32_t handle, int32_t limit, int32_t start) { takeground(handle, limit, start); }

int32_t qx_groundgenerator_save(const char* name) {
  return qx_builder_savefile("qx_groundgenerator_save", name, qx_groundgenerator_savechunck);
}

void qx_groundgenerator_savechunck(int32_t handle) {
  qx_filechunck_openwrite(handle, "GRND");
  qx_filechunck_openwrite(handle, "VERS");
  qx_filechunck_writeint32(handle, qx_morvatin_getversion());
  qx_filechunck_close(handle);
  writepicture(handle, "BHGH", state.height);
  writepicture(handle, "BGRD", state.ground);
  writepicture(handle, "BHCL", state.heightceiling);
  writepicture(handle, "BGCL", state.groundceiling);
  qx_filechunck_openwrite(handle, "TXTU");
  qx_filechunck_writeint32(handle, state.nbtexture);
  for (int32_t i = 0; i < state.nbtexture; ++i) {
    if (state.textures[i]) qx_bitmap_crunch(state.textures[i], qx_sys_getpack());
    qx_bitmap_savechunck(state.textures[i], handle);
  }
  qx_filechunck_close(handle);
  qx_filechunck_openwrite(handle, "MDEL");
  qx_filechunck_writeint32(handle, state.nbmodel);
  for (int32_t i = 0; i < state.nbmodel; ++i) {
    const qx_tgroundmodel& m = state.models[i];
    qx_filechunck_openwrite(handle, "PARA");
    qx_filechunck_writeint32(handle, m.nbinstance);
    qx_filechunck_writeint32(handle, m.anglemax);
    qx_filechunck_writeint32(handle, m.flag);
    qx_filechunck_writeint32(handle, m.anglestep);
    qx_filechunck_writefloat32(handle, m.radius);
    qx_filechunck_close(handle);
    if (m.scene) qx_scn3d_savechunck(m.scene, handle);
  }
  qx_filechunck_close(handle);
  qx_filechunck_close(handle);
}

// ---- Pictures ----

qx_tbitmap* qx_groundgenerator_getbitmapheight() { return state.height; }
qx_tbitmap* qx_groundgenerator_getbitmapground() { return state.ground; }
qx_tbitmap* qx_groundgenerator_getbitmapheightceiling() { return state.heightceiling; }
qx_tbitmap* qx_groundgenerator_getbitmapgroundceiling() { return state.groundceiling; }

void qx_groundgenerator_setbitmapheight(qx_tbitmap* bitmap) {
  if (bitmap) qx_bitmap_changesize(bitmap, normalside(bitmap->sizex), normalside(bitmap->sizey));
  state.height = bitmap;
  qx_groundgenerator_setbitmapground(state.ground);
}

void qx_groundgenerator_setbitmapground(qx_tbitmap* bitmap) { setscaled(&state.ground, bitmap, 32); }

void qx_groundgenerator_setbitmapheightceiling(qx_tbitmap* bitmap) { setscaled(&state.heightceiling, bitmap, 1); }

void qx_groundgenerator_setbitmapgroundceiling(qx_tbitmap* bitmap) { setscaled(&state.groundceiling, bitmap, 32); }

// ---- Detail textures ----

void qx_groundgenerator_inserttexture(qx_tbitmap* bitmap) {
  state.textures = static_cast<qx_tbitmap**>(
      qx_mem_realloc(state.textures, sizeof(qx_tbitmap*) * (state.nbtexture + 1), kSource, __LINE__));
  state.textures[state.nbtexture++] = bitmap;
}

void qx_groundgenerator_deletetexture(int32_t index) {
  if (!state.textures || index < 0 || index >= state.nbtexture) return;
  qx_bitmap_free(state.textures[index]);
  for (int32_t i = index + 1; i < state.nbtexture; ++i) state.textures[i - 1] = state.textures[i];
  --state.nbtexture;
}

int32_t qx_groundgenerator_getnbtexture() { return state.textures ? state.nbtexture : 0; }

qx_tbitmap* qx_groundgenerator_gettexture(int32_t index) {
  return state.textures && index >= 0 && index < state.nbtexture ? state.textures[index] : nullptr;
}

void qx_groundgenerator_settexture(int32_t index, qx_tbitmap* bitmap) {
  if (state.textures && index >= 0 && index < state.nbtexture) state.textures[index] = bitmap;
}

// ---- Models ----

int32_t qx_groundgenerator_getnbmodel() { return state.nbmodel; }

void qx_groundgenerator_insertmodel() {
  state.models = static_cast<qx_tgroundmodel*>(
      qx_mem_realloc(state.models, sizeof(qx_tgroundmodel) * (state.nbmodel + 1), kSource, __LINE__));
  state.models[state.nbmodel++] = qx_tgroundmodel{nullptr, knewinstances, 0, 0, 0, 0.0f};
}

void qx_groundgenerator_deletemodel(int32_t index) {
  if (!model(index)) return;
  qx_scn3d_free(state.models[index].scene);
  for (int32_t i = index + 1; i < state.nbmodel; ++i) state.models[i - 1] = state.models[i];
  --state.nbmodel;
}

qx_tscn3d* qx_groundgenerator_getmodelscn3d(int32_t index) {
  qx_tgroundmodel* m = model(index);
  return m ? m->scene : nullptr;
}

void qx_groundgenerator_setmodelscn3d(int32_t index, qx_tscn3d* scene) {
  if (qx_tgroundmodel* m = model(index)) {
    m->scene = scene;
    updateradius(m);
  }
}

int32_t qx_groundgenerator_getnbmodelinstance(int32_t index) {
  qx_tgroundmodel* m = model(index);
  return m ? m->nbinstance : 0;
}

void qx_groundgenerator_setnbmodelinstance(int32_t index, int32_t value) {
  if (qx_tgroundmodel* m = model(index)) m->nbinstance = value;
}

int32_t qx_groundgenerator_getmodelanglemax(int32_t index) {
  qx_tgroundmodel* m = model(index);
  return m ? m->anglemax : 0;
}

void qx_groundgenerator_setmodelanglemax(int32_t index, int32_t value) {
  if (qx_tgroundmodel* m = model(index)) m->anglemax = value & 8191;
}

int32_t qx_groundgenerator_getmodelflag(int32_t index) {
  qx_tgroundmodel* m = model(index);
  return m ? m->flag : 0;
}

void qx_groundgenerator_setmodelflag(int32_t index, int32_t value) {
  if (qx_tgroundmodel* m = model(index)) {
    m->flag = value;
    updateradius(m);
  }
}

int32_t qx_groundgenerator_getmodelanglestep(int32_t index) {
  qx_tgroundmodel* m = model(index);
  return m ? m->anglestep : 0;
}

void qx_groundgenerator_setmodelanglestep(int32_t index, int32_t value) {
  if (qx_tgroundmodel* m = model(index)) m->anglestep = value & 4095;
}

// ---- Script operations ----

int32_t qx_groundgenerator_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_GROUNDGENERATOR_GFUNCS);
  return 0;
}
