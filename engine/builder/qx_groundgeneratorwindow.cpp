// qx_groundgenerator: the editor window and its model dialog. The window
// sets the four pictures (from files or through the image editor), the
// detail textures and the models, generates the terrain into the level
// editor, and loads and saves the whole state. What it holds lives in the
// module's state while it is open and is freed when it closes; a generated
// scene belongs to the level editor.
#include <cstdint>

#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_file.h"
#include "qx_groundgenerator.h"
#include "qx_kesread.h"
#include "qx_keyboard.h"
#include "qx_limnar.h"
#include "qx_scn3d.h"
#include "qx_wbuilderchoose.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

constexpr char kpictures[] = "lmd,lmr,tga,iff,bmp,gif,pcx,*";

qx_tgroundgenerator& state = *qx_groundgenerator_getstate();

// One of the four pictures: its file button, its box and where it is kept.
struct picture {
  const char* button;
  const char* title;
  const char* box;
  qx_tbitmap* qx_tgroundgenerator::*field;
  void (*set)(qx_tbitmap*);
};

const picture kpicture[4] = {
    {"Height bitmap", "Select height bitmap", "Heightbox", &qx_tgroundgenerator::height,
     qx_groundgenerator_setbitmapheight},
    {"Ground bitmap", "Select ground bitmap", "Groundbox", &qx_tgroundgenerator::ground,
     qx_groundgenerator_setbitmapground},
    {"Height ceiling", "Select height ceiling bitmap", "Heightceilingbox", &qx_tgroundgenerator::heightceiling,
     qx_groundgenerator_setbitmapheightceiling},
    {"Ground ceiling", "Select ground ceiling bitmap", "Groundceilingbox", &qx_tgroundgenerator::groundceiling,
     qx_groundgenerator_setbitmapgroundceiling},
};

// The file chosen through the selector, empty when cancelled.
bool choosefile(const char* title, const char* types, char* path) {
  path[0] = 0;
  qx_winbox_fileselect(title, types, path, -1, -1);
  return path[0] != 0;
}

// The picture field set to the given one (none empties it). The setters
// keep nothing of a ground picture while there is no height picture: one
// they did not take is freed.
void replacepicture(const picture& p, qx_tbitmap* bitmap) {
  state.*p.field = nullptr;
  p.set(bitmap);
  if (bitmap && state.*p.field != bitmap) qx_bitmap_free(bitmap);
}

// A picture file, told when it cannot be read.
qx_tbitmap* readpicture(const char* path) {
  qx_tbitmap* b = qx_bitmap_loadall(path);
  if (!b) qx_winbox_pictureerror(path);
  return b;
}

// A picture file: one that exists and loads replaces the picture, none
// empties it; one that exists but does not load changes nothing (and says
// why).
void loadpicture(const picture& p) {
  char path[512];
  const bool exists = choosefile(p.title, kpictures, path) && qx_file_getsize(path) > 0;
  qx_tbitmap* loaded = exists ? readpicture(path) : nullptr;
  if (exists && !loaded) return;
  qx_bitmap_free(state.*p.field);
  replacepicture(p, loaded);
}

// The image editor on the picture; it may free the one it was given, so
// the field takes what it returns.
void editpicture(const picture& p) { replacepicture(p, qx_limnar_main(state.*p.field)); }

qx_tbitmap* loadedfile(const char* title, const char* types) {
  char path[512];
  if (!choosefile(title, types, path) || qx_file_getsize(path) <= 0) return nullptr;
  return readpicture(path);
}

qx_tscn3d* loadedscene() {
  char path[512];
  if (!choosefile("Select model", "scn", path)) return nullptr;
  return QX_KES_READSAID(qx_scn3d_load, path);
}

int32_t choosetexture(const char* title) {
  return qx_wbuilder_choose(title, state.nbtexture, [](int32_t i) { return qx_bitmap_getname(state.textures[i]); });
}

int32_t choosemodel(const char* title) {
  return qx_wbuilder_choose(title, state.nbmodel, [](int32_t i) {
    qx_tscn3d* s = state.models[i].scene;
    return s ? qx_scn3d_getname(s) : "";
  });
}

// Generate needs the height picture; without one it says so.
void generate() {
  if (!state.height) {
    qx_winbox_request("There is no height bitmap to generate the ground from: choose one with Height bitmap first.",
                      -1, -1);
    return;
  }
  qx_scn3d_free(qx_baseed_getptrscn3d());
  qx_baseed_setptrscn3d(qx_groundgenerator_generatescn3d());
}

void saveorload(bool save) {
  char path[512];
  if (!choosefile(save ? "Save ground generator" : "Load ground generator", "gnd", path)) return;
  if (save) qx_groundgenerator_save(path);
  else qx_groundgenerator_scriptload(path);
}

bool tested(qx_twbwindow* w, const char* name) { return qx_winbox_windowtestressource(w, name) != 0; }

void actions(qx_twbwindow* w) {
  for (const picture& p : kpicture)
    if (tested(w, p.button)) loadpicture(p);
  for (const picture& p : kpicture)
    if (tested(w, p.box)) editpicture(p);
  if (tested(w, "Insert texture"))
    if (qx_tbitmap* b = loadedfile("Select texture", kpictures)) qx_groundgenerator_inserttexture(b);
  if (tested(w, "Delete texture")) {
    const int32_t k = choosetexture("Select texture to delete");
    if (k >= 0) qx_groundgenerator_deletetexture(k);
  }
  if (tested(w, "Edit texture")) {
    const int32_t k = choosetexture("Select texture to edit");
    if (k >= 0) qx_groundgenerator_settexture(k, qx_limnar_main(qx_groundgenerator_gettexture(k)));
  }
  if (tested(w, "Insert model"))
    if (qx_tscn3d* s = loadedscene()) {
      qx_groundgenerator_insertmodel();
      qx_groundgenerator_setmodelscn3d(qx_groundgenerator_getnbmodel() - 1, s);
    }
  if (tested(w, "Delete model")) {
    const int32_t k = choosemodel("Select model to delete");
    if (k >= 0) qx_groundgenerator_deletemodel(k);
  }
  if (tested(w, "Edit model")) {
    const int32_t k = choosemodel("Select model to edit");
    if (k >= 0) qx_groundgenerator_editmodel(k);
  }
  if (tested(w, "Generate")) generate();
  if (tested(w, "Load")) saveorload(false);
  if (tested(w, "Save")) saveorload(true);
}

// Each picture as a 64 x 64 thumbnail two pixels inside its box.
void thumbnails(qx_twbwindow* w) {
  for (const picture& p : kpicture) {
    const qx_twbressource* g = qx_winbox_windowgetressource(w, p.box);
    qx_tbitmap* copy = g ? qx_bitmap_copy(state.*p.field) : nullptr;
    if (!copy) continue;
    qx_bitmap_convert(copy, 16);
    qx_bitmap_changesize(copy, 64, 64);
    qx_winbox_windowdrawbitmap(w, g->x + 2, g->y + 2, copy, 0, 255, 255, 255, 255);
    qx_bitmap_free(copy);
  }
}

qx_twbwindow* makewindow(const char* title, int32_t width, int32_t height) {
  qx_tbitmap* content = qx_winbox_windowcreatebitmap(title, width, height, 0, qx_winbox_getcolor1(),
                                                     qx_winbox_getcolor2(), qx_winbox_getcolor3());
  qx_twbwindow* w = qx_winbox_windowcreate(title, content, nullptr, 0, -1, -1);
  if (!w) qx_bitmap_free(content);
  return w;
}

void button(qx_twbwindow* w, const char* name, const char* text, int32_t x, int32_t y) {
  qx_winbox_windowcreatebuttonressource(w, name, text, nullptr, x, y, 0, 0, 0);
}

// Units every gadget sits lower than a window without the "Name" box's
// title would need (and the window is taller): the title shows above the
// pictures, not over the first of them.
constexpr int32_t kNameTitle = 5;

void addgadgets(qx_twbwindow* w) {
  button(w, "Height bitmap", "Height bitmap ", 4, 42 + kNameTitle);
  button(w, "Ground bitmap", "Ground bitmap ", 4, 55 + kNameTitle);
  button(w, "Insert texture", "Insert texture", 1, 77 + kNameTitle);
  qx_winbox_windowcreateblackboxressource(w, "Heightbox", "", 4, 5 + kNameTitle, 32, 32, 0);
  qx_winbox_windowcreateblackboxressource(w, "Groundbox", "", 41, 5 + kNameTitle, 32, 32, 0);
  button(w, "Insert model", "Insert model", 102, 77 + kNameTitle);
  button(w, "Delete model", "Delete model", 102, 90 + kNameTitle);
  button(w, "Edit model", " Edit model ", 102, 103 + kNameTitle);
  qx_winbox_windowcreategroupboxressource(w, "Name", "Name", 1, 2, 151, 64 + kNameTitle, 0);
  button(w, "Delete texture", "Delete texture", 1, 90 + kNameTitle);
  button(w, "Edit texture", " Edit texture ", 1, 103 + kNameTitle);
  button(w, "Generate", "Generate", 1, 137 + kNameTitle);
  button(w, "Load", "Load", 110, 137 + kNameTitle);
  button(w, "Save", "Save", 134, 137 + kNameTitle);
  qx_winbox_windowcreatelineressource(w, "Line2", "", 1, 131 + kNameTitle, 155, 0);
  qx_winbox_windowcreatelineressource(w, "Line1", "", 1, 71 + kNameTitle, 155, 0);
  qx_winbox_windowcreateblackboxressource(w, "Heightceilingbox", "", 79, 5 + kNameTitle, 32, 32, 0);
  qx_winbox_windowcreateblackboxressource(w, "Groundceilingbox", "", 117, 5 + kNameTitle, 32, 32, 0);
  button(w, "Height ceiling", "Height ceiling", 91, 42 + kNameTitle);
  button(w, "Ground ceiling", "Ground ceiling", 91, 55 + kNameTitle);
  qx_winbox_windowcreatelineressource(w, "Line3", "", 1, 116 + kNameTitle, 155, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Lightning", "Lightning", 1, 121 + kNameTitle, 0, 1, &state.lights, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Occluder", "Occluder", 113, 121 + kNameTitle, 0, 1, &state.occluders, 0);
}

// The close box lets go of everything the window holds: asked first when
// it holds something.
bool leaving() {
  const bool holding = state.height || state.ground || state.heightceiling || state.groundceiling ||
                       state.nbtexture > 0 || state.nbmodel > 0;
  // Unanswered for want of input, the question leaves as well.
  return !holding ||
         qx_winbox_request("Close the ground generator? Its pictures, textures and models are dropped: Save keeps "
                           "them in a .gnd file first.",
                           -1, -1) == 0 ||
         !qx_driver_isinputpossible();
}

}  // namespace

void qx_groundgenerator_launch() {
  qx_twbwindow* w = makewindow("Groundgenerator", 156, 149 + kNameTitle);
  if (!w) return;
  addgadgets(w);
  state.lights = state.occluders = 1;
  for (;;) {
    qx_keyboard_inkey();
    // A save or load of a button that failed is shown with its file and why.
    const int32_t mark = qx_file_getnotwritten()->count, readmark = qx_file_getnotread()->count;
    actions(w);
    qx_winbox_notwritten(mark);
    qx_winbox_notread(readmark);
    qx_winbox_windowdisplay(w);
    thumbnails(w);
    int32_t x = 0, y = 0;
    const int32_t event = qx_winbox_windowtest(w, &x, &y);
    // The test drew the window again over the pictures after a click on a
    // gadget: they are shown back before the actions, so that the dialog a
    // button opens stands over the whole tool.
    thumbnails(w);
    if (event == -1 && leaving()) break;
  }
  qx_winbox_windowkill(w);
  qx_groundgenerator_free();
}

void qx_groundgenerator_editmodel(int32_t index) {
  if (index < 0 || index >= qx_groundgenerator_getnbmodel()) return;
  int32_t nbinstance = qx_groundgenerator_getnbmodelinstance(index);
  int32_t anglemax = qx_groundgenerator_getmodelanglemax(index);
  int32_t flag = qx_groundgenerator_getmodelflag(index);
  int32_t anglestep = qx_groundgenerator_getmodelanglestep(index);
  qx_twbwindow* w = makewindow("Model property", 165, 52);
  if (!w) return;
  button(w, "Load model", "Load model", 1, 2);
  qx_winbox_windowcreateintinputressource(w, "Nb instance", "Nb instance", 76, 3, 5, 1, 65535, &nbinstance, 0);
  qx_winbox_windowcreateintinputressource(w, "Anglemax", "Anglemax", 1, 15, 5, 0, 2048, &anglemax, 0);
  qx_winbox_windowcreateintinputressource(w, "Anglestep", "Anglestep", 1, 27, 5, 0, 8191, &anglestep, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Perpendicular angle", "Perpendicular angle", 76, 15,
                                          QX_GROUNDMODEL_PERPENDICULAR, 0, &flag, 0);
  button(w, "Close", "Close", 138, 39);
  qx_winbox_windowcreatecheckboxressource(w, "No overap", "No overlap", 76, 27, QX_GROUNDMODEL_NOOVERLAP, 0, &flag,
                                          0);
  for (;;) {
    qx_keyboard_inkey();
    // The scene replaced is the model's own: it is freed, not lost.
    if (tested(w, "Load model"))
      if (qx_tscn3d* s = loadedscene()) {
        qx_scn3d_free(qx_groundgenerator_getmodelscn3d(index));
        qx_groundgenerator_setmodelscn3d(index, s);
      }
    if (tested(w, "Close")) break;
    qx_winbox_windowdisplay(w);
    int32_t x = 0, y = 0;
    if (qx_winbox_windowtest(w, &x, &y) == -1) break;
  }
  qx_groundgenerator_setnbmodelinstance(index, nbinstance);
  qx_groundgenerator_setmodelanglemax(index, anglemax);
  qx_groundgenerator_setmodelanglestep(index, anglestep);
  qx_groundgenerator_setmodelflag(index, flag);
  qx_winbox_windowkill(w);
}
