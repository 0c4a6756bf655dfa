// The tool dialogs with their file selectors, the crunch level selector and
// the console window answered by plug-in hooks: a script run with its
// result registers written back, a missing label, pack and unpack round
// trips with the stored name, refused stored names and files that are not
// pack files, container attach and extract, and the help file's search
// order in a folder tree of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qx_filevirtual.h"
#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_morvatin.h"
#include "qx_packfile.h"
#include "qx_str.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_plugins.h"

namespace {

// The scripted answers and logs behind the crunch selector and the console window. The hooks are
// plain functions without arguments, so this state is static and outlives a test; the fixture's
// SetUp resets it.
struct toolhooks {
  static inline int32_t level = 0;              // the crunch level chosen
  // One entry per selector opened, holding the rows it offered.
  static inline std::vector<std::vector<std::string>> levels;
  static inline int32_t consols = 0;
  // Logs the title and the rows, then answers with the level the test has set. The rows are
  // recorded before qx_winbox_freeselect runs, so the log holds what the dialog offered.
  static int32_t select() {
    // The title joins the list the file selector writes to, so one list shows the order of all the
    // dialogs. This selector adds one string, the file selector two.
    qx_test_filehook::asked.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    levels.push_back(qx_test_selectrows());
    qx_winbox_freeselect();
    return level;
  }
  // The comma expression counts the opening but returns 0, not the count.
  static int32_t consol() { return ++consols, 0; }
};

}  // namespace

// Replaces the three callbacks for each test, so a tool runs from its first dialog to its last
// without a user. A test queues file names in qx_test_filehook::paths, calls the tool, then checks
// the files, the console lines and the dialogs logged.
class qx_morvatintools : public qx_test_dialog {
 protected:
  // Built before SetUp and destroyed after TearDown, since it is a member. The tests name files
  // relative to the current folder, and those that change folder step back at their end.
  qx_test_folder folder;
  std::unique_ptr<qx_test_plugins> plugins;
  // Declared after plugins, so the hooks also go first if members are destroyed without TearDown.
  std::vector<std::unique_ptr<qx_test_hook>> hooks;
  void SetUp() override {
    qx_test_dialog::SetUp();
    plugins = std::make_unique<qx_test_plugins>();
    // These lists are static; without clearing them, asked[0] would be a dialog of an earlier
    // test.
    qx_test_filehook::paths.clear(), qx_test_filehook::asked.clear(), toolhooks::levels.clear();
    toolhooks::level = 0, toolhooks::consols = 0;
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_fileselectcb", qx_test_filehook::answer));
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_selectcb", toolhooks::select));
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_consolcb", toolhooks::consol));
  }
  void TearDown() override {
    // Undoes SetUp backwards: the hooks go before the plug-in object they were installed after,
    // and the base class comes last.
    hooks.clear();
    plugins.reset();
    qx_plugin_callbackfree();
    qx_test_dialog::TearDown();
  }
  static bool exists(const char* name) { return std::filesystem::exists(name); }
};

// ---- Running a script ----

TEST_F(qx_morvatintools, runkes_runs_the_label_and_writes_the_result_registers_back) {
  // main ends at once, so changed registers show that scale itself ran: 3*2 = 6, 1.5+0.5 = 2.0 and
  // 10+1 = 11.
  qx_test_writefile("scale.kes", qx_test_bytes("label main\nend 0\nlabel scale\n$d0=$d0*2\n$f0=$f0+0.5\n$a0=$a0+1\n"
                                               "ret\n"));
  qx_test_writefile("broken.kes", qx_test_bytes("label main\nwend\n"));
  qx_test_writefile("empty.kes", {});
  // The registers all start at 3, 1.5 and 10; i, f and a are their values after the run, so a row
  // repeating the start values expects no write.
  struct runcase {
    const char* what;
    const char* file;
    const char* label;
    int32_t i;
    float f;
    qx_addr32 a;
    std::vector<std::string> said;  // console lines of the run
    int32_t consols;
  };
  // The console window opens once a source with content has been read, even if it fails to compile
  // or lacks the label. It stays shut for an empty file, a missing file and a closed selector.
  const std::vector<runcase> cases = {
      {"a run from the label", "scale.kes", "scale", 6, 2.0f, 11, {"Operations done."}, 1},
      {"a missing label runs nothing", "scale.kes", "absent", 3, 1.5f, 10,
       {"qx_morvatin_runkes() error: label not found: absent"}, 1},
      {"a source that does not compile", "broken.kes", "main", 3, 1.5f, 10,
       {"qx_kestools_loadkes() error: file not read: broken.kes: does not compile, or damaged", "Errors found!"}, 1},
      {"an empty file is not run", "empty.kes", "main", 3, 1.5f, 10,
       {"qx_morvatin_runkes() error: file not read: empty.kes: empty file"}, 0},
      {"a missing file is not run", "missing.kes", "main", 3, 1.5f, 10,
       {"qx_morvatin_runkes() error: file not read: missing.kes: No such file or directory"}, 0},
      {"a closed selector", "", "main", 3, 1.5f, 10, {}, 0},
  };
  for (const runcase& c : cases) {
    SCOPED_TRACE(c.what);
    qx_test_filehook::paths = {c.file};
    toolhooks::consols = 0;
    int32_t i = 3;
    float f = 1.5f;
    qx_addr32 a = 10;
    // Taken before the run so that a class left loaded on any path, the failing ones included,
    // shows up as a higher count.
    const int32_t classes = qx_kes_getnbclass();
    std::vector<std::string> said = qx_test_console([&] { qx_morvatin_runkes(c.label, &i, &f, &a); });
    EXPECT_EQ(i, c.i);
    EXPECT_FLOAT_EQ(f, c.f);
    EXPECT_EQ(a, c.a);
    const std::string joined = qx_test_joined(said);
    // Searched as parts of the joined output, so further console lines do not fail a case.
    for (const std::string& line : c.said) EXPECT_NE(joined.find(line), std::string::npos) << line;
    // Covers the cases that end before a run. The missing label and the failed compile open the
    // console and are left out of this check.
    if (c.said.empty() || c.consols == 0) {
      EXPECT_EQ(std::count(said.begin(), said.end(), "Operations done."), 0);
    }
    EXPECT_EQ(toolhooks::consols, c.consols);
    EXPECT_EQ(qx_kes_getnbclass(), classes) << "no class stays loaded";
  }
  // The list grows over all the cases; its first two strings are the title and the extensions of
  // the first case's selector.
  EXPECT_EQ(qx_test_filehook::asked[0], "Load Kes");
  EXPECT_EQ(qx_test_filehook::asked[1], "kes,kex,kez");
}

// ---- Pack files ----

TEST_F(qx_morvatintools, pack_level_0_round_trip_keeps_15_characters_of_the_name) {
  const std::vector<uint8_t> bytes = qx_test_noise(3000, 7);
  struct packcase {
    const char* source;
    const char* unpacked;  // the file unpacking writes
  };
  // The second name has 20 characters, a to t; the pack keeps 15, a to o, and unpacking creates
  // the file under that shorter name.
  for (const packcase& c : {packcase{"data.bin", "data.bin"}, packcase{"abcdefghijklmnopqrst", "abcdefghijklmno"}}) {
    SCOPED_TRACE(c.source);
    qx_test_writefile(c.source, bytes);
    // Answered in order: the source first, then the target.
    qx_test_filehook::paths = {c.source, "out.pak"};
    toolhooks::level = 0;
    qx_morvatin_packfile();
    std::vector<uint8_t> pack = qx_test_readfile("out.pak");
    // An assertion, because the next check reads bytes 24 to 27 and a shorter file would be
    // indexed past its end.
    ASSERT_GE(pack.size(), 36u);
    // The method is a 32-bit number at byte 24, lowest byte first. With a 36-byte header and level
    // 0, the 3000 bytes make a pack of 3036.
    EXPECT_EQ(pack[24] | pack[25] << 8 | pack[26] << 16 | pack[27] << 24, 0) << "the stored method";
    EXPECT_EQ(pack.size(), 36u + bytes.size()) << "stored bytes as they are";
    // With the source gone, the file found below must have been written by the unpacking.
    std::filesystem::remove(c.source);
    qx_test_filehook::paths = {"out.pak"};
    qx_morvatin_unpackfile();
    ASSERT_TRUE(exists(c.unpacked));
    EXPECT_EQ(qx_test_readfile(c.unpacked), bytes);
    std::filesystem::remove(c.unpacked);
  }
  EXPECT_EQ(toolhooks::levels.back(), (std::vector<std::string>{"Crunch level 0", "Crunch level 1", "Crunch level 2",
                                                                 "Crunch level 3", "Crunch level 4",
                                                                 "Crunch level 5"}));
  // The first packing fills entries 0 to 4: title and extensions for the source, the same for the
  // target, then the level selector's title.
  EXPECT_EQ(qx_test_filehook::asked[0], "Select file to pack");
  EXPECT_EQ(qx_test_filehook::asked[2], "Select target pack");
  EXPECT_EQ(qx_test_filehook::asked[3], "pak");
  EXPECT_EQ(qx_test_filehook::asked[4], "Select crunch level");
}

// Three ways to stop share one check at the end: out.pak is never removed between them, so its
// absence covers them all.
TEST_F(qx_morvatintools, pack_stops_at_a_cancel_or_an_empty_source) {
  qx_test_writefile("data.bin", qx_test_noise(100, 1));
  qx_test_writefile("empty.bin", {});
  qx_test_filehook::paths = {"data.bin", "out.pak"};
  // A level of -1 is the selector's cancel.
  toolhooks::level = -1;
  qx_morvatin_packfile();
  qx_test_filehook::paths = {"empty.bin", "out.pak"};
  // A valid level, so that only the empty source can stop this call.
  toolhooks::level = 2;
  EXPECT_EQ(qx_test_console([] { qx_morvatin_packfile(); }),
            std::vector<std::string>{"qx_morvatin_packfile() error: file not read: empty.bin: empty file"});
  qx_test_filehook::paths = {"data.bin", ""};
  qx_morvatin_packfile();
  EXPECT_FALSE(exists("out.pak"));
}

TEST_F(qx_morvatintools, unpack_writes_only_plain_names_of_real_pack_files) {
  const std::vector<uint8_t> old = qx_test_bytes("old content");
  // Both a witness that nothing gets overwritten and, in the last case, the file that is no pack.
  qx_test_writefile("keep.txt", old);
  const std::vector<uint8_t> payload = qx_test_bytes("payload");
  struct unpackcase {
    const char* what;
    const char* stored;  // null: the file is no pack file
    const char* said;
  };
  const std::vector<unpackcase> cases = {
      {"a way up", "../x", "Refused, not a plain file name: ../x"},
      {"a folder", "sub/x", "Refused, not a plain file name: sub/x"},
      {"a drive", "c:x", "Refused, not a plain file name: c:x"},
      {"a backslash", "..\\x", "Refused, not a plain file name: ..\\x"},
      {"empty", "", "Refused, not a plain file name: "},
      {"a text file", nullptr, "qx_packfile_load() error: file not read: keep.txt: damaged or not a packed file"},
  };
  for (const unpackcase& c : cases) {
    SCOPED_TRACE(c.what);
    const char* source = "keep.txt";
    if (c.stored) {
      // Saving accepts these names as they are, so the refusal tested here has to come from the
      // unpacking.
      ASSERT_EQ(qx_packfile_save("bad.pak", c.stored, payload.data(), 0, static_cast<int32_t>(payload.size())), 0);
      source = "bad.pak";
    }
    qx_test_filehook::paths = {source};
    const std::string said = qx_test_joined(qx_test_console([] { qx_morvatin_unpackfile(); }));
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(qx_test_readfile("keep.txt"), old) << "nothing deleted";
    EXPECT_FALSE(exists("../x"));
    // Catches a folder or drive part being cut off and the rest used: sub/x would then leave x
    // here.
    EXPECT_FALSE(exists("x"));
  }
  // A plain name where no file can be written (a folder stands there): the
  // console says which and why, and the folder stays.
  std::filesystem::create_directory("taken");
  // The name is plain and passes the name check, so the failure comes from writing the file.
  ASSERT_EQ(qx_packfile_save("taken.pak", "taken", payload.data(), 0, static_cast<int32_t>(payload.size())), 0);
  qx_test_filehook::paths = {"taken.pak"};
  const std::vector<std::string> said = qx_test_console([] { qx_morvatin_unpackfile(); });
  EXPECT_EQ(said,
            (std::vector<std::string>{"qx_morvatin_unpackfile() error: file not written:", "taken: Is a directory"}));
  EXPECT_TRUE(std::filesystem::is_directory("taken"));
}

// ---- Containers ----

TEST_F(qx_morvatintools, attach_then_extract_gives_the_members_back) {
  qx_test_writefile("a.txt", qx_test_bytes("member a"));
  qx_filevirtual_createopen("pack.dat");
  // Stored under another name than its source, so inside.txt can only appear through extraction.
  ASSERT_EQ(qx_filevirtual_createaddfile("a.txt", "inside.txt"), 0);
  qx_filevirtual_createclose();
  qx_test_writefile("host.bin", qx_test_bytes("host bytes"));
  qx_test_filehook::paths = {"pack.dat", "host.bin"};
  qx_morvatin_attachfilevirtual();
  // "host bytes" is 10 bytes long, so a larger file shows that something was added to the host.
  EXPECT_GT(qx_test_readfile("host.bin").size(), 10u);
  std::filesystem::create_directory("out");
  // The host moves to a folder without pack.dat, so the member must come out of the host itself.
  std::filesystem::rename("host.bin", "out/host.bin");
  std::filesystem::current_path("out");
  qx_test_filehook::paths = {"host.bin", "missing.bin"};
  qx_morvatin_extractfilevirtual();
  EXPECT_EQ(qx_test_readfile("inside.txt"), qx_test_bytes("member a"));
  qx_morvatin_extractfilevirtual();  // a missing file extracts nothing
  std::filesystem::current_path("..");
  EXPECT_EQ(qx_test_filehook::asked, (std::vector<std::string>{"Select ressource", "dat", "Select target", "*",
                                                         "Select resource", "*", "Select resource", "*"}));
}

// ---- Help ----

TEST_F(qx_morvatintools, help_takes_the_first_place_with_a_file_that_is_not_empty) {
  std::filesystem::create_directories("doc");
  std::filesystem::create_directories("work");
  qx_test_writefile("doc/morvatin.hlp", {});
  qx_test_writefile("work/morvatin.hlp", qx_test_bytes("not a container"));
  std::filesystem::current_path("work");
  // The file the browser opened: it holds no viewer, which it says.
  auto opened = [] {
    // Finds which file was tried by cutting the name out of the error, between head and tail. It
    // works because none of these files holds a viewer; with another message the result is empty.
    const std::string said = qx_test_joined(qx_test_console([] { qx_morvatin_browsehelp(); }));
    const std::string head = "qx_help_browse() error: file not read: ", tail = ": not a help file (no viewer in it)";
    const size_t at = said.find(head), end = said.find(tail);
    return at != std::string::npos && end != std::string::npos ? said.substr(at + head.size(), end - at - head.size())
                                                              : std::string();
  };
  EXPECT_EQ(opened(), "morvatin.hlp") << "the empty ../doc file is skipped";
  qx_test_writefile("../doc/morvatin.hlp", qx_test_bytes("first place"));
  EXPECT_EQ(opened(), "../doc/morvatin.hlp");
  std::filesystem::remove("../doc/morvatin.hlp");
  // With both fixed places gone, only the selector is left.
  std::filesystem::remove("morvatin.hlp");
  qx_test_filehook::paths = {"chosen.hlp"};
  qx_test_writefile("chosen.hlp", qx_test_bytes("chosen"));
  EXPECT_EQ(opened(), "chosen.hlp") << "no place holds one: the selector";
  // A chosen file that cannot be read is said with why.
  qx_test_filehook::paths = {"missing.hlp"};
  // This error has another ending, which opened() would turn into an empty string, so the whole
  // text is compared.
  EXPECT_EQ(qx_test_joined(qx_test_console([] { qx_morvatin_browsehelp(); })),
            "qx_help_browse() error: file not read: missing.hlp: No such file or directory");
  // Two selectors for four calls: the calls that found a file in a fixed place asked nothing.
  EXPECT_EQ(qx_test_filehook::asked, (std::vector<std::string>{"Load help file", "hlp", "Load help file", "hlp"}));
  std::filesystem::current_path("..");
}

// A class saved and packed loads back bound to the engine, and a run takes
// it as it takes a source.
TEST_F(qx_morvatintools, packed_class_loads_and_runs) {
  qx_test_writefile("scale.kes", qx_test_bytes("label main\n$d0=$d0+40\nret\n"));
  qx_tkesclass* c = qx_kestools_compile("scale.kes");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(qx_kes_save(c, "scale.kex"), 0);
  // The compiled class is freed first, so the one loaded below comes from the packed file.
  qx_kes_freelink(c);
  ASSERT_EQ(qx_kestools_packkez("scale.kez", "scale.kex"), 0);
  qx_test_filehook::paths = {"scale.kez"};
  qx_tkesclass* loaded = qx_morvatin_loadkes();
  ASSERT_NE(loaded, nullptr);
  EXPECT_GE(qx_kes_getlabeladress(loaded, "main"), 0);
  qx_kes_freelink(loaded);
  qx_test_filehook::paths = {"scale.kez"};
  int32_t i = 2;
  // The start value 2 plus the script's 40 gives 42; null is passed for the two registers the
  // script does not use.
  qx_morvatin_runkes("main", &i, nullptr, nullptr);
  EXPECT_EQ(i, 42);
}
