// The console back end: the engine as a text console. Everything is the
// headless back end (the display lives in memory, the clock is virtual, no
// input arrives) except the console: the driver says it runs as a text
// console, every console line goes to standard output whatever the debug
// mode, console input reads whole lines from standard input, and the
// directory the program was started in stays current. The start-up
// then installs without its start-up script, splash and plug-in, and the
// program hands its command line to the script command shell, whose prompt
// reads from a terminal or a pipe alike. Chosen only by name
// (QX_DRIVER=console), never by default.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qx_lowdriver.h"

namespace {

constexpr int32_t kLine = 512;  // console texts, terminator included

// The program folder is made current by the posix start, so that a game
// finds its files beside the program; a console's user names files from
// where the program was started, so that directory stays current.
int32_t co_start(int32_t value, const qx_twindowparams* params) {
  std::string here;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) here = cwd;
  int32_t result = qx_lowdriver_headless()->start(value, params);
  if (!here.empty() && chdir(here.c_str()) != 0) {
    // The directory vanished meanwhile: the program folder stays current.
  }
  return result;
}

int32_t co_isconsolemode() { return 1; }

const char* co_getmachinename() { return "x86_64_linux_console"; }

// In a text console the console is the output: no debug mode gates it.
int32_t co_printconsol(const char* text) {
  qx_lowdriver_sayline(0, text);
  return 0;
}

// Errors go to standard error, so that what a script prints stays apart
// from what went wrong.
int32_t co_printerrorconsol(const char* text) {
  qx_lowdriver_sayline(1, text);
  return 0;
}

// One line (at most 511 characters; the rest of a longer line is dropped)
// without its line ending. 0, or -1 with the text empty at the end of the
// input. A terminal echoes the line ending the user typed; from a pipe
// nothing does, so the prompt's line is ended here.
int32_t co_inputconsol(const char* prompt, char* text) {
  if (!text) return -1;
  text[0] = 0;
  std::fputs(prompt ? prompt : "", stdout);
  std::fflush(stdout);
  bool got = std::fgets(text, kLine, stdin) != nullptr;
  if (!got) text[0] = 0;
  size_t length = std::strlen(text);
  bool whole = length > 0 && text[length - 1] == '\n';
  if (!whole && got && !std::feof(stdin)) {
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
    }
  }
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) text[--length] = 0;
  if (!isatty(STDIN_FILENO)) std::fputc('\n', stdout);
  std::fflush(stdout);
  return got ? 0 : -1;
}

qx_tlowdriver build() {
  qx_tlowdriver t = *qx_lowdriver_headless();
  t.name = "console";
  t.start = co_start;
  t.isconsolemode = co_isconsolemode;
  t.getmachinename = co_getmachinename;
  t.printconsol = co_printconsol;
  t.printerrorconsol = co_printerrorconsol;
  t.inputconsol = co_inputconsol;
  return t;
}

}  // namespace

const qx_tlowdriver* qx_lowdriver_console() {
  static const qx_tlowdriver table = build();
  return &table;
}
