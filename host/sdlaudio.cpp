#include "host/sdlaudio.h"

#include "host/audiolatency.h"

#include <SDL3/SDL_audio.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace vesmira {

namespace {
constexpr int kFallbackRate = 48000;
// Silence to prime the queue with, put in pieces of this many frames.
constexpr std::int16_t kSilence[2 * 1024] = {};
} // namespace

SdlAudio::~SdlAudio()
{
    close();
}

bool SdlAudio::open(int sampleRate)
{
    close();
    const int rate = sampleRate < 1 ? kFallbackRate : sampleRate;
    const SDL_AudioSpec spec{SDL_AUDIO_S16LE, 2, rate};
    // No callback: frames are pushed from the core's frame call and SDL
    // converts them to whatever the device plays. The stream and its device
    // are opened apart (not as one "device stream"), so that a test can take
    // the stream off the device and play it on a clock of its own.
    m_device = SDL_OpenAudioDevice(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec);
    m_stream = m_device ? SDL_CreateAudioStream(&spec, nullptr) : nullptr;
    if (!m_stream || !SDL_BindAudioStream(m_device, m_stream)) {
        close();
        return false;
    }
    m_sampleRate = rate;
    m_averageLevel = double(audio::targetLevelBytes(rate));
    m_speed = 1.0;
    m_framesSinceSteer = 0;
    SDL_ResumeAudioDevice(m_device);
    return true;
}

void SdlAudio::close()
{
    if (m_stream)
        SDL_DestroyAudioStream(m_stream);
    m_stream = nullptr;
    m_scratch = {};
    if (m_device)
        SDL_CloseAudioDevice(m_device);
    m_device = 0;
}

void SdlAudio::push(const std::int16_t* frames, std::size_t count)
{
    if (!m_stream || !frames || count == 0 || m_muted || m_skip)
        return;
    // The core's samples are read here, into a buffer of our own, before any
    // SDL call: a batch the core got wrong (memory it already freed) then
    // faults in this loop, which holds no lock, and not inside SDL while it
    // holds the stream's lock, which its audio thread and closing the stream
    // would wait on for ever.
    // SDL takes a batch's length in bytes as an int: a count beyond that is
    // no sound a core meant, and nothing of it is read.
    if (count > std::size_t(INT_MAX / audio::kBytesPerFrame))
        return;
    const std::size_t samples = count * 2;
    // The batch's last sample is read first, before the buffer is sized for
    // it: a count far beyond the core's buffer faults here, at once, and
    // takes no memory of its size.
    [[maybe_unused]] const volatile std::int16_t last = frames[samples - 1];
    try {
        m_scratch.resize(samples);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (audio::isUnityGain(m_gain)) {
        std::memcpy(m_scratch.data(), frames, samples * sizeof(std::int16_t));
    } else {
        for (std::size_t i = 0; i < samples; ++i)
            m_scratch[i] = audio::scaledSample(frames[i], m_gain);
    }

    int queued = SDL_GetAudioStreamQueued(m_stream);
    if (audio::shouldClearQueue(queued, m_sampleRate, count)) {
        SDL_ClearAudioStream(m_stream);
        queued = 0;
    } else if (queued >= 0 && queued < audio::lowLevelBytes(m_sampleRate) &&
               !SDL_AudioStreamDevicePaused(m_stream)) {
        queued = prime(queued);
    }
    steer(queued, count);

    SDL_PutAudioStreamData(m_stream, m_scratch.data(), static_cast<int>(count * audio::kBytesPerFrame));
}

// A queue run dry while the device plays: at the start, or after a pause, a
// long stall, muting or fast-forward. Queued as it comes, the sound would
// leave the device short at nearly every pull until the steering had filled
// the queue again; silence up to the target level costs one short gap.
// Returns the level reached.
int SdlAudio::prime(int queuedBytes)
{
    const auto target = audio::targetLevelBytes(m_sampleRate);
    auto bytes = (target - queuedBytes) / audio::kBytesPerFrame * audio::kBytesPerFrame;
    while (bytes > 0) {
        const auto piece = std::min<std::int64_t>(bytes, sizeof kSilence);
        SDL_PutAudioStreamData(m_stream, kSilence, static_cast<int>(piece));
        bytes -= piece;
    }
    m_averageLevel = double(target);
    return SDL_GetAudioStreamQueued(m_stream);
}

// Steers the playback speed about once per video frame's worth of sound, from
// the level averaged over every push (single-sample cores push thousands of
// times a second). A paused device plays nothing, so there is nothing to
// steer.
void SdlAudio::steer(int queuedBytes, std::size_t count)
{
    if (queuedBytes < 0 || m_sampleRate <= 0)
        return;
    const double weight = std::min(1.0, double(count) / (m_sampleRate * audio::kLevelAverageSeconds));
    m_averageLevel += (double(queuedBytes) - m_averageLevel) * weight;
    m_framesSinceSteer += count;
    if (m_framesSinceSteer * audio::kNominalVideoRate < std::size_t(m_sampleRate))
        return;
    m_framesSinceSteer = 0;
    if (SDL_AudioStreamDevicePaused(m_stream))
        return;
    const double speed = audio::playbackSpeed(m_averageLevel, double(audio::targetLevelBytes(m_sampleRate)));
    if (std::abs(speed - m_speed) >= audio::kSpeedStep &&
        SDL_SetAudioStreamFrequencyRatio(m_stream, float(speed)))
        m_speed = speed;
}

void SdlAudio::pushSample(std::int16_t left, std::int16_t right)
{
    const std::int16_t frame[2] = {left, right};
    push(frame, 1);
}

} // namespace vesmira
