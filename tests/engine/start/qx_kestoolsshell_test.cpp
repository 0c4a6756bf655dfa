// The command shell and the console entry over an installed engine: the
// help text, the file commands in a folder of their own, processes started
// with an argument vector (read back from a helper program), script lines
// compiled and run, the interactive loop of a text console and the banner
// of the console entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "qx_driver.h"
#include "qx_kestools.h"
#include "qx_plugin.h"
#include "qx_sys.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"

namespace fs = std::filesystem;

namespace {

// Lines the text console hands the shell, and the prompts it was asked for.
std::vector<std::string> typed;
std::vector<std::string> prompts;

int32_t shellconsolemode() { return 1; }

// qx_driver_inputconsol: the next typed line, or the end of the input.
int32_t inputconsol() {
  prompts.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  char* text = static_cast<char*>(qx_plugin_callbackgetvoidparameter(1));
  text[0] = 0;
  if (typed.empty()) return -1;
  std::strncat(text, typed.front().c_str(), 511);
  typed.erase(typed.begin());
  return 0;
}

// The arguments the helper program received (argv[0] first), read back
// from the file it keeps in the current folder; empty when there is none.
std::vector<std::string> argumentsreceived() {
  std::vector<uint8_t> bytes = qx_test_readfile("printargs.out");
  std::vector<std::string> args;
  std::string one;
  for (uint8_t b : bytes) {
    if (b == 0) {
      args.push_back(one);
      one.clear();
    } else {
      one.push_back(static_cast<char>(b));
    }
  }
  return args;
}

// A shell command as it is typed: the text quoted for a field, its quotes
// doubled.
std::string quoted(const std::string& text) {
  std::string q = "\"";
  for (char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// The installed engine; text-console hooks on request.
class qx_kestoolsshell : public qx_test_engine {
 protected:
  std::vector<qx_tcallback*> hooks;
  void SetUp() override {
    qx_test_engine::SetUp();
    typed.clear();
    prompts.clear();
  }
  void TearDown() override {
    for (qx_tcallback* h : hooks) qx_plugin_callbackdelete(h);
    qx_test_engine::TearDown();
  }
  // The shell runs as in a text console, reading these lines.
  void textconsole(std::vector<std::string> lines) {
    typed = std::move(lines);
    hooks.push_back(qx_plugin_callbackinsert("qx_driver_isconsolemodecb", reinterpret_cast<void (*)()>(shellconsolemode)));
    hooks.push_back(qx_plugin_callbackinsert("qx_driver_inputconsolcb", reinterpret_cast<void (*)()>(inputconsol)));
  }
  // The console lines one command prints; its result in *result.
  static std::vector<std::string> shell(const std::string& line, int32_t* result = nullptr) {
    int32_t r = 0;
    std::vector<std::string> lines = qx_test_printed([&] { r = qx_kestools_command(line.c_str()); });
    if (result) *result = r;
    return lines;
  }
  static std::string helper() { return qx_test_binarypath("qx_test_printargs"); }
};

}  // namespace

TEST_F(qx_kestoolsshell, help_prints_the_usage_and_every_command) {
  std::vector<std::string> lines = shell("HELP");
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[0], "Usage");
  EXPECT_EQ(lines[2], "Usage 1: compil -> Enter interactive mode.");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[10], "echo \"Text\" -> Print a text.");
  EXPECT_EQ(lines[19], "exec \"filename\",\"arguments\" -> Execute an executable process without waiting it.");
  EXPECT_EQ(lines[22], "other -> Execute an Morvatin Qx Kes command.");
}

// Keywords ignore case; echo prints field 1 with its quotes taken off.
TEST_F(qx_kestoolsshell, echo_and_exit) {
  struct row {
    const char* line;
    std::vector<std::string> printed;
  } rows[] = {
      {"echo hello", {"hello"}},
      {"ECHO \"Hello, big world\"", {"Hello, big world"}},
      {"Echo,\"say \"\"yes\"\"\"", {"say \"yes\""}},
      {"echo", {""}},
      {"exit", {}},
      {"EXIT now", {}},
  };
  for (const row& r : rows) {
    int32_t result = -5;
    EXPECT_EQ(shell(r.line, &result), r.printed) << r.line;
    EXPECT_EQ(result, 0) << r.line;
  }
}

// mkdir, cd, pwd, mk, ls, rm and rmdir, checked on the disk and in what
// the shell prints.
TEST_F(qx_kestoolsshell, file_commands_work_in_the_current_folder) {
  EXPECT_EQ(shell("mkdir \"a dir\""), std::vector<std::string>{});
  ASSERT_TRUE(fs::is_directory(folder.folder + "a dir"));
  int32_t result = -5;
  shell("cd \"a dir\"", &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(fs::current_path().string() + "/", folder.folder + "a dir/");
  EXPECT_EQ(shell("pwd"), std::vector<std::string>{"/:" + folder.folder + "a dir/"});
  shell("cd \"no such dir\"", &result);
  EXPECT_EQ(result, -1);

  // mk makes an empty file, and empties one that held something.
  qx_test_writefile("full.txt", qx_test_bytes("12345"));
  shell("mk full.txt");
  shell("MK \"new file.txt\"");
  EXPECT_EQ(fs::file_size("full.txt"), 0u);
  ASSERT_TRUE(fs::is_regular_file("new file.txt"));
  EXPECT_EQ(fs::file_size("new file.txt"), 0u);
  // Where no file can stand (a folder, a missing folder) mk says which and
  // why, fails, and leaves what stood there.
  fs::create_directory("taken");
  const std::vector<std::string> said =
      qx_test_printed([&] { result = qx_kestools_command("mk taken"); }, true);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(said,
            (std::vector<std::string>{"qx_kestools_command() error: file not written:", "taken: Is a directory"}));
  EXPECT_TRUE(fs::is_directory("taken"));
  fs::remove("taken");
  qx_test_printed([&] { result = qx_kestools_command("mk nowhere/x.txt"); }, true);
  EXPECT_EQ(result, -1);
  EXPECT_FALSE(fs::exists("nowhere"));

  // ls: volumes, directories, files; names padded to 59 columns, at least
  // one blank after a longer name.
  fs::create_directory("sub");
  const std::string longname(70, 'n');
  qx_test_writefile(longname, qx_test_bytes("abcde"));
  qx_test_writefile("seven.bin", qx_test_bytes("1234567"));
  std::vector<std::string> listed = shell("ls");
  auto padded = [](const std::string& name, const std::string& what) {
    return name + std::string(59 - name.size(), ' ') + what;
  };
  std::vector<std::string> expected = {padded("/", "<vol>"),           padded("sub", "<dir>"),
                                       padded("full.txt", "0"),        padded("new file.txt", "0"),
                                       longname + " 5",                padded("seven.bin", "7")};
  std::sort(expected.begin() + 2, expected.end());
  std::sort(listed.begin() + std::min<size_t>(2, listed.size()), listed.end());
  EXPECT_EQ(listed, expected);

  shell("rm seven.bin");
  EXPECT_FALSE(fs::exists("seven.bin"));
  shell("rmdir sub", &result);
  EXPECT_NE(result, 0);
  EXPECT_FALSE(fs::exists("sub"));
}

// The engine's name, the machine's name and id, and the date and time
// packed as the driver gives them.
TEST_F(qx_kestoolsshell, uname_prints_the_engine_and_the_machine) {
  std::time_t before = std::time(nullptr);
  std::vector<std::string> lines = shell("uname");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Morvatin Qx v1.8.00.2008.07.15 (alpha)");
  EXPECT_EQ(lines[1], std::string("Machine name: ") + qx_driver_getmachinename());
  // The id ends with the host name's character codes in decimal.
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  std::string codes;
  for (const char* c = host; *c; ++c) codes += std::to_string(static_cast<int>(*c));
  ASSERT_EQ(lines[2].rfind("Hardware id: ", 0), 0u);
  EXPECT_TRUE(lines[2].size() >= codes.size() && lines[2].compare(lines[2].size() - codes.size(), codes.size(), codes) == 0)
      << lines[2];
  std::tm t{};
  localtime_r(&before, &t);
  char date[32];
  std::snprintf(date, sizeof date, "Date: 0x%08x", (t.tm_year + 1900) * 65536 + (t.tm_mon + 1) * 256 + t.tm_mday);
  EXPECT_EQ(lines[3], date);
  EXPECT_TRUE(std::regex_match(lines[4], std::regex("Time: 0x[0-9a-f]{2}[0-9a-f]{2}[0-9a-f]{2}00"))) << lines[4];
}

// The program and the argument text reach the process exactly: one
// argument, blanks, quotes and the characters a command interpreter would
// act on included; no interpreter runs.
TEST_F(qx_kestoolsshell, run_and_exec_pass_the_argument_exactly) {
  const std::string argument = "two  words \"quoted\" 'single' ; touch pwned $(touch pwned) `touch pwned` * \\ |&";
  int32_t result = -5;
  std::vector<std::string> printed = shell("run " + quoted(helper()) + "," + quoted(argument), &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(argumentsreceived(), (std::vector<std::string>{helper(), argument}));
  EXPECT_FALSE(fs::exists("pwned"));

  // Without an argument text the program gets no argument at all.
  fs::remove("printargs.out");
  shell("RUN " + quoted(helper()), &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(argumentsreceived(), std::vector<std::string>{helper()});

  // exec does not wait: the file appears once the process has run.
  fs::remove("printargs.out");
  shell("exec " + quoted(helper()) + ",\"one two\"", &result);
  EXPECT_EQ(result, 1);
  for (int i = 0; i < 1000 && !fs::exists("printargs.out"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(argumentsreceived(), (std::vector<std::string>{helper(), "one two"}));

  // A program that does not exist starts nothing; neither does a program
  // named through the search path or a command line.
  for (const char* line : {"run \"no-such-program\"", "exec \"no-such-program\",\"x\"", "run \"touch pwned\"",
                           "run \"sh\",\"-c touch pwned\""}) {
    shell(line, &result);
    EXPECT_EQ(result, 0) << line;
  }
  EXPECT_FALSE(fs::exists("pwned"));
}

// Any other line is a one-line script: compiled against the standard header
// and run; engine operations are at hand, the console gets what it prints.
TEST_F(qx_kestoolsshell, other_lines_run_as_scripts) {
  EXPECT_EQ(shell("qx_winbox_printconsol(\"from the shell\")"), std::vector<std::string>{"from the shell"});
  qx_test_writefile("victim.txt", qx_test_bytes("x"));
  shell("qx_file_kill(\"victim.txt\")");
  EXPECT_FALSE(fs::exists("victim.txt"));
  // Every script runs from a memory file that is gone afterwards.
  EXPECT_EQ(qx_test_listfolder(folder.folder), std::vector<std::string>{});

  // A line that does not compile prints the compiler's messages and runs
  // nothing.
  int32_t result = -5;
  std::vector<std::string> lines = shell("qx_winbox_printconsol(\"half\" +", &result);
  EXPECT_FALSE(lines.empty());
  for (const std::string& l : lines) EXPECT_NE(l, "half");
  EXPECT_EQ(result, 0);
}

// "open" and the script face of the opener by extension.
TEST_F(qx_kestoolsshell, open_runs_a_script_file) {
  qx_test_writefile("hello.kes", qx_test_bytes("label main\nqx_winbox_printconsol(\"hello from main\")\nreturn 0\n"));
  int32_t result = 0;
  std::vector<std::string> lines = shell("open \"hello.kes\"", &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"hello.kes", "Executing...", "hello from main", "Operations done."}));
  lines = shell("qx_kestools_printint(\"opened\",qx_morvatin_command(\"hello.kes\"))");
  EXPECT_EQ(lines.back(), "opened:1");
  EXPECT_EQ(shell("open \"missing.kes\"", &result), std::vector<std::string>{"missing.kes"});
  EXPECT_EQ(result, 0);
  // The name whole, blanks and commas in it too.
  qx_test_writefile("my script, v2.kes", qx_test_bytes("label main\nqx_winbox_printconsol(\"v2\")\nreturn 0\n"));
  lines = shell("open \"my script, v2.kes\"", &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"my script, v2.kes", "Executing...", "v2", "Operations done."}));
}

// An empty line in a text console runs an empty script, then prompts with
// "> " until "exit"; the end of the input ends it too.
TEST_F(qx_kestoolsshell, text_console_prompts_until_exit_or_the_end_of_input) {
  textconsole({"echo one", "", "ECHO \"two, three\"", "exit", "echo never"});
  int32_t result = -5;
  std::vector<std::string> lines = shell("", &result);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two, three"}));
  EXPECT_EQ(prompts, (std::vector<std::string>{"> ", "> ", "> ", "> "}));
  EXPECT_EQ(typed, std::vector<std::string>{"echo never"});
  EXPECT_EQ(result, 0);

  typed = {"mkdir made", "qx_winbox_printconsol(\"scripted\")"};
  prompts.clear();
  lines = shell("", &result);
  EXPECT_EQ(lines, std::vector<std::string>{"scripted"});
  EXPECT_EQ(prompts.size(), 3u) << "the third read finds the end of the input";
  EXPECT_TRUE(fs::is_directory("made"));

  // A command line that is not empty runs once and reads nothing.
  typed = {"echo never"};
  prompts.clear();
  EXPECT_EQ(shell("echo once"), std::vector<std::string>{"once"});
  EXPECT_TRUE(prompts.empty());
}

// The console entry: the banner first, also for an empty command line;
// then the command line (blanks turned into commas) opened by extension
// or run through the shell.
TEST_F(qx_kestoolsshell, console_entry_prints_its_banner_then_runs_the_command_line) {
  const std::vector<std::string> banner = {"", "Morvatin Qx compiler", "Morvatin Qx v1.8.00.2008.07.15 (alpha)", ""};
  textconsole({"echo typed", "exit"});
  int32_t result = -5;
  qx_sys_setcommandline("");
  std::vector<std::string> lines = qx_test_printed([&] { result = qx_kestools_compilermain(); });
  std::vector<std::string> expected = banner;
  expected.push_back("typed");
  EXPECT_EQ(lines, expected);

  qx_sys_setcommandline("echo,\"hi,there\"");
  lines = qx_test_printed([&] { result = qx_kestools_compilermain(); });
  expected = banner;
  expected.push_back("echo");  // the opener prints the name it looked for
  expected.push_back("hi,there");
  EXPECT_EQ(lines, expected);

  qx_test_writefile("start.kes", qx_test_bytes("label main\nqx_winbox_printconsol(\"started\")\nreturn 0\n"));
  qx_sys_setcommandline("start.kes,more");
  lines = qx_test_printed([&] { result = qx_kestools_compilermain(); });
  EXPECT_EQ(result, 1);
  expected = banner;
  for (const char* l : {"start.kes", "Executing...", "started", "Operations done."}) expected.push_back(l);
  EXPECT_EQ(lines, expected);
}
