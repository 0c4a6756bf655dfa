// The project scripts compiled into a level's program: a first compile
// builds the precompiled header and every script of the run, a second one
// compiles nothing, a header edit recompiles all, errors leave the level's
// program and the pack level as they were, encrypted sources fail, and the
// program the level gets loads and runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_sys.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

class qx_baseed_projectcompile : public qx_test_engine {
 protected:
  std::unique_ptr<qx_test_hook> console;
  qx_tbase* level = nullptr;
  void SetUp() override {
    qx_test_engine::SetUp();
    // The tools' print brings the console window up every eighth line.
    console = std::make_unique<qx_test_hook>("qx_winbox_showconsolcb", +[] { return int32_t{0}; });
    level = qx_base_new();
    qx_base_setname(level, "First");
  }
  void TearDown() override {
    qx_base_free(level);
    qx_baseed_freeproject();
    console.reset();
    qx_test_engine::TearDown();
  }
  static qx_tbaseedbasic& at(int32_t i) { return qx_baseed_getstate()->basic[i]; }
  static int32_t add(const char* name, const std::vector<std::string>& lines, int32_t flags,
                     const char* forlevel = "") {
    qx_baseed_insertbasic();
    const int32_t i = qx_baseed_getnbbasic() - 1;
    qx_ttexteditor* d = qx_baseed_getindexedbasic(i);
    qx_winbox_texteditorsetname(d, name);
    for (size_t k = 0; k < lines.size(); ++k)
      qx_winbox_texteditorinsertline(d, lines[k].c_str(), 0, -1, static_cast<int32_t>(k));
    at(i).flags = flags;
    qx_baseed_basicsetlevel(i, forlevel);
    return i;
  }
  std::vector<std::string> compile() {
    return qx_test_console([&] { qx_baseed_compilebasic(level); });
  }
  static bool said(const std::vector<std::string>& lines, const std::string& what) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(what, 0) == 0; });
  }
  // The level's program written out, loaded and its first class run.
  int32_t runprogram() {
    int32_t size = 0;
    void* program = nullptr;
    qx_base_getkez(level, &size, &program);
    EXPECT_GT(size, 0);
    if (size <= 0) return -1;
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(program), static_cast<uint8_t*>(program) + size);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PAKF");
    qx_test_writefile("program.kez", bytes);
    qx_tkesclass* c = qx_kestools_loadkes("program.kez");
    EXPECT_NE(c, nullptr);
    if (!c) return -1;
    qx_kes_execute(c, 0, 0, 0.0f, 0);
    const int32_t result = qx_kes_getvariabledresult();
    qx_kes_freelink(c);
    return result;
  }
};

constexpr int32_t kCompileBit = QX_BASEED_BASICCOMPILE;
constexpr int32_t kHeaderBit = QX_BASEED_BASICPCH;

TEST_F(qx_baseed_projectcompile, compile_once_then_nothing_then_all_after_a_header_edit) {
  const int32_t header = add("h.keh", {"define ANSWER,42"}, kHeaderBit);
  const int32_t a = add("a.kes", {"class alpha", "return ANSWER"}, kCompileBit, "FIRST");
  const int32_t other = add("o.kes", {"class other", "return 1"}, kCompileBit | QX_BASEED_BASICRECOMPILE, "second");
  const int32_t none = add("n.kes", {"class none", "return 2"}, 0);
  const int32_t memoryfiles = qx_filememory_getnbentry();
  const int32_t pack = qx_sys_getpack();

  std::vector<std::string> lines = compile();
  EXPECT_EQ(lines.back(), "Operations done.");
  EXPECT_TRUE(said(lines, "Precompiling f"));
  EXPECT_TRUE(said(lines, "Compiling..."));
  EXPECT_GT(qx_baseed_getstate()->pchdsize, 0);
  EXPECT_GT(at(a).objectsize, 0);
  EXPECT_EQ(at(other).objectsize, 0) << "another level's script";
  EXPECT_EQ(at(none).objectsize, 0) << "no compile bit, no code";
  for (int32_t i : {header, a, other, none}) EXPECT_EQ(at(i).flags & QX_BASEED_BASICRECOMPILE, 0) << i;
  EXPECT_EQ(runprogram(), 42);
  EXPECT_EQ(qx_filememory_getnbentry(), memoryfiles) << "no work file survives";
  EXPECT_EQ(qx_sys_getpack(), pack);

  // Nothing changed: the code is linked as stored, the header not rebuilt.
  const uint8_t* code = at(a).object;
  const uint8_t* pch = qx_baseed_getstate()->pchddata;
  lines = compile();
  EXPECT_EQ(lines.back(), "Operations done.");
  EXPECT_FALSE(said(lines, "Precompiling f"));
  EXPECT_FALSE(said(lines, "Compiling..."));
  EXPECT_EQ(at(a).object, code);
  EXPECT_EQ(qx_baseed_getstate()->pchddata, pch);
  EXPECT_EQ(runprogram(), 42);

  // A header edited: the header and every script of the run rebuilt.
  qx_winbox_texteditorsetline(qx_baseed_getindexedbasic(header), "define ANSWER,7", 0, -1, 0);
  qx_baseed_basicsetflagrecompile(header);
  lines = compile();
  EXPECT_TRUE(said(lines, "Precompiling f"));
  EXPECT_TRUE(said(lines, "Compiling..."));
  EXPECT_EQ(runprogram(), 7);
  EXPECT_EQ(qx_filememory_getnbentry(), memoryfiles);
}

// A script that does not compile: "Errors found.", the scripts before it
// keep their new code, the failing one and those behind it their old code
// and bits, the level its program, the pack level its value. Encrypted
// sources reach the compiler as held, and fail so.
TEST_F(qx_baseed_projectcompile, errors_leave_the_level_and_the_scripts_behind_as_they_were) {
  const int32_t a = add("a.kes", {"class alpha", "return 5"}, kCompileBit);
  compile();
  int32_t size = 0;
  void* program = nullptr;
  qx_base_getkez(level, &size, &program);
  ASSERT_GT(size, 0);
  const int32_t memoryfiles = qx_filememory_getnbentry();
  const int32_t pack = qx_sys_getpack();
  qx_baseed_basicsetflagrecompile(a);
  const int32_t bad = add("bad.kes", {"class broken", "return ((("}, kCompileBit);
  const int32_t after = add("z.kes", {"class after", "return 1"}, kCompileBit | QX_BASEED_BASICRECOMPILE);
  std::vector<std::string> lines = compile();
  EXPECT_EQ(lines.back(), "Errors found.");
  EXPECT_EQ(at(a).flags & QX_BASEED_BASICRECOMPILE, 0) << "compiled before the failure";
  EXPECT_NE(at(a).object, nullptr);
  EXPECT_EQ(at(bad).objectsize, 0);
  EXPECT_EQ(at(after).flags & QX_BASEED_BASICRECOMPILE, QX_BASEED_BASICRECOMPILE);
  EXPECT_EQ(at(after).objectsize, 0);
  int32_t nowsize = 0;
  void* now = nullptr;
  qx_base_getkez(level, &nowsize, &now);
  EXPECT_EQ(now, program);
  EXPECT_EQ(nowsize, size);
  EXPECT_EQ(qx_sys_getpack(), pack);
  EXPECT_EQ(qx_filememory_getnbentry(), memoryfiles);

  // Encrypted, the one good script no longer compiles.
  qx_baseed_deletebasic(after);
  qx_baseed_deletebasic(bad);
  qx_baseed_basicsetpassword("secret");
  qx_baseed_basicencryptall();
  lines = qx_test_console([&] { qx_baseed_recompileallbasic(level); });
  EXPECT_EQ(lines.back(), "Errors found.");
  qx_base_getkez(level, &nowsize, &now);
  EXPECT_EQ(now, program);
}

}  // namespace
