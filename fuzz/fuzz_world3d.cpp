// The WRLD reader on arbitrary bytes, through a memory file: the first byte
// picks where the search starts inside an enclosing chunk, as a level file
// nests worlds. A world it takes is repaired, asked for the sector of a
// point and for a move (the walks that index with portals), written back,
// read again and freed; the chunk stack must be empty afterwards whatever
// happened.
#include <cstddef>
#include <cstdint>

#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_world3d.h"

namespace {

void exercise(qx_tworld3d* world) {
  float x = 10.0f, y = -20.0f, z = 30.0f, nx = 0.0f, ny = 0.0f, nz = 0.0f;
  qx_world3d_testcol3dcylinder(world, 0, 0.0f, 0.0f, 0.0f, 1.0f, &x, &y, &z, &nx, &ny, &nz);
  qx_world3d_testcol3dsphere(world, 0, 0.0f, 0.0f, 0.0f, 4.0f, &x, &y, &z, &nx, &ny, &nz);
  qx_world3d_setcamera(world, 1.0f, 2.0f, 3.0f, 0, 0, 0);
  for (int32_t s = -1; s <= qx_world3d_getnbsector(world); ++s)
    for (int32_t j = -1; j <= qx_world3d_getnbportal(world, s); ++j) {
      qx_world3d_getportalname(world, s, j);
      qx_world3d_getportallink(world, s, j);
    }
  qx_world3d_check(world);
  qx_world3d_testsector(world, 0, 0.0f, 0.0f, 0.0f);
}

void roundtrip(qx_tworld3d* world) {
  qx_filememory_directinstall("out.wrl", nullptr, 0);
  int32_t h = -1;
  qx_file_open("out.wrl", &h, QX_FILE_WRITE);
  if (h >= 0) {
    qx_world3d_savechunck(world, h, nullptr);
    qx_file_close(h);
  }
  qx_world3d_free(qx_world3d_load("out.wrl", nullptr));
  qx_filememory_uninstall("out.wrl");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > qx_fuzzcap("world3d")) return 0;
  const bool nested = data[0] & 1;
  qx_filememory_directinstall("fuzz.wrl", data + 1, static_cast<int32_t>(size - 1));
  qx_tworld3d* world = nullptr;
  if (!nested) {
    world = qx_world3d_load("fuzz.wrl", nullptr);
  } else {
    // Inside the first chunk of the file, whatever its tag.
    int32_t h = -1;
    qx_file_open("fuzz.wrl", &h, QX_FILE_READ);
    if (h >= 0) {
      const int32_t end = qx_file_getsize("fuzz.wrl");
      char tag[5] = {};
      if (end >= 8 && qx_file_read(h, tag, 4) == 4 && qx_filechunck_openread(h, end, tag, 0) >= 0) {
        world = qx_world3d_loadchunck(h, end, data[0] >> 1, nullptr);
        // The read left the enclosing chunk open and nothing else.
        if (qx_filechunck_getcurrentstart(h) != 0) __builtin_trap();
        qx_filechunck_close(h);
      }
      qx_file_close(h);
    }
  }
  qx_filememory_uninstall("fuzz.wrl");
  if (world) {
    exercise(world);
    roundtrip(world);
  }
  qx_world3d_free(world);
  return 0;
}
