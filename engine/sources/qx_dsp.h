// qx_dsp: raw memory primitives (fill, forward move, CRC-32) and the pixel-row
// conversions used when a frame is presented.
//
// Fill and move first offer the job to the driver's memory kernels, which a
// plug-in may take over; the built-in driver declines and the work is done
// here. Counts and sizes are signed: a count of 0 or less does nothing.
// Pixels are RGB565 words (red 15-11, green 10-5, blue 4-0).
#pragma once

#include <cstdint>

// ---- Memory ----

// Sets count bytes to the low byte of value.
void qx_dsp_fill(void* destination, int32_t value, int32_t count);
// Copies length bytes front to back, exactly as a byte loop would: correct for
// separate ranges and for a destination below the source; a destination a few
// bytes above an overlapping source repeats the first bytes through the range.
void qx_dsp_move(const void* source, void* destination, int32_t length);
// CRC-32 of the engine: reflected polynomial 0xEDB88320, start 0, no final
// inversion (equals ~crc32(0xFFFFFFFF, buf) of zlib). 0 for length <= 0.
uint32_t qx_dsp_getcrc(const void* buffer, int32_t length);
