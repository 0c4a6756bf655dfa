// The material readers on arbitrary bytes, through memory files. The first
// byte chooses the reader: even, the MATE reader (whatever it returns is
// saved again and freed); odd, a texture cache file, asked for a texture of
// the kind and size the next two bytes give and for its size and alpha. Only
// kind 3 is cached, so that a rewrite stays small.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qx_bitmap.h"
#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_material3d.h"

namespace {

void mate(const uint8_t* data, size_t size) {
  qx_filememory_directinstall("fuzz.mat", data, static_cast<int32_t>(size));
  qx_tmaterial3d* m = qx_material3d_load("fuzz.mat");
  qx_filememory_uninstall("fuzz.mat");
  if (!m) return;
  qx_filememory_directinstall("out.mat", nullptr, 0);
  qx_material3d_save(m, "out.mat");
  qx_filememory_uninstall("out.mat");
  qx_material3d_free(m);
}

void txch(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const int32_t kinds[4] = {3, 5, 0, 7};
  const int32_t kind = kinds[data[0] & 3];
  const int32_t side = 1 + (data[1] & 31);
  qx_material3d_setcachedtexturedirectory("fz");
  for (int32_t k = 0; k < 5; ++k) qx_material3d_setcachedtexturedirectorymask(k, k == 3 || k == 4);
  qx_tmaterial3d* m = qx_material3d_new();
  m->bitmap = qx_bitmap_create("tex", 8, 8, 16);
  qx_filememory_directinstall("fz/tex.txc", data + 2, static_cast<int32_t>(size - 2));
  qx_bitmap_free(qx_material3d_getcachedtexture(m, kind, side));
  qx_material3d_getcachedtexturesize(m, kind);
  qx_material3d_iscachedtexturealpha(m);
  qx_filememory_uninstall("fz/tex.txc");
  qx_material3d_free(m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > qx_fuzzcap("material3d")) return 0;
  if (data[0] & 1) txch(data + 1, size - 1);
  else mate(data + 1, size - 1);
  return 0;
}
