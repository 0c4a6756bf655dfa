#!/usr/bin/env python3
"""The game's modal screens as their own code draws them.

The item bar, the pocket device, the video phone, the e-mail inbox, the
dossier screen (with the treasure and briefing pages the flow shows on
it), the treasure screen, the world map and the question screen draw
through the engine directly (qx_screen_drawbitmap and its kin, a
button's display, ge_font_drawtext), not through the framework's
effects. Each is read here from its own source: where its drawing calls
put its pictures and texts (constants, tables, the pictures' own sizes,
the texts' widths), and so what the player looks at once it stands still
(a question asked, a phone's line, a mail opened, a dossier's page, ...),
as a stack of layers that qx_gamedata_lineboxes.py holds to its rule.
Besides those of qx_gamedata_layers.py, the stacks hold:

  ("part", FILE, X, Y, HOW, SX, SY, W, H, DW, DH)  the part SX, SY, W, H
      of a picture drawn at X, Y, scaled to DW by DH;
  ("words", KEY, X, Y, ALIGN, CELLS, CLIP)  a text drawn without a box:
      from X (ALIGN 0), centred on it (1), wrapped to CELLS glyphs (0: one
      line), CLIP the widest it is shown (None: whole);
  ("box", X1, Y1, X2, Y2)  a box of one colour.

Every drawing call of a screen's source (the engine's drawing functions,
a button's display, the effects', and every call of a function of the
source that draws) lies in a piece of code its reader reads: a call no
reader reads is an unknown drawing call, and a piece the reader cannot
find (the code written another way) leaves the screen unread; both are
faults, never skipped. A place is read as the code writes it, from its
constants and the pictures' sizes; where the code computes it at run time
(the world map's strip, the markers riding on it, the plate kept by them),
the reader gives the region the code keeps it in instead, and the rule
holds it there wherever it stands.
"""
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import qx_gamedata_layers as layers  # noqa: E402
import qx_gamedata_linepictures as linepictures  # noqa: E402

COPY, KEYED = layers.COPY, layers.KEYED
W, H = layers.SCREEN

# The engine's and the framework's drawing calls a screen makes: each puts
# pixels on the screen.
PRIMITIVES = re.compile(r"\b(qx_screen_draw\w*|ge_font_draw\w*|ge_font_print\w*|ge_frontend_draw\w*|"
                        r"ge_clickhint_draw|ge_clickhint_wait|viewpicture)\s*\(|(?:->|\.)(display|drawat)\s*\(")
EFFECT = re.compile(r"(?:\beffect|ge_effect::getinstance\(\))\s*->\s*(\w+)\s*\(")
# A function's definition: its name and the brace that opens its body.
DEFINITION = re.compile(r"(?<![\w:>.])(?:[\w:<>]+[\s*&]+)+((?:\w+::)?~?\w+)\s*\(([^()]*)\)\s*(?:const\s*)?"
                        r"(?:override\s*)?\{")


class Unread(Exception):
    pass


class Code:
    """A screen's source read: its text without comments (with its
    headers'), its whole-number and text constants, and the pieces of code
    its reader has read."""

    def __init__(self, root, path, headers=()):
        self.path = path
        self.text = linepictures.uncomment(pathlib.Path(root, path).read_text(encoding="utf-8"))
        shared = "".join(linepictures.uncomment(pathlib.Path(root, h).read_text(encoding="utf-8")) for h in headers)
        self.ints = {}
        for body in re.findall(r"constexpr\s+(?:int32_t|int)\s+([^;]*);", shared + self.text):
            for name, number in re.findall(r"(k\w+)\s*=\s*(-?\d+)\b(?!\s*[\[,]?\s*\{)", body):
                self.ints[name] = int(number)
            for name, items in re.findall(r"(k\w+)\s*\[\s*\w*\s*\]\s*=\s*\{([^{}]*)\}", body):
                self.ints[name] = tuple(int(v) for v in re.findall(r"-?\d+", items))
        self.strings = {name: literal[1:-1] for name, literal in linepictures.CONSTANT.findall(shared + self.text)}
        self.spans = []
        self.quiet = []
        self.faults = []

    def line(self, position):
        return self.text.count("\n", 0, position) + 1

    def site(self, template, what, start=0, end=None):
        """Reads the piece of code the template writes (blanks free, @NAME a
        value, ... anything), as the first one from start: {NAME: value}.
        Raises Unread when the code holds no such piece."""
        m = pattern(template).compile().search(self.text, start, len(self.text) if end is None else end)
        if not m:
            raise Unread(f"{self.path}: cannot read {what}")
        self.spans.append((m.start(), m.end()))
        return {k: self.value(v) for k, v in m.groupdict().items() if not k.startswith("_")}

    def offscreen(self, template, what, start=0, end=None):
        """Reads a piece of code that draws into a picture of the screen's
        own (a text written into the picture that shows it), not on the
        screen: the function it lies in draws nothing by it."""
        found = self.site(template, what, start, end)
        self.quiet.append(self.spans[-1])
        return found

    def sites(self, template, what):
        """Every piece of code the template writes: a list of {NAME: value}."""
        found = []
        for m in pattern(template).compile().finditer(self.text):
            self.spans.append((m.start(), m.end()))
            found.append({k: self.value(v) for k, v in m.groupdict().items() if not k.startswith("_")})
        if not found:
            raise Unread(f"{self.path}: cannot read {what}")
        return found

    def value(self, word):
        """A value as the code writes it: a number, a constant, a text; a
        name the source gives no value stays as it is written."""
        if word is None:
            return None
        word = word.strip()
        if re.fullmatch(r"-?\d+", word):
            return int(word)
        if re.fullmatch(linepictures.STRING, word):
            return word[1:-1]
        return self.ints.get(word, self.strings.get(word, word))

    def body(self, head, what):
        """The body of the function whose head the template writes: (start,
        end) of its text, read."""
        m = pattern(head + " {").compile().search(self.text)
        if not m:
            raise Unread(f"{self.path}: cannot read {what}")
        return m.end() - 1, linepictures.bodyend(self.text, m.end() - 1)

    def unknown(self):
        """The drawing calls of the source no reading has read: its
        primitives and effects' calls, and every call of a function of the
        source that draws."""
        calls = [(m.start(), m.group(1) or m.group(2)) for m in PRIMITIVES.finditer(self.text)
                 if not any(start <= m.start() < end for start, end in self.quiet)]
        calls += [(m.start(), m.group(1)) for m in EFFECT.finditer(self.text) if m.group(1) in layers.CLASSED |
                  layers.UNKNOWN]
        drawing = set()
        bodies = [(m.group(1).split("::")[-1], m.end() - 1, linepictures.bodyend(self.text, m.end() - 1))
                  for m in DEFINITION.finditer(self.text)]
        changed = True
        while changed:
            changed = False
            for name, start, end in bodies:
                if name not in drawing and any(start <= at < end for at, _ in calls):
                    drawing.add(name)
                    changed = True
                    calls += [(m.start(1), name) for m in re.finditer(r"(?<![\w:~])(" + name + r")\s*\(", self.text)
                              if not any(m.start() == s for _, s, _ in [(n, st - 1, e) for n, st, e in bodies])]
        heads = {m.start(1) for m in DEFINITION.finditer(self.text)}
        found = []
        for at, name in sorted(set(calls)):
            if at in heads or any(start <= at < end for start, end in self.spans):
                continue
            found.append(f"{self.path}:{self.line(at)}: a call of {name}, a drawing the check does not read")
        return found


class pattern:
    """A template of code turned into a regular expression: blanks between
    words, @NAME a value (a number, a name, a text), ... anything."""

    def __init__(self, template):
        self.template = template

    def compile(self):
        out, words = [], re.findall(r"@\w+|\.\.\.|\w+|\S", self.template)
        if words and re.match(r"\w", words[0]):
            out.append(r"(?<![\w.>:])")
        for i, w in enumerate(words):
            if i:
                out.append(r"\s+" if re.match(r"\w", words[i - 1][-1]) and re.match(r"\w", w) and
                           not w.startswith("@") and not words[i - 1].startswith("@") else r"\s*")
            if w == "...":
                out.append(r"[\s\S]*?")
            elif w.startswith("@"):
                out.append(rf"(?P<{w[1:]}>-?\w+|{linepictures.STRING})")
            else:
                out.append(re.escape(w))
        return re.compile("".join(out))


def read(reader, faults):
    """The description a reader reads, or None (the fault said) when the
    code is written another way."""
    try:
        return reader()
    except Unread as e:
        faults.append(str(e))
        return None


# ---- Buttons ----

def button(file, x, y, size):
    """A button's picture at its place (drawn keyed): a button takes its
    normal picture's size and is drawn with its look of the moment, all of
    that size."""
    return ("picture", file, x, y, KEYED)


# ---- The question screen ----

class Question:
    """ge_question: over a background, the speakers' portraits at their
    spots, the highlight over the speaker answering, the tail pointing
    from them, the answer panel with its lines."""

    def __init__(self, root, size):
        self.size = size
        c = self.code = Code(root, "sources/screens/ge_question.cpp", ["sources/screens/ge_question.hpp"])
        c.site("qx_bitmap* questionpicture(...) {...b->changesize(sx(w), sy(h));...}", "the pictures' size")
        c.site("void questiondraw(qx_bitmap* b, ge_vec2d p, int32_t mode) { if (b) qx_screen_drawbitmap(p.x, p.y, "
               "b->getbitmap(), mode, 255, 255, 255, 255); }", "the drawing of a picture")
        frames = c.site('static constexpr const char* kFramefiles[kFrames] = { @a, @b, @c, @d, @e, @f, @g };',
                        "the answers' frames")
        self.frames = [frames[k] for k in "abcdefg"]
        self.tail = c.site('tailpicture = questionpicture(@file);', "the tail")["file"]
        self.highlight = c.site('highlight = questionpicture(@file);', "the highlight")["file"]
        spot = c.site("ge_vec2d ge_question::spot(int32_t s) const { if (s == 0) return ge_vec2d(sx(@x0), sy(@y0)); "
                      "return ge_vec2d(qx_screen_getsizex() - sx(@x1) - sizex(speakers[1].portrait), sy(@y1)); }",
                      "the speakers' spots")
        self.spot = spot
        self.tailx = c.site("int32_t ge_question::tailx(int32_t s) const { return sx(s == 0 ? @a : s == 1 ? @b : "
                            "@none); }", "the tail's places")
        self.liney = c.site("int32_t ge_question::liney(int32_t j) const { return panel.y + sy(@step * j); }",
                            "the lines' rows")["step"]
        self.panel = c.site("paneltarget = ge_vec2d(sx(@x), sy(@y));", "the panel's place")
        self.taily = c.site("tailtarget = ge_vec2d(tail.x, sy(@y));", "the tail's height")["y"]
        self.cells = c.ints.get("kAnswercells")
        c.site("int32_t textwindow() { return ge_question::kAnswercells * ge_font_getwidth(0); }", "the text window")
        c.site("questiondraw(background, ge_vec2d(0, 0), 0);", "the background")
        c.site("questiondraw(speakers[i].portrait, speakers[i].position, 0); if (speakers[i].active) "
               "questiondraw(highlight, speakers[i].position, 8);", "the portraits")
        c.site("if (tailmoving) questiondraw(tailpicture, tail, 8);", "the tail's drawing")
        c.site("if (paneldirty || panelmoving || scrolled || rerendered || blinktoggled) drawlines();", "the lines")
        # An answer's text is written into a picture of its own, which the
        # lines show.
        c.offscreen("ge_font::settarget(a.text); ge_font_printunicode(0, text, 0, 0, kColours[state], kGreens[state], "
                    "kColours[state]); ge_font::settarget(target);", "an answer's text")
        lines = c.body("void ge_question::drawlines()", "the lines' drawing")
        c.site("questiondraw(frames[framefor(i, j)], ge_vec2d(panel.x, y), 8);", "a line's frame", *lines)
        text = c.site("const int32_t x = panel.x + sx(@dx), ty = y + sy(@dy);", "a line's text", *lines)
        self.textat = (text["dx"], text["dy"])
        c.site("qx_screen_drawbitmapblock(x, ty, start, 0, width, height, a.text->getbitmap(), 8, 255, 255, 255, 255);",
               "a line's text drawn", *lines)
        c.site("const int32_t window = textwindow(), lineheight = sy(@h);", "a line's height", *lines)
        # Restoring parts of the background over themselves draws nothing new.
        c.site("void ge_question::restore(int32_t x, int32_t y, int32_t w, int32_t h) { if (background) "
               "qx_screen_drawbitmapblock(x, y, x, y, w, h, background->getbitmap(), 0, 255, 255, 255, 255); }",
               "the background's restoring")
        for what in ("if (portraitsmoving || portraitsdirty) restore(...);",
                     "if (paneldirty || panelmoving || tailmoving) restore(...);",
                     "if (answered || tailstale) restore(...);"):
            c.site(what, "a restoring")
        # The frame a line takes: none without an answer, else one of the
        # answer's frames, all drawn from the same place.
        c.site("if (s < 0 || s >= speakercount || j < 0 || j >= speakers[s].count) return kFrameB;", "an empty line")

    def looks(self, background, speakers, cellwidth):
        """The screens the player chooses an answer on: (stack, clicked).
        speakers: [(portrait file, [answer keys])]."""
        stack = (("picture", background, 0, 0, COPY),)
        placed = []
        for i, (portrait, _) in enumerate(speakers):
            w = (self.size(portrait) or (0, 0))[0]
            x, y = (self.spot["x0"], self.spot["y0"]) if i == 0 else (W - self.spot["x1"] - w, self.spot["y1"])
            placed.append((portrait, x, y))
        portraits = tuple(("picture", p, x, y, COPY) for p, x, y in placed)
        looks = []
        if len(speakers) == 2:
            # Both slide in, none answering, the panel still below.
            looks.append(stack + portraits)
        for i, (portrait, keys) in enumerate(speakers):
            _, x, y = placed[i]
            lit = (("picture", self.highlight, x, y, KEYED),)
            tailx = (self.tailx["a"], self.tailx["b"])[i]
            tail = (("picture", self.tail, tailx, self.taily, KEYED),)
            lines = []
            for j in range(3):
                top = self.panel["y"] + self.liney * j
                frame = self.frames[1] if j >= len(keys) else self.frames[0]
                lines.append(("picture", frame, self.panel["x"], top, KEYED))
                if j < len(keys):
                    lines.append(("words", keys[j], self.panel["x"] + self.textat[0], top + self.textat[1], 0, 0,
                                  self.cells * cellwidth))
            looks.append(stack + portraits + lit + tail + tuple(lines))
        return looks


# ---- The video phone ----

class Phone:
    """ge_cellular: the phone's frame over the whole screen, the speaker's
    portrait, the title, the line and its speaker's three captions, the
    buttons along the bottom."""

    def __init__(self, root):
        c = self.code = Code(root, "sources/screens/ge_cellular.cpp", ["sources/screens/ge_cellular.hpp"])
        self.frame = c.site("frame = ge_frontend_loadscaled(@file);", "the frame")["file"]
        c.site("void drawpicture(qx_bitmap* picture, int32_t x, int32_t y, int32_t mode) { if (picture && "
               "picture->getbitmap()) qx_screen_drawbitmap(ge_zerlan_scalex(x), ge_zerlan_scaley(y), "
               "picture->getbitmap(), mode, 255, 255, 255, 255); }", "the drawing of a picture")
        self.cells = c.site("void drawtext(int32_t index, int32_t x, int32_t y) { if (const char16_t* text = "
                            "ge_subtitle_gettext(index)) ge_font_drawtext(0, text, static_cast<float>(ge_zerlan_scalex(x)),"
                            " static_cast<float>(ge_zerlan_scaley(y)), 0, 0, 0, ge_cellular::@cells, 0); }",
                            "the drawing of a text")["cells"]
        c.site("if (l) drawpicture(l->badge, 0, 0, kCopy);", "the badge")
        c.site("drawpicture(frame, 0, 0, kCopy);", "the frame's drawing")
        self.portrait = c.site("if (l) drawpicture(l->portrait, @x, @y, kAlpha);", "the portrait")
        self.title = c.site("drawtext(ge_subtitle_find(@key), @x, @y);", "the title")
        self.text = c.site("drawtext(l->text, @x, @y);", "the line")
        self.caption = c.site("for (int32_t i = 0; i < 3; ++i) drawtext(l->caption[i], @x, @y[i]);", "the captions")
        c.site("if (close) close->display();", "the close button alone")
        c.site("for (ge_button* b : {back, previous, next, close}) if (b) b->display();", "the buttons")
        c.site("button->setposition(ge_zerlan_scalex(x), ge_zerlan_scaley(ge_cellular::@y));", "the buttons' row")
        self.buttony = c.ints.get("kButtony")
        self.buttons = []
        for name in ("back", "close", "previous", "next"):
            made = c.site(f"{name} = makebutton(@files, @x);", f"the {name} button")
            files = c.site("constexpr buttonfiles " + made["files"] + '{@stem, {@normal, ...}};', f"the {name} files")
            self.buttons.append((files["stem"] + files["normal"] + ".lmd", made["x"]))

    def look(self, line, pictures):
        """The phone showing a line: (text key, portrait file or "",
        [three caption keys]) with every button."""
        key, portrait, captions = line
        stack = layers.lay((), ("picture", self.frame, 0, 0, COPY), pictures)
        if portrait:
            stack += (("picture", portrait, self.portrait["x"], self.portrait["y"], KEYED),)
        stack += (("words", self.title["key"], self.title["x"], self.title["y"], 0, self.cells, None),
                  ("words", key, self.text["x"], self.text["y"], 0, self.cells, None))
        stack += tuple(("words", k, self.caption["x"], self.caption["y"][i], 0, self.cells, None)
                       for i, k in enumerate(captions) if k)
        stack += tuple(button(f, x, self.buttony, None) for f, x in self.buttons)
        return stack


# ---- The e-mail inbox ----

class Inbox:
    """ge_message: the list of mails (a row each, its subject) and a mail
    opened on its sheet (the sender's picture, the subject, three captions,
    the message), with the buttons."""

    def __init__(self, root):
        c = self.code = Code(root, "sources/screens/ge_message.cpp", ["sources/screens/ge_message.hpp"])
        c.site("void inboxdraw(qx_bitmap* b, int32_t x, int32_t y, int32_t mode) { if (b) qx_screen_drawbitmap(x, y, "
               "b->getbitmap(), mode, 255, 255, 255, 255); }", "the drawing of a picture")
        self.cells = c.site("void inboxtext(int32_t index, int32_t x, int32_t y, int32_t grey) { if (const char16_t* "
                            "text = ge_subtitle_gettext(index)) ge_font_drawtext(0, text, static_cast<float>(x), "
                            "static_cast<float>(y), grey, grey, grey, @cells, 0); }", "the drawing of a text")["cells"]
        c.site("qx_bitmap* inboxpicture(const char* name) {...b->changesize(ge_zerlan_scalex(b->getsizex()), "
               "ge_zerlan_scaley(b->getsizey()));...}", "the pictures' size")
        files = {}
        for name in ("mailbackground", "listbackground", "emptyrow", "unreadicon", "readicon"):
            files[name] = c.site(f"{name} = inboxpicture(@file);", f"the {name}")["file"]
        self.files = files
        self.buttons = {}
        for name in ("backbutton", "listbutton", "closebutton"):
            made = c.site(f"{name} = inboxbutton(@stem, @x, @y);", f"the {name}")
            self.buttons[name] = (made["stem"] + "a.lmd", made["x"], made["y"])
        c.site('ge_button* inboxbutton(const char* stem, int32_t x, int32_t y) {...qx_str_append(normal, "a.lmd");...'
               "new ge_button(normal, ge_zerlan_scalex(x), ge_zerlan_scaley(y), 0, 0, -1, nullptr);...}",
               "a button's normal picture")
        mail = c.body("void ge_message::drawmail()", "a mail's drawing")
        c.site("inboxdraw(mailbackground, 0, 0, 0);", "the mail's sheet", *mail)
        self.picture = c.site("inboxdraw(m.picture, ge_zerlan_scalex(@x), ge_zerlan_scaley(@y), 0);",
                              "the sender's picture", *mail)
        self.subject = c.site("inboxtext(m.subject, ge_zerlan_scalex(@x), ge_zerlan_scaley(@y), 0);", "the subject",
                              *mail)
        self.captions = c.site("for (int32_t c = 0; c < 3; ++c) inboxtext(m.captions[c], ge_zerlan_scalex(@x), "
                               "ge_zerlan_scaley(@y + @step * c), 0);", "the captions", *mail)
        self.message = c.site("inboxtext(m.message, ge_zerlan_scalex(@x), ge_zerlan_scaley(@y), 0);", "the message",
                              *mail)
        c.site("if (closebutton) closebutton->display(); if (listbutton) listbutton->display();", "the mail's buttons",
               *mail)
        c.site("if (openmail >= 0 && openmail < count) drawmail(); else drawlist();", "the mail or the list")
        listing = c.body("void ge_message::drawlist()", "the list's drawing")
        c.site("inboxdraw(listbackground, 0, 0, 0);", "the list's sheet", *listing)
        self.row = c.site("const int32_t x = ge_zerlan_scalex(@x), y = ge_zerlan_scaley(@y + @step * i);",
                          "the rows", *listing)
        c.site("inboxdraw(emptyrow, x, y, 8);", "an empty row", *listing)
        c.site("inboxdraw(mails[i].read ? readicon : unreadicon, x, y, 8);", "a mail's row", *listing)
        self.listsubject = c.site("inboxtext(mails[i].subject, ge_zerlan_scalex(@x), ge_zerlan_scalex(@y + @step * i), "
                                  "255);", "a row's subject", *listing)
        c.site("if (backbutton) backbutton->display(); if (closebutton) closebutton->display();",
               "the list's buttons", *listing)
        self.rows = c.ints.get("kMails")

    def looks(self, mails, pictures):
        """The list of the mails, then each mail opened: mails [(picture,
        subject, [three caption keys], message)]."""
        found = []
        stack = layers.lay((), ("picture", self.files["listbackground"], 0, 0, COPY), pictures)
        for i in range(self.rows):
            y = self.row["y"] + self.row["step"] * i
            if i >= len(mails):
                stack += (("picture", self.files["emptyrow"], self.row["x"], y, KEYED),)
                continue
            for icon in ("unreadicon", "readicon"):
                stack += (("picture", self.files[icon], self.row["x"], y, KEYED),)
            stack += (("words", mails[i][1], self.listsubject["x"],
                       self.listsubject["y"] + self.listsubject["step"] * i, 0, self.cells, None),)
        for name in ("backbutton", "closebutton"):
            f, x, y = self.buttons[name]
            stack += (button(f, x, y, None),)
        found.append(stack)
        for picture, subject, captions, message in mails:
            stack = layers.lay((), ("picture", self.files["mailbackground"], 0, 0, COPY), pictures)
            stack += (("picture", picture, self.picture["x"], self.picture["y"], COPY),
                      ("words", subject, self.subject["x"], self.subject["y"], 0, self.cells, None))
            stack += tuple(("words", k, self.captions["x"], self.captions["y"] + self.captions["step"] * c, 0,
                            self.cells, None) for c, k in enumerate(captions) if k)
            stack += (("words", message, self.message["x"], self.message["y"], 0, self.cells, None),)
            for name in ("closebutton", "listbutton"):
                f, x, y = self.buttons[name]
                stack += (button(f, x, y, None),)
            found.append(stack)
        return found


# ---- The pocket device ----

class Pocket:
    """ge_ipocket: the device's frame, its decoration and its five
    buttons (the mail button's picture when a new mail waits)."""

    def __init__(self, root):
        c = self.code = Code(root, "sources/screens/ge_ipocket.cpp", ["sources/screens/ge_ipocket.hpp"])
        c.site("void drawpicture(qx_bitmap* picture, int32_t x, int32_t y, int32_t mode) { if (picture) "
               "qx_screen_drawbitmap(x, y, picture->getbitmap(), mode, 255, 255, 255, 255); }",
               "the drawing of a picture")
        self.backdrop = c.site("backdrop = ge_frontend_loadscaled(@file);", "the backdrop")["file"]
        c.site("drawpicture(backdrop, 0, 0, 0);", "the backdrop's drawing")
        self.frame = c.site("frame = ge_frontend_loadscaled(@file);", "the frame")["file"]
        self.decoration = c.site("decoration = ge_frontend_loadscaled(@file);", "the decoration")["file"]
        c.site("drawpicture(frame, 0, 0, 0);", "the frame's drawing")
        self.decorated = c.site("drawpicture(decoration, ge_zerlan_scalex(@x), ge_zerlan_scaley(@y), 8);",
                                "the decoration's drawing")
        c.site("for (ge_button* b : buttons) if (b) b->display();", "the buttons")
        c.site("ge_button* b = new ge_button(normal, ge_zerlan_scalex(t.x), ge_zerlan_scaley(t.y), 0, 0, -1, ...);",
               "a button's place")
        self.mail = c.site('const char* normal = i == kMail && mail ? @file : t.normal;', "the new mail's button")["file"]
        self.buttons = [(r["normal"], r["x"], r["y"]) for r in c.sites(
            "{@x, @y, @normal, @pressed, @hover, @choice, @narrow}", "the buttons' table")]

    def look(self, pictures):
        """The hub over its backdrop, every button (the mail's either way)."""
        stack = layers.lay((), ("picture", self.backdrop, 0, 0, COPY), pictures)
        stack = layers.lay(stack, ("picture", self.frame, 0, 0, COPY), pictures)
        stack += (("picture", self.decoration, self.decorated["x"], self.decorated["y"], KEYED),)
        stack += tuple(button(f, x, y, None) for f, x, y in self.buttons)
        mail = [(f, x, y) for f, x, y in self.buttons if f.startswith(self.mail[:-5])]
        stack += tuple(button(self.mail, x, y, None) for _, x, y in mail)
        return stack
