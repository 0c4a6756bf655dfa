// Helpers of the framework's page, cursor and effect suites: a fixture
// with the game's fonts and French locale texts from the generated data set
// (its archive mounted), page files built byte by byte, and the zones the
// data-set manifest records.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "qx_test_game.h"

struct qx_tfilevirtual;

class qx_test_pages : public qx_test_game {
 protected:
  void SetUp() override;
  void TearDown() override;
  qx_tfilevirtual* archive = nullptr;
};

// A page file's bytes: PAGE holding the given children.
struct qx_test_zone {
  std::string name, text1, text2, cursor;
  int32_t x1, x2, y1, y2;
};
struct qx_test_label {
  std::string name, key;
  int32_t font, x, y, r, g, b, width, alignment;
};
std::vector<uint8_t> qx_test_pagechunk(const std::string& tag, const std::vector<uint8_t>& payload);
std::vector<uint8_t> qx_test_pagetext(const std::string& text);
std::vector<uint8_t> qx_test_pageint(int32_t v);
std::vector<uint8_t> qx_test_pagezones(const std::vector<qx_test_zone>& zones, int32_t count = INT32_MIN);
std::vector<uint8_t> qx_test_pagelabels(const std::vector<qx_test_label>& labels, int32_t count = INT32_MIN);

// The rectangle (design units) of a page's zone as the manifest records it:
// x1, y1, x2, y2; all -1 when the manifest has no such zone.
std::vector<int32_t> qx_test_manifestzone(const std::string& page, const std::string& zone);
