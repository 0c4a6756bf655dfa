// Memory files: entries appended per install, names not unique, every
// operation on a name reaching its newest entry.
#include <gtest/gtest.h>

#include <cstring>

#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_filememory.hpp"
#include "qx_file.hpp"
#include "qx_filechunck.hpp"
#include "qx_test_files.h"

namespace {

std::string contents(const char* name) {
  void* buffer = nullptr;
  int32_t size = -1;
  qx_filememory_getbuffer(name, &buffer, &size);
  return buffer ? std::string(static_cast<char*>(buffer), static_cast<size_t>(size)) : std::string();
}

std::string openread(const char* name) {
  int32_t h = -1;
  qx_file_open(name, &h, QX_FILE_READ);
  char b[64] = {};
  int32_t n = qx_file_read(h, b, sizeof b);
  qx_file_close(h);
  return std::string(b, static_cast<size_t>(n));
}

}  // namespace

TEST(qx_filememory, install_copies_what_the_name_resolves_to) {
  qx_test_folder dir;
  qx_test_writefile("data.txt", qx_test_bytes("from disk"));
  EXPECT_EQ(qx_filememory_install("data.txt"), 0);
  EXPECT_EQ(qx_filememory_getnbentry(), 1);
  std::remove("data.txt");
  EXPECT_EQ(openread("data.txt"), "from disk");
  // A second install reads the first entry, so both hold the same bytes.
  EXPECT_EQ(qx_filememory_install("DATA.txt"), 0);
  EXPECT_EQ(qx_filememory_getnbentry(), 2);
  EXPECT_EQ(contents("data.txt"), "from disk");
  // Missing and empty files make no entry.
  qx_test_writefile("empty.txt", {});
  EXPECT_EQ(qx_filememory_install("empty.txt"), 0);
  EXPECT_EQ(qx_filememory_install("missing.txt"), 0);
  EXPECT_EQ(qx_filememory_getnbentry(), 2);
  EXPECT_EQ(qx_filememory_uninstall("data.txt"), 0);
  EXPECT_EQ(qx_filememory_uninstall("data.txt"), 0);
  EXPECT_EQ(qx_filememory_uninstall("data.txt"), -1);
  EXPECT_EQ(qx_filememory_getnbentry(), 0);
}

// Three entries, the middle and last of one name: open, size, buffer, kill
// and uninstall all reach the newest one, so a copy reads and sizes the
// same file.
TEST(qx_filememory, same_name_takes_the_newest_entry) {
  ASSERT_EQ(qx_filememory_directinstall("other", "zz", 2), 0);
  ASSERT_EQ(qx_filememory_directinstall("twin", "old", 3), 0);
  ASSERT_EQ(qx_filememory_directinstall("TWIN", "newer!", 6), 0);
  EXPECT_EQ(openread("twin"), "newer!");
  EXPECT_EQ(qx_file_getsize("twin"), 6);
  EXPECT_EQ(contents("twin"), "newer!");
  EXPECT_EQ(contents("other"), "zz");
  qx_filememory_directinstall("copy", nullptr, 0);
  qx_file_copy("twin", "copy");
  EXPECT_EQ(contents("copy"), "newer!");
  qx_file_kill("twin");
  EXPECT_EQ(qx_file_getsize("twin"), 0);
  EXPECT_EQ(qx_filememory_uninstall("twin"), 0);
  EXPECT_EQ(contents("twin"), "old");
  qx_filememory_uninstall("twin");
  qx_filememory_uninstall("other");
  qx_filememory_uninstall("copy");
  EXPECT_EQ(qx_filememory_getnbentry(), 0);
}

TEST(qx_filememory, directcreate_and_empty_entries) {
  qx_tfilememory* e = qx_filememory_directcreate("made");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->buffer, nullptr);
  EXPECT_EQ(e->size, 0);
  int32_t h = -1;
  qx_file_open("made", &h, QX_FILE_READ);
  EXPECT_GE(h, 0);
  qx_file_close(h);
  // Written in small pieces through a handle, the entry grows in place.
  qx_file_open("made", &h, QX_FILE_WRITE);
  for (int i = 0; i < 1000; ++i) qx_file_writeint32(h, i);
  qx_file_close(h);
  EXPECT_EQ(e->size, 4000);
  int32_t last = 0;
  std::memcpy(&last, e->buffer + 3996, 4);
  EXPECT_EQ(last, 999);
  // Appending after a seek to the end.
  qx_file_open("made", &h, QX_FILE_WRITE);
  qx_file_seek(h, 0, 2);
  qx_file_write(h, "x", 1);
  qx_file_close(h);
  EXPECT_EQ(e->size, 4001);
  qx_filememory_uninstall("made");
  EXPECT_EQ(qx_filememory_getbuffer("made", nullptr, nullptr), -1);
}

// The header classes reach the same table as the functions.
TEST(qx_filememory, header_classes_forward) {
  EXPECT_EQ(qx_filememory::directinstall("cls", "abc", 3), 0);
  EXPECT_EQ(qx_file::getsize("cls"), 3);
  int32_t h = -1;
  qx_file::open("cls", &h, QX_FILE_READ);
  int32_t v = 0;
  EXPECT_EQ(qx_file::readuint8(h, &v), 1);
  EXPECT_EQ(v, 'a');
  EXPECT_EQ(qx_filechunck::openread(h, 3, "abc", 0), -1);
  qx_file::close(h);
  EXPECT_EQ(qx_filememory::uninstall("cls"), 0);
}
