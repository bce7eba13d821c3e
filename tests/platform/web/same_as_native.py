#!/usr/bin/env python3
"""The browser build's program, run headless under Node, against the desktop's: the same
script and seed give the same exit status, log and state dumps, byte for byte. It catches
what the port changes (C library maths, number text, threadless ads, file handling).

    same_as_native.py WEB_PROGRAM.js NATIVE_PROGRAM"""
import os
import subprocess
import sys
import tempfile

# name, arguments, script: the menus, a game with taps and an ad, a quit that stores settings.
SCENARIOS = [
    ("menus", "--scene Home --seconds 12 --seed 11",
     "0.2 tap 0.5 0.5\n1 tap 0.3 0.6\n2 tap 0.5 0.5\n2.5 tap 0.5 0.3\n4 tap-tag balloon\n6 tap-tag balloon\n9 quit\n"),
    ("play", "--scene Main --seconds 12 --seed 11",
     "0.5 tap 0.5 0.5\n3 tap-tag balloon\n3.5 tap-tag balloon\n4 tap-tag balloon\n5 dump-state mid.json\n"),
    ("long", "--scene Main --seconds 40 --fps 30 --seed 3",
     "0.5 tap 0.5 0.5\n" + "".join(f"{t / 2} tap-tag balloon\n" for t in range(3, 70)) + "20 dump-state mid.json\n"),
    ("badInput", "--seconds 1 --bogus", ""),
]


def run(program, work, args, script):
    os.makedirs(work)
    with open(os.path.join(work, "s.txt"), "w") as f:
        f.write(script)
    command = ["node", "--no-experimental-fetch", program] if program.endswith(".js") else [program]
    command += ["--headless", "--data-dir", "data", "--log", "log.txt", "--dump-state", "end.json", "--script", "s.txt"]
    r = subprocess.run(command + args.split(), cwd=work, capture_output=True, timeout=300)
    out = {"status": r.returncode, "stderr": r.stderr}
    for name in ("log.txt", "end.json", "mid.json"):
        path = os.path.join(work, name)
        out[name] = open(path, "rb").read() if os.path.exists(path) else None
    return out


def main():
    web, native = sys.argv[1], sys.argv[2]
    if not os.path.exists(native):
        # Skipped, not failed: the web preset's tests run without the release build, and say
        # what they wait for (CTest's skip code).
        print(f"skipped: the desktop program is not built ({native}): build the release preset first")
        return 77
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        for name, args, script in SCENARIOS:
            a = run(web, os.path.join(tmp, name, "web"), args, script)
            b = run(native, os.path.join(tmp, name, "native"), args, script)
            for key in ("status", "log.txt", "end.json", "mid.json"):
                if a[key] != b[key]:
                    failed += 1
                    print(f"{name}: {key} differs\n  web: {a[key]!r:.300}\n  native: {b[key]!r:.300}\n"
                          f"  web stderr: {a['stderr']!r:.300}")
            print(f"{name}: checked")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
