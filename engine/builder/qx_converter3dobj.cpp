// qx_converter3d: Wavefront OBJ files, read (a subset) and written; the
// number reader the OBJ and RTG readers share.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_converter3d.h"
#include "qx_converter3dline.h"
#include "qx_file.h"
#include "qx_filereplace.h"
#include "qx_importer3d.h"
#include "qx_lowmem.h"
#include "qx_material3d.h"
#include "qx_morvatinname.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_winbox.h"

namespace {

struct objcorner {
  int32_t vertex, texture;
};

struct objtriangle {
  objcorner corner[3];
  int32_t material;
};

// A group's triangles are let go as they are handed on (a deque frees its
// blocks as they empty), so that they and the description never both hold
// a whole file's faces.
struct objgroup {
  std::string name;
  std::deque<objtriangle> triangles;
};

struct objpoint {
  float x, y, z;
};

struct objpair {
  float u, v;
};

// What one import keeps: groups, vertices, texture coordinates, material names.
struct objfile {
  std::vector<objgroup> groups{{"generic", {}}};
  std::vector<objpoint> vertices;
  std::vector<objpair> pairs;
  std::vector<std::string> materials{"genericmaterial"};
};

// A face number resolved against the list's length now: negative from the
// end, positive from 1, then kept inside the list (0 for an empty one).
int32_t resolve(const std::string& text, size_t length) {
  if (text.empty()) return 0;
  int64_t n = 0;
  const char* end = text.data() + text.size();
  const char* p = text.data();
  if (*p == '+') ++p;
  if (std::from_chars(p, end, n).ec != std::errc()) n = 0;
  const int64_t count = static_cast<int64_t>(length);
  int64_t index = n < 0 ? count + n : n > 0 ? n - 1 : 0;
  if (index >= count - 1) index = count - 1;
  if (index < 0) index = 0;
  return static_cast<int32_t>(index);
}

// The words of a line after its keyword, split at blanks, up to a comment.
std::vector<std::string> words(const char* line) {
  std::vector<std::string> out;
  std::string word;
  for (const char* p = line;; ++p) {
    if (*p == 0 || *p == '#' || *p == ' ') {
      if (!word.empty()) out.push_back(word);
      word.clear();
      if (*p == 0 || *p == '#') break;
    } else {
      word += *p;
    }
  }
  return out;
}

// A corner field split at "/" by hand: "1//2" names vertex 1 and no
// texture coordinate (the field splitter would take "//" as a comment).
objcorner corner(const std::string& field, const objfile& o) {
  const size_t slash = field.find('/');
  const std::string v = field.substr(0, slash);
  std::string t;
  if (slash != std::string::npos) {
    const size_t next = field.find('/', slash + 1);
    t = field.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1);
  }
  return {resolve(v, o.vertices.size()), resolve(t, o.pairs.size())};
}

void face(objfile& o, const std::vector<std::string>& w) {
  // Words: the keyword, then the corners; a polygon becomes the fan from its
  // first corner.
  if (w.size() < 4) return;
  const objcorner first = corner(w[1], o);
  objcorner previous = corner(w[2], o);
  for (size_t j = 3; j < w.size(); ++j) {
    const objcorner next = corner(w[j], o);
    o.groups.back().triangles.push_back({{first, previous, next}, static_cast<int32_t>(o.materials.size() - 1)});
    previous = next;
  }
}

void readline(objfile& o, const char* raw) {
  // Leading blanks go; then the blanks between words become commas for the
  // field splitter.
  while (*raw == ' ') ++raw;
  if (!*raw) return;
  char keyword[512];
  size_t k = 0;
  while (raw[k] && raw[k] != ' ' && k < sizeof keyword - 1) keyword[k] = raw[k], ++k;
  keyword[k] = 0;
  if (qx_str_cmpcase(keyword, "f") == 0) {
    face(o, words(raw));
    return;
  }
  char line[512];
  size_t n = 0;
  for (const char* p = raw; *p && n < sizeof line - 1; ++p)
    line[n++] = *p == ' ' && p != raw && p[-1] != ',' ? ',' : *p;
  line[n] = 0;
  char field[512];
  auto number = [&](int32_t i) {
    qx_kes_getfield(field, line, i);
    return qx_converter3d_readfloat(field);
  };
  if (qx_str_cmpcase(keyword, "v") == 0) {
    o.vertices.push_back({number(1), number(2), number(3)});
  } else if (qx_str_cmpcase(keyword, "vt") == 0) {
    o.pairs.push_back({number(1), number(2)});
  } else if (qx_str_cmpcase(keyword, "g") == 0) {
    qx_kes_getfield(field, line, 1);
    o.groups.push_back({field, {}});
  } else if (qx_str_cmpcase(keyword, "usemtl") == 0) {
    qx_kes_getfield(field, line, 1);
    o.materials.push_back(field);
  }
}

// The engine's point of an OBJ corner, (0, 0, 0) without vertices.
objpoint point(const objfile& o, int32_t i) {
  if (o.vertices.empty()) return {0, 0, 0};
  const objpoint& p = o.vertices[static_cast<size_t>(i)];
  return {p.x, -p.z, p.y};
}

objpair pair(const objfile& o, int32_t i) {
  const objpair p = o.pairs.empty() ? objpair{0, 0} : o.pairs[static_cast<size_t>(i)];
  return {p.u * 256.0f, (1.0f - p.v) * 256.0f};
}

std::string number(float v) {
  char text[64];
  qx_str_floattodec(text, v);
  return text;
}

std::string integer(int64_t v) { return std::to_string(v); }

}  // namespace

float qx_converter3d_readfloat(const char* text) {
  if (!text) return 0.0f;
  while (*text == ' ') ++text;
  if (*text == '+') ++text;
  float v = 0.0f;
  const char* end = text + std::strlen(text);
  if (std::from_chars(text, end, v).ec != std::errc()) return 0.0f;
  // Infinities and NaNs are no coordinates.
  return std::isfinite(v) ? v : 0.0f;
}

// ---- Reading ----

namespace {

void describe(objfile& o, qx_timporter3d* d);

// The file's lines into o, then the description made from them into *d.
bool readobj(const char* file, objfile& o, qx_timporter3d** d) {
  {
    qx_converter3dlines lines(file);
    if (!lines.found()) return false;
    char line[512];
    while (lines.next(line)) readline(o, line);
  }
  *d = qx_converter3d_preimportaxa((std::string(file) + ".axa").c_str());
  if (!*d) {
    *d = qx_importer3d_new();
    for (const std::string& m : o.materials) qx_importer3d_materialinsert(*d, m.c_str());
  }
  describe(o, *d);
  return true;
}

}  // namespace

// Everything a file holds may run short of memory: its lists here, the
// description's in the heap. The description made so far is freed then,
// and the file is named on the console.
qx_timporter3d* qx_converter3d_readobj(const char* file) {
  if (!file) return nullptr;
  qx_timporter3d* d = nullptr;
  qx_tmemthrowscope shortage;
  try {
    objfile o;
    return readobj(file, o, &d) ? d : nullptr;
  } catch (const std::bad_alloc&) {
    qx_lowmem_noteshortage();
    qx_importer3d_free(d);
    char text[600];
    std::snprintf(text, sizeof text, "qx_converter3d_readobj() error: not enough memory to read %s", file);
    qx_winbox_printconsol(text);
    return nullptr;
  }
}

namespace {

// The groups' triangles into the description, each group an object.
void describe(objfile& o, qx_timporter3d* d) {
  for (objgroup& g : o.groups) {
    if (g.triangles.empty()) continue;
    qx_importer3d_objinsert(d, g.name.c_str(), 0, 0, 0);
    qx_importer3d_objreserve(d, static_cast<int32_t>(std::min<size_t>(g.triangles.size(), INT32_MAX)));
    for (; !g.triangles.empty(); g.triangles.pop_front()) {
      const objtriangle& t = g.triangles.front();
      objpoint p[3];
      objpair uv[3];
      for (int32_t c = 0; c < 3; c++) {
        p[c] = point(o, t.corner[c].vertex);
        uv[c] = pair(o, t.corner[c].texture);
      }
      qx_importer3d_faceinsert(d, p[0].x, p[0].y, p[0].z, p[1].x, p[1].y, p[1].z, p[2].x, p[2].y, p[2].z,
                               o.materials[static_cast<size_t>(t.material)].c_str());
      qx_importer3d_faceinsertchannel(d, uv[0].u, uv[0].v, uv[1].u, uv[1].v, uv[2].u, uv[2].v, 255, 255, 255, 255,
                                      "", "gm");
    }
  }
}

}  // namespace

qx_tscn3d* qx_converter3d_importobj(const char* file) {
  return qx_converter3d_convertfree(qx_converter3d_readobj(file), file);
}

// ---- Writing ----

int32_t qx_converter3d_exportobj(qx_tscn3d* scene, const char* file) {
  if (!scene) return -1;
  std::string out;
  out += "# Written by the engine's scene exporter\n";
  out += "# Vertices, texture coordinates, groups and material names; no material library\n";
  out += std::string("#") + qx_morvatin_getname() + "\n\n";
  const int32_t slots = qx_scn3d_getnbmaterial3d(scene);
  for (int32_t i = 0; i < slots; i++) out += std::string("mltlib ") + qx_converter3d_slotname(scene, i) + ".mlt\n";
  const int32_t objects = qx_scn3d_getnbobj3d(scene);
  for (int32_t i = 0; i < objects; i++) {
    qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, i);
    float ox = 0, oy = 0, oz = 0;
    qx_obj3d_getpos(o, &ox, &oy, &oz);
    out += "\n";
    const int32_t points = qx_obj3d_getnbpoint(o);
    for (int32_t p = 0; p < points; p++) {
      float x = 0, y = 0, z = 0;
      qx_obj3d_getpointsrc3d(o, p, &x, &y, &z);
      out += "v " + number(ox + x) + " " + number(oz + z) + " " + number(-(oy + y)) + "\n";
    }
  }
  for (int32_t i = 0; i < objects; i++) {
    qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, i);
    out += "\n";
    const int32_t faces = qx_obj3d_getnbface(o);
    for (int32_t f = 0; f < faces; f++) {
      const int32_t n = qx_obj3d_getnbpointface(o, f);
      for (int32_t c = 0; c < n; c++) {
        float u = 0, v = 0;
        qx_obj3d_getpointfacecoordmap(o, f, c, 0, &u, &v);
        // The reader's inverse: OBJ pairs run 0..1 with v upwards.
        out += "vt " + number(u / 256.0f) + " " + number(1.0f - v / 256.0f) + "\n";
      }
    }
  }
  int64_t pointbase = 1, cornerbase = 1;
  int32_t lastmaterial = -1;
  for (int32_t i = 0; i < objects; i++) {
    qx_tobj3d* o = qx_scn3d_getindexedobj3d(scene, i);
    out += std::string("\ng ") + qx_obj3d_getname(o) + "\n";
    const int32_t faces = qx_obj3d_getnbface(o);
    for (int32_t f = 0; f < faces; f++) {
      const int32_t material = qx_obj3d_getfacematerial(o, f, 0);
      if (material != lastmaterial) {
        out += std::string("usemtl ") + qx_converter3d_slotname(scene, material) + "\n";
        lastmaterial = material;
      }
      const int32_t n = qx_obj3d_getnbpointface(o, f);
      for (int32_t j = 0; j + 2 < n; j++) {
        out += "f";
        for (int32_t c : {0, j + 1, j + 2})
          out += " " + integer(pointbase + qx_obj3d_getpointfaceindex(o, f, c)) + "/" + integer(cornerbase + c);
        out += "\n";
      }
      cornerbase += n;
    }
    pointbase += qx_obj3d_getnbpoint(o);
  }
  if (out.size() > INT32_MAX)
    return qx_filereplace_refuse("qx_converter3d_exportobj", file, "the text is larger than a file can hold");
  const auto size = static_cast<int32_t>(out.size());
  return qx_filereplace_write("qx_converter3d_exportobj", file,
                              [&](int32_t handle) { return qx_file_write(handle, out.data(), size) == size; });
}
