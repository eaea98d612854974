# The X11 requests the scripts need and xdotool lacks, without a window manager.
#   x11.py close WINDOW          asks the window to close, as a window manager's close button does
#   x11.py wait-board WINDOW S   waits up to S seconds for the board's tool rail to be painted
import ctypes
import sys
import time


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("message", ClientMessage), ("pad", ctypes.c_long * 24)]


class Image(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


CLIENT_MESSAGE = 33
Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFF

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x11.XGetImage.restype = ctypes.POINTER(Image)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


def close(display, window):
    event = Event()
    event.message.type = CLIENT_MESSAGE
    event.message.window = window
    event.message.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.message.format = 32
    event.message.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    if not x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
        sys.exit("the close request could not be sent")
    x11.XFlush(display)


def dark_pixels(display, window, x, y, width, height):
    image = x11.XGetImage(display, window, x, y, width, height, ALL_PLANES, Z_PIXMAP)
    if not image:
        return 0
    img = image.contents
    if img.bits_per_pixel != 32:
        sys.exit("expected a 32-bit visual, not %d bits" % img.bits_per_pixel)
    data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
    x11.XFree(img.data)
    x11.XFree(image)
    count = 0
    for row in range(height):
        line = data[row * img.bytes_per_line:row * img.bytes_per_line + width * 4]
        count += sum(1 for i in range(0, len(line), 4) if line[i] + line[i + 1] + line[i + 2] < 240)
    return count


def wait_board(display, window, seconds):
    # Until the document is loaded the window is blank; the rail's icons on the left are the first ink.
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if dark_pixels(display, window, 0, 300, 160, 560) > 50:
            return True
        time.sleep(0.03)
    return False


# A window not yet viewable answers XGetImage with an error; the default handler would end the script.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
ignore_errors = ERROR_HANDLER(lambda display, event: 0)
x11.XSetErrorHandler(ignore_errors)

# The X server drops now and then a connection made right after another one closed.
for attempt in range(20):
    display = x11.XOpenDisplay(None)
    if display:
        break
    time.sleep(0.05)
else:
    sys.exit("cannot open the display")
command, window = sys.argv[1], int(sys.argv[2], 0)
if command == "close":
    close(display, window)
elif command == "wait-board":
    if not wait_board(display, window, float(sys.argv[3])):
        sys.exit(1)
else:
    sys.exit("unknown command " + command)
x11.XCloseDisplay(display)
