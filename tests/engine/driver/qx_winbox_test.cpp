// The console ring: the line rules (70-byte lines, 500 lines, line feeds,
// carriage returns, colours) checked line by line, and the exact bytes of
// console.log written into a fresh folder of the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qx_sys.h"
#include "qx_winbox.h"

namespace {

struct line {
  std::string text;
  int32_t colour;
};

line ringline(int32_t index) {
  char text[72];
  std::memset(text, 0x7F, sizeof text);
  int32_t colour = -1;
  qx_winbox_getconsolline(index, text, &colour);
  EXPECT_NE(std::memchr(text, 0, 71), nullptr);  // terminated within 71 bytes
  return {text, colour};
}

// The newest n lines, oldest first.
std::vector<line> newest(int32_t n) {
  std::vector<line> lines;
  for (int32_t i = 500 - n; i < 500; ++i) lines.push_back(ringline(i));
  return lines;
}

class qx_winbox_ring : public testing::Test {
 protected:
  void SetUp() override {
    qx_winbox_consolinstall();
    // A marker line so that "no new line" and "an empty new line" differ.
    qx_winbox_printdirectconsol("marker", 1);
  }
  void TearDown() override { qx_winbox_consoluninstall(); }
};

}  // namespace

TEST_F(qx_winbox_ring, line_rules) {
  std::string s70(70, 'x'), s71 = std::string(70, 'y') + "z";
  std::string s600(600, 'q'), q70(70, 'q');
  struct {
    const char* name;
    std::string text;
    std::vector<std::string> lines;  // the lines the print adds, oldest first
  } cases[] = {
      {"plain", "abc", {"abc"}},
      {"one trailing line feed adds nothing", "a\n", {"a"}},
      {"each further line feed adds an empty line", "a\n\nb", {"a", "", "b"}},
      {"lone line feed", "\n", {""}},
      {"empty text", "", {""}},
      {"carriage return dropped", "ab\rc", {"abc"}},
      {"leading CR LF: two empty lines", "\r\nx", {"", "", "x"}},
      {"full line", s70, {s70}},
      {"71 characters", s71, {std::string(70, 'y'), "z"}},
      // The line feed meets the column at 70 and so opens a line of its own.
      {"line feed after a full line", s70 + "\nw", {s70, "", "w"}},
      // So does a carriage return, and the character after it another.
      {"carriage return after a full line", s70 + "\rw", {s70, "", "w"}},
      {"runs cut at the line's end", "ab\n" + s71 + "c", {"ab", std::string(70, 'y'), "zc"}},
      {"cut at 511 characters", s600, {q70, q70, q70, q70, q70, q70, q70, std::string(21, 'q')}},
  };
  for (auto& c : cases) {
    qx_winbox_printdirectconsol("marker", 1);
    qx_winbox_printdirectconsol(c.text.c_str(), 0x1234);
    int32_t n = static_cast<int32_t>(c.lines.size());
    std::vector<line> got = newest(n + 1);
    EXPECT_EQ(got[0].text, "marker") << c.name;
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(got[i + 1].text, c.lines[i]) << c.name << ", line " << i;
      EXPECT_EQ(got[i + 1].colour, 0x1234) << c.name << ", line " << i;
    }
  }
}

// Plain lines that fit one ring line are read by a fast path that scans
// whole aligned blocks; every other text goes the long way. Both must keep
// the line rules wherever the text starts in memory, whatever its length
// around one line, wherever a line feed or carriage return stands, and
// whatever follows its terminating zero (here line feeds and letters).
TEST_F(qx_winbox_ring, line_rules_hold_at_every_alignment_and_break) {
  // The rules character by character: a line opens before any character
  // met at column 0 or after a full line; a line feed goes back to column
  // 0; a carriage return is dropped.
  auto rules = [](const std::string& text) {
    std::vector<std::string> lines;
    size_t column = 0;
    for (char c : text) {
      if (column == 0 || column == 70) {
        lines.emplace_back();
        column = 0;
      }
      if (c == '\n' || c == '\r') {
        if (c == '\n') column = 0;
        continue;
      }
      lines.back() += c;
      ++column;
    }
    return lines;
  };
  alignas(16) char buffer[128];
  for (size_t offset = 0; offset < 16; ++offset) {
    for (size_t length = 1; length <= 90; ++length) {
      for (size_t at = 0; at <= length; at += (at + 1 < length ? 1 + at / 8 : 1)) {
        for (char brk : {'\n', '\r'}) {
          std::string text;
          for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + (i + offset) % 26);
          if (at < length) text[at] = brk;
          std::memset(buffer, '\n', sizeof buffer);
          std::memcpy(buffer + offset, text.c_str(), length + 1);
          for (size_t i = offset + length + 1; i < sizeof buffer; i += 2) buffer[i] = 'k';
          qx_winbox_printdirectconsol("marker", 1);
          qx_winbox_printdirectconsol(buffer + offset, 0x0BAD);
          const std::vector<std::string> want = rules(text);
          const std::vector<line> got = newest(static_cast<int32_t>(want.size()) + 1);
          ASSERT_EQ(got[0].text, "marker") << "offset " << offset << ", length " << length << ", break at " << at;
          for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(got[i + 1].text, want[i]) << "offset " << offset << ", length " << length << ", break at " << at;
            ASSERT_EQ(got[i + 1].colour, 0x0BAD);
          }
          if (at == length) break;  // no break in the text: one case
        }
      }
    }
  }
}

TEST_F(qx_winbox_ring, consecutive_prints_and_colours) {
  qx_winbox_printconsol("abc");
  qx_winbox_printcolorconsol("def", static_cast<int16_t>(0xF800));
  std::vector<line> got = newest(2);
  EXPECT_EQ(got[0].text, "abc");
  EXPECT_EQ(got[0].colour, 0);
  EXPECT_EQ(got[1].text, "def");
  EXPECT_EQ(got[1].colour, 0xF800);  // zero-extended, never negative
}

TEST_F(qx_winbox_ring, keeps_the_last_500_lines) {
  EXPECT_EQ(qx_winbox_getconsolnbline(), 500);
  for (int i = 0; i < 501; ++i) qx_winbox_printdirectconsol(("line " + std::to_string(i)).c_str(), i);
  EXPECT_EQ(ringline(0).text, "line 1");
  EXPECT_EQ(ringline(0).colour, 1);
  EXPECT_EQ(ringline(499).text, "line 500");
  for (int32_t index : {-1, 500, INT32_MIN}) {
    line outside = ringline(index);
    EXPECT_EQ(outside.text, "");
    EXPECT_EQ(outside.colour, 0);
  }
}

TEST(qx_winbox, without_the_ring_lines_are_not_kept) {
  qx_winbox_printdirectconsol("before install", 3);
  EXPECT_EQ(ringline(499).text, "");
  qx_winbox_consolinstall();
  EXPECT_EQ(ringline(499).text, "");
  EXPECT_EQ(ringline(499).colour, 0);
  qx_winbox_printdirectconsol("kept", 3);
  EXPECT_EQ(ringline(499).text, "kept");
  qx_winbox_consoluninstall();
  qx_winbox_printdirectconsol("after uninstall", 3);
  EXPECT_EQ(ringline(499).text, "");
}

namespace {

// Runs in a fresh folder of its own and comes back to the previous one.
class qx_winbox_log : public testing::Test {
 protected:
  void SetUp() override {
    saved = std::filesystem::current_path();
    folder = std::filesystem::path(testing::TempDir()) /
             ("qx_winbox_log_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
              std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    wasenabled = qx_sys_islogenabled();
  }
  void TearDown() override {
    if (wasenabled) qx_sys_enablelog();
    else qx_sys_disablelog();
    std::filesystem::current_path(saved);
    std::filesystem::remove_all(folder);
  }
  static std::string bytes(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path saved, folder;
  int32_t wasenabled = 0;
};

}  // namespace

TEST_F(qx_winbox_log, appends_text_and_one_line_feed_per_line) {
  {
    std::ofstream out("console.log", std::ios::binary);
    out << "previous\n";
  }
  qx_sys_enablelog();
  qx_winbox_printconsol("one");
  qx_winbox_printcolorconsol("two\r\nthree", 0xF800);
  qx_winbox_printdirectconsol("direct is never logged", 0);
  qx_winbox_printconsol("");
  qx_winbox_printconsol(std::string(600, 'L').c_str());
  EXPECT_EQ(bytes("console.log"), "previous\none\ntwo\r\nthree\n\n" + std::string(511, 'L') + "\n");

  qx_sys_disablelog();
  qx_winbox_printconsol("not logged");
  EXPECT_EQ(bytes("console.log").find("not logged"), std::string::npos);
}

TEST_F(qx_winbox_log, a_missing_log_is_created) {
  qx_sys_enablelog();
  qx_winbox_consolinstall();
  qx_winbox_printconsol("first");
  qx_winbox_consoluninstall();
  qx_winbox_printconsol("second");  // logged without the ring as well
  EXPECT_EQ(bytes("console.log"), "first\nsecond\n");
}

// The ring is kept circular but must show a shift buffer byte for byte:
// a model that moves every line up reads the same 70 bytes and colour for
// every line after a random mix of prints, empty ones included (an empty
// print keeps the rest of the line shifted in behind its zero byte).
TEST_F(qx_winbox_ring, shows_a_shift_buffer_byte_for_byte) {
  std::vector<std::string> model(500, std::string(70, '\0'));
  std::vector<int32_t> colours(500, 0);
  model[499] = std::string("marker") + std::string(64, '\0');
  colours[499] = 1;
  auto shift = [&](int32_t colour) {
    model.erase(model.begin());
    model.push_back(model.back());
    colours.erase(colours.begin());
    colours.push_back(colour);
  };
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (int32_t n = 0; n < 1200; ++n) {
    std::string text;
    if (next() % 4) text = std::string(1 + next() % 150, static_cast<char>('a' + next() % 26));
    int32_t colour = static_cast<int32_t>(next() % 65536);
    qx_winbox_printdirectconsol(text.c_str(), colour);
    if (text.empty()) {
      shift(colour);
      model[499][0] = 0;
    }
    for (size_t at = 0; at < text.size(); at += 70) {
      shift(colour);
      model[499] = text.substr(at, 70) + std::string(70 - std::min<size_t>(70, text.size() - at), '\0');
    }
  }
  for (int32_t i = 0; i < 500; ++i) {
    char raw[71];
    int32_t colour = -1;
    qx_winbox_getconsolline(i, raw, &colour);
    ASSERT_EQ(std::string(raw, 70), model[i]) << "line " << i;
    ASSERT_EQ(colour, colours[i]) << "line " << i;
  }
}
