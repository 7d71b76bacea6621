/*
 * Drives and times another program's window through X11. XSession keeps one connection, finds the
 * window by process and title, locates it, sends it synthetic input and reads the screen back.
 * PingProbe runs separately: its thread opens its own connection, sends numbered pings and matches
 * the replies by number. The ping list is shared under a mutex, and stopping joins the thread
 * before the list is copied out.
 */
#include "bench/shellprobe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <poll.h>

#include <algorithm>

namespace vesmira::bench {

namespace {

// The header holds the connection as void* so that it needs no Xlib include.
Display* asDisplay(void* display)
{
    return static_cast<Display*>(display);
}

// The value of a CARDINAL property, or -1.
long cardinalProperty(Display* display, Window window, Atom property)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long value = -1;
    // Xlib hands back format 32 items as longs, even where a long has 64 bits, hence the cast. A
    // window without the property yields no items and so -1.
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && count == 1 && format == 32)
        value = *reinterpret_cast<long*>(data);
    if (data)
        XFree(data);
    return value;
}

std::string windowTitle(Display* display, Window window)
{
    XTextProperty text{};
    std::string title;
    if (XGetWMName(display, window, &text) && text.value) {
        title.assign(reinterpret_cast<const char*>(text.value), text.nitems);
        XFree(text.value);
    }
    return title;
}

} // namespace

// Opens the display named by DISPLAY. Check isOpen() before calling the other methods, which pass
// the pointer straight to Xlib.
XSession::XSession() : m_display(XOpenDisplay(nullptr)) {}

XSession::~XSession()
{
    if (m_display)
        XCloseDisplay(asDisplay(m_display));
}

unsigned long XSession::findWindow(long pid, const std::string& titlePrefix)
{
    Display* display = asDisplay(m_display);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    unsigned long found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    // Only direct children of the root are looked at, and the first match ends the search. An
    // empty prefix accepts any title.
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (cardinalProperty(display, children[i], pidAtom) == pid &&
            windowTitle(display, children[i]).rfind(titlePrefix, 0) == 0)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

WindowGeometry XSession::geometry(unsigned long window)
{
    Display* display = asDisplay(m_display);
    XWindowAttributes attributes{};
    WindowGeometry result;
    if (!XGetWindowAttributes(display, window, &attributes))
        return result;
    Window child = 0;
    // The attributes give a position relative to the parent, so the window's own origin is
    // translated to root coordinates instead.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &result.x, &result.y, &child);
    result.width = attributes.width;
    result.height = attributes.height;
    return result;
}

void XSession::click(int screenX, int screenY)
{
    Display* display = asDisplay(m_display);
    // The pointer must move first, as the button events carry no position. Screen -1 means the one
    // the pointer is on.
    XTestFakeMotionEvent(display, -1, screenX, screenY, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

void XSession::typeKey(const char* keysym)
{
    Display* display = asDisplay(m_display);
    // A keycode names a physical key and no modifier is pressed, so "D" types the same as "d".
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

std::vector<std::uint8_t> XSession::pixels(int x, int y, int width, int height)
{
    Display* display = asDisplay(m_display);
    std::vector<std::uint8_t> bytes;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height),
                              AllPlanes, ZPixmap);
    if (!image)
        return bytes;
    // Rows may end in padding, so step by bytes_per_line, not by width. The copy must precede
    // XDestroyImage, which frees the data.
    bytes.assign(image->data, image->data + std::size_t(image->bytes_per_line) * std::size_t(height));
    XDestroyImage(image);
    return bytes;
}

PingProbe::~PingProbe()
{
    stop();
}

bool PingProbe::start(unsigned long window, int intervalMs)
{
    // A thread that has ended by itself still counts as joinable, so stop() is needed before
    // another start.
    if (m_thread.joinable())
        return false;
    m_stop = false;
    m_pings.clear();
    m_thread = std::thread([this, window, intervalMs] { run(window, intervalMs); });
    return true;
}

std::vector<PingProbe::Ping> PingProbe::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(m_mutex);
    return m_pings;
}

void PingProbe::run(unsigned long window, int intervalMs)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // The answer goes to the root window with the window manager's masks.
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
    XSync(display, False);

    const auto interval = std::chrono::milliseconds(intervalMs);
    Clock::time_point nextSend = Clock::now();
    long serial = 0;
    while (!m_stop) {
        if (Clock::now() >= nextSend) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(ping);
            event.xclient.data.l[1] = CurrentTime;
            event.xclient.data.l[2] = long(window);
            // The toolkit sends the message back whole: the serial names the ping.
            event.xclient.data.l[3] = serial++;
            const Clock::time_point now = Clock::now();
            {
                // Recorded before sending, so that the ping with serial n is always entry n when
                // its answer comes.
                std::lock_guard lock(m_mutex);
                m_pings.push_back({now, now, false});
            }
            XSendEvent(display, window, False, NoEventMask, &event);
            XFlush(display);
            // Keeps a steady beat but never sends a burst to catch up: with an interval of 10, a
            // ping due at 100 and sent at 103 is followed at 110, one sent at 125 at 135.
            nextSend += interval;
            if (nextSend < now)
                nextSend = now + interval;
        }
        while (XPending(display)) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type != ClientMessage || event.xclient.window != root ||
                Atom(event.xclient.data.l[0]) != ping)
                continue;
            const Clock::time_point now = Clock::now();
            const long answered = event.xclient.data.l[3];
            std::lock_guard lock(m_mutex);
            // The serial comes from outside, so it is range-checked before indexing, and only the
            // first answer counts.
            if (answered >= 0 && answered < long(m_pings.size()) &&
                !m_pings[std::size_t(answered)].hasAnswer) {
                m_pings[std::size_t(answered)].answered = now;
                m_pings[std::size_t(answered)].hasAnswer = true;
            }
        }
        // Clamped at 0 because a negative timeout would make poll wait without limit. The cap of 5
        // ms below lets the loop notice m_stop soon, even when the next ping is far off.
        const int wait = int(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(nextSend - Clock::now()).count()));
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, std::min(wait, 5));
    }
    XCloseDisplay(display);
}

} // namespace vesmira::bench
