#!/usr/bin/python3
"""Names a web build by its content and writes its page and service worker:

    web/stamp_build.py OUT_DIR [--index web/index.html] [--worker web/sw.js]

OUT_DIR holds the build's files (slidestack.js, .wasm, .data, the manifest,
the icons). The build's name is the first 16 hex digits of a SHA-256 over
every file's name and SHA-256 (and the page's source), so any change to any
file makes a new name. Writes OUT_DIR/index.html (the page, with the name
in place of @BUILD@: it asks for its files as NAME?v=BUILD) and
OUT_DIR/sw.js (the worker, with the name and every file's SHA-256, which it
checks before it keeps a file). Prints the name.
"""

import argparse
import hashlib
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATED = ("index.html", "sw.js")


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def build_files(out_dir):
    """The build's files under out_dir (relative, '/'-separated, sorted), without the generated two."""
    found = []
    for base, _, names in os.walk(out_dir):
        for n in names:
            rel = os.path.relpath(os.path.join(base, n), out_dir).replace(os.sep, "/")
            if rel not in GENERATED:
                found.append(rel)
    return sorted(found)


def stamp(out_dir, index_source=os.path.join(HERE, "index.html"), worker_source=os.path.join(HERE, "sw.js")):
    """Writes out_dir/index.html and out_dir/sw.js; answers the build's name."""
    digests = {}
    for rel in build_files(out_dir):
        with open(os.path.join(out_dir, rel), "rb") as f:
            digests[rel] = sha256(f.read())
    with open(index_source, "rb") as f:
        page = f.read()
    whole = hashlib.sha256()
    for rel, d in sorted(digests.items()):
        whole.update(("%s\0%s\n" % (rel, d)).encode())
    whole.update(("index.html source\0%s\n" % sha256(page)).encode())
    build = whole.hexdigest()[:16]

    page = page.replace(b"@BUILD@", build.encode())
    with open(os.path.join(out_dir, "index.html"), "wb") as f:
        f.write(page)
    digests["index.html"] = sha256(page)

    with open(worker_source, encoding="utf-8") as f:
        worker = f.read()
    if "'@BUILD@'" not in worker or "'@FILES@'" not in worker:
        raise ValueError("%s lacks the '@BUILD@' or '@FILES@' place" % worker_source)
    worker = worker.replace("'@BUILD@'", json.dumps(build)).replace(
        "'@FILES@'", json.dumps(dict(sorted(digests.items())), indent=2))
    with open(os.path.join(out_dir, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker)
    return build


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("out_dir")
    p.add_argument("--index", default=os.path.join(HERE, "index.html"))
    p.add_argument("--worker", default=os.path.join(HERE, "sw.js"))
    a = p.parse_args()
    print(stamp(a.out_dir, a.index, a.worker))
    return 0


if __name__ == "__main__":
    sys.exit(main())
