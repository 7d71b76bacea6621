/*
 * Turns plain values into the texts of the play window: hints, slot labels, the title, screenshot
 * names and the message bar's line. Nothing here keeps state or reads a clock for itself; the
 * caller decides what is showing and passes it in. The slot and pause lines share one separator
 * and are built from the same slot number and stamp, and composeMessage then picks a single text
 * by fixed priority.
 */
#include "play/overlaytexts.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace vesmira::overlay {

const char* const kSeparator = " \u00b7 ";

float clampGain(float gain)
{
    return std::clamp(gain, kMinGain, kMaxGain);
}

int volumePercent(float gain)
{
    // NaN passes through std::clamp unchanged, and converting it to int would be undefined, so it
    // is caught first.
    if (std::isnan(gain))
        return 0;
    // Single precision on purpose: the shown number follows the stored gain.
    const float percent = clampGain(gain) * 100.0f;
    // Clamping bounds the result to 0 to 150, so a gain of 2.0 gives 150.
    return static_cast<int>(percent);
}

std::string volumeText(float gain, bool muted)
{
    if (muted)
        return "Muted";
    return "Volume " + std::to_string(volumePercent(gain)) + "%";
}

std::string startHint()
{
    return std::string("F5 save") + kSeparator + "F8 load" + kSeparator + "F11 fullscreen";
}

std::string slotHint(int slot, const std::string& stamp)
{
    return "Slot " + std::to_string(slot) + kSeparator + stamp;
}

std::string savedSlotHint(int slot, const std::string& stamp)
{
    return "Saved slot " + std::to_string(slot) + kSeparator + stamp;
}

std::string loadedSlotHint(int slot)
{
    return "Loaded slot " + std::to_string(slot);
}

std::string noSaveInSlotHint(int slot)
{
    return "No save in slot " + std::to_string(slot);
}

std::string pausedLine(int slot, const std::string& stamp)
{
    return slotHint(slot, stamp) + "   Enter select" + kSeparator + "Esc resume";
}

std::string playWindowTitle(const std::string& romStem)
{
    return "Vesmira \u2014 " + romStem;
}

std::string screenshotFileName(const std::string& romStem, const QDateTime& when, int take)
{
    const std::string second = romStem + "_" + when.toString(QStringLiteral("yyyyMMdd_HHmmss")).toStdString();
    // A take of 1 or less adds no number, so only repeats within one second get a longer name.
    return (take > 1 ? second + "_" + std::to_string(take) : second) + ".bmp";
}

std::string slotStamp(std::int64_t fileTimeNs)
{
    if (fileTimeNs == 0)
        return "Empty";
    // Integer division drops the part below a millisecond: 1,999,999 ns becomes 1 ms.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(fileTimeNs / 1'000'000);
    return QLocale().toString(time, QLocale::ShortFormat).toStdString();
}

std::string composeMessage(const MessageInputs& in)
{
    if (in.paused)
        return in.pausedLine;
    // An empty hint falls through even while its time runs, leaving room for the volume text.
    if (!in.hint.empty() && in.hintShowing)
        return in.hint;
    if (in.volumeShowing)
        return volumeText(in.gain, in.muted);
    return {};
}

} // namespace vesmira::overlay
