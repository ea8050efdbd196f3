#!/usr/bin/env python3
"""Fills the unity batches of a target (several of its sources compiled as one translation unit)
at build time, from the sources as they are then.

  unity_batches.py --target NAME --manifest FILE --source-dir DIR [--batch-size N]

The manifest (written by cmake/ZentoUnity.cmake) names each folder's batch files (slots) and, per
source, the wrapper file that compiles it on its own when it cannot share a batch. A source goes
into the first slot of its folder with room where no name it declares at file level meets a name
of a source already there (one scope, or one enclosing the other, unless both declare the same
thing: the same alias, prototype or using-declaration); a source that leaves a macro, a
using-directive or a pragma behind for the sources after it compiles on its own, and so does one
that fits in no slot. Its wrapper then includes it; every other wrapper is empty. Batches and
wrappers include their sources by paths relative to themselves, so that the compiler cache serves
a clone in another folder too, and are written only when they change. What the scan of a source
found is kept beside the manifest, by the source's time and size.
"""

import argparse
import hashlib
import json
import os
import re
import sys

# Literal operators only (their names begin with an underscore or are the standard's own), so a
# directive that nominates one of these reaches no name a source could mean otherwise.
HARMLESS_DIRECTIVES = re.compile(r"^std::(?:\w+_)?literals(?:::\w+_literals)?$|^std::literals::\w+$")

# System headers whose macros (X11's None, Bool and Status, windows.h's min and max ...) would reach
# the sources after the one that includes them, directly or through a header of the tree.
MACRO_HEADERS = re.compile(r"^(X11/.*|windows\.h|Windows\.h|win(user|gdi|base|def|nt)\.h|SDL_syswm\.h|"
                           r"vulkan/vulkan_(xlib|xlib_xrandr|xcb|win32)\.h|GL/glx\.h|d3d1[12]\.h|dxgi[0-9_]*\.h)$")

INCLUDE_LINE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"][^>"\n]+[>"])', re.MULTILINE)

KEYWORDS = {
    "alignas", "alignof", "asm", "auto", "bool", "char", "char8_t", "char16_t", "char32_t", "const", "consteval",
    "constexpr", "constinit", "decltype", "double", "explicit", "extern", "float", "friend", "inline", "int", "long",
    "mutable", "noexcept", "operator", "register", "requires", "short", "signed", "sizeof", "static", "static_assert",
    "thread_local", "typename", "unsigned", "void", "volatile", "wchar_t", "__attribute__", "__extension__",
    "final", "override", "throw", "return", "new", "delete", "this", "co_await", "co_return", "co_yield",
}
CLASS_KEYS = {"class", "struct", "union", "enum"}
MACRO_NAME = re.compile(r"^[A-Z][A-Z0-9]*_[A-Z0-9_]*$|^[A-Z]{2,}$")


class Source:
    def __init__(self, path, shown):
        self.path = path
        self.shown = shown
        self.names = []  # (scope, name, line, kind, text): what the source declares at namespace scope
        self.problems = []  # (line, message)
        self.directives = []  # the using-directives at namespace scope, as "scope: namespace"
        self.macros = set()  # the function-like macros the source defines itself
        self.includes = []  # (line, "<name>" or "\"name\"") of its #include directives
        self.pollutes = None  # why the macros of a header it reaches would reach the sources after it


LEXICAL = re.compile(r"""
    (?=[/"'\#\d.uULR \t])
    (?:(?P<block>/\*.*?(?:\*/|\Z))
  | (?P<line>//[^\n]*)
  | (?P<raw>(?<![\w])(?:u8|u|U|L)?R"(?P<delim>[^(\s"]{0,16})\(.*?\)(?P=delim)")
  | (?P<string>(?<![\w])(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<number>(?<![\w])\.?\d(?:[eEpP][+-]|[\w.']|'\w)*)
  | (?P<char>(?<![\w])(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
  | (?P<directive>^[ \t]*\#(?:\\\n|[^\n])*))
""", re.VERBOSE | re.DOTALL | re.MULTILINE)


def strip(text):
    """The text with comments, string and character literals blanked (lines kept), and the
    preprocessor directives as (line, directive) pairs."""
    directives = []

    def blank(m):
        kind = m.lastgroup if m.lastgroup != "delim" else "raw"
        s = m.group()
        newlines = "\n" * s.count("\n")
        if kind == "number":
            return s
        if kind in ("raw", "string"):
            return ' "" ' + newlines
        if kind == "char":
            return " 0 "
        if kind == "directive":
            line = text.count("\n", 0, m.start()) + 1
            d = re.sub(r"\\\n", " ", s)
            d = re.sub(r"/\*.*?\*/", " ", d)
            d = re.sub(r"//.*", "", d)
            directives.append((line, d.strip()))
            return newlines
        return " " + newlines

    return LEXICAL.sub(blank, text), directives


TOKEN = re.compile(r"""
    (?P<nl>\n) | (?P<ws>[ \t\r\f\v]+)
  | (?P<id>[A-Za-z_]\w*)
  | (?P<num>\.?\d(?:[eEpP][+-]|[\w.'])*)
  | (?P<str>"")
  | (?P<op>::|->|\.\.\.|<=>|<<=|>>=|&&|\|\||[-+*/%^&|!=<>]=|<<|[{}()\[\];,<>=~!?:.+\-*/%^&|\\@$`])
""", re.VERBOSE)


def tokenize(code):
    tokens = []  # (text, line)
    line = 1
    for m in TOKEN.finditer(code):
        kind = m.lastgroup
        if kind == "nl":
            line += 1
        elif kind != "ws":
            tokens.append((m.group(), line))
    return tokens


class Scanner:
    """Walks the declarations at namespace scope. A namespace path holds '' for the anonymous
    namespace; a named namespace directly inside the anonymous one at file level is the file's
    own, and nothing inside it is recorded (only its name)."""

    def __init__(self, source, tokens):
        self.src = source
        self.t = tokens
        self.n = len(tokens)

    def text(self, i):
        return self.t[i][0] if i < self.n else ""

    def skip_group(self, i):
        """From an opening bracket at i to just past its match."""
        opening = self.t[i][0]
        closing = {"{": "}", "(": ")", "[": "]"}[opening]
        depth = 0
        while i < self.n:
            tok = self.t[i][0]
            if tok in "{([":
                depth += 1
            elif tok in "})]":
                depth -= 1
                if depth == 0:
                    return i + 1
            i += 1
        return i

    def skip_angles(self, i):
        """From '<' at i to just past its '>' (template parameter lists)."""
        depth = 0
        while i < self.n:
            tok = self.t[i][0]
            if tok in "({[":
                i = self.skip_group(i)
                continue
            if tok == "<":
                depth += 1
            elif tok == ">":
                depth -= 1
            elif tok == ">>":
                depth -= 2
            elif tok == ";":
                return i
            i += 1
            if depth <= 0:
                return i
        return i

    def record(self, path, name, line, kind, text=""):
        if name in KEYWORDS or (kind in ("function", "prototype") and MACRO_NAME.match(name)):
            return  # a macro's use, as TEST_F(Suite, Name) { ... }
        self.src.names.append(("::".join(p for p in path if p), name, line, kind, text))

    def scan(self, i=0, path=(), file_level=True):
        while i < self.n:
            tok, line = self.t[i]
            if tok == "}":
                return i + 1
            if tok == ";":
                i += 1
                continue
            i = self.declaration(i, path, file_level)
        return i

    def declaration(self, i, path, file_level):
        start = i
        # Attributes and template headers.
        while True:
            if self.text(i) == "[" and self.text(i + 1) == "[":
                i = self.skip_group(i)
            elif self.text(i) == "template" and self.text(i + 1) == "<":
                i = self.skip_angles(i + 1)
            elif self.text(i) in ("export", "__extension__"):
                i += 1
            else:
                break
        tok, line = self.t[i] if i < self.n else ("", 0)
        if tok == "inline" and self.text(i + 1) == "namespace":
            i += 1
            tok = "namespace"
        if tok == "namespace":
            return self.namespace(i, path, file_level)
        if tok == "extern" and self.text(i + 1) == '""':
            if self.text(i + 2) == "{":
                return self.scan(i + 3, path, file_level)
            i += 2
        if tok == "using":
            return self.using(i, path)
        if tok == "static_assert":
            return self.to_end(i)
        if tok in self.src.macros and self.text(i + 1) == "(":
            # A macro of the file's own that declares something: each argument that is a bare
            # name is taken for a name it declares.
            end = self.skip_group(i + 1)
            k = i + 2
            while k < end - 1:
                if (re.match(r"^[A-Za-z_]\w*$", self.text(k)) and self.text(k - 1) in ("(", ",")
                        and self.text(k + 1) in (",", ")")):
                    self.record(path, self.text(k), self.t[k][1], "macro argument")
                k = self.skip_group(k) if self.text(k) in "({[" else k + 1
            if self.text(end) == "{":
                return self.skip_group(end)
            return end + 1 if self.text(end) == ";" else end

        # The head: up to ';' or a '{' that opens a body at bracket depth 0.
        head = []
        j = i
        while j < self.n:
            t = self.t[j][0]
            if t in "([":
                k = self.skip_group(j)
                head.append((t, j))
                j = k
                continue
            if t == ";" or t == "{" or t == "}":
                break
            if t == "=":
                return self.variables(i, path)
            head.append((t, j))
            j += 1
        texts = [h[0] for h in head]
        end_tok = self.text(j)
        if end_tok == "}":
            return j  # a stray closing brace ends the scope
        class_key = next((k for k, t in enumerate(texts) if t in CLASS_KEYS), None)
        if class_key is not None and "(" not in texts[:class_key]:
            name_at = class_key + 1
            if texts[class_key] == "enum" and name_at < len(texts) and texts[name_at] in ("class", "struct"):
                name_at += 1
            while name_at < len(texts) and texts[name_at] in ("[", "alignas"):
                name_at += 1
            name = texts[name_at] if name_at < len(texts) and re.match(r"^[A-Za-z_]\w*$", texts[name_at]) else None
            if end_tok == "{":
                if name and not (name_at + 1 < len(texts) and texts[name_at + 1] == "::"):
                    self.record(path, name, line, "type")
                body_end = self.skip_group(j)
                if texts[class_key] == "enum" and not (class_key + 1 < len(texts) and texts[class_key + 1] in ("class", "struct")):
                    self.enumerators(j, body_end, path)
                # Declarators after the body: struct X { ... } x;
                if self.text(body_end) not in (";", ""):
                    return self.variables(body_end, path)
                return body_end
            # A forward declaration, or a variable of an elaborated type.
            if name and len(texts) > name_at + 1:
                name2 = self.declared_name(head[name_at + 1:])
                if name2:
                    self.record(path, name2, line, "variable")
            return j + 1
        if "(" in texts:
            name, qualified = self.function_name(head)
            if end_tok == "{":
                if name and not qualified:
                    self.record(path, name, line, "function")
                return self.skip_group(j)
            # A prototype (or a variable initialised with parentheses).
            if name and not qualified:
                self.record(path, name, line, "prototype", " ".join(texts))
            return j + 1
        return self.variables(i, path)

    def variables(self, i, path):
        """A declaration of variables from i to its ';': each declarator's name (before its '=',
        braced initializer, array bounds or ','). Commas count at bracket depth 0, and outside
        template arguments while the declarator is read."""
        extern = self.text(i) == "extern"
        words = []
        declarator = []
        angles = 0
        named = False
        j = i

        def name_it():
            name = self.declared_name(declarator)
            if name:
                kind = "declaration" if extern else "variable"
                self.record(path, name, self.t[declarator[0][1]][1], kind,
                            " ".join(words) if extern else "")

        while j < self.n:
            t = self.text(j)
            if t in ("(", "["):
                if not named:
                    declarator.append((t, j))
                j = self.skip_group(j)
                continue
            if t == "{":
                if not named:
                    name_it()
                    named = True
                j = self.skip_group(j)
                continue
            if t in (";", "}"):
                if not named and declarator:
                    name_it()
                return j + 1 if t == ";" else j
            if not named:
                words.append(t)
                if t == "<":
                    angles += 1
                elif t == ">":
                    angles = max(0, angles - 1)
                elif t == ">>":
                    angles = max(0, angles - 2)
            if t == "=" and not named:
                name_it()
                named = True
            elif t == "," and (named or angles == 0):
                if not named:
                    name_it()
                declarator = []
                named = False
                angles = 0
            elif not named:
                declarator.append((t, j))
            j += 1
        return j

    def record_declaration(self, path, name, head, kind):
        texts = [h[0] for h in head]
        if texts and texts[0] == "extern":
            kind = "declaration"
        self.record(path, name, self.t[head[0][1]][1] if head else 0, kind, " ".join(texts) if kind == "declaration" else "")

    def to_end(self, j):
        while j < self.n and self.text(j) != ";":
            if self.text(j) in "({[":
                j = self.skip_group(j)
                continue
            if self.text(j) == "}":
                return j
            j += 1
        return j + 1

    def declared_name(self, head):
        """The first declarator's name: the last identifier of the head (before '[' of an array)."""
        texts = [h[0] for h in head]
        if "[" in texts:
            texts = texts[:texts.index("[")]
        for t in reversed(texts):
            if re.match(r"^[A-Za-z_]\w*$", t):
                if t in KEYWORDS:
                    return None
                return t
            if t in ("::", ">", ">>", "<", ","):
                continue
            if t in ("*", "&", "&&"):
                continue
            return None
        return None

    def function_name(self, head):
        """The name before the first '(' of a declaration head, and whether it is qualified
        (a member or a namespace member defined elsewhere)."""
        texts = [h[0] for h in head]
        for k, t in enumerate(texts):
            if t != "(":
                continue
            prev = texts[k - 1] if k > 0 else ""
            if prev in ("decltype", "alignas", "__attribute__", "noexcept", "requires", "sizeof"):
                continue
            if "operator" in texts[max(0, k - 3):k]:
                return None, True
            if not re.match(r"^[A-Za-z_]\w*$", prev):
                return None, True
            qualified = k >= 2 and texts[k - 2] == "::" or (k >= 2 and texts[k - 2] == "~")
            return prev, qualified
        return None, True

    def enumerators(self, open_at, end, path):
        k = open_at + 1
        expect = True
        while k < end - 1:
            t = self.text(k)
            if t in "({[":
                k = self.skip_group(k)
                continue
            if expect and re.match(r"^[A-Za-z_]\w*$", t):
                self.record(path, t, self.t[k][1], "enumerator")
                expect = False
            elif t == ",":
                expect = True
            k += 1

    def namespace(self, i, path, file_level):
        line = self.t[i][1]
        j = i + 1
        names = []
        while j < self.n and self.text(j) not in ("{", "=", ";"):
            if self.text(j) != "::" and self.text(j) != "inline":
                names.append(self.text(j))
            j += 1
        if self.text(j) == "=":
            k = self.to_end(j)
            target = " ".join(self.text(m) for m in range(j + 1, k - 1))
            self.record(path, names[0] if names else "", line, "alias", target)
            return k
        if self.text(j) != "{":
            return j + 1
        if not names:
            return self.scan(j + 1, path + ("",), file_level)
        if path and path[-1] == "" and file_level:
            # The file's own namespace: its name is the file's, its contents are its own.
            self.record(path, names[0], line, "own namespace")
            return self.skip_group(j)
        return self.scan(j + 1, path + tuple(names), file_level)

    def using(self, i, path):
        line = self.t[i][1]
        k = self.to_end(i)
        words = [self.text(m) for m in range(i + 1, k - 1)]
        if words and words[0] == "namespace":
            target = "".join(words[1:])
            if not HARMLESS_DIRECTIVES.match(target.lstrip(":")):
                # It reaches the sources after it in a batch: only sources with the same
                # directives share one. Names the source declared before it would meet it there
                # without meeting it alone.
                where = "::".join(p or "(anonymous)" for p in path)
                self.src.directives.append(f"{where}: {target}")
                if self.src.names:
                    first = self.src.names[0]
                    self.src.problems.append((line, f"`using namespace {target};` comes after the file's own "
                                                    f"declarations (`{first[1]}`, line {first[2]})"))
        elif "=" in words:
            self.record(path, words[0], line, "alias", " ".join(words[words.index("=") + 1:]))
        elif words:
            self.record(path, words[-1], line, "using", " ".join(words))
        return k


def check_directives(source, directives):
    defined = {}
    pushes = 0
    for line, d in directives:
        m = re.match(r"#\s*(\w+)\s*(.*)", d)
        if not m:
            continue
        word, rest = m.group(1), m.group(2)
        if word == "define":
            name = re.match(r"\w+", rest)
            if name:
                defined[name.group()] = line
                if rest[name.end():name.end() + 1] == "(":
                    source.macros.add(name.group())
        if word == "include":
            source.includes.append((line, rest.strip()))
        if word == "include" and defined:
            name = next(iter(defined))
            source.problems.append((line, f"the macro `{name}` is defined before an #include (a source before it in a "
                                          f"batch may have included that header already)"))
            defined.clear()
        elif word == "undef":
            name = re.match(r"\w+", rest)
            if name:
                defined.pop(name.group(), None)
        elif word == "pragma":
            if re.match(r"(GCC|clang)\s+(diagnostic\s+push|push_options)\b", rest):
                pushes += 1
            elif re.match(r"(GCC|clang)\s+(diagnostic\s+pop|pop_options)\b", rest):
                pushes -= 1
            elif pushes <= 0 and re.match(r"(GCC|clang)\s+(diagnostic|target|optimize)\b|pack\b|STDC\b", rest):
                source.problems.append((line, f"`#{word} {rest}` changes the sources after it (push and pop it)"))
    for name, line in defined.items():
        source.problems.append((line, f"the macro `{name}` is not #undef'd before the end of the file"))


def scan_source(path, shown):
    source = Source(path, shown)
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    code, directives = strip(text)
    check_directives(source, directives)
    Scanner(source, tokenize(code)).scan()
    return source


class Headers:
    """Follows a source's includes through the tree's own headers (those found in the source's
    folder or in the target's include directories, inside the source or build tree), to the system
    headers that leave macros behind. Each header is read once per run; every header read is
    kept, for the step's depfile."""

    def __init__(self, include_dirs, roots):
        self.dirs = include_dirs
        self.roots = roots
        self.includes = {}  # header path: its includes
        self.resolved = {}  # (include, folder of a quoted one): header path or None
        self.found = {}  # header path: what reached() answers for it
        self.read = set()

    def own(self, path):
        real = os.path.realpath(path)
        return any(real.startswith(r + os.sep) for r in self.roots)

    def resolve(self, spelled, here):
        key = (spelled, here if spelled.startswith('"') else "")
        if key not in self.resolved:
            name = spelled[1:-1]
            candidates = ([os.path.join(here, name)] if spelled.startswith('"') else []) + \
                [os.path.join(d, name) for d in self.dirs]
            self.resolved[key] = next((os.path.normpath(c) for c in candidates if os.path.isfile(c) and self.own(c)),
                                      None)
        return self.resolved[key]

    def of(self, path):
        if path not in self.includes:
            self.includes[path] = []
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
            except OSError:
                return []
            self.read.add(path)
            # The include lines only (one commented out counts too: the source then only
            # compiles on its own).
            self.includes[path] = INCLUDE_LINE.findall(text)
        return self.includes[path]

    def reached(self, spelled, here):
        """The system header that leaves macros behind which an include reaches, and the
        tree's header it comes through (None when it is that include itself), or None."""
        if MACRO_HEADERS.match(spelled[1:-1]):
            return spelled, None
        header = self.resolve(spelled, here)
        if header is None:
            return None
        if header not in self.found:
            self.found[header] = None  # a cycle of includes reaches nothing more
            for inner in self.of(header):
                hit = self.reached(inner, os.path.dirname(header))
                if hit:
                    self.found[header] = (hit[0], hit[1] or header)
                    break
        hit = self.found[header]
        return (hit[0], hit[1]) if hit else None

    def macro_header(self, source_path, spelled_includes):
        """The first system header that leaves macros behind which the source reaches, and the
        tree's header it comes through (None when the source includes it itself), or None."""
        for spelled in spelled_includes:
            hit = self.reached(spelled, os.path.dirname(source_path))
            if hit:
                return hit
        return None


def scope_of(record):
    return record[0]


def meet(a, b):
    """Whether two declarations of one name (from two sources) meet in a batch: in one scope, or
    one in a scope that encloses the other's (where it would hide a name of the outer scope),
    unless they are the same declaration twice (an alias of the same target, a repeated
    prototype or using-declaration)."""
    sa, sb = scope_of(a), scope_of(b)
    if not (sa == sb or not sa or not sb or sa.startswith(sb + "::") or sb.startswith(sa + "::")):
        return False
    if sa == sb and a[3] == b[3] and a[3] in ("alias", "using", "prototype", "declaration") and a[4] == b[4]:
        return False
    return True


def place(sources, slots, size):
    """Fills the slots of one folder: each source, in order, into the first slot with room whose
    sources it meets in nothing, the slots' room being `size` sources and, for the sources that
    found none, twice that. What a source leaves behind must reach no source after it: a slot takes
    the sources of one set of using-directives at the most, after the sources without any, and
    one source that reaches a header whose macros leave it, last (with the slot's directives, or in
    a slot without any). Returns each slot's sources in the order of the batch and the reasons of
    the sources that compile on their own."""
    filled = [[] for _ in slots]
    taken = [{} for _ in slots]
    directives = [None for _ in slots]  # the directives of the slot's last sources, once it has any
    polluted = [False for _ in slots]

    def fits(s, k, room):
        """None when s fits slot k, else why not."""
        if len(filled[k]) >= room:
            return "no batch of its folder has room for it"
        if s.pollutes and polluted[k]:
            return f"{s.pollutes}, and every batch of its folder with room ends with such a source"
        if (s.directives or s.pollutes) and directives[k] is not None and directives[k] != s.directives:
            return "no batch of its folder with room ends with sources of its using-directives"
        for record in s.names:
            for other, theirs in taken[k].get(record[1], ()):
                if meet(record, theirs):
                    scope = record[0]
                    return (f"`{scope + '::' if scope else ''}{record[1]}` (line {record[2]}) is declared at file "
                            f"level in {other.shown}:{theirs[2]} too")
        return None

    alone = {}
    left = []
    for s in sources:
        if s.problems:
            line, message = sorted(s.problems)[0]
            alone[s.path] = f"{s.shown}:{line}: {message}"
        else:
            left.append(s)
    for room in (size, 2 * size):
        unplaced = []
        for s in left:
            reasons = [fits(s, k, room) for k in range(len(slots))]
            if None not in reasons:
                unplaced.append(s)
                alone[s.path] = f"{s.shown}: " + next((r for r in reasons if "declared" in r), reasons[0])
                continue
            k = reasons.index(None)
            alone.pop(s.path, None)
            filled[k].append(s)
            if s.directives or s.pollutes:
                directives[k] = s.directives
            polluted[k] = polluted[k] or bool(s.pollutes)
            for record in s.names:
                taken[k].setdefault(record[1], []).append((s, record))
        left = unplaced
    ordered = [[s for s in batch if not s.directives and not s.pollutes] +
               [s for s in batch if s.directives and not s.pollutes] + [s for s in batch if s.pollutes]
               for batch in filled]
    return ordered, alone


def load_cache(path, version):
    """What an earlier run of this same script found, by source."""
    try:
        with open(path, encoding="utf-8") as f:
            cache = json.load(f)
    except (OSError, ValueError):
        return {}
    if not isinstance(cache, dict) or cache.get("version") != version:
        return {}
    return cache.get("sources", {})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target", required=True)
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--batch-size", type=int, default=8)
    parser.add_argument("--include-dirs", help="a file of the target's include directories, one a line")
    parser.add_argument("--depfile", help="where to write the headers the step read")
    parser.add_argument("--build-dir", help="the build tree, whose generated headers count as the tree's own")
    args = parser.parse_args()

    slots = {}  # folder: [batch file]
    members = {}  # folder: [(wrapper file, source)]
    with open(args.manifest, encoding="utf-8") as f:
        for row in f:
            fields = row.rstrip("\n").split("\t")
            if fields[0] == "batch" and len(fields) == 3:
                slots.setdefault(fields[1], []).append(fields[2])
            elif fields[0] == "source" and len(fields) == 4:
                members.setdefault(fields[1], []).append((fields[2], fields[3]))

    root = os.path.realpath(args.source_dir)
    cache_path = args.manifest + ".scan.json"
    with open(__file__, "rb") as f:
        version = hashlib.sha1(f.read()).hexdigest()
    include_dirs = []
    if args.include_dirs:
        with open(args.include_dirs, encoding="utf-8") as f:
            include_dirs = [line.strip() for line in f if line.strip()]
    headers = Headers(include_dirs, [root] + ([os.path.realpath(args.build_dir)] if args.build_dir else []))
    cache = load_cache(cache_path, version)
    fresh = {}

    def scanned(path):
        real = os.path.realpath(path)
        shown = os.path.relpath(real, root) if real.startswith(root + os.sep) else path
        st = os.stat(path)
        stamp = [st.st_mtime_ns, st.st_size]
        entry = cache.get(path)
        if entry and entry["stamp"] == stamp:
            source = Source(path, shown)
            source.names = [tuple(r) for r in entry["names"]]
            source.problems = [tuple(p) for p in entry["problems"]]
            source.directives = entry["directives"]
            source.includes = [tuple(i) for i in entry["includes"]]
        else:
            source = scan_source(path, shown)
        fresh[path] = {"stamp": stamp, "names": source.names, "problems": source.problems,
                       "directives": source.directives, "includes": source.includes}
        found = headers.macro_header(path, [spelled for _, spelled in source.includes])
        if found:
            spelled, through = found
            via = f" (through {os.path.relpath(through, root)})" if through else ""
            source.pollutes = f"includes {spelled}{via}, whose macros would reach the sources after it"
        return source

    def write(path, text):
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old != text:
            os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

    def include(path, source):
        here = os.path.dirname(os.path.abspath(path))
        return '#include "%s"\n' % os.path.relpath(os.path.abspath(source), here).replace(os.sep, "/")

    header = "// Generated by tools/unity_batches.py for %s.\n" % args.target
    alone = {}
    total = 0
    for folder, batch_files in slots.items():
        sources = [scanned(source) for _, source in members.get(folder, [])]
        total += len(sources)
        filled, folder_alone = place(sources, batch_files, args.batch_size)
        alone.update(folder_alone)
        for batch, batch_sources in zip(batch_files, filled):
            write(batch, header + "".join(include(batch, s.path) for s in batch_sources))
        for wrapper, source in members.get(folder, []):
            write(wrapper, header + (include(wrapper, source) if source in folder_alone else "// In a unity batch.\n"))
    with open(cache_path + ".new", "w", encoding="utf-8") as f:
        json.dump({"version": version, "sources": fresh}, f)
    os.replace(cache_path + ".new", cache_path)
    if args.depfile:
        # The step runs again when a header it followed changes.
        first = next(iter(next(iter(slots.values()))), None)
        with open(args.depfile, "w", encoding="utf-8") as f:
            f.write(first.replace(" ", "\\ ") + ": " + " \\\n  ".join(p.replace(" ", "\\ ") for p in sorted(headers.read)) + "\n")

    if alone:
        print(f"note: {len(alone)} of {total} sources of {args.target} compile on their own, outside its unity batches "
              f"(DEVELOPERS.md, \"Build time\"):")
        for reason in sorted(alone.values()):
            print("  " + reason)
    return 0


if __name__ == "__main__":
    sys.exit(main())
