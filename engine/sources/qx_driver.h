// qx_driver: the engine's only door to the operating system.
//
// Every operation is dispatched to a plug-in hook when one is registered and
// otherwise to the back end chosen at driver start (posix, headless, sdl).
// This header grows with the driver; for now it holds the system memory under
// the low-level heap, which comes from the script arena below 4 GiB.
#pragma once

#include <cstdint>

#include "qx_types.h"

// ---- System memory (the allocator below the low-level heap) ----

// A block of size bytes from the script arena, or null (also for size 0).
void* qx_driver_memalloc(uint32_t size);
// Releases a block of qx_driver_memalloc; null is ignored.
void qx_driver_memdealloc(void* block);
// Resizes a block with realloc's contract; null on failure (block untouched).
void* qx_driver_memrealloc(void* block, uint32_t size);

// ---- Process and console ----

// 1 when the driver runs as a text console (no window to show a console in).
int32_t qx_driver_isconsolemode();
// Prints the text to the console output, then shows it in a modal error box.
int32_t qx_driver_messagebox(const char* text);
// Ends the process with exit code 0. Returns only when a plug-in hook takes
// the operation over and declines to end the process.
int32_t qx_driver_exit();

// ---- Memory kernels ----

// Offer a fill or a forward move to a plug-in; non-zero means the plug-in did
// the work, 0 (the built-in answer) that the caller must do it.
int32_t qx_driver_dspfill(void* destination, int32_t value, int32_t count);
int32_t qx_driver_dspmove(const void* source, void* destination, int32_t count);

// ---- Maths ----

// Fast square root: the float whose bits are (bits of x) / 2 + 0x1FC00000;
// exact for even powers of two, 1.5 for 2.0.
float qx_driver_fastsqrt(float x);
