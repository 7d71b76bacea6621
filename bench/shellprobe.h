#pragma once

// What the start-up benchmark needs from the X display the program runs on:
// finding its window, clicking and typing into it like a user (XTest), and a
// probe that measures how long the window takes to answer. Kept free of Qt
// so that X11's macros never meet Qt's headers.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vesmira::bench {

using Clock = std::chrono::steady_clock;

// Milliseconds from `from` to `to`.
inline double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct WindowGeometry
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// One connection to the display, used from one thread.
class XSession
{
public:
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    // The top-level window of process `pid` whose title starts with
    // `titlePrefix`, or 0.
    unsigned long findWindow(long pid, const std::string& titlePrefix);
    // Position on the screen and size of `window`.
    WindowGeometry geometry(unsigned long window);
    void click(int screenX, int screenY);
    // Presses and releases the key of `keysym` ("d", "Escape").
    void typeKey(const char* keysym);
    // The screen's pixels in the rectangle, for telling whether a part of the
    // window changed.
    std::vector<std::uint8_t> pixels(int x, int y, int width, int height);

private:
    void* m_display = nullptr;
};

// Sends the window manager's "are you alive" ping (_NET_WM_PING) to a window
// every few milliseconds from a thread of its own. The toolkit answers it on
// the GUI thread, between two events like any key or click, so the time each
// answer takes is how long the window would have kept a user waiting.
class PingProbe
{
public:
    struct Ping
    {
        Clock::time_point sent;
        Clock::time_point answered; // == sent while unanswered
        bool hasAnswer = false;
    };

    PingProbe() = default;
    ~PingProbe();
    PingProbe(const PingProbe&) = delete;
    PingProbe& operator=(const PingProbe&) = delete;

    bool start(unsigned long window, int intervalMs);
    // Stops sending and returns every ping sent, in order.
    std::vector<Ping> stop();

private:
    void run(unsigned long window, int intervalMs);

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<Ping> m_pings;
};

} // namespace vesmira::bench
