// Save-state slots per ROM, the automatic state and screenshots.
#include "play/playsession.h"

#include "foundation/paths.h"
#include "play/overlaytexts.h"
#include "play/slotfolder.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>

namespace vesmira {

std::filesystem::path PlaySession::stateFolder() const
{
    // ROMs of one system that share a stem share one folder and one set of
    // slots per core; another system's or another core's are never offered.
    const QString stem = QString::fromStdString(paths::toUtf8(romPath_.stem()));
    return paths::toFs(paths::gameStatesDir(QString::fromStdString(systemId_), stem) + "/" +
                       QString::fromStdString(m_coreFolder));
}

std::filesystem::path PlaySession::stateFile(const std::string& name) const
{
    const std::filesystem::path folder = stateFolder();
    QDir().mkpath(paths::fromFs(folder));
    return folder / (name + ".state");
}

void PlaySession::setUnlimitedSlots(bool on)
{
    unlimitedSlots_ = on;
    if (running_)
        refreshSlots();
}

void PlaySession::refreshSlots()
{
    slots_ = saveslots::scanStateFolder(stateFolder());
    slotsReadNs_ = now();
    const int count =
        std::max(saveslots::listedSlotCount(slots_, unlimitedSlots_), saveslots::kStandardSlots);
    slotLabels_.resize(count);
    for (int i = 0; i < count; ++i)
        slotLabels_[i] = slotStamp(i + 1);
}

std::string PlaySession::slotStamp(int slot) const
{
    const auto found = slots_.filled.find(slot);
    return found == slots_.filled.end() ? "Empty" : overlay::slotStamp(found->second);
}

void PlaySession::fillSlotLabels(PlayHud& hud) const
{
    hud.unlimitedSlots = unlimitedSlots_;
    hud.slotCount = saveslots::listedSlotCount(slots_, unlimitedSlots_);
    hud.slotLabels = slotLabels_;
}

bool PlaySession::saveSlot(int slot)
{
    currentSlot_ = saveslots::boundSlot(slot, unlimitedSlots_);
    const std::filesystem::path file = stateFile(saveslots::slotStateName(currentSlot_));
    bool saved = host.saveState(file);
    if (!saved && !noteCoreFault()) {
        // Some cores cannot serialise before their first frame has run.
        if (runFrameSafely())
            saved = host.saveState(file);
    }
    refreshSlots();
    if (noteCoreFault())
        return false;
    if (!saved) {
        setHint(host.lastError().empty() ? "Save state failed" : host.lastError());
        return false;
    }
    refreshHud();
    video.refreshNativeMenu();
    setHint(overlay::savedSlotHint(currentSlot_, slotStamp(currentSlot_)));
    return true;
}

bool PlaySession::loadSlot(int slot)
{
    currentSlot_ = saveslots::boundSlot(slot, unlimitedSlots_);
    const bool loaded = host.loadState(stateFile(saveslots::slotStateName(currentSlot_)));
    if (noteCoreFault())
        return false;
    if (!loaded) {
        setHint(host.lastError().empty() ? overlay::noSaveInSlotHint(currentSlot_) : host.lastError());
        return false;
    }
    // Shows the loaded picture at once, also while paused.
    if (!runFrameSafely())
        return false;
    video.present();
    setHint(overlay::loadedSlotHint(currentSlot_));
    return true;
}

bool PlaySession::quickSave()
{
    refreshSlots();
    return saveSlot(saveslots::quickSaveSlot(slots_, unlimitedSlots_));
}

bool PlaySession::quickLoad()
{
    refreshSlots();
    const int slot = saveslots::newestFilledSlot(slots_);
    if (slot == 0) {
        setHint("No save states");
        return false;
    }
    return loadSlot(slot);
}

void PlaySession::setCurrentSlot(int slot)
{
    const int limit = saveslots::selectableLimit(slots_, unlimitedSlots_);
    currentSlot_ = std::clamp(slot, 1, limit);
    setHint(overlay::slotHint(currentSlot_, slotStamp(currentSlot_)));
}

bool PlaySession::saveAutoState()
{
    const bool saved = host.saveState(stateFile("auto"));
    noteCoreFault();
    return saved;
}

bool PlaySession::screenshot()
{
    paths::ensureUserDirectories();
    const std::string name =
        overlay::screenshotFileName(paths::toUtf8(romPath_.stem()), QDateTime::currentDateTime());
    const QString path = paths::screenshotsDir() + "/" + QString::fromStdString(name);
    const bool saved = video.captureScreenshot(paths::toUtf8(paths::toFs(path)));
    setHint(saved ? "Screenshot saved" : "Screenshot failed");
    return saved;
}

} // namespace vesmira
