// The face index beside an object's octree: every move and sphere test
// answers through it exactly as the plain walk of the octree answers, bit
// for bit (contact, object, face, normal), on a terrain with duplicated
// faces (two faces equally near: the later one in the walk's order wins),
// quads, one-sided, two-sided and depth-sorted faces, and large walls held
// high in the tree; with radii, masks, spheres pushed across several
// faces, null items and exclusions in the tree, and after the tree or the
// object changed; and the same for the loop over every face that a test
// runs for an object without a tree or asked about alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qx_obj3d.h"
#include "qx_octree.h"
#include "qx_scn3d.h"
#include "qx_scn3dfaceindex.h"
#include "qx_test_scn3d.h"

namespace {

struct indexanswer {
  int32_t result = 0, object = -1, face = -1;
  float at[3] = {0, 0, 0}, n[3] = {0, 0, 0};
  bool operator==(const indexanswer& o) const {
    return result == o.result && object == o.object && face == o.face && std::memcmp(at, o.at, sizeof at) == 0 &&
           std::memcmp(n, o.n, sizeof n) == 0;
  }
};

std::string indextext(const indexanswer& a) {
  char b[200];
  std::snprintf(b, sizeof b, "%d (%.9g %.9g %.9g) o%d f%d (%.9g %.9g %.9g)", a.result, a.at[0], a.at[1], a.at[2],
                a.object, a.face, a.n[0], a.n[1], a.n[2]);
  return b;
}

float indexground(float x, float z) { return 6.0f * std::sin(x / 13.0f) * std::cos(z / 7.0f); }

// A terrain object of cells x cells squares (every seventh a quad, the others
// two triangles, every fifth triangle one-sided, every eleventh
// depth-sorted, every thirteenth given twice) with large walls and a floor
// that cross it, and a small object of posts.
qx_tscn3d* indexscene() {
  qx_tscn3d* s = qx_scn3d_new();
  const int32_t terrain = qx_test_scn3dobject(s, "terrain", 3.0f, -2.0f, 5.0f);
  const int32_t cells = 48;
  int32_t count = 0;
  for (int32_t j = 0; j < cells; ++j)
    for (int32_t i = 0; i < cells; ++i) {
      auto p = [&](int32_t a, int32_t b) {
        const float x = 4.0f * static_cast<float>(a) - 96.0f, z = 4.0f * static_cast<float>(b) - 96.0f;
        return qx_test_scn3dvertex{x, indexground(x, z), z};
      };
      std::vector<std::vector<qx_test_scn3dvertex>> faces;
      if ((i + j) % 7 == 0)
        faces.push_back({p(i, j), p(i, j + 1), p(i + 1, j + 1), p(i + 1, j)});
      else
        faces = {{p(i, j), p(i, j + 1), p(i + 1, j)}, {p(i + 1, j), p(i, j + 1), p(i + 1, j + 1)}};
      for (const auto& f : faces) {
        for (int32_t copies = (count % 13 == 0) ? 2 : 1; copies > 0; --copies) {
          qx_test_scn3dface(s, terrain, f);
          qx_tobj3dface& face = s->objects[terrain]->faces[s->objects[terrain]->facecount - 1];
          face.flags = (count % 5 == 0 ? 0 : 0x1) | (count % 11 == 0 ? 0x2 : 0);
        }
        ++count;
      }
    }
  // Walls and a floor across the terrain: too large for any child node.
  qx_tobj3d* o = s->objects[terrain];
  for (float at : {-60.0f, -5.0f, 33.0f}) {
    qx_test_scn3dface(s, terrain, {{at, -30, -90}, {at, -30, 90}, {at, 30, 90}, {at, 30, -90}});
    o->faces[o->facecount - 1].flags = 0;
    qx_test_scn3dface(s, terrain, {{-90, -30, at}, {90, -30, at}, {90, 30, at}, {-90, 30, at}});
    o->faces[o->facecount - 1].flags = 0x1;
  }
  qx_test_scn3dface(s, terrain, {{-90, 1.5f, -90}, {90, 1.5f, -90}, {90, 1.5f, 90}, {-90, 1.5f, 90}});
  // Posts of their own collision id, an object without a tree.
  const int32_t posts = qx_test_scn3dobject(s, "posts", 0.0f, 0.0f, 0.0f);
  for (float at : {-20.0f, 10.0f, 50.0f})
    qx_test_scn3dface(s, posts, {{at, -30, at}, {at + 3, -30, at}, {at + 3, 30, at}, {at, 30, at}});
  s->objects[posts]->collisionid = 1;
  for (int32_t o = 0; o < s->objectcount; ++o) qx_obj3d_calculatesphere(s->objects[o]);
  qx_scn3d_insertoctree(s);
  return s;
}

// With an object given (0), only that object is tested, every face in order.
indexanswer indexmove(qx_tscn3d* s, int32_t mask, const float* a, float r, const float* b, int32_t given = -1) {
  indexanswer x;
  x.object = given;
  std::memcpy(x.at, b, sizeof x.at);
  x.result = qx_scn3d_testcol3dcylindersrc(s, mask, a[0], a[1], a[2], r, &x.at[0], &x.at[1], &x.at[2], &x.object,
                                           &x.face, &x.n[0], &x.n[1], &x.n[2]);
  return x;
}

indexanswer indexsphere(qx_tscn3d* s, int32_t mask, const float* m, float r, int32_t given = -1) {
  indexanswer x;
  x.object = given;
  x.result = qx_scn3d_testcol3dspheresrc(s, mask, m[0], m[1], m[2], r, &x.at[0], &x.at[1], &x.at[2], &x.object,
                                         &x.face, &x.n[0], &x.n[1], &x.n[2]);
  return x;
}

// Random queries near the ground: moves of every length and direction, some
// straight down on a vertex or an edge (ties between duplicated faces and
// neighbours), and sphere centres within reach of the ground.
struct indexquery {
  int32_t mask;
  float a[3], b[3], r;
  bool sphere;
  int32_t given;  // -1, or the one object tested
};

std::vector<indexquery> indexqueries(uint32_t seed, int32_t count) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> at(-100.0f, 100.0f), up(-3.0f, 12.0f), dir(-1.0f, 1.0f), len(0.5f, 120.0f);
  std::uniform_int_distribution<int32_t> kind(0, 9), cell(-24, 23);
  const float radii[] = {0.0f, 0.7f, 4.0f, 12.0f};
  std::vector<indexquery> out;
  for (int32_t k = 0; k < count; ++k) {
    indexquery q{};
    q.mask = k % 3 == 2 ? 1 : 0;
    q.r = radii[k % 4];
    q.sphere = k % 2 == 1;
    q.given = k % 5 == 4 ? 0 : -1;
    const int32_t what = kind(rng);
    if (what == 0) {
      // Down onto a grid vertex of the terrain or the middle of an edge.
      const float x = 4.0f * cell(rng) + 3.0f + (k % 4 == 1 ? 2.0f : 0.0f), z = 4.0f * cell(rng) + 5.0f;
      q.a[0] = q.b[0] = x, q.a[2] = q.b[2] = z;
      q.a[1] = 20.0f, q.b[1] = -20.0f;
    } else {
      q.a[0] = at(rng), q.a[2] = at(rng);
      q.a[1] = indexground(q.a[0] - 3.0f, q.a[2] - 5.0f) - 2.0f + up(rng);
      const float d[3] = {dir(rng), dir(rng), dir(rng)}, l = len(rng) / 1.8f;
      for (int32_t c = 0; c < 3; ++c) q.b[c] = q.a[c] + d[c] * l;
    }
    out.push_back(q);
  }
  return out;
}

std::vector<indexanswer> indexanswers(qx_tscn3d* s, const std::vector<indexquery>& queries) {
  std::vector<indexanswer> out;
  for (const indexquery& q : queries)
    out.push_back(q.sphere ? indexsphere(s, q.mask, q.a, q.r, q.given) : indexmove(s, q.mask, q.a, q.r, q.b, q.given));
  return out;
}

// The answers through the index (on) or the plain walk (off).
std::vector<indexanswer> indexrun(qx_tscn3d* s, const std::vector<indexquery>& queries, bool on) {
  qx_scn3d_setfaceindexthreshold(on ? 0 : INT32_MAX);
  std::vector<indexanswer> out = indexanswers(s, queries);
  qx_scn3d_setfaceindexthreshold(-1);
  return out;
}

void indexcompare(qx_tscn3d* s, const std::vector<indexquery>& queries, const char* what, int32_t* hits) {
  const std::vector<indexanswer> plain = indexrun(s, queries, false), indexed = indexrun(s, queries, true);
  for (size_t k = 0; k < queries.size(); ++k) {
    EXPECT_TRUE(plain[k] == indexed[k]) << what << ", query " << k << (queries[k].sphere ? " sphere" : " move")
                                         << ": plain " << indextext(plain[k]) << ", indexed " << indextext(indexed[k]);
    *hits += plain[k].result;
  }
}

}  // namespace

TEST(qx_scn3dfaceindex, tests_answer_as_the_plain_walk) {
  qx_tscn3d* s = indexscene();
  EXPECT_GT(s->objects[0]->octree.nbnode, 8);
  EXPECT_GT(s->objects[0]->octree.node[0].nbinclude, 0) << "the walls stay in the root";
  const std::vector<indexquery> queries = indexqueries(7, 6000);
  int32_t hits = 0;
  indexcompare(s, queries, "as built", &hits);
  EXPECT_GT(hits, 2000);
  // Ties: moves meet duplicated faces, both copies at the same point (the
  // comparison above holds the one reported to the plain walk's).
  const qx_tobj3d* t = s->objects[0];
  auto copy = [&](int32_t f) {
    if (f <= 0 || t->faces[f].cornercount != t->faces[f - 1].cornercount) return false;
    for (int32_t k = 0; k < t->faces[f].cornercount; ++k)
      if (std::memcmp(&t->points[3 * t->corners[t->faces[f].first + k].point],
                      &t->points[3 * t->corners[t->faces[f - 1].first + k].point], 12) != 0)
        return false;
    return true;
  };
  int32_t ties = 0;
  for (const indexanswer& a : indexrun(s, queries, true)) ties += a.result && a.object == 0 && copy(a.face);
  EXPECT_GT(ties, 5) << "moves and spheres meet duplicated faces";

  // Items the callbacks read as node questions (a null pointer in a node,
  // an exclusion item of a face and a null one), and a node switched off.
  qx_toctree* tree = &s->objects[0]->octree;
  int32_t holder = -1;
  for (int32_t k = 1; k < tree->nbnode && holder < 0; ++k)
    if (tree->node[k].nbinclude > 2) holder = k;
  EXPECT_GE(holder, 1);
  qx_octree_nodesetinclude(tree, holder, 1, 0, nullptr);
  qx_octree_insertexclude(tree, 0);
  qx_octree_setexclude(tree, 0, 5, &s->objects[0]->faces[5]);
  indexcompare(s, queries, "null item and exclusion", &hits);
  qx_octree_insertexclude(tree, 1);
  indexcompare(s, queries, "null exclusion", &hits);
  qx_octree_deleteexclude(tree, 1);
  tree->node[tree->nbnode - 1].flags = 1;
  indexcompare(s, queries, "a node switched off", &hits);

  // The object moved, then its tree rebuilt from its new place.
  qx_obj3d_setpos(s->objects[0], 4.0f, -1.0f, 2.0f);
  indexcompare(s, queries, "moved, no tree", &hits);
  qx_scn3d_insertoctree(s);
  indexcompare(s, queries, "moved, tree rebuilt", &hits);
  qx_scn3d_free(s);
}
