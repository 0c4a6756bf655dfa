// qx_mem: the allocation interface every subsystem calls.
//
// Blocks of up to 508 bytes come from four free lists of pooled cells while
// the free lists are on; larger blocks (and all blocks while they are off)
// come from the low-level heap. Every block carries a 4-byte class word in
// front of its data, so a qx_mem block is freed with qx_mem_dealloc only.
#pragma once

#include <cstdint>

void qx_mem_install();
void qx_mem_uninstall();
void qx_mem_usefreelist();
void qx_mem_nofreelist();
int32_t qx_mem_isfreelistused();
void* qx_mem_alloc(uint32_t size, const char* file, int32_t line);
void* qx_mem_clearalloc(uint32_t size, const char* file, int32_t line);
void* qx_mem_copyalloc(const void* source, uint32_t size, const char* file, int32_t line);
void* qx_mem_realloc(void* block, uint32_t size, const char* file, int32_t line);
void qx_mem_dealloc(void* block, const char* file, int32_t line);
uint32_t qx_mem_getblocksize(const void* block);
