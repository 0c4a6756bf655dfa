// qx_makekesheader: writes the standard script header's source.
//
//   qx_makekesheader <header.keh>
//
// The "typedef" lines of the record types the engine's own scripts name,
// the "define" lines of the toolkit's window flags and the "classtype"
// lines of the toolkit's script classes, then one "declareexternfunction"
// line per script operation the script tools bind, in their order of
// registration (qx_kesheader.h). With --touches it prints instead the table
// of what each of those operations touches, one line an operation: its name,
// its result kind and, for each parameter a script passes, its script type
// and what the operation does with it (qx_kesheader.h, touchtext): a value;
// an address of which it reads (r) or writes (w) bytes, a text or a name; an
// address kept; a live record of a module, one the module itself looks up
// (owned), a cell of a container; a whole record of a size; ".free" when the
// operation frees it. The tests of the script operations walk this table.
// The compiler compares names ignoring case,
// so two operations whose names differ only in case are as much a duplicate
// as the same name twice: the tool fails on either, as it does on a line
// longer than the compiler reads.
#include <cstdio>
#include <set>
#include <string>

#include "qx_kesheader.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--touches") {
    for (const qx_tkesheaderline& l : qx_kesheader_lines()) std::printf("%s\n", l.touches.c_str());
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: qx_makekesheader <header.keh> | --touches\n");
    return 2;
  }
  std::set<std::string> seen;
  std::string text;
  bool ok = true;
  for (const std::string& t : qx_kesheader_typedefs()) text += t + "\n";
  for (const std::string& d : qx_kesheader_defines()) text += d + "\n";
  for (const std::string& c : qx_kesheader_classtypes()) text += c + "\n";
  for (const qx_tkesheaderline& l : qx_kesheader_lines()) {
    std::string folded = l.name;
    for (char& c : folded)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (!seen.insert(folded).second) {
      std::fprintf(stderr, "qx_makekesheader: %s is bound twice\n", l.name.c_str());
      ok = false;
    }
    if (l.line.size() > 511) {
      std::fprintf(stderr, "qx_makekesheader: the declaration of %s is longer than a line\n", l.name.c_str());
      ok = false;
    }
    text += l.line + "\n";
  }
  std::string temporary = std::string(argv[1]) + ".part";
  FILE* out = ok ? std::fopen(temporary.c_str(), "wb") : nullptr;
  if (out) {
    ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    ok = std::fclose(out) == 0 && ok && std::rename(temporary.c_str(), argv[1]) == 0;
  } else {
    ok = false;
  }
  if (!ok) {
    std::remove(temporary.c_str());
    std::fprintf(stderr, "qx_makekesheader: %s was not written\n", argv[1]);
    return 1;
  }
  return 0;
}
