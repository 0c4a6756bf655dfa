// qx_world3dfile: worlds as WRLD chunk trees. A WRLD holds the name, the
// version, the sectors (each a scene, its octree, its portals and its
// occluder spheres, one after another inside SECT) and the USER chunk,
// whose content belongs to the user's reader and writer (the level
// database's BASE) or is kept as raw bytes.
//
// The reader trusts nothing it reads: counts are checked against the bytes
// of their chunks before anything is allocated, and a portal that leads
// outside the world or names no object of its sector is dropped as it is
// read, since the walks and the collision tests index with both. A refused
// file gives null, every chunk the read opened closed again.
#include <climits>
#include <cstring>
#include <string>

#include "qx_array.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_filereplace.h"
#include "qx_mem.h"
#include "qx_octree.h"
#include "qx_scn3d.h"
#include "qx_unwind.h"
#include "qx_winbox.h"
#include "qx_world3d.h"
#include "qx_world3dwork.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_world3d);
constexpr int32_t kversion = 5977;
// Files from this version on store each sector's octree after its scene;
// older ones get theirs built.
constexpr int32_t koctrees = 5968;
constexpr int32_t kmessagecolour = 0x8000;
constexpr int32_t kportal = 8;     // target, object
constexpr int32_t koccluder = 16;  // x, y, z, radius
constexpr int32_t kheader = 8;     // a chunk's tag and size

void say(const std::string& text) { qx_winbox_printcolorconsol(text.c_str(), kmessagecolour); }

std::string message(const char* kind, const std::string& text) {
  return std::string("qx_world3d_loadchunck() ") + kind + text;
}

using openchunk = qx_filechunckscope;

// An int of the open chunk, when the chunk still holds four bytes.
bool readcount(int32_t handle, const openchunk& c, int32_t* value) {
  return c.left() >= 4 && qx_filechunck_readint(handle, value) == 4;
}

struct reader {
  int32_t handle = -1;
  int32_t limit = 0;
  qx_tworld3d* world = nullptr;
  int32_t version = 0;
  std::string failure;  // the console line of a refused file (empty: none, or already said)

  bool fail(const std::string& line) {
    failure = line;
    return false;
  }
  // Where the next sector's SCEN starts (absolute), or past everything: a
  // sector's own chunks lie before it.
  int32_t nextscene(int32_t position) {
    openchunk next(handle, limit, "SCEN", position);
    return next.found() ? next.start() : INT32_MAX;
  }

  bool readsectors();
  bool readsector(int32_t index, int32_t* position);
  void readportals(int32_t index, int32_t count);
  bool readoccluders(qx_tworld3dsector* s, int32_t count);
  bool readuser(qx_tworld3duserreader user);
};

// The portals of a sector as read: the ones that lead outside the world or
// name no object of the sector's scene are dropped, as the repair would.
void reader::readportals(int32_t index, int32_t count) {
  qx_tworld3dsector* s = &world->sectors[index];
  const int32_t objects = s->scene ? s->scene->objectcount : 0;
  const std::string line = "qx_world3d_check(): Invalid portal removed in sector: " + std::to_string(index);
  for (int32_t j = 0; j < count; ++j) {
    int32_t target = 0, object = 0;
    qx_filechunck_readint(handle, &target);
    qx_filechunck_readint(handle, &object);
    if (target < 0 || target >= world->sectorcount) {
      qx_winbox_printconsol(line.c_str());
      continue;
    }
    if (object < 0 || object >= objects) {
      say(line);
      continue;
    }
    auto* p = static_cast<qx_tworld3dportal*>(qx_array_insertcellend(
        &s->portalcount, reinterpret_cast<void**>(&s->portals), sizeof(qx_tworld3dportal), kSource, __LINE__));
    if (p) *p = {0, target, object};
  }
}

bool reader::readoccluders(qx_tworld3dsector* s, int32_t count) {
  if (count == 0) return true;
  s->occluders = qx_xarray_newarray(sizeof(qx_tworld3doccluder), kSource, __LINE__);
  if (!s->occluders) return false;
  for (int32_t k = 0; k < count; ++k) {
    auto* o = static_cast<qx_tworld3doccluder*>(qx_xarray_insertcellend(s->occluders, kSource, __LINE__));
    if (!o) return false;
    std::memset(o, 0, sizeof *o);
    qx_filechunck_readfloat(handle, &o->x);
    qx_filechunck_readfloat(handle, &o->y);
    qx_filechunck_readfloat(handle, &o->z);
    qx_filechunck_readfloat(handle, &o->radius);
  }
  return true;
}

// One sector from *position inside SECT; *position becomes the end of the
// last chunk read.
bool reader::readsector(int32_t index, int32_t* position) {
  qx_tworld3dsector* s = &world->sectors[index];
  int32_t afterscene = 0;
  {
    openchunk scen(handle, limit, "SCEN", *position);
    if (!scen.found()) {
      qx_winbox_showconsol(-1, -1);
      return fail(message("error: ", "[SCEN] not found in [SECT]!"));
    }
    afterscene = scen.close();
  }
  s->scene = qx_scn3d_loadchunck(handle, limit, *position);
  if (!s->scene) return fail(message("error: ", "[SCEN] corrupt!"));
  qx_world3d_updatescn3d(world, s->scene);
  // A sector without a chunk of its own must not take the next sector's.
  const int32_t bound = nextscene(afterscene);
  bool octree = false;
  {
    openchunk otre(handle, limit, "OTRE", afterscene);
    octree = otre.found() && otre.start() < bound;
  }
  if (version >= koctrees && octree) {
    qx_world3d_adoptoctree(s, qx_octree_loadchunck(handle, limit, afterscene));
  }
  *position = afterscene;
  int32_t count = 0;
  {
    // A sector without portals may still hide behind its occluders: they
    // are looked for from the end of the scene then.
    openchunk port(handle, limit, "PORT", afterscene);
    if (!port.found() || port.start() > bound) {
      say(message("warning: ", "[PORT] not found in [SECT]!"));
    } else {
      if (!readcount(handle, port, &count) || count < 0 || count > port.left() / kportal)
        return fail(message("error: ", "[PORT] corrupt!"));
      readportals(index, count);
      *position = port.close();
    }
  }
  openchunk ocdr(handle, limit, "OCDR", *position);
  if (!ocdr.found() || ocdr.start() > bound) return true;
  if (!readcount(handle, ocdr, &count) || count < 0 || count > ocdr.left() / koccluder)
    return fail(message("error: ", "[OCDR] corrupt!"));
  if (!readoccluders(&world->sectors[index], count)) return fail(message("error: ", "[OCDR] corrupt!"));
  *position = ocdr.close();
  return true;
}

bool reader::readsectors() {
  openchunk sect(handle, limit, "SECT", 0);
  if (!sect.found()) {
    say(message("warning: ", "[sector] not found!"));
    return true;
  }
  int32_t count = 0;
  // Every sector holds at least its SCEN chunk's header: no count past that
  // is allocated.
  if (!readcount(handle, sect, &count) || count < 0 || count > sect.left() / kheader)
    return fail(message("error: ", "[SECT] corrupt!"));
  if (count > 0) {
    if (!qx_array_insertblock(&world->sectorcount, reinterpret_cast<void**>(&world->sectors),
                              sizeof(qx_tworld3dsector), 0, count, kSource, __LINE__))
      return fail(message("error: ", "[SECT] corrupt!"));
    std::memset(world->sectors, 0, sizeof(qx_tworld3dsector) * static_cast<size_t>(count));
  }
  int32_t position = 4;
  for (int32_t i = 0; i < count; ++i)
    if (!readsector(i, &position)) return false;
  return true;
}

bool reader::readuser(qx_tworld3duserreader user) {
  openchunk c(handle, limit, "USER", 0);
  if (!c.found()) return true;
  if (user) {
    user(world, handle, limit, 0);
    return true;
  }
  const int64_t size = c.size();
  if (size <= 0) return true;
  if (size > INT32_MAX) return fail(message("error: ", "[USER] corrupt!"));
  void* data = qx_mem_tryalloc(static_cast<uint32_t>(size), kSource, __LINE__);
  if (!data) return fail(message("error: ", "[USER] corrupt!"));
  if (qx_filechunck_read(handle, data, static_cast<int32_t>(size)) != size) {
    qx_mem_dealloc(data, kSource, __LINE__);
    return fail(message("error: ", "[USER] corrupt!"));
  }
  qx_world3d_setuserdata(world, static_cast<int32_t>(size), data);
  return true;
}

void writeint(int32_t handle, const char* tag, int32_t value) {
  qx_filechunck_openwrite(handle, tag);
  qx_filechunck_writeint(handle, value);
  qx_filechunck_close(handle);
}

}  // namespace

int32_t qx_world3d_savechunck(qx_tworld3d* world, int32_t handle, qx_tworld3duserwriter writer) {
  if (!world) return 0;
  qx_filechunck_openwrite(handle, "WRLD");
  qx_filechunck_openwrite(handle, "NAME");
  qx_filechunck_writestring(handle, world->name);
  qx_filechunck_close(handle);
  writeint(handle, "VERS", kversion);
  if (world->sectorcount > 0) {
    qx_filechunck_openwrite(handle, "SECT");
    qx_filechunck_writeint(handle, world->sectorcount);
    for (int32_t i = 0; i < world->sectorcount; ++i) {
      qx_tworld3dsector& s = world->sectors[i];
      qx_scn3d_savechunck(s.scene, handle);
      qx_octree_savechunck(&s.octree, handle);
      qx_filechunck_openwrite(handle, "PORT");
      qx_filechunck_writeint(handle, s.portalcount);
      for (int32_t j = 0; j < s.portalcount; ++j) {
        qx_filechunck_writeint(handle, s.portals[j].target);
        qx_filechunck_writeint(handle, s.portals[j].object);
      }
      qx_filechunck_close(handle);
      const int32_t k = s.occluders ? qx_xarray_getnbcell(s.occluders) : 0;
      qx_filechunck_openwrite(handle, "OCDR");
      qx_filechunck_writeint(handle, k);
      for (int32_t o = 0; o < k; ++o) {
        const auto* c = static_cast<const qx_tworld3doccluder*>(qx_xarray_getcell(s.occluders, o, 0));
        for (float f : {c->x, c->y, c->z, c->radius}) qx_filechunck_writefloat(handle, f);
      }
      qx_filechunck_close(handle);
    }
    qx_filechunck_close(handle);
  }
  qx_filechunck_openwrite(handle, "USER");
  if (writer)
    writer(world, handle);
  else if (world->usersize > 0 && world->userdata)
    qx_filechunck_write(handle, world->userdata, world->usersize);
  qx_filechunck_close(handle);
  return qx_filechunck_close(handle);
}

int32_t qx_world3d_save(qx_tworld3d* world, const char* path, qx_tworld3duserwriter writer) {
  return qx_world3d_savenamed(world, path, writer, "qx_world3d_save");
}

int32_t qx_world3d_savenamed(qx_tworld3d* world, const char* path, qx_tworld3duserwriter writer,
                             const char* operation) {
  if (!world) return -1;
  return qx_filereplace_write(operation, path, [&](int32_t handle) {
    qx_world3d_savechunck(world, handle, writer);
    return true;
  });
}

qx_tworld3d* qx_world3d_loadchunck(int32_t handle, int32_t limit, int32_t start, qx_tworld3duserreader user) {
  reader r;
  r.handle = handle;
  r.limit = limit;
  qx_tonunwind drop([&] { qx_world3d_free(r.world); });
  {
    openchunk wrld(handle, limit, "WRLD", start);
    if (!wrld.found()) {
      say(message("error: ", "[WRLD] not found!"));
      return nullptr;
    }
    {
      openchunk name(handle, limit, "NAME", 0);
      if (!name.found()) {
        say(message("error: ", "[NAME] not found in [WRLD]!"));
        return nullptr;
      }
      r.world = qx_world3d_new(nullptr);
      if (!r.world) return nullptr;
      char text[512] = {};
      qx_filechunck_readstring(handle, text);
      text[sizeof text - 1] = 0;
      std::memcpy(r.world->name, text, sizeof text);
    }
    {
      openchunk vers(handle, limit, "VERS", 0);
      if (vers.found() && !readcount(handle, vers, &r.version)) r.version = 0;
    }
    if (!r.readsectors() || !r.readuser(user)) {
      if (!r.failure.empty()) say(r.failure);
      qx_world3d_free(r.world);
      return nullptr;
    }
  }
  qx_tworld3d* w = r.world;
  if (r.version < koctrees) qx_world3d_insertoctree(w);
  for (int32_t i = 0; i < w->sectorcount; ++i) qx_world3d_pointoctree(&w->sectors[i]);
  return w;
}

qx_tworld3d* qx_world3d_load(const char* path, qx_tworld3duserreader user) {
  if (!path) return nullptr;
  const int32_t size = qx_file_getsize(path);
  if (size <= 0) return nullptr;
  int32_t handle = -1;
  qx_file_open(path, &handle, QX_FILE_READ);
  qx_tfileowner owned(handle);
  if (handle < 0) return nullptr;
  const qx_tshortagewatch shortage;
  qx_tworld3d* w = qx_world3d_loadchunck(handle, size, 0, user);
  qx_file_close(handle);
  // A list the heap refused was read short. A reader of the user's records
  // decides for the whole it reads (a level frees itself with its world).
  if (w && !user && shortage.ranshort()) {
    qx_world3d_free(w);
    say(message("error: ", "not enough memory to read the world whole!"));
    return nullptr;
  }
  if (w && !w->name[0]) {
    std::strncpy(w->name, path, 15);
    w->name[15] = 0;
  }
  return w;
}
