#!/usr/bin/env python3
"""Writes the precompressed copies of the page's files, beside each: FILE.gz
(gzip at its best) and, with a brotli program, FILE.br, for a server that
sends them to a browser that takes them (scripts/serve_site.py, nginx's
gzip_static and brotli_static). A copy no smaller than its file is not kept.

usage: compress_site.py BROTLI FILE [FILE ...]
BROTLI is the brotli program, or - where there is none (no .br is kept).
"""
import gzip
import os
import subprocess
import sys


def keep_if_smaller(path, copy):
    if os.path.getsize(copy) >= os.path.getsize(path):
        os.remove(copy)
    else:
        # Readable by a server that runs as another user.
        os.chmod(copy, 0o644)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    brotli = "" if sys.argv[1] == "-" else sys.argv[1]
    for path in sys.argv[2:]:
        with open(path, "rb") as f:
            data = f.read()
        # No name or time in the header: the same file gives the same copy.
        with open(path + ".gz", "wb") as out:
            with gzip.GzipFile(filename="", mode="wb", fileobj=out, compresslevel=9,
                               mtime=0) as z:
                z.write(data)
        keep_if_smaller(path, path + ".gz")
        if brotli:
            subprocess.run([brotli, "--best", "--force", "--no-copy-stat", "-o", path + ".br",
                            path], check=True)
            keep_if_smaller(path, path + ".br")
        elif os.path.exists(path + ".br"):
            os.remove(path + ".br")


if __name__ == "__main__":
    main()
