// qx_file: the one road by which the engine reads and writes files.
//
// A file is opened by name and then used through a handle: an index into the
// module's table of qx_tfilehandle records. Behind a handle stands a memory
// file (qx_filememory), a member of a mounted container (qx_filevirtual) or a
// disk file reached through the driver; lookups try them in that order.
// Disk files read in small pieces go through a sliding read-ahead window.
// Failures show in qx_file_lasterror and in results of 0 (or a handle of
// -1). A write that fails is said once for its handle, with the file and
// why ("qx_file_write() error: file not written:", then "<path>: <why>"):
// a handle opened for writing that cannot be, a write short of its count
// (a full disk, the file-size limit), a close that cannot flush what was
// written; replacements are said by their writer (qx_filereplace). A read
// that failed is said for the caller that asked for the file
// (qx_file_saynotread). Every line said counts among the running
// command's errors.
//
// Calls: qx_driver (disk files, directories), qx_filememory, qx_filevirtual,
// qx_mem, qx_str, qx_sys (half floats), qx_winbox and the script machine's
// hook (the line of a read that failed).
#pragma once

#include <cstdint>

#include "qx_unwind.h"

enum : int32_t {
  QX_FILE_WRITE = 0,  // open mode: write (memory file or disk, kept contents)
  QX_FILE_READ = 1,   // open mode: read
};

enum : int32_t {
  QX_FILE_KINDNONE = 0,     // opened with an unknown mode: moves nothing
  QX_FILE_KINDDISK = 1,     // disk file through the driver
  QX_FILE_KINDMEMBER = 2,   // member of a mounted container
  QX_FILE_KINDMEMORY = 3,   // memory file
  QX_FILE_KINDCLOSED = 4,   // closed record still inside the table
};

struct qx_tfilehandle {
  int32_t kind;         // one of QX_FILE_KIND*
  int32_t state;        // 0 usable; -1 failed until closed
  void* stream;         // driver file (disk kind)
  int32_t container;    // member kind: handle of the container file
  int32_t index;        // member kind: member index; memory kind: entry index
  int32_t position;     // current position, relative to the file or member
  int32_t size;         // size at open, raised by writes
  int32_t memberstart;  // member kind: absolute offset of the member's first byte
  int32_t cachesize;    // read-ahead window size given at open (0: no window)
  int32_t cachepos;     // absolute position of the next byte served from the window, -1 when empty
  int32_t cachestart;   // file position of the window's first byte
  int32_t cacheend;     // file position after the window's last valid byte; the driver stream stands here
  uint8_t* cache;       // cachesize bytes, allocated on the first windowed read
  char* replacing;      // a replacement (qx_file_openreplace): the target's name and the
                        // temporary's, two 512-byte texts in one block; null otherwise
  int32_t replacemode;  // a replacement's QX_FILE_REPLACE* mode
  int32_t said;         // 1 once a failed write of the handle was said (with the name
                        // qx_file_open was given, which the module keeps beside the table)
};

// Stepwise read spread over several calls.
struct qx_tfileasyncread {
  int32_t handle;
  int32_t total;        // bytes to read in all
  int32_t done;         // bytes read so far
  uint8_t* destination;
  int32_t step;         // bytes per call
};

// 0 after a successful handle operation, -1 after a failed one; callers
// test it right after a read.
int32_t qx_file_lasterror();

// ---- Handle operations ----

// Fills *handle (-1 on failure) and sets the last error. Mode QX_FILE_READ
// or QX_FILE_WRITE; container members are never opened for writing. A file
// that cannot be opened for writing is said; one that cannot be read is
// not (the caller asks whether it is there).
void qx_file_open(const char* path, int32_t* handle, int32_t mode);
// A close that cannot write out what the handle wrote is said, with last
// error -1.
void qx_file_close(int32_t handle);
// Bytes delivered or written; 0 with last error -1 on failure. A write
// short of its count fails the handle and is said (once for the handle).
int32_t qx_file_read(int32_t handle, void* destination, int32_t count);
int32_t qx_file_readcpu(int32_t handle, void* destination, int32_t count);
int32_t qx_file_write(int32_t handle, const void* source, int32_t count);
int32_t qx_file_writecpu(int32_t handle, const void* source, int32_t count);
// whence 0 from the start, 1 from the position, 2 from the end; the offset is
// clamped so that the position stays inside the file.
void qx_file_seek(int32_t handle, int32_t offset, int32_t whence);
int32_t qx_file_getpos(int32_t handle);
// The position a seek to the end would give, without moving: readers that
// bound a claimed size by the bytes left ask this instead of seeking away
// from their read window and back.
int32_t qx_file_getendpos(int32_t handle);

// ---- Replacing a file whole ----
// The file layer's side of every writer of a whole file by name, which goes
// through qx_filereplace (its only caller outside this module): the new
// content is written beside the target and put in its place only once
// complete, so that a failed or interrupted save never costs the old file,
// and a writer that reads the old file while it writes the new one (an
// append, a container attached to its host) reads the old bytes whole. A
// target that is a symbolic link is written through: the temporary is made
// beside the file the link (or chain of links) names and takes that file's
// place, the links staying as they are; a dangling link gets its file made
// where it points. A memory file of the name gets the new bytes the same
// way: they are written into a memory file of their own and become the
// target's once whole. A name that leads to one of the process's own open
// streams (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N) is never
// replaced: the whole new content is written into that stream, where it
// stands.

// How a replacement takes its target.
enum : int32_t {
  QX_FILE_REPLACE = 0,      // the file of the name: a memory file first, else the disk's
  QX_FILE_REPLACEDISK = 1,  // the disk file of the name, whatever memory file has it
  QX_FILE_REPLACENEW = 2,   // a new disk file: the name is taken only where no file (nor
                            // link) has it, and never written through a link; "File exists"
};

// Fills *handle with a handle for writing the new content (-1 on failure).
void qx_file_openreplace(const char* path, int32_t* handle, int32_t mode = QX_FILE_REPLACE);
// Ends a replacement. With ok != 0 and every write of the handle good, the
// new file takes the target's place: 0. Otherwise the temporary is removed
// and the old file stays as it was: -1. qx_file_close of such a handle ends
// it as closereplace with ok = 1 would.
int32_t qx_file_closereplace(int32_t handle, int32_t ok);
// 1 when the last replacement failed because something has its name (a
// QX_FILE_REPLACENEW replacement), else 0.
int32_t qx_file_replacetaken();
// Why the last replacement that failed did (the system's reason: "Permission
// denied", "File too large", ...); "" before any failed.
const char* qx_file_getreplaceproblem();
// The last save said not written, or read said not read, kept for the
// screen to show: the file (named from the root, cut at 511 bytes) and why,
// as the console lines gave them. count grows by one with each failure
// said, so a command that notes it before it starts knows afterwards
// whether one of its saves (or reads) failed.
struct qx_tfilefailed {
  int32_t count;     // failures said since the program started
  char path[512];    // the file of the last one; "" when it named none
  char reason[160];  // why: the system's reason, or "no file named"
};
// Notes a save said not written (qx_filereplace says it) in the record
// of saves. Not a script operation.
void qx_file_notenotwritten(const char* path, const char* why);
// The record of saves; never null. Not a script operation.
const qx_tfilefailed* qx_file_getnotwritten();
// The record of reads, noted by qx_file_saynotread, the one line every read
// that failed is said by; never null. Not a script operation.
const qx_tfilefailed* qx_file_getnotread();
// Why a file of the name cannot be read whole, in words for a person: "no
// file named" for an empty name; when it does not open, the system's
// reason ("No such file or directory", "Is a directory", "Permission
// denied") or "not a regular file" (a device, FIFO or socket); "empty file"
// when it holds no byte (unless emptyok). Null when it opens with bytes in
// it (a memory file or a member of a mounted container as well). The last
// error stays as it was. Not a script operation.
const char* qx_file_getreadproblem(const char* path, int32_t emptyok);
// The console lines of a write that failed: "<operation>() error: file not
// written:", then "<path>: <why>" (or "no file named"), as error lines (a
// text console's standard error), counted among the running command's
// errors and noted as the last save said not written (above). Not a
// script operation.
void qx_file_saynotwritten(const char* operation, const char* path, const char* why);
// The console line of a read that failed: "<operation>() error: file not
// read: <path>: <why>" ("... file not read: no file named" for an empty
// path) as an error line (a text console's standard error); the failure
// counts among the running command's errors, and is noted in the record of
// reads (qx_file_getnotread). Not a script operation.
void qx_file_saynotread(const char* operation, const char* path, const char* why);
// A read of the named file that failed (failed != 0), or that answered as if
// it read (failed == 0), said as above when there is a why: the file's
// problem above, else, for a failed read, content (what the bytes are not;
// null: such a failure is not the file's). Nothing is said for a read that
// ran short of memory since shortages (qx_lowmem_getnbshortage): the
// shortage said itself. Not a script operation.
void qx_file_reportread(const char* operation, const char* path, int32_t failed, int32_t emptyok,
                        const char* content, uint32_t shortages);
// Ends a handle that an operation leaves by an exception: a replacement as
// failed (its temporary removed, the old file kept), any other closed. A
// handle already closed is left alone. Not a script operation.
void qx_file_abandon(int32_t handle);
// Called with each handle abandoned, before it closes: the chunk stack
// forgets what the failed operation left open on it. One hook; null removes
// it. Not a script operation.
void qx_file_setclosehook(void (*hook)(int32_t handle));

// What the owner of a handle does when an exception unwinds: abandons the
// handle the variable holds then, when one is open.
struct qx_tfileabandon {
  const int32_t* handle;
  void operator()() const {
    if (*handle >= 0) qx_file_abandon(*handle);
  }
};

// Owns the handle in a variable for its scope: when an exception (a heap
// shortage inside a throwing scope) unwinds through the scope while the
// handle is open, the handle is abandoned (qx_file_abandon), so that no
// handle, read window or temporary file outlives the failed operation. On a
// normal end it does nothing: the code closes the handle as it always did.
// The variable may be filled after the owner is made.
class qx_tfileowner : public qx_tonunwind<qx_tfileabandon> {
 public:
  explicit qx_tfileowner(const int32_t& handle) : qx_tonunwind<qx_tfileabandon>(qx_tfileabandon{&handle}) {}
};

int32_t qx_file_getcachesize();
// Window size of disk files opened from now on, rounded down to a multiple of 4.
int32_t qx_file_setcachesize(int32_t size);

// ---- Typed reads and writes (result: bytes moved) ----
// The 64-bit names move 4 bytes; float16 and float64 convert to and from
// single precision; strings move a whole 512-byte text buffer.

int32_t qx_file_readint8(int32_t handle, int32_t* value);
int32_t qx_file_readuint8(int32_t handle, int32_t* value);
int32_t qx_file_writeint8(int32_t handle, int32_t value);
int32_t qx_file_readint16(int32_t handle, int32_t* value);
int32_t qx_file_readuint16(int32_t handle, int32_t* value);
int32_t qx_file_writeint16(int32_t handle, int32_t value);
int32_t qx_file_readint32(int32_t handle, int32_t* value);
int32_t qx_file_readuint32(int32_t handle, uint32_t* value);
int32_t qx_file_writeint32(int32_t handle, int32_t value);
int32_t qx_file_readint64(int32_t handle, int32_t* value);
int32_t qx_file_readuint64(int32_t handle, uint32_t* value);
int32_t qx_file_writeint64(int32_t handle, int32_t value);
int32_t qx_file_readint(int32_t handle, int32_t* value);
int32_t qx_file_writeint(int32_t handle, int32_t value);
int32_t qx_file_readvoid(int32_t handle, uint32_t* value);
int32_t qx_file_writevoid(int32_t handle, uint32_t value);
int32_t qx_file_readfloat(int32_t handle, float* value);
int32_t qx_file_writefloat(int32_t handle, float value);
int32_t qx_file_readfloat16(int32_t handle, float* value);
int32_t qx_file_writefloat16(int32_t handle, float value);
int32_t qx_file_readfloat32(int32_t handle, float* value);
int32_t qx_file_writefloat32(int32_t handle, float value);
int32_t qx_file_readfloat64(int32_t handle, float* value);
int32_t qx_file_writefloat64(int32_t handle, float value);
int32_t qx_file_readstring(int32_t handle, char* text);
int32_t qx_file_writestring(int32_t handle, const char* text);

// ---- Whole files by name (an empty path does nothing and yields 0) ----

// Size in bytes; 0 when the file cannot be found.
int32_t qx_file_getsize(const char* path);
// The bytes of the file that a writer adding to it (an append, a container
// attached to its host, the help writer's content file) writes again before
// its new ones: its size, but 0 for a name that leads to one of the
// process's own streams (/dev/stdout while the output goes to a log), which
// keep what they hold where it stands and take only the new bytes.
int32_t qx_file_getkeptsize(const char* path);
// Deletes the file; a memory file loses its bytes but keeps its entry.
void qx_file_kill(const char* path);
// Copy, append and middle leave the last error at 0 when the destination
// holds its new content, else at -1 with the destination as it was (a disk
// file is replaced whole once complete).
// Destination deleted, then written with the source's bytes.
void qx_file_copy(const char* source, const char* destination);
// Source's bytes added at the end of the destination (created when missing).
void qx_file_append(const char* source, const char* destination);
// Destination deleted, then written with length bytes of the source from start;
// nothing happens when the range does not lie inside the source.
void qx_file_middle(const char* source, const char* destination, int32_t start, int32_t length);
// Copies the file to the path with ".bak" appended.
void qx_file_backup(const char* path);

// ---- Stepwise read ----

qx_tfileasyncread* qx_file_asyncstart(int32_t handle, int32_t total, void* destination, int32_t step);
// 1 while bytes remain; 0 when done (the record is then freed) or for null.
int32_t qx_file_asyncread(qx_tfileasyncread* record);
void qx_file_asyncstop(qx_tfileasyncread* record);

// ---- Directories and volumes (forwarded to the driver) ----

// Creates every directory named by the path up to each '/', shortest first.
void qx_file_createdirectoryrecursive(const char* path);
// Deletes every directory named by the path up to each '/', longest first.
void qx_file_deletedirectoryrecursive(const char* path);
int32_t qx_file_getfirstfile(char* name);
int32_t qx_file_getnextfile(char* name);
int32_t qx_file_closegetfile();
int32_t qx_file_getfirstdirectory(char* name);
int32_t qx_file_getnextdirectory(char* name);
int32_t qx_file_closegetdirectory();
int32_t qx_file_getfirstvolume(char* name);
int32_t qx_file_getnextvolume(char* name);
int32_t qx_file_closegetvolume();
int32_t qx_file_getcurrentdirectory(char* name);
// The name as the current directory sees it, made whole: a relative name
// follows the current directory (which ends in "/"); an absolute or empty
// one is copied as it is. out: 512 bytes (may be name itself).
void qx_file_getfullname(char* out, const char* name);
int32_t qx_file_setcurrentdirectory(const char* name);
int32_t qx_file_setrootdirectory();
int32_t qx_file_setparentdirectory();
int32_t qx_file_createdirectory(const char* name);
int32_t qx_file_deletedirectory(const char* name);
int32_t qx_file_getcurrentvolume(char* name);
int32_t qx_file_setcurrentvolume(const char* name);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_file_ginstall(qx_tkesclass* c);

// The 26 typed reads and writes, in registration order; a read writes its
// value back into the script variable of its second argument.
#define QX_FILE_TYPED(X) \
  X(qx_file_readint8) X(qx_file_readuint8) X(qx_file_writeint8) X(qx_file_readint16) X(qx_file_readuint16)     \
  X(qx_file_writeint16) X(qx_file_readint32) X(qx_file_readuint32) X(qx_file_writeint32) X(qx_file_readint64)  \
  X(qx_file_readuint64) X(qx_file_writeint64) X(qx_file_readint) X(qx_file_writeint) X(qx_file_readvoid)       \
  X(qx_file_writevoid) X(qx_file_readfloat) X(qx_file_writefloat) X(qx_file_readfloat32)                       \
  X(qx_file_writefloat32) X(qx_file_readfloat16) X(qx_file_writefloat16) X(qx_file_readfloat64)                \
  X(qx_file_writefloat64) X(qx_file_readstring) X(qx_file_writestring)                                        
// Registered by qx_file_ginstall in this order; all int functions but
// asyncstart. read, readcpu, write and writecpu report an absent buffer and
// answer -1; asyncread and asyncstop report an absent record.
#define QX_FILE_GFUNCS(X) \
  X(qx_file_ginstall) X(qx_file_getcachesize) X(qx_file_setcachesize) X(qx_file_open) X(qx_file_read)          \
  X(qx_file_readcpu) X(qx_file_asyncstart) X(qx_file_asyncread) X(qx_file_asyncstop) X(qx_file_write)          \
  X(qx_file_writecpu) QX_FILE_TYPED(X) X(qx_file_seek) X(qx_file_getpos) X(qx_file_close) X(qx_file_kill)      \
  X(qx_file_getsize) X(qx_file_copy) X(qx_file_append) X(qx_file_middle) X(qx_file_backup)                     \
  X(qx_file_getfirstfile) X(qx_file_getnextfile) X(qx_file_closegetfile) X(qx_file_getfirstdirectory)          \
  X(qx_file_getnextdirectory) X(qx_file_closegetdirectory) X(qx_file_getfirstvolume) X(qx_file_getnextvolume)  \
  X(qx_file_closegetvolume) X(qx_file_getcurrentdirectory) X(qx_file_setcurrentdirectory)                      \
  X(qx_file_setrootdirectory) X(qx_file_setparentdirectory) X(qx_file_createdirectory)                         \
  X(qx_file_deletedirectory) X(qx_file_getcurrentvolume) X(qx_file_setcurrentvolume)                          
#define QX_FILE_BUFFERCHECK(fn)                                          \
  template <> inline constexpr uint32_t qx_kes_bindchecked<fn> = 2;       \
  template <> inline constexpr int32_t qx_kes_bindfailure<fn> = -1;
QX_FILE_BUFFERCHECK(qx_file_read)
QX_FILE_BUFFERCHECK(qx_file_readcpu)
QX_FILE_BUFFERCHECK(qx_file_write)
QX_FILE_BUFFERCHECK(qx_file_writecpu)
#undef QX_FILE_BUFFERCHECK
// What each operation touches through the addresses a script hands it
// (qx_kestraits.h): a read or write its count; a stepwise read its total,
// into a buffer it keeps until the read is done or stopped, through a record
// of its own (the stepwise reads started and not done or stopped);
// readstring a whole text of 512 bytes; a name the listings write, the
// longest name the system hands back.
bool qx_file_isasyncread(const void* record);
#define QX_FILE_NAMETOUCH(X, fn) X(fn, 0, qx_kes_name().writes().orNull())
#define QX_FILE_TOUCHES(X)                                                                                        \
  X(qx_file_read, 1, qx_kes_count(2).writes()) X(qx_file_readcpu, 1, qx_kes_count(2).writes())                    \
  X(qx_file_write, 1, qx_kes_count(2)) X(qx_file_writecpu, 1, qx_kes_count(2))                                    \
  X(qx_file_asyncstart, 2, qx_kes_count(1).writes()) X(qx_file_asyncread, 0, qx_kes_record("qx_file", qx_file_isasyncread)) \
  X(qx_file_asyncstop, 0, qx_kes_record("qx_file", qx_file_isasyncread))                                        \
  X(qx_file_readstring, 1, qx_kes_fixed(512).writes()) QX_FILE_NAMETOUCH(X, qx_file_getfirstfile)                \
  QX_FILE_NAMETOUCH(X, qx_file_getnextfile) QX_FILE_NAMETOUCH(X, qx_file_getfirstdirectory)                      \
  QX_FILE_NAMETOUCH(X, qx_file_getnextdirectory) QX_FILE_NAMETOUCH(X, qx_file_getfirstvolume)                    \
  QX_FILE_NAMETOUCH(X, qx_file_getnextvolume) QX_FILE_NAMETOUCH(X, qx_file_getcurrentdirectory)                  \
  QX_FILE_NAMETOUCH(X, qx_file_getcurrentvolume)
QX_FILE_TOUCHES(QX_KES_TOUCH)
#undef QX_FILE_NAMETOUCH

// A script's copy from a source that does not open says which and why (a
// missing backup's file has nothing to keep: no word).
#define QX_FILE_SOURCEREAD(fn) \
  template <> inline constexpr qx_tkesbindread qx_kes_bindreads<fn> = {.name = 0, .unopened = true, .emptyok = true};
QX_FILE_SOURCEREAD(qx_file_copy)
QX_FILE_SOURCEREAD(qx_file_append)
QX_FILE_SOURCEREAD(qx_file_middle)
#undef QX_FILE_SOURCEREAD
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_file_asyncstop, 0x1)
