// qx_kestools: the command shell ("compil" in its help) and the engine's
// entry in a text console. The shell knows a few file and process commands;
// any other line is compiled as a script and run at once. It sits with the
// start-up because "open" and the console entry hand files to the engine's
// opener by extension (qx_morvatin_command); its declarations stay with the
// rest of the tools in qx_kestools.h.
//
// Processes are started by the driver with an explicit argument vector
// (the program, and the argument text as its one argument): no command
// interpreter of the system ever sees a line typed here.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "qx_driver.h"
#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_filereplace.h"
#include "qx_kes.h"
#include "qx_kescompiler.h"
#include "qx_kestools.h"
#include "qx_morvatin.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winbox.h"

namespace {

constexpr int32_t kLine = 512;     // command lines and fields, terminator included
constexpr size_t kListColumn = 59;  // "ls": where the kind or size starts

const char* const kHelp[] = {
    "Usage",
    "-----",
    "Usage 1: %s -> Enter interactive mode.",
    "Usage 2: %s filename.kes -> Execute a Kes file.",
    "Usage 3: %s command -> Execute a command.",
    "",
    "Commands",
    "--------",
    "help -> This help.",
    "exit -> Exit interactive mode.",
    "echo \"Text\" -> Print a text.",
    "uname -> Print Morvatin Qx version.",
    "pwd -> Print current directory.",
    "cd \"dirname\" -> Change current directory.",
    "ls -> Print current directory.",
    "mkdir \"dirname\" -> Create a new directory.",
    "rmdir \"dirname\" -> Delete a directory.",
    "mk \"filename\" -> Create a new empty file.",
    "rm \"filename\" -> Delete a file.",
    "exec \"filename\",\"arguments\" -> Execute an executable process without waiting it.",
    "run \"filename\",\"arguments\" -> Run an executable process and wait while not terminated.",
    "open \"filename\" -> Open and process a file.",
    "other -> Execute an Morvatin Qx Kes command.",
};

// The name the usage gives the program: the one it was started under.
std::string ProgramName = "compil";

void print(const char* text) { qx_winbox_printconsol(text); }

void printhelp() {
  char line[kLine];
  for (int32_t i = 0, n = qx_kestools_gethelpcount(); i < n; ++i) {
    qx_kestools_gethelpline(i, line, kLine);
    print(line);
  }
}

void print(const std::string& text) { print(text.substr(0, kLine - 1).c_str()); }

void printerror(const std::string& text) {
  qx_winbox_printcolorconsol(text.substr(0, kLine - 1).c_str(), QX_WINBOX_ERRORCOLOUR);
  qx_kestools_addcommanderror();
}

// Field n of the line, empty when it does not exist.
void field(char* out, const char* line, int32_t n) {
  if (qx_kes_getfield(out, line, n) < 0) out[0] = 0;
}

bool is(const char* keyword, const char* name) { return qx_str_cmpcase(keyword, name) == 0; }

void uname() {
  print(qx_morvatin_getname());
  print(std::string("Machine name: ") + qx_driver_getmachinename());
  char text[kLine] = {0};
  qx_driver_gethardwareserial(text);
  print(std::string("Hardware id: ") + text);
  int32_t date = 0, time = 0;
  qx_driver_getdate(&date, &time);
  qx_str_inttohex(text, static_cast<uint32_t>(date));
  print(std::string("Date: ") + text);
  qx_str_inttohex(text, static_cast<uint32_t>(time));
  print(std::string("Time: ") + text);
}

void pwd() {
  char volume[kLine] = {0}, directory[kLine] = {0};
  qx_file_getcurrentvolume(volume);
  qx_file_getcurrentdirectory(directory);
  print(std::string(volume) + ":" + directory);
}

// The name, blanks up to the column (at least one), then what follows.
void listline(const char* name, const std::string& what) {
  std::string line = name;
  do line += ' ';
  while (line.size() < kListColumn);
  print(line + what);
}

// Volumes, then the current directory's directories, then its files with
// their sizes.
void ls() {
  char name[kLine] = {0};
  qx_file_getfirstvolume(name);
  for (; name[0]; qx_file_getnextvolume(name)) listline(name, "<vol>");
  qx_file_closegetvolume();
  name[0] = 0;
  qx_file_getfirstdirectory(name);
  for (; name[0]; qx_file_getnextdirectory(name)) listline(name, "<dir>");
  qx_file_closegetdirectory();
  name[0] = 0;
  qx_file_getfirstfile(name);
  for (; name[0]; qx_file_getnextfile(name)) listline(name, std::to_string(qx_file_getsize(name)));
  qx_file_closegetfile();
}

// An empty file of the name, whatever it held before: 0, or -1 when it
// cannot be made (said; what stood there stays).
int32_t mk(const char* name) {
  return qx_filereplace_write("qx_kestools_command", name, [](int32_t) { return true; });
}

// The line as a one-line script: compiled against the standard header from
// a temporary memory file, run from its first instruction and freed with
// its link group. What the run gives, or 0 when nothing compiled.
int32_t script(const char* line) {
  char name[kLine];
  qx_sys_getfiletmp(name);
  // A memory file that cannot be made would leave the name to a disk file
  // of the same name: nothing is compiled then.
  if (qx_filememory_directinstall(name, line, qx_str_getsize(line)) != 0) {
    qx_filememory_uninstall(name);
    return 0;
  }
  qx_tkesclass* c = qx_kestools_compile(name);
  qx_filememory_uninstall(name);
  if (!c) {
    // An empty line gives no class and is no error.
    if (line[0]) qx_kestools_addcommanderror();
    return 0;
  }
  int32_t result = qx_kes_execute(c, 0, 0, 0.0f, 0);
  if (result != 0) qx_kestools_addcommanderror();
  qx_kes_freelink(c);
  return result;
}

// Runs the line whose field 0 is the keyword; the result of what ran.
int32_t command(const char* keyword, const char* line) {
  char one[kLine], two[kLine];
  field(one, line, 1);
  if (is(keyword, "help")) {
    printhelp();
    return 0;
  }
  if (is(keyword, "echo")) {
    print(one);
    return 0;
  }
  if (is(keyword, "uname")) {
    uname();
    return 0;
  }
  if (is(keyword, "pwd")) {
    pwd();
    return 0;
  }
  if (is(keyword, "cd")) return qx_file_setcurrentdirectory(one);
  if (is(keyword, "ls")) {
    ls();
    return 0;
  }
  if (is(keyword, "mkdir")) return qx_file_createdirectory(one);
  if (is(keyword, "rmdir")) return qx_file_deletedirectory(one);
  if (is(keyword, "mk")) return mk(one);
  if (is(keyword, "rm")) {
    qx_file_kill(one);
    return 0;
  }
  if (is(keyword, "exec")) {
    field(two, line, 2);
    return qx_driver_execute(one, two);
  }
  if (is(keyword, "run")) {
    field(two, line, 2);
    return qx_driver_run(one, two);
  }
  // The name whole, commas and blanks in it too.
  if (is(keyword, "open")) return qx_morvatin_command(qx_kes_quotefield(one).c_str());
  return script(line);
}

// What the program's own command line asks before anything is opened or
// run: the help, an unknown option, a file that is not there. True when it
// was answered here.
bool answered(const char* line) {
  char first[kLine];
  field(first, line, 0);
  if (is(first, "--help") || is(first, "-h")) {
    printhelp();
    return true;
  }
  if (first[0] == '-' && first[1]) {
    printerror(std::string("Error: unknown option: ") + first);
    return true;
  }
  char named[kLine];
  if (qx_morvatin_isopenable(first) && qx_file_getsize(first) <= 0 && !qx_morvatin_commandfile(line, named)) {
    // A name that is there and cannot be read (a folder, a file it may not
    // read, an empty one) says why.
    const char* why = qx_file_getreadproblem(first, 0);
    if (!why || !std::strcmp(why, std::strerror(ENOENT)))
      printerror(std::string("Error: file missing: ") + first);
    else
      printerror(std::string("Error: file not read: ") + first + ": " + why);
    return true;
  }
  return false;
}

}  // namespace

void qx_kestools_setprogramname(const char* name) {
  if (!name || !name[0]) return;
  const char* slash = std::strrchr(name, '/');
  ProgramName = std::string(slash ? slash + 1 : name).substr(0, 64);
}

const char* qx_kestools_getprogramname() { return ProgramName.c_str(); }

int32_t qx_kestools_gethelpcount() { return static_cast<int32_t>(sizeof kHelp / sizeof kHelp[0]); }

void qx_kestools_gethelpline(int32_t i, char* text, int32_t size) {
  if (!text || size <= 0) return;
  text[0] = 0;
  if (i < 0 || i >= qx_kestools_gethelpcount()) return;
  const char* line = kHelp[i];
  const char* at = std::strstr(line, "%s");
  if (at)
    std::snprintf(text, static_cast<size_t>(size), "%.*s%s%s", static_cast<int>(at - line), line,
                  ProgramName.c_str(), at + 2);
  else
    std::snprintf(text, static_cast<size_t>(size), "%s", line);
}

int32_t qx_kestools_command(const char* text) {
  char line[kLine] = {0}, keyword[kLine];
  if (text) std::strncat(line, text, kLine - 1);
  const bool interactive = line[0] == 0;
  const bool console = qx_driver_isconsolemode() != 0;
  int32_t result = 0;
  field(keyword, line, 0);
  while (!is(keyword, "exit")) {
    result = command(keyword, line);
    if (!interactive) break;
    if (!console) {
      // The console window takes over; it hands each line typed to a call
      // of its own.
      qx_winbox_consol(-1, -1);
      break;
    }
    // The end of the input ends the session as "exit" would: nothing more
    // can be typed.
    if (qx_driver_inputconsol("> ", line) != 0) break;
    field(keyword, line, 0);
  }
  return result;
}

int32_t qx_kestools_compilermain() {
  print("");
  print("Morvatin Qx compiler");
  print(qx_morvatin_getname());
  print("");
  const char* line = qx_sys_getcommandline();
  if (answered(line)) return 0;
  int32_t opened = qx_morvatin_command(line);
  if (opened != 0) return opened;
  return qx_kestools_command(line);
}
