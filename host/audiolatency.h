#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vesmira::audio {

// Bytes of one interleaved signed 16-bit stereo frame.
inline constexpr std::int64_t kBytesPerFrame = 4;

// How much sound may wait in the stream before it is dropped: about eight video
// frames at the nominal 60 Hz (133 ms). The limit is a duration, not a multiple
// of the batch that is being pushed: a core that hands over one sample at a
// time would otherwise see the queue cleared before every sample and play only
// clicks. A batch larger than an eighth of that still gets room for eight of
// itself, so a core that delivers sound in big bursts is not cut off.
inline constexpr std::int64_t kQueuedVideoFrames = 8;
inline constexpr std::int64_t kNominalVideoRate = 60;

inline constexpr std::int64_t queueLimitBytes(int sampleRate, std::size_t batchFrames)
{
    const std::int64_t byTime =
        std::int64_t(std::max(sampleRate, 0)) * kBytesPerFrame * kQueuedVideoFrames / kNominalVideoRate;
    const std::int64_t byBatch = std::int64_t(batchFrames) * kBytesPerFrame * kQueuedVideoFrames;
    return std::max(byTime, byBatch);
}

// The level the queue is kept at while the game plays: half the cap, room for
// a device that takes its sound in large pulls and for a tick that runs
// several frames at once. Playback starts (and starts again when the queue
// ran dry) with this much silence queued.
inline constexpr std::int64_t kTargetVideoFrames = kQueuedVideoFrames / 2;

inline constexpr std::int64_t targetLevelBytes(int sampleRate)
{
    return std::int64_t(std::max(sampleRate, 0)) * kBytesPerFrame * kTargetVideoFrames / kNominalVideoRate;
}

// Less than this waiting while the device plays (a quarter of a video frame)
// means the queue ran dry: the device took what there was, and the resampler
// may hold back a few bytes. Playback then starts again from the target level.
// A shorter stall leaves more than this, and the frames the play loop runs to
// catch up bring the level back by themselves.
inline constexpr std::int64_t lowLevelBytes(int sampleRate)
{
    return std::int64_t(std::max(sampleRate, 0)) * kBytesPerFrame / (4 * kNominalVideoRate);
}

// The sound card plays by its own clock, not by the one the frames are paced
// by; over a long game the two drift apart far enough to drain or overfill
// any fixed queue. So the playback speed is steered towards the target level,
// at most half a percent from the core's own: a pitch change of under a tenth
// of a semitone, too small to hear.
inline constexpr double kMaxSpeedChange = 0.005;
// Smaller changes of the steered speed are not passed on.
inline constexpr double kSpeedStep = 0.0001;
// The level is averaged over about this long, so that single pulls of the
// device do not make the pitch wobble.
inline constexpr double kLevelAverageSeconds = 0.5;

// The whole kMaxSpeedChange applies once the average level is this far (as a
// share of the target) from the target: well inside the queue's room, so a
// card that drifts a lot still leaves margin to the cap and to empty.
inline constexpr double kFullSteeringOffset = 0.5;

// Playback speed for an average level: the core's own at the target, faster
// when fuller, slower when emptier, in proportion up to kMaxSpeedChange.
inline constexpr double playbackSpeed(double averageLevelBytes, double targetBytes)
{
    if (!(targetBytes > 0.0))
        return 1.0;
    const double offset = (averageLevelBytes - targetBytes) / (targetBytes * kFullSteeringOffset);
    return 1.0 + kMaxSpeedChange * std::clamp(offset, -1.0, 1.0);
}

// SDL reports -1 when it cannot tell; that never clears.
inline constexpr bool shouldClearQueue(int queuedBytes, int sampleRate, std::size_t batchFrames)
{
    return queuedBytes > queueLimitBytes(sampleRate, batchFrames);
}

// Gains this close to 1 hand the core's buffer to SDL untouched.
inline constexpr bool isUnityGain(float gain)
{
    return gain >= 0.999f && gain <= 1.001f;
}

inline std::int16_t scaledSample(std::int16_t sample, float gain)
{
    const int scaled = static_cast<int>(static_cast<float>(sample) * gain); // truncates toward zero
    return static_cast<std::int16_t>(std::clamp(scaled, -32768, 32767));
}

} // namespace vesmira::audio
