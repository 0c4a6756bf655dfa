// qx_baseed_sceneobj: the selection of the edited scene's objects built
// from the whole list or the objects' visibility, and the object commands
// that apply to the selection (or to the current object when nothing is
// selected).
//
// The selection holds object indexes in the order they were added, each at
// most once; the commands never check that its cells still fit the scene,
// as a missing object is simply skipped.
#include <vector>

#include "qx_baseed.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_winboxgui.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_baseed);

qx_txarray* selection() { return qx_baseed_getstate()->selection; }

int32_t cellcount() { return selection() ? qx_xarray_getnbcell(selection()) : 0; }
int32_t cell(int32_t i) { return *static_cast<int32_t*>(qx_xarray_getcell(selection(), i, 0)); }

void append(int32_t index) {
  if (!selection()) return;
  auto* c = static_cast<int32_t*>(qx_xarray_insertcell(selection(), cellcount(), kSource, __LINE__));
  if (c) *c = index;
}

void empty() {
  if (selection()) qx_xarray_deleteall(selection(), kSource, __LINE__);
}

bool selected(int32_t index) {
  for (int32_t i = 0, n = cellcount(); i < n; ++i)
    if (cell(i) == index) return true;
  return false;
}

// A selection that does not hold the current object makes its first cell
// current.
void currentrule() {
  if (cellcount() > 0 && !selected(qx_baseed_getstate()->currentobj3d)) qx_baseed_getstate()->currentobj3d = cell(0);
}

// The objects an object command works on: the selection's, else the
// current one; missing ones left out.
template <class F>
void eachtarget(qx_tscn3d* scene, F f) {
  std::vector<int32_t> targets;
  for (int32_t i = 0, n = cellcount(); i < n; ++i) targets.push_back(cell(i));
  if (targets.empty()) targets.push_back(qx_baseed_getstate()->currentobj3d);
  for (int32_t index : targets)
    if (qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, index)) f(o);
}

// The select list, sorted by text, answered; the value chosen, -1 when the
// list was closed. The list is emptied either way.
int32_t choose(const char* title) {
  int32_t value = -1;
  char buffer[512] = {};
  int32_t row = qx_winbox_select(title, &value, buffer, -1, -1, 1);
  qx_winbox_freeselect();
  return row < 0 ? -1 : value;
}

void listobject(qx_tscn3d* scene, int32_t index, int32_t value) {
  qx_winbox_addselect(value, qx_obj3d_getname(qx_scn3d_getindexedobj3d(scene, index)), -1);
}

void selectwhere(qx_tscn3d* scene, int32_t hidden) {
  empty();
  for (int32_t i = 0, n = qx_scn3d_getnbobj3d(scene); i < n; ++i)
    if ((qx_obj3d_ishided(qx_scn3d_getindexedobj3d(scene, i)) != 0) == (hidden != 0)) append(i);
  currentrule();
}

}  // namespace

void qx_baseed_scn3dobj3dselectcurrent(qx_tscn3d* scene) {
  if (!scene) return;
  for (int32_t i = 0, n = qx_scn3d_getnbobj3d(scene); i < n; ++i) listobject(scene, i, i);
  int32_t chosen = choose("Select object");
  if (chosen >= 0) qx_baseed_getstate()->currentobj3d = chosen;
}

void qx_baseed_scn3dobj3dselect(qx_tscn3d* scene) {
  if (!scene) return;
  for (;;) {
    for (int32_t i = 0, n = qx_scn3d_getnbobj3d(scene); i < n; ++i)
      if (!selected(i)) listobject(scene, i, i);
    int32_t chosen = choose("Select object");
    if (chosen < 0) break;
    if (!selected(chosen)) append(chosen);
  }
  currentrule();
}

void qx_baseed_scn3dobj3dunselect(qx_tscn3d* scene) {
  if (!scene) return;
  for (;;) {
    for (int32_t i = 0, n = cellcount(); i < n; ++i)
      if (qx_scn3d_getindexedobj3d(scene, cell(i))) listobject(scene, cell(i), i);
    int32_t chosen = choose("Unselect object");
    if (chosen < 0 || chosen >= cellcount()) break;
    qx_xarray_deletecell(selection(), chosen, kSource, __LINE__);
  }
  currentrule();
}

void qx_baseed_scn3dobj3dselectall(qx_tscn3d* scene) {
  if (!scene) return;
  empty();
  for (int32_t i = 0, n = qx_scn3d_getnbobj3d(scene); i < n; ++i) append(i);
}

void qx_baseed_scn3dobj3dselectnone(qx_tscn3d* scene) {
  if (!scene) return;
  empty();
}

void qx_baseed_scn3dobj3dselectinvert(qx_tscn3d* scene) {
  if (!scene) return;
  std::vector<int32_t> others;
  for (int32_t i = 0, n = qx_scn3d_getnbobj3d(scene); i < n; ++i)
    if (!selected(i)) others.push_back(i);
  empty();
  for (int32_t i : others) append(i);
  currentrule();
}

void qx_baseed_scn3dobj3dselectvisible(qx_tscn3d* scene) {
  if (scene) selectwhere(scene, 0);
}
void qx_baseed_scn3dobj3dselecthided(qx_tscn3d* scene) {
  if (scene) selectwhere(scene, 1);
}

void qx_baseed_scn3dobj3ddelete(qx_tscn3d* scene) {
  if (!scene) return;
  if (cellcount() == 0) {
    int32_t current = qx_baseed_getstate()->currentobj3d;
    if (qx_scn3d_getindexedobj3d(scene, current)) qx_scn3d_deleteobj3d(scene, current);
  }
  // Each deletion moves the objects behind it down by one: the later cells
  // follow so that they still name the objects chosen.
  while (cellcount() > 0) {
    int32_t first = cell(0);
    for (int32_t i = 1, n = cellcount(); i < n; ++i) {
      auto* c = static_cast<int32_t*>(qx_xarray_getcell(selection(), i, 0));
      if (*c > first) --*c;
    }
    if (qx_scn3d_getindexedobj3d(scene, first)) qx_scn3d_deleteobj3d(scene, first);
    qx_xarray_deletecell(selection(), 0, kSource, __LINE__);
  }
  qx_scn3d_check(scene);
  qx_baseed_getstate()->currentobj3d = 0;
}

void qx_baseed_scn3dobj3dhide(qx_tscn3d* scene) {
  if (scene) eachtarget(scene, qx_obj3d_hide);
}
void qx_baseed_scn3dobj3dunhide(qx_tscn3d* scene) {
  if (scene) eachtarget(scene, qx_obj3d_unhide);
}
void qx_baseed_scn3dobj3dfacemap(qx_tscn3d* scene) {
  if (scene) eachtarget(scene, [](qx_tobj3d* o) { qx_obj3d_facemap(o, -1); });
}
void qx_baseed_scn3dobj3dcubemap(qx_tscn3d* scene) {
  if (scene) eachtarget(scene, [](qx_tobj3d* o) { qx_obj3d_cubemap(o, -1); });
}
void qx_baseed_scn3dobj3dspheremap(qx_tscn3d* scene) {
  if (scene) eachtarget(scene, [](qx_tobj3d* o) { qx_obj3d_spheremap(o, -1); });
}
void qx_baseed_scn3dobj3dsetmaterialcolor(qx_tscn3d* scene) {
  if (scene) eachtarget(scene, [scene](qx_tobj3d* o) { qx_obj3d_settexturecolor(scene, o); });
}

void qx_baseed_scn3dobj3dsetcollisionid(qx_tscn3d* scene) {
  if (!scene) return;
  // The dialog starts from the current object's id: without one there is
  // nothing to start from, and no id is read from a missing object.
  qx_tobj3d* current = qx_scn3d_getindexedobj3d(scene, qx_baseed_getstate()->currentobj3d);
  if (!current) return;
  int32_t id = qx_obj3d_getcollisionid(current);
  qx_winbox_idmodify("Collision id", &id, -1, -1);
  eachtarget(scene, [id](qx_tobj3d* o) { qx_obj3d_setcollisionid(o, id); });
}
