// Test helpers for modules that touch files: a fresh working folder per test
// process, small file utilities that bypass the engine, and the independent
// chunk checker (tests/support/qx_chunk_check.py run by /usr/bin/python3).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// While it lives: a fresh folder under the test temporary folder, named
// after the running test and the process id, as the current directory.
struct qx_test_folder {
  qx_test_folder();
  ~qx_test_folder();
  std::string folder;    // absolute path with a trailing '/'
  std::string previous;  // current directory before the test
};

// While it lives: the named environment variables as the test sets them,
// put back as they were (set or not) when it goes.
struct qx_test_environment {
  explicit qx_test_environment(const std::vector<std::string>& names);
  ~qx_test_environment();
  // nullptr unsets it.
  static void set(const std::string& name, const char* value);
  struct kept {
    std::string name, value;
    bool set;
  };
  std::vector<kept> saved;
};

// Whole-file helpers through the C library, independent of the engine.
std::vector<uint8_t> qx_test_readfile(const std::string& path);
void qx_test_writefile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> qx_test_bytes(const std::string& text);
// Deterministic pseudo-random bytes.
std::vector<uint8_t> qx_test_noise(size_t n, uint32_t seed);

// Runs the chunk checker with the arguments; returns its standard output and
// sets *status to its exit status (0 when the file passed every check).
std::string qx_test_chunkcheck(const std::string& arguments, int* status);

// Runs body in a child process whose files may not grow past limit bytes
// (writes past it fail as on a full disk); the child's exit status is what
// body returns, or -1 when it died. The parent's files are the child's.
int qx_test_withfilelimit(long limit, int (*body)());

// The names in a folder (without "." and ".."), sorted.
std::vector<std::string> qx_test_listfolder(const std::string& folder);

// Paths under the test sources (tests/) and under the test build folder.
// Only qx_test_files.cpp holds where they are, so that no other object of
// the tests depends on the folder the sources were cloned into.
std::string qx_test_sourcepath(const std::string& relative);
std::string qx_test_binarypath(const std::string& relative);

// The game's data set the build made: a file under its loose folder, the
// game archive, and the manifest it was made from.
std::string qx_test_gamedatapath(const std::string& relative);
std::string qx_test_gamedataarchive();
std::string qx_test_gamedatamanifest();

// The seed folder of the named fuzz target (fuzz_<name>), and a seed written
// into it (a seed past the target's input cap fails the test).
std::string qx_test_fuzzseedfolder(const std::string& target);
void qx_test_fuzzseed(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes);
