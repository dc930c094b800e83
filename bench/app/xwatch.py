"""An X client that watches the server for a program's windows, so that start
times are read from the server's own events instead of from polling with a new
process each time.

Open a Watch on the display before the program starts. It follows every window
made at the top level: it asks the server for damage reports on it at once
(before the program can draw) and notes when it is mapped, when it is first
drawn on and when a tray host takes it in. Standard library only (ctypes on
libX11 and libXdamage).
"""

import ctypes
import ctypes.util
import select
import time

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_damage_name = ctypes.util.find_library("Xdamage") or "libXdamage.so.1"
try:
    _xdamage = ctypes.CDLL(_damage_name)
except OSError:
    _xdamage = None

_Window = ctypes.c_ulong
_Atom = ctypes.c_ulong

# Event codes and masks of the core protocol.
_CREATE_NOTIFY = 16
_DESTROY_NOTIFY = 17
_MAP_NOTIFY = 19
_REPARENT_NOTIFY = 21
_STRUCTURE_NOTIFY_MASK = 1 << 17
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
_IS_VIEWABLE = 2
_XA_CARDINAL = 6
_DAMAGE_REPORT_NON_EMPTY = 3


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]


class _XAnyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", _Window)]


class _XCreateWindowEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("parent", _Window), ("window", _Window)]


# Map, destroy and reparent events share the layout up to the parent.
class _XReparentEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", _Window), ("window", _Window),
                ("parent", _Window)]


class _XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong),
                ("damage", ctypes.c_ulong)]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("visual", ctypes.c_void_p), ("root", _Window),
                ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("screen", ctypes.c_void_p)]


_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = _Window
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XSelectInput.argtypes = [ctypes.c_void_p, _Window, ctypes.c_long]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XPending.argtypes = [ctypes.c_void_p]
_x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
_x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
_x11.XInternAtom.restype = _Atom
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XFetchName.argtypes = [ctypes.c_void_p, _Window, ctypes.POINTER(ctypes.c_char_p)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, _Window, _Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, _Atom,
    ctypes.POINTER(_Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, _Window,
                                      ctypes.POINTER(_XWindowAttributes)]
_x11.XGetImage.restype = ctypes.c_void_p
_x11.XGetImage.argtypes = [ctypes.c_void_p, _Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XGetPixel.restype = ctypes.c_ulong
_x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
_x11.XDestroyImage.argtypes = [ctypes.c_void_p]
_ALL_PLANES = 0xFFFFFFFF
_Z_PIXMAP = 2
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_x11.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
# Windows go away while we look at them; the default handler would end the
# process on the resulting errors.
_ignore_errors = _ERROR_HANDLER(lambda display, error: 0)
_x11.XSetErrorHandler(_ignore_errors)
if _xdamage is not None:
    _xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                               ctypes.POINTER(ctypes.c_int)]
    _xdamage.XDamageCreate.restype = ctypes.c_ulong
    _xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
    _xdamage.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                         ctypes.c_ulong]


class WindowTimes:
    """What the watch saw of one window, as time.monotonic() values (None:
    not yet)."""

    def __init__(self, created):
        self.created = created
        self.mapped = None
        self.drawn = None
        self.docked = None  # taken in by another window (the tray host)
        self.drawings = 0  # damage reports: each drawing after the last report
        self.last_drawn = None
        self.name = None
        self.pid = None


class Watch:
    """Follows the top-level windows of a display from the moment it is
    opened."""

    def __init__(self, display_name):
        self.dpy = _x11.XOpenDisplay(display_name.encode())
        if not self.dpy:
            raise OSError(f"cannot open display {display_name}")
        self.root = _x11.XDefaultRootWindow(self.dpy)
        self.pid_atom = _x11.XInternAtom(self.dpy, b"_NET_WM_PID", 0)
        self.damage_event = None
        if _xdamage is not None:
            event_base, error_base = ctypes.c_int(), ctypes.c_int()
            if _xdamage.XDamageQueryExtension(self.dpy, ctypes.byref(event_base),
                                              ctypes.byref(error_base)):
                self.damage_event = event_base.value  # XDamageNotify is event 0
        self.windows = {}
        # Called with a window's WindowTimes when it is first drawn on.
        self.on_drawn = None
        _x11.XSelectInput(self.dpy, self.root, _SUBSTRUCTURE_NOTIFY_MASK)
        _x11.XSync(self.dpy, 0)

    def close(self):
        if self.dpy:
            _x11.XCloseDisplay(self.dpy)
            self.dpy = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    @property
    def can_see_drawing(self):
        return self.damage_event is not None

    def _name(self, window):
        out = ctypes.c_char_p()
        if not _x11.XFetchName(self.dpy, window, ctypes.byref(out)) or not out.value:
            return None
        name = out.value.decode("utf-8", "replace")
        _x11.XFree(out)
        return name

    def _pid(self, window):
        actual_type, actual_format = _Atom(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        status = _x11.XGetWindowProperty(self.dpy, window, self.pid_atom, 0, 1, 0, _XA_CARDINAL,
                                         ctypes.byref(actual_type), ctypes.byref(actual_format),
                                         ctypes.byref(count), ctypes.byref(after),
                                         ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[0] if count.value else None
        _x11.XFree(data)
        return pid

    def _identify(self, window, times):
        if times.name is None:
            times.name = self._name(window)
        if times.pid is None:
            times.pid = self._pid(window)

    def _handle(self, event, now):
        kind = event.type
        if kind == _CREATE_NOTIFY:
            created = ctypes.cast(ctypes.byref(event), ctypes.POINTER(_XCreateWindowEvent))[0]
            self.windows[created.window] = WindowTimes(now)
            if self.damage_event is not None:
                # Each report is answered by emptying the damage again, so
                # every later drawing is reported too (and counted).
                _xdamage.XDamageCreate(self.dpy, created.window, _DAMAGE_REPORT_NON_EMPTY)
            _x11.XFlush(self.dpy)
        elif kind == _MAP_NOTIFY:
            mapped = ctypes.cast(ctypes.byref(event), ctypes.POINTER(_XReparentEvent))[0]
            times = self.windows.get(mapped.window)
            if times is not None and times.mapped is None:
                times.mapped = now
                self._identify(mapped.window, times)
                if times.docked is None and mapped.event == mapped.window:
                    times.docked = now  # mapped inside the host that took it in
        elif kind == _REPARENT_NOTIFY:
            moved = ctypes.cast(ctypes.byref(event), ctypes.POINTER(_XReparentEvent))[0]
            times = self.windows.get(moved.window)
            if times is not None and moved.parent != self.root:
                self._identify(moved.window, times)
                # Shown in the host once it is mapped there; follow it.
                _x11.XSelectInput(self.dpy, moved.window, _STRUCTURE_NOTIFY_MASK)
                attributes = _XWindowAttributes()
                if (_x11.XGetWindowAttributes(self.dpy, moved.window, ctypes.byref(attributes))
                        and attributes.map_state == _IS_VIEWABLE):
                    times.docked = now
                else:
                    times.mapped = None  # its map in the host is what counts now
        elif self.damage_event is not None and kind == self.damage_event:
            damaged = ctypes.cast(ctypes.byref(event), ctypes.POINTER(_XDamageNotifyEvent))[0]
            _xdamage.XDamageSubtract(self.dpy, damaged.damage, 0, 0)
            times = self.windows.get(damaged.drawable)
            if times is None:
                return
            times.drawings += 1
            times.last_drawn = now
            if times.drawn is None:
                times.drawn = now
                if self.on_drawn is not None:
                    self._identify(damaged.drawable, times)
                    self.on_drawn(times)

    def pump(self, timeout):
        """Reads the events that arrive within `timeout` seconds (at least the
        ones already there)."""
        fd = _x11.XConnectionNumber(self.dpy)
        deadline = time.monotonic() + timeout
        event = _XEvent()
        while True:
            while _x11.XPending(self.dpy):
                _x11.XNextEvent(self.dpy, ctypes.byref(event))
                self._handle(event, time.monotonic())
            left = deadline - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([fd], [], [], left)
            if not ready:
                return

    def wait(self, condition, timeout):
        """Pumps events until `condition(watch)` gives a true value, which is
        returned; None after `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while True:
            value = condition(self)
            if value:
                return value
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self.pump(min(left, 0.05))

    def colours(self, window, most=8):
        """How many different pixel values the window shows now (counting
        stops at `most`); 0 when it cannot be read."""
        attributes = _XWindowAttributes()
        if not _x11.XGetWindowAttributes(self.dpy, window, ctypes.byref(attributes)):
            return 0
        if attributes.map_state != _IS_VIEWABLE or attributes.width <= 0:
            return 0
        image = _x11.XGetImage(self.dpy, window, 0, 0, attributes.width, attributes.height,
                               _ALL_PLANES, _Z_PIXMAP)
        if not image:
            return 0
        seen = set()
        try:
            for y in range(attributes.height):
                for x in range(attributes.width):
                    seen.add(_x11.XGetPixel(image, x, y))
                    if len(seen) >= most:
                        return len(seen)
        finally:
            _x11.XDestroyImage(image)
        return len(seen)

    def of_process(self, pid, name=None):
        """The windows of a process (by _NET_WM_PID), those with `name` only
        when given."""
        found = []
        for window, times in self.windows.items():
            if times.mapped is None and times.docked is None:
                continue
            self._identify(window, times)
            if times.pid == pid and (name is None or times.name == name):
                found.append((window, times))
        return found

