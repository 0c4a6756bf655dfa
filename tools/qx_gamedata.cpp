// qx_gamedata: writes the game's data set from its manifest.
//
//   qx_gamedata MANIFEST FOLDER ARCHIVE
//   qx_gamedata --list MANIFEST
//
// Every file of the manifest (data/gamedata.txt, which describes the lines
// it takes) is written loose under FOLDER, with the engine's own writers:
// pictures as LMND chunks, pages as PAGE chunks, sounds as SOUN chunks,
// locale and credits texts as UTF-16 little-endian with the byte-order
// mark, from the language text files beside the manifest
// (tools/gamedata/qx_gamedata_text.cpp). ARCHIVE then receives all of them
// as one virtual file container. Pictures carry their file name, printed
// with the DejaVu fonts through FreeType (tools/gamedata/qx_gamedata_glyphs.cpp).
// Nothing depends on the time or the machine: the same manifest gives the
// same bytes. --list checks the texts as well and prints what the manifest
// makes, one "file NAME" or "key KEY" a line.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gamedata/qx_gamedata_glyphs.h"
#include "gamedata/qx_gamedata_text.h"
#include "qx_bitmap.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_filevirtual.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_sound.h"

namespace {

constexpr const char* kLanguages[] = {"fr", "uk", "es", "de"};
constexpr int32_t kFirstCode = 32;
constexpr int32_t kCodeCount = 224;
constexpr int32_t kPageVersion = 1;

struct zone {
  std::string name, text1, text2, cursor;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct label {
  std::string name, key;
  int32_t font = 0, x = 0, y = 0, r = 0, g = 0, b = 0, width = 0, align = 0;
};
struct page {
  std::string file, name, background;
  int32_t w = 1024, h = 768, flag = 0, offx = 0, offy = 0;
  std::vector<zone> zones;
  std::vector<label> labels;
};
struct picture {
  std::string file;
  int32_t w = 0, h = 0;
  bool alpha = false;
  int32_t shade = 100;  // brightness in percent of the name's colour
  const page* on = nullptr;  // a page background: its zones are drawn in
};
struct font {
  std::string file;
  int32_t cellw = 0, cellh = 0, perrow = 0;
};

struct manifest {
  std::vector<font> fonts;
  std::vector<picture> pictures;
  std::vector<std::string> sounds;
  std::vector<page> pages;
  std::vector<qx_gamedata_key> keys;
};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "qx_gamedata: %s\n", what.c_str());
  std::exit(1);
}

int32_t number(const std::string& text, const std::string& where) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || errno || v < -100000 || v > 100000) fail(where + ": not a number: " + text);
  return static_cast<int32_t>(v);
}

// A relative name of the data set: letters, digits, '_', '.', '-' and '/'
// between components, never "..".
std::string dataname(const std::string& name, const std::string& where) {
  if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos ||
      name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_./-") != std::string::npos)
    fail(where + ": bad file name: " + name);
  return name;
}

std::string option(const std::vector<std::string>& words, size_t from, const std::string& key) {
  for (size_t i = from; i < words.size(); ++i)
    if (words[i].rfind(key + "=", 0) == 0) return words[i].substr(key.size() + 1);
  return "";
}

void addkey(manifest& m, const std::string& key, const qx_gamedata_fit& fit, const std::string& where) {
  if (key.size() != 8 || key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") != std::string::npos)
    fail(where + ": a key is eight lower-case letters and digits: " + key);
  for (qx_gamedata_key& k : m.keys)
    if (k.key == key) {
      if (fit.font >= 0) k.fit = fit;
      return;
    }
  m.keys.push_back({key, fit});
}

// fit=FONT,CELLS,LINES: the space the keys' texts are drawn in.
qx_gamedata_fit fitoption(const std::string& value, const std::string& where) {
  qx_gamedata_fit fit;
  if (value.empty()) return fit;
  std::vector<std::string> parts;
  std::istringstream split(value);
  for (std::string part; std::getline(split, part, ',');) parts.push_back(part);
  if (parts.size() != 3) fail(where + ": fit=FONT,CELLS,LINES");
  fit.font = number(parts[0], where), fit.cells = number(parts[1], where), fit.lines = number(parts[2], where);
  if (fit.font < 0 || fit.cells < 1 || fit.lines < 1) fail(where + ": fit=FONT,CELLS,LINES");
  return fit;
}

manifest readmanifest(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot read " + path);
  manifest m;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    const std::string where = path + ":" + std::to_string(n);
    std::string body = line.substr(0, line.find('#'));
    std::istringstream split(body);
    std::vector<std::string> w;
    for (std::string word; split >> word;) w.push_back(word);
    if (w.empty()) continue;
    const std::string& kind = w[0];
    auto need = [&](size_t count) {
      if (w.size() < count) fail(where + ": " + kind + " needs " + std::to_string(count - 1) + " values");
    };
    if (kind == "font") {
      need(5);
      m.fonts.push_back({dataname(w[1], where), number(w[2], where), number(w[3], where), number(w[4], where)});
    } else if (kind == "picture") {
      need(4);
      m.pictures.push_back({dataname(w[1], where), number(w[2], where), number(w[3], where),
                            w.size() > 4 && w[4] == "alpha"});
    } else if (kind == "button") {
      need(4);
      const int32_t shades[] = {100, 135, 70, 45};
      for (int i = 0; i < 4; ++i)
        m.pictures.push_back({dataname(w[1] + static_cast<char>('a' + i) + ".lmd", where), number(w[2], where),
                              number(w[3], where), w.size() > 4 && w[4] == "alpha", shades[i]});
    } else if (kind == "cursor") {
      need(5);
      const std::string letters = w[4] == "-" ? "" : w[4];
      if (letters.empty()) m.pictures.push_back({dataname(w[1] + ".lmd", where), number(w[2], where),
                                                 number(w[3], where), true});
      for (char c : letters)
        m.pictures.push_back({dataname(w[1] + c + ".lmd", where), number(w[2], where), number(w[3], where), true});
    } else if (kind == "sound") {
      need(2);
      m.sounds.push_back(dataname(w[1], where));
    } else if (kind == "page") {
      need(6);
      page p;
      p.file = dataname(w[1], where);
      p.name = w[2];
      p.background = dataname(w[3], where);
      p.w = number(w[4], where);
      p.h = number(w[5], where);
      if (!option(w, 6, "flag").empty()) p.flag = number(option(w, 6, "flag"), where);
      std::string offset = option(w, 6, "offset");
      if (!offset.empty()) {
        size_t comma = offset.find(',');
        if (comma == std::string::npos) fail(where + ": offset=X,Y");
        p.offx = number(offset.substr(0, comma), where);
        p.offy = number(offset.substr(comma + 1), where);
      }
      m.pages.push_back(p);
    } else if (kind == "zone") {
      need(6);
      if (m.pages.empty()) fail(where + ": a zone belongs to a page");
      zone z{w[1], option(w, 6, "text1"), option(w, 6, "text2"), option(w, 6, "cursor")};
      z.x1 = number(w[2], where);
      z.y1 = number(w[3], where);
      z.x2 = number(w[4], where);
      z.y2 = number(w[5], where);
      m.pages.back().zones.push_back(z);
    } else if (kind == "label") {
      need(11);
      if (m.pages.empty()) fail(where + ": a label belongs to a page");
      label l{w[1], w[2]};
      int32_t* values[] = {&l.font, &l.x, &l.y, &l.r, &l.g, &l.b, &l.width, &l.align};
      for (size_t i = 0; i < 8; ++i) *values[i] = number(w[3 + i], where);
      addkey(m, l.key, {}, where);
      m.pages.back().labels.push_back(l);
    } else if (kind == "key") {
      need(2);
      const qx_gamedata_fit fit = fitoption(option(w, 1, "fit"), where);
      for (size_t i = 1; i < w.size(); ++i)
        if (w[i].find('=') == std::string::npos) addkey(m, w[i], fit, where);
    } else {
      fail(where + ": unknown entry " + kind);
    }
  }
  // Page backgrounds come after the pictures listed by name; the first page
  // naming a background draws its zones into it.
  for (const page& p : m.pages) {
    const std::string file = "bitmaps/" + p.background;
    bool listed = false;
    for (const picture& q : m.pictures) listed = listed || q.file == file;
    if (!listed) m.pictures.push_back({file, p.w, p.h, false, 100, &p});
  }
  return m;
}

// ---- Pictures ----

uint32_t namehash(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// A colour of its own for every name: hue from the hash, fixed saturation.
void namecolour(const std::string& name, int32_t shade, int32_t rgb[3]) {
  const uint32_t h = namehash(name);
  const int32_t hue = static_cast<int32_t>(h % 360);
  const int32_t v = 150 + static_cast<int32_t>((h >> 12) % 60);
  const int32_t lo = v * 45 / 100;
  const int32_t sector = hue / 60, f = hue % 60;
  const int32_t up = lo + (v - lo) * f / 60, down = v - (v - lo) * f / 60;
  const int32_t table[6][3] = {{v, up, lo}, {down, v, lo}, {lo, v, up}, {lo, down, v}, {up, lo, v}, {v, lo, down}};
  for (int i = 0; i < 3; ++i) rgb[i] = std::min(255, table[sector][i] * shade / 100);
}

// The button letter of a variant stands out, so a screenshot tells them apart.
std::string shownname(const std::string& file) {
  std::string base = file.substr(file.rfind('/') + 1);
  return base.substr(0, base.rfind('.'));
}

void writepicture(const picture& p) {
  const int32_t bits = p.alpha ? 32 : 16;
  const std::string stem = p.shade == 100 ? p.file : p.file.substr(0, p.file.size() - 5);
  int32_t rgb[3];
  namecolour(stem, p.shade, rgb);
  std::vector<uint8_t> a(static_cast<size_t>(p.w) * p.h, 255);
  std::vector<uint8_t> colour(static_cast<size_t>(p.w) * p.h * 3);
  for (size_t i = 0; i < a.size(); ++i)
    for (int c = 0; c < 3; ++c) colour[i * 3 + c] = static_cast<uint8_t>(rgb[c]);
  auto put = [&](int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) {
    if (x < 0 || y < 0 || x >= p.w || y >= p.h) return;
    uint8_t* c = &colour[(static_cast<size_t>(y) * p.w + x) * 3];
    c[0] = static_cast<uint8_t>(r), c[1] = static_cast<uint8_t>(g), c[2] = static_cast<uint8_t>(b);
  };
  if (p.alpha) {
    // An ellipse with a dark rim; outside it fully transparent.
    const double cx = (p.w - 1) / 2.0, cy = (p.h - 1) / 2.0;
    for (int32_t y = 0; y < p.h; ++y)
      for (int32_t x = 0; x < p.w; ++x) {
        const double dx = (x - cx) / (p.w / 2.0), dy = (y - cy) / (p.h / 2.0), d = dx * dx + dy * dy;
        if (d > 1.0) a[static_cast<size_t>(y) * p.w + x] = 0;
        else if (d > 0.8) put(x, y, rgb[0] / 3, rgb[1] / 3, rgb[2] / 3);
      }
  } else {
    for (int32_t x = 0; x < p.w; ++x) put(x, 0, 0, 0, 0), put(x, p.h - 1, 0, 0, 0);
    for (int32_t y = 0; y < p.h; ++y) put(0, y, 0, 0, 0), put(p.w - 1, y, 0, 0, 0);
  }
  const bool light = rgb[0] * 3 + rgb[1] * 6 + rgb[2] > 1400;
  const int32_t ink = light ? 0 : 255;
  if (p.on) {
    // The page's zones, outlined and named, where the player can click.
    const page& pg = *p.on;
    for (const zone& z : pg.zones) {
      for (int32_t x = z.x1; x <= z.x2; ++x)
        for (int t = 0; t < 2; ++t) put(x, z.y1 + t, ink, ink, ink), put(x, z.y2 - t, ink, ink, ink);
      for (int32_t y = z.y1; y <= z.y2; ++y)
        for (int t = 0; t < 2; ++t) put(z.x1 + t, y, ink, ink, ink), put(z.x2 - t, y, ink, ink, ink);
      qx_gamedata_printtext(z.name, z.x1 + 6, z.y1 + 4, 18, z.x2 - z.x1 - 8, [&](int32_t x, int32_t y, int32_t cover) {
        if (x > z.x2 || y > z.y2) return;
        put(x, y, (ink * cover + rgb[0] * (255 - cover)) / 255, (ink * cover + rgb[1] * (255 - cover)) / 255,
            (ink * cover + rgb[2] * (255 - cover)) / 255);
      });
    }
  }
  // The file name, as large as fits: in the middle, or along the top of a
  // page's background, clear of its zones.
  const std::string text = shownname(p.file);
  int32_t size = std::max(6, p.on ? std::min(40, p.h / 12) : p.h / 3);
  while (size > 6 && qx_gamedata_textwidth(text, size) > p.w - 8) --size;
  const int32_t width = qx_gamedata_textwidth(text, size);
  const int32_t top = p.on ? size / 3 : (p.h - size) / 2;
  qx_gamedata_printtext(text, (p.w - width) / 2, top, size, p.w, [&](int32_t x, int32_t y, int32_t cover) {
    if (x < 0 || y < 0 || x >= p.w || y >= p.h || a[static_cast<size_t>(y) * p.w + x] == 0) return;
    const uint8_t* c = &colour[(static_cast<size_t>(y) * p.w + x) * 3];
    put(x, y, (ink * cover + c[0] * (255 - cover)) / 255, (ink * cover + c[1] * (255 - cover)) / 255,
        (ink * cover + c[2] * (255 - cover)) / 255);
  });
  qx_tbitmap* b = qx_bitmap_create(shownname(p.file).c_str(), p.w, p.h, bits);
  if (!b) fail("cannot create " + p.file);
  for (size_t i = 0; i < a.size(); ++i) {
    const uint8_t* c = &colour[i * 3];
    if (bits == 32) {
      uint8_t* px = b->picture + i * 4;
      px[0] = a[i], px[1] = c[0], px[2] = c[1], px[3] = c[2];
    } else {
      const int32_t word = (c[0] >> 3) << 11 | (c[1] >> 2) << 5 | c[2] >> 3;
      b->picture[i * 2] = static_cast<uint8_t>(word), b->picture[i * 2 + 1] = static_cast<uint8_t>(word >> 8);
    }
  }
  qx_bitmap_crunch(b, 3);
  if (qx_bitmap_save(b, p.file.c_str()) != 0) fail("cannot write " + p.file);
  qx_bitmap_free(b);
}

// A glyph sheet: codes 32 to 255, white, the coverage in the alpha.
void writefont(const font& f) {
  const int32_t rows = (kCodeCount + f.perrow - 1) / f.perrow;
  const int32_t w = f.cellw * f.perrow, h = f.cellh * rows;
  qx_tbitmap* b = qx_bitmap_create(shownname(f.file).c_str(), w, h, 32);
  if (!b) fail("cannot create " + f.file);
  for (int32_t i = 0; i < w * h; ++i) {
    uint8_t* px = b->picture + i * 4;
    px[0] = 0, px[1] = 255, px[2] = 255, px[3] = 255;
  }
  for (int32_t g = 0; g < kCodeCount; ++g) {
    const int32_t left = g % f.perrow * f.cellw, top = g / f.perrow * f.cellh;
    qx_gamedata_printglyph(kFirstCode + g, f.cellw, f.cellh, [&](int32_t x, int32_t y, int32_t cover) {
      if (x < 0 || y < 0 || x >= f.cellw || y >= f.cellh) return;
      b->picture[(static_cast<size_t>(top + y) * w + left + x) * 4] = static_cast<uint8_t>(cover);
    });
  }
  qx_bitmap_crunch(b, 3);
  if (qx_bitmap_save(b, f.file.c_str()) != 0) fail("cannot write " + f.file);
  qx_bitmap_free(b);
}

// ---- Sounds ----

// A quarter-second tone with soft edges; the pitch walks a chromatic scale
// of three octaves by the name's hash, so neighbouring files differ.
void writesound(const std::string& file) {
  const int32_t rate = 22050, count = rate / 4;
  qx_tsound* s = qx_sound_create(shownname(file).c_str(), rate, 0, count);
  if (!s) fail("cannot create " + file);
  const double pitch = 220.0 * std::pow(2.0, static_cast<double>(namehash(file) % 36) / 12.0);
  for (int32_t i = 0; i < count; ++i) {
    const double edge = std::min(1.0, std::min(i, count - 1 - i) / 400.0);
    const int32_t v = static_cast<int32_t>(std::lround(9000.0 * edge * std::sin(2.0 * M_PI * pitch * i / rate)));
    qx_sound_setsample(s, i, v, v);
  }
  if (qx_sound_save(s, file.c_str()) != 0) fail("cannot write " + file);
  qx_sound_free(s);
}

// ---- Pages ----

// A 512-byte text field, zero-filled after the text.
void writetext(int32_t h, const std::string& text) {
  if (text.size() > 511) fail("text too long: " + text);
  char field[512] = {};
  std::memcpy(field, text.data(), text.size());
  qx_filechunck_writestring(h, field);
}

void writepage(const page& p) {
  int32_t h = -1;
  qx_file_openreplace(p.file.c_str(), &h);
  if (h < 0) fail("cannot write " + p.file);
  qx_filechunck_openwrite(h, "PAGE");
  auto ints = [h](const char* tag, std::initializer_list<int32_t> values) {
    qx_filechunck_openwrite(h, tag);
    for (int32_t v : values) qx_filechunck_writeint(h, v);
    qx_filechunck_close(h);
  };
  auto text = [h](const char* tag, const std::string& value) {
    qx_filechunck_openwrite(h, tag);
    writetext(h, value);
    qx_filechunck_close(h);
  };
  ints("VERS", {kPageVersion});
  text("NAME", p.name);
  ints("FLAG", {p.flag});
  ints("OFFS", {p.offx, p.offy});
  text("BITM", p.background);
  qx_filechunck_openwrite(h, "EVEN");
  qx_filechunck_writeint(h, static_cast<int32_t>(p.zones.size()));
  for (const zone& z : p.zones) {
    writetext(h, z.name);
    writetext(h, z.text1);
    writetext(h, z.text2);
    writetext(h, z.cursor);
    for (int32_t v : {z.x1, z.x2, z.y1, z.y2}) qx_filechunck_writeint(h, v);
  }
  qx_filechunck_close(h);
  qx_filechunck_openwrite(h, "LABE");
  qx_filechunck_writeint(h, static_cast<int32_t>(p.labels.size()));
  for (const label& l : p.labels) {
    writetext(h, l.name);
    writetext(h, l.key);
    for (int32_t v : {l.font, l.x, l.y, l.r, l.g, l.b, l.width, l.align}) qx_filechunck_writeint(h, v);
  }
  qx_filechunck_close(h);
  qx_filechunck_close(h);
  if (qx_file_closereplace(h, 1) != 0) fail("cannot write " + p.file);
}

// ---- Texts ----

std::vector<qx_gamedata_texts> readtexts(const manifest& m, const std::filesystem::path& manifestpath) {
  std::vector<qx_gamedata_fontcell> cells;
  for (const font& f : m.fonts) cells.push_back({f.cellw, f.cellh});
  std::vector<qx_gamedata_texts> all;
  for (const char* language : kLanguages)
    all.push_back(qx_gamedata_readtexts(manifestpath.parent_path().string(), language, m.keys, cells));
  return all;
}

}  // namespace

void list(const manifest& m) {
  for (const font& f : m.fonts) std::printf("file %s\n", f.file.c_str());
  for (const picture& p : m.pictures) std::printf("file %s\n", p.file.c_str());
  for (const page& p : m.pages) std::printf("file %s\n", p.file.c_str());
  for (const std::string& s : m.sounds) std::printf("file %s\n", s.c_str());
  for (const char* language : kLanguages)
    std::printf("file locales/locales_%s.txt\nfile locales/credits_%s.txt\n", language, language);
  for (const qx_gamedata_key& k : m.keys) std::printf("key %s\n", k.key.c_str());
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--list") == 0) {
    const std::filesystem::path manifestpath = std::filesystem::absolute(argv[2]);
    const manifest m = readmanifest(manifestpath);
    qx_gamedata_glyphsopen();
    readtexts(m, manifestpath);
    qx_gamedata_glyphsclose();
    list(m);
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: qx_gamedata MANIFEST FOLDER ARCHIVE | --list MANIFEST\n");
    return 2;
  }
  const std::filesystem::path manifestpath = std::filesystem::absolute(argv[1]);
  const std::filesystem::path archive = std::filesystem::absolute(argv[3]);
  const manifest m = readmanifest(manifestpath);
  std::error_code ec;
  std::filesystem::create_directories(argv[2], ec);
  for (const char* sub : {"bitmaps", "pages", "locales", "sounds"})
    std::filesystem::create_directories(std::filesystem::path(argv[2]) / sub, ec);
  if (chdir(argv[2]) != 0) fail(std::string("cannot enter ") + argv[2]);
  qx_lowmem_init(256u << 20);
  qx_mem_nofreelist();
  qx_gamedata_glyphsopen();
  const std::vector<qx_gamedata_texts> texts = readtexts(m, manifestpath);

  std::vector<std::string> files;
  std::set<std::string> seen;
  auto once = [&](const std::string& file) {
    if (!seen.insert(file).second) fail("listed twice: " + file);
    files.push_back(file);
  };
  for (const font& f : m.fonts) once(f.file), writefont(f);
  for (const picture& p : m.pictures) once(p.file), writepicture(p);
  for (const page& p : m.pages) once(p.file), writepage(p);
  for (const std::string& s : m.sounds) once(s), writesound(s);
  for (const qx_gamedata_texts& t : texts) qx_gamedata_writetexts(t, m.keys, files);
  qx_gamedata_glyphsclose();

  // The archive names its members as the game asks for them.
  const std::string temporary = archive.string() + ".part";
  qx_filevirtual_createopen(temporary.c_str());
  for (const std::string& file : files)
    if (qx_filevirtual_createaddfile(file.c_str(), file.c_str()) != 0) fail("cannot add " + file);
  qx_filevirtual_createclose();
  std::filesystem::rename(temporary, archive, ec);
  if (ec) fail("cannot write " + archive.string());
  std::printf("qx_gamedata: %zu files\n", files.size());
  return 0;
}
