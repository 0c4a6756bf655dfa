// The single, lazily created instance of a framework or game class.
//
// A class T derives from qx_singleton<T> as its first base, so the
// singleton's virtual destructor is the first entry of T's virtual table.
// getinstance creates the instance on first use, wherever that happens
// (allocated zero-filled through qx_object's operators; null when the heap
// refuses); the instance lives until its owner deletes it. Deletion belongs
// to the owner: delete through the object, then clear the instance pointer
// (deleteinstance does both). Destructors never touch the pointer, so a
// deleted singleton is created afresh by its next use.
#pragma once

#include "qx_object.hpp"

template <typename T>
class qx_singleton : public qx_object {
 public:
  virtual ~qx_singleton() {}

  // The instance, created first when there is none: one test of a pointer,
  // a call only on first use.
  static T* getinstance() {
    if (!instance) instance = new T();
    return instance;
  }
  // The instance or null, never creating one.
  static T* peekinstance() { return instance; }
  // The owner's end of the instance: deletes it (when there is one) and
  // clears the pointer.
  static void deleteinstance() {
    T* object = instance;
    instance = nullptr;
    delete object;
  }

  static inline T* instance = nullptr;
};
