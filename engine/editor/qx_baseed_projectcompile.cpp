// qx_baseed_projectcompile: the project scripts compiled into a level's
// program. The sources are refreshed from their autosave files and shown to
// the script tools as memory files named after the scripts; the project's
// precompiled header is rebuilt only when a header script changed; scripts
// whose code is current are linked from their stored code, the others
// compiled; the linked program is packed and handed to the level.
//
// Every work file lives in memory and none survives the run. A failure
// leaves the scripts behind the failing one, and the level's program, as
// they were.
#include <cstring>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedproject.h"
#include "qx_filememory.h"
#include "qx_kestools.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_baseed);

bool belongs(const qx_tbaseedbasic& b, qx_tbase* level) {
  if (!b.level[0]) return true;
  const char* name = level ? qx_base_getname(level) : nullptr;
  return name && qx_str_cmpcase(b.level, name) == 0;
}

// A new memory file under a fresh temporary name, holding a copy of the
// bytes given (none for an empty file).
void workfile(char* name, const void* data, int32_t size) {
  qx_sys_getfiletmp(name);
  qx_filememory_directinstall(name, data, size);
}

int32_t filesize(const char* name) {
  void* buffer = nullptr;
  int32_t size = 0;
  qx_filememory_getbuffer(name, &buffer, &size);
  return size;
}

bool errors() { return qx_kestools_getnberrorfound() != 0; }

// Appends the script's stored code to the program file.
void linkstored(const qx_tbaseedbasic& b, const char* program) {
  char code[512];
  workfile(code, b.object, b.objectsize);
  qx_kestools_linkkex(program, code);
  qx_filememory_uninstall(code);
}

// Compiles script i into a class appended to the program file; its code is
// kept in the entry. False on errors.
bool compileone(int32_t i, const char* header, const char* program) {
  if (filesize(header) != 0) {
    qx_kestools_loadstandardprecompiledheader();
    qx_kestools_includekph(header);
  }
  qx_kestools_includekes(qx_baseed_basicname(i));
  if (errors()) return false;
  char classfile[512];
  workfile(classfile, nullptr, 0);
  qx_kestools_compilekes(classfile);
  if (errors()) {
    qx_filememory_uninstall(classfile);
    return false;
  }
  qx_tbaseedbasic* b = qx_baseed_basicentry(i);
  b->flags &= ~QX_BASEED_BASICRECOMPILE;
  qx_kestools_linkkex(program, classfile);
  if (b->object) qx_mem_dealloc(b->object, kSource, __LINE__);
  void* buffer = nullptr;
  int32_t size = 0;
  qx_filememory_getbuffer(classfile, &buffer, &size);
  b->object = size > 0 ? static_cast<uint8_t*>(qx_mem_copyalloc(buffer, static_cast<uint32_t>(size), kSource,
                                                                 __LINE__))
                       : nullptr;
  b->objectsize = b->object ? size : 0;
  qx_filememory_uninstall(classfile);
  return true;
}

// The project's precompiled header brought up to date and written into a
// new work file.
void makeheader(qx_tbaseedstate* s, char* header) {
  bool included = false;
  for (int32_t i = 0; i < s->nbbasic; ++i) {
    const qx_tbaseedbasic& b = s->basic[i];
    if ((b.flags & QX_BASEED_BASICPCH) && (s->pchdsize == 0 || (b.flags & QX_BASEED_BASICRECOMPILE))) {
      qx_kestools_includekes(qx_baseed_basicname(i));
      included = true;
    }
  }
  workfile(header, nullptr, 0);
  if (included) {
    if (s->pchddata) qx_mem_dealloc(s->pchddata, kSource, __LINE__);
    s->pchddata = nullptr;
    s->pchdsize = 0;
    qx_kestools_precompilekph(header);
    void* buffer = nullptr;
    int32_t size = 0;
    qx_filememory_getbuffer(header, &buffer, &size);
    if (size > 0) {
      s->pchddata = static_cast<uint8_t*>(qx_mem_copyalloc(buffer, static_cast<uint32_t>(size), kSource, __LINE__));
      s->pchdsize = s->pchddata ? size : 0;
    }
  } else if (s->pchdsize != 0) {
    qx_filememory_uninstall(header);
    qx_filememory_directinstall(header, s->pchddata, s->pchdsize);
  }
}

}  // namespace

void qx_baseed_compilebasic(qx_tbase* level) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_kestools_print("");
  qx_kestools_print("Importing autosave basic...");
  qx_baseed_projectgotoworkingdirectory();
  for (int32_t i = 0; i < s->nbbasic; ++i)
    if (s->basic[i].flags & QX_BASEED_BASICAUTOSAVE) qx_baseed_basicimportautosave(i);

  // Every source as a memory file of its name, as held (encrypted ones too).
  for (int32_t i = 0; i < s->nbbasic; ++i) {
    qx_baseed_basiccheckrecompile(qx_baseed_basicname(i));
    char* buffer = nullptr;
    int32_t size = 0;
    qx_ttexteditor* d = s->basic[i].source;
    if (d) {
      qx_winbox_texteditorconverttobuffer(d, &buffer, &size);
      qx_winbox_texteditorcrunch(d, 2);
    }
    qx_filememory_directinstall(qx_baseed_basicname(i), buffer, size);
    if (buffer) qx_mem_dealloc(buffer, kSource, __LINE__);
  }

  qx_kestools_print("");
  qx_kestools_print("Precompiling headers...");
  qx_kestools_setflag(0);
  char header[512], program[512];
  makeheader(s, header);
  if (!errors())
    for (int32_t i = 0; i < s->nbbasic; ++i)
      if (s->basic[i].flags & QX_BASEED_BASICPCH) s->basic[i].flags &= ~QX_BASEED_BASICRECOMPILE;
  qx_sys_getfiletmp(program);
  bool failed = errors();
  if (!failed) {
    qx_kestools_print("");
    qx_kestools_print("Compiling basic...");
    qx_kestools_setflag(filesize(header) != 0 ? 1 : 0);
    qx_filememory_directinstall(program, nullptr, 0);
    for (int32_t i = 0; i < s->nbbasic && !failed; ++i) {
      const qx_tbaseedbasic& b = s->basic[i];
      if (!belongs(b, level)) continue;
      const bool compiles = (b.flags & QX_BASEED_BASICCOMPILE) && !b.kexname[0];
      if (compiles && ((b.flags & QX_BASEED_BASICRECOMPILE) || b.objectsize == 0))
        failed = !compileone(i, header, program);
      else if (b.objectsize != 0)
        linkstored(b, program);
    }
  }
  for (int32_t i = 0; i < s->nbbasic; ++i) qx_filememory_uninstall(qx_baseed_basicname(i));
  if (failed) {
    qx_filememory_uninstall(program);
    qx_filememory_uninstall(header);
    qx_kestools_print("Errors found.");
    return;
  }

  char packed[512];
  workfile(packed, nullptr, 0);
  const int32_t pack = qx_sys_getpack();
  qx_sys_setpack(5);
  qx_kestools_packkez(packed, program);
  qx_sys_setpack(pack);
  qx_filememory_uninstall(program);
  qx_filememory_uninstall(header);
  if (level) {
    int32_t oldsize = 0;
    void* old = nullptr;
    qx_base_getkez(level, &oldsize, &old);
    void* buffer = nullptr;
    int32_t size = 0;
    qx_filememory_getbuffer(packed, &buffer, &size);
    // Handing the level a new program does not free the old one.
    if (oldsize != 0 && old) qx_mem_dealloc(old, kSource, __LINE__);
    qx_base_setkez(level, size,
                   size > 0 ? qx_mem_copyalloc(buffer, static_cast<uint32_t>(size), kSource, __LINE__) : nullptr);
  }
  qx_filememory_uninstall(packed);
  for (int32_t i = 0; i < s->nbbasic; ++i) s->basic[i].flags &= ~QX_BASEED_BASICRECOMPILE;
  qx_kestools_print("Operations done.");
}

void qx_baseed_recompileallbasic(qx_tbase* level) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  for (int32_t i = 0; i < s->nbbasic; ++i) s->basic[i].flags |= QX_BASEED_BASICRECOMPILE;
  qx_baseed_compilebasic(level);
}
