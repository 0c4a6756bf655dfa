// Header class of the script machine: a handle wrapping one compiled class.
//
// A wrapper registers itself as its class's parent object, so that freeing
// the class (free, freelink, freeall, or the machine's own freeing) deletes
// the wrapper through the destroy callback: a wrapper that wraps a class is
// never deleted by its user. Wrappers the class creates live in qx_mem blocks
// tagged with this header. Of the compiler's operations only the field
// splitter exists yet; the others join with the compiler.
#pragma once

#include <new>

#include "qx_kes.h"
#include "qx_kescompiler.h"
#include "qx_mem.h"

// Gives the script machine an object form: an instance holds one class pointer and nothing else,
// and its methods hand that pointer to the matching qx_kes function and return the answer
// untouched. Classes leaving the machine become wrappers along two paths: compiling and loading go
// straight to wrap, while lookups by index or name go through getparentclass, which reuses a
// registered wrapper. A wrapper made on either path registers destroy with its class, and that
// callback later takes it down. The methods grouped as the machine's own pass no handle.
class qx_kes {
 public:
  // Leaves the handle null and registers nothing, so no class will ever delete such an object: it
  // stays its creator's to destroy.
  qx_kes() {}
  // Neither frees the class nor clears its parent pointer; destroying a wrapper that is still
  // registered would leave the class pointing at dead memory.
  ~qx_kes() {}
  // Registers this very address together with destroy, which hands it to qx_mem_dealloc. The
  // object must therefore sit at the start of a qx_mem block, as wrap arranges; one on the stack
  // or from the standard new must not use this constructor.
  explicit qx_kes(qx_tkesclass* c) : handle(c) { qx_kes_setparentclass(c, this, destroy); }

  // Lends the pointer without giving up the registration: if the class is freed through it, this
  // wrapper goes too.
  qx_tkesclass* gethandle() const { return handle; }

  // The class's wrapper: its parent object when it has one, else a new one.
  static qx_kes* getparentclass(qx_tkesclass* c) {
    if (!c) return nullptr;
    // The cast is unchecked, so a parent found here must be a qx_kes. A class given another kind
    // of parent through setparentclass must not be passed to this method.
    if (void* parent = qx_kes_getparentclass(c)) return static_cast<qx_kes*>(parent);
    // Wrapping also registers, so the next call for the same class finds this wrapper as the
    // parent and allocates nothing.
    return wrap(c);
  }
  // Puts another object in the place this wrapper took at construction. From then on the class no
  // longer refers to the wrapper, and the callback given here must suit the new parent.
  qx_tkesclass* setparentclass(void* parent, qx_tdestroycallback callback) {
    return qx_kes_setparentclass(handle, parent, callback);
  }
  static int32_t ginstall(qx_kes* k) { return qx_kes_ginstall(k ? k->handle : nullptr); }

  // Classes that are new get a new wrapper.
  static qx_kes* finishprecompilation() { return wrap(qx_kes_finishprecompilation()); }
  // A null result can also mean that the wrapper's block was refused: wrap does not undo the
  // compilation, so the class itself may exist.
  static qx_kes* compile(const char* filename) { return wrap(qx_kes_compile(filename)); }
  static qx_kes* load(const char* filename) { return wrap(qx_kes_load(filename)); }
  static qx_kes* loadchunck(int32_t file, int32_t limit, int32_t position) {
    return wrap(qx_kes_loadchunck(file, limit, position));
  }
  // Goes through getparentclass rather than wrap because the class may already have a wrapper;
  // wrapping it again would register a second one over the first.
  static qx_kes* getindexedclass(int32_t index) { return getparentclass(qx_kes_getindexedclass(index)); }
  static qx_kes* getnamedclass(const char* name) { return getparentclass(qx_kes_getnamedclass(name)); }

  // On the wrapped class.
  int32_t save(const char* filename) { return qx_kes_save(handle, filename); }
  int32_t savechunck(int32_t file) { return qx_kes_savechunck(handle, file); }
  // The destroy callback may delete this wrapper before the call returns, so nothing here touches
  // a member afterwards. The caller must likewise drop its pointer and use only the returned
  // number.
  int32_t free() { return qx_kes_free(handle); }
  // Ends the wrapper's life in the same way as free.
  int32_t freelink() { return qx_kes_freelink(handle); }
  char* getclassname() const { return qx_kes_getclassname(handle); }
  int32_t getnbadress() const { return qx_kes_getnbadress(handle); }
  int32_t setuserbreakpoint(int32_t index) { return qx_kes_setuserbreakpoint(handle, index); }
  int32_t disassemble(int32_t index, char* position, char* mnemonic, char* operands, char* source) const {
    return qx_kes_disassemble(handle, index, position, mnemonic, operands, source);
  }
  int32_t disassembletofile(const char* filename) const { return qx_kes_disassembletofile(handle, filename); }
  int32_t getlabeladress(const char* name) const { return qx_kes_getlabeladress(handle, name); }
  // The function takes no C++ parameters, so a registered function receives nothing through its
  // signature.
  int32_t registerintfunction(const char* name, int32_t (*f)()) { return qx_kes_registerintfunction(handle, name, f); }
  int32_t registerfloatfunction(const char* name, float (*f)()) { return qx_kes_registerfloatfunction(handle, name, f); }
  int32_t registervoidfunction(const char* name, qx_addr32 (*f)()) {
    return qx_kes_registervoidfunction(handle, name, f);
  }
  int32_t modifyconstint(const char* name, int32_t v) { return qx_kes_modifyconstint(handle, name, v); }
  int32_t modifyconstfloat(const char* name, float v) { return qx_kes_modifyconstfloat(handle, name, v); }
  // The value is 32 bits wide, so a native pointer of a 64-bit build does not fit in it.
  int32_t modifyconstvoid(const char* name, uint32_t v) { return qx_kes_modifyconstvoid(handle, name, v); }
  int32_t getnamedvariable(const char* name) const { return qx_kes_getnamedvariable(handle, name); }
  int32_t getvariabletype(const char* name) const { return qx_kes_getvariabletype(handle, name); }
  int32_t getsizeclonedvar() const { return qx_kes_getsizeclonedvar(handle); }
  // The block belongs to the caller and is only read here; the wrapper keeps no pointer to it.
  int32_t restoreclonedvar(const uint32_t* s) { return qx_kes_restoreclonedvar(handle, s); }
  int32_t restorenovoidclonedvar(const uint32_t* s) { return qx_kes_restorenovoidclonedvar(handle, s); }
  // Writes into memory the caller supplies, with no size passed along, so room must be made before
  // the call.
  int32_t clonevar(uint32_t* s) const { return qx_kes_clonevar(handle, s); }
  int32_t getnbclonedvar() const { return qx_kes_getnbclonedvar(handle); }
  int32_t getnamedclonedvar(const char* name) const { return qx_kes_getnamedclonedvar(handle, name); }
  // These accessors take the block on each call besides the handle, so one class can be used with
  // several blocks.
  int32_t getclonedvarint(const uint32_t* s, int32_t i) const { return qx_kes_getclonedvarint(handle, s, i); }
  int32_t setclonedvarint(uint32_t* s, int32_t i, int32_t v) { return qx_kes_setclonedvarint(handle, s, i, v); }
  float getclonedvarfloat(const uint32_t* s, int32_t i) const { return qx_kes_getclonedvarfloat(handle, s, i); }
  int32_t setclonedvarfloat(uint32_t* s, int32_t i, float v) { return qx_kes_setclonedvarfloat(handle, s, i, v); }
  uint32_t getclonedvarvoid(const uint32_t* s, int32_t i) const { return qx_kes_getclonedvarvoid(handle, s, i); }
  int32_t setclonedvarvoid(uint32_t* s, int32_t i, uint32_t v) { return qx_kes_setclonedvarvoid(handle, s, i, v); }
  // The int, the float and the 32-bit value are all passed on in every call, whichever of them the
  // script uses.
  int32_t execute(int32_t index, int32_t i, float f, uint32_t v) { return qx_kes_execute(handle, index, i, f, v); }

  // On every loaded class.
  int32_t saveall(const char* filename) { return qx_kes_saveall(filename); }
  int32_t saveallchunck(int32_t file) { return qx_kes_saveallchunck(file); }

  // The machine's own operations.
  static int32_t install() { return qx_kes_install(); }
  static int32_t uninstall() { return qx_kes_uninstall(); }
  // Wrappers go with their classes, so pointers to them kept elsewhere are dead after this call.
  static int32_t freeall() { return qx_kes_freeall(); }
  static int32_t getnbclass() { return qx_kes_getnbclass(); }
  // Hands back the bare class pointer, not a wrapper; pass it to getparentclass to get one.
  static int32_t getcurrentclass(char* name, qx_tkesclass** c, int32_t* index, int32_t* line) {
    return qx_kes_getcurrentclass(name, c, index, line);
  }
  static int32_t setbreakpoint() { return qx_kes_setbreakpoint(); }
  static int32_t resetnbexecutedinstruction() { return qx_kes_resetnbexecutedinstruction(); }
  static int32_t getnbexecutedinstruction() { return qx_kes_getnbexecutedinstruction(); }
  static int32_t getnbvariable() { return qx_kes_getnbvariable(); }
  static char* getvariablename(int32_t i) { return qx_kes_getvariablename(i); }
  static int32_t getindexedvariabletype(int32_t i) { return qx_kes_getindexedvariabletype(i); }
  static int32_t getvariableint(int32_t i) { return qx_kes_getvariableint(i); }
  static float getvariablefloat(int32_t i) { return qx_kes_getvariablefloat(i); }
  static uint32_t getvariablevoid(int32_t i) { return qx_kes_getvariablevoid(i); }
  static int32_t setvariableint(int32_t i, int32_t v) { return qx_kes_setvariableint(i, v); }
  static int32_t setvariablefloat(int32_t i, float v) { return qx_kes_setvariablefloat(i, v); }
  static int32_t setvariablevoid(int32_t i, uint32_t v) { return qx_kes_setvariablevoid(i, v); }
  static int32_t getvariabledresult() { return qx_kes_getvariabledresult(); }
  static float getvariablefresult() { return qx_kes_getvariablefresult(); }
  static uint32_t getvariablearesult() { return qx_kes_getvariablearesult(); }
  static int32_t getargumenttype(int32_t n) { return qx_kes_getargumenttype(n); }
  static int32_t getargument(int32_t n, uint32_t* out) { return qx_kes_getargument(n, out); }
  static int32_t getargumentstringonly(int32_t n, char* out) { return qx_kes_getargumentstringonly(n, out); }
  static int32_t getargumentstring(int32_t n, char* out) { return qx_kes_getargumentstring(n, out); }
  static int32_t getargumentint(int32_t n, int32_t* out) { return qx_kes_getargumentint(n, out); }
  static int32_t getargumentfloat(int32_t n, float* out) { return qx_kes_getargumentfloat(n, out); }
  static int32_t getargumentvoid(int32_t n, uint32_t* out) { return qx_kes_getargumentvoid(n, out); }
  static int32_t setargument(int32_t n, uint32_t v) { return qx_kes_setargument(n, v); }
  static int32_t setargumentint(int32_t n, int32_t v) { return qx_kes_setargumentint(n, v); }
  static int32_t setargumentfloat(int32_t n, float v) { return qx_kes_setargumentfloat(n, v); }
  static int32_t setargumentvoid(int32_t n, uint32_t v) { return qx_kes_setargumentvoid(n, v); }
  static int32_t pluginargumentbegin() { return qx_kes_pluginargumentbegin(); }
  static int32_t pluginargumentend() { return qx_kes_pluginargumentend(); }
  static int32_t ispluginargument() { return qx_kes_ispluginargument(); }
  // Choose the method by the type wanted, since C++ converts silently: pushint(2.9f) passes on 2,
  // while pushfloat(2.9f) keeps the fraction.
  static int32_t pushint(int32_t v) { return qx_kes_pushint(v); }
  static int32_t pushfloat(float v) { return qx_kes_pushfloat(v); }
  static int32_t pushvoid(uint32_t v) { return qx_kes_pushvoid(v); }
  static int32_t popint(int32_t* out) { return qx_kes_popint(out); }
  static int32_t popfloat(float* out) { return qx_kes_popfloat(out); }
  static int32_t popvoid(uint32_t* out) { return qx_kes_popvoid(out); }
  static int32_t displaystatus() { return qx_kes_displaystatus(); }
  static int32_t getfield(char* out, const char* line, int32_t n) { return qx_kes_getfield(out, line, n); }

 private:
  // A string literal lives as long as the program, so the pointer stays valid for any block tagged
  // with it.
  static constexpr const char* kFile = "qx_kes_hpp";

  // A new zeroed wrapper on the class, registered as its parent; null for
  // a null class (nothing is allocated then).
  static qx_kes* wrap(qx_tkesclass* c) {
    if (!c) return nullptr;
    // Gives raw memory only; the constructor has to be run on it separately.
    void* block = qx_mem_clearalloc(sizeof(qx_kes), kFile, __LINE__);
    // Placement new builds the wrapper inside the block, so its address is the block's own, the
    // one destroy must give back.
    return block ? new (block) qx_kes(c) : nullptr;
  }
  static void destroy(void* wrapper) {
    if (!wrapper) return;
    // The block did not come from the standard new, so the destructor is called by hand and the
    // memory returned in a second step; a delete expression would use the wrong allocator.
    static_cast<qx_kes*>(wrapper)->~qx_kes();
    qx_mem_dealloc(wrapper, kFile, __LINE__);
  }

  // Not owned. The initialiser serves the default constructor; no method changes the value later.
  qx_tkesclass* handle = nullptr;
};
