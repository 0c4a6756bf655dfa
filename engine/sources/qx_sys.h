// qx_sys: system services (settings, random numbers, log switch, debug mode,
// assertions, typed memory access, worker pool).
// This header grows with the module; for now it holds the debug mode,
// the half-precision conversions and the log switch.
#pragma once

#include <cstdint>

// 0 off; 1 the memory managers check headers and fill fresh and freed memory
// with 0x88; 2 they also check the whole heap on every allocation and free.
int32_t qx_sys_getdebugmode();
void qx_sys_setdebugmode(int32_t mode);

// Half-precision bits (low 16 bits) of a float; mantissa bits are cut.
int32_t qx_sys_float32tofloat16(float value);
// The float that the low 16 bits encode as half precision.
float qx_sys_float16tofloat32(int32_t half);

// While logging is on, every logged console line is appended to console.log.
void qx_sys_enablelog();
void qx_sys_disablelog();
int32_t qx_sys_islogenabled();
