// Load and save by extension: the dispatch, the fallback to the same name
// with other extensions, and formats added by plug-in handlers.
#include "qx_bitmap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qx_plugin.h"
#include "qx_str.h"
#include "qx_test_bitmap.h"
#include "qx_test_files.h"

namespace {

typedef std::vector<uint8_t> bytes;

std::string magic(const char* name, size_t n) {
  bytes f = qx_test_readfile(name);
  return std::string(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(std::min(n, f.size())));
}

// Handlers of "png" pictures: a load handler that makes a 3 x 2 bitmap named
// after the file, one that serves "jpg", and a save handler that records
// what it was given.
int32_t loads = 0, queries = 0, saves = 0;
std::string savedname;

void* loadpng() {
  if (!qx_plugin_callbackgetvoidparameter(0)) {
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(1)), "PNG");
    return nullptr;
  }
  ++loads;
  return qx_bitmap_create(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)), 3, 2, 24);
}
void* loadjpg() {
  if (qx_plugin_callbackgetvoidparameter(0)) {
    ++loads;
    return nullptr;
  }
  ++queries;
  qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(1)), "jpg");
  return nullptr;
}
int32_t savejpg() {
  if (!qx_plugin_callbackgetvoidparameter(0)) {
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), "jpg");
    return 0;
  }
  ++saves;
  savedname = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1));
  return 0;
}

}  // namespace

TEST(qx_bitmapall, loads_by_extension_and_falls_back_to_other_extensions) {
  qx_test_heap heap;
  qx_test_folder dir;
  std::filesystem::create_directory("pics");
  qx_tbitmap* b = qx_test_picture(5, 4, 24, 1);
  ASSERT_EQ(qx_bitmap_saveall(b, "pics/Logo.TGA"), 0);
  EXPECT_EQ(magic("pics/Logo.TGA", 3), std::string("\0\0\2", 3));

  // The reader of the extension names the picture after the file part.
  qx_tbitmap* c = qx_bitmap_loadall("pics/Logo.TGA");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->name, "Logo");
  EXPECT_EQ(c->bitpixel, 32);
  qx_bitmap_free(c);

  // Other extensions in their order: the first found, named as asked.
  ASSERT_EQ(qx_bitmap_saveall(b, "pics/name.gif"), 0);
  qx_test_writefile("pics/name.bmp", qx_test_readfile("pics/Logo.TGA"));  // not a BMP
  struct row {
    const char* name;
    int32_t bitpixel;  // 0: nothing found
    const char* named;
  };
  const row rows[] = {
      {"pics/name.png", 8, "name"},   // .gif comes after .tga, which is missing
      {"pics/name", 8, "name"},       // no extension at all
      {"pics/name.lmd", 8, "name"},   // the missing .lmd is skipped
      {"pics/name.bmp", 8, "name"},   // the reader failed: the fallback finds the .gif
      {"pics/missing.tga", 0, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    c = qx_bitmap_loadall(r.name);
    if (r.bitpixel == 0) {
      EXPECT_EQ(c, nullptr);
      continue;
    }
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->bitpixel, r.bitpixel);
    EXPECT_STREQ(c->name, r.named);
    qx_bitmap_free(c);
  }
  // An LMND file of the name comes first and keeps its own name; an empty
  // one is passed over.
  qx_test_writefile("pics/name.lmd", {});
  c = qx_bitmap_loadall("pics/name.png");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->bitpixel, 8);
  qx_bitmap_free(c);
  qx_bitmap_setname(b, "kept");
  ASSERT_EQ(qx_bitmap_saveall(b, "pics/name.lmd"), 0);
  c = qx_bitmap_loadall("pics/name.png");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->name, "kept");
  EXPECT_EQ(c->bitpixel, 24);
  qx_bitmap_free(c);
  qx_bitmap_free(b);
}

TEST(qx_bitmapall, saves_by_extension) {
  qx_test_heap heap;
  qx_test_folder dir;
  qx_tbitmap* b = qx_test_picture(5, 4, 16, 2);
  struct row {
    const char* name;
    std::string magic;
  };
  const row rows[] = {
      {"a.tga", std::string("\0\0\2", 3)}, {"a.GIF", "GIF87a"}, {"a.lmr", "LIMNAR"},
      {"a.lmd", "LMND"},                   {"shot.jpg", "LMND"},  // no writer: LMND
      {"a.bmp", "BM"},                     {"noextension", "LMND"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(qx_bitmap_saveall(b, r.name), 0);
    EXPECT_EQ(magic(r.name, r.magic.size()), r.magic);
  }
  EXPECT_EQ(qx_bitmap_saveall(nullptr, "null.tga"), -1);
  EXPECT_FALSE(std::filesystem::exists("null.tga"));
  qx_bitmap_free(b);
}

TEST(qx_bitmapall, plug_in_handlers) {
  qx_test_heap heap;
  qx_test_folder dir;
  qx_plugin_install();
  qx_tbitmap* b = qx_test_picture(5, 4, 8, 3);

  // A handler serving another extension is asked, never given the file.
  qx_bitmap_insertloadextension(loadjpg);
  EXPECT_EQ(qx_bitmap_loadall("x.png"), nullptr);
  EXPECT_EQ(queries, 1);
  EXPECT_EQ(loads, 0);

  // Registering again replaces it; the handler of the extension loads.
  qx_bitmap_insertloadextension(loadpng);
  qx_tbitmap* c = qx_bitmap_loadall("dir/x.png");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->sizex, 3);
  EXPECT_STREQ(c->name, "x");
  EXPECT_EQ(queries, 1);
  EXPECT_EQ(loads, 1);
  qx_bitmap_free(c);
  // Deleting the earlier one does nothing, deleting the registered one
  // removes it.
  qx_bitmap_deleteloadextension(loadjpg);
  ASSERT_NE(qx_plugin_callbackgetnamedfunction("qx_bitmap_extensionload"), nullptr);
  qx_bitmap_deleteloadextension(loadpng);
  EXPECT_EQ(qx_plugin_callbackgetnamedfunction("qx_bitmap_extensionload"), nullptr);
  EXPECT_EQ(qx_bitmap_loadall("x.png"), nullptr);
  qx_bitmap_insertloadextension(nullptr);
  EXPECT_EQ(qx_plugin_callbackgetnamedfunction("qx_bitmap_extensionload"), nullptr);

  // The save handler of the extension writes the file; others fall to LMND.
  qx_bitmap_insertsaveextension(savejpg);
  ASSERT_EQ(qx_bitmap_saveall(b, "shot.JPG"), 0);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(savedname, "shot.JPG");
  EXPECT_FALSE(std::filesystem::exists("shot.JPG"));
  ASSERT_EQ(qx_bitmap_saveall(b, "shot.png"), 0);
  EXPECT_EQ(magic("shot.png", 4), "LMND");
  qx_bitmap_deletesaveextension(savejpg);
  EXPECT_EQ(qx_plugin_callbackgetnamedfunction("qx_bitmap_extensionsave"), nullptr);
  qx_bitmap_free(b);
  qx_plugin_callbackfree();
}
