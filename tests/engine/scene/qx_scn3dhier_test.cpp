// The scene hierarchy: links, unlinks, deletions and copies with every index
// renumbered, the queries at their edges, the object sort against a Python
// model of its comparator, key tracks made absolute against Eigen, the face
// material cleanup, the object octrees (the accelerated build against the
// plain callback), and random edit sequences that must keep the hierarchy's
// invariants and report where every object went.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qx_array.h"
#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_mem.h"
#include "qx_obj3d.h"
#include "qx_octree.h"
#include "qx_scn3d.h"
#include "qx_test_files.h"
#include "qx_test_python.h"
#include "qx_test_scn3d.h"

namespace {

// Each index: name, parent and children; then the root list.
std::string hiersummary(qx_tscn3d* s) {
  std::string text;
  for (int32_t k = 0; k < qx_scn3d_getnbobj3d(s); ++k) {
    const qx_tobj3d* o = s->objects[k];
    text += std::to_string(k) + ":" + o->name + "^" + std::to_string(o->parent) + "[";
    for (int32_t c = 0; c < o->childcount; ++c) text += (c ? "," : "") + std::to_string(o->children[c]);
    text += "] ";
  }
  text += "roots";
  for (int32_t k = 0; k < s->rootcount; ++k) text += " " + std::to_string(s->roots[k]);
  return text;
}

// A (root) holds B and D, B holds C and F, E is a root:
// 0:A 1:B 2:C 3:D 4:E 5:F.
qx_tscn3d* hierfamily() {
  qx_tscn3d* s = qx_scn3d_new();
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) qx_test_scn3dobject(s, name);
  qx_scn3d_linkobj3d(s, 1, 0);
  qx_scn3d_linkobj3d(s, 2, 1);
  qx_scn3d_linkobj3d(s, 3, 0);
  qx_scn3d_linkobj3d(s, 5, 1);
  return s;
}

constexpr char kFamily[] = "0:A^-1[1,3] 1:B^0[2,5] 2:C^1[] 3:D^0[] 4:E^-1[] 5:F^1[] roots 0 4";

TEST(qx_scn3dhier, edits_and_queries_at_their_edges) {
  struct editcase {
    const char* name;
    std::function<std::string(qx_tscn3d*)> edit;  // what it answers, besides the hierarchy
    const char* expected;
  };
  const editcase cases[] = {
      {"linking to its own descendant changes nothing", [](qx_tscn3d* s) { qx_scn3d_linkobj3d(s, 0, 2); return ""; },
       kFamily},
      {"a root linked to -1 stays where it is", [](qx_tscn3d* s) { qx_scn3d_linkobj3d(s, 0, -1); return ""; },
       kFamily},
      {"linking to the current parent moves it last",
       [](qx_tscn3d* s) { qx_scn3d_linkobj3d(s, 1, 0); return ""; },
       "0:A^-1[3,1] 1:B^0[2,5] 2:C^1[] 3:D^0[] 4:E^-1[] 5:F^1[] roots 0 4"},
      {"out of range links are refused",
       [](qx_tscn3d* s) {
         qx_scn3d_linkobj3d(s, 6, 0), qx_scn3d_linkobj3d(s, 2, -2), qx_scn3d_linkobj3d(s, 2, 6);
         qx_scn3d_linkobj3d(s, 2, 2), qx_scn3d_linkobj3d(s, -1, 0);
         return "";
       },
       kFamily},
      {"unlinking a root missing from the root list adds it",
       [](qx_tscn3d* s) {
         s->rootcount = 1;
         qx_scn3d_unlinkobj3d(s, 4);
         return "";
       },
       kFamily},
      {"a deleted object's children go to its parent, the last first",
       [](qx_tscn3d* s) { qx_scn3d_deleteobj3d(s, 1); return ""; },
       "0:A^-1[2,4,1] 1:C^0[] 2:D^0[] 3:E^-1[] 4:F^0[] roots 0 3"},
      {"a deleted root's children become roots, appended",
       [](qx_tscn3d* s) { qx_scn3d_deleteobj3d(s, 0); return ""; },
       "0:B^-1[1,4] 1:C^0[] 2:D^-1[] 3:E^-1[] 4:F^0[] roots 3 2 0"},
      {"bad deletions change nothing",
       [](qx_tscn3d* s) { qx_scn3d_deleteobj3d(s, -1), qx_scn3d_deleteobj3d(s, 6); return ""; }, kFamily},
      {"a copy of a child is its parent's last child",
       [](qx_tscn3d* s) { qx_scn3d_copyobj3d(s, 2); return ""; },
       "0:A^-1[1,3] 1:B^0[2,5,6] 2:C^1[] 3:D^0[] 4:E^-1[] 5:F^1[] 6:C^1[] roots 0 4"},
      {"a copy of a root is the last root; a negative index copies nothing",
       [](qx_tscn3d* s) { qx_scn3d_copyobj3d(s, 4), qx_scn3d_copyobj3d(s, -1); return ""; },
       "0:A^-1[1,3] 1:B^0[2,5] 2:C^1[] 3:D^0[] 4:E^-1[] 5:F^1[] 6:E^-1[] roots 0 4 6"},
      {"object 0 and a foreign address both have index 0",
       [](qx_tscn3d* s) {
         qx_tobj3d other{};
         return std::to_string(qx_scn3d_getobj3dindex(s, s->objects[0])) + " " +
                std::to_string(qx_scn3d_getobj3dindex(s, &other)) + " " +
                std::to_string(qx_scn3d_getobj3dindex(s, s->objects[5]));
       },
       "0 0 5"},
      {"children past the end answer 0, bad indices -1",
       [](qx_tscn3d* s) {
         std::string r;
         for (auto [i, k] : {std::pair{-1, 1}, {-1, 2}, {-1, -1}, {-2, 0}, {1, 1}, {1, 2}, {6, 0}})
           r += std::to_string(qx_scn3d_getobj3dchild(s, i, k)) + " ";
         return r + std::to_string(qx_scn3d_getobj3dnbchild(s, -1)) + " " +
                std::to_string(qx_scn3d_getobj3dnbchild(s, -2)) + " " +
                std::to_string(qx_scn3d_getobj3dparent(s, 6)) + " " +
                std::to_string(qx_scn3d_getindexedparentobj3d(s, 5));
       },
       "4 0 -1 -1 5 0 -1 2 0 -1 0"},
      {"ancestry: not of itself, of a grandchild, not the other way",
       [](qx_tscn3d* s) {
         return std::to_string(qx_scn3d_isparentobj3d(s, 0, 0)) + std::to_string(qx_scn3d_isparentobj3d(s, 2, 0)) +
                std::to_string(qx_scn3d_isparentobj3d(s, 0, 2)) + std::to_string(qx_scn3d_isparentobj3d(s, 2, 9));
       },
       "0100"},
      {"names are found ignoring case",
       [](qx_tscn3d* s) {
         return std::to_string(qx_scn3d_getobj3dindex(s, qx_scn3d_getnamedobj3d(s, "f"))) +
                (qx_scn3d_getnamedobj3d(s, "G") ? " G" : " none");
       },
       "5 none"},
  };
  for (const editcase& c : cases) {
    qx_tscn3d* s = hierfamily();
    const std::string answer = c.edit(s);
    const std::string got = answer.empty() ? hiersummary(s) : answer;
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_EQ(qx_test_scn3dhierarchy(s), "") << c.name;
    qx_scn3d_free(s);
  }
  // A null scene does nothing and answers the documented values.
  EXPECT_EQ(qx_scn3d_getobj3dparent(nullptr, 0), -1);
  EXPECT_EQ(qx_scn3d_getobj3dchild(nullptr, -1, 0), -1);
  EXPECT_EQ(qx_scn3d_getobj3dnbchild(nullptr, -1), 0);
  qx_scn3d_linkobj3d(nullptr, 0, 1);
  qx_scn3d_deleteobj3d(nullptr, 0);
  qx_scn3d_copyobj3d(nullptr, 0);
}

// The wrappers of a scene's objects are released before objects move: a
// wrapper would keep an index's address.
TEST(qx_scn3dhier, moving_objects_releases_every_wrapper_once) {
  static std::vector<void*> released;
  released.clear();
  qx_tscn3d* s = hierfamily();
  static int32_t owners[6];
  for (int32_t k = 0; k < 6; ++k) qx_obj3d_setparentclass(s->objects[k], &owners[k], [](void* o) { released.push_back(o); });
  qx_scn3d_copyobj3d(s, 2);
  EXPECT_EQ(released.size(), 6u);  // the copy took none of C's wrapper
  for (int32_t k = 0; k < 7; ++k) EXPECT_EQ(qx_obj3d_getparentclass(s->objects[k]), nullptr);
  qx_scn3d_free(s);
  EXPECT_EQ(released.size(), 6u);
}

// The Python model's permutation of every table (tables apart by "---").
std::vector<std::vector<int32_t>> hiersortmodel(const std::string& tables) {
  const std::string script = "import sys\nsys.path.insert(0, '" + qx_test_sourcepath("support") +
                             "')\nimport qx_scn3d_sort\nqx_scn3d_sort.main()\n";
  bool ok = false;
  const std::string out = qx_test_python(script, tables, &ok);
  EXPECT_TRUE(ok) << out;
  std::vector<std::vector<int32_t>> moved(1);
  size_t at = 0;
  while (at < out.size()) {
    if (out[at] == '\n') {
      moved.emplace_back();
      ++at;
      continue;
    }
    if (out[at] == ' ') {
      ++at;
      continue;
    }
    size_t used = 0;
    moved.back().push_back(std::stoi(out.substr(at), &used));
    at += used;
  }
  if (moved.back().empty()) moved.pop_back();
  return moved;
}

TEST(qx_scn3dhier, sort_follows_the_exchange_sort_of_its_comparator) {
  std::mt19937 rng(7);
  // Two hand-made tables first: materials 1 and 2 in channel 0 (the one
  // with 2 goes first), and a pair already ordered by channel 0 whose
  // channel 1 asks for the swap all the same.
  struct lastface {
    int32_t channels, material[4], shader[4];
  };
  std::vector<std::vector<lastface>> tables = {
      {{1, {1, 0, 0, 0}, {0, 0, 0, 0}}, {1, {2, 0, 0, 0}, {0, 0, 0, 0}}},
      {{2, {2, 0, 0, 0}, {5, 5, 0, 0}}, {2, {1, 5, 0, 0}, {5, 5, 0, 0}}},
  };
  for (int32_t t = 0; t < 40; ++t) {
    std::vector<lastface> table(2 + rng() % 12);
    for (lastface& f : table) {
      f.channels = static_cast<int32_t>(rng() % 4);  // 0: the object has no face
      for (int32_t c = 0; c < 4; ++c)
        f.material[c] = static_cast<int32_t>(rng() % 4) - 1, f.shader[c] = static_cast<int32_t>(rng() % 3) + 10;
    }
    tables.push_back(table);
  }
  std::vector<std::string> texts;
  std::vector<std::vector<int32_t>> moves;
  std::string all;
  for (size_t t = 0; t < tables.size(); ++t) {
    qx_tscn3d* s = qx_scn3d_new();
    std::string text;
    for (size_t k = 0; k < tables[t].size(); ++k) {
      const lastface& f = tables[t][k];
      const int32_t o = qx_test_scn3dobject(s, ("o" + std::to_string(k)).c_str());
      if (f.channels == 0) {
        text += "none\n";
        continue;
      }
      // An earlier face that must not count (the faces' own sort keeps it
      // first), then the last face.
      qx_test_scn3dface(s, o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {-5, 0, 255, 4});
      qx_test_scn3dface(s, o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
      qx_tobj3dface& last = s->objects[o]->faces[1];
      last.channelcount = static_cast<uint16_t>(f.channels);
      text += std::to_string(f.channels);
      for (int32_t c = 0; c < 4; ++c) last.material[c] = f.material[c], text += " " + std::to_string(f.material[c]);
      for (int32_t c = 0; c < 4; ++c)
        last.shader[c] = static_cast<uint8_t>(f.shader[c]), text += " " + std::to_string(f.shader[c]);
      text += "\n";
    }
    // A chain over the objects, so the renumbering shows too.
    for (int32_t k = 1; k < qx_scn3d_getnbobj3d(s); k += 2) qx_scn3d_linkobj3d(s, k, k - 1);
    std::vector<int32_t> parentname(tables[t].size());
    for (size_t k = 0; k < tables[t].size(); ++k) parentname[k] = s->objects[k]->parent;
    std::vector<int32_t> moved(tables[t].size(), -7);
    qx_scn3d_sortobj3dmap(s, moved.data());
    EXPECT_EQ(qx_test_scn3dhierarchy(s), "") << "table " << t;
    for (size_t k = 0; k < tables[t].size(); ++k) {
      EXPECT_EQ(std::string(s->objects[moved[k]]->name), "o" + std::to_string(k));
      const int32_t p = parentname[k];
      EXPECT_EQ(s->objects[moved[k]]->parent, p == -1 ? -1 : moved[static_cast<size_t>(p)]);
    }
    qx_scn3d_free(s);
    texts.push_back(text);
    moves.push_back(moved);
    all += (t ? "---\n" : "") + text;
  }
  const std::vector<std::vector<int32_t>> model = hiersortmodel(all);
  ASSERT_EQ(model.size(), tables.size());
  for (size_t t = 0; t < tables.size(); ++t) EXPECT_EQ(moves[t], model[t]) << "table " << t << "\n" << texts[t];
}

// Keys made absolute: position R(P) q + p with R the transposed rotation of
// the parent's quaternion (the engine's rows are the columns of the usual
// matrix), rotation Q P.
TEST(qx_scn3dhier, unhierarchyquatern_matches_eigen_products) {
  auto key = [](float px, float py, float pz, Eigen::Quaternionf q) {
    qx_tquatern k{};
    k.px = px, k.py = py, k.pz = pz, k.qx = q.x(), k.qy = q.y(), k.qz = q.z(), k.qw = q.w();
    return k;
  };
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> at(-50.0f, 50.0f);
  auto randomq = [&] {
    Eigen::Quaternionf q(Eigen::Vector4f(at(rng), at(rng), at(rng), at(rng)));
    q.normalize();
    // Keys of a smooth track: the sign walk then keeps them as they are.
    if (q.w() < 0) q.coeffs() = -q.coeffs();
    return q;
  };
  qx_tscn3d* s = qx_scn3d_new();
  const int32_t root = qx_test_scn3dobject(s, "root");
  const int32_t child = qx_test_scn3dobject(s, "child");
  const int32_t grandchild = qx_test_scn3dobject(s, "grandchild");
  const int32_t still = qx_test_scn3dobject(s, "still");
  qx_scn3d_linkobj3d(s, child, root);
  qx_scn3d_linkobj3d(s, grandchild, child);
  qx_scn3d_linkobj3d(s, still, root);
  std::vector<qx_tquatern> keys[3];
  for (int32_t k = 0; k < 3; ++k) {
    keys[0].push_back(key(at(rng), at(rng), at(rng), randomq()));
    keys[1].push_back(key(at(rng), at(rng), at(rng), randomq()));
    keys[2].push_back(key(at(rng), at(rng), at(rng), randomq()));
  }
  keys[1].push_back(key(1, 2, 3, randomq()));  // past the end of the parent's track: eight zeros
  const int32_t objects[3] = {root, child, grandchild};
  auto track = [](qx_tobj3d* o, qx_tquatern k) { qx_obj3d_insertquaternanim(o, qx_obj3d_getnbquaternanim(o), &k); };
  for (int32_t o = 0; o < 3; ++o)
    for (const qx_tquatern& k : keys[o]) track(s->objects[objects[o]], k);
  // The still child: identity at the origin under a parent at (10, 0, 0).
  qx_tquatern before = key(3, 4, 5, Eigen::Quaternionf::Identity());
  track(s->objects[still], before);
  auto absolute = [](const qx_tquatern& p, const qx_tquatern& q) {
    const Eigen::Quaternionf P(p.qw, p.qx, p.qy, p.qz), Q(q.qw, q.qx, q.qy, q.qz);
    const Eigen::Matrix3f R = P.toRotationMatrix().transpose();
    const Eigen::Vector3f at = R * Eigen::Vector3f(q.px, q.py, q.pz) + Eigen::Vector3f(p.px, p.py, p.pz);
    const Eigen::Quaternionf r = Q * P;
    qx_tquatern out{};
    out.px = at.x(), out.py = at.y(), out.pz = at.z(), out.qx = r.x(), out.qy = r.y(), out.qz = r.z(), out.qw = r.w();
    return out;
  };
  std::vector<qx_tquatern> expected[3];
  expected[0] = keys[0];
  for (size_t k = 0; k < keys[1].size(); ++k)
    expected[1].push_back(absolute(k < keys[0].size() ? keys[0][k] : qx_tquatern{}, keys[1][k]));
  for (size_t k = 0; k < keys[2].size(); ++k) expected[2].push_back(absolute(expected[1][k], keys[2][k]));
  // The still child's parent moves to (10, 0, 0) without rotation.
  s->objects[root]->keys[0] = key(10, 0, 0, Eigen::Quaternionf::Identity());
  expected[0][0] = s->objects[root]->keys[0];
  expected[1][0] = absolute(expected[0][0], keys[1][0]);
  expected[2][0] = absolute(expected[1][0], keys[2][0]);
  qx_scn3d_unhierarchyquatern(s);
  for (int32_t o = 0; o < 3; ++o)
    for (size_t k = 0; k < expected[o].size(); ++k) {
      const qx_tquatern& got = s->objects[objects[o]]->keys[k];
      const qx_tquatern& want = expected[o][k];
      EXPECT_NEAR(got.px, want.px, 1e-3f) << o << " " << k;
      EXPECT_NEAR(got.py, want.py, 1e-3f) << o << " " << k;
      EXPECT_NEAR(got.pz, want.pz, 1e-3f) << o << " " << k;
      // The track is walked for signs afterwards: a key may come back negated.
      const float sign = got.qw * want.qw + got.qx * want.qx + got.qy * want.qy + got.qz * want.qz < 0 ? -1.0f : 1.0f;
      EXPECT_NEAR(got.qx, sign * want.qx, 1e-5f) << o << " " << k;
      EXPECT_NEAR(got.qw, sign * want.qw, 1e-5f) << o << " " << k;
    }
  const qx_tquatern& moved = s->objects[still]->keys[0];
  EXPECT_FLOAT_EQ(moved.px, 13.0f);
  EXPECT_FLOAT_EQ(moved.py, 4.0f);
  EXPECT_FLOAT_EQ(moved.pz, 5.0f);
  EXPECT_FLOAT_EQ(moved.qw, 1.0f);
  qx_scn3d_free(s);
}

TEST(qx_scn3dhier, cleanup_drops_alpha_shaders_a_texture_cannot_feed) {
  struct shadercase {
    int32_t shader, alpha;
    bool bitmapalpha;
    int32_t expected;
  };
  const shadercase cases[] = {
      {18, 128, false, 13}, {18, 255, false, 12}, {18, 128, true, 18}, {13, 255, false, 12}, {13, 128, false, 13},
      {17, 10, false, 12},  {17, 10, true, 17},   {25, 255, false, 19}, {25, 9, false, 20},   {24, 9, false, 19},
      {20, 255, true, 19},  {27, 255, true, 26},  {32, 255, true, 31},  {32, 254, true, 32},  {12, 128, false, 12},
  };
  for (const shadercase& c : cases) {
    qx_tscn3d* s = qx_scn3d_new();
    qx_tbitmap* b = qx_bitmap_create("t", 4, 4, 32);
    // Every byte 0x80 puts alpha in every pixel whatever the byte order.
    std::memset(b->picture, c.bitmapalpha ? 0x80 : 0xFF, static_cast<size_t>(b->size));
    qx_scn3d_insertmaterial3d(s, b);
    const int32_t o = qx_test_scn3dobject(s, "o");
    qx_test_scn3dface(s, o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {7, c.shader, c.alpha, 1});
    qx_scn3d_cleanupfacematerial(s);
    const qx_tobj3dface& f = s->objects[o]->faces[0];
    EXPECT_EQ(f.shader[0], c.expected) << c.shader << " " << c.alpha << " " << c.bitmapalpha;
    EXPECT_EQ(f.material[0], 0);  // clamped into the one slot
    // A replaced shader sets the face's sorted flag anew.
    if (c.expected != c.shader) {
      EXPECT_EQ((f.flags & 2u) != 0, qx_eng3d_getsortflag(f.shader[0]) != 0);
    }
    qx_scn3d_free(s);
  }
}

// A scene of n objects of quadrilateral strips, spread out.
qx_tscn3d* hierstrips(int32_t objects, int32_t faces) {
  qx_tscn3d* s = qx_scn3d_new();
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> at(-300.0f, 300.0f);
  for (int32_t k = 0; k < objects; ++k) {
    const int32_t o = qx_test_scn3dobject(s, ("strip" + std::to_string(k)).c_str(), at(rng), at(rng), at(rng));
    for (int32_t f = 0; f < faces; ++f) {
      const float x = at(rng), y = at(rng) / 4, z = at(rng), e = 1.0f + static_cast<float>(rng() % 40);
      qx_test_scn3dface(s, o, {{x, y, z}, {x + e, y, z}, {x + e, y + e, z + e / 2}, {x, y + e, z}});
    }
  }
  return s;
}

TEST(qx_scn3dhier, object_octrees_equal_the_plain_build_and_skip_animated_objects) {
  qx_tscn3d* s = hierstrips(3, 1500);
  // Faces whose corners name no point (damaged data): the first corner of
  // one, every corner of another. The plain walk ignores such corners, so a
  // face without any lies in every sphere.
  qx_tobj3d* odd = s->objects[2];
  odd->corners[odd->faces[5].first].point = 99999;
  for (int32_t c = 0; c < odd->faces[7].cornercount; ++c) odd->corners[odd->faces[7].first + c].point = -1;
  // One object with a single morph key: no octree.
  qx_obj3d_insertmorphanim(s->objects[1], 0);
  qx_scn3d_insertoctree(s);
  int32_t built = 0;
  for (int32_t k = 0; k < qx_scn3d_getnbobj3d(s); ++k) {
    qx_tobj3d* o = s->objects[k];
    if (o->morphcount != 0) {
      EXPECT_EQ(o->octree.nbnode, 0) << o->name;
      continue;
    }
    ++built;
    // The same tree from the plain callback.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int32_t p = 0; p < o->pointcount; ++p)
      for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], o->points[3 * p + a]), hi[a] = std::max(hi[a], o->points[3 * p + a]);
    const float size = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    qx_toctree* plain = qx_octree_new(o->centre[0] + o->x, o->centre[1] + o->y, o->centre[2] + o->z, size * 0.5f,
                                      32.0f, qx_scn3d_octreebuildcb, o);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(o->octree.nbnode, plain->nbnode) << o->name;
    ASSERT_EQ(o->octree.nblevel, plain->nblevel);
    EXPECT_GE(plain->nblevel, 4);
    int32_t indexed = 0;
    for (int32_t n = 0; n < plain->nbnode; ++n) {
      const qx_toctreenode &a = o->octree.node[n], &b = plain->node[n];
      EXPECT_EQ(a.level, b.level);
      EXPECT_EQ(qx_fbits(a.x), qx_fbits(b.x));
      EXPECT_EQ(qx_fbits(a.sphere), qx_fbits(b.sphere)) << n;
      ASSERT_EQ(a.nbinclude, b.nbinclude) << n;
      ASSERT_EQ(a.nbchild, b.nbchild) << n;
      for (int32_t e = 0; e < a.nbinclude; ++e) {
        EXPECT_EQ(a.include[e].id, b.include[e].id);
        EXPECT_EQ(a.include[e].pointer, &o->faces[a.include[e].id]);
      }
      indexed += a.nbinclude;
    }
    EXPECT_EQ(indexed, o->facecount);
    qx_octree_free(plain);
  }
  EXPECT_EQ(built, 2);
  qx_scn3d_deleteoctree(s);
  for (int32_t k = 0; k < qx_scn3d_getnbobj3d(s); ++k) EXPECT_EQ(s->objects[k]->octree.nbnode, 0);
  qx_scn3d_free(s);
}

// Random edits over scenes of up to 30 objects: after each, the hierarchy
// keeps its invariants, and the reported permutation takes every surviving
// object to the index that now holds its name.
TEST(qx_scn3dhier, random_edits_keep_the_hierarchy_and_report_every_move) {
  std::mt19937 rng(2024);
  for (int32_t round = 0; round < 12; ++round) {
    qx_tscn3d* s = qx_scn3d_new();
    int32_t serial = 0;
    auto fresh = [&](qx_tobj3d* o) { qx_obj3d_setname(o, ("n" + std::to_string(serial++)).c_str()); };
    auto addobject = [&] {
      const int32_t o = qx_test_scn3dobject(s, "");
      fresh(s->objects[o]);
      // Some objects have no face, so the check removes them.
      if (rng() % 5)
        qx_test_scn3dface(s, o, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                          {static_cast<int32_t>(rng() % 3), static_cast<int32_t>(rng() % 3), 255, 1});
    };
    for (int32_t k = 0; k < 8; ++k) addobject();
    for (int32_t step = 0; step < 60; ++step) {
      const int32_t n = qx_scn3d_getnbobj3d(s);
      std::vector<std::string> names;
      for (int32_t k = 0; k < n; ++k) names.push_back(s->objects[k]->name);
      const int32_t a = n ? static_cast<int32_t>(rng() % (n + 1)) - 1 : -1;
      const int32_t b = n ? static_cast<int32_t>(rng() % (n + 1)) - 1 : -1;
      std::vector<int32_t> moved(static_cast<size_t>(n));
      bool mapped = false;
      const uint32_t op = rng() % 9;
      std::string what;
      if (op == 0) {
        qx_scn3d_linkobj3d(s, a, b), what = "link";
      } else if (op == 1) {
        qx_scn3d_unlinkobj3d(s, a), what = "unlink";
      } else if (op == 2 && n > 3) {
        qx_scn3d_deleteobj3d(s, a), what = "delete";
      } else if (op == 3 && n < 30) {
        qx_scn3d_copyobj3d(s, a), what = "copyobj3d";
        if (qx_scn3d_getnbobj3d(s) > n) fresh(s->objects[n]);
      } else if (op == 4) {
        qx_scn3d_sortobj3dmap(s, moved.data()), mapped = true, what = "sort";
      } else if (op == 5) {
        qx_scn3d_checkmap(s, moved.data()), mapped = true, what = "check";
      } else if (op == 6 && n < 15) {
        qx_tscn3d* other = rng() % 2 ? s : qx_scn3d_copy(s);
        qx_scn3d_mergescn3d(s, other);
        for (int32_t k = n; k < qx_scn3d_getnbobj3d(s); ++k) fresh(s->objects[k]);
        if (other != s) {
          EXPECT_EQ(qx_test_scn3dhierarchy(other), "");
          qx_scn3d_free(other);
        }
        what = "merge";
      } else if (op == 7) {
        qx_tscn3d* copy = qx_scn3d_copy(s);
        EXPECT_EQ(hiersummary(copy), hiersummary(s));
        qx_scn3d_free(copy);
        what = "copy";
      } else if (n < 30) {
        addobject(), what = "insert";
      }
      ASSERT_EQ(qx_test_scn3dhierarchy(s), "") << "round " << round << " step " << step << " " << what;
      if (!mapped) continue;
      for (int32_t k = 0; k < n; ++k) {
        const int32_t to = moved[static_cast<size_t>(k)];
        if (to == -1) {
          EXPECT_EQ(qx_scn3d_getnamedobj3d(s, names[static_cast<size_t>(k)].c_str()), nullptr) << what;
          continue;
        }
        ASSERT_GE(to, 0);
        ASSERT_LT(to, qx_scn3d_getnbobj3d(s));
        EXPECT_EQ(names[static_cast<size_t>(k)], s->objects[to]->name) << what;
      }
    }
    qx_scn3d_free(s);
  }
}

}  // namespace
