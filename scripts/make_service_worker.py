#!/usr/bin/env python3
"""Writes the page's service worker from its template: the list of the
page's files and a name for this build, taken from their contents, so that
each build's files are kept apart and a new build is a new worker.

usage: make_service_worker.py TEMPLATE OUT SITE_DIR FILE [FILE ...]
FILE names are relative to SITE_DIR; the first is the page itself.
"""
import hashlib
import json
import os
import sys


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    template, out, site = sys.argv[1:4]
    files = sys.argv[4:]
    digest = hashlib.sha256()
    for name in files:
        digest.update(name.encode() + b"\0")
        with open(os.path.join(site, name), "rb") as f:
            digest.update(f.read())
    text = open(template, encoding="utf-8").read()
    text = text.replace("@KL_BUILD@", digest.hexdigest()[:16])
    text = text.replace("@KL_FILES@", json.dumps(files))
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
