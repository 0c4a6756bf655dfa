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
// Writes the text as one line to the console output.
int32_t qx_driver_printconsol(const char* text);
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
// ---- Disk files, directories and volumes ----
// Names use "/" separators; the driver converts them for the file system.

// Opens a disk file: mode 0 read-write (created when missing), 1 read-only;
// other modes give null. On success *size receives the file's size.
void* qx_driver_fileopen(const char* name, int32_t mode, int32_t* size);
// Bytes read / written (0 or less on failure).
int32_t qx_driver_fileread(void* handle, void* buffer, int32_t count);
int32_t qx_driver_filewrite(void* handle, const void* buffer, int32_t count);
// Moves the file position (origin 0 start, 1 current, 2 end); 0 on success.
int32_t qx_driver_fileseek(void* handle, int32_t offset, int32_t origin);
int32_t qx_driver_filetell(void* handle);
int32_t qx_driver_fileclose(void* handle);
// 1 when the file was deleted, else 0.
int32_t qx_driver_filekill(const char* name);
// Enumerations of the current directory: the name buffer (512 bytes) is
// emptied first; an empty name marks the end.
int32_t qx_driver_getfirstfile(char* name);
int32_t qx_driver_getnextfile(char* name);
int32_t qx_driver_closegetfile();
int32_t qx_driver_getfirstdirectory(char* name);
int32_t qx_driver_getnextdirectory(char* name);
int32_t qx_driver_closegetdirectory();
int32_t qx_driver_getfirstvolume(char* name);
int32_t qx_driver_getnextvolume(char* name);
int32_t qx_driver_closegetvolume();
// The current directory with a trailing "/".
int32_t qx_driver_getcurrentdirectory(char* name);
// 0 on success, -1 on failure.
int32_t qx_driver_setcurrentdirectory(const char* name);
int32_t qx_driver_setrootdirectory();
int32_t qx_driver_setparentdirectory();
// Non-zero on success.
int32_t qx_driver_createdirectory(const char* name);
int32_t qx_driver_deletedirectory(const char* name);
int32_t qx_driver_getcurrentvolume(char* name);
int32_t qx_driver_setcurrentvolume(const char* name);
