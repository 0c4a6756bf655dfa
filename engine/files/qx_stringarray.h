// qx_stringarray: named lists of texts with lookup ignoring case, duplicate
// chains sharing one stored text, and a user value, id and pointer per entry.
//
// Texts are stored once, back to back with their terminators, in one byte
// buffer; entries whose texts are equal ignoring case form a duplicate chain
// that shares the first one's stored text. Each entry also sits in one of
// 1,024 bucket chains picked by its case-folded CRC-32, doubly linked: the
// saved form keeps them. Lookup goes through an index of its own instead,
// an open-addressed table of the duplicate chains' heads that doubles with
// the count, so that it stays one probe or two however many texts there
// are. The array is saved as the SARR chunk that containers and compiled
// script classes embed.
//
// Calls: qx_filechunck, qx_file, qx_crunch (old SARR layout), qx_mem, qx_str,
// qx_winbox (the missing-chunk message).
#pragma once

#include <cstdint>

#include "qx_types.h"


struct qx_tstringarrayentry {
  int32_t textoffset;  // byte offset of the text in the texts buffer
  int32_t prevdup;     // previous entry with an equal text (ignoring case), -1 if none
  int32_t nextdup;     // next such entry, -1 if none
  uint32_t crc;        // qx_str_getcrccase of the text; its low 10 bits pick the bucket
  int32_t prevbucket;  // previous entry in the same bucket chain, -1 if none
  int32_t nextbucket;  // next entry in the same bucket chain, -1 if none
  void* userpointer;   // for the caller; never saved
  int32_t uservalue;   // for the caller
  int32_t userid;      // for the caller
};

struct qx_tstringarray {
  char name[512];                 // the record's address is also its name's
  void* owner;                    // wrapping object, or null
  qx_tdestroycallback destroy; // called with the owner when the array is freed
  qx_tstringarrayentry* entries;  // entry index = cell index
  int32_t count;
  int32_t capacity;
  char* texts;                    // every stored text with its terminator
  int32_t textsize;
  int32_t textcapacity;
  int32_t buckets[1024];          // head entry of each bucket chain, -1 when empty
  int32_t* index;                 // indexsize slots: head of a duplicate chain and a tag of its CRC, or -1; never saved
  int32_t indexsize;              // a power of two, 0 before the first text
  int32_t indexcount;             // slots in use, at most three quarters of them
};

qx_tstringarray* qx_stringarray_new();
// Calls the owner's destroy callback, then frees everything (null ignored).
void qx_stringarray_free(qx_tstringarray* array);
// A copy without owner; null for null or when memory runs out.
qx_tstringarray* qx_stringarray_copy(qx_tstringarray* array);
char* qx_stringarray_getname(qx_tstringarray* array);
void qx_stringarray_setname(qx_tstringarray* array, const char* name);
void* qx_stringarray_getparentclass(qx_tstringarray* array);
void qx_stringarray_setparentclass(qx_tstringarray* array, void* owner, qx_tdestroycallback destroy);

// Appends an entry; its index, or -1 for a null array or an absent or empty text.
int32_t qx_stringarray_insertstring(qx_tstringarray* array, const char* text);
// Makes room for count entries and textbytes bytes of texts (terminators
// included) before they are inserted; false when memory runs out (the
// array is unchanged then and grows as it goes).
bool qx_stringarray_reserve(qx_tstringarray* array, int32_t count, int32_t textbytes);
// A new array of the entries keep[0..count) of from in that order (every
// entry, count of them, for a null keep), with their user fields; entry k
// takes the text rename[k] instead where a rename list is given and that is
// set. The same array, byte for byte, as inserting those texts one by one;
// null for a bad entry or when memory runs out.
qx_tstringarray* qx_stringarray_copyentries(qx_tstringarray* from, const int32_t* keep, int32_t count,
                                            const char* const* rename);
// Gives an entry a new text and clears its user fields (empty text: nothing).
void qx_stringarray_replacestring(qx_tstringarray* array, int32_t index, const char* text);
// Removes an entry; later indexes move down by one.
void qx_stringarray_deletestring(qx_tstringarray* array, int32_t index);
int32_t qx_stringarray_getnbstring(qx_tstringarray* array);
// First entry (head of its duplicate chain) whose text equals the text ignoring case, or -1.
int32_t qx_stringarray_getstringindex(qx_tstringarray* array, const char* text);
// The same, for a text whose qx_str_getcrccase is already known: a text
// looked up in several arrays is hashed once.
int32_t qx_stringarray_getstringindexcrc(qx_tstringarray* array, const char* text, uint32_t crc);
// Next duplicate of an entry, or -1.
int32_t qx_stringarray_getnextstringindex(qx_tstringarray* array, int32_t index);
// The stored text, null for a bad index; valid until the next insert or replace.
char* qx_stringarray_getstring(qx_tstringarray* array, int32_t index);
// Getters give 0 (or null) for a bad index; setters return the value set.
int32_t qx_stringarray_getuservalue(qx_tstringarray* array, int32_t index);
int32_t qx_stringarray_setuservalue(qx_tstringarray* array, int32_t index, int32_t value);
int32_t qx_stringarray_getuserid(qx_tstringarray* array, int32_t index);
int32_t qx_stringarray_setuserid(qx_tstringarray* array, int32_t index, int32_t id);
void* qx_stringarray_getuserpointer(qx_tstringarray* array, int32_t index);
void* qx_stringarray_setuserpointer(qx_tstringarray* array, int32_t index, void* pointer);

// Reads the SARR chunk found from position (see qx_filechunck_openread);
// current and old layouts. Null, with a console message when there is no
// SARR, or when its contents are inconsistent.
qx_tstringarray* qx_stringarray_loadchunck(int32_t handle, int32_t limit, int32_t position);
// Writes a SARR chunk (an empty "OBJE" chunk for a null array).
void qx_stringarray_savechunck(qx_tstringarray* array, int32_t handle);
// The first SARR chunk of a file; null when the file is missing or empty.
qx_tstringarray* qx_stringarray_load(const char* path);
// Replaces the file with one SARR chunk: 0. When that fails the old file
// stays and the console is told: -1; -1 and nothing written for a null array.
int32_t qx_stringarray_save(qx_tstringarray* array, const char* path);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_stringarray_ginstall(qx_tkesclass* c);

// Registered by qx_stringarray_ginstall in this order. Those returning
// addresses are void functions, the rest int functions.
#define QX_STRINGARRAY_GFUNCS(X)                                                                                    \
  X(qx_stringarray_ginstall) X(qx_stringarray_getparentclass) X(qx_stringarray_setparentclass) X(qx_stringarray_new) \
  X(qx_stringarray_load) X(qx_stringarray_loadchunck) X(qx_stringarray_save) X(qx_stringarray_savechunck)           \
  X(qx_stringarray_free) X(qx_stringarray_copy) X(qx_stringarray_getname) X(qx_stringarray_setname)                 \
  X(qx_stringarray_insertstring) X(qx_stringarray_replacestring) X(qx_stringarray_deletestring)                     \
  X(qx_stringarray_getnbstring) X(qx_stringarray_getstringindex) X(qx_stringarray_getnextstringindex)               \
  X(qx_stringarray_getstring) X(qx_stringarray_getuservalue) X(qx_stringarray_setuservalue)                         \
  X(qx_stringarray_getuserid) X(qx_stringarray_setuserid) X(qx_stringarray_getuserpointer)                          \
  X(qx_stringarray_setuserpointer)
template <> inline constexpr int32_t qx_kes_bindresult<qx_stringarray_setuserpointer> = QX_KES_INT;
// The array made and not yet freed at that address, or null for anything
// else: the only arrays a script may name.
qx_tstringarray* qx_stringarray_find(const void* address);
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tstringarray*, Name, false> : liverecord<qx_tstringarray, qx_stringarray_find, "qx_stringarray"> {};
}  // namespace qx_kesglue
template <> inline constexpr int32_t qx_kes_bindfailure<qx_stringarray_save> = -1;

// A parent value and the user pointers are values kept and handed back,
// never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_stringarray_setparentclass, 1, qx_kes_kept())
QX_KES_TOUCH(qx_stringarray_setuserpointer, 2, qx_kes_kept())
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_stringarray_free, 0x1)
