// The file selectors' one rule for a name as it was typed or chosen: the
// type row's extension for a name without one (once, after a dot the name
// ends in), the caller's list deciding the rest, and a name no file can be
// made of refused in the box that says why, the path emptied.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_plugin.h"
#include "qx_str.h"
#include "qx_test_dialog.h"
#include "qx_winboxgui.h"

namespace {

std::vector<std::string> told;

int32_t tellrequest() {
  told.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  return 0;
}

struct namecase {
  const char* typed;
  const char* filters;
  const char* row;     // the type the selector's row showed
  const char* path;    // the name handed back; empty when refused
  const char* reason;  // the box's last line, when refused
};

const char kFolder[] = "It ends in a folder separator: the file's name comes after it.";
const char kDots[] = "A name of dots only names no file.";

// Each case's name through the rule: the name handed back, the answer (a
// name left), and the box said for a refusal, none otherwise.
template <size_t N, class F>
void runcases(const namecase (&cases)[N], F rule) {
  qx_test_hook request("qx_winbox_requestcb", tellrequest);
  for (const namecase& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " with the row at " + c.row);
    told.clear();
    char path[512];
    qx_str_copy(path, c.typed);
    EXPECT_EQ(rule(c, path), c.path[0] != 0);
    EXPECT_STREQ(path, c.path);
    if (c.reason)
      EXPECT_EQ(told, std::vector<std::string>{std::string("The name cannot be used:\n") + c.typed + "\n" + c.reason});
    else
      EXPECT_TRUE(told.empty());
  }
}

}  // namespace

TEST(qx_winbox_filename, a_name_is_made_a_file_name_or_refused_with_the_reason) {
  const namecase cases[] = {
      {"level", "bse", "bse", "level.bse", nullptr},
      {"level one", "bse", "bse", "level one.bse", nullptr},
      {"trail.", "bse", "bse", "trail.bse", nullptr},
      {"trail...", "bse", "bse", "trail.bse", nullptr},
      {"mine/trail.", "bse", "bse", "mine/trail.bse", nullptr},
      {"v1.2/level", "bse", "bse", "v1.2/level.bse", nullptr},
      {"level.BSE", "bse", "bse", "level.BSE", nullptr},
      {"picture.bmp", "lmd,bmp", "lmd", "picture.bmp", nullptr},
      {"notes.txt", "bse", "bse", "", "Save base takes .bse files."},
      {"dir/", "bse", "bse", "", kFolder},
      {"dir\\", "bse", "bse", "", kFolder},
      {"/", "bse", "bse", "", kFolder},
      {".", "bse", "bse", "", kDots},
      {"..", "bse", "bse", "", kDots},
      {"...", "bse", "bse", "", kDots},
      {"mine/..", "bse", "bse", "", kDots},
      {"dir/", "*", "*", "", kFolder},
      {"..", "*", "*", "", kDots},
      {"trail.", "*", "*", "trail.", nullptr},
      {"level", "*", "*", "level", nullptr},
      {".hidden.bse", "bse", "bse", ".hidden.bse", nullptr},
  };
  runcases(cases, [](const namecase& c, char* path) {
    return qx_winbox_filenametyped("Save base", c.filters, c.row, path);
  });
}

// The same rule without a list of types (the image editor decides its
// formats itself): the refusals and the row's extension; an empty path is
// nothing chosen, said by nobody.
TEST(qx_winbox_filename, without_a_list_the_row_and_the_refusals_still_hold) {
  const namecase cases[] = {
      {"drawn", "", "bmp", "drawn.bmp", nullptr},
      {"drawn.", "", "bmp", "drawn.bmp", nullptr},
      {"drawn.png", "", "bmp", "drawn.png", nullptr},
      {"drawn", "", "", "drawn", nullptr},
      {"shots/", "", "bmp", "", kFolder},
      {"..", "", "", "", kDots},
      {"", "", "bmp", "", nullptr},
  };
  runcases(cases, [](const namecase& c, char* path) { return qx_winbox_filenamewithtype(path, c.row); });
  // The extension after the dot still has to fit the 511 characters.
  qx_test_hook request("qx_winbox_requestcb", tellrequest);
  told.clear();
  char path[512];
  qx_str_copy(path, (std::string(508, 'n') + ".").c_str());
  EXPECT_FALSE(qx_winbox_filenamewithtype(path, "bse"));
  EXPECT_STREQ(path, "");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].rfind("The name is too long:\n", 0), 0u);
}
