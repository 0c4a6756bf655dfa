// qx_dsp: raw memory primitives (fill, forward move, CRC-32) and the pixel-row
// conversions used when a frame is presented.
#pragma once

#include <cstdint>

// Sets count bytes to the low byte of value.
void qx_dsp_fill(void* destination, int32_t value, uint32_t count);
// Copies length bytes front to back (overlap only safe when destination < source).
void qx_dsp_move(const void* source, void* destination, uint32_t length);
// CRC-32 of the engine: reflected polynomial 0xEDB88320, start 0, no final
// inversion (equals ~crc32(0xFFFFFFFF, buf) of zlib).
uint32_t qx_dsp_getcrc(const void* buffer, uint32_t length);
