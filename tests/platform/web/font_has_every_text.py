#!/usr/bin/env python3
"""The font packed for the browser is cut to a few alphabets (cmake/Web.cmake). A character the
game's own texts use and the cut leaves out would vanish from the page, though the desktop draws
it: every character of every string in src/ must be in the cut font.

    font_has_every_text.py FONT.ttf SOURCE_DIR"""
import codecs
import pathlib
import re
import subprocess
import sys

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)


def characters_in_sources(root):
    found = {}
    for path in sorted(pathlib.Path(root).rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        code = COMMENT.sub("", path.read_text(encoding="utf-8"))
        for literal in LITERAL.findall(code):
            text = codecs.escape_decode(literal.encode("utf-8"))[0].decode("utf-8", errors="replace")
            for c in text:
                if ord(c) >= 0x20 and c != "\ufffd":
                    found.setdefault(c, path.relative_to(root))
    return found


def main():
    font, root = sys.argv[1], sys.argv[2]
    cmap = subprocess.run(["ttx", "-q", "-t", "cmap", "-o", "-", font], capture_output=True, text=True, check=True).stdout
    codes = {int(c, 16) for c in re.findall(r'<map code="0x([0-9a-f]+)"', cmap)}
    found = characters_in_sources(root)
    missing = {c: where for c, where in found.items() if ord(c) not in codes}
    for c, where in sorted(missing.items()):
        print(f"U+{ord(c):04X} {c!r} (first in {where}) is not in {font}")
    print(f"{len(found)} characters in the game's texts, {len(missing)} missing from the font")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
