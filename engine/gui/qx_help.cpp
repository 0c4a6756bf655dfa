#include "qx_help.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "qx_array.h"
#include "qx_bitmap.h"
#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_filereplace.h"
#include "qx_filevirtual.h"
#include "qx_kes.h"
#include "qx_kesbind.h"
#include "qx_kescompiler.h"
#include "qx_kestools.h"
#include "qx_mem.h"
#include "qx_morvatinname.h"
#include "qx_packfile.h"
#include "qx_str.h"
#include "qx_winboxgui.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_help);

// The kinds of element, each with its colour and HTML tags.
enum : int32_t { kprint, ktitl0, ktitl1, ktitl2, ktitl3, kindex, kcomnt, kcodes, kwarng, knbelement };

struct element {
  int32_t color[4];   // alpha, red, green, blue
  char open[512];     // HTML open tag; empty: the element's own font wrapper
  char close[512];
};

// A list of 512-byte lines (an engine array pair).
struct lines {
  int32_t count;
  char* cells;
};

struct output {
  int32_t open;
  int32_t handle;     // replacement handle of the file being written
  char name[512];
  int32_t line;       // line counter, for the page markers
  int32_t page;
  lines index;        // the document index, one line per title
};

struct state {
  int32_t createindex;
  element elements[knbelement];
  int32_t background[4];
  char rulename[512];
  qx_tbitmap* rulepicture;  // loaded from rulename, or null
  int32_t rulecolor[4];
  output text;
  output etxt;              // the file is written whole at close
  qx_ttexteditor* document; // the ETXT document being built
  output html;
  char title[512];          // the HTML page title
  int32_t nbnumber;         // in step with html.index: the ETXT running total
  int32_t* numbers;         // when each entry was made (no ETXT output yet: 0)
  int32_t etxttotal;        // lines the ETXT output has inserted, from 1 at its open
  char content[512];        // the content file, kept across documents
};

// All zero at program start: every colour 0, 0, 0, 0, every tag empty.
state S;

// ---- Small helpers ----

void setcolor(int32_t* color, int32_t a, int32_t r, int32_t g, int32_t b) {
  color[0] = a;
  color[1] = r;
  color[2] = g;
  color[3] = b;
}

bool isdefault(int32_t a, int32_t r, int32_t g, int32_t b) { return a == 255 && r == 0 && g == 0 && b == 0; }
bool isdefault(const int32_t* c) { return isdefault(c[0], c[1], c[2], c[3]); }

// Six lower-case hexadecimal digits of red x 65536 + green x 256 + blue.
void hexof(char* out, int32_t r, int32_t g, int32_t b) {
  char hex[512];
  qx_str_inttohex(hex, static_cast<uint32_t>(r * 65536 + g * 256 + b));
  qx_str_copy(out, hex + 4);
}

// The colour a writer uses: its arguments (each to its low 8 bits), or for
// 255, 0, 0, 0 the element's setting as it stands.
void writercolor(char* out, const int32_t* setting, int32_t a, int32_t r, int32_t g, int32_t b) {
  if (isdefault(a, r, g, b)) hexof(out, setting[1], setting[2], setting[3]);
  else hexof(out, r & 255, g & 255, b & 255);
}

void append(lines* l, const char* text) {
  auto* cell = static_cast<char*>(qx_array_insertcellend(&l->count, reinterpret_cast<void**>(&l->cells), 512, kSource,
                                                        __LINE__));
  if (cell) qx_str_copy(cell, text);
}

void empty(lines* l) { qx_array_free(&l->count, reinterpret_cast<void**>(&l->cells), kSource, __LINE__); }

const char* lineof(const lines& l, int32_t i) { return l.cells + static_cast<size_t>(i) * 512; }

void write(output& o, const char* text) {
  if (o.open) qx_file_write(o.handle, text, static_cast<int32_t>(std::strlen(text)));
}

void writeline(output& o, const char* text) {
  write(o, text);
  write(o, "\n");
}

// ---- ETXT output ----

// RGB565 of a colour's red, green and blue.
int32_t rgb565(int32_t r, int32_t g, int32_t b) { return (r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3; }

// The ETXT colour of a writer: its arguments, or for 255, 0, 0, 0 the
// setting's.
int32_t etxtcolor(const int32_t* setting, int32_t a, int32_t r, int32_t g, int32_t b) {
  if (isdefault(a, r, g, b)) return rgb565(setting[1], setting[2], setting[3]);
  return rgb565(r, g, b);
}

// Appends a line to the document.
void etxtline(const char* text, int32_t colour, int32_t bitmap = -1) {
  qx_winbox_texteditorinsertline(S.document, text, colour, bitmap, qx_winbox_texteditorgetnbline(S.document));
}

void etxtcount(int32_t n) {
  S.etxt.line += n;
  S.etxttotal += n;
}

// A picture shown in the document: the line that carries it and a blank
// line for every 6 of its rows, so the text continues below it.
void etxtpicture(qx_tbitmap* picture) {
  int32_t index = qx_winbox_texteditorinsertbitmap(S.document, picture);
  if (index < 0) {
    qx_bitmap_free(picture);
    return;
  }
  char blanks[512];
  std::memset(blanks, ' ', 511);
  blanks[511] = 0;
  etxtline(blanks, -1, index);
  int32_t rows = qx_bitmap_getsizey(picture) / 6;
  for (int32_t i = 0; i < rows; ++i) etxtline(blanks, -1);
  etxtcount(rows + 1);
}

void repeat(char* out, char c, int32_t n) {
  int32_t i = 0;
  for (; i < n && i < 511; ++i) out[i] = c;
  out[i] = 0;
}

// The operations that open and close an output, for its console lines.
const char* opener(const output& o) { return &o == &S.text ? "qx_help_textopen" : "qx_help_htmlopen"; }
const char* closer(const output& o) { return &o == &S.text ? "qx_help_textclose" : "qx_help_htmlclose"; }

// Starts an output over a new file. One already open is ended as it stands.
void endfile(output& o, const char* operation);
void startfile(output& o, const char* kind, const char* filename) {
  if (o.open) endfile(o, opener(o));
  char text[512];
  qx_str_copy(text, "Creating ");
  qx_str_append(text, kind);
  qx_str_append(text, " document:\"");
  qx_str_append(text, filename);
  qx_str_append(text, "\"...");
  qx_winbox_printconsol(text);
  qx_winbox_showconsol(-1, -1);
  qx_str_copy(o.name, filename);
  o.handle = qx_filereplace_begin(opener(o), filename);
  o.open = 1;
  o.line = 1;
  o.page = 1;
  empty(&o.index);
}

// Puts the written file in place; when it cannot be, the old file stays and
// the console names it (begin said it already when the file never opened).
void endfile(output& o, const char* operation) {
  qx_filereplace_end(operation, o.name, o.handle, true);
  o.handle = -1;
  o.open = 0;
  empty(&o.index);
}

// The page marker of ordinary lines: past the 63rd line of a page the line
// is padded to 68 characters and carries the page number.
void pagemark(output& o, char* text) {
  ++o.line;
  if (o.line <= 63) return;
  while (qx_str_getsize(text) < 68) qx_str_append(text, " ");
  qx_str_append(text, " - Page ");
  qx_str_appenddec(text, o.page);
  qx_str_append(text, " -");
  o.line &= 63;
  ++o.page;
}

// An index line: prefix, title, " ." and dots while the line is at most
// width long, then ". " and the page.
void indexline(char* out, const char* prefix, const char* title, int32_t width, int32_t page) {
  qx_str_copy(out, prefix);
  qx_str_append(out, title);
  qx_str_append(out, " .");
  while (qx_str_getsize(out) <= width && qx_str_getsize(out) < 511) qx_str_append(out, ".");
  qx_str_append(out, ". ");
  qx_str_appenddec(out, page);
}

// ---- HTML text ----

constexpr char kPunctuation[] = "<font size=\"3\" color=\"#0000ff\">";

bool alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

const char* escape(char c, bool blank, char* one) {
  switch (c) {
    case '&': return "&amp;";
    case ';': return "&#59;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case ' ':
      if (blank) return "&nbsp;";
      [[fallthrough]];
    default:
      one[0] = c;
      one[1] = 0;
      return one;
  }
}

// A line of ordinary text: blanks as "&nbsp;", the four escapes, with
// punctuation colouring every character but letters and digits, and with
// breaking after a blank or comma met past column 159.
void writehtmltext(const char* text, bool punctuation, bool breaking) {
  int32_t column = 0;
  for (const char* p = text; *p; ++p) {
    char one[2];
    const char* piece = escape(*p, true, one);
    bool colour = punctuation && !alnum(*p);
    if (colour) write(S.html, kPunctuation);
    write(S.html, piece);
    if (colour) write(S.html, "</font>");
    if (breaking && (*p == ' ' || *p == ',') && column > 159) {
      write(S.html, "<br>");
      column = 1;
    } else {
      ++column;
    }
  }
}

// A title: the four escapes only, blanks kept.
void writehtmltitle(const char* text) {
  for (const char* p = text; *p; ++p) {
    char one[2];
    write(S.html, escape(*p, false, one));
  }
}

void fontwrapper(const char* rrggbb, const char* before = "") {
  write(S.html, before);
  write(S.html, "<font size=\"3\" color=\"#");
  write(S.html, rrggbb);
  write(S.html, "\">");
}

// ---- Writers ----

// The lines of a title (3 for levels 0 and 1, else 2): bars of "=" ("-" at
// level 3) around or under it, level 0 with a margin of 20 blanks.
int32_t titlelines(int32_t level, const char* t, char (*rows)[512]) {
  char bar[512], margin[21];
  repeat(bar, level == 3 ? '-' : '=', qx_str_getsize(t));
  repeat(margin, ' ', level == 0 ? 20 : 0);
  int32_t n = 0;
  const char* parts[] = {level <= 1 ? bar : nullptr, t, bar};
  for (const char* middle : parts) {
    if (!middle) continue;
    qx_str_copy(rows[n], margin);
    qx_str_append(rows[n++], middle);
  }
  return n;
}

void title(int32_t level, const char* t, int32_t a, int32_t r, int32_t g, int32_t b) {
  const element& e = S.elements[ktitl0 + level];
  static const char* const kPrefix[] = {"  ", "    ", "      ", "        "};
  char rows[3][512], index[512];
  int32_t n = titlelines(level, t, rows);
  if (S.text.open) {
    indexline(index, kPrefix[level], t, 66, S.text.page);
    append(&S.text.index, index);
    for (int32_t i = 0; i < n; ++i) writeline(S.text, rows[i]);
    S.text.line += n;
  }
  if (S.etxt.open) {
    indexline(index, kPrefix[level], t, 66, S.etxt.page);
    append(&S.etxt.index, index);
    int32_t colour = etxtcolor(e.color, a, r, g, b);
    for (int32_t i = 0; i < n; ++i) etxtline(rows[i], colour);
    etxtcount(n);
  }
  if (S.html.open) {
    int32_t k = S.html.index.count;
    char anchor[512];
    qx_str_copy(anchor, level == 2 ? "<h3><a name=\"" : "<a name=\"");
    qx_str_appenddec(anchor, k);
    qx_str_append(anchor, "\"></a>");
    write(S.html, anchor);
    char rrggbb[512];
    writercolor(rrggbb, e.color, a, r, g, b);
    static const char* const kOpen[] = {"<h1><center><b><i>\n", "<h2><center><b><u>\n", "<b><u>\n", "<h4><b><u>\n"};
    static const char* const kSize[] = {"6", "5", "4", "3"};
    static const char* const kClose[] = {"</font></i></b></center></h1>\n", "</font></u></b></center></h2>\n",
                                         "</font></u></b></h3>", "</font></u></b></h4>"};
    if (!e.open[0]) {
      write(S.html, kOpen[level]);
      write(S.html, "<font size=\"");
      write(S.html, kSize[level]);
      write(S.html, "\" color=\"#");
      write(S.html, rrggbb);
      write(S.html, "\">");
    }
    char digit[2] = {static_cast<char>('0' + level), 0};
    indexline(index, digit, t, 63 - 2 * level, S.html.page);
    append(&S.html.index, index);
    auto* number = static_cast<int32_t*>(
        qx_array_insertcellend(&S.nbnumber, reinterpret_cast<void**>(&S.numbers), 4, kSource, __LINE__));
    if (number) *number = S.etxttotal;
    write(S.html, e.open);
    writehtmltitle(t);
    write(S.html, e.close);
    if (!e.open[0]) write(S.html, kClose[level]);
    ++S.html.line;
  }
}

void ordinary(int32_t kind, const char* text, int32_t a, int32_t r, int32_t g, int32_t b) {
  const element& e = S.elements[kind];
  char t[512];
  qx_str_copy(t, text);
  if (S.text.open) {
    char line[512];
    qx_str_copy(line, t);
    pagemark(S.text, line);
    writeline(S.text, line);
  }
  if (S.etxt.open) {
    char line[512];
    qx_str_copy(line, t);
    pagemark(S.etxt, line);
    ++S.etxttotal;
    bool plain = kind == kprint && isdefault(a, r, g, b) && isdefault(e.color);
    etxtline(line, plain ? -1 : etxtcolor(e.color, a, r, g, b));
  }
  if (!S.html.open) return;
  char line[512];
  qx_str_copy(line, t);
  pagemark(S.html, line);
  if (e.open[0]) {
    write(S.html, e.open);
    writehtmltext(line, false, true);
    write(S.html, e.close);
    write(S.html, "<br>\n");
    return;
  }
  bool punctuation = false;
  char rrggbb[512];
  writercolor(rrggbb, e.color, a, r, g, b);
  const char* before = kind == kcodes ? "<tt>" : "";
  if (isdefault(a, r, g, b) && isdefault(e.color) && kind == kprint) {
    write(S.html, "<font size=\"3\">");
    punctuation = true;
  } else if (isdefault(a, r, g, b) && isdefault(e.color) && kind == kcodes) {
    fontwrapper("000000", before);
    punctuation = true;
  } else {
    fontwrapper(rrggbb, before);
  }
  writehtmltext(line, punctuation, true);
  write(S.html, kind == kcodes ? "</font></tt>\n" : "</font>");
  write(S.html, "<br>\n");
}

// Reads a text file line by line; false when it is missing or empty.
template <class F>
bool eachline(const char* filename, F f) {
  int32_t size = qx_file_getsize(filename);
  if (size <= 0) return false;
  int32_t h = -1;
  qx_file_open(filename, &h, QX_FILE_READ);
  qx_tfileowner owned(h);
  if (h < 0) return false;
  char line[512];
  int32_t position = 0;
  while (qx_kes_readrawline(h, size, line, &position) == 0) f(line);
  qx_file_close(h);
  return true;
}

// The title of an index entry (level digit + title + " ." + dots + ". " +
// page), found by scanning back over the page and the dot run.
void entrytitle(char* out, const char* entry) {
  int32_t n = qx_str_getsize(entry), p = 0;
  bool dots = false;
  for (int32_t i = n - 1; i >= 2; --i) {
    if (!dots) {
      dots = entry[i] == '.';
    } else if (entry[i] != '.') {
      p = i;
      break;
    }
  }
  out[0] = 0;
  if (p > 1) qx_str_middle(out, entry, 1, p - 1);
}

// The content file's lines follow what it holds. It is written whole (what
// it held, then the lines), so a write that fails leaves it as it was; a
// stream of the process takes the lines alone.
void appendcontent() {
  if (!S.content[0]) return;
  std::string text;
  if (const int32_t size = qx_file_getkeptsize(S.content); size > 0) {
    int32_t h = -1;
    qx_file_open(S.content, &h, QX_FILE_READ);
    qx_tfileowner owned(h);
    text.resize(static_cast<size_t>(size));
    const bool read = h >= 0 && qx_file_read(h, text.data(), size) == size;
    qx_file_close(h);
    if (!read) {
      qx_filereplace_refuse("qx_help_htmlclose", S.content, "what it holds could not be read");
      return;
    }
  }
  for (int32_t k = 0; k < S.html.index.count; ++k) {
    const char* entry = lineof(S.html.index, k);
    char titletext[512], line[512];
    entrytitle(titletext, entry);
    qx_str_copy(line, "  qx_help_content \"");
    qx_str_append(line, titletext);
    qx_str_append(line, "\",\"");
    qx_str_append(line, S.title);
    qx_str_append(line, "\",");
    qx_str_appendchar(line, entry[0]);
    qx_str_append(line, ",");
    qx_str_appenddec(line, k);
    qx_str_append(line, ",");
    qx_str_appenddec(line, k < S.nbnumber ? S.numbers[k] : 0);
    qx_str_append(line, "\n");
    text += line;
  }
  qx_filereplace_write("qx_help_htmlclose", S.content, [&text](int32_t h) {
    const int32_t n = static_cast<int32_t>(text.size());
    return text.size() <= INT32_MAX && qx_file_write(h, text.data(), n) == n;
  });
}

void writeindex() {
  char rrggbb[512];
  hexof(rrggbb, S.elements[ktitl1].color[1], S.elements[ktitl1].color[2], S.elements[ktitl1].color[3]);
  write(S.html, "<center><b><i><u><font size=\"4\" ");
  write(S.html, "color=\"#");
  write(S.html, rrggbb);
  write(S.html, "\">\n");
  write(S.html, "Document index\n");
  write(S.html, "</font></u></i></b></center><br><tt>\n");
  const element& e = S.elements[kindex];
  hexof(rrggbb, e.color[1], e.color[2], e.color[3]);
  for (int32_t k = 0; k < S.html.index.count; ++k) {
    const char* entry = lineof(S.html.index, k);
    int32_t level = entry[0] - '0';
    for (int32_t i = 0; i < 2 * (level + 1) && i < 8; ++i) write(S.html, "&nbsp;");
    char anchor[512];
    qx_str_copy(anchor, "<a href=\"#");
    qx_str_appenddec(anchor, k);
    qx_str_append(anchor, "\">");
    write(S.html, anchor);
    fontwrapper(rrggbb);
    writehtmltext(entry + 1, false, false);
    write(S.html, "</font></a>");
    write(S.html, "<br>\n");
  }
}

}  // namespace

// ---- Settings ----

void qx_help_setflagcreateindex() { S.createindex = 1; }
void qx_help_resetflagcreateindex() { S.createindex = 0; }
void qx_help_setbackgroundcolor(int32_t a, int32_t r, int32_t g, int32_t b) { setcolor(S.background, a, r, g, b); }

#define QX_HELP_ELEMENT(name, kind)                                                  \
  void qx_help_set##name##color(int32_t a, int32_t r, int32_t g, int32_t b) {        \
    setcolor(S.elements[kind].color, a, r, g, b);                                    \
  }                                                                                  \
  void qx_help_set##name##htmltag(const char* open, const char* close) {             \
    qx_str_copy(S.elements[kind].open, open);                                            \
    qx_str_copy(S.elements[kind].close, close);                                          \
  }
QX_HELP_ELEMENT(print, kprint)
QX_HELP_ELEMENT(titl0, ktitl0)
QX_HELP_ELEMENT(titl1, ktitl1)
QX_HELP_ELEMENT(titl2, ktitl2)
QX_HELP_ELEMENT(titl3, ktitl3)
QX_HELP_ELEMENT(index, kindex)
QX_HELP_ELEMENT(comnt, kcomnt)
QX_HELP_ELEMENT(codes, kcodes)
QX_HELP_ELEMENT(warng, kwarng)
#undef QX_HELP_ELEMENT

void qx_help_sethlinecolor(const char* picture, int32_t a, int32_t r, int32_t g, int32_t b) {
  qx_str_copy(S.rulename, picture);
  // A picture loaded before is freed whatever replaces it.
  qx_bitmap_free(S.rulepicture);
  S.rulepicture = nullptr;
  if (S.rulename[0]) {
    S.rulepicture = qx_bitmap_loadall(S.rulename);
    qx_bitmap_crunch(S.rulepicture, 6);
  }
  setcolor(S.rulecolor, a, r, g, b);
}

// ---- Outputs ----

void qx_help_textopen(const char* filename) { startfile(S.text, "text", filename); }

void qx_help_textclose() {
  if (!S.text.open) return;
  writeline(S.text, "==============");
  writeline(S.text, "Document index");
  writeline(S.text, "==============");
  for (int32_t i = 0; i < S.text.index.count; ++i) writeline(S.text, lineof(S.text.index, i));
  endfile(S.text, closer(S.text));
}

void qx_help_etxtopen(const char* filename) {
  char text[512];
  qx_str_copy(text, "Creating etxt document:\"");
  qx_str_append(text, filename);
  qx_str_append(text, "\"...");
  qx_winbox_printconsol(text);
  qx_winbox_showconsol(-1, -1);
  // A document still open was never saved: it goes. The file is written
  // whole at close, so the old one stays until then.
  qx_winbox_texteditorfree(S.document);
  S.document = qx_winbox_texteditornew();
  qx_str_copy(S.etxt.name, filename);
  S.etxt.open = 1;
  S.etxt.line = S.etxt.page = S.etxttotal = 1;
  empty(&S.etxt.index);
}

void qx_help_etxtclose() {
  if (!S.etxt.open) return;
  const int32_t* comnt = S.elements[kcomnt].color;
  int32_t colour = rgb565(comnt[1], comnt[2], comnt[3]);
  etxtline("==============", colour);
  etxtline("Document index", colour);
  etxtline("==============", colour);
  for (int32_t i = 0; i < S.etxt.index.count; ++i) etxtline(lineof(S.etxt.index, i), colour);
  etxtcount(S.etxt.index.count + 3);
  empty(&S.etxt.index);
  qx_winbox_texteditorcrunch(S.document, 5);
  qx_winbox_texteditorsave(S.document, S.etxt.name);
  qx_winbox_texteditorfree(S.document);
  S.document = nullptr;
  // A rule picture serves one ETXT document.
  qx_bitmap_free(S.rulepicture);
  S.rulepicture = nullptr;
  S.etxt.open = 0;
}

void qx_help_htmlsetcontent(const char* filename) { qx_str_copy(S.content, filename); }

void qx_help_htmlopen(const char* filename, const char* pagetitle) {
  qx_str_copy(S.title, pagetitle);
  startfile(S.html, "html", filename);
  qx_array_free(&S.nbnumber, reinterpret_cast<void**>(&S.numbers), kSource, __LINE__);
  write(S.html, "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n");
  write(S.html, "<head>\n");
  write(S.html, "   <meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n");
  write(S.html, "   <meta name=\"GENERATOR\" content=\"");
  write(S.html, qx_morvatin_getname());
  write(S.html, "\">\n");
  write(S.html, "   <title>");
  write(S.html, S.title[0] ? S.title : "Html4.01");
  write(S.html, "</title>\n");
  write(S.html, "<STYLE type=\"text/css\">\n");
  write(S.html,
        "h1,h2{font-family:sans-serif;font-style:normal;font-weight:normal;font-size:100%;text-align:center;"
        "text-decoration:none;text-transform:none;margin-top:0px;margin-bottom:0px;margin-left:0px;"
        "margin-right:0px}\n");
  write(S.html,
        "h3,h4{font-family:sans-serif;font-style:normal;font-weight:normal;font-size:100%;text-align:left;"
        "text-decoration:none;text-transform:none;margin-top:0px;margin-bottom:0px;margin-left:0px;"
        "margin-right:0px}\n");
  write(S.html, "</STYLE>\n");
  write(S.html, "</head>\n");
  char text[512], background[512];
  hexof(text, S.elements[kprint].color[1], S.elements[kprint].color[2], S.elements[kprint].color[3]);
  hexof(background, S.background[1], S.background[2], S.background[3]);
  write(S.html, "<body text=\"#");
  write(S.html, text);
  write(S.html, "\" bgcolor=\"#");
  write(S.html, background);
  write(S.html, "\" topmargin=\"4\" leftmargin=\"4\" link=\"#000000\" vlink=\"#000000\" alink=\"#000000\">\n");
  write(S.html, "<font face=\"sans-serif\">\n");
}

void qx_help_htmlclose() {
  if (!S.html.open) return;
  appendcontent();
  if (S.createindex) writeindex();
  write(S.html, "</tt><br><br><br><br>\n");
  write(S.html, "</html>\n");
  qx_array_free(&S.nbnumber, reinterpret_cast<void**>(&S.numbers), kSource, __LINE__);
  endfile(S.html, closer(S.html));
}

// ---- Writers ----

void qx_help_titl0(const char* t, int32_t a, int32_t r, int32_t g, int32_t b) { title(0, t, a, r, g, b); }
void qx_help_titl1(const char* t, int32_t a, int32_t r, int32_t g, int32_t b) { title(1, t, a, r, g, b); }
void qx_help_titl2(const char* t, int32_t a, int32_t r, int32_t g, int32_t b) { title(2, t, a, r, g, b); }
void qx_help_titl3(const char* t, int32_t a, int32_t r, int32_t g, int32_t b) { title(3, t, a, r, g, b); }
void qx_help_print(const char* t, int32_t a, int32_t r, int32_t g, int32_t b) { ordinary(kprint, t, a, r, g, b); }
void qx_help_comnt(const char* t, int32_t a, int32_t r, int32_t g, int32_t b) { ordinary(kcomnt, t, a, r, g, b); }
void qx_help_codes(const char* t, int32_t a, int32_t r, int32_t g, int32_t b) { ordinary(kcodes, t, a, r, g, b); }
void qx_help_warng(const char* t, int32_t a, int32_t r, int32_t g, int32_t b) { ordinary(kwarng, t, a, r, g, b); }

void qx_help_hline(int32_t a, int32_t r, int32_t g, int32_t b) {
  char bar[512];
  if (S.text.open) {
    repeat(bar, '=', 254);
    writeline(S.text, bar);
  }
  if (S.etxt.open) {
    if (S.rulepicture) {
      etxtpicture(qx_bitmap_copy(S.rulepicture));
    } else {
      repeat(bar, '=', 254);
      etxtline(bar, etxtcolor(S.rulecolor, a, r, g, b));
      etxtcount(1);
    }
  }
  if (!S.html.open) return;
  if (S.rulename[0]) {
    write(S.html, "<center><img SRC=\"");
    write(S.html, S.rulename);
    write(S.html, "\" border=\"0\"></center><br>\n");
  } else {
    char rrggbb[512];
    writercolor(rrggbb, S.rulecolor, a, r, g, b);
    fontwrapper(rrggbb);
    repeat(bar, '=', 80);
    write(S.html, bar);
    write(S.html, "</font><br>\n");
  }
  ++S.html.line;
}

void qx_help_pictr(const char* picture) {
  if (S.text.open) {
    write(S.text, "[Picture=");
    write(S.text, picture);
    write(S.text, "]\n");
  }
  if (S.etxt.open) {
    qx_tbitmap* loaded = qx_bitmap_loadall(picture);
    if (loaded) {
      qx_bitmap_crunch(loaded, 6);
      etxtpicture(loaded);
    }
  }
  if (S.html.open) {
    write(S.html, "<center><img SRC=\"");
    write(S.html, picture);
    write(S.html, "\" border=\"0\"></center><br>\n");
    S.html.line += 10;
  }
}

void qx_help_ifile(const char* filename, int32_t a, int32_t r, int32_t g, int32_t b) {
  if (S.text.open) eachline(filename, [](const char* line) { writeline(S.text, line); });
  const int32_t* print = S.elements[kprint].color;
  if (S.etxt.open) {
    int32_t colour = isdefault(a, r, g, b) && isdefault(print) ? -1 : etxtcolor(print, a, r, g, b);
    eachline(filename, [colour](const char* line) {
      etxtline(line, colour);
      etxtcount(1);
    });
  }
  if (!S.html.open || qx_file_getsize(filename) <= 0) return;
  bool plain = isdefault(a, r, g, b) && isdefault(print);
  char rrggbb[512];
  writercolor(rrggbb, print, a, r, g, b);
  write(S.html, "<tt>\n");
  eachline(filename, [&](const char* line) {
    if (!plain) fontwrapper(rrggbb);
    writehtmltext(line, plain, false);
    if (!plain) write(S.html, "</font>");
    write(S.html, "<br>\n");
  });
  write(S.html, "</tt>\n");
}

void qx_help_phtml(const char* text) { writeline(S.html, text); }

// ---- Browser ----

void qx_help_browse(const char* filename) {
  if (qx_file_getsize(filename) <= 0) return;
  qx_tfilevirtual* mounted = qx_filevirtual_insert(filename, 0);
  void* data = nullptr;
  int32_t size = 0;
  qx_tkesclass* viewer = nullptr;
  if (qx_packfile_load("help.kez", nullptr, &data, &size) == 0) {
    if (qx_filememory_directinstall("help.kex", data, size) == 0) {
      viewer = qx_kes_load("help.kex");
      if (viewer) qx_kestools_ginstall(viewer);
      qx_filememory_uninstall("help.kex");
    }
    qx_mem_dealloc(data, kSource, __LINE__);
  }
  int32_t start = viewer ? qx_kes_getlabeladress(viewer, "main") : -1;
  if (start >= 0) {
    qx_kes_execute(viewer, start, 0, 0.0f, 0);
  } else {
    // Said as a read that failed, for the box the tool that offered the
    // help shows.
    qx_file_saynotread("qx_help_browse", filename, "not a help file (no viewer in it)");
  }
  if (mounted) qx_filevirtual_delete(mounted);
  if (viewer) qx_kes_freelink(viewer);
}

// ---- Script operations ----

int32_t qx_help_ginstall(qx_tkesclass* c) { return QX_KES_BIND(c, QX_HELP_GFUNCS); }
