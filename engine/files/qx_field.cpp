/*
 * Stores property sheets: arrays of keys that each hold a name, a value, a control text, a few
 * numbers and possibly a nested sheet. The control text's first element picks a type, and setting
 * a key's value or control by call rewrites the value to suit that type, while loading from a file
 * takes values as stored. Calls by name look up the index and pass it to the calls by index, where
 * a failed lookup does nothing or gives null or zero. A sheet owns its nested sheets, text
 * document and graph, so freeing or copying it works through the whole tree. Saving writes the
 * same tree as nested chunks, and loading reads that form or an older one with packed tables.
 */
#include "qx_field.h"
#include "qx_liveset.h"

#include <cstring>
#include <string>

#include "qx_array.h"
#include "qx_file.h"
#include "qx_filereplace.h"
#include "qx_filechunck.h"
#include "qx_grapheditor.h"
#include "qx_kesbind.h"
#include "qx_kescompiler.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_types.h"
#include "qx_unwind.h"
#include "qx_winbox.h"

constexpr char kSource[] = QX_SOURCE(qx_field);

namespace {

// First version of the current FIEL form (one chunk per key field); older
// files from 256 on hold packed name and value tables.
constexpr int32_t kCurrentForm = 2067;
constexpr int32_t kOldestForm = 256;
// Sheets nest inside keys; deeper chains than this in a file are refused so
// that a crafted file cannot exhaust the stack.
constexpr int32_t kMaxDepth = 64;

// ---- Small helpers ----

// Copies at most size - 1 characters and zero-fills the rest of the field.
// The text may be the field itself (a key renamed with its own name).
void settext(char* field, int32_t size, const char* text) {
  // The text is gathered here first, so text and field may overlap; size must not exceed these 128
  // bytes. A field of 64 keeps 63 characters and its terminator, and a null text clears the field.
  char copy[128] = {};
  for (int32_t i = 0; text && i < size - 1 && text[i]; ++i) copy[i] = text[i];
  std::memcpy(field, copy, static_cast<size_t>(size));
}

// The one bounds check behind the accessors by index. It gives null for a null sheet as well as
// for a bad index, so callers test only the result.
qx_tfieldkey* getkey(const qx_tfield* f, int32_t index) {
  if (!f || index < 0 || index >= f->nbkey) return nullptr;
  return &f->key[index];
}

int32_t clampbyte(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Element n of a text as the statement splitter cuts it; empty when absent.
int32_t element(char* out, const char* text, int32_t n) {
  char line[512];
  qx_str_copy(line, text);
  // A negative result means that the element is absent. Several callers ignore the result and read
  // out anyway, so it must be emptied rather than left with old bytes.
  int32_t r = qx_kes_getfield(out, line, n);
  if (r < 0) out[0] = 0;
  return r;
}

// Needs out to hold a terminated string before the first call; i is the element's position, and
// only position 0 goes without a comma.
void appendjoined(char* out, int32_t i, const char* part) {
  if (i > 0) qx_str_append(out, ",");
  qx_str_append(out, part);
}

}  // namespace

// ---- Normalisation ----

// How a control keyword rewrites a value: its number kind, how many elements
// it takes and whether parameters clamp them.
namespace {
enum kind { knone, kbool, kint, kfloat, klist, kcolor, kid, kstring };
struct controltype {
  const char* keyword;
  kind k;
  int32_t elements;  // 0: the whole value
  bool limit;
};
// The single number kinds carry 0 elements rather than 1, so their value is read as one text and
// not split. The limit rows differ only in the flag that makes normalisenumber read bounds from
// the control.
#define QX_FIELD_CONTROLS(X)                                                                          \
  X("bool", kbool, 0, false)                                                                          \
  X("int1", kint, 0, false) X("int2", kint, 2, false) X("int3", kint, 3, false) X("int4", kint, 4, false) \
  X("int1limit", kint, 0, true) X("int2limit", kint, 2, true) X("int3limit", kint, 3, true)            \
  X("int4limit", kint, 4, true)                                                                       \
  X("float1", kfloat, 0, false) X("float2", kfloat, 2, false) X("float3", kfloat, 3, false)            \
  X("float4", kfloat, 4, false)                                                                       \
  X("float1limit", kfloat, 0, true) X("float2limit", kfloat, 2, true) X("float3limit", kfloat, 3, true) \
  X("float4limit", kfloat, 4, true)                                                                   \
  X("list", klist, 0, false) X("color", kcolor, 4, false) X("id", kid, 0, false)                       \
  X("string", kstring, 0, false)
#define QX_FIELD_CONTROL_ROW(keyword, k, n, limit) {keyword, k, n, limit},
const controltype kControls[] = {QX_FIELD_CONTROLS(QX_FIELD_CONTROL_ROW)};
#undef QX_FIELD_CONTROL_ROW
}  // namespace

namespace {

const controltype* findcontrol(const char* control) {
  char keyword[512];
  // A control without a first element or with an unknown keyword gives null, which normalise takes
  // as leave the value alone.
  if (element(keyword, control, 0) < 0) return nullptr;
  for (const controltype& c : kControls)
    if (qx_str_cmpcase(keyword, c.keyword) == 0) return &c;
  return nullptr;
}

// One number of the value, clamped by parameters 2i+1 and 2i+2 of the control.
void normalisenumber(char* out, const char* text, const controltype& t, const char* control, int32_t i) {
  // With the control elements int2limit, 0, 10, 5, 20, number 0 is held in 0 to 10 and number 1 in
  // 5 to 20, so the value 12,3 becomes 10,5. Both buffers stay unset when the type has no limit,
  // and are then not read.
  char lo[512], hi[512];
  if (t.limit) {
    element(lo, control, 2 * i + 1);
    element(hi, control, 2 * i + 2);
  }
  if (t.k == kint) {
    int32_t v = qx_str_dectoint(text);
    if (t.limit) {
      int32_t min = qx_str_dectoint(lo), max = qx_str_dectoint(hi);
      // The upper bound is applied last and so wins when the two are reversed: bounds 10 and 5
      // turn every number into 5.
      if (v < min) v = min;
      if (v > max) v = max;
    }
    qx_str_inttodec(out, v);
  } else {
    float v = qx_str_dectofloat(text);
    if (t.limit) {
      float min = qx_str_dectofloat(lo), max = qx_str_dectofloat(hi);
      if (v < min) v = min;
      if (v > max) v = max;
    }
    qx_str_floattodec(out, v);
  }
}

// Rewrites the value in place to fit the control. It must run after the control is set, since the
// type, the bounds and the list choices all come from there.
void normalise(qx_tfieldkey* k) {
  const controltype* t = findcontrol(k->control);
  if (!t || t->k == kstring) return;
  char out[512], part[512], piece[512];
  out[0] = 0;
  switch (t->k) {
    case kbool:
      // Only the exact texts 0 and 1 pass; anything else, the word true included, becomes 0.
      if (qx_str_cmp(k->value, "0") == 0 || qx_str_cmp(k->value, "1") == 0) return;
      qx_str_copy(out, "0");
      break;
    case kint:
    case kfloat:
      if (t->elements == 0) {
        normalisenumber(out, k->value, *t, k->control, 0);
        break;
      }
      // The result has exactly as many elements as the type asks for: under int2 the value 1,2,3
      // becomes 1,2.
      for (int32_t i = 0; i < t->elements; ++i) {
        element(part, k->value, i);
        normalisenumber(piece, part, *t, k->control, i);
        appendjoined(out, i, piece);
      }
      break;
    case klist:
      // The choices start at element 1, behind the keyword. A value that matches one keeps its own
      // spelling; otherwise the first choice replaces it, so with choices red and green the value
      // blue becomes red. A list without choices empties the value.
      for (int32_t i = 1; element(part, k->control, i) >= 0; ++i)
        if (qx_str_cmpcase(part, k->value) == 0) return;
      element(out, k->control, 1);
      break;
    case kcolor:
      // Each of the four components is held in 0 to 255: 300,-5,128,64 becomes 255,0,128,64.
      for (int32_t i = 0; i < 4; ++i) {
        element(part, k->value, i);
        qx_str_inttodec(piece, clampbyte(qx_str_dectoint(part)));
        appendjoined(out, i, piece);
      }
      break;
    case kid:
      qx_str_inttohex(out, static_cast<uint32_t>(qx_str_dectoint(k->value)));
      break;
    default:
      return;
  }
  // The rewritten text can be longer than the field; settext cuts it to 127 characters and clears
  // the bytes behind it.
  settext(k->value, sizeof k->value, out);
}

}  // namespace

// ---- Sheets ----

namespace {

// The sheets made and not yet freed: the only ones a script may hand to an
// owner.
QX_LIVESET(live, "qx_field")

}  // namespace

qx_tfield* qx_field_new() {
  auto* f = static_cast<qx_tfield*>(qx_mem_clearalloc(sizeof(qx_tfield), kSource, __LINE__));
  // A sheet that cannot be entered in the live set is given back at once, because qx_field_find
  // would never recognise it.
  if (f && !live().add(f)) {
    qx_mem_dealloc(f, kSource, __LINE__);
    return nullptr;
  }
  return f;
}

// Turns an address from a script into a sheet only when it is in the live set; null, foreign and
// already freed addresses give null.
qx_tfield* qx_field_find(const void* address) {
  const auto* f = static_cast<const qx_tfield*>(address);
  return address && live().has(f) ? const_cast<qx_tfield*>(f) : nullptr;
}

namespace {

void freekeys(qx_tfield* f) {
  // The nested sheets go first, since the only pointers to them are in the key array released
  // next.
  for (int32_t i = 0; i < f->nbkey; ++i) qx_field_free(f->key[i].field);
  qx_array_free(&f->nbkey, reinterpret_cast<void**>(&f->key), kSource, __LINE__);
}

}  // namespace

// Frees the whole tree below the sheet by recursion through freekeys. Every sheet must therefore
// hang on one key only; one shared by two keys would be freed twice.
void qx_field_free(qx_tfield* f) {
  if (!f) return;
  freekeys(f);
  qx_winbox_texteditorfree(f->texteditor);
  qx_grapheditor_free(f->grapheditor);
  // The owner is destroyed only when a callback was given with it. At this point the keys,
  // document and graph are already gone, so the callback must not use them through the sheet.
  if (f->owner && f->destroy) f->destroy(f->owner);
  live().remove(f);
  qx_mem_dealloc(f, kSource, __LINE__);
}

// Empties the sheet but keeps it usable: its owner, destroy callback and place in the live set
// stay.
void qx_field_deleteall(qx_tfield* f) {
  if (!f) return;
  freekeys(f);
  qx_winbox_texteditorfree(f->texteditor);
  qx_grapheditor_free(f->grapheditor);
  // The sheet lives on, so these must be cleared or a later qx_field_free would free both objects
  // again.
  f->texteditor = nullptr;
  f->grapheditor = nullptr;
}

// Makes a deep copy. The owner and its destroy callback are left out, so that freeing the copy
// does not destroy the original's owner.
qx_tfield* qx_field_copy(const qx_tfield* f) {
  if (!f) return nullptr;
  qx_tfield* c = qx_field_new();
  if (!c) return nullptr;
  if (f->nbkey > 0) {
    qx_array_copy(&c->nbkey, reinterpret_cast<void**>(&c->key), sizeof(qx_tfieldkey), f->nbkey, f->key,
                  kSource, __LINE__);
    // The array copy has taken over the nested pointers as they are; each is replaced by a sheet
    // of its own, otherwise both trees would free the same one.
    for (int32_t i = 0; i < c->nbkey; ++i) c->key[i].field = qx_field_copy(f->key[i].field);
  }
  c->texteditor = f->texteditor ? qx_winbox_texteditorcopy(f->texteditor) : nullptr;
  c->grapheditor = f->grapheditor ? qx_grapheditor_copy(f->grapheditor) : nullptr;
  return c;
}

int32_t qx_field_getnbkey(const qx_tfield* f) { return f ? f->nbkey : 0; }

void* qx_field_getparentclass(const qx_tfield* f) { return f ? f->owner : nullptr; }

// The former owner is simply replaced and its callback is not called. A null destroy leaves the
// owner's lifetime to others.
void qx_field_setparentclass(qx_tfield* f, void* owner, qx_tdestroycallback destroy) {
  if (!f) return;
  f->owner = owner;
  f->destroy = destroy;
}

qx_ttexteditor* qx_field_gettexteditor(const qx_tfield* f) { return f ? f->texteditor : nullptr; }
// The sheet frees the document from now on. The one it held before is not freed here, so the
// caller has to fetch and free it first if nobody else keeps it.
void qx_field_settexteditor(qx_tfield* f, qx_ttexteditor* document) {
  if (f) f->texteditor = document;
}
qx_tgrapheditor* qx_field_getgrapheditor(const qx_tfield* f) { return f ? f->grapheditor : nullptr; }
// Ownership passes as with the text document, and the previous graph is likewise left to the
// caller.
void qx_field_setgrapheditor(qx_tfield* f, qx_tgrapheditor* graph) {
  if (f) f->grapheditor = graph;
}

// ---- Text form ----

qx_ttexteditor* qx_field_exporttotexteditor(const qx_tfield* f) {
  // Only name, value and control go into the text, one line per key. Level, id, colour and nested
  // sheets are not written, so importing the text again does not bring them back.
  if (!f) return nullptr;
  qx_ttexteditor* d = qx_winbox_texteditornew();
  if (!d) return nullptr;
  char line[512];
  for (int32_t i = 0; i < f->nbkey; ++i) {
    const qx_tfieldkey& k = f->key[i];
    // Quotes inside a value are doubled, as the splitter that reads the
    // line back takes them; the line is cut at 511 characters as before.
    const std::string text =
        std::string(k.name) + "(" + qx_kes_quotefield(k.value) + "," + qx_kes_quotefield(k.control) + ")";
    qx_str_copy(line, text.c_str());
    qx_winbox_texteditorinsertline(d, line, -1, -1, qx_winbox_texteditorgetnbline(d));
  }
  return d;
}

// The lines are copied out before the sheet is cleared: clearing frees the
// sheet's own document, which may be the one being imported.
void qx_field_importfromtexteditor(qx_tfield* f, qx_ttexteditor* document) {
  if (!f) return;
  // A null or empty document gives no lines, and the import then just empties the sheet.
  int32_t n = document ? qx_winbox_texteditorgetnbline(document) : 0;
  char* lines = nullptr;
  if (n > 0) {
    lines = static_cast<char*>(qx_mem_alloc(static_cast<uint32_t>(n) * 512, kSource, __LINE__));
    // Returning before the clearing leaves the sheet as it was when there is no memory for the
    // copy.
    if (!lines) return;
    for (int32_t i = 0; i < n; ++i) {
      char* text = nullptr;
      qx_winbox_texteditorgetline(document, &text, nullptr, nullptr, i);
      qx_str_copy(lines + static_cast<size_t>(i) * 512, text);
    }
  }
  qx_field_deleteall(f);
  char name[512], value[512], control[512];
  for (int32_t i = 0; i < n; ++i) {
    const char* line = lines + static_cast<size_t>(i) * 512;
    // A line that lacks any of the three elements, such as a blank one, is passed over and the
    // import goes on. The others go through qx_field_insertkey, so their values are normalised.
    if (element(name, line, 0) < 0 || element(value, line, 1) < 0 || element(control, line, 2) < 0) continue;
    qx_field_insertkey(f, name, value, control);
  }
  if (lines) qx_mem_dealloc(lines, kSource, __LINE__);
}

// ---- Normalisation ----

void qx_field_controlkey(qx_tfield* f, int32_t index) {
  if (qx_tfieldkey* k = getkey(f, index)) normalise(k);
}

// Brings values that came in unchecked, as from a file, into the form their controls ask for.
// Nested sheets are not entered.
void qx_field_controlallkey(qx_tfield* f) {
  if (!f) return;
  for (int32_t i = 0; i < f->nbkey; ++i) normalise(&f->key[i]);
}

// ---- FIEL chunks ----

namespace {

void writetagged(int32_t handle, const char* tag, const void* bytes, int32_t count) {
  qx_filechunck_openwrite(handle, tag);
  qx_filechunck_write(handle, bytes, count);
  qx_filechunck_close(handle);
}

void writetaggedint(int32_t handle, const char* tag, int32_t value) {
  qx_filechunck_openwrite(handle, tag);
  qx_filechunck_writeint(handle, value);
  qx_filechunck_close(handle);
}

}  // namespace

// A null sheet is written as an empty FIEL chunk. As this is called for every key, each key in the
// file ends with a FIEL, and on loading an empty one has no version and gives null again.
int32_t qx_field_savechunck(const qx_tfield* f, int32_t handle) {
  qx_filechunck_openwrite(handle, "FIEL");
  if (!f) return qx_filechunck_close(handle);
  writetaggedint(handle, "VERS", QX_ENGINE_VERSION);
  // The key texts below are written unpacked, but the loader refuses a sheet without this chunk
  // and needs its number for the old form.
  writetaggedint(handle, "PACK", qx_sys_getpack());
  qx_filechunck_openwrite(handle, "NODE");
  qx_filechunck_writeint(handle, f->nbkey);
  for (int32_t i = 0; i < f->nbkey; ++i) {
    const qx_tfieldkey& k = f->key[i];
    // The three texts go out at their full field sizes, 64, 128 and 64 bytes; because settext
    // fills with zeros, no leftovers of a longer earlier text reach the file.
    writetagged(handle, "KEY_", k.name, sizeof k.name);
    writetagged(handle, "VALU", k.value, sizeof k.value);
    writetagged(handle, "CTRL", k.control, sizeof k.control);
    writetaggedint(handle, "LEVE", k.level);
    writetaggedint(handle, "IDEN", k.id);
    writetaggedint(handle, "COLO", static_cast<int32_t>(k.color));
    qx_field_savechunck(k.field, handle);
  }
  // NODE is closed before the document and the graph are written, because the reader looks for
  // them from the end of NODE onwards.
  qx_filechunck_close(handle);
  qx_winbox_texteditorsavechunck(f->texteditor, handle);
  qx_grapheditor_savechunck(f->grapheditor, handle);
  return qx_filechunck_close(handle);
}

namespace {

// Reads one int32 from the chunk of the tag found from the position; false
// when there is none.
bool readtaggedint(int32_t handle, int32_t limit, const char* tag, int32_t position, int32_t* value) {
  // When the chunk is missing the caller's value stays untouched; when it is too short the result
  // is false as well, but the value has been set.
  if (qx_filechunck_openread(handle, limit, tag, position) < 0) return false;
  *value = 0;
  bool ok = qx_filechunck_readint(handle, value) == 4 && qx_file_lasterror() == 0;
  qx_filechunck_close(handle);
  return ok;
}

// Size of the payload of the innermost open read chunk.
int32_t payloadsize(int32_t handle) {
  // The 8 bytes taken off are the chunk's own header: a chunk from 100 to 120 carries 12 bytes.
  return qx_filechunck_getcurrentend(handle) - qx_filechunck_getcurrentstart(handle) - 8;
}

bool readcurrent(qx_tfield* f, int32_t handle, int32_t limit, int32_t depth);
bool readold(qx_tfield* f, int32_t handle, int32_t limit, int32_t pack);

qx_tfield* loadchunck(int32_t handle, int32_t limit, int32_t position, int32_t depth) {
  // KINF is accepted in place of FIEL. Whichever opens is closed again on the one way out at the
  // end, whatever happens in between.
  if (qx_filechunck_openread(handle, limit, "FIEL", position) < 0 &&
      qx_filechunck_openread(handle, limit, "KINF", position) < 0) {
    qx_winbox_printcolorconsol("qx_field_loadchunck() error: [FIEL] not found!", 0x8000);
    return nullptr;
  }
  int32_t version = 0, pack = 0;
  qx_tfield* f = nullptr;
  // Versions 256 to 2066 go to readold and 2067 or higher to readcurrent. A lower version, or a
  // missing VERS or PACK, gives null without a message.
  if (readtaggedint(handle, limit, "VERS", 0, &version) && version >= kOldestForm &&
      readtaggedint(handle, limit, "PACK", 0, &pack)) {
    const qx_tshortagewatch shortage;
    f = qx_field_new();
    // The lambda holds f by reference, so it sees the null set below after a failed read and frees
    // nothing twice. On the normal way out f must survive this scope, as it is returned.
    qx_tonunwind drop([&] { qx_field_free(f); });
    bool ok = f && (version >= kCurrentForm ? readcurrent(f, handle, limit, depth) : readold(f, handle, limit, pack));
    // A reader may report success and the sheet still be dropped when the watch says that a
    // shortage occurred, so the caller does not get a sheet with silent gaps.
    if (!ok || shortage.ranshort()) {
      qx_field_free(f);
      f = nullptr;
    }
  }
  qx_filechunck_close(handle);
  return f;
}

// Current form: NODE with the count and one run of chunks per key, then the
// document and the graph after NODE.
bool readcurrent(qx_tfield* f, int32_t handle, int32_t limit, int32_t depth) {
  if (qx_filechunck_openread(handle, limit, "NODE", 0) < 0) return false;
  // The count is checked against the chunk's size before anything is allocated: a payload of 100
  // bytes allows (100 - 4) / 8 = 12 keys at most.
  int32_t count = 0;
  // Every stored key takes at least one 8-byte chunk header.
  bool ok = qx_filechunck_readint(handle, &count) == 4 && qx_file_lasterror() == 0 && count >= 0 &&
            count <= (payloadsize(handle) - 4) / 8;
  if (ok && count > 0) {
    qx_array_create(&f->nbkey, reinterpret_cast<void**>(&f->key), sizeof(qx_tfieldkey), count, kSource,
                    __LINE__);
    // The array's own count tells whether it could be created; the loop below relies on all the
    // keys being there.
    ok = f->nbkey == count;
  }
  // Reading position inside NODE, just behind the 4-byte count. It moves to the end of each chunk
  // read, so the next key's search starts after this key's chunks.
  int32_t at = 4;
  for (int32_t i = 0; ok && i < f->nbkey; ++i) {
    qx_tfieldkey& k = f->key[i];
    struct {
      const char* tag;
      void* field;
      int32_t size;
    } parts[] = {{"KEY_", k.name, 64}, {"VALU", k.value, 128}, {"CTRL", k.control, 64},
                 {"LEVE", &k.level, 4}, {"IDEN", &k.id, 4},    {"COLO", &k.color, 4}};
    for (auto& p : parts) {
      // An absent tag is no error: the field is not written and the position does not move.
      if (qx_filechunck_openread(handle, limit, p.tag, at) < 0) continue;
      // Starts as zeros, so a chunk shorter than its field fills the rest with zeros.
      uint8_t bytes[128] = {};
      qx_filechunck_read(handle, bytes, p.size);
      if (p.size == 4) {
        uint32_t v = qx_rd32(bytes);
        std::memcpy(p.field, &v, 4);
      } else {
        bytes[p.size - 1] = 0;  // the text stays terminated whatever the file holds
        std::memcpy(p.field, bytes, static_cast<size_t>(p.size));
      }
      at = qx_filechunck_close(handle);
    }
    if (qx_filechunck_openread(handle, limit, "FIEL", at) >= 0) {
      // The chunk is opened here only to learn its end; loadchunck opens it again from the same
      // position. Having the end beforehand lets the next key be read even when the nested sheet
      // fails.
      int32_t after = qx_filechunck_close(handle);
      // The outermost sheet has depth 0. A sheet at depth 64 fails as soon as one of its keys has
      // a FIEL, even an empty one; the key holding it gets null and the outer sheets go on
      // loading.
      if (depth >= kMaxDepth) {
        ok = false;
        break;
      }
      // Null is accepted here, both for a key that had no sheet and for a nested sheet that could
      // not be read.
      k.field = loadchunck(handle, limit, at, depth + 1);
      at = after;
    }
  }
  // NODE is closed before the failure return too, so opens and closes stay paired for the caller.
  int32_t afternode = qx_filechunck_close(handle);
  if (!ok) return false;
  // Opened only to see whether it exists, then closed, since the loader opens it itself. Document
  // and graph are both searched from the end of NODE, so neither depends on the other being there.
  if (qx_filechunck_openread(handle, limit, "ETXT", afternode) >= 0) {
    qx_filechunck_close(handle);
    f->texteditor = qx_winbox_texteditorloadchunck(handle, limit, afternode);
  }
  if (qx_filechunck_openread(handle, limit, "GRPH", afternode) >= 0) {
    qx_filechunck_close(handle);
    f->grapheditor = qx_grapheditor_loadchunck(handle, limit, afternode);
  }
  return true;
}

// Old form: a count and count fixed-size texts, packed with the sheet's pack
// level as the method. Returns the unpacked table (count in *count) or null.
char* readtable(int32_t handle, int32_t limit, const char* tag, int32_t width, int32_t pack, int32_t* count) {
  if (qx_filechunck_openread(handle, limit, tag, 0) < 0) return nullptr;
  // What follows the 4-byte count is the table as stored, packed or not.
  int32_t stored = payloadsize(handle) - 4;
  int32_t n = 0;
  char* table = nullptr;
  bool ok = qx_filechunck_readint(handle, &n) == 4 && qx_file_lasterror() == 0 && n >= 0 && stored >= 0 &&
            pack >= 0 && pack <= 5;
  // No method expands a byte into more than 1,024 bytes, so a count beyond
  // that is damage, not data.
  int64_t bytes = static_cast<int64_t>(n) * width;
  // For 100 names of 64 bytes, 6400 in all, a packed table needs at least 7 stored bytes, as 6
  // could give only 6144; an unpacked one must have exactly 6400. The product is formed in 64 bits
  // because a large count would overflow 32.
  if (ok && (bytes > static_cast<int64_t>(stored) * 1024 || (pack == 0 && bytes != stored))) ok = false;
  if (ok) {
    // At least one byte is allocated, so that an empty table still gives a pointer and null means
    // failure alone.
    table = static_cast<char*>(qx_mem_clearalloc(static_cast<uint32_t>(bytes > 0 ? bytes : 1), kSource, __LINE__));
    ok = table && (bytes == 0 || qx_filechunck_readdata(handle, stored, static_cast<int32_t>(bytes), table, pack) == 0);
  }
  qx_filechunck_close(handle);
  if (!ok) {
    if (table) qx_mem_dealloc(table, kSource, __LINE__);
    return nullptr;
  }
  *count = n;
  return table;
}

bool readold(qx_tfield* f, int32_t handle, int32_t limit, int32_t pack) {
  int32_t nnames = 0, nvalues = 0;
  // The name table decides how many keys there are; the old form gives them names and values only.
  // Both tables must be present, even if empty, or the sheet is refused and loadchunck frees it.
  char* names = readtable(handle, limit, "KEY_", 64, pack, &nnames);
  if (!names) return false;
  if (nnames > 0) {
    qx_array_create(&f->nbkey, reinterpret_cast<void**>(&f->key), sizeof(qx_tfieldkey), nnames, kSource,
                    __LINE__);
  }
  // Also holds for no names at all, since a new sheet has no keys.
  bool ok = f->nbkey == nnames;
  for (int32_t i = 0; ok && i < nnames; ++i) settext(f->key[i].name, 64, names + static_cast<size_t>(i) * 64);
  qx_mem_dealloc(names, kSource, __LINE__);
  char* values = ok ? readtable(handle, limit, "VALU", 128, pack, &nvalues) : nullptr;
  if (!values) return false;
  // The two counts may differ: surplus values are ignored, and keys beyond the last value get
  // none.
  for (int32_t i = 0; i < nvalues && i < f->nbkey; ++i)
    settext(f->key[i].value, 128, values + static_cast<size_t>(i) * 128);
  qx_mem_dealloc(values, kSource, __LINE__);
  return true;
}

}  // namespace

qx_tfield* qx_field_loadchunck(int32_t handle, int32_t limit, int32_t position) {
  return loadchunck(handle, limit, position, 0);
}

qx_tfield* qx_field_load(const char* filename) { return qx_filechunck_loadfile(filename, qx_field_loadchunck); }

// The old file is replaced only once the new one is complete.
int32_t qx_field_save(const qx_tfield* f, const char* filename) {
  // Refused here although qx_field_savechunck accepts null, so an existing file is not replaced by
  // an empty sheet.
  if (!f) return -1;
  return qx_filereplace_write("qx_field_save", filename,
                              [f](int32_t handle) { return qx_field_savechunck(f, handle) > 0; });
}

// ---- Keys by index ----

namespace {

void fillkey(qx_tfieldkey* k, const char* name, const char* value, const char* control) {
  settext(k->name, sizeof k->name, name);
  settext(k->value, sizeof k->value, value);
  settext(k->control, sizeof k->control, control);
  // Comes last because it needs both the new value and the new control.
  normalise(k);
}

}  // namespace

// Returns the new key's index, 3 for a sheet that had three keys, or -1. Names are not checked for
// duplicates, and a lookup by name finds the first.
int32_t qx_field_insertkey(qx_tfield* f, const char* name, const char* value, const char* control) {
  if (!f) return -1;
  auto* k = static_cast<qx_tfieldkey*>(
      qx_array_insertcellend(&f->nbkey, reinterpret_cast<void**>(&f->key), sizeof(qx_tfieldkey), kSource,
                             __LINE__));
  if (!k) return -1;
  fillkey(k, name, value, control);
  return f->nbkey - 1;
}

void qx_field_insertindexedkey(qx_tfield* f, int32_t index, const char* name, const char* value,
                               const char* control) {
  // An index equal to the count is allowed and appends.
  if (!f || index < 0 || index > f->nbkey) return;
  auto* k = static_cast<qx_tfieldkey*>(qx_array_insertcell(&f->nbkey, reinterpret_cast<void**>(&f->key),
                                                           sizeof(qx_tfieldkey), index, kSource, __LINE__));
  if (k) fillkey(k, name, value, control);
}

void qx_field_deletekey(qx_tfield* f, int32_t index) {
  qx_tfieldkey* k = getkey(f, index);
  if (!k) return;
  // The nested sheet is freed first, as removing the cell loses the pointer to it.
  qx_field_free(k->field);
  qx_array_deletecell(&f->nbkey, reinterpret_cast<void**>(&f->key), sizeof(qx_tfieldkey), index, kSource,
                      __LINE__);
}

// Replaces all three texts, not just the name; a null text clears its field. Level, id, colour and
// nested sheet stay with the key.
void qx_field_renamekey(qx_tfield* f, int32_t index, const char* name, const char* value, const char* control) {
  if (qx_tfieldkey* k = getkey(f, index)) fillkey(k, name, value, control);
}

char* qx_field_getindexedkeyname(qx_tfield* f, int32_t index) {
  qx_tfieldkey* k = getkey(f, index);
  // Points into the key array itself, so it must not be kept across inserting, deleting or moving
  // keys.
  return k ? k->name : nullptr;
}

void qx_field_setindexedkeyname(qx_tfield* f, int32_t index, const char* name) {
  if (qx_tfieldkey* k = getkey(f, index)) settext(k->name, sizeof k->name, name);
}

int32_t qx_field_getkeyindex(const qx_tfield* f, const char* name) {
  if (!f || !name) return -1;
  for (int32_t i = 0; i < f->nbkey; ++i)
    if (qx_str_cmpcase(f->key[i].name, name) == 0) return i;
  return -1;
}

char* qx_field_getindexedkeyvalue(qx_tfield* f, int32_t index) {
  qx_tfieldkey* k = getkey(f, index);
  // Points into the key itself: text written through it is not normalised, and it goes stale when
  // the keys change, as with the name.
  return k ? k->value : nullptr;
}

void qx_field_setindexedkeyvalue(qx_tfield* f, int32_t index, const char* value) {
  qx_tfieldkey* k = getkey(f, index);
  if (!k) return;
  settext(k->value, sizeof k->value, value);
  normalise(k);
}

namespace {

// The element of the value to read as a number, or the whole value.
const char* numbertext(char* part, const qx_tfieldkey* k, int32_t n) {
  // Element -1 asks for the whole value, and an element that is not there falls back to it too.
  // With the value 3,7, element 1 reads 7, while element 5 reads from the full text 3,7.
  if (n == -1 || element(part, k->value, n) < 0) return k->value;
  return part;
}

}  // namespace

int32_t qx_field_getindexedkeyint(const qx_tfield* f, int32_t index, int32_t element) {
  const qx_tfieldkey* k = getkey(f, index);
  // The buffer lives here because numbertext may return a pointer into it. The parameter element
  // hides the helper of that name in this function.
  char part[512];
  return k ? qx_str_dectoint(numbertext(part, k, element)) : 0;
}

float qx_field_getindexedkeyfloat(const qx_tfield* f, int32_t index, int32_t element) {
  const qx_tfieldkey* k = getkey(f, index);
  char part[512];
  return k ? qx_str_dectofloat(numbertext(part, k, element)) : 0.0f;
}

void qx_field_setindexedkeyint(qx_tfield* f, int32_t index, int32_t value) {
  char text[512];
  qx_str_inttodec(text, value);
  // Goes through the text setter, so the control still applies: with int1limit and bounds 0 and
  // 100, setting 250 stores 100. The number replaces the whole value, not one element.
  qx_field_setindexedkeyvalue(f, index, text);
}

void qx_field_setindexedkeyfloat(qx_tfield* f, int32_t index, float value) {
  char text[512];
  qx_str_floattodec(text, value);
  qx_field_setindexedkeyvalue(f, index, text);
}

char* qx_field_getindexedkeycontrol(qx_tfield* f, int32_t index) {
  qx_tfieldkey* k = getkey(f, index);
  return k ? k->control : nullptr;
}

void qx_field_setindexedkeycontrol(qx_tfield* f, int32_t index, const char* control) {
  qx_tfieldkey* k = getkey(f, index);
  if (!k) return;
  settext(k->control, sizeof k->control, control);
  // The existing value is fitted to the new control at once, and what it loses is not kept:
  // changing to bool turns 5 into 0.
  normalise(k);
}

int32_t qx_field_getindexedkeylevel(const qx_tfield* f, int32_t index) {
  const qx_tfieldkey* k = getkey(f, index);
  return k ? k->level : 0;
}

void qx_field_setindexedkeylevel(qx_tfield* f, int32_t index, int32_t level) {
  // Levels below -1 are raised to -1; there is no upper bound.
  if (qx_tfieldkey* k = getkey(f, index)) k->level = level < -1 ? -1 : level;
}

int32_t qx_field_getindexedkeyid(const qx_tfield* f, int32_t index) {
  const qx_tfieldkey* k = getkey(f, index);
  return k ? k->id : 0;
}

void qx_field_setindexedkeyid(qx_tfield* f, int32_t index, int32_t id) {
  if (qx_tfieldkey* k = getkey(f, index)) k->id = id;
}

void qx_field_getindexedkeycolor(const qx_tfield* f, int32_t index, int32_t* alpha, int32_t* red, int32_t* green,
                                 int32_t* blue) {
  const qx_tfieldkey* k = getkey(f, index);
  // The colour is packed with alpha in the top byte, then red, green and blue: 0xFF804020 gives
  // 255, 128, 64 and 32. A missing key gives four zeros, and null outputs are skipped.
  uint32_t c = k ? k->color : 0;
  if (alpha) *alpha = static_cast<int32_t>(c >> 24);
  if (red) *red = static_cast<int32_t>((c >> 16) & 0xFF);
  if (green) *green = static_cast<int32_t>((c >> 8) & 0xFF);
  if (blue) *blue = static_cast<int32_t>(c & 0xFF);
}

void qx_field_setindexedkeycolor(qx_tfield* f, int32_t index, int32_t alpha, int32_t red, int32_t green,
                                 int32_t blue) {
  // Each component is clamped before shifting, as one above 255 or below 0 would spill into its
  // neighbours' bits.
  if (qx_tfieldkey* k = getkey(f, index))
    k->color = static_cast<uint32_t>(clampbyte(alpha)) << 24 | static_cast<uint32_t>(clampbyte(red)) << 16 |
               static_cast<uint32_t>(clampbyte(green)) << 8 | static_cast<uint32_t>(clampbyte(blue));
}

qx_tfield* qx_field_getindexedkeyfield(const qx_tfield* f, int32_t index) {
  const qx_tfieldkey* k = getkey(f, index);
  // The sheet returned still belongs to the key; the caller must not free it while the key holds
  // it.
  return k ? k->field : nullptr;
}

void qx_field_setindexedkeyfield(qx_tfield* f, int32_t index, qx_tfield* nested) {
  // The key owns the nested sheet from here on. The one it replaces is not freed, so fetch it
  // first if it has to go; null detaches it.
  if (qx_tfieldkey* k = getkey(f, index)) k->field = nested;
}

namespace {

// Whole keys are exchanged, nested pointers included, so each sheet still has exactly one owner
// afterwards.
void swapkeys(qx_tfield* f, int32_t a, int32_t b) {
  qx_tfieldkey t = f->key[a];
  f->key[a] = f->key[b];
  f->key[b] = t;
}

}  // namespace

void qx_field_moveindexedkeyup(qx_tfield* f, int32_t index) {
  if (f && index >= 1 && index < f->nbkey) swapkeys(f, index, index - 1);
}

void qx_field_moveindexedkeydown(qx_tfield* f, int32_t index) {
  if (f && index >= 0 && index < f->nbkey - 1) swapkeys(f, index, index + 1);
}

void qx_field_moveindexedkeytopos(qx_tfield* f, int32_t from, int32_t to) {
  if (!f || from == to || from < 0 || to < 0 || from >= f->nbkey || to >= f->nbkey) return;
  // At most one of the two loops runs. Moving by neighbour swaps keeps the other keys in order: A
  // B C D moved from 0 to 2 gives B C A D.
  for (int32_t i = from; i < to; ++i) qx_field_moveindexedkeydown(f, i);
  for (int32_t i = from; i > to; --i) qx_field_moveindexedkeyup(f, i);
}

// ---- Keys by name ----

void qx_field_setnamedkeyname(qx_tfield* f, const char* name, const char* newname) {
  // Renaming changes only the name; value and control stay. With duplicate names the first one is
  // renamed.
  qx_field_setindexedkeyname(f, qx_field_getkeyindex(f, name), newname);
}
char* qx_field_getnamedkeyvalue(qx_tfield* f, const char* name) {
  return qx_field_getindexedkeyvalue(f, qx_field_getkeyindex(f, name));
}
void qx_field_setnamedkeyvalue(qx_tfield* f, const char* name, const char* value) {
  qx_field_setindexedkeyvalue(f, qx_field_getkeyindex(f, name), value);
}
int32_t qx_field_getnamedkeyint(const qx_tfield* f, const char* name, int32_t element) {
  return qx_field_getindexedkeyint(f, qx_field_getkeyindex(f, name), element);
}
float qx_field_getnamedkeyfloat(const qx_tfield* f, const char* name, int32_t element) {
  return qx_field_getindexedkeyfloat(f, qx_field_getkeyindex(f, name), element);
}
void qx_field_setnamedkeyint(qx_tfield* f, const char* name, int32_t value) {
  qx_field_setindexedkeyint(f, qx_field_getkeyindex(f, name), value);
}
void qx_field_setnamedkeyfloat(qx_tfield* f, const char* name, float value) {
  qx_field_setindexedkeyfloat(f, qx_field_getkeyindex(f, name), value);
}
char* qx_field_getnamedkeycontrol(qx_tfield* f, const char* name) {
  return qx_field_getindexedkeycontrol(f, qx_field_getkeyindex(f, name));
}
void qx_field_setnamedkeycontrol(qx_tfield* f, const char* name, const char* control) {
  qx_field_setindexedkeycontrol(f, qx_field_getkeyindex(f, name), control);
}
int32_t qx_field_getnamedkeylevel(const qx_tfield* f, const char* name) {
  return qx_field_getindexedkeylevel(f, qx_field_getkeyindex(f, name));
}
void qx_field_setnamedkeylevel(qx_tfield* f, const char* name, int32_t level) {
  qx_field_setindexedkeylevel(f, qx_field_getkeyindex(f, name), level);
}
int32_t qx_field_getnamedkeyid(const qx_tfield* f, const char* name) {
  return qx_field_getindexedkeyid(f, qx_field_getkeyindex(f, name));
}
void qx_field_setnamedkeyid(qx_tfield* f, const char* name, int32_t id) {
  qx_field_setindexedkeyid(f, qx_field_getkeyindex(f, name), id);
}
void qx_field_getnamedkeycolor(const qx_tfield* f, const char* name, int32_t* alpha, int32_t* red, int32_t* green,
                               int32_t* blue) {
  qx_field_getindexedkeycolor(f, qx_field_getkeyindex(f, name), alpha, red, green, blue);
}
void qx_field_setnamedkeycolor(qx_tfield* f, const char* name, int32_t alpha, int32_t red, int32_t green,
                               int32_t blue) {
  qx_field_setindexedkeycolor(f, qx_field_getkeyindex(f, name), alpha, red, green, blue);
}
qx_tfield* qx_field_getnamedkeyfield(const qx_tfield* f, const char* name) {
  return qx_field_getindexedkeyfield(f, qx_field_getkeyindex(f, name));
}
void qx_field_setnamedkeyfield(qx_tfield* f, const char* name, qx_tfield* nested) {
  // When no key has the name, the sheet is not taken over and stays with the caller, who gets no
  // sign of it.
  qx_field_setindexedkeyfield(f, qx_field_getkeyindex(f, name), nested);
}
void qx_field_movenamedkeyup(qx_tfield* f, const char* name) {
  qx_field_moveindexedkeyup(f, qx_field_getkeyindex(f, name));
}
void qx_field_movenamedkeydown(qx_tfield* f, const char* name) {
  qx_field_moveindexedkeydown(f, qx_field_getkeyindex(f, name));
}
void qx_field_movenamedkeytopos(qx_tfield* f, const char* name, int32_t to) {
  // The target is an index, not a name, and a missing name arrives as -1, which the range test
  // there turns away.
  qx_field_moveindexedkeytopos(f, qx_field_getkeyindex(f, name), to);
}

// ---- Script operations ----

int32_t qx_field_ginstall(qx_tkesclass* c) {
  // Enters the operations listed in QX_FIELD_GFUNCS into the script class given.
  QX_KES_BIND(c, QX_FIELD_GFUNCS);
  return 0;
}
