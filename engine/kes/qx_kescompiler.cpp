#include "qx_kescompiler.h"

#include <cstring>
#include <type_traits>

namespace {

// A line is a text of at most 511 units: position 511 and beyond read as
// its end, whatever the buffer holds there.
template <class Ch>
struct linereader {
  const Ch* line;
  bool hash;  // "#" starts a comment (8-bit lines only)
  uint32_t at(int32_t i) const { return i < 511 ? static_cast<std::make_unsigned_t<Ch>>(line[i]) : 0; }
  // "#", ";", "//" or "/*" at i: the rest of the line is a comment.
  bool comment(int32_t i) const {
    uint32_t c = at(i);
    return (hash && c == '#') || c == ';' || (c == '/' && (at(i + 1) == '/' || at(i + 1) == '*'));
  }
};

bool isquote(uint32_t c) { return c == '"' || c == '\''; }

}  // namespace

// The scan runs over fields 0 to n - 1 (skipping them) and then copies field
// n. Skipping and copying differ on purpose: a skipped field ends right after
// its closing quote, a copied one goes on to the next separator, so
// x abc"def"ghi,5 copies field 1 as abcdefghi but finds ghi as field 2.
namespace {

// The scan of one field, in three steps. lead: the separators and an
// opening quote before it (false at the end of the line). skip: past it as
// a field before the one wanted (false when the line ends in it). copy: the
// field into out, giving its separator code.
struct fieldstart {
  int32_t separator = QX_KES_FIELDNOSEPARATOR;
  uint32_t quote = 0;
  bool leadingcomma = false;
};

template <class Ch>
bool lead(const linereader<Ch>& r, int32_t& pos, int32_t field, fieldstart& f) {
  for (;;) {
    uint32_t c = r.at(pos);
    if (c == ' ' || (c == '(' && field == 1)) {
      if (f.separator == QX_KES_FIELDNOSEPARATOR) f.separator = QX_KES_FIELDBLANK;
      ++pos;
    } else if (c == ',') {
      f.separator = QX_KES_FIELDCOMMA;
      f.leadingcomma = true;
      ++pos;
    } else if (isquote(c)) {
      f.quote = c;
      ++pos;
      return true;
    } else if (!c || r.comment(pos)) {
      return false;
    } else {
      return true;
    }
  }
}

template <class Ch>
bool skip(const linereader<Ch>& r, int32_t& pos, int32_t field, uint32_t quote, bool& callform) {
  for (;;) {
    uint32_t c = r.at(pos);
    if (!c) return false;
    if (quote) {
      if (c == quote && r.at(pos + 1) == quote) {
        pos += 2;
      } else if (c == quote) {
        ++pos;
        return true;  // the closing quote ends a skipped field at once
      } else {
        ++pos;
      }
      continue;
    }
    if (isquote(c)) {
      quote = c;
      ++pos;
      continue;
    }
    if (r.comment(pos)) return false;
    if (c == ',') return true;
    if (field == 0 && (c == ' ' || c == '(')) {
      callform = c == '(';
      return true;
    }
    ++pos;
  }
}

template <class Ch>
int32_t copy(const linereader<Ch>& r, int32_t pos, int32_t field, const fieldstart& f, bool callform, Ch* out) {
  uint32_t quote = f.quote;
  int32_t code = f.separator | (quote ? QX_KES_FIELDQUOTED : 0);
  int32_t length = 0;
  for (;;) {
    uint32_t c = r.at(pos);
    if (!c) break;
    if (quote) {
      if (c == quote && r.at(pos + 1) == quote) {
        out[length++] = static_cast<Ch>(c);
        pos += 2;
      } else {
        if (c == quote)
          quote = 0;
        else
          out[length++] = static_cast<Ch>(c);
        ++pos;
      }
      continue;
    }
    if (isquote(c)) {
      quote = c;
      code |= QX_KES_FIELDQUOTED;
      ++pos;
      continue;
    }
    if (c == ',' || r.comment(pos) || (field == 0 && (c == '(' || c == ' '))) {
      out[length] = 0;
      if (field == 0 && c == ' ' && length == 0) return -1;
      return code;
    }
    if (c != ' ') out[length++] = static_cast<Ch>(c);  // fields 1 and later drop blanks
    ++pos;
  }

  // The line ended inside the field.
  out[length] = 0;
  if (quote) return -1;
  if (callform && field >= 1) {
    if (length == 0 || out[length - 1] != ')') {
      out[0] = 0;
      return -1;
    }
    out[--length] = 0;
    if (length == 0) {
      bool quoted = (code & QX_KES_FIELDQUOTED) != 0;
      return quoted && (f.separator == QX_KES_FIELDBLANK || f.separator == QX_KES_FIELDCOMMA) ? code : -1;
    }
  }
  return code;
}

template <class Ch>
int32_t getfield(Ch* out, const Ch* line, int32_t n, bool hash) {
  if (!out) return -1;
  out[0] = 0;
  if (!line || n < 0) return -1;
  const linereader<Ch> r{line, hash};
  if (!r.at(0)) return -1;

  int32_t pos = 0;
  bool callform = false;  // field 0 ended on "(": name(a, b)
  for (int32_t field = 0;; ++field) {
    fieldstart f;
    if (!lead(r, pos, field, f)) return -1;
    // A comma before the keyword leaves the line without any field.
    if (field == 0 && f.leadingcomma) return -1;
    if (field == n) return copy(r, pos, field, f, callform, out);
    if (!skip(r, pos, field, f.quote, callform)) return -1;
  }
}

// Each field is copied from where a skip of the fields before it leaves the
// scan, as getfield would reach it.
int32_t scancodes(const char* line, int32_t* codes, int32_t max) {
  const linereader<char> r{line, true};
  int32_t pos = 0;
  bool callform = false;
  char scratch[512];
  for (int32_t field = 0; field < max; ++field) {
    fieldstart f;
    if (!lead(r, pos, field, f)) return field;
    if (field == 0 && f.leadingcomma) return 0;
    codes[field] = copy(r, pos, field, f, callform, scratch);
    if (!skip(r, pos, field, f.quote, callform)) return field + 1;
  }
  return max;
}

// The compiler asks for the fields of one line many times over (its
// argument count, then each operand), and of a few lines in turn while it
// folds generated lines: the last lines split on this thread are kept, with
// where each of their fields starts and, once asked, its copy and code, so
// that each field is scanned once however often it is read.
class splitline {
 public:
  // Whether this holds line.
  bool holds(const char* line) const { return loaded_ && line[0] == line_[0] && std::strncmp(line, line_, 511) == 0; }

  // Field n (at least 0) of the line held into out: what getfield gives.
  int32_t field(char* out, int32_t n) {
    if (whole_) return n < count_ ? copied(n, out) : -1;
    return getfield<char>(out, line_, n, true);
  }

  // The codes of fields 0 .. max - 1, as qx_kesline_fieldcodes gives them.
  int32_t codes(int32_t* codes, int32_t max) {
    char scratch[512];
    if (!whole_) return scancodes(line_, codes, max);
    int32_t n = count_ < max ? count_ : max;
    for (int32_t i = 0; i < n; ++i) codes[i] = copied(i, scratch);
    return n;
  }

  void load(const char* line) {
    const size_t length = strnlen(line, 511);
    std::memcpy(line_, line, length);
    line_[length] = 0;
    loaded_ = true;
    whole_ = false;
    used_ = 0;
    count_ = 0;
    if (!std::strpbrk(line_, "\"'#;/(")) {
      plain();
      return;
    }
    // Where each field starts, as the scan of getfield reaches it; the
    // fields from count_ on do not exist.
    const linereader<char> r{line_, true};
    int32_t pos = 0;
    bool callform = false;
    for (int32_t field = 0;; ++field) {
      fieldstart f;
      if (!lead(r, pos, field, f)) break;
      if (field == 0 && f.leadingcomma) break;
      // Every field but the last spans two characters at least, so this
      // holds a line of 511: a longer list is read by the plain scan.
      if (count_ == kFields) return;
      start_[count_++] = {pos, f, callform, 0, -1};
      if (!skip(r, pos, field, f.quote, callform)) break;
    }
    whole_ = true;
  }

 private:
  // A line without quotes, comments or a "(": blanks and commas separate
  // the fields, the keyword ends at either, and the arguments lose their
  // blanks. Each field is copied at once.
  void plain() {
    int32_t pos = 0;
    for (int32_t field = 0;; ++field) {
      int32_t separator = QX_KES_FIELDNOSEPARATOR;
      bool comma = false;
      for (char c = line_[pos]; c == ' ' || c == ','; c = line_[++pos]) {
        if (c == ',') {
          separator = QX_KES_FIELDCOMMA;
          comma = true;
        } else if (separator == QX_KES_FIELDNOSEPARATOR) {
          separator = QX_KES_FIELDBLANK;
        }
      }
      if (!line_[pos] || (field == 0 && comma)) break;
      const int32_t text = static_cast<int32_t>(used_);
      for (char c = line_[pos]; c && c != ',' && !(field == 0 && c == ' '); c = line_[++pos])
        if (c != ' ') pool_[used_++] = c;
      pool_[used_++] = 0;
      start_[count_++] = {pos, fieldstart{separator, 0, comma}, false, separator, text};
    }
    whole_ = true;
  }

  struct start {
    int32_t pos;
    fieldstart f;
    bool callform;
    int32_t code;  // the copy's code, once copied
    int32_t text;  // offset of the copy in the pool, -1 before the copy or when it did not fit
  };

  int32_t copied(int32_t n, char* out) {
    start& s = start_[n];
    if (s.text >= 0) {
      std::memcpy(out, pool_ + s.text, std::strlen(pool_ + s.text) + 1);
      return s.code;
    }
    const linereader<char> r{line_, true};
    s.code = copy(r, s.pos, n, s.f, s.callform, out);
    const size_t size = std::strlen(out) + 1;
    if (used_ + size <= sizeof pool_) {
      std::memcpy(pool_ + used_, out, size);
      s.text = static_cast<int32_t>(used_);
      used_ += size;
    }
    return s.code;
  }

  static constexpr int32_t kFields = 260;
  char line_[512] = {0};
  bool loaded_ = false;
  bool whole_ = false;  // start_ holds every field of the line
  int32_t count_ = 0;
  start start_[kFields];
  char pool_[2048];
  size_t used_ = 0;
};

// The lines kept: the one read last is tried first, a new one takes the
// place of the one read longest ago.
class splitlines {
 public:
  splitline& get(const char* line) {
    if (lines_[last_].holds(line)) return lines_[last_];
    for (int32_t i = 0; i < kLines; ++i)
      if (i != last_ && lines_[i].holds(line)) {
        stamp_[i] = ++clock_;
        return lines_[last_ = i];
      }
    int32_t oldest = 0;
    for (int32_t i = 1; i < kLines; ++i)
      if (stamp_[i] < stamp_[oldest]) oldest = i;
    lines_[oldest].load(line);
    stamp_[oldest] = ++clock_;
    return lines_[last_ = oldest];
  }

 private:
  static constexpr int32_t kLines = 4;
  splitline lines_[kLines];
  uint64_t stamp_[kLines] = {0};
  uint64_t clock_ = 0;
  int32_t last_ = 0;
};

thread_local splitlines lastlines;

}  // namespace

int32_t qx_kes_getfield(char* out, const char* line, int32_t n) {
  if (!out) return -1;
  out[0] = 0;
  if (!line || n < 0 || !line[0]) return -1;
  return lastlines.get(line).field(out, n);
}

int32_t qx_kes_getelement(char* out, const char* value, int32_t n) {
  if (!out) return -1;
  out[0] = 0;
  if (!value || n < 0) return -1;
  // Read as a line: 511 characters at most.
  const linereader<char> r{value, false};
  auto blank = [&](int32_t i) { return r.at(i) == ' ' || r.at(i) == '\t'; };
  int32_t i = 0;
  while (blank(i)) ++i;
  if (!r.at(i)) return -1;  // a blank value lists nothing
  for (int32_t index = 0;; ++index) {
    while (blank(i)) ++i;
    const bool copying = index == n;
    int32_t used = 0, kept = 0;  // kept: the length without trailing blanks
    if (r.at(i) == '"') {
      for (++i; r.at(i); ++i) {
        if (r.at(i) == '"' && r.at(i + 1) != '"') break;
        if (r.at(i) == '"') ++i;
        if (copying) out[used++] = static_cast<char>(r.at(i));
      }
      kept = used;
      while (r.at(i) && r.at(i) != ',') ++i;
    } else {
      for (; r.at(i) && r.at(i) != ','; ++i) {
        if (!copying) continue;
        out[used++] = static_cast<char>(r.at(i));
        if (!blank(i)) kept = used;
      }
    }
    if (copying) {
      out[kept] = 0;
      return 0;
    }
    if (r.at(i) != ',') return -1;
    ++i;
  }
}

int32_t qx_kes_unicodegetfield(char16_t* out, const char16_t* line, int32_t n) {
  return getfield<char16_t>(out, line, n, false);
}

int32_t qx_kesline_fieldcodes(const char* line, int32_t* codes, int32_t max) {
  if (!line || !line[0]) return 0;
  return lastlines.get(line).codes(codes, max);
}
