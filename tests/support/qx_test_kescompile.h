// qx_test_kescompile: compiling Kes source text in tests.
//
// Sources compiled through these helpers also seed the compiler's fuzz
// target. A traced lowering shows every line a statement generates, stage
// by stage, in the order the compile driver compiles them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qx_kes.h"
#include "qx_test_kes.h"

struct qx_ttexteditor;

// A text document of the source's lines (the caller frees it).
qx_ttexteditor* qx_test_kesdocument(const std::string& source);
// Compiles a source into a linked class; null when the compilation failed.
// messages: the console lines printed meanwhile.
qx_tkesclass* qx_test_kescompile(const std::string& source, std::vector<std::string>* messages = nullptr);
// The class's instructions as "mnemonic op,op" lines.
std::vector<std::string> qx_test_keslisting(qx_tkesclass* c);
// Runs the class from its start; the integer result.
int32_t qx_test_kesrun(qx_tkesclass* c);
// Compiles, runs and frees a source; its result, or INT32_MIN (and a test
// failure) when it does not compile.
int32_t qx_test_kesrunsource(const std::string& source);
// Compiles a source that must fail with the message at the line (as its
// first console lines); the console lines, for further checks.
std::vector<std::string> qx_test_kesfailure(const std::string& source, const std::string& message, int32_t line);
// Compiles one line as the compile driver does (expansion, then the
// keyword's handler or a call) and every line it generates in turn; the
// generated lines in compile order, depth first. false when a line failed.
bool qx_test_kestrace(qx_tkesclass* c, const std::string& line, std::vector<std::string>* generated);

// A machine with a compilation that the test prepares and the fixture ends.
class qx_test_kescompiler : public qx_test_kesmachine {
 protected:
  void TearDown() override;
  // Compiles a header into the class "kes" and keeps the compiler's tables
  // (an empty header only prepares them); the class being compiled.
  qx_tkesclass* prepare(const std::string& header = "");
};
