"""The X server as the benchmarks watch it, through libxcb (ctypes): a pixel of the screen, the
window manager's state of a window, and a click as from the mouse (XTest). A Watch follows one of
them in a thread of its own and notes when it first holds: the pixel by asking for it again and
again, which costs the X server one small request each time, alike for every browser; the state as
the X server reports each change of the window's properties, so its time is the change's, not the
next poll's."""

import ctypes
import ctypes.util
import select
import threading
import time

_xcb = ctypes.CDLL(ctypes.util.find_library("xcb") or "libxcb.so.1")
_libc = ctypes.CDLL(None)

ZPIXMAP = 2
CW_EVENT_MASK = 1 << 11
EVENT_MASK_PROPERTY_CHANGE = 1 << 22
PROPERTY_NOTIFY = 28
ALL_PLANES = 0xFFFFFFFF
ANY_PROPERTY_TYPE = 0
WM_STATE_ICONIC, WM_STATE_NORMAL = 3, 1


class _Cookie(ctypes.Structure):
    _fields_ = [("sequence", ctypes.c_uint)]


class _ScreenIterator(ctypes.Structure):
    # The screen's first field is its root window.
    _fields_ = [("data", ctypes.POINTER(ctypes.c_uint32)), ("rem", ctypes.c_int),
                ("index", ctypes.c_int)]


class _AtomReply(ctypes.Structure):
    _fields_ = [("response_type", ctypes.c_uint8), ("pad0", ctypes.c_uint8),
                ("sequence", ctypes.c_uint16), ("length", ctypes.c_uint32),
                ("atom", ctypes.c_uint32)]


def _declare(library, name, restype, *argtypes):
    function = getattr(library, name)
    function.restype, function.argtypes = restype, list(argtypes)


_declare(_xcb, "xcb_connect", ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int))
_declare(_xcb, "xcb_connection_has_error", ctypes.c_int, ctypes.c_void_p)
_declare(_xcb, "xcb_disconnect", None, ctypes.c_void_p)
_declare(_xcb, "xcb_get_setup", ctypes.c_void_p, ctypes.c_void_p)
_declare(_xcb, "xcb_setup_roots_iterator", _ScreenIterator, ctypes.c_void_p)
_declare(_xcb, "xcb_get_image", _Cookie, ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32,
         ctypes.c_int16, ctypes.c_int16, ctypes.c_uint16, ctypes.c_uint16, ctypes.c_uint32)
_declare(_xcb, "xcb_get_image_reply", ctypes.c_void_p, ctypes.c_void_p, _Cookie, ctypes.c_void_p)
_declare(_xcb, "xcb_get_image_data", ctypes.POINTER(ctypes.c_uint8), ctypes.c_void_p)
_declare(_xcb, "xcb_intern_atom", _Cookie, ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint16,
         ctypes.c_char_p)
_declare(_xcb, "xcb_intern_atom_reply", ctypes.POINTER(_AtomReply), ctypes.c_void_p, _Cookie,
         ctypes.c_void_p)
_declare(_xcb, "xcb_get_property", _Cookie, ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32,
         ctypes.c_uint32, ctypes.c_uint32, ctypes.c_uint32, ctypes.c_uint32)
_declare(_xcb, "xcb_get_property_reply", ctypes.c_void_p, ctypes.c_void_p, _Cookie,
         ctypes.c_void_p)
_declare(_xcb, "xcb_get_property_value", ctypes.POINTER(ctypes.c_uint32), ctypes.c_void_p)
_declare(_xcb, "xcb_get_property_value_length", ctypes.c_int, ctypes.c_void_p)
_declare(_xcb, "xcb_change_window_attributes", _Cookie, ctypes.c_void_p, ctypes.c_uint32,
         ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint32))
_declare(_xcb, "xcb_flush", ctypes.c_int, ctypes.c_void_p)
_declare(_xcb, "xcb_get_file_descriptor", ctypes.c_int, ctypes.c_void_p)
_declare(_xcb, "xcb_poll_for_event", ctypes.POINTER(ctypes.c_uint8), ctypes.c_void_p)
_libc.free.argtypes = [ctypes.c_void_p]


class Connection:
    """One connection to the X server of `display`; close() ends it."""

    def __init__(self, display):
        self._c = _xcb.xcb_connect(display.encode(), None)
        if _xcb.xcb_connection_has_error(self._c):
            _xcb.xcb_disconnect(self._c)
            raise OSError(f"cannot connect to the X server {display}")
        self.root = _xcb.xcb_setup_roots_iterator(_xcb.xcb_get_setup(self._c)).data[0]
        self._atoms = {}

    def close(self):
        _xcb.xcb_disconnect(self._c)

    def pixel(self, x, y):
        """The screen's colour at (x, y) as 0xRRGGBB, or None."""
        cookie = _xcb.xcb_get_image(self._c, ZPIXMAP, self.root, x, y, 1, 1, ALL_PLANES)
        reply = _xcb.xcb_get_image_reply(self._c, cookie, None)
        if not reply:
            return None
        try:
            b, g, r = _xcb.xcb_get_image_data(reply)[0:3]  # a 24-bit screen stores B, G, R, pad
            return (r << 16) | (g << 8) | b
        finally:
            _libc.free(reply)

    def atom(self, name):
        if name not in self._atoms:
            reply = _xcb.xcb_intern_atom_reply(
                self._c, _xcb.xcb_intern_atom(self._c, 0, len(name), name.encode()), None)
            self._atoms[name] = reply.contents.atom if reply else 0
            _libc.free(reply)
        return self._atoms[name]

    def cardinals(self, window, name):
        """A 32-bit property of `window` as a list of numbers (atoms are numbers too)."""
        cookie = _xcb.xcb_get_property(self._c, 0, window, self.atom(name), ANY_PROPERTY_TYPE,
                                       0, 64)
        reply = _xcb.xcb_get_property_reply(self._c, cookie, None)
        if not reply:
            return []
        try:
            count = _xcb.xcb_get_property_value_length(reply) // 4
            return _xcb.xcb_get_property_value(reply)[0:count]
        finally:
            _libc.free(reply)

    def follow_properties(self, window):
        """From now on the X server reports every change of `window`'s properties to this
        connection (other clients' interest in the window stays as it is)."""
        mask = (ctypes.c_uint32 * 1)(EVENT_MASK_PROPERTY_CHANGE)
        _xcb.xcb_change_window_attributes(self._c, window, CW_EVENT_MASK, mask)
        _xcb.xcb_flush(self._c)

    def wait_for_property_change(self, timeout):
        """True once a property change was reported, False when `timeout` seconds passed first.
        The events already read with a reply come first; other events are dropped."""
        deadline = time.monotonic() + timeout
        while True:
            event = _xcb.xcb_poll_for_event(self._c)
            if event:
                kind = event[0] & 0x7F
                _libc.free(event)
                if kind == PROPERTY_NOTIFY:
                    return True
                continue
            if _xcb.xcb_connection_has_error(self._c):
                return False
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            select.select([_xcb.xcb_get_file_descriptor(self._c)], [], [], left)

    def window_state(self, window):
        """(iconic, maximised) as the window manager says: WM_STATE and _NET_WM_STATE."""
        wm_state = self.cardinals(window, "WM_STATE")
        net = set(self.cardinals(window, "_NET_WM_STATE"))
        maximised = {self.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                     self.atom("_NET_WM_STATE_MAXIMIZED_HORZ")} <= net
        return bool(wm_state) and wm_state[0] == WM_STATE_ICONIC, maximised


class Watch:
    """Asks `probe(connection)` every `interval` seconds from start() on, in a thread of its own;
    seen() is the epoch time it first gave something true, or None."""

    def __init__(self, display, probe, interval=0.002, window=None):
        """With a `window`, the probe is asked at the start and after each change of that
        window's properties; without one, every `interval` seconds."""
        self.display, self.probe, self.interval, self.window = display, probe, interval, window
        self._seen = None
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)

    def start(self):
        self._thread.start()
        return self

    def stop(self):
        self._stop.set()
        self._thread.join()

    def seen(self):
        return self._seen

    def wait(self, timeout):
        """Waits until the probe held, at most `timeout` seconds; gives seen()."""
        self._thread.join(timeout)
        return self._seen

    def _watch(self):
        try:
            connection = Connection(self.display)
        except OSError:
            return
        try:
            if self.window is not None:
                connection.follow_properties(self.window)
            while not self._stop.is_set():
                asked = time.time()
                if self.probe(connection):
                    self._seen = asked
                    return
                if self.window is None:
                    self._stop.wait(self.interval)
                else:
                    # Short waits, so that stop() is never long in coming.
                    while not connection.wait_for_property_change(0.05) and not self._stop.is_set():
                        pass
        finally:
            connection.close()


def paint_watch(display, x, y, rgb, interval=0.005):
    """A Watch for the pixel at (x, y) taking colour `rgb` (0xRRGGBB)."""
    return Watch(display, lambda c: c.pixel(x, y) == rgb, interval)


def state_watch(display, window, iconic, maximised=None):
    """A Watch for the window manager's state of `window`: minimised or not, and, unless None,
    maximised or not; asked whenever the window's properties change."""
    def probe(connection):
        now_iconic, now_maximised = connection.window_state(window)
        return now_iconic == iconic and maximised in (None, now_maximised)
    return Watch(display, probe, window=window)


class _XTest:
    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        _declare(self.x11, "XOpenDisplay", ctypes.c_void_p, ctypes.c_char_p)
        _declare(self.x11, "XCloseDisplay", ctypes.c_int, ctypes.c_void_p)
        _declare(self.x11, "XFlush", ctypes.c_int, ctypes.c_void_p)
        _declare(self.xtst, "XTestFakeButtonEvent", ctypes.c_int, ctypes.c_void_p,
                 ctypes.c_uint, ctypes.c_int, ctypes.c_ulong)


def click(display, button=1):
    """Presses and releases a mouse button where the pointer is, as the mouse does; gives the
    epoch time just before the press went out."""
    xtest = _XTest()
    connection = xtest.x11.XOpenDisplay(display.encode())
    if not connection:
        raise OSError(f"cannot open the display {display}")
    try:
        pressed = time.time()
        xtest.xtst.XTestFakeButtonEvent(connection, button, 1, 0)
        xtest.xtst.XTestFakeButtonEvent(connection, button, 0, 0)
        xtest.x11.XFlush(connection)
        return pressed
    finally:
        xtest.x11.XCloseDisplay(connection)
