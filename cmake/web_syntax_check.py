#!/usr/bin/env python3
"""Parses every source of the browser build with em++ -fsyntax-only, side by side, with the
flags the build gives each one, and names every file that does not compile (not only the
first): a C++ library piece the browser's toolchain lacks shows up in seconds.

    web_syntax_check.py compile_commands.json [EXTRA.cpp ...]

EXTRA files (those of targets the browser build does not make yet) take the flags of the
first source of their own folder, else of the last entry."""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys


def syntax_only(entry, source):
    args = shlex.split(entry["command"])
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD") or a == entry["file"]:
            continue
        out.append(a)
    return out + ["-fsyntax-only", source]


def main():
    entries = [e for e in json.load(open(sys.argv[1])) if e["file"].endswith(".cpp")]
    jobs = [(e, e["file"]) for e in entries if not e["file"].endswith("/cmake/empty.cpp")]
    for extra in sys.argv[2:]:
        folder = os.path.dirname(extra)
        like = [e for e in entries if os.path.dirname(e["file"]) == folder] or entries[-1:]
        jobs.append((like[0], extra))

    def run(job):
        entry, source = job
        r = subprocess.run(syntax_only(entry, source), cwd=entry["directory"], capture_output=True, text=True)
        return source, r.returncode, r.stderr

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        for source, code, err in pool.map(run, jobs):
            if code != 0:
                failed += 1
                print(f"FAILED {source}\n" + "\n".join([l for l in err.splitlines() if not l.startswith("em++: error:")][:12]))
    print(f"{len(jobs) - failed} of {len(jobs)} sources compile for the browser")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
