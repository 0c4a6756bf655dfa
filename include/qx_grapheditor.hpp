// Header class of node graphs: one wrapped qx_tgrapheditor, methods
// forwarding to qx_grapheditor under their names without the prefix.
//
// A wrapper owns nothing: the graph owns its wrapper. Constructing one makes
// it the graph's owner, and freeing the graph deletes the wrapper through the
// destroy callback, so a wrapper lives exactly as long as its graph and is
// never deleted by its user. Graphs returned here come wrapped: by the reuse
// rule (the graph's registered wrapper, else a new one) or, for create and
// copy, always in a new wrapper. Reference, node and link records pass as
// plain pointers; fields and pictures come in their own header classes.
#pragma once

#include <cstddef>

#include "qx_bitmap.hpp"
#include "qx_field.hpp"
#include "qx_grapheditor.h"
#include "qx_kes.hpp"
#include "qx_mem.h"

// Presents a node graph as an object whose methods forward to the C functions with the stored
// graph pointer. Raw results are turned into objects on the way out: graphs through owned or wrap,
// fields through fieldof, bitmaps through their own class. On the way in, field and bitmap objects
// are reduced to raw pointers, with null passed on as null. The lifetime runs from the graph to
// the object: free releases the graph, its callback deletes the object, and the object must not be
// touched after that.
class qx_grapheditor {
 public:
  // Leaves graph null and registers no owner, so no callback will ever delete such an object and
  // its methods hand a null graph to the C functions.
  qx_grapheditor() {}
  // Does not free the graph. Deleting an object by hand would leave its graph holding a stale
  // owner pointer, which owned would later return.
  ~qx_grapheditor() {}
  // The registered callback uses delete, so an object bound to a graph must come from new and
  // never live on the stack. A null graph is not tested here; wrap filters it out beforehand.
  explicit qx_grapheditor(qx_tgrapheditor* g) : graph(g) { qx_grapheditor_setparentclass(g, this, destroycallback); }

  // Class-level new and delete keep both ends on the engine allocator: wrap allocates here and
  // destroycallback releases through the matching delete. Changing only one of the two would mix
  // heaps.
  static void* operator new(size_t size) {
    return qx_mem_clearalloc(static_cast<uint32_t>(size), "include/qx_grapheditor.hpp", 1);
  }
  static void operator delete(void* p) { qx_mem_dealloc(p, "include/qx_grapheditor.hpp", 2); }

  // Deletes the wrapper that owned a graph being freed.
  static void destroycallback(void* owner) {
    // The owner arrives as an untyped pointer, so the cast relies on this callback being
    // registered only together with a qx_grapheditor. The destructor does not call back into the
    // graph, so its freeing is not entered twice.
    if (owner) delete static_cast<qx_grapheditor*>(owner);
  }

  qx_tgrapheditor* getgraph() const { return graph; }
  static int32_t ginstall(qx_kes* k) { return qx_grapheditor_ginstall(k ? k->gethandle() : nullptr); }
  // More than a lookup: a graph without an owner gets a new object here, and only a null graph
  // gives null.
  static qx_grapheditor* getparentclass(qx_tgrapheditor* g) { return owned(g); }
  // Replaces the registration made by the constructor, so the graph's freeing no longer reaches
  // this object through destroycallback. Since owned casts whatever is registered, a later
  // wrapping call on this graph needs the new owner to be a qx_grapheditor too.
  void setparentclass(void* owner, qx_tdestroycallback callback) {
    qx_grapheditor_setparentclass(graph, owner, callback);
  }

  static qx_grapheditor* create() { return wrap(qx_grapheditor_new()); }
  // A failed load that yields a null graph comes back as null, so test the result before using it.
  static qx_grapheditor* load(const char* filename) { return owned(qx_grapheditor_load(filename)); }
  static qx_grapheditor* loadchunck(int32_t handle, int32_t limit, int32_t position) {
    return owned(qx_grapheditor_loadchunck(handle, limit, position));
  }
  void save(const char* filename) { qx_grapheditor_save(graph, filename); }
  int32_t savechunck(int32_t handle) { return qx_grapheditor_savechunck(graph, handle); }
  // Frees the graph, and with it this wrapper: the object is gone afterwards.
  void free() { qx_grapheditor_free(graph); }
  // Goes through wrap and not owned, so the constructor registers a fresh object on the copy
  // whatever owner the copy arrived with. Original and copy therefore never share one object.
  qx_grapheditor* copy() const { return wrap(qx_grapheditor_copy(graph)); }
  char* getname() const { return qx_grapheditor_getname(graph); }
  void setname(const char* name) { qx_grapheditor_setname(graph, name); }

  // ---- References ----
  void insertref() { qx_grapheditor_insertref(graph); }
  void deleteref(int32_t i) { qx_grapheditor_deleteref(graph, i); }
  void freeref() { qx_grapheditor_freeref(graph); }
  int32_t getnbref() const { return qx_grapheditor_getnbref(graph); }
  qx_tgrapheditorref* getindexedref(int32_t i) const { return qx_grapheditor_getindexedref(graph, i); }
  qx_tgrapheditorref* getnamedref(const char* type) const { return qx_grapheditor_getnamedref(graph, type); }
  int32_t getrefindex(qx_tgrapheditorref* r) const { return qx_grapheditor_getrefindex(graph, r); }
  // The graph is not passed on, so the record alone decides the result; nothing checks that it
  // belongs to this graph.
  char* refgettype(qx_tgrapheditorref* r) const { return qx_grapheditor_refgettype(r); }
  void refsettype(qx_tgrapheditorref* r, const char* type) { qx_grapheditor_refsettype(r, type); }
  // The second colour is named red because r is already the record. The order is a, red, g, b, the
  // same as in refsetcolor.
  void refgetcolor(qx_tgrapheditorref* r, int32_t* a, int32_t* red, int32_t* g, int32_t* b) const {
    qx_grapheditor_refgetcolor(r, a, red, g, b);
  }
  void refsetcolor(qx_tgrapheditorref* r, int32_t a, int32_t red, int32_t g, int32_t b) {
    qx_grapheditor_refsetcolor(r, a, red, g, b);
  }
  int32_t refgetbitmap(qx_tgrapheditorref* r) const { return qx_grapheditor_refgetbitmap(r); }
  // Needs the graph as well as the record, unlike refgetbitmap, so call it on the object whose
  // graph holds the record.
  void refsetbitmap(qx_tgrapheditorref* r, int32_t i) { qx_grapheditor_refsetbitmap(graph, r, i); }
  // Although const, this may allocate: a field that has no owner yet gets a new object in fieldof.
  qx_field* refgetfield(qx_tgrapheditorref* r) const { return fieldof(qx_grapheditor_refgetfield(r)); }
  // A null field object is passed on as a null field, so the C function is called in that case
  // too.
  void refsetfield(qx_tgrapheditorref* r, qx_field* f) { qx_grapheditor_refsetfield(r, f ? f->gethandle() : nullptr); }

  // ---- Nodes ----
  void insertnode() { qx_grapheditor_insertnode(graph); }
  void deletenode(int32_t i) { qx_grapheditor_deletenode(graph, i); }
  void freenode() { qx_grapheditor_freenode(graph); }
  int32_t getnbnode() const { return qx_grapheditor_getnbnode(graph); }
  qx_tgrapheditornode* getindexednode(int32_t i) const { return qx_grapheditor_getindexednode(graph, i); }
  qx_tgrapheditornode* getnamednode(const char* name) const { return qx_grapheditor_getnamednode(graph, name); }
  int32_t getnodeindex(qx_tgrapheditornode* n) const { return qx_grapheditor_getnodeindex(graph, n); }
  char* nodegetname(qx_tgrapheditornode* n) const { return qx_grapheditor_nodegetname(n); }
  void nodesetname(qx_tgrapheditornode* n, const char* name) { qx_grapheditor_nodesetname(n, name); }
  char* nodegettype(qx_tgrapheditornode* n) const { return qx_grapheditor_nodegettype(n); }
  void nodesettype(qx_tgrapheditornode* n, const char* type) { qx_grapheditor_nodesettype(n, type); }
  void nodegetpos(qx_tgrapheditornode* n, int32_t* x, int32_t* y) const { qx_grapheditor_nodegetpos(n, x, y); }
  void nodesetpos(qx_tgrapheditornode* n, int32_t x, int32_t y) { qx_grapheditor_nodesetpos(n, x, y); }
  void nodegetcolor(qx_tgrapheditornode* n, int32_t* a, int32_t* r, int32_t* g, int32_t* b) const {
    qx_grapheditor_nodegetcolor(n, a, r, g, b);
  }
  void nodesetcolor(qx_tgrapheditornode* n, int32_t a, int32_t r, int32_t g, int32_t b) {
    qx_grapheditor_nodesetcolor(n, a, r, g, b);
  }
  int32_t nodegetbitmap(qx_tgrapheditornode* n) const { return qx_grapheditor_nodegetbitmap(n); }
  void nodesetbitmap(qx_tgrapheditornode* n, int32_t i) { qx_grapheditor_nodesetbitmap(graph, n, i); }
  qx_field* nodegetfield(qx_tgrapheditornode* n) const {
    return fieldof(qx_grapheditor_nodegetfield(n));
  }
  void nodesetfield(qx_tgrapheditornode* n, qx_field* f) {
    qx_grapheditor_nodesetfield(n, f ? f->gethandle() : nullptr);
  }
  // The target is an integer, whereas nodeisparent takes two node records; linkgettargetnode gives
  // the target back as an integer as well.
  void nodeinsertlink(qx_tgrapheditornode* n, int32_t target) { qx_grapheditor_nodeinsertlink(graph, n, target); }
  int32_t nodeisparent(qx_tgrapheditornode* n, qx_tgrapheditornode* other) const {
    return qx_grapheditor_nodeisparent(graph, n, other);
  }
  // Works on the node record alone, while nodeinsertlink also needs the graph.
  void nodedeletelink(qx_tgrapheditornode* n, int32_t i) { qx_grapheditor_nodedeletelink(n, i); }
  void nodefreelink(qx_tgrapheditornode* n) { qx_grapheditor_nodefreelink(n); }
  int32_t nodegetnblink(qx_tgrapheditornode* n) const { return qx_grapheditor_nodegetnblink(n); }
  qx_tgrapheditorlink* nodegetindexedlink(qx_tgrapheditornode* n, int32_t i) const {
    return qx_grapheditor_nodegetindexedlink(n, i);
  }
  qx_tgrapheditorlink* nodegetnamedlink(qx_tgrapheditornode* n, const char* name) const {
    return qx_grapheditor_nodegetnamedlink(n, name);
  }
  int32_t nodegetlinkindex(qx_tgrapheditornode* n, qx_tgrapheditorlink* l) const {
    return qx_grapheditor_nodegetlinkindex(n, l);
  }

  // ---- Links ----
  char* linkgetname(qx_tgrapheditorlink* l) const { return qx_grapheditor_linkgetname(l); }
  void linksetname(qx_tgrapheditorlink* l, const char* name) { qx_grapheditor_linksetname(l, name); }
  char* linkgettype(qx_tgrapheditorlink* l) const { return qx_grapheditor_linkgettype(l); }
  void linksettype(qx_tgrapheditorlink* l, const char* type) { qx_grapheditor_linksettype(l, type); }
  void linkgetcolor(qx_tgrapheditorlink* l, int32_t* a, int32_t* r, int32_t* g, int32_t* b) const {
    qx_grapheditor_linkgetcolor(l, a, r, g, b);
  }
  void linksetcolor(qx_tgrapheditorlink* l, int32_t a, int32_t r, int32_t g, int32_t b) {
    qx_grapheditor_linksetcolor(l, a, r, g, b);
  }
  int32_t linkgettargetnode(qx_tgrapheditorlink* l) const { return qx_grapheditor_linkgettargetnode(l); }
  void linksettargetnode(qx_tgrapheditorlink* l, int32_t target) { qx_grapheditor_linksettargetnode(l, target); }
  qx_field* linkgetfield(qx_tgrapheditorlink* l) const {
    return fieldof(qx_grapheditor_linkgetfield(l));
  }
  void linksetfield(qx_tgrapheditorlink* l, qx_field* f) {
    qx_grapheditor_linksetfield(l, f ? f->gethandle() : nullptr);
  }

  // ---- Pictures ----
  // The graph takes the wrapper's bitmap over.
  void insertbitmap(qx_bitmap* b) { qx_grapheditor_insertbitmap(graph, b ? b->getbitmap() : nullptr); }
  void deletebitmap(int32_t i) { qx_grapheditor_deletebitmap(graph, i); }
  void freebitmap() { qx_grapheditor_freebitmap(graph); }
  int32_t getnbbitmap() const { return qx_grapheditor_getnbbitmap(graph); }
  // The raw bitmap goes through qx_bitmap::getparentclass, so callers receive the wrapper class
  // and not the engine record.
  qx_bitmap* getindexedbitmap(int32_t i) const {
    return qx_bitmap::getparentclass(qx_grapheditor_getindexedbitmap(graph, i));
  }
  qx_bitmap* getnamedbitmap(const char* name) const {
    return qx_bitmap::getparentclass(qx_grapheditor_getnamedbitmap(graph, name));
  }
  // The search uses the underlying bitmap and not the address of the wrapper object.
  int32_t getbitmapindex(qx_bitmap* b) const {
    return qx_grapheditor_getbitmapindex(graph, b ? b->getbitmap() : nullptr);
  }

 private:
  // Set at construction and never changed afterwards, so one object stays bound to one graph for
  // life.
  qx_tgrapheditor* graph = nullptr;

  // Does not look for an existing owner. On a graph that already has an object it would register a
  // second one and the first would lose its callback, so use it only for new graphs or after the
  // check in owned.
  static qx_grapheditor* wrap(qx_tgrapheditor* g) { return g ? new qx_grapheditor(g) : nullptr; }
  // A field's wrapper by the reuse rule.
  static qx_field* fieldof(qx_tfield* f) {
    if (!f) return nullptr;
    // The cast requires that a field's registered owner is a qx_field.
    if (void* owner = qx_field_getparentclass(f)) return static_cast<qx_field*>(owner);
    return new qx_field(f);
  }
  static qx_grapheditor* owned(qx_tgrapheditor* g) {
    if (!g) return nullptr;
    // The first call for a graph finds no owner and goes on to wrap, whose constructor registers
    // the object; a second call finds it here and returns the same pointer.
    if (void* owner = qx_grapheditor_getparentclass(g)) return static_cast<qx_grapheditor*>(owner);
    return wrap(g);
  }
};
