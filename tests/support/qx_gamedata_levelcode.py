#!/usr/bin/env python3
"""The levels' code read as a program: tokens, declarations and statements.

The country levels are written in a small, regular part of C++: records of
constants, plain functions, a class whose members are flags, pages and
counters, and function bodies of declarations, ifs, switches, loops and
calls. This module reads a level's source (and its header, and the level
kit's header for the records it shares) into a Program that
qx_gamedata_levelplay.py plays: every function by name, the constants of
the file, the members of the level's class with their first values, the
records' field names, enumerations and type aliases.

It reads what the levels write and nothing more: a construct it does not
know stops it with the file and line (SourceError), so that a level
written another way is not skipped in silence.
"""
import re

STRING = r'"(?:[^"\\]|\\.)*"'
OPERATORS = (r"->\*|\.\.\.|<<=|>>=|::|->|\+\+|--|<=|>=|==|!=|&&|\|\||\+=|-=|\*=|/=|%=|&=|\|=|\^=|<<|>>|\.\*"
             r"|[-+*/%<>=!&|^~?:;,.(){}\[\]]")
TOKEN = re.compile(
    r"(?P<space>\s+)|(?P<comment>//[^\n]*|/\*.*?\*/)|(?P<pre>^[ \t]*#[^\n]*(?:\\\n[^\n]*)*)"
    r"|(?P<string>" + STRING + r")|(?P<char>'(?:[^'\\]|\\.)')"
    r"|(?P<number>0[xX][0-9a-fA-F]+[uUlL]*|\d+\.\d*[fF]?|\d+[uUlLfF]*)"
    r"|(?P<name>[A-Za-z_]\w*)"
    r"|(?P<op>" + OPERATORS + ")",
    re.S | re.M)


class SourceError(Exception):
    pass


class Token:
    __slots__ = ("kind", "text", "line")

    def __init__(self, kind, text, line):
        self.kind, self.text, self.line = kind, text, line

    def __repr__(self):
        return f"{self.text}@{self.line}"


def tokens(text, where):
    """The tokens of a source, its comments and preprocessor lines left out."""
    found, line, pos = [], 1, 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise SourceError(f"{where}:{line}: cannot read {text[pos:pos + 20]!r}")
        kind = m.lastgroup
        if kind not in ("space", "comment", "pre"):
            found.append(Token(kind, m.group(), line))
        line += m.group().count("\n")
        pos = m.end()
    found.append(Token("end", "", line))
    return found


# ---- Syntax trees: plain tuples, the node's kind first ----
#
# Expressions: ("num", n) ("str", s) ("null",) ("this",) ("name", qualified)
# ("call", f, args) ("index", a, i) ("member", a, name) ("arrow", a, name)
# ("pmember", a, b) (a->*b) ("unary", op, a) ("post", op, a) ("bin", op, a, b)
# ("assign", op, a, b) ("cond", c, a, b) ("list", items) ("lambda", params,
# body) ("addr", a) ("deref", a) ("cast", a) ("sizeof",)
# Statements: ("block", stmts) ("if", init, cond, then, else) ("switch", e,
# body) ("case", e) ("default",) ("while", c, body) ("do", body, c) ("for",
# init, c, step, body) ("range", decl, e, body) ("return", e) ("break",)
# ("continue",) ("expr", e) ("decl", [(type, name, ref, dims, init)])
# ("nop",)

TYPEWORDS = {"int", "int32_t", "int64_t", "uint8_t", "uint32_t", "int16_t", "bool", "char", "auto", "void", "double",
             "float", "size_t", "unsigned", "long", "short", "signed"}
SPECIFIERS = {"static", "constexpr", "const", "inline", "volatile", "extern", "mutable", "thread_local", "virtual",
              "explicit", "struct", "class", "enum", "typename", "unsigned", "signed", "long", "short"}
CASTS = {"static_cast", "const_cast", "reinterpret_cast", "dynamic_cast"}
ASSIGN = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="}
BINARY = [("||",), ("&&",), ("|",), ("^",), ("&",), ("==", "!="), ("<", "<=", ">", ">="), ("<<", ">>"), ("+", "-"),
          ("*", "/", "%")]


class Parser:
    """A recursive reader of the levels' C++: tokens in, syntax trees out."""

    def __init__(self, toks, where, program):
        self.t, self.i, self.where = toks, 0, where
        # Names known to be types: the words above, records and aliases;
        # records defined inside a function go to the program's records.
        self.program = program
        self.types = program.types

    # -- tokens --
    def peek(self, k=0):
        return self.t[min(self.i + k, len(self.t) - 1)]

    def at(self, *texts):
        return self.peek().text in texts and self.peek().kind != "string"

    def take(self, text=None):
        tok = self.peek()
        if text is not None and (tok.text != text or tok.kind == "string"):
            self.fail(f"{text!r} expected, found {tok.text!r}")
        self.i += 1
        return tok

    def fail(self, why):
        raise SourceError(f"{self.where}:{self.peek().line}: {why}")

    def skipbalanced(self):
        """Past the bracketed group that starts here."""
        pairs = {"(": ")", "{": "}", "[": "]", "<": ">"}
        close, depth = pairs[self.peek().text], 0
        opener = self.peek().text
        while True:
            tok = self.take()
            if tok.kind == "end":
                self.fail("unbalanced " + opener)
            if tok.text == opener:
                depth += 1
            elif tok.text == close:
                depth -= 1
                if depth == 0:
                    return
            elif opener == "<" and tok.text == ">>":
                depth -= 2
                if depth <= 0:
                    return

    # -- types and declarators --
    def qualified(self):
        """A name with its scopes: a::b::c, a template's arguments skipped
        (a::*, a member pointer's scope, is left to the caller)."""
        parts = []
        if self.at("::"):
            self.take()
        while True:
            if self.at("~"):
                self.take()
                parts.append("~" + self.take().text)
            else:
                if self.peek().kind != "name":
                    self.fail(f"a name expected, found {self.peek().text!r}")
                parts.append(self.take().text)
            if self.at("<") and (parts[-1] in self.types or parts[-1] in ("initializer_list", "array", "vector")
                                 or parts[-1].startswith("ge_levelkit_") or parts[-1] == "qx_singleton"):
                self.skipbalanced()
            if not (self.at("::") and (self.peek(1).kind == "name" or self.peek(1).text == "~")):
                return "::".join(parts)
            self.take()

    def startsdecl(self):
        """Does a declaration start here (in a body or a condition)? A
        type (a qualified name, its template arguments, pointers and
        references) and then a declarator's name."""
        j = self.i
        t = self.t
        while t[j].text in SPECIFIERS and t[j].kind == "name":
            j += 1
        if t[j].kind != "name" or t[j].text in ("return", "delete", "new", "throw", "goto"):
            return False
        k = j
        while t[k].kind == "name" and t[k + 1].text == "::" and t[k + 2].kind == "name":
            k += 2
        if t[k].kind != "name":
            return False
        # A type: a known one, a qualified or templated one, or one of the
        # game's or the library's (ge_..., qx_...); a plain name followed
        # by * or & is an expression (a product, a conjunction).
        typed = (k > j or t[k].text in self.types or t[k].text.startswith(("ge_", "qx_"))
                 or t[k + 1].text == "<" and t[k].text in ("initializer_list", "array"))
        k += 1
        if t[k].text == "<":
            depth = 0
            while True:
                depth += {"<": 1, ">": -1, ">>": -2}.get(t[k].text, 0)
                k += 1
                if depth <= 0 or t[k].kind in ("end",) or t[k].text in (";", "{", "}"):
                    break
        pointer = False
        while t[k].text in ("*", "&", "const"):
            pointer = pointer or t[k].text != "const"
            k += 1
        if pointer and not typed:
            return False
        return t[k].kind == "name" and t[k + 1].text in ("=", ";", "[", "{", ",", ":", ")")

    def typeprefix(self):
        """The type before a declarator: its words, and whether it holds a
        reference or a pointer."""
        words = []
        while self.at(*SPECIFIERS) and self.peek().kind == "name":
            words.append(self.take().text)
        words.append(self.qualified())
        while self.at("*", "&", "const", "&&"):
            words.append(self.take().text)
        return words

    def declarator(self):
        """name and array dimensions after a type; reference marks before."""
        ref = False
        while self.at("*", "&", "const", "&&"):
            ref = ref or self.peek().text == "&"
            self.take()
        name = self.qualified()
        dims = []
        while self.at("["):
            self.take()
            dims.append(None if self.at("]") else self.expression())
            self.take("]")
        return name, ref, dims

    # -- expressions --
    def expression(self):
        return self.assignment()

    def assignment(self):
        left = self.conditional()
        if self.at(*ASSIGN):
            op = self.take().text
            return ("assign", op, left, self.assignment())
        return left

    def conditional(self):
        c = self.binary(0)
        if self.at("?"):
            self.take()
            a = self.assignment()
            self.take(":")
            b = self.assignment()
            return ("cond", c, a, b)
        return c

    def binary(self, level):
        if level == len(BINARY):
            return self.unary()
        left = self.binary(level + 1)
        while self.at(*BINARY[level]) and self.peek().kind == "op":
            op = self.take().text
            left = ("bin", op, left, self.binary(level + 1))
        return left

    def unary(self):
        tok = self.peek()
        if tok.kind == "op" and tok.text in ("!", "-", "+", "~"):
            self.take()
            return ("unary", tok.text, self.unary())
        if tok.kind == "op" and tok.text in ("++", "--"):
            self.take()
            return ("unary", tok.text, self.unary())
        if tok.kind == "op" and tok.text == "&":
            self.take()
            return ("addr", self.unary())
        if tok.kind == "op" and tok.text == "*":
            self.take()
            return ("deref", self.unary())
        if tok.text == "sizeof":
            self.take()
            if self.at("("):
                self.skipbalanced()
            else:
                self.unary()
            return ("sizeof",)
        return self.postfix(self.primary())

    def postfix(self, e):
        while True:
            if self.at("("):
                e = ("call", e, self.arguments())
            elif self.at("["):
                self.take()
                e = ("index", e, self.expression())
                self.take("]")
            elif self.at("."):
                self.take()
                e = ("member", e, self.take().text)
            elif self.at("->"):
                self.take()
                e = ("arrow", e, self.take().text)
            elif self.at("->*", ".*"):
                self.take()
                e = ("pmember", e, self.unary())
            elif self.at("++", "--"):
                e = ("post", self.take().text, e)
            else:
                return e

    def arguments(self):
        self.take("(")
        args = []
        while not self.at(")"):
            args.append(self.expression())
            if not self.at(")"):
                self.take(",")
        self.take(")")
        return args

    def bracelist(self):
        self.take("{")
        items = []
        while not self.at("}"):
            items.append(self.bracelist() if self.at("{") else self.expression())
            if not self.at("}"):
                self.take(",")
        self.take("}")
        return ("list", items)

    def primary(self):
        tok = self.peek()
        if tok.kind == "number":
            self.take()
            text = tok.text.rstrip("uUlLfF")
            return ("num", int(text, 16) if text.lower().startswith("0x") else
                    (int(float(text)) if "." in text else int(text)))
        if tok.kind == "string":
            parts = []
            while self.peek().kind == "string":
                parts.append(self.take().text[1:-1])
            return ("str", bytes("".join(parts), "utf-8").decode("unicode_escape"))
        if tok.kind == "char":
            self.take()
            return ("num", ord(bytes(tok.text[1:-1], "utf-8").decode("unicode_escape")))
        if tok.text == "(":
            self.take()
            e = self.expression()
            self.take(")")
            return e
        if tok.text == "{":
            return self.bracelist()
        if tok.text == "[":
            return self.lambdaexpr()
        if tok.kind == "name":
            if tok.text in ("nullptr", "NULL"):
                self.take()
                return ("null",)
            if tok.text in ("true", "false"):
                self.take()
                return ("num", int(tok.text == "true"))
            if tok.text == "this":
                self.take()
                return ("this",)
            if tok.text in CASTS:
                self.take()
                self.skipbalanced()
                self.take("(")
                e = self.expression()
                self.take(")")
                return ("cast", e)
            name = self.qualified()
            # A type named before a brace list or call builds a value.
            if self.at("{") and (name in self.types or name in TYPEWORDS):
                return self.bracelist()
            return ("name", name)
        self.fail(f"an expression expected, found {tok.text!r}")

    def lambdaexpr(self):
        self.skipbalanced()  # the captures: every lambda sees the names around it
        params = []
        if self.at("("):
            params = self.parameters()
        while self.at("mutable", "constexpr", "noexcept"):
            self.take()
        if self.at("->"):
            self.take()
            self.typeprefix()
        return ("lambda", params, self.block())

    def parameters(self):
        """(name, reference?, default) of a parameter list."""
        self.take("(")
        params = []
        while not self.at(")"):
            if self.at("void") and self.peek(1).text == ")":
                self.take()
                break
            words = self.typeprefix()
            ref = "&" in words
            name, r2, dims = self.declarator() if self.peek().kind == "name" else ("", False, [])
            default = None
            if self.at("="):
                self.take()
                default = self.expression()
            params.append((name, ref or r2, default, words))
            if not self.at(")"):
                self.take(",")
        self.take(")")
        return params

    # -- statements --
    def block(self):
        self.take("{")
        stmts = []
        while not self.at("}"):
            stmts.append(self.statement())
        self.take("}")
        return ("block", stmts)

    def statement(self):
        tok = self.peek()
        line = tok.line
        text = tok.text if tok.kind == "name" or tok.kind == "op" else None
        if text == "{":
            return self.block()
        if text == ";":
            self.take()
            return ("nop",)
        if text == "if":
            self.take()
            if self.at("constexpr"):
                self.take()
            self.take("(")
            init = None
            if self.startsdecl():
                decl = self.declaration(condition=True)
                if self.at(";"):
                    self.take()
                    init, cond = decl, self.expression()
                else:
                    init, cond = decl, ("name", decl[1][0][1])
            else:
                cond = self.expression()
            self.take(")")
            then = self.statement()
            other = None
            if self.at("else"):
                self.take()
                other = self.statement()
            return ("if", init, cond, then, other, line)
        if text == "switch":
            self.take()
            self.take("(")
            e = self.expression()
            self.take(")")
            return ("switch", e, self.statement(), line)
        if text == "case":
            self.take()
            e = self.conditional()
            self.take(":")
            return ("case", e)
        if text == "default" and self.peek(1).text == ":":
            self.take()
            self.take(":")
            return ("default",)
        if text == "while":
            self.take()
            self.take("(")
            c = self.expression()
            self.take(")")
            return ("while", c, self.statement(), line)
        if text == "do":
            self.take()
            body = self.statement()
            self.take("while")
            self.take("(")
            c = self.expression()
            self.take(")")
            self.take(";")
            return ("do", body, c, line)
        if text == "for":
            self.take()
            self.take("(")
            init = None
            if self.startsdecl():
                words = self.typeprefix()
                name, ref, dims = self.declarator()
                if self.at(":"):
                    self.take()
                    rng = self.expression()
                    self.take(")")
                    return ("range", (words, name, ref or "&" in words), rng, self.statement(), line)
                init = self.declrest(words, name, ref, dims)
            elif not self.at(";"):
                init = ("expr", self.expression())
            self.take(";")
            c = None if self.at(";") else self.expression()
            self.take(";")
            step = None if self.at(")") else self.expression()
            self.take(")")
            return ("for", init, c, step, self.statement(), line)
        if text == "return":
            self.take()
            e = None if self.at(";") else self.expression()
            self.take(";")
            return ("return", e)
        if text in ("break", "continue"):
            self.take()
            self.take(";")
            return (text,)
        if text == "using":
            self.take()
            name = self.take().text
            self.take("=")
            self.types.add(name)
            target = self.typeprefix()
            self.take(";")
            return ("alias", name, target[-1])
        if text in ("struct", "class") and self.peek(1).kind == "name" and self.peek(2).text == "{":
            self.take()
            name = self.take().text
            self.types.add(name)
            start = self.i
            self.skipbalanced()
            self.take(";")
            self.program.records[name] = fieldnames(" ".join(t.text for t in self.t[start + 1:self.i - 2]))
            return ("nop",)
        if self.startsdecl():
            decl = self.declaration()
            self.take(";")
            return decl
        e = self.expression()
        self.take(";")
        return ("expr", e, line)

    def declaration(self, condition=False):
        words = self.typeprefix()
        name, ref, dims = self.declarator()
        return self.declrest(words, name, ref, dims, condition)

    def declrest(self, words, name, ref, dims, condition=False):
        items = []
        while True:
            init = None
            if self.at("="):
                self.take()
                init = self.bracelist() if self.at("{") else self.expression()
            elif self.at("{"):
                init = self.bracelist()
            items.append((words, name, ref or "&" in words, dims, init))
            if condition or not self.at(","):
                return ("decl", items, self.peek().line)
            self.take(",")
            name, ref, dims = self.declarator()


# ---- The file ----

class Function:
    """A function's name, parameters (name, by reference, default, type
    words), body, class (None for a free function) and return type words."""

    def __init__(self, name, params, body, owner, returns, where=None):
        self.name, self.params, self.body, self.owner, self.returns = name, params, body, owner, returns
        self.where = where  # the file it is written in


class Program:
    """What a level's source and the headers beside it declare."""

    def __init__(self):
        self.functions = {}   # bare name: [Function] (overloads by parameter count)
        self.constants = {}   # name: (type words, dims, init expression)
        self.members = {}     # level class member: (type words, dims, init expression or None)
        self.records = {}     # record name: [(field, type words, dims)]
        self.enums = {}       # name: value
        self.aliases = {}     # alias: type
        self.classes = set()  # the level classes
        self.types = set(TYPEWORDS)
        self.static = set()   # members that are references to the program's globals
        self.methods = {}     # record name: {bare name: [Function]} (a script's steps)
        self.fieldinits = {}  # record name: {field: its first value's expression}


def fieldnames(body):
    """The fields of a record's body in order: (name, type words, dims)."""
    fields = []
    for decl in re.split(r";", re.sub(r"//[^\n]*|/\*.*?\*/", " ", body, flags=re.S)):
        decl = re.sub(r"\s*(::|\(|\))\s*", r"\1", " ".join(decl.split()))
        decl = re.sub(r"(::|\()\s*\*\s*", r"\1*", decl)
        if not decl or decl.startswith(("enum", "static", "using")) or "(" in decl and "(*" not in decl \
                and "::*" not in decl:
            continue
        m = re.search(r"\(\s*(?:\w+::)?\*\s*(\w+)\s*\)", decl)
        if m:
            fields.append((m.group(1), decl.split()[:1], []))
            continue
        m = re.search(r"\w+::\*\s*(\w+)$", decl)
        if m:
            fields.append((m.group(1), ["memberpointer"], []))
            continue
        head, _, rest = decl.partition(" ")
        typewords = []
        parts = decl.split(",")
        first = parts[0]
        m = re.match(r"(.*?)([A-Za-z_]\w*)\s*((?:\[[^\]]*\])*)\s*(?:=.*)?$", first)
        if not m:
            continue
        typewords = m.group(1).replace("*", " * ").replace("&", " & ").split()
        fields.append((m.group(2), typewords, re.findall(r"\[([^\]]*)\]", m.group(3))))
        for part in parts[1:]:
            m2 = re.match(r"\s*[*&]*\s*([A-Za-z_]\w*)\s*((?:\[[^\]]*\])*)", part)
            if m2:
                fields.append((m2.group(1), typewords, re.findall(r"\[([^\]]*)\]", m2.group(2))))
    return fields


def read(program, text, where):
    """Reads one source or header into the program."""
    toks = tokens(text, where)
    p = Parser(toks, where, program)
    # Record and class names first, so that declarations naming them parse.
    for i, tok in enumerate(toks):
        if tok.text in ("struct", "class") and toks[i + 1].kind == "name":
            j = i + 1
            while toks[j + 1].text == "::":
                j += 2
            program.types.add(toks[j].text)
        if tok.text == "using" and toks[i + 1].kind == "name" and toks[i + 2].text == "=":
            program.types.add(toks[i + 1].text)
    toplevel(program, p)


def toplevel(program, p):
    """The declarations of a file or a namespace's body."""
    while not p.at("}") and p.peek().kind != "end":
        tok = p.peek()
        if tok.text == ";":
            p.take()
            continue
        if tok.text == "namespace":
            p.take()
            if p.peek().kind == "name":
                p.take()
            p.take("{")
            toplevel(program, p)
            p.take("}")
            continue
        if tok.text == "extern" and p.peek(1).kind == "string":
            p.take(), p.take()
            continue
        if tok.text == "template":
            p.take()
            p.skipbalanced()
            skipdefinition(p)
            continue
        if tok.text == "using":
            p.take()
            if p.at("namespace"):
                while not p.at(";"):
                    p.take()
                p.take()
                continue
            name = p.take().text
            p.take("=")
            target = p.typeprefix()
            p.take(";")
            program.aliases[name] = target[-1]
            program.types.add(name)
            continue
        if tok.text in ("struct", "class") and p.peek(2).text in (";",) and p.peek(1).kind == "name":
            p.take(), p.take(), p.take()
            continue
        if tok.text in ("struct", "class"):
            record(program, p)
            continue
        if tok.text == "enum":
            enumeration(program, p)
            continue
        if tok.text in ("public", "private", "protected") and p.peek(1).text == ":":
            p.take(), p.take()
            continue
        declare(program, p)


def skipdefinition(p):
    """Past a declaration or definition (a template's)."""
    while True:
        if p.at("{"):
            p.skipbalanced()
            if p.at(";"):
                p.take()
            return
        if p.at("("):
            p.skipbalanced()
            continue
        if p.at(";"):
            p.take()
            return
        p.take()


def record(program, p):
    """A struct or class: a record's fields, or the level's class with its
    members."""
    p.take()
    name = p.qualified()
    bare = name.split("::")[-1]
    program.types.add(bare)
    if p.at(":"):
        while not p.at("{"):
            p.take()
    if not p.at("{"):
        p.take(";")
        return
    start = p.i
    p.skipbalanced()
    end = p.i
    p.take(";")
    body = " ".join(t.text for t in p.t[start + 1:end - 1])
    if any(t.text == "qx_singleton" for t in p.t[start - 8:start]) or bare.startswith("ge_zerlan"):
        program.classes.add(bare)
        members(program, p.t[start + 1:end - 1], p.where)
    else:
        program.records[bare] = fieldnames(body)
        methods(program, bare, p.t[start + 1:end - 1], p.where)


def methods(program, record, toks, where):
    """A record's member functions, written in its body (a script's steps:
    the opening's), with its fields and their first values; nothing for a
    record of fields alone."""
    # A body: a parameter list's ')' (and what may follow it) then '{'.
    if not any(t.text == ")" and toks[j + 1].text in ("{", "const") for j, t in enumerate(toks[:-1])):
        return
    sub = Parser(toks + [Token("end", "", 0)], where, program)
    fields, inits, found = [], {}, {}
    while sub.peek().kind != "end":
        if sub.at("public", "private", "protected") and sub.peek(1).text == ":":
            sub.take(), sub.take()
            continue
        words = sub.typeprefix()
        name, ref, dims = sub.declarator()
        if sub.at("("):
            params = sub.parameters()
            while sub.at("const", "override", "noexcept"):
                sub.take()
            if sub.at(";"):
                sub.take()
                continue
            found.setdefault(name, []).append(Function(name, params, sub.block(), record, words, where))
            continue
        while True:
            fields.append((name, words, dims))
            if sub.at("="):
                sub.take()
                inits[name] = sub.bracelist() if sub.at("{") else sub.expression()
            elif sub.at("{"):
                inits[name] = sub.bracelist()
            if not sub.at(","):
                break
            sub.take()
            name, ref, dims = sub.declarator()
        sub.take(";")
    if found:
        program.records[record] = fields
        program.fieldinits[record] = inits
        program.methods[record] = found


def members(program, toks, where):
    """The data members of the level's class with their first values (its
    functions' declarations and inline bodies passed over)."""
    sub = Parser(toks + [Token("end", "", 0)], where, program)
    while sub.peek().kind != "end":
        if sub.at("public", "private", "protected") and sub.peek(1).text == ":":
            sub.take(), sub.take()
            continue
        if sub.at("struct", "class") and sub.peek(2).text == ";":
            sub.take(), sub.take(), sub.take()
            continue
        if sub.at("friend", "using", "template", "enum"):
            skipdefinition(sub)
            continue
        # One member: up to its ';', or to the end of an inline body.
        start = sub.i
        depth = 0
        while not (sub.at(";") and depth == 0) and sub.peek().kind != "end":
            if sub.at("{"):
                sub.skipbalanced()
                function = any(t.text == "(" for t in toks[start:sub.i])
                if depth == 0 and function and not sub.at(";"):
                    break
                continue
            depth += {"(": 1, ")": -1}.get(sub.peek().text, 0)
            sub.take()
        decl = sub.t[start:sub.i]
        if sub.at(";"):
            sub.take()
        texts = [t.text for t in decl]
        if not texts or "operator" in texts or "(" in texts and "=" not in texts[:texts.index("(")]:
            continue  # a function, a constructor or an operator
        dsub = Parser(decl + [Token("op", ";", 0), Token("end", "", 0)], where, program)
        words = dsub.typeprefix()
        while True:
            name, ref, dims = dsub.declarator()
            init = None
            if dsub.at("="):
                dsub.take()
                init = dsub.bracelist() if dsub.at("{") else dsub.expression()
            elif dsub.at("{"):
                init = dsub.bracelist()
            program.members[name] = (words, dims, init)
            if "static" in words and ("&" in words or ref):
                program.static.add(name)
            if not dsub.at(","):
                break
            dsub.take()


def enumeration(program, p):
    """An enumeration's names and values."""
    p.take()
    if p.at("class", "struct"):
        p.take()
    if p.peek().kind == "name":
        p.take()
    if p.at(":"):
        p.take()
        p.typeprefix()
    if not p.at("{"):
        p.take(";")
        return
    p.take("{")
    value = 0
    while not p.at("}"):
        name = p.take().text
        if p.at("="):
            p.take()
            e = p.conditional()
            value = e[1] if e[0] == "num" else (-e[2][1] if e[0] == "unary" and e[1] == "-" else value)
        program.enums[name] = value
        value += 1
        if p.at(","):
            p.take()
    p.take("}")
    p.take(";")


def declare(program, p):
    """A function definition or declaration, or constants, at file scope."""
    words = []
    while p.at(*SPECIFIERS) and p.peek().kind == "name" and p.peek(1).text != "::":
        words.append(p.take().text)
    # A constructor or destructor: Class::Class( or Class::~Class(.
    if p.peek().kind == "name" and p.peek(1).text == "::" and p.peek(2).text in (p.peek().text, "~"):
        name = p.qualified()
        params = p.parameters()
        while not p.at("{", ";"):
            if p.at(":"):
                p.fail("a constructor's initialiser list")
            p.take()
        if p.at(";"):
            p.take()
            return
        body = p.block()
        addfunction(program, name, params, body, [], p.where)
        return
    words += [p.qualified()]
    while p.at("*", "&", "const", "&&") or p.at("::") and p.peek(1).text == "*":
        words.append(p.take().text)
    name, ref, dims = p.declarator()
    if p.at("("):
        params = p.parameters()
        while p.at("const", "override", "noexcept", "final"):
            p.take()
        if p.at("="):  # = default / = delete
            while not p.at(";"):
                p.take()
            p.take()
            return
        if p.at(";"):
            p.take()
            return
        body = p.block()
        addfunction(program, name, params, body, words, p.where)
        return
    while True:
        init = None
        if p.at("="):
            p.take()
            init = p.bracelist() if p.at("{") else p.expression()
        elif p.at("{"):
            init = p.bracelist()
        bare = name.split("::")[-1]
        # A static member defined in the source: Class::member = value.
        owner = name.split("::")[-2] if "::" in name else None
        if owner in program.classes or owner and owner.startswith("ge_zerlan"):
            program.members[bare] = (words, dims, init)
        else:
            program.constants[bare] = (words, dims, init)
        if not p.at(","):
            break
        p.take()
        name, ref, dims = p.declarator()
    p.take(";")


def addfunction(program, name, params, body, returns, where=None):
    parts = name.split("::")
    owner = parts[-2] if len(parts) > 1 else None
    program.functions.setdefault(parts[-1], []).append(Function(parts[-1], params, body, owner, returns, where))
