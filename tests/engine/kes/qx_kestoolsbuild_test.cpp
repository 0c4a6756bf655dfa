// The build commands of the script tools: headers and class files built
// from the include buffer, linking, packing, measuring, deleting, source
// extraction and the conversions of bytes into C and Kes source.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qx_field.h"
#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_kes.h"
#include "qx_kescompiler.h"
#include "qx_kestools.h"
#include "qx_mem.h"
#include "qx_packfile.h"
#include "qx_sys.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_kescompile.h"
#include "qx_test_kestools.h"
#include "qx_test_memory.h"
#include "qx_test_python.h"

namespace {

class qx_kestoolsbuild : public qx_test_kestools {
 protected:
  // The whole file as text ("" when missing).
  std::string read(const std::string& file) {
    std::vector<uint8_t> bytes = qx_test_readfile(folder.folder + file);
    return std::string(bytes.begin(), bytes.end());
  }
  bool exists(const std::string& file) {
    std::vector<std::string> names = qx_test_listfolder(folder.folder);
    return std::find(names.begin(), names.end(), file) != names.end();
  }
  // The text gathered into the include buffer, from a source file.
  void include(const std::string& file, const std::string& text) {
    write(file, text);
    ASSERT_GT(qx_kestools_includekes(file.c_str()), 0);
  }
  // Runs a class and frees it; its integer result.
  static int32_t run(qx_tkesclass* c) {
    qx_kes_execute(c, 0, 0, 0.0f, 0);
    int32_t result = qx_kes_getvariabledresult();
    qx_kes_freelink(c);
    return result;
  }
};

std::string hexbytes(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
  std::string out;
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = from; i < from + count; ++i) {
    if (i > from) out += ",";
    out += "0x";
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

}  // namespace

// ---- Headers and class files from the include buffer ----

// A header precompiled after the standard one holds only what its own
// source declared; a class file compiled against it runs, and the include
// buffer goes with each build.
TEST_F(qx_kestoolsbuild, header_and_class_file_from_the_include_buffer) {
  include("mine.keh", "define ANSWER,42\ndeclareexternfunction int,fromheader,int,a\n");
  std::vector<std::string> lines = qx_test_console([] { qx_kestools_precompilekph("mine.kph"); });
  EXPECT_EQ(lines, std::vector<std::string>{"Precompiling mine.kph..."});
  EXPECT_EQ(qx_kestools_getnberrorfound(), 0);
  EXPECT_EQ(qx_kes_getnbclass(), 0) << "a header leaves no class behind";

  // Loaded alone into fresh tables, the header declares its one function
  // and nothing of the standard header.
  qx_kes_precompile(nullptr);
  ASSERT_EQ(qx_kes_loadprecompiledheader("mine.kph"), 1);
  EXPECT_EQ(qx_kes_getfunctionkind("fromheader"), 2);
  EXPECT_EQ(qx_kes_getfunctionkind("qx_kestools_print"), -1);
  qx_kes_freecompiler();

  lines = qx_test_console([] { qx_kestools_compilekes("after.kex"); });
  EXPECT_EQ(lines, std::vector<std::string>{"Warning: Nothing to compile."}) << "the header consumed the buffer";
  EXPECT_EQ(qx_kestools_getnberrorfound(), 1);
  lines = qx_test_console([] { qx_kestools_precompilekph("after.kph"); });
  EXPECT_EQ(lines, std::vector<std::string>{"Warning: Nothing to precompile."});
  EXPECT_EQ(qx_kestools_getnberrorfound(), 2);
  EXPECT_FALSE(exists("after.kex") || exists("after.kph"));

  qx_kestools_setflag(0);
  include("main.kes", "include mine.kph\nqx_kestools_printint(\"answer\", ANSWER)\n$d5=ANSWER+1\nreturn $d5\n");
  lines = qx_test_console([] { qx_kestools_compilekes("main.kex"); });
  EXPECT_EQ(lines, (std::vector<std::string>{"Compiling...", "Saving executable:\"main.kex\"..."}));
  EXPECT_EQ(qx_kestools_getnberrorfound(), 0);
  EXPECT_EQ(qx_kes_getnbclass(), 0) << "the compiled class is freed once saved";
  qx_tkesclass* c = qx_kestools_loadkes("main.kex");
  ASSERT_NE(c, nullptr);
  lines = qx_test_console([&] { EXPECT_EQ(run(c), 43); });
  EXPECT_EQ(lines, std::vector<std::string>{"answer:42"});
}

// Bit 0 of the flag word builds without the standard header: the engine's
// operations are then unknown names.
TEST_F(qx_kestoolsbuild, flag_bit_0_builds_without_the_standard_header) {
  const std::string source = "qx_kestools_print(\"hi\")\nreturn 3\n";
  for (int32_t flag : {0, 1}) {
    SCOPED_TRACE(flag);
    qx_kestools_setflag(flag);
    include("s.kes", source);
    std::vector<std::string> lines = qx_test_console([] { qx_kestools_compilekes("s.kex"); });
    EXPECT_EQ(exists("s.kex"), flag == 0);
    EXPECT_EQ(qx_kestools_getnberrorfound(), flag);
    if (flag) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), "Error: Syntax error"), lines.end());
    }
    qx_file_kill("s.kex");
  }
  // A header precompiled without the standard header saves the source's
  // own declarations all the same.
  qx_kestools_setflag(1);
  include("h.keh", "declareexternfunction int,own,int,a\n");
  qx_kestools_precompilekph("h.kph");
  EXPECT_EQ(qx_kestools_getnberrorfound(), 0);
  qx_kes_precompile(nullptr);
  ASSERT_EQ(qx_kes_loadprecompiledheader("h.kph"), 1);
  EXPECT_EQ(qx_kes_getfunctionkind("own"), 2);
}

// Every failing step is counted and the build goes on; the buffer is
// released in every case.
TEST_F(qx_kestoolsbuild, failed_builds_raise_the_error_count) {
  struct row {
    const char* name;
    const char* source;
    bool header;
    const char* target;
    std::vector<std::string> messages;  // the tool's own, after the first line
    int32_t errors;
    bool written;  // the save runs after a failed compilation too
  };
  const std::vector<row> rows = {
      {"header_does_not_compile", "mov $d1\n", true, "bad.kph",
       {"Error found when precompiling.", "Error found when finishing precompilation."}, 2, true},
      {"header_cannot_be_saved", "define X,1\n", true, "nodir/h.kph", {"Error found when saving precompiled header."}, 1, false},
      {"class_does_not_compile", "mov $d1\n", false, "bad.kex", {}, 1, false},
      {"class_cannot_be_saved", "return 1\n", false, "nodir/c.kex", {"Saving executable:\"nodir/c.kex\"..."}, 1, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    qx_kestools_setflag(0);
    include("src.kes", r.source);
    std::vector<std::string> lines =
        qx_test_console([&] { r.header ? qx_kestools_precompilekph(r.target) : qx_kestools_compilekes(r.target); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], r.header ? "Precompiling " + std::string(r.target) + "..." : "Compiling...");
    // The compiler's own report (red lines) comes before the tool's.
    std::vector<std::string> tools;
    for (const std::string& l : lines)
      if (l.rfind("Error found", 0) == 0 || l.rfind("Saving", 0) == 0) tools.push_back(l);
    EXPECT_EQ(tools, r.messages);
    EXPECT_EQ(qx_kestools_getnberrorfound(), r.errors);
    EXPECT_EQ(exists(r.target), r.written);
    EXPECT_EQ(qx_kes_getnbclass(), 0);
    std::vector<std::string> again = qx_test_console([] { qx_kestools_compilekes("x.kex"); });
    EXPECT_EQ(again, std::vector<std::string>{"Warning: Nothing to compile."});
  }
}

// ---- Linking, measuring, packing, deleting ----

// The source is appended after the target's bytes (three full blocks and a
// remainder for 200,000 bytes); a missing target is created; a missing source
// leaves the target alone.
TEST_F(qx_kestoolsbuild, linkkex_appends) {
  std::vector<uint8_t> big = qx_test_noise(200000, 7);
  qx_test_writefile(folder.folder + "big.bin", big);
  write("t.bin", "0123456789");
  std::vector<std::string> lines = qx_test_console([] { qx_kestools_linkkex("t.bin", "big.bin"); });
  EXPECT_EQ(lines, std::vector<std::string>{"Linking:\"t.bin\" with \"big.bin\"..."});
  std::vector<uint8_t> expected = qx_test_bytes("0123456789");
  expected.insert(expected.end(), big.begin(), big.end());
  EXPECT_EQ(qx_test_readfile(folder.folder + "t.bin"), expected);

  qx_kestools_linkkex("new.bin", "big.bin");
  EXPECT_EQ(qx_test_readfile(folder.folder + "new.bin"), big);

  write("empty.bin", "");
  for (const char* source : {"missing.bin", "empty.bin"}) {
    lines = qx_test_console([&] { qx_kestools_linkkex("t.bin", source); });
    EXPECT_EQ(lines, (std::vector<std::string>{"Linking:\"t.bin\" with \"" + std::string(source) + "\"...",
                                               "Warning, file not found!"}));
  }
  EXPECT_EQ(qx_test_readfile(folder.folder + "t.bin"), expected);
  EXPECT_FALSE(exists("missing.bin"));
}

// A link the disk cannot take whole (here: past a file-size limit) leaves
// the target with its old bytes and no temporary beside it, says which file
// and why, and counts the error.
TEST_F(qx_kestoolsbuild, a_failed_link_keeps_the_target_and_counts_the_error) {
  qx_test_writefile(folder.folder + "big.bin", qx_test_noise(200000, 7));
  qx_test_writefile(folder.folder + "t.kex", qx_test_noise(100, 8));
  std::vector<std::string> names = qx_test_listfolder(folder.folder);
  int status = qx_test_withfilelimit(4096, [] {
    qx_kestools_setflag(0);
    std::vector<std::string> lines = qx_test_console([] { qx_kestools_linkkex("t.kex", "big.bin"); });
    bool told = lines == std::vector<std::string>{"Linking:\"t.kex\" with \"big.bin\"...",
                                                  "qx_kestools_linkkex() error: file not written:",
                                                  "t.kex: File too large", "Error found when linking."};
    return (told ? 0 : 1) | (qx_kestools_getnberrorfound() == 1 ? 0 : 2);
  });
  EXPECT_EQ(status, 0) << "1: the console lines, 2: the error count";
  EXPECT_EQ(qx_test_readfile(folder.folder + "t.kex"), qx_test_noise(100, 8));
  EXPECT_EQ(qx_test_listfolder(folder.folder), names);
}

// Two class files linked into one load together as one link group, each
// class running with its own code.
TEST_F(qx_kestoolsbuild, linked_class_files_load_as_one_group) {
  for (const char* name : {"alpha", "beta"}) {
    include(std::string(name) + ".kes", "class " + std::string(name) + "\nreturn " +
                                            std::to_string(name[0] == 'a' ? 11 : 22) + "\n");
    qx_kestools_compilekes((std::string(name) + ".kex").c_str());
  }
  ASSERT_EQ(qx_kestools_getnberrorfound(), 0);
  qx_kestools_linkkex("all.kex", "alpha.kex");
  qx_kestools_linkkex("all.kex", "beta.kex");
  EXPECT_EQ(qx_test_readfile(folder.folder + "all.kex").size(),
            qx_test_readfile(folder.folder + "alpha.kex").size() + qx_test_readfile(folder.folder + "beta.kex").size());
  qx_tkesclass* first = qx_kes_load("all.kex");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(qx_kes_getnbclass(), 2);
  EXPECT_STREQ(qx_kes_getclassname(qx_kes_getindexedclass(0)), "alpha");
  EXPECT_STREQ(qx_kes_getclassname(qx_kes_getindexedclass(1)), "beta");
  qx_kes_execute(qx_kes_getindexedclass(1), 0, 0, 0.0f, 0);
  EXPECT_EQ(qx_kes_getvariabledresult(), 22);
  qx_kes_freelink(first);
  EXPECT_EQ(qx_kes_getnbclass(), 0) << "one link group";
}

// With the engine's heap installed, as the engine runs: the measure is
// taken there.
class qx_kestoolsbuild_heap : public ::testing::Test {
 protected:
  qx_test_failingheap heap;
  qx_test_folder folder;
  qx_test_kesfresh fresh;
};

// The measure frees what it loaded, names every class it frees, and grows
// with the classes' size.
TEST_F(qx_kestoolsbuild_heap, printkexmemory_measures_and_frees) {
  std::string longer = "class big\n";
  for (int i = 0; i < 300; ++i) longer += "$d" + std::to_string(1 + i % 60) + "=" + std::to_string(i) + "\n";
  qx_tkesclass* small = qx_test_kescompile("class small\nreturn 1\n");
  qx_tkesclass* big = qx_test_kescompile(longer + "return 2\n");
  ASSERT_TRUE(small && big);
  ASSERT_EQ(qx_kes_save(small, "small.kex"), 0);
  ASSERT_EQ(qx_kes_save(big, "big.kex"), 0);
  qx_kes_freeall();
  qx_kestools_linkkex("both.kex", "small.kex");
  qx_kestools_linkkex("both.kex", "big.kex");

  qx_tkesclass* resident = qx_test_kescompile("return 5\n");
  ASSERT_NE(resident, nullptr);
  auto measure = [](const char* file, std::vector<std::string>* lines) {
    *lines = qx_test_console([&] { qx_kestools_printkexmemory(file); });
    const std::string prefix = "Kex total memory size:";
    EXPECT_EQ(lines->back().rfind(prefix, 0), 0u);
    return std::stol(lines->back().substr(prefix.size()));
  };
  std::vector<std::string> lines;
  long one = measure("small.kex", &lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"Calculating kex memory...", "Loading kex...", "Freeing class small...",
                                             "Kex total memory size:" + std::to_string(one)}));
  long both = measure("both.kex", &lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"Calculating kex memory...", "Loading kex...", "Freeing class big...",
                                             "Freeing class small...", "Kex total memory size:" + std::to_string(both)}));
  EXPECT_GT(one, 0);
  EXPECT_GT(both, one + 300 * 20) << "300 more instructions take more memory";
  ASSERT_EQ(qx_kes_getnbclass(), 1) << "the classes loaded before stay";
  EXPECT_EQ(qx_kes_getindexedclass(0), resident);
  EXPECT_EQ(measure("missing.kex", &lines), 0);
  EXPECT_EQ(lines.size(), 3u);
}

// A packed class file loads as its class; the stored name is the source's
// and the level the settings'.
TEST_F(qx_kestoolsbuild, packkez_writes_what_the_loader_unpacks) {
  include("p.kes", "return 9\n");
  qx_kestools_compilekes("p.kex");
  qx_tfield* options = qx_field_new();
  qx_field_insertkey(options, "morvatin_pack", "5", "int1limit(0,5)");
  qx_sys_setfield(options);
  int32_t result = -2;
  std::vector<std::string> lines = qx_test_console([&] { result = qx_kestools_packkez("p.kez", "p.kex"); });
  qx_sys_setfield(nullptr);
  qx_field_free(options);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(lines, std::vector<std::string>{"Packing:\"p.kex\" to \"p.kez\"..."});
  std::vector<uint8_t> packed = qx_test_readfile(folder.folder + "p.kez");
  ASSERT_GE(packed.size(), 36u);
  EXPECT_EQ(packed[24], 5) << "the settings' pack level";
  char name[512];
  void* buffer = nullptr;
  int32_t size = 0;
  ASSERT_EQ(qx_packfile_load("p.kez", name, &buffer, &size), 0);
  EXPECT_STREQ(name, "p.kex");
  std::vector<uint8_t> kex = qx_test_readfile(folder.folder + "p.kex");
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size), kex);
  qx_mem_dealloc(buffer, "test", __LINE__);
  qx_tkesclass* c = qx_kestools_loadkes("p.kez");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(run(c), 9);

  write("empty.kex", "");
  lines = qx_test_console([] {
    EXPECT_EQ(qx_kestools_packkez("x.kez", "missing.kex"), -1);
    EXPECT_EQ(qx_kestools_packkez("x.kez", "empty.kex"), -1);
  });
  EXPECT_TRUE(lines.empty()) << "a missing source is refused silently";
  EXPECT_FALSE(exists("x.kez"));
  EXPECT_EQ(qx_kestools_packkez("nodir/x.kez", "p.kex"), -1) << "a target that cannot be written";
}

TEST_F(qx_kestoolsbuild, killfile_deletes_disk_and_memory_files) {
  write("gone.txt", "bytes");
  std::vector<std::string> lines = qx_test_console([] { qx_kestools_killfile("gone.txt"); });
  EXPECT_EQ(lines, std::vector<std::string>{"Deleting file:\"gone.txt\"..."});
  EXPECT_FALSE(exists("gone.txt"));
  ASSERT_EQ(qx_filememory_directinstall("mem.txt", "abc", 3), 0);
  qx_kestools_killfile("mem.txt");
  EXPECT_EQ(qx_file_getsize("mem.txt"), 0);
  qx_filememory_uninstall("mem.txt");
}

// ---- Private and documentation sources ----

TEST_F(qx_kestoolsbuild, private_source_keeps_the_public_parts) {
  struct row {
    const char* name;
    const char* source;
    const char* expected;
  };
  const std::vector<row> rows = {
      {"marked_part", "plain before\n  // qx_publicstart\nint qx_publicthing;\nplain inside\n// qx_publicend\nafter\n",
       "int qx_privatthing;\nplain inside\n"},
      {"mention_outside", "a\nvoid qx_public_f(); // Qx_Public twice\nb\n", "void qx_privat_f(); // qx_privat twice\n"},
      {"markers_ignore_case", "x\r\nQX_PUBLICSTART\r\ny\r\nQx_PublicEnd\r\nz", "y\n"},
      {"two_parts_unterminated", "qx_publicstart\n1\nqx_publicend\n2\nqx_publicstart\n3", "1\n3\n"},
      {"nothing_marked", "a\nb\n", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    write("pub.h", r.source);
    int32_t result = -2;
    std::vector<std::string> lines =
        qx_test_console([&] { result = qx_kestools_createprivatesource("priv.h", "pub.h"); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lines, std::vector<std::string>{"Creating private source \"priv.h\" from \"pub.h\"..."});
    EXPECT_EQ(read("priv.h"), r.expected);
  }
}

TEST_F(qx_kestoolsbuild, document_source_keeps_the_doc_parts) {
  write("api.h", "hidden\n/* qx_docstart */\nshown qx_public\n\n  indented\n/* QX_DOCEND */\nhidden\nqx_docstart\nlast");
  std::vector<std::string> lines = qx_test_console([] { EXPECT_EQ(qx_kestools_createdocsource("doc.txt", "api.h"), 0); });
  EXPECT_EQ(lines, std::vector<std::string>{"Creating document source \"doc.txt\" from \"api.h\"..."});
  EXPECT_EQ(read("doc.txt"), "shown qx_public\n\n  indented\nlast\n");
}

// A missing source leaves the target as it was; a source extracted onto
// itself is read whole first; a memory target holds only the new text.
TEST_F(qx_kestoolsbuild, extraction_targets) {
  write("keep.txt", "old");
  for (bool privat : {true, false}) {
    SCOPED_TRACE(privat);
    std::vector<std::string> lines = qx_test_console([&] {
      EXPECT_EQ(privat ? qx_kestools_createprivatesource("keep.txt", "missing.h")
                       : qx_kestools_createdocsource("keep.txt", "missing.h"),
                -1);
    });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Warning, file not found!");
    EXPECT_EQ(read("keep.txt"), "old");
  }
  write("self.h", "a\nqx_docstart\nb\nqx_docend\n");
  EXPECT_EQ(qx_kestools_createdocsource("self.h", "self.h"), 0);
  EXPECT_EQ(read("self.h"), "b\n");

  write("src.h", "qx_docstart\nshort\n");
  ASSERT_EQ(qx_filememory_directinstall("mem.txt", "a much longer old text", 22), 0);
  EXPECT_EQ(qx_kestools_createdocsource("mem.txt", "src.h"), 0);
  void* buffer = nullptr;
  int32_t size = 0;
  qx_filememory_getbuffer("mem.txt", &buffer, &size);
  EXPECT_EQ(std::string(static_cast<char*>(buffer), static_cast<size_t>(size)), "short\n");
  qx_filememory_uninstall("mem.txt");
  EXPECT_EQ(qx_kestools_createdocsource("nodir/doc.txt", "src.h"), -1) << "a target that cannot be written";
}

// ---- Bytes as C and Kes source ----

TEST_F(qx_kestoolsbuild, convert_65_bytes) {
  std::vector<uint8_t> bytes = qx_test_noise(65, 3);
  bytes[0] = 0x00;
  bytes[1] = 0xff;
  bytes[2] = 0x0a;
  qx_test_writefile(folder.folder + "b.bin", bytes);
  std::vector<std::string> lines = qx_test_console([] { qx_kestools_convertbintoc("b.bin", "b.c", "blob_1"); });
  EXPECT_EQ(lines, std::vector<std::string>{"Converting:\"b.bin\" to \"b.c\" named \"blob_1\"..."});
  EXPECT_EQ(read("b.c"), "qx_uint8 blob_1[]=\n{\n  " + hexbytes(bytes, 0, 64) + ",\n  " + hexbytes(bytes, 64, 1) +
                             "\n};\n");
  qx_kestools_convertbintokes("b.bin", "b.kes", "blob$1@");
  EXPECT_EQ(read("b.kes"), "labeldatabyte blob$1@\ndatabyte " + hexbytes(bytes, 0, 32) + "\ndatabyte " +
                               hexbytes(bytes, 32, 32) + "\ndatabyte " + hexbytes(bytes, 64, 1) + "\n");

  // Exactly one line: the last byte ends it without a comma.
  bytes.resize(64);
  qx_test_writefile(folder.folder + "b64.bin", bytes);
  qx_kestools_convertbintoc("b64.bin", "b64.c", "b");
  EXPECT_EQ(read("b64.c"), "qx_uint8 b[]=\n{\n  " + hexbytes(bytes, 0, 64) + "\n};\n");
}

TEST_F(qx_kestoolsbuild, convert_empty_and_missing_sources) {
  write("empty.bin", "");
  for (const char* source : {"empty.bin", "missing.bin"}) {
    SCOPED_TRACE(source);
    qx_kestools_convertbintoc(source, "e.c", "e");
    EXPECT_EQ(read("e.c"), "qx_uint8 e[]=\n{\n};\n");
    qx_kestools_convertbintokes(source, "e.kes", "e");
    EXPECT_EQ(read("e.kes"), "labeldatabyte e\n");
  }
}

// A name that is no identifier would write its own text into the generated
// source: it is refused and nothing is written.
TEST_F(qx_kestoolsbuild, convert_refuses_names_that_are_no_identifier) {
  write("b.bin", "xyz");
  write("keep.c", "old");
  struct row {
    const char* name;
    bool c;    // valid as a C array name
    bool kes;  // valid as a Kes label
  };
  const std::vector<row> rows = {
      {"_a9", true, true},   {"A", true, true},          {"a$b", false, true},  {"@a", false, false},
      {"9a", false, false},  {"", false, false},          {"a b", false, false}, {"a;b", false, false},
      {"a\nb", false, false}, {"a[1]", false, false},    {"a,b", false, false}, {"\xc3\xa9t\xc3\xa9", false, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    for (bool kes : {false, true}) {
      write("keep.c", "old");
      std::vector<std::string> lines = qx_test_console([&] {
        kes ? qx_kestools_convertbintokes("b.bin", "keep.c", r.name) : qx_kestools_convertbintoc("b.bin", "keep.c", r.name);
      });
      bool valid = kes ? r.kes : r.c;
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back() == "Warning, invalid name!", !valid);
      EXPECT_EQ(read("keep.c") == "old", !valid);
    }
  }
}

// The C array compiles with the system's compiler and holds the file's bytes.
TEST_F(qx_kestoolsbuild, generated_c_compiles_and_holds_the_bytes) {
  std::vector<uint8_t> bytes = qx_test_noise(300, 11);
  bytes[5] = 0;
  bytes[6] = 0xff;
  qx_test_writefile(folder.folder + "data.bin", bytes);
  qx_kestools_convertbintoc("data.bin", "data.inc", "payload");
  write("main.c",
        "#include <stdio.h>\ntypedef unsigned char qx_uint8;\n#include \"data.inc\"\n"
        "int main(void) { for (unsigned i = 0; i < sizeof payload; ++i) printf(\"%02x\", payload[i]); return 0; }\n");
  const char* script =
      "import shutil, subprocess, sys\n"
      "folder = sys.stdin.read()\n"
      "cc = shutil.which('cc')\n"
      "if cc is None:\n"
      "    print('no cc'); sys.exit(0)\n"
      "subprocess.run([cc, '-std=c99', '-Wall', '-Werror', '-o', folder + 'prog', folder + 'main.c'], check=True)\n"
      "print(subprocess.run([folder + 'prog'], check=True, capture_output=True, text=True).stdout)\n";
  bool ok = false;
  std::string out = qx_test_python(script, folder.folder, &ok);
  ASSERT_TRUE(ok) << out;
  if (out.rfind("no cc", 0) == 0) GTEST_SKIP() << "no C compiler in PATH";
  std::string expected;
  for (uint8_t b : bytes) expected += hexbytes({b}, 0, 1).substr(2);
  EXPECT_EQ(out, expected + "\n");
}

// The Kes data compiles with our compiler into the class's byte table.
TEST_F(qx_kestoolsbuild, generated_kes_compiles_into_the_byte_table) {
  std::vector<uint8_t> bytes = qx_test_noise(100, 5);
  bytes[0] = 0x80;
  qx_test_writefile(folder.folder + "data.bin", bytes);
  qx_kestools_convertbintokes("data.bin", "data.kes", "raw$data");
  qx_tkesclass* c = qx_test_kescompile(read("data.kes") + "peekuint8 raw$data,99\nend $d0\n");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->bytesize, 100);
  EXPECT_EQ(std::vector<uint8_t>(c->byteblock, c->byteblock + 100), bytes);
  EXPECT_EQ(qx_test_kesrun(c), bytes[99]);
}

// ---- Script operations ----

// Scripts reach the build commands by name with text arguments.
TEST_F(qx_kestoolsbuild, script_operations) {
  write("in.bin", "AB");
  write("part.kes", "return 77\n");
  write("go.kes",
        "qx_kestools_convertbintokes(\"in.bin\",\"out.kes\",\"lbl\")\n"
        "qx_kestools_setflag(0)\n"
        "qx_kestools_includekes(\"part.kes\")\n"
        "qx_kestools_compilekes(\"part.kex\")\n"
        "dim packed,int\ndim missing,int\ndim errors,int\n"
        "packed=qx_kestools_packkez(\"part.kez\",\"part.kex\")\n"
        "missing=qx_kestools_packkez(\"x.kez\",\"missing.kex\")\n"
        "qx_kestools_killfile(\"part.kex\")\n"
        "errors=qx_kestools_getnberrorfound()\n"
        "$d5=packed*100+missing*10+errors\n"
        "return $d5\n");
  qx_tkesclass* c = qx_kestools_compile("go.kes");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(run(c), -10);
  EXPECT_EQ(read("out.kes"), "labeldatabyte lbl\ndatabyte 0x41,0x42\n");
  EXPECT_FALSE(exists("part.kex"));
  qx_tkesclass* packed = qx_kestools_loadkes("part.kez");
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(run(packed), 77);
}
