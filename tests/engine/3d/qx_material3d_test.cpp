// Materials: records, the MATE chunk both ways against the Python
// generator and reader (tests/support/qx_chunks3d.py), texture preparation,
// the texture kinds against numpy and PIL, the texture caches (TXCH files
// and the memory cache), the animation settings, the material dialog under
// scripted clicks, and the script bindings with their handle checks.
#include "qx_material3d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_kes.h"
#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_render.h"
#include "qx_sys.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_limnar.h"
#include "qx_test_python.h"

namespace {

// A bitmap of the size and depth with a picture of distinct texels.
qx_tbitmap* matpattern(const char* name, int32_t sx, int32_t sy, int32_t depth, uint32_t seed = 1) {
  qx_tbitmap* b = qx_bitmap_create(name, sx, sy, depth);
  // A linear generator with 32-bit wraparound: the same seed gives the same picture on every run.
  // The byte is taken from bits 16 to 23 because the low bits of such a generator repeat after a
  // few steps. The caller owns the bitmap.
  uint32_t x = seed;
  for (int32_t i = 0; i < b->size; ++i) {
    x = x * 1103515245u + 12345u;
    b->picture[i] = static_cast<uint8_t>(x >> 16);
  }
  return b;
}

// Runs a Python snippet with tests/support on its path and the arguments
// on its standard input; fails the test when Python fails.
std::string matpython(const std::string& script, const std::string& input) {
  bool ok = false;
  // The support folder goes in as the first word, so a snippet finds its own arguments from
  // args[1] on. The input is split at white space; an argument must therefore contain none.
  const std::string prelude = "import sys\nargs = sys.stdin.read().split()\nsys.path.insert(0, args[0])\n"
                              "import qx_chunks3d as q3\n";
  std::string out = qx_test_python(prelude + script, qx_test_sourcepath("support") + " " + input, &ok);
  // A failed expectation does not leave the function: the caller still gets what Python printed
  // and goes on to compare it.
  EXPECT_TRUE(ok) << out;
  return out;
}

// The console lines a call prints.
template <class F>
std::vector<std::string> matprinted(F f) {
  return qx_test_printed(f);
}

// A seed of the material readers' fuzz target: its selector byte (0 MATE;
// 1 a cache file asked for kind 3 at 16), then the file.
void matseed(const std::string& name, bool cache, const std::vector<uint8_t>& file) {
  std::vector<uint8_t> seed = cache ? std::vector<uint8_t>{1, 0, 15} : std::vector<uint8_t>{0};
  seed.insert(seed.end(), file.begin(), file.end());
  qx_test_fuzzseed("material3d", name, seed);
}

bool matcontains(const std::vector<std::string>& lines, const std::string& text) {
  // Lines are compared whole, so a message counts as printed when it stands alone on its line,
  // without prefix or tail.
  for (const std::string& l : lines)
    if (l == text) return true;
  return false;
}

}  // namespace

// Gives each test a folder of its own, an empty settings field and a memory cache that is switched
// off, which also empties it. Without that, a texture kept under the same bitmap name by one test
// could answer a request in another.
class qx_material3d : public qx_test_winbox {
 protected:
  qx_test_folder folder;
  qx_tfield* settings = nullptr;
  void SetUp() override {
    qx_test_winbox::SetUp();
    settings = qx_field_new();
    qx_sys_setfield(settings);
    qx_material3d_setcachedtexturememory(0);
  }
  void TearDown() override {
    // The module goes down first, while the settings still exist; then the field is detached, and
    // last freed, so nothing is left pointing at it.
    qx_material3d_uninstall();
    qx_sys_setfield(nullptr);
    qx_field_free(settings);
    qx_test_winbox::TearDown();
  }
  void setting(const char* key, const char* value) {
    // Tests change one key several times in a row, so an existing key is overwritten and a missing
    // one is inserted with an empty last argument.
    if (qx_field_getnamedkeyvalue(settings, key)) qx_field_setnamedkeyvalue(settings, key, value);
    else qx_field_insertkey(settings, key, value, "");
  }
  static qx_tmaterial3d* material(qx_tbitmap* b) {
    // The material takes the bitmap over: the tests that use this helper leave its release to
    // qx_material3d_free and do not free the bitmap themselves.
    qx_tmaterial3d* m = qx_material3d_new();
    m->bitmap = b;
    return m;
  }
};

// ---- Records ----

TEST_F(qx_material3d, copy_duplicates_the_bitmap_and_drops_the_owner) {
  // Static, because the callback is a lambda without captures and can reach nothing local to the
  // test.
  static int32_t destroyed = 0;
  qx_tmaterial3d* m = material(matpattern("stone", 32, 32, 24));
  qx_material3d_setparentclass(m, m, [](void*) { ++destroyed; });
  qx_material3d_setanimationtypewave(m);
  // Values out of range are clamped, not refused: the speed ends at 65535, and the block sizes -3
  // and 12 become 0 and 7. The copy is read below, so this checks both the clamp and that the copy
  // carries the fields over.
  qx_material3d_setanimationspeed(m, 70000);
  qx_material3d_setanimationsize(m, -3, 12);
  qx_material3d_sethandle3dindex(m, 9);
  qx_tmaterial3d* c = qx_material3d_copy(m);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(qx_material3d_getparentclass(c), nullptr);
  // The pictures must be equal but not shared, since both materials are freed below and a shared
  // bitmap would be released twice.
  EXPECT_NE(c->bitmap, m->bitmap);
  EXPECT_EQ(std::memcmp(c->bitmap->picture, m->bitmap->picture, m->bitmap->size), 0);
  EXPECT_EQ(qx_material3d_isanimationtypewave(c), 1);
  EXPECT_EQ(qx_material3d_getanimationspeed(c), 65535);
  int32_t x = -1, y = -1;
  qx_material3d_getanimationsize(c, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 7);
  EXPECT_EQ(qx_material3d_gethandle3dindex(c), 9);
  qx_material3d_sethandle3d(c, nullptr);
  EXPECT_EQ(qx_material3d_gethandle3d(c), nullptr);
  qx_material3d_setmipmap(c, 0);
  qx_material3d_setdynamic(c, 1);
  // Bit 0 means that mipmaps are off and bit 1 that the material is dynamic, so switching the
  // first off and the second on gives 1 + 2 = 3. The mipmap getter turns its bit round.
  EXPECT_EQ(c->flags, 3);
  EXPECT_EQ(qx_material3d_getmipmap(c), 0);
  qx_material3d_setmipmap(c, 1);
  EXPECT_EQ(qx_material3d_getmipmap(c), 1);
  EXPECT_EQ(qx_material3d_isdynamic(c), 1);
  // The copy has no owner, so freeing it must not run the callback. Were the owner copied as well,
  // the count would be 1 here and the owner would be told twice about one object.
  qx_material3d_free(c);
  EXPECT_EQ(destroyed, 0);
  qx_material3d_free(m);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(qx_material3d_copy(nullptr), nullptr);
  EXPECT_EQ(qx_material3d_isanimationenabled(nullptr), 0);
}

// ---- Texture preparation ----

TEST_F(qx_material3d, checkbitmap_sizes) {
  // The result is a square whose side is the power of two nearest to the longer edge. 47 lies
  // below 48, the middle of 32 and 64, and goes down; 384 is exactly the middle of 256 and 512 and
  // goes up; 767 is just under 768 and stays at 512. 3000 falls short of 3072 and so becomes 2048.
  struct {
    int32_t sx, sy, side;
  } rows[] = {{100, 40, 128}, {47, 47, 32}, {3000, 3000, 2048}, {40, 100, 128}, {384, 10, 512}, {767, 767, 512}};
  for (const auto& r : rows) {
    qx_tbitmap* b = matpattern("s", r.sx, r.sy, 8);
    qx_material3d_checkbitmap(b);
    EXPECT_EQ(b->sizex, r.side) << r.sx << "x" << r.sy;
    EXPECT_EQ(b->sizey, r.side) << r.sx << "x" << r.sy;
    EXPECT_EQ(b->crunch, 0) << "no compression asked";
    qx_bitmap_free(b);
  }
}

TEST_F(qx_material3d, checkbitmap_compression_by_setting) {
  // The setting picks both depth and packing method, whatever its letter case. Under "rgb", 32
  // bits shrink to 24 when alpha is the same everywhere and stay when it varies; "paletted" goes
  // down to 8. The methods are 5 for these two, 6 for "qxtc", 7 for "dct", and "png" leaves the
  // bitmap unpacked. A bitmap that comes in packed keeps its method and depth, whatever the
  // setting says.
  struct {
    const char* value;
    int32_t depth;     // of the bitmap given
    bool alpha;        // varying alpha at 32 bits
    int32_t crunch;    // packed in, -1 none
    int32_t outdepth, outcrunch;
  } rows[] = {
      {"rgb", 32, false, -1, 24, 5},  {"rgb", 32, true, -1, 32, 5},  {"RGB", 24, false, -1, 24, 5},
      {"paletted", 24, false, -1, 8, 5}, {"qxtc", 24, false, -1, 24, 6}, {"dct", 24, false, -1, 24, 7},
      {"png", 24, false, -1, 24, 0},  {"rgb", 24, false, 6, 24, 6},  {"paletted", 32, true, 7, 32, 7},
  };
  for (const auto& r : rows) {
    setting("importer_texturecompression", r.value);
    qx_tbitmap* b = matpattern("c", 64, 64, r.depth);
    // Alpha is the first of a texel's four bytes. The random pattern would always vary, so it is
    // overwritten: 255 throughout for an opaque picture, or the texel's index modulo 256 for a
    // varying one.
    if (r.depth == 32)
      for (int32_t i = 0; i < 64 * 64; ++i) b->picture[4 * i] = r.alpha ? static_cast<uint8_t>(i) : 255;
    if (r.crunch >= 0) qx_bitmap_crunch(b, r.crunch);
    // Taken after the packing above, so for a packed row this is the packed size, and a second
    // packing would show as a change.
    const int32_t before = b->size;
    qx_material3d_checkbitmap(b);
    EXPECT_EQ(b->crunch, r.outcrunch) << r.value << " " << r.depth;
    EXPECT_EQ(b->bitpixel, r.outdepth) << r.value << " " << r.depth;
    if (r.crunch >= 0) {
      EXPECT_EQ(b->size, before) << "a packed texture is not packed again";
    }
    qx_bitmap_free(b);
  }
  // Paletted with dithering: a copy is made and dithered against; the
  // result is still 8 bits and packed.
  setting("importer_texturecompression", "paletted");
  setting("morvatin_dithering", "1");
  qx_tbitmap* b = matpattern("d", 32, 32, 24);
  qx_material3d_checkbitmap(b);
  EXPECT_EQ(b->bitpixel, 8);
  EXPECT_EQ(b->crunch, 5);
  qx_bitmap_free(b);
}

// ---- Texture kinds ----

// Each kind from a 32-bit 40 x 40 picture at 32 x 32: the nearest-texel
// resample and the conversions computed with numpy, the block-compressed
// kinds decoded by PIL as DXT1 and DXT5 (PSNR at least 30 dB).
TEST_F(qx_material3d, generatetexture_kinds_against_numpy_and_pil) {
  // Smooth colours and alpha, so that block compression has a fair chance.
  qx_tbitmap* src = qx_bitmap_create("grad", 40, 40, 32);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      // Bytes run alpha, red, green, blue. No gradient wraps within 40 texels: alpha falls from
      // 255 to 138, red and green rise to 234, and blue stays between 50 and 206. A wrap would put
      // a hard edge into the picture and spoil the block-compressed kinds.
      uint8_t* p = src->picture + 4 * (y * 40 + x);
      p[0] = static_cast<uint8_t>(255 - 3 * y), p[1] = static_cast<uint8_t>(6 * x), p[2] = static_cast<uint8_t>(6 * y),
      p[3] = static_cast<uint8_t>(128 + 2 * (x - y));
    }
  const std::string srcpath = folder.folder + "src.bin";
  qx_test_writefile(srcpath, std::vector<uint8_t>(src->picture, src->picture + src->size));
  qx_tmaterial3d* m = material(src);
  for (int32_t kind = 0; kind <= 8; ++kind) {
    qx_tbitmap* t = qx_material3d_generatetexture(m, nullptr, kind, 32);
    ASSERT_NE(t, nullptr) << kind;
    EXPECT_EQ(t->crunch, 0);
    const std::string out = folder.folder + "k" + std::to_string(kind) + ".bin";
    std::vector<uint8_t> bytes(t->picture, t->picture + t->size);
    // Kind 0 holds one palette index per texel. Each is replaced by its four-byte palette entry,
    // so Python can compare this kind in the same layout as the source.
    if (kind == 0) {
      // The palette colours of the texels, as a 32-bit picture.
      bytes.clear();
      for (int32_t i = 0; i < t->size; ++i) bytes.insert(bytes.end(), t->palette + 4 * t->picture[i],
                                                         t->palette + 4 * t->picture[i] + 4);
    }
    qx_test_writefile(out, bytes);
    // The reference steps through the source in 1/256 texels: 40 * 256 / 32 = 320, so output texel
    // 31 reads source texel 9920 >> 8 = 38. Kinds 3 to 8 must equal the numpy result bit for bit.
    // The palette and block kinds lose detail and are judged by PSNR, at 24 and 30 dB. The blocks
    // have no header of their own, so a DDS header is put in front for PIL to read them.
    const std::string result = matpython(R"PY(
import numpy as np, io, struct
from PIL import Image
src = np.frombuffer(open(args[1], 'rb').read(), np.uint8).reshape(40, 40, 4).astype(np.int64)
idx = [(i * (40 * 256 // 32)) >> 8 for i in range(32)]
ref = src[idx][:, idx]                       # a, r, g, b
got = open(args[2], 'rb').read()
kind = int(args[3])
a, r, g, b = (ref[..., k] for k in range(4))
def psnr(x, y):
    mse = np.mean((x.astype(float) - y.astype(float)) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)
if kind == 0:
    got = np.frombuffer(got, np.uint8).reshape(32, 32, 4)
    print('psnr', 'ok' if psnr(got[..., 1:], ref[..., 1:]) >= 24 else psnr(got[..., 1:], ref[..., 1:]))
elif kind in (1, 2):
    fourcc = b'DXT1' if kind == 1 else b'DXT5'
    head = struct.pack('<4s7I44x2I4s5I5I', b'DDS ', 124, 0x81007, 32, 32, len(got), 0, 0,
                       32, 4, fourcc, 0, 0, 0, 0, 0, 0x1000, 0, 0, 0, 0)
    img = np.asarray(Image.open(io.BytesIO(head + got)).convert('RGBA')).astype(np.int64)
    rgb = psnr(img[..., :3], np.stack([r, g, b], -1))
    al = psnr(img[..., 3], a) if kind == 2 else 99.0
    print('psnr', 'ok' if min(rgb, al) >= 30 else (rgb, al))
else:
    words = lambda: np.frombuffer(got, '<u2').reshape(32, 32).astype(np.int64)
    if kind == 3:
        exp = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)
        same = np.array_equal(words(), exp)
    elif kind == 4:
        exp = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4)
        same = np.array_equal(words(), exp)
    elif kind == 5:
        same = np.array_equal(np.frombuffer(got, np.uint8).reshape(32, 32, 3), np.stack([r, g, b], -1))
    elif kind == 6:
        same = np.array_equal(np.frombuffer(got, np.uint8).reshape(32, 32, 4), ref)
    elif kind == 7:
        exp = (r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4 | (a >> 4)
        same = np.array_equal(words(), exp)
    else:
        same = np.array_equal(np.frombuffer(got, np.uint8).reshape(32, 32, 4), np.stack([r, g, b, a], -1))
    print('psnr', 'ok' if same else 'differs')
)PY",
                                         srcpath + " " + out + " " + std::to_string(kind));
    // The exact kinds print the same words as the measured ones; on failure the text holds the
    // measured figures or "differs", which the report then shows.
    EXPECT_EQ(result, "psnr ok\n") << "kind " << kind;
    const int32_t depth[9] = {8, 8, 8, 16, 16, 24, 32, 16, 32};
    EXPECT_EQ(t->bitpixel, depth[kind]) << kind;
    if (kind == 1 || kind == 2) {
      EXPECT_EQ(t->sizey, 1);
      // Compressed kinds are stored as one row of bytes: 32 x 32 texels are 8 * 8 = 64 blocks of 8
      // bytes for kind 1 and of 16 for kind 2, so the width is 512 or 1024 and not 32.
      EXPECT_EQ(t->sizex, 64 * (kind == 1 ? 8 : 16));
      EXPECT_STREQ(t->name, "grad");
    } else {
      EXPECT_EQ(t->sizex, 32);
      EXPECT_EQ(t->sizey, 32);
    }
    qx_bitmap_free(t);
  }
  // The source is copied, never changed; a given bitmap wins over the
  // material's; nothing for another kind, a size below 1, or no source.
  EXPECT_EQ(src->sizex, 40);
  // The name tells which source was used: the texture takes it from the bitmap it was made of,
  // here "o" and not the material's "grad".
  qx_tbitmap* other = matpattern("o", 8, 8, 24);
  qx_tbitmap* t = qx_material3d_generatetexture(m, other, 6, 4);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name, "o");
  qx_bitmap_free(t);
  // A size that is too large is refused like one below 1: 40000 gives null, although kind and
  // source are valid. The null material fails because no bitmap is given in its place.
  struct {
    qx_tmaterial3d* m;
    qx_tbitmap* b;
    int32_t kind, size;
  } nulls[] = {{m, nullptr, 9, 32}, {m, nullptr, -1, 32}, {m, nullptr, 0, 0}, {m, nullptr, 3, -5},
               {nullptr, nullptr, 3, 32}, {m, nullptr, 6, 40000}};
  for (const auto& n : nulls)
    EXPECT_EQ(qx_material3d_generatetexture(n.m, n.b, n.kind, n.size), nullptr) << n.kind << " " << n.size;
  qx_bitmap_free(other);
  qx_material3d_free(m);
}

// ---- MATE chunks ----

namespace {
// A MATE file from the Python generator: a 64 x 64 16-bit bitmap packed
// with method 3 and the given PMAT.
const char* kMatWriteMate = R"PY(
import random
rnd = random.Random(7)
pal = bytes(rnd.randrange(256) for _ in range(1536))
pic = bytes(rnd.choice([0, 0, 17, 200]) for _ in range(64 * 64 * 2))
pmat = None if args[2] == 'none' else tuple(int(v) for v in args[2].split(','))
version = None if args[3] == 'none' else int(args[3])
open(args[1], 'wb').write(q3.mate(q3.lmnd('brick', 64, 64, 16, pal, pic, pack=3), pmat, version))
)PY";
}  // namespace

TEST_F(qx_material3d, mate_from_python_rewritten_byte_identical_and_read_back) {
  const std::string py = folder.folder + "py.mat", cpp = folder.folder + "cpp.mat";
  matpython(kMatWriteMate, py + " 2,3,1000,3,4 5977");
  // The five PMAT numbers in the argument are, in order, animation, flags, speed and the two block
  // sizes.
  qx_tmaterial3d* m = qx_material3d_load(py.c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->animation, 2);
  EXPECT_EQ(m->flags, 3);
  EXPECT_EQ(m->animationspeed, 1000);
  EXPECT_EQ(m->blocksizex, 3);
  EXPECT_EQ(m->blocksizey, 4);
  // Loading leaves the picture packed with method 3, which is the form the file had it in.
  EXPECT_EQ(m->bitmap->crunch, 3);
  // Not one of the five PMAT values; the loader has to set it, and -1 is what a loaded material
  // starts with.
  EXPECT_EQ(m->nextframe, -1);
  ASSERT_EQ(qx_material3d_save(m, cpp.c_str()), 0);
  // Byte equality covers more than the fields checked above: the order of the chunks, their
  // lengths and the palette must survive the round trip as well.
  EXPECT_EQ(qx_test_readfile(cpp), qx_test_readfile(py));
  // Python reads what the engine writes after a change.
  qx_material3d_setanimationtypetexture(m);
  qx_material3d_setanimationspeed(m, 12);
  ASSERT_EQ(qx_material3d_save(m, cpp.c_str()), 0);
  EXPECT_EQ(matpython("m = q3.read_mate(open(args[1], 'rb').read())\n"
                      "print(m['version'], q3.describe_bitmap(m['bitmap']), m['pmat'])\n",
                      cpp),
            "5977 brick 64x64 16 pack 3 (4, 3, 12, 3, 4)\n");
  matseed("mate_python", false, qx_test_readfile(py));
  qx_material3d_free(m);
  // A null material writes an empty chunk, which reads as no material.
  ASSERT_EQ(qx_material3d_save(nullptr, cpp.c_str()), 0);
  // The chunk is a bare header, the tag and then a little-endian length of 8 that counts the
  // header itself. The string is built with an explicit length because it would otherwise end at
  // its first zero byte.
  EXPECT_EQ(qx_test_readfile(cpp), qx_test_bytes(std::string("MATE\x08\0\0\0", 8)));
  EXPECT_EQ(qx_material3d_load(cpp.c_str()), nullptr);
}

// Damaged and partial MATE chunks: the module's messages, null, no crash.
TEST_F(qx_material3d, mate_damaged_or_partial) {
  const std::string path = folder.folder + "m.mat";
  // Written without PMAT. Such a file loads with a warning and with all its settings at 0, and it
  // then serves as the sound original for the edits below.
  matpython(kMatWriteMate, path + " none 5977");
  std::vector<std::string> lines;
  qx_tmaterial3d* m = nullptr;
  lines = matprinted([&] { m = qx_material3d_load(path.c_str()); });
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(matcontains(lines, "qx_material3d_loadchunck() warning: [PMAT] not found in [MATE]!"));
  // The fields are joined with OR, so a single comparison fails if any one of them is not 0.
  EXPECT_EQ(m->animation | m->flags | m->animationspeed | m->blocksizex | m->blocksizey, 0);
  qx_material3d_free(m);
  const std::vector<uint8_t> good = qx_test_readfile(path);
  // Byte offsets of the chunks the generator wrote: MATE 0, VERS 8, LMND 20.
  auto edited = [&](std::function<void(std::vector<uint8_t>&)> f) {
    std::vector<uint8_t> v = good;
    f(v);
    return v;
  };
  // Changing a tag's first letter hides that chunk from the reader, while its length still leads
  // on to what follows. The SIZE bytes are little-endian: F0 FF FF 7F reads as 0x7FFFFFF0, far
  // more than the picture holds, and FF in the top byte makes the value negative. Both must be
  // refused before anything is read by that size.
  struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;  // null: none expected
    bool loads;
  } rows[] = {
      {"no MATE", edited([](auto& v) { v[0] = 'X'; }), "qx_material3d_loadchunck() error: [MATE] not found!", false},
      {"no VERS", edited([](auto& v) { v[8] = 'X'; }), nullptr, false},
      {"negative VERS (its value is not used)", edited([](auto& v) { v[16] = v[17] = v[18] = v[19] = 0xFF; }),
       "qx_material3d_loadchunck() warning: [PMAT] not found in [MATE]!", true},
      {"no LMND", edited([](auto& v) { v[20] = 'X'; }), "qx_material3d_loadchunck() error: [LMND] not found in [MATE]!",
       false},
      {"LMND cut short", edited([](auto& v) { v.resize(v.size() - 100); }), nullptr, false},
      // SIZE of the bitmap at byte 616: past its PICT, and negative.
      {"SIZE past the picture", edited([](auto& v) { v[616] = 0xF0, v[617] = v[618] = 0xFF, v[619] = 0x7F; }), nullptr,
       false},
      {"negative SIZE", edited([](auto& v) { v[619] = 0xFF; }), nullptr, false},
  };
  for (const auto& r : rows) {
    qx_test_writefile(path, r.bytes);
    lines = matprinted([&] { m = qx_material3d_load(path.c_str()); });
    EXPECT_EQ(m != nullptr, r.loads) << r.what;
    if (r.message) {
      EXPECT_TRUE(matcontains(lines, r.message)) << r.what;
    }
    qx_material3d_free(m);
    // The row is taken by reference, so the distance to the start of the table is its index, and
    // each damaged file gets a seed name of its own.
    matseed("mate_" + std::to_string(&r - rows), false, r.bytes);
  }
}

// ---- Texture caches ----

// The cache chain of a 300-wide bitmap with every kind enabled: the first
// request writes kinds 0-2 at 300 ... 1 and kinds 3, 4 at 512 ... 1 and
// answers a fresh texture; a size the file lacks is reported and rewrites
// it; kinds 5 to 8 come from file kinds 3 and 4.
TEST_F(qx_material3d, cache_chain_of_a_300_wide_bitmap) {
  qx_material3d_setcachedtexturedirectory(folder.folder.c_str());
  // All five file kinds are expected to be on at the start. Other tests switch some of them off,
  // so the masks must not carry over from one test to the next.
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(qx_material3d_getcachedtexturetypedirectorymask(k), 1);
  EXPECT_EQ(qx_material3d_getcachedtexturetypedirectorymask(5), 0);
  // The bitmap goes straight into the material and is not prepared by checkbitmap, which would
  // have given it a side of 256. The chain of kinds 0 to 2 thus starts at the odd 300 and halves
  // downwards: 300, 150, 75, 37, 18, 9, 4, 2, 1, nine sizes in all.
  qx_tmaterial3d* m = material(matpattern("wall", 300, 300, 24));
  const std::string file = folder.folder + "wall.txc";
  qx_tbitmap* t = nullptr;
  // 64 is not a size of that chain. On this first request it does not matter, since the answer is
  // made afresh once the file has been written.
  std::vector<std::string> lines = matprinted([&] { t = qx_material3d_getcachedtexture(m, 0, 64); });
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->sizex, 64);
  EXPECT_EQ(t->bitpixel, 8);
  qx_bitmap_free(t);
  EXPECT_TRUE(matcontains(lines, "TXC not found:"));
  EXPECT_TRUE(matcontains(lines, "Saving TXC:"));
  EXPECT_TRUE(matcontains(lines, file));
  // Each stored texture is checked by its shape. The compressed kinds round up to whole blocks of
  // 4 x 4: at 300, kind 1 takes 75 * 75 * 8 = 45000 bytes, and even at size 1 a full block
  // remains. The five closing lines give first size, last size and count for each kind.
  const std::string listing = matpython(R"PY(
t = q3.read_txch(open(args[1], 'rb').read())
print(t['version'], t['alpha'])
for kind in range(5):
    got = [s for k, s, b in t['btch'] if k == kind]
    assert got == q3.chain(300, kind), (kind, got)
    for k, s, b in t['btch']:
        assert b['pack'] == 3 and b['name'] == 'wall'
        if k in (0, 3, 4):
            assert (b['sizex'], b['sizey'], b['bitpixel']) == (s, s, 8 if k == 0 else 16), (k, s)
        else:
            assert (b['sizey'], b['sizex']) == (1, ((s + 3) // 4) ** 2 * (8 if k == 1 else 16)), (k, s)
    print(kind, got[0], got[-1], len(got))
)PY",
                                        file);
  EXPECT_EQ(listing, "5977 0\n0 300 1 9\n1 300 1 9\n2 300 1 9\n3 512 1 10\n4 512 1 10\n");
  matseed("txch_chain", true, qx_test_readfile(file));
  // The size answered is the largest in the file for that kind, not the 64 asked for before. The
  // alpha flag is 0 as the source has 24 bits and so no alpha.
  EXPECT_EQ(qx_material3d_getcachedtexturesize(m, 0), 300);
  EXPECT_EQ(qx_material3d_iscachedtexturealpha(m), 0);
  // A size of the chain is served by the file: no rewrite.
  lines = matprinted([&] { t = qx_material3d_getcachedtexture(m, 0, 150); });
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->sizex, 150);
  EXPECT_FALSE(matcontains(lines, "Saving TXC:"));
  qx_bitmap_free(t);
  // Kind 7 from the file's kind 4 of the same size, as made afresh.
  lines = matprinted([&] { t = qx_material3d_getcachedtexture(m, 7, 256); });
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(lines.empty()) << lines.front();
  qx_tbitmap* fresh = qx_material3d_generatetexture(m, nullptr, 7, 256);
  ASSERT_EQ(t->size, fresh->size);
  EXPECT_EQ(std::memcmp(t->picture, fresh->picture, t->size), 0);
  qx_bitmap_free(fresh);
  qx_bitmap_free(t);
  // The swapped form: every 16-bit word's bytes exchanged.
  qx_tbitmap* plain = qx_material3d_getcachedtexture(m, 3, 8);
  qx_tbitmap* swapped = qx_material3d_getcachedtextureinvert(m, 3, 8);
  ASSERT_TRUE(plain && swapped);
  // Each pair of bytes is compared crosswise. An assertion is used so that a wrong swap stops at
  // the first pair and does not report every texel.
  for (int32_t i = 0; i < plain->size; i += 2)
    ASSERT_TRUE(plain->picture[i] == swapped->picture[i + 1] && plain->picture[i + 1] == swapped->picture[i]);
  qx_bitmap_free(plain);
  qx_bitmap_free(swapped);
  // Kind 0 at 256 is not in a chain that starts at 300.
  lines = matprinted([&] { t = qx_material3d_getcachedtexture(m, 0, 256); });
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->sizex, 256);
  qx_bitmap_free(t);
  EXPECT_TRUE(matcontains(lines, "TXC bad size: 256"));
  EXPECT_TRUE(matcontains(lines, "Saving TXC:"));
  qx_material3d_free(m);
}

// Damaged cache files: the module's messages; a negative version gives no
// texture, everything else rewrites the file and answers afresh.
TEST_F(qx_material3d, cache_file_damaged) {
  // The folder's path already ends in a slash; the second one checks that a doubled separator
  // still leads to the same file.
  qx_material3d_setcachedtexturedirectory((folder.folder + "/").c_str());
  // With kind 3 alone switched on, a rewritten file stays small, and a record of kind 4 in the
  // file counts as the wrong type for the request.
  for (int32_t k = 0; k < 5; ++k) qx_material3d_setcachedtexturedirectorymask(k, k == 3);
  qx_tmaterial3d* m = material(matpattern("tile", 8, 8, 16));
  const std::string file = folder.folder + "tile.txc";
  // The damage goes deeper row by row: version, outer chunk, the record's type and size, then the
  // bitmap inside. The last two rows hold bitmaps that are sound in themselves but contradict
  // their record, 4 x 4 under a SIZE of 16 and 8 bits where kind 3 has 16. Without that comparison
  // the caller would get a texture smaller than the one it asked for.
  struct {
    const char* what;
    const char* python;  // writes args[1]
    std::vector<std::string> messages;
    bool texture;
  } rows[] = {
      {"negative version", "open(args[1], 'wb').write(q3.txch(0, [], version=-1))",
       {"qx_material3d_getcachedtexture() error: obsolete version found:", "tile"}, false},
      {"no TXCH", "open(args[1], 'wb').write(q3.chunk(b'TXCX', b''))",
       {"qx_material3d_getcachedtexture() error: [TXCH] not found:", "tile", "Saving TXC:"}, true},
      {"no VERS", "open(args[1], 'wb').write(q3.txch(0, [], version=None))",
       {"qx_material3d_getcachedtexture() error: [VERS] not found in [TXCH]:", "Saving TXC:"}, true},
      {"wrong type", "open(args[1], 'wb').write(q3.txch(0, [q3.btch(4, 16, b'')]))",
       {"TXC bad type:", "Saving TXC:"}, true},
      {"no TYPE", "open(args[1], 'wb').write(q3.txch(0, [q3.chunk(b'BTCH', q3.int32(b'SIZE', 16))]))",
       {"qx_material3d_getcachedtexture() error: [TYPE] not found in [BTCH]:", "Saving TXC:"}, true},
      {"no SIZE", "open(args[1], 'wb').write(q3.txch(0, [q3.chunk(b'BTCH', q3.int32(b'TYPE', 3))]))",
       {"qx_material3d_getcachedtexture() error: [SIZE] not found in [BTCH]:", "Saving TXC:"}, true},
      {"no LMND", "open(args[1], 'wb').write(q3.txch(0, [q3.btch(3, 16, b'')]))",
       {"qx_material3d_getcachedtexture() error: [LMND] not found in [BTCH]!", "Saving TXC:"}, true},
      {"LMND cut short",
       "b = q3.lmnd('tile', 16, 16, 16, bytes(1536), bytes(512))\n"
       "open(args[1], 'wb').write(q3.txch(0, [q3.btch(3, 16, b)])[:-40])",
       {"Saving TXC:"}, true},
      {"texture smaller than its SIZE says",
       "open(args[1], 'wb').write(q3.txch(0, [q3.btch(3, 16, q3.lmnd('tile', 4, 4, 16, bytes(1536), bytes(32)))]))",
       {"qx_material3d_getcachedtexture() error: [LMND] not loaded in [BTCH]!", "Saving TXC:"}, true},
      {"texture of another depth",
       "open(args[1], 'wb').write(q3.txch(0, [q3.btch(3, 16, q3.lmnd('tile', 16, 16, 8, bytes(1536), bytes(256)))]))",
       {"qx_material3d_getcachedtexture() error: [LMND] not loaded in [BTCH]!", "Saving TXC:"}, true},
  };
  for (const auto& r : rows) {
    // Written again for each row, because a row that ends in "Saving TXC:" has left a good file
    // behind.
    matpython(r.python, file);
    matseed("txch_" + std::to_string(&r - rows), true, qx_test_readfile(file));
    qx_tbitmap* t = nullptr;
    std::vector<std::string> lines = matprinted([&] { t = qx_material3d_getcachedtexture(m, 3, 16); });
    EXPECT_EQ(t != nullptr, r.texture) << r.what;
    for (const std::string& msg : r.messages) EXPECT_TRUE(matcontains(lines, msg)) << r.what << ": " << msg;
    if (t) {
      // The picture is 8 x 8, so a texture made afresh is enlarged to the 16 asked for. Width and
      // depth hold for every row that answers, whichever fault the file had.
      EXPECT_EQ(t->sizex, 16) << r.what;
      EXPECT_EQ(t->bitpixel, 16) << r.what;
    }
    qx_bitmap_free(t);
  }
  qx_material3d_free(m);
}

// The engine rewrites a cache file the Python generator wrote (kinds 3 and
// 4 of a 16-bit picture in the eight corner colours) byte for byte.
TEST_F(qx_material3d, txch_from_python_rewritten_byte_identical) {
  const std::string mate = folder.folder + "g.mat", file = folder.folder + "glass.txc";
  // In the eight corner colours each channel is all zeros or all ones, so going from 5 or 6 bits
  // to 4 cannot depend on rounding: red 0xF800 has 31 >> 1 = 15 and becomes 0xFF00 with full
  // alpha. That lets the generator and the engine agree on every byte of kind 4.
  matpython(R"PY(
import random
rnd = random.Random(3)
corners = [0x0000, 0xF800, 0x07E0, 0x001F, 0xFFE0, 0xF81F, 0x07FF, 0xFFFF]
# Runs of 16 texels, so that the reference packer's plain match search
# stays quick on the larger textures.
words = [c for c in [rnd.choice(corners) for _ in range(64 * 4)] for _ in range(16)]
pic = b''.join(w.to_bytes(2, 'little') for w in words)
pal = bytes(rnd.randrange(256) for _ in range(1536))
open(args[1], 'wb').write(q3.mate(q3.lmnd('glass', 64, 64, 16, pal, pic)))
def expand(w):
    r, g, b = w >> 11, (w >> 5) & 63, w & 31
    return 0xF000 | (r >> 1) << 8 | (g >> 2) << 4 | (b >> 1)
btchs = []
for kind in (3, 4):
    for s in q3.chain(64, kind):
        texels = q3.resample(pic, 64, 2, s)
        if kind == 4:
            texels = b''.join(expand(int.from_bytes(texels[i:i + 2], 'little')).to_bytes(2, 'little')
                              for i in range(0, len(texels), 2))
        btchs.append(q3.btch(kind, s, q3.lmnd('glass', s, s, 16, pal, texels, pack=3)))
open(args[2], 'wb').write(q3.txch(0, btchs))
)PY",
            mate + " " + file);
  // Read before the engine opens the file, as the later rewrite goes to the same path.
  const std::vector<uint8_t> written = qx_test_readfile(file);
  qx_tmaterial3d* m = qx_material3d_load(mate.c_str());
  ASSERT_NE(m, nullptr);
  qx_material3d_setcachedtexturedirectory(folder.folder.c_str());
  // The generated file holds kinds 3 and 4. If the others stayed on, a rewrite would add their
  // textures and the bytes could not match.
  for (int32_t k = 0; k < 3; ++k) qx_material3d_setcachedtexturedirectorymask(k, 0);
  // Served from the file as it is...
  qx_tbitmap* t = nullptr;
  std::vector<std::string> lines = matprinted([&] { t = qx_material3d_getcachedtexture(m, 4, 128); });
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(matcontains(lines, "Saving TXC:"));
  qx_bitmap_free(t);
  // ...and rewritten, the same bytes, for a size it lacks.
  lines = matprinted([&] { t = qx_material3d_getcachedtexture(m, 3, 3); });
  EXPECT_TRUE(matcontains(lines, "TXC bad size: 3"));
  EXPECT_TRUE(matcontains(lines, "Saving TXC:"));
  ASSERT_NE(t, nullptr);
  qx_bitmap_free(t);
  EXPECT_EQ(qx_test_readfile(file), written);
  qx_material3d_free(m);
}

// Names that could leave the directory never become paths; an empty
// directory or a disabled kind touches no file either.
TEST_F(qx_material3d, cache_names_and_switches_touch_no_file) {
  // The cache directory lies one level down on purpose: a file that escaped through "../x" would
  // land in the test's own folder, where the second listing would show it.
  const std::string sub = folder.folder + "cache/";
  std::filesystem::create_directory(sub);
  qx_material3d_setcachedtexturedirectory(sub.c_str());
  for (const char* name : {"../x", "a/b", "a\\b", "c:x", ".hidden", "", "tab\tname", "..", "x..y"}) {
    qx_tmaterial3d* m = material(matpattern("n", 16, 16, 24));
    // The name is written into the record after the bitmap exists, so it reaches the cache code
    // exactly as given. Clearing the whole array first leaves nothing of the former name behind
    // the new one.
    std::memset(m->bitmap->name, 0, sizeof m->bitmap->name);
    std::strcpy(m->bitmap->name, name);
    qx_tbitmap* t = qx_material3d_getcachedtexture(m, 3, 16);
    // A refused name costs the caching, not the texture: the caller still gets one, and the size
    // falls back to the bitmap's width.
    EXPECT_NE(t, nullptr) << name;
    qx_bitmap_free(t);
    EXPECT_EQ(qx_material3d_getcachedtexturesize(m, 3), 16) << name;
    qx_material3d_free(m);
  }
  EXPECT_TRUE(qx_test_listfolder(sub).empty());
  EXPECT_TRUE(qx_test_listfolder(folder.folder) == std::vector<std::string>{"cache"});
  qx_tmaterial3d* m = material(matpattern("plain", 16, 16, 24));
  // Here the name is acceptable and the directory is set, so the mask alone must prevent the file.
  // Next the directory is emptied and kind 4 is asked for, which is still on, so there the empty
  // directory alone must prevent it.
  qx_material3d_setcachedtexturedirectorymask(3, 0);
  qx_tbitmap* t = qx_material3d_getcachedtexture(m, 3, 16);
  qx_bitmap_free(t);
  qx_material3d_setcachedtexturedirectory("");
  t = qx_material3d_getcachedtexture(m, 4, 16);
  qx_bitmap_free(t);
  EXPECT_TRUE(qx_test_listfolder(sub).empty());
  qx_material3d_free(m);
}

// The memory cache answers copies of what it made; switching it (on or
// off) empties it.
TEST_F(qx_material3d, memory_cache_kept_and_emptied_when_switched) {
  qx_material3d_setcachedtexturememory(1);
  EXPECT_EQ(qx_material3d_iscachedtexturememory(), 1);
  qx_tmaterial3d* m = material(matpattern("mem", 32, 32, 24, 1));
  qx_tbitmap* first = qx_material3d_getcachedtexture(m, 6, 64);
  EXPECT_EQ(qx_material3d_getcachedtexturesize(m, 6), 64);
  qx_tbitmap* smaller = qx_material3d_getcachedtexture(m, 6, 16);
  qx_bitmap_free(smaller);
  EXPECT_EQ(qx_material3d_getcachedtexturesize(m, 6), 64) << "the largest size asked";
  // A changed picture under the same name: the cache still answers the old.
  std::memset(m->bitmap->picture, 0x5A, m->bitmap->size);
  qx_tbitmap* second = qx_material3d_getcachedtexture(m, 6, 64);
  ASSERT_TRUE(first && second);
  // Each request hands out a copy of its own that the caller frees; two requests for one texture
  // must therefore give different addresses with equal contents.
  EXPECT_NE(first, second);
  EXPECT_EQ(std::memcmp(first->picture, second->picture, first->size), 0);
  qx_bitmap_free(second);
  // Switching on what is already on still empties the cache. The size falls from 64 to the
  // bitmap's 32, and the next request is made from the changed picture.
  qx_material3d_setcachedtexturememory(1);
  EXPECT_EQ(qx_material3d_getcachedtexturesize(m, 6), 32) << "emptied: the bitmap's width";
  second = qx_material3d_getcachedtexture(m, 6, 64);
  // Byte 0 of a kind 6 texel is alpha, which a 24-bit source does not have; byte 1 is the first
  // that comes from the picture.
  EXPECT_EQ(second->picture[1], 0x5A);
  qx_bitmap_free(second);
  qx_material3d_setcachedtexturememory(0);
  EXPECT_EQ(qx_material3d_iscachedtexturememory(), 0);
  EXPECT_EQ(qx_material3d_getcachedtexturesize(m, 6), 32);
  qx_bitmap_free(first);
  qx_material3d_free(m);
}

// ---- Hand-over to the renderer ----

// Without a plug-in the software loader takes its textures from the caches
// (here a cache file) and the list becomes the renderer's current list.
TEST_F(qx_material3d, render_load_takes_textures_from_the_cache) {
  qx_material3d_setcachedtexturedirectory(folder.folder.c_str());
  // These cells are owned by the vector and were not made by the module, so their bitmaps are
  // freed by hand at the end instead of through qx_material3d_free. The vector must not grow while
  // the renderer holds its address.
  std::vector<qx_tmaterial3d> slots(2);
  slots[0].bitmap = matpattern("one", 64, 64, 24);
  slots[1].bitmap = matpattern("two", 64, 64, 32);
  qx_eng3d_state.flags = 0x10;
  qx_material3d_render3dloadmaterial(2, slots.data());
  EXPECT_EQ(qx_render_getmaterialslot(1), &slots[1]);
  for (int32_t i = 0; i < 2; ++i) {
    auto* t = static_cast<qx_trendertexture*>(slots[static_cast<size_t>(i)].handle3d);
    ASSERT_NE(t, nullptr);
    // The format follows the source: the 24-bit bitmap gets kind 3, without alpha, and the 32-bit
    // one kind 4, with it. Both are 512 wide although the bitmaps have 64.
    EXPECT_EQ(t->format, i == 0 ? 3 : 4);
    EXPECT_EQ(t->bitmap->sizex, 512);
  }
  EXPECT_EQ(qx_test_listfolder(folder.folder), (std::vector<std::string>{"one.txc", "two.txc"}));
  // Unloading must make the renderer forget the list, because the cells disappear with the vector
  // when the test ends.
  qx_material3d_render3dunloadmaterial(2, slots.data());
  EXPECT_EQ(qx_render_getmaterialslot(0), nullptr);
  qx_eng3d_state.flags = 0;
  for (qx_tmaterial3d& s : slots) qx_bitmap_free(s.bitmap);
}

// ---- Arrays ----

TEST_F(qx_material3d, arrays_release_wrappers_before_cells_move) {
  // Static for the callback's sake, as the lambda captures nothing, and cleared because it would
  // keep its entries if the test were repeated in one process.
  static std::vector<void*> released;
  released.clear();
  int32_t count = 0;
  qx_tmaterial3d* cells = nullptr;
  qx_material3d_arrayinsert(&count, &cells, matpattern("a", 100, 40, 24));
  ASSERT_EQ(count, 1);
  EXPECT_EQ(cells[0].bitmap->sizex, 128) << "prepared";
  int32_t tag = 0;
  // A wrapper remembers the address of its cell, and the next insertion may move the array. The
  // owner is therefore released and cleared before the cells move; otherwise it would go on
  // pointing at the old place.
  qx_material3d_setparentclass(&cells[0], &tag, [](void* o) { released.push_back(o); });
  qx_material3d_arrayinsert(&count, &cells, matpattern("b", 32, 32, 24));
  EXPECT_EQ(released, std::vector<void*>{&tag});
  EXPECT_EQ(cells[0].owner, nullptr);
  EXPECT_STREQ(qx_material3d_arraygetbitmap(count, cells, 1)->name, "b");
  EXPECT_EQ(qx_material3d_arraygetbitmap(count, cells, 2), nullptr);
  EXPECT_EQ(qx_material3d_arraygetmaterial(count, cells, 1), &cells[1]);
  EXPECT_EQ(qx_material3d_arraygetmaterialindex(count, cells, &cells[1]), 1);
  // A null material gives index 0, the same answer as the first cell, so the index alone does not
  // tell whether the material was found.
  EXPECT_EQ(qx_material3d_arraygetmaterialindex(count, cells, nullptr), 0);
  // The pointers are saved here because arrayfree clears the array, and after that nothing else
  // would lead to the two bitmaps.
  qx_tbitmap* a = cells[0].bitmap;
  qx_tbitmap* b = cells[1].bitmap;
  qx_material3d_arrayfree(&count, &cells);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(cells, nullptr);
  qx_bitmap_free(a);  // the bitmaps stay the caller's
  qx_bitmap_free(b);
  // A reference cell: a 256 x 128 16-bit view of memory it does not own,
  // with its palette's RGB565 half derived; freed as a shell.
  std::vector<uint8_t> palette(1024), picture(65536, 0x33);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 7);
  uint8_t* arena = static_cast<uint8_t*>(qx_mem_alloc(65536, "test", 1));
  std::memcpy(arena, picture.data(), 65536);
  qx_material3d_arrayinsertreference(&count, &cells, "shadow", palette.data(), arena);
  ASSERT_EQ(count, 1);
  qx_tbitmap* r = cells[0].bitmap;
  EXPECT_EQ(r->sizex, 256);
  EXPECT_EQ(r->sizey, 128);
  EXPECT_EQ(r->bitpixel, 16);
  EXPECT_EQ(r->size, 65536);
  EXPECT_EQ(r->picture, arena);
  EXPECT_EQ(std::memcmp(r->palette, palette.data(), 1024), 0);
  int32_t al, red, gr, bl;
  qx_bitmap_getpalette(r, 5, &al, &red, &gr, &bl);
  // The 16-bit half starts right behind the 1024 bytes of full colours, two bytes per entry with
  // the low one first. Entry 5 therefore lies at 1024 + 2 * 5, and it must equal the full colour
  // converted to 16 bits.
  const uint16_t word = static_cast<uint16_t>(r->palette[1024 + 10] | r->palette[1024 + 11] << 8);
  EXPECT_EQ(word, qx_bitmap_pixelconvert24to16(red, gr, bl));
  // Frees the bitmap record along with the array but not the picture, which the record merely
  // points to; the byte read afterwards would otherwise come from released memory.
  qx_material3d_arrayfreereference(&count, &cells);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(arena[100], 0x33) << "the picture is the caller's";
  qx_mem_dealloc(arena, "test", 1);
}

// ---- The dialog ----

class qx_material3d_dialog : public qx_test_dialog {
 protected:
  void SetUp() override {
    qx_test_dialog::SetUp();
    // The dialog prepares the bitmap that is edited in it, so no settings field may be left over
    // that could ask for compression or dithering.
    qx_sys_setfield(nullptr);
  }
  // Types a value into the number input at (ux, uy) units.
  void enter(const place& p, int32_t ux, int32_t uy, const char* text) {
    click(p.gx(ux, 5), p.gy(uy, 5));
    // Six backspaces clear whatever the input shows, as the longest value it can start with,
    // 65535, has five digits.
    for (int32_t i = 0; i < 6; ++i) key(0x0E, 8);
    type(text);
  }
};

// Every setting through the dialog's gadgets: the choice boxes, the number
// inputs clamped to their ranges, the inverted mipmap box and the dynamic
// box; "Edit texture" gives the material the editor's bitmap, prepared.
TEST_F(qx_material3d_dialog, clicks_set_every_setting_with_its_clamp) {
  // Each row begins with a kind other than the one it clicks, so the click must have an effect;
  // the last row clicks no kind and has to keep 4, for which it makes no choice. Speed is cut at
  // 65535 and the sizes at 7. The flags are 3 throughout: the new material has mipmaps on and is
  // not dynamic, and one click on each box reverses both.
  struct {
    const char* what;
    int32_t startkind;
    int32_t choicex, choicey;  // the box clicked
    const char* speed;
    const char* sx;
    const char* sy;
    int32_t kind, outspeed, outsx, outsy, flags;
  } rows[] = {
      {"block, in range", 0, 97, 2, "300", "3", "5", 1, 300, 3, 5, 3},
      {"scroll, clamped", 3, 2, 12, "99999", "9", "8", 2, 65535, 7, 7, 3},
      {"wave", 0, 97, 12, "0", "0", "0", 3, 0, 0, 0, 3},
      {"none", 2, 2, 2, "7", "1", "2", 0, 7, 1, 2, 3},
      {"a sequence stays without a choice", 4, -1, -1, "8", "1", "1", 4, 8, 1, 1, 3},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    qx_tmaterial3d* m = qx_material3d_new();
    m->bitmap = matpattern("dlg", 100, 40, 24);
    m->animation = r.startkind;
    // Everything up to play() is queued beforehand, since qx_material3d_edit does not return until
    // its window is closed. The order of the clicks must therefore match the order in which the
    // windows appear.
    const place p = unitwindow(200, 77);
    if (r.choicex >= 0) click(p.gx(r.choicex), p.gy(r.choicey));
    enter(p, 2, 23, r.speed);
    enter(p, 2, 35, r.sx);
    enter(p, 97, 35, r.sy);
    click(p.gx(2), p.gy(47));   // mipmap off
    click(p.gx(97), p.gy(47));  // dynamic on
    click(p.gx(2, 10), p.gy(65, 6));  // Edit texture
    // The place of the image editor's button is asked for through a callback when the click is
    // due, because the editor's window does not exist yet while the queue is being built.
    clickat([](int32_t* x, int32_t* y) { qx_test_limnargadget("Quit", x, y); });  // the image editor's Quit
    click(unitwindow(286, 72).gx(2, 10), unitwindow(286, 72).gy(60, 6));         // its request's Ok
    click(p.gx(174, 10), p.gy(65, 6));  // Close
    play();
    qx_material3d_edit(m);
    stop();
    EXPECT_EQ(m->animation, r.kind);
    EXPECT_EQ(m->animationspeed, r.outspeed);
    EXPECT_EQ(m->blocksizex, r.outsx);
    EXPECT_EQ(m->blocksizey, r.outsy);
    EXPECT_EQ(m->flags, r.flags);
    // 100 x 40 becomes a square of 128, which shows that the bitmap coming back from the editor
    // went through the same preparation as a new one.
    EXPECT_EQ(m->bitmap->sizex, 128) << "the edited bitmap prepared";
    qx_material3d_free(m);
  }
  // The close box ends the dialog as Close does; a null material opens
  // nothing.
  qx_tmaterial3d* m = qx_material3d_new();
  // Starts with mipmaps off, so opening and closing the dialog without a choice must leave the
  // inverted box's bit as it was.
  m->flags = 1;
  close(unitwindow(200, 77));
  play();
  qx_material3d_edit(m);
  stop();
  EXPECT_EQ(m->flags, 1);
  qx_material3d_free(m);
  qx_material3d_edit(nullptr);
}

// ---- Script bindings ----

namespace {
// The bindings in their registration order; the pointer-valued ones are
// marked 2.
const std::vector<std::pair<const char*, int32_t>> kMatBindings = {
    {"qx_material3d_ginstall", 0}, {"qx_material3d_getparentclass", 2}, {"qx_material3d_setparentclass", 0},
    {"qx_material3d_new", 2}, {"qx_material3d_create", 2}, {"qx_material3d_load", 2},
    {"qx_material3d_loadchunck", 2}, {"qx_material3d_save", 0}, {"qx_material3d_savechunck", 0},
    {"qx_material3d_free", 0}, {"qx_material3d_copy", 2}, {"qx_material3d_checkbitmap", 0},
    {"qx_material3d_getbitmap", 2}, {"qx_material3d_setbitmap", 0}, {"qx_material3d_gethandle3dindex", 0},
    {"qx_material3d_sethandle3dindex", 0}, {"qx_material3d_gethandle3d", 2}, {"qx_material3d_sethandle3d", 0},
    {"qx_material3d_render3dloadmaterial", 0}, {"qx_material3d_render3dunloadmaterial", 0},
    {"qx_material3d_generatetexture", 2}, {"qx_material3d_iscachedtexturealpha", 0},
    {"qx_material3d_getcachedtexturesize", 0}, {"qx_material3d_getcachedtexture", 2},
    {"qx_material3d_getcachedtextureinvert", 2}, {"qx_material3d_getcachedtexturedirectory", 2},
    {"qx_material3d_setcachedtexturedirectory", 0}, {"qx_material3d_getcachedtexturetypedirectorymask", 0},
    {"qx_material3d_setcachedtexturedirectorymask", 0}, {"qx_material3d_iscachedtexturememory", 0},
    {"qx_material3d_setcachedtexturememory", 0}, {"qx_material3d_disableanimation", 0},
    {"qx_material3d_isanimationenabled", 0}, {"qx_material3d_setanimationtypeblock", 0},
    {"qx_material3d_isanimationtypeblock", 0}, {"qx_material3d_setanimationtypescroll", 0},
    {"qx_material3d_isanimationtypescroll", 0}, {"qx_material3d_setanimationtypewave", 0},
    {"qx_material3d_isanimationtypewave", 0}, {"qx_material3d_setanimationtypetexture", 0},
    {"qx_material3d_isanimationtypetexture", 0}, {"qx_material3d_getanimationspeed", 0},
    {"qx_material3d_setanimationspeed", 0}, {"qx_material3d_getanimationsize", 0},
    {"qx_material3d_setanimationsize", 0}, {"qx_material3d_getmipmap", 0}, {"qx_material3d_setmipmap", 0},
    {"qx_material3d_isdynamic", 0}, {"qx_material3d_setdynamic", 0}, {"qx_material3d_edit", 0},
    {"qx_material3d_arraygetbitmap", 2}, {"qx_material3d_arraygetmaterial", 2},
    {"qx_material3d_arraygetmaterialindex", 0}, {"qx_material3d_arrayinsert", 0},
    {"qx_material3d_arrayinsertreference", 0}, {"qx_material3d_arrayfree", 0},
    {"qx_material3d_arrayfreereference", 0},
};
// Turns each entry of the module's own binding list into its name and the kind derived from the
// function itself, so the comparison with the hand-written table covers the real list and not a
// second copy of it.
#define QX_TEST_MATENTRY(fn) {#fn, qx_kes_bindkind<fn>},
const std::vector<std::pair<const char*, int32_t>> kMatListed = {QX_MATERIAL3D_GFUNCS(QX_TEST_MATENTRY)};
#undef QX_TEST_MATENTRY
}  // namespace

TEST(qx_material3d_bindings, the_57_operations_in_order_with_their_kinds) {
  // An assertion, because the loop indexes both tables by the length of one and would run past the
  // end of a shorter list.
  ASSERT_EQ(kMatListed.size(), kMatBindings.size());
  for (size_t i = 0; i < kMatBindings.size(); ++i) {
    EXPECT_STREQ(kMatListed[i].first, kMatBindings[i].first);
    EXPECT_EQ(kMatListed[i].second, kMatBindings[i].second) << kMatBindings[i].first;
  }
}

// A freed material, an address inside a live one, a block the module
// never made and a second free give the null report; live records and cells of arrays held
// for scripts pass.
TEST(qx_material3d_bindings, handles_accepted_only_while_live) {
  qx_test_kesfresh fresh;
  qx_tmaterial3d* live = qx_material3d_new();
  qx_tmaterial3d* freed = qx_material3d_new();
  qx_material3d_free(freed);
  // As large as a material and filled with zeros, the block cannot be told from a record by its
  // contents. The module has to refuse it by knowing which addresses it handed out.
  void* stray = qx_mem_clearalloc(sizeof(qx_tmaterial3d), "test", 1);
  const std::string l = std::to_string(qx_to32(live)), f = std::to_string(qx_to32(freed)),
                    inside = std::to_string(qx_to32(live) + 8), s = std::to_string(qx_to32(stray));
  // Count and array are passed as variables, and arrayinsert writes both back, so $d10 and $a11
  // follow the array as it grows. The call with a count of 99 and index 5 checks that the binding
  // trusts the array's own length of 2 and not the script's number. The final arrayfree offers the
  // stray block as an array of one cell.
  qx_tkesclass* c = fresh.assemble("Mat", ("callcfunction qx_material3d_setanimationspeed, " + l + ", 77\n" +
                                           "callcfunction qx_material3d_setanimationspeed, " + f + ", 1\n" +
                                           "callcfunction qx_material3d_setanimationspeed, " + inside + ", 1\n" +
                                           "callcfunction qx_material3d_setanimationspeed, " + s + ", 1\n" +
                                           "callcfunction qx_material3d_free, " + f + "\n" +
                                           "callcfunction qx_material3d_sethandle3d, " + l + ", " + s + "\n" +
                                           "mov $d10, 0\n"
                                           "mov $a11, 0\n"
                                           "callcfunction qx_material3d_arrayinsert, $d10, $a11, 0\n"
                                           "callcfunction qx_material3d_arrayinsert, $d10, $a11, 0\n"
                                           "callcfunction qx_material3d_arraygetmaterial, $d10, $a11, 1\n"
                                           "mov $a12, $a0\n"
                                           "callcfunction qx_material3d_setdynamic, $a12, 1\n"
                                           "callcfunction qx_material3d_arraygetmaterial, 99, $a11, 5\n"
                                           "mov $a13, $a0\n"
                                           "mov $a14, " + s + "\n" +
                                           "mov $d15, 1\n"
                                           "callcfunction qx_material3d_arrayfree, $d15, $a14\n"
                                           "end 0\n")
                                              .c_str());
  ASSERT_NE(c, nullptr);
  qx_material3d_ginstall(c);
  // The script ends with 0 although six calls were refused: a bad handle is reported and its call
  // skipped, and the lines after it still run.
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_EQ(live->animationspeed, 77);
  size_t reports = 0;
  for (const std::string& line : lines) reports += line == "  Error C file:\"../../sources/qx_material3d.cpp\"";
  EXPECT_EQ(reports, 6u) << "freed, inside, stray, freed again, a software render handle, and a stray array freed\n"
                        << qx_test_joined(lines);
  // The stray address was offered as a render handle and refused, so the field must still be null
  // and not hold a pointer that the renderer would later follow.
  EXPECT_EQ(live->handle3d, nullptr);
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "$d10")), 2) << "$d10: two cells";
  auto* cells = static_cast<qx_tmaterial3d*>(qx_from32(qx_kes_getvariablevoid(qx_kes_getnamedvariable(c, "$a11"))));
  ASSERT_NE(cells, nullptr);
  // The array's address was read after both insertions, so it is the final one, and index 1 must
  // be its second cell.
  EXPECT_EQ(qx_kes_getvariablevoid(qx_kes_getnamedvariable(c, "$a12")), qx_to32(&cells[1])) << "$a12";
  EXPECT_EQ(cells[1].flags, 2) << "a cell of a held array passes";
  EXPECT_EQ(qx_kes_getvariablevoid(qx_kes_getnamedvariable(c, "$a13")), 0u) << "$a13: the count is the array's own";
  // The array made by the script is released from C++ with a count of its own, the 2 that was
  // checked above.
  int32_t n = 2;
  qx_material3d_arrayfree(&n, &cells);
  qx_material3d_free(live);
  qx_mem_dealloc(stray, "test", 1);
}
