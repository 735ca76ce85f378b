#!/usr/bin/env python3
"""Serves the built page on this machine, as a static host that keeps
precompressed copies does: a file with a FILE.br or FILE.gz beside it is
sent as that copy to a browser whose Accept-Encoding takes it (brotli before
gzip), with the file's own type and time; every other request as Python's
own server answers it.

usage: serve_site.py DIR PORT
"""
import email.utils
import http.server
import os
import sys
import urllib.parse

TYPES = {
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
    ".js": "text/javascript",
    ".mjs": "text/javascript",
}
# The copies, in the order they are preferred.
COPIES = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    """The codings an Accept-Encoding header takes (those not given q=0)."""
    codings = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        q = 1.0
        for param in params.split(";"):
            key, _, value = param.strip().partition("=")
            if key.strip().lower() == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if name and q > 0:
            codings.add(name.strip().lower())
    return codings


class Handler(http.server.SimpleHTTPRequestHandler):
    # A client that sends nothing for this long is let go (the headers' size
    # is bounded by the server: a line of 64 KiB, 100 of them).
    timeout = 30
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not urllib.parse.urlsplit(self.path).path.endswith("/"):
                return super().send_head()
            path = os.path.join(path, "index.html")
        if os.path.isfile(path):
            takes = accepted(self.headers.get("Accept-Encoding"))
            for coding, suffix in COPIES:
                copy = path + suffix
                if (coding in takes or "*" in takes) and os.path.isfile(copy):
                    return self.send_copy(path, copy, coding)
        return super().send_head()

    def send_copy(self, path, copy, coding):
        stat = os.stat(path)
        modified = email.utils.formatdate(stat.st_mtime, usegmt=True)
        since = self.headers.get("If-Modified-Since")
        if since and "If-None-Match" not in self.headers:
            try:
                if int(stat.st_mtime) <= email.utils.parsedate_to_datetime(since).timestamp():
                    self.send_response(http.HTTPStatus.NOT_MODIFIED)
                    self.end_headers()
                    return None
            except (TypeError, ValueError, OverflowError, IndexError):
                pass
        f = open(copy, "rb")
        try:
            self.send_response(http.HTTPStatus.OK)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", coding)
            self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
            self.send_header("Last-Modified", modified)
            self.end_headers()
            return f
        except BaseException:
            f.close()
            raise

    def end_headers(self):
        # What is sent depends on the request's Accept-Encoding: a cache
        # keeps the copies apart.
        self.send_header("Vary", "Accept-Encoding")
        super().end_headers()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    site, port = sys.argv[1], int(sys.argv[2])

    def handler(*args, **kwargs):
        return Handler(*args, directory=site, **kwargs)

    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"Serving it on http://127.0.0.1:{server.server_address[1]}/ (Ctrl+C stops)",
              flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
