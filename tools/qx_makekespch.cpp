// qx_makekespch: compiles a script header into the standard precompiled
// header, packed as the tools load it; given a third name, also packs the
// header's source lines there, which the script editor's help tree lists.
//
//   qx_makekespch <header.keh> <qx_morvatin.khz> [<qx_morvatin.khs>]
//
// Runs the engine without a display (the headless driver, no window), the
// way its console mode runs a build command: the header's lines compile
// into the compiler tables, which are saved as a KPCH file and packed
// (method 5) under the member name the tools read.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "qx_driver.h"
#include "qx_file.h"
#include "qx_kes.h"
#include "qx_kescompiler.h"
#include "qx_packfile.h"
#include "qx_winbox.h"

namespace {

std::string absolute(const char* path) {
  if (path[0] == '/') return path;
  char cwd[4096];
  return std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + path;
}

// The console lines the compiler printed, for a failure's report.
void dumpconsole() {
  char text[128];
  int32_t colour;
  for (int32_t i = 0; i < qx_winbox_getconsolnbline(); ++i) {
    qx_winbox_getconsolline(i, text, &colour);
    std::fprintf(stderr, "%s\n", text);
  }
}

bool build(const std::string& source, const std::string& target) {
  std::ifstream in(source, std::ios::binary);
  if (!in) return false;
  qx_ttexteditor* document = qx_winbox_texteditornew();
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 511) return false;
    qx_winbox_texteditorinsertline(document, line.c_str(), 0, 0, qx_winbox_texteditorgetnbline(document));
  }
  bool ok = qx_kes_precompile(document) == 1;
  std::string unpacked = target + ".kph";
  ok = ok && qx_kes_saveprecompiledheader(unpacked.c_str()) == 1;
  qx_tkesclass* c = qx_kes_finishprecompilation();
  if (c) qx_kes_free(c);
  qx_winbox_texteditorfree(document);
  if (!ok) return false;
  std::ifstream kph(unpacked, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(kph)), std::istreambuf_iterator<char>());
  std::remove(unpacked.c_str());
  return !bytes.empty() &&
         qx_packfile_save(target.c_str(), "qx_morvatin.khz", bytes.data(), 5, static_cast<int32_t>(bytes.size())) == 0;
}

// The source lines packed (method 5) under the member name the tools read.
bool packsource(const std::string& source, const std::string& target) {
  std::ifstream in(source, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return !bytes.empty() &&
         qx_packfile_save(target.c_str(), "qx_morvatin.khs", bytes.data(), 5, static_cast<int32_t>(bytes.size())) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: qx_makekespch <header.keh> <qx_morvatin.khz> [<qx_morvatin.khs>]\n");
    return 2;
  }
  // The driver makes the program's folder current: paths are made absolute
  // first.
  std::string source = absolute(argv[1]), target = absolute(argv[2]);
  setenv("QX_DRIVER", "headless", 1);
  void* host = qx_driver_start(-1, "", 64 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_winbox_consolinstall();
  qx_kes_install();
  bool ok = build(source, target);
  if (ok && argc == 4 && !packsource(source, absolute(argv[3]))) {
    std::fprintf(stderr, "qx_makekespch: %s was not packed\n", argv[3]);
    std::remove(target.c_str());
    return 1;
  }
  if (!ok) {
    dumpconsole();
    std::fprintf(stderr, "qx_makekespch: %s was not made from %s\n", target.c_str(), source.c_str());
    std::remove(target.c_str());
  }
  qx_kes_freeall();
  qx_kes_uninstall();
  qx_winbox_consoluninstall();
  qx_driver_stop(host, 0);
  return ok ? 0 : 1;
}
