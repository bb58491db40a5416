#!/usr/bin/env python3
"""The site in headless Chromium, typed at through the browser's keyboard, next to the
native quirk: after each key of the script the page must show the pixels that
`quirk --display headless --screenshot` leaves after the same keys. Along the way: the
disk survives a reload with the same bytes, a key's tone goes through Web Audio, an idle
menu costs the page nothing, and a new disk starts afresh.

  browser_test.py --site build-web/site --quirk build/app/quirk
"""

import argparse
import asyncio
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

# The splash's border band takes new random colours every tick; inside it all stays.
INSIDE_SPLASH_BAND = (20, 20, 300, 180)
# A wait this long is a wait for a key; the polling loops wait a tick at most.
KEY_WAIT_MS = 10000


class Failure(Exception):
    pass


class Native:
    """The native quirk on a disk of its own: the pictures the page must match."""

    def __init__(self, quirk, work):
        self.quirk = quirk
        self.work = work
        self.shots = 0

    def screenshot(self, disk, keys):
        """The picture after the keys, typed on a copy of the disk."""
        self.shots += 1
        path = os.path.join(self.work, "native-%d.png" % self.shots)
        copy = os.path.join(self.work, "copy-%d" % self.shots)
        shutil.copytree(disk, copy)
        subprocess.run([self.quirk, "--display", "headless", "--disk", copy, "--keys", keys,
                        "--screenshot", path], check=True)
        width, height, rgb = browser.decode_png(open(path, "rb").read())
        if (width, height) != (browser.WIDTH, browser.HEIGHT):
            raise Failure("the native screenshot is %dx%d" % (width, height))
        return rgb

    def disk_after(self, source, keys):
        """A copy of the disk as the native quirk leaves it after the keys."""
        self.shots += 1
        disk = os.path.join(self.work, "disk-%d" % self.shots)
        shutil.copytree(source, disk)
        subprocess.run([self.quirk, "--display", "headless", "--disk", disk, "--keys", keys, "--exit"], check=True)
        return disk


class Run:
    def __init__(self, page, native, log, keep):
        self.page = page
        self.native = native
        self.log = log
        self.keep = keep
        self.shown_size = None  # the page's picture after the last step walked

    async def wait_for_screen(self, expected, region, what, key_wait=True, timeout=15):
        """Until the canvas holds the expected picture and the machine waits (for a key,
        when key_wait); then what the page shows must be the same pixels."""
        deadline = time.monotonic() + timeout
        count, first = 0, ""
        while time.monotonic() < deadline:
            count, first = browser.differences(await self.page.canvas_rgb(), expected, region)
            state = await self.page.evaluate("quirkTest.waiting()")
            waiting = state["waiting"] and (not key_wait or state["milliseconds"] > KEY_WAIT_MS)
            if count == 0 and waiting:
                shown, size = await self.page.shown_rgb()
                count, first = browser.differences(shown, expected, region)
                if count:
                    raise Failure("%s: the canvas is right, but the page shows %d pixels otherwise at %dx%d: %s"
                                  % (what, count, size[0], size[1], first))
                return size
            await asyncio.sleep(0.05)
        if self.keep:
            os.makedirs(self.keep, exist_ok=True)
            browser.write_png(os.path.join(self.keep, "page.png"), await self.page.canvas_rgb())
            browser.write_png(os.path.join(self.keep, "quirk.png"), expected)
        raise Failure("%s: after %ds the canvas differs from quirk's screenshot in %d pixels: %s"
                      % (what, timeout, count, first))

    async def walk(self, disk, done, steps):
        """Types each step's keys and checks the screen after it. done is the script
        typed so far on this disk, to which each step adds its keys."""
        for keys, region, key_wait in steps:
            for key in browser.script_keys(keys):
                await self.page.type(key)
            done += keys
            size = await self.wait_for_screen(self.native.screenshot(disk, done), region,
                                              "after %r" % (done or "(start)"), key_wait)
            self.log("  same pixels after %-40s (shown at %dx%d)" % (repr(done or "(start)"), size[0], size[1]))
            self.shown_size = size
        return done

    async def disk_files(self):
        return await self.page.evaluate(
            "Object.fromEntries(quirkTest.diskFiles().map(n =>"
            " [n, btoa(String.fromCharCode(...Module.FS.readFile('/disk/' + n)))]))")


def empty_disk(work):
    return tempfile.mkdtemp(prefix="disk-", dir=work)


def native_files(disk):
    return {name: base64.b64encode(open(os.path.join(disk, name), "rb").read()).decode()
            for name in sorted(os.listdir(disk))}


SETUP_STEPS = [
    ("", None, True),               # no settings: the menu says so
    ("x", None, True),              # setup's monitor question
    ("{Enter}", None, True),
    ("{Enter}", None, True),
    ("{Enter}", None, True),
    ("{Enter}", None, True),        # the highlight colour
    ("{Enter}", None, True),        # the summary
    ("{Enter}", None, True),        # confirmed: the closing screen
    ("{Enter}", None, True),        # the prompt
]

MENU_STEPS = [
    ("", None, True),                       # go.bat: the notice
    ("x", INSIDE_SPLASH_BAND, False),       # the splash (16 colours)
    ("x", None, True),                      # the menu
    ("{Down}", None, True),
    ("{Enter}", None, True),                # activity 2
    ("x", None, True),                      # back in the menu
]


async def scenario(args, log):
    work = tempfile.mkdtemp(prefix="quirk-web-test-")
    native = Native(args.quirk, work)
    site = browser.Site(args.site)
    chrome = browser.Browser(args.chromium)
    checks = []

    def passed(name):
        checks.append(name)
        log("ok   " + name)

    try:
        await chrome.start()
        page = await chrome.new_page()
        run = Run(page, native, log, args.keep)
        await page.goto(site.url + "?test")
        await page.wait_for_machine()
        load = await page.evaluate("quirkTest.load()")
        log("  first screen %.0f ms after the page's start" % load["firstScreenMs"])

        # An empty disk: the menu finds no settings and setup runs.
        empty = empty_disk(work)
        audio = await page.evaluate("quirkTest.audio()")
        if audio["state"] != "none":
            raise Failure("the audio graph started before a key: %s" % audio)
        await run.walk(empty, "", SETUP_STEPS)
        passed("setup's screens, typed in the browser, are quirk's pixels (text mode)")

        # The disk lasts: the same bytes as the native setup wrote, kept over a reload.
        await page.evaluate("quirkTest.diskSaved()")
        written = native.disk_after(empty, "".join(k for k, _, _ in SETUP_STEPS))
        if await run.disk_files() != native_files(written):
            raise Failure("the page's disk %s differs from quirk's %s"
                          % (sorted(await run.disk_files()), sorted(native_files(written))))
        await page.reload()
        await page.wait_for_machine()
        if await run.disk_files() != native_files(written):
            raise Failure("after the reload the disk holds %s" % sorted(await run.disk_files()))
        passed("setup.dat and go.bat have quirk's bytes and survive a reload")

        # GO from go.bat: the notice, the splash, the menu, an activity and back.
        splash_at = None
        done = ""
        for index, step in enumerate(MENU_STEPS):
            done = await run.walk(written, done, [step])
            if index == 1:
                splash_at = await page.evaluate("quirkTest.audio()")
        passed("GO's notice, splash (graphics mode), menu and activity are quirk's pixels")
        window_width = run.shown_size[0]

        # The key that ended the splash beeped through Web Audio.
        audio = await page.evaluate("quirkTest.audio()")
        if not (audio["connected"] and audio["audibleBuffers"] > splash_at["audibleBuffers"]
                and 0.2 <= audio["peak"] <= 0.3):
            raise Failure("no tone went through the audio graph: %s" % audio)
        passed("a key's tone plays through Web Audio (%d buffers heard, peak %.2f, %d Hz)"
               % (audio["audibleBuffers"], audio["peak"], audio["sampleRate"]))

        # The menu waits for a key without waking: the page's own count and the
        # browser's task time over a few seconds.
        await asyncio.sleep(2.5)  # the audio graph stops after 2 s of silence
        before = await page.evaluate("quirkTest.load()")
        metrics_before = await page.send("Performance.getMetrics")
        await asyncio.sleep(3)
        after = await page.evaluate("quirkTest.load()")
        metrics_after = await page.send("Performance.getMetrics")
        task = browser.metric(metrics_after, "TaskDuration") - browser.metric(metrics_before, "TaskDuration")
        elapsed = (after["now"] - before["now"]) / 1000
        audio = await page.evaluate("quirkTest.audio()")
        # The test's own calls into the page are tasks too: a few milliseconds.
        if after["wakes"] != before["wakes"] or task / elapsed > 0.01 or audio["state"] != "suspended":
            raise Failure("idle at the menu: %d wakes, %.1f ms of tasks in %.1f s, audio %s"
                          % (after["wakes"] - before["wakes"], task * 1000, elapsed, audio["state"]))
        passed("idle at the menu: no wakes, %.1f ms of the browser's task time in %.1f s, audio suspended"
               % (task * 1000, elapsed))

        # The full screen button shows the machine alone on the screen, at a whole
        # multiple again; F11 ends it (the bar is not on the full screen).
        expected = native.screenshot(written, done)
        await page.click("fullscreen")
        await page.wait_until("document.fullscreenElement && document.fullscreenElement.id === 'machine'")
        await page.wait_until("document.getElementById('screen').getBoundingClientRect().width !== %d" % window_width)
        full_size = await run.wait_for_screen(expected, None, "full screen")
        await page.type(browser.NAMED_KEYS["F11"])
        await page.wait_until("!document.fullscreenElement")
        await run.wait_for_screen(expected, None, "after full screen")
        if full_size[0] % 320 or full_size[1] % 240 or full_size[0] * 3 != full_size[1] * 4:
            raise Failure("full screen shows the machine at %dx%d" % full_size)
        passed("the full screen button and F11: the same pixels at %dx%d" % full_size)

        # The sound button mutes the speaker and leaves the keyboard with the screen; the
        # menu's Caps Lock trap holds Caps Lock on, so R still picks activity 3.
        await page.click("sound")
        heard = (await page.evaluate("quirkTest.audio()"))["audibleBuffers"]
        done = await run.walk(written, done, [("{Up}", None, True)])
        audio = await page.evaluate("quirkTest.audio()")
        focus = await page.evaluate("document.activeElement.id")
        if not audio["muted"] or audio["audibleBuffers"] != heard or focus != "screen":
            raise Failure("muted: %s, keys with %r" % (audio, focus))
        await page.click("sound")
        await run.walk(written, done, [("{CapsLock}", None, True), ("r", None, True)])
        audio = await page.evaluate("quirkTest.audio()")
        # The graph slept through the silence; the hotkey's tone wakes it and is heard.
        if audio["muted"] or audio["audibleBuffers"] == heard:
            raise Failure("after the sound button again, the hotkey's tone was not heard: %s" % audio)
        passed("the sound button mutes and keeps the keys on the screen; Caps Lock's trap holds")

        # A new disk, after the confirmation: setup again, then at the prompt Caps Lock
        # (one stroke: capitals, Shift inverting them) and GO, and the 4-colour splash.
        confirm = asyncio.create_task(page.evaluate("document.getElementById('newdisk').click()"))
        dialog = await page.event("Page.javascriptDialogOpening")
        if dialog["type"] != "confirm":
            raise Failure("the new disk asked no confirmation: %s" % dialog)
        page.browser.forget(page.session, "Page.loadEventFired")
        await page.send("Page.handleJavaScriptDialog", {"accept": True})
        await confirm
        await page.event("Page.loadEventFired", timeout=20)
        await page.wait_for_machine()
        if await run.disk_files() != {}:
            raise Failure("the new disk holds %s" % sorted(await run.disk_files()))
        fresh = empty_disk(work)
        # Setup again: the CGA monitor, and No to sound.
        answers = SETUP_STEPS[2:]
        answers[2] = ("n", None, True)
        done = await run.walk(fresh, "", [("", None, True), ("x", None, True), ("{Up}", None, True)] + answers +
                              [("{CapsLock}gO", None, True), ("{Enter}", None, True)])
        heard = (await page.evaluate("quirkTest.audio()"))["audibleBuffers"]
        await run.walk(fresh, done, [("x", INSIDE_SPLASH_BAND, False), ("x", None, True)])
        await asyncio.sleep(0.5)
        audio = await page.evaluate("quirkTest.audio()")
        if audio["audibleBuffers"] != heard:
            raise Failure("with sound off, the 32767 Hz tones were heard: %s" % audio)
        passed("a new disk starts afresh; setup for CGA without sound, GO typed with Caps Lock and Shift, "
               "the 4-colour splash; 32767 Hz is silent")

        # A browser without IndexedDB, or one that refuses it (a private window, say),
        # runs on a disk in memory, and the page says so.
        for how, source in (("no IndexedDB", "Object.defineProperty(window, 'indexedDB', {value: undefined})"),
                            ("IndexedDB refused", "indexedDB.open = () => { throw new Error('refused'); }")):
            private = await chrome.new_page()
            await private.send("Page.addScriptToEvaluateOnNewDocument", {"source": source})
            await private.goto(site.url + "?test")
            await private.wait_for_machine()
            status = await private.evaluate("document.getElementById('status').textContent")
            if await private.evaluate("quirkTest.diskLasts()") or "no disk" not in status:
                raise Failure("%s: the page says %r" % (how, status))
            await Run(private, native, log, args.keep).walk(empty_disk(work), "", SETUP_STEPS)
            passed("%s: a disk in memory, where setup runs and writes; the page says so" % how)
    except (Failure, TimeoutError, RuntimeError) as failure:
        log("FAIL %s" % (failure or repr(failure)))
        return checks, False
    finally:
        await chrome.close()
        site.close()
        shutil.rmtree(work, ignore_errors=True)
    return checks, True


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--site", required=True)
    parser.add_argument("--quirk", required=True)
    parser.add_argument("--chromium", default=browser.find_chromium())
    parser.add_argument("--keep", help="a folder for the page's and quirk's pictures when they differ")
    args = parser.parse_args()
    if not args.chromium:
        print("browser_test: no Chromium found (tools/install-deps browser, or QUIRK_CHROMIUM)", file=sys.stderr)
        return 1
    started = time.monotonic()
    checks, ok = asyncio.run(scenario(args, lambda line: print(line, flush=True)))
    print("browser test: %.1f s" % (time.monotonic() - started))
    print("%d passed, %d failed" % (len(checks), 0 if ok else 1))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
