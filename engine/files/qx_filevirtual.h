// qx_filevirtual: virtual file containers (FVRT).
//
// A container holds its members' bytes one after another and a member table
// (a string array: name, size, offset). Mounting a container opens its file
// once and keeps the table; qx_file then reads member names through the
// container's handle. A container may stand at the start of a file or be
// appended to another file, whose last four bytes then give its start. The
// module also builds containers, extracts them and appends them to files.
//
// Calls: qx_file, qx_filereplace, qx_filechunck, qx_filememory, qx_stringarray, qx_packfile,
// qx_mem, qx_str, qx_winbox (builder messages), qx_sys (temporary names).
#pragma once

#include <cstdint>

#include "qx_types.h"

struct qx_tstringarray;


struct qx_tfilevirtual {
  char* name;                      // allocated copy of the path it was mounted from
  void* owner;                     // wrapping object, null when none
  qx_tdestroycallback destroy;  // called with the owner when the container is deleted
  qx_tstringarray* files;          // member table: name; user value = size; user id = absolute offset
  int32_t handle;                  // qx_file handle of the open container file
};

// Creates / frees the mounted list.
void qx_filevirtual_install();
void qx_filevirtual_uninstall();
// Mounts a container at the start offset (-1: read from the last 4 bytes).
qx_tfilevirtual* qx_filevirtual_insert(const char* path, int32_t start);
// Unmounts and frees (null ignored).
void qx_filevirtual_delete(qx_tfilevirtual* container);
const char* qx_filevirtual_getname(qx_tfilevirtual* container);
int32_t qx_filevirtual_gethandle(qx_tfilevirtual* container);
void qx_filevirtual_sethandle(qx_tfilevirtual* container, int32_t handle);
void* qx_filevirtual_getparentclass(qx_tfilevirtual* container);
void qx_filevirtual_setparentclass(qx_tfilevirtual* container, void* owner, qx_tdestroycallback destroy);
int32_t qx_filevirtual_getnbfilevirtual();
qx_tfilevirtual* qx_filevirtual_getindexedfilevirtual(int32_t index);
// First container mounted from the path (ignoring case), null when none.
qx_tfilevirtual* qx_filevirtual_getnamedfilevirtual(const char* path);
int32_t qx_filevirtual_getnbfile(qx_tfilevirtual* container);
const char* qx_filevirtual_getfilename(qx_tfilevirtual* container, int32_t index);
// Member index, -1 when absent.
int32_t qx_filevirtual_getnamedfile(qx_tfilevirtual* container, const char* name);
int32_t qx_filevirtual_getfileoffset(qx_tfilevirtual* container, int32_t index);
int32_t qx_filevirtual_getfilesize(qx_tfilevirtual* container, int32_t index);
// First container in mount order holding the member; *index receives its
// member index (0 when none).
qx_tfilevirtual* qx_filevirtual_findfile(const char* name, int32_t* index);

// ---- Builder (one at a time) ----

// The output is written beside its old file and takes its place at close;
// an output that cannot be made, or put in place, is said on the console
// with the file and why.
void qx_filevirtual_createopen(const char* output);
// 0, or -1 when the source is missing or empty.
int32_t qx_filevirtual_createaddfile(const char* source, const char* member);
// Adds the files first .. first + count - 1 of a directory (count 0: all);
// 1 when more files may follow, 0 when the directory ended, -1 on failure.
int32_t qx_filevirtual_createadddirectory(const char* directory, const char* prefix, int32_t first, int32_t count);
int32_t qx_filevirtual_createaddpackfile(const char* source, const char* member, int32_t method);
int32_t qx_filevirtual_createaddpackdirectory(const char* directory, const char* prefix, int32_t first, int32_t count,
                                              int32_t method);
void qx_filevirtual_createclose();

// Writes every member of the container to disk under the current directory
// (a container that cannot be read is said: which file and why);
// a member name that is absolute, carries a drive letter or a ".." component
// is refused, and backslash separators become "/". Extension "dat" mounts at 0,
// any other at the appended offset. Each file replaces its old one whole; one
// that cannot be written is said on the console, with the file and why.
void qx_filevirtual_extract(const char* path);
// Appends the container to the host file, followed by the host's former size.
// The host is replaced whole (its permissions kept); a host that cannot be
// written stays as it was, said on the console with the file and why. A
// container or host without bytes to read (missing, a folder, unreadable,
// empty) leaves everything as it was and is said as a file not read.
void qx_filevirtual_attach(const char* container, const char* host);

// ---- Script operations ----

#include "qx_kestraits.h"

// The mounted container at that address (a container lives while it is
// mounted), or null for anything else: the only ones a script may name.
qx_tfilevirtual* qx_filevirtual_find(const void* address);
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tfilevirtual*, Name, false> : liverecord<qx_tfilevirtual, qx_filevirtual_find, "qx_filevirtual"> {};
}  // namespace qx_kesglue

int32_t qx_filevirtual_ginstall(qx_tkesclass* c);

// Registered by qx_filevirtual_ginstall in this order. Containers, names and
// owners come back as pointers; findfile writes the member index back into
// its second argument. A null container is reported and answers 0.
#define QX_FILEVIRTUAL_GFUNCS(X)                                                                                   \
  X(qx_filevirtual_ginstall) X(qx_filevirtual_install) X(qx_filevirtual_uninstall)                                 \
  X(qx_filevirtual_getparentclass) X(qx_filevirtual_setparentclass) X(qx_filevirtual_insert)                       \
  X(qx_filevirtual_delete) X(qx_filevirtual_getname) X(qx_filevirtual_gethandle) X(qx_filevirtual_sethandle)       \
  X(qx_filevirtual_getnbfilevirtual) X(qx_filevirtual_getfilename) X(qx_filevirtual_getindexedfilevirtual)         \
  X(qx_filevirtual_getnamedfilevirtual) X(qx_filevirtual_getnbfile) X(qx_filevirtual_getnamedfile)                 \
  X(qx_filevirtual_getfileoffset) X(qx_filevirtual_getfilesize) X(qx_filevirtual_findfile)                         \
  X(qx_filevirtual_createopen) X(qx_filevirtual_createaddfile) X(qx_filevirtual_createadddirectory)                \
  X(qx_filevirtual_createaddpackfile) X(qx_filevirtual_createaddpackdirectory) X(qx_filevirtual_createclose)       \
  X(qx_filevirtual_extract) X(qx_filevirtual_attach)

// A script's read of the file that fails says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_filevirtual_insert> = {
    .name = 0, .content = "damaged or not a container"};
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_filevirtual_createaddfile> = {
    .name = 0, .failure = -1};
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_filevirtual_createaddpackfile> = {
    .name = 0, .failure = -1};

// A parent value is kept and handed back, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_filevirtual_setparentclass, 1, qx_kes_kept())
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_filevirtual_delete, 0x1)
