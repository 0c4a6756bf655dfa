// qx_morvatin plug-ins: the ordered list of script plug-ins, each run from
// its install label when added and from its uninstall label when removed.
#include <initializer_list>

#include "qx_kes.h"
#include "qx_morvatin.h"
#include "qx_str.h"
#include "qx_types.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_morvatin);

// The list exists only while it holds a plug-in. Each cell holds the class
// pointer (native width: the list never leaves the process).
qx_txarray* plugins;

qx_tkesclass* cell(int32_t index) {
  if (!plugins || index < 0 || index >= qx_xarray_getnbcell(plugins)) return nullptr;
  return *static_cast<qx_tkesclass**>(qx_xarray_getcell(plugins, index, 0));
}

void run(qx_tkesclass* c, const char* label) { qx_kes_execute(c, qx_kes_getlabeladress(c, label), 0, 0.0f, 0); }

}  // namespace

void qx_morvatin_insertplugin(qx_tkesclass* c) {
  if (!c) return;
  for (const char* label : {"install", "uninstall", "getname", "main"})
    if (qx_kes_getlabeladress(c, label) == -1) {
      qx_kes_free(c);
      return;
    }
  if (!plugins) plugins = qx_xarray_newarray(static_cast<int32_t>(sizeof(qx_tkesclass*)), kSource, __LINE__);
  void* slot = plugins ? qx_xarray_insertcellend(plugins, kSource, __LINE__) : nullptr;
  if (!slot) {
    // Without room in the list the class is not kept as a plug-in.
    qx_kes_free(c);
    return;
  }
  *static_cast<qx_tkesclass**>(slot) = c;
  run(c, "install");
}

void qx_morvatin_deleteplugin(int32_t index) {
  qx_tkesclass* c = cell(index);
  if (!c) return;
  run(c, "uninstall");
  qx_kes_freelink(c);
  qx_xarray_deletecell(plugins, index, kSource, __LINE__);
  if (qx_xarray_getnbcell(plugins) == 0) {
    qx_xarray_free(plugins, kSource, __LINE__);
    plugins = nullptr;
  }
}

int32_t qx_morvatin_getnbplugin() { return plugins ? qx_xarray_getnbcell(plugins) : 0; }

qx_tkesclass* qx_morvatin_getindexedplugin(int32_t index) { return cell(index); }

qx_tkesclass* qx_morvatin_getnamedplugin(const char* name) {
  if (!name) return nullptr;
  for (int32_t i = 0; i < qx_morvatin_getnbplugin(); ++i) {
    qx_tkesclass* c = cell(i);
    run(c, "getname");
    // A result that is no address of the script arena names nothing.
    uint32_t text = qx_kes_getvariablearesult();
    if (text && qx_is32range(text, 1) && qx_str_cmpcase(static_cast<const char*>(qx_from32(text)), name) == 0)
      return c;
  }
  return nullptr;
}
