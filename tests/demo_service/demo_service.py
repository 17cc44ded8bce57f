#!/usr/bin/env python3
"""A stand-in for the classroom-review service, for end-to-end tests and the tour.

Browser side: the QR login page, the signed-in evaluation page, a page whose iframe reaches an
evaluation address, a logout redirect and a download. Every page runs one shared script that
polls for commands queued by the control side and reports its load with a beacon.

Control side (/control/...): mark the code scanned, queue navigations, pop-ups and sign-outs,
close the connections of a path's next requests unanswered, list the recorded requests and the
values a signed-in page stored in the browser, reset.

Usage: demo_service.py [--port N] [--certificate PEM]
(0 picks a free port; the first stdout line is "PORT <n>"; with a certificate and its key in one PEM
file it speaks HTTPS, and /control/handshakes lists the TLS handshakes that failed)
"""

import argparse
import html
import json
import random
import secrets
import ssl
import sys
import threading
import time
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

LOGIN_PATH = "/uiClassRoom/qrLogin"
EVALUATION_PATH = "/uiClassRoom/evaluation/index"
QR_SIZE = 25
QUIET = False  # pages poll for commands and for the scan unless the service runs --quiet

PAGE_SCRIPT = """\
(function () {
  var page = document.currentScript.dataset.page;
  var q = function (v) { return encodeURIComponent(v); };
  new Image().src = '/api/loaded?page=' + q(page) + '&href=' + q(location.href) +
                    '&dpr=' + q(window.devicePixelRatio);
  function run(cmd) {
    if (cmd.navigate) location.href = cmd.navigate;
    if (cmd.popup) window.open(cmd.popup);
    if (cmd.print) window.print();
  }
  function poll() {
    fetch('/api/command?page=' + q(page), {cache: 'no-store'})
      .then(function (r) { return r.json(); })
      .then(function (cmd) { run(cmd); })
      .catch(function () {})
      .finally(function () { setTimeout(poll, 200); });
  }
  if (!document.currentScript.dataset.quiet) poll();
})();
"""

STYLE = """\
body { font-family: sans-serif; background: #eef2f7; margin: 0; display: flex;
       align-items: center; justify-content: center; min-height: 100vh; }
.card { background: #fff; border-radius: 12px; padding: 32px 48px; text-align: center;
        box-shadow: 0 4px 24px rgba(0,0,0,.12); }
.qr { display: grid; grid-template-columns: repeat(%d, 8px); grid-auto-rows: 8px;
      padding: 16px; background: #fff; margin: 16px auto; width: max-content; }
.qr i { display: block; }
.qr i.on { background: #111; }
a { margin: 0 12px; }
""" % QR_SIZE


def page(name, title, body, head=""):
    return f"""<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>{html.escape(title)}</title>
<style>{STYLE}</style>{head}</head>
<body><div class="card">{body}</div>
<script src="/static/page.js" data-page="{name}"{' data-quiet="1"' if QUIET else ''}></script>
</body></html>
"""


def qr_modules(code):
    """A QR-looking square: three finder patterns and modules that follow from the code."""
    rng = random.Random(code)
    n = QR_SIZE

    def finder(r, c):
        for fr, fc in ((0, 0), (0, n - 7), (n - 7, 0)):
            if fr <= r < fr + 7 and fc <= c < fc + 7:
                d = max(abs(r - fr - 3), abs(c - fc - 3))
                return d != 2
            if fr - 1 <= r <= fr + 7 and fc - 1 <= c <= fc + 7:
                return False  # the quiet ring around a finder
        return None

    cells = []
    for r in range(n):
        for c in range(n):
            f = finder(r, c)
            cells.append(f if f is not None else rng.random() < 0.5)
    return cells


def login_page(code):
    cells = "".join('<i class="on"></i>' if on else "<i></i>" for on in qr_modules(code))
    body = f"""<h2>课堂评价 · Classroom review</h2>
<div class="qr" title="{code}">{cells}</div>
<p>请使用手机扫码登录 / Scan to sign in</p>
<script>
(function wait() {{
  if ({'true' if QUIET else 'false'}) return;
  fetch('/api/qrStatus', {{cache: 'no-store'}}).then(function (r) {{ return r.json(); }})
    .then(function (s) {{ if (s.scanned) location.href = s.next; else setTimeout(wait, 300); }})
    .catch(function () {{ setTimeout(wait, 300); }});
}})();
</script>"""
    return page("qrLogin", "扫码登录 - Classroom review", body)


def evaluation_page(token, script_token, storage_token):
    body = f"""<h2>已登录 / Signed in</h2>
<p>课堂评价 · Classroom review</p>
<p><a id="signout-link" href="{LOGIN_PATH}">退出 / Sign out</a>
<a id="signout-redirect" href="/logout">退出 (重定向) / Sign out (redirect)</a></p>
<script>
document.cookie = 'kelvora_script={script_token}; max-age=86400; path=/';
localStorage.setItem('kelvora_demo', '{storage_token}');
</script>"""
    return page("evaluation", "课堂评价 - Classroom review", body)


def frame_host_page():
    body = """<h2>Frame host</h2>
<iframe src="/uiClassRoom/evaluation/frame" width="400" height="120"></iframe>"""
    return page("frameHost", "Frame host", body)


def frame_page():
    return page("frame", "Frame", "<p>evaluation frame</p>")


class State:
    """What the service remembers between requests; one lock guards all of it."""

    def __init__(self):
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        self.requests = []
        self.scanned = False
        self.code = secrets.token_hex(8)
        # Commands per page name; "*" is taken by whichever page polls first.
        self.commands = {}
        # Per path, how many of its next requests get their connection closed unanswered.
        self.drops = {}
        self.secrets = []
        self.handshakes = []  # failed TLS handshakes: time and reason

    def queue(self, page_name, command):
        with self.lock:
            self.commands.setdefault(page_name, []).append(command)

    def take(self, page_name):
        with self.lock:
            for key in (page_name, "*"):
                pending = self.commands.get(key)
                if pending:
                    return pending.pop(0)
        return {}


class Handler(BaseHTTPRequestHandler):
    server_version = "KelvoraDemo/1.0"
    state: State = None  # set by serve()

    def log_message(self, fmt, *args):
        pass  # requests are recorded, not logged

    # --- plumbing -------------------------------------------------------------------------

    def send(self, status, body=b"", content_type="text/plain; charset=utf-8", headers=()):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def send_json(self, value):
        self.send(HTTPStatus.OK, json.dumps(value), "application/json")

    def send_html(self, text, headers=()):
        self.send(HTTPStatus.OK, text, "text/html; charset=utf-8", headers)

    def record(self):
        entry = {"t": time.time(), "method": self.command, "path": self.path,
                 "headers": dict(self.headers.items())}
        with self.state.lock:
            self.state.requests.append(entry)

    def dispatch(self, routes):
        url = urlsplit(self.path)
        query = {k: v[-1] for k, v in parse_qs(url.query).items()}
        # The control side is the tests talking, not the browser: it stays out of the record.
        if not url.path.startswith("/control/"):
            self.record()
        if not url.path.startswith("/control/") and self.take_drop(url.path):
            self.close_connection = True  # as a service that went away mid-request
            return
        route = routes.get(url.path)
        if route is None:
            self.send(HTTPStatus.NOT_FOUND, "not found")
        else:
            route(self, query)

    def take_drop(self, path):
        with self.state.lock:
            left = self.state.drops.get(path, 0)
            if left:
                self.state.drops[path] = left - 1
            return left > 0

    def do_GET(self):
        self.dispatch(GET_ROUTES)

    def do_HEAD(self):
        self.dispatch(GET_ROUTES)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        self.dispatch(POST_ROUTES)

    # --- browser side ---------------------------------------------------------------------

    def get_login(self, query):
        with self.state.lock:
            code = self.state.code
        self.send_html(login_page(code))

    def get_evaluation(self, query):
        token, script_token, storage_token = (secrets.token_hex(8) for _ in range(3))
        with self.state.lock:
            # What a session leaves in the browser: a cookie, a script's cookie, a stored item.
            self.state.secrets += [token, script_token, storage_token]
            # Signed in: the next login page waits for a new scan.
            self.state.scanned = False
            self.state.code = secrets.token_hex(8)
        cookie = f"kelvora_demo={token}; Max-Age=86400; Path=/"
        self.send_html(evaluation_page(token, script_token, storage_token), headers=[("Set-Cookie", cookie)])

    def get_frame_host(self, query):
        self.send_html(frame_host_page())

    def get_frame(self, query):
        self.send_html(frame_page())

    def get_logout(self, query):
        self.send(HTTPStatus.FOUND, "", headers=[("Location", LOGIN_PATH)])

    def get_download(self, query):
        self.send(HTTPStatus.OK, "Classroom review report\n", "text/plain; charset=utf-8",
                  headers=[("Content-Disposition", "attachment; filename=report.txt")])

    def get_script(self, query):
        self.send(HTTPStatus.OK, PAGE_SCRIPT, "application/javascript; charset=utf-8")

    def get_qr_status(self, query):
        with self.state.lock:
            scanned = self.state.scanned
        self.send_json({"scanned": True, "next": EVALUATION_PATH} if scanned else
                       {"scanned": False})

    def get_command(self, query):
        self.send_json(self.state.take(query.get("page", "")))

    def get_loaded(self, query):
        self.send(HTTPStatus.NO_CONTENT)

    # --- control side ---------------------------------------------------------------------

    def post_scan(self, query):
        with self.state.lock:
            self.state.scanned = True
        self.send_json({"ok": True})

    def post_signout(self, query):
        via = query.get("via", "link")
        targets = {"link": LOGIN_PATH, "redirect": "/logout"}
        if via not in targets:
            self.send(HTTPStatus.BAD_REQUEST, "via must be link or redirect")
            return
        self.state.queue("evaluation", {"navigate": targets[via]})
        self.send_json({"ok": True})

    def post_navigate(self, query):
        self.queue_for_any_page(query, "navigate")

    def post_popup(self, query):
        self.queue_for_any_page(query, "popup")

    def post_drop(self, query):
        if "path" not in query:
            self.send(HTTPStatus.BAD_REQUEST, "missing ?path=")
            return
        with self.state.lock:
            self.state.drops[query["path"]] = int(query.get("times", "1"))
        self.send_json({"ok": True})

    def post_print(self, query):
        self.state.queue(query.get("page", "*"), {"print": True})
        self.send_json({"ok": True})

    def queue_for_any_page(self, query, kind):
        if "to" not in query:
            self.send(HTTPStatus.BAD_REQUEST, "missing ?to=")
            return
        self.state.queue(query.get("page", "*"), {kind: query["to"]})
        self.send_json({"ok": True})

    def get_requests(self, query):
        with self.state.lock:
            entries = list(self.state.requests)
        self.send_json(entries)

    def get_handshakes(self, query):
        with self.state.lock:
            entries = list(self.state.handshakes)
        self.send_json(entries)

    def get_secrets(self, query):
        with self.state.lock:
            values = list(self.state.secrets)
        self.send_json(values)

    def post_reset(self, query):
        with self.state.lock:
            self.state.reset()
        self.send_json({"ok": True})


GET_ROUTES = {
    LOGIN_PATH: Handler.get_login,
    EVALUATION_PATH: Handler.get_evaluation,
    "/uiClassRoom/frameHost": Handler.get_frame_host,
    "/uiClassRoom/evaluation/frame": Handler.get_frame,
    "/logout": Handler.get_logout,
    "/download": Handler.get_download,
    "/static/page.js": Handler.get_script,
    "/api/qrStatus": Handler.get_qr_status,
    "/api/command": Handler.get_command,
    "/api/loaded": Handler.get_loaded,
    "/control/requests": Handler.get_requests,
    "/control/secrets": Handler.get_secrets,
    "/control/handshakes": Handler.get_handshakes,
}

POST_ROUTES = {
    "/control/scan": Handler.post_scan,
    "/control/signout": Handler.post_signout,
    "/control/navigate": Handler.post_navigate,
    "/control/popup": Handler.post_popup,
    "/control/print": Handler.post_print,
    "/control/drop": Handler.post_drop,
    "/control/reset": Handler.post_reset,
}


class Server(ThreadingHTTPServer):
    daemon_threads = True
    tls = None  # an ssl.SSLContext for HTTPS

    def finish_request(self, request, client_address):
        # The handshake in the connection's own thread, where a failed one is recorded.
        if self.tls:
            try:
                request = self.tls.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError) as e:
                with Handler.state.lock:
                    Handler.state.handshakes.append({"t": time.time(), "reason": str(e)})
                return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        # A page that navigates away drops its pending poll; that is no fault of the service.
        if not isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            super().handle_error(request, client_address)


def serve(port, quiet=False, certificate=None):
    global QUIET
    QUIET = quiet
    Handler.state = State()
    server = Server(("127.0.0.1", port), Handler)
    if certificate:
        server.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        server.tls.load_cert_chain(certificate)
    print(f"PORT {server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1; 0 picks one")
    parser.add_argument("--quiet", action="store_true",
                        help="pages only report their load and then idle: no polling (for benchmarks)")
    parser.add_argument("--certificate", help="PEM file with the certificate and its key: HTTPS")
    args = parser.parse_args()
    serve(args.port, args.quiet, args.certificate)


if __name__ == "__main__":
    main()
