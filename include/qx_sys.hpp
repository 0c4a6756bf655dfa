// qx_sys: header class of system services. It holds no data; every method
// forwards to the function of the same name with the qx_sys_ prefix.
#pragma once

#include "qx_field.hpp"
#include "qx_kes.hpp"
#include "qx_sys.h"
#include "qx_systhread.h"

// Gives C++ code one class scope for the system module's services: the settings sheet, log, random
// numbers, timer, worker threads and typed access to raw memory. Most calls pass straight through;
// getfield, setfield and setprogressbar also translate between wrapper objects and the handles the
// module works with. What state there is lies behind the module's functions, so all users of this
// class share it. Worker threads are addressed by an index, which links a thread's creation,
// parameters, state and return values.
class qx_sys {
 public:
  qx_sys() {}
  ~qx_sys() {}

  // The settings sheet's wrapper, made when the sheet has no owner yet; null
  // without settings.
  static qx_field* getfield() {
    qx_tfield* sheet = qx_sys_getfield();
    // Leaving here keeps a wrapper from being built around a null sheet.
    if (!sheet) return nullptr;
    // The owner is an untyped pointer, so the cast holds only if whatever registered itself on
    // this sheet is a qx_field.
    if (void* owner = qx_field_getparentclass(sheet)) return static_cast<qx_field*>(owner);
    // The new wrapper is not remembered or registered here; a later call finds it again only if it
    // has become the sheet's owner.
    return new qx_field(sheet);
  }
  // Only the handle is handed on. getfield later goes by the owner stored on the sheet, not by the
  // wrapper given here.
  static void setfield(qx_field* field) { qx_sys_setfield(field ? field->gethandle() : nullptr); }

  static void install() { qx_sys_install(); }
  static void uninstall() { qx_sys_uninstall(); }
  // The module's own pointer is returned without a copy, so writing through it touches the text it
  // points to.
  static char* getcommandline() { return qx_sys_getcommandline(); }
  static void setcommandline(const char* text) { qx_sys_setcommandline(text); }
  static void invertdata(void* address, int32_t size) { qx_sys_invertdata(address, size); }
  static void forceinvertdata(void* address, int32_t size) { qx_sys_forceinvertdata(address, size); }
  static void initrandom(int32_t seed) { qx_sys_initrandom(seed); }
  // Results above 2147483647 turn negative when stored in an int32_t, which matters before a
  // modulo or an index.
  static uint32_t getrandom() { return qx_sys_getrandom(); }
  static int32_t getsegmentrandom(int32_t a, int32_t b) { return qx_sys_getsegmentrandom(a, b); }
  static void forcetimer(float ms) { qx_sys_forcetimer(ms); }
  // An int32_t cannot carry a fraction of a millisecond; for a step such as 16.67 use
  // getforcedftimer.
  static int32_t getforcedtimer() { return qx_sys_getforcedtimer(); }
  static float getforcedftimer() { return qx_sys_getforcedftimer(); }
  // Works on one byte at a time and keeps no running value here: pass each result in as crc for
  // the next byte, so three bytes take three chained calls.
  static uint32_t getcrc(uint32_t crc, int32_t byte) { return qx_sys_getcrc(crc, byte); }
  // The text goes into the caller's buffer, whose size is not passed, so the caller must provide
  // enough room.
  static void getfiletmp(char* text) { qx_sys_getfiletmp(text); }
  static int32_t getnametmp(char* text) { return qx_sys_getnametmp(text); }
  static void enablelog() { qx_sys_enablelog(); }
  static void disablelog() { qx_sys_disablelog(); }
  static int32_t islogenabled() { return qx_sys_islogenabled(); }
  static void clearlog() { qx_sys_clearlog(); }
  static int32_t getpack() { return qx_sys_getpack(); }
  static void setpack(int32_t level) { qx_sys_setpack(level); }
  static int32_t getdebugmode() { return qx_sys_getdebugmode(); }
  static void setdebugmode(int32_t mode) { qx_sys_setdebugmode(mode); }
  // Parenthesised so that the standard assert macro leaves it alone; call it
  // as (qx_sys::assert)(message, file, line) where <cassert> is included.
  static void(assert)(const char* message, const char* file, int32_t line) { qx_sys_assert(message, file, line); }
  // The progress class is given as the script machine's object; null passes null.
  static void setprogressbar(qx_kes* c, int32_t label, qx_tsysprogresscallback callback) {
    // A null c skips gethandle, but the label and the callback are still passed on.
    qx_sys_setprogressbar(c ? c->gethandle() : nullptr, label, callback);
  }
  static int32_t launchprogressbar(const char* text) { return qx_sys_launchprogressbar(text); }
  // The pool is exchanged as the raw array handle, with no wrapper made or looked up as getfield
  // does for the sheet.
  static qx_txarray* getworkerpool() { return qx_sys_getworkerpool(); }
  static void setworkerpool(qx_txarray* pool) { qx_sys_setworkerpool(pool); }

  // The worker pool.
  static void threadinit(int32_t n) { qx_sys_threadinit(n); }
  static void threadreset() { qx_sys_threadreset(); }
  static int32_t threadgetnbhandle() { return qx_sys_threadgetnbhandle(); }
  static void threadcreate(int32_t i, qx_tsysthreadjob job, int32_t uservalue) {
    qx_sys_threadcreate(i, job, uservalue);
  }
  // Unlike threadcreate, the caller names no index here; the module's result comes back unchanged.
  static int32_t threadautocreate(qx_tsysthreadjob job, int32_t uservalue) {
    return qx_sys_threadautocreate(job, uservalue);
  }
  static void threadclose(int32_t i) { qx_sys_threadclose(i); }
  static void threadcloseall() { qx_sys_threadcloseall(); }
  static int32_t threadgetstate(int32_t i) { return qx_sys_threadgetstate(i); }
  static int32_t threadgetwaiting() { return qx_sys_threadgetwaiting(); }
  static void threadswitch() { qx_sys_threadswitch(); }
  // There is no guard object, so every path out of the locked section, early returns included,
  // must call threadunlock.
  static void threadlock() { qx_sys_threadlock(); }
  static void threadunlock() { qx_sys_threadunlock(); }
  static qx_tdriverthread* threadgethandle(int32_t i) { return qx_sys_threadgethandle(i); }
  static void threadsethandle(int32_t i, qx_tdriverthread* handle) { qx_sys_threadsethandle(i, handle); }
  static int32_t threadgetindex(qx_tdriverthread* handle) { return qx_sys_threadgetindex(handle); }
  // Return values have one accessor pair per type and are not converted here; read a value with
  // the getter that matches the setter used.
  static int32_t threadgetintreturn(int32_t i) { return qx_sys_threadgetintreturn(i); }
  static void threadsetintreturn(int32_t i, int32_t value) { qx_sys_threadsetintreturn(i, value); }
  static float threadgetfloatreturn(int32_t i) { return qx_sys_threadgetfloatreturn(i); }
  static void threadsetfloatreturn(int32_t i, float value) { qx_sys_threadsetfloatreturn(i, value); }
  static void* threadgetvoidreturn(int32_t i) { return qx_sys_threadgetvoidreturn(i); }
  // Only the pointer is passed. The data behind it must stay alive until the reader is done with
  // it.
  static void threadsetvoidreturn(int32_t i, void* value) { qx_sys_threadsetvoidreturn(i, value); }
  static int32_t threadgetintparameter(int32_t i, int32_t index) { return qx_sys_threadgetintparameter(i, index); }
  // The thread comes first and the parameter second, and both are int32_t, so a swap compiles
  // silently: (2, 0, 7) sets parameter 0 of thread 2 to 7.
  static void threadsetintparameter(int32_t i, int32_t index, int32_t value) {
    qx_sys_threadsetintparameter(i, index, value);
  }
  static float threadgetfloatparameter(int32_t i, int32_t index) { return qx_sys_threadgetfloatparameter(i, index); }
  static void threadsetfloatparameter(int32_t i, int32_t index, float value) {
    qx_sys_threadsetfloatparameter(i, index, value);
  }
  static void* threadgetvoidparameter(int32_t i, int32_t index) { return qx_sys_threadgetvoidparameter(i, index); }
  static void threadsetvoidparameter(int32_t i, int32_t index, void* value) {
    qx_sys_threadsetvoidparameter(i, index, value);
  }
  // The offset is passed on unscaled, here and in the accessors below.
  static int32_t getint8(const void* address, int32_t offset) { return qx_sys_getint8(address, offset); }
  // Serves unsigned bytes as well, since 255 and -1 have the same low eight bits, 0xFF.
  static void setint8(void* address, int32_t offset, int32_t value) { qx_sys_setint8(address, offset, value); }
  static int32_t getuint8(const void* address, int32_t offset) { return qx_sys_getuint8(address, offset); }
  static int32_t getint16(const void* address, int32_t offset) { return qx_sys_getint16(address, offset); }
  static void setint16(void* address, int32_t offset, int32_t value) { qx_sys_setint16(address, offset, value); }
  static int32_t getuint16(const void* address, int32_t offset) { return qx_sys_getuint16(address, offset); }
  static int32_t getint32(const void* address, int32_t offset) { return qx_sys_getint32(address, offset); }
  static void setint32(void* address, int32_t offset, int32_t value) { qx_sys_setint32(address, offset, value); }
  static uint32_t getuint32(const void* address, int32_t offset) { return qx_sys_getuint32(address, offset); }
  // The result is an int32_t, so a stored value such as 4294967296 cannot come back whole;
  // setint64 likewise accepts only 32 bits.
  static int32_t getint64(const void* address, int32_t offset) { return qx_sys_getint64(address, offset); }
  static void setint64(void* address, int32_t offset, int32_t value) { qx_sys_setint64(address, offset, value); }
  static uint32_t getuint64(const void* address, int32_t offset) { return qx_sys_getuint64(address, offset); }
  static int32_t getint(const void* address, int32_t offset) { return qx_sys_getint(address, offset); }
  static void setint(void* address, int32_t offset, int32_t value) { qx_sys_setint(address, offset, value); }
  static void* getvoid(const void* address, int32_t offset) { return qx_sys_getvoid(address, offset); }
  // Accepts a pointer to const, while getvoid returns a plain void*, so the reader must know
  // whether the target may be written.
  static void setvoid(void* address, int32_t offset, const void* value) { qx_sys_setvoid(address, offset, value); }
  static float getfloat16(const void* address, int32_t offset) { return qx_sys_getfloat16(address, offset); }
  static int32_t setfloat16(void* address, int32_t offset, float value) {
    return qx_sys_setfloat16(address, offset, value);
  }
  static float getfloat32(const void* address, int32_t offset) { return qx_sys_getfloat32(address, offset); }
  static void setfloat32(void* address, int32_t offset, float value) { qx_sys_setfloat32(address, offset, value); }
  // Narrowed to float, which has 24 significant bits: 16777217 comes back as 16777216 under the
  // usual rounding.
  static float getfloat64(const void* address, int32_t offset) { return qx_sys_getfloat64(address, offset); }
  static void setfloat64(void* address, int32_t offset, float value) { qx_sys_setfloat64(address, offset, value); }
  static float getfloat(const void* address, int32_t offset) { return qx_sys_getfloat(address, offset); }
  static void setfloat(void* address, int32_t offset, float value) { qx_sys_setfloat(address, offset, value); }
  static void* getaddress(void* address, int32_t offset) { return qx_sys_getaddress(address, offset); }
  static float fabsolute(float value) { return qx_sys_fabsolute(value); }
  // -2147483648 has no positive counterpart in an int32_t, so callers must keep it out.
  static int32_t iabsolute(int32_t value) { return qx_sys_iabsolute(value); }
  // The int32_t carries the encoded half, not the value rounded to an integer; float16tofloat32
  // takes it in that form. Sixteen bits cannot tell all floats apart, so a round trip may change
  // the value.
  static int32_t float32tofloat16(float value) { return qx_sys_float32tofloat16(value); }
  static float float16tofloat32(int32_t half) { return qx_sys_float16tofloat32(half); }
};
