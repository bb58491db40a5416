#!/usr/bin/env python3
"""How soon the web page shows the disk, in headless Chromium on this machine:

- cold (a fresh browser profile, nothing cached): from the page's start (navigation) to
  the machine's first screen on the canvas, beside the anchor, a page of a canvas alone
  that loads a .wasm of the same size (quirk.wasm itself, compiled as it comes) and then
  draws one 320x200 picture; the two alternated, run after run, and the ratio of the
  medians (goal: at most 1.5). Beside it a second anchor that also opens and reads an
  IndexedDB database, as the disk must before the first screen;
- over a slow line (400 kbit/s, 400 ms latency) from a server that sends the .gz files:
  when the page's title and progress bar are painted (goal: within 1 s) and when the
  disk's first screen is (goal: within 4 s);
- warm (the page loaded again in the same profile);
- the CPU an idle menu costs the page.

  web-first-screen.py --site build-web/site [--runs 5]
"""

import argparse
import asyncio
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browser  # noqa: E402

ANCHOR_PAGE = """<!doctype html><canvas id="screen" width="320" height="200"></canvas><script>
const ready = [WebAssembly.compileStreaming(fetch('quirk.wasm'))];
if (location.hash === '#disk') {
  // The second anchor also reads a database of IndexedDB, as the disk does.
  ready.push(new Promise((resolve) => {
    const req = indexedDB.open('anchor', 1);
    req.onupgradeneeded = () => req.result.createObjectStore('files');
    req.onsuccess = () => { req.result.transaction('files').objectStore('files').getAll().onsuccess = resolve; };
  }));
}
Promise.all(ready).then(() => {
  const c = document.getElementById('screen').getContext('2d');
  c.putImageData(c.createImageData(320, 200), 0, 0);
  const shown = performance.now();
  window.quirkTest = { load: () => ({ presents: 1, firstScreenMs: shown, steps: {} }) };
});
</script>"""

SETTINGS = '2\r\n1\r\n14\r\n"A:"\r\n1\r\n0\r\n0\r\n'
# 400 kbit/s both ways, 400 ms added to every request.
SLOW_LINE = {"offline": False, "latency": 400, "downloadThroughput": 400000 / 8, "uploadThroughput": 400000 / 8}


async def first_screen(page, url, steps=None):
    await page.goto(url)
    await page.wait_for_machine()
    load = await page.evaluate("quirkTest.load()")
    if steps is not None:
        steps.append(load["steps"])
    return load["firstScreenMs"]


async def fresh(chromium, what):
    """what(page) in a browser of its own, with a profile of its own."""
    chrome = browser.Browser(chromium)
    await chrome.start()
    try:
        return await what(await chrome.new_page())
    finally:
        await chrome.close()


async def slow(page, url):
    await page.send("Network.enable")
    await page.send("Network.emulateNetworkConditions", SLOW_LINE)
    await page.goto(url)
    await page.wait_for_machine()
    painted = await page.evaluate(
        "performance.getEntriesByName('first-contentful-paint')[0].startTime")
    title = await page.evaluate("document.getElementById('progress') !== null && document.title")
    first = (await page.evaluate("quirkTest.load()"))["firstScreenMs"]
    return painted, first, title


async def measure(site, gzipped, anchor, chromium, runs, idle_seconds):
    cold, warm, steps, anchor_cold, disk_anchor_cold, line = [], [], [], [], [], []
    for _ in range(runs):
        async def ours(page):
            cold.append(await first_screen(page, site.url + "?test", steps))
            warm.append(await first_screen(page, site.url + "?test"))
        await fresh(chromium, ours)
        anchor_cold.append(await fresh(chromium, lambda page: first_screen(page, anchor.url + "anchor.html")))
        disk_anchor_cold.append(
            await fresh(chromium, lambda page: first_screen(page, anchor.url + "anchor.html#disk")))
        line.append(await fresh(chromium, lambda page: slow(page, gzipped.url + "?test")))

    # Idle: the menu of a set-up disk, waiting for a key.
    async def idle(page):
        await first_screen(page, site.url + "?test")
        await page.set_disk({"setup.dat": SETTINGS})
        for key in browser.script_keys("xx"):  # past the notice and the splash
            await page.type(key)
            await asyncio.sleep(0.3)
        await page.wait_until("quirkTest.audio().state === 'suspended'", timeout=10)
        before = await page.send("Performance.getMetrics")
        await asyncio.sleep(idle_seconds)
        after = await page.send("Performance.getMetrics")
        return browser.metric(after, "TaskDuration") - browser.metric(before, "TaskDuration")
    busy = await fresh(chromium, idle)
    return cold, warm, steps, anchor_cold, disk_anchor_cold, line, 100 * busy / idle_seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--site", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--idle-seconds", type=float, default=10)
    parser.add_argument("--chromium", default=browser.find_chromium())
    args = parser.parse_args()
    site = browser.Site(args.site)
    gzipped = browser.Site(args.site, compressed=True)
    anchor_folder = tempfile.mkdtemp(prefix="quirk-anchor-")
    with open(os.path.join(anchor_folder, "anchor.html"), "w") as file:
        file.write(ANCHOR_PAGE)
    shutil.copy(os.path.join(args.site, "quirk.wasm"), anchor_folder)
    anchor = browser.Site(anchor_folder)
    try:
        cold, warm, steps, anchor_cold, disk_anchor_cold, line, idle = asyncio.run(
            measure(site, gzipped, anchor, args.chromium, args.runs, args.idle_seconds))
    finally:
        for served in (site, gzipped, anchor):
            served.close()
        shutil.rmtree(anchor_folder)
    ratio = statistics.median(cold) / statistics.median(anchor_cold)
    print("first screen, cold: median %.0f ms, slowest %.0f ms (%d runs)" % (statistics.median(cold), max(cold), len(cold)))
    print("  anchor, a canvas page that loads a .wasm as large, cold: median %.0f ms" % statistics.median(anchor_cold))
    print("  ratio %.2f (goal: at most 1.5)" % ratio)
    print("  a second anchor, the same page reading an IndexedDB database too: median %.0f ms, ratio %.2f"
          % (statistics.median(disk_anchor_cold), statistics.median(cold) / statistics.median(disk_anchor_cold)))
    middle = sorted(steps, key=lambda s: s["machineLoaded"])[len(steps) // 2]
    print("  of a cold start: page.js ran at %.0f ms, quirk.wasm ready at %.0f, the disk read at %.0f"
          % (middle["page"], middle["machineLoaded"], middle["diskRead"]))
    painted = [p for p, _, _ in line]
    shown = [f for _, f, _ in line]
    print("over 400 kbit/s with 400 ms latency, .gz files: title and progress painted at median %.0f ms "
          "(goal: within 1000), the first screen at median %.0f ms, slowest %.0f (goal: within 4000)"
          % (statistics.median(painted), statistics.median(shown), max(shown)))
    print("first screen, warm: median %.0f ms, slowest %.0f ms" % (statistics.median(warm), max(warm)))
    print("idle at the menu: %.2f%% of one core in the page's tasks over %.0f s (goal: under 1%%)"
          % (idle, args.idle_seconds))
    ok = ratio <= 1.5 and statistics.median(painted) <= 1000 and statistics.median(shown) <= 4000 and idle < 1
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
