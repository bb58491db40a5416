#!/usr/bin/env python3
"""The site in headless Chromium, next to the native quirk: after each key or tap the
page must show the pixels that `quirk --display headless --screenshot` leaves after the
same keys. Along the way, each on an origin of its own: the desktop's cycle (the disk
lasting over a reload, a key's tone through Web Audio, an idle menu costing nothing, the
live region, the keys' sign, full screen, the sound, a new disk); the same cycle on a
touch phone by taps alone; the site offline after a visit, and a new build replacing it;
the self-contained page from a file; a save the browser refuses; two tabs on one disk;
two copies of the site on one origin and a disk kept under the old name; a new disk
while loading; a browser that keeps nothing.

  browser_test.py --site build-web/site --quirk build/app/quirk [--only NAME]
"""

import argparse
import asyncio
import base64
import json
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
SETTINGS = '2\r\n1\r\n14\r\n"A:"\r\n1\r\n0\r\n0\r\n'


class Failure(Exception):
    pass


def collapsed(text):
    """A row as the live region reads it: line characters and runs of blanks as one blank."""
    kept = "".join(" " if 0x2500 <= ord(c) <= 0x259F or c == "\u2550" else c for c in text)
    return " ".join(kept.split())


def fit_picture(width, height):
    """The one picture scaling rule: the largest 4:3 size in the room; a whole multiple of
    320x240 where that fills at least 90% of it."""
    width, height = int(width), int(height)
    full_width = min(width, height * 4 // 3)
    full = (full_width, full_width * 3 // 4)
    scale = min(width // 320, height // 240)
    if scale >= 1 and 10 * 320 * scale >= 9 * full[0]:
        return (320 * scale, 240 * scale)
    return full


class Native:
    """The native quirk on a disk of its own: the pictures the page must match."""

    def __init__(self, quirk, work):
        self.quirk = quirk
        self.work = work
        self.shots = 0

    def _copy(self, disk):
        self.shots += 1
        copy = os.path.join(self.work, "copy-%d" % self.shots)
        shutil.copytree(disk, copy)
        return copy

    def screenshot(self, disk, keys, command=None):
        """The picture after the keys, typed on a copy of the disk."""
        path = os.path.join(self.work, "native-%d.png" % self.shots)
        subprocess.run([self.quirk, "--display", "headless", "--disk", self._copy(disk), "--keys", keys,
                        "--screenshot", path] + ([command] if command else []), check=True)
        width, height, rgb = browser.decode_png(open(path, "rb").read())
        if (width, height) != (browser.WIDTH, browser.HEIGHT):
            raise Failure("the native screenshot is %dx%d" % (width, height))
        return rgb

    def highlighted(self, disk, keys, command=None):
        """The text of the highlight bar (light grey or white behind it) after the keys."""
        path = os.path.join(self.work, "dump-%d.txt" % self.shots)
        subprocess.run([self.quirk, "--display", "headless", "--disk", self._copy(disk), "--keys", keys,
                        "--screen-dump", path] + ([command] if command else []), check=True)
        lines = open(path, encoding="utf-8").read().split("\n")
        text, colours = lines[1:26], lines[27:52]
        for row, colour in zip(text, colours):
            bar = "".join(ch for i, ch in enumerate(row) if colour[2 * i + 1] in "7f")
            if bar.strip():
                return collapsed(bar)
        return None

    def disk_after(self, source, keys, command=None):
        """A copy of the disk as the native quirk leaves it after the keys."""
        disk = self._copy(source)
        subprocess.run([self.quirk, "--display", "headless", "--disk", disk, "--keys", keys, "--exit"] +
                       ([command] if command else []), check=True)
        return disk


class Run:
    """One tab, typed or tapped at, with the native quirk's pictures to match."""

    def __init__(self, page, native, log, keep):
        self.page = page
        self.native = native
        self.log = log
        self.keep = keep
        self.shown_size = None  # the page's picture after the last step walked

    async def wait_for_screen(self, expected, region, what, key_wait=True, timeout=15):
        """Until the canvas holds the expected picture and the machine waits (for a key,
        when key_wait), and what the page shows is the same pixels (on a busy machine the
        page's frame may come a moment after the canvas)."""
        deadline = time.monotonic() + timeout
        count, first = 0, ""
        shown_wrong = None
        while time.monotonic() < deadline:
            count, first = browser.differences(await self.page.canvas_rgb(), expected, region)
            state = await self.page.evaluate("quirkTest.waiting()")
            waiting = state["waiting"] and (not key_wait or state["milliseconds"] > KEY_WAIT_MS)
            if count == 0 and waiting:
                shown, size = await self.page.shown_rgb()
                wrong, first_wrong = browser.differences(shown, expected, region)
                if wrong == 0:
                    return size
                shown_wrong = "%s: the canvas is right, but the page shows %d pixels otherwise at %dx%d: %s" % (
                    what, wrong, size[0], size[1], first_wrong)
            await asyncio.sleep(0.05)
        if shown_wrong and count == 0:
            raise Failure(shown_wrong)
        if self.keep:
            os.makedirs(self.keep, exist_ok=True)
            browser.write_png(os.path.join(self.keep, "page.png"), await self.page.canvas_rgb())
            browser.write_png(os.path.join(self.keep, "quirk.png"), expected)
        raise Failure("%s: after %ds the canvas differs from quirk's screenshot in %d pixels: %s"
                      % (what, timeout, count, first))

    async def walk(self, disk, done, steps, command=None, act=None):
        """Types each step's keys (or does act(keys) instead: taps, say) and checks the
        screen after it. done is the script typed so far on this disk, to which each
        step adds its keys."""
        for keys, region, key_wait in steps:
            if act:
                await act(keys)
            else:
                for key in browser.script_keys(keys):
                    await self.page.type(key)
            done += keys
            size = await self.wait_for_screen(self.native.screenshot(disk, done, command), region,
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


def steps(*keys, region=None, key_wait=True):
    return [(k, region, key_wait) for k in keys]


SETUP_STEPS = steps(
    "",          # no settings: the menu says so
    "x",         # setup's monitor question
    "{Enter}", "{Enter}", "{Enter}",
    "{Enter}",   # the highlight colour
    "{Enter}",   # the summary
    "{Enter}",   # confirmed: the closing screen
    "{Enter}",   # the prompt
)

MENU_STEPS = [
    ("", None, True),                       # go.bat: the notice
    ("x", INSIDE_SPLASH_BAND, False),       # the splash (16 colours)
    ("x", None, True),                      # the menu
    ("{Down}", None, True),
    ("{Enter}", None, True),                # activity 2
    ("x", None, True),                      # back in the menu
]

SETUP_KEYS = "".join(k for k, _, _ in SETUP_STEPS)


class Test:
    def __init__(self, args, log):
        self.args = args
        self.log = log
        self.work = tempfile.mkdtemp(prefix="quirk-web-test-")
        self.native = Native(args.quirk, self.work)
        self.chrome = browser.Browser(args.chromium)
        self.sites = []
        self.checks = []

    def passed(self, name):
        self.checks.append(name)
        self.log("ok   " + name)

    def site(self, folder=None, **options):
        site = browser.Site(folder or self.args.site, **options)
        self.sites.append(site)
        return site

    def run(self, page):
        return Run(page, self.native, self.log, self.args.keep)

    async def page(self, url, phone=False):
        page = await self.chrome.new_page()
        if phone:
            await page.emulate_phone()
        await page.goto(url)
        await page.wait_for_machine()
        return page

    async def accept_new_disk(self, page):
        """Presses "New disk", accepts its question and waits for the page again."""
        confirm = asyncio.create_task(page.evaluate("document.getElementById('newdisk').click()"))
        dialog = await page.event("Page.javascriptDialogOpening")
        if dialog["type"] != "confirm":
            raise Failure("the new disk asked no confirmation: %s" % dialog)
        page.browser.forget(page.session, "Page.loadEventFired")
        await page.send("Page.handleJavaScriptDialog", {"accept": True})
        await confirm
        await page.event("Page.loadEventFired", timeout=20)
        await page.wait_for_machine()

    # --- The desktop -------------------------------------------------------------------

    async def desktop(self):
        site = self.site()
        page = await self.page(site.url + "?test")
        run = self.run(page)
        load = await page.evaluate("quirkTest.load()")
        self.log("  first screen %.0f ms after the page's start" % load["firstScreenMs"])
        if not await page.evaluate("document.getElementById('loading').hidden"):
            raise Failure("the loading bar still shows over the first screen")
        # The start script's fetch takes up the head's preload: one download, not two.
        fetched = await page.evaluate(
            "performance.getEntriesByType('resource').filter((e) => e.name.includes('quirk.wasm')).length")
        if fetched != 1:
            raise Failure("quirk.wasm was fetched %d times for the first screen" % fetched)

        # An empty disk: the menu finds no settings and setup runs.
        empty = empty_disk(self.work)
        audio = await page.evaluate("quirkTest.audio()")
        if audio["state"] != "none":
            raise Failure("the audio graph started before a key: %s" % audio)
        await run.walk(empty, "", SETUP_STEPS)
        self.passed("setup's screens, typed in the browser, are quirk's pixels (text mode)")

        # The disk lasts: the same bytes as the native setup wrote, kept over a reload.
        await page.evaluate("quirkTest.diskSaved()")
        written = self.native.disk_after(empty, SETUP_KEYS)
        if await run.disk_files() != native_files(written):
            raise Failure("the page's disk %s differs from quirk's %s"
                          % (sorted(await run.disk_files()), sorted(native_files(written))))
        await page.reload()
        await page.wait_for_machine()
        if await run.disk_files() != native_files(written):
            raise Failure("after the reload the disk holds %s" % sorted(await run.disk_files()))
        self.passed("setup.dat and go.bat have quirk's bytes and survive a reload")

        # GO from go.bat: the notice, the splash, the menu, an activity and back. The
        # live region reads each new screen, and after Down the item the bar is on.
        splash_at = None
        done = ""
        for index, step in enumerate(MENU_STEPS):
            done = await run.walk(written, done, [step])
            spoken = await page.evaluate("quirkTest.spoken()")
            if index == 0 and "Press Any Key To Continue" not in spoken:
                raise Failure("the live region holds %r at the notice" % spoken)
            if index == 1:
                splash_at = await page.evaluate("quirkTest.audio()")
                if not spoken.startswith("A picture") or "Press any key" not in spoken:
                    raise Failure("the live region holds %r at the splash" % spoken)
            if index == 2:
                menu = spoken
            if index == 3:
                item = self.native.highlighted(written, done)
                if spoken != item or item not in collapsed(menu):
                    raise Failure("after Down the live region holds %r, not the item %r of the menu %r"
                                  % (spoken, item, menu))
        self.passed("GO's notice, splash (graphics mode), menu and activity are quirk's pixels; the live region "
                    "reads each screen, and after Down the item %r" % item)
        window_width = run.shown_size[0]

        # The key that ended the splash beeped through the worklet.
        audio = await page.evaluate("quirkTest.audio()")
        if not (audio["connected"] and audio["worklet"] and audio["audibleBuffers"] > splash_at["audibleBuffers"]
                and 0.2 <= audio["peak"] <= 0.3):
            raise Failure("no tone went through the audio worklet: %s" % audio)
        self.passed("a key's tone plays through the AudioWorklet (%d buffers heard, peak %.2f, %d Hz)"
                    % (audio["audibleBuffers"], audio["peak"], audio["sampleRate"]))

        # The menu waits for a key without waking: the page's own count and the
        # browser's task time over a few seconds.
        await page.wait_until("quirkTest.audio().state === 'suspended'", timeout=10)
        before = await page.evaluate("quirkTest.load()")
        metrics_before = await page.send("Performance.getMetrics")
        await asyncio.sleep(3)  # an idle page is what is measured here
        after = await page.evaluate("quirkTest.load()")
        metrics_after = await page.send("Performance.getMetrics")
        task = browser.metric(metrics_after, "TaskDuration") - browser.metric(metrics_before, "TaskDuration")
        elapsed = (after["now"] - before["now"]) / 1000
        # The test's own calls into the page are tasks too: a few milliseconds.
        if after["wakes"] != before["wakes"] or task / elapsed > 0.01:
            raise Failure("idle at the menu: %d wakes, %.1f ms of tasks in %.1f s"
                          % (after["wakes"] - before["wakes"], task * 1000, elapsed))
        self.passed("idle at the menu: no wakes, %.1f ms of the browser's task time in %.1f s, audio suspended"
                    % (task * 1000, elapsed))

        # The sign of who has the keys: lost when the page loses them, back with a click.
        if await page.evaluate("document.getElementById('keys').className") != "on":
            raise Failure("the page does not show that it has the keys")
        await page.evaluate("document.activeElement.blur()")
        await page.wait_until("!document.getElementById('play').hidden")
        lost = await page.evaluate("document.getElementById('keys').textContent")
        await page.click("play")
        await page.wait_until("document.getElementById('play').hidden && document.activeElement.id === 'screen'")
        self.passed("the page shows when it has the keys, and %r when it has lost them" % lost)

        # The full screen button shows the machine with its bar (the sound button in
        # it), at a whole multiple again; F11 ends it.
        expected = self.native.screenshot(written, done)
        await page.click("fullscreen")
        await page.wait_until("document.fullscreenElement && document.fullscreenElement.id === 'player'")
        await page.wait_until("document.getElementById('screen').getBoundingClientRect().width !== %d"
                              % window_width)
        full_size = await run.wait_for_screen(expected, None, "full screen")
        room = tuple(await page.evaluate("(() => { const r = document.getElementById('machine')"
                                         ".getBoundingClientRect(); return [r.width, r.height]; })()"))
        fitted = fit_picture(*room)
        if not await page.evaluate("document.fullscreenElement.contains(document.getElementById('sound'))"):
            raise Failure("the sound button is not in the full screen")
        await page.type(browser.NAMED_KEYS["F11"])
        await page.wait_until("!document.fullscreenElement")
        await run.wait_for_screen(expected, None, "after full screen")
        if full_size != fitted:
            raise Failure("full screen shows the machine at %dx%d in %dx%d, not at %dx%d"
                          % (full_size + room + fitted))
        self.passed("the full screen button and F11: the same pixels at %dx%d (in %dx%d), the sound button there"
                    % (full_size + room))

        # The sound button mutes the speaker and leaves the keyboard with the screen; the
        # menu's Caps Lock trap holds Caps Lock on, so R still picks activity 3. The
        # volume sets the graph's gain, as its square.
        await page.click("sound")
        heard = (await page.evaluate("quirkTest.audio()"))["audibleBuffers"]
        done = await run.walk(written, done, [("{Up}", None, True)])
        audio = await page.evaluate("quirkTest.audio()")
        focus = await page.evaluate("document.activeElement.id")
        if not audio["muted"] or audio["audibleBuffers"] != heard or focus != "screen":
            raise Failure("muted: %s, keys with %r" % (audio, focus))
        await page.click("sound")
        await page.evaluate("(() => { const v = document.getElementById('volume'); v.value = 50;"
                            " v.dispatchEvent(new Event('input')); })()")
        gain = (await page.evaluate("quirkTest.audio()"))["gain"]
        await page.evaluate("(() => { const v = document.getElementById('volume'); v.value = 100;"
                            " v.dispatchEvent(new Event('input')); })()")
        await run.walk(written, done, [("{CapsLock}", None, True), ("r", None, True)])
        audio = await page.evaluate("quirkTest.audio()")
        # The graph slept through the silence; the hotkey's tone wakes it and is heard.
        if audio["muted"] or audio["audibleBuffers"] == heard or abs(gain - 0.25) > 1e-6 or audio["gain"] != 1:
            raise Failure("after the sound button again, the hotkey's tone was not heard: %s (gain at 50: %s)"
                          % (audio, gain))
        self.passed("the sound button mutes and keeps the keys on the screen; the volume sets the gain; "
                    "Caps Lock's trap holds")

        # F5 and the browser's shortcuts are the browser's: the page takes none of them,
        # and the machine never hears them; F5 reloads.
        await page.evaluate("window.kept = {}; window.addEventListener('keydown', e =>"
                            " { window.kept[e.key + (e.ctrlKey ? '+ctrl' : '')] = e.defaultPrevented; })")
        wakes = (await page.evaluate("quirkTest.load()"))["wakes"]
        await page.type(("l", "KeyL", 76, "", 2))
        kept = await page.evaluate("window.kept")
        if kept != {"l+ctrl": False} or (await page.evaluate("quirkTest.load()"))["wakes"] != wakes:
            raise Failure("the page kept Ctrl+L from the browser: %s" % kept)
        page.browser.forget(page.session, "Page.loadEventFired")
        await page.type(("F5", "F5", 116, ""))
        await page.event("Page.loadEventFired", timeout=20)
        await page.wait_for_machine()
        self.passed("F5 reloads the page and Ctrl+L is left to the browser; the machine hears neither")

        # A new disk, after the confirmation: setup again, then at the prompt Caps Lock
        # (one stroke: capitals, Shift inverting them) and GO, and the 4-colour splash.
        await self.accept_new_disk(page)
        if await run.disk_files() != {}:
            raise Failure("the new disk holds %s" % sorted(await run.disk_files()))
        fresh = empty_disk(self.work)
        # Setup again: the CGA monitor, and No to sound.
        answers = SETUP_STEPS[2:]
        answers[2] = ("n", None, True)
        done = await run.walk(fresh, "", [("", None, True), ("x", None, True), ("{Up}", None, True)] + answers +
                              [("{CapsLock}gO", None, True), ("{Enter}", None, True)])
        heard = (await page.evaluate("quirkTest.audio()"))["audibleBuffers"]
        await run.walk(fresh, done, [("x", INSIDE_SPLASH_BAND, False), ("x", None, True)])
        await page.evaluate("quirkTest.diskSaved()")
        if (await page.evaluate("quirkTest.audio()"))["audibleBuffers"] != heard:
            raise Failure("with sound off, the 32767 Hz tones were heard")
        self.passed("a new disk starts afresh; setup for CGA without sound, GO typed with Caps Lock and Shift, "
                    "the 4-colour splash; 32767 Hz is silent")

    # --- A phone -----------------------------------------------------------------------

    async def phone(self):
        site = self.site()
        page = await self.page(site.url + "?test", phone=True)
        run = self.run(page)
        sizes = await page.evaluate(
            "Array.from(document.querySelectorAll('#strip button, #bar button')).filter(b => !b.hidden)"
            ".map(b => { const r = b.getBoundingClientRect(); return [b.textContent, r.width, r.height]; })")
        small = [s for s in sizes if s[1] < 44 or s[2] < 44]
        if await page.evaluate("document.getElementById('strip').hidden") or small:
            raise Failure("on a phone the key strip is missing, or keys are under 44 px: %s" % small)
        tap_key = {"{Enter}": "Enter", "{Down}": "ArrowDown", "{Up}": "ArrowUp", "{Esc}": "Escape"}

        async def tap(keys):
            if keys:
                await page.tap("#strip [data-key=%s]" % tap_key[keys])

        empty = empty_disk(self.work)
        # Any key on the missing settings screen, then Enter at each question: taps alone.
        taps = steps("", *["{Enter}"] * 8)
        done = await run.walk(empty, "", taps, act=tap)
        box = await page.evaluate("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
                                  " return [r.width, r.height, innerWidth, devicePixelRatio]; })()")
        # 390 CSS px at 3 device pixels each: 3x (960) fills less than 90% of 1170, so
        # the picture takes the full width by nearest neighbour.
        if abs(box[0] - box[2]) > 0.5 or abs(box[0] * 3 - box[1] * 4) > 1:
            raise Failure("on a %d px phone the picture is %.1fx%.1f" % (box[2], box[0], box[1]))
        self.log("  the picture %.0fx%.0f CSS px (%dx%d device pixels) in a %d px page"
                 % (box[0], box[1], round(box[0] * box[3]), round(box[1] * box[3]), box[2]))

        # At the prompt the keyboard key gives the device's keyboard its field; GO typed
        # there, and Enter from the strip.
        await page.tap("#type")
        await page.wait_until("document.activeElement.id === 'typing'")
        await page.send("Input.insertText", {"text": "GO"})
        done = await run.walk(empty, done, steps("GO"), act=lambda keys: asyncio.sleep(0))
        if await page.evaluate("document.getElementById('typing').value") != "  ":
            raise Failure("the typing field keeps what was typed")
        await run.walk(empty, done, [("{Enter}", None, True), ("{Enter}", INSIDE_SPLASH_BAND, False),
                                     ("{Enter}", None, True), ("{Down}", None, True), ("{Enter}", None, True),
                                     ("{Enter}", None, True)], act=tap)
        self.passed("a phone (390x844, touch): setup, GO typed on the device's keyboard, the notice, the splash, "
                    "the menu and an activity by taps alone, quirk's pixels")

        # A keyboard's key hides the strip, and the picture grows into its room.
        height = box[1]
        await page.type(browser.NAMED_KEYS["Up"])
        await page.wait_until("document.getElementById('strip').hidden")
        await page.wait_until("document.getElementById('screen').getBoundingClientRect().height >= %f" % height)
        self.passed("a keyboard's key hides the strip")

    # --- Offline, and a new build ------------------------------------------------------

    async def offline(self):
        folder = os.path.join(self.work, "site-copy")
        shutil.copytree(self.args.site, folder)
        site = self.site(folder)
        page = await self.page(site.url + "?test")
        await page.wait_until("navigator.serviceWorker.controller !== null", timeout=20)
        await page.set_disk({"setup.dat": SETTINGS})
        empty = empty_disk(self.work)
        with open(os.path.join(empty, "setup.dat"), "w", newline="") as file:
            file.write(SETTINGS)
        expected = self.native.screenshot(empty, "", "PICKER7")

        site.down = True
        await page.reload()
        await page.wait_for_machine()
        await self.run(page).wait_for_screen(expected, None, "offline, reloaded")
        other = await self.page(site.url + "?test")
        await self.run(other).wait_for_screen(expected, None, "offline, a new tab")
        self.passed("offline after a visit: a reload and a new tab start the disk from the service worker's files")

        # A new build on the server: the next visit has it, and its worker replaces the
        # old files.
        site.down = False
        old = await page.evaluate("document.documentElement.dataset.version")
        new = "b" + old[1:]
        for name in ("index.html", "sw.js"):
            path = os.path.join(folder, name)
            with open(path) as file:
                text = file.read()
            with open(path, "w") as file:
                file.write(text.replace(old, new))
        await page.reload()
        await page.wait_for_machine()
        if await page.evaluate("document.documentElement.dataset.version") != new:
            raise Failure("the next visit after a new build still has the old page")
        scope = site.url[len(site.origin):]
        await page.wait_until("caches.keys().then(k => JSON.stringify(k) === %s)"
                              % json.dumps(json.dumps(["quirk %s %s" % (scope, new)])), timeout=20)
        site.down = True
        await page.reload()
        await page.wait_for_machine()
        if await page.evaluate("document.documentElement.dataset.version") != new:
            raise Failure("offline after the new build, the old page came back")
        site.down = False
        for tab in (page, other):
            await tab.send("Page.close")
        self.passed("a new build is the next visit's, and its worker replaces the old files")

    # --- From a file -------------------------------------------------------------------

    async def from_a_file(self):
        folder = os.path.abspath(self.args.site)
        page = await self.page("file://%s/quirkomatics.html?test" % folder)
        empty = empty_disk(self.work)
        await self.run(page).walk(empty, "", steps("", "x"))
        served = await self.chrome.new_page()
        await served.goto("file://%s/index.html?test" % folder)
        await served.wait_until("!document.getElementById('notice').hidden")
        said = await served.evaluate("document.getElementById('notice').textContent")
        if "quirkomatics.html" not in said:
            raise Failure("the served page from a file says %r" % said)
        for tab in (page, served):
            await tab.send("Page.close")
        self.passed("quirkomatics.html runs from the file system; the served page opened so says: %r" % said)

    # --- A refused save ----------------------------------------------------------------

    async def refused_save(self):
        site = self.site()
        page = await self.chrome.new_page()
        await page.send("Storage.overrideQuotaForOrigin", {"origin": site.origin, "quotaSize": 200})
        await page.goto(site.url + "?test")
        await page.wait_for_machine()
        # Up to "Is this correct?", then Yes: the write fails as on a full disk, setup
        # ends with the report, and the prompt follows.
        await self.run(page).walk(empty_disk(self.work), "", SETUP_STEPS[:7])
        await page.type(browser.NAMED_KEYS["Enter"])
        await page.wait_until("/SETUP\\.dat/i.test(quirkTest.spoken())")
        report = await page.evaluate("quirkTest.spoken()")
        await page.wait_until("!document.getElementById('notice').hidden")
        notice = await page.evaluate("document.getElementById('notice').textContent")
        if "not kept" not in notice:
            raise Failure("the page says %r" % notice)
        for key in browser.script_keys("DIR{Enter}"):
            await page.type(key)
        await page.wait_until("/Directory of/.test(quirkTest.spoken())")
        listing = await page.evaluate("quirkTest.spoken()")
        files = await page.evaluate("quirkTest.diskFiles()")
        if "File not found" not in listing or files:
            raise Failure("after the refused save the disk holds %s: %r" % (files, listing))
        await page.send("Storage.overrideQuotaForOrigin", {"origin": site.origin})
        await page.reload()
        await page.wait_for_machine()
        if await page.evaluate("quirkTest.diskFiles()"):
            raise Failure("a refused save left files behind")
        await page.send("Page.close")
        self.passed("a save refused at a 200-byte quota: %r, no go.bat, the page says %r, DIR answers at A>"
                    % (report.split("\n")[0], notice[:40] + "…"))

    # --- Two tabs ----------------------------------------------------------------------

    async def two_tabs(self):
        site = self.site()
        first = await self.page(site.url + "?test")
        second = await self.page(site.url + "?test")
        empty = empty_disk(self.work)
        await first.front()
        await self.run(first).walk(empty, "", SETUP_STEPS)
        await first.evaluate("quirkTest.diskSaved()")
        written = self.native.disk_after(empty, SETUP_KEYS)
        # The second tab started on the empty disk; setup there reads the first's files.
        await second.wait_until("quirkTest.diskFiles().length === 2")
        await second.front()
        run = self.run(second)
        await run.walk(written, "", steps(""), command="SETUP", act=lambda keys: second.type(browser.script_keys("x")[0]))
        # The second confirms other answers: the last confirm wins, in both tabs and on
        # the disk, as one pair.
        done = await run.walk(written, "", steps("{Up}", *["{Enter}"] * 6), command="SETUP")
        await second.evaluate("quirkTest.diskSaved()")
        last = native_files(self.native.disk_after(written, done, "SETUP"))
        if await run.disk_files() != last:
            raise Failure("the second tab's disk %s is not its setup's" % await run.disk_files())
        await first.wait_until("quirkTest.diskFiles().length === 2")
        deadline = time.monotonic() + 10
        while await self.run(first).disk_files() != last:
            if time.monotonic() > deadline:
                raise Failure("the first tab still holds %s" % await self.run(first).disk_files())
            await asyncio.sleep(0.05)
        third = await self.page(site.url + "?test")
        if await self.run(third).disk_files() != last:
            raise Failure("the disk holds %s after both" % await self.run(third).disk_files())
        for tab in (first, second, third):
            await tab.send("Page.close")
        self.passed("two tabs: the second's setup starts from the first's confirmed files; its confirm wins, "
                    "in the first tab and on the disk")

    # --- Two copies on one origin, and the old disk ------------------------------------

    async def two_copies(self):
        site = self.site(paths=("/class4/quirk/", "/class5/quirk/"))
        page = await self.chrome.new_page()
        await page.goto(site.origin + "/class4/quirk/manifest.webmanifest")
        # A disk as the site kept it before: one database named after the mount point.
        await page.evaluate("""new Promise((resolve, reject) => {
            const req = indexedDB.open('/disk', 21);
            req.onupgradeneeded = () => req.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
            req.onsuccess = () => {
              const tx = req.result.transaction('FILE_DATA', 'readwrite');
              tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 33188,
                contents: new TextEncoder().encode(%s) }, '/disk/setup.dat');
              tx.oncomplete = () => { req.result.close(); resolve(); };
              tx.onabort = reject;
            };
            req.onerror = reject;
          })""" % json.dumps(SETTINGS))
        await page.goto(site.origin + "/class4/quirk/?test")
        await page.wait_for_machine()
        files = await self.run(page).disk_files()
        if base64.b64decode(files.get("setup.dat", "")).decode() != SETTINGS:
            raise Failure("the disk kept under the old name was not found: %s" % files)
        await self.accept_new_disk(page)
        other = await self.page(site.origin + "/class5/quirk/?test")
        kept = await self.run(other).disk_files()
        await page.reload()
        await page.wait_for_machine()
        emptied = await self.run(page).disk_files()
        if emptied or "setup.dat" not in kept:
            raise Failure("class 4's disk %s, class 5's %s" % (emptied, kept))
        for tab in (page, other):
            await tab.send("Page.close")
        self.passed("two copies on one origin keep their own disks; the disk under the old name is found")

    # --- A new disk while loading ------------------------------------------------------

    async def new_disk_while_loading(self):
        site = self.site()
        page = await self.page(site.url + "?test")
        await page.set_disk({"setup.dat": SETTINGS})
        await page.send("Fetch.enable", {"patterns": [{"urlPattern": "*quirk.wasm*"}]})
        page.browser.forget(page.session, "Fetch.requestPaused")
        await page.send("Page.reload", {"ignoreCache": True})
        paused = await page.event("Fetch.requestPaused")
        await page.wait_until("window.quirkTest !== undefined")
        if await page.evaluate("quirkTest.load().presents") != 0:
            raise Failure("the machine started while quirk.wasm was held back")
        page.browser.forget(page.session, "Runtime.exceptionThrown")
        page.browser.forget(page.session, "Page.loadEventFired")
        confirm = asyncio.create_task(page.evaluate("document.getElementById('newdisk').click()"))
        await page.event("Page.javascriptDialogOpening")
        await page.send("Fetch.disable")
        await page.send("Page.handleJavaScriptDialog", {"accept": True})
        await confirm
        await page.event("Page.loadEventFired", timeout=20)
        await page.wait_for_machine()
        errors = [e for e in page.browser.events if e.get("sessionId") == page.session
                  and e["method"] == "Runtime.exceptionThrown"]
        if errors or await page.evaluate("quirkTest.diskFiles()"):
            raise Failure("a new disk while loading: %s, the disk %s"
                          % (errors, await page.evaluate("quirkTest.diskFiles()")))
        await page.send("Page.close")
        self.passed("a new disk while quirk.wasm was still loading (%s)" % paused["request"]["url"].split("/")[-1])

    # --- A browser that keeps nothing --------------------------------------------------

    async def without_storage(self):
        # The last: a database made and then undone, after the page read the new disk it
        # would have held.
        undone = ("const open = indexedDB.open.bind(indexedDB);"
                  " indexedDB.open = (...args) => { const req = open(...args); let made = null;"
                  " Object.defineProperty(req, 'onupgradeneeded', { set(f) { made = f; }, get() { return made; } });"
                  " req.addEventListener('upgradeneeded', (event) => { made.call(req, event); req.transaction.abort(); });"
                  " return req; };")
        for how, source in (("no IndexedDB", "Object.defineProperty(window, 'indexedDB', {value: undefined})"),
                            ("IndexedDB refused", "indexedDB.open = () => { throw new Error('refused'); }"),
                            ("IndexedDB undone after it made the database", undone)):
            site = self.site()
            private = await self.chrome.new_page()
            await private.send("Page.addScriptToEvaluateOnNewDocument", {"source": source})
            await private.goto(site.url + "?test")
            await private.wait_for_machine()
            try:
                await private.wait_until("!quirkTest.diskLasts() &&"
                                         " document.getElementById('notice').textContent.includes('keeps nothing')",
                                         timeout=10)
            except TimeoutError:
                said = await private.evaluate("document.getElementById('notice').textContent")
                raise Failure("%s: the page says %r" % (how, said)) from None
            await self.run(private).walk(empty_disk(self.work), "", SETUP_STEPS)
            await private.send("Page.close")
            self.passed("%s: a disk in memory, where setup runs and writes; the page says so" % how)


SCENARIOS = ["desktop", "phone", "offline", "from_a_file", "refused_save", "two_tabs", "two_copies",
             "new_disk_while_loading", "without_storage"]


async def scenario(args, log):
    test = Test(args, log)
    try:
        await test.chrome.start()
        for name in args.only or SCENARIOS:
            log("-- %s" % name)
            await getattr(test, name)()
    except (Failure, TimeoutError, RuntimeError) as failure:
        log("FAIL %s" % (failure or repr(failure)))
        return test.checks, False
    finally:
        await test.chrome.close()
        for site in test.sites:
            site.close()
        shutil.rmtree(test.work, ignore_errors=True)
    return test.checks, True


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--site", required=True)
    parser.add_argument("--quirk", required=True)
    parser.add_argument("--chromium", default=browser.find_chromium())
    parser.add_argument("--only", action="append", choices=SCENARIOS, help="run this scenario alone (may repeat)")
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
