// qx_filevirtual: a mounted container as an object for the game and
// framework. The object is the container's owner: deleting the container
// (qx_filevirtual::destroy, or qx_filevirtual_delete from anywhere) frees
// the object through the owner callback. Objects live in engine memory.
#pragma once

#include <new>

#include "qx_filevirtual.h"
#include "qx_kes.hpp"
#include "qx_mem.h"

// Presents a mounted container as an object and keeps one object per container. Calls that look up
// or mount a container pass the raw result through of, which returns the registered owner or
// builds and registers a new one. Instance methods then forward to the C functions with the stored
// pointer. Deletion runs the other way: destroy deletes the container, whose owner callback ends
// the object, so no pointer to the object may be used afterwards. The static create calls build a
// container file and involve no object.
class qx_filevirtual {
 public:
  // Wraps the container and becomes its owner.
  explicit qx_filevirtual(qx_tfilevirtual* container) : container_(container) {
    // This registration is what lets of find the object again. The callback gives memory back
    // through qx_mem_dealloc, so an object on the stack or from plain new must not be registered;
    // obtain objects through of.
    qx_filevirtual_setparentclass(container, this, &qx_filevirtual::ownerdestroy);
  }
  // Leaves the container alone because ownerdestroy runs this destructor as part of the
  // container's own deletion.
  ~qx_filevirtual() {}

  // The wrapper of a container: its owner, made on first use; null for null.
  static qx_filevirtual* of(qx_tfilevirtual* container) {
    if (!container) return nullptr;
    // The cast is valid only while the registered owner is a qx_filevirtual; an owner of another
    // type would be misread.
    if (void* owner = qx_filevirtual_getparentclass(container)) return static_cast<qx_filevirtual*>(owner);
    void* p = qx_mem_alloc(sizeof(qx_filevirtual), "sources/qx_filevirtual_hpp", __LINE__);
    // If the allocation fails the result is null, yet the container remains and has no owner.
    return p ? new (p) qx_filevirtual(container) : nullptr;
  }
  static qx_filevirtual* insert(const char* path, int32_t start) { return of(qx_filevirtual_insert(path, start)); }
  static qx_filevirtual* getnamedfilevirtual(const char* path) { return of(qx_filevirtual_getnamedfilevirtual(path)); }
  static qx_filevirtual* getindexedfilevirtual(int32_t index) { return of(qx_filevirtual_getindexedfilevirtual(index)); }
  // Delivers two results: the container's object as the return value and the index through the
  // pointer.
  static qx_filevirtual* findfile(const char* name, int32_t* index) { return of(qx_filevirtual_findfile(name, index)); }
  // Unmounts the container; this object is freed with it.
  void destroy() { qx_filevirtual_delete(container_); }

  qx_tfilevirtual* gethandleobject() const { return container_; }
  const char* getname() const { return qx_filevirtual_getname(container_); }
  int32_t gethandle() const { return qx_filevirtual_gethandle(container_); }
  void sethandle(int32_t handle) { qx_filevirtual_sethandle(container_, handle); }
  int32_t getnbfile() const { return qx_filevirtual_getnbfile(container_); }
  const char* getfilename(int32_t index) const { return qx_filevirtual_getfilename(container_, index); }
  int32_t getnamedfile(const char* name) const { return qx_filevirtual_getnamedfile(container_, name); }
  int32_t getfileoffset(int32_t index) const { return qx_filevirtual_getfileoffset(container_, index); }
  int32_t getfilesize(int32_t index) const { return qx_filevirtual_getfilesize(container_, index); }

  static int32_t ginstall(qx_kes* k) { return qx_filevirtual_ginstall(k ? k->gethandle() : nullptr); }
  static void install() { qx_filevirtual_install(); }
  static void uninstall() { qx_filevirtual_uninstall(); }
  static int32_t getnbfilevirtual() { return qx_filevirtual_getnbfilevirtual(); }
  // The create calls pass no handle among themselves, so build one container at a time:
  // createopen, the additions, then createclose.
  static void createopen(const char* output) { qx_filevirtual_createopen(output); }
  static int32_t createaddfile(const char* source, const char* member) {
    return qx_filevirtual_createaddfile(source, member);
  }
  static int32_t createadddirectory(const char* directory, const char* prefix, int32_t first, int32_t count) {
    return qx_filevirtual_createadddirectory(directory, prefix, first, count);
  }
  static int32_t createaddpackfile(const char* source, const char* member, int32_t method) {
    return qx_filevirtual_createaddpackfile(source, member, method);
  }
  static int32_t createaddpackdirectory(const char* directory, const char* prefix, int32_t first, int32_t count,
                                        int32_t method) {
    return qx_filevirtual_createaddpackdirectory(directory, prefix, first, count, method);
  }
  static void createclose() { qx_filevirtual_createclose(); }
  static void extract(const char* path) { qx_filevirtual_extract(path); }
  static void attach(const char* container, const char* host) { qx_filevirtual_attach(container, host); }

 private:
  static void ownerdestroy(void* owner) {
    auto* self = static_cast<qx_filevirtual*>(owner);
    // The explicit destructor call matches the placement new in of. Using delete instead would
    // hand engine memory to the wrong allocator.
    self->~qx_filevirtual();
    qx_mem_dealloc(self, "sources/qx_filevirtual_hpp", __LINE__);
  }
  qx_tfilevirtual* container_;
};
