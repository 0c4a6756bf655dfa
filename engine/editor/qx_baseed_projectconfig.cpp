// qx_baseed_projectconfig: the project field (the project's settings and
// asset keys), its quick help, and "project.cfg": a plain text copy of the
// project field and of the named field templates, to be edited outside the
// engine and read back.
//
// The text's keywords are split by the script compiler's own splitter, so a
// line reads here as it would in a script: quotes protect commas inside a
// value, and a keyword ends at a blank, "(" or ",".
#include <cstring>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_kescompiler.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

// Moves field data between the editor state and a text file, and keeps the list of field
// templates. Export writes each field as a block of key lines between an opening and a closing
// keyword. Import gathers the lines of a block in a scratch text editor and passes them to a field
// only when the closing keyword arrives. The project field and the template array both live in the
// shared editor state, and the array is resized or closed up only by the append and remove helpers
// here. A level's own field can also be copied into the list as a template.
constexpr char kSource[] = QX_SOURCE(qx_baseed);
constexpr char kConfig[] = "project.cfg";
constexpr char kTemplateKey[] = "baseed_field";

// Field 0 of the line, the keyword; empty when the line has none.
void keyword(const char* line, char* out) {
  if (qx_kes_getfield(out, line, 0) < 0) out[0] = 0;
}

bool same(const char* a, const char* b) { return qx_str_cmpcase(a, b) == 0; }

void append(qx_ttexteditor* d, const char* line) {
  // The line count serves as the insert position: with 3 lines present the new one goes in at
  // index 3, after the last.
  qx_winbox_texteditorinsertline(d, line, 0, -1, qx_winbox_texteditorgetnbline(d));
}

// Gives the editor's own text pointer, or a string literal when there is no text, so callers must
// only read the result.
char* lineof(qx_ttexteditor* d, int32_t i) {
  char* text = nullptr;
  qx_winbox_texteditorgetline(d, &text, nullptr, nullptr, i);
  return text ? text : const_cast<char*>("");
}

// The key lines of the field, a blank line before those that open a group:
// "cachedtexturedir", "level0" and every "model", and a "world" or
// "bitmap" that follows a key of another name.
void exportkeys(qx_ttexteditor* out, const qx_tfield* f) {
  qx_ttexteditor* keys = qx_field_exporttotexteditor(f);
  char previous[512] = {}, current[512];
  for (int32_t i = 0; i < qx_winbox_texteditorgetnbline(keys); ++i) {
    const char* line = lineof(keys, i);
    keyword(line, current);
    // For the keys world, world, bitmap, blanks go before the first and the third line: the second
    // world follows a key of its own name and stays with it.
    bool blank = same(current, "cachedtexturedir") || same(current, "level0") || same(current, "model") ||
                 ((same(current, "world") || same(current, "bitmap")) && (i == 0 || !same(current, previous)));
    if (blank) append(out, "");
    append(out, line);
    qx_str_copy(previous, current);
  }
  qx_winbox_texteditorfree(keys);
}

// A new template of one key "baseed_field" = "No name" at the end of the
// list, as the template list's own insert makes it.
qx_tfield* appendtemplate(qx_tbaseedstate* s) {
  // The array is replaced by one exactly one slot longer. Only the pointers move, so field
  // pointers held elsewhere, such as the import's target, stay valid.
  auto** grown = static_cast<qx_tfield**>(
      qx_mem_clearalloc(static_cast<uint32_t>(s->nbfield + 1) * sizeof(qx_tfield*), kSource, __LINE__));
  for (int32_t i = 0; i < s->nbfield; ++i) grown[i] = s->field[i];
  if (s->field) qx_mem_dealloc(s->field, kSource, __LINE__);
  qx_tfield* f = qx_field_new();
  qx_field_insertkey(f, kTemplateKey, "No name", "");
  s->field = grown;
  s->field[s->nbfield++] = f;
  return f;
}

// An index outside the list is ignored, so the -1 of a failed findtemplate can be passed straight
// in.
void removetemplate(qx_tbaseedstate* s, int32_t index) {
  if (index < 0 || index >= s->nbfield) return;
  if (s->field[index]) qx_field_free(s->field[index]);
  // Closes the gap and keeps the order: removing index 1 of 3 moves entry 2 into slot 1 and leaves
  // a count of 2. The array is not shrunk, which is harmless because appendtemplate copies only
  // the counted entries.
  for (int32_t i = index; i + 1 < s->nbfield; ++i) s->field[i] = s->field[i + 1];
  if (--s->nbfield == 0) {
    qx_mem_dealloc(s->field, kSource, __LINE__);
    s->field = nullptr;
  }
}

// The first template whose key has the value, ignoring case; -1 when none.
int32_t findtemplate(const qx_tbaseedstate* s, const char* key, const char* value) {
  for (int32_t i = 0; i < s->nbfield; ++i) {
    qx_tfield* f = s->field[i];
    // The key must be present before its value is compared; empty slots and fields without the key
    // never match.
    if (!f || qx_field_getkeyindex(f, key) < 0) continue;
    if (same(qx_field_getnamedkeyvalue(f, key), value)) return i;
  }
  return -1;
}

}  // namespace

qx_tfield* qx_baseed_projectgetfield() { return qx_baseed_getstate()->projectfield; }

void qx_baseed_projectsetfield(qx_tfield* field) {
  // Null is ignored, so this call cannot clear the project field.
  if (field) qx_baseed_getstate()->projectfield = field;
}

void qx_baseed_projecteditfield() {
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (!s->projectfield) s->projectfield = qx_field_new();
  // The dialog's result replaces the stored pointer, so the checks below work on what it returned,
  // which may be null.
  s->projectfield = qx_winbox_field(s->projectfield, "Project field", nullptr, -1, -1);
  qx_tfield* f = s->projectfield;
  // A field left without keys is dropped, so that a null project field means there is none. One
  // that still has a graph or text editor attached is kept even when empty.
  if (f && qx_field_getnbkey(f) == 0 && !qx_field_getgrapheditor(f) && !qx_field_gettexteditor(f)) {
    qx_field_free(f);
    s->projectfield = nullptr;
  }
}

void qx_baseed_projectfieldassethelp() {
  static const char* const kHelp[] = {
      "",
      "Field asset quick help.",
      "The information in the field must be the following:",
      "- morvatindir(dirname) -> Location of Morvatin Qx install dir (relative to the project)",
      "- cachedtexturememory(flag) -> Enable texture memory cache",
      "- cachedtexturedir(dirname) -> Location of cached texture directory (relative to the project)",
      "- cachedtexturepalettedmask(flag) -> Paletted texture cache mask",
      "- cachedtextures3t1mask(flag) -> S3t1 texture cache mask",
      "- cachedtextures3t5mask(flag) -> S3t5 texture cache mask",
      "- cachedtexture16bitmask(flag) -> 16bit texture cache mask",
      "- cachedtexture12bitmask(flag) -> 12bit texture cache mask",
      "- autoloadconfig(flag) -> Automatic load and save configurations files (relative to the project, flag=0 "
      "for off, flag=1 for on)",
      "- level(n)(wldfile,wbrfile) -> Indexed levels, world3d and world builder (if needed) files location "
      "relative to the project",
      "- world(levelname,levelfile) -> World3d asset name and source file name relative to the project",
      "- wbuildermodel(dirname) -> Location of world builder model",
      "- texturedir(dirname) -> Location of texture",
      "- model(modelname,forceflag[all;basename]) -> Model name and forceflag",
      "- skin(skinfile) -> Skin model main source file relative to the project",
      "- anim(animfile,animname,groupanimname,animblend[0;3],blendanimname) -> Skin model animation source file "
      "relative to the project",
      "- bitmap(bitmapname,bitmapfile,forceflag[all;basename]) -> Bitmap name, file location and forceflag",
  };
  for (const char* line : kHelp) qx_winbox_printconsol(line);
  qx_winbox_consol(-1, -1);
}

void qx_baseed_exportprojectfield() {
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (!s->base) return;
  qx_ttexteditor* out = qx_winbox_texteditornew();
  append(out, "assetfield");
  // The asset block's two keywords are written even when there is no project field, leaving an
  // empty block.
  if (s->projectfield) exportkeys(out, s->projectfield);
  append(out, "endassetfield");
  append(out, "");
  for (int32_t i = 0; i < s->nbfield; ++i) {
    qx_tfield* f = s->field[i];
    // A template without the name key is left out, since its block could not be given a name to be
    // found by on import.
    if (!f || qx_field_getkeyindex(f, kTemplateKey) < 0) continue;
    char head[512];
    qx_str_copy(head, "projectfield(");
    qx_str_append(head, qx_field_getnamedkeyvalue(f, kTemplateKey));
    qx_str_append(head, ")");
    append(out, head);
    qx_ttexteditor* keys = qx_field_exporttotexteditor(f);
    for (int32_t k = 0; k < qx_winbox_texteditorgetnbline(keys); ++k) append(out, lineof(keys, k));
    qx_winbox_texteditorfree(keys);
    append(out, "endprojectfield");
    append(out, "");
  }
  qx_winbox_texteditorsavetxt(out, kConfig);
  qx_winbox_texteditorfree(out);
}

void qx_baseed_importprojectfield() {
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (!s->base || qx_file_getsize(kConfig) <= 0) return;
  qx_ttexteditor* text = qx_winbox_texteditorloadtxt(kConfig);
  qx_ttexteditor* collected = nullptr;
  qx_tfield* target = nullptr;
  char word[512], name[512];
  // Starts a block with an empty collector; lines of a block still open are discarded.
  auto restart = [&collected] {
    qx_winbox_texteditorfree(collected);
    collected = qx_winbox_texteditornew();
  };
  // Ends a block. With a null field the lines are dropped, so an asset block changes nothing when
  // the project has no field. Setting the collector to null marks that no block is open.
  auto finish = [&collected](qx_tfield* into) {
    if (into) qx_field_importfromtexteditor(into, collected);
    qx_winbox_texteditorfree(collected);
    collected = nullptr;
  };
  for (int32_t i = 0; i < qx_winbox_texteditorgetnbline(text); ++i) {
    const char* line = lineof(text, i);
    keyword(line, word);
    // Lines without a keyword are skipped, so the blank lines added by the export never reach a
    // field.
    if (!word[0]) continue;
    if (same(word, "assetfield")) {
      restart();
    } else if (same(word, "endassetfield")) {
      if (collected) finish(s->projectfield);
    } else if (same(word, "projectfield")) {
      // The open block is dropped before the name is read: if the name is missing, the collector
      // stays null and the lines that follow are ignored until the next opening keyword.
      qx_winbox_texteditorfree(collected);
      collected = nullptr;
      if (qx_kes_getfield(name, line, 1) < 0) continue;
      int32_t index = findtemplate(s, kTemplateKey, name);
      // A template already in the list under that name is reused, so reading the file back does
      // not add a second one.
      target = index >= 0 ? s->field[index] : appendtemplate(s);
      restart();
    } else if (same(word, "endprojectfield")) {
      if (collected) finish(target);
    } else if (collected) {
      // Key lines count only inside a block; anything between blocks is passed over.
      append(collected, line);
    }
  }
  // A block still open at the end of the text is discarded without being imported.
  qx_winbox_texteditorfree(collected);
  qx_winbox_texteditorfree(text);
}

// Copies the level's field into a new template at the end of the list and returns the number of
// keys copied, 0 when there is no level or it has no field.
int32_t qx_baseed_exportbasefield(qx_tbase* level) {
  if (!level) return 0;
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_tfield* from = qx_base_getfield(level);
  char name[512] = {};
  if (from && qx_field_getkeyindex(from, "qx_baseed_field") >= 0)
    qx_str_copy(name, qx_field_getnamedkeyvalue(from, "qx_baseed_field"));
  removetemplate(s, findtemplate(s, "qx_baseed_field", name));
  qx_tfield* to = appendtemplate(s);
  // The new template comes with a default name key; clearing it leaves exactly the level's keys,
  // in their order, after the loop below.
  qx_field_deleteall(to);
  const int32_t n = from ? qx_field_getnbkey(from) : 0;
  for (int32_t i = 0; i < n; ++i)
    qx_field_insertkey(to, qx_field_getindexedkeyname(from, i), qx_field_getindexedkeyvalue(from, i),
                       qx_field_getindexedkeycontrol(from, i));
  return n;
}
