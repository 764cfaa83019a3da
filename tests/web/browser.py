"""Driving the web build in a real browser: Debian's chromium, headless, with
WebGL through SwiftShader or ANGLE over Mesa's GLES, through chromedriver and
Selenium. The journeys, the parity check and the bench all go through here.

Each Page is a fresh browser on the site, served from 127.0.0.1 by a server
of its own. Tests wait on the page's own signals (window.shellViewer: the
swaps, the input posted, whether the program waits for input, the boxes shown
and dismissed, the exit code), never on time.
"""
import base64
import contextlib
import os
import sys
import threading
import time

from selenium import webdriver
from selenium.common.exceptions import JavascriptException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import web_server  # noqa: E402

SITE = os.environ.get("SHELL_VIEWER_WEB_SITE", "")
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

WINDOW_TITLE = " soft by Quillfen - press \u00b4p\u00b4 key "
STARTUP_CAPTION = "soft by Quillfen - quillfen@example.org "
STARTUP_TEXT = " mouse: touch the window image for movement----- "
PURPLE = (102, 0, 128)
DULL_RED = (128, 64, 64)

# WebGL's backends: SwiftShader (--use-gl=swiftshader gives no context), or
# ANGLE over Mesa's OpenGL ES, which draws the same picture (within a few
# hundred edge pixels) in less time; llvmpipe is on Chromium's GPU blocklist.
# SHELL_VIEWER_WEBGL picks one for the pages of a test; SwiftShader by
# default.
WEBGL_BACKENDS = {
    "swiftshader": ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"],
    "gles": ["--use-angle=gl-egl", "--ignore-gpu-blocklist"],
}
WEBGL = os.environ.get("SHELL_VIEWER_WEBGL", "swiftshader")

# Headless, WebGL on the backend chosen, and nothing fetched or started
# behind the page's back.
BROWSER_FLAGS = [
    "--headless=new", "--no-sandbox", *WEBGL_BACKENDS[WEBGL],
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-default-apps", "--disable-extensions", "--no-first-run",
    "--no-default-browser-check", "--metrics-recording-only", "--disable-breakpad",
    "--disable-features=Translate,MediaRouter,OptimizationHints",
]
VIEWPORT = (1280, 800)
TIMEOUT = 30  # seconds for any one signal: a net for hangs


@contextlib.contextmanager
def serve(folder):
    """Serves folder on 127.0.0.1 at a free port, as tools/web.sh does (its
    compressed copies too); yields the address."""
    server = web_server.make_server(folder, quiet=True)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/"
    finally:
        server.shutdown()
        server.server_close()


class Picture:
    """RGB pixels of the canvas, rows top down, as the screen shows them."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def share(self, predicate, x=0, y=0, width=None, height=None):
        width = self.width if width is None else width
        height = self.height if height is None else height
        hits = sum(1 for row in range(y, y + height) for column in range(x, x + width)
                   if predicate(self.pixel(column, row)))
        return hits / (width * height)

    def __eq__(self, other):
        return (self.width, self.height, self.rgb) == (other.width, other.height, other.rgb)


class Page:
    """A browser showing the site's page, with the program running in it."""

    def __init__(self, site=None, flags=(), scale=None, viewport=None, device=None,
                 network=None, blocked=(), errors_expected=False):
        self.site = site or SITE
        self.flags = list(flags)
        self.viewport = viewport  # (width, height) in CSS pixels, exactly
        # (width, height, device pixel ratio, touch): an emulated device; with
        # touch, a phone's or tablet's (mobile viewport, touch input).
        self.device = device
        # (latency in milliseconds, bits a second each way): a slow link.
        self.network = network
        # Addresses the browser is kept from fetching (patterns: "*.wasm").
        self.blocked = list(blocked)
        # Unless a journey expects them (a file kept from loading), the page
        # may report no error: one left at the end fails the journey.
        self.errors_expected = errors_expected
        if scale is not None:
            self.flags.append(f"--force-device-scale-factor={scale}")
        self.keys_sent = 0
        self._stack = contextlib.ExitStack()

    def __enter__(self):
        try:
            address = self._stack.enter_context(serve(self.site))
            options = webdriver.ChromeOptions()
            options.binary_location = CHROMIUM
            for flag in BROWSER_FLAGS + [f"--window-size={VIEWPORT[0]},{VIEWPORT[1]}"] + self.flags:
                options.add_argument(flag)
            options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
            self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
            self._stack.callback(self.driver.quit)
            self.driver.set_script_timeout(TIMEOUT)
            if self.viewport is not None:
                self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": self.viewport[0], "height": self.viewport[1],
                    "deviceScaleFactor": 1, "mobile": False})
            if self.device is not None:
                self.emulate(*self.device)
            if self.network is not None or self.blocked:
                self.driver.execute_cdp_cmd("Network.enable", {})
            if self.blocked:
                self.driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": self.blocked})
            if self.network is not None:
                latency, bits = self.network
                self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                    "offline": False, "latency": latency,
                    "downloadThroughput": bits / 8, "uploadThroughput": bits / 8})
            self.driver.get(address + "index.html")
        except BaseException:
            self._stack.close()
            raise
        return self

    def emulate(self, width, height, ratio, touch):
        """Makes the page's screen that of a device (CSS pixels, its pixel
        ratio; with touch, a phone's or tablet's); also while it runs, as a
        phone turned or a browser's window sized."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": touch,
            "screenOrientation": {"type": "portraitPrimary" if height >= width
                                  else "landscapePrimary",
                                  "angle": 0 if height >= width else 90}})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {
            "enabled": touch, "maxTouchPoints": 5})

    def errors(self):
        """What the page reported as errors since the last call (its console's
        and uncaught ones)."""
        return [entry["message"] for entry in self.driver.get_log("browser")
                if entry.get("level") == "SEVERE"]

    def __exit__(self, *exc):
        if exc[0] is not None:
            with contextlib.suppress(Exception):
                for entry in self.driver.get_log("browser"):
                    print("browser:", entry.get("message"))
            self._stack.close()
            return
        try:
            errors = [] if self.errors_expected else self.errors()
        finally:
            self._stack.close()
        if errors:
            raise AssertionError(f"the page reported errors: {errors}")

    # ---- The page's signals ----------------------------------------------

    def js(self, expression):
        return self.driver.execute_script(f"return ({expression});")

    def wait(self, expression, what, timeout=TIMEOUT):
        """Waits until the expression is true in the page; returns its value."""
        end = time.monotonic() + timeout
        while True:
            with contextlib.suppress(JavascriptException):
                value = self.js(expression)
                if value:
                    return value
            if time.monotonic() > end:
                raise AssertionError(f"timed out waiting for {what} ({expression})")
            time.sleep(0.02)

    def swaps(self):
        return self.js("shellViewer.swaps")

    def wait_swaps(self, count, what="frames"):
        self.wait(f"shellViewer.swaps >= {count}", what)
        return self.swaps()

    def wait_box(self, number=1):
        """Waits for the number-th box and returns it: {caption, text, error}."""
        self.wait(f"shellViewer.boxes.length >= {number} && document.getElementById('box').open",
                  f"box {number}")
        return self.js(f"shellViewer.boxes[{number - 1}]")

    def dismiss_box(self, way="Return"):
        """Dismisses the box that is up (Return, Escape, or a click on OK) and
        waits until the program has its answer."""
        dismissed = self.js("shellViewer.boxesDismissed")
        if way == "OK":
            self.driver.find_element("id", "box-ok").click()
        else:
            self.key(way)
        self.wait(f"shellViewer.boxesDismissed > {dismissed}", f"the box's dismissal by {way}")

    def start(self):
        """Dismisses the start-up box and waits for the window's first frame."""
        self.wait_box()
        self.dismiss_box()
        self.wait_swaps(1, "the first frame")

    def key(self, name):
        keys = {"Return": Keys.RETURN, "Escape": Keys.ESCAPE, "Pause": Keys.PAUSE}
        ActionChains(self.driver).send_keys(keys.get(name, name)).perform()
        self.keys_sent += 1

    def key_with(self, modifier, name):
        """Presses a key while a modifier ("ctrl", "alt" or "shift") is held."""
        held = {"ctrl": Keys.CONTROL, "alt": Keys.ALT, "shift": Keys.SHIFT}[modifier]
        ActionChains(self.driver).key_down(held).send_keys(name).key_up(held).perform()
        self.keys_sent += 1

    def _send_fence_key(self):
        """A key that is no command (Pause); returns once the page has posted it."""
        posted = self.js("shellViewer.inputs")
        self.key("Pause")
        self.wait(f"shellViewer.inputs > {posted}", "the fence key to reach the program")

    def sync(self):
        """Sends a key that is no command and waits until the program has
        taken it, and so all input sent before: a frame drawn after the key
        came follows its handling. For a model that spins. Returns the swaps
        then."""
        self._send_fence_key()
        self.wait("shellViewer.swaps > shellViewer.swapsAtLastInput",
                  "a frame after the fence key")
        return self.swaps()

    def fence(self):
        """Sends a key that is no command and waits until the program has
        taken it and waits for input: a wait that began after the last input
        came means the queue was empty then, so everything sent before is
        handled and every frame asked for is drawn. Returns the swaps then."""
        self._send_fence_key()
        self.wait("shellViewer.waiting && shellViewer.waits > shellViewer.waitsAtLastInput",
                  "the program to take the fence key and wait for input")
        return self.swaps()

    def exit_code(self):
        self.wait("shellViewer.exitCode !== null", "the program's end")
        return self.js("shellViewer.exitCode")

    # ---- The canvas ----------------------------------------------------------

    def canvas(self):
        """The canvas's size in pixels and its place and size in CSS pixels."""
        return self.js("""(() => {
            const canvas = document.querySelector('canvas.shell-window');
            if (!canvas || canvas.hidden) return null;
            const box = canvas.getBoundingClientRect();
            return {width: canvas.width, height: canvas.height, left: box.left, top: box.top,
                    cssWidth: box.width, cssHeight: box.height,
                    ratio: window.devicePixelRatio, viewportHeight: window.innerHeight};
        })()""")

    def picture(self):
        """What the canvas shows now (its drawing buffer, kept between frames)."""
        width, height, data = self.js("""(() => {
            const canvas = document.querySelector('canvas.shell-window');
            const gl = canvas.getContext('webgl');
            const rgba = new Uint8Array(4 * canvas.width * canvas.height);
            gl.readPixels(0, 0, canvas.width, canvas.height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
            const rgb = new Uint8Array(3 * canvas.width * canvas.height);
            for (let y = 0; y < canvas.height; ++y) {
                const from = 4 * (canvas.height - 1 - y) * canvas.width;
                for (let x = 0; x < canvas.width; ++x) {
                    rgb.set(rgba.subarray(from + 4 * x, from + 4 * x + 3), 3 * (y * canvas.width + x));
                }
            }
            let text = '';
            for (let i = 0; i < rgb.length; i += 0x8000) {
                text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
            }
            return [canvas.width, canvas.height, btoa(text)];
        })()""")
        return Picture(width, height, base64.b64decode(data))

    # ---- The pointer, in the canvas's pixels ---------------------------------
    # Through the DevTools protocol's input, one mouse for the whole page:
    # WebDriver's actions start a new pointer with each perform, which the
    # browser's pointer capture does not follow.

    def _mouse(self, kind, x, y, **extra):
        ratio = self.js("window.devicePixelRatio")
        self._pointer = (x, y)
        self.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
            "type": kind, "x": x / ratio, "y": y / ratio, "buttons": self._buttons, **extra})

    _pointer = (0, 0)
    _buttons = 0

    def point(self, x, y):
        self._mouse("mouseMoved", x, y, **({"button": "left"} if self._buttons else {}))

    def press(self):
        self._buttons = 1
        self._mouse("mousePressed", *self._pointer, button="left", clickCount=1)

    def release(self):
        self._buttons = 0
        self._mouse("mouseReleased", *self._pointer, button="left", clickCount=1)

    def click(self, x, y):
        self.point(x, y)
        self.press()
        self.release()

    # ---- Touch, in the canvas's pixels: one finger --------------------------

    def _touch(self, kind, points):
        ratio = self.js("window.devicePixelRatio")
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind,
            "touchPoints": [{"x": x / ratio, "y": y / ratio, "id": number}
                            for number, (x, y) in enumerate(points)]})

    def touch(self, *points):
        """Fingers down at the points (the first is the primary one)."""
        self._fingers = list(points)
        self._touch("touchStart", self._fingers)

    def slide(self, x, y):
        """The first finger moves to (x, y); the others stay."""
        self._fingers[0] = (x, y)
        self._touch("touchMove", self._fingers)

    def lift(self):
        self._fingers = []
        self._touch("touchEnd", [])

    def tap(self, x, y):
        self.touch((x, y))
        self.lift()

    def pinch(self, x, y, scale):
        """A two-finger pinch about (x, y), in CSS pixels of the page."""
        self.driver.execute_cdp_cmd("Input.synthesizePinchGesture", {
            "x": x, "y": y, "scaleFactor": scale, "gestureSourceType": "touch"})
