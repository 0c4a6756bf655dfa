// qx_baseed_shadow: the static shadow commands of the level editor (insert,
// delete, the "Shadow property" dialog) and the render type selectors.
#include <cstdio>

#include "qx_actor.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedobject.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

// Render types run from 0 to 35. This count bounds both the list offered and the answer accepted,
// so a new type needs it raised together with the name lookups.
enum { krendertypes = 36 };

// The shadow listed as "sector::object" (a static buffer: the list copies
// it at once).
const char* shadowname(qx_tbase* level, int32_t index) {
  // Two names of up to 511 characters, the separator and the end take 1025 bytes. Each call
  // overwrites the text of the one before.
  static char text[1100];
  char sector[512], object[512];
  qx_base_getshadowname(level, index, sector, object);
  std::snprintf(text, sizeof text, "%s::%s", sector, object);
  return text;
}

// The placement mode's views of a shadow, reached by its index.
struct shadowref {
  // A shadow is named by its index and not by a pointer, so each access goes through the level's
  // own functions; the index must still be valid at that time.
  qx_tbase* level;
  int32_t index;
};
// Hands out the address of one static reference that the next call overwrites, so only the latest
// result may be used. An index outside the level's shadows gives null.
void* fetchshadow(qx_tbase* level, int32_t index) {
  static shadowref ref;
  if (index < 0 || index >= qx_base_getnbshadow(level)) return nullptr;
  ref = {level, index};
  return &ref;
}
// This and the three functions below are the accessors given to the placement mode; r must be what
// fetchshadow returned.
void getpos(void* r, float* v) {
  auto* s = static_cast<shadowref*>(r);
  qx_base_getshadowpos(s->level, s->index, &v[0], &v[1], &v[2]);
}
void setpos(void* r, const float* v) {
  auto* s = static_cast<shadowref*>(r);
  qx_base_setshadowpos(s->level, s->index, v[0], v[1], v[2]);
}
// The level keeps angles as integers while the placement mode works on floats, hence the
// conversion here and back in setang.
void getang(void* r, float* v) {
  auto* s = static_cast<shadowref*>(r);
  int32_t a[3];
  qx_base_getshadowang(s->level, s->index, &a[0], &a[1], &a[2]);
  for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(a[i]);
}
// The fraction is cut towards zero, so 12.9 is stored as 12 and -12.9 as -12, and the next getang
// reads the whole number.
void setang(void* r, const float* v) {
  auto* s = static_cast<shadowref*>(r);
  qx_base_setshadowang(s->level, s->index, static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]),
                       static_cast<int32_t>(v[2]));
}

// The project's help tree offered; the chosen entry's text, or false.
bool browse(char* text) {
  qx_ttreeselect* tree = qx_winbox_texteditorcreatetreeselect(nullptr);
  char chosen[512] = "";
  int32_t i = qx_winbox_treeselect(tree, "Tree selection", nullptr, chosen, -1, -1);
  // The tree is closed before the answer is tested, so it is released on both paths. The caller's
  // text, which needs room for 512 bytes, is written only on a choice.
  qx_winbox_closetreeselect(tree);
  if (i < 0) return false;
  qx_str_copy(text, chosen);
  return true;
}

}  // namespace

// Answers the render type chosen, or -1. The types are added in index order and the list is shown
// with flags 0, unsorted, so the row is the type itself: row 12 means type 12. Sorting the list
// would break this, since every entry carries the value 0.
int32_t qx_baseed_chooserender(bool shortnames) {
  for (int32_t t = 0; t < krendertypes; ++t) {
    char text[512];
    (shortnames ? qx_baseed_getindexedrendershortname : qx_baseed_getindexedrendername)(t, text);
    qx_winbox_addselect(0, text, 0);
  }
  int32_t chosen = qx_winbox_select("Select shader", nullptr, nullptr, -1, -1, 0);
  // A hook answering the selector leaves the list filled.
  qx_winbox_freeselect();
  // A closed list and a row beyond the types both become -1, so callers have a single failure
  // value to test.
  return chosen < 0 || chosen >= krendertypes ? -1 : chosen;
}

// A closed list answers 0.
int32_t qx_baseed_selectnamedrender() {
  int32_t chosen = qx_baseed_chooserender(false);
  return chosen < 0 ? 0 : chosen;
}
int32_t qx_baseed_selectshortnamedrender() {
  int32_t chosen = qx_baseed_chooserender(true);
  return chosen < 0 ? 0 : chosen;
}

void qx_baseed_insertshadow(qx_tbase* level) {
  if (!level) return;
  // The shadow starts under placeholder names, which also serve to look up its index; the property
  // dialog opened at the end is where they are replaced.
  qx_base_insertshadow(level, "Null_sector", "Null_obj3d");
  int32_t index = qx_base_getshadowindex(level, "Null_sector", "Null_obj3d");
  float p[3];
  qx_baseed_placementpoint(level, p);
  // The position is stored in the level before the dialog opens, because the dialog loads its
  // fields from there.
  qx_base_setshadowpos(level, index, p[0], p[1], p[2]);
  qx_baseed_shadowproperty(level, index);
}

void qx_baseed_deleteshadow(qx_tbase* level) {
  if (!level) return;
  qx_baseed_deleterepeated(level, "Select shadow to delete", qx_base_getnbshadow, shadowname, qx_base_deleteshadow,
                           true);
}

// Edits one shadow; index -1 asks for it first. The gadgets are bound to local variables that each
// turn of the loop reloads from the level, and a gadget that was used writes its value back. The
// level therefore always holds the current state, and closing the window discards nothing.
void qx_baseed_shadowproperty(qx_tbase* level, int32_t index) {
  if (!level) return;
  if (index == -1) index = qx_baseed_choose("Select shadow", qx_base_getnbshadow(level), shadowname, level);
  // This also catches the closed selection list and a level without shadows, before a window is
  // opened.
  if (index < 0 || index >= qx_base_getnbshadow(level)) return;
  qx_twbwindow* w = qx_baseed_dialogopen("Shadow property", 280, 112);
  if (!w) return;
  // The gadgets keep the addresses of these variables, so they must live as long as the window.
  char sector[512] = "", object[512] = "", material[512] = "", render[512] = "";
  int32_t pos[3] = {}, ang[3] = {}, mask = 7, colour[4] = {}, precision = 0, zlimit = 0;
  qx_winbox_windowcreatecharinputressource(w, "Sectorname", "Sectorname", 2, 2, 48, sector, 0);
  qx_winbox_windowcreatecharinputressource(w, "Obj3dname", "Obj3dname", 2, 15, 48, object, 0);
  qx_winbox_windowcreatebuttonressource(w, "Browsename", "Browse", nullptr, 250, 2, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Browseobj3d", "Browse", nullptr, 250, 15, 0, 0, 0);
  qx_baseed_dialogposinputs(w, 2, 47, pos);
  qx_baseed_dialoganginputs(w, 74, 47, ang);
  qx_baseed_dialogmoveboxes(w, 145, 47, &mask);
  qx_winbox_windowcreatebuttonressource(w, "Move", "Move", nullptr, 1, 100, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Goto camera", "Goto camera", nullptr, 55, 100, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Locate", "Locate", nullptr, 204, 100, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Rotate", "Rotate", nullptr, 24, 100, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Find floor", "Find floor", nullptr, 106, 100, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Cursor cast", "Cursor cast", nullptr, 153, 100, 0, 0, 0);
  qx_winbox_windowcreatelineressource(w, "Line", "", 2, 41, 278, 0);
  qx_winbox_windowcreatelineressource(w, "Line2", "", 1, 95, 278, 0);
  qx_winbox_windowcreatecolorressource(w, "Color", "Color", 219, 47, &colour[0], &colour[1], &colour[2], &colour[3], 0);
  qx_winbox_windowcreateintinputressource(w, "Precision", "precision", 219, 71, 5, 0, 2147483647, &precision, 0);
  qx_winbox_windowcreateintinputressource(w, "Zlimit", "Zlimit", 219, 83, 5, 0, 2147483647, &zlimit, 0);
  qx_winbox_windowcreatecharinputressource(w, "Materialname", "Materialname", 2, 28, 48, material, 0);
  qx_winbox_windowcreatebuttonressource(w, "Browsematerial", "Browse", nullptr, 250, 28, 0, 0, 0);
  qx_winbox_windowcreatecharinputressource(w, "Render", "Render", 219, 59, 4, render, 0);
  qx_winbox_windowcreatebuttonressource(w, "Select render", "Select", nullptr, 188, 59, 0, 0, 0);
  // Shared by every action that yields a point. It writes only the level; the position fields
  // follow when the next turn reloads them.
  auto setpoint = [&](const float* p) {
    qx_base_setshadowpos(level, index, p[0], p[1], p[2]);
    qx_baseed_dialogredraw(w);
  };
  for (;;) {
    float fp[3];
    qx_base_getshadowname(level, index, sector, object);
    qx_str_copy(material, qx_base_getshadowmaterialname(level, index));
    qx_base_getshadowpos(level, index, &fp[0], &fp[1], &fp[2]);
    // The fields show whole units: a shadow at 10.75 is shown as 10.
    for (int i = 0; i < 3; ++i) pos[i] = static_cast<int32_t>(fp[i]);
    qx_base_getshadowang(level, index, &ang[0], &ang[1], &ang[2]);
    qx_base_getshadowcolor(level, index, &colour[0], &colour[1], &colour[2], &colour[3]);
    qx_baseed_getindexedrendershortname(qx_base_getshadowrender(level, index), render);
    precision = static_cast<int32_t>(qx_base_getshadowprecision(level, index));
    zlimit = static_cast<int32_t>(qx_base_getshadowzlimit(level, index));
    // The reload above has to come before this wait, so that the window shows what the previous
    // turn's actions stored.
    if (!qx_baseed_dialogwait(w)) break;
    // Sector and object are stored as a pair, so changing either one sends both.
    if (qx_winbox_windowtestressource(w, "Sectorname")) qx_base_setshadowname(level, index, sector, object);
    if (qx_winbox_windowtestressource(w, "Obj3dname")) qx_base_setshadowname(level, index, sector, object);
    // The tree is opened only when the button was pressed, and closing it leaves the name and the
    // level unchanged.
    if (qx_winbox_windowtestressource(w, "Browsename") && browse(sector))
      qx_base_setshadowname(level, index, sector, object);
    if (qx_winbox_windowtestressource(w, "Browseobj3d") && browse(object))
      qx_base_setshadowname(level, index, sector, object);
    if (qx_winbox_windowtestressource(w, "Materialname")) qx_base_setshadowmaterialname(level, index, material);
    if (qx_winbox_windowtestressource(w, "Browsematerial") && browse(material))
      qx_base_setshadowmaterialname(level, index, material);
    if (qx_baseed_dialogtestaxes(w, false)) {
      // All three axes are taken from the whole-number fields: typing a new x for a shadow at
      // (1.5, 2.5, 3.5) also stores y as 2 and z as 3.
      float p[3] = {static_cast<float>(pos[0]), static_cast<float>(pos[1]), static_cast<float>(pos[2])};
      setpoint(p);
    }
    if (qx_baseed_dialogtestaxes(w, true)) {
      qx_base_setshadowang(level, index, ang[0], ang[1], ang[2]);
      qx_baseed_dialogredraw(w);
    }
    if (qx_winbox_windowtestressource(w, "Color")) {
      qx_base_setshadowcolor(level, index, colour[0], colour[1], colour[2], colour[3]);
      qx_baseed_dialogredraw(w);
    }
    if (qx_winbox_windowtestressource(w, "Render")) {
      // A name that matches no render type keeps the type the shadow had.
      int32_t type = qx_baseed_getrendershortnameindex(render);
      if (type >= 0) qx_base_setshadowrender(level, index, type);
    }
    if (qx_winbox_windowtestressource(w, "Select render"))
      qx_base_setshadowrender(level, index, qx_baseed_selectshortnamedrender());
    if (qx_winbox_windowtestressource(w, "Precision")) {
      qx_base_setshadowprecision(level, index, static_cast<float>(precision));
      qx_baseed_dialogredraw(w);
    }
    if (qx_winbox_windowtestressource(w, "Zlimit")) {
      qx_base_setshadowzlimit(level, index, static_cast<float>(zlimit));
      qx_baseed_dialogredraw(w);
    }
    if (qx_winbox_windowtestressource(w, "Move")) {
      // The placement mode knows the shadow only through the fetch function, the index and the two
      // accessors, so it needs no knowledge of shadows.
      qx_baseedplacement p{nullptr, fetchshadow, index, getpos, setpos};
      // A true result redraws through the dialog helper as after any other change; otherwise
      // refreshing the window is enough.
      if (qx_baseed_placementmode(level, &p, mask))
        qx_baseed_dialogredraw(w);
      else
        qx_winbox_windowrefresh(w);
    }
    if (qx_winbox_windowtestressource(w, "Rotate")) {
      // The same mode turns the shadow here: with the angle accessors, the three values it changes
      // are angles instead of coordinates.
      qx_baseedplacement p{nullptr, fetchshadow, index, getang, setang};
      qx_baseed_placementmode(level, &p, mask);
      qx_baseed_dialogredraw(w);
    }
    if (qx_winbox_windowtestressource(w, "Goto camera")) {
      // Only the position is read from the level's camera.
      qx_tbaseedstate* s = qx_baseed_getstate();
      qx_base_getcamerapos(level, &s->camerapos[0], &s->camerapos[1], &s->camerapos[2]);
      // The editor's own camera position has just been overwritten with the level's, and the
      // shadow is put at that point.
      setpoint(s->camerapos);
    }
    if (qx_winbox_windowtestressource(w, "Locate")) {
      // The position is read again because an action handled earlier in this turn may have moved
      // the shadow since fp was loaded.
      qx_base_getshadowpos(level, index, &fp[0], &fp[1], &fp[2]);
      qx_baseed_locate(level, fp);
      qx_baseed_dialogredraw(w);
    }
    if (qx_winbox_windowtestressource(w, "Find floor")) {
      const float from[3] = {static_cast<float>(pos[0]), static_cast<float>(pos[1]), static_cast<float>(pos[2])};
      float p[3];
      // The search starts from the whole-number position in the fields. When it finds no floor, p
      // is not used and the shadow stays where it is.
      if (qx_baseed_findfloor(level, from, p))
        setpoint(p);
      else
        qx_baseed_dialogredraw(w);
    }
    if (qx_winbox_windowtestressource(w, "Cursor cast")) {
      float p[3];
      // As with the floor search, a cast that hits nothing leaves the position alone and only
      // redraws.
      if (qx_baseed_cursorcast(level, p))
        setpoint(p);
      else
        qx_baseed_dialogredraw(w);
    }
  }
  qx_winbox_windowkill(w);
}
