#include "host/sdlaudio.h"

#include "host/audiolatency.h"

#include <SDL3/SDL_audio.h>

#include <algorithm>
#include <cmath>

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
    stream_ = m_device ? SDL_CreateAudioStream(&spec, nullptr) : nullptr;
    if (!stream_ || !SDL_BindAudioStream(m_device, stream_)) {
        close();
        return false;
    }
    sampleRate_ = rate;
    m_averageLevel = double(audio::targetLevelBytes(rate));
    m_speed = 1.0;
    m_framesSinceSteer = 0;
    SDL_ResumeAudioDevice(m_device);
    return true;
}

void SdlAudio::close()
{
    if (stream_)
        SDL_DestroyAudioStream(stream_);
    stream_ = nullptr;
    if (m_device)
        SDL_CloseAudioDevice(m_device);
    m_device = 0;
}

void SdlAudio::push(const std::int16_t* frames, std::size_t count)
{
    if (!stream_ || !frames || count == 0 || muted_ || skip_)
        return;
    int queued = SDL_GetAudioStreamQueued(stream_);
    if (audio::shouldClearQueue(queued, sampleRate_, count)) {
        SDL_ClearAudioStream(stream_);
        queued = 0;
    } else if (queued >= 0 && queued < audio::lowLevelBytes(sampleRate_) &&
               !SDL_AudioStreamDevicePaused(stream_)) {
        queued = prime(queued);
    }
    steer(queued, count);

    const auto bytes = static_cast<int>(count * audio::kBytesPerFrame);
    if (audio::isUnityGain(gain_)) {
        SDL_PutAudioStreamData(stream_, frames, bytes);
        return;
    }
    const std::size_t samples = count * 2;
    scratch_.resize(samples);
    for (std::size_t i = 0; i < samples; ++i)
        scratch_[i] = audio::scaledSample(frames[i], gain_);
    SDL_PutAudioStreamData(stream_, scratch_.data(), bytes);
}

// A queue run dry while the device plays: at the start, or after a pause, a
// long stall, muting or fast-forward. Queued as it comes, the sound would
// leave the device short at nearly every pull until the steering had filled
// the queue again; silence up to the target level costs one short gap.
// Returns the level reached.
int SdlAudio::prime(int queuedBytes)
{
    const auto target = audio::targetLevelBytes(sampleRate_);
    auto bytes = (target - queuedBytes) / audio::kBytesPerFrame * audio::kBytesPerFrame;
    while (bytes > 0) {
        const auto piece = std::min<std::int64_t>(bytes, sizeof kSilence);
        SDL_PutAudioStreamData(stream_, kSilence, static_cast<int>(piece));
        bytes -= piece;
    }
    m_averageLevel = double(target);
    return SDL_GetAudioStreamQueued(stream_);
}

// Steers the playback speed about once per video frame's worth of sound, from
// the level averaged over every push (single-sample cores push thousands of
// times a second). A paused device plays nothing, so there is nothing to
// steer.
void SdlAudio::steer(int queuedBytes, std::size_t count)
{
    if (queuedBytes < 0 || sampleRate_ <= 0)
        return;
    const double weight = std::min(1.0, double(count) / (sampleRate_ * audio::kLevelAverageSeconds));
    m_averageLevel += (double(queuedBytes) - m_averageLevel) * weight;
    m_framesSinceSteer += count;
    if (m_framesSinceSteer * audio::kNominalVideoRate < std::size_t(sampleRate_))
        return;
    m_framesSinceSteer = 0;
    if (SDL_AudioStreamDevicePaused(stream_))
        return;
    const double speed = audio::playbackSpeed(m_averageLevel, double(audio::targetLevelBytes(sampleRate_)));
    if (std::abs(speed - m_speed) >= audio::kSpeedStep &&
        SDL_SetAudioStreamFrequencyRatio(stream_, float(speed)))
        m_speed = speed;
}

void SdlAudio::pushSample(std::int16_t left, std::int16_t right)
{
    const std::int16_t frame[2] = {left, right};
    push(frame, 1);
}

} // namespace vesmira
