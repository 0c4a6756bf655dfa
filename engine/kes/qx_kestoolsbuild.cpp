// qx_kestoolsbuild: the build commands of the script tools.
//
// They turn the source text gathered by the include operations into files
// (a precompiled header, a class file, several class files linked into one,
// a packed class file), and sit beside a few file tools: deleting a file,
// measuring what a class file takes once loaded, extracting the marked parts
// of a source, and writing any file's bytes as C or Kes source. The level
// editor's project build and the script editor call them directly; scripts
// and the command shell reach them as script operations.
//
// Whole files written here are replaced only once complete (a memory file of
// the name is emptied and written in place), a target that cannot be
// written is said on the console, and every source is read whole before its
// target is touched, so a target named like its source loses nothing.
#include "qx_kestools.h"

#include <string>

#include "qx_file.h"
#include "qx_filereplace.h"
#include "qx_filememory.h"
#include "qx_kes.h"
#include "qx_kescompiler.h"
#include "qx_kestoolsstate.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_packfile.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_unwind.h"
#include "qx_winbox.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_kestools);

const char* text(const char* s) { return s ? s : ""; }

// A file name as the messages show it: between double-quote characters.
std::string quoted(const char* name) { return "\"" + std::string(text(name)) + "\""; }

void say(const std::string& message) { qx_kestools_print(message.c_str()); }

// The include buffer goes with every build, whatever its outcome.
void freeinclude() {
  qx_mem_dealloc(qx_kestools_state.include, kSource, __LINE__);
  qx_kestools_state.include = nullptr;
  qx_kestools_state.includesize = 0;
}

bool includeempty() { return !qx_kestools_state.include || qx_kestools_state.includesize <= 0; }

// The include buffer as a memory file under a fresh temporary name (written
// into temporary, 512 bytes). False when it cannot be made: the name would
// then read a disk file of that name instead.
bool installinclude(char* temporary) {
  qx_sys_getfiletmp(temporary);
  if (qx_filememory_directinstall(temporary, qx_kestools_state.include, qx_kestools_state.includesize) == 0)
    return true;
  qx_filememory_uninstall(temporary);
  return false;
}

// The whole file in a new engine block of *size bytes (the caller frees it);
// null with *size 0 when it is missing, empty or does not read completely.
uint8_t* readwhole(const char* filename, int32_t* size) {
  *size = 0;
  int32_t n = filename ? qx_file_getsize(filename) : 0;
  if (n <= 0) return nullptr;
  int32_t handle = -1;
  qx_file_open(filename, &handle, QX_FILE_READ);
  qx_tfileowner owned(handle);
  if (handle < 0) return nullptr;
  auto* bytes = static_cast<uint8_t*>(qx_mem_tryalloc(static_cast<uint32_t>(n), kSource, __LINE__));
  bool ok = bytes && qx_file_read(handle, bytes, n) == n && !qx_file_lasterror();
  qx_file_close(handle);
  if (!ok) {
    qx_mem_dealloc(bytes, kSource, __LINE__);
    return nullptr;
  }
  *size = n;
  return bytes;
}

// The bytes as the whole target: 0, or -1 said on the console (the old
// file stays as it was).
int32_t writewhole(const char* operation, const char* target, const std::string& bytes) {
  return qx_filereplace_write(operation, text(target), [&bytes](int32_t handle) {
    const int32_t n = static_cast<int32_t>(bytes.size());
    return bytes.size() <= INT32_MAX && qx_file_write(handle, bytes.data(), n) == n;
  });
}

bool holds(const char* line, const char* marker) { return qx_str_findcase(line, marker) >= 0; }

// Copies the lines of the marked parts of a source into the target: with
// private set, the "qx_publicstart" / "qx_publicend" parts and every other
// line that mentions "qx_public", all with "qx_public" overwritten by
// "qx_privat"; otherwise the "qx_docstart" / "qx_docend" parts unchanged.
// The marker lines themselves are dropped. 0, or -1 when the source is
// missing or does not read whole, or the target cannot be written.
int32_t extractsource(const char* target, const char* source, bool privat) {
  const char* start = privat ? "qx_publicstart" : "qx_docstart";
  const char* end = privat ? "qx_publicend" : "qx_docend";
  int32_t size = source ? qx_file_getsize(source) : 0;
  if (size <= 0) {
    qx_kestools_print("Warning, file not found!");
    return -1;
  }
  int32_t handle = -1;
  qx_file_open(source, &handle, QX_FILE_READ);
  qx_tfileowner owned(handle);
  if (handle < 0) return -1;
  // Each line read gives at most itself and a line feed: the text is
  // bounded by the source.
  std::string out;
  bool outside = true;
  char line[512];
  int32_t position = 0;
  while (qx_kestools_readline(handle, size, line, &position) == 0) {
    bool opens = holds(line, start);
    if (holds(line, end)) {
      outside = true;
    } else if (!outside || (privat && !opens && holds(line, "qx_public"))) {
      // Same length: the line keeps its layout.
      if (privat)
        while (qx_str_replacecase(line, "qx_public", "qx_privat") >= 0) {
        }
      out += line;
      out += '\n';
    }
    if (opens) outside = false;
  }
  qx_file_close(handle);
  // The reader stops early only on a read error: a part of a source is not
  // passed off as the whole.
  if (position < size) return -1;
  return writewhole(privat ? "qx_kestools_createprivatesource" : "qx_kestools_createdocsource", target, out);
}

// Array names: C identifiers, or Kes names, which may also hold '$' and '@'.
// Anything else would write its own text into the generated source.
bool validname(const char* name, bool kes) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!name || !letter(name[0])) return false;
  for (const char* p = name + 1; *p; ++p)
    if (!letter(*p) && !(*p >= '0' && *p <= '9') && !(kes && (*p == '$' || *p == '@'))) return false;
  return true;
}

// The bytes of the source written as source text: for C, a qx_uint8 array of
// the name with 64 bytes a line, each line indented by two blanks; for Kes,
// the byte label of the name and databyte lines of 32 bytes. 0, or -1 when
// the name is refused or the target cannot be written (the old file then
// stays).
int32_t convertbin(const char* source, const char* target, const char* name, bool kes) {
  say("Converting:" + quoted(source) + " to " + quoted(target) + " named " + quoted(name) + "...");
  if (!validname(name, kes)) {
    qx_kestools_print("Warning, invalid name!");
    return -1;
  }
  int32_t size = 0;
  // A missing source counts as empty.
  qx_townedblock<uint8_t> bytes(readwhole(source, &size));
  const int32_t perline = kes ? 32 : 64;
  static const char kDigits[] = "0123456789abcdef";
  const char* operation = kes ? "qx_kestools_convertbintokes" : "qx_kestools_convertbintoc";
  return qx_filereplace_write(operation, text(target), [&](int32_t handle) {
    bool ok = true;
    auto put = [&](const std::string& line) {
      const int32_t n = static_cast<int32_t>(line.size());
      ok = ok && qx_file_write(handle, line.data(), n) == n;
    };
    std::string line = kes ? "labeldatabyte " + std::string(name) + "\n" : "qx_uint8 " + std::string(name) + "[]=\n{\n";
    for (int32_t i = 0; i < size && ok; ++i) {
      if (i % perline == 0) {
        put(line);
        line = kes ? "databyte " : "  ";
      }
      line += "0x";
      line += kDigits[bytes.get()[i] >> 4];
      line += kDigits[bytes.get()[i] & 15];
      if (i == size - 1) line += "\n";
      else if (i % perline == perline - 1) line += kes ? "\n" : ",\n";
      else line += ",";
    }
    if (!kes) line += "};\n";
    put(line);
    return ok;
  });
}

}  // namespace

void qx_kestools_precompilekph(const char* filename) {
  if (includeempty()) {
    qx_kestools_print("Warning: Nothing to precompile.");
    ++qx_kestools_state.nberror;
    return;
  }
  say("Precompiling " + std::string(text(filename)) + "...");
  if (!(qx_kestools_state.flag & 1)) qx_kestools_loadstandardprecompiledheader();
  char temporary[512];
  qx_ttexteditor* document = nullptr;
  if (installinclude(temporary)) {
    document = qx_kestools_loaddocument(temporary, qx_kestools_state.includesize);
    qx_filememory_uninstall(temporary);
  }
  // The three steps run whatever the one before gave: the compilation is
  // always finished, so the compiler's tables never outlive the build.
  if (qx_kes_precompile(document) != 1) {
    qx_kestools_print("Error found when precompiling.");
    ++qx_kestools_state.nberror;
  }
  if (qx_kes_saveprecompiledheader(text(filename)) != 1) {
    qx_kestools_print("Error found when saving precompiled header.");
    ++qx_kestools_state.nberror;
  }
  // A header produces no class: the one the compilation made goes at once.
  if (qx_tkesclass* c = qx_kes_finishprecompilation()) {
    qx_kes_free(c);
  } else {
    qx_kestools_print("Error found when finishing precompilation.");
    ++qx_kestools_state.nberror;
  }
  qx_winbox_texteditorfree(document);
  freeinclude();
}

void qx_kestools_compilekes(const char* filename) {
  if (includeempty()) {
    qx_kestools_print("Warning: Nothing to compile.");
    ++qx_kestools_state.nberror;
    return;
  }
  qx_kestools_print("Compiling...");
  qx_tkesclass* c = nullptr;
  char temporary[512];
  if (installinclude(temporary)) {
    c = qx_kestools_state.flag & 1 ? qx_kes_compile(temporary) : qx_kestools_compile(temporary);
    qx_filememory_uninstall(temporary);
  }
  if (c) {
    say("Saving executable:" + quoted(filename) + "...");
    // A class that could not be written is a failed build like one that did
    // not compile.
    if (qx_kes_save(c, text(filename)) != 0) ++qx_kestools_state.nberror;
    qx_kes_free(c);
  } else {
    ++qx_kestools_state.nberror;
  }
  freeinclude();
}

void qx_kestools_linkkex(const char* target, const char* source) {
  say("Linking:" + quoted(target) + " with " + quoted(source) + "...");
  if (!source || qx_file_getsize(source) <= 0) {
    qx_kestools_print("Warning, file not found!");
    return;
  }
  // Appended in 65,536-byte blocks, a missing target created. The target
  // is replaced only once whole: a failed link leaves it as it was.
  bool ok = target && target[0];
  if (ok) {
    qx_file_append(source, target);
    ok = qx_file_lasterror() == 0;
  }
  if (!ok) {
    qx_filereplace_refuse("qx_kestools_linkkex", text(target), qx_file_getreplaceproblem());
    qx_kestools_print("Error found when linking.");
    ++qx_kestools_state.nberror;
  }
}

void qx_kestools_printkexmemory(const char* filename) {
  qx_winbox_printconsol("Calculating kex memory...");
  // The measure is what the loaded classes hold: the heaps' used bytes
  // after the load less those before it. (The heaps' high-water mark would
  // miss a load that fits into memory freed earlier.)
  qx_winbox_printconsol("Loading kex...");
  uint32_t before = qx_lowmem_getblock();
  int32_t first = qx_kes_getnbclass();
  qx_kes_load(text(filename));
  uint32_t after = qx_lowmem_getblock();
  int32_t size = after > before ? static_cast<int32_t>(after - before) : 0;
  for (int32_t i = qx_kes_getnbclass() - 1; i >= first; --i) {
    qx_tkesclass* c = qx_kes_getindexedclass(i);
    std::string line = "Freeing class " + std::string(text(qx_kes_getclassname(c))) + "...";
    qx_winbox_printconsol(line.c_str());
    qx_kes_free(c);
  }
  std::string line = "Kex total memory size:" + std::to_string(size);
  qx_winbox_printconsol(line.c_str());
}

int32_t qx_kestools_packkez(const char* target, const char* source) {
  int32_t size = 0;
  uint8_t* bytes = readwhole(source, &size);
  if (!bytes) return -1;
  say("Packing:" + quoted(source) + " to " + quoted(target) + "...");
  int32_t result = qx_packfile_save(text(target), source, bytes, qx_sys_getpack(), size) == 0 ? 0 : -1;
  qx_mem_dealloc(bytes, kSource, __LINE__);
  return result;
}

void qx_kestools_killfile(const char* filename) {
  say("Deleting file:" + quoted(filename) + "...");
  qx_file_kill(text(filename));
}

int32_t qx_kestools_createprivatesource(const char* target, const char* source) {
  say("Creating private source " + quoted(target) + " from " + quoted(source) + "...");
  return extractsource(target, source, true);
}

int32_t qx_kestools_createdocsource(const char* target, const char* source) {
  say("Creating document source " + quoted(target) + " from " + quoted(source) + "...");
  return extractsource(target, source, false);
}

int32_t qx_kestools_convertbintoc(const char* source, const char* target, const char* name) {
  return convertbin(source, target, name, false);
}

int32_t qx_kestools_convertbintokes(const char* source, const char* target, const char* name) {
  return convertbin(source, target, name, true);
}
