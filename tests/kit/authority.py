"""A certificate authority made for a test, as a school runs its own, and the certificate it gives
the demo service; openssl makes both, in a folder of the test's."""

import ssl
import subprocess
from pathlib import Path


class TestAuthority:
    """An authority named `name` in `folder`: `certificate` is what an administrator installs
    into a system's store; `service_pem` holds the service's certificate for `host` and
    127.0.0.1, and its key."""

    def __init__(self, folder, host, name="Kelvora Test School CA"):
        self.folder = Path(folder)
        self.certificate = self.folder / "school-ca.crt"
        self.service_pem = self.folder / "service.pem"
        key = self.folder / "school-ca.key"
        self._openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                      "-subj", f"/CN={name}", "-keyout", key, "-out", self.certificate,
                      "-addext", "basicConstraints=critical,CA:TRUE",
                      "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        request, extensions = self.folder / "service.csr", self.folder / "service.ext"
        service_key, service_certificate = self.folder / "service.key", self.folder / "service.crt"
        self._openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", f"/CN={host}",
                      "-keyout", service_key, "-out", request)
        extensions.write_text(f"subjectAltName=DNS:{host},IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                              "extendedKeyUsage=serverAuth\n")
        self._openssl("x509", "-req", "-in", request, "-CA", self.certificate, "-CAkey", key,
                      "-CAcreateserial", "-days", "2", "-extfile", extensions,
                      "-out", service_certificate)
        self.service_pem.write_bytes(service_certificate.read_bytes() + service_key.read_bytes())

    def client_context(self):
        """A client's TLS settings that trust this authority alone."""
        return ssl.create_default_context(cafile=str(self.certificate))

    @staticmethod
    def _openssl(*args):
        subprocess.run(["openssl", *map(str, args)], check=True, capture_output=True, timeout=60)
