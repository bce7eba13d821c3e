#!/usr/bin/env python3
"""The reference ad service: answers the catalogue request of our games with a zip archive
built from the folder of that app id under catalogues/, and 404 for an id it does not know.

    GET /ads/Services/ServicesHandler.ashx?Action=GetAdvertByAppID&id=APP_ID

In production any static file host or CDN serves the archives that publish.py builds at that
path (packaging/nginx/ has a configuration for nginx); this server only spares a developer from
publishing one. Standard library only."""
import argparse
import mimetypes
import os
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

# Built per request from the folder as it is now, so an edit shows at the next download.
from publish import APP_ID, build_archive

PATH = "/ads/Services/ServicesHandler.ashx"


class Handler(BaseHTTPRequestHandler):
    catalogues = ""
    quiet = False
    site = None

    def do_GET(self):
        url = urlsplit(self.path)
        query = parse_qs(url.query)
        app_id = query.get("id", [""])[0]
        if url.path != PATH and self.site:
            return self.send_site_file(url.path)
        if url.path != PATH or query.get("Action") != ["GetAdvertByAppID"]:
            return self.answer(404, b"no such service\n", "text/plain")
        folder = os.path.join(self.catalogues, app_id)
        if not APP_ID.match(app_id) or not os.path.isfile(os.path.join(folder, "Ads.json")):
            return self.answer(404, b"no catalogue for this app\n", "text/plain")
        try:
            archive = build_archive(folder)
        except ValueError as error:  # a catalogue publish.py would refuse: said, and not served
            sys.stderr.write(f"ad-service: {app_id}: {error}\n")
            return self.answer(500, b"this catalogue can't be published\n", "text/plain")
        self.answer(200, archive, "application/zip")

    def answer(self, status, body, kind, encoding=None):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        if encoding:
            self.send_header("Content-Encoding", encoding)
            self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_site_file(self, path):
        """A file of the built web site, so that the page and its catalogue share one origin."""
        name = os.path.normpath(path.lstrip("/") or "index.html")
        file = os.path.join(self.site, name)
        if name.startswith("..") or not os.path.isfile(file):
            return self.answer(404, b"no such file\n", "text/plain")
        kind = mimetypes.guess_type(name)[0] or "application/octet-stream"
        # As nginx's brotli_static and gzip_static: the build's NAME.br, else its NAME.gz, goes in
        # place of NAME to a browser that takes that encoding, so a page served from here
        # travels as it would from the real host.
        takes = {e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")}
        for encoding, suffix in (("br", ".br"), ("gzip", ".gz")):
            if encoding in takes and os.path.isfile(file + suffix):
                with open(file + suffix, "rb") as f:
                    return self.answer(200, f.read(), kind, encoding)
        with open(file, "rb") as f:
            self.answer(200, f.read(), kind)

    def log_message(self, fmt, *args):
        if not self.quiet:
            sys.stderr.write("ad-service: " + (fmt % args) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=0, help="0 picks a free port")
    p.add_argument("--catalogues", default=os.path.join(here, "catalogues"), help="one folder per app id")
    p.add_argument("--port-file", help="write the port here once listening")
    p.add_argument("--quiet", action="store_true")
    p.add_argument("--site", help="also serve this folder's files (the built web site) at every other path")
    a = p.parse_args()
    Handler.catalogues = a.catalogues
    Handler.site = a.site
    Handler.quiet = a.quiet
    server = ThreadingHTTPServer((a.host, a.port), Handler)
    port = server.server_address[1]
    if a.port_file:
        with open(a.port_file + ".part", "w") as f:
            f.write(str(port))
        os.replace(a.port_file + ".part", a.port_file)
    if not a.quiet:
        sys.stderr.write(f"ad-service: http://{a.host}:{port}{PATH}?Action=GetAdvertByAppID&id=...\n")
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
