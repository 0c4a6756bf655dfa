// qx_morvatinregister: the registrations of the module list, the record
// queries of the modules that keep their live records, and the start
// floor's own dialogs as entries.
#include "qx_hold.h"
#include "qx_modules.h"
#include "qx_morvatinentry.h"

namespace {

// A module's record query from its lookup: the module's name when the
// lookup finds a live record at the address.
template <auto Find, const char* Module>
const char* recordof(const void* record) {
  return Find(record) ? Module : nullptr;
}

// The host table the program entry handed the driver, which the driver's
// stop frees.
const char* hosttable(const void* record) {
  return record && record == qx_driver_getexternplugin() ? "qx_driver" : nullptr;
}

// A class of the script machine's class table, freed by its own free.
const char* scriptclass(const void* record) {
  return record && qx_is32(record) && qx_kes_findclass(qx_to32(record)) ? "qx_kes" : nullptr;
}

// A text document, freed by the toolkit's own free.
const char* textdocument(const void* record) {
  return qx_winbox_texteditorislive(static_cast<const qx_ttexteditor*>(record)) ? "qx_winbox" : nullptr;
}

#define QX_MORVATIN_RECORDNAME(module, find) constexpr char module##_##find##_name[] = #module;
QX_ENGINE_RECORDS(QX_MORVATIN_RECORDNAME)
#undef QX_MORVATIN_RECORDNAME

}  // namespace

void qx_morvatin_register() {
#define QX_MORVATIN_REGISTER(module) module##_register();
  QX_ENGINE_REGISTRATIONS(QX_MORVATIN_REGISTER)
#undef QX_MORVATIN_REGISTER
#define QX_MORVATIN_RECORDS(module, find) qx_hold_addrecordquery(&recordof<find, module##_##find##_name>);
  QX_ENGINE_RECORDS(QX_MORVATIN_RECORDS)
#undef QX_MORVATIN_RECORDS
  qx_hold_addrecordquery(hosttable);
  qx_hold_addrecordquery(scriptclass);
  qx_hold_addrecordquery(textdocument);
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
