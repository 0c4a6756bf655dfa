// The typed face of the cell container: a plain array whose cells hold
// values of T by value (copied byte for byte, never constructed or
// destroyed). Freeing the container through the handle deletes the handle.
#pragma once

#include <cstring>
#include <new>

#include "qx_mem.h"
#include "qx_xarray.hpp"

template <typename T>
class qx_xarraytemplate : public qx_xarray {
 public:
  // A new handle over a new plain array of sizeof(T)-byte cells.
  static qx_xarraytemplate* create() {
    void* memory = qx_mem_clearalloc(sizeof(qx_xarraytemplate), kFile, 24);
    if (!memory) return nullptr;
    auto* handle = new (memory) qx_xarraytemplate();
    handle->xarray = qx_xarray_newarray(static_cast<int32_t>(sizeof(T)), kFile, 54);
    qx_xarray_setparentclass(handle->xarray, handle, destroy);
    return handle;
  }
  // Copies the value into a new cell: at the end of an array, in front of pooled cells.
  qx_xarraytemplate* append(const T& value) {
    int32_t type = gettype();
    void* cell = type == QX_XARRAY_ARRAY || type == QX_XARRAY_RESERVE ? insertcellend() : insertcellfirst();
    if (cell) std::memcpy(cell, static_cast<const void*>(&value), sizeof(T));
    return this;
  }
  T* get(int32_t index) const { return static_cast<T*>(getcell(index, 0)); }

 private:
  static constexpr const char* kFile = "include/qx_xarraytemplate_hpp";

  static void destroy(void* owner) {
    if (!owner) return;
    auto* handle = static_cast<qx_xarraytemplate*>(owner);
    handle->~qx_xarraytemplate();
    qx_mem_dealloc(handle, kFile, 24);
  }
};
