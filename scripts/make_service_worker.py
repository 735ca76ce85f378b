#!/usr/bin/env python3
"""Writes the page's service worker from its template: the list of the
page's files with the SHA-256 of each, and a name for this build, taken
from their contents, so that each build's files are kept apart, a new build
is a new worker, and the worker keeps only files of its own build.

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
    listed = []
    for name in files:
        with open(os.path.join(site, name), "rb") as f:
            contents = f.read()
        digest.update(name.encode() + b"\0")
        digest.update(contents)
        listed.append([name, hashlib.sha256(contents).hexdigest()])
    text = open(template, encoding="utf-8").read()
    text = text.replace("@KL_BUILD@", digest.hexdigest()[:16])
    text = text.replace("@KL_FILES@", json.dumps(listed))
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
