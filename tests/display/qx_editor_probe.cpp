// The level editor probe: a fixture level saved and loaded back, one frame
// of the editor's view in view mode 0 (its words written to FILE), then the
// move loop until Escape; prints the level camera's angles. Then the actor
// dialog on actor 0 until its window is closed: the places of its "Posx"
// input and of its close box are printed first ("dialog X Y CX CY"), and
// actor 0's x at the end ("actorx X").
// Frames take 20 ms whatever the clock says. On the headless back end the
// input comes from a recording (QX_INPUT_REPLAY); in a window the probe
// keeps drawing the view frame until the file FILE.go exists (or a
// minute), for qx_editor_window.py to compare a screenshot with the
// headless frame, and then runs the move loop on xdotool's input.
//
//   qx_editor_probe FILE
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "qx_base.h"
#include "qx_bitmap.h"
#include "qx_filevirtual.h"
#include "qx_kes.h"
#include "qx_baseed.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_eventbox.h"
#include "qx_actor.h"
#include "qx_field.h"
#include "qx_fileimage.h"
#include "qx_filememory.h"
#include "qx_winboxgui.h"
#include "qx_model.h"
#include "qx_morvatin.h"
#include "qx_mouse.h"
#include "qx_scn3d.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_winbox.h"

namespace {

constexpr int32_t kW = 1024, kH = 768;

qx_tfield* editoroptions() {
  qx_tfield* f = qx_field_new();
  for (const char* key : {"baseeditor_displaygrid", "baseeditor_displaypath", "baseeditor_displaypathfind",
                          "baseeditor_displayeventbox", "baseeditor_displaylight", "baseeditor_displaycollision",
                          "baseeditor_edgedface", "baseeditor_fastrendering"})
    qx_field_insertkey(f, key, "1", "");
  qx_field_insertkey(f, "baseeditor_animateactor", "0", "");
  qx_field_insertkey(f, "morvatin_viewmode", "0", "");
  qx_field_insertkey(f, "morvatin_pack", "0", "");
  qx_field_insertkey(f, "render_farclipping", "32767", "");
  qx_field_insertkey(f, "render_fov", "2048", "");
  qx_field_insertkey(f, "render_facebuffer", "40000", "");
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qx_editor_probe FILE\n");
    return 2;
  }
  // Starting makes the program's folder current; the probe's files stay in
  // the folder it was started in.
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return 1;
  qx_twindowparams start = {nullptr, nullptr, "", 1, "qx_editor_probe"};
  void* host = qx_driver_start(-1, "", 32 << 20, nullptr, nullptr, nullptr, nullptr, &start);
  if (chdir(cwd) != 0) return 1;
  qx_driver_setexternplugin(host);
  qx_sys_install();
  qx_sys_setdebugmode(0);
  qx_sys_forcetimer(20.0f);
  qx_screen_install();
  qx_screen_setmode(kW, kH, 16, -1, "");
  qx_mouse_install();
  qx_mouse_resetclipping();
  qx_winbox_consolinstall();
  qx_kes_install();
  qx_filevirtual_install();
  qx_bitmap_install();
  qx_tfield* options = editoroptions();
  qx_sys_setfield(options);
  qx_baseed_install();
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
  if (FILE* f = std::fopen(argv[1], "wb")) {
    result = std::fwrite(qx_screen_getbuffer(), 2, kW * kH, f) == static_cast<size_t>(kW * kH) ? 0 : 1;
    std::fclose(f);
  }
  qx_eng3d_flush();
  qx_eng3d_clearscreen();
  std::printf("backend %s\nready\n", qx_driver_getbackendname());
  std::fflush(stdout);
  if (std::strcmp(qx_driver_getbackendname(), "headless") != 0) {
    const std::string go = std::string(argv[1]) + ".go";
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
  qx_filememory_directinstall("morvatin_filebuffer.dat", qx_fileimage_getbuffer(), qx_fileimage_getsize());
  qx_tfilevirtual* image = qx_filevirtual_insert("morvatin_filebuffer.dat", 0);
  const int32_t toolkit = qx_winbox_install();
  qx_filevirtual_delete(image);
  qx_filememory_uninstall("morvatin_filebuffer.dat");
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
  qx_winbox_uninstall();
  qx_baseed_setptrbase(nullptr);
  qx_baseed_closebase(level);
  qx_baseed_uninstall();
  qx_sys_setfield(nullptr);
  qx_field_free(options);
  qx_screen_uninstall();
  qx_driver_stop(host, 0);
  return result;
}
