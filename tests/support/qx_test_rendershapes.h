// qx_test_rendershapes: the fillers' Python reference, and its geometries
// inside one clip box: spans of 15, 16, 17 and 33 pixels under strong perspective, a
// five-corner fan with a steep edge, slivers, corners on the clip edges.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qx_test_files.h"
#include "qx_test_python.h"

// The fillers' Python reference run on the input; *ok false when it could
// not run (what it printed then says why).
inline std::string qx_test_renderreference(const std::string& input, bool* ok) {
  std::ifstream file(qx_test_sourcepath("support/qx_render_reference.py"));
  std::stringstream script;
  script << file.rdbuf();
  return qx_test_python(script.str(), input, ok);
}

constexpr int32_t qx_test_shapeclipx0 = 96, qx_test_shapeclipy0 = 40, qx_test_shapeclipx1 = 159,
                  qx_test_shapeclipy1 = 79;

struct qx_test_rendershape {
  const char* name;
  std::vector<std::array<float, 6>> corners;  // x, y, w, lit red, green, blue
};

inline std::vector<qx_test_rendershape> qx_test_rendershapes() {
  std::vector<qx_test_rendershape> v;
  for (int32_t width : {15, 16, 17, 33}) {
    const float x0 = 100.25f, x1 = x0 + static_cast<float>(width);
    v.push_back({width == 15 ? "span15" : width == 16 ? "span16" : width == 17 ? "span17" : "span33",
                 {{x0, 44.5f, 0.5f, 255, 0, 40},
                  {x1, 44.5f, 0.125f, 0, 255, 90},
                  {x1, 52.0f, 0.03125f, 128, 128, 128},
                  {x0, 52.0f, 0.25f, 30, 200, 255}}});
  }
  v.push_back({"fan5_steep",
               {{111.5f, 41.2f, 0.9f, 250, 10, 10},
                {150.3f, 45.7f, 0.4f, 10, 250, 10},
                {156.9f, 70.1f, 0.05f, 10, 10, 250},
                {128.2f, 78.6f, 0.2f, 200, 200, 0},
                {112.1f, 77.9f, 0.7f, 0, 200, 200}}});
  v.push_back({"sliver", {{98.3f, 41.6f, 0.5f, 255, 255, 255}, {158.2f, 46.9f, 0.02f, 9, 9, 9},
                          {98.9f, 43.4f, 0.45f, 100, 50, 25}}});
  v.push_back({"sliver_tall", {{120.2f, 40.0f, 0.3f, 1, 2, 3}, {121.9f, 80.0f, 0.3f, 250, 251, 252},
                               {120.6f, 79.0f, 0.6f, 77, 88, 99}}});
  v.push_back({"clip_corners",
               {{96.0f, 40.0f, 0.8f, 255, 128, 0},
                {160.0f, 40.0f, 0.2f, 0, 255, 128},
                {160.0f, 80.0f, 0.01f, 128, 0, 255},
                {96.0f, 80.0f, 0.1f, 255, 255, 255}}});
  return v;
}
