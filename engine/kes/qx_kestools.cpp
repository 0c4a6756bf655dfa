// qx_kestools: the script tools: the engine's entry to the compiler, and the
// error report of script bindings.
#include "qx_kestools.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_kes.h"
#include "qx_kesbind.h"
#include "qx_kesio.h"
#include "qx_kescompile.h"
#include "qx_kescompiler.h"
#include "qx_keshook.h"
#include "qx_kestoolsstate.h"
#include "qx_mem.h"
#include "qx_modules.h"
#include "qx_packfile.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_unwind.h"
#include "qx_winbox.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_kestools);

// The floors below the machine (the core's script forms, the progress bar)
// reach it through this table.
constexpr qx_tkeshook kHook{qx_kestools_reporterror, qx_kes_pushvoid, qx_kes_execute, qx_kes_getvariabledresult,
                            qx_kestools_addcommanderror, qx_kestools_getnbcommanderror};
constexpr char kStandardHeader[] = "qx_morvatin.khz";
constexpr char kStandardSource[] = "qx_morvatin.khs";
constexpr int32_t kRed = 0xF800;
// Includes nest at most this deep; a deeper one reads as a missing file.
constexpr int32_t kIncludeDepth = 32;

// The tools state (qx_kestoolsstate.h), shared with the build commands.
qx_tkestoolsstate& T = qx_kestools_state;

// Errors of commands and scripts since the program started (a text
// console's exit status).
int32_t commanderrors = 0;

// Files being read by qx_kestools_readkes, outermost first: an include of
// one of them would never end.
std::vector<std::string> includechain;

// A growing engine block of text.
struct textbuffer {
  char* data = nullptr;
  int32_t size = 0;
  int32_t capacity = 0;
  bool failed = false;

  bool reserve(int32_t more) {
    if (failed) return false;
    if (more > INT32_MAX / 2 - size) return !(failed = true);
    if (size + more <= capacity) return true;
    int32_t grown = capacity > 0 ? capacity : 256;
    while (grown < size + more) grown *= 2;
    void* p = qx_mem_realloc(data, static_cast<uint32_t>(grown), kSource, __LINE__);
    if (!p) return !(failed = true);
    data = static_cast<char*>(p);
    capacity = grown;
    return true;
  }
  void append(const char* bytes, int32_t n) {
    if (n <= 0 || !reserve(n)) return;
    std::memcpy(data + size, bytes, static_cast<size_t>(n));
    size += n;
  }
  // The block cut to its text (null when empty); the buffer lets it go.
  char* release(int32_t* outsize) {
    if (failed || size == 0) {
      qx_mem_dealloc(data, kSource, __LINE__);
      *outsize = 0;
      data = nullptr;
      return nullptr;
    }
    void* p = qx_mem_realloc(data, static_cast<uint32_t>(size), kSource, __LINE__);
    char* out = p ? static_cast<char*>(p) : data;
    *outsize = size;
    data = nullptr;
    return out;
  }
};

void printincluding(const char* filename) {
  char text[512];
  qx_str_copy(text, "Including:\"");
  qx_str_append(text, filename);
  qx_str_append(text, "\"...");
  qx_kestools_print(text);
}

bool inchain(const char* filename) {
  for (const std::string& f : includechain)
    if (qx_str_cmpcase(f.c_str(), filename) == 0) return true;
  return false;
}

// Reads the file line by line into the buffer, resolving includes.
void readsource(const char* filename, textbuffer& out) {
  int32_t size = qx_file_getsize(filename);
  if (size <= 0) return;
  // The file is read from memory: loaded whole as a memory file of its own
  // name. When that fails the name would read from the disk file instead,
  // so the read is given up.
  if (qx_filememory_install(filename) != 0) {
    ++T.nberror;
    return;
  }
  int32_t handle = -1;
  qx_file_open(filename, &handle, QX_FILE_READ);
  qx_tfileowner owned(handle);
  if (handle >= 0) {
    includechain.emplace_back(filename);
    out.reserve(size);
    char line[512], keyword[512], name[512];
    int32_t position = 0;
    while (qx_kestools_readline(handle, size, line, &position) == 0) {
      out.append(line, qx_str_getsize(line));
      out.append("\n", 1);
      if (qx_kes_getfield(keyword, line, 0) < 0 || qx_str_cmpcase(keyword, "include") != 0) continue;
      if (qx_kes_getfield(name, line, 1) < 0) name[0] = 0;
      printincluding(name);
      if (qx_kes_loadprecompiledheader(name) == 1) continue;
      int32_t before = out.size;
      if (name[0] && !inchain(name) && static_cast<int32_t>(includechain.size()) < kIncludeDepth)
        readsource(name, out);
      if (out.size == before) {
        // Shown, not waited on: a build reads on.
        qx_winbox_printcolorconsol("Warning, include file not found!", kRed);
        qx_winbox_showconsol(-1, -1);
      }
    }
    includechain.pop_back();
    qx_file_close(handle);
  }
  qx_filememory_uninstall(filename);
}

}  // namespace

qx_tkestoolsstate qx_kestools_state;

// The first size bytes of the file, read whole into a new engine block;
// null when they cannot be had at once.
static char* readbytes(int32_t handle, int32_t size) {
  auto* bytes = size > 0 ? static_cast<char*>(qx_mem_tryalloc(static_cast<uint32_t>(size), kSource, __LINE__)) : nullptr;
  if (bytes && (qx_file_read(handle, bytes, size) != size || qx_file_lasterror())) {
    qx_mem_dealloc(bytes, kSource, __LINE__);
    return nullptr;
  }
  return bytes;
}

// The raw lines of the bytes as the file's line reader gives them: counted
// first, so that the document takes them in one block, then written into
// their cells.
static void fillwhole(qx_ttexteditor* document, const char* bytes, int32_t size) {
  char line[512];
  int32_t lines = 0;
  for (int32_t position = 0; qx_kes_readvirtualrawline(bytes, size, line, &position) == 0;) ++lines;
  if (lines > 0) qx_winbox_texteditorinsertblock(document, 0, lines);
  if (qx_winbox_texteditorgetnbline(document) == lines) {
    int32_t position = 0;
    for (int32_t i = 0; i < lines; ++i) {
      qx_kes_readvirtualrawline(bytes, size, line, &position);
      qx_winbox_texteditorsetline(document, line, 0, 0, i);
    }
  } else {
    // The block did not fit (more lines than a document holds, or no room):
    // line by line, as far as they go.
    for (int32_t position = 0; qx_kes_readvirtualrawline(bytes, size, line, &position) == 0;)
      qx_winbox_texteditorinsertline(document, line, 0, 0, qx_winbox_texteditorgetnbline(document));
  }
}

using ownedtext = qx_towned<qx_ttexteditor, qx_winbox_texteditorfree>;

// The document of an open file, its bytes read whole when they can be, line
// by line through the file otherwise.
static qx_ttexteditor* loadopen(int32_t handle, int32_t size) {
  ownedtext document(qx_winbox_texteditornew());
  if (!document) return nullptr;
  if (qx_townedblock<char> bytes{readbytes(handle, size)}) {
    fillwhole(document.get(), bytes.get(), size);
    return document.release();
  }
  char line[512];
  int32_t position = 0;
  while (qx_kes_readrawline(handle, size, line, &position) == 0)
    qx_winbox_texteditorinsertline(document.get(), line, 0, 0, qx_winbox_texteditorgetnbline(document.get()));
  return document.release();
}

qx_ttexteditor* qx_kestools_loaddocument(const char* filename, int32_t size) {
  qx_tkesopenfile file(filename);
  if (file.handle < 0) return nullptr;
  return loadopen(file.handle, size);
}

int32_t qx_kestools_precompilefile(const char* filename, int32_t size) {
  qx_tkesopenfile file(filename);
  if (file.handle < 0) return -1;
  // The lines straight from the bytes: a source of many lines would take
  // 512 bytes a line as a document.
  if (qx_townedblock<char> bytes{readbytes(file.handle, size)}) {
    file.close();
    return qx_kescompile_precompiletext(bytes.get(), size);
  }
  ownedtext document(loadopen(file.handle, size));
  file.close();
  if (!document) return -1;
  return qx_kes_precompile(document.get());
}

void qx_kestools_reporterror(const char* file, int32_t line) {
  // With no script running the position query leaves these as they are:
  // an empty class name and line 0.
  char name[512] = {0};
  int32_t kesline = 0;
  qx_kes_getcurrentclass(name, nullptr, nullptr, &kesline);
  char text[512];
  qx_winbox_printerrorconsol("Kes execution error detected:");
  qx_str_copy(text, "  Error KES namespace:\"");
  qx_str_append(text, name);
  qx_str_append(text, "\"");
  qx_winbox_printerrorconsol(text);
  qx_str_copy(text, "  Error KES line:");
  qx_str_appenddec(text, kesline);
  qx_winbox_printerrorconsol(text);
  qx_str_copy(text, "  Error C file:\"");
  qx_str_append(text, file ? file : "");
  qx_str_append(text, "\"");
  qx_winbox_printerrorconsol(text);
  qx_str_copy(text, "  Error C line:");
  qx_str_appenddec(text, line);
  qx_winbox_printerrorconsol(text);
  qx_kes_setbreakpoint();
  qx_kestools_addcommanderror();
}

void qx_kestools_reportheld(const char* file, int32_t line, const char* operation, const char* kind,
                            const void* holder) {
  char text[600];
  if (kind && !std::strcmp(kind, "frame")) {
    std::snprintf(text, sizeof text, "%s() error: queued for drawing until the frame ends", operation);
  } else {
    std::snprintf(text, sizeof text, "%s() error: held by a %s (0x%08x)", operation, kind ? kind : "record",
                  qx_is32(holder) ? qx_to32(holder) : 0u);
  }
  qx_winbox_printerrorconsol(text);
  qx_kestools_reporterror(file, line);
}

void qx_kestools_reportnotlive(const char* file, int32_t line, const char* operation, const char* module,
                               uint32_t address) {
  char text[600];
  std::snprintf(text, sizeof text, "%s() error: not a live record of %s: 0x%08x", operation, module, address);
  qx_winbox_printerrorconsol(text);
  qx_kestools_reporterror(file, line);
}

void qx_kestools_reportshortage(const char* file, int32_t line, const char* operation) {
  char text[600];
  std::snprintf(text, sizeof text, "%s() error: not enough memory", operation);
  qx_winbox_printerrorconsol(text);
  qx_kestools_reporterror(file, line);
}

int32_t qx_kestools_getnbcommanderror() { return commanderrors; }

void qx_kestools_addcommanderror() { ++commanderrors; }

// ---- Tools state ----

// The whole file into a new engine block; null (and 0) when missing, empty
// or unreadable.
static uint8_t* readwhole(const char* name, int32_t* size) {
  *size = 0;
  int32_t n = qx_file_getsize(name);
  if (n <= 0) return nullptr;
  int32_t handle = -1;
  qx_file_open(name, &handle, QX_FILE_READ);
  qx_tfileowner owned(handle);
  if (handle < 0) return nullptr;
  auto* bytes = static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(n), kSource, __LINE__));
  if (bytes && qx_file_read(handle, bytes, n) == n && !qx_file_lasterror()) {
    *size = n;
  } else {
    qx_mem_dealloc(bytes, kSource, __LINE__);
    bytes = nullptr;
  }
  qx_file_close(handle);
  return bytes;
}

void qx_kestools_register() { qx_keshook_set(&kHook); }

void qx_kestools_install() {
  qx_kestools_uninstall();
  T = {};
  T.header = readwhole(kStandardHeader, &T.headersize);
  T.source = readwhole(kStandardSource, &T.sourcesize);
}

void qx_kestools_uninstall() {
  qx_mem_dealloc(T.header, kSource, __LINE__);
  qx_mem_dealloc(T.source, kSource, __LINE__);
  qx_mem_dealloc(T.include, kSource, __LINE__);
  T.header = nullptr;
  T.source = nullptr;
  T.include = nullptr;
  T.headersize = T.sourcesize = T.includesize = 0;
}

const uint8_t* qx_kestools_getheadersource(int32_t* size) {
  if (size) *size = T.source ? T.sourcesize : 0;
  return T.source;
}

// ---- Binding the engine to classes ----

int32_t qx_kestools_ginstall(qx_tkesclass* c) {
  if (!c) return 0;
  // The value 1 stands for the plug-in registry: a null class to the
  // registration functions.
  qx_tkesclass* target = c == reinterpret_cast<qx_tkesclass*>(1) ? nullptr : c;
#define QX_KESTOOLS_BINDMODULE(module, list, tools) \
  if (tools) module##_ginstall(target);
  QX_ENGINE_MODULES(QX_KESTOOLS_BINDMODULE)
#undef QX_KESTOOLS_BINDMODULE
  QX_KES_BIND(target, QX_KESTOOLS_GFUNCS);
  return 1;
}

void qx_kestools_registerplugincallback() { qx_kestools_ginstall(reinterpret_cast<qx_tkesclass*>(1)); }

// ---- Sources ----

int32_t qx_kestools_readline(int32_t handle, int32_t size, char* out, int32_t* position) {
  if (out) out[0] = 0;
  if (!out || !position || *position < 0 || *position >= size) return -1;
  int32_t count = size - *position < 511 ? size - *position : 511;
  char bytes[511];
  qx_file_seek(handle, *position, 0);
  qx_file_read(handle, bytes, count);
  if (qx_file_lasterror()) {
    *position += count;
    return -1;
  }
  int32_t at = 0, length = 0;
  while (at < count) {
    char c = bytes[at++];
    if (c == '\n') break;
    if (c != '\r') out[length++] = c;
  }
  out[length] = 0;
  *position += at;
  return 0;
}

void qx_kestools_readkes(const char* filename, int32_t* size, char** buffer) {
  if (size) *size = 0;
  if (buffer) *buffer = nullptr;
  if (!filename || !size || !buffer) return;
  textbuffer text;
  readsource(filename, text);
  *buffer = text.release(size);
}

int32_t qx_kestools_includekes(const char* filename) {
  if (!filename) return 0;
  printincluding(filename);
  int32_t size = 0;
  char* text = nullptr;
  qx_kestools_readkes(filename, &size, &text);
  if (!text) return 0;
  int32_t added = 0;
  if (size <= INT32_MAX - T.includesize) {
    void* p = qx_mem_realloc(T.include, static_cast<uint32_t>(T.includesize + size), kSource, __LINE__);
    if (p) {
      T.include = static_cast<char*>(p);
      std::memcpy(T.include + T.includesize, text, static_cast<size_t>(size));
      T.includesize += size;
      added = size;
    }
  }
  qx_mem_dealloc(text, kSource, __LINE__);
  return added;
}

int32_t qx_kestools_includekph(const char* filename) {
  if (!filename) return 0;
  printincluding(filename);
  if (qx_file_getsize(filename) <= 0) return 0;
  if (qx_kes_loadprecompiledheader(filename) == 1) return 1;
  char text[512];
  qx_str_copy(text, "Error when loading precompiled header:\"");
  qx_str_append(text, filename);
  qx_str_append(text, "\"");
  qx_kestools_print(text);
  ++T.nberror;
  return 0;
}

int32_t qx_kestools_loadstandardprecompiledheader() {
  if (!T.header || T.headersize <= 0) return 0;
  char temporary[512];
  qx_sys_getfiletmp(temporary);
  // A memory file that cannot be made would leave the name to a disk file
  // of the same name: the load is given up instead.
  if (qx_filememory_directinstall(temporary, T.header, T.headersize) != 0) {
    qx_filememory_uninstall(temporary);
    ++T.nberror;
    return 0;
  }
  // The memory file goes, and so does the unpacked header, when a shortage
  // unwinds through the load.
  void* unpacked = nullptr;
  int32_t size = 0;
  {
    qx_tonunwind drop([&] { qx_filememory_uninstall(temporary); });
    qx_packfile_load(temporary, nullptr, &unpacked, &size);
  }
  qx_filememory_uninstall(temporary);
  qx_townedblock<uint8_t> held(static_cast<uint8_t*>(unpacked));
  int32_t result = 0;
  if (unpacked && size > 0) {
    if (qx_filememory_directinstall(temporary, unpacked, size) == 0) {
      held.reset();  // the memory file holds a copy
      qx_tonunwind drop([&] { qx_filememory_uninstall(temporary); });
      result = qx_kes_loadprecompiledheader(temporary);
    } else {
      ++T.nberror;
    }
    qx_filememory_uninstall(temporary);
  }
  return result;
}

// ---- Compiling and loading ----

qx_tkesclass* qx_kestools_compile(const char* filename) {
  int32_t size = filename ? qx_file_getsize(filename) : 0;
  if (size <= 0) return nullptr;
  {
    // A shortage unwinding through the compilation abandons it whole.
    qx_tonunwind abandon([] { qx_kes_abandoncompilation(); });
    qx_kestools_loadstandardprecompiledheader();
    if (qx_kestools_precompilefile(filename, size) < 0) {
      qx_kes_freecompiler();
      return nullptr;
    }
  }
  qx_tkesclass* c = qx_kes_finishprecompilation();
  if (c) qx_kestools_ginstall(c);
  return c;
}

qx_tkesclass* qx_kestools_loadkes(const char* filename) {
  if (!filename) return nullptr;
  const char* dot = std::strrchr(filename, '.');
  if (dot && qx_str_cmpcase(dot + 1, "kes") == 0) return qx_kestools_compile(filename);
  qx_tkesclass* c = qx_kes_load(filename);
  if (c) qx_kestools_ginstall(c);
  return c;
}

// ---- Flags, errors and messages ----

int32_t qx_kestools_setflag(int32_t flag) {
  T.flag = flag;
  T.nberror = 0;
  return 0;
}

int32_t qx_kestools_getnberrorfound() { return T.nberror; }

// After every eighth line the console window is brought up to show them;
// it is shown once and not waited on, as nothing in a build waits for a
// person.
int32_t qx_kestools_print(const char* text) {
  qx_winbox_printconsol(text ? text : "");
  if (++T.printed > 7) {
    T.printed = 0;
    qx_winbox_showconsol(-1, -1);
  }
  return 0;
}

int32_t qx_kestools_printint(const char* text, int32_t value) {
  char line[512];
  qx_str_copy(line, text ? text : "");
  qx_str_append(line, ":");
  qx_str_appenddec(line, value);
  return qx_kestools_print(line);
}

int32_t qx_kestools_printfloat(const char* text, float value) {
  char line[512];
  qx_str_copy(line, text ? text : "");
  qx_str_append(line, ":");
  qx_str_appendfloat(line, value);
  return qx_kestools_print(line);
}

int32_t qx_kestools_printvoid(const char* text, uint32_t value) {
  return qx_kestools_printint(text, static_cast<int32_t>(value));
}
