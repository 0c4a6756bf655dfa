// qx_baseed_actor: the actor commands of the level editor: insert, delete,
// copy, scatter, field editing and the "Actor property" dialog.
#include <cstdint>

#include "qx_actor.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedobject.h"
#include "qx_field.h"
#include "qx_model.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

// The cast drops the fraction toward zero, so 12.75 becomes 12 and -3.7 becomes -3. The value must
// fit an int32_t.
int32_t truncated(float v) { return static_cast<int32_t>(v); }

// Callers use this straight after qx_base_copyactor and count on the new actor holding the highest
// index, so nothing may insert or delete in between.
qx_tactor* last(qx_tbase* level) { return qx_base_getindexedactor(level, qx_base_getnbactor(level) - 1); }

// An index of -1 asks the user; any other value passes through unchecked. Callers must look the
// result up and stop on null.
int32_t chooseactor(qx_tbase* level, int32_t index, const char* title) {
  if (index == -1) index = qx_baseed_choose(title, qx_base_getnbactor(level), qx_baseed_actorname, level);
  return index;
}

void setdisplayed(qx_tbase* level) {
  for (int32_t k = 0, n = qx_base_getnbactor(level); k < n; ++k)
    qx_actor_setdisplayon(qx_base_getindexedactor(level, k));
}

// The placement mode's views of an actor: its first position, its angles.
void* fetchactor(qx_tbase* level, int32_t index) { return qx_base_getindexedactor(level, index); }
void getfirstpos(void* a, float* v) { qx_actor_getfirstpos(static_cast<qx_tactor*>(a), &v[0], &v[1], &v[2]); }
// Takes a float triple, like setfirstang, so that one placement mode can drive either positions or
// angles through the same pair of callbacks.
void setfirstpos(void* a, const float* v) { qx_actor_setfirstpos(static_cast<qx_tactor*>(a), v[0], v[1], v[2]); }
void getfirstang(void* a, float* v) {
  int32_t g[3];
  qx_actor_getfirstang(static_cast<qx_tactor*>(a), &g[0], &g[1], &g[2]);
  for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(g[i]);
}
// Angles are stored as integers, so fractions are lost: 100.9 is kept as 100 and read back as 100.
// The value goes to both the first angle and the current one.
void setfirstang(void* a, const float* v) {
  qx_tactor* actor = static_cast<qx_tactor*>(a);
  int32_t g[3] = {static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2])};
  qx_actor_setfirstang(actor, g[0], g[1], g[2]);
  qx_actor_setang(actor, g[0], g[1], g[2]);
}

void renamelast(qx_tbase* level, const char* model) {
  char name[512];
  qx_baseed_newactorname(level, model, name);
  qx_actor_setname(last(level), name);
}

// The model collision radius of an actor, 0 without a model.
float radius(qx_tactor* actor) {
  float h = 0, r = 0;
  // The call fills height and radius together, but only the radius is kept, so the scatter's
  // overlap test treats an actor as a sphere.
  if (qx_tmodel* m = qx_actor_getmodel(actor)) qx_model_getcolcylinder(m, &h, &r);
  return r;
}

}  // namespace

void qx_baseed_insertactor(qx_tbase* level) {
  if (!level) return;
  // An actor is placed from a model: without one the command would end
  // without a word.
  if (qx_base_getnbmodel(level) == 0) {
    qx_winbox_request("The level has no model to make an actor of.\nAdd one first: Edit > Model > Insert, then "
                      "Model > Insert skin (a scene file).",
                      -1, -1);
    return;
  }
  int32_t model = qx_baseed_choose("Select model", qx_base_getnbmodel(level), qx_baseed_modelname, level);
  // This lookup is the check on the choice: an index that yields no model ends the command before
  // anything is inserted.
  if (!qx_base_getindexedmodel(level, model)) return;
  char name[512];
  qx_baseed_newactorname(level, qx_baseed_modelname(level, model), name);
  float p[3];
  qx_baseed_placementpoint(level, p);
  // Only the middle camera angle is passed on; the other two are 0, so the camera's remaining
  // rotation does not reach the actor.
  qx_base_insertactor(level, name, model, p[0], p[1], p[2], 0, qx_baseed_getstate()->cameraang[1], 0);
  qx_baseed_actorproperty(level, qx_base_getnbactor(level) - 1);
}

void qx_baseed_deleteactor(qx_tbase* level) {
  if (!level) return;
  qx_baseed_deleterepeated(level, "Select actor to delete", qx_base_getnbactor, qx_baseed_actorname,
                           qx_base_deleteactor, true);
}

// Copies one actor to the placement point, gives it a fresh name based on its model and opens the
// property dialog on it. An index of -1 asks which actor.
void qx_baseed_copyactor(qx_tbase* level, int32_t index) {
  if (!level) return;
  index = chooseactor(level, index, "Select actor to copy");
  qx_tactor* source = qx_base_getindexedactor(level, index);
  if (!source) return;
  char model[512];
  // The model name is saved before the level's actor list changes, so source is not read again
  // after the copy is made.
  qx_str_copy(model, qx_model_getname(qx_actor_getmodel(source)));
  float p[3];
  qx_baseed_placementpoint(level, p);
  qx_base_copyactor(level, index);
  renamelast(level, model);
  qx_actor_setfirstpos(last(level), p[0], p[1], p[2]);
  qx_baseed_actorproperty(level, qx_base_getnbactor(level) - 1);
}

// Scatters copies around the cast point in two stages: the first creates and places them, the
// second deletes those that overlap another actor. The final number can therefore be lower than
// the one entered.
void qx_baseed_copymultipleactor(qx_tbase* level, int32_t index) {
  if (!level) return;
  index = chooseactor(level, index, "Select actor to copy");
  qx_tactor* source = qx_base_getindexedactor(level, index);
  if (!source) return;
  char model[512];
  qx_str_copy(model, qx_model_getname(qx_actor_getmodel(source)));
  int32_t n = 10, r = 1024;
  qx_winbox_modify("Number of instances", &n, 0, 1024, -1, -1);
  qx_winbox_modify("Duplication radius", &r, 1, 16384, -1, -1);
  // Answer 0 of the request counts as yes; any other result selects the free scatter without a
  // floor search.
  bool collisions = qx_winbox_request("Do you want to use collisions?", -1, -1) == 0;
  float centre[3];
  qx_baseed_castpoint(level, centre);
  int32_t first = qx_base_getnbactor(level);
  // Each pass either raises made or lowers n, so the loop ends after at most the entered number of
  // passes. With n = 10 and three failed drops, it stops at made = 7 and n = 7.
  for (int32_t made = 0; made < n;) {
    qx_base_copyactor(level, index);
    renamelast(level, model);
    qx_tactor* copy = last(level);
    // The mask keeps the low 13 bits, giving an angle from 0 to 8191.
    int32_t ay = static_cast<int32_t>(qx_sys_getrandom() & 8191u);
    if (!collisions) {
      // The three offsets are drawn independently, so the copies fill a box around the centre, not
      // a sphere.
      float dx = static_cast<float>(qx_sys_getsegmentrandom(-r, r));
      float dy = static_cast<float>(qx_sys_getsegmentrandom(-r, r));
      float dz = static_cast<float>(qx_sys_getsegmentrandom(-r, r));
      qx_actor_setfirstpos(copy, centre[0] + dx, centre[1] + dy, centre[2] + dz);
      qx_actor_setfirstang(copy, 0, ay, 0);
      ++made;
      continue;
    }
    float p[3];
    p[0] = centre[0] + static_cast<float>(qx_sys_getsegmentrandom(-r, r));
    // Only x and z are random. The search starts at a fixed y, for example 500 - 1024 = -524, and
    // the floor found then supplies the final y.
    p[1] = centre[1] - static_cast<float>(r);
    p[2] = centre[2] + static_cast<float>(qx_sys_getsegmentrandom(-r, r));
    qx_actor_setfirstang(copy, 0, ay, 0);
    float floor[3];
    if (qx_baseed_findfloor(level, p, floor)) {
      qx_actor_setfirstpos(copy, p[0], floor[1], p[2]);
      ++made;
    } else {
      // A failed drop is not retried: the count shrinks.
      qx_base_deleteactor(level, qx_base_getnbactor(level) - 1);
      --n;
    }
  }
  // Newest first, against every other actor that is still there.
  for (int32_t i = qx_base_getnbactor(level) - 1; i >= first; --i) {
    qx_tactor* copy = qx_base_getindexedactor(level, i);
    // The count is read again for every copy because deletions shrink it. Going down from the end,
    // deleting i only shifts higher indices, which have already been checked. Actors that existed
    // before the scatter are compared too, but never deleted.
    for (int32_t k = 0, count = qx_base_getnbactor(level); k < count; ++k) {
      qx_tactor* other = qx_base_getindexedactor(level, k);
      if (k == i) continue;
      // The comparison is strict: with radii of 32 and 32, a distance of 63 deletes the copy and
      // 64 keeps it. Two actors of radius 0 never count as overlapping.
      if (qx_actor_getactordistance3d(copy, other) < radius(copy) + radius(other)) {
        qx_base_deleteactor(level, i);
        // The copy is gone at this point, so the inner loop must not use its pointer again.
        break;
      }
    }
  }
}

void qx_baseed_actoreditfield(qx_tbase* level, int32_t index) {
  if (!level) return;
  qx_tactor* actor = qx_base_getindexedactor(level, chooseactor(level, index, "Select actor"));
  if (!actor) return;
  qx_tfield* f = qx_actor_getfield(actor);
  // An actor without a field gets a new one, so the editor has something to work on.
  if (!f) f = qx_field_new();
  // The actor stores the pointer that comes back through the editor and qx_baseed_keepfield, which
  // need not be f.
  qx_actor_setfield(actor, qx_baseed_keepfield(qx_baseed_fieldeditor(f, "Actor field")));
}

// Runs the dialog as a loop: copy the actor's values into the bound variables, wait for input,
// then test each control and apply its change at once. There is no separate confirm step, so
// closing the dialog does not undo earlier edits.
void qx_baseed_actorproperty(qx_tbase* level, int32_t index) {
  if (!level) return;
  index = chooseactor(level, index, "Select actor");
  qx_tactor* actor = qx_base_getindexedactor(level, index);
  if (!actor) return;
  qx_baseed_aquirecamera(level);
  qx_twbwindow* w = qx_baseed_dialogopen("Actor property", 300, 94);
  if (!w) return;
  // The controls are given these local buffers and arrays, so they must stay alive until the
  // window is killed at the end of the function.
  char name[512] = "", classname[512] = "", model[512] = "";
  // The mask starts at 7 = 1 + 2 + 4, one bit for each of the three axes; Move and Rotate both
  // hand it to the placement mode.
  int32_t pos[3] = {}, ang[3] = {}, mask = 7;
  qx_winbox_windowcreatecharinputressource(w, "Name", "Name", 2, 2, 64, name, 0);
  qx_winbox_windowcreatecharinputressource(w, "Class", "Class", 2, 14, 64, classname, 0);
  qx_winbox_windowcreatebuttonressource(w, "Edit field", "Edit field", nullptr, 254, 56, 0, 0, 0);
  qx_baseed_dialogposinputs(w, 2, 43, pos);
  qx_baseed_dialoganginputs(w, 74, 43, ang);
  qx_baseed_dialogmoveboxes(w, 145, 43, &mask);
  qx_winbox_windowcreatebuttonressource(w, "Move", "Move", nullptr, 2, 83, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Goto camera", "Goto camera", nullptr, 56, 83, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Locate", "Locate", nullptr, 205, 83, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Rotate", "Rotate", nullptr, 25, 83, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Import field", "Import field", nullptr, 246, 82, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Copy field", "Copy field", nullptr, 254, 69, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Modelselect", "Model", nullptr, 274, 43, 0, 0, 0);
  qx_winbox_windowcreatecharinputressource(w, "Model", "Model", 2, 26, 64, model, 0);
  qx_winbox_windowcreatelineressource(w, "Line", "", 2, 38, 298, 0);
  qx_winbox_windowcreatebuttonressource(w, "Find floor", "Find floor", nullptr, 107, 83, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Cursor cast", "Cursor cast", nullptr, 154, 83, 0, 0, 0);
  qx_winbox_windowcreatebuttonressource(w, "Classselect", "Class", nullptr, 247, 43, 0, 0, 0);
  // Handlers finish with this call. It fetches the actor again by index, so the rest of the round
  // does not rely on a pointer from before the change.
  auto changed = [&] {
    qx_baseed_dialogredraw(w);
    actor = qx_base_getindexedactor(level, index);
  };
  auto place = [&](const float* p) {
    qx_actor_setfirstpos(actor, p[0], p[1], p[2]);
    changed();
  };
  for (;;) {
    // A lookup in changed() that finds nothing ends the dialog here, before the values are read.
    if (!actor) break;
    qx_str_copy(name, qx_actor_getname(actor));
    qx_str_copy(classname, qx_actor_getclassname(actor));
    qx_str_copy(model, qx_actor_getmodel(actor) ? qx_model_getname(qx_actor_getmodel(actor)) : "");
    float fp[3];
    qx_actor_getfirstpos(actor, &fp[0], &fp[1], &fp[2]);
    // The dialog shows whole numbers only; the actor keeps its fractions until an axis is edited.
    for (int i = 0; i < 3; ++i) pos[i] = truncated(fp[i]);
    qx_actor_getfirstang(actor, &ang[0], &ang[1], &ang[2]);
    if (!qx_baseed_dialogwait(w)) break;
    if (qx_winbox_windowtestressource(w, "Name")) qx_actor_setname(actor, name), changed();
    if (qx_winbox_windowtestressource(w, "Class")) qx_actor_setclassname(actor, classname), changed();
    int32_t axes = qx_baseed_dialogtestaxes(w, false);
    for (int i = 0; i < 3; ++i)
      if (axes & (1 << i)) {
        // The exact position is read again so that only the edited axis changes. With an actor at
        // 10.5, 20.75, 30.25 and y typed as 25, the result is 10.5, 25, 30.25. Edits to several
        // axes in one round add up.
        qx_actor_getfirstpos(actor, &fp[0], &fp[1], &fp[2]);
        fp[i] = static_cast<float>(pos[i]);
        place(fp);
      }
    axes = qx_baseed_dialogtestaxes(w, true);
    for (int i = 0; i < 3; ++i)
      if (axes & (1 << i)) {
        int32_t g[3];
        qx_actor_getfirstang(actor, &g[0], &g[1], &g[2]);
        g[i] = ang[i];
        float v[3] = {static_cast<float>(g[0]), static_cast<float>(g[1]), static_cast<float>(g[2])};
        // The detour through floats lets this edit share the placement callback, which also
        // updates the current angle.
        setfirstang(actor, v);
        changed();
      }
    if (qx_winbox_windowtestressource(w, "Classselect")) {
      // The project's scripts by their file names; a typed name is taken
      // as it is, a closed list leaves the class empty.
      qx_tbaseedstate* st = qx_baseed_getstate();
      for (int32_t i = 0; i < st->nbbasic; ++i) {
        char script[512] = "";
        // A slot without a source still adds an empty entry, so the chosen position matches the
        // index into st->basic.
        if (st->basic[i].source) qx_str_getfilename(script, qx_winbox_texteditorgetname(st->basic[i].source));
        qx_winbox_addselect(0, script, 0);
      }
      char buffer[512] = "";
      int32_t chosen = qx_winbox_select("Select class", nullptr, buffer, -1, -1, 1);
      if (chosen >= 0 && chosen < st->nbbasic && !buffer[0] && st->basic[chosen].source)
        qx_str_getfilename(buffer, qx_winbox_texteditorgetname(st->basic[chosen].source));
      qx_str_copy(classname, buffer);
      qx_actor_setclassname(actor, buffer);
      changed();
    }
    if (qx_winbox_windowtestressource(w, "Modelselect")) {
      int32_t m = qx_baseed_choose("Select model", qx_base_getnbmodel(level), qx_baseed_modelname, level);
      // A negative choice leaves the present model in place.
      if (m >= 0) qx_actor_setmodelindex(level, actor, m);
      changed();
    }
    if (qx_winbox_windowtestressource(w, "Import field")) {
      int32_t t = qx_baseed_choosetemplate();
      if (qx_tfield* f = qx_baseed_templatefield(t)) {
        // The old field is freed only once a template field is in hand; without one the actor
        // keeps what it has.
        qx_field_free(qx_actor_getfield(actor));
        qx_actor_setfield(actor, f);
      }
      changed();
    }
    if (qx_winbox_windowtestressource(w, "Copy field")) {
      int32_t k = qx_baseed_choose("Select actor", qx_base_getnbactor(level), qx_baseed_actorname, level);
      qx_tactor* from = qx_base_getindexedactor(level, k);
      if (from && from != actor) {
        // The copy is made before the old field is freed, and it gives this actor a field of its
        // own, since each actor's field is freed separately. Choosing the actor itself changes
        // nothing.
        qx_tfield* copy = qx_field_copy(qx_actor_getfield(from));
        qx_field_free(qx_actor_getfield(actor));
        qx_actor_setfield(actor, copy);
      }
      changed();
    }
    // The index is already settled here, so the field command does not ask for an actor again.
    if (qx_winbox_windowtestressource(w, "Edit field")) qx_baseed_actoreditfield(level, index), changed();
    if (qx_winbox_windowtestressource(w, "Move")) {
      qx_baseedplacement p{actor, fetchactor, index, getfirstpos, setfirstpos};
      actor = static_cast<qx_tactor*>(qx_baseed_placementmode(level, &p, mask));
      changed();
    }
    if (qx_winbox_windowtestressource(w, "Rotate")) {
      // Same placement mode as Move, but with the angle callbacks, so the dragged values land in
      // the actor's angles.
      qx_baseedplacement p{actor, fetchactor, index, getfirstang, setfirstang};
      actor = static_cast<qx_tactor*>(qx_baseed_placementmode(level, &p, mask));
      changed();
    }
    if (qx_winbox_windowtestressource(w, "Goto camera")) {
      float p[3];
      qx_baseed_gotocamera(level, p);
      place(p);
    }
    if (qx_winbox_windowtestressource(w, "Find floor")) {
      float p[3];
      // An earlier control in this round may have moved the actor, so fp is refreshed before the
      // search. If no floor is found, the actor stays where it is.
      qx_actor_getfirstpos(actor, &fp[0], &fp[1], &fp[2]);
      if (qx_baseed_findfloor(level, fp, p)) place(p);
    }
    if (qx_winbox_windowtestressource(w, "Cursor cast")) {
      float p[3];
      if (qx_baseed_cursorcast(level, p)) place(p);
    }
    if (qx_winbox_windowtestressource(w, "Locate")) {
      qx_actor_getfirstpos(actor, &fp[0], &fp[1], &fp[2]);
      qx_baseed_locate(level, fp);
      changed();
    }
  }
  qx_winbox_windowkill(w);
  // Turns display on for every actor in the level, not just the edited one, whichever way the loop
  // ended.
  setdisplayed(level);
  qx_baseed_updatecamera(level);
}
