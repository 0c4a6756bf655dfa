// qx_material3d: records, MATE chunks, texture preparation and conversion,
// the hand-over to the renderer, material arrays, and the script bindings
// with the set of records scripts may hand back.
#include "qx_material3d.h"
#include "qx_liveset.h"

#include <cstring>
#include <unordered_map>

#include "qx_array.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_filereplace.h"
#include "qx_filechunck.h"
#include "qx_hold.h"
#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_render.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_unwind.h"
#include "qx_winbox.h"

namespace {

// Builds material records from bitmaps or chunk files, fits their pictures to the texture rules,
// and passes them to the renderer or the driver. Single records live in a live set; arrays that
// scripts grow live in a map from first cell to cell count. The script forms look addresses up in
// these two registries before they use them as materials, then call the plain forms. Those plain
// forms take their pointers and counts as given, so engine code calling them must pass real ones.
constexpr char kSource[] = QX_SOURCE(qx_material3d);
constexpr int32_t kError = 0x8000;  // console colour of load messages

// Records made here and not freed yet, and the arrays made for scripts with
// their cell counts: what a script may hand back (qx_material3d_scriptargument).
const qx_tliveset& records();
// Declared ahead, like the set above, because holds() walks both before their definitions.
std::unordered_map<const qx_tmaterial3d*, int32_t>& scriptarrays();

// A material record holds its bitmap, and so does each cell of the arrays
// scripts keep.
qx_tholder holds(const void* record) {
  // A linear walk that stops at the first match, so a bitmap shared by several materials is
  // reported with one of them.
  for (const qx_tmaterial3d* m : records().records<qx_tmaterial3d>())
    if (m->bitmap == record) return {"material", m};
  // The count comes from the map, not from a script, so the walk stays within the cells the module
  // recorded.
  for (const auto& [cells, count] : scriptarrays())
    for (int32_t i = 0; i < count; ++i)
      if (cells[i].bitmap == record) return {"material", &cells[i]};
  return {nullptr, nullptr};
}

QX_LIVESET(records, "qx_material3d")
std::unordered_map<const qx_tmaterial3d*, int32_t>& scriptarrays() {
  // Built on the first call, so it does not depend on the order in which static objects are set
  // up. The key is the address of the first cell; an array that moves needs a new entry.
  static std::unordered_map<const qx_tmaterial3d*, int32_t> map;
  return map;
}

// Makes a zeroed record and enters it in the live set. If it cannot be entered, it is freed again,
// so a record returned from here is one that qx_material3d_isrecord accepts.
qx_tmaterial3d* newrecord() {
  auto* m = static_cast<qx_tmaterial3d*>(qx_mem_clearalloc(sizeof(qx_tmaterial3d), kSource, __LINE__));
  if (!m) return nullptr;
  // Zeroed memory would leave 0 here, so -1 is set by hand. Both array inserts do the same for
  // their new cell.
  m->nextframe = -1;
  if (!records().add(m)) {
    qx_mem_dealloc(m, kSource, __LINE__);
    return nullptr;
  }
  return m;
}

// Detaches the owner before running its callback, so a callback that comes back to this material
// finds no owner and cannot destroy it twice. An owner without a callback is just dropped.
void releaseowner(qx_tmaterial3d& m) {
  if (!m.owner) return;
  void* owner = m.owner;
  m.owner = nullptr;
  if (m.destroy) m.destroy(owner);
}

void releaseowners(int32_t count, qx_tmaterial3d* cells) {
  if (!cells) return;
  for (int32_t i = 0; i < count; ++i) releaseowner(cells[i]);
}

// The settings key's value, empty when there is no settings field or key.
const char* setting(const char* key) {
  const char* v = qx_field_getnamedkeyvalue(qx_sys_getfield(), key);
  return v ? v : "";
}

// Rounds to a nearby power of two, changing over halfway between neighbours: 95 gives 64, 96 gives
// 128. Results stay within 32 to 2048, so 10 becomes 32 and 5000 becomes 2048.
int32_t poweroftwo(int32_t n) {
  if (n < 48) return 32;
  if (n < 96) return 64;
  if (n < 192) return 128;
  if (n < 384) return 256;
  if (n < 768) return 512;
  if (n < 1536) return 1024;
  return 2048;
}

// Each 32-bit pixel's bytes 1, 2, 3, 0 become 0, 1, 2, 3.
void rotatebytes(qx_tbitmap* b) {
  // The product is taken in 64 bits, so a large picture cannot overflow the pixel count.
  const int64_t n = static_cast<int64_t>(b->sizex) * b->sizey;
  for (int64_t i = 0; i < n; ++i) {
    uint8_t* p = b->picture + 4 * i;
    const uint8_t first = p[0];
    p[0] = p[1], p[1] = p[2], p[2] = p[3], p[3] = first;
  }
}

// The block-compressed form of a picture as a one-row 8-bit bitmap of its
// bytes, named like the picture; null when it cannot be made.
qx_tbitmap* blockcontainer(qx_tbitmap* source, int32_t type) {
  const int32_t bytes = qx_bitmap_getqxtcsize(source, type);
  if (bytes < 1) return nullptr;
  qx_tbitmap* c = qx_bitmap_create(source->name, bytes, 1, 8);
  // The conversion below writes straight into this buffer, so the size must match the computed
  // byte count exactly before it runs.
  if (!c || !c->picture || c->size != bytes) {
    qx_bitmap_free(c);
    return nullptr;
  }
  qx_bitmap_converttoqxtc(source, c->picture, type);
  return c;
}

}  // namespace

// ---- Module ----

void qx_material3d_install() {}

// ---- Records ----

void* qx_material3d_getparentclass(qx_tmaterial3d* material) { return material ? material->owner : nullptr; }

// Stores the owner together with the callback that releaseowner will run on it when the material
// is freed, or when its array grows or is freed.
void qx_material3d_setparentclass(qx_tmaterial3d* material, void* owner, qx_tdestroycallback destroy) {
  if (!material) return;
  material->owner = owner;
  material->destroy = destroy;
}

qx_tmaterial3d* qx_material3d_new() { return newrecord(); }

qx_tmaterial3d* qx_material3d_create(const char* name) {
  qx_tbitmap* b = qx_bitmap_load(name);
  if (!b) return nullptr;
  // From here the bitmap is already loaded, so a failed record has to give it back before
  // returning. On success the record keeps it and qx_material3d_free releases it.
  qx_tmaterial3d* m = newrecord();
  if (!m) {
    qx_bitmap_free(b);
    return nullptr;
  }
  qx_material3d_checkbitmap(b);
  m->bitmap = b;
  return m;
}

void qx_material3d_free(qx_tmaterial3d* material) {
  if (!material) return;
  // Leaves the set first. The owner's callback then no longer sees a live record, and holds() no
  // longer names this material as the bitmap's holder when the bitmap is freed below.
  records().remove(material);
  releaseowner(*material);
  qx_bitmap_free(material->bitmap);
  qx_mem_dealloc(material, kSource, __LINE__);
}

// Lets qx_hold ask this module who holds a bitmap; holds() answers for records and for script
// array cells.
void qx_material3d_register() { qx_hold_addquery(holds); }

bool qx_material3d_isrecord(const qx_tmaterial3d* material) { return material && records().has(material); }

qx_tmaterial3d* qx_material3d_copy(qx_tmaterial3d* material) {
  if (!material) return nullptr;
  qx_tmaterial3d* m = newrecord();
  if (!m) return nullptr;
  *m = *material;
  // The struct assignment copied the owner too. It is cleared so that only the original runs the
  // destroy callback.
  m->owner = nullptr;
  m->destroy = nullptr;
  // Each record frees its own bitmap, so the copy needs a picture of its own. If that copy fails,
  // the material is still returned, without a bitmap.
  m->bitmap = material->bitmap ? qx_bitmap_copy(material->bitmap) : nullptr;
  return m;
}

// Reworks the bitmap in place: square first, by the longer side, then a power of two, then the
// form named by the settings. A 300 x 200 picture becomes 300 x 300 and then 256 x 256. A setting
// other than the four modes leaves the pixels as resized.
void qx_material3d_checkbitmap(qx_tbitmap* bitmap) {
  if (!bitmap) return;
  if (bitmap->sizex != bitmap->sizey) {
    const int32_t side = bitmap->sizex > bitmap->sizey ? bitmap->sizex : bitmap->sizey;
    qx_bitmap_changesize(bitmap, side, side);
  }
  const int32_t n = poweroftwo(bitmap->sizex);
  qx_bitmap_changesize(bitmap, n, n);
  // These are the codes the modes below produce. A bitmap that already has one is not crunched
  // again, which matters because saving calls this function on materials prepared earlier. The
  // size rules above still apply to it.
  if (bitmap->crunch >= 5 && bitmap->crunch <= 7) return;
  const char* mode = setting("importer_texturecompression");
  if (qx_str_cmpcase(mode, "rgb") == 0) {
    // Dropping to 24 bits loses the fourth channel, so it is done only when the picture has no
    // alpha in use.
    if (bitmap->bitpixel == 32 && !qx_bitmap_isalphapresent(bitmap)) qx_bitmap_convert(bitmap, 24);
    qx_bitmap_crunch(bitmap, 5);
  } else if (qx_str_cmpcase(mode, "paletted") == 0) {
    if (bitmap->bitpixel != 8) {
      // Only a value of 0 turns dithering off; any other value takes the branch below.
      if (qx_field_getnamedkeyint(qx_sys_getfield(), "morvatin_dithering", -1) == 0) {
        qx_bitmap_convert(bitmap, 8);
      } else {
        // The copy must be taken before the conversion, because dithering compares against the
        // full-colour picture. Without memory for it the plain 8-bit result stands.
        qx_tbitmap* full = qx_bitmap_copy(bitmap);
        qx_bitmap_convert(bitmap, 8);
        if (full) qx_bitmap_dither(bitmap, full);
        qx_bitmap_free(full);
      }
    }
    qx_bitmap_crunch(bitmap, 5);
  } else if (qx_str_cmpcase(mode, "qxtc") == 0) {
    qx_bitmap_crunch(bitmap, 6);
  } else if (qx_str_cmpcase(mode, "dct") == 0) {
    qx_bitmap_crunch(bitmap, 7);
  }
}

qx_tbitmap* qx_material3d_getbitmap(qx_tmaterial3d* material) { return material ? material->bitmap : nullptr; }

// A null bitmap is ignored, so this cannot clear the field. The caller's bitmap itself is resized
// and crunched, not a copy.
void qx_material3d_setbitmap(qx_tmaterial3d* material, qx_tbitmap* bitmap) {
  if (!material || !bitmap) return;
  material->bitmap = bitmap;
  qx_material3d_checkbitmap(bitmap);
}

int32_t qx_material3d_gethandle3dindex(qx_tmaterial3d* material) { return material ? material->handle3dindex : 0; }

void qx_material3d_sethandle3dindex(qx_tmaterial3d* material, int32_t index) {
  if (material) material->handle3dindex = index;
}

void* qx_material3d_gethandle3d(qx_tmaterial3d* material) { return material ? material->handle3d : nullptr; }

// A null handle is ignored, so a handle once set can be replaced here but not cleared.
void qx_material3d_sethandle3d(qx_tmaterial3d* material, void* handle) {
  if (material && handle) material->handle3d = handle;
}

// ---- MATE chunks ----

qx_tmaterial3d* qx_material3d_loadchunck(int32_t handle, int32_t limit, int32_t start) {
  // Reads VERS, LMND and PMAT inside an open MATE chunk. VERS and LMND are required, PMAT is
  // optional. After MATE is open, each way out must close it, and once the bitmap is loaded a
  // failure must also free it.
  if (qx_filechunck_openread(handle, limit, "MATE", start) < 0) {
    qx_winbox_printcolorconsol("qx_material3d_loadchunck() error: [MATE] not found!", kError);
    return nullptr;
  }
  qx_tmaterial3d* m = nullptr;
  qx_tbitmap* b = nullptr;
  int32_t after = 0;
  // Only the presence of VERS is required; its value is not read.
  if (qx_filechunck_openread(handle, limit, "VERS", 0) < 0) {
    qx_filechunck_close(handle);
    return nullptr;
  }
  qx_filechunck_close(handle);
  // The bitmap chunk is found, then read through the bitmap module from
  // where it starts; PMAT is looked for after it.
  if (qx_filechunck_openread(handle, limit, "LMND", 0) < 0) {
    qx_winbox_printcolorconsol("qx_material3d_loadchunck() error: [LMND] not found in [MATE]!", kError);
    qx_filechunck_close(handle);
    return nullptr;
  }
  const int32_t lmndstart = qx_filechunck_getcurrentstart(handle);
  // Closing yields the position from which PMAT is searched further down, so it must be kept
  // before the bitmap module moves through the file.
  after = qx_filechunck_close(handle);
  // With LMND closed, the current chunk is MATE again. Its body is taken to begin 8 bytes after
  // its start, and the bitmap loader gets an offset relative to that: MATE at 100 and LMND at 130
  // give 130 - 108 = 22.
  const int32_t matebody = qx_filechunck_getcurrentstart(handle) + 8;
  b = qx_bitmap_loadchunck(handle, limit, lmndstart - matebody);
  if (!b) {
    qx_winbox_printcolorconsol("qx_material3d_loadchunck() error: [LMND] not loaded in [MATE]!", kError);
    qx_filechunck_close(handle);
    return nullptr;
  }
  m = newrecord();
  if (!m) {
    qx_bitmap_free(b);
    qx_filechunck_close(handle);
    return nullptr;
  }
  m->bitmap = b;
  if (qx_filechunck_openread(handle, limit, "PMAT", after) < 0) {
    // Only a warning: the material is still returned, with these five fields at the zero they were
    // allocated with.
    qx_winbox_printcolorconsol("qx_material3d_loadchunck() warning: [PMAT] not found in [MATE]!", kError);
  } else {
    int32_t v[5] = {};
    for (int32_t& x : v) qx_filechunck_readint(handle, &x);
    // The order must match the one in which qx_material3d_savechunck writes the five values.
    m->animation = v[0], m->flags = v[1], m->animationspeed = v[2], m->blocksizex = v[3], m->blocksizey = v[4];
    qx_filechunck_close(handle);
  }
  qx_filechunck_close(handle);
  return m;
}

qx_tmaterial3d* qx_material3d_load(const char* name) {
  // The file size also serves as the limit for the chunk search, so a size of zero or less ends
  // the load before anything is opened.
  const int32_t size = qx_file_getsize(name);
  if (size <= 0) return nullptr;
  int32_t h = -1;
  qx_file_open(name, &h, 1);
  qx_tfileowner owned(h);
  if (qx_file_lasterror() != 0) return nullptr;
  qx_tmaterial3d* m = qx_material3d_loadchunck(h, size, 0);
  qx_file_close(h);
  return m;
}

// A null material still writes a MATE chunk, but an empty one, which the loader turns down for
// lack of VERS. The result is whatever closing MATE returns.
int32_t qx_material3d_savechunck(qx_tmaterial3d* material, int32_t handle) {
  qx_filechunck_openwrite(handle, "MATE");
  if (material) {
    qx_filechunck_openwrite(handle, "VERS");
    qx_filechunck_writeint(handle, QX_ENGINE_VERSION);
    qx_filechunck_close(handle);
    // Saving can therefore change the material's bitmap in memory, resizing or crunching it under
    // the current settings.
    qx_material3d_checkbitmap(material->bitmap);
    qx_bitmap_savechunck(material->bitmap, handle);
    qx_filechunck_openwrite(handle, "PMAT");
    for (int32_t v : {material->animation, material->flags, material->animationspeed, material->blocksizex,
                      material->blocksizey})
      qx_filechunck_writeint(handle, v);
    qx_filechunck_close(handle);
  }
  return qx_filechunck_close(handle);
}

int32_t qx_material3d_save(qx_tmaterial3d* material, const char* name) {
  return qx_filereplace_write("qx_material3d_save", name, [material](int32_t handle) {
    qx_material3d_savechunck(material, handle);
    return true;
  });
}

// ---- Renderer ----

void qx_material3d_render3dloadmaterial(int32_t count, qx_tmaterial3d* slots) {
  // Bit 0x40 sends materials to the driver instead of the built-in renderer. The list is set in
  // qx_render before the driver loads it; unloading runs the other way round, driver first. The
  // bit should have the same value for a load and its unload.
  if (qx_eng3d_state.flags & 0x40) {
    qx_render_setmateriallist(count, slots);
    qx_driver_render3dloadmaterial(count, slots);
  } else {
    qx_render_loadmaterials(count, slots);
  }
}

void qx_material3d_render3dunloadmaterial(int32_t count, qx_tmaterial3d* slots) {
  if (qx_eng3d_state.flags & 0x40) {
    qx_driver_render3dunloadmaterial(count, slots);
    qx_render_forgetmateriallist(slots);
  } else {
    qx_render_unloadmaterials(count, slots);
  }
}

// Returns a new bitmap that the caller frees, or null; the source is left as it is. A given bitmap
// wins over the material's own. The size limit follows from 23170 x 23170 x 4 = 2147395600, which
// still fits 32 signed bits, while 23171 does not.
qx_tbitmap* qx_material3d_generatetexture(qx_tmaterial3d* material, qx_tbitmap* bitmap, int32_t kind, int32_t size) {
  qx_tbitmap* source = bitmap ? bitmap : material ? material->bitmap : nullptr;
  // The largest picture, 32 bits a texel, must fit the record's 32-bit size.
  if (!source || size < 1 || size > 23170 || kind < 0 || kind > 8) return nullptr;
  qx_tbitmap* b = qx_bitmap_copy(source);
  if (!b) return nullptr;
  // Covers only an exit by unwinding: the ordinary returns below free b themselves or hand it to
  // the caller.
  qx_tonunwind drop([&] { qx_bitmap_free(b); });  // no request follows its last free
  // The copy may still be packed, and the conversions and resizing below work on plain pixels.
  if (qx_bitmap_unpack(b) != 0) {
    qx_bitmap_free(b);
    return nullptr;
  }
  switch (kind) {
    case 0:
      qx_bitmap_convert(b, 32);
      qx_bitmap_changesize(b, size, size);
      qx_bitmap_convert(b, 8);
      break;
    // These five share a 32-bit stage. Kind 6 is returned in that form; the others are finished
    // after the check below.
    case 1:
    case 2:
    case 6:
    case 7:
    case 8:
      qx_bitmap_convert(b, 32);
      qx_bitmap_changesize(b, size, size);
      break;
    case 3:
      qx_bitmap_changesize(b, size, size);
      qx_bitmap_convert(b, 16);
      break;
    case 4:
      qx_bitmap_changesize(b, size, size);
      qx_bitmap_converttoargb16(b);
      break;
    case 5:
      qx_bitmap_changesize(b, size, size);
      qx_bitmap_convert(b, 24);
      break;
  }
  // The depth expected right after the switch, not the final one: kind 7 is listed as 32 and drops
  // to 16 bits only later.
  const int32_t depth[9] = {8, 32, 32, 16, 16, 24, 32, 32, 32};
  // A step that could not be taken (no memory) leaves a picture of another
  // size or depth, which is no texture of the kind.
  if (b->sizex != size || b->sizey != size || b->bitpixel != depth[kind] || !b->picture) {
    qx_bitmap_free(b);
    return nullptr;
  }
  // For kind 7 the bytes must be rotated before the reduction, since the rotation works on
  // four-byte pixels.
  if (kind == 7 || kind == 8) rotatebytes(b);
  if (kind == 7) qx_bitmap_converttoargb16(b);
  if (kind == 1 || kind == 2) {
    // The compressed container replaces b, which is freed whether or not the container could be
    // made.
    qx_tbitmap* c = blockcontainer(b, kind == 1 ? 0 : 2);
    qx_bitmap_free(b);
    return c;
  }
  return b;
}

// ---- Material arrays ----

qx_tbitmap* qx_material3d_arraygetbitmap(int32_t count, qx_tmaterial3d* cells, int32_t index) {
  return cells && index >= 0 && index < count ? cells[index].bitmap : nullptr;
}

qx_tmaterial3d* qx_material3d_arraygetmaterial(int32_t count, qx_tmaterial3d* cells, int32_t index) {
  return cells && index >= 0 && index < count ? &cells[index] : nullptr;
}

int32_t qx_material3d_arraygetmaterialindex(int32_t count, qx_tmaterial3d* cells, qx_tmaterial3d* material) {
  return qx_array_getcellindex(count, cells, sizeof(qx_tmaterial3d), material);
}

// Appends a cell that points at the caller's bitmap, which is prepared in place. Owners of the
// existing cells are released first, even if the append then fails. The array may move, so
// pointers to earlier cells should not be kept across this call.
void qx_material3d_arrayinsert(int32_t* count, qx_tmaterial3d** cells, qx_tbitmap* bitmap) {
  if (!count || !cells) return;
  releaseowners(*count, *cells);
  auto* cell = static_cast<qx_tmaterial3d*>(
      qx_array_insertcellend(count, reinterpret_cast<void**>(cells), sizeof(qx_tmaterial3d), kSource, __LINE__));
  if (!cell) return;
  cell->nextframe = -1;
  qx_material3d_checkbitmap(bitmap);
  cell->bitmap = bitmap;
}

// Appends a cell whose bitmap record only describes the caller's picture memory. The palette is
// copied but the picture is not, so that memory must outlive the cell.
void qx_material3d_arrayinsertreference(int32_t* count, qx_tmaterial3d** cells, const char* name,
                                        const uint8_t* palette, uint8_t* picture) {
  if (!count || !cells) return;
  releaseowners(*count, *cells);
  auto* b = static_cast<qx_tbitmap*>(qx_mem_clearalloc(sizeof(qx_tbitmap), kSource, __LINE__));
  auto* block = static_cast<uint8_t*>(qx_mem_clearalloc(QX_BITMAP_PALETTESIZE, kSource, __LINE__));
  // The cell is requested last, once both blocks exist, so running out of memory for them leaves
  // the array's count unchanged.
  auto* cell = b && block ? static_cast<qx_tmaterial3d*>(qx_array_insertcellend(
                                count, reinterpret_cast<void**>(cells), sizeof(qx_tmaterial3d), kSource, __LINE__))
                          : nullptr;
  if (!cell) {
    qx_mem_dealloc(block, kSource, __LINE__);
    qx_mem_dealloc(b, kSource, __LINE__);
    return;
  }
  // Not a live bitmap (qx_bitmap_find): an owner it were handed to would
  // free the picture it only points at.
  qx_str_copy(b->name, name);
  // The picture is taken to be 256 x 128 at 16 bits: 256 x 128 x 2 = 65536 bytes.
  b->sizex = 256, b->sizey = 128, b->bitpixel = 16, b->crunch = 0, b->size = 65536;
  // Copies 1024 bytes from the caller; without a palette the block stays zeroed.
  if (palette) std::memcpy(block, palette, 1024);
  b->palette = block;
  b->picture = picture;
  qx_bitmap_updatepalette(b);
  cell->nextframe = -1;
  cell->bitmap = b;
}

// Frees the cells but makes no call to free the bitmaps they point at. Arrays filled by
// qx_material3d_arrayinsertreference go through the next function instead.
void qx_material3d_arrayfree(int32_t* count, qx_tmaterial3d** cells) {
  if (!count || !cells) return;
  releaseowners(*count, *cells);
  qx_array_free(count, reinterpret_cast<void**>(cells), kSource, __LINE__);
}

void qx_material3d_arrayfreereference(int32_t* count, qx_tmaterial3d** cells) {
  if (!count || !cells) return;
  releaseowners(*count, *cells);
  for (int32_t i = 0; *cells && i < *count; ++i) {
    qx_tbitmap* b = (*cells)[i].bitmap;
    if (!b) continue;
    // The palette and the record were allocated by the reference insert, so they are freed
    // directly. The picture belongs to the caller and is not touched.
    qx_mem_dealloc(b->palette, kSource, __LINE__);
    qx_mem_dealloc(b, kSource, __LINE__);
    (*cells)[i].bitmap = nullptr;
  }
  qx_array_free(count, reinterpret_cast<void**>(cells), kSource, __LINE__);
}

// ---- Script forms ----

namespace {

// The array the module holds for scripts at that address, with the count
// the script may use (no more than the cells there are); null otherwise.
qx_tmaterial3d* scriptarray(const void* cells, int32_t* count) {
  const auto* p = static_cast<const qx_tmaterial3d*>(cells);
  auto it = scriptarrays().find(p);
  if (it == scriptarrays().end()) return nullptr;
  // Lowers the script's count but never raises it: with 4 cells held, 10 becomes 4 and 2 stays 2.
  if (*count > it->second) *count = it->second;
  return const_cast<qx_tmaterial3d*>(it->first);
}

// Runs an array operation on a script's pair: a new array (count 0, no
// cells) or one the module holds with its own count; the pair written back
// is the array afterwards, which the module then holds.
template <class F>
void scriptupdate(int32_t* count, void** cells, F operation) {
  int32_t n = 0;
  qx_tmaterial3d* c = nullptr;
  if (*cells) {
    auto it = scriptarrays().find(static_cast<const qx_tmaterial3d*>(*cells));
    if (it == scriptarrays().end()) {
      qx_kestools_reporterror(QX_SOURCEFILE, __LINE__);
      return;
    }
    // The module's own count is used and the script's is ignored, so a wrong count from the script
    // cannot affect the operation.
    n = it->second;
    c = const_cast<qx_tmaterial3d*>(it->first);
    // Removed before the operation, which may move or free the array and leave this key stale. The
    // entry is made again afterwards from the resulting address, unless the array is gone.
    scriptarrays().erase(it);
  }
  operation(&n, &c);
  if (c) scriptarrays()[c] = n;
  *count = n;
  *cells = c;
}

}  // namespace

bool qx_material3d_islive(const void* address) {
  return records().has(address);
}

// Accepts a live record or the exact start of a cell in a held array, and returns null for other
// addresses. The value is only compared, not read through, until it has matched.
qx_tmaterial3d* qx_material3d_scriptargument(int32_t n) {
  uint32_t a = 0;
  qx_kes_getargumentvoid(n, &a);
  if (!a) return nullptr;
  const auto* p = static_cast<const qx_tmaterial3d*>(qx_from32(a));
  if (records().has(p)) return const_cast<qx_tmaterial3d*>(p);
  // A cell of an array held for scripts: the address of one of its cells.
  for (const auto& [cells, count] : scriptarrays()) {
    // With 3 cells of size S, offsets 0, S and 2S pass, while S / 2 and 3S do not. The subtraction
    // wraps for an address below the array, which the p >= cells test rules out.
    const auto offset = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(cells);
    if (p >= cells && offset < static_cast<uintptr_t>(count) * sizeof(qx_tmaterial3d) &&
        offset % sizeof(qx_tmaterial3d) == 0)
      return const_cast<qx_tmaterial3d*>(p);
  }
  return nullptr;
}

qx_addr32 qx_material3d_scriptarraygetbitmap(int32_t count, const void* cells, int32_t index) {
  qx_tmaterial3d* c = scriptarray(cells, &count);
  qx_tbitmap* b = qx_material3d_arraygetbitmap(count, c, index);
  // Scripts carry 32-bit addresses, so a bitmap outside that range is reported as 0, like a
  // missing one.
  return b && qx_is32(b) ? qx_to32(b) : 0;
}

qx_addr32 qx_material3d_scriptarraygetmaterial(int32_t count, const void* cells, int32_t index) {
  qx_tmaterial3d* c = scriptarray(cells, &count);
  qx_tmaterial3d* m = qx_material3d_arraygetmaterial(count, c, index);
  return m ? qx_to32(m) : 0;
}

int32_t qx_material3d_scriptarraygetmaterialindex(int32_t count, const void* cells, qx_tmaterial3d* material) {
  qx_tmaterial3d* c = scriptarray(cells, &count);
  return qx_material3d_arraygetmaterialindex(count, c, material);
}

void qx_material3d_scriptarrayinsert(int32_t* count, void** cells, qx_tbitmap* bitmap) {
  scriptupdate(count, cells, [&](int32_t* n, qx_tmaterial3d** c) { qx_material3d_arrayinsert(n, c, bitmap); });
}

// The script's picture memory is referenced, not copied, and has to stay valid while the array
// uses it.
void qx_material3d_scriptarrayinsertreference(int32_t* count, void** cells, const char* name, const uint8_t* palette,
                                              uint8_t* picture) {
  scriptupdate(count, cells,
               [&](int32_t* n, qx_tmaterial3d** c) { qx_material3d_arrayinsertreference(n, c, name, palette, picture); });
}

void qx_material3d_scriptarrayfree(int32_t* count, void** cells) {
  scriptupdate(count, cells, [](int32_t* n, qx_tmaterial3d** c) { qx_material3d_arrayfree(n, c); });
}

void qx_material3d_scriptarrayfreereference(int32_t* count, void** cells) {
  scriptupdate(count, cells, [](int32_t* n, qx_tmaterial3d** c) { qx_material3d_arrayfreereference(n, c); });
}

namespace {
// Accepts a held array or a single live record. A record counts as a list of one, so a larger
// count is cut to 1.
qx_tmaterial3d* scriptlist(int32_t* count, const void* slots) {
  if (qx_tmaterial3d* c = scriptarray(slots, count)) return c;
  const auto* p = static_cast<const qx_tmaterial3d*>(slots);
  if (p && records().has(p)) {
    if (*count > 1) *count = 1;
    return const_cast<qx_tmaterial3d*>(p);
  }
  return nullptr;
}
}  // namespace

namespace {
// Runs the hand-over on a list a script may name, else reports it.
void scripthandover(int32_t count, const void* slots, void (*handover)(int32_t, qx_tmaterial3d*)) {
  // The count is passed by address so that it is already cut to the real length when the hand-over
  // runs.
  qx_tmaterial3d* c = scriptlist(&count, slots);
  if (!c) {
    qx_kestools_reporterror(QX_SOURCEFILE, __LINE__);
    return;
  }
  handover(count, c);
}
}  // namespace

void qx_material3d_scriptrender3dloadmaterial(int32_t count, const void* slots) {
  scripthandover(count, slots, &qx_material3d_render3dloadmaterial);
}

void qx_material3d_scriptrender3dunloadmaterial(int32_t count, const void* slots) {
  scripthandover(count, slots, &qx_material3d_render3dunloadmaterial);
}

void qx_material3d_scriptsethandle3d(qx_tmaterial3d* material, void* handle) {
  // Scripts may set a handle only while the driver path is chosen, the same bit the load and
  // unload functions test.
  if (!(qx_eng3d_state.flags & 0x40)) {
    qx_kestools_reporterror(QX_SOURCEFILE, __LINE__);
    return;
  }
  qx_material3d_sethandle3d(material, handle);
}

qx_tbitmap* qx_material3d_scriptgeneratetexture(qx_tmaterial3d* material, qx_tbitmap* bitmap, int32_t kind,
                                                int32_t size) {
  if (!material && !bitmap) {
    qx_kestools_reporterror(QX_SOURCEFILE, __LINE__);
    return nullptr;
  }
  return qx_material3d_generatetexture(material, bitmap, kind, size);
}

int32_t qx_material3d_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_MATERIAL3D_GFUNCS);
  return 0;
}
