// Scene animation: track timing and interpolation against a Python model with
// explicit unsigned 32-bit products, the camera matrix from interpolated
// angles, blends at weights 0 and 1, and the track edits' limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_test_scn3dframe.h"
#include "qx_test_python.h"
#include "qx_test_scene.h"
#include "qx_test_scn3d.h"

namespace {

// The Python model of the timing and interpolation rules, in float32.
constexpr char kmodel[] = R"PY(
import sys, math
import numpy as np
f32 = np.float32
def table(fn, i):
    return f32(round(fn(2 * math.pi * (i & 0x1FFF) / 8192) * 1e6) / 1e6)
def c(i): return table(math.cos, i)
def s(i): return table(math.sin, i)
def lerp(a, b, t): return f32(f32(a) + f32(f32(f32(b) - f32(a)) * f32(t)))
def frac(t): return f32(((t >> 8) & 255) / 256.0)
def camrows(ax, ay, az):
    cx, sx, cy, sy, cz, sz = c(ax), s(ax), c(ay), s(ay), c(az), s(az)
    return [-cy * cz, sz, -sy * cz,
            sx * sy + sz * cy * cx, cx * cz, sz * sy * cx - sx * cy,
            cx * sy - cy * sz * sx, -cz * sx, -cy * cx - sz * sy * sx]
out = []
for line in sys.stdin:
    w = line.split()
    kind, counter, speed, n = w[0], int(w[1]), int(w[2]), int(w[3])
    keys = [[float(v) for v in w[4 + 8 * k: 12 + 8 * k]] for k in range(n)]
    t = (counter & 0xFFFFFFFF) * (speed & 0xFFFFFFFF) & 0xFFFFFFFF
    f = frac(t)
    if kind == 'morph':
        i = 0 if n == 1 else ((t >> 16) % (n - 1))
        j = 0 if n == 1 else i + 1
    else:
        i = (t >> 16) % n
        j = i + 1 if i + 1 < n else 0
    a, b = keys[i], keys[j]
    vals = [lerp(a[k], b[k], f) for k in range(3)]
    if kind == 'camera':
        ang = []
        for k in (4, 5, 6):
            p, q = int(a[k]) & 0x1FFF, int(b[k]) & 0x1FFF
            if abs(p - q) > 4096:
                if p < q: p += 8192
                else: q += 8192
            ang.append(int(lerp(p, q, f)))
        vals += camrows(*ang)
    elif kind == 'quatern':
        vals += [lerp(a[k], b[k], f) for k in (4, 5, 6, 7)]
    out.append(' '.join('%.9g' % v for v in vals))
print('\n'.join(out))
)PY";

// Reading stops at the first word that is not a number, so a damaged line yields fewer values.
std::vector<float> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<float> v;
  float x;
  while (in >> x) v.push_back(x);
  return v;
}

// Each key has its own position, and y is not linear in k, so taking the wrong pair of neighbours
// changes the result. Key 1 is at (11, -2, -7.5) with the rotation (0.1, 0.3, 0.3, 0.8). The
// rotations are not of unit length.
qx_tquatern key(int32_t k) {
  const float f = static_cast<float>(k);
  return {10.0f * f + 1.0f, f * f - 3.0f, -7.5f * f, 0.0f, 0.1f * f, 0.5f - 0.2f * f, 0.3f, 0.9f - 0.1f * f};
}

// The camera keys of the cases: angles close to both ends of the turn.
qx_tquatern camerakey(int32_t k) {
  // Going from 8000 to 100 the short way is 292 units forward across the end of the turn, not 7900
  // back; y makes the same crossing in reverse.
  const float angles[][3] = {{8000, 100, 30}, {100, 8000, 4000}, {2000, 7000, 8191}, {4096, 0, 12}};
  const float f = static_cast<float>(k);
  // A camera key stores its three angles as floats in the places where an object key has the first
  // three parts of its rotation.
  return {f * 3.0f, -f, 2.0f + f, 0.0f, angles[k % 4][0], angles[k % 4][1], angles[k % 4][2], 0.0f};
}

// The helpers work on whatever scene the fixture's pointer names at the moment. The timing test
// relies on this when it swaps in a fresh scene for each case.
class qx_scn3danim : public qx_test_scn3dframe {
 protected:
  // One object of two points at the origin's neighbourhood.
  qx_tobj3d* object() {
    if (scene->objectcount == 0) qx_test_addobject(scene, "o", {1, 2, 3, -1, 0, 4}, {});
    return scene->objects[0];
  }
  void morphtargets(int32_t n) {
    qx_tobj3d* o = object();
    for (int32_t t = 0; t < n; ++t) {
      qx_obj3d_insertmorphanim(o, t);
      for (int32_t p = 0; p < 2; ++p) {
        // Point 0 of target t takes key t, the same keys the model is given, so it can be compared
        // with the model directly. Point 1 runs two keys ahead, so mixing up the points would
        // show.
        const qx_tquatern k = key(t + 2 * p);
        qx_obj3d_setindexedmorphanim(o, t, p, k.px, k.py, k.pz);
      }
    }
  }
};

}  // namespace

TEST_F(qx_scn3danim, tracks_follow_the_timing_rule_with_unsigned_products) {
  struct tcase {
    const char* kind;
    int32_t counter, speed, n;
  };
  // The product's top 16 bits choose the key and the next 8 the fraction. Counter 257 at speed 256
  // is 65792: key 1 and 1/256 of the way to key 2. Counter 3 at 0x8080 is 98688: key 1 of 2, so
  // the next key is 0 again, at 129/256. Morph tracks do not close into a loop and take the key
  // modulo n - 1. The negative values test the unsigned wrap.
  const tcase cases[] = {
      {"quatern", 0, 12345, 3},      {"quatern", 65536, 65536, 5},  {"quatern", 7, 65536, 4},
      {"quatern", 257, 256, 3},      {"quatern", 3, 0x9000, 2},     {"quatern", -1, 300, 7},
      {"quatern", 100000, 70000, 3}, {"quatern", 12, 99999, 1},     {"quatern", -5, -77777, 6},
      {"morph", 0, 4000, 4},         {"morph", 5, 65536, 2},        {"morph", 1234, 30000, 5},
      {"morph", 77, 9999, 1},        {"morph", -3, 0x12345, 3},     {"morph", 65536, 65536, 3},
      {"camera", 0, 20000, 4},       {"camera", 3, 0x8080, 2},      {"camera", 70001, 333, 3},
      {"camera", -9, 65536, 4},      {"camera", 5, 40000, 1},
  };
  std::string input;
  for (const tcase& c : cases) {
    input += std::string(c.kind) + " " + std::to_string(c.counter) + " " + std::to_string(c.speed) + " " +
             std::to_string(c.n);
    for (int32_t k = 0; k < c.n; ++k) {
      const qx_tquatern q = std::string(c.kind) == "camera" ? camerakey(k) : key(k);
      // The key is read as eight floats in a row from px on, which needs the record to hold just
      // these, in this order and without gaps.
      const float* f = &q.px;
      for (int32_t w = 0; w < 8; ++w) {
        char text[32];
        // Nine significant digits carry a 32-bit float through text without loss.
        std::snprintf(text, sizeof text, " %.9g", f[w]);
        input += text;
      }
    }
    input += "\n";
  }
  bool ok = false;
  // One Python run answers all the cases, one output line per case in input order. The loop below
  // walks the same table, so lines and cases stay in step.
  const std::string out = qx_test_python(kmodel, input, &ok);
  ASSERT_TRUE(ok) << out;
  std::istringstream lines(out);
  for (const tcase& c : cases) {
    std::string line;
    std::getline(lines, line);
    const std::vector<float> want = numbers(line);
    qx_test_scn3d fresh;
    // Each case gets an empty scene, since keys left by an earlier case would change the track
    // length. The swap puts it where object() and morphtargets() look.
    std::swap(scene, fresh.scene);
    const std::string kind = c.kind;
    std::vector<float> got;
    qx_scn3d_setcount(scene, c.counter);
    if (kind == "camera") {
      for (int32_t k = 0; k < c.n; ++k) {
        const qx_tquatern q = camerakey(k);
        qx_scn3d_insertcameraanimarray(scene, k, 1, &q);
      }
      qx_scn3d_setcameraspeed(scene, c.speed);
      qx_scn3d_updatematrix(scene);
      got = {scene->camerax, scene->cameray, scene->cameraz};
      got.insert(got.end(), scene->matrix1.m, scene->matrix1.m + 9);
    } else if (kind == "quatern") {
      qx_tobj3d* o = object();
      for (int32_t k = 0; k < c.n; ++k) {
        qx_tquatern q = key(k);
        qx_array_insertarray(&o->keycount, qx_obj3d_cells(&o->keys), sizeof(qx_tquatern), k, 1, &q, "test", 0);
      }
      qx_scn3d_setquaternspeed(scene, c.speed);
      qx_scn3d_updatematrix(scene);
      // The model gives the blended rotation but no matrix. It is turned into one by the engine's
      // conversion and compared with the object's local matrix; the four model values placed in
      // got only make the lists equally long.
      qx_tquatern k{0, 0, 0, 0, want[3], want[4], want[5], want[6]};
      qx_tmatrix r;
      qx_eng3d_quaterntomatrix(&k, &r);
      got = {o->x, o->y, o->z, want[3], want[4], want[5], want[6]};
      for (int32_t m = 0; m < 9; ++m) EXPECT_NEAR(o->localmatrix.m[m], r.m[m], 1e-5) << line;
    } else {
      morphtargets(c.n);
      qx_tobj3d* o = object();
      qx_scn3d_setmorphspeed(scene, c.speed);
      qx_scn3d_transform3d(scene);
      got = {o->points[0], o->points[1], o->points[2]};
    }
    // The scenes are swapped back before the size check, because a failed ASSERT leaves the test
    // at once and each owner must by then hold its own scene.
    std::swap(scene, fresh.scene);
    ASSERT_EQ(got.size(), want.size()) << c.kind << " " << c.counter << " " << line;
    // The tolerance grows with the value: 2e-5 at 0, about 1.2e-3 at 61.
    for (size_t k = 0; k < got.size(); ++k)
      EXPECT_NEAR(got[k], want[k], 2e-5f * (1.0f + std::fabs(want[k]))) << c.kind << " counter " << c.counter
                                                                         << " speed " << c.speed << " value " << k;
  }
}

TEST_F(qx_scn3danim, edge_cases) {
  const qx_test_scn3dcase rows[] = {
      {"camera angles take the short way and keep it",
       [] {
         qx_test_scn3d t;
         qx_scn3d_insertcameraanimangle(t.scene, 0, 0, 0, 0, 8000, 100, 5);
         qx_scn3d_insertcameraanimangle(t.scene, 1, 0, 0, 0, 100, 8000, 5);
         qx_scn3d_setcameraspeed(t.scene, 32768);  // halfway between the keys
         // The update changes the stored keys. In x, 8000 and 100 lie 7900 apart, more than half a
         // turn, so the smaller gains 8192 and becomes 8292. In y the first key is the smaller,
         // and its 100 becomes 8292.
         qx_scn3d_updatematrix(t.scene);
         float x, y, z;
         int32_t a[4];
         qx_scn3d_getcameraanimangle(t.scene, 0, &x, &y, &z, &a[0], &a[1], &a[2]);
         // This overwrites a[1] and a[2] with the second key's angles, so the last number returned
         // is that key's y angle.
         qx_scn3d_getcameraanimangle(t.scene, 1, &x, &y, &z, &a[3], &a[1], &a[2]);
         qx_scn3d_getcameraanimangle(t.scene, 1, &x, &y, &z, &a[3], &a[1], &a[2]);
         int32_t b[3];
         qx_scn3d_getcameraanimangle(t.scene, 0, &x, &y, &z, &b[0], &b[1], &b[2]);
         return std::to_string(b[0]) + " " + std::to_string(b[1]) + " " + std::to_string(a[3]) + " " +
                std::to_string(a[1]);
       },
       "8000 8292 8292 8000"},
      {"a key index past the track reads six zeros",
       [] {
         qx_test_scn3d t;
         qx_scn3d_insertcameraanimangle(t.scene, 0, 1, 2, 3, 4, 5, 6);
         // The values start at 9 so that a call which left them alone would not pass for one that
         // writes zeros.
         float x = 9, y = 9, z = 9;
         int32_t a = 9, b = 9, c = 9;
         qx_scn3d_getcameraanimangle(t.scene, 1, &x, &y, &z, &a, &b, &c);
         return std::to_string(x + y + z) + " " + std::to_string(a + b + c);
       },
       "0.000000 0"},
      {"an angle key appends at the count and not past it; the length is not recomputed",
       [] {
         qx_test_scn3d t;
         qx_scn3d_insertcameraanimangle(t.scene, 0, 0, 0, 0, 1, 2, 3);
         qx_scn3d_insertcameraanimangle(t.scene, 1, 7, 0, 0, 1, 2, 3);
         // Position 1 equalled the count and so appended; position 3 with two keys would leave a
         // gap and is refused.
         qx_scn3d_insertcameraanimangle(t.scene, 3, 8, 0, 0, 1, 2, 3);
         return std::to_string(qx_scn3d_getnbcameraanim(t.scene)) + " " +
                std::to_string(t.scene->camerakeys[1].px) + " " + std::to_string(qx_scn3d_getnbmaxanim(t.scene));
       },
       "2 7.000000 0"},
      {"camera keys from position 0 cannot be deleted; from 1 they can",
       [] {
         qx_test_scn3d t;
         for (int32_t k = 0; k < 4; ++k) qx_scn3d_insertcameraanimangle(t.scene, k, float(k), 0, 0, 0, 0, 0);
         qx_scn3d_deletecameraanim(t.scene, 0, 2);
         const int32_t after0 = qx_scn3d_getnbcameraanim(t.scene);
         // Keys 1 and 2 go, and the old key 3 closes up to position 1, hence px 3. Unlike the
         // insertion of an angle key, the deletion recomputes the length, here to 2.
         qx_scn3d_deletecameraanim(t.scene, 1, 2);
         qx_scn3d_deletecameraanim(t.scene, 1, 5);  // past the end: nothing
         return std::to_string(after0) + " " + std::to_string(qx_scn3d_getnbcameraanim(t.scene)) + " " +
                std::to_string(t.scene->camerakeys[1].px) + " " + std::to_string(qx_scn3d_getnbmaxanim(t.scene));
       },
       "4 2 3.000000 2"},
      {"deleteanim from 0 drops the first keys of every track",
       [] {
         qx_test_scn3d t;
         qx_tobj3d* o = qx_test_addobject(t.scene, "o", {0, 0, 0}, {});
         for (int32_t k = 0; k < 3; ++k) {
           qx_tquatern q = key(k);
           qx_obj3d_insertquaternanim(o, k, &q);
           qx_obj3d_insertmorphanim(o, k);
           qx_scn3d_insertcameraanimangle(t.scene, k, float(k), 0, 0, 0, 0, 0);
         }
         // Unlike the camera's own deletion, this one accepts position 0. Each track keeps only
         // its key 2: px is 2 for the camera and 10 x 2 + 1 = 21 for the object. The result starts
         // with the three track lengths written together.
         qx_scn3d_deleteanim(t.scene, 0, 2);
         return std::to_string(o->keycount) + std::to_string(o->morphcount) +
                std::to_string(t.scene->camerakeycount) + " " + std::to_string(t.scene->camerakeys[0].px) + " " +
                std::to_string(o->keys[0].px) + " " + std::to_string(qx_scn3d_getnbmaxanim(t.scene));
       },
       "111 2.000000 21.000000 1"},
      {"freeing the camera track keeps the length until another edit",
       [] {
         qx_test_scn3d t;
         const qx_tquatern keys[3] = {camerakey(0), camerakey(1), camerakey(2)};
         qx_scn3d_insertcameraanimarray(t.scene, 0, 3, keys);
         qx_scn3d_freecameraanim(t.scene);
         const int32_t kept = qx_scn3d_getnbmaxanim(t.scene);
         // Inserting an array recomputes the length, so the 3 left over from the freed track drops
         // to 1.
         qx_scn3d_insertcameraanimarray(t.scene, 0, 1, keys);
         return std::to_string(kept) + " " + std::to_string(qx_scn3d_getnbmaxanim(t.scene));
       },
       "3 1"},
      {"a track copied into itself takes the keys as they stood",
       [] {
         qx_test_scn3d t;
         const qx_tquatern keys[2] = {camerakey(0), camerakey(1)};
         qx_scn3d_insertcameraanimarray(t.scene, 0, 2, keys);
         // The track holds px 0 and 3. Inserting both at position 1 gives 0, 0, 3, 3. If the
         // source were read after the gap was opened, moved keys would be copied instead.
         qx_scn3d_insertcameraanim(t.scene, 1, t.scene);
         qx_scn3d_insertcameraanim(t.scene, 9, t.scene);  // past the end: nothing
         std::string r;
         for (int32_t k = 0; k < t.scene->camerakeycount; ++k) r += std::to_string(int(t.scene->camerakeys[k].px));
         return r;
       },
       "0033"},
  };
  for (const qx_test_scn3dcase& row : rows) EXPECT_EQ(row.run(), row.expected) << row.name;
}

TEST_F(qx_scn3danim, insertanim_reports_in_red_and_stops_on_its_two_errors) {
  qx_test_scn3d src;
  qx_tobj3d* a = qx_test_addobject(src.scene, "Door", {0, 0, 0}, {});
  for (int32_t k = 0; k < 3; ++k) {
    qx_tquatern q = key(k);
    qx_obj3d_insertquaternanim(a, k, &q);
  }
  // One camera key against the door's three keys is the mismatch reported first. The error comes
  // before anything is copied, so the target door still has no keys.
  qx_scn3d_insertcameraanimangle(src.scene, 0, 0, 0, 0, 0, 0, 0);
  qx_test_addobject(scene, "door", {0, 0, 0}, {});
  qx_test_addobject(scene, "wall", {0, 0, 0}, {});
  EXPECT_EQ(redlines([&] { qx_scn3d_insertanim(scene, 0, src.scene); }),
            std::vector<std::string>{"qx_scn3d_insertanim() error, camera animation differ nbmaxanim!"});
  EXPECT_EQ(scene->objects[0]->keycount, 0);
  qx_test_scn3d empty;
  EXPECT_EQ(redlines([&] { qx_scn3d_insertanim(scene, 0, empty.scene); }),
            std::vector<std::string>{"qx_scn3d_insertanim() error, no animation found!"});
  // Without the camera track the first error no longer applies, and the copy can reach the
  // warnings.
  qx_scn3d_freecameraanim(src.scene);
  // Names match without regard to case, so the target's door now has two sources, one of them
  // without keys. That gives the first two messages; nothing in the source matches wall, which
  // gives the third.
  qx_test_addobject(src.scene, "DOOR", {0, 0, 0}, {});
  const std::vector<std::string> want = {
      "qx_scn3d_insertanim() error, object have no animation!",
      "qx_scn3d_insertanim() warning, multiple object animation found:",
      "door",
      "qx_scn3d_insertanim() warning, animation object not found:",
      "wall",
      "qx_scn3d_insertanim() warning, object animation missing.",
  };
  // Warnings do not stop the copy: the door still receives the three keys, and the target's length
  // follows.
  EXPECT_EQ(redlines([&] { qx_scn3d_insertanim(scene, 0, src.scene); }), want);
  EXPECT_EQ(scene->objects[0]->keycount, 3);
  EXPECT_EQ(qx_scn3d_getnbmaxanim(scene), 3);
}

// The poses of every object after one step: matrix, camera-space position,
// points in camera space and on the screen, flags; then the camera matrix.
static std::vector<float> poses(qx_tscn3d* s) {
  std::vector<float> r;
  for (int32_t k = 0; k < s->objectcount; ++k) {
    const qx_tobj3d* o = s->objects[k];
    r.insert(r.end(), o->matrix.m, o->matrix.m + 9);
    r.insert(r.end(), o->posdst, o->posdst + 3);
    r.insert(r.end(), o->transformed, o->transformed + 3 * o->pointcount);
    r.insert(r.end(), o->projected, o->projected + 3 * o->pointcount);
    // The flags join the list as a float, which holds whole numbers exactly only up to 2^24.
    r.push_back(static_cast<float>(o->flags));
  }
  r.insert(r.end(), s->matrix1.m, s->matrix1.m + 9);
  return r;
}

// Weight 1 runs the blend formula a + 1 x (b - a): equal within rounding.
static void expectclose(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
  // A failed size check returns from this helper only; the calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-4f * (1 + std::fabs(want[k]))) << what;
}

TEST_F(qx_scn3danim, blends_at_the_ends_give_the_plain_poses) {
  qx_tobj3d* o = qx_test_addobject(scene, "o", {1, 2, 3, -1, 0, 4, 0, 1, 0}, {}, 0, 0, 50);
  o->radius = 5;
  for (int32_t k = 0; k < 4; ++k) {
    qx_tquatern q = key(k);
    // The added 60 keeps the object in front of the camera, since the keys' own z falls to -22.5.
    // With angles at or near half a turn, where the cosine is -1, the camera matrix is close to
    // the identity and looks along +z.
    q.pz += 60;
    qx_array_insertarray(&o->keycount, qx_obj3d_cells(&o->keys), sizeof(qx_tquatern), k, 1, &q, "test", 0);
    qx_scn3d_insertcameraanimangle(scene, k, 0, 0, float(k), 4096 + 10 * k, 0, 4096);
  }
  qx_scn3d_setquaternspeed(scene, 20000);
  qx_scn3d_setcameraspeed(scene, 30000);
  // At count 5 the object is past key 1 (5 x 20000 = 100000) and the camera past key 2 (150000).
  // At 99 they stand at keys 2 and 1, so the two moments share no pose.
  qx_scn3d_setcount(scene, 5);
  // This pass also leaves the camera-space points of count 5, which the blend with flags 7 below
  // starts from.
  qx_scn3d_transform2d(scene);
  const std::vector<float> plain = poses(scene);
  EXPECT_TRUE(o->flags & QX_OBJ3D_INVIEW);
  // Bit 1 blends the camera, 2 the object's key track and 4 the points. At weight 0 the formula a
  // + 0 x (b - a) returns a itself, so equality can be exact.
  for (int32_t flags : {0, 1, 2, 7}) {
    qx_scn3d_blend2d(scene, 5, 0.0f, flags);
    EXPECT_EQ(poses(scene), plain) << "weight 0 at the same moment, flags " << flags;
  }
  qx_scn3d_blend2d(scene, 99, 0.37f, 0);
  EXPECT_EQ(poses(scene), plain) << "flags 0 ignore the weight";
  qx_scn3d_blend2d(scene, 99, 1.0f, 3);
  expectclose(poses(scene), plain, "weight 1 is the scene's own moment");
  // Weight 0 poses the other moment; its camera and key track alone.
  qx_scn3d_setcount(scene, 99);
  qx_scn3d_transform2d(scene);
  const std::vector<float> other = poses(scene);
  qx_scn3d_setcount(scene, 5);
  qx_scn3d_blend2d(scene, 99, 0.0f, 3);
  EXPECT_EQ(poses(scene), other);

  // blend3d: rotation matrices mixed entry by entry; weight 1 the counter's.
  qx_scn3d_transform3d(scene);
  const qx_tmatrix at5 = o->matrix;
  qx_scn3d_setcount(scene, 40);
  qx_scn3d_transform3d(scene);
  const qx_tmatrix at40 = o->matrix;
  qx_scn3d_setcount(scene, 5);
  // The weight runs from the moment given in the call toward the scene's own count: 1 gives the
  // matrix of count 5, and 0.25 lies a quarter of the way from 40 to 5. The mixed entries are
  // compared as they are, with no renormalising.
  qx_scn3d_blend3d(scene, 40, 1.0f, 2);
  for (int32_t m = 0; m < 9; ++m) EXPECT_NEAR(o->matrix.m[m], at5.m[m], 1e-6);
  qx_scn3d_blend3d(scene, 40, 0.25f, 2);
  for (int32_t m = 0; m < 9; ++m) EXPECT_NEAR(o->matrix.m[m], at40.m[m] + 0.25f * (at5.m[m] - at40.m[m]), 1e-6);
  // Points blended from the previous frame's camera-space points.
  qx_scn3d_transform3d(scene);
  std::vector<float> before(o->transformed, o->transformed + 9);
  qx_scn3d_setcount(scene, 40);
  qx_scn3d_transform3d(scene);
  std::vector<float> target(o->transformed, o->transformed + 9);
  qx_scn3d_transform3d(scene);
  qx_scn3d_setcount(scene, 5);
  // Every transform overwrites the camera-space points, so the pose of count 5 has to be made
  // again right before the blend to serve as the previous frame.
  qx_scn3d_transform3d(scene);
  qx_scn3d_setcount(scene, 40);
  // The scene's count and the other moment are both 40, so the pose is the same at either end and
  // only the points are mixed: half the way from count 5 to count 40.
  qx_scn3d_blend3d(scene, 40, 0.5f, 4);
  for (int32_t m = 0; m < 9; ++m) EXPECT_NEAR(o->transformed[m], before[m] + 0.5f * (target[m] - before[m]), 1e-4);
}

TEST_F(qx_scn3danim, the_scene_matrix_at_identity_changes_no_pose) {
  qx_tobj3d* o = qx_test_addobject(scene, "o", {1, 2, 3, -1, 0, 4}, {}, 3, 4, 80);
  o->radius = 4;
  qx_tquatern q = key(1);
  qx_obj3d_insertquaternanim(o, 0, &q);
  qx_scn3d_setcamera(scene, 1, 2, 3, 100, 200, 300);
  qx_scn3d_transform2d(scene);
  const std::vector<float> clear = poses(scene);
  // The first pass ran without the flag, this one with it. Multiplying by exact ones and zeros
  // causes no rounding, so the poses, the camera matrix included, must be equal and not just
  // close.
  scene->matrix2 = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  scene->flags |= QX_SCN3D_MATRIX2;
  qx_scn3d_transform2d(scene);
  EXPECT_EQ(poses(scene), clear);
}
