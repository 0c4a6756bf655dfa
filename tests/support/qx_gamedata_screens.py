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
  ("words", KEY, X, Y, FONT, ALIGN, CELLS, CLIP)  a text drawn without a
      box in that font: from X (ALIGN 0), centred on it (1), wrapped to
      CELLS glyphs (0: one line), CLIP the widest it is shown (None:
      whole);
  ("region", FILE, HOW, BOXES, KEY)  a picture (or the text of KEY) the
      code places at run time somewhere within the boxes;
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
holds it there wherever it stands. What the player never sees of a
screen is read and said so, not judged: what it draws on the drawing
screen it does not show (the world map's country on screen 0, the phone's
badge under its frame), an item the player drags where the player puts
it.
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


# The game's own code, where a screen is read unless the folder read holds
# a source of its own of that name (a fixture's).
GAME = pathlib.Path(__file__).resolve().parents[2]


def source(root, path):
    own = pathlib.Path(root, path)
    return own if own.exists() else GAME / path


class Code:
    """A screen's source read: its text without comments (with its
    headers'), its whole-number and text constants, and the pieces of code
    its reader has read."""

    def __init__(self, root, path, headers=()):
        self.path = path
        self.text = linepictures.uncomment(source(root, path).read_text(encoding="utf-8"))
        shared = "".join(linepictures.uncomment(source(root, h).read_text(encoding="utf-8")) for h in headers)
        self.ints = {}
        for body in re.findall(r"constexpr\s+(?:int32_t|int)\s+([^;]*);", shared + self.text):
            for name, number in re.findall(r"([A-Za-z_]\w*)\s*=\s*(-?\d+)\b(?!\s*[\[,]?\s*\{)", body):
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
                  for m in DEFINITION.finditer(self.text) if m.group(1) not in linepictures.KEYWORDS]
        changed = True
        while changed:
            changed = False
            for name, start, end in bodies:
                if name not in drawing and any(start <= at < end for at, _ in calls):
                    drawing.add(name)
                    changed = True
                    calls += [(m.start(1), name) for m in re.finditer(r"(?<![\w:~>.])(" + name + r")\s*\(", self.text)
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

def button(file, x, y):
    """A button's picture at its place, once it has slid in (drawn keyed):
    a button takes its normal picture's size and is drawn with its look of
    the moment, all of that size."""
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

    def answerframes(self):
        """The frames a line with an answer can take (all but the empty
        line's)."""
        return [f for i, f in enumerate(self.frames) if i != 1]

    def looks(self, background, speakers, cellwidth, answerframe):
        """The screens the player chooses an answer on. speakers:
        [(portrait file, [answer keys])]; answerframe: the frame a line
        with an answer is drawn with (the one that covers most)."""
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
                frame = self.frames[1] if j >= len(keys) else answerframe
                lines.append(("picture", frame, self.panel["x"], top, KEYED))
                if j < len(keys):
                    lines.append(("words", keys[j], self.panel["x"] + self.textat[0], top + self.textat[1], 0, 0, 0,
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
                            "ge_subtitle_gettext(index)) ge_font_drawtext(0, text, "
                            "static_cast<float>(ge_zerlan_scalex(x)), static_cast<float>(ge_zerlan_scaley(y)), 0, 0, 0, "
                            "ge_cellular::@cells, 0); }",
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
        # The badge goes to screen 0, under the frame where the close button
        # alone is shown: the frame, opaque over the whole screen, is all
        # that is seen of what lies under it.
        stack = layers.lay((), ("picture", self.frame, 0, 0, COPY), pictures)
        if portrait:
            stack += (("picture", portrait, self.portrait["x"], self.portrait["y"], KEYED),)
        stack += (("words", self.title["key"], self.title["x"], self.title["y"], 0, 0, self.cells, None),
                  ("words", key, self.text["x"], self.text["y"], 0, 0, self.cells, None))
        stack += tuple(("words", k, self.caption["x"], self.caption["y"][i], 0, 0, self.cells, None)
                       for i, k in enumerate(captions) if k)
        stack += tuple(button(f, x, self.buttony) for f, x in self.buttons)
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
                       self.listsubject["y"] + self.listsubject["step"] * i, 0, 0, self.cells, None),)
        for name in ("backbutton", "closebutton"):
            f, x, y = self.buttons[name]
            stack += (button(f, x, y),)
        found.append(stack)
        for picture, subject, captions, message in mails:
            stack = layers.lay((), ("picture", self.files["mailbackground"], 0, 0, COPY), pictures)
            stack += (("picture", picture, self.picture["x"], self.picture["y"], COPY),
                      ("words", subject, self.subject["x"], self.subject["y"], 0, 0, self.cells, None))
            stack += tuple(("words", k, self.captions["x"], self.captions["y"] + self.captions["step"] * c, 0, 0,
                            self.cells, None) for c, k in enumerate(captions) if k)
            stack += (("words", message, self.message["x"], self.message["y"], 0, 0, self.cells, None),)
            for name in ("closebutton", "listbutton"):
                f, x, y = self.buttons[name]
                stack += (button(f, x, y),)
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
        self.mail = c.site("const char* normal = i == kMail && mail ? @file : t.normal;",
                           "the new mail's button")["file"]
        self.buttons = [(r["normal"], r["x"], r["y"]) for r in c.sites(
            "{@x, @y, @normal, @pressed, @hover, @choice, @narrow}", "the buttons' table")]

    def look(self, pictures):
        """The hub over its backdrop, every button (the mail's either way)."""
        stack = layers.lay((), ("picture", self.backdrop, 0, 0, COPY), pictures)
        stack = layers.lay(stack, ("picture", self.frame, 0, 0, COPY), pictures)
        stack += (("picture", self.decoration, self.decorated["x"], self.decorated["y"], KEYED),)
        stack += tuple(button(f, x, y) for f, x, y in self.buttons)
        mail = [(f, x, y) for f, x, y in self.buttons if f.startswith(self.mail[:-5])]
        stack += tuple(button(self.mail, x, y) for _, x, y in mail)
        return stack


# ---- The dossier screen ----

class Dossier:
    """ge_interfacedata: a page's photo and the title alone on screen 0
    (shown, saying that a click goes on, when the photo comes first), then
    the card: the frame, the texts one under another, the photo small
    under them where the card has room, the buttons."""

    def __init__(self, root, size):
        self.size = size
        c = self.code = Code(root, "sources/screens/ge_interfacedata.cpp", ["sources/screens/ge_interfacedata.hpp"])
        c.site("void drawpicture(qx_bitmap* picture, int32_t x, int32_t y, int32_t mode) { if (picture) "
               "qx_screen_drawbitmap(x, y, picture->getbitmap(), mode, 255, 255, 255, 255); }",
               "the drawing of a picture")
        # The frame put back under the buttons draws nothing new.
        c.site("if (s.x > 0 && s.y > 0) qx_screen_drawbitmapblock(p.x, p.y, p.x, p.y, s.x, s.y, frame->getbitmap(), 0, "
               "255, 255, 255, 255);", "the frame under a button")
        c.site("for (ge_button* b : {back, previous, next, onward}) erasebutton(frame, b);", "the buttons erased")
        self.frame = c.site("frame = loadpicture(@file);", "the frame")["file"]
        title = c.site("ge_font_drawtext(@font, text, static_cast<float>(ge_zerlan_scalex(@x)), "
                       "static_cast<float>(ge_zerlan_scaley(@y)), 255, 255, 255, @cells, @align);", "the title")
        self.title = title
        page = c.body("void ge_interfacedata::drawpage()", "the page's photo")
        c.site("if (page) drawpicture(page->photo, 0, 0, 8); drawtitle(); if (photofirst) ge_clickhint_draw();",
               "the photo first", *page)
        texts = c.body("int32_t ge_interfacedata::drawtexts()", "the texts")
        self.texty = c.site("int32_t y = ge_zerlan_scaley(@y);", "the first text's row", *texts)["y"]
        self.text = c.site("ge_font_drawtext(@font, text, static_cast<float>(ge_zerlan_scalex(@x)), "
                           "static_cast<float>(y), 0, 0, 0, @cells, @align);", "a text", *texts)
        c.site("int32_t lines = 1, bottom = y; ... bottom = y + n * height; lines += n + 1; y = lines * height;",
               "the texts' rows", *texts)
        photo = c.body("void ge_interfacedata::drawphoto(int32_t below)", "the card's photo")
        self.photo = c.site("const int32_t top = below + ge_zerlan_scaley(@gap), room = "
                            "ge_zerlan_scaley(@bottom) - top; const int32_t across = ge_zerlan_scalex(1024 - 2 * @side);"
                            " if (room < ge_zerlan_scaley(@least)) return;", "the photo's room", *photo)
        c.site("int32_t h = room, w = static_cast<int32_t>(int64_t{h} * photo->getsizex() / photo->getsizey()); "
               "if (w > across) { w = across; h = static_cast<int32_t>(int64_t{w} * photo->getsizey() / "
               "photo->getsizex()); } const int32_t x = (qx_screen_getsizex() - w) / 2, rim = @rim;",
               "the photo's size", *photo)
        self.rim = c.site("const int32_t x = (qx_screen_getsizex() - w) / 2, rim = @rim;", "the rim", *photo)["rim"]
        c.site("qx_screen_drawbox(x - rim, top - rim, w + 2 * rim, h + 2 * rim, ...);", "the photo's rim", *photo)
        c.site("qx_screen_drawbitmapzoom(x, top, w, h, 0, 0, photo->getsizex(), photo->getsizey(), photo->getbitmap(), "
               "0, 255, 255, 255, 255);", "the photo", *photo)
        shown = c.body("void ge_interfacedata::display()", "the screen's drawing")
        c.sites("drawpage();", "the page")
        c.site("drawpicture(frame, 0, 0, 0);", "the card's frame", *shown)
        c.site("drawpicture(frame, 0, 0, 0); drawphoto(drawtexts());", "the card", *shown)
        c.site("for (ge_button* b : {back, previous, next, onward}) if (b) b->display();", "the buttons", *shown)
        self.styles = {}
        for table in ("kBackstyles", "kOnwardstyles"):
            c.site(f"constexpr leavestyle {table}[3] = {{", f"the {table}")
            start = c.text.index("{", c.spans[-1][0])
            self.styles[table] = [c.value(linepictures.arguments(r, 0)[0]) if r.startswith("{") else None
                                  for r in linepictures.arguments(c.text, start)]
            self.styles[table] = [f if isinstance(f, str) and f.startswith("bitmaps/") else None
                                  for f in self.styles[table]]
        self.back = c.site("back = pagebutton(pictures[0], ge_zerlan_scalex(@x), ge_zerlan_scaley(@y));", "back")
        self.onward = c.site("onward = pagebutton(pictures[3], ge_zerlan_scalex(@x), ge_zerlan_scaley(@y));", "onward")
        self.previousfile = c.site("pictures[1] = loadpicture(@file);", "the previous page's button")["file"]
        self.nextfile = c.site("pictures[2] = loadpicture(@file);", "the next page's button")["file"]
        self.previous = c.site("previous = pagebutton(pictures[1], half - pictures[1]->getsizex() - "
                               "ge_zerlan_scalex(@gap), ge_zerlan_scaley(@y));", "the previous page's place")
        self.next = c.site("next = pagebutton(pictures[2], half + ge_zerlan_scalex(@gap), ge_zerlan_scaley(@y));",
                           "the next page's place")
        c.site("if (count <= 1) { if (previous) previous->hide(); if (next) next->hide(); }", "one page")

    def looks(self, title, backstyle, onwardstyle, first, pages, texts, cellh):
        """The screens of a run: (stack, clicked) for each page, its photo
        first when the run shows it so. pages: [(photo, [text keys])];
        texts(key): (font, cells, rows, width) of a listed text."""
        buttons = []
        back = self.styles["kBackstyles"][backstyle] if 0 <= backstyle < 3 else None
        onward = self.styles["kOnwardstyles"][onwardstyle] if 0 <= onwardstyle < 3 else None
        if back:
            buttons.append(button(back, self.back["x"], self.back["y"]))
        if len(pages) > 1:
            w = (self.size(self.previousfile) or (0, 0))[0]
            buttons.append(button(self.previousfile, W // 2 - w - self.previous["gap"], self.previous["y"]))
            buttons.append(button(self.nextfile, W // 2 + self.next["gap"], self.next["y"]))
        if onward:
            buttons.append(button(onward, self.onward["x"], self.onward["y"]))
        found = []
        for photo, keys in pages:
            if first:
                found.append(((("picture", photo, 0, 0, KEYED),
                               ("words", title, self.title["x"], self.title["y"], self.title["font"],
                                self.title["align"], self.title["cells"], None)), True))
            stack = (("picture", self.frame, 0, 0, COPY),)
            lines, y, bottom = 1, self.texty, self.texty
            for key in keys:
                stack += (("words", key, self.text["x"], y, self.text["font"], self.text["align"],
                           self.text["cells"], None),)
                rows = texts(key)[2] if texts(key) else 1
                bottom = y + rows * cellh
                lines += rows + 1
                y = lines * cellh
            size = self.size(photo)
            top = bottom + self.photo["gap"]
            room = self.photo["bottom"] - top
            if size and size[0] > 0 and size[1] > 0 and room >= self.photo["least"]:
                across = 1024 - 2 * self.photo["side"]
                h = room
                w = h * size[0] // size[1]
                if w > across:
                    w, h = across, across * size[1] // size[0]
                x = (W - w) // 2
                stack += (("box", x - self.rim, top - self.rim, x + w + self.rim, top + h + self.rim),
                          ("part", photo, x, top, COPY, 0, 0, size[0], size[1], w, h))
            found.append((stack + tuple(buttons), False))
        return found


# ---- The treasure screen ----

class Treasures:
    """ge_tresor: the grid of the treasures found over its backdrop, with
    its heading and title; and each treasure's page on the dossier screen,
    its photo first."""

    def __init__(self, root):
        c = self.code = Code(root, "sources/screens/ge_tresor.cpp", ["sources/screens/ge_tresor.hpp"])
        c.site("void drawpicture(qx_bitmap* picture, int32_t x, int32_t y, int32_t mode) { if (picture) "
               "qx_screen_drawbitmap(x, y, picture->getbitmap(), mode, 255, 255, 255, 255); }",
               "the drawing of a picture")
        files = {}
        for name in ("background", "slot", "heading", "start"):
            files[name] = c.site(f"{name} = loadtresor(@file);", f"the {name}")["file"]
        self.files = files
        # The grid's first picture goes to screen 0, under what the grid
        # draws on the screen shown.
        c.site("engine->setscreen(0); drawpicture(start, 0, 0, 0);", "the screen behind the grid")
        shown = c.body("void ge_tresor::display()", "the grid's drawing")
        c.site("ge_gameengine::getinstance()->setscreen(1); drawpicture(background, 0, 0, 0);", "the backdrop", *shown)
        self.heading = c.site("drawpicture(heading, ge_zerlan_scalex(@x), ge_zerlan_scaley(@y), 8);", "the heading",
                              *shown)
        self.titlekey = c.site("ge_subtitle_find(@key)", "the title's text", *shown)["key"]
        self.title = c.site("ge_font_drawtext(@font, text, static_cast<float>(ge_zerlan_scalex(@x)), "
                            "static_cast<float>(ge_zerlan_scaley(@y)), 255, 255, 255, @cells, @align);", "the title",
                            *shown)
        c.site("drawpicture(slot, x, y, 8);", "a cell", *shown)
        c.site("drawpicture(treasures[kCells[cell]], x, y, 0);", "a treasure in its cell", *shown)
        c.site("for (ge_button* b : {back, closebutton}) if (b) b->display();", "the buttons", *shown)
        cell = c.body("void ge_tresor::getcell(int32_t cell, int32_t* x, int32_t* y, int32_t* width, "
                      "int32_t* height) const", "the cells")
        self.cell = c.site("*x = ge_zerlan_scalex(@x + @step * (cell % @columns)); "
                           "*y = ge_zerlan_scaley(@y2 + @step2 * (cell / @columns2));", "a cell's place", *cell)
        self.cells = c.ints.get("kTreasures")
        self.table = [(r["picture"], r["photo"], r["title"], r["text"]) for r in c.sites(
            "{@level, @picture, @photo, @title, @text}", "the treasures' table")]
        self.buttons = []
        for name in ("back", "closebutton"):
            made = c.site(f"{name} = tresorbutton(@normal, @pressed, @hover, @x, @y);", f"the {name} button")
            self.buttons.append((made["normal"], made["x"], made["y"]))
        c.site('ge_button* b = new ge_button(normal, ge_zerlan_scalex(x), ge_zerlan_scaley(y), 0, 0, -1, "");',
               "a button's place")
        # A treasure's page: the dossier screen, its photo first.
        self.page = c.site("page->init(ge_tresor::gettitlekey(k), backstyle, onwardstyle, @first); ... "
                           "page->addpage(ge_tresor::getphoto(k)); page->addtext(ge_tresor::gettextkey(k));",
                           "a treasure's page")
        c.site("ge_tresor::getinstance()->init();", "the grid made")
        grid = c.site("runtreasurepage(chosen, @back, @onward, @say);", "a treasure's page from the grid")
        travel = c.site("runtreasurepage(index, @back, travelling ? @travelling : @staying, @say);",
                        "a treasure's page on the way")
        self.styles = [(grid["back"], grid["onward"]), (travel["back"], travel["travelling"]),
                       (travel["back"], travel["staying"])]

    def look(self, pictures):
        """The grid, every treasure found."""
        stack = layers.lay((), ("picture", self.files["background"], 0, 0, COPY), pictures)
        stack += (("picture", self.files["heading"], self.heading["x"], self.heading["y"], KEYED),
                  ("words", self.titlekey, self.title["x"], self.title["y"], self.title["font"], self.title["align"],
                   self.title["cells"], None))
        for k, (picture, _, _, _) in enumerate(self.table):
            x = self.cell["x"] + self.cell["step"] * (k % self.cell["columns"])
            y = self.cell["y2"] + self.cell["step2"] * (k // self.cell["columns2"])
            stack += (("picture", self.files["slot"], x, y, KEYED), ("picture", picture, x, y, COPY))
        stack += tuple(button(f, x, y) for f, x, y in self.buttons)
        return stack


# ---- The world map ----

def disk(cx, cy, r, margin):
    """Boxes inside the disk shrunk by the margin, a band of eight rows
    each: where a thing the code keeps inside the disk may stand."""
    boxes, inner = [], r - margin
    for top in range(int(cy - inner), int(cy + inner), 8):
        far = max(abs(top - cy), abs(top + 8 - cy))
        if far >= inner:
            continue
        half = int((inner * inner - far * far) ** 0.5)
        boxes.append((int(cx) - half, top, int(cx) + half, top + 8))
    return boxes


class Worldmap:
    """ge_interfaceearth: the map strip through its window, the markers on
    it, the selected country's plate and name, the frame over them all, the
    hint while no country is chosen, the action buttons. The strip scrolls
    at run time, and the markers and the plate with it: each stands
    somewhere in the region the code keeps it in (the window; the frame's
    porthole for the plate)."""

    def __init__(self, root, size):
        self.size = size
        c = self.code = Code(root, "sources/screens/ge_interfaceearth.cpp", ["sources/screens/ge_interfaceearth.hpp"])
        levels = Code(root, "sources/flow/ge_level.cpp")
        levels.site("constexpr country kCountries[GE_LEVEL_NBRECORD] = {", "the countries")
        self.keys = sorted({levels.value(r["key"]) for r in linepictures.records(levels.text).get("kCountries", [])})
        if not self.keys:
            raise Unread(f"{levels.path}: cannot read the countries' names")
        travel = Code(root, "sources/flow/ge_game_travel.cpp")
        window = travel.site("earth->init(frompocket, @x, @y, @speed, @idle);", "the map's window")
        self.window = (window["x"], window["y"])
        c.site("windowposition = ge_vec2d(ge_zerlan_scalex(x), ge_zerlan_scaley(y));", "the window's place")
        c.site("const int32_t side = map ? std::min(map->getsizex(), map->getsizey()) : 0; windowsize = "
               "ge_vec2d(side, side);", "the window's size")
        self.map = c.site("map = loadearth(@file);", "the map")["file"]
        self.frame = c.site("frame = loadearth(@file);", "the frame")["file"]
        self.label = c.site("label = loadearth(@file);", "the plate")["file"]
        self.generic = c.site("genericmarker = loadearth(@file);", "the marker")["file"]
        c.site("void drawearth(qx_bitmap* picture, int32_t x, int32_t y, int32_t mode) { if (picture) "
               "qx_screen_drawbitmap(x, y, picture->getbitmap(), mode, 255, 255, 255, 255); }",
               "the drawing of a picture")
        c.site("void drawblock(qx_bitmap* picture, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width, "
               "int32_t height, int32_t mode) { if (picture && width > 0 && height > 0) "
               "qx_screen_drawbitmapblock(x, y, sx, sy, width, height, picture->getbitmap(), mode, 255, 255, 255, 255); }",
               "the drawing of a part")
        self.markers = [r["picture"] for r in c.sites("{@picture, @w, @h}", "the markers' kinds")
                        if isinstance(r["picture"], str) and r["picture"].startswith("bitmaps/")]
        # Screen 0, which the map never shows: the backdrop behind it, the
        # selected country's photo and name.
        c.site('engine->setscreen(0); engine->viewpicture(@file); engine->setscreen(1); drawearth(frame, 0, 0, 8);',
               "the screens made")
        c.site("engine->setscreen(0); ... engine->viewpicture(photo); if (const char16_t* name = countryname(record)) "
               "ge_font_drawtext(1, name, ...); engine->setscreen(1);", "the country shown on screen 0")
        c.sites("showselected(...);", "the country shown")
        shown = c.body("void ge_interfaceearth::display()", "the map's drawing")
        c.site("drawblock(map, wp.x + s + w, wp.y, 0, 0, ws.x - s - w, h, 0); drawblock(map, wp.x, wp.y, w - s, 0, "
               "std::min(ws.x, s), ws.y, 0); drawblock(map, wp.x, wp.y, -s, 0, ws.x, ws.y, 0);", "the strip", *shown)
        c.site("if (p.x + size.x >= wp.x && p.y + size.y >= wp.y && p.x <= wp.x + ws.x && p.y <= wp.y + ws.y) "
               "m->display();", "the markers in the window", *shown)
        c.site("if (r && *r && labelshown) drawlabel(*r);", "the plate", *shown)
        c.site("for (const auto& piece : kFramepieces) { const int32_t x = ge_zerlan_scalex(piece[0]), y = "
               "ge_zerlan_scaley(piece[1]); drawblock(frame, x, y, x, y, ge_zerlan_scalex(piece[2]), "
               "ge_zerlan_scaley(piece[3]), 8); }", "the frame's pieces", *shown)
        c.site("constexpr int32_t kFramepieces[5][4] = {", "the pieces")
        start = c.text.index("{", c.spans[-1][0])
        self.pieces = [tuple(int(v) for v in re.findall(r"-?\d+", r)) for r in linepictures.arguments(c.text, start)
                       if r.startswith("{")]
        self.hintkey = c.strings.get("kHintkey")
        c.site("if (gethintbox(&hx, &hy, &hw, &hh)) ge_font_drawtext(0, "
               "ge_subtitle_gettext(ge_subtitle_find(kHintkey)), static_cast<float>(hx + hw / 2), "
               "static_cast<float>(hy), 246, 240, 226, 0, 1);", "the hint", *shown)
        hint = c.body("int32_t ge_interfaceearth::gethintbox(int32_t* x, int32_t* y, int32_t* w, int32_t* h) const",
                      "the hint's place")
        side = c.site("const int32_t left = backnormal ? ge_zerlan_scalex(@x) + backnormal->getsizex() : 0; "
                      "const int32_t right = closenormal ? qx_screen_getsizex() - @right : qx_screen_getsizex(); "
                      "*x = (left + right) / 2 - width / 2; *y = ge_zerlan_scaley(kHinty);", "the hint's side", *hint)
        self.hintside = side
        self.hinty = c.ints.get("kHinty")
        c.site("for (ge_button* b : {dossier, treasure, travelbutton, closebutton, backbutton}) if (b) b->display();",
               "the buttons", *shown)
        label = c.body("void ge_interfaceearth::drawlabel(const ge_levelrecord* record)", "the plate's drawing")
        c.site("qx_screen_drawline(...);", "the plate's stem", *label)
        c.site("drawblock(label, x, y, 0, 0, left, h, 8); "
               "drawblock(label, x + left, y, lw - (w - left), 0, w - left, h, 8);", "the plate's picture", *label)
        self.name = c.site("ge_font_drawtext(@font, name, static_cast<float>(labelposition.x), static_cast<float>(y + "
                           "ge_zerlan_scaley(@dy)), 0, 0, 0, @cells, @align);", "the country's name", *label)
        porthole = c.site("constexpr double kPortholex = @x, kPortholey = @y, kPortholer = @r;", "the porthole")
        self.porthole = (porthole["x"], porthole["y"], porthole["r"])
        c.site("labelposition = placeplate(at, size, (labelsize.x + 1) / 2, (labelsize.y + 1) / 2, others, nothers);",
               "the plate's place")
        c.site("const double maxv = std::max(0.0, std::sqrt(std::max(0.0, 1 - hu * hu)) - hv);", "the plate kept in")
        self.pad = c.ints.get("kPlatepad")
        self.buttons = {}
        for name, normal in (("dossier", "dossiernormal"), ("treasure", "treasurenormal"),
                             ("travelbutton", "travelnormal")):
            at = c.site(f"{name} = actionbutton({normal}, ge_zerlan_scalex(@x), ge_zerlan_scaley(@y), ...);",
                        f"the {name}")
            self.buttons[name] = (c.site(f"{normal} = loadearth(@file);", f"the {name}'s picture")["file"], at["x"],
                                  at["y"])
        close = c.site("closebutton = actionbutton(closenormal, sw - @x, sh - @up, ...);", "the close button")
        self.buttons["closebutton"] = (c.site("closenormal = loadearth(@file);", "the close button's picture")["file"],
                                       W - close["x"], H - close["up"])
        back = c.site("backbutton = actionbutton(backnormal, ge_zerlan_scalex(@x), sh - @up, ...);", "the back button")
        self.buttons["backbutton"] = (c.site("backnormal = loadearth(@file);", "the back button's picture")["file"],
                                      back["x"], H - back["up"])

    def looks(self, pictures):
        """Travel and consult, with no country chosen and with each one: the
        screen once the buttons have slid in."""
        keys = self.keys
        wx, wy = self.window
        side = min(self.size(self.map) or (0, 0))
        window = (wx, wy, wx + side, wy + side)
        found = []
        for mode in ("travel", "consult"):
            shown = ["dossier", "treasure"] + (["travelbutton"] if mode == "travel" else ["closebutton", "backbutton"])
            base = (("region", self.map, COPY, (window,), None),)
            for marker in self.markers + [self.generic]:
                w, h = self.size(marker) or (0, 0)
                base += (("region", marker, KEYED, ((window[0] - w, window[1] - h, window[2] + w, window[3] + h),),
                          None),)
            pieces = tuple(("part", self.frame, x, y, KEYED, x, y, w, h, w, h) for x, y, w, h in self.pieces)
            buttons = tuple(button(*self.buttons[b]) for b in shown)
            left = self.hintside["x"] + (self.size(self.buttons["backbutton"][0]) or (0, 0))[0] if mode == "consult" \
                else 0
            right = W - self.hintside["right"] if mode == "consult" else W
            hint = (("words", self.hintkey, (left + right) // 2, self.hinty, 0, 1, 0, None),)
            found.append(base + pieces + hint + buttons)
            cx, cy, r = self.porthole
            plate = (("region", self.label, KEYED, tuple(disk(cx, cy, r, 0)), None),)
            for key in keys:
                name = (("region", None, KEYED, tuple(disk(cx, cy, r, self.pad)), key),)
                found.append(base + plate + name + pieces + buttons)
        return found


# ---- The item bar ----

class Itembar:
    """ge_inventory: over the scene, the tab at the top while the bar is
    closed; the bar open, its items in their slots, the pocket device's
    button and the tab under it. An item the player drags follows the
    pointer: it stands where the player puts it."""

    def __init__(self, root, size):
        self.size = size
        c = self.code = Code(root, "sources/screens/ge_inventory.cpp", ["sources/screens/ge_inventory.hpp"])
        flow = Code(root, "sources/flow/ge_game.cpp")
        made = flow.site('bar->init(@name, @bar, @close, @open, @x, @y, @slotw, @sloth, @itemw, @itemh, @space, '
                         '@count);', "the bar's making")
        self.made = made
        c.site("firstslot = ge_vec2d(ge_zerlan_scalex(firstx), ge_zerlan_scaley(firsty));", "the first slot")
        self.slots = made["count"] if isinstance(made["count"], int) else c.ints.get("GE_INVENTORY_SLOTS")
        c.site("slot->moveto(ge_vec2d(firstslot.x + i * (slotsize.x + spacing), firstslot.y));", "the slots")
        c.site("s->position = ge_vec2d(position.x + (slotsize.x - itemsize.x) / 2, position.y + (slotsize.y - "
               "itemsize.y) / 2);", "an item in its slot")
        c.site("if (item->picture) item->picture->changesize(itemsize.x, itemsize.y);", "an item's size")
        sized = c.site("barpicture = ge_frontend_loadscaled(barfile); if (barpicture) "
                       "barpicture->changesize(ge_zerlan_scalex(@w), barheight);", "the bar's size")
        self.bar = (sized["w"], c.ints.get("kBarheight"))
        c.site("barheight = ge_zerlan_scaley(kBarheight);", "the bar's height")
        c.site("tab->setposition(ge_zerlan_scalex(kBarwidth / 2) - tab->getsize().x / 2, 0);", "a tab's place")
        c.site("for (ge_button* tab : {closetab, opentab}) if (tab) tab->setposition(tab->getposition().x, "
               "barposition.y + barheight);", "the tabs under the bar")
        pocket = c.site("ipocketbutton = new ge_button(ipocketpicture, ge_vec2d(ge_zerlan_scalex(@x), "
                        "ge_zerlan_scaley(@y)), ge_vec2d(0, 0), -1);", "the pocket device's button")
        self.pocket = (pocket["x"], pocket["y"])
        c.site("constexpr const char* kLookfiles[] = {nullptr, @idle, @mail, @call};", "the button's looks")
        start = c.text.index("{", c.spans[-1][0])
        self.lookfiles = [c.value(v) for v in linepictures.arguments(c.text, start)[1:]]
        c.site("void drawcopy(qx_bitmap* picture, int32_t x, int32_t y) { if (picture) qx_screen_drawbitmap(x, y, "
               "picture->getbitmap(), 0, 255, 255, 255, 255); }", "the drawing of the bar")
        shown = c.body("void ge_inventory::display()", "the bar's drawing")
        c.site("drawcopy(barpicture, 0, barposition.y);", "the bar", *shown)
        c.site("if (s) ge_frontend_draw(s->picture, s->dragging ? s->dragposition.x : s->position.x, s->dragging ? "
               "s->dragposition.y : s->position.y);", "the items", *shown)
        c.site("if (look != GE_IPOCKET_NONE && ipocketbutton) ipocketbutton->drawat(ipocketbutton->getposition().x, "
               "ipocketbutton->getposition().y + barposition.y);", "the pocket device's button drawn", *shown)
        c.site("if (dragged) ge_frontend_draw(dragged->picture, dragged->dragposition.x, dragged->dragposition.y);",
               "the item dragged", *shown)
        c.site("if (closetab) closetab->display(); if (opentab) opentab->display();", "the tabs", *shown)
        # The device zoomed in from the button as its hub opens, which
        # covers the screen at once.
        c.site("effect->zoomin(@file, @x0, @y0, @x1, @y1, @w, @h, @ms, ...);", "the device opening")
        items = Code(root, "sources/screens/ge_itemlist.cpp")
        items.site("constexpr const char* kItemfiles[GE_ITEM_COUNT] = {", "the items' pictures")
        self.items = [items.value(v) for v in linepictures.arguments(items.text, items.text.index("{",
                                                                                                  items.spans[-1][0]))]
        c.site("if (mouse && mouse->hasactivity() && !ge_mouse::isinputblocked()) result = input(mouse);",
               "the bar's input")
        c.site("void ge_inventory::closenow() { close(); speed = kClosenowspeed; update(); }", "the bar closed at once")

    def looks(self, items, pictures):
        """Closed, then open with the items held (their pictures, in
        order): the layers laid over the scene."""
        m = self.made
        tabw = (self.size(m["open"]) or (0, 0))[0]
        closed = (button(m["open"], W // 2 - tabw // 2, 0),)
        w, h = self.size(m["bar"]) or (0, 0)
        bar = (("part", m["bar"], 0, 0, COPY, 0, 0, w, h, self.bar[0], self.bar[1]),)
        for i, item in enumerate(items[:self.slots]):
            iw, ih = self.size(item) or (0, 0)
            x = m["x"] + i * (m["slotw"] + m["space"]) + (m["slotw"] - m["itemw"]) // 2
            y = m["y"] + (m["sloth"] - m["itemh"]) // 2
            bar += (("part", item, x, y, KEYED, 0, 0, iw, ih, m["itemw"], m["itemh"]),)
        bar += tuple(button(f, self.pocket[0], self.pocket[1]) for f in self.lookfiles if f)
        tabw = (self.size(m["close"]) or (0, 0))[0]
        bar += (button(m["close"], W // 2 - tabw // 2, self.bar[1]),)
        return [closed, bar]


# ---- What the flow shows on them ----

LANGUAGES = ("fr", "uk", "es", "de")


class Flow:
    """What the game's flow fills the screens with, read from its tables:
    each country's dossier and each level's briefing on the dossier screen
    (ge_game_dossiers.cpp), the phone's lines (ge_game_calls.cpp). Each
    record alone gives the screen it fills, whenever the flow shows it, so
    every record is read."""

    def __init__(self, root):
        c = self.code = Code(root, "sources/flow/ge_game_dossiers.cpp")
        c.site('void photoname(char* out, const char* photos, const char* suffix, bool language) { '
               'qx_str_copy(out, "bitmaps/"); qx_str_append(out, photos); qx_str_append(out, suffix); '
               'if (language) qx_str_append(out, ge_gameengine::getinstance()->getlanguage()); '
               'qx_str_append(out, ".lmd"); }', "a photo's name")
        self.dossierscreen = c.site('screen->init(known ? kDossiers[level - 2].title : "", @back, travelling ? @away '
                                    ': @home, @first);', "a dossier's buttons")
        c.site(r"const char suffix[] = {'_', 'p', 'h', '0', '1', page.photo, page.photo == 'b' ? '_' : '\0', '\0'}; "
               r"photoname(photo, d.photos, suffix, page.photo == 'b');", "a dossier page's photo")
        self.briefingscreen = c.site("screen->init(title, @back, onwardstyle, @first);", "a briefing's buttons")
        c.site('photoname(photo, photos, @suffix, true);', "a briefing's photo")
        self.briefingsuffix = c.value(re.search(r'photoname\(photo, photos, ("[^"]*"), true\)', c.text).group(1))
        self.briefingstyles = [r["style"] for r in c.sites("runbriefingpage(engine, ..., @style);",
                                                            "a briefing's page")]
        c.site('photoname(background, b.photos, @suffix, true); showcaptionsequence(...);', "a briefing's captions")
        tables = linepictures.records(c.text)
        self.dossiers = []
        for record in tables.get("kDossiers", []):
            photos, title = c.value(record["photos"]), c.value(record["title"])
            pages = []
            for page in linepictures.arguments(record["pages"], 0):
                fields = linepictures.arguments(page, 0) if page.startswith("{") else []
                if len(fields) < 2:
                    continue
                letter = fields[0].strip("'")
                keys = [c.value(k) for k in linepictures.arguments(fields[1], 0) if k]
                names = [f"bitmaps/{photos}_ph01{letter}_{lang}.lmd" for lang in LANGUAGES] if letter == "b" else [
                    f"bitmaps/{photos}_ph01{letter}.lmd"]
                pages.append((names, keys))
            self.dossiers.append((title, pages))
        self.briefings = [(c.value(r["photos"]), c.value(r["title"]), c.value(r["text"]))
                          for r in tables.get("kBriefings", [])]
        self.waiting = [(int(r["index"]), c.value(r["text"])) for r in tables.get("kWaiting", [])]
        calls = self.calls = Code(root, "sources/flow/ge_game_calls.cpp")
        speakers = {name: [c.value(k) for k in re.findall(linepictures.STRING, keys)]
                    for name, keys in re.findall(r"constexpr speaker (k\w+)\{\{([^}]*)\}\};", calls.text)}
        calls.site("void addphoneline(ge_cellular* phone, const phoneline& l) { phone->addline(l.text, l.portrait, "
                   "l.who->caption[0], l.who->caption[1], l.who->caption[2], l.badge); }", "a line given to the phone")
        self.lines = []
        for table, records in linepictures.records(calls.text).items():
            for r in records:
                who = speakers.get(r.get("who", "").lstrip("&"))
                if who is None:
                    raise Unread(f"{calls.path}: cannot read the speaker of line {r.get('text')}")
                self.lines.append((calls.value(r["text"]), calls.value(r["portrait"]), who))

    def dossierruns(self):
        """(where, title, back, onward, first, pages) of every dossier as
        the world map shows it, travelling or not; pages: [(photo,
        [keys])], a page of each language's photo where it has one."""
        s = self.dossierscreen
        for level, (title, pages) in enumerate(self.dossiers, 2):
            for lang in range(len(LANGUAGES)):
                chosen = [(names[min(lang, len(names) - 1)], keys) for names, keys in pages]
                for onward in (s["away"], s["home"]):
                    yield (f"{self.code.path}: the dossier of level {level}", title, s["back"], onward, s["first"],
                           chosen)

    def briefingruns(self):
        """The same of every briefing's page (and of those that wait for
        the level before)."""
        s = self.briefingscreen
        for index, (photos, title, text) in enumerate(self.briefings):
            texts = [text] + [t for i, t in self.waiting if i == index]
            for lang in LANGUAGES:
                photo = f"bitmaps/{photos}{self.briefingsuffix}{lang}.lmd"
                for key in texts:
                    for style in self.briefingstyles:
                        yield (f"{self.code.path}: the briefing of level {index + 2}", title, s["back"], style,
                               s["first"], [(photo, [key])])
