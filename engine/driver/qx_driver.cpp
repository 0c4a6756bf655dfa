#include "qx_driver.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <type_traits>

#include "qx_crunch.h"
#include "qx_driverframe.h"
#include "qx_driverreplace.h"
#include "qx_dsp.h"
#include "qx_keshook.h"
#include "qx_kesbind.h"
#include "qx_liveset.h"
#include "qx_lowdriver.h"
#include "qx_lowdriver_net.h"
#include "qx_lowdriver_sounddevice.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_owner.h"
#include "qx_plugin.h"
#include "qx_sys.h"
#include "qx_systhread.h"
#include "qx_winbox.h"

constexpr char kSource[] = QX_SOURCE(qx_driver);

namespace {

constexpr int32_t kTextSize = 512;

// Position of each operation in the list: its back-end slot and hook slot.
enum {
#define QX_DRIVER_ENUM(ret, name, params, args, form, ...) OP_##name,
  QX_DRIVER_OPS(QX_DRIVER_ENUM)
#undef QX_DRIVER_ENUM
  OP_COUNT
};

const char* const kOpNames[OP_COUNT] = {
#define QX_DRIVER_NAME(ret, name, params, args, form, ...) #name,
    QX_DRIVER_OPS(QX_DRIVER_NAME)
#undef QX_DRIVER_NAME
};

struct driverstate {
  const qx_tlowdriver* backend;  // chosen at first use or at start
  qx_tdriverallocfunction alloc;  // start-time memory hooks, or null
  qx_tdriverfreefunction release;
  qx_tdriverreallocfunction reallocate;
  qx_tdriversoundreader soundreader;  // lent by the sound module, or null
  int32_t stopwait = QX_DRIVER_STOPWAIT;  // ms the stop gives the pool's jobs to end
};

driverstate F;

// A table built for another shape of the operation list is refused.
const qx_tlowdriver* choose() {
  const qx_tlowdriver* t = qx_lowdriver_select();
  if (t->version == QX_LOWDRIVER_VERSION && t->size == sizeof(qx_tlowdriver)) return t;
  qx_winbox_printconsol("qx_driver_start() error: back end table of another version refused, headless used");
  return qx_lowdriver_headless();
}

const qx_tlowdriverservices& services();

const qx_tlowdriver* low() {
  if (!F.backend) {
    qx_lowdriver_setservices(&services());
    F.backend = choose();
  }
  return F.backend;
}

qx_tcallback* hook(int32_t op) { return qx_plugin_gethook(QX_HOOK_DRIVER + op); }

// Argument words: ints and floats by value, pointers whole; the pointee of
// an int32_t*, float* or void** goes in and comes back after the callback.
void put(int32_t i, int32_t v) { qx_plugin_callbacksetintparameter(i, v); }
void put(int32_t i, uint32_t v) { qx_plugin_callbacksetintparameter(i, static_cast<int32_t>(v)); }
void put(int32_t i, float v) { qx_plugin_callbacksetfloatparameter(i, v); }
void put(int32_t i, int32_t* p) { qx_plugin_callbacksetintparameter(i, p ? *p : 0); }
void put(int32_t i, float* p) { qx_plugin_callbacksetfloatparameter(i, p ? *p : 0.0f); }
[[maybe_unused]] void put(int32_t i, void** p) { qx_plugin_callbacksetvoidparameter(i, p ? *p : nullptr); }
void put(int32_t i, qx_tdriverthreadfunction f) { qx_plugin_callbacksetvoidparameter(i, reinterpret_cast<void*>(f)); }
template <class T>
void put(int32_t i, T* p) {
  qx_plugin_callbacksetvoidparameter(i, const_cast<void*>(static_cast<const void*>(p)));
}

template <class T>
void get(int32_t, T) {}
void get(int32_t i, int32_t* p) { if (p) *p = qx_plugin_callbackgetintparameter(i); }
void get(int32_t i, float* p) { if (p) *p = qx_plugin_callbackgetfloatparameter(i); }
[[maybe_unused]] void get(int32_t i, void** p) { if (p) *p = qx_plugin_callbackgetvoidparameter(i); }

template <class R>
R runhook(qx_tcallback* cb) {
  if constexpr (std::is_same_v<R, float>) return qx_plugin_callbackrunfloatfunction(cb);
  else if constexpr (std::is_pointer_v<R>) return static_cast<R>(qx_plugin_callbackrunvoidfunction(cb));
  else return static_cast<R>(qx_plugin_callbackrunintfunction(cb));
}

template <class R, class... A>
R runwith(qx_tcallback* cb, A... a) {
  int32_t i = 0;
  (put(i++, a), ...);
  R r = runhook<R>(cb);
  i = 0;
  (get(i++, a), ...);
  return r;
}

// The dispatch rule: the hook when registered, else the back end.
template <class R, class... A>
struct plain {
  int32_t op;
  R (*fn)(A...);
  R operator()(A... a) const {
    if (qx_tcallback* cb = hook(op)) return runwith<R>(cb, a...);
    return fn(a...);
  }
};
template <class R, class... A>
plain<R, A...> dispatch(int32_t op, R (*fn)(A...)) { return {op, fn}; }

// Argument 0 is a name: converted into a local text before anything sees it.
template <class R, class... A>
struct namein {
  int32_t op;
  R (*fn)(const char*, A...);
  R operator()(const char* name, A... a) const {
    // Longer names are cut at the text size.
    char text[kTextSize];
    const size_t length = name ? strnlen(name, kTextSize - 1) : 0;
    if (length) std::memcpy(text, name, length);
    text[length] = 0;
    qx_driver_convertnametofilesystem(text);
    return plain<R, const char*, A...>{op, fn}(text, a...);
  }
};
template <class R, class... A>
namein<R, A...> dispatchin(int32_t op, R (*fn)(const char*, A...)) { return {op, fn}; }

// Argument 0 is an out name: converted back once it has been written.
template <class R, class... A>
struct nameout {
  int32_t op;
  R (*fn)(char*, A...);
  R operator()(char* name, A... a) const {
    R r = plain<R, char*, A...>{op, fn}(name, a...);
    if (name) qx_driver_convertnamefromfilesystem(name);
    return r;
  }
};
template <class R, class... A>
nameout<R, A...> dispatchout(int32_t op, R (*fn)(char*, A...)) { return {op, fn}; }

// Save records: "SAVE", the CRC of everything from offset 8, the unpacked
// and the packed size, then the payload packed with method 3.
constexpr int32_t kRecordHeader = 16;
constexpr int32_t kRecordMethod = 3;
// A record never unpacks to more than this; a larger claim is damage.
constexpr int32_t kRecordMaxSize = QX_LOWDRIVER_RECORDMAXSIZE;

// Record names become file names: 1 to 64 letters, digits, "_" or "-".
bool recordname(const char* name) {
  if (!name) return false;
  size_t n = std::strlen(name);
  if (n < 1 || n > 64) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  }
  return true;
}

void refusename(const char* operation, const char* name) {
  char text[kTextSize];
  std::snprintf(text, sizeof text, "%s() error: invalid record name:", operation);
  qx_winbox_printconsol(text);
  qx_winbox_printconsol(name ? name : "");
}

// The console lines of a record file the back end could not write: which
// file and why (the system's reason), counted among the command's errors.
void saynotwritten(const char* operation, const char* name, int error) {
  char text[kTextSize];
  std::snprintf(text, sizeof text, "%s() error: file not written:", operation);
  qx_winbox_printerrorconsol(text);
  const char* why = qx_driver_filereplaceproblem(error);
  std::snprintf(text, sizeof text, "%s/morvatin_%s.sav: %s", qx_lowdriver_savefolder(), name,
                why ? why : "it could not be written");
  qx_winbox_printerrorconsol(text);
  qx_keshook_adderror();
}

// The save folder's lock around a write of the back end's record files, so
// that nothing writes over the records of a game running on the same
// folder: the lock this program holds already (a running game holds it for
// its whole run) or one taken for this write alone. A folder another copy
// holds, or whose lock cannot be taken where records can be written, is
// refused with a console line; a folder that cannot be written at all
// holds no records to protect, and the write itself fails there.
class recordwrite {
 public:
  explicit recordwrite(const char* operation) {
    if (qx_lowdriver_holdssavefolder()) return;
    const int32_t lock = qx_lowdriver_locksavefolder();
    taken_ = lock == 1;
    if (lock == 1 || lock == -1) return;
    refused_ = true;
    char text[kTextSize];
    const char* folder = qx_lowdriver_savefolder();
    if (lock == 0)
      std::snprintf(text, sizeof text, "%s() error: the save folder %s is in use by another copy of the program",
                    operation, folder);
    else
      std::snprintf(text, sizeof text, "%s() error: the lock of the save folder cannot be taken: %s/morvatin.lock is %s",
                    operation, folder, qx_lowdriver_savelockproblem());
    qx_winbox_printerrorconsol(text);
    qx_keshook_adderror();
  }
  ~recordwrite() {
    if (taken_) qx_lowdriver_unlocksavefolder();
  }
  recordwrite(const recordwrite&) = delete;
  recordwrite& operator=(const recordwrite&) = delete;
  bool refused() const { return refused_; }

 private:
  bool taken_ = false;
  bool refused_ = false;
};

void appendint(char* text, int32_t v) {
  size_t n = std::strlen(text);
  std::snprintf(text + n, kTextSize - n, "%d", v);
}

void append(char* text, const char* s) {
  size_t n = std::strlen(text);
  std::snprintf(text + n, kTextSize - n, "%s", s ? s : "");
}

}  // namespace

// ---- Generated fronts ----

#define QX_DRIVER_FRONT_PLAIN(ret, name, params, args) \
  ret qx_driver_##name params { return dispatch(OP_##name, low()->name) args; }
#define QX_DRIVER_FRONT_NAMEIN(ret, name, params, args) \
  ret qx_driver_##name params { return dispatchin(OP_##name, low()->name) args; }
#define QX_DRIVER_FRONT_NAMEOUT(ret, name, params, args) \
  ret qx_driver_##name params { return dispatchout(OP_##name, low()->name) args; }
#define QX_DRIVER_FRONT_CUSTOM(ret, name, params, args)
#define QX_DRIVER_FRONT_SLOT(ret, name, params, args)
#define QX_DRIVER_FRONT_FRONT(ret, name, params, args)
#define QX_DRIVER_FRONT(ret, name, params, args, form, ...) QX_DRIVER_FRONT_##form(ret, name, params, args)
QX_DRIVER_OPS(QX_DRIVER_FRONT)

// ---- Replacing a file whole ----

namespace {

// A name in the file-system form, in a local text.
struct filesystemname {
  char text[kTextSize] = {};
  explicit filesystemname(const char* name) {
    if (name) std::strncpy(text, name, kTextSize - 1);
    qx_driver_convertnametofilesystem(text);
  }
};

}  // namespace

void* qx_driver_filecreatetemporary(const char* target, char* temporary) {
  if (temporary) temporary[0] = 0;
  if (!target || !target[0] || !temporary) return nullptr;
  filesystemname name(target);
  return low()->filecreatetemporary(name.text, temporary);
}

int32_t qx_driver_filereplace(const char* temporary, const char* target) {
  if (!temporary || !temporary[0] || !target || !target[0]) return -1;
  filesystemname name(target);
  return low()->filereplace(temporary, name.text);
}

int32_t qx_driver_fileownstream(const char* target) {
  if (!target || !target[0] || !low()->fileownstream) return 0;
  filesystemname name(target);
  return low()->fileownstream(name.text);
}

void* qx_driver_filecreatenew(const char* target, char* temporary) {
  if (temporary) temporary[0] = 0;
  if (!target || !target[0] || !temporary || !low()->filecreatenew) return nullptr;
  filesystemname name(target);
  return low()->filecreatenew(name.text, temporary);
}

int32_t qx_driver_fileputnew(const char* temporary, const char* target) {
  if (!temporary || !temporary[0] || !target || !target[0] || !low()->fileputnew) return -1;
  filesystemname name(target);
  return low()->fileputnew(temporary, name.text);
}

int32_t qx_driver_fileappend(const char* name, const void* data, int32_t count) {
  if (!name || !name[0] || !data || count < 0 || !low()->fileappend) return -1;
  filesystemname converted(name);
  return low()->fileappend(converted.text, data, count);
}

int32_t qx_driver_describecode(const void* code, char* text, int32_t size) {
  if (!text || size <= 0) return -1;
  text[0] = 0;
  if (!code || !low()->describecode || low()->describecode(code, text, size) != 0) {
    text[0] = 0;
    return -1;
  }
  return 0;
}

int32_t qx_driver_networkwritebatch(qx_tdriverconnection* c, int32_t count, const qx_tnetmessage* messages) {
  if (hook(OP_networkwrite)) return -1;
  return low()->networkwritebatch(c, count, messages);
}

void* qx_driver_backendmemalloc(uint32_t size) { return low()->memalloc(size); }

void qx_driver_backendmemdealloc(void* block) {
  if (block) low()->memdealloc(block);
}

void qx_driver_fatalexit() { std::exit(QX_LOWDRIVER_FATALSTATUS); }

int32_t qx_driver_runstatus() { return qx_keshook_getnberror() > 0 ? 1 : 0; }

// ---- What the back ends borrow of the engine ----

namespace {

// The host table the driver's start made, which its stop frees.
QX_LIVESET(hosttables, "qx_driver")

// The front's own operations as a table, for back ends whose operation is
// defined through another one; start and stop have other signatures here.
qx_tlowdriver fronttable() {
  qx_tlowdriver t{};
  t.version = QX_LOWDRIVER_VERSION;
  t.size = sizeof t;
  t.name = "front";
#define QX_DRIVER_FRONTSLOT_PLAIN(name) t.name = qx_driver_##name;
#define QX_DRIVER_FRONTSLOT_NAMEIN QX_DRIVER_FRONTSLOT_PLAIN
#define QX_DRIVER_FRONTSLOT_NAMEOUT QX_DRIVER_FRONTSLOT_PLAIN
#define QX_DRIVER_FRONTSLOT_CUSTOM QX_DRIVER_FRONTSLOT_PLAIN
#define QX_DRIVER_FRONTSLOT_SLOT(name)
#define QX_DRIVER_FRONTSLOT_FRONT(name)
#define QX_DRIVER_FRONTSLOT(ret, name, params, args, form, ...) QX_DRIVER_FRONTSLOT_##form(name)
  QX_DRIVER_OPS(QX_DRIVER_FRONTSLOT)
#undef QX_DRIVER_FRONTSLOT
  return t;
}

void printconsol(const char* text) { qx_winbox_printconsol(text); }
void* memalloc(uint32_t size, const char* file, int32_t line) { return qx_mem_tryclearalloc(size, file, line); }
void memdealloc(void* block, const char* file, int32_t line) { qx_mem_dealloc(block, file, line); }

// The back ends' records a script is handed (their connections).
QX_LIVESET(backendrecords, "qx_driver")
void* recordalloc(uint32_t size, const char* file, int32_t line) {
  void* record = memalloc(size, file, line);
  if (record && !backendrecords().add(record)) {
    qx_mem_dealloc(record, file, line);
    return nullptr;
  }
  return record;
}
void recordfree(void* record, const char* file, int32_t line) {
  backendrecords().remove(record);
  qx_mem_dealloc(record, file, line);
}
int32_t soundread(qx_tsound* sound, qx_tsounddata* data) { return F.soundreader ? F.soundreader(sound, data) : -1; }

const qx_tlowdriverservices& services() {
  static const qx_tlowdriver front = fronttable();
  static const qx_tlowdriverservices table = {
      QX_LOWDRIVER_SERVICESVERSION, sizeof(qx_tlowdriverservices), &front, printconsol, qx_winbox_directconsol,
      qx_sys_getdebugmode, memalloc, memdealloc, qx_dsp_getcrc, qx_driver_postevent, qx_driver_screenflush3d,
      soundread, qx_dsp_getcrccopy, qx_driverframe_displaylost, qx_driver_runstatus, recordalloc, recordfree,
  };
  return table;
}

}  // namespace

// ---- Fronts with their own rules ----

qx_tpluginhosttable* qx_driver_start(int32_t value, const char* commandline, uint32_t heapsize,
                                     qx_tdriverstartfunction startoverride, qx_tdriverallocfunction alloc,
                                     qx_tdriverfreefunction release, qx_tdriverreallocfunction reallocate,
                                     const qx_twindowparams* wp) {
  // The back ends see the engine (console, debug mode) from the first line
  // the heap may print on.
  qx_lowdriver_setservices(&services());
  F.backend = choose();
  qx_plugin_install();
  F.alloc = alloc;
  F.release = release;
  F.reallocate = reallocate;
  qx_lowmem_init(heapsize);
  qx_sys_setcommandline(commandline ? commandline : "");
  auto* table = static_cast<qx_tpluginhosttable*>(
      qx_mem_clearalloc(sizeof(qx_tpluginhosttable), kSource, __LINE__));
  // The stop frees it: no script's free may take it before. Unmarked (for
  // want of memory) it is still the program's table.
  hosttables().add(table);
  qx_plugin_fillhosttable(table);
  if (startoverride) {
    startoverride(value, wp);
  } else {
    low()->start(value, wp);
    qx_driverframe_start();
  }
  return table;
}

void qx_driver_setstopwait(int32_t milliseconds) { F.stopwait = milliseconds < 0 ? 0 : milliseconds; }

int32_t qx_driver_stop(void* hosttable, int32_t value) {
  // The engine's threads end first, each joined: the worker pool's (they
  // take the driver lock, read the plug-in hooks and their slots in the
  // heap) and the socket layer's loop (it reads its connection records in
  // the heap); the registry and the heap go below. A pool job that does not
  // end within the wait is said and left to run; everything the stop would
  // take down after it (the heap, the plug-in libraries, the process's
  // exit handlers) may be what the job runs on, so the process ends here,
  // what it wrote out, with the status of a run that said an error.
  if (qx_sys_threadend("qx_driver_stop", F.stopwait) > 0) {
    std::fflush(nullptr);
    std::_Exit(QX_LOWDRIVER_ERRORSTATUS);
  }
  qx_driver_networkuninstall();
  if (qx_tcallback* cb = hook(OP_stop)) {
    runwith<int32_t>(cb, value);
  } else {
    qx_driverframe_stop();
    low()->stop(value);
  }
  if (hosttable) {
    hosttables().remove(hosttable);
    qx_mem_dealloc(hosttable, kSource, __LINE__);
  }
  qx_plugin_uninstall();
  qx_mem_uninstall();
  int32_t count = qx_lowmem_getnumblock();
  int32_t id = qx_lowmem_getid(0);
  char file[kTextSize];
  file[0] = 0;
  qx_lowmem_getfile(file, 0);
  int32_t line = qx_lowmem_getline(0);
  qx_lowmem_reset();
  if (count > 0 && qx_sys_getdebugmode() != 0) {
    char text[kTextSize] = "Memory block still allocated found: ";
    appendint(text, count);
    append(text, " id:");
    appendint(text, id);
    append(text, " File:");
    append(text, file);
    append(text, " Line:");
    appendint(text, line);
    qx_driver_messagebox(text);
    return -1;
  }
  return 0;
}

int32_t qx_driver_scriptstop(void*, int32_t) {
  qx_lowmem_refusefromscript("qx_driver_stop", kSource, __LINE__);
  return -1;
}

qx_tpluginhosttable* qx_driver_scriptstart(int32_t, const char*, uint32_t, qx_tdriverstartfunction,
                                           qx_tdriverallocfunction, qx_tdriverfreefunction,
                                           qx_tdriverreallocfunction, const qx_twindowparams*) {
  qx_lowmem_refusefromscript("qx_driver_start", kSource, __LINE__);
  return nullptr;
}

int32_t qx_driver_scriptsetexternplugin(void*) {
  qx_lowmem_scriptrefuse("qx_driver_setexternplugin() error: refused while a script runs: the driver's stop "
                         "frees the value as the program's host table",
                         kSource, __LINE__);
  return 0;
}

// ---- System memory handed to scripts ----

namespace {

// The blocks of the system memory scripts were given and have not given
// back, by address, with the bytes asked for. Scripts may run on driver
// threads: the record has a lock of its own.
struct scriptmemory {
  std::mutex lock;
  std::map<uintptr_t, uint32_t> blocks;
};

scriptmemory& scriptblocks() {
  static scriptmemory m;
  return m;
}

void scriptnote(void* block, uint32_t size) {
  scriptmemory& m = scriptblocks();
  std::lock_guard<std::mutex> g(m.lock);
  m.blocks[reinterpret_cast<uintptr_t>(block)] = size;
}

bool scriptforget(void* block) {
  scriptmemory& m = scriptblocks();
  std::lock_guard<std::mutex> g(m.lock);
  return m.blocks.erase(reinterpret_cast<uintptr_t>(block)) != 0;
}

bool scriptowns(const void* block) {
  scriptmemory& m = scriptblocks();
  std::lock_guard<std::mutex> g(m.lock);
  return m.blocks.count(reinterpret_cast<uintptr_t>(block)) != 0;
}

// A block handed to a script: in the script address space, else given
// back at once (a memory hook's block outside it could never reach it).
void* scripthanded(void* block, uint32_t size) {
  if (!block) return nullptr;
  if (!qx_is32(block) || !qx_is32range(qx_to32(block), size)) {
    qx_driver_memdealloc(block);
    return nullptr;
  }
  // A fresh block is the script's whatever was marked there before.
  qx_owner_dropin(block, size);
  scriptnote(block, size);
  return block;
}

void scriptforeign(const char* operation, const void* block) {
  qx_lowmem_scriptrefuseat(operation, "not a block the driver gave a script", block, kSource, __LINE__);
}

// A script's block a record keeps a pointer into (a stepwise read's
// destination, a gadget's variable) stays until the record lets go:
// refused, true.
bool kept(const char* operation, const void* block) {
  const qx_towner owner = qx_owner_findin(block, qx_driver_getscriptextent(block));
  if (!owner.kind) return false;
  qx_lowmem_scriptrefuseowner(operation, owner, block, kSource, __LINE__);
  return true;
}

}  // namespace

void* qx_driver_scriptmemalloc(uint32_t size) { return scripthanded(qx_driver_memalloc(size), size); }

int32_t qx_driver_scriptmemdealloc(void* block) {
  if (block && !scriptowns(block)) {
    scriptforeign("qx_driver_memdealloc", block);
    return -1;
  }
  if (block && kept("qx_driver_memdealloc", block)) return -1;
  scriptforget(block);
  return qx_driver_memdealloc(block);
}

void* qx_driver_scriptmemrealloc(void* block, uint32_t size) {
  if (!block) return qx_driver_scriptmemalloc(size);
  if (!scriptowns(block)) {
    scriptforeign("qx_driver_memrealloc", block);
    return nullptr;
  }
  if (kept("qx_driver_memrealloc", block)) return nullptr;
  void* moved = qx_driver_memrealloc(block, size);
  // A failed reallocation keeps the block; size 0 has given it back.
  if (!moved && size) return nullptr;
  scriptforget(block);
  return scripthanded(moved, size);
}

uint32_t qx_driver_getscriptextent(const void* address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  scriptmemory& m = scriptblocks();
  std::lock_guard<std::mutex> g(m.lock);
  auto next = m.blocks.upper_bound(at);
  if (!address || next == m.blocks.begin()) return 0;
  const auto& [start, size] = *std::prev(next);
  return at - start < size ? static_cast<uint32_t>(size - (at - start)) : 0;
}

namespace {

// A script's buffer of count bytes the operation reads or writes: none,
// or bytes a script may read or have written (qx_lowmem.h).
bool scriptreads(const char* operation, const void* buffer, int32_t count) {
  return !buffer || count <= 0 ||
         qx_lowmem_scriptreadable(operation, buffer, static_cast<uint32_t>(count), kSource, __LINE__);
}

bool scriptwrites(const char* operation, void* buffer, int32_t count) {
  return !buffer || count <= 0 ||
         qx_lowmem_scriptwritable(operation, buffer, static_cast<uint32_t>(count), kSource, __LINE__);
}

}  // namespace

// The transform kernels follow the record's native pointers for count
// points of three floats: from a script the record lies whole in the
// script address space, the points it reads are there too and the points
// it writes lie in a block in use. morph reads destination and projected
// and writes source; the others read source (and the matrix when they
// rotate) and write destination (and projected when they project).
namespace {

int32_t scripttransform(const char* operation, qx_tdrivertransform* t, bool rotate, bool project, bool morph,
                        int32_t (*kernel)(qx_tdrivertransform*)) {
  if (t->count > 0) {
    const uint64_t bytes = uint64_t{12} * static_cast<uint32_t>(t->count);
    const int32_t n = bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
    float* const read[] = {morph ? t->destination : t->source, morph ? t->projected : nullptr};
    float* const written[] = {morph ? t->source : t->destination, !morph && project ? t->projected : nullptr};
    for (const float* r : read)
      if (!scriptreads(operation, r, n)) return 0;
    if (!morph && rotate && !scriptreads(operation, t->matrix, 9 * sizeof(float))) return 0;
    for (float* w : written)
      if (!scriptwrites(operation, w, n)) return 0;
  }
  return kernel(t);
}

}  // namespace

#define QX_DRIVER_SCRIPTTRANSFORMBODY(op, rotate, project, morph)                                     \
  int32_t qx_driver_script##op(qx_tdrivertransform* t) {                                              \
    return scripttransform("qx_driver_" #op, t, rotate, project, morph, qx_driver_##op);              \
  }
QX_DRIVER_SCRIPTTRANSFORMS(QX_DRIVER_SCRIPTTRANSFORMBODY)
#undef QX_DRIVER_SCRIPTTRANSFORMBODY

// ---- Handles handed to scripts ----

namespace {

// The files, libraries and threads the driver handed a script and it has
// not closed. The back end's own handles lie outside the script address
// space and never reach one; a plug-in's may.
enum handlekind { kFile, kLibrary, kThread };
const char* const kHandleNames[] = {"a file", "a library", "a thread"};

struct scripthandles {
  std::mutex lock;
  std::set<std::pair<int32_t, uintptr_t>> open;
};

scripthandles& handles() {
  static scripthandles h;
  return h;
}

// The handle the operation gave: kept when a script can hold it, else none
// (release closes what could never be named again).
template <class T>
T* handedhandle(handlekind kind, T* handle, int32_t (*release)(T*)) {
  if (!handle) return nullptr;
  if (!qx_is32(handle)) {
    release(handle);
    return nullptr;
  }
  scripthandles& h = handles();
  std::lock_guard<std::mutex> g(h.lock);
  h.open.insert({kind, reinterpret_cast<uintptr_t>(handle)});
  return handle;
}

// Whether a script may name the handle (none always may: the operations
// answer for it); refused otherwise. forget: the operation closes it.
bool scripthandle(const char* operation, handlekind kind, const void* handle, bool forget = false) {
  if (!handle) return true;
  {
    scripthandles& h = handles();
    std::lock_guard<std::mutex> g(h.lock);
    auto at = h.open.find({kind, reinterpret_cast<uintptr_t>(handle)});
    if (at != h.open.end()) {
      if (forget) h.open.erase(at);
      return true;
    }
  }
  char reason[80];
  std::snprintf(reason, sizeof reason, "not %s the driver gave a script", kHandleNames[kind]);
  qx_lowmem_scriptrefuseat(operation, reason, handle, kSource, __LINE__);
  return false;
}

bool handedtoscript(handlekind kind, const void* handle) {
  scripthandles& h = handles();
  std::lock_guard<std::mutex> g(h.lock);
  return h.open.count({kind, reinterpret_cast<uintptr_t>(handle)}) != 0;
}

}  // namespace

bool qx_driver_isscriptfile(const void* handle) { return handedtoscript(kFile, handle); }
bool qx_driver_isscriptlibrary(const void* handle) { return handedtoscript(kLibrary, handle); }
bool qx_driver_isscriptthread(const void* handle) { return handedtoscript(kThread, handle); }
bool qx_driver_isconnection(const void* connection) { return qx_lowdriver_networkisconnection(connection); }
uint32_t qx_driver_touchdoublebuffer(const qx_tkesvalues&) { return qx_sounddevice_streamhalf(); }

void* qx_driver_scriptfileopen(const char* name, int32_t mode, int32_t* size) {
  return handedhandle(kFile, qx_driver_fileopen(name, mode, size), qx_driver_fileclose);
}

int32_t qx_driver_scriptfileread(void* file, void* buffer, int32_t count) {
  if (!scripthandle("qx_driver_fileread", kFile, file)) return 0;
  return qx_driver_fileread(file, buffer, count);
}

int32_t qx_driver_scriptfilewrite(void* file, const void* buffer, int32_t count) {
  if (!scripthandle("qx_driver_filewrite", kFile, file)) return 0;
  return qx_driver_filewrite(file, buffer, count);
}

int32_t qx_driver_scriptfileseek(void* file, int32_t offset, int32_t origin) {
  if (!scripthandle("qx_driver_fileseek", kFile, file)) return -1;
  return qx_driver_fileseek(file, offset, origin);
}

int32_t qx_driver_scriptfiletell(void* file) {
  if (!scripthandle("qx_driver_filetell", kFile, file)) return -1;
  return qx_driver_filetell(file);
}

int32_t qx_driver_scriptfileclose(void* file) {
  if (!scripthandle("qx_driver_fileclose", kFile, file, true)) return -1;
  return qx_driver_fileclose(file);
}

void* qx_driver_scriptopenlibrary(const char* name) {
  return handedhandle(kLibrary, qx_driver_openlibrary(name), qx_driver_closelibrary);
}

void* qx_driver_scriptgetlibrary(void* library, const char* symbol) {
  if (!scripthandle("qx_driver_getlibrary", kLibrary, library)) return nullptr;
  return qx_driver_getlibrary(library, symbol);
}

int32_t qx_driver_scriptcloselibrary(void* library) {
  if (!scripthandle("qx_driver_closelibrary", kLibrary, library, true)) return 0;
  return qx_driver_closelibrary(library);
}

qx_tdriverthread* qx_driver_scriptthreadcreate(qx_tdriverthreadfunction f, int32_t number) {
  return handedhandle(kThread, qx_driver_threadcreate(f, number), qx_driver_threadclose);
}

int32_t qx_driver_scriptthreadclose(qx_tdriverthread* t) {
  if (!scripthandle("qx_driver_threadclose", kThread, t, true)) return -1;
  return qx_driver_threadclose(t);
}

int32_t qx_driver_scriptthreadpause(qx_tdriverthread* t) {
  if (!scripthandle("qx_driver_threadpause", kThread, t)) return -1;
  return qx_driver_threadpause(t);
}

int32_t qx_driver_scriptthreadresume(qx_tdriverthread* t) {
  if (!scripthandle("qx_driver_threadresume", kThread, t)) return -1;
  return qx_driver_threadresume(t);
}

int32_t qx_driver_scriptthreadgetstate(qx_tdriverthread* t) {
  if (!scripthandle("qx_driver_threadgetstate", kThread, t)) return 0;
  return qx_driver_threadgetstate(t);
}

int32_t qx_driver_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_DRIVER_GFUNCS);
  if (qx_tcallback* cb = hook(OP_ginstall)) return runwith<int32_t>(cb, c);
  return 0;
}

int32_t qx_driver_scriptnetworkinstall() {
  qx_driver_networkinstall();
  return 0;
}
int32_t qx_driver_scriptnetworkuninstall() {
  qx_driver_networkuninstall();
  return 0;
}
int32_t qx_driver_scriptnetworkdisconnect(qx_tdriverconnection* c) {
  qx_driver_networkdisconnect(c);
  return 0;
}

int32_t qx_driver_printerrorconsol(const char* text) {
  // A plug-in that takes the console lines takes these too.
  if (hook(OP_printconsol) || !low()->printerrorconsol) return qx_driver_printconsol(text);
  return low()->printerrorconsol(text);
}

int32_t qx_driver_messagebox(const char* text) {
  qx_driver_printconsol(text);
  return dispatch(OP_messagebox, low()->messagebox)(text);
}

// ---- Display, input and the frame timer: hook first, else the front's
// own work over the back end's slots (qx_driverframe.cpp) ----

int32_t qx_driver_screensetmode(int32_t mode) {
  if (qx_tcallback* cb = hook(OP_screensetmode)) return runwith<int32_t>(cb, mode);
  return qx_driverframe_screensetmode(mode);
}

int32_t qx_driver_screensetdefaultmode() {
  if (qx_tcallback* cb = hook(OP_screensetdefaultmode)) return runwith<int32_t>(cb);
  return qx_driverframe_screensetdefaultmode();
}

int32_t qx_driver_readinput() {
  if (qx_tcallback* cb = hook(OP_readinput)) return runwith<int32_t>(cb);
  return qx_driverframe_readinput();
}

int32_t qx_driver_screenflush2d() {
  if (qx_tcallback* cb = hook(OP_screenflush2d)) return runwith<int32_t>(cb);
  return qx_driverframe_screenflush(0);
}

int32_t qx_driver_screenflush3d() {
  if (qx_tcallback* cb = hook(OP_screenflush3d)) return runwith<int32_t>(cb);
  return qx_driverframe_screenflush(1);
}

int32_t qx_driver_inkey() {
  if (qx_tcallback* cb = hook(OP_inkey)) return runwith<int32_t>(cb);
  return qx_driverframe_inkey();
}

int32_t qx_driver_getnbtyped() { return hook(OP_inkey) ? -1 : qx_driverframe_getnbtyped(); }

int32_t qx_driver_installkeyboard() {
  if (qx_tcallback* cb = hook(OP_installkeyboard)) return runwith<int32_t>(cb);
  return qx_driverframe_installkeyboard();
}

int32_t qx_driver_uninstallkeyboard() {
  if (qx_tcallback* cb = hook(OP_uninstallkeyboard)) return runwith<int32_t>(cb);
  return qx_driverframe_uninstallkeyboard();
}

int32_t qx_driver_gettimer() {
  if (int32_t forced = qx_sys_getforcedtimer()) return forced;
  if (qx_tcallback* cb = hook(OP_gettimer)) return runwith<int32_t>(cb);
  return qx_driverframe_gettimer();
}

float qx_driver_getftimer() {
  if (float forced = qx_sys_getforcedftimer(); forced != 0.0f) return forced;
  if (qx_tcallback* cb = hook(OP_getftimer)) return runwith<float>(cb);
  return qx_driverframe_getftimer();
}

int32_t qx_driver_settimer() {
  if (qx_tcallback* cb = hook(OP_settimer)) return runwith<int32_t>(cb);
  return qx_driverframe_settimer();
}

int32_t qx_driver_resettimer() {
  if (qx_tcallback* cb = hook(OP_resettimer)) return runwith<int32_t>(cb);
  return qx_driverframe_resettimer();
}

void* qx_driver_memalloc(uint32_t size) {
  if (qx_tcallback* cb = hook(OP_memalloc)) return runwith<void*>(cb, size);
  if (F.alloc) return F.alloc(size);
  return low()->memalloc(size);
}

int32_t qx_driver_memdealloc(void* block) {
  if (qx_tcallback* cb = hook(OP_memdealloc)) return runwith<int32_t>(cb, block);
  if (F.release) {
    if (block) F.release(block);
    return 0;
  }
  return low()->memdealloc(block);
}

void* qx_driver_memrealloc(void* block, uint32_t size) {
  if (qx_tcallback* cb = hook(OP_memrealloc)) return runwith<void*>(cb, block, size);
  if (F.reallocate) return F.reallocate(block, size);
  return low()->memrealloc(block, size);
}

int32_t qx_driver_memorycardsave(const char* name, const void* data, int32_t size) {
  if (!recordname(name)) {
    refusename("qx_driver_memorycardsave", name);
    return 0;
  }
  if (!data || size <= 0) return 0;
  auto* work = static_cast<uint8_t*>(
      qx_mem_alloc(static_cast<uint32_t>(qx_crunch_getsize(size)) + kRecordHeader, kSource, __LINE__));
  if (!work) return 0;
  int32_t packed = size;
  if (qx_crunch_pack(data, nullptr, work + kRecordHeader, 0, &packed, kRecordMethod) != 0) {
    qx_mem_dealloc(work, kSource, __LINE__);
    return 0;
  }
  std::memcpy(work, "SAVE", 4);
  qx_wr32(work + 8, static_cast<uint32_t>(size));
  qx_sys_invertdata(work + 8, 4);
  qx_wr32(work + 12, static_cast<uint32_t>(packed));
  qx_wr32(work + 4, qx_dsp_getcrc(work + 8, packed + 8));
  qx_sys_invertdata(work + 4, 4);
  int32_t result = 0;
  if (hook(OP_memorycardsave)) {
    // Records a plug-in takes are not files of the back end.
    result = dispatch(OP_memorycardsave, low()->memorycardsave)(name, work, packed + kRecordHeader);
  } else {
    recordwrite lock("qx_driver_memorycardsave");
    if (!lock.refused()) {
      errno = 0;
      result = low()->memorycardsave(name, work, packed + kRecordHeader);
      if (result != 1) saynotwritten("qx_driver_memorycardsave", name, errno);
    }
  }
  qx_mem_dealloc(work, kSource, __LINE__);
  return result;
}

// 1 loaded (the caller frees *data with qx_mem_dealloc), 0 not a save
// record, -1 nothing to read, -2 damaged. A payload of any packed size is
// taken when sizes and checksum hold and it unpacks to the stated size.
// A stated size that the payload could not give even at the compressor's
// highest ratio is damage found before anything is allocated, and the
// block for the bytes is asked for softly: a record never ends the program.
int32_t qx_driver_memorycardload(const char* name, void** data, int32_t* size) {
  if (data) *data = nullptr;
  if (size) *size = 0;
  if (!recordname(name)) {
    refusename("qx_driver_memorycardload", name);
    return -1;
  }
  void* block = nullptr;
  int32_t length = 0;
  int32_t result = dispatch(OP_memorycardload, low()->memorycardload)(name, &block, &length);
  auto* record = static_cast<uint8_t*>(block);
  auto fail = [&](int32_t r) {
    if (record) qx_mem_dealloc(record, kSource, __LINE__);
    return r;
  };
  if (result != 1 || !record || length <= kRecordHeader) return fail(-1);
  if (std::memcmp(record, "SAVE", 4) != 0) return fail(0);
  qx_sys_invertdata(record + 4, 4);
  qx_sys_invertdata(record + 8, 4);
  uint32_t crc = qx_rd32(record + 4);
  auto unpacked = static_cast<int32_t>(qx_rd32(record + 8));
  auto packed = static_cast<int32_t>(qx_rd32(record + 12));
  if (packed <= 0 || packed > length - kRecordHeader) return fail(-2);
  if (qx_dsp_getcrc(record + 8, packed + 8) != crc) return fail(-2);
  if (unpacked <= 0 || unpacked > kRecordMaxSize) return fail(-2);
  if (int64_t{unpacked} > int64_t{packed} * qx_crunch_maxexpansion) return fail(-2);
  auto* out = static_cast<uint8_t*>(qx_mem_tryalloc(static_cast<uint32_t>(unpacked), kSource, __LINE__));
  if (!out) return fail(-2);
  const uint8_t* src = record + kRecordHeader;
  uint8_t* dst = out;
  if (qx_crunch_unpack(&src, packed, &dst, unpacked, unpacked, kRecordMethod) != 0 || dst - out != unpacked) {
    qx_mem_dealloc(out, kSource, __LINE__);
    return fail(-2);
  }
  qx_mem_dealloc(record, kSource, __LINE__);
  if (data) *data = out;
  else qx_mem_dealloc(out, kSource, __LINE__);
  if (size) *size = unpacked;
  return 1;
}

void qx_driver_setsoundreader(qx_tdriversoundreader reader) { F.soundreader = reader; }

int32_t qx_driver_getnbop() { return OP_COUNT; }

const char* qx_driver_getopname(int32_t i) { return i >= 0 && i < OP_COUNT ? kOpNames[i] : nullptr; }

const char* qx_driver_getbackendname() { return low()->name; }

const qx_tlowdriver* qx_driver_getbackend() { return low(); }

const char* qx_driver_getsavefolder() { return qx_lowdriver_savefolder(); }

int32_t qx_driver_memorycardsetaside(const char* name, char* kept) {
  if (kept) kept[0] = 0;
  if (!recordname(name)) {
    refusename("qx_driver_memorycardsetaside", name);
    return 0;
  }
  // Records a plug-in hands over are not files of the back end.
  if (hook(OP_memorycardload)) return 0;
  // Nothing to move makes neither the save folder nor its lock.
  if (!qx_lowdriver_recordisfile(name)) return 0;
  recordwrite lock("qx_driver_memorycardsetaside");
  if (lock.refused()) return -1;
  return qx_lowdriver_recordsetaside(name, kept);
}

int32_t qx_driver_locksavefolder() { return qx_lowdriver_locksavefolder(); }

const char* qx_driver_getsavelockproblem() { return qx_lowdriver_savelockproblem(); }

void qx_driver_unlocksavefolder() { qx_lowdriver_unlocksavefolder(); }

const char* qx_driver_getprogramfolder() { return qx_lowdriver_programfolder(); }
