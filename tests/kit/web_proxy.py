"""A forward HTTP proxy on 127.0.0.1, the only one that knows where the service's hosts are: it
forwards requests for the hosts it is given to their ports on 127.0.0.1, and serves a PAC file
that names itself."""

import http.server
import socket
import threading
import urllib.parse


class WebProxy:
    """Started on a thread of its own; `requests` lists what it was asked for, as
    (method, host, path), the PAC file's fetches included (host None)."""

    PAC_PATH = "/proxy.pac"

    def __init__(self, hosts):
        self.hosts = dict(hosts)  # host name -> port on 127.0.0.1
        self.requests = []
        proxy = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def forward(self):
                target = urllib.parse.urlsplit(self.path)
                if not target.scheme:
                    return self.serve_pac()
                proxy.requests.append((self.command, target.hostname, target.path))
                port = proxy.hosts.get(target.hostname)
                if target.scheme != "http" or port is None:
                    return self.answer(502, b"unknown host\n")
                body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
                path = target.path + (f"?{target.query}" if target.query else "")
                head = [f"{self.command} {path or '/'} HTTP/1.1"]
                head += [f"{k}: {v}" for k, v in self.headers.items()
                         if k.lower() not in ("connection", "proxy-connection", "keep-alive")]
                head.append("Connection: close")
                with socket.create_connection(("127.0.0.1", port), timeout=10) as upstream:
                    upstream.sendall(("\r\n".join(head) + "\r\n\r\n").encode("latin-1") + body)
                    while chunk := upstream.recv(65536):
                        self.wfile.write(chunk)
                self.close_connection = True

            def serve_pac(self):
                proxy.requests.append((self.command, None, self.path))
                if self.path != proxy.PAC_PATH:
                    return self.answer(404, b"not found\n")
                script = (f'function FindProxyForURL(url, host) {{ return "PROXY 127.0.0.1:{proxy.port}"; }}\n')
                self.answer(200, script.encode(), "application/x-ns-proxy-autoconfig")

            def answer(self, status, body, kind="text/plain"):
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(body)
                self.close_connection = True

            do_GET = do_POST = do_HEAD = do_PUT = do_DELETE = do_OPTIONS = forward

            def do_CONNECT(self):
                proxy.requests.append(("CONNECT", self.path.rsplit(":", 1)[0], None))
                self.answer(405, b"no tunnels here\n")

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        self.pac_address = f"http://127.0.0.1:{self.port}{self.PAC_PATH}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
