// qx_scn3dfile: scenes as SCEN chunk trees, written in the current layout
// and read from every version since 4096 with the conversions each older
// one needs.
//
// Every stored record (face, corner, point, key) is converted field by
// field through the little-endian helpers into one buffer that the chunk
// layer packs as a data block, and back: the stored face orders its two
// counts unlike the record, and the older layouts differ altogether.
//
// The reader trusts nothing it reads. A data block must unpack to exactly
// its count's records; corner runs, corner points, morph sizes and the
// hierarchy are checked before the scene is handed out, since the display,
// the collision tests and the tools index with them. A refused file ends
// the read with one console line, the scene built so far freed and every
// chunk the read opened closed again.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qx_array.h"
#include "qx_bitmap.h"
#include "qx_crunch.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_filereplace.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_obj3d.h"
#include "qx_octree.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_types.h"
#include "qx_unwind.h"
#include "qx_winbox.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_scn3d);
constexpr int32_t kmessagecolour = 0x8000;  // dark red (128, 0, 0) in RGB565
constexpr int32_t kpoint = 12;              // x, y, z
constexpr int32_t kkey = 32;                // position, spare, rotation
constexpr int32_t kface = 48;               // the stored face of the current layout
constexpr int32_t kcorner = 44;             // the corner of the current layout

// ---- Versions ----
// Files older than this are refused.
constexpr int32_t koldest = 4096;
// Up to these versions: the 44-byte faces and 28-byte corners of the first
// layout (exactly 4096), the 68-byte faces and 44-byte corners in 1/65536
// units, points and morph points of 16 bytes, and the 28-byte corners of
// 16-bit coordinates.
constexpr int32_t kfirstlayout = 4096;
constexpr int32_t kwidelayout = 4947;
constexpr int32_t kwidepoints = 4944;
constexpr int32_t kshortcorners = 5976;

// Shader numbers of older files, stored -> current, by version range;
// numbers past a table's end become 12 (the plain map shader).
constexpr uint8_t kshaders4614[] = {2, 3, 4, 7, 8, 9, 12, 13, 14, 18, 18, 19, 20, 21, 25, 25, 23, 19};
constexpr uint8_t kshaders5455[] = {2,  3,  4,  4,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                    16, 18, 19, 20, 21, 22, 23, 25, 19, 26, 28, 29, 30, 27};
constexpr uint8_t kshaders5975[] = {0,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 18, 19,
                                    20, 21, 22, 23, 25, 26, 27, 28, 29, 30, 27, 31, 32, 33, 34, 35, 32};
constexpr uint8_t kshaderbeyond = 12;

int32_t facesize(int32_t version) { return version == kfirstlayout ? 44 : version <= kwidelayout ? 68 : kface; }

int32_t cornersize(int32_t version) {
  if (version == kfirstlayout) return 28;
  if (version <= kwidelayout) return 44;
  return version <= kshortcorners ? 28 : kcorner;
}

int32_t pointsize(int32_t version) { return version <= kwidepoints ? 16 : kpoint; }

void say(const std::string& text) { qx_winbox_printcolorconsol(text.c_str(), kmessagecolour); }

std::string message(const char* kind, const char* text) { return std::string("qx_scn3d_loadchunck() ") + kind + text; }

// ---- Writing ----

void put32(std::vector<uint8_t>& out, uint32_t v) {
  const size_t at = out.size();
  out.resize(at + 4);
  qx_wr32(out.data() + at, v);
}

void putf(std::vector<uint8_t>& out, float f) { put32(out, qx_fbits(f)); }

void putfloats(std::vector<uint8_t>& out, const float* values, int32_t count) {
  for (int32_t i = 0; i < count; ++i) putf(out, values[i]);
}

void writeint(int32_t handle, const char* tag, int32_t value) {
  qx_filechunck_openwrite(handle, tag);
  qx_filechunck_writeint(handle, value);
  qx_filechunck_close(handle);
}

void writefloats(int32_t handle, const char* tag, const float* values, int32_t count) {
  qx_filechunck_openwrite(handle, tag);
  for (int32_t i = 0; i < count; ++i) qx_filechunck_writefloat(handle, values[i]);
  qx_filechunck_close(handle);
}

// A data chunk: the count (none for MPHN) and the block packed at the level.
void writeblock(int32_t handle, const char* tag, const int32_t* count, const std::vector<uint8_t>& block,
                int32_t pack) {
  qx_filechunck_openwrite(handle, tag);
  if (count) qx_filechunck_writeint(handle, *count);
  qx_filechunck_writedata(handle, static_cast<int32_t>(block.size()), block.data(), pack);
  qx_filechunck_close(handle);
}

std::vector<uint8_t> keybytes(const qx_tquatern* keys, int32_t count) {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(count) * kkey);
  for (int32_t k = 0; k < count; ++k) {
    const qx_tquatern& q = keys[k];
    for (float f : {q.px, q.py, q.pz, q.spare, q.qx, q.qy, q.qz, q.qw}) putf(out, f);
  }
  return out;
}

std::vector<uint8_t> pointbytes(const float* points, int32_t count) {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(count) * kpoint);
  putfloats(out, points, 3 * count);
  return out;
}

std::vector<uint8_t> facebytes(const qx_tobj3d* o) {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(o->facecount) * kface);
  for (int32_t k = 0; k < o->facecount; ++k) {
    const qx_tobj3dface& f = o->faces[k];
    put32(out, f.flags);
    // The stored face holds the channel count first.
    put32(out, static_cast<uint32_t>(f.channelcount) | static_cast<uint32_t>(f.cornercount) << 16);
    out.insert(out.end(), f.shader, f.shader + 4);
    for (const auto& c : f.colour) out.insert(out.end(), c, c + 4);
    put32(out, static_cast<uint32_t>(f.first));
    for (int32_t m : f.material) put32(out, static_cast<uint32_t>(m));
  }
  return out;
}

std::vector<uint8_t> cornerbytes(const qx_tobj3d* o) {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(o->cornercount) * kcorner);
  for (int32_t k = 0; k < o->cornercount; ++k) {
    const qx_tobj3dcorner& c = o->corners[k];
    put32(out, static_cast<uint32_t>(c.point));
    for (uint8_t b : {c.sa, c.sr, c.sg, c.sb, c.a, c.r, c.g, c.b}) out.push_back(b);
    putfloats(out, c.u, 4);
    putfloats(out, c.v, 4);
  }
  return out;
}

// The longest animation the file holds. Borrowed tracks are not written,
// so they do not count: the scene reads back as it is without them.
int32_t storedmaxanim(const qx_tscn3d* s) {
  bool lent = false;
  for (int32_t k = 0; k < s->objectcount; ++k) lent = lent || s->objects[k]->borrowed;
  if (!lent) return s->maxanim;
  int32_t longest = s->camerakeycount;
  for (int32_t k = 0; k < s->objectcount; ++k) {
    const qx_tobj3d* o = s->objects[k];
    longest = std::max({longest, o->morphcount, o->borrowed ? 0 : o->keycount});
  }
  return longest;
}

void writeobject(const qx_tobj3d* o, int32_t handle, int32_t pack) {
  qx_filechunck_openwrite(handle, "MODL");
  char name[512] = {};
  std::memcpy(name, o->name, strnlen(o->name, sizeof o->name - 1));
  qx_filechunck_openwrite(handle, "NAME");
  qx_filechunck_writestring(handle, name);
  qx_filechunck_close(handle);
  writeint(handle, "VERS", QX_ENGINE_VERSION);
  writeint(handle, "PACK", pack);
  // Without what the last frame displayed set: a file saved again after a
  // load, nothing edited, is the same file, wherever the view looked.
  writeint(handle, "FLAG", static_cast<int32_t>(o->flags & ~QX_OBJ3D_FRAME));
  qx_filechunck_openwrite(handle, "HIER");
  qx_filechunck_writeint(handle, o->parent);
  qx_filechunck_writeint(handle, o->childcount);
  for (int32_t c = 0; c < o->childcount; ++c) qx_filechunck_writeint(handle, o->children[c]);
  qx_filechunck_close(handle);
  writeint(handle, "COLL", o->collisionid);
  writeint(handle, "LVOD", o->lod);
  writeint(handle, "ZLIM", o->zlimit);
  const float position[3] = {o->x, o->y, o->z};
  writefloats(handle, "BARI", position, 3);
  writefloats(handle, "CENT", o->centre, 3);
  writefloats(handle, "SPHE", &o->radius, 1);
  writeblock(handle, "VERT", &o->pointcount, pointbytes(o->points, o->pointcount), pack);
  if (o->normalcount > 0) writeblock(handle, "NPTS", &o->normalcount, pointbytes(o->normals, o->normalcount), pack);
  writeblock(handle, "FACE", &o->facecount, facebytes(o), pack);
  writeblock(handle, "PFCS", &o->cornercount, cornerbytes(o), pack);
  // A borrowed track is its owner's to store.
  if (o->keycount > 0 && !o->borrowed) writeblock(handle, "QUAT", &o->keycount, keybytes(o->keys, o->keycount), pack);
  if (o->morphcount > 0) {
    writeblock(handle, "MRPH", &o->morphcount, pointbytes(o->morphpoints, o->morphpointcount), pack);
    if (o->normalcount > 0) writeblock(handle, "MPHN", nullptr, pointbytes(o->morphnormals, o->morphnormalcount), pack);
  }
  qx_octree_savechunck(const_cast<qx_toctree*>(&o->octree), handle);
  qx_field_savechunck(o->field, handle);
  qx_filechunck_close(handle);
}

// ---- Reading ----

using openchunk = qx_filechunckscope;

// The unpacked bytes of a data block, from the heap's soft scope: a block
// the file claims but the heap cannot give refuses the file.
class heapblock {
 public:
  heapblock() = default;
  ~heapblock() { release(); }
  heapblock(const heapblock&) = delete;
  heapblock& operator=(const heapblock&) = delete;
  bool take(int32_t size) {
    release();
    if (size <= 0) return true;
    bytes_ = static_cast<uint8_t*>(qx_mem_tryalloc(static_cast<uint32_t>(size), kSource, __LINE__));
    return bytes_ != nullptr;
  }
  const uint8_t* data() const { return bytes_; }
  uint8_t* data() { return bytes_; }

 private:
  void release() {
    if (bytes_) qx_mem_dealloc(bytes_, kSource, __LINE__);
    bytes_ = nullptr;
  }
  uint8_t* bytes_ = nullptr;
};

// One read: the file, its version and pack level, and the reason it stopped.
struct reader {
  int32_t handle = -1;
  int32_t limit = 0;
  int32_t start = 0;    // where the search for SCEN begins
  int32_t version = 0;
  int32_t pack = 2;
  std::string failure;  // the console line of a refused file (empty: no line)

  bool fail(const std::string& line) {
    failure = line;
    return false;
  }
  bool corrupt(const char* tag) { return fail(message("error: [", tag) + "] corrupt!"); }
  int32_t refuse(const char* tag) {
    corrupt(tag);
    return -1;
  }

  // The payload of the sub-chunk of the tag, searched from the start of the
  // chunk open now; false when there is none.
  bool payload(const char* tag, std::vector<uint8_t>* out) {
    openchunk c(handle, limit, tag, 0);
    if (!c.found()) return false;
    const int64_t size = c.left();
    out->clear();
    if (size <= 0) return true;
    if (size > INT32_MAX) return false;
    out->resize(static_cast<size_t>(size));
    if (qx_filechunck_read(handle, out->data(), static_cast<int32_t>(size)) != size) out->clear();
    return true;
  }

  // An int of its own chunk: 1 read, 0 missing, -1 too short.
  int32_t integer(const char* tag, int32_t* value) {
    std::vector<uint8_t> p;
    if (!payload(tag, &p)) return 0;
    if (p.size() < 4) return -1;
    *value = static_cast<int32_t>(qx_rd32(p.data()));
    return 1;
  }

  // How a data chunk gives its record count.
  enum countform { counted, skipped, none };

  // The records of a data chunk: the block must unpack to exactly count
  // records of size bytes. The count is the chunk's own (counted), or given
  // by the caller, after an int of the chunk's own meaning (skipped) or
  // with nothing before the block (none). 0 missing, 1 read, -1 refused
  // (the failure set).
  int32_t block(const char* tag, int32_t size, heapblock* out, int32_t* count, countform form = counted) {
    openchunk c(handle, limit, tag, 0);
    if (!c.found()) return 0;
    int32_t word = 0;
    if (form != none && (c.left() < 4 || qx_filechunck_readint(handle, &word) != 4)) return refuse(tag);
    if (form == counted) *count = word;
    const int64_t stored = c.left();
    const int64_t expected = static_cast<int64_t>(*count) * size;
    // A block may not claim more than its stored bytes can stand for: every
    // allocation stays bounded by the file.
    if (*count < 0 || expected > INT32_MAX || stored < 0 || stored > INT32_MAX ||
        (pack == 0 ? expected != stored : expected > qx_crunch_maxexpansion * stored))
      return refuse(tag);
    uint8_t scratch = 0;
    if (!out->take(static_cast<int32_t>(expected)) ||
        qx_filechunck_readdata(handle, static_cast<int32_t>(stored), static_cast<int32_t>(expected),
                               expected ? out->data() : &scratch, pack) != 0)
      return refuse(tag);
    return 1;
  }

  int32_t slotsettings(const openchunk& mate, int32_t from);
  bool readslots(qx_tscn3d* s);
  bool readobjects(qx_tscn3d* s);
  bool readobject(qx_tscn3d* s);
  bool readpoints(const char* tag, int32_t* count, float** cells, int32_t given = -1, countform form = counted);
  template <class T>
  int32_t required(const char* tag, int32_t width, heapblock* raw, int32_t* count, T** cells);
  bool readkeys(const char* tag, int32_t* count, qx_tquatern** keys);
  bool readfaces(qx_tobj3d* o);
  bool readcorners(qx_tobj3d* o);
  bool readmorphs(qx_tobj3d* o);
  bool readroots(qx_tscn3d* s, bool* found);
};

template <class T>
void** cellsof(T** cells) {
  return reinterpret_cast<void**>(cells);
}

// An engine array of n zeroed cells; false when it cannot be had.
template <class T>
bool makearray(int32_t* count, T** cells, int32_t n) {
  qx_array_free(count, cellsof(cells), kSource, __LINE__);
  if (n <= 0) return true;
  qx_array_create(count, cellsof(cells), static_cast<int32_t>(sizeof(T)), n, kSource, __LINE__);
  return *count == n;
}

// The point records of a data chunk (x, y, z, and a dropped word in the
// 16-byte records of old files) as an engine array of float triples.
// With a form other than counted, the block holds the given number.
bool reader::readpoints(const char* tag, int32_t* count, float** cells, int32_t given, countform form) {
  const int32_t width = pointsize(version);
  heapblock raw;
  int32_t n = given;
  const int32_t r = block(tag, width, &raw, &n, form);
  if (r <= 0) return r == 0;
  qx_array_free(count, cellsof(cells), kSource, __LINE__);
  if (n > 0) {
    qx_array_create(count, cellsof(cells), 3 * static_cast<int32_t>(sizeof(float)), n, kSource, __LINE__);
    if (*count != n) return corrupt(tag);
  }
  for (int32_t k = 0; k < n; ++k)
    for (int32_t a = 0; a < 3; ++a)
      (*cells)[3 * k + a] = qx_rdf32(raw.data() + static_cast<size_t>(k) * width + 4 * static_cast<size_t>(a));
  return true;
}

// The records of a data chunk the object cannot be without, and an engine
// array of as many zeroed cells for them: their count, or -1 (the failure
// set).
template <class T>
int32_t reader::required(const char* tag, int32_t width, heapblock* raw, int32_t* count, T** cells) {
  int32_t n = 0;
  const int32_t r = block(tag, width, raw, &n);
  if (r == 0) fail(message("error: [", tag) + "] not found!");
  if (r <= 0) return -1;
  if (!makearray(count, cells, n)) return refuse(tag);
  return n;
}

// A key track (object keys, camera keys), when its chunk is there.
bool reader::readkeys(const char* tag, int32_t* count, qx_tquatern** keys) {
  heapblock raw;
  int32_t n = 0;
  const int32_t r = block(tag, kkey, &raw, &n);
  if (r <= 0) return r == 0;
  if (!makearray(count, keys, n)) return corrupt(tag);
  for (int32_t k = 0; k < n; ++k) {
    const uint8_t* q = raw.data() + static_cast<size_t>(k) * kkey;
    qx_tquatern& key = (*keys)[k];
    float* fields[8] = {&key.px, &key.py, &key.pz, &key.spare, &key.qx, &key.qy, &key.qz, &key.qw};
    for (int32_t i = 0; i < 8; ++i) *fields[i] = qx_rdf32(q + 4 * i);
  }
  return true;
}

bool reader::readfaces(qx_tobj3d* o) {
  const int32_t width = facesize(version);
  heapblock raw;
  const int32_t n = required("FACE", width, &raw, &o->facecount, &o->faces);
  if (n < 0) return false;
  for (int32_t k = 0; k < n; ++k) {
    const uint8_t* p = raw.data() + static_cast<size_t>(k) * width;
    qx_tobj3dface& f = o->faces[k];
    f.flags = qx_rd32(p);
    uint32_t channels = 0;
    int64_t corners = 0;
    if (version <= kwidelayout) {
      // 4 is unused; int32 counts, shaders as int32 of which the low byte counts.
      const bool first = version == kfirstlayout;
      const int32_t nch = first ? 2 : 4;
      channels = qx_rd32(p + 8);
      for (int32_t c = 0; c < nch; ++c) f.shader[c] = p[12 + 4 * c];
      const uint8_t* colours = p + (first ? 20 : 28);
      for (int32_t c = 0; c < nch; ++c) std::memcpy(f.colour[c], colours + 4 * c, 4);
      const uint8_t* rest = p + (first ? 28 : 44);
      corners = static_cast<int32_t>(qx_rd32(rest));
      f.first = static_cast<int32_t>(qx_rd32(rest + 4));
      for (int32_t c = 0; c < nch; ++c) f.material[c] = static_cast<int32_t>(qx_rd32(rest + 8 + 4 * c));
    } else {
      channels = qx_rd16(p + 4);
      corners = qx_rd16(p + 6);
      std::memcpy(f.shader, p + 8, 4);
      for (int32_t c = 0; c < 4; ++c) std::memcpy(f.colour[c], p + 12 + 4 * c, 4);
      f.first = static_cast<int32_t>(qx_rd32(p + 28));
      for (int32_t c = 0; c < 4; ++c) f.material[c] = static_cast<int32_t>(qx_rd32(p + 32 + 4 * c));
    }
    if (corners < 0 || corners > 0xFFFF) return corrupt("FACE");
    f.cornercount = static_cast<uint16_t>(corners);
    // The per-channel loops index four entries.
    f.channelcount = static_cast<uint16_t>(channels > 4 ? 4 : channels);
    f.depthkey = 0;
  }
  return true;
}

// Old corners carry the coordinates of channels 1 and 2 only: int32 in
// 1/65536 texels up to the wide layout, int16 texels after it.
bool reader::readcorners(qx_tobj3d* o) {
  const int32_t width = cornersize(version);
  heapblock raw;
  const int32_t n = required("PFCS", width, &raw, &o->cornercount, &o->corners);
  if (n < 0) return false;
  for (int32_t k = 0; k < n; ++k) {
    const uint8_t* p = raw.data() + static_cast<size_t>(k) * width;
    qx_tobj3dcorner& c = o->corners[k];
    c.point = static_cast<int32_t>(qx_rd32(p));
    c.sa = p[4];
    c.sr = p[5];
    c.sg = p[6];
    c.sb = p[7];
    if (version > kshortcorners) {
      c.a = p[8];
      c.r = p[9];
      c.g = p[10];
      c.b = p[11];
      for (int32_t i = 0; i < 4; ++i) {
        c.u[i] = qx_rdf32(p + 12 + 4 * i);
        c.v[i] = qx_rdf32(p + 28 + 4 * i);
      }
    } else if (version <= kwidelayout) {
      const int32_t vat = version == kfirstlayout ? 20 : 28;
      for (int32_t i = 0; i < 2; ++i) {
        c.u[i] = static_cast<float>(static_cast<int32_t>(qx_rd32(p + 12 + 4 * i))) / 65536.0f;
        c.v[i] = static_cast<float>(static_cast<int32_t>(qx_rd32(p + vat + 4 * i))) / 65536.0f;
      }
    } else {
      for (int32_t i = 0; i < 2; ++i) {
        c.u[i] = static_cast<float>(static_cast<int16_t>(qx_rd16(p + 12 + 2 * i)));
        c.v[i] = static_cast<float>(static_cast<int16_t>(qx_rd16(p + 20 + 2 * i)));
      }
    }
  }
  return true;
}

// Morph targets: MRPH's count is the number of targets, its block one full
// point set per target; MPHN (no count) the same for the normals.
bool reader::readmorphs(qx_tobj3d* o) {
  int32_t targets = 0;
  {
    openchunk c(handle, limit, "MRPH", 0);
    if (!c.found()) return true;
    if (c.left() < 4 || qx_filechunck_readint(handle, &targets) != 4) return corrupt("MRPH");
  }
  const int64_t cells = static_cast<int64_t>(targets) * o->pointcount;
  if (targets < 0 || cells * pointsize(version) > INT32_MAX) return corrupt("MRPH");
  if (!readpoints("MRPH", &o->morphpointcount, &o->morphpoints, static_cast<int32_t>(cells), skipped)) return false;
  o->morphcount = targets;
  if (o->normalcount > 0 && targets > 0) {
    const int32_t normalcells = static_cast<int32_t>(static_cast<int64_t>(targets) * o->normalcount);
    if (!readpoints("MPHN", &o->morphnormalcount, &o->morphnormals, normalcells, none)) return false;
  }
  return true;
}

bool sametag(const uint8_t* found, const char* tag) {
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t c = found[i] >= 'a' && found[i] <= 'z' ? found[i] - 32 : found[i];
    if (c != tag[i]) return false;
  }
  return true;
}

// Where a slot's PMAT starts, from position from of the open MATE payload:
// the chunks behind its LMND are walked one by one up to the next LMND, so
// a slot never takes its neighbour's settings and slots without settings
// cost no search of the whole rest. -1 when there is none.
int32_t reader::slotsettings(const openchunk& mate, int32_t from) {
  const int64_t payload = static_cast<int64_t>(qx_filechunck_getcurrentend(handle)) - mate.start() - 8;
  int64_t at = from;
  uint8_t header[8];
  while (at + 8 <= payload) {
    qx_filechunck_seek(handle, static_cast<int32_t>(mate.start() + 8 + at), 0);
    if (qx_filechunck_read(handle, header, 8) != 8) return -1;
    const int32_t size = static_cast<int32_t>(qx_rd32(header + 4));
    if (size < 8 || at + size > payload) return -1;
    if (sametag(header, "PMAT")) return static_cast<int32_t>(at);
    if (sametag(header, "LMND")) return -1;
    at += size;
  }
  return -1;
}

// The slots of MATE: LMND and PMAT in sequence, each looked up behind the
// previous one. A slot's PMAT must come before the next slot's LMND, so a
// slot without one cannot take its neighbour's settings.
bool reader::readslots(qx_tscn3d* s) {
  openchunk mate(handle, limit, "MATE", 0);
  if (!mate.found()) return true;
  int32_t count = 0;
  if (mate.left() >= 4) qx_filechunck_readint(handle, &count);
  int32_t at = 4;
  for (int32_t k = 0; k < count; ++k) {
    int32_t after = 0;
    {
      openchunk lmnd(handle, limit, "LMND", at);
      if (!lmnd.found()) return fail(message("error: [", "LMND") + "] not found in [MATE]!");
      after = lmnd.close();
    }
    auto* slot = static_cast<qx_tmaterial3d*>(
        qx_array_insertcellend(&s->materialcount, cellsof(&s->materials), sizeof(qx_tmaterial3d), kSource, __LINE__));
    if (!slot) return corrupt("MATE");
    slot->bitmap = qx_bitmap_loadchunck(handle, limit, at);
    const int32_t settings = slotsettings(mate, after);
    if (settings < 0) {
      say(message("warning: [", "PMAT") + "] not found in [MATE]!");
      at = after;
      continue;
    }
    openchunk pmat(handle, limit, "PMAT", settings);
    if (!pmat.found()) return corrupt("MATE");
    std::vector<uint8_t> raw(static_cast<size_t>(pmat.left() > 24 ? 24 : pmat.left() < 0 ? 0 : pmat.left()));
    if (!raw.empty()) qx_filechunck_read(handle, raw.data(), static_cast<int32_t>(raw.size()));
    raw.resize(24, 0);
    // Up to 4869 a first word that is no longer used.
    const uint8_t* p = raw.data() + (version <= 4869 ? 4 : 0);
    int32_t values[5];
    for (int32_t i = 0; i < 5; ++i) values[i] = static_cast<int32_t>(qx_rd32(p + 4 * i));
    slot->animation = values[0];
    // Up to 5637 only the animation kind survives.
    if (version > 5637) {
      slot->flags = values[1];
      slot->animationspeed = values[2];
      slot->blocksizex = values[3];
      slot->blocksizey = values[4];
    }
    at = pmat.close();
  }
  return true;
}

// One MODL, open now, as a new object of the scene.
bool reader::readobject(qx_tscn3d* s) {
  std::vector<uint8_t> p;
  if (!payload("NAME", &p)) return fail(message("error: [", "NAME") + "] not found!");
  char name[128] = {};
  for (size_t i = 0; i < p.size() && i < sizeof name - 1 && p[i]; ++i) name[i] = static_cast<char>(p[i]);
  qx_scn3d_insertobj3d(s, name, 0.0f, 0.0f, 0.0f);
  if (s->objectcount <= 0) return corrupt("MODL");
  qx_tobj3d* o = s->objects[s->objectcount - 1];
  int32_t flags = 0;
  const int32_t hasflag = integer("FLAG", &flags);
  if (hasflag == 0) return fail(message("error: [", "FLAG") + "] not found!");
  if (hasflag < 0) return corrupt("FLAG");
  uint32_t f = static_cast<uint32_t>(flags);
  // Older meanings of the mapping and smooth-light bits.
  if (version <= 4175) f &= ~0x80u;
  if (version <= 5200) {
    if (f & 0x40u) f = (f & ~0x40u) | 0x80u;
  } else if (version <= 5634) {
    f = (f & ~0x60u) | (f & 0x20u) << 1 | (f & 0x40u) >> 1;
  }
  o->flags = f;
  // The object's own hierarchy entry; insertobj3d made it a root, the
  // scene's root list is taken from the file afterwards.
  o->parent = -1;
  if (!payload("HIER", &p)) {
    say(message("warning: [", "HIER") + "] not found!");
  } else {
    const int32_t n = p.size() >= 8 ? static_cast<int32_t>(qx_rd32(p.data() + 4)) : -1;
    if (n < 0 || static_cast<int64_t>(n) * 4 > static_cast<int64_t>(p.size()) - 8) return corrupt("HIER");
    o->parent = static_cast<int32_t>(qx_rd32(p.data()));
    if (!makearray(&o->childcount, &o->children, n)) return corrupt("HIER");
    for (int32_t c = 0; c < n; ++c) o->children[c] = static_cast<int32_t>(qx_rd32(p.data() + 8 + 4 * c));
  }
  const int32_t hascoll = integer("COLL", &o->collisionid);
  if (hascoll == 0) say(message("warning: [", "COLL") + "] not found!");
  if (hascoll < 0) return corrupt("COLL");
  if (integer("LVOD", &o->lod) < 0) return corrupt("LVOD");
  if (integer("ZLIM", &o->zlimit) < 0) return corrupt("ZLIM");
  struct floats {
    const char* tag;
    float* to;
    int32_t count;
  };
  float position[3] = {};
  for (const floats& want : {floats{"BARI", position, 3}, floats{"CENT", o->centre, 3}, floats{"SPHE", &o->radius, 1}}) {
    if (!payload(want.tag, &p)) return fail(message("error: [", want.tag) + "] not found!");
    if (p.size() < 4 * static_cast<size_t>(want.count)) return corrupt(want.tag);
    for (int32_t i = 0; i < want.count; ++i) want.to[i] = qx_rdf32(p.data() + 4 * i);
  }
  o->x = position[0];
  o->y = position[1];
  o->z = position[2];
  if (!readpoints("VERT", &o->pointcount, &o->points) || !readpoints("NPTS", &o->normalcount, &o->normals))
    return false;
  // A normal per point or none: anything else reads as a file without NPTS.
  if (o->normalcount != o->pointcount) qx_array_free(&o->normalcount, cellsof(&o->normals), kSource, __LINE__);
  if (!readfaces(o) || !readcorners(o)) return false;
  if (!readkeys("QUAT", &o->keycount, &o->keys) || !readmorphs(o)) return false;
  // Every corner run inside the corner array, every corner on a point.
  for (int32_t k = 0; k < o->facecount; ++k) {
    const qx_tobj3dface& face = o->faces[k];
    if (face.first < 0 || static_cast<int64_t>(face.first) + face.cornercount > o->cornercount) return corrupt("FACE");
  }
  for (int32_t k = 0; k < o->cornercount; ++k)
    if (o->corners[k].point < 0 || o->corners[k].point >= o->pointcount) return corrupt("PFCS");
  if (qx_toctree* t = qx_octree_loadchunck(handle, limit, 0)) {
    o->octree.nblevel = t->nblevel;
    o->octree.nbnode = t->nbnode;
    o->octree.node = t->node;
    o->octree.nbexclude = t->nbexclude;
    o->octree.exclude = t->exclude;
    qx_octree_freeshell(t);
  }
  {
    openchunk fiel(handle, limit, "FIEL", 0);
    if (fiel.found()) {
      fiel.close();
      o->field = qx_field_loadchunck(handle, limit, 0);
    }
  }
  qx_obj3d_makepointer(o, s);
  return true;
}

bool reader::readobjects(qx_tscn3d* s) {
  openchunk obje(handle, limit, "OBJE", 0);
  if (!obje.found()) {
    say(message("warning: [", "OBJE") + "] not found!");
    return true;
  }
  int32_t count = 0;
  if (obje.left() < 4 || qx_filechunck_readint(handle, &count) != 4 || count < 0) return corrupt("OBJE");
  int32_t at = 4;
  for (int32_t k = 0; k < count; ++k) {
    openchunk modl(handle, limit, "MODL", at);
    if (!modl.found()) return fail(message("error: [", "MODL") + "] not found in [OBJE]!");
    if (!readobject(s)) return false;
    at = modl.close();
  }
  return true;
}

// The stored root list; found false when SCEN has none.
bool reader::readroots(qx_tscn3d* s, bool* found) {
  std::vector<uint8_t> p;
  *found = payload("HIER", &p);
  if (!*found) return true;
  const int32_t n = p.size() >= 4 ? static_cast<int32_t>(qx_rd32(p.data())) : -1;
  if (n < 0 || static_cast<int64_t>(n) * 4 > static_cast<int64_t>(p.size()) - 4) return corrupt("HIER");
  if (!makearray(&s->rootcount, &s->roots, n)) return corrupt("HIER");
  for (int32_t k = 0; k < n; ++k) s->roots[k] = static_cast<int32_t>(qx_rd32(p.data() + 4 + 4 * k));
  return true;
}

// Every object a root with no children: what a file without a usable
// hierarchy reads as.
void flatten(qx_tscn3d* s) {
  for (int32_t k = 0; k < s->objectcount; ++k) {
    qx_tobj3d* o = s->objects[k];
    o->parent = -1;
    qx_array_free(&o->childcount, cellsof(&o->children), kSource, __LINE__);
  }
  if (!makearray(&s->rootcount, &s->roots, s->objectcount)) return;
  for (int32_t k = 0; k < s->rootcount; ++k) s->roots[k] = k;
}

// Old files: an object missing from its parent's child list is appended.
void completechildren(qx_tscn3d* s) {
  for (int32_t k = 0; k < s->objectcount; ++k) {
    const int32_t p = s->objects[k]->parent;
    if (p < 0 || p >= s->objectcount) continue;
    qx_tobj3d* parent = s->objects[p];
    bool present = false;
    for (int32_t c = 0; c < parent->childcount && !present; ++c) present = parent->children[c] == k;
    if (present) continue;
    auto* cell = static_cast<int32_t*>(
        qx_array_insertcellend(&parent->childcount, cellsof(&parent->children), sizeof(int32_t), kSource, __LINE__));
    if (cell) *cell = k;
  }
}

// Shader renumbering and full colours of older files.
void convertfaces(qx_tscn3d* s, int32_t version) {
  const uint8_t* table = nullptr;
  size_t size = 0;
  if (version <= 4614) {
    table = kshaders4614;
    size = sizeof kshaders4614;
  } else if (version <= 5455) {
    table = kshaders5455;
    size = sizeof kshaders5455;
  } else if (version <= 5975) {
    table = kshaders5975;
    size = sizeof kshaders5975;
  }
  for (int32_t k = 0; k < s->objectcount; ++k) {
    qx_tobj3d* o = s->objects[k];
    for (int32_t i = 0; i < o->facecount; ++i) {
      qx_tobj3dface& f = o->faces[i];
      for (int32_t c = 0; c < 4; ++c) {
        if (table) f.shader[c] = f.shader[c] < size ? table[f.shader[c]] : kshaderbeyond;
        if (version <= 4687) f.colour[c][1] = f.colour[c][2] = f.colour[c][3] = 255;
      }
    }
  }
}

bool readscene(reader& r, qx_tscn3d** result) {
  openchunk scen(r.handle, r.limit, "SCEN", r.start);
  if (!scen.found()) return r.fail(message("error: [", "SCEN") + "] not found!");
  std::vector<uint8_t> p;
  if (!r.payload("NAME", &p)) return false;
  qx_tmemsoftscope soft;
  qx_tscn3d* s = qx_scn3d_new();
  if (!s) return false;
  *result = s;
  char name[512] = {};
  for (size_t i = 0; i < p.size() && i < sizeof name - 1 && p[i]; ++i) name[i] = static_cast<char>(p[i]);
  std::memcpy(s->name, name, sizeof name);
  if (r.integer("VERS", &r.version) <= 0 || r.version < koldest) return r.fail(message("error: ", "obsolete version found!"));
  const int32_t haspack = r.integer("PACK", &r.pack);
  if (haspack == 0) say(message("warning: [", "PACK") + "] not found!");
  if (haspack < 0) return r.corrupt("PACK");
  struct field {
    const char* tag;
    int32_t* to;
  };
  for (const field& f : {field{"NANI", &s->maxanim}, field{"CAMS", &s->cameraspeed}, field{"QUTS", &s->quaternspeed},
                         field{"MPHS", &s->morphspeed}}) {
    const int32_t got = r.integer(f.tag, f.to);
    if (got == 0) say(message("warning: [", f.tag) + "] not found!");
    if (got < 0) return r.corrupt(f.tag);
  }
  if (!r.readslots(s) || !r.readobjects(s)) return false;
  bool hier = false;
  if (!r.readroots(s, &hier)) return false;
  if (!hier) {
    say(message("warning: [", "HIER") + "] not found!");
    flatten(s);
  }
  if (!r.readkeys("CANI", &s->camerakeycount, &s->camerakeys)) return false;
  if (r.version <= 4176) completechildren(s);
  if (hier && !qx_scn3d_ishierarchysound(s)) {
    say(message("warning: [", "HIER") + "] not found!");
    flatten(s);
  }
  convertfaces(s, r.version);
  // Files before the check existed are repaired as the check repairs.
  if (r.version <= 5887) qx_scn3d_check(s);
  return true;
}

}  // namespace

// ---- Files ----

int32_t qx_scn3d_savechunck(qx_tscn3d* scene, int32_t handle) {
  qx_filechunck_openwrite(handle, "SCEN");
  if (!scene) return qx_filechunck_close(handle);
  const int32_t pack = qx_sys_getpack();
  char name[512] = {};
  std::memcpy(name, scene->name, strnlen(scene->name, sizeof name - 1));
  qx_filechunck_openwrite(handle, "NAME");
  qx_filechunck_writestring(handle, name);
  qx_filechunck_close(handle);
  writeint(handle, "VERS", QX_ENGINE_VERSION);
  writeint(handle, "PACK", pack);
  writeint(handle, "NANI", storedmaxanim(scene));
  writeint(handle, "CAMS", scene->cameraspeed);
  writeint(handle, "QUTS", scene->quaternspeed);
  writeint(handle, "MPHS", scene->morphspeed);
  if (scene->materialcount > 0) {
    qx_filechunck_openwrite(handle, "MATE");
    qx_filechunck_writeint(handle, scene->materialcount);
    for (int32_t k = 0; k < scene->materialcount; ++k) {
      qx_tmaterial3d& m = scene->materials[k];
      if (m.bitmap) qx_material3d_checkbitmap(m.bitmap);
      qx_bitmap_savechunck(m.bitmap, handle);
      qx_filechunck_openwrite(handle, "PMAT");
      for (int32_t v : {m.animation, m.flags, m.animationspeed, m.blocksizex, m.blocksizey})
        qx_filechunck_writeint(handle, v);
      qx_filechunck_close(handle);
    }
    qx_filechunck_close(handle);
  }
  if (scene->objectcount > 0) {
    qx_filechunck_openwrite(handle, "OBJE");
    qx_filechunck_writeint(handle, scene->objectcount);
    for (int32_t k = 0; k < scene->objectcount; ++k) writeobject(scene->objects[k], handle, pack);
    qx_filechunck_close(handle);
  }
  qx_filechunck_openwrite(handle, "HIER");
  qx_filechunck_writeint(handle, scene->rootcount);
  for (int32_t k = 0; k < scene->rootcount; ++k) qx_filechunck_writeint(handle, scene->roots[k]);
  qx_filechunck_close(handle);
  if (scene->camerakeycount > 0)
    writeblock(handle, "CANI", &scene->camerakeycount, keybytes(scene->camerakeys, scene->camerakeycount), pack);
  return qx_filechunck_close(handle);
}

qx_tscn3d* qx_scn3d_loadchunck(int32_t handle, int32_t limit, int32_t start) {
  reader r;
  r.handle = handle;
  r.limit = limit;
  r.start = start;
  qx_tscn3d* scene = nullptr;
  qx_tonunwind drop([&] { qx_scn3d_free(scene); });
  // A list the heap refused was read short: the scene is not whole.
  const qx_tshortagewatch shortage;
  if (readscene(r, &scene) && !shortage.ranshort()) return scene;
  if (!r.failure.empty()) say(r.failure);
  qx_scn3d_free(scene);
  return nullptr;
}

int32_t qx_scn3d_save(qx_tscn3d* scene, const char* path) {
  if (!scene) return -1;
  return qx_filereplace_write("qx_scn3d_save", path, [scene](int32_t handle) {
    qx_scn3d_savechunck(scene, handle);
    return true;
  });
}

qx_tscn3d* qx_scn3d_load(const char* path) {
  if (!path) return nullptr;
  qx_tscn3d* scene = qx_filechunck_loadfile(path, qx_scn3d_loadchunck);
  if (scene && !scene->name[0]) {
    char name[512] = {};
    qx_str_getfilename(name, path);
    std::memcpy(scene->name, name, sizeof name - 1);
  }
  return scene;
}
