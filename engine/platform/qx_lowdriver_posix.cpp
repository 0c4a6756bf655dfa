// The posix back end: what any Unix system answers without a display, an
// input device or a sound card. Files are stdio streams, directories are
// listed sorted by name (so every listing repeats), threads are pthreads
// with auto-reset events made of a mutex, a condition and a flag, the
// driver lock is one recursive mutex, libraries are dlopen'ed with a full
// path, processes start through posix_spawn with an explicit argument
// vector, and system memory is the script arena below 4 GiB.
#include "qx_lowdriver.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <dlfcn.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "qx_arena.h"
#include "qx_charset.h"
#include "qx_lowdriver.h"
#include "qx_lowdriver_net.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

extern char** environ;

namespace {

constexpr char kSource[] = QX_SOURCE(qx_lowdriver_posix);
constexpr int32_t kTextSize = 512;
constexpr int32_t kMaxThreads = 32;

// Copies s into a 512-byte engine text, cut at 511 characters.
void settext(char* out, const std::string& s) {
  if (!out) return;
  size_t n = std::min(s.size(), size_t(kTextSize - 1));
  std::memcpy(out, s.data(), n);
  out[n] = 0;
}

// ---- Program path, folders ----

struct paths {
  std::once_flag once;
  std::string program;  // full path of the program file
  std::string folder;   // its folder, without a final "/"
  std::string name;     // its file name
};

paths& P() {
  static paths p;
  std::call_once(p.once, [] {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    p.program = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("zerlan");
    size_t slash = p.program.rfind('/');
    p.folder = slash == std::string::npos ? std::string(".") : p.program.substr(0, slash);
    if (p.folder.empty()) p.folder = "/";
    p.name = slash == std::string::npos ? p.program : p.program.substr(slash + 1);
  });
  return p;
}

// The save-record folder, read from the environment on every use:
// $XDG_DATA_HOME (or ~/.local/share) followed by the program's name.
std::string savefolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string base;
  if (xdg && xdg[0] == '/') base = xdg;
  else if (home && home[0] == '/') base = std::string(home) + "/.local/share";
  else base = "/tmp";
  return base + "/" + P().name;
}

// ---- Back-end state (cleared by start) ----

struct posixstate {
  void* externplugin;    // the value qx_driver_setexternplugin keeps
  std::string startdir;  // current directory before start made the program folder current
  bool started;
};

posixstate S;

// ---- System ----

void* px_getexternplugin() { return S.externplugin; }

void* px_setexternplugin(void* value) {
  S.externplugin = value;
  return value;
}

int32_t px_getmachinetype() { return 20; }

const char* px_getmachinename() { return "x86_64_linux_posix"; }

// The first network interface's address (interfaces in name order, loopback
// skipped) as six decimal numbers, then the host name's character codes.
int32_t px_gethardwareserial(char* text) {
  if (!text) return -1;
  std::string out;
  std::vector<std::string> names;
  if (DIR* d = opendir("/sys/class/net")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.' && std::strcmp(e->d_name, "lo") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    FILE* f = std::fopen(("/sys/class/net/" + n + "/address").c_str(), "r");
    if (!f) continue;
    unsigned b[6];
    int got = std::fscanf(f, "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    std::fclose(f);
    if (got != 6) continue;
    for (unsigned v : b) out += std::to_string(v & 0xFF);
    break;
  }
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0)
    for (const char* c = host; *c; ++c) out += std::to_string(static_cast<int>(static_cast<signed char>(*c)));
  settext(text, out);
  return 0;
}

int32_t px_getdate(int32_t* date, int32_t* time) {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  if (date) *date = (t.tm_year + 1900) * 65536 + (t.tm_mon + 1) * 256 + t.tm_mday;
  if (time) *time = t.tm_hour * 16777216 + t.tm_min * 65536 + t.tm_sec * 256;
  return 0;
}

int32_t px_isconsolemode() { return 0; }
int32_t px_get3dhardware() { return 0; }
float px_getznearlimit() { return 1.0f; }
float px_getzfarlimit() { return 8388607.0f; }
int32_t px_setapplicationname(const char*) { return 0; }

// No application name is kept: the name reads empty.
int32_t px_getexecutablefilename(char* name) {
  if (name) name[0] = 0;
  return 0;
}

// Console lines go to standard error, only while a debug mode is on.
int32_t px_printconsol(const char* text) {
  if (qx_lowdriver_services()->getdebugmode() == 0) return 0;
  qx_lowdriver_sayline(1, text);
  return 0;
}

int32_t px_inputconsol(const char* prompt, char* text) {
  if (!text) return -1;
  text[0] = 0;
  std::fputs(prompt ? prompt : "", stdout);
  std::fflush(stdout);
  int got = std::scanf("%511s", text);
  std::fputs("\n", stdout);
  std::fflush(stdout);
  return got == 1 ? 0 : -1;
}

// Without a window the box is its text on standard error; the answer is OK.
int32_t px_messagebox(const char* text) {
  qx_lowdriver_sayline(1, text);
  return 1;
}

int32_t px_getfasttimer() {
#if defined(__x86_64__) || defined(__i386__)
  return static_cast<int32_t>(static_cast<uint32_t>(__rdtsc()));
#else
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int32_t>(static_cast<uint32_t>(ts.tv_sec * 1000000000ull + ts.tv_nsec));
#endif
}

uint32_t px_getclock() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

int32_t px_sleep(int32_t ms) {
  if (ms <= 0) {
    sched_yield();
    return 0;
  }
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
  return 0;
}

float px_sqrt(float x) { return x > 0.0f ? static_cast<float>(std::sqrt(static_cast<double>(x))) : 0.0f; }

float px_fastsqrt(float x) { return qx_bitsf((qx_fbits(x) >> 1) + 0x1FC00000u); }

// The process's own end: 1 after an error the run counted, else 0.
int32_t px_exit() {
  std::exit(qx_lowdriver_services()->exitstatus());
  return 0;
}

// ---- Start and stop ----

int32_t px_start(int32_t, const qx_twindowparams*) {
  // A write past the file-size limit (ulimit -f) would end the process by
  // SIGXFSZ, with nothing said and a save's temporary left behind; ignored,
  // the write fails with EFBIG ("File too large") as any other write that
  // fails, and its writer says so and removes what it made.
  signal(SIGXFSZ, SIG_IGN);
  S = posixstate{};
  char cwd[4096];
  S.startdir = getcwd(cwd, sizeof cwd) ? cwd : "";
  if (chdir(P().folder.c_str()) != 0) {
    // The program folder vanished: stay where we are.
  }
  S.started = true;
  return 0;
}

int32_t px_stop(int32_t) {
  if (S.started && !S.startdir.empty() && chdir(S.startdir.c_str()) != 0) {
    // The start-up directory vanished meanwhile: nothing to go back to.
  }
  S.started = false;
  return 0;
}

// ---- Memory ----

void* px_memalloc(uint32_t size) { return qx_arena_alloc(size); }

int32_t px_memdealloc(void* block) {
  qx_arena_free(block);
  return 0;
}

void* px_memrealloc(void* block, uint32_t size) { return qx_arena_realloc(block, size); }

// ---- Names ----

int lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

bool samecase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b))) return false;
    if (!*a) return true;
  }
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Finds a missing path again one component at a time without regard to case;
// among several entries that differ only in case the first by name is taken.
// Components that match nothing stay as written (a file about to be created).
std::string resolvecase(const std::string& path) {
  if (path.empty() || exists(path)) return path;
  std::string out = path[0] == '/' ? "/" : "";
  size_t pos = path[0] == '/' ? 1 : 0;
  bool matching = true;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string comp = path.substr(pos, end - pos);
    bool last = end >= path.size();
    if (!comp.empty()) {
      std::string found = comp;
      if (matching && comp != "." && comp != ".." && !exists(out + comp)) {
        std::string best;
        if (DIR* d = opendir(out.empty() ? "." : out.c_str())) {
          while (dirent* e = readdir(d))
            if (samecase(e->d_name, comp.c_str()) && (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0))
              best = e->d_name;
          closedir(d);
        }
        if (best.empty()) matching = false;
        else found = best;
      }
      out += found;
    }
    if (!last) out += "/";
    pos = end + 1;
  }
  return out;
}

// "\\" becomes "/", runs of separators become one, the letters past ASCII
// become UTF-8 (qx_charset.h), and a missing path is looked up again
// without regard to case. A name that exists only as its bytes stand (a
// file an older program named in Latin-1) is taken as they stand. A name
// whose system form does not fit a text becomes empty, so that no
// operation reaches a file of a name cut short: -1, errno ENAMETOOLONG.
int32_t px_convertnametofilesystem(char* name) {
  if (!name) return -1;
  std::string s;
  for (int32_t i = 0; i < kTextSize && name[i]; ++i) {
    char c = name[i] == '\\' ? '/' : name[i];
    if (c == '/' && !s.empty() && s.back() == '/') continue;
    s += c;
  }
  std::string r = resolvecase(qx_charset_tosystem(s.data(), s.size()));
  if (!exists(r) && r != s && exists(s)) r = s;
  if (r.size() >= size_t(kTextSize)) {
    name[0] = 0;
    errno = ENAMETOOLONG;
    return -1;
  }
  settext(name, r);
  return 0;
}

// Every run of "\\" and "/" becomes one "/", and a UTF-8 name the engine's
// character set can hold becomes its bytes (qx_charset.h).
int32_t px_convertnamefromfilesystem(char* name) {
  if (!name) return -1;
  std::string s;
  for (int32_t i = 0; i < kTextSize && name[i]; ++i) {
    char c = name[i] == '\\' ? '/' : name[i];
    if (c == '/' && !s.empty() && s.back() == '/') continue;
    s += c;
  }
  settext(name, qx_charset_fromsystem(s.data(), s.size()));
  return 0;
}

// ---- Files ----

// A disk file: its stdio stream and the direction of the last transfer. A
// stream open for update must be repositioned between a read and a write
// (either way round), or the bytes land at the wrong place and reads return
// stale buffer contents; the record lets read and write do that themselves.
// It lives in the arena: scripts may hold its address in a cell.
struct diskfile {
  FILE* stream;
  int32_t last;  // 0 nothing or a seek, 1 read, 2 write
};

diskfile* asfile(void* file) { return static_cast<diskfile*>(file); }

// Turns the stream around before a transfer in the other direction.
void turn(diskfile* d, int32_t direction) {
  if (d->last != 0 && d->last != direction) std::fseek(d->stream, 0, SEEK_CUR);
  d->last = direction;
}

// Opens a file by name as a stream, only when it is a regular file: a FIFO
// or a device named like a data file would block the open or the reads, so
// the name is opened without blocking and checked before any byte moves.
FILE* openregular(const char* name, int flags, const char* how) {
  int fd = open(name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  int error = 0;
  if (fstat(fd, &st) != 0) error = errno;
  // Why, in errno for the caller's report: a folder, or no regular file.
  else if (!S_ISREG(st.st_mode)) error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) error = errno;
  if (error) {
    close(fd);
    errno = error;
    return nullptr;
  }
  FILE* f = fdopen(fd, how);
  if (!f) close(fd);
  return f;
}

// The engine's record of an open stream, in the arena.
void* wrapstream(FILE* f) {
  void* memory = qx_arena_alloc(sizeof(diskfile));
  if (!memory) {
    std::fclose(f);
    return nullptr;
  }
  return new (memory) diskfile{f, 0};
}

void* px_fileopen(const char* name, int32_t mode, int32_t* size) {
  if (!name || !name[0]) return nullptr;
  FILE* f = nullptr;
  if (mode == 0) {
    f = openregular(name, O_RDWR, "r+b");
    if (!f && errno == ENOENT) f = openregular(name, O_RDWR | O_CREAT, "w+b");
  } else if (mode == 1) {
    f = openregular(name, O_RDONLY, "rb");
  }
  if (!f) return nullptr;
  std::fseek(f, 0, SEEK_END);
  long end = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  if (size) *size = end < 0 ? 0 : static_cast<int32_t>(std::min<long>(end, INT32_MAX));
  return wrapstream(f);
}

int32_t px_fileread(void* file, void* buffer, int32_t count) {
  if (!file || !buffer || count <= 0) return 0;
  diskfile* d = asfile(file);
  turn(d, 1);
  return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(count), d->stream));
}

int32_t px_filewrite(void* file, const void* buffer, int32_t count) {
  if (!file || !buffer || count <= 0) return 0;
  diskfile* d = asfile(file);
  turn(d, 2);
  return static_cast<int32_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), d->stream));
}

int32_t px_fileseek(void* file, int32_t offset, int32_t origin) {
  static const int kOrigins[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (!file || origin < 0 || origin > 2) return -1;
  diskfile* d = asfile(file);
  d->last = 0;
  return std::fseek(d->stream, offset, kOrigins[origin]) == 0 ? 0 : -1;
}

int32_t px_filetell(void* file) {
  if (!file) return -1;
  long p = std::ftell(asfile(file)->stream);
  return p < 0 ? -1 : static_cast<int32_t>(std::min<long>(p, INT32_MAX));
}

int32_t px_fileclose(void* file) {
  if (!file) return -1;
  int32_t result = std::fclose(asfile(file)->stream);
  qx_arena_free(file);
  return result;
}

int32_t px_filekill(const char* name) { return name && unlink(name) == 0 ? 1 : 0; }

// ---- Code by name ----

int32_t px_describecode(const void* code, char* text, int32_t size) {
  Dl_info info{};
  if (!code || !text || size <= 0 || dladdr(code, &info) == 0 || !info.dli_fname) return -1;
  // The program itself is named by its path (its link map has no name).
  const char* file = info.dli_fname[0] ? info.dli_fname : P().program.c_str();
  if (info.dli_sname && info.dli_saddr == code)
    std::snprintf(text, static_cast<size_t>(size), "%s in %s", info.dli_sname, file);
  else
    std::snprintf(text, static_cast<size_t>(size), "%s+0x%zx", file,
                  static_cast<size_t>(static_cast<const char*>(code) - static_cast<const char*>(info.dli_fbase)));
  return 0;
}

// ---- Replacing a file whole ----

// Whether the text is a run of 1 to 10 digits.
bool alldigits(const std::string& t) {
  return !t.empty() && t.size() <= 10 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A save killed half way (a crash, a kill, a power cut) leaves its temporary
// behind: ".<base>.<pid>.<n>.tmp" in the target's folder. The next save of
// the same name removes those of processes that no longer run; a live
// process's (this one's included) stay, as do links and anything that is
// not a regular file.
void removestale(const std::string& folder, const std::string& base) {
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return;
  const std::string lead = "." + base + ".";
  const std::string tail = ".tmp";
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n.size() <= lead.size() + tail.size() || n.compare(0, lead.size(), lead) != 0 ||
        n.compare(n.size() - tail.size(), tail.size(), tail) != 0)
      continue;
    const std::string middle = n.substr(lead.size(), n.size() - lead.size() - tail.size());
    const size_t dot = middle.find('.');
    if (dot == std::string::npos || !alldigits(middle.substr(0, dot)) || !alldigits(middle.substr(dot + 1))) continue;
    const long long pid = std::stoll(middle.substr(0, dot));
    if (pid <= 0 || pid > INT32_MAX || pid == getpid()) continue;
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to judge
    const std::string path = folder + n;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
  }
  closedir(d);
}

// Appends the bytes to the end of a regular file (made when missing) in one
// open, one write loop and one close: 0, or -1.
int32_t px_fileappend(const char* name, const void* data, int32_t count) {
  if (!name || !name[0] || !data || count < 0) return -1;
  int fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  for (const char* p = static_cast<const char*>(data); ok && count > 0;) {
    ssize_t n = write(fd, p, static_cast<size_t>(count));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) p += n, count -= static_cast<int32_t>(n);
  }
  return close(fd) == 0 && ok ? 0 : -1;
}

// Whether the target may be replaced: it is missing, or a regular file (a
// symbolic link to one included). Anything else that stands there (a
// folder, a device, a FIFO, a socket) is never replaced: false, with errno
// EISDIR for a folder and EINVAL for the others.
bool replaceable(const char* target) {
  struct stat st;
  if (stat(target, &st) != 0) return errno == ENOENT;
  if (S_ISREG(st.st_mode)) return true;
  errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  return false;
}

// The folder part of a path with its trailing '/' ("" for a bare name).
std::string folderof(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

constexpr int kMaxLinks = 40;  // links followed from one name, as the system does

// The file a replacement of the target writes: the target itself, or, when
// it is a symbolic link, the name at the end of its chain of links (a
// relative link read from the folder of the link holding it), so that the
// links stay and the file they name takes the new content. The file may be
// missing: a dangling link gets its file made where it points. False with
// errno set when a name on the way cannot be read (ELOOP past 40 links).
bool replacedfile(const char* target, std::string* file) {
  std::string path = target;
  for (int links = 0;; ++links) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return false;
      break;
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (links == kMaxLinks) {
      errno = ELOOP;
      return false;
    }
    char to[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), to, sizeof to);
    if (n < 0) return false;
    if (n == 0 || static_cast<size_t>(n) >= sizeof to) {
      errno = n == 0 ? ENOENT : ENAMETOOLONG;
      return false;
    }
    to[n] = 0;
    path = to[0] == '/' ? std::string(to) : folderof(path) + to;
  }
  if (path.size() >= static_cast<size_t>(kTextSize)) {
    errno = ENAMETOOLONG;
    return false;
  }
  *file = path;
  return true;
}

// The descriptor a name leads to when it names one of this process's own
// open descriptors: /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N,
// /proc/<this process>/fd/N, or a chain of links through one of them. -1
// for any other name. The folder of each name on the way is looked at
// before the name is followed: the link of a descriptor names the file it
// has open (a log the output goes to), which must not be taken for a file
// of that name.
int ownstream(const char* target) {
  std::string path = target;
  const std::string own = "/proc/" + std::to_string(getpid());
  for (int links = 0; links <= kMaxLinks; ++links) {
    const std::string folder = folderof(path);
    const std::string base = path.substr(folder.size());
    char real[PATH_MAX];
    if (alldigits(base) && base.size() < 10 && realpath(folder.empty() ? "." : folder.c_str(), real)) {
      const std::string r = real;
      // This process's table, or one of its threads' (/proc/thread-self).
      const bool ours = r == own + "/fd" || (r.compare(0, own.size() + 6, own + "/task/") == 0 &&
                                             r.size() > 3 && r.compare(r.size() - 3, 3, "/fd") == 0);
      if (ours) return std::stoi(base);
    }
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
    char to[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), to, sizeof to);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof to) return -1;
    to[n] = 0;
    path = to[0] == '/' ? std::string(to) : folder + to;
  }
  return -1;
}

// Whether the descriptor is open for writing; false with errno EBADF when
// it is not open, or open only for reading.
bool writable(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  if ((flags & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    return false;
  }
  return true;
}

// A new file in the folder, under a hidden name made of the base, this
// process and a count, which nobody else holds: created exclusively and
// never through a link, with the mode given (less the umask), or the mode
// of old when old is given. Its name goes to temporary (512 bytes).
// Temporaries of the same base left by processes that died are removed
// first.
void* maketemporary(const std::string& folder, const std::string& base, const struct stat* old, char* temporary,
                    mode_t mode = 0666) {
  static std::atomic<uint32_t> counter{0};
  removestale(folder, base);
  for (int32_t attempt = 0; attempt < 64; ++attempt) {
    std::string name = folder + "." + base + "." + std::to_string(getpid()) + "." +
                       std::to_string(counter.fetch_add(1)) + ".tmp";
    if (name.size() >= static_cast<size_t>(kTextSize)) {
      errno = ENAMETOOLONG;
      return nullptr;
    }
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    if (old) fchmod(fd, old->st_mode & 0777);
    FILE* f = fdopen(fd, "w+b");
    if (!f) {
      close(fd);
      unlink(name.c_str());
      return nullptr;
    }
    settext(temporary, name);
    void* stream = wrapstream(f);
    if (!stream) unlink(name.c_str());
    return stream;
  }
  return nullptr;
}

// The folder of temporaries that belong to no folder of their own (those of
// a stream): TMPDIR, else /tmp, with its '/'.
std::string temporaryfolder() {
  const char* t = std::getenv("TMPDIR");
  std::string folder = t && t[0] == '/' ? t : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

// A new file beside the file the target names (the target, or the end of
// its links), under a hidden name nobody else holds: it is created
// exclusively and never through a link, so a name planted in the folder
// beforehand (a symbolic link to another file) is never written through. It
// takes the permissions of the file it replaces, so a private file stays
// private. Its name goes to temporary (512 bytes). Temporaries of the same
// file left by processes that died are removed first. A target that leads
// to one of the process's own streams gets its temporary in the temporary
// folder: the stream takes its bytes when it is put in place.
void* px_filecreatetemporary(const char* target, char* temporary) {
  if (!target || !target[0] || !temporary) return nullptr;
  if (const int fd = ownstream(target); fd >= 0)
    // Private: it stands in a folder every user can read.
    return writable(fd) ? maketemporary(temporaryfolder(), "stream" + std::to_string(fd), nullptr, temporary, 0600)
                        : nullptr;
  std::string path;
  if (!replacedfile(target, &path) || !replaceable(path.c_str())) return nullptr;
  struct stat old;
  const bool kept = stat(path.c_str(), &old) == 0;
  const std::string folder = folderof(path);
  return maketemporary(folder, path.substr(folder.size()).substr(0, 200), kept ? &old : nullptr, temporary);
}

// A new, empty file for the target's content in the target's own folder,
// only while nothing has the target's name (a file, a folder, a link,
// dangling or not): null with errno EEXIST otherwise. px_fileputnew gives
// it the name.
void* px_filecreatenew(const char* target, char* temporary) {
  if (!target || !target[0] || !temporary) return nullptr;
  struct stat st;
  if (lstat(target, &st) == 0) {
    errno = EEXIST;
    return nullptr;
  }
  if (errno != ENOENT) return nullptr;
  const std::string path = target;
  const std::string folder = folderof(path);
  return maketemporary(folder, path.substr(folder.size()).substr(0, 200), nullptr, temporary);
}

// Writes every byte of the closed temporary into the descriptor where it
// stands (after what the process's own output streams hold back) and
// removes the temporary: 0, or -1 with errno set (the temporary stays for
// the caller to remove).
int32_t intostream(const char* temporary, int fd) {
  if (!writable(fd)) return -1;
  std::fflush(nullptr);
  const int from = open(temporary, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (from < 0) return -1;
  char block[65536];
  bool ok = true;
  for (;;) {
    const ssize_t got = read(from, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < got;) {
      const ssize_t n = write(fd, block + done, static_cast<size_t>(got - done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, -1);
        continue;
      }
      ok = n > 0;
      if (ok) done += n;
    }
    if (!ok) break;
  }
  const int error = errno;
  close(from);
  if (!ok) {
    errno = error ? error : EIO;
    return -1;
  }
  unlink(temporary);
  return 0;
}

// Fsyncs the closed temporary: whether its bytes are on the disk.
bool ondisk(const char* temporary) {
  int fd = open(temporary, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

// Flushes the folder's entries after a name changed in it.
void syncfolder(const std::string& folder) {
  int dir = open(folder.empty() ? "." : folder.size() == 1 ? "/" : folder.substr(0, folder.size() - 1).c_str(),
                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

// Puts a closed temporary in the place of the file the target names (the
// end of its links, as when the temporary was made) in one step, once its
// bytes are on the disk; the folder entry is flushed after. A chain of
// links changed meanwhile to name a file of another folder is not followed
// there. A target that leads to one of the process's own streams takes the
// bytes into that stream. On failure the file is untouched (the caller
// removes the temporary).
int32_t px_filereplace(const char* temporary, const char* target) {
  if (!temporary || !target || !temporary[0] || !target[0]) return -1;
  if (const int fd = ownstream(target); fd >= 0) return intostream(temporary, fd);
  if (!ondisk(temporary)) return -1;
  std::string path;
  if (!replacedfile(target, &path)) return -1;
  const std::string folder = folderof(path);
  if (folder != folderof(temporary)) {
    errno = 0;
    return -1;
  }
  if (!replaceable(path.c_str()) || std::rename(temporary, path.c_str()) != 0) return -1;
  syncfolder(folder);
  return 0;
}

// Whether the target is one of the names px_filereplace writes into rather
// than replaces: the same question, asked of the same rule.
int32_t px_fileownstream(const char* target) { return target && target[0] && ownstream(target) >= 0 ? 1 : 0; }

// Gives the closed temporary the target's name only where nothing has that
// name (a file, a link, dangling or not: EEXIST), in one step, never
// through a link, once its bytes are on the disk. The temporary must be in
// the target's own folder. On failure nothing is changed (the caller
// removes the temporary).
int32_t px_fileputnew(const char* temporary, const char* target) {
  if (!temporary || !target || !temporary[0] || !target[0]) return -1;
  if (!ondisk(temporary)) return -1;
  struct stat st;
  if (lstat(target, &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  const std::string folder = folderof(target);
  if (folder != folderof(temporary)) {
    errno = EXDEV;
    return -1;
  }
  if (renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_NOREPLACE) != 0) {
    // A file system that cannot rename so: a second name made exclusively,
    // then the temporary's taken away.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (link(temporary, target) != 0) return -1;
    unlink(temporary);
  }
  syncfolder(folder);
  return 0;
}

// ---- Listings of the current directory ----

// A listing is taken whole when it starts and handed out in name order.
// Names beginning with "." are hidden entries and are not listed.
struct listing {
  std::vector<std::string> names;
  size_t next = 0;
};

listing Files, Dirs;

void takelisting(listing& l, bool directories) {
  l.names.clear();
  l.next = 0;
  DIR* d = opendir(".");
  if (!d) return;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    struct stat st;
    if (stat(e->d_name, &st) != 0) continue;
    if (directories ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) l.names.push_back(e->d_name);
  }
  closedir(d);
  std::sort(l.names.begin(), l.names.end());
}

// 1 when a name was given, 0 at the end (the name then empty).
int32_t nextof(listing& l, char* name) {
  if (name) name[0] = 0;
  if (l.next >= l.names.size()) return 0;
  settext(name, l.names[l.next++]);
  return 1;
}

int32_t px_getfirstfile(char* name) {
  takelisting(Files, false);
  return nextof(Files, name);
}
int32_t px_getnextfile(char* name) { return nextof(Files, name); }
int32_t px_closegetfile() {
  Files = listing{};
  return 0;
}
int32_t px_getfirstdirectory(char* name) {
  takelisting(Dirs, true);
  return nextof(Dirs, name);
}
int32_t px_getnextdirectory(char* name) { return nextof(Dirs, name); }
int32_t px_closegetdirectory() {
  Dirs = listing{};
  return 0;
}

// One file-system tree, so one volume: "/".
int32_t px_getfirstvolume(char* name) {
  settext(name, "/");
  return 1;
}
int32_t px_getnextvolume(char* name) {
  if (name) name[0] = 0;
  return 0;
}
int32_t px_closegetvolume() { return 0; }

// Non-zero when the name was written.
int32_t px_getcurrentdirectory(char* name) {
  if (!name) return 0;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) {
    name[0] = 0;
    return 0;
  }
  std::string s = cwd;
  if (s.empty() || s.back() != '/') s += '/';
  settext(name, s);
  return 1;
}

int32_t px_setcurrentdirectory(const char* name) { return name && chdir(name) == 0 ? 0 : -1; }
int32_t px_setrootdirectory() { return chdir("/") == 0 ? 1 : 0; }
int32_t px_setparentdirectory() { return chdir("..") == 0 ? 1 : 0; }
int32_t px_createdirectory(const char* name) { return name && mkdir(name, 0777) == 0 ? 1 : 0; }
int32_t px_deletedirectory(const char* name) { return name && rmdir(name) == 0 ? 1 : 0; }

int32_t px_getcurrentvolume(char* name) {
  settext(name, "/");
  return 1;
}

// The one volume is always current.
int32_t px_setcurrentvolume(const char* name) { return name && name[0] == '/' ? 0 : -1; }

// ---- Save record files ----

bool validrecordname(const char* name) {
  if (!name) return false;
  size_t n = std::strlen(name);
  if (n < 1 || n > 64) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string recordpath(const char* name) { return savefolder() + "/morvatin_" + name + ".sav"; }

// Makes the save folder and the folders above it, private to the user.
void makesavefolder(const std::string& folder) {
  for (size_t i = 1; i <= folder.size(); ++i)
    if (i == folder.size() || folder[i] == '/') mkdir(folder.substr(0, i).c_str(), 0700);
}

// Reads the whole record file into a block of the allocation interface. A
// file longer than any record can be is refused before anything is
// allocated for it.
int32_t px_memorycardload(const char* name, void** data, int32_t* size) {
  if (data) *data = nullptr;
  if (size) *size = 0;
  if (!validrecordname(name) || !data || !size) return 0;
  const std::string path = recordpath(name);
  FILE* f = openregular(path.c_str(), O_RDONLY, "rb");
  if (!f) return 0;
  struct stat st;
  const bool stated = fstat(fileno(f), &st) == 0;
  if (!stated || st.st_size <= 0 || st.st_size > QX_LOWDRIVER_RECORDMAXFILE) {
    if (stated && st.st_size > QX_LOWDRIVER_RECORDMAXFILE) {
      qx_lowdriver_services()->printconsol("qx_driver_memorycardload error: the record file is too large:");
      qx_lowdriver_services()->printconsol(path.c_str());
    }
    std::fclose(f);
    return 0;
  }
  auto n = static_cast<uint32_t>(st.st_size);
  void* block = qx_lowdriver_services()->memalloc(n, kSource, __LINE__);
  if (!block) {
    std::fclose(f);
    return 0;
  }
  size_t got = std::fread(block, 1, n, f);
  std::fclose(f);
  if (got != n) {
    qx_lowdriver_services()->memdealloc(block, kSource, __LINE__);
    return 0;
  }
  *data = block;
  *size = static_cast<int32_t>(n);
  return 1;
}

// Writes the record under a temporary name, then renames it over the old
// one, so a failed write leaves the previous record as it was.
int32_t px_memorycardsave(const char* name, const void* data, int32_t size) {
  if (!validrecordname(name) || !data || size <= 0) return 0;
  makesavefolder(savefolder());
  std::string path = recordpath(name);
  char temp[kTextSize];
  void* stream = px_filecreatetemporary(path.c_str(), temp);
  if (!stream) return 0;
  errno = 0;
  bool ok = px_filewrite(stream, data, size) == size;
  ok = px_fileclose(stream) == 0 && ok;
  if (!ok || px_filereplace(temp, path.c_str()) != 0) {
    const int error = errno;  // the reason, kept for the caller past the removal
    unlink(temp);
    errno = error;
    return 0;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && st.st_size > 0 ? 1 : 0;
}

// Renames from to to unless to exists: 0, or the error (EEXIST when taken).
int renamenew(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: a new link refuses a taken
  // name just as well.
  if (link(from, to) != 0) return errno;
  unlink(from);
  return 0;
}

int32_t recordsetaside(const char* name, char* kept) {
  if (kept) kept[0] = 0;
  if (!validrecordname(name)) return 0;
  const std::string path = recordpath(name);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  for (int32_t n = 0; n < 1000; ++n) {
    const std::string to = path + ".damaged" + (n ? "." + std::to_string(n) : std::string());
    int error = renamenew(path.c_str(), to.c_str());
    if (error == 0) {
      settext(kept, to);
      return 1;
    }
    if (error != EEXIST) return -1;
  }
  return -1;
}

// The save folder's lock: the open lock file, and the folder it locks.
struct savelock {
  std::mutex mutex;
  int fd = -1;
  std::string folder;
  std::string why;  // what kept the last lock from being taken (-2)
};

savelock& SL() {
  static savelock l;
  return l;
}

void unlocksavefolder(savelock& l) {
  if (l.fd >= 0) close(l.fd);  // closing the only descriptor releases the lock
  l.fd = -1;
  l.folder.clear();
}

// The lock belongs to the open file, not to the process: a second open of
// the same file, here or in another process, is refused while it is held.
// The descriptor is not inherited by programs this one starts.
int32_t locksavefolder() {
  savelock& l = SL();
  std::lock_guard<std::mutex> guard(l.mutex);
  const std::string folder = savefolder();
  if (l.fd >= 0 && l.folder == folder) return 1;
  unlocksavefolder(l);
  makesavefolder(folder);
  const std::string path = folder + "/morvatin.lock";
  const int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  l.why.clear();
  int fd = open(path.c_str(), O_RDWR | O_CREAT | flags, 0600);
  // A folder that cannot be written still locks through a file already there.
  if (fd < 0) fd = open(path.c_str(), O_RDONLY | flags);
  int error = fd < 0 ? errno : 0;
  struct stat st;
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    error = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    close(fd);
    fd = -1;
  }
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return 0;
    fd = -1;
  }
  if (fd < 0) {
    // Where saves can be written, a lock that cannot be taken (a folder, a
    // link to nowhere or a pipe in the lock file's place) would let two
    // copies write over each other's saves: that is refused, not skipped.
    // A folder nobody can write to holds no saves to protect.
    if (access(folder.c_str(), W_OK | X_OK) != 0) return -1;
    struct stat lst;
    if (lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) l.why = "a symbolic link";
    else if (error == EISDIR) l.why = "a folder";
    else if (error == EINVAL) l.why = "not a regular file";
    else l.why = std::strerror(error);
    return -2;
  }
  l.fd = fd;
  l.folder = folder;
  return 1;
}

int32_t holdssavefolder() {
  savelock& l = SL();
  std::lock_guard<std::mutex> guard(l.mutex);
  return l.fd >= 0 && l.folder == savefolder() ? 1 : 0;
}

// ---- Libraries ----

// A library is known by a record in the arena holding the system's handle,
// as files and threads are: scripts hold its address in a cell, which the
// system's own handle, anywhere in the address space, would not fit.
struct library {
  void* handle;
};

// A name with a "/" in front is taken as it is; any other name is taken
// relative to the program folder, so the current directory and the system
// search path never supply a library.
void* px_openlibrary(const char* name) {
  if (!name || !name[0]) return nullptr;
  std::string path = name[0] == '/' ? std::string(name) : P().folder + "/" + name;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  void* memory = qx_arena_alloc(sizeof(library));
  if (!memory) {
    dlclose(handle);
    return nullptr;
  }
  return new (memory) library{handle};
}

void* px_getlibrary(void* record, const char* symbol) {
  if (!record || !symbol) return nullptr;
  void* handle = static_cast<library*>(record)->handle;
  dlerror();
  if (void* p = dlsym(handle, symbol)) return p;
  char under[kTextSize] = "_";
  std::strncat(under, symbol, kTextSize - 2);
  return dlsym(handle, under);
}

int32_t px_closelibrary(void* record) {
  if (!record) return 0;
  void* handle = static_cast<library*>(record)->handle;
  qx_arena_free(record);
  return dlclose(handle) == 0 ? 1 : 0;
}

}  // namespace

// ---- Threads and the driver lock ----

namespace {

// An auto-reset event: a wait takes the signal and clears it.
struct event {
  std::mutex m;
  std::condition_variable c;
  bool signalled = false;
  void signal() {
    std::lock_guard<std::mutex> g(m);
    signalled = true;
    c.notify_one();
  }
  void wait() {
    std::unique_lock<std::mutex> g(m);
    c.wait(g, [this] { return signalled; });
    signalled = false;
  }
};

std::recursive_mutex Lock;           // the driver lock
std::atomic<int32_t> Threads{0};     // open thread records

}  // namespace

// A record has two owners, the one who holds it (create to close) and its
// running thread (start to end); the last to let go frees it. A close wakes
// a paused thread, which then ends at once, and joins it, so that nothing
// the thread did can still be going on when the close returns; a thread
// closed while it runs is not waited for (it may never pause: a close must
// not hang on it) and ends at its next pause, or when its function returns.
struct qx_tdriverthread {
  pthread_t thread;
  event mainevent;                     // signalled by the thread when it pauses
  event threadevent;                   // signalled to wake the paused thread
  int32_t number;                      // given at creation; the thread function's argument
  int32_t state;                       // 1 running, 0 paused; under the driver lock
  std::atomic<int32_t> closing;        // set by close (under the lock): a pause ends the thread
  std::atomic<int32_t> owners;         // 2, then 1, then freed
  qx_tdriverthreadfunction function;   // what the thread runs
};

namespace {

// One owner lets go of the record; the last one frees it. Without the
// driver lock, so that a closed thread ends even while its closer holds it.
void letgo(qx_tdriverthread* t) {
  if (t->owners.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  t->~qx_tdriverthread();
  qx_arena_free(t);
}

// Ends the calling thread, which runs t, at once: its frames unwind as
// for any thread end, and it lets go of its record.
[[noreturn]] void endthread(qx_tdriverthread* t) {
  letgo(t);
  pthread_exit(nullptr);
}

void* runthread(void* record) {
  auto* t = static_cast<qx_tdriverthread*>(record);
  // Named after its number, so that a thread left running is known by it.
  char name[16];
  std::snprintf(name, sizeof name, "%s%d", QX_LOWDRIVER_THREADNAME, t->number);
  pthread_setname_np(pthread_self(), name);
  t->function(t->number);
  letgo(t);
  return nullptr;
}

int32_t px_threadgetnbhandle() { return kMaxThreads; }

qx_tdriverthread* px_threadcreate(qx_tdriverthreadfunction f, int32_t number) {
  if (!f) return nullptr;
  if (number == 0) {
    f(0);
    return nullptr;
  }
  if (Threads.fetch_add(1) >= kMaxThreads) {
    Threads.fetch_sub(1);
    return nullptr;
  }
  // The record lives in the arena: scripts may hold its address in a cell.
  void* memory = qx_arena_alloc(sizeof(qx_tdriverthread));
  if (!memory) {
    Threads.fetch_sub(1);
    return nullptr;
  }
  auto* t = new (memory) qx_tdriverthread();
  t->number = number;
  t->state = 1;
  t->closing = 0;
  t->owners = 2;
  t->function = f;
  // Joinable: the close joins a thread it ends, and detaches one it leaves
  // to end by itself.
  if (pthread_create(&t->thread, nullptr, runthread, t) != 0) {
    // The system refused the thread (no memory for its stack, too many
    // threads): no record is handed out and its place is free again.
    t->~qx_tdriverthread();
    qx_arena_free(t);
    Threads.fetch_sub(1);
    return nullptr;
  }
  return t;
}

// Marks the record closing and wakes the thread. A paused thread ends at
// once and is joined; a running one is not waited for and ends at its next
// pause (or when its function returns).
int32_t px_threadclose(qx_tdriverthread* t) {
  if (!t) return 0;
  if (Threads.load() <= 0) {
    const qx_tlowdriverservices* s = qx_lowdriver_services();
    s->printconsol("Fatal error detected in qx_lowdriver_threadclose()!");
    s->printconsol("Press OK to quit program.");
    s->directconsol();
    std::exit(QX_LOWDRIVER_FATALSTATUS);
  }
  const pthread_t thread = t->thread;
  bool paused;
  {
    std::lock_guard<std::recursive_mutex> g(Lock);
    t->closing = 1;
    // Paused: inside its wait for the thread event, which only this close
    // and a resume signal; either way it ends as soon as it wakes. A thread
    // that closes itself is running, so never joins itself.
    paused = t->state == 0;
  }
  t->threadevent.signal();
  Threads.fetch_sub(1);
  if (paused) pthread_join(thread, nullptr);
  else pthread_detach(thread);
  letgo(t);
  return 0;
}

// Announces the pause and waits for a resume. In a closing thread the pause
// is where the thread ends; a thread woken by its close ends without taking
// the driver lock, which its closer may hold.
int32_t px_threadpause(qx_tdriverthread* t) {
  if (!t) return -1;
  bool closing;
  {
    std::lock_guard<std::recursive_mutex> g(Lock);
    closing = t->closing;
    if (!closing) t->state = 0;
  }
  if (closing) endthread(t);
  t->mainevent.signal();
  t->threadevent.wait();
  if (t->closing) endthread(t);
  {
    std::lock_guard<std::recursive_mutex> g(Lock);
    t->state = 1;
  }
  return 0;
}

// Waits until the thread has announced its pause, then wakes it.
int32_t px_threadresume(qx_tdriverthread* t) {
  if (!t) return -1;
  t->mainevent.wait();
  {
    std::lock_guard<std::recursive_mutex> g(Lock);
    t->state = 1;
  }
  t->threadevent.signal();
  return 0;
}

int32_t px_threadgetstate(qx_tdriverthread* t) {
  if (!t) return 0;
  std::lock_guard<std::recursive_mutex> g(Lock);
  return t->state;
}

int32_t px_threadswitch() {
  sched_yield();
  return 0;
}

int32_t px_threadlock() {
  Lock.lock();
  return 0;
}

int32_t px_threadunlock() {
  Lock.unlock();
  return 0;
}

// ---- Processes ----

// The program is started as given (no search, no shell); a non-empty
// argument text is its one argument.
pid_t spawn(const char* program, const char* arguments, bool detached) {
  if (!program || !program[0]) return -1;
  char* argv[3] = {const_cast<char*>(program), nullptr, nullptr};
  if (arguments && arguments[0]) argv[1] = const_cast<char*>(arguments);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (detached) posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  int err = posix_spawn(&pid, program, nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  return err == 0 ? pid : -1;
}

// The detached program is started by a child of this process that ends as
// soon as it has started it: the program is then handed to the system,
// which reaps it when it ends, so nothing of this process waits for it (no
// thread of its own, no zombie left behind). The child's status tells
// whether the program started.
int32_t px_execute(const char* program, const char* arguments) {
  if (!program || !program[0]) return 0;
  const pid_t starter = fork();
  if (starter < 0) return 0;
  if (starter == 0) _exit(spawn(program, arguments, true) < 0 ? 1 : 0);
  int status = 0;
  while (waitpid(starter, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
}

// 0 when the program cannot start or ends with exit code -1 (255).
int32_t px_run(const char* program, const char* arguments) {
  pid_t pid = spawn(program, arguments, false);
  if (pid < 0) return 0;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 255) return 0;
  return 1;
}

// ---- Memory and transform kernels ----

// The built-in fill and move decline: their callers do the work themselves.
int32_t px_dspfill(void*, int32_t, int32_t) { return 0; }
int32_t px_dspmove(const void*, void*, int32_t) { return 0; }

typedef long double ext;  // intermediates in extended precision

// Rotates (and translates) point i of the source into (x, y, z).
void transform(const qx_tdrivertransform* t, int32_t i, bool rotate, bool translate, ext& x, ext& y, ext& z) {
  const float* p = t->source + 3 * i;
  ext px = p[0], py = p[1], pz = p[2];
  if (rotate) {
    const float* m = t->matrix;
    x = m[0] * px + m[1] * py + m[2] * pz;
    y = m[3] * px + m[4] * py + m[5] * pz;
    z = m[6] * px + m[7] * py + m[8] * pz;
  } else {
    x = px;
    y = py;
    z = pz;
  }
  if (translate) {
    x += t->tx;
    y += t->ty;
    z += t->tz;
  }
}

void project(const qx_tdrivertransform* t, int32_t i) {
  const float* d = t->destination + 3 * i;
  float* o = t->projected + 3 * i;
  ext z = d[2] >= t->nearlimit ? ext(d[2]) : ext(t->nearlimit);
  ext s = 1.0L / (ext(t->factor) * z);
  o[0] = static_cast<float>(d[0] * s + t->cx);
  o[1] = static_cast<float>(d[1] * s + t->cy);
  o[2] = d[2];
}

// One kernel: rotate or not, translate or not, blend or not, project or not.
int32_t kernel(qx_tdrivertransform* t, bool rotate, bool translate, bool blend, bool proj) {
  if (!t || t->count <= 0 || !t->source || !t->destination || (rotate && !t->matrix) || (proj && !t->projected))
    return 0;
  for (int32_t i = 0; i < t->count; ++i) {
    ext x, y, z;
    transform(t, i, rotate, translate, x, y, z);
    float* d = t->destination + 3 * i;
    if (blend) {
      ext w = t->weight;
      x = d[0] + w * (x - d[0]);
      y = d[1] + w * (y - d[1]);
      z = d[2] + w * (z - d[2]);
    }
    d[0] = static_cast<float>(x);
    d[1] = static_cast<float>(y);
    d[2] = static_cast<float>(z);
    if (proj) project(t, i);
  }
  return 0;
}

int32_t px_rotatepts2d(qx_tdrivertransform* t) { return kernel(t, true, true, false, true); }
int32_t px_rotateblendpts2d(qx_tdrivertransform* t) { return kernel(t, true, true, true, true); }
int32_t px_rotatepts2dfix(qx_tdrivertransform* t) { return kernel(t, false, true, false, true); }
int32_t px_rotateblendpts2dfix(qx_tdrivertransform* t) { return kernel(t, false, true, true, true); }
int32_t px_rotatepts3d(qx_tdrivertransform* t) { return kernel(t, true, true, false, false); }
int32_t px_rotatepts3dfix(qx_tdrivertransform* t) { return kernel(t, false, true, false, false); }
int32_t px_rotateblendpts3d(qx_tdrivertransform* t) { return kernel(t, true, true, true, false); }
int32_t px_rotateblendpts3dfix(qx_tdrivertransform* t) { return kernel(t, false, true, true, false); }
int32_t px_rotatenorm3d(qx_tdrivertransform* t) { return kernel(t, true, false, false, false); }
int32_t px_rotateblendnorm3d(qx_tdrivertransform* t) { return kernel(t, true, false, true, false); }

// D := A + w (B - A), with A in destination and B in projected; D in source.
int32_t px_morph3d(qx_tdrivertransform* t) {
  if (!t || t->count <= 0 || !t->source || !t->destination || !t->projected) return 0;
  ext w = t->factor;
  for (int32_t i = 0; i < 3 * t->count; ++i) {
    ext a = t->destination[i], b = t->projected[i];
    t->source[i] = static_cast<float>(a + w * (b - a));
  }
  return 0;
}

// ---- Hardware 3D renderer: none built in; every operation does nothing ----

int32_t px_render3dnothing() { return 0; }
int32_t px_render3ddraw(void*, int32_t) { return 0; }
int32_t px_render3dshader(void*, int32_t, int32_t, int32_t) { return 0; }
int32_t px_render3dbegin(int32_t) { return 0; }
int32_t px_render3dvertex(float, float, float, float, float, float, float, float) { return 0; }
int32_t px_render3dflush() { return qx_lowdriver_services()->screenflush3d(); }
int32_t px_render3dsetstaticcamera(float, float, float, int32_t, int32_t, int32_t) { return 0; }
int32_t px_render3daddstaticlight(float, float, float, float, int32_t, int32_t, int32_t) { return 0; }
void* px_render3dloadgeom(void*) { return nullptr; }
int32_t px_render3dhandle(void*) { return 0; }
int32_t px_render3ddrawdynamicgeom(void*, void*) { return 0; }
int32_t px_render3dtestcol(void*, int32_t, float, float, float, float, float*, float*, float*, float*, float*,
                           float*) {
  return 0;
}
int32_t px_render3dmaterials(int32_t, void*) { return 0; }
int32_t px_render3dscreencapture(void*, int32_t, int32_t) { return 0; }
int32_t px_render3dupdatematerial(int32_t, void*, int32_t, int32_t) { return 0; }
int32_t px_render3dscreentomaterial(int32_t) { return 0; }

// The device groups stay empty here; headless and sdl fill them. Sockets
// are BSD sockets (qx_lowdriver_net).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const qx_tlowdriver kPosix = {
    .version = QX_LOWDRIVER_VERSION,
    .size = sizeof(qx_tlowdriver),
    .name = "posix",
    .start = px_start,
    .stop = px_stop,
    .getexternplugin = px_getexternplugin,
    .setexternplugin = px_setexternplugin,
    .getmachinetype = px_getmachinetype,
    .getmachinename = px_getmachinename,
    .gethardwareserial = px_gethardwareserial,
    .getdate = px_getdate,
    .isconsolemode = px_isconsolemode,
    .get3dhardware = px_get3dhardware,
    .getznearlimit = px_getznearlimit,
    .getzfarlimit = px_getzfarlimit,
    .setapplicationname = px_setapplicationname,
    .getexecutablefilename = px_getexecutablefilename,
    .printconsol = px_printconsol,
    .inputconsol = px_inputconsol,
    .messagebox = px_messagebox,
    .getfasttimer = px_getfasttimer,
    .sleep = px_sleep,
    .sqrt = px_sqrt,
    .fastsqrt = px_fastsqrt,
    .memalloc = px_memalloc,
    .memdealloc = px_memdealloc,
    .memrealloc = px_memrealloc,
    .convertnametofilesystem = px_convertnametofilesystem,
    .convertnamefromfilesystem = px_convertnamefromfilesystem,
    .fileopen = px_fileopen,
    .fileread = px_fileread,
    .filewrite = px_filewrite,
    .fileseek = px_fileseek,
    .filetell = px_filetell,
    .fileclose = px_fileclose,
    .filekill = px_filekill,
    .getfirstfile = px_getfirstfile,
    .getnextfile = px_getnextfile,
    .closegetfile = px_closegetfile,
    .getfirstdirectory = px_getfirstdirectory,
    .getnextdirectory = px_getnextdirectory,
    .closegetdirectory = px_closegetdirectory,
    .getfirstvolume = px_getfirstvolume,
    .getnextvolume = px_getnextvolume,
    .closegetvolume = px_closegetvolume,
    .getcurrentdirectory = px_getcurrentdirectory,
    .setcurrentdirectory = px_setcurrentdirectory,
    .setrootdirectory = px_setrootdirectory,
    .setparentdirectory = px_setparentdirectory,
    .createdirectory = px_createdirectory,
    .deletedirectory = px_deletedirectory,
    .getcurrentvolume = px_getcurrentvolume,
    .setcurrentvolume = px_setcurrentvolume,
    .memorycardload = px_memorycardload,
    .memorycardsave = px_memorycardsave,
    .openlibrary = px_openlibrary,
    .getlibrary = px_getlibrary,
    .closelibrary = px_closelibrary,
    .threadgetnbhandle = px_threadgetnbhandle,
    .threadcreate = px_threadcreate,
    .threadclose = px_threadclose,
    .threadpause = px_threadpause,
    .threadresume = px_threadresume,
    .threadgetstate = px_threadgetstate,
    .threadswitch = px_threadswitch,
    .threadlock = px_threadlock,
    .threadunlock = px_threadunlock,
    .execute = px_execute,
    .run = px_run,
    .exit = px_exit,
    .networkinstall = qx_lowdriver_networkinstall,
    .networkuninstall = qx_lowdriver_networkuninstall,
    .networkisenabled = qx_lowdriver_networkisenabled,
    .networkserverconnect = qx_lowdriver_networkserverconnect,
    .networkclientconnect = qx_lowdriver_networkclientconnect,
    .networkdisconnect = qx_lowdriver_networkdisconnect,
    .networkread = qx_lowdriver_networkread,
    .networkwrite = qx_lowdriver_networkwrite,
    .networkrawread = qx_lowdriver_networkrawread,
    .networkrawwrite = qx_lowdriver_networkrawwrite,
    .networkgetstatus = qx_lowdriver_networkgetstatus,
    .dspfill = px_dspfill,
    .dspmove = px_dspmove,
    .rotatepts2d = px_rotatepts2d,
    .rotateblendpts2d = px_rotateblendpts2d,
    .rotatepts2dfix = px_rotatepts2dfix,
    .rotateblendpts2dfix = px_rotateblendpts2dfix,
    .rotatepts3d = px_rotatepts3d,
    .rotatepts3dfix = px_rotatepts3dfix,
    .rotateblendpts3d = px_rotateblendpts3d,
    .rotateblendpts3dfix = px_rotateblendpts3dfix,
    .rotatenorm3d = px_rotatenorm3d,
    .rotateblendnorm3d = px_rotateblendnorm3d,
    .morph3d = px_morph3d,
    .render3dinstall = px_render3dnothing,
    .render3duninstall = px_render3dnothing,
    .render3dstart = px_render3dnothing,
    .render3ddraw = px_render3ddraw,
    .render3dstop = px_render3dnothing,
    .render3dshader = px_render3dshader,
    .render3dbegin = px_render3dbegin,
    .render3dvertex = px_render3dvertex,
    .render3dend = px_render3dnothing,
    .render3dclearscreen = px_render3dnothing,
    .render3dflush = px_render3dflush,
    .render3dsetstaticcamera = px_render3dsetstaticcamera,
    .render3daddstaticlight = px_render3daddstaticlight,
    .render3dloadstaticgeom = px_render3dloadgeom,
    .render3dunloadstaticgeom = px_render3dhandle,
    .render3dstaticgeombegin = px_render3dnothing,
    .render3dstaticgeomend = px_render3dnothing,
    .render3ddrawstaticgeom = px_render3dhandle,
    .render3dloaddynamicgeom = px_render3dloadgeom,
    .render3dunloaddynamicgeom = px_render3dhandle,
    .render3ddrawdynamicgeom = px_render3ddrawdynamicgeom,
    .render3dteststaticcol3dcylinder = px_render3dtestcol,
    .render3dteststaticcol3dsphere = px_render3dtestcol,
    .render3dloadmaterial = px_render3dmaterials,
    .render3dunloadmaterial = px_render3dmaterials,
    .render3dscreencapture = px_render3dscreencapture,
    .render3dupdatematerial = px_render3dupdatematerial,
    .render3dscreentomaterial = px_render3dscreentomaterial,
    .filecreatetemporary = px_filecreatetemporary,
    .filereplace = px_filereplace,
    .fileownstream = px_fileownstream,
    .filecreatenew = px_filecreatenew,
    .fileputnew = px_fileputnew,
    .fileappend = px_fileappend,
    .describecode = px_describecode,
    .networkwritebatch = qx_lowdriver_networkwritebatch,
    .getclock = px_getclock,
};
#pragma GCC diagnostic pop

}  // namespace

const qx_tlowdriver* qx_lowdriver_posix() { return &kPosix; }

const char* qx_lowdriver_programpath() { return P().program.c_str(); }

const char* qx_lowdriver_programfolder() { return P().folder.c_str(); }

const char* qx_lowdriver_savefolder() {
  static thread_local std::string folder;
  folder = savefolder();
  return folder.c_str();
}

int32_t qx_lowdriver_recordsetaside(const char* name, char* kept) { return recordsetaside(name, kept); }

int32_t qx_lowdriver_recordisfile(const char* name) {
  struct stat st;
  return validrecordname(name) && lstat(recordpath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

int32_t qx_lowdriver_locksavefolder() { return locksavefolder(); }

int32_t qx_lowdriver_holdssavefolder() { return holdssavefolder(); }

const char* qx_lowdriver_savelockproblem() {
  static thread_local std::string why;
  savelock& l = SL();
  std::lock_guard<std::mutex> guard(l.mutex);
  why = l.why;
  return why.c_str();
}

int32_t qx_lowdriver_fileproblem(const char* name, char* why, int32_t size) {
  if (!why || size <= 0) return -1;
  why[0] = 0;
  struct stat st;
  const char* what = nullptr;
  if (!name || !name[0]) what = "no file named";
  else if (stat(name, &st) != 0) what = errno == ENOENT ? "no such file" : std::strerror(errno);
  else if (S_ISDIR(st.st_mode)) what = "a folder, not a file";
  else if (S_ISFIFO(st.st_mode)) what = "a pipe (FIFO), not a regular file";
  else if (!S_ISREG(st.st_mode)) what = "not a regular file";
  else if (access(name, R_OK) != 0) what = std::strerror(errno);
  if (!what) return 0;
  std::snprintf(why, static_cast<size_t>(size), "%s", what);
  return 1;
}

int32_t qx_lowdriver_samefile(const char* a, const char* b) {
  struct stat sa, sb;
  if (!a || !b || !a[0] || !b[0] || stat(a, &sa) != 0 || stat(b, &sb) != 0) return 0;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino ? 1 : 0;
}

void qx_lowdriver_unlocksavefolder() {
  savelock& l = SL();
  std::lock_guard<std::mutex> guard(l.mutex);
  unlocksavefolder(l);
}
