// qx_baseed_pathfind: the path-finding graphs of the edited level: graphs
// made, deleted and renamed, nodes inserted, deleted and linked, the graph
// and node dialogs, the level database's graph tools with the values they
// ask for, and the way between two nodes drawn in the view.
//
// Node 0 is the graph's reference point: the graph dialog moves the whole
// graph so that node 0 lands where the user points.
#include <cstring>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedobject.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_keyboard.h"
#include "qx_morvatinrender.h"
#include "qx_mouse.h"
#include "qx_pathfind.h"
#include "qx_screen.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

constexpr int32_t kRed = 0xF800;

// Has the shape qx_baseed_choose takes for its row names: the level and a row number in, the text
// of that row out.
const char* graphname(qx_tbase* level, int32_t i) { return qx_pathfind_getname(qx_base_getindexedpathfind(level, i)); }

// The graph argument, -1 asking "Select pathfind"; null when none.
qx_tpathfind* choosegraph(qx_tbase* level, int32_t* index) {
  // The picked index goes back through the pointer, so a caller can use it for later lookups or
  // for the deletion, and functions it is passed on to do not ask again.
  if (*index == -1) *index = qx_baseed_choose("Select pathfind", qx_base_getnbpathfind(level), graphname, level);
  // The index is not range-checked here; callers test the returned pointer instead.
  return qx_base_getindexedpathfind(level, *index);
}

// A node of the graph chosen by name; -1 when none.
int32_t choosenode(qx_tpathfind* g, const char* title) {
  // Rows are added in node order, so the number of the picked row is the node's index, even when
  // two nodes share a name.
  for (int32_t i = 0; i < qx_pathfind_getnbnode(g); ++i) qx_winbox_addselect(0, qx_pathfind_getnodename(g, i), 0);
  return qx_winbox_select(title, nullptr, nullptr, -1, -1, 1);
}

// The target of one of the node's links chosen by name: the link's node,
// or -1.
int32_t chooselink(qx_tpathfind* g, int32_t node, const char* title) {
  // The count is kept because the picked row is checked against it below.
  int32_t count = qx_pathfind_getnodenblink(g, node);
  for (int32_t k = 0; k < count; ++k)
    qx_winbox_addselect(0, qx_pathfind_getnodename(g, qx_pathfind_getnodelink(g, node, k)), 0);
  // This k is a position in the node's link list, not a node index.
  int32_t k = qx_winbox_select(title, nullptr, nullptr, -1, -1, 1);
  // For a node linked to nodes 4 and 9 the rows are 0 and 1: picking row 1 returns 9, and a row
  // outside 0 to 1 returns -1.
  return k >= 0 && k < count ? qx_pathfind_getnodelink(g, node, k) : -1;
}

// "Link radius" (50, kept on Cancel), then the link both ways.
void linkboth(qx_tpathfind* g, int32_t a, int32_t b) {
  int32_t radius = 50;
  qx_winbox_modify("Link radius", &radius, 1, 32767, -1, -1);
  // A link has one direction, so a two-way connection takes two calls, here sharing one radius.
  qx_pathfind_linknode(g, a, b, static_cast<float>(radius));
  qx_pathfind_linknode(g, b, a, static_cast<float>(radius));
}

// The unlink loop of the commands: parents until closed, then one of the
// parent's targets; both directions or the parent's only.
void unlink(qx_tbase* level, int32_t index, bool both) {
  if (!level) return;
  // The graph is picked once, ahead of the loop, so the rounds that follow all work on the same
  // graph.
  qx_tpathfind* g = choosegraph(level, &index);
  if (!g) return;
  for (;;) {
    int32_t parent = choosenode(g, "Select parent node to unlink");
    if (parent < 0 || parent >= qx_pathfind_getnbnode(g)) return;
    // The link list is read again here in each round, so targets unlinked in an earlier round are
    // no longer offered.
    int32_t target = chooselink(g, parent, "Select target node to unlink");
    if (target < 0) return;
    qx_pathfind_unlinknode(g, parent, target);
    // The reverse link is removed without first looking whether the target has one.
    if (both) qx_pathfind_unlinknode(g, target, parent);
  }
}

void nodepos(qx_tpathfind* g, int32_t i, float* p) {
  // Zeroed first, so that a node index out of range, such as node 0 of an empty graph, gives the
  // origin and not uninitialised floats.
  p[0] = p[1] = p[2] = 0;
  if (i >= 0 && i < qx_pathfind_getnbnode(g)) qx_pathfind_getnodepos(g, i, &p[0], &p[1], &p[2]);
}

// The graph moved so that node 0 lands on p.
void moveto(qx_tpathfind* g, const float* p) {
  if (!g) return;
  float o[3];
  nodepos(g, 0, o);
  // The move is a difference: with node 0 at (10, 0, 5) and p at (30, 0, 5) the graph shifts by
  // (20, 0, 0), and the nodes keep their distances to one another. An empty graph counts as having
  // node 0 at the origin.
  qx_pathfind_move(g, p[0] - o[0], p[1] - o[1], p[2] - o[2]);
}

// ---- The placement mode's views of a graph and a node ----

struct noderef {
  // The callbacks below receive this pair through a void pointer, since a node has to be named by
  // its graph and its index together.
  qx_tpathfind* graph;
  int32_t node;
};

// Looks the graph up by index again, so the placement mode does not have to rely on a pointer it
// got earlier.
void* fetchgraph(qx_tbase* level, int32_t index) { return qx_base_getindexedpathfind(level, index); }
// The whole graph dragged by node 0's position.
void getgraph(void* g, float* v) { nodepos(static_cast<qx_tpathfind*>(g), 0, v); }
void setgraph(void* g, const float* v) { moveto(static_cast<qx_tpathfind*>(g), v); }

noderef current;  // the node the node dialog's placement mode drags
void* fetchnode(qx_tbase* level, int32_t index) {
  // Just the graph pointer is refreshed. The index passed in names the graph, so current.node must
  // already be set before the placement mode starts. The address handed out is that of the one
  // static object, so two node placements cannot run at the same time.
  current.graph = qx_base_getindexedpathfind(level, index);
  return current.graph ? &current : nullptr;
}
void getnode(void* n, float* v) {
  auto* r = static_cast<noderef*>(n);
  nodepos(r->graph, r->node, v);
}
void setnode(void* n, const float* v) {
  auto* r = static_cast<noderef*>(n);
  // The node index is passed on as it is, so it must still name a node of the graph; getnode, by
  // contrast, reads an index out of range as the origin.
  qx_pathfind_setnodepos(r->graph, r->node, v[0], v[1], v[2]);
}

}  // namespace

// ---- Graphs ----

void qx_baseed_pathfindinsert(qx_tbase* level) {
  if (!level) return;
  qx_tpathfind* g = qx_pathfind_new();
  if (!g) return;
  char name[512] = "";
  // Whichever button closed it: a cancelled name is an empty one.
  qx_winbox_stringmodify("Pathfind name", name, -1, -1);
  // The graph gets its name before it is handed to the level.
  qx_pathfind_setname(g, name);
  qx_base_insertpathfind(level, g);
}

void qx_baseed_pathfinddelete(qx_tbase* level, int32_t index) {
  if (!level) return;
  // The call serves two ends: it proves that the graph exists, and it replaces an index of -1 with
  // the picked one, which the deletion needs.
  if (choosegraph(level, &index)) qx_base_deletepathfind(level, index);
}

void qx_baseed_pathfindrename(qx_tbase* level, int32_t index) {
  if (!level) return;
  qx_tpathfind* g = choosegraph(level, &index);
  if (!g) return;
  char name[512];
  // The dialog edits a copy, so the graph's own name changes only at the qx_pathfind_setname call.
  qx_str_copy(name, qx_pathfind_getname(g));
  qx_winbox_stringmodify("Pathfind name", name, -1, -1);
  qx_pathfind_setname(g, name);
}

// ---- Nodes ----

void qx_baseed_pathfinddeletenode(qx_tbase* level, int32_t index) {
  if (!level) return;
  qx_tpathfind* g = choosegraph(level, &index);
  if (!g) return;
  // Deletes one node per round until the choice names no node. The list is rebuilt and the count
  // read again each time, because a deletion shortens the list and old row numbers may no longer
  // fit.
  for (;;) {
    int32_t node = choosenode(g, "Select node to delete");
    if (node < 0 || node >= qx_pathfind_getnbnode(g)) return;
    qx_pathfind_deletenode(g, node);
  }
}

void qx_baseed_pathfindinsertnode(qx_tbase* level, int32_t index) {
  if (!level) return;
  qx_tpathfind* g = choosegraph(level, &index);
  if (!g) return;
  qx_pathfind_insertnode(g);
  // The new node is taken to be the last one: a graph that had 3 nodes now counts 4, and the new
  // node is 3.
  int32_t last = qx_pathfind_getnbnode(g) - 1;
  float p[3];
  qx_baseed_placementpoint(level, p);
  qx_pathfind_setnodepos(g, last, p[0], p[1], p[2]);
  // Both indices are settled by now, so the node dialog opens directly without asking for a graph
  // or a node.
  qx_baseed_pathfindnodeproperty(level, index, last);
}

void qx_baseed_pathfindlinknode(qx_tbase* level, int32_t index) {
  if (!level) return;
  qx_tpathfind* g = choosegraph(level, &index);
  if (!g) return;
  for (;;) {
    int32_t parent = choosenode(g, "Select parent node");
    if (parent < 0 || parent >= qx_pathfind_getnbnode(g)) return;
    int32_t target = choosenode(g, "Select target node to link");
    if (target < 0 || target >= qx_pathfind_getnbnode(g)) return;
    // Picking the parent as its own target makes no link and goes on to the next round, while a
    // choice that names no node ends the command.
    if (target != parent) linkboth(g, parent, target);
  }
}

// Removes the link from parent to target and leaves one in the opposite direction alone.
void qx_baseed_pathfindunlinksinglenode(qx_tbase* level, int32_t index) { unlink(level, index, false); }
void qx_baseed_pathfindunlinknode(qx_tbase* level, int32_t index) { unlink(level, index, true); }

void qx_baseed_pathfindunlinkall(qx_tbase* level, int32_t index) {
  if (!level) return;
  if (qx_tpathfind* g = choosegraph(level, &index)) qx_pathfind_unlinkall(g);
}

// ---- The graph tools ----

void qx_baseed_pathfindtessellate(qx_tbase* level, int32_t index) {
  if (!level) return;
  qx_tpathfind* g = choosegraph(level, &index);
  if (!g) return;
  // This preset is what the tessellation gets if the dialog leaves the id unchanged.
  int32_t id = 1;
  qx_winbox_idmodify("Collision id", &id, -1, -1);
  qx_pathfind_tessellate(g, qx_base_getworld3d(level), id);
}

void qx_baseed_pathfindautolink(qx_tbase* level, int32_t index) {
  if (!level) return;
  qx_tpathfind* g = choosegraph(level, &index);
  if (!g) return;
  // The radius is edited as a whole number and becomes a float only in the call below.
  int32_t radius = 50, id = 1;
  qx_winbox_modify("Link radius", &radius, 1, 32767, -1, -1);
  qx_winbox_idmodify("Collision id", &id, -1, -1);
  qx_pathfind_autolink(g, qx_base_getworld3d(level), static_cast<float>(radius), id);
}

void qx_baseed_pathfindcleanup(qx_tbase* level, int32_t index) {
  if (!level) return;
  if (qx_tpathfind* g = choosegraph(level, &index)) qx_pathfind_cleanup(g);
}

void qx_baseed_pathfindbuildway(qx_tbase* level, int32_t index) {
  if (!level) return;
  if (qx_tpathfind* g = choosegraph(level, &index)) qx_pathfind_buildway(g);
}

// ---- The way test ----

int32_t qx_baseed_pathfindway(qx_tpathfind* graph, int32_t start, int32_t goal, int32_t* hops, int32_t size) {
  // Follows the way table one hop at a time: it asks which node comes next from the current one
  // towards the goal, steps there and asks again.
  int32_t n = 0, current = start;
  // A way table read from a file may cycle: never more hops than nodes.
  for (int32_t limit = qx_pathfind_getnbnode(graph); limit > 0; --limit) {
    // Reset in each round, so that a lookup which leaves next unwritten reads as no way.
    int32_t next = -1;
    float radius = 0, length = 0;
    if (qx_pathfind_getnodeway(graph, current, goal, &next, &radius, &length) != 0 || next < 0) break;
    // Hops beyond the array are counted but not stored: a way of 5 hops with a size of 3 fills
    // three entries and returns 5. A caller must therefore not read more than size entries.
    if (n < size) hops[n] = next;
    ++n;
    current = next;
    if (current == goal) break;
  }
  // The start is not among the hops, while a goal that was reached is the last one. A way that
  // breaks off returns the hops found so far, so a count above zero does not by itself mean that
  // the goal was reached.
  return n;
}

void qx_baseed_pathfindtest(qx_tbase* level, int32_t index) {
  if (!level) return;
  qx_tpathfind* g = choosegraph(level, &index);
  if (!g) return;
  int32_t start = choosenode(g, "Select parent node");
  // Returning here needs no cleanup, because the display, sound and engine are installed further
  // down.
  if (start < 0 || start >= qx_pathfind_getnbnode(g)) return;
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_morvatin_installeng3d(0);
  qx_sound_init();
  qx_baseed_installdisplay(level);
  // The drawing below takes its camera from the shared editor state, so the level's camera is
  // copied there first.
  qx_base_getcamerapos(level, &s->camerapos[0], &s->camerapos[1], &s->camerapos[2]);
  qx_base_getcameraang(level, &s->cameraang[0], &s->cameraang[1], &s->cameraang[2]);
  int32_t goal = choosenode(g, "Select target node to link");
  // With no valid goal, or with the start picked again, the drawing is skipped but the uninstall
  // calls at the end still run.
  if (goal >= 0 && goal < qx_pathfind_getnbnode(g) && goal != start) {
    qx_baseed_display(level);
    const float* c = s->camerapos;
    // Built once for the whole drawing, as the camera stays put while the way is shown.
    qx_eng3d_angletomatrixxzy(s->cameramatrix, s->cameraang[0], s->cameraang[1], s->cameraang[2]);
    int32_t current = start;
    // Angle triples for the four lines drawn per hop: the same turn forwards and backwards in the
    // second angle, then in the first.
    static const int32_t kTurns[4][3] = {{0, 2048, 0}, {0, -2048, 0}, {2048, 0, 0}, {-2048, 0, 0}};
    // The same walk as in qx_baseed_pathfindway, with the same cap against cycles, repeated here
    // because the link radius of each hop is needed for drawing.
    for (int32_t limit = qx_pathfind_getnbnode(g); limit > 0; --limit) {
      int32_t next = -1;
      float r = 0, length = 0;
      if (qx_pathfind_getnodeway(g, current, goal, &next, &r, &length) != 0 || next < 0) break;
      float a[3], b[3];
      nodepos(g, current, a);
      nodepos(g, next, b);
      qx_eng3d_drawsphere3d(c[0], c[1], c[2], s->cameramatrix, a[0], a[1], a[2], qx_pathfind_getnoderadius(g, current),
                            kRed);
      qx_eng3d_drawsphere3d(c[0], c[1], c[2], s->cameramatrix, b[0], b[1], b[2], qx_pathfind_getnoderadius(g, next),
                            kRed);
      float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      float len = qx_driver_fastsqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      // Two nodes at the same position give a length of zero. The division is skipped, d stays
      // zero, and the four lines shrink to a point.
      if (len != 0)
        for (float& v : d) v /= len;
      for (const int32_t* t : kTurns) {
        float o[3];
        qx_eng3d_angletomatrixyzx(s->workmatrix, t[0], t[1], t[2]);
        // The hop's unit direction, scaled to the link radius and turned, gives the offset from
        // the hop's first node. With r at 50 the vector being turned is 50 long. The four lines
        // start at such offsets around a and meet at b, which makes the radius visible.
        qx_eng3d_transform3d(s->workmatrix, d[0] * r, d[1] * r, d[2] * r, &o[0], &o[1], &o[2]);
        qx_eng3d_drawline3d(c[0], c[1], c[2], s->cameramatrix, a[0] + o[0], a[1] + o[1], a[2] + o[2], b[0], b[1],
                            b[2], kRed);
      }
      current = next;
      if (current == goal) break;
    }
    // Shown until the right button is held with no key waiting.
    for (;;) {
      qx_screen_flush();
      // The inner loop empties the key queue, and a round that found a key cannot end the display
      // even with the button down.
      bool typed = false;
      while (qx_keyboard_inkey() != 0) typed = true;
      if (!typed && qx_mouse_getrightbutton()) break;
    }
  }
  // Undoes the three installs in the opposite order: display, sound, engine.
  qx_baseed_uninstalldisplay(level);
  qx_sound_reset();
  qx_eng3d_uninstall();
}

// ---- The dialogs ----

void qx_baseed_pathfindproperty(qx_tbase* level, int32_t index) {
  if (!level) return;
  qx_tpathfind* g = choosegraph(level, &index);
  // A graph index naming no graph ends silently, like every other command.
  if (!g) return;
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_twbwindow* w = qx_baseed_dialogopen("Pathfind property", 203, 36);
  if (!w) return;
  char name[512];
  qx_str_copy(name, qx_pathfind_getname(g));
  // One bit per axis, matching the values 1, 2 and 4 of the boxes below. All three start ticked;
  // clearing "Move y" leaves 5.
  int32_t mask = 7;
  qx_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 40, name, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Move x", "Move x", 2, 14, 1, 0, &mask, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Move y", "Move y", 61, 14, 2, 0, &mask, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Move z", "Move z", 114, 14, 4, 0, &mask, 0);
  qx_winbox_windowcreatebuttonressource(w, "Move", "Move", nullptr, 2, 24, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Goto camera", "Goto camera", nullptr, 24, 24, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Locate", "Locate", nullptr, 173, 24, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Find floor", "Find floor", nullptr, 75, 24, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Cursor cast", "Cursor cast", nullptr, 122, 24, 0, 0, 0);
  // Run after an action that may have changed the level. It fetches the graph again by index, as
  // the old pointer may no longer hold, and the result can be null, which is why the tests below
  // begin with g.
  auto changed = [&] {
    qx_baseed_dialogredraw(w);
    g = qx_base_getindexedpathfind(level, index);
  };
  while (g && qx_baseed_dialogwait(w)) {
    qx_keyboard_inkey();
    if (qx_winbox_windowtestressource(w, "Name")) qx_pathfind_setname(g, name), changed();
    if (g && qx_winbox_windowtestressource(w, "Move")) {
      // Carries the graph along with the means to find it again by index, and the get and set
      // callbacks that present the whole graph as the position of node 0.
      qx_baseedplacement m{g, fetchgraph, index, getgraph, setgraph};
      qx_baseed_placementmode(level, &m, mask);
      changed();
    }
    if (g && qx_winbox_windowtestressource(w, "Goto camera")) moveto(g, s->camerapos), changed();
    if (g && qx_winbox_windowtestressource(w, "Find floor"))
      qx_pathfind_recaletofloor(g, qx_base_getworld3d(level), 1.0f, 0), changed();
    if (g && qx_winbox_windowtestressource(w, "Cursor cast")) {
      // Filled only when the view cast hits. In cursor mode 1 the stored cursor position is used
      // instead, and a cast that misses leaves the graph where it is.
      float hit[3];
      if (s->cursormode == 1)
        moveto(g, s->cursorpos);
      else if (qx_baseed_viewcast(level, hit))
        moveto(g, hit);
      changed();
    }
    if (g && qx_winbox_windowtestressource(w, "Locate")) {
      // Writes straight into the shared camera position, which is then passed to the level so that
      // the two agree. A graph without nodes sends the camera to the origin.
      nodepos(g, 0, s->camerapos);
      qx_base_setcamerapos(level, s->camerapos[0], s->camerapos[1], s->camerapos[2]);
      changed();
    }
  }
  qx_winbox_windowkill(w);
}

void qx_baseed_pathfindnodeproperty(qx_tbase* level, int32_t index, int32_t node) {
  if (!level) return;
  qx_tpathfind* g = choosegraph(level, &index);
  if (!g) return;
  // Only -1 asks for a node; any other index out of range ends the command at the next test.
  if (node == -1) node = choosenode(g, "Select node");
  if (node < 0 || node >= qx_pathfind_getnbnode(g)) return;
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_base_getcamerapos(level, &s->camerapos[0], &s->camerapos[1], &s->camerapos[2]);
  qx_base_getcameraang(level, &s->cameraang[0], &s->cameraang[1], &s->cameraang[2]);
  qx_twbwindow* w = qx_baseed_dialogopen("Node property", 300, 80);
  if (!w) return;
  char name[512];
  // The name, radius and id are edited in local copies and written to the node when their gadget
  // is used, and once more when the dialog closes.
  qx_str_copy(name, qx_pathfind_getnodename(g, node));
  // The input holds whole numbers, so a radius of 12.7 is shown as 12.
  int32_t radius = static_cast<int32_t>(qx_pathfind_getnoderadius(g, node));
  int32_t id = qx_pathfind_getnodeid(g, node);
  int32_t p[3] = {}, mask = 7;
  qx_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, name, 0);
  qx_winbox_windowcreateintinputressource(w, "Radius", "Radius", 74, 20, 10, 0, 32768, &radius, 0);
  qx_winbox_windowcreatebuttonressource(w, "Id", "Id", nullptr, 2, 19, 0, 0, 0);
  qx_baseed_dialogposinputs(w, 2, 32, p);
  qx_baseed_dialogmoveboxes(w, 74, 32, &mask);
  qx_winbox_windowcreatebuttonressource(w, "Move", "Move", nullptr, 2, 68, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Goto camera", "Goto camera", nullptr, 25, 68, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Locate", "Locate", nullptr, 175, 68, 0, 0, 0);
  qx_winbox_windowcreatelineressource(w, "Line", "", 2, 14, 298, 0);
  qx_winbox_windowcreatebuttonressource(w, "Find floor", "Find floor", nullptr, 77, 68, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Link", " Link ", nullptr, 270, 19, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Unlink", "Unlink", nullptr, 270, 32, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Cursor cast", "Cursor cast", nullptr, 124, 68, 0, 0, 0);
  auto changed = [&] {
    qx_baseed_dialogredraw(w);
    g = qx_base_getindexedpathfind(level, index);
  };
  auto place = [&](const float* at) {
    qx_pathfind_setnodepos(g, node, at[0], at[1], at[2]);
    changed();
  };
  for (;;) {
    float f[3];
    // The position inputs are refilled from the node before each wait, so they follow moves made
    // by the buttons. The cast drops the fraction towards zero: -3.8 is shown as -3.
    nodepos(g, node, f);
    for (int i = 0; i < 3; ++i) p[i] = static_cast<int32_t>(f[i]);
    if (!qx_baseed_dialogwait(w)) break;
    qx_keyboard_inkey();
    if (qx_winbox_windowtestressource(w, "Name")) qx_pathfind_setnodename(g, node, name), changed();
    if (g && qx_winbox_windowtestressource(w, "Link")) {
      // Several targets can be linked in one go; the loop ends at a choice that names no node, and
      // picking the node itself is passed over.
      for (;;) {
        int32_t target = choosenode(g, "Select target node to link");
        if (target < 0 || target >= qx_pathfind_getnbnode(g)) break;
        if (target != node) linkboth(g, node, target);
      }
      changed();
    }
    if (g && qx_winbox_windowtestressource(w, "Unlink"))
      for (int32_t target; (target = chooselink(g, node, "Select target node to unlink")) >= 0;) {
        // Both directions are removed, as in the two-way unlink command, and the remaining links
        // are then offered again.
        qx_pathfind_unlinknode(g, node, target);
        qx_pathfind_unlinknode(g, target, node);
      }
    if (g && qx_winbox_windowtestressource(w, "Radius")) qx_pathfind_setnoderadius(g, node, static_cast<float>(radius));
    if (g && qx_winbox_windowtestressource(w, "Id")) {
      qx_winbox_idmodify("Node Id", &id, -1, -1);
      qx_pathfind_setnodeid(g, node, id);
    }
    // Bit i is set when the input of axis i was used; with the graph gone, no axis counts as used.
    int32_t used = g ? qx_baseed_dialogtestaxes(w, false) : 0;
    for (int i = 0; i < 3; ++i)
      if (used & (1 << i)) {
        // The full position is read again so that the other axes keep their fractions: typing 9
        // for y on a node at (1.5, 2.5, 3.5) gives (1.5, 9, 3.5).
        nodepos(g, node, f);
        f[i] = static_cast<float>(p[i]);
        place(f);
      }
    if (g && qx_winbox_windowtestressource(w, "Move")) {
      // Must be set before the placement mode starts, because fetchnode refreshes the graph but
      // not the node.
      current = {g, node};
      qx_baseedplacement m{&current, fetchnode, index, getnode, setnode};
      qx_baseed_placementmode(level, &m, mask);
      changed();
    }
    if (g && qx_winbox_windowtestressource(w, "Goto camera")) {
      // The camera is read from the level again, so the node goes to where the camera is now and
      // not to where it was when the dialog opened.
      qx_base_getcamerapos(level, &s->camerapos[0], &s->camerapos[1], &s->camerapos[2]);
      qx_base_getcameraang(level, &s->cameraang[0], &s->cameraang[1], &s->cameraang[2]);
      place(s->camerapos);
    }
    if (g && qx_winbox_windowtestressource(w, "Find floor")) {
      float hit[3];
      nodepos(g, node, f);
      // When no floor is found the node stays in place, but the dialog is still redrawn and the
      // graph fetched again.
      if (qx_baseed_findfloor(level, f, hit))
        place(hit);
      else
        changed();
    }
    if (g && qx_winbox_windowtestressource(w, "Cursor cast")) {
      float hit[3];
      if (qx_baseed_cursorcast(level, hit))
        place(hit);
      else
        changed();
    }
    if (g && qx_winbox_windowtestressource(w, "Locate")) {
      nodepos(g, node, s->camerapos);
      qx_base_setcamerapos(level, s->camerapos[0], s->camerapos[1], s->camerapos[2]);
      changed();
    }
    // Ends the dialog once the graph or the node is gone, before the next round reads the node's
    // position.
    if (!g || node >= qx_pathfind_getnbnode(g)) break;
  }
  // What the gadgets hold is the node's, used or not.
  if (g && node < qx_pathfind_getnbnode(g)) {
    // Reached however the loop ended, hence the test above that the node still exists.
    qx_pathfind_setnodename(g, node, name);
    qx_pathfind_setnoderadius(g, node, static_cast<float>(radius));
    qx_pathfind_setnodeid(g, node, id);
  }
  qx_winbox_windowkill(w);
}
