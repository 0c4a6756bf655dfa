// The toolkit's header class: a data-less object that installs and
// uninstalls the toolkit, and the methods that unwrap bitmap and script
// objects or wrap the bitmaps they get back (one wrapper per record, gone
// with its record).
#include "qx_winbox.hpp"

#include <gtest/gtest.h>

#include "qx_test_bitmap.h"
#include "qx_test_kes.h"
#include "qx_test_winbox.h"

namespace {

int32_t wrappers() { return qx_test_heap::blocks("qx_bitmap_hpp"); }

}  // namespace

// Small blocks off the free lists, so every wrapper block is counted.
class qx_winbox_hpp : public qx_test_winbox {
 protected:
  void SetUp() override {
    qx_test_winbox::SetUp();
    qx_mem_nofreelist();
  }
  void TearDown() override {
    qx_mem_usefreelist();
    qx_test_winbox::TearDown();
  }
};

TEST_F(qx_winbox_hpp, object_installs_and_uninstalls_the_toolkit) {
  static_assert(sizeof(qx_winbox) == 1, "the class holds no data");
  {
    qx_winbox box;
    box.uninstall();
    EXPECT_EQ(qx_winbox_isinstalled(), 0);
    EXPECT_EQ(box.createicon(0), nullptr) << "no icon sheet: no bitmap, no wrapper";
    EXPECT_EQ(wrappers(), 0);
    mountimage();
    EXPECT_EQ(box.install(), 0);
    unmountimage();
  }
  EXPECT_EQ(qx_winbox_isinstalled(), 1) << "the object's end leaves the toolkit as it is";
  EXPECT_EQ(qx_winbox::getcolor3(), 0xC618);
}

TEST_F(qx_winbox_hpp, bitmaps_come_back_wrapped_and_go_with_their_records) {
  qx_bitmap* icon = qx_winbox::createicon(3);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->getsizex(), 24);
  EXPECT_EQ(qx_bitmap_getparentclass(icon->getbitmap()), icon);
  EXPECT_EQ(wrappers(), 1);

  // The content bitmap's wrapper goes when the window frees the content.
  qx_bitmap* content = qx_winbox::windowcreatebitmap("c", 40, 30, 0, 0x4208, 0x8410, 0xC618);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->getsizex(), 82);
  EXPECT_EQ(wrappers(), 2);
  qx_twbwindow* w = qx_winbox::windowcreate("w", content->getbitmap(), nullptr, 0, 10, 10);
  ASSERT_NE(w, nullptr);
  qx_winbox::windowdisplay(w);

  // Drawing an object draws its bitmap; a null object draws nothing.
  icon->drawbox(0, 0, 24, 24, 255, 255, 0, 0, 0, 255, 255, 255, 255);
  int32_t ux = qx_winbox::windowgetuserposx(w), uy = qx_winbox::windowgetuserposy(w);
  uint16_t before = buffer()[(uy + 5) * 640 + ux + 5];
  qx_winbox::windowdrawbitmap(w, 0, 0, nullptr, 0, 255, 255, 255, 255);
  EXPECT_EQ(buffer()[(uy + 5) * 640 + ux + 5], before);
  qx_winbox::windowdrawbitmap(w, 0, 0, icon, 0, 255, 255, 255, 255);
  EXPECT_EQ(buffer()[(uy + 5) * 640 + ux + 5], 0xF800);
  qx_winbox::windowdrawbitmapblock(w, 30, 0, 0, 0, 4, 4, icon, 0, 255, 255, 255, 255);
  EXPECT_EQ(buffer()[(uy + 2) * 640 + ux + 32], 0xF800);
  EXPECT_NE(buffer()[(uy + 2) * 640 + ux + 35], 0xF800) << "only the block";
  qx_winbox::windowkill(w);
  EXPECT_EQ(wrappers(), 1);

  // The font table takes the object's bitmap; freeing the fonts frees it
  // and its wrapper. A replacement sheet is taken the same way.
  int32_t font = qx_winbox::insertfont(icon, 8, 12, 0);
  EXPECT_EQ(font, 4);
  EXPECT_EQ(qx_winbox_getfont(font)->bitmap, icon->getbitmap());
  qx_bitmap* sheet = qx_bitmap::create("sheet", 16, 24, 8);
  qx_winbox::replacefont(sheet, 8, 12, font, 0);
  EXPECT_EQ(qx_winbox_getfont(font)->bitmap, sheet->getbitmap());
  EXPECT_EQ(qx_winbox::insertfont(nullptr, 8, 12, 0), -1);
  qx_winbox::freefont();
  EXPECT_EQ(wrappers(), 0);
}

TEST_F(qx_winbox_hpp, ginstall_binds_into_the_objects_class) {
  qx_test_kesfresh fresh;
  qx_tkesclass* c = fresh.assemble("Box", "callcfunction qx_winbox_getcolor1\nmov $d4, $d0\nend 0\n");
  ASSERT_NE(c, nullptr);
  qx_kes* k = qx_kes::getparentclass(c);
  qx_winbox::ginstall(k);
  qx_kes_execute(c, 0, 0, 0, 0);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "$d4")), 0x4208);
}
