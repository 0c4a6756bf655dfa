// Runs a Python 3 script as an independent reference for a test.
#pragma once

#include <string>
#include <vector>

// Runs /usr/bin/python3 on the script with the input on its standard input
// and returns what it printed; sets *ok to false when Python is missing or the
// script failed (the output then holds the error text).
std::string qx_test_python(const std::string& script, const std::string& input, bool* ok);

// Runs a reference script of tests/support (which may import its
// neighbours) on the input: its output lines. A failed run fails the test.
std::vector<std::string> qx_test_pythonlines(const char* supportscript, const std::string& input);
