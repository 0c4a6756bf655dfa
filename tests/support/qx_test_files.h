// Test helpers for modules that touch files: a fresh working folder per test
// process, small file utilities that bypass the engine, and the independent
// chunk checker (tests/support/qx_chunk_check.py run by /usr/bin/python3).
#pragma once

#include <gtest/gtest.h>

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

// Whole-file helpers through the C library, independent of the engine.
std::vector<uint8_t> qx_test_readfile(const std::string& path);
void qx_test_writefile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> qx_test_bytes(const std::string& text);
// Deterministic pseudo-random bytes.
std::vector<uint8_t> qx_test_noise(size_t n, uint32_t seed);

// Runs the chunk checker with the arguments; returns its standard output and
// sets *status to its exit status (0 when the file passed every check).
std::string qx_test_chunkcheck(const std::string& arguments, int* status);

// Writes a fuzz seed for the named target (fuzz_<name>) into the seed folder.
void qx_test_fuzzseed(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes);
