// qx_material3d: the texture caches, the animation settings and the
// material dialog.
//
// Converting a bitmap into a texture kind is slow, so textures come from
// two caches. A cache file (TXCH) holds every enabled file kind (0 to 4) of
// one bitmap at every size from its start size down to 1; a request the file
// cannot answer rewrites it whole, so that one rewrite serves every later
// request. Kinds 5 to 8 are served from file kinds 3 and 4. The memory cache
// keeps, per bitmap name, a copy of every texture made while it is on.
//
// A cache file is read as outside data: every texture taken from it must
// have the size and depth its kind and size promise (the rasteriser's
// fillers read exactly that many texels), else the file counts as damaged
// and is rewritten.
#include <cstring>
#include <vector>

#include "qx_bitmap.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_filereplace.h"
#include "qx_morvatinentry.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_unwind.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_material3dcache);
constexpr int32_t kError = 0x8000;
constexpr char kName[] = "qx_material3d_getcachedtexture() error: ";

struct cachecell {
  int32_t size;
  qx_tbitmap* bitmap;  // owned by the cache
};

struct cacheentry {
  char name[512];
  int32_t alpha;
  int32_t largest[9];                // largest size asked, per kind
  std::vector<cachecell> textures[9];  // per kind
};

struct cachestate {
  char* directory;  // 512 bytes in engine memory, so that scripts may read it
  int32_t kinds[5];
  int32_t memory;
  std::vector<cacheentry> entries;
};
cachestate S{};

char* directory() {
  if (!S.directory) S.directory = static_cast<char*>(qx_mem_clearalloc(512, kSource, __LINE__));
  return S.directory;
}

void emptymemory() {
  for (cacheentry& e : S.entries)
    for (auto& kind : e.textures)
      for (cachecell& c : kind) qx_bitmap_free(c.bitmap);
  S.entries.clear();
  S.entries.shrink_to_fit();
}

cacheentry* findentry(const char* name) {
  for (cacheentry& e : S.entries)
    if (qx_str_cmpcase(e.name, name) == 0) return &e;
  return nullptr;
}

int32_t filekind(int32_t kind) { return kind == 5 ? 3 : kind >= 6 ? 4 : kind; }

// A name that stays a plain file name inside the cache directory.
bool safename(const char* name) {
  if (!name[0] || name[0] == '.' || std::strstr(name, "..")) return false;
  for (const char* p = name; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

// The cache file of the bitmap, false when there is none (no directory, a
// name that must not become a path, or a path that would not fit).
bool cachepath(const qx_tbitmap* b, char* path) {
  const char* dir = directory();
  if (!dir || !dir[0] || !safename(b->name)) return false;
  const size_t d = std::strlen(dir), n = std::strlen(b->name);
  const bool slash = dir[d - 1] == '/';
  if (d + (slash ? 0 : 1) + n + 4 > 511) return false;
  qx_str_copy(path, dir);
  if (!slash) qx_str_append(path, "/");
  qx_str_append(path, b->name);
  qx_str_append(path, ".txc");
  return true;
}

// A message and, on the next line, the name it is about: in the error
// colour, or (colour 0) in the console's own.
void printpair(const char* message, const char* name, int32_t colour) {
  for (const char* line : {message, name}) {
    if (colour) qx_winbox_printcolorconsol(line, colour);
    else qx_winbox_printconsol(line);
  }
}

// An open cache file with the chunks it has entered; leaving the scope
// closes whatever is still open, so every failure path stays balanced on
// the shared chunk stack.
struct reader {
  int32_t handle = -1;
  int32_t limit = 0;
  int32_t open = 0;
  bool start(const char* path) {
    limit = qx_file_getsize(path);
    if (limit <= 0) return false;
    qx_file_open(path, &handle, 1);
    qx_tfileowner owned(handle);
    if (qx_file_lasterror() != 0) handle = -1;
    return handle >= 0;
  }
  bool enter(const char* tag, int32_t offset) {
    if (qx_filechunck_openread(handle, limit, tag, offset) < 0) return false;
    ++open;
    return true;
  }
  int32_t leave() {
    --open;
    return qx_filechunck_close(handle);
  }
  // The int32 of a child chunk of the innermost open chunk.
  bool value(const char* tag, int32_t* v) {
    if (!enter(tag, 0)) return false;
    *v = 0;
    qx_filechunck_readint(handle, v);
    leave();
    return true;
  }
  ~reader() {
    while (open > 0) leave();
    if (handle >= 0) qx_file_close(handle);
  }
};

// What a read of the cache file asks.
enum class want { texture, size, alpha };

struct readout {
  int32_t alpha = -1;           // ALPH, -1 when absent
  int32_t firstsize = -1;       // SIZE of the first BTCH
  qx_tbitmap* texture = nullptr;
};

// 1 when the texture a BTCH holds is one of the file kind at the size.
bool fits(qx_tbitmap* b, int32_t fk, int32_t size) {
  if (!b || qx_bitmap_unpack(b) != 0 || !b->picture) return false;
  if (fk == 1 || fk == 2) {
    const int64_t blocks = static_cast<int64_t>((size + 3) / 4) * ((size + 3) / 4);
    return b->bitpixel == 8 && b->sizey == 1 && b->sizex == blocks * (fk == 1 ? 8 : 16);
  }
  return b->sizex == size && b->sizey == size && b->bitpixel == (fk == 0 ? 8 : 16);
}

// Reads the cache file: 1 when it answered, 0 when it did not (missing,
// damaged or without the texture: the messages printed), -1 for a file of
// a negative version.
int32_t readcache(const char* path, const char* name, want w, int32_t fk, int32_t size, readout* out) {
  reader r;
  if (!r.start(path)) {
    if (w == want::texture) printpair("TXC not found:", path, 0);
    return 0;
  }
  char message[512];
  auto fail = [&](const char* what) {
    qx_str_copy(message, kName);
    qx_str_append(message, what);
    printpair(message, name, kError);
    return 0;
  };
  if (!r.enter("TXCH", 0)) return fail("[TXCH] not found:");
  int32_t version = 0;
  if (!r.value("VERS", &version)) return fail("[VERS] not found in [TXCH]:");
  if (version < 0) {
    qx_str_copy(message, kName);
    qx_str_append(message, "obsolete version found:");
    printpair(message, name, kError);
    return -1;
  }
  int32_t alpha = 0;
  if (r.value("ALPH", &alpha)) out->alpha = alpha;
  if (w == want::alpha) return out->alpha >= 0 ? 1 : 0;
  bool othersize = false;
  int32_t offset = 0;
  while (r.enter("BTCH", offset)) {
    int32_t type = 0, sz = 0;
    if (!r.value("TYPE", &type)) return fail("[TYPE] not found in [BTCH]:");
    if (!r.value("SIZE", &sz)) return fail("[SIZE] not found in [BTCH]:");
    if (w == want::size) {
      out->firstsize = sz;
      return 1;
    }
    if (type == fk && sz == size) {
      if (!r.enter("LMND", 0)) return fail("[LMND] not found in [BTCH]!");
      r.leave();
      qx_tbitmap* b = qx_bitmap_loadchunck(r.handle, r.limit, 0);
      if (!fits(b, fk, size)) {
        qx_bitmap_free(b);
        return fail("[LMND] not loaded in [BTCH]!");
      }
      out->texture = b;
      return 1;
    }
    if (type == fk) othersize = true;
    offset = r.leave();
  }
  if (w == want::size) return fail("[SIZE] not found in [BTCH]:");
  char text[512];
  if (othersize) {
    qx_str_copy(text, "TXC bad size: ");
    qx_str_appenddec(text, size);
  } else {
    qx_str_copy(text, "TXC bad type:");
  }
  printpair(text, path, 0);
  return 0;
}

// Rewrites the cache file with every enabled kind at every size. A file
// that cannot be written is said (the texture is made all the same).
void writecache(qx_tmaterial3d* material, const char* path, int32_t alpha) {
  printpair("Saving TXC:", path, 0);
  qx_filereplace_write("qx_material3d_getcachedtexture", path, [&](int32_t h) {
    qx_filechunck_openwrite(h, "TXCH");
    qx_filechunck_openwrite(h, "VERS");
    qx_filechunck_writeint(h, QX_ENGINE_VERSION);
    qx_filechunck_close(h);
    qx_filechunck_openwrite(h, "ALPH");
    qx_filechunck_writeint(h, alpha);
    qx_filechunck_close(h);
    bool ok = true;
    const int32_t width = material->bitmap->sizex;
    for (int32_t k = 0; k < 5 && ok; ++k) {
      if (!S.kinds[k] || width < 1) continue;
      const int32_t least = k < 3 ? 256 : 512;
      for (int32_t s = width > least ? width : least; s >= 1 && ok; s /= 2) {
        qx_tbitmap* t = qx_material3d_generatetexture(material, nullptr, k, s);
        if (!t) {
          ok = false;
          break;
        }
        qx_towned<qx_tbitmap, qx_bitmap_free> texture(t);
        qx_bitmap_crunch(t, 3);
        qx_filechunck_openwrite(h, "BTCH");
        qx_filechunck_openwrite(h, "TYPE");
        qx_filechunck_writeint(h, k);
        qx_filechunck_close(h);
        qx_filechunck_openwrite(h, "SIZE");
        qx_filechunck_writeint(h, s);
        qx_filechunck_close(h);
        qx_bitmap_savechunck(t, h);
        qx_filechunck_close(h);
      }
    }
    qx_filechunck_close(h);
    return ok;
  });
}

// The texture read from the file, turned into the requested kind.
qx_tbitmap* fromfile(qx_tbitmap* b, int32_t kind, int32_t size) {
  if (kind == 5) qx_bitmap_convert(b, 24);
  if (kind >= 6) qx_bitmap_convertfromargb16(b);
  if (kind == 7 || kind == 8) {
    qx_tbitmap* t = qx_material3d_generatetexture(nullptr, b, kind, size);
    qx_bitmap_free(b);
    return t;
  }
  return b;
}

void remember(const char* name, int32_t alpha, int32_t kind, int32_t size, qx_tbitmap* texture) {
  cacheentry* e = findentry(name);
  if (!e) {
    S.entries.emplace_back();
    e = &S.entries.back();
    std::memset(e->name, 0, sizeof e->name);
    qx_str_copy(e->name, name);
    e->alpha = alpha;
  }
  if (size > e->largest[kind]) e->largest[kind] = size;
  for (const cachecell& c : e->textures[kind])
    if (c.size == size) return;
  if (qx_tbitmap* copy = qx_bitmap_copy(texture)) e->textures[kind].push_back({size, copy});
}

}  // namespace

void qx_material3d_uninstall() {
  emptymemory();
  qx_mem_dealloc(S.directory, kSource, __LINE__);
  S.directory = nullptr;
  S.memory = 0;
  for (int32_t& k : S.kinds) k = 0;
}

// ---- Cache settings ----

char* qx_material3d_getcachedtexturedirectory() { return directory(); }

void qx_material3d_setcachedtexturedirectory(const char* dir) {
  char* d = directory();
  if (!d) return;
  std::memset(d, 0, 512);
  qx_str_copy(d, dir);
  for (int32_t& k : S.kinds) k = 1;
}

int32_t qx_material3d_getcachedtexturetypedirectorymask(int32_t kind) {
  return kind >= 0 && kind < 5 ? S.kinds[kind] : 0;
}

void qx_material3d_setcachedtexturedirectorymask(int32_t kind, int32_t flag) {
  if (kind >= 0 && kind < 5) S.kinds[kind] = flag;
}

int32_t qx_material3d_iscachedtexturememory() { return S.memory; }

void qx_material3d_setcachedtexturememory(int32_t flag) {
  S.memory = flag ? 1 : 0;
  emptymemory();
}

// ---- Cached textures ----

qx_tbitmap* qx_material3d_getcachedtexture(qx_tmaterial3d* material, int32_t kind, int32_t size) {
  if (!material || !material->bitmap || kind < 0 || kind > 8 || size < 1) return nullptr;
  qx_tbitmap* source = material->bitmap;
  int32_t alpha = qx_bitmap_isalphapresentfast(source);
  if (S.memory) {
    if (cacheentry* e = findentry(source->name))
      for (const cachecell& c : e->textures[kind])
        if (c.size == size) return qx_bitmap_copy(c.bitmap);
  }
  qx_tbitmap* result = nullptr;
  char path[512];
  const int32_t fk = filekind(kind);
  if (S.kinds[fk] && cachepath(source, path)) {
    readout out;
    const int32_t found = readcache(path, source->name, want::texture, fk, size, &out);
    if (found < 0) return nullptr;
    if (out.alpha >= 0) alpha = out.alpha;
    if (found > 0) {
      result = fromfile(out.texture, kind, size);
    } else {
      writecache(material, path, qx_bitmap_isalphapresentfast(source));
      result = qx_material3d_generatetexture(material, nullptr, kind, size);
    }
  } else {
    result = qx_material3d_generatetexture(material, nullptr, kind, size);
  }
  if (!result || qx_bitmap_unpack(result) != 0) {
    qx_bitmap_free(result);
    return nullptr;
  }
  if (S.memory) remember(source->name, alpha, kind, size, result);
  return result;
}

qx_tbitmap* qx_material3d_getcachedtextureinvert(qx_tmaterial3d* material, int32_t kind, int32_t size) {
  qx_tbitmap* b = qx_material3d_getcachedtexture(material, kind, size);
  if (b && b->bitpixel == 16 && (kind == 3 || kind == 4 || kind == 7)) {
    const int64_t n = static_cast<int64_t>(b->sizex) * b->sizey;
    for (int64_t i = 0; i < n; ++i) qx_sys_forceinvertdata(b->picture + 2 * i, 2);
  }
  return b;
}

int32_t qx_material3d_getcachedtexturesize(qx_tmaterial3d* material, int32_t kind) {
  if (!material || !material->bitmap) return 0;
  qx_tbitmap* source = material->bitmap;
  if (kind >= 0 && kind <= 8)
    if (cacheentry* e = findentry(source->name))
      if (e->largest[kind]) return e->largest[kind];
  char path[512];
  readout out;
  if (cachepath(source, path) && readcache(path, source->name, want::size, 0, 0, &out) > 0) return out.firstsize;
  return source->sizex;
}

int32_t qx_material3d_iscachedtexturealpha(qx_tmaterial3d* material) {
  if (!material || !material->bitmap) return 0;
  qx_tbitmap* source = material->bitmap;
  if (cacheentry* e = findentry(source->name)) return e->alpha;
  char path[512];
  readout out;
  if (cachepath(source, path) && readcache(path, source->name, want::alpha, 0, 0, &out) > 0) return out.alpha;
  return qx_bitmap_isalphapresentfast(source);
}

// ---- Texture animation settings ----

void qx_material3d_disableanimation(qx_tmaterial3d* m) {
  if (m) m->animation = 0;
}
int32_t qx_material3d_isanimationenabled(qx_tmaterial3d* m) { return m && m->animation != 0; }
void qx_material3d_setanimationtypeblock(qx_tmaterial3d* m) {
  if (m) m->animation = 1;
}
int32_t qx_material3d_isanimationtypeblock(qx_tmaterial3d* m) { return m && m->animation == 1; }
void qx_material3d_setanimationtypescroll(qx_tmaterial3d* m) {
  if (m) m->animation = 2;
}
int32_t qx_material3d_isanimationtypescroll(qx_tmaterial3d* m) { return m && m->animation == 2; }
void qx_material3d_setanimationtypewave(qx_tmaterial3d* m) {
  if (m) m->animation = 3;
}
int32_t qx_material3d_isanimationtypewave(qx_tmaterial3d* m) { return m && m->animation == 3; }
void qx_material3d_setanimationtypetexture(qx_tmaterial3d* m) {
  if (m) m->animation = 4;
}
int32_t qx_material3d_isanimationtypetexture(qx_tmaterial3d* m) { return m && m->animation == 4; }

int32_t qx_material3d_getanimationspeed(qx_tmaterial3d* m) { return m ? m->animationspeed : 0; }
void qx_material3d_setanimationspeed(qx_tmaterial3d* m, int32_t speed) {
  if (m) m->animationspeed = speed < 0 ? 0 : speed > 65535 ? 65535 : speed;
}

void qx_material3d_getanimationsize(qx_tmaterial3d* m, int32_t* x, int32_t* y) {
  if (x) *x = m ? m->blocksizex : 0;
  if (y) *y = m ? m->blocksizey : 0;
}
void qx_material3d_setanimationsize(qx_tmaterial3d* m, int32_t x, int32_t y) {
  if (!m) return;
  m->blocksizex = x < 0 ? 0 : x > 7 ? 7 : x;
  m->blocksizey = y < 0 ? 0 : y > 7 ? 7 : y;
}

int32_t qx_material3d_getmipmap(qx_tmaterial3d* m) { return m && !(m->flags & 1); }
void qx_material3d_setmipmap(qx_tmaterial3d* m, int32_t on) {
  if (m) m->flags = on ? m->flags & ~1 : m->flags | 1;
}
int32_t qx_material3d_isdynamic(qx_tmaterial3d* m) { return m && (m->flags & 2) ? 1 : 0; }
void qx_material3d_setdynamic(qx_tmaterial3d* m, int32_t on) {
  if (m) m->flags = on ? m->flags | 2 : m->flags & ~2;
}

// ---- The dialog ----

void qx_material3d_edit(qx_tmaterial3d* material) {
  if (!material) return;
  // The choice holds the kind itself; a texture sequence (4) is none of the
  // four boxes and stays unless the user picks one.
  int32_t choice = material->animation;
  int32_t speed = material->animationspeed, sizex = material->blocksizex, sizey = material->blocksizey;
  int32_t flags = material->flags & 3;
  qx_tbitmap* content = qx_winbox_windowcreatebitmap("Material property", 200, 77, 0, qx_winbox_getcolor1(),
                                                     qx_winbox_getcolor2(), qx_winbox_getcolor3());
  qx_twbwindow* w = qx_winbox_windowcreate("Material property", content, nullptr, 0, -1, -1);
  if (!w) {
    qx_bitmap_free(content);
    return;
  }
  qx_winbox_windowcreatecheckboxressource(w, "No animation", "No animation", 2, 2, 0, 0, &choice, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Block animation", "Block animation", 97, 2, 0, 1, &choice, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Scrolling animation", "Scrolling animation", 2, 12, 0, 2, &choice, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Wave animation", "Wave animation", 97, 12, 0, 3, &choice, 0);
  qx_winbox_windowcreateintinputressource(w, "Animation speed", "Animation speed", 2, 23, 5, 0, 65535, &speed, 0);
  qx_winbox_windowcreateintinputressource(w, "Block size x", "Block size x", 2, 35, 1, 0, 7, &sizex, 0);
  qx_winbox_windowcreateintinputressource(w, "Block size y", "Block size y", 97, 35, 1, 0, 7, &sizey, 0);
  qx_winbox_windowcreateinvcheckboxressource(w, "Mipmap", "Mipmap", 2, 47, 1, 0, &flags, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Dynamic", "Dynamic", 97, 47, 2, 0, &flags, 0);
  qx_winbox_windowcreatelineressource(w, "Line 1", "", 2, 58, 198, 0);
  qx_winbox_windowcreatebuttonressource(w, "Edit texture", "Edit texture", nullptr, 2, 65, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Close", "Close", nullptr, 174, 65, 0, 0, 0);
  for (;;) {
    qx_winbox_windowdisplay(w);
    if (qx_winbox_windowtestressource(w, "Close")) break;
    if (qx_winbox_windowtestressource(w, "Edit texture")) {
      qx_material3d_setbitmap(material, qx_morvatinentry_imageedit(material->bitmap));
      continue;
    }
    int32_t x = 0, y = 0;
    if (qx_winbox_windowtest(w, &x, &y) == -1) break;
  }
  switch (choice) {
    case 0: qx_material3d_disableanimation(material); break;
    case 1: qx_material3d_setanimationtypeblock(material); break;
    case 2: qx_material3d_setanimationtypescroll(material); break;
    case 3: qx_material3d_setanimationtypewave(material); break;
  }
  qx_material3d_setanimationspeed(material, speed);
  qx_material3d_setanimationsize(material, sizex, sizey);
  qx_material3d_setmipmap(material, !(flags & 1));
  qx_material3d_setdynamic(material, flags & 2);
  qx_winbox_windowkill(w);
}
