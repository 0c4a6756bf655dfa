// qx_test_winbox: the GUI toolkit installed from the engine's file image on
// a headless screen, as the engine install does it: the image mounted as the
// memory file "morvatin_filebuffer.dat" while the toolkit installs.
#pragma once

#include "qx_fileimage.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_test_screen.h"
#include "qx_winboxgui.h"

class qx_test_winbox : public qx_test_screen {
 protected:
  void SetUp() override {
    qx_test_screen::SetUp();
    setmode(640, 480, 16);
    qx_filevirtual_install();
    qx_bitmap_install();
    mountimage();
    ASSERT_EQ(qx_winbox_install(), 0);
    unmountimage();
  }
  void TearDown() override {
    qx_winbox_uninstall();
    qx_filevirtual_uninstall();
    qx_test_screen::TearDown();
  }
  static void mountimage() {
    ASSERT_EQ(qx_filememory_directinstall("morvatin_filebuffer.dat", qx_fileimage_getbuffer(), qx_fileimage_getsize()),
              0);
    ASSERT_NE(qx_filevirtual_insert("morvatin_filebuffer.dat", 0), nullptr);
  }
  static void unmountimage() {
    qx_filevirtual_delete(qx_filevirtual_getnamedfilevirtual("morvatin_filebuffer.dat"));
    qx_filememory_uninstall("morvatin_filebuffer.dat");
  }
};
