// What the toolkit window probes share: the engine started at 1024 x 768
// with the toolkit read from the file image, the dialogs a plug-in would
// answer (the file selector with a fixed path, every question with Ok), the
// headless frames of chosen polls written for the window scripts, and the
// end in the reverse order.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_field.h"
#include "qx_fileimage.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_keyboard.h"
#include "qx_lowdriver_headless.h"
#include "qx_morvatin.h"
#include "qx_mouse.h"
#include "qx_plugin.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winboxgui.h"

constexpr int32_t QX_PROBE_W = 1024, QX_PROBE_H = 768;

// What the engine's install registers first (the probes use modules
// without installing the engine), the driver (its window titled as given,
// else after the program), the system, a 1024 x 768 x 16 screen, mouse,
// keyboard, files and bitmaps.
inline void qx_probe_start(const char* title = nullptr) {
  qx_morvatin_register();
  qx_twindowparams params = {nullptr, nullptr, "", 1, title};
  void* host = qx_driver_start(title ? -1 : 0, "", 64 << 20, nullptr, nullptr, nullptr, nullptr,
                               title ? &params : nullptr);
  qx_driver_setexternplugin(host);
  qx_sys_install();
  qx_sys_setdebugmode(0);
  qx_screen_install();
  qx_mouse_install();
  qx_keyboard_install();
  qx_screen_setmode(QX_PROBE_W, QX_PROBE_H, 16, -1, "");
  qx_filevirtual_install();
  qx_bitmap_install();
}

// The engine's settings the level editor's view draws with: view mode 0,
// no packing, the far plane at its most, the default field of view and a
// face buffer for the fixtures; the caller frees the field.
inline qx_tfield* qx_probe_renderoptions() {
  qx_tfield* f = qx_field_new();
  qx_field_insertkey(f, "morvatin_viewmode", "0", "");
  qx_field_insertkey(f, "morvatin_pack", "0", "");
  qx_field_insertkey(f, "render_farclipping", "32767", "");
  qx_field_insertkey(f, "render_fov", "2048", "");
  qx_field_insertkey(f, "render_facebuffer", "40000", "");
  return f;
}

// The toolkit installed from the file image the program carries: 0 when it
// installed.
inline int32_t qx_probe_toolkit() {
  qx_filememory_directinstall("morvatin_filebuffer.dat", qx_fileimage_getbuffer(), qx_fileimage_getsize());
  qx_tfilevirtual* image = qx_filevirtual_insert("morvatin_filebuffer.dat", 0);
  const int32_t installed = qx_winbox_install();
  qx_filevirtual_delete(image);
  qx_filememory_uninstall("morvatin_filebuffer.dat");
  return installed;
}

inline void qx_probe_stop() {
  qx_winbox_uninstall();
  qx_filevirtual_uninstall();
  qx_keyboard_uninstall();
  qx_mouse_uninstall();
  qx_screen_uninstall();
  qx_driver_stop(qx_driver_getexternplugin(), 0);
}

// The file selector answered with the path and every question with Ok, as
// a plug-in answers them (the path must outlive the dialogs).
inline std::string& qx_probe_answerpath() {
  static std::string path;
  return path;
}
inline void qx_probe_answerdialogs(const std::string& path) {
  qx_probe_answerpath() = path;
  struct answers {
    static int32_t fileselect() {
      qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), qx_probe_answerpath().c_str());
      return 0;
    }
    static int32_t request() { return 0; }
  };
  qx_plugin_callbackinsert("qx_winbox_fileselectcb", reinterpret_cast<void (*)()>(&answers::fileselect));
  qx_plugin_callbackinsert("qx_winbox_requestcb", reinterpret_cast<void (*)()>(&answers::request));
}

// The polls whose frames the window script asked for (QX_PROBE_POLLS,
// "n,n,..."), and the folder they go to.
struct qx_probe_polldump {
  std::string folder;
  std::set<int32_t> polls;
  int32_t count = 0;
};
inline qx_probe_polldump& qx_probe_polls() {
  static qx_probe_polldump dump;
  return dump;
}
inline void qx_probe_readpolls(const std::string& folder) {
  qx_probe_polldump& d = qx_probe_polls();
  d.folder = folder;
  d.polls.clear();
  d.count = 0;
  if (const char* list = std::getenv("QX_PROBE_POLLS"))
    for (const char* p = list; *p;) {
      d.polls.insert(std::atoi(p));
      while (*p && *p != ',') ++p;
      if (*p) ++p;
    }
}
// Counts one poll; when it is one asked for, the headless frame last
// presented goes to <folder>/poll-<n>.raw as RGB565 words, row by row.
inline void qx_probe_countpoll() {
  qx_probe_polldump& d = qx_probe_polls();
  if (!d.polls.count(++d.count)) return;
  const qx_tlowdriversurface* surface = qx_lowdriver_headless_getsurface();
  if (!surface || surface->bitpixel != 16) return;
  const std::string path = d.folder + "/poll-" + std::to_string(d.count) + ".raw";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    for (int32_t y = 0; y < surface->sizey; ++y)
      std::fwrite(surface->pixels + static_cast<size_t>(y) * surface->pitch, 2, static_cast<size_t>(surface->sizex), f);
    std::fclose(f);
  }
}
