// The script editor's editing rules on arbitrary documents and key
// sequences, through its input queue: the text before the first zero byte
// is the document (a line per line feed); every later byte a code. No line
// may ever hold more than 511 characters.
//
// Codes: a control byte picks one of the editor's keys; 32 to 127 types the
// character; from 128 on, by the byte's value modulo 8: a literal (the next
// byte), a move (the next two bytes: column / 2, line), Select all, or one
// of the F-keys that open no dialog (Block, Cut, Copy, Paste, Find next,
// Replace nxt, Delete line). Find and replace texts are set, so that those
// two search without asking.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "qx_fuzz_caps.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_winboxeditor.h"
#include "qx_winboxgui.h"

namespace {

constexpr int32_t kKeys[] = {QX_EDITOR_INSERT, QX_EDITOR_HOME,   QX_EDITOR_END,      QX_EDITOR_DELETE,
                             QX_EDITOR_BACKSPACE, QX_EDITOR_TAB, QX_EDITOR_ENTER,    QX_EDITOR_UP,
                             QX_EDITOR_DOWN,   QX_EDITOR_LEFT,   QX_EDITOR_RIGHT,    QX_EDITOR_PAGEUP,
                             QX_EDITOR_PAGEDOWN, QX_EDITOR_ESCAPE};
constexpr int32_t kFkeys[] = {QX_EDITOR_F1,     QX_EDITOR_F1 + 1, QX_EDITOR_F1 + 2, QX_EDITOR_F1 + 3,
                              QX_EDITOR_F1 + 5, QX_EDITOR_F1 + 6, QX_EDITOR_F1 + 11};

constexpr int32_t kMaxLines = 20000;

void check(qx_twinboxeditor* e) {
  for (int32_t i = 0; i < qx_winbox_texteditorgetnbline(e->document); ++i) {
    char* t = nullptr;
    qx_winbox_texteditorgetline(e->document, &t, nullptr, nullptr, i);
    if (!t || strnlen(t, 512) > 511) std::abort();
  }
  const qx_twinboxcursor& c = qx_winbox_editorcursor();
  if (c.line < 0 || c.line >= qx_winbox_texteditorgetnbline(e->document) || c.column < 0 || c.column > 511)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("texteditor_keys")) return 0;
  size_t text = 0;
  while (text < size && data[text]) ++text;
  qx_ttexteditor* d = text ? qx_winbox_texteditorcreatefrombuffer(reinterpret_cast<const char*>(data),
                                                                  static_cast<int32_t>(text))
                           : qx_winbox_texteditornew();
  if (!d) return 0;
  qx_winbox_editorcursor() = {};
  qx_twinboxeditor e;
  qx_winbox_editorinit(&e, d, 60, 20, 0);
  qx_str_copy(e.find, "a");
  const char replacement[] = {'\r', '\n', 4, 27, static_cast<char>(139), 'x', 0};
  qx_str_copy(e.replace, replacement);
  for (size_t i = text + 1; i < size; ++i) {
    uint8_t b = data[i];
    qx_winbox_editorsettle(&e);
    if (b < 32) {
      qx_winbox_editorpush(&e, kKeys[b % (sizeof kKeys / sizeof kKeys[0])]);
    } else if (b < 128) {
      qx_winbox_editorpush(&e, b);
    } else if (b % 8 == 0 && i + 1 < size) {
      qx_winbox_editorpush(&e, QX_EDITOR_LITERAL);
      qx_winbox_editorpush(&e, data[++i]);
    } else if (b % 8 == 1 && i + 2 < size) {
      qx_winbox_editorpushmove(&e, data[i + 1] * 2, data[i + 2]);
      i += 2;
    } else if (b % 8 == 2) {
      qx_winbox_editoract(&e, 0, qx_winbox_editormenucode("Edit", "Select all"));
    } else {
      qx_winbox_editorpush(&e, kFkeys[b % (sizeof kFkeys / sizeof kFkeys[0])]);
    }
    qx_winbox_editordrain(&e);
    check(&e);
    // Select all, Copy and Paste double the document in three bytes: past
    // this size a key's check costs more than the editing it checks.
    if (qx_winbox_texteditorgetnbline(e.document) > kMaxLines) break;
  }
  qx_winbox_editorfree(&e);
  qx_winbox_texteditorfree(e.document);
  qx_twinboxclipboard& c = qx_winbox_clipboard();
  qx_mem_dealloc(c.lines, QX_SOURCE(qx_winbox), __LINE__);
  c = {};
  return 0;
}
