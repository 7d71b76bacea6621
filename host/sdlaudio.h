#pragma once

#include "host/host_export.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

struct SDL_AudioStream;

namespace vesmira {

// Plays the core's interleaved signed 16-bit stereo sound through one SDL
// stream on the default playback device, with the user's volume applied in
// software. Sound is dropped while muted or fast-forwarding; when the stream
// falls far behind, what waits in it is dropped so latency stays bounded.
// While the device plays, the queue is held near a target level: playback
// starts behind that much silence, and its speed is steered within half a
// percent so that the device's clock and the game's never drift apart.
class VESMIRA_HOST_EXPORT SdlAudio
{
public:
    SdlAudio() = default;
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // sampleRate below 1 opens at 48000 Hz. False when SDL gives no stream.
    bool open(int sampleRate);
    void close();

    void push(const std::int16_t* frames, std::size_t count);
    void pushSample(std::int16_t left, std::int16_t right);

    // Kept within 0.0 to 1.5; a value that is not a number mutes.
    void setGain(float gain) { m_gain = std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.5f); }
    float gain() const { return m_gain; }
    bool muted() const { return m_muted; }
    void setMuted(bool muted) { m_muted = muted; }
    void setSkip(bool skip) { m_skip = skip; }

    // The open stream (null when closed), for callers that inspect or pause it.
    SDL_AudioStream* stream() const { return m_stream; }

private:
    int prime(int queuedBytes);
    void steer(int queuedBytes, std::size_t count);

    SDL_AudioStream* m_stream = nullptr;
    std::uint32_t m_device = 0;
    float m_gain = 1.0f;
    bool m_muted = false;
    bool m_skip = false;
    std::vector<std::int16_t> m_scratch;
    int m_sampleRate = 0;
    double m_averageLevel = 0.0; // bytes queued, averaged over kLevelAverageSeconds
    double m_speed = 1.0;
    std::size_t m_framesSinceSteer = 0;
};

} // namespace vesmira
