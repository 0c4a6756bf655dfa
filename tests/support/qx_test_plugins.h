// qx_test_plugins: script plug-ins under a dialog test. While it lives: a
// fresh script machine and the script tools, installed with the engine's
// file image mounted so that they read the standard header from it; when
// it goes, every plug-in left, the tools and the machine's classes go too.
#pragma once

#include <gtest/gtest.h>

#include "qx_fileimage.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_kes.h"
#include "qx_kesstate.h"
#include "qx_kestools.h"
#include "qx_morvatin.h"
#include "qx_sys.h"
#include "qx_winboxgui.h"

struct qx_test_plugins {
  qx_test_plugins() {
    qx_kes_freeall();
    qx_kes_install();
    qx_sys_setdebugmode(0);
    qx_kes_setdebugger(qx_kestools_debugger, qx_kestools_debuggercanstop);
    EXPECT_EQ(qx_filememory_directinstall("morvatin_filebuffer.dat", qx_fileimage_getbuffer(), qx_fileimage_getsize()),
              0);
    EXPECT_NE(qx_filevirtual_insert("morvatin_filebuffer.dat", 0), nullptr);
    qx_kestools_install();
    qx_filevirtual_delete(qx_filevirtual_getnamedfilevirtual("morvatin_filebuffer.dat"));
    qx_filememory_uninstall("morvatin_filebuffer.dat");
  }
  ~qx_test_plugins() {
    while (qx_morvatin_getnbplugin() > 0) qx_morvatin_deleteplugin(qx_morvatin_getnbplugin() - 1);
    qx_winbox_freeselect();
    qx_kestools_uninstall();
    qx_kes_machine.calltop = 0;
    qx_kes_machine.datatop = 0;
    qx_kes_freeall();
    qx_kes_setdebugger(nullptr, nullptr);
  }
  qx_test_plugins(const qx_test_plugins&) = delete;
  qx_test_plugins& operator=(const qx_test_plugins&) = delete;
};
