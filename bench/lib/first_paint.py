"""When a browser first shows the page: one pixel of the X screen, read through libxcb (ctypes)
until it takes the page's background colour. Reading the screen costs the X server a copy of one
pixel, alike for every browser."""

import ctypes
import ctypes.util
import threading
import time

_xcb = ctypes.CDLL(ctypes.util.find_library("xcb") or "libxcb.so.1")
_libc = ctypes.CDLL(None)

ZPIXMAP = 2
ALL_PLANES = 0xFFFFFFFF


class _Cookie(ctypes.Structure):
    _fields_ = [("sequence", ctypes.c_uint)]


class _ScreenIterator(ctypes.Structure):
    # The screen's first field is its root window.
    _fields_ = [("data", ctypes.POINTER(ctypes.c_uint32)), ("rem", ctypes.c_int),
                ("index", ctypes.c_int)]


def _declare(name, restype, *argtypes):
    function = getattr(_xcb, name)
    function.restype, function.argtypes = restype, list(argtypes)


_declare("xcb_connect", ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int))
_declare("xcb_connection_has_error", ctypes.c_int, ctypes.c_void_p)
_declare("xcb_disconnect", None, ctypes.c_void_p)
_declare("xcb_get_setup", ctypes.c_void_p, ctypes.c_void_p)
_declare("xcb_setup_roots_iterator", _ScreenIterator, ctypes.c_void_p)
_declare("xcb_get_image", _Cookie, ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32,
         ctypes.c_int16, ctypes.c_int16, ctypes.c_uint16, ctypes.c_uint16, ctypes.c_uint32)
_declare("xcb_get_image_reply", ctypes.c_void_p, ctypes.c_void_p, _Cookie, ctypes.c_void_p)
_declare("xcb_get_image_data", ctypes.POINTER(ctypes.c_uint8), ctypes.c_void_p)
_libc.free.argtypes = [ctypes.c_void_p]


class PaintWatch:
    """Watches the pixel at (x, y) from start() on, in a thread of its own; painted() is the epoch
    time it first had colour `rgb` (0xRRGGBB), or None."""

    def __init__(self, display, x, y, rgb, interval=0.005):
        self.display, self.x, self.y, self.rgb, self.interval = display, x, y, rgb, interval
        self._seen = None
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)

    def start(self):
        self._thread.start()
        return self

    def stop(self):
        self._stop.set()
        self._thread.join()

    def painted(self):
        return self._seen

    def _watch(self):
        connection = _xcb.xcb_connect(self.display.encode(), None)
        try:
            if _xcb.xcb_connection_has_error(connection):
                return
            root = _xcb.xcb_setup_roots_iterator(_xcb.xcb_get_setup(connection)).data[0]
            while not self._stop.is_set():
                if self._pixel(connection, root) == self.rgb:
                    self._seen = time.time()
                    return
                self._stop.wait(self.interval)
        finally:
            _xcb.xcb_disconnect(connection)

    def _pixel(self, connection, root):
        cookie = _xcb.xcb_get_image(connection, ZPIXMAP, root, self.x, self.y, 1, 1, ALL_PLANES)
        reply = _xcb.xcb_get_image_reply(connection, cookie, None)
        if not reply:
            return None
        try:
            b, g, r = _xcb.xcb_get_image_data(reply)[0:3]  # a 24-bit screen stores B, G, R, pad
            return (r << 16) | (g << 8) | b
        finally:
            _libc.free(reply)
