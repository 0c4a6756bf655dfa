// The driver front: every operation goes to its hook when one is registered
// (arguments in parameter words, out-values read back, names converted) and
// to the headless back end otherwise; start and stop; files, directories and
// names on disk; libraries and processes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "qx_arena.h"
#include "qx_crunch.h"
#include "qx_driver.h"
#include "qx_driver.hpp"
#include "qx_dsp.h"
#include "qx_lowdriver.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_plugin.h"
#include "qx_sys.h"
#include "qx_systhread.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
#include "qx_test_python.h"

// Entry points of the sanitizers' run times, null when none is linked.
extern "C" void __asan_init() __attribute__((weak));
extern "C" void __tsan_init() __attribute__((weak));

namespace {

// A fresh folder for one test; the current directory is restored at the end.
struct tempdir {
  std::string path;
  std::string previous;
  tempdir() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    path = testing::TempDir() + "qx_driver_" + info->name() + "_" + std::to_string(getpid());
    std::string cmd = "rm -rf '" + path + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
    char cwd[4096];
    previous = getcwd(cwd, sizeof cwd) ? cwd : "/";
  }
  ~tempdir() {
    EXPECT_EQ(chdir(previous.c_str()), 0);
    std::string cmd = "rm -rf '" + path + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  void enter() const { ASSERT_EQ(chdir(path.c_str()), 0); }
};

void writefile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

std::string readfile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void (*markfn(int32_t (*f)()))() { return reinterpret_cast<void (*)()>(f); }
void (*markfn(float (*f)()))() { return reinterpret_cast<void (*)()>(f); }
void (*markfn(void* (*f)()))() { return reinterpret_cast<void (*)()>(f); }

std::string cb(const char* op) { return std::string("qx_driver_") + op + "cb"; }

// Every hook records that it ran and answers with a value no back end gives.
int32_t marksran = 0;
int32_t intmark() { ++marksran; return 0x5A5A; }
float floatmark() { ++marksran; return 12.25f; }
void* voidmark() { ++marksran; return reinterpret_cast<void*>(uintptr_t(0xABCDEF123)); }

template <class R>
void (*markfor())() {
  if constexpr (std::is_same_v<R, float>) return markfn(floatmark);
  else if constexpr (std::is_pointer_v<R>) return markfn(voidmark);
  else return markfn(intmark);
}

template <class R>
void expectmark(R r, const char* op) {
  if constexpr (std::is_same_v<R, float>) EXPECT_EQ(r, 12.25f) << op;
  else if constexpr (std::is_pointer_v<R>) EXPECT_EQ((const void*)r, reinterpret_cast<void*>(uintptr_t(0xABCDEF123))) << op;
  else EXPECT_EQ(r, 0x5A5A) << op;
}

// Calls an operation with zero arguments through its registered hook.
template <class R, class... A>
void callhooked(R (*op)(A...), const char* name) {
  qx_plugin_install();
  qx_tcallback* e = qx_plugin_callbackinsert(cb(name).c_str(), markfor<R>());
  ASSERT_NE(e, nullptr);
  marksran = 0;
  expectmark(op(A{}...), name);
  EXPECT_EQ(marksran, 1) << name;
  qx_plugin_callbackdelete(e);
  qx_plugin_callbackfree();
}

}  // namespace

// The operation list, the hook names and the back-end table come from one
// source; every slot of the table in use is filled.
TEST(qx_driver, every_operation_has_a_hook_name_and_a_back_end_slot) {
  EXPECT_EQ(qx_driver_getnbop(), 144);
  EXPECT_EQ(QX_HOOK_COUNT, 185);
  for (int32_t i = 0; i < qx_driver_getnbop(); ++i)
    EXPECT_EQ(cb(qx_driver_getopname(i)), qx_plugin_gethookname(QX_HOOK_DRIVER + i));
  EXPECT_STREQ(qx_plugin_gethookname(0), "qx_winbox_systemcb");
  EXPECT_STREQ(qx_plugin_gethookname(QX_HOOK_DRIVER - 1), "qx_skin_setanimnamecb");
  EXPECT_EQ(qx_plugin_gethookname(QX_HOOK_COUNT), nullptr);

  EXPECT_STREQ(qx_lowdriver_select()->name, "headless");
  EXPECT_STREQ(qx_driver_getbackendname(), "headless");
  // Every back end of the list, not only the one in use, fills every slot.
  int32_t count = 0;
  const qx_tlowdriverentry* list = qx_lowdriver_getlist(&count);
  ASSERT_GE(count, 1);
  for (int32_t i = 0; i < count; ++i) {
    const qx_tlowdriver* t = list[i].table();
    SCOPED_TRACE(list[i].name);
    EXPECT_STREQ(t->name, list[i].name);
    EXPECT_EQ(t->version, QX_LOWDRIVER_VERSION);
    EXPECT_EQ(t->size, sizeof(qx_tlowdriver));
    int32_t slots = 0;
#define QX_TEST_SLOT_PLAIN(name) EXPECT_NE(t->name, nullptr) << #name; ++slots;
#define QX_TEST_SLOT_NAMEIN QX_TEST_SLOT_PLAIN
#define QX_TEST_SLOT_NAMEOUT QX_TEST_SLOT_PLAIN
#define QX_TEST_SLOT_CUSTOM QX_TEST_SLOT_PLAIN
#define QX_TEST_SLOT_SLOT QX_TEST_SLOT_PLAIN
#define QX_TEST_SLOT_FRONT(name)
#define QX_TEST_SLOT(ret, name, params, args, form, ...) QX_TEST_SLOT_##form(name)
    QX_DRIVER_OPS(QX_TEST_SLOT)
#undef QX_TEST_SLOT
    // The display, input and timer operations are the front's own.
    EXPECT_EQ(slots, 143 - 12);
    const void* extra[] = {
        reinterpret_cast<const void*>(t->filecreatetemporary), reinterpret_cast<const void*>(t->filereplace),
        reinterpret_cast<const void*>(t->fileownstream),
        reinterpret_cast<const void*>(t->filecreatenew),       reinterpret_cast<const void*>(t->fileputnew),
        reinterpret_cast<const void*>(t->displayopen),         reinterpret_cast<const void*>(t->displayclose),
        reinterpret_cast<const void*>(t->displayrestore),      reinterpret_cast<const void*>(t->displaymodes),
        reinterpret_cast<const void*>(t->displaysetmode),      reinterpret_cast<const void*>(t->displaypresent),
        reinterpret_cast<const void*>(t->pollevents),          reinterpret_cast<const void*>(t->getclock),
        reinterpret_cast<const void*>(t->describecode),
    };
    for (const void* slot : extra) EXPECT_NE(slot, nullptr);
  }
}

// The back ends reach the engine only through the services the front lends
// them: its own operations (hooks first), console lines and engine memory.
TEST(qx_driver, back_ends_borrow_the_front_through_the_service_table) {
  qx_driver_getbackendname();  // the front installs its services at first use
  const qx_tlowdriverservices* s = qx_lowdriver_services();
  ASSERT_NE(s->front, nullptr);
  EXPECT_EQ(s->front->fileopen, &qx_driver_fileopen);
  EXPECT_EQ(s->front->getfasttimer, &qx_driver_getfasttimer);
  EXPECT_EQ(s->postevent, &qx_driver_postevent);  // the one funnel of input
  EXPECT_EQ(s->screenflush3d, &qx_driver_screenflush3d);
  EXPECT_EQ(s->exitstatus, &qx_driver_runstatus);  // how the process ends of itself
  EXPECT_EQ(s->front->start, nullptr);  // other signature in the front
  void* block = s->memalloc(24, "sources/qx_test", 7);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(qx_is32(block));
  EXPECT_EQ(std::count(static_cast<char*>(block), static_cast<char*>(block) + 24, 0), 24);
  s->memdealloc(block, "sources/qx_test", 8);
  // A table of another shape is refused and the services stay.
  qx_tlowdriverservices other = *s;
  other.size -= 4;
  qx_lowdriver_setservices(&other);
  EXPECT_EQ(qx_lowdriver_services(), s);
}

// Each operation runs its hook (and only its hook) when one is registered.
TEST(qx_driver, every_hook_takes_its_operation_over) {
  int32_t walked = 0;
#define QX_TEST_HOOK_PLAIN(name) callhooked(qx_driver_##name, #name); ++walked;
#define QX_TEST_HOOK_NAMEIN QX_TEST_HOOK_PLAIN
#define QX_TEST_HOOK_NAMEOUT QX_TEST_HOOK_PLAIN
#define QX_TEST_HOOK_CUSTOM(name) QX_TEST_CUSTOM_##name(name)
#define QX_TEST_CUSTOM_messagebox QX_TEST_HOOK_PLAIN
#define QX_TEST_CUSTOM_memalloc QX_TEST_HOOK_PLAIN
#define QX_TEST_CUSTOM_memdealloc QX_TEST_HOOK_PLAIN
#define QX_TEST_CUSTOM_memrealloc QX_TEST_HOOK_PLAIN
// Save records refuse an empty name before any hook; their hooks are
// walked with real records below.
#define QX_TEST_CUSTOM_memorycardload(name)
#define QX_TEST_CUSTOM_memorycardsave(name)
#define QX_TEST_HOOK_SLOT(name)
#define QX_TEST_HOOK_FRONT(name) callhooked(qx_driver_##name, #name); ++walked;
#define QX_TEST_HOOK(ret, name, params, args, form, ...) QX_TEST_HOOK_##form(name)
  QX_DRIVER_OPS(QX_TEST_HOOK)
#undef QX_TEST_HOOK
  EXPECT_EQ(walked, 144 - 2 - 2);
}

namespace {

// Records the parameter words a hook saw and writes the out-words.
int32_t Words[16];
float FWords[16];
void* PWords[16];
void snapshot() {
  for (int i = 0; i < 16; ++i) {
    Words[i] = qx_plugin_callbackgetintparameter(i);
    FWords[i] = qx_plugin_callbackgetfloatparameter(i);
    PWords[i] = qx_plugin_callbackgetvoidparameter(i);
  }
}
std::string Seen;
void* openhook() {
  snapshot();
  Seen = static_cast<const char*>(PWords[0]);
  qx_plugin_callbacksetintparameter(2, 321);
  return reinterpret_cast<void*>(uintptr_t(77));
}
int32_t datehook() {
  qx_plugin_callbacksetintparameter(0, 131597061);
  qx_plugin_callbacksetintparameter(1, 235342080);
  return 0;
}
int32_t readhook() {
  snapshot();
  qx_plugin_callbacksetintparameter(1, Words[1] / 2);
  qx_plugin_callbacksetintparameter(3, 9);
  return 1;
}
int32_t colhook() {
  snapshot();
  for (int i = 6; i < 12; ++i) qx_plugin_callbacksetfloatparameter(i, float(i) + 0.5f);
  return 1;
}
int32_t namehook() {
  std::strcpy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(0)), "Disk\\\\Folder\\file.txt");
  return 0;
}
void* reallochook() {
  snapshot();
  return nullptr;
}

}  // namespace

// Arguments land in their words by kind; out-values come back; names are
// converted on the way in and out.
TEST(qx_driver, hook_marshalling_of_words_out_values_and_names) {
  qx_plugin_install();
  qx_plugin_callbackinsert("qx_driver_fileopencb", markfn(openhook));
  int32_t size = -5;
  EXPECT_EQ(qx_driver_fileopen("some\\\\dir\\file.bin", 1, &size), reinterpret_cast<void*>(uintptr_t(77)));
  EXPECT_EQ(Seen, "some/dir/file.bin");
  EXPECT_EQ(Words[1], 1);
  EXPECT_EQ(Words[2], -5);  // the out-word carries the value in
  EXPECT_EQ(size, 321);

  qx_plugin_callbackinsert("qx_driver_getdatecb", markfn(datehook));
  int32_t date = 0, time = 0;
  qx_driver_getdate(&date, &time);
  EXPECT_EQ(date, 131597061);
  EXPECT_EQ(time, 235342080);

  qx_plugin_callbackinsert("qx_driver_networkreadcb", markfn(readhook));
  char buffer[4];
  int32_t n = 100, type = 0;
  auto* conn = reinterpret_cast<qx_tdriverconnection*>(uintptr_t(0x7FFF00001234));
  EXPECT_EQ(qx_driver_networkread(conn, &n, buffer, &type), 1);
  EXPECT_EQ(PWords[0], conn);  // pointers pass whole, above 4 GiB too
  EXPECT_EQ(PWords[2], buffer);
  EXPECT_EQ(n, 50);
  EXPECT_EQ(type, 9);

  qx_plugin_callbackinsert("qx_driver_render3dteststaticcol3dcylindercb", markfn(colhook));
  float p[3] = {1, 2, 3}, o[3] = {0, 0, 0};
  qx_driver_render3dteststaticcol3dcylinder(nullptr, 4, 0.25f, 0.5f, 0.75f, 1.0f, &p[0], &p[1], &p[2], &o[0], &o[1], &o[2]);
  EXPECT_EQ(Words[1], 4);
  EXPECT_EQ(FWords[2], 0.25f);
  EXPECT_EQ(FWords[5], 1.0f);
  EXPECT_EQ(FWords[6], 1.0f);
  EXPECT_EQ(FWords[8], 3.0f);
  EXPECT_EQ(p[0], 6.5f);
  EXPECT_EQ(p[2], 8.5f);
  EXPECT_EQ(o[0], 9.5f);
  EXPECT_EQ(o[2], 11.5f);

  qx_plugin_callbackinsert("qx_driver_getcurrentdirectorycb", markfn(namehook));
  char name[512];
  qx_driver_getcurrentdirectory(name);
  EXPECT_STREQ(name, "Disk/Folder/file.txt");

  qx_plugin_callbackinsert("qx_driver_memrealloccb", markfn(reallochook));
  int local;
  EXPECT_EQ(qx_driver_memrealloc(&local, 4096), nullptr);
  EXPECT_EQ(PWords[0], &local);
  EXPECT_EQ(Words[1], 4096);
  qx_plugin_callbackfree();
}

namespace {
std::vector<std::string> Log;
int32_t loghook() {
  Log.push_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  return 0;
}
int32_t readinputhook() {
  Log.push_back("readinput");
  return 0;
}
int32_t roothook() {
  Log.push_back("root");
  return 0;
}
int32_t messagehook() {
  Log.push_back(std::string("box ") + static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  return 2;
}
int32_t timerhook() { return 99; }
}  // namespace

// The exceptions of the dispatch rule.
TEST(qx_driver, dispatch_exceptions) {
  qx_plugin_install();
  Log.clear();
  // A readinput hook also runs at the end of every built-in present.
  qx_plugin_callbackinsert("qx_driver_readinputcb", markfn(readinputhook));
  qx_driver_screenflush2d();
  qx_driver_screenflush3d();
  EXPECT_EQ(Log, (std::vector<std::string>{"readinput", "readinput"}));

  // The message box prints through printconsol first, then runs its hook.
  Log.clear();
  qx_plugin_callbackinsert("qx_driver_printconsolcb", markfn(loghook));
  qx_plugin_callbackinsert("qx_driver_messageboxcb", markfn(messagehook));
  EXPECT_EQ(qx_driver_messagebox("careful"), 2);
  EXPECT_EQ(Log, (std::vector<std::string>{"careful", "box careful"}));

  // The parent-directory change ignores the root-directory hook.
  tempdir dir;
  dir.enter();
  ASSERT_EQ(mkdir("child", 0755), 0);
  ASSERT_EQ(chdir("child"), 0);
  Log.clear();
  qx_plugin_callbackinsert("qx_driver_setrootdirectorycb", markfn(roothook));
  EXPECT_NE(qx_driver_setparentdirectory(), 0);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), dir.path);
  EXPECT_TRUE(Log.empty());

  // The forced frame time wins over a timer hook; without it the hook answers.
  const float ownftimer = qx_driver_getftimer();  // whatever earlier runs left the frame timer at
  qx_plugin_callbackinsert("qx_driver_gettimercb", markfn(timerhook));
  EXPECT_EQ(qx_driver_gettimer(), 99);
  qx_sys_forcetimer(16.75f);
  EXPECT_EQ(qx_driver_gettimer(), 16);
  EXPECT_EQ(qx_driver_getftimer(), 16.75f);
  qx_sys_forcetimer(0.0f);
  EXPECT_EQ(qx_driver_gettimer(), 99);
  EXPECT_EQ(qx_driver_getftimer(), ownftimer);
  qx_plugin_callbackfree();
}

// What the headless back end answers without hooks.
TEST(qx_driver, built_in_answers) {
  qx_plugin_install();
  EXPECT_EQ(qx_driver_memalloc(0), nullptr);
  EXPECT_EQ(qx_driver_memdealloc(nullptr), 0);
  EXPECT_EQ(qx_driver_getmachinetype(), 20);
  EXPECT_STREQ(qx_driver_getmachinename(), "x86_64_linux_headless");
  EXPECT_EQ(qx_driver_get3dhardware(), 0);
  EXPECT_EQ(qx_driver_getznearlimit(), 1.0f);
  EXPECT_EQ(qx_driver_getzfarlimit(), 8388607.0f);
  EXPECT_EQ(qx_driver_threadgetnbhandle(), 32);
  EXPECT_EQ(qx_driver_dspfill(nullptr, 0, 10), 0);
  EXPECT_EQ(qx_driver_issoundenabled(), 0);
  EXPECT_EQ(qx_driver_soundgetstate(0), -1);
  EXPECT_EQ(qx_driver_networkclientconnect("127.0.0.1,80,tcp"), nullptr);

  struct { float in, out; } roots[] = {{4.0f, 2.0f}, {2.0f, 1.5f}, {16.0f, 4.0f}};
  for (auto r : roots) EXPECT_EQ(qx_driver::fastsqrt(r.in), r.out) << r.in;
  EXPECT_EQ(qx_driver_sqrt(-1.0f), 0.0f);
  EXPECT_EQ(qx_driver_sqrt(std::nanf("")), 0.0f);
  EXPECT_EQ(qx_driver_sqrt(2.0f), static_cast<float>(std::sqrt(2.0)));

  std::time_t before = std::time(nullptr);
  int32_t date = 0, time = 0;
  qx_driver_getdate(&date, &time);
  std::time_t after = std::time(nullptr);
  bool matched = false;
  for (std::time_t t : {before, after}) {
    std::tm tm{};
    localtime_r(&t, &tm);
    matched |= date == ((tm.tm_year + 1900) << 16 | (tm.tm_mon + 1) << 8 | tm.tm_mday) &&
               time == (tm.tm_hour << 24 | tm.tm_min << 16 | tm.tm_sec << 8);
  }
  EXPECT_TRUE(matched) << date << " " << time;

  char serial[512];
  qx_driver_gethardwareserial(serial);
  EXPECT_GT(std::strlen(serial), 0u);
  EXPECT_EQ(std::strspn(serial, "0123456789"), std::strlen(serial));

  char name[512] = "stale";
  EXPECT_EQ(qx_driver_getexecutablefilename(name), 0);
  EXPECT_STREQ(name, "");
}

TEST(qx_driver, name_conversion) {
  struct { const char* in; const char* tofs; const char* fromfs; } cases[] = {
      {"a/b/c", "a/b/c", "a/b/c"},
      {"a\\b\\c", "a/b/c", "a/b/c"},
      {"a//b", "a/b", "a/b"},
      {"a\\/b", "a/b", "a/b"},
      {"a\\\\\\b/", "a/b/", "a/b/"},
      {"/x//y", "/x/y", "/x/y"},
      {"", "", ""},
      // Letters past ASCII: Latin-1 in the engine, UTF-8 on the system.
      {"caf\xE9\\\xFC", "caf\xC3\xA9/\xC3\xBC", "caf\xE9/\xFC"},
      {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xE9"},
      // Kept as the system wrote them: characters the set lacks (Cyrillic,
      // a control of 128 to 159), and a name whose bytes would read back
      // as UTF-8 ("\xC3\xA9" from "Ã©").
      {"\xD0\x9C\xD0\xB8\xD1\x80", "\xD0\x9C\xD0\xB8\xD1\x80", "\xD0\x9C\xD0\xB8\xD1\x80"},
      {"a\xC2\x85", "a\xC2\x85", "a\xC2\x85"},
      {"\xC3\x83\xC2\xA9", "\xC3\x83\xC2\xA9", "\xC3\x83\xC2\xA9"},
  };
  int32_t seed = 0;
  for (auto c : cases) {
    qx_test_fuzzseed("charset_names", "name" + std::to_string(seed++), qx_test_bytes(c.in));
    char t[512], f[512];
    std::strcpy(t, c.in);
    std::strcpy(f, c.in);
    qx_driver_convertnametofilesystem(t);
    qx_driver_convertnamefromfilesystem(f);
    EXPECT_STREQ(t, c.tofs) << c.in;
    EXPECT_STREQ(f, c.fromfs) << c.in;
  }
}

// Names past ASCII meet the disk in UTF-8 and come back in Latin-1: a file
// made by its Latin-1 name has the UTF-8 name, the listing gives the Latin-1
// name, which opens it again, and so does its UTF-8 name. A name the
// listing keeps as the system wrote it opens the file it names; a file an
// older program named in Latin-1 opens by that name. A name whose UTF-8
// form passes the text's room makes no file.
TEST(qx_driver, names_past_ascii_meet_the_system_in_utf8) {
  tempdir dir;
  dir.enter();
  int32_t size = 0;
  void* f = qx_driver_fileopen("salle \xE9lev\xE9" "e.bse", 0, &size);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(qx_driver_filewrite(f, "level", 5), 5);
  qx_driver_fileclose(f);
  EXPECT_EQ(readfile("salle \xC3\xA9lev\xC3\xA9" "e.bse"), "level") << "the UTF-8 name on disk";
  writefile("\xD0\x9C.txt", "cyrillic");
  writefile("\xC3\x83\xC2\xA9.txt", "a-tilde copyright");
  writefile("\xC3\xA9.txt", "e-acute");
  writefile("old\xE9.txt", "latin-1 on disk");
  std::vector<std::string> listed;
  char name[512];
  for (qx_driver_getfirstfile(name); name[0]; qx_driver_getnextfile(name)) listed.push_back(name);
  qx_driver_closegetfile();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"old\xE9.txt", "salle \xE9lev\xE9" "e.bse", "\xC3\x83\xC2\xA9.txt",
                                               "\xD0\x9C.txt", "\xE9.txt"}));
  // Each name listed opens its own file again.
  const std::string content[] = {"latin-1 on disk", "level", "a-tilde copyright", "cyrillic", "e-acute"};
  for (size_t i = 0; i < listed.size() && i < 5; ++i) {
    f = qx_driver_fileopen(listed[i].c_str(), 1, &size);
    ASSERT_NE(f, nullptr) << listed[i];
    std::string bytes(static_cast<size_t>(size), 0);
    EXPECT_EQ(qx_driver_fileread(f, bytes.data(), size), size);
    qx_driver_fileclose(f);
    EXPECT_EQ(bytes, content[i]) << listed[i];
  }
  f = qx_driver_fileopen("salle \xC3\xA9lev\xC3\xA9" "e.bse", 1, &size);
  EXPECT_NE(f, nullptr) << "a UTF-8 name (a script's, the command line's) names the same file";
  if (f) qx_driver_fileclose(f);
  EXPECT_NE(qx_driver_createdirectory("\xE9t\xE9"), 0);
  struct stat st;
  EXPECT_EQ(stat("\xC3\xA9t\xC3\xA9", &st), 0);
  // 300 letters fit the text; their UTF-8 does not: no file of a cut name.
  const std::string wide(300, '\xE9');
  EXPECT_EQ(qx_driver_fileopen(wide.c_str(), 0, &size), nullptr);
  size_t files = 0;
  for (qx_driver_getfirstfile(name); name[0]; qx_driver_getnextfile(name)) ++files;
  qx_driver_closegetfile();
  EXPECT_EQ(files, 5u);
}

// Open modes, sizes, reads and writes, seeks, delete; a "\"-separated name
// in any case finds the file.
TEST(qx_driver, files_through_the_driver) {
  tempdir dir;
  dir.enter();
  int32_t size = -1;
  EXPECT_EQ(qx_driver_fileopen("missing.bin", 1, &size), nullptr);
  EXPECT_EQ(size, -1);
  EXPECT_EQ(qx_driver_fileopen("any.bin", 2, &size), nullptr);

  void* f = qx_driver_fileopen("new.bin", 0, &size);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(qx_driver_filewrite(f, "hello world", 11), 11);
  EXPECT_EQ(qx_driver_fileseek(f, 6, 0), 0);
  char buf[16] = {};
  EXPECT_EQ(qx_driver_fileread(f, buf, 16), 5);
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(qx_driver_filetell(f), 11);
  EXPECT_EQ(qx_driver_fileseek(f, -5, 2), 0);
  EXPECT_EQ(qx_driver_filetell(f), 6);
  EXPECT_EQ(qx_driver_fileseek(f, 0, 3), -1);
  qx_driver_fileclose(f);

  // Mode 0 of an existing file keeps its bytes; mode 1 is read-only.
  f = qx_driver_fileopen("new.bin", 0, &size);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(size, 11);
  qx_driver_fileclose(f);
  f = qx_driver_fileopen("new.bin", 1, &size);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(qx_driver_filewrite(f, "x", 1), 0);
  qx_driver_fileclose(f);
  EXPECT_EQ(readfile("new.bin"), "hello world");

  // Reads and writes alternate without a seek between them: each one goes
  // on exactly where the other stopped, whether the transfer fits in the
  // stream's read-ahead or not.
  struct turnrow { int32_t at, before, write, after; };
  for (turnrow r : {turnrow{32443, 40, 764, 4210}, turnrow{100, 40, 764, 4210}, turnrow{7, 3000, 10, 40},
                    turnrow{0, 5, 9000, 9000}}) {
    std::string model(50000, 0);
    for (size_t i = 0; i < model.size(); ++i) model[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    writefile("turn.bin", model);
    f = qx_driver_fileopen("turn.bin", 0, &size);
    ASSERT_NE(f, nullptr);
    std::string got(static_cast<size_t>(std::max(r.before, r.after)), 0);
    ASSERT_EQ(qx_driver_fileseek(f, r.at, 0), 0);
    ASSERT_EQ(qx_driver_fileread(f, got.data(), r.before), r.before);
    EXPECT_EQ(got.substr(0, static_cast<size_t>(r.before)), model.substr(static_cast<size_t>(r.at), r.before));
    std::string patch(static_cast<size_t>(r.write), '#');
    ASSERT_EQ(qx_driver_filewrite(f, patch.data(), r.write), r.write);
    model.replace(static_cast<size_t>(r.at + r.before), patch.size(), patch);
    ASSERT_EQ(qx_driver_fileread(f, got.data(), r.after), r.after);
    int32_t next = r.at + r.before + r.write;
    EXPECT_EQ(got.substr(0, static_cast<size_t>(r.after)), model.substr(static_cast<size_t>(next), r.after)) << r.at;
    EXPECT_EQ(qx_driver_filetell(f), next + r.after);
    qx_driver_fileclose(f);
    EXPECT_EQ(readfile("turn.bin"), model) << r.at;
  }

  ASSERT_EQ(mkdir("Data", 0755), 0);
  ASSERT_EQ(mkdir("Data/Levels", 0755), 0);
  writefile("Data/Levels/Map.TXT", "12345");
  f = qx_driver_fileopen("data\\levels\\map.txt", 1, &size);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(size, 5);
  qx_driver_fileclose(f);
  // A new file in a folder found without regard to case lands in that folder.
  f = qx_driver_fileopen("DATA\\levels\\Fresh.bin", 0, &size);
  ASSERT_NE(f, nullptr);
  qx_driver_fileclose(f);
  struct stat st;
  EXPECT_EQ(stat("Data/Levels/Fresh.bin", &st), 0);

  EXPECT_EQ(qx_driver_filekill("data/levels/map.txt"), 1);
  EXPECT_EQ(qx_driver_filekill("data/levels/map.txt"), 0);
  EXPECT_NE(stat("Data/Levels/Map.TXT", &st), 0);
  EXPECT_EQ(qx_driver_fileopen("Data", 1, &size), nullptr);  // a directory is no file
}

// Listings come sorted; files and directories apart; hidden entries skipped;

// A name that leads to one of the process's own open descriptors is written
// into that descriptor where it stands, after what it holds, and never
// replaced; any other name is replaced. The question a writer that adds to
// its target asks first (is it one of our streams?) has the replacement's
// answer, name for name.
TEST(qx_driver, own_streams_are_written_into_and_told_alike) {
  tempdir dir;
  dir.enter();
  writefile("log.txt", "old log\n");
  const int log = open("log.txt", O_WRONLY | O_APPEND | O_CLOEXEC);
  const int readonly = open("log.txt", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(log, 0);
  ASSERT_GE(readonly, 0);
  const std::string n = std::to_string(log);
  ASSERT_EQ(symlink(("/dev/fd/" + n).c_str(), "linked"), 0);
  ASSERT_EQ(symlink("linked", "chained"), 0);
  ASSERT_EQ(mkdir("fd", 0755), 0);  // a folder of that name is no descriptor table
  writefile("fd/" + n, "plain\n");
  writefile("plain.txt", "plain\n");
  ASSERT_EQ(symlink("plain.txt", "tofile"), 0);
  struct stat st;
  ASSERT_EQ(stat("log.txt", &st), 0);
  const ino_t inode = st.st_ino;
  // (name, one of ours, the file that holds what a replacement wrote)
  struct row {
    std::string name;
    bool own;
    std::string file;
  };
  const row rows[] = {
      {"/dev/fd/" + n, true, "log.txt"},
      {"/proc/self/fd/" + n, true, "log.txt"},
      {"/proc/" + std::to_string(getpid()) + "/fd/" + n, true, "log.txt"},
      {"/proc/thread-self/fd/" + n, true, "log.txt"},
      {"linked", true, "log.txt"},
      {"chained", true, "log.txt"},
      {"fd/" + n, false, "fd/" + n},
      {"plain.txt", false, "plain.txt"},
      {"tofile", false, "plain.txt"},
  };
  std::string expected = "old log\n";
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(qx_driver_fileownstream(r.name.c_str()), r.own ? 1 : 0);
    char temporary[512];
    void* f = qx_driver_filecreatetemporary(r.name.c_str(), temporary);
    ASSERT_NE(f, nullptr);
    const std::string bytes = "new bytes for " + r.name + "\n";
    EXPECT_EQ(qx_driver_filewrite(f, bytes.data(), static_cast<int32_t>(bytes.size())),
              static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(qx_driver_fileclose(f), 0);
    ASSERT_EQ(qx_driver_filereplace(temporary, r.name.c_str()), 0) << std::strerror(errno);
    EXPECT_NE(access(temporary, F_OK), 0);
    if (r.own) expected += bytes;
    EXPECT_EQ(readfile(r.file), r.own ? expected : bytes);
    ASSERT_EQ(stat("log.txt", &st), 0);
    EXPECT_EQ(st.st_ino, inode);  // the log keeps its name
  }
  // A descriptor open for reading only is ours too: it cannot take bytes,
  // so nothing is made for it and the log stays.
  const std::string reading = "/dev/fd/" + std::to_string(readonly);
  EXPECT_EQ(qx_driver_fileownstream(reading.c_str()), 1);
  char temporary[512];
  errno = 0;
  EXPECT_EQ(qx_driver_filecreatetemporary(reading.c_str(), temporary), nullptr);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(readfile("log.txt"), expected);
  // Another process's descriptors and plain names are not ours.
  for (const char* name : {"/proc/1/fd/1", "/dev/null", "log.txt", "missing.txt", ""})
    EXPECT_EQ(qx_driver_fileownstream(name), 0) << name;
  close(log);
  close(readonly);
}
// an empty name is the end, again and again.
TEST(qx_driver, directory_listings_and_changes) {
  tempdir dir;
  dir.enter();
  for (const char* n : {"zeta.txt", "Alpha.bin", "beta", ".hidden"}) writefile(n, "x");
  for (const char* n : {"sub2", "Sub1", ".git"}) ASSERT_EQ(mkdir(n, 0755), 0);
  auto list = [](int32_t (*first)(char*), int32_t (*next)(char*)) {
    std::vector<std::string> out;
    char name[512];
    for (int32_t r = first(name); name[0]; r = next(name)) {
      EXPECT_EQ(r, 1);
      out.push_back(name);
    }
    EXPECT_EQ(next(name), 0);
    EXPECT_STREQ(name, "");
    return out;
  };
  EXPECT_EQ(list(qx_driver_getfirstfile, qx_driver_getnextfile),
            (std::vector<std::string>{"Alpha.bin", "beta", "zeta.txt"}));
  EXPECT_EQ(list(qx_driver_getfirstdirectory, qx_driver_getnextdirectory),
            (std::vector<std::string>{"Sub1", "sub2"}));
  qx_driver_closegetfile();
  qx_driver_closegetdirectory();

  char name[512];
  qx_driver_getcurrentdirectory(name);
  EXPECT_EQ(std::string(name), dir.path + "/");
  EXPECT_EQ(qx_driver_setcurrentdirectory("SUB1"), 0);
  qx_driver_getcurrentdirectory(name);
  EXPECT_EQ(std::string(name), dir.path + "/Sub1/");
  EXPECT_EQ(qx_driver_setcurrentdirectory("nowhere"), -1);
  EXPECT_NE(qx_driver_setparentdirectory(), 0);
  EXPECT_NE(qx_driver_createdirectory("made"), 0);
  EXPECT_EQ(qx_driver_createdirectory("made"), 0);
  EXPECT_NE(qx_driver_deletedirectory("MADE"), 0);
  EXPECT_EQ(qx_driver_deletedirectory("made"), 0);

  EXPECT_NE(qx_driver_setrootdirectory(), 0);
  qx_driver_getcurrentdirectory(name);
  EXPECT_STREQ(name, "/");

  // One volume: "/", then the end on every further call.
  qx_driver_getfirstvolume(name);
  EXPECT_STREQ(name, "/");
  for (int i = 0; i < 3; ++i) {
    qx_driver_getnextvolume(name);
    EXPECT_STREQ(name, "");
  }
  qx_driver_getcurrentvolume(name);
  EXPECT_STREQ(name, "/");
  EXPECT_EQ(qx_driver_setcurrentvolume("/"), 0);
  EXPECT_EQ(qx_driver_setcurrentvolume("C:"), -1);
}

TEST(qx_driver, transform_kernels) {
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float src[3] = {5, 0, 0}, dst[3], prj[3];
  qx_tdrivertransform t{src, dst, prj, identity, 1, 0, 0, 10, 320, 240, 1.0f, 0.01f, 0};
  qx_driver_rotatepts2d(&t);
  EXPECT_FLOAT_EQ(dst[2], 10.0f);
  EXPECT_FLOAT_EQ(prj[0], 370.0f);
  EXPECT_FLOAT_EQ(prj[1], 240.0f);
  EXPECT_FLOAT_EQ(prj[2], 10.0f);
  t.tz = -5;  // behind the near limit: projected with the limit, depth kept
  qx_driver_rotatepts2d(&t);
  EXPECT_FLOAT_EQ(prj[0], 820.0f);
  EXPECT_FLOAT_EQ(prj[2], -5.0f);

  const float turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // 90 degrees about z
  float p[3] = {1, 2, 3}, d[3] = {7, 7, 7};
  qx_tdrivertransform b{p, d, nullptr, turn, 1, 1, 1, 1, 0, 0, 1, 1, 0};
  qx_driver_rotateblendpts3d(&b);  // weight 0 keeps the destination
  EXPECT_EQ(d[0], 7.0f);
  b.weight = 1;
  qx_driver_rotateblendpts3d(&b);
  EXPECT_FLOAT_EQ(d[0], -1.0f);
  EXPECT_FLOAT_EQ(d[1], 2.0f);
  EXPECT_FLOAT_EQ(d[2], 4.0f);
  qx_driver_rotatenorm3d(&b);  // normals are not translated
  EXPECT_FLOAT_EQ(d[0], -2.0f);
  EXPECT_FLOAT_EQ(d[2], 3.0f);

  float out[3], a[3] = {0, 10, -4}, c[3] = {2, 20, 4};
  qx_tdrivertransform m{out, a, c, nullptr, 1, 0, 0, 0, 0, 0, 0, 0.5f, 0};
  qx_driver_morph3d(&m);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], 15.0f);
  EXPECT_EQ(out[2], 0.0f);
}

// Start in headless mode: host table, command line, program folder made
// current; stop gives the start-up directory back and reports leaks.
TEST(qx_driver, start_and_stop) {
  tempdir dir;
  dir.enter();
  qx_tpluginhosttable* host =
      qx_driver_start(-1, "game,-window", 1 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->library, nullptr);
  EXPECT_EQ(host->callbackinsert, qx_plugin_callbackinsert);
  EXPECT_EQ(host->callbackrunvoidfunction, qx_plugin_callbackrunvoidfunction);
  EXPECT_NE(host->getargumentint, nullptr);
  EXPECT_STREQ(qx_sys_getcommandline(), "game,-window");
  EXPECT_EQ(qx_driver_setexternplugin(host), host);
  EXPECT_EQ(qx_driver_getexternplugin(), host);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_STREQ(cwd, qx_driver_getprogramfolder());
  EXPECT_EQ(qx_driver_stop(qx_driver_getexternplugin(), 0), 0);
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), dir.path);
}

TEST(qx_driver, stop_reports_leaks_in_debug_mode) {
  struct { int32_t mode; int32_t result; bool message; } cases[] = {{1, -1, true}, {0, 0, false}};
  for (auto c : cases) {
    void* host = qx_driver_start(-1, "", 1 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
    qx_sys_setdebugmode(c.mode);
    void* a = qx_lowmem_alloc(24, "leaky.cpp", 12);
    void* b = qx_lowmem_alloc(40, "leaky.cpp", 13);
    ASSERT_TRUE(a && b);
    int32_t id = qx_lowmem_getid(0);
    int32_t line = qx_lowmem_getline(0);
    EXPECT_TRUE(line == 12 || line == 13);
    testing::internal::CaptureStderr();
    EXPECT_EQ(qx_driver_stop(host, 0), c.result);
    std::string err = testing::internal::GetCapturedStderr();
    std::string expected = "Memory block still allocated found: 2 id:" + std::to_string(id) +
                           " File:leaky.cpp Line:" + std::to_string(line);
    EXPECT_EQ(err.find(expected) != std::string::npos, c.message) << err;
  }
}

// Start-time memory hooks serve the memory operations until a plug-in does.
namespace {
int32_t Allocs = 0;
// Counting hooks over the arena, so that heap blocks keep 32-bit addresses.
void* startalloc(uint32_t size) { ++Allocs; return qx_arena_alloc(size); }
void startfree(void* p) { --Allocs; qx_arena_free(p); }
void* startrealloc(void* p, uint32_t size) {
  if (!p) ++Allocs;
  return qx_arena_realloc(p, size);
}
}  // namespace
TEST(qx_driver, start_time_memory_hooks) {
  qx_plugin_install();
  qx_driver_setexternplugin(
      qx_driver_start(-1, "", 1 << 16, nullptr, startalloc, startfree, startrealloc, nullptr));
  int32_t before = Allocs;
  void* p = qx_driver_memalloc(64);
  EXPECT_EQ(Allocs, before + 1);
  qx_driver_memdealloc(p);
  EXPECT_EQ(Allocs, before);
  qx_driver_stop(qx_driver_getexternplugin(), 0);
  // The next start without hooks hands system memory back to the arena.
  qx_driver_start(-1, "", 1 << 16, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_driver_stop(qx_driver_getexternplugin(), 0);
  EXPECT_EQ(Allocs, 0);
}

namespace {
// Hooks that hand out ordinary memory, outside the script address space;
// Outside counts their blocks still held.
int32_t Outside = 0;
void* outsidealloc(uint32_t size) {
  ++Outside;
  return std::malloc(size);
}
void outsidefree(void* p) {
  if (!p) return;
  if (qx_is32(p)) {  // a plug-in hook sees blocks from before it, too
    qx_arena_free(p);
    return;
  }
  --Outside;
  std::free(p);
}
void* outsiderealloc(void* p, uint32_t size) {
  if (!p) ++Outside;
  return std::realloc(p, size);
}
// The same as plug-in hooks: the arguments come in the parameter words.
void* plugalloc() { return outsidealloc(static_cast<uint32_t>(qx_plugin_callbackgetintparameter(0))); }
int32_t plugfree() {
  outsidefree(qx_plugin_callbackgetvoidparameter(0));
  return 0;
}
}  // namespace

// Memory hooks that hand out ordinary memory, given at start or as plug-in
// hooks: every block the heap would take from them as a heap (the first,
// and one grown later) is refused with a console line and taken from the
// arena instead, so every engine block keeps a 32-bit address.
TEST(qx_driver, memory_hooks_outside_the_script_space_are_refused) {
  void* probe = std::calloc(1, 64);
  ASSERT_FALSE(qx_is32(probe)) << "ordinary memory lies outside the script address space";
  std::free(probe);
  const std::string refused = "qx_lowmem error: system memory outside the script address space refused\n";
  for (bool plugin : {false, true}) {
    SCOPED_TRACE(plugin ? "plug-in hooks" : "start hooks");
    qx_sys_setdebugmode(1);  // console lines reach standard error
    testing::internal::CaptureStderr();
    qx_driver_setexternplugin(plugin ? qx_driver_start(-1, "", 1 << 16, nullptr, nullptr, nullptr, nullptr, nullptr)
                                     : qx_driver_start(-1, "", 1 << 16, nullptr, outsidealloc, outsidefree,
                                                       outsiderealloc, nullptr));
    if (plugin) {
      qx_plugin_callbackinsert("qx_driver_memalloccb", reinterpret_cast<void (*)()>(plugalloc));
      qx_plugin_callbackinsert("qx_driver_memdealloccb", reinterpret_cast<void (*)()>(plugfree));
    }
    void* small = qx_mem_alloc(100, "a/b.cpp", 1);
    void* large = qx_mem_alloc(1 << 18, "a/b.cpp", 2);  // more than the first heap: the heap grows
    ASSERT_TRUE(small && large);
    EXPECT_TRUE(qx_is32(small));
    EXPECT_TRUE(qx_is32range(qx_to32(large), 1 << 18));
    std::memset(large, 0x5A, 1 << 18);
    EXPECT_EQ(qx_lowmem_getnbheap(), 2);
    qx_mem_dealloc(large, "a/b.cpp", 3);  // the grown heap goes back
    EXPECT_EQ(qx_lowmem_getnbheap(), 1);
    qx_mem_dealloc(small, "a/b.cpp", 4);
    qx_driver_stop(qx_driver_getexternplugin(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    size_t count = 0;
    for (size_t at = err.find(refused); at != std::string::npos; at = err.find(refused, at + 1)) ++count;
    EXPECT_EQ(count, plugin ? 1u : 2u) << err;
    EXPECT_EQ(Outside, 0) << "every block the hooks gave went back to them";
    // A start without hooks puts the driver's own memory back.
    qx_driver_start(-1, "", 1 << 16, nullptr, nullptr, nullptr, nullptr, nullptr);
    qx_driver_stop(qx_driver_getexternplugin(), 0);
  }
  qx_sys_setdebugmode(0);
}

TEST(qx_driver, missing_thread_record_close_is_fatal) {
  int dummy = 0;
  qx_sys_setdebugmode(1);  // console lines reach standard error
  EXPECT_EXIT(qx_driver_threadclose(reinterpret_cast<qx_tdriverthread*>(&dummy)), testing::ExitedWithCode(255),
              "Fatal error detected in qx_lowdriver_threadclose\\(\\)!");
}

// ---- Libraries ----

namespace {
int32_t plugintimer() { return qx_driver_gettimer(); }
}  // namespace

// The test plug-in loads from a path relative to the program folder, gets its
// host table, takes the timer over, and goes in the order of the registry.
TEST(qx_driver, plug_in_libraries) {
  qx_plugin_install();
  Log.clear();
  qx_plugin_callbackinsert("qx_test_log", markfn(loghook));
  EXPECT_EQ(qx_driver_gettimer(), 30);

  void* first = qx_plugin_installlibrary("plugins/qx_testplugin.so");
  ASSERT_NE(first, nullptr) << "plug-in not found next to the test program";
  EXPECT_EQ(qx_driver_gettimer(), 4242);
  void* second = qx_plugin_installlibrary(qx_test_binarypath("plugins/qx_testplugin_second.so").c_str());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(qx_driver_gettimer(), 4343);
  qx_plugin_ginstall(nullptr);
  EXPECT_EQ(plugintimer(), 4343);

  // The leading-underscore fallback of the symbol lookup.
  auto under = reinterpret_cast<int32_t (*)()>(qx_driver_getlibrary(first, "qx_testplugin_underscored"));
  ASSERT_NE(under, nullptr);
  EXPECT_EQ(under(), 17);
  EXPECT_EQ(qx_driver_getlibrary(first, "qx_testplugin_nowhere"), nullptr);

  qx_plugin_uninstall();
  EXPECT_EQ(qx_driver_gettimer(), 30);
  // Installing the second runs the first's ginstall with no class; an
  // explicit ginstall goes last to first; uninstall first to last.
  EXPECT_EQ(Log, (std::vector<std::string>{"install first", "ginstall first", "install second",
                                           "ginstall second", "ginstall first", "uninstall first",
                                           "uninstall second"}));
}

TEST(qx_driver, plug_in_libraries_refused) {
  qx_plugin_install();
  EXPECT_EQ(qx_plugin_installlibrary("plugins/qx_testplugin_noginstall.so"), nullptr);
  EXPECT_EQ(qx_plugin_installlibrary("plugins/no_such_plugin.so"), nullptr);
  // A bare name is looked for in the program folder only, never the current
  // directory: a copy there is not loaded.
  tempdir dir;
  std::string copy = "cp " + qx_test_binarypath("plugins/qx_testplugin.so") + " '" + dir.path + "/'";
  ASSERT_EQ(std::system(copy.c_str()), 0);
  dir.enter();
  EXPECT_EQ(qx_driver_openlibrary("qx_testplugin.so"), nullptr);
  void* lib = qx_driver_openlibrary((dir.path + "/qx_testplugin.so").c_str());
  EXPECT_NE(lib, nullptr);
  EXPECT_EQ(qx_driver_closelibrary(lib), 1);
}

// ---- Processes ----

TEST(qx_driver, processes) {
  tempdir dir;
  dir.enter();
  // A script that records its argument count and first argument.
  writefile("args.sh", "#!/bin/sh\necho \"$#:$1\" > \"$(dirname \"$0\")/out.txt\"\nexit 255\n");
  ASSERT_EQ(chmod("args.sh", 0755), 0);
  struct { const char* program; const char* args; int32_t result; } cases[] = {
      {"/bin/true", "", 1}, {"/bin/false", "", 1}, {"/no/such/program", "", 0},
  };
  for (auto c : cases) EXPECT_EQ(qx_driver_run(c.program, c.args), c.result) << c.program;

  std::string script = dir.path + "/args.sh";
  EXPECT_EQ(qx_driver_run(script.c_str(), "a b; rm -rf x"), 0);  // exit code 255
  EXPECT_EQ(readfile("out.txt"), "1:a b; rm -rf x\n");
  EXPECT_EQ(qx_driver_run(script.c_str(), ""), 0);
  EXPECT_EQ(readfile("out.txt"), "0:\n");

  std::remove("out.txt");
  EXPECT_EQ(qx_driver_execute(script.c_str(), "detached"), 1);
  for (int i = 0; i < 500 && readfile("out.txt").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(readfile("out.txt"), "1:detached\n");
  EXPECT_EQ(qx_driver_execute("/no/such/program", ""), 0);
}

// ---- Threads ----

namespace {

std::atomic<qx_tdriverthread*> Handles[40];
std::atomic<int32_t> Ended[40];
std::atomic<int32_t> Stage[40];
std::atomic<int32_t> Work[40];
std::atomic<int32_t> StateAfterResume{-1};

qx_tdriverthread* awaithandle(int32_t n) {
  qx_tdriverthread* h;
  while (!(h = Handles[n].load())) qx_driver_threadswitch();
  return h;
}

// Marks thread n ended however it ends: its function returning, or the
// thread ending inside a pause (its frames unwind either way).
struct endmark {
  int32_t n;
  ~endmark() { Ended[n] = 1; }
};

// Waits (at most ten seconds) for thread n to end; false when it did not.
bool awaitend(int32_t n) {
  for (int i = 0; i < 10000 && !Ended[n].load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return Ended[n].load() == 1;
}

// Pauses until the thread is closed.
void sleeper(int32_t n) {
  endmark mark{n};
  qx_tdriverthread* h = awaithandle(n);
  while (qx_driver_threadpause(h) == 0) {
  }
}

// Announces its pause late, then records its state once resumed.
void latecomer(int32_t n) {
  endmark mark{n};
  qx_tdriverthread* h = awaithandle(n);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Stage[n] = 1;
  qx_driver_threadpause(h);
  StateAfterResume = qx_driver_threadgetstate(h);
  Stage[n] = 2;
  while (qx_driver_threadpause(h) == 0) {
  }
}

int32_t InlineArgument = -1;
std::thread::id InlineThread;
void inlinejob(int32_t n) {
  InlineArgument = n;
  InlineThread = std::this_thread::get_id();
}

qx_tdriverthread* spawnthread(qx_tdriverthreadfunction f, int32_t n) {
  Handles[n] = nullptr;
  Ended[n] = 0;
  Stage[n] = 0;
  Work[n] = 0;
  qx_tdriverthread* t = qx_driver_threadcreate(f, n);
  Handles[n] = t;
  return t;
}

// The documented shape of a driver thread's body: pause, then work, for ever.
[[noreturn]] void pausethenwork(qx_tdriverthread* h, int32_t n) {
  for (;;) {
    qx_driver_threadpause(h);
    ++Work[n];
  }
}

void looper(int32_t n) {
  endmark mark{n};
  pausethenwork(awaithandle(n), n);
}

// Busy until stage 1, then the same loop: closed while it runs.
void busy(int32_t n) {
  endmark mark{n};
  qx_tdriverthread* h = awaithandle(n);
  while (Stage[n].load() == 0) qx_driver_threadswitch();
  pausethenwork(h, n);
}

// Closes its own record, then pauses.
void selfcloser(int32_t n) {
  endmark mark{n};
  qx_tdriverthread* h = awaithandle(n);
  qx_driver_threadclose(h);
  pausethenwork(h, n);
}

// Returns at once.
void quitter(int32_t n) {
  endmark mark{n};
  awaithandle(n);
}

// Runs body; should it not return within the deadline (a close that waits
// for a thread that never ends), the test program ends with a failure
// instead of hanging.
template <class F>
void withdeadline(int seconds, F body) {
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < seconds * 100 && !done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done.load()) {
      std::fprintf(stderr, "deadline passed\n");
      std::_Exit(1);
    }
  });
  body();
  done = true;
  watchdog.join();
}

}  // namespace

TEST(qx_driver_threads, number_zero_runs_on_the_caller) {
  EXPECT_EQ(qx_driver_threadcreate(inlinejob, 0), nullptr);
  EXPECT_EQ(InlineArgument, 0);
  EXPECT_EQ(InlineThread, std::this_thread::get_id());
  EXPECT_EQ(qx_driver_threadgetstate(nullptr), 0);
}

// A thread the system refuses (here: no address space left for its stack)
// gives no record and no escaping exception; the child process that tries
// it reports the result through its exit code.
TEST(qx_driver, refused_thread_gives_no_record) {
  // The test code itself may be uninstrumented while the sanitizer's run
  // time is linked in: its entry points tell.
  if (&__asan_init || &__tsan_init) GTEST_SKIP() << "a sanitizer's own mappings ignore the address-space limit";
  void* warm = qx_driver_memalloc(64);  // the arena exists before the limit
  qx_driver_memdealloc(warm);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + 65536;
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    // Stacks of threads that ended earlier may be reused without new
    // address space, so threads that never end are made until one is refused.
    for (int32_t n = 1; n <= 32; ++n)
      if (!qx_driver_threadcreate([](int32_t) { for (;;) pause(); }, n)) _exit(0);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the refused thread ended the process";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// 32 records at most; a close frees the record's place at once.
TEST(qx_driver_threads, limit_of_32_and_close_frees_its_place) {
  for (int32_t n = 1; n <= 32; ++n) {
    ASSERT_NE(spawnthread(sleeper, n), nullptr) << n;
    EXPECT_EQ(qx_is32(Handles[n].load()), 1);  // a script cell can hold it
  }
  EXPECT_EQ(spawnthread(sleeper, 33), nullptr);
  EXPECT_EQ(qx_driver_threadclose(Handles[1]), 0);
  ASSERT_NE(spawnthread(sleeper, 33), nullptr);
  for (int32_t n = 2; n <= 33; ++n) qx_driver_threadclose(Handles[n]);
  for (int32_t n = 1; n <= 33; ++n) EXPECT_TRUE(awaitend(n)) << n;
}

// A close marks the record closing and wakes the thread, which ends at the
// pause it is in or reaches next, never working again; the record goes with
// the last of the two to let go of it. A paused thread has ended when its
// close returns (it is joined); a running one is not waited for.
TEST(qx_driver_threads, close_returns_and_the_thread_ends_at_its_pause) {
  struct {
    const char* what;
    qx_tdriverthreadfunction f;
  } rows[] = {
      {"paused after one round of work", looper},
      {"busy when closed", busy},
      {"closing itself", selfcloser},
      {"returned before the close", quitter},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    qx_tdriverthread* t = spawnthread(r.f, 1);
    ASSERT_NE(t, nullptr);
    if (r.f == looper) {
      EXPECT_EQ(qx_driver_threadresume(t), 0);
      while (Work[1].load() != 1 || qx_driver_threadgetstate(t) != 0) qx_driver_threadswitch();
    }
    if (r.f == quitter) {
      ASSERT_TRUE(awaitend(1));
    }
    if (r.f != selfcloser) withdeadline(10, [t] { EXPECT_EQ(qx_driver_threadclose(t), 0); });
    if (r.f == looper) {
      EXPECT_EQ(Ended[1].load(), 1) << "the paused thread ended before its close returned";
    }
    Stage[1] = 1;  // the busy thread goes on to its pause
    EXPECT_TRUE(awaitend(1));
    int32_t work = Work[1].load();
    EXPECT_EQ(work, r.f == looper ? 1 : 0);
  }
  // Every record was given back: 32 can be open again.
  for (int32_t n = 1; n <= 32; ++n) ASSERT_NE(spawnthread(sleeper, n), nullptr) << n;
  for (int32_t n = 1; n <= 32; ++n) qx_driver_threadclose(Handles[n]);
  for (int32_t n = 1; n <= 32; ++n) EXPECT_TRUE(awaitend(n)) << n;
}

// A resume issued before the pause waits for it; the thread then runs on
// with state 1, and reads 0 again once it pauses.
TEST(qx_driver_threads, resume_waits_for_the_pause) {
  qx_tdriverthread* t = spawnthread(latecomer, 1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(qx_driver_threadresume(t), 0);
  EXPECT_GE(Stage[1].load(), 1);
  while (Stage[1] != 2) qx_driver_threadswitch();
  EXPECT_EQ(StateAfterResume, 1);
  while (qx_driver_threadgetstate(t) != 0) qx_driver_threadswitch();
  qx_driver_threadclose(t);
}

// The stop ends the engine's threads before the plug-in registry and the
// heap go: the worker pool (its workers read hooks and their slots in the
// heap) with a job still running, and the socket layer's loop. Both are
// joined, which the tests' listener checks when the test ends.
namespace {
std::atomic<int32_t> StopJobs{0};
void stopjob(int32_t) {
  for (int32_t i = 0; i < 200; ++i) {
    qx_driver_threadlock();
    qx_driver_threadunlock();
  }
  ++StopJobs;
}
int32_t stoptimer() { return 7; }
}  // namespace
TEST(qx_driver_threads, stop_ends_the_pool_and_the_socket_layer_first) {
  void* host = qx_driver_start(-1, "", 1 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_sys_setdebugmode(0);
  qx_plugin_callbackinsert("qx_driver_gettimercb", reinterpret_cast<void (*)()>(stoptimer));
  qx_sys_threadinit(4);
  ASSERT_EQ(qx_driver_networkinstall(), 1);
  StopJobs = 0;
  for (int32_t i = 0; i < 3; ++i) qx_sys_threadautocreate(stopjob, 0);
  EXPECT_EQ(qx_driver_stop(host, 0), 0);
  EXPECT_EQ(qx_sys_threadgetnbhandle(), 0);
  EXPECT_EQ(qx_driver_networkisenabled(), 0);
  EXPECT_EQ(StopJobs, 3);
}

// A job still running when the stop begins and ending within its wait is
// waited for: it finishes, nothing is said, the stop goes on to its end.
namespace {
std::atomic<bool> HeldRelease{false};
std::atomic<int32_t> HeldStarted{0}, HeldDone{0};
void heldjob(int32_t) {
  ++HeldStarted;
  while (!HeldRelease) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ++HeldDone;
}
}  // namespace
TEST(qx_driver_threads, stop_waits_for_a_job_that_ends_within_its_wait) {
  void* host = qx_driver_start(-1, "", 1 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_sys_setdebugmode(1);  // console lines reach standard error
  qx_sys_threadinit(3);
  HeldRelease = false;
  HeldStarted = HeldDone = 0;
  qx_sys_threadcreate(1, heldjob, 0);
  qx_sys_threadcreate(2, heldjob, 0);
  while (HeldStarted != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Released once the stop has begun to wait, far inside the wait.
  std::thread releaser([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    HeldRelease = true;
  });
  testing::internal::CaptureStderr();
  const int32_t result = qx_driver_stop(host, 0);
  const std::string said = testing::internal::GetCapturedStderr();
  releaser.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(HeldDone, 2);
  EXPECT_EQ(qx_sys_threadgetnbhandle(), 0);
  EXPECT_EQ(said.find("did not end"), std::string::npos) << said;
}

// A pool job that does not end within the stop's wait, a plug-in's or the
// program's own: the stop says its slot and the code it runs, and ends the
// process at once with status 1 instead of waiting for it (the job keeps
// running for a minute).
namespace {
void stuckjob(int32_t) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
}  // namespace
TEST(qx_driver_threads, stop_names_a_job_that_does_not_end_and_ends_the_process) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string plugin = qx_test_binarypath("plugins/qx_testplugin_stuck.so");
  const struct {
    const char* what;
    bool fromplugin;
    std::string said;
  } rows[] = {
      {"a plug-in's job", true, "slot 2, qx_testplugin_stuckjob in .*/plugins/qx_testplugin_stuck\\.so"},
      {"the program's own job", false, "slot 2, .*/qx_[a-z]+_tests\\+0x[0-9a-f]+"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EXIT(
        {
          void* host = qx_driver_start(-1, "", 1 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
          qx_sys_setdebugmode(1);  // console lines reach standard error
          qx_tsysthreadjob job = stuckjob;
          if (row.fromplugin) {
            void* library = qx_driver_openlibrary(plugin.c_str());
            job = reinterpret_cast<qx_tsysthreadjob>(qx_driver_getlibrary(library, "qx_testplugin_stuckjob"));
          }
          qx_sys_threadinit(3);
          qx_sys_threadcreate(2, job, 0);
          qx_driver_setstopwait(50);
          qx_driver_stop(host, 0);
          std::exit(0);
        },
        testing::ExitedWithCode(1),
        "qx_driver_stop\\(\\) error: a pool job did not end within 50 ms and is left running: " + row.said);
  }
}

TEST(qx_driver_threads, lock_is_recursive_and_exclusive) {
  std::atomic<int32_t> inside{0};
  qx_driver_threadlock();
  qx_driver_threadlock();
  std::thread other([&] {
    qx_driver_threadlock();
    inside = 1;
    qx_driver_threadunlock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(inside, 0);
  qx_driver_threadunlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(inside, 0);
  qx_driver_threadunlock();
  other.join();
  EXPECT_EQ(inside, 1);
}

// ---- Save records ----

namespace {

// A save folder of its own under a fresh temporary home.
struct savehome : tempdir {
  std::string folder;
  savehome() {
    setenv("XDG_DATA_HOME", path.c_str(), 1);
    folder = qx_driver_getsavefolder();
    qx_plugin_install();
  }
  ~savehome() { unsetenv("XDG_DATA_HOME"); }
  std::string file(const char* name) const { return folder + "/morvatin_" + name + ".sav"; }
};

std::string randombytes(size_t n, uint32_t seed) {
  std::string s(n, 0);
  for (auto& c : s) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return s;
}

int32_t loadstring(const char* name, std::string* out) {
  void* data = reinterpret_cast<void*>(1);
  int32_t size = -1;
  int32_t r = qx_driver_memorycardload(name, &data, &size);
  if (r != 1) {
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
    return r;
  }
  out->assign(static_cast<const char*>(data), static_cast<size_t>(size));
  qx_mem_dealloc(data, __FILE__, __LINE__);
  return r;
}

}  // namespace

// Records round-trip through files whose layout an independent reader
// confirms: magic, zlib's CRC of everything after it, the two sizes.
TEST(qx_driver, save_records_round_trip) {
  savehome home;
  EXPECT_EQ(home.folder, home.path + "/qx_engine_tests");
  const std::string check =
      "import sys, struct, zlib\n"
      "d = open(sys.stdin.read().strip(), 'rb').read()\n"
      "magic, crc, size, packed = struct.unpack('<4sIII', d[:16])\n"
      "ok = magic == b'SAVE' and len(d) == 16 + packed and crc == zlib.crc32(d[8:], 0xFFFFFFFF) ^ 0xFFFFFFFF\n"
      "print(ok, size)\n";
  struct { const char* name; std::string bytes; } cases[] = {
      {"one", "x"},
      {"zerlan", randombytes(326, 7)},
      {"Text-1", std::string(100000, 'a') + "tail"},
      {"noise_9", randombytes(5000, 9)},
  };
  for (auto& c : cases) {
    EXPECT_EQ(qx_driver_memorycardsave(c.name, c.bytes.data(), static_cast<int32_t>(c.bytes.size())), 1) << c.name;
    bool ok = false;
    std::string out = qx_test_python(check, home.file(c.name), &ok);
    ASSERT_TRUE(ok) << out;
    EXPECT_EQ(out, "True " + std::to_string(c.bytes.size()) + "\n") << c.name;
    std::string saved = readfile(home.file(c.name));
    qx_test_fuzzseed("memorycard", c.name, std::vector<uint8_t>(saved.begin(), saved.end()));
    std::string back;
    EXPECT_EQ(loadstring(c.name, &back), 1) << c.name;
    EXPECT_EQ(back, c.bytes) << c.name;
  }
  // A one-byte record packs to a payload of 16 bytes or less and still loads.
  EXPECT_LE(readfile(home.file("one")).size(), 32u);
  EXPECT_EQ(qx_driver_memorycardsave("empty", "abc", 0), 0);
  EXPECT_EQ(qx_driver_memorycardsave("empty", nullptr, 5), 0);
  struct stat st;
  EXPECT_NE(stat(home.file("empty").c_str(), &st), 0);
}

TEST(qx_driver, save_records_refuse_damage) {
  savehome home;
  std::string bytes = randombytes(3000, 3);
  ASSERT_EQ(qx_driver_memorycardsave("rec", bytes.data(), 3000), 1);
  const std::string good = readfile(home.file("rec"));
  auto corrupt = [&](std::string contents) {
    writefile(home.file("rec"), contents);
    std::string out;
    return loadstring("rec", &out);
  };
  std::string s = good;
  s[0] = 'X';
  EXPECT_EQ(corrupt(s), 0);
  s = good;
  s[good.size() / 2] ^= 0x40;
  EXPECT_EQ(corrupt(s), -2);
  EXPECT_EQ(corrupt(good.substr(0, 40)), -2);
  EXPECT_EQ(corrupt(good.substr(0, 16)), -1);
  EXPECT_EQ(corrupt(""), -1);
  // Sizes that lie, with a checksum made to match: refused, not followed.
  s = good;
  qx_wr32(&s[8], 0x7FFFFFFF);
  qx_wr32(&s[4], qx_dsp_getcrc(&s[8], static_cast<int32_t>(s.size()) - 8));
  EXPECT_EQ(corrupt(s), -2);
  s = good;
  qx_wr32(&s[8], 4000);  // more than the stream holds
  qx_wr32(&s[4], qx_dsp_getcrc(&s[8], static_cast<int32_t>(s.size()) - 8));
  EXPECT_EQ(corrupt(s), -2);
  std::remove(home.file("rec").c_str());
  std::string out;
  EXPECT_EQ(loadstring("rec", &out), -1);
}

// Names become file names: only letters, digits, "_" and "-" pass.
TEST(qx_driver, save_record_names) {
  savehome home;
  const std::string long64(64, 'n'), long65(65, 'n');
  struct { const char* name; bool valid; } cases[] = {
      {"ok-name_1", true}, {long64.c_str(), true}, {"", false}, {long65.c_str(), false},
      {"../escape", false}, {"a/b", false}, {"a b", false}, {"dot.name", false},
  };
  for (auto c : cases) {
    EXPECT_EQ(qx_driver_memorycardsave(c.name, "data", 4), c.valid ? 1 : 0) << c.name;
    std::string out;
    EXPECT_EQ(loadstring(c.name, &out), c.valid ? 1 : -1) << c.name;
  }
  struct stat st;
  EXPECT_NE(stat((home.path + "/escape.sav").c_str(), &st), 0);
  EXPECT_NE(stat((home.path + "/morvatin_../escape.sav").c_str(), &st), 0);
}

// A failed write leaves the previous record whole.
namespace {
std::string HookRecord;
std::string HookName;
int32_t savehook() {
  HookName = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0));
  HookRecord.assign(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1)),
                    static_cast<size_t>(qx_plugin_callbackgetintparameter(2)));
  return 1;
}
int32_t loadhook() {
  void* block = qx_mem_alloc(static_cast<uint32_t>(HookRecord.size()), __FILE__, __LINE__);
  std::memcpy(block, HookRecord.data(), HookRecord.size());
  qx_plugin_callbacksetvoidparameter(1, block);
  qx_plugin_callbacksetintparameter(2, static_cast<int32_t>(HookRecord.size()));
  return 1;
}
}  // namespace

// Hooks see the finished record, never the raw bytes, and hand one back.
TEST(qx_driver, save_record_hooks) {
  savehome home;
  qx_plugin_callbackinsert("qx_driver_memorycardsavecb", markfn(savehook));
  qx_plugin_callbackinsert("qx_driver_memorycardloadcb", markfn(loadhook));
  std::string bytes = randombytes(700, 5);
  EXPECT_EQ(qx_driver_memorycardsave("hooked", bytes.data(), 700), 1);
  EXPECT_EQ(HookName, "hooked");
  ASSERT_GT(HookRecord.size(), 16u);
  EXPECT_EQ(HookRecord.substr(0, 4), "SAVE");
  EXPECT_EQ(qx_rd32(&HookRecord[8]), 700u);
  EXPECT_EQ(qx_rd32(&HookRecord[12]), HookRecord.size() - 16);
  EXPECT_EQ(qx_rd32(&HookRecord[4]), qx_dsp_getcrc(&HookRecord[8], static_cast<int32_t>(HookRecord.size()) - 8));
  struct stat st;
  EXPECT_NE(stat(home.file("hooked").c_str(), &st), 0);
  std::string out;
  EXPECT_EQ(loadstring("hooked", &out), 1);
  EXPECT_EQ(out, bytes);
  qx_plugin_callbackfree();
}

// ---- Record files that cannot be records, and the save folder's lock ----

namespace {

// A sparse file of the length: no disk blocks, however long.
void sparsefile(const std::string& path, off_t length) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  EXPECT_EQ(ftruncate(fd, length), 0);
  close(fd);
}

// A record with a good checksum whose header claims the unpacked size.
std::string HookClaim;
int32_t claimhook() {
  void* block = qx_mem_alloc(static_cast<uint32_t>(HookClaim.size()), __FILE__, __LINE__);
  std::memcpy(block, HookClaim.data(), HookClaim.size());
  qx_plugin_callbacksetvoidparameter(1, block);
  qx_plugin_callbacksetintparameter(2, static_cast<int32_t>(HookClaim.size()));
  // The next allocation fails: one made by the front for the claimed size
  // uses it up, so the test sees whether the front tried.
  qx_lowmem_setfailure(1, 0);
  return 1;
}

// An independent lock on the save folder's lock file, as another copy of
// the program takes it: 1 taken (the descriptor in *fd), 0 refused.
int32_t otherlock(const std::string& folder, int* fd) {
  *fd = open((folder + "/morvatin.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (*fd < 0) return -1;
  if (flock(*fd, LOCK_EX | LOCK_NB) == 0) return 1;
  close(*fd);
  *fd = -1;
  return 0;
}

}  // namespace

// A record file longer than its header and the most the largest record can
// pack to is refused before a block is asked for it: 700 MB on a sparse
// file would otherwise end the program in the heap's fatal report.
TEST(qx_driver, save_record_files_too_long_to_be_records_are_not_read) {
  savehome home;
  EXPECT_EQ(int64_t{QX_LOWDRIVER_RECORDMAXFILE}, 16 + int64_t{qx_crunch_getsize(QX_LOWDRIVER_RECORDMAXSIZE)});
  ASSERT_EQ(qx_driver_memorycardsave("big", "x", 1), 1);
  for (off_t length : {off_t{700} << 20, off_t{QX_LOWDRIVER_RECORDMAXFILE} + 1}) {
    SCOPED_TRACE(length);
    sparsefile(home.file("big"), length);
    std::string out;
    EXPECT_EQ(loadstring("big", &out), -1);
  }
}

// The stated size is checked against what the payload can give at the
// compressor's highest ratio before the block for it is asked for.
TEST(qx_driver, save_record_sizes_no_payload_can_give_are_refused_before_allocating) {
  savehome home;
  const int32_t packed = 2000;
  struct {
    int64_t unpacked;
    bool allocates;
  } cases[] = {{packed * qx_crunch_maxexpansion + 1, false}, {packed * qx_crunch_maxexpansion, true}};
  qx_plugin_callbackinsert("qx_driver_memorycardloadcb", markfn(claimhook));
  for (auto c : cases) {
    SCOPED_TRACE(c.unpacked);
    HookClaim = "SAVE" + std::string(12, '\0') + randombytes(packed, 11);
    qx_wr32(&HookClaim[8], static_cast<uint32_t>(c.unpacked));
    qx_wr32(&HookClaim[12], packed);
    qx_wr32(&HookClaim[4], qx_dsp_getcrc(&HookClaim[8], packed + 8));
    std::string out;
    EXPECT_EQ(loadstring("claim", &out), -2);
    void* probe = qx_mem_alloc(1 << 20, __FILE__, __LINE__);
    qx_lowmem_setfailure(0, 0);
    EXPECT_EQ(probe != nullptr, c.allocates) << "the failure set by the hook was used up by the front";
    qx_mem_dealloc(probe, __FILE__, __LINE__);
  }
  qx_plugin_callbackfree();
}

// A record file set aside keeps its bytes under a name no file had.
TEST(qx_driver, record_files_set_aside_never_replace_a_file) {
  savehome home;
  char kept[512] = "x";
  EXPECT_EQ(qx_driver_memorycardsetaside("rec", kept), 0) << "no file yet";
  EXPECT_STREQ(kept, "");
  ASSERT_EQ(mkdir(home.folder.c_str(), 0700), 0);
  const std::string file = home.file("rec");
  const std::string names[] = {file + ".damaged", file + ".damaged.1", file + ".damaged.2"};
  for (int32_t i = 0; i < 3; ++i) {
    writefile(file, "bytes " + std::to_string(i));
    ASSERT_EQ(qx_driver_memorycardsetaside("rec", kept), 1) << i;
    EXPECT_EQ(kept, names[i]);
    struct stat st;
    EXPECT_NE(stat(file.c_str(), &st), 0);
  }
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(readfile(names[i]), "bytes " + std::to_string(i));
  // A folder under the record's name is not a record file; bad names and
  // records a plug-in supplies have no file of ours.
  ASSERT_EQ(mkdir(file.c_str(), 0755), 0);
  EXPECT_EQ(qx_driver_memorycardsetaside("rec", kept), 0);
  EXPECT_EQ(qx_driver_memorycardsetaside("../rec", kept), 0);
  writefile(home.file("hooked"), "x");
  qx_plugin_callbackinsert("qx_driver_memorycardloadcb", markfn(loadhook));
  EXPECT_EQ(qx_driver_memorycardsetaside("hooked", kept), 0);
  qx_plugin_callbackfree();
  EXPECT_EQ(readfile(home.file("hooked")), "x");
}

// The lock belongs to the open lock file: a second open, in this process
// or another, is kept out while it is held, and gets it once let go.
TEST(qx_driver, save_folder_lock_keeps_a_second_holder_out) {
  savehome home;
  int other = -1;
  ASSERT_EQ(qx_driver_locksavefolder(), 1);
  EXPECT_EQ(qx_driver_locksavefolder(), 1) << "held already";
  EXPECT_EQ(otherlock(home.folder, &other), 0);
  qx_driver_unlocksavefolder();
  ASSERT_EQ(otherlock(home.folder, &other), 1);
  EXPECT_EQ(qx_driver_locksavefolder(), 0);
  close(other);
  EXPECT_EQ(qx_driver_locksavefolder(), 1);

  // Another save folder: that one is locked, the first let go.
  const std::string second = home.path + "/second";
  ASSERT_EQ(mkdir(second.c_str(), 0700), 0);
  setenv("XDG_DATA_HOME", second.c_str(), 1);
  EXPECT_EQ(qx_driver_locksavefolder(), 1);
  EXPECT_EQ(otherlock(qx_driver_getsavefolder(), &other), 0);
  ASSERT_EQ(otherlock(home.folder, &other), 1);
  close(other);
  qx_driver_unlocksavefolder();

  // No folder can be made where a file stands: no lock.
  writefile(second + "/blocked", "");
  setenv("XDG_DATA_HOME", (second + "/blocked").c_str(), 1);
  EXPECT_EQ(qx_driver_locksavefolder(), -1);
}

// Record writes take the save folder's lock: a folder another copy holds
// (a game running on it) is refused with a console line and nothing is
// written or moved; this program's own lock (the game's) is used and kept;
// with no holder the lock is taken for the write alone.
TEST(qx_driver, record_writes_are_refused_while_another_copy_holds_the_save_folder) {
  enum holder { nobody, thisprogram, another };
  struct write {
    const char* what;
    int32_t (*run)();
    int32_t refused;  // the result when refused
    const char* said;
  } writes[] = {
      {"save", [] { return qx_driver_memorycardsave("zerlan", "new bytes", 9); }, 0,
       "qx_driver_memorycardsave() error: the save folder "},
      {"set aside", [] {
         char kept[512];
         return qx_driver_memorycardsetaside("zerlan", kept);
       },
       -1, "qx_driver_memorycardsetaside() error: the save folder "},
  };
  for (const write& w : writes) {
    for (holder h : {nobody, thisprogram, another}) {
      SCOPED_TRACE(std::string(w.what) + " " + std::to_string(h));
      savehome home;
      ASSERT_EQ(qx_driver_memorycardsave("zerlan", "old bytes", 9), 1);
      const std::string file = home.file("zerlan");
      const std::string old = readfile(file);
      int other = -1;
      if (h == thisprogram) { ASSERT_EQ(qx_driver_locksavefolder(), 1); }
      if (h == another) { ASSERT_EQ(otherlock(home.folder, &other), 1); }
      int32_t result = 0;
      const std::vector<std::string> said = qx_test_printed([&] { result = w.run(); });
      if (h == another) {
        EXPECT_EQ(result, w.refused);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0], w.said + home.folder + " is in use by another copy of the program");
        EXPECT_EQ(readfile(file), old) << "untouched";
        close(other);
      } else {
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(said.empty()) << said[0];
        EXPECT_NE(readfile(file), old);
        // The lock stays with this program only when it held it before.
        EXPECT_EQ(otherlock(home.folder, &other), h == nobody ? 1 : 0);
        if (other >= 0) close(other);
      }
      qx_driver_unlocksavefolder();
    }
  }
}
