// qx_xarray: the engine's container of fixed-size cells (plain, reserve and
// pooled kinds) with reference counts.
// This header grows with the module; for now it holds what the script
// machine's string stack uses of a pooled container.
#pragma once

#include <cstdint>

struct qx_txarray;

// A pooled container of cells of the given size (cell addresses stay put
// while other cells come and go), or null.
qx_txarray* qx_xarray_newfreelist(int32_t size, const char* file, int32_t line);
// Cells in use.
int32_t qx_xarray_getnbcell(qx_txarray* x);
// Inserts one zeroed cell at the index; the cell, or null.
void* qx_xarray_insertcell(qx_txarray* x, int32_t index, const char* file, int32_t line);
// Deletes the cell at the index; nothing for a null container or a bad index.
void qx_xarray_deletecell(qx_txarray* x, int32_t index, const char* file, int32_t line);
// Releases one reference and frees the container when none is left.
void qx_xarray_free(qx_txarray* x, const char* file, int32_t line);
