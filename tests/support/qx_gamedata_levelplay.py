#!/usr/bin/env python3
"""Every way a player can go through a level, played from its code.

A level's constructor plays the whole level: scenes set up, lines said,
loops that wait for the player's clicks, handlers that test the level's
flags. This module runs that code (read by qx_gamedata_levelcode.py) the
way the game would, on every way at once: where the game waits for the
player (a frame: which zone is clicked, if any), asks a question (which
answer), plays a minigame (its result) or reads a value it cannot know (a
timer, a counter kept elsewhere), the run splits into one run per
outcome. A run that comes back to a loop in a state it has already been
in, in the same calls, goes no further: what follows was played already.
Counters past WIDEN become unknown, so that every run ends.

What a player meets is told to an observer as it happens, with the run's
state: each dialogue line (its key and background), each caption typed
over the story's screens (the pictures the drawing screen holds), each
wait the player looks through (timed, or for a click), each time the
scene's pages are shown (the loaded pages), each close-up's modal page
(the pages the player looks at), each time the player is free to act,
each page loaded and unloaded. What each screen holds is followed as a
stack of layers, the pictures each drawing call lays at its place and the texts typed over
them (qx_gamedata_layers.py, the one table of what the framework's calls
draw). The observer keeps what it remembers in the run's state (its
world), so that runs that differ in it are played on their own.

The game's and the engine's calls the levels make are modelled by name
(NATIVES and METHODS below); a call the model does not know stops the
play with its file and line, so that a new call is never skipped in
silence.
"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import qx_gamedata_layers as layers  # noqa: E402

# The largest number a variable keeps: the levels count a few things (a
# try, a step, a mask), and a counter beyond is unknown.
WIDEN = 12


class Unknown:
    """A number the code cannot know (a timer, a minigame's result)."""
    __slots__ = ()

    def __repr__(self):
        return "?"


class Object:
    """An object the code holds and calls (the engine, an effect, the bar)."""
    __slots__ = ()

    def __repr__(self):
        return "obj"


class This:
    """The level itself, as its code names it (this, a handler's level)."""
    __slots__ = ()

    def __repr__(self):
        return "this"


ANY, OBJ, THIS = Unknown(), Object(), This()


class Record:
    """A record of one of the program's types (a line, a scene, a mail):
    its values by field name."""
    __slots__ = ("type", "values", "names")

    def __init__(self, type_, values, names):
        self.type, self.values, self.names = type_, tuple(values), names

    def field(self, name):
        return self.values[self.names.index(name)]

    def __eq__(self, other):
        return isinstance(other, Record) and self.values == other.values

    def __hash__(self):
        return hash(self.values)

    def __repr__(self):
        return f"{self.type}{self.values}"


class MemberPtr:
    """&level::name: a member of the level (a page, a flag) or a handler."""
    __slots__ = ("name",)

    def __init__(self, name):
        self.name = name

    def __eq__(self, other):
        return isinstance(other, MemberPtr) and self.name == other.name

    def __hash__(self):
        return hash(("mp", self.name))

    def __repr__(self):
        return "&" + self.name


class Lambda:
    """A lambda and the frame it was made in, whose names it reads."""
    __slots__ = ("params", "body", "frame")

    def __init__(self, params, body, frame):
        self.params, self.body, self.frame = params, body, frame

    def __eq__(self, other):
        return isinstance(other, Lambda) and self.body is other.body and self.frame == other.frame

    def __hash__(self):
        return hash((id(self.body), self.frame))


class Step:
    """A step of a cut scene, as the level kit's step functions make it."""
    __slots__ = ("args",)

    def __init__(self, args):
        self.args = args

    def __eq__(self, other):
        return isinstance(other, Step) and self.args == other.args

    def __hash__(self):
        return hash(("step", self.args))


class Bound:
    """A table's or a text's own call: steps.begin(), steps.size(),
    name.c_str(); a record's member function: s.view(...)."""
    __slots__ = ("base", "what")

    def __init__(self, base, what):
        self.base, self.what = base, what


class Method:
    """A member of an object the play does not model: its method to call
    (modelled by name) or its field (unknown)."""
    __slots__ = ("name", "base")

    def __init__(self, name, base=None):
        self.name, self.base = name, base


class Ref:
    """An lvalue: ("member", name) ("global", name) ("local", frame, name)
    or ("elem", ref, index)."""
    __slots__ = ("where",)

    def __init__(self, where):
        self.where = where

    def __eq__(self, other):
        return isinstance(other, Ref) and self.where == other.where

    def __hash__(self):
        return hash(("ref", self.where))


class Undecided:
    """This frame's click, not chosen yet: the zones already said not to
    hold."""
    __slots__ = ("excluded",)

    def __init__(self, excluded=frozenset()):
        self.excluded = excluded

    def __eq__(self, other):
        return isinstance(other, Undecided) and self.excluded == other.excluded

    def __hash__(self):
        return hash(("undecided", self.excluded))


class Env:
    """One run's state."""
    __slots__ = ("members", "globals", "frames", "pages", "disabled", "items", "click", "leave", "depth", "held",
                 "draw", "world")

    @staticmethod
    def new():
        e = Env.__new__(Env)
        e.members, e.globals, e.frames = {}, {}, []
        e.pages, e.disabled, e.items = (), {}, frozenset()
        # held: each screen's stack of layers (qx_gamedata_layers.py).
        e.click, e.leave, e.depth, e.held, e.draw, e.world = None, 0, 0, ((), ()), 1, None
        return e

    def copy(self):
        e = Env.__new__(Env)
        e.members, e.globals = dict(self.members), dict(self.globals)
        e.frames = [(list(dict(s) for s in scopes), parent) for scopes, parent in self.frames]
        e.pages, e.disabled, e.items = self.pages, dict(self.disabled), self.items
        e.click, e.leave, e.depth, e.held, e.draw, e.world = (self.click, self.leave, self.depth, self.held, self.draw,
                                                              self.world)
        return e


class Stop(Exception):
    pass


def isnum(v):
    return isinstance(v, int) and not isinstance(v, bool)


class Listener:
    """What the play tells whoever follows it, one method an event, each
    handed the moment's Env and the place in the code; an answer other than
    None is the world the play goes on with. A follower takes the events it
    follows and inherits the rest, which change nothing."""

    def asked(self, env, where, *args):
        return None

    def called(self, env, where, *args):
        return None

    def caption(self, env, where, *args):
        return None

    def free(self, env, where, *args):
        return None

    def line(self, env, where, *args):
        return None

    def loaded(self, env, where, *args):
        return None

    def looked(self, env, where, *args):
        return None

    def mailed(self, env, where, *args):
        return None

    def moved(self, env, where, *args):
        return None

    def shown(self, env, where, *args):
        return None

    def unloaded(self, env, where, *args):
        return None

    def zoomed(self, env, where, *args):
        return None


class Player:
    """Plays a level's Program. observer: an object with line(env, where,
    key, portrait, background), caption(env, where, key, pictures),
    looked(env, where, clicked), shown(env, where), zoomed(env, where,
    stack), moved(env, where, call, args, stack under it) (a picture slid
    or zoomed), free(env, where) (the player free to act, told before the
    play looks whether it has met this frame in this state), asked(env, where, background, speakers) (a question:
    [(portrait, keys)]), called(env, where, lines) (the phone's lines),
    mailed(env, where, mail), loaded(env, where, page) and unloaded(env,
    where, page), each returning the new world (or
    None for no change); zones: a page's zone names; pictures: {file:
    (width, height, alpha, ...)}, the manifest's pictures (what the
    story's screens hold: where a picture covers the screen or leaves
    it)."""

    def __init__(self, program, observer, zones, pictures, where):
        self.p = program
        self.observer = observer
        self.zones = zones
        self.pictures = pictures
        self.where = where
        self.visited = {}
        self.rest = []        # the statements still to run: (statements, index)
        self.restreads = {}
        self.readcache = {}
        self.context = []
        self.line = 0
        self.sites = []       # the lines of the calls the run is in, outermost first
        self.records = []     # the records whose member functions are running
        self.cache = {}  # the file's constants, valued once
        self.givencache = None

    def picturesize(self, file):
        entry = self.pictures.get(file)
        return entry[:2] if entry else None

    # ---- entry ----
    def play(self, function, args=()):
        """Plays the function (the level's constructor, a prologue, a story
        of the flow) from a fresh state on every way through it, given the
        arguments; the runs at its end."""
        env = Env.new()
        for name, (words, dims, init) in self.p.members.items():
            if name in self.p.static:
                continue
            value = self.constant(init, env, words, dims) if init is not None else self.zero(words, dims)
            env.members[name] = value
        return self.callfunction(function, list(args), env, None)

    def zero(self, words, dims):
        if dims:
            size = self.size(dims[0])
            return tuple(self.zero(words, dims[1:]) for _ in range(size if isnum(size) else 0))
        if "*" in words:
            return None
        record = self.recordtype(words)
        if record:
            inits = self.p.fieldinits.get(record, {})
            return Record(record, [self.constant(inits[f], None, w, d) if f in inits else self.zero(w, d)
                                   for f, w, d in self.p.records[record]], [f for f, _, _ in self.p.records[record]])
        return 0

    def size(self, dim):
        """A table's declared size: a number, a constant, or none given."""
        if isinstance(dim, str):
            dim = dim.strip()
        if dim is None or dim == "":
            return None
        if isinstance(dim, str):
            return int(dim) if dim.isdigit() else self.size(("name", dim))
        return self.constant(dim, None, [], [])

    def recordtype(self, words):
        for w in words:
            w = self.p.aliases.get(w, w)
            if w.split("::")[-1] in self.p.records:
                return w.split("::")[-1]
        return None

    def constant(self, expr, env, words, dims):
        results = self.eval(expr, env or Env.new())
        if len(results) != 1:
            self.fail("a constant with several values")
        return self.coerce(results[0][1], words, dims)

    def coerce(self, value, words, dims):
        """A value as its declared type: brace lists into records."""
        if dims or "*" in words and isinstance(value, tuple) and value and not isinstance(value[0], (str, int)):
            if isinstance(value, tuple):
                items = [self.coerce(v, words, dims[1:] if dims else []) for v in value]
                # A table given fewer values than its size: the rest are zero.
                size = self.size(dims[0]) if dims else None
                if isnum(size) and len(items) < size:
                    items += [self.zero(words, dims[1:]) for _ in range(size - len(items))]
                return tuple(items)
            return value
        record = self.recordtype(words)
        if record and isinstance(value, tuple) and "*" not in words:
            fields = self.p.records[record]
            values = list(value) + [None] * (len(fields) - len(value))
            return Record(record, [self.coerce(v, w, d) for v, (_, w, d) in zip(values, fields)],
                          [f for f, _, _ in fields])
        return value

    def fail(self, why):
        raise Stop(f"{self.where}:{self.line}: {why}")

    # ---- names ----
    def lookup(self, env, name):
        """A Ref, or a value (constants, functions, enumerations)."""
        bare = self.unqualified(name)
        frame = len(env.frames) - 1
        while frame >= 0:
            scopes, parent = env.frames[frame]
            for s in reversed(scopes):
                if bare in s:
                    return Ref(("local", frame, bare))
            frame = parent if parent is not None else -1
        if bare in self.p.members:
            if bare in self.p.static:
                target = self.p.members[bare][2]
                return Ref(("global", target[1] if target and target[0] == "name" else bare))
            return Ref(("member", bare))
        if bare in env.globals:
            return Ref(("global", bare))
        if bare in self.p.constants and "extern" in self.p.constants[bare][0]:
            # A global of the game, declared: the code may write it.
            return Ref(("global", bare))
        if bare in self.p.constants:
            if bare not in self.cache:
                words, dims, init = self.p.constants[bare]
                self.cache[bare] = self.constant(init, None, words, dims) if init is not None else self.zero(words,
                                                                                                             dims)
            return self.cache[bare]
        if bare in self.p.enums:
            return self.p.enums[bare]
        if bare in self.p.functions or name in NATIVES or bare in NATIVES:
            return ("function", name)
        if bare.startswith(("ge_", "qx_", "GE_", "QX_")) and bare == bare.strip():
            return Ref(("global", bare))
        self.fail(f"cannot resolve {name}")

    def unqualified(self, name):
        parts = name.split("::")
        if len(parts) > 1 and (parts[-2] in self.p.classes or self.p.aliases.get(parts[-2]) in self.p.classes):
            return parts[-1]
        return parts[-1] if parts[0] in ("std",) else name

    def read(self, env, ref):
        kind = ref.where[0]
        if kind == "member":
            return env.members.get(ref.where[1], 0)
        if kind == "global":
            return env.globals.get(ref.where[1], ANY)
        if kind == "local":
            _, frame, name = ref.where
            for s in reversed(env.frames[frame][0]):
                if name in s:
                    v = s[name]
                    return self.read(env, v) if isinstance(v, Ref) and s.get(("&", name)) else v
            self.fail(f"{name} read out of its scope")
        if kind == "elem":
            base = self.read(env, ref.where[1])
            index = ref.where[2]
            if isinstance(base, tuple) and isnum(index) and 0 <= index < len(base):
                return base[index]
            if isinstance(base, str) and isnum(index):
                # A text's character, its end's zero past it.
                return ord(base[index]) if 0 <= index < len(base) else 0
            return ANY
        if kind == "field":
            return self.read(env, ref.where[1]).field(ref.where[2])
        self.fail("a value read from nowhere")

    def write(self, env, ref, value):
        if isnum(value) and abs(value) > WIDEN:
            value = ANY
        kind = ref.where[0]
        if kind == "member":
            env.members[ref.where[1]] = value
        elif kind == "global":
            env.globals[ref.where[1]] = value
        elif kind == "local":
            _, frame, name = ref.where
            for s in reversed(env.frames[frame][0]):
                if name in s:
                    if s.get(("&", name)):
                        return self.write(env, s[name], value)
                    s[name] = value
                    return
            self.fail(f"{name} written out of its scope")
        elif kind == "elem":
            base = self.read(env, ref.where[1])
            index = ref.where[2]
            if isinstance(base, tuple) and isnum(index) and 0 <= index < len(base):
                self.write(env, ref.where[1], base[:index] + (value,) + base[index + 1:])
            elif isinstance(base, tuple) and index is ANY:
                self.write(env, ref.where[1], tuple(ANY for _ in base))
        elif kind == "field":
            record = self.read(env, ref.where[1])
            self.write(env, ref.where[1], Record(record.type, [value if n == ref.where[2] else v for n, v in
                                                               zip(record.names, record.values)], record.names))
        else:
            self.fail("a value written to nowhere")

    def declare(self, env, name, value, ref=False):
        scopes = env.frames[-1][0]
        scopes[-1][name] = value
        if ref:
            scopes[-1][("&", name)] = True

    # ---- expressions: each gives [(env, value)] ----
    def value(self, env, v):
        return self.read(env, v) if isinstance(v, Ref) else v

    def eval(self, e, env):
        kind = e[0]
        if kind == "num":
            return [(env, e[1])]
        if kind == "str":
            return [(env, e[1])]
        if kind == "null":
            return [(env, None)]
        if kind == "this":
            return [(env, THIS)]
        if kind == "sizeof":
            return [(env, ANY)]
        if kind == "cast":
            return self.eval(e[1], env)
        if kind == "name":
            v = self.lookup(env, e[1])
            return [(env, self.value(env, v))]
        if kind == "list":
            return [(en, tuple(vs)) for en, vs in self.evalall(e[1], env)]
        if kind == "lambda":
            return [(env, Lambda(e[1], e[2], len(env.frames) - 1))]
        if kind == "addr":
            target = e[1]
            if target[0] == "name":
                bare = self.unqualified(target[1])
                if bare in self.p.members or bare in self.p.functions:
                    return [(env, MemberPtr(bare))]
            # The address of a record the code holds stands for the record
            # (the levels and the flow point at constant tables' records).
            return [(en, self.read(en, r) if isinstance(r, Ref) and isinstance(self.read(en, r), Record) else r)
                    for en, r in self.lvalue(target, env)]
        if kind == "deref":
            return [(en, self.value(en, v)) for en, v in self.eval(e[1], env)]
        if kind in ("index", "member", "arrow", "pmember"):
            return [(en, ANY if isinstance(r, Method) else self.value(en, r)) for en, r in self.lvalue(e, env)]
        if kind == "call":
            return self.call(e, env)
        if kind == "unary":
            op = e[1]
            if op in ("++", "--"):
                out = []
                for en, r in self.lvalue(e[2], env):
                    v = self.read(en, r)
                    v = v + (1 if op == "++" else -1) if isnum(v) else ANY
                    self.write(en, r, v)
                    out.append((en, self.read(en, r)))
                return out
            out = []
            for en, v in self.eval(e[2], env):
                if op == "!":
                    out += [(en2, int(not t)) for en2, t in self.truth(en, v, e[2])]
                elif op == "-":
                    out.append((en, -v if isnum(v) else ANY))
                elif op == "~":
                    out.append((en, ~v if isnum(v) else ANY))
                else:
                    out.append((en, v))
            return out
        if kind == "post":
            out = []
            for en, r in self.lvalue(e[2], env):
                v = self.read(en, r)
                self.write(en, r, v + (1 if e[1] == "++" else -1) if isnum(v) else ANY)
                out.append((en, v))
            return out
        if kind == "assign":
            out = []
            for en, r in self.lvalue(e[2], env):
                for en2, v in self.eval(e[3], en):
                    if e[1] != "=":
                        old = self.read(en2, r)
                        v = self.arith(e[1][:-1], old, v)
                    self.write(en2, r, v)
                    out.append((en2, v))
            return out
        if kind == "cond":
            out = []
            for en, c in self.eval(e[1], env):
                for en2, t in self.truth(en, c, e[1]):
                    out += self.eval(e[2] if t else e[3], en2)
            return out
        if kind == "bin":
            return self.binary(e, env)
        self.fail(f"an expression of kind {kind}")

    def evalall(self, exprs, env):
        results = [(env, [])]
        for x in exprs:
            nxt = []
            for en, vs in results:
                for en2, v in self.eval(x, en if len(results) == 1 else en.copy()):
                    nxt.append((en2, vs + [v]))
            results = nxt
        return results

    def arith(self, op, a, b):
        if isinstance(a, str) or isinstance(b, str):
            return a + b if op == "+" and isinstance(a, str) and isinstance(b, str) else OBJ
        if not isnum(a) or not isnum(b):
            return ANY
        if op in ("/", "%") and b == 0:
            return ANY
        return {"+": a + b, "-": a - b, "*": a * b, "/": int(a / b) if b else 0, "%": a % b if b else 0,
                "&": a & b, "|": a | b, "^": a ^ b, "<<": a << b, ">>": a >> b}[op]

    def binary(self, e, env):
        op = e[1]
        if op in ("&&", "||"):
            out = []
            for en, a in self.eval(e[2], env):
                for en2, t in self.truth(en, a, e[2]):
                    if (op == "&&") != t:
                        out.append((en2, int(t)))
                    else:
                        for en3, b in self.eval(e[3], en2):
                            out += [(en4, int(t2)) for en4, t2 in self.truth(en3, b, e[3])]
            return out
        out = []
        for en, a in self.eval(e[2], env):
            for en2, b in self.eval(e[3], en):
                if op in ("==", "!=", "<", "<=", ">", ">="):
                    out += self.compare(en2, op, a, b, e)
                else:
                    out.append((en2, self.arith(op, a, b)))
        return out

    def compare(self, env, op, a, b, e):
        if a is ANY or b is ANY or a is OBJ or b is OBJ:
            if op in ("==", "!=") and (a is OBJ and b is None or b is OBJ and a is None):
                return [(env, int(op == "!="))]
            # Either way; an unknown found equal to a number is that number
            # from then on.
            yes, no = env.copy(), env
            for side, other in ((e[2], b), (e[3], a)) if op in ("==", "!=") else ():
                if side[0] in ("name", "member", "arrow", "index") and isnum(other):
                    target = yes if op == "==" else no
                    for en, r in self.lvalue(side, target):
                        if en is target and isinstance(r, Ref) and self.read(target, r) is ANY:
                            self.write(target, r, other)
            return [(yes, 1), (no, 0)]
        if op == "==":
            return [(env, int(a == b))]
        if op == "!=":
            return [(env, int(a != b))]
        if not (isnum(a) or a is None) or not (isnum(b) or b is None):
            self.fail(f"{a!r} {op} {b!r}")
        a, b = a or 0, b or 0
        return [(env, int({"<": a < b, "<=": a <= b, ">": a > b, ">=": a >= b}[op]))]

    def truth(self, env, v, expr=None):
        if v is ANY:
            yes, no = env.copy(), env
            if expr is not None and expr[0] in ("name", "member", "arrow", "index"):
                for en, r in self.lvalue(expr, no):
                    if isinstance(r, Ref) and self.read(no, r) is ANY:
                        self.write(no, r, 0)
            return [(yes, True), (no, False)]
        if v is None or v == 0:
            return [(env, False)]
        return [(env, True)]

    # ---- lvalues: [(env, Ref or value)] ----
    def lvalue(self, e, env):
        kind = e[0]
        if kind == "name":
            return [(env, self.lookup(env, e[1]))]
        if kind == "this":
            return [(env, THIS)]
        if kind == "index":
            out = []
            for en, base in self.lvalue(e[1], env):
                for en2, i in self.eval(e[2], en):
                    if isinstance(base, Ref):
                        if i is ANY:
                            b = self.read(en2, base)
                            if isinstance(b, tuple) and b:
                                for k in range(len(b)):
                                    en3 = en2.copy() if k < len(b) - 1 else en2
                                    out.append((en3, Ref(("elem", base, k))))
                                continue
                        out.append((en2, Ref(("elem", base, i))))
                    elif isinstance(base, str) and isnum(i):
                        # A text's character, its end's zero past it.
                        out.append((en2, ord(base[i]) if 0 <= i < len(base) else 0))
                    elif isinstance(base, tuple):
                        if i is ANY:
                            for k, item in enumerate(base):
                                out.append((en2.copy() if k < len(base) - 1 else en2, item))
                        elif isnum(i) and 0 <= i < len(base):
                            out.append((en2, base[i]))
                        else:
                            self.fail(f"index {i} of a table of {len(base)}")
                    else:
                        out.append((en2, ANY))
            return out
        if kind in ("member", "arrow"):
            out = []
            for en, base in self.lvalue(e[1], env):
                if isinstance(base, Ref):
                    held = self.read(en, base)
                    if held is THIS:
                        out.append((en, Ref(("member", e[2]))))
                        continue
                    if isinstance(held, Record) and e[2] in held.names:
                        # A field of a record the code holds, which it may
                        # write.
                        out.append((en, Ref(("field", base, e[2]))))
                        continue
                    base = held
                if base is THIS:
                    out.append((en, Ref(("member", e[2]))))
                elif isinstance(base, Record) and e[2] in self.p.methods.get(base.type, {}):
                    out.append((en, Bound(base, e[2])))
                elif isinstance(base, Record):
                    out.append((en, base.field(e[2])))
                elif isinstance(base, str) and e[2] in ("c_str", "data"):
                    out.append((en, Bound(base, e[2])))
                elif isinstance(base, tuple) and e[2] in ("begin", "size", "data"):
                    out.append((en, Bound(base, e[2])))
                elif base is OBJ or base is ANY or base is None:
                    out.append((en, Method(e[2])))
                elif isinstance(base, str) and e[2] in PAGEMETHODS:
                    out.append((en, Method(e[2], base)))
                else:
                    self.fail(f"member {e[2]} of {base!r}")
            return out
        if kind == "pmember":
            out = []
            for en, obj in self.eval(e[1], env):
                for en2, mp in self.eval(e[2], en):
                    if obj is THIS and isinstance(mp, MemberPtr) and mp.name in self.p.functions:
                        out.append((en2, mp))
                    elif obj is THIS and isinstance(mp, MemberPtr):
                        out.append((en2, Ref(("member", mp.name))))
                    else:
                        self.fail("a member pointer on something else than the level")
            return out
        if kind == "cond":
            out = []
            for en, c in self.eval(e[1], env):
                for en2, t in self.truth(en, c, e[1]):
                    out += self.lvalue(e[2] if t else e[3], en2)
            return out
        if kind == "deref":
            return self.lvalue(e[1], env)
        return self.eval(e, env)

    # ---- calls ----
    def call(self, e, env):
        callee = e[1]
        # A method of an object or the level, or a function by name.
        out = []
        for en, target in self.lvalue(callee, env) if callee[0] != "name" else [(env, None)]:
            for en2, args in self.evalall(e[2], en):
                out += self.invoke(callee, target, args, en2, e)
        return out

    def invoke(self, callee, target, args, env, e):
        if callee[0] == "name":
            name = callee[1]
            bare = self.unqualified(name)
            local = None
            try:
                local = self.lookup(env, name)
            except Stop:
                pass
            if isinstance(local, Ref):
                fn = self.read(env, local)
                if isinstance(fn, Lambda):
                    return self.calllambda(fn, args, env, e)
                if isinstance(fn, MemberPtr):
                    return self.callmember(fn.name, args, env, e)
            # Another step of the record whose step is running.
            if self.records and bare in self.p.methods.get(self.records[-1].type, {}):
                return self.callmethod(self.records[-1], bare, args, env, e)
            native = NATIVES.get(name) or NATIVES.get(bare) or NATIVES.get(name.split("::")[-1])
            # The level kit is modelled: its header's own bodies are not played.
            if bare in self.p.functions and not (native and bare.startswith("ge_levelkit_")):
                return self.callfunction(bare, args, env, e)
            if native:
                return native(self, env, args, e)
            if bare.startswith("ge_minigame_") and bare.endswith("_play"):
                return nranunknown(self, env, args, e)
            self.fail(f"a call of {name}, which the play does not know")
        if isinstance(target, Ref):
            v = self.read(env, target)
            if isinstance(v, Lambda):
                return self.calllambda(v, args, env, e)
            if v is THIS or isinstance(v, MemberPtr):
                self.fail("a call through a member")
            target = v
        if isinstance(target, MemberPtr):
            return self.callmember(target.name, args, env, e)
        if isinstance(target, Bound) and isinstance(target.base, Record):
            return self.callmethod(target.base, target.what, args, env, e)
        if isinstance(target, Bound):
            return [(env, len(target.base) if target.what == "size" else target.base)]
        if isinstance(target, Method) and target.base is not None:
            return PAGEMETHODS[target.name](self, env, target.base, args)
        if isinstance(target, Method):
            method = target.name
            if callee[0] in ("arrow", "member") and callee[1][0] == "this":
                return self.callmember(method, args, env, e)
            native = METHODS.get(method) or (nranunknown if method.startswith("play") else None)
            if native is None:
                self.fail(f"a call of ->{method}, which the play does not know")
            return native(self, env, args, e)
        if isinstance(target, Ref) or target is None:
            self.fail("a call of nothing")
        if isinstance(target, Lambda):
            return self.calllambda(target, args, env, e)
        self.fail(f"a call of {target!r}")

    def callmember(self, name, args, env, e):
        if name in self.p.functions:
            return self.callfunction(name, args, env, e)
        self.fail(f"a call of the level's {name}, which the play does not find")

    def callfunction(self, name, args, env, e):
        options = [f for f in self.p.functions[name]
                   if sum(1 for p in f.params if p[2] is None) <= len(args) <= len(f.params)]
        if not options:
            self.fail(f"{name} called with {len(args)} arguments")
        f = options[0]
        env.frames.append(([{}], None))
        for (pname, ref, default, words), a in zip(f.params, list(args) + [None] * (len(f.params) - len(args))):
            if a is None and default is not None:
                a = self.constant(default, env, words, [])
            if isinstance(a, Ref) and not ref:
                a = self.read(env, a)
            self.declare(env, pname, self.coerce(a, words, []) if not isinstance(a, Ref) else a,
                         ref=isinstance(a, Ref))
        return self.within(f, lambda: self.body(f.body, env, f.returns, e))

    def within(self, f, run):
        """Runs a function's body, its lines said of the file it is written
        in."""
        saved = self.where
        self.where = f.where or saved
        try:
            return run()
        finally:
            self.where = saved

    def callmethod(self, record, name, args, env, e):
        """A record's member function (a script's step), its fields read as
        names of its body (what it writes to them stays in the call)."""
        options = [f for f in self.p.methods[record.type][name]
                   if sum(1 for p in f.params if p[2] is None) <= len(args) <= len(f.params)]
        if not options:
            self.fail(f"{record.type}::{name} called with {len(args)} arguments")
        f = options[0]
        env.frames.append(([dict(zip(record.names, record.values))], None))
        for (pname, ref, default, words), a in zip(f.params, list(args) + [None] * (len(f.params) - len(args))):
            if a is None and default is not None:
                a = self.constant(default, env, words, [])
            self.declare(env, pname, self.value(env, a))
        self.records.append(record)
        try:
            return self.within(f, lambda: self.body(f.body, env, f.returns, e))
        finally:
            self.records.pop()

    def calllambda(self, fn, args, env, e):
        env.frames.append(([{}], fn.frame))
        for (pname, ref, default, words), a in zip(fn.params, args):
            if pname:
                self.declare(env, pname, a)
        return self.body(fn.body, env, [], e)

    def body(self, stmt, env, returns, e):
        """A function's body run in the frame just pushed on env (popped
        after), called from e: [(env, value returned)]."""
        self.context.append(id(e))
        saved = self.line
        self.sites.append(saved)
        try:
            results = self.execute(stmt, env)
        finally:
            self.context.pop()
            self.sites.pop()
            self.line = saved
        out = []
        for en, signal in results:
            en.frames.pop()
            value = signal[1] if isinstance(signal, tuple) and signal[0] == "return" else None
            if returns and value is not None and not isinstance(value, Ref):
                value = self.coerce(value, returns, [])
            out.append((en, value))
        return out

    # ---- statements: each gives [(env, signal)] ----
    def execute(self, s, env):
        kind = s[0]
        if kind == "block":
            env.frames[-1][0].append({})
            runs = [(env, None)]
            for i, stmt in enumerate(s[1]):
                self.rest.append((s[1], i))
                nxt = []
                for en, signal in runs:
                    if signal is not None:
                        nxt.append((en, signal))
                    else:
                        nxt += self.execute(stmt, en)
                self.rest.pop()
                runs = nxt
            for en, _ in runs:
                en.frames[-1][0].pop()
            return runs
        if kind == "expr":
            if len(s) > 2:
                self.line = s[2]
            return [(en, None) for en, _ in self.eval(s[1], env)]
        if kind == "decl":
            self.line = s[2]
            runs = [env]
            for words, name, ref, dims, init in s[1]:
                nxt = []
                for en in runs:
                    if init is None:
                        self.declare(en, name, self.zero(words, dims))
                        nxt.append(en)
                        continue
                    results = self.lvalue(init, en) if ref else self.eval(init, en)
                    for en2, v in results:
                        if ref and isinstance(v, Ref):
                            self.declare(en2, name, v, ref=True)
                        else:
                            self.declare(en2, name, self.coerce(self.value(en2, v), words, dims))
                        nxt.append(en2)
                runs = nxt
            return [(en, None) for en in runs]
        if kind == "alias":
            self.p.aliases[s[1]] = s[2]
            return [(env, None)]
        if kind == "nop":
            return [(env, None)]
        if kind == "return":
            if s[1] is None:
                return [(env, ("return", None))]
            return [(en, ("return", v)) for en, v in self.eval(s[1], env)]
        if kind in ("break", "continue"):
            return [(env, kind)]
        if kind == "if":
            self.line = s[5]
            env.frames[-1][0].append({})
            runs = [env]
            if s[1] is not None:
                runs = [en for en, _ in self.execute(s[1], env)]
            out = []
            for en in runs:
                for en2, c in self.eval(s[2], en):
                    for en3, t in self.truth(en2, c, s[2]):
                        if t:
                            out += self.execute(s[3], en3)
                        elif s[4] is not None:
                            out += self.execute(s[4], en3)
                        else:
                            out.append((en3, None))
            for en, _ in out:
                en.frames[-1][0].pop()
            return out
        if kind == "switch":
            return self.switch(s, env)
        if kind in ("while", "do", "for"):
            return self.loop(s, env)
        if kind == "range":
            return self.rangefor(s, env)
        if kind in ("case", "default"):
            return [(env, None)]
        self.fail(f"a statement of kind {kind}")

    def switch(self, s, env):
        self.line = s[3]
        out = []
        stmts = s[2][1] if s[2][0] == "block" else [s[2]]
        labels = [(i, st) for i, st in enumerate(stmts) if st[0] in ("case", "default")]
        for en, v in self.eval(s[1], env):
            starts = []
            if v is ANY:
                starts = [i for i, _ in labels]
                if not any(st[0] == "default" for _, st in labels):
                    out.append((en.copy(), None))
            else:
                for i, st in labels:
                    if st[0] == "case" and self.eval(st[1], en)[0][1] == v:
                        starts = [i]
                        break
                else:
                    starts = [i for i, st in labels if st[0] == "default"]
                if not starts:
                    out.append((en, None))
            for k, start in enumerate(starts):
                run = en.copy() if k < len(starts) - 1 else en
                run.frames[-1][0].append({})
                runs = [(run, None)]
                for i in range(start, len(stmts)):
                    self.rest.append((stmts, i))
                    nxt = []
                    for r, signal in runs:
                        nxt += [(r, signal)] if signal is not None else self.execute(stmts[i], r)
                    self.rest.pop()
                    runs = nxt
                for r, signal in runs:
                    r.frames[-1][0].pop()
                    out.append((r, None if signal == "break" else signal))
        return out

    def seen(self, site, env):
        """True when this point was reached in this state before, in the
        same calls, or in one that differs only by more zones enabled (a
        zone more can only add ways: a zone is never tested for being
        off), so that what this run would meet was met there. Only the
        values the code can still read count (live())."""
        live = self.live()
        frames = []
        for scopes, parent in env.frames:
            for scope in scopes:
                for k, v in scope.items():
                    if isnum(v) and abs(v) > WIDEN:
                        scope[k] = ANY
            frames.append((tuple(tuple(sorted((k, v) for k, v in scope.items()
                                             if isinstance(k, tuple) or k in live)) for scope in scopes), parent))
        key = (tuple(self.context), site, tuple(sorted((k, v) for k, v in env.members.items() if k in live)),
               tuple(sorted((k, v) for k, v in env.globals.items() if k in live)), tuple(frames), env.pages,
               env.items, env.leave, env.depth, env.held, env.draw, env.world)
        disabled = env.disabled
        earlier = self.visited.setdefault(key, [])
        for other in earlier:
            if all(other[p][0] <= disabled[p][0] for p in disabled):
                return True
        earlier.append(dict(disabled))
        return False

    def live(self):
        """The names the code can still read from here: in the statements
        after the current one of every block being run (and the whole of
        every loop being run), and in every function they can call."""
        names = set()
        for stmts, i in self.rest:
            # A loop's statements are held in a tuple made as it starts:
            # the entry keeps it, so that its id is not another's later.
            key = (id(stmts), i)
            cached = self.restreads.get(key)
            if cached is None or cached[0] is not stmts:
                found = set()
                for stmt in (stmts if i < 0 else stmts[i + 1:]):
                    found |= self.reads(stmt)
                # The tables declared before, which the rest names (a
                # scene's zones and their handlers).
                for stmt in ([] if i < 0 else stmts[:i + 1]):
                    if stmt[0] == "decl":
                        found |= self.reads(stmt)
                cached = self.restreads[key] = (stmts, frozenset(found))
            names |= cached[1]
        # The armed call is read by the phone, at any frame.
        names.add(CALLSCENE)
        # A member that refers to a global of the game reads that global.
        for name in list(names):
            if name in self.p.static:
                target = self.p.members[name][2]
                if target and target[0] == "name":
                    names.add(target[1])
        return names

    def reads(self, node):
        """The names a piece of code reads (what it passes only to the
        calls that show nothing, such as scores and sounds, left out), with
        those of the functions, handlers and constants it names."""
        key = id(node)
        if key in self.readcache:
            return self.readcache[key]
        self.readcache[key] = frozenset()  # a function calling itself
        found = set()
        self.walk(node, found, False)
        self.readcache[key] = frozenset(found)
        return self.readcache[key]

    def walk(self, node, found, target):
        if isinstance(node, list):
            for n in node:
                self.walk(n, found, False)
            return
        if not isinstance(node, tuple) or not node:
            return
        kind = node[0]
        if kind == "name":
            bare = self.unqualified(node[1])
            if not target:
                found.add(bare)
            if bare in self.p.functions:
                for f in self.p.functions[bare]:
                    found |= self.reads(f.body)
            if bare in self.p.constants and self.p.constants[bare][2] is not None:
                found |= self.reads(self.p.constants[bare][2])
            return
        if kind == "assign":
            self.walk(node[2], found, node[1] == "=")
            self.walk(node[3], found, False)
            return
        if kind == "index" and target:
            self.walk(node[1], found, True)
            self.walk(node[2], found, False)
            return
        if kind in ("member", "arrow") and target:
            self.walk(node[1], found, False)
            return
        if kind == "call" and node[1][0] == "name" and node[1][1].split("::")[-1] in SILENT:
            for a in node[2]:
                self.calls(a, found)
            return
        if kind == "decl":
            for words, name, ref, dims, init in node[1]:
                self.walk(init, found, False)
                for d in dims:
                    self.walk(d, found, False)
            return
        for part in node[1:]:
            if isinstance(part, (tuple, list)):
                self.walk(part, found, False)
            elif kind in ("member", "arrow") and isinstance(part, str):
                # A field or member read through an object (l.flag, s.line).
                if not target:
                    found.add(part)
                for f in self.p.functions.get(part, []):
                    found |= self.reads(f.body)

    def calls(self, node, found):
        """Only the functions an argument calls (its values are not read)."""
        if isinstance(node, list):
            for n in node:
                self.calls(n, found)
        elif isinstance(node, tuple) and node:
            if node[0] == "call":
                self.walk(node, found, False)
            else:
                for part in node[1:]:
                    self.calls(part, found)

    def loop(self, s, env):
        self.rest.append(((s,), -1))
        try:
            return self.exits(("exit", id(s)), self.loopruns(s, env))
        finally:
            self.rest.pop()

    def exits(self, site, runs):
        """The runs leaving a loop, each state once."""
        return [(en, signal) for en, signal in runs if signal is not None or not self.seen(site, en)]

    def loopruns(self, s, env):
        kind = s[0]
        self.line = s[-1]
        env.frames[-1][0].append({})
        if kind == "for" and s[1] is not None:
            starts = [en for en, _ in self.execute(s[1], env)]
        else:
            starts = [env]
        cond = s[1] if kind == "while" else (s[2] if kind == "do" else s[2])
        body = s[2] if kind == "while" else (s[1] if kind == "do" else s[4])
        step = s[3] if kind == "for" else None
        out = []
        # (env, whether the body runs before the test)
        work = [(en, kind == "do") for en in starts]
        while work:
            en, first = work.pop()
            if not first:
                if self.seen(id(s), en):
                    continue
                tests = [(en, True)] if cond is None else [(en2, t) for en2, c in self.eval(cond, en)
                                                             for en2, t in self.truth(en2, c, cond)]
            else:
                tests = [(en, True)]
            for en2, t in tests:
                if not t:
                    out.append((en2, None))
                    continue
                for en3, signal in self.execute(body, en2):
                    if signal == "break":
                        out.append((en3, None))
                    elif isinstance(signal, tuple):
                        out.append((en3, signal))
                    else:
                        runs = [en3] if step is None else [en4 for en4, _ in self.eval(step, en3)]
                        work += [(r, False) for r in runs]
        for en, _ in out:
            en.frames[-1][0].pop()
        return out

    def rangefor(self, s, env):
        self.rest.append(((s,), -1))
        try:
            return self.rangeruns(s, env)
        finally:
            self.rest.pop()

    def rangeruns(self, s, env):
        (words, name, ref), rng, body, line = s[1], s[2], s[3], s[4]
        self.line = line
        out = []
        for en, items in self.eval(rng, env):
            if not isinstance(items, tuple):
                self.fail("a loop over something else than a table")
            runs = [en]
            for item in items:
                nxt = []
                for r in runs:
                    r.frames[-1][0].append({name: self.coerce(item, words, [])})
                    for r2, signal in self.execute(body, r):
                        r2.frames[-1][0].pop()
                        if signal == "break":
                            out.append((r2, None))
                        elif isinstance(signal, tuple):
                            out.append((r2, signal))
                        else:
                            nxt.append(r2)
                runs = nxt
            out += [(r, None) for r in runs]
        return out

    # ---- what the player meets ----
    def tell(self, env, what, *args):
        world = getattr(self.observer, what)(env, f"{self.where}:{self.line}", *args)
        if world is not None:
            env.world = world

    def loadpage(self, env, page):
        if not isinstance(page, str):
            self.fail(f"a page loaded by a name the play cannot know: {page!r}")
        if page not in env.pages:
            env.pages = env.pages + (page,)
            env.disabled[page] = (frozenset(), env.depth)
            self.tell(env, "loaded", page)
        return page

    def unloadpage(self, env, page):
        if page in env.pages:
            env.pages = tuple(p for p in env.pages if p != page)
            env.disabled.pop(page, None)
            self.tell(env, "unloaded", page)

    def frame(self, env, e):
        """A frame: the scene shown, then what the player does: a click,
        not chosen until a zone is tested, or the call a level waits for
        taken on the pocket device. [] when this state was met here
        before."""
        showscene(env)
        self.tell(env, "free")
        if self.seen(("frame", id(e)), env):
            return []
        env.click = Undecided()
        self.tell(env, "shown")
        runs = [env]
        if env.globals.get(CALLSCENE) in TAKEN:
            called = env.copy()
            called.click = None
            phonescene(called)
            runs.append(called)
        return runs

    def given(self):
        """The items the level's own code puts in the bar (additem with a
        constant): such an item is not the player's before that."""
        if self.givencache is None:
            found = set()

            def walk(node):
                if isinstance(node, list):
                    for n in node:
                        walk(n)
                    return
                if not isinstance(node, tuple) or not node:
                    return
                if (node[0] == "call" and len(node) > 2 and isinstance(node[1], tuple)
                        and node[1][0] in ("arrow", "member") and node[1][-1] == "additem" and node[2]):
                    arg = node[2][0]
                    value = arg[1] if arg[0] == "num" else None
                    if arg[0] == "name":
                        try:
                            value = self.lookup(Env.new(), arg[1])
                        except Stop:
                            value = None
                    if isnum(value):
                        found.add(value)
                for n in node[1:]:
                    walk(n)

            for overloads in self.p.functions.values():
                for f in overloads:
                    walk(f.body)
            self.givencache = frozenset(found)
        return self.givencache

    def inhand(self, env, item):
        """Whether the player may hold the item now: the bar's own record
        of it, else held unless the level itself gives it (it may come
        from a level before)."""
        for i, present in env.items:
            if i == item:
                return present
        return item not in self.given()

    def holds(self, env, page, zone, item):
        """[(env, 1 or 0)]: the zone holds this frame (the click, chosen
        now if it was not)."""
        if not isinstance(page, str) or page not in env.pages:
            return [(env, 0)]
        target = (page, zone, item)
        click = env.click
        if isinstance(click, Undecided):
            disabled, depth = env.disabled.get(page, (frozenset(), 0))
            known = self.zones(page)
            if target in click.excluded or zone in disabled or depth != env.depth or zone not in known:
                return [(env, 0)]
            if item >= 0 and not self.inhand(env, item):
                return [(env, 0)]
            yes, no = env.copy(), env
            yes.click = target
            no.click = Undecided(click.excluded | {target})
            return [(yes, 1), (no, 0)]
        return [(env, int(click == target))]


# ---- The game's calls ----

def none(player, env, args, e):
    return [(env, None)]


def unknown(player, env, args, e):
    return [(env, ANY)]


def obj(player, env, args, e):
    return [(env, OBJ)]


def one(player, env, args, e):
    return [(env, 1)]


def zeronative(player, env, args, e):
    return [(env, 0)]


def field(v, name, index):
    return v.field(name) if isinstance(v, Record) else v[index]


def say(player, env, line):
    page, key, portrait, background = (field(line, n, i) for i, n in enumerate(("page", "key", "portrait",
                                                                               "background")))
    player.tell(env, "line", key, portrait, background)


# A screen the game runs to its end (a dialogue line's page, a question, a
# choice page, a minigame, a call) runs the engine's own loop, which clears
# the leave flag before and after.
def ran(env, value=None):
    env.leave = 0
    return [(env, value)]


def nsay(player, env, args, e):
    say(player, env, args[0])
    return ran(env)


def nexchange(player, env, args, e):
    say(player, env, args[0])
    # Only the exchange's last line slides its portrait out and runs its page.
    if isnum(args[1]) and isnum(args[2]) and args[1] < args[2] - 1:
        return [(env, None)]
    return ran(env)


def nchain(player, env, args, e):
    say(player, env, args[0])
    say(player, env, args[1])
    return ran(env)


def nplaydialogue(player, env, args, e):
    player.tell(env, "line", args[1], args[2], args[3])
    return ran(env)


def nran(player, env, args, e):
    return ran(env)


def nranunknown(player, env, args, e):
    """A screen's outcome (an answer, a minigame's result): unknown, the
    run splitting where the code tells the outcomes apart."""
    return ran(env, ANY)


def step(kind):
    def make(player, env, args, e):
        return [(env, Step((kind,) + tuple(args)))]
    return make


def drawing(player, env, name, args):
    """What a framework call leaves on the drawing screen, by the layers'
    table: a picture laid at its place (its file and place as the code
    gives them, None where the play cannot know them), one taken away, a
    text typed (told as a caption), the screen darkened."""
    screen = env.draw
    if name in layers.UNREAD:
        player.fail(f"a call of {name}, which draws what the play does not follow")
    if screen not in (0, 1):
        return
    held = list(env.held)
    if name in layers.MOVES:
        player.tell(env, "moved", name, tuple(args), held[screen])
    laid = layers.layout(name, args, player.picturesize)
    if laid is not None:
        held[screen] = layers.lay(held[screen], ("picture",) + laid, player.pictures)
    gone = layers.taken(name, args)
    if gone is not None:
        held[screen] = layers.take(held[screen], gone)
    if name in layers.DARKENS:
        held[screen] = ()
    text = layers.typed(name, args)
    if text is not None:
        held[screen] = held[screen] + (("text",) + text,)
    env.held = tuple(held)
    if text is not None:
        player.tell(env, "caption", text[0], tuple(f for f in layers.files(env.held[screen]) if f))


def looked(player, env, clicked):
    """A wait the player looks through: timed, or until a click (the
    click hint shown)."""
    player.tell(env, "looked", clicked)


def ncutscene(player, env, args, e):
    """The level kit's cut scene: each step as the kit plays it, through
    the framework's call it makes."""
    steps = args[0]
    count = args[1] if len(args) > 1 and isnum(args[1]) else len(steps)
    for s in steps[:count]:
        if not isinstance(s, Step):
            player.fail(f"a cut scene's step {s!r}")
        kind, args = s.args[0], list(s.args[1:])
        step = layers.KITSTEPS.get(kind)
        if step is None:
            player.fail(f"a cut scene's step of kind {kind}")
        if step[0] == "draw":
            if step[1] is not None:
                env.draw = args[step[1]]
            drawing(player, env, step[2], step[3](args))
        elif step[0] == "wait":
            looked(player, env, layers.kitwait(args))
    return [(env, None)]


def scenefields(scene):
    if isinstance(scene, Record):
        return scene.field("page"), [p for p in scene.field("props") if p]
    return scene[1], [p for p in scene[2] if p]


def nsetup(player, env, args, e):
    page, props = scenefields(args[0])
    env.depth += 1
    env.leave = 0  # its dialogue page rendered
    player.loadpage(env, page)
    for p in props:
        player.loadpage(env, p)
    return [(env, page)]


def nteardown(player, env, args, e):
    page, props = scenefields(args[0])
    player.unloadpage(env, page)
    for p in props:
        player.unloadpage(env, p)
    env.depth -= 1
    return [(env, None)]


def nload(player, env, args, e):
    first = None
    for f in args[0]:
        p = player.loadpage(env, f)
        first = first or p
    player.tell(env, "shown")
    return [(env, first)]


def nunload(player, env, args, e):
    for f in args[0]:
        player.unloadpage(env, f)
    env.leave = 0
    return [(env, None)]


def nloop(player, env, args, e):
    """ge_levelkit_loop(tests): tests, a frame, again, until a frame
    reports the leave flag."""
    tests = args[0]
    env.leave = 0
    out = []
    work = [env]
    player.rest.append(((e,), -1))
    try:
        return looprun(player, tests, work, out, e)
    finally:
        player.rest.pop()


def looprun(player, tests, work, out, e):
    while work:
        for en in player.frame(work.pop(), e):
            for en2, _ in player.calllambda(tests, [], en, e):
                if en2.leave:
                    out.append((en2, None))
                else:
                    work.append(en2)
    return player.exits(("exit", id(e)), out)


def rows(player, env, level, zones, each):
    """The rows of a zone table tested in order: chained, the first that
    holds runs its handler; each on its own, every one that holds."""
    runs = [(env, False)]
    for row in zones:
        pageptr, name, item, when, handler = (row + (None,) * 5)[:5]
        nxt = []
        for en, done in runs:
            if done and not each:
                nxt.append((en, done))
                continue
            tests = [(en, True)]
            if when is not None:
                tests = [(en2, t) for en2, v in player.calllambda(when, [THIS], en, None)
                         for en2, t in player.truth(en2, v)]
            for en2, t in tests:
                if not t:
                    nxt.append((en2, done))
                    continue
                page = en2.members.get(pageptr.name) if isinstance(pageptr, MemberPtr) else None
                for en3, h in player.holds(en2, page, name, item):
                    if h:
                        nxt += [(en4, True) for en4, _ in player.callmember(handler.name, [], en3, None)]
                    else:
                        nxt.append((en3, done))
        runs = nxt
    return [(en, int(done)) for en, done in runs]


def nchained(player, env, args, e):
    return rows(player, env, args[0], args[1], False)


def neachown(player, env, args, e):
    return [(en, None) for en, _ in rows(player, env, args[0], args[1], True)]


def nholds(player, env, args, e):
    return player.holds(env, args[0], args[1], args[2] if isnum(args[2]) else -1)


def zonestate(player, env, args, enable):
    page, zones = args[0], args[1]
    if isinstance(page, str) and page in env.disabled:
        disabled, depth = env.disabled[page]
        names = set(z for z in zones if isinstance(z, str))
        env.disabled[page] = ((disabled - names) if enable else (disabled | names), depth)
    return [(env, None)]


def ndisable(player, env, args, e):
    return zonestate(player, env, args, False)


def nenable(player, env, args, e):
    return zonestate(player, env, args, True)


def showscene(env):
    """The modules draw the pages of the current modal level (the scene,
    the pages over it) on the drawing screen: it holds them alone (the
    pages loaded then: scenepages(env))."""
    if env.draw in (0, 1):
        held = list(env.held)
        held[env.draw] = (("pages", None),)
        env.held = tuple(held)


def scenepages(env):
    """The pages the modules draw: those of the current modal level."""
    return tuple(p for p in env.pages if env.disabled.get(p, (None, -1))[1] == env.depth)


def nredraw(player, env, args, e):
    showscene(env)
    player.tell(env, "shown")
    return [(env, None)]


def nrender(player, env, args, e):
    """A dialogue page run on screen 0 (ge_levelkit_render): the screen
    holds its page."""
    if isinstance(args[0], str):
        held = list(env.held)
        held[0] = (("pages", (f"pages/{args[0]}.pge",)),)
        env.held = tuple(held)
    return ran(env)


def nsnprintf(player, env, args, e):
    fmt = args[2]
    values = tuple(a for a in args[3:])
    text = fmt % values if all(isnum(v) or isinstance(v, str) for v in values) else OBJ
    for en, r in player.lvalue(e[2][0], env):
        if isinstance(r, Ref):
            player.write(en, r, text)
    return [(env, ANY)]


def nitems(add):
    def change(player, env, args, e):
        item = args[0]
        if isnum(item):
            env.items = frozenset((i, p) for i, p in env.items if i != item) | {(item, add)}
        return [(env, None)]
    return change


def nframe(player, env, args, e):
    return [(en, en.leave) for en in player.frame(env, e)]


# The game's phone scene (ge_game::playphonescene): the scene the level has
# armed (ge_game_callscene) is played; a scene some level waits for marks
# itself taken (ge_game_callsceneNdone) and the armed scene goes back to
# none, as does the closing call (8).
CALLSCENE = "ge_game_callscene"
TAKEN = {2: "ge_game_callscene2done", 3: "ge_game_callscene3done", 4: "ge_game_callscene4done",
         5: "ge_game_callscene5done"}


def phonescene(env):
    scene = env.globals.get(CALLSCENE, ANY)
    env.leave = 0
    if scene in TAKEN:
        env.globals[TAKEN[scene]] = 1
        env.globals[CALLSCENE] = 0
    elif scene == 8:
        env.globals[CALLSCENE] = 0


def nphonescene(player, env, args, e):
    phonescene(env)
    return [(env, ANY)]


def nexitloop(player, env, args, e):
    env.leave = 1
    return [(env, None)]


def nresetexit(player, env, args, e):
    env.leave = 0
    return [(env, None)]


def npush(player, env, args, e):
    env.depth += 1
    return [(env, None)]


def npop(player, env, args, e):
    env.depth -= 1
    return [(env, None)]


def nloadpage(player, env, args, e):
    return [(env, player.loadpage(env, args[0]))]


def nunloadpage(player, env, args, e):
    player.unloadpage(env, args[0])
    return [(env, None)]


def nsetscreen(player, env, args, e):
    if isnum(args[0]):
        env.draw = args[0]
    return [(env, None)]


def ndraw(name):
    """A framework call that draws: what it leaves, by the layers' table."""
    def draw(player, env, args, e):
        drawing(player, env, name, args)
        return [(env, None)]
    return draw


def nzoompage(player, env, args, e):
    """A close-up's modal page (ge_effect::showzoompage(restore,
    background, zoom, extra, count)): at a modal level of its own, the
    background page, the extra pages and the zoom page, which the player
    looks at until the zoom's way back is clicked; without a background,
    over the scene as the drawing screen last showed it. Then the scene
    again, as it was."""
    background, zoom, extra, count = (list(args[1:5]) + [None] * 4)[:4]
    extras = tuple(extra[:count]) if isinstance(extra, tuple) and isnum(count) else ()
    pages = tuple(p for p in (background,) + extras + (zoom,) if p != "")
    if not all(isinstance(p, str) for p in pages):
        player.fail(f"a close-up's pages the play cannot know: {pages!r}")
    under = (("pages", scenepages(env)),) if background == "" else ()
    player.tell(env, "zoomed", under + (("pages", pages),))
    return [(env, None)]


def nask(player, env, args, e):
    """A question (askquestion(background, portrait, three keys), or
    askquestion2 with a second portrait and its three keys): the screen
    the player answers on, then an answer the run splits on."""
    speakers = [(args[1], tuple(args[2:5]))] + ([(args[5], tuple(args[6:9]))] if len(args) > 5 else [])
    player.tell(env, "asked", args[0], tuple(speakers))
    return nranunknown(player, env, args, e)


def phonecall(player, env, mode, lines):
    """A call the level fills the phone with: its lines, each on the phone
    in turn."""
    player.tell(env, "called", lines)


def ncall(player, env, args, e):
    """ge_levelkit_call(mode, lines, count)."""
    lines, count = (list(args) + [None, None])[1], args[2] if len(args) > 2 and isnum(args[2]) else None
    lines = lines[:count] if isinstance(lines, tuple) and count is not None else lines
    phonecall(player, env, args[0] if args else ANY, lines if isinstance(lines, tuple) else (lines,))
    return ran(env)


# A level may fill the phone itself: init(mode), a line at a time
# (addline(key, portrait, caption, caption, caption, badge)), then the
# engine run while the phone is up. The lines wait in the run's globals
# under names no program can have.
PHONEMODE, PHONELINES = "<phone mode>", "<phone lines>"
CALLLINE = ("key", "portrait", "captions", "badge")


def ninit(player, env, args, e):
    """A module's init; with one argument, perhaps the phone's mode."""
    if len(args) == 1:
        env.globals[PHONEMODE] = args[0]
        env.globals.pop(PHONELINES, None)
    return [(env, None)]


def naddline(player, env, args, e):
    """A line added to the phone."""
    if len(args) != 6:
        player.fail(f"a phone line of {len(args)} arguments")
    line = Record("ge_levelkit_callline", (args[0], args[1], tuple(args[2:5]), args[5]), CALLLINE)
    env.globals[PHONELINES] = env.globals.get(PHONELINES, ()) + (line,)
    return [(env, None)]


def nrun(player, env, args, e):
    """The engine run: the call the level filled, if it did."""
    lines = env.globals.pop(PHONELINES, None)
    if lines:
        phonecall(player, env, env.globals.get(PHONEMODE, ANY), lines)
    return ran(env)


def nmail(player, env, args, e):
    """A mail added to the level's inbox."""
    player.tell(env, "mailed", args[0])
    return [(env, None)]


def nwait(clicked, value):
    """A wait the player looks through, answering value (a click's)."""
    def wait(player, env, args, e):
        looked(player, env, clicked)
        return [(env, value)]
    return wait


# The language the player plays in: each of the four, the run splitting.
def nlanguage(player, env, args, e):
    return [(env.copy(), code) for code in ("fr", "uk", "es") ] + [(env, "de")]


# The calls whose arguments show nothing: what is passed to them alone is
# never read for what the player meets.
SILENT = {"ge_levelkit_score", "ge_levelkit_attemptpoints", "ge_levelkit_failedsince", "ge_levelkit_music",
          "ge_levelkit_loopsound", "ge_levelkit_sound", "ge_levelkit_stop", "ge_levelkit_ambience",
          "ge_levelkit_setstory", "ge_levelkit_ring", "ge_levelkit_zonecursor", "ge_levelkit_exitnamed",
          "ge_levelkit_exit", "qx_sound_play2d", "qx_sound_uncache"}

# A page's own calls: its zone by name, clicked this frame.
PAGEMETHODS = {
    "findevent": lambda pl, env, page, args: [(env, args[0])],
    "iseventclicked": lambda pl, env, page, args: pl.holds(env, page, args[0], -1),
}

NATIVES = {
    # The level kit.
    "ge_levelkit_say": nsay, "ge_levelkit_chain": nchain, "ge_levelkit_exchange": nexchange,
    "ge_levelkit_cutscene": ncutscene, "ge_levelkit_setup": nsetup, "ge_levelkit_teardown": nteardown,
    "ge_levelkit_load": nload, "ge_levelkit_unload": nunload, "ge_levelkit_loop": nloop,
    "ge_levelkit_chained": nchained, "ge_levelkit_eachown": neachown, "ge_levelkit_holds": nholds,
    "ge_levelkit_disable": ndisable, "ge_levelkit_enable": nenable, "ge_levelkit_redraw": nredraw,
    "ge_levelkit_render": nrender, "ge_levelkit_waitclick": nwait(True, 1), "ge_levelkit_call": ncall,
    "ge_levelkit_addmail": nmail, "ge_levelkit_music": unknown, "ge_levelkit_loopsound": unknown,
    "ge_levelkit_sound": none, "ge_levelkit_ambience": none, "ge_levelkit_stop": none, "ge_levelkit_ring": none,
    "ge_levelkit_exit": none, "ge_levelkit_exitnamed": none, "ge_levelkit_zonecursor": none,
    "ge_levelkit_score": none, "ge_levelkit_setstory": none, "ge_levelkit_closebar": none,
    "ge_levelkit_shortwait": none, "ge_levelkit_engine": obj, "ge_levelkit_quit": zeronative,
    "ge_levelkit_resetexit": nresetexit, "ge_levelkit_attemptpoints": unknown, "ge_levelkit_failedsince": unknown,
    "ge_levelkit_view": step("view"), "ge_levelkit_flat": step("flat"), "ge_levelkit_present": step("present"),
    "ge_levelkit_display": step("display"), "ge_levelkit_caption": step("caption"), "ge_levelkit_wait": step("wait"),
    "ge_levelkit_slide": step("slide"),
    # The game's singletons and free functions.
    "getinstance": obj, "peekinstance": obj, "deleteinstance": none, "newquestion": none,
    "getsoundvolume": unknown, "getmusicvolume": unknown, "snprintf": nsnprintf, "ge_clickhint_wait": nwait(True, 1),
    "ge_clickhint_draw": none,
    "qx_sound_play2d": unknown, "qx_sound_uncache": none, "qx_mouse_resetpower": none, "qx_driver_gettimer": unknown,
    "qx_screen_getsizex": unknown, "qx_screen_getsizey": unknown, "qx_screen_getbuffer": unknown,
    "qx_screen_drawbitmap": none, "qx_dsp_move": none, "create": unknown,
    "ge_minigame_n05_mg03_resetparts": none,
    # The flow's story: the game's own opening, not a test's double; texts
    # written into the flow's buffers (a name built there is unknown where
    # it is drawn); the sound's volume.
    "ge_gamedoubles_opening": zeronative, "qx_str_copy": none, "qx_str_append": none, "qx_sound_update2d": none,
    "getresult": unknown,
}

METHODS = {
    # The engine.
    "loadpage": nloadpage, "unloadpage": nunloadpage, "displaymodules": nredraw, "viewpicture": ndraw("viewpicture"),
    "setscreen": nsetscreen, "setdisplayscreen": none, "present": none, "wait": nwait(False, ANY),
    "pushlevel": npush, "poplevel": npop, "runpage": nran, "resetexit": nresetexit, "exitloop": nexitloop,
    "frame": nframe, "isquit": zeronative, "getlanguage": nlanguage, "addmodule": none, "removemodule": none,
    "run": nrun,
    "exec_setmoduleflagdisplay": none, "exec_setmoduleflagenabled": none, "exec_resetmoduleflagdisplay": none,
    "exec_resetmoduleflagenabled": none, "handclick": none,
    # The effects: every call the layers' table classes (an unread one
    # stops the play where it is called); a close-up's modal page.
    **{name: ndraw(name) for name in layers.CLASSED}, "showzoompage": nzoompage,
    # The game.
    "askquestion": nask, "askquestion2": nask, "showchoicepage": nranunknown,
    "playdialogue": nplaydialogue,
    "hotspotclicked": lambda pl, env, args, e: pl.holds(env, args[0], args[1], -1),
    "itemdroppedonzone": lambda pl, env, args, e: pl.holds(env, args[0], args[1], args[2]),
    "playphonescene": nphonescene, "getcurrentprofile": unknown, "setdone": none, "savegame": none,
    "showcredits": none,
    # The item bar, the cursor, the phone, the inbox.
    "additem": nitems(True), "removeitem": nitems(False), "open": none, "close": none, "closenow": none,
    "setipocketiconcall": none, "setipocketiconidle": none, "setipocketiconmail": none,
    "setpage": none, "getpage": obj, "setlock": none, "getlock": unknown, "hide": none, "show": none,
    "setdefault": none, "reset": none, "init": ninit, "addline": naddline, "addemail": none, "free": none,
    "getpicture": unknown, "getsize": unknown, "getbitmap": unknown, "clearplaylist": none, "play": unknown,
    "c_str": obj, "getclick": unknown,
    # The sound, the dossier screen and the country table, as the flow's
    # story uses them.
    "stop": none, "setplaylist": none, "addpage": none, "addtext": none, "getresult": unknown, "isdone": unknown,
}
