// The level editor probe.
//
//   qx_editor_probe FILE
//
// A fixture level saved and loaded back, one frame of the editor's view in
// view mode 0 (its words written to FILE), then the move loop until
// Escape; prints the level camera's angles. Then the actor dialog on actor
// 0 until its window is closed: the places of its "Posx" input and of its
// close box are printed first ("dialog X Y CX CY"), and actor 0's x at the
// end ("actorx X"). On the headless back end the input comes from a
// recording (QX_INPUT_REPLAY); in a window the probe keeps drawing the
// view frame until the file FILE.go exists (or a minute), for
// qx_editor_window.py to compare a screenshot with the headless frame, and
// then runs the move loop on xdotool's input.
//
//   qx_editor_probe texture OUT
//   qx_editor_probe scripts OUT
//
// The texture editor on a level whose world has three textures (printing
// the console's statistic lines, "stat <line>", when it is left), or the
// project's script chooser on three scripts, the first marked for
// recompiling (printing "chosen <index>"). Each first prints the screen
// places its walk clicks ("place <name> x y"); headless without a
// recording it ends there. Headless, the frames presented at the polls
// listed in QX_PROBE_POLLS are written as OUT/poll-<n>.raw.
//
// Frames take 20 ms whatever the clock says.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "qx_actor.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_eng3d.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_kes.h"
#include "qx_material3d.h"
#include "qx_model.h"
#include "qx_morvatin.h"
#include "qx_probe_toolkit.h"
#include "qx_scn3d.h"
#include "qx_winbox.h"
#include "qx_world3d.h"

namespace {

constexpr int32_t kW = QX_PROBE_W, kH = QX_PROBE_H;

qx_tfield* editoroptions() {
  qx_tfield* f = qx_probe_renderoptions();
  for (const char* key : {"baseeditor_displaygrid", "baseeditor_displaypath", "baseeditor_displaypathfind",
                          "baseeditor_displayeventbox", "baseeditor_displaylight", "baseeditor_displaycollision",
                          "baseeditor_edgedface", "baseeditor_fastrendering"})
    qx_field_insertkey(f, key, "1", "");
  qx_field_insertkey(f, "baseeditor_animateactor", "0", "");
  return f;
}

// A level with a model, two actors and two event boxes, through its file.
qx_tbase* fixture() {
  qx_tbase* made = qx_baseed_newbase(nullptr);
  qx_base_insertmodel(made, "crate");
  qx_tscn3d* box = qx_scn3d_new();
  qx_scn3d_createbox(box, "body", 0, -40, 0, 40, 40, 40, 0, 2, 255, 200, 120, 60);
  qx_model_insertskin(made, qx_base_getindexedmodel(made, 0), box);
  qx_base_insertactor(made, "left", 0, -300, 0, -200, 0, 0, 0);
  qx_base_insertactor(made, "right", 0, 300, 0, -400, 0, 1024, 0);
  for (int32_t id : {0, 3}) {
    qx_teventbox* e = qx_eventbox_new();
    qx_eventbox_setname(e, id ? "door" : "trigger");
    qx_eventbox_setfirstpos(e, id ? 500.0f : -500.0f, -60, 0);
    qx_eventbox_setpos(e, id ? 500.0f : -500.0f, -60, 0);
    qx_eventbox_setcollisionid(e, id);
    qx_base_inserteventbox(made, e);
  }
  const int32_t saved = qx_base_save(made, "fixture.bse");
  qx_baseed_closebase(made);
  return saved == 0 ? qx_base_load("fixture.bse") : nullptr;
}

void frame(qx_tbase* level) {
  qx_baseed_display(level);
  qx_eng3d_flush();
  qx_eng3d_clearscreen();
}

// The view frame, the move loop and the actor dialog.
int levelview(const char* file) {
  qx_tbase* level = fixture();
  if (!level) {
    std::fprintf(stderr, "qx_editor_probe: the level did not go through its file\n");
    return 1;
  }
  qx_baseed_setptrbase(level);
  qx_tbaseedstate* s = qx_baseed_getstate();
  s->camerapos[0] = 0, s->camerapos[1] = -600.0f, s->camerapos[2] = 1500.0f;
  s->cameraang[0] = -400;

  // The view frame: written, presented.
  qx_morvatin_installeng3d(0);
  qx_baseed_installdisplay(level);
  qx_baseed_display(level);
  int result = 1;
  if (FILE* f = std::fopen(file, "wb")) {
    result = std::fwrite(qx_screen_getbuffer(), 2, kW * kH, f) == static_cast<size_t>(kW * kH) ? 0 : 1;
    std::fclose(f);
  }
  qx_eng3d_flush();
  qx_eng3d_clearscreen();
  std::printf("backend %s\nready\n", qx_driver_getbackendname());
  std::fflush(stdout);
  if (std::strcmp(qx_driver_getbackendname(), "headless") != 0) {
    const std::string go = std::string(file) + ".go";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (access(go.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < end) frame(level);
  }
  // Ten frames more: the pointer is placed and the loop starts without a
  // mouse move pending.
  for (int32_t k = 0; k < 10; ++k) frame(level);
  qx_baseed_uninstalldisplay(level);
  qx_eng3d_uninstall();

  std::printf("pointer %d %d\n", qx_mouse_getposx(), qx_mouse_getposy());
  // Headless, only a recording can end the loop: without one it is left out.
  if (std::strcmp(qx_driver_getbackendname(), "headless") != 0 || qx_driver_isreplaying()) qx_baseed_move(level);
  int32_t ax = 0, ay = 0, az = 0;
  qx_base_getcameraang(level, &ax, &ay, &az);
  std::printf("angles %d %d %d\n", ax, ay, az);

  // The toolkit from the file image, for the dialog.
  const int32_t toolkit = qx_probe_toolkit();
  // The dialog's window is centred: its content corner below the title
  // bar, right of the border; a gadget's place is two pixels a unit.
  const int32_t th = qx_bitmap_getsizey(qx_winbox_getskin(QX_WB_SKIN_WINBUTTON));
  const int32_t border = qx_bitmap_getsizex(qx_winbox_getskin(QX_WB_SKIN_BORDERLEFT));
  const int32_t width = 2 * 300 + 2, height = 2 * 94 + 2;
  const int32_t x = (kW - width) >> 1, y = (kH - height - th) >> 1;
  std::printf("dialog %d %d %d %d\n", x + border + 2 * 2 + 4, y + th + 2 * 43 + 4, x + width + 2 * border - 2, y + 2);
  std::fflush(stdout);
  if (toolkit == 0 && (std::strcmp(qx_driver_getbackendname(), "headless") != 0 || qx_driver_isreplaying()))
    qx_baseed_actorproperty(level, 0);
  float px = 0, py = 0, pz = 0;
  qx_actor_getfirstpos(qx_base_getindexedactor(level, 0), &px, &py, &pz);
  std::printf("actorx %g\n", static_cast<double>(px));
  qx_baseed_setptrbase(nullptr);
  qx_baseed_closebase(level);
  return result;
}

// A centred window of the content size in pixels, as the toolkit places
// it: the content's corner and the close box.
struct windowplace {
  int32_t cx, cy, closex, closey;
};
windowplace centred(int32_t width, int32_t height) {
  const int32_t th = qx_bitmap_getsizey(qx_winbox_getskin(QX_WB_SKIN_WINBUTTON));
  const int32_t border = qx_bitmap_getsizex(qx_winbox_getskin(QX_WB_SKIN_BORDERLEFT));
  const int32_t x = (kW - width) >> 1, y = (kH - height - th) >> 1;
  return {x + border, y + th, x + width + 2 * border - 2, y + 2};
}

void placed(const char* name, int32_t x, int32_t y) { std::printf("place %s %d %d\n", name, x, y); }

bool headless() { return std::strcmp(qx_driver_getbackendname(), "headless") == 0; }

void countpoll(void*) { qx_probe_countpoll(); }

// Three textures of 64 x 64, each a gradient of its own colour, as the
// world of a level (a box on each).
qx_tbase* texturelevel() {
  qx_tbase* level = qx_baseed_newbase(nullptr);
  qx_tscn3d* scene = qx_scn3d_new();
  const char* const names[3] = {"tex/stone.lmd", "tex/brick_and_mortar_wall.lmd", "tex/cloth.lmd"};
  for (int32_t i = 0; i < 3; ++i) {
    qx_tbitmap* b = qx_bitmap_create(names[i], 64, 64, 24);
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x)
        qx_bitmap_drawpixel(b, x, y, 255, 60 + 90 * i, 3 * x, 3 * y, 0, 255, 255, 255, 255);
    const int32_t slot = qx_scn3d_insertmaterial3d(scene, b);
    qx_scn3d_createbox(scene, names[i], 100.0f * static_cast<float>(i), 0, 0, 10, 10, 10, slot, 12, 255, 255, 255, 255);
  }
  qx_base_insertworld3d(level, qx_world3d_build("textures", scene));
  return level;
}

// The texture editor: "Text1" clicked (its material dialog closed by its
// close box), then File -> "Statistic" (the console closed by its close
// box), then File -> "Exit".
int32_t textures(qx_tbase* level) {
  const windowplace editor = centred(2 * 289 + 2, 2 * 174 + 20);
  const int32_t cw = qx_winbox_getfontsizex(2), ch = qx_winbox_getfontsizey(2);
  placed("Text1", editor.cx + 2 * 71 + 64, editor.cy + 2 * 10 + 64);
  // The File title's slot on the menu strip, and its list below the strip.
  const int32_t titlex = editor.cx + 5, listy = editor.cy + ch + 4;
  placed("File", titlex + 7 * cw / 2, editor.cy + ch / 2);
  placed("Statistic", titlex + 10 + 7 * cw, listy + 10 + 2 * ch + ch / 2);
  placed("Exit", titlex + 10 + 7 * cw, listy + 10 + 4 * ch + ch / 2);
  const windowplace material = centred(2 * 200 + 2, 2 * 77 + 2), consol = centred(2 * 298 + 2, 2 * 195 + 2);
  placed("Material close", material.closex, material.closey);
  placed("Console close", consol.closex, consol.closey);
  std::fflush(stdout);
  if (headless() && !qx_driver_isreplaying()) return 0;
  // The console shows what the statistic printed, not what the start-up of
  // one back end or the other did.
  qx_winbox_consolclear();
  qx_baseed_textureeditor(level);
  char line[128];
  for (int32_t i = 0; i < qx_winbox_getconsolnbline(); ++i) {
    int32_t colour = 0;
    qx_winbox_getconsolline(i, line, &colour);
    if (std::strncmp(line, "Number of textures", 18) == 0 || std::strncmp(line, "Texture size", 12) == 0)
      std::printf("stat %s\n", line);
  }
  return 0;
}

// The script chooser on three scripts, the first marked for recompiling:
// one click on the second arms it, the next chooses it.
int32_t scripts() {
  const char* const names[3] = {"basic/ammo.kes", "basic/init.kes", "basic/level1.kes"};
  for (const char* name : names) {
    qx_baseed_insertbasic();
    qx_winbox_texteditorsetname(qx_baseed_getindexedbasic(qx_baseed_getnbbasic() - 1), name);
  }
  qx_baseed_basicsetflagrecompile(0);
  // The selector's list box at (2, 8) units, rows of 12 pixels 3 inside it.
  const windowplace selector = centred(2 * 319 + 2, 2 * 205 + 2);
  placed("Second", selector.cx + 2 * 2 + 3 + 60, selector.cy + 2 * 8 + 3 + 12 + 6);
  std::fflush(stdout);
  if (!headless() || qx_driver_isreplaying())
    std::printf("chosen %d\n", qx_baseed_basicchoose("Select basic to edit"));
  qx_baseed_freeproject();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view part = argc == 3 ? argv[1] : "";
  if (argc != 2 && !(argc == 3 && (part == "texture" || part == "scripts"))) {
    std::fprintf(stderr, "usage: qx_editor_probe FILE | texture OUT | scripts OUT\n");
    return 2;
  }
  // Starting makes the program's folder current; the probe's files stay in
  // the folder it was started in.
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return 1;
  qx_probe_start("qx_editor_probe");
  if (chdir(cwd) != 0) return 1;
  qx_sys_forcetimer(20.0f);
  qx_mouse_resetclipping();
  qx_winbox_consolinstall();
  qx_kes_install();
  qx_tfield* options = editoroptions();
  qx_sys_setfield(options);
  qx_baseed_install();
  int result = 1;
  if (!part.empty()) {
    // The world is built before the toolkit is there to show its progress
    // (and take polls the walk counts).
    qx_tbase* level = part == "texture" ? texturelevel() : nullptr;
    if (qx_probe_toolkit() == 0) {
      qx_probe_readpolls(argv[2]);
      if (headless()) qx_lowdriver_headless_setpollobserver(countpoll, nullptr);
      result = level ? textures(level) : scripts();
      qx_lowdriver_headless_setpollobserver(nullptr, nullptr);
    }
    if (level) qx_baseed_closebase(level);
  } else {
    result = levelview(argv[1]);
  }
  qx_baseed_uninstall();
  qx_sys_setfield(nullptr);
  qx_field_free(options);
  qx_probe_stop();
  return result;
}
