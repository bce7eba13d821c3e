#!/usr/bin/env python3
"""Writes the fuzz targets' binary seeds and fixtures (archives, pictures, settings files) with
Python's standard library alone. The text seeds are written by hand. Run it from anywhere:
  python3 fuzz/make_seeds.py
The files are committed; running it again writes the same inputs (zlib and SQLite may order a
few bytes differently in another version, which matters to nobody)."""
import io
import os
import sqlite3
import struct
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def put(path, data):
    path = os.path.join(HERE, path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ---- pictures -----------------------------------------------------------------------------------

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, depth, colour, rows, interlace=0, extra=b""):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + extra + png_chunk(b"IDAT", zlib.compress(raw, 9)) +
            png_chunk(b"IEND", b""))


def rgba_png(width, height):
    rows = [b"".join(bytes((x * 40 % 256, y * 60 % 256, 128, 255 - x)) for x in range(width)) for y in range(height)]
    return png(width, height, 8, 6, rows)


def jpeg(progressive):
    """A 16x16 grey JPEG of four blocks with every coefficient zero, coded with one-symbol tables."""
    def segment(marker, body):
        return b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body
    huff_one = lambda table, symbol: bytes([table]) + bytes([1] + [0] * 15) + bytes([symbol])
    out = b"\xff\xd8" + segment(0xDB, b"\x00" + bytes([1] * 64))
    out += segment(0xC2 if progressive else 0xC0, struct.pack(">BHHB", 8, 16, 16, 1) + b"\x01\x11\x00")
    out += segment(0xC4, huff_one(0x00, 0x00)) + segment(0xC4, huff_one(0x10, 0x00))
    if progressive:
        # The DC scan (a zero difference a block), then the AC band (an end of band a block).
        out += segment(0xDA, b"\x01\x01\x00\x00\x00\x00") + b"\x0f"
        out += segment(0xDA, b"\x01\x01\x00\x01\x3f\x00") + b"\x0f"
    else:
        out += segment(0xDA, b"\x01\x01\x00\x00\x3f\x00") + b"\x00"
    return out + b"\xff\xd9"


def pictures():
    put("fixtures/p.png", rgba_png(3, 2))
    put("corpus/picture/rgba.png", rgba_png(4, 4))
    put("corpus/picture/grey1.png", png(8, 8, 1, 0, [bytes([0b10101010 >> (y % 2)]) for y in range(8)]))
    plte = png_chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0])) + png_chunk(b"tRNS", bytes([0, 255]))
    put("corpus/picture/palette.png", png(4, 2, 1, 3, [b"\x50", b"\xa0"], extra=plte))
    # Adam7's seven passes, each its own rows of the pixels it holds.
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    rows = [bytes(3 * len(range(x0, 5, dx))) for x0, y0, dx, dy in passes if x0 < 5 for _ in range(y0, 5, dy)]
    put("corpus/picture/interlaced.png", png(5, 5, 8, 2, rows, interlace=1))
    put("corpus/picture/grey16.png", png(2, 2, 16, 0, [b"\x00\x01\xff\xfe"] * 2))
    put("corpus/picture/baseline.jpg", jpeg(False))
    put("corpus/picture/progressive.jpg", jpeg(True))
    put("corpus/picture/huge-claim.png", png(5000, 1, 1, 0, [bytes(625)]))
    # A JPEG frame header whose segment is an SVG: only a JPEG decoder may read it.
    svg = b'<svg xmlns="http://www.w3.org/2000/svg" width="90" height="90"><rect width="90" height="90"/></svg>'
    # No NUL, the length's bytes included: to SDL2_image's look at the bytes it is an SVG.
    segment = b"\x08\x01\x10\x01\x10" + svg.ljust(256)
    put("corpus/picture/svg-inside.jpg", b"\xff\xd8\xff\xc0" + struct.pack(">H", len(segment) + 2) + segment)


# ---- archives -----------------------------------------------------------------------------------

def archive(entries, zip64=False):
    """A zip of (name, bytes) entries, a name ending in "/" a folder, "@" before a name: stored."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name, data in entries:
            stored = name.startswith("@")
            info = zipfile.ZipInfo(name.lstrip("@"), date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_STORED if stored or name.endswith("/") else zipfile.ZIP_DEFLATED
            info.external_attr = (0o40755 << 16) | 0x10 if name.endswith("/") else 0o644 << 16
            with z.open(info, "w", force_zip64=zip64) as f:
                f.write(data)
    return buffer.getvalue()


def catalogue_json(ads):
    return ("[" + ", ".join('{"AdvertType": %d, "AppName": "%s", "AppUrl": "https://example.com/%s", '
                            '"Image": "https://cdn.example.com/ads/%s", "ImageWidth": %d, "ImageHeight": %d}'
                            % (t, n, n, i, w, h) for t, n, i, w, h in ads) + "]").encode()


def archives():
    new = {"Ads.json": catalogue_json([(1, "Cloud", "c.png", 1, 1), (2, "Drop", "d.png", 1, 1)]),
           "c.png": b"C", "sub/d.png": b"D"}
    for name, data in new.items():
        put("fixtures/catalogue/" + name, data)
    put("fixtures/catalogue.zip", archive(list(new.items())))

    ads = catalogue_json([(1, "Zoo", "p.png", 3, 2), (2, "Sea", "p.png", 3, 2)])
    seeds = {
        "catalogue.zip": [("Ads.json", ads), ("p.png", rgba_png(3, 2))],
        "folders.zip": [("pics/", b""), ("pics/a/", b""), ("pics/a/x.png", b"x" * 40), ("./", b""), ("Ads.json", b"[]")],
        "stored.zip": [("@Ads.json", b"[]"), ("@big.png", bytes(2000))],
        "names.zip": [(n, b"Injected") for n in ("../up.png", "/abs.png", "C:x.png", "a\\b.png", "./settings.db",
                                                 "Settings.DB.", "ads.ZIP", "a/../b.png", "./a//c.png", "Ads.files")],
        "zip64.zip": [("Ads.json", b"[]"), ("z.png", b"z" * 100)],
        "many.zip": [("f%02d.png" % i, b"%d" % i) for i in range(17)],
        "large-entry.zip": [("zeros.png", bytes(70 * 1024))],
        "large-total.zip": [("z%d.png" % i, bytes(60 * 1024)) for i in range(3)],
        "clash.zip": [("a", b"file"), ("a/b.png", b"below a file"), ("c/", b""), ("c", b"over a folder")],
    }
    for name, entries in seeds.items():
        put("corpus/zip_unpacker/" + name, archive(entries, zip64=name == "zip64.zip"))
    put("corpus/zip_unpacker/empty.zip", archive([]))


# ---- settings files -----------------------------------------------------------------------------

def database(statements, wal=False):
    path = os.path.join(HERE, "seed.db")
    for suffix in ("", "-wal", "-shm", "-journal"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)
    db = sqlite3.connect(path)
    db.execute("PRAGMA page_size=512")
    if wal:
        db.execute("PRAGMA journal_mode=WAL")
    for s in statements:
        db.execute(s)
    db.commit()
    db.close()
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    return data


def settings_files():
    ours = "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)"
    rows = ["INSERT INTO settings VALUES('MaxScore', 57)", "INSERT INTO settings VALUES('Music', 'on')",
            "INSERT INTO settings VALUES('Ratio', 0.5)", "INSERT INTO settings VALUES('Blob', x'00ff')",
            "INSERT INTO settings VALUES('Huge', 99999999999)", "INSERT INTO settings VALUES('Text', '1655')"]
    seeds = {
        "ours.db": [ours] + rows,
        "wal.db": [ours] + rows[:2],
        "extra-column.db": ["CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value NOT NULL, note)",
                            "INSERT INTO settings VALUES('MaxScore', 57, 'x')"],
        "view.db": ["CREATE TABLE t(a)", "CREATE VIEW Settings AS SELECT a FROM t"],
        "other.db": ["CREATE TABLE scores(name, score)", "INSERT INTO scores VALUES('a', 1)"],
        "typed.db": ["CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)",
                     "INSERT INTO settings VALUES('MaxScore', '57')"],
        "index.db": [ours, "CREATE INDEX byvalue ON settings(value)"] + rows[:3],
    }
    for name, statements in seeds.items():
        put("corpus/settings_file/" + name, database(statements, wal=name == "wal.db"))


if __name__ == "__main__":
    pictures()
    archives()
    settings_files()
