// Virtual file containers: built from files and folders, checked by the
// Python reader, mounted at the start of a file, appended to another file or
// in the old flat form, and read through qx_file_open like disk files.
// Extraction must stay inside the current folder whatever the member names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "qx_dsp.h"
#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_filevirtual.hpp"
#include "qx_mem.h"
#include "qx_packfile.h"
#include "qx_stringarray.h"
#include "qx_test_files.h"
#include "qx_types.h"
#include "qx_winbox.h"

namespace fs = std::filesystem;

namespace {

// Reads a whole file through the engine's own name lookup, so a memory file or a mounted member
// hides a disk file of the same name. The tests set it against qx_test_readfile, which sees the
// disk bytes even while such a member is mounted. The length comes from a second lookup by name,
// not from the handle, so open and getsize have to agree on which file the name means.
std::vector<uint8_t> readname(const char* name) {
  int32_t h = -1;
  qx_file_open(name, &h, QX_FILE_READ);
  std::vector<uint8_t> v(static_cast<size_t>(qx_file_getsize(name)));
  if (h >= 0 && !v.empty()) {
    EXPECT_EQ(qx_file_read(h, v.data(), int32_t(v.size())), int32_t(v.size())) << name;
  }
  qx_file_close(h);
  return v;
}

// Joins the newest console line and its colour as "text|colour", so one comparison checks both.
// Index QX_WINBOX_CONSOLNBLINE - 1 is the newest line.
std::string lastline() {
  char text[80];
  int32_t colour = 0;
  qx_winbox_getconsolline(QX_WINBOX_CONSOLNBLINE - 1, text, &colour);
  return std::string(text) + "|" + std::to_string(colour);
}

// Three files of 10, 20 and 30 bytes in a container "box.dat".
struct three {
  // The bytes stay here after a test deletes the disk files, so members can still be compared.
  // Different lengths and seeds make a mix-up between members show.
  std::vector<uint8_t> a = qx_test_noise(10, 1), b = qx_test_noise(20, 2), c = qx_test_noise(30, 3);
  // Writes to the current folder, so a qx_test_folder must be made first. Members are numbered in
  // the order they are added: A.bin is 0, b.bin is 1 and c.bin is 2. The data/ prefix exists just
  // in the member names; no such folder is made on disk.
  three() {
    qx_test_writefile("a.bin", a);
    qx_test_writefile("b.bin", b);
    qx_test_writefile("c.bin", c);
    qx_filevirtual_createopen("box.dat");
    EXPECT_EQ(qx_filevirtual_createaddfile("a.bin", "data/A.bin"), 0);
    EXPECT_EQ(qx_filevirtual_createaddfile("b.bin", "data/b.bin"), 0);
    EXPECT_EQ(qx_filevirtual_createaddfile("c.bin", "c.bin"), 0);
    qx_filevirtual_createclose();
  }
};

// Eight lower-case hex digits with leading zeros, the form in which the Python checker lists a
// member's checksum.
std::string crc(const std::vector<uint8_t>& v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", qx_dsp_getcrc(v.data(), uint32_t(v.size())));
  return text;
}

}  // namespace

TEST(qx_filevirtual, built_container_has_the_documented_layout) {
  qx_test_folder dir;
  three files;
  int status = -1;
  std::string tree = qx_test_chunkcheck("tree box.dat", &status);
  ASSERT_EQ(status, 0) << tree;
  // Chunk lines give tag, offset and size, and FVRT spans the whole file. FILE holds an 8-byte
  // header plus 10 + 20 + 30 member bytes, which makes 68, so SARR must start at 20 + 68 = 88. The
  // tree is cut before SARR because its size is not pinned here.
  EXPECT_EQ(tree.substr(0, tree.find("  SARR")), "FVRT 0 " + std::to_string(qx_test_readfile("box.dat").size()) +
                                                     "\n  VERS 8 12\n  FILE 20 68\n");
  EXPECT_NE(tree.find("\n  SARR 88 "), std::string::npos);
  std::string listed = qx_test_chunkcheck("fvrt box.dat", &status);
  ASSERT_EQ(status, 0) << listed;
  // Rows give name, size, offset and checksum. Offsets count from the start of the file and
  // members are packed without gaps: the FILE payload begins at 20 + 8 = 28, then come 28 + 10 =
  // 38 and 38 + 20 = 58.
  EXPECT_EQ(listed, "fvrt 5977 3\ndata/A.bin 10 28 " + crc(files.a) + "\ndata/b.bin 20 38 " + crc(files.b) +
                        "\nc.bin 30 58 " + crc(files.c) + "\n");
  qx_test_fuzzseed("filevirtual", "three", qx_test_readfile("box.dat"));
}

TEST(qx_filevirtual, members_read_like_disk_files) {
  qx_test_folder dir;
  three files;
  qx_filevirtual_install();
  qx_tfilevirtual* c = qx_filevirtual_insert("box.dat", 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(qx_filevirtual_getnbfile(c), 3);
  EXPECT_EQ(qx_filevirtual_getnamedfile(c, "DATA/a.BIN"), 0);
  EXPECT_EQ(qx_filevirtual_getfileoffset(c, 1), 38);
  EXPECT_EQ(qx_filevirtual_getfilesize(c, 2), 30);
  EXPECT_STREQ(qx_filevirtual_getfilename(c, 1), "data/b.bin");
  EXPECT_EQ(qx_filevirtual_getnamedfilevirtual("BOX.dat"), c);
  EXPECT_EQ(qx_filevirtual_getnamedfilevirtual("other.dat"), nullptr);
  // c.bin stays on disk on purpose: its member has the same name, which the write test further
  // down relies on.
  fs::remove("a.bin");
  fs::remove("b.bin");
  EXPECT_EQ(readname("data/a.bin"), files.a);
  EXPECT_EQ(readname("Data/B.bin"), files.b);
  EXPECT_EQ(qx_file_getsize("data/b.bin"), 20);
  // Two members read in turns through the one container handle.
  int32_t ha = -1, hb = -1;
  qx_file_open("data/a.bin", &ha, QX_FILE_READ);
  qx_file_open("data/b.bin", &hb, QX_FILE_READ);
  uint8_t x[5], y[5];
  // Both handles share one container, so each member handle has to keep its own position. Two
  // rounds of 5 bytes bring ha to the end of its 10-byte member and hb to the middle of its 20.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(qx_file_read(ha, x, 5), 5);
    ASSERT_EQ(qx_file_read(hb, y, 5), 5);
    EXPECT_EQ(std::memcmp(x, files.a.data() + 5 * i, 5), 0);
    EXPECT_EQ(std::memcmp(y, files.b.data() + 5 * i, 5), 0);
  }
  // Origin 2 is the end of the member, not of the container: 20 - 3 = 17, so a request for 5 bytes
  // yields the 3 that are left.
  qx_file_seek(hb, -3, 2);
  EXPECT_EQ(qx_file_read(hb, y, 5), 3);
  EXPECT_EQ(std::memcmp(y, files.b.data() + 17, 3), 0);
  // At a member's end a read fails the handle.
  EXPECT_EQ(qx_file_read(ha, x, 5), 0);
  EXPECT_EQ(qx_file_lasterror(), -1);
  // Seeking back to the start does not clear the failure; the handle goes on reporting -1.
  qx_file_seek(ha, 0, 0);
  EXPECT_EQ(qx_file_lasterror(), -1);
  qx_file_close(ha);
  qx_file_close(hb);
  // Members are read-only: a write open of the name goes to the disk.
  int32_t hw = -1;
  qx_file_open("c.bin", &hw, QX_FILE_WRITE);
  EXPECT_EQ(qx_file_write(hw, "disk", 4), 4);
  qx_file_close(hw);
  EXPECT_EQ(qx_test_readfile("c.bin").size(), 30u);  // existing bytes kept, first four replaced
  EXPECT_EQ(readname("c.bin"), files.c);             // the member still hides it
  qx_filevirtual_delete(c);
  // With the container unmounted the name falls through to the disk file, which now begins with
  // the d of "disk".
  EXPECT_EQ(readname("c.bin")[0], 'd');
  qx_filevirtual_uninstall();
}

TEST(qx_filevirtual, lookup_order_memory_member_disk) {
  qx_test_folder dir;
  qx_test_writefile("x.txt", qx_test_bytes("first"));
  qx_filevirtual_createopen("one.dat");
  qx_filevirtual_createaddfile("x.txt", "x.txt");
  qx_filevirtual_createclose();
  qx_test_writefile("x.txt", qx_test_bytes("second"));
  qx_filevirtual_createopen("two.dat");
  qx_filevirtual_createaddfile("x.txt", "x.txt");
  qx_filevirtual_createclose();
  qx_test_writefile("x.txt", qx_test_bytes("disk"));
  // Mount order decides, not build order: two.dat is mounted first, so its "second" wins over the
  // "first" in one.dat, which sits at index 1.
  qx_tfilevirtual* two = qx_filevirtual_insert("two.dat", 0);
  qx_tfilevirtual* one = qx_filevirtual_insert("one.dat", 0);
  EXPECT_EQ(qx_filevirtual_getnbfilevirtual(), 2);
  EXPECT_EQ(qx_filevirtual_getindexedfilevirtual(1), one);
  EXPECT_EQ(qx_filevirtual_getindexedfilevirtual(2), nullptr);
  int32_t index = -1;
  EXPECT_EQ(qx_filevirtual_findfile("X.TXT", &index), two);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(readname("x.txt"), qx_test_bytes("second"));
  qx_filememory_directinstall("x.txt", "memory", 6);
  EXPECT_EQ(readname("x.txt"), qx_test_bytes("memory"));
  qx_filememory_uninstall("x.txt");
  qx_filevirtual_delete(two);
  EXPECT_EQ(readname("x.txt"), qx_test_bytes("first"));
  // A memory file installed from a member keeps the member's bytes.
  EXPECT_EQ(qx_filememory_install("x.txt"), 0);
  qx_filevirtual_delete(one);
  EXPECT_EQ(readname("x.txt"), qx_test_bytes("first"));
  qx_filememory_uninstall("x.txt");
  EXPECT_EQ(readname("x.txt"), qx_test_bytes("disk"));
  EXPECT_EQ(qx_filevirtual_findfile("x.txt", &index), nullptr);
}

TEST(qx_filevirtual, appended_container_mounts_from_the_last_bytes) {
  qx_test_folder dir;
  three files;
  std::vector<uint8_t> host = qx_test_noise(1000, 9);
  qx_test_writefile("host.exe", host);
  qx_filevirtual_attach("box.dat", "host.exe");
  std::vector<uint8_t> joined = qx_test_readfile("host.exe");
  // The joined file is the host, then the container, then four bytes holding the host's old
  // length. That length, 1000, is also where the container starts.
  ASSERT_EQ(joined.size(), 1000 + qx_test_readfile("box.dat").size() + 4);
  EXPECT_EQ(qx_rd32(joined.data() + joined.size() - 4), 1000u);
  EXPECT_TRUE(std::equal(host.begin(), host.end(), joined.begin()));
  int status = -1;
  std::string listed = qx_test_chunkcheck("fvrt host.exe -1", &status);
  EXPECT_EQ(status, 0) << listed;
  qx_test_fuzzseed("filevirtual", "appended", joined);
  // A start of -1 tells insert to take the container's position from those last four bytes.
  qx_tfilevirtual* c = qx_filevirtual_insert("host.exe", -1);
  ASSERT_NE(c, nullptr);
  // Member offsets are absolute in the host file: 1000 + 28 for the first member and 1000 + 58 for
  // the third.
  EXPECT_EQ(qx_filevirtual_getfileoffset(c, 0), 1028);
  EXPECT_EQ(qx_filevirtual_getfileoffset(c, 2), 1058);
  EXPECT_EQ(readname("c.bin"), files.c);
  EXPECT_EQ(readname("data/a.bin"), files.a);
  qx_filevirtual_delete(c);
  // Attach does nothing when either file is missing or empty.
  qx_filevirtual_attach("missing.dat", "host.exe");
  EXPECT_EQ(qx_test_readfile("host.exe"), joined);
  // A host that cannot take the container (a full disk: here a file-size
  // limit below the joined size) stays as it was, its permissions too, and
  // the console says which file and why.
  qx_test_writefile("host.exe", host);
  ASSERT_EQ(chmod("host.exe", 0751), 0);
  // The limit of 1100 has to fall between the host's 1000 bytes and the joined size, or the attach
  // below would not run into it.
  ASSERT_GT(joined.size(), 1100u);
  // The function reports through its return value, 0 when both console lines match: the message on
  // the line before last, then the file name and the system's reason on the last.
  EXPECT_EQ(qx_test_withfilelimit(1100, [] {
              qx_winbox_consolinstall();
              qx_filevirtual_attach("box.dat", "host.exe");
              char first[80], second[80];
              int32_t colour = 0;
              qx_winbox_getconsolline(QX_WINBOX_CONSOLNBLINE - 2, first, &colour);
              qx_winbox_getconsolline(QX_WINBOX_CONSOLNBLINE - 1, second, &colour);
              return std::string(first) == "qx_filevirtual_attach() error: file not written:" &&
                             std::string(second) == "host.exe: File too large"
                         ? 0
                         : 1;
            }),
            0);
  EXPECT_EQ(qx_test_readfile("host.exe"), host);
  // Without the limit the same attach must give exactly the bytes of the first one, so the failed
  // try left nothing behind that disturbs it.
  qx_filevirtual_attach("box.dat", "host.exe");
  EXPECT_EQ(qx_test_readfile("host.exe"), joined);
  EXPECT_EQ(std::filesystem::status("host.exe").permissions(), static_cast<std::filesystem::perms>(0751))
      << "the attached host stays a program";
}

// The flat form: 80 unread bytes, then name, size, offset entries up to a
// zero byte; member bytes start right after the table.
TEST(qx_filevirtual, flat_form_and_its_name_limit) {
  qx_test_folder dir;
  // The filler is 0xEE rather than zero, so that a reader which did use these bytes would be
  // noticed.
  std::vector<uint8_t> flat(80, 0xEE);
  // One entry, then the terminator: the name with its zero takes 2 bytes, size 3 and offset 0 take
  // four little-endian bytes each, and a zero byte ends the table. That is 11 bytes, and the
  // entry's offset counts from there, so the member lies at 80 + 11 = 91.
  flat.insert(flat.end(), {'a', 0, 3, 0, 0, 0, 0, 0, 0, 0, 0});
  flat.insert(flat.end(), {'x', 'y', 'z'});
  qx_test_writefile("flat.bin", flat);
  qx_test_fuzzseed("filevirtual", "flat", flat);
  qx_tfilevirtual* c = qx_filevirtual_insert("flat.bin", 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(qx_filevirtual_getfileoffset(c, 0), 91);
  EXPECT_EQ(readname("A"), qx_test_bytes("xyz"));
  qx_filevirtual_delete(c);

  // Names hold at most 510 characters: one that reaches 511, ended or not,
  // is a table without its terminator.
  qx_winbox_consolinstall();
  struct {
    size_t length;
    bool ended, mounts;
  } names[] = {{510, true, true}, {511, true, false}, {600, false, false}};
  for (const auto& n : names) {
    std::vector<uint8_t> bytes(80, 0);
    bytes.insert(bytes.end(), n.length, 'n');
    // Ends the name, then gives size 1, offset 0, the table's zero byte and the single member byte
    // z. The 600-character row skips all this, so its name runs to the end of the file.
    if (n.ended) bytes.insert(bytes.end(), {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 'z'});
    qx_test_writefile("long.bin", bytes);
    // A marker line: a quiet mount leaves "-" as the last line, while a refused one must have
    // printed the file name after it.
    qx_winbox_printconsol("-");
    qx_tfilevirtual* m = qx_filevirtual_insert("long.bin", 0);
    EXPECT_EQ(m != nullptr, n.mounts) << n.length;
    EXPECT_EQ(lastline(), n.mounts ? "-|0" : "long.bin|0") << n.length;
    if (m) {
      EXPECT_EQ(readname(std::string(n.length, 'n').c_str()), qx_test_bytes("z"));
    }
    // m is null for the refused rows, so delete has to accept null and the count must be 0 either
    // way.
    qx_filevirtual_delete(m);
    EXPECT_EQ(qx_filevirtual_getnbfilevirtual(), 0);
  }
  qx_winbox_consoluninstall();
}

TEST(qx_filevirtual, damaged_containers_do_not_mount) {
  qx_test_folder dir;
  three files;
  const std::vector<uint8_t> good = qx_test_readfile("box.dat");
  // Starts from the good image each time, so a row carries one changed 32-bit field and nothing
  // else.
  auto patch = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> f = good;
    qx_wr32(f.data() + at, v);
    return f;
  };
  // The SARR's TEXT records: 88 (SARR) + 8 + 12 (VERS) + 520 (NAME) + 8 + 4.
  size_t records = 88 + 8 + 12 + 520 + 12;
  std::vector<uint8_t> novers = good;
  // Just the tag changes, at offset 8 for VERS and 88 for SARR. The size fields stay valid, so a
  // search can still step over the renamed chunk and must fail because the tag is not there.
  std::memcpy(novers.data() + 8, "XXXX", 4);
  std::vector<uint8_t> nosarr = good;
  std::memcpy(nosarr.data() + 88, "XXXX", 4);
  struct row { const char* what; std::vector<uint8_t> bytes; int32_t start; };
  const row rows[] = {
      {"member past the end", patch(records + 24, 5000), 0},
      {"negative member size", patch(records + 24, 0xFFFFFFF0), 0},
      {"negative member offset", patch(records + 28, 0xFFFFFF00), 0},
      {"no VERS", novers, 0},
      {"no SARR", nosarr, 0},
      {"FVRT size past the end", patch(4, 100000), 0},
      {"start past the end", good, 100000},
      {"appended offset past the end", patch(good.size() - 4, 0x7FFFFFF0), -1},
      {"negative appended offset", patch(good.size() - 4, 0xFFFFFFF0), -1},
  };
  for (const row& r : rows) {
    qx_test_writefile("bad.dat", r.bytes);
    qx_test_fuzzseed("filevirtual", std::string("bad_") + std::to_string(&r - rows), r.bytes);
    EXPECT_EQ(qx_filevirtual_insert("bad.dat", r.start), nullptr) << r.what;
    EXPECT_EQ(qx_filevirtual_getnbfilevirtual(), 0) << r.what;
  }
  // Every failed mount released its handle: the next open is handle 0.
  int32_t h = -1;
  qx_file_open("box.dat", &h, QX_FILE_READ);
  EXPECT_EQ(h, 0);
  qx_file_close(h);
}

TEST(qx_filevirtual, directories_in_slices_and_packed) {
  qx_test_folder dir;
  fs::create_directory("in");
  for (int i = 0; i < 5; ++i) qx_test_writefile("in/f" + std::to_string(i) + ".txt", qx_test_noise(100 + i, i));
  // The enumeration order is the driver's: take it from the same source.
  std::vector<std::string> order;
  char name[512];
  // The enumeration lists the current folder, so the test steps into "in" and must step back out
  // before the builder uses paths relative to the scratch folder.
  qx_file_setcurrentdirectory("in");
  for (qx_file_getfirstfile(name); name[0]; qx_file_getnextfile(name)) order.push_back(name);
  qx_file_closegetfile();
  qx_file_setcurrentdirectory(dir.folder.c_str());
  ASSERT_EQ(order.size(), 5u);

  qx_filevirtual_createopen("slices.dat");
  // The last two arguments are the first file and the count. Files 0 and 1 are taken and 1 is
  // returned because more remain; the next call asks for two from 4, finds one and returns 0.
  // Files 2 and 3 are left out, so with the five packed ones the container holds 2 + 1 + 5 = 8.
  EXPECT_EQ(qx_filevirtual_createadddirectory("in/", "p/", 0, 2), 1);
  EXPECT_EQ(qx_filevirtual_createadddirectory("in/", "p/", 4, 2), 0);
  EXPECT_EQ(qx_filevirtual_createaddpackdirectory("in/", "z/", 0, 0, 5), 0);
  qx_filevirtual_createclose();
  int status = -1;
  std::string listed = qx_test_chunkcheck("fvrt slices.dat", &status);
  ASSERT_EQ(status, 0) << listed;
  qx_tfilevirtual* c = qx_filevirtual_insert("slices.dat", 0);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(qx_filevirtual_getnbfile(c), 8);
  std::vector<std::string> names;
  for (int32_t i = 0; i < 3; ++i) names.push_back(qx_filevirtual_getfilename(c, i));
  EXPECT_EQ(names, (std::vector<std::string>{"p/" + order[0], "p/" + order[1], "p/" + order[4]}));
  EXPECT_EQ(readname(("p/" + order[4]).c_str()), qx_test_readfile("in/" + order[4]));
  // Packed members are PAKF files holding the original bytes.
  for (const std::string& f : order) {
    void* buffer = nullptr;
    int32_t size = 0;
    char stored[512];
    ASSERT_EQ(qx_packfile_load(("z/" + f).c_str(), stored, &buffer, &size), 0) << f;
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size),
              qx_test_readfile("in/" + f));
    // The packed file keeps its source path cut to 15 characters. "in/f0.txt" has 9, so nothing is
    // lost here.
    EXPECT_EQ(std::string(stored), ("in/" + f).substr(0, 15));
    // The loaded buffer belongs to the caller and is released through the engine's allocator.
    qx_mem_dealloc(buffer, __FILE__, __LINE__);
  }
  qx_filevirtual_delete(c);
  EXPECT_EQ(qx_filememory_getnbentry(), 0);  // the scratch memory files are gone

  qx_winbox_consolinstall();
  fs::create_directory("empty");
  qx_filevirtual_createopen("none.dat");
  // An empty folder and a missing file both return -1 and print a line in colour 0x8000, but the
  // builder stays open and still closes normally.
  EXPECT_EQ(qx_filevirtual_createadddirectory("empty/", "", 0, 0), -1);
  EXPECT_EQ(lastline(), "Error: Directory error found!|" + std::to_string(0x8000));
  EXPECT_EQ(qx_filevirtual_createaddfile("missing.txt", "m"), -1);
  EXPECT_EQ(lastline(), "Error: File error found!|" + std::to_string(0x8000));
  qx_filevirtual_createclose();
  EXPECT_EQ(lastline(), "Filevirtual builder terminated.|0");
  qx_winbox_consoluninstall();
}

// Member names that would leave the folder are refused; backslashes become
// slashes; everything else lands under the current folder.
TEST(qx_filevirtual, extraction_stays_in_the_folder) {
  qx_test_folder dir;
  fs::create_directories("work/sub");
  // Works one level below the scratch folder, so a name that climbs out with ".." would land in
  // dir.folder, where the listing below would show it.
  fs::current_path("work");
  qx_test_writefile("src.txt", qx_test_bytes("payload"));
  const char* members[] = {"sub/ok.txt", "sub\\back.txt", "../evil1.txt", "..\\evil2.txt", "/tmp/evil3.txt",
                           "C:/evil4.txt", "sub/../../evil5.txt", "top.txt"};
  qx_filevirtual_createopen("box.dat");
  // The builder accepts any of these names and returns 0; the refusal comes at extraction.
  for (const char* m : members) EXPECT_EQ(qx_filevirtual_createaddfile("src.txt", m), 0);
  qx_filevirtual_createclose();
  // Removed so that the listing shows just the container and what extraction wrote.
  fs::remove("src.txt");
  qx_test_fuzzseed("filevirtual", "hostile_names", qx_test_readfile("box.dat"));
  // Members are read by name: a memory file of a member's name is what is
  // extracted, and the output still goes to the disk file, not into it.
  qx_filememory_directinstall("top.txt", "memory", 6);
  qx_filevirtual_extract("box.dat");
  EXPECT_EQ(readname("top.txt"), qx_test_bytes("memory")) << "the memory file is left as it was";
  qx_filememory_uninstall("top.txt");
  EXPECT_EQ(qx_test_readfile("sub/ok.txt"), qx_test_bytes("payload"));
  EXPECT_EQ(qx_test_readfile("sub/back.txt"), qx_test_bytes("payload"));
  EXPECT_EQ(qx_test_readfile("top.txt"), qx_test_bytes("memory"));
  std::set<std::string> found;
  for (auto& e : fs::recursive_directory_iterator(dir.folder)) found.insert(fs::relative(e.path(), dir.folder).string());
  // The whole tree is compared, so a stray file fails the test as surely as a missing one. /tmp
  // lies outside this tree and needs its own check.
  EXPECT_EQ(found, (std::set<std::string>{"work", "work/sub", "work/box.dat", "work/sub/ok.txt", "work/sub/back.txt",
                                          "work/top.txt"}));
  EXPECT_FALSE(fs::exists("/tmp/evil3.txt"));
  EXPECT_EQ(qx_filevirtual_getnbfilevirtual(), 0);
  // Leaves work before dir is destroyed at the end of the test.
  fs::current_path(dir.folder);
}

TEST(qx_filevirtual, owner_is_told_when_its_container_goes) {
  qx_test_folder dir;
  three files;
  // Static because the callback is a lambda without captures, which can reach a static but not an
  // ordinary local. The owner comes in through the void pointer instead.
  static int destroyed = 0;
  int owner = 0;
  qx_tfilevirtual* c = qx_filevirtual_insert("box.dat", 0);
  ASSERT_NE(c, nullptr);
  qx_filevirtual_setparentclass(c, &owner, [](void* o) {
    ++destroyed;
    EXPECT_NE(o, nullptr);
  });
  EXPECT_EQ(qx_filevirtual_getparentclass(c), &owner);
  EXPECT_EQ(qx_filevirtual_getparentclass(nullptr), nullptr);
  EXPECT_EQ(qx_filevirtual_gethandle(nullptr), 0);
  // Uninstall with a container still mounted must delete it too, and tell its owner exactly once.
  qx_filevirtual_uninstall();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(qx_filevirtual_getnbfilevirtual(), 0);
}

// The object wrapper is made once per container and freed with it.
TEST(qx_filevirtual, header_class_owns_its_container) {
  qx_test_folder dir;
  three files;
  qx_filevirtual* box = qx_filevirtual::insert("box.dat", 0);
  ASSERT_NE(box, nullptr);
  // Compares pointers: a lookup by name must return the same wrapper that insert made, not a new
  // one.
  EXPECT_EQ(qx_filevirtual::getnamedfilevirtual("box.dat"), box);
  int32_t index = -1;
  EXPECT_EQ(qx_filevirtual::findfile("c.bin", &index), box);
  EXPECT_EQ(box->getfilesize(index), 30);
  EXPECT_EQ(qx_filevirtual::insert("missing.dat", 0), nullptr);
  // Unmounts the container and frees the wrapper, so box must not be used after this.
  box->destroy();
  EXPECT_EQ(qx_filevirtual::getnbfilevirtual(), 0);
}

// A container that is itself a memory file (a built-in image) mounts and
// serves its members through the memory file's handle.
TEST(qx_filevirtual, container_inside_a_memory_file) {
  qx_test_folder dir;
  three files;
  std::vector<uint8_t> image = qx_test_readfile("box.dat");
  fs::remove("box.dat");
  qx_filememory_directinstall("image.dat", image.data(), int32_t(image.size()));
  qx_tfilevirtual* c = qx_filevirtual_insert("image.dat", 0);
  ASSERT_NE(c, nullptr);
  // With the disk copy gone, the bytes read below can come just from the member inside the image.
  fs::remove("c.bin");
  EXPECT_EQ(readname("c.bin"), files.c);
  EXPECT_EQ(readname("data/a.bin"), files.a);
  // The container goes first because it reads through the memory file's handle.
  qx_filevirtual_delete(c);
  qx_filememory_uninstall("image.dat");
}
