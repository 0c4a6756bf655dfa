// Out of memory in the readers and writers of stored files: every
// allocation of a load or a save fails in turn (the heap's injected
// failure). A load then gives its failure result and keeps no block; a save
// answers failure and leaves the old file as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qx_field.h"
#include "qx_file.h"
#include "qx_filevirtual.h"
#include "qx_kes.h"
#include "qx_kesstate.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_packfile.h"
#include "qx_stringarray.h"
#include "qx_test_files.h"
#include "qx_test_kesasm.h"
#include "qx_test_memory.h"

namespace {

// Classes an earlier test left loaded, and the script machine's stacks an
// earlier test reserved without a class, are blocks of a heap before this
// one: they go before the failing heap takes its place (the stacks are
// forgotten with the heap they came from, which may be gone already).
struct qx_freeclasses {
  qx_freeclasses() {
    qx_kes_freeall();
    qx_tkesmachine& m = qx_kes_machine;
    if (m.nbclass > 0) return;
    m.datastack = nullptr;
    m.callstack = nullptr;
    m.datacapacity = m.datatop = m.callcapacity = m.calltop = 0;
  }
};

class qx_file_outofmemory : public ::testing::Test {
 protected:
  void TearDown() override { qx_kes_freeall(); }
  qx_freeclasses before;
  qx_test_failingheap heap;
  qx_test_folder dir;
};

struct reader {
  const char* name;
  const char* path;
  void (*make)(const char* path);  // writes a valid file (heap unharmed)
  bool (*load)(const char* path);  // loads and frees; true when it loaded
};

void makesheet(const char* path) {
  qx_tfield* f = qx_field_new();
  for (int i = 0; i < 20; ++i) qx_field_insertkey(f, ("key" + std::to_string(i)).c_str(), "value", "edit");
  ASSERT_EQ(qx_field_save(f, path), 0);
  qx_field_free(f);
}
bool loadsheet(const char* path) {
  qx_tfield* f = qx_field_load(path);
  if (!f) return false;
  qx_field_free(f);
  return true;
}
void makestrings(const char* path) {
  qx_tstringarray* a = qx_stringarray_new();
  for (int i = 0; i < 50; ++i) qx_stringarray_insertstring(a, ("text " + std::to_string(i % 30)).c_str());
  qx_stringarray_save(a, path);
  qx_stringarray_free(a);
}
bool loadstrings(const char* path) {
  qx_tstringarray* a = qx_stringarray_load(path);
  if (!a) return false;
  qx_stringarray_free(a);
  return true;
}
void makepacked(const char* path) {
  std::vector<uint8_t> data = qx_test_bytes(std::string(3000, 'a') + "tail");
  ASSERT_EQ(qx_packfile_save(path, "member", data.data(), 5, static_cast<int32_t>(data.size())), 0);
}
bool loadpacked(const char* path) {
  void* buffer = nullptr;
  int32_t size = 0;
  if (qx_packfile_load(path, nullptr, &buffer, &size) != 0) return false;
  qx_mem_dealloc(buffer, QX_SOURCE(qx_test), __LINE__);
  return true;
}
void makeclass(const char* path) {
  qx_tkesclass* c = qx_test_kesasm("Stored", "dim v, int, 4\nadd v, 1\nend v\n");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(qx_kes_save(c, path), 0);
  qx_kes_freeall();
}
bool loadclass(const char* path) {
  qx_tkesclass* c = qx_kes_load(path);
  if (!c) return false;
  qx_kes_freeall();
  return true;
}
void makecontainer(const char* path) {
  qx_test_writefile("member.bin", qx_test_noise(300, 1));
  qx_filevirtual_createopen(path);
  qx_filevirtual_createaddfile("member.bin", "member.bin");
  qx_filevirtual_createclose();
}
bool loadcontainer(const char* path) {
  qx_tfilevirtual* v = qx_filevirtual_insert(path, 0);
  if (!v) return false;
  qx_filevirtual_delete(v);
  return true;
}

const reader kReaders[] = {
    {"property sheet", "sheet.fld", makesheet, loadsheet},
    {"string array", "names.sar", makestrings, loadstrings},
    {"packed file", "data.pak", makepacked, loadpacked},
    {"class file", "class.kex", makeclass, loadclass},
    {"container", "bundle.dat", makecontainer, loadcontainer},
};

using walk = void (*)(const std::function<bool()>&, const std::function<void(int32_t)>&);

// Each reader's load with its allocations failing in turn (the walk: failing
// by result, or thrown through it as in a script call): no block kept, and
// the file reads whole again once memory is there.
template <size_t N>
void eachreaderfails(walk each, const reader (&readers)[N]) {
  for (const reader& r : readers) {
    SCOPED_TRACE(r.name);
    r.make(r.path);
    int32_t blocks = qx_lowmem_getnumblock();
    int32_t failures = 0;
    each([&] { return r.load(r.path); },
         [&](int32_t n) {
           ++failures;
           EXPECT_EQ(qx_lowmem_getnumblock(), blocks) << "blocks kept after failure " << n;
         });
    EXPECT_GT(failures, 0);
    EXPECT_EQ(qx_lowmem_getnumblock(), blocks);
    EXPECT_TRUE(r.load(r.path));
  }
}

}  // namespace

TEST_F(qx_file_outofmemory, a_load_that_runs_out_of_memory_fails_and_keeps_nothing) {
  eachreaderfails(qx_test_eachfailure, kReaders);
}

TEST_F(qx_file_outofmemory, a_load_a_shortage_unwinds_keeps_nothing_and_reads_whole_again) {
  eachreaderfails(qx_test_eachshortage, kReaders);
}

namespace {

// Each writer's save with its allocations failing in turn: the old file as
// it was, no block kept, no temporary beside it; the save goes through once
// memory is there.
void eachwriterfails(const qx_test_folder& dir, walk each) {
  struct writer {
    const char* name;
    const char* path;
    std::function<bool()> save;
  };
  qx_tfield* sheet = qx_field_new();
  for (int i = 0; i < 40; ++i) qx_field_insertkey(sheet, ("other" + std::to_string(i)).c_str(), "v", "edit");
  std::vector<uint8_t> data = qx_test_noise(5000, 9);
  const writer writers[] = {
      {"property sheet", "sheet.fld", [&] { return qx_field_save(sheet, "sheet.fld") == 0; }},
      {"packed file", "data.pak",
       [&] { return qx_packfile_save("data.pak", "x", data.data(), 5, static_cast<int32_t>(data.size())) == 0; }},
  };
  makesheet("sheet.fld");
  makepacked("data.pak");
  for (const writer& w : writers) {
    SCOPED_TRACE(w.name);
    std::vector<uint8_t> before = qx_test_readfile(w.path);
    std::vector<std::string> names = qx_test_listfolder(dir.folder);
    int32_t blocks = qx_lowmem_getnumblock();
    each(w.save, [&](int32_t n) {
      EXPECT_EQ(qx_test_readfile(w.path), before) << "after failure " << n;
      EXPECT_EQ(qx_lowmem_getnumblock(), blocks) << "blocks kept after failure " << n;
      EXPECT_EQ(qx_test_listfolder(dir.folder), names) << "a temporary left after failure " << n;
    });
    EXPECT_NE(qx_test_readfile(w.path), before);
  }
  qx_field_free(sheet);
}

}  // namespace

TEST_F(qx_file_outofmemory, a_save_that_runs_out_of_memory_keeps_the_old_file) {
  eachwriterfails(dir, qx_test_eachfailure);
}

TEST_F(qx_file_outofmemory, a_save_a_shortage_unwinds_keeps_the_old_file_and_no_temporary) {
  eachwriterfails(dir, qx_test_eachshortage);
}
