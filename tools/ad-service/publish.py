#!/usr/bin/env python3
"""Builds one catalogue archive per app id, APPID.zip, from the folders under catalogues/, for a
web server or a CDN to serve as they are. The same folder gives the same bytes on every run
(fixed entry order, times and permissions), so a CDN keeps its copy and an unchanged catalogue
is never sent as new. Each archive goes through catalogue_check, the game's own checks, first:
a catalogue the game would refuse is not written, and the run fails naming it and why.

    publish.py --out DIR --check build/release/catalogue_check [--catalogues DIR]

The development server (serve.py) builds its answers with the same function."""
import argparse
import io
import os
import re
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
# An app id names a folder and a file: plain names only, so a request can't reach outside the
# catalogues. The game and the nginx configuration we ship take ids of the same pattern, from
# the same file.
APP_ID_RULE_FILE = os.path.join(HERE, "..", "..", "packaging", "app-id.regex")
with open(APP_ID_RULE_FILE, encoding="ascii") as rule:
    APP_ID = re.compile(r"\A(?:" + rule.readline().strip() + r")\Z")
# The earliest time a zip entry can carry: the same for every build, wherever it runs.
ENTRY_TIME = (1980, 1, 1, 0, 0, 0)


def catalogue_files(folder):
    """Ads.json first, so the list is the first thing a reader meets, then the pictures by name,
    all at the top level as the game expects them. Hidden files (an editor's, a desktop's) are
    no part of a catalogue; a subfolder is refused, naming a file in it, since the game reads
    pictures from the top of the archive only and its pictures would never arrive."""
    names = [n for n in os.listdir(folder) if not n.startswith(".")]
    for name in sorted(names):
        path = os.path.join(folder, name)
        if os.path.isdir(path):
            inside = sorted(n for n in os.listdir(path) if not n.startswith("."))
            shown = name + "/" + (inside[0] if inside else "")
            raise ValueError(f"{shown} is in a folder; the game reads pictures from the top of the catalogue only")
    names = [n for n in names if os.path.isfile(os.path.join(folder, n))]
    return sorted(names, key=lambda n: (n != "Ads.json", n))


def build_archive(folder):
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w") as z:
        for name in catalogue_files(folder):
            entry = zipfile.ZipInfo(name, date_time=ENTRY_TIME)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 3  # Unix, so the permissions below read the same everywhere
            entry.external_attr = 0o100644 << 16
            with open(os.path.join(folder, name), "rb") as f:
                z.writestr(entry, f.read(), compresslevel=9)
    return data.getvalue()


def publish(catalogues, out, check):
    """Writes OUT/APPID.zip for every catalogue the game takes; returns the refusals."""
    os.makedirs(out, exist_ok=True)
    refused = []
    for app_id in sorted(os.listdir(catalogues)):
        folder = os.path.join(catalogues, app_id)
        if not os.path.isdir(folder) or app_id.startswith("."):
            continue
        if not APP_ID.match(app_id):
            refused.append(f"{app_id}: not an app id the game asks for (letters, digits and -._~, not a '.' first; "
                           "64 at most)")
            continue
        target = os.path.join(out, app_id + ".zip")
        part = target + ".part"
        try:
            archive = build_archive(folder)
        except ValueError as error:
            refused.append(f"{app_id}: {error}")
            continue
        with open(part, "wb") as f:
            f.write(archive)
        # Checked under the name it is published by: a refusal names the archive, not the copy.
        checked = subprocess.run([check, "--as", target, part], capture_output=True, text=True)
        if checked.returncode != 0:
            os.remove(part)
            refused.append(f"{app_id}: " + (checked.stderr.strip() or f"catalogue_check ended with {checked.returncode}"))
            continue
        os.chmod(part, 0o644)
        os.replace(part, target)
    return refused


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--catalogues", default=os.path.join(HERE, "catalogues"), help="one folder per app id")
    p.add_argument("--out", required=True, help="where APPID.zip go")
    p.add_argument("--check", required=True, help="the catalogue_check program of a build")
    a = p.parse_args()
    refused = publish(a.catalogues, a.out, a.check)
    for line in refused:
        sys.stderr.write("publish: refused " + line + "\n")
    sys.exit(1 if refused else 0)


if __name__ == "__main__":
    main()
