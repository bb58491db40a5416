#!/usr/bin/env python3
"""Time from the page's start (navigation) to the machine's first screen on the canvas,
in headless Chromium on this machine: cold (a fresh browser profile, nothing cached) and
warm (the same page loaded again). Beside it the anchor: a page of a canvas alone that
draws one 320x200 picture as its script runs, timed the same way, the least any page
costs this browser here. Then the CPU an idle menu costs the page.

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
const c = document.getElementById('screen').getContext('2d');
c.putImageData(c.createImageData(320, 200), 0, 0);
window.quirkTest = { load: () => ({ presents: 1, firstScreenMs: performance.now(), steps: {} }) };
</script>"""

SETTINGS = '2\r\n1\r\n14\r\n"A:"\r\n1\r\n0\r\n0\r\n'


async def first_screen(page, url, steps=None):
    await page.goto(url)
    await page.wait_for_machine()
    load = await page.evaluate("quirkTest.load()")
    if steps is not None:
        steps.append(load["steps"])
    return load["firstScreenMs"]


async def measure(site, anchor, chromium, runs, idle_seconds):
    cold, warm, steps, anchor_cold = [], [], [], []
    for _ in range(runs):
        chrome = browser.Browser(chromium)
        await chrome.start()
        try:
            page = await chrome.new_page()
            cold.append(await first_screen(page, site.url + "?test", steps))
            warm.append(await first_screen(page, site.url + "?test"))
        finally:
            await chrome.close()
        chrome = browser.Browser(chromium)
        await chrome.start()
        try:
            anchor_cold.append(await first_screen(await chrome.new_page(), anchor.url + "anchor.html"))
        finally:
            await chrome.close()

    # Idle: the menu of a set-up disk, waiting for a key.
    chrome = browser.Browser(chromium)
    await chrome.start()
    try:
        page = await chrome.new_page()
        await first_screen(page, site.url + "?test")
        await page.set_disk({"setup.dat": SETTINGS})
        for key in browser.script_keys("xx"):  # past the notice and the splash
            await page.type(key)
            await asyncio.sleep(0.3)
        await asyncio.sleep(2.5)  # the audio graph stops after 2 s of silence
        before = await page.send("Performance.getMetrics")
        await asyncio.sleep(idle_seconds)
        after = await page.send("Performance.getMetrics")
        busy = browser.metric(after, "TaskDuration") - browser.metric(before, "TaskDuration")
    finally:
        await chrome.close()
    return cold, warm, steps, anchor_cold, 100 * busy / idle_seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--site", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--idle-seconds", type=float, default=10)
    parser.add_argument("--chromium", default=browser.find_chromium())
    args = parser.parse_args()
    site = browser.Site(args.site)
    anchor_folder = tempfile.mkdtemp(prefix="quirk-anchor-")
    with open(os.path.join(anchor_folder, "anchor.html"), "w") as file:
        file.write(ANCHOR_PAGE)
    anchor = browser.Site(anchor_folder)
    try:
        cold, warm, steps, anchor_cold, idle = asyncio.run(
            measure(site, anchor, args.chromium, args.runs, args.idle_seconds))
    finally:
        site.close()
        anchor.close()
        shutil.rmtree(anchor_folder)
    print("first screen, cold: median %.0f ms, slowest %.0f ms (%d runs; goal: within 300 ms)"
          % (statistics.median(cold), max(cold), len(cold)))
    print("  anchor, a canvas page alone, cold: median %.0f ms" % statistics.median(anchor_cold))
    middle = sorted(steps, key=lambda s: s["machineLoaded"])[len(steps) // 2]
    print("  of a cold start: page.js ran at %.0f ms, quirk.wasm ready at %.0f, the disk read at %.0f"
          % (middle["page"], middle["machineLoaded"], middle["diskRead"]))
    print("first screen, warm: median %.0f ms, slowest %.0f ms" % (statistics.median(warm), max(warm)))
    print("idle at the menu: %.2f%% of one core in the page's tasks over %.0f s (goal: under 1%%)"
          % (idle, args.idle_seconds))
    return 0 if max(cold) <= 300 else 1


if __name__ == "__main__":
    sys.exit(main())
