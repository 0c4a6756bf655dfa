// qx_filechunck: chunk files as a class for the game and framework.
// Forwards each operation of engine/sources/qx_filechunck.h under its name without
// the module prefix; it holds no data.
#pragma once

#include "qx_filechunck.h"

// Gives static C++ access to the C functions for tagged chunks inside a file. The calls share
// nothing but an integer handle, so the caller brackets its work: openread or openwrite with a
// tag, then the transfers, then close. Typed reads deliver through a pointer and return a separate
// status or count as the C function gives it, while typed writes take the value itself. Arguments
// and results pass through unchanged and unchecked.
class qx_filechunck {
 public:
  qx_filechunck() {}
  ~qx_filechunck() {}
  // The limit and the position are both int32_t and stand on either side of the tag, so swapping
  // them compiles. The result must be examined by the caller, as nothing here reacts to a failed
  // open.
  static int32_t openread(int32_t handle, int32_t limit, const char* tag, int32_t position) { return qx_filechunck_openread(handle, limit, tag, position); }
  // Unlike openread it returns nothing and takes neither limit nor position, so the call gives no
  // direct sign of failure.
  static void openwrite(int32_t handle, const char* tag) { qx_filechunck_openwrite(handle, tag); }
  // Takes no tag, so the handle alone has to identify the chunk being closed; with nested chunks,
  // keep opens and closes balanced.
  static int32_t close(int32_t handle) { return qx_filechunck_close(handle); }
  static void seek(int32_t handle, int32_t offset, int32_t whence) { qx_filechunck_seek(handle, offset, whence); }
  static int32_t read(int32_t handle, void* destination, int32_t count) { return qx_filechunck_read(handle, destination, count); }
  static int32_t readcpu(int32_t handle, void* destination, int32_t count) { return qx_filechunck_readcpu(handle, destination, count); }
  static int32_t write(int32_t handle, const void* source, int32_t count) { return qx_filechunck_write(handle, source, count); }
  static int32_t writecpu(int32_t handle, const void* source, int32_t count) { return qx_filechunck_writecpu(handle, source, count); }
  // Needs both sizes, the stored one first and the unpacked one second, and the destination must
  // have room for the unpacked data. A block of 100 stored bytes that unpacks to 400 is passed as
  // 100, 400 and needs a 400-byte buffer.
  static int32_t readdata(int32_t handle, int32_t stored, int32_t unpacked, void* destination, int32_t method) { return qx_filechunck_readdata(handle, stored, unpacked, destination, method); }
  // Takes one size only, and the method is not handed back through a parameter; the caller must
  // know the method again when it calls readdata.
  static int32_t writedata(int32_t handle, int32_t size, const void* source, int32_t method) { return qx_filechunck_writedata(handle, size, source, method); }
  static void update(int32_t handle, int32_t count) { qx_filechunck_update(handle, count); }
  static int32_t getcurrentstart(int32_t handle) { return qx_filechunck_getcurrentstart(handle); }
  static int32_t getcurrentend(int32_t handle) { return qx_filechunck_getcurrentend(handle); }
  static int32_t getsize(int32_t handle) { return qx_filechunck_getsize(handle); }
  static int32_t readint8(int32_t handle, int32_t* value) { return qx_filechunck_readint8(handle, value); }
  static int32_t readuint8(int32_t handle, int32_t* value) { return qx_filechunck_readuint8(handle, value); }
  static int32_t writeint8(int32_t handle, int32_t value) { return qx_filechunck_writeint8(handle, value); }
  static int32_t readint16(int32_t handle, int32_t* value) { return qx_filechunck_readint16(handle, value); }
  static int32_t readuint16(int32_t handle, int32_t* value) { return qx_filechunck_readuint16(handle, value); }
  static int32_t writeint16(int32_t handle, int32_t value) { return qx_filechunck_writeint16(handle, value); }
  static int32_t readint32(int32_t handle, int32_t* value) { return qx_filechunck_readint32(handle, value); }
  static int32_t readuint32(int32_t handle, uint32_t* value) { return qx_filechunck_readuint32(handle, value); }
  static int32_t writeint32(int32_t handle, int32_t value) { return qx_filechunck_writeint32(handle, value); }
  static int32_t readint64(int32_t handle, int32_t* value) { return qx_filechunck_readint64(handle, value); }
  // The pointer is a uint32_t pointer, so the address of a uint64_t variable does not fit without
  // a cast.
  static int32_t readuint64(int32_t handle, uint32_t* value) { return qx_filechunck_readuint64(handle, value); }
  static int32_t writeint64(int32_t handle, int32_t value) { return qx_filechunck_writeint64(handle, value); }
  static int32_t readint(int32_t handle, int32_t* value) { return qx_filechunck_readint(handle, value); }
  static int32_t writeint(int32_t handle, int32_t value) { return qx_filechunck_writeint(handle, value); }
  static int32_t readfloat(int32_t handle, float* value) { return qx_filechunck_readfloat(handle, value); }
  static int32_t writefloat(int32_t handle, float value) { return qx_filechunck_writefloat(handle, value); }
  static int32_t readfloat32(int32_t handle, float* value) { return qx_filechunck_readfloat32(handle, value); }
  static int32_t writefloat32(int32_t handle, float value) { return qx_filechunck_writefloat32(handle, value); }
  static int32_t readfloat16(int32_t handle, float* value) { return qx_filechunck_readfloat16(handle, value); }
  static int32_t writefloat16(int32_t handle, float value) { return qx_filechunck_writefloat16(handle, value); }
  static int32_t readfloat64(int32_t handle, float* value) { return qx_filechunck_readfloat64(handle, value); }
  static int32_t writefloat64(int32_t handle, float value) { return qx_filechunck_writefloat64(handle, value); }
  static int32_t readvoid(int32_t handle, uint32_t* value) { return qx_filechunck_readvoid(handle, value); }
  // Takes a 32-bit integer and not a pointer; on a 64-bit platform an address does not fit in it.
  static int32_t writevoid(int32_t handle, uint32_t value) { return qx_filechunck_writevoid(handle, value); }
  // The text pointer comes without a capacity, so the buffer's size is the caller's
  // responsibility.
  static int32_t readstring(int32_t handle, char* text) { return qx_filechunck_readstring(handle, text); }
  static int32_t writestring(int32_t handle, const char* text) { return qx_filechunck_writestring(handle, text); }
};
