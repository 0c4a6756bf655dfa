// qx_morvatin: install and uninstall of the whole engine, the splash, the
// module's getters and its script operations.
#include "qx_morvatin.h"

#include <cstring>

#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_grapheditor.h"
#include "qx_groundgenerator.h"
#include "qx_wbuilder.h"
#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_kesbind.h"
#include "qx_kescompiler.h"
#include "qx_mem.h"
#include "qx_mouse.h"
#include "qx_profile.h"
#include "qx_material3d.h"
#include "qx_render.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_types.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

constexpr char kSource[] = QX_SOURCE(qx_morvatin);

namespace {

constexpr char kArchive[] = "morvatinqx.dat";
constexpr char kImage[] = "morvatin_filebuffer.dat";
constexpr char kSplash[] = "splashscreen.lmd";
constexpr char kMaker[] = "Made by the Morvatin Qx project";
constexpr char kWeb[] = "www.morvatin.invalid";
const char* const kInitScripts[] = {"init.kez", "init.kex", "init.kes"};
const char* const kPluginScripts[] = {"plugin.kes", "plugin.kex", "plugin.kez"};

// The program's file image as handed over, and its installed copy (an
// engine block, so that its address fits a script cell).
struct image {
  const void* source;
  int32_t sourcesize;
  void* copy;
  int32_t size;
};
image I;

qx_tmorvatintrace trace;

// The start-up script named by the program, "" for the first of the three
// init names.
char startupscript[512];

void step(const char* name) {
  if (trace) trace(name);
}

// The script of the first of the names that exists, or null (none exists,
// or the first that does fails to load: said on the console).
qx_tkesclass* loadfirst(const char* const* names, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (qx_file_getsize(names[i]) <= 0) continue;
    step(names[i]);
    qx_tkesclass* c = qx_kestools_loadkes(names[i]);
    if (!c) {
      char text[512];
      qx_str_copy(text, "qx_morvatin_install() error: script not loaded: ");
      qx_str_append(text, names[i]);
      qx_winbox_printcolorconsol(text, 0x8000);
    }
    return c;
  }
  return nullptr;
}

// The engine name with a one-pixel black outline, in white.
void outlined(const char* text, int32_t x, int32_t y) {
  static constexpr int32_t kAround[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (const auto& d : kAround) qx_winbox_printfont(text, x + d[0], y + d[1], 1, 0x0000);
  qx_winbox_printfont(text, x, y, 1, 0xFFFF);
}

// Fades the picture in over about 512 ms, then holds it with the engine's
// name for about 1024 ms (half the frame time a frame, so a steady frame
// rate gives those spans).
void splash(qx_tbitmap* picture) {
  step("splash");
  qx_bitmap_changesize(picture, qx_screen_getsizex(), qx_screen_getsizey());
  qx_winbox_printcolorconsol("Morvatin Qx 3d game engine", 0x000F);
  qx_winbox_printcolorconsol(kMaker, 0x000F);
  qx_winbox_printconsol(qx_morvatin_getname());
  qx_winbox_printconsol("");
  qx_driver_settimer();
  for (int32_t alpha = 0; alpha <= 255; alpha += qx_driver_gettimer() >> 1) {
    qx_screen_clear();
    qx_screen_drawbitmap(0, 0, picture, 8, alpha, 255, 255, 255);
    qx_screen_flush();
  }
  for (int32_t sum = 0; sum <= 511; sum += qx_driver_gettimer() >> 1) {
    qx_screen_drawbitmap(0, 0, picture, 0, 255, 255, 255, 255);
    outlined(qx_morvatin_getname(), 4, 4);
    outlined(kWeb, 4, 20);
    qx_screen_flush();
  }
  qx_driver_resettimer();
}

// Unmounts every container mounted from the path.
void unmount(const char* path) {
  if (qx_tfilevirtual* v = qx_filevirtual_getnamedfilevirtual(path)) {
    step("unmount");
    qx_filevirtual_delete(v);
  }
}

}  // namespace

// ---- Install and uninstall ----

void qx_morvatin_setfileimage(const void* bytes, int32_t size) {
  I.source = size > 0 ? bytes : nullptr;
  I.sourcesize = bytes && size > 0 ? size : 0;
}

void qx_morvatin_settrace(qx_tmorvatintrace t) { trace = t; }

void qx_morvatin_setstartupscript(const char* name) {
  startupscript[0] = 0;
  if (name) std::strncat(startupscript, name, sizeof startupscript - 1);
}

int32_t qx_morvatin_install(uint32_t word) {
  qx_morvatin_register();
  char startupdirectory[512] = {0};
  qx_file_getcurrentdirectory(startupdirectory);
  qx_morvatin_setnames(startupdirectory);

  step("qx_sys_install");
  qx_sys_install();
  step("qx_filevirtual_install");
  qx_filevirtual_install();
  step("qx_mouse_install");
  qx_mouse_install();
  // Not in the original's order: the screen, keyboard, mouse and joystick
  // modules are attached to the driver here (the program detaches them
  // after the driver's stop).
  step("qx_screen_install");
  qx_screen_install();
  qx_file_setcachesize(8192);
  if (qx_file_getsize(kArchive) != 0) {
    step("mount morvatinqx.dat");
    qx_filevirtual_insert(kArchive, 0);
  }
  step("qx_morvatin_updateoption");
  qx_morvatin_updateoption();

  // Width, height and depth, then the quoted driver name.
  qx_tfield* field = qx_sys_getfield();
  int32_t width = qx_field_getnamedkeyint(field, "morvatin_startupscreen", 0);
  int32_t height = qx_field_getnamedkeyint(field, "morvatin_startupscreen", 1);
  int32_t depth = qx_field_getnamedkeyint(field, "morvatin_startupscreen", 2);
  char driver[512] = {0};
  if (const char* value = qx_field_getnamedkeyvalue(field, "morvatin_startupscreen"))
    if (qx_kes_getfield(driver, value, 3) < 0) driver[0] = 0;
  if (width == 0 || height == 0) {
    step("qx_screen_setdefaultmode");
    qx_screen_setdefaultmode();
  } else {
    step("qx_screen_setmode");
    qx_screen_setmode(width, height, depth, -1, driver);
  }

  const bool console = qx_driver_isconsolemode() != 0;
  qx_tbitmap* picture = nullptr;
  if (!console) picture = qx_bitmap_load(kSplash);

  // The image is served as a memory file only while the modules install.
  if (I.source) {
    I.copy = qx_mem_copyalloc(I.source, static_cast<uint32_t>(I.sourcesize), kSource, __LINE__);
    I.size = I.copy ? I.sourcesize : 0;
  }
  if (I.copy) {
    step("mount morvatin_filebuffer.dat");
    qx_filememory_directinstall(kImage, I.copy, I.size);
    qx_filevirtual_insert(kImage, 0);
  }

  // Results are not checked: each module reports its own failures.
  step("qx_kes_install");
  qx_kes_install();
  step("qx_profile_install");
  qx_profile_install();
  step("qx_bitmap_install");
  qx_bitmap_install();
  step("qx_winbox_install");
  qx_winbox_install();
  step("qx_kestools_install");
  qx_kestools_install();
  // From here a stop of the machine (a breakpoint instruction, a step) opens
  // the script debugger.
  qx_kes_setdebugger(qx_kestools_debugger, qx_kestools_debuggercanstop);
  // The node graph editor's "Plugin" menu runs the engine's plug-in commands.
  static constexpr qx_tgrapheditorplugin kGraphPlugins = {
      qx_morvatin_pluginload, qx_morvatin_pluginclose,
      [] { qx_morvatin_pluginlaunch("", nullptr, nullptr, nullptr); }};
  qx_grapheditor_setplugin(&kGraphPlugins);
  step("qx_render_install");
  qx_render_install();
  step("qx_baseed_install");
  qx_baseed_install();
  step("qx_wbuilder_install");
  qx_wbuilder_install();
  step("qx_groundgenerator_install");
  qx_groundgenerator_install();

  qx_tkesclass* init = nullptr;
  if (!console) {
    if (startupscript[0]) {
      const char* const named[] = {startupscript};
      init = loadfirst(named, 1);
    } else {
      init = loadfirst(kInitScripts, 3);
    }
    if (init) {
      step("init startup");
      qx_kes_execute(init, qx_kes_getlabeladress(init, "startup"), 0, 0.0f, 0);
      word = static_cast<uint32_t>(qx_kes_getvariabledresult());
    }
    if (word != QX_MORVATIN_NOSPLASH) {
      if (!picture) picture = qx_bitmap_load(kSplash);
      if (picture) splash(picture);
    }
    if (picture) qx_bitmap_free(picture);
  }

  if (I.copy) {
    step("unmount morvatin_filebuffer.dat");
    qx_filevirtual_delete(qx_filevirtual_getnamedfilevirtual(kImage));
    qx_filememory_uninstall(kImage);
  }
  if (console) return 1;

  if (init) {
    step("init main");
    qx_kes_execute(init, qx_kes_getlabeladress(init, "main"), 0, 0.0f, 0);
    int32_t go = qx_kes_getvariabledresult();
    qx_kes_free(init);
    if (go == 0) {
      unmount(kArchive);
      return 0;
    }
  }
  unmount(kArchive);
  if (qx_tkesclass* plugin = loadfirst(kPluginScripts, 3)) {
    step("qx_morvatin_insertplugin");
    qx_morvatin_insertplugin(plugin);
  }
  return 1;
}

void qx_morvatin_uninstall() {
  // Called from a running plug-in (its uninstall, say), the engine stays as
  // it is: the plug-in's run goes on once this returns.
  for (int32_t i = 0; i < qx_morvatin_getnbplugin(); ++i)
    if (qx_kes_islinkrunning(qx_morvatin_getindexedplugin(i))) {
      qx_winbox_printconsol("Warning: qx_morvatin_uninstall() plugin is running, not uninstalled");
      return;
    }
  for (int32_t i = qx_morvatin_getnbplugin() - 1; i >= 0; --i) {
    step("qx_morvatin_deleteplugin");
    qx_morvatin_deleteplugin(i);
  }
  step("free options");
  qx_field_free(qx_sys_getfield());
  qx_sys_setfield(nullptr);
  // Not the reverse of install: the profiler goes before the script tools
  // and the toolkit, the mouse state before the script machine. The bitmap
  // module has no uninstall; the screen mode stays as it was set.
  step("qx_groundgenerator_uninstall");
  qx_groundgenerator_uninstall();
  step("qx_wbuilder_uninstall");
  qx_wbuilder_uninstall();
  step("qx_baseed_uninstall");
  qx_baseed_uninstall();
  step("qx_render_uninstall");
  qx_render_uninstall();
  // The material module's caches (textures kept in memory, the cache
  // directory) go with the renderer they served.
  qx_material3d_uninstall();
  step("qx_profile_uninstall");
  qx_profile_uninstall();
  step("qx_kestools_uninstall");
  qx_kestools_uninstall();
  qx_kes_setdebugger(nullptr, nullptr);
  qx_grapheditor_setplugin(nullptr);
  step("qx_winbox_uninstall");
  qx_winbox_uninstall();
  step("qx_mouse_uninstall");
  qx_mouse_uninstall();
  step("qx_kes_uninstall");
  qx_kes_uninstall();
  step("qx_filevirtual_uninstall");
  qx_filevirtual_uninstall();
  step("qx_sys_uninstall");
  qx_sys_uninstall();
  if (I.copy) qx_mem_dealloc(I.copy, kSource, __LINE__);
  I.copy = nullptr;
  I.size = 0;
}

// ---- The file image ----

void* qx_morvatin_getfilebufferpointer() { return I.copy; }

int32_t qx_morvatin_getfilebuffersize() { return I.size; }

// ---- Script operations ----

int32_t qx_morvatin_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_MORVATIN_GFUNCS);
  return 0;
}
