// qx_field: property sheets, ordered lists of named keys.
//
// Each key holds a value text constrained by a control text ("bool",
// "int1limit(0,5)", "list(a,b,c)", "color", ...), a display level, an id, an
// ARGB colour and an optional nested sheet. Setting a value or a control
// normalises the value at once. A sheet may carry one text document and one
// node graph, and is stored as a FIEL chunk (current and old forms) or as a
// text form of one "name("value","control")" line per key.
//
// Calls: qx_array (key cells), qx_str, qx_kes (the statement field splitter),
// qx_file and qx_filechunck (FIEL), qx_winbox (text documents, console),
// qx_grapheditor (graphs), qx_sys (pack level), qx_morvatin (version).
#pragma once

#include <cstdint>

#include "qx_types.h"

struct qx_ttexteditor;
struct qx_tgrapheditor;
struct qx_tfield;

// Called with the owner when its sheet is freed.

struct qx_tfieldkey {
  char name[64];      // zero-terminated, at most 63 characters, zero-filled
  char value[128];    // at most 127 characters, normalised by the control
  char control[64];   // control type and its parameters; empty: no control
  int32_t level;      // display depth in the field editor; -1 marks a heading
  int32_t id;         // free integer of the user
  uint32_t color;     // alpha << 24 | red << 16 | green << 8 | blue
  qx_tfield* field;   // nested sheet, owned, or null
};

struct qx_tfield {
  void* owner;                  // the wrapper object, or null
  qx_tdestroycallback destroy;     // called with owner when the sheet is freed
  int32_t nbkey;                // key count
  qx_tfieldkey* key;            // key cells (qx_array pair with nbkey)
  qx_ttexteditor* texteditor;   // attached text document, owned, or null
  qx_tgrapheditor* grapheditor; // attached node graph, owned, or null
};

// ---- Sheets ----

qx_tfield* qx_field_new();
// Frees nested sheets, keys, document and graph, then tells the owner.
void qx_field_free(qx_tfield* f);
// Frees keys, nested sheets, document and graph; the owner link stays.
void qx_field_deleteall(qx_tfield* f);
// Deep copy without owner; null for null.
qx_tfield* qx_field_copy(const qx_tfield* f);
// The live sheet at that address (made by new, copy or a load, nested ones
// included, and not yet freed), else null: what a script may hand to an
// owner.
qx_tfield* qx_field_find(const void* address);
int32_t qx_field_getnbkey(const qx_tfield* f);
void* qx_field_getparentclass(const qx_tfield* f);
void qx_field_setparentclass(qx_tfield* f, void* owner, qx_tdestroycallback destroy);
// Attachments: the setters store the pointer and do not free the old one.
qx_ttexteditor* qx_field_gettexteditor(const qx_tfield* f);
void qx_field_settexteditor(qx_tfield* f, qx_ttexteditor* document);
qx_tgrapheditor* qx_field_getgrapheditor(const qx_tfield* f);
void qx_field_setgrapheditor(qx_tfield* f, qx_tgrapheditor* graph);

// ---- Text form ----

// A new document with one name("value","control") line per key; null for null.
qx_ttexteditor* qx_field_exporttotexteditor(const qx_tfield* f);
// Clears the sheet and inserts one key per well-formed line of the document
// (the document may be the sheet's own).
void qx_field_importfromtexteditor(qx_tfield* f, qx_ttexteditor* document);

// ---- Normalisation ----

void qx_field_controlkey(qx_tfield* f, int32_t index);
void qx_field_controlallkey(qx_tfield* f);

// ---- Files and FIEL chunks ----

// The first FIEL of the file, or null (missing, empty or damaged file).
qx_tfield* qx_field_load(const char* filename);
// Writes the sheet as the whole file; 0, or -1 when the file could not be
// written (the old file then stays as it was, and the console is told which
// file and why).
int32_t qx_field_save(const qx_tfield* f, const char* filename);
// The sheet of the FIEL (or older KINF) chunk at or after the position, or null.
qx_tfield* qx_field_loadchunck(int32_t handle, int32_t limit, int32_t position);
// Writes a FIEL chunk at the current position; returns its size.
int32_t qx_field_savechunck(const qx_tfield* f, int32_t handle);

// ---- Keys by index ----
// An index outside 0..count-1 or a null sheet: getters give 0, null or
// zeros, setters do nothing.

// Appends a key, normalises it and returns its index; -1 for a null sheet.
int32_t qx_field_insertkey(qx_tfield* f, const char* name, const char* value, const char* control);
// Inserts before the key at the index (the count appends) and normalises it.
void qx_field_insertindexedkey(qx_tfield* f, int32_t index, const char* name, const char* value,
                               const char* control);
void qx_field_deletekey(qx_tfield* f, int32_t index);
void qx_field_renamekey(qx_tfield* f, int32_t index, const char* name, const char* value, const char* control);
char* qx_field_getindexedkeyname(qx_tfield* f, int32_t index);
void qx_field_setindexedkeyname(qx_tfield* f, int32_t index, const char* name);
// Index of the first key of that name ignoring case, -1 when none.
int32_t qx_field_getkeyindex(const qx_tfield* f, const char* name);
char* qx_field_getindexedkeyvalue(qx_tfield* f, int32_t index);
void qx_field_setindexedkeyvalue(qx_tfield* f, int32_t index, const char* value);
// Element -1 reads the whole value; another element reads that element of
// the value, or the whole value when there is no such element.
int32_t qx_field_getindexedkeyint(const qx_tfield* f, int32_t index, int32_t element);
float qx_field_getindexedkeyfloat(const qx_tfield* f, int32_t index, int32_t element);
void qx_field_setindexedkeyint(qx_tfield* f, int32_t index, int32_t value);
void qx_field_setindexedkeyfloat(qx_tfield* f, int32_t index, float value);
char* qx_field_getindexedkeycontrol(qx_tfield* f, int32_t index);
void qx_field_setindexedkeycontrol(qx_tfield* f, int32_t index, const char* control);
int32_t qx_field_getindexedkeylevel(const qx_tfield* f, int32_t index);
void qx_field_setindexedkeylevel(qx_tfield* f, int32_t index, int32_t level);
int32_t qx_field_getindexedkeyid(const qx_tfield* f, int32_t index);
void qx_field_setindexedkeyid(qx_tfield* f, int32_t index, int32_t id);
void qx_field_getindexedkeycolor(const qx_tfield* f, int32_t index, int32_t* alpha, int32_t* red, int32_t* green,
                                 int32_t* blue);
// Each component clamped to 0..255.
void qx_field_setindexedkeycolor(qx_tfield* f, int32_t index, int32_t alpha, int32_t red, int32_t green,
                                 int32_t blue);
qx_tfield* qx_field_getindexedkeyfield(const qx_tfield* f, int32_t index);
// Attaches the nested sheet without freeing the one it replaces.
void qx_field_setindexedkeyfield(qx_tfield* f, int32_t index, qx_tfield* nested);
void qx_field_moveindexedkeyup(qx_tfield* f, int32_t index);
void qx_field_moveindexedkeydown(qx_tfield* f, int32_t index);
// Moves the key at from to to; the keys between shift one place toward from.
void qx_field_moveindexedkeytopos(qx_tfield* f, int32_t from, int32_t to);

// ---- Keys by name: the first key of that name, ignoring case ----
// No such key: getters give 0, null or zeros, setters do nothing.

void qx_field_setnamedkeyname(qx_tfield* f, const char* name, const char* newname);
char* qx_field_getnamedkeyvalue(qx_tfield* f, const char* name);
void qx_field_setnamedkeyvalue(qx_tfield* f, const char* name, const char* value);
int32_t qx_field_getnamedkeyint(const qx_tfield* f, const char* name, int32_t element);
float qx_field_getnamedkeyfloat(const qx_tfield* f, const char* name, int32_t element);
void qx_field_setnamedkeyint(qx_tfield* f, const char* name, int32_t value);
void qx_field_setnamedkeyfloat(qx_tfield* f, const char* name, float value);
char* qx_field_getnamedkeycontrol(qx_tfield* f, const char* name);
void qx_field_setnamedkeycontrol(qx_tfield* f, const char* name, const char* control);
int32_t qx_field_getnamedkeylevel(const qx_tfield* f, const char* name);
void qx_field_setnamedkeylevel(qx_tfield* f, const char* name, int32_t level);
int32_t qx_field_getnamedkeyid(const qx_tfield* f, const char* name);
void qx_field_setnamedkeyid(qx_tfield* f, const char* name, int32_t id);
void qx_field_getnamedkeycolor(const qx_tfield* f, const char* name, int32_t* alpha, int32_t* red, int32_t* green,
                               int32_t* blue);
void qx_field_setnamedkeycolor(qx_tfield* f, const char* name, int32_t alpha, int32_t red, int32_t green,
                               int32_t blue);
qx_tfield* qx_field_getnamedkeyfield(const qx_tfield* f, const char* name);
void qx_field_setnamedkeyfield(qx_tfield* f, const char* name, qx_tfield* nested);
void qx_field_movenamedkeyup(qx_tfield* f, const char* name);
void qx_field_movenamedkeydown(qx_tfield* f, const char* name);
void qx_field_movenamedkeytopos(qx_tfield* f, const char* name, int32_t to);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_field_ginstall(qx_tkesclass* c);

// Registered by qx_field_ginstall in this order: the sheet operations, the
// keys by index, the keys by name, the attachments, the normalisation. Every
// operation that takes a sheet reports a null one and answers 0, but free,
// which takes null on purpose; the colour getters write their four
// components back into arguments 2 to 5.
#define QX_FIELD_GFUNCS(X)                                                                                          \
  X(qx_field_ginstall) X(qx_field_getparentclass) X(qx_field_setparentclass) X(qx_field_new) X(qx_field_load)      \
  X(qx_field_loadchunck) X(qx_field_save) X(qx_field_savechunck) X(qx_field_free) X(qx_field_importfromtexteditor) \
  X(qx_field_exporttotexteditor) X(qx_field_deleteall) X(qx_field_copy) X(qx_field_insertkey)                       \
  X(qx_field_insertindexedkey) X(qx_field_deletekey) X(qx_field_renamekey) X(qx_field_getnbkey)                    \
  X(qx_field_getindexedkeyname) X(qx_field_setindexedkeyname) X(qx_field_getkeyindex)                              \
  X(qx_field_getindexedkeyvalue) X(qx_field_setindexedkeyvalue) X(qx_field_getindexedkeyint)                       \
  X(qx_field_getindexedkeyfloat) X(qx_field_setindexedkeyint) X(qx_field_setindexedkeyfloat)                       \
  X(qx_field_getindexedkeycontrol) X(qx_field_setindexedkeycontrol) X(qx_field_getindexedkeylevel)                 \
  X(qx_field_setindexedkeylevel) X(qx_field_getindexedkeyid) X(qx_field_setindexedkeyid)                           \
  X(qx_field_getindexedkeycolor) X(qx_field_setindexedkeycolor) X(qx_field_getindexedkeyfield)                     \
  X(qx_field_setindexedkeyfield) X(qx_field_moveindexedkeyup) X(qx_field_moveindexedkeydown)                       \
  X(qx_field_moveindexedkeytopos) X(qx_field_setnamedkeyname) X(qx_field_getnamedkeyvalue)                         \
  X(qx_field_setnamedkeyvalue) X(qx_field_getnamedkeyint) X(qx_field_getnamedkeyfloat) X(qx_field_setnamedkeyint)  \
  X(qx_field_setnamedkeyfloat) X(qx_field_getnamedkeycontrol) X(qx_field_setnamedkeycontrol)                       \
  X(qx_field_getnamedkeylevel) X(qx_field_setnamedkeylevel) X(qx_field_getnamedkeyid) X(qx_field_setnamedkeyid)    \
  X(qx_field_getnamedkeycolor) X(qx_field_setnamedkeycolor) X(qx_field_getnamedkeyfield)                           \
  X(qx_field_setnamedkeyfield) X(qx_field_movenamedkeyup) X(qx_field_movenamedkeydown)                             \
  X(qx_field_movenamedkeytopos) X(qx_field_gettexteditor) X(qx_field_settexteditor) X(qx_field_getgrapheditor)     \
  X(qx_field_setgrapheditor) X(qx_field_controlkey) X(qx_field_controlallkey)

// A sheet from a script is a live one (qx_field_find); any other address is
// refused naming the module, a second free included.
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tfield*, Name, false> : liverecord<qx_tfield, qx_field_find, "qx_field"> {};
}  // namespace qx_kesglue
template <> inline constexpr bool qx_kes_bindnullok<qx_field_free> = true;
// A save refused for a null field answers its failure.
template <> inline constexpr int32_t qx_kes_bindfailure<qx_field_save> = -1;

// A script's read of the file that fails says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_field_load> = {
    .name = 0, .content = "damaged or not a field file"};

// A parent value is kept and handed back, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_field_setparentclass, 1, qx_kes_kept())
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_field_free, 0x1)

// A key's texts, in the keys a sheet holds and frees.
QX_KES_HOLDS(qx_field_getindexedkeyname, -1, 0, "qx_field")
QX_KES_HOLDS(qx_field_getindexedkeyvalue, -1, 0, "qx_field")
QX_KES_HOLDS(qx_field_getnamedkeyvalue, -1, 0, "qx_field")
