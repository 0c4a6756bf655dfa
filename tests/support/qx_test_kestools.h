// qx_test_kestools: the script tools installed as the engine installs them.
#pragma once

#include <string>

#include "qx_fileimage.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_kescompiler.h"
#include "qx_kestools.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"

// A fresh machine and working folder, and the tools installed with the
// engine's file image mounted meanwhile, so that they read the standard
// header from it.
class qx_test_kestools : public qx_test_kesmachine {
 protected:
  qx_test_folder folder;
  void SetUp() override {
    qx_filevirtual_install();
    ASSERT_EQ(qx_filememory_directinstall("morvatin_filebuffer.dat", qx_fileimage_getbuffer(), qx_fileimage_getsize()), 0);
    ASSERT_NE(qx_filevirtual_insert("morvatin_filebuffer.dat", 0), nullptr);
    qx_kestools_install();
    qx_filevirtual_delete(qx_filevirtual_getnamedfilevirtual("morvatin_filebuffer.dat"));
    qx_filememory_uninstall("morvatin_filebuffer.dat");
  }
  void TearDown() override {
    qx_kestools_uninstall();
    qx_kes_freecompiler();
    qx_filevirtual_uninstall();
  }
  static void write(const std::string& file, const std::string& text) {
    qx_test_writefile(file, qx_test_bytes(text));
  }
};
