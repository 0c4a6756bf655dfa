// The help tree: every name a script writer may insert, under fixed
// headings: the engine's declarations from the standard header's source
// lines, the given document's definitions, the level editor's project and,
// while a level is edited, the level's objects.
#include <cstring>

#include "qx_actor.h"
#include "qx_base.h"
#include "qx_bitmap.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_filememory.h"
#include "qx_grapheditor.h"
#include "qx_kescompiler.h"
#include "qx_kestools.h"
#include "qx_light.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_model.h"
#include "qx_obj3d.h"
#include "qx_packfile.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winboxgui.h"
#include "qx_winboxhelptree.h"
#include "qx_world3d.h"

namespace {

// Builds a select tree by passing one builder through header, document, project and level, in that
// order. Each of these adds its headings at parent -1 and hangs its entries below them by id, so a
// parent is added before its children. Script text is split line by line with field, firstword and
// signature, while project and level objects are asked for their names. The state kept between
// calls is the registered project pointer, which also decides whether the level section appears.
constexpr char kSource[] = QX_SOURCE(qx_winbox);

// The tree being built and the running id every heading and entry takes.
struct builder {
  qx_ttreeselect* tree;
  // Headings and entries share this count, so an id is unique within one tree. The first heading
  // takes 0, and the first entry added under it takes 1 with parent 0.
  int32_t next = 0;

  // Adds the text under the parent id (-1: a heading) and returns its id.
  int32_t add(const char* text, int32_t parent) {
    int32_t id = next++;
    // A null name becomes empty text, so an unnamed object still gets an entry and uses up an id.
    qx_winbox_addtreeselect(tree, id, text ? text : "", parent);
    return id;
  }
};

// False means the line has no field n, which the splitter reports as a negative result.
bool field(char* out, const char* line, int32_t n) { return qx_kes_getfield(out, line, n) >= 0; }

bool firstword(const char* line, const char* word) {
  char first[512];
  return field(first, line, 0) && qx_str_cmpcase(first, word) == 0;
}

// name(parameter,parameter,...): field 2, then the fields 4, 6, 8 and on.
bool signature(char* out, const char* line) {
  char name[512];
  // Without a name, out is left untouched and the callers add no entry.
  if (!field(name, line, 2)) return false;
  char text[1024];
  qx_str_copy(text, name);
  std::strcat(text, "(");
  int32_t taken = 0;
  // A line whose fields 2, 4 and 6 are f, a and b gives f(a,b); one that ends before field 4 gives
  // f(). The odd fields in between are skipped, and at most 256 parameters are taken.
  for (int32_t n = 4; taken < 256; n += 2, ++taken) {
    char parameter[512];
    if (!field(parameter, line, n)) break;
    if (taken > 0) std::strcat(text, ",");
    // The text stays far below its buffer: cut at 511 after every step.
    std::strncat(text, parameter, 511);
    // The worst step is 511 characters, a comma and 511 more: 1023 plus the terminator, which just
    // fills the buffer.
    text[511] = 0;
  }
  std::strcat(text, ")");
  // The closing parenthesis can bring the text to 512 characters, so it is cut again to fit the
  // callers' 512-byte buffers. A signature that long loses its parenthesis.
  text[511] = 0;
  qx_str_copy(out, text);
  return true;
}

void addfield(builder& b, const char* line, int32_t n, int32_t parent) {
  char text[512];
  if (field(text, line, n)) b.add(text, parent);
}

// The standard header's source lines: the packed member held by the script
// tools is unpacked through a memory file and read as plain text.
qx_ttexteditor* headerlines() {
  int32_t size = 0;
  const uint8_t* packed = qx_kestools_getheadersource(&size);
  if (!packed || size <= 0) return nullptr;
  char name[512];
  qx_sys_getfiletmp(name);
  if (qx_filememory_directinstall(name, packed, size) != 0) {
    qx_filememory_uninstall(name);
    return nullptr;
  }
  void* unpacked = nullptr;
  int32_t unpackedsize = 0;
  qx_packfile_load(name, nullptr, &unpacked, &unpackedsize);
  // The same temporary name is used again below for the unpacked bytes, so the packed memory file
  // has to go first.
  qx_filememory_uninstall(name);
  qx_ttexteditor* lines = nullptr;
  if (unpacked && unpackedsize > 0 && qx_filememory_directinstall(name, unpacked, unpackedsize) == 0)
    lines = qx_winbox_texteditorloadtxt(name);
  qx_filememory_uninstall(name);
  // The unpacked block backs the second memory file, so it is freed only after the text is loaded
  // and that file is uninstalled. If unpacking or loading failed, lines is still null and is
  // returned as such.
  qx_mem_dealloc(unpacked, kSource, __LINE__);
  return lines;
}

void header(builder& b) {
  int32_t heading = b.add("Morvatin Qx function", -1);
  qx_ttexteditor* lines = headerlines();
  // Declarations that come before the first group line hang straight under the heading. A group
  // line without a name leaves the current group in force.
  int32_t group = heading;
  for (int32_t i = 0; i < qx_winbox_texteditorgetnbline(lines); ++i) {
    char* line = nullptr;
    qx_winbox_texteditorgetline(lines, &line, nullptr, nullptr, i);
    char text[512];
    if (firstword(line, "group")) {
      if (field(text, line, 1)) group = b.add(text, heading);
    } else if (firstword(line, "typedef") || firstword(line, "define") || firstword(line, "enum")) {
      addfield(b, line, 1, group);
    } else if (firstword(line, "declareexternfunction")) {
      if (signature(text, line)) b.add(text, group);
    }
  }
  qx_winbox_texteditorfree(lines);
}

// Walks the document once per heading, so each heading is followed directly by its own entries in
// id order. A heading stays even when no line matches it.
void document(builder& b, qx_ttexteditor* d) {
  int32_t n = qx_winbox_texteditorgetnbline(d);
  int32_t consts = b.add("Document const", -1);
  for (int32_t i = 0; i < n; ++i) {
    char* line = nullptr;
    qx_winbox_texteditorgetline(d, &line, nullptr, nullptr, i);
    if (firstword(line, "const") || firstword(line, "define") || firstword(line, "enum")) addfield(b, line, 1, consts);
  }
  int32_t variables = b.add("Document variable", -1);
  for (int32_t i = 0; i < n; ++i) {
    char* line = nullptr;
    qx_winbox_texteditorgetline(d, &line, nullptr, nullptr, i);
    if (firstword(line, "dim")) addfield(b, line, 1, variables);
  }
  int32_t functions = b.add("Document function", -1);
  for (int32_t i = 0; i < n; ++i) {
    char* line = nullptr;
    qx_winbox_texteditorgetline(d, &line, nullptr, nullptr, i);
    char text[512];
    if ((firstword(line, "declarefunction") || firstword(line, "declareexternfunction") ||
         firstword(line, "declarekesfunction")) &&
        signature(text, line))
      b.add(text, functions);
  }
}

// What the level editor registered.
constinit const qx_thelptreeproject* registered = nullptr;

// With no project registered, the three headings are still added, but empty.
void project(builder& b) {
  const qx_thelptreeproject* p = registered;
  int32_t basics = b.add("Project basic", -1);
  for (int32_t i = 0; p && i < p->nbbasic(); ++i) b.add(qx_winbox_texteditorgetname(p->indexedbasic(i)), basics);
  int32_t fields = b.add("Project field", -1);
  for (int32_t i = 0; p && i < p->nbfield(); ++i)
    if (const char* value = qx_field_getnamedkeyvalue(p->indexedfield(i), "baseed_field")) b.add(value, fields);
  int32_t graphs = b.add("Project grapheditor", -1);
  for (int32_t i = 0; p && i < p->nbgrapheditor(); ++i) b.add(qx_grapheditor_getname(p->indexedgrapheditor(i)), graphs);
}

void level(builder& b, qx_tbase* base) {
  int32_t h = b.add("Base actor", -1);
  for (int32_t i = 0; i < qx_base_getnbactor(base); ++i) b.add(qx_actor_getname(qx_base_getindexedactor(base, i)), h);
  h = b.add("Base model", -1);
  for (int32_t i = 0; i < qx_base_getnbmodel(base); ++i) {
    qx_tmodel* m = qx_base_getindexedmodel(base, i);
    int32_t model = b.add(qx_model_getname(m), h);
    // Groups sit two levels below their model: model, then "Base groupanim", then the group names.
    // The middle entry is added even for a model without groups.
    int32_t groups = b.add("Base groupanim", model);
    for (int32_t k = 0; m && k < m->groupcount; ++k) b.add(m->groups[k].name, groups);
  }
  h = b.add("Base light", -1);
  for (int32_t i = 0; i < qx_base_getnblight(base); ++i) b.add(qx_light_getname(qx_base_getindexedlight(base, i)), h);
  h = b.add("Base shadow", -1);
  for (int32_t i = 0; i < qx_base_getnbshadow(base); ++i) {
    // The joined text needs at most 511 + 1 + 511 characters and a terminator, hence 1024 bytes.
    char sector[512] = {}, object[512] = {}, text[1024];
    qx_base_getshadowname(base, i, sector, object);
    qx_str_copy(text, sector);
    qx_str_append(text, ":");
    qx_str_append(text, object);
    b.add(text, h);
  }
  h = b.add("Base pathfind", -1);
  for (int32_t i = 0; i < qx_base_getnbpathfind(base); ++i)
    b.add(qx_pathfind_getname(qx_base_getindexedpathfind(base, i)), h);
  h = b.add("Base bitmap", -1);
  for (int32_t i = 0; i < qx_base_getnbbitmap(base); ++i)
    b.add(qx_bitmap_getname(qx_base_getindexedbitmap(base, i)), h);
  h = b.add("Base eventbox", -1);
  for (int32_t i = 0; i < qx_base_getnbeventbox(base); ++i)
    b.add(qx_eventbox_getname(qx_base_getindexedeventbox(base, i)), h);
  h = b.add("Base path", -1);
  for (int32_t i = 0; i < qx_base_getnbpath(base); ++i) b.add(qx_path_getname(qx_base_getindexedpath(base, i)), h);
  qx_tworld3d* world = qx_base_getworld3d(base);
  h = b.add("Base material", -1);
  // A material is listed under its bitmap's name, so one without a bitmap is skipped.
  for (int32_t i = 0; i < qx_world3d_getnbmaterial3d(world); ++i)
    if (qx_tbitmap* bitmap = qx_material3d_getbitmap(qx_world3d_getindexedmaterial3d(world, i)))
      b.add(qx_bitmap_getname(bitmap), h);
  h = b.add("Base world", -1);
  for (int32_t i = 0; i < qx_world3d_getnbsector(world); ++i) {
    qx_tscn3d* scene = qx_world3d_getsectorscn3d(qx_world3d_getindexedsector(world, i));
    // The sector entry carries its scene's name, and its id becomes the parent of the scene's
    // objects.
    int32_t sector = b.add(qx_scn3d_getname(scene), h);
    for (int32_t k = 0; k < qx_scn3d_getnbobj3d(scene); ++k)
      b.add(qx_obj3d_getname(qx_scn3d_getindexedobj3d(scene, k)), sector);
  }
}

}  // namespace

// Only the pointer is kept, so the project must stay alive while trees are built. Passing null
// empties the project headings and drops the level section.
void qx_winbox_sethelptreeproject(const qx_thelptreeproject* project) { registered = project; }

qx_ttreeselect* qx_winbox_texteditorcreatetreeselect(qx_ttexteditor* d) {
  builder b{qx_winbox_createtreeselect()};
  if (!b.tree) return nullptr;
  header(b);
  if (d) document(b, d);
  project(b);
  // The level is asked for at each build, and a null answer leaves out all the "Base" headings.
  if (qx_tbase* base = registered ? registered->level() : nullptr) level(b, base);
  return b.tree;
}

qx_ttreeselect* qx_winbox_scriptcreatetreeselect(qx_ttexteditor* d) {
  // A null document is accepted and just gives a tree without document headings. One that is no
  // longer live is refused before its lines are read.
  if (d && !qx_winbox_texteditorislive(d)) {
    qx_kestools_reporterror(QX_SOURCEFILE, __LINE__);
    return nullptr;
  }
  return qx_winbox_texteditorcreatetreeselect(d);
}
