// qx_morvatin: the editor mode's project tree, an outline of everything the
// level editor holds, drawn as text rows in the tree window; its sections
// open and close on a click and every row kind has its actions. Drawing and
// clicking walk the same rows in the same order, so a row's index is the
// same for both.
#include <cstring>
#include <initializer_list>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_grapheditor.h"
#include "qx_model.h"
#include "qx_morvatin.h"
#include "qx_morvatinedit.h"
#include "qx_mouse.h"
#include "qx_obj3drec.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_screen.h"
#include "qx_skin.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_unwind.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

constexpr int32_t kRow = 12;         // pixels per row (font 1 is 8 x 12)
constexpr int32_t kItemColour = 0x0210;  // RGB565 of (0, 64, 128)

// The getter only returns the address of a static object, so this reference can be bound whichever
// source file has its statics initialised first.
qx_tmorvatinedit& S = *qx_morvatin_geteditstate();

// ---- The walk ----

struct walker {
  // May be null: emit then calls nothing and the walk only counts its rows.
  qx_tmorvatinrowvisit visit;
  void* user;
  // The index of the next row during the walk, and the number of rows once it has ended.
  int32_t count = 0;
  // One buffer serves all rows and emit overwrites it each time, so a visitor that needs a row
  // after it returns must copy it, as findrow does.
  qx_tmorvatinrow row{};

  // The row's text is the parts joined (511 characters at most).
  void emit(int32_t kind, int32_t section, int32_t index, std::initializer_list<const char*> parts) {
    // The index stored here is the item's place in its own list, which the row actions receive. It
    // differs from count, the row's place in the whole outline, which the visitor gets as a
    // separate argument.
    row.kind = kind;
    row.section = section;
    row.index = index;
    row.text[0] = 0;
    // A null part counts as empty text, so callers can pass names straight from the editor's data
    // without testing them.
    for (const char* p : parts) qx_str_append(row.text, p ? p : "");
    if (visit) visit(user, count, &row);
    ++count;
  }
  // The header row; true when its section is open.
  bool header(int32_t section, const char* indent, const char* label) {
    // The header row is emitted whether the section is open or not; a closed section therefore
    // takes exactly one row, and clicking that row can open it again.
    bool open = S.expand[section] != 0;
    emit(QX_MORVATIN_ROW_HEADER, section, -1, {indent, open ? "- " : "+ ", label});
    return open;
  }
};

const char* orname(const char* name) { return name && name[0] ? name : "No name"; }
const char* bitmapname(const qx_tmaterial3d* m) {
  return m && m->bitmap ? orname(qx_bitmap_getname(m->bitmap)) : "No name";
}
const char* scenename(const qx_tscn3d* scene) { return scene ? orname(scene->name) : "No name"; }
const char* objectname(const qx_tscn3d* scene, int32_t i) {
  // An index outside the scene, or an empty object slot, gives an empty name instead of a bad
  // read. The row is still emitted, so the rows after it keep their places.
  return scene && i >= 0 && i < scene->objectcount && scene->objects[i] ? scene->objects[i]->name : "";
}

// The caller picks the row kind, because the same list has its own kind under Base but is plain
// under World and Scene. The list is not tested for null here; callers test its world or scene
// first.
void materials(walker& w, int32_t section, int32_t kind, int32_t count, const qx_tmaterial3d* list) {
  for (int32_t i = 0; i < count; ++i) w.emit(kind, section, i, {"    ", bitmapname(&list[i])});
}

void sectors(walker& w, int32_t section, const qx_tworld3d* world) {
  for (int32_t i = 0; i < world->sectorcount; ++i)
    w.emit(QX_MORVATIN_ROW_PLAIN, section, i, {"    ", scenename(world->sectors[i].scene)});
}

// Per sector: its scene's name, then one row per portal (or occluder); a
// sector without a scene shows its name alone.
void portals(walker& w, int32_t section, const qx_tworld3d* world, bool occluders) {
  // Sector rows carry the sector's number and the rows under them start again at 0, all with the
  // same kind and section. The index alone therefore does not tell a sector from a portal.
  for (int32_t i = 0; i < world->sectorcount; ++i) {
    const qx_tworld3dsector& s = world->sectors[i];
    w.emit(QX_MORVATIN_ROW_PLAIN, section, i, {"    - ", scenename(s.scene)});
    if (!s.scene) continue;
    if (occluders) {
      int32_t n = s.occluders ? qx_xarray_getnbcell(s.occluders) : 0;
      for (int32_t k = 0; k < n; ++k) {
        char number[32];
        qx_str_inttodec(number, k);
        w.emit(QX_MORVATIN_ROW_PLAIN, section, k, {"      ", "Occluder ", number});
      }
    } else {
      // A portal is shown under the name of the scene object it refers to, which is why a sector
      // without a scene has been skipped above.
      for (int32_t k = 0; k < s.portalcount; ++k)
        w.emit(QX_MORVATIN_ROW_PLAIN, section, k, {"      ", objectname(s.scene, s.portals[k].object)});
    }
  }
}

void sceneobjects(walker& w, int32_t section, const qx_tscn3d* scene, const char* indent) {
  // The scene is tested in the loop condition, so a null scene simply adds no rows; the Object
  // section of Base relies on this for sectors without one.
  for (int32_t k = 0; scene && k < scene->objectcount; ++k)
    w.emit(QX_MORVATIN_ROW_PLAIN, section, k, {indent, objectname(scene, k)});
}

// An operation's answer read as an int.
int32_t asint(void* p) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(p)); }

void project(walker& w) {
  if (w.header(QX_MORVATIN_SECTION_projectbasic, "  ", "Basic")) {
    int32_t n = qx_baseed_getnbbasic();
    for (int32_t i = 0; i < n; ++i) {
      qx_ttexteditor* script = qx_baseed_getindexedbasic(i);
      // A missing script still gets a row with an empty name, so that the row's index stays equal
      // to the script's index in the editor.
      w.emit(QX_MORVATIN_ROW_SCRIPT, QX_MORVATIN_SECTION_projectbasic, i, {"    ",
             script ? qx_winbox_texteditorgetname(script) : ""});
    }
  }
  if (w.header(QX_MORVATIN_SECTION_projectfield, "  ", "Field")) {
    int32_t n = qx_baseed_getnbfield();
    for (int32_t i = 0; i < n; ++i) {
      qx_tfield* f = qx_baseed_getindexedfield(i);
      // The key is looked up first so that a field without it reads "No name"; a key that exists
      // with an empty value shows an empty name.
      const char* name = qx_field_getkeyindex(f, "baseed_field") >= 0 ? qx_field_getnamedkeyvalue(f, "baseed_field")
                                                                      : "No name";
      w.emit(QX_MORVATIN_ROW_PROJECTFIELD, QX_MORVATIN_SECTION_projectfield, i, {"    ", name});
    }
  }
  if (w.header(QX_MORVATIN_SECTION_projectgrapheditor, "  ", "Grapheditor")) {
    int32_t n = qx_morvatin_getnbgraph();
    for (int32_t i = 0; i < n; ++i) {
      qx_tgrapheditor* graph = qx_morvatin_getindexedgraph(i);
      w.emit(QX_MORVATIN_ROW_GRAPH, QX_MORVATIN_SECTION_projectgrapheditor, i, {"    ",
             graph ? qx_grapheditor_getname(graph) : ""});
    }
  }
}

// Accepts a null base. In each condition header() stands to the left of the null tests, so every
// section header is emitted even with no level loaded; with the tests first, the headers would
// vanish along with the data.
void level(walker& w, qx_tbase* base) {
  qx_tworld3d* world = base ? base->world : nullptr;
  if (w.header(QX_MORVATIN_SECTION_basename, "  ", "Name") && base)
    w.emit(QX_MORVATIN_ROW_LEVELNAME, QX_MORVATIN_SECTION_basename, 0, {"    ", base->name});
  if (w.header(QX_MORVATIN_SECTION_basefield, "  ", "Field") && base && base->field) {
    int32_t n = qx_field_getnbkey(base->field);
    for (int32_t i = 0; i < n; ++i)
      w.emit(QX_MORVATIN_ROW_PLAIN, QX_MORVATIN_SECTION_basefield, i, {"    ",
             qx_field_getindexedkeyname(base->field, i), "=", qx_field_getindexedkeyvalue(base->field, i)});
  }
  if (w.header(QX_MORVATIN_SECTION_basematerial, "  ", "Material") && world)
    materials(w, QX_MORVATIN_SECTION_basematerial, QX_MORVATIN_ROW_MATERIAL, world->materialcount, world->materials);
  if (w.header(QX_MORVATIN_SECTION_basesector, "  ", "Sector") && world) sectors(w, QX_MORVATIN_SECTION_basesector, world);
  // Lists the objects of the world's sectors and then those of the models, and the index restarts
  // at 0 for the models. For a model only the scene in slot 0 of its skin is listed.
  if (w.header(QX_MORVATIN_SECTION_baseobject, "  ", "Object") && world) {
    for (int32_t i = 0; i < world->sectorcount; ++i) {
      const qx_tscn3d* scene = world->sectors[i].scene;
      w.emit(QX_MORVATIN_ROW_PLAIN, QX_MORVATIN_SECTION_baseobject, i, {"    - ", scenename(scene)});
      sceneobjects(w, QX_MORVATIN_SECTION_baseobject, scene, "      ");
    }
    for (int32_t i = 0; base && i < base->modelcount; ++i) {
      const qx_tmodel& m = base->models[i];
      w.emit(QX_MORVATIN_ROW_PLAIN, QX_MORVATIN_SECTION_baseobject, i, {"    - ", m.name});
      if (m.skin && m.skin->scene[0]) sceneobjects(w, QX_MORVATIN_SECTION_baseobject, m.skin->scene[0], "      ");
    }
  }
  if (w.header(QX_MORVATIN_SECTION_baseportal, "  ", "Portal") && world)
    portals(w, QX_MORVATIN_SECTION_baseportal, world, false);
  if (w.header(QX_MORVATIN_SECTION_baseoccluder, "  ", "Occluder") && world)
    portals(w, QX_MORVATIN_SECTION_baseoccluder, world, true);
  if (w.header(QX_MORVATIN_SECTION_basemodel, "  ", "Model") && base) {
    for (int32_t i = 0; i < base->modelcount; ++i) {
      const qx_tmodel& m = base->models[i];
      const qx_tskin* skin = m.skin;
      // The highest filled slot decides the number shown: a skin with scene[2] set reads lod=3
      // even if scene[1] is empty, and a model without a skin reads lod=0.
      const char* lod = !skin                ? " (lod=0, anim="
                        : skin->scene[2]     ? " (lod=3, anim="
                        : skin->scene[1]     ? " (lod=2, anim="
                        : skin->scene[0]     ? " (lod=1, anim="
                                             : " (lod=0, anim=";
      char anims[32];
      qx_str_inttodec(anims, skin ? skin->animcount : 0);
      w.emit(QX_MORVATIN_ROW_MODEL, QX_MORVATIN_SECTION_basemodel, i, {"    ", m.name, lod, anims, ")"});
    }
  }
  if (w.header(QX_MORVATIN_SECTION_baseactor, "  ", "Actor") && base) {
    for (int32_t i = 0; i < base->actorcount; ++i) {
      const qx_tactor& a = base->actors[i];
      // An actor whose model index is out of range is still listed, with nothing between its
      // parentheses.
      const char* model = a.modelindex >= 0 && a.modelindex < base->modelcount ? base->models[a.modelindex].name : "";
      w.emit(QX_MORVATIN_ROW_ACTOR, QX_MORVATIN_SECTION_baseactor, i, {"    ", a.name, "(", model, ")"});
    }
  }
  if (w.header(QX_MORVATIN_SECTION_baselight, "  ", "Light") && base)
    for (int32_t i = 0; i < base->lightcount; ++i)
      w.emit(QX_MORVATIN_ROW_LIGHT, QX_MORVATIN_SECTION_baselight, i, {"    ", base->lights[i].name});
  if (w.header(QX_MORVATIN_SECTION_baseshadow, "  ", "Shadow") && base)
    for (int32_t i = 0; i < base->shadowcount; ++i)
      w.emit(QX_MORVATIN_ROW_SHADOW, QX_MORVATIN_SECTION_baseshadow, i, {"    ", base->shadows[i].sectorname, ":",
             base->shadows[i].objectname});
  if (w.header(QX_MORVATIN_SECTION_basebitmap, "  ", "Bitmap") && base)
    for (int32_t i = 0; i < base->bitmapcount; ++i)
      w.emit(QX_MORVATIN_ROW_BITMAP, QX_MORVATIN_SECTION_basebitmap, i, {"    ",
             base->bitmaps[i] && base->bitmaps[i]->bitmap ? qx_bitmap_getname(base->bitmaps[i]->bitmap) : ""});
  if (w.header(QX_MORVATIN_SECTION_baseeventbox, "  ", "Eventbox") && base) {
    int32_t n = qx_base_getnbeventbox(base);
    for (int32_t i = 0; i < n; ++i) {
      qx_teventbox* box = qx_base_getindexedeventbox(base, i);
      w.emit(QX_MORVATIN_ROW_EVENTBOX, QX_MORVATIN_SECTION_baseeventbox, i, {"    ", box ? box->name : ""});
    }
  }
  if (w.header(QX_MORVATIN_SECTION_basepath, "  ", "Path") && base)
    for (int32_t i = 0; i < base->pathcount; ++i)
      w.emit(QX_MORVATIN_ROW_PATH, QX_MORVATIN_SECTION_basepath, i, {"    ", base->paths[i] ? base->paths[i]->name : ""});
  if (w.header(QX_MORVATIN_SECTION_basepathfind, "  ", "Pathfind") && base)
    for (int32_t i = 0; i < base->pathfindcount; ++i)
      w.emit(QX_MORVATIN_ROW_PATHFIND, QX_MORVATIN_SECTION_basepathfind, i, {"    ",
             base->pathfinds[i] ? base->pathfinds[i]->name : ""});
}

void world(walker& w, qx_tworld3d* world) {
  if (w.header(QX_MORVATIN_SECTION_worldname, "  ", "Name") && world)
    w.emit(QX_MORVATIN_ROW_WORLDNAME, QX_MORVATIN_SECTION_worldname, 0, {"    ", world->name});
  if (w.header(QX_MORVATIN_SECTION_worldmaterial, "  ", "Material") && world)
    materials(w, QX_MORVATIN_SECTION_worldmaterial, QX_MORVATIN_ROW_PLAIN, world->materialcount, world->materials);
  if (w.header(QX_MORVATIN_SECTION_worldsector, "  ", "Sector") && world) sectors(w, QX_MORVATIN_SECTION_worldsector, world);
  if (w.header(QX_MORVATIN_SECTION_worldportal, "  ", "Portal") && world)
    portals(w, QX_MORVATIN_SECTION_worldportal, world, false);
  if (w.header(QX_MORVATIN_SECTION_worldoccluder, "  ", "Occluder") && world)
    portals(w, QX_MORVATIN_SECTION_worldoccluder, world, true);
}

void scene(walker& w, qx_tscn3d* scene) {
  if (w.header(QX_MORVATIN_SECTION_scenename, "  ", "Name") && scene)
    w.emit(QX_MORVATIN_ROW_SCENENAME, QX_MORVATIN_SECTION_scenename, 0, {"    ", scene->name});
  if (w.header(QX_MORVATIN_SECTION_scenematerial, "  ", "Material") && scene)
    materials(w, QX_MORVATIN_SECTION_scenematerial, QX_MORVATIN_ROW_PLAIN, scene->materialcount, scene->materials);
  if (w.header(QX_MORVATIN_SECTION_sceneobject, "  ", "Object") && scene)
    sceneobjects(w, QX_MORVATIN_SECTION_sceneobject, scene, "    ");
}

// ---- Drawing and clicking ----

struct box {
  int32_t x0, y0, visible;
};
// Drawing and clicking both take their geometry from here, so the hit test matches what is on the
// screen. S.tree must not be null; both callers test it before.
box treebox() {
  box b{};
  b.x0 = qx_winbox_windowgetrealposxressource(S.tree, "Tree") + 8;
  b.y0 = qx_winbox_windowgetrealposyressource(S.tree, "Tree") + 8;
  // Only whole rows count: a box 200 pixels high gives (200 - 12) / 12 = 15 rows. One lower than
  // the margin would give a negative number, which the next line raises to 0.
  b.visible = (qx_winbox_windowgetsizeyressource(S.tree, "Tree") - 12) / kRow;
  if (b.visible < 0) b.visible = 0;
  return b;
}

// Read from the settings field at each call, so a change made in the options dialog holds from the
// next use. In mode 2 the tree is neither drawn nor clickable.
int32_t viewmode() { return qx_field_getnamedkeyint(qx_sys_getfield(), "morvatin_viewmode", 0); }

void drawrow(void* user, int32_t index, const qx_tmorvatinrow* row) {
  const box& b = *static_cast<const box*>(user);
  // Rows scrolled out of view are skipped here and not in the walk, which has to count them all.
  // With firstrow 10 and 15 visible rows, rows 10 to 24 are drawn, and row 12 lands 24 pixels
  // below y0.
  if (index < S.firstrow || index >= S.firstrow + b.visible) return;
  char text[512];
  qx_morvatin_rowtext(row->text, text);
  qx_winbox_printfont(text, b.x0, b.y0 + (index - S.firstrow) * kRow, 1,
                      row->kind == QX_MORVATIN_ROW_HEADER ? 0 : kItemColour);
}

struct finding {
  int32_t wanted;
  bool found = false;
  qx_tmorvatinrow row{};
};
void findrow(void* user, int32_t index, const qx_tmorvatinrow* row) {
  auto& f = *static_cast<finding*>(user);
  if (index != f.wanted) return;
  f.found = true;
  // Copied because the walk cannot be stopped early: it goes on to the last row and reuses its
  // buffer.
  f.row = *row;
}

}  // namespace

// Rows are produced afresh at each call and are not stored, so an index holds only as long as the
// sections' flags and the editor's data stay the same. The level, world and scene are asked for
// only when their section is open.
int32_t qx_morvatin_walktree(qx_tmorvatinrowvisit visit, void* user) {
  walker w{visit, user};
  if (w.header(QX_MORVATIN_SECTION_project, "", "Project")) project(w);
  if (w.header(QX_MORVATIN_SECTION_base, "", "Base"))
    level(w, static_cast<qx_tbase*>(qx_morvatin_runop(QX_MORVATIN_OP_qx_baseed_getptrbase, nullptr, 0, 0)));
  if (w.header(QX_MORVATIN_SECTION_world, "", "World"))
    world(w, static_cast<qx_tworld3d*>(qx_morvatin_runop(QX_MORVATIN_OP_qx_baseed_getptrworld3d, nullptr, 0, 0)));
  if (w.header(QX_MORVATIN_SECTION_scene, "", "Scene"))
    scene(w, static_cast<qx_tscn3d*>(qx_morvatin_runop(QX_MORVATIN_OP_qx_baseed_getptrscn3d, nullptr, 0, 0)));
  return w.count;
}

// Cuts out the part of the row that the horizontal scroller shows. With hoffset 4 in the narrow
// tree, a text of 30 characters has 26 left and 16 are copied; a text of 4 or fewer comes out
// empty. The output needs room for 33 characters, the wide tree's 32 and the ending zero.
void qx_morvatin_rowtext(const char* text, char* out) {
  const int32_t width = S.wide ? 32 : 16;
  const int32_t size = static_cast<int32_t>(std::strlen(text)), from = S.hoffset < 0 ? 0 : S.hoffset;
  out[0] = 0;
  if (size <= from) return;
  const int32_t n = size - from < width ? size - from : width;
  std::memcpy(out, text + from, static_cast<size_t>(n));
  out[n] = 0;
}

// Any call draws the tree window; only a redraw of exactly 1 also clears the screen and draws the
// level views.
void qx_morvatin_display(int32_t redraw) {
  // In the mode the screen is the mode's: drawn again, it is drawn whole,
  // from a clear screen, so that nothing a tool drew (outside its window,
  // in the rows between the bar and the views) stays behind.
  if (redraw == 1 && S.menu) {
    qx_screen_clear();
    qx_winbox_drawmenu(S.menu);
  }
  if (viewmode() != 2 && S.tree) {
    qx_winbox_windowdisplay(S.tree);
    box b = treebox();
    // The vertical scroller was given the address of this count as its maximum when the window was
    // built, so opening or closing a section changes the scroll range at the next drawing.
    S.rowcount = qx_morvatin_walktree(drawrow, &b);
  }
  if (redraw != 1) return;
  qx_tbase* level = static_cast<qx_tbase*>(qx_morvatin_runop(QX_MORVATIN_OP_qx_baseed_getptrbase, nullptr, 0, 0));
  // The engine, the sound and the display are set up just for this drawing and taken down in
  // reverse order, so each is still there while what was started after it is being closed.
  qx_morvatin_installeng3d(0);
  qx_sound_init();
  qx_baseed_installdisplay(level);
  qx_baseed_display(level);
  qx_baseed_uninstalldisplay(level);
  qx_sound_reset();
  qx_eng3d_uninstall();
}

// Handles the level views first and the tree second, so the cursor still follows the left button
// when the tree is hidden or absent.
void qx_morvatin_treeclick() {
  qx_tbase* level = static_cast<qx_tbase*>(qx_morvatin_runop(QX_MORVATIN_OP_qx_baseed_getptrbase, nullptr, 0, 0));
  if (qx_mouse_getleftbutton() &&
      asint(qx_morvatin_runop(QX_MORVATIN_OP_qx_baseed_updatecursorpos, level, 0, 0)))
    S.redraw = 1;
  if (viewmode() == 2 || !S.tree) return;
  int32_t x = 0, y = 0;
  qx_winbox_windowtestdynamic(S.tree, &x, &y);
  if (qx_winbox_windowtestressource(S.tree, "Zoom")) {
    // The window is rebuilt at the other width by the next pass of the loop.
    S.wide = !S.wide;
    // Once the window is gone S.tree is null and treebox could not be used, hence the return
    // straight after.
    qx_morvatin_closetree();
    return;
  }
  const box b = treebox();
  // A new press only: one the tree window's own system menu took is held.
  const bool left = qx_mouse_getleftbutton() == 1, right = qx_mouse_getrightbutton() == 1;
  if (!left && !right) return;
  const int32_t mx = qx_mouse_getposx(), my = qx_mouse_getposy();
  // The width is that of the text: 32 characters of 8 pixels make 256 in the wide tree, 16 make
  // 128 in the narrow one. Testing the top edge here also keeps the division below from being
  // given a negative number.
  if (mx < b.x0 || mx >= b.x0 + (S.wide ? 256 : 128) || my < b.y0 || my >= b.y0 + kRow * b.visible) return;
  // A press 30 pixels below y0 with firstrow 10 gives 30 / 12 + 10, which is row 12.
  finding f{(my - b.y0) / kRow + S.firstrow};
  qx_morvatin_walktree(findrow, &f);
  // The press was in the box but below the last row of the outline.
  if (!f.found) return;
  if (left) {
    if (f.row.kind == QX_MORVATIN_ROW_HEADER) {
      S.expand[f.row.section] = !S.expand[f.row.section];
      return;
    }
    // A row kind without a left-click action gives null, and the click does nothing. Otherwise the
    // views are redrawn only if the action answers nonzero, unlike the menu below, which redraws
    // after any choice.
    if (const qx_tmorvatinentry* e = qx_morvatin_getrowclick(&f.row))
      if (qx_morvatin_runentry(e, f.row.index)) S.redraw = 1;
    return;
  }
  const qx_tmorvatinmenu* m = qx_morvatin_getrowmenu(&f.row);
  if (!m) return;
  // The owner frees the menu on every way out of the function; the reset further down frees it
  // earlier, before the chosen action runs.
  qx_towned<qx_twinboxmenu, qx_winbox_freemenu> menu(qx_winbox_createmenu());
  for (int32_t i = 0; i < m->count; ++i) qx_winbox_addmenu(menu.get(), "Submenu", m->entries[i].item);
  int32_t chosen = qx_winbox_rollmenu(menu.get(), 0, mx, my);
  menu.reset();
  // The menu's answers count from 1, so answer 1 runs entries[0]. Anything outside 1 to count runs
  // nothing and asks for no redraw.
  if (chosen >= 1 && chosen <= m->count) {
    qx_morvatin_runentry(&m->entries[chosen - 1], f.row.index);
    S.redraw = 1;
  }
}
