#pragma once

#include "play/play_export.h"

#include <cstdint>

namespace vesmira::pacing {

// Fast-forward runs this many frames on every tick, with no waiting.
inline constexpr int kFastForwardFrames = 4;

// Outside fast-forward a tick runs at most this many frames: those that fell
// due while the previous present waited for the display. A schedule further
// behind than this (a stall, a debugger, a suspended machine) starts again
// from the present moment instead of running a burst.
inline constexpr int kMaxCatchUpFrames = 4;

// Nanoseconds per emulated frame, truncated; a core that reports 1 fps or
// less (or nothing usable) runs at 60.
VESMIRA_PLAY_EXPORT std::int64_t framePeriodNs(double fps);

// The steady clock, in signed nanoseconds.
VESMIRA_PLAY_EXPORT std::int64_t steadyNowNs();

// When the next emulated frame is due. Each deadline is one period after the
// previous deadline, not after the tick that ran the frame: a timer that fires
// a little late, or a present that waits for the display's refresh, would
// otherwise add its delay to every frame, and the game (and the sound it
// feeds) would run at the display's rate instead of its own. A tick that finds
// several frames due runs them all, up to kMaxCatchUpFrames; further behind,
// the schedule restarts from the present moment.
struct VESMIRA_PLAY_EXPORT FrameSchedule
{
    std::int64_t periodNs = 0;
    std::int64_t nextFrameNs = 0;

    // The first frame is due at once.
    void start(std::int64_t framePeriod, std::int64_t nowNs);

    // Frames this tick runs: 0 when the next frame is not due yet, else those
    // due by now (1 after a restart); kFastForwardFrames in fast-forward,
    // which is always due.
    int framesDue(std::int64_t nowNs, bool fastForward);
};

// What one tick of the play loop does: how many frames it runs and whether
// it presents the window, once, after the last of them. While paused the
// schedule still advances (so that resuming never runs a burst) but no frame
// runs, and every tick presents so the pause panel follows the mouse; a
// playing tick with no frame due does nothing.
struct TickPlan
{
    int frames = 0;
    bool present = false;
};
VESMIRA_PLAY_EXPORT TickPlan planTick(FrameSchedule& schedule, std::int64_t nowNs, bool paused,
                                      bool fastForward);

} // namespace vesmira::pacing
