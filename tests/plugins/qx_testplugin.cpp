// A plug-in library as a third party would write one: it takes the timer
// over through the registry, reports each of its entry points to the host's
// "qx_test_log" callback, and exports a symbol only under a leading "_".
#include <cstdint>
#include <cstdio>

#include "qx_plugin.h"

#ifndef QX_TESTPLUGIN_NAME
#define QX_TESTPLUGIN_NAME "first"
#define QX_TESTPLUGIN_TIMER 4242
#endif

namespace {

qx_tpluginhosttable* Host = nullptr;
qx_tcallback* Timer = nullptr;

// Hands "<event> <plug-in name>" to the host's log callback, if it has one.
void report(const char* event) {
  if (!Host) return;
  qx_tcallback* log = Host->callbackgetnamedfunction("qx_test_log");
  if (!log) return;
  static char text[128];
  std::snprintf(text, sizeof text, "%s %s", event, QX_TESTPLUGIN_NAME);
  Host->callbacksetvoidparameter(0, text);
  Host->callbackrunintfunction(log);
}

int32_t timer() { return QX_TESTPLUGIN_TIMER; }

}  // namespace

extern "C" {

void qx_externplugin_install(qx_tpluginhosttable* host) {
  Host = host;
  Timer = host->callbackinsert("qx_driver_gettimercb", reinterpret_cast<void (*)()>(timer));
  report("install");
}

void qx_externplugin_ginstall(struct qx_tkesclass*) { report("ginstall"); }

void* qx_externplugin_uninstall() {
  report("uninstall");
  if (Timer) Host->callbackdelete(Timer);
  Timer = nullptr;
  qx_tpluginhosttable* table = Host;
  Host = nullptr;
  return table;
}

// Found by qx_driver_getlibrary("qx_testplugin_underscored") only through
// the leading-underscore fallback.
int32_t _qx_testplugin_underscored() { return 17; }
}
