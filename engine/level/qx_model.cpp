// qx_model: the model record, skin and clip editing, clip groups, MDEL
// chunks and files, and the script operations.
#include "qx_model.h"

#include <cstring>

#include "qx_array.h"
#include "qx_base.h"
#include "qx_entitychunk.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_filereplace.h"
#include "qx_filechunck.h"
#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_plugin.h"
#include "qx_scn3d.h"
#include "qx_skin.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_unwind.h"
#include "qx_winbox.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_model);
constexpr int32_t kmessagecolour = 0x8000;

void say(const char* text) { qx_winbox_printcolorconsol(text, kmessagecolour); }

// A refused model entry stops the load where the user sees it: the console
// window runs until closed (it returns at once without a display).
void refuse(const char* text) {
  say(text);
  qx_winbox_consol(-1, -1);
}

// Changes only the given bit and keeps the others. A null model is ignored, which the flag setters
// below rely on.
void setbit(qx_tmodel* model, int32_t bit, bool on) {
  if (model) model->flags = on ? model->flags | bit : model->flags & ~bit;
}

// Frees only the list of clip numbers. The group's own cell stays in the model's array, and the
// caller removes it.
void freegroup(qx_tgroupanim* g) {
  qx_array_free(&g->membercount, reinterpret_cast<void**>(&g->members), kSource, __LINE__);
}

void deletegroup(qx_tmodel* model, int32_t i) {
  // The member list goes first, because its pointer is lost once the cell is removed. Groups after
  // i move down by one, so loops that delete run backwards or stop.
  freegroup(&model->groups[i]);
  qx_array_deletecell(&model->groupcount, reinterpret_cast<void**>(&model->groups), sizeof(qx_tgroupanim), i,
                      kSource, __LINE__);
  if (model->groupcount == 0)
    qx_array_free(&model->groupcount, reinterpret_cast<void**>(&model->groups), kSource, __LINE__);
}

// Removing the last member removes the whole group, so references and indices into the groups may
// be stale after this call.
void deletemember(qx_tmodel* model, int32_t group, int32_t j) {
  qx_tgroupanim& g = model->groups[group];
  qx_array_deletecell(&g.membercount, reinterpret_cast<void**>(&g.members), sizeof(int32_t), j, kSource, __LINE__);
  if (g.membercount == 0) deletegroup(model, group);
}

}  // namespace

// ---- Files ----

qx_tmodel* qx_model_loadchunck(qx_tbase* base, int32_t handle, int32_t limit, int32_t offset) {
  if (!base) return nullptr;
  // The whole chunk is read into a record of its own first: the level only
  // changes (its same-named model replaced) when the chunk is sound.
  qx_tmodel m = {};
  bool handed = false;
  // Runs only when the stack unwinds, not on a plain return, so the returns below free what they
  // hold themselves. Once handed is set the level's cell owns the contents, and releasing m as
  // well would free them twice.
  qx_tonunwind drop([&] {
    if (!handed) qx_model_release(&m, base->world);
  });
  {
    // The block ends before the level is touched, so the MDEL chunk is closed by the time models
    // are replaced.
    qx_filechunckscope mdel(handle, limit, "MDEL", offset);
    if (!mdel.found()) {
      say("qx_model_loadchunk() error: [MDEL] not found!");
      return nullptr;
    }
    // The name is required because it decides which model of the level is replaced.
    if (!qx_entitychunk_readname(handle, limit, "NAME", m.name)) {
      refuse("qx_base_loadchunk() error: [NAME] not found in [MDEL]!");
      return nullptr;
    }
    int32_t version = 0;
    qx_entitychunk_readints(handle, limit, "VERS", &version, 1);  // written by older tools; nothing depends on it
    qx_entitychunk_readints(handle, limit, "FLAG", &m.flags, 1);
    qx_entitychunk_readints(handle, limit, "DYNL", &m.dynamiclighttype, 1);
    // The chunk stores the radius first, as qx_model_savechunck writes it. qx_model_setcolcylinder
    // takes the height first, so the two orders must not be mixed up.
    float cylinder[2] = {0.0f, 0.0f};  // radius, then height
    qx_entitychunk_readfloats(handle, limit, "CYLD", cylinder, 2);
    m.colradius = cylinder[0];
    m.colheight = cylinder[1];
    {
      qx_filechunckscope skin(handle, limit, "SKIN", 0);
      // Only probes for a skin under either chunk name. The answer is kept in present and both
      // scopes are closed, inner one first, before qx_skin_loadchunck goes looking for the chunk
      // itself.
      qx_filechunckscope old(handle, limit, skin.found() ? "SKIN" : "WMDL", 0);
      const bool present = skin.found() || old.found();
      old.close();
      skin.close();
      if (present) m.skin = qx_skin_loadchunck(base->world, handle, limit, 0);
    }
    {
      qx_filechunckscope gani(handle, limit, "GANI", 0);
      if (!gani.found()) {
        gani.close();
        refuse("qx_base_loadchunk() error: [GANI] not found in [MDEL]!");
        // The skin is the only thing m can own at this point, as groups and field have not been
        // read yet.
        if (m.skin) qx_skin_free(base->world, m.skin);
        return nullptr;
      }
    }
    {
      // The probe above is closed and the chunk is opened afresh for reading. The 512 is the
      // stored name size and must match what qx_model_savechunck writes.
      qx_filechunckscope gani(handle, limit, "GANI", 0);
      qx_model_readgroupanim(&m, handle, 512);
    }
    {
      qx_filechunckscope fiel(handle, limit, "FIEL", 0);
      if (fiel.found()) {
        // Closed first, because qx_field_loadchunck is given the same limits and finds the chunk
        // on its own.
        fiel.close();
        m.field = qx_field_loadchunck(handle, limit, 0);
      }
    }
  }
  // The search stops at the first model of that name, since the deletion changes the array being
  // walked. The new model is appended at the end and does not take over the old slot.
  for (int32_t i = 0; i < base->modelcount; ++i)
    if (qx_str_cmpcase(base->models[i].name, m.name) == 0) {
      qx_base_deletemodel(base, i);
      break;
    }
  // The array moves: wrappers are released, actors follow their models.
  for (int32_t i = 0; i < base->modelcount; ++i)
    qx_entitychunk_releaseowner(&base->models[i].owner, &base->models[i].destroy);
  auto* cell = static_cast<qx_tmodel*>(qx_array_insertcellend(
      &base->modelcount, reinterpret_cast<void**>(&base->models), sizeof(qx_tmodel), kSource, __LINE__));
  if (!cell) {
    qx_model_release(&m, base->world);
    return nullptr;
  }
  *cell = m;
  handed = true;
  // Actors store both an index and a pointer. The insertion may have moved the array, so each
  // pointer is fetched again from its index.
  for (int32_t a = 0; a < base->actorcount; ++a)
    base->actors[a].model = qx_base_getindexedmodel(base, base->actors[a].modelindex);
  return cell;
}

qx_tmodel* qx_model_load(qx_tbase* base, const char* name) {
  if (!base || !name) return nullptr;
  // The file size also serves as the limit for the chunk search. An empty or missing file ends
  // here, before anything is opened.
  const int32_t size = qx_file_getsize(name);
  if (size <= 0) return nullptr;
  // Starts at -1 so that an open that sets no handle is caught by the test below.
  int32_t handle = -1;
  qx_file_open(name, &handle, QX_FILE_READ);
  qx_tfileowner owned(handle);
  if (handle < 0) return nullptr;
  qx_tmodel* m = qx_model_loadchunck(base, handle, size, 0);
  qx_file_close(handle);
  return m;
}

// The chunks are written in the order in which qx_model_loadchunck asks for them, but without
// VERS, on which the loader does not depend. The result is that of closing the outer MDEL chunk.
int32_t qx_model_savechunck(qx_tmodel* model, int32_t handle) {
  if (!model) return 0;
  qx_filechunck_openwrite(handle, "MDEL");
  qx_entitychunk_writename(handle, "NAME", model->name);
  qx_entitychunk_writeints(handle, "FLAG", &model->flags, 1);
  qx_entitychunk_writeints(handle, "DYNL", &model->dynamiclighttype, 1);
  const float cylinder[2] = {model->colradius, model->colheight};
  qx_entitychunk_writefloats(handle, "CYLD", cylinder, 2);
  qx_skin_savechunck(model->skin, handle);
  qx_filechunck_openwrite(handle, "GANI");
  qx_filechunck_writeint(handle, model->groupcount);
  // Each group takes 516 bytes, a 512-byte name and a count, plus 4 for each clip. One group with
  // three clips makes a GANI content of 4 + 516 + 12 = 532 bytes.
  for (int32_t i = 0; i < model->groupcount; ++i) {
    const qx_tgroupanim& g = model->groups[i];
    // Cleared for each group, so the bytes after a short name are zero and not left over from the
    // stack or the previous group.
    char name[512] = {};
    qx_entitychunk_setname(name, g.name);
    qx_filechunck_write(handle, name, 512);
    qx_filechunck_writeint(handle, g.membercount);
    for (int32_t j = 0; j < g.membercount; ++j) qx_filechunck_writeint(handle, g.members[j]);
  }
  qx_filechunck_close(handle);
  qx_field_savechunck(model->field, handle);
  return qx_filechunck_close(handle);
}

int32_t qx_model_save(qx_tmodel* model, const char* name) {
  // Gives -1 without a model, where qx_model_savechunck gives 0.
  if (!model) return -1;
  return qx_filereplace_write("qx_model_save", name, [model](int32_t handle) {
    qx_model_savechunck(model, handle);
    return true;
  });
}

// ---- Fields ----

char* qx_model_getname(qx_tmodel* model) { return model ? model->name : nullptr; }

void qx_model_setname(qx_tmodel* model, const char* name) {
  if (model) qx_entitychunk_setname(model->name, name);
}

qx_tfield* qx_model_getfield(qx_tmodel* model) { return model ? model->field : nullptr; }

// Only the pointer changes: the former field is not freed here. qx_model_release frees whichever
// field the model holds then, so the model owns the one passed in.
void qx_model_setfield(qx_tmodel* model, qx_tfield* field) {
  if (model) model->field = field;
}

int32_t qx_model_getcustomskin(qx_tmodel* model) { return model ? model->customskin : 0; }

// A non-zero value sends the clip count and the start counter through the plug-in hooks instead of
// the built-in skin.
void qx_model_setcustomskin(qx_tmodel* model, int32_t value) {
  if (model) model->customskin = value;
}

int32_t qx_model_getdynamiclighttype(qx_tmodel* model) { return model ? model->dynamiclighttype : 0; }

void qx_model_setdynamiclighttype(qx_tmodel* model, int32_t type) {
  if (model) model->dynamiclighttype = type;
}

qx_tskin* qx_model_getskin(qx_tmodel* model) { return model ? model->skin : nullptr; }

void qx_model_setflagmirrorcolcylinder(qx_tmodel* model) { setbit(model, QX_MODEL_MIRRORCOLCYLINDER, true); }
void qx_model_unsetflagmirrorcolcylinder(qx_tmodel* model) { setbit(model, QX_MODEL_MIRRORCOLCYLINDER, false); }
int32_t qx_model_getflagmirrorcolcylinder(qx_tmodel* model) {
  return model && (model->flags & QX_MODEL_MIRRORCOLCYLINDER) ? 1 : 0;
}
void qx_model_setflagdynamiccollision(qx_tmodel* model) { setbit(model, QX_MODEL_DYNAMICCOLLISION, true); }
void qx_model_unsetflagdynamiccollision(qx_tmodel* model) { setbit(model, QX_MODEL_DYNAMICCOLLISION, false); }
int32_t qx_model_getflagdynamiccollision(qx_tmodel* model) {
  return model && (model->flags & QX_MODEL_DYNAMICCOLLISION) ? 1 : 0;
}

// Either output may be null. Without a model neither is written, so callers should give their
// variables a value first.
void qx_model_getcolcylinder(qx_tmodel* model, float* height, float* radius) {
  if (!model) return;
  if (height) *height = model->colheight;
  if (radius) *radius = model->colradius;
}

void qx_model_setcolcylinder(qx_tmodel* model, float height, float radius) {
  if (!model) return;
  model->colheight = height;
  model->colradius = radius;
}

int32_t qx_model_getnbanim(qx_tmodel* model) {
  if (!model) return 0;
  // The hook answers for a custom-skin model. If none is registered the count comes from the
  // built-in skin, so group checks still have a limit to work with.
  if (model->customskin) {
    if (qx_tcallback* hook = qx_plugin_gethook(QX_HOOK_qx_skin_getnbanim)) {
      qx_plugin_callbacksetvoidparameter(0, model);
      return qx_plugin_callbackrunintfunction(hook);
    }
  }
  return qx_skin_getnbanim(model->skin);
}

// ---- Skin and clip editing ----

void qx_model_insertskin(qx_tbase* base, qx_tmodel* model, qx_tscn3d* scene) {
  // The scene belongs to this function from the call on: each path either frees it or gives it to
  // the skin, and the caller must not use it again on its own account.
  if (!scene) return;
  if (!base || !model) {
    qx_scn3d_free(scene);
    return;
  }
  // The old skin goes with its clip groups, whose numbers would mean nothing for the new scene.
  qx_model_deleteskin(base, model);
  {
    // Guards the scene only while the new skin is being made. The block ends before the scene is
    // handed on, so it cannot be freed a second time after that.
    qx_tonunwind drop([&] { qx_scn3d_free(scene); });
    model->skin = qx_skin_new();
  }
  // Without a world (or a skin) the scene has no taker: it is freed, not lost.
  if (!base->world || !model->skin) {
    qx_scn3d_free(scene);
    return;
  }
  qx_skin_setscn3d(base->world, model->skin, scene);
}

void qx_model_deleteskin(qx_tbase* base, qx_tmodel* model) {
  if (!base || !model) return;
  if (model->skin) {
    // The scene is freed through the skin, so this has to come before the skin itself is freed.
    qx_skin_freescn3d(base->world, model->skin);
    qx_skin_free(base->world, model->skin);
    model->skin = nullptr;
  }
  // Done even when there was no skin, so a model without clips keeps no groups.
  qx_model_freegroupanim(model);
}

void qx_model_insertanim(qx_tmodel* model, qx_tscn3d* scene, const char* name) {
  // The scene is only a source of clip data and is freed below whether or not it was used. Clips
  // can be added only to a skin that already has its first scene.
  if (model && scene && qx_skin_getscn3d(model->skin, 0)) qx_skin_insertanim(model->skin, scene, name);
  qx_scn3d_free(scene);
}

void qx_model_replaceanim(qx_tmodel* model, qx_tscn3d* scene, int32_t clip, const char* name) {
  if (!scene) return;
  if (!model) {
    qx_scn3d_free(scene);
    return;
  }
  qx_skin_replaceanim(model->skin, clip, scene, name);
  qx_scn3d_free(scene);
  // The clip count may differ after the replacement, so members that now point past the end are
  // removed.
  qx_model_checkgroupanim(model);
}

void qx_model_deleteanim(qx_tmodel* model, int32_t clip) {
  if (!model || !model->skin) return;
  const int32_t before = qx_skin_getnbanim(model->skin);
  qx_skin_deleteanim(model->skin, clip);
  // An unchanged count means no clip was removed, for instance for a number out of range.
  // Renumbering the groups would then damage valid entries.
  if (qx_skin_getnbanim(model->skin) == before) return;
  if (qx_skin_getnbanim(model->skin) == 0) {
    qx_model_freegroupanim(model);
    return;
  }
  // Clip numbers above the deleted one drop by one and the clip itself leaves its groups. Deleting
  // clip 2 turns a group of 1, 2, 5 into 1, 4. Both loops run backwards so that a removal does not
  // make them skip an entry.
  for (int32_t i = model->groupcount - 1; i >= 0; --i) {
    for (int32_t j = model->groups[i].membercount - 1; j >= 0; --j) {
      int32_t& member = model->groups[i].members[j];
      if (member > clip) --member;
      else if (member == clip) {
        deletemember(model, i, j);
        // A group can only become empty at j 0, where the loop ends in any case. The group that
        // slides into slot i was renumbered already and must not be lowered twice.
        if (i >= model->groupcount || model->groups[i].membercount == 0) break;
      }
    }
  }
  qx_model_checkgroupanim(model);
}

void qx_model_insertweld(qx_tmodel* model) {
  if (!model || !model->skin) return;
  // The depth is read once from the settings, so all objects of the three scenes are welded with
  // the same value.
  const int32_t depth = qx_field_getnamedkeyint(qx_sys_getfield(), "importer_skindepth", -1);
  for (int32_t level = 0; level < 3; ++level) {
    qx_tscn3d* s = qx_skin_getscn3d(model->skin, level);
    for (int32_t o = 0; o < qx_scn3d_getnbobj3d(s); ++o) qx_skin_makeweld(model->skin, level, o, depth);
  }
}

void qx_model_deleteweld(qx_tmodel* model) {
  if (!model || !model->skin) return;
  for (int32_t level = 0; level < 3; ++level) {
    qx_tscn3d* s = qx_skin_getscn3d(model->skin, level);
    for (int32_t o = 0; o < qx_scn3d_getnbobj3d(s); ++o) qx_skin_deleteweld(model->skin, level, o);
  }
}

// ---- Groups ----

int32_t qx_model_insertgroupanim(qx_tmodel* model, const char* name, int32_t clip) {
  // The limit comes from qx_model_getnbanim, so for a custom skin the plug-in's clip count
  // decides. An empty name is refused as well.
  if (!model || !name || !name[0] || clip < 0 || clip >= qx_model_getnbanim(model)) return 0;
  int32_t i = qx_model_getnamedgroupanim(model, name);
  if (i < 0) {
    auto* g = static_cast<qx_tgroupanim*>(qx_array_insertcellend(
        &model->groupcount, reinterpret_cast<void**>(&model->groups), sizeof(qx_tgroupanim), kSource, __LINE__));
    if (!g) return 0;
    qx_entitychunk_setname(g->name, name);
    i = model->groupcount - 1;
  }
  // The reference is taken only after a possible insertion, which may move the group array.
  qx_tgroupanim& g = model->groups[i];
  // A clip appears once in a group at most. Adding it again changes nothing and still counts as
  // success.
  for (int32_t j = 0; j < g.membercount; ++j)
    if (g.members[j] == clip) return 1;
  auto* cell = static_cast<int32_t*>(qx_array_insertcellend(&g.membercount, reinterpret_cast<void**>(&g.members),
                                                             sizeof(int32_t), kSource, __LINE__));
  if (!cell) return 0;
  *cell = clip;
  return 1;
}

void qx_model_deletegroupanim(qx_tmodel* model, const char* name, int32_t clip) {
  if (!model || !name) return;
  for (int32_t i = 0; i < model->groupcount; ++i) {
    // The search goes on to further groups of the same name if the first does not hold the clip.
    if (qx_str_cmpcase(model->groups[i].name, name) != 0) continue;
    for (int32_t j = 0; j < model->groups[i].membercount; ++j)
      if (model->groups[i].members[j] == clip) {
        // Must be followed by the return: the group may be gone with its last member, and both
        // loops would go on over shifted arrays.
        deletemember(model, i, j);
        return;
      }
  }
}

void qx_model_checkgroupanim(qx_tmodel* model) {
  if (!model) return;
  const int32_t clips = qx_model_getnbanim(model);
  for (int32_t i = model->groupcount - 1; i >= 0; --i) {
    qx_tgroupanim& g = model->groups[i];
    // With 4 clips, the members 0, 4, -1, 3 become 0, 3. The cell is deleted directly and not
    // through deletemember, because that could remove the group while g still refers to it.
    for (int32_t j = g.membercount - 1; j >= 0; --j)
      if (g.members[j] < 0 || g.members[j] >= clips)
        qx_array_deletecell(&g.membercount, reinterpret_cast<void**>(&g.members), sizeof(int32_t), j, kSource,
                            __LINE__);
    // Also removes groups that had no members to begin with.
    if (g.membercount == 0) deletegroup(model, i);
  }
}

void qx_model_readgroupanim(qx_tmodel* model, int32_t handle, int32_t namesize) {
  // The old groups go first, so a missing or unreadable count leaves the model with none.
  qx_model_freegroupanim(model);
  int32_t count = 0;
  if (qx_entitychunk_left(handle) < 4 || qx_filechunck_readint(handle, &count) != 4 || count <= 0) return;
  const int32_t header = namesize + 4;  // a stored group's name and member count
  // Bounds the stored count by what the remaining bytes can hold, so a damaged count cannot force
  // a huge allocation. With 1100 bytes left and a header of 516, at most 2 groups are made even if
  // the file says 1000.
  const int32_t most = qx_entitychunk_left(handle) / header;
  if (count > most) count = most;
  if (count <= 0) return;
  qx_array_create(&model->groupcount, reinterpret_cast<void**>(&model->groups), sizeof(qx_tgroupanim), count, kSource,
                  __LINE__);
  int32_t read = 0;
  for (; read < model->groupcount; ++read) {
    qx_tgroupanim& g = model->groups[read];
    int32_t n = 0;
    // Tested again for each group, because the limit above did not allow for the members, which
    // use up bytes too.
    if (qx_entitychunk_left(handle) < header) break;
    qx_filechunck_read(handle, g.name, namesize);
    // The stored name may fill its whole space without an end mark. The caller's namesize must not
    // exceed the size of the name array.
    g.name[namesize - 1] = 0;
    qx_filechunck_readint(handle, &n);
    // Dividing the bytes left avoids an overflow that multiplying n could cause. With 40 bytes
    // left, 10 members pass and 11 end the reading.
    if (n < 0 || n > qx_entitychunk_left(handle) / 4) break;
    if (n > 0) {
      qx_array_create(&g.membercount, reinterpret_cast<void**>(&g.members), sizeof(int32_t), n, kSource, __LINE__);
      for (int32_t j = 0; j < g.membercount; ++j) qx_filechunck_readint(handle, &g.members[j]);
    }
  }
  // A group that was cut short is dropped with everything after it.
  while (model->groupcount > read) {
    // Members already read for a dropped group are freed before its cell is removed from the end.
    freegroup(&model->groups[model->groupcount - 1]);
    qx_array_deletecellend(&model->groupcount, reinterpret_cast<void**>(&model->groups), sizeof(qx_tgroupanim),
                           kSource, __LINE__);
  }
  if (model->groupcount == 0)
    qx_array_free(&model->groupcount, reinterpret_cast<void**>(&model->groups), kSource, __LINE__);
}

void qx_model_freegroupanim(qx_tmodel* model) {
  if (!model) return;
  // The member lists are reachable only through the group cells, so they are freed before the
  // array.
  for (int32_t i = 0; i < model->groupcount; ++i) freegroup(&model->groups[i]);
  qx_array_free(&model->groupcount, reinterpret_cast<void**>(&model->groups), kSource, __LINE__);
}

void* qx_model_getparentclass(qx_tmodel* model) { return model ? model->owner : nullptr; }

// The two belong together: releasing the wrapper calls destroy with owner. A wrapper set before is
// replaced here without being released.
void qx_model_setparentclass(qx_tmodel* model, void* owner, qx_tdestroycallback destroy) {
  if (!model) return;
  model->owner = owner;
  model->destroy = destroy;
}

// Frees what the record holds but not the record itself, so it serves both the local record in
// qx_model_loadchunck and cells of the level's array. The pointers are cleared, so a repeated call
// finds no skin or field to free.
void qx_model_release(qx_tmodel* model, qx_tworld3d* world) {
  if (!model) return;
  qx_model_freegroupanim(model);
  if (model->skin) qx_skin_free(world, model->skin);
  model->skin = nullptr;
  qx_entitychunk_releaseowner(&model->owner, &model->destroy);
  qx_field_free(model->field);
  model->field = nullptr;
}

// ---- Script operations ----

int32_t qx_model_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_MODEL_GFUNCS);
  return 0;
}
