#!/usr/bin/env python3
"""Checks the relative links of the manual: every link of README.md, the
pages under docs/ and bench/README.md to a file of the repository names a file
that exists, and every anchor (#...) names a heading of its page, as GitHub
makes heading anchors: lower case, punctuation dropped, spaces to hyphens, a
repeated heading numbered -1, -2, ...  Links to the web (http:, https:,
mailto:) are not followed.  Prints each broken link as file:line: target and
exits 1 when there is one.

  python3 scripts/check_links.py [files...]    (default: the manual)
"""
import re
import sys
import unicodedata
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LINK = re.compile(r"(?<!\!)\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
IMAGE = re.compile(r"!\[[^\]]*\]\(\s*<?([^)\s>]+)>?\s*\)")
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^ {0,3}(```|~~~)")
INLINE_CODE = re.compile(r"(`+)(.*?)\1")


def manual_files():
    files = [ROOT / "README.md", ROOT / "bench" / "README.md"]
    files += sorted((ROOT / "docs").glob("*.md"))
    return [f for f in files if f.exists()]


def prose_lines(path):
    """The lines of a page outside fenced code blocks, with their numbers."""
    fenced = False
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            yield number, line


def slug(heading):
    """The anchor GitHub gives a heading's text."""
    text = INLINE_CODE.sub(lambda m: m.group(2), heading)
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)  # a link's text only
    text = re.sub(r"<[^>]+>", "", text)
    text = text.strip().lower()
    kept = []
    for ch in text:
        cat = unicodedata.category(ch)
        if ch in "-_" or cat[0] in "LN" or cat == "Mn":
            kept.append(ch)
        elif ch == " ":
            kept.append("-")
    return "".join(kept)


def anchors(path, cache={}):
    if path not in cache:
        seen = {}
        found = set()
        for _, line in prose_lines(path):
            m = HEADING.match(line)
            if not m:
                continue
            base = slug(m.group(2))
            n = seen.get(base, 0)
            seen[base] = n + 1
            found.add(base if n == 0 else f"{base}-{n}")
        cache[path] = found
    return cache[path]


def broken_links(page):
    for number, line in prose_lines(page):
        line = INLINE_CODE.sub("", line)
        for m in list(LINK.finditer(line)) + list(IMAGE.finditer(line)):
            target = m.group(1)
            if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
                continue
            file_part, _, anchor = target.partition("#")
            dest = (page.parent / file_part).resolve() if file_part else page
            if not dest.exists():
                yield number, target, "no such file"
            elif anchor and dest.suffix == ".md" and anchor not in anchors(dest):
                yield number, target, "no such heading"


def main(argv):
    pages = [Path(a).resolve() for a in argv] or manual_files()
    bad = 0
    for page in pages:
        for number, target, why in broken_links(page):
            name = page.relative_to(ROOT) if page.is_relative_to(ROOT) else page
            print(f"{name}:{number}: {target}: {why}")
            bad += 1
    links = "links" if bad != 1 else "link"
    print(f"check_links: {len(pages)} pages, {bad} broken {links}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
