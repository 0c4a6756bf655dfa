// qx_test_engine: the whole engine installed on the headless driver (file
// image, toolkit, script tools with the standard header), in a folder of
// the test's own, and the console lines as the driver's console receives
// them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_fileimage.h"
#include "qx_morvatin.h"
#include "qx_plugin.h"
#include "qx_sys.h"
#include "qx_test_files.h"
#include "qx_test_screen.h"

// The console lines printed while f runs, each whole (the console ring
// wraps long lines), taken from the driver's console through its hook; with
// errors, the lines of the error console too, in the order printed.
template <class F>
std::vector<std::string> qx_test_printed(F f, bool errors = false) {
  static std::vector<std::string> printed;
  printed.clear();
  auto take = +[]() -> int32_t {
    printed.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    return 0;
  };
  qx_tcallback* hook = qx_plugin_callbackinsert("qx_driver_printconsolcb", reinterpret_cast<void (*)()>(take));
  qx_tcallback* errorhook =
      errors ? qx_plugin_callbackinsert("qx_driver_printerrorconsolcb", reinterpret_cast<void (*)()>(take)) : nullptr;
  f();
  if (errorhook) qx_plugin_callbackdelete(errorhook);
  qx_plugin_callbackdelete(hook);
  // The registry's own blocks go too when the hook was its only entry: they
  // belong to this test's heap, and a later test that frees the registry
  // would find them gone with it.
  if (qx_plugin_callbackgetnbfunction() == 0) qx_plugin_callbackfree();
  return printed;
}

class qx_test_engine : public qx_test_screen {
 protected:
  qx_test_folder folder;
  void SetUp() override {
    qx_test_screen::SetUp();
    qx_sys_setfield(nullptr);
    qx_morvatin_setfileimage(qx_fileimage_getbuffer(), qx_fileimage_getsize());
    ASSERT_EQ(qx_morvatin_install(QX_MORVATIN_NOSPLASH), 1);
  }
  void TearDown() override {
    qx_morvatin_uninstall();
    qx_test_screen::TearDown();
  }
};
