// qx_test_importer: the settings sheet the importer tests read their
// descriptions' presets from, in place of the engine's for a test's time.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "qx_field.h"
#include "qx_sys.h"

struct qx_test_importersettings {
  qx_tfield* saved = qx_sys_getfield();
  qx_tfield* field = qx_field_new();
  explicit qx_test_importersettings(const std::vector<std::pair<std::string, std::string>>& keys) {
    for (const auto& [k, v] : keys) qx_field_insertkey(field, k.c_str(), v.c_str(), "");
    qx_sys_setfield(field);
  }
  ~qx_test_importersettings() {
    qx_sys_setfield(saved);
    qx_field_free(field);
  }
};

// Welding, polygon merging, octrees and light removal off, pivots kept and
// no scaling: points come back from a conversion as they went in.
inline std::vector<std::pair<std::string, std::string>> qx_test_importerplain() {
  return {{"importer_welding", "0"},      {"importer_ngonify", "0"}, {"importer_octree", "0"},
          {"importer_releaselight", "0"}, {"importer_weldingsize", "256"}, {"importer_scale", "256"},
          {"importer_center", "pivot"}};
}
