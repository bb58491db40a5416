#!/usr/bin/env python3
"""Time from the page's start (navigation) to the machine's first screen on the canvas,
in headless Chromium on this machine: cold (a fresh browser profile, nothing cached) and
warm (the same page loaded again). Then the CPU an idle menu costs the page.

  web-first-screen.py --site build-web/site [--runs 5]
"""

import argparse
import asyncio
import json
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browser  # noqa: E402

SETTINGS = '2\r\n1\r\n14\r\n"A:"\r\n1\r\n0\r\n0\r\n'


async def first_screen(page, url, steps=None):
    await page.goto(url)
    await page.wait_until("window.quirkTest && quirkTest.load().presents > 0")
    load = await page.evaluate("quirkTest.load()")
    if steps is not None:
        steps.append(load["steps"])
    return load["firstScreenMs"]


async def measure(site, chromium, runs, idle_seconds):
    cold, warm, steps = [], [], []
    for _ in range(runs):
        chrome = browser.Browser(chromium)
        await chrome.start()
        try:
            page = await chrome.new_page()
            cold.append(await first_screen(page, site.url + "?test", steps))
            warm.append(await first_screen(page, site.url + "?test"))
        finally:
            await chrome.close()

    # Idle: the menu of a set-up disk, waiting for a key.
    chrome = browser.Browser(chromium)
    await chrome.start()
    try:
        page = await chrome.new_page()
        await first_screen(page, site.url + "?test")
        await page.evaluate("Module.FS.writeFile('/disk/setup.dat', %s)" % json.dumps(SETTINGS))
        await page.evaluate("quirkTest.diskSaved()")
        await page.reload()
        await page.wait_until("window.quirkTest && quirkTest.load().presents > 0")
        for key in browser.script_keys("xx"):  # past the notice and the splash
            await page.type(key)
            await asyncio.sleep(0.3)
        await asyncio.sleep(2.5)  # the audio graph stops after 2 s of silence
        before = await page.send("Performance.getMetrics")
        await asyncio.sleep(idle_seconds)
        after = await page.send("Performance.getMetrics")
        busy = value(after, "TaskDuration") - value(before, "TaskDuration")
    finally:
        await chrome.close()
    return cold, warm, steps, 100 * busy / idle_seconds


def value(reply, name):
    return next(m["value"] for m in reply["metrics"] if m["name"] == name)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--site", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--idle-seconds", type=float, default=10)
    parser.add_argument("--chromium", default=browser.find_chromium())
    args = parser.parse_args()
    site = browser.Site(args.site)
    try:
        cold, warm, steps, idle = asyncio.run(measure(site, args.chromium, args.runs, args.idle_seconds))
    finally:
        site.close()
    print("first screen, cold: median %.0f ms, slowest %.0f ms (%d runs; goal: within 300 ms)"
          % (statistics.median(cold), max(cold), len(cold)))
    middle = sorted(steps, key=lambda s: s["machineLoaded"])[len(steps) // 2]
    print("  of a cold start: page.js ran at %.0f ms, quirk.wasm ready at %.0f, the disk read at %.0f"
          % (middle["page"], middle["machineLoaded"], middle["diskRead"]))
    print("first screen, warm: median %.0f ms, slowest %.0f ms" % (statistics.median(warm), max(warm)))
    print("idle at the menu: %.2f%% of one core in the page's tasks over %.0f s (goal: under 1%%)"
          % (idle, args.idle_seconds))
    return 0 if max(cold) <= 300 else 1


if __name__ == "__main__":
    sys.exit(main())
