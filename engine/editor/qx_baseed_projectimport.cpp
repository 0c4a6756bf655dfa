// qx_baseed_projectimport: the assets the project field lists (worlds,
// model skins with their animations, bitmaps, the world builder's models
// and the textures) brought into the level being edited, one entry of the
// asset list at a time or all at once, interactively or by the entry's text
// from a script.
//
// The file names come from the project field, so each must stay under the
// working directory (else a console line and the file counts as missing).
// Missing placeholder models and bitmaps the keys force are added first.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qx_actorrecord.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedbuilder.h"
#include "qx_baseedproject.h"
#include "qx_bitmap.h"
#include "qx_field.h"
#include "qx_model.h"
#include "qx_scn3d.h"
#include "qx_skin.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"

namespace {

constexpr int32_t kred = 0xF800;
constexpr char kCaller[] = "qx_baseed_projectimportasset";

enum kind { ALL, WBUILDERMODEL, TEXTURES, WORLD, MODEL, BITMAP };

struct asset {
  kind what;
  int32_t key;       // the project field key it comes from; -1 for the first three
  std::string text;  // the entry's text, without the " (*)" mark
  bool used;         // the mark: the level uses that model or has that bitmap
};

struct importing {
  qx_tbase* level;
  qx_tfield* field;
};

std::string element(const char* value, int32_t n) {
  char out[512];
  qx_baseed_element(value, n, out);
  return out;
}

std::string keyname(qx_tfield* f, int32_t k) { return qx_field_getindexedkeyname(f, k); }
std::string keyvalue(qx_tfield* f, int32_t k) { return qx_field_getindexedkeyvalue(f, k); }

bool same(const std::string& a, const char* b) { return b && qx_str_cmpcase(a.c_str(), b) == 0; }

bool actorusesmodel(qx_tbase* level, const std::string& model) {
  for (int32_t i = 0; i < qx_base_getnbactor(level); ++i) {
    const qx_tactor* a = qx_base_getindexedactor(level, i);
    if (a && a->model && same(model, qx_model_getname(a->model))) return true;
  }
  return false;
}

// Ends the import with the message in red, then the console window.
void fail(const char* message, const std::string& file) {
  qx_winbox_printcolorconsol(message, kred);
  if (!file.empty()) qx_winbox_printconsol(file.c_str());
  qx_winbox_showconsol(-1, -1);
}

void fieldfailure() { fail("Field error found.", ""); }

// A scene or picture named by project data: null when unsafe or missing.
qx_tscn3d* loadscene(const std::string& name) {
  return qx_baseed_safefilename(name.c_str(), kCaller) ? qx_scn3d_load(name.c_str()) : nullptr;
}

std::vector<asset> assetlist(const importing& in) {
  std::vector<asset> list = {{ALL, -1, "All assets", false},
                             {WBUILDERMODEL, -1, "Wbuilder model", false},
                             {TEXTURES, -1, "Textures", false}};
  const char* levelname = qx_base_getname(in.level);
  for (int32_t k = 0; k < qx_field_getnbkey(in.field); ++k) {
    const std::string name = keyname(in.field, k), value = keyvalue(in.field, k);
    if (same(name, "world") && same(element(value.c_str(), 0), levelname))
      list.push_back({WORLD, k, std::string("World:") + levelname, false});
  }
  for (int32_t k = 0; k < qx_field_getnbkey(in.field); ++k)
    if (same(keyname(in.field, k), "model")) {
      const std::string model = element(keyvalue(in.field, k).c_str(), 0);
      list.push_back({MODEL, k, "Model:" + model, actorusesmodel(in.level, model)});
    }
  for (int32_t k = 0; k < qx_field_getnbkey(in.field); ++k)
    if (same(keyname(in.field, k), "bitmap")) {
      const std::string bitmap = element(keyvalue(in.field, k).c_str(), 0);
      list.push_back(
          {BITMAP, k, "Bitmap:" + bitmap, qx_base_getnamedbitmap(in.level, bitmap.c_str()) != nullptr});
    }
  return list;
}

// The models and bitmaps the keys force into this level, when missing.
void placeholders(const importing& in) {
  const char* levelname = qx_base_getname(in.level);
  for (int32_t k = 0; k < qx_field_getnbkey(in.field); ++k) {
    const std::string name = keyname(in.field, k), value = keyvalue(in.field, k);
    const std::string object = element(value.c_str(), 0);
    if (same(name, "model") && !qx_base_getnamedmodel(in.level, object.c_str())) {
      const std::string force = element(value.c_str(), 1);
      if (same(force, "all") || same(force, levelname)) qx_base_insertmodel(in.level, object.c_str());
    } else if (same(name, "bitmap") && !qx_base_getnamedbitmap(in.level, object.c_str())) {
      const std::string force = element(value.c_str(), 2);
      if (same(force, "all") || same(force, levelname))
        qx_base_insertbitmap(in.level, qx_bitmap_create(object.c_str(), 8, 8, 16));
    }
  }
}

// The world of a "world" key put under the level; false ends the import.
bool importworld(const importing& in, int32_t k) {
  const std::string value = keyvalue(in.field, k);
  char file[512];
  if (!qx_baseed_element(value.c_str(), 1, file)) {
    fieldfailure();
    return false;
  }
  qx_tworld3d* world = qx_baseed_safefilename(file, kCaller) ? qx_world3d_load(file, nullptr) : nullptr;
  qx_winbox_printconsol(file);
  if (!world) {
    qx_winbox_printcolorconsol("Error, file not found:", kred);
    qx_winbox_printconsol(file);
    return false;
  }
  qx_base_insertworld3d(in.level, world);
  return true;
}

// The skin and animations of the model key at k; false ends the import.
// fullblend: the blend target is set even when its name is empty.
bool importmodel(const importing& in, int32_t k, bool fullblend, bool printfiles) {
  qx_tmodel* model = qx_base_getnamedmodel(in.level, element(keyvalue(in.field, k).c_str(), 0).c_str());
  if (!model) return true;
  if (k + 1 >= qx_field_getnbkey(in.field) || !same(keyname(in.field, k + 1), "skin")) {
    fieldfailure();
    return false;
  }
  const std::string skinfile = keyvalue(in.field, k + 1);
  if (printfiles) qx_winbox_printconsol(skinfile.c_str());
  qx_tscn3d* skin = loadscene(skinfile);
  if (!skin) {
    fail("Error, file not found:", skinfile);
    return false;
  }
  qx_model_insertskin(in.level, model, skin);
  for (int32_t a = k + 2; a < qx_field_getnbkey(in.field) && same(keyname(in.field, a), "anim"); ++a) {
    const std::string value = keyvalue(in.field, a);
    const std::string file = element(value.c_str(), 0);
    if (printfiles) qx_winbox_printconsol(file.c_str());
    qx_tscn3d* scene = loadscene(file);
    if (!scene) {
      fail("Error, file not found:", file);
      return false;
    }
    qx_tskin* s = qx_model_getskin(model);
    const int32_t before = s ? qx_skin_getnbanim(s) : 0;
    qx_model_insertanim(model, scene, element(value.c_str(), 1).c_str());
    s = qx_model_getskin(model);
    if (!s || qx_skin_getnbanim(s) <= before) continue;
    qx_model_insertgroupanim(model, element(value.c_str(), 2).c_str(), before);
    qx_skin_setanimblend(s, before, std::atoi(element(value.c_str(), 3).c_str()));
    const std::string target = element(value.c_str(), 4);
    if (fullblend || !target.empty()) qx_skin_setanimblendanim(s, before, qx_skin_getnamedanim(s, target.c_str()));
  }
  return true;
}

// The picture of a "bitmap" key in place of the level's bitmap of that
// name; false ends the import.
bool importbitmap(const importing& in, int32_t k) {
  const std::string value = keyvalue(in.field, k);
  const std::string name = element(value.c_str(), 0), file = element(value.c_str(), 1);
  qx_tbitmap* loaded = qx_baseed_safefilename(file.c_str(), kCaller) ? qx_bitmap_loadall(file.c_str()) : nullptr;
  if (!loaded) {
    fail("Error, file not found:", file);
    return false;
  }
  if (qx_tbitmap* old = qx_base_getnamedbitmap(in.level, name.c_str()))
    qx_base_deletebitmap(in.level, qx_base_getbitmapindex(in.level, old));
  qx_base_insertbitmap(in.level, loaded);
  return true;
}

void importall(const importing& in, const std::vector<asset>& list) {
  for (const asset& a : list)
    if (a.what == WORLD && !importworld(in, a.key)) return;
  for (const asset& a : list) {
    if (a.what != MODEL) continue;
    const std::string model = element(keyvalue(in.field, a.key).c_str(), 0);
    if (!qx_base_getnamedmodel(in.level, model.c_str())) continue;
    qx_winbox_printconsol(model.c_str());
    if (!importmodel(in, a.key, true, false)) return;
  }
  for (const asset& a : list) {
    if (a.what != BITMAP) continue;
    const std::string bitmap = element(keyvalue(in.field, a.key).c_str(), 0);
    if (!qx_base_getnamedbitmap(in.level, bitmap.c_str())) continue;
    qx_winbox_printconsol(bitmap.c_str());
    if (!importbitmap(in, a.key)) return;
  }
}

void importone(const importing& in, const asset& a) {
  switch (a.what) {
    case ALL:
      importall(in, assetlist(in));
      break;
    case WBUILDERMODEL:
      if (qx_field_getkeyindex(in.field, "wbuildermodel") >= 0)
        qx_baseed_callbuilder(&qx_tbaseedbuilder::importmodel, qx_field_getnamedkeyvalue(in.field, "wbuildermodel"));
      break;
    case TEXTURES:
      if (qx_field_getkeyindex(in.field, "texturedir") >= 0) {
        const std::string dir = qx_field_getnamedkeyvalue(in.field, "texturedir");
        qx_base_importtexture(in.level, dir.c_str());
        qx_baseed_callbuilder(&qx_tbaseedbuilder::importtexture, dir.c_str());
      }
      break;
    case WORLD:
      importworld(in, a.key);
      break;
    case MODEL: {
      const std::string model = element(keyvalue(in.field, a.key).c_str(), 0);
      if (!qx_base_getnamedmodel(in.level, model.c_str())) qx_base_insertmodel(in.level, model.c_str());
      importmodel(in, a.key, false, true);
      break;
    }
    case BITMAP: {
      const std::string value = keyvalue(in.field, a.key);
      const std::string bitmap = element(value.c_str(), 0);
      if (!qx_base_getnamedbitmap(in.level, bitmap.c_str()))
        qx_base_insertbitmap(in.level, qx_bitmap_create(bitmap.c_str(), 64, 64, 8));
      qx_winbox_printconsol(element(value.c_str(), 1).c_str());
      importbitmap(in, a.key);
      break;
    }
  }
}

// The entry chosen in the "Select asset" dialog, -1 when it was closed.
int32_t choose(const std::vector<asset>& list) {
  qx_winbox_freeselect();
  for (size_t i = 0; i < list.size(); ++i)
    qx_winbox_addselect(static_cast<int32_t>(i), (list[i].text + (list[i].used ? " (*)" : "")).c_str(), 0);
  int32_t value = -1;
  char text[512] = {};
  const int32_t row = qx_winbox_select("Select asset", &value, text, -1, -1, 0);
  qx_winbox_freeselect();
  return row < 0 || value < 0 || value >= static_cast<int32_t>(list.size()) ? -1 : value;
}

}  // namespace

void qx_baseed_projectimportasset(const char* selector) {
  qx_baseed_projectgotoworkingdirectory();
  qx_tbaseedstate* s = qx_baseed_getstate();
  const importing in = {s->base, s->projectfield};
  if (!in.level || !in.field) return;
  placeholders(in);
  const bool interactive = !selector || !selector[0];
  for (;;) {
    const std::vector<asset> list = assetlist(in);
    int32_t chosen = -1;
    if (interactive) {
      chosen = choose(list);
    } else {
      for (size_t i = 0; i < list.size(); ++i)
        if (same(list[i].text, selector)) chosen = static_cast<int32_t>(i);
    }
    if (chosen < 0) return;
    qx_winbox_printconsol("");
    qx_winbox_printconsol("Importing asset...");
    importone(in, list[static_cast<size_t>(chosen)]);
    if (!interactive) return;
  }
}
