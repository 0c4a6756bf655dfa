// qx_baseed_model: the model commands of the level editor: new, delete,
// skins and their levels of detail, animations and group animations, welds,
// and the "Model property" and "Animation property" dialogs.
#include <cstdio>
#include <initializer_list>

#include "qx_actor.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedobject.h"
#include "qx_field.h"
#include "qx_kesread.h"
#include "qx_keyboard.h"
#include "qx_model.h"
#include "qx_scn3d.h"
#include "qx_skin.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

// Index -1 asks the user; another index goes straight to the lookup. Callers take a null result as
// no model chosen and do nothing.
qx_tmodel* choosemodel(qx_tbase* level, int32_t index) {
  if (index == -1) index = qx_baseed_choose("Select model", qx_base_getnbmodel(level), qx_baseed_modelname, level);
  return qx_base_getindexedmodel(level, index);
}

// The skin's animations listed by name, the selector run under the title.
int32_t chooseanim(qx_tskin* skin, const char* title) {
  for (int32_t i = 0, n = qx_skin_getnbanim(skin); i < n; ++i) qx_winbox_addselect(0, qx_skin_getanimname(skin, i), 0);
  return qx_winbox_select(title, nullptr, nullptr, -1, -1, 1);
}

// The group name asked for: the groups listed with the input line starting
// at start, or the text dialog when the model has none. Empty: none.
void askgroup(qx_tmodel* model, const char* start, char* text) {
  // The buffer of 512 bytes is both the start text of the input line and the result, so it is
  // filled before either dialog runs.
  qx_str_copy(text, start);
  int32_t n = qx_model_getnbgroupanim(model);
  if (n > 0) {
    for (int32_t i = 0; i < n; ++i) qx_winbox_addselect(0, qx_model_getgroupanimname(model, i), 0);
    int32_t chosen = qx_winbox_select("Select groupanim", nullptr, text, -1, -1, 1);
    // A row picked from the list replaces the typed text with that group's name. Otherwise the
    // text stands, which is how a new group gets its name.
    if (chosen >= 0 && chosen < n) qx_str_copy(text, qx_model_getgroupanimname(model, chosen));
  } else {
    qx_winbox_stringmodify("Groupanim name", text, -1, -1);
  }
}

// A scene file chosen and loaded; null when none was chosen or it failed.
qx_tscn3d* askscene(char* path) {
  // Emptied first, so a path still empty afterwards means that no file was chosen. The path goes
  // back to the caller, which may use it as a default name; the scene is the caller's to free or
  // hand on.
  path[0] = 0;
  qx_winbox_fileselect("Select scene", "scn", path, -1, -1);
  if (!path[0]) return nullptr;
  return QX_KES_READSAID(qx_scn3d_load, path);
}

// Goes through the actors and stops at the first one with this model index. The delete list uses
// it to mark models in use.
bool usedbyactor(qx_tbase* level, int32_t model) {
  for (int32_t k = 0, n = qx_base_getnbactor(level); k < n; ++k)
    if (qx_actor_getmodelindex(qx_base_getindexedactor(level, k)) == model) return true;
  return false;
}

}  // namespace

void qx_baseed_newmodel(qx_tbase* level) {
  if (!level) return;
  qx_base_insertmodel(level, "New_model");
  // The new model is the last one, so count - 1 is its index.
  qx_baseed_modelproperty(level, qx_base_getnbmodel(level) - 1);
}

// A given index is deleted at once without a question. Index -1 runs the selector again and again
// until it is cancelled.
void qx_baseed_deletemodel(qx_tbase* level, int32_t index) {
  if (!level) return;
  if (index != -1) {
    qx_base_deletemodel(level, index);
    return;
  }
  for (;;) {
    // Count and list are made anew for each round, because a deletion changes both the count and
    // the indices behind it.
    int32_t n = qx_base_getnbmodel(level);
    for (int32_t i = 0; i < n; ++i) {
      char text[600];
      // The mark (*) shows that an actor uses the model; it doesn't stop the deletion. The name is
      // cut at 511 bytes, so with the 4 bytes of the mark and the final zero at most 516 of the
      // 600 bytes are used.
      std::snprintf(text, sizeof text, "%.511s%s", qx_baseed_modelname(level, i), usedbyactor(level, i) ? " (*)" : "");
      qx_winbox_addselect(0, text, 0);
    }
    int32_t chosen = qx_winbox_select("Select model to delete", nullptr, nullptr, -1, -1, 1);
    if (chosen < 0 || chosen >= n) return;
    qx_base_deletemodel(level, chosen);
  }
}

void qx_baseed_insertskin(qx_tbase* level, int32_t index) {
  if (!level) return;
  qx_tmodel* model = choosemodel(level, index);
  char path[512];
  qx_tscn3d* scene = askscene(path);
  if (!scene) return;
  // The model is tested after the scene has loaded, so the scene has to be freed on this way out.
  if (!model) {
    qx_scn3d_free(scene);
    return;
  }
  // The scene is handed over to the model here and is not freed afterwards.
  qx_model_insertskin(level, model, scene);
}

void qx_baseed_deleteskin(qx_tbase* level, int32_t index) {
  if (!level) return;
  if (qx_tmodel* model = choosemodel(level, index)) qx_model_deleteskin(level, model);
}

void qx_baseed_deleteskinlod(qx_tbase* level, int32_t index) {
  if (!level) return;
  qx_tmodel* model = choosemodel(level, index);
  qx_tskin* skin = qx_model_getskin(model);
  if (!skin) return;
  // Lists just the levels of detail that have a scene, out of the three slots 0 to 2.
  for (int32_t l = 0; l < 3; ++l)
    if (qx_skin_getscn3d(skin, l)) {
      char text[32];
      std::snprintf(text, sizeof text, "Skin lod %d", l);
      qx_winbox_addselect(0, text, 0);
    }
  int32_t chosen = qx_winbox_select("Select skin lod to delete", nullptr, nullptr, -1, -1, 1);
  if (chosen >= 0) qx_skin_freelod(qx_base_getworld3d(level), skin, chosen);
}

void qx_baseed_insertmodelanim(qx_tbase* level, int32_t index) {
  if (!level) return;
  qx_tmodel* model = choosemodel(level, index);
  // One scene after another can be added to the same model. The loop ends when no file is chosen,
  // a file doesn't load or the insertion adds nothing.
  for (;;) {
    char path[512], name[512], group[512];
    qx_tscn3d* scene = askscene(path);
    if (!scene) return;
    if (!model) {
      qx_scn3d_free(scene);
      return;
    }
    // The file path is the suggested animation name, which the user can change before the
    // insertion.
    qx_str_copy(name, path);
    qx_winbox_stringmodify("Animation name", name, -1, -1);
    // The count tells whether the insertion worked: if it hasn't grown, there is no new clip to
    // put in a group. If it has, the new clip is the last one, at count - 1.
    int32_t before = qx_model_getnbanim(model);
    qx_model_insertanim(model, scene, name);
    if (qx_model_getnbanim(model) <= before) return;
    askgroup(model, name, group);
    // An empty group name leaves the new animation without a group.
    if (group[0]) qx_model_insertgroupanim(model, group, qx_model_getnbanim(model) - 1);
  }
}

void qx_baseed_replacemodelanim(qx_tbase* level, int32_t index) {
  if (!level) return;
  qx_tmodel* model = choosemodel(level, index);
  if (!model) return;
  char path[512], name[512];
  qx_tscn3d* scene = askscene(path);
  if (!scene) return;
  // The clip is asked for after the scene has loaded, so cancelling here must free the scene.
  int32_t clip = chooseanim(qx_model_getskin(model), "Select anim to replace");
  if (clip < 0) {
    qx_scn3d_free(scene);
    return;
  }
  qx_str_copy(name, path);
  qx_winbox_stringmodify("Animation name", name, -1, -1);
  qx_model_replaceanim(model, scene, clip, name);
  // The groups refer to clips by number, so they are checked once the clip has been replaced.
  qx_model_checkgroupanim(model);
}

void qx_baseed_deletemodelanim(qx_tbase* level, int32_t index) {
  if (!level) return;
  qx_tmodel* model = choosemodel(level, index);
  if (!model) return;
  for (;;) {
    // The list is built again after a deletion, since the clips behind the deleted one may have
    // new numbers. Cancel ends the loop.
    int32_t clip = chooseanim(qx_model_getskin(model), "Select anim to delete");
    if (clip < 0) return;
    qx_model_deleteanim(model, clip);
  }
}

void qx_baseed_renamemodelanim(qx_tbase* level, int32_t index) {
  if (!level) return;
  qx_tmodel* model = choosemodel(level, index);
  if (!model) return;
  qx_tskin* skin = qx_model_getskin(model);
  int32_t clip = chooseanim(skin, "Select anim to rename");
  if (clip < 0 || clip >= qx_skin_getnbanim(skin)) return;
  char name[512];
  // The name is edited in a local copy and set afterwards, so the dialog doesn't write into the
  // skin's own text.
  qx_str_copy(name, qx_skin_getanimname(skin, clip));
  qx_winbox_stringmodify("Animation name", name, -1, -1);
  qx_skin_setanimname(skin, clip, name);
}

namespace {
// Calls f with the skin, the level of detail, the object index and the weld depth, for the objects
// in slots 0 to 2. It takes a plain function pointer, so the lambdas passed to it can't capture
// anything.
void eachobject(qx_tmodel* model, void (*f)(qx_tskin*, int32_t, int32_t, int32_t)) {
  qx_tskin* skin = qx_model_getskin(model);
  if (!skin) return;
  // The depth comes from the system options, with -1 as the fallback when the key is missing. It
  // is read once and is the same for all objects of a run.
  int32_t depth = qx_field_getnamedkeyint(qx_sys_getfield(), "importer_skindepth", -1);
  for (int32_t l = 0; l < 3; ++l)
    for (int32_t j = 0, n = qx_scn3d_getnbobj3d(qx_skin_getscn3d(skin, l)); j < n; ++j) f(skin, l, j, depth);
}
}  // namespace

void qx_baseed_weldmodelobject(qx_tbase* level, int32_t index) {
  if (!level) return;
  if (qx_tmodel* model = choosemodel(level, index))
    eachobject(model, [](qx_tskin* s, int32_t l, int32_t j, int32_t depth) { qx_skin_makeweld(s, l, j, depth); });
}

void qx_baseed_unweldmodelobject(qx_tbase* level, int32_t index) {
  if (!level) return;
  // Unwelding needs no depth, but the lambda keeps the unnamed parameter to match the function
  // pointer.
  if (qx_tmodel* model = choosemodel(level, index))
    eachobject(model, [](qx_tskin* s, int32_t l, int32_t j, int32_t) { qx_skin_deleteweld(s, l, j); });
}

void qx_baseed_insertgroupanim(qx_tbase* level, int32_t index) {
  if (!level) return;
  qx_tmodel* model = choosemodel(level, index);
  if (!model) return;
  char group[512];
  // Group and clip are both asked for before anything changes, so cancelling either question
  // leaves the model as it was.
  askgroup(model, "", group);
  if (!group[0]) return;
  int32_t clip = chooseanim(qx_model_getskin(model), "Select anim");
  if (clip < 0) return;
  qx_model_insertgroupanim(model, group, clip);
}

void qx_baseed_deletegroupanim(qx_tbase* level, int32_t index) {
  if (!level) return;
  qx_tmodel* model = choosemodel(level, index);
  if (!model) return;
  qx_tskin* skin = qx_model_getskin(model);
  // Goes back to the group list after a deletion, and also after the animation list is cancelled.
  // Cancelling the group list ends the command.
  for (;;) {
    int32_t n = qx_model_getnbgroupanim(model);
    for (int32_t i = 0; i < n; ++i) qx_winbox_addselect(0, qx_model_getgroupanimname(model, i), 0);
    int32_t g = qx_winbox_select("Select groupanim", nullptr, nullptr, -1, -1, 1);
    if (g < 0 || g >= n) return;
    char group[512];
    // The deletion goes by group name and clip number, so the name is kept in a copy while the
    // second list is filled and shown.
    qx_str_copy(group, qx_model_getgroupanimname(model, g));
    for (int32_t j = 0, m = qx_model_getgroupanimnbanim(model, g); j < m; ++j) {
      int32_t clip = qx_model_getgroupanimindexanim(model, g, j);
      // The clip number is stored as the entry's value, because a group's rows don't match the
      // skin's clips: in a group of clips 4 and 9, the second row has to give 9.
      qx_winbox_addselect(clip, qx_skin_getanimname(skin, clip), 0);
    }
    int32_t clip = -1;
    // The return value just tells that a row was chosen; the clip itself comes back through the
    // pointer.
    if (qx_winbox_select("Select anim to delete", &clip, nullptr, -1, -1, 1) >= 0)
      qx_model_deletegroupanim(model, group, clip);
  }
}

// Fills local variables from the model, binds the gadgets to them and writes a value back when its
// gadget reports a change. Changes apply at once, so closing the window takes nothing back.
void qx_baseed_modelproperty(qx_tbase* level, int32_t index) {
  if (!level) return;
  qx_tmodel* model = choosemodel(level, index);
  if (!model) return;
  qx_twbwindow* w = qx_baseed_dialogopen("Model property", 300, 55);
  if (!w) return;
  char name[512];
  float h = 0, r = 0;
  qx_model_getcolcylinder(model, &h, &r);
  // The gadgets hold whole numbers, so 1.75 shows as 1. The model keeps 1.75 unless that gadget is
  // edited.
  int32_t size = static_cast<int32_t>(h), radius = static_cast<int32_t>(r);
  int32_t light = qx_model_getdynamiclighttype(model), flags = model->flags;
  qx_str_copy(name, qx_model_getname(model));
  qx_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, name, 0);
  qx_winbox_windowcreateintinputressource(w, "Size", "Size", 2, 14, 10, 0, 32768, &size, 0);
  qx_winbox_windowcreateintinputressource(w, "Radius", "Radius", 89, 14, 10, 0, 32768, &radius, 0);
  // The four light boxes share one variable and stand for its values 0 to 3, so choosing one
  // replaces another. The two collision boxes use bits 1 and 2 of the flags instead and can both
  // be on, which gives 3.
  qx_winbox_windowcreatecheckboxressource(w, "Static light", "Static light", 2, 26, 0, 0, &light, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Mirror collision", "Mirror collision", 2, 36, 1, 0, &flags, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Dynamic collision", "Dynamic collision", 2, 46, 2, 0, &flags, 0);
  qx_winbox_windowcreatebuttonressource(w, "Edit field", "Edit field", nullptr, 254, 43, 0, 0, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Envlight", "Envlight", 88, 26, 0, 1, &light, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Mullight", "Mullight", 169, 26, 0, 2, &light, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Fulllight", "Fulllight", 239, 26, 0, 3, &light, 0);
  while (qx_baseed_dialogwait(w)) {
    if (qx_winbox_windowtestressource(w, "Name")) qx_model_setname(model, name);
    if (qx_winbox_windowtestressource(w, "Size")) {
      // The cylinder is read again so that the other measure is written back exactly: with height
      // 1.75 and radius 0.5, typing 3 as the size gives 3 and 0.5, not 3 and 0.
      qx_model_getcolcylinder(model, &h, &r);
      qx_model_setcolcylinder(model, static_cast<float>(size), r);
    }
    if (qx_winbox_windowtestressource(w, "Radius")) {
      qx_model_getcolcylinder(model, &h, &r);
      qx_model_setcolcylinder(model, h, static_cast<float>(radius));
    }
    for (const char* box : {"Static light", "Envlight", "Mullight", "Fulllight"})
      if (qx_winbox_windowtestressource(w, box)) qx_model_setdynamiclighttype(model, light);
    for (const char* box : {"Mirror collision", "Dynamic collision"})
      if (qx_winbox_windowtestressource(w, box)) model->flags = flags;
    // The field is stored as the editor returns it, so the pointer passed in must not be used
    // afterwards.
    if (qx_winbox_windowtestressource(w, "Edit field"))
      model->field = qx_baseed_fieldeditor(qx_model_getfield(model), "Model field");
  }
  qx_winbox_windowkill(w);
}

// Index and anim may both be -1, and are then asked for in that order. Group and blend animation
// changes apply at once, while the name and the blend kind are held in local variables until the
// window closes.
void qx_baseed_modelanimproperty(qx_tbase* level, int32_t index, int32_t anim) {
  if (!level) return;
  qx_tmodel* model = choosemodel(level, index);
  if (!model) return;
  qx_tskin* skin = qx_model_getskin(model);
  if (anim == -1) anim = chooseanim(skin, "Select anim");
  // One test covers a cancelled selector, a number given by the caller that is out of range and a
  // model without a skin.
  if (!skin || anim < 0 || anim >= qx_skin_getnbanim(skin)) return;
  qx_twbwindow* w = qx_baseed_dialogopen("Animation property", 260, 83);
  if (!w) return;
  char name[512], blendname[512] = "", groupname[512] = "";
  qx_str_copy(name, qx_skin_getanimname(skin, anim));
  int32_t blend = qx_skin_getanimblend(skin, anim);
  qx_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 48, name, 0);
  qx_winbox_windowcreatecharinputressource(w, "Blendanimname", "Blendanimname", 2, 26, 48, blendname, 0);
  // The four boxes share one variable with the values 0 to 3, so just one blend kind can be set.
  qx_winbox_windowcreatecheckboxressource(w, "Full blend", "Full blend", 2, 45, 0, 0, &blend, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Half blend", "Half blend", 2, 55, 0, 1, &blend, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Quarter blend", "Quarter blend", 2, 65, 0, 2, &blend, 0);
  qx_winbox_windowcreatecheckboxressource(w, "No blend", "No blend", 2, 75, 0, 3, &blend, 0);
  qx_winbox_windowcreatebuttonressource(w, "Close", "Close", nullptr, 234, 71, 0, 0, 0);
  qx_winbox_windowcreatecharinputressource(w, "Groupanimname", "Groupanimname", 2, 14, 48, groupname, 0);
  qx_winbox_windowcreatebuttonressource(w, "Groupanim", "Groupanim", nullptr, 218, 45, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Blendanim", "Blendanim", nullptr, 218, 58, 0, 0, 0);
  qx_winbox_windowcreatelineressource(w, "Line", "", 2, 39, 258, 0);
  // The buttons are tested at the top and the wait comes last, so the first pass fills the group
  // and blend texts before the user can act, and later passes show the result of the last button.
  for (;;) {
    qx_keyboard_inkey();
    if (qx_winbox_windowtestressource(w, "Groupanim")) {
      char group[512];
      askgroup(model, "", group);
      // A name puts the clip in that group. An empty one takes it out of the group whose name the
      // gadget holds, which the previous pass filled in.
      if (group[0])
        qx_model_insertgroupanim(model, group, anim);
      else
        qx_model_deletegroupanim(model, groupname, anim);
    }
    if (qx_winbox_windowtestressource(w, "Blendanim"))
      qx_skin_setanimblendanim(skin, anim, chooseanim(skin, "Select blend anim"));
    if (qx_winbox_windowtestressource(w, "Close")) break;
    // The text for no group is set first and overwritten by a match. The search doesn't stop
    // there, so if groups 1 and 3 both hold the clip, the name of group 3 is shown.
    qx_str_copy(groupname, "No groupanim assigned");
    for (int32_t g = 0, n = qx_model_getnbgroupanim(model); g < n; ++g)
      for (int32_t j = 0, m = qx_model_getgroupanimnbanim(model, g); j < m; ++j)
        if (qx_model_getgroupanimindexanim(model, g, j) == anim)
          qx_str_copy(groupname, qx_model_getgroupanimname(model, g));
    // -1 means that no blend animation is forced; another value is the number of a clip in the
    // same skin, shown by its name.
    int32_t b = qx_skin_getanimblendanim(skin, anim);
    qx_str_copy(blendname, b == -1 ? "No forced blend animation assigned" : qx_skin_getanimname(skin, b));
    if (!qx_baseed_dialogwait(w)) break;
  }
  // Both ways out of the loop come through here, so the name and the blend kind are stored whether
  // the Close button or the window itself ended the dialog.
  qx_skin_setanimname(skin, anim, name);
  qx_skin_setanimblend(skin, anim, blend);
  qx_winbox_windowkill(w);
}
