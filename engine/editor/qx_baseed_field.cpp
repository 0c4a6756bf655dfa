// qx_baseed_field: the project's field templates and graphs. A template is
// the property sheet a kind of actor carries; actors copy it and stay linked
// to it by the value of their key "baseed_field", so a changed template can
// be pushed to them again. Both lists are arrays of owned pointers in the
// editor state, in exact-size blocks of the engine heap like the project
// reader makes them.
#include <cstring>

#include "qx_actor.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_field.h"
#include "qx_grapheditor.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_baseed);
constexpr char kLink[] = "baseed_field";

// Appends p to the list; false (p not taken) when the heap is full.
template <class T>
bool append(int32_t* count, T*** cells, T* p) {
  auto** grown = static_cast<T**>(
      qx_mem_tryalloc(static_cast<uint32_t>(*count + 1) * static_cast<uint32_t>(sizeof(T*)), kSource, __LINE__));
  if (!grown) return false;
  for (int32_t i = 0; i < *count; ++i) grown[i] = (*cells)[i];
  if (*cells) qx_mem_dealloc(*cells, kSource, __LINE__);
  grown[*count] = p;
  *cells = grown;
  ++*count;
  return true;
}

// Removes cell i, closing the gap; the record is the caller's.
template <class T>
void removeat(int32_t* count, T*** cells, int32_t i) {
  for (int32_t k = i; k + 1 < *count; ++k) (*cells)[k] = (*cells)[k + 1];
  if (--*count == 0) {
    qx_mem_dealloc(*cells, kSource, __LINE__);
    *cells = nullptr;
  }
}

const char* templatename(qx_tfield* f) {
  if (!f || qx_field_getkeyindex(f, kLink) < 0) return "No name";
  return qx_field_getnamedkeyvalue(f, kLink);
}

const char* graphname(qx_tgrapheditor* g) { return g ? qx_grapheditor_getname(g) : ""; }

// The actor's field is linked to the template: its "baseed_field" value
// equals the template's name, A-Z ignoring case.
bool linked(qx_tfield* actorfield, qx_tfield* t) {
  if (!actorfield || qx_field_getkeyindex(actorfield, kLink) < 0) return false;
  return qx_str_cmpcase(qx_field_getnamedkeyvalue(actorfield, kLink), templatename(t)) == 0;
}

int32_t choosetemplate(const char* title, const char* first) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (first) qx_winbox_addselect(0, first, 0);
  for (int32_t i = 0; i < s->nbfield; ++i) qx_winbox_addselect(0, templatename(s->field[i]), 0);
  return qx_winbox_select(title, nullptr, nullptr, -1, -1, 1);
}

int32_t choosegraph(const char* title) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  for (int32_t i = 0; i < s->nbgrapheditor; ++i) qx_winbox_addselect(0, graphname(s->grapheditor[i]), 0);
  return qx_winbox_select(title, nullptr, nullptr, -1, -1, 1);
}

// Every actor, those linked to the template marked " (*)"; first, when
// given, as entry 0.
int32_t chooseactor(qx_tbase* level, const char* title, const char* first, qx_tfield* t) {
  if (first) qx_winbox_addselect(0, first, 0);
  for (int32_t i = 0; i < qx_base_getnbactor(level); ++i) {
    qx_tactor* a = qx_base_getindexedactor(level, i);
    char text[600];
    qx_str_copy(text, qx_actor_getname(a));
    if (linked(qx_actor_getfield(a), t)) std::strcat(text, " (*)");
    qx_winbox_addselect(0, text, 0);
  }
  return qx_winbox_select(title, nullptr, nullptr, -1, -1, 1);
}

// The template's keys into the actor's field: a key with the keep bit (bit
// 0 of its id) is added when missing and never overwritten; a key without
// it overwrites the actor's key of that name and is never added.
void apply(qx_tfield* t, qx_tfield* a) {
  if (!t || !a) return;
  for (int32_t k = 0; k < qx_field_getnbkey(t); ++k) {
    const char* name = qx_field_getindexedkeyname(t, k);
    const char* value = qx_field_getindexedkeyvalue(t, k);
    const char* control = qx_field_getindexedkeycontrol(t, k);
    int32_t id = qx_field_getindexedkeyid(t, k);
    int32_t n = qx_field_getkeyindex(a, name);
    if (id & 1) {
      if (n >= 0) continue;
      qx_field_insertkey(a, name, value, control);
      qx_field_setindexedkeyid(a, qx_field_getnbkey(a) - 1, id);
    } else if (n >= 0) {
      qx_field_renamekey(a, n, name, value, control);
      qx_field_setindexedkeyid(a, n, id);
    }
  }
}

void applylinked(qx_tbase* level, qx_tfield* t) {
  for (int32_t i = 0; i < qx_base_getnbactor(level); ++i) {
    qx_tfield* a = qx_actor_getfield(qx_base_getindexedactor(level, i));
    if (linked(a, t)) apply(t, a);
  }
}

// The actor field's key list in line with the template's: same names in the
// same order, the template's control texts; values, ids, levels and colours
// of the keys kept.
void align(qx_tfield* t, qx_tfield* a) {
  int32_t count = qx_field_getnbkey(t);
  for (int32_t j = 0; j < count; ++j) {
    const char* name = qx_field_getindexedkeyname(t, j);
    if (j < qx_field_getnbkey(a) && qx_str_cmpcase(qx_field_getindexedkeyname(a, j), name) == 0) {
      qx_field_setindexedkeycontrol(a, j, qx_field_getindexedkeycontrol(t, j));
      continue;
    }
    int32_t k = qx_field_getkeyindex(a, name);
    if (k > j) {
      for (int32_t d = j; d < k; ++d) qx_field_deletekey(a, j);
    } else if (k < 0) {
      qx_field_insertindexedkey(a, j, name, qx_field_getindexedkeyvalue(t, j), qx_field_getindexedkeycontrol(t, j));
    }
  }
  while (qx_field_getnbkey(a) > count) qx_field_deletekey(a, qx_field_getnbkey(a) - 1);
}

}  // namespace

// ---- Field templates ----

void qx_baseed_insertfield() {
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_tfield* f = qx_field_new();
  if (!f) return;
  qx_field_insertkey(f, kLink, "No name", "");
  if (!append(&s->nbfield, &s->field, f)) qx_field_free(f);
}

void qx_baseed_deletefield() {
  for (;;) {
    int32_t i = choosetemplate("Select field", nullptr);
    qx_tbaseedstate* s = qx_baseed_getstate();
    if (i < 0 || i >= s->nbfield) return;
    qx_field_free(s->field[i]);
    removeat(&s->nbfield, &s->field, i);
  }
}

void qx_baseed_copyfield(int32_t index) {
  if (index == -1) index = choosetemplate("Select field to copy", nullptr);
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (index < 0 || index >= s->nbfield) return;
  qx_tfield* copy = qx_field_copy(s->field[index]);
  if (copy && !append(&s->nbfield, &s->field, copy)) qx_field_free(copy);
}

void qx_baseed_importfield(qx_tbase* level) {
  if (!level) return;
  qx_tbaseedstate* s = qx_baseed_getstate();
  int32_t t = choosetemplate("Select field to import to", nullptr);
  if (t < 0 || t >= s->nbfield) return;
  int32_t a = chooseactor(level, "Select actor to copy field from", nullptr, s->field[t]);
  qx_tactor* actor = qx_base_getindexedactor(level, a);
  if (!actor) return;
  qx_field_free(s->field[t]);
  s->field[t] = qx_field_copy(qx_actor_getfield(actor));
}

void qx_baseed_copyfieldtoactor(qx_tbase* level) {
  if (!level) return;
  qx_tbaseedstate* s = qx_baseed_getstate();
  int32_t chosen = choosetemplate("Select field to copy", "!Copy to all fields to all referenced actors!");
  if (chosen < 0 || chosen > s->nbfield) return;
  if (chosen == 0) {
    for (int32_t i = 0; i < s->nbfield; ++i) applylinked(level, s->field[i]);
    return;
  }
  qx_tfield* t = s->field[chosen - 1];
  for (;;) {
    int32_t a = chooseactor(level, "Select actor to copy field to", "!Copy to all referenced actors!", t);
    if (a < 0 || a > qx_base_getnbactor(level)) return;
    if (a == 0) {
      applylinked(level, t);
      return;
    }
    qx_tactor* actor = qx_base_getindexedactor(level, a - 1);
    if (qx_tfield* f = qx_actor_getfield(actor))
      apply(t, f);
    else
      qx_actor_setfield(actor, qx_field_copy(t));
  }
}

void qx_baseed_updatefield(qx_tbase* level) {
  if (!level) return;
  qx_tbaseedstate* s = qx_baseed_getstate();
  for (int32_t i = 0; i < qx_base_getnbactor(level); ++i) {
    qx_tfield* a = qx_actor_getfield(qx_base_getindexedactor(level, i));
    if (!a) continue;
    char link[512];
    qx_str_copy(link, qx_field_getkeyindex(a, kLink) >= 0 ? qx_field_getnamedkeyvalue(a, kLink) : "");
    for (int32_t t = 0; t < s->nbfield; ++t)
      if (s->field[t] && qx_str_cmpcase(templatename(s->field[t]), link) == 0) align(s->field[t], a);
  }
}

void qx_baseed_editfield(qx_tbase* level, int32_t index) {
  if (!level) return;
  if (index == -1) index = choosetemplate("Select field", nullptr);
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (index < 0 || index >= s->nbfield) return;
  qx_tfield* edited = qx_baseed_keepfield(qx_baseed_fieldeditor(s->field[index], "Edit field"));
  // The editor may hand back another sheet; a template left empty goes.
  if (edited)
    s->field[index] = edited;
  else
    removeat(&s->nbfield, &s->field, index);
  qx_baseed_updatefield(level);
}

void qx_baseed_setindexedfield(int32_t index, qx_tfield* field) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (index < 0 || index >= s->nbfield) return;
  // The editor frees and writes its templates later: only a live sheet.
  if (!qx_field_find(field)) {
    qx_winbox_printconsol("qx_baseed_setindexedfield() error: not a field");
    return;
  }
  s->field[index] = field;
}

void qx_baseed_deleteindexedfield(int32_t index) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (index < 0 || index >= s->nbfield) return;
  qx_field_free(s->field[index]);
  removeat(&s->nbfield, &s->field, index);
}

// ---- Graphs ----

void qx_baseed_insertgrapheditor() {
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_tgrapheditor* g = qx_grapheditor_new();
  if (!g) return;
  qx_grapheditor_setname(g, "No name");
  if (!append(&s->nbgrapheditor, &s->grapheditor, g)) qx_grapheditor_free(g);
}

void qx_baseed_deletegrapheditor() {
  for (;;) {
    int32_t i = choosegraph("Select grapheditor");
    qx_tbaseedstate* s = qx_baseed_getstate();
    if (i < 0 || i >= s->nbgrapheditor) return;
    qx_grapheditor_free(s->grapheditor[i]);
    removeat(&s->nbgrapheditor, &s->grapheditor, i);
  }
}

void qx_baseed_copygrapheditor(int32_t index) {
  if (index == -1) index = choosegraph("Select grapheditor to copy");
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (index < 0 || index >= s->nbgrapheditor) return;
  qx_tgrapheditor* copy = qx_grapheditor_copy(s->grapheditor[index]);
  if (copy && !append(&s->nbgrapheditor, &s->grapheditor, copy)) qx_grapheditor_free(copy);
}

void qx_baseed_editgrapheditor(int32_t index) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (index < 0 || index >= s->nbgrapheditor) return;
  // "Load" in the editor may replace the graph (freeing the one given).
  qx_tgrapheditor* g = qx_grapheditor_launch(s->grapheditor[index]);
  s->grapheditor[index] = g;
  if (g && (g->nbref > 0 || g->nbnode > 0)) return;
  qx_grapheditor_free(g);
  removeat(&s->nbgrapheditor, &s->grapheditor, index);
}

int32_t qx_baseed_getnbgrapheditor() { return qx_baseed_getstate()->nbgrapheditor; }

qx_tgrapheditor* qx_baseed_getindexedgrapheditor(int32_t index) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  return index >= 0 && index < s->nbgrapheditor ? s->grapheditor[index] : nullptr;
}

void qx_baseed_setindexedgrapheditor(int32_t index, qx_tgrapheditor* graph) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (index < 0 || index >= s->nbgrapheditor) return;
  if (!qx_grapheditor_find(graph)) {
    qx_winbox_printconsol("qx_baseed_setindexedgrapheditor() error: not a graph");
    return;
  }
  s->grapheditor[index] = graph;
}

void qx_baseed_deleteindexedgrapheditor(int32_t index) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (index < 0 || index >= s->nbgrapheditor) return;
  qx_grapheditor_free(s->grapheditor[index]);
  removeat(&s->nbgrapheditor, &s->grapheditor, index);
}
