// Header class of the cell container: a handle holding one container.
//
// A bound handle is the container's owner: freeing the container (through
// the handle or not) runs the owner's destroy callback, which deletes the
// handle, so the handle must not be deleted again by its user. Handles live
// in qx_mem blocks; the creators and allocating methods tag the container's
// memory with this header and a line.
#pragma once

#include <new>

#include "qx_mem.h"
#include "qx_xarray.h"

class qx_xarray {
 public:
  qx_xarray() {}
  ~qx_xarray() {}

  // Wraps a container: the handle becomes its owner.
  void bind(qx_txarray* x) {
    xarray = x;
    qx_xarray_setparentclass(x, this, destroy);
  }
  // The container's handle: its owner when it has one, else a new bound handle.
  static qx_xarray* getwrapper(qx_txarray* x) {
    if (!x) return nullptr;
    if (void* owner = qx_xarray_getparentclass(x)) return static_cast<qx_xarray*>(owner);
    return wrap(x);
  }
  static qx_xarray* newarray(int32_t cellsize) { return wrap(qx_xarray_newarray(cellsize, kFile, __LINE__)); }
  static qx_xarray* newreservearray(int32_t cellsize) {
    return wrap(qx_xarray_newreservearray(cellsize, kFile, __LINE__));
  }
  static qx_xarray* newfreelist(int32_t cellsize) { return wrap(qx_xarray_newfreelist(cellsize, kFile, __LINE__)); }
  static qx_xarray* newdynamicfreelist(int32_t cellsize) {
    return wrap(qx_xarray_newdynamicfreelist(cellsize, kFile, __LINE__));
  }
  qx_txarray* getxarray() const { return xarray; }

  int32_t getnbcell() const { return qx_xarray_getnbcell(xarray); }
  void* getptrcell() const { return qx_xarray_getptrcell(xarray); }
  int32_t getsize() const { return qx_xarray_getsize(xarray); }
  int32_t gettype() const { return qx_xarray_gettype(xarray); }
  int32_t incref() { return qx_xarray_incref(xarray); }
  int32_t getref() const { return qx_xarray_getref(xarray); }
  void* getcell(int32_t index, int32_t offset = 0) const { return qx_xarray_getcell(xarray, index, offset); }
  void* getcellfirst(int32_t offset = 0) const { return qx_xarray_getcellfirst(xarray, offset); }
  void* getcellend(int32_t offset = 0) const { return qx_xarray_getcellend(xarray, offset); }
  void* getnextcell(const void* cell) const { return qx_xarray_getnextcell(xarray, cell); }
  void* getlastcell(const void* cell) const { return qx_xarray_getlastcell(xarray, cell); }
  int32_t getcellindex(const void* cell) const { return qx_xarray_getcellindex(xarray, cell); }
  void* insertcell(int32_t index) { return qx_xarray_insertcell(xarray, index, kFile, __LINE__); }
  void* insertcellfirst() { return qx_xarray_insertcellfirst(xarray, kFile, __LINE__); }
  void* insertcellend() { return qx_xarray_insertcellend(xarray, kFile, __LINE__); }
  void* insertblock(int32_t index, int32_t n) { return qx_xarray_insertblock(xarray, index, n, kFile, __LINE__); }
  void* insertnextcurrentcell(void* cell) { return qx_xarray_insertnextcurrentcell(xarray, cell, kFile, __LINE__); }
  void* insertlastcurrentcell(void* cell) { return qx_xarray_insertlastcurrentcell(xarray, cell, kFile, __LINE__); }
  void* insertxarray(int32_t index, qx_xarray* source) {
    return qx_xarray_insertxarray(xarray, index, source ? source->xarray : nullptr, kFile, __LINE__);
  }
  void deletecell(int32_t index) { qx_xarray_deletecell(xarray, index, kFile, __LINE__); }
  void deletecellfirst() { qx_xarray_deletecellfirst(xarray, kFile, __LINE__); }
  void deletecellend() { qx_xarray_deletecellend(xarray, kFile, __LINE__); }
  void deletecurrentcell(void* cell) { qx_xarray_deletecurrentcell(xarray, cell, kFile, __LINE__); }
  void deleteblock(int32_t index, int32_t n) { qx_xarray_deleteblock(xarray, index, n, kFile, __LINE__); }
  void deleteall() { qx_xarray_deleteall(xarray, kFile, __LINE__); }
  void purge() { qx_xarray_purge(xarray, kFile, __LINE__); }
  // The copy's handle (a new one: a copy has no owner).
  qx_xarray* copy() const { return getwrapper(qx_xarray_copy(xarray, kFile, __LINE__)); }
  void sort(qx_tarraycompare compare, void* scratch, void* user) { qx_xarray_sort(xarray, compare, scratch, user); }
  void bubblesort(qx_tarraycompare compare, void* scratch, void* user) {
    qx_xarray_bubblesort(xarray, compare, scratch, user);
  }
  int32_t currentcellincref(void* cell) { return qx_xarray_currentcellincref(xarray, cell); }
  int32_t currentcellgetref(const void* cell) const { return qx_xarray_currentcellgetref(xarray, cell); }
  // Releases one reference; the last one frees the container and this handle.
  void free() { qx_xarray_free(xarray, kFile, __LINE__); }

  // Typed access: getcellint8 (index, offset), setcellint8 (index, offset, value) ...
#define QX_XARRAY_METHOD_GET(name, type, accessor) \
  type getcell##name(int32_t index, int32_t offset) const { return qx_xarray_getcell##name(xarray, index, offset); }
#define QX_XARRAY_METHOD_SET(name, type, accessor) \
  void setcell##name(int32_t index, int32_t offset, type value) { qx_xarray_setcell##name(xarray, index, offset, value); }
  QX_XARRAY_GETTERS(QX_XARRAY_METHOD_GET)
  QX_XARRAY_SETTERS(QX_XARRAY_METHOD_SET)
#undef QX_XARRAY_METHOD_GET
#undef QX_XARRAY_METHOD_SET

 protected:
  qx_txarray* xarray = nullptr;  // the wrapped container

 private:
  static constexpr const char* kFile = "include/qx_xarray_hpp";

  static qx_xarray* wrap(qx_txarray* x) {
    if (!x) return nullptr;
    void* memory = qx_mem_clearalloc(sizeof(qx_xarray), kFile, __LINE__);
    if (!memory) return nullptr;
    auto* handle = new (memory) qx_xarray();
    handle->bind(x);
    return handle;
  }
  static void destroy(void* owner) {
    auto* handle = static_cast<qx_xarray*>(owner);
    handle->~qx_xarray();
    qx_mem_dealloc(handle, kFile, __LINE__);
  }
};
