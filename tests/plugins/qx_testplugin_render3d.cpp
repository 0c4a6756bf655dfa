// A 3D render plug-in as a third party would write one, reduced to a
// recorder: it says it keeps a depth buffer and static geometry, takes the
// renderer's driver hooks over and writes one line per call into a log that
// the tests read through qx_testplugin_render3dlog. Static geometry handed
// to it gets the address of its own handle cell back.
#include <cstdint>
#include <cstdio>
#include <string>

#include "qx_plugin.h"

namespace {

qx_tpluginhosttable* Host = nullptr;
std::string Log;
char Handle;                   // the static geometry handle it gives out
void* Geometry = nullptr;      // what the last load handed over
constexpr int32_t kHooks = 20;
qx_tcallback* Entries[kHooks];
int32_t NbEntries = 0;

void add(const char* line) { Log += line, Log += '\n'; }

void* word(int32_t i) { return Host->callbackgetvoidparameter(i); }
int32_t integer(int32_t i) { return Host->callbackgetintparameter(i); }

// What it tells the pipeline at install: a depth buffer (0x4) and static
// geometry (0x10).
int32_t hardware() { return 0x14; }
int32_t nothing() { return 0; }

// The driver operations (qx_driver_render3d<op>) whose calls are logged by
// a fixed line.
#define QX_TESTPLUGIN_SAYS(X)                                                                       \
  X(install, "install") X(uninstall, "uninstall") X(draw, "draw") X(vertex, "vertex") X(end, "end") \
  X(setstaticcamera, "camera") X(staticgeombegin, "static begin") X(staticgeomend, "static end")
#define QX_TESTPLUGIN_SAY(op, line) \
  int32_t say_##op() { return add(line), 0; }
QX_TESTPLUGIN_SAYS(QX_TESTPLUGIN_SAY)
#undef QX_TESTPLUGIN_SAY

// A line of a word and one of the call's integer arguments.
int32_t addint(const char* text, int32_t argument) {
  char line[64];
  std::snprintf(line, sizeof line, "%s %d", text, integer(argument));
  return add(line), 0;
}
int32_t shader() { return addint("shader", 2); }
int32_t begin() { return addint("begin", 0); }
int32_t loadmaterial() { return addint("load materials", 0); }
int32_t unloadmaterial() { return addint("unload materials", 0); }

void* loadgeometry() {
  Geometry = word(0);
  add("load static geometry");
  return &Handle;
}
int32_t unloadgeometry() { return add(word(0) == &Handle ? "unload static geometry" : "unload other"), 0; }
int32_t drawgeometry() { return add(word(0) == &Handle ? "draw static geometry" : "draw other"), 0; }

void hook(const char* name, int32_t (*f)()) {
  if (NbEntries < kHooks) Entries[NbEntries++] = Host->callbackinsert(name, reinterpret_cast<void (*)()>(f));
}

}  // namespace

extern "C" {

void qx_externplugin_install(qx_tpluginhosttable* host) {
  Host = host;
  hook("qx_driver_get3dhardwarecb", hardware);
#define QX_TESTPLUGIN_HOOK(op, line) hook("qx_driver_render3d" #op "cb", say_##op);
  QX_TESTPLUGIN_SAYS(QX_TESTPLUGIN_HOOK)
#undef QX_TESTPLUGIN_HOOK
  hook("qx_driver_render3dstartcb", nothing);
  hook("qx_driver_render3dstopcb", nothing);
  hook("qx_driver_render3dflushcb", nothing);
  hook("qx_driver_render3dclearscreencb", nothing);
  hook("qx_driver_render3dshadercb", shader);
  hook("qx_driver_render3dbegincb", begin);
  hook("qx_driver_render3dunloadstaticgeomcb", unloadgeometry);
  hook("qx_driver_render3ddrawstaticgeomcb", drawgeometry);
  hook("qx_driver_render3dloadmaterialcb", loadmaterial);
  hook("qx_driver_render3dunloadmaterialcb", unloadmaterial);
  // The one hook that answers a pointer.
  if (NbEntries < kHooks)
    Entries[NbEntries++] =
        Host->callbackinsert("qx_driver_render3dloadstaticgeomcb", reinterpret_cast<void (*)()>(loadgeometry));
}

void qx_externplugin_ginstall(struct qx_tkesclass*) {}

void* qx_externplugin_uninstall() {
  for (int32_t i = 0; i < NbEntries; ++i)
    if (Entries[i]) Host->callbackdelete(Entries[i]);
  NbEntries = 0;
  qx_tpluginhosttable* table = Host;
  Host = nullptr;
  return table;
}

// The calls since the last read, one per line; reading empties the log.
const char* qx_testplugin_render3dlog() {
  static std::string last;
  last.swap(Log);
  Log.clear();
  return last.c_str();
}

// The geometry the last static geometry load was handed.
void* qx_testplugin_render3dgeometry() { return Geometry; }

// The handle the plug-in gives out.
void* qx_testplugin_render3dhandle() { return &Handle; }
}
