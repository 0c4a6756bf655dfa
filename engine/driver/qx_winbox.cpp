#include "qx_winbox.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "qx_driver.h"
#include "qx_dsp.h"
#include "qx_mem.h"
#include "qx_sys.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_winbox);

}  // namespace

// The ring shows a shift buffer: a new line moves every line up by one, so
// that line index and age agree (499 is the newest). It is kept as a
// circular one, which shows exactly that without moving 35,000 bytes a
// line: logical line i lives in slot (first + i) mod 500.
struct consolring {
  char* lines;         // 500 slots of 70 bytes
  uint16_t* colours;   // RGB565 colour of each slot
  uint32_t first;      // slot of line 0, the oldest
};
namespace {

consolring ring;

const uint32_t klinebytes = QX_WINBOX_CONSOLNBCHAR;
const uint32_t kringbytes = QX_WINBOX_CONSOLNBLINE * klinebytes;
const uint32_t knblines = QX_WINBOX_CONSOLNBLINE;

uint32_t slot(uint32_t line) { return (ring.first + line) % knblines; }
char* newest() { return ring.lines + slot(knblines - 1) * klinebytes; }

// Opens a new, empty newest line in the colour.
char* openline(int32_t colour) {
  ring.first = ring.first + 1 == knblines ? 0 : ring.first + 1;
  const uint32_t s = ring.first == 0 ? knblines - 1 : ring.first - 1;
  ring.colours[s] = static_cast<uint16_t>(colour);
  char* line = ring.lines + s * klinebytes;
  std::memset(line, 0, klinebytes);
  return line;
}

// Moves the ring up one line: the newest line takes the colour and, as the
// line shifted out of a shift buffer would, keeps the bytes of the line
// that was the newest until now.
void shiftup(int32_t colour) {
  const char* previous = newest();
  ring.first = (ring.first + 1) % knblines;
  qx_dsp_move(previous, newest(), klinebytes);
  ring.colours[slot(knblines - 1)] = static_cast<uint16_t>(colour);
}

}  // namespace

void qx_winbox_consolinstall() {
  if (ring.lines) return;
  ring.lines = static_cast<char*>(qx_mem_clearalloc(kringbytes, kSource, __LINE__));
  ring.colours = static_cast<uint16_t*>(qx_mem_clearalloc(QX_WINBOX_CONSOLNBLINE * sizeof(uint16_t), kSource, __LINE__));
  if (!ring.lines || !ring.colours) qx_winbox_consoluninstall();
}

void qx_winbox_consoluninstall() {
  if (ring.lines) qx_mem_dealloc(ring.lines, kSource, __LINE__);
  if (ring.colours) qx_mem_dealloc(ring.colours, kSource, __LINE__);
  ring = consolring{};
}

namespace {

void ringline(const char* text, int32_t colour);

// The line (its first 511 characters) and a line feed appended to the log
// in one write. The log is opened and closed for every line, in the
// current directory of the moment; a log that cannot be opened is left
// alone.
void logline(const char* text) {
  const size_t length = strnlen(text, 511);
  char line[512];
  std::memcpy(line, text, length);
  line[length] = '\n';
  qx_driver_fileappend("console.log", line, static_cast<int32_t>(length) + 1);
}

// A console line to the driver (its error output for an error line), into
// the ring and, when logging is on, the log.
void printline(const char* text, int32_t colour, bool error) {
  if (!text) text = "";
  if (error) qx_driver_printerrorconsol(text);
  else qx_driver_printconsol(text);
  ringline(text, colour);
  if (qx_sys_islogenabled()) logline(text);
}

}  // namespace

void qx_winbox_printconsol(const char* text) { printline(text, 0, false); }

void qx_winbox_printerrorconsol(const char* text) { printline(text, 0, true); }

void qx_winbox_printcolorconsol(const char* text, int32_t colour) {
  printline(text, colour, colour == QX_WINBOX_ERRORCOLOUR);
}

void qx_winbox_printdirectconsol(const char* text, int32_t colour) {
  if (!text) text = "";
  if (colour == QX_WINBOX_ERRORCOLOUR) qx_driver_printerrorconsol(text);
  else qx_driver_printconsol(text);
  ringline(text, colour);
}

namespace {

#if defined(__SSE2__)
// The length of a text that fits one ring line and holds no line feed or
// carriage return; -1 for any other text. The text is read in aligned
// 16-byte blocks, as the C library's string functions read: an aligned
// block never crosses a page, so the bytes read past the text's end lie on
// a page the text lies on, and they are masked off unread.
__attribute__((no_sanitize("address"))) int32_t plainlength(const char* text) {
  const auto at = reinterpret_cast<uintptr_t>(text);
  const auto* block = reinterpret_cast<const __m128i*>(at & ~uintptr_t{15});
  const uint32_t skip = static_cast<uint32_t>(at & 15);
  const __m128i zero = _mm_setzero_si128(), feed = _mm_set1_epi8('\n'), back = _mm_set1_epi8('\r');
  uint32_t keep = 0xFFFFu << skip;
  for (uint32_t base = 0; base < klinebytes + 16 + skip; base += 16, keep = 0xFFFFu) {
    const __m128i v = _mm_load_si128(block++);
    const uint32_t ends = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) & keep;
    uint32_t breaks = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, feed),
                                                                         _mm_cmpeq_epi8(v, back)))) & keep;
    if (ends) breaks &= (ends & -ends) - 1;
    if (breaks) return -1;
    if (ends) {
      const uint32_t length = base + static_cast<uint32_t>(__builtin_ctz(ends)) - skip;
      return length <= klinebytes ? static_cast<int32_t>(length) : -1;
    }
  }
  return -1;
}

// The first and the last sizeof(T) bytes of n, which overlap when n is
// less than twice that: a copy of any n from sizeof(T) to 2 * sizeof(T).
template <typename T>
void copyends(char* to, const char* from, size_t n) {
  T head, tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
  std::memcpy(to, &head, sizeof head);
  std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// Copies at most one ring line's characters in overlapping 16-, 8- and
// 4-byte moves (a short copy of a size known only at run time is otherwise
// a string instruction whose start-up costs more than the copy).
void copyshort(char* to, const char* from, size_t n) {
  if (n >= 16) {
    for (size_t i = 0; i + 16 < n; i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    copyends<__m128i>(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    copyends<uint64_t>(to, from, n);
  } else if (n >= 4) {
    copyends<uint32_t>(to, from, n);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}
#else
void copyshort(char* to, const char* from, size_t n) { std::memcpy(to, from, n); }

int32_t plainlength(const char* text) {
  const size_t length = strnlen(text, klinebytes + 1);
  if (length > klinebytes || std::memchr(text, '\n', length) || std::memchr(text, '\r', length)) return -1;
  return static_cast<int32_t>(length);
}
#endif

// The line into the ring: every call starts a new ring line.
void ringline(const char* text, int32_t colour) {
  if (!ring.lines) return;
  // The common line: one ring line of plain characters, copied whole.
  if (const int32_t plain = plainlength(text); plain > 0) {
    copyshort(openline(colour), text, static_cast<size_t>(plain));
    return;
  }
  // As qx_str_getsize counts: at most 511 characters.
  const size_t length = strnlen(text, 511);
  if (length == 0) {
    // Still one new line; only its first byte is cleared.
    shiftup(colour);
    newest()[0] = 0;
    return;
  }
  // A new line before any character met at column 0 or after a full line:
  // so a line feed opens a line only when something follows it. Runs of
  // plain characters are copied whole.
  char* line = nullptr;
  uint32_t column = 0;
  for (const char *p = text, *last = text + length; p < last;) {
    if (column == 0 || column == klinebytes) {
      line = openline(colour);
      column = 0;
    }
    if (*p == '\n' || *p == '\r') {
      if (*p++ == '\n') column = 0;
      continue;
    }
    size_t room = klinebytes - column;
    const char* end = p + (room < static_cast<size_t>(last - p) ? room : static_cast<size_t>(last - p));
    if (const void* feed = std::memchr(p, '\n', static_cast<size_t>(end - p))) end = static_cast<const char*>(feed);
    if (const void* back = std::memchr(p, '\r', static_cast<size_t>(end - p))) end = static_cast<const char*>(back);
    std::memcpy(line + column, p, static_cast<size_t>(end - p));
    column += static_cast<uint32_t>(end - p);
    p = end;
  }
}

}  // namespace

int32_t qx_winbox_getconsolnbline() { return QX_WINBOX_CONSOLNBLINE; }

void qx_winbox_consolclear() {
  if (ring.lines) std::memset(ring.lines, 0, kringbytes);
}

void qx_winbox_getconsolline(int32_t index, char* text, int32_t* colour) {
  bool inside = ring.lines && static_cast<uint32_t>(index) < static_cast<uint32_t>(QX_WINBOX_CONSOLNBLINE);
  if (text) {
    if (inside) {
      qx_dsp_move(ring.lines + slot(static_cast<uint32_t>(index)) * klinebytes, text, klinebytes);
      text[klinebytes] = 0;
    } else {
      text[0] = 0;
    }
  }
  if (colour) *colour = inside ? ring.colours[slot(static_cast<uint32_t>(index))] : 0;
}
