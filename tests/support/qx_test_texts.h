// The game's texts as the source files under data/ give them, read here
// independently of the data-set generator, so that tests can hold what the
// game loads against what the writers wrote: per language the text of
// every key and the credits lines, and the manifest's locale keys with the
// space their texts are drawn in.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct qx_test_gametexts {
  std::map<std::string, std::u16string> texts;  // by key
  std::vector<std::u16string> credits;          // in order, font digit kept
};

// data/texts_<language>.txt; empty when it cannot be read.
qx_test_gametexts qx_test_readgametexts(const std::string& language);

// A locale key of the manifest (key and label lines) and its fit option:
// font -1 when the manifest gives no space.
struct qx_test_manifestkey {
  std::string key;
  int32_t font = -1, cells = 0, lines = 0;
};
std::vector<qx_test_manifestkey> qx_test_manifestkeys();
