// qx_baseed_sceneobj: the selection of the edited scene's objects built
// from the whole list or the objects' visibility, and the object commands
// that apply to the selection (or to the current object when nothing is
// selected).
//
// The selection holds object indexes in the order they were added, each at
// most once; the commands never check that its cells still fit the scene,
// as a missing object is simply skipped.
#include <cstdio>
#include <vector>

#include "qx_baseed.h"
#include "qx_baseedobject.h"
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

// The select list answered (flags 1 sorts it by text): true and the
// chosen entry's value, false when the list was closed. The list is
// emptied either way.
bool pick(const char* title, int32_t flags, int32_t* value) {
  char buffer[512] = {};
  int32_t row = qx_winbox_select(title, value, buffer, -1, -1, flags);
  qx_winbox_freeselect();
  return row >= 0;
}

// The sorted list's value, -1 when it was closed.
int32_t choose(const char* title) {
  int32_t value = -1;
  return pick(title, 1, &value) ? value : -1;
}

// The hierarchy list: each root in root-list order, then its descendants
// depth first in child-list order, indented by 2 blanks per level beyond
// indent; objects left out by keep are still walked through.
template <class F>
void listhierarchy(qx_tscn3d* scene, int32_t indent, F keep) {
  const int32_t count = qx_scn3d_getnbobj3d(scene);
  struct visit {
    int32_t index, depth;
  };
  std::vector<visit> stack;
  for (int32_t r = qx_scn3d_getnbparentobj3d(scene) - 1; r >= 0; --r)
    stack.push_back({qx_scn3d_getindexedparentobj3d(scene, r), 0});
  // Each object is listed once at most, whatever the links say.
  std::vector<bool> seen(static_cast<size_t>(count), false);
  while (!stack.empty()) {
    visit v = stack.back();
    stack.pop_back();
    if (v.index < 0 || v.index >= count || seen[static_cast<size_t>(v.index)]) continue;
    seen[static_cast<size_t>(v.index)] = true;
    if (keep(v.index)) {
      char text[512];
      int32_t blanks = indent + 2 * v.depth;
      if (blanks > 255) blanks = 255;
      for (int32_t i = 0; i < blanks; ++i) text[i] = ' ';
      text[blanks] = 0;
      const char* name = qx_obj3d_getname(qx_scn3d_getindexedobj3d(scene, v.index));
      std::snprintf(text + blanks, sizeof text - static_cast<size_t>(blanks), "%s", name ? name : "");
      qx_winbox_addselect(v.index, text, -1);
    }
    for (int32_t c = qx_scn3d_getobj3dnbchild(scene, v.index) - 1; c >= 0; --c)
      stack.push_back({qx_scn3d_getobj3dchild(scene, v.index, c), v.depth + 1});
  }
}

void removeobject(int32_t index) {
  for (int32_t i = 0, n = cellcount(); i < n; ++i)
    if (cell(i) == index) {
      qx_xarray_deletecell(selection(), i, kSource, __LINE__);
      return;
    }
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

void qx_baseed_scn3dobj3dselecthierarchy(qx_tscn3d* scene) {
  if (!scene) return;
  for (;;) {
    listhierarchy(scene, 0, [](int32_t i) { return !selected(i); });
    int32_t chosen = 0;
    if (!pick("Select object", 0, &chosen)) break;
    if (!selected(chosen)) append(chosen);
    for (int32_t i = 0, n = qx_scn3d_getnbobj3d(scene); i < n; ++i)
      if (qx_scn3d_isparentobj3d(scene, i, chosen) && !selected(i)) append(i);
  }
  currentrule();
}

void qx_baseed_scn3dobj3dunselecthierarchy(qx_tscn3d* scene) {
  if (!scene) return;
  for (;;) {
    listhierarchy(scene, 0, [](int32_t i) { return selected(i); });
    int32_t chosen = 0;
    if (!pick("Unselect object", 0, &chosen)) break;
    removeobject(chosen);
    for (int32_t i = 0, n = qx_scn3d_getnbobj3d(scene); i < n; ++i)
      if (qx_scn3d_isparentobj3d(scene, i, chosen)) removeobject(i);
  }
  currentrule();
}

void qx_baseed_scn3dobj3dlink(qx_tscn3d* scene) {
  if (!scene) return;
  for (;;) {
    listhierarchy(scene, 0, [](int32_t) { return true; });
    int32_t child = 0;
    if (!pick("Select object to link", 0, &child)) break;
    qx_winbox_addselect(-1, qx_scn3d_getname(scene), -1);
    listhierarchy(scene, 2, [](int32_t) { return true; });
    int32_t parent = -1;
    if (!pick("Select parent object to link", 0, &parent)) break;
    // A link under one of the object's own descendants is refused there.
    qx_scn3d_linkobj3d(scene, child, parent);
  }
}

void qx_baseed_scn3dobj3dsetshader(qx_tscn3d* scene) {
  if (!scene) return;
  // A closed shader list changes nothing.
  int32_t shader = qx_baseed_chooserender(false);
  if (shader < 0) return;
  eachtarget(scene, [shader](qx_tobj3d* o) {
    for (int32_t f = 0, n = qx_obj3d_getnbface(o); f < n; ++f)
      qx_obj3d_setfacerender(o, f, qx_obj3d_getfacenbchannel(o, f) - 1, shader);
  });
  qx_scn3d_check(scene);
}

namespace {

// The slot list "Select material" of the create dialogs: a chosen slot
// becomes the material, closing keeps it.
void choosematerial(qx_tscn3d* scene, int32_t* material) {
  qx_baseed_listmaterial3d(scene);
  int32_t chosen = 0;
  if (pick("Select material", 1, &chosen)) *material = chosen;
}

// The dialog of "Create box" and "Create sphere": its gadgets placed by the
// caller, run until the window is closed; Material and Render answered here.
template <class F>
void runcreate(qx_tscn3d* scene, const char* title, F gadgets, int32_t renderx, int32_t* material, int32_t* shader,
               int32_t* colour) {
  qx_twbwindow* w = qx_baseed_dialogopen(title, 294, 38);
  if (!w) return;
  gadgets(w);
  qx_winbox_windowcreatecolorressource(w, "Color", "Color", 246, 14, &colour[0], &colour[1], &colour[2], &colour[3],
                                       0);
  qx_winbox_windowcreatebuttonressource(w, "Material", "Material", nullptr, 2, 26, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Render", "Render", nullptr, renderx, 26, 0, 0, 0);
  while (qx_baseed_dialogwait(w)) {
    if (qx_winbox_windowtestressource(w, "Material")) choosematerial(scene, material);
    if (qx_winbox_windowtestressource(w, "Render")) *shader = qx_baseed_selectnamedrender();
  }
  qx_winbox_windowkill(w);
}

}  // namespace

void qx_baseed_scn3dobj3dcreatebox(qx_tscn3d* scene) {
  if (!scene) return;
  char name[512] = "Box";
  int32_t size[3] = {256, 256, 256}, material = 0, shader = 12, colour[4] = {255, 255, 255, 255};
  runcreate(
      scene, "Create box",
      [&](qx_twbwindow* w) {
        qx_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, name, 0);
        const char* const names[3] = {"Size x", "Size y", "Size z"};
        const int32_t x[3] = {2, 83, 168};
        for (int i = 0; i < 3; ++i)
          qx_winbox_windowcreateintinputressource(w, names[i], names[i], x[i], 14, 5, 1, 65535, &size[i], 0);
      },
      82, &material, &shader, colour);
  const float* c = qx_baseed_getstate()->camerapos;
  qx_scn3d_createbox(scene, name, c[0], c[1], c[2], static_cast<float>(size[0]), static_cast<float>(size[1]),
                     static_cast<float>(size[2]), material, shader, colour[0], colour[1], colour[2], colour[3]);
  qx_scn3d_check(scene);
}

void qx_baseed_scn3dobj3dcreatesphere(qx_tscn3d* scene) {
  if (!scene) return;
  char name[512] = "Sphere";
  int32_t size = 256, segments = 8, material = 0, shader = 12, colour[4] = {255, 255, 255, 255};
  runcreate(
      scene, "Create sphere",
      [&](qx_twbwindow* w) {
        qx_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, name, 0);
        qx_winbox_windowcreateintinputressource(w, "Size", "Size", 2, 14, 5, 1, 65535, &size, 0);
        qx_winbox_windowcreateintinputressource(w, "segment", "segment", 83, 14, 3, 3, 256, &segments, 0);
      },
      83, &material, &shader, colour);
  const float* c = qx_baseed_getstate()->camerapos;
  qx_scn3d_createsphere(scene, name, c[0], c[1], c[2], static_cast<float>(size), segments, material, shader,
                        colour[0], colour[1], colour[2], colour[3]);
  qx_scn3d_check(scene);
}
