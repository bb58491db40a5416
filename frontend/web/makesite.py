#!/usr/bin/env python3
"""Puts the web site together beside the quirk.js and quirk.wasm the linker wrote:

- the page, the service worker, the manifest, the worklet and the icons, with this
  build's version (a hash of all of them), quirk.wasm's size and the heading's icon
  written in;
- quirkomatics.html, one self-contained page (quirk.wasm, the worklet and the icon
  inside it) that runs when opened from a file;
- a .gz copy (gzip -9) beside each file a server may send compressed.

  makesite.py --source frontend/web --icons data/icons --site build-web/site
"""

import argparse
import base64
import gzip
import hashlib
import json
import os
import re
import sys

PAGE_FILES = ["worklet.js", "manifest.webmanifest"]
ICONS = ["quirk.svg", "quirk-192.png", "quirk-512.png"]
# What the service worker keeps: everything a visit without the network needs. The page
# is its folder's own URL; the files the page loads carry the version.
VERSIONED = ["quirk.js", "quirk.wasm", "worklet.js"]
PLAIN = ["manifest.webmanifest"] + ICONS
COMPRESSED = ["index.html", "quirkomatics.html", "quirk.js", "quirk.wasm", "worklet.js", "sw.js",
              "manifest.webmanifest", "quirk.svg"]
SINGLE_PAGE = "quirkomatics.html"


def read(path):
    with open(path, "rb") as file:
        return file.read()


def write(path, data):
    if isinstance(data, str):
        data = data.encode()
    # Left alone when unchanged, so a rebuild that changed nothing changes no file.
    if os.path.exists(path) and read(path) == data:
        return
    with open(path + ".new", "wb") as file:
        file.write(data)
    os.replace(path + ".new", path)


def replaced(text, old, new):
    if old not in text:
        sys.exit("makesite: %r is not in the page" % old)
    return text.replace(old, new)


def inline_script(text):
    """A script's text as the body of a <script> element."""
    return text.replace("</script", "<\\/script")


def inline_icon(page, site):
    """The heading's icon as markup of the page: as an <img> an SVG is a document of its
    own, which the browser makes on the page's thread before the machine can start."""
    svg = read(os.path.join(site, "quirk.svg")).decode().strip()
    svg = re.sub(r"<title>.*?</title>\s*", "", svg)
    svg = re.sub(r'width="\d+" height="\d+"', 'width="28" height="28" aria-hidden="true" focusable="false"', svg,
                 count=1)
    return replaced(page, '<img src="quirk.svg" alt="" width="28" height="28">', svg)


def single_page(page, site, source):
    """The page with everything it loads inside it."""
    page = replaced(page, '<html lang="en"', '<html lang="en" data-self-contained=""')
    svg = "data:image/svg+xml;base64," + base64.b64encode(read(os.path.join(site, "quirk.svg"))).decode()
    page = replaced(page, '<link rel="icon" href="quirk.svg" type="image/svg+xml">',
                    '<link rel="icon" href="%s" type="image/svg+xml">' % svg)
    start = page.index('<link rel="preload"')
    page = page[:start] + page[page.index("\n", start) + 1:]
    start = page.index('<script src="quirk.js')
    end = page.index("</script>", start) + len("</script>")
    wasm = base64.b64encode(read(os.path.join(site, "quirk.wasm"))).decode()
    worklet = read(os.path.join(source, "worklet.js")).decode()
    quirk_js = read(os.path.join(site, "quirk.js")).decode()
    scripts = ('<script type="application/octet-stream" id="quirk-wasm">%s</script>\n'
               '<script type="text/plain" id="quirk-worklet">%s</script>\n'
               '<script>%s</script>') % (wasm, inline_script(worklet), inline_script(quirk_js))
    return page[:start] + scripts + page[end:]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", required=True)
    parser.add_argument("--icons", required=True)
    parser.add_argument("--site", required=True)
    args = parser.parse_args()

    for name in PAGE_FILES:
        write(os.path.join(args.site, name), read(os.path.join(args.source, name)))
    for name in ICONS:
        write(os.path.join(args.site, name), read(os.path.join(args.icons, name)))

    digest = hashlib.sha256()
    for name in ["quirk.js", "quirk.wasm"] + PAGE_FILES + ICONS:
        digest.update(read(os.path.join(args.site, name)))
    for name in ("index.html", "sw.js"):
        digest.update(read(os.path.join(args.source, name)))
    version = digest.hexdigest()[:12]

    wasm_bytes = os.path.getsize(os.path.join(args.site, "quirk.wasm"))
    page = read(os.path.join(args.source, "index.html")).decode()
    page = page.replace("@VERSION@", version).replace("@WASM_BYTES@", str(wasm_bytes))
    page = inline_icon(page, args.site)
    write(os.path.join(args.site, "index.html"), page)

    kept = ["./"] + ["%s?v=%s" % (name, version) for name in VERSIONED] + PLAIN
    worker = read(os.path.join(args.source, "sw.js")).decode()
    worker = worker.replace("@VERSION@", version).replace("@FILES@", json.dumps(kept))
    write(os.path.join(args.site, "sw.js"), worker)

    write(os.path.join(args.site, SINGLE_PAGE), single_page(page, args.site, args.source))

    for name in COMPRESSED:
        path = os.path.join(args.site, name)
        write(path + ".gz", gzip.compress(read(path), compresslevel=9, mtime=0))


if __name__ == "__main__":
    main()
