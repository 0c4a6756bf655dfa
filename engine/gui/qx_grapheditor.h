// qx_grapheditor: directed graphs of typed, coloured nodes.
//
// A graph is a list of nodes, each carrying its outgoing links to other
// nodes by index, a list of references that serve as type templates (a
// reference named by a type gives every node and link of that type its
// colour, picture and property keys), and a list of pictures that nodes and
// references point to by index. Graphs are stored as GRPH chunks, alone in a
// file or nested in other chunks (a property sheet carries one).
//
// Every list is an engine array pair (count, cells): a cell pointer stays
// valid only until the next insertion into or deletion from its list.
//
// A link may hold any target (scripts set it unchecked and files keep what
// they hold); everything that follows a target skips one outside the node
// list. Likewise a picture index outside the list, or a null picture cell,
// counts as no picture.
//
// Calls: qx_array (lists), qx_field (property sheets), qx_bitmap (pictures),
// qx_file and qx_filechunck (GRPH), qx_sys (pack level), qx_screen and
// qx_winbox (drawing), qx_str, qx_mem.
#pragma once

#include <cstdint>

#include "qx_kestraits.h"
#include "qx_types.h"

struct qx_tfield;
struct qx_tbitmap;

// A reference: the template of one type.
struct qx_tgrapheditorref {
  char type[512];             // the type name it stands for (the record begins with it)
  int32_t color[4];           // alpha, red, green, blue
  int32_t bitmap;             // picture index, -1 none
  qx_tfield* field;           // template keys, owned
};

// A link from the node that holds it to a target node.
struct qx_tgrapheditorlink {
  char name[512];
  char type[512];             // matched against the references' types
  int32_t color[4];           // alpha, red, green, blue
  qx_tfield* field;           // owned
  int32_t target;             // index of the target in the graph's node list
};

struct qx_tgrapheditornode {
  char name[512];
  char type[512];             // matched against the references' types
  int32_t x, y;               // top-left corner, screen pixels
  int32_t color[4];           // alpha, red, green, blue
  int32_t bitmap;             // picture index, -1 none
  qx_tfield* field;           // owned
  int32_t nblink;
  qx_tgrapheditorlink* link;  // outgoing links (array pair with nblink)
};

struct qx_tgrapheditor {
  char name[512];             // the record begins with it: the record is its name text
  void* owner;                // the wrapper object, or null
  qx_tdestroycallback destroy;// called with owner when the graph is freed
  int32_t nbref;
  qx_tgrapheditorref* ref;
  int32_t nbnode;
  qx_tgrapheditornode* node;  // a node's position in the list is its index
  int32_t nbbitmap;
  qx_tbitmap** bitmap;        // owned; a cell may be null (a file without its picture)
};

// ---- Graphs ----

qx_tgrapheditor* qx_grapheditor_new();
// Frees fields, links, nodes, pictures, then tells the owner; null ignored.
void qx_grapheditor_free(qx_tgrapheditor* graph);
// The live graph at that address (made by new and not yet freed), else
// null: what a script may hand an owner.
qx_tgrapheditor* qx_grapheditor_find(const void* address);
// Deep copy (fields and pictures copied) without owner; null for null.
qx_tgrapheditor* qx_grapheditor_copy(qx_tgrapheditor* graph);
char* qx_grapheditor_getname(qx_tgrapheditor* graph);
// Cut at 511 characters; null graph ignored.
void qx_grapheditor_setname(qx_tgrapheditor* graph, const char* name);
void* qx_grapheditor_getparentclass(qx_tgrapheditor* graph);
void qx_grapheditor_setparentclass(qx_tgrapheditor* graph, void* owner, qx_tdestroycallback destroy);

// ---- GRPH chunks and files ----

// The graph of the GRPH chunk found from the position (inside the innermost
// open chunk, else in the file up to limit). Null, with a console line, when
// there is no GRPH; null without one for a chunk without VERS (the empty
// chunk) or with a list count that the chunk cannot hold.
qx_tgrapheditor* qx_grapheditor_loadchunck(int32_t handle, int32_t limit, int32_t position);
// Writes the graph as a GRPH chunk at the current position (a null graph
// writes the empty 8-byte chunk); fields and pictures at pack level 2.
// Returns the chunk's size.
int32_t qx_grapheditor_savechunck(qx_tgrapheditor* graph, int32_t handle);
// The graph of a whole file; null for a missing, empty or unreadable file.
qx_tgrapheditor* qx_grapheditor_load(const char* filename);
// Replaces the file with the graph (an empty GRPH chunk for null): 0. The old
// file stays when the new one cannot be written, and the console is told
// which file and why: -1.
int32_t qx_grapheditor_save(qx_tgrapheditor* graph, const char* filename);

// ---- References ----

// Appends an empty reference: colour 0, picture -1, a new empty field.
void qx_grapheditor_insertref(qx_tgrapheditor* graph);
void qx_grapheditor_deleteref(qx_tgrapheditor* graph, int32_t index);
void qx_grapheditor_freeref(qx_tgrapheditor* graph);
int32_t qx_grapheditor_getnbref(qx_tgrapheditor* graph);
qx_tgrapheditorref* qx_grapheditor_getindexedref(qx_tgrapheditor* graph, int32_t index);
// First reference of that type, case of A-Z ignored; null when none.
qx_tgrapheditorref* qx_grapheditor_getnamedref(qx_tgrapheditor* graph, const char* type);
// Index by pointer; 0 (as for the first) when absent: scripts rely on it.
int32_t qx_grapheditor_getrefindex(qx_tgrapheditor* graph, qx_tgrapheditorref* ref);
char* qx_grapheditor_refgettype(qx_tgrapheditorref* ref);
void qx_grapheditor_refsettype(qx_tgrapheditorref* ref, const char* type);
void qx_grapheditor_refgetcolor(qx_tgrapheditorref* ref, int32_t* alpha, int32_t* red, int32_t* green,
                                int32_t* blue);
void qx_grapheditor_refsetcolor(qx_tgrapheditorref* ref, int32_t alpha, int32_t red, int32_t green, int32_t blue);
int32_t qx_grapheditor_refgetbitmap(qx_tgrapheditorref* ref);
// Stored only for an index of the picture list (so never -1).
void qx_grapheditor_refsetbitmap(qx_tgrapheditor* graph, qx_tgrapheditorref* ref, int32_t index);
qx_tfield* qx_grapheditor_refgetfield(qx_tgrapheditorref* ref);
// Stores the pointer; the field it replaces is not freed.
void qx_grapheditor_refsetfield(qx_tgrapheditorref* ref, qx_tfield* field);

// ---- Nodes ----

// Appends an empty node at 0, 0: colour 0, picture -1, a new empty field.
void qx_grapheditor_insertnode(qx_tgrapheditor* graph);
// Removes the node and every link to it; targets above it move down by one.
void qx_grapheditor_deletenode(qx_tgrapheditor* graph, int32_t index);
void qx_grapheditor_freenode(qx_tgrapheditor* graph);
int32_t qx_grapheditor_getnbnode(qx_tgrapheditor* graph);
qx_tgrapheditornode* qx_grapheditor_getindexednode(qx_tgrapheditor* graph, int32_t index);
qx_tgrapheditornode* qx_grapheditor_getnamednode(qx_tgrapheditor* graph, const char* name);
// Index by pointer; 0 when absent.
int32_t qx_grapheditor_getnodeindex(qx_tgrapheditor* graph, qx_tgrapheditornode* node);
char* qx_grapheditor_nodegetname(qx_tgrapheditornode* node);
void qx_grapheditor_nodesetname(qx_tgrapheditornode* node, const char* name);
char* qx_grapheditor_nodegettype(qx_tgrapheditornode* node);
void qx_grapheditor_nodesettype(qx_tgrapheditornode* node, const char* type);
void qx_grapheditor_nodegetpos(qx_tgrapheditornode* node, int32_t* x, int32_t* y);
void qx_grapheditor_nodesetpos(qx_tgrapheditornode* node, int32_t x, int32_t y);
void qx_grapheditor_nodegetcolor(qx_tgrapheditornode* node, int32_t* alpha, int32_t* red, int32_t* green,
                                 int32_t* blue);
void qx_grapheditor_nodesetcolor(qx_tgrapheditornode* node, int32_t alpha, int32_t red, int32_t green,
                                 int32_t blue);
int32_t qx_grapheditor_nodegetbitmap(qx_tgrapheditornode* node);
void qx_grapheditor_nodesetbitmap(qx_tgrapheditor* graph, qx_tgrapheditornode* node, int32_t index);
qx_tfield* qx_grapheditor_nodegetfield(qx_tgrapheditornode* node);
void qx_grapheditor_nodesetfield(qx_tgrapheditornode* node, qx_tfield* field);
// Appends a link (colour 255, 0, 128, 0, a new empty field) to a target of
// the node list other than the node itself; nothing otherwise.
void qx_grapheditor_nodeinsertlink(qx_tgrapheditor* graph, qx_tgrapheditornode* node, int32_t target);
void qx_grapheditor_nodedeletelink(qx_tgrapheditornode* node, int32_t index);
void qx_grapheditor_nodefreelink(qx_tgrapheditornode* node);
int32_t qx_grapheditor_nodegetnblink(qx_tgrapheditornode* node);
qx_tgrapheditorlink* qx_grapheditor_nodegetindexedlink(qx_tgrapheditornode* node, int32_t index);
qx_tgrapheditorlink* qx_grapheditor_nodegetnamedlink(qx_tgrapheditornode* node, const char* name);
// Index by pointer; 0 when absent.
int32_t qx_grapheditor_nodegetlinkindex(qx_tgrapheditornode* node, qx_tgrapheditorlink* link);
// 1 when other is reached from node by following links (never node itself,
// cycles included); 0 otherwise or for any null argument.
int32_t qx_grapheditor_nodeisparent(qx_tgrapheditor* graph, qx_tgrapheditornode* node, qx_tgrapheditornode* other);

// ---- Links ----

char* qx_grapheditor_linkgetname(qx_tgrapheditorlink* link);
void qx_grapheditor_linksetname(qx_tgrapheditorlink* link, const char* name);
char* qx_grapheditor_linkgettype(qx_tgrapheditorlink* link);
void qx_grapheditor_linksettype(qx_tgrapheditorlink* link, const char* type);
void qx_grapheditor_linkgetcolor(qx_tgrapheditorlink* link, int32_t* alpha, int32_t* red, int32_t* green,
                                 int32_t* blue);
void qx_grapheditor_linksetcolor(qx_tgrapheditorlink* link, int32_t alpha, int32_t red, int32_t green,
                                 int32_t blue);
qx_tfield* qx_grapheditor_linkgetfield(qx_tgrapheditorlink* link);
void qx_grapheditor_linksetfield(qx_tgrapheditorlink* link, qx_tfield* field);
int32_t qx_grapheditor_linkgettargetnode(qx_tgrapheditorlink* link);
// Stores any value, unchecked.
void qx_grapheditor_linksettargetnode(qx_tgrapheditorlink* link, int32_t target);

// ---- Pictures ----

// Takes the bitmap over, unpacked and resampled to 128 x 32; a picture of
// the same name (case of A-Z ignored) is freed and replaced in place.
void qx_grapheditor_insertbitmap(qx_tgrapheditor* graph, qx_tbitmap* bitmap);
// Frees picture i; indexes equal to it become -1, larger ones move down.
void qx_grapheditor_deletebitmap(qx_tgrapheditor* graph, int32_t index);
// Frees every picture; every reference and node is left without one.
void qx_grapheditor_freebitmap(qx_tgrapheditor* graph);
int32_t qx_grapheditor_getnbbitmap(qx_tgrapheditor* graph);
qx_tbitmap* qx_grapheditor_getindexedbitmap(qx_tgrapheditor* graph, int32_t index);
qx_tbitmap* qx_grapheditor_getnamedbitmap(qx_tgrapheditor* graph, const char* name);
// Index by pointer; 0 when absent.
int32_t qx_grapheditor_getbitmapindex(qx_tgrapheditor* graph, qx_tbitmap* bitmap);

// ---- Templates and drawing (qx_grapheditordraw.cpp) ----

// A node is drawn as a box of this size at (x, y + QX_GRAPHEDITOR_BOXTOP);
// links start and end at its centre, (x + 64, y + 28).
inline constexpr int32_t QX_GRAPHEDITOR_BOXX = 128;
inline constexpr int32_t QX_GRAPHEDITOR_BOXY = 32;
inline constexpr int32_t QX_GRAPHEDITOR_BOXTOP = 12;
inline constexpr int32_t QX_GRAPHEDITOR_CENTREX = 64;
inline constexpr int32_t QX_GRAPHEDITOR_CENTREY = 28;

// Gives every node and link the colour (nodes also the picture) of each
// reference of its type and brings its field's keys in line with the
// reference's: the template's keys in the template's order, keys already
// held keeping their values.
void qx_grapheditor_applyrefs(qx_tgrapheditor* graph);
// Clears the back buffer to white and draws links (with arrowheads and
// names) and then nodes (boxes or pictures, with name and type).
void qx_grapheditor_display(qx_tgrapheditor* graph);

// ---- The editor window and its file commands (qx_grapheditorwindow.cpp) ----

// The interactive editor, full screen, until "Exit" is confirmed. A null
// graph starts a new one. Returns the graph being edited, which "Load" may
// have replaced (the one passed in is then freed); the caller owns it.
// Without the toolkit it returns at once.
qx_tgrapheditor* qx_grapheditor_launch(qx_tgrapheditor* graph);
// The file selector ("Load scene", scn); the graph of the chosen file is
// returned and its path becomes the current graph file name. Null when
// cancelled or when the file is not read (said with the file and why; the
// current name stays).
qx_tgrapheditor* qx_grapheditor_editorload();
// Saves under the current graph file name after backing the old file up
// (".bak" appended); without a current file (none, or a missing or empty
// one) asks for one as editorsaveas does. Null graph: nothing.
void qx_grapheditor_editorsave(qx_tgrapheditor* graph);
// The file selector ("Save scene", scn); the graph is saved to the chosen
// path, which becomes the current graph file name. Null graph or cancelled:
// nothing.
void qx_grapheditor_editorsaveas(qx_tgrapheditor* graph);

// The editor's Plugin menu runs the script plug-in commands of the engine's
// main module, which sits above the toolkit and hands them over when it
// installs (null, or a null slot: the item does nothing).
struct qx_tgrapheditorplugin {
  void (*load)();    // asks for a script file and adds it as a plug-in
  void (*close)();   // lets the user close plug-ins one after another
  void (*launch)();  // lets the user pick a plug-in and runs its "main"
};
void qx_grapheditor_setplugin(const qx_tgrapheditorplugin* commands);

// ---- Script operations ----

int32_t qx_grapheditor_ginstall(qx_tkesclass* c);

// The reference, node or link at that address when it is one of a live
// graph's (a cell of its lists as they are now), else null: the only ones a
// script may name, with the live graphs themselves.
qx_tgrapheditorref* qx_grapheditor_findref(const void* address);
qx_tgrapheditornode* qx_grapheditor_findnode(const void* address);
qx_tgrapheditorlink* qx_grapheditor_findlink(const void* address);
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tgrapheditor*, Name, false> : liverecord<qx_tgrapheditor, qx_grapheditor_find, "qx_grapheditor"> {};
template <bool Name>
struct argument<qx_tgrapheditorref*, Name, false>
    : liverecord<qx_tgrapheditorref, qx_grapheditor_findref, "qx_grapheditor"> {};
template <bool Name>
struct argument<qx_tgrapheditornode*, Name, false>
    : liverecord<qx_tgrapheditornode, qx_grapheditor_findnode, "qx_grapheditor"> {};
template <bool Name>
struct argument<qx_tgrapheditorlink*, Name, false>
    : liverecord<qx_tgrapheditorlink, qx_grapheditor_findlink, "qx_grapheditor"> {};
}  // namespace qx_kesglue

// Operations that take their records unchecked, or check two of them.
template <> inline constexpr bool qx_kes_bindnullok<qx_grapheditor_save> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_grapheditor_nodeisparent> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_grapheditor_launch> = true;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_grapheditor_getrefindex> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_grapheditor_getnodeindex> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_grapheditor_nodegetlinkindex> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_grapheditor_refsetbitmap> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_grapheditor_nodesetbitmap> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_grapheditor_nodeinsertlink> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_grapheditor_insertbitmap> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_grapheditor_getbitmapindex> = 0x3;

// The script operations in their order of registration.
#define QX_GRAPHEDITOR_GFUNCS(B)                                                                                    \
  B(qx_grapheditor_ginstall) B(qx_grapheditor_getparentclass) B(qx_grapheditor_setparentclass)                     \
  B(qx_grapheditor_new) B(qx_grapheditor_load) B(qx_grapheditor_loadchunck) B(qx_grapheditor_save)                \
  B(qx_grapheditor_savechunck) B(qx_grapheditor_free) B(qx_grapheditor_copy) B(qx_grapheditor_getname)            \
  B(qx_grapheditor_setname) B(qx_grapheditor_launch) B(qx_grapheditor_editorload) B(qx_grapheditor_editorsave)    \
  B(qx_grapheditor_editorsaveas) B(qx_grapheditor_insertref) B(qx_grapheditor_deleteref)                          \
  B(qx_grapheditor_freeref) B(qx_grapheditor_getnbref) B(qx_grapheditor_getindexedref)                            \
  B(qx_grapheditor_getnamedref) B(qx_grapheditor_getrefindex) B(qx_grapheditor_refgettype)                        \
  B(qx_grapheditor_refsettype) B(qx_grapheditor_refgetcolor) B(qx_grapheditor_refsetcolor)                        \
  B(qx_grapheditor_refgetbitmap) B(qx_grapheditor_refsetbitmap) B(qx_grapheditor_refgetfield)                     \
  B(qx_grapheditor_refsetfield) B(qx_grapheditor_insertnode) B(qx_grapheditor_deletenode)                         \
  B(qx_grapheditor_freenode) B(qx_grapheditor_getnbnode) B(qx_grapheditor_getindexednode)                         \
  B(qx_grapheditor_getnamednode) B(qx_grapheditor_getnodeindex) B(qx_grapheditor_nodegetname)                     \
  B(qx_grapheditor_nodesetname) B(qx_grapheditor_nodegettype) B(qx_grapheditor_nodesettype)                       \
  B(qx_grapheditor_nodegetpos) B(qx_grapheditor_nodesetpos) B(qx_grapheditor_nodegetcolor)                        \
  B(qx_grapheditor_nodesetcolor) B(qx_grapheditor_nodegetbitmap) B(qx_grapheditor_nodesetbitmap)                  \
  B(qx_grapheditor_nodegetfield) B(qx_grapheditor_nodesetfield) B(qx_grapheditor_nodeinsertlink)                  \
  B(qx_grapheditor_nodedeletelink) B(qx_grapheditor_nodefreelink) B(qx_grapheditor_nodegetnblink)                 \
  B(qx_grapheditor_nodegetindexedlink) B(qx_grapheditor_nodegetnamedlink) B(qx_grapheditor_nodegetlinkindex)      \
  B(qx_grapheditor_nodeisparent) B(qx_grapheditor_linkgetname) B(qx_grapheditor_linksetname)                      \
  B(qx_grapheditor_linkgettype) B(qx_grapheditor_linksettype) B(qx_grapheditor_linkgetcolor)                      \
  B(qx_grapheditor_linksetcolor) B(qx_grapheditor_linkgetfield) B(qx_grapheditor_linksetfield)                    \
  B(qx_grapheditor_linkgettargetnode) B(qx_grapheditor_linksettargetnode) B(qx_grapheditor_insertbitmap)          \
  B(qx_grapheditor_deletebitmap) B(qx_grapheditor_freebitmap) B(qx_grapheditor_getnbbitmap)                       \
  B(qx_grapheditor_getindexedbitmap) B(qx_grapheditor_getnamedbitmap) B(qx_grapheditor_getbitmapindex)


// A script's read of the file that fails says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_grapheditor_load> = {
    .name = 0, .content = "damaged or not a graph file"};

// A parent value is kept and handed back, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_grapheditor_setparentclass, 1, qx_kes_kept())
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_grapheditor_free, 0x1)

// A graph's references and nodes, and a node's links: cells of the arrays
// they hold and free.
QX_KES_HOLDS(qx_grapheditor_getindexedref, -1, 0, "qx_grapheditor")
QX_KES_HOLDS(qx_grapheditor_getnamedref, -1, 0, "qx_grapheditor")
QX_KES_HOLDS(qx_grapheditor_getindexednode, -1, 0, "qx_grapheditor")
QX_KES_HOLDS(qx_grapheditor_getnamednode, -1, 0, "qx_grapheditor")
QX_KES_HOLDS(qx_grapheditor_nodegetindexedlink, -1, 0, "qx_grapheditor")
QX_KES_HOLDS(qx_grapheditor_nodegetnamedlink, -1, 0, "qx_grapheditor")
