// qx_morvatinregister: the registrations of the module list and the start
// floor's own dialogs as entries.
#include "qx_modules.h"
#include "qx_morvatinentry.h"

void qx_morvatin_register() {
#define QX_MORVATIN_REGISTER(module) module##_register();
  QX_ENGINE_REGISTRATIONS(QX_MORVATIN_REGISTER)
#undef QX_MORVATIN_REGISTER
  // The engine's dialogs that the windows of the floors below open: a
  // window of the toolkit alone offers them too.
  qx_tmorvatinentries e{};
  e.option = qx_morvatin_option;
  e.pluginload = qx_morvatin_pluginload;
  e.pluginclose = qx_morvatin_pluginclose;
  e.pluginlaunch = qx_morvatin_pluginlaunch;
  e.getnbplugin = qx_morvatin_getnbplugin;
  e.deleteplugin = qx_morvatin_deleteplugin;
  e.browsehelp = qx_morvatin_browsehelp;
  e.display = qx_morvatin_display;
  qx_morvatinentry_register(e);
}
