#include "qx_stringarray.h"
#include "qx_liveset.h"
#include "qx_lowmem.h"
#include "qx_kesbind.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "qx_file.h"
#include "qx_filereplace.h"
#include "qx_filechunck.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_unwind.h"
#include "qx_winbox.h"

constexpr char kSource[] = QX_SOURCE(qx_stringarray);

namespace {

constexpr int32_t krecord = 32;            // bytes of a TEXT record, current layout
constexpr int32_t koldrecord = 20;         // bytes of a TEXT record, layout of 5973 and before
constexpr int32_t kmaxtexts = 64 << 20;    // largest texts buffer a file may announce
constexpr int32_t kmessagecolour = 0x8000; // dark red (128, 0, 0) in RGB565

bool valid(const qx_tstringarray* a, int32_t i) { return a && i >= 0 && i < a->count; }

const char* textat(const qx_tstringarray* a, int32_t i) { return a->texts + a->entries[i].textoffset; }

constexpr int32_t kentrybits = 26;  // of an index slot: the entry; the bits above hold a tag of its CRC
constexpr int32_t kentrymask = (1 << kentrybits) - 1;
constexpr int32_t kmaxentries = kentrymask;  // more would not fit a slot (nor a 3 GiB arena)

bool growentries(qx_tstringarray* a, int32_t count) {
  if (count <= a->capacity) return true;
  if (count > kmaxentries) return false;
  // By half again each time, so that appending stays linear however long
  // the array gets (a class's operand names, one per operand).
  int64_t grown = static_cast<int64_t>(a->capacity) + a->capacity / 2;
  if (grown > INT32_MAX / static_cast<int64_t>(sizeof(qx_tstringarrayentry))) grown = count;
  int32_t capacity = static_cast<int32_t>((count > grown ? count : grown) | 31);
  if (capacity > kmaxentries) capacity = kmaxentries;
  void* p = qx_mem_realloc(a->entries, static_cast<uint32_t>(capacity) * sizeof(qx_tstringarrayentry), kSource, __LINE__);
  if (!p) return false;
  a->entries = static_cast<qx_tstringarrayentry*>(p);
  a->capacity = capacity;
  return true;
}

bool growtexts(qx_tstringarray* a, int32_t size) {
  if (size <= a->textcapacity) return true;
  int64_t grown = static_cast<int64_t>(a->textcapacity) + a->textcapacity / 2;
  int32_t capacity = static_cast<int32_t>((size > grown ? size : grown) | 31);
  void* p = qx_mem_realloc(a->texts, static_cast<uint32_t>(capacity), kSource, __LINE__);
  if (!p) return false;
  a->texts = static_cast<char*>(p);
  a->textcapacity = capacity;
  return true;
}

// ---- The lookup index ----
// Linear probing from a slot picked by the CRC's bits mixed; at most three
// quarters of the slots in use, so that a probe always ends at an empty one
// and the table stays small enough to stay in the cache. A slot
// holds the head entry of a duplicate chain with five bits of its text's
// CRC above it (-1 when empty), so that a probe passes most other texts
// without reading their entries.

int32_t slotof(int32_t entry, uint32_t crc) { return static_cast<int32_t>((crc >> 27) << kentrybits) | entry; }
int32_t entryof(int32_t slot) { return slot & kentrymask; }

uint32_t homeslot(uint32_t crc, int32_t size) {
  return ((crc ^ (crc >> 15)) * 0x9E3779B1u) & static_cast<uint32_t>(size - 1);
}

// The slot of the text's chain head, or the empty slot where it would go.
uint32_t findslot(const qx_tstringarray* a, const char* text, uint32_t crc) {
  const uint32_t mask = static_cast<uint32_t>(a->indexsize - 1);
  const int32_t tag = slotof(0, crc);
  for (uint32_t s = homeslot(crc, a->indexsize);; s = (s + 1) & mask) {
    const int32_t slot = a->index[s];
    if (slot < 0) return s;
    if ((slot & ~kentrymask) != tag) continue;
    const int32_t e = entryof(slot);
    if (a->entries[e].crc == crc && qx_str_cmpcase(textat(a, e), text) == 0) return s;
  }
}

// Puts the chain head of entry i into the index unless its text is there.
void indexput(qx_tstringarray* a, int32_t i) {
  uint32_t s = findslot(a, textat(a, i), a->entries[i].crc);
  if (a->index[s] >= 0) return;
  while (a->entries[i].prevdup >= 0) i = a->entries[i].prevdup;
  a->index[s] = slotof(i, a->entries[i].crc);
  a->indexcount++;
}

// Room for count texts: a fresh table twice as large when more than three
// quarters would be in use, filled again from the old one.
bool indexreserve(qx_tstringarray* a, int32_t count) {
  if (static_cast<int64_t>(count) * 4 <= static_cast<int64_t>(a->indexsize) * 3) return true;
  int64_t size = a->indexsize ? a->indexsize : 64;
  while (size * 3 < static_cast<int64_t>(count) * 4) size *= 2;
  if (size > (1 << 28)) return false;
  auto* fresh = static_cast<int32_t*>(qx_mem_alloc(static_cast<uint32_t>(size) * 4, kSource, __LINE__));
  if (!fresh) return false;
  std::fill(fresh, fresh + size, -1);
  int32_t* old = a->index;
  int32_t oldsize = a->indexsize;
  a->index = fresh;
  a->indexsize = static_cast<int32_t>(size);
  a->indexcount = 0;
  for (int32_t s = 0; s < oldsize; ++s)
    if (old[s] >= 0) indexput(a, entryof(old[s]));
  if (old) qx_mem_dealloc(old, kSource, __LINE__);
  return true;
}

// Empties a slot, moving later entries of the probe run back into the gap.
void indexerase(qx_tstringarray* a, uint32_t hole) {
  const uint32_t mask = static_cast<uint32_t>(a->indexsize - 1);
  for (uint32_t j = (hole + 1) & mask; a->index[j] >= 0; j = (j + 1) & mask) {
    uint32_t home = homeslot(a->entries[entryof(a->index[j])].crc, a->indexsize);
    if (((j - home) & mask) >= ((j - hole) & mask)) {
      a->index[hole] = a->index[j];
      hole = j;
    }
  }
  a->index[hole] = -1;
  a->indexcount--;
}

// Fills the index from scratch; for texts equal ignoring case held by
// separate chains (a file may have them), the first in bucket order wins,
// as a walk of the buckets would find it.
bool buildindex(qx_tstringarray* a) {
  if (a->index) std::fill(a->index, a->index + a->indexsize, -1);
  a->indexcount = 0;
  if (!indexreserve(a, a->count)) return false;
  for (int32_t b = 0; b < 1024; ++b)
    for (int32_t k = a->buckets[b]; k >= 0; k = a->entries[k].nextbucket) indexput(a, k);
  return true;
}

// The head of the duplicate chain whose text equals the text ignoring case, or -1.
int32_t lookup(const qx_tstringarray* a, const char* text, uint32_t crc) {
  if (!a->indexsize) return -1;
  const int32_t slot = a->index[findslot(a, text, crc)];
  return slot < 0 ? -1 : entryof(slot);
}

// Entry i is leaving its duplicate chain: when it heads the indexed chain,
// the next holder takes over, or, for the last one, the text leaves the
// index (to a chain of an equal text elsewhere in its bucket, if any).
void indexleave(qx_tstringarray* a, int32_t i) {
  if (!a->indexsize) return;
  const qx_tstringarrayentry& e = a->entries[i];
  uint32_t s = findslot(a, textat(a, i), e.crc);
  if (a->index[s] < 0 || entryof(a->index[s]) != i) return;
  if (e.nextdup >= 0) {
    a->index[s] = slotof(e.nextdup, e.crc);
    return;
  }
  indexerase(a, s);
  for (int32_t k = a->buckets[e.crc & 1023]; k >= 0; k = a->entries[k].nextbucket)
    if (k != i && a->entries[k].crc == e.crc && qx_str_cmpcase(textat(a, k), textat(a, i)) == 0) {
      indexput(a, k);
      return;
    }
}

// Links an entry into its bucket right after the head (or as the head).
void linkbucket(qx_tstringarray* a, int32_t i) {
  qx_tstringarrayentry& e = a->entries[i];
  int32_t& head = a->buckets[e.crc & 1023];
  if (head < 0) {
    head = i;
    e.prevbucket = e.nextbucket = -1;
    return;
  }
  qx_tstringarrayentry& h = a->entries[head];
  e.prevbucket = head;
  e.nextbucket = h.nextbucket;
  if (h.nextbucket >= 0) a->entries[h.nextbucket].prevbucket = i;
  h.nextbucket = i;
}

// Gives the entry a stored copy of the text at the end of the texts buffer.
bool storetext(qx_tstringarray* a, int32_t i, const char* text) {
  int32_t n = qx_str_getsize(text) + 1;
  if (!growtexts(a, a->textsize + n)) return false;
  std::memcpy(a->texts + a->textsize, text, static_cast<size_t>(n - 1));
  a->texts[a->textsize + n - 1] = 0;
  a->entries[i].textoffset = a->textsize;
  a->textsize += n;
  return true;
}

// Makes entry i follow entry first in its duplicate chain, sharing its text.
void joinchain(qx_tstringarray* a, int32_t i, int32_t first) {
  qx_tstringarrayentry& e = a->entries[i];
  qx_tstringarrayentry& f = a->entries[first];
  e.textoffset = f.textoffset;
  e.prevdup = first;
  e.nextdup = f.nextdup;
  if (f.nextdup >= 0) a->entries[f.nextdup].prevdup = i;
  f.nextdup = i;
}

// Takes an entry out of its duplicate chain and its bucket; the last holder
// of a text removes the text and moves the later texts down.
void unlink(qx_tstringarray* a, int32_t i) {
  indexleave(a, i);
  qx_tstringarrayentry& e = a->entries[i];
  bool shared = e.prevdup >= 0 || e.nextdup >= 0;
  if (e.prevdup >= 0) a->entries[e.prevdup].nextdup = e.nextdup;
  if (e.nextdup >= 0) a->entries[e.nextdup].prevdup = e.prevdup;
  if (e.prevbucket >= 0) a->entries[e.prevbucket].nextbucket = e.nextbucket;
  else if (a->buckets[e.crc & 1023] == i) a->buckets[e.crc & 1023] = e.nextbucket;
  if (e.nextbucket >= 0) a->entries[e.nextbucket].prevbucket = e.prevbucket;
  e.prevdup = e.nextdup = e.prevbucket = e.nextbucket = -1;
  if (shared) return;
  int32_t offset = e.textoffset;
  int32_t n = qx_str_getsize(a->texts + offset) + 1;
  std::memmove(a->texts + offset, a->texts + offset + n, static_cast<size_t>(a->textsize - offset - n));
  a->textsize -= n;
  for (int32_t k = 0; k < a->count; ++k)
    if (a->entries[k].textoffset > offset) a->entries[k].textoffset -= n;
}

void emptyrecord(qx_tstringarray* a) {
  for (int32_t& b : a->buckets) b = -1;
}

// Checks what a file may have got wrong before any lookup follows it: text
// offsets at the start of a text inside the buffer with a terminator behind
// them, links inside the table, duplicate chains that are proper lists, and
// each stored text held by exactly one chain. Deleting the last holder of a
// text removes its bytes and moves every later offset down, so a text that
// two chains share, or an offset into the middle of a text, would leave
// entries pointing outside the buffer.
bool consistent(qx_tstringarray* a, uint8_t* seen) {
  if (a->textsize > 0 && a->texts[a->textsize - 1] != 0) return false;
  for (int32_t i = 0; i < a->count; ++i) {
    const qx_tstringarrayentry& e = a->entries[i];
    if (e.textoffset < 0 || e.textoffset >= a->textsize) return false;
    if (e.textoffset > 0 && a->texts[e.textoffset - 1] != 0) return false;
    for (int32_t link : {e.prevdup, e.nextdup, e.prevbucket, e.nextbucket})
      if (link < -1 || link >= a->count) return false;
  }
  auto* heads = static_cast<int32_t*>(qx_mem_alloc(static_cast<uint32_t>(a->count) * 4 + 4, kSource, __LINE__));
  if (!heads) return false;
  int32_t nbheads = 0;
  bool ok = true;
  std::memset(seen, 0, static_cast<size_t>(a->count));
  for (int32_t i = 0; ok && i < a->count; ++i) {
    if (a->entries[i].prevdup >= 0) continue;
    heads[nbheads++] = a->entries[i].textoffset;
    for (int32_t k = i, prev = -1; ok && k >= 0; prev = k, k = a->entries[k].nextdup) {
      ok = !seen[k] && a->entries[k].prevdup == prev && a->entries[k].textoffset == a->entries[i].textoffset;
      seen[k] = 1;
    }
  }
  for (int32_t i = 0; ok && i < a->count; ++i) ok = seen[i] != 0;
  std::sort(heads, heads + nbheads);
  for (int32_t i = 1; ok && i < nbheads; ++i) ok = heads[i] != heads[i - 1];
  qx_mem_dealloc(heads, kSource, __LINE__);
  return ok;
}

// True when every entry sits once in the bucket chain its (correct) CRC names.
bool bucketsok(qx_tstringarray* a, uint8_t* seen) {
  std::memset(seen, 0, static_cast<size_t>(a->count));
  int32_t found = 0;
  for (int32_t b = 0; b < 1024; ++b) {
    if (a->buckets[b] < -1 || a->buckets[b] >= a->count) return false;
    for (int32_t k = a->buckets[b], prev = -1; k >= 0; prev = k, k = a->entries[k].nextbucket) {
      const qx_tstringarrayentry& e = a->entries[k];
      if (seen[k] || e.prevbucket != prev || (e.crc & 1023) != static_cast<uint32_t>(b) ||
          e.crc != qx_str_getcrccase(textat(a, k)))
        return false;
      seen[k] = 1;
      ++found;
    }
  }
  return found == a->count;
}

void rebuildbuckets(qx_tstringarray* a) {
  emptyrecord(a);
  for (int32_t i = 0; i < a->count; ++i) {
    a->entries[i].crc = qx_str_getcrccase(textat(a, i));
    linkbucket(a, i);
  }
}

// Finds a sub-chunk of the open SARR and returns its payload size, or -1.
int32_t opensub(int32_t handle, int32_t limit, const char* tag) {
  int32_t start = qx_filechunck_openread(handle, limit, tag, 0);
  if (start < 0) return -1;
  return qx_filechunck_getcurrentend(handle) - start - 8;
}

// Reads the sub-chunks into a fresh array; false when they are inconsistent.
bool readsarr(qx_tstringarray* a, int32_t handle, int32_t limit) {
  int32_t version = 0;
  int32_t payload = opensub(handle, limit, "VERS");
  if (payload >= 0) {
    if (payload >= 4) qx_filechunck_readint(handle, &version);
    qx_filechunck_close(handle);
  }
  bool old = version <= 5973;
  payload = opensub(handle, limit, "NAME");
  if (payload >= 0) {
    if (payload >= 512) qx_filechunck_readstring(handle, a->name);
    a->name[511] = 0;
    qx_filechunck_close(handle);
  }
  payload = opensub(handle, limit, "TEXT");
  bool ok = true;
  if (payload >= 0) {
    int32_t n = 0;
    int32_t width = old ? koldrecord : krecord;
    ok = payload >= 4 && qx_filechunck_readint(handle, &n) == 4 && n >= 0 && n <= (payload - 4) / width &&
         growentries(a, n);
    for (int32_t i = 0; ok && i < n; ++i) {
      int32_t f[8] = {};
      ok = qx_filechunck_read(handle, f, width) == width;
      qx_tstringarrayentry& e = a->entries[i];
      std::memset(&e, 0, sizeof e);
      if (old) {
        e = {f[0], f[1], f[2], 0, -1, -1, nullptr, f[3], f[4]};
      } else {
        e = {f[0], f[1], f[2], static_cast<uint32_t>(f[3]), f[4], f[5], nullptr, f[6], f[7]};
      }
    }
    if (ok) a->count = n;
    qx_filechunck_close(handle);
  }
  payload = opensub(handle, limit, "TBUF");
  if (payload >= 0 && !ok) {
    qx_filechunck_close(handle);
  } else if (payload >= 0) {
    if (!old) {
      ok = growtexts(a, payload) && qx_filechunck_read(handle, a->texts, payload) == payload;
      if (ok) a->textsize = payload;
    } else {
      int32_t size = 0;
      ok = payload >= 4 && qx_filechunck_readint(handle, &size) == 4 && size >= 0 && size <= kmaxtexts &&
           growtexts(a, size) && qx_filechunck_readdata(handle, payload - 4, size, a->texts, 5) == 0;
      if (ok) a->textsize = size;
    }
    qx_filechunck_close(handle);
  }
  payload = opensub(handle, limit, "HCRC");
  if (payload >= 0) {
    if (payload >= 4096)
      for (int32_t& b : a->buckets) qx_filechunck_readint(handle, &b);
    qx_filechunck_close(handle);
  }
  if (!ok) return false;
  qx_townedblock<uint8_t> seen(
      static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(a->count) + 1, kSource, __LINE__)));
  if (!seen) return false;
  ok = consistent(a, seen.get());
  if (ok && (old || !bucketsok(a, seen.get()))) rebuildbuckets(a);
  seen.reset();
  return ok && buildindex(a);
}

// Appends an entry of the text, whose CRC is crc and whose duplicate chain
// starts at found (-1: a text the array does not hold yet); its index, or -1
// when memory runs out.
int32_t append(qx_tstringarray* array, const char* text, uint32_t crc, int32_t found) {
  if (!growentries(array, array->count + 1)) return -1;
  if (found < 0 && !indexreserve(array, array->indexcount + 1)) return -1;
  int32_t i = array->count;
  std::memset(&array->entries[i], 0, sizeof(qx_tstringarrayentry));
  array->entries[i].prevdup = array->entries[i].nextdup = -1;
  if (found < 0) {
    if (!storetext(array, i, text)) return -1;
  } else {
    joinchain(array, i, found);
  }
  array->count++;
  array->entries[i].crc = crc;
  linkbucket(array, i);
  if (found < 0) indexput(array, i);
  return i;
}

}  // namespace

namespace {
// The arrays made and not freed (qx_stringarray_find).
QX_LIVESET(live, "qx_stringarray")
}  // namespace

qx_tstringarray* qx_stringarray_new() {
  auto* a = static_cast<qx_tstringarray*>(qx_mem_clearalloc(sizeof(qx_tstringarray), kSource, __LINE__));
  if (a && !live().add(a)) {
    qx_mem_dealloc(a, kSource, __LINE__);
    qx_lowmem_noteshortage();
    return nullptr;
  }
  if (a) emptyrecord(a);
  return a;
}

qx_tstringarray* qx_stringarray_find(const void* address) {
  return live().has(address) ? static_cast<qx_tstringarray*>(const_cast<void*>(address)) : nullptr;
}

void qx_stringarray_free(qx_tstringarray* array) {
  if (!array) return;
  if (array->owner && array->destroy) array->destroy(array->owner);
  if (array->entries) qx_mem_dealloc(array->entries, kSource, __LINE__);
  if (array->texts) qx_mem_dealloc(array->texts, kSource, __LINE__);
  if (array->index) qx_mem_dealloc(array->index, kSource, __LINE__);
  live().remove(array);
  qx_mem_dealloc(array, kSource, __LINE__);
}

qx_tstringarray* qx_stringarray_copy(qx_tstringarray* array) {
  if (!array) return nullptr;
  qx_tstringarray* c = qx_stringarray_new();
  if (!c) return nullptr;
  std::memcpy(c->name, array->name, sizeof c->name);
  std::memcpy(c->buckets, array->buckets, sizeof c->buckets);
  if (!growentries(c, array->count) || !growtexts(c, array->textsize)) {
    qx_stringarray_free(c);
    return nullptr;
  }
  if (array->count)
    std::memcpy(c->entries, array->entries, static_cast<size_t>(array->count) * sizeof(qx_tstringarrayentry));
  if (array->textsize) std::memcpy(c->texts, array->texts, static_cast<size_t>(array->textsize));
  c->count = array->count;
  c->textsize = array->textsize;
  if (!buildindex(c)) {
    qx_stringarray_free(c);
    return nullptr;
  }
  return c;
}

char* qx_stringarray_getname(qx_tstringarray* array) { return array ? array->name : nullptr; }

void qx_stringarray_setname(qx_tstringarray* array, const char* name) {
  if (array) qx_str_copy(array->name, name);
}

void* qx_stringarray_getparentclass(qx_tstringarray* array) { return array ? array->owner : nullptr; }

void qx_stringarray_setparentclass(qx_tstringarray* array, void* owner, qx_tdestroycallback destroy) {
  if (!array) return;
  array->owner = owner;
  array->destroy = destroy;
}

int32_t qx_stringarray_insertstring(qx_tstringarray* array, const char* text) {
  if (!array || !text || !text[0]) return -1;
  uint32_t crc = qx_str_getcrccase(text);
  return append(array, text, crc, lookup(array, text, crc));
}

qx_tstringarray* qx_stringarray_copyentries(qx_tstringarray* from, const int32_t* keep, int32_t count,
                                            const char* const* rename) {
  if (!from || count < 0 || (!keep && count > from->count) || from->textsize > INT32_MAX / 4) return nullptr;
  qx_tstringarray* to = qx_stringarray_new();
  if (!to) return nullptr;
  // Room for what the array it copies holds, taken at once rather than
  // grown and indexed again step by step; a longer renamed text still fits.
  qx_stringarray_reserve(to, count, from->textsize);
  // Entries of one chain in from share one stored text, so they share one
  // chain in the copy too: its head is looked up once, for the first of them
  // copied, and kept by the text's offset in from.
  auto* copyhead = static_cast<int32_t*>(
      qx_mem_alloc(static_cast<uint32_t>(from->textsize) * 4 + 4, kSource, __LINE__));
  if (!copyhead) {
    qx_stringarray_free(to);
    return nullptr;
  }
  std::fill(copyhead, copyhead + from->textsize, -1);
  for (int32_t j = 0; j < count; ++j) {
    const int32_t k = keep ? keep[j] : j;
    if (!valid(from, k)) break;
    const char* renamed = rename ? rename[k] : nullptr;
    int32_t e;
    if (renamed && renamed[0]) {
      const uint32_t crc = qx_str_getcrccase(renamed);
      e = append(to, renamed, crc, lookup(to, renamed, crc));
    } else {
      const char* text = textat(from, k);
      const uint32_t crc = from->entries[k].crc;
      int32_t& known = copyhead[from->entries[k].textoffset];
      const int32_t found = known >= 0 ? known : lookup(to, text, crc);
      e = append(to, text, crc, found);
      if (e >= 0) known = found >= 0 ? found : e;
    }
    if (e < 0) break;
    const qx_tstringarrayentry& f = from->entries[k];
    to->entries[e].userpointer = f.userpointer;
    to->entries[e].uservalue = f.uservalue;
    to->entries[e].userid = f.userid;
  }
  qx_mem_dealloc(copyhead, kSource, __LINE__);
  if (to->count == count) return to;
  qx_stringarray_free(to);
  return nullptr;
}

bool qx_stringarray_reserve(qx_tstringarray* array, int32_t count, int32_t textbytes) {
  if (!array || count < 0 || textbytes < 0) return false;
  return growentries(array, count) && growtexts(array, textbytes) && indexreserve(array, count);
}

void qx_stringarray_replacestring(qx_tstringarray* array, int32_t index, const char* text) {
  if (!valid(array, index) || !text || !text[0]) return;
  // The new text is copied first: it may lie in this array's own buffer.
  char copy[512];
  qx_str_copy(copy, text);
  unlink(array, index);
  uint32_t crc = qx_str_getcrccase(copy);
  int32_t found = -1;
  for (int32_t k = 0; k < array->count && found < 0; ++k)
    if (k != index && array->entries[k].crc == crc && qx_str_cmpcase(textat(array, k), copy) == 0) found = k;
  qx_tstringarrayentry& e = array->entries[index];
  std::memset(&e, 0, sizeof e);
  e.prevdup = e.nextdup = -1;
  if (found < 0) {
    if (!indexreserve(array, array->indexcount + 1) || !storetext(array, index, copy)) {
      // Without room for the text the entry cannot stay: it goes.
      e.textoffset = 0;
      qx_stringarray_deletestring(array, index);
      return;
    }
  } else {
    joinchain(array, index, found);
  }
  array->entries[index].crc = crc;
  linkbucket(array, index);
  if (found < 0) indexput(array, index);
}

void qx_stringarray_deletestring(qx_tstringarray* array, int32_t index) {
  if (!valid(array, index)) return;
  qx_tstringarrayentry& gone = array->entries[index];
  if (gone.prevdup >= 0 || gone.nextdup >= 0 || gone.prevbucket >= 0 || gone.nextbucket >= 0 ||
      array->buckets[gone.crc & 1023] == index)
    unlink(array, index);
  auto lower = [index](int32_t& link) {
    if (link > index) --link;
  };
  for (int32_t k = 0; k < array->count; ++k) {
    qx_tstringarrayentry& e = array->entries[k];
    lower(e.prevdup);
    lower(e.nextdup);
    lower(e.prevbucket);
    lower(e.nextbucket);
  }
  for (int32_t& b : array->buckets) lower(b);
  for (int32_t s = 0; s < array->indexsize; ++s)
    if (array->index[s] >= 0 && entryof(array->index[s]) > index) --array->index[s];
  std::memmove(&array->entries[index], &array->entries[index + 1],
               static_cast<size_t>(array->count - index - 1) * sizeof(qx_tstringarrayentry));
  array->count--;
}

int32_t qx_stringarray_getnbstring(qx_tstringarray* array) { return array ? array->count : 0; }

int32_t qx_stringarray_getstringindex(qx_tstringarray* array, const char* text) {
  // An empty array answers before the text is hashed.
  if (!array || !text || array->count == 0) return -1;
  return lookup(array, text, qx_str_getcrccase(text));
}

int32_t qx_stringarray_getstringindexcrc(qx_tstringarray* array, const char* text, uint32_t crc) {
  if (!array || !text || array->count == 0) return -1;
  return lookup(array, text, crc);
}

int32_t qx_stringarray_getnextstringindex(qx_tstringarray* array, int32_t index) {
  return valid(array, index) ? array->entries[index].nextdup : -1;
}

char* qx_stringarray_getstring(qx_tstringarray* array, int32_t index) {
  return valid(array, index) ? array->texts + array->entries[index].textoffset : nullptr;
}

int32_t qx_stringarray_getuservalue(qx_tstringarray* array, int32_t index) {
  return valid(array, index) ? array->entries[index].uservalue : 0;
}

int32_t qx_stringarray_setuservalue(qx_tstringarray* array, int32_t index, int32_t value) {
  if (!valid(array, index)) return 0;
  return array->entries[index].uservalue = value;
}

int32_t qx_stringarray_getuserid(qx_tstringarray* array, int32_t index) {
  return valid(array, index) ? array->entries[index].userid : 0;
}

int32_t qx_stringarray_setuserid(qx_tstringarray* array, int32_t index, int32_t id) {
  if (!valid(array, index)) return 0;
  return array->entries[index].userid = id;
}

void* qx_stringarray_getuserpointer(qx_tstringarray* array, int32_t index) {
  return valid(array, index) ? array->entries[index].userpointer : nullptr;
}

void* qx_stringarray_setuserpointer(qx_tstringarray* array, int32_t index, void* pointer) {
  if (!valid(array, index)) return nullptr;
  return array->entries[index].userpointer = pointer;
}

qx_tstringarray* qx_stringarray_loadchunck(int32_t handle, int32_t limit, int32_t position) {
  if (qx_filechunck_openread(handle, limit, "SARR", position) < 0) {
    qx_winbox_printcolorconsol("qx_stringarray_loadchunck() error: [SARR] not found!", kmessagecolour);
    return nullptr;
  }
  // A shortage that unwinds through the read takes the array and the
  // chunks it opened on the caller's handle with it; one the heap only
  // refused (a soft scope) fails the read whole as well.
  const int32_t open = qx_filechunck_getdepth(handle) - 1;
  const qx_tshortagewatch shortage;
  qx_tstringarray* a = qx_stringarray_new();
  qx_tonunwind drop([&] {
    qx_stringarray_free(a);
    qx_filechunck_closeto(handle, open);
  });
  bool ok = a && readsarr(a, handle, limit);
  qx_filechunck_close(handle);
  if (ok && !shortage.ranshort()) return a;
  if (!ok) qx_winbox_printcolorconsol("qx_stringarray_loadchunck() error: [SARR] damaged!", kmessagecolour);
  qx_stringarray_free(a);
  return nullptr;
}

void qx_stringarray_savechunck(qx_tstringarray* array, int32_t handle) {
  if (!array) {
    qx_filechunck_openwrite(handle, "OBJE");
    qx_filechunck_close(handle);
    return;
  }
  qx_filechunck_openwrite(handle, "SARR");
  qx_filechunck_openwrite(handle, "VERS");
  qx_filechunck_writeint(handle, QX_ENGINE_VERSION);
  qx_filechunck_close(handle);
  qx_filechunck_openwrite(handle, "NAME");
  qx_filechunck_writestring(handle, array->name);
  qx_filechunck_close(handle);
  qx_filechunck_openwrite(handle, "TEXT");
  qx_filechunck_writeint(handle, array->count);
  for (int32_t i = 0; i < array->count; ++i) {
    const qx_tstringarrayentry& e = array->entries[i];
    for (int32_t v : {e.textoffset, e.prevdup, e.nextdup, static_cast<int32_t>(e.crc), e.prevbucket, e.nextbucket,
                      e.uservalue, e.userid})
      qx_filechunck_writeint(handle, v);
  }
  qx_filechunck_close(handle);
  qx_filechunck_openwrite(handle, "TBUF");
  qx_filechunck_write(handle, array->texts, array->textsize);
  qx_filechunck_close(handle);
  qx_filechunck_openwrite(handle, "HCRC");
  for (int32_t b : array->buckets) qx_filechunck_writeint(handle, b);
  qx_filechunck_close(handle);
  qx_filechunck_close(handle);
}

qx_tstringarray* qx_stringarray_load(const char* path) {
  return qx_filechunck_loadfile(path, qx_stringarray_loadchunck);
}

int32_t qx_stringarray_save(qx_tstringarray* array, const char* path) {
  if (!array) return -1;
  return qx_filereplace_write("qx_stringarray_save", path, [&](int32_t handle) {
    qx_stringarray_savechunck(array, handle);
    return true;
  });
}

// ---- Script operations ----

int32_t qx_stringarray_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_STRINGARRAY_GFUNCS);
  return 0;
}
