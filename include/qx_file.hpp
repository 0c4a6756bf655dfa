// qx_file: the file API as a class for the game and framework.
// Forwards each operation of engine/sources/qx_file.h under its name without
// the module prefix; it holds no data.
#pragma once

#include "qx_file.h"
#include "qx_kes.hpp"

// Gives static C++ access to the C file functions, so calls need no object. Apart from ginstall,
// which first unwraps its script object, the methods hand their arguments over unchanged and
// return the C result as it comes, without checking handles, pointers or counts. Most work hangs
// on the handle that open delivers and that the read, write, seek and close calls take by value.
// Other groups work on paths, on an asynchronous read record, or on directory scans made of a
// first, a next and a close call.
class qx_file {
 public:
  // Creating or destroying an object has no effect on files: a handle stays open until it is
  // passed to close, even when the object goes out of scope.
  qx_file() {}
  ~qx_file() {}
  // A null wrapper still reaches the C function, as a null handle; the test only prevents calling
  // gethandle on a null pointer.
  static int32_t ginstall(qx_kes* k) { return qx_file_ginstall(k ? k->gethandle() : nullptr); }
  static int32_t lasterror() { return qx_file_lasterror(); }
  // The method itself returns nothing, so the caller must look at the handle variable after the
  // call and cannot test a return value.
  static void open(const char* path, int32_t* handle, int32_t mode) { qx_file_open(path, handle, mode); }
  static void close(int32_t handle) { qx_file_close(handle); }
  // The count is a signed 32-bit number, so a block above 2147483647 has to be split by the
  // caller. The destination carries no size of its own and must have room for the whole count.
  static int32_t read(int32_t handle, void* destination, int32_t count) { return qx_file_read(handle, destination, count); }
  // The parameters match those of read exactly, so swapping the two names compiles without a
  // warning although a different C function runs.
  static int32_t readcpu(int32_t handle, void* destination, int32_t count) { return qx_file_readcpu(handle, destination, count); }
  static int32_t write(int32_t handle, const void* source, int32_t count) { return qx_file_write(handle, source, count); }
  static int32_t writecpu(int32_t handle, const void* source, int32_t count) { return qx_file_writecpu(handle, source, count); }
  static void seek(int32_t handle, int32_t offset, int32_t whence) { qx_file_seek(handle, offset, whence); }
  static int32_t getpos(int32_t handle) { return qx_file_getpos(handle); }
  static int32_t getcachesize() { return qx_file_getcachesize(); }
  static int32_t setcachesize(int32_t size) { return qx_file_setcachesize(size); }
  // The value lands in an int32_t even for the narrow types, so the caller's variable must be four
  // bytes wide, not one.
  static int32_t readint8(int32_t handle, int32_t* value) { return qx_file_readint8(handle, value); }
  static int32_t readuint8(int32_t handle, int32_t* value) { return qx_file_readuint8(handle, value); }
  static int32_t writeint8(int32_t handle, int32_t value) { return qx_file_writeint8(handle, value); }
  static int32_t readint16(int32_t handle, int32_t* value) { return qx_file_readint16(handle, value); }
  static int32_t readuint16(int32_t handle, int32_t* value) { return qx_file_readuint16(handle, value); }
  static int32_t writeint16(int32_t handle, int32_t value) { return qx_file_writeint16(handle, value); }
  static int32_t readint32(int32_t handle, int32_t* value) { return qx_file_readint32(handle, value); }
  // The pointer is unsigned here because the upper half of the range does not fit an int32_t:
  // 4294967295 would show up there as -1.
  static int32_t readuint32(int32_t handle, uint32_t* value) { return qx_file_readuint32(handle, value); }
  static int32_t writeint32(int32_t handle, int32_t value) { return qx_file_writeint32(handle, value); }
  static int32_t readint64(int32_t handle, int32_t* value) { return qx_file_readint64(handle, value); }
  static int32_t readuint64(int32_t handle, uint32_t* value) { return qx_file_readuint64(handle, value); }
  // The argument is an int32_t despite the name, so values passed in are limited to -2147483648 to
  // 2147483647.
  static int32_t writeint64(int32_t handle, int32_t value) { return qx_file_writeint64(handle, value); }
  static int32_t readint(int32_t handle, int32_t* value) { return qx_file_readint(handle, value); }
  static int32_t writeint(int32_t handle, int32_t value) { return qx_file_writeint(handle, value); }
  static int32_t readvoid(int32_t handle, uint32_t* value) { return qx_file_readvoid(handle, value); }
  static int32_t writevoid(int32_t handle, uint32_t value) { return qx_file_writevoid(handle, value); }
  static int32_t readfloat(int32_t handle, float* value) { return qx_file_readfloat(handle, value); }
  static int32_t writefloat(int32_t handle, float value) { return qx_file_writefloat(handle, value); }
  static int32_t readfloat16(int32_t handle, float* value) { return qx_file_readfloat16(handle, value); }
  static int32_t writefloat16(int32_t handle, float value) { return qx_file_writefloat16(handle, value); }
  static int32_t readfloat32(int32_t handle, float* value) { return qx_file_readfloat32(handle, value); }
  static int32_t writefloat32(int32_t handle, float value) { return qx_file_writefloat32(handle, value); }
  static int32_t readfloat64(int32_t handle, float* value) { return qx_file_readfloat64(handle, value); }
  // The value passes through a float, so a double argument is rounded before the call: 16777217.0
  // arrives as 16777216.
  static int32_t writefloat64(int32_t handle, float value) { return qx_file_writefloat64(handle, value); }
  // No buffer size goes along with the pointer, so the caller must provide room for the longest
  // string it expects.
  static int32_t readstring(int32_t handle, char* text) { return qx_file_readstring(handle, text); }
  static int32_t writestring(int32_t handle, const char* text) { return qx_file_writestring(handle, text); }
  static int32_t getsize(const char* path) { return qx_file_getsize(path); }
  static void kill(const char* path) { qx_file_kill(path); }
  // The source comes first, the reverse of memcpy. Both are plain strings, so the compiler does
  // not notice swapped paths.
  static void copy(const char* source, const char* destination) { qx_file_copy(source, destination); }
  static void append(const char* source, const char* destination) { qx_file_append(source, destination); }
  static void middle(const char* source, const char* destination, int32_t start, int32_t length) { qx_file_middle(source, destination, start, length); }
  static void backup(const char* path) { qx_file_backup(path); }
  // The returned record is what asyncread and asyncstop take, so the caller has to keep it. The
  // total stands before the destination and the step after it.
  static qx_tfileasyncread* asyncstart(int32_t handle, int32_t total, void* destination, int32_t step) { return qx_file_asyncstart(handle, total, destination, step); }
  static int32_t asyncread(qx_tfileasyncread* record) { return qx_file_asyncread(record); }
  static void asyncstop(qx_tfileasyncread* record) { qx_file_asyncstop(record); }
  static void createdirectoryrecursive(const char* path) { qx_file_createdirectoryrecursive(path); }
  static void deletedirectoryrecursive(const char* path) { qx_file_deletedirectoryrecursive(path); }
  // No scan handle passes between the first, next and close calls, so nothing in a call tells two
  // scans apart; finish one before starting another.
  static int32_t getfirstfile(char* name) { return qx_file_getfirstfile(name); }
  static int32_t getnextfile(char* name) { return qx_file_getnextfile(name); }
  static int32_t closegetfile() { return qx_file_closegetfile(); }
  static int32_t getfirstdirectory(char* name) { return qx_file_getfirstdirectory(name); }
  static int32_t getnextdirectory(char* name) { return qx_file_getnextdirectory(name); }
  static int32_t closegetdirectory() { return qx_file_closegetdirectory(); }
  static int32_t getfirstvolume(char* name) { return qx_file_getfirstvolume(name); }
  static int32_t getnextvolume(char* name) { return qx_file_getnextvolume(name); }
  static int32_t closegetvolume() { return qx_file_closegetvolume(); }
  static int32_t getcurrentdirectory(char* name) { return qx_file_getcurrentdirectory(name); }
  static int32_t setcurrentdirectory(const char* name) { return qx_file_setcurrentdirectory(name); }
  static int32_t setrootdirectory() { return qx_file_setrootdirectory(); }
  static int32_t setparentdirectory() { return qx_file_setparentdirectory(); }
  static int32_t createdirectory(const char* name) { return qx_file_createdirectory(name); }
  static int32_t deletedirectory(const char* name) { return qx_file_deletedirectory(name); }
  static int32_t getcurrentvolume(char* name) { return qx_file_getcurrentvolume(name); }
  static int32_t setcurrentvolume(const char* name) { return qx_file_setcurrentvolume(name); }
};
