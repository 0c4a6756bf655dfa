// The help document writer: golden text and HTML documents for every kind
// of element, the page markers, the escapes and line breaking of HTML text,
// the content file, the HTML checked by Python's parser (nesting, entities,
// anchors) and by tidy; and the help browser running a viewer class from a
// help file and cleaning up when there is none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_help.h"
#include "qx_kes.h"
#include "qx_morvatin.h"
#include "qx_packfile.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_python.h"
#include "qx_winboxgui.h"

namespace {

// Drives the help writer and the browser through their global state: a test opens a text, HTML or
// ETXT document, calls the element functions, closes it and compares the resulting file with
// golden lines. The element calls take no document handle, so two kinds of output can be open
// together, and settings left by one test would reach the next; SetUp therefore restores them
// before each test. The ETXT tests check their packed files through a Python reference. The
// browser tests build a help container, remove the loose files and loaded classes, and only then
// browse it.
class qx_help_test : public qx_test_kesmachine {
 protected:
  // The tests reach the same files both by bare name and as dir.folder + name, so this folder has
  // to be the working directory and its path has to end in a separator.
  qx_test_folder dir;
  void SetUp() override {
    qx_filevirtual_install();
    reset();
  }
  // The settings live as long as the program: every test starts from the
  // same ones.
  static void reset() {
    // The colour setters take a leading value and then red, green and blue: 0, 128, 0, 0 for the
    // top title comes out as #800000 in HTML.
    qx_help_setbackgroundcolor(0, 255, 255, 255);
    qx_help_setprintcolor(0, 0, 0, 0);
    qx_help_settitl0color(0, 128, 0, 0);
    qx_help_settitl1color(0, 0, 0, 128);
    qx_help_settitl2color(0, 0, 128, 128);
    qx_help_settitl3color(0, 128, 128, 0);
    qx_help_setindexcolor(0, 0, 128, 0);
    qx_help_setcomntcolor(0, 0, 128, 0);
    // Unlike its neighbours this stores 255, 0, 0, 0, the same value the tests pass to an element
    // to get its configured colour. The HTML test expects code set up this way to be black with
    // blue punctuation.
    qx_help_setcodescolor(255, 0, 0, 0);
    qx_help_setwarngcolor(0, 255, 0, 0);
    // Two empty strings take away a custom tag pair, so the built-in font wrapper is used again.
    // The braced list only compiles while all the setters share one signature.
    for (auto set : {qx_help_setprinthtmltag, qx_help_settitl0htmltag, qx_help_settitl1htmltag,
                     qx_help_settitl2htmltag, qx_help_settitl3htmltag, qx_help_setindexhtmltag,
                     qx_help_setcomnthtmltag, qx_help_setcodeshtmltag, qx_help_setwarnghtmltag})
      set("", "");
    // The empty name means a rule of '=' characters instead of a picture. The colour 1, 2, 3 shows
    // as #010203 in HTML but becomes 0 in the 16-bit ETXT colours, since each part is below the
    // smallest step kept there.
    qx_help_sethlinecolor("", 0, 1, 2, 3);
    qx_help_resetflagcreateindex();
    qx_help_htmlsetcontent("");
  }
  // Undoes the install made in SetUp, so the two calls have to stay paired.
  void TearDown() override { qx_filevirtual_uninstall(); }
  // Takes the bytes unchanged, so line ends and missing final newlines count in the comparisons.
  static std::string read(const char* name) {
    std::vector<uint8_t> b = qx_test_readfile(name);
    return std::string(b.begin(), b.end());
  }
  // The HTML document of body written between open and close.
  template <class F>
  static std::string html(F body, const char* title = "Guide") {
    // The title goes into the title element and also into each line of the content file when one
    // is set. The file is read back only after the close, because the output is put in place
    // there.
    qx_help_htmlopen("doc.html", title);
    body();
    qx_help_htmlclose();
    return read("doc.html");
  }
  // What an HTML document holds between its header and its footer.
  static std::string middle(const std::string& doc) {
    size_t from = doc.find("<font face=\"sans-serif\">\n");
    // Searches from the end for the footer, which starts with the closing tt tag whether or not an
    // index was written. When there is an index, that tag closes the tt element the index opened.
    size_t to = doc.rfind("</tt><br><br><br><br>\n");
    // No expected body equals "?", so a page without its header or footer fails the comparison
    // instead of throwing from substr.
    if (from == std::string::npos || to == std::string::npos) return "?";
    // 25 is the length of the font tag searched for above, its newline included; a change to that
    // string has to change this number too.
    from += 25;
    return doc.substr(from, to - from);
  }
};

std::string dots(int n) { return std::string(n, '.'); }
// Needed for strings such as &nbsp;, because the std::string fill constructor used in dots repeats
// only a single character. Zero or a negative count gives an empty string.
std::string repeated(const char* s, int n) {
  std::string r;
  while (n-- > 0) r += s;
  return r;
}

// Checks an HTML page with Python's parser: every end tag closes the element
// open at that point (the page leaves its body and the face font open, as
// the format has it), every entity is one the writer uses, and every index
// link has its anchor.
const char* kHtmlCheck = R"PY(
import html.parser, re, sys
text = open(sys.stdin.read().strip(), encoding='latin-1').read()
void = {'meta', 'br', 'img'}
class Check(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.stack, self.names, self.hrefs, self.errors = [], [], [], []
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'a' and 'name' in a: self.names.append(a['name'])
        if tag == 'a' and 'href' in a: self.hrefs.append(a['href'])
        if tag not in void: self.stack.append(tag)
    def handle_endtag(self, tag):
        if tag == 'html':
            if self.stack != ['html', 'body', 'font']: self.errors.append('left open: %s' % self.stack)
            self.stack = []
        elif not self.stack or self.stack[-1] != tag:
            self.errors.append('</%s> closes %s' % (tag, self.stack[-1:] or 'nothing'))
        else:
            self.stack.pop()
    def handle_entityref(self, name):
        if name not in ('lt', 'gt', 'amp', 'nbsp'): self.errors.append('entity ' + name)
    def handle_charref(self, name):
        if name != '59': self.errors.append('charref ' + name)
c = Check()
c.feed(text)
c.close()
for h in c.hrefs:
    if h[1:] not in c.names: c.errors.append('link without anchor ' + h)
if c.stack: c.errors.append('unclosed ' + str(c.stack))
print('\n'.join(c.errors) if c.errors else 'ok %d anchors %d links' % (len(c.names), len(c.hrefs)))
)PY";

}  // namespace

TEST_F(qx_help_test, text_document_of_every_element) {
  // Holds a tab, a CRLF and a last line without a newline. The text output is expected to turn
  // these into one blank, one newline and an added final newline: "a b\nc\n".
  qx_test_writefile("inc.txt", qx_test_bytes("a\tb\r\nc"));
  std::vector<std::string> console = qx_test_console([] { qx_help_textopen("doc.txt"); });
  EXPECT_EQ(console, (std::vector<std::string>{"Creating text document:\"doc.txt\"..."}));
  qx_help_titl0("Intro", 255, 0, 0, 0);
  qx_help_titl1("Setup", 255, 0, 0, 0);
  qx_help_titl2("Part", 255, 0, 0, 0);
  qx_help_titl3("Step", 255, 0, 0, 0);
  qx_help_print("Hello world", 255, 0, 0, 0);
  qx_help_comnt("comment", 255, 0, 0, 0);
  qx_help_codes("code;", 255, 0, 0, 0);
  qx_help_warng("warn", 255, 0, 0, 0);
  qx_help_hline(255, 0, 0, 0);
  qx_help_pictr("pic.lmd");
  qx_help_ifile("inc.txt", 255, 0, 0, 0);
  // A file that cannot be found adds no line at all; the expected text goes straight from the
  // included lines to the index.
  qx_help_ifile("missing.txt", 255, 0, 0, 0);
  // Raw HTML belongs to the HTML output only, so it leaves no trace in the text document.
  qx_help_phtml("<p>only html</p>");
  qx_help_textclose();
  // Underlines are as long as their title. In the index, the indent grows by two for each level
  // and the dots fill up to column 67: "  Intro ." is 9 characters and 58 dots follow, "    Setup
  // ." is 11 and 56 follow. Then come a last dot, a blank and the page number. The text index
  // appears although reset() cleared the index flag, which only matters for HTML.
  std::string expected = std::string(20, ' ') + "=====\n" + std::string(20, ' ') + "Intro\n" + std::string(20, ' ') +
                         "=====\n" + "=====\nSetup\n=====\n" + "Part\n====\n" + "Step\n----\n" +
                         "Hello world\ncomment\ncode;\nwarn\n" + std::string(254, '=') + "\n" +
                         "[Picture=pic.lmd]\n" + "a b\nc\n" + "==============\nDocument index\n==============\n" +
                         "  Intro ." + dots(58) + ". 1\n" + "    Setup ." + dots(56) + ". 1\n" + "      Part ." +
                         dots(55) + ". 1\n" + "        Step ." + dots(53) + ". 1\n";
  EXPECT_EQ(read("doc.txt"), expected);
}

TEST_F(qx_help_test, index_lines_and_page_markers) {
  qx_help_textopen("doc.txt");
  // With its indent of two the title takes 72 columns, already past the 67 where the dot leader
  // ends, so no filling dots can be added.
  std::string seventy(70, 't');
  qx_help_titl0(seventy.c_str(), 255, 0, 0, 0);
  for (int32_t i = 1; i <= 200; ++i) qx_help_print(("line " + std::to_string(i)).c_str(), 255, 0, 0, 0);
  qx_help_titl1("Late", 255, 0, 0, 0);
  qx_help_textclose();
  std::string doc = read("doc.txt");
  std::vector<std::string> lines;
  // Splits at newlines and drops whatever follows the last one. The index ends with a newline, so
  // lines.back() is its last entry.
  for (size_t at = 0, next; (next = doc.find('\n', at)) != std::string::npos; at = next + 1)
    lines.push_back(doc.substr(at, next - at));
  // The exact count is 211: 3 title lines, 200 prints, 3 lines for the second title, 3 for the
  // index heading and 2 entries. An assertion is used because the indexing below would run out of
  // bounds on a shorter document.
  ASSERT_GT(lines.size(), 210u);
  // Three title lines, then the prints: print k is line 3 + k. The title's
  // three lines count without a check, so the counter stands at 4.
  auto print = [&](int k) { return lines[static_cast<size_t>(2 + k)]; };
  EXPECT_EQ(print(1), "line 1");
  EXPECT_EQ(print(59), "line 59");
  EXPECT_EQ(print(60), "line 60" + std::string(61, ' ') + " - Page 1 -") << "the counter passes 63 at print 60";
  EXPECT_EQ(print(61), "line 61");
  // Markers come 64 lines apart, so after print 60 they fall on prints 124 and 188. These numbers
  // have one more digit, hence one blank less.
  EXPECT_EQ(print(124), "line 124" + std::string(60, ' ') + " - Page 2 -");
  EXPECT_EQ(print(188), "line 188" + std::string(60, ' ') + " - Page 3 -");
  EXPECT_EQ(lines[lines.size() - 2], "  " + seventy + " .. 1") << "no dot leader past 66 characters";
  // The title comes after three markers, so it is on page 4. Its prefix takes 10 columns and 57
  // dots bring it to 67.
  EXPECT_EQ(lines.back(), "    Late ." + dots(57) + ". 4");
}

TEST_F(qx_help_test, page_markers_of_a_document_of_prints_only) {
  qx_help_textopen("doc.txt");
  for (int32_t i = 1; i <= 200; ++i) qx_help_print("x", 255, 0, 0, 0);
  qx_help_textclose();
  std::string doc = read("doc.txt");
  std::vector<std::string> lines;
  for (size_t at = 0, next; (next = doc.find('\n', at)) != std::string::npos; at = next + 1)
    lines.push_back(doc.substr(at, next - at));
  // Without a title the marker falls on the 63rd print, index 62, and the next one 64 lines later
  // at index 126. The neighbours checked below show that it lands on exactly one line.
  EXPECT_EQ(lines[62], "x" + std::string(67, ' ') + " - Page 1 -");
  EXPECT_EQ(lines[126], "x" + std::string(67, ' ') + " - Page 2 -");
  for (size_t i : {0u, 61u, 63u, 125u, 127u}) EXPECT_EQ(lines[i], "x") << i;
}

TEST_F(qx_help_test, html_document_of_every_element) {
  qx_test_writefile("inc.txt", qx_test_bytes("x<1;\ny"));
  // HTML gets an index only with this flag set; reset() cleared it.
  qx_help_setflagcreateindex();
  std::string doc = html([] {
    qx_help_titl0("Intro", 255, 0, 0, 0);
    qx_help_print("Hi you", 255, 0, 0, 0);
    qx_help_codes("a=1;", 255, 0, 0, 0);
    qx_help_titl1("Setup", 255, 0, 0, 0);
    // A leading 255 alone does not select the configured colour: with 9, 8, 7 behind it the given
    // colour is used and gives #090807. The call for the warning passes 255, 0, 0, 0 and gets the
    // configured #ff0000.
    qx_help_comnt("note", 255, 9, 8, 7);
    qx_help_titl2("Part", 255, 0, 0, 0);
    qx_help_warng("warn", 255, 0, 0, 0);
    qx_help_titl3("Step", 255, 0, 0, 0);
    qx_help_hline(255, 0, 0, 0);
    qx_help_pictr("pic.lmd");
    qx_help_ifile("inc.txt", 255, 0, 0, 0);
    qx_help_phtml("<p>raw</p>");
  });
  std::string header = std::string("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n") +
                       "<head>\n" +
                       "   <meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n" +
                       "   <meta name=\"GENERATOR\" content=\"" + qx_morvatin_getname() + "\">\n" +
                       "   <title>Guide</title>\n" + "<STYLE type=\"text/css\">\n";
  // Only the start of the page is compared exactly, up to the opening of the style sheet. The next
  // check finds the part after it, so the style rules themselves are not pinned down here.
  EXPECT_EQ(doc.substr(0, header.size()), header);
  EXPECT_NE(doc.find("</STYLE>\n</head>\n<body text=\"#000000\" bgcolor=\"#ffffff\" topmargin=\"4\" leftmargin=\"4\" "
                     "link=\"#000000\" vlink=\"#000000\" alink=\"#000000\">\n<font face=\"sans-serif\">\n"),
            std::string::npos);
  // The wrapper for punctuation in code: in "a=1;" the equals sign and the semicolon get it, while
  // the letter and the digit keep the surrounding black.
  const std::string blue = "<font size=\"3\" color=\"#0000ff\">";
  // Anchors are numbered from 0 in the order of the titles, whatever their level, and the index
  // links use the same numbers. The index dots end two columns earlier than in text: indent 2,
  // "Intro", a blank and a dot make 9, and 56 more reach 65. The rule is 80 characters wide here,
  // against 254 in text.
  std::string body =
      "<a name=\"0\"></a><h1><center><b><i>\n<font size=\"6\" color=\"#800000\">Intro</font></i></b></center></h1>\n"
      "<font size=\"3\" color=\"#000000\">Hi&nbsp;you</font><br>\n"
      "<tt><font size=\"3\" color=\"#000000\">a" + blue + "=</font>1" + blue + "&#59;</font></font></tt>\n<br>\n"
      "<a name=\"1\"></a><h2><center><b><u>\n<font size=\"5\" color=\"#000080\">Setup</font></u></b></center></h2>\n"
      "<font size=\"3\" color=\"#090807\">note</font><br>\n"
      "<h3><a name=\"2\"></a><b><u>\n<font size=\"4\" color=\"#008080\">Part</font></u></b></h3>"
      "<font size=\"3\" color=\"#ff0000\">warn</font><br>\n"
      "<a name=\"3\"></a><h4><b><u>\n<font size=\"3\" color=\"#808000\">Step</font></u></b></h4>"
      "<font size=\"3\" color=\"#010203\">" + std::string(80, '=') + "</font><br>\n"
      "<center><img SRC=\"pic.lmd\" border=\"0\"></center><br>\n"
      "<tt>\n<font size=\"3\" color=\"#000000\">x&lt;1&#59;</font><br>\n<font size=\"3\" color=\"#000000\">y</font>"
      "<br>\n</tt>\n"
      "<p>raw</p>\n"
      "<center><b><i><u><font size=\"4\" color=\"#000080\">\nDocument index\n</font></u></i></b></center><br><tt>\n"
      "&nbsp;&nbsp;<a href=\"#0\"><font size=\"3\" color=\"#008000\">Intro&nbsp;." + dots(56) +
      ".&nbsp;1</font></a><br>\n"
      "&nbsp;&nbsp;&nbsp;&nbsp;<a href=\"#1\"><font size=\"3\" color=\"#008000\">Setup&nbsp;." + dots(54) +
      ".&nbsp;1</font></a><br>\n" +
      repeated("&nbsp;", 6) + "<a href=\"#2\"><font size=\"3\" color=\"#008000\">Part&nbsp;." + dots(53) +
      ".&nbsp;1</font></a><br>\n" +
      repeated("&nbsp;", 8) + "<a href=\"#3\"><font size=\"3\" color=\"#008000\">Step&nbsp;." + dots(51) +
      ".&nbsp;1</font></a><br>\n";
  EXPECT_EQ(middle(doc), body);
  EXPECT_EQ(doc.substr(doc.size() - 30), "</tt><br><br><br><br>\n</html>\n");

  bool ok = false;
  // The script reads the path of the page from its standard input. It turns off the parser's own
  // decoding of character references, since otherwise its entity checks would never be called.
  std::string out = qx_test_python(kHtmlCheck, dir.folder + "doc.html", &ok);
  ASSERT_TRUE(ok) << out;
  EXPECT_EQ(out, "ok 4 anchors 4 links\n");
  std::string command = "tidy -errors -quiet " + dir.folder + "doc.html >/dev/null 2>" + dir.folder + "tidy.txt";
  int status = std::system(command.c_str());
  // std::system returns a wait status, so it has to be tested for a normal exit before the exit
  // code can be taken from it.
  ASSERT_TRUE(WIFEXITED(status));
  // tidy exits with 0 for no findings, 1 for warnings and 2 for errors, so warnings are accepted.
  // A shell that cannot find tidy returns 127 and fails the test as well.
  EXPECT_LT(WEXITSTATUS(status), 2) << read("tidy.txt");
}

TEST_F(qx_help_test, html_escapes_colours_and_line_breaking) {
  // Each case names one rule, the calls that show it and the exact body they give. Blanks become
  // &nbsp; in a line but stay plain in a title. The last cases for long lines bracket the limit: a
  // comma after 165 characters is followed by a break, one after 150 is not, and 200 characters
  // with no comma or blank stay whole.
  struct {
    const char* name;
    std::function<void()> write;
    std::string expected;
  } cases[] = {
      {"escapes in a line", [] { qx_help_print("a<b & c;d>e", 255, 1, 2, 3); },
       "<font size=\"3\" color=\"#010203\">a&lt;b&nbsp;&amp;&nbsp;c&#59;d&gt;e</font><br>\n"},
      {"escapes in a title", [] { qx_help_settitl3htmltag("<i>", "</i>"); qx_help_titl3("x<y & z;", 255, 0, 0, 0); },
       "<a name=\"0\"></a><i>x&lt;y &amp; z&#59;</i>"},
      {"writer colours keep their low 8 bits", [] { qx_help_warng("w", 255, 0x1FF, -1, 256); },
       "<font size=\"3\" color=\"#ffff00\">w</font><br>\n"},
      {"an unset print colour is not the default", [] { qx_help_print("a.b", 255, 0, 0, 0); },
       "<font size=\"3\" color=\"#000000\">a.b</font><br>\n"},
      {"the default print colour colours punctuation",
       [] {
         // Storing 255, 0, 0, 0 as the setting means no fixed colour: the wrapper loses its colour
         // attribute and punctuation turns blue. The case before it keeps the stored 0, 0, 0, 0,
         // which is plain black.
         qx_help_setprintcolor(255, 0, 0, 0);
         qx_help_print("a.b", 255, 0, 0, 0);
       },
       "<font size=\"3\">a<font size=\"3\" color=\"#0000ff\">.</font>b</font><br>\n"},
      {"an open tag replaces the wrapper",
       [] {
         // With a custom tag the font wrapper goes, and the blue punctuation with it, although the
         // print colour is the same as in the previous case. Blanks are still written as &nbsp;.
         qx_help_setprinthtmltag("<pre>", "</pre>");
         qx_help_setprintcolor(255, 0, 0, 0);
         qx_help_print("a.b c", 255, 0, 0, 0);
       },
       "<pre>a.b&nbsp;c</pre><br>\n"},
      {"no blank or comma: never broken", [] { qx_help_print(std::string(200, 'k').c_str(), 255, 1, 1, 1); },
       "<font size=\"3\" color=\"#010101\">" + std::string(200, 'k') + "</font><br>\n"},
      {"broken after a comma past column 160",
       [] { qx_help_print((std::string(165, 'k') + ",rest").c_str(), 255, 1, 1, 1); },
       "<font size=\"3\" color=\"#010101\">" + std::string(165, 'k') + ",<br>rest</font><br>\n"},
      {"a comma before column 160 stays",
       [] { qx_help_print((std::string(150, 'k') + ",rest").c_str(), 255, 1, 1, 1); },
       "<font size=\"3\" color=\"#010101\">" + std::string(150, 'k') + ",rest</font><br>\n"},
      {"a picture rule", [] { qx_help_sethlinecolor("bar.lmd", 0, 0, 0, 0); qx_help_hline(255, 0, 0, 0); },
       "<center><img SRC=\"bar.lmd\" border=\"0\"></center><br>\n"},
  };
  for (const auto& c : cases) {
    // Several cases change tags, colours or the rule picture, so the settings are restored before
    // each one and the order of the cases does not matter.
    reset();
    std::string doc = html(c.write);
    EXPECT_EQ(middle(doc), c.expected) << c.name;
  }
}

TEST_F(qx_help_test, empty_documents_still_carry_their_index_and_footer) {
  qx_help_textopen("doc.txt");
  qx_help_textclose();
  EXPECT_EQ(read("doc.txt"), "==============\nDocument index\n==============\n");
  qx_help_setflagcreateindex();
  // An empty title is replaced by Html4.01 in the title element.
  std::string doc = html([] {}, "");
  EXPECT_NE(doc.find("   <title>Html4.01</title>\n"), std::string::npos);
  // The index heading and its opening tt are written even with no titles to list; the footer then
  // closes that tt.
  EXPECT_EQ(middle(doc),
            "<center><b><i><u><font size=\"4\" color=\"#000080\">\nDocument index\n</font></u></i></b></center><br><tt>\n");
}

// The content file gets one script line per title, appended to what it holds;
// its last number is the ETXT output's running total when the title came
// (from 1 at its open, 3, 2 or 2 more a title; it outlives the document, so
// the test opens its own).
TEST_F(qx_help_test, content_file_lines) {
  qx_test_writefile("content.kes", qx_test_bytes("// index\n"));
  qx_help_htmlsetcontent("content.kes");
  // Titles go to both open documents, and only this one keeps the running total. It has to be open
  // before the first title for the total to start at 1.
  qx_help_etxtopen("doc.etx");
  html([] {
    qx_help_titl0("Guide start", 255, 0, 0, 0);
    qx_help_titl2("A.b..c", 255, 0, 0, 0);
    qx_help_titl1("Setup", 255, 0, 0, 0);
  });
  qx_help_etxtclose();
  // The numbers after the document title are the level, the position among the titles from 0, and
  // the total. The total goes from 1 to 4 with the three lines of the top title, to 6 with the two
  // of level 2, and to 9 with the three of level 1.
  EXPECT_EQ(read("content.kes"),
            "// index\n"
            "  qx_help_content \"Guide start\",\"Guide\",0,0,4\n"
            "  qx_help_content \"A.b..c\",\"Guide\",2,1,6\n"
            "  qx_help_content \"Setup\",\"Guide\",1,2,9\n");
  // A content file that cannot take the lines is said; the document is
  // written all the same.
  std::filesystem::create_directory("taken.kes");
  // A directory already has this name, so writing the content file must fail, and the error text
  // for that is predictable.
  qx_help_htmlsetcontent("taken.kes");
  const std::vector<std::string> lines = qx_test_console([] {
    qx_help_htmlopen("doc.html", "Guide");
    qx_help_titl0("Guide start", 255, 0, 0, 0);
    qx_help_htmlclose();
  });
  // Searched for rather than compared as a whole, since opening the document may print lines of
  // its own.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "qx_help_htmlclose() error: file not written:"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "taken.kes: Is a directory"), lines.end());
  EXPECT_NE(read("doc.html").find("Guide start"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory("taken.kes"));
  qx_help_htmlsetcontent("");
}

// Each output file is put in place only once complete: when it cannot be,
// the old file stays and the console names it. A second open ends the
// first document as it stands.
TEST_F(qx_help_test, outputs_replace_their_files_whole) {
  qx_test_writefile("doc.txt", qx_test_bytes("old\n"));
  qx_help_textopen("doc.txt");
  qx_help_print("first", 255, 0, 0, 0);
  EXPECT_EQ(read("doc.txt"), "old\n") << "the old file stays while the new one is written";
  qx_help_textopen("doc2.txt");
  EXPECT_EQ(read("doc.txt"), "first\n") << "ended as it stood";
  qx_help_textclose();
  // The 100 lines of 15 bytes come to at least 1500, far over the 200 allowed, so the output
  // cannot be completed. The callback reports through its return value, 0 when the console held
  // exactly the expected two lines.
  int status = qx_test_withfilelimit(200, [] {
    qx_help_textopen("doc.txt");
    for (int32_t i = 0; i < 100; ++i) qx_help_print("a line of text", 255, 0, 0, 0);
    std::vector<std::string> lines = qx_test_console([] { qx_help_textclose(); });
    return lines == std::vector<std::string>{"qx_help_textclose() error: file not written:", "doc.txt: File too large"}
               ? 0
               : 1;
  });
  EXPECT_EQ(status, 0);
  // The failed write must leave the earlier content, not a cut-off file.
  EXPECT_EQ(read("doc.txt"), "first\n");
}

// ---- The ETXT output ----

namespace {

// One line expected in an ETXT document. The colour is a 16-bit value or -1 for none, and bitmap
// is the index of the picture starting on that line or -1.
struct helpline {
  std::string text;
  int32_t colour, bitmap;
};

// Checks with the Python reference that the ETXT file holds, packed at
// level 5, exactly these lines (and the number of bitmaps).
void helpcheck(const char* file, const std::vector<helpline>& lines, int32_t bitmaps) {
  // Builds three parallel Python lists; the trailing commas are legal there. The texts go between
  // single quotes without escaping, so an expected line must not hold a quote or a backslash.
  std::string texts = "[", colours = "[", indices = "[";
  for (const helpline& l : lines) {
    texts += "'" + l.text + "',";
    colours += std::to_string(l.colour) + ",";
    indices += std::to_string(l.bitmap) + ",";
  }
  std::string script = "import sys\nsys.path.insert(0, '" + qx_test_sourcepath("support") +
                       "')\nimport qx_etxt_reference as ref\n"
                       "doc = ref.read(open('" + file + "', 'rb').read())\n"
                       "assert doc['level'] == 5 and doc['bitmapcount'] == len(doc['lmnd']), doc['level']\n"
                       "assert ref.packed_equals(doc, " + texts + "], " + colours + "], " + indices + "])\n"
                       "print(doc['bitmapcount'], doc['count'])\n";
  bool ok = false;
  std::string out = qx_test_python(script, "", &ok);
  EXPECT_TRUE(ok) << out;
  // The script prints the number of bitmaps and of lines only after its assertions have passed, so
  // this also shows that it ran to its end.
  EXPECT_EQ(out, std::to_string(bitmaps) + " " + std::to_string(lines.size()) + "\n");
}

// A picture is expected as n lines of 511 blanks that make room for it; only the first carries the
// bitmap index.
std::vector<helpline> helpblank(int32_t n, int32_t first) {
  std::vector<helpline> out;
  for (int32_t i = 0; i < n; ++i) out.push_back({std::string(511, ' '), -1, i == 0 ? first : -1});
  return out;
}

}  // namespace

TEST_F(qx_help_test, etxt_document_of_every_element) {
  qx_test_writefile("inc.txt", qx_test_bytes("a\tb\r\nc"));
  qx_tbitmap* pic = qx_bitmap_create("pic.lmd", 8, 13, 16);
  qx_tbitmap* rule = qx_bitmap_create("rule.lmd", 20, 7, 16);
  // The help calls take picture names, so the bitmaps have to exist as files before the document
  // uses them. The objects in memory are no longer needed after that.
  ASSERT_EQ(qx_bitmap_save(pic, "pic.lmd"), 0);
  ASSERT_EQ(qx_bitmap_save(rule, "rule.lmd"), 0);
  qx_bitmap_free(pic);
  qx_bitmap_free(rule);
  qx_test_writefile("doc.etx", qx_test_bytes("old"));
  std::vector<std::string> console = qx_test_console([] { qx_help_etxtopen("doc.etx"); });
  EXPECT_EQ(console, (std::vector<std::string>{"Creating etxt document:\"doc.etx\"..."}));
  qx_help_titl0("Intro", 255, 0, 0, 0);
  qx_help_titl1("Setup", 255, 0, 0, 0);
  qx_help_titl2("Part", 255, 0, 0, 0);
  // An explicit colour overrides the configured one: 255, 255, 255 is expected as 0xFFFF.
  qx_help_titl3("Step", 0, 255, 255, 255);
  qx_help_print("Hello world", 255, 0, 0, 0);
  qx_help_comnt("comment", 255, 0, 0, 0);
  qx_help_codes("code;", 255, 0, 0, 0);
  qx_help_warng("warn", 255, 0, 0, 0);
  qx_help_hline(255, 0, 0, 0);
  qx_help_sethlinecolor("rule.lmd", 0, 1, 2, 3);
  qx_help_hline(255, 0, 0, 0);
  qx_help_pictr("pic.lmd");
  // A picture that cannot be loaded adds neither a line nor a bitmap, so the count checked at the
  // end stays 2.
  qx_help_pictr("missing.lmd");
  qx_help_ifile("inc.txt", 255, 0, 0, 0);
  // With the setting at 255, 0, 0, 0 the print that follows is expected with colour -1, while the
  // earlier print under 0, 0, 0, 0 has colour 0.
  qx_help_setprintcolor(255, 0, 0, 0);
  qx_help_print("plain", 255, 0, 0, 0);
  EXPECT_EQ(read("doc.etx"), "old") << "written whole at close";
  qx_help_etxtclose();
  const std::string m(20, ' ');
  // Colours are packed with 5 bits of red, 6 of green and 5 of blue. Red 128 gives 16 shifted by
  // 11, 0x8000; green 128 gives 32 shifted by 5, 1024; blue 128 gives 16. The level 2 title has
  // both green and blue, so 1024 + 16 = 1040.
  std::vector<helpline> lines = {
      {m + "=====", 0x8000, -1}, {m + "Intro", 0x8000, -1}, {m + "=====", 0x8000, -1},
      {"=====", 16, -1},         {"Setup", 16, -1},         {"=====", 16, -1},
      {"Part", 1040, -1},        {"====", 1040, -1},        {"Step", 0xFFFF, -1},
      {"----", 0xFFFF, -1},      {"Hello world", 0, -1},    {"comment", 1024, -1},
      {"code;", 0, -1},          {"warn", 0xF800, -1},      {std::string(254, '='), 0, -1},
  };
  for (const helpline& l : helpblank(2, 0)) lines.push_back(l);  // the rule picture, 7 rows
  for (const helpline& l : helpblank(3, 1)) lines.push_back(l);  // the picture, 13 rows
  for (const char* text : {"a b", "c"}) lines.push_back({text, 0, -1});
  lines.push_back({"plain", -1, -1});
  for (const std::string& text :
       {std::string("=============="), std::string("Document index"), std::string("=============="),
        "  Intro ." + dots(58) + ". 1", "    Setup ." + dots(56) + ". 1", "      Part ." + dots(55) + ". 1",
        "        Step ." + dots(53) + ". 1"})
    lines.push_back({text, 1024, -1});
  helpcheck("doc.etx", lines, 2);
  qx_test_fuzzseed("etxt", "help_document", qx_test_readfile("doc.etx"));
  // The rule picture served that one document.
  qx_help_etxtopen("rule.etx");
  qx_help_hline(255, 0, 0, 0);
  qx_help_etxtclose();
  // After the close the rule falls back to 254 '=' characters, and the new document holds no
  // bitmap.
  std::vector<helpline> ruled = {{std::string(254, '='), 0, -1}};
  for (const char* text : {"==============", "Document index", "=============="}) ruled.push_back({text, 1024, -1});
  helpcheck("rule.etx", ruled, 0);
}

TEST_F(qx_help_test, etxt_page_markers_reopening_and_a_failed_save) {
  qx_help_etxtopen("lost.etx");
  qx_help_print("never saved", 255, 0, 0, 0);
  // This differs from the text output, where a second open finishes and saves the first document.
  qx_help_etxtopen("pages.etx");  // the first document is dropped unsaved
  std::vector<helpline> lines;
  for (int32_t i = 1; i <= 130; ++i) {
    std::string text = "line " + std::to_string(i);
    qx_help_print(text.c_str(), 255, 0, 0, 0);
    if (i == 63 || i == 127) text += std::string(68 - text.size(), ' ') + " - Page " + (i == 63 ? "1" : "2") + " -";
    lines.push_back({text, 0, -1});
  }
  qx_help_etxtclose();
  EXPECT_EQ(qx_file_getsize("lost.etx"), 0);
  for (const char* text : {"==============", "Document index", "=============="}) lines.push_back({text, 1024, -1});
  helpcheck("pages.etx", lines, 0);
  std::vector<uint8_t> before = qx_test_readfile("pages.etx");
  // The limit lies just above the size of the file in place. The 3000 lines vary in text and
  // colour so that even the packed document goes over it.
  int status = qx_test_withfilelimit(static_cast<long>(before.size()) + 16, [] {
    qx_help_etxtopen("pages.etx");
    for (int32_t i = 0; i < 3000; ++i) qx_help_print(std::to_string(i * 7919).c_str(), 0, i & 255, 7, 9);
    std::vector<std::string> lines = qx_test_console([] { qx_help_etxtclose(); });
    return lines == std::vector<std::string>{"qx_winbox_texteditorsave() error: file not written:",
                                             "pages.etx: File too large"}
               ? 0
               : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(qx_test_readfile("pages.etx"), before);
}

// ---- The browser ----

namespace {

// Writes a help file holding the packed viewer class (or none) and, beside
// it, a document the viewer reads.
void helpfile(qx_tkesclass* viewer) {
  // The container is written between createopen and createclose. With a null viewer it holds
  // page.txt but no help.kez, which is the case of a help file without a viewer.
  qx_filevirtual_createopen("help.hlp");
  if (viewer) {
    // A failed assertion here leaves only this function, not the test that called it; it also
    // requires the function to return void.
    ASSERT_EQ(qx_kes_save(viewer, "viewer.kex"), 0);
    std::vector<uint8_t> bytes = qx_test_readfile("viewer.kex");
    // The class is packed under the inner name help.kex, the name the browser test later looks for
    // among the memory files.
    ASSERT_EQ(qx_packfile_save("help.kez", "help.kex", bytes.data(), 3, static_cast<int32_t>(bytes.size())), 0);
    qx_filevirtual_createaddfile("help.kez", "help.kez");
  }
  qx_test_writefile("page.txt", qx_test_bytes("inside"));
  qx_filevirtual_createaddfile("page.txt", "page.txt");
  qx_filevirtual_createclose();
  // With the loose copies gone, anything that still finds page.txt must have taken it from the
  // mounted container.
  qx_file_kill("help.kez");
  qx_file_kill("page.txt");
}

}  // namespace

TEST_F(qx_help_test, browser_runs_the_viewer_and_takes_everything_down) {
  // The viewer copies a document of the help file out, through an engine
  // operation the browser binds to it.
  qx_tkesclass* viewer = assemble("Viewer",
                                  "main:\n"
                                  "callcfunction qx_file_copy, string::page.txt, string::copied.txt\n"
                                  "end 0\n");
  ASSERT_NE(viewer, nullptr);
  helpfile(viewer);
  // Drops the class assembled above, so viewer must not be used from here on. The later count of 0
  // then speaks for the class the browser loaded itself.
  qx_kes_freeall();
  qx_help_browse("help.hlp");
  std::vector<uint8_t> copied = qx_test_readfile("copied.txt");
  EXPECT_EQ(std::string(copied.begin(), copied.end()), "inside") << "the viewer ran over the help file";
  EXPECT_EQ(qx_kes_getnbclass(), 0) << "the viewer is freed";
  EXPECT_EQ(qx_filevirtual_getnamedfilevirtual("help.hlp"), nullptr) << "unmounted";
  // A negative result means that no memory file has this name.
  EXPECT_LT(qx_filememory_find("help.kex"), 0) << "the memory file is gone";
  EXPECT_EQ(qx_file_getsize("page.txt"), 0) << "the documents went with the container";
}

TEST_F(qx_help_test, browser_shows_an_etxt_document_of_the_help_file) {
  qx_help_etxtopen("doc.etx");
  qx_help_titl1("Inside the help", 255, 0, 0, 0);
  qx_help_print("Shown by the viewer", 255, 0, 0, 0);
  qx_help_etxtclose();
  // The viewer opens the document from the help file and shows its text
  // (here: into a plain file outside it).
  qx_tkesclass* viewer = assemble("Viewer",
                                  "dim doc, void\n"
                                  "main:\n"
                                  "callcfunction qx_winbox_texteditorload, string::doc.etx\n"
                                  "mov doc, $a0\n"
                                  "callcfunction qx_winbox_texteditorsavetxt, doc, string::shown.txt\n"
                                  "callcfunction qx_winbox_texteditorfree, doc\n"
                                  "end 0\n");
  ASSERT_NE(viewer, nullptr);
  // The container is built by hand because helpfile() adds page.txt, and this test needs doc.etx
  // in it.
  ASSERT_EQ(qx_kes_save(viewer, "viewer.kex"), 0);
  std::vector<uint8_t> bytes = qx_test_readfile("viewer.kex");
  qx_filevirtual_createopen("help.hlp");
  ASSERT_EQ(qx_packfile_save("help.kez", "help.kex", bytes.data(), 3, static_cast<int32_t>(bytes.size())), 0);
  qx_filevirtual_createaddfile("help.kez", "help.kez");
  qx_filevirtual_createaddfile("doc.etx", "doc.etx");
  qx_filevirtual_createclose();
  qx_file_kill("help.kez");
  // Removes the loose document, so the viewer can load it only through the help file.
  qx_file_kill("doc.etx");
  qx_kes_freeall();
  qx_help_browse("help.hlp");
  // The text export keeps titles and index as a text document would have them, but without a
  // newline after the last line. "    Inside the help ." takes 21 columns and 46 dots fill it to
  // 67.
  EXPECT_EQ(read("shown.txt"), "===============\nInside the help\n===============\nShown by the viewer\n"
                               "==============\nDocument index\n==============\n    Inside the help ." +
                                   dots(46) + ". 1");
}

TEST_F(qx_help_test, browser_without_a_viewer_cleans_up_and_says_so) {
  struct {
    const char* name;
    const char* source;  // null: no help.kez at all
  } cases[] = {
      {"no help.kez", nullptr},
      {"no main label", "start:\nend 0\n"},
  };
  // The first case has no class in the container, the second has one that loads but offers no main
  // label. Both must end in the same message and leave nothing mounted or loaded.
  for (const auto& c : cases) {
    qx_tkesclass* viewer = c.source ? assemble("Viewer", c.source) : nullptr;
    helpfile(viewer);
    // Frees the class assembled for the second case, so the count checked below covers only what
    // the browser left.
    qx_kes_freeall();
    std::vector<std::string> lines = qx_test_console([] { qx_help_browse("help.hlp"); });
    EXPECT_EQ(qx_test_joined(lines), "qx_help_browse() error: file not read: help.hlp: not a help file (no viewer in it)")
        << c.name;
    EXPECT_EQ(qx_filevirtual_getnamedfilevirtual("help.hlp"), nullptr) << c.name;
    EXPECT_LT(qx_filememory_find("help.kex"), 0) << c.name;
    EXPECT_EQ(qx_kes_getnbclass(), 0) << c.name;
  }
  // A missing or empty help file does nothing at all.
  qx_test_writefile("empty.hlp", {});
  for (const char* name : {"missing.hlp", "empty.hlp"}) {
    std::vector<std::string> lines = qx_test_console([&] { qx_help_browse(name); });
    EXPECT_TRUE(lines.empty()) << name;
    // Nothing may be mounted for these two names, and the empty console above shows that they are
    // passed over without an error.
    EXPECT_EQ(qx_filevirtual_getnbfilevirtual(), 0) << name;
  }
}
