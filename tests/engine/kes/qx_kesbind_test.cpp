// Bindings generated from the modules' lists: every list walked (each name
// once, bound with the kind its signature implies, also into the plug-in
// registry), and the machine's own operations called from a script.
#include "qx_kesbind.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_modules.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"

// Scripts call engine operations through bindings generated from the modules' lists, and the
// results are read back from the machine's registers. The first two tests expand the lists
// themselves to compare names and kinds with what registration gives. Those after them follow one
// path: assemble a script, install the modules it calls, run it, under a console capture where
// errors are expected, then check registers, variables and printed lines. Result registers are
// overwritten by later calls, so scripts move results to higher registers first. An error report
// takes five console lines, and the line counts rest on that.
class qx_kesbind : public qx_test_kesmachine {};

namespace {

struct entry {
  std::string name;
  int32_t kind;
};

// Every module's list, with the kind each entry must be registered as.
#define QX_TEST_ENTRY(fn) {#fn, qx_kes_bindkind<fn>},
struct modulelist {
  const char* module;
  int32_t (*ginstall)(qx_tkesclass*);
  std::vector<entry> entries;
};
std::vector<modulelist> lists() {
// The engine's own module table drives this, so a module added there is tested with no change
// here. With list(QX_TEST_ENTRY) each function becomes a pair of name and kind; the tools column
// is not used.
#define QX_TEST_MODULE(module, list, tools) {#module, module##_ginstall, {list(QX_TEST_ENTRY)}},
  return {QX_ENGINE_MODULES(QX_TEST_MODULE)};
#undef QX_TEST_MODULE
}
#undef QX_TEST_ENTRY

}  // namespace

TEST_F(qx_kesbind, every_list_binds_each_name_once_with_its_kind) {
  for (const modulelist& list : lists()) {
    // Uniqueness is checked within one module's list, as the set starts empty for each module.
    std::set<std::string> seen;
    std::string source;
    for (const entry& e : list.entries) {
      EXPECT_TRUE(seen.insert(e.name).second) << list.module << ": " << e.name << " listed twice";
      // One call per entry and nothing before it, so entry i is instruction i and its function
      // name is operand 0.
      source += "callcfunction " + e.name + "\n";
    }
    source += "end 0\n";
    qx_kes_freeall();
    qx_tkesclass* c = assemble(list.module, source.c_str());
    ASSERT_NE(c, nullptr);
    list.ginstall(c);
    for (size_t i = 0; i < list.entries.size(); ++i) {
      const qx_tkesoperand& o = c->instruction[i].operand[0];
      // After installation the operand carries two things: voidvalue is the id that finds the
      // function, intvalue is the kind. Both the operand's kind and the function's own type are
      // compared with the list.
      const qx_tkesfunction* f = qx_kes_getfunction(o.voidvalue);
      ASSERT_NE(f, nullptr) << list.entries[i].name << " not bound";
      EXPECT_EQ(o.intvalue, list.entries[i].kind) << list.entries[i].name;
      EXPECT_EQ(f->type, list.entries[i].kind) << list.entries[i].name;
    }
    list.ginstall(nullptr);
    for (const entry& e : list.entries)
      EXPECT_NE(qx_plugin_callbackgetnamedfunction(e.name.c_str()), nullptr) << e.name << " not in the registry";
  }
}

// The machine's own list: twelve operations give void results and three
// float results; every other one, qx_kes_setparentclass among them, is an
// int operation.
TEST_F(qx_kesbind, machine_operations_registered_by_result_kind) {
  const std::set<std::string> voids = {
      "qx_kes_getparentclass",   "qx_kes_finishprecompilation", "qx_kes_compile",
      "qx_kes_load",             "qx_kes_loadchunck",           "qx_kes_getindexedclass",
      "qx_kes_getnamedclass",    "qx_kes_getclassname",         "qx_kes_getvariablename",
      "qx_kes_getvariablevoid",  "qx_kes_getvariablearesult",   "qx_kes_getclonedvarvoid"};
  const std::set<std::string> floats = {"qx_kes_getvariablefloat", "qx_kes_getvariablefresult",
                                        "qx_kes_getclonedvarfloat"};
  // Without this the test would pass having checked nothing if no module were called qx_kes.
  bool found = false;
  for (const modulelist& list : lists()) {
    if (std::string(list.module) != "qx_kes") continue;
    found = true;
    for (const entry& e : list.entries) {
      // A name in neither set is expected to be int, so a new void or float operation must be
      // added above or this fails.
      int32_t want = voids.count(e.name) ? QX_KES_VOID : floats.count(e.name) ? QX_KES_FLOAT : QX_KES_INT;
      EXPECT_EQ(e.kind, want) << e.name;
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(qx_kesbind, machine_operations_from_a_script) {
  qx_tkesclass* c = assemble("Script",
                             "dim out, int\n"
                             "callcfunction qx_kes_getnbclass\n"
                             "mov $d4, $d0\n"
                             "callcfunction qx_kes_getlabeladress, this, target\n"
                             "mov $d5, $d0\n"
                             "callcfunction qx_kes_pushint, 7\n"
                             "callcfunction qx_kes_popint, out\n"
                             "callcfunction qx_kes_getnamedvariable, this, out\n"
                             "mov $d6, $d0\n"
                             "callcfunction qx_kes_getclassname, 0\n"
                             "mov $d7, $d0\n"
                             "callcfunction qx_kes_getclassname, this\n"
                             "end $a0\n"
                             "target:\n"
                             "nop\n");
  ASSERT_NE(c, nullptr);
  // The result is that of the last registration alone, so -1 says nothing of the others. The names
  // the script does use are bound all the same, as the run shows.
  EXPECT_EQ(qx_kes_ginstall(c), -1) << "the last registration (qx_kes_execute) found no operand";
  std::vector<std::string> lines;
  lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  // Registers lie in threes: $dN is variable 3N, $fN is 3N+1 and $aN is 3N+2. So $d4 is 12, $f6 is
  // 19 and $a8 is 26.
  EXPECT_EQ(qx_kes_getvariableint(12), 1) << "$d4: one class loaded";
  EXPECT_EQ(qx_kes_getvariableint(15), 12) << "$d5: the label's index, its name read as written";
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "out")), 7) << "popped by reference";
  EXPECT_EQ(qx_kes_getvariableint(18), qx_kes_getnamedvariable(c, "out"));
  EXPECT_EQ(qx_kes_getvariableint(21), 0) << "$d7: a null class gives 0";
  // Compared as addresses: the script received the class's own name, not a copy of it.
  EXPECT_EQ(qx_from32(qx_kes_getvariablearesult()), c->name);
  // Five lines are one report, so the null class is the sole error of the run.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Kes execution error detected:");
  EXPECT_EQ(lines[1], "  Error KES namespace:\"Script\"");
  EXPECT_EQ(lines[2], "  Error KES line:10");
  EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_kes.cpp\"");
}

TEST_F(qx_kesbind, text_operations_from_a_script) {
  // The text lives in the buffer pushstring put in $a1, which the script gives back with
  // popstring. What is checked after the run is therefore a number moved into a register, such as
  // the size 7 or the CRC in $a8.
  qx_tkesclass* c = assemble("Texts",
                             "pushstring $a1\n"
                             "callcfunction qx_str_copy, $a1, string::Hello\n"
                             "callcfunction qx_str_appenddec, $a1, 42\n"
                             "callcfunction qx_str_getsize, $a1\n"
                             "mov $d4, $d0\n"
                             "callcfunction qx_str_findcase, $a1, string::LLO\n"
                             "mov $d5, $d0\n"
                             "callcfunction qx_str_dectofloat, 1.5e2\n"
                             "mov $f6, $f0\n"
                             "callcfunction qx_str_clear, 0\n"
                             "mov $d7, $d0\n"
                             "callcfunction qx_str_getcrc, $a1\n"
                             "mov $a8, $a0\n"
                             "popstring\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_str_ginstall(c);
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_EQ(qx_kes_getvariableint(12), 7) << "Hello42";
  // LLO starts at index 2 of Hello42 once case is ignored.
  EXPECT_EQ(qx_kes_getvariableint(15), 2);
  EXPECT_FLOAT_EQ(qx_kes_getvariablefloat(19), 150.0f) << "a bare word that names nothing is its own text";
  EXPECT_EQ(qx_kes_getvariableint(21), -1) << "a missing text is reported and answers -1";
  EXPECT_EQ(qx_kes_getvariablevoid(26), qx_str_getcrc("Hello42"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_str.cpp\"");
}

TEST_F(qx_kesbind, memory_operations_from_a_script) {
  qx_tkesclass* c = assemble("Memory",
                             "callcfunction qx_mem_alloc, 64\n"
                             "mov $a4, $a0\n"
                             "callcfunction qx_mem_getblocksize, $a4\n"
                             "mov $d5, $d0\n"
                             "pushstring $a1\n"
                             "callcfunction qx_dsp_fill, $a1, 65, 3\n"
                             "callcfunction qx_dsp_getcrc, $a1, 3\n"
                             "mov $a6, $a0\n"
                             "popstring\n"
                             "callcfunction qx_mem_dealloc, $a4\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_mem_ginstall(c);
  qx_dsp_ginstall(c);
  ASSERT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0);
  // $a4 still holds the address after the block was freed; only its range is tested, nothing is
  // read through it.
  EXPECT_TRUE(qx_is32range(qx_kes_getvariablevoid(14), 64)) << "a block of the script arena";
  const unsigned char aaa[] = "AAA";
  // zlib inverts its start value and its result. Passing all ones and inverting again undoes both,
  // which leaves the CRC that starts from 0 with no final inversion.
  EXPECT_EQ(qx_kes_getvariablevoid(20), static_cast<uint32_t>(crc32(0xFFFFFFFFu, aaa, 3) ^ 0xFFFFFFFFu));
}

TEST_F(qx_kesbind, memory_files_packed_files_and_string_arrays_from_a_script) {
  qx_test_folder folder;
  // Registers given as arguments are filled by reference: $a4 and $d5 get the memory file's buffer
  // and size, $a6 and $d7 the unpacked data and its size. The array holds Alpha at 0 and beta at
  // 1, and BETA finds 1 without regard to case.
  qx_tkesclass* c = assemble("Files",
                             "pushstring $a1\n"
                             "callcfunction qx_filememory_directinstall, string::mem.bin, string::payload, 7\n"
                             "callcfunction qx_filememory_getbuffer, string::mem.bin, $a4, $d5\n"
                             "callcfunction qx_packfile_save, string::p.kez, string::inner, string::payload, 3, 7\n"
                             "callcfunction qx_packfile_load, string::p.kez, $a1, $a6, $d7\n"
                             "callcfunction qx_stringarray_new\n"
                             "mov $a8, $a0\n"
                             "callcfunction qx_stringarray_insertstring, $a8, string::Alpha\n"
                             "callcfunction qx_stringarray_insertstring, $a8, string::beta\n"
                             "callcfunction qx_stringarray_getstringindex, $a8, string::BETA\n"
                             "mov $d9, $d0\n"
                             "callcfunction qx_stringarray_getnbstring, 0\n"
                             "mov $d10, $d0\n"
                             "callcfunction qx_stringarray_free, $a8\n"
                             "callcfunction qx_mem_dealloc, $a6\n"
                             "popstring\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  for (auto ginstall : {qx_filememory_ginstall, qx_packfile_ginstall, qx_stringarray_ginstall, qx_mem_ginstall})
    ginstall(c);
  // The name text must outlive the run to be checked: read it inside.
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  // Read with an explicit length, as the payload is 7 bytes installed without an end mark. The
  // memory file must still be installed here, hence the uninstall at the very end.
  EXPECT_EQ(std::string(static_cast<const char*>(qx_from32(qx_kes_getvariablevoid(14))), 7), "payload");
  EXPECT_EQ(qx_kes_getvariableint(15), 7);
  // The script has already freed $a6, so the address can be compared but not followed.
  EXPECT_NE(qx_kes_getvariablevoid(20), 0u) << "the unpacked buffer came back";
  EXPECT_EQ(qx_kes_getvariableint(21), 7);
  EXPECT_EQ(qx_kes_getvariableint(27), 1);
  EXPECT_EQ(qx_kes_getvariableint(30), 0) << "a null array is reported";
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_stringarray.cpp\"");
  qx_filememory_uninstall("mem.bin");
}

TEST_F(qx_kesbind, system_services_from_a_script) {
  // -2 stored in 16 bits and read unsigned is 0xFFFE, or 65534. The two values sit at offsets 2
  // and 8 of one buffer and do not overlap.
  qx_tkesclass* c = assemble("Sys",
                             "pushstring $a1\n"
                             "callcfunction qx_sys_setint16, $a1, 2, -2\n"
                             "callcfunction qx_sys_getuint16, $a1, 2\n"
                             "mov $d4, $d0\n"
                             "callcfunction qx_sys_setfloat16, $a1, 8, 7\n"
                             "callcfunction qx_sys_getfloat16, $a1, 8\n"
                             "mov $f5, $f0\n"
                             "callcfunction qx_sys_iabsolute, -9\n"
                             "mov $d6, $d0\n"
                             "callcfunction qx_sys_getint32, 0, 4\n"
                             "mov $d7, $d0\n"
                             "callcfunction qx_sys_assert, string::broken\n"
                             "popstring\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_sys_ginstall(c);
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_EQ(qx_kes_getvariableint(12), 0xFFFE);
  EXPECT_FLOAT_EQ(qx_kes_getvariablefloat(16), 7.0f);
  EXPECT_EQ(qx_kes_getvariableint(18), 9);
  EXPECT_EQ(qx_kes_getvariableint(21), 0) << "a null address is reported";
  // A lower bound, because the assertion at the script's end prints after the first report. The
  // first five lines belong to the read at address 0.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[2], "  Error KES line:10");
  EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_sys.cpp\"");
  bool named = false;
  for (const std::string& l : lines) named = named || l.find("Sys.kes") != std::string::npos;
  EXPECT_TRUE(named) << "the assertion names the running script";
}

TEST_F(qx_kesbind, files_and_chunks_from_a_script) {
  qx_test_folder folder;
  // The file is written, closed, measured, then opened again and read. The last argument of
  // qx_file_open is 0 for the writing pass and 1 for the reading one. handle and value are
  // declared with dim so that the operations can fill them by reference.
  qx_tkesclass* c = assemble("Files",
                             "dim handle, int\n"
                             "dim value, int\n"
                             "callcfunction qx_file_open, string::out.bin, handle, 0\n"
                             "callcfunction qx_filechunck_openwrite, handle, string::TEST\n"
                             "callcfunction qx_filechunck_writeint, handle, 1234\n"
                             "callcfunction qx_filechunck_close, handle\n"
                             "callcfunction qx_file_close, handle\n"
                             "callcfunction qx_file_getsize, string::out.bin\n"
                             "mov $d4, $d0\n"
                             "callcfunction qx_file_open, string::out.bin, handle, 1\n"
                             "callcfunction qx_filechunck_openread, handle, 12, string::TEST, 0\n"
                             "callcfunction qx_filechunck_readint, handle, value\n"
                             "callcfunction qx_filechunck_close, handle\n"
                             "callcfunction qx_file_read, handle, 0, 4\n"
                             "mov $d5, $d0\n"
                             "callcfunction qx_file_close, handle\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_file_ginstall(c);
  qx_filechunck_ginstall(c);
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_EQ(qx_kes_getvariableint(12), 12);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "value")), 1234) << "read back by reference";
  // The chunk is closed but the file is still open at that point, so the -1 comes from the buffer
  // of 0 and not from the handle.
  EXPECT_EQ(qx_kes_getvariableint(15), -1) << "an absent buffer is reported and answers -1";
  std::vector<uint8_t> bytes = qx_test_readfile("out.bin");
  // Four bytes of tag, the chunk size, then the int. The size 12 counts its own 8-byte header, and
  // 1234 is 0x04D2 with the low byte first.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{'T', 'E', 'S', 'T', 12, 0, 0, 0, 0xD2, 0x04, 0, 0}));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_file.cpp\"");
}

TEST_F(qx_kesbind, containers_from_a_script) {
  // Cells are 8 bytes, so an int at offset 4 fills the second half of a cell, up to its end. Two
  // insertions make cells 0 and 1, and the write goes to cell 1.
  qx_tkesclass* c = assemble("Cells",
                             "callcfunction qx_xarray_newarray, 8\n"
                             "mov $a4, $a0\n"
                             "callcfunction qx_xarray_insertcellend, $a4\n"
                             "callcfunction qx_xarray_insertcellend, $a4\n"
                             "callcfunction qx_xarray_setcellint, $a4, 1, 4, 77\n"
                             "callcfunction qx_xarray_getcellint, $a4, 1, 4\n"
                             "mov $d5, $d0\n"
                             "callcfunction qx_xarray_getnbcell, $a4\n"
                             "mov $d6, $d0\n"
                             "callcfunction qx_xarray_getnbcell, 0\n"
                             "callcfunction qx_xarray_gettype, 0\n"
                             "callcfunction qx_xarray_free, $a4\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_xarray_ginstall(c);
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_EQ(qx_kes_getvariableint(15), 77);
  EXPECT_EQ(qx_kes_getvariableint(18), 2);
  ASSERT_EQ(lines.size(), 5u) << "getnbcell passes the absent container on; gettype reports it";
  EXPECT_EQ(lines[2], "  Error KES line:11");
}

TEST_F(qx_kesbind, wide_texts_from_a_script) {
  qx_tkesclass* c = assemble("Wide",
                             "pushstring $a1\n"
                             "callcfunction qx_unicode_inttodec, $a1, -305\n"
                             "callcfunction qx_unicode_getsize, $a1\n"
                             "mov $d4, $d0\n"
                             "callcfunction qx_unicode_dectoint, $a1\n"
                             "mov $d5, $d0\n"
                             "callcfunction qx_unicode_find, 0, $a1\n"
                             "mov $d6, $d0\n"
                             "callcfunction qx_unicode_find, $a1, 0\n"
                             "mov $d7, $d0\n"
                             "popstring\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_unicode_ginstall(c);
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_EQ(qx_kes_getvariableint(12), 4);
  EXPECT_EQ(qx_kes_getvariableint(15), -305);
  // The two missing arguments answer differently: 0 when the text searched is absent, -1 when the
  // pattern is.
  EXPECT_EQ(qx_kes_getvariableint(18), 0) << "a missing text";
  EXPECT_EQ(qx_kes_getvariableint(21), -1) << "a missing pattern";
  // Two reports of five lines, one for each failing search.
  EXPECT_EQ(lines.size(), 10u);
}

TEST_F(qx_kesbind, plugin_registry_from_a_script) {
  // The parameter set by one call is read by the next, so the block keeps its value between
  // operations. The name looked up has no entry in the registry, which makes $a5 0.
  qx_tkesclass* c = assemble("Plug",
                             "callcfunction qx_plugin_callbacksetintparameter, 3, 41\n"
                             "callcfunction qx_plugin_callbackgetintparameter, 3\n"
                             "mov $d4, $d0\n"
                             "callcfunction qx_plugin_callbackgetnamedfunction, string::qx_test_named\n"
                             "mov $a5, $a0\n"
                             "callcfunction qx_plugin_callbackrunintfunction, 0\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_plugin_ginstall(c);
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_EQ(qx_kes_getvariableint(12), 41);
  EXPECT_EQ(qx_kes_getvariablevoid(17), 0u) << "no callback of that name";
  // The failed look-up prints nothing; the one report comes from running entry 0.
  ASSERT_EQ(lines.size(), 5u) << "a run of no entry is reported";
  EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_plugin.cpp\"");
}

namespace {

// An operation whose working list, sized by what the script passed, cannot
// be had: the std::bad_alloc a std:: container throws.
int32_t qx_kesbind_testlist(int32_t n) {
  // Throwing directly reaches the std::bad_alloc path even on a machine with plenty of memory; no
  // list is really built.
  if (n > 0) throw std::bad_alloc();
  return 1;
}
// Written in the form of a module's list, so that QX_KES_BIND can take it as it would one of
// those.
#define QX_KESBIND_TESTLIST(X) X(qx_kesbind_testlist)

}  // namespace

// An operation that runs short of memory (the heap's request refused inside
// the binding, or a std::bad_alloc from a list) fails with its failure
// result and the script's error, and the script goes on; the heap is whole.
TEST_F(qx_kesbind, an_operation_short_of_memory_is_the_scripts_error_and_the_script_goes_on) {
  struct shortage {
    const char* what;
    // Both amounts fit a signed 32-bit int (the limit is 2147483647), so the operand arrives
    // positive and the operation itself has to fail.
    const char* call;
    const char* said;
    bool heap;  // the heap's own console line and count
  } cases[] = {
      {"the heap", "callcfunction qx_mem_alloc, 2147483000\n", "qx_mem_alloc() error: not enough memory", true},
      {"a list", "callcfunction qx_kesbind_testlist, 2000000000\n", "qx_kesbind_testlist() error: not enough memory",
       false},
  };
  for (const shortage& s : cases) {
    SCOPED_TRACE(s.what);
    // $a0 starts at 5 so that a 0 in $a4 can only come from the failed call, which has to clear it
    // even for the int operation of the second case. The mov to $d5 after it shows that the run
    // continued.
    qx_tkesclass* c = assemble("Short", (std::string("mov $a0, 5\n") + s.call +
                                         "mov $a4, $a0\n"
                                         "mov $d5, 7\n"
                                         "end 0\n")
                                            .c_str());
    ASSERT_NE(c, nullptr);
    qx_mem_ginstall(c);
    QX_KES_BIND(c, QX_KESBIND_TESTLIST);
    // The counters may already be above zero, so their values before the run are kept and only the
    // difference is tested.
    const int32_t errors = qx_kestools_getnbcommanderror();
    const uint32_t shortages = qx_lowmem_getnbshortage();
    std::vector<std::string> said = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
    EXPECT_EQ(qx_kes_getvariablevoid(14), 0u) << "the failure result";
    EXPECT_EQ(qx_kes_getvariableint(15), 7) << "the script went on";
    EXPECT_EQ(qx_kestools_getnbcommanderror(), errors + 1);
    // A refusal by the heap raises this count; the std::bad_alloc of the list leaves it as it was.
    EXPECT_EQ(qx_lowmem_getnbshortage(), shortages + (s.heap ? 1u : 0u));
    // Looked for anywhere in the output, since the heap case also has a line of the heap's own.
    EXPECT_NE(std::find(said.begin(), said.end(), s.said), said.end()) << ::testing::PrintToString(said);
    EXPECT_NE(std::find(said.begin(), said.end(), "Kes execution error detected:"), said.end());
    // rfind with position 0 matches the start of the line only, so whatever follows the script's
    // name is not pinned.
    const bool heapline = std::any_of(said.begin(), said.end(), [](const std::string& line) {
      return line.rfind("Not enough memory, file:Short.kes", 0) == 0;
    });
    // Equality tests both ways: the heap's line must appear in the first case and be absent in the
    // second.
    EXPECT_EQ(heapline, s.heap) << ::testing::PrintToString(said);
    // The heap is checked right after the failure and before the new block below, so damage found
    // here belongs to the run and not to that allocation.
    qx_lowmem_checkall(__FILE__, __LINE__);
    // The heap still gives what it has.
    void* block = qx_mem_alloc(1 << 20, __FILE__, __LINE__);
    EXPECT_NE(block, nullptr);
    qx_mem_dealloc(block, __FILE__, __LINE__);
  }
}
