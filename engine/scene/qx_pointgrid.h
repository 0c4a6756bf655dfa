// qx_pointgrid: points hashed into cubic cells, for the mesh tools that look
// for points near a point (the weld, the merge of faces into polygons):
// a near point lies in the point's own cell or in one of the 26 around it,
// so a tool finds every point within a distance without comparing every
// pair.
//
// Cells are a little wider than the distance looked for (by 1/64 of it,
// far more than the rounding of a caller's distance test in floats), so
// that two points that pass such a test are never two cells apart on any
// axis. Wider cells would only hand the callers more points to refuse.
// Points with a coordinate that is no finite number take no cell: no
// distance test of such a point ever passes, and the callers handle them
// apart.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

class qx_pointgrid {
 public:
  // A grid for points within reach of one another (reach 0: only equal
  // points), sized for about n points.
  qx_pointgrid(float reach, size_t n) {
    size_ = static_cast<double>(reach) * (1.0 + 1.0 / 64.0);
    if (!(size_ >= 1e-6)) size_ = 1e-6;
    size_t slots = 16;
    while (slots < 2 * n + 16) slots <<= 1;
    slots_.assign(slots, kEmpty);
    next_.reserve(n);
  }

  static bool finite(const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

  // Files the point under id (ids from 0 up, each once). False, and nothing
  // filed, for a point that is not finite.
  bool insert(int32_t id, const float* p) {
    if (!finite(p)) return false;
    const cell c = cellof(p);
    size_t s = lookup(c);
    if (slots_[s] == kEmpty) {
      if ((cells_.size() + 1) * 2 > slots_.size()) {
        grow();
        s = lookup(c);
      }
      slots_[s] = static_cast<int32_t>(cells_.size());
      cells_.push_back({c, -1});
    }
    if (static_cast<size_t>(id) >= next_.size()) next_.resize(static_cast<size_t>(id) + 1, -1);
    filed& f = cells_[static_cast<size_t>(slots_[s])];
    next_[static_cast<size_t>(id)] = f.head;
    f.head = id;
    return true;
  }

  // Calls f(id) for every point filed in the cells around p, in no
  // particular order; nothing for a point that is not finite.
  template <class F>
  void near(const float* p, F f) const {
    if (!finite(p)) return;
    const cell c = cellof(p);
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dz = -1; dz <= 1; ++dz) {
          const int32_t s = slots_[lookup({c.x + dx, c.y + dy, c.z + dz})];
          if (s == kEmpty) continue;
          for (int32_t id = cells_[static_cast<size_t>(s)].head; id >= 0; id = next_[static_cast<size_t>(id)]) f(id);
        }
  }

  // As near, but first drops from the grid every point of those cells for
  // which gone(id) holds (it is never handed out again): a caller whose
  // points die as it goes keeps the walks short.
  template <class G, class F>
  void nearlive(const float* p, G gone, F f) {
    if (!finite(p)) return;
    const cell c = cellof(p);
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dz = -1; dz <= 1; ++dz) {
          const int32_t s = slots_[lookup({c.x + dx, c.y + dy, c.z + dz})];
          if (s == kEmpty) continue;
          int32_t* link = &cells_[static_cast<size_t>(s)].head;
          while (*link >= 0) {
            const int32_t id = *link;
            if (gone(id)) {
              *link = next_[static_cast<size_t>(id)];
              continue;
            }
            f(id);
            link = &next_[static_cast<size_t>(id)];
          }
        }
  }

 private:
  struct cell {
    int64_t x = 0, y = 0, z = 0;
    bool operator==(const cell& o) const { return x == o.x && y == o.y && z == o.z; }
  };
  // A cell that holds points, with the last id filed in it.
  struct filed {
    cell key;
    int32_t head;
  };
  static constexpr int32_t kEmpty = -1;  // a slot that names no cell

  // Cell coordinates are kept far inside int64 (so that the neighbours of a
  // cell exist); points that far out only ever meet equal points there.
  int64_t axis(float v) const {
    double c = std::floor(static_cast<double>(v) / size_);
    if (c > 4e18) c = 4e18;
    if (c < -4e18) c = -4e18;
    return static_cast<int64_t>(c);
  }
  cell cellof(const float* p) const { return {axis(p[0]), axis(p[1]), axis(p[2])}; }
  static size_t hash(const cell& c) {
    uint64_t h = static_cast<uint64_t>(c.x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(c.y) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
    h ^= static_cast<uint64_t>(c.z) * 0x165667B19E3779F9ull + (h >> 31);
    return static_cast<size_t>(h ^ (h >> 32));
  }
  // The slot naming the cell, or the empty slot where it would go (the
  // table is never more than half full, so one is always met).
  size_t lookup(const cell& c) const {
    const size_t mask = slots_.size() - 1;
    size_t s = hash(c) & mask;
    while (slots_[s] != kEmpty && !(cells_[static_cast<size_t>(slots_[s])].key == c)) s = (s + 1) & mask;
    return s;
  }
  void grow() {
    slots_.assign(slots_.size() * 2, kEmpty);
    for (size_t k = 0; k < cells_.size(); ++k) slots_[lookup(cells_[k].key)] = static_cast<int32_t>(k);
  }

  double size_;
  // The table is open addressing over small slots that name the cells
  // (kept apart, in the order they were met): a table sized for every
  // point stays a few bytes a point, which matters for the memory it
  // touches far more than the extra step to the cell.
  std::vector<int32_t> slots_;
  std::vector<filed> cells_;
  std::vector<int32_t> next_;   // per id: the id filed before it in its cell, -1 none
};
