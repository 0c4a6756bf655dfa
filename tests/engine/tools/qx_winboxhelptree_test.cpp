// The help tree over an installed engine: its headings with and without a
// document and an edited level, the engine's declarations in the number the
// generated standard header holds them, the document's definitions and
// signatures, and a model without group animations.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_test_engine.h"
#include "qx_winboxgui.h"

namespace {

struct treeentry {
  std::string text;
  int32_t depth;
};

std::vector<treeentry> entries(qx_ttreeselect* t) {
  std::vector<treeentry> out;
  for (int32_t i = 0; i < qx_winbox_getnbtreeselect(t); ++i) {
    char text[512];
    int32_t id = 0, depth = 0;
    qx_winbox_gettreeselect(t, i, &id, text, &depth);
    out.push_back({text, depth});
  }
  return out;
}

std::vector<std::string> roots(const std::vector<treeentry>& e) {
  std::vector<std::string> out;
  for (const treeentry& x : e)
    if (x.depth == 0) out.push_back(x.text);
  return out;
}

// The entries under the root of that name, each with its depth below it.
std::vector<treeentry> under(const std::vector<treeentry>& e, const std::string& root) {
  std::vector<treeentry> out;
  bool inside = false;
  for (const treeentry& x : e) {
    if (x.depth == 0) inside = x.text == root;
    else if (inside) out.push_back({x.text, x.depth - 1});
  }
  return out;
}

class qx_winboxhelptree : public qx_test_engine {};

}  // namespace

TEST_F(qx_winboxhelptree, headings_and_the_engine_declarations) {
  qx_ttreeselect* t = qx_winbox_texteditorcreatetreeselect(nullptr);
  ASSERT_NE(t, nullptr);
  std::vector<treeentry> e = entries(t);
  EXPECT_EQ(roots(e),
            (std::vector<std::string>{"Morvatin Qx function", "Project basic", "Project field", "Project grapheditor"}));
  // As many entries as the generated header has declarations of the kinds
  // listed (its group lines among them), each first word counted apart.
  std::ifstream keh(qx_test_binarypath("../fileimage/qx_morvatin.keh"));
  ASSERT_TRUE(keh.good());
  std::string line;
  size_t declarations = 0;
  std::map<std::string, int32_t> kinds;
  while (std::getline(keh, line)) {
    std::string word = line.substr(0, line.find_first_of(" \t,("));
    if (word == "group" || word == "typedef" || word == "define" || word == "enum" ||
        word == "declareexternfunction") {
      ++declarations;
      ++kinds[word];
    }
  }
  std::vector<treeentry> engine = under(e, "Morvatin Qx function");
  EXPECT_GT(kinds["declareexternfunction"], 1000);
  EXPECT_EQ(engine.size(), declarations);
  // A signature: the name and the parameters' names.
  bool found = false;
  for (const treeentry& x : engine) found = found || x.text == "qx_morvatin_pluginlaunch(p0,p1,p2,p3)";
  EXPECT_TRUE(found);
  qx_winbox_closetreeselect(t);
}

TEST_F(qx_winboxhelptree, document_headings_and_a_level) {
  qx_ttexteditor* d = qx_winbox_texteditornew();
  const char* const lines[] = {
      "const limit,10", "enum", "define WIDTH,4", "dim counter",
      "declareexternfunction int,qx_sum,int,first,float,second", "declarefunction void,run", "function main",
  };
  for (const char* l : lines) qx_winbox_texteditorinsertline(d, l, -1, -1, qx_winbox_texteditorgetnbline(d));
  qx_tbase* level = qx_baseed_newbase(nullptr);
  qx_baseed_setptrbase(level);
  qx_base_insertmodel(level, "hero");

  qx_ttreeselect* t = qx_winbox_texteditorcreatetreeselect(d);
  std::vector<treeentry> e = entries(t);
  EXPECT_EQ(roots(e), (std::vector<std::string>{
                          "Morvatin Qx function", "Document const", "Document variable", "Document function",
                          "Project basic", "Project field", "Project grapheditor", "Base actor", "Base model",
                          "Base light", "Base shadow", "Base pathfind", "Base bitmap", "Base eventbox", "Base path",
                          "Base material", "Base world"}));
  auto texts = [&](const char* root) {
    std::vector<std::string> out;
    for (const treeentry& x : under(e, root)) out.push_back(x.text + "/" + std::to_string(x.depth));
    return out;
  };
  EXPECT_EQ(texts("Document const"), (std::vector<std::string>{"limit/0", "WIDTH/0"}));
  EXPECT_EQ(texts("Document variable"), std::vector<std::string>{"counter/0"});
  EXPECT_EQ(texts("Document function"), (std::vector<std::string>{"qx_sum(first,second)/0", "run()/0"}));
  EXPECT_EQ(texts("Base model"), (std::vector<std::string>{"hero/0", "Base groupanim/1"}));
  // Ids run from 0 in the order of the list.
  for (int32_t i = 0; i < qx_winbox_getnbtreeselect(t); ++i) {
    int32_t id = -1;
    qx_winbox_gettreeselect(t, i, &id, nullptr, nullptr);
    ASSERT_EQ(id, i);
  }
  qx_winbox_closetreeselect(t);
  qx_baseed_setptrbase(nullptr);
  qx_baseed_closebase(level);
  qx_winbox_texteditorfree(d);
}

// A script names only live documents: a made-up one is refused.
TEST_F(qx_winboxhelptree, script_form_refuses_a_dead_document) {
  qx_ttexteditor* live = qx_winbox_texteditornew();
  qx_ttreeselect* t = qx_winbox_scriptcreatetreeselect(live);
  EXPECT_NE(t, nullptr);
  EXPECT_TRUE(qx_winbox_treeselectislive(t));
  qx_winbox_closetreeselect(t);
  EXPECT_FALSE(qx_winbox_treeselectislive(t));
  qx_ttexteditor copy = *live;
  std::vector<std::string> printed = qx_test_printed([&] { EXPECT_EQ(qx_winbox_scriptcreatetreeselect(&copy), nullptr); });
  EXPECT_FALSE(printed.empty());
  qx_winbox_texteditorfree(live);
}
