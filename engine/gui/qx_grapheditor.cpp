/*
 * Builds, edits, copies, saves and loads a graph made of references, nodes with outgoing links,
 * and pictures. The graph owns its lists, and a reference, node or link holds a property sheet
 * that is freed along with it. Links name their target node by list index, as references and nodes
 * name their picture, so a removal has to renumber the indices that remain. Saving writes a tree
 * of chunks under GRPH; loading walks it in the same order and hands back a complete graph or
 * null. Graphs enter a live set when made and leave it when freed, and the find calls search that
 * set.
 */
#include "qx_grapheditor.h"
#include "qx_liveset.h"

#include <cstring>
#include <new>

#include "qx_array.h"
#include "qx_bitmap.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_filereplace.h"
#include "qx_filechunck.h"
#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_unwind.h"
#include "qx_winbox.h"

namespace {

// Handed with __LINE__ to the memory and array helpers, so a call can be traced to its place here.
constexpr char kSource[] = QX_SOURCE(qx_grapheditor);

// Graphs nest through property sheets (a sheet carries a graph whose
// references and nodes carry sheets); a file nesting deeper than this is
// refused so that it cannot exhaust the stack.
constexpr int32_t kMaxNesting = 16;
// Depth of the graph reads now under way. The outermost read sees 0 and the sixteenth sees 15; a
// seventeenth sees 16 and gets null.
int32_t nesting = 0;

// Copies at most 511 characters and zero-fills the rest of the 512 bytes, so
// stored texts never carry old bytes after their terminator.
void settext(char* field, const char* text) {
  // Built aside before the field is touched, so text may point into the field itself, as when the
  // pointer from a getter is set back.
  char copy[512] = {};
  // A null text gives an empty one, and a text of 600 characters keeps its first 511, so byte 511
  // stays zero as the terminator.
  for (int32_t i = 0; text && i < 511 && text[i]; ++i) copy[i] = text[i];
  std::memcpy(field, copy, sizeof copy);
}

// The four cells are in the order alpha, red, green, blue, which is also the order the COLO chunk
// stores them in.
void setcolor(int32_t* color, int32_t alpha, int32_t red, int32_t green, int32_t blue) {
  color[0] = alpha;
  color[1] = red;
  color[2] = green;
  color[3] = blue;
}

// A caller passes null for a channel it does not want. A null color, which the public getters pass
// for a null record, reads as four zeros.
void getcolor(const int32_t* color, int32_t* alpha, int32_t* red, int32_t* green, int32_t* blue) {
  if (alpha) *alpha = color ? color[0] : 0;
  if (red) *red = color ? color[1] : 0;
  if (green) *green = color ? color[2] : 0;
  if (blue) *blue = color ? color[3] : 0;
}

// The array helpers take the address of a list pointer because they set it when they make a list.
// A record pointer or index taken earlier should therefore be fetched again after an insertion or
// a removal.
void** cells(void* pointer) { return static_cast<void**>(pointer); }

// The sheets go first: once the array is released, their pointers can no longer be reached.
void freelinks(qx_tgrapheditornode* n) {
  for (int32_t i = 0; i < n->nblink; ++i) qx_field_free(n->link[i].field);
  qx_array_free(&n->nblink, cells(&n->link), kSource, __LINE__);
}

void freenodes(qx_tgrapheditor* g) {
  for (int32_t i = 0; i < g->nbnode; ++i) {
    // Links are a separate array per node, so they have to be released before the node cells that
    // point to them.
    freelinks(&g->node[i]);
    qx_field_free(g->node[i].field);
  }
  qx_array_free(&g->nbnode, cells(&g->node), kSource, __LINE__);
}

void freerefs(qx_tgrapheditor* g) {
  for (int32_t i = 0; i < g->nbref; ++i) qx_field_free(g->ref[i].field);
  qx_array_free(&g->nbref, cells(&g->ref), kSource, __LINE__);
}

// Leaves the picture indices in references and nodes as they are. qx_grapheditor_freebitmap resets
// them first; qx_grapheditor_free need not, as the records are gone by then.
void freepictures(qx_tgrapheditor* g) {
  for (int32_t i = 0; i < g->nbbitmap; ++i) qx_bitmap_free(g->bitmap[i]);
  qx_array_free(&g->nbbitmap, cells(&g->bitmap), kSource, __LINE__);
}

// Keeps a picture index in step with the removal of picture i.
void renumberpicture(int32_t* index, int32_t removed) {
  // With picture 1 removed, index 0 stays 0, index 1 becomes -1 (no picture) and index 2 becomes
  // 1. An index of -1 is below any removed one and stays as it is.
  if (*index == removed) *index = -1;
  else if (*index > removed) --*index;
}

}  // namespace

// ---- Graphs ----

namespace {

// The graphs made and not yet freed: the only ones an owner may be handed
// from a script.
QX_LIVESET(live, "qx_grapheditor")

}  // namespace

qx_tgrapheditor* qx_grapheditor_new() {
  auto* g = static_cast<qx_tgrapheditor*>(qx_mem_clearalloc(sizeof(qx_tgrapheditor), kSource, __LINE__));
  // A graph that cannot be registered is not handed out, since the find calls would not recognise
  // it. Callers must expect null.
  if (g && !live().add(g)) {
    qx_mem_dealloc(g, kSource, __LINE__);
    return nullptr;
  }
  return g;
}

// An address counts as a graph only while it is in the live set, so a freed graph or an unrelated
// address gives null.
qx_tgrapheditor* qx_grapheditor_find(const void* address) {
  const auto* g = static_cast<const qx_tgrapheditor*>(address);
  return address && live().has(g) ? const_cast<qx_tgrapheditor*>(g) : nullptr;
}

// A reference, node or link is a cell of a live graph's lists.
qx_tgrapheditorref* qx_grapheditor_findref(const void* address) {
  if (!address) return nullptr;
  // The address is only compared with the start of each cell and never read through, so one left
  // over from a removed record can be passed in. The cost grows with the records of all live
  // graphs.
  for (const qx_tgrapheditor* g : live().records<qx_tgrapheditor>())
    for (int32_t i = 0; i < g->nbref; ++i)
      if (&g->ref[i] == address) return &g->ref[i];
  return nullptr;
}

qx_tgrapheditornode* qx_grapheditor_findnode(const void* address) {
  if (!address) return nullptr;
  for (const qx_tgrapheditor* g : live().records<qx_tgrapheditor>())
    for (int32_t i = 0; i < g->nbnode; ++i)
      if (&g->node[i] == address) return &g->node[i];
  return nullptr;
}

qx_tgrapheditorlink* qx_grapheditor_findlink(const void* address) {
  if (!address) return nullptr;
  // Links sit in arrays owned by nodes, so the search has to go one level deeper than for
  // references and nodes.
  for (const qx_tgrapheditor* g : live().records<qx_tgrapheditor>())
    for (int32_t i = 0; i < g->nbnode; ++i)
      for (int32_t k = 0; k < g->node[i].nblink; ++k)
        if (&g->node[i].link[k] == address) return &g->node[i].link[k];
  return nullptr;
}

void qx_grapheditor_free(qx_tgrapheditor* g) {
  if (!g) return;
  freerefs(g);
  freenodes(g);
  freepictures(g);
  // Runs only when both an owner and a callback were set. The callback receives the owner, not the
  // graph, whose lists are already released.
  if (g->owner && g->destroy) g->destroy(g->owner);
  live().remove(g);
  qx_mem_dealloc(g, kSource, __LINE__);
}

// Duplicates sheets and pictures, so the two graphs can be changed and freed apart. Link targets
// and picture indices copy as plain numbers and stay right because the lists keep their order. The
// owner and its callback are not carried over: freeing the copy does not destroy the original's
// owner.
qx_tgrapheditor* qx_grapheditor_copy(qx_tgrapheditor* g) {
  if (!g) return nullptr;
  // A copy that runs short of memory is freed: none is handed back.
  qx_towned<qx_tgrapheditor, qx_grapheditor_free> c(qx_grapheditor_new());
  if (!c) return nullptr;
  std::memcpy(c->name, g->name, sizeof c->name);
  if (g->nbref > 0) {
    qx_array_copy(&c->nbref, cells(&c->ref), sizeof(qx_tgrapheditorref), g->nbref, g->ref, kSource, __LINE__);
    // The records' sheets are the original's until each has its own.
    for (int32_t i = 0; i < c->nbref; ++i) c->ref[i].field = nullptr;
    // A separate loop, so that if a sheet copy throws, the references not yet reached hold null
    // and not the original's sheets when the copy is freed.
    for (int32_t i = 0; i < c->nbref; ++i) c->ref[i].field = qx_field_copy(g->ref[i].field);
  }
  if (g->nbnode > 0) {
    qx_array_copy(&c->nbnode, cells(&c->node), sizeof(qx_tgrapheditornode), g->nbnode, g->node, kSource, __LINE__);
    // The raw cell copy also brought the original's link arrays. All nodes are cut loose before
    // anything is allocated: should memory run out at node 1 of 3, freeing the copy finds node 2
    // empty and leaves the original's links alone.
    for (int32_t i = 0; i < c->nbnode; ++i) {
      qx_tgrapheditornode& n = c->node[i];
      n.field = nullptr;
      n.nblink = 0;
      n.link = nullptr;
    }
    for (int32_t i = 0; i < c->nbnode; ++i) {
      qx_tgrapheditornode& n = c->node[i];
      const qx_tgrapheditornode& from = g->node[i];
      n.field = qx_field_copy(from.field);
      if (from.nblink > 0) {
        // The count was set to 0 above, so the node shows links only once it has an array of its
        // own.
        qx_array_copy(&n.nblink, cells(&n.link), sizeof(qx_tgrapheditorlink), from.nblink, from.link, kSource,
                      __LINE__);
        for (int32_t j = 0; j < n.nblink; ++j) n.link[j].field = nullptr;
        for (int32_t j = 0; j < n.nblink; ++j) n.link[j].field = qx_field_copy(from.link[j].field);
      }
    }
  }
  if (g->nbbitmap > 0) {
    // Makes a fresh list where the others are copied raw, because copied picture pointers would be
    // shared and then freed by both graphs.
    qx_array_create(&c->nbbitmap, cells(&c->bitmap), sizeof(qx_tbitmap*), g->nbbitmap, kSource, __LINE__);
    for (int32_t i = 0; i < c->nbbitmap; ++i) c->bitmap[i] = qx_bitmap_copy(g->bitmap[i]);
  }
  return c.release();
}

// Points at the graph's own 512-byte field, so the text changes with the next setname and is gone
// once the graph is freed.
char* qx_grapheditor_getname(qx_tgrapheditor* g) { return g ? g->name : nullptr; }

void qx_grapheditor_setname(qx_tgrapheditor* g, const char* name) {
  if (g) settext(g->name, name);
}

void* qx_grapheditor_getparentclass(qx_tgrapheditor* g) { return g ? g->owner : nullptr; }

// Owner and callback are kept as a pair for qx_grapheditor_free to use. Nothing is destroyed here,
// not even an owner that is being replaced.
void qx_grapheditor_setparentclass(qx_tgrapheditor* g, void* owner, qx_tdestroycallback destroy) {
  if (!g) return;
  g->owner = owner;
  g->destroy = destroy;
}

// ---- GRPH writer ----

namespace {

// A text chunk has a payload of 512 bytes whatever the text's length. Going through settext keeps
// stray stack bytes after the terminator out of the file.
void writetext(int32_t h, const char* tag, const char* text) {
  char field[512];
  settext(field, text);
  qx_filechunck_openwrite(h, tag);
  qx_filechunck_write(h, field, sizeof field);
  qx_filechunck_close(h);
}

void writeints(int32_t h, const char* tag, const int32_t* values, int32_t count) {
  qx_filechunck_openwrite(h, tag);
  for (int32_t i = 0; i < count; ++i) qx_filechunck_writeint(h, values[i]);
  qx_filechunck_close(h);
}

// The order of the chunks is the format: the reader looks for the children of a record in this
// same sequence. A child added or moved here needs the same change in readrefs, readnodes or
// readlinks.
void writegraph(qx_tgrapheditor* g, int32_t h) {
  int32_t version = QX_ENGINE_VERSION;
  writeints(h, "VERS", &version, 1);
  writetext(h, "NAME", g->name);
  qx_filechunck_openwrite(h, "REFR");
  // The count comes first and takes 4 bytes, which is why the readers begin their child search at
  // 4.
  qx_filechunck_writeint(h, g->nbref);
  for (int32_t i = 0; i < g->nbref; ++i) {
    const qx_tgrapheditorref& r = g->ref[i];
    writetext(h, "TYPE", r.type);
    writeints(h, "COLO", r.color, 4);
    writeints(h, "BITM", &r.bitmap, 1);
    qx_field_savechunck(r.field, h);
  }
  qx_filechunck_close(h);
  qx_filechunck_openwrite(h, "NODE");
  qx_filechunck_writeint(h, g->nbnode);
  for (int32_t i = 0; i < g->nbnode; ++i) {
    const qx_tgrapheditornode& n = g->node[i];
    writetext(h, "NAME", n.name);
    writetext(h, "TYPE", n.type);
    int32_t position[2] = {n.x, n.y};
    writeints(h, "POSI", position, 2);
    writeints(h, "COLO", n.color, 4);
    writeints(h, "BITM", &n.bitmap, 1);
    qx_field_savechunck(n.field, h);
    // Written even for a node without links. The reader searches forward from the last child
    // found, so if the chunk were left out it would take the next node's LINK for this one.
    qx_filechunck_openwrite(h, "LINK");
    qx_filechunck_writeint(h, n.nblink);
    for (int32_t j = 0; j < n.nblink; ++j) {
      const qx_tgrapheditorlink& l = n.link[j];
      writetext(h, "NAME", l.name);
      writetext(h, "TYPE", l.type);
      writeints(h, "COLO", l.color, 4);
      qx_field_savechunck(l.field, h);
      writeints(h, "TARG", &l.target, 1);
    }
    qx_filechunck_close(h);
  }
  qx_filechunck_close(h);
  qx_filechunck_openwrite(h, "BITM");
  qx_filechunck_writeint(h, g->nbbitmap);
  for (int32_t i = 0; i < g->nbbitmap; ++i) {
    // Pictures go out packed at the pack level and stay packed in memory.
    qx_bitmap_crunch(g->bitmap[i], qx_sys_getpack());
    qx_bitmap_savechunck(g->bitmap[i], h);
  }
  qx_filechunck_close(h);
}

}  // namespace

// A null graph still gives a GRPH chunk, but an empty one, which loads back as null because it has
// no VERS.
int32_t qx_grapheditor_savechunck(qx_tgrapheditor* g, int32_t h) {
  qx_filechunck_openwrite(h, "GRPH");
  if (!g) return qx_filechunck_close(h);
  // The pack level is a program-wide setting, so the caller's value is kept and put back once the
  // graph, nested sheets included, is written.
  int32_t pack = qx_sys_getpack();
  qx_sys_setpack(2);
  writegraph(g, h);
  qx_sys_setpack(pack);
  return qx_filechunck_close(h);
}

int32_t qx_grapheditor_save(qx_tgrapheditor* g, const char* filename) {
  // The write counts as good only if the closing call reports at least 8, the size of a bare chunk
  // header.
  return qx_filereplace_write("qx_grapheditor_save", filename,
                              [g](int32_t h) { return qx_grapheditor_savechunck(g, h) >= 8; });
}

// ---- GRPH reader ----
//
// The children of a list chunk are read positionally: the first from just
// after the count, every further one from just after the previous one found.
// A child that is missing leaves its field zero and the next search starts
// from the same place.

namespace {

// A cursor over the children of one open list chunk. Each call opens a child from the current
// place, takes its payload and moves past it; a missing child moves nothing.
struct reader {
  int32_t h;
  int32_t limit;
  int32_t at;  // where the next child search starts, inside the open chunk

  // Opens the next child of the tag; false (nothing open) when there is none.
  bool open(const char* tag) { return qx_filechunck_openread(h, limit, tag, at) >= 0; }
  // Closing gives the place just after the child, and the next search starts there. This is what
  // keeps a second record from reading the first one's children again.
  void close() { at = qx_filechunck_close(h); }

  void text(const char* tag, char* field) {
    if (!open(tag)) return;
    char bytes[512] = {};
    // A stored text shorter than the buffer leaves the zeros above in place. settext then clears
    // whatever follows the first terminator.
    qx_filechunck_read(h, bytes, sizeof bytes);
    bytes[511] = 0;  // the text stays terminated whatever the file holds
    settext(field, bytes);
    close();
  }
  // When the chunk is missing the values keep what they held before the call, so the caller
  // decides the default.
  void ints(const char* tag, int32_t* values, int32_t count) {
    if (!open(tag)) return;
    for (int32_t i = 0; i < count; ++i) qx_filechunck_readint(h, &values[i]);
    close();
  }
  // The sheet's loader opens the FIEL chunk itself. Opening it here first proves that it exists
  // and finds where the next child begins.
  void field(qx_tfield** out) {
    if (!open("FIEL")) return;
    // Saved before close, which moves the cursor past the chunk; the loader needs the place before
    // it.
    int32_t start = at;
    close();
    *out = qx_field_loadchunck(h, limit, start);
  }
};

// Size of the payload of the innermost open read chunk.
int32_t payloadsize(int32_t h) { return qx_filechunck_getcurrentend(h) - qx_filechunck_getcurrentstart(h) - 8; }

// Reads the count at the start of the open list chunk. Every record or
// picture takes at least one 8-byte child header, so a count the chunk
// cannot hold (or a negative one) is damage: false.
bool readcount(int32_t h, int32_t* count) {
  *count = 0;
  // Fewer than 4 bytes read, or a pending file error, means there is no usable count.
  if (qx_filechunck_readint(h, count) != 4 || qx_file_lasterror() != 0) return false;
  // The 4 bytes of the count are taken off first. A chunk running from 100 to 148 has a payload of
  // 40, so (40 - 4) / 8 allows 4 records and refuses 5. The check comes before the list is
  // created, so a damaged count cannot ask for a huge array.
  return *count >= 0 && *count <= (payloadsize(h) - 4) / 8;
}

// A node with no LINK chunk simply has no links, which is not an error. False means a damaged
// count or a list that could not be made.
bool readlinks(reader& parent, qx_tgrapheditornode* n) {
  if (!parent.open("LINK")) return true;
  int32_t count = 0;
  bool ok = readcount(parent.h, &count);
  if (ok && count > 0) {
    qx_array_create(&n->nblink, cells(&n->link), sizeof(qx_tgrapheditorlink), count, kSource, __LINE__);
    // A list that came out shorter than asked counts as failure, so no record is dropped silently.
    ok = n->nblink == count;
  }
  // The links get a cursor of their own, placed after the count inside LINK. The parent's cursor
  // stays at the node level until the close below moves it past the whole chunk.
  reader r{parent.h, parent.limit, 4};
  for (int32_t i = 0; ok && i < n->nblink; ++i) {
    qx_tgrapheditorlink& l = n->link[i];
    r.text("NAME", l.name);
    r.text("TYPE", l.type);
    r.ints("COLO", l.color, 4);
    r.field(&l.field);
    r.ints("TARG", &l.target, 1);
  }
  // Reached on failure too, so that the chunk open afterwards is again the parent's, which the
  // caller closes.
  parent.close();
  return ok;
}

// A graph without a REFR chunk is accepted and has no references. Records filled before a failure
// stay in g, and the caller frees them with it.
bool readrefs(qx_tgrapheditor* g, int32_t h, int32_t limit) {
  if (qx_filechunck_openread(h, limit, "REFR", 0) < 0) return true;
  int32_t count = 0;
  bool ok = readcount(h, &count);
  if (ok && count > 0) {
    qx_array_create(&g->nbref, cells(&g->ref), sizeof(qx_tgrapheditorref), count, kSource, __LINE__);
    ok = g->nbref == count;
  }
  reader r{h, limit, 4};
  for (int32_t i = 0; ok && i < g->nbref; ++i) {
    qx_tgrapheditorref& ref = g->ref[i];
    r.text("TYPE", ref.type);
    r.ints("COLO", ref.color, 4);
    r.ints("BITM", &ref.bitmap, 1);
    r.field(&ref.field);
  }
  qx_filechunck_close(h);
  return ok;
}

bool readnodes(qx_tgrapheditor* g, int32_t h, int32_t limit) {
  if (qx_filechunck_openread(h, limit, "NODE", 0) < 0) return true;
  int32_t count = 0;
  bool ok = readcount(h, &count);
  if (ok && count > 0) {
    qx_array_create(&g->nbnode, cells(&g->node), sizeof(qx_tgrapheditornode), count, kSource, __LINE__);
    ok = g->nbnode == count;
  }
  reader r{h, limit, 4};
  for (int32_t i = 0; ok && i < g->nbnode; ++i) {
    qx_tgrapheditornode& n = g->node[i];
    r.text("NAME", n.name);
    r.text("TYPE", n.type);
    // Zeroed because ints leaves its values alone when POSI is missing; such a node lands at 0, 0.
    int32_t position[2] = {};
    r.ints("POSI", position, 2);
    n.x = position[0];
    n.y = position[1];
    r.ints("COLO", n.color, 4);
    r.ints("BITM", &n.bitmap, 1);
    r.field(&n.field);
    // A bad link list ends the loop and fails the whole graph. Targets are stored as read and not
    // compared with the node count, so code that follows them has to check the range.
    ok = readlinks(r, &n);
  }
  qx_filechunck_close(h);
  return ok;
}

bool readpictures(qx_tgrapheditor* g, int32_t h, int32_t limit) {
  if (qx_filechunck_openread(h, limit, "BITM", 0) < 0) return true;
  int32_t count = 0;
  bool ok = readcount(h, &count);
  if (ok) {
    qx_array_create(&g->nbbitmap, cells(&g->bitmap), sizeof(qx_tbitmap*), count, kSource, __LINE__);
    ok = g->nbbitmap == count;
  }
  reader r{h, limit, 4};
  for (int32_t i = 0; ok && i < g->nbbitmap; ++i) {
    // A missing picture leaves its slot null and the slot is kept. Closing the gap would shift
    // later pictures away from the indices stored in references and nodes. Code that walks the
    // list must therefore expect null entries.
    if (!r.open("LMND")) continue;
    // As with sheets, the place is noted before close moves on, because the picture loader opens
    // the chunk again.
    int32_t start = r.at;
    r.close();
    g->bitmap[i] = qx_bitmap_loadchunck(h, limit, start);
    qx_bitmap_crunch(g->bitmap[i], 0);
  }
  qx_filechunck_close(h);
  return ok;
}

}  // namespace

// Gives null when GRPH or VERS is missing, when graphs nest too deep, when a list is damaged or
// when memory runs out. Once GRPH has been opened, it is closed again on each of these ways out.
qx_tgrapheditor* qx_grapheditor_loadchunck(int32_t h, int32_t limit, int32_t position) {
  if (qx_filechunck_openread(h, limit, "GRPH", position) < 0) {
    qx_winbox_printcolorconsol("qx_grapheditor_loadchunck() error: [GRPH] not found!", 0x8000);
    return nullptr;
  }
  qx_tgrapheditor* g = nullptr;
  if (nesting < kMaxNesting && qx_filechunck_openread(h, limit, "VERS", 0) >= 0) {
    qx_filechunck_close(h);  // the version is not needed
    // The depth and the graph being read are put back when a shortage
    // ends the read.
    struct deeper {
      deeper() { ++nesting; }
      ~deeper() { --nesting; }
    } depth;
    // A shortage is the read's failure (the heap has counted it): it does
    // not unwind through the reader that holds the file open, and the
    // chunks the read had open are closed again.
    const int32_t open = qx_filechunck_getdepth(h);
    try {
      qx_towned<qx_tgrapheditor, qx_grapheditor_free> read(qx_grapheditor_new());
      reader r{h, limit, 0};
      // The comma runs the name read, which has no result, and goes on with the references, so a
      // missing name does not fail the load. The first list that fails stops the ones after it.
      bool ok = read && (r.text("NAME", read->name), readrefs(read.get(), h, limit)) &&
                readnodes(read.get(), h, limit) && readpictures(read.get(), h, limit);
      // Releasing only on success leaves a half-read graph to the owning pointer, which frees it
      // with all it had gathered.
      if (ok) g = read.release();
    } catch (const std::bad_alloc&) {
      // Closes down to the depth noted above, at which GRPH itself is still open; the common close
      // below then ends it.
      qx_filechunck_closeto(h, open);
      g = nullptr;
    }
  }
  qx_filechunck_close(h);
  return g;
}

qx_tgrapheditor* qx_grapheditor_load(const char* filename) {
  return qx_filechunck_loadfile(filename, qx_grapheditor_loadchunck);
}

// ---- References ----

void qx_grapheditor_insertref(qx_tgrapheditor* g) {
  if (!g) return;
  // The sheet first: a record is added whole or not at all.
  qx_towned<qx_tfield, qx_field_free> field(qx_field_new());
  auto* r = static_cast<qx_tgrapheditorref*>(
      qx_array_insertcellend(&g->nbref, cells(&g->ref), sizeof(qx_tgrapheditorref), kSource, __LINE__));
  // Without a cell the new sheet still belongs to the owning pointer, which frees it on return.
  if (!r) return;
  // -1 stands for no picture, as 0 would already mean the first one in the list.
  r->bitmap = -1;
  r->field = field.release();
}

void qx_grapheditor_deleteref(qx_tgrapheditor* g, int32_t i) {
  if (!g || i < 0 || i >= g->nbref) return;
  // The cell is only memory to the array helper, so the sheet has to be freed while its pointer
  // can still be read.
  qx_field_free(g->ref[i].field);
  qx_array_deletecell(&g->nbref, cells(&g->ref), sizeof(qx_tgrapheditorref), i, kSource, __LINE__);
}

void qx_grapheditor_freeref(qx_tgrapheditor* g) {
  if (g) freerefs(g);
}

int32_t qx_grapheditor_getnbref(qx_tgrapheditor* g) { return g ? g->nbref : 0; }

// The pointer leads into the list itself. Edits through it change the graph, and it should not be
// kept across an insertion or a removal.
qx_tgrapheditorref* qx_grapheditor_getindexedref(qx_tgrapheditor* g, int32_t i) {
  return g && i >= 0 && i < g->nbref ? &g->ref[i] : nullptr;
}

// Types may repeat: the first match in list order is the one returned.
qx_tgrapheditorref* qx_grapheditor_getnamedref(qx_tgrapheditor* g, const char* type) {
  for (int32_t i = 0; g && type && i < g->nbref; ++i)
    if (qx_str_cmpcase(g->ref[i].type, type) == 0) return &g->ref[i];
  return nullptr;
}

// Finds the record by address, not by content. 0 means the first reference as well as not found,
// so a caller unsure of r has to check it by other means.
int32_t qx_grapheditor_getrefindex(qx_tgrapheditor* g, qx_tgrapheditorref* r) {
  for (int32_t i = 0; g && r && i < g->nbref; ++i)
    if (&g->ref[i] == r) return i;
  return 0;
}

char* qx_grapheditor_refgettype(qx_tgrapheditorref* r) { return r ? r->type : nullptr; }
void qx_grapheditor_refsettype(qx_tgrapheditorref* r, const char* type) {
  if (r) settext(r->type, type);
}
void qx_grapheditor_refgetcolor(qx_tgrapheditorref* r, int32_t* alpha, int32_t* red, int32_t* green, int32_t* blue) {
  getcolor(r ? r->color : nullptr, alpha, red, green, blue);
}
void qx_grapheditor_refsetcolor(qx_tgrapheditorref* r, int32_t alpha, int32_t red, int32_t green, int32_t blue) {
  if (r) setcolor(r->color, alpha, red, green, blue);
}
// -1 comes from a record without a picture, 0 from a null record or the first picture.
int32_t qx_grapheditor_refgetbitmap(qx_tgrapheditorref* r) { return r ? r->bitmap : 0; }
// An index outside the list is ignored and the old one kept. This also means -1 cannot be set
// here; it comes from insertion or from removing pictures.
void qx_grapheditor_refsetbitmap(qx_tgrapheditor* g, qx_tgrapheditorref* r, int32_t i) {
  if (g && r && i >= 0 && i < g->nbbitmap) r->bitmap = i;
}
qx_tfield* qx_grapheditor_refgetfield(qx_tgrapheditorref* r) { return r ? r->field : nullptr; }
// The record owns the sheet from here on and frees it when it is deleted. Only the pointer is
// replaced: the sheet it held before is not freed by this call.
void qx_grapheditor_refsetfield(qx_tgrapheditorref* r, qx_tfield* field) {
  if (r) r->field = field;
}

// ---- Nodes ----

void qx_grapheditor_insertnode(qx_tgrapheditor* g) {
  if (!g) return;
  // As for references, the sheet is made before the cell, so the list never holds a node whose
  // sheet could not be made.
  qx_towned<qx_tfield, qx_field_free> field(qx_field_new());
  auto* n = static_cast<qx_tgrapheditornode*>(
      qx_array_insertcellend(&g->nbnode, cells(&g->node), sizeof(qx_tgrapheditornode), kSource, __LINE__));
  if (!n) return;
  n->bitmap = -1;
  n->field = field.release();
}

// Removes the node and keeps every remaining link pointing at the node it meant. When node 2 goes,
// a link to 1 is unchanged, a link to 2 is deleted and a link to 3 becomes 2.
void qx_grapheditor_deletenode(qx_tgrapheditor* g, int32_t i) {
  if (!g || i < 0 || i >= g->nbnode) return;
  // Links to the node go; links to later nodes follow them down by one.
  for (int32_t k = 0; k < g->nbnode; ++k) {
    qx_tgrapheditornode& n = g->node[k];
    for (int32_t j = 0; j < n.nblink;) {
      if (n.link[j].target == i) {
        qx_field_free(n.link[j].field);
        qx_array_deletecell(&n.nblink, cells(&n.link), sizeof(qx_tgrapheditorlink), j, kSource, __LINE__);
        // The following link has moved into slot j, so j must not advance or that link would be
        // skipped.
        continue;
      }
      if (n.link[j].target > i) --n.link[j].target;
      ++j;
    }
  }
  // The node's own sheet and links go only now, since the loop above also passes over node i and
  // needs its list intact.
  qx_field_free(g->node[i].field);
  freelinks(&g->node[i]);
  qx_array_deletecell(&g->nbnode, cells(&g->node), sizeof(qx_tgrapheditornode), i, kSource, __LINE__);
}

void qx_grapheditor_freenode(qx_tgrapheditor* g) {
  if (g) freenodes(g);
}

int32_t qx_grapheditor_getnbnode(qx_tgrapheditor* g) { return g ? g->nbnode : 0; }

qx_tgrapheditornode* qx_grapheditor_getindexednode(qx_tgrapheditor* g, int32_t i) {
  return g && i >= 0 && i < g->nbnode ? &g->node[i] : nullptr;
}

// Names are not kept unique, so the first node that matches is returned.
qx_tgrapheditornode* qx_grapheditor_getnamednode(qx_tgrapheditor* g, const char* name) {
  for (int32_t i = 0; g && name && i < g->nbnode; ++i)
    if (qx_str_cmpcase(g->node[i].name, name) == 0) return &g->node[i];
  return nullptr;
}

int32_t qx_grapheditor_getnodeindex(qx_tgrapheditor* g, qx_tgrapheditornode* n) {
  for (int32_t i = 0; g && n && i < g->nbnode; ++i)
    if (&g->node[i] == n) return i;
  return 0;
}

char* qx_grapheditor_nodegetname(qx_tgrapheditornode* n) { return n ? n->name : nullptr; }
void qx_grapheditor_nodesetname(qx_tgrapheditornode* n, const char* name) {
  if (n) settext(n->name, name);
}
char* qx_grapheditor_nodegettype(qx_tgrapheditornode* n) { return n ? n->type : nullptr; }
void qx_grapheditor_nodesettype(qx_tgrapheditornode* n, const char* type) {
  if (n) settext(n->type, type);
}
// Either output may be null when only one coordinate is wanted. A null node reads as 0, 0.
void qx_grapheditor_nodegetpos(qx_tgrapheditornode* n, int32_t* x, int32_t* y) {
  if (x) *x = n ? n->x : 0;
  if (y) *y = n ? n->y : 0;
}
void qx_grapheditor_nodesetpos(qx_tgrapheditornode* n, int32_t x, int32_t y) {
  if (!n) return;
  n->x = x;
  n->y = y;
}
void qx_grapheditor_nodegetcolor(qx_tgrapheditornode* n, int32_t* alpha, int32_t* red, int32_t* green,
                                 int32_t* blue) {
  getcolor(n ? n->color : nullptr, alpha, red, green, blue);
}
void qx_grapheditor_nodesetcolor(qx_tgrapheditornode* n, int32_t alpha, int32_t red, int32_t green, int32_t blue) {
  if (n) setcolor(n->color, alpha, red, green, blue);
}
int32_t qx_grapheditor_nodegetbitmap(qx_tgrapheditornode* n) { return n ? n->bitmap : 0; }
void qx_grapheditor_nodesetbitmap(qx_tgrapheditor* g, qx_tgrapheditornode* n, int32_t i) {
  if (g && n && i >= 0 && i < g->nbbitmap) n->bitmap = i;
}
qx_tfield* qx_grapheditor_nodegetfield(qx_tgrapheditornode* n) { return n ? n->field : nullptr; }
void qx_grapheditor_nodesetfield(qx_tgrapheditornode* n, qx_tfield* field) {
  if (n) n->field = field;
}

// Refuses a target outside the list and a link from a node to itself, found by comparing
// addresses. Several links to the same target are allowed.
void qx_grapheditor_nodeinsertlink(qx_tgrapheditor* g, qx_tgrapheditornode* n, int32_t target) {
  if (!g || !n || target < 0 || target >= g->nbnode || &g->node[target] == n) return;
  qx_towned<qx_tfield, qx_field_free> field(qx_field_new());
  auto* l = static_cast<qx_tgrapheditorlink*>(
      qx_array_insertcellend(&n->nblink, cells(&n->link), sizeof(qx_tgrapheditorlink), kSource, __LINE__));
  if (!l) return;
  // A new link starts with alpha 255, red 0, green 128 and blue 0.
  setcolor(l->color, 255, 0, 128, 0);
  l->field = field.release();
  l->target = target;
}

void qx_grapheditor_nodedeletelink(qx_tgrapheditornode* n, int32_t i) {
  if (!n || i < 0 || i >= n->nblink) return;
  qx_field_free(n->link[i].field);
  qx_array_deletecell(&n->nblink, cells(&n->link), sizeof(qx_tgrapheditorlink), i, kSource, __LINE__);
}

void qx_grapheditor_nodefreelink(qx_tgrapheditornode* n) {
  if (n) freelinks(n);
}

int32_t qx_grapheditor_nodegetnblink(qx_tgrapheditornode* n) { return n ? n->nblink : 0; }

qx_tgrapheditorlink* qx_grapheditor_nodegetindexedlink(qx_tgrapheditornode* n, int32_t i) {
  return n && i >= 0 && i < n->nblink ? &n->link[i] : nullptr;
}

qx_tgrapheditorlink* qx_grapheditor_nodegetnamedlink(qx_tgrapheditornode* n, const char* name) {
  for (int32_t i = 0; n && name && i < n->nblink; ++i)
    if (qx_str_cmpcase(n->link[i].name, name) == 0) return &n->link[i];
  return nullptr;
}

// 0 stands for the first link and for a link that is not in this node, as with the other index
// lookups.
int32_t qx_grapheditor_nodegetlinkindex(qx_tgrapheditornode* n, qx_tgrapheditorlink* l) {
  for (int32_t i = 0; n && l && i < n->nblink; ++i)
    if (&n->link[i] == l) return i;
  return 0;
}

// A depth-first walk with its own stack (a long chain of nodes would
// otherwise run out of call stack). The start is marked before any link is
// followed, so a node never counts as reachable from itself.
int32_t qx_grapheditor_nodeisparent(qx_tgrapheditor* g, qx_tgrapheditornode* n, qx_tgrapheditornode* other) {
  // Answers 1 when other can be reached from n by following one link or more, in link direction
  // only. Passing the same node twice gives 0, even if a cycle leads back to it.
  if (!g || !n || !other || g->nbnode <= 0) return 0;
  auto count = static_cast<uint32_t>(g->nbnode);
  // Marks and stack each have one 4-byte cell per node.
  auto* marks = static_cast<int32_t*>(qx_mem_clearalloc(count * 4, kSource, __LINE__));
  auto* stack = static_cast<int32_t*>(qx_mem_clearalloc(count * 4, kSource, __LINE__));
  int32_t result = 0;
  if (marks && stack) {
    int32_t top = 0;
    int32_t start = qx_grapheditor_getnodeindex(g, n);
    marks[start] = 1;
    stack[top++] = start;
    // With links 0 to 1 and 1 to 2, asking from 0 for 2 pops 0 and pushes 1, then pops 1, meets 2
    // and ends with 1. Marked nodes are not pushed again, so cycles end too.
    while (top > 0 && !result) {
      const qx_tgrapheditornode& from = g->node[stack[--top]];
      for (int32_t j = 0; j < from.nblink; ++j) {
        int32_t t = from.link[j].target;
        // Loaded targets and those given to linksettargetnode are not checked against the list, so
        // the range is tested before the target is used as an index.
        if (t < 0 || t >= g->nbnode || marks[t]) continue;
        if (&g->node[t] == other) {
          result = 1;
          break;
        }
        marks[t] = 1;  // each node enters the stack once, so it never overflows
        stack[top++] = t;
      }
    }
  }
  // Each block is tested by itself, because one may exist without the other.
  if (stack) qx_mem_dealloc(stack, kSource, __LINE__);
  if (marks) qx_mem_dealloc(marks, kSource, __LINE__);
  return result;
}

// ---- Links ----

char* qx_grapheditor_linkgetname(qx_tgrapheditorlink* l) { return l ? l->name : nullptr; }
void qx_grapheditor_linksetname(qx_tgrapheditorlink* l, const char* name) {
  if (l) settext(l->name, name);
}
char* qx_grapheditor_linkgettype(qx_tgrapheditorlink* l) { return l ? l->type : nullptr; }
void qx_grapheditor_linksettype(qx_tgrapheditorlink* l, const char* type) {
  if (l) settext(l->type, type);
}
void qx_grapheditor_linkgetcolor(qx_tgrapheditorlink* l, int32_t* alpha, int32_t* red, int32_t* green,
                                 int32_t* blue) {
  getcolor(l ? l->color : nullptr, alpha, red, green, blue);
}
void qx_grapheditor_linksetcolor(qx_tgrapheditorlink* l, int32_t alpha, int32_t red, int32_t green, int32_t blue) {
  if (l) setcolor(l->color, alpha, red, green, blue);
}
qx_tfield* qx_grapheditor_linkgetfield(qx_tgrapheditorlink* l) { return l ? l->field : nullptr; }
void qx_grapheditor_linksetfield(qx_tgrapheditorlink* l, qx_tfield* field) {
  if (l) l->field = field;
}
int32_t qx_grapheditor_linkgettargetnode(qx_tgrapheditorlink* l) { return l ? l->target : 0; }
// Stored without a range check, as the link does not know its graph or the number of nodes.
void qx_grapheditor_linksettargetnode(qx_tgrapheditorlink* l, int32_t target) {
  if (l) l->target = target;
}

// ---- Pictures ----

void qx_grapheditor_insertbitmap(qx_tgrapheditor* g, qx_tbitmap* b) {
  // Takes b over: the caller must not free it afterwards. The picture is changed in place to 128
  // by 32, so a caller that needs the original size should pass a copy.
  if (!g || !b) return;
  qx_bitmap_crunch(b, 0);
  qx_bitmap_changesize(b, 128, 32);
  for (int32_t i = 0; i < g->nbbitmap; ++i) {
    if (g->bitmap[i] && qx_str_cmpcase(qx_bitmap_getname(g->bitmap[i]), qx_bitmap_getname(b)) == 0) {
      // Inserting a picture that is already in the list must not free it, since the same pointer
      // is stored again below.
      if (g->bitmap[i] != b) qx_bitmap_free(g->bitmap[i]);
      // Replacing in the same slot keeps the index, so references and nodes that used the old
      // picture now show the new one.
      g->bitmap[i] = b;
      return;
    }
  }
  auto* cell = static_cast<qx_tbitmap**>(
      qx_array_insertcellend(&g->nbbitmap, cells(&g->bitmap), sizeof(qx_tbitmap*), kSource, __LINE__));
  if (cell) *cell = b;
  else qx_bitmap_free(b);  // taken over: it must not leak when the list cannot grow
}

void qx_grapheditor_deletebitmap(qx_tgrapheditor* g, int32_t i) {
  if (!g || i < 0 || i >= g->nbbitmap) return;
  // References and nodes are both corrected, since either can hold a picture index. One left alone
  // would show a neighbour's picture or point past the end of the list.
  for (int32_t k = 0; k < g->nbref; ++k) renumberpicture(&g->ref[k].bitmap, i);
  for (int32_t k = 0; k < g->nbnode; ++k) renumberpicture(&g->node[k].bitmap, i);
  qx_bitmap_free(g->bitmap[i]);
  qx_array_deletecell(&g->nbbitmap, cells(&g->bitmap), sizeof(qx_tbitmap*), i, kSource, __LINE__);
}

void qx_grapheditor_freebitmap(qx_tgrapheditor* g) {
  if (!g) return;
  // With the list gone no index can be valid, so all are set to no picture.
  for (int32_t k = 0; k < g->nbref; ++k) g->ref[k].bitmap = -1;
  for (int32_t k = 0; k < g->nbnode; ++k) g->node[k].bitmap = -1;
  freepictures(g);
}

int32_t qx_grapheditor_getnbbitmap(qx_tgrapheditor* g) { return g ? g->nbbitmap : 0; }

qx_tbitmap* qx_grapheditor_getindexedbitmap(qx_tgrapheditor* g, int32_t i) {
  return g && i >= 0 && i < g->nbbitmap ? g->bitmap[i] : nullptr;
}

// Empty slots left by a load are skipped, as they have no name to compare.
qx_tbitmap* qx_grapheditor_getnamedbitmap(qx_tgrapheditor* g, const char* name) {
  for (int32_t i = 0; g && name && i < g->nbbitmap; ++i)
    if (g->bitmap[i] && qx_str_cmpcase(qx_bitmap_getname(g->bitmap[i]), name) == 0) return g->bitmap[i];
  return nullptr;
}

// Compares pointers, so a copy with the same name is not found. 0 is the answer both for the first
// picture and for one not in the list.
int32_t qx_grapheditor_getbitmapindex(qx_tgrapheditor* g, qx_tbitmap* b) {
  for (int32_t i = 0; g && b && i < g->nbbitmap; ++i)
    if (g->bitmap[i] == b) return i;
  return 0;
}

// ---- Script operations ----

int32_t qx_grapheditor_ginstall(qx_tkesclass* c) { return QX_KES_BIND(c, QX_GRAPHEDITOR_GFUNCS); }
