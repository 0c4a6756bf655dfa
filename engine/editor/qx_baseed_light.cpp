// qx_baseed_light: the light commands of the level editor: insert at the
// camera, delete, merge, scale and the "Light property" dialog.
#include <initializer_list>

#include "qx_actor.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedobject.h"
#include "qx_keyboard.h"
#include "qx_light.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

// The three adapters here give lights the untyped signatures that the placement struct in the
// property dialog takes. The void pointer handed to the other two must point to a qx_tlight, since
// they cast it without a check.
void* fetchlight(qx_tbase* level, int32_t index) { return qx_base_getindexedlight(level, index); }
void getfirstpos(void* l, float* v) { qx_light_getfirstpos(static_cast<qx_tlight*>(l), &v[0], &v[1], &v[2]); }
void setfirstpos(void* l, const float* v) { qx_light_setfirstpos(static_cast<qx_tlight*>(l), v[0], v[1], v[2]); }

}  // namespace

// Passed as a callback to the selector and to the repeated delete, so its signature has to stay
// the one they take.
const char* qx_baseed_lightname(qx_tbase* level, int32_t index) {
  return qx_light_getname(qx_base_getindexedlight(level, index));
}

void qx_baseed_insertlight(qx_tbase* level) {
  if (!level) return;
  qx_base_insertlight(level, "No_name");
  // The count is read after the insertion, so count - 1 is the new light: with 4 lights before,
  // the count is 5 and the index 4.
  int32_t last = qx_base_getnblight(level) - 1;
  // Ahead of the camera, where the views show it, not in the camera.
  float c[3];
  qx_baseed_aheadpoint(c);
  qx_light_setfirstpos(qx_base_getindexedlight(level, last), c[0], c[1], c[2]);
  // The position is set before the dialog opens, because the dialog reads it from the light when
  // it first fills its gadgets.
  qx_baseed_lightproperty(level, last);
}

void qx_baseed_deletelight(qx_tbase* level) {
  if (!level) return;
  // The count, name and delete functions are passed themselves, not their results, so the helper
  // can ask for the count and the names again after a deletion.
  qx_baseed_deleterepeated(level, "Select light to delete", qx_base_getnblight, qx_baseed_lightname,
                           qx_base_deletelight, false);
}

void qx_baseed_optimizelight(qx_tbase* level) {
  if (!level) return;
  // Merged lights cannot be split again: Cancel merges nothing.
  int32_t n = 10, a = 2;
  if (qx_winbox_modifyclosed("Max lights", &n, 1, 65536, -1, -1) != 0) return;
  // Both questions come before the merge, so cancelling the second one also leaves the lights as
  // they were.
  if (qx_winbox_modifyclosed("Attenuation", &a, 1, 8, -1, -1) != 0) return;
  qx_base_optimizelight(level, n, static_cast<float>(a));
}

void qx_baseed_scalelight(qx_tbase* level) {
  if (!level) return;
  int32_t p = 100;
  qx_winbox_modify("Scale factor", &p, 1, 100000, -1, -1);
  // The dialog works in percent and the level takes a factor: 250 becomes 2.5, and the default 100
  // becomes 1.0.
  qx_base_scalelight(level, static_cast<float>(p) / 100.0f);
}

// Index -1 asks for a light first. The gadgets are bound to local variables; a pass of the loop
// copies the changed ones into the light and then reads position and radius back. Edits reach the
// light at once, so closing the dialog undoes nothing.
void qx_baseed_lightproperty(qx_tbase* level, int32_t index) {
  if (!level) return;
  if (index == -1) index = qx_baseed_choose("Select light", qx_base_getnblight(level), qx_baseed_lightname, level);
  qx_tlight* light = qx_base_getindexedlight(level, index);
  if (!light) return;
  qx_baseed_aquirecamera(level);
  qx_twbwindow* w = qx_baseed_dialogopen("Light property", 300, 71);
  if (!w) return;
  char name[512];
  // The flags start from the light's own, so bits without a checkbox survive when the whole word
  // is written back. Mask 7 is binary 111; the move boxes edit it and the Move button hands it to
  // the placement.
  int32_t radius = 0, pos[3] = {}, mask = 7, flags = light->flags;
  int32_t alpha = 0, red = 0, green = 0, blue = 0;
  qx_str_copy(name, qx_light_getname(light));
  qx_light_getcolor(light, &red, &green, &blue);
  qx_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, name, 0);
  qx_winbox_windowcreateintinputressource(w, "Radius", "Radius", 2, 19, 5, 0, 2147483647, &radius, 0);
  qx_winbox_windowcreatecolorressource(w, "Color", "Color", 74, 19, &alpha, &red, &green, &blue, 0);
  qx_baseed_dialogposinputs(w, 2, 31, pos);
  qx_baseed_dialogmoveboxes(w, 74, 31, &mask);
  qx_winbox_windowcreatebuttonressource(w, "Move", "Move", nullptr, 149, 59, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Goto camera", "Goto camera", nullptr, 172, 59, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Locate", "Locate", nullptr, 223, 59, 0, 0, 0);
  // The four checkboxes share one flags word and have a separate bit each: 2, 4, 8 and, for
  // Disabled, 1.
  qx_winbox_windowcreatecheckboxressource(w, "Project to world", "Project to world", 196, 29, 2, 0, &flags, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Project to actor", "Project to actor", 196, 39, 4, 0, &flags, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Project shadow", "Project shadow", 196, 49, 8, 0, &flags, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Disabled", "Disabled", 196, 19, 1, 0, &flags, 0);
  qx_winbox_windowcreatelineressource(w, "Line", "", 1, 14, 298, 0);
  qx_winbox_windowcreatebuttonressource(w, "Edit field", "Edit field", nullptr, 254, 59, 0, 0, 0);
  // Fetches the light again by its index after the redraw, so later steps don't rely on the old
  // pointer. A null result ends the dialog loop.
  auto changed = [&] {
    qx_baseed_dialogredraw(w);
    light = qx_base_getindexedlight(level, index);
  };
  auto place = [&](const float* p) {
    qx_light_setfirstpos(light, p[0], p[1], p[2]);
    changed();
  };
  // Position and radius follow the light each pass; name, colour and flags
  // keep what the gadgets hold.
  auto refresh = [&] {
    // The casts cut off the fraction: 12.9 shows as 12 and -3.7 as -3. The light itself keeps the
    // exact value until that gadget is edited.
    float p[3];
    qx_light_getfirstpos(light, &p[0], &p[1], &p[2]);
    for (int i = 0; i < 3; ++i) pos[i] = static_cast<int32_t>(p[i]);
    radius = static_cast<int32_t>(qx_light_getradius(light));
  };
  // Fills position and radius before the first wait, as both start at zero.
  refresh();
  // The light is tested first, so the dialog doesn't wait on a light that is gone.
  while (light && qx_baseed_dialogwait(w)) {
    qx_keyboard_inkey();
    if (qx_winbox_windowtestressource(w, "Name")) qx_light_setname(light, name), changed();
    int32_t axes = qx_baseed_dialogtestaxes(w, false);
    for (int i = 0; i < 3; ++i)
      if (axes & (1 << i)) {
        // The position is read again and one axis replaced, so the other two keep their fractions:
        // (1.5, 2.5, 3.5) with 8 typed for y becomes (1.5, 8, 3.5).
        float p[3];
        qx_light_getfirstpos(light, &p[0], &p[1], &p[2]);
        p[i] = static_cast<float>(pos[i]);
        place(p);
      }
    if (qx_winbox_windowtestressource(w, "Radius")) qx_light_setradius(light, static_cast<float>(radius)), changed();
    if (qx_winbox_windowtestressource(w, "Color")) qx_light_setcolor(light, red, green, blue), changed();
    for (const char* box : {"Disabled", "Project to world", "Project to actor", "Project shadow"})
      if (qx_winbox_windowtestressource(w, box)) light->flags = flags, changed();
    if (qx_winbox_windowtestressource(w, "Edit field")) {
      // Stored as returned, also null: the setter would keep a field the
      // editor may have freed.
      light->field = qx_baseed_fieldeditor(light->field, "Light field");
      changed();
    }
    if (qx_winbox_windowtestressource(w, "Move")) {
      // The placement gets the light along with its index and fetch function, and the pointer it
      // returns replaces the old one.
      qx_baseedplacement p{light, fetchlight, index, getfirstpos, setfirstpos};
      light = static_cast<qx_tlight*>(qx_baseed_placementmode(level, &p, mask));
      changed();
    }
    if (qx_winbox_windowtestressource(w, "Goto camera")) {
      // The camera call fills p, which is then written to the light: this button changes the
      // light's position.
      float p[3];
      qx_baseed_gotocamera(level, p);
      place(p);
    }
    if (qx_winbox_windowtestressource(w, "Locate")) {
      // In contrast to the button above, this one reads the light's position and does not write
      // it.
      float p[3];
      qx_light_getfirstpos(light, &p[0], &p[1], &p[2]);
      qx_baseed_locate(level, p);
      changed();
    }
    if (light) refresh();
  }
  qx_winbox_windowkill(w);
  // Turns display on for all actors of the level, whatever their state was before the dialog.
  for (int32_t k = 0, n = qx_base_getnbactor(level); k < n; ++k)
    qx_actor_setdisplayon(qx_base_getindexedactor(level, k));
  qx_baseed_updatecamera(level);
}
