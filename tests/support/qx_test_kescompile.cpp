/*
 * Runs script sources through the engine's compiler for tests. A source becomes a text editor
 * document, goes through precompilation, and either comes out as a class, with the console lines
 * kept as messages, or fails. The fixture's prepare stops before the end of a compilation, so that
 * qx_test_kestrace can compile single lines by hand and follow the lines they generate.
 */
#include "qx_test_kescompile.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>

#include "qx_kescompiler.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_test_files.h"
#include "qx_winbox.h"
#include "qx_kescompile.h"
#include "qx_kesstate.h"

namespace {

// Named by content, so that every test program adds its own sources.
void seed(const std::string& source) {
  std::filesystem::path seeds = qx_test_fuzzseedfolder("kes_compile");
  std::error_code ec;
  std::filesystem::create_directories(seeds, ec);
  char name[32];
  // Equal sources hash to the same name, so repeated runs overwrite a seed instead of piling up
  // copies.
  std::snprintf(name, sizeof name, "source%016zx", std::hash<std::string>{}(source));
  std::ofstream(seeds / name, std::ios::binary) << source;
}

// The lines on the pending stack, in the order they would compile.
std::vector<std::string> takepending() {
  std::vector<std::string> lines;
  char text[512];
  while (qx_kes_getinsertedline(text) == 0) lines.emplace_back(text);
  return lines;
}

}  // namespace

qx_ttexteditor* qx_test_kesdocument(const std::string& source) {
  qx_ttexteditor* d = qx_winbox_texteditornew();
  std::string line;
  auto flush = [&] { qx_winbox_texteditorinsertline(d, line.c_str(), 0, 0, qx_winbox_texteditorgetnbline(d)); };
  for (char ch : source) {
    if (ch == '\n') {
      flush();
      line.clear();
    } else {
      line += ch;
    }
  }
  // A last line without a newline still counts, but a final newline adds no empty line: "a\nb"
  // gives two lines and "a\n" one.
  if (!line.empty()) flush();
  return d;
}

qx_tkesclass* qx_test_kescompile(const std::string& source, std::vector<std::string>* messages) {
  seed(source);
  qx_ttexteditor* d = qx_test_kesdocument(source);
  qx_tkesclass* c = nullptr;
  std::vector<std::string> lines = qx_test_console([&] {
    qx_kes_precompile(d);
    c = qx_kes_finishprecompilation();
  });
  qx_winbox_texteditorfree(d);
  if (messages) *messages = lines;
  return c;
}

std::vector<std::string> qx_test_keslisting(qx_tkesclass* c) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < c->nbinstruction; ++i) {
    const qx_tkesinstruction& in = c->instruction[i];
    std::string line = qx_kesinstr_getname(in.opcode);
    for (int32_t k = 0; k < in.nboperand; ++k) {
      line += k ? "," : " ";
      line += qx_stringarray_getstring(c->operandname, in.operand[k].name);
    }
    out.push_back(line);
  }
  return out;
}

int32_t qx_test_kesrun(qx_tkesclass* c) {
  qx_kes_execute(c, 0, 0, 0.0f, 0);
  return qx_kes_getvariabledresult();
}

int32_t qx_test_kesrunsource(const std::string& source) {
  std::vector<std::string> messages;
  qx_tkesclass* c = qx_test_kescompile(source, &messages);
  EXPECT_NE(c, nullptr) << source << (messages.empty() ? "" : messages[0]);
  // EXPECT_NE does not stop the function, so a failed compilation leaves here, with a value that a
  // program could also return.
  if (!c) return INT32_MIN;
  int32_t r = qx_test_kesrun(c);
  qx_kes_free(c);
  return r;
}

std::vector<std::string> qx_test_kesfailure(const std::string& source, const std::string& message, int32_t line) {
  std::vector<std::string> messages;
  EXPECT_EQ(qx_test_kescompile(source, &messages), nullptr) << source;
  EXPECT_GE(messages.size(), 2u) << source;
  if (messages.size() >= 2) {
    EXPECT_EQ(messages[0], message) << source;
    EXPECT_EQ(messages[1], "Line:" + std::to_string(line)) << source;
  }
  return messages;
}

// Compiles one line and then, depth first, the lines it puts on the pending stack. generated gets
// each line before the lines that come out of it, and not the starting line itself; the first
// failure ends the trace, leaving what was gathered so far.
bool qx_test_kestrace(qx_tkesclass* c, const std::string& line, std::vector<std::string>* generated) {
  qx_tkescompiler& k = qx_kes_compiler;
  char keyword[512];
  qx_kes_getfield(keyword, line.c_str(), 0);
  qx_kes_expandoperand(c, keyword);
  int32_t expanded = qx_kes_expandexpression(c, line.c_str());
  if (k.error) return false;
  // A nonzero result skips the handler, and only the pending lines carry on.
  if (expanded == 0) {
    int32_t row = qx_kes_getkeywordrow(keyword);
    qx_tkescompilehandler handler = qx_kes_getkeywordhandler(row);
    int32_t ok = handler ? handler(c, line.c_str(), k.line) : qx_kes_compilecall(c, line.c_str(), k.line);
    if (!ok) return false;
  }
  // The stack is emptied before recursing, so the lines a nested call takes are its own and not
  // the siblings still to come.
  for (const std::string& next : takepending()) {
    generated->push_back(next);
    if (!qx_test_kestrace(c, next, generated)) return false;
  }
  return true;
}

// prepare leaves a compilation open, so the compiler is freed after each test.
void qx_test_kescompiler::TearDown() { qx_kes_freecompiler(); }

qx_tkesclass* qx_test_kescompiler::prepare(const std::string& header) {
  if (!header.empty()) {
    qx_ttexteditor* d = qx_test_kesdocument(header);
    qx_kes_precompile(d);
    qx_winbox_texteditorfree(d);
    qx_kes_getinsertedline(nullptr);
  } else {
    qx_kes_precompile(nullptr);
  }
  return qx_kes_machine.compiling;
}
