#!/usr/bin/env python3
"""Checks that the manual and the comments say what the code does, not its
history.

A page or a comment states what the program does; how an earlier build
behaved, or what a change altered, belongs in the commit that made it.  A
measured comparison of two builds lives on the page that measures it, with
its date, and names what the builds differ in, never "the build before".

Flags, in the pages (docs/*.md, README.md, bench/README.md) and in the
comments of src/, tests/, bench/ and scripts/ (// in C++, # in Python and
shell), the phrases of before-and-after narration below.

Prints each as file:line: phrase: the line, and exits 1 when there is one.

  python3 scripts/check_history.py
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# A phrase of narration and what it narrates.
PHRASES = [
    (re.compile(r"\bthe build before\b", re.I), "a build before a change"),
    (re.compile(r"\b(?:an?|the) (?:earlier|older|previous) build\b", re.I), "an earlier build"),
    (re.compile(r"\bprevious main\b", re.I), "an earlier main"),
    (re.compile(r"\bused to\b", re.I), "what the code did once"),
    (re.compile(r"\b(?:was|were) once\b", re.I), "what the code did once"),
    (re.compile(r"\bruns? as before\b", re.I), "a comparison with an earlier build"),
    (re.compile(r"(?:^|[.!?;:]\s+)Before,\s"), "a sentence opening with 'Before,'"),
    (re.compile(r"(?:^|[.!?;:]\s+)Now\b"), "a sentence opening with 'Now'"),
]

CODE = {".cpp": "//", ".hpp": "//", ".h": "//", ".py": "#", ".sh": "#"}


def pages():
    found = sorted((ROOT / "docs").glob("*.md"))
    found += [ROOT / "README.md", ROOT / "bench" / "README.md"]
    return [p for p in found if p.exists()]


def sources():
    for top in ("src", "tests", "bench", "scripts"):
        for p in sorted((ROOT / top).rglob("*")):
            if p.is_file() and p.suffix in CODE:
                yield p


def page_lines(path):
    """The lines of a page, outside its fenced code blocks (a program's own
    screen lines there are quoted, not written)."""
    fenced = False
    for n, line in enumerate(path.read_text().splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if not fenced:
            yield n, line


def comment_lines(path):
    """The comment text of each line of a source file: after // in C++, and
    of the lines that open with # in Python and shell (no #! line)."""
    mark = CODE[path.suffix]
    for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        if mark == "//":
            at = line.find("//")
            if at >= 0:
                yield n, line[at + 2:]
        else:
            s = line.lstrip()
            if s.startswith("#") and not s.startswith("#!"):
                yield n, s[1:]


# Inline code and quoted text: a page may quote the phrases themselves.
QUOTED = re.compile(r"`[^`]*`|\"[^\"]*\"")


def breaches(path, lines):
    """The phrases that start on a line, read on into the next line of the
    page or comment (a phrase may be broken over two), outside inline code
    and quotes."""
    lines = [(n, QUOTED.sub(lambda m: " " * len(m.group(0)), text)) for n, text in lines]
    found = []
    for i, (n, text) in enumerate(lines):
        after = lines[i + 1] if i + 1 < len(lines) and lines[i + 1][0] == n + 1 else None
        joined = text + (" " + after[1].strip() if after else "")
        for phrase, what in PHRASES:
            for m in phrase.finditer(joined):
                if m.start() < len(text):
                    found.append(f"{path.relative_to(ROOT)}:{n}: {what} "
                                 f"({m.group(0).strip()!r}): {text.strip()}")
                    break
    return found


def main():
    found = []
    checked = 0
    for p in pages():
        found += breaches(p, page_lines(p))
        checked += 1
    for p in sources():
        if p.resolve() == Path(__file__).resolve():
            continue
        found += breaches(p, comment_lines(p))
        checked += 1
    for line in found:
        print(line)
    if found:
        print(f"check_history.py: {len(found)} lines narrate history; say what the code does",
              file=sys.stderr)
        return 1
    print(f"check_history.py: {checked} pages and sources, no before-and-after narration")
    return 0


if __name__ == "__main__":
    sys.exit(main())
