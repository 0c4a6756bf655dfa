// A script's block as the screen's back buffer: the screen draws into it
// and holds it (a free or a move of it is refused with the script's error,
// the script goes on), the driver frees only the buffer it made itself, and
// the block is the script's again once another buffer is set or the driver
// sets a mode. Before, the driver freed the script's block as its own at
// the next mode set or stop, which ended the program (the heap's fatal
// report for a pointer into a block, a double free for a block the script
// freed itself).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_kes.h"
#include "qx_mem.h"
#include "qx_screen.h"
#include "qx_test_engine.h"
#include "qx_test_kesasm.h"

namespace {

struct sbrun {
  std::vector<std::string> said;  // console and error lines
  qx_addr32 result = 0;           // the operation's result
  bool wenton = false;            // the script ran to its end
};

// One operation run from a script with the values as its arguments.
sbrun sbcall(const std::string& op, const std::vector<qx_addr32>& args) {
  std::string source = "dim r, void\ndim w, int\ncallcfunction " + op;
  for (size_t i = 0; i < args.size(); ++i) source += ", $a" + std::to_string(5 + i);
  source += "\nmov r, $a0\nmov w, 77\nend w\n";
  std::string error;
  qx_tkesclass* k = qx_test_kesasm("Buffer", source.c_str(), &error);
  EXPECT_NE(k, nullptr) << error;
  sbrun run;
  if (!k) return run;
  qx_mem_ginstall(k);
  qx_screen_ginstall(k);
  for (size_t i = 0; i < args.size(); ++i) qx_kes_setvariablevoid(3 * static_cast<int32_t>(5 + i) + 2, args[i]);
  run.said = qx_test_printed([&] { qx_kes_execute(k, 0, 0, 0, 0); }, true);
  run.result = qx_kes_getvariablevoid(qx_kes_getnamedvariable(k, "r"));
  run.wenton = qx_kes_getvariabledresult() == 77;
  qx_kes_free(k);
  return run;
}

std::string sbjoined(const sbrun& run) {
  std::string text;
  for (const std::string& l : run.said) text += l + "\n";
  return text;
}

// Refused: the operation's line naming the screen, one error report.
void sbrefused(const sbrun& run, const std::string& op) {
  const std::string said = sbjoined(run);
  EXPECT_TRUE(run.wenton) << op;
  EXPECT_NE(said.find(op + "() error: kept by qx_screen until it lets go"), std::string::npos) << said;
  EXPECT_NE(said.find("Kes execution error detected:"), std::string::npos) << said;
}

void sbtaken(const sbrun& run, const std::string& op) {
  EXPECT_TRUE(run.wenton) << op;
  EXPECT_TRUE(run.said.empty()) << op << ": " << sbjoined(run);
}

}  // namespace

class qx_screenbuffer : public qx_test_engine {};

TEST_F(qx_screenbuffer, a_scripts_block_is_held_while_drawn_into_and_never_freed_by_the_driver) {
  setmode(640, 480, 16);
  void* const own = qx_screen_getbuffer();
  ASSERT_NE(own, nullptr);
  const auto size = static_cast<qx_addr32>(qx_screen_getsize());
  qx_sys_setdebugmode(0);  // a refusal reports and the script goes on

  const qx_addr32 a = sbcall("qx_mem_alloc", {size}).result;
  const qx_addr32 b = sbcall("qx_mem_alloc", {size + 16}).result;
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);

  // The script's block is drawn into and presented.
  sbtaken(sbcall("qx_screen_setbuffer", {a}), "qx_screen_setbuffer");
  EXPECT_EQ(qx_screen_getbuffer(), qx_from32(a));
  qx_screen_drawpixel(1, 0, 255, 255, 255, 255, 0, 255, 255, 255, 255);
  EXPECT_EQ(static_cast<const uint16_t*>(qx_from32(a))[1], 0xFFFF);
  qx_screen_flush();

  // Neither freed nor moved while the screen draws into it.
  sbrefused(sbcall("qx_mem_dealloc", {a}), "qx_mem_dealloc");
  sbrefused(sbcall("qx_mem_realloc", {a, 16}), "qx_mem_realloc");
  EXPECT_EQ(qx_screen_getbuffer(), qx_from32(a));

  // Another buffer (a pointer into a block) lets the first go; the second's
  // block is held through the pointer into it.
  sbtaken(sbcall("qx_screen_setbuffer", {b + 16}), "qx_screen_setbuffer");
  EXPECT_EQ(qx_screen_getbuffer(), qx_from32(b + 16));
  sbtaken(sbcall("qx_mem_dealloc", {a}), "qx_mem_dealloc");
  sbrefused(sbcall("qx_mem_dealloc", {b}), "qx_mem_dealloc");

  // A mode set frees the driver's own buffer, not the script's block, and
  // lets that go: the script frees it.
  setmode(800, 600, 16);
  ASSERT_EQ(qx_screen_getsizex(), 800);
  EXPECT_NE(qx_screen_getbuffer(), nullptr);
  EXPECT_NE(qx_screen_getbuffer(), qx_from32(b + 16));
  sbtaken(sbcall("qx_mem_dealloc", {b}), "qx_mem_dealloc");

  // The driver's own buffer handed back is drawn into again, and is the
  // one its next mode set frees.
  const qx_addr32 c = sbcall("qx_mem_alloc", {static_cast<qx_addr32>(qx_screen_getsize())}).result;
  ASSERT_NE(c, 0u);
  void* const driver = qx_screen_getbuffer();
  sbtaken(sbcall("qx_screen_setbuffer", {c}), "qx_screen_setbuffer");
  sbtaken(sbcall("qx_screen_setbuffer", {qx_to32(driver)}), "qx_screen_setbuffer");
  EXPECT_EQ(qx_screen_getbuffer(), driver);
  sbtaken(sbcall("qx_mem_dealloc", {c}), "qx_mem_dealloc");
  setmode(640, 480, 16);
  EXPECT_NE(qx_screen_getbuffer(), nullptr);

  // A C++ caller's buffer is handed over as before: the driver frees it at
  // its next mode set (the game's two screens swap so).
  void* const swapped = qx_mem_clearalloc(static_cast<uint32_t>(qx_screen_getsize()), "test", __LINE__);
  void* const kept = qx_screen_getbuffer();
  qx_screen_setbuffer(swapped);
  setmode(800, 600, 16);
  qx_mem_dealloc(kept, "test", __LINE__);
  qx_sys_setdebugmode(1);  // the stop reports any block left
}
