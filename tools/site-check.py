#!/usr/bin/env python3
"""Checks the built site (default: site/) page by page.

Links: every link and asset that a page names inside the site (a, link,
img, script, source, iframe) must be a file of the site, and a link to
#anchor must find that id on its page.  Browser: every page is opened in
headless Chromium, served over HTTP from 127.0.0.1, and every request for a
local asset must succeed (a failed load or an HTTP error is a missing
asset).  Requests that leave the machine are refused by the browser's host
rules and not counted: the site is checked as the offline copy it is.

Once a page has loaded, the browser also checks what it shows: a page with
headings in its main part has them in its contents list ("On this page",
written out by tools/site.R so that it is there offline), and every figure
has loaded and is shown at the size it was drawn at (its width attribute,
in a window 1280 pixels wide): a figure scaled by the page would be drawn
for one size and shown at another.

Chromium is driven through its DevTools protocol on a pipe
(--remote-debugging-pipe: JSON messages ending in NUL on fds 3 and 4), so
nothing beyond the Python standard library is needed.  Ends with one line
"site: N passed, N failed" (one count per page).
"""
import functools
import html.parser
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

SITE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "site")
CHROMIUM = os.environ.get("CHROMIUM", "chromium")
PAGE_TIMEOUT = 30.0   # seconds for one page to load and settle
SETTLE = 0.5          # seconds without a local request before a page counts as done


class Refs(html.parser.HTMLParser):
    """The ids of a page and the URLs it names."""
    ATTRS = {"a": "href", "link": "href", "img": "src", "script": "src",
             "source": "src", "iframe": "src"}

    def __init__(self):
        super().__init__()
        self.ids = set()
        self.refs = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        for key in ("id", "name"):
            if a.get(key):
                self.ids.add(a[key])
        want = self.ATTRS.get(tag)
        if want and a.get(want):
            self.refs.append((tag, a[want]))


@functools.lru_cache(maxsize=None)
def parse(path):
    p = Refs()
    with open(path, encoding="utf-8", errors="replace") as f:
        p.feed(f.read())
    return p


def link_problems(page):
    problems = []
    here = os.path.join(SITE, page)
    for tag, url in parse(here).refs:
        u = urllib.parse.urlsplit(url)
        if u.scheme or u.netloc:
            if u.scheme == "file":
                problems.append(f"{tag} names a file outside the site: {url}")
            continue
        target = here if not u.path else os.path.normpath(
            os.path.join(os.path.dirname(here), urllib.parse.unquote(u.path)))
        if os.path.isdir(target):
            target = os.path.join(target, "index.html")
        if not target.startswith(SITE + os.sep):
            problems.append(f"{tag} leaves the site: {url}")
        elif not os.path.isfile(target):
            problems.append(f"{tag} to a missing file: {url}")
        elif u.fragment and target.endswith(".html") and \
                urllib.parse.unquote(u.fragment) not in parse(target).ids:
            problems.append(f"{tag} to a missing anchor: {url}")
    return problems


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Browser:
    """Headless Chromium on a DevTools pipe, one page target."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="ztal-site-browser.")
        to_child_r, self.to_child = os.pipe()
        self.from_child, from_child_w = os.pipe()
        # The child reads commands on fd 3 and writes on fd 4 (copies first,
        # so that neither end is overwritten by the other's move).
        def fds():
            r, w = os.dup(to_child_r), os.dup(from_child_w)
            os.dup2(r, 3)
            os.dup2(w, 4)
        self.proc = subprocess.Popen(
            [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu",
             "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--no-first-run", "--disable-extensions",
             "--disable-dev-shm-usage",
             "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
             "--user-data-dir=" + self.profile, "--remote-debugging-pipe",
             "about:blank"],
            pass_fds=(3, 4), preexec_fn=fds,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(to_child_r)
        os.close(from_child_w)
        self.buf = b""
        self.next_id = 0
        self.events = []
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Network", "Runtime"):
            self.call(domain + ".enable", session=True)
        self.call("Network.setCacheDisabled", {"cacheDisabled": True}, session=True)
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": 1280, "height": 900, "deviceScaleFactor": 1, "mobile": False},
                  session=True)

    def send(self, method, params=None, session=False):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = self.session
        os.write(self.to_child, json.dumps(msg).encode() + b"\0")
        return self.next_id

    def read(self, timeout):
        """The next message, or None after `timeout` seconds."""
        import select
        end = time.time() + timeout
        while b"\0" not in self.buf:
            left = end - time.time()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.from_child], [], [], left)
            if not ready:
                return None
            chunk = os.read(self.from_child, 1 << 16)
            if not chunk:
                raise RuntimeError("the browser closed its pipe")
            self.buf += chunk
        msg, self.buf = self.buf.split(b"\0", 1)
        return json.loads(msg)

    def call(self, method, params=None, session=False):
        want = self.send(method, params, session)
        while True:
            msg = self.read(PAGE_TIMEOUT)
            if msg is None:
                raise RuntimeError(f"no answer to {method}")
            if msg.get("id") == want:
                if "error" in msg:
                    raise RuntimeError(f"{method}: {msg['error']}")
                return msg.get("result", {})
            if "method" in msg:
                self.events.append(msg)

    def open(self, url, local):
        """Loads `url`; returns the local requests that failed."""
        self.events = []
        self.call("Page.navigate", {"url": url}, session=True)
        pending, failed, urls = set(), [], {}
        loaded, quiet_since = False, time.time()
        end = time.time() + PAGE_TIMEOUT
        while time.time() < end:
            msg = self.events.pop(0) if self.events else self.read(0.1)
            if msg is None:
                if loaded and not pending and time.time() - quiet_since >= SETTLE:
                    return failed
                continue
            method, p = msg.get("method"), msg.get("params", {})
            if method == "Network.requestWillBeSent" and local(p["request"]["url"]) and \
                    not p["request"]["url"].endswith("/favicon.ico"):
                # The browser asks for /favicon.ico by itself, for a page that
                # names no icon; a page that names one has it checked as a link.
                urls[p["requestId"]] = p["request"]["url"]
                pending.add(p["requestId"])
            elif method == "Network.responseReceived" and p["requestId"] in urls:
                if p["response"]["status"] >= 400:
                    failed.append(f"HTTP {p['response']['status']}: {urls[p['requestId']]}")
            elif method in ("Network.loadingFinished", "Network.loadingFailed"):
                if p["requestId"] in pending:
                    pending.discard(p["requestId"])
                    quiet_since = time.time()
                    if method == "Network.loadingFailed" and not p.get("canceled"):
                        failed.append(f"{p.get('errorText')}: {urls[p['requestId']]}")
            elif method == "Page.loadEventFired":
                loaded, quiet_since = True, time.time()
        failed.append("the page did not finish loading in %.0f s" % PAGE_TIMEOUT)
        return failed

    def shown(self):
        """What the loaded page shows: its problems with the contents list
        and its figures."""
        script = """JSON.stringify({
          heads: document.querySelectorAll('main h2[id], main h3[id]').length,
          toc: document.querySelector('#toc') ?
            document.querySelectorAll('#toc a[href^="#"]').length : -1,
          images: Array.from(document.querySelectorAll('main img'))
            .filter(i => i.getAttribute('src'))
            .map(i => [i.getAttribute('src'), i.naturalWidth, i.clientWidth,
                       i.getAttribute('width')])
        })"""
        got = self.call("Runtime.evaluate", {"expression": script, "returnByValue": True},
                        session=True)
        page = json.loads(got["result"]["value"])
        problems = []
        if page["toc"] == 0 and page["heads"] > 0:
            problems.append("the contents list is empty (%d headings)" % page["heads"])
        for src, natural, width, attr in page["images"]:
            if not natural:
                problems.append(f"figure not shown: {src}")
            elif attr and width != int(attr):
                problems.append(f"figure drawn {attr} pixels wide, shown {width}: {src}")
        return problems

    def close(self):
        try:
            self.send("Browser.close")
            self.proc.wait(timeout=10)
        except Exception:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


def main():
    if not os.path.isfile(os.path.join(SITE, "index.html")):
        print(f"no site at {SITE}: make site builds it")
        print("site: 0 passed, 1 failed")
        return 1
    pages = sorted(os.path.relpath(os.path.join(d, f), SITE)
                   for d, _, files in os.walk(SITE) for f in files if f.endswith(".html"))
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Quiet, directory=SITE))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    try:
        browser = Browser()
    except Exception as e:
        print(f"the browser ({CHROMIUM}) did not start: {e}")
        print(f"site: 0 passed, {len(pages)} failed")
        return 1
    passed = failed = 0
    try:
        for page in pages:
            problems = link_problems(page)
            problems += browser.open(base + urllib.parse.quote(page),
                                     lambda u: u.startswith(base) or u.startswith("file:"))
            problems += browser.shown()
            if problems:
                failed += 1
                print(f"FAIL {page}")
                for p in problems:
                    print(f"  {p}")
            else:
                passed += 1
    finally:
        browser.close()
        server.shutdown()
    print(f"{len(pages)} pages opened in {CHROMIUM}: links, local assets, contents lists "
          "and the sizes of figures checked")
    print(f"site: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
