#!/usr/bin/env python3
"""Checks two rules of the layout of src/ that the compiler does not.

- No include points up.  The folders are floors in the order of a run:
  core <- solvers <- elements <- {output, schemes, motion, coupling} <- input
  <- driver, with tools beside the driver.  A file includes files of its own
  folder and of lower floors only: never a higher floor, nor a folder beside
  its own on the same floor (output and schemes, driver and tools).
- One name for one thing.  A type, an alias or a constant defined at
  namespace scope (outside an anonymous namespace) in two files of src/ is
  two definitions of one name in namespace flowfe: harmless until one file
  includes both.  (Functions defined twice the linker refuses itself.)

Prints each breach as file:line: what, and exits 1 when there is one.

  python3 scripts/check_layout.py
"""
import collections
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SRC = ROOT / "src"

FLOOR = {"core": 0, "solvers": 1, "elements": 2, "output": 3, "schemes": 3, "motion": 3,
         "coupling": 3, "input": 4, "driver": 5, "tools": 5}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')


def folder_of(path):
    return path.relative_to(SRC).parts[0]


def includes_up(files):
    found = []
    for f in files:
        mine = folder_of(f)
        for n, line in enumerate(f.read_text().splitlines(), 1):
            m = INCLUDE.match(line)
            if not m or m.group(1) == mine:
                continue
            theirs = m.group(1)
            if theirs not in FLOOR or mine not in FLOOR:
                found.append(f"{f.relative_to(ROOT)}:{n}: include of {theirs}/ from {mine}/: "
                             "a folder the floors do not name")
            elif FLOOR[theirs] >= FLOOR[mine]:
                found.append(f"{f.relative_to(ROOT)}:{n}: {mine}/ includes {theirs}/, "
                             "which is not below it")
    return found


# Tokens: comments, strings and characters (skipped), braces and semicolons,
# and the text between them.
TOKEN = re.compile(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\])*\"|'(?:\\.|[^'\\])*'|[{};]|[^{};\"'/]+|/",
                   re.S)
NAMESPACE = re.compile(r"namespace\s*([A-Za-z_:]*)\s*$")
TYPE = re.compile(r"(?:^|[\s;}])(?:template\s*<[^>]*>\s*)?(?:struct|class|enum\s+class|enum|union)"
                  r"\s+([A-Za-z_][\w:]*)\s*(?:final\s*)?(?::[^:][^{;]*)?$", re.S)
ALIAS = re.compile(r"^using\s+([A-Za-z_]\w*)\s*=")
CONSTANT = re.compile(r"^(?:inline\s+)?(?:static\s+)?(?:constexpr|const)\b[^=(]*?\b([A-Za-z_]\w*)"
                      r"\s*(?:\[[^\]]*\]\s*)*(?:=.*)?$", re.S)


def definitions(f):
    """The names f defines at namespace scope outside anonymous namespaces,
    as (kind, name, line)."""
    text = f.read_text()
    stack, pending, names = [], "", []
    for m in TOKEN.finditer(text):
        t = m.group(0)
        if t.startswith("//") or t.startswith("/*") or t[0] in "\"'":
            continue
        s = pending.strip()
        outside = all(k == "ns" for k in stack)
        line = text.count("\n", 0, m.start()) + 1
        if t == "{":
            n, h, c = NAMESPACE.search(s), TYPE.search(s), CONSTANT.match(s)
            if n:
                stack.append("anon" if n.group(1) == "" else "ns")
                pending = ""
                continue
            if h and outside:
                names.append(("type", h.group(1), line))
            elif c and outside:
                names.append(("constant", c.group(1), line))
            stack.append("other")
            pending = ""
        elif t == "}":
            if stack:
                stack.pop()
            pending = ""
        elif t == ";":
            if outside:
                a, c = ALIAS.match(s), CONSTANT.match(s)
                if a:
                    names.append(("alias", a.group(1), line))
                elif c and "(" not in s.split("=")[0]:
                    names.append(("constant", c.group(1), line))
            pending = ""
        else:
            pending += t
    return [(k, n, line) for k, n, line in names if "::" not in n]


def names_twice(files):
    where = collections.defaultdict(list)
    for f in files:
        for kind, name, line in definitions(f):
            where[name].append(f"{f.relative_to(ROOT)}:{line} ({kind})")
    return [f"{name} is defined in {len(w)} places: " + ", ".join(w)
            for name, w in sorted(where.items()) if len(w) > 1]


def main():
    files = sorted(SRC.rglob("*.cpp")) + sorted(SRC.rglob("*.hpp"))
    found = includes_up(files) + names_twice(files)
    for line in found:
        print(line)
    if found:
        print(f"check_layout.py: {len(found)} breaches of the layout of src/", file=sys.stderr)
        return 1
    print(f"check_layout.py: {len(files)} files of src/, no include up, no name defined twice")
    return 0


if __name__ == "__main__":
    sys.exit(main())
