// qx_kesline: the text layer under the compiler. Line readers over files,
// memory and text documents (8-bit and UTF-16), the lexer's symbols and
// expression units, argument counts, and the stack of pending lines that
// statement handlers feed the compiler through.
#include <algorithm>
#include <cstring>

#include "qx_file.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_types.h"
#include "qx_winbox.h"
#include "qx_kescompile.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_kes);
constexpr int32_t kMax = 511;  // characters of a line

// Which comments a stripping reader knows.
struct commentrules {
  bool hash;     // "#" starts a comment
  bool slashes;  // "//" and "/*" start one, "*/" ends any
};

// The state of one stripping pass: quotes, the comment flag and the
// previous character. Cleared for every line: comments never continue.
template <class Ch>
struct stripper {
  commentrules rules;
  int32_t quote = 0;  // 0 none, 1 double, 2 single
  bool comment = false;
  int32_t previous = 0;
  Ch* out;
  int32_t length = 0;

  void feed(int32_t c) {
    if (c == '\r') {
      comment = true;
      previous = c;
      return;
    }
    if (c == '\t') c = ' ';
    if (quote == 0) {
      if (!comment) {
        if (c == ';' || (rules.hash && c == '#')) {
          comment = true;
          previous = c;
          return;
        }
        if (rules.slashes && (c == '/' || c == '*') && previous == '/') {
          comment = true;
          if (length > 0) out[--length] = 0;
          previous = c;
          return;
        }
      } else if (rules.slashes && c == '/' && previous == '*') {
        comment = false;
        previous = 0;  // the closing "/" opens no new comment
        return;
      }
      if (c == '"') quote = 1;
      else if (c == '\'') quote = 2;
    } else if ((quote == 1 && c == '"') || (quote == 2 && c == '\'')) {
      quote = 0;
    }
    if (!comment && c != 0 && length < kMax) {
      out[length++] = static_cast<Ch>(c);
      out[length] = 0;
    }
    previous = c;
  }
};

// Reads one line of units from a source: next() gives the next unit or -1.
// Raw lines drop carriage returns and zeros and turn tabs into blanks;
// stripping lines go through the comment rules.
template <class Ch, class Next>
int32_t readunits(Ch* out, const commentrules* rules, Next next) {
  out[0] = 0;
  stripper<Ch> s{rules ? *rules : commentrules{}, 0, false, 0, out, 0};
  int32_t consumed = 0;
  bool any = false;
  while (consumed < kMax) {
    int32_t c = next();
    if (c < 0) break;
    any = true;
    ++consumed;
    if (c == '\n') break;
    if (rules) {
      s.feed(c);
    } else if (c != '\r' && c != 0) {
      out[s.length++] = static_cast<Ch>(c == '\t' ? ' ' : c);
      out[s.length] = 0;
    }
  }
  return any ? 0 : -1;
}

// A file read as one block of at most 511 units from the position.
template <class Ch>
int32_t readfile(int32_t handle, int32_t size, Ch* out, int32_t* position, const commentrules* rules) {
  if (out) out[0] = 0;
  if (!out || !position || *position < 0 || *position >= size) return -1;
  constexpr int32_t unit = static_cast<int32_t>(sizeof(Ch));
  int32_t count = (size - *position) / unit;
  if (count > kMax) count = kMax;
  if (count <= 0) return -1;
  uint8_t bytes[kMax * 2];
  qx_file_seek(handle, *position, 0);
  const int32_t got = qx_file_read(handle, bytes, count * unit);
  // A size past the file's end reads short: only the bytes read are parsed
  // (the rest of the block was never written), and none read is the end.
  if (qx_file_lasterror() || got < unit) {
    *position += count * unit;
    return -1;
  }
  count = got / unit;
  int32_t at = 0;
  int32_t result = readunits<Ch>(out, rules, [&]() -> int32_t {
    if (at >= count) return -1;
    uint8_t* b = bytes + at++ * unit;
    if (unit == 1) return *b;
    qx_sys_invertdata(b, 2);
    uint16_t u;
    std::memcpy(&u, b, 2);
    return u;
  });
  *position += at * unit;
  return result;
}

template <class Ch>
int32_t readmemory(const Ch* buffer, int32_t length, Ch* out, int32_t* position, const commentrules* rules) {
  if (out) out[0] = 0;
  constexpr int32_t unit = static_cast<int32_t>(sizeof(Ch));
  if (!out || !buffer || !position || *position < 0 || *position / unit >= length / unit) return -1;
  int32_t at = *position / unit;
  int32_t end = length / unit;
  int32_t result = readunits<Ch>(out, rules, [&]() -> int32_t {
    return at < end ? static_cast<int32_t>(static_cast<std::make_unsigned_t<Ch>>(buffer[at++])) : -1;
  });
  *position = at * unit;
  return result;
}

// A line without line feeds, carriage returns, tabs or the characters that
// start a comment under the rules goes through a stripping reader
// unchanged: it is copied (up to 511 characters). Quotes only matter to
// comments.
// The characters that stop a plain line under each set of rules, zero
// included, one table for each of the four sets.
struct stoptable {
  bool stops[4][256];
  constexpr stoptable() : stops() {
    for (int r = 0; r < 4; ++r) {
      const bool hash = (r & 1) != 0, slashes = (r & 2) != 0;
      for (int c = 0; c < 256; ++c)
        stops[r][c] = c == 0 || c == '\r' || c == '\n' || c == '\t' || c == ';' || (slashes && c == '/') || (hash && c == '#');
    }
  }
};
constexpr stoptable kStops;

bool plainline(const char* s, const commentrules& rules) {
  const bool* stops = kStops.stops[(rules.hash ? 1 : 0) | (rules.slashes ? 2 : 0)];
  int32_t i = 0;
  while (i < kMax && !stops[static_cast<uint8_t>(s[i])]) ++i;
  return i == kMax || !s[i];
}

void copyplain(char* out, const char* s) {
  int32_t i = 0;
  for (; i < kMax && s[i]; ++i) out[i] = s[i];
  out[i] = 0;
}

constexpr commentrules kFileRules{true, true};
constexpr commentrules kUnicodeFileRules{false, true};
constexpr commentrules kMemoryRules{false, false};
constexpr commentrules kSourceRules{false, true};

}  // namespace

// ---- Line readers ----

int32_t qx_kes_readrawline(int32_t handle, int32_t size, char* out, int32_t* position) {
  return readfile<char>(handle, size, out, position, nullptr);
}

int32_t qx_kes_unicodereadrawline(int32_t handle, int32_t size, char16_t* out, int32_t* position) {
  return readfile<char16_t>(handle, size, out, position, nullptr);
}

int32_t qx_kes_readvirtualrawline(const char* buffer, int32_t length, char* out, int32_t* position) {
  return readmemory<char>(buffer, length, out, position, nullptr);
}

int32_t qx_kes_unicodereadvirtualrawline(const char16_t* buffer, int32_t length, char16_t* out, int32_t* position) {
  return readmemory<char16_t>(buffer, length, out, position, nullptr);
}

int32_t qx_kes_readline(int32_t handle, int32_t size, char* out, int32_t* position) {
  return readfile<char>(handle, size, out, position, &kFileRules);
}

int32_t qx_kes_unicodereadline(int32_t handle, int32_t size, char16_t* out, int32_t* position) {
  return readfile<char16_t>(handle, size, out, position, &kUnicodeFileRules);
}

int32_t qx_kes_readvirtualline(const char* buffer, int32_t length, char* out, int32_t* position) {
  return readmemory<char>(buffer, length, out, position, &kMemoryRules);
}

int32_t qx_kes_unicodereadvirtualline(const char16_t* buffer, int32_t length, char16_t* out, int32_t* position) {
  return readmemory<char16_t>(buffer, length, out, position, &kMemoryRules);
}

namespace {

// A document line's text without its comments, as the document reader
// gives it (text may be null: an empty line).
void documentline(char* out, const char* text) {
  if (text && plainline(text, kFileRules)) {
    copyplain(out, text);
    return;
  }
  int32_t at = 0;
  readunits<char>(out, &kFileRules, [&]() -> int32_t {
    return text && at < kMax && text[at] ? static_cast<uint8_t>(text[at++]) : -1;
  });
}

}  // namespace

int32_t qx_kes_readwbtexteditorline(qx_ttexteditor* document, char* out, int32_t* index) {
  if (out) out[0] = 0;
  if (!out || !index || *index < 0 || *index >= qx_winbox_texteditorgetnbline(document)) return -1;
  char* text = nullptr;
  qx_winbox_texteditorgetline(document, &text, nullptr, nullptr, *index);
  ++*index;
  documentline(out, text);
  return 0;
}

// ---- Lexical symbols and expression units ----

namespace {

constexpr bool identifierchar(int c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '_' ||
         c == '$' || c == '@' || c == ':' || c == '"' || c == '\'';
}

struct identifiertable {
  bool is[256];
  constexpr identifiertable() : is() {
    for (int c = 0; c < 256; ++c) is[c] = identifierchar(c);
  }
};
constexpr identifiertable kIdentifier;

inline bool isidentifier(uint8_t c) { return kIdentifier.is[c]; }

using symbol = qx_tkessymbol;

}  // namespace

void qx_kesline_symbols(const char* line, std::vector<qx_tkessymbol>* out) {
  out->clear();
  if (!line) return;
  int32_t n = qx_str_getsize(line);
  int32_t i = 0;
  while (i < n) {
    uint8_t c = static_cast<uint8_t>(line[i]);
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    if (c == ';' || (c == '/' && (line[i + 1] == '/' || line[i + 1] == '*'))) return;
    int32_t start = i;
    if (!isidentifier(c)) {
      out->push_back({start, 1});
      ++i;
      continue;
    }
    while (i < n && isidentifier(static_cast<uint8_t>(line[i]))) {
      char q = line[i];
      ++i;
      if (q == '"' || q == '\'') {
        while (i < n && line[i] != q) ++i;
        if (i < n) ++i;
      }
    }
    out->push_back({start, i - start});
  }
}

namespace {

bool issymbol(const char* line, const symbol& s, char c) { return s.length == 1 && line[s.start] == c; }

}  // namespace

bool qx_kesline_unitsinto(const char* line, const std::vector<qx_tkessymbol>& sym, std::vector<char>* text,
                          std::vector<qx_tkesunit>* units) {
  qx_tkescompiler& k = qx_kes_compiler;
  size_t n = sym.size();
  // Room for everything the units can take, made before the first
  // character goes in: a symbol gives at most its own characters or three
  // ("),(" for a comma), a call four more, a unit one zero.
  size_t most = 0;
  for (const symbol& s : sym) most += static_cast<size_t>(s.length > 3 ? s.length : 3) + 5;
  const size_t start = text->size();
  if (text->capacity() < start + most) {
    const char* base = text->data();
    const bool inside = base && line >= base && line < base + start;
    const size_t at = inside ? static_cast<size_t>(line - base) : 0;
    text->reserve(std::max(start + most, 2 * text->capacity()));
    if (inside) line = text->data() + at;
  }
  text->resize(start + most);
  char* const t0 = text->data();
  size_t end = start;
  auto put = [&](const char* p, size_t m) {
    std::memcpy(t0 + end, p, m);
    end += m;
  };
  // What the units took is all that stays, whatever the outcome.
  struct trim {
    std::vector<char>* text;
    const size_t& end;
    ~trim() { text->resize(end); }
  } trimmed{text, end};
  for (size_t i = 0; i < n;) {
    const size_t begin = end;
    const symbol& s = sym[i];
    bool call = isidentifier(static_cast<uint8_t>(line[s.start])) && i + 1 < n && issymbol(line, sym[i + 1], '(');
    if (call || issymbol(line, s, '(') || issymbol(line, s, '{')) {
      char open = call ? '(' : line[s.start];
      char close = open == '(' ? ')' : '}';
      if (call) {
        put(line + s.start, static_cast<size_t>(s.length));
        put("{(", 2);
        ++i;
      }
      int32_t depth = 1;
      size_t j = i + 1;
      for (; j < n; ++j) {
        if (issymbol(line, sym[j], open)) ++depth;
        if (issymbol(line, sym[j], close) && --depth == 0) break;
        if (call && depth == 1 && issymbol(line, sym[j], ',')) put("),(", 3);
        else put(line + sym[j].start, static_cast<size_t>(sym[j].length));
      }
      if (j >= n) {
        k.error = 1;
        return false;
      }
      if (call) put(")}", 2);
      i = j + 1;
    } else {
      put(line + s.start, static_cast<size_t>(s.length));
      ++i;
    }
    const size_t length = end - begin;
    if (length > static_cast<size_t>(kMax)) {
      k.toolong = 1;
      k.error = 1;
      return false;
    }
    t0[end++] = 0;
    units->push_back({static_cast<int32_t>(begin), static_cast<int32_t>(length)});
  }
  return true;
}

// Units of a line (see qx_kes_lexicalgetexpression); false for an
// unbalanced line or a unit too long, with the flags set.
bool qx_kesline_units(const char* line, std::vector<std::string>* units) {
  units->clear();
  // Kept between calls: the scan of a line allocates nothing once warm.
  thread_local std::vector<symbol> sym;
  thread_local std::vector<char> text;
  thread_local std::vector<qx_tkesunit> spans;
  qx_kesline_symbols(line, &sym);
  text.clear();
  spans.clear();
  const bool whole = qx_kesline_unitsinto(line, sym, &text, &spans);
  if (!whole) return false;
  for (const qx_tkesunit& u : spans) units->emplace_back(text.data() + u.offset, static_cast<size_t>(u.length));
  return true;
}

int32_t qx_kes_lexicalgetsymbol(char* out, const char* line, int32_t n) {
  if (!out) return -1;
  out[0] = 0;
  // Kept between calls: the scan of a line allocates nothing once warm.
  thread_local std::vector<symbol> sym;
  qx_kesline_symbols(line, &sym);
  if (n < 0 || static_cast<size_t>(n) >= sym.size()) return -1;
  int32_t length = sym[n].length < kMax ? sym[n].length : kMax;
  std::memcpy(out, line + sym[n].start, static_cast<size_t>(length));
  out[length] = 0;
  return 0;
}

int32_t qx_kes_lexicalgetexpression(char* out, const char* line, int32_t n) {
  if (!out) return -1;
  out[0] = 0;
  std::vector<std::string> units;
  if (!qx_kesline_units(line, &units) || n < 0 || static_cast<size_t>(n) >= units.size()) return -1;
  qx_str_copy(out, units[n].c_str());
  return 0;
}

// ---- Argument counts ----

// A line of 511 characters holds at most 511 fields: each takes at least
// one character that is no separator.
constexpr int32_t kMaxFields = kMax + 1;

int32_t qx_kes_getnbargument(const char* line) {
  int32_t codes[kMaxFields];
  const int32_t scanned = qx_kesline_fieldcodes(line, codes, kMaxFields);
  if (scanned == 0 || codes[0] < 0) return 0;
  int32_t n = 0;
  while (n < kMax) {
    int32_t code = n + 1 < scanned ? codes[n + 1] : -1;
    if (code < 0) break;
    int32_t separator = code & 127;
    if (separator != (n == 0 ? QX_KES_FIELDBLANK : QX_KES_FIELDCOMMA)) return -1;
    ++n;
  }
  return n;
}

int32_t qx_kes_checknbargument(const char* line, int32_t count) {
  int32_t codes[kMaxFields];
  const int32_t scanned = qx_kesline_fieldcodes(line, codes, kMaxFields);
  auto code = [&](int32_t i) { return i >= 0 && i < scanned ? codes[i] : -1; };
  if (code(0) < 0) return -1;
  for (int32_t i = 1; i <= count; ++i) {
    int32_t c = code(i);
    if (c < 0 || (c & 127) != (i == 1 ? QX_KES_FIELDBLANK : QX_KES_FIELDCOMMA)) return -1;
  }
  return code(count + 1) < 0 ? 0 : -1;
}

// ---- Pending lines ----

namespace {

char* copyline(const char* line) {
  int32_t n = qx_str_getsize(line ? line : "");
  auto* p = static_cast<char*>(qx_mem_alloc(static_cast<uint32_t>(n + 1), kSource, __LINE__));
  if (p) {
    std::memcpy(p, line ? line : "", static_cast<size_t>(n));
    p[n] = 0;
  }
  return p;
}

}  // namespace

void qx_kes_insertline(const char* line) {
  qx_tkescompiler& k = qx_kes_compiler;
  if (char* p = copyline(line)) k.pending.push_back({p, k.templatedepth});
}

void qx_kes_insertlastline(const char* line) {
  qx_tkescompiler& k = qx_kes_compiler;
  if (char* p = copyline(line)) k.pending.insert(k.pending.begin(), {p, k.templatedepth});
}

int32_t qx_kes_getinsertedline(char* out) {
  if (out) out[0] = 0;
  std::vector<qx_tkespending>& p = qx_kes_compiler.pending;
  if (p.empty()) return -1;
  char* top = p.back().text;
  p.pop_back();
  if (out) qx_str_copy(out, top);
  qx_mem_dealloc(top, kSource, __LINE__);
  return 0;
}

// ---- The compiler's next line ----

namespace {

// The compiler's next line, the source's lines given by next: it writes the
// next line as a document would hold it into its argument and returns
// true, or false at the end of the source (leaving it empty).
template <class F>
int32_t sourceline(char* out, F next) {
  out[0] = 0;
  qx_tkescompiler& k = qx_kes_compiler;
  int32_t result;
  char text[512];
  if (!k.pending.empty()) {
    k.templatedepth = k.pending.back().templatedepth;
    qx_kes_getinsertedline(text);
    result = 1;
  } else if (k.stringdepth > 0) {
    k.templatedepth = 0;
    if (!next(out)) return -1;
    return 0;
  } else {
    k.templatedepth = 0;
    char raw[512];
    result = next(raw) ? 0 : -1;
    if (result == 0) documentline(text, raw);
    else text[0] = 0;
  }
  // A single colon at either end is no separator ("::" is a scope).
  char* start = text;
  if (start[0] == ':' && start[1] != ':') ++start;
  int32_t n = qx_str_getsize(start);
  if (n > 1 && start[n - 1] == ':' && start[n - 2] != ':') start[n - 1] = 0;
  // Once more without comments; the first lone colon outside quotes splits.
  if (plainline(start, kSourceRules)) {
    copyplain(out, start);
  } else {
    int32_t at = 0;
    readunits<char>(out, &kSourceRules, [&]() -> int32_t {
      return at < kMax && start[at] ? static_cast<uint8_t>(start[at++]) : -1;
    });
  }
  // Only a line with a colon can hold a separator.
  const bool colon = std::strchr(out, ':') != nullptr;
  int32_t quote = 0;
  for (int32_t i = 0; colon && out[i]; ++i) {
    char c = out[i];
    if (quote) {
      if ((quote == 1 && c == '"') || (quote == 2 && c == '\'')) quote = 0;
      continue;
    }
    if (c == '"') quote = 1;
    else if (c == '\'') quote = 2;
    else if (c == ':' && out[i + 1] != ':' && (i == 0 || out[i - 1] != ':')) {
      qx_kes_insertline(out + i + 1);
      out[i] = 0;
      break;
    }
  }
  return result;
}

}  // namespace

int32_t qx_kes_readsourceline(qx_ttexteditor* document, char* out, int32_t* index) {
  if (!out || !index) return -1;
  return sourceline(out, [&](char* line) {
    line[0] = 0;
    if (*index < 0 || *index >= qx_winbox_texteditorgetnbline(document)) return false;
    char* text = nullptr;
    qx_winbox_texteditorgetline(document, &text, nullptr, nullptr, (*index)++);
    qx_str_copy(line, text);
    return true;
  });
}

int32_t qx_kescompile_readtextline(const char* text, int32_t size, char* out, int32_t* position) {
  if (!out || !position) return -1;
  return sourceline(out, [&](char* line) { return qx_kes_readvirtualrawline(text, size, line, position) == 0; });
}
