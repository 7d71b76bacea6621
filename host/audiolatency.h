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
