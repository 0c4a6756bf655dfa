// qx_converter3d: RTG scene files, read.
#include <new>
#include <string>
#include <vector>

#include "qx_converter3d.h"
#include "qx_converter3dline.h"
#include "qx_importer3d.h"
#include "qx_lowmem.h"
#include "qx_str.h"
#include "qx_winbox.h"

namespace {

// Turns an RTG text file into a scene in two passes. First rtgreader takes the file line by line:
// keywords open and close sections, and the lines between them fill the material list and the
// nodes' own vertex, pair and triangle lists. Then describe() writes materials before faces into
// an import description, leaving out triangles whose indices do not fit their node. The importer
// entry at the end converts that description, or frees it when memory runs short. Nodes must be
// listed in the hierarchy before an object's data can reach them.
struct rtgmaterial {
  std::string name, texture;
  float transparency = 0, r = 0, g = 0, b = 0;
};

// Indices count from 0 within the node's own lists. A line without a T word keeps material 0, the
// first in the file.
struct rtgtriangle {
  int32_t vertex[3] = {};
  int32_t texture[3] = {};
  int32_t material = 0;
};

// Filled in two steps: the hierarchy gives the name, and a later OBJECT_START with that name
// directs the geometry here.
struct rtgnode {
  std::string name;
  std::vector<float> vertices;  // x, y, z
  std::vector<float> pairs;     // u, v
  std::vector<rtgtriangle> triangles;
};

struct rtgreader {
  std::vector<rtgmaterial> materials;
  std::vector<rtgnode> nodes;
  bool counters = false, inmaterials = false, inhierarchy = false, inobject = false, inanimation = false;
  // An index and not a pointer, since nodes may move its elements as it grows; -1 for no node.
  int32_t node = -1;
  bool vertex = false, colour = false, texcoord = false, polygon = false;
  char line[512] = {};

  std::string field(int32_t n) const {
    char out[512];
    qx_kes_getfield(out, line, n);
    return out;
  }
  float number(int32_t n) const { return qx_converter3d_readfloat(field(n).c_str()); }
  // Read through a float, so exact only up to 16777216. What does not fit gives -1, which
  // describe() rejects as outside a list.
  int32_t index(int32_t n) const {
    const float v = number(n);
    return v > -2147483648.0f && v < 2147483647.0f ? static_cast<int32_t>(v) : -1;
  }
  bool is(const std::string& word, const char* keyword) const { return qx_str_cmpcase(word.c_str(), keyword) == 0; }

  int32_t named(const std::string& name) const {
    // With duplicate names the first node takes all the data.
    for (size_t i = 0; i < nodes.size(); i++)
      if (qx_str_cmpcase(nodes[i].name.c_str(), name.c_str()) == 0) return static_cast<int32_t>(i);
    return -1;
  }

  // The words of a raw line, blanks folded into single commas.
  void split(const char* raw) {
    size_t n = 0;
    bool blank = false;
    for (const char* p = raw; *p && n < sizeof line - 1; ++p) {
      if (*p == ' ') {
        // Leading blanks set no comma: an empty first field would look like an empty line to
        // data() and close the open sections. "  a  b " becomes "a,b".
        blank = n > 0;
        continue;
      }
      // Leaves room for the character after the comma and the closing zero.
      if (blank && n < sizeof line - 2) line[n++] = ',';
      blank = false;
      line[n++] = *p;
    }
    line[n] = 0;
  }

  void triangle() {
    rtgtriangle t;
    char word[512];
    for (int32_t i = 0; i < 512 && qx_kes_getfield(word, line, i) >= 0; i++) {
      const std::string w = word;
      // Compared exactly, since t and T mean different things: "v 0 1 2 t 3 4 5 T 1" gives
      // vertices 0, 1, 2, pairs 3, 4, 5 and material 1.
      if (w == "v") {
        for (int32_t k = 0; k < 3; k++) t.vertex[k] = index(i + 1 + k);
      } else if (w == "t") {
        for (int32_t k = 0; k < 3; k++) t.texture[k] = index(i + 1 + k);
      } else if (w == "T") {
        t.material = index(i + 1);
      }
    }
    nodes[static_cast<size_t>(node)].triangles.push_back(t);
  }

  // A line no keyword claims, offered to the open sections in turn.
  void data() {
    const bool empty = field(0).empty();
    const int32_t c = counters ? 1 : 0;
    bool* sections[] = {&vertex, &colour, &texcoord, &polygon};
    for (int32_t s = 0; s < 4; s++) {
      if (!*sections[s]) continue;
      // Only an empty line closes a section, and it closes all that are open. Until then, two open
      // sections both take the same line.
      if (empty) {
        *sections[s] = false;
        continue;
      }
      // Lines of an object whose name is not in the hierarchy are dropped here. Colour lines are
      // taken too, but nothing is stored from them.
      if (node < 0) continue;
      rtgnode& n = nodes[static_cast<size_t>(node)];
      if (s == 0) n.vertices.insert(n.vertices.end(), {number(c), number(c + 1), number(c + 2)});
      if (s == 2) n.pairs.insert(n.pairs.end(), {number(c), number(c + 1)});
      if (s == 3) triangle();
    }
  }

  void read(const char* raw) {
    split(raw);
    const std::string k = field(0);
    if (is(k, "HEADER_TITLE") || is(k, "HEADER_VERSION")) return;
    if (is(k, "SHOW_INDEX_COUNTERS")) {
      counters = is(field(1), "off");
    } else if (is(k, "MATERIAL_LIST")) {
      inmaterials = true;
    } else if (is(k, "MATERIAL")) {
      if (inmaterials) materials.emplace_back();
    } else if (is(k, "NAME") || is(k, "DIFFUSE") || is(k, "TRANSPARENCY") || is(k, "TEXTURE_NAME") ||
               is(k, "TEXTURE_FILENAME")) {
      // Tested before the "P" word below, so a material named P does not become a node.
      if (!inmaterials || materials.empty()) return;
      rtgmaterial& m = materials.back();
      if (is(k, "NAME")) m.name = field(1);
      if (is(k, "DIFFUSE")) m.r = number(1), m.g = number(2), m.b = number(3);
      if (is(k, "TRANSPARENCY")) m.transparency = number(1);
      if (is(k, "TEXTURE_FILENAME")) m.texture = field(1);
    } else if (is(k, "END_MATERIAL_LIST")) {
      inmaterials = false;
    } else if (is(k, "HIERARCHY_LIST")) {
      inhierarchy = true;
    } else if (is(field(1), "P")) {
      // The second word marks a node line: "0 P wheel" adds the node wheel, and its first word is
      // not kept.
      if (inhierarchy) nodes.push_back({field(2), {}, {}, {}});
    } else if (is(k, "tran:") || is(k, "rot:") || is(k, "scal:") || is(k, "ltm0:") || is(k, "ltm1:") ||
               is(k, "ltm2:") || is(k, "ltm3:")) {
      // Claimed only so that its numbers do not reach data() as geometry.
      return;
    } else if (is(k, "END_HIERARCHY_LIST")) {
      inhierarchy = false;
    } else if (is(k, "OBJECT_START")) {
      inobject = true;
      node = named(field(1));
    } else if (is(k, "USES_MATERIAL")) {
      return;
    } else if (is(k, "VERTEX")) {
      if (inobject) vertex = true;
    } else if (is(k, "COLOR") || is(k, "TEXCOORD") || is(k, "POLYGON")) {
      if (!inobject || node < 0) return;
      if (is(k, "COLOR")) colour = true;
      if (is(k, "TEXCOORD")) texcoord = true;
      if (is(k, "POLYGON")) polygon = true;
    } else if (is(k, "OBJECT_END")) {
      inobject = false;
      node = -1;
    } else if (is(k, "ANIMATION_LIST")) {
      inanimation = true;
    } else if (is(k, "FRAME")) {
      return;
    } else if (is(k, "OBJECT")) {
      if (inanimation) node = named(field(1));
    } else if (is(k, "END_ANIMATION_LIST")) {
      inanimation = false;
    } else {
      data();
    }
  }
};

// Rounds towards zero, so a share of 0.5 times 255 gives 127. Values beyond int32_t give 0.
int32_t truncated(float v) {
  return v > -2147483648.0f && v < 2147483647.0f ? static_cast<int32_t>(v) : 0;
}

// The description being filled, freed when the heap runs short.
qx_timporter3d* describing = nullptr;

qx_timporter3d* describe(const char* file) {
  rtgreader r;
  {
    // The block ends the reader, and with it the memory file, before the description starts to
    // grow.
    qx_converter3dlines lines(file);
    if (!lines.found()) return nullptr;
    char raw[512];
    while (lines.next(raw)) r.read(raw);
  }
  qx_timporter3d* d = qx_importer3d_new();
  // An exception returns no pointer, so the caller's handler finds the description here.
  describing = d;
  for (const rtgmaterial& m : r.materials) {
    qx_importer3d_materialinsert(d, m.name.c_str());
    qx_importer3d_materialinsertchannel(d, nullptr, m.texture.c_str(), "", truncated(m.transparency * 255.0f),
                                        truncated(m.r * 255.0f), truncated(m.g * 255.0f), truncated(m.b * 255.0f));
  }
  for (const rtgnode& n : r.nodes) {
    if (n.triangles.empty()) continue;
    qx_importer3d_objinsert(d, n.name.c_str(), 0, 0, 0);
    const int32_t nv = static_cast<int32_t>(n.vertices.size() / 3), nt = static_cast<int32_t>(n.pairs.size() / 2);
    for (const rtgtriangle& t : n.triangles) {
      // Indices outside the node's lists leave the triangle out; a material
      // outside the list names none.
      bool inside = true;
      // Texture indices must fit as well, so a node without pairs gives no faces.
      for (int32_t c = 0; c < 3; c++)
        inside = inside && t.vertex[c] >= 0 && t.vertex[c] < nv && t.texture[c] >= 0 && t.texture[c] < nt;
      if (!inside) continue;
      const bool named = t.material >= 0 && t.material < static_cast<int32_t>(r.materials.size());
      const char* material = named ? r.materials[static_cast<size_t>(t.material)].name.c_str() : "";
      float p[9], uv[6];
      // The axes turn from (x, y, z) to (x, -z, y): (1, 2, 3) becomes (1, -3, 2). Pairs go to 256
      // units with v downwards: (0.25, 0.75) becomes (64, 64).
      for (int32_t c = 0; c < 3; c++) {
        const float* v = &n.vertices[static_cast<size_t>(t.vertex[c]) * 3];
        p[c * 3] = v[0];
        p[c * 3 + 1] = -v[2];
        p[c * 3 + 2] = v[1];
        const float* w = &n.pairs[static_cast<size_t>(t.texture[c]) * 2];
        uv[c * 2] = w[0] * 256.0f;
        uv[c * 2 + 1] = (1.0f - w[1]) * 256.0f;
      }
      qx_importer3d_faceinsert(d, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], material);
      qx_importer3d_faceinsertchannel(d, uv[0], uv[1], uv[2], uv[3], uv[4], uv[5], 255, 255, 255, 255, "", "");
    }
  }
  // The caller owns it from here. A pointer left behind would be freed a second time if a later
  // import ran short while still reading.
  describing = nullptr;
  return d;
}

}  // namespace

// A file that runs the heap short frees the description made so far and is
// named on the console.
qx_tscn3d* qx_converter3d_importrtg(const char* file) {
  qx_timporter3d* d = nullptr;
  {
    // The scope ends before the conversion, which reports a shortage by a null scene and not by an
    // exception.
    qx_tmemthrowscope shortage;
    try {
      d = describe(file);
    } catch (const std::bad_alloc&) {
      qx_lowmem_noteshortage();
      // d is still null here, as describe() never returned.
      qx_importer3d_free(describing);
      describing = nullptr;
      qx_winbox_printconsol(
          ("qx_converter3d_importrtg() error: not enough memory to read " + std::string(file ? file : "")).c_str());
      return nullptr;
    }
  }
  // A missing or empty file gives null without a message.
  return d ? qx_converter3d_convertfree(d, file) : nullptr;
}
