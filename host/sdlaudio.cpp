#include "host/sdlaudio.h"

#include "host/audiolatency.h"

#include <SDL3/SDL_audio.h>

namespace vesmira {

namespace {
constexpr int kFallbackRate = 48000;
}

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
    // converts them to whatever the device plays.
    stream_ = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
    if (!stream_)
        return false;
    sampleRate_ = rate;
    SDL_ResumeAudioDevice(SDL_GetAudioStreamDevice(stream_));
    return true;
}

void SdlAudio::close()
{
    if (stream_)
        SDL_DestroyAudioStream(stream_);
    stream_ = nullptr;
}

void SdlAudio::push(const std::int16_t* frames, std::size_t count)
{
    if (!stream_ || !frames || count == 0 || muted_ || skip_)
        return;
    if (audio::shouldClearQueue(SDL_GetAudioStreamQueued(stream_), sampleRate_, count))
        SDL_ClearAudioStream(stream_);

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

void SdlAudio::pushSample(std::int16_t left, std::int16_t right)
{
    const std::int16_t frame[2] = {left, right};
    push(frame, 1);
}

} // namespace vesmira
