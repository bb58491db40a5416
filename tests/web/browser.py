"""Headless Chromium over the DevTools protocol, a static server for the site, and the
pictures both sides make, for the browser test and the web bench."""

import asyncio
import base64
import functools
import http.server
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading

import websockets

WIDTH = 320
HEIGHT = 200


def find_chromium():
    """Chromium from QUIRK_CHROMIUM, else the first on PATH."""
    named = os.environ.get("QUIRK_CHROMIUM")
    if named:
        return named
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Site:
    """The site folder served on 127.0.0.1 at a free port (an origin of its own), from a
    thread of its own, under each of the folders given (a site on a sub-path). With
    compressed, a file's .gz copy is sent where the browser takes gzip, as a server that
    serves precompressed files does."""

    def __init__(self, folder, paths=("/",), compressed=False):
        site = self
        self.down = False

        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def handle_one_request(self):
                # A server that is down: the connection closes without an answer.
                if site.down:
                    self.raw_requestline = self.rfile.readline(65537)
                    self.close_connection = True
                    return
                super().handle_one_request()

            def translate_path(self, path):
                path = path.split("?", 1)[0].split("#", 1)[0]
                for prefix in paths:
                    if path.startswith(prefix):
                        return super().translate_path("/" + path[len(prefix):])
                return os.path.join(folder, "no such file")

            def send_head(self):
                path = self.translate_path(self.path)
                if os.path.isdir(path):
                    path = os.path.join(path, "index.html")
                gz = path + ".gz"
                if not (compressed and "gzip" in self.headers.get("Accept-Encoding", "") and os.path.isfile(gz)):
                    return super().send_head()
                file = open(gz, "rb")
                self.send_response(200)
                self.send_header("Content-Type", self.guess_type(path))
                self.send_header("Content-Encoding", "gzip")
                self.send_header("Content-Length", str(os.fstat(file.fileno()).st_size))
                self.end_headers()
                return file

        handler = functools.partial(Handler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.origin = "http://127.0.0.1:%d" % self.server.server_address[1]
        self.url = self.origin + paths[0]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


# The keys of a key script as the DevTools protocol types them: key, code, the Windows
# key code, the text the key types and the modifiers held.
SHIFT = 8
NAMED_KEYS = {
    "Enter": ("Enter", "Enter", 13, "\r"),
    "Esc": ("Escape", "Escape", 27, ""),
    "Up": ("ArrowUp", "ArrowUp", 38, ""),
    "Down": ("ArrowDown", "ArrowDown", 40, ""),
    "Left": ("ArrowLeft", "ArrowLeft", 37, ""),
    "Right": ("ArrowRight", "ArrowRight", 39, ""),
    "Home": ("Home", "Home", 36, ""),
    "End": ("End", "End", 35, ""),
    "CapsLock": ("CapsLock", "CapsLock", 20, ""),
    "F11": ("F11", "F11", 122, ""),
}


def script_keys(script):
    """The keys of a key script ('x{Enter}go'), one CDP key description each."""
    keys = []
    for name, char in re.findall(r"\{(\w+)\}|(.)", script):
        if name:
            keys.append(NAMED_KEYS[name])
        elif char.isalpha():
            # A capital is Shift with the letter, as in quirk's key scripts.
            keys.append((char, "Key" + char.upper(), ord(char.upper()), char, SHIFT if char.isupper() else 0))
        elif char.isdigit():
            keys.append((char, "Digit" + char, ord(char), char))
        else:
            raise ValueError("no key for %r" % char)
    return keys


class Page:
    """One tab, reached through its DevTools session."""

    def __init__(self, browser, session):
        self.browser = browser
        self.session = session

    async def send(self, method, params=None):
        return await self.browser.send(method, params, self.session)

    async def event(self, method, timeout=10):
        return await self.browser.event(method, self.session, timeout)

    async def front(self):
        """Makes this the tab shown: a hidden tab's timers are slowed to one a second."""
        await self.send("Page.bringToFront")

    async def goto(self, url):
        self.browser.forget(self.session, "Page.loadEventFired")
        await self.send("Page.navigate", {"url": url})
        await self.event("Page.loadEventFired", timeout=20)

    async def reload(self):
        self.browser.forget(self.session, "Page.loadEventFired")
        await self.send("Page.reload", {"ignoreCache": False})
        await self.event("Page.loadEventFired", timeout=20)

    async def evaluate(self, expression, timeout=20):
        reply = await asyncio.wait_for(
            self.send(
                "Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True}
            ),
            timeout,
        )
        if "exceptionDetails" in reply:
            raise RuntimeError("%s: %s" % (expression, reply["exceptionDetails"]))
        return reply["result"].get("value")

    async def wait_until(self, expression, timeout=20):
        """Until the expression is true in the page."""
        deadline = asyncio.get_running_loop().time() + timeout
        while not await self.evaluate(expression):
            if asyncio.get_running_loop().time() > deadline:
                raise TimeoutError("still not true after %ds: %s" % (timeout, expression))
            await asyncio.sleep(0.02)

    async def wait_for_machine(self):
        """Until the page's machine has shown its first screen."""
        try:
            await self.wait_until("window.quirkTest && quirkTest.load().presents > 0")
        except TimeoutError as timeout:
            said = await self.evaluate(
                "JSON.stringify({url: location.href, loading: (document.getElementById('loadtext') || {}).textContent,"
                " notice: (document.getElementById('notice') || {}).textContent,"
                " load: window.quirkTest && quirkTest.load()})", timeout=5)
            raise TimeoutError("%s; the page: %s" % (timeout, said)) from None

    async def emulate_phone(self, width=390, height=844, scale=3):
        """A phone: its screen, and touch in place of the mouse."""
        await self.send("Emulation.setDeviceMetricsOverride",
                        {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": True})
        await self.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    async def centre(self, selector):
        return await self.evaluate(
            "(() => { const r = document.querySelector(%s).getBoundingClientRect();"
            " return [r.x + r.width / 2, r.y + r.height / 2]; })()" % json.dumps(selector))

    async def tap(self, selector):
        """A finger's tap in the middle of the element."""
        x, y = await self.centre(selector)
        await self.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        await self.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    async def set_disk(self, files):
        """Writes the files (name: text) on the page's disk, keeps it, and loads the page
        again on it."""
        for name, text in files.items():
            await self.evaluate("Module.FS.writeFile('/disk/%s', %s)" % (name, json.dumps(text)))
        await self.evaluate("quirkTest.diskSaved()")
        await self.reload()
        await self.wait_for_machine()

    async def type(self, key):
        name, code, key_code, text = key[:4]
        modifiers = key[4] if len(key) > 4 else 0
        down = {"type": "keyDown" if text else "rawKeyDown", "key": name, "code": code, "modifiers": modifiers,
                "windowsVirtualKeyCode": key_code, "nativeVirtualKeyCode": key_code}
        if text:
            down["text"] = text
            down["unmodifiedText"] = text
        await self.send("Input.dispatchKeyEvent", down)
        await self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": name, "code": code, "modifiers": modifiers,
                                                   "windowsVirtualKeyCode": key_code,
                                                   "nativeVirtualKeyCode": key_code})

    async def click(self, element_id):
        """A mouse click in the middle of the element."""
        x, y = await self.centre("#" + element_id)
        for kind in ("mousePressed", "mouseReleased"):
            await self.send("Input.dispatchMouseEvent",
                            {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    async def canvas_rgb(self):
        """What the canvas holds: 320x200, three bytes a pixel."""
        data = await self.evaluate(
            "(() => { const c = document.getElementById('screen');"
            " const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
            " let s = ''; for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i+1], d[i+2]);"
            " return btoa(s); })()"
        )
        return base64.b64decode(data)

    async def shown_rgb(self):
        """What the page shows where the canvas is, one sample at the middle of each of
        the machine's 320x200 pixels."""
        box = await self.evaluate(
            "(() => { const r = document.getElementById('screen').getBoundingClientRect();"
            " return [r.x, r.y, r.width, r.height]; })()"
        )
        x, y, width, height = box
        shot = await self.send("Page.captureScreenshot", {
            "format": "png", "clip": {"x": x, "y": y, "width": width, "height": height, "scale": 1}})
        picture_width, picture_height, rgb = decode_png(base64.b64decode(shot["data"]))
        shown = bytearray()
        for row in range(HEIGHT):
            sy = int((row + 0.5) * picture_height / HEIGHT)
            for column in range(WIDTH):
                sx = int((column + 0.5) * picture_width / WIDTH)
                at = (sy * picture_width + sx) * 3
                shown += rgb[at:at + 3]
        return bytes(shown), (picture_width, picture_height)


class Browser:
    """Headless Chromium with a profile of its own, for one test run."""

    def __init__(self, chromium, width=1280, height=1024):
        self.chromium = chromium
        self.size = (width, height)
        self.process = None
        self.profile = None
        self.socket = None
        self.reader = None
        self.next_id = 0
        self.replies = {}
        self.events = []
        self.changed = asyncio.Event()

    async def start(self):
        self.profile = tempfile.mkdtemp(prefix="quirk-chromium-")
        args = [self.chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--force-color-profile=srgb", "--force-device-scale-factor=1",
                "--autoplay-policy=user-gesture-required",
                "--window-size=%d,%d" % self.size, "--user-data-dir=" + self.profile,
                "--remote-debugging-port=0", "about:blank"]
        # Chromium's sandbox refuses to start as root; the project's users are not root.
        if os.getuid() == 0:
            args.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        url = await asyncio.wait_for(asyncio.get_running_loop().run_in_executor(None, self._devtools_url), 30)
        self.socket = await websockets.connect(url, max_size=None, ping_interval=None)
        self.reader = asyncio.create_task(self._read())

    def _devtools_url(self):
        for line in self.process.stderr:
            found = re.search(r"DevTools listening on (ws://\S+)", line)
            if found:
                threading.Thread(target=self._drain_stderr, daemon=True).start()
                return found.group(1)
        raise RuntimeError("Chromium did not start: exit %s" % self.process.wait())

    def _drain_stderr(self):
        for _ in self.process.stderr:
            pass

    async def _read(self):
        async for message in self.socket:
            data = json.loads(message)
            if "id" in data:
                future = self.replies.pop(data["id"], None)
                if future and not future.done():
                    future.set_result(data)
            else:
                self.events.append(data)
                self.changed.set()

    async def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        future = asyncio.get_running_loop().create_future()
        self.replies[self.next_id] = future
        await self.socket.send(json.dumps(message))
        reply = await future
        if "error" in reply:
            raise RuntimeError("%s: %s" % (method, reply["error"]))
        return reply.get("result", {})

    def forget(self, session, method):
        self.events = [e for e in self.events if not (e.get("sessionId") == session and e["method"] == method)]

    async def event(self, method, session, timeout):
        async def find():
            while True:
                for i, event in enumerate(self.events):
                    if event["method"] == method and event.get("sessionId") == session:
                        del self.events[i]
                        return event.get("params", {})
                self.changed.clear()
                await self.changed.wait()
        return await asyncio.wait_for(find(), timeout)

    async def new_page(self):
        target = await self.send("Target.createTarget", {"url": "about:blank"})
        attached = await self.send("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True})
        page = Page(self, attached["sessionId"])
        await page.send("Page.enable")
        await page.send("Runtime.enable")
        await page.send("Performance.enable")
        # The tab acts as the one with the keyboard, as a headless window never is.
        await page.send("Emulation.setFocusEmulationEnabled", {"enabled": True})
        return page

    async def close(self):
        try:
            if self.socket:
                await asyncio.wait_for(self.send("Browser.close"), 5)
        except Exception:  # it may be gone already
            pass
        if self.reader:
            self.reader.cancel()
        if self.process:
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.profile:
            shutil.rmtree(self.profile, ignore_errors=True)


def metric(reply, name):
    """One figure of a Performance.getMetrics reply."""
    return next(m["value"] for m in reply["metrics"] if m["name"] == name)


def decode_png(data):
    """Width, height and RGB bytes of a PNG, through ImageMagick."""
    size = subprocess.run(["identify", "-format", "%w %h", "png:-"], input=data, capture_output=True, check=True)
    width, height = (int(n) for n in size.stdout.split())
    rgb = subprocess.run(["convert", "png:-", "-depth", "8", "rgb:-"], input=data, capture_output=True, check=True)
    return width, height, rgb.stdout


def write_png(path, rgb):
    """A 320x200 RGB picture as a PNG, through ImageMagick."""
    subprocess.run(["convert", "-size", "%dx%d" % (WIDTH, HEIGHT), "-depth", "8", "rgb:-", path],
                   input=rgb, check=True)


def differences(shown, expected, region=None):
    """The pixels where two 320x200 RGB pictures differ (inside the region, when one is
    given as left, top, right, bottom), with the first few described."""
    left, top, right, bottom = region or (0, 0, WIDTH, HEIGHT)
    count = 0
    first = []
    for y in range(top, bottom):
        for x in range(left, right):
            at = (y * WIDTH + x) * 3
            if shown[at:at + 3] != expected[at:at + 3]:
                count += 1
                if len(first) < 4:
                    first.append("(%d,%d) shows %s, the machine drew %s"
                                 % (x, y, shown[at:at + 3].hex(), expected[at:at + 3].hex()))
    return count, "; ".join(first)
