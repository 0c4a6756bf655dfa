// qx_sys: header class of system services. It holds no data; every method
// forwards to the function of the same name with the qx_sys_ prefix.
#pragma once

#include "qx_field.hpp"
#include "qx_sys.h"

class qx_sys {
 public:
  qx_sys() {}
  ~qx_sys() {}

  // The settings sheet's wrapper, made when the sheet has no owner yet; null
  // without settings.
  static qx_field* getfield() {
    qx_tfield* sheet = qx_sys_getfield();
    if (!sheet) return nullptr;
    if (void* owner = qx_field_getparentclass(sheet)) return static_cast<qx_field*>(owner);
    return new qx_field(sheet);
  }
  static void setfield(qx_field* field) { qx_sys_setfield(field ? field->gethandle() : nullptr); }

  static void install() { qx_sys_install(); }
  static void uninstall() { qx_sys_uninstall(); }
  static char* getcommandline() { return qx_sys_getcommandline(); }
  static void setcommandline(const char* text) { qx_sys_setcommandline(text); }
  static void invertdata(void* address, int32_t size) { qx_sys_invertdata(address, size); }
  static void forceinvertdata(void* address, int32_t size) { qx_sys_forceinvertdata(address, size); }
  static void initrandom(int32_t seed) { qx_sys_initrandom(seed); }
  static uint32_t getrandom() { return qx_sys_getrandom(); }
  static int32_t getsegmentrandom(int32_t a, int32_t b) { return qx_sys_getsegmentrandom(a, b); }
  static void forcetimer(float ms) { qx_sys_forcetimer(ms); }
  static int32_t getforcedtimer() { return qx_sys_getforcedtimer(); }
  static float getforcedftimer() { return qx_sys_getforcedftimer(); }
  static uint32_t getcrc(uint32_t crc, int32_t byte) { return qx_sys_getcrc(crc, byte); }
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
  static int32_t launchprogressbar(const char* text) { return qx_sys_launchprogressbar(text); }
  static qx_txarray* getworkerpool() { return qx_sys_getworkerpool(); }
  static void setworkerpool(qx_txarray* pool) { qx_sys_setworkerpool(pool); }
  static int32_t getint8(const void* address, int32_t offset) { return qx_sys_getint8(address, offset); }
  static void setint8(void* address, int32_t offset, int32_t value) { qx_sys_setint8(address, offset, value); }
  static int32_t getuint8(const void* address, int32_t offset) { return qx_sys_getuint8(address, offset); }
  static int32_t getint16(const void* address, int32_t offset) { return qx_sys_getint16(address, offset); }
  static void setint16(void* address, int32_t offset, int32_t value) { qx_sys_setint16(address, offset, value); }
  static int32_t getuint16(const void* address, int32_t offset) { return qx_sys_getuint16(address, offset); }
  static int32_t getint32(const void* address, int32_t offset) { return qx_sys_getint32(address, offset); }
  static void setint32(void* address, int32_t offset, int32_t value) { qx_sys_setint32(address, offset, value); }
  static uint32_t getuint32(const void* address, int32_t offset) { return qx_sys_getuint32(address, offset); }
  static int32_t getint64(const void* address, int32_t offset) { return qx_sys_getint64(address, offset); }
  static void setint64(void* address, int32_t offset, int32_t value) { qx_sys_setint64(address, offset, value); }
  static uint32_t getuint64(const void* address, int32_t offset) { return qx_sys_getuint64(address, offset); }
  static int32_t getint(const void* address, int32_t offset) { return qx_sys_getint(address, offset); }
  static void setint(void* address, int32_t offset, int32_t value) { qx_sys_setint(address, offset, value); }
  static void* getvoid(const void* address, int32_t offset) { return qx_sys_getvoid(address, offset); }
  static void setvoid(void* address, int32_t offset, const void* value) { qx_sys_setvoid(address, offset, value); }
  static float getfloat16(const void* address, int32_t offset) { return qx_sys_getfloat16(address, offset); }
  static int32_t setfloat16(void* address, int32_t offset, float value) {
    return qx_sys_setfloat16(address, offset, value);
  }
  static float getfloat32(const void* address, int32_t offset) { return qx_sys_getfloat32(address, offset); }
  static void setfloat32(void* address, int32_t offset, float value) { qx_sys_setfloat32(address, offset, value); }
  static float getfloat64(const void* address, int32_t offset) { return qx_sys_getfloat64(address, offset); }
  static void setfloat64(void* address, int32_t offset, float value) { qx_sys_setfloat64(address, offset, value); }
  static float getfloat(const void* address, int32_t offset) { return qx_sys_getfloat(address, offset); }
  static void setfloat(void* address, int32_t offset, float value) { qx_sys_setfloat(address, offset, value); }
  static void* getaddress(void* address, int32_t offset) { return qx_sys_getaddress(address, offset); }
  static float fabsolute(float value) { return qx_sys_fabsolute(value); }
  static int32_t iabsolute(int32_t value) { return qx_sys_iabsolute(value); }
  static int32_t float32tofloat16(float value) { return qx_sys_float32tofloat16(value); }
  static float float16tofloat32(int32_t half) { return qx_sys_float16tofloat32(half); }
};
