#!/usr/bin/env python3
"""Prints every float step of the game code in recompiled/ written out by hand outside shared/
(a float widened, stepped by a double and rounded back: f64_to_f32(f32_to_f64(v) op k), and the
steps v +- x*k, v*k + c and v*p/q) with the toolkit helper that computes it, and exits
1 when there is any. Usage: tools/game_float_steps.py [--all] [recompiled dir]
(--all also prints, unrefused, the widen-and-narrow expressions of other shapes.)"""

import os
import re
import sys

NARROW = re.compile(r"\b(?:recomp::)?f64_to_f32\s*\(")
WIDEN = re.compile(r"(?:recomp::)?f32_to_f64\s*\(")


def closing(text, start):
    """The index of the parenthesis closing the one opened just before `start`."""
    depth = 1
    i = start
    while i < len(text):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                return i
        i += 1
    return -1


def split_top(expr, ops):
    """Splits at the binary operators of `ops` outside brackets: [operand, op, operand, ...]."""
    parts, depth, last, i = [], 0, 0, 0
    prev = ""
    while i < len(expr):
        c = expr[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "-" and i + 1 < len(expr) and expr[i + 1] == ">":
            i += 2
            prev = ">"
            continue
        elif depth == 0 and c in ops and prev and (prev.isalnum() or prev in "_)]}.'"):
            # A sign inside a literal such as 1e-5 is no operator.
            if c in "+-" and re.search(r"(?<![\w.])\d[\d.]*[eE]$", expr[last:i]):
                pass
            else:
                parts += [expr[last:i].strip(), c]
                last = i + 1
        if not c.isspace():
            prev = c
        i += 1
    parts.append(expr[last:].strip())
    return parts


def widened(operand):
    """The float inside f32_to_f64(...) when the operand is that call whole, else None."""
    m = WIDEN.match(operand)
    if m and closing(operand, m.end()) == len(operand) - 1:
        return operand[m.end():-1].strip()
    return None


def shape(expr):
    """The toolkit helper that computes the double expression `expr` narrowed, or None."""
    terms = split_top(expr, "+-")
    if len(terms) == 3 and widened(terms[0]) is not None:
        factors = split_top(terms[2], "*/")
        if len(factors) == 3 and factors[1] == "*" and (widened(factors[0]) is not None or widened(factors[2]) is not None):
            return "plus_times" if terms[1] == "+" else "minus_times"
        return "plus" if terms[1] == "+" else "minus"
    if len(terms) == 3 and terms[1] == "+":
        factors = split_top(terms[0], "*/")
        if len(factors) == 3 and factors[1] == "*" and widened(factors[0]) is not None:
            return "times_plus"
    if len(terms) == 1:
        factors = split_top(expr, "*/")
        if widened(factors[0]) is None:
            return None
        if len(factors) == 3:
            return "times" if factors[1] == "*" else "divided"
        if len(factors) == 5 and factors[1] == "*" and factors[3] == "/":
            return "times_over"
    return None


def steps(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for m in NARROW.finditer(text):
        end = closing(text, m.end())
        if end < 0:
            continue
        expr = " ".join(text[m.end():end].split())
        if not WIDEN.match(expr):
            continue
        line = text.count("\n", 0, m.start()) + 1
        yield line, expr, shape(expr)


def main():
    args = [a for a in sys.argv[1:] if a != "--all"]
    every = "--all" in sys.argv
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "recompiled")
    refused = 0
    for d, _, files in sorted(os.walk(root)):
        rel = os.path.relpath(d, root).replace(os.sep, "/")
        if rel == "shared" or rel.startswith("shared/"):
            continue
        for f in sorted(files):
            if not f.endswith((".cpp", ".hpp")):
                continue
            path = os.path.join(d, f)
            for line, expr, helper in steps(path):
                where = os.path.relpath(path, root).replace(os.sep, "/")
                if helper:
                    refused += 1
                    print(f"{where}:{line}: a float step written out (game::{helper}): f64_to_f32({expr})")
                elif every:
                    print(f"{where}:{line}: another shape: f64_to_f32({expr})")
    if refused:
        print(f"{refused} float steps written out by hand; shared/float_steps.hpp computes each")
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
