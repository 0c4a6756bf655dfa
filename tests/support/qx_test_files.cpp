/*
 * Test helpers built on the standard library and POSIX calls, so what they check does not pass
 * through the engine's own file code. Two guards change process-wide state, the current directory
 * and the environment, and put it back when they are destroyed. The path helpers all start from
 * two folders fixed at build time, and the checker and seed helpers build on them. Child processes
 * are used where a limit or a script must not touch the test process itself.
 */
#include "qx_test_files.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "qx_fuzz_caps.h"

namespace fs = std::filesystem;

// Needs a running test, as the test info is null outside one. A test Modes/Board.Opens/2 in
// process 41 gets the folder Modes_Board_Opens_2_41: a slash left in would nest folders.
qx_test_folder::qx_test_folder() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(getpid());
  for (char& c : name)
    if (c == '/') c = '_';
  folder = (fs::path(::testing::TempDir()) / name).string() + "/";
  // An earlier process with the same id may have left files here.
  fs::remove_all(folder);
  fs::create_directories(folder);
  previous = fs::current_path().string();
  fs::current_path(folder);
}

qx_test_folder::~qx_test_folder() {
  // Step out before deleting, so that the process is not left in a removed directory. The
  // error-code form keeps a failed delete from throwing out of the destructor.
  fs::current_path(previous);
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// A file that cannot be opened reads as empty, just like a file of no bytes.
std::vector<uint8_t> qx_test_readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void qx_test_writefile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> qx_test_bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The standard fixes this generator's sequence, so a seed gives the same bytes on every platform,
// and a shorter run is the start of a longer one.
std::vector<uint8_t> qx_test_noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// The arguments go through the shell as they stand, so quoting is the caller's part. Errors are
// folded into the returned text.
std::string qx_test_chunkcheck(const std::string& arguments, int* status) {
  std::string command = "/usr/bin/python3 " + qx_test_sourcepath("support/qx_chunk_check.py") + " " + arguments + " 2>&1";
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  int rc = pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::string qx_test_sourcepath(const std::string& relative) { return QX_TEST_SOURCE_DIR "/" + relative; }

std::string qx_test_binarypath(const std::string& relative) { return QX_TEST_BINARY_DIR "/" + relative; }

// The build writes the data set beside the test folder (tools/gamedata.cmake).
std::string qx_test_gamedatapath(const std::string& relative) { return qx_test_binarypath("../gamedata/" + relative); }

std::string qx_test_gamedataarchive() { return qx_test_binarypath("../morvatin.dat"); }

std::string qx_test_gamedatamanifest() { return qx_test_sourcepath("../data/gamedata.txt"); }

std::string qx_test_fuzzseedfolder(const std::string& target) {
  return qx_test_binarypath("../fuzz-seeds/fuzz_" + target);
}

void qx_test_fuzzseed(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
  fs::path dir = qx_test_fuzzseedfolder(target);
  std::error_code ec;
  fs::create_directories(dir, ec);
  qx_test_writefile((dir / name).string(), bytes);
  // The fuzzer skips an input past its target's cap: such a seed is never run.
  EXPECT_LE(bytes.size(), qx_fuzzcap(target)) << "seed " << name << " of fuzz_" << target << " past its cap";
}

int qx_test_withfilelimit(long limit, int (*body)()) {
  // Text still buffered would be copied into the child and could be printed twice.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
    struct rlimit r = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    setrlimit(RLIMIT_FSIZE, &r);
    // Leaves without running the parent's exit handlers or static destructors. Only the low 8 bits
    // of the result survive, so 256 would read as 0.
    _exit(body());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::vector<std::string> qx_test_listfolder(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

qx_test_environment::qx_test_environment(const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    const char* v = std::getenv(n.c_str());
    // The flag keeps an unset variable apart from one set to an empty string.
    saved.push_back({n, v ? v : "", v != nullptr});
  }
}

qx_test_environment::~qx_test_environment() {
  for (const kept& k : saved) set(k.name, k.set ? k.value.c_str() : nullptr);
}

void qx_test_environment::set(const std::string& name, const char* value) {
  if (value) setenv(name.c_str(), value, 1);
  else unsetenv(name.c_str());
}
