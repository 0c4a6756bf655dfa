// qx_baseed_texture: the texture editor, a window over the textures of the
// edited level's world (eight thumbnails with their properties, the
// material dialog of a clicked one, every texture imported from or exported
// to image files, memory statistics), and the image editor on one texture.
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedwork.h"
#include "qx_bitmap.h"
#include "qx_file.h"
#include "qx_kesread.h"
#include "qx_limnar.h"
#include "qx_material3d.h"
#include "qx_morvatinentry.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"

namespace {

enum { kBoxes = 8 };

// The boxes in the order they are made; the digit of a name is the place of
// its texture after the first one shown.
struct box {
  const char* name;
  int32_t x, y;
};
constexpr box kboxes[kBoxes] = {{"Text0", 2, 10},  {"Text1", 71, 10}, {"Text2", 140, 10}, {"Text3", 209, 10},
                                {"Text7", 209, 97}, {"Text6", 140, 97}, {"Text5", 71, 97}, {"Text4", 2, 97}};

qx_tworld3d* worldof(qx_tbase* level) { return level ? qx_base_getworld3d(level) : nullptr; }

qx_tbitmap* texture(qx_tworld3d* world, int32_t index) {
  return qx_material3d_getbitmap(qx_world3d_getindexedmaterial3d(world, index));
}

// A text cut to its first 17 characters.
void cut17(char* text) {
  if (qx_str_getsize(text) > 17) text[17] = 0;
}

void appendint(char* text, int32_t value) {
  char number[32];
  qx_str_inttodec(number, value);
  qx_str_append(text, number);
}

}  // namespace

// ---- Shared with the benchmark ----

qx_tbitmap* qx_baseed_texturethumbnail(qx_tbitmap* bitmap) {
  qx_tbitmap* copy = qx_bitmap_copy(bitmap);
  if (!copy) return nullptr;
  qx_bitmap_crunch(copy, 0);
  qx_bitmap_convert(copy, 16);
  qx_bitmap_changesize(copy, 128, 128);
  return copy;
}

void qx_baseed_texturelines(qx_tbitmap* bitmap, qx_tbitmap* thumbnail, char lines[3][512]) {
  qx_str_copy(lines[0], qx_bitmap_getname(bitmap));
  lines[1][0] = 0;
  appendint(lines[1], qx_bitmap_getsizex(bitmap));
  qx_str_append(lines[1], "*");
  appendint(lines[1], qx_bitmap_getsizey(bitmap));
  qx_str_append(lines[1], "*");
  appendint(lines[1], qx_bitmap_getbitpixel(bitmap));
  qx_str_append(lines[1], "*");
  appendint(lines[1], qx_bitmap_getcrunch(bitmap));
  qx_str_append(lines[1], qx_bitmap_isalphapresent(bitmap) ? "*argb" : "*rgb");
  lines[2][0] = 0;
  appendint(lines[2], qx_bitmap_getnbcolor(thumbnail));
  qx_str_append(lines[2], "*");
  appendint(lines[2], qx_bitmap_getsize(bitmap) + 1536);
  for (int i = 0; i < 3; ++i) cut17(lines[i]);
}

namespace {

void drawthumbnail(qx_twbwindow* w, const box& b, qx_tbitmap* bitmap) {
  qx_tbitmap* thumbnail = qx_baseed_texturethumbnail(bitmap);
  if (!thumbnail) return;
  const int32_t x = qx_winbox_windowgetposxressource(w, b.name), y = qx_winbox_windowgetposyressource(w, b.name);
  qx_winbox_windowdrawbitmap(w, x + 2, y + 2, thumbnail, 0, 255, 255, 255, 255);
  char lines[3][512];
  qx_baseed_texturelines(bitmap, thumbnail, lines);
  for (int i = 0; i < 3; ++i) qx_winbox_windowprint(w, lines[i], x, y + 69 + 6 * i, 2, qx_winbox_getcolor4());
  qx_bitmap_free(thumbnail);
}

// The format chosen for "Import all" and "Export all", then the directory
// (the selector leaves the current directory where the user went): the
// extension, or null when the format selector was closed.
const char* chooseformat() {
  static const char* const kformats[4][2] = {{"Lmd - Quorin Limnar file format", ".lmd"},
                                             {"Lmr - Old Quorin Limnar 4 file format", ".lmr"},
                                             {"Tga - Targa file format", ".tga"},
                                             {"Gif - Compuserve file format", ".gif"}};
  for (const auto& f : kformats) qx_winbox_addselect(0, f[0], 0);
  int32_t row = qx_winbox_select("Select picture format to export", nullptr, nullptr, -1, -1, 0);
  qx_winbox_freeselect();
  if (row < 0 || row > 3) return nullptr;
  char path[512] = "";
  qx_winbox_fileselect("Select directory", "*", path, -1, -1);
  return kformats[row][1];
}

// The file of a texture: its bare name and the extension.
void filename(char* out, qx_tbitmap* bitmap, const char* extension) {
  qx_str_getfilename(out, qx_bitmap_getname(bitmap));
  qx_str_append(out, extension);
}

// The texture read from its file, prepared; null (and the red warning)
// when it does not load, the file and why said as every read that fails
// is, for the box the texture editor shows.
qx_tbitmap* importone(qx_tbitmap* bitmap, const char* extension) {
  char name[600];
  filename(name, bitmap, extension);
  qx_tbitmap* loaded = QX_KES_READSAID(qx_bitmap_loadall, name);
  if (!loaded) {
    char line[700];
    qx_str_copy(line, "Warning, texture not found: ");
    qx_str_append(line, name);
    qx_winbox_printcolorconsol(line, 0xF800);
    return nullptr;
  }
  qx_winbox_printconsol(name);
  qx_material3d_checkbitmap(loaded);
  return loaded;
}

void importall(qx_tbase* level, qx_tworld3d* world) {
  const char* extension = chooseformat();
  if (!extension) return;
  qx_twbwindow* progress = qx_winbox_installprogress(-1, -1);
  qx_winbox_printconsol("Importing textures...");
  qx_winbox_progress(progress, "Importing world3d textures...", 0, 0);
  const int32_t count = qx_world3d_getnbmaterial3d(world);
  for (int32_t i = 0; i < count; ++i) {
    qx_tbitmap* bitmap = texture(world, i);
    if (qx_tbitmap* loaded = bitmap ? importone(bitmap, extension) : nullptr) {
      // The material keeps its bitmap record: only the content moves.
      qx_world3d_takepicture(bitmap, loaded);
    }
    qx_winbox_progress(progress, "Importing world3d textures...", 0, i * 256 / count);
  }
  qx_winbox_progress(progress, "Importing world3d textures...", 0, 256);
  const int32_t bitmaps = qx_base_getnbbitmap(level);
  for (int32_t j = 0; j < bitmaps; ++j) {
    qx_tmaterial3d* material = qx_base_getindexedbitmapmaterial3d(level, j);
    qx_tbitmap* bitmap = qx_material3d_getbitmap(material);
    if (qx_tbitmap* loaded = bitmap ? importone(bitmap, extension) : nullptr) {
      qx_bitmap_free(bitmap);
      qx_material3d_setbitmap(material, loaded);
    }
    qx_winbox_progress(progress, "Importing base textures...", 0, j * 256 / bitmaps);
  }
  qx_winbox_progress(progress, "Importing base textures...", 0, 256);
  qx_winbox_uninstallprogress(progress);
}

void exportall(qx_tworld3d* world) {
  const char* extension = chooseformat();
  if (!extension) return;
  for (int32_t i = 0, n = qx_world3d_getnbmaterial3d(world); i < n; ++i) {
    qx_tbitmap* bitmap = texture(world, i);
    if (!bitmap) continue;
    char name[600];
    filename(name, bitmap, extension);
    qx_bitmap_saveall(bitmap, name);
  }
}

void statline(const char* text, int64_t value) {
  char line[600];
  qx_str_copy(line, text);
  // The sums are printed as the engine's 32-bit ints.
  appendint(line, static_cast<int32_t>(value));
  qx_winbox_printconsol(line);
}

void statistic(qx_tworld3d* world) {
  const int32_t count = qx_world3d_getnbmaterial3d(world);
  int64_t system = 0, v4 = 0, v8 = 0, v16 = 0, s3tc = 0, v32 = 0;
  for (int32_t i = 0; i < count; ++i) {
    qx_tbitmap* b = texture(world, i);
    if (!b) continue;
    const int64_t area = static_cast<int64_t>(qx_bitmap_getsizex(b)) * qx_bitmap_getsizey(b);
    system += qx_bitmap_getsize(b) + 1536;
    v4 += area / 2 + 1024;
    v8 += area + 64;
    v16 += area * 2;
    s3tc += qx_bitmap_isalphapresent(b) ? area : area / 2;
    v32 += area * 4;
  }
  statline("Number of textures: ", count);
  statline("Texture size in system memory: ", system);
  statline("Texture size 4 bits in video memory: ", v4);
  statline("Texture size 8 bits in video memory: ", v8);
  statline("Texture size 16 bits in video memory: ", v16);
  statline("Texture size s3tc in video memory: ", s3tc);
  statline("Texture size 32 bits in video memory: ", v32);
  qx_winbox_consol(-1, -1);
}

}  // namespace

void qx_baseed_textureeditor(qx_tbase* level) {
  qx_tworld3d* world = worldof(level);
  if (!world || qx_world3d_getnbmaterial3d(world) == 0) return;
  qx_twinboxmenu* menu = qx_winbox_createmenu();
  const char* const file[] = {"Import all", "Export all", "Statistic", "--------------", "Exit"};
  for (const char* item : file) qx_winbox_addmenu(menu, "File", item);
  for (const char* item : {"Load", "Close", "Launch"}) qx_winbox_addmenu(menu, "Plugin", item);
  const int32_t cimport = qx_winbox_getmenu(menu, "File", "Import all");
  const int32_t cexport = qx_winbox_getmenu(menu, "File", "Export all");
  const int32_t cstatistic = qx_winbox_getmenu(menu, "File", "Statistic");
  const int32_t cexit = qx_winbox_getmenu(menu, "File", "Exit");
  const int32_t cload = qx_winbox_getmenu(menu, "Plugin", "Load");
  const int32_t cclose = qx_winbox_getmenu(menu, "Plugin", "Close");
  const int32_t claunch = qx_winbox_getmenu(menu, "Plugin", "Launch");
  qx_tbitmap* content = qx_winbox_windowcreatebitmap("Texture editor", 289, 174, 1, 1, 2, 3);
  qx_twbwindow* w = content ? qx_winbox_windowcreate("Texture editor", content, menu, 0, -1, -1) : nullptr;
  if (!w) {
    if (content) qx_bitmap_free(content);
    qx_winbox_freemenu(menu);
    return;
  }
  int32_t first = 0, position = 0, minimum = 0, maximum = qx_world3d_getnbmaterial3d(world);
  for (const box& b : kboxes) qx_winbox_windowcreateboxressource(w, b.name, "", b.x, b.y, 64, 64, 0);
  qx_winbox_windowcreatevscrollerressource(w, "Name", "", 278, 10, &minimum, &maximum, 4, &first, &position, 0);
  int32_t event = 0;
  for (;;) {
    if (event == cexit) break;
    // A picture that cannot be written, a texture or a script that is not
    // read is shown with its file and why (the last one, and how many
    // failed).
    const int32_t mark = qx_file_getnotwritten()->count, readmark = qx_file_getnotread()->count;
    if (event == cimport) importall(level, world);
    if (event == cexport) exportall(world);
    if (event == cstatistic) statistic(world);
    if (event == cload) qx_morvatinentry_pluginload();
    if (event == cclose) qx_morvatinentry_pluginclose();
    if (event == claunch) qx_morvatinentry_pluginlaunch("", nullptr, nullptr, nullptr);
    qx_winbox_notwritten(mark);
    qx_winbox_notread(readmark);
    const int32_t count = qx_world3d_getnbmaterial3d(world);
    for (const box& b : kboxes) {
      const int32_t index = first + (b.name[4] - '0');
      if (qx_winbox_windowtestressource(w, b.name) && index >= 0 && index < count)
        qx_material3d_edit(qx_world3d_getindexedmaterial3d(world, index));
    }
    qx_winbox_windowdisplay(w);
    maximum = qx_world3d_getnbmaterial3d(world);
    if (position >= maximum) position = maximum > 0 ? maximum - 1 : 0;
    // The scroller's thumb rests a step before its range at the top.
    if (first >= maximum) first = maximum - 1;
    if (first < 0) first = 0;
    const auto thumbnails = [&] {
      for (const box& b : kboxes) {
        const int32_t index = first + (b.name[4] - '0');
        if (index >= 0 && index < maximum && texture(world, index)) drawthumbnail(w, b, texture(world, index));
      }
    };
    thumbnails();
    int32_t x = 0, y = 0;
    event = qx_winbox_windowtest(w, &x, &y);
    if (event == -1) break;
    // The test drew the window again over the pictures after a click on a
    // box: they are shown back before its dialog opens over them.
    thumbnails();
  }
  qx_winbox_windowkill(w);
}

void qx_baseed_edittexture(qx_tbase* level, int32_t index) {
  qx_tworld3d* world = worldof(level);
  if (!world) return;
  const int32_t count = qx_world3d_getnbmaterial3d(world);
  if (index == -1) {
    for (int32_t i = 0; i < count; ++i) {
      const char* name = qx_bitmap_getname(texture(world, i));
      qx_winbox_addselect(0, name ? name : "", 0);
    }
    index = qx_winbox_select("Select texture", nullptr, nullptr, -1, -1, 1);
    qx_winbox_freeselect();
  }
  if (index < 0 || index >= count) return;
  qx_tbitmap* bitmap = texture(world, index);
  if (!bitmap) return;
  qx_tbitmap* copy = qx_bitmap_copy(bitmap);
  if (!copy) return;
  char name[512];
  qx_str_copy(name, qx_bitmap_getname(bitmap));
  qx_tbitmap* edited = qx_limnar_main(copy);
  if (!edited) return;
  if (qx_winbox_request("Do you want to save your modifications?", -1, -1) == 0) {
    qx_world3d_takepicture(bitmap, edited);
    qx_bitmap_setname(bitmap, name);
  } else {
    qx_bitmap_free(edited);
  }
}
