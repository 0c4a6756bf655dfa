// The script immediate mode and its neighbours on arbitrary operation
// sequences: polygons built, closed and abandoned with any mode, vertex,
// channel and camera; the primitives; the software immediate hooks; faces
// drawn by channel, frames opened and closed, depth-sorted lists and point
// transforms, with shader bytes, channels, material indices, clip boxes and
// script addresses (null, inside a block, at the arena's edge, anywhere)
// taken from the input. Pointers are resolved the way the script bindings
// resolve them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qx_arena.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_fuzz_caps.h"
#include "qx_fuzz_reader.h"
#include "qx_fuzz_start.h"
#include "qx_mem.h"
#include "qx_render.h"
#include "qx_screen.h"

namespace {

struct reader : qx_fuzzreader {
  // Mostly plain values on the screen's scale, sometimes any bits (not a
  // number, infinities, huge).
  float real() { return qx_fuzzreader::real(16.0f); }
  // For the immediate hooks, whose lines take one step per pixel of their
  // length (only a plug-in's face sender calls them): finite values within
  // 100,000 pixels, so that one input stays within the time limit.
  float bounded() {
    const float f = real();
    return f > 1e5f ? 1e5f : f < -1e5f ? -1e5f : f;
  }
};

// Script memory the addresses point into: 4 KiB of offsets and room behind
// them for the largest array an operation writes there.
constexpr uint32_t kblock = 8192;
struct arena {
  uint8_t* block;
  qx_tzlist* lists[4];
};
arena A{};

// A script address: null, inside the block, past the arena's end, or
// anything.
qx_addr32 address(reader& r) {
  switch (r.byte() & 3) {
    case 0: return 0;
    case 1: return qx_to32(A.block) + (r.byte() * 16u);
    case 2: return static_cast<qx_addr32>(qx_arena_end() - (r.byte() & 63));
    default: return static_cast<qx_addr32>(r.int32());
  }
}

// An address the operation may write through: null or inside the block
// (anything else would let the harness itself corrupt the heap).
qx_addr32 writable(reader& r) {
  return r.byte() & 1 ? qx_to32(A.block) + (r.byte() * 16u) : 0;
}

template <class T>
T* record(qx_addr32 a) {
  return a && qx_is32range(a, sizeof(T)) ? static_cast<T*>(qx_from32(a)) : nullptr;
}

qx_tmaterial3d materials[3];

void step(reader& r) {
  qx_teng3d& s = qx_eng3d_state;
  switch (r.byte() % 24) {
    case 0: {
      const float x = r.real(), y = r.real(), z = r.real();
      qx_render_camera(x, y, z, record<qx_tmatrix>(address(r)));
      break;
    }
    case 1: {
      const int32_t channel = static_cast<int8_t>(r.byte()), material = static_cast<int8_t>(r.byte());
      const int32_t alpha = r.int32(), red = r.byte(), green = r.byte(), blue = r.byte(), shader = r.byte();
      qx_render_shader(channel, material, alpha, red, green, blue, shader);
      break;
    }
    case 2: qx_render_begin(static_cast<int8_t>(r.byte())); break;
    case 3: {
      const float x = r.real(), y = r.real(), z = r.real(), red = r.real(), green = r.real(), blue = r.real();
      qx_render_vertex(x, y, z, red, green, blue);
      break;
    }
    case 4: {
      const float u = r.real(), v = r.real();
      qx_render_mapchannel(u, v);
      break;
    }
    case 5: qx_render_end(); break;
    case 6: qx_render_abort(); break;
    case 7: {
      // Many vertices at once: a closed outline of up to 300.
      const int32_t n = r.byte() + r.byte() / 4;
      qx_render_begin(static_cast<int8_t>(r.byte()));
      const float cx = r.real(), cy = r.real(), z = r.real(), size = r.real();
      const uint8_t wobble = r.byte();
      for (int32_t k = 0; k < n; ++k) {
        const float a = static_cast<float>(k) * 6.2831853f / static_cast<float>(n ? n : 1);
        const float radius = (k & 1) && (wobble & 1) ? -size : size;
        qx_render_vertex(cx + radius * qx_eng3d_getfcos(static_cast<int32_t>(a * 1303.8f)),
                         cy + radius * qx_eng3d_getfsin(static_cast<int32_t>(a * 1303.8f)), z + (wobble & 2 ? k : 0),
                         255, 255, 255);
        for (int32_t c = 0; c < (wobble >> 4); ++c) qx_render_mapchannel(static_cast<float>(k), static_cast<float>(c));
      }
      qx_render_end();
      break;
    }
    case 8: {
      const float a = r.real(), b = r.real(), c = r.real(), d = r.real(), e = r.real(), f = r.real();
      if (r.byte() & 1) qx_render_line2d(a, b, c, d, e, f);
      else qx_render_line3d(a, b, c, d, e, f);
      break;
    }
    case 9: {
      const float a = r.real(), b = r.real(), c = r.real(), d = r.real(), e = r.real();
      qx_render_sprite(a, b, c, d, e);
      break;
    }
    case 10: {
      const float a = r.real(), b = r.real(), c = r.real(), d = r.real();
      qx_render_sphere(a, b, c, d, static_cast<int8_t>(r.byte()) % 14);
      break;
    }
    case 11: {
      const float a = r.real(), b = r.real(), c = r.real(), d = r.real(), e = r.real(), f = r.real();
      qx_render_box(a, b, c, d, e, f);
      break;
    }
    case 12: {
      // A face by address, drawn by channel as the script form does; or the
      // face queued last in the nearest bucket.
      qx_teng3dface* face = qx_eng3d_findface(record<qx_teng3dface>(address(r)));
      if (!face && s.buckets && s.bucketmin <= s.bucketmax) face = s.buckets[s.bucketmin];
      const int32_t channel = static_cast<int8_t>(r.byte());
      if (face && channel >= 0 && channel < face->channelcount && channel <= 3) qx_eng3d_draw3d(face, channel);
      break;
    }
    case 13:
      if (r.byte() & 1) qx_eng3d_begin3d();
      else qx_eng3d_end3d();
      break;
    case 14: qx_eng3d_update3d(); break;
    case 15: {
      const int32_t x0 = static_cast<int16_t>(r.int32()), x1 = static_cast<int16_t>(r.int32());
      const int32_t y0 = static_cast<int16_t>(r.int32()), y1 = static_cast<int16_t>(r.int32());
      qx_eng3d_setclipping(x0, x1, y0, y1, r.int32());
      break;
    }
    case 16: {
      // Depth-sorted lists: made, filled at any index with any node, freed.
      qx_tzlist*& l = A.lists[r.byte() & 3];
      const uint8_t what = r.byte() % 4;
      if (what == 0 && !l) l = qx_eng3d_newzlist();
      else if (what == 1) qx_eng3d_addzlistobject(l, r.int32() % 40000, record<qx_tlistnode>(writable(r)));
      else if (what == 2) qx_eng3d_clearzlist(l);
      else if (l) qx_eng3d_freezlist(l), l = nullptr;
      break;
    }
    case 17: {
      // A point transform whose block and arrays the input places.
      auto* t = record<qx_tvertextransform>(writable(r));
      if (!t) break;
      t->source = writable(r), t->destination = writable(r), t->screen = writable(r), t->matrix = address(r);
      t->count = static_cast<int8_t>(r.byte());
      switch (r.byte() % 4) {
        case 0: qx_eng3d_rotatepts3d(t); break;
        case 1: qx_eng3d_rotatepts2d(t); break;
        case 2: qx_eng3d_rotatenorm3d(t); break;
        default: qx_eng3d_morph3d(t); break;
      }
      break;
    }
    case 18: {
      const uint8_t n = r.byte() % 4;
      qx_render_setmateriallist(n, n ? materials : nullptr);
      break;
    }
    case 19: {
      // The software immediate hooks, as the face sender would call them.
      qx_render_setshader(nullptr, r.byte(), static_cast<int8_t>(r.byte()), 0);
      const int32_t n = r.byte() % 8;
      qx_render_begin3d(n);
      for (int32_t k = 0; k < n; ++k) {
        const float x = r.bounded(), y = r.bounded(), z = r.real(), red = r.real(), green = r.real(), blue = r.real();
        qx_render_vertex3d(x, y, z, red, green, blue, r.real(), r.real());
      }
      qx_render_end3d();
      break;
    }
    case 20: {
      const float a = r.bounded(), b = r.bounded(), c = r.real(), d = r.bounded(), e = r.bounded(), f = r.real();
      qx_render_zline(a, b, c, d, e, f, r.int32(), r.int32(), r.int32());
      break;
    }
    case 21: s.flags ^= 0x80u & (static_cast<uint32_t>(r.byte()) << 7); break;   // a plug-in's projection
    case 22: s.flags ^= 0x100u & (static_cast<uint32_t>(r.byte()) << 8); break;  // a plug-in's depth buffer
    default: {
      // Bytes of the block itself, which addresses point into.
      const uint32_t at = r.byte() * 16u;
      for (int32_t k = 0; k < 16; ++k) A.block[at + k] = r.byte();
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("render_script")) return 0;
  static bool attached = [] {
    qx_fuzz_startheadless();
    A.block = static_cast<uint8_t*>(qx_mem_clearalloc(kblock, "fuzz", 1));
    return true;
  }();
  (void)attached;
  // Every input starts from the same state, so that what one input does is
  // reproduced by running it alone: the script camera and polygon and the
  // immediate hooks' state as at program start, the pipeline installed
  // afresh (flags, pools, depth buffer) with the whole screen as its clip
  // box, the farthest depth's bucket shift and the field of view set again
  // (the install keeps the shift an input's far depth left), nothing
  // staged, and the memory the addresses point into cleared.
  qx_render_script = qx_trenderscript{};
  qx_render_immediate = qx_trenderimmediate{};
  std::memset(materials, 0, sizeof materials);
  qx_eng3d_install(0, 0);
  qx_eng3d_setclipping(0, qx_screen_getsizex() - 1, 0, qx_screen_getsizey() - 1, 32767);
  qx_eng3d_setfov(2048);
  qx_eng3d_resetrenderface();
  std::memset(A.block, 0, kblock);
  reader r{{data, size, 0}};
  for (int32_t n = 0; r.more() && n < 2000; ++n) step(r);
  while (qx_eng3d_state.framedepth > 0) qx_eng3d_end3d();
  for (qx_tzlist*& l : A.lists) {
    if (l) qx_eng3d_freezlist(l);
    l = nullptr;
  }
  qx_render_setmateriallist(0, nullptr);
  qx_eng3d_uninstall();
  return 0;
}
