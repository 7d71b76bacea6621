/*
 * Turns steady clock readings into a number of frames to run: start() sets the first deadline, and
 * planTick() calls framesDue() once per tick, which moves the deadline as it answers.
 */
#include "play/framepacing.h"

#include <chrono>

namespace vesmira::pacing {

std::int64_t framePeriodNs(double fps)
{
    // Written so that NaN also falls back to 60.
    const double rate = fps > 1.0 ? fps : 60.0;
    // 60 fps gives 16,666,666 ns.
    return static_cast<std::int64_t>((1.0 / rate) * 1e9);
}

std::int64_t steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void FrameSchedule::start(std::int64_t framePeriod, std::int64_t nowNs)
{
    periodNs = framePeriod;
    nextFrameNs = nowNs;
}

int FrameSchedule::framesDue(std::int64_t nowNs, bool fastForward)
{
    if (fastForward) {
        nextFrameNs = nowNs + periodNs / kFastForwardFrames;
        return kFastForwardFrames;
    }
    if (nowNs < nextFrameNs)
        return 0;
    // With a 16 ms period and a tick 40 ms past the deadline, 40 / 16 + 1 = 3 frames are due and
    // the deadline moves on by 48 ms.
    const std::int64_t due = periodNs > 0 ? (nowNs - nextFrameNs) / periodNs + 1 : 1;
    if (due > kMaxCatchUpFrames || periodNs <= 0) {
        nextFrameNs = nowNs + periodNs;
        return 1;
    }
    nextFrameNs += due * periodNs;
    return static_cast<int>(due);
}

TickPlan planTick(FrameSchedule& schedule, std::int64_t nowNs, bool paused, bool fastForward)
{
    const int due = schedule.framesDue(nowNs, fastForward && !paused);
    if (paused)
        return {0, true};
    return {due, due > 0};
}

} // namespace vesmira::pacing
