#pragma once

#include "play/play_export.h"

#include <cstdint>
#include <string>

class QDateTime;

namespace vesmira::overlay {

// How long each kind of text stays in the overlay.
inline constexpr std::int64_t kSecondNs = 1'000'000'000;
inline constexpr std::int64_t kStartHintNs = 4 * kSecondNs;
inline constexpr std::int64_t kHintNs = 3 * kSecondNs;
inline constexpr std::int64_t kPlayingHintNs = 2 * kSecondNs;
inline constexpr std::int64_t kVolumeToastNs = 2 * kSecondNs;

// Gain limits and the step of the volume keys (single precision, as the
// audio output stores it).
inline constexpr float kMinGain = 0.0f;
inline constexpr float kMaxGain = 1.5f;
inline constexpr float kVolumeStep = 0.1f;

VESMIRA_PLAY_EXPORT float clampGain(float gain);
// The gain as a whole percentage, truncated: 0.79999995 shows as 79.
VESMIRA_PLAY_EXPORT int volumePercent(float gain);
// "Volume 90%", or "Muted".
VESMIRA_PLAY_EXPORT std::string volumeText(float gain, bool muted);

// " · ": the separator between overlay items.
VESMIRA_PLAY_EXPORT extern const char* const kSeparator;

VESMIRA_PLAY_EXPORT std::string startHint();
VESMIRA_PLAY_EXPORT std::string slotHint(int slot, const std::string& stamp);
VESMIRA_PLAY_EXPORT std::string savedSlotHint(int slot, const std::string& stamp);
VESMIRA_PLAY_EXPORT std::string loadedSlotHint(int slot);
VESMIRA_PLAY_EXPORT std::string noSaveInSlotHint(int slot);
// The line put into the message while paused (the pause panel hides it).
VESMIRA_PLAY_EXPORT std::string pausedLine(int slot, const std::string& stamp);

// "Vesmira — " and the ROM's stem.
VESMIRA_PLAY_EXPORT std::string playWindowTitle(const std::string& romStem);
// stem + "_" + "yyyyMMdd_HHmmss" + ".bmp"; a later shot of the same second
// (take 2, 3, ...) adds "_" and its number before ".bmp".
VESMIRA_PLAY_EXPORT std::string screenshotFileName(const std::string& romStem, const QDateTime& when,
                                                   int take = 1);
// A slot's label: its file time in the locale's short format, or "Empty"
// (nanoseconds since the Unix epoch, 0 for no file).
VESMIRA_PLAY_EXPORT std::string slotStamp(std::int64_t fileTimeNs);

// What the message bar says, first rule that applies: the paused line, the
// hint while it lasts, the volume toast's text while it shows, else nothing.
struct MessageInputs
{
    bool paused = false;
    std::string pausedLine;
    std::string hint;
    bool hintShowing = false;
    bool volumeShowing = false;
    float gain = 1.0f;
    bool muted = false;
};
VESMIRA_PLAY_EXPORT std::string composeMessage(const MessageInputs& in);

} // namespace vesmira::overlay
