"""The demo service (tests/demo_service) as a separate process on 127.0.0.1, and its control calls;
what it recorded of the program's requests."""

import json
import select
import ssl
import subprocess
import sys
import urllib.parse
import urllib.request
from pathlib import Path

from processes import Started, stop_process
from waiting import wait_until

DEMO_SERVICE = Path(__file__).resolve().parents[1] / "demo_service" / "demo_service.py"


class DemoService(Started):
    """The demo service as a separate process on 127.0.0.1, with its control calls."""

    def __init__(self, port=0, quiet=False, authority=None):
        """`authority` (a TestAuthority) makes it speak HTTPS with a certificate that authority
        gave for the service's host and 127.0.0.1; the control calls trust that authority."""
        self.proc = None
        self.tls = authority.client_context() if authority else None
        self.start_or_stop(self._start, port, quiet,
                           ["--certificate", str(authority.service_pem)] if authority else [])
        self.base = f"{'https' if authority else 'http'}://127.0.0.1:{self.port}"

    def _start(self, port, quiet, tls):
        # stderr stays the caller's, so a fault in the service shows in the test's output.
        self.proc = subprocess.Popen([sys.executable, str(DEMO_SERVICE), "--port", str(port),
                                      *(["--quiet"] if quiet else []), *tls],
                                     stdout=subprocess.PIPE, text=True)
        line = self._first_line(10)
        if not line.startswith("PORT "):
            raise RuntimeError(f"demo service did not start: {line!r}")
        self.port = int(line.split()[1])

    def _first_line(self, timeout):
        ready = select.select([self.proc.stdout], [], [], timeout)[0]
        return self.proc.stdout.readline().strip() if ready else ""

    def _call(self, method, control, **query):
        url = self.base + control
        if query:
            url += "?" + urllib.parse.urlencode(query)
        request = urllib.request.Request(url, method=method, data=b"" if method == "POST" else None)
        with urllib.request.urlopen(request, timeout=10, context=self.tls) as response:
            return json.loads(response.read() or b"null")

    def requests(self):
        return self._call("GET", "/control/requests")

    def failed_handshakes(self):
        """The TLS handshakes that failed, each with its time and reason."""
        return self._call("GET", "/control/handshakes")

    def secrets(self):
        """The values the signed-in pages stored in the browser: cookies and a storage item."""
        return self._call("GET", "/control/secrets")

    def scan(self):
        self._call("POST", "/control/scan")

    def signout(self, via="link"):
        self._call("POST", "/control/signout", via=via)

    def navigate(self, url, page=None):
        self._call("POST", "/control/navigate", to=url, **({"page": page} if page else {}))

    def popup(self, url, page=None):
        self._call("POST", "/control/popup", to=url, **({"page": page} if page else {}))

    def drop(self, path, times=1):
        """The next `times` requests for `path` get their connection closed unanswered."""
        self._call("POST", "/control/drop", path=path, times=times)

    def reset(self):
        self._call("POST", "/control/reset")

    def wait_for_request(self, predicate, timeout=20, message=None):
        """The first recorded request that satisfies predicate."""
        def find():
            return next((r for r in self.requests() if predicate(r)), None)
        return wait_until(find, timeout, interval=0.1,
                          message=message or "a matching request at the demo service")

    def wait_for_beacon(self, page, timeout=20):
        """The load report of the page called `page` (qrLogin, evaluation, frameHost, frame)."""
        return self.wait_for_request(lambda r: is_beacon(r, page), timeout,
                                     message=f"the {page} page's load beacon")

    def stop(self):
        if self.proc:
            stop_process(self.proc)
            self.proc.stdout.close()


def request_path(entry):
    return urllib.parse.urlsplit(entry["path"]).path


def request_query(entry):
    return {k: v[-1] for k, v in
            urllib.parse.parse_qs(urllib.parse.urlsplit(entry["path"]).query).items()}


def is_beacon(entry, page):
    return request_path(entry) == "/api/loaded" and request_query(entry).get("page") == page


def header(entry, name):
    """A request header by name, in any letter case, or None."""
    return next((v for k, v in entry["headers"].items() if k.lower() == name.lower()), None)
