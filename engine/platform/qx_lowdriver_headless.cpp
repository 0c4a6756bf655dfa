// The headless back end, the one every test runs on: files, threads,
// libraries, processes, memory and sockets come from posix; the display is a
// list of modes whose surfaces live in memory, input is a script of events
// that tests push, the clock is virtual, and sound is the software device,
// its mix pulled by the clock. Its test interface is qx_lowdriver_headless.h.
#include "qx_lowdriver_headless.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "qx_arena.h"
#include "qx_lowdriver_sounddevice.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t kTableSize = 65536;

// The modes of every headless display, in the order they are listed.
constexpr qx_tlowdrivermode kModes[] = {
    {640, 480, 16}, {640, 480, 32}, {800, 600, 16}, {800, 600, 32}, {1024, 768, 16}, {1024, 768, 32},
};
constexpr int32_t kNbModes = static_cast<int32_t>(sizeof kModes / sizeof kModes[0]);

// The surface's bytes, in the script address space: scripts read them
// through the screen's buffer1 and buffer2. Zeroed at every new size;
// empty when the arena could not give them.
struct surfacebytes {
  uint8_t* bytes = nullptr;
  size_t size = 0;
  void assign(size_t n) {
    qx_arena_free(bytes);
    bytes = n ? static_cast<uint8_t*>(qx_arena_alloc(n)) : nullptr;
    if (bytes) std::memset(bytes, 0, n);
    size = bytes ? n : 0;
  }
  uint8_t* data() const { return bytes; }
  bool empty() const { return size == 0; }
};

// Device state. The clock and the script of events outlive start and stop,
// so that a test can push input before the driver starts.
struct headlessstate {
  int32_t open = 0;       // 1 between displayopen and displayclose
  int32_t iconified = 0;  // 1 while the window is minimised
  int32_t forceddepth = 0;
  int32_t lose = 0;       // the next present finds the surface lost
  int32_t sizex = 0, sizey = 0, bitpixel = 0, pitch = 0;
  surfacebytes surface;
  std::vector<uint32_t> table;  // empty at depth 16
  int32_t presented = 0;
  std::string dump;  // QX_HEADLESS_DUMP, read at start
  std::vector<int32_t> dumponly;  // QX_HEADLESS_DUMPFRAMES, sorted; empty: every frame
};

headlessstate H;
std::atomic<int64_t> Clock{0};  // milliseconds; any thread may sleep
std::mutex ScriptLock;  // pushes may come from another thread than the frame
std::deque<qx_tinputevent> Script;
qx_tlowdriversurface View;

const qx_tlowdriverservices* services() { return qx_lowdriver_services(); }

// ---- Pixel conversion ----

// Built by the mode set: the table of the surface's depth, RGB565 value to
// surface pixel.
void filltable(int32_t depth, std::vector<uint32_t>& table) {
  table.clear();
  if (depth != 15 && depth != 24 && depth != 32) return;
  table.resize(kTableSize);
  for (uint32_t v = 0; v < kTableSize; ++v) {
    table[v] = depth == 15 ? ((v >> 1) & 0x7C00) + ((v >> 1) & 0x03E0) + (v & 0x001F)
                           : ((v << 8) & 0xF80000) + ((v << 5) & 0xFC00) + ((v << 3) & 0xF8);
  }
}

#if defined(__SSE2__)
inline void store(__m128i* p, __m128i v, bool aligned) {
  if (aligned) _mm_stream_si128(p, v);
  else _mm_storeu_si128(p, v);
}
#endif

// One row of RGB565 pixels into the surface's format. The values are those
// of the table (every one of them is checked against it by the tests); they
// are computed with shifts and masks eight pixels at a time, which costs
// less than a table read per pixel.
void convertrow(int32_t depth, const uint16_t* src, uint8_t* dst, int32_t count) {
  int32_t i = 0;
  if (depth == 16) {
    std::memcpy(dst, src, static_cast<size_t>(count) * 2);
    return;
  }
  if (depth == 24) {
    for (; i < count; ++i) {
      uint32_t v = src[i];
      uint32_t e = ((v << 8) & 0xF80000) + ((v << 5) & 0xFC00) + ((v << 3) & 0xF8);
      dst[3 * i] = static_cast<uint8_t>(e);
      dst[3 * i + 1] = static_cast<uint8_t>(e >> 8);
      dst[3 * i + 2] = static_cast<uint8_t>(e >> 16);
    }
    return;
  }
#if defined(__SSE2__)
  if (depth == 32) {
    // The surface is larger than the caches: stores that bypass them save
    // reading each line before it is overwritten (present fences them).
    bool aligned = (reinterpret_cast<uintptr_t>(dst) & 15) == 0;
    // Per 8 pixels: the low words (green and blue bytes) and the high words
    // (the red byte) in 16-bit lanes, then interleaved into 32-bit pixels.
    const __m128i mg = _mm_set1_epi16(static_cast<short>(0xFC00)), mb = _mm_set1_epi16(0x00F8);
    for (; i + 8 <= count; i += 8) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      __m128i low = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(v, 5), mg), _mm_and_si128(_mm_slli_epi16(v, 3), mb));
      __m128i high = _mm_and_si128(_mm_srli_epi16(v, 8), mb);
      store(reinterpret_cast<__m128i*>(dst + 4 * i), _mm_unpacklo_epi16(low, high), aligned);
      store(reinterpret_cast<__m128i*>(dst + 4 * i + 16), _mm_unpackhi_epi16(low, high), aligned);
    }
  } else {
    const __m128i mrg = _mm_set1_epi16(0x7FE0), mb = _mm_set1_epi16(0x001F);
    for (; i + 8 <= count; i += 8) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      __m128i e = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 1), mrg), _mm_and_si128(v, mb));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i), e);
    }
  }
#endif
  for (; i < count; ++i) {
    uint32_t v = src[i];
    if (depth == 32) {
      uint32_t e = ((v << 8) & 0xF80000) + ((v << 5) & 0xFC00) + ((v << 3) & 0xF8);
      std::memcpy(dst + 4 * i, &e, 4);
    } else {
      auto e = static_cast<uint16_t>(((v >> 1) & 0x7C00) + ((v >> 1) & 0x03E0) + (v & 0x001F));
      std::memcpy(dst + 2 * i, &e, 2);
    }
  }
}

// ---- PNG files of presented frames ----

// The PNG's CRC-32, a table of 256 entries built on first use.
uint32_t crc32of(const uint8_t* p, size_t n, uint32_t crc = 0xFFFFFFFFu) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c >> 1 ^ (0xEDB88320u & (0u - (c & 1)));
      t[i] = c;
    }
    return t;
  }();
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ crc >> 8;
  return crc;
}

// A whole file written through the file slots this table starts from
// (posix's): into a temporary beside it, put in the file's place only once
// every byte went out, so a dump that fails leaves the file as it was and
// no temporary behind.
struct wholefile {
  const qx_tlowdriver* files = qx_lowdriver_posix();
  char temporary[512] = {};
  void* stream = nullptr;
  bool ok = false;
  explicit wholefile(const char* path) {
    stream = path && path[0] ? files->filecreatetemporary(path, temporary) : nullptr;
    ok = stream != nullptr;
  }
  wholefile(const wholefile&) = delete;
  wholefile& operator=(const wholefile&) = delete;
  ~wholefile() {
    if (!stream) return;
    files->fileclose(stream);
    files->filekill(temporary);
  }
  void write(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    while (ok && n > 0) {
      const int32_t part = static_cast<int32_t>(std::min<size_t>(n, size_t{1} << 30));
      ok = files->filewrite(stream, b, part) == part;
      b += part;
      n -= static_cast<size_t>(part);
    }
  }
  // 0 once the file holds every byte written, else -1.
  int32_t finish(const char* path) {
    if (!stream) return -1;
    const bool closed = files->fileclose(stream) == 0;
    stream = nullptr;
    if (ok && closed && files->filereplace(temporary, path) == 0) return 0;
    files->filekill(temporary);
    return -1;
  }
};

// A PNG written piece by piece to its file, each chunk's CRC gathered as
// its bytes go out (frames are megabytes: no copy of them is made).
struct pngwriter {
  wholefile& out;
  uint32_t crc = 0;
  void raw(const void* p, size_t n) {
    crc = crc32of(static_cast<const uint8_t*>(p), n, crc);
    out.write(p, n);
  }
  void be32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v)};
    raw(b, 4);
  }
  void begin(const char* tag, uint32_t size) {
    be32(size);
    crc = 0xFFFFFFFFu;
    raw(tag, 4);
  }
  void end() { be32(crc ^ 0xFFFFFFFFu); }
};

// The surface as 8-bit red, green, blue: each channel's bits moved to the
// top of its byte, as the display shows it.
void surfacergb(int32_t x, int32_t y, uint8_t* rgb) {
  const uint8_t* p = H.surface.data() + static_cast<size_t>(y) * H.pitch;
  if (H.bitpixel == 32 || H.bitpixel == 24) {
    const uint8_t* q = p + x * (H.bitpixel / 8);
    rgb[0] = q[2], rgb[1] = q[1], rgb[2] = q[0];
  } else {
    uint32_t v = p[2 * x] | p[2 * x + 1] << 8;
    if (H.bitpixel == 16) rgb[0] = (v >> 8) & 0xF8, rgb[1] = (v >> 3) & 0xFC, rgb[2] = (v << 3) & 0xF8;
    else rgb[0] = (v >> 7) & 0xF8, rgb[1] = (v >> 2) & 0xF8, rgb[2] = (v << 3) & 0xF8;
  }
}

// Writes the surface as a PNG: 8-bit RGB, filter 0 on every row, the image
// data in stored (uncompressed) deflate blocks, so no compressor is needed.
void dumppng() {
  char name[64];
  std::snprintf(name, sizeof name, "/frame-%06d.png", static_cast<int>(H.presented));
  std::string path = H.dump + name;
  std::string raw(static_cast<size_t>(H.sizey) * (static_cast<size_t>(H.sizex) * 3 + 1), '\0');
  auto* row = reinterpret_cast<uint8_t*>(raw.data());
  for (int32_t y = 0; y < H.sizey; ++y) {
    *row++ = 0;
    for (int32_t x = 0; x < H.sizex; ++x, row += 3) surfacergb(x, y, row);
  }
  // Adler-32, reduced once per 5552 bytes (the most that cannot overflow).
  uint32_t a = 1, b = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(raw.data());
  for (size_t at = 0; at < raw.size(); at += 5552) {
    const size_t end = std::min(raw.size(), at + 5552);
    for (size_t i = at; i < end; ++i) a += bytes[i], b += a;
    a %= 65521, b %= 65521;
  }
  wholefile out(path.c_str());
  pngwriter png{out};
  out.write("\x89PNG\r\n\x1a\n", 8);
  png.begin("IHDR", 13);
  png.be32(static_cast<uint32_t>(H.sizex));
  png.be32(static_cast<uint32_t>(H.sizey));
  png.raw("\x08\x02\x00\x00\x00", 5);
  png.end();
  // The zlib stream: its header, stored blocks of at most 65535 bytes, the
  // Adler-32 of the rows.
  const size_t blocks = std::max<size_t>(1, (raw.size() + 65534) / 65535);
  png.begin("IDAT", static_cast<uint32_t>(2 + 5 * blocks + raw.size() + 4));
  png.raw("\x78\x01", 2);
  for (size_t k = 0, at = 0; k < blocks; ++k, at += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    const uint8_t head[5] = {static_cast<uint8_t>(k + 1 == blocks ? 1 : 0), static_cast<uint8_t>(n & 0xFF),
                             static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(~n & 0xFF),
                             static_cast<uint8_t>((~n >> 8) & 0xFF)};
    png.raw(head, 5);
    png.raw(bytes + at, n);
  }
  png.be32(b << 16 | a);
  png.end();
  png.begin("IEND", 0);
  png.end();
  if (out.finish(path.c_str()) != 0) {
    services()->printconsol("qx_lowdriver_headless error: cannot write the frame file:");
    services()->printconsol(path.c_str());
  }
}

// The frame numbers of QX_HEADLESS_DUMPFRAMES ("12,40,..."), sorted; a
// list that is not all positive numbers selects nothing, with a message.
std::vector<int32_t> dumpframes(const char* text) {
  std::vector<int32_t> frames;
  for (const char* at = text; *at;) {
    char* end = nullptr;
    const long n = std::strtol(at, &end, 10);
    if (end == at || n <= 0 || n > INT32_MAX || (*end && *end != ',')) {
      services()->printconsol("qx_lowdriver_headless error: QX_HEADLESS_DUMPFRAMES is not a list of frame numbers:");
      services()->printconsol(text);
      return {0};
    }
    frames.push_back(static_cast<int32_t>(n));
    at = *end ? end + 1 : end;
  }
  std::sort(frames.begin(), frames.end());
  return frames;
}

// ---- Start and stop ----

int32_t hl_start(int32_t value, const qx_twindowparams* wp) {
  int32_t forced = H.forceddepth;
  H.surface.assign(0);
  H = headlessstate{};
  H.forceddepth = forced;
  if (const char* dir = std::getenv("QX_HEADLESS_DUMP")) H.dump = dir;
  if (const char* list = std::getenv("QX_HEADLESS_DUMPFRAMES"); list && list[0] && !H.dump.empty())
    H.dumponly = dumpframes(list);
  return qx_lowdriver_posix()->start(value, wp);
}

int32_t hl_stop(int32_t value) { return qx_lowdriver_posix()->stop(value); }

const char* hl_getmachinename() { return "x86_64_linux_headless"; }

// ---- Display ----

void hl_displayopen() { H.open = 1; }

void hl_displayclose(int32_t minimise) {
  H.open = 0;
  H.iconified = minimise ? 1 : 0;
  H.table.clear();
}

void hl_displayrestore() { H.iconified = 0; }

int32_t hl_displaymodes(qx_tlowdrivermode* modes, int32_t max) {
  if (!H.open) return 0;
  for (int32_t i = 0; modes && i < kNbModes && i < max; ++i) modes[i] = kModes[i];
  return kNbModes;
}

int32_t hl_displaysetmode(int32_t sizex, int32_t sizey, int32_t bitpixel) {
  int32_t depth = H.forceddepth ? H.forceddepth : bitpixel;
  if (depth != 15 && depth != 16 && depth != 24 && depth != 32) depth = 16;
  H.sizex = sizex > 0 ? sizex : 0;
  H.sizey = sizey > 0 ? sizey : 0;
  H.bitpixel = depth;
  H.pitch = H.sizex * (depth == 15 ? 2 : depth / 8);
  H.surface.assign(static_cast<size_t>(H.pitch) * H.sizey);
  filltable(depth, H.table);
  H.iconified = 0;
  return depth;
}

int32_t hl_displaypresent(const qx_tlowdriverframe* frame) {
  if (H.lose) {
    H.lose = 0;
    return -1;
  }
  if (!H.open || H.iconified || !frame) return 0;
  if (frame->pixels && frame->bitpixel == 16 && !H.surface.empty()) {
    int32_t w = frame->sizex < H.sizex ? frame->sizex : H.sizex;
    int32_t h = frame->sizey < H.sizey ? frame->sizey : H.sizey;
    for (int32_t y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(frame->pixels) +
                                                          static_cast<size_t>(y) * frame->pitch);
      convertrow(H.bitpixel, row, H.surface.data() + static_cast<size_t>(y) * H.pitch, w);
    }
#if defined(__SSE2__)
    _mm_sfence();
#endif
  }
  ++H.presented;
  if (!H.dump.empty() && !H.surface.empty() &&
      (H.dumponly.empty() || std::binary_search(H.dumponly.begin(), H.dumponly.end(), H.presented)))
    dumppng();
  return 0;
}

void* hl_displaysurface() { return H.open && !H.iconified ? H.surface.data() : nullptr; }

// ---- Input and the clock ----

// Called at the start of every poll: a test's input script feeding a loop
// that polls on its own.
void (*PollObserver)(void*) = nullptr;
void* PollContext = nullptr;

int32_t hl_pollevents(int32_t wait) {
  if (PollObserver) PollObserver(PollContext);
  std::deque<qx_tinputevent> taken;
  {
    std::lock_guard<std::mutex> lock(ScriptLock);
    taken.swap(Script);
  }
  // Nothing pushed means nothing will come while the frame waits.
  if (wait && taken.empty()) return -1;
  for (const qx_tinputevent& e : taken) services()->postevent(&e);
  return static_cast<int32_t>(taken.size());
}

// Input comes only from what is pushed, or from a feeder called at every
// poll.
int32_t hl_inputpossible() {
  if (PollObserver) return 1;
  std::lock_guard<std::mutex> lock(ScriptLock);
  return Script.empty() ? 0 : 1;
}

uint32_t hl_getclock() { return static_cast<uint32_t>(Clock.load()); }

int32_t hl_getfasttimer() {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Clock.load()) * QX_HEADLESS_FASTRATE));
}

// The virtual clock moves instead of the thread: a frame never waits.
int32_t hl_sleep(int32_t ms) {
  qx_lowdriver_headless_advance(ms);
  sched_yield();
  return 0;
}

// ---- Sound: the software device, mixed as the clock moves ----

struct headlesssound {
  std::mutex lock;               // sleeps may advance the clock from any thread
  bool clocked = false;          // the device was opened by this back end: the clock pulls its mix
  bool capturing = false;
  std::vector<int16_t> capture;  // frames kept while capturing, left then right
};

headlesssound Sound;

// Output frames mixed from the start of the clock up to ms.
int64_t framesat(int64_t ms) { return ms * QX_SOUNDDEVICE_RATE / 1000; }

int32_t hl_soundinit() {
  int32_t r = qx_sounddevice_soundinit();
  std::lock_guard<std::mutex> lock(Sound.lock);
  if (r == 0) Sound.clocked = true;
  return r;
}

}  // namespace

void qx_lowdriver_headless_unclocksound() {
  std::lock_guard<std::mutex> lock(Sound.lock);
  Sound.clocked = false;
}

namespace {

int32_t hl_soundreset() {
  {
    std::lock_guard<std::mutex> lock(Sound.lock);
    Sound.clocked = false;
  }
  return qx_sounddevice_soundreset();
}

void putle(std::vector<uint8_t>& out, uint32_t v, int32_t bytes) {
  for (int32_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

qx_tlowdriver build() {
  qx_tlowdriver t = *qx_lowdriver_posix();
  t.name = "headless";
  t.start = hl_start;
  t.stop = hl_stop;
  t.getmachinename = hl_getmachinename;
  t.sleep = hl_sleep;
  qx_sounddevice_fill(&t);
  t.soundinit = hl_soundinit;
  t.soundreset = hl_soundreset;
  t.displayopen = hl_displayopen;
  t.displayclose = hl_displayclose;
  t.displayrestore = hl_displayrestore;
  t.displaymodes = hl_displaymodes;
  t.displaysetmode = hl_displaysetmode;
  t.displaypresent = hl_displaypresent;
  t.displaysurface = hl_displaysurface;
  t.pollevents = hl_pollevents;
  t.inputpossible = hl_inputpossible;
  t.getclock = hl_getclock;
  t.getfasttimer = hl_getfasttimer;
  return t;
}

}  // namespace

const qx_tlowdriver* qx_lowdriver_headless() {
  static const qx_tlowdriver table = build();
  return &table;
}

// ---- Test interface ----

void qx_lowdriver_headless_setpollobserver(void (*observer)(void* context), void* context) {
  PollObserver = observer;
  PollContext = context;
}

void qx_lowdriver_headless_advance(int32_t ms) {
  if (ms <= 0) return;
  std::lock_guard<std::mutex> lock(Sound.lock);
  const int64_t before = Clock.fetch_add(ms);
  int64_t frames = framesat(before + ms) - framesat(before);
  if (!Sound.clocked && !Sound.capturing) return;
  int16_t block[2 * 4096];
  while (frames > 0) {
    const int32_t n = frames < 4096 ? static_cast<int32_t>(frames) : 4096;
    if (Sound.clocked) qx_sounddevice_render(block, n);
    else std::memset(block, 0, sizeof block);
    if (Sound.capturing) Sound.capture.insert(Sound.capture.end(), block, block + 2 * n);
    frames -= n;
  }
}

int64_t qx_lowdriver_headless_getclock() { return Clock.load(); }

void qx_lowdriver_headless_pushevent(const qx_tinputevent* event) {
  if (!event) return;
  std::lock_guard<std::mutex> lock(ScriptLock);
  Script.push_back(*event);
}

void qx_lowdriver_headless_push(int32_t kind, int32_t a, int32_t b, int32_t c) {
  qx_tinputevent e = {kind, a, b, c};
  qx_lowdriver_headless_pushevent(&e);
}

int32_t qx_lowdriver_headless_getnbpending() {
  std::lock_guard<std::mutex> lock(ScriptLock);
  return static_cast<int32_t>(Script.size());
}

int32_t qx_lowdriver_headless_getnbmode() { return kNbModes; }

void qx_lowdriver_headless_setsurfacedepth(int32_t depth) { H.forceddepth = depth; }

void qx_lowdriver_headless_losesurface() { H.lose = 1; }

const qx_tlowdriversurface* qx_lowdriver_headless_getsurface() {
  View = {H.sizex, H.sizey, H.bitpixel, H.pitch, H.surface.empty() ? nullptr : H.surface.data(), H.presented,
          H.open && !H.iconified && H.sizex > 0 ? 1 : 0};
  return &View;
}

const uint32_t* qx_lowdriver_headless_gettable() { return H.table.empty() ? nullptr : H.table.data(); }

void qx_lowdriver_headless_capturestart() {
  std::lock_guard<std::mutex> lock(Sound.lock);
  Sound.capture.clear();
  Sound.capturing = true;
}

void qx_lowdriver_headless_capturestop() {
  std::lock_guard<std::mutex> lock(Sound.lock);
  Sound.capturing = false;
  std::vector<int16_t>().swap(Sound.capture);
}

const int16_t* qx_lowdriver_headless_capturedata(int32_t* frames) {
  std::lock_guard<std::mutex> lock(Sound.lock);
  if (frames) *frames = static_cast<int32_t>(Sound.capture.size() / 2);
  return Sound.capture.data();
}

int32_t qx_lowdriver_headless_capturesave(const char* path) {
  std::vector<uint8_t> wav;
  {
    std::lock_guard<std::mutex> lock(Sound.lock);
    const uint32_t data = static_cast<uint32_t>(Sound.capture.size() * 2);
    auto tag = [&wav](const char* t) { wav.insert(wav.end(), t, t + 4); };
    wav.reserve(44 + data);
    tag("RIFF");
    putle(wav, 36 + data, 4);
    tag("WAVE");
    tag("fmt ");
    putle(wav, 16, 4);
    putle(wav, 1, 2);  // PCM
    putle(wav, 2, 2);  // stereo
    putle(wav, QX_SOUNDDEVICE_RATE, 4);
    putle(wav, QX_SOUNDDEVICE_RATE * 4, 4);
    putle(wav, 4, 2);
    putle(wav, 16, 2);
    tag("data");
    putle(wav, data, 4);
    for (int16_t v : Sound.capture) putle(wav, static_cast<uint16_t>(v), 2);
  }
  wholefile out(path);
  out.write(wav.data(), wav.size());
  return out.finish(path);
}
