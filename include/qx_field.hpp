// Header class of property sheets: one wrapped sheet, methods forwarding to
// qx_field under their names without the prefix.
//
// A wrapper owns nothing: the sheet owns the wrapper. Constructing one makes
// it the sheet's owner, and freeing the sheet deletes the wrapper, so a
// wrapper lives exactly as long as its sheet. Wrappers therefore always come
// from new (served by the engine allocator), never from the stack.
#pragma once

#include <cstddef>

#include "qx_field.h"
#include "qx_kes.hpp"
#include "qx_mem.h"

// Lets C++ code work on property sheets through an object that stores one sheet pointer and
// forwards each operation to qx_field. New sheets from create, load, loadchunck and copy go
// through wrap, while nested sheets reached by a key go through owned, which reuses a wrapper
// already registered. Each wrapper registers itself in its constructor, and release deletes it
// when the sheet calls back. After free, or after anything else that frees the sheet, the object
// must not be touched.
class qx_grapheditor;

class qx_field {
 public:
  // Registers release as the sheet's callback, which is what later deletes this object. The sheet
  // must not be null and should have no wrapper yet; wrap and owned see to the null test.
  explicit qx_field(qx_tfield* sheet) : handle(sheet) { qx_field_setparentclass(sheet, this, release); }

  // The narrowing to 32 bits loses nothing, as the class holds a single pointer: 8 bytes where
  // pointers take 8.
  static void* operator new(size_t size) { return qx_mem_alloc(static_cast<uint32_t>(size), "include/qx_field.hpp", 1); }
  // Pairs with the operator new above, so the delete in release returns the block to the allocator
  // it came from.
  static void operator delete(void* p) { qx_mem_dealloc(p, "include/qx_field.hpp", 2); }

  qx_tfield* gethandle() const { return handle; }
  static int32_t ginstall(qx_kes* k) { return qx_field_ginstall(k ? k->gethandle() : nullptr); }

  // Sheets obtained here come wrapped; null when the operation gives null.
  static qx_field* create() { return wrap(qx_field_new()); }
  static qx_field* load(const char* filename) { return wrap(qx_field_load(filename)); }
  // The last two arguments are limit and then position; both are int32_t, so a swap compiles
  // silently.
  static qx_field* loadchunck(int32_t h, int32_t limit, int32_t position) {
    return wrap(qx_field_loadchunck(h, limit, position));
  }
  qx_field* copy() const { return wrap(qx_field_copy(handle)); }
  // Frees the sheet, and with it this wrapper.
  void free() { qx_field_free(handle); }

  int32_t save(const char* filename) const { return qx_field_save(handle, filename); }
  int32_t savechunck(int32_t h) const { return qx_field_savechunck(handle, h); }
  void deleteall() { qx_field_deleteall(handle); }
  int32_t getnbkey() const { return qx_field_getnbkey(handle); }
  // For a wrapped sheet this is the address of its wrapper, given as a void pointer because the
  // module does not know the class.
  void* getparentclass() const { return qx_field_getparentclass(handle); }
  qx_ttexteditor* gettexteditor() const { return qx_field_gettexteditor(handle); }
  void settexteditor(qx_ttexteditor* document) { qx_field_settexteditor(handle, document); }
  // The attached graph as its wrapper (the graph's own, else a new one);
  // null for none. Defined in qx_grapheditor.hpp, included below.
  qx_grapheditor* getgrapheditor() const;
  // Only declared here, because the graph's class is still incomplete at this point and its
  // members cannot be used until the header at the end is included.
  void setgrapheditor(qx_grapheditor* graph);
  qx_ttexteditor* exporttotexteditor() const { return qx_field_exporttotexteditor(handle); }
  void importfromtexteditor(qx_ttexteditor* document) { qx_field_importfromtexteditor(handle, document); }
  void controlkey(int32_t index) { qx_field_controlkey(handle, index); }
  void controlallkey() { qx_field_controlallkey(handle); }

  int32_t insertkey(const char* name, const char* value, const char* control) {
    return qx_field_insertkey(handle, name, value, control);
  }
  void insertindexedkey(int32_t index, const char* name, const char* value, const char* control) {
    qx_field_insertindexedkey(handle, index, name, value, control);
  }
  void deletekey(int32_t index) { qx_field_deletekey(handle, index); }
  void renamekey(int32_t index, const char* name, const char* value, const char* control) {
    qx_field_renamekey(handle, index, name, value, control);
  }
  int32_t getkeyindex(const char* name) const { return qx_field_getkeyindex(handle, name); }

  char* getindexedkeyname(int32_t i) { return qx_field_getindexedkeyname(handle, i); }
  void setindexedkeyname(int32_t i, const char* name) { qx_field_setindexedkeyname(handle, i, name); }
  char* getindexedkeyvalue(int32_t i) { return qx_field_getindexedkeyvalue(handle, i); }
  void setindexedkeyvalue(int32_t i, const char* value) { qx_field_setindexedkeyvalue(handle, i, value); }
  // element picks one value within the key, in addition to the index that picks the key itself.
  // The setters have no such argument and take one value.
  int32_t getindexedkeyint(int32_t i, int32_t element) const { return qx_field_getindexedkeyint(handle, i, element); }
  float getindexedkeyfloat(int32_t i, int32_t element) const {
    return qx_field_getindexedkeyfloat(handle, i, element);
  }
  void setindexedkeyint(int32_t i, int32_t v) { qx_field_setindexedkeyint(handle, i, v); }
  void setindexedkeyfloat(int32_t i, float v) { qx_field_setindexedkeyfloat(handle, i, v); }
  char* getindexedkeycontrol(int32_t i) { return qx_field_getindexedkeycontrol(handle, i); }
  void setindexedkeycontrol(int32_t i, const char* control) { qx_field_setindexedkeycontrol(handle, i, control); }
  int32_t getindexedkeylevel(int32_t i) const { return qx_field_getindexedkeylevel(handle, i); }
  void setindexedkeylevel(int32_t i, int32_t level) { qx_field_setindexedkeylevel(handle, i, level); }
  int32_t getindexedkeyid(int32_t i) const { return qx_field_getindexedkeyid(handle, i); }
  void setindexedkeyid(int32_t i, int32_t id) { qx_field_setindexedkeyid(handle, i, id); }
  // Fills the four pointers in the order a, r, g, b, the order setindexedkeycolor takes them in.
  void getindexedkeycolor(int32_t i, int32_t* a, int32_t* r, int32_t* g, int32_t* b) const {
    qx_field_getindexedkeycolor(handle, i, a, r, g, b);
  }
  void setindexedkeycolor(int32_t i, int32_t a, int32_t r, int32_t g, int32_t b) {
    qx_field_setindexedkeycolor(handle, i, a, r, g, b);
  }
  // The nested sheet's wrapper, made when the sheet has none yet.
  qx_field* getindexedkeyfield(int32_t i) const { return owned(qx_field_getindexedkeyfield(handle, i)); }
  // A null nested wrapper is passed on as a null sheet. Otherwise only the sheet inside is handed
  // over; its wrapper stays registered with it.
  void setindexedkeyfield(int32_t i, qx_field* nested) {
    qx_field_setindexedkeyfield(handle, i, nested ? nested->handle : nullptr);
  }
  void moveindexedkeyup(int32_t i) { qx_field_moveindexedkeyup(handle, i); }
  void moveindexedkeydown(int32_t i) { qx_field_moveindexedkeydown(handle, i); }
  void moveindexedkeytopos(int32_t from, int32_t to) { qx_field_moveindexedkeytopos(handle, from, to); }

  // The first name finds the key and the second is its new name. Later calls by name must use the
  // new one.
  void setnamedkeyname(const char* name, const char* newname) { qx_field_setnamedkeyname(handle, name, newname); }
  char* getnamedkeyvalue(const char* name) { return qx_field_getnamedkeyvalue(handle, name); }
  void setnamedkeyvalue(const char* name, const char* value) { qx_field_setnamedkeyvalue(handle, name, value); }
  int32_t getnamedkeyint(const char* name, int32_t element) const {
    return qx_field_getnamedkeyint(handle, name, element);
  }
  float getnamedkeyfloat(const char* name, int32_t element) const {
    return qx_field_getnamedkeyfloat(handle, name, element);
  }
  void setnamedkeyint(const char* name, int32_t v) { qx_field_setnamedkeyint(handle, name, v); }
  void setnamedkeyfloat(const char* name, float v) { qx_field_setnamedkeyfloat(handle, name, v); }
  char* getnamedkeycontrol(const char* name) { return qx_field_getnamedkeycontrol(handle, name); }
  void setnamedkeycontrol(const char* name, const char* control) {
    qx_field_setnamedkeycontrol(handle, name, control);
  }
  int32_t getnamedkeylevel(const char* name) const { return qx_field_getnamedkeylevel(handle, name); }
  void setnamedkeylevel(const char* name, int32_t level) { qx_field_setnamedkeylevel(handle, name, level); }
  int32_t getnamedkeyid(const char* name) const { return qx_field_getnamedkeyid(handle, name); }
  void setnamedkeyid(const char* name, int32_t id) { qx_field_setnamedkeyid(handle, name, id); }
  void getnamedkeycolor(const char* name, int32_t* a, int32_t* r, int32_t* g, int32_t* b) const {
    qx_field_getnamedkeycolor(handle, name, a, r, g, b);
  }
  void setnamedkeycolor(const char* name, int32_t a, int32_t r, int32_t g, int32_t b) {
    qx_field_setnamedkeycolor(handle, name, a, r, g, b);
  }
  // Goes through owned, so asking twice gives the same object: the first call finds no owner and
  // makes a wrapper, whose constructor registers it, and the second call finds that one.
  qx_field* getnamedkeyfield(const char* name) const { return owned(qx_field_getnamedkeyfield(handle, name)); }
  void setnamedkeyfield(const char* name, qx_field* nested) {
    qx_field_setnamedkeyfield(handle, name, nested ? nested->handle : nullptr);
  }
  void movenamedkeyup(const char* name) { qx_field_movenamedkeyup(handle, name); }
  void movenamedkeydown(const char* name) { qx_field_movenamedkeydown(handle, name); }
  void movenamedkeytopos(const char* name, int32_t to) { qx_field_movenamedkeytopos(handle, name, to); }

 private:
  // Set once by the constructor and never changed, so a wrapper cannot be moved to another sheet.
  qx_tfield* handle;

  // Being private, it also makes the compiler reject a qx_field on the stack or a delete from
  // outside the class.
  ~qx_field() = default;  // only the sheet's free deletes a wrapper
  // Must not free the sheet, since it runs as part of the sheet's own freeing. The cast relies on
  // the constructor having registered a qx_field pointer.
  static void release(void* owner) { delete static_cast<qx_field*>(owner); }
  // Makes a new wrapper without looking for an existing owner, so it suits only sheets just
  // created, loaded or copied. A sheet that may already be wrapped belongs in owned, or it would
  // get a second wrapper.
  static qx_field* wrap(qx_tfield* sheet) { return sheet ? new qx_field(sheet) : nullptr; }
  static qx_field* owned(qx_tfield* sheet) {
    // A key without a nested sheet ends here, before the owner lookup and without allocating.
    if (!sheet) return nullptr;
    // The cast is unchecked: an owner found here has to be a qx_field, so other classes must not
    // register themselves on nested sheets.
    if (void* owner = qx_field_getparentclass(sheet)) return static_cast<qx_field*>(owner);
    return new qx_field(sheet);
  }
};

// The graph accessors need the graph's wrapper class.
#include "qx_grapheditor.hpp"
