// Replacing a file whole: every writer of a whole file puts its new content
// in place only once it is complete. A save that fails half way (here: a
// file-size limit, as a full disk does) leaves the old file loading exactly
// as before, and no temporary behind.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "qx_driver.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_kes.h"
#include "qx_mem.h"
#include "qx_octree.h"
#include "qx_packfile.h"
#include "qx_stringarray.h"
#include "qx_test_files.h"
#include "qx_test_kesasm.h"

namespace {

// A writer: save(path, big) writes small or big content (big passes the
// limit of the failing run) and answers 1 when it reports success, 0 when it
// reports failure and 2 when the operation answers nothing; load describes
// what the file at path holds as the engine reads it back. Sources the
// writers copy from ("small.bin", "big.bin") are made beforehand.
struct writer {
  const char* name;
  const char* path;
  int32_t (*save)(const char* path, bool big);
  std::string (*load)(const char* path);
};

std::string Path;  // the path the child's body saves to
const writer* Current;

int32_t savesheet(const char* path, bool big) {
  qx_tfield* f = qx_field_new();
  for (int i = 0; i < (big ? 400 : 3); ++i)
    qx_field_insertkey(f, ("key" + std::to_string(i)).c_str(), "value", "edit");
  int32_t r = qx_field_save(f, path);
  qx_field_free(f);
  return r == 0;
}
std::string sheettext(const char* path) {
  qx_tfield* f = qx_field_load(path);
  if (!f) return "none";
  std::string out = "keys " + std::to_string(qx_field_getnbkey(f));
  qx_field_free(f);
  return out;
}

int32_t saveclass(const char* path, bool big) {
  qx_kes_freeall();
  std::string source;
  for (int i = 0; i < (big ? 300 : 2); ++i) source += "add $d0, " + std::to_string(i) + "\n";
  source += "end $d0\n";
  qx_tkesclass* c = qx_test_kesasm("Saved", source.c_str());
  return c && qx_kes_save(c, path) == 0;
}
int32_t saveallclasses(const char* path, bool big) {
  qx_kes_freeall();
  for (int k = 0; k < (big ? 40 : 2); ++k)
    if (!qx_test_kesasm(("Class" + std::to_string(k)).c_str(), "add $d0, 1\nend $d0\n")) return 0;
  return qx_kes_saveall(path) == 0;
}
std::string loadclasses(const char* path) {
  qx_kes_freeall();
  if (!qx_kes_load(path)) return "none";
  std::string out = "classes " + std::to_string(qx_kes_getnbclass()) + " instructions";
  for (int32_t i = 0; i < qx_kes_getnbclass(); ++i) out += " " + std::to_string(qx_kes_getindexedclass(i)->nbinstruction);
  qx_kes_freeall();
  return out;
}

int32_t savestrings(const char* path, bool big) {
  qx_tstringarray* a = qx_stringarray_new();
  for (int i = 0; i < (big ? 500 : 3); ++i) qx_stringarray_insertstring(a, ("text number " + std::to_string(i)).c_str());
  const int32_t result = qx_stringarray_save(a, path);
  qx_stringarray_free(a);
  return result == 0;
}
std::string stringstext(const char* path) {
  qx_tstringarray* a = qx_stringarray_load(path);
  if (!a) return "none";
  std::string out = "strings " + std::to_string(qx_stringarray_getnbstring(a));
  qx_stringarray_free(a);
  return out;
}

int32_t savepacked(const char* path, bool big) {
  std::vector<uint8_t> data = qx_test_noise(big ? 20000 : 40, 3);
  return qx_packfile_save(path, "member", data.data(), 0, static_cast<int32_t>(data.size())) == 0;
}
std::string packedtext(const char* path) {
  void* buffer = nullptr;
  int32_t size = 0;
  if (qx_packfile_load(path, nullptr, &buffer, &size) != 0) return "none";
  qx_mem_dealloc(buffer, QX_SOURCE(qx_test), __LINE__);
  return "bytes " + std::to_string(size);
}

int32_t savecontainer(const char* path, bool big) {
  qx_filevirtual_createopen(path);
  qx_filevirtual_createaddfile(big ? "big.bin" : "small.bin", "member.bin");
  qx_filevirtual_createclose();
  return 2;
}
std::string containertext(const char* path) {
  qx_tfilevirtual* v = qx_filevirtual_insert(path, 0);
  if (!v) return "none";
  std::string out = "member " + std::to_string(qx_filevirtual_getfilesize(v, 0));
  qx_filevirtual_delete(v);
  return out;
}

int32_t saverecord(const char*, bool big) {
  std::vector<uint8_t> data = qx_test_noise(big ? 20000 : 40, 5);
  return qx_driver_memorycardsave("kept", data.data(), static_cast<int32_t>(data.size()));
}
std::string loadrecord(const char*) {
  void* data = nullptr;
  int32_t size = 0;
  if (qx_driver_memorycardload("kept", &data, &size) != 1) return "none";
  qx_mem_dealloc(data, QX_SOURCE(qx_test), __LINE__);
  return "bytes " + std::to_string(size);
}

int32_t savecopy(const char* path, bool big) {
  qx_file_copy(big ? "big.bin" : "small.bin", path);
  return 2;
}
std::string loadcopy(const char* path) { return "bytes " + std::to_string(qx_test_readfile(path).size()); }

int32_t saveappend(const char* path, bool big) {
  qx_file_append(big ? "big.bin" : "small.bin", path);
  return qx_file_lasterror() == 0;
}

// A complete tree of 2 levels (16 nodes), or of 3 (241 nodes).
int32_t saveoctree(const char* path, bool big) {
  qx_toctree* t = qx_octree_new(0.0f, 0.0f, 0.0f, big ? 128.0f : 64.0f, 32.0f, nullptr, nullptr);
  qx_octree_save(t, path);
  qx_octree_free(t);
  return 2;
}
std::string octreetext(const char* path) {
  qx_toctree* t = qx_octree_load(path);
  if (!t) return "none";
  std::string out = "nodes " + std::to_string(qx_octree_getnbnode(t));
  qx_octree_free(t);
  return out;
}

const writer kWriters[] = {
    {"property sheet", "sheet.fld", savesheet, sheettext},
    {"class file", "class.kex", saveclass, loadclasses},
    {"every class", "all.kex", saveallclasses, loadclasses},
    {"string array", "names.sar", savestrings, stringstext},
    {"packed file", "data.pak", savepacked, packedtext},
    {"container", "bundle.dat", savecontainer, containertext},
    {"save record", "record", saverecord, loadrecord},
    {"file copy", "copy.bin", savecopy, loadcopy},
    {"file append", "append.bin", saveappend, loadcopy},
    {"octree", "tree.otr", saveoctree, octreetext},
};

int bigsave() { return Current->save(Path.c_str(), true) == 1 ? 1 : 0; }

}  // namespace

TEST(qx_file_replace, a_failed_save_keeps_the_old_file_and_leaves_no_temporary) {
  for (const writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    qx_test_folder dir;
    setenv("XDG_DATA_HOME", dir.folder.c_str(), 1);
    std::string folder = std::string(w.path) == "record" ? qx_driver_getsavefolder() : dir.folder;
    std::string file = std::string(w.path) == "record" ? folder + "/morvatin_kept.sav" : dir.folder + w.path;
    qx_test_writefile("small.bin", qx_test_noise(40, 6));
    qx_test_writefile("big.bin", qx_test_noise(20000, 7));
    ASSERT_NE(w.save(w.path, false), 0);
    std::vector<uint8_t> before = qx_test_readfile(file);
    std::string loaded = w.load(w.path);
    ASSERT_NE(loaded, "none");
    std::vector<std::string> names = qx_test_listfolder(folder);

    // The bigger content cannot be written whole: the save fails (where it
    // answers) and the old file is untouched.
    Path = w.path;
    Current = &w;
    EXPECT_EQ(qx_test_withfilelimit(static_cast<long>(before.size()) + 64, bigsave), 0);
    EXPECT_EQ(qx_test_readfile(file), before);
    EXPECT_EQ(w.load(w.path), loaded);
    EXPECT_EQ(qx_test_listfolder(folder), names);

    // Without the limit the same save replaces the file.
    EXPECT_NE(w.save(w.path, true), 0);
    EXPECT_NE(qx_test_readfile(file), before);
    EXPECT_NE(w.load(w.path), loaded);
    EXPECT_EQ(qx_test_listfolder(folder), names);
    unsetenv("XDG_DATA_HOME");
  }
}

// The temporary is made exclusively, never through a link: links planted in
// the folder under every name the engine could pick are never written
// through (the save then fails and the old file stays).
TEST(qx_file_replace, links_planted_at_temporary_names_are_never_followed) {
  qx_test_folder dir;
  qx_test_writefile("victim", qx_test_bytes("precious"));
  ASSERT_EQ(savepacked("data.pak", false), 1);
  std::vector<uint8_t> before = qx_test_readfile("data.pak");
  for (int n = 0; n < 4000; ++n) {
    std::string name = ".data.pak." + std::to_string(getpid()) + "." + std::to_string(n) + ".tmp";
    ASSERT_EQ(symlink("victim", name.c_str()), 0);
  }
  EXPECT_EQ(savepacked("data.pak", true), 0);
  EXPECT_EQ(qx_test_readfile("victim"), qx_test_bytes("precious"));
  EXPECT_EQ(qx_test_readfile("data.pak"), before);
}

// A save killed half way leaves its hidden temporary; the next save of the
// same name removes the temporaries of processes that are gone, and leaves
// those of live processes and of other names alone.
TEST(qx_file_replace, the_next_save_removes_temporaries_of_killed_saves) {
  qx_test_folder dir;
  const pid_t child = fork();
  if (child == 0) {
    int32_t h = -1;
    qx_file_openreplace("record.sav", &h);
    qx_file_write(h, "half", 4);
    raise(SIGKILL);
    _exit(0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::string dead = "." + std::string("record.sav.") + std::to_string(child) + ".0.tmp";
  const std::string mine = ".record.sav." + std::to_string(getpid()) + ".77.tmp";
  const std::string other = ".other.sav." + std::to_string(child) + ".1.tmp";
  const std::string notours = ".record.sav.x" + std::to_string(child) + ".1.tmp";
  ASSERT_EQ(qx_test_listfolder(dir.folder).size(), 1u);
  EXPECT_EQ(qx_test_listfolder(dir.folder)[0].rfind(".record.sav." + std::to_string(child) + ".", 0), 0u);
  std::filesystem::rename(dir.folder + qx_test_listfolder(dir.folder)[0], dir.folder + dead);
  for (const std::string& name : {mine, other, notours}) qx_test_writefile(name, qx_test_bytes("x"));
  int32_t h = -1;
  qx_file_openreplace("record.sav", &h);
  ASSERT_GE(h, 0);
  EXPECT_EQ(qx_file_write(h, "whole", 5), 5);
  EXPECT_EQ(qx_file_closereplace(h, 1), 0);
  std::vector<std::string> left = {mine, notours, other, "record.sav"};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(qx_test_listfolder(dir.folder), left);
  EXPECT_EQ(qx_test_readfile("record.sav"), qx_test_bytes("whole"));
}

// A memory file of the name is replaced as a disk file is: the new bytes go
// beside it, the memory file keeps its old bytes (for a writer that reads
// them meanwhile) until the replacement ends whole; a replacement
// abandoned with ok = 0 leaves the disk file, or the memory file, as it
// was.
TEST(qx_file_replace, memory_files_and_abandoned_replacements) {
  qx_test_folder dir;
  qx_test_writefile("kept.bin", qx_test_bytes("old"));
  int32_t h = -1;
  qx_file_openreplace("kept.bin", &h);
  ASSERT_GE(h, 0);
  EXPECT_EQ(qx_file_write(h, "new content", 11), 11);
  EXPECT_EQ(qx_file_closereplace(h, 0), -1);
  EXPECT_EQ(qx_test_readfile("kept.bin"), qx_test_bytes("old"));
  EXPECT_EQ(qx_test_listfolder(dir.folder), std::vector<std::string>{"kept.bin"});

  ASSERT_EQ(qx_filememory_directinstall("scratch.bin", "the old bytes", 13), 0);
  for (const int32_t ok : {0, 1}) {
    qx_file_openreplace("scratch.bin", &h);
    ASSERT_GE(h, 0);
    EXPECT_EQ(qx_file_write(h, "abc", 3), 3);
    EXPECT_EQ(qx_file_getsize("scratch.bin"), 13) << "the old bytes while the new ones are written";
    EXPECT_EQ(qx_file_closereplace(h, ok), ok ? 0 : -1);
    EXPECT_EQ(qx_file_getsize("scratch.bin"), ok ? 3 : 13);
  }
  EXPECT_EQ(qx_test_listfolder(dir.folder), std::vector<std::string>{"kept.bin"});
  qx_filememory_uninstall("scratch.bin");

  // A folder cannot take the new file: nothing to open.
  qx_file_openreplace("missing/inside.bin", &h);
  EXPECT_EQ(h, -1);
}

// Files opened by name must be regular files: a FIFO named like a data file
// or a save record is refused at once instead of blocking the open.
TEST(qx_file_replace, names_of_fifos_are_refused_without_blocking) {
  qx_test_folder dir;
  setenv("XDG_DATA_HOME", dir.folder.c_str(), 1);
  ASSERT_EQ(mkfifo("pipe.fld", 0600), 0);
  int32_t h = 0;
  qx_file_open("pipe.fld", &h, QX_FILE_READ);
  EXPECT_EQ(h, -1);
  qx_file_open("pipe.fld", &h, QX_FILE_WRITE);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(qx_field_load("pipe.fld"), nullptr);
  std::string folder = qx_driver_getsavefolder();
  std::filesystem::create_directories(folder);
  ASSERT_EQ(mkfifo((folder + "/morvatin_piped.sav").c_str(), 0600), 0);
  void* data = nullptr;
  int32_t size = 0;
  EXPECT_NE(qx_driver_memorycardload("piped", &data, &size), 1);
  EXPECT_EQ(data, nullptr);
  unsetenv("XDG_DATA_HOME");
}

// What stands under the name and is not a regular file (a folder, a device,
// a FIFO, a socket, or a link to one of them) is never replaced: the
// replacement is refused with the reason and leaves it as it was. A link to
// a regular file is written through: the name then reads the new bytes.
TEST(qx_file_replace, only_regular_files_are_replaced) {
  qx_test_folder dir;
  ASSERT_EQ(mkdir("folder", 0700), 0);
  ASSERT_EQ(mknod("device", S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "socket");
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(listener);
  ASSERT_EQ(symlink("device", "linked"), 0);
  qx_test_writefile("plain", qx_test_bytes("old"));
  ASSERT_EQ(symlink("plain", "toplain"), 0);
  const struct {
    const char* name;
    const char* why;
    mode_t kind;
  } refused[] = {{"folder", "Is a directory", S_IFDIR},
                 {"device", "not a regular file", S_IFCHR},
                 {"fifo", "not a regular file", S_IFIFO},
                 {"socket", "not a regular file", S_IFSOCK},
                 {"linked", "not a regular file", S_IFLNK}};
  const std::vector<std::string> names = qx_test_listfolder(dir.folder);
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    int32_t h = 0;
    qx_file_openreplace(r.name, &h);
    EXPECT_EQ(h, -1);
    EXPECT_STREQ(qx_file_getreplaceproblem(), r.why);
    struct stat st;
    ASSERT_EQ(lstat(r.name, &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, r.kind);
  }
  EXPECT_EQ(qx_test_listfolder(dir.folder), names);

  int32_t h = -1;
  qx_file_openreplace("toplain", &h);
  ASSERT_GE(h, 0);
  EXPECT_EQ(qx_file_write(h, "new", 3), 3);
  EXPECT_EQ(qx_file_closereplace(h, 1), 0);
  EXPECT_EQ(qx_test_readfile("toplain"), qx_test_bytes("new"));
  EXPECT_EQ(qx_test_listfolder(dir.folder), names);
}

// A symbolic link is written through: the temporary is made beside the file
// at the end of the links (relative ones read from the folder of the link
// holding them) and takes that file's place, every link staying as it was;
// a dangling link gets its file where it points. The file keeps its
// permissions. A loop of links, and links to what is no regular file, are
// refused and leave everything as it was.
TEST(qx_file_replace, links_are_written_through) {
  qx_test_folder dir;
  namespace fs = std::filesystem;
  fs::create_directories("proj/levels");
  fs::create_directories("shared");
  fs::create_directories("mid");
  qx_test_writefile("shared/level.scn", qx_test_bytes("old"));
  chmod("shared/level.scn", 0600);
  const std::string absolute = dir.folder + "mid/level.scn";
  struct linkcase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // (name, what it holds), made in order
    const char* name;                                        // the name written
    const char* file;                                        // the file that takes the bytes, or null: refused
    const char* why;                                         // the reason of a refusal
  };
  const std::vector<linkcase> cases = {
      {"a relative link", {{"proj/level.scn", "../shared/level.scn"}}, "proj/level.scn", "shared/level.scn", ""},
      {"a relative link, two folders down",
       {{"proj/levels/one.scn", "../../shared/level.scn"}},
       "proj/levels/one.scn",
       "shared/level.scn",
       ""},
      {"a chain through an absolute link",
       {{"mid/level.scn", "../shared/level.scn"}, {"proj/chained.scn", absolute}},
       "proj/chained.scn",
       "shared/level.scn",
       ""},
      {"a dangling link", {{"proj/new.scn", "../shared/new.scn"}}, "proj/new.scn", "shared/new.scn", ""},
      {"a link to a folder", {{"proj/folder.scn", "../shared"}}, "proj/folder.scn", nullptr, "Is a directory"},
      {"a loop", {{"proj/a.scn", "b.scn"}, {"proj/b.scn", "a.scn"}}, "proj/a.scn", nullptr,
       "Too many levels of symbolic links"},
      {"a link through a missing folder", {{"proj/far.scn", "../nowhere/far.scn"}}, "proj/far.scn", nullptr,
       "No such file or directory"},
  };
  int n = 0;
  for (const linkcase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, to] : c.links) ASSERT_EQ(symlink(to.c_str(), name.c_str()), 0) << name;
    const std::vector<std::string> shared = qx_test_listfolder(dir.folder + "shared/");
    const std::string bytes = "new " + std::to_string(++n);
    int32_t h = -1;
    qx_file_openreplace(c.name, &h);
    if (!c.file) {
      EXPECT_EQ(h, -1);
      EXPECT_STREQ(qx_file_getreplaceproblem(), c.why);
    } else {
      ASSERT_GE(h, 0);
      EXPECT_EQ(qx_file_write(h, bytes.data(), static_cast<int32_t>(bytes.size())), static_cast<int32_t>(bytes.size()));
      EXPECT_EQ(qx_file_closereplace(h, 1), 0);
      EXPECT_EQ(qx_test_readfile(c.file), qx_test_bytes(bytes.c_str()));
      EXPECT_EQ(qx_test_readfile(c.name), qx_test_bytes(bytes.c_str()));
    }
    for (const auto& [name, to] : c.links) {
      EXPECT_TRUE(fs::is_symlink(name)) << name;
      EXPECT_EQ(fs::read_symlink(name).string(), to) << name;
    }
    // Nothing but the dangling link's new file appears beside the files.
    std::vector<std::string> now = qx_test_listfolder(dir.folder + "shared/");
    std::vector<std::string> want = shared;
    if (c.file && std::find(want.begin(), want.end(), fs::path(c.file).filename().string()) == want.end())
      want.push_back(fs::path(c.file).filename().string());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(now, want);
  }
  struct stat st;
  ASSERT_EQ(stat("shared/level.scn", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a private file stays private";
  EXPECT_EQ(qx_test_listfolder(dir.folder + "mid/"), std::vector<std::string>{"level.scn"});
}
