// The console back end's own slots: it says it is a text console, prints
// every console line on standard output whatever the debug mode, and reads
// whole lines from standard input (line endings dropped, a long line cut
// and its rest skipped, the end of the input reported).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qx_lowdriver.h"

namespace {

// Runs f with standard input reading the text and standard output going
// into a pipe; what f wrote.
template <class F>
std::string withstdio(const std::string& input, F f) {
  int in[2], out[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(in[1]);
  std::fflush(stdout);
  int savedin = dup(0), savedout = dup(1);
  dup2(in[0], 0);
  dup2(out[1], 1);
  close(in[0]);
  close(out[1]);
  std::clearerr(stdin);
  f();
  std::fflush(stdout);
  dup2(savedin, 0);
  dup2(savedout, 1);
  close(savedin);
  close(savedout);
  std::clearerr(stdin);
  std::string written;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) written.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  return written;
}

const qx_tlowdriver* console() {
  int32_t count = 0;
  const qx_tlowdriverentry* list = qx_lowdriver_getlist(&count);
  for (int32_t i = 0; i < count; ++i)
    if (std::string(list[i].name) == "console") return list[i].table();
  return nullptr;
}

}  // namespace

TEST(qx_lowdriver_console, is_a_text_console_chosen_only_by_name) {
  const qx_tlowdriver* t = console();
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name, "console");
  EXPECT_EQ(t->isconsolemode(), 1);
  EXPECT_EQ(qx_lowdriver_headless()->isconsolemode(), 0);
  // Listed after headless, which always answers: never the default.
  int32_t count = 0;
  const qx_tlowdriverentry* list = qx_lowdriver_getlist(&count);
  ASSERT_GE(count, 2);
  EXPECT_STREQ(list[count - 2].name, "headless");
  EXPECT_STREQ(list[count - 1].name, "console");
}

TEST(qx_lowdriver_console, prints_every_line_on_standard_output) {
  const qx_tlowdriver* t = console();
  ASSERT_NE(t, nullptr);
  // The stand-in services answer debug mode 0, which silences posix.
  EXPECT_EQ(withstdio("", [&] {
              t->printconsol("first line");
              t->printconsol("");
              t->printconsol(nullptr);
            }),
            "first line\n\n\n");
}

// The engine's text is Latin-1; a terminal reads UTF-8. A line a script
// wrote in UTF-8 goes out as written, any other line byte by byte as its
// Latin-1 characters, on standard output and standard error alike.
TEST(qx_lowdriver_console, prints_lines_in_utf8_as_a_terminal_reads_them) {
  const qx_tlowdriver* t = console();
  ASSERT_NE(t, nullptr);
  const struct {
    const char* line;
    const char* shown;
  } rows[] = {
      {"plain ascii", "plain ascii"},
      {"levels/salle \xe9lev\xe9" "e.bse", "levels/salle \xc3\xa9lev\xc3\xa9" "e.bse"},  // Latin-1 é
      {"Stra\xdf" "e \xbf\xa1", "Stra\xc3\x9f" "e \xc2\xbf\xc2\xa1"},               // ß ¿ ¡
      {"caf\xc3\xa9", "caf\xc3\xa9"},                                                   // UTF-8 already
      {"\xc3", "\xc3\x83"},                                                              // a lone lead byte is Latin-1
  };
  for (const auto& row : rows) {
    EXPECT_EQ(withstdio("", [&] { t->printconsol(row.line); }), std::string(row.shown) + "\n") << row.line;
    // Standard error, through a pipe of its own.
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    std::fflush(stderr);
    int savederr = dup(2);
    dup2(err[1], 2);
    close(err[1]);
    t->printerrorconsol(row.line);
    dup2(savederr, 2);
    close(savederr);
    char buffer[256];
    ssize_t n = read(err[0], buffer, sizeof buffer);
    close(err[0]);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), std::string(row.shown) + "\n") << row.line;
  }
}

TEST(qx_lowdriver_console, reads_whole_lines) {
  const qx_tlowdriver* t = console();
  ASSERT_NE(t, nullptr);
  const std::string longline = std::string(511, 'a') + "bcd";
  std::vector<std::string> got;
  std::vector<int32_t> results;
  std::string shown = withstdio("echo \"two words\"\r\n" + longline + "\nlast without end", [&] {
    char text[512];
    for (int i = 0; i < 4; ++i) {
      text[0] = 'x';
      results.push_back(t->inputconsol("> ", text));
      got.emplace_back(text);
    }
  });
  EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 0, -1}));
  EXPECT_EQ(got, (std::vector<std::string>{"echo \"two words\"", std::string(511, 'a'), "last without end", ""}));
  // Each prompt, its line ended by the back end: a pipe echoes nothing.
  EXPECT_EQ(shown, "> \n> \n> \n> \n");
}
