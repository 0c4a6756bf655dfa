// qx_baseed_projectscripts: the project scripts: the list and its
// accessors, the script chooser, deleting, and the check that decides
// whether a script must be recompiled.
//
// An index outside the list makes a setter do nothing and a getter answer 0
// or null. The recompile check follows "include" lines from script to
// script; it keeps the names it has met in one top-level check, so that an
// include cycle ends (a name met again answers 0) instead of recursing
// without end.
#include <cstring>
#include <string>
#include <unordered_set>

#include "qx_baseed.h"
#include "qx_baseedproject.h"
#include "qx_kescompiler.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

// Handed with the line number to the qx_mem calls below.
constexpr char kSource[] = QX_SOURCE(qx_baseed);

// Answers null for -1 too, so the result of findnamed can go straight in without a test in
// between.
qx_tbaseedbasic* entry(int32_t index) { return qx_baseed_basicentry(index); }

// Never null: an entry without a source, or a source without a name, gives "", so callers can
// compare and copy the result directly.
const char* nameof(const qx_tbaseedbasic& b) {
  const char* name = b.source ? qx_winbox_texteditorgetname(b.source) : nullptr;
  return name ? name : "";
}

// The field must be 512 bytes. It is cleared whole and at most 511 characters are copied, so the
// last byte stays 0 and a longer text is cut. Null leaves the field empty. The text must not lie
// in the field itself, since the clearing comes first.
void settext(char* field, const char* text) {
  std::memset(field, 0, 512);
  if (text) std::strncpy(field, text, 511);
}

// Touches the given bit alone; the entry's other flags keep their state.
void setflag(int32_t index, int32_t bit, bool on) {
  if (qx_tbaseedbasic* b = entry(index)) b->flags = on ? (b->flags | bit) : (b->flags & ~bit);
}

int32_t getflag(int32_t index, int32_t bit) {
  const qx_tbaseedbasic* b = entry(index);
  return b && (b->flags & bit) ? 1 : 0;
}

// Case of A to Z ignored, for names.
std::string folded(const char* name) {
  // Works on a copy, so the script's own name keeps its case. Only the 26 ASCII capitals change,
  // by the fixed distance 32 ('A' 65 to 'a' 97), whatever the locale.
  std::string s(name);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// The first match in list order wins when two scripts share a name. A null name never enters the
// loop and gives -1.
int32_t findnamed(const char* name) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  for (int32_t i = 0; name && s->basic && i < s->nbbasic; ++i)
    if (qx_str_cmpcase(nameof(s->basic[i]), name) == 0) return i;
  return -1;
}

// Depth first: a script needs recompiling if it is flagged already, if a flagged precompiled
// header exists, or if an include answers 1. With A including B and B flagged, the call for B
// returns 1, A gets the flag, and A returns 1. The name goes into the set before any line is read;
// that is what stops A including B including A.
int32_t checkrecompile(const char* name, std::unordered_set<std::string>* visited) {
  if (!name || !visited->insert(folded(name)).second) return 0;
  const int32_t found = findnamed(name);
  qx_tbaseedbasic* b = entry(found);
  // An include that names no script in the list ends here and does not count as a reason to
  // recompile.
  if (!b) return 0;
  qx_tbaseedstate* s = qx_baseed_getstate();
  // A flagged precompiled header affects every script that is checked, whether or not the script
  // includes it.
  for (int32_t i = 0; i < s->nbbasic; ++i)
    if ((s->basic[i].flags & QX_BASEED_BASICPCH) && (s->basic[i].flags & QX_BASEED_BASICRECOMPILE))
      b->flags |= QX_BASEED_BASICRECOMPILE;
  char word[512], included[512];
  for (int32_t line = 0; line < qx_winbox_texteditorgetnbline(b->source); ++line) {
    char* text = nullptr;
    qx_winbox_texteditorgetline(b->source, &text, nullptr, nullptr, line);
    // Field 0 is the line's first word and field 1 the included name. A negative answer means
    // there is no such field to use, so the line is passed over.
    if (!text || qx_kes_getfield(word, text, 0) < 0 || qx_str_cmpcase(word, "include") != 0) continue;
    if (qx_kes_getfield(included, text, 1) < 0) continue;
    // The entry may move no more, but take it again: the list is not
    // changed by the check, this only keeps the pointer honest.
    if (checkrecompile(included, visited) == 1) entry(found)->flags |= QX_BASEED_BASICRECOMPILE;
  }
  // The check sets the flag but never clears it, so a script found stale stays so until
  // qx_baseed_basicresetflagrecompile is called.
  return entry(found)->flags & QX_BASEED_BASICRECOMPILE ? 1 : 0;
}

}  // namespace

// The one place where an index is checked. The pointer goes into the array itself:
// qx_baseed_insertbasic replaces that array and qx_baseed_deletebasic shifts it, so don't keep the
// pointer across either call.
qx_tbaseedbasic* qx_baseed_basicentry(int32_t index) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (!s->basic || index < 0 || index >= s->nbbasic) return nullptr;
  return &s->basic[index];
}

const char* qx_baseed_basicname(int32_t index) {
  const qx_tbaseedbasic* b = entry(index);
  return b ? nameof(*b) : "";
}

int32_t qx_baseed_getnbbasic() { return qx_baseed_getstate()->nbbasic; }

qx_ttexteditor* qx_baseed_getindexedbasic(int32_t index) {
  const qx_tbaseedbasic* b = entry(index);
  return b ? b->source : nullptr;
}

qx_ttexteditor* qx_baseed_getnamedbasic(const char* name) {
  const qx_tbaseedbasic* b = entry(findnamed(name));
  return b ? b->source : nullptr;
}

// The entry keeps the pointer, and qx_baseed_deletebasic later frees the document through it, so
// the caller must not free it as well. Null is accepted and leaves an entry without a source.
void qx_baseed_setindexedbasic(int32_t index, qx_ttexteditor* document) {
  qx_tbaseedbasic* b = entry(index);
  if (!b) return;
  if (document) qx_winbox_texteditorcrunch(document, 2);
  b->source = document;
}

// The array is exactly as long as the list, so each insert allocates a new block, copies the old
// entries and frees the old block. The new last entry starts zeroed: no flags, no object, empty
// texts.
void qx_baseed_insertbasic() {
  qx_tbaseedstate* s = qx_baseed_getstate();
  auto* grown = static_cast<qx_tbaseedbasic*>(
      qx_mem_clearalloc(static_cast<uint32_t>(s->nbbasic + 1) * sizeof(qx_tbaseedbasic), kSource, __LINE__));
  if (s->basic) {
    std::memcpy(grown, s->basic, static_cast<size_t>(s->nbbasic) * sizeof(qx_tbaseedbasic));
    qx_mem_dealloc(s->basic, kSource, __LINE__);
  }
  s->basic = grown;
  qx_ttexteditor* d = qx_winbox_texteditornew();
  qx_winbox_texteditorsetname(d, "New basic");
  // The old count is the new entry's index: with three scripts, entry 3 gets the document and the
  // count becomes 4.
  s->basic[s->nbbasic++].source = d;
}

void qx_baseed_basicsetflagcompile(int32_t index) { setflag(index, QX_BASEED_BASICCOMPILE, true); }
void qx_baseed_basicresetflagcompile(int32_t index) { setflag(index, QX_BASEED_BASICCOMPILE, false); }
int32_t qx_baseed_basicgetflagcompile(int32_t index) { return getflag(index, QX_BASEED_BASICCOMPILE); }
void qx_baseed_basicsetflagrecompile(int32_t index) { setflag(index, QX_BASEED_BASICRECOMPILE, true); }
void qx_baseed_basicresetflagrecompile(int32_t index) { setflag(index, QX_BASEED_BASICRECOMPILE, false); }
int32_t qx_baseed_basicgetflagrecompile(int32_t index) { return getflag(index, QX_BASEED_BASICRECOMPILE); }
void qx_baseed_basicsetflagautosave(int32_t index) { setflag(index, QX_BASEED_BASICAUTOSAVE, true); }
void qx_baseed_basicresetflagautosave(int32_t index) { setflag(index, QX_BASEED_BASICAUTOSAVE, false); }
int32_t qx_baseed_basicgetflagautosave(int32_t index) { return getflag(index, QX_BASEED_BASICAUTOSAVE); }
int32_t qx_baseed_basicgetflagprecompiledheader(int32_t index) { return getflag(index, QX_BASEED_BASICPCH); }
void qx_baseed_basicsetflagprecompiledheader(int32_t index, int32_t value) {
  setflag(index, QX_BASEED_BASICPCH, value != 0);
}

// Gives the entry's own 512-byte field, not a copy: writing through it changes the project, and it
// goes stale like any entry pointer.
char* qx_baseed_basicgetlevel(int32_t index) {
  qx_tbaseedbasic* b = entry(index);
  return b ? b->level : nullptr;
}
char* qx_baseed_basicgetkexname(int32_t index) {
  qx_tbaseedbasic* b = entry(index);
  return b ? b->kexname : nullptr;
}
char* qx_baseed_basicgetlocation(int32_t index) {
  qx_tbaseedbasic* b = entry(index);
  return b ? b->location : nullptr;
}
void qx_baseed_basicsetlevel(int32_t index, const char* text) {
  if (qx_tbaseedbasic* b = entry(index)) settext(b->level, text);
}
void qx_baseed_basicsetkexname(int32_t index, const char* text) {
  if (qx_tbaseedbasic* b = entry(index)) settext(b->kexname, text);
}
void qx_baseed_basicsetlocation(int32_t index, const char* text) {
  if (qx_tbaseedbasic* b = entry(index)) settext(b->location, text);
}

// For an index outside the list x and y are left as they were, so the caller should set them
// first. Either pointer may be null.
void qx_baseed_basicgetpos(int32_t index, int32_t* x, int32_t* y) {
  const qx_tbaseedbasic* b = entry(index);
  if (!b) return;
  if (x) *x = b->posx;
  if (y) *y = b->posy;
}
void qx_baseed_basicsetpos(int32_t index, int32_t x, int32_t y) {
  if (qx_tbaseedbasic* b = entry(index)) {
    b->posx = x;
    b->posy = y;
  }
}

// The size decides whether there is an object. Pointer and size are reset together, so a second
// call does nothing.
void qx_baseed_basicfreeobject(int32_t index) {
  qx_tbaseedbasic* b = entry(index);
  if (!b || b->objectsize == 0) return;
  if (b->object) qx_mem_dealloc(b->object, kSource, __LINE__);
  b->object = nullptr;
  b->objectsize = 0;
}

// The choice list is shared, so it is emptied before it is filled and again after the answer. Each
// row carries its script index, and value brings the chosen one back.
int32_t qx_baseed_basicchoose(const char* title) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_winbox_freeselect();
  for (int32_t i = 0; s->basic && i < s->nbbasic; ++i) {
    char text[512];
    qx_str_copy(text, nameof(s->basic[i]));
    if (s->basic[i].flags & QX_BASEED_BASICRECOMPILE) {
      // Pads the name so that the marks line up: a name of 10 characters gets 49 spaces and the
      // mark starts at column 59. A name of 59 or more gets the mark right after it.
      size_t n = std::strlen(text);
      while (n < 59) text[n++] = ' ';
      text[n] = 0;
      qx_str_append(text, "(*)");
    }
    qx_winbox_addselect(i, text, 0);
  }
  int32_t value = -1;
  char answer[512] = {};
  const int32_t row = qx_winbox_select(title, &value, answer, -1, -1, 1);
  qx_winbox_freeselect();
  // A cancelled choice or a value outside the list both become -1, which callers can pass on to
  // entry unharmed.
  return row < 0 || !entry(value) ? -1 : value;
}

// -1 asks the user first; if the choice is cancelled the index stays -1 and nothing is deleted.
// Scripts after the deleted one move down by one index.
void qx_baseed_deletebasic(int32_t index) {
  if (index == -1) index = qx_baseed_basicchoose("Select basic to delete");
  qx_tbaseedbasic* b = entry(index);
  if (!b) return;
  qx_winbox_texteditorfree(b->source);
  if (b->object) qx_mem_dealloc(b->object, kSource, __LINE__);
  qx_tbaseedstate* s = qx_baseed_getstate();
  // Closes the gap using the count from before the delete: with five scripts and index 1, 5 - 1 -
  // 1 = 3 entries move. For the last script it moves none.
  std::memmove(b, b + 1, static_cast<size_t>(s->nbbasic - index - 1) * sizeof(qx_tbaseedbasic));
  // The block goes with the last script and the pointer becomes null, the state that
  // qx_baseed_insertbasic starts from.
  if (--s->nbbasic == 0) {
    qx_mem_dealloc(s->basic, kSource, __LINE__);
    s->basic = nullptr;
  }
}

// A fresh set for each call, so names met in an earlier check don't hide scripts in this one.
int32_t qx_baseed_basiccheckrecompile(const char* name) {
  std::unordered_set<std::string> visited;
  return checkrecompile(name, &visited);
}
