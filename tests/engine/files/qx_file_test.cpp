// The file API: disk and memory files behind one handle table, the sliding
// read-ahead window checked against a plain copy of the file, typed values
// checked byte for byte, and the whole-file operations by name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_lowdriver.h"
#include "qx_plugin.h"
#include "qx_test_files.h"
#include "qx_types.h"

namespace {

int32_t openfile(const char* path, int32_t mode) {
  int32_t h = -2;
  qx_file_open(path, &h, mode);
  return h;
}

std::vector<uint8_t> readall(const char* path) {
  int32_t h = openfile(path, QX_FILE_READ);
  std::vector<uint8_t> v(static_cast<size_t>(qx_file_getsize(path)));
  if (h >= 0 && !v.empty()) {
    EXPECT_EQ(qx_file_read(h, v.data(), static_cast<int32_t>(v.size())), int32_t(v.size()));
  }
  qx_file_close(h);
  return v;
}

// Restores the window size that a test changed.
struct cachesize {
  int32_t old = qx_file_getcachesize();
  explicit cachesize(int32_t n) { qx_file_setcachesize(n); }
  ~cachesize() { qx_file_setcachesize(old); }
};

}  // namespace

TEST(qx_file, open_failures_give_no_handle) {
  qx_test_folder dir;
  EXPECT_EQ(openfile("", QX_FILE_READ), -1);
  EXPECT_EQ(qx_file_lasterror(), -1);
  EXPECT_EQ(openfile("missing.bin", QX_FILE_READ), -1);
  EXPECT_EQ(qx_file_lasterror(), -1);
  // Write mode creates the file; the next open takes the freed index again.
  int32_t h = openfile("new.bin", QX_FILE_WRITE);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(qx_file_lasterror(), 0);
  qx_file_close(h);
  EXPECT_TRUE(std::filesystem::exists("new.bin"));
  EXPECT_EQ(qx_file_getsize("new.bin"), 0);
  // Operations on a handle outside the table fail.
  uint8_t b;
  EXPECT_EQ(qx_file_read(7, &b, 1), 0);
  EXPECT_EQ(qx_file_lasterror(), -1);
  EXPECT_EQ(qx_file_getpos(-1), 0);
  EXPECT_EQ(qx_file_lasterror(), -1);
  // An unknown mode gives a record that moves nothing and never fails.
  h = openfile("new.bin", 7);
  EXPECT_GE(h, 0);
  EXPECT_EQ(qx_file_write(h, "x", 1), 0);
  EXPECT_EQ(qx_file_read(h, &b, 1), 0);
  EXPECT_EQ(qx_file_lasterror(), 0);
  qx_file_close(h);
  // The end of a memory file is no failure either.
  ASSERT_EQ(qx_filememory_directinstall("m.bin", "ab", 2), 0);
  h = openfile("m.bin", QX_FILE_READ);
  uint8_t two[4];
  EXPECT_EQ(qx_file_read(h, two, 4), 2);
  EXPECT_EQ(qx_file_read(h, two, 4), 0);
  EXPECT_EQ(qx_file_lasterror(), 0);
  qx_file_close(h);
  qx_filememory_uninstall("m.bin");
}

// Every typed write lands as the little-endian bytes of its width, and
// every typed read brings the value back.
TEST(qx_file, typed_values_are_little_endian_bytes) {
  qx_test_folder dir;
  char text[512];
  std::memset(text, 0x5A, sizeof text);
  std::strcpy(text, "hello");
  int32_t h = openfile("typed.bin", QX_FILE_WRITE);
  ASSERT_GE(h, 0);
  EXPECT_EQ(qx_file_writeint8(h, -2), 1);
  EXPECT_EQ(qx_file_writeint16(h, 0x12345), 2);
  EXPECT_EQ(qx_file_writeint32(h, -100000), 4);
  EXPECT_EQ(qx_file_writeint64(h, 0x01020304), 4);
  EXPECT_EQ(qx_file_writevoid(h, 0xCAFEBABEu), 4);
  EXPECT_EQ(qx_file_writefloat(h, 1.5f), 4);
  EXPECT_EQ(qx_file_writefloat16(h, 1.0f), 2);
  EXPECT_EQ(qx_file_writefloat64(h, 0.25f), 8);
  EXPECT_EQ(qx_file_writestring(h, text), 512);
  qx_file_close(h);

  std::vector<uint8_t> want = {0xFE, 0x45, 0x23, 0x60, 0x79, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01,
                               0xBE, 0xBA, 0xFE, 0xCA, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x3C,
                               0, 0, 0, 0, 0, 0, 0xD0, 0x3F};
  want.resize(29 + 512);
  std::memcpy(want.data() + 29, text, 512);
  EXPECT_EQ(qx_test_readfile("typed.bin"), want);

  h = openfile("typed.bin", QX_FILE_READ);
  int32_t i8, u8, i16, i32, i64;
  uint32_t v;
  float f, f16, f64;
  char back[512];
  EXPECT_EQ(qx_file_readint8(h, &i8), 1);
  qx_file_seek(h, 0, 0);
  EXPECT_EQ(qx_file_readuint8(h, &u8), 1);
  EXPECT_EQ(qx_file_readint16(h, &i16), 2);
  EXPECT_EQ(qx_file_readint32(h, &i32), 4);
  EXPECT_EQ(qx_file_readint64(h, &i64), 4);
  EXPECT_EQ(qx_file_readvoid(h, &v), 4);
  EXPECT_EQ(qx_file_readfloat(h, &f), 4);
  EXPECT_EQ(qx_file_readfloat16(h, &f16), 2);
  EXPECT_EQ(qx_file_readfloat64(h, &f64), 8);
  EXPECT_EQ(qx_file_readstring(h, back), 512);
  EXPECT_EQ(i8, -2);
  EXPECT_EQ(u8, 254);
  EXPECT_EQ(i16, 0x2345);
  EXPECT_EQ(i32, -100000);
  EXPECT_EQ(i64, 0x01020304);
  EXPECT_EQ(v, 0xCAFEBABEu);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(f16, 1.0f);
  EXPECT_EQ(f64, 0.25f);
  EXPECT_EQ(std::memcmp(back, text, 512), 0);
  // At the end: nothing more, value untouched, and no failure for a disk file.
  int32_t untouched = 77;
  EXPECT_EQ(qx_file_readint32(h, &untouched), 0);
  EXPECT_EQ(untouched, 77);
  EXPECT_EQ(qx_file_lasterror(), 0);
  qx_file_close(h);
}

// Random small and large reads and seeks through windows of several sizes
// must deliver exactly the bytes of the file at the reported positions.
TEST(qx_file, windowed_reads_match_the_file) {
  qx_test_folder dir;
  std::vector<uint8_t> data = qx_test_noise(100003, 11);
  qx_test_writefile("noise.bin", data);
  for (int32_t window : {0, 64, 1000, 8192}) {
    cachesize cs(window);
    EXPECT_EQ(qx_file_getcachesize(), window & ~3);
    int32_t h = openfile("noise.bin", QX_FILE_READ);
    ASSERT_GE(h, 0);
    std::mt19937 rng(static_cast<uint32_t>(window));
    int64_t pos = 0;
    std::vector<uint8_t> got(20000);
    for (int step = 0; step < 3000; ++step) {
      int kind = rng() % 10;
      if (kind < 2) {
        int32_t whence = rng() % 3;
        int32_t offset = static_cast<int32_t>(rng() % 120000) - 10000;
        qx_file_seek(h, offset, whence);
        int64_t base = whence == 0 ? 0 : whence == 1 ? pos : int64_t(data.size());
        int64_t lo = whence == 2 ? -int64_t(data.size()) : (whence == 1 ? -pos : 0);
        int64_t hi = whence == 2 ? 0 : int64_t(data.size()) - (whence == 1 ? pos : 0);
        pos = base + std::clamp<int64_t>(offset, lo, hi);
        ASSERT_EQ(qx_file_getpos(h), pos);
        continue;
      }
      int32_t n = kind < 8 ? static_cast<int32_t>(rng() % 40) + 1 : static_cast<int32_t>(rng() % 20000);
      int32_t r = qx_file_read(h, got.data(), n);
      int32_t expect = static_cast<int32_t>(std::min<int64_t>(n, int64_t(data.size()) - pos));
      ASSERT_EQ(r, expect) << "window " << window << " step " << step;
      ASSERT_EQ(std::memcmp(got.data(), data.data() + pos, static_cast<size_t>(r)), 0) << "step " << step;
      pos += r;
      ASSERT_EQ(qx_file_getpos(h), pos);
    }
    qx_file_close(h);
  }
}

// Writes mixed into reads and seeks on a file opened for update: through
// every window size, each read returns what a plain copy of the file holds
// after the writes so far, and the file ends up as that copy.
TEST(qx_file, reads_writes_and_seeks_match_a_copy) {
  qx_test_folder dir;
  for (int32_t window : {0, 64, 8192}) {
    cachesize cs(window);
    std::vector<uint8_t> copy = qx_test_noise(30000, 1);
    qx_test_writefile("update.bin", copy);
    int32_t h = openfile("update.bin", QX_FILE_WRITE);
    ASSERT_GE(h, 0);
    std::mt19937 rng(static_cast<uint32_t>(window) + 5);
    int64_t pos = 0;
    std::vector<uint8_t> buf(5000);
    for (int step = 0; step < 2000; ++step) {
      int kind = rng() % 10;
      if (kind < 2) {
        pos = rng() % (copy.size() + 1);
        qx_file_seek(h, static_cast<int32_t>(pos), 0);
      } else if (kind < 4) {
        int32_t n = static_cast<int32_t>(rng() % 3000) + 1;
        for (int32_t i = 0; i < n; ++i) buf[static_cast<size_t>(i)] = static_cast<uint8_t>(rng());
        ASSERT_EQ(qx_file_write(h, buf.data(), n), n);
        if (pos + n > int64_t(copy.size())) copy.resize(static_cast<size_t>(pos + n));
        std::memcpy(copy.data() + pos, buf.data(), static_cast<size_t>(n));
        pos += n;
      } else {
        int32_t n = static_cast<int32_t>(kind < 8 ? rng() % 40 + 1 : rng() % 5000);
        int32_t r = qx_file_read(h, buf.data(), n);
        ASSERT_EQ(r, std::min<int64_t>(n, int64_t(copy.size()) - pos)) << "window " << window << " step " << step;
        ASSERT_EQ(std::memcmp(buf.data(), copy.data() + pos, static_cast<size_t>(r)), 0) << "step " << step;
        pos += r;
      }
      ASSERT_EQ(qx_file_getpos(h), pos);
    }
    qx_file_close(h);
    EXPECT_EQ(qx_test_readfile("update.bin"), copy) << "window " << window;
  }
}

namespace {

// Counts the driver seeks the file API asks for, then lets the back end do them.
int32_t DriverSeeks = 0;
int32_t countseek() {
  ++DriverSeeks;
  return qx_lowdriver_headless()->fileseek(qx_plugin_callbackgetvoidparameter(0),
                                           qx_plugin_callbackgetintparameter(1),
                                           qx_plugin_callbackgetintparameter(2));
}

}  // namespace

// Inside the window a seek back costs no driver call; a seek to the window's
// first byte empties it and repositions the stream.
TEST(qx_file, seeks_inside_the_window_stay_off_the_driver) {
  qx_test_folder dir;
  std::vector<uint8_t> data = qx_test_noise(20000, 4);
  qx_test_writefile("window.bin", data);
  cachesize cs(8192);
  qx_plugin_install();
  qx_plugin_callbackinsert("qx_driver_fileseekcb", reinterpret_cast<void (*)()>(countseek));
  int32_t h = openfile("window.bin", QX_FILE_READ);
  ASSERT_GE(h, 0);
  uint8_t b[100];
  ASSERT_EQ(qx_file_read(h, b, 100), 100);
  ASSERT_EQ(qx_file_read(h, b, 100), 100);
  struct row { int32_t offset, whence, seeks; };
  for (row r : {row{50, 0, 0}, row{-30, 1, 0}, row{120, 0, 0}, row{0, 0, 1}, row{-19995, 2, 0}, row{15000, 0, 1}}) {
    DriverSeeks = 0;
    qx_file_seek(h, r.offset, r.whence);
    int32_t at = qx_file_getpos(h);
    EXPECT_EQ(DriverSeeks, r.seeks) << r.offset << "/" << r.whence;
    ASSERT_EQ(qx_file_read(h, b, 10), 10);
    EXPECT_EQ(std::memcmp(b, data.data() + at, 10), 0) << r.offset << "/" << r.whence;
  }
  qx_file_close(h);
  qx_plugin_callbackfree();
}

// A file that shrinks under an open handle: every read path reports the bytes
// it really delivered instead of the count asked for.
TEST(qx_file, short_disk_read_reports_bytes_delivered) {
  qx_test_folder dir;
  std::vector<uint8_t> data = qx_test_noise(50000, 3);
  struct row { int32_t window, first, ask; };
  for (row r : {row{8192, 0, 100}, row{8192, 10, 30000}, row{0, 0, 30000}, row{8192, 0, 3000}}) {
    qx_test_writefile("shrink.bin", data);
    cachesize cs(r.window);
    int32_t h = openfile("shrink.bin", QX_FILE_READ);
    std::vector<uint8_t> got(static_cast<size_t>(r.ask));
    if (r.first) {
      ASSERT_EQ(qx_file_read(h, got.data(), r.first), r.first);
    }
    ASSERT_EQ(truncate("shrink.bin", 40), 0);
    int32_t n = qx_file_read(h, got.data(), r.ask);
    // Bytes already in the window may still come; never more than were read.
    int32_t most = r.window && r.first ? std::min(r.ask, 8192 - r.first) : 40 - r.first;
    EXPECT_LE(n, most) << r.window << " " << r.first << " " << r.ask;
    EXPECT_EQ(std::memcmp(got.data(), data.data() + r.first, static_cast<size_t>(n)), 0);
    EXPECT_EQ(qx_file_getpos(h), r.first + n);
    qx_file_close(h);
  }
}

TEST(qx_file, seek_clamps_into_the_file) {
  qx_test_folder dir;
  qx_test_writefile("ten.bin", std::vector<uint8_t>(10, 1));
  ASSERT_EQ(qx_filememory_directinstall("mem.bin", "0123456789", 10), 0);
  struct row { int32_t start, offset, whence, expect; };
  const row rows[] = {{3, 5, 2, 10}, {3, -20, 2, 0}, {3, -4, 2, 6}, {3, 50, 0, 10}, {3, -1, 0, 0},
                      {3, 4, 1, 7},  {3, -9, 1, 0},  {3, 9, 1, 10}};
  for (const char* name : {"ten.bin", "mem.bin"}) {
    int32_t h = openfile(name, QX_FILE_READ);
    for (const row& r : rows) {
      qx_file_seek(h, r.start, 0);
      qx_file_seek(h, r.offset, r.whence);
      EXPECT_EQ(qx_file_getpos(h), r.expect) << name << " " << r.offset << "/" << r.whence;
      EXPECT_EQ(qx_file_lasterror(), 0);
    }
    qx_file_close(h);
  }
  qx_filememory_uninstall("mem.bin");
}

TEST(qx_file, table_shrinks_to_its_last_open_record) {
  qx_test_folder dir;
  qx_test_writefile("a.bin", {1});
  int32_t h0 = openfile("a.bin", QX_FILE_READ), h1 = openfile("a.bin", QX_FILE_READ),
          h2 = openfile("a.bin", QX_FILE_READ);
  ASSERT_EQ(h0, 0);
  ASSERT_EQ(h1, 1);
  ASSERT_EQ(h2, 2);
  qx_file_close(h0);
  qx_file_close(h1);
  // Closed records below an open one stay: they do nothing and do not fail.
  uint8_t b;
  EXPECT_EQ(qx_file_read(h0, &b, 1), 0);
  EXPECT_EQ(qx_file_lasterror(), 0);
  int32_t h3 = openfile("a.bin", QX_FILE_READ);
  EXPECT_EQ(h3, 3);
  qx_file_close(h3);
  qx_file_close(h2);
  EXPECT_EQ(openfile("a.bin", QX_FILE_READ), 0);
  qx_file_close(0);
}

// A failed driver write fails the handle: every later operation fails
// until the handle is closed.
TEST(qx_file, failed_handle_stays_failed) {
  qx_test_folder dir;
  qx_test_writefile("ro.bin", {1, 2, 3});
  int32_t h = openfile("ro.bin", QX_FILE_READ);
  EXPECT_EQ(qx_file_write(h, "x", 1), 0);
  EXPECT_EQ(qx_file_lasterror(), -1);
  uint8_t b;
  EXPECT_EQ(qx_file_read(h, &b, 1), 0);
  EXPECT_EQ(qx_file_lasterror(), -1);
  qx_file_seek(h, 0, 0);
  EXPECT_EQ(qx_file_lasterror(), -1);
  qx_file_close(h);
  EXPECT_EQ(qx_file_lasterror(), -1);
  // A read of 0 bytes leaves the last error as it was.
  h = openfile("ro.bin", QX_FILE_READ);
  qx_file_read(99, &b, 1);
  EXPECT_EQ(qx_file_read(h, &b, 0), 0);
  EXPECT_EQ(qx_file_lasterror(), -1);
  qx_file_close(h);
}

TEST(qx_file, memory_file_hides_disk_in_both_modes) {
  qx_test_folder dir;
  qx_test_writefile("same.bin", qx_test_bytes("disk"));
  ASSERT_EQ(qx_filememory_directinstall("SAME.bin", "memory", 6), 0);
  EXPECT_EQ(qx_file_getsize("same.bin"), 6);
  EXPECT_EQ(readall("same.BIN"), qx_test_bytes("memory"));
  // Writing goes to the memory file, growing it, and never to the disk.
  int32_t h = openfile("same.bin", QX_FILE_WRITE);
  qx_file_seek(h, 0, 2);
  EXPECT_EQ(qx_file_write(h, "+more", 5), 5);
  qx_file_seek(h, 20, 0);  // clamped to the size
  EXPECT_EQ(qx_file_getpos(h), 11);
  qx_file_close(h);
  EXPECT_EQ(readall("same.bin"), qx_test_bytes("memory+more"));
  EXPECT_EQ(qx_test_readfile("same.bin"), qx_test_bytes("disk"));
  // Kill empties the memory file but keeps its name: it still opens, empty.
  qx_file_kill("same.bin");
  EXPECT_EQ(qx_file_getsize("same.bin"), 0);
  h = openfile("same.bin", QX_FILE_READ);
  EXPECT_GE(h, 0);
  uint8_t b;
  EXPECT_EQ(qx_file_read(h, &b, 1), 0);
  qx_file_close(h);
  EXPECT_TRUE(std::filesystem::exists("same.bin"));
  qx_filememory_uninstall("same.bin");
  EXPECT_EQ(readall("same.bin"), qx_test_bytes("disk"));
}

// A memory handle whose entry is killed or removed meanwhile never reads the
// released bytes nor another entry.
// The end as a seek to it would find it, asked without moving: the window
// and the driver stream stay where they were. A memory file that grew under
// the handle ends at its new size, as the seek finds it.
TEST(qx_file, end_position_is_asked_without_moving) {
  qx_test_folder dir;
  std::vector<uint8_t> data = qx_test_noise(20000, 5);
  qx_test_writefile("end.bin", data);
  ASSERT_EQ(qx_filememory_directinstall("end.mem", "0123456789", 10), 0);
  cachesize cs(8192);
  qx_plugin_install();
  qx_plugin_callbackinsert("qx_driver_fileseekcb", reinterpret_cast<void (*)()>(countseek));
  for (const char* name : {"end.bin", "end.mem"}) {
    int32_t h = openfile(name, QX_FILE_READ);
    ASSERT_GE(h, 0);
    uint8_t b[4];
    ASSERT_EQ(qx_file_read(h, b, 4), 4);
    if (std::strcmp(name, "end.mem") == 0) {
      int32_t w = openfile(name, QX_FILE_WRITE);
      qx_file_seek(w, 0, 2);
      ASSERT_EQ(qx_file_write(w, "abcde", 5), 5);
      qx_file_close(w);
    }
    DriverSeeks = 0;
    const int32_t end = qx_file_getendpos(h);
    EXPECT_EQ(DriverSeeks, 0) << name;
    EXPECT_EQ(qx_file_getpos(h), 4) << name;
    ASSERT_EQ(qx_file_read(h, b, 4), 4);
    EXPECT_EQ(b[0], std::strcmp(name, "end.mem") == 0 ? '4' : data[4]) << name;
    qx_file_seek(h, 0, 2);
    EXPECT_EQ(end, qx_file_getpos(h)) << name;
    EXPECT_EQ(end, std::strcmp(name, "end.mem") == 0 ? 15 : 20000) << name;
    qx_file_close(h);
  }
  EXPECT_EQ(qx_file_getendpos(-1), 0);
  EXPECT_EQ(qx_file_lasterror(), -1);
  qx_plugin_callbackfree();
  qx_filememory_uninstall("end.mem");
}

TEST(qx_file, memory_handle_survives_its_entry) {
  ASSERT_EQ(qx_filememory_directinstall("first.bin", "AAAA", 4), 0);
  ASSERT_EQ(qx_filememory_directinstall("second.bin", "BBBB", 4), 0);
  int32_t h = openfile("second.bin", QX_FILE_READ);
  qx_filememory_uninstall("first.bin");  // second.bin moves down in the table
  char b[4] = {};
  EXPECT_EQ(qx_file_read(h, b, 2), 2);
  EXPECT_EQ(std::memcmp(b, "BB", 2), 0);
  qx_file_kill("second.bin");
  EXPECT_EQ(qx_file_read(h, b, 2), 0);
  qx_filememory_uninstall("second.bin");
  EXPECT_EQ(qx_file_read(h, b, 2), 0);
  EXPECT_EQ(qx_file_lasterror(), -1);
  qx_file_close(h);
}

TEST(qx_file, copy_append_middle_backup) {
  qx_test_folder dir;
  std::vector<uint8_t> data = qx_test_noise(150000, 5);  // two full blocks and a rest
  qx_test_writefile("src.bin", data);
  qx_test_writefile("dst.bin", qx_test_bytes("old contents that are longer"));
  qx_file_copy("src.bin", "dst.bin");
  EXPECT_EQ(qx_test_readfile("dst.bin"), data);
  qx_file_append("src.bin", "dst.bin");
  std::vector<uint8_t> twice = data;
  twice.insert(twice.end(), data.begin(), data.end());
  EXPECT_EQ(qx_test_readfile("dst.bin"), twice);

  struct row { int32_t start, length; bool copies; };
  for (row r : {row{100, 50, true}, row{149990, 10, true}, row{149990, 11, false}, row{-1, 5, false},
                row{0, 150000, true}}) {
    qx_test_writefile("mid.bin", qx_test_bytes("untouched"));
    qx_file_middle("src.bin", "mid.bin", r.start, r.length);
    std::vector<uint8_t> want = r.copies ? std::vector<uint8_t>(data.begin() + r.start, data.begin() + r.start + r.length)
                                         : qx_test_bytes("untouched");
    EXPECT_EQ(qx_test_readfile("mid.bin"), want) << r.start << "+" << r.length;
  }
  qx_file_backup("src.bin");
  EXPECT_EQ(qx_test_readfile("src.bin.bak"), data);
  qx_file_backup("nothing.bin");
  EXPECT_FALSE(std::filesystem::exists("nothing.bin.bak"));
  qx_file_kill("src.bin.bak");
  EXPECT_FALSE(std::filesystem::exists("src.bin.bak"));
}

TEST(qx_file, directories_recursive) {
  qx_test_folder dir;
  qx_file_createdirectoryrecursive("one/two/three/");
  EXPECT_TRUE(std::filesystem::is_directory("one/two/three"));
  qx_file_createdirectoryrecursive("a/b/c");
  EXPECT_TRUE(std::filesystem::is_directory("a/b"));
  EXPECT_FALSE(std::filesystem::exists("a/b/c"));
  qx_file_deletedirectoryrecursive("one/two/three/");
  EXPECT_FALSE(std::filesystem::exists("one"));
  char name[512];
  EXPECT_NE(qx_file_getcurrentdirectory(name), 0);
  EXPECT_EQ(std::string(name), std::filesystem::current_path().string() + "/");
}

TEST(qx_file, stepwise_read) {
  qx_test_folder dir;
  std::vector<uint8_t> data = qx_test_noise(1000, 9);
  qx_test_writefile("steps.bin", data);
  int32_t h = openfile("steps.bin", QX_FILE_READ);
  std::vector<uint8_t> got(1000);
  qx_tfileasyncread* r = qx_file_asyncstart(h, 1000, got.data(), 300);
  int calls = 1;
  while (qx_file_asyncread(r)) ++calls;
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(got, data);
  EXPECT_EQ(qx_file_asyncread(nullptr), 0);
  qx_file_asyncstop(qx_file_asyncstart(h, 10, got.data(), 0));
  qx_file_close(h);
}
