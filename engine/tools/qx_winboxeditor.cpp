// The script editor's call record, its input queue, its keys and the
// editing rules every key and menu entry share. Nothing here draws: a pass
// without a window (queued work, tests) runs the same rules as one with.
#include <cstring>

#include "qx_charset.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_winboxeditor.h"
#include "qx_winboxgui.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_winbox);

qx_twinboxcursor& C() { return qx_winbox_editorcursor(); }

int32_t count(qx_twinboxeditor* e) { return qx_winbox_texteditorgetnbline(e->document); }

int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The cursor and the anchor inside the text, whatever moved them.
void keepinside(qx_twinboxeditor* e) {
  int32_t n = count(e);
  C().line = clampi(C().line, 0, n - 1);
  C().column = clampi(C().column, 0, qx_winbox_editorlength(e, C().line));
  if (e->block) {
    e->anchorline = clampi(e->anchorline, 0, n - 1);
    e->anchorcolumn = clampi(e->anchorcolumn, 0, qx_winbox_editorlength(e, e->anchorline));
  }
}

// A 512-byte cell holding at most 511 characters of the text, zero after.
void setcell(char* cell, const char* text) {
  std::memset(cell, 0, QX_TEXTEDITOR_LINESIZE);
  std::memcpy(cell, text, strnlen(text, QX_EDITOR_MAXCOLUMN));
}

// Replaces line i's text, keeping its colour and bitmap.
void settext(qx_twinboxeditor* e, int32_t i, const char* text) { setcell(qx_winbox_editorline(e, i), text); }

bool readonly(const qx_twinboxeditor* e) { return (e->flags & QX_EDITOR_READONLY) != 0; }

void backspace(qx_twinboxeditor* e) {
  if (e->block) {
    qx_winbox_editordeleteblock(e);
    return;
  }
  char* t = qx_winbox_editorline(e, C().line);
  if (C().column > 0) {
    std::memmove(t + C().column - 1, t + C().column, std::strlen(t + C().column) + 1);
    --C().column;
  } else if (C().line > 0) {
    int32_t end = qx_winbox_editorlength(e, C().line - 1);
    qx_winbox_editorjoin(e, C().line - 1);
    --C().line;
    C().column = end;
  }
}

void del(qx_twinboxeditor* e) {
  if (e->block) {
    qx_winbox_editordeleteblock(e);
    return;
  }
  char* t = qx_winbox_editorline(e, C().line);
  int32_t length = qx_winbox_editorlength(e, C().line);
  if (C().column < length) std::memmove(t + C().column, t + C().column + 1, std::strlen(t + C().column + 1) + 1);
  else if (C().line < count(e) - 1) qx_winbox_editorjoin(e, C().line);
}

// Enter: the line split at the cursor, the new line indented as the cursor
// line is.
void enter(qx_twinboxeditor* e) {
  qx_winbox_editordeleteblock(e);
  int32_t line = C().line, column = C().column;
  char text[512];
  std::memcpy(text, qx_winbox_editorline(e, line), sizeof text);
  int32_t colour = e->document->info[line].info;
  char moved[512] = {};
  int32_t lead = 0;
  if (column != 0) {
    while (text[lead] == ' ') ++lead;
    int32_t from = column;
    while (text[from] == ' ') ++from;
    std::memset(moved, ' ', static_cast<size_t>(lead));
    qx_str_copy(moved + lead, text + from);  // lead + rest stays within 511: the rest starts after lead
    moved[QX_EDITOR_MAXCOLUMN] = 0;
    text[column] = 0;
  } else {
    std::memcpy(moved, text, sizeof moved);
    text[0] = 0;
  }
  settext(e, line, text);
  qx_winbox_editorinsertline(e, line + 1, moved, colour);
  if (count(e) <= line + 1) return;  // the document could not grow
  C().line = line + 1;
  C().column = lead;
  C().firstcolumn = 0;
}

void tab(qx_twinboxeditor* e) {
  if (e->block) {
    qx_winbox_editorindent(e, !e->overwrite);
    return;
  }
  if (e->overwrite) return;
  // Two blanks, or as many as keep the line at 511 characters.
  int32_t room = QX_EDITOR_MAXCOLUMN - qx_winbox_editorlength(e, C().line);
  for (int32_t i = 0; i < 2 && i < room && C().column < QX_EDITOR_MAXCOLUMN; ++i)
    qx_winbox_editorinsertchar(e, ' ');
}

// A typed character: OVR replaces the one under the cursor, else it is
// inserted.
void type(qx_twinboxeditor* e, int32_t code, bool literal) {
  qx_winbox_editordeleteblock(e);
  char* t = qx_winbox_editorline(e, C().line);
  if (!literal && e->overwrite && C().column < qx_winbox_editorlength(e, C().line)) {
    t[C().column++] = static_cast<char>(code);
    return;
  }
  qx_winbox_editorinsertchar(e, code);
}

}  // namespace

// ---- The record and its queue ----

void qx_winbox_editorinit(qx_twinboxeditor* e, qx_ttexteditor* document, int32_t columns, int32_t rows,
                          int32_t flags) {
  *e = qx_twinboxeditor{};
  e->document = document;
  e->columns = columns;
  e->rows = rows;
  // Select mode is read-only as well.
  e->flags = flags & QX_EDITOR_SELECT ? flags | QX_EDITOR_READONLY : flags;
  if (document) qx_winbox_texteditorcrunch(document, 0);
  e->savedtext = qx_winbox_editortextprint(e);
}

uint64_t qx_winbox_editortextprint(qx_twinboxeditor* e) {
  // Each step is one to one for a given print (an odd multiplier, then the
  // high half folded in): texts that differ in one word print apart.
  auto mix = [](uint64_t print, uint64_t word) {
    print = (print ^ word) * 0x9E3779B97F4A7C15ull;
    return print ^ print >> 32;
  };
  uint64_t print = 0x243F6A8885A308D3ull;
  // Empty lines at the end are no text (the editor keeps one line at
  // least).
  int32_t n = e->document ? count(e) : 0;
  for (const char* last; n > 0 && (!(last = qx_winbox_editorline(e, n - 1)) || !last[0]);) --n;
  for (int32_t i = 0; i < n; ++i) {
    const char* c = qx_winbox_editorline(e, i);
    // Lines stand a cell apart, too far for the processor to fetch the next
    // ones by itself: asked for a few lines ahead.
    if (i + QX_EDITOR_FETCHAHEAD < n) __builtin_prefetch(qx_winbox_editorline(e, i + QX_EDITOR_FETCHAHEAD));
    const size_t length = c ? strnlen(c, QX_TEXTEDITOR_LINESIZE) : 0;
    size_t at = 0;
    for (uint64_t word; at + 8 <= length; at += 8) {
      std::memcpy(&word, c + at, 8);
      print = mix(print, word);
    }
    uint64_t rest = 0;
    if (at < length) std::memcpy(&rest, c + at, length - at);
    // The line's end: its length, never a zero word (an empty line counts).
    print = mix(mix(print, rest), ~static_cast<uint64_t>(length));
  }
  return print;
}

void qx_winbox_editorfree(qx_twinboxeditor* e) {
  qx_mem_dealloc(e->queue, kSource, __LINE__);
  e->queue = nullptr;
  e->queuecount = e->queuehead = e->queuecapacity = 0;
}

bool qx_winbox_editorpush(qx_twinboxeditor* e, int32_t code) {
  if (e->queuehead == e->queuecount) e->queuehead = e->queuecount = 0;
  if (e->queuecount == e->queuecapacity) {
    // A queue is a find's selection or a pasted entry: far below this.
    if (e->queuecapacity >= (1 << 20)) return false;
    int32_t grown = e->queuecapacity ? e->queuecapacity * 2 : 64;
    void* p = qx_mem_realloc(e->queue, static_cast<uint32_t>(grown) * sizeof(int32_t), kSource, __LINE__);
    if (!p) return false;
    e->queue = static_cast<int32_t*>(p);
    e->queuecapacity = grown;
  }
  e->queue[e->queuecount++] = code;
  return true;
}

void qx_winbox_editorpushmove(qx_twinboxeditor* e, int32_t column, int32_t line) {
  // The three entries go in together or not at all.
  if (e->queuehead == e->queuecount) e->queuehead = e->queuecount = 0;
  int32_t at = e->queuecount;
  if (!qx_winbox_editorpush(e, QX_EDITOR_MOVE) || !qx_winbox_editorpush(e, column) || !qx_winbox_editorpush(e, line))
    e->queuecount = at;
}

void qx_winbox_editorpushtext(qx_twinboxeditor* e, const char* text) {
  for (const char* p = text; p && *p; ++p) {
    if (e->queuehead == e->queuecount) e->queuehead = e->queuecount = 0;
    int32_t at = e->queuecount;
    if (!qx_winbox_editorpush(e, QX_EDITOR_LITERAL) || !qx_winbox_editorpush(e, static_cast<uint8_t>(*p))) {
      e->queuecount = at;
      return;
    }
  }
}

bool qx_winbox_editorqueued(const qx_twinboxeditor* e) { return e->queuehead < e->queuecount; }

int32_t qx_winbox_editortake(qx_twinboxeditor* e) {
  while (qx_winbox_editorqueued(e)) {
    int32_t code = e->queue[e->queuehead++];
    if (code == QX_EDITOR_MOVE) {
      if (e->queuecount - e->queuehead < 2) {
        e->queuehead = e->queuecount;
        return 0;
      }
      C().column = e->queue[e->queuehead++];
      C().line = e->queue[e->queuehead++];
      keepinside(e);
      continue;
    }
    if (code == QX_EDITOR_LITERAL) {
      if (!qx_winbox_editorqueued(e)) return 0;
      // Kept apart from every key: the byte comes back with the literal mark.
      return QX_EDITOR_LITERAL << 8 | (e->queue[e->queuehead++] & 0xFF);
    }
    return code;
  }
  return 0;
}

// ---- A pass ----

void qx_winbox_editorsettle(qx_twinboxeditor* e) {
  if (count(e) == 0) qx_winbox_texteditorinsertline(e->document, "", -1, -1, 0);
  keepinside(e);
  qx_twinboxcursor& c = C();
  if (c.firstline < c.line - e->rows + 1) c.firstline = c.line - e->rows + 1;
  if (c.firstline > c.line) c.firstline = c.line;
  if (c.firstline < 0) c.firstline = 0;
  if (c.firstcolumn > c.column) c.firstcolumn = c.column;
  if (c.firstcolumn < c.column - e->columns) c.firstcolumn = c.column - e->columns;
  int32_t length = qx_winbox_editorlength(e, c.line);
  if (length < c.firstcolumn) c.firstcolumn = length - 2 < 0 ? 0 : length - 2;
}

void qx_winbox_editoract(qx_twinboxeditor* e, int32_t code, int32_t menucode) {
  if (!e->document || count(e) == 0) return;
  keepinside(e);
  qx_twinboxcursor& c = C();
  if (code >> 8 == QX_EDITOR_LITERAL) {
    if (!readonly(e)) type(e, code & 0xFF, true);
    return;
  }
  bool edit = !readonly(e);
  switch (code) {
    case QX_EDITOR_ENTER:
      if (edit) enter(e);
      return;
    case QX_EDITOR_ESCAPE: e->block = 0; return;
    case QX_EDITOR_BACKSPACE:
      if (edit) backspace(e);
      return;
    case QX_EDITOR_DELETE:
      if (edit) del(e);
      return;
    case QX_EDITOR_TAB:
      if (edit) tab(e);
      return;
    case QX_EDITOR_INSERT: e->overwrite = !e->overwrite; return;
    case QX_EDITOR_LEFT:
      if (c.column > 0) --c.column;
      return;
    case QX_EDITOR_RIGHT:
      if (c.column < qx_winbox_editorlength(e, c.line)) ++c.column;
      return;
    case QX_EDITOR_UP: --c.line; return;
    case QX_EDITOR_DOWN: ++c.line; return;
    case QX_EDITOR_PAGEUP: c.line -= 48; return;
    case QX_EDITOR_PAGEDOWN: c.line += 48; return;
    case QX_EDITOR_HOME: c.column = 0; return;
    case QX_EDITOR_END: c.column = qx_winbox_editorlength(e, c.line); return;
    default: break;
  }
  if (qx_charset_isprintable(code)) {
    if (edit) type(e, code, false);
    return;
  }
  qx_winbox_editormenuact(e, code, menucode);
}

void qx_winbox_editordrain(qx_twinboxeditor* e) {
  while (qx_winbox_editorqueued(e) && !e->leaving) {
    qx_winbox_editorsettle(e);
    int32_t code = qx_winbox_editortake(e);
    if (code) e->blink = 0;
    qx_winbox_editoract(e, code, 0);
  }
  qx_winbox_editorsettle(e);
}

// ---- Editing rules ----

char* qx_winbox_editorline(qx_twinboxeditor* e, int32_t i) {
  char* text = nullptr;
  qx_winbox_texteditorgetline(e->document, &text, nullptr, nullptr, i);
  return text;
}

int32_t qx_winbox_editorlength(qx_twinboxeditor* e, int32_t i) {
  const char* t = qx_winbox_editorline(e, i);
  return t ? static_cast<int32_t>(strnlen(t, QX_EDITOR_MAXCOLUMN)) : 0;
}

bool qx_winbox_editorblock(qx_twinboxeditor* e, int32_t* sl, int32_t* sc, int32_t* el, int32_t* ec) {
  if (!e->block || count(e) == 0) return false;
  keepinside(e);
  int32_t al = e->anchorline, ac = e->anchorcolumn, cl = C().line, cc = C().column;
  bool anchorfirst = al < cl || (al == cl && ac <= cc);
  *sl = anchorfirst ? al : cl;
  *sc = anchorfirst ? ac : cc;
  *el = anchorfirst ? cl : al;
  *ec = anchorfirst ? cc : ac;
  return true;
}

bool qx_winbox_editorblocknonempty(qx_twinboxeditor* e) {
  int32_t sl, sc, el, ec;
  return qx_winbox_editorblock(e, &sl, &sc, &el, &ec) && (sl != el || sc != ec);
}

void qx_winbox_editorlinerange(qx_twinboxeditor* e, int32_t* first, int32_t* last) {
  int32_t sl, sc, el, ec;
  if (!qx_winbox_editorblock(e, &sl, &sc, &el, &ec)) {
    *first = *last = C().line;
    return;
  }
  *first = sl;
  *last = el > sl && ec == 0 ? el - 1 : el;
}

void qx_winbox_editordeleteblock(qx_twinboxeditor* e) {
  int32_t sl, sc, el, ec;
  if (qx_winbox_editorblock(e, &sl, &sc, &el, &ec) && (sl != el || sc != ec)) {
    char* first = qx_winbox_editorline(e, sl);
    if (sl == el) {
      std::memmove(first + sc, first + ec, std::strlen(first + ec) + 1);
    } else {
      first[sc] = 0;
      char* last = qx_winbox_editorline(e, el);
      std::memmove(last, last + ec, std::strlen(last + ec) + 1);
      qx_winbox_texteditordeleteblock(e->document, sl + 1, el - sl - 1);
      qx_winbox_editorjoin(e, sl);
    }
    C().line = sl;
    C().column = sc;
  }
  e->block = 0;
}

void qx_winbox_editorjoin(qx_twinboxeditor* e, int32_t i) {
  if (i < 0 || i + 1 >= count(e)) return;
  char joined[1024];
  qx_str_copy(joined, qx_winbox_editorline(e, i));
  qx_str_copy(joined + std::strlen(joined), qx_winbox_editorline(e, i + 1));
  joined[QX_EDITOR_MAXCOLUMN] = 0;
  settext(e, i, joined);
  e->document->info[i] = e->document->info[i + 1];
  qx_winbox_texteditordeleteline(e->document, i + 1);
}

void qx_winbox_editorinsertline(qx_twinboxeditor* e, int32_t index, const char* text, int32_t colour) {
  qx_winbox_texteditorinsertline(e->document, text, colour, -1, index);
}

void qx_winbox_editorinsertchar(qx_twinboxeditor* e, int32_t code) {
  if (C().column >= QX_EDITOR_MAXCOLUMN) return;
  char* t = qx_winbox_editorline(e, C().line);
  t[QX_EDITOR_MAXCOLUMN - 1] = 0;
  int32_t length = static_cast<int32_t>(std::strlen(t));
  std::memmove(t + C().column + 1, t + C().column, static_cast<size_t>(length - C().column) + 1);
  t[C().column++] = static_cast<char>(code);
}

void qx_winbox_editorindent(qx_twinboxeditor* e, bool in) {
  int32_t first, last;
  qx_winbox_editorlinerange(e, &first, &last);
  for (int32_t i = first; i <= last; ++i) {
    char* t = qx_winbox_editorline(e, i);
    if (in) {
      char text[1024] = "  ";
      qx_str_copy(text + 2, t);
      text[QX_EDITOR_MAXCOLUMN] = 0;
      settext(e, i, text);
    } else {
      int32_t n = t[0] == ' ' ? (t[1] == ' ' ? 2 : 1) : 0;
      std::memmove(t, t + n, std::strlen(t + n) + 1);
    }
  }
}

void qx_winbox_editorcopy(qx_twinboxeditor* e) {
  int32_t sl, sc, el, ec;
  if (!qx_winbox_editorblock(e, &sl, &sc, &el, &ec)) return;
  qx_twinboxclipboard& b = qx_winbox_clipboard();
  qx_mem_dealloc(b.lines, kSource, __LINE__);
  b = {};
  if (sl != el || sc != ec) {
    int32_t n = el - sl + 1;
    b.lines = static_cast<char*>(
        qx_mem_tryalloc(static_cast<uint32_t>(n) * QX_TEXTEDITOR_LINESIZE, kSource, __LINE__));
    if (b.lines) {
      b.count = n;
      for (int32_t i = sl; i <= el; ++i) {
        char text[512];
        qx_str_copy(text, qx_winbox_editorline(e, i));
        if (i == el) text[ec] = 0;
        setcell(b.lines + static_cast<size_t>(i - sl) * QX_TEXTEDITOR_LINESIZE, text + (i == sl ? sc : 0));
      }
      if (b.count == 1 && !b.lines[0]) {
        qx_mem_dealloc(b.lines, kSource, __LINE__);
        b = {};
      }
    }
  }
  e->block = 0;
}

void qx_winbox_editorpaste(qx_twinboxeditor* e) {
  qx_winbox_editordeleteblock(e);
  const qx_twinboxclipboard& b = qx_winbox_clipboard();
  if (b.count <= 0) return;
  int32_t line = C().line, column = C().column;
  int32_t before = count(e);
  // The part from the cursor on waits on a line of its own below (copied
  // first: the insertion may move the lines).
  char tail[512];
  qx_str_copy(tail, qx_winbox_editorline(e, line) + column);
  qx_winbox_editorinsertline(e, line + 1, tail, -1);
  if (count(e) == before) return;
  qx_winbox_editorline(e, line)[column] = 0;
  // The lines after the first are given their room at once (a line at a
  // time moved every line below the cursor once per pasted line), as
  // single lines without colour, as many as the document can still hold.
  int32_t room = b.count - 1;
  if (room > QX_TEXTEDITOR_MAXLINES - count(e)) room = QX_TEXTEDITOR_MAXLINES - count(e);
  const int32_t held = count(e);
  if (room > 0) qx_winbox_texteditorinsertblock(e->document, line + 1, room);
  room = count(e) - held;
  for (int32_t i = line + 1; i <= line + room; ++i) e->document->info[i] = {-1, -1};
  for (int32_t k = 0; k < b.count; ++k) {
    const char* piece = b.lines + static_cast<size_t>(k) * QX_TEXTEDITOR_LINESIZE;
    if (k > 0) {
      if (k > room) break;
      ++line;
    }
    char text[1024];
    qx_str_copy(text, qx_winbox_editorline(e, line));
    qx_str_copy(text + std::strlen(text), piece);
    text[QX_EDITOR_MAXCOLUMN] = 0;
    settext(e, line, text);
  }
  C().line = line;
  C().column = qx_winbox_editorlength(e, line);
  qx_winbox_editorjoin(e, line);
}
